/*
 * Checks what is to be opened, then passes it as a URL to one shared opener, which is the desktop
 * unless SetUrlOpener put another in its place.
 */
#include "shell_open.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMutex>

namespace {

QMutex g_openerMutex;
UrlOpener g_opener;

bool openUrl(const QUrl &url)
{
    UrlOpener opener;
    {
        // The opener is copied under the lock and called after it is freed, so a slow opener, or
        // one that calls SetUrlOpener itself, cannot deadlock.
        QMutexLocker lock(&g_openerMutex);
        opener = g_opener;
    }
    if (opener)
        return opener(url);
    return QDesktopServices::openUrl(url);
}

} // namespace

UrlOpener SetUrlOpener(UrlOpener opener)
{
    QMutexLocker lock(&g_openerMutex);
    std::swap(g_opener, opener);
    return opener;
}

bool OpenWebAddress(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    return openUrl(url);
}

bool OpenLocalFile(const QString &path)
{
    const QFileInfo fi(path);
    if (!fi.exists())
        return false;
    // A file URL needs a full path, so a relative one is resolved against the working directory.
    return openUrl(QUrl::fromLocalFile(fi.absoluteFilePath()));
}
