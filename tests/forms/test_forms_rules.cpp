// The pure rules of the window layer: paging states after button presses,
// the failure and required-field texts, when a saved record may be copied
// into the opener's table, and the column widths of a list.
#include "forms/form_builders.h"
#include "forms/form_window.h"
#include "forms/list_window.h"
#include "forms/paging.h"
#include "forms/record_editor.h"
#include "forms/row_walk.h"
#include "forms/source_view.h"
#include "platform/data/memtable.h"
#include "platform/grid/data_grid.h"

#include <QTest>

using forms::PageAction;
using forms::PagingState;

namespace {

// "F" first, "P" prior, "N" next, "L" last, "A" all, "Q" query, "R" refresh,
// each followed by the page count of the answer: "F3 N3 N3".
PagingState run(const QString &presses)
{
    // One state runs through all the presses, so each step starts from what the previous answer
    // left behind.
    PagingState s;
    for (const QString &step : presses.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // In "N3" the letter N is the button and 3 is the number of pages the server answers with.
        const QChar c = step.at(0);
        const int pages = step.mid(1).toInt();
        // A letter not listed here falls through to Refresh, so a typing slip in a test row would
        // quietly become "R".
        const PageAction a = c == u'F' ? PageAction::First
            : c == u'P'               ? PageAction::Prior
            : c == u'N'               ? PageAction::Next
            : c == u'L'               ? PageAction::Last
            : c == u'A'               ? PageAction::All
            : c == u'Q'               ? PageAction::Query
                                      : PageAction::Refresh;
        forms::beginPageAction(s, a);
        // The record count is made up as ten per page, which is where pageStatusTexts() gets its
        // 40 records from "F4".
        forms::endPageLoad(s, pages, pages * 10);
    }
    return s;
}

// The buttons as a word: the letter when enabled, "-" when not (首上下尾全).
QString buttons(const PagingState &s)
{
    // The result has five places in a fixed order, so "--NLA" reads as first and prior off, the
    // other three on.
    QString out;
    out += s.first ? u'F' : u'-';
    out += s.prior ? u'P' : u'-';
    out += s.next ? u'N' : u'-';
    out += s.last ? u'L' : u'-';
    out += s.all ? u'A' : u'-';
    return out;
}

// Builds a table with one row per key, named after it: key 2 gives "n2". The case is lower so that
// copyToSourceView() can tell a copied row by its capital N.
MemTable rows(const QList<qint64> &keys)
{
    MemTable t;
    t.setColumns({ColumnDef(QStringLiteral("itemid"), FieldType::Int32), ColumnDef(QStringLiteral("name"), FieldType::WideString, 20)});
    for (qint64 k : keys) {
        t.append();
        t.field(u"itemid").setInteger(k);
        t.field(u"name").setString(QStringLiteral("n%1").arg(k));
        t.post();
    }
    // The rows become unchanged ones, as if read from a server, not pending inserts.
    t.mergeChangeLog();
    if (!keys.isEmpty())
        t.first();
    return t;
}

} // namespace

// Qt Test pairs the slots by name: paging() runs once for each row that paging_data() adds, and so
// on. Renaming one of a pair without the other separates the test from its rows.
class TestFormsRules : public QObject {
    Q_OBJECT
private slots:
    void paging_data();
    void paging();
    void pagingWalk_data();
    void pagingWalk();
    void pageStatusTexts();
    void failureAndRequiredTexts();
    void copyToSourceView_data();
    void copyToSourceView();
    void columnWidths_data();
    void columnWidths();
    void walkPlaces_data();
    void walkPlaces();
    void fitFrameInRoom_data();
    void fitFrameInRoom();
};

