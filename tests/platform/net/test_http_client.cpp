// The blocking HTTP client against a scripted server, called from plain
// worker threads that have no event loop of their own.
#include "platform/net/http_client.h"
#include "platform/net/http_transfer.h"
#include "platform/net/session_token.h"
#include "tests/support/fake_server.h"

#include <QElapsedTimer>
#include <QTest>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <fcntl.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// Runs f on a std::thread (no Qt event loop there) and returns its result.
template <typename F>
auto onWorker(F f) -> decltype(f())
{
    // The result type must be default constructible, since the worker assigns to this variable by
    // reference. The join comes before the return, so the value is complete and nothing f captured
    // by reference can go out of scope while it runs. The calling thread is blocked meanwhile, so
    // a server used with this cannot depend on that thread's event loop.
    decltype(f()) result{};
    std::thread t([&] { result = f(); });
    t.join();
    return result;
}

// A socket listening on a free loopback port, its address in `addr`; false
// when none could be made (the socket, if any, is still in `fd`).
bool listenOnLoopback(int backlog, int &fd, sockaddr_in &addr)
{
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroing the address leaves the port at 0, which asks the kernel to pick a free one.
    addr = sockaddr_in{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The order matters: bind assigns the port, and getsockname then writes the chosen number back
    // into addr for the caller. The first step that fails ends the chain.
    return ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 && ::listen(fd, backlog) == 0
           && ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0;
}

// A listening socket whose accept queue is full: new connections hang in
// the handshake, as with a host that does not answer.
class SilentListener {
public:
    // On failure the port stays 0, which the test checks before it goes on.
    SilentListener()
    {
        sockaddr_in addr;
        if (!listenOnLoopback(0, m_fd, addr))
            return;
        m_port = ntohs(addr.sin_port);
        // Nothing here calls accept, so these connections stay in the queue and use up its room.
        // They are non-blocking because a connect that finds the queue full would otherwise hold
        // up the constructor; their results are not needed.
        for (int i = 0; i < 4; ++i) {
            const int c = ::socket(AF_INET, SOCK_STREAM, 0);
            ::fcntl(c, F_SETFL, O_NONBLOCK);
            ::connect(c, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
            m_fillers.push_back(c);
        }
        // Gives the handshakes time to settle, so that the queue is full before the port is handed
        // out.
        QThread::msleep(100);
    }
    ~SilentListener()
    {
        for (int c : m_fillers)
            ::close(c);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    quint16 port() const { return m_port; }

private:
    // Minus one means no socket was made, and the destructor then has nothing to close.
    int m_fd = -1;
    quint16 m_port = 0;
    // Held open until destruction, since the listener is silent only while they occupy the queue.
    std::vector<int> m_fillers;
};

// Answers one request with bytes of its own, then either closes or holds
// the connection open until the client closes it, as a server that keeps
// connections alive does.
class OneAnswerServer {
public:
    // The thread starts last, when the answer, the socket and the port are all set, because
    // serve() reads these members without a lock. If listening fails no thread is started, hence
    // the joinable() test in the destructor.
    OneAnswerServer(QByteArray answer, bool holdOpen) : m_answer(std::move(answer)), m_hold(holdOpen)
    {
        sockaddr_in addr;
        if (!listenOnLoopback(1, m_fd, addr))
            return;
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    // Shutting the listener down wakes an accept that is still waiting when no client ever came.
    // The descriptor is closed only after the join, so its number cannot be reused while serve()
    // may still work with it.
    ~OneAnswerServer()
    {
        ::shutdown(m_fd, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_fd);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/M/").arg(m_port); }

private:
    void serve()
    {
        // One connection is served and no more; a client that connected a second time would get no
        // answer.
        const int c = ::accept(m_fd, nullptr, nullptr);
        if (c < 0)
            return;
        // Limits each receive to 20 seconds, so that a client which neither sends nor closes
        // cannot block the destructor's join for good.
        timeval patience{20, 0};
        ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        // the request: its head, then as many bytes as it announces
        QByteArray request;
        char buf[4096];
        // Stays negative if the client goes away before the blank line, and the loop that reads
        // the body is then skipped.
        qsizetype headEnd = -1;
        while (headEnd < 0) {
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            request.append(buf, n);
            // Searches all that has come so far, not just the last piece, because the four bytes
            // may be split between two receives.
            headEnd = request.indexOf("\r\n\r\n");
        }
        const qsizetype at = request.toLower().indexOf("content-length:");
        // Lowering the case does not move any byte, so the position found also fits the original
        // request. The 15 is the length of the name with its colon. For a body of {} the value cut
        // out is 2; without the header the length counts as 0.
        const qsizetype length = at < 0 ? 0 : request.mid(at + 15, request.indexOf('\r', at) - at - 15).trimmed().toLongLong();
        // The request is read to its end, head plus 4 separator bytes plus body, before anything
        // is sent. Closing a socket that still has unread input can reset the connection, and the
        // client could then lose the answer.
        while (headEnd >= 0 && request.size() < headEnd + 4 + length) {
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            request.append(buf, n);
        }
        // A send may take only part of a large answer, so it goes on from the count already sent.
        // MSG_NOSIGNAL turns a client that has left into an error return; without it the signal
        // would end the test program.
        for (qsizetype sent = 0; sent < m_answer.size();) {
            const ssize_t n = ::send(c, m_answer.constData() + sent, size_t(m_answer.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += n;
        }
        // When holding, waits for the client to close, which makes recv return 0. Anything it
        // sends before that is thrown away.
        while (m_hold && ::recv(c, buf, sizeof buf, 0) > 0) {
        }
        ::close(c);
    }

    QByteArray m_answer;
    bool m_hold = false;
    int m_fd = -1;
    quint16 m_port = 0;
    std::thread m_thread;
};

} // namespace

// Checks HttpClient by what it returns and by what the server recorded. Qt Test runs a slot once
// for each row that the slot of the same name ending in _data adds. The class has no data members,
// so nothing is carried from one test to the next. Requests go through onWorker(), or through
// threads of the test's own, to show that the client needs no event loop in the caller.
class TestHttpClient : public QObject {
    Q_OBJECT
private slots:
    void defaultSettings();
    void postSendsHeadersAndBodyAsIs();
    void settingsArePerClient();
    void answersOfAnyStatusAreAnswers_data();
    void answersOfAnyStatusAreAnswers();
    void failuresGiveNoAnswer_data();
    void failuresGiveNoAnswer();
    void connectionTimeOutWhenNobodyAnswers();
    void connectionTimeOutDoesNotLimitTheAnswer();
    void responseTimeOutBoundsTheWholeAnswer();
    void bodiesAboveTheLimitAreRefused_data();
    void bodiesAboveTheLimitAreRefused();
    void bodiesFarBeyondTheReadBufferArriveWhole_data();
    void bodiesFarBeyondTheReadBufferArriveWhole();
    void hostileFramingStaysWithinTheLimit_data();
    void hostileFramingStaysWithinTheLimit();
    void getFollowsRedirects();
    void redirectChecks_data();
    void redirectChecks();
    void tokenAndBodyStayWithTheAddressAsked_data();
    void tokenAndBodyStayWithTheAddressAsked();
    void tokenStaysOffAfterLeaving();
    void cancelStopsAWait();
    void manyThreadsAtOnce();
};

void TestHttpClient::defaultSettings()
{
    const HttpClient c;
    QCOMPARE(c.connectionTimeout(), 5000);
    QCOMPARE(c.responseTimeout(), 30000);
    // The constructor's argument sets the response time-out in milliseconds: three minutes instead
    // of the usual thirty seconds.
    QCOMPARE(HttpClient(HttpClient::LongResponseTimeout).responseTimeout(), 180000);
    // Looked up in lower case on purpose: header names are matched without regard to case. The
    // values are compared byte for byte, semicolons included, and the next test looks for the same
    // bytes in the request.
    QCOMPARE(c.header("accept"), QByteArray("application/json;"));
    QCOMPARE(c.header("Accept-Charset"), QByteArray("UTF-8"));
    QCOMPARE(c.header("Accept-Encoding"), QByteArray("UTF-8"));
    QCOMPARE(c.header("Accept-Language"), QByteArray("zh-CN"));
    QCOMPARE(c.header("Content-Type"), QByteArray("application/json;UTF-8;"));
    QCOMPARE(c.header("User-Agent"), QByteArray("Embarcadero URI Client/1.0"));
}

void TestHttpClient::postSendsHeadersAndBodyAsIs()
{
    FakeServer server;
    server.reply("AA_Delete1/", {{"msg", ""}});
    HttpClient client;
    const QByteArray body = R"({"loginflag":"0","accountid":1,"opid":2,"condition":"a=\u5408"})";
    const HttpResult res = onWorker([&] { return client.post(server.url() + "AA_Delete1/", body); });
    QVERIFY2(res.ok, qPrintable(res.errorText));
    QCOMPARE(res.status, 200);
    // The server wraps the scripted row in a result array, and the client hands the text back
    // without parsing it.
    QCOMPARE(res.body, QByteArray(R"({"result":[{"msg":""}]})"));
    QCOMPARE(server.requestCount(), 1);
    const FakeRequest req = server.lastRequest();
    QCOMPARE(req.verb, QByteArray("POST"));
    QCOMPARE(req.path, QStringLiteral("/LXSSrv/7.1/TServerMethods1/AA_Delete1/"));
    // The part of the path after the service's base path, with its closing slash; replies are
    // scripted under this same name.
    QCOMPARE(req.method, QStringLiteral("AA_Delete1/"));
    QCOMPARE(req.body, body);
    QCOMPARE(req.header("Accept"), QByteArray("application/json;"));
    QCOMPARE(req.header("Accept-Charset"), QByteArray("UTF-8"));
    QCOMPARE(req.header("Accept-Encoding"), QByteArray("UTF-8"));
    QCOMPARE(req.header("Accept-Language"), QByteArray("zh-CN"));
    QCOMPARE(req.header("Content-Type"), QByteArray("application/json;UTF-8;"));
    QCOMPARE(req.header("User-Agent"), QByteArray("Embarcadero URI Client/1.0"));
    QCOMPARE(req.header("Content-Length"), QByteArray::number(body.size()));
}

void TestHttpClient::settingsArePerClient()
{
    FakeServer server;
    server.replyAlways("X/", FakeReply::json({{"msg", ""}}));
    HttpClient a;
    // The copy starts with the settings of the first client. What is changed on it afterwards must
    // not reach back, which the first request shows.
    HttpClient b(a);
    // Written in lower case, this has to replace the default Accept-Language, not add a second
    // header beside it.
    b.setHeader("accept-language", "en");
    b.setHeader("X-Extra", "1");
    b.removeHeader("Accept-Charset");
    onWorker([&] { return a.post(server.url() + "X/", "{}"); });
    onWorker([&] { return b.post(server.url() + "X/", "{}"); });
    // Each worker is joined before the next one starts, so the first entry belongs to a and the
    // second to b.
    const QList<FakeRequest> reqs = server.requests();
    QCOMPARE(reqs.size(), 2);
    QCOMPARE(reqs[0].header("Accept-Language"), QByteArray("zh-CN"));
    QCOMPARE(reqs[0].header("Accept-Charset"), QByteArray("UTF-8"));
    // A header that was not sent reads as an empty byte array.
    QCOMPARE(reqs[0].header("X-Extra"), QByteArray());
    QCOMPARE(reqs[1].header("Accept-Language"), QByteArray("en"));
    QCOMPARE(reqs[1].header("Accept-Charset"), QByteArray());
    QCOMPARE(reqs[1].header("X-Extra"), QByteArray("1"));
}

void TestHttpClient::answersOfAnyStatusAreAnswers_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("bodyStart");
    QTest::newRow("json") << FakeReply::json({{"msg", "x"}}) << 200 << QByteArray("{\"result\"");
    QTest::newRow("html 500") << FakeReply::html500() << 500 << QByteArray("<!DOCTYPE html>");
    QTest::newRow("404 text") << FakeReply::body("nothing", 404, "text/plain") << 404 << QByteArray("nothing");
    QTest::newRow("empty 200") << FakeReply::body("") << 200 << QByteArray();
    // The answer is split into four parts with short pauses, so one read cannot be taken for the
    // whole body.
    QTest::newRow("in pieces") << FakeReply::json({{"msg", "abcdefghij"}}).inPieces(4, 20) << 200
                               << QByteArray("{\"result\":[{\"msg\":\"abcdefghij\"}]}");
    // With neither a length nor chunks, only the closing of the connection marks the end of the
    // body. Here that close is a normal end and not an error.
    QTest::newRow("no length, ends with close")
        << FakeReply::raw("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n{\"r\":[{}]}") << 200 << QByteArray("{\"r\":[{}]}");
}

void TestHttpClient::answersOfAnyStatusAreAnswers()
{
    QFETCH(FakeReply, reply);
    QFETCH(int, status);
    QFETCH(QByteArray, bodyStart);
    FakeServer server;
    server.reply("M/", reply);
    HttpClient client;
    const HttpResult res = onWorker([&] { return client.post(server.url() + "M/", "{}"); });
    // ok says that a complete answer arrived, not that the server was content: the 404 and 500
    // rows expect it to be true as well.
    QVERIFY2(res.ok, qPrintable(res.errorText));
    QCOMPARE(res.status, status);
    QVERIFY2(res.body.startsWith(bodyStart), res.body.constData());
    QVERIFY(res.errorText.isEmpty());
}

void TestHttpClient::failuresGiveNoAnswer_data()
{
    // The number picks the address and the reply in the test below. Kinds 1 and 2 reach the
    // server; the others fail before a request gets there.
    QTest::addColumn<int>("kind");
    QTest::newRow("refused") << 0;
    QTest::newRow("closed without answer") << 1;
    QTest::newRow("garbage instead of HTTP") << 2;
    QTest::newRow("not an http address") << 3;
    QTest::newRow("no host") << 4;
}

void TestHttpClient::failuresGiveNoAnswer()
{
    QFETCH(int, kind);
    FakeServer server;
    // For kinds 0, 3 and 4 the address is replaced below, so this scripted reply is not used.
    server.reply("M/", kind == 1 ? FakeReply::close() : FakeReply::raw("\x01\x02 not http at all\r\n\r\n"));
    QString url = server.url() + "M/";
    if (kind == 0)
        url = FakeServer::refusedUrl() + "M/";
    else if (kind == 3)
        url = "ftp://127.0.0.1/x";
    else if (kind == 4)
        url = "http:///nohost";
    HttpClient client;
    // The failure has to be recognised for what it is before these limits pass, as timedOut is
    // expected to be false in every row.
    client.setConnectionTimeout(3000);
    client.setResponseTimeout(3000);
    const HttpResult res = onWorker([&] { return client.post(url, "{}"); });
    QVERIFY(!res.ok);
    // Status 0 stands for no answer, since no HTTP status has that value.
    QCOMPARE(res.status, 0);
    QVERIFY(res.body.isEmpty());
    QVERIFY(!res.errorText.isEmpty());
    QVERIFY(!res.timedOut);
    // A dropped POST is never sent again: the server may have done the write.
    QCOMPARE(server.requestCount(), (kind == 1 || kind == 2) ? 1 : 0);
}

void TestHttpClient::connectionTimeOutWhenNobodyAnswers()
{
    SilentListener silent;
    QVERIFY(silent.port() != 0);
    {
        // Some kernels finish the handshake even when the queue is full, and the client would then
        // connect. A plain socket tries it first, and the test is skipped if that works.
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, silent.port());
        if (probe.waitForConnected(300))
            QSKIP("this kernel completes connections to a full listener");
    }
    HttpClient client;
    // The two limits lie far apart, so that ending with the connection message shows which of them
    // was applied.
    client.setConnectionTimeout(300);
    client.setResponseTimeout(60000);
    const QString url = QStringLiteral("http://127.0.0.1:%1/LXSSrv/7.1/TServerMethods1/M/").arg(silent.port());
    const HttpResult res = onWorker([&] { return client.post(url, "{}"); });
    QVERIFY(!res.ok);
    QVERIFY(res.timedOut);
    QCOMPARE(res.errorText, QStringLiteral("Connection timed out"));
}

// Once the request is out, only the response time-out applies.
void TestHttpClient::connectionTimeOutDoesNotLimitTheAnswer()
{
    FakeServer server;
    // The answer takes 900 ms, more than four times the connection limit of 200 ms. It is received
    // only if that limit stops counting once the connection stands.
    server.reply("M/", FakeReply::json({{"msg", "late"}}).delayed(900));
    HttpClient client;
    client.setConnectionTimeout(200);
    client.setResponseTimeout(10000);
    const HttpResult res = onWorker([&] { return client.post(server.url() + "M/", "{}"); });
    QVERIFY2(res.ok, qPrintable(res.errorText));
    QVERIFY(res.body.contains("late"));
}

// The response time-out is one deadline for the whole answer: a long answer
// that ends in time is kept; a silent server and one that trickles a byte
// now and then are both cut when the deadline passes.
void TestHttpClient::responseTimeOutBoundsTheWholeAnswer()
{
    FakeServer server;
    QByteArray big(4000, 'A');
    // Six parts with pauses of 100 ms take about 0.6 s, well inside the 1.5 s deadline.
    server.reply("slow/", FakeReply::json({{"datacontent", QString::fromLatin1(big)}}).inPieces(6, 100));
    server.reply("silent/", FakeReply::json({{"msg", ""}}).delayed(6000));
    // Sixty parts at 100 ms apart last about 6 s, but no single pause comes near 1.5 s. A time-out
    // that started afresh with each piece received would not fire here.
    server.reply("trickle/", FakeReply::raw("HTTP/1.1 200 OK\r\nContent-Length: 60\r\n\r\n" + QByteArray(60, 'x'))
                                 .inPieces(60, 100));
    HttpClient client;
    client.setResponseTimeout(1500);
    const HttpResult slow = onWorker([&] { return client.post(server.url() + "slow/", "{}"); });
    QVERIFY2(slow.ok, qPrintable(slow.errorText));
    QVERIFY(slow.body.contains(big));
    for (const char *method : {"silent/", "trickle/"}) {
        QElapsedTimer clock;
        clock.start();
        const HttpResult cut = onWorker([&] { return client.post(server.url() + method, "{}"); });
        QVERIFY2(!cut.ok, method);
        QVERIFY(cut.timedOut);
        QCOMPARE(cut.errorText, QStringLiteral("Response timed out"));
        // What the trickle had delivered by the deadline is dropped, not returned as a short body.
        QVERIFY(cut.body.isEmpty());
        QVERIFY2(clock.elapsed() < 5000, method); // not held until the trickle ends (6 s)
    }
}

// However the body is framed, one longer than the limit is refused and not
// kept; one at the limit is read whole.
void TestHttpClient::bodiesAboveTheLimitAreRefused_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("accepted");
    const QByteArray at(1000, 'b');
    const QByteArray over(1001, 'b');
    // Chunk sizes are written in hexadecimal: 1000 bytes become 3e8 and 1001 become 3e9. The chunk
    // of size 0 ends the body.
    auto chunked = [](const QByteArray &b) { return QByteArray::number(b.size(), 16) + "\r\n" + b + "\r\n0\r\n\r\n"; };
    const QByteArray lengthHead = "HTTP/1.1 200 OK\r\nContent-Length: %1\r\n\r\n";
    const QByteArray chunkHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    const QByteArray closeHead = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
    // The limit is inclusive, which is why each kind of framing has one row with 1000 bytes and
    // one with 1001.
    QTest::newRow("length, at the limit") << QByteArray(lengthHead).replace("%1", "1000") << at << true;
    QTest::newRow("length, over") << QByteArray(lengthHead).replace("%1", "1001") << over << false;
    // Only one byte follows the head, so the refusal has to come from the announced length and not
    // from counting what arrives.
    QTest::newRow("length announces a huge body")
        << QByteArray(lengthHead).replace("%1", "99999999999") << QByteArray("b") << false;
    QTest::newRow("chunked, at the limit") << chunkHead << chunked(at) << true;
    QTest::newRow("chunked, over") << chunkHead << chunked(over) << false;
    QTest::newRow("until close, at the limit") << closeHead << at << true;
    QTest::newRow("until close, over") << closeHead << over << false;
}

void TestHttpClient::bodiesAboveTheLimitAreRefused()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, body);
    QFETCH(bool, accepted);
    FakeServer server;
    server.reply("M/", FakeReply::raw(head + body));
    HttpClient client;
    // A new client has a limit already; the test lowers it to 1000 to keep the bodies small.
    QCOMPARE(client.maxBodyBytes(), HttpClient::DefaultMaxBodyBytes);
    client.setMaxBodyBytes(1000);
    const HttpResult res = onWorker([&] { return client.post(server.url() + "M/", "{}"); });
    QCOMPARE(res.ok, accepted);
    if (accepted) {
        QCOMPARE(res.body.size(), 1000);
    } else {
        QVERIFY(res.body.isEmpty());
        QCOMPARE(res.errorText, QStringLiteral("Answer too large"));
        // The three kinds of framing give the same message, and a refusal for size is not reported
        // as a time-out.
        QVERIFY(!res.timedOut);
    }
}

// Sizes made to overflow or to slip past the limit: the answer is refused
// with a message before more than the limit is taken in, although the
// server goes on sending.
void TestHttpClient::hostileFramingStaysWithinTheLimit_data()
{
    // A limit of 0 means no limit, as the second row uses it.
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("error");
    const QByteArray chunkHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // A valid chunk of hexadecimal 10, that is 16 bytes. With it some bytes are already counted
    // when the next size is read.
    const QByteArray firstChunk = "10\r\n" + QByteArray(16, 'a') + "\r\n";
    const QByteArray flood(64 * 1024, 'f');
    const QString tooLarge = QStringLiteral("Answer too large");
    const QString badChunk = QStringLiteral("Malformed answer: bad chunk size");
    // 16 + (2^63-1) does not fit a signed 64-bit number. A check that added first and compared
    // afterwards could wrap to a negative sum and let the chunk through, so the size has to be
    // held against the room that is left.
    QTest::newRow("second chunk of 2^63-1") << qint64(1000) << chunkHead + firstChunk + "7fffffffffffffff\r\n" + flood
                                            << tooLarge;
    // Without a limit the overflowing size must still be refused. Capital digits and the extension
    // after the semicolon are valid, so the error is about the size and not about a bad chunk.
    QTest::newRow("second chunk of 2^63-1, no limit")
        << qint64(0) << chunkHead + firstChunk + "7FFFFFFFFFFFFFFF;x=1\r\n" + flood << tooLarge;
    // Hexadecimal 3e0 is 992, which is below the limit by itself. After the first 16 bytes only
    // 984 are left, and 16 + 992 = 1008 is too many.
    QTest::newRow("second chunk past the room") << qint64(1000) << chunkHead + firstChunk + "3e0\r\n" + flood << tooLarge;
    // This is 2^64, one more than an unsigned 64-bit number can hold. It counts as malformed, not
    // as merely too large.
    QTest::newRow("hex past 64 bits") << qint64(1000) << chunkHead + "10000000000000000\r\n" + flood << badChunk;
    QTest::newRow("hex of many digits") << qint64(1000) << chunkHead + QByteArray(40, 'f') + "\r\n" + flood << badChunk;
    // The first two digits alone would be a valid 16, so the parser may not stop quietly at the
    // first character it does not know.
    QTest::newRow("size with junk") << qint64(1000) << chunkHead + "10zz\r\n" + flood << badChunk;
    // A number parser that accepts a base prefix would read this as 16; the chunk format has no
    // such prefix.
    QTest::newRow("size with a prefix") << qint64(1000) << chunkHead + "0x10\r\n" + flood << badChunk;
    // Read as a signed number this is zero, which would look like the last chunk and end the body
    // as if it were complete.
    QTest::newRow("signed size") << qint64(1000) << chunkHead + "-0\r\n\r\n" + flood << badChunk;
    // After a good chunk comes an empty line where the next size should stand. It must not be
    // taken for 0, the regular end.
    QTest::newRow("empty size") << qint64(1000) << chunkHead + firstChunk + "\r\n" + flood << badChunk;
    QTest::newRow("length past the limit") << qint64(1000) << "HTTP/1.1 200 OK\r\nContent-Length: 1001\r\n\r\n" + flood
                                           << tooLarge;
    QTest::newRow("length past 64 bits") << qint64(1000)
                                         << "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n" + flood
                                         << QStringLiteral("Malformed answer: bad Content-Length");
}

void TestHttpClient::hostileFramingStaysWithinTheLimit()
{
    QFETCH(qint64, limit);
    QFETCH(QByteArray, answer);
    QFETCH(QString, error);
    FakeServer server;
    server.reply("M/", FakeReply::raw(answer));
    HttpClient client;
    client.setMaxBodyBytes(limit);
    client.setResponseTimeout(10000);
    // Atomic because the callback may run on another thread than the test, which reads the value
    // at the end.
    std::atomic<qint64> most{0};
    HttpTransferControl control;
    // Keeps the highest count reported, so that one moment above the limit is enough to fail the
    // test even though the body is discarded.
    control.onProgress = [&](qint64 got, qint64) {
        if (got > most)
            most = got;
    };
    const HttpResult res = onWorker([&] { return client.post(server.url() + "M/", "{}", control); });
    QVERIFY(!res.ok);
    QCOMPARE(res.status, 0);
    QVERIFY(res.body.isEmpty());
    QCOMPARE(res.errorText, error);
    // With a limit of 1000 at most 1000 bytes may have been taken in. For the row without a limit
    // the bound is 16, the size of the one valid chunk before the refused size.
    QVERIFY2(most <= qMax<qint64>(limit, 16), qPrintable(QString::number(most)));
}

void TestHttpClient::getFollowsRedirects()
{
    FakeServer server;
    server.reply("/update/info.txt", FakeReply::redirect(server.rootUrl() + "/update/v2/info.txt"));
    server.reply("/update/v2/info.txt", FakeReply::body("version=42", 200, "text/plain"));
    HttpClient client;
    client.setConnectionTimeout(3000);
    client.setResponseTimeout(10000);
    const HttpResult res = onWorker([&] { return client.get(server.rootUrl() + "/update/info.txt"); });
    QVERIFY2(res.ok, qPrintable(res.errorText));
    QCOMPARE(res.body, QByteArray("version=42"));
    const QList<FakeRequest> reqs = server.requests();
    QCOMPARE(reqs.size(), 2);
    QCOMPARE(reqs[0].verb, QByteArray("GET"));
    QCOMPARE(reqs[1].path, QStringLiteral("/update/v2/info.txt"));
    // The client's own headers go out again on the redirected request, not only on the first.
    QCOMPARE(reqs[1].header("User-Agent"), QByteArray("Embarcadero URI Client/1.0"));

    // Scripts the redirect for the second request, which is made with following switched off.
    server.reply("/update/info.txt", FakeReply::redirect(server.rootUrl() + "/update/v2/info.txt"));
    client.setFollowRedirects(false);
    const HttpResult manual = onWorker([&] { return client.get(server.rootUrl() + "/update/info.txt"); });
    // With following off, the redirect itself is the answer: ok is true and the caller sees status
    // 302.
    QVERIFY(manual.ok);
    QCOMPARE(manual.status, 302);
}

// Judged against the address asked: scheme, host in any case, the port
// with a default port written or not.
void TestHttpClient::redirectChecks_data()
{
    using Step = HttpTransfer::RedirectStep;
    // asked is the address the caller gave, current the one that sent the redirect, and next the
    // target. From the second hop on, the first two can differ.
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("next");
    QTest::addColumn<bool>("isPost");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("refusal");
    // The three refusals are compared as whole texts, with the address in place of %1. They stand
    // for another address, a step from an encrypted to a plain connection, and an unsupported
    // scheme.
    const QString other = QStringLiteral("服务器把请求转到了另一个地址（%1），为保护登录信息已拒绝。");
    const QString plain = QStringLiteral("服务器把请求从加密连接转到了未加密的地址（%1），已拒绝。");
    const QString unsupported = QStringLiteral("服务器把请求转到了不支持的地址（%1），已拒绝。");
    const QString home = QStringLiteral("http://srv.example:8080/a/");
    // Rows that follow the redirect leave the refusal empty. The step is stored as an int because
    // that is the type of its column.
    auto row = [](const char *name, const QString &asked, const QString &current, const QString &next, bool isPost, Step step,
                  const QString &refusal = {}) {
        QTest::newRow(name) << asked << current << next << isPost << int(step) << refusal;
    };
    row("same origin", home, home, "http://srv.example:8080/b/?x=1", true, Step::Follow);
    // Scheme and host are compared without regard to case, so this is still the address asked.
    row("host in capitals", home, home, "HTTP://SRV.Example:8080/b/", true, Step::Follow);
    row("http port 80 written", "http://srv.example/a/", "http://srv.example/a/", "http://srv.example:80/b/", true, Step::Follow);
    // The default port is written on one side only: 443 belongs to https as 80 does to http in the
    // row above.
    row("https port 443 written", "https://srv.example:443/a/", "https://srv.example:443/a/", "https://srv.example/b/", true,
        Step::Follow);
    // Compared with the address asked, not with the current one, so coming home counts as a plain
    // Follow. That alone does not bring the token back, as tokenStaysOffAfterLeaving() shows.
    row("back home after a foreign hop", home, "http://cdn.example/x", home + "c/", false, Step::Follow);
    // A POST is stopped when it would leave, while the GET in the next row goes on without the
    // token.
    row("other host, POST", home, home, "http://evil.example:8080/b/", true, Step::Refuse,
        other.arg("http://evil.example:8080/b/"));
    row("other host, GET", home, home, "http://evil.example:8080/b/", false, Step::FollowWithoutToken);
    row("other port, POST", home, home, "http://srv.example:8081/b/", true, Step::Refuse,
        other.arg("http://srv.example:8081/b/"));
    row("other port, GET", home, home, "http://srv.example:8081/b/", false, Step::FollowWithoutToken);
    // Port 80 is the default of http only. Under https it differs from the implied 443 and makes
    // this another address.
    row("port 80 under https", "https://srv.example/a/", "https://srv.example/a/", "https://srv.example:80/b/", false,
        Step::FollowWithoutToken);
    // The move to an encrypted connection is no exception: another scheme is another address, and
    // the POST is refused.
    row("http to https, POST", "http://srv.example/a/", "http://srv.example/a/", "https://srv.example/a/", true, Step::Refuse,
        other.arg("https://srv.example/a/"));
    row("https to http, POST", "https://srv.example/a/", "https://srv.example/a/", "http://srv.example/a/", true, Step::Refuse,
        plain.arg("http://srv.example/a/"));
    // A GET may go to another host but not from https to http; the loss of encryption is checked
    // before the milder rule.
    row("https to http, GET", "https://srv.example/a/", "https://srv.example/a/", "http://srv.example/a/", false, Step::Refuse,
        plain.arg("http://srv.example/a/"));
    // Neither address is the one asked, and a GET between foreign hosts would otherwise be
    // followed. The drop to http is refused on later hops too.
    row("https to http on a later hop", "https://srv.example/a/", "https://cdn.example/x", "http://cdn.example/y", false,
        Step::Refuse, plain.arg("http://cdn.example/y"));
    row("ftp", home, home, "ftp://srv.example/a", false, Step::Refuse, unsupported.arg("ftp://srv.example/a"));
    row("a local file", home, home, "file:///etc/passwd", false, Step::Refuse, unsupported.arg("file:///etc/passwd"));
    // The message names scheme, host and path only. User, password, query and fragment are cut
    // away, so they do not end up in a text that is displayed or logged.
    row("credentials and query are not shown", home, home, "http://user:pw@evil.example/b/?token=abc#f", true, Step::Refuse,
        other.arg("http://evil.example/b/"));
}

void TestHttpClient::redirectChecks()
{
    QFETCH(QString, asked);
    QFETCH(QString, current);
    QFETCH(QString, next);
    QFETCH(bool, isPost);
    QFETCH(int, step);
    QFETCH(QString, refusal);
    // A static check on three addresses: no server or client is involved, so the hosts in the rows
    // need not exist.
    const HttpTransfer::RedirectCheck check = HttpTransfer::checkRedirect(QUrl(asked), QUrl(current), QUrl(next), isPost);
    QCOMPARE(int(check.step), step);
    QCOMPARE(check.refusal, refusal);
}

// Through the client, with a second server standing for the other address:
// the token, the body and the cookies of the server go only to the address
// asked. Redirects at home carry the token and the cookie, a 307/308 the
// body too; a POST that a 301/302/303 turns into a GET loses the body.
void TestHttpClient::tokenAndBodyStayWithTheAddressAsked_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("refused");
    // Three places with four POST and two GET rows each make 18 rows.
    for (const char *where : {"home", "other host", "other port"}) {
        // Compares the characters; comparing the two pointers would not be reliable.
        const bool home = qstrcmp(where, "home") == 0;
        for (int status : {307, 308, 302, 303}) {
            // Away from home a POST is refused for 302 and 303 as well, although these would turn
            // it into a GET without a body.
            QTest::addRow("%s, POST %d", where, status) << QString::fromLatin1(where) << QByteArray("POST") << status << !home;
        }
        QTest::addRow("%s, GET 302", where) << QString::fromLatin1(where) << QByteArray("GET") << 302 << false;
        QTest::addRow("%s, GET 307", where) << QString::fromLatin1(where) << QByteArray("GET") << 307 << false;
    }
}

