/*
 * Turns attachment rows into request members, SQL fragments, file names and display values.
 * NewPicFileRow derives a row from a local file; the AddPostFile functions and AddInputFile then
 * write it into a JSON body, using the value list builders for the SQL part. Those lists are
 * positional, so their order must follow the column lists in the header. Nothing here sends a
 * request or writes a file, and the current time is passed in; only the icon and export name
 * functions look at the disk.
 */
#include "attachments/picfile_rules.h"

#include "core/messages.h"
#include "core/path_safety.h"
#include "core/text_utils.h"
#include "platform/data/base64.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// True is written as -1, not 1, so conditions on these columns should compare with 0, as
// PicFileListCondition does.
QString flagText(bool on) { return on ? QStringLiteral("-1") : QStringLiteral("0"); }

// Texts that enter a value list, an assignment or the match condition go through here, so a quote
// inside a file name cannot end the literal early.
QString quoted(const QString &text) { return QLatin1Char('\'') + EscapeSqlQuote(text) + QLatin1Char('\''); }

QString timeText(const QDateTime &now) { return now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); }

// The six texts of the value lists, each quoted.
QString textLiterals(const PicFileRow &row)
{
    // The order is that of username to filepath in both column lists. The path is cut to its last
    // part, so D:/scans/a.jpg is sent as 'a.jpg'.
    return QStringList {quoted(row.username), quoted(row.filename), quoted(row.remark), quoted(row.filetype),
                        quoted(row.filesize), quoted(QFileInfo(row.filepath).fileName())}
        .join(QLatin1Char(','));
}

} // namespace

bool IsPictureFileType(const QString &extension)
{
    static const QString pictures = QStringLiteral("*.png_old;*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf;*.tif;*.tiff");
    const QString ext = extension.toLower();
    // The empty test is needed because contains() is true for an empty text, which would make a
    // file without extension a picture.
    return !ext.isEmpty() && pictures.contains(ext);
}

PicFileOpen PicFileOpenKind(int showflag, const QString &filetype)
{
    // The flag is tested before the type, so a row with showflag 1 opens as an image whatever its
    // extension. Upper case makes .pdf and .PDF equal.
    const QString upper = filetype.toUpper();
    if (showflag == 1 || upper == u".PSD")
        return PicFileOpen::Image;
    if (upper == u".PDF")
        return PicFileOpen::Pdf;
    return PicFileOpen::Save;
}

qint64 PicFileSizeKb(qint64 bytes) { return bytes / 1024; }

QString PicFileSizeText(qint64 bytes) { return QString::number(PicFileSizeKb(bytes)) + QLatin1Char('K'); }

PicFileRow NewPicFileRow(const QString &filePath, qint64 bytes, const QString &guid, bool lowerExtension)
{
    const QFileInfo info(filePath);
    // Only the last suffix counts: a.tar.gz gives .gz and scan gives an empty text. A name that
    // ends in a dot also has an empty suffix but keeps the dot.
    QString ext = info.suffix().isEmpty() && !info.fileName().endsWith(QLatin1Char('.'))
        ? QString()
        : QLatin1Char('.') + info.suffix();
    if (lowerExtension)
        ext = ext.toLower();
    PicFileRow row;
    row.username = info.fileName();
    row.filename = guid + ext;
    row.filetype = ext;
    row.filesize = PicFileSizeText(bytes);
    row.filepath = info.absoluteFilePath();
    // The picture test lowers the case itself, so it also works when the extension keeps its
    // capitals. A picture starts with the default mark set, other files without it.
    row.showflag = IsPictureFileType(ext) ? 1 : 0;
    row.defaultflag = row.showflag == 1;
    return row;
}