void TestFormsRules::paging_data()
{
    // The column names and types here must match the QFETCH lines in paging(), which look the
    // values up by name at run time.
    QTest::addColumn<QString>("presses");
    QTest::addColumn<QString>("buttons");
    QTest::addColumn<int>("curPage");
    QTest::addColumn<int>("flag");

    QTest::newRow("first page of three") << "F3" << "--NLA" << 1 << 1;
    // With a single page even "all" is off, since the page shown already holds everything.
    QTest::newRow("one page only") << "F1" << "-----" << 1 << 1;
    QTest::newRow("empty answer") << "F0" << "-----" << 1 << 1;
    QTest::newRow("next to the middle") << "F3 N3" << "FPNLA" << 2 << 1;
    QTest::newRow("next to the end") << "F3 N3 N3" << "FP--A" << 3 << 1;
    QTest::newRow("last") << "F3 L3" << "FP--A" << 3 << 1;
    QTest::newRow("prior back to the start") << "F3 N3 P3" << "--NLA" << 1 << 1;
    // L moves from page 1 to 3, P back to 2, where there are pages on both sides and all five
    // buttons are on.
    QTest::newRow("prior from the end") << "F3 L3 P3" << "FPNLA" << 2 << 1;
    // "All" asks with flag 0 and goes back to page 1; flag 1 stands for asking by page.
    QTest::newRow("all rows") << "F3 A3" << "-----" << 1 << 0;
    // Refresh keeps flag 0, whereas a query (next row) returns to flag 1 and page 1.
    QTest::newRow("refresh after all keeps every row") << "F3 A3 R3" << "-----" << 1 << 0;
    QTest::newRow("query after all pages again") << "F3 A3 Q3" << "--NLA" << 1 << 1;
    QTest::newRow("refresh keeps the page") << "F3 N3 R3" << "FPNLA" << 2 << 1;
    // a failed load on "下一页" answers no pages: the page shown stays 1 or more
    QTest::newRow("next answered by a failure") << "F3 N3 N0" << "FP--A" << 1 << 1;
    QTest::newRow("first after a failure") << "F3 N0 F3" << "--NLA" << 1 << 1;
    // Prior on page 1 stays on page 1 even after an empty answer.
    QTest::newRow("prior never asks below page 1") << "F0 P0" << "-----" << 1 << 1;
    // Five nexts from page 1 would lead to page 6; with five pages answered the state must settle
    // on 5.
    QTest::newRow("next past the end comes back") << "F5 N5 N5 N5 N5 N5" << "FP--A" << 5 << 1;
    QTest::newRow("all answered as one page") << "F5 A1" << "-----" << 1 << 0;
    QTest::newRow("first after all") << "F5 A1 F5" << "--NLA" << 1 << 1;
    QTest::newRow("query after next") << "F5 N5 Q5" << "--NLA" << 1 << 1;
    // Page 2 was asked for, but only one page is left, so the state falls back to page 1. Unlike
    // "F1", the "all" button stays on here.
    QTest::newRow("list shrank under next") << "Q2 N1" << "----A" << 1 << 1;
}

// One press and its answer. flag and curPage are checked between beginPageAction() and
// endPageLoad(), as the request would carry them; buttons and status are checked after the answer.
struct PageStep {
    PageAction action;
    int flag;           // what the action asks the server for
    int curPage;
    int pages;          // the answer
    int count;
    QString buttons;    // afterwards, as buttons() writes them
    QString status;     // the three status texts
};
using PageWalk = QList<PageStep>;
// Lets the list of steps be stored as a test data column, which needs a type known to Qt's
// meta-type system.
Q_DECLARE_METATYPE(PageWalk)

void TestFormsRules::pagingWalk_data()
{
    QTest::addColumn<PageWalk>("walk");
    QTest::newRow("three pages forth and back") << PageWalk{
        {PageAction::Query, 1, 1, 3, 55, "--NLA", "总记录：55 总页数：3 当前页：1"},
        {PageAction::Next, 1, 2, 3, 55, "FPNLA", "总记录：55 总页数：3 当前页：2"},
        {PageAction::Next, 1, 3, 3, 55, "FP--A", "总记录：55 总页数：3 当前页：3"},
        {PageAction::Prior, 1, 2, 3, 55, "FPNLA", "总记录：55 总页数：3 当前页：2"},
        {PageAction::First, 1, 1, 3, 55, "--NLA", "总记录：55 总页数：3 当前页：1"},
        {PageAction::Last, 1, 3, 3, 55, "FP--A", "总记录：55 总页数：3 当前页：3"},
        {PageAction::All, 0, 1, 1, 55, "-----", "总记录：55 总页数：1 当前页：1"},
        {PageAction::Refresh, 0, 1, 1, 55, "-----", "总记录：55 总页数：1 当前页：1"},
    };
    QTest::newRow("one page") << PageWalk{
        {PageAction::Query, 1, 1, 1, 4, "-----", "总记录：4 总页数：1 当前页：1"},
    };
    // With 0 pages known, "last" must ask for page 1, not page 0.
    QTest::newRow("empty answer, then last asks page 1") << PageWalk{
        {PageAction::Query, 1, 1, 0, 0, "-----", "总记录：0 总页数：0 当前页：1"},
        {PageAction::Last, 1, 1, 0, 0, "-----", "总记录：0 总页数：0 当前页：1"},
    };
    // The request still asks for page 2; only the answer of one page brings the current page back
    // to 1, so the status reads 当前页：1.
    QTest::newRow("list shrank under next") << PageWalk{
        {PageAction::Query, 1, 1, 2, 30, "--NLA", "总记录：30 总页数：2 当前页：1"},
        {PageAction::Next, 1, 2, 1, 10, "----A", "总记录：10 总页数：1 当前页：1"},
    };
    // A failed load reports -1 for both numbers, and the status shows 0 instead of a negative
    // count.
    QTest::newRow("failed answer counts nothing") << PageWalk{
        {PageAction::Query, 1, 1, -1, -1, "-----", "总记录：0 总页数：0 当前页：1"},
    };
}

