#pragma once
// JSON string texts, both ways, between UTF-16 and the JSON bytes.
#include <QtGlobal>
#include <cstddef>

namespace JsonText {

// Room writeString() may need for n UTF-16 units.
constexpr size_t maxEscapedSize(size_t n) { return n * 6 + 2; }
// Writes s as a quoted JSON string of pure ASCII: non-ASCII characters and
// control characters as \u escapes (pairs for characters beyond the BMP, a
// lone surrogate as \ufffd). Returns the end.
char *writeString(char *dst, const char16_t *s, size_t n);

// Room decodeContent() needs for n bytes of content.
constexpr size_t decodedCapacity(size_t n) { return n + 16; }
// Decodes the content of a JSON string (the bytes between the quotes) into
// UTF-16. Returns the number of units written, or -1 for a bad escape.
// Escaped lone surrogates and broken UTF-8 become U+FFFD.
std::ptrdiff_t decodeContent(const char *src, size_t n, char16_t *dst);

} // namespace JsonText
