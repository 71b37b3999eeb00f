#!/bin/bash
# scripts/check-literals and scripts/tools/rewrite_right_codes.py on small
# trees of their own: what is refused and where, what passes, and that the
# rewrite names the codes once, keeps the tests' expectations and leaves a
# tree the check accepts.
set -u
ROOT=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
pass() { echo "PASS $1"; }
fail() { echo "FAIL $1"; shift; printf '%s\n' "$@"; failures=$((failures + 1)); }

table() {
  mkdir -p "$1/core"
  cat > "$1/core/right_codes.h" <<'H'
#pragma once
#include <QString>
namespace Rights {
inline constexpr QLatin1StringView PactBrowse{"0101302"};
inline constexpr QLatin1StringView PactModify{"0101304"};
} // namespace Rights
H
}

# --- the check -------------------------------------------------------------
tree=$work/check
table "$tree"
mkdir -p "$tree/shell" "$tree/platform/grid" "$tree/tests" "$tree/devserver"
cat > "$tree/shell/refused.cpp" <<'C'
#include "shell/refused.h"
bool a() { return HasRight(QStringLiteral("0101302")); }
const char16_t *b = u"0101304";
int n = 1'000; QColor c(1, 2, 3);
QColor d = QColor(Qt::red);
QString e = QStringLiteral("#808080");
QColor f{0x80, 0, 0}; QColor f2(QStringLiteral("#ff0000"));
const QColor g = QColor::fromRgb(255, 0, 0);
C
cat > "$tree/shell/passed.cpp" <<'C'
// needs "0101302" and QColor(255, 0, 0), as the comment says
/* Qt::red "0101304" */
QString a = QStringLiteral("01013020") + QStringLiteral("0201010") + QString::number(101302);
QColor b = QColor(DataColour::Amount), c = QColor(), d(Qt::transparent);
char e = '"'; QString f = QStringLiteral("color:") + QChar('#');
QString h = QStringLiteral("<a style=\"color:#808080\";>Empty</a>");
inline QColor HighlightColor1 = QColor(255, 140, 26);
QString g = R"(#ffffff "0101302")";
C
printf 'QColor a(Qt::red); QColor b(1, 2, 3);\n' > "$tree/platform/grid/own.cpp"
printf 'bool a = HasRight(QStringLiteral("0101302")); QColor b(Qt::red);\n' > "$tree/tests/t.cpp"
printf 'bool a = hasRight(op, QStringLiteral("0101304"));\nQColor b(Qt::red);\n' > "$tree/devserver/d.cpp"

out=$("$ROOT/scripts/check-literals" --root "$tree" 2>&1)
rc=$?
want="devserver/d.cpp:1: right code \"0101304\"
shell/refused.cpp:2: right code \"0101302\"
shell/refused.cpp:3: right code u\"0101304\"
shell/refused.cpp:4: colour QColor c(1, 2, 3);
shell/refused.cpp:5: colour QColor(Qt::red);
shell/refused.cpp:6: colour \"#808080\"
shell/refused.cpp:7: colour QColor f{0x80, 0, 0}; QColor f2(QStringLiteral(\"#ff0000\"));
shell/refused.cpp:7: colour QColor f2(QStringLiteral(\"#ff0000\"));
shell/refused.cpp:8: colour QColor::fromRgb(255, 0, 0);"
got=$(grep -v '^check-literals:' <<<"$out")
if [ "$rc" = 1 ] && [ "$got" = "$want" ]; then pass refused_and_where; else fail refused_and_where "exit $rc" "$out"; fi

rm "$tree/shell/refused.cpp" "$tree/devserver/d.cpp"
out=$("$ROOT/scripts/check-literals" --root "$tree" 2>&1)
if [ $? = 0 ] && [ -z "$out" ]; then pass passes_comments_tables_tests_platform; else fail passes_comments_tables_tests_platform "$out"; fi

# --- the rewrite -------------------------------------------------------------
tree=$work/rewrite
table "$tree"
mkdir -p "$tree/contracts" "$tree/tests/contracts"
cat > "$tree/contracts/pact_x.cpp" <<'C'
#include "contracts/pact_x.h"

#include "contracts/pact_y.h"
#include "core/globals.h"
#include "core/rights.h"

// "0101302": the browse right
bool a(bool m) { return HasRight(m ? QStringLiteral("0101304") : QStringLiteral( "0101302" )); }
QLatin1StringView b[] = {"0101302", u"0101304"};
C
cat > "$tree/tests/contracts/test_x.cpp" <<'C'
#include <QtTest>
void T::a_data() { QTest::newRow("x") << QStringLiteral("0101302") << "0101304"; }
void T::a() { OpRightDetail = QStringLiteral("0101304");
              QCOMPARE(x.right, QStringLiteral("0101302")); }
C
"$ROOT/scripts/tools/rewrite_right_codes.py" --root "$tree" >/dev/null
want_src='#include "contracts/pact_x.h"

#include "contracts/pact_y.h"
#include "core/globals.h"
#include "core/right_codes.h"
#include "core/rights.h"

// "0101302": the browse right
bool a(bool m) { return HasRight(m ? Rights::PactModify : Rights::PactBrowse); }
QLatin1StringView b[] = {Rights::PactBrowse, Rights::PactModify};'
want_test='#include "core/right_codes.h"

#include <QtTest>
void T::a_data() { QTest::newRow("x") << QString(Rights::PactBrowse) << "0101304"; }
void T::a() { OpRightDetail = Rights::PactModify;
              QCOMPARE(x.right, QStringLiteral("0101302")); }'
if [ "$(cat "$tree/contracts/pact_x.cpp")" = "$want_src" ] && [ "$(cat "$tree/tests/contracts/test_x.cpp")" = "$want_test" ]; then
  pass rewrite_names_codes
else
  fail rewrite_names_codes "$(cat "$tree/contracts/pact_x.cpp")" "$(cat "$tree/tests/contracts/test_x.cpp")"
fi
before=$(cat "$tree/contracts/pact_x.cpp" "$tree/tests/contracts/test_x.cpp")
out=$("$ROOT/scripts/tools/rewrite_right_codes.py" --root "$tree")
if [ "$(cat "$tree/contracts/pact_x.cpp" "$tree/tests/contracts/test_x.cpp")" = "$before" ] && grep -q '^0 files changed' <<<"$out"; then
  pass rewrite_runs_again_unchanged
else
  fail rewrite_runs_again_unchanged "$out"
fi
if "$ROOT/scripts/check-literals" --root "$tree" >/dev/null 2>&1; then pass rewritten_tree_passes_check; else fail rewritten_tree_passes_check; fi

# a code the table lacks stays and is named in the report
printf 'bool a = HasRight(QStringLiteral("0109902"));\n' > "$tree/contracts/pact_z.cpp"
out=$("$ROOT/scripts/tools/rewrite_right_codes.py" --root "$tree" 2>&1)
rc=$?
if [ "$rc" = 1 ] && grep -q 'not in core/right_codes.h: 0109902' <<<"$out" && grep -q '"0109902"' "$tree/contracts/pact_z.cpp"; then
  pass missing_code_reported
else
  fail missing_code_reported "exit $rc" "$out"
fi
exit $((failures > 0))
