/*
 * A small HTTP/1.x server on the loopback interface that passes request bodies to m_dispatch and
 * writes the answers back. A connection goes from Idle through Header and Body to Busy and returns
 * to Idle, driven by readFrom() on input and by deliver() when the answer comes. Larger bodies
 * count against a memory budget, total and per address; those without room wait until
 * resumeWaiting() reads them on. A timer ends connections that miss their deadline. Callbacks
 * carry a connection's id, not a reference, because it may be gone when they run.
 */
#include "http_server.h"

#include "http_routes.h"
#include "server_context.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <algorithm>
#include <utility>
#include <vector>

namespace devserver {

namespace {

const QByteArray kPathPrefix = QByteArrayLiteral("/LXSSrv/7.1/TServerMethods1/");

QByteArray reason(int status)
{
    switch (status) {
    case 200: return QByteArrayLiteral("OK");
    case 400: return QByteArrayLiteral("Bad Request");
    case 404: return QByteArrayLiteral("Not Found");
    case 413: return QByteArrayLiteral("Payload Too Large");
    case 431: return QByteArrayLiteral("Request Header Fields Too Large");
    case 501: return QByteArrayLiteral("Not Implemented");
    case 503: return QByteArrayLiteral("Service Unavailable");
    default: return QByteArrayLiteral("Error");
    }
}

} // namespace

HttpServer::HttpServer(const HttpLimits &limits, Dispatch dispatch, QObject *parent)
    : QObject(parent)
    , m_limits(limits)
    , m_dispatch(std::move(dispatch))
    , m_server(new QTcpServer(this))
{
    // The deadlines and progress times of connections are milliseconds of this clock, so it has to
    // run before the first accept().
    m_clock.start();
    connect(m_server, &QTcpServer::newConnection, this, [this] { accept(); });
    // Deadlines are checked only on these ticks, so a connection may outlive its own by about 100
    // ms.
    m_sweep.setInterval(100);
    connect(&m_sweep, &QTimer::timeout, this, [this] { sweep(); });
    m_sweep.start();
}

HttpServer::~HttpServer()
{
    for (auto &[id, c] : m_connections) {
        // Disconnected first, so that abort() cannot send signals into an object that is being
        // destroyed.
        c.socket->disconnect(this);
        c.socket->abort();
        delete c.socket;
    }
}

quint16 HttpServer::listen(quint16 port)
{
    m_server->setMaxPendingConnections(128);
    // Port 0 lets the system choose a free port, which is why the actual one is returned; a result
    // of 0 means that listening failed.
    return m_server->listen(QHostAddress::LocalHost, port) ? m_server->serverPort() : 0;
}

void HttpServer::accept()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        // At a cap, the connection that has waited the longest on its
        // client makes room: neither idle sockets nor requests that stopped
        // arriving keep a new client out.
        const QString peer = socket->peerAddress().toString();
        // The address cap is tested first: dropping one of the peer's own connections also frees a
        // place in the total, so one drop serves both caps.
        bool full = int(m_connections.size()) >= m_limits.maxConnections;
        if (m_perPeer.value(peer) >= m_limits.maxConnectionsPerPeer)
            full = !dropStalest(peer);
        else if (full)
            full = !dropStalest(QString());
        if (full) {
            // Over the cap: a short answer, then the door closes.
            socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            // Sends what was written before it closes. This socket never enters m_connections, so
            // it has to delete itself.
            socket->disconnectFromHost();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            continue;
        }
        const quint64 id = m_nextId++;
        Connection &c = m_connections[id];
        c.id = id;
        c.socket = socket;
        c.peer = peer;
        ++m_perPeer[peer];
        // the first request is due as soon as a header would be
        c.idleSince = m_clock.elapsed();
        c.lastProgress = c.idleSince;
        c.deadline = c.idleSince + m_limits.headerTimeoutMs;
        // Bytes beyond this stay in the kernel until they are wanted.
        socket->setReadBufferSize(256 * 1024);
        connect(socket, &QTcpSocket::readyRead, this, [this, id] {
            const auto it = m_connections.find(id);
            if (it != m_connections.end())
                readFrom(it->second);
        });
        // Queued: a connection is never dropped while it is being worked on.
        connect(socket, &QTcpSocket::disconnected, this, [this, id] { drop(id); }, Qt::QueuedConnection);
        connect(socket, &QTcpSocket::errorOccurred, this, [this, id] { drop(id); }, Qt::QueuedConnection);
    }
}

