#pragma once
// SQLite functions behind the translated SQL Server dialect, and the date
// text forms the database stores ("yyyy-MM-dd", "yyyy-MM-dd hh:mm:ss").
#include <QDateTime>
#include <QString>

struct sqlite3;

namespace devsql {

// Registers tsql_convert, tsql_datediff, tsql_dateadd, tsql_datepart,
// tsql_getdate and dev_anniversary on the connection, and like() and
// instr() in place of SQLite's own, with their work bounded (one call runs
// where no time budget can stop it). False on failure.
bool registerFunctions(sqlite3 *db);

// The server's clock: the local time, or a fixed moment (tests, demos).
QDateTime now();
void setFixedNow(const QDateTime &moment);  // an invalid moment goes back to the real clock

// Reads a stored date or date-time text ("2024-03-05", "2024-03-05 14:30:00",
// "2024-03-05T14:30:00.123", "20240305", "2024/03/05"). hasTime tells whether
// a time part was present.
bool parseDateTime(QStringView text, QDateTime *out, bool *hasTime = nullptr);

// Stored forms.
QString dateText(const QDate &d);
QString dateTimeText(const QDateTime &dt);

// T-SQL CONVERT of a date text to one of its character styles (23, 120, ...);
// text that is no date, or an unknown style, is returned unchanged. The
// result is cut to `length` characters when length > 0.
QString convertText(const QString &value, int style, int length);

// Number of unit boundaries between two moments, as T-SQL DATEDIFF counts them.
qint64 dateDiff(const QString &unit, const QDateTime &a, const QDateTime &b);
QDateTime dateAdd(const QString &unit, qint64 n, const QDateTime &d);

// The next anniversary of a date on or after `from` (29 February becomes
// 28 February in other years).
QDate nextAnniversary(const QDate &date, const QDate &from);

} // namespace devsql
