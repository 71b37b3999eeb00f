// The engine's less common template content: table objects, highlight
// conditions, pages in columns, subreports and rich text; laying out only the
// first pages, and the preview that lays out the rest behind page 1.
#include "platform/data/memtable.h"
#include "platform/report/report_engine.h"
#include "platform/report/report_preview.h"
#include "platform/report/report_prepared.h"
#include "platform/report/report_rtf.h"
#include "tests/support/screenshot.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace report;

namespace {

// Rows "n1".."nN" with amounts 10, 20, ... and a kind changing every 5 rows.
MemTable rows(int n)
{
    MemTable t;
    // currency amounts and integer kinds let the tests check sums and conditions, while the names
    // show which row was printed.
    t.setColumns({{"name", FieldType::WideString, 50}, {"amt", FieldType::Currency}, {"kind", FieldType::Int32}});
    for (int i = 0; i < n; ++i) {
        t.append();
        t.field(u"name").setValue(QStringLiteral("n%1").arg(i + 1));
        t.field(u"amt").setValue(double((i + 1) * 10));
        // Integer division: rows 1 to 5 get kind 0, rows 6 to 10 get kind 1.
        t.field(u"kind").setValue(i / 5);
        t.post();
    }
    // Puts the table back on its first row, wherever the appending left it.
    t.first();
    return t;
}

// A template with one page holding `bands`, page attributes `pageAttrs`, and
// further pages `more`.
QByteArray templ(const QString &bands, const QString &pageAttrs = QString(), const QString &more = QString())
{
    // The arguments fill the page attributes first and the bands second, unlike the parameter
    // order. One arg() call with all three replaces them in a single pass, so a percent sign in
    // the inserted text is not taken for a placeholder. Both data sets are declared even when a
    // test sets only one.
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.0">
<Datasets><item DataSet="frxDBDataset1" DataSetName="frxDBDataset1"/><item DataSet="frxDBDataset2" DataSetName="frxDBDataset2"/></Datasets>
<TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10" %1>
%2
</TfrxReportPage>
%3
</TfrxReport>)")
        .arg(pageAttrs, bands, more)
        .toUtf8();
}

// Keeps the engine beside its result, so that a test can call prepare() on the same engine again,
// as tooManyObjects() does.
struct Run {
    ReportEngine engine;
    std::shared_ptr<const PreparedReport> report;
};

// The tables are bound by position: the first becomes frxDBDataset1, the second frxDBDataset2.
// They are passed by pointer, so the caller's tables must live for as long as the engine may lay
// out from them.
std::unique_ptr<Run> run(const QByteArray &t, std::initializer_list<const MemTable *> sets, ReportEngine::PrepareOptions o = {})
{
    auto r = std::make_unique<Run>();
    QString err;
    // A load error is only written to the test output. The run goes on, and callers must check
    // report, which is null when the layout failed.
    if (!r->engine.loadFromData(t, &err))
        qWarning() << err;
    int n = 1;
    for (const MemTable *s : sets)
        r->engine.setDataSet(QStringLiteral("frxDBDataset%1").arg(n++), s);
    r->report = r->engine.prepare(&err, o);
    return r;
}

// item points into the report's own pages, so a Placed may be used only while that report is
// alive; the page, rectangle and text are copies.
struct Placed {
    int page;
    QRectF rect;
    QString text;
    const PageItem *item;
};

// Returns one entry for each time the object was printed, in page order and then in the order of
// the page's items. For a memo in a data band, entry k is therefore the row k + 1, unless some
// rows printed nothing.
std::vector<Placed> itemsNamed(const PreparedReport &r, const QString &name)
{
    std::vector<Placed> out;
    for (size_t p = 0; p < r.pages.size(); ++p)
        for (const PageItem &i : r.pages[p].items)
            if (r.objects[size_t(i.object)].name == name)
                out.push_back({int(p), i.rect, i.text, &i});
    return out;
}

// The stream a rich-text object stores: the property name, a length, the RTF.
QByteArray richStream(const QByteArray &rtf)
{
    // The length is given because the bytes are binary: one length byte (8), the eight letters of
    // RichEdit and the 0x0A marker make 10.
    QByteArray s("\x08RichEdit\x0A", 10);
    const quint32 n = quint32(rtf.size());
    for (int i = 0; i < 4; ++i)
        s += char((n >> (8 * i)) & 0xFF);
    return s + rtf;
}

// A list of data set 1's names, a page footer with `pageNo`.
QString pagedList(const QString &pageNo)
{
    // The quotes around the field name are written as &quot; because they stand inside an XML
    // attribute.
    return QStringLiteral(R"(
<TfrxPageFooter Name="PF" Top="200" Height="20"><TfrxMemoView Name="PageNo" Width="200" Height="18" Text="%1"/></TfrxPageFooter>
<TfrxMasterData Name="MasterData1" Top="20" Height="20" DataSet="frxDBDataset1" DataSetName="frxDBDataset1">
 <TfrxMemoView Name="Row" Width="80" Height="18" Text="[frxDBDataset1.&quot;name&quot;]"/>
</TfrxMasterData>)")
        .arg(pageNo);
}

// Whether page 1 has a pixel of the colour inside the box.
bool paintedIn(const PreparedReport &r, const QRectF &box, const std::function<bool(QColor)> &colour)
{
    // At 96 dpi an image pixel is as large as a report pixel, so an item's rectangle can be used
    // on the image without scaling. Only page 1 is drawn, so the box must belong to an item on
    // that page.
    const QImage img = r.renderPage(0, 96);
    const QRect b = box.toAlignedRect();
    for (int y = b.top(); y < b.bottom(); ++y)
        for (int x = b.left(); x < b.right(); ++x)
            if (colour(QColor(img.pixel(x, y))))
                return true;
    return false;
}

// The corner of the printable area, from the 10 mm margins that templ() writes. Item rectangles
// are measured from the edge of the paper, so the expected positions start here.
const double kLeft = 10 * kReportPxPerMm, kTop = 10 * kReportPxPerMm;

} // namespace

