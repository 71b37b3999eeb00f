// Worker threads, main-thread steps, the closures and the road of a server call.
#include "core/closures.h"
#include "core/globals.h"
#include "core/message_capture.h"
#include "core/wait_box.h"
#include "core/worker_road.h"
#include "platform/concurrency/worker_thread.h"

#include <QDialog>
#include <QLabel>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <stdexcept>

namespace {

// Each test starts jobs on worker threads, lets them pass steps to the main thread, and compares
// the ordered list of strings both sides left in a Recorder. A Gate holds a job at a known point
// while the main thread closes, destroys or inspects a window, and opening it lets the job go on.
// Jobs capture the test's locals by reference, so a test waits for the workers before it reads the
// results and before those locals go. The recorder, the message capture and the global wait box
// are shared state, set up and taken down around each test.
QThread *mainThread()
{
    return QCoreApplication::instance()->thread();
}

// A gate the worker waits at while the test does something on the main
// thread; the main thread keeps its events going meanwhile.
struct Gate {
    // Both semaphores start at zero and keep a release until it is taken, so it does not matter
    // which side gets to the gate first.
    QSemaphore reached;
    QSemaphore open;
    // For the worker only: it blocks its thread until the test releases open. One release lets one
    // arrival through.
    void arriveAndWait()
    {
        reached.release();
        open.acquire();
    }
    // Polls instead of blocking, because a job may need a main-thread step before it reaches the
    // gate. With the main thread asleep in acquire() that step would never run and both sides
    // would hang. Returns false once ms milliseconds have passed.
    bool waitReached(int ms = 5000)
    {
        QDeadlineTimer dl(ms);
        while (!reached.tryAcquire()) {
            if (dl.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }
};

// Filled from the worker and the main thread alike, so each access through add() and all() takes
// the lock. The order of the entries is what the tests check.
struct Recorder {
    QMutex lock;
    QStringList events;
    void add(const QString &e)
    {
        QMutexLocker l(&lock);
        events << e;
    }
    // Returns a copy made under the lock, so later additions do not change a list that is being
    // compared.
    QStringList all()
    {
        QMutexLocker l(&lock);
        return events;
    }
};

// Callbacks of the closure family are plain functions.
Recorder *g_rec = nullptr;
void recordText(QObject *, QString text) { g_rec->add(QStringLiteral("text:") + text); }
void recordThree(QObject *, bool flag, QString text, int mode)
{
    // A true flag is written as 1, so true, "x" and 2 give "1/x/2".
    g_rec->add(QStringLiteral("%1/%2/%3").arg(flag).arg(text).arg(mode));
}
void recordThread(QObject *) { g_rec->add(QThread::currentThread() == mainThread() ? "main" : "worker"); }
// Reads the number when the step runs, not when the closure was made, so a change in between
// shows.
void recordPointer(QObject *, int *p) { g_rec->add(QString::number(*p)); }

} // namespace

class TestWorkerRoad : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void mainThreadSteps();
    void stepExceptionComesBack();
    void workerFreesItself();

    void closureKeepsItsValues();
    void closureRunsOnce();
    void closureSkipsADestroyedWindow();
    void anonymousThreadRunsTheBody();

