/*
 * Fetches a program and its detached signature into memory, checks one against the other and then
 * puts both on disk. DownloadUpgrader runs these steps in a fixed order, and its result starts as
 * Failed with a default message, so an early return changes only what differs. The cancelled flag
 * in UpgraderDownload goes to both transfers and is tested again after each of them and after the
 * writes.
 */
#include "shell/update_download.h"

#include "core/error_log.h"
#include "core/update_check.h"
#include "platform/os/signature_check.h"

#include <QFile>
#include <QSaveFile>

namespace {

void removeBoth(const UpgraderDownload &d)
{
    if (!d.exePath.isEmpty())
        QFile::remove(d.exePath);
    if (!d.signaturePath.isEmpty())
        QFile::remove(d.signaturePath);
}

QString transferFailure(const HttpResult &r, const QString &what)
{
    QString reason;
    // A transfer that never completed gives its own error text; a completed one with a bad status
    // gives, for example, "HTTP 404".
    if (!r.ok)
        reason = r.errorText.isEmpty() ? QStringLiteral("连接失败") : r.errorText;
    else
        reason = QStringLiteral("HTTP %1").arg(r.status);
    return UpdateNetworkErrorText + what + reason;
}

bool writeWhole(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile f(path);
    // The chain stops at the first step that fails, and the target is replaced only by commit. The
    // error text is read before cancelWriting.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        *error = f.errorString();
        f.cancelWriting();
        return false;
    }
    return true;
}

} // namespace

QString DownloadProgressText(qint64 receivedBytes, qint64 totalBytes, qint64 elapsedMs)
{
    // Example: 3145728 of 10485760 bytes after 2000 ms gives 3072 and 10240 KiB, speed 3072 * 1000
    // / 2000 = 1536, so "1536K/s[3072K/10240K]".
    const qint64 received = std::max<qint64>(receivedBytes, 0) / 1024;
    const qint64 total = totalBytes < 0 ? received : totalBytes / 1024;
    const qint64 speed = elapsedMs > 0 ? received * 1000 / elapsedMs : 0;
    return QString::number(speed) + QStringLiteral("K/s[") + QString::number(received) + QStringLiteral("K/")
           + QString::number(total) + QStringLiteral("K]");
}

DownloadResult DownloadUpgrader(UpgraderDownload &d, const std::function<void(qint64, qint64)> &progress)
{
    DownloadResult result;
    result.message = NoUpdateFileText;
    // A failed download never leaves an older updater behind to be started.
    removeBoth(d);
    if (d.exePath.isEmpty())
        return result;

    HttpTransferControl control;
    control.cancel = &d.cancelled;
    control.onProgress = progress;
    const HttpResult program = d.client.get(d.exeUrl, control);
    // Tested before the status, because a stopped transfer would otherwise be reported as a
    // network error.
    if (d.cancelled) {
        result.outcome = DownloadOutcome::Cancelled;
        result.message.clear();
        return result;
    }
    if (!program.ok || program.status < 200 || program.status > 299) {
        result.message = transferFailure(program, QString());
        return result;
    }
    if (program.body.isEmpty())
        return result;

    HttpTransferControl sigControl;
    sigControl.cancel = &d.cancelled;
    const HttpResult signature = d.client.get(d.signatureUrl, sigControl);
    if (d.cancelled) {
        result.outcome = DownloadOutcome::Cancelled;
        result.message.clear();
        return result;
    }
    if (!signature.ok || signature.status < 200 || signature.status > 299) {
        result.message = transferFailure(signature, QStringLiteral("（数字签名文件）"));
        return result;
    }

    // Nothing unverified is ever written where the updater is started from.
    const SignatureCheck::Result check = SignatureCheck::verifyData(program.body, signature.body, d.publicKey);
    if (!check.ok) {
        result.message = UpgraderRejectedText + check.error;
        WriteErrorLog(0, -1, 0, QString::fromLatin1(ErrorCodeUpdateInfo), result.message);
        return result;
    }

    QString error;
    // The signature goes first, so the program appears only once its signature is in place. If
    // either write fails, both files are removed.
    if (!writeWhole(d.signaturePath, signature.body, &error) || !writeWhole(d.exePath, program.body, &error)) {
        removeBoth(d);
        result.message = UpgraderSaveFailedText + error;
        return result;
    }
    if (d.cancelled) {
        removeBoth(d);
        result.outcome = DownloadOutcome::Cancelled;
        result.message.clear();
        return result;
    }
    result.outcome = DownloadOutcome::Saved;
    result.message.clear();
    return result;
}
