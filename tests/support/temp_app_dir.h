#pragma once
// A temporary program folder for a test: AppPath points at it while the
// fixture lives, and the previous value comes back afterwards.
#include "tests/support/session_snapshot.h"

#include <QString>
#include <QTemporaryDir>

class TempAppDir {
public:
    TempAppDir();
    ~TempAppDir();
    TempAppDir(const TempAppDir &) = delete;
    TempAppDir &operator=(const TempAppDir &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &relative) const { return m_dir.filePath(relative); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// Session values of a signed-in operator against a test server; every session
// global comes back on exit.
class TestSession {
public:
    explicit TestSession(const QString &srvUrl, int accountId = 1, int opId = 1);
    TestSession(const TestSession &) = delete;
    TestSession &operator=(const TestSession &) = delete;

private:
    SessionSnapshot m_saved;
};
