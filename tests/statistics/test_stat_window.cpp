// The statistics windows against the scripted server: the "RE_Report/" body
// of every window and mode with the design defaults, the controls that
// change it, the export right, and a window closed while its workers run.
#include "core/globals.h"
#include "core/grid_layout.h"
#include "core/message_capture.h"
#include "core/right_codes.h"
#include "listtools/lookup_edit.h"
#include "platform/grid/data_grid.h"
#include "statistics/pact_tj5.h"
#include "statistics/pact_tj6.h"
#include "statistics/pact_tj8.h"
#include "statistics/pact_tj9.h"
#include "statistics/stat_filter_pages.h"
#include "tests/statistics/stat_fixture.h"
#include "tests/support/fake_server.h"
#include "tests/support/temp_app_dir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

using namespace stats;

namespace {

// Gives the date piece expected while a window's date filter is at its default: from the first of
// the current month to today, both ends included. On the 17th of a month the bounds are that
// month's 01 and 17. Both sides of each comparison are yyyy-MM-dd text, whose alphabetical order
// is also date order.
QString monthOn(const QString &column)
{
    // Read once, so that both bounds come from the same day.
    const QDate today = QDate::currentDate();
    const QString from = QDate(today.year(), today.month(), 1).toString(QStringLiteral("yyyy-MM-dd"));
    const QString to = today.toString(QStringLiteral("yyyy-MM-dd"));
    // The column fills %1 in both places. The three-argument arg() replaces all markers in one
    // pass, so a percent sign in a value is not taken for a marker.
    return QStringLiteral(" and convert(nvarchar,%1,23)>='%2' and convert(nvarchar,%1,23)<='%3'").arg(column, from, to);
}

// The brackets matter: "and" binds tighter than "or", so without them the second state would let
// rows past the other conditions.
const QString kStates = QStringLiteral(" and (a.billstate=0 or a.billstate=1)");
// Kept apart from kStates because controlsChangeTheQuery() ends with a condition that has this
// piece but no longer the states.
const QString kArchive = QStringLiteral(" and a.useflag=0");

} // namespace

// Qt Test runs init() and cleanup() around each test slot, so a test starts with its own server,
// an empty request list and no captured messages. The slots that need other rights or replies
// overwrite what init() has set.
class TestStatWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void reportBodyPerWindowAndMode();
    void controlsChangeTheQuery();
    void treeNodes();
    void bareDescriptor();
    void exportRight();
    void closedMidLoad();
    void fitsSmallScreen();

private:
    // The session is built from the server's address, so init() creates these members in this
    // order and cleanup() drops them in reverse.
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<TestSession> m_session;
    std::unique_ptr<ScopedMessageCapture> m_messages;
};

// Prepares an operator with the administrator's right name and a server that answers any request
// with an empty message and no data. Windows can therefore finish loading without a script, and a
// test only adds the replies it cares about.
void TestStatWindow::init()
{
    m_server = std::make_unique<FakeServer>();
    m_session = std::make_unique<TestSession>(m_server->url(), 1, 1);
    m_messages = std::make_unique<ScopedMessageCapture>();
    // Replaces the 404 that FakeServer gives when nothing is scripted.
    m_server->setDefaultReply(FakeReply::json({{QStringLiteral("msg"), QString()}, {QStringLiteral("datacontent"), QString()}}));
    // The session values are global and other tests in this class change them, so both are set
    // afresh each time.
    EditSession().OpRightName = QStringLiteral("系统管理员权限");
    EditSession().OpRightDetail.clear();
}

void TestStatWindow::cleanup()
{
    // The server goes last, so its address stays served while the session is taken down.
    m_messages.reset();
    m_session.reset();
    m_server.reset();
}

