// .xls read by our own BIFF reader (xls_workbook.h), in this process.
#include "platform/sheet/spreadsheet_book.h"
#include "platform/sheet/xls_workbook.h"

#include <QFile>
#include <utility>

namespace {

// Passes the cells the parser finds straight into a SheetData. The result of addCell() goes back
// to the parser, so a refused cell is reported there.
class SheetDataSink : public XlsCellSink {
public:
    explicit SheetDataSink(SheetData &out) : m_out(out) {}
    bool cell(quint32 row, quint32 column, QStringView text) override { return m_out.addCell(row, column, text); }

private:
    SheetData &m_out;
};

class XlsBook : public SpreadsheetBook {
public:
    explicit XlsBook(const QString &path) : m_path(path) {}
    explicit XlsBook(const QByteArray &data) : m_data(data) {}

    QString open() override
    {
        // An empty path marks a book made from memory. The exchange empties m_data, so this object
        // holds no second reference to the bytes.
        if (m_path.isEmpty())
            return m_book.open(std::exchange(m_data, {}));
        return OpenXlsFile(m_path, m_file, m_book);
    }
    QStringList sheetNames() const override { return m_book.sheetNames(); }
    QString readSheet(int index, SheetData &out) override
    {
        out.clear();
        SheetDataSink sink(out);
        const QString error = m_book.readSheet(index, sink);
        if (!error.isEmpty()) {
            out.clear();
            return error;
        }
        // Reached only after a read without error; a failed one leaves out cleared instead of half
        // filled.
        out.finish();
        return {};
    }

private:
    QString m_path;
    QByteArray m_data;
    // Declared before m_book and so destroyed after it: the mapping outlasts the book that points
    // into it.
    QFile m_file; // mapped while the book is read
    XlsWorkbook m_book;
};

} // namespace

// The caller must keep file alive as long as book, since fromRawData() copies nothing and the
// bytes stay in the mapping.
QString OpenXlsFile(const QString &path, QFile &file, XlsWorkbook &book)
{
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return SheetErrors::NotFound;
    // A mapping costs no copy and few page faults; a file that cannot be
    // mapped is read whole.
    if (const uchar *map = file.size() > 0 ? file.map(0, file.size()) : nullptr)
        return book.open(QByteArray::fromRawData(reinterpret_cast<const char *>(map), qsizetype(file.size())));
    return book.open(file.readAll());
}

std::unique_ptr<SpreadsheetBook> MakeXlsBook(const QString &path)
{
    return std::make_unique<XlsBook>(path);
}

std::unique_ptr<SpreadsheetBook> MakeXlsBookFromData(const QByteArray &data)
{
    return std::make_unique<XlsBook>(data);
}
