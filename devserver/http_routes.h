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

    // The reply to one call on a worker's context: {"result":[answer]}.
    QByteArray reply(ServerContext &ctx, const QString &method, const QByteArray &body, const QString &token,
                     const QString &peer) const;
    // Methods that check passwords: they run on workers of their own, so
    // slow hashing never holds up reads.
    static bool checksPassword(const QString &method);
    // What a session may call while its operator still has to replace an
    // administrator's one-time password: the handshake, sign-in and
    // sign-out, and the change of his own password.
    static bool openBeforePasswordChange(const Request &request);

private:
    QHash<QString, MethodHandler> m_methods;
};

// {"result":[answer]} with every character above 127 as a \u escape.
QByteArray asciiReply(const QJsonObject &answer);
// asciiReply() of `rest` with "datacontent", the Base64 of the data-set JSON
// `dataset`, as its first member (every key of `rest` sorts after it, as in
// a QJsonObject): large data sets go in without a string in between.
QByteArray replyWithDataset(const QByteArray &dataset, const QJsonObject &rest);

} // namespace devserver
