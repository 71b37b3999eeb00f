// The report engine over our sample templates: band layout, page breaks,
// groups, totals, page variables, pictures and codes; golden pictures of the
// pages; PDF output with its text; script and unknown names never run.
#include "report_fixtures.h"

#include "core/number_utils.h"
#include "platform/report/report_engine.h"
#include "platform/report/report_prepared.h"
#include "tests/support/test_paths.h"

#include <QPdfDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace report;

namespace {

// Template files are read in place from the source tree, so the tests need that tree at run time;
// initTestCase() checks for it first.
QString sample(const QString &name)
{
    return TestSourceDir() + QStringLiteral("/resources/stage/Print_bak/") + name;
}

QString goldenDir()
{
    return TestSourceDir() + QStringLiteral("/tests/platform/report/golden");
}

// Function table handed to the engine so that amounts in a template can be written out in
// capitals. The tests build their expected text with the same AmtToCN(), so they check the
// template call and its argument, not the wording.
UserFunctions functions()
{
    UserFunctions f;
    // value(0) gives an invalid QVariant when the call has no argument, where a plain index would
    // run past the end of the list.
    f[QStringLiteral("amttocn")] = [](const QVariantList &a) { return QVariant(AmtToCN(toNumber(a.value(0)))); };
    return f;
}

// Texts of one page in item order.
QStringList pageTexts(const PreparedReport &r, int page)
{
    // Items without text, such as lines and pictures, are left out, so positions in the result do
    // not match positions in the page's item list.
    QStringList out;
    for (const PageItem &i : r.pages[size_t(page)].items)
        if (!i.text.isEmpty())
            out << i.text;
    return out;
}

QString itemText(const PreparedReport &r, int page, const QString &objectName)
{
    for (const PageItem &i : r.pages[size_t(page)].items)
        if (r.objects[size_t(i.object)].name == objectName)
            return i.text;
    return QStringLiteral("<none>");
}

// Counts printed items, not template objects. An object on a data band leaves one item for each
// row, so the tests use this as a row count, and 0 proves that an object was not printed on the
// page.
int itemCount(const PreparedReport &r, int page, const QString &objectName)
{
    int n = 0;
    for (const PageItem &i : r.pages[size_t(page)].items)
        n += r.objects[size_t(i.object)].name == objectName;
    return n;
}

struct Loaded {
    ReportEngine engine;
    std::shared_ptr<const PreparedReport> report;
};

} // namespace

// Each test loads a template into its own engine, binds fixture tables, prepares the report and
// inspects the resulting pages. The tables below are built once with the test object and shared
// between tests, so a test that needs other data makes a local table instead of editing them.
class TestReportRender : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before the other slots and skips them when it fails, so a missing sample
    // folder is reported once with a hint.
    void initTestCase();
    void contractListPages();
    void contractListCounterpart();
    void contractDetailGroups();
    void contractProducts();
    void productLabels();
    // Qt Test pairs this with golden() by the _data suffix and runs golden() once for each row it
    // adds.
    void golden_data();
    void golden();
    void scriptNeverRuns();
    void unreadableTemplate();
    void pdfKeepsText();
    void demoContractStyle();
    void demoReceiptStyle();

private:
    void prepare(ReportEngine &e, const QString &file, std::initializer_list<const MemTable *> sets);
    // A hundred rows make the list run over at least three pages, which the page break and page
    // footer checks depend on.
    MemTable m_list = reportfixtures::pactList(100);
    MemTable m_detail = reportfixtures::pactDetail();
    MemTable m_head = reportfixtures::pactHead();
    MemTable m_lines = reportfixtures::pactLines();
    MemTable m_goods = reportfixtures::goods();
};

void TestReportRender::initTestCase()
{
    QVERIFY2(QFile::exists(sample(QStringLiteral("Sample_pactlist.fr3"))), qPrintable(MissingTestPathsHint()));
}

// Loads a sample template and binds what it needs, but leaves the call to the engine's own
// prepare() to the test, which may want the error text.
void TestReportRender::prepare(ReportEngine &e, const QString &file, std::initializer_list<const MemTable *> sets)
{
    QString err;
    QVERIFY2(e.loadFromFile(sample(file), &err), qPrintable(err));
    // Tables are named by position, starting at 1: {&m_head, &m_lines} become frxDBDataset1 and
    // frxDBDataset2. The order in the call must therefore match the data set names used inside the
    // template.
    int n = 1;
    for (const MemTable *t : sets)
        e.setDataSet(QStringLiteral("frxDBDataset%1").arg(n++), t);
    e.setUserFunctions(functions());
    // The printed date is fixed so the pictures compare.
    e.setVariable(QStringLiteral("Date"), QDate(2024, 1, 2));
}

