#pragma once
// Which tables the generic methods may change, the right each change needs,
// authorship of owned rows and rows that other rows still use.
#include <QString>

namespace devserver {

class Database;
struct OperatorInfo;

struct TableRule {
    bool writable = false;
    QString addRight, editRight, delRight;  // see hasRight()
    QString ownerCol;   // the author's column, empty when rows have no owner
    QString ownerWord;  // what an owned row is called in messages, "公告信息"
};

TableRule tableRule(Database &db, const QString &table);

// Refusal text when a row matching `where` (SQLite text) belongs to someone
// else; empty when all belong to opId or the table has no owner column.
// `verb` is "修改" or "删除".
QString ownershipRefusal(Database &db, const TableRule &rule, const QString &table, const QString &where, int opId,
                         const QString &verb);

// Refusal text when a row matching `where` is still used elsewhere.
QString referenceRefusal(Database &db, const QString &table, const QString &where);

} // namespace devserver
