#pragma once
// Small pieces shared by the notice board, the notes and the update log:
// their least size, the copy of a saved row into a list, and the time
// texts of the editors.
#include <QString>
#include <optional>

class MemTable;

namespace office {

// The tool-bar pictures (":/office/icons/…"); safe to call more than once.
void initIcons();

// The least size of the lists, the reader and the update log.
inline constexpr int MinFormWidth = 835;
inline constexpr int MinFormHeight = 500;

// Writes the current row of `source` into `target`: row `targetRow` is
// overwritten, or a new row is appended when it is -1, column by column by
// name. A target without columns takes the source's first. Returns the
// target row written, -1 when the source has no current row.
int writeRowInto(MemTable &target, int targetRow, MemTable &source);

// A typed text with the system's line breaks ("\r\n"), as it is stored.
QString storedText(const QString &typed);
// A text with "\r\n" read as "\n", for comparing typed and stored texts.
QString comparableText(const QString &text);

// The client's clock as "yyyy-mm-dd hh:mm:ss".
QString nowText();

// A date-and-time text of an editor in the process's format: "yyyy-mm-dd
// hh:mm:ss", also accepted without seconds or without the time (midnight).
// The canonical text, or nullopt for anything that names no real moment.
std::optional<QString> canonicalDateTime(const QString &text);

// A column value as the editors compare and show it: date-times as
// "yyyy-mm-dd hh:mm:ss", everything else as its text; empty for null.
QString columnText(MemTable &table, const QString &field);

} // namespace office
