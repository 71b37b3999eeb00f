#include "http_routes.h"

#include "server_context.h"

#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace devserver {

QByteArray asciiReply(const QJsonObject &answer)
{
    QJsonObject root;
    root.insert(QStringLiteral("result"), QJsonArray{answer});
    const QString text = QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
    QByteArray out;
    out.reserve(text.size() + 16);
    // Outside strings JSON is ASCII already, so every wider character sits in
    // a string, where a \u escape stands for it.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            out += char(u);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(u));
            out += buf;
        }
    }
    return out;
}

HttpRoutes::HttpRoutes(ServerContext &ctx)
    : m_ctx(ctx)
    , m_methods(allMethods())
{
    m_server.route(QStringLiteral("/LXSSrv/7.1/TServerMethods1/<arg>/"), QHttpServerRequest::Method::Post,
                   [this](const QString &method, const QHttpServerRequest &request) {
                       QString token;
                       for (const auto &h : request.headers()) {
                           if (h.first.compare(SessionTokenHeader, Qt::CaseInsensitive) == 0)
                               token = QString::fromLatin1(h.second).trimmed();
                       }
                       const QByteArray body = asciiReply(answer(method, request.body(), token));
                       return QHttpServerResponse(QByteArrayLiteral("application/json"), body);
                   });
    addViewDataRoute(m_server, m_ctx);
    m_server.setMissingHandler([](const QHttpServerRequest &, QHttpServerResponder &&responder) {
        responder.write(asciiReply(msgAnswer(QStringLiteral("地址不正确"))), QByteArrayLiteral("application/json"),
                        QHttpServerResponder::StatusCode::NotFound);
    });
}

quint16 HttpRoutes::listen(quint16 port)
{
    return m_server.listen(QHostAddress::LocalHost, port);
}

QJsonObject HttpRoutes::answer(const QString &method, const QByteArray &body, const QString &token)
{
    const auto handler = m_methods.constFind(method);
    if (handler == m_methods.constEnd())
        return msgAnswer(QStringLiteral("不支持的方法：%1").arg(method));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return msgAnswer(QStringLiteral("请求内容不是 JSON 对象"));
    const Request request(method, doc.object(), token);
    return (*handler)(m_ctx, request);
}

} // namespace devserver
