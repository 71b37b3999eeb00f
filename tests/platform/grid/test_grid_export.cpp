// Export of a banded, grouped grid with Chinese captions to every file kind,
// each read back with an independent reader: xlsx (zip + XML), xls (the import's BIFF reader),
// text (CSV), html and xml (XML readers). Also the checked-rows rule, the
// file name rule, the overwrite question and reported failures.
#include "grid_fixture.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_export.h"
#include "platform/grid/grid_export_sheet.h"
#include "platform/grid/grid_export_writers.h"
#include "platform/grid/grid_layout_row.h"
#include "platform/sheet/xls_workbook.h"

#include <QTabWidget>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>
#include <quazip.h>
#include <quazipfile.h>

namespace {

// A read-back sheet: cells as text (numbers in the C locale), and merges as
// "row,col,rows,cols".
struct Sheet {
    // Keys are zero-based {row, column}. A position without an entry reads as empty text through
    // at(), so an absent cell and an empty one compare equal.
    QMap<QPair<int, int>, QString> cells;
    QStringList merges;
    // Counted differently by each reader: highest cell row plus one for xlsx, the heights of the
    // sheets added up for xls, line breaks for CSV, row elements for html and xml.
    int rows = 0;
    QString at(int r, int c) const { return cells.value({r, c}); }
    QString row(int r, int cols) const
    {
        QStringList out;
        for (int c = 0; c < cols; ++c)
            out << at(r, c);
        return out.join(QLatin1Char('|'));
    }
};

// Expected and read numbers both come through here, so "1000.50" and 1000.5 give the same text.
// Fifteen digits also hide the rounding noise in the last places of a double.
QString numberText(double v)
{
    return QString::number(v, 'g', 15);
}

// Splits a reference such as AB12 into a zero-based column and row. The letters count in base 26
// with A as 1, so AB is 1 * 26 + 2 = 28, returned as 27, and *row becomes 11. Only upper-case
// letters give a right result.
int columnOfRef(const QString &ref, int *row)
{
    int col = 0, i = 0;
    while (i < ref.size() && ref[i].isLetter())
        col = col * 26 + (ref[i++].unicode() - 'A' + 1);
    *row = ref.mid(i).toInt() - 1;
    return col - 1;
}

// Returns empty bytes when the entry does not exist or cannot be opened. The XML loops then stop
// at once, so a workbook without a shared string part just leaves that list empty.
QByteArray zipEntry(QuaZip &zip, const QString &name)
{
    if (!zip.setCurrentFile(name))
        return QByteArray();
    QuaZipFile f(&zip);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Reads the shared strings first, because a cell of type "s" holds only an index into them. A file
// that cannot be opened as a zip gives an empty Sheet, which the callers' comparisons then reject.
Sheet readXlsx(const QString &file)
{
    Sheet s;
    QuaZip zip(file);
    if (!zip.open(QuaZip::mdUnzip))
        return s;
    QStringList shared;
    {
        QXmlStreamReader x(zipEntry(zip, QStringLiteral("xl/sharedStrings.xml")));
        // One shared string may be split over several t elements, so the pieces are joined until
        // its si element ends. Adding each t on its own would shift the indexes of the strings
        // after it.
        QString cur;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("si"))
                cur.clear();
            else if (x.isStartElement() && x.name() == QLatin1String("t"))
                cur += x.readElementText();
            else if (x.isEndElement() && x.name() == QLatin1String("si"))
                shared << cur;
        }
    }
    QXmlStreamReader x(zipEntry(zip, QStringLiteral("xl/worksheets/sheet1.xml")));
    int row = 0, col = 0;
    QString type;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == QLatin1String("c")) {
            col = columnOfRef(x.attributes().value(QLatin1String("r")).toString(), &row);
            // Position and type stand on the c element while the value comes in a child, so row,
            // col and type are kept until the v or t element arrives.
            type = x.attributes().value(QLatin1String("t")).toString();
            s.rows = std::max(s.rows, row + 1);
        } else if (x.name() == QLatin1String("v")) {
            const QString v = x.readElementText();
            if (type == QLatin1String("s"))
                s.cells[{row, col}] = shared.value(v.toInt());
            else if (type == QLatin1String("b"))
                s.cells[{row, col}] = v == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            else
                s.cells[{row, col}] = numberText(v.toDouble());
        } else if (x.name() == QLatin1String("t") && type == QLatin1String("inlineStr")) {
            s.cells[{row, col}] = x.readElementText();
        } else if (x.name() == QLatin1String("mergeCell")) {
            const QStringList ab = x.attributes().value(QLatin1String("ref")).toString().split(QLatin1Char(':'));
            // Turns the two corners into a start and a size: B1:E1 becomes "0,1,1,4", that is row
            // 0, column 1, one row, four columns.
            int r1, r2;
            const int c1 = columnOfRef(ab.value(0), &r1), c2 = columnOfRef(ab.value(1), &r2);
            s.merges << QStringLiteral("%1,%2,%3,%4").arg(r1).arg(c1).arg(r2 - r1 + 1).arg(c2 - c1 + 1);
        }
    }
    return s;
}

