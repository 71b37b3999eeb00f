/*
 * Runs the spreadsheet reader on workbooks built in memory or in a temporary directory and
 * compares the result as plain text tables. Data functions supply cell XML, formats or broken
 * bytes, and the test of the same name builds the workbook, reads it and compares. readFirst is
 * the short path for the in-memory cases: open, read sheet 0, turn it into a table. Cases on .xls
 * files also set the reader program through a guard, which has to be alive before the reader opens
 * the workbook. The last tests call the text, format and XML helpers directly, without a workbook.
 */
#include "sheet_fixtures.h"

#include "platform/grid/biff8_writer.h"
#include "platform/sheet/sheet_text.h"
#include "platform/sheet/spreadsheet_book.h"
#include "platform/sheet/spreadsheet_reader.h"
#include "platform/sheet/xml_pull.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using Table = QList<QStringList>;

namespace {

// Gives a table without rows when opening or reading fails, and then fills `error`. A sheet that
// reads well but is empty still gives one row without names, so isEmpty() on the result tells
// failure from an empty sheet. On success `error` is left as it was.
Table readFirst(const QByteArray &book, QString *error = nullptr)
{
    SpreadsheetReader reader;
    SheetData sheet;
    // The read is tried after a successful open alone, so errorText() below belongs to the step
    // that failed.
    if (!reader.openData(book) || !reader.readSheet(0, sheet)) {
        if (error)
            *error = reader.errorText();
        return {};
    }
    return SheetTable(sheet);
}

} // namespace

// Cases with a `_data` partner run once per row of it, each row with its own reader. The tests
// share no state except the reader program setting, which the guards limit to their scope.
class TestSpreadsheetReader : public QObject {
    Q_OBJECT
private slots:
    void cellTexts_data();
    void cellTexts();
    void sheetsAndFiles();
    void xlsTable_data();
    void xlsTable();
    void xlsReaderProgramThatDies();
    void xlsReaderOnAnotherThread();
    void badWorkbooks_data();
    void badWorkbooks();
    void numberAndFormatTexts();
    void elapsedTimes_data();
    void elapsedTimes();
    void lineEndAcrossChunks();
};

