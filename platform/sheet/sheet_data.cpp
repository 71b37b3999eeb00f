#include "platform/sheet/sheet_data.h"

#include <cstdlib>
#include <new>
#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace {
constexpr size_t kHuge = size_t(2) << 20;
// Smaller requests go the ordinary way.
bool isLarge(size_t bytes)
{
    return bytes >= kHuge / 2;
}
}

void *SheetMemory::allocate(size_t bytes)
{
    if (!isLarge(bytes))
        return ::operator new(bytes);
    const size_t rounded = (bytes + kHuge - 1) / kHuge * kHuge;
    void *p = std::aligned_alloc(kHuge, rounded);
    if (!p)
        throw std::bad_alloc();
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    madvise(p, rounded, MADV_HUGEPAGE);
#endif
    return p;
}

void SheetMemory::release(void *p, size_t bytes) noexcept
{
    if (isLarge(bytes))
        std::free(p);
    else
        ::operator delete(p);
}

QStringView SheetData::cellView(qsizetype row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0)
        return {};
    // A row holds few cells and a damaged file may list them out of order:
    // a plain scan, the last write of a cell wins.
    QStringView found;
    for (quint32 i = m_rowStart[size_t(row)]; i < m_rowStart[size_t(row) + 1]; ++i) {
        const Cell &c = m_cells[i];
        if (c.column == quint32(column))
            found = textOf(c);
    }
    return found;
}

qsizetype SheetData::storeBytes() const
{
    qsizetype text = 0;
    for (const auto &block : m_text)
        text += qsizetype(block.capacity() * sizeof(char16_t));
    return text + qsizetype(m_cells.bytes() + m_rowStart.capacity() * sizeof(quint32)
                            + m_header.capacity() * sizeof(Cell));
}

void SheetData::clear()
{
    *this = SheetData();
}

bool SheetData::addCell(quint32 sheetRow, quint32 column, QStringView text)
{
    if (sheetRow >= MaxRows || column >= MaxColumns)
        return false;
    if (m_textChars + quint64(text.size()) > MaxTextChars)
        return false;
    if (text.isEmpty())
        return true;
    const size_t len = size_t(text.size());
    if (m_text.empty() || m_text.back().capacity() - m_text.back().size() < len) {
        m_text.emplace_back();
        m_text.back().reserve(std::max<size_t>(kTextBlock, len));
    }
    auto &block = m_text.back();
    const Cell cell {column, quint32(len), quint32(m_text.size() - 1), quint32(block.size())};
    block.insert(block.end(), text.utf16(), text.utf16() + len);
    m_textChars += len;
    m_columnCount = std::max(m_columnCount, column + 1);
    if (sheetRow == 0 && m_rowStart.empty()) {
        m_header.push_back(cell);
        return true;
    }
    // Rows are written top to bottom; a row number that goes back (a damaged
    // file) adds to the row being read.
    const size_t record = sheetRow == 0 ? 0 : sheetRow - 1;
    while (m_rowStart.size() <= record)
        m_rowStart.push_back(quint32(m_cells.size()));
    m_cells.push_back(cell);
    return true;
}

void SheetData::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    // Rows whose cells were all empty are not in the store at all; trailing
    // ones (formatting only) are no records.
    m_rowStart.push_back(quint32(m_cells.size()));
    while (m_rowStart.size() >= 2 && m_rowStart[m_rowStart.size() - 2] == m_rowStart.back())
        m_rowStart.pop_back();
    if (m_rowStart.size() == 1 && m_cells.size() == 0)
        m_rowStart.assign(1, 0);
    m_columns.clear();
    for (quint32 c = 0; c < m_columnCount; ++c)
        m_columns << QStringLiteral("F%1").arg(c + 1);
    for (const Cell &c : m_header)
        m_columns[qsizetype(c.column)] = textOf(c).toString();
}
