// The contract list window against the scripted server: the paging bar as
// a walk of presses, the kind queries, the detail loads (only the active
// tab; a slower earlier load never shows on a later contract) and the
// refresh of one contract.
#include "pact_fixture.h"
#include "tests/support/screenshot.h"
#include "platform/widgets/date_box.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QCheckBox>
#include <QDateEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QLabel>
#include <QTabWidget>

namespace {

// What the untouched filters send. The leading 1=1 lets the filter parts be joined with "and"; in
// a kind query the kind's own condition stands in its place, as kindQuery() shows.
const QString kDefaultCondition = QStringLiteral("1=1 and (a.billstate=0 or a.billstate=1) and a.useflag=0");

// Totals sent beside the table in a list answer. They need not match the rows sent: the paging
// walk reports 45 contracts while its table holds two, and the bar must show the reported figure.
ReplyMembers counts(int pages, int rows)
{
    return {{QStringLiteral("datapage"), pages}, {QStringLiteral("datacount"), rows}};
}

// One digit per button in the order first, prior, next, last, all. "00111" is the first of several
// pages, where there is nothing to go back to.
QString enabledOf(const TFrm_AA_PactList &w)
{
    QString s;
    const forms::PagingBar *bar = w.pagingBar();
    for (QToolButton *b : {bar->SpBtFirst, bar->SpBtPrior, bar->SpBtNext, bar->SpBtLast, bar->SpBtAll})
        s += b->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

// Joins the status panels with a blank, so one string such as "总记录：45 总页数：3 当前页：1" checks their
// texts and their order.
QString statusOf(const TFrm_AA_PactList &w)
{
    QStringList s;
    for (QLabel *l : w.pagingBar()->StatusPanels)
        s << l->text();
    return s.join(QLatin1Char(' '));
}

// List, detail and layout loads share one address, so the list queries are told apart by their
// table name. Without this the detail load after a list answer would be counted as a second query.
QList<FakeRequest> listRequests(const FakeServer &server)
{
    QList<FakeRequest> out;
    for (const FakeRequest &r : server.requests(QStringLiteral("AA_GetPackData/")))
        if (r.text(QStringLiteral("tablename")) == u"v_aa_pactlist a")
            out << r;
    return out;
}

} // namespace

// One step of a paging walk: the action, the totals the server answers with, the request expected
// from it and the state of the bar afterwards.
struct Press {
    const char *button;     // objectName of the bar button, or "query"
    // A negative number makes the server answer with an error page in place of data.
    int pages;
    int rows;
    // Expected in the request: 1 while the list is paged, 0 once SpBtAll has asked for the whole
    // list.
    int flag;
    int curpage;
    const char *enabled;
    const char *status;
};
using PressWalk = QList<Press>;
// Lets a whole walk be one data column, so a test row is a sequence and not a single press.
Q_DECLARE_METATYPE(PressWalk)

class TestPactListWindow : public QObject {
    Q_OBJECT
private slots:
    void moreOperationsHint();
    void filterPagesEnterChain();
    void filterPagesEnterSkipsFieldsThatTakeNoInput_data();
    void filterPagesEnterSkipsFieldsThatTakeNoInput();
    void filterPagesTickAllAndClear();
    void filterPagesRelabel();
    void pagingBar_data();
    void pagingBar();
    void kindQuery();
    void emptyAnswerClosesDetails();
    void activeTabOnly();
    void staleDetailLoadDropped();
    void refreshFocused_data();
    void refreshFocused();
    void documentCloses_data();
    void documentCloses();
};

void TestPactListWindow::pagingBar_data()
{
    QTest::addColumn<PressWalk>("walk");
    // The steps depend on one another, as each press starts from the page the last one left: 1, 2,
    // 3, 2, 1. On page 3 next and last go off but all stays on. After SpBtAll a refresh must keep
    // flag 0 and not fall back to paging.
    QTest::newRow("pages, last, all, refresh") << PressWalk{
        {"query", 3, 45, 1, 1, "00111", "总记录：45 总页数：3 当前页：1"},
        {"SpBtNext", 3, 45, 1, 2, "11111", "总记录：45 总页数：3 当前页：2"},
        {"SpBtLast", 3, 45, 1, 3, "11001", "总记录：45 总页数：3 当前页：3"},
        {"SpBtPrior", 3, 45, 1, 2, "11111", "总记录：45 总页数：3 当前页：2"},
        {"SpBtFirst", 3, 45, 1, 1, "00111", "总记录：45 总页数：3 当前页：1"},
        {"SpBtAll", 1, 45, 0, 1, "00000", "总记录：45 总页数：1 当前页：1"},
        {"refresh", 1, 45, 0, 1, "00000", "总记录：45 总页数：1 当前页：1"},
    };
    // A failed query leaves no buttons to press and shows zero totals, with the page still at 1.
    QTest::newRow("failed answer") << PressWalk{
        {"query", -1, 0, 1, 1, "00000", "总记录：0 总页数：0 当前页：1"},
    };
}

void TestPactListWindow::pagingBar()
{
    QFETCH(PressWalk, walk);
    PactListFixture f;
    // Fallback for requests without a scripted answer, such as the detail load that follows a
    // list. The answers queued in the loop are used ahead of it.
    f.server.replyAlways(QStringLiteral("AA_GetPackData/"), FakeReply::json({{"msg", ""}}));
    TFrm_AA_PactList w;
    PactListFixture::prepare(w);
    int sent = 0;
    for (const Press &p : walk) {
        if (p.pages < 0)
            f.server.reply(QStringLiteral("AA_GetPackData/"), FakeReply::html500());
        else
            f.server.replyData(QStringLiteral("AA_GetPackData/"), PactListFixture::contracts({1, 2}),
                               counts(p.pages, p.rows));
        const QString b = QString::fromLatin1(p.button);
        // "query" and "refresh" are not buttons of the bar, so their handlers are called directly;
        // other names are looked up by objectName.
        if (b == u"query")
            w.SpeedButton28Click();
        else if (b == u"refresh")
            w.N6Click();
        else
            w.pagingBar()->findChild<QToolButton *>(b)->click();
        // The detail load set off by the list must be over before the next answer is queued, or it
        // could take the answer meant for the next list query.
        QVERIFY(waitIdle(w));
        const QList<FakeRequest> list = listRequests(f.server);
        // Exactly one list query per press: a button that sent two, or none, would break the count
        // at that step.
        QCOMPARE(list.size(), ++sent);
        const FakeRequest &r = list.last();
        QCOMPARE(r.text(QStringLiteral("flag")).toInt(), p.flag);
        QCOMPARE(r.text(QStringLiteral("curpage")).toInt(), p.curpage);
        QCOMPARE(r.text(QStringLiteral("sort")), QStringLiteral("a.pactid desc"));
        QCOMPARE(r.text(QStringLiteral("condition")), kDefaultCondition);
        // Built like the master field lists in the grid tests: pactid first, then name and amt,
        // then the three state fields.
        QCOMPARE(r.text(QStringLiteral("fldname")), QStringLiteral("pactid,name,amt,pactflag,useflag,pass_state"));
        QCOMPARE(enabledOf(w), QString::fromLatin1(p.enabled));
        // The status holds Chinese text and needs UTF-8 decoding, while the digits above are plain
        // Latin-1.
        QCOMPARE(statusOf(w), QString::fromUtf8(p.status));
    }
}

void TestPactListWindow::moreOperationsHint()
{
    // every part with a context menu says so: both trees, the master grid
    // and each detail grid
    PactListFixture f;
    TFrm_AA_PactList w;
    // The detail grids are taken from PactDetailTabs(), so a tab added there is checked here
    // without a change to this test.
    QList<QWidget *> parts{w.categoryTree(), w.itemTree(), w.masterGrid()};
    for (const PactDetailTab &tab : PactDetailTabs())
        parts.append(w.detailGrid(tab.page));
    for (QWidget *part : parts)
        QCOMPARE(part->toolTip(), QStringLiteral("单击右键更多操作......"));
}

void TestPactListWindow::filterPagesEnterSkipsFieldsThatTakeNoInput_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("unusable"); // the filter made disabled ("-d") or hidden ("-h")
    QTest::addColumn<QString>("expected");
    // Each row takes three neighbours from the Enter chain and makes the middle one unusable; the
    // focus must land on the third. In the last row that third field lies on another page, which
    // has to come forward too.
    QTest::newRow("over a disabled name") << "Edit5"
                                          << "Edit2-d"
                                          << "Edit3";
    QTest::newRow("over a hidden lookup") << "Box_Chargecurrency"
                                          << "Box_Chargetype-h"
                                          << "Box_Chargemode";
    QTest::newRow("over a disabled lookup onto the next page") << "Box_Deposit"
                                                               << "Box_Payment-d"
                                                               << "Box_Execnode";
}

