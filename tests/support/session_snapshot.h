#pragma once
// The session globals a test may change (connection, account set, operator and
// rights, update settings), saved when the snapshot is made and put back when
// it goes out of scope. One list of the globals, in session_snapshot.cpp.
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
