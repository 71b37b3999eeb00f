// Number pictures of grid cells and summaries, and the layout code mappings.
#include "platform/grid/grid_layout_row.h"
#include "platform/grid/number_format.h"

#include <QtTest>

// Checks how numbers turn into text under a display picture or a fixed count of places, and how
// integer layout codes map to editors and summaries. Qt Test pairs each _data slot with the slot
// of the same name: the first fills a table of named rows, the second runs once per row and
// fetches the columns by name. Decimal and double values reach separate overloads, so rounding
// half away from zero and dropping the minus of a rounded zero are checked for both. No state is
// shared between the slots.
class TestGridFormat : public QObject {
    Q_OBJECT
private slots:
    void decimalPictures_data();
    void decimalPictures();
    void doublePictures_data();
    void doublePictures();
    void spreadsheetFormats_data();
    void spreadsheetFormats();
    void plainNumbers_data();
    void plainNumbers();
    void plainDoubles_data();
    void plainDoubles();
    void layoutCodes_data();
    void layoutCodes();
};

void TestGridFormat::decimalPictures_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    // Digits beyond the picture's places are rounded and the separators go into the result:
    // 1234567.891 keeps two places and reads 1,234,567.89.
    QTest::newRow("grouped two places") << "#,##0.00" << "1234567.891" << "1,234,567.89";
    QTest::newRow("negative grouped") << "#,##0.00" << "-1234.5" << "-1,234.50";
    QTest::newRow("half away from zero") << "0.00" << "0.005" << "0.01";
    // Rounding a tie to the even digit would give -2.34 here; -2.35 proves that the tie moves away
    // from zero on the negative side too.
    QTest::newRow("negative half away") << "0.00" << "-2.345" << "-2.35";
    QTest::newRow("no minus zero") << "0.00" << "-0.004" << "0.00";
    // The rounding carry adds a digit, 999.5 to 1000, so the separators have to be placed after
    // rounding.
    QTest::newRow("carry into thousands") << "#,##0" << "999.5" << "1,000";
    // With only optional digits a zero leaves nothing at all, not even the point.
    QTest::newRow("optional digits drop zero") << "#.####" << "0" << "";
    QTest::newRow("optional digits") << "#.####" << "12.5" << "12.5";
    QTest::newRow("optional digits rounded") << "#,##.####" << "1234.56789" << "1,234.5679";
    // The percent sign does not scale the value: 12.5 stays 12.50, not 1250.00.
    QTest::newRow("percent is literal") << "0.00%" << "12.5" << "12.50%";
    // A picture without digit places is plain text and hides the number.
    QTest::newRow("label without digits") << "合计" << "42" << "合计";
    QTest::newRow("seven places") << "#,##0.0000000" << "1.23456789" << "1.2345679";
    // The second section serves negative values and brings its own sign marks, so -5 prints as (5)
    // without a minus.
    QTest::newRow("negative section") << "0;(0)" << "-5" << "(5)";
    // A third section, when present, replaces the output for zero.
    QTest::newRow("zero section") << "0.00;-0.00;零" << "0" << "零";
    // This 18-digit value has no exact double, so a detour through double would change its last
    // digits.
    QTest::newRow("wide integer") << "0" << "123456789012345678" << "123456789012345678";
    QTest::newRow("small amount") << "#,##0.00" << "0.0001" << "0.00";
    QTest::newRow("quoted literal") << "0.0\"元\"" << "3.25" << "3.3元";
    // An empty picture gives the shortest plain form, with the trailing zeros of 12.3400 removed.
    QTest::newRow("empty picture plain") << "" << "12.3400" << "12.34";
}

void TestGridFormat::decimalPictures()
{
    QFETCH(QString, picture);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    const auto d = Decimal::parse(value);
    // QVERIFY leaves the method on failure, so the dereference below needs a parsed value and gets
    // one.
    QVERIFY(d);
    QCOMPARE(NumberPicture(picture).format(*d), expected);
}

void TestGridFormat::doublePictures_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("grouped") << "#,##0.00" << 1234.5 << "1,234.50";
    // -0.25 is exact in binary, so this is a real tie at one place.
    QTest::newRow("negative") << "#,##0.0" << -0.25 << "-0.3";
    QTest::newRow("percent literal") << "0.0%" << 7.0 << "7.0%";
    QTest::newRow("no minus zero") << "0.0" << -0.01 << "0.0";
    // past 18 places: every place asked for, the point where it belongs
    const QString zeros20 = QStringLiteral("0.") + QString(20, u'0');
    QTest::newRow("5 under 20 places") << zeros20 << 5.0 << "5.00000000000000000000";
    QTest::newRow("-5 under 20 places") << zeros20 << -5.0 << "-5.00000000000000000000";
    QTest::newRow("1e15 under 20 places") << zeros20 << 1e15 << "1000000000000000.00000000000000000000";
    // The literal lies above 2^53 and the nearest double is 12345678901234568, which is why the
    // expected text ends in 568.
    QTest::newRow("grouped, 22 places") << "#,##0." + QString(22, u'0') << 12345678901234567.0
                                        << "12,345,678,901,234,568.0000000000000000000000";
    // Past its 17 significant digits a double still has an exact expansion, and those digits are
    // shown instead of padding zeros.
    QTest::newRow("the double's own digits") << "0." + QString(25, u'0') << 0.1 << "0.1000000000000000055511151";
    QTest::newRow("optional places") << "0." + QString(22, u'#') << 0.1 << "0.1000000000000000055511";
    // 2^-20 ends in a 5 at place 20: a tie, away from zero at 19
    QTest::newRow("tie at place 20") << "0." + QString(19, u'0') << std::ldexp(1.0, -20) << "0.0000009536743164063";
    // The negative section also holds past 18 places: parentheses replace the minus and the 19
    // places are filled.
    QTest::newRow("negative section, 19 places") << "0;(0." + QString(19, u'0') + ")" << -0.5 << "(0.5000000000000000000)";
}

