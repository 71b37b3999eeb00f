#pragma once
// Signing in to the stand-in server as the client does at start-up, without
// the dialogs: one operator (DevserverSignIn) or several, switched per request
// (DevserverSessions). Header only: test_support stays below the client core.
#include "core/globals.h"
#include "core/server_request.h"
#include "platform/net/http_client.h"
#include "platform/net/json_request.h"
#include "platform/net/server_reply.h"
#include "tests/support/devserver_process.h"

#include <QHash>

// Signs operator `op` (demonstration sign-in `name`) into account set 1 and
// returns the session token; empty when refused, with the reason in `why`.
// The session values are left alone.
inline QString DevserverSessionToken(HttpClient &client, const DevserverProcess &srv, int op, const QString &name,
                                     QString *why = nullptr)
{
    JsonRequest r;
    r.addString(QStringLiteral("loginflag"), QStringLiteral("0"));
    r.addInt(QStringLiteral("accountid"), 1);
    r.addString(QStringLiteral("loginguid"), QStringLiteral("guid-%1").arg(op));
    r.addInt(QStringLiteral("loginstatus"), 1);
    r.addInt(QStringLiteral("oldopid"), op);
    r.addInt(QStringLiteral("newopid"), op);
    r.addString(QStringLiteral("pwd"), srv.password(name));
    r.addString(QStringLiteral("loginclt"), QStringLiteral("127.0.0.1"));
    r.addString(QStringLiteral("loginmachine"), QStringLiteral("test"));
    const ServerReply reply = PostToServer(client, QStringLiteral("XT_LoginUser/"), r);
    if (reply.isValid() && reply.intValue(u"myresult") == 0)
        return reply.text(u"sessiontoken");
    if (why)
        *why = reply.text(u"msg") + reply.errorText();
    return {};
}

// Points the client at `srv` (SrvUrl) and signs operator `op` in: AccountId,
// OpId and SessionToken are set, and for the administrator (op 1) the
// administrator's right. Empty on success, else why not.
inline QString DevserverSignIn(const DevserverProcess &srv, int op = 1,
                               const QString &name = QStringLiteral("admin"))
{
    EditSession().SrvUrl = QStringLiteral("http://127.0.0.1:%1/LXSSrv/7.1/TServerMethods1/").arg(srv.port());
    HttpClient client;
    QString why;
    const QString token = DevserverSessionToken(client, srv, op, name, &why);
    if (token.isEmpty())
        return why.isEmpty() ? QStringLiteral("sign-in refused") : why;
    EditSession().AccountId = 1;
    EditSession().OpId = op;
    if (op == 1)
        EditSession().OpRightName = QStringLiteral("系统管理员权限");
    EditSession().SessionToken = token;
    return {};
}

class DevserverSessions {
public:
    // Signs operator `op` (demonstration sign-in `name`) into account set 1.
    bool signIn(HttpClient &client, const DevserverProcess &srv, int op, const QString &name)
    {
        const QString token = DevserverSessionToken(client, srv, op, name);
        if (token.isEmpty())
            return false;
        m_tokens.insert(op, token);
        return true;
    }
    // The following requests go as operator `op`.
    void as(int op) const
    {
        EditSession().AccountId = 1;
        EditSession().OpId = op;
        EditSession().SessionToken = m_tokens.value(op);
    }

private:
    QHash<int, QString> m_tokens;
};
