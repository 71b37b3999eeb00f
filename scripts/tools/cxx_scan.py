"""Splits C++ source text into code, comments and string literals.

Shared by scripts/check-literals and the rewrite tools beside this file: both
must see a literal only where the compiler sees one (never inside a comment,
never a quote inside a character literal).
"""
import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc")
STRING_PREFIXES = ("u8", "u", "U", "L")


def spans(text):
    """Yields (kind, start, end) over the whole text; kind is "code", "comment" or "string".

    A string span runs from its prefix (u, U, L, u8, R) to its closing quote.
    """
    i = 0
    n = len(text)
    code_start = 0
    while i < n:
        c = text[i]
        if c == "/" and text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
        elif c == "/" and text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
        elif c == '"':
            start = i
            # a prefix written right before the quote belongs to the literal
            for p in ("u8R", "uR", "UR", "LR", "R") + STRING_PREFIXES:
                if text.startswith(p, i - len(p)) and (i - len(p) == 0 or not (text[i - len(p) - 1].isalnum()
                                                                               or text[i - len(p) - 1] == "_")):
                    start = i - len(p)
                    break
            if text[start:i].endswith("R"):
                close = text.find("(", i)
                delim = ")" + text[i + 1:close] + '"'
                end = text.find(delim, close)
                end = n if end < 0 else end + len(delim)
            else:
                j = i + 1
                while j < n and text[j] != '"' and text[j] != "\n":
                    j += 2 if text[j] == "\\" else 1
                end = min(j + 1, n)
            if start > code_start:
                yield ("code", code_start, start)
            yield ("string", start, end)
            i = code_start = end
            continue
        elif c == "'":
            # a character literal, or a digit separator (1'000)
            prefixed = any(text.startswith(p, i - len(p)) and (i - len(p) == 0 or not text[i - len(p) - 1].isalnum())
                           for p in STRING_PREFIXES)
            if i > 0 and text[i - 1].isalnum() and not prefixed:
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != "'" and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            continue
        else:
            i += 1
            continue
        if i > code_start:
            yield ("code", code_start, i)
        yield ("comment", i, end)
        i = code_start = end
    if code_start < n:
        yield ("code", code_start, n)


def string_body(literal):
    """The characters between the quotes of a plain (not raw) literal."""
    q = literal.index('"')
    return literal[q + 1:-1]


def line_of(text, pos):
    return text.count("\n", 0, pos) + 1


def source_files(folders):
    """Root-relative paths of the C++ files under the given top folders, sorted."""
    for top in folders:
        base = os.path.join(ROOT, top)
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames[:] = sorted(d for d in dirnames if not d.startswith(".") and d != "build")
            for name in sorted(filenames):
                if name.endswith(SOURCE_EXT):
                    yield os.path.relpath(os.path.join(dirpath, name), ROOT)
