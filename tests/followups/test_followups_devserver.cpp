// The follow-up editors end to end against the stand-in server: every
// editor's new record is numbered from its own series, and a receipt
// recorded from the plan reminder ("收款开单") lowers the plan's open
// amount in the reminder row and on the server and raises the contract's
// received total.
#include "tests/support/devserver_process.h"
#include "tests/support/next_modal.h"
#include "tests/support/shell/devserver_sign_in.h"
#include "tests/support/screenshot.h"

#include "contracts/pact_detail_editors.h"
#include "contracts/pact_list_window.h"
#include "core/account_settings.h"
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/message_capture.h"
#include "followups/charge_edit.h"
#include "followups/dated_note_edit.h"
#include "followups/invoice_edit.h"
#include "followups/project_batch.h"
#include "followups/project_edit.h"
#include "platform/grid/currency_edit.h"
#include "platform/grid/data_grid.h"
#include "platform/net/http_client.h"
#include "shell/followup_editors.h"
#include "shell/reminder_editors.h"
#include "shell/warn_list.h"

#include <QApplication>
#include <QCheckBox>
#include "platform/widgets/date_box.h"
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// A value of one server row.
QString serverValue(const QString &view, const QString &column, const QString &condition)
{
    // Each call asks the server afresh through its own client, so the answer reflects what was
    // stored and not what a window holds. Only the first row is used, so the condition should pin
    // down one record.
    HttpClient client;
    MemTable t;
    // A failed request and an empty answer give the same marker. It differs from the empty text of
    // an existing row, and it turns into 0 or -1 when converted, so the comparisons that follow
    // fail instead of passing by chance.
    if (!SrvGetPackData(t, client, 0, view, column, QString(), 1, condition) || t.isEmpty())
        return QStringLiteral("<none>");
    t.first();
    return t.field(column).asString();
}

Decimal amountOf(const QString &text)
{
    return Decimal::parse(text).value_or(Decimal::fromInt(-1));
}

bool showAndLoad(forms::RecordEditor &ed)
{
    // The spy must exist before show(), because loading may finish within that call. The count is
    // looked at first for the same reason: wait() only notices a further signal and would run into
    // its timeout.
    QSignalSpy loaded(&ed, &forms::RecordEditor::loadFinished);
    ed.show();
    return loaded.count() > 0 || loaded.wait(20000);
}

bool save(forms::RecordEditor &ed, QPushButton *button)
{
    // Same order as in showAndLoad(): spy first, then the click, then wait only if the signal has
    // not come yet. True means that the save ended, not that it succeeded, so callers also check
    // the messages or the record handed back.
    QSignalSpy saved(&ed, &forms::RecordEditor::saveFinished);
    button->click();
    return saved.count() > 0 || saved.wait(20000);
}

// Runs the event loop in short steps so that network answers and repaints can arrive while it
// waits. The condition is asked once more at the end, so a success in the last step still counts.
bool waitFor(const std::function<bool()> &done, int ms = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QTest::qWait(10);
    return done();
}

// Acts on the next editor of type T once it has loaded.
template <typename T>
std::shared_ptr<bool> onNextEditor(std::function<void(T *)> act)
{
    // Call this before the click that opens the editor, because the click does not return while
    // the modal window is up. The returned flag tells afterwards whether the action ran; without
    // checking it, a window that never opened would go unnoticed.
    return onNextModal<T>(
        [act](T *e) {
            // The window can be on screen while its record is still loading. Values typed then
            // could be overwritten by the load, so the action waits until the editor is idle and
            // enabled.
            waitFor([e] { return !e->isBusy() && e->isEnabled(); });
            act(e);
        },
        30000);
}

} // namespace

// All tests share one server process, so records saved by one are still there for the next. They
// therefore compare with a value taken beforehand, or find their own record by key or remark, and
// do not assume an empty contract.
class TestFollowupsDevserver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyEditorNumbersItsRecord();
    void receiptFromPlanReminder();
    void batchSharesOneNumber();
    void invoiceFromReminderDoubleClick();
    void fromTheRegister();

