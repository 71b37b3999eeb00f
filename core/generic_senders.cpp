/*
 * Sends the generic table requests and turns each answer into a loaded table or a message text.
 * Each request starts from ServerRequestHead, gets its fields, is posted to its own path and is
 * read inside a try block, so an exception there ends in the error log and a failure result. The
 * forms with a long parameter list only fill a request struct and pass it on. After a write, an
 * empty message announces the table through DataChanges; a wanted read-back of an insert or update
 * then goes through SrvGetPackData, which replaces the content of the caller's table and the
 * process-wide counts.
 */
#include "generic_senders.h"

#include "core/data_changes.h"
#include "core/error_log.h"
#include "core/globals.h"
#include "json_helpers.h"
#include "platform/data/memtable.h"
#include "server_request.h"

namespace {

const QString kSaveFailed = QStringLiteral("保存失败！");
const QString kDeleteFailed = QStringLiteral("删除失败！");

// Called before a try block or inside a catch block, where an exception from close() would escape
// to the caller; here it is logged and dropped, and the sender goes on.
void closeQuietly(MemTable &table) noexcept
{
    try {
        table.close();
    } catch (...) {
        LogCaughtException("closing a table");
    }
}

} // namespace

bool SrvGetPackData(MemTable &table, HttpClient &client, int flag, const QString &tablename,
                    const QString &fldname, const QString &sort, int curpage, const QString &condition,
                    PageInfo *pageInfo)
{
    // Old rows and counts go before the request is built, so a caller can't mistake the previous
    // query's page for the new one when this query fails.
    closeQuietly(table);
    DataPage = 0;
    DataCount = 0;
    if (pageInfo)
        *pageInfo = PageInfo{};
    try {
        JsonRequest req = ServerRequestHead();
        req.addInt(QStringLiteral("flag"), flag);
        req.addString(QStringLiteral("tablename"), tablename);
        req.addString(QStringLiteral("fldname"), fldname);
        req.addString(QStringLiteral("sort"), sort);
        req.addInt(QStringLiteral("curpage"), curpage);
        req.addString(QStringLiteral("condition"), condition);
        ServerReply reply = PostToServer(client, QStringLiteral("AA_GetPackData/"), req);
        if (!reply.isValid() || !DecodeDataContent(reply, table))
            return false;
        bool pageOk = false, countOk = false;
        const int page = reply.intValue(u"datapage", &pageOk);
        const int count = reply.intValue(u"datacount", &countOk);
        // The counts are taken as a pair or not at all. An answer with a data set but without
        // readable counts still returns true and leaves them at 0, so a count of 0 does not prove
        // an empty table.
        if (pageOk && countOk) {
            DataPage = page;
            DataCount = count;
            if (pageInfo)
                *pageInfo = PageInfo{page, count};
        }
        FreeJsonValue(&reply);
        return true;
    } catch (...) {
        LogCaughtException("SrvGetPackData");
        // The exception may have come while the table was being filled, so it is closed again to
        // keep the rule that false means a closed table.
        closeQuietly(table);
        return false;
    }
}

// Positional form of SrvInsert. Any positive reload asks for the read-back; 0 and negative values
// do not.
QString SrvInsert1(int reload, MemTable &table, HttpClient &client, const QString &tbname,
                   const QString &fldname, const QString &fldcontent, const QString &condition,
                   const QString &repeat, const QString &tbid, int billflag, int billid, int referbillid,
                   const QString &reloadview, int *newId)
{
    InsertRequest r;
    r.tbname = tbname;
    r.fldname = fldname;
    r.fldcontent = fldcontent;
    r.condition = condition;
    r.repeat = repeat;
    r.tbid = tbid;
    r.billflag = billflag;
    r.billid = billid;
    r.referbillid = referbillid;
    r.reloadview = reloadview;
    r.reload = reload > 0;
    return SrvInsert(r, table, client, newId);
}