// The XML in each row goes inside <sheetData>. In it `s` picks an entry of spec.cellXfs and
// `t="s"` an entry of the shared strings, both set in cellTexts(), so the indexes here and the
// lists there have to change together. The first row gives the column names; a column without one
// is called F and its number counted from 1, such as F2 for column B.
void TestSpreadsheetReader::cellTexts_data()
{
    QTest::addColumn<QByteArray>("sheetData");
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<Table>("expected");
    // shared strings: 0 名称, 1 编号, 2 螺丝 M3, 3 rich "A" + "B" with a phonetic run
    QTest::newRow("strings") << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
                                           "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\" t=\"inlineStr\"><is><t>P-01</t></is></c></row>"
                                           "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>3</v></c><c r=\"B3\" t=\"inlineStr\"><is><r><t>x</t></r><r><t>y</t></r></is></c></row>")
                             << false
                             << Table {{"名称", "编号"}, {"螺丝 M3", "P-01"}, {"AB", "xy"}};
    // One cell per value kind. 1.5E-5 is written out as 0.000015, a boolean 1 becomes TRUE and an
    // error keeps its text. The formula cell shows its stored result 12x and not the formula. The
    // escape _x000D_ turns into a real carriage return.
    QTest::newRow("numbers and kinds")
        << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>n</t></is></c></row>"
                      "<row r=\"2\"><c r=\"A2\"><v>12</v></c><c r=\"B2\"><v>12.5</v></c><c r=\"C2\"><v>1.5E-5</v></c>"
                      "<c r=\"D2\" t=\"b\"><v>1</v></c><c r=\"E2\" t=\"e\"><v>#DIV/0!</v></c>"
                      "<c r=\"F2\" t=\"str\"><f>A2&amp;\"x\"</f><v>12x</v></c><c r=\"G2\" t=\"inlineStr\"><is><t>a_x000D_b</t></is></c></row>")
        << false << Table {{"n", "F2", "F3", "F4", "F5", "F6", "F7"}, {"12", "12.5", "0.000015", "TRUE", "#DIV/0!", "12x", "a\rb"}};
    // cellXfs: 0 general, 1 builtin date 14, 2 time 21, 3 custom datetime 164, 4 custom text-with-quotes 165
    QTest::newRow("dates") << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>d</t></is></c></row>"
                                         "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>45292</v></c><c r=\"B2\" s=\"2\"><v>0.5</v></c>"
                                         "<c r=\"C2\" s=\"3\"><v>45292.75</v></c><c r=\"D2\" s=\"4\"><v>7</v></c><c r=\"E2\" s=\"0\"><v>45292</v></c></row>")
                           << false
                           << Table {{"d", "F2", "F3", "F4", "F5"}, {"2024-01-01", "12:00:00", "2024-01-01 18:00:00", "7", "45292"}};
    // cellXfs 5: builtin 46 ([h]:mm:ss), 6: custom [mm]:ss, beside the time of day (2)
    QTest::newRow("elapsed times") << QByteArray(
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>t</t></is></c></row>"
        "<row r=\"2\"><c r=\"A2\" s=\"5\"><v>1.5</v></c><c r=\"B2\" s=\"6\"><v>2.75</v></c>"
        "<c r=\"C2\" s=\"2\"><v>1.5</v></c></row>")
                                   << false << Table{{"t", "F2", "F3"}, {"36:00:00", "3960:00", "12:00:00"}};
    // the 1900 system counts a 1900-02-29 (serial 60): the serials before it start at 1900-01-01
    QTest::newRow("early 1900 serials")
        << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>d</t></is></c></row>"
                      "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>1</v></c><c r=\"B2\" s=\"1\"><v>59</v></c><c r=\"C2\" s=\"1\"><v>60</v></c>"
                      "<c r=\"D2\" s=\"1\"><v>61</v></c><c r=\"E2\" s=\"3\"><v>1.5</v></c></row>")
        << false
        << Table {{"d", "F2", "F3", "F4", "F5"}, {"1900-01-01", "1900-02-28", "1900-02-29", "1900-03-01", "1900-01-01 12:00:00"}};
    // line ends written as they are become LF; a CR written as a reference stays
    QTest::newRow("line ends")
        << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a\r\nb</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>c\rd</t></is></c>"
                      "<c r=\"C1\" t=\"inlineStr\"><is><t>e&#13;&#10;f&amp;\r\ng</t></is></c><c r=\"D1\" t=\"inlineStr\"><is><t><![CDATA[h\r\ni]]></t></is></c>"
                      "<c r=\"E1\" t=\"s\"><v>4</v></c></row>")
        << false << Table {{"a\nb", "c\nd", "e\r\nf&\ng", "h\ni", "j\nk"}};
    // The same style and date format as before, but with the workbook's 1904 flag set, where
    // serial 0 is the first day, 1904-01-01.
    QTest::newRow("date1904") << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>d</t></is></c></row>"
                                            "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>0</v></c></row>")
                              << true << Table {{"d"}, {"1904-01-01"}};
    // empty cells, a missing row in between (kept as an empty record so the
    // row numbers stay in step), cells without positions, trailing empty rows
    QTest::newRow("gaps") << QByteArray("<row r=\"1\"><c t=\"inlineStr\"><is><t>a</t></is></c><c/><c t=\"inlineStr\"><is><t>c</t></is></c></row>"
                                        "<row r=\"2\"><c r=\"C2\"><v>3</v></c></row>"
                                        "<row r=\"4\"><c r=\"A4\"><v>1</v></c><c><v>2</v></c></row>"
                                        "<row r=\"5\"><c r=\"A5\" s=\"0\"/></row><row r=\"6\"/>")
                          << false << Table {{"a", "F2", "c"}, {"", "", "3"}, {"", "", ""}, {"1", "2", ""}};
    // A sheet with names and no records is valid and gives the names row alone.
    QTest::newRow("header only") << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c></row>") << false
                                 << Table {{"a"}};
    QTest::newRow("empty sheet") << QByteArray() << false << Table {{}};
}

