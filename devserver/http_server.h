#pragma once
// A small HTTP/1.1 server for the stand-in: POST requests with a
// Content-Length body, keep-alive, and the limits a server on a shared
// machine needs (header size, body size checked before the body is read,
// a memory budget for the bodies that have arrived, with a share per
// address, time-outs for slow headers, slow bodies and idle connections, a
// cap on connections). Runs on the thread that creates it; the work itself goes to
// a dispatcher, whose answers may come back from any thread.
#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <unordered_map>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class QTcpServer;
class QTcpSocket;

namespace devserver {

struct HttpLimits {
    qint64 maxBody = 128 * 1024 * 1024;  // bytes of one request body (uploads up to 51,200 KB as Base64)
    int maxHeader = 16 * 1024;          // bytes of the request line and headers
    int headerTimeoutMs = 10000;        // from the first byte to the end of the headers
    int bodyTimeoutMs = 60000;          // from the end of the headers to the end of the body
    int idleTimeoutMs = 60000;          // between requests of a kept-alive connection
    int maxConnections = 512;
    int maxConnectionsPerPeer = 384;             // of one address; the rest stays for the others
    // Bytes of request bodies held, from their first byte until they are
    // answered, by all connections together, and by those of one address:
    // a body that does not fit waits, unread, for the ones before it.
    qint64 maxPendingBodies = 256 * 1024 * 1024;
    qint64 maxPendingBodiesPerPeer = 128 * 1024 * 1024;
    qint64 smallBody = 64 * 1024; // bodies up to this size are read at once, outside the budget
    int stalledBodyMs = 5000; // a body that has not grown for this long gives its room to others
};

class HttpServer : public QObject {
public:
    // method = the <method> of the path; reply(answer, delayMs) may be called
    // on any thread; the answer goes out delayMs later, without holding up
    // anything else.
    using Dispatch = std::function<void(const QString &method, QByteArray body, const QString &token,
                                        const QString &peer, std::function<void(QByteArray, int)> reply)>;

    HttpServer(const HttpLimits &limits, Dispatch dispatch, QObject *parent = nullptr);
    ~HttpServer() override;

    // Listens on 127.0.0.1; port 0 picks a free one. Returns the port, 0 on failure.
    quint16 listen(quint16 port);

private:
    enum class State { Idle, Header, Body, Busy };
    struct Connection {
        quint64 id = 0;
        QTcpSocket *socket = nullptr;
        State state = State::Idle;
        QByteArray buffer;
        qint64 deadline = 0;  // on m_clock
        qint64 bodyLength = 0;
        QString method;
        QString token;
        bool keepAlive = true;
        bool closing = false;
        QByteArray pageTarget;  // GET of a page (U_ViewData): the address after the method
        QString peer;
        qint64 held = 0; // of m_pendingBodies: the body's room, from its first bytes until answered
        qint64 bodySince = 0; // on m_clock: when the body's first bytes arrived (0: not yet)
        bool waiting = false; // the body waits, unread, for room in the budget
        qint64 idleSince = 0;   // on m_clock, while Idle
        qint64 lastProgress = 0; // on m_clock: the last bytes received
    };

    void accept();
    void readFrom(Connection &c);
    // Dispatch: the body follows; Answered: answered at once, the connection
    // goes on; Refused: answered and closing.
    enum class Parsed { Dispatch, Answered, Refused };
    Parsed parseHeader(Connection &c, int headerEnd);
    void deliver(quint64 id, const QByteArray &body);
    void refuse(Connection &c, int status, const QString &msg);
    void writeResponse(Connection &c, int status, const QByteArray &body,
                       const QByteArray &contentType = QByteArrayLiteral("application/json"));
    void drop(quint64 id);
    void sweep();
    // Closes the connection of `peer` (any address when empty) that has
    // waited the longest for its client (idle, or stuck in its request),
    // for a newcomer; false when every one is being answered.
    bool dropStalest(const QString &peer);
    // Whether c's body of `bytes` fits in the budget, after bodies that
    // stopped arriving (of c's address when only its share is short) were
    // refused to make room.
    bool makeRoom(Connection &c, qint64 bytes);
    void hold(Connection &c, qint64 bytes);
    void release(Connection &c);
    // Reads on at bodies that waited for room, the oldest first.
    void resumeWaiting();

    HttpLimits m_limits;
    Dispatch m_dispatch;
    QTcpServer *m_server = nullptr;
    std::unordered_map<quint64, Connection> m_connections;  // node-based: references stay valid
    quint64 m_nextId = 1;
    QHash<QString, int> m_perPeer;  // open connections by address
    qint64 m_pendingBodies = 0;
    QHash<QString, qint64> m_pendingByPeer;
    // Bodies of connections closed while a worker answers them: their room
    // is given back with the answer. By connection id: (address, bytes).
    std::unordered_map<quint64, std::pair<QString, qint64>> m_answeredForGone;
    bool m_resuming = false;
    QElapsedTimer m_clock;
    QTimer m_sweep;
};

} // namespace devserver
