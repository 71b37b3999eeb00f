// The .xls reader on files from another writer (xls/make-fixtures) and on
// workbook streams put together record by record here, where a case needs
// records that writer never makes; damaged containers and records end in
// an error.
#include "sheet_fixtures.h"

#include "platform/grid/biff8_writer.h"
#include "platform/sheet/spreadsheet_book.h"
#include "platform/sheet/spreadsheet_reader.h"
#include "tests/support/test_paths.h"

#include <QTemporaryDir>
#include <QtTest>
#include <cstring>

using Table = QList<QStringList>;

namespace {

// Copies the value as it lies in memory, which on a little-endian host gives the byte order of the
// file format: 0x0203 becomes 03 02. le32 and le64 work the same way.
QByteArray le16(quint16 v)
{
    return QByteArray(reinterpret_cast<const char *>(&v), 2);
}

QByteArray le32(quint32 v)
{
    return QByteArray(reinterpret_cast<const char *>(&v), 4);
}

QByteArray le64(double v)
{
    return QByteArray(reinterpret_cast<const char *>(&v), 8);
}

// Frames data as one record: id, length, content. The length has 16 bits and nothing is split
// here, so a case that needs a CONTINUE record (0x003C) writes it out itself.
QByteArray rec(quint16 id, const QByteArray &data)
{
    return le16(id) + le16(quint16(data.size())) + data;
}

// The six bytes that the cell records start with. Row and column count from 0, and `xf` is the
// position of a 0x00E0 record among the globals.
QByteArray cell(quint16 row, quint16 col, quint16 xf = 0)
{
    return le16(row) + le16(col) + le16(xf);
}

// UTF-16 units without length or terminator; the caller writes the count.
QByteArray wide(const QString &s)
{
    return QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
}

// 16-bit count, flags, characters (8-bit when they all fit)
QByteArray xlString(const QString &s)
{
    bool narrow = true;
    for (QChar c : s)
        narrow = narrow && c.unicode() < 256;
    // The count is in characters and not bytes: "名称" gives 2, flag 1 and four bytes, while "a"
    // gives 1, flag 0 and one byte.
    return le16(quint16(s.size())) + char(narrow ? 0 : 1) + (narrow ? s.toLatin1() : wide(s));
}

// The text is not in the cell; `index` counts from 0 in the shared string record 0x00FC of the
// globals.
QByteArray labelSst(quint16 row, quint16 col, quint32 index)
{
    return rec(0x00FD, cell(row, col) + le32(index));
}

QByteArray number(quint16 row, quint16 col, double v, quint16 xf = 0)
{
    return rec(0x0203, cell(row, col, xf) + le64(v));
}

// A formula record whose result is text (the text comes in a STRING record).
QByteArray textFormula(quint16 row, quint16 col)
{
    // FF FF at the end of the eight result bytes says that the result is no number, and the
    // leading 0 that it is text. The size 8 is given because the literal contains zero bytes.
    return rec(0x0006, cell(row, col) + QByteArray("\0\0\0\0\0\0\xFF\xFF", 8) + le16(0) + le32(0) + le16(0));
}

// Describes a workbook for workbookStream(). `names`, `bodies` and `types` belong together by
// index; a missing body counts as empty and a missing type as a worksheet.
struct BookSpec {
    bool biff5 = false;
    QByteArray globals;              // records after BOF
    QStringList names;               // worksheets
    QList<QByteArray> bodies;        // records of each sheet between BOF and EOF
    QList<quint8> types;             // sheet types (0 worksheet, 2 chart); default 0
    QByteArray nameBytes(const QString &n) const
    {
        // The older format counts the bytes of the encoded name: "合同" gives 4 and four GBK bytes.
        // The newer one counts characters and adds a flag, here 2, 1 and four bytes of UTF-16.
        if (biff5) {
            const QByteArray b = QStringEncoder("GBK").encode(n);
            return char(b.size()) + b;
        }
        return QByteArray(1, char(n.size())) + char(1) + wide(n);
    }
};

// Lays out the globals first and the sheets after them. A sheet's entry in the globals holds the
// position of its first record, unknown until the globals are complete, so a zero is written and
// filled in later.
QByteArray workbookStream(const BookSpec &spec)
{
    const quint16 version = spec.biff5 ? 0x0500 : 0x0600;
    QByteArray globals = rec(0x0809, le16(version) + le16(0x0005) + QByteArray(12, '\0')) + spec.globals;
    QList<int> patch;
    for (int i = 0; i < spec.names.size(); ++i) {
        // Remembers where the position field will be: 4 bytes into the record about to be added,
        // after its id and length.
        patch << int(globals.size()) + 4;
        globals += rec(0x0085, le32(0) + char(0) + char(spec.types.value(i, 0)) + spec.nameBytes(spec.names[i]));
    }
    globals += rec(0x000A, {});
    QByteArray sheets;
    for (int i = 0; i < spec.names.size(); ++i) {
        // Counted from the start of the stream. The globals have to be finished by now, end record
        // included, because another byte there would shift the sheets.
        const quint32 pos = quint32(globals.size() + sheets.size());
        std::memcpy(globals.data() + patch[i], &pos, 4);
        sheets += rec(0x0809, le16(version) + le16(0x0010) + QByteArray(12, '\0')) + spec.bodies.value(i) + rec(0x000A, {});
    }
    return globals + sheets;
}

// The stream's name goes with the version: "Book" for the older format, "Workbook" for the newer.
QByteArray book(const BookSpec &spec)
{
    return compoundDocument(spec.biff5 ? QStringLiteral("Book") : QStringLiteral("Workbook"), workbookStream(spec));
}

// A compound file whose one stream is small enough for the mini stream:
// sector 0 directory, 1 allocation table, 2 mini allocation table, 3.. the
// mini stream.
QByteArray miniCompound(const QString &name, const QByteArray &stream)
{
    // Sizes are rounded up to whole sectors: a stream of 200 bytes takes 4 mini sectors, 256
    // bytes, which are then filled up to one 512-byte sector.
    const int miniSectors = int((stream.size() + 63) / 64);
    QByteArray mini = stream;
    mini.append(QByteArray(miniSectors * 64 - stream.size(), '\0'));
    const int containerSectors = int((mini.size() + 511) / 512);
    mini.append(QByteArray(containerSectors * 512 - mini.size(), '\0'));
    QByteArray head("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    // The 9 and the 6 are powers of two, for sectors of 512 and mini sectors of 64 bytes.
    head += QByteArray(16, '\0') + le16(0x3E) + le16(3) + le16(0xFFFE) + le16(9) + le16(6) + QByteArray(6, '\0');
    // Puts the directory at sector 0 and the mini allocation table at sector 2. Streams below 4096
    // bytes belong in the mini stream, so the one passed in has to stay under that.
    head += le32(0) + le32(1) + le32(0) + le32(0) + le32(4096) + le32(2) + le32(1) + le32(0xFFFFFFFE) + le32(0);
    // The list of allocation table sectors: sector 1 and 108 unused places, which brings the
    // header to exactly 512 bytes.
    head += le32(1);
    for (int i = 1; i < 109; ++i)
        head += le32(0xFFFFFFFF);
    // Makes a directory entry of 128 bytes: 64 for the name, its length in bytes with the
    // terminator, type, links, start and size. The name has to fit the 64 bytes with its
    // terminator.
    auto entry = [](const QString &n, quint8 type, quint32 child, quint32 start, quint32 size) {
        QByteArray e = wide(n);
        e.append(QByteArray(64 - e.size(), '\0'));
        e += le16(quint16(n.size() * 2 + 2)) + char(type) + char(1) + le32(0xFFFFFFFF) + le32(0xFFFFFFFF) + le32(child);
        e += QByteArray(36, '\0') + le32(start) + le32(size) + le32(0);
        return e;
    };
    // The root entry owns the mini stream, so its start is the ordinary sector 3. The stream's own
    // start, 0, counts in mini sectors inside that.
    QByteArray dir = entry(QStringLiteral("Root Entry"), 5, 1, 3, quint32(miniSectors * 64))
        + entry(name, 2, 0xFFFFFFFF, 0, quint32(stream.size()));
    dir.append(QByteArray(512 - dir.size(), '\0'));
    // One entry per sector: the directory ends at once, sector 1 is marked as the table itself,
    // and the mini table ends at once. The loop then chains the mini stream from sector 3; with
    // two sectors, 3 leads to 4 and 4 ends.
    QByteArray fat = le32(0xFFFFFFFE) + le32(0xFFFFFFFD) + le32(0xFFFFFFFE);
    for (int i = 0; i < containerSectors; ++i)
        fat += le32(i + 1 < containerSectors ? quint32(4 + i) : 0xFFFFFFFE);
    fat.append(QByteArray(512 - fat.size(), '\xFF'));
    QByteArray miniFat;
    for (int i = 0; i < miniSectors; ++i)
        miniFat += le32(i + 1 < miniSectors ? quint32(i + 1) : 0xFFFFFFFE);
    miniFat.append(QByteArray(512 - miniFat.size(), '\xFF'));
    // The order has to match the sector numbers used above; moving a part would invalidate the
    // header, the root entry and the table.
    return head + dir + fat + miniFat + mini;
}

// Fixture files are read from the source tree, not from the build directory.
QString fixture(const QString &name)
{
    return TestSourceDir() + QStringLiteral("/tests/platform/sheet/xls/") + name;
}

void addProgramColumn()
{
    QTest::addColumn<QString>("program");
}

} // namespace

// The fixture files and the damaged workbooks are read both in this process and through the reader
// program. The record and container cases set no program and go through openData().
class TestXlsReader : public QObject {
    Q_OBJECT
private slots:
    void filesFromElsewhere_data();
    void filesFromElsewhere();
    void longSharedStrings_data();
    void longSharedStrings();
    void records_data();
    void records();
    void containers_data();
    void containers();
    void damaged_data();
    void damaged();
    void readerProgramServesEverySheet();
};

void TestXlsReader::filesFromElsewhere_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Table>("expected");
    QTest::newRow("formula results") << "formulas.xls"
                                     << Table {{"名称", "数量", "单价", "金额", "说明", "标志", "错误", "日期"},
                                               {"螺丝", "4", "312.625", "1250.5", "ok-1", "TRUE", "#DIV/0!", "2024-01-01"},
                                               {"", "", "", "1250.5", "", "FALSE", "", ""}};
    // Both date files have the same twelve columns, so their rows can be compared value by value.
    const QStringList head {"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10", "c11"};
    // serial 60 is the 29 February 1900 the 1900 calendar keeps; the days
    // before it are one later than a count from 1899-12-30 gives
    QTest::newRow("dates") << "dates.xls"
                           << Table {head, {"1900-01-01", "1900-02-28", "1900-02-29", "1900-03-01", "2024-01-01", "18:00:00",
                                            "2024-01-01 12:00:00", "2024-01-01", "2024-01-01 06:00:00", "3.5", "2.25", "45292"}};
    // The day count starts elsewhere here, so 45292 gives 2028-01-02 where the other file gives
    // 2024-01-01. The time of day and the unformatted numbers in the last columns stay the same.
    QTest::newRow("1904 dates") << "dates1904.xls"
                                << Table {head, {"1904-01-02", "1904-02-29", "1904-03-01", "1904-03-02", "2028-01-02", "18:00:00",
                                                 "2028-01-02 12:00:00", "2028-01-02", "2028-01-02 06:00:00", "3.5", "2.25", "45292"}};
}