QString PicFileValueList(const PicFileRow &row, const PicFileOwner &owner, int opId, const QDateTime &now)
{
    // Ten entries make fifteen values, because textLiterals supplies six of them. The fixed 0
    // lands on upstatus. A column added to PicFileColumnList needs its value at the same position
    // here.
    return QStringList {QString::number(opId), quoted(timeText(now)), QString::number(owner.referBillType),
                        QString::number(owner.referMasterId), QString::number(owner.referDetailId),
                        flagText(row.defaultflag), flagText(row.bm), textLiterals(row), QStringLiteral("0"),
                        QString::number(row.showflag)}
        .join(QLatin1Char(','));
}

QString InputFileValueList(const PicFileRow &row, int referBillType, int opId, const QDateTime &now)
{
    // Seven single entries and the six texts fill the thirteen columns. The master and detail ids
    // are left out because the import request carries a match condition instead.
    return QStringList {QString::number(opId), quoted(timeText(now)), QString::number(referBillType),
                        flagText(row.defaultflag), flagText(row.bm), textLiterals(row), QStringLiteral("0"),
                        QString::number(row.showflag)}
        .join(QLatin1Char(','));
}

QString PicFileAssignmentList(const PicFileRow &row)
{
    // Only these four columns can change after the upload; the stored name, type, size and flags
    // for display stay as they are.
    return QStringLiteral("defaultflag=") + flagText(row.defaultflag) + QStringLiteral(",bm=") + flagText(row.bm)
        + QStringLiteral(",username=") + quoted(row.username) + QStringLiteral(",remark=") + quoted(row.remark);
}

void AddPostFileAdd(JsonRequest &body, const PicFileRow &row, const PicFileOwner &owner, int opId,
                    const QDateTime &now, const QString &base64)
{
    body.addInt(QStringLiteral("editflag"), 0)
        .addInt(QStringLiteral("fileflag"), row.showflag)
        .addString(QStringLiteral("filedata"), base64)
        .addString(QStringLiteral("filename"), row.filename)
        .addString(QStringLiteral("fldname"), PicFileColumnList)
        .addString(QStringLiteral("fldcontent"), PicFileValueList(row, owner, opId, now))
        .addInt(QStringLiteral("tbid"), 0);
}

void AddPostFileEdit(JsonRequest &body, const PicFileRow &row)
{
    // fldcontent holds name=value pairs here, not literals in the order of fldname. The file data
    // is empty because a change sends no file, and tbid names the record.
    body.addInt(QStringLiteral("editflag"), 1)
        .addInt(QStringLiteral("fileflag"), row.showflag)
        .addString(QStringLiteral("filedata"), QString())
        .addString(QStringLiteral("filename"), row.filename)
        .addString(QStringLiteral("fldname"), PicFileColumnList)
        .addString(QStringLiteral("fldcontent"), PicFileAssignmentList(row))
        .addInt(QStringLiteral("tbid"), row.picfileid);
}

void AddPostFileDelete(JsonRequest &body, qint64 picfileid, const QString &filename)
{
    // Needs only the record id and the stored name; the column members are sent empty. fileflag is
    // a fixed 2 here, not the row's showflag.
    body.addInt(QStringLiteral("editflag"), 2)
        .addInt(QStringLiteral("fileflag"), 2)
        .addString(QStringLiteral("filedata"), QString())
        .addString(QStringLiteral("filename"), filename)
        .addString(QStringLiteral("fldname"), QString())
        .addString(QStringLiteral("fldcontent"), QString())
        .addInt(QStringLiteral("tbid"), picfileid);
}

const QList<MatchMode> &ImportMatchModes()
{
    // Built once, on the first call, so the captions keep whatever LangText returned at that
    // moment.
    static const QList<MatchMode> modes = {
        {LangText(QStringLiteral("合同编号")), 0, QStringLiteral("tablecode="), false},
        {LangText(QStringLiteral("合同名称")), 1, QStringLiteral("name="), false},
        {LangText(QStringLiteral("合同编号+分隔符")), 4, QStringLiteral("tablecode="), true},
        {LangText(QStringLiteral("合同名称+分隔符")), 5, QStringLiteral("name="), true},
    };
    return modes;
}

