#pragma once
// The session as it is when the snapshot is made, put back when the snapshot
// goes out of scope: whatever a test sets (connection, account set, operator
// and rights, update settings) goes with it.
#include <memory>

class SessionSnapshot {
public:
    SessionSnapshot();
    ~SessionSnapshot();
    SessionSnapshot(const SessionSnapshot &) = delete;
    SessionSnapshot &operator=(const SessionSnapshot &) = delete;

private:
    struct Values;
    std::unique_ptr<Values> m_values;
};
