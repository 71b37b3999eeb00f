// The sign-in back-off (failures per operator and per address, guessed
// verification codes, the link of a passed code check) and the queue in
// front of the sign-in workers (fair per operator, paced by cost), on a
// clock the test steps.
#include "devserver/sessions.h"
#include "devserver/sign_in_queue.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QtTest>

#include <atomic>

using namespace devserver;

namespace {

const QString kHere = QStringLiteral("127.0.0.1");
const QString kThere = QStringLiteral("127.0.0.2");

QByteArray signInBody(int op, int status = 1)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("newopid"), op}, {QStringLiteral("loginstatus"), status}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

class TestDevserverSignInLimits : public QObject {
    Q_OBJECT

private:
    std::atomic<qint64> now = 1000; // read by the queue's waker too
    int hashes = 0; // slow hashes "computed" so far; never goes back
    std::unique_ptr<SignInGuard> guard;

    // A queue whose calls are kept, not run.
    struct Harness {
        QMutex mutex; // the queue hands calls out from its waker too
        QList<Call> running;
        std::unique_ptr<SignInQueue> queue;
    };
    std::unique_ptr<Harness> harness(const SignInLimits &limits, int workers = 1)
    {
        auto h = std::make_unique<Harness>();
        Harness *raw = h.get();
        h->queue = std::make_unique<SignInQueue>(
            workers,
            [raw](Call call) {
                QMutexLocker lock(&raw->mutex);
                raw->running.append(std::move(call));
            },
            limits);
        h->queue->setClock([this] { return now.load(); }, [this] { return hashes; });
        return h;
    }
    // A sign-in of `op` from `peer`.
    static Call call(int op, const QString &peer = kHere, int status = 1)
    {
        return Call{QStringLiteral("XT_LoginUser"), signInBody(op, status), QString(), peer, [](QByteArray, int) {}};
    }
    // Finishes the oldest running call, which computed `spent` slow hashes
    // in 20 ms.
    void finish(Harness &h, int spent)
    {
        Call c;
        {
            QMutexLocker lock(&h.mutex);
            QVERIFY(!h.running.isEmpty());
            c = h.running.takeFirst();
        }
        now += 20;
        hashes += spent;
        c.reply(QByteArray(), 0);
    }
    static QList<qint64> opsOf(Harness &h)
    {
        QMutexLocker lock(&h.mutex);
        QList<qint64> ops;
        for (const Call &c : h.running)
            ops.append(SignInQueue::keyOf(c.method, c.body).op);
        return ops;
    }

private slots:
    void init()
    {
        now = 1000;
        guard = std::make_unique<SignInGuard>();
        guard->setClock([this] { return now.load(); });
    }

    // Made-up operators (key 0) make an address busy, but the right
    // password of an operator who did not fail there is not held back.
    void madeUpOperatorsHoldBackNobody()
    {
        for (int i = 0; i < 300; ++i)
            guard->failed(0, kHere);
        QVERIFY(guard->waitSeconds(0, kHere) > 0);
        QCOMPARE(guard->waitSeconds(2, kHere), 0);
        // one failure of his own from the busy address holds him there only
        guard->failed(2, kHere);
        QVERIFY(guard->waitSeconds(2, kHere) > 0);
        QCOMPARE(guard->waitSeconds(2, kThere), 0);
        QCOMPARE(guard->waitSeconds(3, kHere), 0);
    }

