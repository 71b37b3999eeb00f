// The client's road for a data-set answer, timed from the answer body to the
// typed table: ServerReply::parse, then DecodeDataContent (the Base64 member
// decoded where it lies, then read into the table). Beside it, in the same
// run and in turns, the peer: Base64 decode of the same member into a reused
// buffer and simdjson's DOM parse of the JSON with a reused parser.
//
// Two answers: one made here (`rows` rows of 30 columns: numbers, decimals,
// dates, Chinese text, memos) in the stand-in server's envelope, and the
// contract list the stand-in server sends for every contract ("全部" with
// the default layout's columns), fetched from a server started here.
//
//   bench_dataset_decode [rows=100000] [runs=15] [contracts=20000] [--answer FILE] [--save FILE]
//                        [profile | profile-peer]
//
// Each answer is read in two cases, each in a process of its own: the
// previous table freed just before the run, and the previous table alive
// during the run, as in the client, where the new table takes fresh pages.
// For each: min and median time of both roads, their ratio, page faults a
// run, and what is still resident once everything is freed.
//
// contracts=0 skips the server; --answer reads an answer body saved before
// (--save writes the fetched one); "profile" runs only the client's road
// over the last answer, "profile-peer" only the peer, for a profiler (with
// callgrind: --toggle-collect='*OurRoad::run*' or '*PeerRoad::run*'). The allocator is set as the
// client sets it at start (SetLargeBlockPolicy), nothing more: the road runs as it runs in the client.
#include <QMetaType> // before decimal.h, which uses Q_DECLARE_METATYPE
#include "bench/bench_support.h"
#include "core/server_request.h"
#include "platform/data/base64.h"
#include "platform/data/dataset_codec.h"
#include "platform/data/memtable.h"
#include "platform/net/server_reply.h"
#include "platform/os/heap_policy.h"
#ifdef DEVSERVER_BIN
#include "platform/net/http_client.h"
#include "platform/net/json_request.h"
#include "contracts/pact_grids.h"
#include "core/globals.h"
#include "core/grid_layout.h"
#include "core/rights.h"
#include "tests/support/devserver_process.h"
#include "tests/support/devserver_session.h"
#endif

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>

#include <simdjson.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <malloc.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

