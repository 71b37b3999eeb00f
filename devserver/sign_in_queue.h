#pragma once
// The calls that check passwords wait here for a sign-in worker. A password
// check is the dearest work of the server, so the workers are shared fairly
// per operator (whoever floods waits behind his own calls, not in front of
// the others'), and each operator and each address gets only so much of it
// over time: beyond a burst their calls wait, they are not refused. What a
// call costs is counted when it is done, in slow hashes, so calls that
// check nothing (a made-up operator, a back-off) cost nothing.
// Lives on the thread of the HTTP server; answers may come from any thread.
#include "worker_pool.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <list>

namespace devserver {

struct SignInLimits {
    // in slow hashes (a password check or a new hash), and hashes a second
    double operatorBurst = 40;
    double operatorRate = 4;
    double peerBurst = 120;
    double peerRate = 30;
};

class SignInQueue : public QObject {
public:
    // `run` hands a call to a worker: at most `workers` are out at once.
    SignInQueue(int workers, std::function<void(Call)> run, const SignInLimits &limits = {}, QObject *parent = nullptr);

    void submit(Call call);

    // Milliseconds of a steady clock, and the slow hashes computed on the
    // calling thread so far (tests set both).
    void setClock(std::function<qint64()> nowMs, std::function<int()> hashes);

    // The operator a call speaks for (read from small bodies only), and
    // whether it is paced: a sign-out checks no password.
    struct Key {
        qint64 op = -1;
        bool paced = true;
    };
    static Key keyOf(const QString &method, const QByteArray &body);

private:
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
    void pump();
    void done(qint64 op, const QString &peer, double charged, int hashes);
    double levelOf(const QHash<qint64, Bucket> &table, qint64 op, qint64 now) const;
    double levelOf(const QHash<QString, Bucket> &table, const QString &peer, qint64 now) const;
    void charge(qint64 op, const QString &peer, double hashes, qint64 now);
    void forgetIdle(qint64 now);

    int m_workers;
    int m_out = 0;
    std::function<void(Call)> m_run;
    SignInLimits m_limits;
    std::function<qint64()> m_now;
    std::function<int()> m_hashes;
    std::list<Waiting> m_waiting;
    quint64 m_order = 0;
    double m_virtual = 0; // tag of the call started last
    QHash<qint64, double> m_finish; // per operator: where his next call's tag starts
    QHash<qint64, Bucket> m_operators;
    QHash<QString, Bucket> m_peers;
    QTimer m_wake;
};

} // namespace devserver