// All sheets of an .xls one under the other.
Sheet readXls(const QString &file, int *sheetCount = nullptr, QString *error = nullptr)
{
    // Receives the cells of one sheet and stores them below the sheets already read. s->rows is
    // the offset and stays fixed while a sheet is read; the sink's own rows tracks only the height
    // of the current sheet.
    struct Sink : XlsCellSink {
        Sheet *s = nullptr;
        int rows = 0;
        bool cell(quint32 row, quint32 column, QStringView text) override
        {
            s->cells[{s->rows + int(row), int(column)}] = text.toString();
            rows = std::max(rows, int(row) + 1);
            return true;
        }
    };
    Sheet s;
    QFile f(file);
    XlsWorkbook book;
    const QByteArray data = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    const QString failed = book.open(data);
    if (!failed.isEmpty()) {
        if (error)
            *error = failed;
        return s;
    }
    if (sheetCount)
        *sheetCount = int(book.sheetNames().size());
    for (int sh = 0; sh < book.sheetNames().size(); ++sh) {
        Sink sink;
        sink.s = &s;
        // An error does not end the loop; later sheets are still read, and the last error reported
        // is the one left in *error.
        if (const QString e = book.readSheet(sh, sink); !e.isEmpty() && error)
            *error = e;
        // Added only after the sheet is done, since the sink uses s.rows as its offset. After a
        // first sheet of 65536 rows, row 0 of the second lands at 65536.
        s.rows += sink.rows;
    }
    return s;
}

// Walks the text one character at a time, with quoted telling whether commas and line breaks are
// data or separators. A row counts once its line break is met, so the last line must end with one
// too.
Sheet readCsv(const QString &file)
{
    Sheet s;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return s;
    QByteArray bytes = f.readAll();
    // The byte order mark has to go before decoding, or it would become part of the first caption
    // and break its comparison.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QString text = QString::fromUtf8(bytes);
    int row = 0, col = 0;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (quoted) {
            if (ch == QLatin1Char('"')) {
                // Inside quotes a doubled quote stands for one quote, and the extra step of i
                // skips its twin. A single quote ends the quoted part, so "a ""b""" reads as a
                // "b".
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    field += ch;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += ch;
            }
        } else if (ch == QLatin1Char('"')) {
            quoted = true;
        } else if (ch == QLatin1Char(',')) {
            s.cells[{row, col++}] = field;
            field.clear();
        } else if (ch == QLatin1Char('\r')) {
        } else if (ch == QLatin1Char('\n')) {
            // Ends both the field and the row. A carriage return outside quotes has been skipped
            // by then, so both common line endings read alike; inside quotes it stays part of the
            // field.
            s.cells[{row++, col}] = field;
            field.clear();
            col = 0;
        } else {
            field += ch;
        }
    }
    s.rows = row;
    return s;
}

// html and the spreadsheet xml: rows of cells with spans.
Sheet readMarkup(const QString &file, bool spreadsheetXml)
{
    // Both kinds are walked as row elements holding cell elements and differ in how a cell finds
    // its column: the spreadsheet xml names it, while html implies it through order and spans.
    Sheet s;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return s;
    QXmlStreamReader x(&f);
    int row = -1, col = 0;
    QSet<QPair<int, int>> covered;
    const QLatin1String rowTag(spreadsheetXml ? "Row" : "tr");
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == rowTag) {
            ++row;
            col = 0;
            continue;
        }
        const bool cell = spreadsheetXml ? x.name() == QLatin1String("Cell")
                                         : (x.name() == QLatin1String("td") || x.name() == QLatin1String("th"));
        if (!cell)
            continue;
        const QXmlStreamAttributes a = x.attributes();
        int across = 1, down = 1;
        if (spreadsheetXml) {
            // The index is one-based and must be present on the cell: without it toInt() gives 0
            // and the column would be -1.
            col = a.value(QLatin1String("ss:Index")).toInt() - 1;
            // These attributes count the extra cells, unlike the html spans, which count the cell
            // itself. MergeAcross 3 therefore means four columns, and an absent attribute gives 1.
            across = a.value(QLatin1String("ss:MergeAcross")).toInt() + 1;
            down = a.value(QLatin1String("ss:MergeDown")).toInt() + 1;
        } else {
            // Steps over positions taken by spans from earlier rows. After a cell with rowspan 2
            // at {0,0}, the first cell written in row 1 belongs to column 1.
            while (covered.contains({row, col}))
                ++col;
            // An absent span converts to 0 and is raised to 1, so that the cell still covers its
            // own place.
            across = std::max(1, a.value(QLatin1String("colspan")).toInt());
            down = std::max(1, a.value(QLatin1String("rowspan")).toInt());
        }
        if (across > 1 || down > 1)
            s.merges << QStringLiteral("%1,%2,%3,%4").arg(row).arg(col).arg(down).arg(across);
        for (int r = row; r < row + down; ++r)
            for (int c = col; c < col + across; ++c)
                covered.insert({r, c});
        QString text;
        if (spreadsheetXml) {
            // The text sits in a Data child, so reading goes on to the end of the Cell. Numbers
            // pass through numberText to match the form expectedCell produces; other types keep
            // their text as written.
            while (!(x.isEndElement() && x.name() == QLatin1String("Cell")) && !x.atEnd()) {
                x.readNext();
                if (x.isStartElement() && x.name() == QLatin1String("Data")) {
                    const QString type = x.attributes().value(QLatin1String("ss:Type")).toString();
                    text = x.readElementText();
                    if (type == QLatin1String("Number"))
                        text = numberText(text.toDouble());
                }
            }
        } else {
            // Cell text may be wrapped in further elements; without this option readElementText
            // reports an error on meeting a child.
            text = x.readElementText(QXmlStreamReader::IncludeChildElements);
        }
        if (!text.isEmpty())
            s.cells[{row, col}] = text;
        col += across;
    }
    s.rows = row + 1;
    return s;
}

