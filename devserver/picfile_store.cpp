/*
 * Stores attachment files with their reduced copies and answers requests to read them.
 * storePicFile writes the original and then the copies under prefixed names, and removePicFile
 * deletes all three. A read passes through attachmentFilePath, which checks the requested name,
 * finds the aa_picfile records of the original and tests the operator's rights before the file is
 * opened; attachmentFileReply then sends the bytes as Base64 inside JSON. The demo loader stores
 * its files the same way and inserts a record for each, without which a read would be refused.
 */
#include "picfile_store.h"

#include "core/right_codes.h"
#include "pact_scope.h"

#include "database.h"
#include "http_routes.h"
#include "server_context.h"
#include "sql_functions.h"
#include "platform/data/base64.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>

namespace devserver {

namespace {

// Pictures beyond this many pixels get no reduced copies.
constexpr qint64 kMaxPixels = qint64(100) * 1000 * 1000;

// Fits the picture into a square of `side` pixels and keeps its proportions: 1200 x 900 becomes
// 256 x 192 for 256 and 800 x 600 for 800. A picture that already fits is not enlarged, only
// encoded again. Empty bytes mean that encoding failed, and storePicFile then writes no such copy.
QByteArray scaledCopy(const QImage &image, int side, const QByteArray &format)
{
    const QImage small = (image.width() > side || image.height() > side)
        ? image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        : image;
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!small.save(&buffer, format.constData()))
        return {};
    return out;
}

bool writeFile(const QString &path, const QByteArray &data, QString *error)
{
    // QSaveFile collects the data in a temporary file and puts it in place at commit, so a failed
    // or short write leaves an existing file of that name as it was. Commit is reached only after
    // all bytes were taken.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

} // namespace

QByteArray attachmentReplyText(const QString &msg, std::string_view base64)
{
    // {"result":[{"msg":…,"filecontent":"…"}]}: the Base64 text needs no escapes
    QByteArray head = asciiReply(msgAnswer(msg));
    // Reopens the finished answer to add a second field; the same three characters go back on at
    // the end. This relies on msgAnswer giving one object in one array with nothing after it.
    head.chop(3); // "}]}"
    QByteArray out;
    out.reserve(head.size() + qsizetype(base64.size()) + 24);
    out += head;
    out += ",\"filecontent\":\"";
    out.append(base64.data(), qsizetype(base64.size()));
    out += "\"}]}";
    return out;
}

QString picFileDir(const QString &filesDir, int accountId)
{
    return QDir(filesDir).filePath(QStringLiteral("picfile/%1").arg(accountId));
}

bool isStoredFileName(const QString &name)
{
    // Slash, backslash and colon are outside the class, so an accepted name adds no folder to the
    // path. The dots need their own test because the pattern alone would accept "a..b".
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9{}_-][A-Za-z0-9{}_.-]{0,119}$"));
    return plain.match(name).hasMatch() && !name.contains(QStringLiteral(".."));
}

bool isNewFileName(const QString &name)
{
    return isStoredFileName(name) && !name.startsWith(QLatin1String("l_")) && !name.startsWith(QLatin1String("s_"));
}

bool storePicFile(const QString &dir, const QString &name, const QByteArray &data, bool picture, QString *error)
{
    if (!isStoredFileName(name) || !QDir().mkpath(dir)) {
        if (error)
            *error = QStringLiteral("无法保存文件");
        return false;
    }
    const QDir d(dir);
    if (!writeFile(d.filePath(name), data, error))
        return false;
    if (!picture)
        return true;
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size is asked before the pixels are decoded, so an oversized picture is not unpacked in
    // memory. The product is taken in 64 bits: 100000 x 50000 is 5000000000, more than an int
    // holds. A picture of unknown size still goes to the decoder.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxPixels)
        return true;
    const QImage image = reader.read();
    if (image.isNull())
        return true;
    const QByteArray suffix = QFileInfo(name).suffix().toLower().toLatin1();
    // A copy keeps the suffix of the original, but anything other than JPEG is encoded as PNG:
    // "l_x.bmp" holds PNG data.
    const QByteArray format = (suffix == "jpg" || suffix == "jpeg") ? QByteArray("JPG") : QByteArray("PNG");
    const QByteArray thumb = scaledCopy(image, 256, format);
    const QByteArray print = scaledCopy(image, 800, format);
    if (!thumb.isEmpty())
        writeFile(d.filePath(QStringLiteral("l_") + name), thumb, nullptr);
    if (!print.isEmpty())
        writeFile(d.filePath(QStringLiteral("s_") + name), print, nullptr);
    return true;
}

