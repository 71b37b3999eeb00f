/*
 * Posts a tree request and returns the outcome as a text passed through LangText, be it the
 * reply's message or the fallback.
 */
#include "masterdata/tree_sender.h"

#include "core/messages.h"
#include "core/server_request.h"

QString SrvTree1(HttpClient &client, const JsonRequest &request, const QString &fallback)
{
    const ServerReply reply = PostToServer(client, QStringLiteral("AA_Tree1/"), request);
    return LangText(ReplyMessage(reply, fallback));
}