QString ImportMatchValue(const QString &username, bool bySeparator, const QString &separator)
{
    QString value = username;
    // The separator cut comes first: with "_" HT01_scan.pdf becomes HT01, which has no extension
    // left to remove. Without a separator in the name the whole name goes on to the next step.
    if (bySeparator && !separator.isEmpty()) {
        const qsizetype at = value.indexOf(separator);
        if (at >= 0)
            value = value.left(at);
    }
    // Only the last dot counts, so a.b.pdf gives a.b. A dot at position 0 is left alone, so .pdf
    // stays .pdf instead of becoming empty.
    const qsizetype dot = value.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        value = value.left(dot);
    return value;
}

void AddInputFile(JsonRequest &body, const PicFileRow &row, int referBillType, int opId, const QDateTime &now,
                  const QString &base64, const QString &matchColumn, const QString &matchValue, int addflag)
{
    // editflag and tbid go as strings here, unlike the numbers in the AA_PostFile/ bodies.
    // matchColumn already ends in "=", so checkcontent becomes for example tablecode='HT01', while
    // checkuser carries the same value without quotes.
    body.addString(QStringLiteral("editflag"), QStringLiteral("0"))
        .addInt(QStringLiteral("fileflag"), row.showflag)
        .addString(QStringLiteral("filedata"), base64)
        .addString(QStringLiteral("filename"), row.filename)
        .addString(QStringLiteral("fldname"), InputFileColumnList)
        .addString(QStringLiteral("fldcontent"), InputFileValueList(row, referBillType, opId, now))
        .addString(QStringLiteral("tbid"), QStringLiteral("0"))
        .addString(QStringLiteral("checkcontent"), matchColumn + quoted(matchValue))
        .addInt(QStringLiteral("addflag"), addflag)
        .addString(QStringLiteral("checkuser"), matchValue);
}

QString EncodeFileBase64(const QByteArray &data)
{
    const QByteArray flat = Base64::encode(data);
    QString out;
    // Leaves room for two characters per line break, so the text grows without reallocating: 80
    // characters reserve 84 and use 82.
    out.reserve(flat.size() + flat.size() / 76 * 2 + 2);
    // The break goes before each line but the first, so the text never ends in one. 60 bytes
    // encode to 80 characters, giving lines of 76 and 4.
    for (qsizetype i = 0; i < flat.size(); i += 76) {
        if (i > 0)
            out += QStringLiteral("\r\n");
        out += QLatin1String(flat.constData() + i, qMin<qsizetype>(76, flat.size() - i));
    }
    return out;
}

std::array<PartSlice, 4> PartSlices(qint64 total)
{
    std::array<PartSlice, 4> parts;
    // The last part takes the remainder: 10 bytes give q = 2 and the parts 0-2, 2-4, 4-6 and 6-10.
    // Below 4 bytes the first three parts are empty, and a negative total makes all four empty.
    const qint64 q = qMax<qint64>(0, total) / 4;
    for (int i = 0; i < 4; ++i)
        parts[size_t(i)] = {i * q, i == 3 ? qMax<qint64>(0, total) : (i + 1) * q};
    return parts;
}

qint64 SpeedKbPerSecond(qint64 bytes, qint64 elapsedMs)
{
    // Divides to kilobytes first, so less than 1024 bytes shows as 0. 5242880 bytes in 2000 ms
    // give 5120 * 1000 / 2000 = 2560. The minimum of 1 ms prevents a division by zero.
    return (bytes / 1024) * 1000 / qMax<qint64>(1, elapsedMs);
}

QString SpeedText(qint64 bytes, qint64 elapsedMs)
{
    return QString::number(SpeedKbPerSecond(bytes, elapsedMs)) + QStringLiteral("K/s");
}

