// The error log: line format, one file per day with its byte-order mark,
// silence on failure, whole lines from concurrent writers.
#include "core/error_log.h"
#include "core/globals.h"
#include "tests/support/temp_app_dir.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <new>
#include <stdexcept>
#include <thread>

namespace {

// Loops over UTF-16 code units, not characters, and puts the low byte first: 第 (U+7B2C) becomes 2C
// 7B. A character outside the basic plane, such as 😀, passes through as its two surrogates, so it
// takes four bytes.
QByteArray utf16le(const QString &s)
{
    QByteArray out;
    for (QChar c : s) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// The length is given explicitly so the array holds just these two bytes, the little-endian form
// of U+FEFF.
const QByteArray kBom("\xFF\xFE", 2);

// A file that is missing or can't be opened reads as empty, the same as a zero-length one. The
// expected contents start with the mark or end with a known line, so neither case can pass for a
// written log.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The text must match the pattern exactly, with two-digit fields and a 24-hour clock; otherwise
// fromString returns an invalid QDateTime.
QDateTime at(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

} // namespace

class TestErrorLog : public QObject {
    Q_OBJECT
private slots:
    void entryFormat_data();
    void entryFormat();
    void firstEntryOfADayStartsTheFile();
    void entriesAcrossMidnightGoToTwoFiles();
    void longMessageIsCutToTheEntryLimit_data();
    void longMessageIsCutToTheEntryLimit();
    void unwritableLogIsSilent_data();
    void unwritableLogIsSilent();
    void concurrentWritersWriteWholeLines();
    void caughtExceptionIsLoggedWithItsReason_data();
    void caughtExceptionIsLoggedWithItsReason();
};

void TestErrorLog::entryFormat_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("line");
    QTest::newRow("refused web request") << at("2023-11-14 09:30:00") << QList<int>{0, -1, -1} << "W_10001"
                                         << "Connection refused"
                                         << "[2023-11-14 09:30:00] [W_10001] [0_-1_-1] Connection refused\r\n";
    QTest::newRow("update information") << at("2024-01-02 23:05:09") << QList<int>{0, -1, 0} << "U_10000"
                                        << "bad version text"
                                        << "[2024-01-02 23:05:09] [U_10000] [0_-1_0] bad version text\r\n";
    QTest::newRow("import line, chinese") << at("2023-11-14 00:00:00") << QList<int>{0, 3, 12} << "C_10000"
                                          << "第2行：商品编号重复"
                                          << "[2023-11-14 00:00:00] [C_10000] [0_3_12] 第2行：商品编号重复\r\n";
    // The smallest int is written as -2147483647 - 1 because the literal 2147483648 does not fit
    // in an int. With an empty message the line still keeps the space after the last bracket.
    QTest::newRow("empty message") << at("2023-11-14 09:30:00") << QList<int>{-2147483647 - 1, 2147483647, 0}
                                   << "L_10000" << ""
                                   << "[2023-11-14 09:30:00] [L_10000] [-2147483648_2147483647_0] \r\n";
    QTest::newRow("message kept as it is") << at("2023-11-14 09:30:00") << QList<int>{0, -1, -1} << "W_10001"
                                           << "a\tb [x] 😀" << "[2023-11-14 09:30:00] [W_10001] [0_-1_-1] a\tb [x] 😀\r\n";
}

// Checks each row twice: first the string built by ErrorLogEntry, then the bytes WriteErrorLogAt
// leaves on disk, which must be the mark plus that same line and nothing else.
void TestErrorLog::entryFormat()
{
    QFETCH(QDateTime, when);
    QFETCH(QList<int>, numbers);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(QString, line);
    QCOMPARE(ErrorLogEntry(when, numbers[0], numbers[1], numbers[2], code, message), line);

    // Several rows share the date 2023-11-14, so the whole-file comparison holds only if each row
    // starts in a folder without an earlier log.
    TempAppDir dir;
    WriteErrorLogAt(when, numbers[0], numbers[1], numbers[2], code, message);
    QCOMPARE(readAll(dir.filePath("ErrorLog/" + when.toString("yyyy-MM-dd") + ".txt")), kBom + utf16le(line));
}

void TestErrorLog::firstEntryOfADayStartsTheFile()
{
    TempAppDir dir;
    // The folder must be absent here, so that the first write has to create both it and the day
    // file.
    QVERIFY(!QDir(dir.filePath("ErrorLog")).exists());
    WriteErrorLogAt(at("2023-11-14 09:30:00"), 0, -1, -1, "W_10001", "one");
    WriteErrorLogAt(at("2023-11-14 09:31:00"), 0, -1, -1, "L_10000", "two");
    const QString file = dir.filePath("ErrorLog/2023-11-14.txt");
    QCOMPARE(ErrorLogFile(QDate(2023, 11, 14)), file);
    // The mark appears once although two entries were written, and entries with different codes
    // share the file in the order of the calls.
    QCOMPARE(readAll(file), kBom + utf16le("[2023-11-14 09:30:00] [W_10001] [0_-1_-1] one\r\n"
                                           "[2023-11-14 09:31:00] [L_10000] [0_-1_-1] two\r\n"));

    // A file left empty (crash between create and write) still gets its mark.
    QFile empty(dir.filePath("ErrorLog/2023-11-15.txt"));
    // Opening for writing and closing at once leaves a zero-length file. The writer therefore has
    // to decide on the mark by whether the file has content, not by whether it exists.
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    WriteErrorLogAt(at("2023-11-15 08:00:00"), 0, -1, -1, "W_10001", "x");
    QCOMPARE(readAll(empty.fileName()), kBom + utf16le("[2023-11-15 08:00:00] [W_10001] [0_-1_-1] x\r\n"));

    // The clock-driven writer lands in today's file.
    WriteErrorLog(0, -1, -1, "W_10001", "now");
    // The time in the line comes from the clock and can't be predicted, so only the mark and
    // everything after the time are compared.
    const QByteArray today = readAll(ErrorLogFile(QDate::currentDate()));
    QVERIFY(today.startsWith(kBom));
    QVERIFY(today.endsWith(utf16le("] [W_10001] [0_-1_-1] now\r\n")));
}

void TestErrorLog::entriesAcrossMidnightGoToTwoFiles()
{
    TempAppDir dir;
    // The two entries are one second apart. The file follows the date passed in, not the clock,
    // and each file begins with its own mark.
    WriteErrorLogAt(at("2023-12-31 23:59:59"), 0, -1, -1, "W_10001", "before");
    WriteErrorLogAt(at("2024-01-01 00:00:00"), 0, -1, -1, "W_10001", "after");
    QCOMPARE(readAll(dir.filePath("ErrorLog/2023-12-31.txt")),
             kBom + utf16le("[2023-12-31 23:59:59] [W_10001] [0_-1_-1] before\r\n"));
    QCOMPARE(readAll(dir.filePath("ErrorLog/2024-01-01.txt")),
             kBom + utf16le("[2024-01-01 00:00:00] [W_10001] [0_-1_-1] after\r\n"));
}

void TestErrorLog::longMessageIsCutToTheEntryLimit_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("entryLength");
    // The fixed part is 42 units long: 21 for the time, 9 for the code, 9 for the numbers and 3
    // spaces. With 2 more for the line end, a message has ErrorLogEntryMax - 44 units of room.
    const int head = int(QStringLiteral("[2023-11-14 09:30:00] [W_10001] [0_-1_-1] ").size());
    const int room = ErrorLogEntryMax - head - 2;
    QTest::newRow("fits exactly") << QString(room, QLatin1Char('a')) << ErrorLogEntryMax;
    QTest::newRow("one too many") << QString(room + 1, QLatin1Char('a')) << ErrorLogEntryMax;
    QTest::newRow("far too long") << QString(200000, QChar(0x8BEF)) << ErrorLogEntryMax;
    // The cut would fall between the halves of a pair: the pair goes whole.
    QTest::newRow("pair at the cut") << QString(room - 1, QLatin1Char('a')) + QStringLiteral("😀😀") << ErrorLogEntryMax - 1;
}

