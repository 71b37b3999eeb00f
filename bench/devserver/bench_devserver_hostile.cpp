// Hostile requests against the stand-in server: how long each one holds the
// server, its peak and kept memory, and whether others are still answered.
//   bench_devserver_hostile [expr,like,http]   (default: all three)
// expr: a condition whose expressions multiply through two derived tables,
//       at three sizes, as 张伟.
// like: one LIKE of a 2,000-character pattern over a 5 MB and a 3 MB text
//       built inside the query; then eight of the latter at once from 张伟
//       with admin's read beside them, and the same with eight reads that
//       run until the statement budget stops them.
// http: two sockets announcing 128 MiB bodies, then 384 + 128 sockets from
//       two addresses stuck in their bodies (how long until a third address
//       is answered), then 13 complete 120 MB bodies at once, and 13 sent
//       back to back.
// The server is the one built beside it, or $DEVSERVER_BIN (to compare
// builds). Each group gets a fresh server with the demonstration data, limited to
// 4 GiB of address space. Peak memory is the server's VmHWM, reset before
// each attack; "kept" is its VmRSS two seconds after the attack.
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "raw_http.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

QJsonObject firstResult(const QByteArray &answer)
{
    return QJsonDocument::fromJson(answer).object().value(QStringLiteral("result")).toArray().at(0).toObject();
}

// The server process's memory.
struct Memory {
    qint64 pid = 0;
    qint64 field(const char *name) const
    {
        QFile f(QStringLiteral("/proc/%1/status").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (line.startsWith(name))
                return line.mid(int(qstrlen(name))).trimmed().split(' ').value(0).toLongLong() / 1024;
        }
        return -1;
    }
    void resetPeak() const
    {
        QFile f(QStringLiteral("/proc/%1/clear_refs").arg(pid));
        if (f.open(QIODevice::WriteOnly))
            f.write("5");
    }
    qint64 peakMb() const { return field("VmHWM:"); }
    qint64 rssMb() const { return field("VmRSS:"); }
    bool alive() const { return QFile::exists(QStringLiteral("/proc/%1/status").arg(pid)); }
};

struct Server {
    QTemporaryDir dir;
    QProcess process;
    int port = 0;
    Memory memory;
    std::string tokenZhang, tokenAdmin;

    bool start()
    {
        // a runaway request ends in an allocation failure, not the machine's memory
        process.setChildProcessModifier([] {
            const rlimit limit{rlim_t(4) << 30, rlim_t(4) << 30};
            setrlimit(RLIMIT_AS, &limit);
        });
        port = startDevserver(process, qEnvironmentVariable("DEVSERVER_BIN", QStringLiteral(DEVSERVER_BIN)),
                              dir.filePath(QStringLiteral("hostile.db")));
        memory.pid = process.processId();
        return port != 0 && signIn(2, "zw123456", &tokenZhang) && signIn(1, "admin123", &tokenAdmin);
    }
    ~Server()
    {
        process.terminate();
        process.waitForFinished(10000);
    }
    bool signIn(int op, const char *password, std::string *token) const
    {
        QJsonObject o{{QStringLiteral("loginflag"), QStringLiteral("0")},
                      {QStringLiteral("accountid"), 1},
                      {QStringLiteral("loginguid"), QStringLiteral("hostile-%1").arg(op)},
                      {QStringLiteral("loginstatus"), 1},
                      {QStringLiteral("oldopid"), op},
                      {QStringLiteral("newopid"), op},
                      {QStringLiteral("pwd"), QString::fromLatin1(password)},
                      {QStringLiteral("loginclt"), QStringLiteral("127.0.0.1")},
                      {QStringLiteral("loginmachine"), QStringLiteral("bench")}};
        Connection c(port);
        QByteArray answer;
        if (!c.post("XT_LoginUser", QJsonDocument(o).toJson(QJsonDocument::Compact), {}, &answer))
            return false;
        *token = firstResult(answer).value(QStringLiteral("sessiontoken")).toString().toStdString();
        return !token->empty();
    }
};

