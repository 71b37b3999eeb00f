/*
 * Rounds amounts and turns them into text: fixed decimals, single digits or Chinese capital
 * writing. FormatFixed rounds a double from its 15 significant digits, so 1.005 counts as exactly
 * that although its binary value lies slightly below. AmtToNum and the double AmtToCN pass the
 * value through RoundAmount and then FormatFixed, while the Decimal AmtToCN works on text and
 * never touches a double. Both AmtToCN overloads end in capitalWriting, which checks its input
 * strictly and answers with an empty string when it cannot write it.
 */
#include "number_utils.h"

#include <QStringList>

#include <cmath>
#include <limits>
#include <string>

namespace {

const QString kNumerals[10] = {
    QStringLiteral("零"), QStringLiteral("壹"), QStringLiteral("贰"), QStringLiteral("叁"),
    QStringLiteral("肆"), QStringLiteral("伍"), QStringLiteral("陆"), QStringLiteral("柒"),
    QStringLiteral("捌"), QStringLiteral("玖"),
};

// Unit of the digit at position p (1 = ones) of the integer part.
QString unitOf(int p)
{
    // Inside each group of four places the words 拾, 佰 and 仟 repeat; places 1, 5, 9, 13 and 17
    // carry the group word. Place 17 is the last entry, which is why capitalWriting refuses longer
    // integer parts.
    static const QString units[18] = {
        QString(),
        QStringLiteral("元"), QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟"),
        QStringLiteral("万"), QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟"),
        QStringLiteral("亿"), QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟"),
        QStringLiteral("万亿"), QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟"),
        QStringLiteral("亿亿"),
    };
    return (p >= 1 && p <= 17) ? units[p] : QString();
}

// Fifteen significant digits and the decimal exponent of |v| (v finite, not 0):
// |v| = 0.d1d2...d15 * 10^pointPos.
void significantDigits(double v, std::string &digits, int &pointPos)
{
    // One leading digit and 14 decimals make the 15 digits, already rounded. For 0.05 the text is
    // "5.00000000000000e-02", so pointPos is -2 + 1 = -1, meaning 0.5 * 10^-1.
    const QString e = QString::number(std::fabs(v), 'e', 14); // "1.00500000000000e+00"
    const qsizetype ePos = e.indexOf(QLatin1Char('e'));
    digits.clear();
    for (qsizetype i = 0; i < ePos; ++i)
        if (e[i].isDigit())
            digits.push_back(char(e[i].unicode()));
    pointPos = e.mid(ePos + 1).toInt() + 1;
}

// The general text of a value as a float-to-text conversion without a format
// writes it: up to 15 significant digits, trailing zeros dropped, scientific
// ("1.5E-7") below 0.00001 and from 10^15 on.
QString generalText(double v)
{
    if (v == 0)
        return QStringLiteral("0");
    std::string d;
    int pointPos = 0;
    significantDigits(v, d, pointPos);
    while (d.size() > 1 && d.back() == '0')
        d.pop_back();
    QString out = v < 0 ? QStringLiteral("-") : QString();
    const int exp = pointPos - 1;
    // 0.00001 has exponent -5 and is still written out; 10^15 has exponent 15 and becomes "1E15".
    if (exp < -5 || exp >= 15) {
        out += QLatin1Char(d[0]);
        if (d.size() > 1)
            out += QLatin1Char('.') + QString::fromLatin1(d.data() + 1, qsizetype(d.size() - 1));
        out += QLatin1Char('E') + QString::number(exp);
        return out;
    }
    // The point falls before, after or inside the digits: "5" with pointPos -1 gives "0.05", "12"
    // with 4 gives "1200", "12345" with 3 gives "123.45".
    if (pointPos <= 0) {
        out += QStringLiteral("0.") + QString(-pointPos, QLatin1Char('0')) + QString::fromLatin1(d.data(), qsizetype(d.size()));
    } else if (pointPos >= int(d.size())) {
        out += QString::fromLatin1(d.data(), qsizetype(d.size())) + QString(pointPos - int(d.size()), QLatin1Char('0'));
    } else {
        out += QString::fromLatin1(d.data(), pointPos) + QLatin1Char('.')
            + QString::fromLatin1(d.data() + pointPos, qsizetype(d.size()) - pointPos);
    }
    return out;
}

// "[-]int.frac" rounded half away from zero to `decimals` fraction digits.
QString roundedText(bool negative, std::string intPart, std::string fracPart, int decimals)
{
    // Pads with zeros so that the digit that decides the rounding, at index `decimals`, exists
    // even when the fraction is short or empty.
    fracPart.resize(size_t(decimals) + 1 > fracPart.size() ? size_t(decimals) + 1 : fracPart.size(), '0');
    const bool roundUp = fracPart[size_t(decimals)] >= '5';
    std::string digits = intPart + fracPart.substr(0, size_t(decimals));
    if (roundUp) {
        // The carry runs over integer and fraction digits joined together, so it crosses the point
        // by itself: 9.995 to two decimals starts as "999", becomes "000", gets a leading 1 and
        // ends as 10.00.
        int k = int(digits.size()) - 1;
        while (k >= 0 && digits[size_t(k)] == '9') {
            digits[size_t(k)] = '0';
            --k;
        }
        if (k >= 0)
            ++digits[size_t(k)];
        else
            digits.insert(digits.begin(), '1');
    }
    // Counting from the right keeps the split correct when the carry has added a digit.
    const size_t fracStart = digits.size() - size_t(decimals);
    std::string ip = digits.substr(0, fracStart);
    const std::string fp = digits.substr(fracStart);
    const size_t nz = ip.find_first_not_of('0');
    ip = nz == std::string::npos ? "0" : ip.substr(nz);
    // A negative value that rounds to nothing loses its sign: -0.004 to two decimals gives "0.00".
    const bool zero = ip == "0" && fp.find_first_not_of('0') == std::string::npos;
    QString out = (negative && !zero) ? QStringLiteral("-") : QString();
    out += QString::fromLatin1(ip.data(), qsizetype(ip.size()));
    if (decimals > 0)
        out += QLatin1Char('.') + QString::fromLatin1(fp.data(), qsizetype(fp.size()));
    return out;
}

// The writing of an amount text "[-]digits.dd" (steps 2 to 7).
QString capitalWriting(const QString &text)
{
    if (text.size() >= 31)
        return QString();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == QLatin1Char('-')) {
        negative = true;
        ++i;
    }
    const qsizetype intStart = i;
    while (i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'))
        ++i;
    const QString intDigits = text.mid(intStart, i - intStart);
    // "NAN" and "INF" from FormatFixed end here, since they have no leading digits.
    if (intDigits.isEmpty() || (intDigits.size() > 1 && intDigits[0] == QLatin1Char('0')))
        return QString();
    if (intDigits.size() > 17)
        return QString();
    if (i >= text.size() || text[i] != QLatin1Char('.'))
        return QString();
    ++i;
    const QString fracDigits = text.mid(i);
    if (fracDigits.isEmpty() || fracDigits.size() > 2)
        return QString();
    for (QChar c : fracDigits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QString();
    const int tenths = fracDigits[0].unicode() - '0';
    const int hundredths = fracDigits.size() > 1 ? fracDigits[1].unicode() - '0' : 0;
    const bool whole = tenths == 0 && hundredths == 0;

    QString out;
    if (negative)
        out += QStringLiteral("负");
    const int n = int(intDigits.size());
    bool pendingZero = false;
    for (int idx = 0; idx < n; ++idx) {
        const int digit = intDigits[idx].unicode() - '0';
        const int p = n - idx;
        // Place within the group of four; 0 marks the group's last digit, the one that carries 元,
        // 万 or 亿.
        const int g = (p - 1) % 4;
        if (digit == 0) {
            // Zeros inside a group are only remembered, so a run of them gives one 零 before the
            // next digit and none at the end: 1005.00 gives 壹仟零伍元整, 1500.00 gives 壹仟伍佰元整.
            if (g != 0) {
                pendingZero = true;
                continue;
            }
            if (n == 1 && whole)
                out += kNumerals[0];
            // An integer part of 0 with cents gets neither 零 nor 元, so 0.05 reads 伍分, while 0.00
            // reads 零元整.
            if (n != 1 || whole) {
                if (p == 1) {
                    out += QStringLiteral("元");
                } else {
                    // A group word only when its group holds a digit.
                    bool groupHasDigit = false;
                    // Looks at the three digits before this zero. In 100000000.00 they are all 0
                    // for the 万 group, so 万 is left out and the text is 壹亿元整.
                    for (int k = idx - 3; k < idx; ++k)
                        if (k >= 0 && intDigits[k] != QLatin1Char('0'))
                            groupHasDigit = true;
                    if (groupHasDigit)
                        out += unitOf(p);
                }
            }
            pendingZero = false;
            continue;
        }
        if (pendingZero) {
            out += kNumerals[0];
            pendingZero = false;
        }
        out += kNumerals[digit] + unitOf(p);
    }
    if (whole) {
        out += QStringLiteral("整");
    } else {
        // Zero tenths before cents are written as 零, as in 壹拾贰元零伍分 for 12.05, unless the integer
        // part is 0.
        if (tenths != 0)
            out += kNumerals[tenths] + QStringLiteral("角");
        else if (!(n == 1 && intDigits[0] == QLatin1Char('0')))
            out += kNumerals[0];
        if (hundredths != 0)
            out += kNumerals[hundredths] + QStringLiteral("分");
    }
    return out;
}

} // namespace

QString FormatFixed(double value, int decimals)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0)
        return roundedText(false, "0", "", decimals);
    std::string d;
    int pointPos = 0;
    significantDigits(value, d, pointPos);
    std::string intPart, fracPart;
    // Splits the digits at the point. An integer part longer than the 15 digits is filled up with
    // zeros; for 0.05, pointPos -1 puts one zero ahead of the digits.
    if (pointPos > 0) {
        for (int k = 0; k < pointPos; ++k)
            intPart.push_back(k < int(d.size()) ? d[size_t(k)] : '0');
        if (pointPos < int(d.size()))
            fracPart = d.substr(size_t(pointPos));
    } else {
        intPart = "0";
        fracPart = std::string(size_t(-pointPos), '0') + d;
    }
    return roundedText(value < 0, intPart, fracPart, decimals);
}

