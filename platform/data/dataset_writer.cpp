// Writer of the data-set JSON: pure ASCII, members in the canonical order,
// built straight into one growing buffer (the stand-in server writes large
// answers with it).
#include "dataset_codec.h"
#include "dataset_stream.h"

#include "base64.h"
#include "dataset_time.h"
#include "json_text.h"
#include "memtable.h"

#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif

// Asks the kernel to back a large block with 2 MiB pages, so that filling it takes fewer page
// faults. Blocks under 8 MiB are left alone, and outside Linux the call does nothing. The contents
// are not touched, and the result of madvise() is ignored because the text is the same either way.
void HintHugePages(char *data, size_t size)
{
#ifdef __linux__
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    if (size < 4 * kHuge)
        return;
    // Only whole 2 MiB pages inside the block can be advised, so the start is rounded up and the
    // end down. A block from 1 MiB to 9 MiB is advised from 2 to 8 MiB.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(kHuge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(size);
#endif
}

namespace {

// The growing output text. m_buf is kept resized to its full room, so its size() is the capacity
// and not the text length; the text ends at m_p and the room at m_end. Both point into m_buf, so
// whatever resizes it must set them again, as grow() does. Writers ask need() for room, write
// through the returned pointer and commit with done().
class Out {
public:
    explicit Out(size_t reserve)
    {
        m_buf.resize(qsizetype(reserve));
        HintHugePages(m_buf.data(), size_t(m_buf.size()));
        m_p = m_buf.data();
        m_end = m_p + m_buf.size();
    }
    // Room for n more bytes; returns the write position.
    char *need(size_t n)
    {
        if (size_t(m_end - m_p) < n)
            grow(n);
        return m_p;
    }
    // Until this is called the text has not grown. putValue() relies on that when a date has no
    // text form: it returns without done() and none of the value's bytes count.
    void done(char *p) { m_p = p; }
    size_t size() const { return size_t(m_p - m_buf.constData()); }
    // Makes room for a total of n bytes in one step.
    void reserveTotal(size_t n)
    {
        // n is larger than the whole buffer here, so it is also larger than size() and the
        // unsigned subtraction cannot wrap.
        if (n > size_t(m_buf.size()))
            grow(n - size());
    }
    char *pos() const { return m_p; }
    void rewind(char *p) { m_p = p; }
    // The comma operator finishes need() and the store before m_p moves on; need() may itself set
    // m_p to a new buffer.
    void put(char c) { *need(1) = c, ++m_p; }
    void put(std::string_view s)
    {
        char *p = need(s.size());
        std::memcpy(p, s.data(), s.size());
        m_p = p + s.size();
    }
    // need() may move the buffer: call it before m_end is read.
    void putInt(qint64 v)
    {
        char *p = need(24);
        m_p = std::to_chars(p, m_end, v).ptr;
    }
    void putUInt(quint64 v)
    {
        char *p = need(24);
        m_p = std::to_chars(p, m_end, v).ptr;
    }
    void putString(QStringView s)
    {
        char *p = need(JsonText::maxEscapedSize(size_t(s.size())));
        m_p = JsonText::writeString(p, reinterpret_cast<const char16_t *>(s.utf16()), size_t(s.size()));
    }
    // `squeeze`: give back the unused room (a copy of the whole text).
    QByteArray finish(bool squeeze = true)
    {
        // Cuts the unused room off the length, otherwise the result would end in unwritten bytes.
        // The buffer is then moved out, so nothing may be written through this object afterwards.
        m_buf.resize(m_p - m_buf.data());
        if (squeeze)
            m_buf.squeeze();
        return std::move(m_buf);
    }

private:
    void grow(size_t n)
    {
        const qsizetype used = m_p - m_buf.data();
        // Growing by half keeps the number of copies low for a long text, while the second term
        // covers a single large request. With 1000 bytes of room, 900 used and 5000 asked for, the
        // new size is 900 + 5000 + 4096 = 9996, not 1500.
        const qsizetype want = std::max<qsizetype>(m_buf.size() + m_buf.size() / 2, used + qsizetype(n) + 4096);
        m_buf.resize(want);
        // Only the part behind the text is hinted, as that is the part still to be filled.
        HintHugePages(m_buf.data() + used, size_t(want - used));
        m_p = m_buf.data() + used;
        m_end = m_buf.data() + m_buf.size();
    }

