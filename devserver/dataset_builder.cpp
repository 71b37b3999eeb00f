/*
 * Turns the rows of a prepared SQLite statement into typed data-set values, either in a MemTable
 * or straight in a JSON stream. Both routes begin with firstRow, which steps the statement once
 * and settles the columns, then pass each cell through putValue, which converts it to the raw form
 * of its column and hands it to a sink. The two sinks share that conversion, so a change to a cell
 * rule reaches both outputs. firstRow leaves the statement on its first row, so a caller must
 * write the current row before it steps again.
 */
#include "dataset_builder.h"

#include "database.h"
#include "sql_functions.h"

#include "platform/data/dataset_codec.h"
#include "platform/data/dataset_stream.h"

#include <QRegularExpression>
#include <algorithm>
#include <iterator>
#include <sqlite3.h>

namespace devserver {

namespace {

// In both numbers -1 marks an argument that was not written, which keeps an explicit 0, as in
// DECIMAL(10,0), apart from a missing one.
struct Declared {
    QString base;  // upper case, without arguments
    int first = -1;
    int second = -1;
};

// "decimal(10, 2)" splits into DECIMAL, 10 and 2. Inner blanks stay in the name, so DOUBLE
// PRECISION is one base. A text of another shape, such as NVARCHAR(MAX) or an empty string,
// becomes the base as a whole, without arguments.
Declared splitDeclared(const QString &declared)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_ ]*?)\\s*(?:\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\))?\\s*$"));
    Declared d;
    const auto m = re.match(declared);
    if (!m.hasMatch()) {
        d.base = declared.trimmed().toUpper();
        return d;
    }
    d.base = m.captured(1).toUpper();
    // A group that took no part in the match has length 0, so its field keeps -1.
    if (m.capturedLength(2))
        d.first = m.captured(2).toInt();
    if (m.capturedLength(3))
        d.second = m.captured(3).toInt();
    return d;
}

// The result is the value as an integer at the column's scale: integer 12 at scale 2 gives 1200.
// Text that does not parse sets *ok to false, and the 0 returned with it must not be stored.
qint64 decimalUnits(sqlite3_stmt *st, int col, int scale, bool *ok)
{
    *ok = true;
    switch (sqlite3_column_type(st, col)) {
    case SQLITE_INTEGER:
        return Decimal::fromInt(sqlite3_column_int64(st, col)).rescaled(scale).units;
    case SQLITE_FLOAT:
        return Decimal::fromDouble(sqlite3_column_double(st, col), scale).units;
    default: {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, col));
        const auto d = p ? Decimal::parse(p, size_t(sqlite3_column_bytes(st, col)), scale) : std::nullopt;
        if (!d) {
            *ok = false;
            return 0;
        }
        return d->rescaled(scale).units;
    }
    }
}

QString columnText(sqlite3_stmt *st, int col)
{
    // Fetching the text may convert the cell to UTF-8, so its byte count is asked for afterwards;
    // asked for first, it could be the length of another form.
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, col));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(st, col)) : QString();
}

// A date or date-time text of the column; short ASCII texts (every stored
// date) are read without a string.
bool parseCellDateTime(sqlite3_stmt *st, int col, QDateTime *dt)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, col));
    const int n = sqlite3_column_bytes(st, col);
    char16_t buf[40];
    if (p && n <= int(std::size(buf))
        && std::all_of(p, p + n, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        // An ASCII byte has the same value as its UTF-16 code unit, so widening the bytes is the
        // whole decoding. Longer or non-ASCII texts take the QString path below.
        std::copy(p, p + n, buf);
        return devsql::parseDateTime(QStringView(buf, n), dt);
    }
    return devsql::parseDateTime(p ? QString::fromUtf8(p, n) : QString(), dt);
}

// Where the values of a row go: a table's slot or the stream writer.
struct TableSink {
    MemTable &t;
    int slot = 0;
    void null(int col) { t.setNullRaw(slot, col); }
    void integer(int col, qint64 v) { t.setIntRaw(slot, col, v); }
    void real(int col, double v) { t.setFloatRaw(slot, col, v); }
    void text(int col, const char *p, int n) { t.setTextRaw(slot, col, p ? QString::fromUtf8(p, n) : QString()); }
    void bytes(int col, const char *p, int n) { t.setBytesRaw(slot, col, QByteArray(p, n)); }
};

