#pragma once
// How cell values become texts, the same for both file formats: numbers in
// their plain form, dates "yyyy-mm-dd", times "hh:mm:ss".
#include <QString>

// A number as text: integers without a fraction or exponent, others with up
// to 15 significant digits and no exponent where the value allows it.
QString SheetNumberText(double value);
// A date serial of the workbook (the 1900 calendar with its 29 February
// 1900, or days since 1904-01-01 with date1904) as "yyyy-mm-dd", "hh:mm:ss" or "yyyy-mm-dd hh:mm:ss" by its
// kind; the plain number when the serial is out of range.
enum class SheetDateKind { Date, Time, DateTime };
QString SheetDateText(double serial, SheetDateKind kind, bool date1904);
// What a number format shows: a plain number, or a date and/or a time.
enum class SheetFormatKind { Number, Date, Time, DateTime };
SheetFormatKind SheetBuiltinFormatKind(int numFmtId);
SheetFormatKind SheetFormatCodeKind(const QString &formatCode);
