/*
 * Turns report values into display text, driven by a pattern and a display kind.
 * applyDisplayFormat first reads the value as a number, a date or a truth value. It then hands
 * numbers either to formatPercent, for patterns with a % item, or to formatFloat, for number
 * pictures, and dates to formatDateTime. A value that does not read as a number or date falls back
 * to plainText, the pattern-free form that formatDateTime and formatPercent also use. The only
 * state kept between calls is formatFloat's per-thread cache of parsed pictures.
 */
#include "report_format.h"

#include "platform/data/decimal.h"
#include "platform/grid/number_format.h"

#include <QHash>

#include <QLocale>
#include <cmath>

namespace report {
namespace {

// Half away from zero at `decimals` places, as digit text without sign:
// integer part and fraction part.
void roundedDigits(double a, int decimals, QString &intPart, QString &frac)
{
    // Up to 15 places, 10^decimals is exact in a double and fits qint64, which the split below
    // relies on. A request for 20 places therefore yields 15.
    decimals = std::clamp(decimals, 0, 15);
    const double p = std::pow(10.0, decimals);
    const double scaled = a * p;
    if (scaled < 9.0e17) {
        // The tiny margin takes 2.675 (stored as 2.67499...) up, as people expect.
        const auto units = qint64(std::floor(scaled + 0.5 + 1e-7));
        // units counts steps of 10^-decimals: 3.05 at 2 places is 305, which divides into 3 and
        // remainder 5, and the remainder is padded back to "05". Without the padding it would read
        // as 3.5.
        const qint64 ip = decimals ? units / qint64(p) : units;
        intPart = QString::number(ip);
        if (decimals) {
            frac = QString::number(units % qint64(p));
            frac = QString(decimals - frac.size(), u'0') + frac;
        } else {
            frac.clear();
        }
        return;
    }
    // Here the scaled value could overflow qint64: 1e17 at 2 places would need 1e19 units. Qt
    // writes the digits instead and the text is cut at the point.
    const QString t = QString::number(a, 'f', decimals);
    const qsizetype dot = t.indexOf(u'.');
    intPart = dot < 0 ? t : t.left(dot);
    frac = dot < 0 ? QString() : t.mid(dot + 1);
}

// Tells a result that rounded to zero from a real one, so that formatPercent puts no minus sign
// before "0.00".
bool hasNonZeroDigit(const QString &s)
{
    for (QChar c : s)
        if (c >= u'1' && c <= u'9')
            return true;
    return false;
}

// Expects bare digits, because a sign would be counted as one; formatPercent adds the sign
// afterwards. A comma goes in wherever the digits still to come are a multiple of three: "1234567"
// gets one with 6 left and one with 3 left, giving "1,234,567".
QString groupThousands(const QString &digits)
{
    QString out;
    const qsizetype n = digits.size();
    out.reserve(n + n / 3);
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += u',';
        out += digits[i];
    }
    return out;
}

// Fifteen significant digits hide binary noise: 0.1 + 0.2 shows as 0.3. Negative zero also
// compares equal to 0 and comes out as "0".
QString generalNumber(double v, int significant = 15)
{
    if (v == 0)
        return QStringLiteral("0");
    QString t = QString::number(v, 'g', significant);
    return t;
}

// Decimal digits of a whole number >= 0; past the 64-bit range too (a
// double that large has no fraction).
QString integerDigits(double whole)
{
    // The bound is 2^63, the first double that no longer fits qint64; casting it or anything
    // larger would be undefined.
    if (whole < 9223372036854775808.0)
        return QString::number(qint64(whole));
    return QString::number(whole, 'f', 0);
}

// Upper-case hex of the integer part, a minus sign before a negative one.
QString hexDigits(double x)
{
    // The integer casts below are undefined for nan and inf, so these leave as text first.
    if (!std::isfinite(x))
        return QString::number(x);
    const double t = std::trunc(x);
    if (t >= -9223372036854775808.0 && t < 9223372036854775808.0)
        return QString::number(qint64(t), 16).toUpper();
    // |t| is the 53-bit mantissa times 2^11 or more: shift the mantissa by
    // the odd bits, the whole nibbles are trailing zeros
    int exp = 0;
    // frexp gives a fraction in [0.5, 1), so multiplying by 2^53 yields the mantissa as an exact
    // whole number. For 2^63, exp is 64, the mantissa 2^52 and shift 11: moving by 11 % 4 = 3 bits
    // gives an 8 and 13 zeros, and 11 / 4 = 2 more zeros complete the 16 digits. The move is at
    // most 3 bits, so 64 bits suffice.
    const double frac = std::frexp(std::fabs(t), &exp);
    const auto mantissa = quint64(std::ldexp(frac, 53));
    const int shift = exp - 53;
    const QString digits = QString::number(mantissa << (shift % 4), 16).toUpper() + QString(shift / 4, u'0');
    return t < 0 ? u'-' + digits : digits;
}

} // namespace