private:
    DevserverProcess m_server;
    // The application path found at the start, put back at the end since the session is global.
    QString m_savedApp;
    // The receiving contract that the first four tests add their records to. The register test
    // picks its own from the page it shows.
    int m_pactId = 0;
};

void TestFollowupsDevserver::initTestCase()
{
    // The order matters: the port is known only once the server runs, and the client must be
    // linked to that port before it can sign in. A failed check in this slot makes Qt Test skip
    // the tests.
    QVERIFY2(m_server.start(QStringLiteral(DEVSERVER_BIN)), qPrintable(m_server.output()));
    const QString linkError = LinkToDevserver(m_server.port());
    QVERIFY2(linkError.isEmpty(), qPrintable(linkError));
    HttpClient client;
    const LoginAnswer a = SignInToDevserver(client, 1, QStringLiteral("admin"), m_server.password(QStringLiteral("admin")));
    QVERIFY2(a.signedIn(), qPrintable(a.msg));
    m_savedApp = Session().AppPath;
    EditSession().AppPath = QStringLiteral(STAGE_DIR); // the default layouts
    // The waiting texts are filled in only where the session has none, so a configured text is
    // kept.
    if (Session().WaitLoadingText.isEmpty())
        EditSession().WaitLoadingText = QStringLiteral("正在加载数据，请稍候......");
    if (Session().WaitSavingText.isEmpty())
        EditSession().WaitSavingText = QStringLiteral("正在保存数据，请稍候......");
    // a receiving contract in execution
    MemTable pacts;
    // Ordering by key makes the choice repeatable: the same data always yields the same contract.
    QVERIFY(SrvGetPackData(pacts, client, 0, QStringLiteral("v_aa_pactlist a"), QStringLiteral("pactid"),
                           QStringLiteral("pactid asc"), 1, QStringLiteral("balancetype=0 and billstate=1")));
    QVERIFY(!pacts.isEmpty());
    pacts.first();
    m_pactId = pacts.field(u"pactid").asInteger();
    // Makes the editors available to the reminder list and the register, which open them in the
    // later tests. It comes last, after the session is ready, and is undone in cleanupTestCase().
    InstallFollowupEditors();
}

void TestFollowupsDevserver::cleanupTestCase()
{
    // Takes back each registration by setting it to null, so that nothing refers to the editors
    // once the tests are over.
    for (ReminderEditor e : {ReminderEditor::Invoice, ReminderEditor::DefineWarn, ReminderEditor::Project,
                             ReminderEditor::Exec, ReminderEditor::Charge})
        SetReminderEditor(e, nullptr);
    for (PactDetailEditor e : {PactDetailEditor::Charge, PactDetailEditor::Invoice, PactDetailEditor::Project,
                               PactDetailEditor::Exec, PactDetailEditor::DefineWarn, PactDetailEditor::ProjectBatch})
        SetPactDetailEditor(e, nullptr);
    EditSession().AppPath = m_savedApp;
    m_server.stop();
}