// Four contracts on two salesmen; bands over the columns.
struct Fixture {
    // Declared before the grid on purpose of lifetime: members are destroyed in reverse order, so
    // the table the grid points to outlives it.
    MemTable table;
    DataGrid grid;

    explicit Fixture(bool checkBoxes)
    {
        // The amounts make the sums easy to check: 1000.50 + 0.25 = 1000.75 for one salesman,
        // 2000.25 - 100 = 1900.25 for the other, 2901 together. One empty remark and one empty
        // date cover blank cells.
        fillTable(table,
                  {ColumnDef("pactid", FieldType::Int32), ColumnDef("tablecode", FieldType::WideString),
                   ColumnDef("by_salesman", FieldType::WideString), ColumnDef("amt", FieldType::Currency),
                   ColumnDef("signdate", FieldType::Date), ColumnDef("remark", FieldType::WideString),
                   ColumnDef("billstate", FieldType::Int32)},
                  {{1, QStringLiteral("HT-001"), QStringLiteral("张三"), dec("1000.50"), QDate(2024, 1, 2), QStringLiteral("首付, \"加急\""), 1},
                   {2, QStringLiteral("HT-002"), QStringLiteral("李四"), dec("2000.25"), QDate(2024, 2, 3), QString(), 0},
                   {3, QStringLiteral("HT-003"), QStringLiteral("张三"), dec("0.25"), QVariant(), QStringLiteral("尾款"), 3},
                   {4, QStringLiteral("HT-004"), QStringLiteral("李四"), dec("-100"), QDate(2024, 3, 4), QStringLiteral("退款"), 2}});
        auto row = [](const char *field, const char *caption, int kind = 0) {
            GridLayoutRow r;
            r.s_truecolname = QString::fromUtf8(field);
            r.m_colcaption = QString::fromUtf8(caption);
            r.m_colwidth = 90;
            r.d_colproperties = kind;
            return r;
        };
        std::vector<GridLayoutRow> rows = {row("tablecode", "合同编号"), row("by_salesman", "业务员"),
                                           row("amt", "合同金额", 4), row("signdate", "签订日期", 6),
                                           row("remark", "备注"), row("billstate", "合同状态", 3)};
        // One column fixed left and one fixed right leave four in the middle, which is the 1, 4, 1
        // split of columns over the three bands that formats() expects.
        rows[0].m_colfixleft = true;
        rows[5].m_colfixright = true;
        rows[2].d_footer = true;
        rows[2].d_totalfooterkind = 5;
        rows[2].d_groupfooter = true;
        rows[2].d_groupfooterkind = 5;
        rows[2].d_decimalplaces = 2;
        GridBuildOptions o;
        o.bands = GridBuildOptions::Bands::ThreeBands;
        o.grouping = true;
        o.groupField = QStringLiteral("by_salesman");
        o.displayFormat = [](const GridLayoutRow &) { return QStringLiteral("#,##0.00"); };
        // Only billstate gets items, so its numbers 0 to 3 are exported as words: HT-004 holds 2
        // and must come out as 已中止. Other fields get an empty list.
        o.imageItems = [](const QString &field) {
            std::vector<ImageComboItem> items;
            if (field == QLatin1String("billstate"))
                for (int i = 0; i < 4; ++i)
                    items.push_back({i, i, QStringList{"未开始", "执行中", "已中止", "已完成"}[i], QIcon()});
            return items;
        };
        GridDefinition d = buildGridDefinition(rows, o);
        // The captions are set by position, so this relies on the three bands asked for above, and
        // it must be done before the definition is handed to the grid.
        d.bands[0].caption = QStringLiteral("固定");
        d.bands[1].caption = QStringLiteral("合同信息");
        d.bands[2].caption = QStringLiteral("状态");
        GridOptions go;
        go.checkBoxes = checkBoxes;
        grid.setOptions(go);
        grid.setDefinition(d);
        grid.setTable(&table);
    }
};

// Everything a workbook shows of its one sheet, each cell with its value and
// its look resolved through the style sheet (number format by its code, so
// that two writers' numbering of their styles does not matter).
struct Workbook {
    QMap<QPair<int, int>, QString> cells;   // "<type>:<value> [look]"
    // The merges are sorted after reading, so the order in which a writer lists them does not
    // matter. The widths keep the order of the file.
    QStringList merges, widths;
    QString pane;
};

// Codes for number formats that a style may use by id alone, without declaring them. An id not in
// the table still gets a text of its own, so two different unknown ids never compare equal.
QString builtinFormat(int id)
{
    static const QHash<int, QString> known = {{0, "General"}, {1, "0"}, {2, "0.00"}, {3, "#,##0"}, {4, "#,##0.00"},
                                              {9, "0%"}, {10, "0.00%"}, {14, "m/d/yy"}, {22, "m/d/yy h:mm"}, {49, "@"}};
    return known.value(id, QStringLiteral("builtin%1").arg(id));
}