void TestGridFormat::doublePictures()
{
    QFETCH(QString, picture);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(NumberPicture(picture).format(value), expected);
}

void TestGridFormat::spreadsheetFormats_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "#,##0.00" << "#,##0.00";
    // Spreadsheets multiply by 100 at a bare percent sign. Quoting it keeps 12.5 shown as 12.50%,
    // as in the grid.
    QTest::newRow("percent stays literal") << "0.00%" << "0.00\"%\"";
    // A label has no digit places to hand over, so the exported format is empty, as for an empty
    // picture.
    QTest::newRow("label") << "合计" << "";
    QTest::newRow("empty") << "" << "";
}

void TestGridFormat::spreadsheetFormats()
{
    QFETCH(QString, picture);
    QFETCH(QString, expected);
    QCOMPARE(NumberPicture(picture).spreadsheetFormat(), expected);
}

void TestGridFormat::plainNumbers_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");
    QTest::newRow("padded") << "12.3" << 2 << "12.30";
    QTest::newRow("rounded") << "12.345" << 2 << "12.35";
    QTest::newRow("no minus zero") << "-0.001" << 2 << "0.00";
    // A decimals value of -1 asks for the shortest form instead of a fixed count of places.
    QTest::newRow("shortest") << "12.3400" << -1 << "12.34";
    QTest::newRow("whole") << "7.5" << 0 << "8";
}

void TestGridFormat::plainNumbers()
{
    QFETCH(QString, value);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    // The parse result is dereferenced directly, so each value in the table has to be a valid
    // number.
    QCOMPARE(formatPlainNumber(*Decimal::parse(value), decimals), expected);
}

void TestGridFormat::plainDoubles_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two places") << 2.5 << 2 << "2.50";
    QTest::newRow("half away from zero") << -0.25 << 1 << "-0.3";
    QTest::newRow("20 places") << 5.0 << 20 << "5.00000000000000000000";
    // The value vanishes at 25 places, and the sign goes with it.
    QTest::newRow("no minus zero past 18") << -1e-30 << 25 << "0.0000000000000000000000000";
    QTest::newRow("shortest") << 0.1 << -1 << "0.1";
}

void TestGridFormat::plainDoubles()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(formatPlainNumber(value, decimals), expected);
}

void TestGridFormat::layoutCodes_data()
{
    // One integer is read in three independent ways. The enumerators are stored as int so that
    // rows can be compared as plain numbers.
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("editor");       // -1: no editor for the code
    QTest::addColumn<int>("summaryKind");
    QTest::addColumn<int>("position");
    QTest::newRow("0") << 0 << int(GridEditorKind::Text) << int(GridSummaryKind::Average) << int(GridSummaryPosition::Footer);
    // Among these rows only code 1 puts a summary in the group row; the others give Footer.
    QTest::newRow("1") << 1 << int(GridEditorKind::Image) << int(GridSummaryKind::Count) << int(GridSummaryPosition::Group);
    QTest::newRow("2") << 2 << int(GridEditorKind::CheckBox) << int(GridSummaryKind::Max) << int(GridSummaryPosition::Footer);
    QTest::newRow("3") << 3 << int(GridEditorKind::ImageCombo) << int(GridSummaryKind::Min) << int(GridSummaryPosition::Footer);
    QTest::newRow("4") << 4 << int(GridEditorKind::Currency) << int(GridSummaryKind::None) << int(GridSummaryPosition::Footer);
    QTest::newRow("5") << 5 << int(GridEditorKind::Popup) << int(GridSummaryKind::Sum) << int(GridSummaryPosition::Footer);
    QTest::newRow("10") << 10 << int(GridEditorKind::Memo) << int(GridSummaryKind::None) << int(GridSummaryPosition::Footer);
    // Codes outside the known range, here 11 and -1, give no editor, no summary and the footer
    // position.
    QTest::newRow("11") << 11 << -1 << int(GridSummaryKind::None) << int(GridSummaryPosition::Footer);
    QTest::newRow("-1") << -1 << -1 << int(GridSummaryKind::None) << int(GridSummaryPosition::Footer);
}

void TestGridFormat::layoutCodes()
{
    QFETCH(int, code);
    QFETCH(int, editor);
    QFETCH(int, summaryKind);
    QFETCH(int, position);
    const auto k = gridEditorKindOf(code);
    // An empty result is mapped to -1, the mark used in the table.
    QCOMPARE(k ? int(*k) : -1, editor);
    QCOMPARE(int(gridSummaryKindOf(code)), summaryKind);
    QCOMPARE(int(gridSummaryPositionOf(code)), position);
}

// Runs with a core application only, as formatting text needs no display.
QTEST_GUILESS_MAIN(TestGridFormat)
#include "test_grid_format.moc"
