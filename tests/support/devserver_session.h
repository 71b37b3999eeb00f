#pragma once
// Sessions of several operators on one stand-in server, switched per request.
#include "core/globals.h"
#include "core/server_request.h"
#include "platform/net/http_client.h"
#include "platform/net/json_request.h"
#include "platform/net/server_reply.h"
#include "tests/support/devserver_process.h"

#include <QHash>

class DevserverSessions {
public:
    // Signs operator `op` (demonstration sign-in `name`) into account set 1.
    bool signIn(HttpClient &client, const DevserverProcess &srv, int op, const QString &name)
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
        if (reply.intValue(u"myresult") != 0)
            return false;
        m_tokens.insert(op, reply.text(u"sessiontoken"));
        return true;
    }
    // The following requests go as operator `op`.
    void as(int op) const
    {
        AccountId = 1;
        OpId = op;
        SessionToken = m_tokens.value(op);
    }

private:
    QHash<int, QString> m_tokens;
};
