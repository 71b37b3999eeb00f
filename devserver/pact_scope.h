#pragma once
// The data scope of contracts on the server: an operator reads only the
// contracts his rights allow, and only their records, whatever condition
// his client sends.
#include <QString>
#include <QStringList>

namespace devserver {

struct OperatorInfo;

// The scope of a read of `table` whose rows are named by `qualifier` (its
// alias, or the table name), as SQLite text to AND to the where text; empty
// when the table is no contract table or the operator sees every contract.
QString pactReadScope(const QString &table, const QString &qualifier, const OperatorInfo &op);

// Contract tables that may not appear inside a client's fragment, where the
// scope could not follow them.
QStringList pactScopedInFragments();

} // namespace devserver
