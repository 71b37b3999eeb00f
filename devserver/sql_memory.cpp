/*
 * Puts counting wrappers around SQLite's allocator and weighs allocations against a thread-local
 * Budget. installMemoryBudget swaps them in once per process; a request then brackets its work
 * with beginMemoryBudget and endMemoryBudget on one thread. Without a limit the counting goes on,
 * but the wrappers refuse nothing.
 */
#include "sql_memory.h"

#include <sqlite3.h>

#include <mutex>

namespace devsql {
namespace {

sqlite3_mem_methods g_base; // SQLite's own allocator
bool g_installed = false;

struct Budget {
    qint64 limit = 0; // 0: none
    qint64 used = 0; // allocated minus freed since the request began
    qint64 peak = 0;
};
thread_local Budget tl_budget;

// Memory freed by another thread than the one that took it (shared page
// cache) only shifts the two threads' counts: used may go below 0.
void took(Budget &b, qint64 bytes)
{
    b.used += bytes;
    if (b.used > b.peak)
        b.peak = b.used;
}

void *budgetMalloc(int n)
{
    Budget &b = tl_budget;
    if (b.limit > 0 && b.used + n > b.limit)
        return nullptr;
    void *p = g_base.xMalloc(n);
    // Counts the size really handed out, the same measure budgetFree subtracts. The test above
    // uses the requested n, so used can end slightly above the limit.
    if (p)
        took(b, g_base.xSize(p));
    return p;
}

void budgetFree(void *p)
{
    if (p)
        tl_budget.used -= g_base.xSize(p);
    g_base.xFree(p);
}

void *budgetRealloc(void *p, int n)
{
    Budget &b = tl_budget;
    const int old = g_base.xSize(p);
    // Shrinking passes even over budget. After a refusal the old block stays valid and counted.
    if (b.limit > 0 && n > old && b.used + (n - old) > b.limit)
        return nullptr;
    void *q = g_base.xRealloc(p, n);
    if (q)
        took(b, qint64(g_base.xSize(q)) - old);
    return q;
}

int budgetSize(void *p)
{
    return g_base.xSize(p);
}
int budgetRoundup(int n)
{
    return g_base.xRoundup(n);
}
int budgetInit(void *)
{
    return g_base.xInit(g_base.pAppData);
}
void budgetShutdown(void *)
{
    g_base.xShutdown(g_base.pAppData);
}

} // namespace

bool installMemoryBudget()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Must come first: the wrappers forward to g_base.
        if (sqlite3_config(SQLITE_CONFIG_GETMALLOC, &g_base) != SQLITE_OK)
            return;
        static const sqlite3_mem_methods counting = {budgetMalloc,  budgetFree, budgetRealloc,  budgetSize,
                                                     budgetRoundup, budgetInit, budgetShutdown, nullptr};
        g_installed = sqlite3_config(SQLITE_CONFIG_MALLOC, &counting) == SQLITE_OK;
    });
    return g_installed;
}

void beginMemoryBudget(qint64 bytes)
{
    tl_budget = Budget{bytes, 0, 0};
}

qint64 endMemoryBudget()
{
    const qint64 peak = tl_budget.peak;
    tl_budget = Budget{};
    return peak;
}

} // namespace devsql