void removePicFile(const QString &dir, const QString &name)
{
    if (!isStoredFileName(name))
        return;
    const QDir d(dir);
    // The empty prefix stands for the original. Files without copies take the same path, since
    // removing a missing file only returns false, which is ignored here.
    for (const QString &prefix : {QString(), QStringLiteral("l_"), QStringLiteral("s_")})
        QFile::remove(d.filePath(prefix + name));
}

QString attachmentFilePath(ServerContext &ctx, const Request &r, const OperatorInfo &op, QString *path)
{
    const QString uid = r.text(QStringLiteral("fileuid")).trimmed();
    QString stored = uid;
    // Records hold the original's name, so the lookup drops the copy prefix while the path below
    // keeps it: "l_A.jpg" is judged as "A.jpg" and read as "l_A.jpg". Both forms are checked
    // because "l_.jpg" passes, but the ".jpg" left of it does not.
    if (stored.startsWith(QLatin1String("l_")) || stored.startsWith(QLatin1String("s_")))
        stored = stored.mid(2);
    if (!isStoredFileName(uid) || !isStoredFileName(stored))
        return QStringLiteral("文件不存在！");
    // The record decides who may read the file: the browse right of its
    // owner kind, and the confidential right for a confidential one.
    bool found = false;
    bool allowed = false;
    {
        Statement st(ctx.db.handle(),
                     QStringLiteral("select referbilltype, bm, refermasterid from aa_picfile where filename = ?"));
        st.bind(1, stored);
        // If several records name the file, one that the operator may read is enough. The contract
        // scope is tested last, so it is queried only when the rights already hold.
        while (st.next()) {
            found = true;
            const qint64 kind = st.int64(0);
            const QString browse = kind == 0 ? Rights::PactFileBrowse : kind == 1 ? Rights::StaffFileBrowse : QString();
            // a contract's file also only within the contract scope
            if (hasRight(op, browse) && (st.int64(1) == 0 || hasRight(op, Rights::SecretFileBrowse))
                && (kind != 0 || pactInScope(ctx.db, st.int64(2), op)))
                allowed = true;
        }
    }
    if (!found)
        return QStringLiteral("文件不存在！");
    if (!allowed)
        return QStringLiteral("您没有查看该图文的权限！");
    *path = QDir(picFileDir(ctx.options.filesDir, r.accountId())).filePath(uid);
    // A record does not prove that the requested file exists: a PDF has no "l_" copy, nor has a
    // picture over the pixel limit. `path` is already set at this point, so a caller must go by
    // the returned text.
    if (!QFileInfo(*path).isFile())
        return QStringLiteral("文件不存在！");
    return {};
}

QByteArray attachmentFileReply(ServerContext &ctx, const Request &r, const OperatorInfo &op)
{
    QString path;
    const QString refusal = attachmentFilePath(ctx, r, op, &path);
    QFile f(path);
    // The refusal is tested first, so nothing is opened after one; a failed open without a refusal
    // is answered as a missing file.
    if (!refusal.isEmpty() || !f.open(QIODevice::ReadOnly))
        return attachmentReplyText(refusal.isEmpty() ? QStringLiteral("文件不存在！") : refusal, {});
    const QByteArray data = f.readAll();
    const QByteArray text = Base64::encode(data);
    return attachmentReplyText(QString(), std::string_view(text.constData(), size_t(text.size())));
}

namespace {

QImage demoPicture(int w, int h, QColor a, QColor b, int shapes)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    p.fillRect(img.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < shapes; ++i) {
        p.setBrush(QColor::fromHsv((i * 47) % 360, 160, 240, 180));
        // The size stays below h/5 + h/4, and the remainders keep each ellipse inside the picture,
        // provided w exceeds that size. For 1200 x 900 and i = 1, s is 180 + 13 = 193 and the
        // corner lies at (97, 61). Without random numbers the pictures come out alike on every
        // run.
        const int s = h / 5 + (i * 13) % (h / 4);
        p.drawEllipse(QRect((i * 97) % (w - s), (i * 61) % (h - s), s, s));
    }
    return img;
}

QByteArray imageBytes(const QImage &img, const char *format)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, format);
    return out;
}