double RoundAmount(int mode, double value)
{
    if (!std::isfinite(value))
        return value;
    const QString general = generalText(value);
    const qsizetype dot = general.indexOf(QLatin1Char('.'));
    const int decimals = dot < 0 ? 0 : int(general.size() - dot - 1);
    double scale = 100;
    if (mode != 2 && decimals <= 6)
        scale = std::pow(10.0, decimals);
    // The cast below truncates toward zero, so the half is added with the sign of the value. 1.005
    // * 100 comes out just under 100.5; the small margin lifts the sum past 101, and the result is
    // 1.01.
    const double scaled = value > 0 ? value * scale + 0.500000001 : value * scale - 0.500000001;
    // Too large to pass through a 64-bit integer: already whole at this scale.
    if (!(std::fabs(scaled) < 9.2e18))
        return value;
    return double(qint64(scaled)) / scale;
}

QString AmtToNum(int iFlag, double dMoney)
{
    const QString text = FormatFixed(RoundAmount(2, dMoney), 2);
    const qsizetype len = text.size();
    switch (iFlag) {
    case 0:
        return text.right(1);
    case 1:
        return len >= 2 ? text.mid(len - 2, 1) : QString();
    default:
        break;
    }
    if (iFlag >= 2 && iFlag <= 8) {
        // 1-based character len - iFlag - 1.
        const qsizetype at = len - iFlag - 1;
        // In "12.34" position 2 gives character 2, the "2", and position 3 gives character 1, the
        // "1"; position 4 falls before the text and gives an empty string.
        return at >= 1 ? text.mid(at - 1, 1) : QString();
    }
    // The last ten characters are seven digits from ones to millions, the point and two decimals,
    // so "12345678.90" gives "1".
    if (iFlag == 9)
        return len >= 11 ? text.left(len - 10) : QString();
    return QString();
}