void TestPactListWindow::filterPagesEnterSkipsFieldsThatTakeNoInput()
{
    QFETCH(QString, from);
    QFETCH(QString, unusable);
    QFETCH(QString, expected);
    PactListFixture f;
    f.server.replyAlways(QStringLiteral("AA_GetPackData/"), FakeReply::json({{"msg", ""}}));
    TFrm_AA_PactList w;
    PactListFixture::prepare(w);
    w.show();
    QVERIFY(waitIdle(w));
    w.activateWindow();
    // Keyboard focus is given only in an active window, so the focus checks below would fail
    // without this wait.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // A field on a hidden page cannot take the focus, so the page of the start field comes forward
    // first.
    w.PageControl1->setCurrentWidget(w.filters()->GridPanel1());
    // The search starts at the top window and so covers the other pages as well. Cutting two
    // characters turns "Edit2-d" into "Edit2".
    auto *off = w.filters()->GridPanel1()->window()->findChild<QWidget *>(unusable.chopped(2));
    QVERIFY(off);
    if (unusable.endsWith(u"-d"))
        off->setEnabled(false);
    else
        off->hide();
    auto *start = w.findChild<QWidget *>(from);
    auto *want = w.findChild<QWidget *>(expected);
    QVERIFY(start && want);
    start->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), start);
    QTest::keyClick(start, Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), want);
    // Finds the page that holds the target field, then accepts it as current if the tab's widget
    // is the panel itself, contains it or lies inside it.
    QWidget *page = w.filters()->GridPanel2()->isAncestorOf(want) ? w.filters()->GridPanel2() : w.filters()->GridPanel1();
    QVERIFY(page->isAncestorOf(w.PageControl1->currentWidget()) || w.PageControl1->currentWidget()->isAncestorOf(page)
            || w.PageControl1->currentWidget() == page);
}

