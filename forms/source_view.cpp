/*
 * Puts a saved and reloaded record into the opener's table, over its old row or as an appended
 * one. holdsExactly is asked before anything is touched, so a refused reload leaves the table as
 * it was. The kept columns are blanked in a working copy, and the caller's reload stays unchanged.
 */
#include "forms/source_view.h"

#include "platform/data/memtable.h"
#include "platform/grid/data_grid.h"

#include <QStringList>
#include <vector>

namespace forms {

bool holdsExactly(const MemTable &reloaded, const QString &keyField, qint64 key)
{
    if (key <= 0 || !reloaded.isOpen() || reloaded.recordCount() != 1)
        return false;
    const int col = reloaded.findColumn(keyField);
    return col >= 0 && !reloaded.isNull(0, col) && reloaded.intValue(0, col) == key;
}

int CopyToSourceView(DataGrid *view, const MemTable &reloaded, const QString &keyField, qint64 key, bool modify,
                     const QStringList &kept)
{
    if (!view || !view->table() || !holdsExactly(reloaded, keyField, key))
        return -1;
    MemTable &target = *view->table();
    if (target.columnCount() == 0)
        target.copyStructureFrom(reloaded);
    if (!target.isOpen())
        target.open();
    MemTable row = reloaded;
    for (const QString &name : kept) {
        const int c = row.findColumn(name);
        if (c >= 0)
            row.setValue(0, c, QVariant());
    }
    int at = modify ? view->rowOfKey(key) : -1;
    // The row number comes from the view, so it is checked against the table's own count before it
    // is used as an index there.
    if (at >= 0 && at < target.recordCount()) {
        // copyRowFrom would bring in the blanked columns, so the row's own values are set aside
        // and put back afterwards. A missing column still adds an entry, which keeps own[i]
        // matched to kept[i]: for kept {A, B} without A, B's value is at index 1.
        std::vector<QVariant> own;
        for (const QString &name : kept) {
            const int c = target.findColumn(name);
            own.push_back(c >= 0 ? target.value(at, c) : QVariant());
        }
        target.copyRowFrom(at, row, 0);
        for (int i = 0; i < kept.size(); ++i) {
            const int c = target.findColumn(kept[i]);
            if (c >= 0)
                target.setValue(at, c, own[size_t(i)]);
        }
    } else {
        at = target.appendRowFrom(row, 0);
    }
    view->focusRow(at);
    return at;
}

} // namespace forms
