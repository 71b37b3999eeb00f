/*
 * Converts between bytes and Base64 text with tables computed at compile time. Decoding runs on
 * two fast loops for clean groups of four characters and drops to a slower loop for one group when
 * it meets white space, padding or a bad character, then returns to the fast loops. Encoding turns
 * three bytes into two table lookups of two characters each. The "To" functions write into a
 * buffer the caller has sized; decode and encode wrap them for QByteArray.
 */
#include "base64.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Four lookup tables give each character's six bits already shifted into
// place, so a group of four becomes one 24-bit value with three ORs. Any
// character outside the alphabet sets bit 24, which survives the ORs.
constexpr uint32_t kBad = 0x01000000u;

struct DecodeTables {
    uint32_t t[4][256];
};

constexpr DecodeTables makeDecodeTables()
{
    DecodeTables d{};
    // Everything starts out as bad, and the loop below then clears only the 64 valid characters.
    for (auto &row : d.t)
        for (auto &v : row)
            v = kBad;
    for (uint32_t v = 0; v < 64; ++v) {
        const auto c = static_cast<unsigned char>(kAlphabet[v]);
        // For "TWFu" the values 19, 22, 5 and 46 are shifted by 18, 12, 6 and 0 and combine to
        // 0x4D616E, the bytes of "Man".
        d.t[0][c] = v << 18;
        d.t[1][c] = v << 12;
        d.t[2][c] = v << 6;
        d.t[3][c] = v;
    }
    return d;
}

constexpr DecodeTables kDec = makeDecodeTables();

// Character classes for the careful path.
constexpr int8_t kSpace = -1;
// The classes are negative so that k >= 0 alone identifies a six-bit value.
constexpr int8_t kPad = -2;
constexpr int8_t kInvalid = -3;

struct ClassTable {
    int8_t c[256];
};

constexpr ClassTable makeClassTable()
{
    ClassTable t{};
    // Zero cannot serve as the default, because it is the value of 'A'.
    for (auto &v : t.c)
        v = kInvalid;
    for (int v = 0; v < 64; ++v)
        t.c[static_cast<unsigned char>(kAlphabet[v])] = int8_t(v);
    t.c[static_cast<unsigned char>(' ')] = kSpace;
    t.c[static_cast<unsigned char>('\t')] = kSpace;
    t.c[static_cast<unsigned char>('\r')] = kSpace;
    t.c[static_cast<unsigned char>('\n')] = kSpace;
    t.c[static_cast<unsigned char>('=')] = kPad;
    return t;
}

constexpr ClassTable kClass = makeClassTable();

// Two output characters per 12 input bits.
struct PairTable {
    char p[4096][2];
};

constexpr PairTable makePairTable()
{
    PairTable t{};
    for (int i = 0; i < 4096; ++i) {
        // Index 1238 is 19 * 64 + 22 and so holds "TW".
        t.p[i][0] = kAlphabet[i >> 6];
        t.p[i][1] = kAlphabet[i & 63];
    }
    return t;
}

constexpr PairTable kPairs = makePairTable();

inline uint32_t group(const unsigned char *s)
{
    return kDec.t[0][s[0]] | kDec.t[1][s[1]] | kDec.t[2][s[2]] | kDec.t[3][s[3]];
}

// Stores the three bytes of v and one byte of slack (overwritten next).
inline void store3(unsigned char *o, uint32_t v)
{
    // 0x4D616E is shifted to 0x4D616E00 and swapped to 0x006E614D, which little-endian memory
    // stores as 4D 61 6E 00. The byte order of the machine is part of this trick.
    const uint32_t w = __builtin_bswap32(v << 8);
    std::memcpy(o, &w, 4);
}

} // namespace

