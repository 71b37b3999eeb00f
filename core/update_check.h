#pragma once
// The update check against UpdateInfoUrl and the start of a downloaded updater.
#include <QString>

// 0: no information or it could not be read, 1: no newer build, 2: a newer
// build is offered. Sets UpdateVersion, UpdateTitle and UpdateContent when
// the information was read.
int CheckClientUpdate();

// The same on a given text of the update information (a JSON object with
// the texts "version", "title" and "content"). Unreadable information is
// written to the error log ("U_10000").
int ParseUpdateInfo(const QString &text);

// What an update check found, for a worker: it reads the information, the
// GUI thread applies it to the session (ApplyUpdateInfo).
struct UpdateInfo {
    int result = 0; // as CheckClientUpdate
    QString version;
    QString title;
    QString content;
};
UpdateInfo ReadUpdateInfo(const QString &text, int updateVersionNo);
// Fetches and reads the information from `infoUrl`.
UpdateInfo FetchUpdateInfo(const QString &infoUrl, int updateVersionNo);
// Sets UpdateVersion, UpdateTitle and UpdateContent when the information was
// read; returns info.result.
int ApplyUpdateInfo(const UpdateInfo &info);

// Where the downloaded updater's detached signature is fetched from and
// kept: UpdateExeUrl + ".sig" and UpgraderPath + ".sig".
QString UpgraderSignatureUrl();
QString UpgraderSignaturePath();

enum class UpgraderStart {
    NotPending,   // no downloaded updater, or the update was cancelled
    Started,
    Rejected,     // the signature did not verify: the file was deleted, the failure shown
    StartFailed,  // verified but could not be started (shown)
};
// Starts the downloaded updater (UpgraderPath) when it exists and
// UpgradeCancelled is clear, but only after its detached Ed25519 signature
// verified against UpdatePublicKey. The verified bytes are copied into a
// private folder and that copy is started, so the file cannot change between
// the check and the start. It runs in the program folder.
UpgraderStart RunUpgrader();

inline const QString UpgraderRejectedText =
    QStringLiteral("升级程序未通过数字签名验证，已被删除，不会启动！详细信息：");
inline const QString UpgraderStartFailedText = QStringLiteral("升级程序无法启动！详细信息：");
