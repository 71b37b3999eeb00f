// The shipment editor end to end against the stand-in server, opened the
// way the register's shipment tab opens it: ship part of a contract's
// goods, see the register's row, then the remaining quantities on the next
// shipment; modify the shipment and see a deleted line open again.
#include "contracts/pact_list_window.h"
#include "core/account_settings.h"
#include "followups/sale_edit.h"
#include "tests/followups/sale_tab.h"
#include "followups/sale_rules.h"
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/message_capture.h"
#include "core/server_request.h"
#include "listtools/entity_lookup_frame.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_layout_row.h"
#include "platform/net/http_client.h"
#include "platform/net/json_request.h"
#include "platform/net/server_reply.h"
#include "shell/sale_editor_registration.h"
#include "tests/support/session_snapshot.h"
#include "tests/support/devserver_session.h"
#include "tests/support/devserver_process.h"
#include "tests/support/screenshot.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

#include <optional>

namespace {

// Runs the event loop in 10 ms slices until done() holds or ms has passed. The condition is
// evaluated once more for the result, so one that comes true in the last slice still counts. It
// may therefore run many times, and has to be harmless to repeat.
bool waitFor(const std::function<bool()> &done, int ms = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QTest::qWait(10);
    return done();
}

MemTable read(const QString &view, const QString &fields, const QString &sort, const QString &condition)
{
    MemTable t;
    HttpClient client;
    SrvGetPackData(t, client, 0, view, fields, sort, 1, condition);
    return t;
}

// Runs `step` on the shipment editor once it is up; the editor is closed
// afterwards whatever the step did.
void whenEditorUp(const std::function<void(TFrm_AA_PactSale1 *)> &step, bool *ran)
{
    // Has to be called before the call that opens the editor, since that call blocks in a modal
    // loop and the zero timer fires inside it. The step may capture the caller's locals by
    // reference because the caller is still waiting there. A failed QVERIFY in the timer or the
    // step leaves just that lambda, so the caller checks ran afterwards.
    QTimer::singleShot(0, [step, ran] {
        QPointer<TFrm_AA_PactSale1> e;
        QVERIFY(waitFor([&] {
            e = qobject_cast<TFrm_AA_PactSale1 *>(QApplication::activeModalWidget());
            return !e.isNull();
        }));
        *ran = true;
        // Set up before the first check that can fail with the editor open; otherwise a failure
        // would leave the modal loop running and the test hanging. After a successful save the
        // editor is already hidden, so reject() is skipped.
        auto close = qScopeGuard([e] {
            if (e && e->isVisible())
                e->reject();
        });
        // The editor's own loads must be finished before the step counts or changes lines.
        QVERIFY(waitFor([&] { return e->busyCount() == 0; }));
        step(e);
    });
}

// Remaining quantity of each open line of the contract, by "pactgoodsid".
QMap<int, double> openLines(int pactId)
{
    const MemTable t = read(QStringLiteral("v_aa_pactgoodslist a"), QStringLiteral("pactgoodsid,qty,by_referqty"),
                            QStringLiteral("by_goodsno asc"), QStringLiteral("qty>by_referqty and pactid=%1").arg(pactId));
    QMap<int, double> open;
    // The column numbers follow the field list above: a line of 10 with 3 shipped is stored as 7.
    // A read that failed gives an empty map, the same as a contract with nothing left to ship. The
    // map is ordered by id, not by by_goodsno.
    for (int r = 0; t.isOpen() && r < t.recordCount(); ++r)
        open.insert(int(t.intValue(r, 0)), t.floatValue(r, 1) - t.floatValue(r, 2));
    return open;
}

} // namespace

// Both tests run against one server process, in the order declared, so fromTheRegister sees the
// shipments stored by shipPartThenTheRest. That is why each looks for a contract with open lines
// instead of naming one.
class TestSaleDevserver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void shipPartThenTheRest();
    void fromTheRegister();

private:
    DevserverProcess m_server;
    DevserverSessions m_sessions;
    // Optional so that the snapshot is taken at a chosen moment in initTestCase, not when the test
    // object is built.
    std::optional<SessionSnapshot> m_session;   // the session globals put back at the end
};

void TestSaleDevserver::initTestCase()
{
    QVERIFY2(m_server.start(QStringLiteral(DEVSERVER_BIN)), qPrintable(m_server.output()));
    // Taken before the first EditSession() change below; later it would keep the test's own values
    // and put those back.
    m_session.emplace();
    // The port is known once the server has started, so the address cannot be set any earlier.
    EditSession().SrvUrl = QStringLiteral("http://127.0.0.1:%1/LXSSrv/7.1/TServerMethods1/").arg(m_server.port());
    EditSession().AppPath = QStringLiteral(STAGE_DIR);
    EditSession().OpRightName = QStringLiteral("系统管理员权限");
    HttpClient client;
    QVERIFY(m_sessions.signIn(client, m_server, 1, QStringLiteral("admin")));
    m_sessions.as(1);
}

