// Grid helpers: number pictures from the account settings, layout codes,
// layouts turned into grids with the account's pictures, the export road
// with its messages, the indicator painting and amount edits.
#include "layout_fixture.h"

#include "core/account_settings.h"
#include "core/grid_helpers.h"
#include "core/message_capture.h"
#include "platform/grid/currency_edit.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_export.h"
#include "platform/widgets/wait_spinner.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Account number settings for one test; the old values come back.
struct NumberSettings {
    // The slot order is a contract between the constructor's initialiser and the destructor: five
    // decimal-place settings first, then three separator settings. A new setting needs a place in
    // both lists and a larger array.
    int saved[8];
    NumberSettings()
        : saved{CfgPointQty, CfgPointPrice, CfgPointAmt, CfgPointRatio, CfgPointTaxRate, CfgCommaQty, CfgCommaPrice, CfgCommaAmt}
    {
    }
    // Runs on each way out of a test function, including the early return a failing QCOMPARE
    // makes, so one data row cannot leave its settings to the next.
    ~NumberSettings()
    {
        CfgPointQty = saved[0];
        CfgPointPrice = saved[1];
        CfgPointAmt = saved[2];
        CfgPointRatio = saved[3];
        CfgPointTaxRate = saved[4];
        CfgCommaQty = saved[5];
        CfgCommaPrice = saved[6];
        CfgCommaAmt = saved[7];
    }
    // every kind the same decimals and separator
    static void set(int decimals, int comma)
    {
        // Ratio and tax rate take only the decimals; comma reaches just the quantity, price and
        // amount settings.
        CfgPointQty = CfgPointPrice = CfgPointAmt = CfgPointRatio = CfgPointTaxRate = decimals;
        CfgCommaQty = CfgCommaPrice = CfgCommaAmt = comma;
    }
};

// A file that cannot be opened gives the same empty string as an empty file. A check that some
// text is absent would therefore pass on a missing file, so pair it with a check that other text
// is present.
QString readAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot with a _data twin runs once
// for each row the twin adds.
class TestGridHelpers : public QObject {
    Q_OBJECT
private slots:
    void numberFormats_data();
    void numberFormats();
    void placeholders_data();
    void placeholders();
    void layoutCodes();
    void layoutBecomesGrid();
    void exportRoad();
    void exportCheckedRowsOnly();
    void exportStartFolder_data();
    void exportStartFolder();
    void indicatorCells();
    void amountEdit();
    void activityIndicator();
    void sharedLook();
};

// While the decimals are within the kind's limit, the format has exactly that many zeros. A
// negative number or one past the limit switches to a picture of # signs, with 4 places, or 10 for
// the price. Quantity 6 with separators thus gives "#,##.####" and 4 places, while price 7 still
// gets its seven zeros.
void TestGridHelpers::numberFormats_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<int>("comma");
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("places");

    QTest::newRow("quantity 0, separators") << 0 << 0 << 1 << "#,##0" << 0;
    QTest::newRow("quantity 3, plain") << 0 << 3 << 0 << "0.000" << 3;
    QTest::newRow("quantity 6, separators") << 0 << 6 << 1 << "#,##.####" << 4;
    QTest::newRow("quantity -1, plain") << 0 << -1 << 0 << "#.####" << 4;
    QTest::newRow("price 7, separators") << 1 << 7 << 1 << "#,##0.0000000" << 7;
    QTest::newRow("price 10, plain") << 1 << 10 << 0 << "0.0000000000" << 10;
    QTest::newRow("price 12, separators") << 1 << 12 << 1 << "#,##.##########" << 10;
    QTest::newRow("price 12, plain") << 1 << 12 << 0 << "#.##########" << 10;
    QTest::newRow("amount 2, separators") << 2 << 2 << 1 << "#,##0.00" << 2;
    QTest::newRow("amount 6, separators") << 2 << 6 << 1 << "#,##.####" << 4;
    // Separators are on for the value 1 only, so a plain non-zero test on the setting would break
    // this row.
    QTest::newRow("amount 2, separator value 2 is off") << 2 << 2 << 2 << "0.00" << 2;
    // The separator setting is 1 here too, yet the percent pictures come out without a comma.
    QTest::newRow("ratio 2") << 3 << 2 << 1 << "0.00%" << 2;
    QTest::newRow("ratio 9") << 3 << 9 << 1 << "#.####%" << 4;
    QTest::newRow("tax rate 0") << 5 << 0 << 1 << "0%" << 0;
    // A kind without a picture still reports 2 places, so the places cannot tell a caller whether
    // the kind is known. The empty format can.
    QTest::newRow("kind 4 has none") << 4 << 2 << 1 << "" << 2;
    QTest::newRow("kind 6 has none") << 6 << 2 << 1 << "" << 2;
}

