/*
 * Runs a job on a worker thread while its window waits, then gives the window back. RunWorker
 * first runs WorkerRun::begin on the main thread (close watch, wait box, disabled window), then
 * the job on the worker, then WorkerRun::finish and the closing message on the main thread again.
 * The shared WorkerContext carries the state between these steps, and the job reaches the user
 * interface through its sync calls. An exception from the job is logged, and the finish step still
 * follows.
 */
#include "worker_road.h"

#include "closures.h"
#include "error_log.h"
#include "globals.h"
#include "messages.h"
#include "session.h"
#include "wait_box.h"
#include "platform/concurrency/worker_thread.h"

#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QApplication>
#include <QtDebug>

#include <exception>

namespace {

// Child of the window: tells whether the user closed it since the work began.
// Dies with the window, so a null pointer to it means "destroyed" as well.
class CloseWatch final : public QObject {
public:
    // A dialog ended by accept(), reject() or done() reports it through finished, so that signal
    // is followed in addition to the Close event every window gets.
    explicit CloseWatch(QWidget *window) : QObject(window), m_window(window)
    {
        window->installEventFilter(this);
        if (auto *dlg = qobject_cast<QDialog *>(window))
            connect(dlg, &QDialog::finished, this, [this] { m_finished = true; });
    }

    // A window may refuse a Close event and stay open, so a Close counts only once the window is
    // no longer visible. A finished dialog counts at once.
    bool closed() const { return m_finished || (m_closeSeen && !m_window->isVisible()); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window) {
            if (event->type() == QEvent::Close) {
                m_closeSeen = true;
            } else if (event->type() == QEvent::Show) {
                // A window shown again during the work counts as open, whatever happened to it
                // before.
                m_closeSeen = false;
                m_finished = false;
            }
        }
        // The watch only observes; the window still receives each event.
        return false;
    }

private:
    QWidget *m_window;
    bool m_closeSeen = false;
    bool m_finished = false;
};

void logDropped(const char *where, const std::exception_ptr &e)
{
    try {
        // Rethrown so that the exception is the current one when CurrentExceptionText looks for
        // it.
        std::rethrow_exception(e);
    } catch (...) {
        const QString reason = CurrentExceptionText();
        qWarning("worker %s ended by an exception: %s", where, qPrintable(reason));
        WriteErrorLog(0, -1, -1, QString::fromLatin1(ErrorCodeException),
                      QStringLiteral("worker ") + QString::fromUtf8(where) + QStringLiteral(": ") + reason);
    }
}

} // namespace

// The main-thread steps around a job. What begin sets up, finish takes down: the box, the close
// watch, the disabled state and the busy callback.
struct WorkerRun {
    static void showBox(WorkerContext &ctx, const WorkerOptions &opts)
    {
        QWidget *window = ctx.m_window.data();
        TFrm_WaitLoading1 *box = nullptr;
        // The shared box is used when it exists. A request for it before then falls through to a
        // private box owned by the window, which finish must delete; with None the box stays null.
        if (opts.box == WaitBoxKind::Shared && Frm_WaitLoading1) {
            box = Frm_WaitLoading1;
        } else if (opts.box != WaitBoxKind::None) {
            box = new TFrm_WaitLoading1(window);
            ctx.m_privateBox = true;
            DialogWaitBox = box;
        }
        ctx.m_box = box;
        ShowWaitBox(box, opts.waitText);
    }

    static void begin(const std::shared_ptr<WorkerContext> &ctx, const std::shared_ptr<const WorkerOptions> &opts)
    {
        QWidget *window = ctx->m_window.data();
        // Installed before the job starts, so a close at any time during the work is noticed.
        // Without a watch, aliveOnMain reports the window as gone.
        if (window)
            ctx->m_watch = new CloseWatch(window);
        if (opts->boxDelayMs > 0 && opts->box != WaitBoxKind::None) {
            // Kept by the application, not the window: a box shown after the
            // window went away has no owner to die with, so none is shown.
            std::weak_ptr<WorkerContext> later = ctx;
            // The timer holds a weak pointer and so does not prolong the context. With a delay of
            // 300 ms and a job done after 100 ms, either the context is gone or m_finished is set,
            // and no box appears.
            QTimer::singleShot(opts->boxDelayMs, qApp, [later, opts] {
                const std::shared_ptr<WorkerContext> c = later.lock();
                if (c && !c->m_finished && (!c->m_hadWindow || c->m_window))
                    showBox(*c, *opts);
            });
        } else {
            showBox(*ctx, *opts);
        }
        if (window) {
            // Also done when the box is delayed, so the window takes no input during the delay
            // either.
            if (opts->disableWindow)
                window->setEnabled(false);
            if (opts->onBusy)
                opts->onBusy(true);
        }
    }