// The sign is handled apart because integerDigits takes only values from 0 up. Negative zero is
// not below 0 and gets no sign.
QString wholeNumberText(double whole)
{
    const QString digits = integerDigits(std::fabs(whole));
    return whole < 0 ? u'-' + digits : digits;
}

// Non-finite values leave before any picture is applied, and an empty pattern means the general
// 15-digit form.
QString formatFloat(const QString &pattern, double value)
{
    if (std::isnan(value) || std::isinf(value))
        return QString::number(value);
    if (pattern.isEmpty())
        return generalNumber(value);
    // The layouts' number pictures are the same patterns; keep the parsed
    // ones, a report uses a handful thousands of times.
    thread_local QHash<QString, NumberPicture> cache;
    // The cache is per thread, so it needs no lock.
    auto it = cache.find(pattern);
    if (it == cache.end()) {
        // Emptying the whole cache bounds it at 257 pictures. This invalidates the iterator, which
        // the insert below replaces.
        if (cache.size() > 256)
            cache.clear();
        it = cache.insert(pattern, NumberPicture(pattern));
    }
    // From 15 significant digits, as the templates' own formatting rounds:
    // 2.675 (stored as 2.67499...) shows as 2.68.
    if (std::fabs(value) < 1e15) {
        // From 1e15 up, whole numbers have more than 15 digits and would lose some here, so they
        // skip this step. They, and text Decimal cannot parse, are formatted from the double
        // itself.
        if (const auto d = Decimal::parse(QString::number(value, 'g', 15)))
            return it->format(*d);
    }
    return it->format(value);
}

