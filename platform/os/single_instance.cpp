/*
 * Keeps an exclusive flock on a file named after the title for as long as the object holds the
 * descriptor. m_fd is the whole state: it is -1 when nothing is locked.
 */
#include "single_instance.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

SingleInstance::~SingleInstance()
{
    release();
}

QString SingleInstance::lockFilePath(const QString &title)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    QString name = title;
    // The title must stay a single file name, so separators are replaced and the directory names
    // "." and ".." are not used.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QChar(0), QLatin1Char('_'));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("_");
    return dir + QLatin1Char('/') + name + QStringLiteral(".lock");
}

bool SingleInstance::tryLock(const QString &title)
{
    // An earlier lock is dropped first: flock belongs to the open file, so a second open of the
    // same path would conflict with this object's own lock.
    release();
    const QByteArray path = QFile::encodeName(lockFilePath(title));
    // With O_CLOEXEC, a program started from here does not inherit the descriptor and keep the
    // lock alive after this process ends.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void SingleInstance::release()
{
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }
}
