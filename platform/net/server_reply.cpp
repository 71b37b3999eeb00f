/*
 * Parses an answer shaped like {"r":[{...}]} and serves the members of that inner object by key.
 * The parser validates the whole body once and records values as byte ranges of it; text is
 * decoded on access, and strings with escapes get a cached copy. Body, members and cache live
 * together in Impl, so the views handed out depend on the reply staying alive.
 * ServerReply::parse() converts a body that is not UTF-8 and parses it again. takeUtf8() gives a
 * member's bytes away, after which lookups pass over it.
 */
#include "server_reply.h"

#include <QStringDecoder>
#include <simdjson.h>

#include <cmath>
#include <cstring>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// Only the function marked with the avx2 target uses these instructions, so the program still
// starts on processors without them; haveAvx2() decides at run time.
#define SERVER_REPLY_AVX2 1
#endif

namespace {

#ifdef SERVER_REPLY_AVX2
// The start of the scan below, 32 bytes a step, where the processor has the
// instructions: up to the first quote, backslash or control character from
// i, or to the last whole step before n. Bytes above 127 set nonAscii.
__attribute__((target("avx2"))) qsizetype plainRunEndAvx2(const char *p, qsizetype i, qsizetype n, bool &nonAscii)
{
    const __m256i quote = _mm256_set1_epi8('"');
    const __m256i backslash = _mm256_set1_epi8('\\');
    const __m256i control = _mm256_set1_epi8(0x1F);
    __m256i high = _mm256_setzero_si256();
    for (; i + 32 <= n; i += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i));
        // Gathers every byte seen; the top bits left at the end tell whether any was above 127,
        // with one test after the loop instead of one per step.
        high = _mm256_or_si256(high, x);
        const __m256i hit = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(x, quote), _mm256_cmpeq_epi8(x, backslash)),
                                            _mm256_cmpeq_epi8(_mm256_min_epu8(x, control), x));
        if (const unsigned mask = unsigned(_mm256_movemask_epi8(hit))) {
            // Bit k of the mask stands for byte k, so the count of trailing zeros is the distance
            // to the first hit: mask 0x28 gives 3.
            i += __builtin_ctz(mask);
            break;
        }
    }
    nonAscii = nonAscii || _mm256_movemask_epi8(high) != 0;
    // Stands either on the ending byte or with fewer than 32 bytes to go. plainRunEnd() carries on
    // from here in both cases and meets a hit again at once.
    return i;
}

bool haveAvx2()
{
    // A static local is initialised once, even with several threads arriving together, so the
    // processor is asked a single time.
    static const bool yes = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return yes;
}
#endif

enum class ValueType : quint8 { String, Number, True, False, Null, Object, Array };

// Offsets rather than pointers, so a span means the same in whatever buffer holds the body. In
// {"a":"xy"} the value has begin 6 and end 8, without its quotes.
struct Span {
    ValueType type = ValueType::Null;
    qsizetype begin = 0; // strings: first byte after the quote; others: first byte
    qsizetype end = 0;   // strings: the closing quote; others: one past the last byte
    bool escaped = false;
};

// Each level of nesting is a few nested calls; the limit keeps a body made of opening brackets
// from using up the stack.
constexpr int kMaxDepth = 512;

// Strict JSON over a byte buffer; values are recorded as spans of it.
class Parser {
public:
    Parser(const char *data, qsizetype size) : p(data), n(size) {}

    QString error;

