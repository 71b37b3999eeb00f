/*
 * Puts together a throwaway program folder on disk and the command-line arguments that point
 * start-up at it. The StartupFolder constructor fills the folder through the free helpers, which
 * tests also call themselves to replace or inspect single files. Construct it before start-up
 * runs, because the runtime folder is handed over in an environment variable, and keep it alive
 * while its files are needed: both temporary folders are deleted with it.
 */
#pragma once
// A program folder for start-up tests: config.ini and the three local
// databases made from the seed scripts, and a private runtime folder so that
// the single-instance lock of one test never meets another's.
#include "platform/localdb/localdb.h"
#include "tests/support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

// Gives an empty string when the script can't be opened.
inline QString seedScript(const QString &name)
{
    QFile f(SeedFolder() + u'/' + name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// An existing file goes first, so the seed script starts on an empty database.
inline bool makeLocalDb(const QString &path, const QString &seed, const QString &password = {})
{
    QFile::remove(path);
    LocalDb db;
    return db.open(path, password, LocalDb::OpenMode::Create) && db.execScript(seedScript(seed));
}

// True only if every byte was taken. The file isn't opened in text mode, so "\r\n" reaches the
// disk as written.
inline bool writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

inline QByteArray readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct StartupFolder {
    QTemporaryDir app;
    QTemporaryDir runtime;

    // `databases`: which of the three files to make ("con", "grid", "print").
    explicit StartupFolder(const QStringList &databases = {"con", "grid", "print"},
                           const QString &password = {}, const QByteArray &config = "[Other]\r\nMoreSoft=0\r\n")
    {
        // A runtime folder has to be private to its user, hence mode 0700.
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                  | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        // Null and empty differ here: QByteArray() leaves config.ini out, while "" makes an empty
        // file.
        if (!config.isNull())
            writeText(file(QStringLiteral("config.ini")), config);
        if (databases.contains(QStringLiteral("con")))
            makeLocalDb(file(QStringLiteral("cltconcfg.mdb")), QStringLiteral("cltconcfg.sql"), password);
        if (databases.contains(QStringLiteral("grid")))
            makeLocalDb(file(QStringLiteral("cltgridcfg.mdb")), QStringLiteral("cltgridcfg.sql"), password);
        if (databases.contains(QStringLiteral("print")))
            makeLocalDb(file(QStringLiteral("cltprintcfg.mdb")), QStringLiteral("cltprintcfg.sql"), password);
    }

    QString path() const { return app.path(); }
    QString file(const QString &name) const { return app.filePath(name); }
    QStringList args() const { return {QStringLiteral("contract-client"), QStringLiteral("--app-dir"), path()}; }
};
