#pragma once
// The number and date formats templates use: the patterns of Format
// ("%2.2n", "%g", "%d"), FormatFloat ("#,##0.00") and FormatDateTime
// ("yyyy-mm-dd hh:nn"), and a memo's display format.
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace report {

QString formatFloat(const QString &pattern, double value);
// A whole number with every digit, past the 64-bit range too ("-1e20" as
// "-100000000000000000000").
QString wholeNumberText(double whole);
QString formatDateTime(const QString &pattern, const QDateTime &value);
// One value through a Format pattern; the text outside the % item stays.
QString formatPercent(const QString &pattern, const QVariantList &args);

enum class DisplayKind { Text, Numeric, DateTime, Boolean };
DisplayKind displayKindOf(QStringView attr);   // "fkNumeric" ...
// The text of an expression's value under a memo's display format.
QString applyDisplayFormat(DisplayKind kind, const QString &pattern, const QVariant &value);
// The plain text of a value (numbers without trailing zeros, dates as
// "yyyy-MM-dd", date-times with the time when it is not midnight).
QString plainText(const QVariant &v);

} // namespace report