void TestGridHelpers::numberFormats()
{
    QFETCH(int, kind);
    QFETCH(int, decimals);
    QFETCH(int, comma);
    QFETCH(QString, format);
    QFETCH(int, places);
    // Must be built before set() runs, because it saves the values in force at that moment.
    NumberSettings keep;
    NumberSettings::set(decimals, comma);
    QCOMPARE(GetNumberDisplayFormat(kind), format);
    QCOMPARE(GetDecimalPlaces(kind), places);
}

// The number of # signs after the point picks the kind: two for quantity, ten for price, four for
// amount, three for ratio. The sign count says nothing about the decimals shown, which come from
// the settings: "#.##" becomes "0.000" when quantity has 3 decimals.
void TestGridHelpers::placeholders_data()
{
    QTest::addColumn<QString>("placeholder");
    QTest::addColumn<QString>("format");
    // settings: quantity 3 plain, price 5 separators, amount 2 separators, ratio 1, tax rate 0
    QTest::newRow("quantity") << "#.##" << "0.000";
    QTest::newRow("price") << "#.##########" << "#,##0.00000";
    QTest::newRow("amount") << "#.####" << "#,##0.00";
    // None of the settings in the test has 0 decimals with separators, so this result can only be
    // a fixed picture.
    QTest::newRow("#.# is always whole with separators") << "#.#" << "#,##0";
    QTest::newRow("ratio") << "#.###" << "0.0%";
    QTest::newRow("percent sign is a ratio") << "%" << "0.0%";
    QTest::newRow("per mille is a tax rate") << "‰" << "0%";
    // Five and six signs are recognised placeholders that yield no format, unlike unknown text,
    // which is handed back as it is.
    QTest::newRow("kind 4") << "#.#####" << "";
    QTest::newRow("kind 6") << "#.######" << "";
    QTest::newRow("x") << "x" << "";
    // Text that is no placeholder passes through, so a layout may carry a finished number picture
    // of its own.
    QTest::newRow("other text unchanged") << "0.00" << "0.00";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("case counts") << "X" << "X";
}

void TestGridHelpers::placeholders()
{
    QFETCH(QString, placeholder);
    QFETCH(QString, format);
    NumberSettings keep;
    // The kinds get different decimals (3, 5, 2, 1 and 0), so a placeholder mapped to the wrong
    // kind shows up as a different picture.
    CfgPointQty = 3;
    CfgCommaQty = 0;
    CfgPointPrice = 5;
    CfgCommaPrice = 1;
    CfgPointAmt = 2;
    CfgCommaAmt = 1;
    CfgPointRatio = 1;
    CfgPointTaxRate = 0;
    QCOMPARE(GetGridCfgDisplayFormat(placeholder), format);
    // The overload for a row has to agree with the one for plain text. Only the placeholder is
    // filled in, so the other fields keep their defaults.
    GridLayoutRow row;
    row.d_coldisplayformat = placeholder;
    QCOMPARE(GetGridCfgDisplayFormat(row), format);
}