QString PicFileListCondition(const PicFileOwner &owner, bool seeConfidential)
{
    QString c = QStringLiteral("referbilltype=%1 and refermasterid=%2 and referdetailid=%3")
                    .arg(owner.referBillType)
                    .arg(owner.referMasterId)
                    .arg(owner.referDetailId);
    // Without the right, rows whose bm flag is set are filtered out by the query itself, so they
    // never reach the list.
    if (!seeConfidential)
        c += QStringLiteral(" and bm=0");
    return c;
}

QString PicFileIdCondition(const QList<qint64> &ids)
{
    // Ids 7 and 9 give " picfileid=7 or picfileid=9". There are no parentheses, so a caller that
    // joins this with an "and" must add them. An empty list gives an empty text.
    QString c;
    for (int i = 0; i < ids.size(); ++i)
        c += (i == 0 ? QStringLiteral(" picfileid=") : QStringLiteral(" or picfileid=")) + QString::number(ids[i]);
    return c;
}

QString TypeIconPath(const QString &folder, const QString &filetype)
{
    static const QRegularExpression plain(QStringLiteral("^\\.[a-z0-9]{1,10}$"));
    const QString ext = filetype.toLower();
    const QDir dir(folder);
    QString candidate;
    // .ini also fits the pattern below, so it has to be tested first to get the text icon.
    if (ext == u".ini")
        candidate = dir.filePath(QStringLiteral(".txt.png"));
    else if (plain.match(ext).hasMatch())
        candidate = dir.filePath(ext + QStringLiteral(".png"));
    // A type that fits the pattern but has no icon file falls through to the general icon, as does
    // one that never built a path.
    if (!candidate.isEmpty() && QFileInfo::exists(candidate))
        return candidate;
    const QString fallback = dir.filePath(QStringLiteral(".new.png"));
    return QFileInfo::exists(fallback) ? fallback : QString();
}

// Only proposes a name: it neither creates the file nor adds to the set. A caller exporting
// several files must record each result in lower case in `taken`, and must treat an empty result
// as no usable name.
QString UniqueExportName(const QString &folder, const QString &nameFromData, const QSet<QString> &taken)
{
    const std::optional<QString> base = SafeBaseName(folder, nameFromData);
    if (!base || base->trimmed().isEmpty())
        return {};
    const QFileInfo info(*base);
    // A name such as .jpg has no base part, so the whole name becomes the stem and the number goes
    // at the end: .jpg(2). For a.tar.gz the result is a.tar(2).gz.
    const QString stem = info.completeBaseName().isEmpty() ? *base : info.completeBaseName();
    const QString suffix = info.completeBaseName().isEmpty() || info.suffix().isEmpty()
        ? QString()
        : QLatin1Char('.') + info.suffix();
    const QDir dir(folder);
    QString name = *base;
    // Counts up from 2 until the name is free both in the set and on disk. The three-text form of
    // arg() substitutes in one pass, so a file name containing %2 or %3 is not altered.
    for (int n = 2; taken.contains(name.toLower()) || QFileInfo::exists(dir.filePath(name)); ++n)
        name = QStringLiteral("%1(%2)%3").arg(stem, QString::number(n), suffix);
    return name;
}

QString PictureExportPath(const QString &path, const QString &selectedFilter)
{
    // An empty path, as a cancelled dialog gives, is returned unchanged and does not turn into a
    // bare extension.
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    static const QRegularExpression firstPattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
    const QRegularExpressionMatch m = firstPattern.match(selectedFilter);
    // A filter like *.* has no letters or digits after the dot, so it does not match and jpg is
    // used.
    const QString ext = m.hasMatch() ? m.captured(1).toLower() : QStringLiteral("jpg");
    // A typed trailing dot is reused: "photo." with a png filter becomes photo.png, not
    // photo..png.
    return (path.endsWith(QLatin1Char('.')) ? path : path + QLatin1Char('.')) + ext;
}
