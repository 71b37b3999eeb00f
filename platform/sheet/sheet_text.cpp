/*
 * Turns a numeric cell value into the text its number format calls for. A format is first sorted
 * into a kind, by SheetBuiltinFormatKind() from its id or by SheetFormatCodeKind() from its code,
 * and SheetValueText() then passes the value to the number, date or elapsed-time writer for that
 * kind. The date and elapsed writers fall back to SheetNumberText() for a value they cannot show.
 * No state is kept between calls.
 */
#include "platform/sheet/sheet_text.h"

#include <QDate>
#include <cmath>
#include <utility>

QString SheetNumberText(double value)
{
    if (!std::isfinite(value))
        return QString();
    // Whole numbers go through qint64, which avoids an exponent and turns -0.0 into "0".
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 comes out as 0.3.
    QString t = QString::number(value, 'g', 15);
    if (!t.contains(QLatin1Char('e')))
        return t;
    // Plain form for moderate exponents: 1.5e-05 -> 0.000015
    if (std::fabs(value) >= 1e-10 && std::fabs(value) < 1e21) {
        t = QString::number(value, 'f', 15);
        // 1e15 arrives here as "1000000000000000.000000000000000"; the zeros are cut first, then
        // the bare point.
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
// Writes from the right with leading zeros, 7 in width 2 as "07", and returns the place after the
// field. Digits beyond the width are dropped, and value must not be negative.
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
    // A fraction a hair under 1 can round up to a full day, which has to move to the next date.
    if (msecs >= 86400000) {
        days += 1;
        msecs -= 86400000;
    }
    // Round to whole seconds, as the workbook shows them.
    qint64 secs = (msecs + 500) / 1000;
    // The same carry for seconds: 1.999999 gives 86399914 ms, rounds to 86400 s and becomes
    // 00:00:00 of day 2, not 24:00:00 of day 1. It happens before kind is looked at, so a plain
    // date moves on too.
    if (secs >= 86400) {
        days += 1;
        secs -= 86400;
    }
    int y = 0, m = 0, d = 0;
    // Serial 59 is 1900-02-28 and 61 is 1900-03-01: beyond 60 the base lies one day earlier to
    // make up for the invented day.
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
    // Exactly fits "yyyy-mm-dd hh:mm:ss" without a closing null, so the length is passed on
    // explicitly below.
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
    // Kept apart from its neighbours 45 and 47, because its hours run on past 24 instead of
    // wrapping.
    if (id == 46)
        return SheetFormatKind::Elapsed; // [h]:mm:ss
    if ((id >= 18 && id <= 21) || id == 45 || id == 47 || id == 32 || id == 33)
        return SheetFormatKind::Time;
    if (id == 22)
        return SheetFormatKind::DateTime;
    return SheetFormatKind::Number;
}

namespace {
// "[h]", "[mm]", "[sss]": one of h, m, s repeated; 0 for anything else
// ([Red], [$-804], [>=100]).
char16_t elapsedUnit(QStringView inner)
{
    if (inner.isEmpty())
        return 0;
    const char16_t unit = inner.at(0).toLower().unicode();
    if (unit != u'h' && unit != u'm' && unit != u's')
        return 0;
    for (QChar ch : inner)
        if (ch.toLower().unicode() != unit)
            return 0;
    return unit;
}
} // namespace

SheetFormatKind SheetFormatCodeKind(const QString &code)
{
    // Only the first section counts; quoted text, escapes and [colour] or
    // [locale] blocks say nothing about dates; [h], [mm] and [ss] mean
    // elapsed time.
    bool date = false;
    bool time = false;
    // Set by y or d alone. An m sets date but may mean minutes, so this flag is what tells "d/m
    // h:mm" (DateTime) from "h:mm" (Time).
    bool realDate = false;
    bool elapsed = false;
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
            // The next character is a literal, a width or a fill character: the d in "_d" is no
            // day.
            ++i;
        } else if (ch == QLatin1Char(';')) {
            break;
        } else if (ch == QLatin1Char('[')) {
            const qsizetype end = code.indexOf(QLatin1Char(']'), i);
            if (end < 0)
                break;
            if (elapsedUnit(QStringView(code).sliced(i + 1, end - i - 1)))
                elapsed = true;
            i = end;
        } else {
            const QChar c = ch.toLower();
            if (c == QLatin1Char('y') || c == QLatin1Char('d'))
                date = realDate = true;
            else if (c == QLatin1Char('h') || c == QLatin1Char('s'))
                time = true;
            else if (c == QLatin1Char('m'))
                date = true; // month, or minutes beside h/s: decided below
        }
    }
    // "h:mm" and "mm:ss" use m for minutes only
    if (elapsed)
        return realDate ? SheetFormatKind::DateTime : SheetFormatKind::Elapsed;
    if (date && time)
        return realDate ? SheetFormatKind::DateTime : SheetFormatKind::Time;
    if (date)
        return SheetFormatKind::Date;
    if (time)
        return SheetFormatKind::Time;
    return SheetFormatKind::Number;
}

