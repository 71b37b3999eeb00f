#!/usr/bin/env python3
"""Writes the names of core/right_codes.h in place of right-code literals.

  scripts/tools/rewrite_right_codes.py          rewrite the tree, list the files changed
  scripts/tools/rewrite_right_codes.py --dry    only list what would change
  scripts/tools/rewrite_right_codes.py --root D rewrite the tree at D (the tests' fixtures)

Safe to run again on any tree (a name is never rewritten twice), so it can
follow windows that moved between files. In client and server code a literal
code in any spelling ("0101302", u"0101302", QStringLiteral("0101302")) becomes
Rights::PactBrowse; a file that gains a name includes core/right_codes.h.

Tests keep a literal where it is the expected value: bare and u"" literals
(the rows of expectation tables), QCOMPARE lines, and the files in KEEP, which
test the right texts themselves. Elsewhere in tests QStringLiteral("…") becomes
the name; streamed into a test row (after <<) it becomes QString(Rights::…),
because test rows hold QString.

A code the table lacks is reported and left alone: add it to the table first.
Contexts that need a plain char pointer (constexpr tables of const char *,
const char16_t * parameters) do not compile after the rewrite; give them a
QLatin1StringView there by hand.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cxx_scan  # noqa: E402

TABLE = "core/right_codes.h"
HEADER_INCLUDE = '#include "core/right_codes.h"'
CLIENT = ["app", "shell", "contracts", "followups", "masterdata", "staff", "statistics", "attachments", "printing",
          "qrcode", "forms", "listtools", "core", "platform", "devserver"]
TESTS = ["tests", "bench", "fuzz"]
KEEP = {"tests/core/rights/test_rights.cpp"}
CODE = re.compile(r"^01\d{5}$")
NAME = re.compile(r'inline\s+constexpr\s+QLatin1StringView\s+(\w+)\s*\{\s*"(\d{7})"\s*\}')
QSL = re.compile(r'QStringLiteral\(\s*$')


def table():
    with open(os.path.join(cxx_scan.ROOT, TABLE), encoding="utf-8") as f:
        return {code: name for name, code in NAME.findall(f.read())}


def rewrite_text(text, names, in_tests, missing):
    """The text with its code literals named; the number of names written."""
    out = []
    pos = 0
    count = 0
    for kind, start, end in cxx_scan.spans(text):
        if kind != "string":
            continue
        literal = text[start:end]
        prefix = literal[:literal.index('"')]
        if prefix not in ("", "u") or not CODE.match(cxx_scan.string_body(literal)):
            continue
        code = cxx_scan.string_body(literal)
        line_start = text.rfind("\n", 0, start) + 1
        line_end = text.find("\n", end)
        line = text[line_start:line_end if line_end >= 0 else len(text)]
        # widen over a QStringLiteral( … ) around the literal
        before = text[line_start:start]
        m = QSL.search(before)
        wrapped = m is not None and text[end:].lstrip().startswith(")")
        if in_tests and (not wrapped or prefix or "QCOMPARE" in line):
            continue
        if code not in names:
            missing.add(code)
            continue
        lo = line_start + m.start() if wrapped else start
        hi = text.index(")", end) + 1 if wrapped else end
        replacement = "Rights::" + names[code]
        if in_tests and text[line_start:lo].rstrip().endswith("<<"):
            replacement = "QString(" + replacement + ")"
        out.append(text[pos:lo])
        out.append(replacement)
        pos = hi
        count += 1
    out.append(text[pos:])
    return "".join(out), count


def add_include(text, path):
    """The text with core/right_codes.h among its project includes."""
    if HEADER_INCLUDE in text:
        return text
    lines = text.split("\n")
    own = os.path.splitext(os.path.basename(path))[0] + ".h"
    includes = [i for i, l in enumerate(lines) if l.startswith('#include "')]
    # the file's own header stays first
    project = [i for i in includes if not lines[i].endswith("/" + own + '"') and lines[i] != '#include "' + own + '"']
    if not project:
        if includes:
            at = includes[-1] + 1
            lines[at:at] = ["", HEADER_INCLUDE]
        else:
            first = next((i for i, l in enumerate(lines) if l.startswith("#include")), None)
            if first is None:
                first = next(i for i, l in enumerate(lines) if l.startswith("#pragma once")) + 1
            lines[first:first] = [HEADER_INCLUDE, ""] if lines[first].startswith("#include") else [HEADER_INCLUDE]
        return "\n".join(lines)
    # a contiguous run of project includes, in order: the one with the
    # folder of the new include, else the first
    runs = []
    for i in project:
        if runs and runs[-1][-1] == i - 1:
            runs[-1].append(i)
        else:
            runs.append([i])
    folder = HEADER_INCLUDE.split('"')[1].split("/")[0] + "/"
    run = next((r for r in runs if any(('"' + folder) in lines[i] for i in r)), runs[0])
    at = next((i for i in run if lines[i] > HEADER_INCLUDE), run[-1] + 1)
    lines[at:at] = [HEADER_INCLUDE]
    return "\n".join(lines)


def main():
    args = sys.argv[1:]
    dry = "--dry" in args
    if "--root" in args:
        cxx_scan.ROOT = os.path.abspath(args[args.index("--root") + 1])
    names = table()
    missing = set()
    changed = 0
    for rel in cxx_scan.source_files(CLIENT + TESTS):
        if rel == TABLE or rel in KEEP:
            continue
        path = os.path.join(cxx_scan.ROOT, rel)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        new, count = rewrite_text(text, names, rel.split("/", 1)[0] in TESTS, missing)
        if not count:
            continue
        new = add_include(new, rel)
        changed += 1
        print(f"{rel}: {count}")
        if not dry:
            with open(path, "w", encoding="utf-8") as f:
                f.write(new)
    for code in sorted(missing):
        print(f"not in {TABLE}: {code}", file=sys.stderr)
    print(f"{changed} files {'to change' if dry else 'changed'}")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
