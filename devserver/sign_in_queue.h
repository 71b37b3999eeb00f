#pragma once
// The calls that check passwords wait here for a sign-in worker. A password
// check is the dearest work of the server, so the workers are shared fairly
// per operator (whoever floods waits behind his own calls, not in front of
// the others'), and each operator and each address gets only so much of it
// over time: beyond a burst their calls wait, they are not refused. What a
// call costs is counted when it is done, in slow hashes, so calls that
// check nothing (a made-up operator, a back-off) cost nothing.
// Thread-safe: calls come from the HTTP thread, the next one goes out from
// the worker that finished the last, never through another thread's loop.
#include "worker_pool.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace devserver {

struct SignInLimits {
    // in slow hashes (a password check or a new hash), and hashes a second
    double operatorBurst = 40;
    double operatorRate = 4;
    double peerBurst = 120;
    double peerRate = 30;
};

class SignInQueue {
public:
    // `run` hands a call to a worker: at most `workers` are out at once.
    SignInQueue(int workers, std::function<void(Call)> run, const SignInLimits &limits = {});
    ~SignInQueue();
    SignInQueue(const SignInQueue &) = delete;
    SignInQueue &operator=(const SignInQueue &) = delete;

    void submit(Call call);

    // Milliseconds of a steady clock, and the slow hashes computed on the
    // calling thread so far (tests set both before the first call).
    void setClock(std::function<qint64()> nowMs, std::function<int()> hashes);

    // The operator a call speaks for (read from small bodies only), and
    // whether it is paced: a sign-out checks no password.
    struct Key {
        qint64 op = -1;
        bool paced = true;
    };
    static Key keyOf(const QString &method, const QByteArray &body);

private:
    struct Core;
    std::shared_ptr<Core> m_core; // answers of calls still out hold it weakly
};

} // namespace devserver
