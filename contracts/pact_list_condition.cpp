/*
 * Turns the state of the contract list's filters into one SQL condition by appending terms to a
 * base text. The term helpers return either an empty string or text that begins with " and ", so
 * BuildListCondition can add them one after another without tracking which is first. The base must
 * therefore be a complete condition already, such as 1=1. Typed texts are cut and escaped before
 * they enter a pattern, amounts are rewritten from their parsed number, and column names are
 * literals of this code. Columns carry the alias a, which the query has to define.
 */
#include "contracts/pact_list_condition.h"

#include "contracts/pact_record.h"
#include "core/sql_text.h"

namespace {

// Typed text as the body of a LIKE pattern: capped, quotes doubled,
// wildcards taken literally.
QString likeBody(const QString &text)
{
    // The cut comes before the escaping, so the limit counts typed characters. Cutting afterwards
    // could leave half of a doubled quote, which would end the SQL literal too early.
    return SqlLike(text.left(PactFilterTextLimit));
}

// Matches the text anywhere in the column. The body must already have been through likeBody,
// because nothing is escaped here.
QString like(const QString &column, const QString &body)
{
    return QStringLiteral("a.") + column + QStringLiteral(" like '%") + body + QStringLiteral("%'");
}

QString dateTerm(const char *column, const PactDateFilter &f)
{
    // Style 23 gives year-month-day text, the same form the two limits are written in, and this
    // text sorts in date order. The time of day is dropped, so both end days count in full: a
    // record from 17:20 on the last day still matches.
    const QString c = QStringLiteral("convert(nvarchar,a.") + QLatin1String(column) + QStringLiteral(",23)");
    return QStringLiteral(" and ") + c + QStringLiteral(">='") + f.from.toString(QStringLiteral("yyyy-MM-dd"))
        + QStringLiteral("' and ") + c + QStringLiteral("<='") + f.to.toString(QStringLiteral("yyyy-MM-dd"))
        + QLatin1Char('\'');
}

// " and (a.c=0 or a.c=1)" over the ticked items; empty with none ticked.
QString orList(const char *column, const std::array<bool, 4> &ticked)
{
    QString s;
    for (int i = 0; i < 4; ++i) {
        if (!ticked[size_t(i)])
            continue;
        if (!s.isEmpty())
            s += QStringLiteral(" or ");
        // The position in the array is the stored value, so ticks at positions 1 and 3 give a.c=1
        // or a.c=3.
        s += QStringLiteral("a.") + QLatin1String(column) + QLatin1Char('=') + QString::number(i);
    }
    // The brackets keep the or terms together; without them the preceding and would bind only to
    // the first one.
    return s.isEmpty() ? QString() : QStringLiteral(" and (") + s + QLatin1Char(')');
}

// Position 1 gives value 0, position 2 value 1, anything else nothing.
QString itemTerm(const char *column, int item)
{
    if (item != 1 && item != 2)
        return {};
    return QStringLiteral(" and a.") + QLatin1String(column) + QLatin1Char('=') + QString::number(item - 1);
}

QString fuzzyTerm(const QString &text)
{
    // The text is escaped once and reused for every column; escaping it again for a column would
    // change what it matches.
    const QString q = likeBody(text);
    QString s = QStringLiteral(" and (") + like(QStringLiteral("tablecode"), q) + QStringLiteral(" or (")
        + like(QStringLiteral("name"), q) + QStringLiteral(" or ") + like(QStringLiteral("namecode"), q)
        + QStringLiteral(") or");
    static const char *pairs[] = {"by_chargecurrency", "by_chargetype", "by_chargemode",
                                  "by_jcompany",       "by_ycompany",   "by_department"};
    // Each name is tested together with its code column, such as by_jcompany and by_jcompanycode.
    // Every pass ends with an open or, so the remark term after the loop is needed to complete the
    // expression.
    for (const char *p : pairs) {
        const QString name = QLatin1String(p);
        s += QLatin1Char(' ') + like(name, q) + QStringLiteral(" or ") + like(name + QStringLiteral("code"), q)
            + QStringLiteral(" or");
    }
    s += QLatin1Char(' ') + like(QStringLiteral("remark"), q) + QLatin1Char(')');
    return s;
}

// Only the end of the pattern is open, so a level of 01 matches 01 and 0102 but not 101. The
// picked node thus includes the levels that begin with its code.
QString treeTerm(const char *column, const QString &level)
{
    if (level.isEmpty())
        return {};
    // server data, yet it goes into a LIKE: escaped like typed text
    return QStringLiteral(" and a.") + QLatin1String(column) + QStringLiteral(" like '") + SqlLike(level)
        + QStringLiteral("%'");
}

} // namespace

