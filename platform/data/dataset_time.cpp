/*
 * Converts date and time text to whole numbers and back, using Julian days, milliseconds of the
 * day, and the two combined as days times kMsPerDay plus milliseconds. The parse functions trim
 * blanks, then move one shared index through the text with datePart and timePart, and succeed only
 * if that index ends exactly at the end. The write functions emit a compact form that the parsers
 * accept, returning the position after the last character, or nullptr when the value is out of
 * range. Nothing is allocated and no state is kept between calls.
 */
#include "dataset_time.h"

#include <QtEndian>
#include <cstring>

namespace {

constexpr qint64 kJulianDayOfEpoch = 2440588; // 1970-01-01

// Proleptic Gregorian calendar, days since 1970-01-01.
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    // The year is counted from March, so the leap day falls at its end and month lengths follow
    // one formula. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080, and the
    // sum 584388 + 135080 - 719468 is 0.
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

void civilFromDays(qint64 z, qint64 &y, unsigned &m, unsigned &d)
{
    z += 719468;
    // Division truncates toward zero, so negative values are shifted first to round down; this
    // keeps doe within 0..146096.
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Takes the leap days out of the day count before dividing by 365, so the last day of a leap
    // year doesn't spill into the next year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = qint64(yoe) + era * 400 + (m <= 2);
}

// m must be 1..12, as it indexes the table; datePart tests the month before calling this.
unsigned daysInMonth(qint64 y, unsigned m)
{
    static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0))
        return 29;
    return kDays[m - 1];
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads exactly N digits at s[i]; unrolled, as every cell of a date column
// comes through here.
template<int N>
inline bool digits(std::string_view s, size_t &i, unsigned &v)
{
    // On failure i and v stay untouched, so a caller can try another form from the same position.
    if (i + size_t(N) > s.size())
        return false;
    unsigned r = 0;
    for (int k = 0; k < N; ++k) {
        const unsigned c = unsigned(static_cast<unsigned char>(s[i + size_t(k)])) - '0';
        if (c > 9)
            return false;
        r = r * 10 + c;
    }
    v = r;
    i += size_t(N);
    return true;
}

std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// "yyyymmdd" at s[i], eight digits read at once; false when not eight digits.
inline bool compactDate(std::string_view s, size_t &i, unsigned &y, unsigned &m, unsigned &d)
{
    if (i + 8 > s.size())
        return false;
    quint64 v;
    // memcpy because the text may lie at any alignment.
    std::memcpy(&v, s.data() + i, 8);
    constexpr quint64 kHigh = 0xF0F0F0F0F0F0F0F0ULL, kZeros = 0x3030303030303030ULL;
    // every byte in '0'..'9': high nibble 3, and still 3 after adding 6
    if ((v & kHigh) != kZeros || ((v + 0x0606060606060606ULL) & kHigh) != kZeros)
        return false;
    v -= kZeros;
    if constexpr (Q_BYTE_ORDER != Q_LITTLE_ENDIAN)
        v = qbswap(v);
    // first text byte lowest: pairs of digits into bytes 0, 2, 4, 6
    v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFULL;
    y = unsigned(v & 0xFF) * 100 + unsigned((v >> 16) & 0xFF);
    m = unsigned((v >> 32) & 0xFF);
    d = unsigned(v >> 48);
    i += 8;
    return true;
}

bool datePart(std::string_view s, size_t &i, qint64 &jd)
{
    unsigned y, m, d;
    if (compactDate(s, i, y, m, d)) {
        // checked below
    } else if (!digits<4>(s, i, y)) {
        return false;
    } else if (i < s.size() && (s[i] == '-' || s[i] == '/')) {
        // The second separator must match the first: "2024-03/15" is refused.
        const char sep = s[i++];
        if (!digits<2>(s, i, m) || i >= s.size() || s[i] != sep)
            return false;
        ++i;
        if (!digits<2>(s, i, d))
            return false;
    } else if (!digits<2>(s, i, m) || !digits<2>(s, i, d)) {
        return false;
    }
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m))
        return false;
    jd = daysFromCivil(y, m, d) + kJulianDayOfEpoch;
    return true;
}

