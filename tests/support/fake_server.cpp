/*
 * Answers HTTP requests over a real socket from replies a test has scripted. A worker on its own
 * thread collects the bytes of a connection until a request is complete, chooses a reply, records
 * the request and sends the answer. Script and record lie in one shared block under a mutex, which
 * the test's thread fills and reads through FakeServer. Replies are held as finished bytes plus
 * instructions for delay, pieces or a dropped connection. The destructor stops the sockets on the
 * worker's thread before ending it.
 */
#include "fake_server.h"

#include "platform/net/json_request.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QPointer>
#include <QQueue>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>

// ---------------------------------------------------------------- requests

QByteArray FakeRequest::header(const QByteArray &name) const
{
    // HTTP header names ignore case. The first match wins, and a missing header gives an empty
    // value.
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

QJsonObject FakeRequest::json() const
{
    // A body that is not a JSON object gives an empty object, so text() then returns nothing and
    // isIntMember() false.
    return QJsonDocument::fromJson(body).object();
}

// Member names of a flat object in body order (values may be strings,
// numbers or arrays of strings).
QStringList FakeRequest::keys() const
{
    // The text is scanned by hand because QJsonObject sorts its members and would lose the order
    // sent. The body {"b":1,"a":["x"]} gives b, then a.
    QStringList out;
    // Walk the text: each key is a string followed by ':' at depth 1.
    int depth = 0;
    // Brackets inside strings must not change the depth, so strings are handled separately.
    bool inString = false;
    qsizetype start = -1;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so that \" does not end the string.
                ++i;
            } else if (c == '"') {
                inString = false;
                qsizetype j = i + 1;
                while (j < body.size() && (body[j] == ' ' || body[j] == '\n' || body[j] == '\r' || body[j] == '\t'))
                    ++j;
                // The colon separates names from string values, which are followed by a comma or
                // bracket. Depth 1 keeps out nested names: in {"a":{"b":1}} only a is taken.
                if (depth == 1 && j < body.size() && body[j] == ':') {
                    const QByteArray quoted = body.mid(start, i - start + 1);
                    // Wrapped in an array so that the JSON parser decodes the escapes in the name.
                    const QJsonDocument d = QJsonDocument::fromJson("[" + quoted + "]");
                    out << d.array().at(0).toString();
                }
            }
            continue;
        }
        if (c == '"') {
            inString = true;
            start = i;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return out;
}

QString FakeRequest::text(const QString &key) const
{
    const QJsonValue v = json().value(key);
    // Strings and numbers come back alike, 7 and "7" both as "7"; isIntMember() tells them apart.
    // Other kinds and missing members give an empty text.
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toInteger());
    return {};
}

bool FakeRequest::isIntMember(const QString &key) const
{
    return json().value(key).isDouble();
}

// ---------------------------------------------------------------- replies