    QByteArray m_buf;
    char *m_p = nullptr;
    char *m_end = nullptr;
};

// One cell in the table's raw form.
struct Cell {
    // putValue() does not look at this flag; its callers must skip null cells first. Which of the
    // other fields counts depends on the column's kind: f, s and b serve Float, Text and Bytes,
    // and i serves all the rest. The two pointers are borrowed and must outlive the cell.
    bool null = true;
    qint64 i = 0;
    double f = 0;
    const QString *s = nullptr;
    const QByteArray *b = nullptr;
};

// What a row needs to know of a column, worked out once. The key is already quoted and escaped, so
// writing it for each row is a plain copy.
struct ColumnOut {
    FieldType type;
    StorageKind kind;
    int scale;
    std::string key; // "name":
};

// Writes units / 10^scale as a JSON number by placing the point among the digits, without going
// through double. Trailing fraction zeros are dropped: -123400 at scale 4 gives -12.34, and 50000
// gives 5.
void putDecimal(Out &out, qint64 units, int scale)
{
    char *p = out.need(48);
    const bool neg = units < 0;
    // Negating in unsigned arithmetic also gives the right magnitude for the lowest qint64, which
    // has no positive counterpart.
    quint64 mag = neg ? quint64(0) - quint64(units) : quint64(units);
    char digits[24];
    char *d = std::to_chars(digits, digits + sizeof digits, mag).ptr;
    int n = int(d - digits);
    if (neg)
        *p++ = '-';
    // No digit is left for the whole part, so a 0 is written for it. 50 at scale 4 has the digits
    // "50": dropping the last zero leaves n = 1 and frac = 3, so two zeros go before the 5, giving
    // 0.005. Zero itself loses its only digit and comes out as a bare 0.
    if (n <= scale) {
        // 0.00ddd
        *p++ = '0';
        int frac = scale;
        while (frac > 0 && n > 0 && digits[n - 1] == '0') {
            --n;
            --frac;
        }
        if (n > 0) {
            *p++ = '.';
            for (int k = 0; k < frac - n; ++k)
                *p++ = '0';
            std::memcpy(p, digits, size_t(n));
            p += n;
        }
        out.done(p);
        return;
    }
    const int whole = n - scale;
    std::memcpy(p, digits, size_t(whole));
    p += whole;
    int frac = scale;
    while (frac > 0 && digits[whole + frac - 1] == '0')
        --frac;
    if (frac > 0) {
        *p++ = '.';
        std::memcpy(p, digits + whole, size_t(frac));
        p += frac;
    }
    out.done(p);
}

// Writes the value; false when it has no JSON form (the member is left out).
bool putValue(Out &out, const ColumnOut &c, const Cell &v)
{
    switch (c.kind) {
    case StorageKind::Int:
        // Unsigned values travel in the signed field bit for bit. Without the cast back, those
        // above the qint64 maximum would come out negative.
        if (c.type == FieldType::UInt64)
            out.putUInt(quint64(v.i));
        else
            out.putInt(v.i);
        return true;
    case StorageKind::Bool:
        out.put(v.i ? std::string_view("true") : std::string_view("false"));
        return true;
    case StorageKind::Float: {
        // JSON has no notation for NaN or infinity.
        if (!std::isfinite(v.f))
            return false;
        char *p = out.need(32);
        const float asFloat = float(v.f);
        // A Single value widened to double would show digits it never had: 0.1f would read
        // 0.10000000149011612. If narrowing loses nothing, the shortest text of the float is
        // written, here 0.1.
        if ((c.type == FieldType::Single) && double(asFloat) == v.f)
            out.done(std::to_chars(p, p + 32, asFloat).ptr);
        else
            out.done(std::to_chars(p, p + 32, v.f).ptr);
        return true;
    }
    case StorageKind::Decimal:
        putDecimal(out, v.i, c.scale);
        return true;
    case StorageKind::Date:
    case StorageKind::Time:
    case StorageKind::DateTime: {
        char *p = out.need(32);
        *p = '"';
        // The date writers need 24 bytes from p + 1; with the two quotes that stays within the 32
        // asked for.
        char *e = c.kind == StorageKind::Date ? DatasetTime::writeDate(p + 1, v.i)
            : c.kind == StorageKind::Time     ? DatasetTime::writeTime(p + 1, v.i)
                                              : DatasetTime::writeDateTime(p + 1, v.i);
        if (!e)
            return false;
        *e++ = '"';
        out.done(e);
        return true;
    }
    case StorageKind::Text:
        out.putString(*v.s);
        return true;
    case StorageKind::Bytes: {
        const size_t n = size_t(v.b->size());
        char *p = out.need(Base64::encodedSize(n) + 2);
        *p++ = '"';
        p = Base64::encodeTo(v.b->constData(), n, p);
        *p++ = '"';
        out.done(p);
        return true;
    }
    }
    return false;
}

// A value of slotOriginal() in the raw form of its column.
Cell cellFromVariant(const ColumnOut &c, const QVariant &v, QString &s, QByteArray &b)
{
    // Text and bytes are kept in the caller's s and b, and the cell only points at them. The cell
    // is therefore good until the next call with the same two buffers.
    Cell cell;
    if (!v.isValid() || v.isNull())
        return cell;
    cell.null = false;
    switch (c.kind) {
    case StorageKind::Int:
        cell.i = c.type == FieldType::UInt64 ? qint64(v.toULongLong()) : v.toLongLong();
        break;
    case StorageKind::Bool:
        cell.i = v.toBool() ? 1 : 0;
        break;
    case StorageKind::Float:
        cell.f = v.toDouble();
        break;
    case StorageKind::Decimal:
        // A Decimal is brought to the column's scale, since putValue() places the point by that
        // scale. Any other type goes through its text, and text that does not parse makes the cell
        // null.
        if (v.metaType() == QMetaType::fromType<Decimal>()) {
            cell.i = v.value<Decimal>().rescaled(c.scale).units;
        } else if (auto d = Decimal::parse(v.toString(), c.scale)) {
            cell.i = d->rescaled(c.scale).units;
        } else {
            cell.null = true;
        }
        break;
    case StorageKind::Date:
        cell.i = v.toDate().toJulianDay();
        cell.null = !v.toDate().isValid();
        break;
    case StorageKind::Time:
        cell.i = v.toTime().msecsSinceStartOfDay();
        cell.null = !v.toTime().isValid();
        break;
    case StorageKind::DateTime:
        cell.i = MemTable::dateTimeToRaw(v.toDateTime());
        cell.null = !v.toDateTime().isValid();
        break;
    case StorageKind::Text:
        s = v.toString();
        cell.s = &s;
        break;
    case StorageKind::Bytes:
        b = v.toByteArray();
        cell.b = &b;
        break;
    }
    return cell;
}

const char *rowStateName(RowState st)
{
    switch (st) {
    case RowState::Inserted: return "Inserted";
    case RowState::Modified: return "Modified";
    case RowState::Deleted: return "Deleted";
    case RowState::Unchanged: break;
    }
    return "Unchanged";
}

std::vector<ColumnOut> columnsOut(const std::vector<ColumnDef> &columns)
{
    std::vector<ColumnOut> out;
    out.reserve(columns.size());
    for (const ColumnDef &c : columns) {
        ColumnOut co{c.type, storageOf(c.type), c.decimalScale(), std::string()};
        // The spare byte is for the colon. The string is made at its largest possible size, then
        // cut to what writeString() really wrote.
        std::string key(JsonText::maxEscapedSize(size_t(c.name.size())) + 1, '\0');
        char *e = JsonText::writeString(key.data(), reinterpret_cast<const char16_t *>(c.name.utf16()),
                                        size_t(c.name.size()));
        *e++ = ':';
        key.resize(size_t(e - key.data()));
        co.key = std::move(key);
        out.push_back(std::move(co));
    }
    return out;
}

// Stops inside the open "ColumnList" array. writeColumns() must follow, then
// kBetweenColumnsAndRows, the rows and kTail, which closes what was opened here.
void writeHead(Out &out, const QString &tableName)
{
    out.put(R"({"FDBS":{"Version":15,"Manager":{"UpdatesRegistry":true,"TableList":[{"class":"Table","Name":)");
    out.putString(tableName);
    out.put(R"(,"SourceName":)");
    out.putString(tableName);
    out.put(R"(,"SourceID":1,"TabID":0,"EnforceConstraints":false,"MinimumCapacity":50,"ColumnList":[)");
}

constexpr std::string_view kBetweenColumnsAndRows = R"(],"ConstraintList":[],"ViewList":[],"RowList":[)";
constexpr std::string_view kTail = R"(]}],"RelationList":[],"UpdatesJournal":{"Changes":[]}}}})";

void writeColumns(Out &o, const std::vector<ColumnDef> &columns)
{
    for (int c = 0; c < int(columns.size()); ++c) {
        const ColumnDef &d = columns[size_t(c)];
        const StorageKind kind = storageOf(d.type);
        if (c)
            o.put(',');
        o.put(R"({"class":"Column","Name":)");
        o.putString(d.name);
        o.put(R"(,"SourceName":)");
        o.putString(d.name);
        o.put(R"(,"SourceID":)");
        // Source ids count from 1, while the column index counts from 0.
        o.putInt(c + 1);
        o.put(R"(,"DataType":)");
        o.putString(fieldTypeName(d.type));
        if (d.size > 0 && (kind == StorageKind::Text || kind == StorageKind::Bytes)) {
            o.put(R"(,"Size":)");
            o.putInt(d.size);
        }
        if (d.type == FieldType::BCD || d.type == FieldType::FmtBCD) {
            o.put(R"(,"Precision":)");
            // A column without a precision is declared with 18 digits.
            o.putInt(d.precision > 0 ? d.precision : 18);
            o.put(R"(,"Scale":)");
            o.putInt(d.decimalScale());
        }
        o.put(R"(,"Searchable":true,"AllowNull":)");
        o.put(d.allowNull ? std::string_view("true") : std::string_view("false"));
        if (d.readOnly)
            o.put(R"(,"ReadOnly":true)");
        if (d.autoInc)
            o.put(R"(,"AutoInc":true)");
        o.put(R"(,"Base":true,"OInUpdate":true,"OInWhere":true,"OInKey":false)");
        if (!d.originTable.isEmpty()) {
            o.put(R"(,"OriginTabName":)");
            o.putString(d.originTable);
        }
        o.put(R"(,"OriginColName":)");
        // A column without an origin name is written as its own origin, so this member is present
        // for every column; the origin table above is left out when empty.
        o.putString(d.originColumn.isEmpty() ? d.name : d.originColumn);
        o.put('}');
    }
}

class Writer {
public:
    Writer(const MemTable &t, Out &out) : m_t(t), m_out(out), m_cols(columnsOut(t.columns())) {}

