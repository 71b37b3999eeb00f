// AA_EditBill: the system settings save, two detail tables in one request.
#include "detail_delta.h"
#include "methods.h"
#include "server_context.h"

namespace devserver {

namespace {

// modalflag "100" saves the system settings: the account settings and the
// number rules. Nothing else is saved through this method yet.
QJsonObject editBill(ServerContext &ctx, const Request &r)
{
    QJsonObject answer;
    const auto op = ctx.requireOperator(r, answer);
    if (!op)
        return answer;
    const QString mode = r.text(QStringLiteral("modalflag")).trimmed();
    if (mode != u"100")
        return msgAnswer(QStringLiteral("不支持的保存方式：%1").arg(mode));
    if (!op->admin)
        return msgAnswer(denialText(QStringLiteral("admin"), QString()));

    bool ok = false;
    // Checked as 64 bits before the cast to int; the bound of 16 also limits how many tables one
    // request can make the reader build.
    const qint64 tableCount = r.integer(QStringLiteral("tbcnt"), &ok);
    if (!ok || tableCount < 0 || tableCount > 16)
        return msgAnswer(QStringLiteral("保存内容不完整：tbcnt 不正确"));
    QList<DeltaTable> tables;
    QString error;
    if (!readDetailDelta(r, int(tableCount), &tables, &error))
        return msgAnswer(error);
    // Names are compared in lower case, and all of them before the transaction starts, so one
    // foreign table rejects the request with nothing written.
    for (const DeltaTable &t : tables) {
        const QString name = t.table.toLower();
        if (name != u"xt_accountset" && name != u"xt_billconfig")
            return msgAnswer(QStringLiteral("不允许在系统设置中保存表：%1").arg(t.table));
    }

    // Both tables are saved together or not at all: a failure in the second returns without a
    // commit, so the first is not kept either.
    Transaction tx(ctx.db);
    if (!tx.started())
        return msgAnswer(QStringLiteral("保存失败：%1").arg(ctx.db.lastError()));
    for (const DeltaTable &t : tables) {
        if (!applyDetailDelta(ctx.db, *op, t, &error))
            return msgAnswer(error);
    }
    if (!tx.commit(&error))
        return msgAnswer(QStringLiteral("保存失败：%1").arg(error));
    // Logged after the commit, so a failed save leaves no entry. The empty message below is the
    // answer for success.
    ctx.log(op->staffId, QStringLiteral("修改系统设置"));
    return msgAnswer(QString());
}

} // namespace

void addBillMethods(QHash<QString, MethodHandler> &methods)
{
    methods.insert(QStringLiteral("AA_EditBill"), editBill);
}

} // namespace devserver
