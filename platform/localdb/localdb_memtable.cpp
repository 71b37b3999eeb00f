// Loading a local query into an in-memory table.
#include "localdb.h"

#include "platform/data/memtable.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include <cmath>

namespace {

// Maps a declared SQL type to a table field type by testing names in order, where the first match
// wins. Unknown is returned only for an empty declaration; an unfamiliar name becomes WideString.
// *size gets the first number in brackets, or 0: "VARCHAR(50)" gives WideString with 50,
// "NUMERIC(10,2)" gives Double with 10.
FieldType typeFromDeclared(const QString &declared, int *size)
{
    const QString d = declared.trimmed().toUpper();
    *size = 0;
    static const QRegularExpression sizeRe(QStringLiteral("\\((\\d+)"));
    const auto m = sizeRe.match(d);
    if (m.hasMatch())
        *size = m.captured(1).toInt();
    if (d.isEmpty())
        return FieldType::Unknown;
    if (d.startsWith(QLatin1String("BOOL")) || d == QLatin1String("BIT") || d == QLatin1String("YESNO"))
        return FieldType::Boolean;
    // Must come before the "INT" test, which "BIGINT" would also satisfy, and so end up as a
    // 32-bit column.
    if (d.contains(QLatin1String("BIGINT")))
        return FieldType::Int64;
    if (d.contains(QLatin1String("INT")) || d == QLatin1String("COUNTER") || d == QLatin1String("AUTOINCREMENT"))
        return FieldType::Int32;
    // Tested by prefix, so that "DATETIME(6)" still matches; DATE and TIME below need the exact
    // word.
    if (d.startsWith(QLatin1String("DATETIME")) || d.startsWith(QLatin1String("TIMESTAMP")))
        return FieldType::DateTime;
    if (d == QLatin1String("DATE"))
        return FieldType::Date;
    if (d == QLatin1String("TIME"))
        return FieldType::Time;
    if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA")) || d.contains(QLatin1String("DOUB"))
        || d.contains(QLatin1String("NUMERIC")) || d.contains(QLatin1String("DECIMAL")) || d.contains(QLatin1String("MONEY"))
        || d.contains(QLatin1String("CURRENCY")))
        return FieldType::Double;
    if (d.contains(QLatin1String("BLOB")) || d.contains(QLatin1String("BINARY")) || d.contains(QLatin1String("IMAGE")))
        return FieldType::Blob;
    if (d.contains(QLatin1String("MEMO")) || d.contains(QLatin1String("CLOB")) || d == QLatin1String("TEXT")
        || d.contains(QLatin1String("LONGTEXT")))
        return *size > 0 ? FieldType::WideString : FieldType::WideMemo;
    return FieldType::WideString;
}

// Covers the value types that LocalDbStatement::column can give; text falls to the default.
FieldType typeFromValue(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::LongLong: return FieldType::Int64;
    case QMetaType::Double: return FieldType::Double;
    case QMetaType::QByteArray: return FieldType::Blob;
    default: return FieldType::WideString;
    }
}

// Tries the form that bind writes, then ISO 8601, then the first ten characters as a plain date at
// the start of that day. The result is invalid when all three fail, and callers store that as
// null.
QDateTime parseDateTime(const QString &s)
{
    QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODate);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            dt = d.startOfDay();
    }
    return dt;
}

} // namespace

bool LocalDb::queryInto(MemTable &table, const QString &sql, const QVariantList &params)
{
    // Closing first means that a failed query leaves no rows of an earlier result behind.
    table.close();
    // The whole result is in memory before the table is built, which lets the loop below look
    // through the rows for a type and gives the row count to reserve.
    const auto rows = query(sql, params);
    if (!rows)
        return false;

    std::vector<ColumnDef> cols;
    cols.reserve(size_t(rows->columns.size()));
    for (int c = 0; c < rows->columns.size(); ++c) {
        int size = 0;
        FieldType t = typeFromDeclared(rows->declaredTypes.value(c), &size);
        if (t == FieldType::Unknown) {
            // Stays in force when the result has no rows or holds only nulls in this column.
            t = FieldType::WideString;
            for (const auto &r : rows->rows) {
                // Leading nulls tell nothing about the type, so the first real value decides for
                // the whole column. With null, 3, 2.5 the column becomes Int64, and the later 2.5
                // is converted to an integer.
                if (!r[c].isNull()) {
                    t = typeFromValue(r[c]);
                    break;
                }
            }
        }
        cols.emplace_back(rows->columns[c], t, size);
    }

    table.beginUpdate();
    // The columns must be in place before the first row, since each value below is written in the
    // form its column's type asks for.
    table.setColumns(std::move(cols));
    table.reserve(int(rows->rows.size()));
    for (const auto &r : rows->rows) {
        // The slot returned here addresses the new row in every raw setter below.
        const int slot = table.appendRawRow();
        for (int c = 0; c < r.size(); ++c) {
            const QVariant &v = r[c];
            if (v.isNull()) {
                table.setNullRaw(slot, c);
                continue;
            }
            // SQLite doesn't hold values to the declared type, so each one is converted to what
            // the column stores, whatever type it arrived as.
            switch (storageOf(table.column(c).type)) {
            case StorageKind::Int:
            case StorageKind::Bool:
                // Files keep true as -1, the table as 1; any non-zero number becomes 1, so -1 and
                // 1 from the file compare equal in the table.
                if (table.column(c).type == FieldType::Boolean)
                    table.setIntRaw(slot, c, v.toLongLong() != 0 ? 1 : 0);
                else
                    table.setIntRaw(slot, c, v.toLongLong());
                break;
            case StorageKind::Float:
                table.setFloatRaw(slot, c, v.toDouble());
                break;
            case StorageKind::Decimal:
                table.setIntRaw(slot, c, qRound64(v.toDouble() * std::pow(10.0, table.column(c).decimalScale())));
                break;
            case StorageKind::Date: {
                // A date column may hold a full date and time; only the day is kept, as a Julian
                // day number. Text that is no date becomes null instead of a false day.
                const QDateTime dt = parseDateTime(v.toString());
                if (dt.isValid())
                    table.setIntRaw(slot, c, dt.date().toJulianDay());
                else
                    table.setNullRaw(slot, c);
                break;
            }
            case StorageKind::Time: {
                // Stored as milliseconds since midnight: "08:30:00" gives 30600000. Text not in
                // this form becomes null.
                const QTime t = QTime::fromString(v.toString(), QStringLiteral("hh:mm:ss"));
                if (t.isValid())
                    table.setIntRaw(slot, c, t.msecsSinceStartOfDay());
                else
                    table.setNullRaw(slot, c);
                break;
            }
            case StorageKind::DateTime: {
                const QDateTime dt = parseDateTime(v.toString());
                if (dt.isValid())
                    table.setIntRaw(slot, c, MemTable::dateTimeToRaw(dt));
                else
                    table.setNullRaw(slot, c);
                break;
            }
            case StorageKind::Bytes:
                table.setBytesRaw(slot, c, v.toByteArray());
                break;
            case StorageKind::Text:
                table.setTextRaw(slot, c, v.toString());
                break;
            }
        }
    }
    table.endUpdate();
    table.first();
    return true;
}
