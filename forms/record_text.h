#pragma once
// Texts the record editors compare, store and show: line breaks as they are
// stored, the client's clock, date-and-time texts and column values.
#include <QString>
#include <optional>

class MemTable;

namespace forms {

// A typed text with the system's line breaks ("\r\n"), as it is stored.
QString storedText(const QString &typed);
// A text with "\r\n" read as "\n", for comparing typed and stored texts.
QString comparableText(const QString &text);

// The client's clock as "yyyy-mm-dd hh:mm:ss", and its date "yyyy-mm-dd".
QString nowText();
QString todayText();

// A date-and-time text of an editor in the process's format: "yyyy-mm-dd
// hh:mm:ss", also accepted without seconds or without the time (midnight),
// with the date in the date box's short forms and a one-digit hour ("2027-1-5
// 8:30"). The canonical text, or nullopt for anything that names no real moment.
std::optional<QString> canonicalDateTime(const QString &text);

// A column value of the current row as the editors compare and show it:
// date-times as "yyyy-mm-dd hh:mm:ss", everything else as its text; empty
// for null, a missing column or no current row.
QString columnText(MemTable &table, const QString &field);

} // namespace forms