    void skipWs()
    {
        while (pos < n) {
            const char c = p[pos];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
                ++pos;
            else
                break;
        }
    }
    bool atEnd() const { return pos >= n; }
    // A zero byte stands for the end. No JSON token starts with it, so callers can compare the
    // result without a bounds check.
    char peek() const { return pos < n ? p[pos] : '\0'; }
    bool consume(char c)
    {
        skipWs();
        if (pos < n && p[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }

    bool fail(const char *what)
    {
        // Keeps the first message, with the position where parsing stopped. Returning false lets
        // callers fail and leave in one statement.
        if (error.isEmpty())
            error = QStringLiteral("answer is not JSON: %1 at byte %2").arg(QLatin1String(what)).arg(pos);
        return false;
    }

    static bool isHex(char c)
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }

    // First byte at or after `from` that ends a run of plain string bytes: a
    // quote, a backslash or a control character; n when there is none. A
    // long member (the Base64 of a data set) is one such run: it is crossed
    // 32 or 16 bytes a step instead of byte by byte. Bytes above 127 on the
    // way, and some just after it, are noted in `nonAscii`.
    qsizetype plainRunEnd(qsizetype from)
    {
        qsizetype i = from;
#ifdef SERVER_REPLY_AVX2
        // short strings (keys, numbers as text) stay on the path below
        if (n - i >= 256 && haveAvx2())
            i = plainRunEndAvx2(p, i, n, nonAscii);
#endif
#ifdef __SSE2__
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i control = _mm_set1_epi8(0x1F);
        __m128i high = _mm_setzero_si128();
        for (; i + 16 <= n; i += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
            high = _mm_or_si128(high, x);
            // x <= 0x1F unsigned: min(x, 0x1F) == x
            const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash)),
                                             _mm_cmpeq_epi8(_mm_min_epu8(x, control), x));
            if (const int mask = _mm_movemask_epi8(hit)) {
                nonAscii = nonAscii || _mm_movemask_epi8(high) != 0;
                return i + __builtin_ctz(unsigned(mask));
            }
        }
        // The whole blocks held no ending byte. What they showed is noted here; the fewer than 16
        // bytes left are then checked one by one.
        nonAscii = nonAscii || _mm_movemask_epi8(high) != 0;