void TestXlsReader::filesFromElsewhere()
{
    QFETCH(QString, file);
    QFETCH(Table, expected);
    // The guard comes before the reader in the loop body, so the reader is destroyed first and the
    // setting is reset after it.
    for (const QString &program : {QString(), QStringLiteral(SHEET_READER_BIN)}) {
        ReaderProgramGuard guard(program);
        SpreadsheetReader reader;
        QVERIFY2(reader.open(fixture(file)), qPrintable(reader.errorText()));
        SheetData sheet;
        QVERIFY2(reader.readSheet(0, sheet), qPrintable(reader.errorText()));
        QCOMPARE(SheetTable(sheet), expected);
    }
}

void TestXlsReader::longSharedStrings_data()
{
    addProgramColumn();
    QTest::newRow("in this process") << QString();
    QTest::newRow("in the reader program") << QStringLiteral(SHEET_READER_BIN);
}

// Texts longer than one record can hold: 6000 wide characters are 12000 bytes, beyond the 8224 a
// record takes in this format, so the strings have to be joined across CONTINUE records.
void TestXlsReader::longSharedStrings()
{
    QFETCH(QString, program);
    ReaderProgramGuard guard(program);
    SpreadsheetReader reader;
    QVERIFY2(reader.open(fixture("strings.xls")), qPrintable(reader.errorText()));
    QCOMPARE(reader.sheetNames(), QStringList({"一", "Two", "三", "Four", "五"}));
    SheetData sheet;
    QVERIFY2(reader.readSheet(0, sheet), qPrintable(reader.errorText()));
    // The header is not counted: row 0 is the first record below it, and cell(4, 0) lies in the
    // last of the five.
    QCOMPARE(sheet.rowCount(), 5);
    QCOMPARE(sheet.cell(1, 0), QStringLiteral("合同").repeated(3000));
    QCOMPARE(sheet.cell(2, 0), QString(QString(5000, 'x') + "END"));
    QCOMPARE(sheet.cell(3, 0), QString("中" + QString(9000, 'y')));
    QCOMPARE(sheet.cell(4, 0), QStringLiteral("after"));
    // every sheet of the workbook, in any order, from the same reader
    for (int i : {4, 1, 3}) {
        // Going back and forth shows that a read does not depend on the one before it. Sheet 4 has
        // to give "sheet-4" and 5.
        QVERIFY2(reader.readSheet(i, sheet), qPrintable(reader.errorText()));
        QCOMPARE(SheetTable(sheet), Table({{"text", "n"}, {QStringLiteral("sheet-%1").arg(i), QString::number(i + 1)}}));
    }
}