void TestGridHelpers::layoutCodes()
{
    // The position in this array is the code a layout row stores in d_colproperties: index 4 is
    // Currency, the code layoutBecomesGrid uses. Reordering the entries would change what stored
    // codes mean.
    const GridEditorKind kinds[] = {GridEditorKind::Text, GridEditorKind::Image, GridEditorKind::CheckBox,
                                    GridEditorKind::ImageCombo, GridEditorKind::Currency, GridEditorKind::Popup,
                                    GridEditorKind::Date, GridEditorKind::Calc, GridEditorKind::Combo,
                                    GridEditorKind::Progress, GridEditorKind::Memo};
    for (int code = 0; code <= 10; ++code)
        QCOMPARE(GetEditPropertiesClassName(code), std::optional<GridEditorKind>(kinds[code]));
    // Codes just outside 0 to 10 give no value instead of a default. The fallback to a text editor
    // happens later, when the grid is built, as the row with code 99 in layoutBecomesGrid shows.
    QCOMPARE(GetEditPropertiesClassName(11), std::nullopt);
    QCOMPARE(GetEditPropertiesClassName(-1), std::nullopt);

    // Here too the index is the stored code, so 5 means Sum. Code 4 is a real entry for None, and
    // the unknown code 6 ends at None as well.
    const GridSummaryKind sums[] = {GridSummaryKind::Average, GridSummaryKind::Count, GridSummaryKind::Max,
                                    GridSummaryKind::Min, GridSummaryKind::None, GridSummaryKind::Sum};
    for (int code = 0; code <= 5; ++code)
        QCOMPARE(ToSummaryKind(code), sums[code]);
    QCOMPARE(ToSummaryKind(6), GridSummaryKind::None);
    QCOMPARE(ToSummaryPosition(0), GridSummaryPosition::Footer);
    QCOMPARE(ToSummaryPosition(1), GridSummaryPosition::Group);
    // An unknown position falls back to the footer.
    QCOMPARE(ToSummaryPosition(7), GridSummaryPosition::Footer);
}

void TestGridHelpers::layoutBecomesGrid()
{
    // rows as a list window loads them: fixed columns, a currency column with
    // a placeholder, footer and group summaries
    NumberSettings keep;
    // Two decimals with separators for each kind, so the amount placeholder "#.####" has to come
    // out as "#,##0.00".
    NumberSettings::set(2, 1);
    std::vector<GridLayoutRow> rows(4);
    rows[0].s_truecolname = QStringLiteral("pactno");
    rows[0].m_colcaption = QStringLiteral("合同编号");
    rows[0].m_colfixleft = true;
    rows[1].s_truecolname = QStringLiteral("custname");
    rows[1].m_colcaption = QStringLiteral("客户");
    rows[2].s_truecolname = QStringLiteral("amount");
    rows[2].m_colcaption = QStringLiteral("金额");
    // Code 4 is the currency editor, see layoutCodes.
    rows[2].d_colproperties = 4;
    rows[2].d_coldisplayformat = QStringLiteral("#.####");
    rows[2].d_footer = true;
    // Summary code 5 is Sum, in the footer here and in the group summary below.
    rows[2].d_totalfooterkind = 5;
    rows[2].d_groupfooter = true;
    rows[2].d_groupfooterkind = 5;
    // Position 1 puts the summary in the group row; 0 would put it in the group footer.
    rows[2].d_groupfooterposition = 1;
    rows[3].s_truecolname = QStringLiteral("state");
    rows[3].m_colcaption = QStringLiteral("状态");
    rows[3].m_colfixright = true;
    rows[3].d_colproperties = 99;     // unknown editor: text

    GridBuildOptions o = LayoutBuildOptions();
    // Three bands are what turns the fixed flags into band numbers: 0 for left, 1 for the columns
    // without a flag, 2 for right.
    o.bands = GridBuildOptions::Bands::ThreeBands;
    o.grouping = true;
    // The group is named by field here, while the definition holds column indexes. custname is the
    // second row, hence the expected {1} below.
    o.groupField = QStringLiteral("custname");
    const GridDefinition def = buildGridDefinition(rows, o);
    QVERIFY(def.banded);
    QCOMPARE(int(def.columns.size()), 4);
    QCOMPARE(def.columns[0].band, 0);
    QCOMPARE(def.columns[1].band, 1);
    QCOMPARE(def.columns[3].band, 2);
    QCOMPARE(def.columns[2].editor, GridEditorKind::Currency);
    // The placeholder is already resolved in the definition, using the settings in force when it
    // was built.
    QCOMPARE(def.columns[2].displayFormat, QStringLiteral("#,##0.00"));
    QCOMPARE(def.columns[3].editor, GridEditorKind::Text);
    QCOMPARE(def.groupColumns, std::vector<int>{1});
    // the first column carries the count labels, the amount its sums
    QCOMPARE(int(def.footerSummaries.size()), 2);
    // pactno asked for no footer, yet it comes first in the list with the total label. That is why
    // two summaries are expected although one row sets d_footer.
    QCOMPARE(def.footerSummaries[0].format, QStringLiteral("合计"));
    QCOMPARE(def.footerSummaries[1].kind, GridSummaryKind::Sum);
    QCOMPARE(def.footerSummaries[1].format, QStringLiteral("#,##0.00"));
    QCOMPARE(int(def.groupSummaries.size()), 2);
    // The group summaries follow the same pattern: the subtotal label on the first column, then
    // the sum of the amount.
    QCOMPARE(def.groupSummaries[0].format, QStringLiteral("小计"));
    QCOMPARE(def.groupSummaries[1].format, QStringLiteral("#,##0.00"));
    QCOMPARE(def.groupSummaries[1].position, GridSummaryPosition::Group);
}