#endif
        for (; i < n; ++i) {
            // Unsigned matters: where char is signed, bytes above 127 would be negative and pass
            // for control characters.
            const unsigned char c = static_cast<unsigned char>(p[i]);
            if (c == '"' || c == '\\' || c < 0x20)
                return i;
            nonAscii = nonAscii || c >= 0x80;
        }
        return n;
    }

    // At the opening quote.
    bool parseString(Span &s)
    {
        ++pos;
        s.type = ValueType::String;
        s.begin = pos;
        s.escaped = false;
        // Each round crosses a plain run and then deals with the byte that stopped it. Escapes are
        // checked but not decoded; `escaped` tells readers that the span needs unescape() first.
        for (;;) {
            pos = plainRunEnd(pos);
            if (pos >= n)
                return fail("unterminated string");
            const char c = p[pos];
            if (c == '"') {
                s.end = pos;
                ++pos;
                return true;
            }
            if (c != '\\')
                return fail("control character in a string");
            s.escaped = true;
            if (pos + 1 >= n)
                return fail("unfinished escape");
            const char e = p[pos + 1];
            if (e == 'u') {
                // The escape takes six bytes, pos to pos + 5, and the bounds test comes first so
                // that the digits are read only when present.
                if (pos + 5 >= n || !isHex(p[pos + 2]) || !isHex(p[pos + 3]) || !isHex(p[pos + 4]) || !isHex(p[pos + 5]))
                    return fail("bad \\u escape");
                pos += 6;
            } else if (e == '"' || e == '\\' || e == '/' || e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't') {
                pos += 2;
            } else {
                return fail("bad escape");
            }
        }
    }

    // Checks the form alone and computes no value, so the digits stay as they were sent and the
    // accessors decide how to convert them.
    bool parseNumber(Span &s)
    {
        s.type = ValueType::Number;
        s.begin = pos;
        if (peek() == '-')
            ++pos;
        // A leading zero ends the whole part: in 012 the number stops after the 0, and the caller
        // then fails on the 1 where it expects a comma or a bracket.
        if (peek() == '0') {
            ++pos;
        } else if (peek() >= '1' && peek() <= '9') {
            while (peek() >= '0' && peek() <= '9')
                ++pos;
        } else {
            return fail("bad number");
        }
        if (peek() == '.') {
            ++pos;
            if (!(peek() >= '0' && peek() <= '9'))
                return fail("bad number");
            while (peek() >= '0' && peek() <= '9')
                ++pos;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++pos;
            if (peek() == '+' || peek() == '-')
                ++pos;
            if (!(peek() >= '0' && peek() <= '9'))
                return fail("bad number");
            while (peek() >= '0' && peek() <= '9')
                ++pos;
        }
        s.end = pos;
        return true;
    }

    bool parseLiteral(Span &s, const char *word, ValueType t)
    {
        const qsizetype len = qsizetype(strlen(word));
        // The length is tested first so that memcmp stays inside the buffer. A longer word such as
        // "truex" passes here and fails in the caller at the x.
        if (n - pos < len || memcmp(p + pos, word, size_t(len)) != 0)
            return fail("unexpected character");
        s.type = t;
        s.begin = pos;
        pos += len;
        s.end = pos;
        return true;
    }

    // Any value; containers are validated and recorded as their whole span.
    bool parseValue(Span &s, int depth)
    {
        skipWs();
        if (atEnd())
            return fail("unexpected end");
        switch (p[pos]) {
        case '"':
            return parseString(s);
        case '{':
        case '[': {
            // The root object's body has depth 1 and each container adds one, so 512 levels are
            // accepted and the 513th is refused.
            if (depth >= kMaxDepth)
                return fail("nesting too deep");
            const bool obj = p[pos] == '{';
            s.type = obj ? ValueType::Object : ValueType::Array;
            s.begin = pos;
            if (!(obj ? skipObjectBody(depth + 1) : skipArrayBody(depth + 1)))
                return false;
            // The span takes in both brackets, which lets stringList() parse an array again from
            // its span alone.
            s.end = pos;
            return true;
        }
        case 't':
            return parseLiteral(s, "true", ValueType::True);
        case 'f':
            return parseLiteral(s, "false", ValueType::False);
        case 'n':
            return parseLiteral(s, "null", ValueType::Null);
        default:
            // Everything not matched above lands here, so a stray letter is reported as a bad
            // number.
            return parseNumber(s);
        }
    }

    // At '{'; calls onMember(keySpan, valueSpan) for every member.
    template <typename F>
    bool parseObjectBody(int depth, F &&onMember)
    {
        ++pos;
        skipWs();
        if (peek() == '}') {
            ++pos;
            return true;
        }
        for (;;) {
            skipWs();
            if (peek() != '"')
                return fail("member name expected");
            Span key;
            if (!parseString(key))
                return false;
            if (!consume(':'))
                return fail("':' expected");
            Span val;
            // The callback has to consume the value and leave pos right behind it, because the
            // comma or the closing brace is looked for there.
            if (!onMember(key, val, depth))
                return false;
            skipWs();
            if (peek() == ',') {
                ++pos;
                // The next round insists on a name, so a comma before the closing brace, as in
                // {"a":1,}, is an error.
                continue;
            }
            if (peek() == '}') {
                ++pos;
                return true;
            }
            return fail("',' or '}' expected");
        }
    }

    template <typename F>
    bool parseArrayBody(int depth, F &&onElement)
    {
        ++pos;
        skipWs();
        if (peek() == ']') {
            ++pos;
            return true;
        }
        // The callback gets the index so that it can treat one element differently, as
        // Impl::parse() does with element 0. It too must leave pos right behind the element.
        for (int index = 0;; ++index) {
            if (!onElement(index, depth))
                return false;
            skipWs();
            if (peek() == ',') {
                ++pos;
                continue;
            }
            if (peek() == ']') {
                ++pos;
                return true;
            }
            return fail("',' or ']' expected");
        }
    }

    bool skipObjectBody(int depth)
    {
        // The spans are thrown away, but going back through parseValue() gives nested containers
        // the same strict check and the same depth count.
        return parseObjectBody(depth, [this](const Span &, Span &val, int d) { return parseValue(val, d); });
    }
    bool skipArrayBody(int depth)
    {
        return parseArrayBody(depth, [this](int, int d) {
            Span s;
            return parseValue(s, d);
        });
    }

    const char *p;
    qsizetype n;
    qsizetype pos = 0;
    // A byte above 127 was seen (in a string, or the byte-order mark).
    // Outside strings such a byte fails the parse, so a parsed body without
    // one is ASCII.
    bool nonAscii = false;
};

