#pragma once
// A fixed number of worker threads, each with its own context (and so its
// own SQLite connection), taking calls from one queue.
#include <QByteArray>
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
    WorkerPool(const HttpRoutes &routes, std::vector<std::unique_ptr<ServerContext>> contexts);
    ~WorkerPool();
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    void submit(Call call);

private:
    void run(ServerContext &ctx);

    const HttpRoutes &m_routes;
    std::vector<std::unique_ptr<ServerContext>> m_contexts;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Call> m_queue;
    bool m_stop = false;
};

} // namespace devserver