// Each row is a workbook made for one kind of record. Most are copies of `rk` with other bodies,
// which keeps its strings a, b, c and its sheet name.
void TestXlsReader::records_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<Table>("expected");
    // The header row shared by several cases; it points at strings 0 to 2 of sst3.
    const QByteArray head = labelSst(0, 0, 0) + labelSst(0, 1, 1) + labelSst(0, 2, 2);
    const QByteArray sst3 = rec(0x00FC, le32(3) + le32(3) + xlString("a") + xlString("b") + xlString("c"));

    BookSpec rk;
    rk.globals = sst3;
    rk.names = {"S"};
    // The two lowest bits of a packed number choose its meaning: 2 marks an integer, 1 a division
    // by 100. So (7 << 2) | 2 is 7, and -1234 with both bits is -12.34. With neither, the word is
    // the upper half of a double. The 0x00BD record holds a run of them: row, first column, format
    // and number for each, last column.
    rk.bodies = {head + rec(0x027E, cell(1, 0) + le32((7u << 2) | 2)) // integer
                 + rec(0x027E, cell(1, 1) + le32(0x3FF80000))         // 1.5, high bits of a double
                 + rec(0x027E, cell(1, 2) + le32((quint32(-1234) << 2) | 3)) // -12.34: integer / 100
                 + rec(0x00BD, le16(2) + le16(0) + le16(0) + le32((1u << 2) | 2) + le16(0) + le32((2u << 2) | 2) + le16(0)
                                   + le32((3u << 2) | 2) + le16(2))};
    QTest::newRow("rk and mulrk") << book(rk) << QStringList {"S"} << Table {{"a", "b", "c"}, {"7", "1.5", "-12.34"}, {"1", "2", "3"}};

    BookSpec boolErr = rk;
    // The second byte tells how to read the first: 0 makes it a boolean, 1 an error code, so 0x17
    // comes out as #REF!.
    boolErr.bodies = {head + rec(0x0205, cell(1, 0) + char(1) + char(0)) + rec(0x0205, cell(1, 1) + char(0) + char(0))
                      + rec(0x0205, cell(1, 2) + char(0x17) + char(1))};
    QTest::newRow("booleans and errors") << book(boolErr) << QStringList {"S"} << Table {{"a", "b", "c"}, {"TRUE", "FALSE", "#REF!"}};

    // A formula's text result after a shared formula record, split over a
    // CONTINUE that switches from 8-bit to 16-bit characters; a STRING
    // without a formula before it is no cell.
    BookSpec str = rk;
    // The text has 7 characters: four of 8 bits, then three of 16 bits after a new flag byte in
    // the CONTINUE. The stray text follows a formula already served and is dropped. The second
    // formula is followed by a number and not by its text, so its cell stays empty.
    str.bodies = {head + textFormula(1, 0) + rec(0x04BC, QByteArray(10, '\0'))
                  + rec(0x0207, le16(7) + char(0) + QByteArray("abcd")) + rec(0x003C, char(1) + wide("中文字"))
                  + rec(0x0207, xlString("stray")) + textFormula(1, 1) + number(1, 2, 5)};
    QTest::newRow("formula text over continue") << book(str) << QStringList {"S"}
                                                << Table {{"a", "b", "c"}, {"abcd中文字", "", "5"}};

    // Shared strings: a rich string with runs and phonetic data whose runs
    // cross into a CONTINUE, then a string whose characters cross the next
    // one with a new flag byte.
    BookSpec sst;
    // Flag 0x0C announces formatting runs, here 2 of 4 bytes, and 6 bytes of phonetic data, both
    // stored after the characters. Five of the 8 run bytes fit in this record.
    QByteArray rich = le16(2) + char(0x0C) + le16(2) + le32(6) + QByteArray("AB") + QByteArray(5, '\x11');
    QByteArray richRest = QByteArray(3, '\x11') + QByteArray(6, '\x22');
    // The first CONTINUE goes on inside the runs and so has no flag byte, while the second goes on
    // inside characters and starts with one. A reader that treats both alike loses its place, and
    // the strings after that come out wrong.
    sst.globals = rec(0x00FC, le32(3) + le32(3) + rich) + rec(0x003C, richRest + le16(4) + char(1) + wide("名称"))
                  + rec(0x003C, char(0) + QByteArray("xy") + xlString("end"));
    sst.names = {"S"};
    sst.bodies = {labelSst(0, 0, 0) + labelSst(0, 1, 1) + labelSst(0, 2, 2)};
    QTest::newRow("shared strings over continue") << book(sst) << QStringList {"S"} << Table {{"AB", "名称xy", "end"}};

    // A chart inside a sheet is its own substream: its records are no cells.
    // A chart sheet is not listed.
    BookSpec chart = rk;
    // The chart sheet comes first in the file but is not listed, so "S" becomes index 0 of the
    // reader.
    chart.names = {"图表", "S"};
    chart.types = {2, 0};
    // The inner start and end records enclose the 99. That end closes the chart alone, and the 1
    // after it is a cell of the sheet again.
    chart.bodies = {QByteArray(), head + rec(0x0809, le16(0x0600) + le16(0x0020) + QByteArray(12, '\0')) + number(1, 0, 99)
                                      + rec(0x000A, {}) + number(1, 1, 1)};
    QTest::newRow("embedded chart") << book(chart) << QStringList {"S"} << Table {{"a", "b", "c"}, {"", "1", ""}};

    // The older format: texts in the workbook's code page.
    BookSpec biff5;
    biff5.biff5 = true;
    // Sets code page 936, the 1904 date system, format 164 and two cell formats. The second uses
    // 164, so serial 0 with xf 1 reads 1904-01-01. Texts have a length in bytes and no flag.
    biff5.globals = rec(0x0042, le16(936)) + rec(0x0022, le16(1)) + rec(0x041E, le16(164) + char(10) + QByteArray("yyyy-mm-dd"))
                    + rec(0x00E0, le16(0) + le16(0) + QByteArray(12, '\0')) + rec(0x00E0, le16(0) + le16(164) + QByteArray(12, '\0'));
    biff5.names = {"合同"};
    const QByteArray gbk = QStringEncoder("GBK").encode(QStringLiteral("合同编号"));
    biff5.bodies = {rec(0x0204, cell(0, 0) + le16(quint16(gbk.size())) + gbk) + number(1, 0, 0, 1)
                    + textFormula(1, 1) + rec(0x0207, le16(2) + QByteArray("ok"))};
    QTest::newRow("code page text") << book(biff5) << QStringList {"合同"} << Table {{"合同编号", "F2"}, {"1904-01-01", "ok"}};

    // Elapsed time: a custom [mm]:ss and the built-in [h]:mm:ss (46) beside
    // the time of day (21), which wraps at 24 hours.
    BookSpec elapsed;
    const QByteArray xfTail(16, '\0');
    // The cells name their format by position: 1 leads to 164, 2 to 46 and 3 to 21. The last two
    // hold the same 1.5 and differ in format alone: 36:00:00 against 12:00:00.
    elapsed.globals = rec(0x00FC, le32(1) + le32(1) + xlString("t")) + rec(0x041E, le16(164) + xlString("[mm]:ss"))
                      + rec(0x00E0, le16(0) + le16(0) + xfTail) + rec(0x00E0, le16(0) + le16(164) + xfTail)
                      + rec(0x00E0, le16(0) + le16(46) + xfTail) + rec(0x00E0, le16(0) + le16(21) + xfTail);
    elapsed.names = {"S"};
    elapsed.bodies = {labelSst(0, 0, 0) + number(1, 0, 2.75, 1) + number(1, 1, 1.5, 2) + number(1, 2, 1.5, 3)};
    QTest::newRow("elapsed times") << book(elapsed) << QStringList{"S"}
                                   << Table{{"t", "F2", "F3"}, {"3960:00", "36:00:00", "12:00:00"}};
}

