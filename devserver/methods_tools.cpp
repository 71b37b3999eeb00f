// XT_Refresh, XT_BakMyData, AA_GetFile.
#include "core/right_codes.h"
#include "methods.h"
#include "picfile_store.h"
#include "pinyin.h"
#include "server_context.h"
#include "sql_functions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace devserver {

namespace {

// A file name from a request: a plain name inside `folder`, or empty.
QString fileInFolder(const QString &folder, const QString &name)
{
    // The leading dot covers "." and ".." as well as hidden files. Both kinds of slash and the
    // colon are refused on every platform, so that no path or drive can be named.
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':')))
        return QString();
    // Refuses control characters, among them the null character and line breaks.
    for (const QChar c : name) {
        if (c.unicode() < 32)
            return QString();
    }
    const QDir dir(folder);
    const QFileInfo file(dir.filePath(name));
    // The canonical path has links resolved; it is empty when the folder does not exist, and that
    // is tested below.
    const QString root = QFileInfo(folder).canonicalFilePath();
    // The file is compared by its resolved place: a link inside the folder that points to a file
    // elsewhere has another parent directory and gives an empty result.
    if (root.isEmpty() || !file.exists() || !file.isFile()
        || QFileInfo(file.canonicalFilePath()).canonicalPath() != root)
        return QString();
    return file.canonicalFilePath();
}

// Kind 0 has nothing to do, kind 1 sets the key counters, kind 2 rebuilds the namecode columns.
// The work of one call is committed as a whole.
QJsonObject refresh(ServerContext &ctx, const Request &r)
{
    QJsonObject answer;
    const auto op = ctx.requireOperator(r, answer);
    if (!op)
        return answer;
    // It rewrites every table's codes and key counters: administrators only.
    if (!op->admin)
        return msgAnswer(denialText(QStringLiteral("admin"), QString()));
    const qint64 kind = r.integer(QStringLiteral("refreshflag"));
    Database::Trusted trusted(ctx.db);
    QStringList tables;
    {
        // The names are gathered first, and the block ends the select before the updates below
        // start to write.
        Statement st(ctx.db.handle(), QStringLiteral("select name from sqlite_master where type = 'table'"));
        while (st.next()) {
            if (!isHiddenTable(st.text(0)))
                tables.append(st.text(0));
        }
    }
    QString error;
    Transaction tx(ctx.db);
    if (kind == 0) {
        // Views are computed on every read: nothing to rebuild.
    } else if (kind == 1) {
        // Key counters follow the highest key in use.
        for (const QString &t : tables) {
            // With 42 as the highest key the counter becomes 42 and the next key is 43; an empty
            // table gives 0 through ifnull. A table name cannot be bound, so it goes into the
            // text, while the comparison with name uses a parameter.
            if (!ctx.db.run(QStringLiteral("update sqlite_sequence set seq = (select ifnull(max(rowid), 0) from %1) "
                                           "where name = ?")
                                .arg(t),
                            {t}, &error))
                return msgAnswer(QStringLiteral("刷新失败：%1").arg(error));
        }
    } else if (kind == 2) {
        for (const QString &t : tables) {
            const QStringList cols = ctx.db.columnsOf(t);
            // Only a table with both columns can have its codes derived from its names.
            if (!cols.contains(QStringLiteral("name"), Qt::CaseInsensitive)
                || !cols.contains(QStringLiteral("namecode"), Qt::CaseInsensitive))
                continue;
            // The changed rows are collected before any is written, since updating a table while a
            // select is still walking through it can disturb that select.
            QList<QPair<qint64, QString>> rows;
            {
                Statement st(ctx.db.handle(),
                             QStringLiteral("select rowid, ifnull(name, ''), ifnull(namecode, '') from %1").arg(t));
                while (st.next()) {
                    const QString code = pinyinInitials(st.text(1));
                    // Rows whose code is already right are not written again. A null code reads as
                    // an empty text, so it is left null when the name gives no initials.
                    if (code != st.text(2))
                        rows.append({st.int64(0), code});
                }
            }
            for (const auto &[rowid, code] : rows) {
                if (!ctx.db.run(QStringLiteral("update %1 set namecode = ? where rowid = ?").arg(t), {code, rowid},
                                &error))
                    return msgAnswer(QStringLiteral("刷新失败：%1").arg(error));
            }
        }
    } else {
        return msgAnswer(QStringLiteral("不支持的刷新方式：%1").arg(kind));
    }
    // For kind 0 this commits an empty transaction and reports success.
    if (!tx.commit(&error))
        return msgAnswer(QStringLiteral("刷新失败：%1").arg(error));
    return msgAnswer(QString());
}

