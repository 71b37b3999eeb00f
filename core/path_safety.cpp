/*
 * Cuts a name from data down to its last component and refuses it unless it names an entry
 * directly inside the given folder; SafeFilePath runs that check first and then joins folder and
 * name.
 */
#include "path_safety.h"

#include <QDir>
#include <QFileInfo>

std::optional<QString> SafeBaseName(const QString &folder, const QString &nameFromData)
{
    QString name = nameFromData;
    // Both separators count whatever the platform: "a/b\c.txt" gives "c.txt", while "dir/" leaves
    // an empty name and is refused.
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        name = name.mid(cut + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return std::nullopt;
    for (QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return std::nullopt;
    // An empty path would make QDir use the current directory.
    if (folder.isEmpty())
        return std::nullopt;
    const QString base = QDir::cleanPath(QDir(folder).absolutePath());
    const QString full = QDir::cleanPath(base + QLatin1Char('/') + name);
    if (QFileInfo(full).absolutePath() != base)
        return std::nullopt;
    if (QFileInfo(full).isSymLink())
        return std::nullopt;
    return name;
}

std::optional<QString> SafeFilePath(const QString &folder, const QString &nameFromData)
{
    const std::optional<QString> name = SafeBaseName(folder, nameFromData);
    if (!name)
        return std::nullopt;
    return QDir::cleanPath(QDir(folder).absolutePath()) + QLatin1Char('/') + *name;
}
