#pragma once
// Which detail-tab load may still show its rows. Loads overlap when the
// focus or the tab moves quickly; a slower earlier load must never show
// another contract's records. Each start takes a ticket; only the latest
// ticket of a tab, for the contract still focused, is taken. Main thread.
#include <array>

class DetailLoadGuard {
public:
    static constexpr int kTabs = 11;

    struct Ticket {
        int page = -1;
        int pactId = 0;
        unsigned sequence = 0;
    };

    Ticket start(int page, int pactId);
    // True when the ticket is the tab's latest and its contract is still the
    // focused one (`focusedPactId`).
    bool isCurrent(const Ticket &ticket, int focusedPactId) const;
    // True when no later load of the ticket's tab has started.
    bool isLatest(const Ticket &ticket) const;
    // Every running load becomes stale (the list was reloaded or emptied).
    void invalidateAll();

private:
    std::array<unsigned, kTabs> m_latest{};
};
