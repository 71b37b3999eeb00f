#pragma once
// What an operator reads of the operation log and of the rights table:
// administrators everything; others their own sign-in history and rights,
// and the log of contracts within their data scope.
#include <QString>
#include <QStringList>

namespace devserver {

struct OperatorInfo;

// SQLite text to AND to a read of `table` (rows named by `qualifier`);
// empty when the table is neither or the operator reads it all.
QString logReadScope(const QString &table, const QString &qualifier, const OperatorInfo &op);
QString rightsReadScope(const QString &table, const QString &qualifier, const OperatorInfo &op);

// These tables inside a client's fragment, where the scope could not follow.
QStringList recordScopedInFragments();

} // namespace devserver
