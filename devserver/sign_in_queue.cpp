#include "sign_in_queue.h"

#include "sessions.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <memory>

namespace devserver {

namespace {
constexpr qsizetype kLargestKeyedBody = 4096; // a sign-in is a few hundred bytes
constexpr int kMostRemembered = 1024;
} // namespace

SignInQueue::SignInQueue(int workers, std::function<void(Call)> run, const SignInLimits &limits, QObject *parent)
    : QObject(parent), m_workers(qMax(1, workers)), m_run(std::move(run)), m_limits(limits)
{
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    m_now = [clock] { return clock->elapsed(); };
    m_hashes = [] { return hashesOnThisThread(); };
    m_wake.setSingleShot(true);
    connect(&m_wake, &QTimer::timeout, this, [this] { pump(); });
}

void SignInQueue::setClock(std::function<qint64()> nowMs, std::function<int()> hashes)
{
    m_now = std::move(nowMs);
    m_hashes = std::move(hashes);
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
    const Key key = keyOf(call.method, call.body);
    Waiting w;
    w.op = key.op;
    w.paced = key.paced;
    w.order = m_order++;
    if (key.paced) {
        // An operator with calls out or waiting goes on where he stands; one
        // coming back from idle starts level with the others.
        w.tag = qMax(m_virtual, m_finish.value(key.op, 0));
        m_finish[key.op] = w.tag + 1;
    } else {
        w.tag = m_virtual;
    }
    w.call = std::move(call);
    m_waiting.push_back(std::move(w));
    pump();
}

double SignInQueue::levelOf(const QHash<qint64, Bucket> &table, qint64 op, qint64 now) const
{
    const auto it = table.constFind(op);
    if (it == table.cend())
        return m_limits.operatorBurst;
    return qMin(m_limits.operatorBurst, it->level + double(now - it->atMs) * m_limits.operatorRate / 1000.0);
}

double SignInQueue::levelOf(const QHash<QString, Bucket> &table, const QString &peer, qint64 now) const
{
    const auto it = table.constFind(peer);
    if (it == table.cend())
        return m_limits.peerBurst;
    return qMin(m_limits.peerBurst, it->level + double(now - it->atMs) * m_limits.peerRate / 1000.0);
}

void SignInQueue::charge(qint64 op, const QString &peer, double hashes, qint64 now)
{
    m_operators[op] = {levelOf(m_operators, op, now) - hashes, now};
    m_peers[peer] = {levelOf(m_peers, peer, now) - hashes, now};
}

void SignInQueue::pump()
{
    const qint64 now = m_now();
    while (m_out < m_workers && !m_waiting.empty()) {
        auto best = m_waiting.end();
        qint64 soonest = -1; // ms until a waiting call may start
        for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it) {
            if (it->paced) {
                const double op = levelOf(m_operators, it->op, now);
                const double peer = levelOf(m_peers, it->call.peer, now);
                if (op <= 0 || peer <= 0) {
                    const double opMs = op > 0 ? 0 : -op * 1000.0 / m_limits.operatorRate;
                    const double peerMs = peer > 0 ? 0 : -peer * 1000.0 / m_limits.peerRate;
                    const qint64 ms = qint64(qMax(opMs, peerMs)) + 1;
                    soonest = soonest < 0 ? ms : qMin(soonest, ms);
                    continue;
                }
            }
            if (best == m_waiting.end() || it->tag < best->tag || (it->tag == best->tag && it->order < best->order))
                best = it;
        }
        if (best == m_waiting.end()) {
            if (soonest >= 0 && (!m_wake.isActive() || m_wake.remainingTime() > soonest))
                m_wake.start(int(qMin<qint64>(soonest, 60000)));
            break;
        }
        Waiting w = std::move(*best);
        m_waiting.erase(best);
        m_virtual = qMax(m_virtual, w.tag);
        // one hash up front, settled when the call is done
        const double charged = w.paced ? 1.0 : 0.0;
        if (w.paced)
            charge(w.op, w.call.peer, charged, now);
        ++m_out;
        QPointer<SignInQueue> self(this);
        auto reply = std::move(w.call.reply);
        // Runs on the worker, after the call: every call of the sign-in
        // workers comes through here, so the hashes since the last answer
        // of this thread are this call's.
        w.call.reply = [self, reply = std::move(reply), hashes = m_hashes, op = w.op, peer = w.call.peer,
                        charged](QByteArray answer, int delayMs) {
            static thread_local int seen = 0;
            const int total = hashes();
            const int spent = total - seen;
            seen = total;
            reply(std::move(answer), delayMs);
            QMetaObject::invokeMethod(
                self.data(),
                [self, op, peer, charged, spent] {
                    if (self)
                        self->done(op, peer, charged, spent);
                },
                Qt::QueuedConnection);
        };
        m_run(std::move(w.call));
    }
    if (m_finish.size() > kMostRemembered || m_operators.size() > kMostRemembered || m_peers.size() > kMostRemembered)
        forgetIdle(now);
}

void SignInQueue::done(qint64 op, const QString &peer, double charged, int hashes)
{
    --m_out;
    if (charged > 0) {
        charge(op, peer, double(hashes) - charged, m_now());
        const auto finish = m_finish.find(op);
        if (finish != m_finish.end())
            *finish += double(hashes) - charged;
    }
    pump();
}

// Operators and addresses that made up nothing stay out of the tables: an
// operator whose next call would start level with the others anyway, a
// bucket that has filled up again.
void SignInQueue::forgetIdle(qint64 now)
{
    for (auto it = m_finish.begin(); it != m_finish.end();)
        it = *it <= m_virtual ? m_finish.erase(it) : std::next(it);
    for (auto it = m_operators.begin(); it != m_operators.end();)
        it = levelOf(m_operators, it.key(), now) >= m_limits.operatorBurst ? m_operators.erase(it) : std::next(it);
    for (auto it = m_peers.begin(); it != m_peers.end();)
        it = levelOf(m_peers, it.key(), now) >= m_limits.peerBurst ? m_peers.erase(it) : std::next(it);
}

} // namespace devserver
