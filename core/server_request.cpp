#include "server_request.h"

#include "core/globals.h"
#include "json_helpers.h"
#include "platform/net/http_client.h"

#include <exception>

JsonRequest ServerRequestHead()
{
    JsonRequest head;
    JsonAddText(head, QStringLiteral("loginflag"), QStringLiteral("0"));
    head.addInt(QStringLiteral("accountid"), AccountId);
    head.addInt(QStringLiteral("opid"), OpId);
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
        return ServerReply::failure(QStringLiteral("request failed"));
    }
}

ServerReply PostToServer(HttpClient &client, const QString &method, const JsonRequest &request)
{
    return PostToUrl(client, SrvUrl + method, request);
}
