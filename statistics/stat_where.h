#pragma once
// The where clause of a statistics window: the base condition, the piece of
// every filter row that is switched on and holds a value (in the rows'
// order), the category and item tree pieces, the window's side and the
// operator's contract scope. Typed texts and tree level codes go into LIKE
// patterns with their quotes doubled and %, _ and [ taken literally; the
// amount is parsed and written in the C locale; ids are whole numbers.
#include "statistics/stat_descriptor.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace stats {

// Level codes of the selected tree nodes; empty for none or the root "全部".
struct TreeLevels {
    QString category;
    QString item;
};

// The text the amount edit should hold before the clause is built: "0" for a
// negative number or a text that is no number, otherwise the text as it is
// (an empty text stays empty and adds nothing).
QString NormalizeAmountText(const QString &text);

// The values of the rows as designed: check boxes as designed, date
// pickers from the first day of today's month to today, lists on their
// design items, the amount "0".
std::vector<FilterValue> DefaultFilterValues(const StatDescriptor &d, int mode, const QDate &today);

// The piece of one row, empty when the row adds nothing.
QString FilterFragment(const FilterRow &row, const FilterValue &value);

// The whole clause. `values` holds one entry per filter row of `d`;
// `scope` is the operator's contract scope (PactScopeCondition()).
QString BuildWhereClause(const StatDescriptor &d, const std::vector<FilterValue> &values, const TreeLevels &trees,
                         int mode, const QString &scope);

// The title line: caption + "---按" + the statistic type's text.
QString StatTitle(const QString &caption, const QString &typeText);

} // namespace stats
