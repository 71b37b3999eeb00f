// .xls read by our own BIFF reader (xls_workbook.h), in this process.
#include "platform/sheet/spreadsheet_book.h"
#include "platform/sheet/xls_workbook.h"

#include <QFile>

namespace {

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
        if (m_path.isEmpty()) {
            const QString error = m_book.open(m_data.constData(), size_t(m_data.size()));
            m_data.clear();
            return error;
        }
        QFile f(m_path);
        if (!f.open(QIODevice::ReadOnly))
            return SheetErrors::NotFound;
        // The workbook stream is copied out at open: the mapping is only
        // needed during the call.
        if (const uchar *map = f.map(0, f.size()))
            return m_book.open(reinterpret_cast<const char *>(map), size_t(f.size()));
        const QByteArray all = f.readAll();
        return m_book.open(all.constData(), size_t(all.size()));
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
        out.finish();
        return {};
    }

private:
    QString m_path;
    QByteArray m_data;
    XlsWorkbook m_book;
};

} // namespace

std::unique_ptr<SpreadsheetBook> MakeXlsBook(const QString &path)
{
    return std::make_unique<XlsBook>(path);
}

std::unique_ptr<SpreadsheetBook> MakeXlsBookFromData(const QByteArray &data)
{
    return std::make_unique<XlsBook>(data);
}
