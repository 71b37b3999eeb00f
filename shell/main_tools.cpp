/*
 * Carries the server tools of the main window: refresh, backup, and download of the backup file.
 * Each Start function copies what it needs out of the window on the calling thread, makes a shared
 * HttpClient and hands a lambda to RunWorker. The Srv functions do the request there and answer
 * with an empty string on success or the text to show. A successful backup goes on in backupEnded,
 * which can ask for a path, store it with the file name in the window and start the download from
 * those two fields.
 */
#include "shell/main_tools.h"

#include "core/error_log.h"
#include "core/globals.h"
#include "core/json_helpers.h"
#include "core/messages.h"
#include "core/rights.h"
#include "core/server_request.h"
#include "core/worker_road.h"
#include "shell/clock_sync.h"
#include "shell/main_window.h"

#include <QFileDialog>
#include <QMutex>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>

namespace {

const QString kRefreshFailed = QStringLiteral("刷新失败！");
const QString kBackupFailed = QStringLiteral("备份失败！");
const QString kDownloadFailed = QStringLiteral("下载文件失败！");
const QString kBackupDone = QStringLiteral("备份成功！已备份到服务器电脑上：");

QMutex g_dialogMutex;
BackupSaveDialog g_saveDialog;

QString chooseSavePath(QWidget *owner, const QString &proposed)
{
    BackupSaveDialog dialog;
    {
        // The dialog is copied under the lock and called without it. It may stay open for long,
        // and a dialog that called SetBackupSaveDialog would otherwise wait on this mutex for
        // ever.
        QMutexLocker lock(&g_dialogMutex);
        dialog = g_saveDialog;
    }
    if (dialog)
        return dialog(owner, proposed);
    return QFileDialog::getSaveFileName(owner, QString(), proposed);
}

// Runs after the backup worker has hidden the wait box (main thread).
void backupEnded(TFrm_Main &main, const QString &result, const QString &fileName)
{
    if (!result.isEmpty()) {
        ShowErrorMsg(result);
        return;
    }
    main.BackupFileName = fileName;
    // Without a file name there is nothing to fetch, so even an administrator gets just the
    // message.
    if (!IsAdministrator() || fileName.isEmpty()) {
        ShowMsg(kBackupDone + fileName);
        return;
    }
    if (!AskYesNo(kBackupDone + fileName + QStringLiteral("\r\n\r\n\r\n是否将该备份文件下载到本机电脑上？"), &main))
        return;
    const QString path = chooseSavePath(&main, BackupProposedFileName(fileName));
    if (path.isEmpty())
        return;
    main.BackupSavePath = path;
    StartBackupDownload(main);
}

} // namespace

BackupSaveDialog SetBackupSaveDialog(BackupSaveDialog dialog)
{
    QMutexLocker lock(&g_dialogMutex);
    // The swap leaves the former dialog in the parameter, which is then returned, so a caller can
    // put it back later.
    std::swap(g_saveDialog, dialog);
    return dialog;
}

QString BackupProposedFileName(const QString &backupFileName)
{
    // lastIndexOf gives -1 when a separator is missing, so a plain name is returned whole from
    // position 0. For "D:\bak\a.zip" the last separator is at 6 and mid(7) gives "a.zip".
    const qsizetype cut = qMax(backupFileName.lastIndexOf(u'/'), backupFileName.lastIndexOf(u'\\'));
    return backupFileName.mid(cut + 1);
}

QString SrvRefresh(HttpClient &client, int refreshKind)
{
    if (refreshKind == 3)
        return SyncClockBySntp();
    QString result = kRefreshFailed;
    try {
        JsonRequest req = ServerRequestHead();
        req.addInt(QStringLiteral("refreshflag"), refreshKind);
        ServerReply reply = PostToServer(client, QStringLiteral("XT_Refresh/"), req);
        result = ReplyMessage(reply, kRefreshFailed);
        FreeJsonValue(&reply);
    } catch (...) {
        LogCaughtException("SrvRefresh");
        // The result may already hold the reply's text when a later step throws, so it is set back
        // to the failure text.
        result = kRefreshFailed;
    }
    return result;
}

