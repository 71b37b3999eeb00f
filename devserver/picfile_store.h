#pragma once
// The attachment files of the stand-in server: one folder per account set
// below the server's files folder, plain stored names only, and the reduced
// copies of pictures ("l_" thumbnail, "s_" report picture).
#include <QByteArray>
#include <QString>
#include <string_view>

namespace devserver {

class Database;
class Request;
class ServerContext;
struct OperatorInfo;

// filesDir/picfile/<account set>
QString picFileDir(const QString &filesDir, int accountId);

// A stored name the client may ask for: letters, digits, "{", "}", "-", "_"
// and dots, not starting with a dot, no "..", at most 120 characters.
bool isStoredFileName(const QString &name);
// A name a new file may take: not one of the copies' names ("l_", "s_"),
// which would stand in for another file's copy.
bool isNewFileName(const QString &name);

// Writes the file and, for a picture Qt can read, its "l_" (at most 256 px)
// and "s_" (at most 800 px) copies. False with `error` when the file could
// not be written (copies that fail are left out).
bool storePicFile(const QString &dir, const QString &name, const QByteArray &data, bool picture, QString *error);
// Removes the file and its copies.
void removePicFile(const QString &dir, const QString &name);

// The stored file an "AA_GetFile/" or "AA_GetFile_Thread/" request may read:
// empty with `path` set, or the refusal.
QString attachmentFilePath(ServerContext &ctx, const Request &r, const OperatorInfo &op, QString *path);
// {"result":[{"msg":…,"filecontent":"…"}]} with a Base64 text.
QByteArray attachmentReplyText(const QString &msg, std::string_view base64);
// The whole reply of "AA_GetFile/" with "fileflag" "1" (an attachment, its
// "l_" or its "s_" copy): "msg" and "filecontent".
QByteArray attachmentFileReply(ServerContext &ctx, const Request &r, const OperatorInfo &op);

// A few demonstration pictures and a PDF file for the first contracts and
// the first staff member of the account set.
bool loadDemoAttachments(Database &db, const QString &filesDir, QString *error);

} // namespace devserver