// Builds a one-sheet workbook around the row's XML with a fixed set of strings and formats, then
// compares the whole table.
void TestSpreadsheetReader::cellTexts()
{
    QFETCH(QByteArray, sheetData);
    QFETCH(bool, date1904);
    QFETCH(Table, expected);
    XlsxSpec spec;
    spec.sheetNames = {"Sheet1"};
    spec.sheetData = {sheetData};
    // Given as XML because plain items cannot express these cases: entry 3 has two runs to join
    // into AB and a phonetic part to leave out, and entry 4 has a CR LF for the "line ends" row.
    spec.sharedStringsXml = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                            "<si><t>名称</t></si><si><t>编号</t></si><si><t xml:space=\"preserve\">螺丝 M3</t></si>"
                            "<si><r><t>A</t></r><r><t>B</t></r><rPh sb=\"0\" eb=\"1\"><t>ignored</t></rPh></si>"
                            "<si><t>j\r\nk</t></si></sst>";
    // The position in this list is what `s` refers to, and the value is the format id. For example
    // s="3" leads to 164 and its code yyyy/m/d h:mm, yet 45292.75 is expected as 2024-01-01
    // 18:00:00: the format decides the kind of value, not the layout of the text.
    spec.cellXfs = {0, 14, 21, 164, 165, 46, 166};
    // Code 165 has a quoted unit and a colour. Neither may make it look like a date, and the unit
    // is not added to the text, so 7 stays "7".
    spec.numFmts = {{164, "yyyy/m/d h:mm"}, {165, "0\"天\";[Red]-0"}, {166, "[mm]:ss"}};
    spec.date1904 = date1904;
    QString error;
    const Table got = readFirst(MakeXlsx(spec), &error);
    // Compared before the table, so a failed read reports its reason instead of a bare table
    // difference.
    QCOMPARE(error, QString());
    // Puts the nested empty braces of the "empty sheet" row into one definite form, a single row
    // without names, which is what the reader gives for an empty sheet.
    if (expected == Table {{}})
        expected = Table {QStringList()};
    QCOMPARE(got, expected);
}

// Opens a real file whose name has a space in it, then reads sheets by name and by index from one
// reader, including requests it has to refuse.
void TestSpreadsheetReader::sheetsAndFiles()
{
    XlsxSpec spec;
    spec.sheetNames = {"产品", "Sheet 2"};
    spec.sheetData = {"<row r=\"1\"><c t=\"inlineStr\"><is><t>a</t></is></c></row>",
                      "<row r=\"1\"><c t=\"inlineStr\"><is><t>b</t></is></c></row><row r=\"2\"><c><v>2</v></c></row>"};
    QTemporaryDir dir;
    const QString path = dir.filePath("two sheets.xlsx");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(MakeXlsx(spec));
    // Closing flushes the written bytes; the reader opens the file by its path and would otherwise
    // meet an incomplete zip.
    f.close();

    SpreadsheetReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.errorText()));
    QCOMPARE(reader.sheetNames(), QStringList({"产品", "Sheet 2"}));
    SheetData sheet;
    QVERIFY(reader.readSheet(QStringLiteral("Sheet 2"), sheet));
    QCOMPARE(SheetTable(sheet), Table({{"b"}, {"2"}}));
    // a sheet read again after another gives the same rows
    QVERIFY(reader.readSheet(0, sheet));
    QCOMPARE(SheetTable(sheet), Table({{"a"}}));
    // Two sheets have the indexes 0 and 1, so 2 is the first one out of range. The refused reads
    // come last, after the good ones have been compared.
    QVERIFY(!reader.readSheet(2, sheet));
    QCOMPARE(reader.errorText(), SheetErrors::NoSheet);
    QVERIFY(!reader.readSheet(QStringLiteral("nope"), sheet));
}

// The same .xls test runs twice, with no program set and with the built reader program, and both
// have to give the same table.
void TestSpreadsheetReader::xlsTable_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("in this process") << QString();
    QTest::newRow("in the reader program") << QStringLiteral(SHEET_READER_BIN);
}

