/*
 * Calls are spread over worker threads, one per ServerContext, and each answer goes out through
 * the call's own reply function. submit() tags a call with its owner and queues it; run() takes
 * the oldest call whose owner is below the cap, answers it, then lowers that owner's count. The
 * queue, the running counts and the stop flag change under m_mutex, while the answering runs
 * outside it.
 */
#include "worker_pool.h"

#include "http_routes.h"
#include "server_context.h"

#include <algorithm>
#include <malloc.h>
#include <utility>

namespace devserver {

namespace {

// A call with a body this large gives the memory of its copies back to the
// system when it is answered.
constexpr qsizetype kTrimAfterBody = 8 * 1024 * 1024;

} // namespace

WorkerPool::WorkerPool(const HttpRoutes &routes, std::vector<std::unique_ptr<ServerContext>> contexts, int maxPerOwner)
    : m_routes(routes), m_contexts(std::move(contexts)), m_maxPerOwner(maxPerOwner)
{
    for (auto &ctx : m_contexts)
        m_threads.emplace_back([this, c = ctx.get()] { run(*c); });
}

WorkerPool::~WorkerPool()
{
    {
        // Set under the mutex so that a worker between testing its wait condition and falling
        // asleep cannot miss the wake-up. Calls still queued then are dropped without a reply.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread &t : m_threads)
        t.join();
}

void WorkerPool::submit(Call call)
{
    QString owner;
    if (m_maxPerOwner > 0 && !m_contexts.empty()) {
        const int op = m_contexts.front()->sessions.operatorOf(call.token);
        owner = op != 0 ? QStringLiteral("op:%1").arg(op) : QStringLiteral("peer:") + call.peer;
    }
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back({std::move(call), std::move(owner)});
    }
    m_wake.notify_one();
}

std::deque<WorkerPool::Queued>::iterator WorkerPool::nextRunnable()
{
    if (m_maxPerOwner <= 0)
        return m_queue.begin();
    // With a cap of 2, two calls of A running and A, A, B queued, B is picked. An owner absent
    // from the hash counts as 0.
    return std::find_if(m_queue.begin(), m_queue.end(),
                        [this](const Queued &q) { return m_running.value(q.owner) < m_maxPerOwner; });
}

void WorkerPool::run(ServerContext &ctx)
{
    for (;;) {
        Call call;
        QString owner;
        {
            std::unique_lock lock(m_mutex);
            auto next = m_queue.end();
            m_wake.wait(lock, [&] { return m_stop || (next = nextRunnable()) != m_queue.end(); });
            if (m_stop)
                return;
            call = std::move(next->call);
            owner = std::move(next->owner);
            m_queue.erase(next);
            ++m_running[owner];
        }
        ctx.replyDelayMs = 0;
        const bool largeBody = call.body.size() >= kTrimAfterBody;
        QByteArray answer = call.method == ViewDataMethod
            ? viewDataReply(ctx, call.body)
            : m_routes.reply(ctx, call.method, call.body, call.token, call.peer);
        call.body = QByteArray();
        if (largeBody)
            malloc_trim(0); // the body's copies and parse are freed: give the pages back
        call.reply(std::move(answer), std::exchange(ctx.replyDelayMs, 0));
        {
            std::lock_guard lock(m_mutex);
            // Idle owners leave the hash, so it does not grow with every address seen.
            if (--m_running[owner] <= 0)
                m_running.remove(owner);
        }
        // a call of this owner waiting for the cap may go now
        m_wake.notify_one();
    }
}

} // namespace devserver