void TestPactListWindow::filterPagesEnterChain()
{
    // Enter walks the filters of the three pages in one fixed order, brings
    // the next page forward on the way, and runs the query from 模糊查询
    PactListFixture f;
    f.server.replyAlways(QStringLiteral("AA_GetPackData/"), FakeReply::json({{"msg", ""}}));
    TFrm_AA_PactList w;
    PactListFixture::prepare(w);
    w.show();
    QVERIFY(waitIdle(w));
    w.activateWindow();
    const QTabWidget *pages = w.PageControl1;
    // DateTimePicker1, the start of the chain, is on the third panel, so the walk goes through the
    // panels in the order 3, 1, 2.
    w.PageControl1->setCurrentWidget(w.filters()->GridPanel3());
    QWidget *at = w.filters()->DateTimePicker1();
    at->setFocus();
    QStringList walked{at->objectName()};
    // Runs parallel to walked: entry i is the tab that was in front when field i had the focus.
    QList<int> pageOf{pages->currentIndex()};
    // Drops the requests made while opening, so that a list request found in the loop can only
    // come from an Enter press.
    f.server.clearRequests();
    // The chain has 35 fields: 34 presses walk it and one more in the last field runs the query.
    // The limit of 40 ends the loop if Enter ever goes round in a circle.
    for (int step = 0; step < 40 && listRequests(f.server).isEmpty(); ++step) {
        QTest::keyClick(at, Qt::Key_Return);
        // A filter is recognised by a name starting with D, Edit or Box_. If no parent has such a
        // name the climb ends in null, which stops the walk.
        QWidget *focus = QApplication::focusWidget();
        // a date box's own line edit has the focus for the box
        while (focus && !focus->objectName().startsWith(QLatin1String("D")) && !focus->objectName().startsWith(QLatin1String("Edit"))
               && !focus->objectName().startsWith(QLatin1String("Box_")))
            focus = focus->parentWidget();
        // Focus that is lost or did not move ends the walk here, and the comparison of the lists
        // then shows the field where the chain broke.
        if (!focus || focus == at)
            break;
        at = focus;
        walked << at->objectName();
        pageOf << pages->currentIndex();
    }
    QStringList expected;
    for (int i = 1; i <= 10; ++i)
        expected << QStringLiteral("DateTimePicker%1").arg(i);
    expected << "Edit5" << "Edit2" << "Edit3" << "Box_Chargecurrency" << "Box_Chargetype" << "Box_Chargemode"
             << "Box_Department" << "Box_Salesman" << "Box_Op" << "Box_Jcompany" << "Box_Ycompany" << "Box_Freight"
             << "Box_Deposit" << "Box_Payment" << "Box_Execnode" << "Box_Collectionsnode" << "Box_Execabnormal" << "Edit8"
             << "Box_Warrantyflag" << "Box_Balancetype" << "Box_PactState" << "Box_Pactflag" << "Box_PassStatus"
             << "Box_UseFlag" << "Edit9";
    // This has to come before the page checks: once the lists are equal, the indexOf calls below
    // cannot return -1.
    QCOMPARE(walked, expected);
    // Checked around the page changes: the last date is still on panel 3, Edit5 is already on
    // panel 1 and Box_Execnode on panel 2.
    QCOMPARE(pageOf.at(walked.indexOf(QStringLiteral("DateTimePicker10"))), pages->indexOf(w.filters()->GridPanel3()));
    QCOMPARE(pageOf.at(walked.indexOf(QStringLiteral("Edit5"))), pages->indexOf(w.filters()->GridPanel1()));
    QCOMPARE(pageOf.at(walked.indexOf(QStringLiteral("Box_Execnode"))), pages->indexOf(w.filters()->GridPanel2()));
    // Enter in 模糊查询 is the query
    QVERIFY(waitIdle(w));
    QCOMPARE(listRequests(f.server).size(), 1);
}