void TestFollowupsDevserver::everyEditorNumbersItsRecord()
{
    ScopedMessageCapture messages;
    QStringList numbers;
    // A failed check inside this lambda leaves only the lambda, and the test goes on with the next
    // editor. The count of the numbers further down also fails then, because the failed run added
    // none.
    auto run = [&](followups::FollowupEditor &e, const std::function<void()> &fill) {
        e.PactId = m_pactId;
        QSignalSpy handed(&e, &followups::FollowupEditor::handedBack);
        QVERIFY(showAndLoad(e));
        fill();
        QVERIFY(save(e, e.BitBtn2));
        QCOMPARE(messages.infoTexts(), QStringList());
        QCOMPARE(handed.count(), 1);
        // The record is taken from the signal and not read from the server again, so this also
        // proves that the opener receives the contract and the new number.
        MemTable row = handed[0][0].value<forms::SavedRecord>().row;
        QCOMPARE(row.field(u"pactid").asInteger(), m_pactId);
        const QString number = row.field(u"tablecode").asString();
        QVERIFY2(!number.isEmpty(), "numbered by the server");
        numbers << number;
    };
    // Edit2 is the one field each editor is given here: an amount in the first three, a text in
    // the last two. Everything else stays as the editor proposes it.
    TFrm_AA_PactInvoice1 invoice(0);
    run(invoice, [&] { invoice.Edit2->setValue(Decimal::fromInt(800)); });
    TFrm_AA_PactCharge1 charge(0);
    run(charge, [&] { charge.Edit2->setValue(Decimal::fromInt(100)); });
    TFrm_AA_PactProject1 plan(1);
    run(plan, [&] { plan.Edit2->setValue(Decimal::fromInt(50)); });
    TFrm_AA_PactExec1 exec;
    run(exec, [&] { exec.Edit2->setText(QStringLiteral("首批交付")); });
    TFrm_AA_PactDefineWarn1 warn;
    run(warn, [&] { warn.Edit2->setText(QStringLiteral("催款")); });
    QCOMPARE(numbers.size(), 5);
    // A set drops duplicates, so a size of five means that no two records share a number.
    QCOMPARE(QSet<QString>(numbers.begin(), numbers.end()).size(), 5);

    // the plan's update moves it in the reminder's eyes: ticked, it is done
    TFrm_AA_PactProject1 again(1);
    again.IsModify = 1;
    again.RecordId = serverValue(QStringLiteral("v_aa_pactprojectlist"), QStringLiteral("pactprojectid"),
                                 QStringLiteral("tablecode='") + numbers[2] + u'\'')
                         .toLongLong();
    QVERIFY(again.RecordId > 0);
    QVERIFY(showAndLoad(again));
    // Shows that the existing plan was loaded and not a new one begun, before anything is changed
    // on it.
    QCOMPARE(again.Edit1->text(), numbers[2]);
    again.CheckBox1->setChecked(true);
    QVERIFY(save(again, again.BitBtn2));
    QCOMPARE(messages.infoTexts(), QStringList());
    // Read from the table itself and not from the list view, to see the flag as stored.
    QCOMPARE(serverValue(QStringLiteral("aa_pactproject"), QStringLiteral("useflag"),
                         QStringLiteral("pactprojectid=") + QString::number(again.RecordId)),
             QStringLiteral("1"));
}

