#pragma once
// In-memory table: typed columns stored column by column, rows with change
// states and original values, a cursor, and a field accessor by name.
//
// Not thread-safe. A worker may fill a table that no model observes; an
// observed table is changed on the main thread only.
#include "bulk_memory.h"
#include "decimal.h"

#include <QByteArray>
#include <QHash>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

enum class FieldType : quint8 {
    Unknown,
    SByte, Int16, Int32, Int64, Byte, UInt16, UInt32, UInt64,
    Boolean,
    Single, Double, Extended,
    Currency, BCD, FmtBCD,
    Date, Time, DateTime, TimeStamp,
    AnsiString, WideString, Memo, WideMemo, XML,
    Blob, Bytes, VarBytes, Graphic,
    Guid,
};

// How a column keeps its values.
enum class StorageKind : quint8 { Int, Float, Decimal, Bool, Date, Time, DateTime, Text, Bytes };

StorageKind storageOf(FieldType t);
QString fieldTypeName(FieldType t);                 // "Int32", "WideString", ...
FieldType fieldTypeFromName(QStringView name);      // Unknown when not known
bool isTextType(FieldType t);
bool isNumericType(FieldType t);                    // integers, floats, decimals

struct ColumnDef {
    QString name;
    FieldType type = FieldType::WideString;
    int size = 0;        // strings
    int precision = 0;   // BCD
    int scale = -1;      // BCD; -1 = not given (kept at 4 places)
    bool allowNull = true;
    bool readOnly = false;
    bool autoInc = false;
    QString originTable;
    QString originColumn;

    ColumnDef() = default;
    ColumnDef(QString n, FieldType t, int sz = 0) : name(std::move(n)), type(t), size(sz) {}
    // Decimal places a Currency/BCD column keeps.
    int decimalScale() const;
};

enum class RowState : quint8 { Unchanged, Inserted, Modified, Deleted };

class MemTable;

// Accessor of one column at the table's cursor. An invalid Field (unknown
// name) reads as null and ignores writes.
class Field {
public:
    Field() = default;
    Field(MemTable *t, int col) : m_t(t), m_col(col) {}
    bool isValid() const { return m_t && m_col >= 0; }
    int index() const { return m_col; }
    QString name() const;
    FieldType type() const;

    bool isNull() const;
    QVariant value() const;
    QString asString() const;       // display text: dates "yyyy-MM-dd", numbers C locale
    int asInteger() const;          // 0 for null or non-numeric text
    qint64 asInt64() const;
    double asFloat() const;
    Decimal asDecimal() const;
    bool asBoolean() const;
    QDate asDate() const;
    QDateTime asDateTime() const;
    QByteArray asBytes() const;

    void setValue(const QVariant &v);
    void setString(const QString &v) { setValue(v); }
    void setInteger(qint64 v) { setValue(QVariant::fromValue(v)); }
    void setFloat(double v) { setValue(v); }
    void setDecimal(const Decimal &d) { setValue(QVariant::fromValue(d)); }
    void clear();                   // sets null

private:
    MemTable *m_t = nullptr;
    int m_col = -1;
};

// Receives changes of a table (the grid model). Calls come on the thread
// that changes the table.
class MemTableObserver {
public:
    virtual ~MemTableObserver() = default;
    virtual void tableAboutToReset() = 0;
    virtual void tableReset() = 0;
    virtual void rowsAboutToBeInserted(int first, int last) = 0;
    virtual void rowsInserted(int first, int last) = 0;
    virtual void rowsAboutToBeRemoved(int first, int last) = 0;
    virtual void rowsRemoved(int first, int last) = 0;
    virtual void cellChanged(int row, int col) = 0;
    // The table is being destroyed: forget it, do not call it back.
    virtual void tableDestroyed() {}
};

class MemTable {
public:
    MemTable();
    ~MemTable();
    MemTable(const MemTable &other);            // copies data and change log, not observers
    MemTable &operator=(const MemTable &other);
    MemTable(MemTable &&other) noexcept;
    MemTable &operator=(MemTable &&other) noexcept;  // observers of *this stay and see a reset

    // --- structure and state
    void setColumns(std::vector<ColumnDef> cols);  // opens an empty table with these columns
    void addColumn(const ColumnDef &c);            // rows get nulls in the new column
    void setColumnReadOnly(int col, bool readOnly) { m_cols[size_t(col)].readOnly = readOnly; }
    const std::vector<ColumnDef> &columns() const { return m_cols; }
    int columnCount() const { return int(m_cols.size()); }
    const ColumnDef &column(int col) const { return m_cols[size_t(col)]; }
    int findColumn(QStringView name) const;        // case-insensitive, -1 when absent
    bool hasField(QStringView name) const { return findColumn(name) >= 0; }

    bool isOpen() const { return m_open; }
    void open();                 // with the current columns
    void close();                // drops rows and the change log; keeps the columns
    void reset();                // drops columns too
    void clearRows();            // empties the rows, keeps it open, drops the change log

