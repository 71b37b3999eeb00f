#pragma once
// The DetailDelta members of master-detail saves and their application:
//   "detailtbname"n, "insertcnt"n, "insertdata"k = [columns, values, duplicate test, caption, key column],
//   "editcnt"n, "editdata"k = [SET list, rows, duplicate test, the row itself],
//   "delcnt"n, "deldata"k = [rows],
// with k running on across the tables of one request.
#include <QList>
#include <QString>
#include <QStringList>

namespace devserver {

class Request;
class Database;
struct OperatorInfo;

struct DeltaInsert {
    QString columns, values, duplicateTest, caption, keyColumn;
};
struct DeltaEdit {
    QString setList, rows, duplicateTest, self;
};
struct DeltaTable {
    QString table;
    QList<DeltaInsert> inserts;
    QList<DeltaEdit> edits;
    QStringList deletes;
};

// Reads `tableCount` tables from the request. False with a message when a
// member is missing or malformed.
bool readDetailDelta(const Request &request, int tableCount, QList<DeltaTable> *tables, QString *error);

// Applies one table inside the caller's transaction: deletes, then edits,
// then inserts. When linkColumn is given, inserted rows get linkValue in that
// column (the master key), and edits and deletes reach only rows that have
// it. Checks rights, authorship and references of the table for the
// operator. False with a message on the first refusal.
bool applyDetailDelta(Database &db, const OperatorInfo &op, const DeltaTable &delta, QString *error,
                      const QString &linkColumn = QString(), qint64 linkValue = 0);

} // namespace devserver
