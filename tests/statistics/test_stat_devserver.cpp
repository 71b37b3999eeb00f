// The statistics windows end to end against the stand-in server with its
// demonstration data and the default layouts: every window and mode loads
// its layout, its trees and its rows, groups by each statistic type, and a
// typed LIKE character stays a plain character.
#include "core/message_capture.h"
#include "platform/grid/data_grid.h"
#include "statistics/stat_filter_pages.h"
#include "tests/statistics/stat_fixture.h"
#include "tests/support/session_snapshot.h"
#include "tests/support/screenshot.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

#include <optional>

using namespace stats;


// Each test builds its own windows through makeStatWindow, so the tests share only the server
// process and the signed-in session that initTestCase sets up. Loading and querying go on after
// show(), StartQuery() or a menu action returns, so waitIdle has to come before rows, columns or
// the where clause are read.
class TestStatDevserver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyWindowAndMode();
    void contractDetailByEveryType();
    void likeCharactersArePlain();

private:
    DevserverProcess m_server;
    std::optional<SessionSnapshot> m_session;   // the session globals put back at the end
};

void TestStatDevserver::initTestCase()
{
    // Nothing below works without a running server. Qt Test runs no test function when
    // initTestCase fails, and the message carries the server's own output.
    QVERIFY2(m_server.start(QStringLiteral(DEVSERVER_BIN)), qPrintable(m_server.output()));
    // Taken before signing in, because a later snapshot would hold the signed-in state and put
    // that back.
    m_session.emplace();
    const QString refused = signInAsAdmin(m_server, QStringLiteral(STAGE_DIR), QStringLiteral("stat-test"));
    QVERIFY2(refused.isEmpty(), qPrintable(refused));
}

void TestStatDevserver::cleanupTestCase()
{
    m_session.reset();
}

void TestStatDevserver::everyWindowAndMode()
{
    // Opened before the first window, so one check after the loop covers the information messages
    // of all seven cases.
    ScopedMessageCapture messages;
    // groupField and recordField must both be among the fields of the rows; a null recordField
    // skips its check, as for window 1.
    struct Case { int window; int mode; const char *groupField; const char *recordField; };
    const Case cases[] = {
        {1, 0, "tablecode", nullptr},
        {2, 0, "by_d_billdate", "by_d_amt"}, {2, 1, "by_d_billdate", "by_d_amt"},
        {3, 0, "by_d_billdate", "by_d_invoiceamt"}, {3, 1, "by_d_billdate", "by_d_invoiceamt"},
        {4, 0, "by_d_billdate", "by_d_billym2"}, {4, 1, "by_d_billdate", "by_d_billym2"},
    };
    for (const Case &c : cases) {
        std::unique_ptr<StatWindow> w = makeStatWindow(c.window, c.mode);
        w->resize(1366, 768);
        w->show();
        QVERIFY(waitIdle(*w));
        const QString name = w->windowTitle();
        QVERIFY2(w->FDM_Master1.isOpen(), qPrintable(name));
        QVERIFY2(w->cxGrid1->visibleColumns().size() > 5, qPrintable(name));
        QVERIFY2(w->TreeView1->topLevelItemCount() == 1, qPrintable(name));   // the root "全部"
        // every record of the side, whatever its date
        if (const FilterWidgets *date = w->Filters->widgets(QStringLiteral("billdate")))
            date->check->setChecked(false);
        // The state row is used without a null check, so each window must have one, while the bill
        // date row may be missing. Unticking takes effect with the StartQuery below.
        w->Filters->widgets(QStringLiteral("pactstate"))->check->setChecked(false);
        w->StartQuery();
        QVERIFY(waitIdle(*w));
        // Rows are required here, or the side check below would pass without comparing anything.
        QVERIFY2(w->FDM_Master1.recordCount() > 0, qPrintable(name));
        QVERIFY2(w->FDM_Master1.hasField(QString::fromLatin1(c.groupField)), qPrintable(name));
        if (c.recordField)
            QVERIFY2(w->FDM_Master1.hasField(QString::fromLatin1(c.recordField)), qPrintable(name));
        QVERIFY2(w->cxGrid1->gridModel()->groupColumns().size() == 1, qPrintable(name));
        // a bill window counts only its side: the contracts of a paying window pay
        const int side = w->FDM_Master1.findColumn(u"balancetype");
        // Window 1 lists both sides and is left out. For window 3 in mode 1, each row must hold
        // balancetype 1.
        for (int r = 0; c.window > 1 && side >= 0 && r < w->FDM_Master1.recordCount(); ++r)
            QCOMPARE(w->FDM_Master1.intValue(r, side), qint64(c.mode));
        SaveScreenshot(w.get(), QStringLiteral("stat_%1_%2.png").arg(c.window).arg(c.mode));
        // These pages are only recorded as pictures, such as stat_2_1_page3.png; nothing on them
        // is compared.
        for (int page = 2; page <= 4; ++page) {
            w->PageControl1->setCurrentIndex(page);
            SaveScreenshot(w.get(), QStringLiteral("stat_%1_%2_page%3.png").arg(c.window).arg(c.mode).arg(page));
        }
        w->close();
    }
    QVERIFY2(messages.infoTexts().isEmpty(), qPrintable(messages.infoTexts().join(QLatin1Char('\n'))));
}

