#pragma once
// Inserts, updates and deletes of one table from the client's SQL texts,
// with every check the server makes: writable table, the operator's right,
// authorship of owned rows, duplicate tests, numbering and rows still in use.
// Callers run them inside a transaction.
#include <QList>
#include <QString>

namespace devserver {

class Database;
struct OperatorInfo;

struct WriteResult {
    bool ok = false;
    QString msg;         // refusal or failure text when !ok
    qint64 newKey = 0;   // key of an inserted row
};

struct NewRow {
    QString table;
    QString columns;        // "a,b,c"
    QString values;         // "1,'x',null"
    QString duplicateTest;  // condition; a match refuses the row
    QString caption;        // names the unique field in the refusal
    QString keyColumn;      // column whose value comes back as newKey
    int numberSeries = 0;   // > 0: number "tablecode" from this series, no duplicate test
    QString linkColumn;     // set to linkValue (master key of a detail row)
    qint64 linkValue = 0;
};

// The rows an update or delete reaches, named by their keys. A client's
// condition is read once, inside the write's transaction: every check and
// the write itself then see these rows, whatever the condition would say a
// moment later (a clock, a sub-select on rows others change).
struct TargetRows {
    QString table; // lower case
    QString where; // SQLite text on the table: "pactid in (3,5)", "0" when none
    QList<qint64> keys;
};
enum class RowsFor { Update, Delete };
// Resolves the client's condition `rows` on `table`; a row-scoped table only
// to the rows the operator reads. Refused when the table is not writable or
// the condition is empty or does not translate.
WriteResult resolveRows(Database &db, const QString &table, const QString &rows, RowsFor purpose, TargetRows *target);

WriteResult insertRow(Database &db, const OperatorInfo &op, const NewRow &row);
// Applies `setList` to the rows of `rows`; refuses when `duplicateTest`
// matches a row that `self` does not.
WriteResult updateRows(Database &db, const OperatorInfo &op, const TargetRows &rows, const QString &setList,
                       const QString &duplicateTest, const QString &self);
WriteResult deleteRows(Database &db, const OperatorInfo &op, const TargetRows &rows);
// The same for a client's condition, resolved first.
WriteResult updateRows(Database &db, const OperatorInfo &op, const QString &table, const QString &setList,
                       const QString &rows, const QString &duplicateTest, const QString &self);
WriteResult deleteRows(Database &db, const OperatorInfo &op, const QString &table, const QString &rows);

} // namespace devserver
