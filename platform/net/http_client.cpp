#include "http_client.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace {
constexpr qint64 kMaxReserve = qint64(1) << 30;
}

HttpClient::HeaderList HttpClient::defaultHeaders()
{
    return {
        {"Accept", "application/json;"},
        {"Accept-Charset", "UTF-8"},
        {"Accept-Encoding", "UTF-8"},
        {"Accept-Language", "zh-CN"},
        {"Content-Type", "application/json;UTF-8;"},
        {"User-Agent", "Embarcadero URI Client/1.0"},
    };
}

HttpClient::HttpClient(int responseTimeoutMs)
{
    m_settings.responseTimeout = responseTimeoutMs;
    m_settings.headers = defaultHeaders();
}

HttpClient::HttpClient(const HttpClient &other) : m_settings(other.snapshot()) {}

HttpClient &HttpClient::operator=(const HttpClient &other)
{
    if (this != &other) {
        Settings s = other.snapshot();
        QMutexLocker lock(&m_lock);
        m_settings = std::move(s);
    }
    return *this;
}

HttpClient::Settings HttpClient::snapshot() const
{
    QMutexLocker lock(&m_lock);
    return m_settings;
}

void HttpClient::setConnectionTimeout(int ms)
{
    QMutexLocker lock(&m_lock);
    m_settings.connectionTimeout = ms;
}

int HttpClient::connectionTimeout() const
{
    QMutexLocker lock(&m_lock);
    return m_settings.connectionTimeout;
}

void HttpClient::setResponseTimeout(int ms)
{
    QMutexLocker lock(&m_lock);
    m_settings.responseTimeout = ms;
}

int HttpClient::responseTimeout() const
{
    QMutexLocker lock(&m_lock);
    return m_settings.responseTimeout;
}

void HttpClient::setHeader(const QByteArray &name, const QByteArray &value)
{
    QMutexLocker lock(&m_lock);
    for (auto &h : m_settings.headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            h.second = value;
            return;
        }
    }
    m_settings.headers.append({name, value});
}

void HttpClient::removeHeader(const QByteArray &name)
{
    QMutexLocker lock(&m_lock);
    m_settings.headers.removeIf([&](const auto &h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

QByteArray HttpClient::header(const QByteArray &name) const
{
    QMutexLocker lock(&m_lock);
    for (const auto &h : m_settings.headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

HttpClient::HeaderList HttpClient::headers() const
{
    QMutexLocker lock(&m_lock);
    return m_settings.headers;
}

void HttpClient::setFollowRedirects(bool on)
{
    QMutexLocker lock(&m_lock);
    m_settings.followRedirects = on;
}

bool HttpClient::followRedirects() const
{
    QMutexLocker lock(&m_lock);
    return m_settings.followRedirects;
}

HttpResult HttpClient::post(const QString &url, const QByteArray &body, const HttpTransferControl &control) const
{
    return perform(snapshot(), true, url, body, control);
}

HttpResult HttpClient::get(const QString &url, const HttpTransferControl &control) const
{
    return perform(snapshot(), false, url, {}, control);
}

HttpResult HttpClient::perform(const Settings &s, bool isPost, const QString &url, const QByteArray &body,
                               const HttpTransferControl &control)
{
    HttpResult result;
    const QUrl qurl(url);
    const QString scheme = qurl.scheme().toLower();
    if (!qurl.isValid() || qurl.host().isEmpty() || (scheme != u"http" && scheme != u"https")) {
        result.errorText = QStringLiteral("Invalid URL: %1").arg(url);
        return result;
    }
    if (!QCoreApplication::instance()) {
        result.errorText = QStringLiteral("No application object");
        return result;
    }

    enum class Why { None, Connect, Response, Cancel } why = Why::None;
    QByteArray received;
    {
        QEventLoop loop;
        QNetworkAccessManager nam;
        nam.setRedirectPolicy(s.followRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                : QNetworkRequest::ManualRedirectPolicy);
        QNetworkRequest req(qurl);
        for (const auto &h : s.headers)
            req.setRawHeader(h.first, h.second);
        QNetworkReply *reply = isPost ? nam.post(req, body) : nam.get(req);

        QTimer connectTimer;
        connectTimer.setSingleShot(true);
        QTimer responseTimer;
        responseTimer.setSingleShot(true);
        QTimer cancelPoll;
        bool connected = false;

        // Until the request went out the connection time-out runs; after it
        // the response time-out, restarted by every piece of the answer.
        auto markActive = [&] {
            if (!connected) {
                connected = true;
                connectTimer.stop();
            }
            if (s.responseTimeout > 0)
                responseTimer.start(s.responseTimeout);
        };
        auto drain = [&] {
            const QByteArray chunk = reply->readAll();
            if (!chunk.isEmpty())
                received.append(chunk);
        };
        QObject::connect(reply, &QNetworkReply::requestSent, &loop, markActive);
        QObject::connect(reply, &QNetworkReply::uploadProgress, &loop, [&](qint64 sent, qint64) {
            if (sent > 0)
                markActive();
        });
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
            markActive();
            bool okLen = false;
            const qint64 len = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&okLen);
            if (okLen && len > 0 && len < kMaxReserve && received.capacity() < len)
                received.reserve(qsizetype(len));
        });
        QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
            markActive();
            drain();
        });
        QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 got, qint64 total) {
            if (control.onProgress)
                control.onProgress(got, total);
        });
        QObject::connect(reply, &QNetworkReply::redirected, &loop, [&](const QUrl &) {
            // A new place may need a new connection.
            connected = false;
            responseTimer.stop();
            received.clear();
            if (s.connectionTimeout > 0)
                connectTimer.start(s.connectionTimeout);
        });
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QObject::connect(&connectTimer, &QTimer::timeout, &loop, [&] {
            why = Why::Connect;
            reply->abort();
        });
        QObject::connect(&responseTimer, &QTimer::timeout, &loop, [&] {
            why = Why::Response;
            reply->abort();
        });
        if (control.cancel) {
            QObject::connect(&cancelPoll, &QTimer::timeout, &loop, [&] {
                if (control.cancel->load()) {
                    why = Why::Cancel;
                    reply->abort();
                }
            });
            cancelPoll.start(50);
        }
        if (s.connectionTimeout > 0)
            connectTimer.start(s.connectionTimeout);

        if (!reply->isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);

        connectTimer.stop();
        responseTimer.stop();
        cancelPoll.stop();
        drain();
        QObject::disconnect(reply, nullptr, &loop, nullptr);

        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        result.status = status.isValid() ? status.toInt() : 0;
        const QNetworkReply::NetworkError err = reply->error();
        if (why == Why::None && (err == QNetworkReply::NoError || result.status > 0)) {
            // Any HTTP status counts as an answer: the reader decides.
            result.ok = true;
        } else {
            result.ok = false;
            switch (why) {
            case Why::Connect:
                result.timedOut = true;
                result.errorText = QStringLiteral("Connection timed out");
                break;
            case Why::Response:
                result.timedOut = true;
                result.errorText = QStringLiteral("Response timed out");
                break;
            case Why::Cancel:
                result.errorText = QStringLiteral("Cancelled");
                break;
            case Why::None:
                result.errorText = reply->errorString();
                result.timedOut = err == QNetworkReply::TimeoutError;
                break;
            }
            received.clear();
        }
        delete reply;
    }
    // Internal objects of the transfer may have been handed to deleteLater;
    // a worker without an event loop of its own would never run them.
    QThread *self = QThread::currentThread();
    if (self != QCoreApplication::instance()->thread() && self->loopLevel() == 0)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    result.body = std::move(received);
    return result;
}
