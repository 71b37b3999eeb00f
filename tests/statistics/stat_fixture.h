#pragma once
// What the statistics tests and the bench share: a window of each kind and
// mode, waiting for its workers, and a session on the stand-in server.
#include "core/globals.h"
#include "core/server_request.h"
#include "platform/net/http_client.h"
#include "platform/net/json_request.h"
#include "platform/net/server_reply.h"
#include "statistics/pact_tj1.h"
#include "statistics/pact_tj2.h"
#include "statistics/pact_tj3.h"
#include "statistics/pact_tj4.h"
#include "tests/support/devserver_process.h"

#include <QElapsedTimer>
#include <QTest>
#include <memory>

// Runs the event loop until no worker of the window runs (or `ms` pass).
inline bool waitIdle(stats::StatWindow &w, int ms = 60000)
{
    QElapsedTimer t;
    t.start();
    QTest::qWait(5);
    while (w.busyCount() > 0 && t.elapsed() < ms)
        QTest::qWait(5);
    return w.busyCount() == 0;
}

// Window 1 to 4 (TFrm_AA_PactTJ1 ...) in a mode, its mode global set first
// as the main window does.
inline std::unique_ptr<stats::StatWindow> makeStatWindow(int window, int mode)
{
    switch (window) {
    case 1: return std::make_unique<TFrm_AA_PactTJ1>();
    case 2: EditSession().PactTJ2Kind = mode; return std::make_unique<TFrm_AA_PactTJ2>();
    case 3: EditSession().PactTJ3Kind = mode; return std::make_unique<TFrm_AA_PactTJ3>();
    default: EditSession().PactTJ4Kind = mode; return std::make_unique<TFrm_AA_PactTJ4>();
    }
}

// The administrator signed in to the started stand-in server; the default
// layouts come from `appPath`. Empty on success, else why not.
inline QString signInAsAdmin(const DevserverProcess &server, const QString &appPath, const QString &guid)
{
    EditSession().SrvUrl = QStringLiteral("http://127.0.0.1:%1/LXSSrv/7.1/TServerMethods1/").arg(server.port());
    EditSession().AppPath = appPath;
    EditSession().AccountId = 1;
    EditSession().OpId = 1;
    EditSession().OpRightName = QStringLiteral("系统管理员权限");
    HttpClient client;
    JsonRequest r;
    r.addString(QStringLiteral("loginflag"), QStringLiteral("0"));
    r.addInt(QStringLiteral("accountid"), 1);
    r.addString(QStringLiteral("loginguid"), guid);
    r.addInt(QStringLiteral("loginstatus"), 1);
    r.addInt(QStringLiteral("oldopid"), 1);
    r.addInt(QStringLiteral("newopid"), 1);
    r.addString(QStringLiteral("pwd"), server.password(QStringLiteral("admin")));
    r.addString(QStringLiteral("loginclt"), QStringLiteral("127.0.0.1"));
    r.addString(QStringLiteral("loginmachine"), guid);
    const ServerReply login = PostToServer(client, QStringLiteral("XT_LoginUser/"), r);
    if (!login.isValid() || login.intValue(u"myresult") != 0)
        return login.text(u"msg").isEmpty() ? QStringLiteral("sign-in refused") : login.text(u"msg");
    EditSession().SessionToken = login.text(u"sessiontoken");
    return QString();
}
