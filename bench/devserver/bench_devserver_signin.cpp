// Hostile sign-in traffic against the stand-in server, each case on a fresh
// server with the demonstration data:
//   flood     N connections sign 张伟 in as fast as they can; meanwhile 李娜
//             signs in every 200 ms. Prints 李娜's sign-in time (min, median,
//             max), 张伟's answered sign-ins per second and the sign-in rows
//             written to the log.
//   spread    400 wrong passwords for admin, each from its own loopback
//             address with a fresh guid, 16 at a time: how many were checked
//             (answered "密码错误") and how fast.
//   made-up   230 sign-ins of made-up operators with fresh guids, then 张伟
//             with his right password from the same address.
//   code      (server with a verification code) 2000 wrong codes, 8 at a time,
//             then the right one: wrong codes answered per second and whether
//             the right one was still told apart right after them.
//   link      (server with a verification code) a client passes the code
//             check, a sign-in of a made-up operator from the same address
//             follows, then the client signs in.
//   bench_devserver_signin [flood seconds, default 10] [flood connections, default 64,256]
#include <QByteArray>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "raw_http.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <sqlite3.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Posts `body` and gives element 0 of the answer's "result".
bool post(Connection &c, const std::string &method, const QJsonObject &body, QJsonObject *result)
{
    QByteArray answer;
    if (!c.post(method, QJsonDocument(body).toJson(QJsonDocument::Compact), {}, &answer))
        return false;
    *result = QJsonDocument::fromJson(answer).object().value(QStringLiteral("result")).toArray().at(0).toObject();
    return true;
}

