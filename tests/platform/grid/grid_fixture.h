#pragma once
// Small tables for the grid tests.
#include "platform/data/memtable.h"

#include <QVariant>
#include <vector>

// A table with the given columns and rows, every row unchanged.
inline void fillTable(MemTable &t, std::vector<ColumnDef> cols, const std::vector<QVariantList> &rows)
{
    t.setColumns(std::move(cols));
    for (const QVariantList &r : rows) {
        t.append();
        const int row = t.recordCount() - 1;
        for (int c = 0; c < int(r.size()) && c < t.columnCount(); ++c)
            t.setValue(row, c, r[c]);
        t.post();
    }
    t.mergeChangeLog();
}

inline QVariant dec(const char *text)
{
    return QVariant::fromValue(*Decimal::parse(QString::fromLatin1(text)));
}