// Writes two sheets with Biff8Writer, reads the first from the file and again from memory, and
// expects equal tables.
void TestSpreadsheetReader::xlsTable()
{
    QFETCH(QString, program);
    // Declared before the reader, so the setting is in place when the workbook is opened and lasts
    // until the reader is gone.
    ReaderProgramGuard guard(program);
    Biff8Writer w;
    const int plain = w.xf({});
    Biff8Writer::XfSpec dateSpec;
    dateSpec.numberFormat = QStringLiteral("yyyy-mm-dd");
    const int date = w.xf(dateSpec);
    w.addSheet(QStringLiteral("合同"));
    w.text(0, 0, QStringLiteral("*合同编号"), plain);
    w.text(0, 1, QStringLiteral("金额"), plain);
    w.text(0, 2, QStringLiteral("签订日期"), plain);
    w.text(1, 0, QStringLiteral("HT-001"), plain);
    w.number(1, 1, 1250.5, plain);
    w.number(1, 2, 45292, date);
    // Row 2 gets no cells. The expected table keeps it as an empty record, so the 7 stays in its
    // own row.
    w.number(3, 1, 7, plain);
    w.addSheet(QStringLiteral("第二页"));
    w.text(0, 0, QStringLiteral("x"), plain);
    QTemporaryDir dir;
    const QString path = dir.filePath("book.xls");
    QString error;
    QVERIFY2(w.save(path, &error), qPrintable(error));

    SpreadsheetReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.errorText()));
    QCOMPARE(reader.sheetNames(), QStringList({"合同", "第二页"}));
    SheetData sheet;
    QVERIFY2(reader.readSheet(0, sheet), qPrintable(reader.errorText()));
    QCOMPARE(SheetTable(sheet), Table({{"*合同编号", "金额", "签订日期"}, {"HT-001", "1250.5", "2024-01-01"}, {"", "", ""}, {"", "7", ""}}));
    // the same from memory
    QFile f(path);
    // readFirst makes a second reader, so the bytes are opened afresh and the table is not taken
    // from the first one.
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(readFirst(f.readAll()), SheetTable(sheet));
}

// A workbook that brings the reader program down is an error, not a crash.
void TestSpreadsheetReader::xlsReaderProgramThatDies()
{
    // Holds the script for the whole test; the directory and its content are removed when this
    // goes out of scope.
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("dies.sh"));
    QFile f(script);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The shell sends the signal to itself, so the program ends by a signal before it has answered
    // anything.
    f.write("#!/bin/sh\nkill -SEGV $$\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray xls = MakeTableXls("S", {{"a"}, {"1"}});
    {
        // Each guard has its own block, so the first setting has ended before the second begins.
        ReaderProgramGuard guard(script);
        QString error;
        QVERIFY(readFirst(xls, &error).isEmpty());
        QVERIFY2(error.startsWith(SheetErrors::Damaged), qPrintable(error));
    }
    {
        ReaderProgramGuard guard(QStringLiteral(SHEET_READER_BIN));
        QString error;
        // 600 bytes hold the 512-byte header of the container and 88 bytes of what follows: enough
        // to be taken for an .xls, too little to read.
        QVERIFY(readFirst(xls.left(600), &error).isEmpty());
        QVERIFY2(error.startsWith(SheetErrors::Damaged), qPrintable(error));
        // Under the same setting the whole workbook still reads, so the earlier failure came from
        // the cut data and not from the program.
        QCOMPARE(readFirst(xls), Table({{"a"}, {"1"}}));
    }
}

