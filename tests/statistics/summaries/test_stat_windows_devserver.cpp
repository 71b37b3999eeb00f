// The summary, drill-down, node, record and shipment statistics end to end
// against the stand-in server with its demonstration data and the staged
// default layouts.
#include "core/globals.h"
#include "core/message_capture.h"
#include "platform/concurrency/worker_thread.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_export.h"
#include "statistics/pact_tj5.h"
#include "statistics/pact_tj6.h"
#include "statistics/pact_tj7.h"
#include "statistics/pact_tj8.h"
#include "statistics/pact_tj9.h"
#include "statistics/stat_filter_pages.h"
#include "statistics/tj5_charts.h"
#include "statistics/tj6_pivot.h"
#include "stat_window_fixture.h"
#include "tests/support/screenshot.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QtTest>

namespace {

// Every contract of the window's side, whatever its dates and state.
void widenFilters(stats::StatWindow &w)
{
    // One list serves the different summary windows: widgets() may return null for a filter a
    // window lacks, and that id is skipped. The helper just clears check boxes, so a caller must
    // click SpeedButton28 and wait before it reads rows.
    for (const char *id : {"signdate", "billdate", "pactstate"}) {
        if (const stats::FilterWidgets *f = w.Filters->widgets(QString::fromLatin1(id)))
            f->check->setChecked(false);
    }
}

QStringList bandCaptions(DataGrid *grid)
{
    QStringList out;
    // Callers read the captions by position (0 the summary band, 1 the category band, node bands
    // from 2), so the order of the grid's bands has to be kept.
    for (const GridBand &b : grid->bands())
        out << b.caption;
    return out;
}

} // namespace

// One server runs for the whole class, while each test builds its own windows. TJ5, TJ6 and TJ8
// get their mode from a session field set before construction; TJ7 gets it from its own properties
// set before show(). After each load the tests call waitIdle() before they look at rows, charts or
// bands.
class TestStatWindowsDevserver : public QObject {
    Q_OBJECT
    StatServerFixture m_server;

private slots:
    void initTestCase()
    {
        // start() reports failure as text, and an empty string means the server is up. A failed
        // check in initTestCase makes QtTest skip the test functions, so none of them runs without
        // a server.
        const QString failed = m_server.start();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
    void cleanupTestCase() { m_server.stop(); }

    // QtTest pairs a slot with the one of the same name plus "_data" and runs it once per row of
    // that table. A renamed test has to take its data slot along.
    void drillDown_data();
    void drillDown();
    void summaries_data();
    void summaries();
    void nodeSummaries_data();
    void nodeSummaries();
    void summaryOpensDrillDown();
    void records_data();
    void records();
    void shipments();
    void exportDenied();
    void drillDownEnterPressesOnlyTheFocusedButton_data();
    void drillDownEnterPressesOnlyTheFocusedButton();
    void closedMidLoad();
};

void TestStatWindowsDevserver::drillDown_data()
{
    // The first two columns are input, and groupLevels is the number of group columns the grid
    // must show for them.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("groupKind");
    QTest::addColumn<int>("groupLevels");
    // The parity of the mode gives the side: 6 is even and so receivable, 7 is odd and so payable.
    QTest::newRow("receivable by department") << 6 << 1 << 1;
    QTest::newRow("payable by salesman") << 7 << 0 << 1;
    QTest::newRow("execution node") << 0 << 2 << 2;
    QTest::newRow("collection node") << 3 << 3 << 2;
    QTest::newRow("anomaly") << 4 << 0 << 2;
}

void TestStatWindowsDevserver::drillDown()
{
    QFETCH(int, mode);
    QFETCH(int, groupKind);
    QFETCH(int, groupLevels);
    ScopedMessageCapture messages;
    TFrm_AA_PactTJ7 w;
    w.DetailMode = mode;
    w.GroupKind = groupKind;
    // The condition has to agree with the parity of the mode, because layout and rows are checked
    // against it below. Mode 7 gives 7 % 2 = 1, hence balancetype=1 and the layout ending in 3;
    // mode 4 gives 0 and the layout ending in 2.
    w.DetailCondition = mode % 2 == 0 ? QStringLiteral(" 1=1 and a.balancetype=0")
                                      : QStringLiteral(" 1=1 and a.balancetype=1");
    w.resize(1200, 700);
    // Mode, grouping and condition are in place before this call, since the checks after the wait
    // already expect rows loaded with them.
    w.show();
    QVERIFY(waitIdle(w));
    QCOMPARE(w.LayoutName, mode % 2 == 0 ? QStringLiteral("合同明细统计2") : QStringLiteral("合同明细统计3"));
    QVERIFY(w.FDM_Master1().recordCount() > 0);
    // The side is checked in the answer itself, row by row, so a condition that gets lost on the
    // way to the server is noticed.
    const int side = w.FDM_Master1().findColumn(u"balancetype");
    for (int r = 0; r < w.FDM_Master1().recordCount(); ++r)
        QCOMPARE(w.FDM_Master1().intValue(r, side), qint64(mode % 2));
    QCOMPARE(int(w.cxGrid1()->gridModel()->groupColumns().size()), groupLevels);
    SaveScreenshot(&w, QStringLiteral("stat_drilldown_%1.png").arg(mode));

    // without grouping: flat, footers kept
    w.CB_Group()->click();
    // The click can start work in the background, so the grid is read after another wait. Rows
    // must still be there: switching the grouping off may change their arrangement but not empty
    // the list.
    QVERIFY(waitIdle(w));
    QVERIFY(w.cxGrid1()->gridModel()->groupColumns().empty());
    QVERIFY(w.FDM_Master1().recordCount() > 0);
    QVERIFY(messages.messages().isEmpty());
}

void TestStatWindowsDevserver::summaries_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("receivable") << 0;
    QTest::newRow("payable") << 1;
}