// Reads on until bytes are lacking, the connection closes or a request is dispatched. While Busy
// nothing is read, so each connection has one request in work at a time and pipelined requests are
// answered in order.
void HttpServer::readFrom(Connection &c)
{
    for (;;) {
        if (c.closing || c.state == State::Busy)
            return;
        if (c.state == State::Idle || c.state == State::Header) {
            const qint64 room = qint64(m_limits.maxHeader) + 4 - c.buffer.size();
            if (room > 0 && c.socket->bytesAvailable() > 0) {
                c.buffer += c.socket->read(room);
                c.lastProgress = m_clock.elapsed();
            }
            if (c.buffer.isEmpty())
                return;
            if (c.state == State::Idle) {
                c.state = State::Header;
                // Set once, at the first bytes of a request, and not moved by later ones: a header
                // sent in drips must still be complete in time. The body deadline below works the
                // same way.
                c.deadline = m_clock.elapsed() + m_limits.headerTimeoutMs;
            }
            const int end = int(c.buffer.indexOf("\r\n\r\n"));
            // The blank line counts towards the limit. With maxHeader 8192, an end at 8188 gives
            // 8192 and passes; 8189 gives 8193 and is refused. A header that is incomplete but
            // still below the limit just waits for more bytes.
            if (end < 0 || end + 4 > m_limits.maxHeader) {
                if (c.buffer.size() >= m_limits.maxHeader)
                    refuse(c, 431, QStringLiteral("请求头太长"));
                return;
            }
            const Parsed parsed = parseHeader(c, end);
            if (parsed == Parsed::Refused)
                return;
            // parseHeader() reads from the buffer, so the header is removed only after it. What is
            // left is the start of the body or of the next request.
            c.buffer.remove(0, end + 4);
            if (parsed == Parsed::Answered) {
                // the next pipelined request, in this loop: never by recursion
                c.state = State::Idle;
                c.idleSince = m_clock.elapsed();
                c.deadline = c.idleSince + m_limits.idleTimeoutMs;
                continue;
            }
            c.state = State::Body;
            c.bodySince = 0;
            c.deadline = m_clock.elapsed() + m_limits.bodyTimeoutMs;
        }
        if (c.state == State::Body) {
            // The body is held in memory until it is answered. A larger one
            // takes its room in the budget when its first bytes arrive (an
            // announced length alone takes nothing); without room it waits,
            // unread, for the bodies before it.
            const qint64 wanted = qMin(c.bodyLength - c.buffer.size(), c.socket->bytesAvailable());
            // Never asks for more than the body still lacks. With a length of 10 and 25 bytes
            // already buffered the value is -15: nothing is read, and the split below keeps 15
            // bytes for the next request.
            if (wanted > 0) {
                // Set even if the body then has to wait, because resumeWaiting() serves waiting
                // bodies in the order of this time.
                if (c.bodySince == 0)
                    c.bodySince = m_clock.elapsed();
                // The whole announced length is taken once, and `held` above 0 stops later reads
                // from taking it again.
                if (c.held == 0 && c.bodyLength > m_limits.smallBody) {
                    if (!makeRoom(c, c.bodyLength)) {
                        // The bytes stay in the socket, and resumeWaiting() comes back to them
                        // when room may have been released.
                        c.waiting = true;
                        return;
                    }
                    hold(c, c.bodyLength);
                }
                c.waiting = false;
                c.buffer += c.socket->read(wanted);
                c.lastProgress = m_clock.elapsed();
            }
            if (c.buffer.size() < c.bodyLength)
                return;
            // The buffer becomes the body: no copy, and no capacity kept
            // behind after a large one.
            QByteArray body;
            if (c.buffer.size() > c.bodyLength) {
                QByteArray next = c.buffer.mid(c.bodyLength);
                body = std::exchange(c.buffer, std::move(next));
                body.truncate(c.bodyLength);
            } else {
                body = std::exchange(c.buffer, QByteArray());
            }
            // A page request has no body, so its target is handed to the handler in place of one.
            if (!c.pageTarget.isEmpty())
                body = c.pageTarget;
            // Has to be set before the dispatch, so that further input on this socket does not
            // start another request.
            c.state = State::Busy;
            const quint64 id = c.id;
            QPointer<HttpServer> self(this);
            // The callback posts the answer to the server's own thread with a queued call, so
            // deliver() never runs inside readFrom(). A delay is spent in a timer and blocks no
            // thread.
            m_dispatch(c.method, std::move(body), c.token, c.socket->peerAddress().toString(),
                       [self, id](QByteArray answer, int delayMs) {
                           QMetaObject::invokeMethod(
                               self.data(), [self, id, answer, delayMs] {
                                   if (!self)
                                       return;
                                   if (delayMs <= 0)
                                       self->deliver(id, answer);
                                   else
                                       QTimer::singleShot(delayMs, self.data(), [self, id, answer] {
                                           if (self)
                                               self->deliver(id, answer);
                                       });
                               },
                               Qt::QueuedConnection);
                       });
            return;
        }
    }
}

