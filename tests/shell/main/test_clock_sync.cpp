/*
 * Tests the clock synchronisation against a small SNTP responder that runs on its own thread on
 * the local machine. Each test starts the responder if it needs one, installs a lambda as the
 * clock setter and calls SyncClock with the responder's port. The lambda records the call or
 * refuses it, so the tests leave the computer's clock alone. The result's ok flag and text are
 * then checked along with whether the setter was called.
 */
#include "shell/clock_sync.h"

#include <QDateTime>
#include <QTest>
#include <QThread>
#include <QUdpSocket>

#include <atomic>
#include <thread>

namespace {

// Writes the highest byte first, the network order NTP uses: 0x0102030405060708 puts 1 in p[0] and
// 8 in p[7].
void putU64(unsigned char *p, quint64 v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = (unsigned char)(v >> (56 - 8 * i));
}

// NTP time has seconds since 1900 in the upper 32 bits and a binary fraction in the lower;
// 2208988800 is the number of seconds from 1900 to 1970. For 1500 ms the upper half is 2208988801
// and the lower 2147483648, half of 2^32. The shift comes before the division, as 500 / 1000 would
// give 0 first.
quint64 ntpOf(qint64 unixMs)
{
    return ((quint64(unixMs / 1000) + 2208988800ULL) << 32) | ((quint64(unixMs % 1000) << 32) / 1000);
}

// A time server on 127.0.0.1 that answers one request with its clock
// shifted by `offsetMs`, or echoes the request, or stays silent.
class FakeSntpServer {
public:
    enum class Mode { Answer, Echo, Silent };
    FakeSntpServer(Mode mode, qint64 offsetMs) : m_mode(mode), m_offset(offsetMs)
    {
        m_thread = std::thread([this] { run(); });
        // Waits for run() to store the port; without this, port() could still return 0 to the
        // test.
        while (!m_ready)
            QThread::msleep(5);
    }
    ~FakeSntpServer()
    {
        // Must be set before the join, or the loop would never end. The thread notices within
        // about 50 ms, the longest it waits for a datagram.
        m_stop = true;
        m_thread.join();
    }
    quint16 port() const { return m_port; }

private:
    void run()
    {
        // Created inside the thread that uses it, because a Qt socket belongs to the thread it was
        // made in.
        QUdpSocket s;
        s.bind(QHostAddress::LocalHost, 0);
        // Stored before m_ready, so whoever sees m_ready set also sees the final port. Binding to
        // 0 lets the system pick a free one.
        m_port = s.localPort();
        m_ready = true;
        while (!m_stop) {
            if (!s.waitForReadyRead(50))
                continue;
            while (s.hasPendingDatagrams()) {
                unsigned char req[48] = {};
                QHostAddress from;
                quint16 fromPort = 0;
                // Drops datagrams shorter than the 48-byte SNTP packet, and read errors, which
                // return -1.
                if (s.readDatagram(reinterpret_cast<char *>(req), 48, &from, &fromPort) < 48)
                    continue;
                if (m_mode == Mode::Silent)
                    continue;
                unsigned char ans[48] = {};
                if (m_mode == Mode::Echo) {
                    memcpy(ans, req, 48);
                } else {
                    ans[0] = 0x24; // version 4, server
                    ans[1] = 2;
                    memcpy(ans + 24, req + 40, 8); // origin = the client's transmit time
                    const qint64 now = QDateTime::currentMSecsSinceEpoch() + m_offset;
                    // Receive and transmit time are the same, as if the server took no time to
                    // answer, so the shift the client sees is m_offset plus a tiny loopback delay.
                    putU64(ans + 32, ntpOf(now));
                    putU64(ans + 40, ntpOf(now));
                }
                s.writeDatagram(reinterpret_cast<char *>(ans), 48, from, fromPort);
            }
        }
    }
    Mode m_mode;
    qint64 m_offset;
    // Shared between the test's thread and the server's, hence atomic. Mode and offset are set
    // before the thread starts and not changed afterwards, so they can be plain.
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_ready{false};
    std::atomic<quint16> m_port{0};
    std::thread m_thread;
};

} // namespace

