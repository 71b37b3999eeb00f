// Load on the stand-in server: N concurrent clients sign in together, then
// read pages and insert notes for a fixed time (signing in again every 200
// requests), each over its own kept-alive connection.
// Prints requests per second, read and insert latency (p50/p99), sign-in
// latency (p50/max), errors, and afterwards counts the notes in the
// database: every acknowledged insert must be there exactly once.
//   bench_devserver_load [seconds per run, default 10] [client counts, default 20,50,100]
// Each run gets a fresh server with the demonstration data.
#include <QByteArray>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "raw_http.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>
#include <sqlite3.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// An answer that isn't JSON, or whose "result" is missing or empty, gives an empty object here,
// because Qt's JSON accessors return undefined or empty values instead of failing.
QJsonObject firstResult(const QByteArray &answer)
{
    return QJsonDocument::fromJson(answer).object().value(QStringLiteral("result")).toArray().at(0).toObject();
}

// One client thread fills one Samples without locking; runOnce merges them after joining the
// threads, so nothing here needs to be atomic.
struct Samples {
    std::vector<double> read, insert, signIn;  // milliseconds
    long requests = 0;
    // Counts posts without an answer as well as answers that carry a refusal.
    long errors = 0;
    std::vector<std::string> acknowledged;  // titles of inserted notes
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

struct Operator {
    int id;
    const char *password;
};
constexpr Operator kOperators[] = {{1, "admin123"}, {2, "zw123456"}, {3, "ln123456"}};

// The timed phase starts once every client has signed in.
struct StartLine {
    std::atomic<int> ready = 0;
    std::atomic<bool> go = false;
    // Not atomic: runOnce writes it before setting go, and clients read it after seeing go, which
    // orders the two accesses.
    Clock::time_point stop;
};

// Body of one client thread. It signs in, reports ready, waits for go, then mixes reads and
// inserts until the stop time. The connection, token and random generator are its own; only line
// is shared with other clients.
void client(int port, int index, int runTag, StartLine *line, Samples *out)
{
    Connection c(port);
    // Clients share the three operators in turn: clients 0, 3, 6 and so on sign in as operator 1.
    // Their loginguid, built from the index, tells them apart.
    const Operator op = kOperators[index % 3];
    // A fixed seed per client and run makes the sequence of choices repeatable, while clients
    // differ from one another.
    std::mt19937 random(unsigned(index * 7919 + runTag));
    std::string token;
    // Captures token by reference, so the first sign-in goes out with an empty token and later
    // calls carry the current one. A post without an answer counts as a request and an error but
    // leaves no latency sample.
    auto timed = [&](const char *method, const QJsonObject &body, std::vector<double> *into, QJsonObject *result) {
        const auto t0 = Clock::now();
        QByteArray answer;
        const bool ok = c.post(method, QJsonDocument(body).toJson(QJsonDocument::Compact), token, &answer);
        // Taken before the answer is parsed, so the client's own parsing isn't part of the
        // latency.
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        ++out->requests;
        if (!ok) {
            ++out->errors;
            return false;
        }
        into->push_back(ms);
        *result = firstResult(answer);
        return true;
    };
    auto head = [&] {
        QJsonObject o;
        o.insert(QStringLiteral("loginflag"), QStringLiteral("0"));
        o.insert(QStringLiteral("accountid"), 1);
        o.insert(QStringLiteral("opid"), op.id);
        return o;
    };
    auto signIn = [&] {
        QJsonObject o;
        o.insert(QStringLiteral("loginflag"), QStringLiteral("0"));
        o.insert(QStringLiteral("accountid"), 1);
        o.insert(QStringLiteral("loginguid"), QStringLiteral("bench-%1").arg(index));
        o.insert(QStringLiteral("loginstatus"), 1);
        o.insert(QStringLiteral("oldopid"), op.id);
        o.insert(QStringLiteral("newopid"), op.id);
        o.insert(QStringLiteral("pwd"), QString::fromLatin1(op.password));
        QJsonObject r;
        if (!timed("XT_LoginUser", o, &out->signIn, &r) || r.value(QStringLiteral("myresult")).toInt() != 0) {
            ++out->errors;
            return false;
        }
        token = r.value(QStringLiteral("sessiontoken")).toString().toStdString();
        return true;
    };
    const bool signedIn = signIn();
    // Also reached after a failed sign-in; otherwise runOnce would wait forever for the full
    // count.
    ++line->ready;
    while (!line->go)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!signedIn)
        return;
    // Drops the first sign-in from the request rate. A client that failed it has already returned,
    // so its errors stay in the total.
    out->requests = 0;
    out->errors = 0;
    static const char *const tables[] = {"v_oa_note", "v_aa_stafflist", "aa_unit", "v_oa_callboard"};
    // The deadline is checked between iterations, so a request under way at the stop time still
    // completes and is counted.
    for (int n = 1; Clock::now() < line->stop; ++n) {
        QJsonObject r;
        // This sign-in comes on top of the iteration's read or insert, and a failure ends the
        // client for the rest of the run.
        if (n % 200 == 0 && !signIn())
            return;
        // About one request in five is an insert.
        if (random() % 5 == 0) {
            // Run, client and iteration make the title unique, for example bench-20-3-17, so
            // finding it twice in the database means that one insert was stored twice. It holds no
            // quote or percent sign, so it can go into the SQL text and through arg() unchanged.
            const std::string title = "bench-" + std::to_string(runTag) + "-" + std::to_string(index) + "-"
                + std::to_string(n);
            QJsonObject o = head();
            o.insert(QStringLiteral("tbname"), QStringLiteral("oa_note"));
            o.insert(QStringLiteral("fldname"), QStringLiteral("title,content,flag,opdate,opid"));
            o.insert(QStringLiteral("fldcontent"), QStringLiteral("'%1','load',1,'2024-12-25 10:00:00',%2")
                                                       .arg(QString::fromStdString(title))
                                                       .arg(op.id));
            o.insert(QStringLiteral("condition"), QStringLiteral("title='%1'").arg(QString::fromStdString(title)));
            o.insert(QStringLiteral("repeat"), QStringLiteral("标题"));
            o.insert(QStringLiteral("tbid"), QStringLiteral("noteid"));
            o.insert(QStringLiteral("billflag"), 0);
            o.insert(QStringLiteral("billid"), 0);
            o.insert(QStringLiteral("referbillid"), 0);
            // Without an answer it is unknown whether the note was stored, so its title isn't
            // recorded and the later check ignores it.
            if (!timed("AA_Insert1", o, &out->insert, &r))
                continue;
            if (r.value(QStringLiteral("msg")).toString().isEmpty())
                out->acknowledged.push_back(title);
            else
                ++out->errors;
        } else {
            QJsonObject o = head();
            o.insert(QStringLiteral("flag"), 1);
            o.insert(QStringLiteral("tablename"), QString::fromLatin1(tables[random() % 4]));
            o.insert(QStringLiteral("fldname"), QStringLiteral("*"));
            o.insert(QStringLiteral("sort"), QString());
            o.insert(QStringLiteral("curpage"), int(random() % 3) + 1);
            o.insert(QStringLiteral("condition"), QString());
            // timed has already counted a missing answer; this adds the answers that carry a
            // message.
            if (timed("AA_GetPackData", o, &out->read, &r) && !r.value(QStringLiteral("msg")).toString().isEmpty())
                ++out->errors;
        }
    }
}