    void roadOrder();
    void roadHidesOnFailure_data();
    void roadHidesOnFailure();
    void emptyMessageShowsNothing();
    void closedWindowIsNotTouched_data();
    void closedWindowIsNotTouched();
    void destroyedWindowIsNotTouched();
    void twoWindowsShareTheBox();
    void privateBox_data();
    void privateBox();
    void waitTextChanges();
    void delayedBox_data();
    void delayedBox();

private:
    Recorder m_rec;
    ScopedMessageCapture *m_capture = nullptr;
};

// Runs before each test, and so before each data row. Plain callbacks cannot capture the test
// object, so g_rec has to point at its recorder before a closure runs.
void TestWorkerRoad::init()
{
    m_rec.events.clear();
    g_rec = &m_rec;
    m_capture = new ScopedMessageCapture;
}

void TestWorkerRoad::cleanup()
{
    // The workers must be done before the capture and the box go. On a timeout QVERIFY returns
    // here, so neither is deleted under a job that still runs.
    QVERIFY(concurrency::waitForWorkers(10000));
    delete m_capture;
    m_capture = nullptr;
    // Null when the test made no shared box, which delete accepts. The reset matters because
    // privateBox also has a case that needs the global to be null at the start.
    delete Frm_WaitLoading1;
    Frm_WaitLoading1 = nullptr;
}

// ---------------------------------------------------------------- platform

void TestWorkerRoad::mainThreadSteps()
{
    QThread *ranOn = nullptr;
    QVERIFY(concurrency::runOnMainThread([&] { ranOn = QThread::currentThread(); }));
    QCOMPARE(ranOn, mainThread()); // on the main thread: at once

    std::atomic<int> stage{0};
    // The worker cannot end before its step has run on the main thread, so waitForWorkers has to
    // let such steps through while it waits.
    concurrency::startWorker([&] {
        concurrency::runOnMainThread([&] {
            ranOn = QThread::currentThread();
            // The pause makes a wrong order visible: if runOnMainThread returned as soon as the
            // step was queued, stage would still be 0 and the worker would record "early".
            QThread::msleep(50);
            stage = 1;
        });
        // the step has finished before the worker goes on
        m_rec.add(stage == 1 ? "after" : "early");
    });
    QVERIFY(concurrency::waitForWorkers(5000));
    QCOMPARE(ranOn, mainThread());
    QCOMPARE(m_rec.all(), QStringList{"after"});
}

// An exception thrown in a step on the main thread has to arrive in the worker that asked for the
// step, with its type and text kept. The call must not return normally, or "not thrown" is
// recorded.
void TestWorkerRoad::stepExceptionComesBack()
{
    concurrency::startWorker([&] {
        try {
            concurrency::runOnMainThread([] { throw std::runtime_error("boom"); });
            m_rec.add("not thrown");
        } catch (const std::runtime_error &e) {
            m_rec.add(QString::fromLatin1(e.what()));
        }
    });
    QVERIFY(concurrency::waitForWorkers(5000));
    QCOMPARE(m_rec.all(), QStringList{"boom"});
}

void TestWorkerRoad::workerFreesItself()
{
    // Turns null by itself when the thread object is destroyed. It is set before the worker
    // reaches the gate, so the main thread reads it only after the write.
    QPointer<QThread> thread;
    Gate gate;
    concurrency::startWorker([&] {
        thread = QThread::currentThread();
        gate.arriveAndWait();
    });
    QVERIFY(gate.waitReached());
    QCOMPARE(concurrency::activeWorkerCount(), 1);
    gate.open.release();
    QVERIFY(concurrency::waitForWorkers(5000));
    QCOMPARE(concurrency::activeWorkerCount(), 0);
    // Retried with events running, since the thread object may be deleted a little after the count
    // of active workers has dropped to 0.
    QTRY_VERIFY(thread.isNull());
}

// ---------------------------------------------------------------- closures

void TestWorkerRoad::closureKeepsItsValues()
{
    QObject window;
    QString text = QStringLiteral("正在加载");
    int number = 1;
    SyncProcRef var;
    SyncProcRef three;
    SyncProcRef ptr;
    concurrency::startWorker([&] {
        // The closures take their arguments here. The QString is kept by value, so the step still
        // sees the old text, while for the int pointer only the address is kept and the step reads
        // 5.
        MakeSyncProcedure<QString>(var, &recordText, &window, text);
        MakeSyncProcedure<bool, QString, int>(three, &recordThree, &window, true, text, 2);
        MakeSyncProcedure<int *>(ptr, &recordPointer, &window, &number);
        // the caller's variables change before the steps run
        concurrency::runOnMainThread([&] {
            // Changed in a main-thread step while the worker waits for it, so the change is
            // complete before the first Synchronize.
            text = QStringLiteral("changed");
            number = 5;
        });
        Synchronize(var);
        Synchronize(three);
        Synchronize(ptr); // a pointer stays a pointer
        // Synchronize empties the reference it is given once the step has run, so var tests false
        // here.
        m_rec.add(var ? "kept" : "released");
    });
    QVERIFY(concurrency::waitForWorkers(5000));
    QCOMPARE(m_rec.all(), (QStringList{QStringLiteral("text:正在加载"), QStringLiteral("1/正在加载/2"), "5", "released"}));
}

void TestWorkerRoad::closureRunsOnce()
{
    QObject window;
    SyncProcRef var;
    MakeSyncProcedure(var, &recordThread, &window);
    // Both references share one closure. The first Invoke uses it up, and the second, through the
    // copy, does nothing, so "main" is recorded once.
    SyncProcRef copy = var;
    var->Invoke();
    copy->Invoke();
    QCOMPARE(m_rec.all(), QStringList{"main"});

    // a new closure replaces (and releases) the old one
    std::weak_ptr<SyncProcedure> old = var;
    // The copy has to go first. While it held the old closure, replacing var could not release it
    // and old would not expire.
    copy.reset();
    MakeSyncProcedure<QString>(var, &recordText, &window, QStringLiteral("b"));
    QVERIFY(old.expired());
    Synchronize(var);
    QVERIFY(!var);
    QCOMPARE(m_rec.all(), (QStringList{"main", "text:b"}));
}

void TestWorkerRoad::closureSkipsADestroyedWindow()
{
    auto *window = new QWidget;
    Gate gate;
    // The bodies below are lambdas without captures, as plain functions must be, so they reach the
    // gate through a static pointer.
    static Gate *s_gate = nullptr;
    s_gate = &gate;
    AnonymousProcRef proc = MakeAnonymousProcedure(
        [](QWidget *w) {
            SyncProcRef var;
            MakeSyncProcedure<QString>(var, [](QWidget *, QString t) { g_rec->add(t); }, w, QStringLiteral("before"));
            Synchronize(var);
            s_gate->arriveAndWait();
            // The window is already deleted when this closure is made and synchronized. Its
            // callback uses ww, so it must not run: "after" stays out of the list, yet the worker
            // goes on to its last line.
            MakeSyncProcedure<QString>(var, [](QWidget *ww, QString t) { ww->setEnabled(true); g_rec->add(t); }, w,
                                       QStringLiteral("after"));
            Synchronize(var);
            g_rec->add("worker done");
        },
        window);
    StartAnonymousThread(proc);
    proc.reset(); // the thread keeps it alive
    QVERIFY(gate.waitReached());
    // The worker is parked at the gate, so the window dies between the two steps and not during
    // one.
    delete window;
    gate.open.release();
    QVERIFY(concurrency::waitForWorkers(5000));
    QCOMPARE(m_rec.all(), (QStringList{"before", "worker done"}));
}

void TestWorkerRoad::anonymousThreadRunsTheBody()
{
    QObject window;
    // Statics again because the body cannot capture. They are read only after waitForWorkers, when
    // the worker has finished writing them.
    static QObject *s_seen = nullptr;
    static QThread *s_thread = nullptr;
    StartAnonymousThread(MakeAnonymousProcedure(
        [](QObject *w) {
            s_seen = w;
            s_thread = QThread::currentThread();
        },
        &window));
    QVERIFY(concurrency::waitForWorkers(5000));
    QCOMPARE(s_seen, &window);
    QVERIFY(s_thread != mainThread());
}

// ---------------------------------------------------------------- the road

void TestWorkerRoad::roadOrder()
{
    Frm_WaitLoading1 = new TFrm_WaitLoading1;
    QWidget window;
    window.show();
    MessageSink sink;
    // Notes whether the box was visible at the moment the message came, which shows that the box
    // is hidden before the user gets the text.
    sink.handler = [&](MessageSink::Kind, const QString &, const QString &text) {
        m_rec.add(QStringLiteral("msg:%1 box %2").arg(text, Frm_WaitLoading1->isVisible() ? "shown" : "hidden"));
        return false;
    };
    const MessageSink previous = SetMessageSink(sink);

    WorkerOptions opts;
    opts.waitText = QStringLiteral("正在加载数据，请稍候......");
    opts.onBusy = [&](bool busy) { m_rec.add(busy ? "busy" : "idle"); };
    RunWorker(&window, opts, [&](WorkerContext &ctx) {
        m_rec.add(QThread::currentThread() == mainThread() ? "job on main" : "job on worker");
        // The step looks at the box and the window from the main thread while the job is still
        // running, so it must find the box shown with its text and the window disabled.
        ctx.sync([&] {
            m_rec.add(QStringLiteral("step: box %1 '%2', window %3")
                          .arg(Frm_WaitLoading1->isVisible() ? "shown" : "hidden", Frm_WaitLoading1->LB_Content->text(),
                               window.isEnabled() ? "enabled" : "disabled"));
        });
        // Only leaves the text for the end of the job. It is set here, but the message comes after
        // "idle" in the list.
        ctx.setMessage(QStringLiteral("保存失败！"));
    });
    // shown and disabled before RunWorker returns
    QVERIFY(Frm_WaitLoading1->isVisible());
    // No events have been processed since RunWorker was called, so the box and the disabled window
    // are its own direct work and not that of a queued step.
    QVERIFY(!window.isEnabled());
    QVERIFY(concurrency::waitForWorkers(5000));
    SetMessageSink(previous);

    QCOMPARE(m_rec.all(), (QStringList{"busy", "job on worker",
                                       QStringLiteral("step: box shown '正在加载数据，请稍候......', window disabled"),
                                       "idle", QStringLiteral("msg:保存失败！ box hidden")}));
    QVERIFY(!Frm_WaitLoading1->isVisible());
    // Hiding also empties the label, so the text of one call does not stay for the next.
    QVERIFY(Frm_WaitLoading1->LB_Content->text().isEmpty());
    QVERIFY(window.isEnabled());
}

void TestWorkerRoad::roadHidesOnFailure_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("job throws") << "job";
    QTest::newRow("step throws") << "step";
    QTest::newRow("job throws a non-standard exception") << "int";
}

