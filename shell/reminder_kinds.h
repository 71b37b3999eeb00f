#pragma once
// The nine reminders of the reminder list: what each one asks the server
// for (report flag, condition, sort), how its grid is laid out and grouped,
// the rights it needs and how its telling cells are coloured.
#include "platform/grid/grid_types.h"

#include <QDate>
#include <QString>
#include <optional>

struct ReminderKindInfo {
    int kind = 0;
    QString caption;       // window caption
    QString layoutName;    // grid layout ("合同截止提醒1")
    int reportFlag = 0;    // "reportflag" of "RE_Report/"
    QString sort;          // "sort" of the request
    QString groupField;    // the column grouped by; empty: never grouped
    QString browseRight;
    QString exportRight;
    QString pathWord;      // word of the denial's menu path (the start page's)
};

// The nine kinds 0 to 8; a kind out of range reads as 0.
const ReminderKindInfo &ReminderKindOf(int kind);
inline constexpr int ReminderKindCount = 9;

// The kind's day setting N (the account settings; kind 4 CfgYgsrDay).
int ReminderDays(int kind);

// The kind's where text for the client's date `today` (T) and, for
// birthdays, E = today + CfgYgsrDay days.
QString ReminderWhere(int kind, const QDate &today);
// The where text followed by the operator's data scope (every kind but 4).
QString ReminderCondition(int kind, const QDate &today);

// The colour of a cell by its field name and its value as text (the stored
// number for image-combo columns); nullopt keeps the grid's look, as it
// does for an empty cell.
std::optional<CellStyle> ReminderCellStyle(int kind, const QString &field, const QString &text);
