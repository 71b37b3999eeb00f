// AA_GetPackData, AA_Insert1, AA_Update1, AA_Delete1.
#include "core/right_codes.h"
#include "dataset_builder.h"
#include "http_routes.h"
#include "methods.h"
#include "pact_log.h"
#include "pact_scope.h"
#include "record_scope.h"
#include "server_context.h"
#include "table_writer.h"

namespace devserver {

namespace {

// Shapes a refusal of getPackData like a result with no rows, so the client finds the page and row
// counts in a failed read too. Each early return of getPackData goes through here.
QJsonObject noData(const QString &msg)
{
    QJsonObject a = msgAnswer(msg);
    a.insert(QStringLiteral("datacontent"), QString());
    a.insert(QStringLiteral("datapage"), 0);
    a.insert(QStringLiteral("datacount"), 0);
    return a;
}

// Private notes are read by their author only; contracts and their records
// within the operator's data scope; the log and the rights as record_scope.h says.
QString readScope(const QString &table, const QString &qualifier, const OperatorInfo &op)
{
    // The brackets keep the "or" together once the caller joins this text with " and ". Operator
    // 12 and qualifier n give "(n.opid = 12 or n.flag = 0)".
    if (table == u"oa_note" || table == u"v_oa_note")
        return QStringLiteral("(%1.opid = %2 or %1.flag = 0)").arg(qualifier).arg(op.staffId);
    // The first scope that is not empty wins and the later ones are not asked. An empty text at
    // the end means that no row filter is added.
    if (const QString scope = logReadScope(table, qualifier, op); !scope.isEmpty())
        return scope;
    if (const QString scope = rightsReadScope(table, qualifier, op); !scope.isEmpty())
        return scope;
    const QString scope = pactReadScope(table, qualifier, op);
    // Confidential attachments only for operators with 查看保密图文.
    if ((table == u"aa_picfile" || table == u"v_aa_picfilelist") && !hasRight(op, Rights::SecretFileBrowse))
        return QStringLiteral("%1.bm = 0").arg(qualifier) + (scope.isEmpty() ? QString() : QStringLiteral(" and ") + scope);
    return scope;
}

QJsonObject getPackData(ServerContext &ctx, const Request &r)
{
    QJsonObject refusal;
    const auto op = ctx.requireOperator(r, refusal);
    if (!op)
        return noData(refusal.value(QStringLiteral("msg")).toString());
    const devsql::Catalog &cat = ctx.db.catalog();
    // Table, fields, condition and sort are each parsed, and none is joined into SQL before its
    // parser reports ok. The first failure ends the request with that parser's text.
    const devsql::TableRef ref = devsql::parseTableRef(r.text(QStringLiteral("tablename")), cat);
    if (!ref.ok)
        return noData(ref.error);
    const devsql::FieldList fields = devsql::parseFieldList(r.text(QStringLiteral("fldname")));
    if (!fields.ok)
        return noData(fields.error);
    const devsql::Translation cond = devsql::translateCondition(r.text(QStringLiteral("condition")), cat);
    if (!cond.ok)
        return noData(cond.error);
    const devsql::Translation sort = devsql::translateSort(r.text(QStringLiteral("sort")), cat);
    if (!sort.ok)
        return noData(sort.error);

    // Row-scoped tables (private notes) are read through their scoped view.
    const QString from = ctx.db.readSource(ref.table, ref.alias);
    // The client's condition needs its own brackets because the scope is added with "and". Without
    // them "a = 1 or b = 2" would let rows with a = 1 past the scope, as "and" binds tighter than
    // "or".
    QString where = QLatin1Char('(') + cond.sql + QLatin1Char(')');
    const QString scope = readScope(ref.table, ref.alias.isEmpty() ? ref.table : ref.alias, *op);
    if (!scope.isEmpty())
        where += QStringLiteral(" and ") + scope;

    QString error;
    // Counted with the same source and condition as the rows below, since the reply gives the full
    // total even when it carries a single page.
    qint64 count = ctx.db.scalar(QStringLiteral("select count(*) from %1 where %2").arg(from, where), {}, &error)
                       .toLongLong();
    if (!error.isEmpty())
        return noData(QStringLiteral("查询失败：%1").arg(error));
    // A negative top means no limit was given. With 500 matching rows and a top of 20 the reply
    // reports 20.
    if (fields.top >= 0)
        count = qMin<qint64>(count, fields.top);

    // A top limit switches paging off even when the flag asks for it, so the statement gets one
    // limit clause at most.
    const bool paged = r.integer(QStringLiteral("flag")) == 1 && fields.top < 0;
    const int pageSize = qMax(1, ctx.options.pageSize);
    QString sql = QStringLiteral("select %1 from %2 where %3")
                      .arg(fields.star ? QStringLiteral("*") : fields.columns.join(QStringLiteral(", ")), from, where);
    if (!sort.sql.isEmpty())
        sql += QStringLiteral(" order by ") + sort.sql;
    if (fields.top >= 0) {
        sql += QStringLiteral(" limit %1").arg(fields.top);
    } else if (paged) {
        // Pages start at 1, and a lower number is raised to 1 so the offset cannot turn negative.
        // Page 3 with 50 rows a page skips 100 rows.
        const qint64 page = qMax<qint64>(1, r.integer(QStringLiteral("curpage")));
        sql += QStringLiteral(" limit %1 offset %2").arg(pageSize).arg((page - 1) * pageSize);
    }

    Statement st(ctx.db.handle(), sql);
    QByteArray dataset;
    if (!jsonFromStatement(ctx.db, st, &dataset, &error, paged ? qMin<qint64>(count, pageSize) : count))
        return noData(QStringLiteral("查询失败：%1").arg(error));

    // the rows go from the statement into the reply without a table or a string in between
    QJsonObject a = msgAnswer(QString());
    // The division rounds up: 101 rows at 50 a page give (101 + 49) / 50 = 3 pages. An unpaged
    // read is one page, an empty one none.
    const qint64 pages = count == 0 ? 0 : (paged ? (count + pageSize - 1) / pageSize : 1);
    a.insert(QStringLiteral("datapage"), pages);
    a.insert(QStringLiteral("datacount"), count);
    // The dataset travels in the prepared reply only; the returned object holds just the message
    // and the counts.
    ctx.preparedReply = replyWithDataset(dataset, a);
    return a;
}

// Each answer carries "mytbid": the new key after a commit, 0 for a refusal, also when the
// operator check has filled the answer.
QJsonObject insert1(ServerContext &ctx, const Request &r)
{
    QJsonObject answer;
    const auto op = ctx.requireOperator(r, answer);
    if (!op) {
        answer.insert(QStringLiteral("mytbid"), 0);
        return answer;
    }
    NewRow row;
    row.table = r.text(QStringLiteral("tbname"));
    row.columns = r.text(QStringLiteral("fldname"));
    row.values = r.text(QStringLiteral("fldcontent"));
    row.duplicateTest = r.text(QStringLiteral("condition"));
    row.caption = r.text(QStringLiteral("repeat"));
    row.keyColumn = r.text(QStringLiteral("tbid"));
    // Automatic numbering needs a positive series, so a missing one is refused before a
    // transaction is opened.
    if (r.integer(QStringLiteral("billflag")) == 1) {
        row.numberSeries = int(r.integer(QStringLiteral("billid")));
        if (row.numberSeries <= 0) {
            answer = msgAnswer(QStringLiteral("缺少编号规则，不能自动编号"));
            answer.insert(QStringLiteral("mytbid"), 0);
            return answer;
        }
    }
    if (const QString refusal = pactColumnRefusal(row.table, row.columns.split(QLatin1Char(','))); !refusal.isEmpty()) {
        answer = msgAnswer(refusal);
        answer.insert(QStringLiteral("mytbid"), 0);
        return answer;
    }
    Transaction tx(ctx.db);
    // The row goes in first because the scope check finds it by its rowid. A refusal then replaces
    // the result, and the commit below is skipped.
    WriteResult w = insertRow(ctx.db, *op, row);
    if (w.ok) {
        // a record only for a contract within the operator's scope
        const QString refusal = pactWriteRefusal(ctx.db, row.table, QStringLiteral("rowid = %1").arg(w.newKey), *op,
                                                 PactWrite::Insert);
        if (!refusal.isEmpty())
            w = WriteResult{false, refusal, 0};
    }
    QString error;
    // A failed commit also resets the key, so the client is not handed the key of a row that was
    // not saved.
    if (w.ok && !tx.commit(&error))
        w = WriteResult{false, QStringLiteral("保存失败：%1").arg(error), 0};
    answer = msgAnswer(w.ok ? QString() : w.msg);
    answer.insert(QStringLiteral("mytbid"), w.ok ? w.newKey : 0);
    return answer;
}

QJsonObject update1(ServerContext &ctx, const Request &r)
{
    QJsonObject answer;
    const auto op = ctx.requireOperator(r, answer);
    if (!op)
        return answer;
    const QString table = r.text(QStringLiteral("tbname"));
    const QString setList = r.text(QStringLiteral("fldcontent"));
    // Both checks work from the set list and need no target rows, so they run ahead of the
    // transaction. The second is asked only when the first has no objection.
    QString refusal = pactSetRefusal(ctx.db, table, setList, *op);
    if (refusal.isEmpty())
        refusal = pactArchiveRefusal(ctx.db, table, setList, *op);
    if (!refusal.isEmpty())
        return msgAnswer(refusal);
    // The condition is read once, inside the transaction: the checks and
    // the write see the same rows.
    Transaction tx(ctx.db);
    TargetRows rows;
    WriteResult w = resolveRows(ctx.db, table, r.text(QStringLiteral("condition")), RowsFor::Update, &rows);
    // Read ahead of the update, so the log describes the contracts as they stood before it. For
    // other tables the list stays empty and nothing is logged.
    const QList<LoggedPact> logged = w.ok && rows.table == u"aa_pact" ? pactsForLog(ctx.db, rows.where) : QList<LoggedPact>();
    if (w.ok)
        w = updateRows(ctx.db, *op, rows, setList, r.text(QStringLiteral("checkfld")), r.text(QStringLiteral("checkid")));
    if (!w.ok)
        return msgAnswer(w.msg);
    const QString what = pactUpdateLogText(ctx.db, setList);
    for (const LoggedPact &p : logged)
        logPact(ctx, op->staffId, what, p);
    QString error;
    if (!tx.commit(&error))
        return msgAnswer(QStringLiteral("保存失败：%1").arg(error));
    return msgAnswer(QString());
}

// Follows the order of update1 without its set list checks: resolve the rows, read the contracts
// for the log, delete, log, commit. A failure at any step returns before the commit.
QJsonObject delete1(ServerContext &ctx, const Request &r)
{
    QJsonObject answer;
    const auto op = ctx.requireOperator(r, answer);
    if (!op)
        return answer;
    Transaction tx(ctx.db);
    TargetRows rows;
    WriteResult w =
        resolveRows(ctx.db, r.text(QStringLiteral("tbname")), r.text(QStringLiteral("condition")), RowsFor::Delete, &rows);
    // read before they go
    const QList<LoggedPact> logged = w.ok && rows.table == u"aa_pact" ? pactsForLog(ctx.db, rows.where) : QList<LoggedPact>();
    if (w.ok)
        w = deleteRows(ctx.db, *op, rows);
    if (!w.ok)
        return msgAnswer(w.msg);
    for (const LoggedPact &p : logged)
        logPact(ctx, op->staffId, QStringLiteral("删除合同"), p);
    QString error;
    if (!tx.commit(&error))
        return msgAnswer(QStringLiteral("删除失败：%1").arg(error));
    return msgAnswer(QString());
}

} // namespace

void addDataMethods(QHash<QString, MethodHandler> &methods)
{
    methods.insert(QStringLiteral("AA_GetPackData"), getPackData);
    methods.insert(QStringLiteral("AA_Insert1"), insert1);
    methods.insert(QStringLiteral("AA_Update1"), update1);
    methods.insert(QStringLiteral("AA_Delete1"), delete1);
}

} // namespace devserver
