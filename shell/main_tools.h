#pragma once
// The tool commands of the main window: the three maintenance refreshes of
// the account set on the server, the computer's clock, and the backup with
// the download of the backup file. Each runs on a worker behind the shared
// wait box with the main window disabled, and ends with a message.
#include <QString>
#include <functional>

class HttpClient;
class QWidget;
class TFrm_Main;

// Refresh with main.RefreshKind: 0 views, 1 key values, 2 first-letter
// codes (all "XT_Refresh/"), 3 the computer's clock (no request).
void StartRefresh(TFrm_Main &main);
// "XT_BakMyData/"; an administrator may then download the file.
void StartBackup(TFrm_Main &main);
// Downloads main.BackupFileName into main.BackupSavePath.
void StartBackupDownload(TFrm_Main &main);

// The requests (worker side). Each returns the text to show, empty on success.
QString SrvRefresh(HttpClient &client, int refreshKind);
// Sets *backupFileName from "backfile" when the answer's "msg" was read.
QString SrvBakMyData(HttpClient &client, QString *backupFileName);
// Writes the decoded "filecontent" to savePath through a temporary file
// that replaces the target only once complete; nothing is left behind on
// failure and an existing file stays as it was.
QString SrvGetBackupFile(HttpClient &client, const QString &backupFileName, const QString &savePath);

// The file name the save dialog proposes: the last part of the server's
// name after its last "/" or "\".
QString BackupProposedFileName(const QString &backupFileName);

// The save dialog of the download: the chosen path, empty when cancelled.
using BackupSaveDialog = std::function<QString(QWidget *owner, const QString &proposedName)>;
// Replaces the standard dialog (tests); an empty function restores it.
// Returns the previous one.
BackupSaveDialog SetBackupSaveDialog(BackupSaveDialog dialog);