void TestPactListWindow::filterPagesTickAllAndClear()
{
    // 全勾 and 全清 act on every enabled box of the three pages; the disabled
    // 归档标志 stays ticked
    PactListFixture f;
    TFrm_AA_PactList w;
    PactListFixture::prepare(w);
    QList<QCheckBox *> boxes;
    for (QWidget *page : {w.filters()->GridPanel1(), w.filters()->GridPanel2(), w.filters()->GridPanel3()})
        boxes += page->findChildren<QCheckBox *>();
    // Keeps the test from passing on an empty or nearly empty list of boxes, where the loop would
    // have little to check.
    QVERIFY(boxes.size() > 20);
    int disabled = 0;
    // Ticking comes first so that clearing has something to undo.
    for (bool on : {true, false}) {
        (on ? w.checkAllButton() : w.clearAllButton())->click();
        disabled = 0;
        for (QCheckBox *c : boxes) {
            if (!c->isEnabled())
                ++disabled;
            // An enabled box must follow the button, while a disabled one must be ticked in both
            // rounds: with on false and the box disabled, the expected state is still true.
            QVERIFY2(c->isChecked() == (on || !c->isEnabled()), qPrintable(c->objectName()));
        }
    }
    QCOMPARE(disabled, 1);
    // After 全清 just a disabled box can still be ticked, so together with the count of one this
    // shows that CheckBox17 is the disabled one.
    QVERIFY(w.filters()->CheckBox17()->isChecked());
}