// Opens each window and mode in turn, lets it load and compares its single report request with a
// table row. The condition is compared as a whole, so the order of its pieces counts as well as
// their presence.
void TestStatWindow::reportBodyPerWindowAndMode()
{
    // `flag` is the expected reportflag, `title` the text of LB_Msg after loading, and a null
    // `sort` stands for the two-column order in `sorted`.
    struct Case { int window; int mode; const char *caption; int flag; const char *sort; QString condition; const char *title; };
    const QString sorted = QStringLiteral("a.tablecode asc,b.tablecode asc");
    // Between modes 0 and 1 of windows 2 to 4, both a.balancetype and b.billtype change from 0 to
    // 1. Window 1 has neither of them and no date piece, so its condition is just " 1=1" with the
    // states and the archive piece.
    const Case cases[] = {
        {1, 0, "合同明细统计", 0, "a.tablecode asc", QStringLiteral(" 1=1") + kStates + kArchive, "合同明细统计---按合同编号统计"},
        {2, 0, "收款单统计", 1, nullptr, QStringLiteral(" 1=1") + monthOn(QStringLiteral("b.billdate")) + QStringLiteral(" and a.balancetype=0") + kStates + kArchive + QStringLiteral(" and b.billtype=0"), "收款单统计---按收款日期统计"},
        {2, 1, "付款单统计", 1, nullptr, QStringLiteral(" 1=1") + monthOn(QStringLiteral("b.billdate")) + QStringLiteral(" and a.balancetype=1") + kStates + kArchive + QStringLiteral(" and b.billtype=1"), "付款单统计---按付款日期统计"},
        {3, 0, "收款发票统计", 2, nullptr, QStringLiteral(" 1=1") + monthOn(QStringLiteral("b.billdate")) + QStringLiteral(" and a.balancetype=0") + kStates + kArchive + QStringLiteral(" and b.billtype=0"), "收款发票统计---按开票日期统计"},
        {3, 1, "付款发票统计", 2, nullptr, QStringLiteral(" 1=1") + monthOn(QStringLiteral("b.billdate")) + QStringLiteral(" and a.balancetype=1") + kStates + kArchive + QStringLiteral(" and b.billtype=1"), "付款发票统计---按开票日期统计"},
        {4, 0, "收款计划统计", 7, nullptr, QStringLiteral(" 1=1") + monthOn(QStringLiteral("b.billdate")) + QStringLiteral(" and a.balancetype=0") + kStates + kArchive + QStringLiteral(" and b.billtype=0"), "收款计划统计---按计划日期统计"},
        {4, 1, "付款计划统计", 7, nullptr, QStringLiteral(" 1=1") + monthOn(QStringLiteral("b.billdate")) + QStringLiteral(" and a.balancetype=1") + kStates + kArchive + QStringLiteral(" and b.billtype=1"), "付款计划统计---按计划日期统计"},
    };
    for (const Case &c : cases) {
        // Without this the previous window's report would be counted too and the size check below
        // would fail from the second row on.
        m_server->clearRequests();
        std::unique_ptr<StatWindow> w = makeStatWindow(c.window, c.mode);
        w->show();
        QVERIFY(waitIdle(*w));
        QCOMPARE(w->windowTitle(), QString::fromUtf8(c.caption));
        const QList<FakeRequest> reports = m_server->requests(QStringLiteral("RE_Report/"));
        QCOMPARE(reports.size(), 1);   // the first layout, then one query
        const FakeRequest &r = reports.first();
        const QStringList keys = r.keys();
        // Members ahead of modalflag are left out of the comparison. From there to the end of the
        // body, names and order must match exactly, so an extra member at the end fails as well.
        const QStringList tail = keys.mid(keys.indexOf(QStringLiteral("modalflag")));
        QCOMPARE(tail, (QStringList{"modalflag", "reportflag", "dateflag", "startdate", "enddate", "condition1",
                                    "condition2", "condition3", "sort"}));
        // text() returns "0" for both 0 and "0", so the comparisons below cannot tell a number
        // from a string. This check does.
        for (const char *n : {"modalflag", "reportflag", "dateflag"})
            QVERIFY2(r.isIntMember(QString::fromLatin1(n)), n);
        QCOMPARE(r.text(QStringLiteral("modalflag")), QStringLiteral("0"));
        QCOMPARE(r.text(QStringLiteral("reportflag")), QString::number(c.flag));
        QCOMPARE(r.text(QStringLiteral("dateflag")), QStringLiteral("0"));
        // The month range travels inside condition1, so startdate stays empty even for the windows
        // that filter by date.
        QCOMPARE(r.text(QStringLiteral("startdate")), QString());
        QCOMPARE(r.text(QStringLiteral("condition1")), c.condition);
        QCOMPARE(r.text(QStringLiteral("condition2")), QString());
        QCOMPARE(r.text(QStringLiteral("sort")), c.sort ? QString::fromLatin1(c.sort) : sorted);
        QCOMPARE(w->LB_Msg->text(), QString::fromUtf8(c.title));
        // the trees and the layout were asked for as well
        QVERIFY(m_server->requests(QStringLiteral("AA_GetPackData/")).size() >= 2);
        w->close();
    }
}

