/*
 * Turns decimals and doubles into display text that follows a picture, and can write that picture
 * as a spreadsheet cell format. The constructor parses the picture once into at most three
 * sections. The Decimal and double overloads of format() then round the magnitude, note whether
 * the rounded result is zero, and pass both to formatDigits(), which picks a section for render().
 * Between these steps a number travels as a digit string without sign or point plus a count of
 * fraction digits, so producer and consumer must agree on that count. formatPlainNumber() does the
 * same rounding without a picture.
 */
#include "number_format.h"

#include <cmath>

namespace {

// Magnitude of units as decimal text, without sign.
QString magnitudeText(qint64 units)
{
    // Negating as unsigned also works for the smallest qint64, -2^63, whose magnitude does not fit
    // in a signed one.
    const quint64 mag = units < 0 ? quint64(0) - quint64(units) : quint64(units);
    return QString::number(mag);
}

// Plain digits of |value| with exactly `frac` fraction digits (no point),
// rounded half away from zero. Returns the digit string; `frac` digits at the
// end are the fraction.
QString decimalDigits(const Decimal &value, int frac, bool *isZero)
{
    QString digits;
    // Places are only added here, so nothing is rounded: 125 units at scale 2 with frac 4 give
    // "12500", read as 1.2500.
    if (frac >= value.scale) {
        digits = magnitudeText(value.units);
        digits.append(QString(frac - value.scale, QLatin1Char('0')));
    } else {
        const int drop = value.scale - frac;
        quint64 mag = value.units < 0 ? quint64(0) - quint64(value.units) : quint64(value.units);
        quint64 p = 1;
        // 10^19 still fits in a quint64 and 10^20 does not, hence the cap. A drop above 19 does
        // not use p at all: a qint64 magnitude stays below 9.3e18, less than half of 10^20, so the
        // result is zero.
        for (int i = 0; i < drop && i < 19; ++i)
            p *= 10;
        quint64 q = drop > 19 ? 0 : mag / p;
        const quint64 rem = drop > 19 ? mag : mag % p;
        // 1.235 is 1235 units at scale 3. With frac 2, p is 10, q is 123 and rem is 5, and 5 >= 10
        // - 5 lifts q to 124, read as 1.24.
        if (drop <= 19 && rem >= p - rem)   // rem*2 >= p without overflow
            ++q;
        digits = QString::number(q);
    }
    *isZero = true;
    // Judged on the rounded digits: -0.004 at two places counts as zero and later shows no minus.
    for (QChar c : std::as_const(digits))
        if (c != QLatin1Char('0')) {
            *isZero = false;
            break;
        }
    return digits;
}

// The double's counterpart of decimalDigits(): 1.5 at two places gives "150". The value must be
// finite, since "inf" and "nan" have no digits to split; format() returns early for those.
QString doubleDigits(double value, int frac, bool *isZero)
{
    // 'f' writes the double's exact expansion, rounded half away from zero
    // at any count of places (zeros past its last digit): drop the point.
    // The caller splits off exactly `frac` digits, so none may be missing.
    QString s = QString::number(std::fabs(value), 'f', std::max(frac, 0));
    const int dot = s.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        s.remove(dot, 1);
    *isZero = true;
    for (QChar c : std::as_const(s))
        if (c != QLatin1Char('0')) {
            *isZero = false;
            break;
        }
    return s;
}

void appendGrouped(QString &out, QStringView intDigits, bool grouping)
{
    const int n = int(intDigits.size());
    for (int i = 0; i < n; ++i) {
        // Counted from the right: 1234567 gets a comma before index 1 (six digits left) and index
        // 4 (three left). The i > 0 test keeps 123456 from starting with one.
        if (grouping && i > 0 && (n - i) % 3 == 0)
            out.append(QLatin1Char(','));
        out.append(intDigits[i]);
    }
}

bool isPlaceholder(QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('#'); }

// Removes quote characters around literal runs ("abc" or 'abc').
QString unquote(QStringView s)
{
    QString out;
    out.reserve(s.size());
    // Holds the quote that opened the current run, null outside one. Only the same kind closes it,
    // so a double quote inside single quotes is kept as text.
    QChar quote;
    for (QChar c : s) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out.append(c);
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else {
            out.append(c);
        }
    }
    return out;
}

} // namespace

NumberPicture::NumberPicture(const QString &picture) : m_picture(picture)
{
    if (picture.isEmpty())
        return;
    // split on ';' outside quotes
    QList<QStringView> parts;
    QChar quote;
    qsizetype start = 0;
    for (qsizetype i = 0; i < picture.size(); ++i) {
        const QChar c = picture[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            parts.append(QStringView(picture).mid(start, i - start));
            start = i + 1;
        }
    }
    // The tail is added even when there was no ';', so a non-empty picture has at least one
    // section. Sections past the third are ignored.
    parts.append(QStringView(picture).mid(start));
    m_sectionCount = int(std::min<qsizetype>(parts.size(), 3));
    // The parts are views into the argument; parseSection() copies the text it keeps, so nothing
    // refers to the argument afterwards.
    for (int i = 0; i < m_sectionCount; ++i)
        m_sections[i] = parseSection(parts[i]);
}