// The dotted form of a loopback address (INADDR_LOOPBACK + n).
std::string loopback(uint32_t address)
{
    in_addr a{};
    a.s_addr = htonl(address);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

class Server {
public:
    explicit Server(const QStringList &extra = {})
    {
        m_dbPath = m_dir.filePath(QStringLiteral("bench.db"));
        port = startDevserver(m_process, QStringLiteral(DEVSERVER_BIN), m_dbPath, extra);
    }
    ~Server() { stop(); }
    void stop()
    {
        m_process.terminate();
        m_process.waitForFinished(10000);
    }
    int logRows(const char *like) const
    {
        sqlite3 *db = nullptr;
        int n = -1;
        if (sqlite3_open_v2(m_dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt *st = nullptr;
            const std::string sql = std::string("select count(*) from xt_log where opcontent like '") + like + "%'";
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                n = sqlite3_column_int(st, 0);
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return n;
    }
    int port = 0;

private:
    QTemporaryDir m_dir;
    QString m_dbPath;
    QProcess m_process;
};

QJsonObject signInBody(int op, const QString &password, const QString &guid)
{
    QJsonObject o;
    o.insert(QStringLiteral("loginflag"), QStringLiteral("0"));
    o.insert(QStringLiteral("accountid"), 1);
    o.insert(QStringLiteral("loginguid"), guid);
    o.insert(QStringLiteral("loginstatus"), 1);
    o.insert(QStringLiteral("oldopid"), op);
    o.insert(QStringLiteral("newopid"), op);
    o.insert(QStringLiteral("pwd"), password);
    o.insert(QStringLiteral("loginclt"), QStringLiteral("127.0.0.1"));
    o.insert(QStringLiteral("loginmachine"), QStringLiteral("bench"));
    return o;
}

QJsonObject linkBody(const QString &code)
{
    QJsonObject o;
    o.insert(QStringLiteral("loginflag"), QStringLiteral("0"));
    o.insert(QStringLiteral("cltpwd"), code);
    return o;
}

bool signedIn(const QJsonObject &r)
{
    return r.value(QStringLiteral("myresult")).toInt(-1) == 0;
}

QString msgOf(const QJsonObject &r)
{
    return r.value(QStringLiteral("msg")).toString();
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs `count` jobs on `threads` threads; job(i) is called once for each i.
template <typename Job> void parallel(int count, int threads, Job job)
{
    std::atomic<int> next = 0;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (int i = next++; i < count; i = next++)
                job(i);
        });
    for (std::thread &t : pool)
        t.join();
}

void flood(int connections, int seconds)
{
    Server server;
    std::atomic<bool> stop = false;
    std::atomic<long> answered = 0, errors = 0;
    std::vector<std::thread> flooders;
    for (int i = 0; i < connections; ++i)
        flooders.emplace_back([&, i] {
            Connection c(server.port);
            while (!stop) {
                QJsonObject r;
                if (post(c, "XT_LoginUser", signInBody(2, QStringLiteral("zw123456"), QStringLiteral("flood-%1").arg(i)), &r)
                    && signedIn(r))
                    ++answered;
                else if (!stop)
                    ++errors;
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the flood is under way
    std::vector<double> probe;
    long refused = 0;
    const auto start = Clock::now();
    Connection c(server.port);
    while (msSince(start) < seconds * 1000.0) {
        const auto t0 = Clock::now();
        QJsonObject r;
        if (post(c, "XT_LoginUser", signInBody(3, QStringLiteral("ln123456"), QStringLiteral("probe")), &r) && signedIn(r))
            probe.push_back(msSince(t0));
        else
            ++refused;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    const double elapsed = msSince(start) / 1000.0;
    const long floodAnswered = answered;
    const int rows = server.logRows("登录系统");
    stop = true;
    server.stop(); // the flooders' waiting calls end with it
    for (std::thread &t : flooders)
        t.join();
    std::printf("flood %3d connections: other operator's sign-in min %6.0f ms median %6.0f ms max %6.0f ms "
                "(%zu signed in, %ld refused) | flooder signed in %6.1f/s | sign-in log rows %d\n",
                connections, probe.empty() ? 0.0 : *std::min_element(probe.begin(), probe.end()), median(probe),
                probe.empty() ? 0.0 : *std::max_element(probe.begin(), probe.end()), probe.size(), refused,
                double(floodAnswered) / elapsed, rows);
    std::fflush(stdout);
}

void spread()
{
    Server server;
    std::atomic<int> checked = 0, held = 0, other = 0;
    const auto start = Clock::now();
    parallel(400, 16, [&](int i) {
        Connection c(server.port, loopback(INADDR_LOOPBACK + 1 + uint32_t(i))); // 127.0.0.2, 127.0.0.3, ...
        QJsonObject r;
        if (!post(c, "XT_LoginUser", signInBody(1, QStringLiteral("guess%1").arg(i), QStringLiteral("g%1").arg(i)), &r))
            ++other;
        else if (msgOf(r).contains(QStringLiteral("密码错误")))
            ++checked;
        else if (msgOf(r).contains(QStringLiteral("秒后再试")))
            ++held;
        else
            ++other;
    });
    const double elapsed = msSince(start) / 1000.0;
    std::printf("spread: 400 wrong admin passwords from 400 addresses in %.1f s: %d checked (%.1f/s), %d held back, "
                "%d other\n",
                elapsed, checked.load(), checked / elapsed, held.load(), other.load());
    std::fflush(stdout);
}

void madeUp()
{
    Server server;
    const auto start = Clock::now();
    parallel(230, 8, [&](int i) {
        Connection c(server.port);
        QJsonObject r;
        post(c, "XT_LoginUser", signInBody(50000 + i, QStringLiteral("x"), QStringLiteral("m%1").arg(i)), &r);
    });
    const double elapsed = msSince(start) / 1000.0;
    Connection c(server.port);
    QJsonObject r;
    const bool ok = post(c, "XT_LoginUser", signInBody(2, QStringLiteral("zw123456"), QStringLiteral("zhang-pc")), &r);
    std::printf("made-up: 230 made-up operators in %.1f s, then 张伟 with his password: %s\n", elapsed,
                ok && signedIn(r) ? "signed in" : qPrintable(QStringLiteral("refused (%1)").arg(msgOf(r))));
    std::fflush(stdout);
}

void code()
{
    Server server({QStringLiteral("--code"), QStringLiteral("s3cret")});
    std::atomic<int> answered = 0;
    const auto start = Clock::now();
    parallel(2000, 8, [&](int i) {
        thread_local Connection c(server.port);
        QJsonObject r;
        if (post(c, "AA_LinkSrv", linkBody(QStringLiteral("guess%1").arg(i)), &r))
            ++answered;
    });
    const double elapsed = msSince(start) / 1000.0;
    Connection c(server.port);
    QJsonObject r;
    post(c, "AA_LinkSrv", linkBody(QStringLiteral("s3cret")), &r);
    std::printf(
        "code: 2000 wrong codes answered in %.1f s (%.0f/s); the right code right after them: %s\n", elapsed, answered / elapsed,
        r.value(QStringLiteral("srv_pwd")).toString() == QStringLiteral("1") ? "told apart (accepted)" : "not told apart");
    std::fflush(stdout);
}

void link()
{
    Server server({QStringLiteral("--code"), QStringLiteral("s3cret")});
    Connection victim(server.port), attacker(server.port);
    QJsonObject r;
    post(victim, "AA_LinkSrv", linkBody(QStringLiteral("s3cret")), &r);
    QJsonObject a;
    post(attacker, "XT_LoginUser", signInBody(77777, QStringLiteral("x"), QStringLiteral("attacker")), &a);
    post(victim, "XT_LoginUser", signInBody(2, QStringLiteral("zw123456"), QStringLiteral("victim")), &r);
    QJsonObject later;
    post(attacker, "XT_LoginUser", signInBody(3, QStringLiteral("ln123456"), QStringLiteral("attacker")), &later);
    std::printf("link: after the client's code check, a made-up sign-in got \"%s\"; the client's sign-in: %s; "
                "the other client's real sign-in afterwards: %s\n",
                qPrintable(msgOf(a)), signedIn(r) ? "signed in" : qPrintable(QStringLiteral("refused (%1)").arg(msgOf(r))),
                signedIn(later) ? "signed in" : qPrintable(QStringLiteral("refused (%1)").arg(msgOf(later))));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    QList<int> counts = {64, 256};
    if (argc > 2) {
        counts.clear();
        for (const QByteArray &n : QByteArray(argv[2]).split(','))
            counts.append(std::max(1, n.toInt()));
    }
    for (int n : counts)
        flood(n, seconds);
    spread();
    madeUp();
    code();
    link();
    return 0;
}