// The reader that listed the sheets reads one on a worker thread and comes
// back; a read cancelled there stops the reader program at once.
void TestSpreadsheetReader::xlsReaderOnAnotherThread()
{
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("slow.sh"));
    QFile f(script);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The input reaches the real reader after a pause of one second, and `"$@"` hands on the
    // arguments unchanged.
    f.write("#!/bin/sh\n{ sleep 1; cat; } | '" SHEET_READER_BIN "' \"$@\"\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString path = dir.filePath(QStringLiteral("book.xls"));
    QFile book(path);
    QVERIFY(book.open(QIODevice::WriteOnly));
    book.write(MakeTableXls("S", {{"a"}, {"1"}, {"2"}}));
    book.close();
    ReaderProgramGuard guard(script);

    SpreadsheetReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.errorText()));
    // Lends the reader to a worker thread for one read. It belongs to no thread while it changes
    // hands: this thread lets go, the worker takes it, reads and lets go, and this thread takes it
    // back. Skipping a step would have a thread move a reader that still belongs to another.
    const auto readOnWorker = [&reader](bool cancel, SheetData &sheet) {
        bool ok = false;
        reader.moveToThread(nullptr);
        QThread *worker = QThread::create([&] {
            reader.moveToThread(QThread::currentThread());
            reader.setCancelCheck([cancel] { return cancel; });
            ok = reader.readSheet(0, sheet);
            // Removed while the worker still has the reader, so that later reads do not go on
            // asking this check.
            reader.setCancelCheck({});
            reader.moveToThread(nullptr);
        });
        worker->start();
        // The worker uses `ok`, `sheet` and the reader by reference, so it has to be finished
        // before they are touched here, and before the thread object is deleted.
        worker->wait();
        delete worker;
        reader.moveToThread(QThread::currentThread());
        return ok;
    };
    SheetData sheet;
    QVERIFY2(readOnWorker(false, sheet), qPrintable(reader.errorText()));
    QCOMPARE(SheetTable(sheet), Table({{"a"}, {"1"}, {"2"}}));
    // back on this thread the same reader answers again
    QVERIFY2(reader.readSheet(0, sheet), qPrintable(reader.errorText()));
    QCOMPARE(SheetTable(sheet), Table({{"a"}, {"1"}, {"2"}}));

    QElapsedTimer clock;
    clock.start();
    QVERIFY(!readOnWorker(true, sheet));
    // The limit lies below the script's pause of one second, so a cancelled read that sat through
    // such a pause would fail here.
    QVERIFY2(clock.elapsed() < 900, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(reader.errorText().startsWith(SheetErrors::Damaged), qPrintable(reader.errorText()));
}

// Each row pairs bytes with the start of the expected error. Content that is not recognised as a
// workbook gives NotWorkbook, and a recognised one with broken content gives Damaged.
void TestSpreadsheetReader::badWorkbooks_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("error");
    const QByteArray good = MakeTableXlsx("S", {{"a"}, {"1"}});
    XlsxSpec broken;
    broken.sheetNames = {"S"};
    // The cell is never closed, so the XML itself is malformed.
    broken.sheetData = {"<row r=\"1\"><c><v>1</v></row>"};
    XlsxSpec badRef;
    badRef.sheetNames = {"S"};
    badRef.sheetData = {"<row r=\"1\"><c r=\"1A\"><v>1</v></c></row>"};
    XlsxSpec tooFar;
    tooFar.sheetNames = {"S"};
    // Column ZZZZ is number 475254, far beyond XFD, number 16384, the last one of an .xlsx sheet.
    tooFar.sheetData = {"<row r=\"1\"><c r=\"ZZZZ1\"><v>1</v></c></row>"};
    QMap<QString, QByteArray> noBook {{"a.txt", "hello"}};
    // These entries carry the names of workbook parts, so the encryption is the reason for the
    // refusal and not a missing workbook.
    QMap<QString, QByteArray> protectedEntries {{"xl/workbook.xml", "<workbook/>"}, {"_rels/.rels", "<Relationships/>"},
                                                {"xl/_rels/workbook.xml.rels", "<Relationships/>"}};
    QByteArray xls = MakeTableXls("S", {{"a"}});
    QTest::newRow("text file") << QByteArray("name,code\r\n") << SheetErrors::NotWorkbook;
    QTest::newRow("empty file") << QByteArray() << SheetErrors::NotWorkbook;
    // A zip keeps its directory at the end, so the first half has none and is not taken for a
    // workbook.
    QTest::newRow("truncated zip") << good.left(good.size() / 2) << SheetErrors::NotWorkbook;
    QTest::newRow("zip without workbook") << MakeZip(noBook) << SheetErrors::NotWorkbook;
    QTest::newRow("password zip") << MakeZip(protectedEntries, "secret") << SheetErrors::Password;
    QTest::newRow("malformed sheet xml") << MakeXlsx(broken) << SheetErrors::Damaged;
    QTest::newRow("bad cell reference") << MakeXlsx(badRef) << SheetErrors::Damaged;
    QTest::newRow("column past the limit") << MakeXlsx(tooFar) << SheetErrors::Damaged;
    QTest::newRow("truncated xls") << xls.left(600) << SheetErrors::Damaged;
}

