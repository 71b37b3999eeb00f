#pragma once
// The download of the updater program and of its detached signature. The
// state belongs to whoever holds it last (the dialog and its worker share
// it), so a dialog that is closed mid-transfer leaves nothing dangling: the
// worker sees the cancel, stops the transfer and saves nothing.
#include "platform/net/http_client.h"

#include <QString>
#include <atomic>
#include <functional>

inline const QString NoUpdateFileText = QStringLiteral("暂无更新文件！");
inline const QString UpdateNetworkErrorText = QStringLiteral("网络错误或更新文件不存在！");
inline const QString UpgraderSaveFailedText = QStringLiteral("升级程序保存失败！");

// speed + "K/s[" + received + "K/" + total + "K]", amounts in whole KiB and
// the speed in KiB per second since the start. No time elapsed yet gives a
// speed of 0; an unknown total shows the amount received so far.
QString DownloadProgressText(qint64 receivedBytes, qint64 totalBytes, qint64 elapsedMs);

struct UpgraderDownload {
    HttpClient client;
    QString exeUrl;
    QString signatureUrl;
    QString exePath;
    QString signaturePath;
    QString publicKey;          // UpdatePublicKey
    std::atomic<bool> cancelled{false};
};

enum class DownloadOutcome { Saved, Cancelled, Failed };
struct DownloadResult {
    DownloadOutcome outcome = DownloadOutcome::Failed;
    QString message;            // for Failed
};

// Worker side. Deletes an old updater and signature first, fetches both into
// memory, verifies the program against the signature and the pinned key, and
// only then writes the two files (each written whole under a temporary name
// and renamed). A cancel at any point leaves neither file. `progress`
// receives (received, total) of the program, total -1 when unknown.
DownloadResult DownloadUpgrader(UpgraderDownload &d, const std::function<void(qint64, qint64)> &progress);
