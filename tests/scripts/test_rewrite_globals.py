#!/usr/bin/env python3
"""The session rewrite (core/tools/rewrite_globals.py) on small sources: what
it changes and what it must leave alone."""
import os
import sys

sys.path.insert(0, os.path.join(sys.argv[1] if len(sys.argv) > 1 else '.', 'core', 'tools'))
import rewrite_globals as rw  # noqa: E402

NAMES = {'OpId', 'OpName', 'SessionToken', 'SrvUrl'}

# (case, path, source, expected)
CASES = [
    ('read', 'shell/w.cpp', 'f(OpId);', 'f(Session().OpId);'),
    ('read in a sender', 'core/x.cpp', 'f(OpId);', 'f(RequestSession().OpId);'),
    ('read in a senders file', 'shell/a_senders.cpp', 'f(OpId);', 'f(RequestSession().OpId);'),
    ('assignment', 'shell/w.cpp', 'OpId = 3;', 'EditSession().OpId = 3;'),
    ('comparison is a read', 'shell/w.cpp', 'if (OpId == 3) {}', 'if (Session().OpId == 3) {}'),
    ('compound assignment', 'shell/w.cpp', 'OpId += 1;', 'EditSession().OpId += 1;'),
    ('increment', 'shell/w.cpp', '++OpId;', '++EditSession().OpId;'),
    ('changing member call', 'core/x.cpp', 'SessionToken.clear();', 'EditSession().SessionToken.clear();'),
    ('reading member call', 'shell/w.cpp', 'SrvUrl.isEmpty();', 'Session().SrvUrl.isEmpty();'),
    ('address of', 'shell/w.cpp', 'g(&OpName);', 'g(&EditSession().OpName);'),
    ('bitwise and is a read', 'shell/w.cpp', 'int a = b & OpId;', 'int a = b & Session().OpId;'),
    ('member of another struct', 'shell/w.cpp', 'r.OpId = p->OpName;', 'r.OpId = p->OpName;'),
    ('qualified', 'shell/w.cpp', 'x = Other::OpId + ::OpName;', 'x = Other::OpId + ::OpName;'),
    ('scope name', 'shell/w.cpp', 'OpId::f();', 'OpId::f();'),
    ('string and comment', 'shell/w.cpp', 'f("OpId"); // OpId\n/* OpName */', 'f("OpId"); // OpId\n/* OpName */'),
    ('raw string', 'shell/w.cpp', 'f(R"(OpId)");', 'f(R"(OpId)");'),
    ('character literal', 'shell/w.cpp', "f('O', OpId);", "f('O', Session().OpId);"),
    ('longer name', 'shell/w.cpp', 'f(OpIdText, MyOpId);', 'f(OpIdText, MyOpId);'),
    ('done already', 'shell/w.cpp', 'f(Session().OpId, RequestSession().OpName);',
     'f(Session().OpId, RequestSession().OpName);'),
    ('local of the same name', 'shell/w.cpp', 'int OpId = 2; f(OpId); g(OpName);',
     'int OpId = 2; f(OpId); g(Session().OpName);'),
    ('parameter of the same name', 'shell/w.cpp', 'void f(const QString &OpName) { g(OpName); }',
     'void f(const QString &OpName) { g(OpName); }'),
]


def main():
    failed = 0
    for name, path, source, expected in CASES:
        got = rw.rewrite(source, NAMES, path, [])
        if got != expected:
            failed += 1
            print('FAIL %s\n  source:   %s\n  expected: %s\n  got:      %s' % (name, source, expected, got))
        again = rw.rewrite(got, NAMES, path, [])
        if again != got:
            failed += 1
            print('FAIL %s: a second run changed it again: %s' % (name, again))
    print('%d of %d cases passed' % (len(CASES) - failed, len(CASES)))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
