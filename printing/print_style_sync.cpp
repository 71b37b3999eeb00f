/*
 * Compares the server's list of print styles with the local "printcfg" table and brings outdated
 * ones up to date. SrvPrintWarnList fills the list, which CountPrintStylesToUpdate merely counts
 * and SyncPrintCfg works through. Both match rows by PrintFile and leave the decision to
 * PrintStyleNeedsUpdate, so the count and the synchronisation follow one rule. For each outdated
 * style the template is downloaded and stored before its row is written, so the row's new posting
 * time implies that the file arrived.
 */
#include "printing/print_style_sync.h"

#include "printing/print_styles.h"

#include "core/datamodule.h"
#include "core/globals.h"
#include "core/json_helpers.h"
#include "core/path_safety.h"
#include "core/server_request.h"
#include "core/startup.h"
#include "platform/data/memtable.h"
#include "platform/localdb/localdb.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QString kSyncFailed = QStringLiteral("同步失败！详细信息：");

// Turns a database or server value into a time that can be compared. A bare date counts as the
// start of that day; null, empty or unreadable values give an invalid QDateTime, which callers
// must test for.
QDateTime postedTime(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    const QString s = v.toString().trimmed();
    if (s.isEmpty())
        return {};
    // fromString must match the whole text, so each precision needs a format of its own:
    // "2024-05-01 08:30" fails the first four and is read by the fifth.
    for (const char *f : {"yyyy-MM-dd hh:mm:ss.zzz", "yyyy-MM-dd hh:mm:ss", "yyyy-MM-ddThh:mm:ss.zzz",
                          "yyyy-MM-ddThh:mm:ss", "yyyy-MM-dd hh:mm", "yyyy-MM-dd"}) {
        const QDateTime dt = QDateTime::fromString(s, QString::fromLatin1(f));
        if (dt.isValid())
            return dt;
    }
    return {};
}

QVariant listValue(MemTable &list, int row, const char *column)
{
    const int c = list.findColumn(QString::fromLatin1(column));
    // A column the server did not send reads as a null value, so it does not stop the
    // synchronisation.
    return c < 0 ? QVariant() : list.value(row, c);
}

QString listText(MemTable &list, int row, const char *column)
{
    const int c = list.findColumn(QString::fromLatin1(column));
    return c < 0 || list.isNull(row, c) ? QString() : list.text(row, c);
}

// The server's posting time as the local table keeps it.
QVariant localPostValue(const QVariant &serverPosted)
{
    const QDateTime dt = postedTime(serverPosted);
    return dt.isValid() ? QVariant(dt) : QVariant();
}

QVariant flagValue(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QVariant(false);
    bool ok = false;
    // Numbers are tried first, so "-1" and "1" give true and "0" gives false; text such as "true"
    // is no number and falls to toBool. Null means not the default style.
    const qlonglong n = v.toString().trimmed().toLongLong(&ok);
    if (ok)
        return QVariant(n != 0);
    return QVariant(v.toBool());
}

// Writes the template into the "Print" folder; false when the name from the
// server is not a plain file name or the file cannot be written. With
// keepLocal an existing file is first copied aside, so local work survives.
bool storeTemplate(const QString &printFile, const QByteArray &content, bool keepLocal)
{
    const QString folder = RequestSession().AppPath + QStringLiteral("/Print");
    QDir().mkpath(folder);
    const std::optional<QString> path = SafeFilePath(folder, printFile);
    if (!path)
        return false;
    if (keepLocal && QFile::exists(*path)) {
        // The copy's name carries the time to the second, so copies from different runs stand side
        // by side.
        const QString aside = *path + u'.' + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"))
            + QStringLiteral(".bak");
        // QFile::copy does not overwrite, so a copy made within the same second has to go first.
        // If the copy fails, the template is not replaced.
        QFile::remove(aside);
        if (!QFile::copy(*path, aside))
            return false;
    }
    QSaveFile f(*path);
    // The old template is replaced only on commit, after all bytes were written; a short write
    // leaves it in place.
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size() && f.commit();
}

} // namespace

bool PrintStyleNeedsUpdate(bool hasLocalRow, const QVariant &localPosted, const QVariant &serverPosted)
{
    // A missing row or an unreadable local time always asks for an update. Otherwise the server
    // must be strictly later: local 10:00 against server 10:00 gives false, against 10:01 true. An
    // unreadable server time never outdates a dated local row.
    if (!hasLocalRow)
        return true;
    const QDateTime local = postedTime(localPosted);
    if (!local.isValid())
        return true;
    const QDateTime server = postedTime(serverPosted);
    return server.isValid() && local < server;
}

bool SrvPrintWarnList(MemTable &list, HttpClient &client)
{
    list.close();
    ServerReply reply = PostToServer(client, QStringLiteral("PR_Warn/"), ServerRequestHead());
    const bool loaded = reply.isValid() && DecodeDataContent(reply, list);
    // The reply is released after DecodeDataContent has filled the list from it, and on failure as
    // well.
    FreeJsonValue(&reply);
    return loaded;
}

