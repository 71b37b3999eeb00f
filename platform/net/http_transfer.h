#pragma once
// One HTTP/1.1 exchange over a blocking socket on the calling thread: no
// event loop, no retry (a POST is sent once, so a server that drops the
// connection never gets a write twice), "Connection: close".
#include "http_client.h"

namespace HttpTransfer {

struct Options {
    int connectionTimeout = HttpClient::DefaultConnectionTimeout; // connect (and TLS handshake)
    int responseTimeout = HttpClient::DefaultResponseTimeout;     // the whole answer, from connected to last byte
    qint64 maxBodyBytes = HttpClient::DefaultMaxBodyBytes;        // a longer body is refused, not read
    HttpClient::HeaderList headers;
    bool followRedirects = true;
    int maxRedirects = 10;
};

HttpResult run(const Options &options, const QByteArray &verb, const QString &url, const QByteArray &body,
               const HttpTransferControl &control);

} // namespace HttpTransfer
