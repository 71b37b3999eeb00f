// contract-devserver: a stand-in application server for tests and demos.
#include "demo_contracts.h"
#include "demo_data.h"
#include "http_routes.h"
#include "http_server.h"
#include "methods.h"
#include "picfile_store.h"
#include "server_context.h"
#include "sign_in_queue.h"
#include "sql_functions.h"
#include "worker_pool.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <cstdio>

using namespace devserver;

namespace {

// Flushed line by line because stdout to a pipe is block-buffered: a test that starts the server
// and waits for its "listening on" line would otherwise see nothing.
void say(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Returns the exit code 1, so main can report and leave in one statement; stdout stays free of
// error text.
int fail(const QString &line)
{
    std::fputs(("contract-devserver: " + line + QLatin1Char('\n')).toUtf8().constData(), stderr);
    return 1;
}

} // namespace

// Start-up runs in a fixed order: options are checked before anything is touched, then the
// database is opened and, if empty, given its schema and perhaps demonstration data, then the
// workers open their connections, and the port is bound last. A client that can connect therefore
// finds the schema and the workers in place. A failed step before the event loop ends the program
// with exit code 1.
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
    // Defaults are given as text, so they go through the same parsing and checks as a value typed
    // by the user.
    auto number = [](const char *name, const char *help, const char *fallback) {
        return QCommandLineOption(QString::fromLatin1(name), QString::fromUtf8(help), QStringLiteral("n"),
                                  QString::fromLatin1(fallback));
    };
    // idealThreadCount can report 1, also when the number of cores is unknown; the floor of 2 lets
    // one long request run beside another by default.
    const int cores = qMax(2, QThread::idealThreadCount());
    // The default "0" means "not chosen" and is replaced by a number derived from the cores after
    // parsing, so an explicit 0 does the same.
    const QCommandLineOption workersOption =
        number("workers", "Worker threads for requests (default: the number of cores).", "0");
    const QCommandLineOption signInWorkersOption =
        number("sign-in-workers", "Worker threads that check passwords (default: half the cores, at least 2).", "0");
    const QCommandLineOption budgetOption =
        number("query-budget-ms", "Longest time one SQL statement of a request may run.", "5000");
    const QCommandLineOption maxBodyOption = number("max-body", "Largest request body in bytes.", "134217728");
    const QCommandLineOption headerTimeoutOption =
        number("header-timeout-ms", "Time a client has to send a request's headers.", "10000");
    const QCommandLineOption idleTimeoutOption =
        number("idle-timeout-ms", "Time an idle connection is kept open.", "60000");
    const QCommandLineOption maxConnectionsOption = number("max-connections", "Most open connections.", "512");
    const QCommandLineOption sessionIdleOption =
        number("session-idle-min", "Minutes after which an unused session ends (0: never).", "480");
    parser.addOptions({portOption, dbOption, demoOption, demoSizeOption, catalogOption, codeOption, filesOption, pageOption, nowOption,
                       workersOption, signInWorkersOption, budgetOption, maxBodyOption, headerTimeoutOption,
                       idleTimeoutOption, maxConnectionsOption, sessionIdleOption});
    // Prints and exits by itself for --help, an unknown option or a missing value; the lines below
    // see only a well-formed command line.
    parser.process(app);
    // Zero passes in spite of the name: "0" is accepted, "-5" and "12a" are not. The result is 64
    // bits wide, so large values can be clamped below instead of wrapping.
    auto positive = [&](const QCommandLineOption &o, qint64 *out) {
        bool good = false;
        *out = parser.value(o).toLongLong(&good);
        return good && *out >= 0;
    };
    qint64 workers = 0, signInWorkers = 0, budget = 0, sessionIdle = 0;
    HttpLimits limits;
    qint64 maxBody = 0, headerTimeout = 0, idleTimeout = 0, maxConnections = 0;
    if (!positive(workersOption, &workers) || !positive(signInWorkersOption, &signInWorkers)
        || !positive(budgetOption, &budget) || !positive(maxBodyOption, &maxBody)
        || !positive(headerTimeoutOption, &headerTimeout) || !positive(idleTimeoutOption, &idleTimeout)
        || !positive(maxConnectionsOption, &maxConnections) || !positive(sessionIdleOption, &sessionIdle))
        return fail(QStringLiteral("the numeric options need whole numbers of 0 or more"));
    if (workers == 0)
        workers = cores;
    // With 8 cores this gives 4 workers, with 2 cores still 2, so one slow password hash does not
    // block the next sign-in.
    if (signInWorkers == 0)
        signInWorkers = qMax(2, cores / 2);
    limits.maxBody = maxBody;
    // Clamped before the cast to int: 3000000000 becomes 2147483647 and not a negative time-out.
    limits.headerTimeoutMs = int(qMin<qint64>(headerTimeout, INT_MAX));
    limits.idleTimeoutMs = int(qMin<qint64>(idleTimeout, INT_MAX));
    // Kept within 1 to 100000, so 0 still admits one connection.
    limits.maxConnections = int(qMax<qint64>(1, qMin<qint64>(maxConnections, 100000)));
    DatabaseLimits dbLimits;
    dbLimits.statementMs = int(qMin<qint64>(budget, INT_MAX));

