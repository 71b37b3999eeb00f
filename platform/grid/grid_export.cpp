/*
 * Turns the contents of a DataGrid into an xlsx, xls, comma-separated text, html or xml file and
 * runs the questions a user answers on the way. The interactive path settles rows, file name,
 * format and overwriting, then joins the direct path in exportWithProgress, which builds one
 * GridExportSheet and passes it to the writer of the chosen format. The writers read rows, cells
 * and header cells from that sheet and return an error text, where an empty string means success;
 * this becomes the status of the result. Two process-wide slots are shared between calls: a
 * replacement for the file dialog and the folder used last.
 */
#include "grid_export.h"

#include "biff8_writer.h"
#include "data_grid.h"
#include "grid_export_sheet.h"
#include "grid_export_writers.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QProgressDialog>
#include <QDir>
#include <QStandardPaths>
#include <QFileInfo>
#include <QSaveFile>
#include <QStackedWidget>
#include <QTabWidget>
#include <QXmlStreamWriter>

namespace {

// The static lives inside the function, so it is built on first use and its callers share one
// object. An empty chooser means the real file dialog is shown.
GridExportFileChooser &chooserSlot()
{
    static GridExportFileChooser chooser;
    return chooser;
}

QString csvField(const QString &s)
{
    // a field holding the separator, a quote or a line break is quoted, so
    // the columns stay in place when the file is read back
    if (s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\n'))
        || s.contains(QLatin1Char('\r'))) {
        // The replacement works on a copy because s is const. Inner quotes are doubled before the
        // outer pair goes on, otherwise the outer ones would be doubled too: 5" pipe becomes "5""
        // pipe".
        QString q = s;
        q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + q + QLatin1Char('"');
    }
    return s;
}

// Returns an empty string on success and the error text otherwise, the convention the writers pass
// on. QSaveFile writes to a temporary file and puts it in place on commit, so a failed export
// leaves an earlier file of that name as it was.
QString saveText(const QString &fileName, const QByteArray &bytes)
{
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        return f.errorString();
    if (f.write(bytes) != bytes.size()) {
        // The message is copied first because cancelWriting sets an error of its own.
        const QString e = f.errorString();
        f.cancelWriting();
        return e;
    }
    // Buffered data may reach the disk only here, so a full disk can still show up as a failed
    // commit after a write that looked complete.
    if (!f.commit())
        return f.errorString();
    return QString();
}

// Which header cell starts at (row, col), and whether (row, col) is covered.
struct HeaderGrid {
    std::vector<std::vector<int>> start;    // index into cells, -1
    std::vector<std::vector<char>> covered;
    // Spreads the header cells over a rows by columns raster. A cell at row 0, column 1 with
    // colSpan 2 and rowSpan 1 sets start[0][1] to its index and covered at columns 1 and 2, so a
    // starting place counts as covered too. Were two cells to start at one place, the later index
    // would win.
    HeaderGrid(const GridExportSheet &sheet)
    {
        const int rows = sheet.headerRowCount(), cols = sheet.columnCount();
        start.assign(size_t(rows), std::vector<int>(size_t(cols), -1));
        covered.assign(size_t(rows), std::vector<char>(size_t(cols), 0));
        const auto &cells = sheet.headerCells();
        for (int i = 0; i < int(cells.size()); ++i) {
            const ExportHeaderCell &h = cells[size_t(i)];
            // Only the upper bounds are tested, so row and col must not be negative. Spans
            // reaching past the edge are clipped by the std::min in the loops below.
            if (h.row >= rows || h.col >= cols)
                continue;
            start[size_t(h.row)][size_t(h.col)] = i;
            for (int r = h.row; r < std::min(rows, h.row + h.rowSpan); ++r)
                for (int c = h.col; c < std::min(cols, h.col + h.colSpan); ++c)
                    covered[size_t(r)][size_t(c)] = 1;
        }
    }
};

} // namespace

// ------------------------------------------------------------------ text

