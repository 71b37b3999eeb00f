/*
 * Reads a JSON update notice into an UpdateInfo, copies it into the session, and starts a
 * downloaded updater once its signature has verified. ReadUpdateInfo does the parsing and leaves
 * the session alone; ApplyUpdateInfo is the step that writes it, and CheckClientUpdate and
 * ParseUpdateInfo chain the two. RunUpgrader depends on session values set beforehand: the
 * updater's path, the public key, the cancel flag and the program folder.
 */
#include "update_check.h"

#include "client_identity.h"
#include "error_log.h"
#include "globals.h"
#include "messages.h"
#include "platform/os/signature_check.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// The text of a member: a string as it is, a number written plainly.
bool memberText(const QJsonObject &o, const char *name, QString *out, QString *error)
{
    // A missing member gives an undefined value, which fails both type tests and ends in the error
    // text, as null, a bool, an array or an object do.
    const QJsonValue v = o.value(QLatin1String(name));
    if (v.isString()) {
        *out = v.toString();
        return true;
    }
    // With 17 significant digits a JSON number 1205 becomes "1205", which later parses as a whole
    // number; 1.5 becomes "1.5" and is refused as a version.
    if (v.isDouble()) {
        *out = QString::number(v.toDouble(), 'g', 17);
        return true;
    }
    *error = QStringLiteral("更新信息缺少“%1”").arg(QLatin1String(name));
    return false;
}

void logUpdateError(const QString &message)
{
    WriteErrorLog(0, -1, 0, QString::fromLatin1(ErrorCodeUpdateInfo), message);
}

} // namespace

int ParseUpdateInfo(const QString &text)
{
    return ApplyUpdateInfo(ReadUpdateInfo(text, Session().UpdateVersionNo));
}

int ApplyUpdateInfo(const UpdateInfo &info)
{
    // Result 0 leaves the texts of an earlier successful check in the session.
    if (info.result == 0)
        return 0;
    SessionValues &session = EditSession();
    session.UpdateVersion = info.version;
    session.UpdateTitle = info.title;
    session.UpdateContent = info.content;
    return info.result;
}

UpdateInfo FetchUpdateInfo(const QString &infoUrl, int updateVersionNo)
{
    return ReadUpdateInfo(HttpGetText(infoUrl), updateVersionNo);
}

UpdateInfo ReadUpdateInfo(const QString &text, int updateVersionNo)
{
    UpdateInfo info;
    // Text without this word, the empty text included, gives result 0 with no log entry. The
    // failures further down are logged.
    if (!text.contains(QLatin1String("version")))
        return info;
    QString body = text;
    if (body.startsWith(QChar(0xFEFF)))
        body.remove(0, 1);
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8(), &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
        logUpdateError(pe.error != QJsonParseError::NoError ? pe.errorString()
                                                            : QStringLiteral("更新信息不是 JSON 对象"));
        return info;
    }
    const QJsonObject o = doc.object();
    QString version, title, content, error;
    // All three members are required, and the first one that fails is the one named in the log.
    if (!memberText(o, "version", &version, &error) || !memberText(o, "title", &title, &error)
        || !memberText(o, "content", &content, &error)) {
        logUpdateError(error);
        return info;
    }
    bool ok = false;
    // " 1205 " is accepted as 1205, while "1.2.0" is not a whole number and ends with result 0.
    const qlonglong offered = version.trimmed().toLongLong(&ok);
    if (!ok) {
        logUpdateError(QStringLiteral("“%1”不是有效的版本号").arg(version));
        return info;
    }
    // Filled only after every check has passed, so an info with result 0 carries no texts.
    info.version = version;
    info.title = title;
    info.content = content;
    // With own number 1200, an offered 1201 gives 2; an offered 1200 or 1199 gives 1.
    info.result = updateVersionNo < offered ? 2 : 1;
    return info;
}

int CheckClientUpdate()
{
    return ApplyUpdateInfo(FetchUpdateInfo(Session().UpdateInfoUrl, Session().UpdateVersionNo));
}

QString UpgraderSignatureUrl()
{
    return SignatureCheck::signaturePath(RequestSession().UpdateExeUrl);
}

QString UpgraderSignaturePath()
{
    return SignatureCheck::signaturePath(RequestSession().UpgraderPath);
}

UpgraderStart RunUpgrader()
{
    if (RequestSession().UpgraderPath.isEmpty() || RequestSession().UpgradeCancelled
        || !QFile::exists(RequestSession().UpgraderPath))
        return UpgraderStart::NotPending;

    QByteArray program;
    const SignatureCheck::Result check =
        SignatureCheck::verifyFile(RequestSession().UpgraderPath, RequestSession().UpdatePublicKey, &program);
    if (!check.ok) {
        // With the file gone, a later call returns NotPending instead of showing the same
        // rejection again.
        QFile::remove(RequestSession().UpgraderPath);
        QFile::remove(UpgraderSignaturePath());
        logUpdateError(UpgraderRejectedText + check.error);
        ShowErrorMsg(UpgraderRejectedText + check.error);
        return UpgraderStart::Rejected;
    }

    // A failed start leaves the download and its signature in place, so a later call can try
    // again.
    auto fail = [](const QString &why) {
        ShowErrorMsg(UpgraderStartFailedText + why);
        return UpgraderStart::StartFailed;
    };
    // A fresh folder of our own (mode 0700): nobody can swap the verified
    // copy before it starts.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/contract-client-upgrade-XXXXXX"));
    if (!dir.isValid())
        return fail(dir.errorString());
    // The started program runs from this folder after the function has returned, so the folder
    // must outlive `dir`. The failure paths below therefore remove it by hand.
    dir.setAutoRemove(false);
    const QString copy = dir.filePath(QFileInfo(RequestSession().UpgraderPath).fileName());
    QFile out(copy);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(program) != program.size()) {
        // Read before close(), which clears the device's error text.
        const QString why = out.errorString();
        out.close();
        QFile::remove(copy);
        // rmdir removes only an empty folder, so the copy has to be deleted first.
        QDir().rmdir(dir.path());
        return fail(why);
    }
    out.close();
    // A newly written file has no execute permission on Unix systems, and the start below needs
    // it.
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!QProcess::startDetached(copy, {}, RequestSession().AppPath)) {
        QFile::remove(copy);
        QDir().rmdir(dir.path());
        return fail(copy);
    }
    // Started once: a later exit finds nothing pending to start again.
    QFile::remove(RequestSession().UpgraderPath);
    QFile::remove(UpgraderSignaturePath());
    return UpgraderStart::Started;
}
