/*
 * Supplies scalar functions that translated statements call inside SQLite, along with the date
 * arithmetic behind them as plain C++. registerFunctions binds the callbacks to a connection; the
 * date callbacks unpack their arguments, read date text through parseDateTime into UTC-labelled
 * moments, call a public helper and hand text or an integer back. The like and instr callbacks
 * touch no dates and limit the work of a single call. The one piece of changeable state is the
 * fixed moment, set by setFixedNow and consulted by now(), which the clock functions go through.
 */
#include "sql_functions.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace devsql {
namespace {

// Date-times are kept as naive wall-clock values; UTC avoids daylight-saving
// gaps in the arithmetic.
QDateTime naive(const QDate &d, const QTime &t) { return QDateTime(d, t, Qt::UTC); }

// Invalid while the real clock is in use. A valid value replaces it in now(), and with that in
// tsql_getdate and dev_anniversary.
QDateTime g_fixedNow;

// Reads minDigits to maxDigits ASCII digits starting at i. Position and result change on success
// only, so a failed call leaves i where it was. Digits past the maximum stay for the caller: with
// a maximum of 2, "123" gives 12 and i stops at the 3.
bool readInt(QStringView s, qsizetype &i, int minDigits, int maxDigits, int *out)
{
    qsizetype j = i;
    int v = 0;
    // isDigit() also accepts digits of other scripts, for which subtracting '0' gives no digit
    // value; the bound of 128 shuts them out. The callers here ask for at most 9 digits, so v
    // stays within an int.
    while (j < s.size() && j - i < maxDigits && s[j].isDigit() && s[j].unicode() < 128) {
        v = v * 10 + (s[j].unicode() - '0');
        ++j;
    }
    if (j - i < minDigits)
        return false;
    *out = v;
    i = j;
    return true;
}

// Division that rounds down, where C++ rounds towards zero: floorDiv(-1, 7) is -1, not 0. dateDiff
// relies on it, as units before its reference point must be as long as those after it.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

QString textArg(sqlite3_value *v)
{
    // The text call comes before the byte count because it may convert the value to UTF-8, and the
    // count must be that of the converted text. SQL NULL becomes a null QString.
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
}

void resultText(sqlite3_context *ctx, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call; utf8 is destroyed when the
    // function returns.
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// SQL NULL and text that is no date both give false, which lets the callbacks answer either with
// NULL. The outputs are untouched then.
bool dateArg(sqlite3_value *v, QDateTime *out, bool *hasTime = nullptr)
{
    if (sqlite3_value_type(v) == SQLITE_NULL)
        return false;
    return parseDateTime(textArg(v), out, hasTime);
}

void fnConvert(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // Negative values mean "no style" and "no length" to convertText. A NULL argument reads as 0,
    // which matches no style and cuts nothing.
    const int style = argc > 1 ? sqlite3_value_int(argv[1]) : -1;
    const int length = argc > 2 ? sqlite3_value_int(argv[2]) : -1;
    resultText(ctx, convertText(textArg(argv[0]), style, length));
}

void fnDateDiff(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    QDateTime a, b;
    if (!dateArg(argv[1], &a) || !dateArg(argv[2], &b)) {
        sqlite3_result_null(ctx);
        return;
    }
    // Counts from the second argument to the third, so the result is negative when the third is
    // earlier.
    sqlite3_result_int64(ctx, dateDiff(textArg(argv[0]), a, b));
}

void fnDateAdd(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    QDateTime d;
    bool hasTime = false;
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL || !dateArg(argv[2], &d, &hasTime)) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString unit = textArg(argv[0]);
    const QDateTime r = dateAdd(unit, sqlite3_value_int64(argv[1]), d);
    // The result keeps the form of its input unless a time unit needs the longer one: '2024-03-05'
    // plus 1 day gives '2024-03-06', plus 1 hour gives '2024-03-05 01:00:00'.
    const bool timeUnit = unit == u"hour" || unit == u"minute" || unit == u"second";
    resultText(ctx, hasTime || timeUnit ? dateTimeText(r) : dateText(r.date()));
}

void fnDatePart(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    QDateTime d;
    if (!dateArg(argv[1], &d)) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString unit = textArg(argv[0]);
    qint64 v = 0;
    // Unit names are matched in lower case. May lies in quarter (5 - 1) / 3 + 1 = 2. The week is
    // the number of Sundays reached since 1 January plus one: 1 January is in week 1 whatever its
    // weekday, and Sunday 2024-01-07 begins week 2.
    if (unit == u"year")
        v = d.date().year();
    else if (unit == u"quarter")
        v = (d.date().month() - 1) / 3 + 1;
    else if (unit == u"month")
        v = d.date().month();
    else if (unit == u"day")
        v = d.date().day();
    else if (unit == u"week")
        v = dateDiff(QStringLiteral("week"), naive(QDate(d.date().year(), 1, 1), QTime(0, 0)), d) + 1;
    else if (unit == u"weekday")
        v = d.date().dayOfWeek() % 7 + 1;  // Sunday = 1
    else if (unit == u"hour")
        v = d.time().hour();
    else if (unit == u"minute")
        v = d.time().minute();
    else if (unit == u"second")
        v = d.time().second();
    else {
        // An unknown unit gives NULL here, whereas dateDiff and dateAdd take it as seconds.
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int64(ctx, v);
}

void fnGetDate(sqlite3_context *ctx, int, sqlite3_value **)
{
    resultText(ctx, dateTimeText(now()));
}

void fnAnniversary(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    QDateTime d;
    if (!dateArg(argv[0], &d)) {
        sqlite3_result_null(ctx);
        return;
    }
    // The time part of the argument is ignored, and today comes from now(), so a fixed clock moves
    // this result too.
    resultText(ctx, dateText(nextAnniversary(d.date(), now().date())));
}

// LIKE and instr() run inside one step of a statement, where its time
// budget cannot stop them: their work is bounded instead.

// SQLite's matcher tries a pattern with a '%' at every position of the text:
// text bytes times pattern bytes. Past this (a few tenths of a second) the
// statement ends with a message.
constexpr qint64 kLikeWork = 200'000'000;

// The one character of an ESCAPE text; false unless it is exactly one.
bool escapeChar(const unsigned char *text, int bytes, unsigned *out)
{
    if (bytes <= 0)
        return false;
    const unsigned lead = text[0];
    // The lead byte gives the length of the UTF-8 sequence. A continuation byte (0x80 to 0xbf)
    // gives 0, which cannot equal bytes and is refused below.
    const int length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 0;
    if (length != bytes)
        return false;
    // The mask keeps the payload bits of the lead byte: 0x1f, 0x0f or 0x07 for two, three or four
    // bytes. The euro sign E2 82 AC goes through 0x2 and 0x82 to 0x20ac, the code point
    // sqlite3_strlike expects.
    unsigned c = length == 1 ? lead : lead & (0x3fu >> (length - 1));
    for (int i = 1; i < length; ++i)
        c = (c << 6) | (text[i] & 0x3fu);
    *out = c;
    return true;
}

// like(pattern, text[, escape]) as SQLite's own (case-insensitive for
// ASCII, '%', '_'), with its pattern length limit and a bound on its work.
void fnLike(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const auto *pattern = sqlite3_value_text(argv[0]);
    const int patternBytes = sqlite3_value_bytes(argv[0]);
    // Passing -1 reads the connection's limit without changing it.
    if (patternBytes > sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
        sqlite3_result_error(ctx, "LIKE 的匹配模式太长", -1);
        return;
    }
    unsigned escape = 0;
    if (argc == 3) {
        const auto *e = sqlite3_value_text(argv[2]);
        // Returning without a result leaves SQLite's default, NULL. The same holds for a NULL
        // pattern or text below.
        if (!e)
            return;
        if (!escapeChar(e, sqlite3_value_bytes(argv[2]), &escape)) {
            sqlite3_result_error(ctx, "ESCAPE 只能是一个字符", -1);
            return;
        }
    }
    const auto *text = sqlite3_value_text(argv[1]);
    if (!pattern || !text)
        return;
    const qint64 textBytes = sqlite3_value_bytes(argv[1]);
    // Without a '%' there is no retry at later positions, so the product would overstate the work.
    // The product is taken in 64 bits, and an escaped '%' counts as well. A 50-byte pattern is let
    // through for texts of up to 4,000,000 bytes.
    if (std::memchr(pattern, '%', size_t(patternBytes)) && textBytes * patternBytes > kLikeWork) {
        sqlite3_result_error(ctx, "LIKE 所比较的文本太长，请缩短查找内容或文本", -1);
        return;
    }
    // sqlite3_strlike returns 0 for a match, and an escape of 0 means there is no escape
    // character.
    sqlite3_result_int(ctx, sqlite3_strlike(reinterpret_cast<const char *>(pattern), reinterpret_cast<const char *>(text), escape)
                                == 0);
}

// instr(haystack, needle) as SQLite's own (characters for text, bytes when
// both are blobs), searched in linear time.
void fnInstr(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int typeHaystack = sqlite3_value_type(argv[0]);
    const int typeNeedle = sqlite3_value_type(argv[1]);
    if (typeHaystack == SQLITE_NULL || typeNeedle == SQLITE_NULL)
        return;
    // A blob paired with text is read as text, so the position is then counted in characters.
    const bool isText = !(typeHaystack == SQLITE_BLOB && typeNeedle == SQLITE_BLOB);
    const auto *haystack = static_cast<const unsigned char *>(isText ? sqlite3_value_text(argv[0]) : sqlite3_value_blob(argv[0]));
    const auto *needle = static_cast<const unsigned char *>(isText ? sqlite3_value_text(argv[1]) : sqlite3_value_blob(argv[1]));
    // Sizes are read after the pointers, since fetching text can convert the value and change its
    // byte count.
    const size_t haystackBytes = size_t(sqlite3_value_bytes(argv[0]));
    const size_t needleBytes = size_t(sqlite3_value_bytes(argv[1]));
    // An empty needle is found at position 1, even in an empty haystack. This has to precede the
    // pointer test, because an empty blob comes back as a null pointer and would count as not
    // found.
    if (needleBytes == 0) {
        sqlite3_result_int(ctx, 1);
        return;
    }
    if (!haystack || !needle) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    size_t from = 0;
    for (;;) {
        // The bound on from ends the search once the last byte has been passed over.
        const void *hit = from < haystackBytes ? memmem(haystack + from, haystackBytes - from, needle, needleBytes) : nullptr;
        if (!hit) {
            sqlite3_result_int(ctx, 0);
            return;
        }
        const size_t at = size_t(static_cast<const unsigned char *>(hit) - haystack);
        if (isText && (haystack[at] & 0xc0) == 0x80) {
            from = at + 1; // inside a character: not a match of whole characters
            continue;
        }
        // Counts the characters before the hit by leaving out continuation bytes. In the text
        // "é=a" (C3 A9 3D 61) the "a" is at byte offset 3 and gets position 3; with both arguments
        // as blobs it would get 4.
        qint64 position = 1;
        for (size_t i = 0; i < at; ++i)
            position += !isText || (haystack[i] & 0xc0) != 0x80;
        sqlite3_result_int64(ctx, position);
        return;
    }
}

} // namespace

QDateTime now()
{
    if (g_fixedNow.isValid())
        return g_fixedNow;
    const QDateTime local = QDateTime::currentDateTime();
    const QTime t = local.time();
    // The local wall-clock reading is relabelled as UTC, not converted, and cut to the whole
    // seconds that dateTimeText can store. A fixed moment is returned as it was set, milliseconds
    // included.
    return naive(local.date(), QTime(t.hour(), t.minute(), t.second()));
}

void setFixedNow(const QDateTime &moment)
{
    // Takes over the date and time fields as they read and drops the moment's own zone: 14:30
    // stays 14:30.
    g_fixedNow = moment.isValid() ? naive(moment.date(), moment.time()) : QDateTime();
}

// The whole trimmed text must be used up, and both outputs are written on success only. hasTime
// tells whether a time was written, not whether it differs from midnight: "2024-03-05 00:00:00"
// sets it.
bool parseDateTime(QStringView text, QDateTime *out, bool *hasTime)
{
    const QStringView s = text.trimmed();
    qsizetype i = 0;
    int y = 0, m = 0, d = 0;
    const bool compact = s.size() == 8 && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (compact) {
        // yyyyMMdd
        if (!readInt(s, i, 8, 8, &y))
            return false;
        // For 20240305 the day is 5, then 202403 % 100 gives month 3. The year is reduced last
        // because the other two are taken from the full number.
        d = y % 100;
        m = (y / 100) % 100;
        y /= 10000;
    } else {
        if (!readInt(s, i, 4, 4, &y) || i >= s.size())
            return false;
        // The first separator must come again between month and day: "2024/3/5" is read,
        // "2024-3/5" is refused.
        const QChar sep = s[i];
        if (sep != u'-' && sep != u'/' && sep != u'.')
            return false;
        ++i;
        if (!readInt(s, i, 1, 2, &m) || i >= s.size() || s[i] != sep)
            return false;
        ++i;
        if (!readInt(s, i, 1, 2, &d))
            return false;
    }
    // readInt checks digit counts, not ranges. QDate rejects month 13 or 2023-02-29, and QTime
    // below rejects hour 24.
    const QDate date(y, m, d);
    if (!date.isValid())
        return false;
    int hh = 0, mi = 0, ss = 0, ms = 0;
    bool timePart = false;
    if (i < s.size()) {
        if (s[i] != u' ' && s[i] != u'T')
            return false;
        ++i;
        while (i < s.size() && s[i] == u' ')
            ++i;
        if (!readInt(s, i, 1, 2, &hh) || i >= s.size() || s[i] != u':')
            return false;
        ++i;
        if (!readInt(s, i, 1, 2, &mi))
            return false;
        if (i < s.size() && s[i] == u':') {
            ++i;
            if (!readInt(s, i, 1, 2, &ss))
                return false;
            if (i < s.size() && s[i] == u'.') {
                ++i;
                // The digit count scales the fraction to milliseconds: "5" becomes 500, and
                // "1234567" is cut, not rounded, to 123. A tenth digit stays unread and fails the
                // test for the end of the text.
                const qsizetype start = i;
                int frac = 0;
                if (!readInt(s, i, 1, 9, &frac))
                    return false;
                int digits = int(i - start);
                while (digits > 3) {
                    frac /= 10;
                    --digits;
                }
                while (digits < 3) {
                    frac *= 10;
                    ++digits;
                }
                ms = frac;
            }
        }
        // Any rest, such as a zone suffix "Z" or "+08:00", makes the text invalid.
        if (i != s.size())
            return false;
        timePart = true;
    }
    const QTime time(hh, mi, ss, ms);
    if (!time.isValid())
        return false;
    *out = naive(date, time);
    if (hasTime)
        *hasTime = timePart;
    return true;
}

QString dateText(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

QString dateTimeText(const QDateTime &dt) { return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

QString convertText(const QString &value, int style, int length)
{
    QString r = value;
    QDateTime dt;
    if (style >= 0 && parseDateTime(value, &dt)) {
        // Stays null for a style not listed, so that r keeps the input text.
        const char *format = nullptr;
        switch (style) {
        case 23: format = "yyyy-MM-dd"; break;
        case 20: case 120: format = "yyyy-MM-dd HH:mm:ss"; break;
        case 21: case 25: case 121: format = "yyyy-MM-dd HH:mm:ss.zzz"; break;
        case 126: format = "yyyy-MM-ddTHH:mm:ss"; break;
        case 8: case 24: case 108: format = "HH:mm:ss"; break;
        case 102: format = "yyyy.MM.dd"; break;
        case 2: format = "yy.MM.dd"; break;
        case 111: format = "yyyy/MM/dd"; break;
        case 11: format = "yy/MM/dd"; break;
        case 112: format = "yyyyMMdd"; break;
        case 12: format = "yyMMdd"; break;
        case 101: format = "MM/dd/yyyy"; break;
        case 103: format = "dd/MM/yyyy"; break;
        case 104: format = "dd.MM.yyyy"; break;
        case 105: format = "dd-MM-yyyy"; break;
        case 110: format = "MM-dd-yyyy"; break;
        default: break;
        }
        if (format)
            r = dt.toString(QLatin1String(format));
    }
    // The cut applies to unformatted text too. '2024-03-05 14:30:00' with style 120 and length 10
    // comes out as '2024-03-05'.
    if (length > 0 && r.size() > length)
        r.truncate(length);
    return r;
}

// What counts is the boundary crossed, not the time elapsed: 23:59 to 00:01 the next morning is
// one day, and 31 December to 1 January is one year. Swapping a and b flips the sign.
qint64 dateDiff(const QString &unit, const QDateTime &a, const QDateTime &b)
{
    const QDate da = a.date();
    const QDate db = b.date();
    if (unit == u"day" || unit == u"weekday")
        return da.daysTo(db);
    if (unit == u"week") {
        // A known Sunday serves as origin, so numbering weeks from it puts each boundary between
        // Saturday and Sunday. Saturday 2024-03-09 to Sunday 2024-03-10 gives 1; from that Sunday
        // to the next Saturday gives 0.
        static const qint64 sunday = QDate(1900, 1, 7).toJulianDay();
        return floorDiv(db.toJulianDay() - sunday, 7) - floorDiv(da.toJulianDay() - sunday, 7);
    }
    if (unit == u"month")
        return qint64(db.year() - da.year()) * 12 + (db.month() - da.month());
    // November 2023 to February 2024 gives 1 * 4 + (0 - 3) = 1.
    if (unit == u"quarter")
        return qint64(db.year() - da.year()) * 4 + ((db.month() - 1) / 3 - (da.month() - 1) / 3);
    if (unit == u"year")
        return db.year() - da.year();
    // Moments from parseDateTime and now() are labelled UTC, so whole hours and minutes since the
    // epoch fall on wall-clock ones. Flooring keeps moments before 1970 right: -500 ms belongs to
    // second -1.
    const qint64 sa = floorDiv(a.toMSecsSinceEpoch(), 1000);
    const qint64 sb = floorDiv(b.toMSecsSinceEpoch(), 1000);
    if (unit == u"hour")
        return floorDiv(sb, 3600) - floorDiv(sa, 3600);
    if (unit == u"minute")
        return floorDiv(sb, 60) - floorDiv(sa, 60);
    // Reached for "second" and for any unit name not matched above.
    return sb - sa;
}

QDateTime dateAdd(const QString &unit, qint64 n, const QDateTime &d)
{
    if (unit == u"day" || unit == u"weekday")
        return d.addDays(n);
    if (unit == u"week")
        return d.addDays(n * 7);
    // Qt moves to the last day when the target month is shorter: 2024-01-31 plus one month is
    // 2024-02-29. Quarters and years behave alike.
    if (unit == u"month")
        return d.addMonths(int(n));
    if (unit == u"quarter")
        return d.addMonths(int(n * 3));
    if (unit == u"year")
        return d.addYears(int(n));
    if (unit == u"hour")
        return d.addSecs(n * 3600);
    if (unit == u"minute")
        return d.addSecs(n * 60);
    return d.addSecs(n);
}

QDate nextAnniversary(const QDate &date, const QDate &from)
{
    auto inYear = [&date](int year) {
        QDate d(year, date.month(), date.day());
        // With a valid date this happens for 29 February alone, as other days exist in each year.
        if (!d.isValid())
            d = QDate(year, date.month(), 28);
        return d;
    };
    // An anniversary that falls on from itself counts. For 2020-02-29 seen from 2023-03-01,
    // 2023-02-28 has passed, so the result is 2024-02-29.
    QDate d = inYear(from.year());
    if (d < from)
        d = inYear(from.year() + 1);
    return d;
}

bool registerFunctions(sqlite3 *db)
{
    // args is part of a function's identity in SQLite, which is why like needs one entry for two
    // arguments and one for three.
    struct Def {
        const char *name;
        int args;
        bool deterministic;
        void (*fn)(sqlite3_context *, int, sqlite3_value **);
    };
    static const Def defs[] = {
        {"tsql_convert", 3, true, fnConvert},
        {"tsql_datediff", 3, true, fnDateDiff},
        {"tsql_dateadd", 3, true, fnDateAdd},
        {"tsql_datepart", 2, true, fnDatePart},
        {"tsql_getdate", 0, false, fnGetDate},
        {"dev_anniversary", 1, false, fnAnniversary},
        {"like", 2, true, fnLike},
        {"like", 3, true, fnLike},
        {"instr", 2, true, fnInstr},
    };
    for (const Def &def : defs) {
        // SQLITE_DETERMINISTIC allows SQLite to reuse a result for equal arguments. The two
        // functions that read the clock must not carry it.
        const int flags = SQLITE_UTF8 | (def.deterministic ? SQLITE_DETERMINISTIC : 0);
        if (sqlite3_create_function_v2(db, def.name, def.args, flags, nullptr, def.fn, nullptr, nullptr, nullptr)
            != SQLITE_OK)
            return false;
    }
    return true;
}

} // namespace devsql
