// AA_GetFile_Thread, AA_PostFile, AA_InputFile: attachment files and records.
#include "core/right_codes.h"
#include "http_routes.h"
#include "methods.h"
#include "pact_scope.h"
#include "picfile_store.h"
#include "server_context.h"
#include "sql_dialect.h"
#include "table_writer.h"
#include "platform/data/base64.h"

#include <QDir>
#include <QFile>

namespace devserver {

namespace {

// sameColumns compares this text as a whole, so the order counts and the names must stay in lower
// case without spaces.
const QString kPostColumns = QStringLiteral("opid,opdate,referbilltype,refermasterid,referdetailid,defaultflag,bm,"
                                            "username,filename,remark,filetype,filesize,filepath,upstatus,showflag");
// Lacks refermasterid and referdetailid, because inputFile adds these two itself from the contract
// it has matched.
const QString kInputColumns = QStringLiteral("opid,opdate,referbilltype,defaultflag,bm,username,filename,remark,"
                                             "filetype,filesize,filepath,upstatus,showflag");

// Puts the operation's two digits behind the prefix of the kind: kind 0 with "03" gives "0101403",
// kind 1 gives "0100403". The callers pass "03" to add, "04" to change and "05" to delete. A kind
// other than 0 and 1 asks for "admin".
QString rightOfKind(qint64 kind, const char *operation)
{
    if (kind == 0)
        return QStringLiteral("01014") + QLatin1String(operation);
    if (kind == 1)
        return QStringLiteral("01004") + QLatin1String(operation);
    return QStringLiteral("admin");
}

// The default key of 0 goes with the refusals; a success passes the key of the record.
QJsonObject answerOf(const QString &msg, qint64 tbid = 0)
{
    QJsonObject a = msgAnswer(msg);
    a.insert(QStringLiteral("tbid"), tbid);
    return a;
}

// Empty when the lists agree. Case and spaces around a name do not matter, so "OpID, opdate"
// equals "opid,opdate", but a missing, extra or reordered name is refused.
QString sameColumns(const QString &sent, const QString &expected)
{
    QStringList a = sent.split(QLatin1Char(','));
    for (QString &c : a)
        c = c.trimmed().toLower();
    return a.join(QLatin1Char(',')) == expected ? QString() : QStringLiteral("字段列表无效！");
}

// The decoded "filedata", or a refusal.
QString decodedFile(const Request &r, QByteArray *data)
{
    const QByteArray text = r.text(QStringLiteral("filedata")).toLatin1();
    if (!Base64::decode(std::string_view(text.constData(), size_t(text.size())), *data))
        return QStringLiteral("文件内容无效！");
    // An empty file is stopped here because getFileThread would later report it as not existing.
    if (data->isEmpty())
        return QStringLiteral("文件内容为空！");
    return QString();
}

// A record that was not found keeps kind 0, which is also a real kind, so "found" has to be looked
// at before the kind is used.
struct PicRow {
    bool found = false;
    qint64 kind = 0;
    QString filename;
    qint64 showflag = 0;
};

// A bit column reads any non-zero value as 1 (the client writes -1 for true).
bool normaliseBits(Database &db, qint64 id)
{
    Database::WriteTarget target(db, QStringLiteral("aa_picfile"));
    // The comparison itself yields the stored bit: -1 becomes 1 and 0 stays 0. It runs after
    // insertRow and updateRows, which write the client's values first.
    return db.run(QStringLiteral("update aa_picfile set defaultflag = (defaultflag <> 0), bm = (bm <> 0) "
                                 "where picfileid = ?"),
                  {id});
}

PicRow picRow(Database &db, qint64 id)
{
    PicRow row;
    Statement st(db.handle(), QStringLiteral("select referbilltype, filename, showflag from aa_picfile where picfileid = ?"));
    st.bind(1, id);
    if (st.next()) {
        row.found = true;
        row.kind = st.int64(0);
        row.filename = st.text(1);
        row.showflag = st.int64(2);
    }
    return row;
}

// Counts over all attachment records, whatever their kind or contract. It serves two ends:
// refusing a name for a new file, and telling after a delete whether the stored file still has a
// user.
bool fileNameInUse(Database &db, const QString &name)
{
    return db.scalar(QStringLiteral("select count(*) from aa_picfile where filename = ?"), {name}).toInt() > 0;
}

// Inserts the record and stores the file; the caller commits.
WriteResult insertWithFile(ServerContext &ctx, const Request &r, const OperatorInfo &op, NewRow row,
                           const QString &dir, const QString &filename, const QByteArray &data)
{
    // Table and key column are set here, so a caller fills in the columns and values only.
    row.table = QStringLiteral("aa_picfile");
    row.keyColumn = QStringLiteral("picfileid");
    WriteResult w = insertRow(ctx.db, op, row);
    if (!w.ok)
        return w;
    if (!normaliseBits(ctx.db, w.newKey))
        return WriteResult{false, QStringLiteral("保存失败：%1").arg(ctx.db.lastError()), 0};
    // The file name arrives twice, once as its own field and once inside the value list. Reading
    // the saved record back shows whether both agree; otherwise the record would name another file
    // than the one stored.
    const PicRow saved = picRow(ctx.db, w.newKey);
    if (saved.filename != filename)
        return WriteResult{false, QStringLiteral("文件名称与记录不一致！"), 0};
    // The kind also sits inside the value list and is known for certain only from the saved
    // record. That is why the right is checked after the insert; a refusal makes the caller return
    // without a commit.
    if (!hasRight(op, rightOfKind(saved.kind, "03")))
        return WriteResult{false, denialText(rightOfKind(saved.kind, "03"), QStringLiteral("新增")), 0};
    QString error;
    // The file is written last, so none of the refusals above leaves one behind. From here on a
    // caller that does not commit has to remove the file itself.
    if (!storePicFile(dir, filename, data, saved.showflag == 1, &error))
        return WriteResult{false, QStringLiteral("保存文件失败：%1").arg(error), 0};
    return w;
}

QJsonObject getFileThread(ServerContext &ctx, const Request &r)
{
    QJsonObject answer;
    const auto op = ctx.requireOperator(r, answer);
    if (!op)
        return answer;
    // The slices are cut from the Base64 text that "AA_GetFile/" hands out:
    // only the bytes behind a slice are read and encoded.
    QString path;
    const QString refusal = attachmentFilePath(ctx, r, *op, &path);
    QFile f(path);
    // The refusal is tested first, so nothing is opened after one. A missing, an unreadable and an
    // empty file share the same message.
    if (!refusal.isEmpty() || !f.open(QIODevice::ReadOnly) || f.size() == 0) {
        answer = msgAnswer(refusal.isEmpty() ? QStringLiteral("文件不存在！") : refusal);
        answer.insert(QStringLiteral("filesize"), 0);
        answer.insert(QStringLiteral("filecontent"), QString());
        return answer;
    }
    // Length of the Base64 text, not of the file: 10 bytes make 16 characters with the padding.
    // The positions sent by the client count in this text.
    const qint64 total = qint64(Base64::encodedSize(size_t(f.size())));
    if (r.text(QStringLiteral("getflag")).trimmed() == u"0") {
        answer = msgAnswer(QString());
        answer.insert(QStringLiteral("filesize"), total);
        return answer;
    }
    bool okStart = false, okEnd = false;
    const qint64 start = r.integer(QStringLiteral("startpos"), &okStart);
    const qint64 end = r.integer(QStringLiteral("endpos"), &okEnd);
    // The range is half open: "startpos" belongs to the slice, "endpos" does not, and the last
    // slice may end exactly at the total.
    if (!okStart || !okEnd || start < 0 || end < start || end > total) {
        answer = msgAnswer(QStringLiteral("读取位置无效！"));
        answer.insert(QStringLiteral("filecontent"), QString());
        return answer;
    }
    // quads [start/4, ceil(end/4)) come from bytes [3*start/4, 3*ceil(end/4))
    const qint64 firstQuad = start / 4;
    // Encoding must start at a multiple of three bytes, or the characters would differ from those
    // of the whole text. Start 5 and end 10 give quads 1 to 3: 6 bytes are read from offset 3 and
    // make 8 characters, of which 5 are taken from position 1. At the end of the file the read
    // stops at its size.
    const qint64 lastQuad = (end + 3) / 4;
    f.seek(firstQuad * 3);
    const QByteArray bytes = f.read(qMin(f.size(), lastQuad * 3) - firstQuad * 3);
    const QByteArray text = Base64::encode(bytes);
    const QByteArrayView slice = QByteArrayView(text).sliced(start - firstQuad * 4, end - start);
    ctx.preparedReply = attachmentReplyText(QString(), std::string_view(slice.data(), size_t(slice.size())));
    return {};
}

QJsonObject postFile(ServerContext &ctx, const Request &r)
{
    QJsonObject answer;
    const auto op = ctx.requireOperator(r, answer);
    if (!op)
        return answer;
    const qint64 editflag = r.integer(QStringLiteral("editflag"));
    const qint64 tbid = r.integer(QStringLiteral("tbid"));
    const QString filename = r.text(QStringLiteral("filename")).trimmed();
    const QString dir = picFileDir(ctx.options.filesDir, r.accountId());
    // The stricter test for new names applies to inserts only, so a record whose name would no
    // longer be accepted can still be changed or deleted.
    if (!isStoredFileName(filename) || (editflag == 0 && !isNewFileName(filename)))
        return answerOf(QStringLiteral("文件名称无效！"));
    QString error;
    if (editflag == 0) {
        if (const QString bad = sameColumns(r.text(QStringLiteral("fldname")), kPostColumns); !bad.isEmpty())
            return answerOf(bad);
        QByteArray data;
        if (const QString bad = decodedFile(r, &data); !bad.isEmpty())
            return answerOf(bad);
        // Table and folder are both asked, since a name can be taken in one and absent from the
        // other.
        if (fileNameInUse(ctx.db, filename) || QFile::exists(QDir(dir).filePath(filename)))
            return answerOf(QStringLiteral("文件已存在！"));
        NewRow row;
        row.columns = r.text(QStringLiteral("fldname"));
        row.values = r.text(QStringLiteral("fldcontent"));
        Transaction tx(ctx.db);
        const WriteResult w = insertWithFile(ctx, r, *op, row, dir, filename, data);
        if (!w.ok)
            return answerOf(w.msg);
        if (!tx.commit(&error)) {
            // The file was stored before the commit. Left in place, it would make the next try
            // with this name fail the test for an existing file.
            removePicFile(dir, filename);
            return answerOf(QStringLiteral("保存失败：%1").arg(error));
        }
        return answerOf(QString(), w.newKey);
    }
    const PicRow row = picRow(ctx.db, tbid);
    // Key and name must belong to the same record. The delete below removes the file by the name
    // sent, which could otherwise be the file of another record.
    if (!row.found || row.filename != filename)
        return answerOf(QStringLiteral("图文不存在！"));
    if (editflag == 1) {
        if (!hasRight(*op, rightOfKind(row.kind, "04")))
            return answerOf(denialText(rightOfKind(row.kind, "04"), QStringLiteral("修改")));
        QList<devsql::Assignment> items;
        if (!devsql::parseSetList(r.text(QStringLiteral("fldcontent")), ctx.db.catalog(), &items, &error))
            return answerOf(error);
        // Name, path and kind are not in the list, so a change cannot detach the record from its
        // file or move it to a kind with another right.
        static const QStringList editable = {QStringLiteral("defaultflag"), QStringLiteral("bm"),
                                             QStringLiteral("username"), QStringLiteral("remark")};
        for (const devsql::Assignment &a : items) {
            if (!editable.contains(a.column, Qt::CaseInsensitive))
                return answerOf(QStringLiteral("不能修改该列：%1").arg(a.column));
        }
        Transaction tx(ctx.db);
        const WriteResult w = updateRows(ctx.db, *op, QStringLiteral("aa_picfile"), r.text(QStringLiteral("fldcontent")),
                                         QStringLiteral("picfileid=%1").arg(tbid), QString(), QString());
        if (!w.ok)
            return answerOf(w.msg);
        if (!normaliseBits(ctx.db, tbid))
            return answerOf(QStringLiteral("保存失败：%1").arg(ctx.db.lastError()));
        if (!tx.commit(&error))
            return answerOf(QStringLiteral("保存失败：%1").arg(error));
        return answerOf(QString(), tbid);
    }
    if (editflag == 2) {
        if (!hasRight(*op, rightOfKind(row.kind, "05")))
            return answerOf(denialText(rightOfKind(row.kind, "05"), QStringLiteral("删除")));
        Transaction tx(ctx.db);
        const WriteResult w = deleteRows(ctx.db, *op, QStringLiteral("aa_picfile"), QStringLiteral("picfileid=%1").arg(tbid));
        if (!w.ok)
            return answerOf(w.msg);
        // The file goes only after the commit. Removed earlier, it would be lost to a record that
        // survives a failed commit.
        if (!tx.commit(&error))
            return answerOf(QStringLiteral("删除失败：%1").arg(error));
        // Older records may share a stored file: it goes with the last of them.
        if (!fileNameInUse(ctx.db, filename))
            removePicFile(dir, filename);
        return answerOf(QString(), tbid);
    }
    return answerOf(QStringLiteral("不支持的操作：%1").arg(editflag));
}

QJsonObject inputFile(ServerContext &ctx, const Request &r)
{
    QJsonObject answer;
    const auto op = ctx.requireOperator(r, answer);
    if (!op)
        return answer;
    if (!hasRight(*op, Rights::PactFileImportAdd))
        return answerOf(denialText(Rights::PactFileImportAdd, QStringLiteral("新增")));
    const QString filename = r.text(QStringLiteral("filename")).trimmed();
    if (!isNewFileName(filename))
        return answerOf(QStringLiteral("文件名称无效！"));
    if (const QString bad = sameColumns(r.text(QStringLiteral("fldname")), kInputColumns); !bad.isEmpty())
        return answerOf(bad);
    const QString who = r.text(QStringLiteral("checkuser"));
    if (who.trimmed().isEmpty())
        return answerOf(QStringLiteral("匹配内容为空！"));
    const devsql::Translation cond = devsql::translateCondition(r.text(QStringLiteral("checkcontent")), ctx.db.catalog());
    if (!cond.ok || r.text(QStringLiteral("checkcontent")).trimmed().isEmpty())
        return answerOf(cond.ok ? QStringLiteral("匹配条件为空！") : cond.error);
    // The brackets keep an "or" in the client's condition from reaching around the scope, so a
    // contract out of scope counts as not found.
    QString where = QLatin1Char('(') + cond.sql + QLatin1Char(')');
    const QString scope = pactReadScope(QStringLiteral("aa_pact"), QStringLiteral("aa_pact"), *op);
    if (!scope.isEmpty())
        where += QStringLiteral(" and ") + scope;
    QString error;
    QList<qint64> ids;
    {
        // Two rows are enough to tell no match, one match and several apart. The block ends the
        // statement before the transaction is opened further down.
        Statement st(ctx.db.handle(), QStringLiteral("select pactid from %1 where %2 limit 2")
                                          .arg(ctx.db.readSource(QStringLiteral("aa_pact")), where));
        while (st.next())
            ids.append(st.int64(0));
        if (st.failed())
            return answerOf(QStringLiteral("匹配失败：%1").arg(st.error()));
    }
    if (ids.isEmpty())
        return answerOf(QStringLiteral("未找到匹配的合同：%1").arg(who));
    if (ids.size() > 1)
        return answerOf(QStringLiteral("匹配到多个合同：%1").arg(who));
    QByteArray data;
    if (const QString bad = decodedFile(r, &data); !bad.isEmpty())
        return answerOf(bad);
    const QString dir = picFileDir(ctx.options.filesDir, r.accountId());
    if (fileNameInUse(ctx.db, filename) || QFile::exists(QDir(dir).filePath(filename)))
        return answerOf(QStringLiteral("文件已存在！"));
    NewRow row;
    row.columns = r.text(QStringLiteral("fldname")) + QStringLiteral(",refermasterid,referdetailid");
    // The key is filled into the added part alone, so a "%1" inside the client's values stays as
    // sent. Contract 57 adds ",57,57".
    row.values = r.text(QStringLiteral("fldcontent")) + QStringLiteral(",%1,%1").arg(ids.first());
    Transaction tx(ctx.db);
    const WriteResult w = insertWithFile(ctx, r, *op, row, dir, filename, data);
    if (!w.ok)
        return answerOf(w.msg);
    // Both references hold a contract's key, so only kind 0 fits. The kind is read from the saved
    // record, and by then the file is stored and has to be removed again.
    if (picRow(ctx.db, w.newKey).kind != 0) {
        removePicFile(dir, filename);
        return answerOf(QStringLiteral("只能导入合同图文！"));
    }
    if (!tx.commit(&error)) {
        removePicFile(dir, filename);
        return answerOf(QStringLiteral("保存失败：%1").arg(error));
    }
    return answerOf(QString(), w.newKey);
}

} // namespace

void addFileMethods(QHash<QString, MethodHandler> &methods)
{
    methods.insert(QStringLiteral("AA_GetFile_Thread"), getFileThread);
    methods.insert(QStringLiteral("AA_PostFile"), postFile);
    methods.insert(QStringLiteral("AA_InputFile"), inputFile);
}

} // namespace devserver