// However the job ends, the box must be hidden and the window enabled again, and the exception
// must stay inside the worker.
void TestWorkerRoad::roadHidesOnFailure()
{
    QFETCH(QString, failure);
    Frm_WaitLoading1 = new TFrm_WaitLoading1;
    QWidget window;
    window.show();
    // Announces the expected warning. QtTest fails the test if no matching warning arrives, so the
    // failure must also be logged.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("worker job ended by"));
    RunWorker(&window, Session().WaitLoadingText, [&](WorkerContext &ctx) {
        ctx.setMessage(QStringLiteral("网络连接失败！"));
        if (failure == "job")
            throw std::runtime_error("lost connection");
        if (failure == "int")
            throw 42;
        // The step's exception is thrown again in the worker at this call, so the next line is not
        // reached and the recorder stays empty.
        ctx.sync([] { throw std::runtime_error("bad step"); });
        m_rec.add("went on after a failed step");
    });
    QVERIFY(concurrency::waitForWorkers(5000));
    QVERIFY(!Frm_WaitLoading1->isVisible());
    QVERIFY(window.isEnabled());
    QCOMPARE(m_rec.all(), QStringList());
    // the sender's text still reaches the user
    QCOMPARE(m_capture->infoTexts(), QStringList{QStringLiteral("网络连接失败！")});
}