double cpuNow()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double wallNow()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double minimum(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

// ------------------------------------------------------------ made answer

const char16_t kHan[] = u"合同编号客户名称产品规格型号单位数量金额备注说明北京上海广州深圳有限公司科技发展贸易工程建设"
                        u"销售采购服务技术咨询设备材料运输安装维修质量保证付款方式结算日期交货地点签订执行完成审核批准"
                        u"财务部门经理业务员张王李赵刘陈杨黄周吴徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾萧田董潘";

QString han(QRandomGenerator &rng, int n)
{
    QString s(n, Qt::Uninitialized);
    const int pool = int(std::size(kHan)) - 1;
    for (int i = 0; i < n; ++i)
        s[i] = QChar(kHan[rng.bounded(pool)]);
    return s;
}

QString memo(QRandomGenerator &rng, int n)
{
    QString s;
    s.reserve(n + 16);
    while (s.size() < n) {
        s += han(rng, 4 + rng.bounded(8));
        switch (rng.bounded(4)) {
        case 0: s += QStringLiteral("，"); break;
        case 1: s += QString::number(rng.bounded(10000)); break;
        case 2: s += QStringLiteral("。"); break;
        default: s += QStringLiteral(" ABC-") + QString::number(rng.bounded(100)); break;
        }
    }
    return s;
}

MemTable makeTable(int rows)
{
    std::vector<ColumnDef> cols = {
        {QStringLiteral("pactid"), FieldType::Int32},        {QStringLiteral("billid"), FieldType::Int64},
        {QStringLiteral("billtype"), FieldType::SByte},      {QStringLiteral("qty"), FieldType::Int32},
        {QStringLiteral("opid"), FieldType::Int32},          {QStringLiteral("useflag"), FieldType::Int16},
        {QStringLiteral("amt"), FieldType::Currency},        {QStringLiteral("price"), FieldType::BCD},
        {QStringLiteral("taxamt"), FieldType::Currency},     {QStringLiteral("taxrate"), FieldType::FmtBCD},
        {QStringLiteral("billdate"), FieldType::Date},       {QStringLiteral("startdate"), FieldType::Date},
        {QStringLiteral("enddate"), FieldType::Date},        {QStringLiteral("updatetime"), FieldType::DateTime},
        {QStringLiteral("opdate"), FieldType::DateTime},     {QStringLiteral("checktime"), FieldType::TimeStamp},
        {QStringLiteral("tablecode"), FieldType::AnsiString, 30}, {QStringLiteral("name"), FieldType::WideString, 100},
        {QStringLiteral("by_jcompany"), FieldType::WideString, 100},
        {QStringLiteral("by_ycompany"), FieldType::WideString, 100},
        {QStringLiteral("by_department"), FieldType::WideString, 50},
        {QStringLiteral("by_op"), FieldType::WideString, 20}, {QStringLiteral("remark"), FieldType::Memo},
        {QStringLiteral("content"), FieldType::WideMemo},    {QStringLiteral("pactflag"), FieldType::Boolean},
        {QStringLiteral("checkflag"), FieldType::Boolean},   {QStringLiteral("warrantyflag"), FieldType::Boolean},
        {QStringLiteral("weight"), FieldType::Double},       {QStringLiteral("rate"), FieldType::Double},
        {QStringLiteral("score"), FieldType::Double},
    };
    cols[7].precision = 18;
    cols[7].scale = 2;
    cols[9].precision = 18;
    cols[9].scale = 6;

    MemTable t;
    t.setColumns(cols);
    t.reserve(rows);
    QRandomGenerator rng(20231114);
    const qint64 day0 = QDate(2015, 1, 1).toJulianDay();
    for (int r = 0; r < rows; ++r) {
        const int s = t.appendRawRow();
        t.setIntRaw(s, 0, r + 1);
        t.setIntRaw(s, 1, Q_INT64_C(202300000000) + r);
        t.setIntRaw(s, 2, rng.bounded(2));
        t.setIntRaw(s, 3, rng.bounded(100000));
        t.setIntRaw(s, 4, rng.bounded(500));
        t.setIntRaw(s, 5, 1);
        t.setIntRaw(s, 6, qint64(rng.bounded(100000000)) * 100);
        t.setIntRaw(s, 7, rng.bounded(1000000));
        if (r % 10)
            t.setIntRaw(s, 8, rng.bounded(10000000));
        t.setIntRaw(s, 9, rng.bounded(170001));
        const qint64 d = day0 + rng.bounded(3000);
        t.setIntRaw(s, 10, d);
        t.setIntRaw(s, 11, d + rng.bounded(30));
        if (r % 7)
            t.setIntRaw(s, 12, d + 365);
        const qint64 ms = rng.bounded(86400) * 1000;
        t.setIntRaw(s, 13, d * 86400000 + ms);
        t.setIntRaw(s, 14, d * 86400000 + ms + rng.bounded(1000));
        if (r % 5)
            t.setIntRaw(s, 15, (d + 1) * 86400000);
        t.setTextRaw(s, 16, QStringLiteral("HT%1-%2").arg(2015 + r % 9).arg(r, 6, 10, QLatin1Char('0')));
        t.setTextRaw(s, 17, QString(han(rng, 4 + rng.bounded(7)) + QStringLiteral("合同")));
        t.setTextRaw(s, 18, QString(han(rng, 4 + rng.bounded(4)) + QStringLiteral("公司")));
        t.setTextRaw(s, 19, QString(han(rng, 4 + rng.bounded(4)) + QStringLiteral("公司")));
        t.setTextRaw(s, 20, QString(han(rng, 2) + QStringLiteral("部")));
        t.setTextRaw(s, 21, han(rng, 2 + rng.bounded(2)));
        if (r % 3)
            t.setTextRaw(s, 22, memo(rng, 5 + rng.bounded(20)));
        if (r % 4 == 0)
            t.setTextRaw(s, 23, memo(rng, 10 + rng.bounded(40)));
        t.setIntRaw(s, 24, rng.bounded(2));
        t.setIntRaw(s, 25, rng.bounded(2));
        if (r % 2)
            t.setIntRaw(s, 26, rng.bounded(2));
        t.setFloatRaw(s, 27, rng.generateDouble() * 1000);
        t.setFloatRaw(s, 28, double(rng.bounded(10000)) / 100);
        t.setFloatRaw(s, 29, rng.generateDouble());
    }
    return t;
}

// The data set in the envelope the stand-in server writes around it.
QByteArray madeAnswer(int rows)
{
    const MemTable table = makeTable(rows);
    return QByteArrayLiteral(R"({"result":[{"datacontent":")") + DatasetCodec::encodeBase64(table)
           + QByteArrayLiteral(R"(","datacount":)") + QByteArray::number(rows)
           + QByteArrayLiteral(R"(,"datapage":1,"msg":""}]})");
}

// ------------------------------------------------------------ real answer

#ifdef DEVSERVER_BIN

// The answer to the contract list's "全部" as the list window asks for it:
// the default layout's columns, every contract, in key order.
QByteArray fetchContractList(int contracts, QString *why)
{
    DevserverProcess server;
    if (!server.start(QStringLiteral(DEVSERVER_BIN), {QStringLiteral("--demo-size"), QString::number(contracts)}, 600000)) {
        *why = QStringLiteral("the stand-in server did not start:\n") + server.output();
        return {};
    }
    EditSession().AppPath = QStringLiteral(STAGE_DIR);
    if (const QString refused = DevserverSignIn(server); !refused.isEmpty()) {
        *why = QStringLiteral("sign-in refused: ") + refused;
        return {};
    }
    HttpClient client;
    const std::vector<GridLayoutRow> layout = LoadGridCfg(PactGridSpecs()[0].layoutName, true, client).rows;
    const PactGridBuild grid = BuildMasterColumns(layout, PactGridContext());
    JsonRequest q = ServerRequestHead();
    q.addInt(QStringLiteral("flag"), 0);
    q.addString(QStringLiteral("tablename"), QStringLiteral("v_aa_pactlist a"));
    q.addString(QStringLiteral("fldname"), grid.fields);
    q.addString(QStringLiteral("sort"), QStringLiteral("a.pactid asc"));
    q.addInt(QStringLiteral("curpage"), 1);
    q.addString(QStringLiteral("condition"), QStringLiteral("1=1") + PactScopeCondition());
    client.setHeader(SessionTokenHeader, Session().SessionToken.toLatin1());
    HttpResult res = client.post(Session().SrvUrl + QStringLiteral("AA_GetPackData/"), q.toJson());
    if (!res.ok)
        *why = res.errorText;
    return res.ok ? std::move(res.body) : QByteArray();
}
#else
QByteArray fetchContractList(int, QString *why)
{
    *why = QStringLiteral("built without the stand-in server: give an answer with --answer, or contracts 0");
    return {};
}
#endif

// ------------------------------------------------------------ the two roads

struct Answer {
    Answer(const char *n, QByteArray b) : name(n), body(std::move(b)) {}
    const char *name;
    QByteArray body;
    std::string_view base64; // the "datacontent" member in `body`, for the peer
    size_t base64Offset = 0;
    double jsonMb = 0;
    int rows = 0;
};

// Finds the data set member in the answer (the reply shares the body).
bool locate(Answer &a, QString *why)
{
    const ServerReply reply = ServerReply::parse(a.body);
    const std::string_view b64 = reply.utf8(u"datacontent");
    if (!reply.isValid() || b64.empty()) {
        *why = QStringLiteral("no data set in the answer: ") + reply.errorText() + reply.text(u"msg");
        return false;
    }
    if (b64.data() < a.body.constData() || b64.data() + b64.size() > a.body.constData() + a.body.size()) {
        *why = QStringLiteral("the reply copied the answer body");
        return false;
    }
    a.base64 = b64;
    a.base64Offset = size_t(b64.data() - a.body.constData());
    return true;
}

// The row count and the size of the JSON, without a decode: this process
// stays as it was for the children that time the roads.
bool prepare(Answer &a, QString *why)
{
    const ServerReply reply = ServerReply::parse(a.body);
    bool ok = false;
    a.rows = reply.intValue(u"datacount", &ok);
    std::vector<char> json(Base64::maxDecodedSize(a.base64.size()));
    const std::ptrdiff_t n = Base64::decodeTo(a.base64, json.data());
    if (!ok || n < 0) {
        *why = QStringLiteral("no row count or no valid Base64 in the answer");
        return false;
    }
    a.jsonMb = double(n) / 1e6;
    return true;
}

// A fresh answer body as the transfer hands it over: filled, resident.
QByteArray freshBody(const Answer &a)
{
    QByteArray b(a.body.size(), Qt::Uninitialized);
    std::memcpy(b.data(), a.body.constData(), size_t(a.body.size()));
    return b;
}

long minorFaults()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_minflt;
}

