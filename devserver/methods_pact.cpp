// AA_EditMulit, OP_PactPass, AA_EditBigFld: the saves of contracts and
// shipments with their lines, approval steps and the long texts of a contract.
#include "core/right_codes.h"
#include "detail_delta.h"
#include "methods.h"
#include "pact_log.h"
#include "pact_scope.h"
#include "server_context.h"
#include "sql_dialect.h"
#include "sql_functions.h"
#include "table_writer.h"

#include <algorithm>

namespace devserver {

namespace {

// The master tables of a multi-table save and the detail tables each takes.
struct MultiTable {
    // Written in lower case because multiTable compares exactly; its callers trim and lowercase
    // the requested name first.
    const char *master;
    // The client must send this column name back in tbid. It also names the key of a new row and
    // ties the detail lines to their master.
    const char *key;
    // Lower case as well. The size of the list is the upper bound for tbcnt: two detail tables for
    // aa_pact, one for aa_pactsale.
    QStringList details;
};

// Null means that the table is not saved here: the AA_EditMulit handler then passes the request on
// to the earlier one, and editMulti refuses it.
const MultiTable *multiTable(const QString &table)
{
    // Static, so the pointer handed out stays valid after the return.
    static const MultiTable tables[] = {
        {"aa_pact", "pactid", {QStringLiteral("aa_pactgoods"), QStringLiteral("aa_pactrefer")}},
        {"aa_pactsale", "pactsaleid", {QStringLiteral("aa_pactsaledetail")}},
    };
    for (const MultiTable &t : tables) {
        if (table == QLatin1String(t.master))
            return &t;
    }
    return nullptr;
}

// In editMulti's answers tbid is the master key after a committed save and 0 with every refusal,
// so the client can tell them apart by the key as well as by the message.
QJsonObject multiAnswer(const QString &msg, qint64 key)
{
    QJsonObject a = msgAnswer(msg);
    a.insert(QStringLiteral("tbid"), key);
    return a;
}

// A shipment whose contract is archived is locked ("billstate" of its view):
// neither changed nor newly added to it.
QString lockedShipment(Database &db, const QString &table, qint64 key, bool added = false)
{
    if (table != u"aa_pactsale")
        return QString();
    // The error is tested before the count, so a failed query refuses the save and does not pass
    // as "no locked row".
    QString error;
    const int locked = db.scalar(QStringLiteral("select count(*) from v_aa_pactsalelist where pactsaleid = ? and billstate <> 0"),
                                 {key}, &error)
                           .toInt();
    if (!error.isEmpty())
        return QStringLiteral("保存失败：%1").arg(error);
    // A shipment that the view does not list counts as unlocked too, because the query then finds
    // nothing.
    if (locked <= 0)
        return QString();
    return added ? QStringLiteral("该发货单所属合同已归档，不能新增发货单！")
                 : QStringLiteral("该发货单所属合同已归档，不能修改！");
}

// What the request alone can decide is tested before the transaction opens. Then the master row is
// written, since the details need its key, and the details follow. Each early return after that
// point leaves without a commit, so master and details are saved together or not at all.
QJsonObject editMulti(ServerContext &ctx, const Request &r)
{
    QJsonObject answer;
    const auto op = ctx.requireOperator(r, answer);
    if (!op) {
        // The refusal from requireOperator gets the same tbid field that multiAnswer gives the
        // other answers.
        answer.insert(QStringLiteral("tbid"), 0);
        return answer;
    }
    const QString table = r.text(QStringLiteral("tbname")).trimmed().toLower();
    const MultiTable *spec = multiTable(table);
    if (!spec)
        return multiAnswer(QStringLiteral("不允许保存该表的数据：%1").arg(table), 0);
    const QString key = QString::fromLatin1(spec->key);
    // Here tbid carries the name of the key column, such as "pactid", not a record number; the
    // number of an edited record comes in m_tbid.
    if (r.text(QStringLiteral("tbid")).trimmed().toLower() != key)
        return multiAnswer(QStringLiteral("主表关键字不正确：%1").arg(r.text(QStringLiteral("tbid"))), 0);
    // "1" inserts a new master row, "2" changes an existing one.
    const QString mode = r.text(QStringLiteral("updateflag")).trimmed();
    if (mode != u"1" && mode != u"2")
        return multiAnswer(QStringLiteral("不支持的保存方式：%1").arg(mode), 0);
    bool ok = false;
    const qint64 tableCount = r.integer(QStringLiteral("tbcnt"), &ok);
    // Zero is allowed and saves the master row alone. For aa_pactsale only 0 and 1 pass.
    if (!ok || tableCount < 0 || tableCount > spec->details.size())
        return multiAnswer(QStringLiteral("保存内容不完整：tbcnt 不正确"), 0);
    QList<DeltaTable> details;
    QString error;
    if (!readDetailDelta(r, int(tableCount), &details, &error))
        return multiAnswer(error, 0);
    // The detail names come from the request, so each is held against the list of this master:
    // aa_pactsaledetail sent along with aa_pact is refused here.
    for (const DeltaTable &d : details) {
        if (!spec->details.contains(d.table.trimmed().toLower()))
            return multiAnswer(QStringLiteral("不允许随%1保存表：%2").arg(table, d.table), 0);
    }
    const QString caption = r.text(QStringLiteral("repeat")).trimmed();

    Transaction tx(ctx.db);
    if (!tx.started())
        return multiAnswer(QStringLiteral("保存失败：%1").arg(ctx.db.lastError()), 0);
    qint64 masterKey = 0;
    if (mode == u"1") {
        NewRow row;
        row.table = table;
        row.columns = r.text(QStringLiteral("fldname"));
        row.values = r.text(QStringLiteral("fldcontent"));
        row.duplicateTest = r.text(QStringLiteral("condition"));
        row.caption = caption;
        row.keyColumn = key;
        // With billflag 1 the number is drawn from the series in billid; a series of zero or less
        // is refused before anything is written.
        if (r.integer(QStringLiteral("billflag")) == 1) {
            row.numberSeries = int(r.integer(QStringLiteral("billid")));
            if (row.numberSeries <= 0)
                return multiAnswer(QStringLiteral("缺少编号规则，不能自动编号"), 0);
        }
        if (const QString refusal = pactColumnRefusal(table, row.columns.split(QLatin1Char(','))); !refusal.isEmpty())
            return multiAnswer(refusal, 0);
        const WriteResult w = insertRow(ctx.db, *op, row);
        if (!w.ok)
            return multiAnswer(w.msg, 0);
        // Known only after the insert; the shipment lock, the scope check, the details and the log
        // all need it.
        masterKey = w.newKey;
        // Checked on the inserted row, whose view tells its contract's state;
        // the transaction drops it when refused.
        if (const QString refusal = lockedShipment(ctx.db, table, masterKey, true); !refusal.isEmpty())
            return multiAnswer(refusal, 0);
    } else {
        masterKey = r.integer(QStringLiteral("m_tbid"));
        if (masterKey <= 0)
            return multiAnswer(QStringLiteral("缺少要修改的单据"), 0);
        // The SET list applies to the master row of m_tbid, whatever else the condition says.
        const QString rows = QStringLiteral("%1=%2").arg(key).arg(masterKey);
        // Each test runs only if the one before found nothing, so the user sees the first reason.
        // All three come before the update, and they run even if only detail lines changed.
        QString refusal = pactConditionRefusal(ctx.db, table, rows, *op, PactWrite::Update);
        if (refusal.isEmpty())
            refusal = lockedShipment(ctx.db, table, masterKey);
        if (refusal.isEmpty())
            refusal = pactSetRefusal(ctx.db, table, r.text(QStringLiteral("fldcontent")), *op);
        if (!refusal.isEmpty())
            return multiAnswer(refusal, 0);
        // With an empty SET list the master row stays as it is and only the details are saved.
        if (!r.text(QStringLiteral("fldcontent")).trimmed().isEmpty()) {
            WriteResult w = updateRows(ctx.db, *op, table, r.text(QStringLiteral("fldcontent")), rows,
                                       r.text(QStringLiteral("checkfld")), rows);
            // The duplicate case is recognised by the opening words of the message from
            // updateRows, so that wording and this test must change together. With the caption
            // "合同编号" the answer becomes "合同编号已存在，请重新输入！".
            if (!w.ok && w.msg.startsWith(u"已存在") && !caption.isEmpty())
                w.msg = caption + QStringLiteral("已存在，请重新输入！");
            if (!w.ok)
                return multiAnswer(w.msg, 0);
        }
    }
    // A shipment, as saved, belongs to a contract in the operator's scope.
    if (const QString refusal = pactWriteRefusal(ctx.db, table, QStringLiteral("%1 = %2").arg(key).arg(masterKey), *op,
                                                 PactWrite::Insert);
        !refusal.isEmpty())
        return multiAnswer(refusal, 0);
    // The first failing table ends the save and also gives up the master row and the detail tables
    // already applied.
    for (const DeltaTable &d : details) {
        if (!applyDetailDelta(ctx.db, *op, d, &error, key, masterKey))
            return multiAnswer(error, 0);
    }
    // Only contracts are logged here, while the transaction is still open.
    if (table == u"aa_pact")
        logPactById(ctx, op->staffId, mode == u"1" ? QStringLiteral("新增合同") : QStringLiteral("修改合同"), masterKey);
    if (!tx.commit(&error))
        return multiAnswer(QStringLiteral("保存失败：%1").arg(error), 0);
    return multiAnswer(QString(), masterKey);
}

// Approval steps: 0 submit (from 0 or 3), 1 withdraw (from 1), 2 approve and
// 3 reject (from 1, with the approval right). Each is logged with its date
// and advice.
QJsonObject pactPass(ServerContext &ctx, const Request &r)
{
    QJsonObject answer;
    const auto op = ctx.requireOperator(r, answer);
    if (!op)
        return answer;
    // One approval step; its position in the array is the flag sent by the client, so the rows
    // must keep their order.
    struct Step {
        // The values of pass_state from which the step may start.
        QList<int> from;
        int to;
        const char16_t *name;
    };
    // No step starts from state 2, so this method cannot move a contract once it is approved.
    static const Step steps[] = {
        {{0, 3}, 1, u"提交审批"}, {{1}, 0, u"撤回审批"}, {{1}, 2, u"审批通过"}, {{1}, 3, u"审批未通过"}};
    bool ok = false;
    const qint64 flag = r.integer(QStringLiteral("flag"), &ok);
    // Must come before steps[flag], which would otherwise read outside the four entries.
    if (!ok || flag < 0 || flag > 3)
        return msgAnswer(QStringLiteral("不支持的审批操作：%1").arg(r.text(QStringLiteral("flag"))));
    const Step &step = steps[flag];
    // Submitting and withdrawing (0 and 1) need no approval right; they depend on the
    // pactWriteRefusal check below.
    if (flag >= 2 && !hasRight(*op, Rights::PactApprovalAdd))
        return msgAnswer(denialText(Rights::PactApprovalAdd, QString::fromUtf16(step.name)));
    const qint64 pactId = r.integer(QStringLiteral("pactid"));
    const QString rows = QStringLiteral("pactid = %1").arg(pactId);
    // Opened before the state is read, so the test and the update belong to one transaction.
    Transaction tx(ctx.db);
    if (const QString refusal = pactWriteRefusal(ctx.db, QStringLiteral("aa_pact"), rows, *op, PactWrite::Other);
        !refusal.isEmpty())
        return msgAnswer(refusal);
    Statement st(ctx.db.handle(), QStringLiteral("select pass_state, tablecode from aa_pact where pactid = ?"));
    st.bind(1, pactId);
    if (!st.next())
        return msgAnswer(QStringLiteral("合同不存在，可能已被删除！"));
    const int state = int(st.int64(0));
    const QString number = st.text(1);
    // A contract in state 2, for example, cannot be submitted again, because flag 0 accepts only 0
    // and 3.
    if (!step.from.contains(state))
        return msgAnswer(QStringLiteral("当前状态不允许此操作"));
    QString error;
    if (!ctx.db.run(QStringLiteral("update aa_pact set pass_state = ?, updatetime = ?, updateopid = ? where pactid = ?"),
                    {step.to, devsql::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), op->staffId, pactId},
                    &error))
        return msgAnswer(QStringLiteral("操作失败：%1").arg(error));
    // Date and advice go only into the log text, not into aa_pact. Approval with the advice "同意"
    // and no date logs "审批通过，意见：同意".
    const QString date = r.text(QStringLiteral("opdate")).trimmed();
    const QString advice = r.text(QStringLiteral("opadvice")).trimmed();
    QString text = QString::fromUtf16(step.name);
    if (!date.isEmpty())
        text += QStringLiteral("，日期：") + date;
    if (!advice.isEmpty())
        text += QStringLiteral("，意见：") + advice;
    ctx.log(op->staffId, text, ContractLogFlag, number, pactId);
    if (!tx.commit(&error))
        return msgAnswer(QStringLiteral("操作失败：%1").arg(error));
    return msgAnswer(QString());
}

// One long text of a contract: only its column, the save time and the saver.
QJsonObject editBigField(ServerContext &ctx, const Request &r)
{
    QJsonObject answer;
    const auto op = ctx.requireOperator(r, answer);
    if (!op)
        return answer;
    if (r.integer(QStringLiteral("edittbflag")) != 0)
        return msgAnswer(QStringLiteral("不支持的表：%1").arg(r.text(QStringLiteral("edittbflag"))));
    const qint64 field = r.integer(QStringLiteral("editfldflag"));
    if (field != 0 && field != 1)
        return msgAnswer(QStringLiteral("不支持的字段：%1").arg(r.text(QStringLiteral("editfldflag"))));
    const QString column = field == 0 ? QStringLiteral("mostlycontent") : QStringLiteral("abnormalcontent");
    QList<devsql::Assignment> items;
    QString error;
    // The SET text is split into assignments so that the loop below can choose by column name.
    if (!devsql::parseSetList(r.text(QStringLiteral("fldcontent")), ctx.db.catalog(), &items, &error))
        return msgAnswer(error);
    QStringList sets;
    QVariantList values;
    for (const devsql::Assignment &a : items) {
        const QString c = a.column.toLower();
        if (c != column && c != u"updatetime")
            continue;  // the saver is the signed-in operator, other columns are not this method's
        sets.append(c + QStringLiteral(" = ") + a.expr);
    }
    // Needed because updatetime passes the filter too: a request with only that column would
    // otherwise change the time and save no text.
    if (!std::any_of(items.begin(), items.end(), [&](const devsql::Assignment &a) { return a.column.toLower() == column; }))
        return msgAnswer(QStringLiteral("没有要保存的内容"));
    // Any updateopid from the client was skipped above, so the column is set once, to the
    // signed-in operator.
    sets.append(QStringLiteral("updateopid = %1").arg(op->staffId));
    const qint64 pactId = r.integer(QStringLiteral("tbid"));
    if (!hasRight(*op, Rights::PactModify))
        return msgAnswer(denialText(Rights::PactModify, QStringLiteral("修改")));
    const QString rows = QStringLiteral("pactid = %1").arg(pactId);
    // the approval lock is read where the text is written
    Transaction tx(ctx.db);
    if (const QString refusal = pactWriteRefusal(ctx.db, QStringLiteral("aa_pact"), rows, *op, PactWrite::Update);
        !refusal.isEmpty())
        return msgAnswer(refusal);
    if (!ctx.db.run(QStringLiteral("update aa_pact set %1 where %2").arg(sets.join(QStringLiteral(", ")), rows), {},
                    &error))
        return msgAnswer(QStringLiteral("保存失败：%1").arg(error));
    // Reads the row count of the update just run, so no other statement may come between them.
    if (ctx.db.changes() == 0)
        return msgAnswer(QStringLiteral("要修改的记录不存在，可能已被删除！"));
    logPactById(ctx, op->staffId, field == 0 ? QStringLiteral("修改合同主要内容") : QStringLiteral("修改合同异常情况"), pactId);
    if (!tx.commit(&error))
        return msgAnswer(QStringLiteral("保存失败：%1").arg(error));
    return msgAnswer(QString());
}

} // namespace

void addPactMethods(QHash<QString, MethodHandler> &methods)
{
    // Contracts and shipments here; other masters (staff members) go to the
    // handler registered before.
    const MethodHandler others = methods.value(QStringLiteral("AA_EditMulit"));
    // The earlier handler is captured by value because this insert replaces its entry. It must be
    // registered before addPactMethods runs, or its tables are refused.
    methods.insert(QStringLiteral("AA_EditMulit"), [others](ServerContext &ctx, const Request &r) {
        // If there was no earlier handler, editMulti takes the request and answers an unknown
        // table with its refusal.
        if (others && !multiTable(r.text(QStringLiteral("tbname")).trimmed().toLower()))
            return others(ctx, r);
        return editMulti(ctx, r);
    });
    methods.insert(QStringLiteral("OP_PactPass"), pactPass);
    methods.insert(QStringLiteral("AA_EditBigFld"), editBigField);
}

} // namespace devserver