void TestXlsReader::records()
{
    QFETCH(QByteArray, data);
    QFETCH(QStringList, names);
    QFETCH(Table, expected);
    SpreadsheetReader reader;
    QVERIFY2(reader.openData(data), qPrintable(reader.errorText()));
    QCOMPARE(reader.sheetNames(), names);
    SheetData sheet;
    // The last listed sheet is the one with the cells, also in the chart case, where one name
    // remains.
    QVERIFY2(reader.readSheet(names.size() - 1, sheet), qPrintable(reader.errorText()));
    QCOMPARE(SheetTable(sheet), expected);
}

// Packs one and the same workbook stream in three kinds of container, so containers() can expect
// one table for all rows.
void TestXlsReader::containers_data()
{
    QTest::addColumn<QByteArray>("data");
    BookSpec spec;
    spec.globals = rec(0x00FC, le32(1) + le32(1) + xlString("名称"));
    spec.names = {"S"};
    spec.bodies = {labelSst(0, 0, 0) + number(1, 0, 42)};
    QTest::newRow("plain") << book(spec);
    QTest::newRow("mini stream") << miniCompound(QStringLiteral("Workbook"), workbookStream(spec));
    // over 109 allocation table sectors: the list goes on in further sectors
    QByteArray big = workbookStream(spec);
    // 8 MiB are 16384 sectors, and a table sector covers 128 of them, which needs at least 128
    // table sectors where the header lists 109. The zeros follow the last record, so the sheet
    // positions stay valid.
    big.append(QByteArray(8 << 20, '\0'));
    QTest::newRow("long allocation table list") << compoundDocument(QStringLiteral("Workbook"), big);
}

