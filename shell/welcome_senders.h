#pragma once
// The start page's requests: the current notices, the reminder counts and
// the count of print styles to update. They run on the page's worker with
// the page's own clients and fill the tables they are given.
#include <QString>

class HttpClient;
class MemTable;

// The notices current today by the server's date, newest first (first page
// of "v_oa_callboard"). False when nothing was loaded.
bool LoadCallboard(MemTable &notices, HttpClient &client);

// "XT_Warn/" with the request head only; the nine counts in the first row.
// False when no data set arrived.
bool SrvWarn(MemTable &warn, HttpClient &client);

// "PR_Warn/" into `list` and the number of its styles that are missing
// locally or older than the server's.
int SrvPrintWarn(MemTable &list, HttpClient &client);

// Whether a write to `table` can change a reminder count: the contracts and
// the records the reminders list, staff birthdays and the day settings.
bool ReminderCountsDependOn(const QString &table);

// The condition of the current notices.
inline const QString CurrentNoticeCondition = QStringLiteral(
    "convert(nvarchar(20),startdate,23)<=convert(nvarchar(20),getdate(),23) and "
    "convert(nvarchar(20),enddate,23)>=convert(nvarchar(20),getdate(),23)");
