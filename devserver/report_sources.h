#pragma once
// The result sets behind "RE_Report/" by report flag. The client's where
// texts use the alias a for the contract (the staff member for birthdays)
// and b for the follow-up record. A flag whose tables are not in the schema
// yet answers an empty table with the columns the client reads.
#include "platform/data/memtable.h"

#include <QHash>
#include <QString>
#include <functional>
#include <vector>

namespace devserver {

class Database;
struct OperatorInfo;

struct ReportSource {
    QString select;                   // select list
    QString from;                     // tables with the aliases a and b; empty: no source yet
    std::vector<ColumnDef> columns;   // the columns of an empty answer
    bool contractScope = false;       // a is a contract: the operator's data scope applies
    // Set: the rows are computed from the where text (SQLite, scope
    // included) instead of one select; false with an error text on failure.
    std::function<bool(Database &db, const QString &where, MemTable &out, QString *error)> build;
};

// The statistics windows' sources (report_stats.cpp), added to the table.
void addStatisticsSources(QHash<int, ReportSource> &sources);

// nullptr for an unknown flag.
const ReportSource *reportSource(int flag);

// The operator's contract scope on the contract alias (SQLite text, each
// part beginning " and "); empty for administrators.
QString contractScope(const OperatorInfo &op, const QString &alias = QStringLiteral("a"));

} // namespace devserver
