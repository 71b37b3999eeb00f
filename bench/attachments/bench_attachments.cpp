// Attachments against the stand-in server:
//  1. a 40 MB attachment downloaded as one request ("AA_GetFile/") and in
//     four parallel slices ("AA_GetFile_Thread/"): time and peak memory
//     above the process's resting size (each run in a fresh child process),
//     and the Base64 codec's decode speed on the same text;
//  2. the attachment browser filling 300 thumbnails: time to the first tile
//     and to the last.
//   QT_QPA_PLATFORM=offscreen bench_attachments [runs, default 3]
#include "attachments/picfile_browser.h"
#include "attachments/picfile_rules.h"
#include "attachments/picfile_senders.h"
#include "attachments/thumbnail_loader.h"
#include "core/globals.h"
#include "core/message_capture.h"
#include "core/rights.h"
#include "core/server_request.h"
#include "platform/data/base64.h"
#include "platform/net/http_client.h"
#include "tests/support/devserver_process.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <algorithm>
#include <cstdio>

namespace {

// Takes the number from a line such as "VmRSS:   1234 kB": the key is cut off, the blanks trimmed,
// and the text before the next space read, giving 1234. The result is -1 when the file cannot be
// opened or no line starts with the key.
qint64 statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Fills the global session first, then takes the target from ServerTarget::current(). Both the
// parent and each child call it, since a child process starts with a session of its own.
ServerTarget target(const QString &url, const QString &token)
{
    EditSession().SrvUrl = url;
    EditSession().SessionToken = token;
    EditSession().AccountId = 1;
    EditSession().OpId = 1;
    EditSession().OpRightName = AdministratorRoleText;
    return ServerTarget::current();
}

// Child: one download; prints "ms peakKb restKb bytes".
int child(const QString &mode, const QString &url, const QString &token, const QString &uid)
{
    const ServerTarget t = target(url, token);
    // Read after the session is set up and before the download, so the program's own start does
    // not count towards the peak.
    const qint64 rest = statusKb("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    QByteArray data;
    if (mode == u"single") {
        HttpClient client;
        client.setResponseTimeout(0);
        data = DownloadPicFile(client, t, uid);
    } else {
        PartedProgress progress;
        std::atomic<bool> cancel {false};
        data = DownloadFileInParts(t, uid, &progress, &cancel).data;
    }
    const qint64 ms = timer.elapsed();
    // The parent splits this line at single spaces and expects exactly these four numbers in this
    // order. VmHWM is the highest resident size of the whole process life, which is why each run
    // needs a fresh process.
    std::printf("%lld %lld %lld %lld\n", ms, statusKb("VmHWM:"), rest, qint64(data.size()));
    return data.isEmpty() ? 1 : 0;
}

// Signs in with account and operator 1, the same ids that target() writes into the session. SrvUrl
// must already be set, because no address is passed here.
QString signIn(DevserverProcess &server)
{
    HttpClient client;
    JsonRequest r;
    r.addString(QStringLiteral("loginflag"), QStringLiteral("0"));
    r.addInt(QStringLiteral("accountid"), 1);
    r.addString(QStringLiteral("loginguid"), QStringLiteral("bench"));
    r.addInt(QStringLiteral("loginstatus"), 1);
    r.addInt(QStringLiteral("oldopid"), 1);
    r.addInt(QStringLiteral("newopid"), 1);
    r.addString(QStringLiteral("pwd"), server.password(QStringLiteral("admin")));
    r.addString(QStringLiteral("loginclt"), QStringLiteral("127.0.0.1"));
    r.addString(QStringLiteral("loginmachine"), QStringLiteral("bench"));
    return PostToServer(client, QStringLiteral("XT_LoginUser/"), r).text(u"sessiontoken");
}

// Posts one attachment as Base64 text inside a JSON request. The type is the last suffix in lower
// case, so "big.bin" gives ".bin", and the random stored name keeps uploads apart. That name goes
// back through `uid`, which the download and the child processes then ask for.
bool upload(const ServerTarget &t, const QString &name, const QByteArray &data, int pactId, QString *uid)
{
    PicFileRow row;
    row.username = name;
    row.filetype = QLatin1Char('.') + name.section(QLatin1Char('.'), -1).toLower();
    row.filename = QStringLiteral("{BENCH-%1}").arg(QRandomGenerator::global()->generate64()) + row.filetype;
    row.filesize = PicFileSizeText(data.size());
    row.filepath = name;
    row.showflag = IsPictureFileType(row.filetype) ? 1 : 0;
    JsonRequest body = t.head;
    AddPostFileAdd(body, row, {0, pactId, pactId}, t.opId, QDateTime::currentDateTime(), EncodeFileBase64(data));
    HttpClient client;
    client.setResponseTimeout(0);
    const PostOutcome out = SendPicFileRequest(client, t, QStringLiteral("AA_PostFile/"), body);
    if (!out.ok())
        std::fprintf(stderr, "upload failed: %s\n", qPrintable(out.msg));
    *uid = row.filename;
    return out.ok();
}

// Sorts its own copy and takes the upper middle of an even count: 10, 20, 30, 40 gives 30. The
// list must not be empty, which main() ensures by making at least one run.
template <typename T>
T median(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // Has to come before QApplication, which chooses its platform plugin when it is constructed.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // A child leaves here, before a second server would be started. The six arguments are the
    // program, "--child", mode, address, token and stored name.
    if (args.size() == 6 && args[1] == u"--child")
        return child(args[2], args[3], args[4], args[5]);
    const int runs = args.size() > 1 ? qMax(1, args[1].toInt()) : 3;

    DevserverProcess server;
    // The body limit has to hold the 40 MB file as Base64: 41943040 bytes become about 56 million
    // characters, well below 134217728.
    if (!server.start(QStringLiteral(DEVSERVER_BIN), {QStringLiteral("--max-body"), QStringLiteral("134217728")})) {
        std::fprintf(stderr, "the stand-in server did not start:\n%s\n", qPrintable(server.output()));
        return 1;
    }
    const QString url = QStringLiteral("http://127.0.0.1:%1/LXSSrv/7.1/TServerMethods1/").arg(server.port());
    EditSession().SrvUrl = url;
    const QString token = signIn(server);
    const ServerTarget t = target(url, token);

    // 1. the 40 MB download
    constexpr qint64 size = qint64(40) << 20;
    QByteArray big(size, Qt::Uninitialized);
    QRandomGenerator rng(7);
    // The fixed seed gives the same bytes in every bench run. The size is a multiple of four, so
    // 10485760 words fill the uninitialized buffer completely.
    rng.fillRange(reinterpret_cast<quint32 *>(big.data()), size / 4);
    QString uid;
    if (!upload(t, QStringLiteral("big.bin"), big, 1, &uid))
        return 1;
    std::printf("download of a %lld MB attachment (%d runs, medians; peak = high-water mark above the resting size)\n",
                size >> 20, runs);
    for (const QString &mode : {QStringLiteral("single"), QStringLiteral("parts")}) {
        std::vector<qint64> ms, peak;
        for (int i = 0; i < runs; ++i) {
            QProcess p;
            p.start(app.applicationFilePath(), {QStringLiteral("--child"), mode, url, token, uid});
            p.waitForFinished(300000);
            const QList<QByteArray> f = p.readAllStandardOutput().trimmed().split(' ');
            // The byte count must match too, so a download cut short is never reported as a fast
            // one.
            if (p.exitCode() != 0 || f.size() != 4 || f[3].toLongLong() != size) {
                std::fprintf(stderr, "%s run failed\n", qPrintable(mode));
                return 1;
            }
            ms.push_back(f[0].toLongLong());
            peak.push_back(f[1].toLongLong() - f[2].toLongLong());
        }
        // The peaks are in kB: a median of 81920 prints as 80 MB and, times 1024 over 41943040
        // bytes, as 2.00 x the file.
        std::printf("  %-28s %6lld ms   peak %6lld MB = %.2f x the file\n",
                    mode == u"single" ? "one request (AA_GetFile):" : "four slices (AA_GetFile_Thread):",
                    median(ms), median(peak) >> 10, double(median(peak)) * 1024 / double(size));
    }
    {
        const QByteArray text = Base64::encode(big);
        QByteArray out;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < runs; ++i)
            Base64::decode(std::string_view(text.constData(), size_t(text.size())), out);
        // The mean time of one decode, not a median. The rate counts Base64 characters in
        // millions: 56 million in 0.05 s is about 1120 MB/s.
        const double secs = double(timer.nsecsElapsed()) / 1e9 / runs;
        std::printf("  Base64 codec decode of the joined text: %.0f MB/s (%.0f ms)\n", double(text.size()) / secs / 1e6,
                    secs * 1000);
    }
    big.clear();

    // 2. the browser with 300 thumbnails
    QImage picture(640, 480, QImage::Format_RGB32);
    QByteArray jpg;
    for (int i = 0; i < 300; ++i) {
        picture.fill(QColor::fromHsv(i % 360, 200, 220));
        // QBuffer overwrites from the start without shortening the array, so a smaller JPEG would
        // otherwise keep the tail of the one before.
        jpg.clear();
        QBuffer b(&jpg);
        b.open(QIODevice::WriteOnly);
        picture.save(&b, "JPG");
        QString name;
        // The pictures go under id 2, which the browser window below asks for; the big file went
        // under id 1 and stays out of its tiles.
        if (!upload(t, QStringLiteral("p%1.jpg").arg(i), jpg, 2, &name))
            return 1;
    }
    ScopedMessageCapture messages;
    std::vector<qint64> first, last;
    int tiles = 0;
    for (int i = 0; i < runs; ++i) {
        TFrm_Clt_PicFile1 w;
        w.ReferBillType = 0;
        w.ReferMasterId = 2;
        w.ReferDetailId = 2;
        // Both spies are connected before show(), so no signal sent during the first load is
        // missed.
        QSignalSpy firstTile(&w, &TFrm_Clt_PicFile1::firstThumbnail);
        QSignalSpy done(&w, &TFrm_Clt_PicFile1::thumbnailsLoaded);
        QElapsedTimer timer;
        timer.start();
        w.show();
        if (!firstTile.wait(60000))
            return 1;
        first.push_back(timer.elapsed());
        // wait() only sees a new emission. If the last thumbnail arrived during the wait for the
        // first tile, the spy already holds the signal and waiting again would run into the
        // timeout.
        if (done.isEmpty() && !done.wait(120000))
            return 1;
        last.push_back(timer.elapsed());
        tiles = w.tileCount();
        if (tiles < 300)
            return 1;
    }
    std::printf("browser with %d tiles (thumbnails %d at once): first tile %lld ms, last %lld ms (medians of %d)\n", tiles,
                ThumbnailLoader::DefaultParallel, median(first), median(last), runs);
    return 0;
}