void appendUtf8(std::string &out, char32_t cp)
{
    // Splits the code point into groups of six bits behind a length mark: U+4E2D becomes the bytes
    // E4 B8 AD. unescape() has replaced lone surrogates before it calls this.
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

// Relies on parseString() having checked the four digits: whatever is not 0-9 or a-f is taken for
// A-F.
unsigned hex4(const char *s)
{
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = s[i];
        v <<= 4;
        if (c >= '0' && c <= '9')
            v |= unsigned(c - '0');
        else if (c >= 'a' && c <= 'f')
            v |= unsigned(c - 'a' + 10);
        else
            v |= unsigned(c - 'A' + 10);
    }
    return v;
}

// Decodes a validated string span that contains escapes. A lone surrogate
// becomes U+FFFD.
std::string unescape(const char *s, qsizetype len)
{
    std::string out;
    out.reserve(size_t(len));
    qsizetype i = 0;
    while (i < len) {
        const char c = s[i];
        if (c != '\\') {
            out.push_back(c);
            ++i;
            continue;
        }
        // In range without a test, since a validated span cannot end in the middle of an escape.
        const char e = s[i + 1];
        i += 2;
        switch (e) {
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
            char32_t cp = hex4(s + i);
            i += 4;
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                if (i + 6 <= len && s[i] == '\\' && s[i + 1] == 'u') {
                    const unsigned lo = hex4(s + i + 2);
                    if (lo >= 0xDC00 && lo <= 0xDFFF) {
                        // Joins ten bits from each half: D83D and DE00 give 0x10000 + 0xF400 +
                        // 0x200 = U+1F600.
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                        i += 6;
                    } else {
                        cp = 0xFFFD;
                    }
                } else {
                    cp = 0xFFFD;
                }
            } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                cp = 0xFFFD;
            }
            appendUtf8(out, cp);
            break;
        }
        default: out.push_back(e); break; // '"', '\\', '/'
        }
    }
    return out;
}

} // namespace

// From this capacity on a body, or its unescaped copy, counts as large. What
// reading a large answer freed on its way (the socket's blocks, the copies
// made while it arrived) lies in the allocator's free lists, resident until
// trimmed: worth a walk of every heap after a large answer only.
constexpr qsizetype kLargeBytes = qsizetype(4) << 20;

// The state of one reply. The spans in `members` index into `body`, so the body must not be
// replaced or resized once it is parsed.
struct ServerReply::Impl {
    ~Impl()
    {
        // only a body no one else shares is freed here
        bool large = body.isDetached() && body.capacity() >= kLargeBytes;
        for (const auto &d : decoded)
            large = large || d.second.capacity() >= size_t(kLargeBytes);
        if (!large)
            return;
        // Freed by hand because members are destroyed only after the destructor's body has run; by
        // then the trim below would have missed them.
        body = QByteArray();
        decoded.clear();
#ifdef __GLIBC__
        malloc_trim(0); // every heap: the worker's that read the answer too
#endif
    }

    QByteArray body;
    QString error;
    QString rootKey;
    bool valid = false;
    bool nonAscii = false; // parse() met a byte above 127 (a parse that stopped early saw only some)
    struct Member {
        QString key;
        Span value;
        bool spent = false; // handed over by takeUtf8
    };
    std::vector<Member> members;
    // Mutable because const reads fill it, so even those must not run on one reply from several
    // threads at once. Growing the map leaves its strings in place, and views given out earlier
    // stay valid.
    mutable std::unordered_map<size_t, std::string> decoded; // member index -> unescaped text