// Works on one window from start to end: the default query, then checked filters, then cleared
// filters with another type. Each part relies on the state the part before it left, so the order
// of the steps cannot be changed freely.
void TestStatWindow::controlsChangeTheQuery()
{
    // An operator without the administrator's right name gets a scope piece limiting the rows. The
    // department 3 set here must come back as a.departmentid=3, and the scope closes each
    // condition this test expects.
    EditSession().OpRightName = QStringLiteral("业务员");
    EditSession().OpRightDetail = Rights::PactStatBrowse;
    EditSession().OpDepartmentId = 3;
    std::unique_ptr<StatWindow> w = makeStatWindow(1, 0);
    w->show();
    QVERIFY(waitIdle(*w));
    const QString scope = QStringLiteral(" and a.opid=1 and a.salesmanid=1 and a.departmentid=3");
    QCOMPARE(m_server->requests(QStringLiteral("RE_Report/")).last().text(QStringLiteral("condition1")),
             QStringLiteral(" 1=1") + kStates + kArchive + scope);

    // amount: letters turn into "0"; a quote in the number; 全勾 checks all
    const FilterWidgets *amount = w->Filters->widgets(QStringLiteral("amount"));
    amount->edit->setText(QStringLiteral("abc"));
    amount->check->setChecked(true);
    const FilterWidgets *number = w->Filters->widgets(QStringLiteral("tablecode"));
    // The quote must arrive doubled, as '%H''1%', or it would end the SQL text early.
    number->edit->setText(QStringLiteral("H'1"));
    number->check->setChecked(true);
    const FilterWidgets *salesman = w->Filters->widgets(QStringLiteral("salesman"));
    // A checked lookup with id 0 and no text is expected to add nothing. The a.salesmanid=1 in the
    // result belongs to the scope, not to this filter.
    salesman->lookup->setPick(0, QString());
    salesman->check->setChecked(true);
    // Drops the opening query, so that last() below refers to the one the click sends.
    m_server->clearRequests();
    w->SpeedButton28->click();
    QVERIFY(waitIdle(*w));
    // The correction shows in the editor itself, not just in the request.
    QCOMPARE(amount->edit->text(), QStringLiteral("0"));
    QCOMPARE(m_server->requests(QStringLiteral("RE_Report/")).last().text(QStringLiteral("condition1")),
             QStringLiteral(" 1=1 and a.tablecode like '%H''1%' and a.amt=0") + kStates + kArchive + scope);

    // 全清 leaves the disabled archive box; a new type rebuilds and queries again
    w->SpeedButton27->click();
    // Because this box stays checked while pactstate is cleared, the next condition keeps kArchive
    // and loses kStates.
    QVERIFY(w->Filters->widgets(QStringLiteral("useflag"))->check->isChecked());
    QVERIFY(!w->Filters->widgets(QStringLiteral("pactstate"))->check->isChecked());
    m_server->clearRequests();
    // The number and amount pieces are gone too, since their boxes were cleared, and the title now
    // ends with the new type's name.
    w->SetItemIndex(6);
    QVERIFY(waitIdle(*w));
    QCOMPARE(m_server->requests(QStringLiteral("RE_Report/")).last().text(QStringLiteral("condition1")),
             QStringLiteral(" 1=1") + kArchive + scope);
    QCOMPARE(w->LB_Msg->text(), QStringLiteral("合同明细统计---按业务员统计"));
    // 全勾 checks the empty editors too; they add nothing
    w->SpeedButton26->click();
    // The test never touched this filter before, so its check mark comes from the button.
    QVERIFY(w->Filters->widgets(QStringLiteral("remark"))->check->isChecked());
}

