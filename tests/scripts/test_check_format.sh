#!/bin/bash
# scripts/check-format in a small repository of its own: only the lines a
# change touches are judged, against the right base on main and on a branch.
set -u
ROOT=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
repo=$work/repo
mkdir -p "$repo/scripts"
cp "$ROOT/scripts/check-format" "$repo/scripts/"
cp "$ROOT/.clang-format" "$repo/"
cd "$repo"
git init -q -b main .
git config user.email t@example.invalid
git config user.name test
commit() { git add -A && git commit -qm "$1"; }

. "$ROOT/tests/scripts/script_cases.sh"
# expect want_rc want_text [BASE]
expect() {
    local name=$1 want_rc=$2 want_text=$3
    shift 3
    out=$(scripts/check-format "$@" 2>&1)
    judge_case "$name" $? "$out" "$want_rc" "$want_text"
}

# The first commit is badly formatted; nobody judges it again.
printf 'int  old( int a ){return a;}\n' > a.cpp
commit first
expect first_commit_has_no_parent 0 "nothing to compare"
printf 'int  old( int a ){return a;}\n\nint added(int b);\n' > a.cpp
commit formatted_on_main
expect main_judges_only_its_last_commit 0 "are formatted"
printf 'int  old( int a ){return a;}\n\nint added(int b);\nint  worse( ) ;\n' > a.cpp
expect uncommitted_line_judged 1 "+int worse();"
commit unformatted_on_main
expect main_last_commit_refused 1 "'git clang-format"
expect explicit_base_before_it 0 "are formatted" HEAD

git checkout -q -b feature HEAD~1
printf 'int  old( int a ){return a;}\n\nint added(int b);\n' > a.cpp
printf 'int f( ) ;\n' > b.h
commit branch_unformatted
printf 'int f();\n' > b.h
commit branch_formatted
# on a branch, everything since it left main counts, and the second commit mended the first
expect branch_from_merge_base 0 "are formatted"
printf 'int f();\nint  g ( );\n' > b.h
commit branch_bad
expect branch_bad_line_refused 1 "+int g();"
# files other than C++ are not judged
printf 'not  c++ ( )\n' > notes.txt
git checkout -q main
commit text_file
expect text_files_ignored 0 "are formatted"
exit $((failures > 0))
