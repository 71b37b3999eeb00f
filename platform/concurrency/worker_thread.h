#pragma once
// Worker threads and blocking main-thread steps.
//
// startWorker() runs a function on a new thread of its own; the thread object
// frees itself when the function returns and nobody keeps a handle to it.
// runOnMainThread() hands a step to the main (GUI) thread and blocks until it
// has finished; called on the main thread it runs the step at once. An
// exception thrown by the step is carried back and rethrown in the caller.
#include <QString>
#include <functional>

namespace concurrency {

// Starts fn on a new thread. Exceptions escaping fn are caught and logged.
// Needs a QCoreApplication when called off the main thread.
void startWorker(std::function<void()> fn, const QString &name = QString());

// True on the thread that runs the application's event loop (or when there
// is no application object at all).
bool isMainThread();

// Runs step on the main thread and waits for it. Returns false when the step
// could not be run (the application is gone); rethrows what the step threw.
bool runOnMainThread(const std::function<void()> &step);

// Number of workers started by startWorker() that have not returned yet.
int activeWorkerCount();

// Waits until no worker runs, processing main-thread events meanwhile so that
// workers blocked in runOnMainThread() can go on. False on time-out.
bool waitForWorkers(int timeoutMs);

} // namespace concurrency