static QByteArray statusText(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

static void appendValue(QByteArray &out, const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String:
        JsonRequest::appendString(out, v.toString());
        break;
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Whole numbers are written without a fraction or exponent, so 3.0 becomes 3. The limit
        // lies just under 2 to the power of 53, up to which a double holds whole numbers exactly.
        // Other values get 17 digits, enough to read the same double back.
        if (d == std::floor(d) && std::fabs(d) < 9e15)
            out.append(QByteArray::number(qint64(d)));
        else
            out.append(QByteArray::number(d, 'g', 17));
        break;
    }
    case QJsonValue::Bool:
        out.append(v.toBool() ? "true" : "false");
        break;
    case QJsonValue::Array:
        out.append(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
        break;
    case QJsonValue::Object:
        out.append(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
        break;
    default:
        out.append("null");
        break;
    }
}

QByteArray FakeReply::envelope(const ReplyMembers &members, const QString &rootKey)
{
    // Written piece by piece to keep the members in the order given. Root key "r" with an empty
    // "msg" gives {"r":[{"msg":""}]}.
    QByteArray out = "{";
    JsonRequest::appendString(out, rootKey);
    out.append(":[{");
    bool first = true;
    for (const auto &m : members) {
        if (!first)
            out.append(',');
        first = false;
        JsonRequest::appendString(out, m.first);
        out.append(':');
        appendValue(out, m.second);
    }
    out.append("}]}");
    return out;
}

FakeReply FakeReply::json(std::initializer_list<std::pair<QString, QJsonValue>> members)
{
    ReplyMembers list;
    for (const auto &m : members)
        list.append({m.first, m.second});
    return json(list);
}

FakeReply FakeReply::json(const ReplyMembers &members)
{
    return body(envelope(members));
}

FakeReply FakeReply::body(const QByteArray &body, int status, const QByteArray &contentType)
{
    FakeReply r;
    // Content-Length counts the bytes of the body, not characters, and "Connection: close" matches
    // the worker, which disconnects after each answer.
    r.bytes = "HTTP/1.1 " + QByteArray::number(status) + ' ' + statusText(status) + "\r\nContent-Type: "
        + contentType + "\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\nConnection: close\r\n\r\n" + body;
    return r;
}

FakeReply FakeReply::raw(const QByteArray &bytes)
{
    FakeReply r;
    // Nothing is added or checked, so a test can send an incomplete or malformed answer.
    r.bytes = bytes;
    return r;
}

FakeReply FakeReply::html500()
{
    return body("<!DOCTYPE html>\r\n<html><head><title>500 Internal Server Error</title></head>"
                "<body><h1>Internal Server Error</h1><p>The server encountered an internal error.</p>"
                "</body></html>\r\n",
                500, "text/html; charset=utf-8");
}

FakeReply FakeReply::close()
{
    FakeReply r;
    // Carries no bytes: the worker reads the request, then aborts the connection.
    r.kind = Kind::Close;
    return r;
}

FakeReply FakeReply::redirect(const QString &location, int status)
{
    FakeReply r;
    r.bytes = "HTTP/1.1 " + QByteArray::number(status) + ' ' + statusText(status)
        + "\r\nLocation: " + location.toUtf8() + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    return r;
}

FakeReply &FakeReply::delayed(int ms)
{
    delayMs = ms;
    return *this;
}

FakeReply &FakeReply::inPieces(int n, int gap)
{
    // Kept at 1 or more because sendPieces() divides by it; a value of 1 sends the answer in one
    // go.
    pieces = qMax(1, n);
    gapMs = gap;
    return *this;
}

// ---------------------------------------------------------------- server

struct FakeServer::Shared {
    // Guards the script and the requests, which both threads use. basePath is set before the
    // worker's thread starts and only read afterwards.
    mutable QMutex lock;
    QWaitCondition arrived;
    QString basePath;
    // Queued replies are used once each, in order; a sticky one serves its method repeatedly.
    QHash<QString, QQueue<FakeReply>> queues;
    QHash<QString, FakeReply> sticky;
    // answers for the requests whose body holds a text, before the queue
    QList<std::pair<std::pair<QString, QByteArray>, FakeReply>> routes;
    FakeReply fallback;
    QList<FakeRequest> requests;

    // Looks in order at routes, the method's queue, its sticky reply and the fallback. With A
    // queued and B sticky, three requests get A, B, B.
    FakeReply take(const QString &method, const QByteArray &body)
    {
        QMutexLocker l(&lock);
        for (qsizetype i = 0; i < routes.size(); ++i) {
            // A matching route is removed as it is used; if several match, the one added first is
            // taken.
            if (routes[i].first.first == method && body.contains(routes[i].first.second))
                return routes.takeAt(i).second;
        }
        auto q = queues.find(method);
        // A used-up queue stays in the hash, so it must also be checked for being empty before the
        // sticky reply gets its turn.
        if (q != queues.end() && !q->isEmpty())
            return q->dequeue();
        auto s = sticky.find(method);
        if (s != sticky.end())
            return *s;
        return fallback;
    }

    void record(FakeRequest r)
    {
        QMutexLocker l(&lock);
        requests.append(std::move(r));
        // Waking under the lock means a waiter cannot miss a request between counting and going to
        // sleep.
        arrived.wakeAll();
    }
};

// Lives on the server thread and handles the listening socket and its connections there. Qt
// sockets must be used from their own thread, so start() and stop() are called through blocking
// queued calls.
class FakeServer::Worker : public QObject {
public:
    explicit Worker(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}

    // Returns the port actually in use, which matters when port 0 lets the system choose, or 0 if
    // listening failed.
    quint16 start(const QString &address, quint16 port)
    {
        m_server = new QTcpServer(this);
        if (!m_server->listen(QHostAddress(address), port))
            return 0;
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so all of them are taken.
            while (QTcpSocket *s = m_server->nextPendingConnection())
                accept(s);
        });
        return m_server->serverPort();
    }

    void stop()
    {
        // Closed first, so that no new connection comes in while the existing ones are aborted.
        if (m_server)
            m_server->close();
        // Sockets delete themselves after disconnecting, so entries may already be null. That
        // deletion is deferred, which keeps the pointers valid during this loop.
        for (const QPointer<QTcpSocket> &s : std::as_const(m_sockets))
            if (s)
                s->abort();
        m_sockets.clear();
    }

