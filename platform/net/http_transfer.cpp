/*
 * Runs a request over a blocking socket and follows its redirects. run() checks the URL and then
 * loops: each hop makes a fresh Exchange, which connects, sends head and body, and lets
 * HttpAnswer::Reader draw the answer through pull(). A redirect goes through checkRedirect(),
 * which decides whether the next hop happens and whether it keeps the session token; any other
 * answer becomes the result. Once connected, sending and receiving share one deadline, and their
 * waits are cut into slices when a cancel flag is given.
 */
#include "http_transfer.h"

#include "http_answer_reader.h"
#include "session_token.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QSslSocket>
#include <QTcpSocket>
#include <QUrl>
#include <memory>

namespace {

using HttpAnswer::Answer;
using HttpAnswer::Fail;

constexpr int kCancelSlice = 50; // ms between looks at the cancel flag
// The most a plain socket holds unread. Unbounded, it takes in whatever the
// system has gathered (megabytes from a near server), in blocks large
// enough to be mapped afresh, and faulted in, for every read of a big answer.
constexpr qint64 kReadBufferBytes = 256 * 1024;

// One connection, one request, one answer. The options and the control are held by reference and
// must outlive the object; the socket is owned and goes with it. When perform() returns false,
// `fail` and `error` tell why.
class Exchange {
public:
    Exchange(const HttpTransfer::Options &o, const HttpTransferControl &c) : opt(o), ctl(c) {}

    Fail fail = Fail::None;
    QString error;

    bool perform(const QByteArray &verb, const QUrl &url, const QByteArray &body,
                 const QList<QPair<QByteArray, QByteArray>> &extraHeaders, Answer &answer)
    {
        const bool tls = url.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
        const quint16 port = quint16(url.port(tls ? 443 : 80));
        if (tls) {
            if (!QSslSocket::supportsSsl())
                return setFail(Fail::Socket, QStringLiteral("TLS is not available"));
            auto ssl = std::make_unique<QSslSocket>();
            ssl->connectToHostEncrypted(url.host(), port);
            const bool ok = ssl->waitForEncrypted(timeoutArg(opt.connectionTimeout));
            // Stored before the result is looked at, because connectFailed() reads the error from
            // `sock`.
            sock = std::move(ssl);
            if (!ok)
                return connectFailed();
        } else {
            sock = std::make_unique<QTcpSocket>();
            // not on TLS: a full buffer there is drained by a queued call,
            // which the waits below never deliver
            sock->setReadBufferSize(kReadBufferBytes);
            sock->connectToHost(url.host(), port);
            if (!sock->waitForConnected(timeoutArg(opt.connectionTimeout)))
                return connectFailed();
        }
        // The connect waits are not sliced, so a cancel raised during them is first seen here,
        // before a byte of the request is written.
        if (cancelled())
            return setFail(Fail::Cancelled, QStringLiteral("Cancelled"));

        // One deadline for sending and the whole answer: a server that
        // trickles a byte now and then cannot hold the call forever.
        answerDeadline = opt.responseTimeout > 0 ? QDeadlineTimer(opt.responseTimeout)
                                                 : QDeadlineTimer(QDeadlineTimer::Forever);
        if (!send(buildHead(verb, url, body, extraHeaders) + body))
            return false;
        return readAnswer(verb, answer);
    }

private:
    const HttpTransfer::Options &opt;
    const HttpTransferControl &ctl;
    std::unique_ptr<QTcpSocket> sock;
    QDeadlineTimer answerDeadline{QDeadlineTimer::Forever};

    // Qt's blocking waits take -1 for no limit, so a time-out of 0 or less is passed on as -1.
    static int timeoutArg(int ms) { return ms > 0 ? ms : -1; }
    bool cancelled() const { return ctl.cancel && ctl.cancel->load(); }

    bool setFail(Fail f, const QString &text)
    {
        fail = f;
        error = text;
        return false;
    }

    // Tells a time-out, which run() reports as timedOut, from other failures such as a refused
    // connection, which keep the socket's own text.
    bool connectFailed()
    {
        if (sock->error() == QAbstractSocket::SocketTimeoutError)
            return setFail(Fail::ConnectTimeout, QStringLiteral("Connection timed out"));
        return setFail(Fail::Socket, sock->errorString());
    }

