/*
 * Turns the state of the filter rows into SQL text. BuildWhereClause pairs descriptor rows with
 * their values by index and passes each pair to FilterFragment, which chooses the form by the
 * row's kind. Every non-empty fragment starts with " and ", so a row that adds nothing returns an
 * empty string and the others still join up. No state is kept between calls; DefaultFilterValues
 * supplies a starting set of values.
 */
#include "statistics/stat_where.h"

#include "core/sql_text.h"

namespace stats {

namespace {

// Both ends have to be accepted by SqlDate, otherwise the row adds nothing; there is no range open
// at one end. Style 23 writes yyyy-mm-dd and drops the time of day, so a row stamped late on the
// last day still counts.
QString dateRange(const QString &column, const QString &from, const QString &to)
{
    const std::optional<QString> f = SqlDate(from);
    const std::optional<QString> t = SqlDate(to);
    if (!f || !t)
        return QString();
    const QString conv = QStringLiteral("convert(nvarchar,%1,23)").arg(column);
    return QStringLiteral(" and %1>=%2 and %1<=%3").arg(conv, *f, *t);
}

// " and c=v", or " and (c1=v or c2=v)" for several columns.
QString anyColumn(const QStringList &columns, const QString &op, const QString &value)
{
    if (columns.isEmpty())
        return QString();
    QStringList terms;
    for (const QString &c : columns)
        terms.append(c + op + value);
    if (terms.size() == 1)
        return QStringLiteral(" and ") + terms.first();
    // "and" binds tighter than "or" in SQL: without the brackets a match on the second column
    // would let rows past all the other conditions.
    return QStringLiteral(" and (") + terms.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

} // namespace

QString NormalizeAmountText(const QString &text)
{
    if (text.trimmed().isEmpty())
        return text;
    const std::optional<QString> n = SqlNumber(text);
    if (!n || n->startsWith(QLatin1Char('-')))
        return QStringLiteral("0");
    return text;
}

std::vector<FilterValue> DefaultFilterValues(const StatDescriptor &d, int mode, const QDate &today)
{
    const QString from = QDate(today.year(), today.month(), 1).toString(QStringLiteral("yyyy-MM-dd"));
    const QString to = today.toString(QStringLiteral("yyyy-MM-dd"));
    std::vector<FilterValue> out;
    for (const FilterRow &r : d.filters) {
        FilterValue v;
        v.checked = r.checked;
        if (r.kind == FilterKind::DateRange) {
            v.from = from;
            v.to = to;
        }
        if (r.kind == FilterKind::Amount)
            v.text = QStringLiteral("0");
        // The mode is clamped to the list, so one entry serves every mode: with {2} and mode 1,
        // qBound(0, 1, 0) gives position 0 and index 2.
        if (!r.defaultIndex.empty())
            v.index = r.defaultIndex[size_t(qBound(0, mode, int(r.defaultIndex.size()) - 1))];
        // Turns item positions into one flag per item: three items with ticked {0, 2} become true,
        // false, true.
        for (int i = 0; i < r.items.size() && r.kind == FilterKind::CheckCombo; ++i)
            v.ticked.push_back(std::find(r.ticked.begin(), r.ticked.end(), i) != r.ticked.end());
        out.push_back(v);
    }
    return out;
}

QString FilterFragment(const FilterRow &row, const FilterValue &v)
{
    if (!v.checked || row.columns.isEmpty())
        return QString();
    switch (row.kind) {
    case FilterKind::DateRange:
        return dateRange(row.columns.first(), v.from, v.to);
    case FilterKind::Text:
        if (v.text.isEmpty())
            return QString();
        return anyColumn(row.columns, QStringLiteral(" like "),
                         QStringLiteral("'%") + SqlLike(v.text) + QStringLiteral("%'"));
    case FilterKind::Amount: {
        if (v.text.trimmed().isEmpty())
            return QString();
        // Normalised here as well, so the clause does not depend on the edit having been corrected
        // first: "-5" gives "=0".
        const std::optional<QString> n = SqlNumber(NormalizeAmountText(v.text));
        return n ? anyColumn(row.columns, QStringLiteral("="), *n) : QString();
    }
    case FilterKind::Lookup:
        if (v.id == 0)
            return QString();
        return anyColumn(row.columns, QStringLiteral("="), SqlNumber(qint64(v.id)));
    // Item 0 adds nothing, so the values sit one place lower: with two values, index 1 takes the
    // first, and index 3 becomes min(3, 2) - 1 = 1, the second.
    case FilterKind::Combo:
        if (v.index <= 0 || row.values.isEmpty())
            return QString();
        // items past the listed values take the last one ("any other")
        return anyColumn(row.columns, QStringLiteral("="),
                         row.values.at(qMin(v.index, int(row.values.size())) - 1));
    // Flags and values pair up by position, and no tick at all means no restriction.
    case FilterKind::CheckCombo: {
        QStringList terms;
        for (size_t i = 0; i < v.ticked.size() && i < size_t(row.values.size()); ++i)
            if (v.ticked[i])
                terms.append(row.columns.first() + QLatin1Char('=') + row.values.at(int(i)));
        if (terms.isEmpty())
            return QString();
        return QStringLiteral(" and (") + terms.join(QStringLiteral(" or ")) + QLatin1Char(')');
    }
    }
    return QString();
}

QString BuildWhereClause(const StatDescriptor &d, const std::vector<FilterValue> &values, const TreeLevels &trees,
                         int mode, const QString &scope)
{
    QString w = d.baseCondition;
    for (size_t i = 0; i < d.filters.size() && i < values.size(); ++i)
        w += FilterFragment(d.filters[i], values[i]);
    // The pattern is open at its end only, so a node's code also matches the longer codes that
    // begin with it.
    if (d.categoryTrees) {
        if (!trees.category.isEmpty())
            w += QStringLiteral(" and a.by_pactlevel like '") + SqlLike(trees.category) + QStringLiteral("%'");
        if (!trees.item.isEmpty())
            w += QStringLiteral(" and a.by_itemlevel like '") + SqlLike(trees.item) + QStringLiteral("%'");
    }
    if (!d.sideColumn.isEmpty())
        w += QStringLiteral(" and ") + d.sideColumn + QLatin1Char('=') + SqlNumber(qint64(mode));
    if (d.contractScope)
        w += scope;
    return w;
}

QString StatTitle(const QString &caption, const QString &typeText)
{
    return caption + QStringLiteral("---按") + typeText;
}

} // namespace stats