void TestPactListWindow::filterPagesRelabel()
{
    // the operator's captions replace the filter captions of the same
    // columns; 模糊查询 keeps its own
    PactListFixture f;
    MemTable layout;
    // The rows are filled by column number below, so the order of these definitions must match the
    // indexes 0 to 5.
    layout.setColumns({ColumnDef(QStringLiteral("gridname"), FieldType::WideString, 50),
                       ColumnDef(QStringLiteral("s_truecolname"), FieldType::WideString, 50),
                       ColumnDef(QStringLiteral("d_colcaption"), FieldType::WideString, 50),
                       ColumnDef(QStringLiteral("m_colcaption"), FieldType::WideString, 50),
                       ColumnDef(QStringLiteral("m_showflag"), FieldType::Int32),
                       ColumnDef(QStringLiteral("m_colno"), FieldType::Int32)});
    // Field name, default caption, operator's caption. The third row tries to rename 模糊查询 and must
    // have no effect.
    const QStringList rows[] = {{"tablecode", "合同编号", "我的编号"}, {"name", "合同名称", "项目名称"},
                                {"remark", "模糊查询", "乱改"}};
    for (const QStringList &r : rows) {
        const int at = layout.appendRawRow();
        layout.setTextRaw(at, 0, QStringLiteral("合同目录主项"));
        layout.setTextRaw(at, 1, QString(r[0]));
        layout.setTextRaw(at, 2, QString(r[1]));
        layout.setTextRaw(at, 3, QString(r[2]));
        layout.setIntRaw(at, 4, 1);
        layout.setIntRaw(at, 5, at);
    }
    // Queued before StartRelabel(), and given just to requests that mention this table; other
    // loads do not receive the captions.
    f.server.replyWhen(QStringLiteral("AA_GetPackData/"), "aa_stafflvcfg",
                       FakeReply::json({{"msg", ""}, {"datacontent", FakeServer::dataContent(layout)}}));
    TFrm_AA_PactList w;
    PactListFixture::prepare(w);
    w.StartRelabel();
    QVERIFY(waitIdle(w));
    QStringList captions;
    for (QLabel *l : w.filters()->GridPanel1()->findChildren<QLabel *>())
        captions << l->text();
    // The label adds a full-width colon to the caption, so 我的编号 appears as 我的编号：. The old caption
    // must be gone, not merely joined by the new one.
    QVERIFY2(captions.contains(QStringLiteral("我的编号：")) && captions.contains(QStringLiteral("项目名称：")),
             qPrintable(captions.join(u' ')));
    QVERIFY(!captions.contains(QStringLiteral("合同编号：")));
    QCOMPARE(w.filters()->LB_FixedFlag_Like()->text(), QStringLiteral("模糊查询："));
}

void TestPactListWindow::kindQuery()
{
    PactListFixture f;
    EditSession().OpRightName = QStringLiteral("业务员");
    EditSession().OpRightDetail = QStringLiteral("0103502,0103602,0103702");
    f.server.replyAlways(QStringLiteral("AA_GetPackData/"), FakeReply::json({{"msg", ""}}));
    TFrm_AA_PactList w;
    PactListFixture::prepare(w);
    // Two pages are reported so that there is a second one for the paging step to move to.
    f.server.replyData(QStringLiteral("AA_GetPackData/"), PactListFixture::contracts({5}), counts(2, 20));
    // The first query of a kind sends the given condition alone, without the filter conditions.
    w.ReloadWithBaseCondition(QStringLiteral("pactflag=1 and useflag=1"));
    QVERIFY(waitIdle(w));
    QCOMPARE(listRequests(f.server).last().text(QStringLiteral("condition")),
             QStringLiteral("pactflag=1 and useflag=1"));
    // paging keeps the kind, with the filters on top again
    f.server.replyData(QStringLiteral("AA_GetPackData/"), PactListFixture::contracts({6}), counts(2, 20));
    // From here the filters are joined to the kind: the expected text is the kind followed by the
    // default condition without its 1=1.
    w.SpBtNextClick();
    QVERIFY(waitIdle(w));
    QCOMPARE(listRequests(f.server).last().text(QStringLiteral("condition")),
             QStringLiteral("pactflag=1 and useflag=1 and (a.billstate=0 or a.billstate=1) and a.useflag=0"));
    QCOMPARE(listRequests(f.server).last().text(QStringLiteral("curpage")), QStringLiteral("2"));
    // The session is shared beyond this test, so the rights set above must not reach the tests
    // that run after it.
    EditSession().OpRightDetail.clear();
}

