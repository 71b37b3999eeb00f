/*
 * Does exact decimal arithmetic on a 64-bit count of units and a power-of-ten scale, and converts
 * it from and to text and double. Sums and comparisons first bring both sides to the larger scale
 * through rescaled(), which relies on scaleUp() and scaleDown(). Overflow is handled in two ways:
 * parsing reports it with nullopt, while scaling and adding stop at the limits of qint64. Scales
 * stay within 0 to 18 because they index the table of powers.
 */
#include "decimal.h"

#include <cmath>
#include <limits>

namespace {

bool mulOverflow(qint64 a, qint64 b, qint64 *r) { return __builtin_mul_overflow(a, b, r); }
bool addOverflow(qint64 a, qint64 b, qint64 *r) { return __builtin_add_overflow(a, b, r); }

// Scales units up by 10^n; saturates on overflow (amounts never get near it).
qint64 scaleUp(qint64 u, int n)
{
    qint64 r;
    if (n <= 0)
        return u;
    // The range test has to come first, since the table ends at 10^18.
    if (n > 18 || mulOverflow(u, Decimal::kPow10[n], &r))
        return u < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return r;
}

// Scales down by 10^n rounding half away from zero.
qint64 scaleDown(qint64 u, int n)
{
    if (n <= 0)
        return u;
    if (n > 18)
        return 0;
    const qint64 p = Decimal::kPow10[n];
    qint64 q = u / p;
    qint64 rem = u % p;
    // Division truncates towards zero and the remainder takes the sign of u, so its size is
    // compared. For -12350 and n = 2, q is -123 and rem 50; 50 * 2 reaches 100, and q moves away
    // from zero to -124. Doubling cannot overflow, as rem is below 10^18.
    if (rem < 0)
        rem = -rem;
    if (rem * 2 >= p)
        q += (u < 0 ? -1 : 1);
    return q;
}

// One body for UTF-16 and 8-bit text. It gathers the digits as a positive number and counts those
// behind the point as the scale, so "1.50" gives 150 at scale 2. The sign is applied at the end,
// where negating cannot overflow.
template<typename Ch>
std::optional<Decimal> parseImpl(const Ch *s, size_t n, int maxScale)
{
    size_t i = 0;
    while (i < n && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    while (n > i && (s[n - 1] == ' ' || s[n - 1] == '\t'))
        --n;
    if (i >= n)
        return std::nullopt;
    bool neg = false;
    if (s[i] == '+' || s[i] == '-') {
        neg = s[i] == '-';
        ++i;
    }
    qint64 units = 0;
    int scale = 0;
    int digits = 0;
    bool seenPoint = false;
    bool roundUp = false;
    bool dropping = false;
    for (; i < n; ++i) {
        const Ch c = s[i];
        if (c >= '0' && c <= '9') {
            ++digits;
            // Digits past maxScale are still checked but no longer stored. With maxScale 2,
            // "1.2365" stores 123, the 6 asks for rounding up, the 5 is ignored, and the result is
            // 1.24.
            if (seenPoint && scale >= maxScale) {
                // first dropped digit decides the rounding
                if (!dropping)
                    roundUp = c >= '5';
                dropping = true;
                continue;
            }
            qint64 t;
            if (mulOverflow(units, 10, &t) || addOverflow(t, qint64(c - '0'), &units))
                return std::nullopt;
            if (seenPoint)
                ++scale;
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else if ((c == 'e' || c == 'E') && digits > 0) {
            ++i;
            bool eneg = false;
            if (i < n && (s[i] == '+' || s[i] == '-')) {
                eneg = s[i] == '-';
                ++i;
            }
            if (i >= n)
                return std::nullopt;
            int e = 0;
            for (; i < n; ++i) {
                if (s[i] < '0' || s[i] > '9')
                    return std::nullopt;
                e = e * 10 + int(s[i] - '0');
                // Stops the exponent long before the int could overflow; anything above 40 is
                // rejected, whatever its sign.
                if (e > 40)
                    return std::nullopt;
            }
            if (roundUp) {
                if (addOverflow(units, 1, &units))
                    return std::nullopt;
                roundUp = false;
            }
            if (eneg) {
                // A negative exponent only moves the point. "125e-3" with maxScale 2 would need
                // scale 3, so 125 is rounded to 13 and the result is 0.13.
                int ns = scale + e;
                if (ns > maxScale) {
                    units = scaleDown(units, ns - maxScale);
                    ns = maxScale;
                }
                scale = ns;
            } else {
                // A positive exponent first uses up the fraction digits and then multiplies.
                // "1.5e3" starts as 15 at scale 1; one step makes it scale 0 with e = 2, and 15 *
                // 100 gives 1500.
                while (e > 0 && scale > 0) {
                    --scale;
                    --e;
                }
                if (e > 0) {
                    qint64 r;
                    if (e > 18 || mulOverflow(units, Decimal::kPow10[e], &r))
                        return std::nullopt;
                    units = r;
                }
            }
            break;
        } else {
            return std::nullopt;
        }
    }
    // Rejects a lone sign or point, while ".5" and "5." pass.
    if (digits == 0)
        return std::nullopt;
    if (roundUp && addOverflow(units, 1, &units))
        return std::nullopt;
    return Decimal(neg ? -units : units, scale);
}

} // namespace

std::optional<Decimal> Decimal::parse(QStringView text, int maxScale)
{
    return parseImpl(text.utf16(), size_t(text.size()), std::clamp(maxScale, 0, kMaxScale));
}

std::optional<Decimal> Decimal::parse(const char *text, size_t len, int maxScale)
{
    return parseImpl(text, len, std::clamp(maxScale, 0, kMaxScale));
}

Decimal Decimal::fromDouble(double v, int scale)
{
    scale = std::clamp(scale, 0, kMaxScale);
    if (!std::isfinite(v))
        return Decimal(0, scale);
    // Go through the shortest round-trip text so 0.1 stays 0.1.
    const QByteArray t = QByteArray::number(v, 'g', 17);
    // 15 digits are taken if they read back as the same double, and 17 otherwise.
    const QByteArray s = QByteArray::number(v, 'g', 15);
    const QByteArray &use = (s.toDouble() == v) ? s : t;
    // Text that parse() refuses, such as that of 1e300, ends as zero at the asked scale, like NaN
    // and infinity above.
    if (auto d = parse(use.constData(), size_t(use.size()), scale))
        return d->rescaled(scale);
    return Decimal(0, scale);
}

Decimal Decimal::rescaled(int newScale) const
{
    newScale = std::clamp(newScale, 0, kMaxScale);
    if (newScale == scale)
        return *this;
    if (newScale > scale)
        return Decimal(scaleUp(units, newScale - scale), newScale);
    return Decimal(scaleDown(units, scale - newScale), newScale);
}

double Decimal::toDouble() const
{
    // Through text: exact decimal digits give the nearest double.
    return toString().toDouble();
}

qint64 Decimal::toInt() const
{
    return scale == 0 ? units : units / Decimal::kPow10[scale];
}

QString Decimal::toString() const
{
    const bool neg = units < 0;
    // magnitude without overflow for INT64_MIN
    quint64 mag = neg ? quint64(0) - quint64(units) : quint64(units);
    QString digits = QString::number(mag);
    if (scale > 0) {
        // Pads so that one digit stays before the point: -5 at scale 2 becomes "005", then "0.05",
        // then "-0.05".
        if (digits.size() <= scale)
            digits.prepend(QString(scale - digits.size() + 1, QLatin1Char('0')));
        digits.insert(digits.size() - scale, QLatin1Char('.'));
    }
    if (neg)
        digits.prepend(QLatin1Char('-'));
    return digits;
}

QString Decimal::toPlainString() const
{
    QString s = toString();
    // Without a fraction the zeros at the end belong to the number: 100 must stay 100.
    if (scale > 0) {
        int end = s.size();
        while (end > 0 && s[end - 1] == QLatin1Char('0'))
            --end;
        if (end > 0 && s[end - 1] == QLatin1Char('.'))
            --end;
        s.truncate(end);
        if (s == QLatin1String("-0"))
            s = QStringLiteral("0");
    }
    return s;
}

Decimal Decimal::operator+(const Decimal &o) const
{
    const int s = std::max(scale, o.scale);
    qint64 r;
    // A sum can overflow only if both sides have the same sign, so the sign of this one picks the
    // limit.
    if (addOverflow(rescaled(s).units, o.rescaled(s).units, &r))
        r = (units < 0) ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return Decimal(r, s);
}

Decimal Decimal::operator-(const Decimal &o) const
{
    return *this + (-o);
}

bool Decimal::operator==(const Decimal &o) const
{
    // Trailing zeros do not matter: 15 at scale 1 and 150 at scale 2 are both compared as 150.
    const int s = std::max(scale, o.scale);
    return rescaled(s).units == o.rescaled(s).units;
}

std::strong_ordering Decimal::operator<=>(const Decimal &o) const
{
    const int s = std::max(scale, o.scale);
    return rescaled(s).units <=> o.rescaled(s).units;
}