// Works in two passes: the style sheet is turned into one text for each cell style, then the
// sheet's cells pick theirs by index. Comparing these texts instead of the indexes lets two
// writers number fonts, fills, borders and formats differently and still match.
Workbook readWorkbook(const QString &file)
{
    Workbook w;
    QuaZip zip(file);
    if (!zip.open(QuaZip::mdUnzip))
        return w;
    // the looks: one description per cell style index
    QStringList looks;
    {
        QHash<int, QString> formats;
        QStringList fonts, fills, borders;
        QXmlStreamReader x(zipEntry(zip, QStringLiteral("xl/styles.xml")));
        // Remembers the enclosing list, because an xf element also occurs under cellStyleXfs. Only
        // those under cellXfs are collected, as a cell's s attribute counts in that list.
        QString section, cur;
        bool inXfs = false;
        QString xf;
        while (!x.atEnd()) {
            x.readNext();
            const QString name = x.name().toString();
            const QXmlStreamAttributes a = x.attributes();
            if (x.isStartElement()) {
                if (name == u"numFmt")
                    formats[a.value(QLatin1String("numFmtId")).toInt()] = a.value(QLatin1String("formatCode")).toString();
                else if (name == u"fonts" || name == u"fills" || name == u"borders" || name == u"cellXfs" || name == u"cellStyleXfs")
                    section = name;
                else if (name == u"font" || name == u"fill" || name == u"border")
                    cur.clear();
                else if (section == u"fonts" && name == u"b")
                    cur += QStringLiteral("bold ");
                else if (section == u"fills" && name == u"patternFill" && a.value(QLatin1String("patternType")) == u"solid")
                    cur += QStringLiteral("fill ");
                else if (section == u"fills" && name == u"fgColor")
                    cur += a.value(QLatin1String("rgb")).toString() + u' ';
                else if (section == u"borders" && a.hasAttribute(QLatin1String("style")))
                    cur += name + u'=' + a.value(QLatin1String("style")).toString() + u' ';
                else if (section == u"cellXfs" && name == u"xf") {
                    inXfs = true;
                    const int fmt = a.value(QLatin1String("numFmtId")).toInt();
                    // Declared formats win over the built-in table, so a writer using id 4 and one
                    // declaring "#,##0.00" under its own id get the same text. Fonts, fills and
                    // borders can be looked up here because their lists come before cellXfs in the
                    // style sheet.
                    xf = QStringLiteral("fmt=%1 %2%3%4").arg(formats.contains(fmt) ? formats[fmt] : builtinFormat(fmt),
                                                               fonts.value(a.value(QLatin1String("fontId")).toInt()),
                                                               fills.value(a.value(QLatin1String("fillId")).toInt()),
                                                               borders.value(a.value(QLatin1String("borderId")).toInt()));
                } else if (inXfs && name == u"alignment") {
                    // Asking for the attributes in a fixed order makes the text independent of the
                    // order in which they were written.
                    for (const char *k : {"horizontal", "vertical", "wrapText"})
                        if (a.hasAttribute(QLatin1String(k)))
                            xf += QLatin1String(k) + u'=' + a.value(QLatin1String(k)).toString() + u' ';
                }
            } else if (x.isEndElement()) {
                if (name == u"font")
                    fonts << cur;
                else if (name == u"fill")
                    fills << cur;
                else if (name == u"border")
                    borders << cur;
                else if (name == u"xf" && inXfs) {
                    // Added at the end tag, not the start, so that an alignment child is included.
                    // The position in looks is the style index that cells refer to.
                    looks << xf.trimmed();
                    inXfs = false;
                } else if (name == u"cellXfs")
                    section.clear();
            }
        }
    }
    QXmlStreamReader x(zipEntry(zip, QStringLiteral("xl/worksheets/sheet1.xml")));
    int row = 0, col = 0;
    QString type, look;
    while (!x.atEnd()) {
        x.readNext();
        // A cell that closes without a value is recorded as blank with its look, so a styled empty
        // cell, such as the rest of a merged band, is compared too. The contains() test keeps a
        // value that was already stored.
        if (x.isEndElement() && x.name() == u"c" && !w.cells.contains({row, col}))
            w.cells[{row, col}] = QStringLiteral("blank [%1]").arg(look);
        if (!x.isStartElement())
            continue;
        const QXmlStreamAttributes a = x.attributes();
        if (x.name() == u"c") {
            col = columnOfRef(a.value(QLatin1String("r")).toString(), &row);
            type = a.value(QLatin1String("t")).toString();
            // A cell without a style attribute converts to 0 and so takes the first look, which is
            // the format's default.
            look = looks.value(a.value(QLatin1String("s")).toInt());
        } else if (x.name() == u"v") {
            const QString v = x.readElementText();
            // Seventeen digits tell any two different doubles apart, so this comparison is
            // stricter than numberText with its fifteen. Text indexes and booleans stay as
            // written.
            const QString value = type == u"b" || type == u"s" ? v : QString::number(v.toDouble(), 'g', 17);
            // Passing the three texts in one arg call fills the places at once, so a percent sign
            // followed by a digit inside a value is not taken for a place marker.
            w.cells[{row, col}] = QStringLiteral("%1:%2 [%3]").arg(type.isEmpty() ? QStringLiteral("n") : type, value, look);
        } else if (x.name() == u"t" && type == u"inlineStr") {
            w.cells[{row, col}] = QStringLiteral("str:%1 [%2]").arg(x.readElementText(), look);
        } else if (x.name() == u"mergeCell") {
            w.merges << a.value(QLatin1String("ref")).toString();
        } else if (x.name() == u"col") {
            w.widths << QStringLiteral("%1-%2:%3").arg(a.value(QLatin1String("min")).toString(), a.value(QLatin1String("max")).toString(),
                                                      QString::number(a.value(QLatin1String("width")).toDouble(), 'g', 10));
        } else if (x.name() == u"pane") {
            w.pane = QStringLiteral("%1,%2,%3,%4").arg(a.value(QLatin1String("xSplit")).toString(), a.value(QLatin1String("ySplit")).toString(),
                                                      a.value(QLatin1String("topLeftCell")).toString(), a.value(QLatin1String("state")).toString());
        }
    }
    std::sort(w.merges.begin(), w.merges.end());
    return w;
}