void TestPactListWindow::emptyAnswerClosesDetails()
{
    PactListFixture f;
    f.server.replyAlways(QStringLiteral("AA_GetPackData/"), FakeReply::json({{"msg", ""}}));
    TFrm_AA_PactList w;
    PactListFixture::prepare(w);
    // Two answers in the order they are used: the list query takes the first, and the detail load
    // it sets off for contract 1 takes the second.
    f.server.replyData(QStringLiteral("AA_GetPackData/"), PactListFixture::contracts({1}), counts(1, 1));
    f.server.replyData(QStringLiteral("AA_GetPackData/"), PactListFixture::receipts(1, 2));
    w.SpeedButton28Click();
    QVERIFY(waitIdle(w));
    QCOMPARE(w.detailTable(0).recordCount(), 2);
    f.server.replyData(QStringLiteral("AA_GetPackData/"), PactListFixture::contracts({}), counts(0, 0));
    w.SpeedButton28Click();
    QVERIFY(waitIdle(w));
    // An empty list must reset the current contract and close the detail table; otherwise the two
    // receipts of contract 1 would stay on screen with no contract above them.
    QCOMPARE(w.CurPactId, 0);
    QVERIFY(!w.detailTable(0).isOpen());
    QCOMPARE(statusOf(w), QStringLiteral("总记录：0 总页数：0 当前页：1"));
}

void TestPactListWindow::activeTabOnly()
{
    PactListFixture f;
    f.server.replyAlways(QStringLiteral("AA_GetPackData/"), FakeReply::json({{"msg", ""}}));
    TFrm_AA_PactList w;
    PactListFixture::prepare(w);
    // Chosen before the query, so the first detail load already belongs to this tab and not to tab
    // 0.
    w.detailPages()->setCurrentIndex(8); // 合同产品明细
    f.server.replyData(QStringLiteral("AA_GetPackData/"), PactListFixture::contracts({31, 32}), counts(1, 2));
    w.SpeedButton28Click();
    QVERIFY(waitIdle(w));
    QList<FakeRequest> all = f.server.requests(QStringLiteral("AA_GetPackData/"));
    // One list query and one detail load: the other ten tabs must not load. The condition below
    // shows that the first contract, 31, is focused without a click.
    QCOMPARE(all.size(), 2);
    QCOMPARE(all[1].text(QStringLiteral("tablename")), QStringLiteral("v_aa_pactgoodslist a"));
    QCOMPARE(all[1].text(QStringLiteral("condition")), QStringLiteral("pactid=31"));
    QCOMPARE(all[1].text(QStringLiteral("sort")), QStringLiteral("by_goodsno asc"));
    QCOMPARE(all[1].text(QStringLiteral("flag")), QStringLiteral("0"));
    // Just the two id fields, the same list that the grid tests expect for the products grid
    // without a layout.
    QCOMPARE(all[1].text(QStringLiteral("fldname")), QStringLiteral("pactid,pactgoodsid"));

    // another contract: one load of the active tab; another tab: its own query
    QVERIFY(w.masterGrid()->focusKey(32));
    QVERIFY(waitIdle(w));
    w.detailPages()->setCurrentIndex(3);
    QVERIFY(waitIdle(w));
    all = f.server.requests(QStringLiteral("AA_GetPackData/"));
    // Two more requests in all: the new contract loads the active tab, and the new tab then loads
    // for the same contract. Neither step repeats the list query.
    QCOMPARE(all.size(), 4);
    QCOMPARE(all[2].text(QStringLiteral("condition")), QStringLiteral("pactid=32"));
    QCOMPARE(all[3].text(QStringLiteral("tablename")), QStringLiteral("v_aa_pactchargelist a"));
    QCOMPARE(all[3].text(QStringLiteral("condition")), QStringLiteral("billtype=1 and pactid=32"));
    // Saves the window in two sizes for viewing; the pictures are not compared with anything.
    for (const QSize size : {QSize(1366, 768), QSize(1024, 600)}) {
        w.resize(size);
        SaveScreenshot(&w, QStringLiteral("pact_list_fake_%1x%2.png").arg(size.width()).arg(size.height()));
    }
}

