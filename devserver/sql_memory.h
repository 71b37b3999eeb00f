#pragma once
// The memory one request's SQLite work may take. SQLite allocates through
// a thin layer over its own allocator that counts, per thread, what the
// running request holds; past its budget an allocation fails, so the
// statement ends with SQLITE_NOMEM instead of growing without bound (a
// fragment whose expressions multiply through derived tables or views is
// stopped while it is being prepared, where no time budget reaches).
#include <QtGlobal>

namespace devsql {

// Installs the counting layer; must run before SQLite's first use (the
// first Database::open does it). False when SQLite was started before:
// then no budget applies.
bool installMemoryBudget();

// The budget of the request running on this thread; 0 ends it. Returns the
// most the request held at once (bytes) when it ends.
void beginMemoryBudget(qint64 bytes);
qint64 endMemoryBudget();

// Default budget of one request.
constexpr qint64 kRequestMemoryBudget = qint64(64) << 20;

} // namespace devsql