// Walks the pattern once, replacing each run of a letter by a date or time part; the run length
// picks the padding. Letters ignore case. The letter m is ambiguous, so lastWasHour decides: in
// "yyyy-mm-dd hh:mm" the first mm is the month and the second, coming after hh, the minute.
QString formatDateTime(const QString &pattern, const QDateTime &dt)
{
    if (pattern.isEmpty())
        return plainText(dt);
    const QDate d = dt.date();
    const QTime t = dt.time();
    QString out;
    bool lastWasHour = false;
    const qsizetype n = pattern.size();
    auto run = [&](qsizetype i, QChar c) {
        qsizetype j = i;
        while (j < n && pattern[j].toLower() == c)
            ++j;
        return j - i;
    };
    for (qsizetype i = 0; i < n;) {
        const QChar c = pattern[i];
        const QChar lc = c.toLower();
        if (c == u'\'' || c == u'"') {
            // Quoted text is copied without its quotes, and a missing closing quote extends it to
            // the end of the pattern. lastWasHour stays as it was, so a quoted separator between
            // hour and minute does not turn the minute into a month.
            const qsizetype e = pattern.indexOf(c, i + 1);
            out += pattern.mid(i + 1, (e < 0 ? n : e) - i - 1);
            i = e < 0 ? n : e + 1;
            continue;
        }
        if (lc == u'y') {
            const qsizetype k = run(i, u'y');
            out += k <= 2 ? QString::number(d.year() % 100).rightJustified(2, u'0')
                          : QString::number(d.year()).rightJustified(4, u'0');
            i += k;
            lastWasHour = false;
        } else if (lc == u'm') {
            const qsizetype k = run(i, u'm');
            // Only one or two letters can mean minutes; a run of three or more is a month even
            // right after an hour.
            if (lastWasHour && k <= 2) {
                out += k == 2 ? QString::number(t.minute()).rightJustified(2, u'0') : QString::number(t.minute());
            } else if (k >= 3) {
                out += QString::number(d.month()) + QStringLiteral("月");
            } else {
                out += k == 2 ? QString::number(d.month()).rightJustified(2, u'0') : QString::number(d.month());
            }
            i += k;
            lastWasHour = false;
        } else if (lc == u'd') {
            const qsizetype k = run(i, u'd');
            static const char16_t *days[] = {u"星期一", u"星期二", u"星期三", u"星期四", u"星期五", u"星期六", u"星期日"};
            // dayOfWeek runs from 1 for Monday to 7 for Sunday, hence the minus one. asDateTime
            // reports success only for valid dates, so applyDisplayFormat stays within the table.
            if (k >= 3)
                out += QString::fromUtf16(days[d.dayOfWeek() - 1]);
            else
                out += k == 2 ? QString::number(d.day()).rightJustified(2, u'0') : QString::number(d.day());
            i += k;
            lastWasHour = false;
        } else if (lc == u'h') {
            const qsizetype k = run(i, u'h');
            out += k >= 2 ? QString::number(t.hour()).rightJustified(2, u'0') : QString::number(t.hour());
            i += k;
            lastWasHour = true;
        } else if (lc == u'n') {
            // Unlike m, n means minutes wherever it stands.
            const qsizetype k = run(i, u'n');
            out += k >= 2 ? QString::number(t.minute()).rightJustified(2, u'0') : QString::number(t.minute());
            i += k;
            lastWasHour = false;
        } else if (lc == u's') {
            const qsizetype k = run(i, u's');
            out += k >= 2 ? QString::number(t.second()).rightJustified(2, u'0') : QString::number(t.second());
            i += k;
            lastWasHour = false;
        } else if (lc == u'z') {
            const qsizetype k = run(i, u'z');
            out += k >= 3 ? QString::number(t.msec()).rightJustified(3, u'0') : QString::number(t.msec());
            i += k;
        } else {
            // Separators such as ':' are copied and leave lastWasHour set, which lets the mm in
            // "hh:mm" be read as minutes.
            out += c;
            ++i;
        }
    }
    return out;
}

