#pragma once
// The data-set JSON storage format ("FDBS") that carries result sets between
// the application server and the client, Base64-packed in "datacontent".
#include <QByteArray>
#include <QString>
#include <span>
#include <string_view>

class MemTable;

namespace DatasetCodec {

// Decodes Base64 text, then the JSON, into `out`. On success the table is open
// with the data set's columns (even with no rows) and the cursor on the first
// row. On any error `out` is closed, empty, and `error` (when given) says why.
// Empty input is not an error: the table is closed and the result is false
// with an empty error text.
bool decodeBase64(std::string_view base64, MemTable &out, QString *error = nullptr);
// Same, decoding the Base64 where it lies: the text is overwritten (by the
// JSON, zeros behind it) and means nothing afterwards. No second buffer is
// made, so the peak is the text, the parser's index and the table.
bool decodeBase64InPlace(std::span<char> base64, MemTable &out, QString *error = nullptr);
// Same from the JSON text itself.
bool decodeJson(std::string_view json, MemTable &out, QString *error = nullptr);
// Bytes the parser may read past the text's end.
constexpr size_t JsonPadding = 64;
// Same, parsed where it lies, without a copy, when at least JsonPadding bytes
// after the text belong to the buffer (capacity counts from json.data()); the
// bytes there are only read. A smaller buffer is copied as decodeJson does.
bool decodeJsonInPlace(std::string_view json, size_t capacity, MemTable &out, QString *error = nullptr);

// Canonical JSON of the table (columns, rows with their states and originals).
QByteArray encodeJson(const MemTable &table, const QString &tableName = QStringLiteral("Table"));
// Base64 of encodeJson.
QByteArray encodeBase64(const MemTable &table, const QString &tableName = QStringLiteral("Table"));

} // namespace DatasetCodec