namespace {

// A two-column grid over its own table, with the save dialog replaced by a function that returns a
// prepared path and records what it was given. The replacement is installed for as long as the
// fixture lives.
struct ExportFixture {
    MemTable table;
    DataGrid grid;
    QWidget owner;
    QTemporaryDir dir;
    // The path the replaced dialog hands back. Left empty, it means the user cancelled.
    QString chosen;
    int chooserCalls = 0;
    GridExportFileChooser previous;

    ExportFixture()
    {
        // The export builds its proposed file name from this title; exportRoad checks the prefix.
        owner.setWindowTitle(QStringLiteral("合同目录"));
        table.setColumns({{QStringLiteral("pactno"), FieldType::WideString, 20},
                          {QStringLiteral("amount"), FieldType::Currency}});
        GridDefinition def;
        GridColumn a;
        a.field = QStringLiteral("pactno");
        a.caption = QStringLiteral("合同编号");
        GridColumn b;
        b.field = QStringLiteral("amount");
        b.caption = QStringLiteral("金额");
        def.columns = {a, b};
        grid.setDefinition(def);
        grid.setTable(&table);
        // The lambda keeps a pointer to this fixture, so the fixture must stay where it was built,
        // and the earlier chooser has to come back before it is destroyed.
        previous = setGridExportFileChooser([this](const QString &proposed, GridExportFormat *format) {
            ++chooserCalls;
            proposedName = proposed;
            // Counted while the dialog would be open, to catch an export that ticks rows for its
            // own use and unticks them afterwards.
            checkedWhileChoosing = int(grid.checkedRows().size());
            *format = GridExportFormat::Text;
            return chosen;
        });
    }
    ~ExportFixture()
    {
        // The grid was given a pointer to the table, so it lets go before either of them is
        // destroyed.
        grid.setTable(nullptr);
        // Without this a later export would call a lambda whose fixture is gone.
        setGridExportFileChooser(previous);
    }
    // The row is appended at the end, so recordCount() - 1 is its index, and post() closes the
    // edit. The parsed amount is dereferenced without a test, so the text must be a valid number.
    void addRow(const QString &no, const char *amount)
    {
        table.append();
        table.setValue(table.recordCount() - 1, 0, no);
        table.setValue(table.recordCount() - 1, 1, QVariant::fromValue(*Decimal::parse(QString::fromLatin1(amount))));
        table.post();
    }
    QString proposedName;
    // -1 means the chooser was not called, which differs from 0, a call made with no row ticked.
    int checkedWhileChoosing = -1;
};

} // namespace

