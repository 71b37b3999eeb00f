#pragma once
// Footer and group summaries over sets of table rows. Amounts are summed
// exactly (Decimal units), never through double.
#include "grid_types.h"
#include "number_format.h"

#include <QString>
#include <QVariant>
#include <vector>

class MemTable;

struct SummaryCell {
    QVariant value;     // Decimal, qlonglong (counts, integers), double, date or text; null when nothing
    QString text;       // as shown
};

class SummaryComputer {
public:
    SummaryComputer() = default;
    // `columns` gives the format and decimals of the column an item stands under.
    SummaryComputer(const MemTable *table, const std::vector<GridSummaryItem> &items,
                    const std::vector<GridColumn> &columns);

    int itemCount() const { return int(m_items.size()); }
    const GridSummaryItem &item(int i) const { return m_items[size_t(i)].item; }
    // Whether an item reads the table column (for recomputing after an edit).
    bool readsColumn(int item, int tableColumn) const;

    // One result per item over the rows (live row indices; null stands for
    // rows 0 to count - 1). Without text the cells hold only their values
    // (textOf formats one when it is shown).
    void compute(const int *rows, size_t count, SummaryCell *out, bool withText = true) const;
    void computeOne(int item, const int *rows, size_t count, SummaryCell &out, bool withText = true) const;

    // The shown text of a value for an item (format, literal labels, decimals).
    QString textOf(int item, const QVariant &value) const;

private:
    struct Prepared {
        GridSummaryItem item;
        int tableColumn = -1;
        NumberPicture picture;
        int decimals = -1;
        bool currencyLike = false;
    };
    const MemTable *m_table = nullptr;
    std::vector<Prepared> m_items;
};
