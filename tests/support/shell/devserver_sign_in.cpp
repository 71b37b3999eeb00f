/*
 * Brings the shared session into a linked and then a signed-in state by calling the login senders
 * directly. LinkToDevserver stores the address and database versions, SignInToDevserver adds the
 * operator, rights and token, and both write only after the server has accepted.
 */
#include "tests/support/shell/devserver_sign_in.h"

#include "core/globals.h"
#include "platform/net/http_client.h"

QString LinkToDevserver(int port)
{
    HttpClient client;
    const QString url = ComposeServerUrl(QStringLiteral("127.0.0.1"), port);
    const LinkAnswer link = SrvLinkSrv(client, url, QString());
    // An empty return means success, so a refusal that carries no text needs a fallback or it
    // would read as linked.
    if (link.outcome != LinkAnswer::Outcome::Accepted)
        return link.errorText.isEmpty() ? QStringLiteral("the server refused the link") : link.errorText;
    EditSession().SrvUrl = url;
    EditSession().SrvSysDbVer = link.srvSysDbVer;
    EditSession().SrvActDbVer = link.srvActDbVer;
    return QString();
}

LoginAnswer SignInToDevserver(HttpClient &client, int opId, const QString &name, const QString &password,
                              int accountId)
{
    LoginRequest req;
    req.accountId = accountId;
    req.loginMode = 1;
    req.oldOpId = opId;
    req.newOpId = opId;
    req.password = password;
    const LoginAnswer answer = SrvXtLoginUser(client, req);
    if (answer.signedIn()) {
        EditSession().AccountId = accountId;
        EditSession().OpId = opId;
        EditSession().OpName = name;
        EditSession().OpRightName = answer.rightName;
        EditSession().OpRightDetail = answer.rightDetail;
        EditSession().SessionToken = answer.sessionToken;
    }
    return answer;
}