int CountPrintStylesToUpdate(MemTable &list)
{
    if (!list.isOpen() || list.isEmpty())
        return 0;
    LocalDb db;
    if (!OpenPrintCfgDb(db))
        return 0;
    int count = 0;
    for (int row = 0; row < list.recordCount(); ++row) {
        const std::optional<LocalDbRows> local = db.query(
            QStringLiteral("select postdatetime from printcfg where PrintFile=? order by RecID"),
            {listText(list, row, "PrintFile")});
        if (!local)
            break;
        // If several rows share a PrintFile, the one with the lowest RecID decides, here and in
        // SyncPrintCfg.
        const bool has = !local->rows.isEmpty();
        if (PrintStyleNeedsUpdate(has, has ? local->rows[0].value(0) : QVariant(),
                                  listValue(list, row, "postdatetime")))
            ++count;
    }
    return count;
}

QByteArray SrvGetTemplateFile(HttpClient &client, const QString &fileName)
{
    JsonRequest req = ServerRequestHead();
    req.addString(QStringLiteral("fileflag"), QStringLiteral("2"));
    req.addString(QStringLiteral("fileuid"), fileName);
    ServerReply reply = PostToServer(client, QStringLiteral("AA_GetFile/"), req);
    QByteArray content;
    if (reply.isValid()) {
        // The view points into the reply, so decoding has to finish before FreeJsonValue.
        // Malformed Base64 aborts the decoding and leaves the content empty, which the caller
        // treats as a failed download.
        const std::string_view text = reply.utf8(u"filecontent");
        const auto decoded = QByteArray::fromBase64Encoding(QByteArray(text.data(), qsizetype(text.size())),
                                                           QByteArray::AbortOnBase64DecodingErrors);
        if (decoded)
            content = *decoded;
    }
    FreeJsonValue(&reply);
    return content;
}

QString SyncPrintCfg(bool emptyFirst, MemTable &list, HttpClient &client)
{
    LocalDb db;
    QString error;
    if (!OpenPrintCfgDb(db, &error))
        return kSyncFailed + error;
    if (emptyFirst && !db.exec(QStringLiteral("delete from printcfg")))
        return kSyncFailed + db.lastError();
    // A closed list is no error: the call still succeeds, after any deletion asked for above.
    if (!list.isOpen())
        return QString();
    for (int row = 0; row < list.recordCount(); ++row) {
        const QString printFile = listText(list, row, "PrintFile");
        if (printFile.isEmpty())
            continue;
        const std::optional<LocalDbRows> local = db.query(
            QStringLiteral("select postdatetime from printcfg where PrintFile=? order by RecID"), {printFile});
        if (!local)
            return kSyncFailed + db.lastError();
        const bool has = !local->rows.isEmpty();
        const QVariant serverPosted = listValue(list, row, "postdatetime");
        if (!PrintStyleNeedsUpdate(has, has ? local->rows[0].value(0) : QVariant(), serverPosted))
            continue;
        const QByteArray content = SrvGetTemplateFile(client, printFile);
        bool keepLocal = false;
        if (has) {
            // never synchronised or uploaded, or edited since: local work
            const QDateTime posted = postedTime(local->rows[0].value(0));
            const std::optional<QString> path = SafeFilePath(RequestSession().AppPath + QStringLiteral("/Print"), printFile);
            // Changes up to 60 seconds after the posting time are tolerated: with a style posted
            // at 10:00:00, a file saved at 10:00:40 is not copied aside, one saved at 10:02:00 is.
            keepLocal = !posted.isValid()
                || (path && QFileInfo(*path).lastModified() > posted.addSecs(60));
        }
        // Skipping leaves the row missing or with its old time, so the next run finds the style
        // outdated and tries again.
        if (content.isEmpty() || !storeTemplate(printFile, content, keepLocal))
            continue;
        bool ok;
        if (!has) {
            ok = db.exec(QStringLiteral("insert into printcfg (stylename, DefaultName, MydefineName, PrintFile, curno, "
                                        "flag1, flag2, qty, defaultstyle, remark, postop, postaccountid, postdatetime) "
                                        "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         {listText(list, row, "stylename"), listText(list, row, "DefaultName"),
                          listText(list, row, "MydefineName"), printFile, listValue(list, row, "curno"),
                          listValue(list, row, "flag1"), listValue(list, row, "flag2"), listValue(list, row, "qty"),
                          flagValue(listValue(list, row, "defaultstyle")), listText(list, row, "remark"),
                          listText(list, row, "postop"), listValue(list, row, "postaccountid"),
                          localPostValue(serverPosted)});
        } else {
            // DefaultName, curno, qty and the flags keep their local values. The match is by
            // PrintFile, so all rows sharing the template are updated.
            ok = db.exec(QStringLiteral("update printcfg set stylename=?, MydefineName=?, defaultstyle=?, remark=?, "
                                        "postdatetime=?, postop=? where PrintFile=?"),
                         {listText(list, row, "stylename"), listText(list, row, "MydefineName"),
                          flagValue(listValue(list, row, "defaultstyle")), listText(list, row, "remark"),
                          localPostValue(serverPosted), listText(list, row, "postop"), printFile});
        }
        if (!ok)
            return kSyncFailed + db.lastError();
    }
    return QString();
}