// One timed run: wall and CPU time of the whole road, CPU time of its first
// part, and the page faults of memory touched for the first time.
struct Sample {
    double wall = 0, cpu = 0, firstCpu = 0;
    long faults = 0;
};

struct Samples {
    std::vector<double> wall, cpu, firstCpu, faults;
    void add(const Sample &s)
    {
        wall.push_back(s.wall);
        cpu.push_back(s.cpu);
        firstCpu.push_back(s.firstCpu);
        faults.push_back(double(s.faults));
    }
};

// What the client does with the answer body of a data-set request. The
// reply holds the body; the client frees it once the table is read.
struct OurRoad {
    ServerReply reply;
    MemTable table;
    Sample run(QByteArray body)
    {
        Sample s;
        const long f0 = minorFaults();
        const double w0 = wallNow(), c0 = cpuNow();
        reply = ServerReply::parse(std::move(body));
        s.firstCpu = cpuNow() - c0;
        QString error;
        if (!reply.isValid() || !DecodeDataContent(reply, table, &error)) {
            std::fprintf(stderr, "decode failed: %s%s\n", qPrintable(reply.errorText()), qPrintable(error));
            std::abort();
        }
        s.cpu = cpuNow() - c0;
        s.wall = wallNow() - w0;
        s.faults = minorFaults() - f0;
        return s;
    }
    // the reply and the table are freed outside the timing
    void release()
    {
        table = MemTable();
        reply = ServerReply();
    }
};