// Lays out the hundred-row list and compares each kind of printed total with a value computed
// again from m_list.
void TestReportRender::contractListPages()
{
    ReportEngine e;
    prepare(e, QStringLiteral("Sample_pactlist.fr3"), {&m_list});
    QString err;
    const auto r = e.prepare(&err);
    QVERIFY2(r, qPrintable(err));
    const int pages = r->pageCount();
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
    // Every row is printed once, in order, numbered by Line#.
    int rows = 0;
    for (int p = 0; p < pages; ++p)
        rows += itemCount(*r, p, QStringLiteral("Cell2"));
    QCOMPARE(rows, 100);
    QCOMPARE(itemText(*r, 0, QStringLiteral("Cell1")), QStringLiteral("1"));
    QCOMPARE(itemText(*r, 0, QStringLiteral("Cell5")), QStringLiteral("2023-01-01"));
    // Page numbers and the total are known on the first page.
    QCOMPARE(itemText(*r, 0, QStringLiteral("PageNo")), QStringLiteral("第 1 页 / 共 %1 页").arg(pages));
    // One arg() call fills both %1 places, which is right here because on the last page the page
    // number equals the page count.
    QCOMPARE(itemText(*r, pages - 1, QStringLiteral("PageNo")), QStringLiteral("第 %1 页 / 共 %1 页").arg(pages));
    // The page footer sums the rows of its own page.
    double pageSum = 0;
    // The first page starts at row 0, so its row count alone tells which table rows its footer has
    // to add up.
    const int firstPageRows = itemCount(*r, 0, QStringLiteral("Cell2"));
    for (int i = 0; i < firstPageRows; ++i)
        pageSum += m_list.floatValue(i, m_list.findColumn(u"amt"));
    QCOMPARE(itemText(*r, 0, QStringLiteral("PageSum")), QStringLiteral("本页合计：") + formatFloat(QStringLiteral("#,##0.00"), pageSum));
    // The footer after the last row: count, sum, capital writing.
    double total = 0;
    for (int i = 0; i < 100; ++i)
        total += m_list.floatValue(i, m_list.findColumn(u"amt"));
    // The texts are joined with a bar so that two neighbouring items cannot run together into a
    // match that no single item contains.
    const QString last = pageTexts(*r, pages - 1).join(u'|');
    QVERIFY2(last.contains(QStringLiteral("合计：100 份")), qPrintable(last));
    QVERIFY2(last.contains(formatFloat(QStringLiteral("#,##0.00"), total)), qPrintable(last));
    QVERIFY2(last.contains(AmtToCN(total)), qPrintable(last));
    // Pictures from the blob column: rows 0, 3, 6 ... have one.
    int pictures = 0;
    for (const PageItem &i : r->pages[0].items)
        pictures += r->objects[size_t(i.object)].kind == CompiledObject::Picture && i.image >= 0;
    // This is the row count divided by three, rounded up: 3 rows hold one picture (row 0), 4 rows
    // hold two (rows 0 and 3).
    QCOMPARE(pictures, (firstPageRows + 2) / 3);
    // Every row is ruled across its whole width, the picture column too:
    // its framed cells join up from the left edge to the right one.
    const auto &first = r->pages[0];
    for (const PageItem &row : first.items) {
        // Cell1 is printed once per row, so its item serves as the marker for the row's top and
        // left edge.
        if (r->objects[size_t(row.object)].name != u"Cell1")
            continue;
        std::vector<std::pair<double, double>> spans;
        for (const PageItem &i : first.items) {
            const CompiledObject &o = r->objects[size_t(i.object)];
            // An object counts as ruled only when both bits of the mask 12 are set in its frame.
            // It belongs to this row when its top lies within half a pixel of the row's top.
            if ((o.frameTyp & 12) == 12 && qAbs(i.rect.top() - row.rect.top()) < 0.5)
                spans.emplace_back(i.rect.left(), i.rect.right());
        }
        // The sweep below goes through the spans once, so they must be ordered by left edge. With
        // (100,200) before (0,100) and a start at 0, the first span would be skipped as out of
        // reach and the result would stop at 100 instead of 200.
        std::sort(spans.begin(), spans.end());
        double reach = row.rect.left();
        // The covered stretch grows only through spans that begin inside it or within half a pixel
        // of its end. After a wider gap the later spans no longer count, so reach stays at the gap
        // and the check below fails.
        for (const auto &[from, to] : spans)
            if (from <= reach + 0.5)
                reach = std::max(reach, to);
        QVERIFY2(reach >= row.rect.left() + 718,
                 qPrintable(QStringLiteral("row at %1 ruled to %2").arg(row.rect.top()).arg(reach)));
    }
    // Nothing below the bottom margin.
    for (int p = 0; p < pages; ++p)
        for (const PageItem &i : r->pages[size_t(p)].items)
            QVERIFY(i.rect.bottom() <= r->pages[size_t(p)].size.height() - 10 * kReportPxPerMm + 0.5);
}

