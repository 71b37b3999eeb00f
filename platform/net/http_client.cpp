/*
 * Keeps one client's time-outs, body limit, headers and redirect choice under a mutex and turns
 * each request into a blocking HttpTransfer::run call. The setters and getters hold the lock just
 * long enough to copy or change a value. post() and get() take a snapshot under the lock and work
 * from that copy, so a setter called during a transfer affects later requests and cannot alter the
 * running one.
 */
#include "http_client.h"

#include "http_transfer.h"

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

// The mutex cannot be copied, so the new client gets its own and takes over the settings alone,
// from a locked copy.
HttpClient::HttpClient(const HttpClient &other) : m_settings(other.snapshot()) {}

HttpClient &HttpClient::operator=(const HttpClient &other)
{
    if (this != &other) {
        // The copy is taken before this client's own lock: the two locks are never held together,
        // so two threads assigning a to b and b to a cannot deadlock.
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

void HttpClient::setMaxBodyBytes(qint64 bytes)
{
    QMutexLocker lock(&m_lock);
    m_settings.maxBodyBytes = bytes;
}

qint64 HttpClient::maxBodyBytes() const
{
    QMutexLocker lock(&m_lock);
    return m_settings.maxBodyBytes;
}

void HttpClient::setHeader(const QByteArray &name, const QByteArray &value)
{
    QMutexLocker lock(&m_lock);
    // Header names ignore case: setting "content-type" replaces the value of "Content-Type" and
    // keeps the first entry's spelling and place.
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
    // Being static, this can reach the snapshot but not the shared settings. maxRedirects is no
    // client setting and stays at the Options default of 10.
    HttpTransfer::Options o;
    o.connectionTimeout = s.connectionTimeout;
    o.responseTimeout = s.responseTimeout;
    o.maxBodyBytes = s.maxBodyBytes;
    o.headers = s.headers;
    o.followRedirects = s.followRedirects;
    return HttpTransfer::run(o, isPost ? QByteArrayLiteral("POST") : QByteArrayLiteral("GET"), url,
                             isPost ? body : QByteArray(), control);
}
