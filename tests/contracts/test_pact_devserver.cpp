// The contract register end to end against the stand-in server with its
// demonstration contracts and default layouts: open, page, filter, sort,
// switch tabs.
#include "contracts/pact_filter_pages.h"
#include "contracts/pact_list_window.h"
#include "core/account_settings.h"
#include "core/globals.h"
#include "core/message_capture.h"
#include "core/rights.h"
#include "core/server_request.h"
#include "platform/grid/data_grid.h"
#include "platform/net/http_client.h"
#include "platform/net/json_request.h"
#include "platform/net/server_reply.h"
#include "tests/support/session_snapshot.h"
#include "tests/support/devserver_process.h"
#include "tests/support/devserver_session.h"
#include "tests/support/screenshot.h"

#include <QCheckBox>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QtTest>

#include <optional>

namespace {

bool waitIdle(TFrm_AA_PactList &w, int ms = 30000)
{
    QElapsedTimer t;
    t.start();
    while (w.busyCount() > 0 && t.elapsed() < ms)
        QTest::qWait(10);
    return w.busyCount() == 0;
}

} // namespace

class TestPactDevserver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void openPageFilterSort();
    void everyDetailTab();
    void attachmentsReloadTheRow();

private:
    DevserverProcess m_server;
    std::optional<SessionSnapshot> m_session;   // the session globals put back at the end
};

void TestPactDevserver::initTestCase()
{
    QVERIFY2(m_server.start(QStringLiteral(DEVSERVER_BIN)), qPrintable(m_server.output()));
    m_session.emplace();
    EditSession().AppPath = QStringLiteral(STAGE_DIR); // the default layouts
    const QString signInError = DevserverSignIn(m_server);
    QVERIFY2(signInError.isEmpty(), qPrintable(signInError));
}

void TestPactDevserver::cleanupTestCase()
{
    m_session.reset();
}

void TestPactDevserver::openPageFilterSort()
{
    ScopedMessageCapture messages;
    TFrm_AA_PactList w;
    w.resize(1366, 768);
    w.show();
    QVERIFY(waitIdle(w));
    QVERIFY2(w.masterTable().isOpen(), "the first page did not load");
    QVERIFY(w.masterTable().recordCount() > 0);
    QVERIFY(w.masterGrid()->visibleColumns().size() > 3);
    for (const QString &f : {QStringLiteral("pactid"), QStringLiteral("pactflag"), QStringLiteral("useflag"),
                             QStringLiteral("pass_state")})
        QVERIFY2(w.masterTable().hasField(f), qPrintable(f));
    QVERIFY(w.CurPactId > 0);
    // the column configuration hint shows in the room beside the scan field
    QVERIFY(w.hintLabel()->width() > 0);
    QVERIFY(w.hintLabel()->text().startsWith(QStringLiteral("提示：")));
    SaveScreenshot(&w, QStringLiteral("pact_list_%1x%2.png").arg(w.width()).arg(w.height()));

    // every contract: as many rows as the server counted
    w.filters()->CheckBox15()->setChecked(false);
    w.SpBtAllClick();
    QVERIFY(waitIdle(w));
    const int all = w.masterTable().recordCount();
    QCOMPARE(all, w.Paging.dataCount);
    QVERIFY(!w.pagingBar()->SpBtAll->isEnabled());

    // a name filter narrows the list
    const int nameColumn = w.masterTable().findColumn(u"name");
    const QString name = nameColumn >= 0 ? w.masterTable().text(0, nameColumn) : QString();
    if (!name.isEmpty()) {
        w.filters()->CheckBox3()->setChecked(true);
        w.filters()->Edit2()->setText(name);
        w.SpeedButton28Click();
        QVERIFY(waitIdle(w));
        QVERIFY(w.masterTable().recordCount() >= 1);
        QVERIFY(w.masterTable().recordCount() <= all);
        w.filters()->CheckBox3()->setChecked(false);
    }

    // a quote in a filter is only text
    w.filters()->CheckBox2()->setChecked(true);
    w.filters()->Edit5()->setText(QStringLiteral("x' or '1'='1"));
    w.SpeedButton28Click();
    QVERIFY(waitIdle(w));
    QVERIFY(w.masterTable().isOpen());
    QCOMPARE(w.masterTable().recordCount(), 0);
    w.filters()->CheckBox2()->setChecked(false);

    // sort the page by a column in the grid
    w.SpeedButton28Click();
    QVERIFY(waitIdle(w));
    const int col = w.masterGrid()->columnOfField(u"tablecode");
    if (col >= 0) {
        w.masterGrid()->sortByColumn(col, Qt::DescendingOrder);
        QVERIFY(w.masterGrid()->gridModel()->sortOrderOf(col).has_value());
    }
    w.resize(1024, 600);
    SaveScreenshot(&w, QStringLiteral("pact_list_1024x600.png"));
    QVERIFY2(messages.infoTexts().isEmpty(), qPrintable(messages.infoTexts().join(QLatin1Char('\n'))));
}

void TestPactDevserver::everyDetailTab()
{
    TFrm_AA_PactList w;
    w.resize(1366, 768);
    w.show();
    QVERIFY(waitIdle(w));
    QVERIFY(w.CurPactId > 0);
    for (int page = 0; page < TFrm_AA_PactList::kDetailCount; ++page) {
        w.detailPages()->setCurrentIndex(page);
        QVERIFY(waitIdle(w));
        QVERIFY2(w.detailTable(page).isOpen(), qPrintable(w.detailPages()->tabText(page)));
        const int key = w.detailTable(page).findColumn(u"pactid");
        QVERIFY(key >= 0);
        for (int r = 0; r < w.detailTable(page).recordCount(); ++r)
            QCOMPARE(w.detailTable(page).intValue(r, key), qint64(w.CurPactId));
        // the tab's 修改 and 删除 act on its first row until another is picked
        QCOMPARE(w.detailGrid(page)->focusedRow(), w.detailTable(page).isEmpty() ? -1 : 0);
        SaveScreenshot(&w, QStringLiteral("pact_list_tab%1.png").arg(page));
    }
}

// 图文管理 is modal: once it closes, the row is read again so its
// attachment count follows what was added or deleted there.
void TestPactDevserver::attachmentsReloadTheRow()
{
    TFrm_AA_PactList w;
    w.resize(1366, 768);
    w.show();
    QVERIFY(waitIdle(w));
    QVERIFY(w.CurPactId > 0);
    QList<int> opened;
    SetPicFilesWindow([&opened](int kind, int masterId, int) { opened << kind << masterId; });
    w.attachmentsButton()->click();
    const bool refreshing = w.busyCount() > 0;
    QVERIFY(waitIdle(w));
    SetPicFilesWindow(nullptr);
    QCOMPARE(opened, (QList<int>{0, w.CurPactId}));
    QVERIFY(refreshing);
}

QTEST_MAIN(TestPactDevserver)
#include "test_pact_devserver.moc"
