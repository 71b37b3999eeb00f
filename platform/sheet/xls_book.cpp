// .xls through FreeXL, which parses the whole compound file at open.
#include "platform/sheet/sheet_text.h"
#include "platform/sheet/spreadsheet_book.h"

#include <QFile>
#include <QTemporaryFile>
#include <freexl.h>

namespace {

class XlsBook : public SpreadsheetBook {
public:
    explicit XlsBook(const QString &path) : m_path(path) {}
    explicit XlsBook(const QByteArray &data) : m_data(data) {}
    ~XlsBook() override
    {
        if (m_handle)
            freexl_close(m_handle);
    }

    QString open() override;
    QStringList sheetNames() const override { return m_names; }
    QString readSheet(int index, SheetData &out) override;

private:
    QString m_path;
    QByteArray m_data;
    std::unique_ptr<QTemporaryFile> m_temp;
    const void *m_handle = nullptr;
    QStringList m_names;
};

// An encrypted .xlsx is a compound file too: its package lies in a stream
// named "EncryptedPackage" (the directory holds names in UTF-16).
bool looksEncryptedPackage(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    static const QByteArray marker = QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
    QByteArray tail;
    while (!f.atEnd()) {
        const QByteArray chunk = tail + f.read(1 << 20);
        if (chunk.contains(marker))
            return true;
        tail = chunk.right(marker.size());
    }
    return false;
}

QString XlsBook::open()
{
    QString path = m_path;
    if (path.isEmpty()) {
        m_temp = std::make_unique<QTemporaryFile>();
        if (!m_temp->open() || m_temp->write(m_data) != m_data.size() || !m_temp->flush())
            return SheetErrors::NotFound;
        path = m_temp->fileName();
        m_data.clear();
    }
    const QByteArray local = QFile::encodeName(path);
    const int rc = freexl_open(local.constData(), &m_handle);
    if (rc != FREEXL_OK) {
        if (m_handle)
            freexl_close(m_handle);
        m_handle = nullptr;
        if (rc == FREEXL_FILE_NOT_FOUND)
            return SheetErrors::NotFound;
        if (looksEncryptedPackage(path))
            return SheetErrors::Password;
        return SheetErrors::Damaged + QStringLiteral("（代码 %1）").arg(rc);
    }
    unsigned int info = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        return SheetErrors::Password;
    unsigned int count = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        return SheetErrors::Damaged;
    for (unsigned int i = 0; i < count && i < 0xFFFF; ++i) {
        const char *name = nullptr;
        if (freexl_get_worksheet_name(m_handle, (unsigned short)i, &name) != FREEXL_OK)
            return SheetErrors::Damaged;
        m_names << QString::fromUtf8(name ? name : "");
    }
    return {};
}

QString XlsBook::readSheet(int index, SheetData &out)
{
    out.clear();
    if (!m_handle || index < 0 || index >= m_names.size())
        return SheetErrors::NoSheet;
    if (freexl_select_active_worksheet(m_handle, (unsigned short)index) != FREEXL_OK)
        return SheetErrors::Damaged;
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(m_handle, &rows, &columns) != FREEXL_OK)
        return SheetErrors::Damaged;
    if (rows > SheetData::MaxRows || columns > SheetData::MaxColumns)
        return SheetErrors::TooLarge;
    unsigned int dateMode = 0;
    freexl_get_info(m_handle, FREEXL_BIFF_DATEMODE, &dateMode);
    Q_UNUSED(dateMode); // FreeXL hands dates over as text already
    QString text;
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(m_handle, r, c, &v) != FREEXL_OK)
                return SheetErrors::Damaged + QStringLiteral("（单元格 %1,%2）").arg(r + 1).arg(c + 1);
            switch (v.type) {
            case FREEXL_CELL_INT:
                text = QString::number(v.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                text = SheetNumberText(v.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                text = QString::fromUtf8(v.value.text_value ? v.value.text_value : "");
                break;
            default:
                continue;
            }
            if (!out.addCell(r, c, text))
                return SheetErrors::TooLarge;
        }
    }
    out.finish();
    return {};
}

} // namespace

std::unique_ptr<SpreadsheetBook> MakeXlsBook(const QString &path)
{
    return std::make_unique<XlsBook>(path);
}

std::unique_ptr<SpreadsheetBook> MakeXlsBookFromData(const QByteArray &data)
{
    return std::make_unique<XlsBook>(data);
}