void TestFormsRules::pagingWalk()
{
    QFETCH(PageWalk, walk);
    PagingState s;
    for (const PageStep &step : walk) {
        forms::beginPageAction(s, step.action);
        // Checked before the answer is applied, because endPageLoad() may move curPage, as in the
        // list that shrank.
        QCOMPARE(s.queryFlag, step.flag);
        QCOMPARE(s.curPage, step.curPage);
        forms::endPageLoad(s, step.pages, step.count);
        QCOMPARE(::buttons(s), step.buttons);
        QCOMPARE(forms::pageStatusTexts(s).join(QLatin1Char(' ')), step.status);
    }
}

void TestFormsRules::paging()
{
    QFETCH(QString, presses);
    QFETCH(QString, buttons);
    QFETCH(int, curPage);
    QFETCH(int, flag);
    const PagingState s = run(presses);
    // The fetched column is a local variable also named buttons and hides the function, hence the
    // leading colons.
    QCOMPARE(::buttons(s), buttons);
    QCOMPARE(s.curPage, curPage);
    QCOMPARE(s.queryFlag, flag);
    // Holds for every row, including empty and failed answers: a page below 1 must not be left for
    // the next request.
    QVERIFY(s.curPage >= 1);
}

void TestFormsRules::pageStatusTexts()
{
    const PagingState s = run(QStringLiteral("F4 N4"));
    QCOMPARE(forms::pageStatusTexts(s),
             (QStringList{QStringLiteral("总记录：40"), QStringLiteral("总页数：4"), QStringLiteral("当前页：2")}));
    QCOMPARE(forms::pageStatusTexts(run(QStringLiteral("F0"))),
             (QStringList{QStringLiteral("总记录：0"), QStringLiteral("总页数：0"), QStringLiteral("当前页：1")}));
}

void TestFormsRules::failureAndRequiredTexts()
{
    QCOMPARE(forms::rowFailureLine(3, QStringLiteral("删除失败")), QStringLiteral("序号3：删除失败"));
    QCOMPARE(forms::rowFailureLine(12, QStringLiteral("已被引用"), QStringLiteral("！")), QStringLiteral("序号12：已被引用！"));
    QCOMPARE(forms::requiredFieldText(QStringLiteral("标题")), QStringLiteral("标题不能为空，请重新输入！"));
    // The label's trailing colon is dropped, so a form can pass the caption just as it stands
    // beside the field.
    QCOMPARE(forms::requiredFieldText(QStringLiteral("合同名称：")), QStringLiteral("合同名称不能为空，请重新输入！"));
}