struct StreamSink {
    DatasetStreamWriter &w;
    // A null is expressed by putting nothing for the column between beginRow and endRow.
    void null(int) {}
    void integer(int col, qint64 v) { w.putInt(col, v); }
    void real(int col, double v) { w.putFloat(col, v); }
    void text(int col, const char *p, int n) { w.putUtf8(col, p ? p : "", size_t(n)); }
    void bytes(int col, const char *p, int n) { w.putBytes(col, p, size_t(n)); }
};

// One value of the statement's current row in the raw form of its column.
template <class Sink>
void putValue(Sink &sink, const ColumnDef &c, int col, sqlite3_stmt *st)
{
    // Nulls are settled before the type switch, because SQLite's numeric getters would return 0
    // for them and the difference would be lost.
    if (sqlite3_column_type(st, col) == SQLITE_NULL) {
        sink.null(col);
        return;
    }
    switch (c.type) {
    case FieldType::SByte: case FieldType::Int16: case FieldType::Int32: case FieldType::Int64:
    case FieldType::Byte: case FieldType::UInt16: case FieldType::UInt32: case FieldType::UInt64: {
        // SQLite allows text in an integer column and would read "abc" as 0. Parsing it here turns
        // such a cell into null, while " 42 " still gives 42.
        if (sqlite3_column_type(st, col) == SQLITE_TEXT) {
            bool ok = false;
            const qint64 v = columnText(st, col).trimmed().toLongLong(&ok);
            if (ok)
                sink.integer(col, v);
            else
                sink.null(col);
        } else {
            sink.integer(col, sqlite3_column_int64(st, col));
        }
        return;
    }
    case FieldType::Boolean:
        // Every nonzero number is stored as 1, so -1 and 1 give the same raw value.
        sink.integer(col, sqlite3_column_int64(st, col) != 0 ? 1 : 0);
        return;
    case FieldType::Single: case FieldType::Double: case FieldType::Extended:
        sink.real(col, sqlite3_column_double(st, col));
        return;
    case FieldType::Currency: case FieldType::BCD: case FieldType::FmtBCD: {
        bool ok = false;
        const qint64 units = decimalUnits(st, col, c.decimalScale(), &ok);
        if (ok)
            sink.integer(col, units);
        else
            sink.null(col);
        return;
    }
    case FieldType::Date: {
        QDateTime dt;
        // The raw form is the Julian day number, so 2000-01-01 becomes 2451545. A time part in the
        // text is dropped, and text that does not parse becomes null.
        if (parseCellDateTime(st, col, &dt))
            sink.integer(col, dt.date().toJulianDay());
        else
            sink.null(col);
        return;
    }
    case FieldType::DateTime: case FieldType::TimeStamp: {
        QDateTime dt;
        if (parseCellDateTime(st, col, &dt))
            sink.integer(col, MemTable::dateTimeToRaw(dt));
        else
            sink.null(col);
        return;
    }
    case FieldType::Time: {
        // The text must have the full HH:mm:ss form: "08:30:00" gives 30600000 milliseconds, while
        // "08:30" is invalid and becomes null.
        const QTime time = QTime::fromString(columnText(st, col).trimmed(), QStringLiteral("HH:mm:ss"));
        if (time.isValid())
            sink.integer(col, time.msecsSinceStartOfDay());
        else
            sink.null(col);
        return;
    }
    case FieldType::Blob: case FieldType::Bytes: case FieldType::VarBytes: case FieldType::Graphic: {
        const auto *p = static_cast<const char *>(sqlite3_column_blob(st, col));  // before its size
        sink.bytes(col, p, sqlite3_column_bytes(st, col));
        return;
    }
    default: {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, col));
        sink.text(col, p, sqlite3_column_bytes(st, col));
        return;
    }
    }
}

// Steps to the first row and derives the columns from the declared types
// (or, for computed columns, the type hints or the first value).
bool firstRow(Database &db, Statement &st, std::vector<ColumnDef> &cols, bool *hasRow, QString *error)
{
    if (!st.ok()) {
        if (error)
            *error = st.error();
        return false;
    }
    // The step comes before the columns are derived, because a column without a declared type may
    // need the first row's value.
    sqlite3_stmt *s = st.raw();
    const int n = sqlite3_column_count(s);
    *hasRow = st.next();
    if (st.failed()) {
        if (error)
            *error = st.error();
        return false;
    }
    cols.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(s, i));
        const char *decl = sqlite3_column_decltype(s, i);
        QString declared = decl ? QString::fromUtf8(decl) : db.typeHint(name);
        // With no row, or with a first value that is text, blob or null, the declared type stays
        // empty and columnForDeclaredType falls through to WideString. Later rows do not change
        // the choice.
        if (declared.isEmpty() && *hasRow) {
            switch (sqlite3_column_type(s, i)) {
            case SQLITE_INTEGER: declared = QStringLiteral("INTEGER"); break;
            case SQLITE_FLOAT: declared = QStringLiteral("REAL"); break;
            default: break;
            }
        }
        cols.push_back(columnForDeclaredType(name, declared));
    }
    return true;
}

} // namespace