void TestReportRender::contractListCounterpart()
{
    // a paying contract has no party A: its supplier (party B) is printed
    MemTable list = reportfixtures::pactList(3, false);
    // The column index is kept because it serves both to clear the field and to read the expected
    // names of the other rows.
    const int j = list.findColumn(u"by_jcompany");
    // Only the middle of the three rows loses its party A. The rows around it must still print
    // their own, which shows that the choice is made row by row.
    list.moveTo(1);
    list.edit();
    list.field(j).clear();
    list.post();
    ReportEngine e;
    prepare(e, QStringLiteral("Sample_pactlist.fr3"), {&list});
    const auto r = e.prepare();
    QVERIFY(r);
    QStringList shown;
    // Items come in print order, so the collected names line up with table rows 0, 1 and 2.
    for (const PageItem &i : r->pages[0].items)
        if (r->objects[size_t(i.object)].name == u"Cell4")
            shown << i.text;
    QCOMPARE(shown, (QStringList{list.text(0, j), QStringLiteral("演示科技有限公司"), list.text(2, j)}));
}

void TestReportRender::contractDetailGroups()
{
    ReportEngine e;
    prepare(e, QStringLiteral("Sample_pactdetail.fr3"), {&m_detail});
    const auto r = e.prepare();
    QVERIFY(r);
    // One contract a page (the group starts a new page).
    QCOMPARE(r->pageCount(), 2);
    // The five detail rows split into three for the first contract and two for the second, one
    // LCell1 item each.
    QCOMPARE(itemCount(*r, 0, QStringLiteral("LCell1")), 3);
    QCOMPARE(itemCount(*r, 1, QStringLiteral("LCell1")), 2);
    QCOMPARE(itemText(*r, 1, QStringLiteral("Val0")), QStringLiteral("HT2023-11"));
    // Group totals cover their own contract only: 1000.25 + 2*2000.25 + 3*3000.25
    QCOMPARE(itemText(*r, 0, QStringLiteral("GSum2")), QStringLiteral("14,001.50"));
    // The second group starts again from zero. A total carried over from the first page would read
    // 19,002.25 here.
    QCOMPARE(itemText(*r, 1, QStringLiteral("GSum2")), QStringLiteral("5,000.75"));
    QCOMPARE(itemText(*r, 0, QStringLiteral("GSum1")), QStringLiteral("合计（大写）：") + AmtToCN(14001.5));
    QCOMPARE(itemText(*r, 0, QStringLiteral("LCell5")), QStringLiteral("1.00"));
    // The long product name makes its band taller than the others.
    std::vector<double> heights;
    for (const PageItem &i : r->pages[0].items)
        if (r->objects[size_t(i.object)].name == u"LCell2")
            heights.push_back(i.rect.height());
    // This also guards the indexes below, because a failed comparison leaves the test at once.
    QCOMPARE(int(heights.size()), 3);
    QVERIFY(heights[1] > heights[0]);
    // The stored logo is decoded; the QR code carries the contract number.
    bool logo = false;
    // The order of the conditions matters: image is negative for an item without a picture, and
    // must be ruled out before it is used as an index into the report's images.
    for (const PageItem &i : r->pages[0].items)
        logo |= r->objects[size_t(i.object)].name == u"Logo" && i.image >= 0 && !r->images[size_t(i.image)].isNull();
    QVERIFY(logo);
    // The item's text is what the code encodes, so it is compared directly without reading the
    // drawn squares.
    QCOMPARE(itemText(*r, 0, QStringLiteral("QR1")), QStringLiteral("HT2023-10"));
}

