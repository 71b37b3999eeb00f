// The session: read and changed on the GUI thread only; workers read a copy
// taken before they start, and a read of the live session off the GUI thread
// is caught.
#include "core/closures.h"
#include "core/server_request.h"
#include "core/session.h"
#include "core/worker_road.h"
#include "platform/concurrency/worker_thread.h"
#include "tests/support/session_snapshot.h"

#include <QSemaphore>
#include <QWidget>
#include <QtTest>

#include <memory>
#include <thread>

namespace {

// How a worker gets at the session in a case.
enum class Road {
    LiveOnPlainThread, // Session() on a thread of its own
    RequestOnPlainThread, // RequestSession() on a thread with no copy
    LiveInRunWorker, // Session() in a RunWorker job
    CopyInRunWorker, // ctx.session() in a RunWorker job
    HeadInRunWorker, // ServerRequestHead() in a RunWorker job (the senders' road)
    HeadWithSessionCopy, // ServerRequestHead() on a thread started WithSessionCopy
};

struct Seen {
    int opId = -1;
    int accountId = -1;
};

// Waits for `done` while the main thread keeps its events going (RunWorker's
// steps need it).
bool waitFor(QSemaphore &done, int ms = 5000)
{
    QDeadlineTimer dl(ms);
    while (!done.tryAcquire()) {
        if (dl.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

Seen readHead()
{
    const JsonRequest head = ServerRequestHead();
    const QJsonObject o = QJsonDocument::fromJson(head.toJson()).object();
    return Seen{o.value(QStringLiteral("opid")).toInt(-1), o.value(QStringLiteral("accountid")).toInt(-1)};
}

} // namespace

class TestSession : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_snapshot = std::make_unique<SessionSnapshot>();
        m_check = CurrentSessionCheck();
        // The cases below read off the GUI thread on purpose: count, not end.
        SetSessionCheck(SessionCheck::Count);
        EditSession().AccountId = 3;
        EditSession().OpId = 11;
    }
    void cleanup()
    {
        SetSessionCheck(m_check);
        m_snapshot.reset();
    }

    void guiThreadReadsAndWritesAreNotCounted()
    {
        const int before = SessionOffThreadAccesses();
        EditSession().OpName = QStringLiteral("张伟");
        QCOMPARE(Session().OpName, QStringLiteral("张伟"));
        QCOMPARE(RequestSession().OpId, 11);
        QCOMPARE(SessionOffThreadAccesses(), before);
    }

    void workerRoads_data()
    {
        QTest::addColumn<int>("road");
        QTest::addColumn<bool>("caught");
        QTest::addColumn<int>("expectedOpId"); // what the worker sees; -1: not checked
        QTest::newRow("live session on a plain thread") << int(Road::LiveOnPlainThread) << true << -1;
        QTest::newRow("senders' read on a thread with no copy") << int(Road::RequestOnPlainThread) << true << -1;
        QTest::newRow("live session in a RunWorker job") << int(Road::LiveInRunWorker) << true << -1;
        QTest::newRow("ctx.session() in a RunWorker job") << int(Road::CopyInRunWorker) << false << 11;
        QTest::newRow("request head in a RunWorker job") << int(Road::HeadInRunWorker) << false << 11;
        QTest::newRow("request head WithSessionCopy") << int(Road::HeadWithSessionCopy) << false << 11;
    }

    // A worker that reads the live session is caught; one that reads the copy
    // taken before it started is not, and sees the session as it was then
    // although a sign-in changes it while the worker runs.
    void workerRoads()
    {
        QFETCH(int, road);
        QFETCH(bool, caught);
        QFETCH(int, expectedOpId);
        const int before = SessionOffThreadAccesses();
        auto seen = std::make_shared<Seen>();
        auto started = std::make_shared<QSemaphore>();
        auto signedIn = std::make_shared<QSemaphore>();
        auto done = std::make_shared<QSemaphore>();
        // The worker waits while the GUI thread signs another operator in.
        auto read = [seen, started, signedIn](const std::function<Seen()> &how) {
            started->release();
            signedIn->acquire();
            *seen = how();
        };
        QWidget window;
        switch (Road(road)) {
        case Road::LiveOnPlainThread:
            concurrency::startWorker([=] {
                read([] { return Seen{Session().OpId, Session().AccountId}; });
                done->release();
            });
            break;
        case Road::RequestOnPlainThread:
            concurrency::startWorker([=] {
                read([] { return Seen{RequestSession().OpId, RequestSession().AccountId}; });
                done->release();
            });
            break;
        case Road::LiveInRunWorker:
            RunWorker(&window, QuietWorkerOptions(), [=](WorkerContext &) {
                read([] { return Seen{Session().OpId, Session().AccountId}; });
                done->release();
            });
            break;
        case Road::CopyInRunWorker:
            RunWorker(&window, QuietWorkerOptions(), [=](WorkerContext &ctx) {
                read([&ctx] { return Seen{ctx.session().OpId, ctx.session().AccountId}; });
                done->release();
            });
            break;
        case Road::HeadInRunWorker:
            RunWorker(&window, QuietWorkerOptions(), [=](WorkerContext &) {
                read(readHead);
                done->release();
            });
            break;
        case Road::HeadWithSessionCopy:
            concurrency::startWorker(WithSessionCopy([=] {
                read(readHead);
                done->release();
            }));
            break;
        }
        QVERIFY(waitFor(*started));
        EditSession().OpId = 12; // another operator signs in meanwhile
        EditSession().AccountId = 4;
        signedIn->release();
        QVERIFY(waitFor(*done));
        QVERIFY(concurrency::waitForWorkers(5000));
        QCOMPARE(SessionOffThreadAccesses() > before, caught);
        if (expectedOpId >= 0) {
            QCOMPARE(seen->opId, expectedOpId);
            QCOMPARE(seen->accountId, 3);
        }
    }

    // A worker started from a worker passes its own copy on.
    void copyPassesToNestedWorker()
    {
        const int before = SessionOffThreadAccesses();
        auto seen = std::make_shared<Seen>();
        QSemaphore done;
        QWidget window;
        RunWorker(&window, QuietWorkerOptions(), [&done, seen](WorkerContext &) {
            std::thread inner(WithSessionCopy([seen] { *seen = readHead(); }));
            inner.join();
            done.release();
        });
        QVERIFY(waitFor(done));
        QVERIFY(concurrency::waitForWorkers(5000));
        QCOMPARE(seen->opId, 11);
        QCOMPARE(SessionOffThreadAccesses(), before);
    }

private:
    std::unique_ptr<SessionSnapshot> m_snapshot;
    SessionCheck m_check = SessionCheck::Count;
};

QTEST_MAIN(TestSession)
#include "test_session.moc"
