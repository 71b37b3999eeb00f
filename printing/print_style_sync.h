#pragma once
// The local print styles against the server's list ("PR_Warn/"): which
// styles are out of date, and the mirroring of the server's templates into
// the local table "printcfg" and the "Print" folder. Runs on worker threads
// with the caller's HTTP client and a local connection of its own.
#include <QString>
#include <QVariant>

class HttpClient;
class LocalDb;
class MemTable;

// A server style needs fetching when there is no local row for it, when the
// local row's "postdatetime" is empty, or when it is earlier than the
// server's.
bool PrintStyleNeedsUpdate(bool hasLocalRow, const QVariant &localPosted, const QVariant &serverPosted);

// "PR_Warn/" with the request head only, into `list`. False when no data
// set arrived (the table is then closed).
bool SrvPrintWarnList(MemTable &list, HttpClient &client);

// How many rows of the server's list need fetching, by the rule above,
// looked up in the local table by "PrintFile" (as a bound value). A failure
// of the local database ends the count with what was counted so far.
int CountPrintStylesToUpdate(MemTable &list);

// Mirrors the server's templates: with emptyFirst every local row is
// deleted first. For each row of `list` without a local row the template
// ("AA_GetFile/", "fileflag" "2") is downloaded into the "Print" folder and
// a local row appended; an outdated local row is downloaded again and its
// "stylename", "MydefineName", "defaultstyle", "remark", "postdatetime" and
// "postop" updated. A template that cannot be downloaded is left for the
// next time. A local template the user may have changed (its style never
// synchronised or uploaded, or the file newer than the style's time) is
// first kept beside it as "<file>.<time>.bak". Returns empty on success, else "同步失败！详细信息：" and why
// (the rows handled before stay).
QString SyncPrintCfg(bool emptyFirst, MemTable &list, HttpClient &client);

// "AA_GetFile/" for one template: the decoded file, or empty on failure.
QByteArray SrvGetTemplateFile(HttpClient &client, const QString &fileName);
