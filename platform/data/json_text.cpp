/*
 * Turns UTF-16 text into quoted ASCII JSON strings, and the bytes between the quotes back into
 * UTF-16. Both directions write into a buffer the caller has sized beforehand and do not check for
 * room, so maxEscapedSize() and decodedCapacity() are part of the contract. With SSE2 each has a
 * block path for plain ASCII runs and drops to a per-character path at the first thing that needs
 * care; the per-character path alone gives the same result.
 */
#include "json_text.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char kHex[] = "0123456789abcdef";

inline char *putEscape(char *p, unsigned u)
{
    p[0] = '\\';
    p[1] = 'u';
    p[2] = kHex[(u >> 12) & 15];
    p[3] = kHex[(u >> 8) & 15];
    p[4] = kHex[(u >> 4) & 15];
    p[5] = kHex[u & 15];
    return p + 6;
}

// -1 for a non-hex character.
struct HexTable {
    // Signed, so that -1 can mark a bad character.
    int8_t v[256];
};

constexpr HexTable makeHexTable()
{
    HexTable t{};
    for (auto &x : t.v)
        x = -1;
    for (int i = 0; i < 10; ++i)
        t.v['0' + i] = int8_t(i);
    for (int i = 0; i < 6; ++i) {
        t.v['a' + i] = int8_t(10 + i);
        t.v['A' + i] = int8_t(10 + i);
    }
    return t;
}

constexpr HexTable kHexValue = makeHexTable();

// Reads "XXXX" at p; -1 when not four hex digits.
inline int hex4(const unsigned char *p)
{
    const int a = kHexValue.v[p[0]], b = kHexValue.v[p[1]], c = kHexValue.v[p[2]], d = kHexValue.v[p[3]];
    // Good digits are 0 to 15, so the OR is negative only if at least one of the four is -1.
    if ((a | b | c | d) < 0)
        return -1;
    return a << 12 | b << 8 | c << 4 | d;
}

inline bool isHigh(unsigned u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool isLow(unsigned u) { return u >= 0xDC00 && u <= 0xDFFF; }

} // namespace

namespace JsonText {

char *writeString(char *p, const char16_t *s, size_t n)
{
    *p++ = '"';
    size_t i = 0;
    while (i < n) {
#if defined(__SSE2__)
        // eight printable ASCII units at a time
        while (i + 8 <= n) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
            // The saturating subtraction gives 0 just for units up to 0x7F, which replaces the
            // unsigned comparison SSE2 lacks.
            const __m128i ascii = _mm_cmpeq_epi16(_mm_subs_epu16(v, _mm_set1_epi16(0x7F)), _mm_setzero_si128());
            // This comparison is signed, so units from 0x8000 count as below 0x20 too; that
            // changes nothing, as the ASCII test refuses them already.
            const __m128i special = _mm_or_si128(_mm_cmplt_epi16(v, _mm_set1_epi16(0x20)),
                                                 _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('"')),
                                                              _mm_cmpeq_epi16(v, _mm_set1_epi16('\\'))));
            if (_mm_movemask_epi8(ascii) != 0xFFFF || _mm_movemask_epi8(special) != 0)
                break;
            _mm_storel_epi64(reinterpret_cast<__m128i *>(p), _mm_packus_epi16(v, v));
            p += 8;
            i += 8;
        }
        if (i >= n)
            break;
#endif
        // Takes the unit that stopped the block, or one of the last few, then the outer loop tries
        // blocks again.
        const unsigned c = s[i++];
        if (c >= 0x20 && c < 0x80) {
            if (c == '"' || c == '\\')
                *p++ = '\\';
            *p++ = char(c);
            continue;
        }
        switch (c) {
        case '\b': *p++ = '\\'; *p++ = 'b'; continue;
        case '\f': *p++ = '\\'; *p++ = 'f'; continue;
        case '\n': *p++ = '\\'; *p++ = 'n'; continue;
        case '\r': *p++ = '\\'; *p++ = 'r'; continue;
        case '\t': *p++ = '\\'; *p++ = 't'; continue;
        default: break;
        }
        if (isHigh(c) && i < n && isLow(s[i])) {
            p = putEscape(p, c);
            p = putEscape(p, s[i++]);
        } else if (isHigh(c) || isLow(c)) {
            p = putEscape(p, 0xFFFD);
        } else {
            p = putEscape(p, c);
        }
    }
    *p++ = '"';
    return p;
}