void TestReportRender::contractProducts()
{
    ReportEngine e;
    // The head table must come first, since its place in the list makes it frxDBDataset1 and the
    // lines frxDBDataset2.
    prepare(e, QStringLiteral("Sample_pactgoods.fr3"), {&m_head, &m_lines});
    const auto r = e.prepare();
    QVERIFY(r);
    QCOMPARE(r->pageCount(), 1);
    QCOMPARE(itemText(*r, 0, QStringLiteral("HVal0")), QStringLiteral("HT2023-00007"));
    QCOMPARE(itemCount(*r, 0, QStringLiteral("CCell1")), 4);
    QCOMPARE(itemText(*r, 0, QStringLiteral("Sum1")), QStringLiteral("合计：共 4 项"));
    // The quantities of the four lines, 2 + 3 + 4 + 5, add up to 14.
    QCOMPARE(itemText(*r, 0, QStringLiteral("Sum2")), QStringLiteral("14"));
    // 2*10.5 + 3*21 + 4*31.5 + 5*42 = 420
    QCOMPARE(itemText(*r, 0, QStringLiteral("Sum3")), QStringLiteral("420.00"));
    QCOMPARE(itemText(*r, 0, QStringLiteral("Sum4")), QStringLiteral("金额大写：") + AmtToCN(420.0));

    // Many lines: the column header is printed again on every page.
    MemTable many = reportfixtures::pactLines(120);
    ReportEngine e2;
    prepare(e2, QStringLiteral("Sample_pactgoods.fr3"), {&m_head, &many});
    const auto r2 = e2.prepare();
    QVERIFY(r2->pageCount() >= 3);
    for (int p = 0; p < r2->pageCount(); ++p)
        QCOMPARE(itemCount(*r2, p, QStringLiteral("CHead1")), 1);
    QCOMPARE(itemCount(*r2, 1, QStringLiteral("HVal0")), 0);   // the title only once
}

void TestReportRender::productLabels()
{
    ReportEngine e;
    prepare(e, QStringLiteral("Sample_barcode.fr3"), {&m_goods});
    const auto r = e.prepare();
    QVERIFY(r);
    QCOMPARE(r->pageCount(), 2);
    // Page sizes are held in report pixels. Dividing by the pixels per millimetre gives the label
    // width back, and rounding takes up the remaining fraction.
    QCOMPARE(qRound(r->pages[0].size.width() / kReportPxPerMm), 70);
    QCOMPARE(itemText(*r, 0, QStringLiteral("BarCode1")), QStringLiteral("6901234567892"));
    // No bar code number: the product number stands in.
    QCOMPARE(itemText(*r, 1, QStringLiteral("BarCode1")), QStringLiteral("CP0002"));
    QCOMPARE(itemText(*r, 1, QStringLiteral("Price1")), QStringLiteral("售价：￥1,280.00"));
}

// Page numbers count from 0, and -1 stands for the last page, whose number is known only after
// golden() has prepared the report. A template added here also needs its branch in golden(), or it
// is bound to the goods table.
void TestReportRender::golden_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("page");
    QTest::newRow("contract list p1") << "Sample_pactlist.fr3" << 0;
    QTest::newRow("contract list last") << "Sample_pactlist.fr3" << -1;
    QTest::newRow("contract detail") << "Sample_pactdetail.fr3" << 0;
    QTest::newRow("contract products") << "Sample_pactgoods.fr3" << 0;
    QTest::newRow("product label") << "Sample_barcode.fr3" << 0;
}