QString writeGridText(const GridExportSheet &sheet, const QString &fileName)
{
    // The whole file is gathered in memory before anything is written. Group and footer rows go
    // out in the same way as data rows, one field per column, so each line has the same number of
    // fields.
    QString out;
    const int cols = sheet.columnCount();
    // The header is one line of column captions; the merged cells of a header with several rows
    // have no counterpart in this format.
    QStringList fields;
    for (int c = 0; c < cols; ++c)
        fields << csvField(sheet.column(c).caption);
    out += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (int r = 0; r < sheet.rowCount(); ++r) {
        fields.clear();
        for (int c = 0; c < cols; ++c)
            fields << csvField(sheet.text(r, c));
        out += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    // UTF-8 with a byte order mark: spreadsheet programs then read the Chinese right
    return saveText(fileName, QByteArray("\xEF\xBB\xBF") + out.toUtf8());
}

// ------------------------------------------------------------------ html

QString writeGridHtml(const GridExportSheet &sheet, const QString &fileName, const QString &title)
{
    // Captions, cell texts and the title pass through toHtmlEscaped, so a text such as a<b shows
    // as typed and cannot break the table. New text added to the page needs the same treatment.
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\"/>\n<title>") + title.toHtmlEscaped()
        + QStringLiteral("</title>\n<style>\ntable{border-collapse:collapse;font-size:12px}\n"
                         "th,td{border:1px solid #b8c2d6;padding:2px 4px}\nth{background:#dde4f0}\n"
                         "td.n{text-align:right}\ntr.group td{background:#e8eef7;font-weight:bold}\n"
                         "tr.groupfooter td{background:#f3f5f9}\ntr.footer td{background:#f3f5f9;font-weight:bold}\n"
                         "</style>\n</head>\n<body>\n<table>\n<thead>\n");
    const int cols = sheet.columnCount();
    const HeaderGrid hg(sheet);
    const auto &cells = sheet.headerCells();
    for (int r = 0; r < sheet.headerRowCount(); ++r) {
        h += QStringLiteral("<tr>");
        for (int c = 0; c < cols; ++c) {
            // Three cases keep the columns aligned: a starting cell writes a th with its spans, a
            // place covered by another cell writes nothing because the browser already fills it,
            // and a place no cell claims gets an empty th.
            const int i = hg.start[size_t(r)][size_t(c)];
            if (i >= 0) {
                const ExportHeaderCell &cell = cells[size_t(i)];
                h += QStringLiteral("<th");
                if (cell.colSpan > 1)
                    h += QStringLiteral(" colspan=\"%1\"").arg(cell.colSpan);
                if (cell.rowSpan > 1)
                    h += QStringLiteral(" rowspan=\"%1\"").arg(cell.rowSpan);
                h += QLatin1Char('>') + cell.text.toHtmlEscaped() + QStringLiteral("</th>");
            } else if (!hg.covered[size_t(r)][size_t(c)]) {
                h += QStringLiteral("<th></th>");
            }
        }
        h += QStringLiteral("</tr>\n");
    }
    h += QStringLiteral("</thead>\n<tbody>\n");
    for (int r = 0; r < sheet.rowCount(); ++r) {
        const GridExportSheet::RowKind kind = sheet.rowKind(r);
        switch (kind) {
        case GridExportSheet::RowKind::Data: h += QStringLiteral("<tr>"); break;
        case GridExportSheet::RowKind::Group: h += QStringLiteral("<tr class=\"group\">"); break;
        case GridExportSheet::RowKind::GroupFooter: h += QStringLiteral("<tr class=\"groupfooter\">"); break;
        case GridExportSheet::RowKind::Footer: h += QStringLiteral("<tr class=\"footer\">"); break;
        }
        int c = 0;
        if (kind == GridExportSheet::RowKind::Group) {
            // the group's caption runs over the columns up to its first summary
            int span = 1;
            // With five columns reading "Dept A", "", "", "12", "" the loop stops at span 3. The
            // caption takes columns 0 to 2, and the cell loop below goes on at column 3 with "12"
            // and then the empty last cell.
            while (c + span < cols && sheet.text(r, c + span).isEmpty())
                ++span;
            h += (span > 1 ? QStringLiteral("<td colspan=\"%1\">").arg(span) : QStringLiteral("<td>"))
                + sheet.text(r, 0).toHtmlEscaped() + QStringLiteral("</td>");
            c = span;
        }
        for (; c < cols; ++c) {
            const QString t = sheet.text(r, c);
            // Alignment belongs to the column, so summaries in group and footer rows line up with
            // the values above them.
            h += (sheet.column(c).rightAligned ? QStringLiteral("<td class=\"n\">") : QStringLiteral("<td>"))
                + t.toHtmlEscaped() + QStringLiteral("</td>");
        }
        h += QStringLiteral("</tr>\n");
    }
    h += QStringLiteral("</tbody>\n</table>\n</body>\n</html>\n");
    return saveText(fileName, h.toUtf8());
}

// ------------------------------------------------------------------ xml (spreadsheet 2003 xml)