    const Member *find(QStringView key) const
    {
        // The first unspent member of the name wins. If a name occurs twice, the second one is
        // found after takeUtf8() has spent the first.
        for (const Member &m : members)
            if (!m.spent && m.key == key)
                return &m;
        return nullptr;
    }

    QString keyText(const Span &s) const
    {
        const char *b = body.constData() + s.begin;
        if (!s.escaped)
            return QString::fromUtf8(b, s.end - s.begin);
        const std::string u = unescape(b, s.end - s.begin);
        return QString::fromUtf8(u.data(), qsizetype(u.size()));
    }

    std::string_view stringView(const Member &m) const
    {
        const char *b = body.constData() + m.value.begin;
        const qsizetype len = m.value.end - m.value.begin;
        if (!m.value.escaped)
            return std::string_view(b, size_t(len));
        // The cache key is the member's position, worked out from its address; `m` must therefore
        // be an element of `members` and not a copy.
        const size_t idx = size_t(&m - members.data());
        auto it = decoded.find(idx);
        if (it == decoded.end())
            it = decoded.emplace(idx, unescape(b, len)).first;
        return it->second;
    }

    QString textOf(const Member &m) const
    {
        if (m.value.type == ValueType::String) {
            const std::string_view v = stringView(m);
            return QString::fromUtf8(v.data(), qsizetype(v.size()));
        }
        // Other kinds are given as they stand in the body: 57 as "57", null as "null", an array
        // with its brackets.
        return QString::fromLatin1(body.constData() + m.value.begin, m.value.end - m.value.begin);
    }

    // Parses `body`; nonAscii tells whether it held a byte above 127.
    void parse()
    {
        const char *data = body.constData();
        qsizetype size = body.size();
        Parser ps(data, size);
        // Copies the parser's flag out on every return below, the early ones included. Declared
        // after the parser, it is destroyed first and still finds it alive.
        struct NoteBytes {
            const Parser &ps;
            bool &out;
            ~NoteBytes() { out = ps.nonAscii; }
        } noteBytes{ps, nonAscii};
        // A leading UTF-8 byte-order mark is tolerated.
        if (size >= 3 && memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
            ps.pos = 3;
            // Counts as a byte above 127, so ServerReply::parse() checks the encoding of such a
            // body instead of taking the ASCII shortcut.
            ps.nonAscii = true;
        }
        ps.skipWs();
        if (ps.peek() != '{') {
            error = ps.atEnd() ? QStringLiteral("empty answer") : QStringLiteral("answer is not a JSON object");
            return;
        }
        bool shapeOk = false;
        QString shapeError;
        int memberIndex = 0;
        const bool parsed = ps.parseObjectBody(1, [&](const Span &key, Span &val, int depth) {
            // Only the first member carries the data; later ones are validated and dropped.
            if (memberIndex++ != 0)
                return ps.parseValue(val, depth);
            rootKey = keyText(key);
            ps.skipWs();
            if (ps.peek() != '[') {
                // Noted but not yet an error: parsing goes on, and if the rest turns out not to be
                // JSON, that message is reported instead.
                shapeError = QStringLiteral("first member of the answer is not an array");
                return ps.parseValue(val, depth);
            }
            return ps.parseArrayBody(depth + 1, [&](int index, int d) {
                ps.skipWs();
                // Elements after the first are checked for syntax and otherwise ignored.
                if (index != 0 || ps.peek() != '{') {
                    if (index == 0)
                        shapeError = QStringLiteral("element 0 of the answer array is not an object");
                    Span s;
                    return ps.parseValue(s, d);
                }
                shapeOk = true;
                return ps.parseObjectBody(d + 1, [&](const Span &k, Span &v, int dd) {
                    if (!ps.parseValue(v, dd))
                        return false;
                    members.push_back(Member{keyText(k), v});
                    return true;
                });
            });
        });
        // A syntax error far down the body also voids the members gathered before it, so a broken
        // answer never yields part of its data.
        if (!parsed) {
            error = ps.error;
            members.clear();
            return;
        }
        ps.skipWs();
        // The root object must be the whole body: {"r":[{}]} x fails here, while white space at
        // the end is fine.
        if (!ps.atEnd()) {
            error = QStringLiteral("answer is not JSON: trailing text at byte %1").arg(ps.pos);
            members.clear();
            return;
        }
        if (memberIndex == 0) {
            error = QStringLiteral("answer object is empty");
            return;
        }
        if (!shapeOk) {
            // No shape error was noted when the element callback never ran, which is the case
            // {"r":[]}.
            error = shapeError.isEmpty() ? QStringLiteral("answer array is empty") : shapeError;
            members.clear();
            return;
        }
        valid = true;
    }
};