// The tests share no members: each builds its own template and tables, runs the engine and reads
// the placed items, so they can run alone or in any order.
class TestReportObjects : public QObject {
    Q_OBJECT
private slots:
    void tableCells();
    void highlights_data();
    void highlights();
    void columns();
    void subreport();
    void subreportMissingPage();
    void rtf_data();
    void rtf();
    void richObjectEvaluates();
    void firstPagesOnly();
    void cancelled();
    void previewCompletesBehindFirstPage();
    void pageBackground();
    void gb18030Template();
    void tooManyObjects();
    void extremeNumbers_data();
    void extremeNumbers();
};

void TestReportObjects::tableCells()
{
    // 3 columns (50, 60, 70) and 2 rows (20, 30); A1 spans two columns, C1 two rows.
    const QString bands = QStringLiteral(R"(
<TfrxMasterData Name="MasterData1" Top="20" Height="60" DataSet="frxDBDataset1" DataSetName="frxDBDataset1">
 <TfrxTableObject Name="Table1" Left="5" Top="4">
  <TfrxTableColumn Name="C1" Width="50"/><TfrxTableColumn Name="C2" Width="60"/><TfrxTableColumn Name="C3" Width="70"/>
  <TfrxTableRow Name="R1" Height="20">
   <TfrxTableCell Name="A1" ColSpan="2" Text="[frxDBDataset1.&quot;name&quot;]"/><TfrxTableCell Name="B1" Text="hidden"/>
   <TfrxTableCell Name="T1" RowSpan="2" Text="tall"/>
  </TfrxTableRow>
  <TfrxTableRow Name="R2" Height="30">
   <TfrxTableCell Name="A2" Text="[frxDBDataset1.&quot;amt&quot;]" HAlign="haRight" Frame.Typ="15"/><TfrxTableCell Name="B2" Text="b2"/>
   <TfrxTableCell Name="T2" Text="under the span"/>
  </TfrxTableRow>
 </TfrxTableObject>
</TfrxMasterData>)");
    // Two records print the band, and with it the whole table, twice.
    MemTable data = rows(2);
    auto r = run(templ(bands), {&data});
    QVERIFY(r->report);
    const auto a1 = itemsNamed(*r->report, QStringLiteral("A1"));
    QCOMPARE(a1.size(), size_t(2));
    QCOMPARE(a1[0].text, QStringLiteral("n1"));
    QCOMPARE(a1[1].text, QStringLiteral("n2"));
    // A1 spans the first two columns, so it is 50 + 60 = 110 wide. The band's own Top of 20 does
    // not count: the first band starts at the top margin, and only offsets inside it are added.
    QCOMPARE(a1[0].rect, QRectF(kLeft + 5, kTop + 4, 110, 20));
    // T1 starts after the two columns, at 5 + 110 = 115, and its height covers both rows: 20 + 30
    // = 50.
    QCOMPARE(itemsNamed(*r->report, QStringLiteral("T1"))[0].rect, QRectF(kLeft + 115, kTop + 4, 70, 50));
    // The second record's band starts 60 lower. In it, the second table row lies at 4 + 20 = 24.
    QCOMPARE(itemsNamed(*r->report, QStringLiteral("A2"))[1].rect, QRectF(kLeft + 5, kTop + 60 + 24, 50, 30));
    QCOMPARE(itemsNamed(*r->report, QStringLiteral("A2"))[1].text, QStringLiteral("20"));
    QCOMPARE(itemsNamed(*r->report, QStringLiteral("B2"))[0].rect, QRectF(kLeft + 55, kTop + 24, 60, 30));
    // cells under a span are not printed
    QVERIFY(itemsNamed(*r->report, QStringLiteral("B1")).empty());
    QVERIFY(itemsNamed(*r->report, QStringLiteral("T2")).empty());
    // An empty log means that every expression in the cells could be computed.
    QVERIFY(r->report->log.isEmpty());
}

void TestReportObjects::highlights_data()
{
    QTest::addColumn<QString>("attrs");
    QTest::addColumn<QString>("children");
    // The number is the position of the highlight that applies in the object's list of highlights.
    QTest::addColumn<QList<int>>("expected");   // highlight per row, -1 none
    QTest::addColumn<bool>("logged");
    // The amounts are 10, 20, 30 and 40, so only the last two rows exceed 20. Value stands for the
    // memo's own value.
    QTest::newRow("attributes on Value") << R"(Highlight.Condition="&lt;Value&gt; &gt; 20" Highlight.Font.Color="255")"
                                         << "" << QList<int>{-1, -1, 0, 0} << false;
    // The condition reads a field the memo does not show; kind is 0 for the first five rows and so
    // for all four here.
    QTest::newRow("field in the condition") << R"(Highlight.Condition="&lt;frxDBDataset1.&quot;kind&quot;&gt; = 0")"
                                            << "" << QList<int>{0, 0, 0, 0} << false;
    // 10 meets both conditions and takes the first, 20 and 30 meet only the second, and 40 meets
    // neither.
    QTest::newRow("list, first that holds")
        << "" << R"(<Highlights><item Condition="Value &lt; 15" Fill.BackColor="65535"/><item Condition="Value &lt; 35" Font.Style="1"/></Highlights>)"
        << QList<int>{0, 1, 1, -1} << false;
    // The raw string needs the x delimiter because the text itself contains a parenthesis followed
    // by a quote, which would end a plain one. A condition that cannot be evaluated counts as not
    // met and is logged.
    QTest::newRow("script is not run") << R"x(Highlight.Condition="ShowMessage('x')")x" << "" << QList<int>{-1, -1, -1, -1}
                                       << true;
    // Only the row with 30 is hidden, so it prints no Amt item.
    QTest::newRow("hiding highlight") << R"(Highlight.Condition="Value = 30" Highlight.Visible="False")" << ""
                                      << QList<int>{-1, -1, -2, -1} << false;
}

