/*
 * Answers one call by method name. HttpRoutes::reply() finds the handler, parses the body, holds
 * back operators who still have to change a reset password, and runs the handler between
 * beginRequest() and endRequest(). The answer is either the handler's JSON object, encoded by
 * asciiReply(), or finished bytes left in ctx.preparedReply, which go out unchanged.
 * replyWithDataset() builds a complete reply around a large data set in a single buffer.
 */
#include "http_routes.h"

#include "server_context.h"
#include "staff_rules.h"

#include "platform/data/base64.h"
#include "platform/data/dataset_stream.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <cstring>
#include <string_view>
#include <utility>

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
            // An escape takes six characters and a terminating zero, 7 of the 8 bytes. The loop
            // runs over UTF-16 units, so a character beyond U+FFFF gives two escapes, one per
            // surrogate, as JSON requires.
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

bool HttpRoutes::openBeforePasswordChange(const Request &request)
{
    const QString &method = request.method();
    if (method == u"AA_LinkSrv" || method == u"AA_GetLoginData" || method == u"XT_LoginUser")
        return true;
    // not the reset of somebody else's password
    return method == u"XT_LoginPWD" && request.integer(QStringLiteral("editflag")) != 1;
}

QByteArray replyWithDataset(const QByteArray &dataset, const QJsonObject &rest)
{
    // asciiReply of the other members, with the data set put in front of them
    const QByteArray others = asciiReply(rest);
    constexpr std::string_view head = R"({"result":[{)";
    Q_ASSERT(others.startsWith(QByteArrayView(head.data(), qsizetype(head.size()))));
    // The head has 12 characters, and an empty `rest` adds only "}]}", 15 in all. In that case no
    // comma may follow the data set.
    const bool noOthers = others.size() == qsizetype(head.size()) + 3;  // {"result":[{}]}
    QByteArray out;
    // The spare 20 bytes cover the 15 characters of the member name with its opening quote and the
    // 2 of the closing quote and comma. put() does not check bounds, so a longer literal needs a
    // larger reserve.
    out.resize(others.size() + qsizetype(Base64::encodedSize(size_t(dataset.size()))) + 20);
    HintHugePages(out.data(), size_t(out.size()));
    char *p = out.data();
    auto put = [&p](std::string_view s) {
        std::memcpy(p, s.data(), s.size());
        p += s.size();
    };
    put(head);
    put(R"("datacontent":")");
    // Base64 has no character that JSON would need to escape, so it is written straight between
    // the quotes.
    p = Base64::encodeTo(dataset.constData(), size_t(dataset.size()), p);
    put(noOthers ? std::string_view("\"") : std::string_view("\","));
    put(std::string_view(others.constData() + head.size(), size_t(others.size()) - head.size()));
    out.truncate(p - out.constData());
    return out;
}

QByteArray HttpRoutes::reply(ServerContext &ctx, const QString &method, const QByteArray &body, const QString &token,
                             const QString &peer) const
{
    const auto handler = m_methods.constFind(method);
    if (handler == m_methods.constEnd())
        return asciiReply(msgAnswer(QStringLiteral("不支持的方法：%1").arg(method)));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return asciiReply(msgAnswer(QStringLiteral("请求内容不是 JSON 对象")));
    const Request request(method, doc.object(), token, peer);
    // The context serves many calls; a reply left over from an earlier one must not go out as the
    // answer to this one.
    ctx.preparedReply.clear();
    ctx.db.beginRequest(0);
    // The client asks for the new password first, but the server must not
    // rely on it: until then the one-time password opens nothing else.
    if (!openBeforePasswordChange(request)) {
        // A token without an operator is let through here and left to the handler. The early
        // return below has to close the request as well.
        const int op = ctx.sessions.operatorOf(token);
        if (op != 0 && hasPasswordResetMark(ctx.db, op)) {
            ctx.db.endRequest();
            return asciiReply(msgAnswer(QStringLiteral("密码已被重置，请先修改密码！")));
        }
    }
    const QJsonObject a = (*handler)(ctx, request);
    ctx.db.endRequest();
    if (ctx.preparedReply.isEmpty())
        return asciiReply(a);
    // Moves the bytes out and leaves the member empty. The object returned by the handler is then
    // ignored.
    return std::exchange(ctx.preparedReply, QByteArray());
}

} // namespace devserver
