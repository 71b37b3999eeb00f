/*
 * Writes a flattened grid to an .xlsx workbook through libxlsxwriter, which is loaded at run time
 * instead of being linked. The entry points are resolved once into a shared table, and a load
 * failure is kept there as text for the writer to return. The writer opens a workbook at a
 * temporary path, streams the header lines and then the rows strictly from top to bottom, closes
 * it, and moves it over the target. A cache per workbook supplies the cell formats by row look and
 * number format.
 */
#include "grid_export_sheet.h"
#include "grid_export_writers.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <dlfcn.h>
#include <xlsxwriter.h>

namespace {

// The writer library's entry points, looked up once.
struct XlsxApi {
// Takes the pointer type from the library's header, so calls are checked by the compiler. The
// leading :: names the global function, not the member of the same name being declared.
#define XLSX_FN(name) decltype(&::name) name = nullptr
    XLSX_FN(workbook_new_opt);
    XLSX_FN(workbook_add_worksheet);
    XLSX_FN(workbook_add_format);
    XLSX_FN(workbook_close);
    XLSX_FN(worksheet_set_column);
    XLSX_FN(worksheet_freeze_panes);
    XLSX_FN(worksheet_write_string);
    XLSX_FN(worksheet_write_blank);
    XLSX_FN(worksheet_write_number);
    XLSX_FN(worksheet_write_datetime);
    XLSX_FN(worksheet_write_boolean);
    XLSX_FN(worksheet_merge_range);
    XLSX_FN(format_set_bold);
    XLSX_FN(format_set_align);
    XLSX_FN(format_set_border);
    XLSX_FN(format_set_bg_color);
    XLSX_FN(format_set_text_wrap);
    XLSX_FN(format_set_top);
    XLSX_FN(format_set_num_format);
    XLSX_FN(lxw_strerror);
#undef XLSX_FN
    // Empty when the library loaded and each function was found; the pointers may be called only
    // then.
    QString error;
};

const XlsxApi &xlsx()
{
    // Runs on the first call only, and C++ makes this safe between threads. A failure is
    // remembered too, so later exports return the same text without trying again. The handle is
    // never closed, which keeps the pointers valid for the life of the process.
    static const XlsxApi api = [] {
        XlsxApi a;
        // A namespace of its own: QuaZip exports the same zip functions as
        // the library's minizip, and once QuaZip is loaded even RTLD_DEEPBIND
        // binds the library to QuaZip's copies, which crash.
        void *h = dlmopen(LM_ID_NEWLM, XLSXWRITER_LIBRARY_NAME, RTLD_NOW | RTLD_LOCAL);
        // The new namespace has its own copies of the libraries it depends on, the C library
        // included. Memory that one side allocates must therefore not be freed by the other; the
        // code here passes plain values, strings and the library's own handles.
        if (!h) {
            a.error = QStringLiteral("无法加载 xlsx 写入库：") + QString::fromLocal8Bit(dlerror());
            return a;
        }
        bool ok = true;
        // Casts each symbol to the type of the member it fills. One missing name clears ok for
        // good, but the remaining lookups still run.
        auto load = [&](auto &fn, const char *name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(h, name));
            ok = ok && fn;
        };
        load(a.workbook_new_opt, "workbook_new_opt");
        load(a.workbook_add_worksheet, "workbook_add_worksheet");
        load(a.workbook_add_format, "workbook_add_format");
        load(a.workbook_close, "workbook_close");
        load(a.worksheet_set_column, "worksheet_set_column");
        load(a.worksheet_freeze_panes, "worksheet_freeze_panes");
        load(a.worksheet_write_string, "worksheet_write_string");
        load(a.worksheet_write_blank, "worksheet_write_blank");
        load(a.worksheet_write_number, "worksheet_write_number");
        load(a.worksheet_write_datetime, "worksheet_write_datetime");
        load(a.worksheet_write_boolean, "worksheet_write_boolean");
        load(a.worksheet_merge_range, "worksheet_merge_range");
        load(a.format_set_bold, "format_set_bold");
        load(a.format_set_align, "format_set_align");
        load(a.format_set_border, "format_set_border");
        load(a.format_set_bg_color, "format_set_bg_color");
        load(a.format_set_text_wrap, "format_set_text_wrap");
        load(a.format_set_top, "format_set_top");
        load(a.format_set_num_format, "format_set_num_format");
        load(a.lxw_strerror, "lxw_strerror");
        // One missing function makes the whole table unusable, so the writer needs a single check
        // before it starts.
        if (!ok)
            a.error = QStringLiteral("xlsx 写入库缺少函数");
        return a;
    }();
    return api;
}

