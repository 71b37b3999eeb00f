#pragma once
// Rights rows of staff members and the password-reset mark, for the staff
// methods and the sign-in. Callers hold the transaction.
#include <QList>
#include <QString>
#include <QStringList>

namespace devserver {

class Database;

// Adds the granted codes the member lacks and removes the revoked rows,
// which must be the member's own.
bool applyRightChanges(Database &db, qint64 staffId, const QStringList &granted, const QList<qint64> &revoked,
                       QString *error);
// Replaces the target's rights with the source's.
bool copyRights(Database &db, qint64 source, qint64 target, QString *error);
// Marks or clears "must change the password at the next sign-in".
void setPasswordResetMark(Database &db, qint64 staffId, bool mark);
bool hasPasswordResetMark(Database &db, qint64 staffId);

} // namespace devserver