    // --- live rows (deleted rows are not counted)
    int recordCount() const { return int(m_live.size()); }
    bool isEmpty() const { return m_live.empty(); }

    // --- cursor
    int recNo() const { return m_cursor; }        // 0-based, -1 when empty
    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    void moveTo(int row);
    // Moves the cursor to the first row whose column equals value (text compared
    // case-sensitively, numbers by value). False leaves the cursor where it was.
    bool locate(QStringView column, const QVariant &value);
    int find(int col, const QVariant &value, int from = 0) const;

    Field field(QStringView name);                 // at the cursor; invalid when absent
    Field fieldByName(QStringView name) { return field(name); }
    Field field(int col) { return Field(this, col); }

    // --- editing at the cursor (cached updates)
    void append();               // new Inserted row at the end; cursor on it
    void insert(int row);        // new Inserted row before `row`
    void edit();                 // marks the start of an edit of the cursor row
    bool post();                 // ends an append or edit
    void cancel();               // drops an unposted append, undoes an unposted edit
    void deleteRecord();         // the cursor row; an Inserted row vanishes, others become Deleted
    void deleteRow(int row);

    // --- direct access by live row index
    bool isNull(int row, int col) const;
    QVariant value(int row, int col) const;        // null QVariant for null
    QString text(int row, int col) const;          // display text (see Field::asString)
    qint64 intValue(int row, int col) const;       // Int/Bool/Decimal(truncated)/date kinds raw
    double floatValue(int row, int col) const;     // any numeric column
    Decimal decimalValue(int row, int col) const;  // any numeric column, exact for decimals
    const QString &textRef(int row, int col) const; // Text columns only
    void setValue(int row, int col, const QVariant &v); // records the change
    RowState rowState(int row) const;
    int slotOfRow(int row) const { return m_live[size_t(row)]; }
    int rowOfSlot(int slot) const;                 // -1 when not live

    // --- change log
    bool hasChanges() const;
    std::vector<int> changedSlots() const;         // inserted, modified and deleted slots, in row order then deleted
    RowState slotState(int slot) const { return m_state[size_t(slot)]; }
    QVariant slotValue(int slot, int col) const;   // current value
    QVariant slotOriginal(int slot, int col) const; // original value (current for Inserted)
    bool slotIsNull(int slot, int col) const;
    void mergeChangeLog();                         // accept: everything Unchanged, deleted slots dropped
    void cancelUpdates();                          // undo every pending change

    // --- copying
    void copyStructureFrom(const MemTable &src);
    // Appends src's row, matching columns by name; returns the new live row.
    int appendRowFrom(const MemTable &src, int srcRow, RowState as = RowState::Inserted);
    // Overwrites live row `row` from src's row by column name (records changes).
    void copyRowFrom(int row, const MemTable &src, int srcRow);

    // --- bulk loading (codec): no change recording, no notifications
    void reserve(int rows);
    int appendRawRow();                            // returns slot; values null; state Unchanged
    // n rows as appendRawRow makes them, in one step; returns the first slot.
    int appendRawRows(int n);
    // Drops the rows from `slot` on, made ahead by appendRawRows and not
    // filled: only the table's last slots, none of them edited or deleted.
    void dropRawRowsFrom(int slot);
    void setNullRaw(int slot, int col);
    void setIntRaw(int slot, int col, qint64 v);   // Int, Bool, Decimal units at column scale, Date (JD), Time (ms), DateTime (ms, see below)
    void setFloatRaw(int slot, int col, double v);
    void setTextRaw(int slot, int col, QString &&v);
    // Text written straight into the table's shared text buffer: write at
    // most maxUnits UTF-16 units at the pointer returned, then commit the
    // count written to its cell. The cell shares the buffer instead of
    // owning a string.
    char16_t *textRawBuffer(qsizetype maxUnits);
    void commitTextRaw(int slot, int col, qsizetype units);
    void setBytesRaw(int slot, int col, QByteArray &&v);
    void setSlotState(int slot, RowState st, std::vector<QVariant> original = {});
    qint64 rawInt(int slot, int col) const;
    double rawFloat(int slot, int col) const;
    const QString &rawText(int slot, int col) const;
    const QByteArray &rawBytes(int slot, int col) const;
    bool rawIsNull(int slot, int col) const;
    int slotCount() const { return int(m_state.size()); }

    // DateTime raw form: Julian day * 86400000 + milliseconds of the day.
    static qint64 dateTimeToRaw(const QDateTime &dt);
    static QDateTime rawToDateTime(qint64 raw);

    // --- observers
    void addObserver(MemTableObserver *o);
    void removeObserver(MemTableObserver *o);
    // Suspends notifications; the last endUpdate() sends one reset.
    void beginUpdate();
    void endUpdate();

