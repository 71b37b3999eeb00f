// Decoding speed and memory of a large data set: Base64 alone, simdjson
// alone, and the whole decode into a typed table; plus the writer's speed.
// The headline is the client's own road: the Base64 text of an answer
// decoded where it lies into a typed table (DatasetCodec::decodeBase64InPlace),
// against Base64 decode + simdjson DOM parse of the same bytes.
//
//   bench_dataset_decode [rows] [runs]      (default 100000 rows, 7 runs)
//   bench_dataset_decode rows runs profile  (only the client's road, warm, for a profiler)
#include <QMetaType> // before decimal.h, which uses Q_DECLARE_METATYPE
#include "platform/data/base64.h"
#include "platform/data/dataset_codec.h"
#include "platform/data/memtable.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <simdjson.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <span>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace od = simdjson::ondemand;

// CPU time of this thread (user and system, page faults included): other
// processes sharing the machine disturb it far less than wall time.
struct Clock {
    using time_point = double;
    static double now()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
    }
};

double seconds(double a, double b) { return b - a; }

double wallNow()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Median time of f; `after` runs outside the timing (frees what f made).
double timeRuns(int runs, const std::function<void()> &f, const std::function<void()> &after = {})
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        const auto a = Clock::now();
        f();
        t.push_back(seconds(a, Clock::now()));
        if (after)
            after();
    }
    return median(t);
}

long statusKb(const char *key)
{
    std::ifstream f("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(f, line))
        if (line.compare(0, n, key) == 0)
            return std::atol(line.c_str() + n);
    return -1;
}

// ------------------------------------------------------------ test data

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

// ------------------------------------------------------------ simdjson alone

size_t walk(od::value v);

size_t walkField(od::field &f) { return walk(f.value()) + 1; }

size_t walk(od::value v)
{
    size_t n = 0;
    switch (v.type().value()) {
    case od::json_type::object:
        for (auto item : v.get_object()) {
            od::field f;
            if (std::move(item).get(f))
                std::abort();
            n += walkField(f);
        }
        return n;
    case od::json_type::array:
        for (auto el : v.get_array())
            n += walk(el.value());
        return n;
    case od::json_type::string:
        return v.get_string().value().size();
    case od::json_type::number:
        return size_t(v.get_number().value().get_number_type());
    case od::json_type::boolean:
        return size_t(v.get_bool().value());
    case od::json_type::null:
        return size_t(v.is_null().value());
    }
    return n;
}

size_t simdjsonWalk(const simdjson::padded_string &json)
{
    od::parser parser;
    od::document doc = parser.iterate(json).value();
    size_t n = 0;
    for (auto item : doc.get_object()) {
        od::field f;
        if (std::move(item).get(f))
            std::abort();
        n += walkField(f);
    }
    return n;
}

// One run of f in a forked child that starts from the parent's memory state:
// its time and its peak resident memory above what it held before f (the
// inputs are touched first and the peak counter reset).
struct ChildRun {
    double sec = -1;
    double peakMb = -1;
};

ChildRun inChild(const std::function<void()> &touchInput, const std::function<void()> &f)
{
    int pipefd[2];
    if (pipe(pipefd) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipefd[0]);
        touchInput();
        bool reset = false;
        if (FILE *c = std::fopen("/proc/self/clear_refs", "w")) {
            reset = std::fputs("5", c) >= 0;
            reset = std::fclose(c) == 0 && reset;
        }
        const long before = statusKb("VmRSS:");
        const auto a = Clock::now();
        f();
        ChildRun r;
        r.sec = seconds(a, Clock::now());
        const long hwm = statusKb("VmHWM:");
        r.peakMb = reset && before > 0 && hwm > 0 ? double(hwm - before) / 1024.0 : -1.0;
        if (write(pipefd[1], &r, sizeof r) != sizeof r)
            _exit(1);
        _exit(0);
    }
    close(pipefd[1]);
    ChildRun r;
    if (read(pipefd[0], &r, sizeof r) != sizeof r)
        r = ChildRun();
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return r;
}

struct Figures {
    double sec = 0;
    double peakMb = -1;
};

Figures coldRuns(int runs, const std::function<void()> &touchInput, const std::function<void()> &f)
{
    std::vector<double> t, m;
    for (int i = 0; i < runs; ++i) {
        const ChildRun r = inChild(touchInput, f);
        t.push_back(r.sec);
        m.push_back(r.peakMb);
    }
    return {median(t), median(m)};
}

// Cost of first touching fresh memory here, in ms per MB.
double firstTouchMsPerMb()
{
    const size_t n = size_t(64) << 20;
    const auto a = Clock::now();
    char *p = static_cast<char *>(std::malloc(n));
    for (size_t i = 0; i < n; i += 4096)
        p[i] = 1;
    asm volatile("" ::"r"(p) : "memory");
    const double sec = seconds(a, Clock::now());
    std::free(p);
    return sec * 1000 / 64.0 / 1.048576;
}