void TestHttpClient::tokenAndBodyStayWithTheAddressAsked()
{
    QFETCH(QString, where);
    QFETCH(QByteArray, verb);
    QFETCH(int, status);
    QFETCH(bool, refused);
    FakeServer home;
    std::unique_ptr<FakeServer> abroad;
    // Takes the port of the first server on a second loopback address, so that the host is the
    // only difference.
    if (where == u"other host")
        abroad = std::make_unique<FakeServer>(QStringLiteral("/LXSSrv/7.1/TServerMethods1/"), QStringLiteral("127.0.0.2"),
                                              home.port());
    else if (where == u"other port")
        abroad = std::make_unique<FakeServer>();
    if (abroad && !abroad->isListening())
        QSKIP("no second loopback address to listen on");
    // In the home rows the second address belongs to the first server, so both requests are
    // recorded there and are told apart by method name.
    FakeServer &target = abroad ? *abroad : home;
    // The query is there to be left out: the refusal checked below shows the address without it.
    const QString location = target.url() + "N/?t=1";
    // Written out by hand because the redirect also has to set a cookie, which shows whether the
    // next request carries it along.
    home.reply("M/", FakeReply::raw("HTTP/1.1 " + QByteArray::number(status) + " Moved\r\nLocation: " + location.toUtf8()
                                    + "\r\nSet-Cookie: sid=home1; Path=/\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
    target.reply("N/", {{"msg", "there"}});

    HttpClient client;
    client.setHeader(SessionTokenHeader, "feedbeef");
    const QByteArray body = R"({"loginflag":"0","opid":2,"condition":"secret"})";
    const HttpResult res =
        onWorker([&] { return verb == "POST" ? client.post(home.url() + "M/", body) : client.get(home.url() + "M/"); });

    // The first request goes to the address asked and has the token and the body in every row,
    // including those that are refused afterwards.
    const QList<FakeRequest> atHome = home.requests("M/");
    QCOMPARE(atHome.size(), 1);
    QCOMPARE(atHome[0].header(SessionTokenHeader), QByteArray("feedbeef"));
    QCOMPARE(atHome[0].body, verb == "POST" ? body : QByteArray());
    const QList<FakeRequest> second = target.requests("N/");
    if (refused) {
        QVERIFY(!res.ok);
        QCOMPARE(res.status, 0);
        QVERIFY(res.body.isEmpty());
        QCOMPARE(res.errorText,
                 QStringLiteral("服务器把请求转到了另一个地址（%1），为保护登录信息已拒绝。").arg(target.url() + "N/"));
        // Refusing means that nothing was sent at all, not that a request without token and body
        // went out.
        QCOMPARE(second.size(), 0);
        return;
    }
    QVERIFY2(res.ok, qPrintable(res.errorText));
    QCOMPARE(res.status, 200);
    QVERIFY(res.body.contains("there"));
    QCOMPARE(second.size(), 1);
    // 307 and 308 repeat the request with its method. After 302 and 303 a POST goes on as a GET,
    // while a GET stays what it was.
    const bool keepsVerb = status == 307 || status == 308;
    QCOMPARE(second[0].verb, keepsVerb ? verb : QByteArray("GET"));
    // Only the GET rows get here with a second server, since their POST counterparts returned
    // above.
    if (abroad) {
        QVERIFY(second[0].header(SessionTokenHeader).isEmpty());
        QVERIFY(second[0].header("Cookie").isEmpty());
        QVERIFY(second[0].body.isEmpty());
        QCOMPARE(home.requestCount(), 1);
    } else {
        QCOMPARE(second[0].header(SessionTokenHeader), QByteArray("feedbeef"));
        // The cookie was set by the redirect itself and has to be on the very next request to the
        // same server.
        QCOMPARE(second[0].header("Cookie"), QByteArray("sid=home1"));
        QCOMPARE(second[0].body, verb == "POST" && keepsVerb ? body : QByteArray());
    }
}

// A download sent elsewhere and back home: once a hop left the address
// asked, the token stays off for the rest of the call, and the other
// address's cookies do not come home either.
void TestHttpClient::tokenStaysOffAfterLeaving()
{
    FakeServer home;
    FakeServer abroad;
    // The way leads from home to the second server and back, so the last address has the same
    // origin as the one asked.
    home.reply("/update/info.txt", FakeReply::redirect(abroad.rootUrl() + "/mirror/info.txt"));
    abroad.reply("/mirror/info.txt",
                 FakeReply::raw("HTTP/1.1 302 Found\r\nLocation: " + home.rootUrl().toUtf8()
                                + "/update/v2/info.txt\r\nSet-Cookie: cdn=1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
    home.reply("/update/v2/info.txt", FakeReply::body("version=42", 200, "text/plain"));
    HttpClient client;
    client.setHeader(SessionTokenHeader, "feedbeef");
    const HttpResult res = onWorker([&] { return client.get(home.rootUrl() + "/update/info.txt"); });
    QVERIFY2(res.ok, qPrintable(res.errorText));
    QCOMPARE(res.body, QByteArray("version=42"));
    const QList<FakeRequest> atHome = home.requests();
    QCOMPARE(atHome.size(), 2);
    QCOMPARE(atHome[0].header(SessionTokenHeader), QByteArray("feedbeef"));
    QCOMPARE(atHome[1].path, QStringLiteral("/update/v2/info.txt"));
    // Judged by its address alone this request could carry the token. It must not, because the
    // target was chosen by a server outside the address asked.
    QVERIFY(atHome[1].header(SessionTokenHeader).isEmpty());
    QVERIFY(atHome[1].header("Cookie").isEmpty());
    QCOMPARE(abroad.requestCount(), 1);
    QVERIFY(abroad.lastRequest().header(SessionTokenHeader).isEmpty());
    QCOMPARE(client.header(SessionTokenHeader), QByteArray("feedbeef")); // the client's own setting is kept
}

void TestHttpClient::cancelStopsAWait()
{
    FakeServer server;
    server.reply("/big.bin", FakeReply::body("x").delayed(20000));
    HttpClient client;
    // The control holds only a pointer to this flag, so the flag has to live until the call has
    // returned.
    std::atomic<bool> cancel{false};
    HttpTransferControl control;
    control.cancel = &cancel;
    // Waits until the request has reached the server. The cancel then falls into the wait for the
    // answer, not into the connecting.
    std::thread stopper([&] {
        server.waitForRequests(1);
        cancel = true;
    });
    const HttpResult res = onWorker([&] { return client.get(server.rootUrl() + "/big.bin", control); });
    // Joined before the first check, because a failing check returns from the function, and
    // destroying a thread that was not joined ends the program.
    stopper.join();
    QVERIFY(!res.ok);
    QCOMPARE(res.errorText, QStringLiteral("Cancelled"));
}

// A large answer sent at once fills the socket's bounded read buffer many
// times over; all of it is read, also when the server keeps the connection
// open after the last byte and so sends nothing more to wake the reader.
void TestHttpClient::bodiesFarBeyondTheReadBufferArriveWhole_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("holdOpen");
    QTest::addColumn<QByteArray>("body");
    QByteArray body(3 << 20, Qt::Uninitialized);
    // Seven steps on in the alphabet for each byte, with one more step after each 4093 bytes.
    // Index 4093 gives (28651 + 1) % 26 = 0, an A, where the plain pattern would have a Z. A lost
    // or repeated block therefore tends to show as wrong letters and not only as a wrong length.
    for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = char('A' + (i * 7 + i / 4093) % 26);
    const QByteArray lengthHead = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // The body of 3145728 bytes makes 31 chunks of 100000 (186a0 in hexadecimal) and a last one of
    // 45728 (b2a0), as mid() stops at the end of the data.
    for (qsizetype at = 0; at < body.size(); at += 100000) {
        const QByteArray piece = body.mid(at, 100000);
        chunked += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    chunked += "0\r\n\r\n";
    QTest::newRow("length, then closed") << lengthHead + body << false << body;
    QTest::newRow("length, held open") << lengthHead + body << true << body;
    QTest::newRow("chunked, held open") << chunked << true << body;
    // Cannot be held open, because the close is what ends this body.
    QTest::newRow("until close") << "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body << false << body;
}

void TestHttpClient::bodiesFarBeyondTheReadBufferArriveWhole()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, holdOpen);
    QFETCH(QByteArray, body);
    OneAnswerServer server(answer, holdOpen);
    HttpClient client;
    // Shorter than the 20 seconds the server waits for input. A reader that is never woken fails
    // by its own time-out before the server closes and wakes it.
    client.setResponseTimeout(15000);
    const HttpResult res = onWorker([&] { return client.post(server.url(), "{}"); });
    QVERIFY2(res.ok, qPrintable(res.errorText));
    QCOMPARE(res.body.size(), body.size());
    QVERIFY(res.body == body);
}

// Several windows post at the same moment, some sharing one client.
void TestHttpClient::manyThreadsAtOnce()
{
    FakeServer server;
    // All forty requests share this reply. The delay of 30 ms makes them overlap instead of
    // finishing one after the other.
    server.replyAlways("AA_GetPackData/", FakeReply::json({{"msg", ""}}).delayed(30));
    HttpClient shared;
    std::atomic<int> okCount{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // t is captured by value because the loop changes it while the threads run; the shared
        // objects are captured by reference and outlive the joins below.
        threads.emplace_back([&, t] {
            HttpClient own;
            for (int i = 0; i < 5; ++i) {
                const QByteArray body = "{\"t\":" + QByteArray::number(t) + ",\"i\":" + QByteArray::number(i) + "}";
                // Rounds 1 and 3 use the shared client, rounds 0, 2 and 4 the thread's own. That
                // makes 16 posts through one object from eight threads and 24 through separate
                // ones.
                HttpClient &c = (i % 2) ? shared : own;
                if (c.post(server.url() + "AA_GetPackData/", body).ok)
                    ++okCount;
            }
        });
    }
    for (auto &th : threads)
        th.join();
    // Eight threads with five posts each. The threads only count, and the checks are made here
    // after all of them have been joined.
    QCOMPARE(okCount.load(), 40);
    QSet<QByteArray> bodies;
    for (const FakeRequest &r : server.requests())
        bodies.insert(r.body);
    // Each body carries its own pair of t and i, so forty different bodies mean that none was lost
    // or mixed up with one sent at the same time.
    QCOMPARE(bodies.size(), 40);
}

QTEST_GUILESS_MAIN(TestHttpClient)
#include "test_http_client.moc"
