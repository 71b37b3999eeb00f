#pragma once
// How cell values become texts, the same for both file formats: numbers in
// their plain form, dates "yyyy-mm-dd", times "hh:mm:ss".
#include <QString>

// A number as text: integers without a fraction or exponent, others with up
// to 15 significant digits and no exponent where the value allows it.
QString SheetNumberText(double value);
// A date serial of the workbook (1900 system: 1 is 1900-01-01 and 60 the
// 1900-02-29 the system counts; 1904 system: days since 1904-01-01) as "yyyy-mm-dd", "hh:mm:ss" or "yyyy-mm-dd hh:mm:ss" by its
// kind; the plain number when the serial is out of range.
enum class SheetDateKind { Date, Time, DateTime };
QString SheetDateText(double serial, SheetDateKind kind, bool date1904);
// What a number format shows: a plain number, or a date and/or a time.
enum class SheetFormatKind { Number, Date, Time, DateTime };
SheetFormatKind SheetBuiltinFormatKind(int numFmtId);
SheetFormatKind SheetFormatCodeKind(const QString &formatCode);
