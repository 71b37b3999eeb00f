/*
 * Writes values as text for SQL fragments, each kind in its own form and with no shared state.
 * Text and dates come back with their quotes, a LIKE body without them. Input that does not fit
 * its kind gives nullopt, which the caller must test before joining, or NULL where the function
 * returns a plain string.
 */
#include "sql_text.h"

#include <cmath>

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

QString SqlText(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('\'');
    for (QChar c : text) {
        // O'Neil becomes 'O''Neil'.
        if (c == QLatin1Char('\''))
            out += QLatin1Char('\'');
        out += c;
    }
    out += QLatin1Char('\'');
    return out;
}

QString SqlLike(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        // The text 5%_[a] becomes 5[%][_][[]a]. A "]" needs no escape, as it is literal without an
        // opening bracket.
        switch (c.unicode()) {
        case '\'':
            out += QLatin1String("''");
            break;
        case '%':
            out += QLatin1String("[%]");
            break;
        case '_':
            out += QLatin1String("[_]");
            break;
        case '[':
            out += QLatin1String("[[]");
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::optional<QString> SqlNumber(const QString &text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    QString out;
    // A plus sign is accepted but not written: "+5" gives "5".
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
        if (t[i] == QLatin1Char('-'))
            out += QLatin1Char('-');
        ++i;
    }
    qsizetype intDigits = 0, fracDigits = 0;
    while (i < t.size() && isAsciiDigit(t[i])) {
        out += t[i++];
        ++intDigits;
    }
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        out += t[i++];
        while (i < t.size() && isAsciiDigit(t[i])) {
            out += t[i++];
            ++fracDigits;
        }
        if (fracDigits == 0)
            out.chop(1); // "12." is 12
    }
    // Anything left over refuses the whole text, so "1e5" and "1,000" fail, as do "-" and ".",
    // which have no digit.
    if (i != t.size() || intDigits + fracDigits == 0)
        return std::nullopt;
    // The zero goes behind a minus sign: "-.5" gives "-0.5".
    if (intDigits == 0)
        out.insert(out.startsWith(QLatin1Char('-')) ? 1 : 0, QLatin1Char('0')); // ".5" is 0.5
    return out;
}

QString SqlNumber(qint64 value)
{
    return QString::number(value);
}

QString SqlNumber(const Decimal &value)
{
    return value.toPlainString();
}

std::optional<QString> SqlNumber(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // The shortest form that reads back as the same double: 0.1 stays "0.1", and large values may
    // come with an exponent.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

std::optional<QString> SqlDate(const QString &text)
{
    const QString t = text.trimmed();
    if (t.size() != 10)
        return std::nullopt;
    // The form alone is not enough: "2023-02-30" has it but is no real date.
    const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return std::nullopt;
    return SqlDate(d);
}

QString SqlDate(const QDate &date)
{
    // Other years do not fit the four-digit form.
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return SqlNull();
    return QLatin1Char('\'') + date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
}

QString SqlNull()
{
    return QStringLiteral("NULL");
}

QString SqlId(qint64 id)
{
    // NULL suits SET and value lists; a comparison written with "=" against it is never true.
    return id == 0 ? SqlNull() : QString::number(id);
}

bool IsSafeColumnName(QStringView name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        // A digit is refused in first place only: "a1" passes, "1a" does not. Dots fail too, so a
        // name with an alias such as "a.opid" is refused.
        if (!letter && !(i > 0 && c >= '0' && c <= '9'))
            return false;
    }
    return true;
}
