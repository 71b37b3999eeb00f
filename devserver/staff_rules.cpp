/*
 * Maintains the xt_authoritydetail rows that hold a staff member's table codes, and a mark per
 * member in dev_pwdreset. The two functions that change rights run several statements and stop at
 * the first failure without undoing earlier ones, which is why they depend on the caller's
 * transaction.
 */
#include "staff_rules.h"

#include "database.h"

namespace devserver {

bool applyRightChanges(Database &db, qint64 staffId, const QStringList &granted, const QList<qint64> &revoked,
                       QString *error)
{
    for (qint64 key : revoked) {
        const QVariant owner = db.scalar(
            QStringLiteral("select staffid from xt_authoritydetail where authoritydetailid = ?"), {key});
        // A key whose row no longer exists passes, and the delete then removes nothing, so
        // revoking a row twice is no error.
        if (owner.isValid() && !owner.isNull() && owner.toLongLong() != staffId) {
            if (error)
                *error = QStringLiteral("权限明细不属于该员工");
            return false;
        }
        if (!db.run(QStringLiteral("delete from xt_authoritydetail where authoritydetailid = ? and staffid = ?"),
                    {key, staffId}, error))
            return false;
    }
    for (const QString &code : granted) {
        // Also catches a code listed twice in granted: the second round already counts the row
        // inserted by the first.
        if (db.scalar(QStringLiteral("select count(*) from xt_authoritydetail where staffid = ? and tablecode = ?"),
                      {staffId, code}).toInt() > 0)
            continue;
        if (!db.run(QStringLiteral("insert into xt_authoritydetail (staffid, tablecode) values (?, ?)"),
                    {staffId, code}, error))
            return false;
    }
    return true;
}

bool copyRights(Database &db, qint64 source, qint64 target, QString *error)
{
    // Source and target must differ, because the delete comes first and would remove the rows to
    // be copied.
    return db.run(QStringLiteral("delete from xt_authoritydetail where staffid = ?"), {target}, error)
        && db.run(QStringLiteral("insert into xt_authoritydetail (staffid, tablecode) "
                                 "select ?, tablecode from xt_authoritydetail where staffid = ? order by authoritydetailid"),
                  {target, source}, error);
}

void setPasswordResetMark(Database &db, qint64 staffId, bool mark)
{
    Database::Trusted trusted(db);  // the server's own bookkeeping
    if (mark)
        db.run(QStringLiteral("insert or ignore into dev_pwdreset (staffid) values (?)"), {staffId});
    else
        db.run(QStringLiteral("delete from dev_pwdreset where staffid = ?"), {staffId});
}

bool hasPasswordResetMark(Database &db, qint64 staffId)
{
    Database::Trusted trusted(db);
    return db.scalar(QStringLiteral("select count(*) from dev_pwdreset where staffid = ?"), {staffId}).toInt() > 0;
}

} // namespace devserver