// Cuts a section at its first and last unquoted placeholder into prefix, number body and suffix,
// then reads the digit counts from the body. "¥#,##0.00" gives the prefix "¥", grouping, minInt 1,
// and 2 for both minFrac and maxFrac.
NumberPicture::Section NumberPicture::parseSection(QStringView s)
{
    Section sec;
    // find the first and last placeholder outside quotes
    qsizetype first = -1, last = -1;
    QChar quote;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            continue;
        }
        if (isPlaceholder(c)) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0) {
        sec.literal = unquote(s);
        return sec;
    }
    sec.hasDigits = true;
    // a point directly after the last placeholder still belongs to the number ("0." )
    sec.prefix = unquote(s.left(first));
    sec.suffix = unquote(s.mid(last + 1));
    const QStringView body = s.mid(first, last - first + 1);
    bool inFrac = false;
    for (QChar c : body) {
        if (c == QLatin1Char('.')) {
            inFrac = true;
        } else if (c == QLatin1Char(',')) {
            if (!inFrac)
                sec.grouping = true;
        } else if (c == QLatin1Char('0')) {
            if (inFrac) {
                ++sec.minFrac;
                ++sec.maxFrac;
            } else {
                ++sec.minInt;
            }
        } else if (c == QLatin1Char('#')) {
            if (inFrac)
                ++sec.maxFrac;
        }
    }
    // "#.##0" style: a '0' after '#' in the fraction still forces the digits up to it
    if (inFrac) {
        // Replaces the plain count of zeros by the place of the last one: "0.#0#" has a single '0'
        // in the fraction, at position 1, so minFrac becomes 2 while maxFrac stays 3.
        const qsizetype dot = body.indexOf(QLatin1Char('.'));
        const QStringView fracPart = body.mid(dot + 1);
        int lastZero = -1, pos = 0;
        for (QChar c : fracPart) {
            if (isPlaceholder(c)) {
                if (c == QLatin1Char('0'))
                    lastZero = pos;
                ++pos;
            }
        }
        sec.minFrac = lastZero + 1;
    }
    // a comma at the very start of the number part (",0.00") also groups
    if (body.startsWith(QLatin1Char(',')))
        sec.grouping = true;
    return sec;
}

// Splits the digit string into integer and fraction, trims both and puts the section's text around
// them. A short string is padded on the left first: "5" with frac 2 becomes "005", so one integer
// digit is there to split off.
QString NumberPicture::render(const Section &sec, QString digits, int frac, bool negativeSign) const
{
    // digits carries exactly `frac` fraction digits
    if (digits.size() < frac + 1)
        digits = QString(frac + 1 - digits.size(), QLatin1Char('0')) + digits;
    // Both parts are views into digits, which must not be changed from here on.
    QStringView intPart = QStringView(digits).left(digits.size() - frac);
    QStringView fracPart = QStringView(digits).right(frac);
    // strip leading zeros of the integer part down to minInt
    qsizetype lead = 0;
    // With minInt 0 even a lone zero goes: 0.5 under "#.00" prints ".50".
    while (lead < intPart.size() && intPart[lead] == QLatin1Char('0') && intPart.size() - lead > sec.minInt)
        ++lead;
    intPart = intPart.mid(lead);
    // strip trailing zeros of the fraction down to minFrac
    qsizetype keep = fracPart.size();
    // The fraction "2500" is cut to "25" with minFrac 0, but only to "250" with minFrac 3. An
    // all-zero fraction with minFrac 0 disappears, and the point with it.
    while (keep > sec.minFrac && fracPart[keep - 1] == QLatin1Char('0'))
        --keep;
    fracPart = fracPart.left(keep);

    QString out;
    out.reserve(sec.prefix.size() + digits.size() + digits.size() / 3 + sec.suffix.size() + 2);
    // The minus stands before the prefix: -5 under "¥0.00" reads "-¥5.00".
    if (negativeSign)
        out.append(QLatin1Char('-'));
    out.append(sec.prefix);
    appendGrouped(out, intPart, sec.grouping);
    if (!fracPart.isEmpty()) {
        out.append(QLatin1Char('.'));
        out.append(fracPart);
    }
    out.append(sec.suffix);
    return out;
}

