#include "http_server.h"

#include "http_routes.h"
#include "server_context.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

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
    m_clock.start();
    connect(m_server, &QTcpServer::newConnection, this, [this] { accept(); });
    m_sweep.setInterval(100);
    connect(&m_sweep, &QTimer::timeout, this, [this] { sweep(); });
    m_sweep.start();
}

HttpServer::~HttpServer()
{
    for (auto &[id, c] : m_connections) {
        c.socket->disconnect(this);
        c.socket->abort();
        delete c.socket;
    }
}

quint16 HttpServer::listen(quint16 port)
{
    m_server->setMaxPendingConnections(128);
    return m_server->listen(QHostAddress::LocalHost, port) ? m_server->serverPort() : 0;
}

void HttpServer::accept()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        // At a cap, a connection that only waits makes room: idle sockets
        // never keep a new client out.
        const QString peer = socket->peerAddress().toString();
        bool full = int(m_connections.size()) >= m_limits.maxConnections;
        if (m_perPeer.value(peer) >= m_limits.maxConnectionsPerPeer)
            full = !dropLongestIdle(peer);
        else if (full)
            full = !dropLongestIdle(QString());
        if (full) {
            // Over the cap: a short answer, then the door closes.
            socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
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

void HttpServer::readFrom(Connection &c)
{
    for (;;) {
        if (c.closing || c.state == State::Busy)
            return;
        if (c.state == State::Idle || c.state == State::Header) {
            const qint64 room = qint64(m_limits.maxHeader) + 4 - c.buffer.size();
            if (room > 0)
                c.buffer += c.socket->read(room);
            if (c.buffer.isEmpty())
                return;
            if (c.state == State::Idle) {
                c.state = State::Header;
                c.deadline = m_clock.elapsed() + m_limits.headerTimeoutMs;
            }
            const int end = int(c.buffer.indexOf("\r\n\r\n"));
            if (end < 0 || end + 4 > m_limits.maxHeader) {
                if (c.buffer.size() >= m_limits.maxHeader)
                    refuse(c, 431, QStringLiteral("请求头太长"));
                return;
            }
            const Parsed parsed = parseHeader(c, end);
            if (parsed == Parsed::Refused)
                return;
            c.buffer.remove(0, end + 4);
            if (parsed == Parsed::Answered) {
                // the next pipelined request, in this loop: never by recursion
                c.state = State::Idle;
                c.idleSince = m_clock.elapsed();
                c.deadline = c.idleSince + m_limits.idleTimeoutMs;
                continue;
            }
            // The body is held in memory until it is complete: all bodies
            // together stay within their budget.
            if (c.bodyLength > 0 && m_pendingBodies + c.bodyLength > m_limits.maxPendingBodies) {
                refuse(c, 503, QStringLiteral("服务器繁忙，请稍后再试"));
                return;
            }
            c.reserved = c.bodyLength;
            m_pendingBodies += c.reserved;
            c.state = State::Body;
            c.deadline = m_clock.elapsed() + m_limits.bodyTimeoutMs;
        }
        if (c.state == State::Body) {
            if (c.buffer.size() < c.bodyLength)
                c.buffer += c.socket->read(c.bodyLength - c.buffer.size());
            if (c.buffer.size() < c.bodyLength)
                return;
            QByteArray body = c.pageTarget.isEmpty() ? c.buffer.left(c.bodyLength) : c.pageTarget;
            c.buffer.remove(0, c.bodyLength);
            release(c);
            c.state = State::Busy;
            const quint64 id = c.id;
            QPointer<HttpServer> self(this);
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
    const QList<QByteArray> lines = c.buffer.left(headerEnd).split('\n');
    const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
    if (request.size() != 3 || !request[2].startsWith("HTTP/1.")) {
        refuse(c, 400, QStringLiteral("请求格式不正确"));
        return Parsed::Refused;
    }
    const bool http10 = request[2] == "HTTP/1.0";
    c.keepAlive = !http10;
    c.bodyLength = 0;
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
        c.pageTarget = path.mid(pagePrefix.size());
        c.token.clear();
        return Parsed::Dispatch;
    }
    if (const int q = int(path.indexOf('?')); q >= 0)
        path.truncate(q);
    const QString method = QUrl::fromPercentEncoding(path.mid(kPathPrefix.size()).chopped(path.endsWith('/') ? 1 : 0));
    if (request[0] != "POST" || !path.startsWith(kPathPrefix) || !path.endsWith('/') || method.isEmpty()
        || method.contains(QLatin1Char('/'))) {
        // Not one of ours: answered at once; the body, if any, is not read.
        c.keepAlive = c.keepAlive && c.bodyLength == 0;
        writeResponse(c, 404, asciiReply(msgAnswer(QStringLiteral("地址不正确"))));
        return c.keepAlive ? Parsed::Answered : Parsed::Refused;
    }
    c.method = method;
    if (expectContinue)
        c.socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    return Parsed::Dispatch;
}

void HttpServer::refuse(Connection &c, int status, const QString &msg)
{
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
        c.closing = true;
        c.socket->disconnectFromHost();
    }
}

void HttpServer::deliver(quint64 id, const QByteArray &body)
{
    const auto it = m_connections.find(id);
    if (it == m_connections.end())
        return;  // the client went away meanwhile
    Connection &c = it->second;
    if (!c.pageTarget.isEmpty()) {
        // A page answer starts with its three-digit status.
        c.pageTarget.clear();
        writeResponse(c, body.left(3).toInt(), body.mid(3), QByteArrayLiteral("text/html; charset=utf-8"));
    } else {
        writeResponse(c, 200, body);
    }
    if (c.closing)
        return;
    c.state = State::Idle;
    c.idleSince = m_clock.elapsed();
    c.deadline = c.idleSince + m_limits.idleTimeoutMs;
    readFrom(c);  // a request sent behind this one
}

void HttpServer::drop(quint64 id)
{
    const auto it = m_connections.find(id);
    if (it == m_connections.end())
        return;
    QTcpSocket *socket = it->second.socket;
    release(it->second);
    if (--m_perPeer[it->second.peer] <= 0)
        m_perPeer.remove(it->second.peer);
    m_connections.erase(it);
    socket->disconnect(this);
    socket->deleteLater();
}

void HttpServer::release(Connection &c)
{
    m_pendingBodies -= c.reserved;
    c.reserved = 0;
}

bool HttpServer::dropLongestIdle(const QString &peer)
{
    quint64 oldest = 0;
    qint64 since = 0;
    for (const auto &[id, c] : m_connections) {
        if (c.state != State::Idle || !c.buffer.isEmpty() || (!peer.isEmpty() && c.peer != peer))
            continue;
        if (oldest == 0 || c.idleSince < since) {
            oldest = id;
            since = c.idleSince;
        }
    }
    if (oldest == 0)
        return false;
    QTcpSocket *socket = m_connections.at(oldest).socket;
    drop(oldest);
    socket->abort();
    return true;
}

void HttpServer::sweep()
{
    const qint64 now = m_clock.elapsed();
    QList<quint64> late;
    for (const auto &[id, c] : m_connections) {
        if (c.state != State::Busy && c.deadline < now)
            late.append(id);
    }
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
