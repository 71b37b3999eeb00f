/*
 * Holds a table in memory, column by column, with a log of changes that can be merged or undone. A
 * row number is an index into m_live, which gives the slot, the position of the row's cells in the
 * column vectors; slots stay put while rows come and go, until compact() renumbers them. Values
 * enter through toRaw(), which converts them to the column's storage kind, or unconverted through
 * raw setters such as setTextRaw(). Observers hear of single rows and cells, or of one reset
 * around a whole update. Field works on the current row through the same accessors.
 */
#include "memtable.h"

#include <algorithm>
#include <numeric>
#include <tuple>
#include <array>
#include <cmath>

namespace {

struct TypeName {
    FieldType type;
    const char *name;
};

// Read in both directions by fieldTypeName() and fieldTypeFromName(); Unknown has no entry and
// gets the fallback of each.
constexpr TypeName kTypeNames[] = {
    {FieldType::SByte, "SByte"},       {FieldType::Int16, "Int16"},
    {FieldType::Int32, "Int32"},       {FieldType::Int64, "Int64"},
    {FieldType::Byte, "Byte"},         {FieldType::UInt16, "UInt16"},
    {FieldType::UInt32, "UInt32"},     {FieldType::UInt64, "UInt64"},
    {FieldType::Boolean, "Boolean"},   {FieldType::Single, "Single"},
    {FieldType::Double, "Double"},     {FieldType::Extended, "Extended"},
    {FieldType::Currency, "Currency"}, {FieldType::BCD, "BCD"},
    {FieldType::FmtBCD, "FmtBCD"},     {FieldType::Date, "Date"},
    {FieldType::Time, "Time"},         {FieldType::DateTime, "DateTime"},
    {FieldType::TimeStamp, "TimeStamp"}, {FieldType::AnsiString, "AnsiString"},
    {FieldType::WideString, "WideString"}, {FieldType::Memo, "Memo"},
    {FieldType::WideMemo, "WideMemo"}, {FieldType::XML, "XML"},
    {FieldType::Blob, "Blob"},         {FieldType::Bytes, "Bytes"},
    {FieldType::VarBytes, "VarBytes"}, {FieldType::Graphic, "Graphic"},
    {FieldType::Guid, "Guid"},
};

constexpr qint64 kMsPerDay = 86400000;

// A value converted to a column's storage.
struct Raw {
    // Stays true on the early returns of toRaw(), so input that cannot be converted ends as a null
    // cell.
    bool null = true;
    // Shared by the Int, Bool, Decimal, Date, Time and DateTime kinds; the others use f, s or b.
    qint64 i = 0;
    double f = 0;
    QString s;
    QByteArray b;
};

// Takes the first format that matches the whole trimmed text; forms with a time come first, and a
// bare date gets midnight. *d and *tm are written only on success, so a caller's defaults survive
// a failure.
bool parseDateText(const QString &t, QDate *d, QTime *tm)
{
    const QString s = t.trimmed();
    if (s.isEmpty())
        return false;
    static const char *const dateTimeFormats[] = {"yyyy-MM-dd hh:mm:ss.zzz", "yyyy-MM-dd hh:mm:ss",
                                                  "yyyy-MM-ddThh:mm:ss.zzz", "yyyy-MM-ddThh:mm:ss",
                                                  "yyyy-MM-dd hh:mm", "yyyy/MM/dd hh:mm:ss"};
    for (const char *f : dateTimeFormats) {
        const QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
        if (dt.isValid()) {
            *d = dt.date();
            *tm = dt.time();
            return true;
        }
    }
    static const char *const dateFormats[] = {"yyyy-MM-dd", "yyyy/MM/dd", "yyyyMMdd", "yyyy-M-d", "yyyy/M/d"};
    for (const char *f : dateFormats) {
        const QDate dd = QDate::fromString(s, QLatin1String(f));
        if (dd.isValid()) {
            *d = dd;
            *tm = QTime(0, 0);
            return true;
        }
    }
    return false;
}

bool variantIsNull(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return true;
    return false;
}

} // namespace

namespace {

// Types without a case of their own, Unknown, Guid, XML and the memo types among them, are kept as
// text.
constexpr StorageKind storageKindOf(FieldType t)
{
    switch (t) {
    case FieldType::SByte: case FieldType::Int16: case FieldType::Int32: case FieldType::Int64:
    case FieldType::Byte: case FieldType::UInt16: case FieldType::UInt32: case FieldType::UInt64:
        return StorageKind::Int;
    case FieldType::Boolean:
        return StorageKind::Bool;
    case FieldType::Single: case FieldType::Double: case FieldType::Extended:
        return StorageKind::Float;
    case FieldType::Currency: case FieldType::BCD: case FieldType::FmtBCD:
        return StorageKind::Decimal;
    case FieldType::Date:
        return StorageKind::Date;
    case FieldType::Time:
        return StorageKind::Time;
    case FieldType::DateTime: case FieldType::TimeStamp:
        return StorageKind::DateTime;
    case FieldType::Blob: case FieldType::Bytes: case FieldType::VarBytes: case FieldType::Graphic:
        return StorageKind::Bytes;
    default:
        return StorageKind::Text;
    }
}

// Asked for every cell of every row a decode appends: a look-up, not a switch.
constexpr int kFieldTypeCount = int(FieldType::Guid) + 1;
// Covers all 256 values of a byte, so storageOf() needs no range check. The count rests on Guid
// having the highest value: a type beyond it would be treated as Unknown and so as text.
constexpr auto kStorageKinds = [] {
    std::array<StorageKind, 256> kinds{};
    for (int i = 0; i < 256; ++i)
        kinds[size_t(i)] = storageKindOf(i < kFieldTypeCount ? FieldType(i) : FieldType::Unknown);
    return kinds;
}();

} // namespace

StorageKind storageOf(FieldType t)
{
    return kStorageKinds[quint8(t)];
}

// Unknown does not survive a trip through its name: it is written as WideString and reads back as
// that.
QString fieldTypeName(FieldType t)
{
    for (const auto &n : kTypeNames)
        if (n.type == t)
            return QLatin1String(n.name);
    return QStringLiteral("WideString");
}