void TestFollowupsDevserver::receiptFromPlanReminder()
{
    ScopedMessageCapture messages(true);
    const QString pact = QStringLiteral("pactid=") + QString::number(m_pactId);
    // Taken before anything is saved, because the contract may already have receipts, such as the
    // 100 of the test above. Only the difference at the end is meaningful.
    const Decimal receivedBefore = amountOf(serverValue(QStringLiteral("v_aa_pactlist"), QStringLiteral("by_t_yskamt"), pact));

    // a plan entry due today
    TFrm_AA_PactProject1 plan(0);
    plan.PactId = m_pactId;
    QSignalSpy handed(&plan, &followups::FollowupEditor::handedBack);
    QVERIFY(showAndLoad(plan));
    plan.Edit2->setValue(Decimal::fromInt(1000));
    QVERIFY(save(plan, plan.BitBtn2));
    QCOMPARE(handed.count(), 1);
    const qint64 planId = handed[0][0].value<forms::SavedRecord>().key;
    QVERIFY(planId > 0);
    const QString planKey = QStringLiteral("pactprojectid=") + QString::number(planId);
    // Before any receipt the open amount equals the whole plan; this is the base for the 400
    // expected later.
    QCOMPARE(amountOf(serverValue(QStringLiteral("v_aa_pactprojectlist"), QStringLiteral("by_wjamt"), planKey)),
             Decimal::fromInt(1000));

    // the reminder list of receiving plans shows it
    TFrm_XT_WarnList1 list;
    list.ReminderKind = 5;
    list.resize(1200, 700);
    // The spy is set up before show(), so the rows of the first load cannot slip past it.
    QSignalSpy loaded(&list, &TFrm_XT_WarnList1::rowsLoaded);
    list.show();
    QVERIFY(loaded.wait(30000));
    const int idColumn = list.FDM_Master1().findColumn(u"pactprojectid");
    QVERIFY(idColumn >= 0);
    // Other plans can be due as well, so the row is found by key. Its index is kept, because the
    // receipt should refresh this very row in place.
    int row = -1;
    for (int r = 0; r < list.FDM_Master1().recordCount(); ++r)
        if (list.FDM_Master1().intValue(r, idColumn) == planId)
            row = r;
    QVERIFY2(row >= 0, "the new plan is among the reminders");
    // The menu action works on the focused row, so focus has to be on the new plan before
    // N7Click().
    QVERIFY(list.cxGrid1()->focusRow(row));
    QVERIFY(list.N7()->isEnabled());

    // 收款开单: the receipt proposes the open amount; 600 of it is received
    QString proposed;
    // Starts at the value that would fail, so the check below proves that the editor was really
    // looked at.
    bool saveNewShown = true;
    // Registered ahead of N7Click(), which comes back only after the editor is closed. The
    // captured locals are thus still alive when the action runs and already filled when they are
    // checked.
    auto acted = onNextEditor<TFrm_AA_PactCharge1>([&](TFrm_AA_PactCharge1 *e) {
        // No value gives an empty text, which fails against 1000 with a readable message.
        proposed = e->Edit2->value() ? e->Edit2->value()->toPlainString() : QString();
        saveNewShown = e->BitBtn1->isVisible();
        SaveScreenshot(e, QStringLiteral("followups_receipt_from_plan_reminder.png"));
        e->Edit2->setValue(Decimal::fromInt(600));
        e->BitBtn2Click();
    });
    list.N7Click();
    QVERIFY(*acted);
    QCOMPARE(proposed, QStringLiteral("1000"));
    QVERIFY(!saveNewShown);
    QCOMPARE(messages.infoTexts(), QStringList());

    // the reminder row, the plan and the contract follow
    const int open = list.FDM_Master1().findColumn(u"by_d_wjamt");
    QVERIFY(open >= 0);
    // 1000 planned less 600 received leaves 400. It is read from the list's own table, without
    // loading the list again, so it covers the hand back alone; the server is asked separately.
    QCOMPARE(list.FDM_Master1().decimalValue(row, open).toPlainString(), QStringLiteral("400"));
    QCOMPARE(amountOf(serverValue(QStringLiteral("v_aa_pactprojectlist"), QStringLiteral("by_wjamt"), planKey)),
             Decimal::fromInt(400));
    // Searching the receipts by the plan's key also proves that the saved receipt is linked to the
    // plan.
    QCOMPARE(serverValue(QStringLiteral("v_aa_pactchargelist"), QStringLiteral("amt"), planKey).toDouble(), 600.0);
    const Decimal receivedAfter = amountOf(serverValue(QStringLiteral("v_aa_pactlist"), QStringLiteral("by_t_yskamt"), pact));
    // The total must grow by exactly the receipt, whatever it was before.
    QCOMPARE((receivedAfter - receivedBefore).toPlainString(), QStringLiteral("600"));
}