void TestStatWindowsDevserver::summaries()
{
    QFETCH(int, mode);
    ScopedMessageCapture messages;
    // The window is given no mode directly; it takes its side from this session field, which
    // therefore has to be set before the window is built.
    EditSession().PactTJ5Kind = mode;
    TFrm_AA_PactTJ5 w;
    w.resize(1366, 768);
    w.show();
    QVERIFY(waitIdle(w));
    QCOMPARE(w.ItemIndex(), 1);
    // The flag follows the chosen type: index 1 gives 21 here, and index 2 gives 22 further down.
    QCOMPARE(w.Report().reportflag, 21);
    QVERIFY(w.WhereClause.contains(mode == 0 ? QStringLiteral(" and a.balancetype=0")
                                             : QStringLiteral(" and a.balancetype=1")));
    widenFilters(w);
    w.SpeedButton28->click();
    QVERIFY(waitIdle(w));
    // This count is taken after the filters were widened and the data reloaded, and the charts are
    // measured against it.
    const int rows = w.FDM_Master1.recordCount();
    QVERIFY(rows > 0);
    // the overall rates stand in the first row only
    QVERIFY(!w.FDM_Master1.isNull(0, w.FDM_Master1.findColumn(u"by_h_wskrate")));
    // Ten counts come back, and each must equal the number of table rows: with 5 rows, ten times
    // 5. A series that skips a row or keeps points of an earlier load fails here.
    const QList<int> points = w.Charts->pointCounts();
    QCOMPARE(points.size(), 10);
    for (int n : points)
        QCOMPARE(n, rows);
    // The field name by_t_name stays the same for each type, while its caption changes with the
    // type. The column is therefore looked up by field and then checked by caption.
    const int name = w.cxGrid1->columnOfField(u"by_t_name");
    QVERIFY(name >= 0);
    QCOMPARE(w.cxGrid1->column(name).caption, QStringLiteral("业务部门"));
    SaveScreenshot(&w, QStringLiteral("stat_summary_%1_table.png").arg(mode));

    // the export proposes the window and the table's page "数据统计表"
    QString proposed;
    // The replacement chooser keeps a real file dialog from blocking the test. It records the
    // proposed name and returns an empty one, so no file is chosen.
    const GridExportFileChooser previous = setGridExportFileChooser([&proposed](const QString &name, GridExportFormat *) {
        proposed = name;
        return QString();
    });
    w.SpeedButton2->click();
    // The old chooser is put back before the checks, because a failed QVERIFY leaves the function
    // at once. The lambda refers to the local variable proposed and must not stay installed beyond
    // it.
    setGridExportFileChooser(previous);
    // With an empty title the prefix test below would prove nothing about the window's name, so
    // the title is checked first.
    QVERIFY(!w.windowTitle().isEmpty());
    QVERIFY2(proposed.startsWith(w.windowTitle() + QStringLiteral("_数据统计表_")), qPrintable(proposed));

    w.PageControl2->setCurrentIndex(1);
    SaveScreenshot(&w, QStringLiteral("stat_summary_%1_pies.png").arg(mode));
    w.PageControl2->setCurrentIndex(2);
    SaveScreenshot(&w, QStringLiteral("stat_summary_%1_bars.png").arg(mode));
    w.PageControl2->setCurrentIndex(3);
    SaveScreenshot(&w, QStringLiteral("stat_summary_%1_lines.png").arg(mode));

    // another type: next flag, new caption
    w.SetItemIndex(2);
    // SpeedButton28 is not clicked here: the change of type alone has to bring the new flag,
    // caption, rows and chart points.
    QVERIFY(waitIdle(w));
    QCOMPARE(w.Report().reportflag, 22);
    QCOMPARE(w.cxGrid1->column(w.cxGrid1->columnOfField(u"by_t_name")).caption, QStringLiteral("合同类别"));
    QCOMPARE(w.Charts->pointCounts().first(), w.FDM_Master1.recordCount());
    w.PageControl2->setCurrentIndex(2);
    SaveScreenshot(&w, QStringLiteral("stat_summary_%1_bars_by_type.png").arg(mode));

    // an empty answer clears the charts and keeps their titles
    w.Filters->widgets(QStringLiteral("tablecode"))->check->setChecked(true);
    // The text matches no contract in the demonstration data, so the server answers with zero
    // rows. The box is checked as well, as the filter has to be switched on to narrow the query.
    w.Filters->widgets(QStringLiteral("tablecode"))->edit->setText(QStringLiteral("no such contract"));
    w.SpeedButton28->click();
    QVERIFY(waitIdle(w));
    QCOMPARE(w.FDM_Master1.recordCount(), 0);
    for (int n : w.Charts->pointCounts())
        QCOMPARE(n, 0);
    QVERIFY(messages.messages().isEmpty());
}

