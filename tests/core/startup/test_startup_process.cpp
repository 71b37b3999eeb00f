// The real program at start-up: the single-instance lock between processes.
#include "startup_fixture.h"

#include "core/config_ini.h"
#include "platform/os/single_instance.h"
#include "tests/support/test_paths.h"

#include <QProcess>
#include <QtTest>

namespace {

const QString Title = QStringLiteral("岚序合同管理软件客户端7.1");

QString programPath()
{
    return TestBinaryDir() + QStringLiteral("/stage/contract-client");
}

// Polls until `done` holds or about 30 s passed.
template <typename F>
bool waitUntil(F done)
{
    for (int i = 0; i < 300; ++i) {
        if (done())
            return true;
        QTest::qWait(100);
    }
    return done();
}

} // namespace

class TestStartupProcess : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void secondProgramEndsSilently();
    void moreSoftLetsTheProgramPast();

private:
    QProcess *start(const StartupFolder &folder);
};

void TestStartupProcess::initTestCase()
{
    QVERIFY2(QFile::exists(programPath()), qPrintable(programPath()));
}

QProcess *TestStartupProcess::start(const StartupFolder &folder)
{
    auto *p = new QProcess(this);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.runtime.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p->setProcessEnvironment(env);
    p->start(programPath(), {QStringLiteral("--app-dir"), folder.path()});
    return p;
}

void TestStartupProcess::secondProgramEndsSilently()
{
    StartupFolder folder;
    // The first program passes the checks and then waits at its message box,
    // holding the lock. Its data module removing a leftover updater shows
    // that it got that far.
    const QString leftover = folder.file(QStringLiteral("LxsUpgrader.exe"));
    QVERIFY(writeText(leftover, "old"));
    QProcess *first = start(folder);
    QVERIFY(first->waitForStarted());
    QVERIFY2(waitUntil([&] { return !QFile::exists(leftover); }), "the first program did not start up");

    QProcess *second = start(folder);
    QVERIFY(second->waitForFinished(30000));   // a message box would keep it open
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);

    first->kill();
    QVERIFY(first->waitForFinished(30000));
    // the lock ends with the process, however it ends
    SingleInstance after;
    QVERIFY(after.tryLock(Title));
}

void TestStartupProcess::moreSoftLetsTheProgramPast()
{
    StartupFolder folder({"con", "grid", "print"}, {}, "[Other]\r\nMoreSoft=3\r\n");
    SingleInstance held;
    QVERIFY(held.tryLock(Title));   // as if a first program ran

    QProcess *p = start(folder);
    QVERIFY(p->waitForStarted());
    const QString ini = folder.file(QStringLiteral("config.ini"));
    QVERIFY2(waitUntil([&] { return ReadIniInt(ini, QStringLiteral("Other"), QStringLiteral("MoreSoft"), -1) == 0; }),
             "MoreSoft was not reset");
    // it went on past the lock (to its message box) instead of ending
    QVERIFY(!p->waitForFinished(1000));
    p->kill();
    QVERIFY(p->waitForFinished(30000));

    // with MoreSoft back at 0 the next program is refused while the lock is held
    QProcess *next = start(folder);
    QVERIFY(next->waitForFinished(30000));
    QCOMPARE(next->exitCode(), 0);
}

QTEST_MAIN(TestStartupProcess)
#include "test_startup_process.moc"
#include "tests/support/test_paths.h"
