#pragma once
// A contract's history in the operation log: rows of kind 1 (the kind the
// register opens a contract's log by) with the contract's key and number.
#include <QList>
#include <QString>

namespace devserver {

class Database;
class ServerContext;

inline constexpr int ContractLogFlag = 1;

struct LoggedPact {
    qint64 id = 0;
    QString code;
    QString name;
};

// The contracts a where text (SQLite, on aa_pact) names, read before they
// change or go.
QList<LoggedPact> pactsForLog(Database &db, const QString &where);
// "修改合同（signdate）": the columns a SET list changes, without the audit pair.
QString pactUpdateLogText(Database &db, const QString &setList);

// One log row: `what` followed by the contract's name.
void logPact(ServerContext &ctx, int opId, const QString &what, const LoggedPact &pact);
void logPactById(ServerContext &ctx, int opId, const QString &what, qint64 pactId);

} // namespace devserver
