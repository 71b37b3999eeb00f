// contract-devserver: a stand-in application server for tests and demos.
#include "demo_contracts.h"
#include "demo_data.h"
#include "http_routes.h"
#include "methods.h"
#include "server_context.h"
#include "sql_functions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

using namespace devserver;

namespace {

void say(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int fail(const QString &line)
{
    std::fputs(("contract-devserver: " + line + QLatin1Char('\n')).toUtf8().constData(), stderr);
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("contract-devserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in application server for tests and demonstrations "
                                                    "(not a product server). Listens on 127.0.0.1 only."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("TCP port, 0 picks a free one."),
                                        QStringLiteral("port"), QStringLiteral("6071"));
    const QCommandLineOption dbOption(QStringLiteral("db"), QStringLiteral("SQLite database file."),
                                      QStringLiteral("file"), QStringLiteral("contract-devserver.db"));
    const QCommandLineOption demoOption(QStringLiteral("demo"),
                                        QStringLiteral("Load the demonstration data into a new database."));
    const QCommandLineOption demoSizeOption(QStringLiteral("demo-size"),
                                            QStringLiteral("With the demonstration data, N generated contracts with "
                                                           "their records instead of the small set (implies --demo)."),
                                            QStringLiteral("n"));
    const QCommandLineOption catalogOption(QStringLiteral("demo-catalog"),
                                           QStringLiteral("With the demonstration data, 3000 generated products and "
                                                          "2400 customers for the paged lists (implies --demo)."));
    const QCommandLineOption codeOption(QStringLiteral("code"),
                                        QStringLiteral("Verification code clients must give (default: none)."),
                                        QStringLiteral("code"));
    const QCommandLineOption filesOption(QStringLiteral("files"),
                                         QStringLiteral("Folder of backups and print templates "
                                                        "(default: the database file name + \".files\")."),
                                         QStringLiteral("dir"));
    const QCommandLineOption pageOption(QStringLiteral("page-size"),
                                        QStringLiteral("Rows per page of paged queries."), QStringLiteral("rows"),
                                        QStringLiteral("100"));
    const QCommandLineOption nowOption(QStringLiteral("now"),
                                       QStringLiteral("Fixed server clock, \"yyyy-mm-dd hh:mm:ss\" (tests)."),
                                       QStringLiteral("time"));
    parser.addOptions({portOption, dbOption, demoOption, demoSizeOption, catalogOption, codeOption, filesOption, pageOption, nowOption});
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535)
        return fail(QStringLiteral("--port needs a number from 0 to 65535"));
    const int pageSize = parser.value(pageOption).toInt(&ok);
    if (!ok || pageSize < 1)
        return fail(QStringLiteral("--page-size needs a positive number"));
    int demoSize = -1;
    if (parser.isSet(demoSizeOption)) {
        demoSize = parser.value(demoSizeOption).toInt(&ok);
        if (!ok || demoSize < 0)
            return fail(QStringLiteral("--demo-size needs a number of contracts"));
    }
    const bool catalog = parser.isSet(catalogOption);
    const bool demo = parser.isSet(demoOption) || demoSize >= 0 || catalog;
    if (parser.isSet(nowOption)) {
        QDateTime fixed;
        if (!devsql::parseDateTime(parser.value(nowOption), &fixed))
            return fail(QStringLiteral("--now needs \"yyyy-mm-dd hh:mm:ss\""));
        devsql::setFixedNow(fixed);
    }
    if (!initPasswords())
        return fail(QStringLiteral("the password library cannot start"));

    const QString dbPath = QFileInfo(parser.value(dbOption)).absoluteFilePath();
    const bool existed = QFileInfo(dbPath).exists() && QFileInfo(dbPath).size() > 0;

    ServerContext ctx;
    ctx.options.code = parser.value(codeOption);
    ctx.options.pageSize = pageSize;
    ctx.options.filesDir = parser.isSet(filesOption) ? QFileInfo(parser.value(filesOption)).absoluteFilePath()
                                                     : dbPath + QStringLiteral(".files");
    QString error;
    if (!ctx.db.open(dbPath, &error))
        return fail(QStringLiteral("cannot open %1: %2").arg(dbPath, error));
    const bool fresh = ctx.db.isEmpty();
    if (demo && (!fresh || existed))
        return fail(QStringLiteral("--demo loads a new database, but %1 already exists").arg(dbPath));
    if (fresh && !ctx.db.installSchema(&error))
        return fail(QStringLiteral("cannot create the schema: %1").arg(error));
    if (demo) {
        QStringList logins;
        if (!loadDemoData(ctx.db, &logins, &error))
            return fail(QStringLiteral("cannot load the demonstration data: %1").arg(error));
        if (catalog && !loadDemoCatalog(ctx.db, &error))
            return fail(QStringLiteral("cannot load the demonstration products and customers: %1").arg(error));
        const QDate today = devsql::now().date();
        if (!(demoSize >= 0 ? generateDemoContracts(ctx.db, demoSize, today, &error)
                            : loadDemoContracts(ctx.db, today, &error)))
            return fail(QStringLiteral("cannot load the demonstration contracts: %1").arg(error));
        if (!loadDemoPrintTemplates(ctx.db, ctx.templateDir(), &error)
            || !loadDemoReportStyles(ctx.db, ctx.templateDir(), &error))
            return fail(QStringLiteral("cannot load the demonstration print templates: %1").arg(error));
        say(QStringLiteral("demo account set: 演示账套"));
        for (const QString &l : logins)
            say(QStringLiteral("demo sign-in: ") + l);
    } else if (ctx.db.scalar(QStringLiteral("select count(*) from sysinfo")).toInt() == 0) {
        say(QStringLiteral("the database has no account set yet; start a new one with --demo"));
    }
    QDir().mkpath(ctx.backupDir());
    QDir().mkpath(ctx.templateDir());

    HttpRoutes routes(ctx);
    const quint16 bound = routes.listen(quint16(port));
    if (bound == 0)
        return fail(QStringLiteral("cannot listen on 127.0.0.1:%1").arg(port));
    say(QStringLiteral("listening on 127.0.0.1:%1").arg(bound));
    return app.exec();
}