private:
    struct Pending {
        QByteArray buffer;
        bool done = false;
    };

    void accept(QTcpSocket *socket)
    {
        m_sockets.append(socket);
        // One buffer per connection, kept alive by the handler below. A request may arrive in
        // several reads, and each read tries the whole buffer again until it is complete.
        auto pending = std::make_shared<Pending>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, pending] {
            pending->buffer.append(socket->readAll());
            if (!pending->done)
                tryServe(socket, *pending);
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    void tryServe(QTcpSocket *socket, Pending &p)
    {
        const qsizetype headEnd = p.buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        FakeRequest req;
        const QList<QByteArray> lines = p.buffer.left(headEnd).split('\n');
        // Trimming removes the carriage return left by the split, and value() gives empty parts
        // for a short first line.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        req.verb = first.value(0);
        req.path = QString::fromUtf8(first.value(1));
        qsizetype contentLength = 0;
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            req.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                contentLength = value.toLongLong();
        }
        // The 4 is the blank line after the headers. With a head of 100 bytes and a Content-Length
        // of 20, serving waits for 124 bytes. Without that header the body counts as empty.
        if (p.buffer.size() < headEnd + 4 + contentLength)
            return;
        // Set before answering, because a delayed reply leaves the socket open and further bytes
        // must not be served as a second request.
        p.done = true;
        req.body = p.buffer.mid(headEnd + 4, contentLength);
        const QString base = m_shared->basePath;
        const QString pathOnly = req.path.section(QLatin1Char('?'), 0, 0);
        // The query part and the base path are cut off: with base /x/, the path /x/RE_Report/?a=1
        // becomes RE_Report/, the form used in the script.
        req.method = pathOnly.startsWith(base) ? pathOnly.mid(base.size()) : pathOnly;
        // The reply is chosen before the request is recorded. A test woken by waitForRequests()
        // can therefore script new replies without changing the one for the request it has just
        // seen.
        const FakeReply reply = m_shared->take(req.method, req.body);
        m_shared->record(std::move(req));

        // The client may leave during the delay and the socket delete itself, so the pointer is
        // checked again before sending.
        QPointer<QTcpSocket> guard(socket);
        auto send = [this, guard, reply] {
            if (!guard)
                return;
            if (reply.kind == FakeReply::Kind::Close) {
                guard->abort();
                return;
            }
            if (reply.pieces <= 1) {
                guard->write(reply.bytes);
                // Closes only after the written bytes have gone out, unlike abort().
                guard->disconnectFromHost();
                return;
            }
            sendPieces(guard, reply.bytes, reply.pieces, reply.gapMs);
        };
        if (reply.delayMs > 0)
            QTimer::singleShot(reply.delayMs, this, send);
        else
            send();
    }

    // Head first, then the body in pieces with a pause before each.
    void sendPieces(QPointer<QTcpSocket> socket, const QByteArray &bytes, int pieces, int gapMs)
    {
        const qsizetype headEnd = bytes.indexOf("\r\n\r\n");
        // Raw bytes without a blank line have no head, so all of them are sent as pieces.
        const qsizetype bodyStart = headEnd < 0 ? 0 : headEnd + 4;
        socket->write(bytes.left(bodyStart));
        socket->flush();
        const QByteArray body = bytes.mid(bodyStart);
        // Rounded up so that no more than `pieces` parts result: 10 bytes in 3 pieces go as 4, 4
        // and 2. The minimum of 1 keeps the step valid for an empty body, which ends at the first
        // tick.
        const qsizetype step = qMax<qsizetype>(1, (body.size() + pieces - 1) / pieces);
        auto offsets = std::make_shared<qsizetype>(0);
        auto timer = new QTimer(this);
        timer->setInterval(gapMs);
        connect(timer, &QTimer::timeout, this, [socket, body, step, offsets, timer] {
            // The client has gone, so the timer removes itself instead of writing.
            if (!socket) {
                timer->deleteLater();
                return;
            }
            socket->write(body.mid(*offsets, step));
            socket->flush();
            *offsets += step;
            if (*offsets >= body.size()) {
                socket->disconnectFromHost();
                timer->stop();
                timer->deleteLater();
            }
        });
        timer->start();
    }

    std::shared_ptr<Shared> m_shared;
    QTcpServer *m_server = nullptr;
    QList<QPointer<QTcpSocket>> m_sockets;
};

