#include "closures.h"

#include "session.h"

#include "platform/concurrency/worker_thread.h"

namespace closures_detail {

namespace {
thread_local const QPointer<QObject> *t_guard = nullptr;
thread_local const QObject *t_object = nullptr;
} // namespace

WorkerGuardScope::WorkerGuardScope(const QPointer<QObject> &guard, const QObject *object)
    : m_prevGuard(t_guard), m_prevObject(t_object)
{
    t_guard = &guard;
    t_object = object;
}

WorkerGuardScope::~WorkerGuardScope()
{
    t_guard = m_prevGuard;
    t_object = m_prevObject;
}

bool guardOfCurrentWorker(const QObject *object, QPointer<QObject> &out)
{
    if (!t_guard || !object || object != t_object)
        return false;
    // Copying the pointer only touches its shared counter, never the object.
    out = *t_guard;
    return true;
}

} // namespace closures_detail

void TMyAnonymousProcedure::Invoke()
{
    if (m_invoked)
        return;
    m_invoked = true;
    closures_detail::WorkerGuardScope scope(m_guard, m_object);
    m_call();
}

void StartAnonymousThread(const AnonymousProcRef &proc)
{
    if (!proc)
        return;
    // The worker sends with the session as it is now, not as a later sign-in leaves it.
    concurrency::startWorker(WithSessionCopy([proc] { proc->Invoke(); }));
}

void Synchronize(SyncProcRef &variable)
{
    SyncProcRef proc = std::move(variable);
    variable.reset();
    if (proc)
        concurrency::runOnMainThread([&proc] { proc->Invoke(); });
}