// Renders one page and compares it with a stored picture. REPORT_GOLDEN_UPDATE=1 stores the new
// rendering instead of comparing.
void TestReportRender::golden()
{
    QFETCH(QString, file);
    QFETCH(int, page);
    ReportEngine e;
    if (file == u"Sample_pactlist.fr3")
        prepare(e, file, {&m_list});
    else if (file == u"Sample_pactdetail.fr3")
        prepare(e, file, {&m_detail});
    else if (file == u"Sample_pactgoods.fr3")
        prepare(e, file, {&m_head, &m_lines});
    else
        prepare(e, file, {&m_goods});
    const auto r = e.prepare();
    QVERIFY(r);
    // This has to happen before rendering and naming the picture, as both use the final page
    // number.
    if (page < 0)
        page = r->pageCount() - 1;
    const QImage img = r->renderPage(page, 96);
    // Page 0 gives Sample_pactlist.png and a later page Sample_pactlist_last.png, so the first and
    // last page of one template do not overwrite each other.
    const QString name = QFileInfo(file).completeBaseName() + (page ? QStringLiteral("_last") : QString()) + QStringLiteral(".png");
    const QString goldenPath = goldenDir() + u'/' + name;
    // The copy is saved before the comparison, so the picture of a failing page is there to look
    // at too.
    if (!qEnvironmentVariableIsEmpty("SCREENSHOT_DIR"))
        img.save(qEnvironmentVariable("SCREENSHOT_DIR") + u'/' + name);
    // The skip ends this data row before the comparison, so a run that writes pictures shows up as
    // skipped and not as passed.
    if (qEnvironmentVariableIntValue("REPORT_GOLDEN_UPDATE") == 1) {
        QDir().mkpath(goldenDir());
        QVERIFY(img.save(goldenPath));
        QSKIP("golden picture written");
    }
    QImage want(goldenPath);
    QVERIFY2(!want.isNull(), qPrintable(QStringLiteral("no golden picture %1 (REPORT_GOLDEN_UPDATE=1 writes it)").arg(goldenPath)));
    // A loaded PNG can have another pixel layout. The loop reads each line as 32-bit QRgb values,
    // so the format is settled first.
    want = want.convertToFormat(QImage::Format_RGB32);
    // The loop uses the width and height of img for both pictures, so equal sizes are a
    // precondition for reading want.
    QCOMPARE(img.size(), want.size());
    // Font rasterising differs a little between machines: allow a few pixels.
    qint64 differing = 0;
    for (int y = 0; y < img.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(want.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // The distance between two pixels is that of their worst colour channel. Red 200
            // against 140 differs by 60 and is tolerated, while 200 against 130 differs by 70 and
            // counts.
            const int d = std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                                    std::abs(qBlue(a[x]) - qBlue(b[x]))});
            differing += d > 64;
        }
    }
    // The pixel count is computed in 64 bits. Under the limit below, a picture of 1000 by 1000
    // pixels may have at most 3999 differing ones.
    const double share = double(differing) / (qint64(img.width()) * img.height());
    QVERIFY2(share < 0.004, qPrintable(QStringLiteral("%1 of the pixels differ").arg(share)));
}

void TestReportRender::scriptNeverRuns()
{
    // The template carries several probes: a script with a print handler for Memo1, a call to an
    // unknown function, a reference to another object's property, and an object of a class the
    // engine does not draw. The plain sum [1+1] shows that ordinary expressions still work beside
    // them.
    const QByteArray t = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport ScriptLanguage="PascalScript" ScriptText.Text="procedure Memo1OnBeforePrint(Sender: TfrxComponent);&#13;&#10;begin&#13;&#10;  Memo1.Text := 'hacked';&#13;&#10;end;&#13;&#10;begin&#13;&#10;end.">
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297">
    <TfrxReportTitle Name="ReportTitle1" Top="0" Height="60">
      <TfrxMemoView Name="Memo1" Left="0" Top="0" Width="300" Height="20" OnBeforePrint="Memo1OnBeforePrint" Text="[DeleteFile('C:\x.txt')] ok"/>
      <TfrxMemoView Name="Memo2" Left="0" Top="20" Width="300" Height="20" Text="[Memo1.Text] [1+1]"/>
      <TfrxGaugeView Name="Gauge1" Left="0" Top="40" Width="10" Height="10"/>
    </TfrxReportTitle>
  </TfrxReportPage>
</TfrxReport>)";
    ReportEngine e;
    // Loading has to succeed despite the script and the unknown class. They are reported in the
    // log of the prepared report, not as a load error.
    QVERIFY(e.loadFromData(t));
    const auto r = e.prepare();
    QVERIFY(r);
    // An expression that cannot be evaluated stays as it was written, and the text after it is
    // kept. Had the handler run, the text would be "hacked". The doubled backslash is C++ escaping
    // for the single one in the raw string above.
    QCOMPARE(itemText(*r, 0, QStringLiteral("Memo1")), QStringLiteral("[DeleteFile('C:\\x.txt')] ok"));
    // Each bracket is treated on its own: the unresolved one stays as text while [1+1] beside it
    // becomes 2.
    QCOMPARE(itemText(*r, 0, QStringLiteral("Memo2")), QStringLiteral("[Memo1.Text] 2"));
    const QString log = r->log.join(u'\n');
    QVERIFY2(log.contains(QStringLiteral("脚本代码未执行")), qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("DeleteFile")), qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("TfrxGaugeView")), qPrintable(log));
}

