#pragma once
// Standard Base64 (RFC 4648 alphabet, "=" padding), strict on decode:
// characters outside the alphabet, a length that is not a multiple of four
// or misplaced padding are errors. Spaces, tabs, CR and LF anywhere are
// skipped, because servers wrap long texts.
#include <QByteArray>
#include <QByteArrayView>
#include <cstddef>
#include <string_view>

namespace Base64 {

// Decodes `in` into `out` (replacing its content). On failure `out` is empty.
bool decode(std::string_view in, QByteArray &out);

// Upper bound of the decoded size of `inLen` characters, including the slack
// decodeTo() needs behind the output.
constexpr size_t maxDecodedSize(size_t inLen) { return inLen / 4 * 3 + 4; }
// Decodes into dst, which holds at least maxDecodedSize(in.size()) bytes, or
// is in.data() itself: the output never overtakes the input. Returns the
// decoded size, or -1 on bad input.
std::ptrdiff_t decodeTo(std::string_view in, char *dst);

constexpr size_t encodedSize(size_t n) { return (n + 2) / 3 * 4; }
// Writes exactly encodedSize(n) characters to dst; returns the end.
char *encodeTo(const char *data, size_t n, char *dst);
QByteArray encode(QByteArrayView data);
inline QByteArray encode(const QByteArray &data) { return encode(QByteArrayView(data)); }

} // namespace Base64