// Expected cells: "n:<number>|<shown>" numbers, "d:yyyy-mm-dd" dates, else text.
QString expectedCell(const QString &spec, GridExportFormat f)
{
    // These three kinds store numbers as numbers, while text and html store what the grid shows.
    // "n:2000.25|2,000.25" therefore gives 2000.25 for xlsx and 2,000.25 for html.
    const bool typed = f == GridExportFormat::Xlsx || f == GridExportFormat::Xls || f == GridExportFormat::Xml;
    if (spec.startsWith(QLatin1String("n:"))) {
        const QStringList p = spec.mid(2).split(QLatin1Char('|'));
        return typed ? numberText(p[0].toDouble()) : p[1];
    }
    if (spec.startsWith(QLatin1String("d:"))) {
        const QDate d = QDate::fromString(spec.mid(2), QStringLiteral("yyyy-MM-dd"));
        // In xlsx a date is a count of days from 1899-12-30, so 2024-02-03 is expected as 45325.
        // The reader does not turn it back into a date.
        if (f == GridExportFormat::Xlsx)
            return numberText(double(QDate(1899, 12, 30).daysTo(d)));
        // The spreadsheet xml writes a date as a date with a time, here midnight. The remaining
        // kinds read back as the plain yyyy-MM-dd text.
        if (f == GridExportFormat::Xml)
            return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00.000");
        return spec.mid(2);
    }
    return spec;
}

Sheet readBack(GridExportFormat f, const QString &file)
{
    switch (f) {
    case GridExportFormat::Xlsx: return readXlsx(file);
    case GridExportFormat::Xls: return readXls(file);
    case GridExportFormat::Text: return readCsv(file);
    case GridExportFormat::Html: return readMarkup(file, false);
    case GridExportFormat::Xml: return readMarkup(file, true);
    }
    return Sheet();
}

const char *extensionOf(GridExportFormat f)
{
    // Indexed by the numeric value of the enum, so the order must follow GridExportFormat. A new
    // format needs an entry here, or the index would run past the array.
    static const char *const ext[] = {"xlsx", "xls", "txt", "html", "xml"};
    return ext[int(f)];
}

} // namespace

// Lets the enum travel through a test data column and QFETCH. The macro has to stand at global
// scope, hence after the unnamed namespace.
Q_DECLARE_METATYPE(GridExportFormat)

class TestGridExport : public QObject {
    Q_OBJECT
private slots:
    // QtTest pairs a slot with its _data slot by name and runs the test once for each data row, so
    // the two must be renamed together.
    void formats_data();
    void formats();
    void checkedRowsOnly_data();
    void checkedRowsOnly();
    void failuresAreReported_data();
    void failuresAreReported();
    void interactiveRoad();
    void proposedNames();
    void longXlsGoesOnOverSheets();
    void bigSharedStringTable();
    void xlsxMatchesTheReferenceWriter_data();
    void xlsxMatchesTheReferenceWriter();
};

void TestGridExport::xlsxMatchesTheReferenceWriter_data()
{
    QTest::addColumn<int>("layout");
    QTest::newRow("bands, groups, sums, fixed columns") << 0;
    QTest::newRow("with check boxes, none ticked") << 1;
    QTest::newRow("plain: times, booleans, odd texts, big numbers") << 2;
}

