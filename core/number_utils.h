#pragma once
// Amount rounding and the Chinese capital writing of amounts that the report
// templates call (AmtToCN, NumToCN, AmtToNum), and the attachment size limit.
#include "platform/data/decimal.h"

#include <QString>

// Half away from zero, with a margin of 1e-9 against representation error.
// Mode 2: to two decimals. Other modes: to as many decimals as the value's
// 15-digit text has (0..6), two when it has seven or more.
double RoundAmount(int mode, double value);

// One digit of an amount: position 0 hundredths, 1 tenths, 2 ones, 3..8 tens
// to millions, 9 everything above the millions; "-" above the highest digit
// of a negative amount; empty where there is no such digit.
QString AmtToNum(int iFlag, double dMoney);

// "0".."9" give 零..玖, "-" gives 负, anything else 零.
QString NumToCN(const QString &sTmp);

// The amount in capital writing ("壹拾贰元零伍分", "负伍元整"); empty when it
// cannot be written (more than 17 integer digits, not a number).
QString AmtToCN(double dAmt);
// Same for an exact amount (rounded half away from zero to cents).
QString AmtToCN(const Decimal &amount);

// The text of a value with exactly `decimals` decimals, rounded half away from
// zero from its 15 significant digits ("0.00" formatting of the templates).
QString FormatFixed(double value, int decimals);

// Attachments up to 51200 KB are accepted.
constexpr qint64 AttachmentLimitKb = 51200;
bool SizeLimitOk(qint64 sizeKb);