void TestPactListWindow::staleDetailLoadDropped()
{
    PactListFixture f;
    f.server.replyAlways(QStringLiteral("AA_GetPackData/"), FakeReply::json({{"msg", ""}}));
    TFrm_AA_PactList w;
    PactListFixture::prepare(w);
    f.server.replyData(QStringLiteral("AA_GetPackData/"), PactListFixture::contracts({1, 2}), counts(1, 2));
    f.server.replyData(QStringLiteral("AA_GetPackData/"), PactListFixture::receipts(1, 1));
    w.SpeedButton28Click();
    QVERIFY(waitIdle(w));

    // contract 1 again, answered slowly; then contract 2, answered at once
    QVERIFY(w.masterGrid()->focusKey(2));
    QVERIFY(waitIdle(w));
    const int before = f.server.requestCount();
    FakeReply slow = FakeReply::json({{"msg", ""},
                                      {"datacontent", FakeServer::dataContent(PactListFixture::receipts(1, 5))}});
    // The queue order matters: the slow answer with five rows is for contract 1, the quick one
    // with three rows for contract 2.
    f.server.reply(QStringLiteral("AA_GetPackData/"), slow.delayed(600));
    f.server.replyData(QStringLiteral("AA_GetPackData/"), PactListFixture::receipts(2, 3));
    QVERIFY(w.masterGrid()->focusKey(1));
    // The load for contract 1 must have reached the server before the focus moves on, or contract
    // 2 could be given the slow answer.
    QVERIFY(f.server.waitForRequests(before + 1));
    QVERIFY(w.masterGrid()->focusKey(2));
    QVERIFY(waitIdle(w));
    QCOMPARE(w.CurPactId, 2);
    // Three rows belong to contract 2; five would mean that the slow answer for contract 1 had
    // replaced them. The loop then checks the contract id, column 0, of each row.
    QCOMPARE(w.detailTable(0).recordCount(), 3);
    for (int r = 0; r < w.detailTable(0).recordCount(); ++r)
        QCOMPARE(w.detailTable(0).intValue(r, 0), 2);
}

void TestPactListWindow::refreshFocused_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("rowsAfter");
    // Name expected in the row of contract 2 afterwards; an empty one means that the row must be
    // gone.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("picfile");
    QTest::addColumn<QString>("message");
    // The answer carries other.jpg, yet pic2.jpg is expected: the refresh takes over the new name
    // and leaves the picture file as it was.
    QTest::newRow("changed") << "one" << 2 << "新名2" << "pic2.jpg" << "";
    QTest::newRow("deleted") << "none" << 1 << "" << "" << "该合同已被删除，已从列表中移除！";
    // An error must not be taken for a deletion: the row stays unchanged and no information
    // message appears.
    QTest::newRow("server failed") << "fail" << 2 << "合同2" << "pic2.jpg" << "";
    // The answer holds contract 9 where 2 was asked for, so it must neither change the row nor add
    // one.
    QTest::newRow("another key") << "other" << 2 << "合同2" << "pic2.jpg" << "";
}