void TestStatWindowsDevserver::nodeSummaries_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("category");
    // One row for each mode from 0 to 5. The expected caption comes from Tj6Mode itself, so the
    // test proves that the window shows the caption of its mode, not that the wording is right.
    for (int m = 0; m < 6; ++m)
        QTest::addRow("mode %d", m) << m << Tj6Mode(m).categoryCaption;
}

void TestStatWindowsDevserver::nodeSummaries()
{
    QFETCH(int, mode);
    QFETCH(QString, category);
    ScopedMessageCapture messages;
    EditSession().PactTJ6Kind = mode;
    TFrm_AA_PactTJ6 w;
    w.resize(1366, 768);
    w.show();
    QVERIFY(waitIdle(w));
    // Integer division puts two modes on one flag: 0 and 1 give 31, 2 and 3 give 41, 4 and 5 give
    // 51. The two sides of a pair share the report and differ in their mode.
    QCOMPARE(w.Report().reportflag, 31 + (mode / 2) * 10);
    widenFilters(w);
    w.SpeedButton28->click();
    QVERIFY(waitIdle(w));
    QVERIFY(w.FDM_Master1.recordCount() > 0);
    const QStringList bands = bandCaptions(w.cxGrid1);
    // value() returns an empty string for an index out of range, so a missing band ends in a
    // failed comparison and not in a crash.
    QCOMPARE(bands.value(0), QStringLiteral("合同汇总"));
    QCOMPARE(bands.value(1), category);
    QVERIFY2(bands.size() > 2, qPrintable(bands.join(u',')));   // node bands
    // the node columns: two per node, each with a footer total
    const int pivotColumns = w.cxGrid1->columnCount() - w.cxGrid1->columnOfField(u"by_t_name") - 1;
    // Total minus index minus one leaves the columns to the right of by_t_name: with 12 columns
    // and the name at index 3, 8 remain. The check asks for at least one.
    QVERIFY(pivotColumns > 0);
    if (mode == 2)
        SaveScreenshot(&w, QStringLiteral("stat_nodes_%1.png").arg(mode));

    // a type change rebuilds: new caption, new flag, the bands of the new answer
    w.SetItemIndex(0);
    QVERIFY(waitIdle(w));
    // Type 0 lowers the flag by one against the type shown at the start: 30, 40 or 50, again by
    // pairs of modes.
    QCOMPARE(w.Report().reportflag, 30 + (mode / 2) * 10);
    QCOMPARE(w.cxGrid1->column(w.cxGrid1->columnOfField(u"by_t_name")).caption, QStringLiteral("业务员"));
    // The category belongs to the mode and not to the type, so this band must survive the rebuild.
    QCOMPARE(bandCaptions(w.cxGrid1).value(1), category);

    // an empty answer keeps the category band alone
    w.Filters->widgets(QStringLiteral("tablecode"))->check->setChecked(true);
    w.Filters->widgets(QStringLiteral("tablecode"))->edit->setText(QStringLiteral("no such contract"));
    w.SpeedButton28->click();
    QVERIFY(waitIdle(w));
    QCOMPARE(w.FDM_Master1.recordCount(), 0);
    // Two is the count without node bands, which start at index 2. Node bands left over from the
    // previous answer would raise it.
    QCOMPARE(bandCaptions(w.cxGrid1).size(), 2);
    QVERIFY(messages.messages().isEmpty());
}