// A one-page PDF file with a heading, written by hand (no fonts needed).
QByteArray demoPdf(const QString &title)
{
    const QByteArray text = title.toLatin1();
    const QByteArray content = "BT /F1 24 Tf 72 720 Td (" + text + ") Tj ET\n"
                               "0.2 0.4 0.8 rg 72 600 468 80 re f\n";
    // The position in this list is the object number, and the texts refer to each other by it: "4
    // 0 R" is the fourth entry. Inserting an entry means renumbering the references.
    QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // The xref table needs the exact byte offset of each object, so it is noted before the
        // object is appended. The first is 9, the length of the header line.
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // A PDF xref entry is exactly 20 bytes, ten digits and ten more characters, so the space
    // before the line feed must stay.
    for (qsizetype o : offsets)
        pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace

bool loadDemoAttachments(Database &db, const QString &filesDir, QString *error)
{
    const int accountId = db.scalar(QStringLiteral("select min(sysinfoid) from sysinfo")).toInt();
    const QVariant firstPact = db.scalar(QStringLiteral("select min(pactid) from aa_pact"));
    const QVariant secondPact = db.scalar(QStringLiteral("select min(pactid) from aa_pact where pactid > ?"), {firstPact});
    const QVariant staff = db.scalar(QStringLiteral("select min(staffid) from aa_staff"));
    if (accountId <= 0 || firstPact.isNull())
        return true;
    struct Demo {
        QVariant owner;
        int kind;
        QString username;
        QByteArray data;
        bool picture;
        bool defaultFlag;
        bool bm;
        QString remark;
    };
    const QList<Demo> demos = {
        {firstPact, 0, QStringLiteral("合同首页.jpg"),
         imageBytes(demoPicture(1200, 900, QColor(40, 90, 160), QColor(200, 220, 240), 6), "JPG"), true, true, false,
         QStringLiteral("扫描件")},
        {firstPact, 0, QStringLiteral("签字页.png"),
         imageBytes(demoPicture(800, 1100, QColor(160, 60, 40), QColor(250, 230, 200), 4), "PNG"), true, false, false,
         QString()},
        {firstPact, 0, QStringLiteral("合同正文.pdf"), demoPdf(QStringLiteral("Demo contract")), false, false, false,
         QStringLiteral("正文")},
        {firstPact, 0, QStringLiteral("报价单.png"),
         imageBytes(demoPicture(640, 480, QColor(30, 120, 60), QColor(220, 250, 220), 3), "PNG"), true, false, true,
         QStringLiteral("保密")},
        {secondPact, 0, QStringLiteral("现场照片.jpg"),
         imageBytes(demoPicture(1024, 768, QColor(90, 40, 120), QColor(240, 220, 250), 5), "JPG"), true, true, false,
         QString()},
        {staff, 1, QStringLiteral("证件照.jpg"),
         imageBytes(demoPicture(400, 520, QColor(60, 60, 60), QColor(230, 230, 230), 2), "JPG"), true, true, false,
         QString()},
    };
    const QString dir = picFileDir(filesDir, accountId);
    for (const Demo &d : demos) {
        // With a single contract `secondPact` is null and its entry is left out, as is the staff
        // picture when there is no staff member.
        if (d.owner.isNull() || d.data.isEmpty())
            continue;
        const QString suffix = QLatin1Char('.') + QFileInfo(d.username).suffix().toLower();
        // The braced UUID and suffix satisfy isStoredFileName, and the leading brace keeps the
        // name apart from the copies' prefixes. Names are new on every call, so a second call adds
        // another set of files and records.
        const QString name = QUuid::createUuid().toString(QUuid::WithBraces).toUpper() + suffix;
        if (!storePicFile(dir, name, d.data, d.picture, error))
            return false;
        if (!db.run(QStringLiteral("insert into aa_picfile (opid, opdate, referbilltype, refermasterid, referdetailid, "
                                   "defaultflag, bm, username, filename, remark, filetype, filesize, filepath, upstatus, "
                                   "showflag) values (1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?)"),
                    {devsql::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), d.kind, d.owner, d.owner,
                     d.defaultFlag ? 1 : 0, d.bm ? 1 : 0, d.username, name, d.remark, suffix,
                     QStringLiteral("%1K").arg(d.data.size() / 1024), d.username, d.picture ? 1 : 0},
                    error))
            return false;
    }
    return true;
}

} // namespace devserver
