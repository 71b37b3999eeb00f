/*
 * Copies the whole session on construction and assigns that copy back on destruction.
 */
#include "tests/support/session_snapshot.h"

#include "core/session.h"

struct SessionSnapshot::Values {
    SessionValues session = Session();
};

SessionSnapshot::SessionSnapshot() : m_values(std::make_unique<Values>()) {}

SessionSnapshot::~SessionSnapshot()
{
    EditSession() = m_values->session;
}