    void rows();

private:
    void valuesOfSlot(int slot);
    void originalsOfSlot(int slot);
    void row(int rowId, int slot);

    const MemTable &m_t;
    Out &m_out;
    std::vector<ColumnOut> m_cols;
};

void Writer::valuesOfSlot(int slot)
{
    m_out.put('{');
    // Null columns leave no member at all, and this flag stays true while they are skipped. With A
    // null and B = 5 the object is {"B":5}, without a leading comma.
    bool first = true;
    for (int c = 0; c < int(m_cols.size()); ++c) {
        if (m_t.rawIsNull(slot, c))
            continue;
        const ColumnOut &co = m_cols[size_t(c)];
        Cell cell;
        cell.null = false;
        switch (co.kind) {
        case StorageKind::Float: cell.f = m_t.rawFloat(slot, c); break;
        case StorageKind::Text: cell.s = &m_t.rawText(slot, c); break;
        case StorageKind::Bytes: cell.b = &m_t.rawBytes(slot, c); break;
        // Integers, booleans, decimals, dates and times share the integer storage; putValue()
        // tells them apart by the column's kind.
        default: cell.i = m_t.rawInt(slot, c); break;
        }
        char *mark = m_out.pos();
        if (!first)
            m_out.put(',');
        m_out.put(co.key);
        if (putValue(m_out, co, cell))
            first = false;
        else
            m_out.rewind(mark);
    }
    m_out.put('}');
}

void Writer::originalsOfSlot(int slot)
{
    m_out.put('{');
    bool first = true;
    // Shared by all columns of the slot. This works because each cell is written out before the
    // next one overwrites them.
    QString s;
    QByteArray b;
    for (int c = 0; c < int(m_cols.size()); ++c) {
        const ColumnOut &co = m_cols[size_t(c)];
        const Cell cell = cellFromVariant(co, m_t.slotOriginal(slot, c), s, b);
        if (cell.null)
            continue;
        char *mark = m_out.pos();
        if (!first)
            m_out.put(',');
        m_out.put(co.key);
        if (putValue(m_out, co, cell))
            first = false;
        else
            m_out.rewind(mark);
    }
    m_out.put('}');
}

void Writer::row(int rowId, int slot)
{
    const RowState st = m_t.slotState(slot);
    m_out.put(R"({"RowID":)");
    m_out.putInt(rowId);
    // An unchanged row has no "RowState" member and its values stand under "Original". A changed
    // row names its state and has its values under "Current".
    if (st == RowState::Unchanged) {
        m_out.put(R"(,"Original":)");
        valuesOfSlot(slot);
    } else {
        m_out.put(R"(,"RowState":")");
        m_out.put(rowStateName(st));
        m_out.put('"');
        // An inserted row has no earlier values to give.
        if (st != RowState::Inserted) {
            m_out.put(R"(,"Original":)");
            originalsOfSlot(slot);
        }
        m_out.put(R"(,"Current":)");
        valuesOfSlot(slot);
    }
    m_out.put('}');
}

void Writer::rows()
{
    // Runs on over both loops, so row ids are unique in the list and also tell whether a comma is
    // due.
    int id = 0;
    const int count = m_t.recordCount();
    const size_t start = m_out.size();
    constexpr int kSample = 1024;
    for (int r = 0; r < count; ++r) {
        if (id)
            m_out.put(',');
        row(id++, m_t.slotOfRow(r));
        // True for one row at most, so the size is projected once, and only if at least three
        // quarters of the rows are still to come.
        if (r + 1 == kSample && count > 4 * kSample) {
            // size the buffer from the rows so far: one copy instead of several
            const size_t perRow = (m_out.size() - start) / kSample + 1;
            // The average is rounded up and gets 5 percent on top. With 10000 rows and 102400
            // bytes for the first 1024, perRow is 101, and the 8976 rows left get 101 * 8976 * 21
            // / 20 = 951904 bytes plus 4096.
            m_out.reserveTotal(m_out.size() + perRow * size_t(count - kSample) * 21 / 20 + 4096);
        }
    }
    // Deleted slots come after the record rows; changed slots in another state are passed over
    // here.
    for (int slot : m_t.changedSlots()) {
        if (m_t.slotState(slot) != RowState::Deleted)
            continue;
        if (id)
            m_out.put(',');
        row(id++, slot);
    }
}

// A first guess of the output size, so that big tables rarely regrow.
size_t estimateSize(const MemTable &t)
{
    // 40 bytes stand for the row's frame and 16 for each value. Three columns with 4-letter names
    // make 100 per row, so 1000 rows start with 104096 bytes. A low guess only costs a regrow.
    size_t perRow = 40;
    for (const ColumnDef &c : t.columns())
        perRow += size_t(c.name.size()) + 16;
    return 4096 + perRow * size_t(t.recordCount());
}

} // namespace

