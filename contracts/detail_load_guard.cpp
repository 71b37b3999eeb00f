/*
 * Keeps one running number per tab: start raises it and stamps the ticket, and a ticket is stale
 * once its tab's number has moved on.
 */
#include "contracts/detail_load_guard.h"

DetailLoadGuard::Ticket DetailLoadGuard::start(int page, int pactId)
{
    Ticket t;
    t.page = page;
    t.pactId = pactId;
    // A page outside 0 to 10 gets no number, and both checks reject its ticket by page.
    if (page >= 0 && page < kTabs)
        t.sequence = ++m_latest[size_t(page)];
    return t;
}

bool DetailLoadGuard::isCurrent(const Ticket &t, int focusedPactId) const
{
    if (t.page < 0 || t.page >= kTabs)
        return false;
    return t.sequence == m_latest[size_t(t.page)] && t.pactId == focusedPactId;
}

bool DetailLoadGuard::isLatest(const Ticket &t) const
{
    return t.page >= 0 && t.page < kTabs && t.sequence == m_latest[size_t(t.page)];
}

void DetailLoadGuard::invalidateAll()
{
    for (unsigned &s : m_latest)
        ++s;
}
