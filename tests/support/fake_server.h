#pragma once
// A scripted application server for tests: plain HTTP/1.1 on 127.0.0.1 with
// a free port, served from its own thread so that blocking senders on the
// test thread or on workers can talk to it. Answers are scripted per method
// path (a queue per path, then a sticky answer per path, then a default);
// every request is recorded in arrival order.
//
//   FakeServer server;
//   SrvUrl = server.url();
//   server.reply("AA_Insert1/", {{"msg", ""}, {"mytbid", "57"}});
//   ... run the sender ...
//   QCOMPARE(server.requests().size(), 1);
#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <memory>
#include <utility>

class MemTable;

// Members of an answer object, kept in the order given.
using ReplyMembers = QList<QPair<QString, QJsonValue>>;

struct FakeRequest {
    QByteArray verb;   // "POST", "GET"
    QString path;      // "/LXSSrv/7.1/TServerMethods1/AA_Insert1/"
    QString method;    // "AA_Insert1/" (the path after the base), or the whole path
    QList<QPair<QByteArray, QByteArray>> headers; // as sent, in order
    QByteArray body;

    QByteArray header(const QByteArray &name) const; // first of that name, case-insensitive
    QJsonObject json() const;                        // body as an object (member order lost)
    QStringList keys() const;                        // member names in body order
    QString text(const QString &key) const;          // a member as text (numbers as written)
    bool isIntMember(const QString &key) const;      // a JSON number
};

class FakeReply {
public:
    FakeReply() = default;
    // {"result":[{members}]}; strings written ASCII with \u escapes.
    static FakeReply json(std::initializer_list<std::pair<QString, QJsonValue>> members);
    static FakeReply json(const ReplyMembers &members);
    // A body of our own with an HTTP head (status, Content-Type, Content-Length).
    static FakeReply body(const QByteArray &body, int status = 200,
                          const QByteArray &contentType = "application/json");
    // Bytes written as they are, status line included.
    static FakeReply raw(const QByteArray &bytes);
    // The HTML error page of a failing server, status 500.
    static FakeReply html500();
    // Reads the request, then closes the connection without a word.
    static FakeReply close();
    // Redirect to another address.
    static FakeReply redirect(const QString &location, int status = 302);

    // Waits this long before answering.
    FakeReply &delayed(int ms);
    // Sends the answer in this many pieces with a pause before each one after the head.
    FakeReply &inPieces(int pieces, int gapMs);

    // The envelope of an answer, as the server writes it.
    static QByteArray envelope(const ReplyMembers &members, const QString &rootKey = QStringLiteral("result"));

    enum class Kind { Bytes, Close };
    Kind kind = Kind::Bytes;
    QByteArray bytes;
    int delayMs = 0;
    int pieces = 1;
    int gapMs = 0;
};

Q_DECLARE_METATYPE(FakeReply)

class FakeServer {
public:
    explicit FakeServer(const QString &basePath = QStringLiteral("/LXSSrv/7.1/TServerMethods1/"));
    // Listens on another loopback address ("127.0.0.2") or on a given port,
    // so that a test can stand for a second host; not listening when the
    // address or port cannot be taken.
    FakeServer(const QString &basePath, const QString &address, quint16 port = 0);
    ~FakeServer();
    FakeServer(const FakeServer &) = delete;
    FakeServer &operator=(const FakeServer &) = delete;

    bool isListening() const;
    quint16 port() const;
    // "http://127.0.0.1:<port>/LXSSrv/7.1/TServerMethods1/", like SrvUrl.
    QString url() const;
    QString rootUrl() const; // "http://127.0.0.1:<port>", or the address listened on

    // Queues one answer for a method path ("AA_Insert1/").
    void reply(const QString &method, std::initializer_list<std::pair<QString, QJsonValue>> members);
    void reply(const QString &method, const FakeReply &r);
    // Queues {"msg":"", "datacontent": <table>} followed by `extra`.
    void replyData(const QString &method, const MemTable &table, const ReplyMembers &extra = {});
    // Queues one answer for the next request of a method whose body holds
    // `bodyPart` (as sent, JSON-escaped); taken before the method's queue.
    void replyWhen(const QString &method, const QByteArray &bodyPart, const FakeReply &r);
    // The answer of a method once its queue is empty.
    void replyAlways(const QString &method, const FakeReply &r);
    // The answer of any method without a queue or sticky answer
    // (at first 404 "no answer scripted").
    void setDefaultReply(const FakeReply &r);

    QList<FakeRequest> requests() const;
    QList<FakeRequest> requests(const QString &method) const;
    int requestCount() const;
    FakeRequest lastRequest() const;
    void clearRequests();
    // Waits (without blocking the server) until at least n requests arrived.
    bool waitForRequests(int n, int timeoutMs = 10000) const;

    // Base64 data set text for "datacontent".
    static QString dataContent(const MemTable &table);
    // An address where nobody listens (connections are refused).
    static QString refusedUrl(const QString &basePath = QStringLiteral("/LXSSrv/7.1/TServerMethods1/"));

private:
    struct Shared;
    class Worker;
    std::shared_ptr<Shared> m_shared;
    Worker *m_worker = nullptr;
    class QThread *m_thread = nullptr;
    QString m_basePath;
    QString m_address;
    quint16 m_port = 0;
};