void TestSaleDevserver::cleanupTestCase()
{
    // Destroying the snapshot restores the globals. On an empty optional this does nothing, which
    // covers a server that failed to start.
    m_session.reset();
}

// Three editor rounds on one contract, each resting on what the one before stored. With open
// quantities of 7 and 4, the first ships 1 and 4, the second offers a single line of 6, and the
// third drops the line of 4, leaving 6 and 4 open and a stored total of 1.
void TestSaleDevserver::shipPartThenTheRest()
{
    ScopedMessageCapture messages(true);
    // a contract that may take shipments, with two or more lines still open
    const MemTable pacts = read(QStringLiteral("v_aa_pactlist a"), QStringLiteral("pactid"), QStringLiteral("pactid asc"),
                                QStringLiteral("a.useflag=0"));
    // Zero means not found yet and keeps the loop going. The loop ends as soon as a contract is
    // taken, so open still holds that contract's lines and not those of a later one.
    int pactId = 0;
    QMap<int, double> open;
    for (int r = 0; r < pacts.recordCount() && !pactId; ++r) {
        open = openLines(int(pacts.intValue(r, 0)));
        // Two lines are the least that work: one is shipped in part, and a different one is
        // deleted again in the last round.
        if (open.size() >= 2)
            pactId = int(pacts.intValue(r, 0));
    }
    QVERIFY2(pactId > 0, "the demonstration data holds a contract with open lines");

    // the register's shipment tab of that contract
    const QString tabCondition = QStringLiteral("pactid=%1").arg(pactId);
    // All columns are read because expressno, by_op and expresscar are checked later through the
    // grid, although it shows just two columns. The grid works on this table by pointer, so the
    // table is declared first and outlives it.
    MemTable tab = read(QStringLiteral("v_aa_pactsalelist a"), QStringLiteral("*"), QStringLiteral("pactsaleid asc"),
                        tabCondition);
    QVERIFY(tab.isOpen());
    const int rowsBefore = tab.recordCount();
    DataGrid grid;
    grid.setKeyField(QStringLiteral("pactsaleid"));
    grid.setTable(&tab);
    std::vector<GridLayoutRow> cols(2);
    cols[0].s_truecolname = QStringLiteral("tablecode");
    cols[1].s_truecolname = QStringLiteral("totalqty");
    grid.setDefinition(buildGridDefinition(cols, {}));

    // 新增: every open line prefilled with what is still to ship; ship one
    // unit of the first and the whole of the others
    int firstLine = 0;
    double firstOpen = 0;
    bool ran = false;
    whenEditorUp(
        [&](TFrm_AA_PactSale1 *e) {
            SaveScreenshot(e, QStringLiteral("sale_edit_new_%1x%2.png").arg(e->width()).arg(e->height()));
            QCOMPARE(e->Edit1()->text(), SaleDefaultNumber);
            MemTable &l = e->FDM_Detail1;
            QCOMPARE(l.recordCount(), open.size());
            // referbillid carries the pactgoodsid of the contract line, which ties an editor line
            // to an entry of open.
            const int ref = l.findColumn(u"referbillid"), qty = l.findColumn(u"qty");
            for (int r = 0; r < l.recordCount(); ++r) {
                QVERIFY(open.contains(int(l.intValue(r, ref))));
                QCOMPARE(l.floatValue(r, qty), open.value(int(l.intValue(r, ref))));
            }
            // Taken from the editor's first row, since the first key of the map can be another
            // line.
            firstLine = int(l.intValue(0, ref));
            firstOpen = l.floatValue(0, qty);
            // One unit leaves firstOpen - 1 for the next shipment. The later rounds need that to
            // be above zero, so the line must start with more than 1 open.
            l.setValue(0, qty, 1.0);
            // The apostrophe checks that a quote in the input survives the trip to the server and
            // back.
            e->Edit8()->setText(QStringLiteral("YT'001"));
            e->BitBtn1Click();
            // The save runs on after the click returns. Without this wait the guard in
            // whenEditorUp would reject the editor before the answer came.
            QVERIFY(waitFor([&] { return e->busyCount() == 0; }));
        },
        &ran);
    // Second argument 0 opens a new shipment, 1 the focused one. The call returns when the editor
    // has closed, so the values set inside the step can be read from here on.
    QCOMPARE(OpenSaleFromTab(&grid, 0, pactId), SaleTabOutcome::RowCopied);
    QVERIFY(ran);
    QVERIFY2(messages.infoTexts().isEmpty(), qPrintable(messages.infoTexts().join(u'|')));
    QCOMPARE(tab.recordCount(), rowsBefore + 1);
    const QString number = grid.focusedValue(u"tablecode").toString();
    QVERIFY2(number.startsWith(u"FH"), qPrintable(number));
    QCOMPARE(grid.focusedValue(u"expressno").toString(), QStringLiteral("YT'001"));
    QVERIFY(!grid.focusedValue(u"by_op").toString().isEmpty());
    const int saleId = grid.focusedKey().toInt();
    QVERIFY(saleId > 0);

    // the next shipment offers only what is left of the first line
    ran = false;
    whenEditorUp(
        [&](TFrm_AA_PactSale1 *e) {
            MemTable &l = e->FDM_Detail1;
            QCOMPARE(l.recordCount(), 1);
            QCOMPARE(int(l.intValue(0, l.findColumn(u"referbillid"))), firstLine);
            QCOMPARE(l.floatValue(0, l.findColumn(u"qty")), firstOpen - 1);
            // the product lookup offers that line alone and fills a new line from it
            e->AddLine();
            // Ends any cell edit on the new line, so that no open cell editor stands in the way
            // when the lookup fills the row.
            e->cxGDBTV_D1()->cancelEdit();
            e->OpenPactGoodsLookup(nullptr);
            TFrm_AA_TwoQuery *lookup = e->Frm_AA_TwoQuery1();
            // The lookup loads on its own, apart from the editor. Both conditions are needed, as a
            // lookup that is idle may still have no table.
            QVERIFY(waitFor([&] { return !lookup->isLoading() && lookup->FDM_Pop.isOpen(); }));
            QCOMPARE(lookup->FDM_Pop.recordCount(), 1);
            lookup->cxGrid1->focusRow(0);
            lookup->PickCurrent();
            QTest::qWait(50);
            QCOMPARE(l.recordCount(), 2);
            QCOMPARE(int(l.intValue(1, l.findColumn(u"referbillid"))), firstLine);
            // The lookup goes by what the server has stored: the first line already takes the
            // whole remainder, yet the same quantity is offered again for the second.
            QCOMPARE(l.floatValue(1, l.findColumn(u"qty")), firstOpen - 1);
            QVERIFY(l.floatValue(1, l.findColumn(u"amt")) > 0);
            QCOMPARE(l.intValue(1, l.findColumn(u"pactid")), qint64(pactId));
        },
        &ran);
    // The step does not save; the guard in whenEditorUp rejects the editor, so this round stores
    // nothing and the quantities stay as they were.
    QCOMPARE(OpenSaleFromTab(&grid, 0, pactId), SaleTabOutcome::NotSaved);
    QVERIFY(ran);

    // 修改: the stored lines come back; dropping the last one opens it again
    QVERIFY(grid.focusKey(saleId));
    int dropped = 0;
    ran = false;
    whenEditorUp(
        [&](TFrm_AA_PactSale1 *e) {
            QVERIFY(e->isEditable());
            QCOMPARE(e->Edit1()->text(), number);
            MemTable &l = e->FDM_Detail1;
            QCOMPARE(l.recordCount(), open.size());
            SaveScreenshot(e, QStringLiteral("sale_edit_modify_%1x%2.png").arg(e->width()).arg(e->height()));
            // Noted before the deletion, as the row cannot be read afterwards. The checks below
            // count on this being another line than firstLine.
            dropped = int(l.intValue(l.recordCount() - 1, l.findColumn(u"referbillid")));
            // DeleteLine works on the focused line, so the focus is moved first.
            e->cxGDBTV_D1()->focusRow(l.recordCount() - 1);
            e->DeleteLine();
            e->Edit9()->setText(QStringLiteral("沪A12345"));
            e->BitBtn1Click();
            QVERIFY(waitFor([&] { return e->busyCount() == 0; }));
        },
        &ran);
    QCOMPARE(OpenSaleFromTab(&grid, 1, pactId), SaleTabOutcome::RowCopied);
    QVERIFY(ran);
    QVERIFY2(messages.infoTexts().isEmpty(), qPrintable(messages.infoTexts().join(u'|')));
    QCOMPARE(tab.recordCount(), rowsBefore + 1);
    QCOMPARE(grid.focusedValue(u"expresscar").toString(), QStringLiteral("沪A12345"));
    const QMap<int, double> after = openLines(pactId);
    // The partly shipped line and the deleted one are open; lines shipped in full and kept must
    // not show up.
    QCOMPARE(after.size(), 2);
    QCOMPARE(after.value(firstLine), firstOpen - 1);
    QCOMPARE(after.value(dropped), open.value(dropped));
    const MemTable stored = read(QStringLiteral("v_aa_pactsalelist a"), QStringLiteral("totalqty"),
                                 QStringLiteral("pactsaleid asc"), QStringLiteral("pactsaleid=%1").arg(saleId));
    // Starts with the one unit of firstLine and adds the other lines that were kept. With 7, 4 and
    // 5 open and the 5 dropped, the total is 1 + 4 = 5.
    double shipped = 1;
    for (auto it = open.begin(); it != open.end(); ++it)
        if (it.key() != firstLine && it.key() != dropped)
            shipped += it.value();
    QCOMPARE(stored.floatValue(0, 0), shipped);
}

