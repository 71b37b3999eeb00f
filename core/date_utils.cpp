#include "date_utils.h"

#include "number_utils.h"

#include <cmath>

namespace {

// Digits only, as a number; -1 otherwise.
int digitsValue(QStringView s)
{
    if (s.isEmpty())
        return -1;
    int v = 0;
    for (QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        v = v * 10 + (c.unicode() - '0');
    }
    return v;
}

QString dateText(const QDate &d)
{
    if (!d.isValid() || d.year() < 1 || d.year() > 9999)
        return QString();
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// Day numbers of the date-time type the plans were computed with (day 0 is
// 1899-12-30); adding a fraction of days and dropping the time goes through it.
const qint64 kSerialBase = QDate(1899, 12, 30).toJulianDay();

} // namespace

QString IdCardBirthday(const QString &idCard)
{
    QString year, month, day;
    if (idCard.size() == 15) {
        year = QStringLiteral("19") + idCard.mid(6, 2);
        month = idCard.mid(8, 2);
        day = idCard.mid(10, 2);
    } else if (idCard.size() == 18) {
        year = idCard.mid(6, 4);
        month = idCard.mid(10, 2);
        day = idCard.mid(12, 2);
    } else {
        return QString();
    }
    const int y = digitsValue(year), m = digitsValue(month), d = digitsValue(day);
    if (y < 1 || m < 0 || d < 0)
        return QString();
    return dateText(QDate(y, m, d));
}

QString AddMonthsText(int flag, double count, const QDate &start)
{
    if (!start.isValid())
        return QString();
    bool ok = false;
    const double c = RoundAmount(0, FormatFixed(count, 2).toDouble(&ok));
    // Beyond some ten thousand years every result is out of range anyway.
    if (!ok || !std::isfinite(c) || std::fabs(c) > 1.0e7)
        return QString();
    const double whole = std::floor(c);
    const double fraction = c - whole;
    const int n = int(whole);
    QDate result;
    if (flag != 0) {
        result = start.addMonths(n);
        if (result.isValid() && fraction > 0) {
            const double serial = double(result.toJulianDay() - kSerialBase) + fraction * 30.0;
            result = QDate::fromJulianDay(qint64(std::floor(serial)) + kSerialBase);
        }
    } else {
        result = start.addDays(n);
    }
    return dateText(result);
}