struct PeerRoad {
    simdjson::dom::parser parser;
    std::vector<char> buf;
    size_t sink = 0;
    Sample run(std::string_view base64)
    {
        Sample s;
        const long f0 = minorFaults();
        const double w0 = wallNow(), c0 = cpuNow();
        buf.resize(Base64::maxDecodedSize(base64.size()) + simdjson::SIMDJSON_PADDING);
        const std::ptrdiff_t n = Base64::decodeTo(base64, buf.data());
        s.firstCpu = cpuNow() - c0;
        simdjson::dom::element root;
        if (n < 0 || parser.parse(buf.data(), size_t(n), false).get(root))
            std::abort();
        sink += size_t(root.type());
        s.cpu = cpuNow() - c0;
        s.wall = wallNow() - w0;
        s.faults = minorFaults() - f0;
        return s;
    }
};

// Runs f in a forked child, which prints its own figures; the parent stays
// as it was (nothing decoded), so every child starts from the same state.
void inChild(const std::function<void()> &f)
{
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        f();
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    if (pid > 0)
        waitpid(pid, &status, 0);
}

// Memory of f in a forked child: its peak above what the child held with
// the inputs made resident (the peak counter reset then), and what is still
// resident once `after` has freed the inputs and f's results, above what the
// child held before making the inputs. -1 when the system gives no peak reset.
struct Memory {
    double peakMb = -1, keptMb = -1;
};

Memory childMemory(const std::function<void()> &before, const std::function<void()> &f, const std::function<void()> &after)
{
    int pipefd[2];
    if (pipe(pipefd) != 0)
        return {};
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipefd[0]);
        const long rss0 = StatusKb("VmRSS:");
        before();
        bool reset = false;
        if (FILE *c = std::fopen("/proc/self/clear_refs", "w")) {
            reset = std::fputs("5", c) >= 0;
            reset = std::fclose(c) == 0 && reset;
        }
        const long rss = StatusKb("VmRSS:");
        f();
        const long hwm = StatusKb("VmHWM:");
        after();
        const long left = StatusKb("VmRSS:");
        Memory m;
        if (reset && rss0 > 0 && rss > 0 && hwm > 0 && left > 0)
            m = {double(hwm - rss) / 1024.0, double(left - rss0) / 1024.0};
        if (write(pipefd[1], &m, sizeof m) != sizeof m)
            _exit(1);
        _exit(0);
    }
    close(pipefd[1]);
    Memory m;
    if (read(pipefd[0], &m, sizeof m) != sizeof m)
        m = Memory();
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return m;
}

