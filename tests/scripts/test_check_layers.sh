#!/bin/bash
# scripts/check-layers' window rule against small trees: each case writes one
# header into a fresh tree (and an allowlist where given), then checks the
# exit code and a text the report must hold.
set -u
ROOT=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. "$ROOT/tests/scripts/script_cases.sh"
# run_case name file header allowlist want_rc want_text
run_case() {
    local name=$1 file=$2 header=$3 allow=$4 want_rc=$5 want_text=$6
    local tree=$work/$name
    mkdir -p "$tree/$(dirname "$file")" "$tree/scripts"
    printf '%s\n' "$header" > "$tree/$file"
    [ -n "$allow" ] && printf '# must shrink to empty\n%s\n' "$allow" > "$tree/scripts/layers-window-allowlist.txt"
    out=$(python3 "$ROOT/scripts/check-layers" "$tree" 2>&1)
    judge_case "$name" $? "$out" "$want_rc" "$want_text"
}

direct='#include <QDialog>
class TFrm_X : public QDialog {
    Q_OBJECT
};'
reason='#include <QDialog>
// Not on a forms/ base: it frames the others
class TFrm_X : public QDialog {
};'
on_base='#include "forms/form_window.h"
class TFrm_X : public forms::FormWindow {
};'

run_case direct_dialog_refused contracts/x.h "$direct" "" 1 "contracts/x.h:2: TFrm_X derives from QDialog directly"
run_case direct_main_window_refused shell/x.h "class TFrm_Main final : public QMainWindow {};" "" 1 "TFrm_Main derives from QMainWindow"
# any class named as a window counts, and a base list over two lines too
run_case named_editor_refused masterdata/x.h "$(printf 'class GoodsEditor\n    : public QObject, private QWidget {\n};')" "" 1 \
    "GoodsEditor derives from QWidget directly"
run_case reason_accepted contracts/x.h "$reason" "" 0 ""
run_case reason_without_text_refused contracts/x.h "$(printf '// Not on a forms/ base:\nclass TFrm_X : public QDialog {};')" "" 1 \
    "TFrm_X derives from QDialog directly"
run_case reason_not_directly_above_refused contracts/x.h "$(printf '// Not on a forms/ base: later\n\nclass TFrm_X : public QDialog {};')" "" 1 \
    "TFrm_X derives from QDialog directly"
run_case on_a_base_accepted contracts/x.h "$on_base" "" 0 ""
# parts of a window are not windows; forms/ holds the bases themselves
run_case helper_widget_accepted masterdata/x.h "class GoodsEditFields : public QWidget {};" "" 0 ""
run_case forms_base_accepted forms/x.h "class FormWindow : public QDialog {};" "" 0 ""
run_case allowlisted_printed contracts/x.h "$direct" "TFrm_X" 0 "TFrm_X derives from QDialog directly (allowed for now"
run_case allowlist_entry_gone contracts/x.h "$on_base" "TFrm_X" 0 "TFrm_X no longer derives from a Qt window class directly"
exit $((failures > 0))