void TestReportObjects::highlights()
{
    QFETCH(QString, attrs);
    QFETCH(QString, children);
    QFETCH(QList<int>, expected);
    QFETCH(bool, logged);
    // The second memo has no highlight and prints on every row, so it marks where each row lies
    // even when Amt is hidden.
    const QString bands = QStringLiteral(R"(
<TfrxMasterData Name="MasterData1" Top="20" Height="20" DataSet="frxDBDataset1" DataSetName="frxDBDataset1">
 <TfrxMemoView Name="Amt" Left="0" Top="0" Width="80" Height="18" Text="[frxDBDataset1.&quot;amt&quot;]" %1>%2</TfrxMemoView>
 <TfrxMemoView Name="Name" Left="90" Top="0" Width="80" Height="18" Text="[frxDBDataset1.&quot;name&quot;]"/>
</TfrxMasterData>)")
                              .arg(attrs, children);
    MemTable data = rows(4);
    auto r = run(templ(bands), {&data});
    QVERIFY(r->report);
    const auto amt = itemsNamed(*r->report, QStringLiteral("Amt"));
    const auto names = itemsNamed(*r->report, QStringLiteral("Name"));
    // Without four names the loop below would compare too few rows.
    QCOMPARE(names.size(), size_t(4));
    QList<int> got;
    // a highlight that hides leaves no item: -2
    for (const Placed &n : names) {
        // Starts as hidden and is replaced only if an Amt item lies at the same height as this
        // row's name.
        int h = -2;
        for (const Placed &a : amt)
            if (qFuzzyCompare(a.rect.top(), n.rect.top()))
                h = a.item->highlight;
        got << h;
    }
    QCOMPARE(got, expected);
    QCOMPARE(!r->report->log.isEmpty(), logged);
    // the highlighted look is what is painted
    const int at = int(expected.indexOf(0));
    if (at >= 0 && attrs.contains(u"Font.Color")) {
        const CompiledObject &o = r->report->objects[size_t(amt[size_t(at)].item->object)];
        // The colour number 255 has only its low byte set, and that byte is red.
        QCOMPARE(o.highlights[0].textColor, QColor(Qt::red));
        // The limits are loose because smoothed text has few pixels of the pure colour.
        QVERIFY(paintedIn(*r->report, amt[size_t(at)].rect, [](QColor c) { return c.red() > 200 && c.green() < 80; }));
    }
}

void TestReportObjects::columns()
{
    // Two columns of 90 mm; 20-px rows; a title across the page; a summary
    // below the longer column.
    const QString bands = QStringLiteral(R"(
<TfrxReportTitle Name="Title1" Top="0" Height="30"><TfrxMemoView Name="T" Width="600" Height="20" Text="title"/></TfrxReportTitle>
<TfrxColumnHeader Name="CH" Top="10" Height="15"><TfrxMemoView Name="CHText" Width="80" Height="15" Text="col"/></TfrxColumnHeader>
<TfrxMasterData Name="MasterData1" Top="40" Height="20" DataSet="frxDBDataset1" DataSetName="frxDBDataset1">
 <TfrxMemoView Name="Row" Width="80" Height="18" Text="[frxDBDataset1.&quot;name&quot;]"/>
</TfrxMasterData>
<TfrxReportSummary Name="Sum" Top="80" Height="20"><TfrxMemoView Name="Total" Width="200" Height="18" Text="[SUM(&lt;frxDBDataset1.&quot;amt&quot;&gt;,MasterData1)]"/></TfrxReportSummary>)");
    // Two columns of 50 rows fill page 1 and leave 50 rows for page 2.
    MemTable data = rows(150);
    auto r = run(templ(bands, QStringLiteral(R"(Columns="2" ColumnWidth="90")")), {&data});
    QVERIFY(r->report);
    const auto rowsPlaced = itemsNamed(*r->report, QStringLiteral("Row"));
    QCOMPARE(rowsPlaced.size(), size_t(150));
    // The second column starts one column width, 90 mm, to the right of the margin.
    const double col2 = kLeft + 90 * kReportPxPerMm;
    // first column fills, then the second starts at the same height
    const double bottom = 297 * kReportPxPerMm - kTop;
    int firstCol = 0;
    // Counts the rows in the first column of page 1. The bound of 100 keeps the loop inside the
    // 150 rows even if no row ever moves to a second column.
    while (firstCol < 100 && qFuzzyCompare(rowsPlaced[size_t(firstCol)].rect.left(), kLeft) && rowsPlaced[size_t(firstCol)].page == 0)
        ++firstCol;
    QVERIFY2(firstCol > 10 && firstCol < 100, qPrintable(QString::number(firstCol)));
    // The first row that did not fit in column one.
    const Placed &top2 = rowsPlaced[size_t(firstCol)];
    QCOMPARE(top2.page, 0);
    QCOMPARE(top2.rect.left(), col2);
    // The second column starts level with the first data row, because the title stays above both
    // columns and each has its own header.
    QCOMPARE(top2.rect.top(), rowsPlaced[0].rect.top());
    QVERIFY(rowsPlaced[size_t(firstCol - 1)].rect.bottom() <= bottom);
    // a column header in each column; the title once across the page
    const auto heads = itemsNamed(*r->report, QStringLiteral("CHText"));
    QVERIFY(std::count_if(heads.begin(), heads.end(), [](const Placed &p) { return p.page == 0; }) == 2);
    QCOMPARE(itemsNamed(*r->report, QStringLiteral("T")).size(), size_t(1));
    // The rows start below the title (30) and the column header (15).
    QVERIFY(rowsPlaced[0].rect.top() >= kTop + 30 + 15);
    // 50 rows a column: two columns on page 1, one on page 2
    QCOMPARE(rowsPlaced[99].page, 0);
    QCOMPARE(rowsPlaced[100].page, 1);
    // The last 50 rows fit in the first column of page 2, so the last row is at the left margin.
    QCOMPARE(rowsPlaced.back().rect.left(), kLeft);
    QCOMPARE(r->report->pageCount(), 2);
    const auto total = itemsNamed(*r->report, QStringLiteral("Total"));
    QCOMPARE(total.size(), size_t(1));
    // The sum of 10, 20, ... 1500 is 10 * 150 * 151 / 2 = 113250. The rows of both pages are in
    // it.
    QCOMPARE(total[0].text, QStringLiteral("113250"));
    QCOMPARE(total[0].rect.left(), kLeft);
    // Finds the lower edge of the last row on the page of the summary, which must not overlap it;
    // 2 px of slack are allowed.
    double lowest = 0;
    for (const Placed &p : rowsPlaced)
        if (p.page == total[0].page)
            lowest = std::max(lowest, p.rect.bottom());
    QVERIFY(total[0].rect.top() >= lowest - 2);
}