// Memory of both roads, measured before this process decodes anything: as in
// a client that receives its first big answer.
struct Peaks {
    Memory ours, peer;
};

Peaks measurePeaks(const Answer &a)
{
    Peaks p;
    QByteArray body;
    OurRoad ours;
    p.ours = childMemory([&] { body = freshBody(a); }, [&] { ours.run(std::move(body)); }, [&] { ours.release(); });
    // the peer decodes the member as it lies in the answer
    std::string_view base64;
    QByteArray peerBody;
    PeerRoad peer;
    p.peer = childMemory(
        [&] {
            peerBody = freshBody(a);
            base64 = std::string_view(peerBody.constData() + a.base64Offset, a.base64.size());
        },
        [&] { peer.run(base64); },
        [&] {
            peer = PeerRoad();
            peerBody = QByteArray();
        });
    return p;
}

// Two cases. "freed": the previous table is freed just before each run, so
// the allocator may hand its pages straight back. "alive": the previous
// table lives on while the next answer is read, as in a window that swaps
// in its new table once it is read; the one before it is freed before the
// run. The peer in the same case: one parser reused; with its previous
// result alive, two parsers in turns, each reused every other run.
enum class Case { Freed, Alive };

void runCase(const Answer &a, Case c, int runs)
{
    const long rss0 = StatusKb("VmRSS:");
    OurRoad ours[2];
    PeerRoad peer[2];
    const int kept = c == Case::Alive ? 2 : 1;
    auto ourRun = [&](int i) {
        OurRoad &road = ours[i % kept];
        QByteArray body = freshBody(a);
        road.release();
        const Sample s = road.run(std::move(body));
        road.reply = ServerReply(); // the client frees the body once the table is read
        return s;
    };
    // untimed rounds: code warm, the peer's buffers made
    for (int i = 0; i < kept; ++i) {
        ourRun(i);
        peer[i].run(a.base64);
    }
    Samples o, p;
    for (int i = 0; i < runs; ++i) {
        o.add(ourRun(i));
        p.add(peer[i % kept].run(a.base64));
    }
    for (PeerRoad &r : peer)
        r = PeerRoad();
    for (OurRoad &r : ours)
        r.release();
    const long left = StatusKb("VmRSS:");

    std::printf("  %s\n", c == Case::Alive ? "case: old table alive during the run (the peer's previous result alive too)"
                                           : "case: old table freed just before the run");
    const double om = minimum(o.wall), oM = median(o.wall), pm = minimum(p.wall), pM = median(p.wall);
    std::printf("    wall ms (min / median): ours %.1f / %.1f, peer %.1f / %.1f, ratio %.2f / %.2f (goal <= 1.5: %s)\n",
                om * 1000, oM * 1000, pm * 1000, pM * 1000, om / pm, oM / pM,
                std::max(om / pm, oM / pM) <= 1.5 ? "met" : "NOT met");
    std::printf("    CPU ms (min / median): ours %.1f / %.1f, of which ServerReply::parse %.1f / %.1f; "
                "peer %.1f / %.1f, of which Base64 %.1f / %.1f; ratio %.2f / %.2f\n",
                minimum(o.cpu) * 1000, median(o.cpu) * 1000, minimum(o.firstCpu) * 1000, median(o.firstCpu) * 1000,
                minimum(p.cpu) * 1000, median(p.cpu) * 1000, minimum(p.firstCpu) * 1000, median(p.firstCpu) * 1000,
                minimum(o.cpu) / minimum(p.cpu), median(o.cpu) / median(p.cpu));
    std::printf("    page faults per run (min / median): ours %.0f / %.0f, peer %.0f / %.0f\n", minimum(o.faults),
                median(o.faults), minimum(p.faults), median(p.faults));
    if (rss0 > 0 && left > 0)
        std::printf("    resident above the start once every table, reply and parser is freed: %.1f MB (goal <= 32: %s)\n",
                    double(left - rss0) / 1024.0, double(left - rss0) / 1024.0 <= 32 ? "met" : "NOT met");
}

