#pragma once
// Blocking HTTP client: one per window, holding the settings every client
// that talks to the application server shares (time-outs and headers).
// post() and get() run wholly on the calling thread with a private event
// loop; they never need the main thread's loop, so they work on plain
// std::thread and QThread workers. Several threads may use clients at once,
// even the same client (settings are read under a lock at the start of a call).
#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <atomic>
#include <functional>

struct HttpResult {
    bool ok = false;      // a complete answer arrived, whatever its status
    int status = 0;       // HTTP status; 0 without an answer
    QByteArray body;
    QString errorText;    // why there is no answer (refused, time-out, ...)
    bool timedOut = false;
};

// Optional progress and cancel for long transfers (downloads).
struct HttpTransferControl {
    std::function<void(qint64 received, qint64 total)> onProgress; // total -1 when unknown
    const std::atomic<bool> *cancel = nullptr;                      // polled while waiting
};

class HttpClient {
public:
    static constexpr int DefaultConnectionTimeout = 5000;
    static constexpr int DefaultResponseTimeout = 30000;
    static constexpr int LongResponseTimeout = 180000;
    // Far above the largest data set or file the server hands out; a longer
    // answer is a fault and is refused before it fills the memory.
    static constexpr qint64 DefaultMaxBodyBytes = qint64(512) << 20;

    using HeaderList = QList<QPair<QByteArray, QByteArray>>;

    // The application server's settings; responseTimeoutMs 180000 for the
    // clients that fetch big result sets.
    explicit HttpClient(int responseTimeoutMs = DefaultResponseTimeout);
    HttpClient(const HttpClient &other);
    HttpClient &operator=(const HttpClient &other);

    void setConnectionTimeout(int ms);
    int connectionTimeout() const;
    // The longest the whole answer may take once connected (sending the
    // request included), however steadily it arrives; 0 waits for ever.
    void setResponseTimeout(int ms);
    int responseTimeout() const;
    // The longest body accepted; 0 accepts any length.
    void setMaxBodyBytes(qint64 bytes);
    qint64 maxBodyBytes() const;
    // Replaces a header of the same name (case-insensitive) or adds it.
    void setHeader(const QByteArray &name, const QByteArray &value);
    void removeHeader(const QByteArray &name);
    QByteArray header(const QByteArray &name) const;
    HeaderList headers() const;
    void setFollowRedirects(bool on);
    bool followRedirects() const;

    HttpResult post(const QString &url, const QByteArray &body, const HttpTransferControl &control = {}) const;
    HttpResult get(const QString &url, const HttpTransferControl &control = {}) const;

    // The header set of a freshly made client.
    static HeaderList defaultHeaders();

private:
    struct Settings {
        int connectionTimeout = DefaultConnectionTimeout;
        int responseTimeout = DefaultResponseTimeout;
        qint64 maxBodyBytes = DefaultMaxBodyBytes;
        HeaderList headers;
        bool followRedirects = true;
    };
    Settings snapshot() const;
    static HttpResult perform(const Settings &s, bool isPost, const QString &url, const QByteArray &body,
                              const HttpTransferControl &control);

    mutable QMutex m_lock;
    Settings m_settings;
};
