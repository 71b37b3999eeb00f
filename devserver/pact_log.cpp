/*
 * Words the log entries for contracts and writes them through ServerContext::log. logPactById
 * looks a contract up with pactsForLog and passes it to logPact, while addContractLogging wraps
 * the insert handler so that a successful new contract takes that path too.
 */
#include "pact_log.h"

#include "database.h"
#include "methods.h"
#include "server_context.h"
#include "sql_dialect.h"

namespace devserver {

QList<LoggedPact> pactsForLog(Database &db, const QString &where)
{
    QList<LoggedPact> pacts;
    Statement st(db.handle(), QStringLiteral("select pactid, tablecode, name from aa_pact where %1").arg(where));
    while (st.next())
        pacts.append({st.int64(0), st.text(1), st.text(2)});
    return pacts;
}

void logPact(ServerContext &ctx, int opId, const QString &what, const LoggedPact &pact)
{
    ctx.log(opId, QStringLiteral("%1：%2").arg(what, pact.name), ContractLogFlag, pact.code, pact.id);
}

void logPactById(ServerContext &ctx, int opId, const QString &what, qint64 pactId)
{
    const QList<LoggedPact> pacts = pactsForLog(ctx.db, QStringLiteral("pactid = %1").arg(pactId));
    // An id without a row logs nothing.
    if (!pacts.isEmpty())
        logPact(ctx, opId, what, pacts.first());
}

QString pactUpdateLogText(Database &db, const QString &setList)
{
    QList<devsql::Assignment> items;
    QString error;
    QStringList columns;
    if (devsql::parseSetList(setList, db.catalog(), &items, &error)) {
        for (const devsql::Assignment &a : items) {
            const QString c = a.column.trimmed().toLower();
            if (c != u"updatetime" && c != u"updateopid")
                columns.append(c);
        }
    }
    // A list that cannot be parsed, or that sets only the two audit columns, gets the plain text
    // without brackets.
    return columns.isEmpty() ? QStringLiteral("修改合同")
                             : QStringLiteral("修改合同（%1）").arg(columns.join(QStringLiteral("、")));
}

namespace {

bool isContractTable(const Request &r)
{
    return r.text(QStringLiteral("tbname")).trimmed().compare(QStringLiteral("aa_pact"), Qt::CaseInsensitive) == 0;
}

bool succeeded(const QJsonObject &answer)
{
    // A missing "msg" counts as success too, since it reads as an empty text.
    return answer.value(QStringLiteral("msg")).toString().isEmpty();
}

} // namespace

void addContractLogging(QHash<QString, MethodHandler> &methods)
{
    // An unregistered name gives an empty handler and nothing is wrapped, so this has to run after
    // AA_Insert1 is registered. Running it twice would log a new contract twice.
    if (const MethodHandler insert = methods.value(QStringLiteral("AA_Insert1"))) {
        // The lambda keeps its own copy of the old handler, because the entry it came from is
        // replaced here.
        methods.insert(QStringLiteral("AA_Insert1"), [insert](ServerContext &ctx, const Request &r) {
            const QJsonObject a = insert(ctx, r);
            const qint64 id = a.value(QStringLiteral("mytbid")).toInteger();
            if (isContractTable(r) && succeeded(a) && id > 0)
                logPactById(ctx, int(r.integer(QStringLiteral("opid"))), QStringLiteral("新增合同"), id);
            return a;
        });
    }
}

} // namespace devserver