// The last column is the list row that was written, counted from 0, or -1 when the reload was not
// used. A reload counts only if it is exactly one row carrying the saved key.
void TestFormsRules::copyToSourceView_data()
{
    QTest::addColumn<QList<qint64>>("reload");
    QTest::addColumn<qint64>("key");
    QTest::addColumn<bool>("modify");
    QTest::addColumn<QStringList>("kept");    // columns the list keeps its own of
    QTest::addColumn<QStringList>("after");   // names of the list's rows afterwards
    QTest::addColumn<int>("written");

    const QList<qint64> none;
    // An empty list of kept columns means that every column is taken from the reload.
    const QStringList all;
    const QStringList name{QStringLiteral("name")};
    QTest::newRow("modified row replaced") << QList<qint64>{2} << qint64(2) << true << all << QStringList{"n1", "N2", "n3"} << 1;
    QTest::newRow("new row appended") << QList<qint64>{9} << qint64(9) << false << all << QStringList{"n1", "n2", "n3", "N9"} << 3;
    // Key 7 was modified but is not among 1, 2 and 3, so there is nothing to replace and the row
    // is appended at place 3.
    QTest::newRow("modified row gone: appended") << QList<qint64>{7} << qint64(7) << true << all << QStringList{"n1", "n2", "n3", "N7"} << 3;
    QTest::newRow("empty reload changes nothing") << none << qint64(2) << true << all << QStringList{"n1", "n2", "n3"} << -1;
    QTest::newRow("empty reload appends nothing") << none << qint64(9) << false << all << QStringList{"n1", "n2", "n3"} << -1;
    QTest::newRow("other row's reload") << QList<qint64>{3} << qint64(2) << true << all << QStringList{"n1", "n2", "n3"} << -1;
    QTest::newRow("two rows") << QList<qint64>{2, 3} << qint64(2) << true << all << QStringList{"n1", "n2", "n3"} << -1;
    // Key 0 means that the server gave none; the reload does hold a row of key 0, yet nothing is
    // appended.
    QTest::newRow("no key from the server") << QList<qint64>{0} << qint64(0) << false << all << QStringList{"n1", "n2", "n3"} << -1;
    // The row still counts as written (place 1), but its name stays the list's own "n2".
    QTest::newRow("kept column stays on a modified row") << QList<qint64>{2} << qint64(2) << true << name << QStringList{"n1", "n2", "n3"} << 1;
    // A new row has no earlier value to keep, so the kept column is left empty rather than filled
    // from the reload.
    QTest::newRow("kept column empty on a new row") << QList<qint64>{9} << qint64(9) << false << name << QStringList{"n1", "n2", "n3", ""} << 3;
}

void TestFormsRules::copyToSourceView()
{
    QFETCH(QList<qint64>, reload);
    QFETCH(qint64, key);
    QFETCH(bool, modify);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, after);
    QFETCH(int, written);

    MemTable list = rows({1, 2, 3});
    DataGrid grid;
    grid.setKeyField(QStringLiteral("itemid"));
    grid.setTable(&list);
    MemTable saved = rows(reload);
    // the reloaded names are upper case, so a copied row shows
    for (int r = 0; r < saved.recordCount(); ++r)
        saved.setValue(r, saved.findColumn(u"name"), saved.text(r, 1).toUpper());
    QCOMPARE(forms::CopyToSourceView(&grid, saved, QStringLiteral("itemid"), key, modify, kept), written);
    QStringList names;
    for (int r = 0; r < list.recordCount(); ++r)
        names << list.text(r, 1);
    QCOMPARE(names, after);
    grid.setTable(nullptr);
}

void TestFormsRules::columnWidths_data()
{
    QTest::addColumn<QList<int>>("design");
    QTest::addColumn<QList<int>>("least");
    QTest::addColumn<int>("room");
    QTest::addColumn<QList<int>>("widths");

    // The room is shared in the ratio of the design widths: 800 split 1 to 3 gives 200 and 600.
    QTest::newRow("proportional") << QList<int>{100, 300} << QList<int>{10, 10} << 800 << QList<int>{200, 600};
    // 100 / 3 is cut to 33 for each, and the last column takes the remaining 34, so the sum
    // matches the room exactly.
    QTest::newRow("rounding to the last") << QList<int>{1, 1, 1} << QList<int>{0, 0, 0} << 100 << QList<int>{33, 33, 34};
    // An even split would be 60 and 60; the first needs 90, which leaves 30 for the second, still
    // above its least 20.
    QTest::newRow("short room: text gives way") << QList<int>{100, 100} << QList<int>{90, 20} << 120 << QList<int>{90, 30};
    // The least widths add up to 180 in a room of 100, and they are kept all the same.
    QTest::newRow("least wins over the room") << QList<int>{100, 100} << QList<int>{90, 90} << 100 << QList<int>{90, 90};
    // A room of 0 gives no widths at all, not a list of zeros.
    QTest::newRow("no room") << QList<int>{100} << QList<int>{10} << 0 << QList<int>{};
}