void TestGridExport::xlsxMatchesTheReferenceWriter()
{
    QFETCH(int, layout);
    // Built only for layouts 0 and 1; grid then points at either this fixture's grid or the plain
    // one. The plain table is declared before its grid so that it is destroyed after it.
    std::unique_ptr<Fixture> fx;
    MemTable plainTable;
    DataGrid plain;
    const DataGrid *grid = nullptr;
    if (layout < 2) {
        fx = std::make_unique<Fixture>(layout == 1);
        grid = &fx->grid;
    } else {
        // Values at the edges: 9007199254740993 is 2^53 + 1, which a double cannot hold, and the
        // 1900 dates lie on both sides of the 29 February that Excel wrongly counts in that year.
        // Tabs, a control character, outer blanks and markup signs try the text escaping.
        fillTable(plainTable,
                  {ColumnDef("at", FieldType::DateTime), ColumnDef("ok", FieldType::Boolean),
                   ColumnDef("text", FieldType::WideMemo), ColumnDef("n", FieldType::Int64),
                   ColumnDef("x", FieldType::Double), ColumnDef("d", FieldType::Date)},
                  {{QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 500)), true, QStringLiteral(" a & b <c> \"d\" "), 9007199254740993LL, 1e-7, QDate(1900, 1, 1)},
                   {QDateTime(QDate(1900, 3, 1), QTime(0, 0)), false, QStringLiteral("行一\n行二\t\x01\r"), -1, 1.0 / 3, QDate(1900, 2, 28)},
                   {QVariant(), QVariant(), QString(), QVariant(), 12345678901234.5, QDate(9999, 12, 31)}});
        GridDefinition d;
        for (const char *f : {"at", "ok", "text", "n", "x", "d"}) {
            GridColumn c;
            c.field = QString::fromLatin1(f);
            c.caption = QStringLiteral("列 ") + c.field;
            // The width depends on the length of the field name, 46 for "at" and 52 for "text", so
            // that widths given to the wrong columns can show up in the comparison.
            c.width = 3 * int(std::strlen(f)) + 40;
            d.columns.push_back(c);
        }
        d.columns[1].editor = GridEditorKind::CheckBox;
        plain.setDefinition(d);
        plain.setTable(&plainTable);
        grid = &plain;
    }
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("ours.xlsx"));
    const QString reference = dir.filePath(QStringLiteral("reference.xlsx"));
    // Both writers get the same prepared sheet, so a difference between the files can only come
    // from the writing itself.
    const GridExportSheet sheet(*grid, true);
    QCOMPARE(writeGridXlsx(sheet, ours), QString());
    QCOMPARE(writeGridXlsxReference(sheet, reference), QString());
    const Workbook a = readWorkbook(ours);
    const Workbook b = readWorkbook(reference);
    // Two unreadable files would give two empty workbooks that compare equal, so the reference
    // must be seen to hold cells first.
    QVERIFY(!b.cells.isEmpty());
    // Comparing the positions first catches extra cells in our file, which the loop below, going
    // over the reference only, would not notice.
    QCOMPARE(a.cells.keys(), b.cells.keys());
    // The position is put into both texts so that a failure message names the cell.
    for (auto it = b.cells.cbegin(); it != b.cells.cend(); ++it)
        QCOMPARE(QStringLiteral("%1,%2 %3").arg(it.key().first).arg(it.key().second).arg(a.cells.value(it.key())),
                 QStringLiteral("%1,%2 %3").arg(it.key().first).arg(it.key().second).arg(it.value()));
    QCOMPARE(a.merges, b.merges);
    QCOMPARE(a.widths, b.widths);
    QCOMPARE(a.pane, b.pane);
}

void TestGridExport::formats_data()
{
    QTest::addColumn<GridExportFormat>("format");
    // The same rows also serve checkedRowsOnly and failuresAreReported, whose QFETCH looks the
    // column up by the name "format".
    QTest::newRow("xlsx") << GridExportFormat::Xlsx;
    QTest::newRow("xls") << GridExportFormat::Xls;
    QTest::newRow("txt") << GridExportFormat::Text;
    QTest::newRow("html") << GridExportFormat::Html;
    QTest::newRow("xml") << GridExportFormat::Xml;
}

void TestGridExport::formats()
{
    QFETCH(GridExportFormat, format);
    Fixture fx(false);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("合同目录_导出.") + QLatin1String(extensionOf(format)));
    const GridExportResult res = exportGridToFile(fx.grid, file, format);
    QVERIFY2(res.ok(), qPrintable(res.error));
    const Sheet s = readBack(format, file);

    const bool text = format == GridExportFormat::Text;
    const int header = text ? 1 : 2;   // the text file has no band line
    // bands keep their columns: fixed left, the middle four, fixed right
    if (!text) {
        // A band's caption is stored in the first cell of its merged range only, so the three
        // empty places after 合同信息 are the rest of its four columns.
        QCOMPARE(s.row(0, 6), QStringLiteral("固定|合同信息||||状态"));
        // The xls reader collects cells but no merges, so there is nothing to look at for that
        // kind.
        if (format != GridExportFormat::Xls)
            QVERIFY2(s.merges.contains(QStringLiteral("0,1,1,4")), qPrintable(s.merges.join(QLatin1Char(' '))));
    }
    QCOMPARE(s.row(header - 1, 6), QStringLiteral("合同编号|业务员|合同金额|签订日期|备注|合同状态"));
    // The lines follow the groups: a heading with the row count, the rows, a subtotal, and one
    // grand total at the end. The 李四 group comes first although the table starts with a 张三 row.
    const QStringList expected[] = {
        {"业务员：李四  (2)", "", "", "", "", ""},
        {"HT-002", "李四", "n:2000.25|2,000.25", "d:2024-02-03", "", "未开始"},
        {"HT-004", "李四", "n:-100|-100.00", "d:2024-03-04", "退款", "已中止"},
        {"小计", "", "n:1900.25|1,900.25", "", "", ""},
        {"业务员：张三  (2)", "", "", "", "", ""},
        {"HT-001", "张三", "n:1000.5|1,000.50", "d:2024-01-02", "首付, \"加急\"", "执行中"},
        {"HT-003", "张三", "n:0.25|0.25", "", "尾款", "已完成"},
        {"小计", "", "n:1000.75|1,000.75", "", "", ""},
        {"合计", "", "n:2901|2,901.00", "", "", ""},
    };
    // Nine body lines plus the header make 11 rows, or 10 for the text file. This also catches
    // surplus lines, which the loop below would not visit.
    QCOMPARE(s.rows, header + int(std::size(expected)));
    for (int r = 0; r < int(std::size(expected)); ++r) {
        QStringList want;
        for (const QString &spec : expected[r])
            want << expectedCell(spec, format);
        QCOMPARE(s.row(header + r, 6), want.join(QLatin1Char('|')));
    }
}

void TestGridExport::checkedRowsOnly_data()
{
    formats_data();
}