ServerReply::ServerReply() : d(std::make_unique<Impl>())
{
    d->error = QStringLiteral("no answer");
}

// Defined here because Impl is complete only in this file, and destroying it needs the full type.
ServerReply::~ServerReply() = default;
ServerReply::ServerReply(ServerReply &&other) noexcept = default;
ServerReply &ServerReply::operator=(ServerReply &&other) noexcept = default;

ServerReply ServerReply::parse(QByteArray body)
{
    ServerReply r;
    r.d->error.clear();
    // Moved in so that the reply holds the bytes without a copy; takeUtf8() later hands out
    // writable memory of this very buffer.
    r.d->body = std::move(body);
    r.d->parse();
    // A usable answer read without a byte above 127 is ASCII, hence UTF-8:
    // the usual answer needs no second pass over its bytes.
    if ((r.d->valid && !r.d->nonAscii) || simdjson::validate_utf8(r.d->body.constData(), size_t(r.d->body.size())))
        return r;
    // Answers are meant to be ASCII; anything else is read the way a Chinese
    // Windows machine reads 8-bit text, and parsed again.
    QStringDecoder dec("GB18030");
    const QByteArray raw = std::move(r.d->body);
    // Latin-1 maps every byte to a character, so there is text to parse even where Qt offers no
    // GB18030 decoder.
    const QString text = dec.isValid() ? dec.decode(raw) : QString::fromLatin1(raw);
    // Nothing of the first parse is reused: the second byte of a GB18030 character may be 0x5C,
    // which the parser took for a backslash. In the converted text such bytes no longer occur
    // inside a character.
    ServerReply again;
    again.d->error.clear();
    again.d->body = text.toUtf8();
    again.d->parse();
    return again;
}

ServerReply ServerReply::failure(const QString &errorText)
{
    ServerReply r;
    // An empty text is replaced, so a failed reply always has something to show.
    r.d->error = errorText.isEmpty() ? QStringLiteral("no answer") : errorText;
    return r;
}

// A moved-from reply has no Impl. Testing d here lets the accessors that ask isValid() first treat
// it like a reply without an answer.
bool ServerReply::isValid() const { return d && d->valid; }
QString ServerReply::errorText() const { return d ? d->error : QStringLiteral("no answer"); }
QString ServerReply::rootKey() const { return d ? d->rootKey : QString(); }

bool ServerReply::has(QStringView key) const
{
    return isValid() && d->find(key) != nullptr;
}

QStringList ServerReply::keys() const
{
    QStringList out;
    if (isValid())
        for (const auto &m : d->members)
            if (!m.spent)
                out << m.key;
    return out;
}

QString ServerReply::text(QStringView key, bool *found) const
{
    const Impl::Member *m = isValid() ? d->find(key) : nullptr;
    // Tells a missing key from an empty string, since both return empty text.
    if (found)
        *found = m != nullptr;
    return m ? d->textOf(*m) : QString();
}

