#include "sign_in_queue.h"

#include "sessions.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

namespace devserver {

namespace {
constexpr qsizetype kLargestKeyedBody = 4096; // a sign-in is a few hundred bytes
constexpr int kMostRemembered = 1024;
} // namespace

struct SignInQueue::Core : std::enable_shared_from_this<Core> {
    struct Waiting {
        Call call;
        qint64 op = -1;
        bool paced = true;
        double tag = 0; // virtual start: the smallest goes first
        quint64 order = 0;
    };
    struct Bucket {
        double level = 0; // hashes left; below 0 a debt
        qint64 atMs = 0;
    };

    int workers = 1;
    std::function<void(Call)> run;
    SignInLimits limits;
    std::function<qint64()> now;
    std::function<int()> hashes;

    std::mutex mutex;
    int out = 0;
    std::list<Waiting> waiting;
    quint64 order = 0;
    double virtualTime = 0; // tag of the call started last
    QHash<qint64, double> finish; // per operator: where his next call's tag starts
    QHash<qint64, Bucket> operators;
    QHash<QString, Bucket> peers;

    // Wakes the queue when a paced call may start and nothing else would.
    std::thread waker;
    std::condition_variable wake;
    std::chrono::steady_clock::time_point wakeAt = std::chrono::steady_clock::time_point::max();
    bool stopping = false;

