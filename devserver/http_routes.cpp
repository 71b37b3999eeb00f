#include "http_routes.h"

#include "server_context.h"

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

HttpRoutes::HttpRoutes()
    : m_methods(allMethods())
{
}

bool HttpRoutes::checksPassword(const QString &method)
{
    return method == u"XT_LoginUser" || method == u"XT_LoginPWD";
}

QJsonObject HttpRoutes::answer(ServerContext &ctx, const QString &method, const QByteArray &body, const QString &token,
                               const QString &peer) const
{
    const auto handler = m_methods.constFind(method);
    if (handler == m_methods.constEnd())
        return msgAnswer(QStringLiteral("不支持的方法：%1").arg(method));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return msgAnswer(QStringLiteral("请求内容不是 JSON 对象"));
    const Request request(method, doc.object(), token, peer);
    ctx.db.beginRequest(0);
    const QJsonObject a = (*handler)(ctx, request);
    ctx.db.endRequest();
    return a;
}

} // namespace devserver