// Each item has the form %[-][width][.precision]type and takes the next argument; %% is a plain
// percent sign and takes none. A missing or null argument counts as 0 for number types and as
// empty text for s.
QString formatPercent(const QString &pattern, const QVariantList &args)
{
    QString out;
    int argNo = 0;
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = pattern[i];
        if (c != u'%') {
            out += c;
            continue;
        }
        if (i + 1 < n && pattern[i + 1] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        bool left = false;
        if (j < n && pattern[j] == u'-') {
            left = true;
            ++j;
        }
        // -1 means not given: such a width never pads, and such a precision selects the type's own
        // default. A point without digits gives precision 0.
        int width = -1, prec = -1;
        qsizetype s = j;
        while (j < n && pattern[j].isDigit())
            ++j;
        if (j > s)
            width = pattern.mid(s, j - s).toInt();
        if (j < n && pattern[j] == u'.') {
            s = ++j;
            while (j < n && pattern[j].isDigit())
                ++j;
            prec = pattern.mid(s, j - s).toInt();
        }
        // A template's "%999999999d" must not claim the memory.
        width = std::min(width, 256);
        prec = std::min(prec, 64);
        // The pattern ended before a type letter, so the rest is literal: "50%" stays "50%".
        if (j >= n) {
            out += pattern.mid(i);
            break;
        }
        const QChar type = pattern[j].toLower();
        const QVariant v = argNo < args.size() ? args[argNo] : QVariant();
        ++argNo;
        bool ok = false;
        // ok records whether the argument really is a number. Strings must parse as a whole after
        // trimming, and other valid values count as numbers through their own conversion.
        const double x = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok)
                                                         : (v.isValid() ? (ok = true, v.userType() == qMetaTypeId<Decimal>() ? v.value<Decimal>().toDouble() : v.toDouble()) : 0);
        QString item;
        // nan and inf have no digits: every number format shows them as %g
        // does ("nan", "inf", "-inf")
        const bool nonFinite = ok && !std::isfinite(x) && type != u's';
        // Text that is no number ("abc", "1e999" past the double range) is
        // shown as it stands below: no number format runs on it.
        const bool asText = !ok && !v.isNull();
        switch (asText ? u's' : nonFinite ? u'g' : type.unicode()) {
        case 'd':
        case 'u': {
            // The fraction is cut, not rounded: 12.7 gives 12. Precision is a minimum digit count,
            // so "%.3d" with 7 gives "007".
            QString digits = integerDigits(std::fabs(std::trunc(x)));
            if (prec > 0 && digits.size() < prec)
                digits = QString(prec - digits.size(), u'0') + digits;
            // Testing against -1 rather than 0 keeps -0.4, which is cut to 0, from showing as
            // "-0".
            item = (x <= -1 ? QStringLiteral("-") : QString()) + digits;
            break;
        }
        case 'f':
        case 'n':
        case 'm': {
            QString ip, fp;
            roundedDigits(std::fabs(x), prec < 0 ? 2 : prec, ip, fp);
            if (type != u'f')
                ip = groupThousands(ip);
            item = ip + (fp.isEmpty() ? QString() : u'.' + fp);
            // The sign waits until rounding is done: -0.001 at two places stays "0.00". The
            // currency sign then goes in front of it, so -5 with m reads "¥-5.00".
            if (x < 0 && hasNonZeroDigit(item))
                item.prepend(u'-');
            if (type == u'm')
                item.prepend(u'¥');
            break;
        }
        case 'g':
            item = generalNumber(x, prec <= 0 ? 15 : prec);
            break;
        case 'e':
            // Precision counts significant digits here, one of them before the point: "%.3e" turns
            // 1234.5 into 1.23E+03.
            item = QString::number(x, 'E', prec < 0 ? 14 : std::max(prec - 1, 0));
            break;
        case 'x': item = hexDigits(x); break;
        case 's':
        // An unlisted type letter is treated like s and uses up its argument too.
        default:
            item = plainText(v);
            if (prec >= 0)
                item.truncate(prec);
            break;
        }
        // The text branch has applied the precision as a length limit, which is meant for s only.
        // This restores the full text: "%.2n" with "abc" gives "abc", not "ab".
        if (!ok && type != u's' && !v.isNull())
            item = plainText(v);
        // Width only pads with spaces; longer text is never cut.
        if (width > item.size())
            item = left ? item.leftJustified(width) : item.rightJustified(width);
        out += item;
        // j is at the type letter, and the loop's own increment steps past it.
        i = j;
    }
    return out;
}

// The match is exact and case-sensitive; any other name, an empty one included, means Text.
DisplayKind displayKindOf(QStringView attr)
{
    if (attr == u"fkNumeric")
        return DisplayKind::Numeric;
    if (attr == u"fkDateTime")
        return DisplayKind::DateTime;
    if (attr == u"fkBoolean")
        return DisplayKind::Boolean;
    return DisplayKind::Text;
}

namespace {
// Returns true only with a valid out, which formatDateTime depends on. A date without a time
// becomes midnight.
bool asDateTime(const QVariant &v, QDateTime &out)
{
    switch (v.typeId()) {
    case QMetaType::QDate:
        out = QDateTime(v.toDate(), QTime(0, 0));
        return out.isValid();
    case QMetaType::QDateTime:
        out = v.toDateTime();
        return out.isValid();
    case QMetaType::QString: {
        const QString s = v.toString().trimmed();
        out = QDateTime::fromString(s, Qt::ISODate);
        if (!out.isValid())
            out = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!out.isValid()) {
            // As a last resort the first ten characters count as the date and the rest is dropped:
            // "2024-03-05 noon" becomes midnight of that day.
            const QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
            if (d.isValid())
                out = QDateTime(d, QTime(0, 0));
        }
        return out.isValid();
    }
    default:
        return false;
    }
}