    // C-locale text of a value of the given column type ("yyyy-MM-dd" dates,
    // "yyyy-MM-dd hh:mm:ss" date-times).
    static QString displayText(FieldType t, const QVariant &v);

private:
    friend class Field;
    // Chunk the table's decoded texts are packed into; its cells hold
    // counted references to it, so a chunk lives as long as any of its texts.
    // A copied table starts its own chunk: two tables never fill one.
    struct TextArena {
        QString::DataPointer chunk;
        qsizetype used = 0;
        // References to the chunk taken ahead in one atomic step, handed to
        // cells one by one; the unused ones go back when the chunk is left.
        int spareRefs = 0;
        TextArena() = default;
        ~TextArena() { leaveChunk(); }
        TextArena(const TextArena &) {}
        TextArena &operator=(const TextArena &)
        {
            leaveChunk();
            chunk = {};
            used = 0;
            return *this;
        }
        TextArena(TextArena &&o) noexcept
            : chunk(std::move(o.chunk)), used(std::exchange(o.used, 0)), spareRefs(std::exchange(o.spareRefs, 0))
        {
        }
        TextArena &operator=(TextArena &&o) noexcept
        {
            if (this != &o) {
                leaveChunk();
                chunk = std::move(o.chunk);
                used = std::exchange(o.used, 0);
                spareRefs = std::exchange(o.spareRefs, 0);
            }
            return *this;
        }
        void leaveChunk() noexcept
        {
            if (spareRefs)
                chunk.d_ptr()->ref_.fetchAndSubOrdered(spareRefs);
            spareRefs = 0;
        }
    };
    struct ColumnData {
        BulkVector<qint64> i;
        BulkVector<double> f;
        BulkVector<QString> s;
        BulkVector<QByteArray> b;
        BulkVector<quint8> null;
        StorageKind kind = StorageKind::Text; // of the column's type, asked per cell
    };
    void resetData();
    char16_t *newTextChunk(qsizetype need);

    QVariant slotGet(int slot, int col) const;
    void slotSet(int slot, int col, const QVariant &v);
    void rememberOriginal(int slot);
    std::vector<QVariant> slotRow(int slot) const;
    void restoreSlot(int slot, const std::vector<QVariant> &vals);
    int newSlot();
    void removeLiveRow(int row, bool keepSlotAsDeleted);
    void syncCursorFlags();
    void notifyReset(bool before);
    void compact();

    std::vector<ColumnDef> m_cols;
    std::vector<ColumnData> m_data;
    BulkVector<RowState> m_state; // per slot
    BulkVector<quint8> m_dead; // per slot: 1 = slot holds nothing (dropped)
    BulkVector<int> m_live; // live row -> slot
    std::vector<int> m_deleted;           // Deleted slots, in deletion order
    std::unordered_map<int, std::vector<QVariant>> m_original;
    QHash<QString, int> m_nameIndex; // lower-case name -> col
    TextArena m_text;
    bool m_bulkText = false; // reserved for many rows: big text chunks

    bool m_open = false;
    int m_cursor = -1;
    bool m_eof = true;
    bool m_bof = true;
    int m_pendingAppendSlot = -1;
    int m_editSlot = -1;
    std::vector<QVariant> m_editSnapshot;
    RowState m_editState = RowState::Unchanged;
    bool m_editHadOriginal = false;

    std::vector<MemTableObserver *> m_observers;
    int m_updateDepth = 0;
};

// The bulk setters run once per cell of a decode: inline.
inline void MemTable::setNullRaw(int slot, int col)
{
    m_data[size_t(col)].null[size_t(slot)] = 1;
}

inline void MemTable::setIntRaw(int slot, int col, qint64 v)
{
    ColumnData &d = m_data[size_t(col)];
    d.null[size_t(slot)] = 0;
    if (d.kind == StorageKind::Float)
        d.f[size_t(slot)] = double(v);
    else
        d.i[size_t(slot)] = v;
}

inline void MemTable::setFloatRaw(int slot, int col, double v)
{
    ColumnData &d = m_data[size_t(col)];
    d.null[size_t(slot)] = 0;
    d.f[size_t(slot)] = v;
}

inline char16_t *MemTable::textRawBuffer(qsizetype maxUnits)
{
    TextArena &a = m_text;
    const qsizetype need = maxUnits + 1; // the terminator QString expects
    if (Q_UNLIKELY(!a.chunk.d_ptr() || a.used + need > a.chunk.constAllocatedCapacity()))
        return newTextChunk(need);
    return a.chunk.data() + a.used;
}

inline void MemTable::commitTextRaw(int slot, int col, qsizetype units)
{
    ColumnData &d = m_data[size_t(col)];
    TextArena &a = m_text;
    char16_t *p = a.chunk.data() + a.used;
    p[units] = 0;
    a.used += units + 1;
    if (Q_UNLIKELY(a.spareRefs == 0)) {
        constexpr int kRefsAhead = 256;
        a.chunk.d_ptr()->ref_.fetchAndAddRelaxed(kRefsAhead);
        a.spareRefs = kRefsAhead;
    }
    --a.spareRefs;
    d.s[size_t(slot)] = QString(QString::DataPointer(a.chunk.d_ptr(), p, units));
    d.null[size_t(slot)] = 0;
}