// The empty default reply leaves the tree without data nodes, so a child is added by hand under
// the root and clicked like a loaded one.
void TestStatWindow::treeNodes()
{
    std::unique_ptr<StatWindow> w = makeStatWindow(4, 0);
    w->show();
    QVERIFY(waitIdle(*w));
    QTreeWidgetItem *root = w->TreeView1->topLevelItem(0);
    QVERIFY(root);
    NODEDATA node;
    node.id = 5;
    // The level code, not the id, reaches the query. It is used as a prefix: '0102%' also matches
    // deeper levels such as 010203.
    node.levelcode = QStringLiteral("0102");
    auto *child = new QTreeWidgetItem(root, {QStringLiteral("采购合同")});
    child->setData(0, Qt::UserRole, QVariant::fromValue(node));
    // a click on the root queries without a tree piece, on a node with its level
    for (QTreeWidgetItem *item : {root, child}) {
        m_server->clearRequests();
        w->TreeView1->setCurrentItem(item);
        // setCurrentItem() does not emit itemClicked, so the click is signalled by hand.
        emit w->TreeView1->itemClicked(item, 0);
        QVERIFY(waitIdle(*w));
        const QString sent = m_server->requests(QStringLiteral("RE_Report/")).last().text(QStringLiteral("condition1"));
        // One comparison covers both items: the child must produce the piece and the root must
        // not. Including b.billtype=0 in the searched text also fixes the tree piece's place,
        // directly before it.
        QCOMPARE(sent.contains(QStringLiteral(" and a.by_pactlevel like '0102%' and b.billtype=0")), item == child);
        QVERIFY(!sent.contains(QStringLiteral("by_itemlevel")));
    }
}

void TestStatWindow::bareDescriptor()
{
    // a window without trees, types, side or scope: one query on its own flag
    StatDescriptor d;
    d.className = QStringLiteral("TFrm_Test");
    d.modes = {{QStringLiteral("测试统计"), QStringLiteral("测试统计1"), QString(), QStringLiteral("测试统计")}};
    // With both switches off, TreeView1 must stay null and the condition must carry no scope.
    d.categoryTrees = false;
    d.contractScope = false;
    d.reportFlag = 9;
    d.sort = QStringLiteral("b.billdate asc");
    FilterRow remark;
    remark.id = QStringLiteral("remark");
    remark.kind = FilterKind::Text;
    remark.caption = QStringLiteral("备注：");
    remark.columns = {QStringLiteral("b.remark")};
    // The filter's box is never checked, so the expected condition is " 1=1" alone.
    d.filters = {remark};
    // Chosen on purpose: this operator gets a scope piece in controlsChangeTheQuery(), so its
    // absence here is due to contractScope.
    EditSession().OpRightName = QStringLiteral("业务员");
    StatWindow w(d, 0, nullptr);
    w.show();
    QVERIFY(waitIdle(w));
    QVERIFY(!w.TreeView1);
    QVERIFY(m_server->requests(QStringLiteral("AA_GetPackData/")).size() >= 1);   // the layout only
    const QList<FakeRequest> reports = m_server->requests(QStringLiteral("RE_Report/"));
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.first().text(QStringLiteral("reportflag")), QStringLiteral("9"));
    QCOMPARE(reports.first().text(QStringLiteral("condition1")), QStringLiteral(" 1=1"));
    QCOMPARE(reports.first().text(QStringLiteral("sort")), QStringLiteral("b.billdate asc"));
    // There is no type to name, so the title stops after the joining text.
    QCOMPARE(w.LB_Msg->text(), QStringLiteral("测试统计---按"));
}