void TestErrorLog::longMessageIsCutToTheEntryLimit()
{
    QFETCH(QString, message);
    QFETCH(int, entryLength);
    const QString entry = ErrorLogEntry(at("2023-11-14 09:30:00"), 0, -1, -1, "W_10001", message);
    QCOMPARE(int(entry.size()), entryLength);
    QVERIFY(entry.endsWith(QStringLiteral("\r\n")));
    // The last two units are the line end, so size - 3 is the final unit of the message. A high
    // surrogate there would mean a pair was split.
    QVERIFY(!entry.at(entry.size() - 3).isHighSurrogate());
    QVERIFY(entry.startsWith(QStringLiteral("[2023-11-14 09:30:00] [W_10001] [0_-1_-1] ")));
}

void TestErrorLog::unwritableLogIsSilent_data()
{
    QTest::addColumn<int>("blocker");
    QTest::newRow("folder name taken by a file") << 0;
    QTest::newRow("day file is a folder") << 1;
}

void TestErrorLog::unwritableLogIsSilent()
{
    QFETCH(int, blocker);
    TempAppDir dir;
    if (blocker == 0) {
        // The file object goes out of scope with this block, which closes it and flushes the "x"
        // before the log call runs.
        QFile f(dir.filePath("ErrorLog"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    } else {
        QVERIFY(QDir().mkpath(dir.filePath("ErrorLog/2023-11-14.txt")));
    }
    // Nothing is returned to look at: the call only has to come back normally. The check after it
    // shows that the obstacle was neither overwritten nor replaced.
    WriteErrorLogAt(at("2023-11-14 09:30:00"), 0, -1, -1, "W_10001", "lost");
    if (blocker == 0)
        QCOMPARE(readAll(dir.filePath("ErrorLog")), QByteArray("x"));
    else
        QVERIFY(QFileInfo(dir.filePath("ErrorLog/2023-11-14.txt")).isDir());
    // The next day still works.
    WriteErrorLogAt(at("2023-11-15 09:30:00"), 0, -1, -1, "W_10001", "kept");
    // A folder in place of one day file spoils that day only, so this entry must arrive. With the
    // ErrorLog name itself taken there is still nowhere to write, and returning quietly is all
    // that is asked.
    if (blocker == 1)
        QVERIFY(readAll(dir.filePath("ErrorLog/2023-11-15.txt")).endsWith(utf16le("kept\r\n")));
}

void TestErrorLog::concurrentWritersWriteWholeLines()
{
    TempAppDir dir;
    const int threads = 8;
    const int perThread = 150;
    // Tails run from 0 to 2999 units, so a line has at most 3052 units. ErrorLogEntryMax must stay
    // large enough for these lines, or the length check below fails on cut messages.
    const QString longTail(3000, QChar(0x65E5));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // Captures by value: t changes as the loop starts further threads, so a reference would
        // give workers the wrong number.
        workers.emplace_back(WithSessionCopy([=] {
            for (int i = 0; i < perThread; ++i)
                WriteErrorLogAt(at("2023-11-14 09:30:00"), t, i, -1, "C_10000",
                                QStringLiteral("t%1-i%2 ").arg(t).arg(i) + longTail.left((t * 131 + i * 17) % 3000));
        }));
    }
    // All writers must finish before the file is read, and a std::thread destroyed while still
    // joinable ends the program.
    for (auto &w : workers)
        w.join();

    const QByteArray bytes = readAll(dir.filePath("ErrorLog/2023-11-14.txt"));
    QVERIFY(bytes.startsWith(kBom));
    // An odd count would mean half a code unit was written, and the cast below would shift every
    // unit after it.
    QCOMPARE(bytes.size() % 2, 0);
    const QString text = QString(reinterpret_cast<const QChar *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    // A second mark inside the text would show that two writers both took the file for new.
    QVERIFY(!text.contains(QChar(0xFEFF)));
    QVERIFY(text.endsWith(QStringLiteral("\r\n")));
    // The last line end is removed first, since split would otherwise add an empty line that fails
    // the pattern.
    const QStringList lines = text.left(text.size() - 2).split(QStringLiteral("\r\n"));
    // Thread and entry number stand in each line twice, in the bracketed numbers and in the
    // message, so pieces of two lines joined together show up as a mismatch. The thread is a
    // single digit, which limits the test to ten threads.
    const QRegularExpression shape(QStringLiteral("^\\[2023-11-14 09:30:00\\] \\[C_10000\\] \\[(\\d)_(\\d+)_-1\\] "
                                                  "t(\\d)-i(\\d+) (\\x{65E5}*)$"));
    QSet<QString> seen;
    for (const QString &line : lines) {
        const QRegularExpressionMatch m = shape.match(line);
        QVERIFY2(m.hasMatch(), qPrintable(line.left(80)));
        QCOMPARE(m.captured(1), m.captured(3));
        QCOMPARE(m.captured(2), m.captured(4));
        const int t = m.captured(1).toInt(), i = m.captured(2).toInt();
        // Recomputes the tail length from the numbers in the line: thread 7, entry 149 gives 917 +
        // 2533 = 3450, so 450 units.
        QCOMPARE(int(m.captured(5).size()), (t * 131 + i * 17) % 3000);
        seen.insert(m.captured(1) + '/' + m.captured(2));
    }
    QCOMPARE(int(lines.size()), threads * perThread);
    // The line count alone would miss one entry lost and another doubled; 1200 distinct keys rule
    // that out.
    QCOMPARE(int(seen.size()), threads * perThread);
}

void TestErrorLog::caughtExceptionIsLoggedWithItsReason_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("std::exception") << 0 << "disk full";
    // This reason is the text of what(), which each standard library words for itself.
    QTest::newRow("library exception") << 1 << "std::bad_alloc";
    QTest::newRow("not an exception class") << 2 << "unknown exception";
}

// A catch-all that answers with a default text still leaves the reason in the log.
void TestErrorLog::caughtExceptionIsLoggedWithItsReason()
{
    QFETCH(int, kind);
    QFETCH(QString, reason);
    TempAppDir dir;
    try {
        if (kind == 0)
            throw std::runtime_error("disk full");
        if (kind == 1)
            throw std::bad_alloc();
        throw 42;
    } catch (...) {
        // Both calls take the exception from the handler that is running, so they must stay inside
        // the catch block. The int thrown for kind 2 has no what(), hence the fixed text.
        QCOMPARE(CurrentExceptionText(), reason);
        LogCaughtException("SrvDelete1");
    }
    const QByteArray today = readAll(ErrorLogFile(QDate::currentDate()));
    QVERIFY(today.startsWith(kBom));
    // The caller passes only a place name; the code E_10000 and the numbers 0, -1, -1 are supplied
    // by LogCaughtException. On failure the raw bytes are printed as hex.
    QVERIFY2(today.endsWith(utf16le("] [E_10000] [0_-1_-1] SrvDelete1: " + reason + "\r\n")), today.toHex().constData());
}

QTEST_GUILESS_MAIN(TestErrorLog)
#include "test_error_log.moc"
