#include "grid_export_sheet.h"
#include "grid_export_writers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUuid>
#include <xlsxwriter.h>

namespace {

// Formats are created once per look and number format.
class FormatCache {
public:
    enum class Look { Data, Header, Group, Footer, GroupFooter };
    explicit FormatCache(lxw_workbook *wb) : m_wb(wb) {}

    lxw_format *get(Look look, const QString &numberFormat, bool rightAligned = false)
    {
        const QString key = QString::number(int(look)) + QLatin1Char('|') + numberFormat + (rightAligned ? QStringLiteral("|r") : QString());
        auto it = m_cache.constFind(key);
        if (it != m_cache.constEnd())
            return it.value();
        lxw_format *f = workbook_add_format(m_wb);
        switch (look) {
        case Look::Header:
            format_set_bold(f);
            format_set_align(f, LXW_ALIGN_CENTER);
            format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
            format_set_border(f, LXW_BORDER_THIN);
            format_set_bg_color(f, 0xDDE4F0);
            format_set_text_wrap(f);
            break;
        case Look::Group:
            format_set_bold(f);
            format_set_bg_color(f, 0xE8EEF7);
            break;
        case Look::GroupFooter:
            format_set_bg_color(f, 0xF3F5F9);
            break;
        case Look::Footer:
            format_set_bold(f);
            format_set_bg_color(f, 0xF3F5F9);
            format_set_top(f, LXW_BORDER_THIN);
            break;
        case Look::Data:
            break;
        }
        if (!numberFormat.isEmpty())
            format_set_num_format(f, numberFormat.toUtf8().constData());
        if (rightAligned && look != Look::Header)
            format_set_align(f, LXW_ALIGN_RIGHT);
        m_cache.insert(key, f);
        return f;
    }

private:
    lxw_workbook *m_wb;
    QHash<QString, lxw_format *> m_cache;
};

FormatCache::Look lookOf(GridExportSheet::RowKind k)
{
    switch (k) {
    case GridExportSheet::RowKind::Group: return FormatCache::Look::Group;
    case GridExportSheet::RowKind::GroupFooter: return FormatCache::Look::GroupFooter;
    case GridExportSheet::RowKind::Footer: return FormatCache::Look::Footer;
    default: return FormatCache::Look::Data;
    }
}

lxw_datetime toLxw(const QDateTime &dt)
{
    lxw_datetime d;
    d.year = dt.date().year();
    d.month = dt.date().month();
    d.day = dt.date().day();
    d.hour = dt.time().hour();
    d.min = dt.time().minute();
    d.sec = dt.time().second() + dt.time().msec() / 1000.0;
    return d;
}

} // namespace