// A double click on a summary row lists the contracts of that group.
void TestStatWindowsDevserver::summaryOpensDrillDown()
{
    EditSession().PactTJ5Kind = 0;
    TFrm_AA_PactTJ5 w;
    w.resize(1366, 768);
    w.show();
    QVERIFY(waitIdle(w));
    widenFilters(w);
    w.SpeedButton28->click();
    QVERIFY(waitIdle(w));
    QVERIFY(w.FDM_Master1.recordCount() > 0);
    // The double click handler is called directly, without a mouse position, so the row it should
    // open has to be focused first.
    w.cxGrid1->focusRow(0);
    const qint64 count = w.FDM_Master1.intValue(0, w.FDM_Master1.findColumn(u"by_t_cnt"));
    // Starts at -1, which no contract count can equal, so the test fails if the dialog never
    // appears.
    int listed = -1;
    QString caption;
    // The double click blocks while the modal dialog is open, so the work on the dialog is queued
    // beforehand and runs in the dialog's own event loop. If another window or none is active, the
    // lambda returns and the empty caption fails the comparison.
    QTimer::singleShot(0, this, [&] {
        auto *d = qobject_cast<TFrm_AA_PactTJ7 *>(QApplication::activeModalWidget());
        if (!d)
            return;
        waitIdle(*d);
        listed = d->FDM_Master1().recordCount();
        caption = d->windowTitle();
        // Rows and title are copied before this line, since the dialog may be gone once the double
        // click returns. Without the reject the test would hang in the modal loop.
        d->reject();
    });
    w.cxGDBTV_MDblClick();
    QCOMPARE(caption, QStringLiteral("应收款明细"));
    QCOMPARE(qint64(listed), count);
}

void TestStatWindowsDevserver::records_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("execution") << 0;
    QTest::newRow("reminders") << 1;
}

void TestStatWindowsDevserver::records()
{
    QFETCH(int, mode);
    ScopedMessageCapture messages;
    // As with TJ5, the mode travels through the session: 0 must yield flag 8 and 1 must yield flag
    // 4.
    EditSession().PactTJ8Kind = mode;
    TFrm_AA_PactTJ8 w;
    w.resize(1366, 768);
    w.show();
    QVERIFY(waitIdle(w));
    QCOMPARE(w.Report().reportflag, mode == 0 ? 8 : 4);
    QCOMPARE(w.Report().sort, QStringLiteral("a.tablecode asc,b.tablecode asc"));
    widenFilters(w);
    w.SpeedButton28->click();
    QVERIFY(waitIdle(w));
    QVERIFY(w.FDM_Master1.recordCount() > 0);
    QCOMPARE(int(w.cxGrid1->gridModel()->groupColumns().size()), 1);
    QVERIFY(!w.cxGrid1->options().footer);
    // the done flag and the side narrow the records
    const int all = w.FDM_Master1.recordCount();
    const stats::FilterWidgets *done = w.Filters->widgets(QStringLiteral("doneflag"));
    done->check->setChecked(true);
    // Entry 1 of the combo box stands for the condition b.useflag=0 checked below.
    done->combo->setCurrentIndex(1);
    w.SpeedButton28->click();
    QVERIFY(waitIdle(w));
    // Equality is allowed, because the records may all meet the condition already. The WhereClause
    // check that follows is what proves the filter was applied.
    QVERIFY(w.FDM_Master1.recordCount() <= all);
    QVERIFY(w.WhereClause.contains(QStringLiteral(" and b.useflag=0")));
    SaveScreenshot(&w, QStringLiteral("stat_records_%1.png").arg(mode));
    QVERIFY(messages.messages().isEmpty());
}