void measure(const Answer &a, const Peaks &peaks, int runs)
{
    std::printf("\n%s: %d rows, answer %.1f MB, data set JSON %.1f MB, %d runs in turns\n", a.name, a.rows,
                double(a.body.size()) / 1e6, a.jsonMb, runs);
    if (peaks.ours.peakMb < 0) {
        std::printf("  memory: not measurable here (no peak reset through /proc/self/clear_refs)\n");
    } else {
        std::printf("  first answer of a process: peak above the answer body ours %.1f MB = %.2f x JSON "
                    "(goal <= 2: %s), peer %.1f MB = %.2f x JSON\n",
                    peaks.ours.peakMb, peaks.ours.peakMb / a.jsonMb, peaks.ours.peakMb / a.jsonMb <= 2 ? "met" : "NOT met",
                    peaks.peer.peakMb, peaks.peer.peakMb / a.jsonMb);
        std::printf("  resident above the start once that reply and table are freed: ours %.1f MB (goal <= 32: %s), "
                    "peer %.1f MB\n",
                    peaks.ours.keptMb, peaks.ours.keptMb <= 32 ? "met" : "NOT met", peaks.peer.keptMb);
    }
    // each case in a process of its own, from the same start
    inChild([&] { runCase(a, Case::Freed, runs); });
    inChild([&] { runCase(a, Case::Alive, runs); });
}

} // namespace

int main(int argc, char **argv)
{
    SetLargeBlockPolicy();
    QCoreApplication app(argc, argv);
    std::vector<const char *> pos;
    QString answerFile, saveFile;
    bool profile = false, profilePeer = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--answer") == 0 && i + 1 < argc)
            answerFile = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--save") == 0 && i + 1 < argc)
            saveFile = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "profile") == 0)
            profile = true;
        else if (std::strcmp(argv[i], "profile-peer") == 0)
            profile = profilePeer = true;
        else
            pos.push_back(argv[i]);
    }
    const int rows = pos.size() > 0 ? std::max(0, std::atoi(pos[0])) : 100000;
    const int runs = pos.size() > 1 ? std::max(1, std::atoi(pos[1])) : 15;
    const int contracts = pos.size() > 2 ? std::max(0, std::atoi(pos[2])) : 20000;

    std::vector<Answer> answers;
    if (rows > 0)
        answers.emplace_back("made data set (30 columns)", madeAnswer(rows));
    if (!answerFile.isEmpty()) {
        QFile f(answerFile);
        if (!f.open(QIODevice::ReadOnly)) {
            std::printf("cannot read %s\n", qPrintable(answerFile));
            return 1;
        }
        answers.emplace_back("saved answer", f.readAll());
    } else if (contracts > 0) {
        QString why;
        QByteArray body = fetchContractList(contracts, &why);
        if (body.isEmpty()) {
            std::printf("%s\n", qPrintable(why));
            return 1;
        }
        answers.emplace_back("contract list from the stand-in server", std::move(body));
    }
    if (!saveFile.isEmpty() && !answers.empty()) {
        QFile f(saveFile);
        if (!f.open(QIODevice::WriteOnly) || f.write(answers.back().body) != answers.back().body.size()) {
            std::printf("cannot write %s\n", qPrintable(saveFile));
            return 1;
        }
    }
    for (Answer &a : answers) {
        QString why;
        if (!locate(a, &why) || !prepare(a, &why)) {
            std::printf("%s: %s\n", a.name, qPrintable(why));
            return 1;
        }
    }
    // memory first, before this process has decoded anything; what making
    // the answers freed goes back to the system, else the children would
    // find it resident and their peaks would look smaller
    malloc_trim(0);
    std::vector<Peaks> peaks;
    if (!profile)
        for (const Answer &a : answers)
            peaks.push_back(measurePeaks(a));
    if (answers.empty())
        return 0;

    if (profile) {
        OurRoad ours;
        PeerRoad peer;
        for (int i = 0; i < runs; ++i) {
            if (profilePeer) {
                peer.run(answers.back().base64);
                continue;
            }
            ours.run(freshBody(answers.back()));
            ours.release();
        }
        return 0;
    }
    std::printf("bench_dataset_decode: the client's road from the answer body to the typed table, "
                "against Base64 decode + simdjson DOM parse of the same data set\n");
    for (size_t i = 0; i < answers.size(); ++i)
        measure(answers[i], peaks[i], runs);
    return 0;
}