namespace Base64 {

// Returns the number of bytes written, or -1 for malformed text, in which case dst may already
// hold part of the output. dst needs one byte beyond the decoded data: "TWFu" yields three bytes,
// but store3 writes four.
std::ptrdiff_t decodeTo(std::string_view in, char *dst)
{
    const auto *s = reinterpret_cast<const unsigned char *>(in.data());
    const auto *end = s + in.size();
    auto *o = reinterpret_cast<unsigned char *>(dst);

    for (;;) {
        while (end - s >= 16) {
            const uint32_t a = group(s), b = group(s + 4), c = group(s + 8), d = group(s + 12);
            // Tested before anything is stored, so s and o still mark the start of the block. The
            // next loop then takes the good groups in front of the bad character.
            if ((a | b | c | d) & kBad)
                break;
            store3(o, a);
            store3(o + 3, b);
            store3(o + 6, c);
            store3(o + 9, d);
            o += 12;
            s += 16;
        }
        while (end - s >= 4) {
            const uint32_t a = group(s);
            if (a & kBad)
                break;
            store3(o, a);
            o += 3;
            s += 4;
        }
        if (s == end)
            break;

        // One group the careful way: skips white space, handles the padding.
        uint32_t vals[4] = {0, 0, 0, 0};
        // Counts the characters that carry data. White space may fall inside a group, so a line
        // break costs one slow group before the fast loops resume.
        int got = 0;
        while (got < 4 && s < end) {
            const int8_t k = kClass.c[*s++];
            if (k >= 0) {
                vals[got++] = uint32_t(k);
            } else if (k == kSpace) {
                continue;
            } else if (k == kPad) {
                // A single character holds six bits, too few for a byte, so padding is valid only
                // after two or three.
                if (got < 2)
                    return -1;
                // "xx==" or "xxx=": the group must be completed by padding
                for (int pads = got + 1; pads < 4; ++pads) {
                    // The first '=' is already consumed: after two characters one more is
                    // required, after three none. White space may stand between them.
                    while (s < end && kClass.c[*s] == kSpace)
                        ++s;
                    if (s == end || *s != '=')
                        return -1;
                    ++s;
                }
                // Padding ends the text. Only white space may follow, so two padded texts joined
                // together are rejected.
                while (s < end) {
                    if (kClass.c[*s++] != kSpace)
                        return -1;
                }
                // "TQ==" gives 19 << 18 | 16 << 12 = 0x4D0000, so the one byte is 0x4D. Bits below
                // the last whole byte are dropped.
                const uint32_t v = vals[0] << 18 | vals[1] << 12 | vals[2] << 6;
                *o++ = static_cast<unsigned char>(v >> 16);
                if (got == 3)
                    *o++ = static_cast<unsigned char>(v >> 8);
                return o - reinterpret_cast<unsigned char *>(dst);
            } else {
                return -1;
            }
        }
        if (got == 0)
            break; // only white space was left
        if (got < 4)
            return -1; // length not a multiple of four
        store3(o, vals[0] << 18 | vals[1] << 12 | vals[2] << 6 | vals[3]);
        o += 3;
    }
    return o - reinterpret_cast<unsigned char *>(dst);
}

bool decode(std::string_view in, QByteArray &out)
{
    // Sized for the largest possible result first and cut to the real length once that is known.
    out.resize(qsizetype(maxDecodedSize(in.size())));
    const std::ptrdiff_t n = decodeTo(in, out.data());
    if (n < 0) {
        // Bytes decoded before the error are discarded, so a failure leaves out empty.
        out.clear();
        return false;
    }
    out.resize(qsizetype(n));
    return true;
}

char *encodeTo(const char *data, size_t n, char *dst)
{
    const auto *s = reinterpret_cast<const unsigned char *>(data);
    size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const uint32_t v = uint32_t(s[i]) << 16 | uint32_t(s[i + 1]) << 8 | s[i + 2];
        // 0x4D616E splits into 0x4D6, which is "TW", and 0x16E, which is "Fu".
        std::memcpy(dst, kPairs.p[v >> 12], 2);
        std::memcpy(dst + 2, kPairs.p[v & 0xFFF], 2);
        dst += 4;
    }
    const size_t rest = n - i;
    if (rest) {
        // One or two bytes remain and the absent ones count as zero: 4D alone becomes "TQ==", and
        // 4D 61 becomes "TWE=".
        uint32_t v = uint32_t(s[i]) << 16;
        if (rest == 2)
            v |= uint32_t(s[i + 1]) << 8;
        dst[0] = kAlphabet[v >> 18];
        dst[1] = kAlphabet[(v >> 12) & 63];
        dst[2] = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        dst[3] = '=';
        dst += 4;
    }
    // Points just past the last character; no terminating zero is written.
    return dst;
}

QByteArray encode(QByteArrayView data)
{
    QByteArray out;
    out.resize(qsizetype(encodedSize(size_t(data.size()))));
    // The returned end is not used to trim, so encodedSize has to be exact, padding included.
    encodeTo(data.data(), size_t(data.size()), out.data());
    return out;
}

} // namespace Base64