// Notes of the run in the database, by title.
bool countNotes(const QString &dbPath, int runTag, std::vector<std::pair<std::string, int>> *rows)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return false;
    sqlite3_stmt *st = nullptr;
    // The hyphen after the tag keeps run 2 from matching titles of run 20.
    const std::string sql = "select title, count(*) from oa_note where title like 'bench-" + std::to_string(runTag)
        + "-%' group by title";
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW)
        rows->emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), sqlite3_column_int(st, 1));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return true;
}

// Returns 1 when the server doesn't start or the database can't be read. Lost or duplicated
// inserts are printed but don't change the result.
int runOnce(int clients, int seconds)
{
    // Declared before the server process, so it is destroyed after it and the directory outlives
    // the process using it.
    QTemporaryDir dir;
    const QString dbPath = dir.filePath(QStringLiteral("bench.db"));
    QProcess server;
    const int port = startDevserver(server, QStringLiteral(DEVSERVER_BIN), dbPath);
    if (port == 0)
        return 1;
    const int runTag = clients;
    // Sized before the threads start and not resized afterwards, since each thread keeps a pointer
    // to its element.
    std::vector<Samples> samples(static_cast<size_t>(clients));
    std::vector<std::thread> threads;
    StartLine line;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back(client, port, i, runTag, &line, &samples[size_t(i)]);
    while (line.ready < clients)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto start = Clock::now();
    // Must be set before go, which releases the clients to read it.
    line.stop = start + std::chrono::seconds(seconds);
    line.go = true;
    for (std::thread &t : threads)
        t.join();
    // Measured after the joins, so the time spent finishing the last requests is included along
    // with those requests.
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    // The server is asked to end before its database is counted, with up to ten seconds to do so.
    server.terminate();
    server.waitForFinished(10000);

    Samples all;
    for (const Samples &s : samples) {
        all.read.insert(all.read.end(), s.read.begin(), s.read.end());
        all.insert.insert(all.insert.end(), s.insert.begin(), s.insert.end());
        all.signIn.insert(all.signIn.end(), s.signIn.begin(), s.signIn.end());
        all.acknowledged.insert(all.acknowledged.end(), s.acknowledged.begin(), s.acknowledged.end());
        all.requests += s.requests;
        all.errors += s.errors;
    }
    std::vector<std::pair<std::string, int>> stored;
    if (!countNotes(dbPath, runTag, &stored)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(dbPath));
        return 1;
    }
    std::sort(all.acknowledged.begin(), all.acknowledged.end());
    long lost = 0, duplicated = 0;
    for (const std::string &title : all.acknowledged) {
        // The comparison looks at titles alone, so the 0 in the searched pair has no effect.
        const auto it = std::lower_bound(stored.begin(), stored.end(), std::make_pair(title, 0),
                                         [](const auto &a, const auto &b) { return a.first < b.first; });
        if (it == stored.end() || it->first != title)
            ++lost;
        else if (it->second > 1)
            duplicated += it->second - 1;
    }
    // requests/s and errors count the timed phase; sign-in figures cover the
    // first sign-in of every client too
    std::printf("%3d clients: %7.0f requests/s | read p50 %6.1f ms p99 %6.1f ms | insert p50 %6.1f ms p99 %6.1f ms | "
                "sign-in p50 %6.0f ms max %6.0f ms | errors %ld | inserts acknowledged %zu, lost %ld, duplicated %ld\n",
                clients, double(all.requests) / elapsed, percentile(all.read, 0.5), percentile(all.read, 0.99),
                percentile(all.insert, 0.5), percentile(all.insert, 0.99), percentile(all.signIn, 0.5),
                percentile(all.signIn, 1.0), all.errors, all.acknowledged.size(), lost, duplicated);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Text that isn't a number becomes 0 and is then raised to one second; the client counts below
    // are treated the same way.
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    QList<int> counts = {20, 50, 100};
    if (argc > 2) {
        counts.clear();
        for (const QByteArray &n : QByteArray(argv[2]).split(','))
            counts.append(std::max(1, n.toInt()));
    }
    int status = 0;
    for (int n : counts)
        status |= runOnce(n, seconds);
    // Nonzero if any run failed, though the remaining runs are still carried out.
    return status;
}
