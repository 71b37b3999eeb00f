#pragma once
// One HTTP/1.1 exchange over a blocking socket on the calling thread: no
// event loop, no retry (a POST is sent once, so a server that drops the
// connection never gets a write twice), "Connection: close".
#include "http_client.h"

class QUrl;

namespace HttpTransfer {

struct Options {
    int connectionTimeout = HttpClient::DefaultConnectionTimeout; // connect (and TLS handshake)
    int responseTimeout = HttpClient::DefaultResponseTimeout;     // the whole answer, from connected to last byte
    qint64 maxBodyBytes = HttpClient::DefaultMaxBodyBytes;        // a longer body is refused, not read
    HttpClient::HeaderList headers;
    bool followRedirects = true;
    int maxRedirects = 10;
};

// Scheme, host (any case) and port (a default port written or not) all equal.
bool sameOrigin(const QUrl &a, const QUrl &b);

// Whether a redirect from `current` to `next` may be followed in a call that
// asked for `asked`. The session token and a request body go only to the
// address asked: a POST never leaves it (its answer would pass for the
// server's), a GET may, without the token.
enum class RedirectStep { Follow, FollowWithoutToken, Refuse };
struct RedirectCheck {
    RedirectStep step = RedirectStep::Refuse;
    QString refusal; // the failure text when refused, naming the target
};
RedirectCheck checkRedirect(const QUrl &asked, const QUrl &current, const QUrl &next, bool isPost);

HttpResult run(const Options &options, const QByteArray &verb, const QString &url, const QByteArray &body,
               const HttpTransferControl &control);

} // namespace HttpTransfer