void TestGridHelpers::exportRoad()
{
    ExportFixture f;
    // Built before the first export so that each message and question of this test lands in it.
    ScopedMessageCapture capture;

    // an empty grid: the message and no dialog
    ExportGridToFile(&f.owner, &f.grid);
    QCOMPARE(capture.infoTexts(), QStringList{"当前无数据！"});
    // No call to the chooser shows that the check for data comes before the dialog, not after it.
    QCOMPARE(f.chooserCalls, 0);

    f.addRow(QStringLiteral("HT-001"), "1234.50");
    f.addRow(QStringLiteral("HT-002"), "10");
    capture.clear();
    // The blanks around the path are deliberate. The export has to drop them, because the file and
    // the message below are both checked with the bare path.
    f.chosen = QStringLiteral("  ") + f.dir.filePath(QStringLiteral("合同.txt")) + QStringLiteral(" ");
    ExportGridToFile(&f.owner, &f.grid);
    QVERIFY(f.proposedName.startsWith(QStringLiteral("合同目录_")));
    // The title and underscore are followed by exactly 14 more characters. Their content is not
    // compared, only the length.
    QCOMPARE(f.proposedName.size(), QStringLiteral("合同目录_").size() + 14);
    const QString file = f.dir.filePath(QStringLiteral("合同.txt"));
    QCOMPARE(capture.infoTexts(), QStringList{QStringLiteral("导出成功！已保存到本机电脑上：") + file});
    QVERIFY(readAll(file).contains(QStringLiteral("HT-002")));

    // an existing file: No writes nothing and says nothing
    QFile::remove(file);
    { QFile w(file); QVERIFY(w.open(QIODevice::WriteOnly)); w.write("old"); }
    capture.clear();
    // Answers the overwrite question with No. The chosen path still has its blanks, so the
    // question only appears if the test for an existing file uses the trimmed path.
    capture.answerNext(false);
    ExportGridToFile(&f.owner, &f.grid);
    QCOMPARE(capture.questionTexts(), QStringList{"文件名已存在，是否覆盖？"});
    QCOMPARE(capture.messages().first().caption, QStringLiteral("询问"));
    QVERIFY(capture.infoTexts().isEmpty());
    // The old content is still there, so the file was not even emptied before the question was
    // asked.
    QCOMPARE(readAll(file), QStringLiteral("old"));
    // Yes overwrites
    capture.clear();
    capture.answerNext(true);
    ExportGridToFile(&f.owner, &f.grid);
    QVERIFY(readAll(file).contains(QStringLiteral("HT-001")));
    // One information message, the report of success; the overwrite question is counted
    // separately.
    QCOMPARE(capture.infoTexts().size(), 1);

    // cancelled dialog: nothing said
    capture.clear();
    f.chosen.clear();
    // The banded variant shares the same road. With no owner there is no title, so the proposed
    // name begins directly with the underscore.
    ExportBandedGridToFile(nullptr, &f.grid);
    QVERIFY(f.proposedName.startsWith(QLatin1Char('_')));
    QVERIFY(capture.messages().isEmpty());

    // a file that cannot be written is reported
    capture.clear();
    // The folder in this path does not exist, and the export is expected to fail rather than
    // create it.
    f.chosen = f.dir.filePath(QStringLiteral("没有的文件夹/合同.txt"));
    ExportGridToFile(&f.owner, &f.grid);
    // One message in total, so a failure is not followed by the success text.
    QCOMPARE(capture.infoTexts().size(), 1);
    QVERIFY(capture.infoTexts().first().startsWith(QStringLiteral("导出失败！")));
}

void TestGridHelpers::exportCheckedRowsOnly()
{
    ExportFixture f;
    // Options are read, changed and set as a whole, so the remaining ones keep their values.
    GridOptions o = f.grid.options();
    o.checkBoxes = true;
    f.grid.setOptions(o);
    f.addRow(QStringLiteral("HT-001"), "1");
    f.addRow(QStringLiteral("HT-002"), "2");
    f.addRow(QStringLiteral("HT-003"), "3");
    // The second export writes to the same file and so meets the overwrite question. No
    // answerNext() is given for it, and the checks on the new text need a Yes.
    ScopedMessageCapture capture(true);
    const QString file = f.dir.filePath(QStringLiteral("checked.txt"));
    f.chosen = file;
    // Row numbers start at 0, so this ticks HT-002.
    f.grid.setRowChecked(1, true);
    ExportGridToFile(&f.owner, &f.grid);
    QString text = readAll(file);
    // This check comes first because an unreadable file would satisfy the two negative ones that
    // follow.
    QVERIFY(text.contains(QStringLiteral("HT-002")));
    QVERIFY(!text.contains(QStringLiteral("HT-001")));
    QVERIFY(!text.contains(QStringLiteral("HT-003")));
    // nothing ticked: the whole list, and no row is ticked meanwhile
    f.grid.setRowChecked(1, false);
    ExportGridToFile(&f.owner, &f.grid);
    // An export that ticked the whole list in order to save it would give 3 here.
    QCOMPARE(f.checkedWhileChoosing, 0);
    text = readAll(file);
    QVERIFY(text.contains(QStringLiteral("HT-001")) && text.contains(QStringLiteral("HT-003")));
    QVERIFY(f.grid.checkedRows().empty());
    // the next save dialog starts where this export went
    QCOMPARE(lastGridExportFolder(), QFileInfo(file).absolutePath());
}