// Formats are created once per look and number format.
class FormatCache {
public:
    enum class Look { Data, Header, Group, Footer, GroupFooter };
    // The formats belong to the workbook and are freed with it, so nothing from this cache may be
    // used after workbook_close.
    explicit FormatCache(lxw_workbook *wb) : m_wb(wb) {}

    lxw_format *get(Look look, const QString &numberFormat, bool rightAligned = false)
    {
        // Look and number format together identify a format: a data date gives "0|yyyy-mm-dd", a
        // plain group cell "2|".
        const QString key = QString::number(int(look)) + QLatin1Char('|') + numberFormat + (rightAligned ? QStringLiteral("|r") : QString());
        auto it = m_cache.constFind(key);
        if (it != m_cache.constEnd())
            return it.value();
        lxw_format *f = xlsx().workbook_add_format(m_wb);
        switch (look) {
        case Look::Header:
            xlsx().format_set_bold(f);
            xlsx().format_set_align(f, LXW_ALIGN_CENTER);
            xlsx().format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
            xlsx().format_set_border(f, LXW_BORDER_THIN);
            xlsx().format_set_bg_color(f, 0xDDE4F0);
            xlsx().format_set_text_wrap(f);
            break;
        case Look::Group:
            xlsx().format_set_bold(f);
            xlsx().format_set_bg_color(f, 0xE8EEF7);
            break;
        case Look::GroupFooter:
            xlsx().format_set_bg_color(f, 0xF3F5F9);
            break;
        case Look::Footer:
            xlsx().format_set_bold(f);
            xlsx().format_set_bg_color(f, 0xF3F5F9);
            xlsx().format_set_top(f, LXW_BORDER_THIN);
            break;
        case Look::Data:
            break;
        }
        if (!numberFormat.isEmpty())
            xlsx().format_set_num_format(f, numberFormat.toUtf8().constData());
        // Header cells keep their centring, which a second horizontal alignment would replace.
        if (rightAligned && look != Look::Header)
            xlsx().format_set_align(f, LXW_ALIGN_RIGHT);
        m_cache.insert(key, f);
        return f;
    }

private:
    lxw_workbook *m_wb;
    QHash<QString, lxw_format *> m_cache;
};

// Data rows take the default branch, and the writer uses the Data look as its test for a data row.
FormatCache::Look formatLookOf(GridExportSheet::RowKind k)
{
    switch (k) {
    case GridExportSheet::RowKind::Group: return FormatCache::Look::Group;
    case GridExportSheet::RowKind::GroupFooter: return FormatCache::Look::GroupFooter;
    case GridExportSheet::RowKind::Footer: return FormatCache::Look::Footer;
    default: return FormatCache::Look::Data;
    }
}

// Splits the milliseconds of a day: 3661500 gives hour 1, minute 1 and 1.5 seconds, so fractions
// of a second are kept.
lxw_datetime toLxw(const QDate &date, int msecs)
{
    lxw_datetime d;
    date.getDate(&d.year, &d.month, &d.day);
    d.hour = msecs / 3600000;
    d.min = (msecs / 60000) % 60;
    d.sec = (msecs % 60000) / 1000.0;
    return d;
}

} // namespace

