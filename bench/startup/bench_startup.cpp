// Start-up to the first painted window: the client against a plain Qt
// dialog, each started as a fresh process, in turns, in one run. A window
// counts once its first paint has been flushed to the display. The headline
// is the real staged program's road to its first window, the connection
// dialog, which connects to the stand-in server at once; then its road on to
// the sign-in window (the server build check, the sign-in window painted; the
// probe library tells when). The child built of the sign-in dialog alone skips that road;
// two more children link what the client once linked at start, for
// comparison: the libraries now in lazily loaded modules, and the web engine.
//
//   bench_startup [rounds]        (default 15; run under Xvfb, or offscreen)
//
// Start Xvfb with -noreset, as a desktop's display is: by default Xvfb
// rebuilds its screen each time its last client leaves, and every child here
// is such a client, so the next one would meet a display still busy with that.
#include "bench/client_stage.h"
#include "tests/support/devserver_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// Milliseconds from starting the process to its first painted window, or -1.
// `setUp` sets the program (and what else it needs) on the process; `first`
// gets the first window's time when the probe tells it.
double runOnce(const std::function<void(QProcess &)> &setUp, double *first = nullptr)
{
    QProcess p;
    setUp(p);
    p.setStandardErrorFile(QProcess::nullDevice());
    const double start = nowMs();
    p.start();
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    const QByteArray out = p.readAllStandardOutput();
    const int at = out.indexOf("painted ");
    if (at < 0)
        return -1;
    if (first) {
        const int f = out.indexOf("first ");
        *first = f < 0 ? -1 : out.mid(f + 6, out.indexOf('\n', f) - f - 6).toDouble() - start;
    }
    return out.mid(at + 8).trimmed().toDouble() - start;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    const QString dir = QCoreApplication::applicationDirPath();
    DevserverProcess srv;
    ClientStage stage;
    QString why;
    if (!srv.start(QStringLiteral(DEVSERVER_BIN))) {
        std::fprintf(stderr, "the stand-in server did not start: %s\n", qPrintable(srv.output()));
        return 1;
    }
    if (!stage.prepare(QStringLiteral(STAGE_DIR), srv, &why)) {
        std::fprintf(stderr, "no program folder: %s\n", qPrintable(why));
        return 1;
    }
    const QString probe = QStringLiteral(PROBE_LIB);
    const QStringList names{QStringLiteral("bench_startup_peer"), QStringLiteral("contract-client"),
                            QStringLiteral("bench_startup_client"),
                            QStringLiteral("bench_startup_client_modules_linked"),
                            QStringLiteral("bench_startup_client_engine_linked")};
    auto setUpOf = [&](int i) -> std::function<void(QProcess &)> {
        if (i == 1)
            return [&](QProcess &p) { stage.setUp(p, probe, QStringLiteral("signin-painted")); };
        return [&, i](QProcess &p) {
            p.setProgram(dir + u'/' + names[i]);
            p.setProcessChannelMode(QProcess::SeparateChannels);
        };
    };
    std::vector<std::vector<double>> times(names.size());
    std::vector<double> firstWindow; // the real road's connection dialog
    // One warm-up of each, then the rounds in turns so that load changes hit all alike.
    for (int i = 0; i < names.size(); ++i)
        if (runOnce(setUpOf(i)) < 0)
            std::fprintf(stderr, "%s showed no painted window\n", qPrintable(names[i]));
    for (int r = 0; r < rounds; ++r)
        for (int i = 0; i < names.size(); ++i) {
            double first = -1;
            const double t = runOnce(setUpOf(i), &first);
            if (t >= 0)
                times[i].push_back(t);
            if (i == 1 && first >= 0)
                firstWindow.push_back(first);
        }
    // The fastest run beside the median: on a shared machine noise only adds
    // time, so the fastest runs are the steadier comparison.
    auto fastest = [](const std::vector<double> &v) { return v.empty() ? -1 : *std::min_element(v.begin(), v.end()); };
    const double peer = median(times[0]);
    const double peerFast = fastest(times[0]);
    std::printf("start-up to the first painted window, median and fastest of %d (platform %s)\n", rounds,
                qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("default")).toUtf8().constData());
    std::printf("  %-50s %8.1f ms %8.1f ms\n", "peer: plain Qt dialog", peer, peerFast);
    auto line = [&](const char *label, const std::vector<double> &v) {
        const double t = median(v), f = fastest(v);
        std::printf("  %-50s %8.1f ms %8.1f ms  %.2fx / %.2fx the peer\n", label, t, f, peer > 0 ? t / peer : 0.0,
                    peerFast > 0 ? f / peerFast : 0.0);
    };
    line("ours: the client's road to its first window", firstWindow);
    line("  and on to its sign-in window", times[1]);
    const char *labels[] = {nullptr, nullptr, "the sign-in dialog alone, in the client's build",
                            "that, with qpdf/Multimedia/Charts/Pdf linked", "that, with the web engine linked"};
    for (int i = 2; i < names.size(); ++i)
        line(labels[i], times[i]);
    std::printf("(goal: the client's road to its first window, the connection dialog, <= 1.2x the peer; the\n"
                " sign-in window follows once the server has answered and the display has taken the first\n"
                " window's pixels)\n");
    return 0;
}