namespace DatasetCodec {

QByteArray encodeJson(const MemTable &table, const QString &tableName)
{
    Out out(estimateSize(table));
    writeHead(out, tableName);
    writeColumns(out, table.columns());
    out.put(kBetweenColumnsAndRows);
    Writer(table, out).rows();
    out.put(kTail);
    return out.finish();
}

QByteArray encodeBase64(const MemTable &table, const QString &tableName)
{
    const QByteArray json = encodeJson(table, tableName);
    return Base64::encode(json);
}

} // namespace DatasetCodec

// --- DatasetStreamWriter

struct DatasetStreamWriter::Impl {
    explicit Impl(const std::vector<ColumnDef> &columns) : out(4096 + 256 * columns.size()), cols(columnsOut(columns)) {}

    // The member of column `col`: its key, then the value (left out when
    // it has no JSON form, as in Writer::valuesOfSlot).
    template <class Write>
    void member(int col, Write write)
    {
        char *mark = out.pos();
        if (!first)
            out.put(',');
        out.put(cols[size_t(col)].key);
        if (write())
            first = false;
        else
            out.rewind(mark);
    }
    bool value(int col, const Cell &cell) { return putValue(out, cols[size_t(col)], cell); }

    Out out;
    std::vector<ColumnOut> cols;
    qint64 expected = 0;
    qint64 rows = 0;
    size_t rowsStart = 0;
    bool first = true;
};