void TestReportObjects::subreport()
{
    // The main page lists heads; a subreport beside lists the lines of
    // data set 2; the second page is printed only in the subreport's place.
    const QString bands = QStringLiteral(R"(
<TfrxReportTitle Name="Title1" Top="0" Height="40">
 <TfrxMemoView Name="T" Width="100" Height="18" Text="head"/>
 <TfrxSubreport Name="Sub1" Left="200" Top="20" Width="300" Height="20" Page="Page2"/>
</TfrxReportTitle>
<TfrxReportSummary Name="Sum" Top="80" Height="20"><TfrxMemoView Name="End" Width="100" Height="18" Text="end"/></TfrxReportSummary>)");
    // The subreport names this page in its Page attribute; its band reads the second data set.
    const QString page2 = QStringLiteral(R"(
<TfrxReportPage Name="Page2" PaperWidth="210" PaperHeight="297">
 <TfrxMasterData Name="Lines" Top="0" Height="20" DataSet="frxDBDataset2" DataSetName="frxDBDataset2">
  <TfrxMemoView Name="Line" Width="100" Height="18" Text="[frxDBDataset2.&quot;name&quot;]"/>
 </TfrxMasterData>
</TfrxReportPage>)");
    // No band reads the first table. It only takes the first place, so that lines becomes
    // frxDBDataset2.
    MemTable head = rows(1), lines = rows(3);
    auto r = run(templ(bands, QString(), page2), {&head, &lines});
    QVERIFY(r->report);
    // Page2 must not also come out as a sheet of its own.
    QCOMPARE(r->report->pageCount(), 1);
    const auto l = itemsNamed(*r->report, QStringLiteral("Line"));
    QCOMPARE(l.size(), size_t(3));
    // The subreport's lines start at its own corner: 200 to the right and 20 down from the title
    // band.
    QCOMPARE(l[0].rect.topLeft(), QPointF(kLeft + 200, kTop + 20));
    // The third line is two rows of 20 px below the first.
    QCOMPARE(l[2].rect.top(), kTop + 20 + 40);
    QCOMPARE(l[2].text, QStringLiteral("n3"));
    // the flow continues below the longer of the band and the subreport
    const auto end = itemsNamed(*r->report, QStringLiteral("End"));
    // The three lines end at 20 + 3 * 20 = 80, below the title's height of 40, so the summary
    // starts at 80.
    QCOMPARE(end[0].rect.top(), kTop + 20 + 60);
}

void TestReportObjects::subreportMissingPage()
{
    const QString bands = QStringLiteral(R"(
<TfrxReportTitle Name="Title1" Top="0" Height="40"><TfrxSubreport Name="Sub1" Width="300" Height="20" Page="Nowhere"/></TfrxReportTitle>)");
    // A reference to a page that does not exist does not stop the report: it still has its page,
    // and the log names what was not found.
    auto r = run(templ(bands), {});
    QVERIFY(r->report);
    QCOMPARE(r->report->pageCount(), 1);
    QVERIFY(r->report->log.join(u'\n').contains(u"Nowhere"));
}

void TestReportObjects::rtf_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("plain");
    // A piece of text that the generated HTML must contain.
    QTest::addColumn<QString>("htmlHas");
    // \fs counts half points, so 20 means 10 pt. \par ends the paragraph, which is a line break in
    // the plain text.
    QTest::newRow("plain paragraphs") << QByteArray(R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}\f0\fs20 one\par two}")")
                                      << "one\ntwo" << "font-size:10pt";
    // One space after a control word only ends it; the second space is text, which is why the
    // result is "bold red" with a space. \cf1 is the first colour listed, as entry 0 is the empty
    // one before it.
    QTest::newRow("bold and colour") << QByteArray(R"({\rtf1{\colortbl;\red255\green0\blue0;}\b bold\b0  \cf1 red\cf0}")")
                                     << "bold red" << "color:#ff0000";
    // Each character takes two escaped bytes in code page 936, so the bytes must be gathered
    // before they are decoded.
    QTest::newRow("code page bytes") << QByteArray("{\\rtf1\\ansi\\ansicpg936 \\'ba\\'cf\\'cd\\'ac}") << "合同" << "合同";
    QTest::newRow("unicode escapes") << QByteArray(R"({\rtf1\uc1\u21512?\u21516?})") << "合同" << "合同";
    // The parser leaves the bracketed expression as plain text; computing it is not its work.
    QTest::newRow("centred, expression kept") << QByteArray(R"({\rtf1\qc [frxDBDataset1."name"]\par})")
                                              << "[frxDBDataset1.\"name\"]" << "align=\"center\"";
    // Neither the group marked \* nor the document title may show up in the text.
    QTest::newRow("destinations skipped") << QByteArray(R"({\rtf1{\*\generator Riched20;}{\info{\title x}}text})") << "text" << "text";
    QTest::newRow("escaped braces") << QByteArray(R"({\rtf1 a\{b\}\\c})") << "a{b}\\c" << "a{b}";
    // \bin3 says that the next three bytes are raw data. The brace among them must not close the
    // picture group, or "zz" would land in the text.
    QTest::newRow("binary picture data") << QByteArray("{\\rtf1 a{\\pict\\bin3 }zz}b}") << "ab" << "ab";
    QTest::newRow("not rtf") << QByteArray("plain") << "" << "";
    // The \' escape needs two hex digits and the data ends after one. What came before it is kept.
    QTest::newRow("cut short") << QByteArray(R"({\rtf1 abc\'4)") << "abc" << "abc";
}

