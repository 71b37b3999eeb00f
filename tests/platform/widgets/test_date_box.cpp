// The date box: which typed texts are dates, and typing into the box as a
// user does (over a selection, the usual forms, a text that is no date).
#include "platform/widgets/date_box.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

// Feeds a table of texts through ParseDateEntry, then drives real DateBox widgets with simulated
// keys and compares the date, acceptability and text they report. Qt Test runs each slot ending in
// _data first and then calls its partner once per row, where QFETCH reads the columns back, so the
// column names and types must agree in both. The widget tests each build their own box, so no
// state passes between rows or slots.
class TestDateBox : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void message();
    void typingOverSelection_data();
    void typingOverSelection();
    void emptyAllowedOrNot();
};

void TestDateBox::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QDate>("date");
    // The kinds are held as int to match the column type, and parse() casts the parsed kind to int
    // for the same comparison.
    const int valid = DateEntry::Valid, invalid = DateEntry::Invalid, empty = DateEntry::Empty;
    QTest::newRow("yyyy-MM-dd") << "2024-03-06" << valid << QDate(2024, 3, 6);
    QTest::newRow("yyyy-M-d") << "2024-3-6" << valid << QDate(2024, 3, 6);
    QTest::newRow("yyyy/MM/dd") << "2024/03/06" << valid << QDate(2024, 3, 6);
    QTest::newRow("yyyy/M/d") << "2024/3/6" << valid << QDate(2024, 3, 6);
    QTest::newRow("yyyy.M.d") << "2024.3.7" << valid << QDate(2024, 3, 7);
    QTest::newRow("yyyy.MM.dd") << "2024.12.25" << valid << QDate(2024, 12, 25);
    QTest::newRow("yyyyMMdd") << "20240306" << valid << QDate(2024, 3, 6);
    // Blanks at either end are ignored, and a text of nothing but blanks counts as empty, not as
    // invalid.
    QTest::newRow("blanks around") << "  2027-01-15 " << valid << QDate(2027, 1, 15);
    QTest::newRow("leap day") << "2024-2-29" << valid << QDate(2024, 2, 29);
    QTest::newRow("empty") << "" << empty << QDate();
    QTest::newRow("blanks only") << "   " << empty << QDate();
    // The form is right but 2023 has no 29 February; with the 2024-2-29 row above it this shows
    // that the calendar is checked, not just the pattern.
    QTest::newRow("no leap day") << "2023-02-29" << invalid << QDate();
    QTest::newRow("month 13") << "2024-13-01" << invalid << QDate();
    QTest::newRow("day 0") << "2024-03-00" << invalid << QDate();
    // Both separators must be the same character, although dash and slash are each accepted alone.
    QTest::newRow("mixed separators") << "2024-3/6" << invalid << QDate();
    QTest::newRow("dot and dash") << "2024.3-6" << invalid << QDate();
    QTest::newRow("two-digit year") << "24-3-6" << invalid << QDate();
    QTest::newRow("day first") << "06-03-2024" << invalid << QDate();
    QTest::newRow("half typed") << "2024-03" << invalid << QDate();
    // The packed form needs exactly eight digits, as a shorter one does not say where the month
    // ends.
    QTest::newRow("seven digits") << "2024036" << invalid << QDate();
    // Four digits are not enough by themselves: a year below 1000 is refused.
    QTest::newRow("year 0999") << "0999-01-01" << invalid << QDate();
    QTest::newRow("words") << "明天" << invalid << QDate();
    QTest::newRow("with time") << "2024-03-06 10:00:00" << invalid << QDate();
}

void TestDateBox::parse()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(QDate, date);
    const DateEntry e = ParseDateEntry(text);
    QCOMPARE(int(e.kind), kind);
    // Empty and invalid rows expect a null QDate, so a parser that leaves a half-read date behind
    // fails here.
    QCOMPARE(e.date, date);
}