// Matches the upper-cased base name exactly, so the case of the declaration does not matter. An
// unknown name is not an error but gives WideString.
ColumnDef columnForDeclaredType(const QString &name, const QString &declared)
{
    const Declared d = splitDeclared(declared);
    const QString &b = d.base;
    ColumnDef c(name, FieldType::WideString);
    c.originColumn = name;
    if (b == u"INTEGER" || b == u"INT" || b == u"SMALLINT" || b == u"TINYINT" || b == u"MEDIUMINT") {
        c.type = FieldType::Int32;
    } else if (b == u"BIGINT") {
        c.type = FieldType::Int64;
    } else if (b == u"BIT" || b == u"BOOLEAN" || b == u"BOOL") {
        c.type = FieldType::Boolean;
    } else if (b == u"MONEY" || b == u"SMALLMONEY") {
        c.type = FieldType::Currency;
    } else if (b == u"DECIMAL" || b == u"NUMERIC") {
        c.type = FieldType::BCD;
        // DECIMAL(10,2) gives 10 and 2, DECIMAL(10) gives 10 and 0, and a bare DECIMAL gives 18
        // and 4.
        c.precision = d.first > 0 ? d.first : 18;
        c.scale = d.second >= 0 ? d.second : (d.first > 0 ? 0 : 4);
    } else if (b == u"REAL" || b == u"FLOAT" || b == u"DOUBLE" || b == u"DOUBLE PRECISION") {
        c.type = FieldType::Double;
    } else if (b == u"DATE") {
        c.type = FieldType::Date;
    } else if (b == u"DATETIME" || b == u"SMALLDATETIME" || b == u"DATETIME2" || b == u"TIMESTAMP") {
        c.type = FieldType::DateTime;
    } else if (b == u"TIME") {
        c.type = FieldType::Time;
    } else if (b == u"NTEXT" || b == u"MEMO") {
        c.type = FieldType::WideMemo;
    } else if (b == u"BLOB" || b == u"IMAGE" || b == u"VARBINARY") {
        c.type = FieldType::Blob;
    } else {
        c.type = FieldType::WideString;
        c.size = d.first > 0 ? d.first : 0;
    }
    return c;
}

// If firstRow fails, the table is left untouched; an error on a later row closes it, so a partly
// filled table is not handed back. On success the cursor stands on the first row.
bool tableFromStatement(Database &db, Statement &st, MemTable &out, QString *error)
{
    std::vector<ColumnDef> cols;
    bool more = false;
    if (!firstRow(db, st, cols, &more, error))
        return false;
    out.setColumns(cols);
    TableSink sink{out};
    while (more) {
        // The slot must be set before the cells are written, since the sink addresses every value
        // by slot and column.
        sink.slot = out.appendRawRow();
        for (int i = 0; i < int(cols.size()); ++i)
            putValue(sink, cols[size_t(i)], i, st.raw());
        more = st.next();
    }
    if (st.failed()) {
        if (error)
            *error = st.error();
        out.close();
        return false;
    }
    out.first();
    return true;
}

bool jsonFromStatement(Database &db, Statement &st, QByteArray *json, QString *error, qint64 expectedRows)
{
    std::vector<ColumnDef> cols;
    bool more = false;
    if (!firstRow(db, st, cols, &more, error))
        return false;
    // The sink keeps a reference to this writer, so the writer has to outlive the loop. No row is
    // held as a table; each goes out as the statement is stepped.
    DatasetStreamWriter writer(cols);
    writer.expectRows(expectedRows);
    StreamSink sink{writer};
    while (more) {
        writer.beginRow();
        for (int i = 0; i < int(cols.size()); ++i)
            putValue(sink, cols[size_t(i)], i, st.raw());
        writer.endRow();
        more = st.next();
    }
    // The loop ends the same way after the last row and after an error, so this check must come
    // before finish(). On failure *json keeps its earlier content.
    if (st.failed()) {
        if (error)
            *error = st.error();
        return false;
    }
    *json = writer.finish();
    return true;
}

void emptyTable(MemTable &out, const std::vector<ColumnDef> &columns)
{
    out.setColumns(columns);
}

QByteArray datasetBase64(const MemTable &table)
{
    return DatasetCodec::encodeBase64(table);
}

} // namespace devserver
