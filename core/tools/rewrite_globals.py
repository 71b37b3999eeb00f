#!/usr/bin/env python3
"""Rewrites uses of the old process globals to the session value.

    OpId            ->  Session().OpId          (read)
    OpId = x, ++OpId, &OpId  ->  EditSession().OpId ...   (write)

In the core's helpers and the senders, which run on workers as well, a read
is RequestSession().OpId instead: the live session on the GUI thread, the
worker's own copy on a worker (REQUEST_READS below).

The names are the members of `struct SessionValues` in core/session.h. Only
whole identifiers in code change: comments, string and character literals,
`x.OpId`, `x->OpId`, `X::OpId`, `OpId::` and the two session headers are left
alone. A file that declares one of the names itself (a local, a parameter, a
member) is left alone for that name and listed for a look by hand.

Usage: core/tools/rewrite_globals.py [--check] [paths...]
Without paths: every tracked *.cpp / *.h of the repository. --check changes
nothing and exits 1 when a file would change. Running it twice changes nothing
the second time.
"""
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, '..', '..'))
SESSION_HEADER = os.path.join(ROOT, 'core', 'session.h')
SKIP = {'core/session.h', 'core/globals.h'}
# Files whose reads go through RequestSession(): helpers and senders that run
# on workers too. Windows and start-up read Session().
REQUEST_READS = [re.compile(p) for p in (
    r'^core/(?!startup\.|bill_info_dialog\.|wait_box\.|session\.|globals\.)[^/]+\.cpp$',
    r'(^|/)[^/]*senders?\.cpp$',
    r'^printing/print_(styles|style_sync|runner)\.cpp$',
)]

# Member calls that change the value (`SessionToken.clear()`).
MUTATORS = {'clear', 'append', 'prepend', 'push_back', 'push_front', 'remove', 'replace', 'insert', 'chop',
            'truncate', 'squeeze', 'resize', 'fill', 'swap', 'detach', 'setRgb', 'setAlpha', 'setNum'}
ASSIGN_OPS = {'=', '+=', '-=', '*=', '/=', '%=', '|=', '&=', '^=', '<<=', '>>=', '++', '--'}
# Tokens after which an identifier is an operand, so `& name` is "and", not "address of".
OPERAND_END = re.compile(r'[A-Za-z0-9_)\]]$')
KEYWORDS_BEFORE_EXPR = {'return', 'case', 'else', 'new', 'delete', 'throw', 'co_return', 'co_yield',
                        'sizeof', 'and', 'or', 'not', 'do', 'typeid', 'decltype'}


def session_members():
    text = open(SESSION_HEADER, encoding='utf-8').read()
    body = text[text.index('struct SessionValues {'):]
    body = body[:body.index('\n};')]
    body = re.sub(r'//[^\n]*', '', body)
    return set(re.findall(r'^\s*[\w:<>]+\s+(\w+)\s*(?:=[^;]*)?;', body, re.M))


TOKEN = re.compile(r'''
    (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<raw>(?:u8|u|U|L)?R"(?P<delim>[^(\s]{0,16})\((?:.|\n)*?\)(?P=delim)")
  | (?P<string>(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*")
  | (?P<number>\.?\d(?:[\w.']|[eEpP][+-])*)
  | (?P<char>(?:u8|u|U|L)?'(?:\\.|[^'\\\n])+')
  | (?P<ident>[A-Za-z_]\w*)
  | (?P<op><<=|>>=|->\*|->|::|\+\+|--|\+=|-=|\*=|/=|%=|\|=|&=|\^=|==|!=|<=|>=|&&|\|\||<<|>>|[^\s\w])
  | (?P<space>\s+)
''', re.X | re.S)


def tokens(text):
    pos = 0
    out = []
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if not m:
            out.append(('op', text[pos], pos, pos + 1))
            pos += 1
            continue
        kind = m.lastgroup
        if kind == 'delim':
            kind = 'raw'
        out.append((kind, m.group(0), m.start(), m.end()))
        pos = m.end()
    return out


def is_declaration(sig, i):
    """sig[i] is a name; true when it is declared here (`int OpId`, `QString &OpId`)."""
    j = i - 1
    while j >= 0 and sig[j][1] in ('&', '*', '&&'):
        j -= 1
    if j < 0:
        return False
    kind, text = sig[j][0], sig[j][1]
    if kind != 'ident' or text in KEYWORDS_BEFORE_EXPR:
        return False
    if j != i - 1:
        # `a & OpId`, `a * OpId`: an expression unless the word before is a type
        return text[:1].isupper() or text in ('int', 'bool', 'double', 'auto', 'char', 'float', 'long')
    return True


def rewrite(text, names, path, notes):
    toks = tokens(text)
    sig = [t for t in toks if t[0] not in ('space', 'comment')]
    declared = set()
    for i, t in enumerate(sig):
        if t[0] == 'ident' and t[1] in names and is_declaration(sig, i):
            declared.add(t[1])
    for name in sorted(declared):
        notes.append('%s: declares %s itself; left alone' % (path, name))
    reader = 'RequestSession()' if any(p.search(path) for p in REQUEST_READS) else 'Session()'
    edits = []
    for i, t in enumerate(sig):
        if t[0] != 'ident' or t[1] not in names or t[1] in declared:
            continue
        prev = sig[i - 1][1] if i > 0 else ''
        nxt = sig[i + 1][1] if i + 1 < len(sig) else ''
        if prev in ('.', '->', '::', '#', 'define') or nxt == '::':
            continue
        if prev == '(' and i >= 2 and sig[i - 2][1] in ('Session', 'EditSession', 'RequestSession'):
            continue
        write = nxt in ASSIGN_OPS or prev in ('++', '--')
        if nxt == '.' and i + 2 < len(sig) and sig[i + 2][1] in MUTATORS:
            write = True
        if prev == '&':
            before = sig[i - 2][1] if i >= 2 else ''
            if not OPERAND_END.search(before) or before in KEYWORDS_BEFORE_EXPR:
                write = True
        accessor = 'EditSession()' if write else reader
        edits.append((t[2], accessor + '.'))
    if not edits:
        return text
    out = []
    last = 0
    for pos, insert in edits:
        out.append(text[last:pos])
        out.append(insert)
        last = pos
    out.append(text[last:])
    return ''.join(out)


def tracked_sources():
    files = subprocess.run(['git', 'ls-files', '*.cpp', '*.h'], cwd=ROOT, capture_output=True, text=True,
                           check=True).stdout.split()
    return files


def main(argv):
    check = '--check' in argv
    paths = [a for a in argv if a != '--check'] or tracked_sources()
    names = session_members()
    notes = []
    changed = []
    for rel in paths:
        rel = os.path.relpath(os.path.join(ROOT, rel), ROOT) if not os.path.isabs(rel) else os.path.relpath(rel, ROOT)
        if rel in SKIP or rel.startswith('build'):
            continue
        full = os.path.join(ROOT, rel)
        with open(full, encoding='utf-8') as f:
            text = f.read()
        new = rewrite(text, names, rel, notes)
        if new != text:
            changed.append(rel)
            if not check:
                with open(full, 'w', encoding='utf-8') as f:
                    f.write(new)
    for n in notes:
        print('note:', n, file=sys.stderr)
    print('%s %d file(s)' % ('would change' if check else 'changed', len(changed)))
    for c in changed:
        print('  ' + c)
    return 1 if check and changed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
