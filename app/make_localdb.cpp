// Build-time tool: makes a local database file from seed SQL files.
//   make-localdb [--password P] OUT SQL...
// OUT is made afresh; the SQL files run in the order given, all in one
// transaction, so a failing seed leaves no half-made file behind.
#include "platform/localdb/localdb.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString password;
    if (args.size() >= 2 && args[0] == QLatin1String("--password")) {
        password = args[1];
        args = args.mid(2);
    }
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: make-localdb [--password P] OUT SQL...\n");
        return 2;
    }
    const QString out = args.takeFirst();
    const QString tmp = out + QStringLiteral(".part");
    QFile::remove(tmp);

    auto fail = [&](const QString &why) {
        std::fprintf(stderr, "make-localdb: %s\n", qPrintable(why));
        QFile::remove(tmp);
        return 1;
    };
    {
        LocalDb db;
        if (!db.open(tmp, password, LocalDb::OpenMode::Create))
            return fail(db.lastError());
        if (!db.transaction())
            return fail(db.lastError());
        for (const QString &file : args) {
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly))
                return fail(QStringLiteral("%1: %2").arg(file, f.errorString()));
            if (!db.execScript(QString::fromUtf8(f.readAll())))
                return fail(QStringLiteral("%1: %2").arg(file, db.lastError()));
        }
        if (!db.commit())
            return fail(db.lastError());
    }
    QFile::remove(out);
    if (!QFile::rename(tmp, out))
        return fail(QStringLiteral("cannot write %1").arg(out));
    return 0;
}