// The request line and headers.
HttpServer::Parsed HttpServer::parseHeader(Connection &c, int headerEnd)
{
    // Splitting at the line feed leaves a carriage return at the end of each line, which trimmed()
    // removes.
    const QList<QByteArray> lines = c.buffer.left(headerEnd).split('\n');
    const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
    if (request.size() != 3 || !request[2].startsWith("HTTP/1.")) {
        refuse(c, 400, QStringLiteral("请求格式不正确"));
        return Parsed::Refused;
    }
    const bool http10 = request[2] == "HTTP/1.0";
    // HTTP/1.0 closes by default and 1.1 stays open; a Connection header below overrides either.
    c.keepAlive = !http10;
    c.bodyLength = 0;
    // The Connection object is reused for the next request, so a token or length from the previous
    // one must not carry over.
    c.token.clear();
    bool chunked = false;
    bool expectContinue = false;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const int colon = int(line.indexOf(':'));
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            bool ok = false;
            c.bodyLength = value.toLongLong(&ok);
            if (!ok || c.bodyLength < 0) {
                refuse(c, 400, QStringLiteral("Content-Length 不正确"));
                return Parsed::Refused;
            }
        } else if (name == "connection") {
            const QByteArray v = value.toLower();
            if (v.contains("close"))
                c.keepAlive = false;
            else if (v.contains("keep-alive"))
                c.keepAlive = true;
        } else if (name == "transfer-encoding") {
            // Any coding but "identity" is refused further down, since Content-Length would not
            // tell where such a body ends.
            chunked = value.toLower() != "identity";
        } else if (name == "expect") {
            expectContinue = value.toLower() == "100-continue";
        } else if (name == QByteArray(SessionTokenHeader).toLower()) {
            c.token = QString::fromLatin1(value);
        }
    }
    if (chunked) {
        refuse(c, 501, QStringLiteral("不支持分块传输的请求"));
        return Parsed::Refused;
    }
    // Refused before a byte of the body is read.
    if (c.bodyLength > m_limits.maxBody) {
        refuse(c, 413, QStringLiteral("请求内容太大（最多 %1 字节）").arg(m_limits.maxBody));
        return Parsed::Refused;
    }
    QByteArray path = request[1];
    // The page behind a contract QR code is the one GET: no body, no token.
    c.pageTarget.clear();
    const QByteArray pagePrefix = kPathPrefix + ViewDataMethod.toLatin1() + '/';
    if (request[0] == "GET" && path.startsWith(pagePrefix) && c.bodyLength == 0) {
        c.method = ViewDataMethod;
        // Taken before the query is cut off and without percent-decoding, so the handler gets the
        // rest of the address exactly as it was sent.
        c.pageTarget = path.mid(pagePrefix.size());
        c.token.clear();
        return Parsed::Dispatch;
    }
    if (const int q = int(path.indexOf('?')); q >= 0)
        path.truncate(q);
    const QString method = QUrl::fromPercentEncoding(path.mid(kPathPrefix.size()).chopped(path.endsWith('/') ? 1 : 0));
    // The name is tested after decoding, so an encoded slash (%2F) in it is refused too.
    if (request[0] != "POST" || !path.startsWith(kPathPrefix) || !path.endsWith('/') || method.isEmpty()
        || method.contains(QLatin1Char('/'))) {
        // Not one of ours: answered at once; the body, if any, is not read.
        c.keepAlive = c.keepAlive && c.bodyLength == 0;
        // With a body announced the connection closes, because its unread bytes would be taken for
        // the next request line. Without one, Answered lets readFrom() go on to the next request.
        writeResponse(c, 404, asciiReply(msgAnswer(QStringLiteral("地址不正确"))));
        return c.keepAlive ? Parsed::Answered : Parsed::Refused;
    }
    c.method = method;
    // Sent only after every refusal above, so that a client is not invited to send a body that
    // will be turned down.
    if (expectContinue)
        c.socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    return Parsed::Dispatch;
}