void TestReportObjects::rtf()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, plain);
    QFETCH(QString, htmlHas);
    const auto runs = parseRtf(rtf);
    // trimmed() drops the line break that a closing \par leaves behind.
    QCOMPARE(richPlainText(runs).trimmed(), plain);
    // richHtml() asks the callback for the text of every run; returning it unchanged tests the
    // markup alone, with no expressions computed.
    const QString html = richHtml(runs, [](const RichRun &r) { return r.text; });
    QVERIFY2(html.contains(htmlHas), qPrintable(html));
}

void TestReportObjects::richObjectEvaluates()
{
    // The label is bold and the expression is blue, so the checks can tell whether each run keeps
    // its own look once the expression is replaced.
    const QByteArray rtf = R"({\rtf1\ansi{\colortbl;\red0\green0\blue255;}\b Name: \b0\cf1 [frxDBDataset1."name"]\par second line})";
    // The property holds the stream as hex digits, as templates store binary data.
    const QString bands = QStringLiteral(R"(
<TfrxMasterData Name="MasterData1" Top="20" Height="40" DataSet="frxDBDataset1" DataSetName="frxDBDataset1">
 <TfrxRichView Name="Rich1" Width="300" Height="36" RichEdit.PropData="%1"/>
</TfrxMasterData>)")
                              .arg(QString::fromLatin1(richStream(rtf).toHex()));
    MemTable data = rows(2);
    auto r = run(templ(bands), {&data});
    QVERIFY(r->report);
    const auto rich = itemsNamed(*r->report, QStringLiteral("Rich1"));
    QCOMPARE(rich.size(), size_t(2));
    // The second record must give its own value; text kept from the first would still say n1.
    QVERIFY2(rich[1].item->html.contains(u"n2"), qPrintable(rich[1].item->html));
    QVERIFY(rich[1].item->html.contains(u"font-weight:bold"));
    // The item carries plain text beside the HTML, with the expression replaced in it too.
    QVERIFY(rich[1].text.contains(u"Name: n2"));
    QVERIFY(r->report->log.isEmpty());
    // drawn as text in its colour
    QVERIFY(paintedIn(*r->report, rich[0].rect, [](QColor c) { return c.blue() > 200 && c.red() < 80; }));
}

void TestReportObjects::firstPagesOnly()
{
    // The footer needs the page total, which is known only when every page has been laid out.
    const QString bands = pagedList(QStringLiteral("[Page#]/[TotalPages#]"));
    MemTable data = rows(500);
    auto all = run(templ(bands), {&data});
    QVERIFY(all->report->complete);
    const int pages = all->report->pageCount();
    // About 51 rows of 20 px fit above the footer, so 500 rows make about ten pages.
    QVERIFY(pages > 5);
    // The options are a limit of one page and no cancel flag.
    auto first = run(templ(bands), {&data}, {1, nullptr});
    QVERIFY(first->report);
    QVERIFY(!first->report->complete);
    QCOMPARE(first->report->pageCount(), 1);
    // page 1 is the same page, up to the total it cannot know yet
    const auto allRows = itemsNamed(*all->report, QStringLiteral("Row"));
    // Stopping early must not change where page 1 ends.
    QCOMPARE(itemsNamed(*first->report, QStringLiteral("Row")).size(),
             size_t(std::count_if(allRows.begin(), allRows.end(), [](const Placed &p) { return p.page == 0; })));
    QCOMPARE(itemsNamed(*all->report, QStringLiteral("PageNo"))[0].text, QStringLiteral("1/%1").arg(pages));
    // An ellipsis stands for the total while the layout is not complete.
    QCOMPARE(itemsNamed(*first->report, QStringLiteral("PageNo"))[0].text, QStringLiteral("1/…"));
    // a short report is complete within the limit
    MemTable few = rows(3);
    // Three rows end before the limit is reached, so the total is known although a limit was set.
    auto small = run(templ(bands), {&few}, {1, nullptr});
    QVERIFY(small->report->complete);
    QCOMPARE(itemsNamed(*small->report, QStringLiteral("PageNo"))[0].text, QStringLiteral("1/1"));
}

void TestReportObjects::cancelled()
{
    const QString bands = QStringLiteral(R"(
<TfrxMasterData Name="MasterData1" Top="20" Height="20" DataSet="frxDBDataset1" DataSetName="frxDBDataset1">
 <TfrxMemoView Name="Row" Width="80" Height="18" Text="[frxDBDataset1.&quot;name&quot;]"/>
</TfrxMasterData>)");
    MemTable data = rows(200);
    // The flag is set before the layout starts, so the outcome does not depend on timing.
    std::atomic<bool> cancel{true};
    ReportEngine e;
    QVERIFY(e.loadFromData(templ(bands)));
    e.setDataSet(QStringLiteral("frxDBDataset1"), &data);
    QString err;
    // A page limit of 0 means no limit. A cancelled layout returns no report at all, not the pages
    // done so far, and it explains itself in err.
    QVERIFY(!e.prepare(&err, {0, &cancel}));
    QVERIFY(!err.isEmpty());
}

