// Reader of the data-set JSON. The text is walked once with simdjson's
// on-demand parser; cells go straight into the table's column storage.
// Strings are turned into UTF-16 from the raw JSON bytes, which saves the
// parser's unescaped copy of every text.
#include "dataset_codec.h"

#include "base64.h"
#include "bulk_memory.h"
#include "dataset_time.h"
#include "json_text.h"
#include "memtable.h"

#include <QSet>
#include <simdjson.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

namespace od = simdjson::ondemand;
using simdjson::error_code;

constexpr int kMaxSkipDepth = 256;

inline bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

inline std::string_view trimmed(std::string_view s)
{
    // a token mostly has no blanks around it
    if (s.empty() || (!isJsonSpace(s.front()) && !isJsonSpace(s.back())))
        return s;
    auto ws = isJsonSpace;
    while (!s.empty() && ws(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && ws(s.back()))
        s.remove_suffix(1);
    return s;
}

// Compares a raw (still escaped) key in the document with a key in the form
// our writer gives it. The document's key ends with an unescaped quote and
// `target` holds none, so the loop stops at the key's end at the latest.
inline bool rawKeyIs(const char *raw, std::string_view target)
{
    for (size_t i = 0; i < target.size(); ++i)
        if (raw[i] != target[i])
            return false;
    return raw[target.size()] == '"';
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// At most 18 digits after an optional minus: the common integer, read
// without the general paths (no overflow possible). False when not that form.
inline bool plainInteger(const char *b, const char *e, qint64 &v)
{
    const bool neg = b < e && *b == '-';
    if (neg)
        ++b;
    if (b == e || e - b > 18)
        return false;
    qint64 x = 0;
    for (; b < e; ++b) {
        const unsigned d = unsigned(static_cast<unsigned char>(*b)) - '0';
        if (d > 9)
            return false;
        x = x * 10 + qint64(d);
    }
    v = neg ? -x : x;
    return true;
}

// Integer text; "12.0" and "1e3" count when they are whole numbers.
bool parseInteger(std::string_view s, bool unsigned64, qint64 &v)
{
    if (s.empty())
        return false;
    const char *b = s.data();
    const char *e = b + s.size();
    if (*b == '+')
        ++b;
    if ((!unsigned64 || b == e || *b != '-') && plainInteger(b, e, v))
        return true;
    if (unsigned64) {
        quint64 u = 0;
        const auto r = std::from_chars(b, e, u);
        if (r.ec == std::errc() && r.ptr == e) {
            v = qint64(u); // kept bit for bit; the writer gives it back unsigned
            return true;
        }
    } else {
        const auto r = std::from_chars(b, e, v);
        if (r.ec == std::errc() && r.ptr == e)
            return true;
    }
    const auto d = Decimal::parse(s.data(), s.size(), Decimal::kMaxScale);
    if (!d || d->scale < 0 || d->scale > Decimal::kMaxScale || d->units % Decimal::kPow10[d->scale] != 0)
        return false;
    v = d->units / Decimal::kPow10[d->scale];
    return !unsigned64 || v >= 0;
}

// "[-]digits[.digits]" with no more fraction digits than `scale` and at
// most 18 digits in all once scaled: exact in int64 without the general
// parser. False when the text is not of that form.
inline bool plainUnits(std::string_view s, int scale, qint64 &units)
{
    const char *p = s.data();
    const char *e = p + s.size();
    const bool neg = p < e && *p == '-';
    if (neg)
        ++p;
    qint64 x = 0;
    int intDigits = 0;
    for (; p < e; ++p, ++intDigits) {
        const unsigned d = unsigned(static_cast<unsigned char>(*p)) - '0';
        if (d > 9)
            break;
        if (intDigits == 18)
            return false;
        x = x * 10 + qint64(d);
    }
    int fracDigits = 0;
    if (p < e && *p == '.') {
        ++p;
        for (; p < e; ++p, ++fracDigits) {
            const unsigned d = unsigned(static_cast<unsigned char>(*p)) - '0';
            if (d > 9)
                return false;
            if (intDigits + fracDigits == 18)
                return false;
            x = x * 10 + qint64(d);
        }
        if (fracDigits == 0)
            return false;
    }
    if (p != e || intDigits == 0 || intDigits > 18 || fracDigits > scale || intDigits + scale > 18)
        return false;
    x *= Decimal::kPow10[scale - fracDigits];
    units = neg ? -x : x;
    return true;
}

// Decimal text in units of 10^-scale, exact; false on bad text or overflow.
bool parseUnits(std::string_view s, int scale, qint64 &units)
{
    if (plainUnits(s, scale, units))
        return true;
    const auto d = Decimal::parse(s.data(), s.size(), scale);
    if (!d || d->scale < 0 || d->scale > Decimal::kMaxScale)
        return false;
    if (d->scale > scale) {
        units = d->rescaled(scale).units;
        return true;
    }
    return !__builtin_mul_overflow(d->units, Decimal::kPow10[scale - d->scale], &units);
}

bool parseFloat(std::string_view s, double &v)
{
    if (s.empty())
        return false;
    const char *b = s.data();
    const char *e = b + s.size();
    if (*b == '+')
        ++b;
    const auto r = std::from_chars(b, e, v);
    return r.ec == std::errc() && r.ptr == e;
}

// "true"/"false"/"1"/"0" in any case.
bool parseBool(std::string_view s, bool &v)
{
    if (equalsNoCase(s, "true") || s == "1") {
        v = true;
        return true;
    }
    if (equalsNoCase(s, "false") || s == "0") {
        v = false;
        return true;
    }
    return false;
}

struct IntRange {
    qint64 lo, hi;
};

IntRange rangeOf(FieldType t)
{
    switch (t) {
    case FieldType::SByte: return {-128, 127};
    case FieldType::Int16: return {-32768, 32767};
    case FieldType::Int32: return {std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()};
    case FieldType::Byte: return {0, 255};
    case FieldType::UInt16: return {0, 65535};
    case FieldType::UInt32: return {0, qint64(std::numeric_limits<quint32>::max())};
    default: return {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
    }
}

struct ColumnPlan {
    StorageKind kind = StorageKind::Text;
    FieldType type = FieldType::WideString;
    int scale = 0;
    IntRange range{0, 0};
    std::string key;  // the name escaped the way our writer does it
    std::string utf8; // the name itself
    // `key` and the quote after it in 8-byte words, the last one masked:
    // a member's key is compared a word at a time
    std::vector<quint64> keyWords;
    quint64 lastMask = 0;
    size_t quotedSize = 0;

    void makeKeyWords()
    {
        const std::string quoted = key + '"';
        quotedSize = quoted.size();
        keyWords.assign((quotedSize + 7) / 8, 0);
        std::memcpy(keyWords.data(), quoted.data(), quotedSize);
        unsigned char mask[8] = {};
        std::memset(mask, 0xFF, quotedSize - (keyWords.size() - 1) * 8);
        std::memcpy(&lastMask, mask, 8);
    }
    // Same as rawKeyIs(raw, key) for a key in a document that ends at `end`
    // and has at least 8 bytes of padding after it.
    bool keyIs(const char *raw, const char *end) const
    {
        if (size_t(end - raw) < quotedSize)
            return false;
        const size_t last = keyWords.size() - 1;
        quint64 w;
        for (size_t k = 0; k < last; ++k) {
            std::memcpy(&w, raw + 8 * k, 8);
            if (w != keyWords[k])
                return false;
        }
        std::memcpy(&w, raw + 8 * last, 8);
        return ((w ^ keyWords[last]) & lastMask) == 0;
    }
};

std::string escapedKey(const QString &name)
{
    std::string out(JsonText::maxEscapedSize(size_t(name.size())), '\0');
    char *end = JsonText::writeString(out.data(), reinterpret_cast<const char16_t *>(name.utf16()),
                                      size_t(name.size()));
    // without the quotes: the raw key starts after the opening one
    return out.substr(1, size_t(end - out.data()) - 2);
}

RowState rowStateFromName(std::string_view s, bool *ok)
{
    *ok = true;
    if (equalsNoCase(s, "Inserted"))
        return RowState::Inserted;
    if (equalsNoCase(s, "Modified"))
        return RowState::Modified;
    if (equalsNoCase(s, "Deleted"))
        return RowState::Deleted;
    if (equalsNoCase(s, "Unchanged"))
        return RowState::Unchanged;
    *ok = false;
    return RowState::Unchanged;
}

// Copies one slot's cells between two tables with the same columns.
void copySlot(const MemTable &src, int from, MemTable &dst, int to)
{
    for (int c = 0; c < src.columnCount(); ++c) {
        if (src.rawIsNull(from, c)) {
            dst.setNullRaw(to, c);
            continue;
        }
        switch (storageOf(src.column(c).type)) {
        case StorageKind::Float: dst.setFloatRaw(to, c, src.rawFloat(from, c)); break;
        case StorageKind::Text: dst.setTextRaw(to, c, QString(src.rawText(from, c))); break;
        case StorageKind::Bytes: dst.setBytesRaw(to, c, QByteArray(src.rawBytes(from, c))); break;
        default: dst.setIntRaw(to, c, src.rawInt(from, c)); break;
        }
    }
}

class Reader {
public:
    explicit Reader(MemTable &table) : m_table(table) {}
    bool read(const char *json, size_t len, size_t capacity);
    // The text is the decoder's own copy: the rows behind the parser may be
    // given back to the system while the rest is read.
    void mayReleaseRead(bool yes) { m_mayRelease = yes; }
    QString error;

private:
    bool fail(const QString &msg)
    {
        if (error.isEmpty())
            error = msg;
        return false;
    }
    bool jsonFail(error_code e)
    {
        return fail(QStringLiteral("invalid JSON: %1").arg(QLatin1String(simdjson::error_message(e))));
    }
    bool cellFail(int col, const char *what)
    {
        return fail(QStringLiteral("RowList[%1], column \"%2\": %3")
                        .arg(m_row)
                        .arg(m_table.column(col).name, QLatin1String(what)));
    }

    bool readFdbs(od::value v);
    bool readManager(od::value v);
    bool readTable(od::value v);
    bool readColumns(od::value v);
    bool readColumn(od::object &obj, int index, ColumnDef &def);
    bool readRows(od::value v);
    bool readRow(od::object &row);
    bool readValues(od::value v, MemTable &t, int slot, const char *member);
    bool readCell(od::value &v, MemTable &t, int slot, int col);
    bool scalarText(od::value &v, od::json_type jt, std::string_view &out);
    bool numberText(od::value &v, std::string_view &out);
    bool setText(od::value &v, MemTable &t, int slot, int col);
    const char *storeScalar(const ColumnPlan &p, MemTable &t, int slot, int col, std::string_view s);
    bool skipChecked(od::value v, int depth);
    int slowLookup(std::string_view key) const;
    MemTable &scratch();

    // attribute readers: null leaves `out` as it is
    bool attrText(od::value v, std::string_view &out, const char *name, int index);
    bool attrInt(od::value v, qint64 &out, const char *name, int index);
    bool attrBool(od::value v, bool &out, const char *name, int index);

    MemTable &m_table;
    od::document *m_doc = nullptr;
    const char *m_end = nullptr;
    std::unique_ptr<MemTable> m_scratch;
    std::vector<ColumnPlan> m_plans;
    void releaseRead();

    bool m_haveColumns = false;
    bool m_mayRelease = false;
    const char *m_begin = nullptr;
    const char *m_releasedTo = nullptr;
    int m_row = 0;
    int m_nextSlot = 0; // rows made ahead: [m_nextSlot, m_slotEnd)
    int m_slotEnd = 0;
    int m_expectRows = 0;
};

// The parser's index of the text: four bytes for every byte of the text,
// of which those of its tokens are written. simdjson keeps it to itself;
// a document names where it starts.
class IndexedDocument : public od::document {
public:
    explicit IndexedDocument(od::document &&doc) : od::document(std::move(doc)) {}
    const uint32_t *index() const { return iter.root_position(); }
};

// One parser is kept between decodes of small texts: a text's index is
// about as large as the text, and memory touched for the first time costs
// more than the parse that fills it. A text beyond kKeepBytes gets a parser
// of its own, let go at the end of the decode so that what a large answer
// took goes back with it; its index is laid on huge pages, whose first touch
// is cheap. Decodes that run at the same time as the one holding the kept
// parser make their own.
class KeptParser {
public:
    explicit KeptParser(size_t len)
    {
        if (len > kKeepBytes) {
            m_parser = std::make_unique<od::parser>();
            layOnHugePages(len);
            return;
        }
        const std::lock_guard<std::mutex> lock(s_mutex);
        m_parser = std::move(s_kept);
        if (!m_parser)
            m_parser = std::make_unique<od::parser>();
    }
    ~KeptParser()
    {
        if (m_parser->capacity() > kKeepBytes)
            return;
        const std::lock_guard<std::mutex> lock(s_mutex);
        if (!s_kept)
            s_kept = std::move(m_parser);
    }
    KeptParser(const KeptParser &) = delete;
    KeptParser &operator=(const KeptParser &) = delete;
    od::parser &operator*() const { return *m_parser; }

private:
    static constexpr size_t kKeepBytes = size_t(4) << 20;
    // Sizes the parser for the text so its index is a mapping of whole huge
    // pages (the allocator maps it; the kernel puts such a length on a huge
    // page boundary), then parses "{}" to learn where the index starts and
    // asks for huge pages on it before the text is parsed. All of this only
    // makes the first touch cheaper: when any step fails the parse is the same.
    void layOnHugePages(size_t len)
    {
        // The index holds capacity + 9 entries: a capacity 64 short of whole
        // huge pages leaves room for them and the allocator's header. Past
        // 32 MB the allocator always maps it, and unmaps it when it is freed.
        constexpr size_t kStep = BulkMemory::kHugePage / sizeof(uint32_t);
        constexpr size_t kMapped = (size_t(32) << 20) / sizeof(uint32_t) + kStep;
        const size_t capacity = (std::max(len, kMapped) + 64 + kStep - 1) / kStep * kStep - 64;
        static const char kEmpty[simdjson::SIMDJSON_PADDING + 3] = "{}";
        od::document doc;
        if (m_parser->allocate(capacity) != simdjson::SUCCESS || m_parser->iterate(kEmpty, 2, sizeof kEmpty).get(doc))
            return;
        const IndexedDocument indexed(std::move(doc));
        const uint32_t *index = indexed.index();
        BulkMemory::hintHugePages(const_cast<uint32_t *>(index), capacity * sizeof(uint32_t));
    }

    std::unique_ptr<od::parser> m_parser;
    static inline std::mutex s_mutex;
    static inline std::unique_ptr<od::parser> s_kept;
};

bool Reader::read(const char *json, size_t len, size_t capacity)
{
    const KeptParser parser(len);
    od::document doc;
    if (auto e = (*parser).iterate(json, len, capacity).get(doc))
        return jsonFail(e);
    m_doc = &doc;
    m_begin = m_releasedTo = json;
    m_end = json + len;
    od::object root;
    if (auto e = doc.get_object().get(root))
        return e == simdjson::INCORRECT_TYPE ? fail(QStringLiteral("the JSON root is not an object")) : jsonFail(e);
    bool seen = false;
    for (auto item : root) {
        od::field f;
        if (auto e = std::move(item).get(f))
            return jsonFail(e);
        if (!seen && rawKeyIs(f.key().raw(), "FDBS")) {
            seen = true;
            if (!readFdbs(f.value()))
                return false;
        } else if (!skipChecked(f.value(), 0)) {
            return false;
        }
    }
    if (!seen)
        return fail(QStringLiteral("member \"FDBS\" is missing"));
    if (!doc.current_location().error())
        return fail(QStringLiteral("invalid JSON: text after the root object"));
    return true;
}

bool Reader::readFdbs(od::value v)
{
    od::object obj;
    if (auto e = v.get_object().get(obj))
        return e == simdjson::INCORRECT_TYPE ? fail(QStringLiteral("\"FDBS\" is not an object")) : jsonFail(e);
    bool seen = false;
    for (auto item : obj) {
        od::field f;
        if (auto e = std::move(item).get(f))
            return jsonFail(e);
        if (!seen && rawKeyIs(f.key().raw(), "Manager")) {
            seen = true;
            if (!readManager(f.value()))
                return false;
        } else if (!skipChecked(f.value(), 0)) {
            return false;
        }
    }
    return seen || fail(QStringLiteral("member \"Manager\" is missing"));
}

bool Reader::readManager(od::value v)
{
    od::object obj;
    if (auto e = v.get_object().get(obj))
        return e == simdjson::INCORRECT_TYPE ? fail(QStringLiteral("\"Manager\" is not an object")) : jsonFail(e);
    bool seen = false;
    for (auto item : obj) {
        od::field f;
        if (auto e = std::move(item).get(f))
            return jsonFail(e);
        if (!seen && rawKeyIs(f.key().raw(), "TableList")) {
            seen = true;
            od::array list;
            if (auto e = f.value().get_array().get(list))
                return e == simdjson::INCORRECT_TYPE ? fail(QStringLiteral("\"TableList\" is not an array"))
                                                     : jsonFail(e);
            bool first = true;
            for (auto el : list) {
                od::value t;
                if (auto e = std::move(el).get(t))
                    return jsonFail(e);
                // one table per data set: later ones are only checked
                if (first ? !readTable(t) : !skipChecked(t, 0))
                    return false;
                first = false;
            }
            if (first)
                return fail(QStringLiteral("\"TableList\" holds no table"));
        } else if (!skipChecked(f.value(), 0)) {
            return false;
        }
    }
    return seen || fail(QStringLiteral("member \"TableList\" is missing"));
}

bool Reader::readTable(od::value v)
{
    od::object obj;
    if (auto e = v.get_object().get(obj))
        return e == simdjson::INCORRECT_TYPE ? fail(QStringLiteral("the table is not an object")) : jsonFail(e);
    bool rowsSeen = false;
    for (auto item : obj) {
        od::field f;
        if (auto e = std::move(item).get(f))
            return jsonFail(e);
        const char *key = f.key().raw();
        if (!m_haveColumns && rawKeyIs(key, "ColumnList")) {
            if (!readColumns(f.value()))
                return false;
        } else if (!rowsSeen && rawKeyIs(key, "RowList")) {
            if (!m_haveColumns)
                return fail(QStringLiteral("\"RowList\" comes before \"ColumnList\""));
            rowsSeen = true;
            if (!readRows(f.value()))
                return false;
        } else if (!skipChecked(f.value(), 0)) {
            return false;
        }
    }
    return m_haveColumns || fail(QStringLiteral("member \"ColumnList\" is missing"));
}

bool Reader::attrText(od::value v, std::string_view &out, const char *name, int index)
{
    od::json_type jt;
    if (auto e = v.type().get(jt))
        return jsonFail(e);
    if (jt == od::json_type::null)
        return skipChecked(v, 0);
    if (jt == od::json_type::string)
        return scalarText(v, jt, out);
    if (jt == od::json_type::number)
        return numberText(v, out);
    return fail(QStringLiteral("ColumnList[%1]: \"%2\" is not a text").arg(index).arg(QLatin1String(name)));
}

bool Reader::attrInt(od::value v, qint64 &out, const char *name, int index)
{
    od::json_type jt;
    if (auto e = v.type().get(jt))
        return jsonFail(e);
    if (jt == od::json_type::null)
        return skipChecked(v, 0);
    std::string_view s;
    if ((jt == od::json_type::string || jt == od::json_type::number) && scalarText(v, jt, s)
        && parseInteger(trimmed(s), false, out))
        return true;
    return fail(QStringLiteral("ColumnList[%1]: \"%2\" is not a whole number").arg(index).arg(QLatin1String(name)));
}

bool Reader::attrBool(od::value v, bool &out, const char *name, int index)
{
    od::json_type jt;
    if (auto e = v.type().get(jt))
        return jsonFail(e);
    if (jt == od::json_type::null)
        return skipChecked(v, 0);
    if (jt == od::json_type::boolean) {
        if (auto e = v.get_bool().get(out))
            return jsonFail(e);
        return true;
    }
    std::string_view s;
    if ((jt == od::json_type::string || jt == od::json_type::number) && scalarText(v, jt, s)
        && parseBool(trimmed(s), out))
        return true;
    return fail(QStringLiteral("ColumnList[%1]: \"%2\" is not a boolean").arg(index).arg(QLatin1String(name)));
}

bool Reader::readColumn(od::object &obj, int index, ColumnDef &def)
{
    bool haveName = false;
    qint64 n = 0;
    for (auto item : obj) {
        od::field f;
        if (auto e = std::move(item).get(f))
            return jsonFail(e);
        const char *key = f.key().raw();
        std::string_view s;
        if (rawKeyIs(key, "Name")) {
            if (!attrText(f.value(), s, "Name", index))
                return false;
            def.name = QString::fromUtf8(s.data(), qsizetype(s.size()));
            haveName = !def.name.isEmpty();
        } else if (rawKeyIs(key, "DataType")) {
            if (!attrText(f.value(), s, "DataType", index))
                return false;
            // A type this reader does not know is read as text: the values
            // stay visible and nothing else in the answer is lost.
            const FieldType t = fieldTypeFromName(QString::fromUtf8(s.data(), qsizetype(s.size())));
            def.type = t == FieldType::Unknown ? FieldType::WideString : t;
        } else if (rawKeyIs(key, "Size")) {
            n = 0;
            if (!attrInt(f.value(), n, "Size", index))
                return false;
            def.size = int(std::clamp<qint64>(n, 0, std::numeric_limits<int>::max()));
        } else if (rawKeyIs(key, "Precision")) {
            n = 0;
            if (!attrInt(f.value(), n, "Precision", index))
                return false;
            def.precision = int(std::clamp<qint64>(n, 0, 1000));
        } else if (rawKeyIs(key, "Scale")) {
            n = -1;
            if (!attrInt(f.value(), n, "Scale", index))
                return false;
            if (n < -1)
                return fail(QStringLiteral("ColumnList[%1]: \"Scale\" is negative").arg(index));
            // wider scales than Decimal keeps are rounded to its 18 places
            def.scale = int(std::min<qint64>(n, Decimal::kMaxScale));
        } else if (rawKeyIs(key, "AllowNull")) {
            if (!attrBool(f.value(), def.allowNull, "AllowNull", index))
                return false;
        } else if (rawKeyIs(key, "ReadOnly")) {
            if (!attrBool(f.value(), def.readOnly, "ReadOnly", index))
                return false;
        } else if (rawKeyIs(key, "AutoInc")) {
            if (!attrBool(f.value(), def.autoInc, "AutoInc", index))
                return false;
        } else if (rawKeyIs(key, "OriginTabName")) {
            if (!attrText(f.value(), s, "OriginTabName", index))
                return false;
            def.originTable = QString::fromUtf8(s.data(), qsizetype(s.size()));
        } else if (rawKeyIs(key, "OriginColName")) {
            if (!attrText(f.value(), s, "OriginColName", index))
                return false;
            def.originColumn = QString::fromUtf8(s.data(), qsizetype(s.size()));
        } else if (!skipChecked(f.value(), 0)) {
            return false;
        }
    }
    return haveName || fail(QStringLiteral("ColumnList[%1] has no \"Name\"").arg(index));
}

bool Reader::readColumns(od::value v)
{
    od::array list;
    if (auto e = v.get_array().get(list))
        return e == simdjson::INCORRECT_TYPE ? fail(QStringLiteral("\"ColumnList\" is not an array")) : jsonFail(e);
    std::vector<ColumnDef> cols;
    QSet<QString> names;
    int index = 0;
    for (auto el : list) {
        od::object obj;
        if (auto e = std::move(el).get_object().get(obj))
            return e == simdjson::INCORRECT_TYPE ? fail(QStringLiteral("ColumnList[%1] is not an object").arg(index))
                                                 : jsonFail(e);
        ColumnDef def;
        def.type = FieldType::WideString;
        if (!readColumn(obj, index, def))
            return false;
        const QString lower = def.name.toLower();
        if (names.contains(lower))
            return fail(QStringLiteral("column \"%1\" is given twice").arg(def.name));
        names.insert(lower);
        cols.push_back(std::move(def));
        ++index;
    }
    m_plans.clear();
    m_plans.reserve(cols.size());
    for (const ColumnDef &c : cols) {
        ColumnPlan p;
        p.type = c.type;
        p.kind = storageOf(c.type);
        p.scale = c.decimalScale();
        p.range = rangeOf(c.type);
        p.key = escapedKey(c.name);
        p.utf8 = c.name.toStdString();
        p.makeKeyWords();
        m_plans.push_back(std::move(p));
    }
    m_table.setColumns(std::move(cols));
    m_haveColumns = true;
    return true;
}

MemTable &Reader::scratch()
{
    if (!m_scratch) {
        m_scratch = std::make_unique<MemTable>();
        m_scratch->setColumns(m_table.columns());
    }
    return *m_scratch;
}

bool Reader::readRows(od::value v)
{
    od::array list;
    if (auto e = v.get_array().get(list))
        return e == simdjson::INCORRECT_TYPE ? fail(QStringLiteral("\"RowList\" is not an array")) : jsonFail(e);
    // One pass: the room for the rows is guessed from the size of the first
    // one and what of the text is left, instead of counting them first.
    const char *firstAt = nullptr;
    m_row = 0;
    for (auto el : list) {
        if (m_row == 0 && m_doc->current_location().get(firstAt))
            firstAt = nullptr;
        od::object row;
        if (auto e = std::move(el).get_object().get(row))
            return e == simdjson::INCORRECT_TYPE ? fail(QStringLiteral("RowList[%1] is not an object").arg(m_row))
                                                 : jsonFail(e);
        if (!readRow(row))
            return false;
        if (m_row == std::numeric_limits<int>::max() / 2)
            return fail(QStringLiteral("too many rows"));
        ++m_row;
        if (m_mayRelease && (m_row & 1023) == 0)
            releaseRead();
        if (m_row == 1) {
            const char *after = nullptr;
            if (firstAt && !m_doc->current_location().get(after) && after > firstAt && after < m_end) {
                const double left = double(m_end - after) / double(after - firstAt);
                m_expectRows = int(std::min(left * 1.02 + 2, double(std::numeric_limits<int>::max() / 4)));
                m_table.reserve(m_expectRows);
            }
        }
    }
    if (m_nextSlot < m_slotEnd)
        m_table.dropRawRowsFrom(m_nextSlot);
    m_nextSlot = m_slotEnd = 0;
    return true;
}

// The cells read so far live in the table, not in the text, and the parser
// only walks forward: the pages of text behind it are given back, which
// keeps the peak near the text plus the finished table.
void Reader::releaseRead()
{
#ifdef __linux__
    const char *at = nullptr;
    if (m_doc->current_location().get(at) || at <= m_begin || at > m_end)
        return;
    constexpr uintptr_t kStep = uintptr_t(1) << 20;
    constexpr uintptr_t kPage = 4096;
    // a margin behind the parser; whole pages, a megabyte at a time
    const uintptr_t margin = 64 * 1024;
    const uintptr_t begin = (uintptr_t(m_releasedTo) + kPage - 1) & ~(kPage - 1);
    if (uintptr_t(at) < begin + margin + kStep)
        return;
    const uintptr_t end = (uintptr_t(at) - margin) & ~(kPage - 1);
    if (madvise(reinterpret_cast<void *>(begin), end - begin, MADV_DONTNEED) == 0)
        m_releasedTo = reinterpret_cast<const char *>(end);
#endif
}

bool Reader::readRow(od::object &row)
{
    if (m_nextSlot == m_slotEnd) {
        // rows are made a batch at a time, the unused ones dropped at the
        // end; small until the row count is guessed, so a small table wastes little
        const int batch = std::clamp(m_expectRows - m_slotEnd, 16, 1024);
        m_nextSlot = m_table.appendRawRows(batch);
        m_slotEnd = m_nextSlot + batch;
    }
    const int slot = m_nextSlot++;
    RowState state = RowState::Unchanged;
    bool haveOriginal = false;
    int currentSlot = -1;
    for (auto item : row) {
        if (auto e = item.error())
            return jsonFail(e);
        od::field &&f = std::move(item).value_unsafe();
        const char *key = f.key().raw();
        if (rawKeyIs(key, "Original")) {
            if (!readValues(f.value(), m_table, slot, "Original"))
                return false;
            haveOriginal = true;
        } else if (rawKeyIs(key, "Current")) {
            MemTable &s = scratch();
            currentSlot = s.appendRawRow();
            if (!readValues(f.value(), s, currentSlot, "Current"))
                return false;
        } else if (rawKeyIs(key, "RowState")) {
            std::string_view text;
            od::json_type jt;
            if (auto e = f.value().type().get(jt))
                return jsonFail(e);
            if (jt == od::json_type::null) {
                // a null member is an absent one
                if (!skipChecked(f.value(), 0))
                    return false;
                continue;
            }
            if (jt != od::json_type::string || !scalarText(f.value(), jt, text))
                return fail(QStringLiteral("RowList[%1]: \"RowState\" is not a text").arg(m_row));
            bool ok;
            state = rowStateFromName(trimmed(text), &ok);
            if (!ok)
                return fail(QStringLiteral("RowList[%1]: unknown \"RowState\" \"%2\"")
                                .arg(m_row)
                                .arg(QString::fromUtf8(text.data(), qsizetype(text.size()))));
        } else if (!skipChecked(f.value(), 0)) {
            return false;
        }
    }
    if (state == RowState::Unchanged) {
        // an unchanged row is its "Original"; take "Current" only without it
        if (currentSlot >= 0 && !haveOriginal)
            copySlot(*m_scratch, currentSlot, m_table, slot);
        return true;
    }
    std::vector<QVariant> original;
    if (state != RowState::Inserted && currentSlot >= 0) {
        original.reserve(size_t(m_table.columnCount()));
        for (int c = 0; c < m_table.columnCount(); ++c)
            original.push_back(m_table.slotValue(slot, c));
    }
    if (currentSlot >= 0)
        copySlot(*m_scratch, currentSlot, m_table, slot);
    m_table.setSlotState(slot, state, std::move(original));
    return true;
}

int Reader::slowLookup(std::string_view key) const
{
    for (size_t c = 0; c < m_plans.size(); ++c)
        if (m_plans[c].utf8 == key)
            return int(c);
    return m_table.findColumn(QString::fromUtf8(key.data(), qsizetype(key.size())));
}

bool Reader::readValues(od::value v, MemTable &t, int slot, const char *member)
{
    od::object obj;
    if (auto e = v.get_object().get(obj))
        return e == simdjson::INCORRECT_TYPE
            ? fail(QStringLiteral("RowList[%1]: \"%2\" is not an object").arg(m_row).arg(QLatin1String(member)))
            : jsonFail(e);
    const int n = int(m_plans.size());
    int expect = 0;
    for (auto item : obj) {
        // a reference, not a copy: the moved field costs a stalled load per cell
        if (auto e = item.error())
            return jsonFail(e);
        od::field &&f = std::move(item).value_unsafe();
        const char *raw = f.key().raw();
        int col = -1;
        // members mostly come in column order: try the next column first
        for (int k = 0, c = expect; k < n; ++k, ++c) {
            if (c == n)
                c = 0;
            if (m_plans[size_t(c)].keyIs(raw, m_end)) {
                col = c;
                break;
            }
        }
        if (col < 0) {
            std::string_view key;
            if (auto e = f.unescaped_key().get(key))
                return jsonFail(e);
            col = slowLookup(key);
            if (col < 0) {
                // not a column of the table: ignored, but still checked
                if (!skipChecked(f.value(), 0))
                    return false;
                continue;
            }
        }
        expect = col + 1;
        if (!readCell(f.value(), t, slot, col))
            return false;
    }
    return true;
}

inline bool hasBackslash(std::string_view s)
{
    // short texts (dates, numbers) without a call
    if (s.size() > 32)
        return std::memchr(s.data(), '\\', s.size()) != nullptr;
    for (char c : s)
        if (c == '\\')
            return true;
    return false;
}

// The token of a number, or the content of a string (unescaped only when it
// holds escapes; otherwise straight from the document).
bool Reader::scalarText(od::value &v, od::json_type jt, std::string_view &out)
{
    const std::string_view raw = trimmed(v.raw_json_token());
    if (jt == od::json_type::string) {
        if (raw.size() < 2 || raw.back() != '"')
            return jsonFail(simdjson::STRING_ERROR);
        const std::string_view content = raw.substr(1, raw.size() - 2);
        if (hasBackslash(content)) {
            if (auto e = v.get_string().get(out))
                return jsonFail(e);
        } else {
            out = content;
        }
        return true;
    }
    // a number's token is checked by whoever reads it (numberText for texts)
    out = raw;
    return true;
}

// A number's token as text, checked to be a JSON number.
bool Reader::numberText(od::value &v, std::string_view &out)
{
    od::number num;
    if (auto e = v.get_number().get(num))
        return jsonFail(e);
    return scalarText(v, od::json_type::number, out);
}

bool Reader::setText(od::value &v, MemTable &t, int slot, int col)
{
    const std::string_view raw = trimmed(v.raw_json_token());
    if (raw.size() < 2 || raw.back() != '"')
        return jsonFail(simdjson::STRING_ERROR);
    const size_t n = raw.size() - 2;
    char16_t *dst = t.textRawBuffer(qsizetype(JsonText::decodedCapacity(n)));
    const std::ptrdiff_t units = JsonText::decodeContent(raw.data() + 1, n, dst);
    if (units < 0)
        return jsonFail(simdjson::STRING_ERROR);
    t.commitTextRaw(slot, col, qsizetype(units));
    return true;
}

bool Reader::readCell(od::value &v, MemTable &t, int slot, int col)
{
    const ColumnPlan &p = m_plans[size_t(col)];
    od::json_type jt;
    if (auto e = v.type().get(jt))
        return jsonFail(e);
    switch (jt) {
    case od::json_type::null: {
        bool isNull = false;
        if (auto e = v.is_null().get(isNull))
            return jsonFail(e);
        if (!isNull)
            return jsonFail(simdjson::N_ATOM_ERROR);
        t.setNullRaw(slot, col);
        return true;
    }
    case od::json_type::object:
    case od::json_type::array:
        return cellFail(col, "an object or array is no cell value");
    case od::json_type::boolean: {
        bool b = false;
        if (auto e = v.get_bool().get(b))
            return jsonFail(e);
        switch (p.kind) {
        case StorageKind::Bool:
        case StorageKind::Int:
            t.setIntRaw(slot, col, b ? 1 : 0);
            return true;
        case StorageKind::Text:
            t.setTextRaw(slot, col, b ? QStringLiteral("true") : QStringLiteral("false"));
            return true;
        default:
            return cellFail(col, "a boolean does not fit the column type");
        }
    }
    case od::json_type::number:
        if (p.kind == StorageKind::Float) {
            double d = 0;
            if (auto e = v.get_double().get(d))
                return jsonFail(e);
            t.setFloatRaw(slot, col, p.type == FieldType::Single ? double(float(d)) : d);
            return true;
        }
        break;
    case od::json_type::string:
        if (p.kind == StorageKind::Text)
            return setText(v, t, slot, col);
        break;
    }
    if (jt == od::json_type::number && p.kind == StorageKind::Text) {
        // a number for a text column: its JSON text
        std::string_view s;
        if (!numberText(v, s))
            return false;
        t.setTextRaw(slot, col, QString::fromLatin1(s.data(), qsizetype(s.size())));
        return true;
    }

    if (jt == od::json_type::string && p.kind != StorageKind::Bytes) {
        // Such texts rarely hold escapes: parsed straight from the document.
        // No parser below takes a backslash, so a text with escapes fails
        // here and goes the long way, unescaped first.
        const std::string_view raw = trimmed(v.raw_json_token());
        if (raw.size() >= 2 && raw.back() == '"') {
            const std::string_view text = trimmed(raw.substr(1, raw.size() - 2));
            if (!text.empty() && !storeScalar(p, t, slot, col, text))
                return true;
        }
    }

    // a number or a string for the other kinds
    std::string_view s;
    if (!scalarText(v, jt, s))
        return false;
    const bool isString = jt == od::json_type::string;
    if (isString) {
        if (p.kind == StorageKind::Bytes) {
            QByteArray bytes;
            if (!Base64::decode(s, bytes))
                return cellFail(col, "not valid Base64");
            t.setBytesRaw(slot, col, std::move(bytes));
            return true;
        }
        s = trimmed(s);
        if (s.empty()) {
            // servers write "" for a missing number or date
            t.setNullRaw(slot, col);
            return true;
        }
    }
    if (const char *why = storeScalar(p, t, slot, col, s))
        return cellFail(col, why);
    return true;
}

// Parses a number, boolean, date or time text into the cell; the reason
// when it does not fit the column.
const char *Reader::storeScalar(const ColumnPlan &p, MemTable &t, int slot, int col, std::string_view s)
{
    switch (p.kind) {
    case StorageKind::Int: {
        qint64 x = 0;
        if (!parseInteger(s, p.type == FieldType::UInt64, x))
            return "not a whole number";
        if (p.type != FieldType::UInt64 && (x < p.range.lo || x > p.range.hi))
            return "out of the column type's range";
        t.setIntRaw(slot, col, x);
        return nullptr;
    }
    case StorageKind::Bool: {
        bool b = false;
        if (!parseBool(s, b))
            return "not a boolean";
        t.setIntRaw(slot, col, b ? 1 : 0);
        return nullptr;
    }
    case StorageKind::Float: {
        double d = 0;
        if (!parseFloat(s, d))
            return "not a number";
        t.setFloatRaw(slot, col, p.type == FieldType::Single ? double(float(d)) : d);
        return nullptr;
    }
    case StorageKind::Decimal: {
        qint64 units = 0;
        if (!parseUnits(s, p.scale, units))
            return "not a decimal number in range";
        t.setIntRaw(slot, col, units);
        return nullptr;
    }
    case StorageKind::Date: {
        qint64 jd = 0;
        if (!DatasetTime::parseDate(s, jd))
            return "not a date";
        t.setIntRaw(slot, col, jd);
        return nullptr;
    }
    case StorageKind::Time: {
        qint64 ms = 0;
        if (!DatasetTime::parseTime(s, ms))
            return "not a time";
        t.setIntRaw(slot, col, ms);
        return nullptr;
    }
    case StorageKind::DateTime: {
        qint64 raw = 0;
        if (!DatasetTime::parseDateTime(s, raw))
            return "not a date and time";
        t.setIntRaw(slot, col, raw);
        return nullptr;
    }
    case StorageKind::Text: // handled above
    case StorageKind::Bytes:
        return "binary data must be a Base64 text";
    }
    return "unexpected value";
}

// Walks a value this reader does not use, so that a broken document is
// still refused.
bool Reader::skipChecked(od::value v, int depth)
{
    if (depth > kMaxSkipDepth)
        return fail(QStringLiteral("invalid JSON: nested too deeply"));
    od::json_type jt;
    if (auto e = v.type().get(jt))
        return jsonFail(e);
    switch (jt) {
    case od::json_type::array: {
        od::array a;
        if (auto e = v.get_array().get(a))
            return jsonFail(e);
        for (auto el : a) {
            od::value x;
            if (auto e = std::move(el).get(x))
                return jsonFail(e);
            if (!skipChecked(x, depth + 1))
                return false;
        }
        return true;
    }
    case od::json_type::object: {
        od::object o;
        if (auto e = v.get_object().get(o))
            return jsonFail(e);
        for (auto item : o) {
            od::field f;
            if (auto e = std::move(item).get(f))
                return jsonFail(e);
            std::string_view key;
            if (auto e = f.unescaped_key().get(key))
                return jsonFail(e);
            if (!skipChecked(f.value(), depth + 1))
                return false;
        }
        return true;
    }
    case od::json_type::number: {
        od::number n;
        if (auto e = v.get_number().get(n))
            return jsonFail(e);
        return true;
    }
    case od::json_type::string: {
        std::string_view s;
        if (auto e = v.get_string().get(s))
            return jsonFail(e);
        return true;
    }
    case od::json_type::boolean: {
        bool b;
        if (auto e = v.get_bool().get(b))
            return jsonFail(e);
        return true;
    }
    case od::json_type::null: {
        bool isNull = false;
        if (auto e = v.is_null().get(isNull))
            return jsonFail(e);
        return isNull || jsonFail(simdjson::N_ATOM_ERROR);
    }
    }
    return jsonFail(simdjson::TAPE_ERROR);
}

bool decodePadded(const char *json, size_t len, size_t capacity, MemTable &out, QString *error,
                  bool ownCopy = false)
{
    // some writers put a UTF-8 byte order mark first
    if (len >= 3 && std::memcmp(json, "\xEF\xBB\xBF", 3) == 0) {
        json += 3;
        len -= 3;
        capacity -= 3;
    }
    MemTable table;
    Reader reader(table);
    reader.mayReleaseRead(ownCopy);
    if (!reader.read(json, len, capacity)) {
        out = MemTable();
        if (error)
            *error = reader.error;
        return false;
    }
    table.first();
    out = std::move(table);
    return true;
}

bool isBlank(std::string_view s) { return trimmed(s).empty(); }

// The document text with the parser's padding behind it. Big ones ask for
// huge pages: their first touch is then much cheaper.
class PaddedBuffer {
public:
    explicit PaddedBuffer(size_t len)
    {
        const size_t n = len + simdjson::SIMDJSON_PADDING;
#ifdef __linux__
        constexpr size_t kHuge = size_t(2) << 20;
        if (n >= 4 * kHuge) {
            void *p = nullptr;
            const size_t rounded = (n + kHuge - 1) & ~(kHuge - 1);
            if (posix_memalign(&p, kHuge, rounded) == 0) {
                madvise(p, rounded, MADV_HUGEPAGE);
                m_p = static_cast<char *>(p);
                return;
            }
        }
#endif
        m_p = static_cast<char *>(std::malloc(n));
    }
    ~PaddedBuffer() { std::free(m_p); }
    PaddedBuffer(const PaddedBuffer &) = delete;
    PaddedBuffer &operator=(const PaddedBuffer &) = delete;
    char *data() const { return m_p; }

private:
    char *m_p = nullptr;
};

bool outOfMemory(MemTable &out, QString *error)
{
    out = MemTable();
    if (error)
        *error = QStringLiteral("not enough memory for the data set");
    return false;
}

} // namespace

namespace DatasetCodec {

bool decodeJson(std::string_view json, MemTable &out, QString *error)
{
    if (error)
        error->clear();
    if (isBlank(json)) {
        out = MemTable();
        return false;
    }
    PaddedBuffer buf(json.size());
    if (!buf.data())
        return outOfMemory(out, error);
    std::memcpy(buf.data(), json.data(), json.size());
    std::memset(buf.data() + json.size(), 0, simdjson::SIMDJSON_PADDING);
    return decodePadded(buf.data(), json.size(), json.size() + simdjson::SIMDJSON_PADDING, out, error, true);
}

bool decodeJsonInPlace(std::string_view json, size_t capacity, MemTable &out, QString *error)
{
    static_assert(JsonPadding >= simdjson::SIMDJSON_PADDING);
    if (capacity < json.size() + JsonPadding)
        return decodeJson(json, out, error);
    if (error)
        error->clear();
    if (isBlank(json)) {
        out = MemTable();
        return false;
    }
    return decodePadded(json.data(), json.size(), capacity, out, error);
}

bool decodeBase64(std::string_view base64, MemTable &out, QString *error)
{
    if (error)
        error->clear();
    PaddedBuffer buf(Base64::maxDecodedSize(base64.size()));
    if (!buf.data())
        return outOfMemory(out, error);
    const std::ptrdiff_t len = Base64::decodeTo(base64, buf.data());
    if (len < 0) {
        out = MemTable();
        if (error)
            *error = QStringLiteral("the data set is not valid Base64");
        return false;
    }
    if (isBlank(std::string_view(buf.data(), size_t(len)))) {
        out = MemTable();
        return false;
    }
    std::memset(buf.data() + len, 0, simdjson::SIMDJSON_PADDING);
    return decodePadded(buf.data(), size_t(len), size_t(len) + simdjson::SIMDJSON_PADDING, out, error, true);
}

bool decodeBase64InPlace(std::span<char> base64, MemTable &out, QString *error)
{
    if (error)
        error->clear();
    const std::ptrdiff_t len = Base64::decodeTo(std::string_view(base64.data(), base64.size()), base64.data());
    if (len < 0) {
        out = MemTable();
        if (error)
            *error = QStringLiteral("the data set is not valid Base64");
        return false;
    }
    const std::string_view json(base64.data(), size_t(len));
    if (isBlank(json)) {
        out = MemTable();
        return false;
    }
    // a quarter of the text is left behind the JSON: the parser's padding,
    // but for the shortest texts, which are copied
    if (base64.size() - size_t(len) < JsonPadding)
        return decodeJson(json, out, error);
    std::memset(base64.data() + len, 0, JsonPadding);
    return decodePadded(base64.data(), size_t(len), base64.size(), out, error);
}

} // namespace DatasetCodec
