#pragma once
// Date helpers: birth dates of identity card numbers, month arithmetic of plans.
#include <QDate>
#include <QString>

// Birth date "yyyy-mm-dd" carried by a 15- or 18-character identity card
// number; empty for other lengths and for parts that form no date.
QString IdCardBirthday(const QString &idCard);

// Flag not 0: start plus floor(count) calendar months (day clamped to the
// month's end), plus the fraction x 30 days. Flag 0: start plus floor(count)
// days. The count is first taken to two decimals. Empty when out of range.
QString AddMonthsText(int flag, double count, const QDate &start);