// The allocator keeps what is freed (no trimming, no mapped chunks).
void keepFreedMemory()
{
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 64 << 20);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    const bool profile = argc > 3 && std::strcmp(argv[3], "profile") == 0;

    std::printf("data set: %d rows x 30 columns (ints, currency/BCD, dates, date-times, Chinese text, memos, "
                "booleans, doubles)\n",
                rows);
    QByteArray json;
    double encodeSec = 0;
    {
        const MemTable table = makeTable(rows);
        json = DatasetCodec::encodeJson(table);
        if (!profile)
            encodeSec = timeRuns(runs, [&] { json = DatasetCodec::encodeJson(table); });
    }
    const double jsonMb = double(json.size()) / 1e6;
    const QByteArray base64 = Base64::encode(json);
    const double b64Mb = double(base64.size()) / 1e6;
    const std::string_view b64View(base64.constData(), size_t(base64.size()));
    const simdjson::padded_string padded(json.constData(), size_t(json.size()));
    std::printf("JSON %.1f MB (ASCII, Chinese as \\u escapes), Base64 %.1f MB; median of %d runs\n", jsonMb, b64Mb,
                runs);
    // give the heap freed by the source table back, so that the children below
    // start without reusable resident memory (else their peaks look smaller)
    malloc_trim(0);
    std::printf("first touch of fresh memory on this machine: %.2f ms per MB\n", firstTouchMsPerMb());

    size_t sink = 0;
    auto touch = [&] {
        size_t x = 0;
        for (qsizetype i = 0; i < base64.size(); i += 4096)
            x += size_t(base64[i]);
        for (size_t i = 0; i < padded.size(); i += 4096)
            x += size_t(padded.data()[i]);
        sink += x;
    };
    // the client's answer text, which its decode overwrites: refilled before
    // every run, outside the timing, as a fresh answer from the network
    std::vector<char> answer(size_t(base64.size()));
    const auto refill = [&] { std::memcpy(answer.data(), base64.constData(), answer.size()); };
    auto touchAnswer = [&] {
        touch();
        refill();
    };
    // results are kept until `release`, so the timings leave out freeing them
    QByteArray bytes;
    MemTable table;
    const auto release = [&] {
        bytes = QByteArray();
        table = MemTable();
    };
    const auto b64Step = [&] {
        if (!Base64::decode(b64View, bytes))
            std::abort();
        sink += size_t(bytes.size());
    };
    const auto sjStep = [&] { sink += simdjsonWalk(padded); };
    // the peer: simdjson's DOM parse of the same text with a parser kept
    // between runs (its buffers reused)
    simdjson::dom::parser domParser;
    const auto domStep = [&] {
        simdjson::dom::element root;
        if (domParser.parse(padded).get(root))
            std::abort();
        sink += size_t(root.type());
    };
    const auto inPlaceStep = [&] {
        if (!DatasetCodec::decodeJsonInPlace(std::string_view(padded.data(), padded.size()),
                                             padded.size() + simdjson::SIMDJSON_PADDING, table))
            std::abort();
        sink += size_t(table.recordCount());
    };
    const auto jsonStep = [&] {
        if (!DatasetCodec::decodeJson(std::string_view(json.constData(), size_t(json.size())), table))
            std::abort();
        sink += size_t(table.recordCount());
    };
    const auto wholeStep = [&] {
        QString error;
        if (!DatasetCodec::decodeBase64(b64View, table, &error)) {
            std::fprintf(stderr, "decode failed: %s\n", qPrintable(error));
            std::abort();
        }
        sink += size_t(table.recordCount());
    };
    const auto clientStep = [&] {
        QString error;
        if (!DatasetCodec::decodeBase64InPlace(std::span<char>(answer), table, &error)) {
            std::fprintf(stderr, "decode failed: %s\n", qPrintable(error));
            std::abort();
        }
        sink += size_t(table.recordCount());
    };
    // the peer of the client's road: Base64 decode into a reused padded
    // buffer, then simdjson's DOM parse of it with a reused parser
    std::vector<char> peerBuf(Base64::maxDecodedSize(b64View.size()) + simdjson::SIMDJSON_PADDING);
    const auto peerStep = [&] {
        const std::ptrdiff_t n = Base64::decodeTo(b64View, peerBuf.data());
        if (n < 0)
            std::abort();
        simdjson::dom::element root;
        if (domParser.parse(peerBuf.data(), size_t(n), false).get(root))
            std::abort();
        sink += size_t(root.type());
    };
    const auto tableStep = [&] {
        // what the finished table keeps: measured after the decode ends
        static MemTable t;
        DatasetCodec::decodeBase64(b64View, t);
        if (FILE *c = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", c);
            std::fclose(c);
        }
    };

    if (profile) {
        keepFreedMemory();
        for (int i = 0; i < runs; ++i) {
            refill();
            clientStep();
            release();
        }
        return sink == 42 ? 1 : 0;
    }

    // cold: each run in a fresh forked child, fresh memory as in a client
    // that receives its first big answer (page faults included)
    const Figures b64Cold = coldRuns(runs, touch, b64Step);
    const Figures sjCold = coldRuns(runs, touch, sjStep);
    const Figures jsonCold = coldRuns(runs, touch, jsonStep);
    const Figures domCold = coldRuns(runs, touch, domStep);
    const Figures inPlaceCold = coldRuns(runs, touch, inPlaceStep);
    const Figures wholeCold = coldRuns(runs, touch, wholeStep);
    const Figures clientCold = coldRuns(runs, touchAnswer, clientStep);
    const Figures peerCold = coldRuns(runs, touch, peerStep);
    const Figures tableKept = coldRuns(1, touch, tableStep);

    // warm: in this process, the allocator keeping freed memory, so that the
    // figures show the work itself rather than the system's page faults
    keepFreedMemory();
    b64Step(), sjStep(), jsonStep(), wholeStep(), domStep(), inPlaceStep();
    release();
    refill(), clientStep(), peerStep();
    release();
    // the headline in wall time, ours and the peer in turns
    std::vector<double> clientWall, peerWall, clientCpu, peerCpu;
    for (int i = 0; i < runs; ++i) {
        refill();
        double a = wallNow();
        const double c = Clock::now();
        clientStep();
        clientWall.push_back(wallNow() - a);
        clientCpu.push_back(Clock::now() - c);
        release();
        a = wallNow();
        const double pc = Clock::now();
        peerStep();
        peerWall.push_back(wallNow() - a);
        peerCpu.push_back(Clock::now() - pc);
    }
    const double domWarm = timeRuns(runs, domStep);
    const double inPlaceWarm = timeRuns(runs, inPlaceStep, release);
    // freeing a decoded table, timed alone
    std::vector<double> frees;
    for (int i = 0; i < runs; ++i) {
        inPlaceStep();
        const auto a = Clock::now();
        table = MemTable();
        frees.push_back(seconds(a, Clock::now()));
    }
    const double freeWarm = median(frees);
    const double b64Warm = timeRuns(runs, b64Step, release);
    const double sjWarm = timeRuns(runs, sjStep);
    const double jsonWarm = timeRuns(runs, jsonStep, release);
    const double wholeWarm = timeRuns(runs, wholeStep, release);

    std::printf("\ntimes are CPU time of the decoding thread (user + system)\n");
    std::printf("%-44s %9s %8s %9s %8s %10s\n", "step", "cold ms", "MB/s", "warm ms", "MB/s", "peak MB");
    auto line = [](const char *what, const Figures &cold, double warm, double mb) {
        std::printf("%-44s %9.1f %8.0f %9.1f %8.0f", what, cold.sec * 1000, mb / cold.sec, warm * 1000, mb / warm);
        if (cold.peakMb >= 0)
            std::printf(" %10.1f\n", cold.peakMb);
        else
            std::printf(" %10s\n", "-");
    };
    std::printf("%-44s %9s %8s %9.1f %8.0f\n", "encode table -> JSON", "", "", encodeSec * 1000, jsonMb / encodeSec);
    line("Base64 decode (MB/s of Base64 text)", b64Cold, b64Warm, b64Mb);
    line("simdjson on-demand parse + full walk", sjCold, sjWarm, jsonMb);
    line("decode JSON -> typed table", jsonCold, jsonWarm, jsonMb);
    line("decode JSON in place (padded buffer)", inPlaceCold, inPlaceWarm, jsonMb);
    line("peer: simdjson DOM parse, parser reused", domCold, domWarm, jsonMb);
    std::printf("%-44s %9s %8s %9.1f\n", "free the decoded table", "", "", freeWarm * 1000);
    line("client: Base64 decoded in place -> table", clientCold, median(clientCpu), jsonMb);
    line("peer: Base64 decode + simdjson DOM parse", peerCold, median(peerCpu), jsonMb);
    line("whole decode of a copy (const Base64 text)", wholeCold, wholeWarm, jsonMb);

    std::printf("(simdjson alone: on-demand parse of the JSON and a walk that reads every value: "
                "strings unescaped, numbers parsed, booleans and nulls checked)\n");
    const double ratioCold = clientCold.sec / sjCold.sec;
    const double ratioWarm = median(clientCpu) / sjWarm;
    std::printf("\nratio client's road / simdjson alone: cold %.2f, warm %.2f (goal <= 3: %s)\n", ratioCold,
                ratioWarm, std::max(ratioCold, ratioWarm) <= 3 ? "met" : "NOT met");
    std::printf("ratio JSON -> table / simdjson alone:  cold %.2f, warm %.2f\n", jsonCold.sec / sjCold.sec,
                jsonWarm / sjWarm);
    std::printf("\nagainst the peer (simdjson DOM parse with a reused parser), goal <= 1.5 warm:\n");
    std::printf("  decode in place: ours %.1f ms, peer %.1f ms, ratio %.2f warm (%s); cold %.1f / %.1f ms = %.2f\n",
                inPlaceWarm * 1000, domWarm * 1000, inPlaceWarm / domWarm, inPlaceWarm / domWarm <= 1.5 ? "met" : "NOT met",
                inPlaceCold.sec * 1000, domCold.sec * 1000, inPlaceCold.sec / domCold.sec);
    std::printf("  decode with a copy: ratio %.2f warm; decode and free: ratio %.2f warm\n", jsonWarm / domWarm,
                (inPlaceWarm + freeWarm) / domWarm);
    {
        const double oMin = *std::min_element(clientWall.begin(), clientWall.end());
        const double pMin = *std::min_element(peerWall.begin(), peerWall.end());
        const double oMed = median(clientWall), pMed = median(peerWall);
        std::printf("\nheadline, the client's road (Base64 text in, typed table out, warm), wall time, %d runs:\n", runs);
        std::printf("  %-44s %9s %9s\n", "", "min ms", "median ms");
        std::printf("  %-44s %9.1f %9.1f\n", "ours: decodeBase64InPlace", oMin * 1000, oMed * 1000);
        std::printf("  %-44s %9.1f %9.1f\n", "peer: Base64 decode + simdjson DOM parse", pMin * 1000, pMed * 1000);
        std::printf("  %-44s %9.2f %9.2f   (goal <= 1.5: %s)\n", "ratio", oMin / pMin, oMed / pMed,
                    std::max(oMin / pMin, oMed / pMed) <= 1.5 ? "met" : "NOT met");
        const double cMin = *std::min_element(clientCpu.begin(), clientCpu.end());
        const double qMin = *std::min_element(peerCpu.begin(), peerCpu.end());
        std::printf("  %-44s %9.2f %9.2f   (the same runs in CPU time: %.1f / %.1f ms min)\n", "ratio, CPU time",
                    cMin / qMin, median(clientCpu) / median(peerCpu), cMin * 1000, qMin * 1000);
        if (clientCold.peakMb >= 0)
            std::printf("  peak memory: %.1f MB = %.2f x JSON (goal <= 2: %s)\n", clientCold.peakMb,
                        clientCold.peakMb / jsonMb, clientCold.peakMb / jsonMb <= 2 ? "met" : "NOT met");
    }
    std::printf("\npeak memory: forked child, VmHWM after a peak reset minus VmRSS before, inputs resident\n");
    if (wholeCold.peakMb < 0) {
        std::printf("  not measurable here (no peak reset through /proc/self/clear_refs)\n");
    } else {
        std::printf("  client's road (Base64 decoded in place): %.1f MB = %.2f x JSON; peer %.1f MB = %.2f x JSON\n",
                    clientCold.peakMb, clientCold.peakMb / jsonMb, peerCold.peakMb, peerCold.peakMb / jsonMb);
        std::printf("  whole decode (Base64 copied): %.1f MB = %.2f x JSON (goal <= 2: %s)\n", wholeCold.peakMb,
                    wholeCold.peakMb / jsonMb, wholeCold.peakMb / jsonMb <= 2 ? "met" : "NOT met");
        std::printf("  decode in place: %.1f MB = %.2f x JSON (goal <= 2: %s); with a copy: %.2f x JSON\n",
                    inPlaceCold.peakMb, inPlaceCold.peakMb / jsonMb, inPlaceCold.peakMb / jsonMb <= 2 ? "met" : "NOT met",
                    jsonCold.peakMb / jsonMb);
        std::printf("  peer, simdjson DOM parse: %.1f MB = %.2f x JSON\n", domCold.peakMb, domCold.peakMb / jsonMb);
        std::printf("  simdjson parse + walk: %.1f MB = %.2f x JSON\n", sjCold.peakMb, sjCold.peakMb / jsonMb);
        std::printf("  kept by the finished table: %.1f MB = %.2f x JSON\n", tableKept.peakMb,
                    tableKept.peakMb / jsonMb);
    }
    return sink == 42 ? 1 : 0;
}