std::ptrdiff_t decodeContent(const char *src, size_t n, char16_t *dst)
{
    const auto *p = reinterpret_cast<const unsigned char *>(src);
    const auto *e = p + n;
    char16_t *o = dst;
    while (p < e) {
#if defined(__SSE2__)
        // sixteen ASCII bytes without a backslash at a time; on a stop the
        // bytes before it are kept (the widened rest is overwritten later)
        while (e - p >= 16) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            // A bit is set for each non-ASCII byte and each backslash, so the lowest set bit is
            // the number of bytes that can be kept.
            const unsigned stop = unsigned(_mm_movemask_epi8(b))
                | unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b, _mm_set1_epi8('\\'))));
            const __m128i z = _mm_setzero_si128();
            // Stored before the test. Each input byte yields at most one unit, so o is never
            // further along than p and the sixteen units stay within the room for n.
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_unpacklo_epi8(b, z));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 8), _mm_unpackhi_epi8(b, z));
            if (stop == 0) {
                p += 16;
                o += 16;
                continue;
            }
            const int k = __builtin_ctz(stop);
            p += k;
            o += k;
            break;
        }
        if (p >= e)
            break;
#endif
        // a run of \uXXXX outside the surrogates (escaped non-ASCII text,
        // the bulk of this system's texts); the rest takes the path below
        while (e - p >= 6 && p[0] == '\\' && p[1] == 'u') {
            const int u = hex4(p + 2);
            // The mask covers D800 to DFFF. Nothing is consumed here, so the path below reads the
            // same escape again and decides.
            if (u < 0 || (u & 0xF800) == 0xD800)
                break;
            *o++ = char16_t(u);
            p += 6;
        }
        if (p >= e)
            break;
        const unsigned c = *p;
        if (c < 0x80) {
            if (c != '\\') {
                *o++ = char16_t(c);
                ++p;
                continue;
            }
            if (e - p < 2)
                return -1;
            const unsigned esc = p[1];
            p += 2;
            switch (esc) {
            case '"': *o++ = u'"'; continue;
            case '\\': *o++ = u'\\'; continue;
            case '/': *o++ = u'/'; continue;
            case 'b': *o++ = u'\b'; continue;
            case 'f': *o++ = u'\f'; continue;
            case 'n': *o++ = u'\n'; continue;
            case 'r': *o++ = u'\r'; continue;
            case 't': *o++ = u'\t'; continue;
            case 'u': break;
            default: return -1;
            }
            if (e - p < 4)
                return -1;
            const int u = hex4(p);
            if (u < 0)
                return -1;
            p += 4;
            if (isHigh(unsigned(u))) {
                if (e - p >= 6 && p[0] == '\\' && p[1] == 'u') {
                    const int lo = hex4(p + 2);
                    if (lo >= 0 && isLow(unsigned(lo))) {
                        *o++ = char16_t(u);
                        *o++ = char16_t(lo);
                        p += 6;
                        continue;
                    }
                }
                *o++ = u'\uFFFD';
            } else if (isLow(unsigned(u))) {
                *o++ = u'\uFFFD';
            } else {
                *o++ = char16_t(u);
            }
            continue;
        }
        // UTF-8 sequence; the parser has checked it, yet stay safe
        unsigned cp = 0;
        int len = 0;
        if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            len = 4;
        }
        bool ok = len > 0 && e - p >= len;
        for (int k = 1; ok && k < len; ++k) {
            if ((p[k] & 0xC0) != 0x80)
                ok = false;
            else
                cp = cp << 6 | (p[k] & 0x3F);
        }
        // Also refuses overlong forms and encoded surrogates. Just one byte is skipped, so C0 80
        // gives two U+FFFD.
        if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)
            || (len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) {
            *o++ = u'\uFFFD';
            ++p;
            continue;
        }
        p += len;
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600: the upper bits 0x3D give D83D, the lower ten 0x200 give DE00.
            cp -= 0x10000;
            *o++ = char16_t(0xD800 | (cp >> 10));
            *o++ = char16_t(0xDC00 | (cp & 0x3FF));
        } else {
            *o++ = char16_t(cp);
        }
    }
    return o - dst;
}

} // namespace JsonText