bool timePart(std::string_view s, size_t &i, qint64 &ms)
{
    unsigned h, mi, sec = 0, frac = 0;
    if (!digits<2>(s, i, h))
        return false;
    bool compact = true;
    if (i < s.size() && s[i] == ':') {
        compact = false;
        ++i;
    }
    if (!digits<2>(s, i, mi))
        return false;
    // Seconds are optional only with colons: "09:30" is accepted, "0930" is not.
    if (compact) {
        if (!digits<2>(s, i, sec))
            return false;
    } else if (i < s.size() && s[i] == ':') {
        ++i;
        if (!digits<2>(s, i, sec))
            return false;
    }
    // fraction: ".zzz" (any number of digits, milliseconds kept), or three
    // digits straight after the compact form
    if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
        ++i;
        if (i >= s.size() || !isDigit(s[i]))
            return false;
        int n = 0;
        while (i < s.size() && isDigit(s[i])) {
            if (n < 3)
                frac = frac * 10 + unsigned(s[i] - '0');
            ++n;
            ++i;
        }
        // Pads short fractions to milliseconds, so ".5" gives 500, while ".1239" was already cut
        // to 123.
        for (; n < 3; ++n)
            frac *= 10;
    } else if (compact && i + 3 <= s.size() && isDigit(s[i])) {
        if (!digits<3>(s, i, frac))
            return false;
    }
    if (h > 23 || mi > 59 || sec > 59)
        return false;
    ms = ((qint64(h) * 60 + mi) * 60 + sec) * 1000 + frac;
    return true;
}

inline char *put2(char *p, unsigned v)
{
    p[0] = char('0' + v / 10);
    p[1] = char('0' + v % 10);
    return p + 2;
}

// Writes exactly eight characters with no terminator.
char *putDate(char *p, qint64 jd)
{
    // 0001-01-01 .. 9999-12-31; also keeps the arithmetic below in range
    if (jd < 1721426 || jd > 5373484)
        return nullptr;
    qint64 y;
    unsigned m, d;
    civilFromDays(jd - kJulianDayOfEpoch, y, m, d);
    if (y < 1 || y > 9999)
        return nullptr;
    p = put2(p, unsigned(y / 100));
    p = put2(p, unsigned(y % 100));
    p = put2(p, m);
    return put2(p, d);
}

// Writes 7 characters, or 11 when there are milliseconds, again with no terminator: 34215007
// becomes "T093015.007".
char *putTime(char *p, qint64 ms)
{
    if (ms < 0 || ms >= DatasetTime::kMsPerDay)
        return nullptr;
    const unsigned frac = unsigned(ms % 1000);
    const unsigned secs = unsigned(ms / 1000);
    *p++ = 'T';
    p = put2(p, secs / 3600);
    p = put2(p, secs / 60 % 60);
    p = put2(p, secs % 60);
    if (frac) {
        *p++ = '.';
        *p++ = char('0' + frac / 100);
        p = put2(p, frac % 100);
    }
    return p;
}

} // namespace

namespace DatasetTime {

bool parseDate(std::string_view s, qint64 &julianDay)
{
    s = trimBlanks(s);
    size_t i = 0;
    if (!datePart(s, i, julianDay))
        return false;
    if (i == s.size())
        return true;
    // A time after the date must be valid, but its value is dropped. julianDay is already set by
    // then, so it counts only when the result is true.
    qint64 ignored;
    if (s[i] != 'T' && s[i] != 't' && s[i] != ' ')
        return false;
    ++i;
    if (!timePart(s, i, ignored))
        return false;
    if (i < s.size() && (s[i] == 'Z' || s[i] == 'z'))
        ++i;
    return i == s.size();
}

bool parseTime(std::string_view s, qint64 &msOfDay)
{
    s = trimBlanks(s);
    size_t i = 0;
    if (i < s.size() && (s[i] == 'T' || s[i] == 't'))
        ++i;
    if (!timePart(s, i, msOfDay))
        return false;
    return i == s.size();
}

bool parseDateTime(std::string_view s, qint64 &raw)
{
    s = trimBlanks(s);
    size_t i = 0;
    // ms stays 0 when the text holds only a date, which therefore means midnight.
    qint64 jd, ms = 0;
    if (!datePart(s, i, jd))
        return false;
    if (i < s.size()) {
        if (s[i] != 'T' && s[i] != 't' && s[i] != ' ')
            return false;
        ++i;
        if (!timePart(s, i, ms))
            return false;
        if (i < s.size() && (s[i] == 'Z' || s[i] == 'z'))
            ++i;
        if (i != s.size())
            return false;
    }
    raw = jd * kMsPerDay + ms;
    return true;
}

char *writeDate(char *dst, qint64 julianDay) { return putDate(dst, julianDay); }

char *writeTime(char *dst, qint64 msOfDay) { return putTime(dst, msOfDay); }

char *writeDateTime(char *dst, qint64 raw)
{
    qint64 jd = raw / kMsPerDay;
    qint64 ms = raw % kMsPerDay;
    // The remainder of a negative value is negative, so a day is borrowed to bring ms into
    // 0..kMsPerDay-1; raw -1 becomes day -1 with ms kMsPerDay-1, which putDate then refuses.
    if (ms < 0) {
        ms += kMsPerDay;
        --jd;
    }
    char *p = putDate(dst, jd);
    return p ? putTime(p, ms) : nullptr;
}

} // namespace DatasetTime