FieldType fieldTypeFromName(QStringView name)
{
    for (const auto &n : kTypeNames)
        if (name.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return n.type;
    return FieldType::Unknown;
}

bool isTextType(FieldType t) { return storageOf(t) == StorageKind::Text; }

bool isNumericType(FieldType t)
{
    const StorageKind k = storageOf(t);
    return k == StorageKind::Int || k == StorageKind::Float || k == StorageKind::Decimal;
}

// Stored units have a meaning only together with this scale: 125000 is 12.5 at scale 4 but 125 at
// scale 3, so it must not change under existing rows. Currency is fixed at 4, a negative scale
// gives 4 too, and larger ones are cut to Decimal::kMaxScale.
int ColumnDef::decimalScale() const
{
    if (type == FieldType::Currency)
        return 4;
    return scale >= 0 ? std::min(scale, int(Decimal::kMaxScale)) : 4;
}

// ---------------------------------------------------------------- conversion

static Raw toRaw(const ColumnDef &c, const QVariant &v)
{
    // Null input gives null for every kind. After that the column's kind picks the branch and the
    // variant's type picks the conversion. Decimal is a custom type, so it is recognised by its
    // meta type and not by a built-in id.
    Raw r;
    if (variantIsNull(v))
        return r;
    const StorageKind k = storageOf(c.type);
    const int mt = v.metaType().id();
    const bool isDec = v.metaType() == QMetaType::fromType<Decimal>();
    switch (k) {
    case StorageKind::Int: {
        bool ok = false;
        if (isDec) {
            r.i = v.value<Decimal>().toInt();
            ok = true;
        } else if (mt == QMetaType::Double || mt == QMetaType::Float) {
            r.i = qint64(std::llround(v.toDouble()));
            // NaN and infinity have no integer form and become null.
            ok = std::isfinite(v.toDouble());
        } else if (mt == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            if (s.isEmpty())
                return r;
            // A whole number is parsed exactly first; only what fails, such as "12.50", goes
            // through Decimal and is brought to scale 0.
            r.i = s.toLongLong(&ok);
            if (!ok) {
                if (auto d = Decimal::parse(s)) {
                    r.i = d->rescaled(0).units;
                    ok = true;
                }
            }
        } else {
            r.i = v.toLongLong(&ok);
        }
        r.null = !ok;
        return r;
    }
    case StorageKind::Bool:
        if (mt == QMetaType::QString) {
            const QString s = v.toString().trimmed().toLower();
            if (s.isEmpty())
                return r;
            // Text outside this list is false, not null; only an empty one is null.
            r.i = (s == QLatin1String("true") || s == QLatin1String("1") || s == QLatin1String("t")
                   || s == QLatin1String("yes") || s == QStringLiteral("是")) ? 1 : 0;
        } else {
            r.i = v.toBool() ? 1 : 0;
        }
        r.null = false;
        return r;
    case StorageKind::Float: {
        bool ok = false;
        if (isDec) {
            r.f = v.value<Decimal>().toDouble();
            ok = true;
        } else if (mt == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            if (s.isEmpty())
                return r;
            r.f = s.toDouble(&ok);
        } else {
            r.f = v.toDouble(&ok);
        }
        r.null = !ok;
        return r;
    }
    case StorageKind::Decimal: {
        const int scale = c.decimalScale();
        if (isDec) {
            // The stored integer counts units of the column's scale: 12.5 in a Currency column,
            // scale 4, is stored as 125000.
            r.i = v.value<Decimal>().rescaled(scale).units;
        } else if (mt == QMetaType::Double || mt == QMetaType::Float) {
            if (!std::isfinite(v.toDouble()))
                return r;
            r.i = Decimal::fromDouble(v.toDouble(), scale).units;
        } else if (mt == QMetaType::Int || mt == QMetaType::LongLong || mt == QMetaType::UInt
                   || mt == QMetaType::ULongLong || mt == QMetaType::Bool) {
            r.i = Decimal::fromInt(v.toLongLong()).rescaled(scale).units;
        } else {
            const auto d = Decimal::parse(v.toString(), scale);
            if (!d)
                return r;
            r.i = d->rescaled(scale).units;
        }
        r.null = false;
        return r;
    }
    case StorageKind::Date:
    case StorageKind::DateTime:
    case StorageKind::Time: {
        // Both are filled from whatever the variant holds, then cut down to what the kind keeps: a
        // Julian day for Date, milliseconds since midnight for Time, the two combined for
        // DateTime.
        QDate d;
        QTime t(0, 0);
        if (mt == QMetaType::QDate) {
            d = v.toDate();
        } else if (mt == QMetaType::QDateTime) {
            const QDateTime dt = v.toDateTime();
            d = dt.date();
            t = dt.time();
        } else if (mt == QMetaType::QTime) {
            t = v.toTime();
            // A bare time put into a Date or DateTime column needs some day, and gets this fixed
            // one.
            d = QDate(1899, 12, 30);
        } else if (!parseDateText(v.toString(), &d, &t)) {
            // Only a Time column takes "08:30:00" without a date. With one, as in "2024-01-31
            // 08:30:00", parseDateText() has already split the text, and the cell becomes 30600000
            // ms.
            if (k == StorageKind::Time) {
                t = QTime::fromString(v.toString().trimmed(), QStringLiteral("hh:mm:ss"));
                if (!t.isValid())
                    return r;
                d = QDate(1899, 12, 30);
            } else {
                return r;
            }
        }
        // An invalid time counts as midnight, so for Date and DateTime the date alone decides
        // whether the cell is null.
        if (!t.isValid())
            t = QTime(0, 0);
        if (k == StorageKind::Date) {
            if (!d.isValid())
                return r;
            r.i = d.toJulianDay();
        } else if (k == StorageKind::Time) {
            r.i = t.msecsSinceStartOfDay();
        } else {
            if (!d.isValid())
                return r;
            // The same packing as in dateTimeToRaw(); the two must stay in step, since
            // rawToDateTime() unpacks both.
            r.i = d.toJulianDay() * kMsPerDay + t.msecsSinceStartOfDay();
        }
        r.null = false;
        return r;
    }
    case StorageKind::Text:
        // An empty text stays a non-null cell here, unlike in Int, Bool and Float columns. Fifteen
        // significant digits hide binary noise: 0.30000000000000004 is stored as 0.3.
        if (isDec)
            r.s = v.value<Decimal>().toPlainString();
        else if (mt == QMetaType::QDate)
            r.s = v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        else if (mt == QMetaType::QDateTime)
            r.s = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        else if (mt == QMetaType::Double)
            r.s = QString::number(v.toDouble(), 'g', 15);
        else
            r.s = v.toString();
        r.null = false;
        return r;
    case StorageKind::Bytes:
        r.b = mt == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
        r.null = false;
        return r;
    }
    return r;
}

// Packs date and time of day into one integer, Julian day times 86400000 plus milliseconds:
// 1970-01-01 00:00 is day 2440588 and gives 210866803200000. The time zone is not kept. dt must be
// valid, as nothing is checked here.
qint64 MemTable::dateTimeToRaw(const QDateTime &dt)
{
    return dt.date().toJulianDay() * kMsPerDay + dt.time().msecsSinceStartOfDay();
}

QDateTime MemTable::rawToDateTime(qint64 raw)
{
    qint64 jd = raw / kMsPerDay;
    qint64 ms = raw % kMsPerDay;
    // Division rounds toward zero, so a negative raw value leaves a negative remainder. Borrowing
    // a day corrects it: -1 gives day -1 and 86399999 ms, the last millisecond before day 0.
    if (ms < 0) {
        ms += kMsPerDay;
        --jd;
    }
    return QDateTime(QDate::fromJulianDay(jd), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

// The type held by the variant picks the format; t matters only for a date-time shown in a Date
// column, which drops the time.
QString MemTable::displayText(FieldType t, const QVariant &v)
{
    if (variantIsNull(v))
        return QString();
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>().toPlainString();
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (t == FieldType::Date)
            return dt.toString(QStringLiteral("yyyy-MM-dd"));
        return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

// ---------------------------------------------------------------- life cycle

MemTable::MemTable() = default;
// Observers are not owned, only told. The loop runs over a copy because an observer may call
// removeObserver() from tableDestroyed(), which would change m_observers during the iteration.
MemTable::~MemTable()
{
    const auto observers = m_observers;
    for (auto *o : observers)
        o->tableDestroyed();
}

// Copies columns, rows, change log and cursor. Observers, the text arena and a running edit are
// left out.
MemTable::MemTable(const MemTable &o)
    : m_cols(o.m_cols), m_data(o.m_data), m_state(o.m_state), m_dead(o.m_dead), m_live(o.m_live),
      m_deleted(o.m_deleted), m_original(o.m_original), m_nameIndex(o.m_nameIndex), m_open(o.m_open),
      m_cursor(o.m_cursor), m_eof(o.m_eof), m_bof(o.m_bof)
{
}

MemTable &MemTable::operator=(const MemTable &o)
{
    if (this == &o)
        return *this;
    // Copy first, then move in: if copying throws, this table is still as it was. The move
    // assignment also sends the resets.
    MemTable copy(o);
    return *this = std::move(copy);
}

MemTable::MemTable(MemTable &&o) noexcept
{
    *this = std::move(o);
}

// Takes over the contents but not the observers or the update depth, which stay with each table
// object. The two resets tell this table's own observers that every row and column may differ. The
// source ends closed, without columns or rows.
MemTable &MemTable::operator=(MemTable &&o) noexcept
{
    if (this == &o)
        return *this;
    notifyReset(true);
    m_cols = std::move(o.m_cols);
    m_data = std::move(o.m_data);
    m_state = std::move(o.m_state);
    m_dead = std::move(o.m_dead);
    m_live = std::move(o.m_live);
    m_deleted = std::move(o.m_deleted);
    m_original = std::move(o.m_original);
    m_nameIndex = std::move(o.m_nameIndex);
    m_text = std::move(o.m_text);
    m_bulkText = std::exchange(o.m_bulkText, false);
    m_open = o.m_open;
    m_cursor = o.m_cursor;
    m_eof = o.m_eof;
    m_bof = o.m_bof;
    m_pendingAppendSlot = -1;
    m_editSlot = -1;
    m_editSnapshot.clear();
    o.m_open = false;
    o.m_cursor = -1;
    o.m_eof = o.m_bof = true;
    o.m_cols.clear();
    o.m_data.clear();
    o.m_state.clear();
    o.m_dead.clear();
    o.m_live.clear();
    o.m_deleted.clear();
    o.m_original.clear();
    o.m_nameIndex.clear();
    notifyReset(false);
    return *this;
}

// Replaces the structure, drops all rows and the change log, and leaves the table open and empty.
// The cells have to go because their storage depends on the column types.
void MemTable::setColumns(std::vector<ColumnDef> cols)
{
    notifyReset(true);
    m_cols = std::move(cols);
    resetData();
    m_state.clear();
    m_dead.clear();
    m_live.clear();
    m_deleted.clear();
    m_original.clear();
    m_nameIndex.clear();
    for (int c = 0; c < int(m_cols.size()); ++c) {
        const QString key = m_cols[size_t(c)].name.toLower();
        // Among names that are equal apart from case the first column wins; later ones can be
        // reached by index only.
        if (!m_nameIndex.contains(key))
            m_nameIndex.insert(key, c);
    }
    m_open = true;
    m_cursor = -1;
    m_eof = m_bof = true;
    m_pendingAppendSlot = m_editSlot = -1;
    notifyReset(false);
}

// The test on m_state asks for slots, not rows: deleted and dead slots need a cell in the new
// column too. With no slots the table is simply rebuilt, and m_open is put back because
// setColumns() opens it.
void MemTable::addColumn(const ColumnDef &c)
{
    std::vector<ColumnDef> cols = m_cols;
    if (m_state.empty()) {
        cols.push_back(c);
        const bool wasOpen = m_open;
        setColumns(std::move(cols));
        m_open = wasOpen;
        return;
    }
    // Rows exist: give the new column null values for every slot.
    notifyReset(true);
    m_cols.push_back(c);
    ColumnData d;
    d.kind = storageOf(c.type);
    const size_t n = m_state.size();
    d.null.assign(n, 1);
    switch (storageOf(c.type)) {
    case StorageKind::Float: d.f.assign(n, 0); break;
    case StorageKind::Text: d.s.assign(n, QString()); break;
    case StorageKind::Bytes: d.b.assign(n, QByteArray()); break;
    default: d.i.assign(n, 0); break;
    }
    m_data.push_back(std::move(d));
    const QString key = c.name.toLower();
    if (!m_nameIndex.contains(key))
        m_nameIndex.insert(key, int(m_cols.size()) - 1);
    // Saved originals hold one value per column, in column order, so they must grow along.
    for (auto &kv : m_original)
        kv.second.push_back(QVariant());
    notifyReset(false);
}

int MemTable::findColumn(QStringView name) const
{
    auto it = m_nameIndex.constFind(name.toString().toLower());
    return it == m_nameIndex.constEnd() ? -1 : it.value();
}

void MemTable::open()
{
    m_open = true;
    syncCursorFlags();
}

// Drops all rows and the change log but keeps the columns, so the table can be opened and filled
// again.
void MemTable::close()
{
    notifyReset(true);
    resetData();
    m_state.clear();
    m_dead.clear();
    m_live.clear();
    m_deleted.clear();
    m_original.clear();
    m_open = false;
    m_cursor = -1;
    m_eof = m_bof = true;
    m_pendingAppendSlot = m_editSlot = -1;
    notifyReset(false);
}

// close() keeps the columns, so they go in a second step; outside an update observers see two
// resets.
void MemTable::reset()
{
    close();
    notifyReset(true);
    m_cols.clear();
    m_data.clear();
    m_nameIndex.clear();
    notifyReset(false);
}

// close() also marks the table closed, so one that was open or has columns is set open again.
void MemTable::clearRows()
{
    const bool wasOpen = m_open || !m_cols.empty();
    close();
    m_open = wasOpen;
}

// ---------------------------------------------------------------- cursor

void MemTable::syncCursorFlags()
{
    // Brings the cursor back into range after m_live has changed: -1 without rows, the first row
    // if there was no current one, the last row if it pointed past the end. A cursor already in
    // range keeps its flags.
    if (m_live.empty()) {
        m_cursor = -1;
        m_eof = m_bof = true;
    } else if (m_cursor < 0) {
        m_cursor = 0;
        m_eof = m_bof = false;
    } else if (m_cursor >= int(m_live.size())) {
        m_cursor = int(m_live.size()) - 1;
    }
}

// Like the other moves, this ends a pending insert or edit as if it had been posted: the cells are
// already in place, so forgetting the two slot numbers is enough.
void MemTable::first()
{
    m_pendingAppendSlot = m_editSlot = -1;
    m_cursor = m_live.empty() ? -1 : 0;
    m_eof = m_live.empty();
    m_bof = true;
}

// m_eof is set at once, although the cursor stands on the last row.
void MemTable::last()
{
    m_pendingAppendSlot = m_editSlot = -1;
    m_cursor = int(m_live.size()) - 1;
    m_eof = true;
    m_bof = m_live.empty();
}

// On the last row the cursor stays and only m_eof is set. A loop from first() that calls next()
// until m_eof thus visits each row once: with three rows 0, 1, 2, then m_eof with the cursor still
// on 2.
void MemTable::next()
{
    m_pendingAppendSlot = m_editSlot = -1;
    if (m_cursor + 1 < int(m_live.size())) {
        ++m_cursor;
        m_eof = false;
        m_bof = false;
    } else {
        m_eof = true;
    }
}

void MemTable::prior()
{
    m_pendingAppendSlot = m_editSlot = -1;
    if (m_cursor > 0) {
        --m_cursor;
        m_bof = false;
        m_eof = false;
    } else {
        m_bof = true;
    }
}

// A row out of range leaves the cursor where it is, yet a running edit is over all the same.
void MemTable::moveTo(int row)
{
    m_pendingAppendSlot = m_editSlot = -1;
    if (row < 0 || row >= int(m_live.size()))
        return;
    m_cursor = row;
    m_eof = m_bof = false;
}

// Converts the value once by the column's own rules, then compares raw storage, so 12.5 finds a
// Currency cell whether it comes as a number or as text. Text must match exactly, case included. A
// null target, or a value that does not convert, finds the first null cell. A negative from starts
// at row 0.
int MemTable::find(int col, const QVariant &value, int from) const
{
    if (col < 0 || col >= columnCount())
        return -1;
    const ColumnDef &c = m_cols[size_t(col)];
    const Raw target = toRaw(c, value);
    const ColumnData &d = m_data[size_t(col)];
    const StorageKind k = storageOf(c.type);
    for (int row = std::max(0, from); row < int(m_live.size()); ++row) {
        const int s = m_live[size_t(row)];
        const bool isNullCell = d.null[size_t(s)] != 0;
        if (target.null) {
            if (isNullCell)
                return row;
            continue;
        }
        if (isNullCell)
            continue;
        switch (k) {
        case StorageKind::Float:
            if (d.f[size_t(s)] == target.f)
                return row;
            break;
        case StorageKind::Text:
            if (d.s[size_t(s)] == target.s)
                return row;
            break;
        case StorageKind::Bytes:
            if (d.b[size_t(s)] == target.b)
                return row;
            break;
        default:
            if (d.i[size_t(s)] == target.i)
                return row;
            break;
        }
    }
    return -1;
}

// An unknown column gives -1 from findColumn(), which find() turns down. On a miss the cursor and
// a running edit stay as they are.
bool MemTable::locate(QStringView column, const QVariant &value)
{
    const int row = find(findColumn(column), value);
    if (row < 0)
        return false;
    moveTo(row);
    return true;
}

// The field keeps the column number and follows the cursor: each call on it works on the row that
// is current at that moment.
Field MemTable::field(QStringView name)
{
    return Field(this, findColumn(name));
}

// ---------------------------------------------------------------- slots

void MemTable::resetData()
{
    // Each column needs its entry with the kind set before a slot is added, because resizeSlots()
    // picks the vector by that kind.
    m_text = TextArena();
    m_bulkText = false;
    m_data.assign(m_cols.size(), ColumnData());
    for (size_t c = 0; c < m_cols.size(); ++c)
        m_data[c].kind = storageOf(m_cols[c].type);
}

namespace {

// A column's slots grown (new ones null) or cut to n, in the vector of its
// storage kind.
template<typename ColumnData>
void resizeSlots(ColumnData &d, size_t n)
{
    // Only the null flags and the vector of the column's own kind follow the slots; the other
    // vectors stay empty, so reading one of those goes out of range.
    d.null.resize(n, 1);
    switch (d.kind) {
    case StorageKind::Float: d.f.resize(n); break;
    case StorageKind::Text: d.s.resize(n); break;
    case StorageKind::Bytes: d.b.resize(n); break;
    default: d.i.resize(n); break;
    }
}

} // namespace

// Adds one slot at the end with null cells. The columns, m_state and m_dead must keep the same
// length, since a slot number indexes all of them. The caller still has to put the slot into
// m_live.
int MemTable::newSlot()
{
    const int slot = int(m_state.size());
    for (ColumnData &d : m_data)
        resizeSlots(d, size_t(slot) + 1);
    m_state.push_back(RowState::Unchanged);
    m_dead.push_back(0);
    return slot;
}

// Rebuilds a variant that suits the column type. UInt64 is turned back from its signed storage;
// Int64 and UInt32 are returned as 64 bits because an int may be too narrow for them.
QVariant MemTable::slotGet(int slot, int col) const
{
    const ColumnData &d = m_data[size_t(col)];
    if (d.null[size_t(slot)])
        return QVariant();
    const FieldType t = m_cols[size_t(col)].type;
    switch (storageOf(t)) {
    case StorageKind::Int: {
        const qint64 v = d.i[size_t(slot)];
        if (t == FieldType::UInt64)
            return QVariant::fromValue<qulonglong>(quint64(v));
        if (t == FieldType::Int64 || t == FieldType::UInt32)
            return QVariant::fromValue<qlonglong>(v);
        return QVariant(int(v));
    }
    case StorageKind::Bool:
        return QVariant(d.i[size_t(slot)] != 0);
    case StorageKind::Float:
        return QVariant(d.f[size_t(slot)]);
    case StorageKind::Decimal:
        return QVariant::fromValue(Decimal(d.i[size_t(slot)], m_cols[size_t(col)].decimalScale()));
    case StorageKind::Date:
        return QVariant(QDate::fromJulianDay(d.i[size_t(slot)]));
    case StorageKind::Time:
        return QVariant(QTime::fromMSecsSinceStartOfDay(int(d.i[size_t(slot)])));
    case StorageKind::DateTime:
        return QVariant(rawToDateTime(d.i[size_t(slot)]));
    case StorageKind::Text:
        return QVariant(d.s[size_t(slot)]);
    case StorageKind::Bytes:
        return QVariant(d.b[size_t(slot)]);
    }
    return QVariant();
}

// Converts and stores without touching row state, originals or observers; setValue() adds those. A
// null cell also gets a zero or empty value, which lets go of an old text or byte array.
void MemTable::slotSet(int slot, int col, const QVariant &v)
{
    const ColumnDef &c = m_cols[size_t(col)];
    Raw r = toRaw(c, v);
    ColumnData &d = m_data[size_t(col)];
    d.null[size_t(slot)] = r.null ? 1 : 0;
    switch (storageOf(c.type)) {
    case StorageKind::Float: d.f[size_t(slot)] = r.null ? 0 : r.f; break;
    case StorageKind::Text: d.s[size_t(slot)] = r.null ? QString() : std::move(r.s); break;
    case StorageKind::Bytes: d.b[size_t(slot)] = r.null ? QByteArray() : std::move(r.b); break;
    default: d.i[size_t(slot)] = r.null ? 0 : r.i; break;
    }
}

std::vector<QVariant> MemTable::slotRow(int slot) const
{
    std::vector<QVariant> row;
    row.reserve(m_cols.size());
    for (int c = 0; c < columnCount(); ++c)
        row.push_back(slotGet(slot, c));
    return row;
}

// Stops at the shorter length: a snapshot taken before addColumn() has no value for the new
// column, which then stays as it is.
void MemTable::restoreSlot(int slot, const std::vector<QVariant> &vals)
{
    for (int c = 0; c < columnCount() && c < int(vals.size()); ++c)
        slotSet(slot, c, vals[size_t(c)]);
}

// Must run before the cell is written, or the saved row would already hold the new value. Only the
// first change of an Unchanged row saves it; an Inserted row has no earlier values to save.
void MemTable::rememberOriginal(int slot)
{
    if (m_state[size_t(slot)] == RowState::Unchanged) {
        m_original[slot] = slotRow(slot);
        m_state[size_t(slot)] = RowState::Modified;
    }
}

// A linear search, since m_live leads only from row to slot; -1 for a slot that is not live.
int MemTable::rowOfSlot(int slot) const
{
    auto it = std::find(m_live.begin(), m_live.end(), slot);
    return it == m_live.end() ? -1 : int(it - m_live.begin());
}

// ---------------------------------------------------------------- editing

void MemTable::append()
{
    insert(recordCount());
}

void MemTable::insert(int row)
{
    if (!m_open)
        open();
    // A row out of range goes to the nearer end.
    row = std::clamp(row, 0, recordCount());
    const bool notify = m_updateDepth == 0;
    if (notify)
        for (auto *o : m_observers)
            o->rowsAboutToBeInserted(row, row);
    const int slot = newSlot();
    m_state[size_t(slot)] = RowState::Inserted;
    // The rows after it move up by one, their slots do not: with m_live 0, 1 an insert at row 1
    // gives 0, 2, 1.
    m_live.insert(m_live.begin() + row, slot);
    m_cursor = row;
    m_eof = m_bof = false;
    // Marks the row as not yet posted, so that cancel() takes the whole row away.
    m_pendingAppendSlot = slot;
    m_editSlot = -1;
    if (notify)
        for (auto *o : m_observers)
            o->rowsInserted(row, row);
}

// Saves what cancel() needs to undo the edit. A row just inserted is passed over, because
// cancelling removes it whole.
void MemTable::edit()
{
    if (m_cursor < 0)
        return;
    const int slot = m_live[size_t(m_cursor)];
    if (slot == m_pendingAppendSlot)
        return;
    m_editSlot = slot;
    m_editSnapshot = slotRow(slot);
    m_editState = m_state[size_t(slot)];
    // A row changed earlier keeps its original even if this edit is cancelled; cancel() erases
    // only an original that the edit itself has made.
    m_editHadOriginal = m_original.count(slot) != 0;
}

// Cells are written in place during an edit, so posting only forgets the way back. The change log
// stays until mergeChangeLog() or cancelUpdates().
bool MemTable::post()
{
    m_pendingAppendSlot = -1;
    m_editSlot = -1;
    m_editSnapshot.clear();
    return true;
}

void MemTable::cancel()
{
    // The pending row counts only while the cursor is on it. Its slot is marked dead and not
    // removed, as removal would shift the slots after it.
    if (m_cursor >= 0 && m_pendingAppendSlot == m_live[size_t(m_cursor)]) {
        const int slot = m_pendingAppendSlot;
        m_pendingAppendSlot = -1;
        removeLiveRow(m_cursor, false);
        m_dead[size_t(slot)] = 1;
        return;
    }
    if (m_editSlot >= 0) {
        const int slot = m_editSlot;
        restoreSlot(slot, m_editSnapshot);
        m_state[size_t(slot)] = m_editState;
        if (!m_editHadOriginal)
            m_original.erase(slot);
        const int row = rowOfSlot(slot);
        if (row >= 0 && m_updateDepth == 0)
            for (int c = 0; c < columnCount(); ++c)
                for (auto *o : m_observers)
                    o->cellChanged(row, c);
        m_editSlot = -1;
        m_editSnapshot.clear();
    }
}

// Takes the row out of m_live only; its cells stay in the slot. With keepSlotAsDeleted the slot
// goes into the change log, otherwise the caller marks it dead.
void MemTable::removeLiveRow(int row, bool keepSlotAsDeleted)
{
    const bool notify = m_updateDepth == 0;
    if (notify)
        for (auto *o : m_observers)
            o->rowsAboutToBeRemoved(row, row);
    const int slot = m_live[size_t(row)];
    m_live.erase(m_live.begin() + row);
    if (keepSlotAsDeleted)
        m_deleted.push_back(slot);
    // When the current row goes, the same index now means the row after it. Past the end it falls
    // back to the new last row, or to -1 when none is left.
    if (m_cursor >= int(m_live.size()))
        m_cursor = int(m_live.size()) - 1;
    if (m_live.empty())
        m_eof = m_bof = true;
    if (notify)
        for (auto *o : m_observers)
            o->rowsRemoved(row, row);
}

void MemTable::deleteRow(int row)
{
    if (row < 0 || row >= recordCount())
        return;
    const int slot = m_live[size_t(row)];
    if (slot == m_pendingAppendSlot)
        m_pendingAppendSlot = -1;
    if (slot == m_editSlot)
        m_editSlot = -1;
    // A row added since the last merge leaves no trace in the change log.
    if (m_state[size_t(slot)] == RowState::Inserted) {
        removeLiveRow(row, false);
        m_dead[size_t(slot)] = 1;
        m_original.erase(slot);
        return;
    }
    // A Modified row has its original from the first change; an Unchanged one gets it now, while
    // the cells still hold the old values.
    if (m_state[size_t(slot)] == RowState::Unchanged)
        m_original[slot] = slotRow(slot);
    m_state[size_t(slot)] = RowState::Deleted;
    removeLiveRow(row, true);
}

void MemTable::deleteRecord()
{
    // Without a current row m_cursor is -1, which deleteRow() ignores.
    deleteRow(m_cursor);
}

// ---------------------------------------------------------------- direct access

bool MemTable::isNull(int row, int col) const
{
    // The direct readers from here to textRef() do not check row and column; the caller must pass
    // numbers in range.
    return m_data[size_t(col)].null[size_t(m_live[size_t(row)])] != 0;
}

QVariant MemTable::value(int row, int col) const
{
    return slotGet(m_live[size_t(row)], col);
}

QString MemTable::text(int row, int col) const
{
    const int slot = m_live[size_t(row)];
    const ColumnData &d = m_data[size_t(col)];
    if (d.null[size_t(slot)])
        return QString();
    if (storageOf(m_cols[size_t(col)].type) == StorageKind::Text)
        return d.s[size_t(slot)];
    return displayText(m_cols[size_t(col)].type, slotGet(slot, col));
}

qint64 MemTable::intValue(int row, int col) const
{
    const int slot = m_live[size_t(row)];
    const ColumnData &d = m_data[size_t(col)];
    if (d.null[size_t(slot)])
        return 0;
    switch (storageOf(m_cols[size_t(col)].type)) {
    case StorageKind::Float:
        return qint64(d.f[size_t(slot)]);
    case StorageKind::Decimal:
        return Decimal(d.i[size_t(slot)], m_cols[size_t(col)].decimalScale()).toInt();
    case StorageKind::Text:
        return d.s[size_t(slot)].trimmed().toLongLong();
    case StorageKind::Bytes:
        return 0;
    default:
        return d.i[size_t(slot)];
    }
}

// Null and unreadable text give 0, and so do the date kinds, for which intValue() returns the raw
// integer.
double MemTable::floatValue(int row, int col) const
{
    const int slot = m_live[size_t(row)];
    const ColumnData &d = m_data[size_t(col)];
    if (d.null[size_t(slot)])
        return 0;
    switch (storageOf(m_cols[size_t(col)].type)) {
    case StorageKind::Float:
        return d.f[size_t(slot)];
    case StorageKind::Decimal:
        return Decimal(d.i[size_t(slot)], m_cols[size_t(col)].decimalScale()).toDouble();
    case StorageKind::Text:
        return d.s[size_t(slot)].trimmed().toDouble();
    case StorageKind::Int:
    case StorageKind::Bool:
        return double(d.i[size_t(slot)]);
    default:
        return 0;
    }
}

Decimal MemTable::decimalValue(int row, int col) const
{
    const int slot = m_live[size_t(row)];
    const ColumnData &d = m_data[size_t(col)];
    if (d.null[size_t(slot)])
        return Decimal();
    switch (storageOf(m_cols[size_t(col)].type)) {
    case StorageKind::Decimal:
        return Decimal(d.i[size_t(slot)], m_cols[size_t(col)].decimalScale());
    case StorageKind::Float:
        // A binary float carries no decimal scale of its own, so six decimals are asked for: one
        // third becomes 0.333333.
        return Decimal::fromDouble(d.f[size_t(slot)], 6);
    case StorageKind::Int:
    case StorageKind::Bool:
        return Decimal::fromInt(d.i[size_t(slot)]);
    case StorageKind::Text:
        return Decimal::parse(d.s[size_t(slot)]).value_or(Decimal());
    default:
        return Decimal();
    }
}

// Returns the stored string itself, so the reference holds only while the column's storage is
// unchanged. Null cells and columns of other kinds share one static empty string.
const QString &MemTable::textRef(int row, int col) const
{
    static const QString empty;
    const ColumnData &d = m_data[size_t(col)];
    const int slot = m_live[size_t(row)];
    if (storageOf(m_cols[size_t(col)].type) != StorageKind::Text || d.null[size_t(slot)])
        return empty;
    return d.s[size_t(slot)];
}

// Numbers out of range are ignored. Writing marks an Unchanged row Modified even if the new value
// equals the old one.
void MemTable::setValue(int row, int col, const QVariant &v)
{
    if (row < 0 || row >= recordCount() || col < 0 || col >= columnCount())
        return;
    const int slot = m_live[size_t(row)];
    rememberOriginal(slot);
    slotSet(slot, col, v);
    if (m_updateDepth == 0)
        for (auto *o : m_observers)
            o->cellChanged(row, col);
}

RowState MemTable::rowState(int row) const
{
    return m_state[size_t(m_live[size_t(row)])];
}

// ---------------------------------------------------------------- change log

bool MemTable::hasChanges() const
{
    // Deleted rows are no longer in m_live, so they are asked for separately.
    if (!m_deleted.empty())
        return true;
    for (int s : m_live)
        if (m_state[size_t(s)] != RowState::Unchanged)
            return true;
    return false;
}

// Live rows come first, in row order, then deleted ones in the order of deletion. The result holds
// slots because a deleted row has no row number; slotValue() and slotOriginal() take them.
std::vector<int> MemTable::changedSlots() const
{
    std::vector<int> out;
    for (int s : m_live)
        if (m_state[size_t(s)] != RowState::Unchanged)
            out.push_back(s);
    out.insert(out.end(), m_deleted.begin(), m_deleted.end());
    return out;
}

QVariant MemTable::slotValue(int slot, int col) const
{
    return slotGet(slot, col);
}

// Without a saved row, as for an Unchanged or Inserted one, the present value counts as the
// original.
QVariant MemTable::slotOriginal(int slot, int col) const
{
    auto it = m_original.find(slot);
    if (it == m_original.end() || col >= int(it->second.size()))
        return slotGet(slot, col);
    return it->second[size_t(col)];
}

bool MemTable::slotIsNull(int slot, int col) const
{
    return m_data[size_t(col)].null[size_t(slot)] != 0;
}

// Makes the present values the new base. compact() must come last: it renumbers slots, which is
// possible only once m_deleted, m_original and the edit slots refer to none.
void MemTable::mergeChangeLog()
{
    for (int s : m_live)
        m_state[size_t(s)] = RowState::Unchanged;
    for (int s : m_deleted)
        m_dead[size_t(s)] = 1;
    m_deleted.clear();
    m_original.clear();
    m_pendingAppendSlot = m_editSlot = -1;
    compact();
}

void MemTable::cancelUpdates()
{
    notifyReset(true);
    BulkVector<int> live;
    for (int s : m_live) {
        // Inserted rows die and deleted ones come back; rows with a saved original get those
        // values again.
        if (m_state[size_t(s)] == RowState::Inserted) {
            m_dead[size_t(s)] = 1;
            continue;
        }
        live.push_back(s);
    }
    for (int s : m_deleted)
        live.push_back(s);
    for (int s : live) {
        auto it = m_original.find(s);
        if (it != m_original.end())
            restoreSlot(s, it->second);
        m_state[size_t(s)] = RowState::Unchanged;
    }
    // Slot numbers rise in the order the slots were made, so sorting puts a restored row between
    // its neighbours: 0, 2 with 1 deleted becomes 0, 1, 2.
    std::sort(live.begin(), live.end());
    m_live = std::move(live);
    m_deleted.clear();
    m_original.clear();
    m_pendingAppendSlot = m_editSlot = -1;
    syncCursorFlags();
    notifyReset(false);
}

void MemTable::compact()
{
    size_t dead = 0;
    for (quint8 d : m_dead)
        dead += d;
    // Rebuilds only when at least half of the slots are dead: 4 of 10 are left alone, 5 of 10 are
    // not.
    if (dead == 0 || dead * 2 < m_dead.size())
        return;
    // Rebuild the storage with the live slots in row order (no changes pending).
    std::vector<ColumnData> data(m_cols.size());
    for (size_t c = 0; c < m_cols.size(); ++c) {
        const ColumnData &src = m_data[c];
        ColumnData &dst = data[c];
        const StorageKind k = storageOf(m_cols[c].type);
        dst.kind = k;
        // Copying in row order makes slot and row numbers equal, so m_live becomes 0, 1, 2 and so
        // on below. Row numbers and the cursor stay valid; slot numbers a caller has kept do not.
        for (int s : m_live) {
            dst.null.push_back(src.null[size_t(s)]);
            switch (k) {
            case StorageKind::Float: dst.f.push_back(src.f[size_t(s)]); break;
            case StorageKind::Text: dst.s.push_back(src.s[size_t(s)]); break;
            case StorageKind::Bytes: dst.b.push_back(src.b[size_t(s)]); break;
            default: dst.i.push_back(src.i[size_t(s)]); break;
            }
        }
    }
    m_data = std::move(data);
    const size_t n = m_live.size();
    m_state.assign(n, RowState::Unchanged);
    m_dead.assign(n, 0);
    for (size_t i = 0; i < n; ++i)
        m_live[i] = int(i);
}

// ---------------------------------------------------------------- copying

void MemTable::copyStructureFrom(const MemTable &src)
{
    setColumns(src.m_cols);
}

// Columns are matched by name, and one that src lacks stays null. Deleted does not fit a live row
// and is taken as Unchanged. No original is saved, so a row added as Modified reports its own
// values as originals.
int MemTable::appendRowFrom(const MemTable &src, int srcRow, RowState as)
{
    if (!m_open)
        open();
    const int row = recordCount();
    const bool notify = m_updateDepth == 0;
    if (notify)
        for (auto *o : m_observers)
            o->rowsAboutToBeInserted(row, row);
    const int slot = newSlot();
    for (int c = 0; c < columnCount(); ++c) {
        const int sc = src.findColumn(m_cols[size_t(c)].name);
        if (sc >= 0)
            slotSet(slot, c, src.value(srcRow, sc));
    }
    m_state[size_t(slot)] = as == RowState::Deleted ? RowState::Unchanged : as;
    m_live.push_back(slot);
    m_cursor = row;
    m_eof = m_bof = false;
    if (notify)
        for (auto *o : m_observers)
            o->rowsInserted(row, row);
    return row;
}

// Goes through setValue(), so the change is logged and reported cell by cell; columns that src
// lacks keep their value.
void MemTable::copyRowFrom(int row, const MemTable &src, int srcRow)
{
    for (int c = 0; c < columnCount(); ++c) {
        const int sc = src.findColumn(m_cols[size_t(c)].name);
        if (sc >= 0)
            setValue(row, c, src.value(srcRow, sc));
    }
}

// ---------------------------------------------------------------- bulk loading

namespace {
// A table reserved for this many rows or more is read from a large answer.
constexpr size_t kBulkRows = 8192;
} // namespace

// Only makes room; no slot is added. Once set, m_bulkText stays on through later, smaller calls
// until resetData() clears it.
void MemTable::reserve(int rows)
{
    const size_t n = size_t(std::max(0, rows));
    m_bulkText = m_bulkText || n >= kBulkRows;
    for (size_t c = 0; c < m_cols.size(); ++c) {
        ColumnData &d = m_data[c];
        d.null.reserve(n);
        switch (storageOf(m_cols[c].type)) {
        case StorageKind::Float: d.f.reserve(n); break;
        case StorageKind::Text: d.s.reserve(n); break;
        case StorageKind::Bytes: d.b.reserve(n); break;
        default: d.i.reserve(n); break;
        }
    }
    m_state.reserve(n);
    m_dead.reserve(n);
    m_live.reserve(n);
}

int MemTable::appendRawRow()
{
    return appendRawRows(1);
}

// Adds n rows at the end, Unchanged and with null cells, ready for the raw setters. Returns the
// first new slot; the others follow without gaps, so with 3 slots in use and n = 2 the new ones
// are 3 and 4. Observers hear nothing of it, so a caller that has some must bracket the loading
// with beginUpdate() and endUpdate().
int MemTable::appendRawRows(int n)
{
    m_open = true;
    const size_t first = m_state.size();
    const size_t count = size_t(std::max(0, n));
    const size_t end = first + count;
    for (ColumnData &d : m_data)
        resizeSlots(d, end);
    m_state.resize(end, RowState::Unchanged);
    m_dead.resize(end, 0);
    const size_t live = m_live.size();
    m_live.resize(live + count);
    std::iota(m_live.begin() + qsizetype(live), m_live.end(), int(first));
    if (m_cursor < 0 && count > 0) {
        m_cursor = 0;
        m_eof = m_bof = false;
    }
    return int(first);
}

// Cuts the slots from this number on, such as rows made ahead and not filled. It expects them at
// the end of m_live and without entries in m_deleted or m_original, which are not searched.
void MemTable::dropRawRowsFrom(int slot)
{
    const size_t from = size_t(std::max(0, slot));
    if (from >= m_state.size())
        return;
    for (ColumnData &d : m_data)
        resizeSlots(d, from);
    m_state.resize(from);
    m_dead.resize(from);
    while (!m_live.empty() && size_t(m_live.back()) >= from)
        m_live.pop_back();
    syncCursorFlags();
}

char16_t *MemTable::newTextChunk(qsizetype need)
{
    TextArena &a = m_text;
    // 64K units a chunk: few allocations, and a text kept after its table
    // is gone holds at most this much
    constexpr qsizetype kChunkUnits = 64 * 1024;
    QTypedArrayData<char16_t> *header = nullptr;
    char16_t *data = nullptr;
    if (m_bulkText) {
        // A table read from a large answer takes chunks past the largest
        // block the allocator keeps in its heap: mapped for the table and
        // unmapped when its texts are gone, resident only where written.
        // The texts start on a huge page boundary, the header alone on the
        // page before, so every page of texts can be a huge one.
        constexpr qsizetype kHuge = qsizetype(BulkMemory::kHugePage);
        constexpr qsizetype kHeaders = 256; // the allocators' headers, within a page
        // Rounds up to whole huge pages, at least 16. The headers are counted in both lines, so
        // need * 2 + kHeaders fits into pages * kHuge and units is never below need.
        const qsizetype pages = std::max<qsizetype>(16, (need * 2 + kHeaders + kHuge - 1) / kHuge);
        const qsizetype units = (pages * kHuge - kHeaders) / 2;
        QArrayData *d = nullptr;
        data = static_cast<char16_t *>(QArrayData::allocate(&d, 2, kHuge, units, QArrayData::KeepSize));
        header = static_cast<QTypedArrayData<char16_t> *>(d);
        if (header)
            BulkMemory::hintHugePages(data, size_t(header->constAllocatedCapacity()) * 2);
    } else {
        std::tie(header, data) = QTypedArrayData<char16_t>::allocate(std::max(kChunkUnits, need));
    }
    // Checked before the arena is touched, so a failed allocation leaves the current chunk in
    // place.
    if (!header)
        qBadAlloc();
    a.leaveChunk();
    a.chunk = QString::DataPointer(header, data, 0);
    a.used = 0;
    return data;
}

// Stores without conversion, change log or notice. The slot must exist and the column must be of
// the Text kind, as only then does s have cells.
void MemTable::setTextRaw(int slot, int col, QString &&v)
{
    ColumnData &d = m_data[size_t(col)];
    d.null[size_t(slot)] = 0;
    d.s[size_t(slot)] = std::move(v);
}

void MemTable::setBytesRaw(int slot, int col, QByteArray &&v)
{
    ColumnData &d = m_data[size_t(col)];
    d.null[size_t(slot)] = 0;
    d.b[size_t(slot)] = std::move(v);
}

// Gives a loaded slot its state and takes a deleted one out of m_live. original is used only if it
// has one value per column; otherwise the present cells are saved in its place, so a Modified or
// Deleted slot ends up with an original either way.
void MemTable::setSlotState(int slot, RowState st, std::vector<QVariant> original)
{
    if (st == RowState::Deleted) {
        // the reader passes the slot it just appended: look at the end first
        if (!m_live.empty() && m_live.back() == slot) {
            m_live.pop_back();
        } else {
            // rows made ahead by appendRawRows follow it: search from the end
            auto it = std::find(m_live.rbegin(), m_live.rend(), slot);
            // base() of a reverse iterator points one element further on, so the next iterator's
            // base is the element found.
            if (it != m_live.rend())
                m_live.erase(std::next(it).base());
        }
        m_deleted.push_back(slot);
        syncCursorFlags();
    }
    m_state[size_t(slot)] = st;
    if (st == RowState::Modified || st == RowState::Deleted) {
        if (original.size() == m_cols.size())
            m_original[slot] = std::move(original);
        else
            m_original[slot] = slotRow(slot);
    } else {
        m_original.erase(slot);
    }
}

// The raw readers take slots, not rows, and do not convert. Apart from rawIsNull(), each works
// only on a column of its own storage kind, and the null flag has to be asked for separately.
qint64 MemTable::rawInt(int slot, int col) const { return m_data[size_t(col)].i[size_t(slot)]; }
double MemTable::rawFloat(int slot, int col) const { return m_data[size_t(col)].f[size_t(slot)]; }
const QString &MemTable::rawText(int slot, int col) const { return m_data[size_t(col)].s[size_t(slot)]; }
const QByteArray &MemTable::rawBytes(int slot, int col) const { return m_data[size_t(col)].b[size_t(slot)]; }
bool MemTable::rawIsNull(int slot, int col) const { return m_data[size_t(col)].null[size_t(slot)] != 0; }

// ---------------------------------------------------------------- observers

void MemTable::addObserver(MemTableObserver *o)
{
    // Adding an observer twice has no effect, so it is not told twice of one change.
    if (std::find(m_observers.begin(), m_observers.end(), o) == m_observers.end())
        m_observers.push_back(o);
}

void MemTable::removeObserver(MemTableObserver *o)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), o), m_observers.end());
}

