// RE_Report, XT_Warn, PR_Warn.
#include "core/right_codes.h"
#include "dataset_builder.h"
#include "http_routes.h"
#include "methods.h"
#include "report_sources.h"
#include "server_context.h"
#include "sql_functions.h"

namespace devserver {

namespace {

// An empty message stands for success, so the caller passes just the table. The encoded rows go
// out as text because a JSON value cannot hold raw bytes.
QJsonObject dataAnswer(const MemTable &table)
{
    QJsonObject a = msgAnswer(QString());
    a.insert(QStringLiteral("datacontent"), QString::fromLatin1(datasetBase64(table)));
    return a;
}

// Keeps the "datacontent" key in a failed reply, as an empty string, so that a refusal has the
// same shape as the answer of dataAnswer.
QJsonObject reportNoData(const QString &msg)
{
    QJsonObject a = msgAnswer(msg);
    a.insert(QStringLiteral("datacontent"), QString());
    return a;
}

// The where text of a report: the client's conditions, then the scope.
bool reportWhere(Database &db, const ReportSource &src, const OperatorInfo &op, const QStringList &conditions,
                 QString *where, QString *error)
{
    QStringList parts;
    for (const QString &c : conditions) {
        // A blank condition would become "()" and break the statement, so unused condition fields
        // of the request are dropped here.
        if (c.trimmed().isEmpty())
            continue;
        // Each condition is translated on its own; the first one that fails stops the whole report
        // and its error text goes back to the caller.
        const devsql::Translation t = devsql::translateCondition(c, db.catalog());
        if (!t.ok) {
            *error = t.error;
            return false;
        }
        // The brackets keep an "or" inside one condition: "x=1 or y=2" and "z=3" give "(x=1 or
        // y=2) and (z=3)". Without them the "and" would bind to "y=2" first.
        parts.append(QLatin1Char('(') + t.sql + QLatin1Char(')'));
    }
    *where = parts.isEmpty() ? QStringLiteral("1=1") : parts.join(QStringLiteral(" and "));
    // The scope text is appended without a joiner, so it has to bring its own. The "1=1" above
    // gives it something to follow when the client sent no condition.
    if (src.contractScope)
        *where += contractScope(op);
    return true;
}

// True when every table or view the source reads is in the schema.
bool sourceReady(Database &db, const ReportSource &src)
{
    return !src.from.isEmpty();
}

// Picks the source by "reportflag", builds the where and sort texts, then leaves by one of three
// ways: the source's own build function, an empty table, or a plain select whose rows go into a
// prepared reply.
QJsonObject report(ServerContext &ctx, const Request &r)
{
    QJsonObject refusal;
    const auto op = ctx.requireOperator(r, refusal);
    // The refusal is wrapped again to give it the "datacontent" key that every answer of this
    // method's failure paths carries.
    if (!op)
        return reportNoData(refusal.value(QStringLiteral("msg")).toString());
    const int flag = int(r.integer(QStringLiteral("reportflag")));
    const ReportSource *src = reportSource(flag);
    if (!src)
        return reportNoData(QStringLiteral("不支持的报表：%1").arg(flag));
    QString where;
    QString error;
    if (!reportWhere(ctx.db, *src, *op,
                     {r.text(QStringLiteral("condition1")), r.text(QStringLiteral("condition2")),
                      r.text(QStringLiteral("condition3"))},
                     &where, &error))
        return reportNoData(error);
    // The sort is translated before the way is chosen, so a wrong sort text refuses a built report
    // too, although only the plain select below uses the result.
    const devsql::Translation sort = devsql::translateSort(r.text(QStringLiteral("sort")), ctx.db.catalog());
    if (!sort.ok)
        return reportNoData(sort.error);

    MemTable table;
    // A source with a build function fills the table itself from the where text; its select, from
    // and columns are not used here.
    if (src->build) {
        if (!src->build(ctx.db, where, table, &error))
            return reportNoData(QStringLiteral("查询失败：%1").arg(error));
        return dataAnswer(table);
    }
    // A source without a from text answers an empty table with its columns, not an error, so the
    // client still gets a table it can show.
    if (!sourceReady(ctx.db, *src)) {
        emptyTable(table, src->columns);
        return dataAnswer(table);
    }
    // The three texts are filled in by one arg call, in one pass. With chained calls a "%1" inside
    // a like pattern of the where text would be taken for a place to fill.
    QString sql = QStringLiteral("select %1 from %2 where %3").arg(src->select, src->from, where);
    if (!sort.sql.isEmpty())
        sql += QStringLiteral(" order by ") + sort.sql;
    Statement st(ctx.db.handle(), sql);
    QByteArray dataset;
    if (!jsonFromStatement(ctx.db, st, &dataset, &error))
        return reportNoData(QStringLiteral("查询失败：%1").arg(error));
    // statistics over every contract: the rows go straight into the reply
    const QJsonObject a = msgAnswer(QString());
    // The rows travel in the prepared reply; the object returned below holds the message alone,
    // without "datacontent".
    ctx.preparedReply = replyWithDataset(dataset, a);
    return a;
}

// One reminder of the start page: its field, the report flag and browse
// right of its list, and the list's where text.
struct ReminderCount {
    // Becomes the column name of this count in the one-row answer of warn.
    const char *field;
    int flag;
    QLatin1StringView right;
    // Passed through reportWhere as if it were a client's condition, so it is translated and put
    // in brackets in the same way.
    QString where;
};

// The rows the reminder list shows the operator: its report source with the
// same where text and his data scope; 0 without the right to open the list.
qint64 reminderCount(Database &db, const OperatorInfo &op, const ReminderCount &c)
{
    // Tested before any query runs. The 0 looks the same to the client as a list with no rows.
    if (!hasRight(op, c.right))
        return 0;
    const ReportSource *src = reportSource(c.flag);
    QString where;
    QString error;
    // An unknown flag, a source without a from text or a condition that does not translate counts
    // as 0, so one reminder cannot stop the other counts.
    if (!src || !sourceReady(db, *src) || !reportWhere(db, *src, op, {c.where}, &where, &error))
        return 0;
    // Counts over the source's from text with the list's where text, so the aliases a and b used
    // in the conditions must exist in that from text.
    return db.scalar(QStringLiteral("select count(*) from %1 where %2").arg(src->from, where)).toLongLong();
}

// The reminder counts of the start page, by the rules of the reminder list
// with the account's day settings and the server's date.
QJsonObject warn(ServerContext &ctx, const Request &r)
{
    QJsonObject refusal;
    const auto op = ctx.requireOperator(r, refusal);
    if (!op)
        return reportNoData(refusal.value(QStringLiteral("msg")).toString());
    // The date is read once, so that the start and the end of the birthday window come from the
    // same day.
    const QDate today = devsql::now().date();
    const QString t = devsql::dateText(today);
    // End of the birthday window; without the setting it equals today. The birthday is moved into
    // the year of both ends: on 28 December with ten days ahead, one on 3 January matches only
    // through the year of the end date.
    const QString e = devsql::dateText(today.addDays(ctx.setting(QStringLiteral("ygsr_day"), 0)));
    // True for a date from today up to n days ahead, and for a date already past. With n = 7,
    // three days ahead gives 3 and matches, nine days gives 9 and does not, two days ago gives -2
    // and matches the second half. The blanks change the text, not the result.
    auto ahead = [&](const QString &alias, const QString &column, int n, bool twoBlanks) {
        return QStringLiteral("((datediff(d,convert(nvarchar,getdate(),23),%1.%2) between 0 and %3)%4or "
                              "(datediff(d,'%5',%1.%2)<0))")
            .arg(alias, column)
            .arg(n)
            .arg(twoBlanks ? QStringLiteral("  ") : QStringLiteral(" "), t);
    };
    // True once n days have gone by since the bill date. With n = 10, a bill from ten days ago
    // gives 0 and counts, one from nine days ago gives 1 and does not. A row whose by_wjamt is 0
    // is left out.
    auto invoice = [&](int billtype, int n) {
        return QStringLiteral("b.useflag=0 and a.billstate=1 and (datediff(d,'%1',b.billdate+%2)<=0) and "
                              "b.billtype=%3 and b.by_wjamt<>0")
            .arg(t)
            .arg(n)
            .arg(billtype);
    };
    // Each with the browse right of its list: a list the operator may not
    // open counts nothing for him.
    const QList<ReminderCount> counts = {
        {"ht_htjz", 5, Rights::PactEndWarnBrowse,
         QStringLiteral("a.billstate=1 and ")
             + ahead(QStringLiteral("a"), QStringLiteral("enddate"), ctx.setting(QStringLiteral("htjz_day"), 0), true)},
        {"ht_skfp", 2, Rights::ReceiptInvoiceWarnBrowse, invoice(0, ctx.setting(QStringLiteral("skfp_day"), 0))},
        {"ht_fkfp", 2, Rights::PaymentInvoiceWarnBrowse, invoice(1, ctx.setting(QStringLiteral("fkfp_day"), 0))},
        {"ht_zdytx", 4, Rights::ReminderWarnBrowse,
         QStringLiteral("b.useflag=0 and a.billstate=1 and ")
             + ahead(QStringLiteral("b"), QStringLiteral("billdate"), ctx.setting(QStringLiteral("zdytx_day"), 0), false)},
        {"yg_ygsr", 6, Rights::StaffBrowse,
         QStringLiteral("a.birthday is not null and a.useflag=0 and (dateadd(year,datediff(year,birthday,'%1'),"
                        "birthday) between '%1' and '%2' or dateadd(year,datediff(year,birthday,'%2'),birthday) "
                        "between '%1' and '%2')")
             .arg(t, e)},
        {"ht_skjh", 7, Rights::ReceiptPlanWarnBrowse,
         QStringLiteral("b.useflag=0 and b.billtype=0 and a.billstate=1 and ")
             + ahead(QStringLiteral("b"), QStringLiteral("billdate"), ctx.setting(QStringLiteral("skjh_day"), 0), false)},
        {"ht_fkjh", 7, Rights::PaymentPlanWarnBrowse,
         QStringLiteral("b.useflag=0 and b.billtype=1 and a.billstate=1 and ")
             + ahead(QStringLiteral("b"), QStringLiteral("billdate"), ctx.setting(QStringLiteral("fkjh_day"), 0), false)},
        {"ht_zxqk", 8, Rights::PactExecWarnBrowse,
         QStringLiteral("b.useflag=0 and a.billstate=1 and ")
             + ahead(QStringLiteral("b"), QStringLiteral("billdate"), ctx.setting(QStringLiteral("zxqk_day"), 0), false)},
        {"ht_zbdq", 5, Rights::WarrantyWarnBrowse,
         QStringLiteral("a.billstate=1 and a.warrantyflag=0 and ")
             + ahead(QStringLiteral("a"), QStringLiteral("warrantydate"), ctx.setting(QStringLiteral("zbdq_day"), 0), true)},
    };
    // The columns follow the order of the list, so that the index of a reminder is also the index
    // of its column below.
    std::vector<ColumnDef> cols;
    for (const ReminderCount &c : counts)
        cols.emplace_back(QString::fromLatin1(c.field), FieldType::Int32);
    MemTable table;
    table.setColumns(cols);
    // The answer has exactly one row, with a cell for each reminder, even when all counts are 0.
    const int slot = table.appendRawRow();
    // Runs a query of its own for each reminder the operator may open.
    for (int i = 0; i < counts.size(); ++i)
        table.setIntRaw(slot, i, reminderCount(ctx.db, *op, counts[i]));
    table.first();
    return dataAnswer(table);
}

// Sends the print settings as they are stored, in the order of printcfgid, which is not itself
// among the columns sent.
QJsonObject printWarn(ServerContext &ctx, const Request &r)
{
    QJsonObject refusal;
    const auto op = ctx.requireOperator(r, refusal);
    if (!op)
        return reportNoData(refusal.value(QStringLiteral("msg")).toString());
    Statement st(ctx.db.handle(),
                 QStringLiteral("select stylename, DefaultName, MydefineName, PrintFile, curno, flag1, flag2, qty, "
                                "defaultstyle, remark, postop, postaccountid, postdatetime from pr_printcfg "
                                "order by printcfgid"));
    MemTable table;
    QString error;
    // The rows are read into a table first and encoded by dataAnswer, not put into a prepared
    // reply as in the plain select of report.
    if (!tableFromStatement(ctx.db, st, table, &error))
        return reportNoData(QStringLiteral("查询失败：%1").arg(error));
    return dataAnswer(table);
}

} // namespace

// The keys are the method names of the requests; inserting a name that is already in the hash
// replaces its handler.
void addReportMethods(QHash<QString, MethodHandler> &methods)
{
    methods.insert(QStringLiteral("RE_Report"), report);
    methods.insert(QStringLiteral("XT_Warn"), warn);
    methods.insert(QStringLiteral("PR_Warn"), printWarn);
}

} // namespace devserver