// Does not mind whether the open or the read refuses the data. The error is compared by its start,
// which leaves room for details after it.
void TestSpreadsheetReader::badWorkbooks()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, error);
    QString got;
    QVERIFY(readFirst(data, &got).isEmpty());
    QVERIFY2(got.startsWith(error), qPrintable(got));
}

void TestSpreadsheetReader::numberAndFormatTexts()
{
    // 0.1 + 0.2 is 0.30000000000000004 as a double and has to come out as 0.3. Large whole numbers
    // are written out, while 1e-12 keeps its exponent.
    const QList<QPair<double, QString>> numbers {
        {0, "0"}, {-3, "-3"}, {1234567890123.0, "1234567890123"}, {0.1 + 0.2, "0.3"}, {-2.5, "-2.5"}, {1e20, "100000000000000000000"}, {1e-12, "1e-12"}};
    for (const auto &[v, text] : numbers)
        QCOMPARE(SheetNumberText(v), text);
    // Letters count as date parts only outside quotes and brackets: "day", [Magenta] and [DBNum1]
    // leave a number. The m in mm:ss means minutes because of its neighbour, and a date beside [h]
    // makes the whole a DateTime and not an elapsed time.
    const QList<QPair<QString, SheetFormatKind>> codes{{"General", SheetFormatKind::Number},
                                                       {"0.00E+00", SheetFormatKind::Number},
                                                       {"#,##0.00_);[Red](#,##0.00)", SheetFormatKind::Number},
                                                       {"yyyy\"年\"m\"月\"d\"日\"", SheetFormatKind::Date},
                                                       {"h:mm:ss", SheetFormatKind::Time},
                                                       {"[h]:mm", SheetFormatKind::Elapsed},
                                                       {"[ss]", SheetFormatKind::Elapsed},
                                                       {"[Magenta]0.00", SheetFormatKind::Number},
                                                       {"yyyy-mm-dd [h]:mm", SheetFormatKind::DateTime},
                                                       {"mm:ss", SheetFormatKind::Time},
                                                       {"m/d/yy h:mm", SheetFormatKind::DateTime},
                                                       {"\"day\"0", SheetFormatKind::Number},
                                                       {"[$-F800]dddd, mmmm dd, yyyy", SheetFormatKind::Date},
                                                       {"[DBNum1]0", SheetFormatKind::Number}};
    for (const auto &[code, kind] : codes)
        QVERIFY2(SheetFormatCodeKind(code) == kind, qPrintable(code));
    // The value is 0.0864 seconds short of midnight; rounding to the second has to carry into the
    // next day.
    QCOMPARE(SheetDateText(45292.999999, SheetDateKind::DateTime, false), QStringLiteral("2024-01-02 00:00:00"));
    // A serial before the calendar's start has no date, so the number itself is the text.
    QCOMPARE(SheetDateText(-1, SheetDateKind::Date, false), QStringLiteral("-1"));
}