QString NumToCN(const QString &sTmp)
{
    if (sTmp.size() == 1) {
        const QChar c = sTmp[0];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            return kNumerals[c.unicode() - '0'];
        if (c == QLatin1Char('-'))
            return QStringLiteral("负");
    }
    return kNumerals[0];
}

QString AmtToCN(double dAmt)
{
    return capitalWriting(FormatFixed(RoundAmount(2, dAmt), 2));
}

// Splits the text because roundedText wants bare digits and the sign apart: "-12.345" becomes "12"
// and "345", rounds to "-12.35" and reads 负壹拾贰元叁角伍分.
QString AmtToCN(const Decimal &amount)
{
    const QString text = amount.toString();
    const bool negative = text.startsWith(QLatin1Char('-'));
    const QString mag = negative ? text.mid(1) : text;
    const qsizetype dot = mag.indexOf(QLatin1Char('.'));
    const QString ip = dot < 0 ? mag : mag.left(dot);
    const QString fp = dot < 0 ? QString() : mag.mid(dot + 1);
    return capitalWriting(roundedText(negative, ip.toStdString(), fp.toStdString(), 2));
}

bool SizeLimitOk(qint64 sizeKb)
{
    // The limit itself passes: 51200 is accepted, 51201 is not.
    return sizeKb <= AttachmentLimitKb;
}