void TestFollowupsDevserver::batchSharesOneNumber()
{
    ScopedMessageCapture messages(true);
    TFrm_AA_PactProject2 w(0);
    w.PactId = m_pactId;
    QSignalSpy loaded(&w, &TFrm_AA_PactProject2::loadFinished);
    w.show();
    QVERIFY(loaded.wait(20000));
    QVERIFY(w.contractLoaded());
    // The contract's number in the window must match the server's, which shows that the intended
    // contract was loaded.
    QCOMPARE(w.Edit1->text(), serverValue(QStringLiteral("v_aa_pactlist"), QStringLiteral("tablecode"),
                                          QStringLiteral("pactid=") + QString::number(m_pactId)));
    // The number of periods and the interval are left as the window proposes them: three periods,
    // one month apart. 1000 then splits into 333, 333 and 334.
    w.Edit2->setValue(Decimal::fromInt(1000));
    w.Edit3->setText(QStringLiteral("批量"));
    // A month's end, so that the dates show the clamping: 2031 is no leap year, hence February 28,
    // and then March 31 again.
    w.DateTimePicker1->setDate(QDate(2031, 1, 31));
    QSignalSpy saved(&w, &TFrm_AA_PactProject2::saveFinished);
    w.BtSave->click();
    QVERIFY(saved.wait(20000));
    QCOMPARE(messages.infoTexts(), QStringList());
    QCOMPARE(w.Saved, 1);
    HttpClient client;
    MemTable plans;
    // The remark keeps out the plans that other tests saved for this contract, and ordering by key
    // returns the batch in the order of its periods.
    QVERIFY(SrvGetPackData(plans, client, 0, QStringLiteral("v_aa_pactprojectlist a"), QStringLiteral("*"),
                           QStringLiteral("pactprojectid asc"), 1,
                           QStringLiteral("pactid=") + QString::number(m_pactId) + QStringLiteral(" and remark like '批量%'")));
    QCOMPARE(plans.recordCount(), 3);
    QStringList numbers, remarks, dates, amounts;
    for (plans.first(); !plans.eof(); plans.next()) {
        numbers << plans.field(u"tablecode").asString();
        remarks << plans.field(u"remark").asString();
        // Only the date part is kept, since the server may send a time behind it.
        dates << plans.field(u"billdate").asString().left(10);
        amounts << plans.field(u"amt").asDecimal().toPlainString();
    }
    QVERIFY(!numbers[0].isEmpty());
    // All three rows must repeat the first number. The check for an empty one comes before it, as
    // three empty numbers would be equal too.
    QCOMPARE(numbers, QStringList(3, numbers[0]));
    QCOMPARE(remarks, (QStringList{"批量(第1期)", "批量(第2期)", "批量(第3期)"}));
    QCOMPARE(dates, (QStringList{"2031-01-31", "2031-02-28", "2031-03-31"}));
    QCOMPARE(amounts, (QStringList{"333", "333", "334"}));
}

