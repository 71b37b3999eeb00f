#pragma once
// How cell values become texts, the same for both file formats: numbers in
// their plain form, dates "yyyy-mm-dd", times "hh:mm:ss", elapsed times as
// their format lays them out ("36:00:00").
#include <QString>

// A number as text: integers without a fraction or exponent, others with up
// to 15 significant digits and no exponent where the value allows it.
QString SheetNumberText(double value);
// A date serial of the workbook (the 1900 calendar with its 29 February
// 1900, or days since 1904-01-01 with date1904) as "yyyy-mm-dd", "hh:mm:ss" or "yyyy-mm-dd hh:mm:ss" by its
// kind; the plain number when the serial is out of range.
enum class SheetDateKind { Date, Time, DateTime };
QString SheetDateText(double serial, SheetDateKind kind, bool date1904);
// What a number format shows: a plain number, a date and/or a time of day,
// or an elapsed time ([h]:mm:ss, [mm]:ss, [ss]: days count into the hours).
enum class SheetFormatKind { Number, Date, Time, DateTime, Elapsed };
SheetFormatKind SheetBuiltinFormatKind(int numFmtId);
SheetFormatKind SheetFormatCodeKind(const QString &formatCode);
// The code of a built-in format that shows elapsed time, else empty.
QString SheetBuiltinElapsedCode(int numFmtId);
// An elapsed time laid out by its format code: 1.5 under "[h]:mm:ss" is
// "36:00:00", 2.75 under "[mm]:ss" "3960:00"; negative ones with a minus.
// Rounded to the seconds (or fraction) shown, minutes and hours then cut.
QString SheetElapsedText(double value, const QString &formatCode);
// A number cell's text under its format's kind (elapsedCode for Elapsed).
QString SheetValueText(double value, SheetFormatKind kind, const QString &elapsedCode, bool date1904);
