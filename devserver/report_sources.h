#pragma once
// The result sets behind "RE_Report/" by report flag. The client's where
// texts use the alias a for the contract (the staff member for birthdays)
// and b for the follow-up record. A flag whose tables are not in the schema
// yet answers an empty table with the columns the client reads.
#include "platform/data/memtable.h"

#include <QString>
#include <vector>

namespace devserver {

struct OperatorInfo;

struct ReportSource {
    QString select;                   // select list
    QString from;                     // tables with the aliases a and b; empty: no source yet
    std::vector<ColumnDef> columns;   // the columns of an empty answer
    bool contractScope = false;       // a is a contract: the operator's data scope applies
};

// nullptr for an unknown flag.
const ReportSource *reportSource(int flag);

// The operator's contract scope on the contract alias (SQLite text, each
// part beginning " and "); empty for administrators.
QString contractScope(const OperatorInfo &op, const QString &alias = QStringLiteral("a"));

} // namespace devserver