QString NormalizeAmountFilter(const QString &text)
{
    if (text.trimmed().isEmpty())
        return text;
    // Both abc and -5 become 0, which later searches for contracts with an amount of 0 instead of
    // dropping the filter.
    return PactAmountTerm(text).isEmpty() ? QStringLiteral("0") : text;
}

QString PactAmountTerm(const QString &text)
{
    const auto n = SqlNumber(text);
    if (!n)
        return {};
    const double v = n->toDouble();
    // A negative amount gives the same empty result as a text that is no number, so callers need
    // just one test.
    if (v < 0)
        return {};
    return PactSqlNumber(v);
}

QString BuildListCondition(const QString &baseCondition, bool skipFilters, const PactFilterState &f,
                           const PactTreeSelection &trees, const QString &scopeCondition)
{
    QString s = baseCondition;
    if (!skipFilters) {
        // The order must match PactDateRow, since the enum value indexes both this array and the
        // filter state. The id columns further down depend on PactIdRow in the same way.
        static const char *dateColumns[PactDateRowCount] = {"signdate", "newdate", "enddate", "opdate",
                                                            "warrantydate"};
        for (int i = 0; i < PactDateRowCount; ++i)
            if (f.dates[size_t(i)].on)
                s += dateTerm(dateColumns[i], f.dates[size_t(i)]);
        // An empty text is skipped although its box is ticked: a pattern of two wildcards would
        // still exclude rows where the column is null.
        if (f.tablecode.on && !f.tablecode.text.isEmpty())
            s += QStringLiteral(" and ") + like(QStringLiteral("tablecode"), likeBody(f.tablecode.text));
        if (f.name.on && !f.name.text.isEmpty()) {
            const QString q = likeBody(f.name.text);
            s += QStringLiteral(" and (") + like(QStringLiteral("name"), q) + QStringLiteral(" or ")
                + like(QStringLiteral("namecode"), q) + QLatin1Char(')');
        }
        if (f.amount.on) {
            const QString n = PactAmountTerm(f.amount.text);
            if (!n.isEmpty())
                s += QStringLiteral(" and a.amt=") + n;
        }
        static const char *idColumns[PactIdRowCount] = {
            "chargecurrencyid", "chargetypeid", "chargemodeid", "departmentid", "salesmanid", "opid", "jcompanyid",
            "ycompanyid",       "freightid",    "depositid",    "paymentid",    "execnodeid", "collectionsnodeid",
            "execabnormalid"};
        // An id of 0 means nothing was picked, so a ticked row without a choice does not narrow
        // the list.
        auto idTerm = [&](int row) {
            const PactIdFilter &x = f.ids[size_t(row)];
            if (x.on && x.id != 0)
                s += QStringLiteral(" and a.") + QLatin1String(idColumns[row]) + QLatin1Char('=') + QString::number(x.id);
        };
        for (int row = PactChargeCurrency; row <= PactPayment; ++row)
            idTerm(row);
        if (f.remark.on && !f.remark.text.isEmpty())
            s += QStringLiteral(" and ") + like(QStringLiteral("remark"), likeBody(f.remark.text));
        for (int row = PactExecNode; row <= PactExecAbnormal; ++row)
            idTerm(row);
        if (f.warrantyFlagOn)
            s += itemTerm("warrantyflag", f.warrantyFlagItem);
        if (f.balanceTypeOn)
            s += itemTerm("balancetype", f.balanceTypeItem);
        if (f.pactStateOn)
            s += orList("billstate", f.pactStates);
        if (f.passStateOn)
            s += orList("pass_state", f.passStates);
        if (f.fuzzy.on && !f.fuzzy.text.isEmpty())
            s += fuzzyTerm(f.fuzzy.text);
        if (f.pactFlagOn)
            s += itemTerm("pactflag", f.pactFlagItem);
        // This flag has no switch of its own. Its default item 1 gives a.useflag=0, so an
        // untouched filter already hides archived contracts.
        s += itemTerm("useflag", f.useFlagItem);
        s += treeTerm("by_pactlevel", trees.categoryLevel);
        s += treeTerm("by_itemlevel", trees.itemLevel);
    }
    // The scope stands outside the filter block, so skipping the filters cannot widen what the
    // operator may see.
    return s + scopeCondition;
}
