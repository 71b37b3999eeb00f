#pragma once
// Demonstration contracts: a small hand-written set for trying the client
// (demo/demo_contracts.sql) and a generator of N contracts with lines and
// records for paging tests and benchmarks. Both date everything from `today`
// (the server's clock), so reminders fall due whatever the day. Each runs in
// one transaction of its own, after loadDemoData().
#include <QDate>
#include <QString>

namespace devserver {

class Database;

bool loadDemoContracts(Database &db, const QDate &today, QString *error);

// `count` contracts on both sides with product lines, sub-contract links,
// invoices, plans, receipts and payments that never exceed what they cover,
// execution records, custom reminders and shipments. Adds customers,
// suppliers and products of its own. The same count gives the same data.
bool generateDemoContracts(Database &db, int count, const QDate &today, QString *error);

} // namespace devserver