// Updates nest, and only the outermost pair reports, as one reset: begin, begin, end, end makes a
// single tableAboutToReset() and tableReset(). Row and cell notices in between are dropped, not
// queued.
void MemTable::beginUpdate()
{
    if (m_updateDepth++ == 0)
        for (auto *o : m_observers)
            o->tableAboutToReset();
}

void MemTable::endUpdate()
{
    // An endUpdate() without a beginUpdate() is ignored, so the depth cannot go below 0.
    if (m_updateDepth > 0 && --m_updateDepth == 0)
        for (auto *o : m_observers)
            o->tableReset();
}

// Silent inside an update, whose own reset already covers the change.
void MemTable::notifyReset(bool before)
{
    if (m_updateDepth != 0)
        return;
    for (auto *o : m_observers) {
        if (before)
            o->tableAboutToReset();
        else
            o->tableReset();
    }
}

// ---------------------------------------------------------------- Field

QString Field::name() const { return isValid() ? m_t->column(m_col).name : QString(); }
FieldType Field::type() const { return isValid() ? m_t->column(m_col).type : FieldType::Unknown; }

// The guard for the other readers: an invalid field or a table without a current row counts as
// null, and they return zero, false or empty values without reading a cell.
bool Field::isNull() const
{
    if (!isValid() || m_t->recNo() < 0)
        return true;
    return m_t->isNull(m_t->recNo(), m_col);
}