void TestFollowupsDevserver::invoiceFromReminderDoubleClick()
{
    ScopedMessageCapture messages(true);
    // an old invoice nothing was received on
    TFrm_AA_PactInvoice1 invoice(0);
    invoice.PactId = m_pactId;
    QSignalSpy handed(&invoice, &followups::FollowupEditor::handedBack);
    QVERIFY(showAndLoad(invoice));
    // A date far in the past makes the invoice overdue, so that it shows up among the reminders.
    invoice.DateTimePicker1->setDate(QDate(2020, 1, 2));
    invoice.Edit2->setValue(Decimal::fromInt(700));
    QVERIFY(save(invoice, invoice.BitBtn2));
    QCOMPARE(handed.count(), 1);
    const qint64 invoiceId = handed[0][0].value<forms::SavedRecord>().key;
    const QString number = handed[0][0].value<forms::SavedRecord>().row.field(u"tablecode").asString();

    TFrm_XT_WarnList1 list;
    list.ReminderKind = 1;
    list.resize(1200, 700);
    QSignalSpy loaded(&list, &TFrm_XT_WarnList1::rowsLoaded);
    list.show();
    QVERIFY(loaded.wait(30000));
    // The invoice is found by key, and both the focus and the later check of the changed amount
    // use this row index.
    const int idColumn = list.FDM_Master1().findColumn(u"pactinvoiceid");
    QVERIFY(idColumn >= 0);
    int row = -1;
    for (int r = 0; r < list.FDM_Master1().recordCount(); ++r)
        if (list.FDM_Master1().intValue(r, idColumn) == invoiceId)
            row = r;
    QVERIFY2(row >= 0, "the old invoice is among the reminders");
    QVERIFY(list.cxGrid1()->focusRow(row));

    // a double click modifies the invoice behind the reminder
    QString shownNumber;
    bool saveNewShown = true;
    // As with the plan reminder, the action is registered before the double click opens the
    // editor. The number is noted first, to prove that the existing invoice was opened.
    auto acted = onNextEditor<TFrm_AA_PactInvoice1>([&](TFrm_AA_PactInvoice1 *e) {
        shownNumber = e->Edit1->text();
        saveNewShown = e->BitBtn1->isVisible();
        e->Edit2->setValue(Decimal::fromInt(900));
        e->BitBtn2Click();
    });
    list.cxGDBTV_MDblClick();
    QVERIFY(*acted);
    QCOMPARE(shownNumber, number);
    QVERIFY(!saveNewShown);
    QCOMPARE(messages.infoTexts(), QStringList());
    // the reminder row is the report's row of the changed invoice
    const int amount = list.FDM_Master1().findColumn(u"by_d_invoiceamt");
    QVERIFY(amount >= 0);
    // The same row index now has to show the new amount, and the key is compared too: the row was
    // refreshed in place, not replaced by another record.
    QCOMPARE(list.FDM_Master1().decimalValue(row, amount).toPlainString(), QStringLiteral("900"));
    QCOMPARE(list.FDM_Master1().intValue(row, idColumn), invoiceId);
}