void HttpServer::refuse(Connection &c, int status, const QString &msg)
{
    // After a refusal the start of the next request in the input is not known, so the connection
    // cannot be reused.
    c.keepAlive = false;
    writeResponse(c, status, asciiReply(msgAnswer(msg)));
}

void HttpServer::writeResponse(Connection &c, int status, const QByteArray &body, const QByteArray &contentType)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status)
        + "\r\nContent-Type: " + contentType + "\r\nContent-Length: " + QByteArray::number(body.size())
        + (c.keepAlive ? "\r\nConnection: keep-alive\r\n\r\n" : "\r\nConnection: close\r\n\r\n");
    // two writes: a large body is not copied into one buffer with its head
    c.socket->write(head);
    c.socket->write(body);
    if (!c.keepAlive) {
        // disconnectFromHost() first sends what is pending, so the connection lives on for a
        // while; the flag keeps readFrom() and dropStalest() away from it.
        c.closing = true;
        c.socket->disconnectFromHost();
    }
}

void HttpServer::deliver(quint64 id, const QByteArray &body)
{
    const auto it = m_connections.find(id);
    if (it == m_connections.end()) {
        // the client went away meanwhile: its body was in use until now
        if (const auto gone = m_answeredForGone.find(id); gone != m_answeredForGone.end()) {
            // The connection is gone, but drop() kept its address and byte count. A temporary
            // Connection carries them, so that release() corrects both sums in the usual way.
            Connection c;
            c.peer = gone->second.first;
            c.held = gone->second.second;
            m_answeredForGone.erase(gone);
            release(c);
            resumeWaiting();
        }
        return;
    }
    Connection &c = it->second;
    release(c);
    if (!c.pageTarget.isEmpty()) {
        // A page answer starts with its three-digit status.
        c.pageTarget.clear();
        // An answer of "404<html>" is sent with status 404 and the body "<html>".
        writeResponse(c, body.left(3).toInt(), body.mid(3), QByteArrayLiteral("text/html; charset=utf-8"));
    } else {
        writeResponse(c, 200, body);
    }
    // Waiting bodies are not forgotten here: drop() resumes them once the socket has disconnected.
    if (c.closing)
        return;
    c.state = State::Idle;
    c.idleSince = m_clock.elapsed();
    c.deadline = c.idleSince + m_limits.idleTimeoutMs;
    readFrom(c);  // a request sent behind this one
    resumeWaiting();
}

// Forgets a connection; an unknown id is ignored. The socket pointer and the per-address count are
// dealt with before the erase, which destroys the entry they are read from.
void HttpServer::drop(quint64 id)
{
    const auto it = m_connections.find(id);
    if (it == m_connections.end())
        return;
    QTcpSocket *socket = it->second.socket;
    // The memory is still in use, so its share of the budget is given back only when deliver() is
    // called for this id.
    if (it->second.state == State::Busy && it->second.held > 0)
        m_answeredForGone.emplace(id, std::make_pair(it->second.peer, it->second.held)); // a worker has the body
    else
        release(it->second);
    if (--m_perPeer[it->second.peer] <= 0)
        m_perPeer.remove(it->second.peer);
    m_connections.erase(it);
    socket->disconnect(this);
    // Deleted later, because the socket may still be needed: dropStalest() and sweep() call
    // abort() on it after this returns.
    socket->deleteLater();
    resumeWaiting();
}

// The total and the per-address sum have to change together with `held`, which is what release()
// later subtracts.
void HttpServer::hold(Connection &c, qint64 bytes)
{
    c.held += bytes;
    m_pendingBodies += bytes;
    m_pendingByPeer[c.peer] += bytes;
}

// May be called twice, since `held` is 0 after the first time. An address whose sum falls to 0 is
// removed, so the table does not grow with every client seen.
void HttpServer::release(Connection &c)
{
    if (c.held == 0)
        return;
    m_pendingBodies -= c.held;
    if ((m_pendingByPeer[c.peer] -= c.held) <= 0)
        m_pendingByPeer.remove(c.peer);
    c.held = 0;
}