QString writeGridXlsxReference(const GridExportSheet &sheet, const QString &fileName)
{
    // Must come first, since after a failed load the function pointers may be null.
    if (!xlsx().error.isEmpty())
        return xlsx().error;
    const QString temp = temporaryPathBeside(fileName);
    // The options and the call below take bare pointers, so both encoded paths are held in named
    // variables.
    const QByteArray tempPath = QFile::encodeName(temp);
    const QByteArray tmpDir = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options opts = {};
    // The library keeps just the current row in memory and writes it out when a later row begins.
    // Cells must then arrive in row order, because an earlier row can no longer be changed.
    opts.constant_memory = LXW_TRUE;
    opts.tmpdir = const_cast<char *>(tmpDir.constData());
    lxw_workbook *wb = xlsx().workbook_new_opt(tempPath.constData(), &opts);
    if (!wb)
        return QStringLiteral("无法创建文件");
    lxw_worksheet *ws = xlsx().workbook_add_worksheet(wb, "Sheet1");
    FormatCache formats(wb);
    // A workbook stores dates as plain numbers; without these formats they would show as numbers.
    lxw_format *dateFmt = formats.get(FormatCache::Look::Data, QStringLiteral("yyyy-mm-dd"));
    lxw_format *dateTimeFmt = formats.get(FormatCache::Look::Data, QStringLiteral("yyyy-mm-dd hh:mm:ss"));

    const int cols = sheet.columnCount();
    // Widths are given in characters, not pixels: 80 pixels become about 11.4, and 20 pixels are
    // raised to the minimum of 4.
    for (int c = 0; c < cols; ++c)
        xlsx().worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), std::max(4.0, sheet.column(c).width / 7.0), nullptr);
    const int headerRows = sheet.headerRowCount();
    // The header lines and the columns fixed at the left stay in view while scrolling.
    xlsx().worksheet_freeze_panes(ws, lxw_row_t(headerRows), lxw_col_t(sheet.fixedLeftColumns()));

    // Header cells row by row. With rows streamed out one by one, a merge is
    // registered on its last row and its text written on its first.
    lxw_format *head = formats.get(FormatCache::Look::Header, QString());
    // Marks the positions that some header cell occupies, clipped to the header area. The rest,
    // such as the space above a column without a band, gets blank cells in the header look so the
    // header has no gaps.
    std::vector<std::vector<char>> covered(size_t(headerRows), std::vector<char>(size_t(std::max(cols, 1)), 0));
    for (const ExportHeaderCell &h : sheet.headerCells())
        for (int r = h.row; r < h.row + h.rowSpan && r < headerRows; ++r)
            for (int c = h.col; c < h.col + h.colSpan && c < cols; ++c)
                covered[size_t(r)][size_t(c)] = 1;
    for (int r = 0; r < headerRows; ++r) {
        for (int c = 0; c < cols; ++c)
            if (!covered[size_t(r)][size_t(c)])
                xlsx().worksheet_write_blank(ws, lxw_row_t(r), lxw_col_t(c), head);
        for (const ExportHeaderCell &h : sheet.headerCells()) {
            const bool spans = h.rowSpan > 1 || h.colSpan > 1;
            // The text goes into the first cell of the span and the rest of the line gets
            // formatted blanks, so borders and fill cover the whole merged area.
            if (h.row == r) {
                xlsx().worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(h.col), h.text.toUtf8().constData(), head);
                for (int c = h.col + 1; c < h.col + h.colSpan; ++c)
                    xlsx().worksheet_write_blank(ws, lxw_row_t(r), lxw_col_t(c), head);
            } else if (r > h.row && r < h.row + h.rowSpan) {
                for (int c = h.col; c < h.col + h.colSpan; ++c)
                    xlsx().worksheet_write_blank(ws, lxw_row_t(r), lxw_col_t(c), head);
            }
            if (spans && r == h.row + h.rowSpan - 1)
                xlsx().worksheet_merge_range(ws, lxw_row_t(h.row), lxw_col_t(h.col), lxw_row_t(r),
                                      lxw_col_t(h.col + h.colSpan - 1), h.text.toUtf8().constData(), head);
        }
    }

    // the looks of data cells, once per column
    std::vector<lxw_format *> columnFormat(size_t(cols), nullptr);
    // Columns without a number format keep a null pointer, which gives the workbook's default
    // format.
    for (int c = 0; c < cols; ++c)
        if (!sheet.column(c).numberFormat.isEmpty())
            columnFormat[size_t(c)] = formats.get(FormatCache::Look::Data, sheet.column(c).numberFormat);
    QByteArray utf8;
    const int rows = sheet.rowCount();
    for (int r = 0; r < rows; ++r) {
        // Rows follow the header directly: with three header lines, sheet row 0 lands on
        // zero-based row 3.
        const lxw_row_t xr = lxw_row_t(headerRows + r);
        const GridExportSheet::RowKind kind = sheet.rowKind(r);
        const FormatCache::Look look = formatLookOf(kind);
        const bool data = look == FormatCache::Look::Data;
        // Null for data rows, which use the default look; other rows carry their fill and font in
        // each cell.
        lxw_format *plain = data ? nullptr : formats.get(look, QString());
        for (int c = 0; c < cols; ++c) {
            const ExportCell e = sheet.cell(r, c);
            const lxw_col_t xc = lxw_col_t(c);
            switch (e.type) {
            case ExportCell::Type::Empty:
                // Blank cells are written in group and footer rows so their background runs
                // unbroken across the line. In data rows an empty cell is simply left out.
                if (!data)
                    xlsx().worksheet_write_blank(ws, xr, xc, plain);
                break;
            case ExportCell::Type::Text:
                // Empty text is treated like an empty cell.
                if (e.text.isEmpty()) {
                    if (!data)
                        xlsx().worksheet_write_blank(ws, xr, xc, plain);
                    break;
                }
                utf8 = e.text.toUtf8();
                xlsx().worksheet_write_string(ws, xr, xc, utf8.constData(), plain);
                break;
            case ExportCell::Type::Number:
                // Data cells use the format prepared for their column, which avoids building a
                // cache key for each number. Summary cells combine the look of their row with
                // their own number format.
                xlsx().worksheet_write_number(ws, xr, xc, e.number,
                                              data && !e.ownFormat ? columnFormat[size_t(c)]
                                                                   : formats.get(look, sheet.numberFormatOf(c, e)));
                break;
            case ExportCell::Type::Date: {
                lxw_datetime d = toLxw(e.date, 0);
                xlsx().worksheet_write_datetime(ws, xr, xc, &d, data ? dateFmt : formats.get(look, QStringLiteral("yyyy-mm-dd")));
                break;
            }
            case ExportCell::Type::DateTime: {
                lxw_datetime d = toLxw(e.date, e.msecs);
                xlsx().worksheet_write_datetime(ws, xr, xc, &d, data ? dateTimeFmt : formats.get(look, QStringLiteral("yyyy-mm-dd hh:mm:ss")));
                break;
            }
            case ExportCell::Type::Bool:
                xlsx().worksheet_write_boolean(ws, xr, xc, e.boolean ? 1 : 0, plain);
                break;
            }
        }
    }

    // Closing writes out the file and frees the workbook even when it fails, so wb, ws and the
    // formats are invalid from here on.
    const lxw_error err = xlsx().workbook_close(wb);
    if (err != LXW_NO_ERROR) {
        // The target has not been touched yet, so removing the temporary file leaves an existing
        // export as it was.
        QFile::remove(temp);
        return QString::fromUtf8(xlsx().lxw_strerror(err));
    }
    return moveOverTarget(temp, fileName);
}