// Copies the live database into a new file through SQLite's backup functions, so the server can
// keep its connection open meanwhile.
QJsonObject backup(ServerContext &ctx, const Request &r)
{
    QJsonObject answer;
    const auto op = ctx.requireOperator(r, answer);
    if (!op)
        return answer;
    if (!hasRight(*op, Rights::BackupAdd))
        return msgAnswer(denialText(Rights::BackupAdd, QStringLiteral("新增")));
    const QDir dir(ctx.backupDir());
    // mkpath creates missing parent folders too and also succeeds when the folder is already
    // there.
    if (!dir.mkpath(QStringLiteral("."))) {
        answer = msgAnswer(QStringLiteral("备份失败：无法创建备份文件夹"));
        return answer;
    }
    const QString stamp = devsql::now().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    QString name = QStringLiteral("backup_%1_%2.db").arg(r.accountId()).arg(stamp);
    // The stamp is exact to the second, so a second backup within it gets the ending "_2", the
    // next one "_3". Without this the existing file would be opened and overwritten.
    for (int n = 2; dir.exists(name); ++n)
        name = QStringLiteral("backup_%1_%2_%3.db").arg(r.accountId()).arg(stamp).arg(n);

    sqlite3 *target = nullptr;
    // SQLite expects the file name in UTF-8, whatever the system's own encoding is.
    const QByteArray path = dir.filePath(name).toUtf8();
    bool ok = sqlite3_open_v2(path.constData(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        == SQLITE_OK;
    if (ok) {
        sqlite3_backup *b = sqlite3_backup_init(target, "main", ctx.db.handle(), "main");
        // The -1 copies all pages in a single step. Any other result than done, a busy database
        // included, counts as failure; there is no second try.
        ok = b && sqlite3_backup_step(b, -1) == SQLITE_DONE;
        // The finish call stands left of the "and" so that it runs even after a failed step; it
        // frees the backup object and reports errors of the copy.
        if (b)
            ok = sqlite3_backup_finish(b) == SQLITE_OK && ok;
    }
    // SQLite can hand out a connection even when opening fails, so it is closed in both cases;
    // closing a null pointer does nothing. It has to come before the removal, since Windows does
    // not delete an open file.
    sqlite3_close(target);
    if (!ok) {
        QFile::remove(dir.filePath(name));
        return msgAnswer(QStringLiteral("备份失败！"));
    }
    // Written after the copy, so the backup file does not contain this row about itself.
    ctx.log(op->staffId, QStringLiteral("备份数据：%1").arg(name));
    answer = msgAnswer(QString());
    // This name is what getFile takes as "fileuid" with "fileflag" 0.
    answer.insert(QStringLiteral("backfile"), name);
    return answer;
}

// Chooses a folder by "fileflag" and sends the file as text. A non-empty answer marks a refusal on
// the way, so it must still be empty after the operator check succeeds.
QJsonObject getFile(ServerContext &ctx, const Request &r)
{
    QJsonObject answer;
    const auto op = ctx.requireOperator(r, answer);
    if (!op) {
        answer.insert(QStringLiteral("filecontent"), QString());
        return answer;
    }
    const QString kind = r.text(QStringLiteral("fileflag")).trimmed();
    QString folder;
    if (kind == u"0") {
        // Backups hold every password hash and note: administrators only.
        if (!op->admin)
            answer = msgAnswer(denialText(QStringLiteral("admin"), QString()));
        folder = ctx.backupDir();
    } else if (kind == u"1") {
        // Attachments are handed to their own function, which gets the operator and builds the
        // whole reply, so the folder steps below do not apply.
        ctx.preparedReply = attachmentFileReply(ctx, r, *op);
        return answer;
    } else if (kind == u"2") {
        folder = ctx.templateDir();
    } else {
        answer = msgAnswer(QStringLiteral("不支持的文件类型：%1").arg(kind));
    }
    // Collects the refusals of the branches above and gives them the "filecontent" key. For a
    // refused backup the folder is already set, but this return comes before it is used.
    if (!answer.isEmpty()) {
        answer.insert(QStringLiteral("filecontent"), QString());
        return answer;
    }
    const QString path = fileInFolder(folder, r.text(QStringLiteral("fileuid")).trimmed());
    QFile f(path);
    // A refused name, a missing file and one that cannot be opened all get the same message.
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        answer = msgAnswer(QStringLiteral("文件不存在！"));
        answer.insert(QStringLiteral("filecontent"), QString());
        return answer;
    }
    answer = msgAnswer(QString());
    // The file is read into memory whole and encoded, which makes the text about a third longer
    // than the file.
    answer.insert(QStringLiteral("filecontent"), QString::fromLatin1(f.readAll().toBase64()));
    return answer;
}

} // namespace

// Enters the three handlers under the names that requests use.
void addToolMethods(QHash<QString, MethodHandler> &methods)
{
    methods.insert(QStringLiteral("XT_Refresh"), refresh);
    methods.insert(QStringLiteral("XT_BakMyData"), backup);
    methods.insert(QStringLiteral("AA_GetFile"), getFile);
}

} // namespace devserver
