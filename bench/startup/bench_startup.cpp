// Start-up to the first painted window: the client's sign-in dialog against
// a plain Qt dialog, each started as a fresh process, in turns, in one run.
// Two more children link what the client once linked at start, for comparison:
// the libraries now in lazily loaded modules, and the web engine.
//
//   bench_startup [rounds]        (default 15; run offscreen or under Xvfb)
#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <algorithm>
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
double runOnce(const QString &program)
{
    QProcess p;
    p.setProgram(program);
    p.setProcessChannelMode(QProcess::SeparateChannels);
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
    const QStringList names{QStringLiteral("bench_startup_peer"), QStringLiteral("bench_startup_client"),
                            QStringLiteral("bench_startup_client_modules_linked"),
                            QStringLiteral("bench_startup_client_engine_linked")};
    std::vector<std::vector<double>> times(names.size());
    // One warm-up of each, then the rounds in turns so that load changes hit all alike.
    for (const QString &n : names)
        runOnce(dir + u'/' + n);
    for (int r = 0; r < rounds; ++r)
        for (int i = 0; i < names.size(); ++i) {
            const double t = runOnce(dir + u'/' + names[i]);
            if (t >= 0)
                times[i].push_back(t);
        }
    // The fastest run beside the median: on a shared machine noise only adds
    // time, so the fastest runs are the steadier comparison.
    auto fastest = [](const std::vector<double> &v) { return v.empty() ? -1 : *std::min_element(v.begin(), v.end()); };
    const double peer = median(times[0]);
    const double peerFast = fastest(times[0]);
    std::printf("start-up to the first painted window, median and fastest of %d (platform %s)\n", rounds,
                qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("default")).toUtf8().constData());
    std::printf("  %-46s %8.1f ms %8.1f ms\n", "peer: plain Qt dialog", peer, peerFast);
    const char *labels[] = {nullptr, "ours: client sign-in dialog", "client with qpdf/Multimedia/Charts/Pdf linked",
                            "client with the web engine linked"};
    for (int i = 1; i < names.size(); ++i) {
        const double t = median(times[i]);
        const double f = fastest(times[i]);
        std::printf("  %-46s %8.1f ms %8.1f ms  %.2fx / %.2fx the peer\n", labels[i], t, f, peer > 0 ? t / peer : 0.0,
                    peerFast > 0 ? f / peerFast : 0.0);
    }
    return 0;
}