void TestXlsReader::containers()
{
    QFETCH(QByteArray, data);
    SpreadsheetReader reader;
    QVERIFY2(reader.openData(data), qPrintable(reader.errorText()));
    SheetData sheet;
    QVERIFY2(reader.readSheet(0, sheet), qPrintable(reader.errorText()));
    QCOMPARE(SheetTable(sheet), Table({{"名称"}, {"42"}}));
}

// Starts from a workbook that is in order and spoils one thing per row, so the expected error can
// be traced to that change.
void TestXlsReader::damaged_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("error");
    BookSpec spec;
    spec.globals = rec(0x00FC, le32(1) + le32(1) + xlString("a"));
    spec.names = {"S"};
    spec.bodies = {labelSst(0, 0, 0) + number(1, 0, 1)};
    const QByteArray good = book(spec);
    const QByteArray stream = workbookStream(spec);
    // Works on a fresh copy each time and replaces bytes one for one, so the offsets stay valid
    // and no damage carries over to the next row.
    auto patched = [&](int at, const QByteArray &bytes) {
        QByteArray b = good;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    // compoundDocument: the stream from sector 0, then the directory, then
    // the allocation table (its first sector's number at 0x4C)
    quint32 fatSector = 0;
    std::memcpy(&fatSector, good.constData() + 0x4C, 4);
    // Sector n starts at 512 * (n + 1), since the header takes the first 512 bytes.
    const int fatAt = int(512 * (fatSector + 1));
    // Table entry 7 says which sector follows sector 7. Pointing it back to 0 gives a chain
    // without an end, which a reader has to notice instead of following it forever.
    QTest::newRow("chain in a circle") << patched(fatAt + 4 * 7, le32(0)) << SheetErrors::Damaged;
    QTest::newRow("chain out of the file") << patched(fatAt, le32(0x00FFFFFF)) << SheetErrors::Damaged;
    QTest::newRow("bad sector size") << patched(0x1E, le16(20)) << SheetErrors::Damaged;
    QTest::newRow("allocation table larger than the file") << patched(0x2C, le32(0x7FFFFFFF)) << SheetErrors::Damaged;
    QTest::newRow("no directory") << patched(0x30, le32(0xFFFFFFFE)) << SheetErrors::Damaged;
    QTest::newRow("directory outside the file") << patched(0x30, le32(0x10000)) << SheetErrors::Damaged;
    // The directory lies one sector before the table. Its second entry starts at byte 128 and has
    // its size at byte 120; the size becomes 1 MiB, more than the sectors in the chain hold.
    QTest::newRow("stream size past its chain") << patched(fatAt - 512 + 128 + 120, le32(1 << 20)) << SheetErrors::Damaged;
    QTest::newRow("not a workbook stream") << compoundDocument(QStringLiteral("Other"), stream) << SheetErrors::NotWorkbook;
    // The stream's name alone decides here; its content is the same as in the row above.
    QTest::newRow("encrypted package") << compoundDocument(QStringLiteral("EncryptedPackage"), stream) << SheetErrors::Password;
    BookSpec pass = spec;
    // The 0x002F record marks a password-protected workbook; it is placed straight after the start
    // record.
    pass.globals = rec(0x002F, QByteArray(54, '\0')) + spec.globals;
    QTest::newRow("password") << book(pass) << SheetErrors::Password;
    // Six bytes less remove the 4-byte end record and 2 bytes of the number before it, which
    // promises 14 bytes and has 12 left.
    QTest::newRow("record past the end") << compoundDocument(QStringLiteral("Workbook"), stream.left(stream.size() - 6))
                                         << SheetErrors::Damaged;
    BookSpec noEof = spec;
    QByteArray cut = workbookStream(noEof);
    cut.chop(4); // the sheet's EOF
    QTest::newRow("sheet without its end") << compoundDocument(QStringLiteral("Workbook"), cut) << SheetErrors::Damaged;
    BookSpec badIndex = spec;
    // The table has one string, so index 5 points past it.
    badIndex.bodies = {labelSst(0, 0, 5)};
    QTest::newRow("shared string out of range") << book(badIndex) << SheetErrors::Damaged;
    BookSpec shortSst = spec;
    // The second string announces 50 characters, but the record ends after 3 and no CONTINUE
    // follows.
    shortSst.globals = rec(0x00FC, le32(2) + le32(2) + xlString("a") + le16(50) + char(0) + "abc");
    QTest::newRow("shared string cut short") << book(shortSst) << SheetErrors::Damaged;
    BookSpec shortRecord = spec;
    shortRecord.bodies = {rec(0x0203, cell(0, 0))};
    QTest::newRow("number record too short") << book(shortRecord) << SheetErrors::Damaged;
    BookSpec farSheet = spec;
    QByteArray far = workbookStream(farSheet);
    // Looks up the sheet's entry by its record id; the position field starts 4 bytes further on,
    // after id and length.
    const int bs = int(far.indexOf(QByteArray("\x85\x00", 2)));
    far.replace(bs + 4, 4, le32(0x7FFFFFF0));
    QTest::newRow("sheet past the stream") << compoundDocument(QStringLiteral("Workbook"), far) << SheetErrors::Damaged;
    // The container and the stream name are in order, but the start record is that of a format
    // older than the two read here.
    QTest::newRow("old format") << compoundDocument(QStringLiteral("Book"), rec(0x0409, QByteArray(6, '\0')))
                                << SheetErrors::NotWorkbook;
}

