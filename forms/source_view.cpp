#include "forms/source_view.h"

#include "platform/data/memtable.h"
#include "platform/grid/data_grid.h"

namespace forms {

bool holdsExactly(const MemTable &reloaded, const QString &keyField, qint64 key)
{
    if (key <= 0 || !reloaded.isOpen() || reloaded.recordCount() != 1)
        return false;
    const int col = reloaded.findColumn(keyField);
    return col >= 0 && !reloaded.isNull(0, col) && reloaded.intValue(0, col) == key;
}

int CopyToSourceView(DataGrid *view, const MemTable &reloaded, const QString &keyField, qint64 key, bool modify)
{
    if (!view || !view->table() || !holdsExactly(reloaded, keyField, key))
        return -1;
    MemTable &target = *view->table();
    if (target.columnCount() == 0)
        target.copyStructureFrom(reloaded);
    if (!target.isOpen())
        target.open();
    int row = modify ? view->rowOfKey(key) : -1;
    if (row >= 0 && row < target.recordCount())
        target.copyRowFrom(row, reloaded, 0);
    else
        row = target.appendRowFrom(reloaded, 0);
    view->focusRow(row);
    return row;
}

} // namespace forms
