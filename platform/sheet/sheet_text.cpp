#include "platform/sheet/sheet_text.h"

#include <QDate>
#include <cmath>

QString SheetNumberText(double value)
{
    if (!std::isfinite(value))
        return QString();
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    QString t = QString::number(value, 'g', 15);
    if (!t.contains(QLatin1Char('e')))
        return t;
    // Plain form for moderate exponents: 1.5e-05 -> 0.000015
    if (std::fabs(value) >= 1e-10 && std::fabs(value) < 1e21) {
        t = QString::number(value, 'f', 15);
        if (t.contains(QLatin1Char('.'))) {
            while (t.endsWith(QLatin1Char('0')))
                t.chop(1);
            if (t.endsWith(QLatin1Char('.')))
                t.chop(1);
        }
    }
    return t;
}

namespace {
char16_t *putDigits(char16_t *p, int value, int width)
{
    for (int i = width - 1; i >= 0; --i, value /= 10)
        p[i] = char16_t(u'0' + value % 10);
    return p + width;
}
}

QString SheetDateText(double serial, SheetDateKind kind, bool date1904)
{
    // Excel's serials stop at 9999-12-31; negative ones are not dates.
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return SheetNumberText(serial);
    double days = std::floor(serial);
    qint64 msecs = qint64(std::llround((serial - days) * 86400000.0));
    if (msecs >= 86400000) {
        days += 1;
        msecs -= 86400000;
    }
    // Round to whole seconds, as the workbook shows them.
    qint64 secs = (msecs + 500) / 1000;
    if (secs >= 86400) {
        days += 1;
        secs -= 86400;
    }
    int y = 0, m = 0, d = 0;
    const qint64 day = qint64(days);
    if (date1904) {
        QDate(1904, 1, 1).addDays(day).getDate(&y, &m, &d);
    } else if (day == 60) {
        // The 1900 calendar keeps a 29 February 1900 that never was; the
        // days before it count from 1899-12-31.
        y = 1900;
        m = 2;
        d = 29;
    } else {
        (day < 60 ? QDate(1899, 12, 31) : QDate(1899, 12, 30)).addDays(day).getDate(&y, &m, &d);
    }
    char16_t buf[19];
    char16_t *p = buf;
    if (kind != SheetDateKind::Time) {
        p = putDigits(p, y, 4);
        *p++ = u'-';
        p = putDigits(p, m, 2);
        *p++ = u'-';
        p = putDigits(p, d, 2);
        if (kind == SheetDateKind::DateTime)
            *p++ = u' ';
    }
    if (kind != SheetDateKind::Date) {
        p = putDigits(p, int(secs / 3600), 2);
        *p++ = u':';
        p = putDigits(p, int(secs / 60 % 60), 2);
        *p++ = u':';
        p = putDigits(p, int(secs % 60), 2);
    }
    return QString(reinterpret_cast<const QChar *>(buf), p - buf);
}

SheetFormatKind SheetBuiltinFormatKind(int id)
{
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) || (id >= 50 && id <= 58))
        return SheetFormatKind::Date;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47) || id == 32 || id == 33)
        return SheetFormatKind::Time;
    if (id == 22)
        return SheetFormatKind::DateTime;
    return SheetFormatKind::Number;
}

SheetFormatKind SheetFormatCodeKind(const QString &code)
{
    // Only the first section counts; quoted text, escapes and [colour] or
    // [locale] blocks say nothing about dates ([h] and [mm] do: elapsed time).
    bool date = false;
    bool time = false;
    bool inQuote = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar ch = code.at(i);
        if (inQuote) {
            if (ch == QLatin1Char('"'))
                inQuote = false;
            continue;
        }
        if (ch == QLatin1Char('"')) {
            inQuote = true;
        } else if (ch == QLatin1Char('\\') || ch == QLatin1Char('_') || ch == QLatin1Char('*')) {
            ++i;
        } else if (ch == QLatin1Char(';')) {
            break;
        } else if (ch == QLatin1Char('[')) {
            const qsizetype end = code.indexOf(QLatin1Char(']'), i);
            if (end < 0)
                break;
            const QString inner = code.mid(i + 1, end - i - 1).toLower();
            if (!inner.isEmpty() && (inner.at(0) == QLatin1Char('h') || inner.at(0) == QLatin1Char('m')
                                     || inner.at(0) == QLatin1Char('s')))
                time = true;
            i = end;
        } else {
            const QChar c = ch.toLower();
            if (c == QLatin1Char('y') || c == QLatin1Char('d'))
                date = true;
            else if (c == QLatin1Char('h') || c == QLatin1Char('s'))
                time = true;
            else if (c == QLatin1Char('m'))
                date = true; // month, or minutes beside h/s: decided below
        }
    }
    if (date && time) {
        // "h:mm" and "mm:ss" use m for minutes only
        bool realDate = false;
        for (QChar ch : code) {
            const QChar c = ch.toLower();
            if (c == QLatin1Char('y') || c == QLatin1Char('d'))
                realDate = true;
        }
        return realDate ? SheetFormatKind::DateTime : SheetFormatKind::Time;
    }
    if (date)
        return SheetFormatKind::Date;
    if (time)
        return SheetFormatKind::Time;
    return SheetFormatKind::Number;
}
