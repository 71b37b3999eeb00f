#!/bin/bash
# scripts/check-link-deps against small build.ninja files: each case gives
# the link line, the package list standing in for setup-deps', the exit code
# and a text the report must hold.
set -u
ROOT=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
all=$("$ROOT/scripts/setup-deps" --list | tr '\n' ' ')
# a library that no package owns
printf 'x' > "$work/libstray.so"

. "$ROOT/tests/scripts/script_cases.sh"
run_case() {
  local name=$1 line=$2 packages=$3 want_rc=$4 want_text=$5
  mkdir -p "$work/$name"
  printf 'build x: CXX_EXECUTABLE_LINKER__x\n  LINK_LIBRARIES = %s\n' "$line" > "$work/$name/build.ninja"
  out=$(LINK_DEPS_PACKAGES="$packages" "$ROOT/scripts/check-link-deps" "$work/$name" 2>&1)
  judge_case "$name" $? "$out" "$want_rc" "$want_text"
}

# The link name's file comes from a -dev package the list leaves out.
run_case crypto_without_its_package "-lcrypto" "g++ libsqlcipher-dev" 1 "libssl-dev"
run_case crypto_with_setup_deps "-lcrypto -l:libc.so.6 -ldl" "$all" 0 "linked libraries come from packages setup-deps installs"
# Runtime files named as they stand are found through the dependencies.
run_case qt_by_path "/usr/lib/x86_64-linux-gnu/libQt6Core.so.6 -l:libstdc++.so.6" "qt6-base-dev g++" 0 "all 2 linked"
run_case unknown_link_name "-lno_such_library_anywhere" "$all" 1 "no file libno_such_library_anywhere.so"
run_case file_of_no_package "$work/libstray.so" "$all" 1 "belongs to no installed package"
# Our own libraries inside the build are not the machine's business.
run_case build_tree_libraries "platform/data/libplatform_data.a -lcrypto" "$all" 0 "all 1 linked"
exit $((failures > 0))
