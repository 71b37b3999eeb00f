#include "file_utils.h"

#include "globals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

void clearInside(const QString &folder)
{
    QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        const QString path = entry.absoluteFilePath();
        // A link (to a folder or a file, dangling or not) goes as a link:
        // nothing outside this folder is ever entered.
        if (entry.isSymLink()) {
            QFile::remove(path);
        } else if (entry.isDir()) {
            clearInside(path);
            dir.rmdir(entry.fileName());
        } else {
            QFile::remove(path); // a file in use stays; the rest goes on
        }
    }
}

} // namespace

void ClearFolder(const QString &folder)
{
    if (folder.isEmpty())
        return;
    const QFileInfo info(QDir::cleanPath(folder));
    if (info.isSymLink() || !info.isDir())
        return;
    clearInside(info.absoluteFilePath());
}

void ClearTmpFolder()
{
    if (RequestSession().AppPath.isEmpty())
        return;
    const QString tmp = QDir::cleanPath(RequestSession().AppPath + QStringLiteral("/Tmp"));
    const QFileInfo info(tmp);
    if (info.isSymLink()) {
        QFile::remove(tmp);
        return;
    }
    ClearFolder(tmp);
    QDir().rmdir(tmp);
}
