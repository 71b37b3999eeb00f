#pragma once
// Closures that carry a plain function, the object it works for (as a rule
// the window that started the work) and copies of up to four values across
// the thread boundary.
//
//   TMyAnonymousProcedure  the body of a worker thread: MakeAnonymousProcedure
//                          (on the main thread), then StartAnonymousThread.
//   TMySyncProcedure...    one step for the main thread: MakeSyncProcedure
//                          stores it in a variable, Synchronize runs it there
//                          and returns once it has finished, then releases it.
//
// Values are copied when the closure is made (a text is the closure's own
// copy, a pointer stays a pointer) and every closure is invoked at most once.
// A step made on a worker for that worker's own window is skipped when the
// window has been destroyed in the meantime.
//
// New windows use RunWorker (worker_road.h), which adds the wait box, the
// disabling of the window and the closing message on top of these.
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>

// What a worker thread runs.
class AnonymousProcedure {
public:
    virtual ~AnonymousProcedure() = default;
    virtual void Invoke() = 0;
};
// What Synchronize runs on the main thread.
class SyncProcedure {
public:
    virtual ~SyncProcedure() = default;
    virtual void Invoke() = 0;
};
using AnonymousProcRef = std::shared_ptr<AnonymousProcedure>;
using SyncProcRef = std::shared_ptr<SyncProcedure>;

namespace closures_detail {

// The window of the worker running on this thread, while it runs.
class WorkerGuardScope {
public:
    explicit WorkerGuardScope(const QPointer<QObject> &guard, const QObject *object);
    ~WorkerGuardScope();
    WorkerGuardScope(const WorkerGuardScope &) = delete;
    WorkerGuardScope &operator=(const WorkerGuardScope &) = delete;

private:
    const QPointer<QObject> *m_prevGuard;
    const QObject *m_prevObject;
};

// True (and the guard in out) when object is the window of the worker that
// runs on this thread.
bool guardOfCurrentWorker(const QObject *object, QPointer<QObject> &out);

template <class W>
bool guardFor(W *object, QPointer<QObject> &out)
{
    if constexpr (std::is_base_of_v<QObject, W>)
        return object && guardOfCurrentWorker(static_cast<const QObject *>(object), out);
    else
        return false;
}

template <class T>
inline constexpr bool kIsCharPointer =
    std::is_pointer_v<T> && std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, char>;

template <class... Ts>
class SyncClosure : public SyncProcedure {
    static_assert(sizeof...(Ts) <= 4, "a closure carries at most four values");
    static_assert((!kIsCharPointer<Ts> && ...), "pass texts as QString so the closure owns a copy");

public:
    template <class W, class F>
    SyncClosure(F callback, W *object, Ts... values) : m_values(std::move(values)...)
    {
        m_guarded = guardFor(object, m_guard);
        m_call = [callback, object](std::tuple<Ts...> &v) {
            std::apply([&](Ts &...a) { callback(object, a...); }, v);
        };
    }

    void Invoke() override
    {
        if (m_invoked)
            return;
        m_invoked = true;
        if (m_guarded && !m_guard)
            return; // the window went away while its worker ran
        m_call(m_values);
    }

    bool invoked() const { return m_invoked; }
    const std::tuple<Ts...> &values() const { return m_values; }

private:
    std::tuple<Ts...> m_values;
    std::function<void(std::tuple<Ts...> &)> m_call;
    QPointer<QObject> m_guard;
    bool m_guarded = false;
    bool m_invoked = false;
};

} // namespace closures_detail

class TMyAnonymousProcedure final : public AnonymousProcedure {
public:
    template <class W, class F>
    TMyAnonymousProcedure(F callback, W *object)
    {
        if constexpr (std::is_base_of_v<QObject, W>) {
            m_object = object;
            m_guard = object;
        }
        m_call = [callback, object] { callback(object); };
    }
    void Invoke() override;

private:
    std::function<void()> m_call;
    QPointer<QObject> m_guard;
    const QObject *m_object = nullptr;
    bool m_invoked = false;
};

class TMySyncProcedure final : public closures_detail::SyncClosure<> {
public:
    using SyncClosure<>::SyncClosure;
};
template <class T1>
class TMySyncProcedure1 final : public closures_detail::SyncClosure<T1> {
public:
    using closures_detail::SyncClosure<T1>::SyncClosure;
};
template <class T1, class T2>
class TMySyncProcedure2 final : public closures_detail::SyncClosure<T1, T2> {
public:
    using closures_detail::SyncClosure<T1, T2>::SyncClosure;
};
template <class T1, class T2, class T3>
class TMySyncProcedure3 final : public closures_detail::SyncClosure<T1, T2, T3> {
public:
    using closures_detail::SyncClosure<T1, T2, T3>::SyncClosure;
};
template <class T1, class T2, class T3, class T4>
class TMySyncProcedure4 final : public closures_detail::SyncClosure<T1, T2, T3, T4> {
public:
    using closures_detail::SyncClosure<T1, T2, T3, T4>::SyncClosure;
};

// Call on the main thread, in the handler that starts the work.
template <class W, class F>
AnonymousProcRef MakeAnonymousProcedure(F callback, W *object)
{
    return std::make_shared<TMyAnonymousProcedure>(std::move(callback), object);
}

// Runs the closure on a new thread that frees itself when it returns.
void StartAnonymousThread(const AnonymousProcRef &proc);

// MakeSyncProcedure<bool, QString>(var, &SetWait, this, true, WaitLoadingText):
// makes the closure for the value types given (or deduced), releases what the
// variable held and stores the new closure in it.
template <class... Ts, class W, class F>
SyncProcRef &MakeSyncProcedure(SyncProcRef &variable, F callback, W *object, Ts... values)
{
    static_assert(sizeof...(Ts) <= 4, "a closure carries at most four values");
    SyncProcRef made;
    if constexpr (sizeof...(Ts) == 0)
        made = std::make_shared<TMySyncProcedure>(std::move(callback), object);
    else if constexpr (sizeof...(Ts) == 1)
        made = std::make_shared<TMySyncProcedure1<Ts...>>(std::move(callback), object, std::move(values)...);
    else if constexpr (sizeof...(Ts) == 2)
        made = std::make_shared<TMySyncProcedure2<Ts...>>(std::move(callback), object, std::move(values)...);
    else if constexpr (sizeof...(Ts) == 3)
        made = std::make_shared<TMySyncProcedure3<Ts...>>(std::move(callback), object, std::move(values)...);
    else
        made = std::make_shared<TMySyncProcedure4<Ts...>>(std::move(callback), object, std::move(values)...);
    variable = std::move(made);
    return variable;
}

// Runs the closure in the variable on the main thread (at once when called
// there), waits for it, then releases the variable. What the step threw is
// rethrown here.
void Synchronize(SyncProcRef &variable);
