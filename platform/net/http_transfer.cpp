#include "http_transfer.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QSslSocket>
#include <QTcpSocket>
#include <QUrl>
#include <memory>

namespace {

constexpr int kCancelSlice = 50;                 // ms between looks at the cancel flag
constexpr qsizetype kMaxLine = 64 * 1024;        // one head line
constexpr int kMaxHeadLines = 1000;
constexpr qint64 kMaxReserve = qint64(1) << 30;

enum class Fail { None, ConnectTimeout, ResponseTimeout, Cancelled, Closed, Socket, Malformed, TooLarge };

struct Answer {
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const char *name) const
    {
        for (const auto &h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        return {};
    }
};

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
            sock = std::move(ssl);
            if (!ok)
                return connectFailed();
        } else {
            sock = std::make_unique<QTcpSocket>();
            sock->connectToHost(url.host(), port);
            if (!sock->waitForConnected(timeoutArg(opt.connectionTimeout)))
                return connectFailed();
        }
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
    QByteArray buf;    // received, not yet consumed
    bool eof = false;
    QDeadlineTimer answerDeadline{QDeadlineTimer::Forever};

    static int timeoutArg(int ms) { return ms > 0 ? ms : -1; }
    bool cancelled() const { return ctl.cancel && ctl.cancel->load(); }

    bool setFail(Fail f, const QString &text)
    {
        fail = f;
        error = text;
        return false;
    }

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
        if (host.contains(':'))
            host = '[' + host + ']';
        const bool tls = url.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
        if (url.port() > 0 && url.port() != (tls ? 443 : 80))
            host += ':' + QByteArray::number(url.port());

        QByteArray head = verb + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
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
        if (verb == "POST" || !body.isEmpty())
            head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        return head;
    }

    // Waits in slices so that a cancel is seen; `wait` is one socket wait.
    template <typename W>
    Fail waitSliced(const QDeadlineTimer &deadline, W wait)
    {
        for (;;) {
            if (cancelled())
                return Fail::Cancelled;
            int slice = deadline.isForever() ? -1 : int(qMax<qint64>(0, deadline.remainingTime()));
            if (ctl.cancel)
                slice = slice < 0 ? kCancelSlice : qMin(slice, kCancelSlice);
            if (wait(slice))
                return Fail::None;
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
        case Fail::Cancelled: return setFail(f, QStringLiteral("Cancelled"));
        case Fail::ResponseTimeout: return setFail(f, QStringLiteral("Response timed out"));
        case Fail::TooLarge: return setFail(f, QStringLiteral("Answer too large"));
        default: return setFail(Fail::Closed, QStringLiteral("The server closed the connection before answering"));
        }
    }

    // Appends whatever arrives next to buf; false at the end of the stream
    // (eof set) or on a failure (fail set).
    bool more()
    {
        if (eof)
            return false;
        for (;;) {
            if (answerDeadline.hasExpired())
                return failWait(Fail::ResponseTimeout);
            if (sock->bytesAvailable() > 0) {
                buf.append(sock->readAll());
                return true;
            }
            const Fail f = waitSliced(answerDeadline, [this](int ms) { return sock->waitForReadyRead(ms); });
            if (sock->bytesAvailable() > 0)
                continue;
            if (f == Fail::None && sock->state() == QAbstractSocket::ConnectedState)
                continue; // woken without data (TLS records that carry none)
            if (f == Fail::Closed || f == Fail::None) {
                eof = true;
                return false;
            }
            return failWait(f);
        }
    }

    bool readLine(QByteArray &line)
    {
        qsizetype from = 0;
        for (;;) {
            const qsizetype nl = buf.indexOf('\n', from);
            if (nl >= 0) {
                line = buf.left(nl);
                if (line.endsWith('\r'))
                    line.chop(1);
                buf.remove(0, nl + 1);
                return true;
            }
            if (buf.size() > kMaxLine)
                return setFail(Fail::Malformed, QStringLiteral("Malformed answer: head line too long"));
            from = buf.size();
            if (!more())
                return fail != Fail::None ? false : failWait(Fail::Closed);
        }
    }

    // `total`: the whole body's length when the head told it, for progress.
    bool readExact(qint64 n, QByteArray &out, qint64 total = -1)
    {
        if (tooLarge(out.size() + n))
            return failWait(Fail::TooLarge);
        while (n > 0) {
            if (buf.isEmpty() && !more())
                return fail != Fail::None ? false : failWait(Fail::Closed);
            const qsizetype take = qsizetype(qMin<qint64>(n, buf.size()));
            out.append(buf.constData(), take);
            buf.remove(0, take);
            n -= take;
            progress(out.size(), total);
        }
        return true;
    }

    bool tooLarge(qint64 bodySize) const { return opt.maxBodyBytes > 0 && bodySize > opt.maxBodyBytes; }

    void progress(qint64 got, qint64 total) const
    {
        if (ctl.onProgress)
            ctl.onProgress(got, total);
    }

    bool readAnswer(const QByteArray &verb, Answer &a)
    {
        // Status line; interim 1xx answers are skipped.
        for (;;) {
            QByteArray line;
            if (!readLine(line)) {
                if (fail == Fail::Closed)
                    error = QStringLiteral("The server closed the connection before answering");
                return false;
            }
            if (!line.startsWith("HTTP/1."))
                return setFail(Fail::Malformed, QStringLiteral("Malformed answer: no HTTP status line"));
            const QList<QByteArray> parts = line.split(' ');
            bool ok = false;
            a.status = parts.value(1).toInt(&ok);
            if (!ok || a.status < 100 || a.status > 999)
                return setFail(Fail::Malformed, QStringLiteral("Malformed answer: bad status"));
            a.headers.clear();
            for (int i = 0;; ++i) {
                if (i > kMaxHeadLines)
                    return setFail(Fail::Malformed, QStringLiteral("Malformed answer: head too long"));
                if (!readLine(line))
                    return false;
                if (line.isEmpty())
                    break;
                const qsizetype colon = line.indexOf(':');
                if (colon <= 0)
                    continue;
                a.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
            }
            if (a.status >= 200)
                break;
        }

        if (verb == "HEAD" || a.status == 204 || a.status == 304)
            return true;
        if (a.header("Transfer-Encoding").toLower().contains("chunked"))
            return readChunked(a.body);
        const QByteArray lenText = a.header("Content-Length");
        if (!lenText.isEmpty()) {
            bool ok = false;
            const qint64 len = lenText.toLongLong(&ok);
            if (!ok || len < 0)
                return setFail(Fail::Malformed, QStringLiteral("Malformed answer: bad Content-Length"));
            if (tooLarge(len))
                return failWait(Fail::TooLarge);
            if (len < kMaxReserve)
                a.body.reserve(qsizetype(len));
            if (!readExact(len, a.body, len))
                return false;
            progress(a.body.size(), len);
            return true;
        }
        // Until the server closes.
        for (;;) {
            if (tooLarge(a.body.size() + buf.size()))
                return failWait(Fail::TooLarge);
            a.body.append(buf);
            buf.clear();
            progress(a.body.size(), -1);
            if (!more())
                return fail == Fail::None;
        }
    }

    bool readChunked(QByteArray &out)
    {
        for (;;) {
            QByteArray line;
            if (!readLine(line))
                return false;
            const qsizetype semi = line.indexOf(';');
            bool ok = false;
            const qint64 size = (semi >= 0 ? line.left(semi) : line).trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0)
                return setFail(Fail::Malformed, QStringLiteral("Malformed answer: bad chunk size"));
            if (size == 0) {
                // Trailer lines up to the empty one.
                for (int i = 0; i <= kMaxHeadLines; ++i) {
                    if (!readLine(line))
                        return false;
                    if (line.isEmpty())
                        return true;
                }
                return setFail(Fail::Malformed, QStringLiteral("Malformed answer: trailer too long"));
            }
            if (!readExact(size, out))
                return false;
            if (!readLine(line))
                return false;
            if (!line.isEmpty())
                return setFail(Fail::Malformed, QStringLiteral("Malformed answer: bad chunk end"));
        }
    }
};

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