// The folders are tried in the order last, documents, home. The expected column holds a word
// because the real paths only exist once the test has made its temporary folder.
void TestGridHelpers::exportStartFolder_data()
{
    QTest::addColumn<bool>("lastExists");
    QTest::addColumn<bool>("documentsExist");
    QTest::addColumn<QString>("expected"); // last, documents or home
    QTest::newRow("last folder used") << true << true << "last";
    QTest::newRow("last folder gone") << false << true << "documents";
    QTest::newRow("no documents folder") << false << false << "home";
}

void TestGridHelpers::exportStartFolder()
{
    QFETCH(bool, lastExists);
    QFETCH(bool, documentsExist);
    QFETCH(QString, expected);
    // A fresh root for each data row, so a folder exists only if its flag created it.
    QTemporaryDir root;
    const QString last = root.filePath(QStringLiteral("last")), documents = root.filePath(QStringLiteral("文档"));
    if (lastExists)
        QVERIFY(QDir().mkpath(last));
    if (documentsExist)
        QVERIFY(QDir().mkpath(documents));
    const QString want = expected == u"last" ? last : expected == u"documents" ? documents : QDir::homePath();
    QCOMPARE(gridExportStartFolder(last, documents), want);
    // An empty last folder, as before any export, is treated like one that is gone: documents if
    // present, otherwise home.
    QCOMPARE(gridExportStartFolder(QString(), documents), documentsExist ? documents : QDir::homePath());
}

void TestGridHelpers::indicatorCells()
{
    QImage img(40, 20, QImage::Format_RGB32);
    GridIndicatorCell cell;
    cell.rect = img.rect();
    // Almost black, but not pure black, so text drawn in a fixed black instead of the palette
    // colour would not be counted.
    cell.palette.setColor(QPalette::WindowText, QColor(0, 0, 1));
    cell.font.setPixelSize(14);
    const QColor maroon(128, 0, 0), text(0, 0, 1);
    // Starts each time from a white image, so the counts belong to that one painting.
    auto paint = [&] {
        img.fill(Qt::white);
        QPainter p(&img);
        // Smoothing is turned off for both the painter and the font. Blended edge pixels would be
        // neither maroon nor the text colour, and the counts would be unreliable.
        p.setRenderHint(QPainter::TextAntialiasing, false);
        QFont f = cell.font;
        f.setStyleStrategy(QFont::NoAntialias);
        cell.font = f;
        return DrawGridIndicatorCell(&p, cell);
    };
    cell.kind = GridIndicatorCell::Kind::Header;
    QVERIFY(paint());
    QVERIFY(countColour(img, text) > 0);
    cell.kind = GridIndicatorCell::Kind::Row;
    cell.number = 12;
    cell.hasRecords = true;
    cell.selected = true;
    QVERIFY(paint());
    QVERIFY(countColour(img, maroon) > 0);
    // Kept to compare with the unselected number, which must cover fewer pixels because it is not
    // bold.
    const int boldPixels = countColour(img, maroon);
    cell.selected = false;
    QVERIFY(paint());
    QCOMPARE(countColour(img, maroon), 0);
    QVERIFY(countColour(img, text) > 0);
    QVERIFY(countColour(img, text) < boldPixels);     // regular, not bold
    cell.selected = true;
    cell.hasRecords = false;                           // an empty grid: never maroon
    QVERIFY(paint());
    QCOMPARE(countColour(img, maroon), 0);
    cell.kind = GridIndicatorCell::Kind::Footer;
    cell.hasRecords = true;
    QVERIFY(paint());
    // The footer cell reports that it was handled but draws nothing: all 40 × 20 = 800 pixels stay
    // white.
    QCOMPARE(countColour(img, QColor(Qt::white)), img.width() * img.height());
}