void TestDateBox::message()
{
    // A caption with a full-width colon, none, or an ASCII colon must give the same opening words,
    // so the colon has to be dropped before the sentence is built.
    for (const QString &caption : {QStringLiteral("签订日期："), QStringLiteral("签订日期"), QStringLiteral("签订日期:")})
        QVERIFY2(DateEntryMessage(caption).startsWith(QStringLiteral("签订日期不是有效的日期")),
                 qPrintable(DateEntryMessage(caption)));
}

void TestDateBox::typingOverSelection_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("date");        // invalid: no date
    QTest::addColumn<QString>("shown");     // after leaving the box

    QTest::newRow("whole date over the old one") << "2027-01-15" << QDate(2027, 1, 15) << "2027-01-15";
    QTest::newRow("short form") << "2024-3-6" << QDate(2024, 3, 6) << "2024-03-06";
    QTest::newRow("slashes") << "2024/03/06" << QDate(2024, 3, 6) << "2024-03-06";
    QTest::newRow("packed") << "20240306" << QDate(2024, 3, 6) << "2024-03-06";
    QTest::newRow("dots") << "2024.3.7" << QDate(2024, 3, 7) << "2024-03-07";
    QTest::newRow("dots, no such day stays as typed") << "2024.2.30" << QDate() << "2024.2.30";
    QTest::newRow("no such day stays as typed") << "2024-02-30" << QDate() << "2024-02-30";
    // The letter is refused as it is typed and the keys around it still count, so 2024-0a3-06 ends
    // up as 2024-03-06.
    QTest::newRow("letters are not taken") << "2024-0a3-06" << QDate(2024, 3, 6) << "2024-03-06";
}

void TestDateBox::typingOverSelection()
{
    QFETCH(QString, typed);
    QFETCH(QDate, date);
    QFETCH(QString, shown);
    QWidget window;
    auto *box = new DateBox(&window);
    auto *other = new QLineEdit(&window);
    other->move(0, 40);
    // This old date differs from the date in every row, so a box that kept it would be noticed.
    box->setDate(QDate(2026, 1, 15));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    box->setFocus();
    // With the whole old text selected, the first key replaces it instead of being inserted into
    // it.
    box->lineEdit()->selectAll();
    // The spy starts after setDate(), so it records only signals caused by the typing.
    QSignalSpy changed(box, &DateBox::dateChanged);
    QTest::keyClicks(box->lineEdit(), typed);
    // Checked while the box still has the focus: the typed date must count at once, before the
    // text is tidied.
    QCOMPARE(box->date(), date);
    QCOMPARE(box->isAcceptable(), date.isValid());
    // Losing the focus is what rewrites a valid text in the long form, for example 2024-3-6 to
    // 2024-03-06; an invalid text stays for the user to correct.
    other->setFocus();
    QCOMPARE(box->lineEdit()->text(), shown);
    QCOMPARE(box->dateText(), date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString());
    // Only the last signal is compared, since typing key by key may pass through other dates. Rows
    // without a date are left out because last() needs at least one signal.
    if (date.isValid())
        QCOMPARE(changed.last().at(0).toDate(), date);
}

void TestDateBox::emptyAllowedOrNot()
{
    DateBox box;
    box.setDate(QDate(2024, 3, 5));
    box.lineEdit()->selectAll();
    QTest::keyClick(box.lineEdit(), Qt::Key_Delete);
    QVERIFY(box.isEmpty());
    QCOMPARE(box.dateText(), QString());
    QVERIFY(!box.isAcceptable());
    // The contents stay the same; only the rule changes, and the empty box becomes acceptable.
    box.setAllowEmpty(true);
    QVERIFY(box.isAcceptable());
    box.setDate(QDate());
    QVERIFY(box.isEmpty());
    // Keys sent to a read-only box must leave it empty, even though they spell a valid date.
    box.setReadOnly(true);
    QTest::keyClicks(box.lineEdit(), QStringLiteral("2024-01-01"));
    QVERIFY(box.isEmpty());
}

QTEST_MAIN(TestDateBox)
#include "test_date_box.moc"