void TestPactListWindow::refreshFocused()
{
    QFETCH(QString, answer);
    QFETCH(int, rowsAfter);
    QFETCH(QString, name);
    QFETCH(QString, picfile);
    QFETCH(QString, message);
    PactListFixture f;
    f.server.replyAlways(QStringLiteral("AA_GetPackData/"), FakeReply::json({{"msg", ""}}));
    TFrm_AA_PactList w;
    PactListFixture::prepare(w);
    f.server.replyData(QStringLiteral("AA_GetPackData/"), PactListFixture::contracts({1, 2}), counts(1, 2));
    w.SpeedButton28Click();
    QVERIFY(waitIdle(w));
    // The list opens on its first contract, so the focus is moved to show that the refresh follows
    // it and does not just take the first row.
    QVERIFY(w.masterGrid()->focusKey(2));
    QVERIFY(waitIdle(w));
    QCOMPARE(w.CurPactId, 2);

    if (answer == u"one") {
        MemTable t = PactListFixture::contracts({2}, QStringLiteral("新名"));
        t.setValue(0, 3, QStringLiteral("other.jpg"));
        f.server.replyData(QStringLiteral("AA_GetPackData/"), t);
    } else if (answer == u"none") {
        f.server.replyData(QStringLiteral("AA_GetPackData/"), PactListFixture::contracts({}));
    } else if (answer == u"fail") {
        f.server.reply(QStringLiteral("AA_GetPackData/"), FakeReply::html500());
    } else {
        f.server.replyData(QStringLiteral("AA_GetPackData/"), PactListFixture::contracts({9}, QStringLiteral("新名")));
    }
    // Doubles as the index of the next request, so at(before) below is the first one sent by the
    // refresh.
    const int before = f.server.requestCount();
    w.RefreshFocusedContract();
    QVERIFY(waitIdle(w));
    const FakeRequest r = f.server.requests().at(before);
    QCOMPARE(r.text(QStringLiteral("condition")), QStringLiteral("pactid=2"));
    QCOMPARE(r.text(QStringLiteral("flag")), QStringLiteral("0"));
    QCOMPARE(w.masterTable().recordCount(), rowsAfter);
    const int row = w.masterGrid()->rowOfKey(2);
    if (name.isEmpty()) {
        // rowOfKey gives -1 for a key that is not in the grid, which here proves that the row was
        // removed.
        QCOMPARE(row, -1);
    } else {
        QVERIFY(row >= 0);
        QCOMPARE(w.masterTable().text(row, 1), name);
        QCOMPARE(w.masterTable().text(row, 3), picfile);
    }
    // Messages are joined, so an empty expected text also proves that none was shown, and a
    // repeated message would fail the comparison.
    QCOMPARE(f.messages.infoTexts().join(QLatin1Char('|')), message);
}

void TestPactListWindow::documentCloses_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("退出") << false;
    QTest::newRow("Esc") << true;
}

// Hosted as a document of the main window, 退出 and Esc close its tab.
void TestPactListWindow::documentCloses()
{
    QFETCH(bool, escape);
    PactListFixture f;
    f.server.replyAlways(QStringLiteral("AA_GetPackData/"), FakeReply::json({{"msg", ""}}));
    QMdiArea area;
    area.resize(1366, 768);
    // Created on the heap because the sub-window becomes its parent and deletes it; a local
    // variable would be destroyed twice.
    auto *w = new TFrm_AA_PactList;
    QMdiSubWindow *sub = area.addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose, true);
    // Becomes null when the sub-window is destroyed, which lets the test watch for the closing
    // without touching a deleted object.
    const QPointer<QMdiSubWindow> host(sub);
    area.show();
    sub->showMaximized();
    QVERIFY(waitIdle(*w));
    // The key goes to the grid and not to the window, so Esc must also work while a child widget
    // has the input.
    if (escape)
        QTest::keyClick(w->masterGrid(), Qt::Key_Escape);
    else
        w->findChild<QPushButton *>(QStringLiteral("SpBtClose"))->click();
    // The sub-window is deleted later from the event loop, so the check is repeated until the
    // pointer is null. From then on w is dangling and must not be used.
    QTRY_VERIFY(!host);
}

QTEST_MAIN(TestPactListWindow)
#include "test_pact_list_window.moc"