// Elapsed formats count the days into their first unit; the time of day
// beside them wraps at 24 hours.
void TestSpreadsheetReader::elapsedTimes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    // One second as a fraction of a day, the unit of the values below.
    const double second = 1.0 / 86400;
    QTest::newRow("[h]:mm:ss a day and a half") << "[h]:mm:ss" << 1.5 << "36:00:00";
    QTest::newRow("h:mm:ss the same as time of day") << "h:mm:ss" << 1.5 << "12:00:00";
    QTest::newRow("[h]:mm:ss under a day") << "[h]:mm:ss" << 0.25 << "6:00:00";
    QTest::newRow("[hh]:mm:ss pads the hours") << "[hh]:mm:ss" << 0.25 << "06:00:00";
    QTest::newRow("[mm]:ss") << "[mm]:ss" << 2.75 << "3960:00";
    QTest::newRow("[ss]") << "[ss]" << 2.75 << "237600";
    // 36 h 1 min 30 s shows 36:01: seconds that the format does not show are cut and not rounded
    // into the minute.
    QTest::newRow("[h]:mm") << "[h]:mm" << 1.5 + 90 * second << "36:01";
    QTest::newRow("[h]:mm cuts the unshown seconds") << "[h]:mm" << 1.5 + 59 * second << "36:00";
    QTest::newRow("[h]:mm:ss negative") << "[h]:mm:ss" << -1.5 << "-36:00:00";
    QTest::newRow("[mm]:ss negative") << "[mm]:ss" << -2.75 << "-3960:00";
    QTest::newRow("[h]:mm:ss rounds and carries") << "[h]:mm:ss" << 1.5 - 0.00001 * second << "36:00:00";
    QTest::newRow("h:mm:ss rounds and wraps") << "h:mm:ss" << 1.0 - 0.00001 * second << "00:00:00";
    QTest::newRow("[h]:mm:ss half a second up") << "[h]:mm:ss" << 30.5 * second << "0:00:31";
    QTest::newRow("[h]:mm:ss just under half") << "[h]:mm:ss" << 30.4 * second << "0:00:30";
    // 35:59:59.6 is first rounded to the whole second, 36:00:00, and then cut to minutes. Cutting
    // first would give 35:59.
    QTest::newRow("[h]:mm carries a rounded minute") << "[h]:mm" << 1.5 - 0.4 * second << "36:00";
    QTest::newRow("[s].00 keeps the fraction") << "[s].00" << 1.257 * second << "1.26";
    QTest::newRow("[ss].00 pads the seconds") << "[ss].00" << 1.257 * second << "01.26";
    // With a fraction in the format the rounding happens at its last digit: 35:59:59.99 becomes
    // 36:00:00.0.
    QTest::newRow("[h]:mm:ss.0 rounds to tenths") << "[h]:mm:ss.0" << 1.5 - 0.01 * second << "36:00:00.0";
    QTest::newRow("[h] with quoted text") << "[h]\"小时\"mm\"分\"" << 1.5 << "36小时00分";
    QTest::newRow("[h]:mm:ss with a colour") << "[Red][h]:mm:ss" << 1.5 << "36:00:00";
    // A value that rounds to zero loses its minus sign.
    QTest::newRow("zero negative after rounding") << "[h]:mm:ss" << -0.1 * second << "0:00:00";
}

// The kind is derived from the code as well, so a wrong classification shows up here as a wrong
// text.
void TestSpreadsheetReader::elapsedTimes()
{
    QFETCH(QString, code);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(SheetValueText(value, SheetFormatCodeKind(code), code, false), expected);
}

// A CR LF pair cut by the reader's 256 KB chunks is still one line end.
void TestSpreadsheetReader::lineEndAcrossChunks()
{
    // The tag takes 3 bytes and the filler chunk - 4, which puts the CR at index 262143, the last
    // byte of the first chunk, and the LF at the start of the second.
    const qsizetype chunk = 256 * 1024;
    QByteArray xml = "<t>" + QByteArray(chunk - 4, 'x') + "\r\ny</t>";
    QCOMPARE(xml.indexOf('\r'), chunk - 1);
    QBuffer buffer(&xml);
    buffer.open(QIODevice::ReadOnly);
    XmlPull pull(&buffer);
    QCOMPARE(pull.next(), XmlPull::StartElement);
    QCOMPARE(pull.next(), XmlPull::Characters);
    // The text has to arrive as one piece with a single LF. A CR turned into a line end too early
    // would leave two.
    QCOMPARE(pull.text(), QByteArray(chunk - 4, 'x') + "\ny");
    QCOMPARE(pull.next(), XmlPull::EndElement);
}

QTEST_GUILESS_MAIN(TestSpreadsheetReader)
#include "test_spreadsheet_reader.moc"