QString SrvBakMyData(HttpClient &client, QString *backupFileName)
{
    QString result = kBackupFailed;
    try {
        JsonRequest req = ServerRequestHead();
        req.addString(QStringLiteral("op"), RequestSession().OpName);
        ServerReply reply = PostToServer(client, QStringLiteral("XT_BakMyData/"), req);
        bool found = false;
        result = ReplyMessage(reply, kBackupFailed, &found);
        // The name is taken whatever the message says; backupEnded looks at the result first and
        // ignores the name after an error.
        if (found && backupFileName)
            *backupFileName = reply.text(u"backfile");
        FreeJsonValue(&reply);
    } catch (...) {
        LogCaughtException("SrvBakMyData");
        result = kBackupFailed;
    }
    return result;
}

QString SrvGetBackupFile(HttpClient &client, const QString &backupFileName, const QString &savePath)
{
    if (savePath.isEmpty())
        return kDownloadFailed;
    try {
        JsonRequest req = ServerRequestHead();
        req.addString(QStringLiteral("fileflag"), QStringLiteral("0"));
        req.addString(QStringLiteral("fileuid"), backupFileName);
        ServerReply reply = PostToServer(client, QStringLiteral("AA_GetFile/"), req);
        QByteArray content;
        if (reply.isValid()) {
            // The view does not own its bytes, so the content is decoded into its own array before
            // the reply is freed.
            const std::string_view text = reply.utf8(u"filecontent");
            const auto decoded = QByteArray::fromBase64Encoding(
                QByteArray(text.data(), qsizetype(text.size())), QByteArray::AbortOnBase64DecodingErrors);
            if (decoded)
                content = *decoded;
        }
        FreeJsonValue(&reply);
        // An invalid reply, broken base64 and an empty file all arrive here as empty content and
        // count as a failed download.
        if (content.isEmpty())
            return kDownloadFailed;
        // A temporary file beside the target, renamed over it only when
        // every byte is on disk.
        QSaveFile file(savePath);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
            return kDownloadFailed;
        return QString();
    } catch (...) {
        LogCaughtException("SrvGetBackupFile");
        return kDownloadFailed;
    }
}

void StartRefresh(TFrm_Main &main)
{
    const int kind = main.RefreshKind;
    auto client = std::make_shared<HttpClient>(main.NHP_Refresh);
    RunWorker(&main, QStringLiteral("正在刷新，请稍候......"), [kind, client](WorkerContext &ctx) {
        QString result = SrvRefresh(*client, kind);
        ctx.setMessage(result.isEmpty() ? QStringLiteral("刷新成功！") : result);
    });
}

void StartBackup(TFrm_Main &main)
{
    // The result starts as a failure, so a worker that ends before filling it in cannot be taken
    // for a success.
    struct Outcome {
        QString result = kBackupFailed;
        QString fileName;
    };
    auto outcome = std::make_shared<Outcome>();
    auto client = std::make_shared<HttpClient>(main.NHP_BackFile);
    // The server copies the whole account set before it answers.
    client->setResponseTimeout(qMax(client->responseTimeout(), HttpClient::LongResponseTimeout));
    const QPointer<TFrm_Main> self(&main);
    WorkerOptions o;
    o.waitText = QStringLiteral("正在备份数据，请稍候......");
    o.onBusy = [self, outcome](bool busy) {
        if (busy || !self)
            return;
        // The question and the save dialog come after the wait box is gone.
        QTimer::singleShot(0, self, [self, outcome] {
            if (self)
                backupEnded(*self, outcome->result, outcome->fileName);
        });
    };
    RunWorker(&main, o, [outcome, client](WorkerContext &) {
        QString name;
        outcome->result = SrvBakMyData(*client, &name);
        outcome->fileName = name;
    });
}

void StartBackupDownload(TFrm_Main &main)
{
    const QString name = main.BackupFileName;
    const QString path = main.BackupSavePath;
    auto client = std::make_shared<HttpClient>(main.NHP_BackFile);
    // The timeout is only ever raised: a client that already waits longer keeps its own value.
    client->setResponseTimeout(qMax(client->responseTimeout(), HttpClient::LongResponseTimeout));
    RunWorker(&main, QStringLiteral("正在下载备份文件，请稍候......"), [name, path, client](WorkerContext &ctx) {
        const QString result = SrvGetBackupFile(*client, name, path);
        ctx.setMessage(result.isEmpty() ? QStringLiteral("下载成功！已下载到本机电脑上：") + path : result);
    });
}
