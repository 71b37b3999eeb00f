#include "platform/sheet/sheet_data.h"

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
            found = QStringView(m_text.data() + c.offset, qsizetype(c.length));
    }
    return found;
}

qsizetype SheetData::storeBytes() const
{
    return qsizetype(m_text.capacity() * sizeof(char16_t) + m_cells.capacity() * sizeof(Cell)
                     + m_rowStart.capacity() * sizeof(quint32) + m_header.capacity() * sizeof(Cell));
}

void SheetData::clear()
{
    *this = SheetData();
}

bool SheetData::addCell(quint32 sheetRow, quint32 column, QStringView text)
{
    if (sheetRow >= MaxRows || column >= MaxColumns)
        return false;
    if (quint64(m_text.size()) + quint64(text.size()) > MaxTextChars)
        return false;
    if (text.isEmpty())
        return true;
    const Cell cell {column, quint32(m_text.size()), quint32(text.size())};
    m_text.insert(m_text.end(), text.utf16(), text.utf16() + text.size());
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
    if (m_rowStart.size() == 1 && m_cells.empty())
        m_rowStart.assign(1, 0);
    m_columns.clear();
    for (quint32 c = 0; c < m_columnCount; ++c)
        m_columns << QStringLiteral("F%1").arg(c + 1);
    for (const Cell &c : m_header)
        m_columns[qsizetype(c.column)] = QString(reinterpret_cast<const QChar *>(m_text.data() + c.offset),
                                                 qsizetype(c.length));
}