    void submit(Call call);
    void pump(); // with the mutex held
    void done(qint64 op, const QString &peer, double charged, int spent);
    void sleep();
    double operatorLevel(qint64 op, qint64 t) const;
    double peerLevel(const QString &peer, qint64 t) const;
    void charge(qint64 op, const QString &peer, double spent, qint64 t);
    void forgetIdle(qint64 t);
};

SignInQueue::SignInQueue(int workers, std::function<void(Call)> run, const SignInLimits &limits)
    : m_core(std::make_shared<Core>())
{
    m_core->workers = qMax(1, workers);
    m_core->run = std::move(run);
    m_core->limits = limits;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    m_core->now = [clock] { return clock->elapsed(); };
    m_core->hashes = [] { return hashesOnThisThread(); };
    m_core->waker = std::thread([core = m_core.get()] { core->sleep(); });
}

SignInQueue::~SignInQueue()
{
    {
        std::lock_guard lock(m_core->mutex);
        m_core->stopping = true;
    }
    m_core->wake.notify_all();
    m_core->waker.join();
}

void SignInQueue::setClock(std::function<qint64()> nowMs, std::function<int()> hashes)
{
    std::lock_guard lock(m_core->mutex);
    m_core->now = std::move(nowMs);
    m_core->hashes = std::move(hashes);
}

SignInQueue::Key SignInQueue::keyOf(const QString &method, const QByteArray &body)
{
    Key key;
    if (body.size() > kLargestKeyedBody)
        return key;
    const QJsonObject o = QJsonDocument::fromJson(body).object();
    // a number or its text; `fallback` for anything else
    auto number = [&o](const QString &name, qint64 fallback) {
        const QJsonValue v = o.value(name);
        bool ok = v.isDouble();
        const qint64 n = v.isString() ? v.toString().trimmed().toLongLong(&ok) : qint64(v.toDouble());
        return ok ? n : fallback;
    };
    const bool passwordChange = method == u"XT_LoginPWD";
    key.op = number(passwordChange ? QStringLiteral("oldopid") : QStringLiteral("newopid"), -1);
    key.paced = passwordChange || number(QStringLiteral("loginstatus"), 1) != -1;
    return key;
}

void SignInQueue::submit(Call call)
{
    m_core->submit(std::move(call));
}

void SignInQueue::Core::submit(Call call)
{
    const Key key = keyOf(call.method, call.body);
    std::lock_guard lock(mutex);
    Waiting w;
    w.op = key.op;
    w.paced = key.paced;
    w.order = order++;
    if (key.paced) {
        // An operator with calls out or waiting goes on where he stands; one
        // coming back from idle starts level with the others.
        w.tag = qMax(virtualTime, finish.value(key.op, 0));
        finish[key.op] = w.tag + 1;
    } else {
        w.tag = virtualTime;
    }
    w.call = std::move(call);
    waiting.push_back(std::move(w));
    pump();
}

double SignInQueue::Core::operatorLevel(qint64 op, qint64 t) const
{
    const auto it = operators.constFind(op);
    if (it == operators.cend())
        return limits.operatorBurst;
    return qMin(limits.operatorBurst, it->level + double(t - it->atMs) * limits.operatorRate / 1000.0);
}

double SignInQueue::Core::peerLevel(const QString &peer, qint64 t) const
{
    const auto it = peers.constFind(peer);
    if (it == peers.cend())
        return limits.peerBurst;
    return qMin(limits.peerBurst, it->level + double(t - it->atMs) * limits.peerRate / 1000.0);
}

void SignInQueue::Core::charge(qint64 op, const QString &peer, double spent, qint64 t)
{
    // the levels first: operator[] would make an empty bucket to read
    const double opLevel = operatorLevel(op, t) - spent;
    const double peerLevelNow = peerLevel(peer, t) - spent;
    operators.insert(op, {opLevel, t});
    peers.insert(peer, {peerLevelNow, t});
}

void SignInQueue::Core::pump()
{
    const qint64 t = now();
    while (out < workers && !waiting.empty()) {
        auto best = waiting.end();
        qint64 soonest = -1; // ms until a waiting call may start
        for (auto it = waiting.begin(); it != waiting.end(); ++it) {
            if (it->paced) {
                const double op = operatorLevel(it->op, t);
                const double peer = peerLevel(it->call.peer, t);
                // a call may start when a hash's worth is left
                if (op < 1 || peer < 1) {
                    const double opMs = op >= 1 ? 0 : (1 - op) * 1000.0 / limits.operatorRate;
                    const double peerMs = peer >= 1 ? 0 : (1 - peer) * 1000.0 / limits.peerRate;
                    const qint64 ms = qint64(qMax(opMs, peerMs)) + 1;
                    soonest = soonest < 0 ? ms : qMin(soonest, ms);
                    continue;
                }
            }
            if (best == waiting.end() || it->tag < best->tag || (it->tag == best->tag && it->order < best->order))
                best = it;
        }
        if (best == waiting.end()) {
            const auto at = std::chrono::steady_clock::now() + std::chrono::milliseconds(qMin<qint64>(soonest, 60000));
            if (soonest >= 0 && at < wakeAt) {
                wakeAt = at;
                wake.notify_all();
            }
            break;
        }
        Waiting w = std::move(*best);
        waiting.erase(best);
        virtualTime = qMax(virtualTime, w.tag);
        // one hash up front, settled when the call is done
        const double charged = w.paced ? 1.0 : 0.0;
        if (w.paced)
            charge(w.op, w.call.peer, charged, t);
        ++out;
        auto reply = std::move(w.call.reply);
        // Runs on the worker, after the call: every call of the sign-in
        // workers comes through here, so the hashes since the last answer
        // of this thread are this call's.
        w.call.reply = [core = weak_from_this(), reply = std::move(reply), hashes = hashes, op = w.op, peer = w.call.peer,
                        charged](QByteArray answer, int delayMs) {
            static thread_local int seen = 0;
            const int total = hashes();
            const int spent = total - seen;
            seen = total;
            reply(std::move(answer), delayMs);
            if (const auto alive = core.lock())
                alive->done(op, peer, charged, spent);
        };
        run(std::move(w.call));
    }
    if (finish.size() > kMostRemembered || operators.size() > kMostRemembered || peers.size() > kMostRemembered)
        forgetIdle(t);
}

void SignInQueue::Core::done(qint64 op, const QString &peer, double charged, int spent)
{
    std::lock_guard lock(mutex);
    --out;
    if (charged > 0) {
        charge(op, peer, double(spent) - charged, now());
        const auto f = finish.find(op);
        if (f != finish.end())
            *f += double(spent) - charged;
    }
    pump();
}

void SignInQueue::Core::sleep()
{
    std::unique_lock lock(mutex);
    while (!stopping) {
        if (wakeAt == std::chrono::steady_clock::time_point::max()) {
            wake.wait(lock);
            continue;
        }
        if (wake.wait_until(lock, wakeAt) == std::cv_status::timeout) {
            wakeAt = std::chrono::steady_clock::time_point::max();
            pump();
        }
    }
}

// Operators and addresses that made up nothing stay out of the tables: an
// operator whose next call would start level with the others anyway, a
// bucket that has filled up again.
void SignInQueue::Core::forgetIdle(qint64 t)
{
    for (auto it = finish.begin(); it != finish.end();)
        it = *it <= virtualTime ? finish.erase(it) : std::next(it);
    for (auto it = operators.begin(); it != operators.end();)
        it = operatorLevel(it.key(), t) >= limits.operatorBurst ? operators.erase(it) : std::next(it);
    for (auto it = peers.begin(); it != peers.end();)
        it = peerLevel(it.key(), t) >= limits.peerBurst ? peers.erase(it) : std::next(it);
}

} // namespace devserver