void TestFormsRules::columnWidths()
{
    QFETCH(QList<int>, design);
    QFETCH(QList<int>, least);
    QFETCH(int, room);
    QFETCH(QList<int>, widths);
    const std::vector<int> got = forms::fitColumnWidths({design.begin(), design.end()}, {least.begin(), least.end()}, room);
    QCOMPARE(QList<int>(got.begin(), got.end()), widths);
}

void TestFormsRules::walkPlaces_data()
{
    // the rows of keys 10, 20, 30, 40 stand at places 0 to 3
    QTest::addColumn<QList<qint64>>("keys");
    QTest::addColumn<QList<int>>("places");
    // Keys 10, 30, 40 stand at 0, 2, 3 and come back as 3, 2, 0. Removing rows in that order
    // leaves the places still to come valid.
    QTest::newRow("accepted in the order shown") << QList<qint64>{10, 30, 40} << QList<int>{3, 2, 0};
    QTest::newRow("accepted last first") << QList<qint64>{40, 20} << QList<int>{3, 1};
    // Key 99 has no place and is dropped; it must not turn into a removal of some other row.
    QTest::newRow("a row gone meanwhile") << QList<qint64>{20, 99, 10} << QList<int>{1, 0};
    // One place, not two: a second removal at place 2 would hit the row that moved up.
    QTest::newRow("a key twice") << QList<qint64>{30, 30} << QList<int>{2};
    QTest::newRow("none") << QList<qint64>{} << QList<int>{};
}

void TestFormsRules::walkPlaces()
{
    QFETCH(QList<qint64>, keys);
    QFETCH(QList<int>, places);
    // Stands in for the grid's lookup: 30 gives 30 / 10 - 1 = 2, while 99 gives -1 for "not
    // shown".
    const auto placeOf = [](qint64 key) { return key % 10 == 0 && key <= 40 ? int(key / 10) - 1 : -1; };
    const std::vector<int> got = forms::placesLastFirst(std::vector<qint64>(keys.begin(), keys.end()), placeOf);
    QCOMPARE(QList<int>(got.begin(), got.end()), places);
}

void TestFormsRules::fitFrameInRoom_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QSize>("least");
    QTest::addColumn<QRect>("room");
    QTest::addColumn<QRect>("fitted");
    const QRect small(0, 0, 1024, 570); // 1024 by 600 less a panel
    const QRect common(0, 0, 1366, 728);
    // the contract editor's design size, centred on each
    QTest::newRow("taller than a small screen") << QRect(48, -26, 928, 651) << QSize() << small << QRect(48, 0, 928, 570);
    QTest::newRow("fits a common screen: unchanged") << QRect(219, 38, 928, 651) << QSize() << common << QRect(219, 38, 928, 651);
    // 1200 by 700 is cut to the room's 1024 by 570, and the corner moves from -10, -10 to 0, 0.
    QTest::newRow("wider and taller: both cut") << QRect(-10, -10, 1200, 700) << QSize() << small << QRect(0, 0, 1024, 570);
    // The right edge, 400 + 600 = 1000, fits in 1024; the bottom, 700, does not, so the top moves
    // to 570 - 400 = 170 and the size stays.
    QTest::newRow("off the bottom right: moved in") << QRect(400, 300, 600, 400) << QSize() << small << QRect(400, 170, 600, 400);
    // The least size excludes the frame: 600 + 32 + 8 = 640 is the lowest frame height, so the
    // frame stays taller than the room's 570.
    QTest::newRow("never under its least size") << QRect(0, 0, 900, 700) << QSize(835, 600) << small << QRect(0, 0, 900, 640);
    // The room starts at 30 below the panel, so the frame moves down to it although its size would
    // fit.
    QTest::newRow("a panel on top") << QRect(100, 0, 500, 300) << QSize() << QRect(0, 30, 1024, 570) << QRect(100, 30, 500, 300);
}

void TestFormsRules::fitFrameInRoom()
{
    QFETCH(QRect, frame);
    QFETCH(QSize, least);
    QFETCH(QRect, room);
    QFETCH(QRect, fitted);
    // a border of 8 and a title bar of 32
    QCOMPARE(forms::FitFrameInRoom(frame, QMargins(8, 32, 8, 8), least, room), fitted);
}

// QTEST_MAIN rather than a main without a GUI, since DataGrid is a widget and needs the
// application object.
QTEST_MAIN(TestFormsRules)
#include "test_forms_rules.moc"