HttpResult HttpTransfer::run(const Options &options, const QByteArray &verbIn, const QString &urlText,
                             const QByteArray &bodyIn, const HttpTransferControl &control)
{
    HttpResult result;
    QUrl url(urlText);
    auto schemeOk = [](const QUrl &u) {
        const QString s = u.scheme().toLower();
        return u.isValid() && !u.host().isEmpty() && (s == u"http" || s == u"https");
    };
    if (!schemeOk(url)) {
        result.errorText = QStringLiteral("Invalid URL: %1").arg(urlText);
        return result;
    }
    QByteArray verb = verbIn;
    QByteArray body = bodyIn;
    QHash<QByteArray, QByteArray> cookies; // kept across the redirects of this call
    for (int hop = 0;; ++hop) {
        QList<QPair<QByteArray, QByteArray>> extra;
        if (!cookies.isEmpty()) {
            QByteArray c;
            for (auto it = cookies.cbegin(); it != cookies.cend(); ++it)
                c += (c.isEmpty() ? "" : "; ") + it.key() + '=' + it.value();
            extra.append({"Cookie", c});
        }
        Exchange ex(options, control);
        Answer answer;
        if (!ex.perform(verb, url, body, extra, answer)) {
            result.ok = false;
            result.status = 0;
            result.errorText = ex.error;
            result.timedOut = ex.fail == Fail::ConnectTimeout || ex.fail == Fail::ResponseTimeout;
            return result;
        }
        const QByteArray location = answer.header("Location");
        if (options.followRedirects && isRedirect(answer.status) && !location.isEmpty() && hop < options.maxRedirects) {
            const QUrl next = url.resolved(QUrl::fromEncoded(location));
            const bool downgrade = url.scheme().compare(u"https", Qt::CaseInsensitive) == 0
                && next.scheme().compare(u"https", Qt::CaseInsensitive) != 0;
            if (schemeOk(next) && !downgrade) {
                for (const auto &h : answer.headers) {
                    if (h.first.compare("Set-Cookie", Qt::CaseInsensitive) != 0)
                        continue;
                    const QByteArray pair = h.second.split(';').value(0).trimmed();
                    const qsizetype eq = pair.indexOf('=');
                    if (eq > 0)
                        cookies.insert(pair.left(eq), pair.mid(eq + 1));
                }
                if (next.host() != url.host())
                    cookies.clear();
                if (answer.status == 301 || answer.status == 302 || answer.status == 303) {
                    if (verb != "GET" && verb != "HEAD") {
                        verb = "GET";
                        body.clear();
                    }
                }
                url = next;
                continue;
            }
        }
        result.ok = true;
        result.status = answer.status;
        result.body = std::move(answer.body);
        return result;
    }
}
