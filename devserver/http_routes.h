#pragma once
// The methods behind "/LXSSrv/7.1/TServerMethods1/<method>/": a JSON body
// in, {"result":[{…}]} in pure ASCII out.
#include "methods.h"

#include <QByteArray>
#include <QJsonObject>

namespace devserver {

class ServerContext;

class HttpRoutes {
public:
    HttpRoutes();

    // The answer to one call on a worker's context.
    QJsonObject answer(ServerContext &ctx, const QString &method, const QByteArray &body, const QString &token,
                       const QString &peer) const;
    // Methods that check passwords: they run on workers of their own, so
    // slow hashing never holds up reads.
    static bool checksPassword(const QString &method);

private:
    QHash<QString, MethodHandler> m_methods;
};

// {"result":[answer]} with every character above 127 as a \u escape.
QByteArray asciiReply(const QJsonObject &answer);

} // namespace devserver
