// The contract editor, detail view and long-text editor end to end against
// the stand-in server, opened from the register as a user does: create a
// contract with a product line and a sub-contract link, see the register's
// row, reopen and modify it, step through the details, edit a long text.
#include "contracts/big_field_edit.h"
#include "contracts/pact_detail.h"
#include "contracts/pact_edit.h"
#include "contracts/pact_edit_widgets.h"
#include "contracts/pact_list_window.h"
#include "contracts/pact_pass.h"
#include "forms/paging.h"
#include "core/account_settings.h"
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/message_capture.h"
#include "core/server_request.h"
#include "listtools/code_lookup_frame.h"
#include "listtools/entity_lookup_frame.h"
#include "listtools/lookup_edit.h"
#include "platform/grid/currency_edit.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_delegate.h"
#include "platform/net/http_client.h"
#include "platform/net/json_request.h"
#include "platform/net/server_reply.h"
#include "staff/op_log.h"
#include "staff/sys_log.h"
#include "tests/support/session_snapshot.h"
#include "tests/support/devserver_process.h"
#include "tests/support/devserver_session.h"
#include "tests/support/screenshot.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <optional>

namespace {

// Polls `done` while QTest::qWait runs the event loop, so replies, timers and repaints go on
// between looks. The condition is read once more after the loop, which lets one that turns true
// right at the deadline still count. `done` is therefore called at least twice, even when it holds
// at once, and must have no side effects.
bool waitFor(const std::function<bool()> &done, int ms = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QTest::qWait(10);
    return done();
}

// Runs `step` on the modal window of type W once it is up (from inside its
// exec loop); `ran` tells whether it was found.
template <typename W>
void whenModal(const std::function<void(W *)> &step, bool *ran)
{
    // The timer lives on the heap because this function returns before the window exists. Callers
    // arm it first and then make the call that opens the window; that window's own event loop
    // delivers the timeouts.
    auto *poll = new QTimer;
    poll->setInterval(20);
    // `step` is captured by value, since the reference parameter may be gone when the timer fires.
    // What the caller's step captures by reference, and `ran`, must live until the window has
    // closed; the callers' locals do, as the opening call blocks meanwhile.
    QObject::connect(poll, &QTimer::timeout, [poll, step, ran] {
        // The cast gives null both when no modal window is up and when the active one is of
        // another class, so the poll goes on until a W is in front.
        auto *w = qobject_cast<W *>(QApplication::activeModalWidget());
        if (!w)
            return;
        // locals only from here: the timer and this closure go in the nested loops
        const std::function<void(W *)> run = step;
        bool *found = ran;
        // Stopped before the step runs: the step spins the event loop through waitFor, and a timer
        // still ticking would find the same window again and start the step a second time inside
        // itself.
        poll->stop();
        poll->deleteLater();
        *found = true;
        // Becomes null if the step's own clicks lead to the window being destroyed, so the check
        // after the step does not touch a dead object.
        QPointer<W> guard(w);
        // A failed QVERIFY or QCOMPARE inside the step returns from that lambda alone, at whatever
        // point it stood. The window may then still be open, and the rest of the step is skipped.
        run(w);
        // a window the step did not close (a failed check, a refused save)
        // must not leave the modal loop running
        if (guard && guard->isVisible())
            guard->reject();
    });
    poll->start();
}

// Asks for the key column alone in ascending order, so row 0, column 0 holds the lowest key that
// meets `condition`. A table that was not opened or has no rows gives 0, which is why callers
// check for a key above 0 before using it.
int firstId(const QString &view, const QString &key, const QString &condition)
{
    MemTable t;
    HttpClient client;
    SrvGetPackData(t, client, 0, view, key, key + QStringLiteral(" asc"), 1, condition);
    return t.isOpen() && !t.isEmpty() ? int(t.intValue(0, 0)) : 0;
}

// Names the contract in the editor that `open` brings up (新增 or 修改) and
// saves it with 保存退出; whether the editor came up.
bool saveNamedContract(const std::function<void()> &open, const QString &name)
{
    // Turns true as soon as the editor is found, before anything is typed or saved. Whether the
    // save went through has to be checked by the caller, for instance from the captured messages
    // or the register's row.
    bool ran = false;
    whenModal<TFrm_AA_PactEdit1>(
        [&](TFrm_AA_PactEdit1 *e) {
            QVERIFY(waitFor([&] { return e->busyCount() == 0; }));
            e->Edit1()->setText(name);
            e->BitBtn2Click();
            QVERIFY(waitFor([&] { return e->busyCount() == 0; }));
        },
        &ran);
    // Blocks until the editor closes, so the step above runs during this call and its reference to
    // `name` stays valid.
    open();
    return ran;
}

// Reads from the focused row, so the answer depends on where the last action left the focus. An
// invalid value becomes an empty string, which means a field without a value and one that was not
// found look alike here.
QString masterText(TFrm_AA_PactList &w, const char *field)
{
    const QVariant v = w.masterGrid()->focusedValue(QString::fromLatin1(field));
    return v.toString();
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase first and
// cleanupTestCase last. The tests share one server process, so contracts made by one are still
// there for the next; each opens its own register window, and row counts are compared with a count
// taken at the start of the test. Keep that in mind when adding or moving a test.
class TestPactEditDevserver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void createModifyReopen();
    void totalFollowsTheRows();
    void contractHistoryInTheLogs();
    void lookupsAndPickers();
    void goodsLinesTypedInGrid();
    void detailView();
    void longText();

private:
    DevserverProcess m_server;
    // Optional so that the snapshot is taken when initTestCase asks for it and put back at a
    // chosen moment, not tied to the life of the test object.
    std::optional<SessionSnapshot> m_session;   // the session globals put back at the end
    // Set in createModifyReopen and compared again there when the contract is reopened.
    QString m_name;
};

void TestPactEditDevserver::initTestCase()
{
    // On failure the server's own output becomes the test message. A failed check in initTestCase
    // makes Qt Test skip the test functions, so none of them runs without a server and a session.
    QVERIFY2(m_server.start(QStringLiteral(DEVSERVER_BIN)), qPrintable(m_server.output()));
    // Taken before the path is set and before sign-in, because both change the session globals; a
    // later snapshot would keep the test's values as the ones to restore.
    m_session.emplace();
    EditSession().AppPath = QStringLiteral(STAGE_DIR);
    // An empty string means success; otherwise the text is the reason and is shown as the failure
    // message.
    const QString signInError = DevserverSignIn(m_server);
    QVERIFY2(signInError.isEmpty(), qPrintable(signInError));
}

void TestPactEditDevserver::cleanupTestCase()
{
    m_session.reset();
}

void TestPactEditDevserver::createModifyReopen()
{
    // Collects the messages the windows would show. A refused save leaves a text here, so the
    // checks for an empty list after a save also print why it failed.
    ScopedMessageCapture messages(true);
    // Both keys are looked up on the server so that the test does not depend on fixed numbers in
    // its data. A 0 from either stops the test at the checks below.
    const int goodsId = firstId(QStringLiteral("v_aa_goodslist a"), QStringLiteral("goodsid"), QStringLiteral("a.useflag=0"));
    const int subId = firstId(QStringLiteral("v_aa_pactlist a"), QStringLiteral("pactid"), QStringLiteral("a.pactflag=1"));
    QVERIFY(goodsId > 0);
    QVERIFY(subId > 0);

    TFrm_AA_PactList list;
    list.resize(1366, 768);
    list.show();
    // Both halves are needed: a busy count of 0 alone would also hold if no request were running
    // yet, while an open table shows that rows have arrived.
    QVERIFY(waitFor([&] { return list.busyCount() == 0 && list.masterTable().isOpen(); }));
    const int rowsBefore = list.masterTable().recordCount();
    // The apostrophe is part of the test: an unescaped one ends a quoted SQL value early. The name
    // is compared in the register and again in the reopened editor.
    m_name = QStringLiteral("端到端合同'甲");

    // 新增: a contract without a number, one product line and one link
    bool ran = false;
    whenModal<TFrm_AA_PactEdit1>(
        [&](TFrm_AA_PactEdit1 *e) {
            QVERIFY(waitFor([&] { return e->busyCount() == 0; }));
            // BitBtn1 saves and empties the editor for another contract, as totalFollowsTheRows
            // uses it. It is shown for a new contract and hidden when an existing one is modified.
            QVERIFY(e->BitBtn1()->isVisible());
            QVERIFY(e->FDM_Detail1.isOpen());
            QVERIFY(e->cxGrid2()->visibleColumns().size() > 0);
            SaveScreenshot(e, QStringLiteral("pact_edit_new_%1x%2.png").arg(e->width()).arg(e->height()));
            e->Edit1()->setText(m_name);
            e->Edit4()->setText(QStringLiteral("1000"));
            // Page 2 holds the product lines and page 3 the links to other contracts.
            e->PageControl1()->setCurrentIndex(2);
            e->AddGoodsLine();
            // Adding a line opens a cell for typing. The edit is cancelled first because the
            // values go straight into the table below, and an open cell editor could otherwise
            // write its own content over them.
            e->cxGrid2()->cancelEdit();
            MemTable &g = e->FDM_Detail1;
            g.setValue(0, g.findColumn(u"goodsid"), goodsId);
            // The amount is left unset on purpose of the check further down: 2.5 times 12.5 has to
            // come back from the server as 31.25.
            g.setValue(0, g.findColumn(u"qty"), 2.5);
            g.setValue(0, g.findColumn(u"price"), 12.5);
            SaveScreenshot(e, QStringLiteral("pact_edit_goods_%1x%2.png").arg(e->width()).arg(e->height()));
            e->PageControl1()->setCurrentIndex(3);
            e->AddReferLine();
            e->cxGrid3()->cancelEdit();
            e->FDM_Detail2.setValue(0, e->FDM_Detail2.findColumn(u"pact2id"), subId);
            SaveScreenshot(e, QStringLiteral("pact_edit_refer_%1x%2.png").arg(e->width()).arg(e->height()));
            e->BitBtn2Click();
            QVERIFY(waitFor([&] { return e->busyCount() == 0; }));
        },
        &ran);
    // Returns after the editor has closed, so all steps above have run by the next line.
    list.SpBtAddClick();
    // Without this check an editor that never came up would go unnoticed here, since the checks
    // inside the step would simply not run.
    QVERIFY(ran);
    QVERIFY2(messages.infoTexts().isEmpty(), qPrintable(messages.infoTexts().join(u'|')));
    QCOMPARE(list.masterTable().recordCount(), rowsBefore + 1);
    // No reload is called in between: the new row must have been put into the register by the save
    // itself and must hold the focus, since masterText reads the focused row.
    QCOMPARE(masterText(list, "name"), m_name);
    const QString number = masterText(list, "tablecode");
    QVERIFY2(!number.isEmpty(), "the server numbered the contract");
    const int pactId = list.masterGrid()->focusedKey().toInt();
    QVERIFY(pactId > 0);
    QCOMPARE(list.CurPactId, pactId);

    // the lines reached the server
    MemTable lines;
    // A client of the test's own reads the lines back from the server's view, so the result does
    // not rest on what the editor or the register holds in memory.
    HttpClient client;
    SrvGetPackData(lines, client, 0, QStringLiteral("v_aa_pactgoodslist a"), QStringLiteral("*"),
                   QStringLiteral("pactgoodsid asc"), 1, QStringLiteral("pactid=") + QString::number(pactId));
    QCOMPARE(lines.recordCount(), 1);
    QCOMPARE(lines.floatValue(0, lines.findColumn(u"amt")), 31.25);
    MemTable links;
    SrvGetPackData(links, client, 0, QStringLiteral("v_aa_pactreferlist a"), QStringLiteral("*"),
                   QStringLiteral("pactreferid asc"), 1, QStringLiteral("pactid=") + QString::number(pactId));
    QCOMPARE(links.recordCount(), 1);

    // 修改: reopen, everything is there; change the name and the line
    ran = false;
    whenModal<TFrm_AA_PactEdit1>(
        [&](TFrm_AA_PactEdit1 *e) {
            QVERIFY(waitFor([&] { return e->busyCount() == 0; }));
            QVERIFY(!e->BitBtn1()->isVisible());
            QCOMPARE(e->PactId, pactId);
            QCOMPARE(e->Edit1()->text(), m_name);
            // The number was left empty when the contract was created, so this is the one the
            // server gave.
            QCOMPARE(e->Edit3()->text(), number);
            QCOMPARE(e->FDM_Detail1.recordCount(), 1);
            QCOMPARE(e->FDM_Detail2.recordCount(), 1);
            QVERIFY(e->LB_UpdateLog()->text().contains(QStringLiteral("最后更新于")));
            // Each page is made current before its picture is taken, which also shows that every
            // tab can be opened with loaded data.
            for (int tab = 0; tab < e->PageControl1()->count(); ++tab) {
                e->PageControl1()->setCurrentIndex(tab);
                SaveScreenshot(e, QStringLiteral("pact_edit_modify_tab%1_%2x%3.png").arg(tab).arg(e->width()).arg(e->height()));
            }
            e->Edit1()->setText(m_name + QStringLiteral("改"));
            // Only the quantity changes. With the price still at 12.5 the amount read back below
            // must be 4.0 times 12.5, which is 50.0.
            e->FDM_Detail1.setValue(0, e->FDM_Detail1.findColumn(u"qty"), 4.0);
            e->BitBtn2Click();
            QVERIFY(waitFor([&] { return e->busyCount() == 0; }));
        },
        &ran);
    list.SpBtEditClick();
    QVERIFY(ran);
    QVERIFY2(messages.infoTexts().isEmpty(), qPrintable(messages.infoTexts().join(u'|')));
    // Still one more than at the start: modifying must replace the row in place, not add a second
    // one, and the focus must stay on the same key.
    QCOMPARE(list.masterTable().recordCount(), rowsBefore + 1);
    QCOMPARE(list.masterGrid()->focusedKey().toInt(), pactId);
    QCOMPARE(masterText(list, "name"), m_name + QStringLiteral("改"));
    SrvGetPackData(lines, client, 0, QStringLiteral("v_aa_pactgoodslist a"), QStringLiteral("*"),
                   QStringLiteral("pactgoodsid asc"), 1, QStringLiteral("pactid=") + QString::number(pactId));
    QCOMPARE(lines.floatValue(0, lines.findColumn(u"amt")), 50.0);

    // a duplicate number is refused and the editor keeps the input
    ran = false;
    whenModal<TFrm_AA_PactEdit1>(
        [&](TFrm_AA_PactEdit1 *e) {
            QVERIFY(waitFor([&] { return e->busyCount() == 0; }));
            e->Edit1()->setText(QStringLiteral("重复编号"));
            // Enters by hand the number that the first contract already has, which the save must
            // refuse.
            e->Edit3()->setText(number);
            e->BitBtn2Click();
            QVERIFY(waitFor([&] { return e->busyCount() == 0; }));
            // A refused save must leave the editor open with its input. It is then closed by
            // reject(), so nothing of this contract is stored.
            QVERIFY(e->isVisible());
            QCOMPARE(e->Edit1()->text(), QStringLiteral("重复编号"));
            e->reject();
        },
        &ran);
    list.SpBtAddClick();
    QVERIFY(ran);
    // The capture has run since the start of the test and was empty after both earlier saves, so
    // exactly one message belongs to this refusal.
    QCOMPARE(messages.infoTexts().size(), 1);
    QVERIFY2(messages.infoTexts()[0].contains(QStringLiteral("合同编号")), qPrintable(messages.infoTexts()[0]));
    QCOMPARE(list.masterTable().recordCount(), rowsBefore + 1);
}

// "总记录" beside the rows: two contracts saved from one editor raise it,
// a deleted one lowers it, and a reload reads the server's count again.
void TestPactEditDevserver::totalFollowsTheRows()
{
    ScopedMessageCapture messages(true);
    TFrm_AA_PactList list;
    list.resize(1366, 768);
    list.show();
    QVERIFY(waitFor([&] { return list.busyCount() == 0 && list.masterTable().isOpen(); }));
    // The total can be compared with the number of rows in the table only while all contracts fit
    // on one page.
    QCOMPARE(list.Paging.pageCount, 1);
    const int rowsBefore = list.masterTable().recordCount();
    // Reads the label anew at each call, so the same helper serves before and after every change.
    // With 12 rows, for example, totalOf gives "总记录：12".
    auto total = [&list] { return list.pagingBar()->StatusPanels[0]->text(); };
    auto totalOf = [](int n) { return QStringLiteral("总记录：") + QString::number(n); };
    QCOMPARE(total(), totalOf(rowsBefore));

    bool ran = false;
    whenModal<TFrm_AA_PactEdit1>(
        [&](TFrm_AA_PactEdit1 *e) {
            QVERIFY(waitFor([&] { return e->busyCount() == 0; }));
            e->Edit1()->setText(QStringLiteral("计数合同一"));
            e->BitBtn1Click();
            // Waits for the name to be emptied as well as for the requests to end. A second name
            // typed before the editor clears itself would be wiped with the first.
            QVERIFY(waitFor([&] { return e->busyCount() == 0 && e->Edit1()->text().isEmpty(); }));
            e->Edit1()->setText(QStringLiteral("计数合同二"));
            e->BitBtn2Click();
            QVERIFY(waitFor([&] { return e->busyCount() == 0; }));
        },
        &ran);
    list.SpBtAddClick();
    QVERIFY(ran);
    QVERIFY2(messages.infoTexts().isEmpty(), qPrintable(messages.infoTexts().join(u'|')));
    QCOMPARE(list.masterTable().recordCount(), rowsBefore + 2);
    QCOMPARE(total(), totalOf(rowsBefore + 2));

    // the second one goes again
    const int second = list.masterGrid()->focusedKey().toInt();
    QVERIFY(second > 0);
    // Deletion goes by the checked rows, so all marks are cleared first and just this one row is
    // set. The row is found by its key, not by its position.
    list.masterGrid()->setAllChecked(false);
    list.masterGrid()->setRowChecked(list.masterGrid()->rowOfKey(second), true);
    list.SpBtDeleteClick();
    // The deletion finishes later than the click. A negative row index means the key is no longer
    // in the grid.
    QVERIFY(waitFor([&] { return list.busyCount() == 0 && list.masterGrid()->rowOfKey(second) < 0; }));
    QCOMPARE(list.masterTable().recordCount(), rowsBefore + 1);
    QCOMPARE(total(), totalOf(rowsBefore + 1));

    // a reload agrees with what the list held
    QSignalSpy loaded(&list, &TFrm_AA_PactList::listLoaded);
    list.N6Click();
    QVERIFY(loaded.wait(30000));
    QVERIFY(waitFor([&] { return list.busyCount() == 0; }));
    QCOMPARE(list.masterTable().recordCount(), rowsBefore + 1);
    QCOMPARE(total(), totalOf(rowsBefore + 1));
}

// What happens to a contract is in its 操作日志 (kind 1, by its key), and its
// deletion in the system log.
void TestPactEditDevserver::contractHistoryInTheLogs()
{
    ScopedMessageCapture messages(true);
    InstallOpLogWindow();
    TFrm_AA_PactList list;
    list.resize(1366, 768);
    list.show();
    QVERIFY(waitFor([&] { return list.busyCount() == 0 && list.masterTable().isOpen(); }));

    QVERIFY(saveNamedContract([&] { list.SpBtAddClick(); }, QStringLiteral("日志合同")));
    const int pactId = list.masterGrid()->focusedKey().toInt();
    QVERIFY(pactId > 0);
    // Kept now because the contract is deleted later in the test, while both logs are still
    // searched or compared by this number.
    const QString number = masterText(list, "tablecode");
    QVERIFY(!number.isEmpty());
    QVERIFY(saveNamedContract([&] { list.SpBtEditClick(); }, QStringLiteral("日志合同改")));
    QVERIFY2(messages.infoTexts().isEmpty(), qPrintable(messages.infoTexts().join(u'|')));
    HttpClient client;
    // An empty result means success. Submitting and withdrawing are called directly, without a
    // window, and each must leave its own entry in the log.
    QCOMPARE(SrvPactPass(client, PassSubmit, pactId, QStringLiteral("2026-06-01"), QStringLiteral("同意")), QString());
    QCOMPARE(SrvPactPass(client, PassWithdraw, pactId, QString(), QString()), QString());
    // as a batch update of the register sends it
    MemTable scratch;
    const QString row = QStringLiteral("pactid=") + QString::number(pactId);
    // The update sets three fields, but the log entry expected below names signdate alone;
    // updatetime and updateopid do not appear in its text.
    QCOMPARE(SrvUpdate1(0, scratch, client, QStringLiteral("aa_pact"),
                        QStringLiteral("signdate='2026-05-20',updatetime='2026-05-20 10:00:00',updateopid=1"), row,
                        QStringLiteral("pactid=0"), row, QString(), QStringLiteral("pactid")),
             QString());

    // 操作日志 of the focused contract, oldest first
    QStringList events, codes;
    bool ran = false;
    whenModal<TFrm_Clt_OpLog>(
        [&](TFrm_Clt_OpLog *log) {
            QVERIFY(waitFor([&] { return log->rows().isOpen(); }));
            const MemTable &t = log->rows();
            for (int r = 0; r < t.recordCount(); ++r) {
                events << t.text(r, t.findColumn(u"opcontent"));
                codes << t.text(r, t.findColumn(u"billcode"));
            }
            log->reject();
        },
        &ran);
    // The log opens for the focused contract, so its row is focused by key first.
    list.masterGrid()->focusRow(list.masterGrid()->rowOfKey(pactId));
    list.N5Click();
    QVERIFY(ran);
    // The order matters as much as the texts. The first entry keeps the name the contract had when
    // it was created, the second and the last carry the changed one.
    QCOMPARE(events, QStringList({QStringLiteral("新增合同：日志合同"), QStringLiteral("修改合同：日志合同改"),
                                  QStringLiteral("提交审批，日期：2026-06-01，意见：同意"), QStringLiteral("撤回审批"),
                                  QStringLiteral("修改合同（signdate）：日志合同改")}));
    // All five entries carry the contract's number, the first included, although that number was
    // given by the server during the very save it records.
    QCOMPARE(codes, QStringList(5, number));

    // deleted: the system log keeps who did it
    list.masterGrid()->setAllChecked(false);
    list.masterGrid()->setRowChecked(list.masterGrid()->rowOfKey(pactId), true);
    list.SpBtDeleteClick();
    QVERIFY(waitFor([&] { return list.busyCount() == 0 && list.masterGrid()->rowOfKey(pactId) < 0; }));
    TFrm_Clt_SysLog sysLog;
    // The spy is set up before show() because the window loads by itself when shown. The first
    // wait is for that load, the second for the search by number; without the first, the search
    // could be mistaken for the opening load.
    QSignalSpy loaded(&sysLog, &forms::ListWindow::loadFinished);
    sysLog.show();
    QVERIFY(loaded.wait(15000));
    sysLog.Edit1->setText(number);
    sysLog.SpeedButton3Click();
    QVERIFY(loaded.wait(15000));
    const MemTable &t = sysLog.FDM_Master1;
    // Checked before row 0 is read. The deletion must be the first row found for this number.
    QVERIFY(t.recordCount() > 0);
    QCOMPARE(t.text(0, t.findColumn(u"opcontent")), QStringLiteral("删除合同：日志合同改"));
    QCOMPARE(t.text(0, t.findColumn(u"by_op")), QStringLiteral("admin"));
}

void TestPactEditDevserver::lookupsAndPickers()
{
    ScopedMessageCapture messages(true);
    TFrm_AA_PactList list;
    list.resize(1366, 768);
    list.show();
    QVERIFY(waitFor([&] { return list.busyCount() == 0 && list.masterTable().isOpen(); }));
    const int rowsBefore = list.masterTable().recordCount();
    bool ran = false;
    whenModal<TFrm_AA_PactEdit1>(
        [&](TFrm_AA_PactEdit1 *e) {
            QVERIFY(waitFor([&] { return e->busyCount() == 0; }));
            e->Edit1()->setText(QStringLiteral("选择器合同"));
            // category tree: a search, then Enter on the first node found
            e->Box_Pacttype()->dropDown();
            QVERIFY(e->PactTypePopup()->isVisible());
            QVERIFY(e->PactTypePopup()->Tree->topLevelItemCount() > 0);
            SaveScreenshot(e->PactTypePopup()->panel(), QStringLiteral("pact_edit_tree_popup.png"));
            // Selecting and picking are two steps: the first moves to a node, the second takes it
            // into the box, whose tag then holds a value above 0.
            e->PactTypePopup()->selectFirstFound();
            e->PactTypePopup()->pickCurrent();
            QVERIFY(e->Box_Pacttype()->tag() > 0);
            // a code table and a salesman with his department
            auto pick = [&](LookupEdit *box, LookupFrameBase *frame) {
                // Opens the box, waits for its rows, takes the first and checks that the box
                // received a key. A failed check in here leaves this helper alone, and the step
                // goes on with the next box.
                box->dropDown();
                QVERIFY(waitFor([&] { return !frame->isLoading() && frame->FDM_Pop.isOpen(); }));
                QVERIFY2(!frame->FDM_Pop.isEmpty(), qPrintable(box->objectName()));
                frame->cxGrid1->focusRow(0);
                frame->PickCurrent();
                QVERIFY2(box->tag() > 0, qPrintable(box->objectName()));
            };
            pick(e->Box_Chargecurrency(), e->Frm_AA_OneQuery1());
            pick(e->Box_Salesman(), e->Frm_AA_TwoQuery1());
            // The same frame serves the salesman, the company and later the products. Its table
            // may still be open from the lookup before, so waiting on isLoading() as well keeps
            // the old rows from being picked.
            pick(e->Box_Jcompany(), e->Frm_AA_TwoQuery1());
            // Either field is enough, since the first company in the data need not have both
            // filled in.
            QVERIFY(!e->Edit10()->text().isEmpty() || !e->Edit11()->text().isEmpty());
            // the product picker from the line grid
            e->PageControl1()->setCurrentIndex(2);
            e->AddGoodsLine();
            e->OpenGoodsPicker(e->cxGrid2());
            QVERIFY(waitFor([&] { return !e->Frm_AA_TwoQuery1()->isLoading() && e->Frm_AA_TwoQuery1()->FDM_Pop.isOpen(); }));
            SaveScreenshot(e, QStringLiteral("pact_edit_goods_picker.png"));
            e->Frm_AA_TwoQuery1()->cxGrid1->focusRow(0);
            e->Frm_AA_TwoQuery1()->PickCurrent();
            // Lets the event loop run briefly, so that work queued by the pick is done before the
            // line is read.
            QTest::qWait(50);
            MemTable &g = e->FDM_Detail1;
            QCOMPARE(g.recordCount(), 1);
            QVERIFY(g.intValue(0, g.findColumn(u"goodsid")) > 0);
            // Compared as a product of the line's own values because quantity and price depend on
            // which product comes first.
            QCOMPARE(g.floatValue(0, g.findColumn(u"amt")),
                     g.floatValue(0, g.findColumn(u"qty")) * g.floatValue(0, g.findColumn(u"price")));
            e->BitBtn2Click();
            QVERIFY(waitFor([&] { return e->busyCount() == 0; }));
        },
        &ran);
    list.SpBtAddClick();
    QVERIFY(ran);
    QVERIFY2(messages.infoTexts().isEmpty(), qPrintable(messages.infoTexts().join(u'|')));
    QCOMPARE(list.masterTable().recordCount(), rowsBefore + 1);
    // The salesman's name is demanded only if the register's table has that field at all.
    QVERIFY(!masterText(list, "by_salesman").isEmpty() || !list.masterTable().hasField(u"by_salesman"));
}

// A product line entered as a user does: 添加 opens the product cell, Down
// opens the picker, Enter takes the product; quantity and price are typed
// into their cells, the amount follows and the save sends the line.
void TestPactEditDevserver::goodsLinesTypedInGrid()
{
    ScopedMessageCapture messages(true);
    TFrm_AA_PactList list;
    list.resize(1366, 768);
    list.show();
    QVERIFY(waitFor([&] { return list.busyCount() == 0 && list.masterTable().isOpen(); }));
    bool ran = false;
    whenModal<TFrm_AA_PactEdit1>(
        [&](TFrm_AA_PactEdit1 *e) {
            QVERIFY(waitFor([&] { return e->busyCount() == 0; }));
            // Keyboard focus belongs to the active window. Without this, focusWidget() below could
            // be null and the key presses would have no target.
            QApplication::setActiveWindow(e);
            e->Edit1()->setText(QStringLiteral("表格录入合同"));
            e->PageControl1()->setCurrentIndex(2);
            QTest::mouseClick(e->BtAddGoods(), Qt::LeftButton);
            QWidget *cell = QApplication::focusWidget();
            // If the focus went elsewhere, the message names the class of the widget that has it,
            // or says that there is none.
            QVERIFY2(qobject_cast<GridPopupEdit *>(cell), cell ? cell->metaObject()->className() : "no focus");
            QTest::keyClick(cell, Qt::Key_Down);
            TFrm_AA_TwoQuery *picker = e->Frm_AA_TwoQuery1();
            QVERIFY(waitFor([&] { return !picker->isLoading() && picker->FDM_Pop.isOpen(); }));
            QVERIFY(!picker->FDM_Pop.isEmpty());
            QVERIFY(e->PL_TwoQuery()->isVisible());
            // Enter goes to the picker's search box, not its grid, and still takes a product: the
            // user need not leave the box.
            QTest::keyClick(picker->Edit1, Qt::Key_Return);
            MemTable &g = e->FDM_Detail1;
            QCOMPARE(g.recordCount(), 1);
            QVERIFY(g.intValue(0, g.findColumn(u"goodsid")) > 0);
            QVERIFY(!g.text(0, g.findColumn(u"by_goodsno")).isEmpty());
            // A freshly picked product starts with a quantity of 1, which the typing below has to
            // replace.
            QCOMPARE(g.floatValue(0, g.findColumn(u"qty")), 1.0);

            auto typeCell = [&](const char *field, const QString &text) {
                // Finishes the edit of the previous cell first, so its value is stored before the
                // mouse moves to another column.
                e->cxGrid2()->commitEdit();
                const int col = e->cxGrid2()->columnOfField(QString::fromLatin1(field));
                QVERIFY(col >= 0);
                // The mouse events go to the viewport, as its coordinates are the ones the cell's
                // rectangle is used in. The click focuses the cell and the double click opens its
                // editor.
                const QPoint at = e->cxGrid2()->cellRect(0, col).center();
                QTest::mouseClick(e->cxGrid2()->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(e->cxGrid2()->viewport(), Qt::LeftButton, {}, at);
                QWidget *editor = QApplication::focusWidget();
                // The focus must have left the grid for a cell editor; otherwise the keys would be
                // typed into the grid itself.
                QVERIFY2(editor && editor != e->cxGrid2(), field);
                // Selects the old content so that the new text replaces it. In a cell showing 1,
                // typing 2.5 behind it would give 12.5.
                QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(editor, text);
                QTest::keyClick(editor, Qt::Key_Return);
            };
            typeCell("qty", QStringLiteral("2.5"));
            typeCell("price", QStringLiteral("12.5"));
            e->cxGrid2()->commitEdit();
            QCOMPARE(g.floatValue(0, g.findColumn(u"qty")), 2.5);
            QCOMPARE(g.floatValue(0, g.findColumn(u"price")), 12.5);
            QCOMPARE(g.floatValue(0, g.findColumn(u"amt")), 31.25);
            for (const QSize size : {QSize(1366, 768), QSize(1024, 600)}) {
                e->resize(size);
                SaveScreenshot(e, QStringLiteral("pact_edit_goods_typed_%1x%2.png").arg(size.width()).arg(size.height()));
            }
            // A real mouse click on the save button, where the other tests call its handler
            // directly.
            QTest::mouseClick(e->BitBtn2(), Qt::LeftButton);
            QVERIFY(waitFor([&] { return e->busyCount() == 0; }));
        },
        &ran);
    list.SpBtAddClick();
    QVERIFY(ran);
    QVERIFY2(messages.infoTexts().isEmpty(), qPrintable(messages.infoTexts().join(u'|')));
    const int pactId = list.masterGrid()->focusedKey().toInt();
    QCOMPARE(masterText(list, "name"), QStringLiteral("表格录入合同"));
    MemTable lines;
    HttpClient client;
    SrvGetPackData(lines, client, 0, QStringLiteral("v_aa_pactgoodslist a"), QStringLiteral("*"),
                   QStringLiteral("pactgoodsid asc"), 1, QStringLiteral("pactid=") + QString::number(pactId));
    // Read back from the server, the one line must hold the typed values and their product, 2.5
    // times 12.5 being 31.25.
    QCOMPARE(lines.recordCount(), 1);
    QCOMPARE(lines.floatValue(0, lines.findColumn(u"qty")), 2.5);
    QCOMPARE(lines.floatValue(0, lines.findColumn(u"price")), 12.5);
    QCOMPARE(lines.floatValue(0, lines.findColumn(u"amt")), 31.25);
}

void TestPactEditDevserver::detailView()
{
    ScopedMessageCapture messages;
    TFrm_AA_PactList list;
    list.resize(1366, 768);
    list.show();
    QVERIFY(waitFor([&] { return list.busyCount() == 0 && list.masterTable().isOpen(); }));
    // Stepping needs at least two contracts; with a single one the first and last buttons would
    // both be disabled.
    QVERIFY(list.masterTable().recordCount() > 1);
    list.masterGrid()->focusRow(0);
    const int first = list.masterGrid()->focusedKey().toInt();
    bool ran = false;
    whenModal<TFrm_AA_PactDetail1>(
        [&](TFrm_AA_PactDetail1 *d) {
            QVERIFY(waitFor([&] { return !d->isBusy(); }));
            QCOMPARE(d->PactId, first);
            QVERIFY(d->shownRows().recordCount() > 3);
            QVERIFY(!d->firstButton()->isEnabled());
            QVERIFY(d->nextButton()->isEnabled());
            QCOMPARE(d->currentLabel()->text(), QStringLiteral("当前：1"));
            // Column 1 of the shown rows holds the field's label and column 2 its value. A
            // negative row means the label is not shown, and the comparison after the step is then
            // left out.
            const int nameRow = d->shownRows().find(1, QStringLiteral("合同名称"));
            const QString firstValue = nameRow >= 0 ? d->shownRows().text(nameRow, 2) : QString();
            SaveScreenshot(d, QStringLiteral("pact_detail_%1x%2.png").arg(d->width()).arg(d->height()));
            d->SpBtLastClick();
            QVERIFY(waitFor([&] { return !d->isBusy(); }));
            QVERIFY(d->firstButton()->isEnabled());
            QVERIFY(!d->lastButton()->isEnabled());
            // On the last contract the position equals the total, and the buttons have swapped:
            // first is enabled, last is not.
            QCOMPARE(d->RowCurrent, d->RowTotal);
            // Uses the row found for the first contract, so the layout has to be the same for
            // both, and the two contracts must have different names.
            if (nameRow >= 0)
                QVERIFY(d->shownRows().text(nameRow, 2) != firstValue);
            d->SpBtPriorClick();
            QVERIFY(waitFor([&] { return !d->isBusy(); }));
            QVERIFY(d->nextButton()->isEnabled());
            d->reject();
        },
        &ran);
    list.N90Click();
    QVERIFY(ran);
}

void TestPactEditDevserver::longText()
{
    ScopedMessageCapture messages;
    TFrm_AA_PactList list;
    list.resize(1366, 768);
    list.show();
    QVERIFY(waitFor([&] { return list.busyCount() == 0 && list.masterTable().isOpen(); }));
    bool ran = false;
    whenModal<TFrm_Clt_EditBigFld1>(
        [&](TFrm_Clt_EditBigFld1 *w) {
            QVERIFY(waitFor([&] { return w->busyCount() == 0; }));
            QVERIFY(w->loaded());
            QCOMPARE(w->windowTitle(), QStringLiteral("合同主要内容"));
            // Mixes Chinese text with an apostrophe, so that both encoding and quoting are put to
            // the test on the way to the server and back.
            w->Memo1->setPlainText(QStringLiteral("第一条：甲方's 责任"));
            SaveScreenshot(w, QStringLiteral("pact_bigfield_%1x%2.png").arg(w->width()).arg(w->height()));
            w->BitBtn1Click();
            QVERIFY(waitFor([&] { return w->busyCount() == 0; }));
        },
        &ran);
    list.N52Click();
    QVERIFY(ran);
    QVERIFY2(messages.infoTexts().isEmpty(), qPrintable(messages.infoTexts().join(u'|')));
    // The window is opened a second time without moving the register's focus, so the text compared
    // below has to be the one just saved.
    ran = false;
    whenModal<TFrm_Clt_EditBigFld1>(
        [&](TFrm_Clt_EditBigFld1 *w) {
            QVERIFY(waitFor([&] { return w->busyCount() == 0; }));
            QCOMPARE(w->Memo1->toPlainText(), QStringLiteral("第一条：甲方's 责任"));
            w->reject();
        },
        &ran);
    list.N52Click();
    QVERIFY(ran);
}

// Supplies main() with a QApplication and runs the slots. The moc file is included after it
// because the Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(TestPactEditDevserver)
#include "test_pact_edit_devserver.moc"
