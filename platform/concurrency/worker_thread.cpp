#include "worker_thread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QtDebug>

#include <atomic>
#include <exception>

namespace concurrency {

namespace {

std::atomic<int> g_active{0};

class WorkerThread final : public QThread {
public:
    explicit WorkerThread(std::function<void()> fn) : m_fn(std::move(fn)) {}

protected:
    void run() override
    {
        try {
            m_fn();
        } catch (const std::exception &e) {
            qWarning("worker thread ended by an exception: %s", e.what());
        } catch (...) {
            qWarning("worker thread ended by an unknown exception");
        }
        // Captured values (windows' guards, tables) go now, on this thread,
        // not whenever the main loop gets to deleteLater.
        m_fn = nullptr;
        g_active.fetch_sub(1, std::memory_order_acq_rel);
    }

private:
    std::function<void()> m_fn;
};

} // namespace

void startWorker(std::function<void()> fn, const QString &name)
{
    auto *t = new WorkerThread(std::move(fn));
    if (!name.isEmpty())
        t->setObjectName(name);
    // The thread object is deleted by the main loop once run() has returned;
    // a worker started from another worker hands its object over first.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        if (t->thread() != app->thread())
            t->moveToThread(app->thread());
    }
    QObject::connect(t, &QThread::finished, t, &QObject::deleteLater);
    g_active.fetch_add(1, std::memory_order_acq_rel);
    t->start();
}

bool isMainThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

bool runOnMainThread(const std::function<void()> &step)
{
    if (isMainThread()) {
        step();
        return true;
    }
    QPointer<QCoreApplication> app = QCoreApplication::instance();
    bool ran = false;
    std::exception_ptr error;
    const bool queued = QMetaObject::invokeMethod(
        app.data(),
        [&] {
            ran = true;
            try {
                step();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    // A posted call that the application dropped while quitting releases us
    // without having run.
    if (!queued || !ran)
        return false;
    if (error)
        std::rethrow_exception(error);
    return true;
}

int activeWorkerCount()
{
    return g_active.load(std::memory_order_acquire);
}

bool waitForWorkers(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (g_active.load(std::memory_order_acquire) > 0) {
        if (deadline.hasExpired())
            return false;
        if (isMainThread() && QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    // Let the finished threads' deleteLater run.
    if (isMainThread() && QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

} // namespace concurrency