void TestStatWindowsDevserver::shipments()
{
    ScopedMessageCapture messages;
    TFrm_AA_PactTJ9 w;
    w.resize(1366, 768);
    w.show();
    QVERIFY(waitIdle(w));
    QCOMPARE(w.Report().reportflag, 9);
    QVERIFY(w.WhereClause.contains(QStringLiteral(" and a.balancetype=0")));
    widenFilters(w);
    // widenFilters() leaves the side alone, and this window starts with receivable selected. Entry
    // 0 drops the condition on balancetype.
    w.Filters->widgets(QStringLiteral("balancetype"))->combo->setCurrentIndex(0);
    w.SpeedButton28->click();
    QVERIFY(waitIdle(w));
    QVERIFY(w.FDM_Master1.recordCount() > 0);
    QVERIFY(!w.WhereClause.contains(QStringLiteral("a.balancetype=0")));
    const int qty = w.cxGrid1->columnOfField(u"by_d_qty");
    QVERIFY(qty >= 0);
    // by month
    w.SetItemIndex(1);
    QVERIFY(waitIdle(w));
    const auto &groups = w.cxGrid1->gridModel()->groupColumns();
    QCOMPARE(int(groups.size()), 1);
    // groupColumns() holds column indexes, so the index is turned into a field name before it is
    // compared.
    QCOMPARE(w.cxGrid1->column(groups.front()).field, QStringLiteral("by_m_billym1"));
    SaveScreenshot(&w, QStringLiteral("stat_shipments.png"));
    // a product filter on the line
    const QString no = w.FDM_Master1.text(0, w.FDM_Master1.findColumn(u"by_d_goodsno"));
    const stats::FilterWidgets *goods = w.Filters->widgets(QStringLiteral("goodsno"));
    goods->check->setChecked(true);
    goods->edit->setText(no);
    w.SpeedButton28->click();
    QVERIFY(waitIdle(w));
    QVERIFY(w.FDM_Master1.recordCount() > 0);
    // The filter text is taken from a loaded row, so at least that row should match. contains()
    // also accepts longer numbers: for the text A1 a row with A12 passes.
    for (int r = 0; r < w.FDM_Master1.recordCount(); ++r)
        QVERIFY(w.FDM_Master1.text(r, w.FDM_Master1.findColumn(u"by_d_goodsno")).contains(no));
    QVERIFY(messages.messages().isEmpty());
}

// Without the export right of its mode a window names that mode's module.
void TestStatWindowsDevserver::exportDenied()
{
    const QString savedRight = Session().OpRightName;
    const QString savedDetail = Session().OpRightDetail;
    EditSession().OpRightName = QStringLiteral("业务员");
    // A comma-separated list of right codes that includes none of the export rights tested below,
    // so each window has to answer with its denial.
    EditSession().OpRightDetail = QStringLiteral("0105702,0106006,0107202");
    {
        // Each window gets its own block and its own capture, so the expected count is one each
        // time. The windows are not shown, as the right is tested before any data is needed.
        ScopedMessageCapture messages;
        TFrm_AA_PactTJ7 d;
        d.DetailMode = 3;
        d.SpeedButton2Click();
        // The count is checked before first() is called; a failed comparison returns, so first()
        // is not reached on an empty list.
        QCOMPARE(messages.infoTexts().size(), 1);
        QVERIFY(messages.infoTexts().first().contains(QStringLiteral("回款节点应付款汇总统计中添加【导出】权限！")));
    }
    {
        ScopedMessageCapture messages;
        EditSession().PactTJ8Kind = 1;
        TFrm_AA_PactTJ8 w;
        w.SpeedButton2Click();
        QCOMPARE(messages.infoTexts().size(), 1);
        QVERIFY(messages.infoTexts().first().contains(QStringLiteral("基础数据->员工资料->合同自定义提醒统计中添加【导出】权限！")));
    }
    {
        ScopedMessageCapture messages;
        EditSession().PactTJ5Kind = 1;
        TFrm_AA_PactTJ5 w;
        // This one goes through the button and not the handler, so it also proves that the button
        // is connected.
        w.SpeedButton2->click();
        QCOMPARE(messages.infoTexts().size(), 1);
        QVERIFY(messages.infoTexts().first().contains(QStringLiteral("基础数据->员工资料->应付款汇总统计中添加【导出】权限！")));
    }
    {
        ScopedMessageCapture messages;
        TFrm_AA_PactTJ9 w;
        w.SpeedButton2Click();
        QCOMPARE(messages.infoTexts().size(), 1);
        QVERIFY(messages.infoTexts().first().contains(QStringLiteral("合同发货明细统计中添加【导出】权限！")));
    }
    EditSession().OpRightName = savedRight;
    EditSession().OpRightDetail = savedDetail;
}