    QByteArray buildHead(const QByteArray &verb, const QUrl &url, const QByteArray &body,
                         const QList<QPair<QByteArray, QByteArray>> &extra) const
    {
        QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
        if (target.isEmpty())
            target = "/";
        QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
        // Without brackets the colons of an IPv6 address would run into the port: ::1 on port 8080
        // has to be written [::1]:8080.
        if (host.contains(':'))
            host = '[' + host + ']';
        const bool tls = url.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
        if (url.port() > 0 && url.port() != (tls ? 443 : 80))
            host += ':' + QByteArray::number(url.port());

        QByteArray head = verb + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
        // These headers belong to the exchange. A configured copy would send a second Host, or a
        // length or framing that disagrees with the body that follows.
        auto ours = [](const QByteArray &name) {
            for (const char *n : {"Host", "Content-Length", "Connection", "Transfer-Encoding"})
                if (name.compare(n, Qt::CaseInsensitive) == 0)
                    return true;
            return false;
        };
        for (const auto &h : opt.headers)
            if (!ours(h.first))
                head += h.first + ": " + h.second + "\r\n";
        for (const auto &h : extra)
            head += h.first + ": " + h.second + "\r\n";
        // A POST with an empty body still says Content-Length: 0, so the server knows that nothing
        // follows.
        if (verb == "POST" || !body.isEmpty())
            head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        return head;
    }

    // Waits in slices so that a cancel is seen; `wait` is one socket wait.
    template <typename W>
    Fail waitSliced(const QDeadlineTimer &deadline, W wait)
    {
        // The cancel flag is looked at before each slice. With 120 ms left and a flag given, the
        // slices are about 50, 50 and 20 ms; without a flag a single wait covers all the time
        // left.
        for (;;) {
            if (cancelled())
                return Fail::Cancelled;
            int slice = deadline.isForever() ? -1 : int(qMax<qint64>(0, deadline.remainingTime()));
            if (ctl.cancel)
                slice = slice < 0 ? kCancelSlice : qMin(slice, kCancelSlice);
            if (wait(slice))
                return Fail::None;
            // A slice that merely ran out leaves a time-out error on a socket that is still
            // connected. Any other state means that the connection has ended and more waiting is
            // pointless.
            if (sock->error() != QAbstractSocket::SocketTimeoutError
                || sock->state() != QAbstractSocket::ConnectedState)
                return Fail::Closed;
            if (deadline.hasExpired())
                return Fail::ResponseTimeout;
        }
    }

    bool send(const QByteArray &bytes)
    {
        if (sock->write(bytes) != bytes.size())
            return setFail(Fail::Socket, sock->errorString());
        // write() only puts the bytes into the socket's buffer; this loop lasts until the system
        // has taken them all, on the deadline the answer shares.
        while (sock->bytesToWrite() > 0) {
            const Fail f = waitSliced(answerDeadline, [this](int ms) { return sock->waitForBytesWritten(ms); });
            if (f == Fail::Closed)
                return setFail(Fail::Socket, sock->errorString());
            if (f != Fail::None)
                return failWait(f);
        }
        return true;
    }

    bool failWait(Fail f)
    {
        switch (f) {
        case Fail::Cancelled:
        case Fail::ResponseTimeout: return setFail(f, HttpAnswer::failText(f));
        default: return setFail(Fail::Closed, HttpAnswer::failText(Fail::Closed));
        }
    }

    // The reader's byte source: appends whatever arrives next to buf.
    Fail pull(QByteArray &buf)
    {
        for (;;) {
            // Checked before buffered data is taken as well: while bytes keep coming no wait is
            // reached, and the deadline would otherwise never be noticed.
            if (answerDeadline.hasExpired())
                return Fail::ResponseTimeout;
            if (const qint64 n = sock->bytesAvailable(); n > 0) {
                // read in place: the socket keeps its block for the next read
                const qsizetype had = buf.size();
                buf.resize(had + qsizetype(n));
                const qint64 got = sock->read(buf.data() + had, n);
                // read() may give fewer bytes than asked, or -1; cutting back to what really came
                // keeps unfilled bytes out of the reader's buffer.
                buf.resize(had + qsizetype(qMax<qint64>(got, 0)));
                return Fail::None;
            }
            const Fail f = waitSliced(answerDeadline, [this](int ms) { return sock->waitForReadyRead(ms); });
            // Data counts before the outcome of the wait: the last bytes can arrive together with
            // the close and must be delivered before the end is reported.
            if (sock->bytesAvailable() > 0)
                continue;
            if (f == Fail::None && sock->state() == QAbstractSocket::ConnectedState)
                continue; // woken without data (TLS records that carry none)
            return f == Fail::None ? Fail::Closed : f;
        }
    }

    bool readAnswer(const QByteArray &verb, Answer &a)
    {
        HttpAnswer::Reader reader([this](QByteArray &buf) { return pull(buf); }, opt.maxBodyBytes, ctl.onProgress);
        if (reader.read(verb, a))
            return true;
        return setFail(reader.fail(), reader.error());
    }
};

// Other 3xx answers, such as 304, go to the caller as they are.
bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isTls(const QUrl &u)
{
    return u.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
}

// Applied to the address asked and to each redirect target, so a Location with another scheme,
// such as file or ftp, is never opened.
bool usableUrl(const QUrl &u)
{
    const QString s = u.scheme().toLower();
    return u.isValid() && !u.host().isEmpty() && (s == u"http" || s == u"https");
}

// The target as the user may see it: no user name, password, query or fragment.
QString targetText(const QUrl &u)
{
    return u.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

} // namespace

bool HttpTransfer::sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && a.port(isTls(a) ? 443 : 80) == b.port(isTls(b) ? 443 : 80);
}

