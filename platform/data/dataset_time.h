#pragma once
// Date and time texts of the data-set format, in the table's raw forms:
// dates as Julian days, times as milliseconds of the day, date-times as
// Julian day * 86400000 + milliseconds.
#include <QtGlobal>
#include <string_view>

namespace DatasetTime {

constexpr qint64 kMsPerDay = 86400000;

// "yyyymmdd" or "yyyy-mm-dd"; a time part after it is checked and ignored.
bool parseDate(std::string_view s, qint64 &julianDay);
// "Thhmmss", "hhmmss", "hh:mm:ss", "hh:mm", each with an optional fraction
// (".zzz").
bool parseTime(std::string_view s, qint64 &msOfDay);
// A date, then optionally "T" or " " and a time, then an optional "Z".
bool parseDateTime(std::string_view s, qint64 &raw);

// Writers: the canonical forms "yyyymmdd", "Thhmmss" and "yyyymmddThhmmss",
// with ".zzz" only when the milliseconds are not zero. They return the end,
// or nullptr when the value has no such form (year outside 1..9999).
// dst needs 24 bytes.
char *writeDate(char *dst, qint64 julianDay);
char *writeTime(char *dst, qint64 msOfDay);
char *writeDateTime(char *dst, qint64 raw);

} // namespace DatasetTime