void TestGridExport::checkedRowsOnly()
{
    QFETCH(GridExportFormat, format);
    Fixture fx(true);
    // The numbers are row positions in the table, not in the grouped display. One row of each
    // salesman is ticked, so both groups remain, each with a count of 1.
    fx.grid.setRowChecked(0, true);   // HT-001
    fx.grid.setRowChecked(3, true);   // HT-004
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("checked.") + QLatin1String(extensionOf(format)));
    QVERIFY(exportGridToFile(fx.grid, file, format).ok());
    const Sheet s = readBack(format, file);
    const int header = format == GridExportFormat::Text ? 1 : 2;
    QStringList codes;
    for (int r = header; r < s.rows; ++r)
        codes << s.at(r, 0);
    // groups, subtotals and the total cover the checked rows only
    QCOMPARE(codes, (QStringList{"业务员：李四  (1)", "HT-004", "小计", "业务员：张三  (1)", "HT-001", "小计", "合计"}));
    // After the header come the heading, HT-004 and its subtotal, so the subtotal is the third
    // line, and the grand total is the seventh: 1000.50 - 100 = 900.50.
    QCOMPARE(s.at(header + 2, 2), expectedCell(QStringLiteral("n:-100|-100.00"), format));
    QCOMPARE(s.at(header + 6, 2), expectedCell(QStringLiteral("n:900.5|900.50"), format));

    // nothing checked: nothing to export
    fx.grid.setAllChecked(false);
    QCOMPARE(exportGridToFile(fx.grid, file, format).status, GridExportResult::Status::NoData);
}

void TestGridExport::failuresAreReported_data()
{
    formats_data();
}

void TestGridExport::failuresAreReported()
{
    QFETCH(GridExportFormat, format);
    Fixture fx(false);
    QTemporaryDir dir;
    // a folder that does not exist, and a file name that is a folder
    for (const QString &file : {dir.filePath(QStringLiteral("missing/x.") + QLatin1String(extensionOf(format))), dir.path()}) {
        const GridExportResult res = exportGridToFile(fx.grid, file, format);
        QCOMPARE(res.status, GridExportResult::Status::Failed);
        QVERIFY(!res.error.isEmpty());
    }
    // an existing file survives a failed attempt
    const QString keep = dir.filePath(QStringLiteral("keep.") + QLatin1String(extensionOf(format)));
    QVERIFY(exportGridToFile(fx.grid, keep, format).ok());
    // The file is opened inside the lambda so that it is closed again before the next export
    // attempt touches the same path.
    const QByteArray before = [&] { QFile f(keep); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    MemTable empty;
    // Keeping the same columns makes the lack of rows the only reason for the NoData result.
    empty.setColumns(fx.table.columns());
    fx.grid.setTable(&empty);
    QCOMPARE(exportGridToFile(fx.grid, keep, format).status, GridExportResult::Status::NoData);
    QFile f(keep);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

void TestGridExport::interactiveRoad()
{
    Fixture fx(false);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("结果.xml"));
    QStringList asked;
    QString proposed;
    bool answer = false;
    GridExportPrompts prompts;
    // Takes the place of the file dialog: it records the proposed name, sets the format through
    // the pointer and returns the path. The references let the later steps inspect what was passed
    // in.
    prompts.chooseFile = [&](const QString &name, GridExportFormat *f) {
        proposed = name;
        *f = GridExportFormat::Xml;
        return QStringLiteral("  ") + target + QStringLiteral(" ");   // blanks around the name are dropped
    };
    prompts.confirmOverwrite = [&](const QString &name) {
        asked << name;
        return answer;
    };
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("合同目录"));
    GridExportResult res = exportGridInteractive(&owner, fx.grid, prompts);
    QVERIFY(res.ok());
    QCOMPARE(res.fileName, target);
    // The target did not exist at the first call, so the overwrite question must not have come up.
    QVERIFY(asked.isEmpty());
    QVERIFY(proposed.startsWith(QStringLiteral("合同目录_")));
    // an existing file: No leaves it alone, Yes writes it
    QFile::remove(target);
    QFile stub(target);
    QVERIFY(stub.open(QIODevice::WriteOnly));
    stub.write("old");
    // Closing flushes the three bytes to disk, which the size check after the declined export
    // depends on.
    stub.close();
    res = exportGridInteractive(&owner, fx.grid, prompts);
    QCOMPARE(res.status, GridExportResult::Status::Declined);
    QCOMPARE(asked, QStringList{target});
    QCOMPARE(QFileInfo(target).size(), 3);
    // The prompt captured answer by reference, so changing it here is enough to turn the next
    // reply into a Yes.
    answer = true;
    QVERIFY(exportGridInteractive(&owner, fx.grid, prompts).ok());
    QVERIFY(QFileInfo(target).size() > 3);
    // a cancelled dialog
    prompts.chooseFile = [](const QString &, GridExportFormat *) { return QString(); };
    QCOMPARE(exportGridInteractive(&owner, fx.grid, prompts).status, GridExportResult::Status::Cancelled);
    // no rows: no dialog at all
    bool opened = false;
    // Replaces the cancelling prompt with one that would succeed, so a dialog opened too early
    // would show in the flag.
    prompts.chooseFile = [&](const QString &, GridExportFormat *) {
        opened = true;
        return target;
    };
    MemTable empty;
    empty.setColumns(fx.table.columns());
    fx.grid.setTable(&empty);
    QCOMPARE(exportGridInteractive(&owner, fx.grid, prompts).status, GridExportResult::Status::NoData);
    QVERIFY(!opened);
}