QByteArray readRequest(int op, const QString &table, const QString &condition)
{
    QJsonObject o{{QStringLiteral("loginflag"), QStringLiteral("0")},
                  {QStringLiteral("accountid"), 1},
                  {QStringLiteral("opid"), op},
                  {QStringLiteral("flag"), 0},
                  {QStringLiteral("tablename"), table},
                  {QStringLiteral("fldname"), QStringLiteral("*")},
                  {QStringLiteral("sort"), QString()},
                  {QStringLiteral("curpage"), 1},
                  {QStringLiteral("condition"), condition}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// A read of aa_unit with `condition` as 张伟: seconds, and the answer's msg
// ("" when rows came back, "(no answer)" when none came).
struct Outcome {
    double seconds = 0;
    QString msg;
};
Outcome timedRead(const Server &s, int op, const std::string &token, const QString &condition)
{
    Connection c(s.port, {}, 120);
    QByteArray answer;
    const auto t0 = Clock::now();
    const bool ok = c.post("AA_GetPackData", readRequest(op, QStringLiteral("aa_unit"), condition), token, &answer);
    Outcome out{secondsSince(t0), {}};
    out.msg = ok ? firstResult(answer).value(QStringLiteral("msg")).toString() : QStringLiteral("(no answer)");
    return out;
}

void report(const char *name, const Outcome &o, const Memory &m)
{
    std::this_thread::sleep_for(std::chrono::seconds(2));
    std::printf("%-44s %7.2f s | peak %5lld MB | kept %5lld MB | %s\n", name, o.seconds, m.peakMb(), m.rssMb(),
                o.msg.isEmpty() ? "answered" : qPrintable(o.msg.left(60)));
    std::fflush(stdout);
}

// A condition whose CASE expression is copied n times into a derived
// table's concatenation, which is copied n times into an IN list.
QString blowUpCondition(int n)
{
    QStringList whens, parts, refs;
    for (int i = 0; i < n; ++i) {
        whens.append(QStringLiteral("when u.unitid=%1 then 'v'").arg(i));
        parts.append(QStringLiteral("t1.c"));
        refs.append(QStringLiteral("t2.d"));
    }
    return QStringLiteral("exists (select 1 from (select %1 as d from (select case %2 else u.name end as c "
                          "from aa_unit u) t1) t2 where 'zz' in (%3))")
        .arg(parts.join(QStringLiteral("||")), whens.join(QLatin1Char(' ')), refs.join(QLatin1Char(',')));
}

// A LIKE of a `patternLength` pattern that almost matches everywhere over
// `copies` MB of text concatenated inside the query.
QString longLikeCondition(int copies, int patternLength)
{
    QStringList parts;
    for (int i = 0; i < copies; ++i)
        parts.append(QStringLiteral("x.s"));
    return QStringLiteral("exists (select 1 from (select %1 as t from (select '%2' as s from aa_unit u where "
                          "u.unitid=1) x) y where y.t like '%%3b')")
        .arg(parts.join(QStringLiteral("||")), QString(1000000, QLatin1Char('a')), QString(patternLength - 2, QLatin1Char('a')));
}

// instr() of a 64 KB needle that almost matches everywhere over 2.7 MB of
// text built inside the query.
QString longInstrCondition()
{
    return QStringLiteral("exists (select 1 from (select x.s||x.s||x.s as t from (select '%1' as s from aa_unit u "
                          "where u.unitid=1) x) y where charindex('%2b', y.t) > 0)")
        .arg(QString(900000, QLatin1Char('a')), QString(65535, QLatin1Char('a')));
}

int expr()
{
    Server s;
    if (!s.start())
        return 1;
    for (const int n : {40, 80, 120}) {
        const QString condition = blowUpCondition(n);
        s.memory.resetPeak();
        const Outcome o = timedRead(s, 2, s.tokenZhang, condition);
        report(qPrintable(QStringLiteral("expr: %1 KB condition").arg(condition.size() / 1024.0, 0, 'f', 1)), o, s.memory);
        if (!s.memory.alive()) {
            std::printf("the server ended\n");
            return 1;
        }
    }
    const Outcome after = timedRead(s, 1, s.tokenAdmin, QString());
    report("expr: admin's read afterwards", after, s.memory);
    return 0;
}

// A condition that runs past the statement budget (five seconds): a
// twelve-fold cross join of the units.
QString slowCondition()
{
    QStringList from, names;
    for (int i = 1; i <= 12; ++i) {
        from.append(QStringLiteral("aa_unit u%1").arg(i));
        names.append(QStringLiteral("u%1.name").arg(i));
    }
    return QStringLiteral("exists (select 1 from %1 where %2 = 'none')")
        .arg(from.join(QLatin1Char(',')), names.join(QStringLiteral("||")));
}

// Eight reads of `condition` at once from 张伟, and admin's read beside them.
void eightAtOnce(Server &s, const char *name, const QString &condition)
{
    s.memory.resetPeak();
    std::vector<std::thread> attackers;
    std::vector<Outcome> outcomes(8);
    for (int i = 0; i < 8; ++i)
        attackers.emplace_back([&, i] { outcomes[size_t(i)] = timedRead(s, 2, s.tokenZhang, condition); });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Outcome admin = timedRead(s, 1, s.tokenAdmin, QString());
    for (std::thread &t : attackers)
        t.join();
    double longest = 0;
    for (const Outcome &o : outcomes)
        longest = std::max(longest, o.seconds);
    report(qPrintable(QStringLiteral("like: admin's read beside eight %1").arg(QLatin1String(name))), admin, s.memory);
    std::printf("%-44s %7.2f s | %s\n", "like: the longest of the eight", longest, qPrintable(outcomes.front().msg.left(60)));
}

int like()
{
    Server s;
    if (!s.start())
        return 1;
    s.memory.resetPeak();
    report("like: 5 MB text, 2,000-char pattern", timedRead(s, 2, s.tokenZhang, longLikeCondition(5, 2000)), s.memory);
    report("like: 3 MB text, 2,000-char pattern", timedRead(s, 2, s.tokenZhang, longLikeCondition(3, 2000)), s.memory);
    report("like: instr of a 64 KB needle over 2.7 MB", timedRead(s, 2, s.tokenZhang, longInstrCondition()), s.memory);
    eightAtOnce(s, "3 MB LIKEs", longLikeCondition(3, 2000));
    eightAtOnce(s, "5 s cross joins", slowCondition());
    return 0;
}

// Seconds until a POST from `from` is answered 200, at most `limit`.
double secondsUntilAnswered(int port, const char *from, double limit, int *firstStatus)
{
    const auto t0 = Clock::now();
    *firstStatus = 0;
    while (secondsSince(t0) < limit) {
        Connection c(port, from, 10);
        QByteArray answer;
        const bool ok = c.post("AA_LinkSrv", QByteArrayLiteral("{\"loginflag\":\"0\",\"cltpwd\":\"\"}"), {}, &answer);
        if (*firstStatus == 0)
            *firstStatus = ok ? c.status() : -1;
        if (ok && c.status() == 200)
            return secondsSince(t0);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    return -1;
}

// Sockets that send a request's headers and stop.
std::vector<std::unique_ptr<Connection>> stuckBodies(int port, const char *from, int count, qint64 announced)
{
    std::vector<std::unique_ptr<Connection>> out;
    for (int i = 0; i < count; ++i) {
        auto c = std::make_unique<Connection>(port, from);
        if (c->open() && c->sendAll(Connection::head("AA_LinkSrv", announced)))
            out.push_back(std::move(c));
    }
    return out;
}

int http()
{
    Server s;
    if (!s.start())
        return 1;
    {
        auto announced = stuckBodies(s.port, "127.0.0.1", 2, 134217728);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        int status = 0;
        const double t = secondsUntilAnswered(s.port, "127.0.0.3", 70, &status);
        std::printf("%-44s %7.2f s | first answer %d\n", "http: two 128 MiB announcements, then a POST", t, status);
    }
    {
        auto first = stuckBodies(s.port, "127.0.0.1", 384, 1000);
        auto second = stuckBodies(s.port, "127.0.0.2", 128, 1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        int status = 0;
        const double t = secondsUntilAnswered(s.port, "127.0.0.3", 70, &status);
        std::printf("%-44s %7.2f s | first answer %d\n", "http: 384 + 128 stuck bodies, then a POST", t, status);
        std::fflush(stdout);
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    s.memory.resetPeak();
    const QByteArray big =
        QByteArrayLiteral("{\"loginflag\":\"0\",\"cltpwd\":\"") + QByteArray(120 * 1000 * 1000, 'A') + QByteArrayLiteral("\"}");
    {
        Connection c(s.port, {}, 120);
        QByteArray answer;
        const auto t0 = Clock::now();
        const bool ok = c.post("AA_LinkSrv", big, {}, &answer);
        std::printf("%-44s %7.2f s | %d\n", "http: one 120 MB body", secondsSince(t0), ok ? c.status() : -1);
    }
    s.memory.resetPeak();
    std::vector<std::thread> senders;
    std::atomic<int> answered = 0, refused = 0;
    const auto t0 = Clock::now();
    for (int i = 0; i < 13; ++i) {
        senders.emplace_back([&] {
            Connection c(s.port, {}, 120);
            QByteArray answer;
            if (c.post("AA_LinkSrv", big, {}, &answer))
                ++(c.status() == 200 ? answered : refused);
        });
    }
    for (std::thread &t : senders)
        t.join();
    Outcome o{secondsSince(t0), QStringLiteral("%1 answered, %2 refused").arg(int(answered)).arg(int(refused))};
    report("http: 13 complete 120 MB bodies at once", o, s.memory);
    // one after another: each sent in full before the next begins, the
    // answers read at the end
    s.memory.resetPeak();
    const std::string request = Connection::head("AA_LinkSrv", big.size()) + big.toStdString();
    std::vector<std::unique_ptr<Connection>> sent;
    const auto t1 = Clock::now();
    for (int i = 0; i < 13; ++i) {
        auto c = std::make_unique<Connection>(s.port, std::string(), 120);
        if (c->open() && c->sendAll(request))
            sent.push_back(std::move(c));
    }
    int backToBack = 0;
    for (auto &c : sent) {
        QByteArray answer;
        backToBack += c->readAnswer(&answer) && c->status() == 200;
    }
    report("http: 13 complete 120 MB bodies back to back",
           Outcome{secondsSince(t1), QStringLiteral("%1 answered").arg(backToBack)}, s.memory);
    const Outcome after = timedRead(s, 1, s.tokenAdmin, QString());
    report("http: admin's read afterwards", after, s.memory);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QByteArray which = argc > 1 ? QByteArray(argv[1]) : QByteArrayLiteral("expr,like,http");
    int status = 0;
    for (const QByteArray &name : which.split(',')) {
        if (name == "expr")
            status |= expr();
        else if (name == "like")
            status |= like();
        else if (name == "http")
            status |= http();
    }
    return status;
}
