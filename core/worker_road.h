#pragma once
// The road of every server call:
//
//   handler (main thread): check the input, then RunWorker(this, options, job)
//   worker:  1. main thread: show the wait box with the text, disable the
//               window, options.onBusy(true)
//            2. job(ctx): senders run here; every UI change goes through
//               ctx.sync(step), which blocks until the step has run
//            3. main thread, on every path: hide the wait box; when the window
//               is still there, options.onBusy(false), enable and focus it
//            4. main thread: ShowMsg(ctx.message) when the job set one
//
// Exceptions of the job and of its steps are caught and logged; the hide step
// still runs. A window closed or destroyed while its worker runs is never
// touched afterwards: ctx.sync skips the step and returns false. The job
// itself must not read the window's members on the worker: capture copies by
// value, fill tables of its own and move results into the window in a step.
// Nor the live session: RunWorker copies it before the job starts; the job
// reads ctx.session(), and the senders it calls find the same copy.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class TFrm_WaitLoading1;
struct SessionValues;

enum class WaitBoxKind {
    Shared,  // Frm_WaitLoading1; a private box while it does not exist yet
    Private, // a box of the window's own (dialogs before the main window)
    None,    // no box; the window is still disabled
};

struct WorkerOptions {
    QString waitText;
    WaitBoxKind box = WaitBoxKind::Shared;
    // The window's own show/hide extras (grid painting, first-row focus);
    // runs on the main thread, only while the window is there.
    std::function<void(bool busy)> onBusy;
    bool disableWindow = true;
    bool focusWindowAfter = true;
    // The wait box comes up only once the work has run this long: work that
    // ends sooner shows none (no flash of a box before the next window).
    int boxDelayMs = 0;
};

// A background load that leaves the window usable: no wait box, the window
// neither disabled nor focused afterwards (trees, labels, indicators).
WorkerOptions QuietWorkerOptions();

class WorkerContext {
public:
    // Runs step on the main thread when the window is still there and has not
    // been closed; returns whether it ran. What the step throws comes back here.
    bool sync(const std::function<void()> &step);
    // Runs step on the main thread whatever became of the window.
    bool syncAlways(const std::function<void()> &step);
    // Whether the window is still there (checked on the main thread).
    bool windowAlive();
    // New text for the wait box while the work goes on.
    void setWaitText(const QString &text);
    // Text shown with ShowMsg after the wait box is hidden; empty shows nothing.
    void setMessage(const QString &text) { m_message = text; }
    QString message() const { return m_message; }
    // The session as it was when RunWorker was called.
    const SessionValues &session() const { return *m_session; }

private:
    friend struct WorkerRun;
    friend void RunWorker(QWidget *, WorkerOptions, std::function<void(WorkerContext &)>);
    WorkerContext() = default;
    bool aliveOnMain() const;

    QPointer<QWidget> m_window;
    QPointer<QObject> m_guardObject; // same object, for the closure guard
    QPointer<QObject> m_watch;       // notices the window being closed
    bool m_hadWindow = false;
    QPointer<TFrm_WaitLoading1> m_box;
    bool m_privateBox = false;
    bool m_finished = false; // the hide step ran (a delayed box stays away)
    QString m_message;
    std::shared_ptr<const SessionValues> m_session;
};

// Starts the work on a new thread and returns at once. Call on the main thread.
void RunWorker(QWidget *window, WorkerOptions options, std::function<void(WorkerContext &)> job);
// Same with the shared wait box and the given text.
void RunWorker(QWidget *window, const QString &waitText, std::function<void(WorkerContext &)> job);
