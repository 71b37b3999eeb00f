/*
 * Sends JSON requests to the server and unpacks the answers. A sender starts from the common head,
 * adds its members and posts; the server variant adds address and token and then shares the plain
 * posting path, where exceptions become failure replies. The answer is then read as a message or
 * decoded into a table.
 */
#include "server_request.h"

#include "core/error_log.h"
#include "core/globals.h"
#include "json_helpers.h"
#include "platform/data/dataset_codec.h"
#include "platform/data/memtable.h"
#include "platform/net/http_client.h"

#include <exception>

JsonRequest ServerRequestHead()
{
    JsonRequest head;
    JsonAddText(head, QStringLiteral("loginflag"), QStringLiteral("0"));
    const SessionValues &session = RequestSession();
    head.addInt(QStringLiteral("accountid"), session.AccountId);
    head.addInt(QStringLiteral("opid"), session.OpId);
    return head;
}

ServerReply PostToUrl(HttpClient &client, const QString &url, const JsonRequest &request)
{
    try {
        HttpResult res = client.post(url, request.toJson());
        if (!res.ok)
            return ServerReply::failure(res.errorText);
        return ServerReply::parse(std::move(res.body));
    } catch (const std::exception &e) {
        return ServerReply::failure(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        // An exception of another type carries no text to pass on, so it is logged here and the
        // reply gets a general reason.
        LogCaughtException("PostToUrl");
        return ServerReply::failure(QStringLiteral("request failed"));
    }
}

ServerReply PostToServer(HttpClient &client, const QString &method, const JsonRequest &request)
{
    // On a worker, its copy of the session: the address and token it started with.
    const SessionValues &session = RequestSession();
    const QString url = session.SrvUrl + method;
    const QString token = session.SessionToken;
    // With no token the header is left out altogether, not sent empty.
    if (token.isEmpty())
        return PostToUrl(client, url, request);
    // Only requests to our own server carry the token: a copy of the client
    // keeps it off whatever else the caller's client posts to.
    HttpClient withToken(client);
    withToken.setHeader(SessionTokenHeader, token.toLatin1());
    return PostToUrl(withToken, url, request);
}

QString ReplyMessage(const ServerReply &reply, const QString &fallback, bool *read)
{
    bool found = false;
    // An answer with an empty "msg" counts as found and returns the empty text, not the fallback.
    const QString msg = reply.isValid() ? reply.text(u"msg", &found) : QString();
    if (read)
        *read = found;
    return found ? msg : fallback;
}

bool DecodeDataContent(ServerReply &reply, MemTable &table, QString *error)
{
    if (error)
        error->clear();
    const std::span<char> content = reply.takeUtf8(u"datacontent");
    if (content.empty() || !DatasetCodec::decodeBase64InPlace(content, table, error)) {
        // Closing the table keeps rows of an earlier answer from being taken for this one's.
        table.close();
        return false;
    }
    table.first();
    return true;
}