// The register opens the editors from its plan tab: 新增 appends the new
// plan, 收款开单 on it refreshes its open amount, 批量收款计划 reads the tab
// again with the batch in it.
void TestFollowupsDevserver::fromTheRegister()
{
    ScopedMessageCapture messages(true);
    // This setting is global. The guard puts the old value back on every way out, including the
    // early return of a failed check.
    const int passFlag = CfgPactPassFlag;
    CfgPactPassFlag = 0;
    auto restore = qScopeGuard([passFlag] { CfgPactPassFlag = passFlag; });
    TFrm_AA_PactList list;
    list.resize(1366, 768);
    list.show();
    // Both conditions are needed: an idle window alone does not show that the rows have arrived.
    QVERIFY(waitFor([&] { return list.busyCount() == 0 && list.masterTable().isOpen(); }));
    // a receiving contract of the first page
    int pactId = 0;
    const int side = list.masterTable().findColumn(u"balancetype");
    const int key = list.masterTable().findColumn(u"pactid");
    QVERIFY(side >= 0 && key >= 0);
    // The loop stops at the first receiving contract, since pactId is then no longer 0.
    for (int r = 0; r < list.masterTable().recordCount() && !pactId; ++r)
        if (list.masterTable().intValue(r, side) == 0)
            pactId = int(list.masterTable().intValue(r, key));
    QVERIFY(pactId > 0);
    QVERIFY(list.masterGrid()->focusKey(pactId));
    // Moving the focus to another contract can start reads of its details, which have to end
    // before the tab is changed.
    QVERIFY(waitFor([&] { return list.busyCount() == 0; }));
    const int page = 2;   // 收款计划
    list.detailPages()->setCurrentIndex(page);
    QVERIFY(waitFor([&] { return list.busyCount() == 0 && list.detailTable(page).isOpen(); }));
    // The contract may have plans already, so the later counts are relative: one more after the
    // new plan, three more after the batch.
    const int before = list.detailTable(page).recordCount();

    // 新增
    auto added = onNextEditor<TFrm_AA_PactProject1>([](TFrm_AA_PactProject1 *e) {
        e->Edit2->setValue(Decimal::fromInt(1234));
        e->BitBtn2Click();
    });
    list.DetailAddClick(page);
    QVERIFY(*added);
    QVERIFY2(messages.infoTexts().isEmpty(), qPrintable(messages.infoTexts().join(u'|')));
    QVERIFY(waitFor([&] { return list.busyCount() == 0; }));
    QCOMPARE(list.detailTable(page).recordCount(), before + 1);
    DataGrid *grid = list.detailGrid(page);
    // The focus should now be on the appended plan. Its key is kept, and the receipt below relies
    // on that focus, as no row is chosen in between.
    QVERIFY(!grid->focusedValue(u"tablecode").toString().isEmpty());
    const int planId = grid->focusedValue(u"pactprojectid").toInt();
    QVERIFY(planId > 0);

    // 收款开单 on that plan: the plan's row takes its new open amount
    QString proposed;
    auto charged = onNextEditor<TFrm_AA_PactCharge1>([&](TFrm_AA_PactCharge1 *e) {
        proposed = e->Edit2->value() ? e->Edit2->value()->toPlainString() : QString();
        e->Edit2->setValue(Decimal::fromInt(234));
        e->BitBtn2Click();
    });
    list.DetailChargeClick(page);
    QVERIFY(*charged);
    QCOMPARE(proposed, QStringLiteral("1234"));
    QVERIFY2(messages.infoTexts().isEmpty(), qPrintable(messages.infoTexts().join(u'|')));
    QVERIFY(waitFor([&] { return list.busyCount() == 0; }));
    // The count must not change: the receipt refreshes the plan's row and adds none to this tab.
    // The focused key shows that the row kept its place.
    QCOMPARE(list.detailTable(page).recordCount(), before + 1);
    QCOMPARE(grid->focusedValue(u"pactprojectid").toInt(), planId);
    const QVariant open = grid->focusedValue(u"by_wjamt");
    // The grid may return the amount as a Decimal or in another type, so both are brought to text
    // before comparing. 1234 planned less 234 received leaves 1000.
    QCOMPARE(open.metaType() == QMetaType::fromType<Decimal>() ? open.value<Decimal>().toPlainString() : open.toString(),
             QStringLiteral("1000"));
    SaveScreenshot(&list, QStringLiteral("followups_register_plan_tab.png"));

    // 批量收款计划: two plans, the tab read again
    bool batchSaved = false;
    // Shared with the timer's lambda, which runs in the event loop of the modal window that
    // N55Click() opens. A failed check in there leaves only the lambda, so this flag and
    // batchSaved carry the outcome to the test.
    auto batch = std::make_shared<bool>(false);
    QTimer::singleShot(0, [&batchSaved, batch] {
        TFrm_AA_PactProject2 *w = nullptr;
        QVERIFY(waitFor([&] {
            w = qobject_cast<TFrm_AA_PactProject2 *>(QApplication::activeModalWidget());
            // Readiness has its own sign in this window: the contract must have been loaded and
            // the window enabled before a value is set.
            return w && w->contractLoaded() && w->isEnabled();
        }));
        *batch = true;
        // Two periods in place of the proposed three, so the tab must grow by two.
        w->Edit5->setValue(Decimal::fromInt(2));
        QSignalSpy saved(w, &TFrm_AA_PactProject2::saveFinished);
        w->BtSave->click();
        batchSaved = saved.count() > 0 || saved.wait(20000);
    });
    list.N55Click();
    QVERIFY(*batch);
    QVERIFY(batchSaved);
    QVERIFY2(messages.infoTexts().isEmpty(), qPrintable(messages.infoTexts().join(u'|')));
    // The tab is read again after the window closes, so the count is waited for. It is the plan
    // added by hand plus the two of the batch.
    QVERIFY(waitFor([&] { return list.busyCount() == 0 && list.detailTable(page).recordCount() == before + 3; }));
}

QTEST_MAIN(TestFollowupsDevserver)
#include "test_followups_devserver.moc"
