#pragma once
// A signed-in administrator on a fresh stand-in server with the staged
// default layouts, for the statistics windows' end-to-end tests.
#include "statistics/pact_tj7.h"
#include "tests/statistics/stat_fixture.h"
#include "tests/support/session_snapshot.h"

#include <optional>

class StatServerFixture {
public:
    // Empty on success, else why not.
    QString start()
    {
        if (!m_server.start(QStringLiteral(DEVSERVER_BIN), {QStringLiteral("--now"), QStringLiteral("2026-06-15 10:30:00")},
                            120000))
            return m_server.output();
        m_session.emplace();
        return signInAsAdmin(m_server, QStringLiteral(STAGE_DIR), QStringLiteral("stat-summary-test"));
    }
    void stop()
    {
        m_server.stop();
        m_session.reset();
    }

private:
    DevserverProcess m_server;
    std::optional<SessionSnapshot> m_session;   // the session globals put back by stop()
};

// The drill-down list is a dialog of its own: its workers are counted apart.
inline bool waitIdle(TFrm_AA_PactTJ7 &w, int ms = 30000)
{
    QElapsedTimer t;
    t.start();
    QTest::qWait(5);
    while (w.isBusy() && t.elapsed() < ms)
        QTest::qWait(5);
    return !w.isBusy();
}
