// The summary, drill-down, node, record and shipment statistics end to end
// against the stand-in server with its demonstration data and the staged
// default layouts.
#include "core/globals.h"
#include "core/message_capture.h"
#include "platform/grid/data_grid.h"
#include "statistics/tj7_window.h"
#include "stat_window_fixture.h"
#include "tests/support/screenshot.h"

#include <QCheckBox>
#include <QtTest>

class TestStatWindowsDevserver : public QObject {
    Q_OBJECT
    StatServerFixture m_server;

private slots:
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.output())); }
    void cleanupTestCase() { m_server.stop(); }

    void drillDown_data();
    void drillDown();
};

void TestStatWindowsDevserver::drillDown_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("groupKind");
    QTest::addColumn<int>("groupLevels");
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
    w.DetailCondition = mode % 2 == 0 ? QStringLiteral(" 1=1 and a.balancetype=0")
                                      : QStringLiteral(" 1=1 and a.balancetype=1");
    w.resize(1200, 700);
    w.show();
    QVERIFY(waitIdle(w));
    QCOMPARE(w.LayoutName, mode % 2 == 0 ? QStringLiteral("合同明细统计2") : QStringLiteral("合同明细统计3"));
    QVERIFY(w.FDM_Master1.recordCount() > 0);
    const int side = w.FDM_Master1.findColumn(u"balancetype");
    for (int r = 0; r < w.FDM_Master1.recordCount(); ++r)
        QCOMPARE(w.FDM_Master1.intValue(r, side), qint64(mode % 2));
    QCOMPARE(int(w.cxGrid1->gridModel()->groupColumns().size()), groupLevels);
    SaveScreenshot(&w, QStringLiteral("stat_drilldown_%1.png").arg(mode));

    // without grouping: flat, footers kept
    w.CB_Group->click();
    QVERIFY(waitIdle(w));
    QVERIFY(w.cxGrid1->gridModel()->groupColumns().empty());
    QVERIFY(w.FDM_Master1.recordCount() > 0);
    QVERIFY(messages.messages().isEmpty());
}

QTEST_MAIN(TestStatWindowsDevserver)
#include "test_stat_windows_devserver.moc"
