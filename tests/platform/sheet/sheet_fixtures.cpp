/*
 * Builds spreadsheet files in memory for tests and turns a sheet that was read back into plain
 * rows for comparison. Table rows become worksheet XML, which goes through MakeXlsx into a set of
 * named parts and then through MakeZip into an archive; the xls form goes through Biff8Writer and
 * a temporary file instead. Both table builders take the same rows, so one table can be tried in
 * both formats. The builders return an empty array when writing fails. A guard object changes the
 * xls reader program for the length of a scope.
 */
#include "sheet_fixtures.h"

#include "platform/grid/biff8_writer.h"
#include "platform/sheet/sheet_data.h"
#include "platform/sheet/spreadsheet_reader.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <quazip/quacrc32.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

QByteArray MakeZip(const QMap<QString, QByteArray> &entries, const char *password)
{
    QByteArray out;
    QBuffer buffer(&out);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        return {};
    // QMap iterates in key order, so the entries are stored sorted by name and not in the order
    // they were inserted.
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        QuaZipFile f(&zip);
        QuaCrc32 crc;
        // The CRC is worked out before writing because ZIP password encryption puts a check value
        // taken from it in front of the data. A null password leaves the entry unencrypted.
        if (!f.open(QIODevice::WriteOnly, QuaZipNewInfo(it.key()), password, crc.calculate(it.value())))
            return {};
        f.write(it.value());
        f.close();
    }
    // Closing writes the central directory, without which the bytes are not a readable archive, so
    // it must come before out is returned.
    zip.close();
    return out;
}

namespace {
QByteArray esc(const QString &s)
{
    // Also escapes double quotes, so the result fits inside attributes as well as element text.
    return s.toHtmlEscaped().toUtf8();
}
}

QByteArray MakeXlsx(const XlsxSpec &spec)
{
    QMap<QString, QByteArray> e;
    e.insert(QStringLiteral("[Content_Types].xml"), "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
    e.insert(QStringLiteral("_rels/.rels"),
             "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
             "</Relationships>");
    QByteArray rels = "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    QByteArray book = "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
    book += spec.date1904 ? "<workbookPr date1904=\"1\"/>" : "<workbookPr/>";
    book += "<sheets>";
    for (int i = 0; i < spec.sheetNames.size(); ++i) {
        // One number ties the parts together: the first sheet has sheetId 1, relationship rId1 and
        // the file sheet1.xml. A mismatch would leave the sheet pointing at nothing.
        const QByteArray n = QByteArray::number(i + 1);
        book += "<sheet name=\"" + esc(spec.sheetNames.at(i)) + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
        // The sheet data goes in as raw XML, so callers escape their own text. A sheet name with
        // no data at its index gets an empty sheet.
        e.insert(QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1),
                 "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                     + spec.sheetData.value(i) + "</sheetData></worksheet>");
    }
    book += "</sheets></workbook>";
    // This target is absolute while the others are relative to xl/, so a reader has to resolve
    // both forms.
    rels += "<Relationship Id=\"rIdS\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
            "<Relationship Id=\"rIdT\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"/xl/sharedStrings.xml\"/>"
            "</Relationships>";
    e.insert(QStringLiteral("xl/workbook.xml"), book);
    e.insert(QStringLiteral("xl/_rels/workbook.xml.rels"), rels);
    QByteArray styles = "<?xml version=\"1.0\"?><styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><numFmts>";
    for (auto it = spec.numFmts.begin(); it != spec.numFmts.end(); ++it)
        styles += "<numFmt numFmtId=\"" + QByteArray::number(it.key()) + "\" formatCode=\"" + esc(it.value()) + "\"/>";
    // The entry in cellStyleXfs must not be counted as a cell format. With cellXfs of 0 and 165,
    // style index 1 means 165; a reader that counted both lists would get 0.
    styles += "</numFmts><cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs><cellXfs>";
    for (int id : spec.cellXfs)
        styles += "<xf numFmtId=\"" + QByteArray::number(id) + "\"/>";
    styles += "</cellXfs></styleSheet>";
    e.insert(QStringLiteral("xl/styles.xml"), styles);
    QByteArray strings = spec.sharedStringsXml;
    if (strings.isEmpty()) {
        strings = "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
        for (const QString &s : spec.sharedStrings)
            strings += "<si><t xml:space=\"preserve\">" + esc(s) + "</t></si>";
        strings += "</sst>";
    }
    e.insert(QStringLiteral("xl/sharedStrings.xml"), strings);
    return MakeZip(e);
}

QByteArray MakeTableXlsx(const QString &sheetName, const QList<QStringList> &rows)
{
    XlsxSpec spec;
    spec.sheetNames = {sheetName};
    QByteArray data;
    for (int r = 0; r < rows.size(); ++r) {
        data += "<row r=\"" + QByteArray::number(r + 1) + "\">";
        // The cells carry no reference, so their column follows from their order. An empty value
        // still needs its own element: in "a", "", "b" the last one would otherwise move to the
        // second column.
        for (const QString &v : rows.at(r))
            data += v.isEmpty() ? QByteArray("<c/>") : "<c t=\"inlineStr\"><is><t xml:space=\"preserve\">" + esc(v) + "</t></is></c>";
        data += "</row>";
    }
    spec.sheetData = {data};
    return MakeXlsx(spec);
}

QByteArray MakeTableXls(const QString &sheetName, const QList<QStringList> &rows)
{
    Biff8Writer w;
    const int xf = w.xf({});
    w.addSheet(sheetName);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows.at(r).size(); ++c)
            if (!rows.at(r).at(c).isEmpty())
                w.text(r, c, rows.at(r).at(c), xf);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.xls"));
    QString error;
    QFile f(path);
    // The file is opened only after save has succeeded. As f is declared after dir, it is closed
    // before the directory is removed.
    if (!w.save(path, &error) || !f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QList<QStringList> SheetTable(const SheetData &s)
{
    // The column names become the first row, so the result lines up with the rows given to the
    // table builders.
    QList<QStringList> t {s.columns()};
    for (qsizetype r = 0; r < s.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < s.columnCount(); ++c)
            row << s.cell(r, c);
        t << row;
    }
    return t;
}

ReaderProgramGuard::ReaderProgramGuard(const QString &program)
{
    // The setting is static and so shared by every reader in the process while the guard lives.
    SpreadsheetReader::setXlsReaderProgram(program);
}

ReaderProgramGuard::~ReaderProgramGuard()
{
    // Resets to an empty program and not to the previous one, so guards are not meant to be
    // nested.
    SpreadsheetReader::setXlsReaderProgram(QString());
}
