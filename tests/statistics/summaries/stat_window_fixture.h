#pragma once
// A signed-in administrator on a fresh stand-in server with the staged
// default layouts, for the statistics windows' end-to-end tests.
#include "core/globals.h"
#include "core/server_request.h"
#include "platform/net/http_client.h"
#include "platform/net/json_request.h"
#include "platform/net/server_reply.h"
#include "tests/support/devserver_process.h"

#include <QElapsedTimer>
#include <QtTest>

class StatServerFixture {
public:
    bool start()
    {
        if (!m_server.start(QStringLiteral(DEVSERVER_BIN), {QStringLiteral("--now"), QStringLiteral("2026-06-15 10:30:00")},
                            120000))
            return false;
        m_savedUrl = SrvUrl;
        m_savedApp = AppPath;
        m_savedRight = OpRightName;
        SrvUrl = QStringLiteral("http://127.0.0.1:%1/LXSSrv/7.1/TServerMethods1/").arg(m_server.port());
        AppPath = QStringLiteral(STAGE_DIR);
        AccountId = 1;
        OpId = 1;
        OpRightName = QStringLiteral("系统管理员权限");
        HttpClient client;
        JsonRequest r;
        r.addString(QStringLiteral("loginflag"), QStringLiteral("0"));
        r.addInt(QStringLiteral("accountid"), 1);
        r.addString(QStringLiteral("loginguid"), QStringLiteral("stat-test"));
        r.addInt(QStringLiteral("loginstatus"), 1);
        r.addInt(QStringLiteral("oldopid"), 1);
        r.addInt(QStringLiteral("newopid"), 1);
        r.addString(QStringLiteral("pwd"), m_server.password(QStringLiteral("admin")));
        r.addString(QStringLiteral("loginclt"), QStringLiteral("127.0.0.1"));
        r.addString(QStringLiteral("loginmachine"), QStringLiteral("test"));
        const ServerReply login = PostToServer(client, QStringLiteral("XT_LoginUser/"), r);
        if (!login.isValid() || login.intValue(u"myresult") != 0)
            return false;
        SessionToken = login.text(u"sessiontoken");
        return true;
    }
    void stop()
    {
        m_server.stop();
        SrvUrl = m_savedUrl;
        AppPath = m_savedApp;
        OpRightName = m_savedRight;
    }
    QString output() const { return m_server.output(); }

private:
    DevserverProcess m_server;
    QString m_savedUrl, m_savedApp, m_savedRight;
};

// Waits until the window's workers are done.
template <class W>
bool waitIdle(W &w, int ms = 30000)
{
    auto busy = [&w] {
        if constexpr (requires { w.busyCount(); })
            return w.busyCount() > 0;
        else
            return w.isBusy();
    };
    QElapsedTimer t;
    t.start();
    QTest::qWait(20);
    while (busy() && t.elapsed() < ms)
        QTest::qWait(10);
    QTest::qWait(20);
    return !busy();
}