QString writeGridXlsx(const GridExportSheet &sheet, const QString &fileName)
{
    // written beside the target, then moved over it: a failure leaves the old file
    const QFileInfo target(fileName);
    const QString temp = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QLatin1Char('.')
        + QUuid::createUuid().toString(QUuid::Id128).left(8) + QStringLiteral(".part");
    const QByteArray tempPath = QFile::encodeName(temp);
    const QByteArray tmpDir = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options opts = {};
    opts.constant_memory = LXW_TRUE;
    opts.tmpdir = const_cast<char *>(tmpDir.constData());
    lxw_workbook *wb = workbook_new_opt(tempPath.constData(), &opts);
    if (!wb)
        return QStringLiteral("无法创建文件");
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Sheet1");
    FormatCache formats(wb);
    lxw_format *dateFmt = formats.get(FormatCache::Look::Data, QStringLiteral("yyyy-mm-dd"));
    lxw_format *dateTimeFmt = formats.get(FormatCache::Look::Data, QStringLiteral("yyyy-mm-dd hh:mm:ss"));

    const int cols = sheet.columnCount();
    for (int c = 0; c < cols; ++c)
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), std::max(4.0, sheet.column(c).width / 7.0), nullptr);
    const int headerRows = sheet.headerRowCount();
    worksheet_freeze_panes(ws, lxw_row_t(headerRows), lxw_col_t(sheet.fixedLeftColumns()));

    // Header cells row by row. With rows streamed out one by one, a merge is
    // registered on its last row and its text written on its first.
    lxw_format *head = formats.get(FormatCache::Look::Header, QString());
    std::vector<std::vector<char>> covered(size_t(headerRows), std::vector<char>(size_t(std::max(cols, 1)), 0));
    for (const ExportHeaderCell &h : sheet.headerCells())
        for (int r = h.row; r < h.row + h.rowSpan && r < headerRows; ++r)
            for (int c = h.col; c < h.col + h.colSpan && c < cols; ++c)
                covered[size_t(r)][size_t(c)] = 1;
    for (int r = 0; r < headerRows; ++r) {
        for (int c = 0; c < cols; ++c)
            if (!covered[size_t(r)][size_t(c)])
                worksheet_write_blank(ws, lxw_row_t(r), lxw_col_t(c), head);
        for (const ExportHeaderCell &h : sheet.headerCells()) {
            const bool spans = h.rowSpan > 1 || h.colSpan > 1;
            if (h.row == r) {
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(h.col), h.text.toUtf8().constData(), head);
                for (int c = h.col + 1; c < h.col + h.colSpan; ++c)
                    worksheet_write_blank(ws, lxw_row_t(r), lxw_col_t(c), head);
            } else if (r > h.row && r < h.row + h.rowSpan) {
                for (int c = h.col; c < h.col + h.colSpan; ++c)
                    worksheet_write_blank(ws, lxw_row_t(r), lxw_col_t(c), head);
            }
            if (spans && r == h.row + h.rowSpan - 1)
                worksheet_merge_range(ws, lxw_row_t(h.row), lxw_col_t(h.col), lxw_row_t(r),
                                      lxw_col_t(h.col + h.colSpan - 1), h.text.toUtf8().constData(), head);
        }
    }

    const int rows = sheet.rowCount();
    for (int r = 0; r < rows; ++r) {
        const lxw_row_t xr = lxw_row_t(headerRows + r);
        const GridExportSheet::RowKind kind = sheet.rowKind(r);
        const FormatCache::Look look = lookOf(kind);
        for (int c = 0; c < cols; ++c) {
            const ExportCell e = sheet.cell(r, c);
            const lxw_col_t xc = lxw_col_t(c);
            switch (e.type) {
            case ExportCell::Type::Empty:
                if (look != FormatCache::Look::Data)
                    worksheet_write_blank(ws, xr, xc, formats.get(look, QString()));
                break;
            case ExportCell::Type::Text:
                worksheet_write_string(ws, xr, xc, e.text.toUtf8().constData(),
                                       look == FormatCache::Look::Data ? nullptr : formats.get(look, QString()));
                break;
            case ExportCell::Type::Number:
                worksheet_write_number(ws, xr, xc, e.number,
                                       e.numberFormat.isEmpty() && look == FormatCache::Look::Data ? nullptr
                                                                                                   : formats.get(look, e.numberFormat));
                break;
            case ExportCell::Type::Date: {
                lxw_datetime d = toLxw(e.dateTime);
                worksheet_write_datetime(ws, xr, xc, &d, look == FormatCache::Look::Data ? dateFmt : formats.get(look, QStringLiteral("yyyy-mm-dd")));
                break;
            }
            case ExportCell::Type::DateTime: {
                lxw_datetime d = toLxw(e.dateTime);
                worksheet_write_datetime(ws, xr, xc, &d, look == FormatCache::Look::Data ? dateTimeFmt : formats.get(look, QStringLiteral("yyyy-mm-dd hh:mm:ss")));
                break;
            }
            case ExportCell::Type::Bool:
                worksheet_write_boolean(ws, xr, xc, e.boolean ? 1 : 0,
                                        look == FormatCache::Look::Data ? nullptr : formats.get(look, QString()));
                break;
            }
        }
    }

    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR) {
        QFile::remove(temp);
        return QString::fromUtf8(lxw_strerror(err));
    }
    if (QFile::exists(fileName) && !QFile::remove(fileName)) {
        QFile::remove(temp);
        return QStringLiteral("无法覆盖已有文件");
    }
    if (!QFile::rename(temp, fileName)) {
        QFile::remove(temp);
        return QStringLiteral("无法保存文件");
    }
    return QString();
}
