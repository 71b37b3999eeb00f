#pragma once
// The data scope of contracts on the server: an operator reads only the
// contracts his rights allow, and only their records, whatever condition
// his client sends.
#include <QString>
#include <QStringList>

namespace devserver {

class Database;
struct OperatorInfo;
struct PactScopeRule;

// The contracts the operator's rights let him read.
PactScopeRule pactScopeRule(const OperatorInfo &op);

// The scope of a read of `table` whose rows are named by `qualifier` (its
// alias, or the table name), as SQLite text to AND to the where text; empty
// when the table is no contract table or the operator sees every contract.
QString pactReadScope(const QString &table, const QString &qualifier, const OperatorInfo &op);

// Insert: the row as written (a new contract is the operator's own and not
// tested); Update and Delete: also the approval lock; Other: approval steps.
// Receipts, invoices and plans also need the right of their own side.
enum class PactWrite { Insert, Update, Delete, Other };

// Refusal text when the rows of `where` (SQLite text on `table`) belong to a
// contract outside the operator's scope; for an update of contracts also the
// approval lock: a submitted contract is not changed, an approved one only
// with the right 0107104; neither is deleted. Empty when the write may go ahead.
QString pactWriteRefusal(Database &db, const QString &table, const QString &where, const OperatorInfo &op,
                         PactWrite kind);
// The same for a client's condition (SQL Server dialect).
QString pactConditionRefusal(Database &db, const QString &table, const QString &condition, const OperatorInfo &op,
                             PactWrite kind);

// A table whose rows belong to a contract and that clients write.
bool isPactOwnedTable(const QString &table);
// Refusal text when rows of `where` (SQLite text) of a table whose rows
// belong to a contract (lines, links, records, shipments and their lines)
// lie outside the operator's scope, link a contract outside it, or belong to
// a contract under the approval lock. Empty for other tables.
QString pactOwnedRowsRefusal(Database &db, const QString &table, const QString &where, const OperatorInfo &op,
                             PactWrite kind);
// Refusal text when a shipment line of `where` (SQLite text), as written,
// refers ("referbillid") to anything but a product line of its shipment's
// own contract: another contract's line would take the shipped quantity
// from its owner and show its quantities and prices. Empty for other tables.
QString pactReferenceRefusal(Database &db, const QString &table, const QString &where);
// The keys of those rows with their owning columns ("pactid", the shipment
// of a shipment line), as text: an update that changes it moves rows to
// another owner. Empty for other tables; false when the rows cannot be read.
bool pactOwnerSnapshot(Database &db, const QString &table, const QString &where, QString *snapshot);
// Refusal text when an insert or update of `table` names a column that only
// the server writes: the approval state of contracts ("OP_PactPass/") and
// the key of their QR code page.
QString pactColumnRefusal(const QString &table, const QStringList &columns);
// The same for a SET list; an administrator may clear the QR key
// ("qrtoken=null"), which gives the contract a new random one.
QString pactSetRefusal(Database &db, const QString &table, const QString &setList, const OperatorInfo &op);
// Refusal text when a SET list of contracts archives or restores them
// ("useflag") without the right of the editor's archive box (0103804).
QString pactArchiveRefusal(Database &db, const QString &table, const QString &setList, const OperatorInfo &op);
// The contract editor sends "useflag" with every save, unchanged without
// that right: for an update of contracts whose SET list names it by an
// operator without the right, the flags of the rows of `where`, compared
// after the write; empty when there is nothing to compare. False when the
// rows cannot be read.
bool pactArchiveSnapshot(Database &db, const QString &table, const QString &where, const QStringList &setColumns,
                         const OperatorInfo &op, QString *snapshot);
// Refusal text when new contracts (rows of `where`) are archived by an
// operator without the right.
QString pactArchivedRowsRefusal(Database &db, const QString &table, const QString &where, const OperatorInfo &op);

// Whether contract `pactId` lies within the operator's scope.
bool pactInScope(Database &db, qint64 pactId, const OperatorInfo &op);

// Contract tables that may not appear inside a client's fragment, where the
// scope could not follow them.
QStringList pactScopedInFragments();

} // namespace devserver
