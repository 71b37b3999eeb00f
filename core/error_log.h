#pragma once
// The error log beside the program: AppPath/ErrorLog/yyyy-mm-dd.txt, one
// file per local day, UTF-16LE with a byte-order mark, one line per entry:
//   [yyyy-mm-dd hh:mm:ss] [code] [first_second_third] message\r\n
// Writers on any thread are serialised; an entry reaches the file whole.
// Nothing is ever reported: when the entry cannot be written it is lost.
#include <QDateTime>
#include <QString>

// Entry codes and their writers.
inline constexpr auto ErrorCodeWebGet = "W_10001";        // web GET failed (0, -1, -1)
inline constexpr auto ErrorCodeUpdateInfo = "U_10000";    // update information unreadable (0, -1, 0)
inline constexpr auto ErrorCodeConnect = "L_10000";       // server connection failed (0, -1, -1)
inline constexpr auto ErrorCodeImport = "C_10000";        // import result line (0, AccountId, OpId)
inline constexpr auto ErrorCodeException = "E_10000";     // exception turned into a default answer (0, -1, -1)

// Longest entry in UTF-16 code units, stamp to line end; longer messages are cut.
inline constexpr int ErrorLogEntryMax = 65278;

void WriteErrorLog(int first, int second, int third, const QString &code, const QString &message) noexcept;

// The same at a given local time (the clock of WriteErrorLog).
void WriteErrorLogAt(const QDateTime &when, int first, int second, int third, const QString &code,
                     const QString &message) noexcept;

// Inside a catch block: the text of the exception being handled ("unknown
// exception" when it is not a std::exception).
QString CurrentExceptionText();

// Inside a catch block that answers with a default (a failure text, false,
// nothing): writes "where: reason" to the log first, so the reason is not lost.
void LogCaughtException(const char *where) noexcept;

// The entry text, stamp to line end, already cut to ErrorLogEntryMax.
QString ErrorLogEntry(const QDateTime &when, int first, int second, int third, const QString &code,
                      const QString &message);
// The folder and the file of a day.
QString ErrorLogFolder();
QString ErrorLogFile(const QDate &day);