    bool ok = false;
    // toUInt already rejects a minus sign; the upper bound makes the later cast to quint16
    // lossless, where 65536 would turn into 0 and pick a free port.
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535)
        return fail(QStringLiteral("--port needs a number from 0 to 65535"));
    const int pageSize = parser.value(pageOption).toInt(&ok);
    if (!ok || pageSize < 1)
        return fail(QStringLiteral("--page-size needs a positive number"));
    // -1 stands for "not given", because 0 is a valid size: --demo-size 0 still implies --demo and
    // goes to the generator, with no contracts asked for.
    int demoSize = -1;
    if (parser.isSet(demoSizeOption)) {
        demoSize = parser.value(demoSizeOption).toInt(&ok);
        if (!ok || demoSize < 0)
            return fail(QStringLiteral("--demo-size needs a number of contracts"));
    }
    const bool catalog = parser.isSet(catalogOption);
    const bool demo = parser.isSet(demoOption) || demoSize >= 0 || catalog;
    // Fixed before the demonstration data is loaded, since its dates are taken from devsql::now().
    if (parser.isSet(nowOption)) {
        QDateTime fixed;
        if (!devsql::parseDateTime(parser.value(nowOption), &fixed))
            return fail(QStringLiteral("--now needs \"yyyy-mm-dd hh:mm:ss\""));
        devsql::setFixedNow(fixed);
    }
    // Has to succeed before demonstration accounts are loaded or a sign-in is checked.
    if (!initPasswords())
        return fail(QStringLiteral("the password library cannot start"));

    // Made absolute once, so the first connection and those of the workers open the same file, and
    // the default files folder lies beside it.
    const QString dbPath = QFileInfo(parser.value(dbOption)).absoluteFilePath();
    // Read before the open below, which may create the file. A file of zero bytes counts as new,
    // so an empty temporary file can take --demo.
    const bool existed = QFileInfo(dbPath).exists() && QFileInfo(dbPath).size() > 0;

    SharedState shared;
    shared.options.code = parser.value(codeOption);
    shared.options.pageSize = pageSize;
    shared.options.filesDir = parser.isSet(filesOption) ? QFileInfo(parser.value(filesOption)).absoluteFilePath()
                                                        : dbPath + QStringLiteral(".files");
    // Minutes to milliseconds: 480 becomes 28800000, and 0 stays 0.
    shared.sessions.setIdleLimit(sessionIdle * 60 * 1000);
    ServerContext ctx(shared);
    QString error;
    if (!ctx.db.open(dbPath, &error, dbLimits))
        return fail(QStringLiteral("cannot open %1: %2").arg(dbPath, error));
    const bool fresh = ctx.db.isEmpty();
    // Both tests are needed: a file with content is refused even when the database in it has no
    // tables. Without --demo such a file simply gets the schema.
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
        // Taken once, so the contracts are dated from one day even if midnight passes during the
        // load.
        const QDate today = devsql::now().date();
        if (!(demoSize >= 0 ? generateDemoContracts(ctx.db, demoSize, today, &error)
                            : loadDemoContracts(ctx.db, today, &error)))
            return fail(QStringLiteral("cannot load the demonstration contracts: %1").arg(error));
        if (!loadDemoPrintTemplates(ctx.db, ctx.templateDir(), &error)
            || !loadDemoReportStyles(ctx.db, ctx.templateDir(), &error))
            return fail(QStringLiteral("cannot load the demonstration print templates: %1").arg(error));
        if (!loadDemoAttachments(ctx.db, shared.options.filesDir, &error))
            return fail(QStringLiteral("cannot load the demonstration attachments: %1").arg(error));
        say(QStringLiteral("demo account set: 演示账套"));
        for (const QString &l : logins)
            say(QStringLiteral("demo sign-in: ") + l);
    } else if (ctx.db.scalar(QStringLiteral("select count(*) from sysinfo")).toInt() == 0) {
        // Only a hint: the server goes on to start and listen.
        say(QStringLiteral("the database has no account set yet; start a new one with --demo"));
    }
    // mkpath also creates missing parents and succeeds when the folder is already there, so this
    // is harmless on each start.
    QDir().mkpath(ctx.backupDir());
    QDir().mkpath(ctx.templateDir());

    // Every worker has its own connection; password checks have workers of
    // their own, so hashing never holds up reads.
    auto contexts = [&](qint64 count, std::vector<std::unique_ptr<ServerContext>> *out) {
        // Stops at the first connection that cannot be opened and leaves the reason in error,
        // which the caller prints; those opened before are closed when main returns.
        for (qint64 i = 0; i < count; ++i) {
            auto c = std::make_unique<ServerContext>(shared);
            if (!c->db.open(dbPath, &error, dbLimits))
                return false;
            out->push_back(std::move(c));
        }
        return true;
    };
    // Opened only now, after the first connection has installed the schema. With 8 cores and the
    // defaults that makes 8 general and 4 sign-in connections beside ctx.
    std::vector<std::unique_ptr<ServerContext>> general, signIn;
    if (!contexts(workers, &general) || !contexts(signInWorkers, &signIn))
        return fail(QStringLiteral("cannot open %1: %2").arg(dbPath, error));
    const HttpRoutes routes;
    // One operator's calls take at most half the workers: the others are
    // answered beside his long reads.
    WorkerPool pool(routes, std::move(general), int(qMax<qint64>(1, workers / 2)));
    // Declared before the queue that refers to it, and both before the server. Locals are
    // destroyed in reverse, so the server goes first and cannot hand a request to a pool that is
    // gone.
    WorkerPool signInPool(routes, std::move(signIn));
    SignInQueue signInQueue(int(signInWorkers), [&signInPool](Call call) { signInPool.submit(std::move(call)); });
    // Called on the server's thread, so it must only queue the call and return; work done here
    // would hold up the other connections. The answer travels back through reply, from whichever
    // worker ran the call.
    HttpServer server(limits, [&](const QString &method, QByteArray body, const QString &token, const QString &peer,
                                  std::function<void(QByteArray, int)> reply) {
        Call call{method, std::move(body), token, peer, std::move(reply)};
        // Decided by the method name alone, before the body is looked at.
        if (HttpRoutes::checksPassword(method))
            signInQueue.submit(std::move(call));
        else
            pool.submit(std::move(call));
    });
    // With --port 0 the result is the port the system chose, so the line printed below uses bound
    // and not the requested number.
    const quint16 bound = server.listen(quint16(port));
    if (bound == 0)
        return fail(QStringLiteral("cannot listen on 127.0.0.1:%1").arg(port));
    say(QStringLiteral("listening on 127.0.0.1:%1").arg(bound));
    // Connections are served from here on, since sockets and timers need the event loop.
    return app.exec();
}
