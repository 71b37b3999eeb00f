#pragma once
// Result sets of SQLite statements as in-memory tables, for the client's own
// data-set encoder.
//
// Column types come from the declared SQLite types:
//   INTEGER, INT, SMALLINT, TINYINT  -> Int32      BIGINT -> Int64
//   BIT, BOOLEAN                     -> Boolean
//   MONEY, SMALLMONEY                -> Currency (4 decimals)
//   DECIMAL(p,s), NUMERIC(p,s)       -> BCD with precision p and scale s (18,4 when not given)
//   REAL, FLOAT, DOUBLE              -> Double
//   DATE -> Date    DATETIME, SMALLDATETIME, TIMESTAMP -> DateTime    TIME -> Time
//   NTEXT, MEMO                      -> WideMemo
//   TEXT, NVARCHAR(n), VARCHAR(n), NCHAR(n), CHAR(n) -> WideString (size n, 0 when not given)
//   BLOB, IMAGE, VARBINARY           -> Blob
// A view column that is an expression has no declared type: its type is
// looked up by name in dev_coltype, else taken from the first row's value
// (integer -> Int32, real -> Double, anything else -> WideString).
#include "platform/data/memtable.h"

#include <QString>

namespace devserver {

class Database;
class Statement;

ColumnDef columnForDeclaredType(const QString &name, const QString &declared);

// Steps the statement to its end, filling `out` (opened with the statement's
// columns even when there is no row). False on a database error.
bool tableFromStatement(Database &db, Statement &st, MemTable &out, QString *error);

// The same result set written straight as the data-set JSON (the bytes
// DatasetCodec::encodeJson gives for tableFromStatement's table), without a
// table in between; `expectedRows` sizes the buffer when known.
bool jsonFromStatement(Database &db, Statement &st, QByteArray *json, QString *error, qint64 expectedRows = 0);

// An empty table with these columns.
void emptyTable(MemTable &out, const std::vector<ColumnDef> &columns);

QByteArray datasetBase64(const MemTable &table);

} // namespace devserver