void TestGridExport::proposedNames()
{
    // A fixed moment makes the stamp at the end of the names predictable: 20240102030405.
    const QDateTime now(QDate(2024, 1, 2), QTime(3, 4, 5));
    QWidget window;
    window.setWindowTitle(QStringLiteral("合同目录"));
    auto *tabs = new QTabWidget(&window);
    auto *page = new QWidget;
    tabs->addTab(page, QStringLiteral("收款单"));
    auto *onTab = new DataGrid(page);
    auto *plain = new DataGrid(&window);
    QCOMPARE(proposedExportFileName(&window, *onTab, now), QStringLiteral("合同目录_收款单_20240102030405"));
    QCOMPARE(proposedExportFileName(&window, *plain, now), QStringLiteral("合同目录_20240102030405"));
    // Without a window both the title and the tab caption are left out, even though this grid sits
    // on a tab; only the underscore and the stamp remain.
    QCOMPARE(proposedExportFileName(nullptr, *onTab, now), QStringLiteral("_20240102030405"));
    // a grid that is itself a tab page is named by its window
    auto *asPage = new DataGrid;
    // The tab widget takes over the parentless grid, which is then destroyed together with the
    // window.
    tabs->addTab(asPage, QStringLiteral("数据统计表"));
    QCOMPARE(proposedExportFileName(&window, *asPage, now), QStringLiteral("合同目录_20240102030405"));
    // The tab caption is not found for such a grid, so the caller can pass the middle part of the
    // name itself.
    QCOMPARE(proposedExportFileName(&window, *asPage, now, QStringLiteral("数据统计表")),
             QStringLiteral("合同目录_数据统计表_20240102030405"));
    QCOMPARE(gridExportFormatOfFilterIndex(1), GridExportFormat::Xls);
    // The extension is matched regardless of case and wins over the format passed along with it.
    QCOMPARE(gridExportFormatOfName(QStringLiteral("a.HTML"), GridExportFormat::Xlsx), GridExportFormat::Html);
}

void TestGridExport::longXlsGoesOnOverSheets()
{
    // 70,000 rows do not fit one sheet of the old format: nothing may be lost
    MemTable t;
    t.setColumns({ColumnDef("n", FieldType::Int32), ColumnDef("name", FieldType::WideString)});
    t.reserve(70000);
    for (int i = 0; i < 70000; ++i) {
        // The raw setters address a row by the slot returned here, so it has to be taken anew for
        // each row.
        const int slot = t.appendRawRow();
        t.setIntRaw(slot, 0, i);
        t.setTextRaw(slot, 1, QStringLiteral("名称%1").arg(i % 100));
    }
    DataGrid g;
    GridDefinition d;
    d.columns = {GridColumn(), GridColumn()};
    d.columns[0].field = QStringLiteral("n");
    d.columns[0].caption = QStringLiteral("序");
    d.columns[1].field = QStringLiteral("name");
    d.columns[1].caption = QStringLiteral("名称");
    g.setDefinition(d);
    g.setTable(&t);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("long.xls"));
    QVERIFY(exportGridToFile(g, file, GridExportFormat::Xls).ok());
    int sheets = 0;
    QString error;
    const Sheet s = readXls(file, &sheets, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(sheets, 2);
    // A sheet of this format holds 65,536 rows. The first takes its caption and 65,535 records,
    // the second a caption and the remaining 4,465, which makes 70,002 in all.
    QCOMPARE(s.rows, 70000 + 2);   // a caption line on each sheet
    QCOMPARE(s.at(0, 1), QStringLiteral("名称"));
    // The three checks around the break pin it down: record 65534 ends the first sheet, the
    // caption is repeated, and record 65535 follows with none lost or doubled.
    QCOMPARE(s.at(65535, 0), QStringLiteral("65534"));
    QCOMPARE(s.at(65536, 0), QStringLiteral("序"));
    QCOMPARE(s.at(65537, 0), QStringLiteral("65535"));
    QCOMPARE(s.at(70001, 1), QStringLiteral("名称99"));
}

void TestGridExport::bigSharedStringTable()
{
    // many distinct and long texts: the string table spans continuation records
    MemTable t;
    t.setColumns({ColumnDef("text", FieldType::WideMemo)});
    QStringList texts;
    for (int i = 0; i < 3000; ++i) {
        QString s = QStringLiteral("第%1行：").arg(i);
        // Each seventh text has 5,000 Chinese characters, about 10,000 bytes, more than the 8,224
        // one record can hold, so it must be split in the middle. The others are short, and the
        // row number in front keeps the texts distinct.
        s += QString(i % 7 == 0 ? 5000 : 37, QChar(0x4e00 + i % 500));
        texts << s;
        const int slot = t.appendRawRow();
        t.setTextRaw(slot, 0, QString(s));
    }
    DataGrid g;
    GridDefinition d;
    d.columns = {GridColumn()};
    d.columns[0].field = QStringLiteral("text");
    d.columns[0].caption = QStringLiteral("长文本");
    g.setDefinition(d);
    g.setTable(&t);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("sst.xls"));
    QVERIFY(exportGridToFile(g, file, GridExportFormat::Xls).ok());
    QString error;
    const Sheet s = readXls(file, nullptr, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(s.rows, 3001);
    // Rows 0, 7 and 1400 hold long texts, 1 and 2999 short ones, the last being the end of the
    // table. The plus one skips the caption line.
    for (int i : {0, 1, 7, 1400, 2999})
        QCOMPARE(s.at(i + 1, 0), texts[i]);
}

// The grids, tabs and windows are widgets and need a full QApplication, which the variant without
// a GUI does not create.
QTEST_MAIN(TestGridExport)
#include "test_grid_export.moc"
