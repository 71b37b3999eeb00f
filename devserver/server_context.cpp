/*
 * Turns the loosely typed JSON members of a request into texts and numbers, finds out which
 * operator is behind the request, and decides what he may do. A handler passes its request to
 * requireOperator, which tests the session and the account, loads the staff row afresh and hands
 * operator id and contract scope to the context's database connection. The OperatorInfo it returns
 * feeds hasRight, and denialText and msgAnswer word a refusal. The session table is shared between
 * the workers, the connection is not.
 */
#include "server_context.h"

#include "pact_scope.h"

#include <algorithm>
#include <limits>

#include "sql_functions.h"

#include <QDir>
#include <QJsonValue>

namespace devserver {

QString Request::text(const QString &key) const
{
    const QJsonValue v = m_body.value(key);
    if (v.isString())
        return v.toString();
    // A whole number is written without a decimal point, so 42.0 reads "42". Other numbers get up
    // to 17 significant digits, enough to read back the same double.
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (d == double(qint64(d)))
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    if (v.isBool())
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return QString();
}

// A JSON 7.5 or the string "7.5" is not ok and gives 0, while " 42 " gives 42. Booleans and
// missing members are not ok either; the ok flag tells such a 0 from a real one.
qint64 Request::integer(const QString &key, bool *ok) const
{
    const QJsonValue v = m_body.value(key);
    bool good = false;
    qint64 r = 0;
    if (v.isDouble()) {
        const double d = v.toDouble();
        good = d == double(qint64(d));
        r = qint64(d);
    } else if (v.isString()) {
        r = v.toString().trimmed().toLongLong(&good);
    }
    if (ok)
        *ok = good;
    return good ? r : 0;
}

int Request::id(const QString &key) const
{
    const qint64 v = integer(key);
    // A plain cast would turn 4294967297 into 1, the id of another row.
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max() ? int(v) : 0;
}

QString ServerContext::backupDir() const { return QDir(options.filesDir).filePath(QStringLiteral("backup")); }

QString ServerContext::templateDir() const { return QDir(options.filesDir).filePath(QStringLiteral("print")); }

std::optional<OperatorInfo> ServerContext::loadOperator(int staffId)
{
    // The joins are left joins, so a staff member without department or print way still gets a
    // row, with 0 and empty text in those fields.
    Statement st(db.handle(),
                 QStringLiteral("select a.staffid, a.name, a.tablecode, a.gly_flag, a.loginflag_p, a.useflag, "
                                "ifnull(a.departmentid, 0), ifnull(d.name, ''), ifnull(d.billmark, ''), "
                                "ifnull(a.idlemin, 0), ifnull(a.printwayid, 0), ifnull(p.name, '') "
                                "from aa_staff a "
                                "left join aa_department d on d.departmentid = a.departmentid "
                                "left join aa_printway p on p.printwayid = a.printwayid "
                                "where a.staffid = ?"));
    st.bind(1, staffId);
    if (!st.next())
        return std::nullopt;
    OperatorInfo op;
    op.staffId = int(st.int64(0));
    op.name = st.text(1);
    op.tablecode = st.text(2);
    op.admin = st.int64(3) != 0;
    op.active = st.int64(4) != 0 && st.int64(5) == 0;
    op.departmentId = int(st.int64(6));
    op.departmentName = st.text(7);
    op.departmentMark = st.text(8);
    op.idleMin = int(st.int64(9));
    op.printWayId = int(st.int64(10));
    op.printWayName = st.text(11);
    Statement rights(db.handle(),
                     QStringLiteral("select tablecode from xt_authoritydetail where staffid = ? order by tablecode"));
    rights.bind(1, staffId);
    while (rights.next()) {
        const QString code = rights.text(0).trimmed();
        if (!code.isEmpty() && !op.rights.contains(code))
            op.rights.append(code);
    }
    return op;
}

bool ServerContext::accountInUse(int accountId)
{
    return db.scalar(QStringLiteral("select count(*) from sysinfo where sysinfoid = ? and useflag = 0"), {accountId})
               .toInt()
        > 0;
}

std::optional<OperatorInfo> ServerContext::requireOperator(const Request &r, QJsonObject &answer)
{
    return requireOperator(r, r.opId(), answer);
}

std::optional<OperatorInfo> ServerContext::requireOperator(const Request &r, int opId, QJsonObject &answer)
{
    const int accountId = r.accountId();
    if (!sessions.holds(r.token(), accountId, opId) || !accountInUse(accountId)) {
        answer = msgAnswer(QStringLiteral("未登录或登录已失效，请重新登录！"));
        return std::nullopt;
    }
    // The staff row is read again for the request, so a changed right or a stopped operator takes
    // effect even while his session goes on.
    auto op = loadOperator(opId);
    if (!op || !op->active) {
        answer = msgAnswer(QStringLiteral("操作员不存在或已停用，请重新登录！"));
        return std::nullopt;
    }
    // Reached after all checks have passed. A later call for another operator, such as "oldopid",
    // replaces both values on the connection.
    db.setRequestOperator(op->staffId);
    db.setRequestContractScope(pactScopeRule(*op));
    return op;
}

void ServerContext::log(int opId, const QString &text, int logflag, const QString &billcode, qint64 billid)
{
    db.run(QStringLiteral("insert into xt_log (loginflag, opdate, opid, billcode, billid, logflag, opcontent) "
                          "values (0, ?, ?, ?, ?, ?, ?)"),
           {devsql::dateTimeText(devsql::now()), opId, billcode, billid, logflag, text});
}

int ServerContext::setting(const QString &key, int fallback)
{
    // Of several rows with the same key, the one with the highest accountsetid counts. A stored "
    // 15 " gives 15, while a missing row or "15.5" gives the fallback.
    const QVariant v = db.scalar(
        QStringLiteral("select cfgvalues from xt_accountset where cfgkey = ? order by accountsetid desc"), {key});
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    return ok ? n : fallback;
}

bool hasRight(const OperatorInfo &op, const QString &right)
{
    if (right.isEmpty())
        return true;
    if (op.admin)
        return true;
    // "admin" is not a right code, so a rights row with that text must not let a non-administrator
    // through.
    if (right == u"admin")
        return false;
    // "a|b": either right will do
    const QStringList any = right.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    return std::any_of(any.begin(), any.end(), [&op](const QString &r) { return op.rights.contains(r.trimmed()); });
}

QString denialText(const QString &right, const QString &operation)
{
    if (right == u"admin")
        return QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：增加管理员权限！");
    return QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员添加【%1】权限（%2）！")
        .arg(operation, QString(right).replace(QLatin1Char('|'), QStringLiteral("或")));
}

QJsonObject msgAnswer(const QString &msg)
{
    QJsonObject o;
    o.insert(QStringLiteral("msg"), msg);
    return o;
}

} // namespace devserver