// Writes the same text as encodeJson(), row by row and without a table. The head goes out here;
// then each row is beginRow(), its put calls and endRow(), and finish() comes last. Members appear
// in the order of the put calls, and a null is given by not putting its column.
DatasetStreamWriter::DatasetStreamWriter(const std::vector<ColumnDef> &columns, const QString &tableName)
    : d(std::make_unique<Impl>(columns))
{
    writeHead(d->out, tableName);
    writeColumns(d->out, columns);
    d->out.put(kBetweenColumnsAndRows);
    d->rowsStart = d->out.size();
}

DatasetStreamWriter::~DatasetStreamWriter() = default;

// Used for sizing only, when the 1024th row ends, so it has to be set before that. A wrong count
// changes the memory used, not the text.
void DatasetStreamWriter::expectRows(qint64 rows) { d->expected = rows; }

void DatasetStreamWriter::beginRow()
{
    if (d->rows)
        d->out.put(',');
    d->out.put(R"({"RowID":)");
    // The count of finished rows doubles as the id, so ids start at 0 and move on in endRow().
    d->out.putInt(d->rows);
    d->out.put(R"(,"Original":{)");
    d->first = true;
}

// Takes the raw form of the column: 123400 in a decimal column of scale 4 is written as 12.34.
// Text, Bytes and Float columns have calls of their own, because putValue() does not read this
// field for them.
void DatasetStreamWriter::putInt(int col, qint64 raw)
{
    Cell cell;
    cell.null = false;
    cell.i = raw;
    d->member(col, [&] { return d->value(col, cell); });
}