void TestStatWindow::exportRight()
{
    EditSession().OpRightName = QStringLiteral("财务");
    // None of these three rights covers export in the window opened below, so the click has to be
    // refused.
    EditSession().OpRightDetail = QStringLiteral("0102502,0102506,0102702");
    std::unique_ptr<StatWindow> w = makeStatWindow(2, 1);
    w->show();
    QVERIFY(waitIdle(*w));
    w->SpeedButton2->click();
    // The refusal comes within the click, so no waiting is needed. The capture takes the message,
    // and its text must name the window's caption and the missing right.
    QCOMPARE(m_messages->infoTexts().size(), 1);
    QCOMPARE(m_messages->infoTexts().first(),
             QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->付款单统计中添加【导出】权限！"));
}

// First destroys windows while their answers are still held back, then closes one that stays alive
// during a query. In both cases a late answer must leave no trace.
void TestStatWindow::closedMidLoad()
{
    // every answer comes late: the window is closed and destroyed meanwhile
    m_server->setDefaultReply(FakeReply::json({{QStringLiteral("msg"), QString()}, {QStringLiteral("datacontent"), QString()}}).delayed(400));
    for (int window = 1; window <= 4; ++window) {
        m_server->clearRequests();
        std::unique_ptr<StatWindow> w = makeStatWindow(window, 1);
        int steps = 0;
        // Each of these signals would mean that a late answer was applied, so the count must stay
        // 0. The counter is captured by reference and outlives the window, which is reset further
        // down in the same pass.
        connect(w.get(), &StatWindow::layoutApplied, this, [&steps] { ++steps; });
        connect(w.get(), &StatWindow::treesLoaded, this, [&steps] { ++steps; });
        connect(w.get(), &StatWindow::labelsApplied, this, [&steps] { ++steps; });
        w->show();
        // Requests are counted on arrival, before their 400 ms delay has passed, so the window
        // closes with answers outstanding. The wait does not run this thread's event loop.
        QVERIFY(m_server->waitForRequests(2));
        w->close();
        // Lets the close be processed, yet stays far below the 400 ms, so the window is destroyed
        // before the first answer.
        QTest::qWait(50);
        w.reset();
        QTest::qWait(1500);   // the workers end against a destroyed window
        QCOMPARE(steps, 0);
    }
    // and a window closed (not destroyed) while its query runs keeps no rows
    m_server->setDefaultReply(FakeReply::json({{QStringLiteral("msg"), QString()}, {QStringLiteral("datacontent"), QString()}}));
    // Loads completely with the undelayed reply first, so that the click below starts the only
    // query in progress.
    std::unique_ptr<StatWindow> w = makeStatWindow(1, 0);
    w->show();
    QVERIFY(waitIdle(*w));
    // One real row is needed: with an empty answer the final count would be 0 even if the answer
    // had been applied.
    MemTable rows;
    rows.setColumns({ColumnDef(QStringLiteral("tablecode"), FieldType::WideString, 20)});
    rows.append();
    rows.field(u"tablecode").setString(QStringLiteral("H1"));
    rows.post();
    // Scripted after the first load, since a queued reply is used up by the next request for its
    // method.
    m_server->reply(QStringLiteral("RE_Report/"), FakeReply::json({{QStringLiteral("msg"), QString()},
        {QStringLiteral("datacontent"), FakeServer::dataContent(rows)}}).delayed(400));
    m_server->clearRequests();
    w->SpeedButton28->click();
    QVERIFY(m_server->waitForRequests(1));
    QTest::qWait(100);
    w->close();
    // Together with the 100 ms before closing, this lasts well past the 400 ms delay, so the
    // answer has had time to arrive.
    QTest::qWait(800);
    QCOMPARE(w->FDM_Master1.recordCount(), 0);
}

void TestStatWindow::fitsSmallScreen()
{
    // at 1024x600 the document area below the ribbon is about 1000x440: the
    // window must shrink into it, else the grid footer and the types are cut off
    for (int window = 1; window <= 9; ++window) {
        if (window == 7)
            continue;   // the drill-down is a dialog of its own size
        std::unique_ptr<StatWindow> w;
        switch (window) {
        case 5: w = std::make_unique<TFrm_AA_PactTJ5>(); break;
        case 6: w = std::make_unique<TFrm_AA_PactTJ6>(); break;
        case 8: w = std::make_unique<TFrm_AA_PactTJ8>(); break;
        case 9: w = std::make_unique<TFrm_AA_PactTJ9>(); break;
        default: w = makeStatWindow(window, 0);
        }
        w->show();
        QVERIFY(waitIdle(*w));
        // Takes the larger value for width and height separately: a hint of 900x400 with a set
        // minimum of 0x450 needs 900x450 and fails on height.
        const QSize least = w->minimumSizeHint().expandedTo(w->minimumSize());
        QString why;
        // Lists the tall child widgets for the failure message only. A window that is merely too
        // wide fails without such a list.
        if (least.height() > 440) {
            for (QWidget *c : w->findChildren<QWidget *>())
                if (c->minimumSizeHint().height() > 200)
                    why += QStringLiteral("%1:%2 ").arg(c->metaObject()->className()).arg(c->minimumSizeHint().height());
        }
        QVERIFY2(least.height() <= 440 && least.width() <= 1000,
                 qPrintable(QStringLiteral("window %1 needs %2x%3 %4").arg(window).arg(least.width()).arg(least.height()).arg(why)));
    }
}

// Supplies main() with a QApplication, which the widgets need.
QTEST_MAIN(TestStatWindow)
#include "test_stat_window.moc"