void TestReportRender::unreadableTemplate()
{
    ReportEngine e;
    QString err;
    QVERIFY(!e.loadFromFile(QStringLiteral("/nonexistent/x.fr3"), &err));
    QVERIFY(!err.isEmpty());
    // After a failed load there is nothing to lay out, so prepare() returns null.
    QVERIFY(!e.prepare(&err));
    QVERIFY(!err.isEmpty());
    // The page element is never closed, so the XML parser gives up. The message must contain the
    // word for "line", so that the place in the template can be found.
    QVERIFY(!e.loadFromData("<TfrxReport><TfrxReportPage></TfrxReport>", &err));
    QVERIFY2(err.contains(QStringLiteral("行")), qPrintable(err));
    QVERIFY(!e.prepare());
}

void TestReportRender::pdfKeepsText()
{
    ReportEngine e;
    prepare(e, QStringLiteral("Sample_pactlist.fr3"), {&m_list});
    const auto r = e.prepare();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.pdf"));
    QString err;
    QVERIFY2(exportPdf(*r, path, QStringLiteral("合同列表"), &err), qPrintable(err));
    // The file is read back through Qt's PDF reader. Finding the words this way shows that they
    // were written as text and not only painted as shapes.
    QPdfDocument pdf;
    QCOMPARE(pdf.load(path), QPdfDocument::Error::None);
    QCOMPARE(pdf.pageCount(), r->pageCount());
    const QString text = pdf.getAllText(0).text();
    QVERIFY2(text.contains(QStringLiteral("合同列表")), qPrintable(text.left(200)));
    QVERIFY2(text.contains(QStringLiteral("HT2023-00001")), qPrintable(text.left(200)));
    const QSizeF pt = pdf.pagePointSize(0);
    // A4 in points: 210 / 25.4 * 72 = 595.3 and 297 / 25.4 * 72 = 841.9, with two points of
    // tolerance for rounding.
    QVERIFY(std::abs(pt.width() - 595.3) < 2 && std::abs(pt.height() - 841.9) < 2);
}