// Zero is tested apart from the sign, so a value that rounds to zero never reaches the negative
// section. With fewer than three sections it falls through to the first one.
QString NumberPicture::formatDigits(bool negative, bool isZero, const QString &digits, int frac) const
{
    // pick the section: zero, negative or positive
    if (isZero && m_sectionCount >= 3) {
        const Section &z = m_sections[2];
        if (!z.hasDigits)
            return z.literal;
        return render(z, digits, frac, false);
    }
    if (negative && !isZero && m_sectionCount >= 2) {
        const Section &n = m_sections[1];
        if (!n.hasDigits)
            return n.literal;
        // No minus is passed, because a negative section carries its own marks: -5 under
        // "0.00;(0.00)" reads "(5.00)".
        return render(n, digits, frac, false);
    }
    const Section &p = m_sections[0];
    if (!p.hasDigits)
        return p.literal;
    // A non-zero negative value gets here only when the picture has a single section, and then it
    // needs the minus.
    return render(p, digits, frac, negative && !isZero);
}

QString NumberPicture::format(const Decimal &value) const
{
    if (m_picture.isEmpty())
        return value.toPlainString();
    // The shortcut holds only for a single section: with two or more, a negative or zero value may
    // still have digits to show.
    const Section &p = m_sections[0];
    if (!p.hasDigits && m_sectionCount < 2)
        return p.literal;
    // each section may keep its own number of places: round to the most of them
    int frac = 0;
    for (int i = 0; i < m_sectionCount; ++i)
        frac = std::max(frac, m_sections[i].maxFrac);
    bool isZero = false;
    const QString digits = decimalDigits(value, frac, &isZero);
    return formatDigits(value.units < 0, isZero, digits, frac);
}

QString NumberPicture::format(double value) const
{
    if (m_picture.isEmpty())
        return QString::number(value, 'g', 15);
    // Infinity and NaN bypass the picture, even a literal one, as they have no digits to lay out.
    if (!std::isfinite(value))
        return QString::number(value);
    const Section &p = m_sections[0];
    if (!p.hasDigits && m_sectionCount < 2)
        return p.literal;
    int frac = 0;
    for (int i = 0; i < m_sectionCount; ++i)
        frac = std::max(frac, m_sections[i].maxFrac);
    bool isZero = false;
    const QString digits = doubleDigits(value, frac, &isZero);
    // signbit() is also true for -0.0; isZero then keeps the minus away.
    return formatDigits(std::signbit(value), isZero, digits, frac);
}

// Gathers literal characters into a run and writes the run in double quotes before the next format
// character or at the end, so 0.00% becomes 0.00"%".
QString NumberPicture::spreadsheetFormat() const
{
    if (m_picture.isEmpty() || isLiteral())
        return QString();
    QString out;
    QString literal;
    auto flushLiteral = [&]() {
        if (literal.isEmpty())
            return;
        out.append(QLatin1Char('"'));
        out.append(literal);
        out.append(QLatin1Char('"'));
        literal.clear();
    };
    QChar quote;
    for (QChar c : m_picture) {
        // Inside quotes every character is literal, placeholders included. A double quote within
        // single quotes is dropped, since it would end the quoted run in the output.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else if (c != QLatin1Char('"'))
                literal.append(c);
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            continue;
        }
        if (isPlaceholder(c) || c == QLatin1Char(',') || c == QLatin1Char('.') || c == QLatin1Char(';')) {
            flushLiteral();
            out.append(c);
        } else {
            literal.append(c);
        }
    }
    flushLiteral();
    return out;
}

QString formatPlainNumber(const Decimal &value, int decimals)
{
    if (decimals < 0)
        return value.toPlainString();
    bool isZero = false;
    QString digits = decimalDigits(value, decimals, &isZero);
    // 5 units at scale 2 with two decimals give "5", padded to "005" so that the point goes in
    // after a digit: "0.05".
    if (digits.size() < decimals + 1)
        digits = QString(decimals + 1 - digits.size(), QLatin1Char('0')) + digits;
    if (decimals > 0)
        digits.insert(digits.size() - decimals, QLatin1Char('.'));
    if (value.units < 0 && !isZero)
        digits.prepend(QLatin1Char('-'));
    return digits;
}

QString formatPlainNumber(double value, int decimals)
{
    if (decimals < 0)
        return QString::number(value, 'g', 15);
    QString s = QString::number(value, 'f', decimals);
    // no "-0.00"
    if (s.startsWith(QLatin1Char('-'))) {
        bool allZero = true;
        // "-0.00" has nothing but zeros and a point after the sign and loses it; "-0.01" and
        // "-inf" hold other characters and keep it.
        for (qsizetype i = 1; i < s.size(); ++i)
            if (s[i] != QLatin1Char('0') && s[i] != QLatin1Char('.')) {
                allZero = false;
                break;
            }
        if (allZero)
            s.remove(0, 1);
    }
    return s;
}