HttpTransfer::RedirectCheck HttpTransfer::checkRedirect(const QUrl &asked, const QUrl &current, const QUrl &next, bool isPost)
{
    RedirectCheck r;
    if (!usableUrl(next)) {
        r.refusal = QStringLiteral("服务器把请求转到了不支持的地址（%1），已拒绝。").arg(targetText(next));
    } else if (isTls(current) && !isTls(next)) {
        r.refusal = QStringLiteral("服务器把请求从加密连接转到了未加密的地址（%1），已拒绝。").arg(targetText(next));
    } else if (sameOrigin(asked, next)) {
        r.step = RedirectStep::Follow;
    } else if (isPost) {
        r.refusal = QStringLiteral("服务器把请求转到了另一个地址（%1），为保护登录信息已拒绝。").arg(targetText(next));
    } else {
        r.step = RedirectStep::FollowWithoutToken;
    }
    return r;
}

HttpResult HttpTransfer::run(const Options &options, const QByteArray &verbIn, const QString &urlText,
                             const QByteArray &bodyIn, const HttpTransferControl &control)
{
    HttpResult result;
    QUrl url(urlText);
    if (!usableUrl(url)) {
        result.errorText = QStringLiteral("Invalid URL: %1").arg(urlText);
        return result;
    }
    const QUrl asked = url;
    // Taken from the first verb and kept for the whole call: after a 303 has turned a POST into a
    // GET, later hops are still held to the origin asked.
    const bool isPost = verbIn != "GET" && verbIn != "HEAD";
    Options sent = options; // loses the token once a hop left the address asked
    QByteArray verb = verbIn;
    QByteArray body = bodyIn;
    QHash<QByteArray, QByteArray> cookies; // kept across the redirects of this call within one address
    for (int hop = 0;; ++hop) {
        QList<QPair<QByteArray, QByteArray>> extra;
        if (!cookies.isEmpty()) {
            QByteArray c;
            for (auto it = cookies.cbegin(); it != cookies.cend(); ++it)
                c += (c.isEmpty() ? "" : "; ") + it.key() + '=' + it.value();
            extra.append({"Cookie", c});
        }
        // Refers to `sent`, so a token removed after one hop is missing from all later ones. Each
        // hop needs a new connection, as every request asks the server to close.
        Exchange ex(sent, control);
        Answer answer;
        if (!ex.perform(verb, url, body, extra, answer)) {
            result.ok = false;
            result.status = 0;
            result.errorText = ex.error;
            result.timedOut = ex.fail == Fail::ConnectTimeout || ex.fail == Fail::ResponseTimeout;
            return result;
        }
        const QByteArray location = answer.header("Location");
        // With the default of 10, ten redirects are followed; an eleventh is not, and its 3xx
        // answer is returned as the result.
        if (options.followRedirects && isRedirect(answer.status) && !location.isEmpty() && hop < options.maxRedirects) {
            const QUrl next = url.resolved(QUrl::fromEncoded(location));
            const RedirectCheck check = checkRedirect(asked, url, next, isPost);
            if (check.step == RedirectStep::Refuse) {
                result.errorText = check.refusal;
                return result;
            }
            if (check.step == RedirectStep::FollowWithoutToken) {
                // For the rest of the call: a later hop back must not carry it either.
                sent.headers.removeIf(
                    [](const auto &h) { return h.first.compare(SessionTokenHeader, Qt::CaseInsensitive) == 0; });
            }
            for (const auto &h : answer.headers) {
                if (h.first.compare("Set-Cookie", Qt::CaseInsensitive) != 0)
                    continue;
                // From "sid=abc; Path=/" only "sid=abc" is kept. The first '=' splits name from
                // value, so a value may hold more of them; a pair without a name is dropped.
                const QByteArray pair = h.second.split(';').value(0).trimmed();
                const qsizetype eq = pair.indexOf('=');
                if (eq > 0)
                    cookies.insert(pair.left(eq), pair.mid(eq + 1));
            }
            // Has to follow the loop above, so that cookies set by this very answer are dropped
            // too when the next hop goes to another origin.
            if (!sameOrigin(next, url))
                cookies.clear();
            // These turn a POST into a GET without a body; 307 and 308 repeat verb and body
            // unchanged.
            if (answer.status == 301 || answer.status == 302 || answer.status == 303) {
                if (verb != "GET" && verb != "HEAD") {
                    verb = "GET";
                    body.clear();
                }
            }
            url = next;
            continue;
        }
        // Any complete answer counts, a 404 or 500 included; callers have to look at the status.
        result.ok = true;
        result.status = answer.status;
        result.body = std::move(answer.body);
        return result;
    }
}
