#pragma once
// The HTTP side: POST "/LXSSrv/7.1/TServerMethods1/<method>/" with a JSON
// body, answered with {"result":[{…}]} in pure ASCII.
#include "methods.h"

#include <QByteArray>
#include <QHttpServer>
#include <QJsonObject>

namespace devserver {

class ServerContext;

class HttpRoutes {
public:
    explicit HttpRoutes(ServerContext &ctx);
    // Listens on 127.0.0.1; port 0 picks a free one. Returns the port, 0 on failure.
    quint16 listen(quint16 port);

    // The answer to one call (also used without HTTP).
    QJsonObject answer(const QString &method, const QByteArray &body, const QString &token);

private:
    ServerContext &m_ctx;
    QHash<QString, MethodHandler> m_methods;
    QHttpServer m_server;
};

// {"result":[answer]} with every character above 127 as a \u escape.
QByteArray asciiReply(const QJsonObject &answer);

} // namespace devserver