    // An operator's failures count wherever they come from; the wait grows
    // with them, ends, and a right password clears it.
    void operatorFailuresCountEverywhere()
    {
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(guard->waitSeconds(1, QStringLiteral("127.0.1.%1").arg(i)), 0);
            guard->failed(1, QStringLiteral("127.0.1.%1").arg(i));
        }
        QCOMPARE(guard->waitSeconds(1, kThere), 1);
        guard->failed(1, kThere);
        QCOMPARE(guard->waitSeconds(1, kHere), 2);
        for (int i = 0; i < 10; ++i)
            guard->failed(1, kHere);
        QCOMPARE(guard->waitSeconds(1, kThere), 60); // never longer
        now += 60 * 1000;
        QCOMPARE(guard->waitSeconds(1, kThere), 0);
        guard->succeeded(1, kThere);
        guard->failed(1, kThere);
        QCOMPARE(guard->waitSeconds(1, kThere), 0);
    }

    // Code guesses back off per address and, later, over all addresses.
    void codeGuessesBackOff()
    {
        for (int i = 0; i < 5; ++i)
            guard->codeFailed(kHere);
        QCOMPARE(guard->codeWaitSeconds(kHere), 1);
        QCOMPARE(guard->codeWaitSeconds(kThere), 0);
        for (int i = 0; i < 45; ++i)
            guard->codeFailed(QStringLiteral("127.0.2.%1").arg(i));
        QCOMPARE(guard->codeWaitSeconds(kThere), 1);
        now += 1000;
        QCOMPARE(guard->codeWaitSeconds(kThere), 0);
    }

    // Each passed check lets one sign-in in; its client keeps the link.
    void passedChecksAreTakenOnce()
    {
        QVERIFY(!guard->hasPendingLink(kHere));
        guard->linked(kHere);
        guard->linked(kHere);
        QVERIFY(guard->hasPendingLink(kHere));
        QVERIFY(!guard->hasPendingLink(kThere));
        QVERIFY(guard->takePendingLink(kHere, QStringLiteral("a")));
        QVERIFY(guard->takePendingLink(kHere, QStringLiteral("b")));
        QVERIFY(!guard->takePendingLink(kHere, QStringLiteral("c")));
        QVERIFY(guard->hasLink(QStringLiteral("a")));
        QVERIFY(!guard->hasLink(QStringLiteral("c")));
        guard->linked(kHere);
        now += 31 * 60 * 1000;
        QVERIFY(!guard->hasPendingLink(kHere));
        QVERIFY(!guard->takePendingLink(kHere, QStringLiteral("c")));
    }

    void keys_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("op");
        QTest::addColumn<bool>("paced");
        QTest::newRow("sign-in") << "XT_LoginUser" << QByteArray(R"({"newopid":3,"loginstatus":1})") << qint64(3) << true;
        QTest::newRow("ids as text") << "XT_LoginUser" << QByteArray(R"({"newopid":"4","loginstatus":"1"})") << qint64(4) << true;
        QTest::newRow("sign-out") << "XT_LoginUser" << QByteArray(R"({"newopid":3,"loginstatus":"-1"})") << qint64(3) << false;
        QTest::newRow("password change") << "XT_LoginPWD" << QByteArray(R"({"oldopid":5,"newopid":6})") << qint64(5) << true;
        QTest::newRow("no operator") << "XT_LoginUser" << QByteArray(R"({"newopid":"x"})") << qint64(-1) << true;
        QTest::newRow("large body") << "XT_LoginUser"
                                    << QByteArray(R"({"newopid":3,"pwd":")") + QByteArray(5000, 'a') + QByteArray(R"("})")
                                    << qint64(-1) << true;
    }
    void keys()
    {
        QFETCH(QString, method);
        QFETCH(QByteArray, body);
        const SignInQueue::Key key = SignInQueue::keyOf(method, body);
        QTEST(key.op, "op");
        QTEST(key.paced, "paced");
    }

    // A later operator goes in front of a flood of another one.
    void floodWaitsBehindItself()
    {
        auto h = harness({});
        for (int i = 0; i < 10; ++i)
            h->queue->submit(call(2));
        h->queue->submit(call(3));
        QCOMPARE(opsOf(*h), QList<qint64>{2});
        finish(*h, 1);
        QCOMPARE(opsOf(*h), QList<qint64>{3});
        finish(*h, 1);
        QCOMPARE(opsOf(*h), QList<qint64>{2});
    }

    // Within its burst an operator's calls go one after the other, without
    // waiting for the rate.
    void burstGoesAtOnce()
    {
        now = 0; // as a server starts
        auto h = harness({});
        for (int i = 0; i < 30; ++i)
            h->queue->submit(call(2));
        for (int i = 0; i < 30; ++i) {
            QCOMPARE(opsOf(*h), QList<qint64>{2});
            finish(*h, 1);
        }
    }

    // Beyond its burst an operator waits for the rate, whoever else comes;
    // calls that checked nothing cost nothing.
    void pacedByCost()
    {
        SignInLimits limits;
        limits.operatorBurst = 2;
        limits.operatorRate = 5;
        auto h = harness(limits);
        for (int i = 0; i < 3; ++i)
            h->queue->submit(call(2));
        finish(*h, 1);
        finish(*h, 1);
        QVERIFY(opsOf(*h).isEmpty()); // the third waits
        h->queue->submit(call(3));
        QCOMPARE(opsOf(*h), QList<qint64>{3});
        finish(*h, 0);
        QVERIFY(opsOf(*h).isEmpty());
        now += 1000;
        QTRY_COMPARE_WITH_TIMEOUT(opsOf(*h), QList<qint64>{2}, 2000);
        finish(*h, 1);

        // twenty cheap answers (a made-up operator, a back-off) do not
        // use up the burst of operator 9
        for (int i = 0; i < 20; ++i) {
            h->queue->submit(call(9));
            QCOMPARE(opsOf(*h), QList<qint64>{9});
            finish(*h, 0);
        }
    }

    // A sign-out checks no password: it is never held by the pace.
    void signOutsPass()
    {
        SignInLimits limits;
        limits.operatorBurst = 1;
        limits.operatorRate = 0.01;
        auto h = harness(limits);
        h->queue->submit(call(2));
        finish(*h, 1);
        h->queue->submit(call(2));
        QVERIFY(opsOf(*h).isEmpty());
        h->queue->submit(call(2, kHere, -1));
        QMutexLocker lock(&h->mutex);
        QCOMPARE(h->running.size(), 1);
        QVERIFY(!SignInQueue::keyOf(h->running.first().method, h->running.first().body).paced);
    }
};

QTEST_GUILESS_MAIN(TestDevserverSignInLimits)
#include "test_devserver_signin_limits.moc"