void DatasetStreamWriter::putFloat(int col, double v)
{
    Cell cell;
    cell.null = false;
    cell.f = v;
    d->member(col, [&] { return d->value(col, cell); });
}

void DatasetStreamWriter::putText(int col, QStringView v)
{
    // Does not go through putValue(), so the value becomes a JSON string whatever the column's
    // kind.
    d->member(col, [&] {
        d->out.putString(v);
        return true;
    });
}

void DatasetStreamWriter::putUtf8(int col, const char *s, size_t n)
{
    d->member(col, [&] {
        // plain ASCII goes as it is; anything else as writeString() would write its UTF-16
        for (size_t i = 0; i < n; ++i) {
            const auto c = static_cast<unsigned char>(s[i]);
            // The bytes of a multi-byte UTF-8 character are all 0x80 or higher, so this test
            // catches them too. One such byte sends the whole text through UTF-16, which is needed
            // to escape it and keep the output ASCII.
            if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
                d->out.putString(QString::fromUtf8(s, qsizetype(n)));
                return true;
            }
        }
        // Nothing needs escaping here, so the size is exact: the bytes and two quotes.
        char *p = d->out.need(n + 2);
        *p++ = '"';
        std::memcpy(p, s, n);
        p += n;
        *p++ = '"';
        d->out.done(p);
        return true;
    });
}

void DatasetStreamWriter::putBytes(int col, const char *data, size_t n)
{
    // Wraps the caller's bytes without copying them. They are encoded before this call returns, so
    // they need not live longer.
    const QByteArray bytes = QByteArray::fromRawData(data, qsizetype(n));
    Cell cell;
    cell.null = false;
    cell.b = &bytes;
    d->member(col, [&] { return d->value(col, cell); });
}

void DatasetStreamWriter::endRow()
{
    // Closes both the "Original" object and the row that beginRow() opened.
    d->out.put("}}");
    ++d->rows;
    constexpr int kSample = 1024;
    // The row just ended is already counted, so the sample holds 1024 full rows. The head is kept
    // out of the average by rowsStart.
    if (d->rows == kSample && d->expected > 4 * kSample) {
        // size the buffer from the rows so far: one copy instead of several
        const size_t perRow = (d->out.size() - d->rowsStart) / kSample + 1;
        d->out.reserveTotal(d->out.size() + perRow * size_t(d->expected - kSample) * 21 / 20 + 4096);
    }
}

QByteArray DatasetStreamWriter::finish()
{
    d->out.put(kTail);
    return d->out.finish(false);  // a passing text: no copy to trim it
}
