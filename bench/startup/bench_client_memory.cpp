// Resident memory of the real staged client right after sign-in: the
// stand-in server with demonstration data, the program started on a program
// folder of its own, signed in through its sign-in window (the remembered
// administrator, the probe pressing "登陆"), and read a few seconds after
// the main window with its start page first painted.
//
//   bench_client_memory [runs=5] [settle ms=6000]   (run under Xvfb, or offscreen)
#include "bench/client_stage.h"
#include "tests/support/devserver_process.h"

#include <QCoreApplication>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

// The value after `key` in the probe's output, or -1.
double valueOf(const QByteArray &out, const QByteArray &key)
{
    for (const QByteArray &line : out.split('\n'))
        if (line.startsWith(key + ' '))
            return line.mid(key.size() + 1).trimmed().toDouble();
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const int settleMs = argc > 2 ? std::max(500, atoi(argv[2])) : 6000;

    DevserverProcess srv;
    if (!srv.start(QStringLiteral(DEVSERVER_BIN), {QStringLiteral("--demo-catalog")})) {
        std::fprintf(stderr, "the stand-in server did not start: %s\n", qPrintable(srv.output()));
        return 1;
    }
    std::vector<double> rss, helpers;
    for (int i = 0; i < runs; ++i) {
        // a fresh folder each run: the remembered password is sealed on first read
        ClientStage stage;
        QString why;
        if (!stage.prepare(QStringLiteral(STAGE_DIR), srv, &why)) {
            std::fprintf(stderr, "no program folder: %s\n", qPrintable(why));
            return 1;
        }
        QProcess p;
        stage.setUp(p, QStringLiteral(PROBE_LIB), QStringLiteral("signed-in"));
        QProcessEnvironment env = p.processEnvironment();
        env.insert(QStringLiteral("CLIENT_PROBE_SETTLE_MS"), QString::number(settleMs));
        p.setProcessEnvironment(env);
        p.setStandardErrorFile(QProcess::nullDevice());
        p.start();
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
        }
        const QByteArray out = p.readAllStandardOutput();
        const double r = valueOf(out, "rss"), h = valueOf(out, "helpers");
        if (r < 0) {
            std::fprintf(stderr, "run %d: the client did not get signed in (%s)\n", i + 1, out.constData());
            continue;
        }
        rss.push_back(r / 1024.0);
        helpers.push_back(h / 1024.0);
    }
    if (rss.empty())
        return 1;
    std::printf("the staged client after sign-in, %d runs, %d ms after the main window's first paint (platform %s)\n",
                int(rss.size()), settleMs,
                qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("default")).toUtf8().constData());
    std::printf("  %-44s %8s %8s\n", "", "min MB", "median");
    std::printf("  %-44s %8.1f %8.1f   (goal <= 150 MB: %s)\n", "client process RSS", *std::min_element(rss.begin(), rss.end()),
                median(rss), median(rss) <= 150 ? "met" : "NOT met");
    std::printf("  %-44s %8.1f %8.1f\n", "its child processes (the web engine's) RSS",
                *std::min_element(helpers.begin(), helpers.end()), median(helpers));
    return 0;
}
