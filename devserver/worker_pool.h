#pragma once
// A fixed number of worker threads, each with its own context (and so its
// own SQLite connection), taking calls from one queue.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace devserver {

class HttpRoutes;
class ServerContext;

struct Call {
    QString method;
    QByteArray body;
    QString token;
    QString peer;
    // called on the worker with the answer's bytes and how long to hold them
    // back before sending (ServerContext::replyDelayMs)
    std::function<void(QByteArray, int)> reply;
};

class WorkerPool {
public:
    // maxPerOwner: the most calls of one operator (or, before sign-in, of
    // one address) that run at once; the others wait while other
    // operators' calls go ahead, so no one holds every worker. 0: no cap.
    WorkerPool(const HttpRoutes &routes, std::vector<std::unique_ptr<ServerContext>> contexts, int maxPerOwner = 0);
    ~WorkerPool();
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    void submit(Call call);

private:
    struct Queued {
        Call call;
        QString owner;
    };
    void run(ServerContext &ctx);
    // The first queued call whose owner is below the cap; end() for none.
    std::deque<Queued>::iterator nextRunnable();

    const HttpRoutes &m_routes;
    std::vector<std::unique_ptr<ServerContext>> m_contexts;
    int m_maxPerOwner = 0;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Queued> m_queue;
    QHash<QString, int> m_running; // calls running, by owner
    bool m_stop = false;
};

} // namespace devserver