void TestStatDevserver::contractDetailByEveryType()
{
    std::unique_ptr<StatWindow> w = makeStatWindow(1, 0);
    w->show();
    QVERIFY(waitIdle(*w));
    // The count under the default filters is the baseline for the rest of the test. It must not be
    // 0, or the later comparisons would prove nothing.
    const int all = w->FDM_Master1.recordCount();
    QVERIFY(all > 0);
    for (int type = 0; type < int(w->descriptor().types.size()); ++type) {
        w->SetItemIndex(type);
        QVERIFY(waitIdle(*w));
        // A statistic type changes the grouping and not the filter, so the number of records has
        // to stay.
        QCOMPARE(w->FDM_Master1.recordCount(), all);
        const QString field = w->descriptor().types[size_t(type)].groupField;
        // A negative result means that the layout has no column for the type's group field, and
        // then the rows could not be grouped by it.
        const int col = w->cxGrid1->columnOfField(field);
        QVERIFY2(col >= 0, qPrintable(field));
        QCOMPARE(w->cxGrid1->gridModel()->groupColumns(), std::vector<int>{col});
    }
    // 收拢 leaves the group rows, 展开 brings the records back; 刷新 queries again
    const int expanded = w->cxGrid1->gridModel()->rowCount();
    w->N2->trigger();
    QVERIFY(w->cxGrid1->gridModel()->rowCount() < expanded);
    w->N3->trigger();
    QCOMPARE(w->cxGrid1->gridModel()->rowCount(), expanded);
    const QString before = w->WhereClause;
    w->Refresh1->trigger();
    QVERIFY(waitIdle(*w));
    QCOMPARE(w->WhereClause, before);
    QCOMPARE(w->FDM_Master1.recordCount(), all);
    // without 分组小计 nothing is grouped
    w->CB_Group->click();
    QVERIFY(waitIdle(*w));
    QVERIFY(w->cxGrid1->gridModel()->groupColumns().empty());
    QCOMPARE(w->FDM_Master1.recordCount(), all);
    // a category node narrows the rows
    QTreeWidgetItem *root = w->TreeView1->topLevelItem(0);
    if (root && root->childCount() > 0) {
        w->TreeView1->setCurrentItem(root->child(0));
        w->StartQuery();
        QVERIFY(waitIdle(*w));
        // Equality is allowed, since the first category may hold all the records. The where clause
        // check below is what shows that the node was applied.
        QVERIFY(w->FDM_Master1.recordCount() <= all);
        QVERIFY(w->WhereClause.contains(QStringLiteral("a.by_pactlevel like '")));
    }
}

void TestStatDevserver::likeCharactersArePlain()
{
    std::unique_ptr<StatWindow> w = makeStatWindow(1, 0);
    w->show();
    QVERIFY(waitIdle(*w));
    QVERIFY(w->FDM_Master1.recordCount() > 0);
    // As wildcards, % and _ would match names freely, and an unescaped quote would end the SQL
    // string. Taken literally, none of the three texts occurs in the demonstration data, so 0
    // records are expected.
    for (const QString &typed : {QStringLiteral("%"), QStringLiteral("_"), QStringLiteral("x' or '1'='1")}) {
        const FilterWidgets *name = w->Filters->widgets(QStringLiteral("name"));
        name->check->setChecked(true);
        name->edit->setText(typed);
        w->StartQuery();
        QVERIFY(waitIdle(*w));
        // Tells an empty result from a query that failed, which could also leave 0 records.
        QVERIFY2(w->FDM_Master1.isOpen(), qPrintable(typed));
        QCOMPARE(w->FDM_Master1.recordCount(), 0);
    }
}

QTEST_MAIN(TestStatDevserver)
#include "test_stat_devserver.moc"