namespace {

QString demoStyle(const QString &name)
{
    return TestSourceDir() + QStringLiteral("/devserver/demo/print/") + name;
}

// Pages for a person to look at, when SCREENSHOT_DIR names a folder.
void savePages(const PreparedReport &r, const QString &stem)
{
    const QString dir = qEnvironmentVariable("SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    // At most the first three pages are saved, with file names counting from 1.
    for (int p = 0; p < std::min(r.pageCount(), 3); ++p)
        r.renderPage(p, 96).save(QStringLiteral("%1/%2_%3.png").arg(dir, stem).arg(p + 1));
}

// Items of one object over the whole report, in page and then item order, so for an object on a
// data band index i is table row i. The pointers lead into r and are valid only while it exists.
std::vector<const PageItem *> itemsOf(const PreparedReport &r, const QString &objectName)
{
    std::vector<const PageItem *> out;
    for (const PreparedPage &p : r.pages)
        for (const PageItem &i : p.items)
            if (r.objects[size_t(i.object)].name == objectName)
                out.push_back(&i);
    return out;
}

} // namespace

void TestReportRender::demoContractStyle()
{
    // The server's older contract style: a head table, clauses in rich text,
    // the product lines in a subreport with a highlight on large amounts.
    MemTable lines = reportfixtures::pactLines(40);
    ReportEngine e;
    QString err;
    // This style lies outside the samples folder, so the test loads it and names its data sets
    // itself instead of going through prepare().
    QVERIFY2(e.loadFromFile(demoStyle(QStringLiteral("contract_standard.xml")), &err), qPrintable(err));
    e.setDataSet(QStringLiteral("frxDBDataset1"), &m_head);
    e.setDataSet(QStringLiteral("frxDBDataset2"), &lines);
    e.setUserFunctions(functions());
    const auto r = e.prepare(&err);
    QVERIFY2(r, qPrintable(err));
    savePages(*r, QStringLiteral("contract_standard"));
    // The engine logs what it could not run or draw, as scriptNeverRuns() shows, so an empty log
    // means that nothing in this style was reported.
    QVERIFY2(r->log.isEmpty(), qPrintable(r->log.join(u'\n')));
    QVERIFY(r->pageCount() >= 2);
    QCOMPARE(itemText(*r, 0, QStringLiteral("HC12")), QStringLiteral("HT2023-00007"));
    QCOMPARE(itemText(*r, 0, QStringLiteral("HC42")), QStringLiteral("8,888.00"));
    QCOMPARE(itemText(*r, 0, QStringLiteral("HC44")), AmtToCN(8888.0));
    QCOMPARE(itemCount(*r, 0, QStringLiteral("HC23")), 0);   // under the name's span
    const auto clauses = itemsOf(*r, QStringLiteral("Clauses"));
    // Exactly one item is expected, and the check also makes clauses[0] below valid.
    QCOMPARE(clauses.size(), size_t(1));
    // Rich text is checked through the item's html. The contract number comes from the head table,
    // so finding it shows that fields inside the clauses were filled in.
    QVERIFY(clauses[0]->html.contains(u"HT2023-00007"));
    QVERIFY(clauses[0]->html.contains(u"办公设备采购合同"));
    // every line once, over the pages, the sum at the end
    const auto codes = itemsOf(*r, QStringLiteral("LV1"));
    QCOMPARE(codes.size(), size_t(40));
    QCOMPARE(codes.back()->text, QStringLiteral("BG040"));
    // the sum of (i + 2) * 10.5 * (i + 1) for i = 0..39
    QCOMPARE(itemText(*r, r->pageCount() - 1, QStringLiteral("LFSum")), QStringLiteral("241,080.00"));
    const auto amounts = itemsOf(*r, QStringLiteral("LV7"));
    // A highlight of -1 means that none applied. The first line amounts to only 2 * 10.5 * 1 = 21.
    QCOMPARE(amounts[0]->highlight, qint8(-1));
    QCOMPARE(amounts[30]->highlight, qint8(0));   // 32 * 10.5 * 31 = 10416
    QCOMPARE(itemCount(*r, r->pageCount() - 1, QStringLiteral("SignJ")), 1);
    QCOMPARE(itemText(*r, 0, QStringLiteral("PageNo")), QStringLiteral("第 1 页 / 共 %1 页").arg(r->pageCount()));
}

void TestReportRender::demoReceiptStyle()
{
    // The server's older receipt style: two parts per contract row.
    ReportEngine e;
    QString err;
    QVERIFY2(e.loadFromFile(demoStyle(QStringLiteral("receipt_standard.xml")), &err), qPrintable(err));
    MemTable list = reportfixtures::pactList(7, false);
    e.setDataSet(QStringLiteral("frxDBDataset1"), &list);
    e.setUserFunctions(functions());
    const auto r = e.prepare(&err);
    QVERIFY2(r, qPrintable(err));
    savePages(*r, QStringLiteral("receipt_standard"));
    QCOMPARE(r->pageCount(), 2);
    // Both parts of a receipt are printed from the same row, so the same index in the two lists
    // means the same contract.
    const auto codes1 = itemsOf(*r, QStringLiteral("P1V0")), codes2 = itemsOf(*r, QStringLiteral("P2V0"));
    QCOMPARE(codes1.size(), size_t(7));
    QCOMPARE(codes2.size(), size_t(7));
    QCOMPARE(codes2[3]->text, QStringLiteral("HT2023-00004"));
    QCOMPARE(itemsOf(*r, QStringLiteral("P2V4"))[1]->text, AmtToCN(7919.5));
    // a contract without an amount shows it greyed
    QCOMPARE(itemsOf(*r, QStringLiteral("P1V3"))[0]->highlight, qint8(0));
    // The second contract has an amount, the 7919.5 checked above, so its cell keeps the normal
    // look.
    QCOMPARE(itemsOf(*r, QStringLiteral("P1V3"))[1]->highlight, qint8(-1));
}

// The macro supplies main() with the application object that fonts and painting need. The include
// after it brings in the moc output, which is needed here because the Q_OBJECT class is declared
// in a source file.
QTEST_MAIN(TestReportRender)
#include "test_report_render.moc"