QString writeGridXml(const GridExportSheet &sheet, const QString &fileName)
{
    // The document is built in this buffer and reaches the disk through saveText, after the
    // writer's error check at the end.
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.setAutoFormatting(false);
    w.writeStartDocument();
    // Windows uses this instruction to open the .xml file with Excel instead of a general XML
    // program.
    w.writeProcessingInstruction(QStringLiteral("mso-application"), QStringLiteral("progid=\"Excel.Sheet\""));
    const QString ss = QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet");
    // The same namespace is declared as default and with the prefix ss. XML does not apply a
    // default namespace to attributes, so ss:Index, ss:Type and the others need the prefix. Both
    // declarations attach to the Workbook element, which is started next.
    w.writeDefaultNamespace(ss);
    w.writeNamespace(ss, QStringLiteral("ss"));
    w.writeStartElement(ss, QStringLiteral("Workbook"));

    // styles: header, group, footer looks and one per number format
    QHash<QString, QString> styleOf;
    const int cols = sheet.columnCount();
    std::vector<QString> numberFormats;
    // Collects distinct, non-empty formats in the order they are met. The position in the list
    // later becomes the style id, so the list must be complete before the styles are written.
    auto addFormat = [&](const QString &f) {
        if (!f.isEmpty() && std::find(numberFormats.begin(), numberFormats.end(), f) == numberFormats.end())
            numberFormats.push_back(f);
    };
    for (int c = 0; c < cols; ++c)
        addFormat(sheet.column(c).numberFormat);
    for (int r = 0; r < sheet.rowCount(); ++r)
        if (sheet.rowKind(r) != GridExportSheet::RowKind::Data)
            for (int c = 0; c < cols; ++c) {
                const ExportCell e = sheet.cell(r, c);
                if (e.type == ExportCell::Type::Number)
                    addFormat(sheet.numberFormatOf(c, e));
            }
    w.writeStartElement(ss, QStringLiteral("Styles"));
    // Writes one Style element. An empty fill or format leaves out its child element, so the cell
    // keeps the default for that part.
    auto style = [&](const QString &id, bool bold, const QString &fill, const QString &fmt, bool center) {
        w.writeStartElement(ss, QStringLiteral("Style"));
        w.writeAttribute(ss, QStringLiteral("ID"), id);
        if (bold) {
            w.writeStartElement(ss, QStringLiteral("Font"));
            w.writeAttribute(ss, QStringLiteral("Bold"), QStringLiteral("1"));
            w.writeEndElement();
        }
        if (center) {
            w.writeStartElement(ss, QStringLiteral("Alignment"));
            w.writeAttribute(ss, QStringLiteral("Horizontal"), QStringLiteral("Center"));
            w.writeAttribute(ss, QStringLiteral("Vertical"), QStringLiteral("Center"));
            w.writeEndElement();
        }
        if (!fill.isEmpty()) {
            w.writeStartElement(ss, QStringLiteral("Interior"));
            w.writeAttribute(ss, QStringLiteral("Color"), fill);
            w.writeAttribute(ss, QStringLiteral("Pattern"), QStringLiteral("Solid"));
            w.writeEndElement();
        }
        if (!fmt.isEmpty()) {
            w.writeStartElement(ss, QStringLiteral("NumberFormat"));
            w.writeAttribute(ss, QStringLiteral("Format"), fmt);
            w.writeEndElement();
        }
        w.writeEndElement();
    };
    style(QStringLiteral("h"), true, QStringLiteral("#DDE4F0"), QString(), true);
    style(QStringLiteral("g"), true, QStringLiteral("#E8EEF7"), QString(), false);
    style(QStringLiteral("gf"), false, QStringLiteral("#F3F5F9"), QString(), false);
    style(QStringLiteral("f"), true, QStringLiteral("#F3F5F9"), QString(), false);
    style(QStringLiteral("d"), false, QString(), QStringLiteral("yyyy-mm-dd"), false);
    style(QStringLiteral("dt"), false, QString(), QStringLiteral("yyyy-mm-dd hh:mm:ss"), false);
    // The first format gets the id n0, the second n1 and so on. The n keeps these ids apart from
    // the fixed ones above, and styleOf lets a number cell find its id by format.
    for (size_t i = 0; i < numberFormats.size(); ++i) {
        const QString id = QStringLiteral("n%1").arg(i);
        style(id, false, QString(), numberFormats[i], false);
        styleOf.insert(numberFormats[i], id);
    }
    w.writeEndElement();

    w.writeStartElement(ss, QStringLiteral("Worksheet"));
    w.writeAttribute(ss, QStringLiteral("Name"), QStringLiteral("Sheet1"));
    w.writeStartElement(ss, QStringLiteral("Table"));
    for (int c = 0; c < cols; ++c) {
        w.writeStartElement(ss, QStringLiteral("Column"));
        // The grid's width is scaled by 0.75 and written with one decimal, so 100 becomes 75.0.
        w.writeAttribute(ss, QStringLiteral("Width"), QString::number(sheet.column(c).width * 0.75, 'f', 1));
        w.writeEndElement();
    }
    // Leaves the Cell element open: the caller may still add attributes, then writes the data, and
    // must close the element itself. The index counts from 1 and is written explicitly because
    // some cells are left out, and without it the next cell would slide left.
    auto cellStart = [&](int col, const QString &styleId) {
        w.writeStartElement(ss, QStringLiteral("Cell"));
        w.writeAttribute(ss, QStringLiteral("Index"), QString::number(col + 1));
        if (!styleId.isEmpty())
            w.writeAttribute(ss, QStringLiteral("StyleID"), styleId);
    };
    // Attributes of the enclosing Cell must be written before this is called, since the Data child
    // closes its start tag. writeCharacters escapes the markup characters in the value.
    auto data = [&](const QString &type, const QString &value) {
        w.writeStartElement(ss, QStringLiteral("Data"));
        w.writeAttribute(ss, QStringLiteral("Type"), type);
        w.writeCharacters(value);
        w.writeEndElement();
    };
    const HeaderGrid hg(sheet);
    const auto &cells = sheet.headerCells();
    for (int r = 0; r < sheet.headerRowCount(); ++r) {
        // Rows carry no index and are placed by their order, so a Row element is needed even where
        // no header cell starts.
        w.writeStartElement(ss, QStringLiteral("Row"));
        for (int c = 0; c < cols; ++c) {
            const int i = hg.start[size_t(r)][size_t(c)];
            if (i < 0)
                continue;
            const ExportHeaderCell &h = cells[size_t(i)];
            cellStart(c, QStringLiteral("h"));
            // MergeAcross and MergeDown count the additional cells, not the whole span: a colSpan
            // of 3 is written as 2. Covered places must not get cells of their own, which is why
            // the loop skips them.
            if (h.colSpan > 1)
                w.writeAttribute(ss, QStringLiteral("MergeAcross"), QString::number(h.colSpan - 1));
            if (h.rowSpan > 1)
                w.writeAttribute(ss, QStringLiteral("MergeDown"), QString::number(h.rowSpan - 1));
            data(QStringLiteral("String"), h.text);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    for (int r = 0; r < sheet.rowCount(); ++r) {
        const GridExportSheet::RowKind kind = sheet.rowKind(r);
        // Data rows have an empty look, which sends number cells to their format's style and
        // leaves text cells without one.
        const QString look = kind == GridExportSheet::RowKind::Group ? QStringLiteral("g")
            : kind == GridExportSheet::RowKind::GroupFooter        ? QStringLiteral("gf")
            : kind == GridExportSheet::RowKind::Footer             ? QStringLiteral("f")
                                                                   : QString();
        w.writeStartElement(ss, QStringLiteral("Row"));
        for (int c = 0; c < cols; ++c) {
            const ExportCell e = sheet.cell(r, c);
            switch (e.type) {
            case ExportCell::Type::Empty:
                // An empty cell in a data row is simply left out. In group and footer rows it is
                // written without data, so the background runs through the whole row.
                if (!look.isEmpty()) {
                    cellStart(c, look);
                    w.writeEndElement();
                }
                break;
            case ExportCell::Type::Text:
                cellStart(c, look);
                data(QStringLiteral("String"), e.text);
                w.writeEndElement();
                break;
            case ExportCell::Type::Number:
                cellStart(c, !look.isEmpty() ? look : styleOf.value(sheet.numberFormatOf(c, e)));
                // Writes the fewest digits that read back as the same double, so 0.1 stays 0.1 and
                // no precision is lost. QString::number ignores the locale, so the decimal sign is
                // a point, as XML needs.
                data(QStringLiteral("Number"), QString::number(e.number, 'g', QLocale::FloatingPointShortest));
                w.writeEndElement();
                break;
            case ExportCell::Type::Date:
            case ExportCell::Type::DateTime:
                cellStart(c, e.type == ExportCell::Type::Date ? QStringLiteral("d") : QStringLiteral("dt"));
                // msecs counts from midnight: 2024-03-05 with 48600000 gives
                // 2024-03-05T13:30:00.000. Both date types write the full form; the style decides
                // whether the time is shown.
                data(QStringLiteral("DateTime"), e.date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T')
                         + QTime::fromMSecsSinceStartOfDay(e.msecs).toString(QStringLiteral("hh:mm:ss.zzz")));
                w.writeEndElement();
                break;
            case ExportCell::Type::Bool:
                cellStart(c, look);
                data(QStringLiteral("Boolean"), e.boolean ? QStringLiteral("1") : QStringLiteral("0"));
                w.writeEndElement();
                break;
            }
        }
        w.writeEndElement();
    }
    w.writeEndElement();    // Table
    w.writeEndElement();    // Worksheet
    w.writeEndElement();    // Workbook
    w.writeEndDocument();
    if (w.hasError())
        return QStringLiteral("XML 写入失败");
    return saveText(fileName, bytes);
}

// ------------------------------------------------------------------ xls

QString writeGridXls(const GridExportSheet &sheet, const QString &fileName)
{
    Biff8Writer wb;
    // Columns beyond the format's limit are dropped; the loops below use this cols and not the
    // sheet's own count.
    const int cols = std::min(sheet.columnCount(), Biff8Writer::kMaxColumns);
    const int headerRows = sheet.headerRowCount();
    // The header is repeated on each worksheet, so its rows are taken off the room for data. With
    // 2 header rows, 65534 of 65536 rows remain.
    const int perSheet = Biff8Writer::kMaxRows - headerRows;
    // Besides reporting the problem, this keeps the division by perSheet below from meeting zero
    // or a negative number.
    if (perSheet <= 0)
        return QStringLiteral("表头行数过多");

    Biff8Writer::XfSpec headSpec;
    headSpec.bold = true;
    headSpec.align = Biff8Writer::Align::Center;
    headSpec.fill = 44;
    headSpec.border = true;
    headSpec.wrap = true;
    const int headXf = wb.xf(headSpec);
    QHash<QString, int> xfCache;
    // Asks the workbook for a cell format once per combination of row kind, alignment and number
    // format, then answers from the cache. The number format stands last in the key: the two
    // numbers before it hold no bar, so a bar inside a format cannot make two keys equal.
    auto lookXf = [&](GridExportSheet::RowKind kind, const QString &fmt, Biff8Writer::Align align) {
        const QString key = QString::number(int(kind)) + QLatin1Char('|') + QString::number(int(align)) + QLatin1Char('|') + fmt;
        const auto hit = xfCache.constFind(key);
        if (hit != xfCache.constEnd())
            return hit.value();
        Biff8Writer::XfSpec s;
        s.numberFormat = fmt;
        s.align = align;
        switch (kind) {
        case GridExportSheet::RowKind::Group: s.bold = true; s.fill = 41; break;
        case GridExportSheet::RowKind::GroupFooter: s.fill = 43; break;
        case GridExportSheet::RowKind::Footer: s.bold = true; s.fill = 43; break;
        default: break;
        }
        const int xf = wb.xf(s);
        xfCache.insert(key, xf);
        return xf;
    };
    // The formats data cells need most are fetched once here, so the cell loop need not build a
    // key string for them.
    const int plainXf = lookXf(GridExportSheet::RowKind::Data, QString(), Biff8Writer::Align::General);
    const int dateXf = lookXf(GridExportSheet::RowKind::Data, QStringLiteral("yyyy-mm-dd"), Biff8Writer::Align::General);
    const int dateTimeXf = lookXf(GridExportSheet::RowKind::Data, QStringLiteral("yyyy-mm-dd hh:mm:ss"), Biff8Writer::Align::General);
    std::vector<int> columnXf(static_cast<size_t>(cols));
    for (int c = 0; c < cols; ++c)
        columnXf[size_t(c)] = lookXf(GridExportSheet::RowKind::Data, sheet.column(c).numberFormat, Biff8Writer::Align::General);
    const int rows = sheet.rowCount();
    // a sheet holds 65536 rows: long exports go on over further sheets
    const int sheets = std::max(1, (rows + perSheet - 1) / perSheet);
    for (int s = 0; s < sheets; ++s) {
        // The cell calls name no sheet and go to the one added last, so widths, header and rows of
        // a sheet must all be written before the next one is added.
        wb.addSheet(s == 0 ? QStringLiteral("Sheet1") : QStringLiteral("Sheet%1").arg(s + 1));
        for (int c = 0; c < cols; ++c)
            wb.setColumnWidth(c, sheet.column(c).width);
        for (const ExportHeaderCell &h : sheet.headerCells()) {
            if (h.col >= cols)
                continue;
            // A header cell that begins inside the column limit but reaches past it is cut at the
            // last column, so the merge stays within the sheet.
            const int lastCol = std::min(cols - 1, h.col + h.colSpan - 1);
            for (int r = h.row; r < h.row + h.rowSpan; ++r)
                for (int c = h.col; c <= lastCol; ++c) {
                    // The text belongs to the top left cell. The rest of the merged area is filled
                    // with blanks in the header format, so that border and fill cover all of it.
                    if (r == h.row && c == h.col)
                        wb.text(r, c, h.text, headXf);
                    else
                        wb.blank(r, c, headXf);
                }
            // Both ends are inclusive: a cell at row 0, column 2 with rowSpan 2 and colSpan 3
            // merges rows 0 to 1 and columns 2 to 4.
            wb.merge(h.row, h.row + h.rowSpan - 1, h.col, lastCol);
        }
        const int from = s * perSheet, to = std::min(rows, from + perSheet);
        for (int r = from; r < to; ++r) {
            // r counts through the whole export while xr restarts below the header on each sheet.
            // With one header row, r 65535 is the first row of the second sheet and lands on xr 1.
            const int xr = headerRows + (r - from);
            const GridExportSheet::RowKind kind = sheet.rowKind(r);
            const bool data = kind == GridExportSheet::RowKind::Data;
            for (int c = 0; c < cols; ++c) {
                const ExportCell e = sheet.cell(r, c);
                switch (e.type) {
                case ExportCell::Type::Empty:
                    if (!data)
                        wb.blank(xr, c, lookXf(kind, QString(), Biff8Writer::Align::General));
                    break;
                case ExportCell::Type::Text:
                    // an empty text is a blank cell (readers choke on empty shared strings)
                    if (!e.text.isEmpty())
                        wb.text(xr, c, e.text, data ? plainXf : lookXf(kind, QString(), Biff8Writer::Align::General));
                    else if (!data)
                        wb.blank(xr, c, lookXf(kind, QString(), Biff8Writer::Align::General));
                    break;
                case ExportCell::Type::Number:
                    // A data cell without a format of its own takes the column's prepared one.
                    // Other cells look theirs up, so a summary can show a different number format
                    // and keep the background of its row kind.
                    wb.number(xr, c, e.number,
                              data && !e.ownFormat ? columnXf[size_t(c)]
                                                   : lookXf(kind, sheet.numberFormatOf(c, e), Biff8Writer::Align::General));
                    break;
                case ExportCell::Type::Date:
                case ExportCell::Type::DateTime: {
                    // days since 1899-12-30 and the fraction of the day
                    const double serial = double(QDate(1899, 12, 30).daysTo(e.date)) + e.msecs / 86400000.0;
                    const bool dateOnly = e.type == ExportCell::Type::Date;
                    wb.number(xr, c, serial,
                              data ? (dateOnly ? dateXf : dateTimeXf)
                                   : lookXf(kind, dateOnly ? QStringLiteral("yyyy-mm-dd") : QStringLiteral("yyyy-mm-dd hh:mm:ss"),
                                            Biff8Writer::Align::General));
                    break;
                }
                case ExportCell::Type::Bool:
                    wb.boolean(xr, c, e.boolean, data ? plainXf : lookXf(kind, QString(), Biff8Writer::Align::General));
                    break;
                }
            }
        }
    }
    QString error;
    // save may fail without a message. The fallback text is needed because callers would take an
    // empty string for success.
    if (!wb.save(fileName, &error))
        return error.isEmpty() ? QStringLiteral("无法保存文件") : error;
    return QString();
}

// ------------------------------------------------------------------ front

namespace {

GridExportResult exportWithProgress(const DataGrid &grid, const QString &fileName, GridExportFormat format, bool allRows,
                                    const std::function<void(int, int)> &progress);

} // namespace

// Exports without any question: an existing file is not asked about, and no progress is reported.
GridExportResult exportGridToFile(const DataGrid &grid, const QString &fileName, GridExportFormat format, bool allRows)
{
    return exportWithProgress(grid, fileName, format, allRows, {});
}

namespace {

// The common end of both export paths. The row check comes before the name check, so an empty grid
// gives NoData even when the name is blank too. Progress reaches the xlsx writer; the other
// writers take no callback.
GridExportResult exportWithProgress(const DataGrid &grid, const QString &fileName, GridExportFormat format, bool allRows,
                                    const std::function<void(int, int)> &progress)
{
    GridExportResult res;
    res.fileName = fileName;
    const GridExportSheet sheet(grid, allRows);
    if (!sheet.hasData()) {
        res.status = GridExportResult::Status::NoData;
        return res;
    }
    if (fileName.trimmed().isEmpty()) {
        res.status = GridExportResult::Status::Failed;
        res.error = QStringLiteral("没有文件名");
        return res;
    }
    QString error;
    // A new format needs a case here: without one error stays empty and the result would be Ok
    // though no file was written.
    switch (format) {
    case GridExportFormat::Xlsx:
        error = writeGridXlsx(sheet, fileName, progress);
        break;
    case GridExportFormat::Xls:
        error = writeGridXls(sheet, fileName);
        break;
    case GridExportFormat::Text:
        error = writeGridText(sheet, fileName);
        break;
    case GridExportFormat::Html:
        // completeBaseName cuts only the last suffix, so report.v2.html gets the title report.v2.
        error = writeGridHtml(sheet, fileName, QFileInfo(fileName).completeBaseName());
        break;
    case GridExportFormat::Xml:
        error = writeGridXml(sheet, fileName);
        break;
    }
    res.status = error.isEmpty() ? GridExportResult::Status::Ok : GridExportResult::Status::Failed;
    res.error = error;
    return res;
}

} // namespace

// Builds title, optional page caption and time stamp joined by underscores, for example
// Sales_Orders_20240305140709. No suffix is added. Without an owner the name is just the
// underscore and the stamp. A caption passed in wins over one found from the grid's parents.
QString proposedExportFileName(const QWidget *owner, const DataGrid &grid, const QDateTime &now,
                               const QString &pageCaption)
{
    const QString stamp = now.toString(QStringLiteral("yyyyMMddHHmmss"));
    if (!owner)
        return QLatin1Char('_') + stamp;
    QString name = owner->windowTitle();
    if (!pageCaption.isEmpty())
        return name + QLatin1Char('_') + pageCaption + QLatin1Char('_') + stamp;
    // a grid placed directly on a tab page carries the page's caption too
    const QWidget *page = grid.parentWidget();
    // QTabWidget keeps its pages in an inner QStackedWidget, so the tab widget is the grandparent
    // of the page. Each step tolerates a missing or different parent, and then the name simply has
    // no page part.
    const QWidget *stack = page ? page->parentWidget() : nullptr;
    const auto *tabs = stack && qobject_cast<const QStackedWidget *>(stack) ? qobject_cast<const QTabWidget *>(stack->parentWidget()) : nullptr;
    if (tabs) {
        const int i = tabs->indexOf(const_cast<QWidget *>(page));
        // The ampersand marks the shortcut letter in a tab text and is no part of the visible
        // caption: &Orders becomes Orders.
        if (i >= 0)
            name += QLatin1Char('_') + tabs->tabText(i).remove(QLatin1Char('&'));
    }
    return name + QLatin1Char('_') + stamp;
}

QString gridExportFilter()
{
    // The order of these entries is shared with gridExportFormatOfFilterIndex and the suffix list
    // in chooseGridExportFile. A new format must go to the same position in all three.
    return QStringLiteral("Excel2007 文件(*.xlsx);;Excel2003 文件(*.xls);;文本文件(*.txt);;HTML文件(*.html);;XML文件(*.xml)");
}

// The index counts from zero. Zero, a negative index or one past the end gives Xlsx.
GridExportFormat gridExportFormatOfFilterIndex(int index)
{
    switch (index) {
    case 1: return GridExportFormat::Xls;
    case 2: return GridExportFormat::Text;
    case 3: return GridExportFormat::Html;
    case 4: return GridExportFormat::Xml;
    default: return GridExportFormat::Xlsx;
    }
}

GridExportFormat gridExportFormatOfName(const QString &fileName, GridExportFormat fallback)
{
    // The case of the suffix does not matter, and only the part after the last dot counts:
    // Report.2024.XLS is Xls. A name with no suffix or an unknown one gives the fallback.
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("xlsx"))
        return GridExportFormat::Xlsx;
    if (ext == QLatin1String("xls"))
        return GridExportFormat::Xls;
    if (ext == QLatin1String("txt"))
        return GridExportFormat::Text;
    if (ext == QLatin1String("html") || ext == QLatin1String("htm"))
        return GridExportFormat::Html;
    if (ext == QLatin1String("xml"))
        return GridExportFormat::Xml;
    return fallback;
}

namespace {
// Starts empty and lives as long as the process. exportGridInteractive sets it, and the file
// dialog starts from it.
QString &lastFolderSlot()
{
    static QString folder;
    return folder;
}
} // namespace

QString gridExportStartFolder(const QString &lastFolder, const QString &documentsFolder)
{
    // The folder may have been deleted or its drive removed since it was remembered, so each
    // candidate must still exist as a folder. The home folder is the last resort.
    for (const QString &f : {lastFolder, documentsFolder})
        if (!f.isEmpty() && QFileInfo(f).isDir())
            return f;
    return QDir::homePath();
}

QString lastGridExportFolder()
{
    return lastFolderSlot();
}

// Returns an empty string when the user cancels, and leaves format untouched then. An installed
// chooser replaces the dialog completely, including the setting of format.
QString chooseGridExportFile(const QString &proposedName, GridExportFormat *format)
{
    if (chooserSlot())
        return chooserSlot()(proposedName, format);
    // Never the program folder: the last folder used, else the documents.
    const QString folder = gridExportStartFolder(
        lastFolderSlot(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    QFileDialog dlg(nullptr, QString(), QDir(folder).filePath(proposedName), gridExportFilter());
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    // Added by the dialog when the typed name has no suffix. It belongs to the first filter, which
    // is selected below before the signal is connected, so it has to be set by hand here.
    dlg.setDefaultSuffix(QStringLiteral("xlsx"));
    // the overwrite question is ours (with the system's wording)
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QStringList filters = gridExportFilter().split(QStringLiteral(";;"));
    dlg.selectNameFilter(filters.first());
    // Keeps the default suffix in step with the filter the user picks. The filter list is captured
    // by value, and the dialog is both sender and context, so the connection ends with it.
    QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, [&dlg, filters](const QString &f) {
        static const char *const suffixes[] = {"xlsx", "xls", "txt", "html", "xml"};
        const int i = int(filters.indexOf(f));
        if (i >= 0)
            dlg.setDefaultSuffix(QLatin1String(suffixes[i]));
    });
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    const int index = int(filters.indexOf(dlg.selectedNameFilter()));
    // The format follows the selected filter. A filter that is not found has index -1 and is
    // raised to 0, which means Xlsx. Callers not interested in the format may pass null.
    if (format)
        *format = gridExportFormatOfFilterIndex(std::max(0, index));
    return dlg.selectedFiles().first();
}

// Hands back the previous chooser so the caller can put it back later. Setting an empty one brings
// the file dialog back.
GridExportFileChooser setGridExportFileChooser(GridExportFileChooser chooser)
{
    GridExportFileChooser old = std::move(chooserSlot());
    chooserSlot() = std::move(chooser);
    return old;
}

// Checks for rows first, so the user is not asked for a name when there is nothing to export. Each
// early return carries its own status: NoData, Cancelled for a blank name, Declined for a file
// that is to be kept.
GridExportResult exportGridInteractive(const QWidget *owner, const DataGrid &grid, const GridExportPrompts &prompts)
{
    GridExportResult res;
    const GridModel *model = grid.gridModel();
    // Counts only for grids with check boxes. If nothing is checked, wholeListWhenNoneChecked
    // decides between exporting all rows and NoData; in the other cases allRows stays false.
    const bool noneChecked = grid.options().checkBoxes && model->checkedCount() == 0;
    const bool allRows = noneChecked && prompts.wholeListWhenNoneChecked;
    if (model->dataRowCount() == 0 || (noneChecked && !allRows)) {
        res.status = GridExportResult::Status::NoData;
        return res;
    }
    const QString proposed = proposedExportFileName(owner, grid, QDateTime::currentDateTime(), prompts.pageCaption);
    GridExportFormat format = GridExportFormat::Xlsx;
    // A chooser given in the prompts goes before the installed one and the dialog. Xlsx stays the
    // format if the chooser does not set it.
    const QString chosen = prompts.chooseFile ? prompts.chooseFile(proposed, &format) : chooseGridExportFile(proposed, &format);
    const QString fileName = chosen.trimmed();
    res.fileName = fileName;
    if (fileName.isEmpty()) {
        res.status = GridExportResult::Status::Cancelled;
        return res;
    }
    // Remembered before the overwrite question, so the next dialog opens here even if the user
    // declines or the export fails.
    lastFolderSlot() = QFileInfo(fileName).absolutePath();
    // Without a confirmOverwrite callback an existing file is kept and the result is Declined.
    if (QFileInfo::exists(fileName) && !(prompts.confirmOverwrite && prompts.confirmOverwrite(fileName))) {
        res.status = GridExportResult::Status::Declined;
        return res;
    }
    // Override cursors form a stack, so each set needs its restore; a return added between here
    // and restoreOverrideCursor would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A long export shows how far it got; a short one never shows the box.
    QProgressDialog box(QStringLiteral("正在导出，请稍候......"), QString(), 0, 0);
    box.setWindowTitle(QStringLiteral("导出"));
    // setValue on a modal dialog processes events. Blocking the other windows keeps the user from
    // changing the grid while its rows are being written.
    box.setWindowModality(Qt::ApplicationModal);
    box.setMinimumDuration(800);
    // Without these two settings the box would reset and hide itself on reaching the maximum. It
    // now goes away when it leaves scope at the end of the function.
    box.setAutoClose(false);
    box.setAutoReset(false);
    res = exportWithProgress(grid, fileName, format, allRows, [&box](int done, int of) {
        // The range starts as 0 to 0, so the maximum must be set before the value; a value outside
        // the range is ignored.
        box.setMaximum(of);
        box.setValue(done);
    });
    QApplication::restoreOverrideCursor();
    res.fileName = chosen.trimmed();
    return res;
}