void TestStatWindowsDevserver::drillDownEnterPressesOnlyTheFocusedButton_data()
{
    QTest::addColumn<QString>("from");
    // Serves as the expected number of denial messages and of button presses: both are 0 when
    // Enter must do nothing and 1 when the export button has the focus.
    QTest::addColumn<int>("denials");
    QTest::newRow("check box") << QStringLiteral("group") << 0;
    QTest::newRow("grid") << QStringLiteral("grid") << 0;
    QTest::newRow("focused 导出") << QStringLiteral("export") << 1;
}

void TestStatWindowsDevserver::drillDownEnterPressesOnlyTheFocusedButton()
{
    // "导出" was the default button: Enter in the grid or the check box
    // started the export (here: its denial, the operator lacks the right)
    QFETCH(QString, from);
    QFETCH(int, denials);
    const QString savedRight = Session().OpRightName;
    const QString savedDetail = Session().OpRightDetail;
    // The guard restores the rights on every way out, including the early return of a failed
    // check. It is declared before the window and so runs after the window is destroyed.
    const auto restore = qScopeGuard([&] {
        EditSession().OpRightName = savedRight;
        EditSession().OpRightDetail = savedDetail;
    });
    EditSession().OpRightName = QStringLiteral("业务员");
    EditSession().OpRightDetail = QStringLiteral("0105702,0106006,0107202");
    ScopedMessageCapture messages;
    TFrm_AA_PactTJ7 w;
    w.DetailMode = 0;
    w.DetailCondition = QStringLiteral(" 1=1 and a.balancetype=0");
    w.show();
    QVERIFY(waitIdle(w));
    w.activateWindow();
    // Keyboard focus can be relied on only in an active window, so the focus steps below wait for
    // this.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QWidget *target = from == u"export" ? static_cast<QWidget *>(w.SpeedButton2())
                      : from == u"grid" ? static_cast<QWidget *>(w.cxGrid1())
                                        : static_cast<QWidget *>(w.CB_Group());
    int pressed = 0;
    // Clicks are counted on each push button of the window, not just the export button, so Enter
    // triggering a different one is caught too.
    for (QPushButton *b : w.findChildren<QPushButton *>())
        QObject::connect(b, &QPushButton::clicked, &w, [&pressed] { ++pressed; });
    // "导出" had the focus once (a click), then the user moved on
    w.SpeedButton2()->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.SpeedButton2()));
    target->setFocus();
    // A composite widget such as the grid may pass the focus to a child, so a descendant of the
    // target counts as well. The key then goes to the widget that really holds the focus.
    QTRY_VERIFY(QApplication::focusWidget() == target || target->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(waitIdle(w));
    QCOMPARE(messages.infoTexts().size(), denials);
    // The window is a dialog, and Enter must not close it either.
    QVERIFY(w.isVisible());
    QCOMPARE(pressed, denials);
}

// A drill-down list closed and freed while its workers run is not touched
// again; neither is a summary window.
void TestStatWindowsDevserver::closedMidLoad()
{
    for (int i = 0; i < 3; ++i) {
        auto *d = new TFrm_AA_PactTJ7;
        d->DetailMode = i;
        d->DetailCondition = QStringLiteral(" 1=1");
        d->show();
        // The growing waits hit the load at different moments: 0, 1 and 2 ms for the drill-down,
        // 0, 3 and 6 ms for the summary window below. Both windows live on the heap so that delete
        // can fall in the middle of the load.
        QTest::qWait(i);
        delete d;
        EditSession().PactTJ6Kind = i;
        auto *w = new TFrm_AA_PactTJ6;
        w->show();
        QTest::qWait(i * 3);
        delete w;
    }
    QVERIFY(concurrency::waitForWorkers(20000));
    // Results the workers queued for the main thread are delivered in this short run of the event
    // loop. Access to a freed window would show here, so the wait has to come after the workers
    // have ended.
    QTest::qWait(50);
}

// Creates the QApplication the widgets need and runs the slots. The include after it is required
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestStatWindowsDevserver)
#include "test_stat_windows_devserver.moc"