void TestReportObjects::previewCompletesBehindFirstPage()
{
    const QString bands = pagedList(QStringLiteral("第[Page#]页 共[TotalPages#]页"));
    // About 40 pages, so that the rest takes noticeably longer than the first page. The table and
    // the engine are declared before the dialogs because the worker uses both until a dialog has
    // gone.
    MemTable data = rows(2000);
    ReportEngine e;
    QVERIFY(e.loadFromData(templ(bands)));
    e.setDataSet(QStringLiteral("frxDBDataset1"), &data);
    // Only page 1 is laid out here, on the calling thread; the dialog opens with it and gets the
    // rest later.
    const auto first = e.prepare(nullptr, {1, nullptr});
    QVERIFY(first && !first->complete);
    QTemporaryDir dir;
    {
        ReportPreviewDialog preview(first, QStringLiteral("清单"));
        QStringList shown;
        // Messages go into the list instead of a message box, which would stop the test waiting
        // for a click.
        preview.setMessageSink([&](const QString &m) { shown << m; });
        // The dialog calls this on its worker and passes its own cancel flag, which must reach
        // prepare(), or closing the dialog could not stop the layout.
        preview.setRemainder([&e](const std::atomic<bool> &cancel) { return e.prepare(nullptr, {0, &cancel}); });
        preview.resize(1000, 700);
        preview.show();
        // the page fits the window's width once it is shown
        QTRY_VERIFY(preview.scale() > 1.0);
        SaveScreenshot(&preview, QStringLiteral("report_preview_first_page.png"));
        // the whole report arrives on its own ...
        QTRY_VERIFY_WITH_TIMEOUT(preview.isComplete(), 20000);
        // ... and the PDF holds every page with the right total on page 1
        const QString path = dir.filePath(QStringLiteral("list.pdf"));
        QVERIFY(preview.exportPdfTo(path));
        QVERIFY(preview.wasOutput());
        QPdfDocument pdf;
        QCOMPARE(pdf.load(path), QPdfDocument::Error::None);
        QVERIFY(pdf.pageCount() > 20);
        // Page 1 was first laid out without a total. Finding the true count in the PDF shows that
        // the full report has taken its place.
        QVERIFY(pdf.getAllText(0).text().contains(QStringLiteral("共%1页").arg(pdf.pageCount())));
        // The list must still be empty: nothing went wrong on the way that the user had to be
        // told.
        QVERIFY(shown.isEmpty());
        // the last page cannot scroll to the top of the window, yet it is
        // the page the counter shows and the one 上一页 starts from
        const int last = pdf.pageCount() - 1;
        preview.goToPage(last);
        QCOMPARE(preview.currentPage(), last);
        // Steps back from what the dialog reports, as a button would. A page worked out from the
        // scroll position could give the wrong start here.
        preview.goToPage(preview.currentPage() - 1);
        QCOMPARE(preview.currentPage(), last - 1);
        preview.goToPage(1);
        QCOMPARE(preview.currentPage(), 1);
    }
    {
        // closed while the rest is laid out: the worker stops, nothing is touched
        ReportPreviewDialog preview(first, QStringLiteral("清单"));
        // Written by the worker and read by this thread, hence atomic. It is destroyed before the
        // dialog, so the callback may touch it only at its start, which the wait below has seen
        // happen.
        std::atomic<bool> started{false};
        preview.setRemainder([&e, &started](const std::atomic<bool> &cancel) {
            started = true;
            return e.prepare(nullptr, {0, &cancel});
        });
        // Waits until the layout has begun; the end of the block then destroys the dialog in the
        // middle of it.
        QTRY_VERIFY(started.load());
    }
}

namespace {

// A picture as the template stores it: the hex of a stream holding the
// property name "Data", a binary value (0x0A, length) with the graphic's
// class name and its bytes.
QString pictureData(const QImage &img)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    // The class name has nine letters after its length byte, which makes 10 bytes; the PNG follows
    // directly.
    QByteArray value = QByteArray("\x09TPngImage", 10) + png;
    // The literal is split after \x04 because the D and a of Data are hex digits and would be read
    // as part of the escape.
    QByteArray stream = QByteArray("\x04" "Data" "\x0A", 6);
    // The length covers the class name and its length byte as well as the picture.
    const quint32 n = quint32(value.size());
    // Low byte first, as in richStream().
    stream.append(char(n & 0xff)).append(char((n >> 8) & 0xff)).append(char((n >> 16) & 0xff)).append(char(n >> 24));
    return QString::fromLatin1((stream + value).toHex().toUpper());
}

} // namespace

// The page's background picture (a letterhead) lies under the objects, over
// the whole paper, on screen and in the PDF.
void TestReportObjects::pageBackground()
{
    // One pixel for each millimetre of A4 paper, so the bands drawn below are 30 mm high at the
    // top and 10 mm at the bottom.
    QImage letterhead(210, 297, QImage::Format_RGB32);
    letterhead.fill(QColor(255, 250, 235));
    QPainter p(&letterhead);
    p.fillRect(QRect(0, 0, 210, 30), QColor(0, 60, 140));
    p.fillRect(QRect(0, 287, 210, 10), QColor(180, 20, 20));
    // The painter must be finished before the image is saved, or its drawing might not be
    // complete.
    p.end();
    // The fill 65280 is 0x00FF00, pure green, a colour the letterhead does not have.
    const QByteArray t = templ(QStringLiteral(R"(<TfrxReportTitle Name="T" Top="0" Height="60">
  <TfrxMemoView Name="Box" Left="0" Top="0" Width="200" Height="40" Fill.BackColor="65280" Text="其上的文字"/>
</TfrxReportTitle>)"),
                               QStringLiteral("BackPicture.PropData=\"%1\"").arg(pictureData(letterhead)));
    auto r = run(t, {});
    QVERIFY(r->report);
    QVERIFY2(r->report->log.isEmpty(), qPrintable(r->report->log.join(u'\n')));
    const QImage page = r->report->renderPage(0, 96);
    // The page is saved for viewing only when the variable names a directory; the checks do not
    // need the file.
    if (!qEnvironmentVariable("SCREENSHOT_DIR").isEmpty())
        page.save(qEnvironmentVariable("SCREENSHOT_DIR") + QStringLiteral("/report_page_background.png"));
    // Scaling shifts colours slightly, so each channel may differ by up to 11.
    auto near = [](QRgb a, QColor b) {
        return qAbs(qRed(a) - b.red()) < 12 && qAbs(qGreen(a) - b.green()) < 12 && qAbs(qBlue(a) - b.blue()) < 12;
    };
    // the band at the top of the paper, the margin at the bottom, the middle
    QVERIFY(near(page.pixel(page.width() / 2, 20), QColor(0, 60, 140)));
    QVERIFY(near(page.pixel(page.width() / 2, page.height() - 5), QColor(180, 20, 20)));
    QVERIFY(near(page.pixel(page.width() / 2, page.height() / 2), QColor(255, 250, 235)));
    // the memo's fill is drawn over it (the margin is 10 mm, about 38 px)
    QVERIFY(near(page.pixel(60, 60), QColor(0, 255, 0)));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bg.pdf"));
    QString err;
    QVERIFY2(exportPdf(*r->report, path, QStringLiteral("bg"), &err), qPrintable(err));
    QPdfDocument pdf;
    QCOMPARE(pdf.load(path), QPdfDocument::Error::None);
    // Rendered at the size of the screen image, so that the same points can be checked.
    const QImage shown = pdf.render(0, page.size());
    QVERIFY(near(shown.pixel(shown.width() / 2, shown.height() / 2), QColor(255, 250, 235)));
    QVERIFY(near(shown.pixel(shown.width() / 2, 20), QColor(0, 60, 140)));
}

