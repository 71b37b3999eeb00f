#pragma once
// The attachment record and its file requests as pure functions: the row's
// derived values, the "AA_PostFile/" and "AA_InputFile/" bodies, the slices
// of the four-part download, the speed text and the names of files written
// from data.
#include "platform/net/json_request.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <array>

// Owner kind of an attachment ("referbilltype").
enum ReferBillKind : int { ReferPact = 0, ReferStaff = 1 };

// A file is a picture when its lower-case extension (with the dot) occurs in
// "*.png_old;*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf;*.tif;*.tiff".
bool IsPictureFileType(const QString &extension);
// How a browser item opens: the image viewer (pictures and .psd files), the
// PDF viewer, or a save dialog.
enum class PicFileOpen { Image, Pdf, Save };
PicFileOpen PicFileOpenKind(int showflag, const QString &filetype);
// "the size in whole kilobytes" + "K" (1023 bytes give "0K").
QString PicFileSizeText(qint64 bytes);
qint64 PicFileSizeKb(qint64 bytes);

// One attachment row as the requests need it.
struct PicFileRow {
    qint64 picfileid = 0;
    bool defaultflag = false;
    bool bm = false;
    QString username;
    QString filename;
    QString remark;
    QString filetype;
    QString filesize;
    QString filepath;
    int showflag = 0;
};
struct PicFileOwner {
    int referBillType = 0;
    int referMasterId = 0;
    int referDetailId = 0;
};

// A new pending row for a local file: a GUID name with the extension (lower
// case when `lowerExtension`), size text, picture flags.
PicFileRow NewPicFileRow(const QString &filePath, qint64 bytes, const QString &guid, bool lowerExtension = true);

inline const QString PicFileColumnList = QStringLiteral(
    "opid,opdate,referbilltype,refermasterid,referdetailid,defaultflag,bm,username,filename,remark,filetype,"
    "filesize,filepath,upstatus,showflag");
inline const QString InputFileColumnList = QStringLiteral(
    "opid,opdate,referbilltype,defaultflag,bm,username,filename,remark,filetype,filesize,filepath,upstatus,showflag");

// The SQL literals of a new row, in PicFileColumnList's order ("filepath" is
// sent as the file's name only: the uploader's folders stay on his computer).
QString PicFileValueList(const PicFileRow &row, const PicFileOwner &owner, int opId, const QDateTime &now);
// The same without the owner ids, in InputFileColumnList's order.
QString InputFileValueList(const PicFileRow &row, int referBillType, int opId, const QDateTime &now);
// "defaultflag=-1,bm=0,username='…',remark='…'".
QString PicFileAssignmentList(const PicFileRow &row);

// Members after ServerRequestHead() of "AA_PostFile/": add (editflag 0 with
// the Base64 text), change (1) and delete (2).
void AddPostFileAdd(JsonRequest &body, const PicFileRow &row, const PicFileOwner &owner, int opId,
                    const QDateTime &now, const QString &base64);
void AddPostFileEdit(JsonRequest &body, const PicFileRow &row);
void AddPostFileDelete(JsonRequest &body, qint64 picfileid, const QString &filename);

// Batch import: how a file's name finds its contract.
struct MatchMode {
    QString caption;      // "合同编号" ...
    int object = 0;       // 0, 1, 4, 5
    QString column;       // "tablecode=" or "name="
    bool bySeparator = false;
};
const QList<MatchMode> &ImportMatchModes();
// The match value of a file name: the part before the first separator (in
// separator modes, when found), without its extension unless that leaves
// nothing.
QString ImportMatchValue(const QString &username, bool bySeparator, const QString &separator);
void AddInputFile(JsonRequest &body, const PicFileRow &row, int referBillType, int opId, const QDateTime &now,
                  const QString &base64, const QString &matchColumn, const QString &matchValue, int addflag);

// The whole file as Base64 in lines of 76 characters parted by CR LF.
QString EncodeFileBase64(const QByteArray &data);

// The slices of the four-part download: q = total div 4, part i covers
// [i*q, (i+1)*q), the last up to the total.
struct PartSlice {
    qint64 start = 0;
    qint64 end = 0;
};
std::array<PartSlice, 4> PartSlices(qint64 total);
// ((bytes div 1024) * 1000) div elapsed, elapsed taken as at least 1 ms.
qint64 SpeedKbPerSecond(qint64 bytes, qint64 elapsedMs);
QString SpeedText(qint64 bytes, qint64 elapsedMs);

// The browser's list condition.
QString PicFileListCondition(const PicFileOwner &owner, bool seeConfidential);
// " picfileid=" + first, then " or picfileid=" + each further id.
QString PicFileIdCondition(const QList<qint64> &ids);

// The type icon of a document ("Filetype" folder): ".txt.png" for ".ini",
// else the extension + ".png", else ".new.png"; empty when none exists.
// Extensions outside [.a-z0-9] never build a path.
QString TypeIconPath(const QString &folder, const QString &filetype);

// A picture export path: a name typed without an extension takes the first
// extension of the chosen filter ("PNG (*.png)" → ".png"), else ".jpg".
QString PictureExportPath(const QString &path, const QString &selectedFilter);

// The name a file from data is written under in `folder`: its plain base
// name (empty when it has none), made unique against the files there and
// against `taken` ("a.jpg" → "a(2).jpg").

QString UniqueExportName(const QString &folder, const QString &nameFromData, const QSet<QString> &taken);