void TestWorkerRoad::emptyMessageShowsNothing()
{
    QWidget window;
    // A null text at the end of the job means there is nothing to tell the user, so the capture
    // stays empty.
    RunWorker(&window, QStringLiteral("x"), [](WorkerContext &ctx) { ctx.setMessage(QString()); });
    QVERIFY(concurrency::waitForWorkers(5000));
    QVERIFY(m_capture->messages().isEmpty());
}

void TestWorkerRoad::closedWindowIsNotTouched_data()
{
    QTest::addColumn<bool>("dialog");
    QTest::newRow("window closed") << false;
    QTest::newRow("dialog rejected") << true;
}

void TestWorkerRoad::closedWindowIsNotTouched()
{
    QFETCH(bool, dialog);
    Frm_WaitLoading1 = new TFrm_WaitLoading1;
    // The window is owned by the test and is closed or rejected without being destroyed, so its
    // state can still be checked after the job.
    QScopedPointer<QWidget> window(dialog ? new QDialog : new QWidget);
    window->show();
    Gate gate;
    RunWorker(window.data(), QStringLiteral("x"), [&](WorkerContext &ctx) {
        gate.arriveAndWait();
        // sync returns false when it skips the step because the window is closed. The job itself
        // is not stopped, and the message it sets afterwards is still shown.
        const bool ran = ctx.sync([&] { m_rec.add("filled the window"); });
        m_rec.add(ran ? "ran" : "skipped");
        m_rec.add(ctx.windowAlive() ? "alive" : "gone");
        ctx.setMessage(QStringLiteral("读取失败！"));
    });
    QVERIFY(gate.waitReached());
    if (dialog)
        static_cast<QDialog *>(window.data())->reject();
    else
        window->close();
    gate.open.release();
    QVERIFY(concurrency::waitForWorkers(5000));
    QCOMPARE(m_rec.all(), (QStringList{"skipped", "gone"}));
    QVERIFY(!Frm_WaitLoading1->isVisible());
    QVERIFY(!window->isVisible());
    QVERIFY(window->isEnabled()); // can be shown again
    QCOMPARE(m_capture->infoTexts(), QStringList{QStringLiteral("读取失败！")});
}