QString SrvInsert(const InsertRequest &r, MemTable &table, HttpClient &client, int *newId)
{
    const QString &tbname = r.tbname, &fldname = r.fldname, &fldcontent = r.fldcontent, &condition = r.condition;
    const QString &repeat = r.repeat, &tbid = r.tbid, &reloadview = r.reloadview;
    const int billflag = r.billflag, billid = r.billid, referbillid = r.referbillid;
    const int reload = r.reload ? 1 : 0;
    // Starts as the failure text, so an exception before the message is read reports a failed
    // save.
    QString result = kSaveFailed;
    int id = 0;
    if (newId)
        *newId = 0;
    try {
        JsonRequest req = ServerRequestHead();
        req.addString(QStringLiteral("tbname"), tbname);
        req.addString(QStringLiteral("fldname"), fldname);
        req.addString(QStringLiteral("fldcontent"), fldcontent);
        req.addString(QStringLiteral("condition"), condition);
        req.addString(QStringLiteral("repeat"), repeat);
        req.addString(QStringLiteral("tbid"), tbid);
        req.addInt(QStringLiteral("billflag"), billflag);
        req.addInt(QStringLiteral("billid"), billid);
        req.addInt(QStringLiteral("referbillid"), referbillid);
        ServerReply reply = PostToServer(client, QStringLiteral("AA_Insert1/"), req);
        bool msgRead = false;
        result = ReplyMessage(reply, kSaveFailed, &msgRead);
        // The id is read after "msg": an answer without "msg" is not trusted
        // for it either.
        if (msgRead) {
            bool ok = false;
            // An unreadable id becomes 0, which tells the caller there is none and also keeps the
            // read-back below from running.
            const int v = reply.intValue(u"mytbid", &ok);
            id = ok ? v : 0;
        }
        FreeJsonValue(&reply);
    } catch (...) {
        // SrvInsert1 ends here too, so this name in the log covers both forms of the call.
        LogCaughtException("SrvInsert1");
    }
    if (newId)
        *newId = id;
    // An empty message is the only sign of a saved row; with any other text the listeners are not
    // told of a change.
    if (result.isEmpty())
        DataChanges::announce(tbname);
    // The id decides here, not the message. With tbid "orderid" and id 57 the query sorts by
    // "orderid asc" and filters on "orderid=57". Its return value is not used: after a failed
    // read-back the table is closed, while the result still tells how the insert itself went.
    // Without a read-back the table is not touched.
    if (id > 0 && reload > 0) {
        SrvGetPackData(table, client, 0, reloadview, QStringLiteral("*"), tbid + QStringLiteral(" asc"), 1,
                       tbid + QLatin1Char('=') + QString::number(id));
    }
    return result;
}

// Positional form of SrvUpdate, with the same reading of reload as in SrvInsert1.
QString SrvUpdate1(int reload, MemTable &table, HttpClient &client, const QString &tbname,
                   const QString &fldcontent, const QString &checkid, const QString &checkfld,
                   const QString &condition, const QString &reloadview, const QString &keyfield)
{
    UpdateRequest r;
    r.tbname = tbname;
    r.fldcontent = fldcontent;
    r.checkid = checkid;
    r.checkfld = checkfld;
    r.condition = condition;
    r.reloadview = reloadview;
    r.keyfield = keyfield;
    r.reload = reload > 0;
    return SrvUpdate(r, table, client);
}

