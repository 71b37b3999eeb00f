# Sourced by the scripts' tests: one case's verdict from the exit code and a
# text the output must hold; `failures` counts the failed cases.
failures=0
# judge_case name rc output want_rc want_text
judge_case() {
    local name=$1 rc=$2 out=$3 want_rc=$4 want_text=$5
    if [ "$rc" != "$want_rc" ] || ! grep -qF -- "$want_text" <<<"$out"; then
        echo "FAIL $name: exit $rc (want $want_rc), output:"
        echo "$out"
        failures=$((failures + 1))
    else
        echo "PASS $name"
    fi
}