void TestGridHelpers::amountEdit()
{
    NumberSettings keep;
    CfgPointAmt = 2;
    CfgCommaAmt = 1;
    // Past the price limit on purpose, so the last part of the test gets the fallback picture with
    // 10 places.
    CfgPointPrice = 12;
    CfgCommaPrice = 0;
    CurrencyEdit edit;
    SetCurrencyEditFormat(NumberAmt, &edit);
    QCOMPARE(edit.decimalPlaces(), 2);
    QCOMPARE(edit.displayFormat(), QStringLiteral("#,##0.00"));
    edit.setValue(*Decimal::parse(u"1234567.891"));
    // The third decimal is dropped from the stored value as well as from the text, as the next
    // check shows.
    QCOMPARE(edit.text(), QStringLiteral("1,234,567.89"));
    QCOMPARE(edit.value()->toString(), QStringLiteral("1234567.89"));
    // Focus events are sent straight to the edit, so the test needs neither a shown window nor the
    // real keyboard focus.
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(&edit, &in);
    QCOMPARE(edit.text(), QStringLiteral("1234567.89"));    // typing shows the plain number
    // Puts the cursor behind the last digit, where the 9 would become the third decimal.
    QTest::keyClick(&edit, Qt::Key_End);
    QTest::keyClicks(&edit, QStringLiteral("9"));           // a third decimal is refused
    QCOMPARE(edit.text(), QStringLiteral("1234567.89"));
    edit.clear();
    QTest::keyClicks(&edit, QStringLiteral("-12.5"));
    // The value is filled up to the two places of the amount, so typed -12.5 is held as -12.50.
    QCOMPARE(edit.value()->toString(), QStringLiteral("-12.50"));
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(&edit, &out);
    QCOMPARE(edit.text(), QStringLiteral("-12.50"));
    edit.clear();
    QTest::keyClicks(&edit, QStringLiteral("abc"));
    // Letters are refused and the edit stays empty. An empty edit has no value, which is not the
    // same as zero.
    QVERIFY(!edit.value());

    // The same edit can be switched to another kind: its places go from 2 to 10 and the picture
    // changes with them.
    SetCurrencyEditFormat(NumberPrice, &edit);
    QCOMPARE(edit.decimalPlaces(), 10);
    QCOMPARE(edit.displayFormat(), QStringLiteral("#.##########"));
}

void TestGridHelpers::activityIndicator()
{
    QWidget form;
    auto *spinner = new WaitSpinner(&form);
    // A child counts as visible only when its form is shown, so the check on isVisible() below
    // depends on this.
    form.show();
    ShowActivityIndicator(spinner, true);
    QVERIFY(spinner->isVisible());
    QVERIFY(spinner->isAnimating());
    // Switching off has to do both: hide the spinner and stop its animation.
    ShowActivityIndicator(spinner, false);
    QVERIFY(!spinner->isVisible());
    QVERIFY(!spinner->isAnimating());
}

void TestGridHelpers::sharedLook()
{
    DataGrid grid;
    const QString saved = Session().NoDataText;
    // With no text in the session the grid shows its built-in hint; a session text, set further
    // down, replaces it in the banded variant as well.
    EditSession().NoDataText.clear();
    ApplyGridStyles(&grid);
    QCOMPARE(grid.noDataText(), QStringLiteral("提示：当前没有可显示的数据！"));
    EditSession().NoDataText = QStringLiteral("无");
    ApplyBandedGridStyles(&grid);
    QCOMPARE(grid.noDataText(), QStringLiteral("无"));
    EditSession().NoDataText = saved;

    // sorting cleared and the first row focused
    MemTable t;
    t.setColumns({{QStringLiteral("n"), FieldType::Int32}});
    // Deliberately unsorted, so sorted order and table order differ: ascending, the top line is
    // the value 1, which is table row 1.
    for (int i : {3, 1, 2}) {
        t.append();
        t.setValue(t.recordCount() - 1, 0, i);
        t.post();
    }
    GridDefinition def;
    GridColumn c;
    c.field = QStringLiteral("n");
    def.columns = {c};
    grid.setDefinition(def);
    grid.setTable(&t);
    grid.sortByColumn(0, Qt::AscendingOrder);
    QCOMPARE(grid.gridModel()->tableRow(0), 1);
    ClearGridSortOrder(&grid);
    // Back in table order, the top line is table row 0 again, the value 3.
    QCOMPARE(grid.gridModel()->tableRow(0), 0);
    grid.resize(300, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // Moves away from the first row, otherwise the call below would have nothing to prove.
    grid.focusRow(2);
    FocusFirstGridRow(&grid);
    QCOMPARE(grid.focusedRow(), 0);
    QCOMPARE(grid.topRow(), 0);
    // The selection moves along with the focus and holds just that one row.
    QCOMPARE(grid.selectedRows(), std::vector<int>{0});
    // The table is declared after the grid and so is destroyed first. The grid must let go of it
    // here or it would keep a dangling pointer.
    grid.setTable(nullptr);
}

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestGridHelpers)
#include "test_grid_helpers.moc"