// Same course as SrvInsert, but no id comes back: the rows to reload are found by sending the
// update's own condition again.
QString SrvUpdate(const UpdateRequest &r, MemTable &table, HttpClient &client)
{
    const QString &tbname = r.tbname, &fldcontent = r.fldcontent, &checkid = r.checkid, &checkfld = r.checkfld;
    const QString &condition = r.condition, &reloadview = r.reloadview, &keyfield = r.keyfield;
    const int reload = r.reload ? 1 : 0;
    QString result = kSaveFailed;
    try {
        JsonRequest req = ServerRequestHead();
        req.addString(QStringLiteral("tbname"), tbname);
        req.addString(QStringLiteral("fldcontent"), fldcontent);
        req.addString(QStringLiteral("checkid"), checkid);
        req.addString(QStringLiteral("checkfld"), checkfld);
        req.addString(QStringLiteral("condition"), condition);
        ServerReply reply = PostToServer(client, QStringLiteral("AA_Update1/"), req);
        result = ReplyMessage(reply, kSaveFailed);
        FreeJsonValue(&reply);
    } catch (...) {
        LogCaughtException("SrvUpdate1");
    }
    if (result.isEmpty())
        DataChanges::announce(tbname);
    // The condition is evaluated anew after the update. If it tests a column that fldcontent
    // changes, the reloaded rows can differ from the updated ones. As with an insert, a failed
    // reload closes the table but does not alter the result. Page 1 is the one asked for.
    if (result.isEmpty() && reload > 0) {
        SrvGetPackData(table, client, 0, reloadview, QStringLiteral("*"), keyfield + QStringLiteral(" asc"), 1,
                       condition);
    }
    return result;
}

// Has no table to refresh: callers that show the deleted rows must drop or reload them themselves,
// or rely on the announcement.
QString SrvDelete1(HttpClient &client, const QString &tbname, const QString &condition)
{
    QString result = kDeleteFailed;
    try {
        JsonRequest req = ServerRequestHead();
        req.addString(QStringLiteral("tbname"), tbname);
        req.addString(QStringLiteral("condition"), condition);
        ServerReply reply = PostToServer(client, QStringLiteral("AA_Delete1/"), req);
        result = ReplyMessage(reply, kDeleteFailed);
        FreeJsonValue(&reply);
    } catch (...) {
        LogCaughtException("SrvDelete1");
    }
    if (result.isEmpty())
        DataChanges::announce(tbname);
    return result;
}

bool SrvReport(MemTable &table, HttpClient &client, int modalflag, int reportflag, int dateflag,
               const QString &startdate, const QString &enddate, const QString &condition1,
               const QString &condition2, const QString &condition3, const QString &sort)
{
    ReportRequest r;
    r.modalflag = modalflag;
    r.reportflag = reportflag;
    r.dateflag = dateflag;
    r.startdate = startdate;
    r.enddate = enddate;
    r.condition1 = condition1;
    r.condition2 = condition2;
    r.condition3 = condition3;
    r.sort = sort;
    return SrvReport(r, table, client);
}

// Loads a table as SrvGetPackData does, but leaves DataPage and DataCount alone, so they still
// belong to the last paged query.
bool SrvReport(const ReportRequest &r, MemTable &table, HttpClient &client)
{
    const int modalflag = r.modalflag, reportflag = r.reportflag, dateflag = r.dateflag;
    const QString &startdate = r.startdate, &enddate = r.enddate, &condition1 = r.condition1;
    const QString &condition2 = r.condition2, &condition3 = r.condition3, &sort = r.sort;
    closeQuietly(table);
    try {
        JsonRequest req = ServerRequestHead();
        req.addInt(QStringLiteral("modalflag"), modalflag);
        req.addInt(QStringLiteral("reportflag"), reportflag);
        req.addInt(QStringLiteral("dateflag"), dateflag);
        req.addString(QStringLiteral("startdate"), startdate);
        req.addString(QStringLiteral("enddate"), enddate);
        req.addString(QStringLiteral("condition1"), condition1);
        req.addString(QStringLiteral("condition2"), condition2);
        req.addString(QStringLiteral("condition3"), condition3);
        req.addString(QStringLiteral("sort"), sort);
        ServerReply reply = PostToServer(client, QStringLiteral("RE_Report/"), req);
        // The validity test comes first, so an invalid reply is never decoded. The result is kept
        // in a variable because the reply is freed before returning.
        const bool loaded = reply.isValid() && DecodeDataContent(reply, table);
        FreeJsonValue(&reply);
        return loaded;
    } catch (...) {
        LogCaughtException("SrvReport");
        closeQuietly(table);
        return false;
    }
}
