#pragma once
// The opener's side of an editor's hand-back: the saved record goes into
// the opener's own grid only when the reload holds exactly that record —
// an empty or failed reload never blanks a row or appends an empty one.
#include <QStringList>
#include <QtGlobal>

class DataGrid;
class MemTable;

namespace forms {

// Whether `reloaded` holds exactly one row and its `keyField` is `key` (> 0).
bool holdsExactly(const MemTable &reloaded, const QString &keyField, qint64 key);

// Copies the reloaded record into the grid's table: over the row of `key`
// when modifying (appended when that row is gone), else appended; column by
// column by name (a table without columns takes the reload's). Focuses the
// row and returns it; -1 (nothing changed) unless the reload holds exactly
// the record. Columns named in `kept` are never taken from the reload (a
// replaced row keeps its own, an appended one has them empty).
int CopyToSourceView(DataGrid *view, const MemTable &reloaded, const QString &keyField, qint64 key, bool modify,
                     const QStringList &kept = {});

} // namespace forms