void TestWorkerRoad::destroyedWindowIsNotTouched()
{
    Frm_WaitLoading1 = new TFrm_WaitLoading1;
    auto *window = new QWidget;
    // Closing this window also destroys it, unlike in closedWindowIsNotTouched.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    QPointer<QWidget> guard(window);
    Gate gate;
    WorkerOptions opts;
    opts.waitText = QStringLiteral("x");
    // Holds the raw pointer on purpose: the call with busy false must be left out once the window
    // is destroyed.
    opts.onBusy = [&, window](bool busy) {
        if (!busy)
            window->setWindowTitle("touched"); // would be a use after free
    };
    RunWorker(window, opts, [&](WorkerContext &ctx) {
        gate.arriveAndWait();
        m_rec.add(ctx.sync([window] { window->setWindowTitle("touched"); }) ? "ran" : "skipped");
    });
    QVERIFY(gate.waitReached());
    window->close();
    // Deletion on close goes through the event loop, so the gate stays shut until the window is
    // really gone.
    QTRY_VERIFY(guard.isNull());
    gate.open.release();
    QVERIFY(concurrency::waitForWorkers(5000));
    QCOMPARE(m_rec.all(), QStringList{"skipped"});
    QVERIFY(!Frm_WaitLoading1->isVisible());
}

void TestWorkerRoad::twoWindowsShareTheBox()
{
    Frm_WaitLoading1 = new TFrm_WaitLoading1;
    QWidget a, b;
    a.show();
    b.show();
    Gate gateA, gateB;
    // The jobs overlap: A is held at its gate while B starts, and B has taken over the text of the
    // box by the time it is checked.
    RunWorker(&a, QStringLiteral("A 加载"), [&](WorkerContext &) { gateA.arriveAndWait(); });
    QVERIFY(gateA.waitReached());
    RunWorker(&b, QStringLiteral("B 加载"), [&](WorkerContext &) { gateB.arriveAndWait(); });
    QVERIFY(gateB.waitReached());
    // the last show sets the text; each worker disables only its own window
    QCOMPARE(Frm_WaitLoading1->LB_Content->text(), QStringLiteral("B 加载"));
    QVERIFY(!a.isEnabled() && !b.isEnabled());

    gateA.open.release();
    QTRY_VERIFY(a.isEnabled());
    // the first to finish hides the box
    QVERIFY(!Frm_WaitLoading1->isVisible());
    // The box is shared but the disabled state is not: A's end hides the box, while b stays
    // disabled until its own job ends.
    QVERIFY(!b.isEnabled());

    gateB.open.release();
    QVERIFY(concurrency::waitForWorkers(5000));
    QVERIFY(b.isEnabled());
    QVERIFY(!Frm_WaitLoading1->isVisible());
}

void TestWorkerRoad::privateBox_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("sharedExists");
    QTest::newRow("private asked") << int(WaitBoxKind::Private) << true;
    // Asks for the shared box while the global is null. The road must then make a box of its own,
    // with the same result as when a private one is asked for.
    QTest::newRow("shared not there yet") << int(WaitBoxKind::Shared) << false;
}