// An empty code has no elapsed unit, so SheetElapsedText() prints the plain number for it.
QString SheetBuiltinElapsedCode(int numFmtId)
{
    return numFmtId == 46 ? QStringLiteral("[h]:mm:ss") : QString();
}

// Goes over the first section twice: once to find the elapsed unit and the number of decimals on
// the seconds, which fix the rounding, and once to write the parts. Rounding has to come first
// because hours are written before the seconds that may carry into them.
QString SheetElapsedText(double value, const QString &code)
{
    // The first section, without the unit tokens' places known yet.
    const qsizetype sectionEnd = [&] {
        bool quote = false;
        for (qsizetype i = 0; i < code.size(); ++i) {
            const QChar ch = code.at(i);
            if (ch == QLatin1Char('"'))
                quote = !quote;
            else if (!quote && ch == QLatin1Char('\\'))
                ++i;
            else if (!quote && ch == QLatin1Char(';'))
                return i;
        }
        return code.size();
    }();
    const QStringView format = QStringView(code).first(sectionEnd);

    // What the format shows: the elapsed unit, and the digits after the
    // seconds' point (".0" to ".000").
    char16_t unit = 0;
    int fraction = 0;
    bool afterSeconds = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar ch = format.at(i);
        // The flag lasts for one character, so a point starts a fraction only right after a
        // seconds token, as in "ss.00" or "[ss].0".
        const bool seconds = std::exchange(afterSeconds, false);
        if (ch.toLower() == QLatin1Char('s')) {
            afterSeconds = true;
        } else if (ch == QLatin1Char('"')) {
            const qsizetype end = format.indexOf(QLatin1Char('"'), i + 1);
            i = end < 0 ? format.size() : end;
        } else if (ch == QLatin1Char('\\') || ch == QLatin1Char('_') || ch == QLatin1Char('*')) {
            ++i;
        } else if (ch == QLatin1Char('[')) {
            const qsizetype end = format.indexOf(QLatin1Char(']'), i);
            if (end < 0)
                break;
            const char16_t inner = elapsedUnit(format.sliced(i + 1, end - i - 1));
            if (!unit)
                unit = inner;
            afterSeconds = inner == u's';
            i = end;
        } else if (ch == QLatin1Char('.') && seconds) {
            while (i + 1 < format.size() && format.at(i + 1) == QLatin1Char('0') && fraction < 3) {
                ++fraction;
                ++i;
            }
        }
    }
    qint64 scale = 1;
    for (int f = 0; f < fraction; ++f)
        scale *= 10;
    // A tick is the smallest step shown: with "ss.00" the scale is 100 and a tick is a hundredth
    // of a second. The 9e15 limit below keeps the count under 2^53, where a double still holds
    // every whole number.
    const double ticksExact = std::fabs(value) * 86400.0 * double(scale);
    if (!unit || !std::isfinite(value) || ticksExact >= 9e15)
        return SheetNumberText(value);
    // Rounded once, to what the seconds show; coarser parts are then cut,
    // so 35:59:59.99999 is 36:00:00 under [h]:mm:ss and 0:59:40 is 0:59
    // under [h]:mm.
    // Taken to 15 digits first, as the workbook holds them: 30.5 seconds
    // stored as a day fraction comes back as 30.4999..., and shows 31.
    const qint64 ticks = std::llround(QString::number(ticksExact, 'g', 15).toDouble());
    // The unit in brackets runs on while the smaller ones wrap at 60. 1.5 days are 129600 seconds:
    // [h]:mm:ss writes 36:00:00 and [m]:ss writes 2160:00.
    const qint64 seconds = ticks / scale;
    const qint64 hours = seconds / 3600;
    const qint64 minutes = unit == u'h' ? seconds / 60 % 60 : seconds / 60;
    const qint64 secs = unit == u's' ? seconds : seconds % 60;

    QString out;
    // Tests the rounded ticks as well, so that a tiny negative value does not come out as
    // "-0:00:00".
    if (value < 0 && ticks != 0)
        out += QLatin1Char('-');
    auto put = [&out](qint64 v, qsizetype width) { out += QString::number(v).rightJustified(width, QLatin1Char('0')); };
    // the shown fraction right after a seconds token ending at i
    auto putFraction = [&](qsizetype &i) {
        if (fraction > 0 && i + 1 < format.size() && format.at(i + 1) == QLatin1Char('.')) {
            out += QLatin1Char('.');
            // Under "[s].00", 5.05 seconds are 505 ticks: 505 % 100 = 5, padded to "05". i then
            // ends on the last fraction digit, and the caller's loop steps past it.
            put(ticks % scale, fraction);
            i += 1 + fraction;
        }
    };
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar ch = format.at(i);
        const QChar lower = ch.toLower();
        if (ch == QLatin1Char('"')) {
            const qsizetype end = format.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype stop = end < 0 ? format.size() : end;
            out += format.sliced(i + 1, stop - i - 1);
            i = stop;
        } else if (ch == QLatin1Char('\\')) {
            if (i + 1 < format.size())
                out += format.at(++i);
        } else if (ch == QLatin1Char('_')) {
            // "_x" asks for a gap as wide as x; one space stands for it. A "*" fill below is
            // dropped altogether.
            ++i;
            out += QLatin1Char(' ');
        } else if (ch == QLatin1Char('*')) {
            ++i;
        } else if (ch == QLatin1Char('[')) {
            const qsizetype end = format.indexOf(QLatin1Char(']'), i);
            if (end < 0)
                break;
            const QStringView inner = format.sliced(i + 1, end - i - 1);
            const char16_t shown = elapsedUnit(inner);
            // Moved to the closing bracket before writing, as putFraction() looks at the character
            // after i. Blocks such as [Red] have no unit and write nothing.
            i = end;
            if (shown == u'h')
                put(hours, inner.size());
            else if (shown == u'm')
                put(minutes, inner.size());
            else if (shown == u's') {
                put(secs, inner.size());
                putFraction(i);
            }
        } else if (lower == QLatin1Char('h') || lower == QLatin1Char('m') || lower == QLatin1Char('s')) {
            qsizetype n = 1;
            while (i + n < format.size() && format.at(i + n).toLower() == lower)
                ++n;
            // Padding stops at two digits however long the run of letters is.
            put(lower == QLatin1Char('h') ? hours : lower == QLatin1Char('m') ? minutes : secs, std::min<qsizetype>(n, 2));
            i += n - 1;
            if (lower == QLatin1Char('s'))
                putFraction(i);
        } else {
            out += ch;
        }
    }
    return out;
}

// elapsedCode matters only for Elapsed, and date1904 only for the three date and time kinds.
QString SheetValueText(double value, SheetFormatKind kind, const QString &elapsedCode, bool date1904)
{
    switch (kind) {
    case SheetFormatKind::Number: return SheetNumberText(value);
    case SheetFormatKind::Date: return SheetDateText(value, SheetDateKind::Date, date1904);
    case SheetFormatKind::Time: return SheetDateText(value, SheetDateKind::Time, date1904);
    case SheetFormatKind::DateTime: return SheetDateText(value, SheetDateKind::DateTime, date1904);
    case SheetFormatKind::Elapsed: return SheetElapsedText(value, elapsedCode);
    }
    return SheetNumberText(value);
}
