#pragma once
// One worksheet read into memory: the first row as column names, every
// further row as a record of texts. The cell texts live in one buffer with a
// small index per cell, so a large sheet costs little more than its text.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <vector>

// Memory for the store's large blocks: on 2 MB boundaries and offered to the
// kernel for huge pages, so a large sheet costs a few hundred page faults
// rather than tens of thousands (each fault is dear on a loaded machine).
namespace SheetMemory {
void *allocate(size_t bytes);
void release(void *p, size_t bytes) noexcept;
template <typename T>
struct Allocator {
    using value_type = T;
    Allocator() = default;
    template <typename U>
    Allocator(const Allocator<U> &) {}
    T *allocate(size_t n) { return static_cast<T *>(SheetMemory::allocate(n * sizeof(T))); }
    void deallocate(T *p, size_t n) noexcept { SheetMemory::release(p, n * sizeof(T)); }
    bool operator==(const Allocator &) const { return true; }
};
}

class SheetData {
public:
    // Column names: the header row's texts; a column without a name in the
    // header (but with values below) is called "F" + its 1-based number.
    const QStringList &columns() const { return m_columns; }
    int columnCount() const { return int(m_columns.size()); }
    // Records below the header; record 0 is the sheet's second row.
    qsizetype rowCount() const { return qsizetype(m_rowStart.size()) - 1; }
    // The cell's text; empty for a cell that was not written.
    QStringView cellView(qsizetype row, int column) const;
    QString cell(qsizetype row, int column) const { return cellView(row, column).toString(); }
    int columnIndex(const QString &name) const { return int(m_columns.indexOf(name)); }

    // Bytes held by the record store (text and index), for the benchmark.
    qsizetype storeBytes() const;

    // Building, used by the readers: rows arrive top to bottom, cells of a
    // row left to right. Row and column numbers are 0-based sheet positions.
    void clear();
    // False once the sheet passes the store's limits (MaxRows, MaxColumns,
    // MaxTextChars); the reader then gives up with an error.
    bool addCell(quint32 sheetRow, quint32 column, QStringView text);
    static constexpr quint32 MaxRows = 1048576;
    static constexpr quint32 MaxColumns = 16384;
    static constexpr quint64 MaxTextChars = quint64(1) << 30;
    // Ends the sheet: the header row becomes the column names, missing rows
    // in between become empty records, trailing empty rows are dropped.
    void finish();

private:
    struct Cell {
        quint32 column;
        quint32 length;
        quint32 block;
        quint32 offset;
    };
    // Grows by whole blocks, so a large sheet is never copied while it is
    // read (a growing vector would copy it again and again).
    template <typename T, int Bits>
    class Blocks {
    public:
        T &operator[](size_t i) { return m_blocks[i >> Bits][i & kMask]; }
        const T &operator[](size_t i) const { return m_blocks[i >> Bits][i & kMask]; }
        size_t size() const { return m_size; }
        void push_back(const T &v)
        {
            if ((m_size >> Bits) == m_blocks.size())
                m_blocks.emplace_back(size_t(1) << Bits);
            (*this)[m_size++] = v;
        }
        size_t bytes() const { return m_blocks.size() * (sizeof(T) << Bits); }

    private:
        static constexpr size_t kMask = (size_t(1) << Bits) - 1;
        std::vector<std::vector<T, SheetMemory::Allocator<T>>> m_blocks;
        size_t m_size = 0;
    };
    static constexpr quint32 kTextBlock = 1u << 20;   // characters

    QStringList m_columns;
    std::vector<std::vector<char16_t, SheetMemory::Allocator<char16_t>>> m_text; // each block keeps its capacity
    quint64 m_textChars = 0;
    Blocks<Cell, 17> m_cells;
    std::vector<quint32> m_rowStart; // record r's cells: [rowStart[r], rowStart[r+1])
    std::vector<Cell> m_header;
    QStringView textOf(const Cell &c) const
    {
        return QStringView(m_text[c.block].data() + c.offset, qsizetype(c.length));
    }
    quint32 m_columnCount = 0; // 1 + highest column with a value
    bool m_finished = false;
};