// Tells whether `bytes` fit into both budgets, ending stalled uploads if they do not; the caller
// must still call hold(). With a total limit of 100, 90 pending and 20 wanted, 110 is too much and
// at least 10 must be released. Uploads ended on the way stay ended even if the result is false.
bool HttpServer::makeRoom(Connection &c, qint64 bytes)
{
    auto globalShort = [&] { return m_pendingBodies + bytes > m_limits.maxPendingBodies; };
    auto peerShort = [&] { return m_pendingByPeer.value(c.peer) + bytes > m_limits.maxPendingBodiesPerPeer; };
    if (!globalShort() && !peerShort())
        return true;
    // Bodies that stopped arriving give their room back, the stalest first.
    const qint64 now = m_clock.elapsed();
    std::vector<std::pair<qint64, quint64>> stalled;
    for (const auto &[id, other] : m_connections) {
        if (id != c.id && other.state == State::Body && other.held > 0 && !other.closing
            && other.lastProgress + m_limits.stalledBodyMs < now)
            stalled.emplace_back(other.lastProgress, id);
    }
    std::sort(stalled.begin(), stalled.end());
    for (const auto &[since, id] : stalled) {
        // Worked out anew for each candidate, as every release changes the sums; the loop stops as
        // soon as the new body fits.
        const bool global = globalShort();
        if (!global && !peerShort())
            break;
        // The id is still present: refuse() closes the socket, but the drop() that follows from
        // its signals is queued.
        Connection &other = m_connections.at(id);
        if (!global && other.peer != c.peer)
            continue; // only c's address is short: its own bodies make room
        release(other);
        other.buffer = QByteArray();
        refuse(other, 503, QStringLiteral("服务器繁忙，请稍后再试"));
    }
    return !globalShort() && !peerShort();
}

// Lets waiting bodies try again, the longest waiting first. One that still finds no room does not
// stop those behind it, so a smaller body may go ahead of a larger one.
void HttpServer::resumeWaiting()
{
    if (m_resuming)
        return; // reading on may release room again: one pass at a time
    m_resuming = true;
    std::vector<std::pair<qint64, quint64>> waiting;
    for (const auto &[id, c] : m_connections) {
        if (c.waiting && c.state == State::Body && !c.closing)
            waiting.emplace_back(c.bodySince, id);
    }
    std::sort(waiting.begin(), waiting.end());
    for (const auto &[since, id] : waiting) {
        const auto it = m_connections.find(id);
        if (it != m_connections.end() && it->second.waiting)
            readFrom(it->second);
    }
    m_resuming = false;
}

// Drops the connection that has been quiet the longest, at `peer` or, if that is empty, at any
// address. Busy connections are passed over because their request is being worked on. False means
// that there was none to drop.
bool HttpServer::dropStalest(const QString &peer)
{
    // 0 stands for "none found", so it must not be used as a connection id.
    quint64 stalest = 0;
    qint64 since = 0;
    for (const auto &[id, c] : m_connections) {
        if (c.state == State::Busy || c.closing || (!peer.isEmpty() && c.peer != peer))
            continue;
        if (c.state == State::Idle && !c.buffer.isEmpty())
            continue; // a pipelined request about to be read
        const qint64 last = c.state == State::Idle ? c.idleSince : c.lastProgress;
        if (stalest == 0 || last < since) {
            stalest = id;
            since = last;
        }
    }
    if (stalest == 0)
        return false;
    // The pointer is fetched before drop() erases the entry. abort() comes after it, when the
    // signals are already disconnected, and so cannot queue a second drop().
    QTcpSocket *socket = m_connections.at(stalest).socket;
    drop(stalest);
    socket->abort();
    return true;
}

void HttpServer::sweep()
{
    const qint64 now = m_clock.elapsed();
    // Ids are collected first, because drop() erases from the map that this loop walks.
    QList<quint64> late;
    for (auto &[id, c] : m_connections) {
        if (c.state == State::Busy || c.deadline >= now)
            continue;
        if (c.waiting && !c.closing) {
            // kept waiting for room by others: told so, not cut off
            c.waiting = false;
            release(c);
            c.buffer = QByteArray();
            // The deadline is not extended: if the connection is still open at the next sweep,
            // about 100 ms later, it is cut off with the late ones.
            refuse(c, 503, QStringLiteral("服务器繁忙，请稍后再试"));
            continue;
        }
        late.append(id);
    }
    // bodies that stopped arriving may have room to give by now
    resumeWaiting();
    for (const quint64 id : late) {
        const auto it = m_connections.find(id);
        if (it == m_connections.end())
            continue;
        QTcpSocket *socket = it->second.socket;
        drop(id);
        socket->abort();
    }
}

} // namespace devserver