qint64 ServerReply::int64Value(QStringView key, bool *ok) const
{
    bool found = false;
    // Going through text() makes 57 and "57" read alike, with blanks around the digits ignored.
    const QString t = text(key, &found).trimmed();
    bool good = false;
    // Whole numbers are tried first and exactly: 9007199254740993 would lose its last digit as a
    // double.
    qint64 v = found ? t.toLongLong(&good, 10) : 0;
    if (found && !good) {
        // "57.0" or "5.7e1": accepted when the value is a whole number.
        const double dv = t.toDouble(&good);
        // 57.5 fails the floor test. The bound lies just below 2^63, about 9.22e18, so the cast
        // that follows cannot overflow.
        good = good && std::isfinite(dv) && dv == std::floor(dv) && std::fabs(dv) < 9.2e18;
        v = good ? qint64(dv) : 0;
    }
    if (ok)
        *ok = good;
    return good ? v : 0;
}

int ServerReply::intValue(QStringView key, bool *ok) const
{
    bool good = false;
    const qint64 v = int64Value(key, &good);
    // Compared at full width before narrowing: 3000000000 gives 0 with ok false instead of a
    // wrapped number.
    good = good && v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
    if (ok)
        *ok = good;
    return good ? int(v) : 0;
}

std::string_view ServerReply::utf8(QStringView key) const
{
    const Impl::Member *m = isValid() ? d->find(key) : nullptr;
    // An empty view is returned for a missing key, for a value that is not a string and for an
    // empty string; has() tells the first case apart.
    if (!m || m->value.type != ValueType::String)
        return {};
    return d->stringView(*m);
}

std::span<char> ServerReply::takeUtf8(QStringView key)
{
    // The caller may overwrite the bytes it gets, so the member is marked spent and later lookups
    // no longer find it. The span has no closing zero and ends with the reply or its clear().
    const Impl::Member *m = isValid() ? d->find(key) : nullptr;
    if (!m || m->value.type != ValueType::String)
        return {};
    auto &member = d->members[size_t(m - d->members.data())];
    member.spent = true;
    if (member.value.escaped) {
        d->stringView(member); // the unescaped copy, made once
        // The call above made sure that the entry exists, so this finds the copy and adds nothing.
        std::string &copy = d->decoded[size_t(m - d->members.data())];
        return std::span<char>(copy.data(), copy.size());
    }
    // the body is the reply's own (moved in): no detach copies it here
    return std::span<char>(d->body.data() + member.value.begin, size_t(member.value.end - member.value.begin));
}

QStringList ServerReply::stringList(QStringView key, bool *ok) const
{
    QStringList out;
    bool good = false;
    const Impl::Member *m = isValid() ? d->find(key) : nullptr;
    if (m && m->value.type == ValueType::Array) {
        const char *b = d->body.constData();
        // The parser ends with the array but still counts from the start of the body, so the spans
        // it records can be added to `b` directly.
        Parser ps(b, m->value.end);
        ps.pos = m->value.begin;
        good = ps.parseArrayBody(1, [&](int, int depth) {
            Span s;
            if (!ps.parseValue(s, depth))
                return false;
            if (s.type == ValueType::String) {
                const qsizetype len = s.end - s.begin;
                if (s.escaped) {
                    const std::string u = unescape(b + s.begin, len);
                    out << QString::fromUtf8(u.data(), qsizetype(u.size()));
                } else {
                    out << QString::fromUtf8(b + s.begin, len);
                }
            } else if (s.type == ValueType::Object || s.type == ValueType::Array) {
                // A nested container makes the whole list fail. Numbers and literals are taken as
                // text: ["a",5,null] gives "a", "5" and "null".
                return false;
            } else {
                out << QString::fromLatin1(b + s.begin, s.end - s.begin);
            }
            return true;
        });
    }
    // All or nothing: elements read before a failure are dropped, so a caller that ignores `ok`
    // sees an empty list and not a part of one.
    if (!good)
        out.clear();
    if (ok)
        *ok = good;
    return out;
}

void ServerReply::clear()
{
    // Replacing Impl destroys the old one, which frees the body and ends every view and span taken
    // from it.
    d = std::make_unique<Impl>();
    d->error = QStringLiteral("no answer");
}