class TestClockSync : public QObject {
    Q_OBJECT
private slots:
    // The setters capture locals of the test by reference, so they must not stay installed once it
    // has returned.
    void cleanup() { SetClockSetter(nullptr); }

    void setsTheClockByTheServersOffset()
    {
        FakeSntpServer server(FakeSntpServer::Mode::Answer, 3600 * 1000);
        QDateTime set;
        SetClockSetter([&](const QDateTime &utc) {
            set = utc;
            // An empty string from the setter means success; other text is the reason for a
            // refusal.
            return QString();
        });
        const ClockSyncResult r = SyncClock(QStringLiteral("127.0.0.1"), server.port(), 3000);
        QVERIFY2(r.ok, qPrintable(r.text));
        QCOMPARE(r.text, ClockSyncOkText);
        QVERIFY(set.isValid());
        // The server is one hour ahead, so 3600 is expected; two seconds either way allow for the
        // time taken and for rounding to whole seconds.
        const qint64 diff = QDateTime::currentDateTimeUtc().secsTo(set);
        QVERIFY2(diff >= 3598 && diff <= 3602, qPrintable(QString::number(diff)));
    }

    void aCorrectClockIsLeftAlone()
    {
        FakeSntpServer server(FakeSntpServer::Mode::Answer, 0);
        bool called = false;
        SetClockSetter([&](const QDateTime &) {
            called = true;
            return QString();
        });
        QVERIFY(SyncClock(QStringLiteral("127.0.0.1"), server.port(), 3000).ok);
        QVERIFY(!called);
    }

    // Without the right to set the clock the user is told so.
    void refusalIsReported()
    {
        FakeSntpServer server(FakeSntpServer::Mode::Answer, -90 * 1000);
        SetClockSetter([](const QDateTime &) { return QStringLiteral("本程序没有修改电脑时间的权限"); });
        const ClockSyncResult r = SyncClock(QStringLiteral("127.0.0.1"), server.port(), 3000);
        QVERIFY(!r.ok);
        QVERIFY(r.text.startsWith(ClockSyncFailedText + QStringLiteral("\r\n")));
        QVERIFY(r.text.contains(QStringLiteral("权限")));
    }

    void failures_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("host");
        // Mode -1 starts no fake server; the host alone must make the call fail.
        QTest::newRow("no time server set") << -1 << QString();
        QTest::newRow("blank time server") << -1 << QStringLiteral("   ");
        QTest::newRow("server silent") << int(FakeSntpServer::Mode::Silent) << QStringLiteral("127.0.0.1");
        QTest::newRow("own request echoed") << int(FakeSntpServer::Mode::Echo) << QStringLiteral("127.0.0.1");
        // The .invalid domain is reserved and never resolves.
        QTest::newRow("unknown host") << -1 << QStringLiteral("no-such-host.invalid");
    }
    void failures()
    {
        QFETCH(int, mode);
        QFETCH(QString, host);
        std::unique_ptr<FakeSntpServer> server;
        // The standard NTP port, used in the rows without a fake server.
        quint16 port = 123;
        if (mode >= 0) {
            // The offset has no effect here, as only Answer mode uses it. The pointer is declared
            // outside the block so the server outlives the call to SyncClock.
            server = std::make_unique<FakeSntpServer>(FakeSntpServer::Mode(mode), 5000);
            port = server->port();
        }
        bool called = false;
        SetClockSetter([&](const QDateTime &) {
            called = true;
            return QString();
        });
        // The short timeout keeps the silent row quick, since it has to run out before the call
        // can fail.
        const ClockSyncResult r = SyncClock(host, port, 800);
        QVERIFY(!r.ok);
        QVERIFY(r.text.startsWith(ClockSyncFailedText));
        QVERIFY(r.text.size() > ClockSyncFailedText.size()); // says why
        QVERIFY(!called);
    }
};

QTEST_GUILESS_MAIN(TestClockSync)
#include "test_clock_sync.moc"