FakeServer::FakeServer(const QString &basePath) : FakeServer(basePath, QStringLiteral("127.0.0.1")) {}

FakeServer::FakeServer(const QString &basePath, const QString &address, quint16 wantedPort)
    : m_shared(std::make_shared<Shared>()), m_basePath(basePath), m_address(address)
{
    // Filled before the thread starts, so no lock is needed yet.
    m_shared->basePath = basePath;
    m_shared->fallback = FakeReply::body("no answer scripted", 404, "text/plain");
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("FakeServer"));
    m_worker = new Worker(m_shared);
    m_worker->moveToThread(m_thread);
    m_thread->start();
    quint16 port = 0;
    // Blocks until listening has been tried, so port() is valid once the constructor returns. The
    // wait also keeps the locals captured by reference alive.
    QMetaObject::invokeMethod(
        m_worker, [this, &port, &address, wantedPort] { port = m_worker->start(address, wantedPort); },
        Qt::BlockingQueuedConnection);
    m_port = port;
}

FakeServer::~FakeServer()
{
    // The order matters: sockets are aborted on their own thread, the thread then ends, and only
    // after that are the worker and thread objects deleted.
    QMetaObject::invokeMethod(m_worker, [this] { m_worker->stop(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_worker;
    delete m_thread;
}

bool FakeServer::isListening() const { return m_port != 0; }
quint16 FakeServer::port() const { return m_port; }

QString FakeServer::rootUrl() const
{
    return QStringLiteral("http://%1:%2").arg(m_address).arg(m_port);
}

QString FakeServer::url() const { return rootUrl() + m_basePath; }

void FakeServer::reply(const QString &method, std::initializer_list<std::pair<QString, QJsonValue>> members)
{
    reply(method, FakeReply::json(members));
}

void FakeServer::reply(const QString &method, const FakeReply &r)
{
    QMutexLocker l(&m_shared->lock);
    // Several replies for one method go out in the order of these calls.
    m_shared->queues[method].enqueue(r);
}

void FakeServer::replyWhen(const QString &method, const QByteArray &bodyPart, const FakeReply &r)
{
    QMutexLocker l(&m_shared->lock);
    m_shared->routes.append({{method, bodyPart}, r});
}

void FakeServer::replyAlways(const QString &method, const FakeReply &r)
{
    QMutexLocker l(&m_shared->lock);
    // A second call for the same method replaces the first.
    m_shared->sticky.insert(method, r);
}

void FakeServer::setDefaultReply(const FakeReply &r)
{
    QMutexLocker l(&m_shared->lock);
    m_shared->fallback = r;
}

QList<FakeRequest> FakeServer::requests() const
{
    QMutexLocker l(&m_shared->lock);
    // Returns a copy, so the caller can go through it while the server records more.
    return m_shared->requests;
}

QList<FakeRequest> FakeServer::requests(const QString &method) const
{
    QList<FakeRequest> out;
    QMutexLocker l(&m_shared->lock);
    for (const FakeRequest &r : std::as_const(m_shared->requests))
        if (r.method == method)
            out.append(r);
    return out;
}

int FakeServer::requestCount() const
{
    QMutexLocker l(&m_shared->lock);
    return int(m_shared->requests.size());
}

FakeRequest FakeServer::lastRequest() const
{
    QMutexLocker l(&m_shared->lock);
    // An empty request stands for none received.
    return m_shared->requests.isEmpty() ? FakeRequest{} : m_shared->requests.last();
}

void FakeServer::clearRequests()
{
    QMutexLocker l(&m_shared->lock);
    // Forgets only what was received; replies not yet used stay scripted.
    m_shared->requests.clear();
}

bool FakeServer::waitForRequests(int n, int timeoutMs) const
{
    // A single deadline covers all rounds, so wake-ups for too few requests do not lengthen the
    // wait. The count starts from the last clearRequests().
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker l(&m_shared->lock);
    while (m_shared->requests.size() < n) {
        // Counts once more on timeout, as the last request may have arrived at that very moment.
        if (!m_shared->arrived.wait(&m_shared->lock, deadline))
            return m_shared->requests.size() >= n;
    }
    return true;
}

QString FakeServer::refusedUrl(const QString &basePath)
{
    // Take a free port and give it back: nobody listens there afterwards.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port) + basePath;
}
