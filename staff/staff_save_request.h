#pragma once
// The body of "AA_EditMulit/" as the staff editor sends it: the member's
// record (insert or changed columns) and the rights change table as detail
// table 0. Built on the main thread from copies of the editor's values.
#include "core/change_capture.h"
#include "platform/net/json_request.h"

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QString>

class MemTable;

// What the editor's controls hold. Text columns by name ("name", "sex",
// "remark", ...), the three dates (null = empty), the department's id
// (0 = none) and the eight flags by column name.
struct StaffValues {
    QMap<QString, QString> text;
    QMap<QString, QDate> date;
    qint64 departmentId = 0;
    QMap<QString, bool> flag;
};

struct StaffSaveInput {
    int saveMode = 0;                  // 0 or 1 insert, 2 update
    qint64 recordId = 0;               // "staffid" (update)
    StaffValues values;
    QMap<QString, QString> loaded;     // the loaded row's texts by column (update)
    qint64 opId = 0;
    QDateTime now;
};

// The columns in the order of the two lists.
const QStringList &StaffInsertColumns();   // without the flags and "tablecode"
const QStringList &StaffUpdateColumns();   // with "tablecode" and the flags
const QStringList &StaffFlagColumns();

// "fldname" and "fldcontent" of an insert; billflag 1 when the number is
// empty (the list of values is then one shorter).
struct StaffInsertLists {
    QString fldname;
    QString fldcontent;
    int billflag = 0;
};
StaffInsertLists StaffInsertFields(const StaffSaveInput &in);
// The SET list of an update (never empty: it ends with the audit columns).
QString StaffUpdateSet(const StaffSaveInput &in);

// The whole body after `head`; false (with `error`) when the rights table
// has a change that cannot be sent.
bool BuildStaffSaveBody(const StaffSaveInput &in, const JsonRequest &head, const MemTable &rights,
                        JsonRequest &body, QString *error = nullptr);