void TestWorkerRoad::privateBox()
{
    QFETCH(int, kind);
    QFETCH(bool, sharedExists);
    if (sharedExists)
        Frm_WaitLoading1 = new TFrm_WaitLoading1;
    QDialog dlg;
    dlg.show();
    WorkerOptions opts;
    opts.waitText = QStringLiteral("正在连接服务器，请稍候......");
    opts.box = WaitBoxKind(kind);
    QPointer<TFrm_WaitLoading1> box;
    RunWorker(&dlg, opts, [&](WorkerContext &ctx) {
        ctx.sync([&] {
            // The box lives only as long as the job, so it is looked at from a step inside the
            // job. The QPointer then tells that it was freed.
            box = DialogWaitBox;
            m_rec.add(box && box->parentWidget() == &dlg && box->isVisible() ? "own box shown" : "no own box");
            m_rec.add(Frm_WaitLoading1 && Frm_WaitLoading1->isVisible() ? "shared shown" : "shared hidden");
            m_rec.add(box ? box->LB_Content->text() : QString());
        });
    });
    QVERIFY(concurrency::waitForWorkers(5000));
    QCOMPARE(m_rec.all(), (QStringList{"own box shown", "shared hidden", QStringLiteral("正在连接服务器，请稍候......")}));
    QVERIFY(box.isNull()); // freed by the hide step
    QCOMPARE(DialogWaitBox, nullptr);
    QVERIFY(dlg.isEnabled());
}

void TestWorkerRoad::waitTextChanges()
{
    Frm_WaitLoading1 = new TFrm_WaitLoading1;
    QWidget window;
    RunWorker(&window, QStringLiteral("第一步"), [&](WorkerContext &ctx) {
        ctx.setWaitText(QStringLiteral("第二步"));
        // The label already has the new text in the step right after setWaitText, so the two keep
        // their order.
        ctx.syncAlways([&] { m_rec.add(Frm_WaitLoading1->LB_Content->text()); });
    });
    QVERIFY(concurrency::waitForWorkers(5000));
    QCOMPARE(m_rec.all(), QStringList{QStringLiteral("第二步")});
}

void TestWorkerRoad::delayedBox_data()
{
    QTest::addColumn<bool>("slow"); // the job outlasts the delay
    QTest::addColumn<bool>("windowDies"); // the window goes before the delay ends
    QTest::addColumn<QStringList>("expected");
    // Each expected list has two looks at the box: one right after the start, one just before the
    // gate opens.
    QTest::newRow("quick job") << false << false << QStringList{"no box", "no box"};
    QTest::newRow("slow job") << true << false << QStringList{"no box", "own box shown"};
    QTest::newRow("window gone first") << true << true << QStringList{"no box", "no box"};
}

void TestWorkerRoad::delayedBox()
{
    QFETCH(bool, slow);
    QFETCH(bool, windowDies);
    QFETCH(QStringList, expected);
    auto dlg = std::make_unique<QDialog>();
    dlg->show();
    // Follows the dialog without owning it, so the end of the test can tell whether it still
    // exists.
    QPointer<QDialog> watched(dlg.get());
    WorkerOptions opts;
    opts.waitText = QStringLiteral("正在连接服务器，请稍候......");
    opts.box = WaitBoxKind::Private;
    // The box may appear only after 150 ms. The slow cases wait 400 ms, well past that; the quick
    // one opens the gate without waiting.
    opts.boxDelayMs = 150;
    Gate gate;
    const auto seen = [&] {
        const bool shown = DialogWaitBox && DialogWaitBox->isVisible();
        return QString::fromLatin1(shown ? "own box shown" : "no box");
    };
    RunWorker(dlg.get(), opts, [&gate](WorkerContext &) { gate.arriveAndWait(); });
    QVERIFY(gate.waitReached());
    m_rec.add(seen()); // at once
    // Destroyed before the 150 ms are over, so the pending box has lost its window and must not
    // appear.
    if (windowDies)
        dlg.reset();
    if (slow)
        QTest::qWait(400);
    m_rec.add(seen());
    gate.open.release();
    QVERIFY(concurrency::waitForWorkers(5000));
    QTest::qWait(300); // a timer left behind would show its box now
    QCOMPARE(m_rec.all(), expected);
    QCOMPARE(DialogWaitBox, nullptr);
    if (watched)
        QVERIFY(watched->isEnabled());
}

QTEST_MAIN(TestWorkerRoad)
#include "test_worker_road.moc"