QVariant Field::value() const
{
    if (isNull())
        return QVariant();
    return m_t->value(m_t->recNo(), m_col);
}

QString Field::asString() const
{
    if (isNull())
        return QString();
    return m_t->text(m_t->recNo(), m_col);
}

// For values within an int; the milliseconds of a DateTime column go far beyond it and need
// asInt64().
int Field::asInteger() const { return int(asInt64()); }

qint64 Field::asInt64() const
{
    if (isNull())
        return 0;
    return m_t->intValue(m_t->recNo(), m_col);
}

double Field::asFloat() const
{
    if (isNull())
        return 0;
    return m_t->floatValue(m_t->recNo(), m_col);
}

Decimal Field::asDecimal() const
{
    if (isNull())
        return Decimal();
    return m_t->decimalValue(m_t->recNo(), m_col);
}

// Text is true only as "true" or "1", whatever the case; a Decimal is true unless it is zero.
bool Field::asBoolean() const
{
    if (isNull())
        return false;
    const QVariant v = value();
    if (v.metaType().id() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        return s == QLatin1String("true") || s == QLatin1String("1");
    }
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return !v.value<Decimal>().isZero();
    return v.toBool();
}

// Values other than dates are read through their text, so an Int cell of 20240131 matches yyyyMMdd
// and gives 2024-01-31. Null or unreadable values give an invalid QDate.
QDate Field::asDate() const
{
    const QVariant v = value();
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date();
    QDate d;
    QTime t;
    if (v.isValid() && parseDateText(v.toString(), &d, &t))
        return d;
    return QDate();
}

QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.metaType().id() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    QDate d;
    QTime t;
    if (v.isValid() && parseDateText(v.toString(), &d, &t))
        return QDateTime(d, t);
    return QDateTime();
}

QByteArray Field::asBytes() const
{
    const QVariant v = value();
    if (v.metaType().id() == QMetaType::QByteArray)
        return v.toByteArray();
    return v.toString().toUtf8();
}

// Does nothing without a current row; otherwise the value is converted, logged and reported by
// MemTable::setValue().
void Field::setValue(const QVariant &v)
{
    if (!isValid() || m_t->recNo() < 0)
        return;
    m_t->setValue(m_t->recNo(), m_col, v);
}

void Field::clear()
{
    // An invalid variant is null to toRaw(), whatever the column's kind.
    setValue(QVariant());
}