// The register's shipment tab opens the editor through the installed opener:
// 新增 adds the saved row to the tab, 修改 opens the focused shipment.
void TestSaleDevserver::fromTheRegister()
{
    ScopedMessageCapture messages(true);
    InstallSaleEditor();
    // A global setting that the register is tested with at 0. The guard puts the old value back
    // even when a QVERIFY below leaves the function early.
    const int passFlag = CfgPactPassFlag;
    CfgPactPassFlag = 0;
    auto restore = qScopeGuard([passFlag] { CfgPactPassFlag = passFlag; });
    TFrm_AA_PactList list;
    list.resize(1366, 768);
    list.show();
    QVERIFY(waitFor([&] { return list.busyCount() == 0 && list.masterTable().isOpen(); }));
    // a contract of the page with a line still open
    int pactId = 0;
    for (int r = 0; r < list.masterTable().recordCount() && !pactId; ++r) {
        const int id = int(list.masterTable().intValue(r, list.masterTable().findColumn(u"pactid")));
        // A missing useflag column gives a negative index and is taken as no restriction;
        // otherwise the flag has to be 0.
        const int useflag = list.masterTable().findColumn(u"useflag");
        if (!openLines(id).isEmpty() && (useflag < 0 || list.masterTable().intValue(r, useflag) == 0))
            pactId = id;
    }
    QVERIFY(pactId > 0);
    QVERIFY(list.masterGrid()->focusKey(pactId));
    QVERIFY(waitFor([&] { return list.busyCount() == 0; }));
    // Index 9 is the shipment tab, and the same number picks its table, its grid and its add and
    // edit commands below.
    list.detailPages()->setCurrentIndex(9);
    QVERIFY(waitFor([&] { return list.busyCount() == 0 && list.detailTable(9).isOpen(); }));
    const int before = list.detailTable(9).recordCount();

    bool ran = false;
    whenEditorUp(
        [&](TFrm_AA_PactSale1 *e) {
            QCOMPARE(e->PactId, pactId);
            QVERIFY(!e->FDM_Detail1.isEmpty());
            // Saved just as prefilled, so each open line is shipped in full; this is why
            // openLines() must be empty after the save.
            e->BitBtn1Click();
            QVERIFY(waitFor([&] { return e->busyCount() == 0; }));
        },
        &ran);
    list.DetailAddClick(9);
    QVERIFY(ran);
    QVERIFY2(messages.infoTexts().isEmpty(), qPrintable(messages.infoTexts().join(u'|')));
    QVERIFY(waitFor([&] { return list.busyCount() == 0; }));
    QCOMPARE(list.detailTable(9).recordCount(), before + 1);
    SaveScreenshot(&list, QStringLiteral("sale_register_tab.png"));
    const QString number = list.detailGrid(9)->focusedValue(u"tablecode").toString();
    QVERIFY2(number.startsWith(u"FH"), qPrintable(number));
    QVERIFY(openLines(pactId).isEmpty());

    // 修改 opens that shipment
    ran = false;
    whenEditorUp(
        [&](TFrm_AA_PactSale1 *e) {
            QCOMPARE(e->IsModify, 1);
            QCOMPARE(e->Edit1()->text(), number);
            QVERIFY(!e->FDM_Detail1.isEmpty());
        },
        &ran);
    // No focusing is needed first: the add left the new shipment focused, as the number read above
    // shows.
    list.DetailEditClick(9);
    QVERIFY(ran);
}

QTEST_MAIN(TestSaleDevserver)
#include "test_sale_devserver.moc"