    static void finish(WorkerContext &ctx, const WorkerOptions &opts)
    {
        // Set before anything else, so a delayed box whose timer fires later is not shown. Timer
        // and finish both run on the main thread, so the flag needs no lock here.
        ctx.m_finished = true;
        if (TFrm_WaitLoading1 *box = ctx.m_box.data()) {
            HideWaitBox(box);
            if (ctx.m_privateBox) {
                if (DialogWaitBox == box)
                    DialogWaitBox = nullptr;
                delete box;
            }
        }
        QWidget *window = ctx.m_window.data();
        auto *watch = static_cast<CloseWatch *>(ctx.m_watch.data());
        // A destroyed window is left alone; a closed one only gets its own
        // state back (enabled, painting resumed) so that it can be shown again.
        if (window && watch) {
            // Read before onBusy(false), whose code could show or close the window and change the
            // answer.
            const bool closed = watch->closed();
            std::exception_ptr busyError;
            if (opts.onBusy) {
                try {
                    opts.onBusy(false);
                } catch (...) {
                    // Held back until the window is enabled again and the watch is gone; thrown at
                    // once, it would leave the window disabled.
                    busyError = std::current_exception();
                }
            }
            if (opts.disableWindow)
                window->setEnabled(true);
            if (!closed && opts.focusWindowAfter) {
                window->activateWindow();
                window->setFocus();
            }
            // Each run installs its own watch, so this one must go or the event filters would pile
            // up on the window.
            delete watch;
            if (busyError)
                std::rethrow_exception(busyError);
        }
    }
};

// Must run on the main thread, since it reads widget state. A job started without a window always
// counts as alive.
bool WorkerContext::aliveOnMain() const
{
    if (!m_hadWindow)
        return true;
    auto *watch = static_cast<const CloseWatch *>(m_watch.data());
    // The order matters: closed() uses the window, so both pointers are tested first.
    return m_window && watch && !watch->closed();
}

// The window test and the step share one main-thread call, so the user cannot close the window in
// between. False means the step was skipped.
bool WorkerContext::sync(const std::function<void()> &step)
{
    bool ran = false;
    concurrency::runOnMainThread([&] {
        if (!aliveOnMain())
            return;
        ran = true;
        step();
    });
    return ran;
}

// Runs the step even when the window was closed or destroyed, so a step that touches the window
// has to check for itself.
bool WorkerContext::syncAlways(const std::function<void()> &step)
{
    return concurrency::runOnMainThread(step);
}

// The answer can be out of date as soon as it is returned; work on the window belongs in sync,
// which tests and acts together.
bool WorkerContext::windowAlive()
{
    bool alive = false;
    concurrency::runOnMainThread([&] { alive = aliveOnMain(); });
    return alive;
}

void WorkerContext::setWaitText(const QString &text)
{
    concurrency::runOnMainThread([&] {
        // Without a box the text is dropped: a delayed box that has not appeared yet comes up with
        // the waitText of the options.
        if (TFrm_WaitLoading1 *box = m_box.data()) {
            box->LB_Content->setText(text);
            box->repaint();
        }
    });
}

void RunWorker(QWidget *window, WorkerOptions options, std::function<void(WorkerContext &)> job)
{
    std::shared_ptr<WorkerContext> ctx(new WorkerContext);
    ctx->m_window = window;
    ctx->m_guardObject = window;
    ctx->m_hadWindow = window != nullptr;
    // Taken here, on the GUI thread: a sign-in while the job runs does not
    // change what the job sends.
    ctx->m_session = std::make_shared<const SessionValues>(RequestSession());
    auto opts = std::make_shared<const WorkerOptions>(std::move(options));
    const QObject *rawWindow = window;

    // Shown and disabled before the handler returns, so a second click cannot
    // start a second worker.
    try {
        concurrency::runOnMainThread([&] { WorkerRun::begin(ctx, opts); });
    } catch (...) {
        // A failure while setting up is logged, and the job is started all the same.
        logDropped("start", std::current_exception());
    }

    // Context and options are captured as shared pointers because the job can outlast this call.
    concurrency::startWorker([ctx, opts, rawWindow, job = std::move(job)] {
        {
            // The inner block ends the guard and the session copy before the finish step is
            // requested.
            closures_detail::WorkerGuardScope scope(ctx->m_guardObject, rawWindow);
            SessionCopyScope session(*ctx->m_session);
            try {
                if (job)
                    job(*ctx);
            } catch (...) {
                logDropped("job", std::current_exception());
            }
        }
        // The message is shown in the same main-thread step that gives the
        // window back, so nobody sees the window idle before its message.
        try {
            concurrency::runOnMainThread([&] {
                try {
                    WorkerRun::finish(*ctx, *opts);
                } catch (...) {
                    // Caught here so that a failing finish does not suppress the job's message
                    // below.
                    logDropped("hide step", std::current_exception());
                }
                if (!ctx->message().isEmpty())
                    ShowMsg(ctx->message());
            });
        } catch (...) {
            logDropped("message step", std::current_exception());
        }
    }, QStringLiteral("worker"));
}

void RunWorker(QWidget *window, const QString &waitText, std::function<void(WorkerContext &)> job)
{
    WorkerOptions opts;
    opts.waitText = waitText;
    RunWorker(window, std::move(opts), std::move(job));
}

// For work the user need not wait for: the window stays usable and keeps its focus as it is. Its
// closing is still watched, so sync skips steps for a closed window here too.
WorkerOptions QuietWorkerOptions()
{
    WorkerOptions o;
    o.box = WaitBoxKind::None;
    o.disableWindow = false;
    o.focusWindowAfter = false;
    return o;
}