void TestXlsReader::damaged()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, error);
    for (const QString &program : {QString(), QStringLiteral(SHEET_READER_BIN)}) {
        ReaderProgramGuard guard(program);
        SpreadsheetReader reader;
        SheetData sheet;
        // Either step may refuse the data; a failed open skips the read.
        QVERIFY(!(reader.openData(data) && reader.readSheet(0, sheet)));
        QVERIFY2(reader.errorText().startsWith(error), qPrintable(program + ": " + reader.errorText()));
        // After a failure the sheet holds no columns, so nothing half read is left for the caller.
        QCOMPARE(sheet.columnCount(), 0);
    }
}

// One reader program per workbook: it stays for further sheets and ends
// with the reader; a sheet number it does not have is an error, not its end.
void TestXlsReader::readerProgramServesEverySheet()
{
    QTemporaryDir dir;
    const QString starts = dir.filePath(QStringLiteral("starts"));
    const QString script = dir.filePath(QStringLiteral("reader.sh"));
    QFile f(script);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Adds a line to the log at each start, then `exec` puts the reader in the shell's place, so
    // it is the same process that was started.
    f.write("#!/bin/sh\necho started >> '" + starts.toUtf8() + "'\nexec '" SHEET_READER_BIN "' \"$@\"\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ReaderProgramGuard guard(script);
    {
        SpreadsheetReader reader;
        QVERIFY2(reader.open(fixture("strings.xls")), qPrintable(reader.errorText()));
        SheetData sheet;
        // The workbook has five sheets. The refused request goes first, so the reads after it show
        // that the program is still answering.
        QVERIFY(!reader.readSheet(9, sheet));
        QCOMPARE(reader.errorText(), SheetErrors::NoSheet);
        for (int i = 0; i < 5; ++i)
            QVERIFY2(reader.readSheet(i, sheet), qPrintable(reader.errorText()));
        QCOMPARE(sheet.cell(0, 0), QStringLiteral("sheet-4"));
    }
    QFile log(starts);
    QVERIFY(log.open(QIODevice::ReadOnly));
    // The log is read after the reader's block has ended; one line stands for six requests.
    QCOMPARE(log.readAll().count("started"), 1);
}

QTEST_GUILESS_MAIN(TestXlsReader)
#include "test_xls_reader.moc"