// A template written on a Chinese system: GB18030 bytes under a UTF-8
// declaration. It prints its own texts, and the log says how it was read.
void TestReportObjects::gb18030Template()
{
    // templ() returns UTF-8 with a matching declaration. The text is decoded and encoded again
    // below while the declaration stays, which gives the mismatch to be tested.
    const QString text = QString::fromUtf8(templ(QStringLiteral(R"(<TfrxReportTitle Name="T" Top="0" Height="60">
  <TfrxMemoView Name="Head" Left="0" Top="0" Width="400" Height="24" Font.Height="-20" Text="付款通知单：[frxDBDataset1.&#34;name&#34;]"/>
</TfrxReportTitle>)")));
    QStringEncoder gb("GB18030");
    MemTable data = rows(1);
    auto r = run(gb.encode(text), {&data});
    QVERIFY(r->report);
    const auto items = r->report->pages.front().items;
    QCOMPARE(items.size(), size_t(1));
    // Both the fixed text and the field must come through: a wrong decoding could spoil the first
    // and leave the second intact.
    QCOMPARE(items.front().text, QStringLiteral("付款通知单：n1"));
    // The user must be able to learn that the declared encoding was not the one used.
    QVERIFY2(r->report->log.join(u'\n').contains(QStringLiteral("GB18030")), qPrintable(r->report->log.join(u'\n')));
    if (!qEnvironmentVariable("SCREENSHOT_DIR").isEmpty())
        r->report->renderPage(0, 96).copy(0, 0, 500, 120).save(qEnvironmentVariable("SCREENSHOT_DIR")
                                                             + QStringLiteral("/report_gb18030_template.png"));
}

// Subreports nested in subreports multiply their rows: past the bound on
// placed objects the layout stops with a message instead of filling memory.
void TestReportObjects::tooManyObjects()
{
    const QString bands = QStringLiteral(R"(<TfrxMasterData Name="M1" Top="0" Height="20" DataSet="frxDBDataset1" DataSetName="frxDBDataset1">
  <TfrxMemoView Name="N" Left="0" Top="0" Width="100" Height="18" Text="[frxDBDataset1.&quot;name&quot;]"/>
  <TfrxMemoView Name="A" Left="100" Top="0" Width="100" Height="18" Text="[frxDBDataset1.&quot;amt&quot;]"/>
</TfrxMasterData>)");
    // Two memos on each of 30 rows place exactly 60 objects.
    MemTable data = rows(30);
    // The third option is the bound on placed objects; with 59, the last object is one too many.
    auto capped = run(templ(bands), {&data}, {0, nullptr, 59});
    QVERIFY(!capped->report);
    // run() does not hand its message back, so the same engine is asked again to get it.
    QString err;
    QVERIFY(!capped->engine.prepare(&err, {0, nullptr, 59}));
    QVERIFY2(err.contains(QStringLiteral("过多")), qPrintable(err));
    // The bound itself is still allowed: 60 objects pass with a bound of 60.
    auto enough = run(templ(bands), {&data}, {0, nullptr, 60});
    QVERIFY(enough->report);
    QCOMPARE(enough->report->pages.front().items.size(), size_t(60));
}

// 1e300 written out exactly, as the double holds it.
const QString kOneE300 = QStringLiteral(
    "1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375080447864043704443832883878"
    "1769425232353604305756447921847867069828483872009265758037378302337947880900593689532349707999450811190389676408800746"
    "52742780142494579258788820056842838115669472196386865459400540160");

// Takes digits only, with no sign or decimal point, and puts a comma wherever the number of digits
// left is a multiple of three.
QString grouped(const QString &digits)
{
    QString out;
    // For "1234" the comma goes before the 2, where three digits are left. The i > 0 test keeps
    // "123" from starting with one.
    for (qsizetype i = 0; i < digits.size(); ++i)
        out += (i > 0 && (digits.size() - i) % 3 == 0 ? QStringLiteral(",") : QString()) + digits[i];
    return out;
}

// Numbers at and past the ends of the 64-bit and double ranges, from the
// template and from a data set field: the exact value where there is one,
// else the memo shows its text as written and the log says why; never a
// wrapped number, never a trap.
void TestReportObjects::extremeNumbers_data()
{
    QTest::addColumn<QString>("text"); // the memo's text
    QTest::addColumn<QString>("attrs"); // further memo attributes
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("logged"); // an expression could not be computed
    const QString asD = QStringLiteral(R"(DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="%d")");
    const QString plain; // no further attributes
    // Used with logged set to true; extremeNumbers() then compares with the memo's own text and
    // not with this value.
    const QString asWritten; // marks rows whose text stays as written
    // div and mod: the one quotient past qint64 is exact as a double
    QTest::newRow("-2^63 div -1") << "[(0-9223372036854775807-1) div (0-1)]" << asD << "9223372036854775808" << false;
    // The remainder is 0, but many processors trap on this pair in a 64-bit division because the
    // quotient 2^63 does not fit.
    QTest::newRow("-2^63 mod -1") << "[(0-9223372036854775807-1) mod (0-1)]" << plain << "0" << false;
    // Half of -2^63 is -2^62, which fits, so the same dividend must still work with other
    // divisors.
    QTest::newRow("-2^63 div 2") << "[(0-9223372036854775807-1) div 2]" << asD << "-4611686018427387904" << false;
    // 1e20 is past the 64-bit range, so there is no exact integer division to offer.
    QTest::newRow("div past 2^63") << "[1e20 div 3]" << plain << asWritten << true;
    QTest::newRow("mod past 2^63") << "[1e20 mod 3]" << plain << asWritten << true;
    QTest::newRow("field div") << R"([<frxDBDataset1."big"> div 7])" << plain << asWritten << true;
    // nan has no integer value, so it is refused before any division.
    QTest::newRow("nan mod") << "[StrToFloat('nan') mod 2]" << plain << asWritten << true;
    // Copy's start and count past int's range
    QTest::newRow("Copy far start") << "[Copy('abc', 1e300, 2)]" << plain << "" << false;
    // The count is cut to what the text has left: from the second character that is "bc".
    QTest::newRow("Copy huge count") << "[Copy('abc', 2, 1e300)]" << plain << "bc" << false;
    // A start before the text counts as 1 and does not use up the count, so two characters come
    // back.
    QTest::newRow("Copy far-negative start") << "[Copy('abc', 0-1e300, 2)]" << plain << "ab" << false;
    QTest::newRow("Copy negative count") << "[Copy('abc', 2, 0-1e300)]" << plain << "" << false;
    // Unlike a start that is only too large, nan cannot be moved to an end of the text, so the
    // call fails.
    QTest::newRow("Copy nan") << "[Copy('abc', StrToFloat('nan'), 1)]" << plain << asWritten << true;
    // whole numbers in full
    QTest::newRow("IntToStr 1e20") << "[IntToStr(1e20)]" << plain << "100000000000000000000" << false;
    QTest::newRow("IntToStr -1e300") << "[IntToStr(0-1e300)]" << plain << u'-' + kOneE300 << false;
    QTest::newRow("IntToStr field") << R"([IntToStr(<frxDBDataset1."big">)])" << plain << "100000000000000000000" << false;
    // Doubles near 1e20 are thousands apart, so adding 0.5 changes nothing.
    QTest::newRow("IntToStr of Round") << "[IntToStr(Round(1e20 + 0.5))]" << plain << "100000000000000000000" << false;
    QTest::newRow("Trunc under %d") << "[Trunc(0-1e20)]" << asD << "-100000000000000000000" << false;
    // Without IntToStr or a format the value prints like any other number, in exponent form.
    QTest::newRow("Round as any number") << "[Round(1e20)]" << plain << "1e+20" << false;
    // dates: a day count no date reaches
    QTest::newRow("Date + 1e300") << "[Date + 1e300]" << plain << asWritten << true;
    // The failure inside the argument must reach the memo through FormatDateTime too.
    QTest::newRow("FormatDateTime past dates") << "[FormatDateTime('yyyy', Date + 1e300)]" << plain << asWritten << true;
    QTest::newRow("Date + nan") << "[Date + StrToFloat('nan')]" << plain << asWritten << true;
    // formats of 1e300: every digit
    QTest::newRow("FormatFloat 1e300") << "[FormatFloat('#,##0.00', 1e300)]" << plain << grouped(kOneE300) + ".00" << false;
    // %n without a precision gives two decimals.
    QTest::newRow("Format %n 1e300") << "[Format('%n', [1e300])]" << plain << grouped(kOneE300) + ".00" << false;
    // 1e999 is larger than any double. Format keeps the text as it is, and this counts as a
    // result, so nothing is logged.
    QTest::newRow("Format %x of text past the doubles") << "[Format('%x', ['1e999'])]" << plain << "1e999" << false;
    // 65601 is 65536 + 65, so a code cut to 16 bits would print a plain A instead of being
    // refused.
    QTest::newRow("char code past UTF-16") << "[#65601]" << plain << asWritten << true;
    // number pictures past 18 places
    QTest::newRow("20 places") << "[1e15]"
                               << R"(DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="0.00000000000000000000")"
                               << "1000000000000000.00000000000000000000" << false;
    // Doubles of this size are 2 apart, so the literal ending in 567 is held as 568, and that is
    // what must print, followed by 22 zeros.
    QTest::newRow("FormatFloat 22 places") << "[FormatFloat('#,##0.0000000000000000000000', 12345678901234567)]" << plain
                                           << "12,345,678,901,234,568.0000000000000000000000" << false;
    // a font height of INT_MIN, whose negation has no int
    QTest::newRow("Font.Height INT_MIN") << "x"
                                         << R"(Font.Height="-2147483648")"
                                         << "x" << false;
    // This height does not even fit an int when read, while the row before fails only on negation;
    // both must end at the same largest size.
    QTest::newRow("Font.Height past int") << "x"
                                          << R"(Font.Height="-99999999999")"
                                          << "x" << false;
}

void TestReportObjects::extremeNumbers()
{
    QFETCH(QString, text);
    QFETCH(QString, attrs);
    QFETCH(QString, expected);
    QFETCH(bool, logged);
    MemTable data;
    data.setColumns({{"big", FieldType::Double}});
    data.append();
    // The value 1e20 reaches the expressions from the data set, so a field is tested as well as a
    // literal.
    data.field(u"big").setValue(1e20);
    data.post();
    const QString band = QStringLiteral(R"(<TfrxReportTitle Name="T" Top="0" Height="40">
  <TfrxMemoView Name="M" Left="0" Top="0" Width="700" Height="30" %1 Text="%2"/>
</TfrxReportTitle>)")
                             .arg(attrs, text.toHtmlEscaped());
    // The texts hold quotes and angle brackets, so they are escaped to stand in an XML attribute;
    // the loader turns them back.
    auto r = run(templ(band), {&data});
    QVERIFY(r->report);
    const auto m = itemsNamed(*r->report, QStringLiteral("M"));
    QCOMPARE(m.size(), size_t(1));
    // A failed expression leaves the memo's text with its brackets. Otherwise the computed text is
    // shown.
    QCOMPARE(m[0].text, logged ? text : expected);
    QCOMPARE(r->report->log.isEmpty(), !logged);
    // heights past int saturate: the font stays as large as asked, never 1 px
    if (attrs.startsWith(u"Font.Height")) {
        // A negative height is a size in pixels, so the value is negated and held at INT_MAX.
        QCOMPARE(r->report->objects[size_t(m[0].item->object)].font.pixelSize(), INT_MAX);
        // Drawing with such a font must still give a page.
        QVERIFY(!r->report->renderPage(0, 96).isNull());
    }
}

// Painting and the preview dialog need a full GUI application, not just the core one.
QTEST_MAIN(TestReportObjects)
#include "test_report_objects.moc"