// A Format item ("%2.2n") outside quotes: otherwise the pattern is FormatFloat's
// and a '%' in it is a literal.
bool isFormatPattern(const QString &p)
{
    QChar quote;
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QChar c = p[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            continue;
        }
        if (c != u'%')
            continue;
        // Skips width, precision and minus sign to reach the type letter. "%2.2n" qualifies,
        // whereas in "0.00%" nothing follows the sign, so the pattern goes to formatFloat.
        qsizetype j = i + 1;
        while (j < p.size() && (p[j].isDigit() || p[j] == u'.' || p[j] == u'-'))
            ++j;
        if (j < p.size() && QStringLiteral("dufngmesxDUFNGMESX").contains(p[j]))
            return true;
    }
    return false;
}

// Booleans are not accepted, so a Numeric display shows them as True or False. Strings must be
// numeric as a whole: "12abc" and empty text fail, and out is then not to be used.
bool asNumber(const QVariant &v, double &out)
{
    if (v.isNull() || !v.isValid())
        return false;
    if (v.userType() == qMetaTypeId<Decimal>()) {
        out = v.value<Decimal>().toDouble();
        return true;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        out = v.toDouble();
        return true;
    case QMetaType::QString: {
        bool ok = false;
        out = v.toString().trimmed().toDouble(&ok);
        return ok;
    }
    default:
        return false;
    }
}
} // namespace

QString applyDisplayFormat(DisplayKind kind, const QString &pattern, const QVariant &value)
{
    switch (kind) {
    case DisplayKind::Numeric: {
        double x = 0;
        if (!asNumber(value, x))
            return plainText(value);
        // There is a single argument, so a second item in the pattern finds none and shows as
        // missing.
        if (isFormatPattern(pattern))
            return formatPercent(pattern, {x});
        return formatFloat(pattern, x);
    }
    case DisplayKind::DateTime: {
        QDateTime dt;
        if (!asDateTime(value, dt))
            return plainText(value);
        return formatDateTime(pattern, dt);
    }
    case DisplayKind::Boolean: {
        // The false text comes first: "No,Yes" shows No for false and Yes for true. Unless there
        // are exactly two parts, True and False are used.
        const QStringList parts = pattern.split(u',');
        bool truth = false;
        double x = 0;
        // Booleans are tested first because asNumber rejects them. Numbers and numeric text are
        // true unless zero; of other text only "True", in any case, is true, so null counts as
        // false.
        if (value.typeId() == QMetaType::Bool)
            truth = value.toBool();
        else if (asNumber(value, x))
            truth = x != 0;
        else
            truth = value.toString().compare(u"True", Qt::CaseInsensitive) == 0;
        if (parts.size() == 2)
            return truth ? parts[1] : parts[0];
        return truth ? QStringLiteral("True") : QStringLiteral("False");
    }
    case DisplayKind::Text:
        break;
    }
    return plainText(value);
}

QString plainText(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QString();
    if (v.userType() == qMetaTypeId<Decimal>()) {
        // as a plain number: "20", "20.5", never "20.0000"
        QString s = v.value<Decimal>().toString();
        // Zeros are stripped only after a point, otherwise "100" would become "1". "20.0000"
        // shrinks to "20." and then loses the point as well.
        if (s.contains(u'.')) {
            while (s.endsWith(u'0'))
                s.chop(1);
            if (s.endsWith(u'.'))
                s.chop(1);
        }
        return s;
    }
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return generalNumber(v.toDouble());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // Midnight is taken as a date without a time, so a real time of 00:00:00 is not shown
        // either.
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    // Binary data is shown as nothing rather than as raw bytes.
    case QMetaType::QByteArray:
        return QString();
    default:
        return v.toString();
    }
}

} // namespace report
