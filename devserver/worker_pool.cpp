#include "worker_pool.h"

#include "http_routes.h"
#include "server_context.h"

#include <utility>

namespace devserver {

WorkerPool::WorkerPool(const HttpRoutes &routes, std::vector<std::unique_ptr<ServerContext>> contexts)
    : m_routes(routes)
    , m_contexts(std::move(contexts))
{
    for (auto &ctx : m_contexts)
        m_threads.emplace_back([this, c = ctx.get()] { run(*c); });
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread &t : m_threads)
        t.join();
}

void WorkerPool::submit(Call call)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(call));
    }
    m_wake.notify_one();
}

void WorkerPool::run(ServerContext &ctx)
{
    for (;;) {
        Call call;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_stop)
                return;
            call = std::move(m_queue.front());
            m_queue.pop_front();
        }
        ctx.replyDelayMs = 0;
        QByteArray answer = call.method == ViewDataMethod
            ? viewDataReply(ctx, call.body)
            : m_routes.reply(ctx, call.method, call.body, call.token, call.peer);
        call.reply(std::move(answer), std::exchange(ctx.replyDelayMs, 0));
    }
}

} // namespace devserver
