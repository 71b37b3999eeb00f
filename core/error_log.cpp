#include "error_log.h"

#include "core/globals.h"
#include "platform/concurrency/worker_thread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <exception>
#include <mutex>

namespace {
std::mutex g_logLock;
}

QString ErrorLogEntry(const QDateTime &when, int first, int second, int third, const QString &code,
                      const QString &message)
{
    const QString head = QLatin1Char('[') + when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
        + QStringLiteral("] [") + code + QStringLiteral("] [") + QString::number(first) + QLatin1Char('_')
        + QString::number(second) + QLatin1Char('_') + QString::number(third) + QStringLiteral("] ");
    const QString end = QStringLiteral("\r\n");
    QString msg = message;
    const qsizetype room = ErrorLogEntryMax - head.size() - end.size();
    if (msg.size() > room) {
        qsizetype cut = qMax<qsizetype>(room, 0);
        // Never split a surrogate pair.
        if (cut > 0 && msg.at(cut - 1).isHighSurrogate())
            --cut;
        msg.truncate(cut);
    }
    QString entry = head + msg + end;
    if (entry.size() > ErrorLogEntryMax) // a code longer than the whole entry
        entry = entry.left(ErrorLogEntryMax - end.size()) + end;
    return entry;
}

// The program folder as last read where the session could be read (the GUI
// thread, or a worker with its copy): the log is written from any thread,
// also from threads that have no copy of the session.
namespace {
std::mutex g_baseLock;
QString g_lastBase;
} // namespace

QString ErrorLogFolder()
{
    QString base;
    if (concurrency::isMainThread() || session_detail::t_copy) {
        base = RequestSession().AppPath;
        std::lock_guard<std::mutex> lock(g_baseLock);
        g_lastBase = base;
    } else {
        std::lock_guard<std::mutex> lock(g_baseLock);
        base = g_lastBase;
    }
    if (base.isEmpty() && QCoreApplication::instance())
        base = QCoreApplication::applicationDirPath();
    return QDir(base).filePath(QStringLiteral("ErrorLog"));
}

QString ErrorLogFile(const QDate &day)
{
    return QDir(ErrorLogFolder()).filePath(day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".txt"));
}

void WriteErrorLogAt(const QDateTime &when, int first, int second, int third, const QString &code,
                     const QString &message) noexcept
{
    try {
        const QString entry = ErrorLogEntry(when, first, second, third, code, message);
        QByteArray bytes;
        bytes.reserve((entry.size() + 1) * 2);
        auto put = [&bytes](char16_t u) {
            char b[2];
            qToLittleEndian<quint16>(u, b);
            bytes.append(b, 2);
        };

        std::lock_guard<std::mutex> lock(g_logLock);
        const QString folder = ErrorLogFolder();
        if (!QDir().mkpath(folder))
            return;
        QFile file(ErrorLogFile(when.date()));
        // A new (or empty) file starts with the byte-order mark.
        const bool fresh = !file.exists() || file.size() == 0;
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        if (fresh)
            put(0xFEFF);
        for (QChar c : entry)
            put(c.unicode());
        // One write per entry, so the line is never torn.
        file.write(bytes);
        file.close();
    } catch (...) {
    }
}

void WriteErrorLog(int first, int second, int third, const QString &code, const QString &message) noexcept
{
    WriteErrorLogAt(QDateTime::currentDateTime(), first, second, third, code, message);
}

QString CurrentExceptionText()
{
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return QStringLiteral("no exception");
    try {
        std::rethrow_exception(current);
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown exception");
}

void LogCaughtException(const char *where) noexcept
{
    try {
        WriteErrorLog(0, -1, -1, QString::fromLatin1(ErrorCodeException),
                      QString::fromUtf8(where) + QStringLiteral(": ") + CurrentExceptionText());
    } catch (...) {
        // the log is the last resort: nothing left to tell
    }
}
