// The contract editor, the long-text editor against a scripted server: what
// each answer of a save leaves on screen, the approval lock on the form,
// column configuration over pending lines, and the long-text cases.
#include "contracts/big_field_edit.h"
#include "contracts/pact_edit.h"
#include "contracts/pact_save.h"
#include "core/account_settings.h"
#include "core/globals.h"
#include "core/message_capture.h"
#include "core/text_utils.h"
#include "listtools/lookup_edit.h"
#include "platform/grid/currency_edit.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_layout_row.h"
#include "platform/widgets/date_box.h"
#include "tests/support/fake_server.h"
#include "tests/support/screenshot.h"
#include "tests/support/temp_app_dir.h"

#include <QApplication>
#include <QCheckBox>
#include <QSet>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QtTest>

namespace {

// Builds a one-row contract table that serves two ways: prepare puts it straight into the editor,
// and other tests serialise it with FakeServer::dataContent as the server's answer to a load. The
// contract name follows from pactId, so id 5 gives 合同5, which approvalLockOnForm and
// mnemonicOnLeave rely on.
MemTable contractRow(int pactId, int passState = 0, const QString &number = QStringLiteral("HT-5"))
{
    MemTable t;
    t.setColumns({ColumnDef(QStringLiteral("pactid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("name"), FieldType::WideString, 100),
                  ColumnDef(QStringLiteral("tablecode"), FieldType::WideString, 50),
                  ColumnDef(QStringLiteral("amt"), FieldType::Double),
                  ColumnDef(QStringLiteral("balancetype"), FieldType::Int32),
                  ColumnDef(QStringLiteral("billstate"), FieldType::Int32),
                  ColumnDef(QStringLiteral("pactflag"), FieldType::Int32),
                  ColumnDef(QStringLiteral("pass_state"), FieldType::Int32),
                  ColumnDef(QStringLiteral("signdate"), FieldType::Date),
                  ColumnDef(QStringLiteral("by_updateop"), FieldType::WideString, 50),
                  ColumnDef(QStringLiteral("updatetime"), FieldType::DateTime)});
    const int s = t.appendRawRow();
    // The raw setters address columns by position, in the order of the list above: 3 is amt, 7 is
    // pass_state, 10 is updatetime. A column inserted in the middle shifts each index after it.
    t.setIntRaw(s, 0, pactId);
    t.setTextRaw(s, 1, QStringLiteral("合同%1").arg(pactId));
    t.setTextRaw(s, 2, QString(number));
    t.setFloatRaw(s, 3, 1000);
    t.setIntRaw(s, 4, 0);
    t.setIntRaw(s, 5, 1);
    t.setIntRaw(s, 6, 0);
    t.setIntRaw(s, 7, passState);
    // The signing date stays null here; typedDates puts its own date into a copy of this row.
    t.setNullRaw(s, 8);
    t.setTextRaw(s, 9, QStringLiteral("张伟"));
    // This time and the operator name before it form the text approvalLockOnForm expects in
    // LB_UpdateLog, 2024-05-06 14:03:59 down to the second.
    t.setIntRaw(s, 10, MemTable::dateTimeToRaw(QDateTime(QDate(2024, 5, 6), QTime(14, 3, 59))));
    t.first();
    return t;
}

// Builds one product line for the given contract. Its figures agree, quantity 1 at price 10 gives
// amount 10, and tests reach the cells by index: 2 goodsid, 3 qty, 4 price, 5 amt.
MemTable goodsLines(int pactId)
{
    MemTable t;
    t.setColumns({ColumnDef(QStringLiteral("pactgoodsid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("pactid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("goodsid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("qty"), FieldType::Double),
                  ColumnDef(QStringLiteral("price"), FieldType::Double),
                  ColumnDef(QStringLiteral("amt"), FieldType::Double),
                  ColumnDef(QStringLiteral("by_goodsno"), FieldType::WideString, 50)});
    const int s = t.appendRawRow();
    t.setIntRaw(s, 0, 11);
    t.setIntRaw(s, 1, pactId);
    t.setIntRaw(s, 2, 3);
    t.setFloatRaw(s, 3, 1);
    t.setFloatRaw(s, 4, 10);
    t.setFloatRaw(s, 5, 10);
    t.setTextRaw(s, 6, QStringLiteral("P-3"));
    t.first();
    return t;
}

// Returns the columns without a row, so a record found in FDM_Detail2 later was put there by the
// editor itself.
MemTable referLines()
{
    MemTable t;
    t.setColumns({ColumnDef(QStringLiteral("pactreferid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("pactid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("pact2id"), FieldType::Int32),
                  ColumnDef(QStringLiteral("remark"), FieldType::WideString, 100)});
    return t;
}

// An editor holding contract 5 (or a new one) as if its loads had run.
void prepare(TFrm_AA_PactEdit1 &e, int isModify, int passState = 0)
{
    // The mode, the id and the three tables must all be set before ShowContract at the end,
    // because that call fills the form and works out its locks from them.
    e.IsModify = isModify;
    e.PactId = isModify ? 5 : 0;
    e.FDM_Edit1 = isModify ? contractRow(5, passState) : MemTable();
    e.FDM_Detail1 = goodsLines(isModify ? 5 : 0);
    // Only the rows go. The columns stay, so that saveNewResets can append a line and set its
    // cells by index.
    if (!isModify)
        e.FDM_Detail1.clearRows();
    e.FDM_Detail2 = referLines();
    e.ShowContract(isModify);
}

// Polls the busy counter until it reaches zero or ms have passed, and returns false on a timeout.
// It returns true at once when nothing is running, so the work to wait for must have been started
// before the call.
bool waitIdle(const std::function<int()> &busy, int ms = 15000)
{
    QElapsedTimer t;
    t.start();
    // qWait runs the event loop while it waits. A plain sleep would block this thread, and the
    // replies the dialogs wait for would not be handled.
    while (busy() > 0 && t.elapsed() < ms)
        QTest::qWait(10);
    // The counter is asked again instead of judging by the clock, so work that ends in the very
    // last pass still counts as finished.
    return busy() == 0;
}

} // namespace

// Drives the real dialogs against a scripted server. Qt Test runs init and cleanup around each
// test function and around each row of its data, so replies scripted and requests recorded by one
// row do not reach the next.
class TestPactEdit : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void saveAnswers_data();
    void saveAnswers();
    void saveNewResets();
    void failedLoadRefusesUpdate();
    void approvalLockOnForm_data();
    void approvalLockOnForm();
    void archiveBoxNeedsItsRight_data();
    void archiveBoxNeedsItsRight();
    void rateAmountsOnForm();
    void typedDates_data();
    void typedDates();
    void remarkLimit();
    void mnemonicOnLeave_data();
    void mnemonicOnLeave();
    void enterChainOnTheForm_data();
    void enterChainOnTheForm();
    void columnConfigKeepsPendingLines();
    void addLineRights();
    void enterPressesOnlyTheFocusedButton_data();
    void enterPressesOnlyTheFocusedButton();
    void bigFieldSaves_data();
    void bigFieldSaves();
    void bigFieldFailedLoad();
    void closedWhileSaving_data();
    void closedWhileSaving();

private:
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<TestSession> m_session;
    // The global right name and approval flag as they stood before the test, kept here so that
    // cleanup can put them back.
    QString m_right;
    int m_passFlag = 0;
};

// Sets the common starting point: a fresh server, a session on it, an administrator, and approval
// switched off. Tests about rights or approval override these values themselves.
void TestPactEdit::init()
{
    m_server = std::make_unique<FakeServer>();
    // The session is built from the server's address, so the server has to exist first. The 7
    // comes back in bigFieldSaves as updateopid=7; change both together.
    m_session = std::make_unique<TestSession>(m_server->url(), 1, 7);
    // Read after the session is set up and before the override below, so that cleanup restores the
    // value the session started with.
    m_right = Session().OpRightName;
    m_passFlag = CfgPactPassFlag;
    EditSession().OpRightName = QStringLiteral("管理员权限");
    CfgPactPassFlag = 0;
}

// Undoes init in reverse: globals first, then the session, then the server it talks to. Qt Test
// calls this after a failed test as well, so a failing check does not leak the right name or the
// approval flag. OpRightDetail is not covered; tests that change it restore it on their own.
void TestPactEdit::cleanup()
{
    EditSession().OpRightName = m_right;
    CfgPactPassFlag = m_passFlag;
    m_session.reset();
    m_server.reset();
}

void TestPactEdit::saveAnswers_data()
{
    QTest::addColumn<FakeReply>("answer");
    QTest::addColumn<bool>("reloads");      // the reload finds the row
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("shown");     // message shown; "*" any text beginning with 保存失败！
    QTest::addColumn<bool>("handedBack");   // recordSaved carried the reloaded row

    QTest::newRow("saved") << FakeReply::json({{"msg", ""}, {"tbid", "0"}}) << true << true << QString() << true;
    QTest::newRow("no counts as saved") << FakeReply::json({{"msg", "no"}, {"tbid", "0"}}) << true << true
                                        << QString() << true;
    QTest::newRow("saved, reload empty: nothing blanked")
        << FakeReply::json({{"msg", ""}, {"tbid", "0"}}) << false << true << QString() << false;
    // A refusal with a text of its own must appear word for word. The three rows after it carry no
    // usable text, so there the general failure text is expected and only its beginning is
    // compared.
    QTest::newRow("refused") << FakeReply::json({{"msg", "合同编号已存在，请重新输入！"}, {"tbid", 0}}) << true << false
                             << QStringLiteral("合同编号已存在，请重新输入！") << false;
    QTest::newRow("malformed") << FakeReply::html500() << true << false << QStringLiteral("*") << false;
    // A missing msg is not the same as an empty one: an answer with only an id must be treated as
    // a failed save.
    QTest::newRow("no msg") << FakeReply::json({{"tbid", "5"}}) << true << false << QStringLiteral("*") << false;
    QTest::newRow("connection dropped") << FakeReply::close() << true << false << QStringLiteral("*") << false;
}

// Changes the name and one line of contract 5, saves with BitBtn2Click, and checks four things
// against the row: the request sent, whether the dialog closed, the message shown, and what
// recordSaved handed over.
void TestPactEdit::saveAnswers()
{
    QFETCH(FakeReply, answer);
    QFETCH(bool, reloads);
    QFETCH(bool, closed);
    QFETCH(QString, shown);
    QFETCH(bool, handedBack);
    ScopedMessageCapture messages;
    TFrm_AA_PactEdit1 e;
    prepare(e, 1);
    e.BitBtn1()->setVisible(false);
    e.Edit1()->setText(QStringLiteral("改过的名称"));
    // Quantity goes from 1 to 2, which marks the loaded line as modified. That is the single
    // change behind the editcnt0 of 1 below, and the state a failed save must leave in place.
    e.FDM_Detail1.setValue(0, 3, 2.0);     // a pending line change
    m_server->reply(QStringLiteral("AA_EditMulit/"), answer);
    MemTable reload = reloads ? contractRow(5) : contractRow(5);
    // Clearing the rows keeps the columns, so the reload gets a well-formed answer that simply
    // holds no contract.
    if (!reloads)
        reload.clearRows();
    m_server->replyAlways(QStringLiteral("AA_GetPackData/"),
                          FakeReply::json({{"msg", ""}, {"datacontent", FakeServer::dataContent(reload)}}));
    QList<forms::SavedRecord> handed;
    // Connected before the click, so that no emission can be missed; the records are stored
    // because their content is checked after the save has ended.
    connect(&e, &TFrm_AA_PactEdit1::recordSaved, this, [&](const forms::SavedRecord &s) { handed.append(s); });
    QSignalSpy finished(&e, &QDialog::finished);

    e.BitBtn2Click();
    // Checked before the event loop runs again, so the mode is the one the click itself set, not
    // something left by the answer.
    QCOMPARE(e.SaveMode, 2);
    QVERIFY(waitIdle([&] { return e.busyCount(); }));

    const QList<FakeRequest> posts = m_server->requests(QStringLiteral("AA_EditMulit/"));
    QCOMPARE(posts.size(), 1);
    // The trailing comma belongs to the check: the name has to be the first entry of the update,
    // with more entries after it.
    QVERIFY(posts[0].text(QStringLiteral("fldcontent")).startsWith(QStringLiteral("name='改过的名称',")));
    QCOMPARE(posts[0].text(QStringLiteral("editcnt0")), QStringLiteral("1"));
    QCOMPARE(finished.size(), closed ? 1 : 0);
    QCOMPARE(e.Saved, closed ? 1 : 0);
    if (shown.isEmpty()) {
        QVERIFY2(messages.infoTexts().isEmpty(), qPrintable(messages.infoTexts().join(u'|')));
    } else {
        // Exactly one message per failure; a second one from another step of the save would fail
        // here.
        QCOMPARE(messages.infoTexts().size(), 1);
        if (shown == u"*")
            QVERIFY2(messages.infoTexts()[0].startsWith(PactSaveFailedText), qPrintable(messages.infoTexts()[0]));
        else
            QCOMPARE(messages.infoTexts()[0], shown);
        // the input stays, the line change stays pending for the next save
        QCOMPARE(e.Edit1()->text(), QStringLiteral("改过的名称"));
        QCOMPARE(e.FDM_Detail1.rowState(0), RowState::Modified);
    }
    // The signal comes with each successful save, even when the reload found nothing.
    QCOMPARE(handed.size(), closed ? 1 : 0);
    if (closed) {
        QCOMPARE(handed[0].key, qint64(5));
        QVERIFY(handed[0].modified);
        // With an empty reload the key and the modified flag still arrive, but the row holds no
        // record. A receiver can then tell that there is nothing to show, and need not blank its
        // own line.
        QCOMPARE(handed[0].row.isOpen() && handed[0].row.recordCount() == 1, handedBack);
    }
}

void TestPactEdit::enterChainOnTheForm_data()
{
    QTest::addColumn<bool>("saveNewShown");
    QTest::newRow("保存新增 shown: it ends each chain") << true;
    QTest::newRow("保存新增 hidden (modify): 保存退出 ends them") << false;
}

void TestPactEdit::enterChainOnTheForm()
{
    // Enter typed into whatever has the focus walks the form's fields in the
    // fixed order of each tab and ends on the first usable save button
    QFETCH(bool, saveNewShown);
    ScopedMessageCapture messages;
    // Showing the form starts its loads. This answer reports success without data, so they end
    // quickly and put no contract on the form.
    m_server->replyAlways(QStringLiteral("AA_GetPackData/"), FakeReply::json({{"msg", ""}}));
    TFrm_AA_PactEdit1 e;
    e.show();
    // The loads have to be over before prepare fills the form, or a late answer could overwrite
    // what it set.
    QVERIFY(waitIdle([&] { return e.busyCount(); }));
    prepare(e, 0);
    e.BitBtn1()->setVisible(saveNewShown);
    e.activateWindow();
    // QApplication::focusWidget returns null while the application has no active window, so the
    // walk below cannot start earlier.
    QVERIFY(QTest::qWaitForWindowActive(&e));
    QPushButton *const end = saveNewShown ? e.BitBtn1() : e.BitBtn2();

    // Starts at one field, presses Enter until the save button has the focus, and records the name
    // of each field passed. The comparison at the end fails on a skipped field, a repeated one or
    // a changed order.
    auto walk = [&](QWidget *from, const QStringList &expected) {
        QSet<QString> named(expected.begin(), expected.end());
        from->setFocus();
        QStringList walked;
        // One pass more than there are names: with three fields, passes 0 to 2 press Enter and
        // pass 3 meets the button and breaks. The limit also ends a chain that runs in a circle.
        for (int step = 0; step <= expected.size(); ++step) {
            QWidget *focus = QApplication::focusWidget();
            if (focus == end)
                break;
            // In a composite box the focus sits on an inner widget such as its line edit. Climbing
            // the parents finds the field name the list uses.
            while (focus && !named.contains(focus->objectName()))
                focus = focus->parentWidget();
            // No ancestor with an expected name means that Enter led outside the list; the names
            // passed so far are printed. The macro returns from the lambda only, so the lines
            // after the call to walk still run.
            QVERIFY2(focus, qPrintable(walked.join(u' ')));
            walked << focus->objectName();
            // The key goes to the inner widget that holds the focus, as real typing would, not to
            // the named parent found above.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        QCOMPARE(walked, expected);
        QCOMPARE(QApplication::focusWidget(), end);
    };

    // The order follows the form, not the numbers: Edit4 comes after Box_Itemtype, and Edit5 only
    // after Edit12. A field added to the tab needs its place here too.
    QStringList basic{"Edit1", "Edit2", "Edit3", "Box_Pacttype", "Box_Itemtype", "Edit4", "Box_Chargecurrency",
                      "Box_Chargetype", "Box_Chargemode", "D_Sign", "D_Start", "D_End", "Box_Department",
                      "Box_Salesman", "D_Op", "Box_Jcompany", "Edit10", "Edit11", "Edit12", "Edit5", "Edit6", "Edit7",
                      "Edit8", "Box_Ycompany", "Edit9", "Edit13", "Edit14", "Edit15", "Edit16", "Edit17", "Edit18",
                      "Box_Freight", "Box_Deposit", "Box_Payment", "Box_Execnode", "Box_Collectionsnode", "Edit24",
                      "Box_Execabnormal", "Edit20", "Edit21", "D_Warranty", "Edit22", "Edit23", "Edit19",
                      "Box_Balancetype", "Box_PactState", "Box_PactFlag"};
    e.PageControl1()->setCurrentIndex(1); // Enter in the number brings 基本信息 forward
    walk(e.Edit1(), basic);
    QCOMPARE(e.PageControl1()->currentIndex(), 0);
    SaveScreenshot(&e, saveNewShown ? QStringLiteral("contract_editor_enter_on_save_new.png")
                                    : QStringLiteral("contract_editor_enter_on_save_exit.png"));

    // The second tab runs through three numbered groups, 18 + 6 + 3 = 27 fields, with Edit_S18
    // leading to Edit_F1 and Edit_F6 to Edit_D1.
    QStringList custom;
    for (int i = 1; i <= 18; ++i)
        custom << QStringLiteral("Edit_S%1").arg(i);
    for (int i = 1; i <= 6; ++i)
        custom << QStringLiteral("Edit_F%1").arg(i);
    for (int i = 1; i <= 3; ++i)
        custom << QStringLiteral("Edit_D%1").arg(i);
    // The tab must be in front before Edit_S1 can hold the focus, since a widget on a hidden page
    // does not receive it.
    e.PageControl1()->setCurrentIndex(1);
    walk(e.Edit_S1(), custom);
}

// Follows a new contract through BitBtn1Click: the request, the record handed over, and then the
// emptied form, which must be ready for another contract with the preset type still chosen.
void TestPactEdit::saveNewResets()
{
    ScopedMessageCapture messages;
    TFrm_AA_PactEdit1 e;
    // The presets have to be set before prepare, because ShowContract is what carries them into
    // the type box, where the id ends up in tag.
    e.DefaultPactTypeId = 4;
    e.DefaultPactTypeName = QStringLiteral("工程类");
    prepare(e, 0);
    QCOMPARE(e.Box_Pacttype()->tag(), 4);
    QVERIFY(!e.LB_UpdateLog()->isVisible());
    e.Edit1()->setText(QStringLiteral("新合同"));
    // one product line picked at 12.5
    e.FDM_Detail1.append();
    // Row 0, because prepare emptied the table for a new contract. The cells are goods 3, quantity
    // 1 and price 12.5, and post completes the line.
    e.FDM_Detail1.setValue(0, 2, 3);
    e.FDM_Detail1.setValue(0, 3, 1.0);
    e.FDM_Detail1.setValue(0, 4, 12.5);
    e.FDM_Detail1.post();
    // The id the server gives the new contract. It has to come back as the key of recordSaved,
    // while the editor itself returns to id 0.
    m_server->reply(QStringLiteral("AA_EditMulit/"), FakeReply::json({{"msg", ""}, {"tbid", "57"}}));
    m_server->replyAlways(QStringLiteral("AA_GetPackData/"),
                          FakeReply::json({{"msg", ""}, {"datacontent", FakeServer::dataContent(contractRow(57))}}));
    QList<forms::SavedRecord> handed;
    connect(&e, &TFrm_AA_PactEdit1::recordSaved, this, [&](const forms::SavedRecord &s) { handed.append(s); });
    e.BitBtn1Click();
    QVERIFY(waitIdle([&] { return e.busyCount(); }));
    QVERIFY2(messages.infoTexts().isEmpty(), qPrintable(messages.infoTexts().join(u'|')));
    const FakeRequest post = m_server->requests(QStringLiteral("AA_EditMulit/")).value(0);
    QCOMPARE(post.text(QStringLiteral("updateflag")), QStringLiteral("1"));
    QCOMPARE(post.text(QStringLiteral("billflag")), QStringLiteral("1"));
    QCOMPARE(post.text(QStringLiteral("insertdata0")), QString());   // arrays are not texts
    // The price has to close the second element exactly as 12.5, neither rounded nor padded with
    // zeros.
    QVERIFY(post.json().value(QStringLiteral("insertdata0")).toArray().at(1).toString().endsWith(u",12.5"));
    QCOMPARE(handed.size(), 1);
    QCOMPARE(handed[0].key, qint64(57));
    // False marks a new contract; the same signal after a modification carries true, as
    // saveAnswers checks.
    QVERIFY(!handed[0].modified);
    // ready for the next one, presets kept
    QCOMPARE(e.Saved, 1);
    // 0 is the id of a contract not yet stored. Had 57 stayed here, the form would still refer to
    // the contract just saved.
    QCOMPARE(e.PactId, 0);
    QVERIFY(e.Edit1()->text().isEmpty());
    QCOMPARE(e.Box_Pacttype()->tag(), 4);
    QCOMPARE(e.FDM_Detail1.recordCount(), 0);
    // Having no rows is not enough. A change still recorded in the table could be sent along with
    // the next contract.
    QVERIFY(!e.FDM_Detail1.hasChanges());
}

// FDM_Edit1 is never filled here, which is how a failed load looks to ShowContract. The save must
// then be refused on the spot, so that the blank form cannot overwrite the stored contract.
void TestPactEdit::failedLoadRefusesUpdate()
{
    ScopedMessageCapture messages;
    TFrm_AA_PactEdit1 e;
    e.IsModify = 1;
    e.PactId = 5;
    e.ShowContract(1);      // the contract could not be read
    QVERIFY(!e.ContractLoaded);
    // Name and number are filled in, so that an empty field cannot be the ground for the refusal.
    e.Edit1()->setText(QStringLiteral("A"));
    e.Edit3()->setText(QStringLiteral("H"));
    e.BitBtn2Click();
    // Counts requests of each kind, not just saves: the refusal has to come before anything is
    // sent.
    QCOMPARE(m_server->requestCount(), 0);
    QCOMPARE(messages.infoTexts().size(), 1);
    QVERIFY(messages.infoTexts()[0].startsWith(PactSaveFailedText));
}

// In these rows state 1 is submitted and state 2 is approved. The state alone does not lock: with
// the flag at 0 a submitted contract stays editable, and an approved one is open to the
// administrator but locked for a user without right 0107104.
void TestPactEdit::approvalLockOnForm_data()
{
    QTest::addColumn<int>("passFlag");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<int>("passState");
    QTest::addColumn<bool>("stateEditable");
    QTest::addColumn<bool>("saveExit");
    QTest::addColumn<bool>("readOnly");     // fields not editable, the reason shown
    QTest::newRow("approval off") << 0 << QStringLiteral("管理员权限") << 1 << true << true << false;
    QTest::newRow("submitted") << 1 << QStringLiteral("管理员权限") << 1 << false << false << true;
    QTest::newRow("approved, administrator") << 1 << QStringLiteral("管理员权限") << 2 << true << true << false;
    QTest::newRow("approved, no 0107104") << 1 << QStringLiteral("业务员") << 2 << false << false << true;
}

void TestPactEdit::approvalLockOnForm()
{
    QFETCH(int, passFlag);
    QFETCH(QString, rights);
    QFETCH(int, passState);
    QFETCH(bool, stateEditable);
    QFETCH(bool, saveExit);
    QFETCH(bool, readOnly);
    CfgPactPassFlag = passFlag;
    EditSession().OpRightName = rights;
    const QString detail = Session().OpRightDetail;
    // Holds rights, but not 0107104, so the last data row fails on that code alone.
    EditSession().OpRightDetail = QStringLiteral("0101303,0101304");
    TFrm_AA_PactEdit1 e;
    prepare(e, 1, passState);
    // Restored straight after prepare, which has worked out the lock by then. The checks below
    // return from the function when they fail, so a later restore could be skipped.
    EditSession().OpRightDetail = detail;
    // The dialog is never shown in this test. That is why the label below is asked with isHidden:
    // isVisible would be false for each child of a dialog that is not on screen.
    QCOMPARE(e.Box_PactState()->isEnabled(), stateEditable);
    QCOMPARE(e.BitBtn2()->isEnabled(), saveExit);
    QCOMPARE(e.Edit1()->text(), QStringLiteral("合同5"));
    // a contract that cannot be saved is not typed into, and the form says why
    QCOMPARE(!e.LB_Lock()->isHidden(), readOnly);
    // Works in both directions: a locked form must name the reason that fits its state, and an
    // editable one must not contain that phrase.
    QCOMPARE(e.LB_Lock()->text().contains(passState == 2 ? QStringLiteral("审批通过") : QStringLiteral("提交审批")), readOnly);
    // Real key presses are needed, since setText changes a read-only line edit too. With
    // everything selected, typing replaces the name if the field is editable and leaves 合同5 whole
    // if it is not.
    e.Edit1()->selectAll();
    QTest::keyClicks(e.Edit1(), QStringLiteral("HT new"));
    QCOMPARE(e.Edit1()->text(), readOnly ? QStringLiteral("合同5") : QStringLiteral("HT new"));
    QCOMPARE(e.Box_Jcompany()->isEnabled(), !readOnly);
    QCOMPARE(e.BtAddGoods()->isEnabled(), !readOnly);
    QCOMPARE(e.cxGrid2()->options().editable, !readOnly);
    // Just the two locked rows take a picture; their states 1 and 2 give different file names.
    if (readOnly)
        SaveScreenshot(&e, QStringLiteral("pact_edit_locked_%1.png").arg(passState));
    QCOMPARE(e.LB_UpdateLog()->text(), QStringLiteral("张伟最后更新于2024-05-06 14:03:59"));
}

// The four rows cross two conditions to show that only one counts: right 0103804 decides whether
// the box is enabled, and a failed load neither grants nor removes it.
void TestPactEdit::archiveBoxNeedsItsRight_data()
{
    QTest::addColumn<bool>("read"); // the contract to modify could be read
    QTest::addColumn<QString>("rights");
    QTest::addColumn<bool>("enabled"); // 归档标志
    QTest::newRow("read, with 0103804") << true << QStringLiteral("0101304,0103804") << true;
    QTest::newRow("read, without") << true << QStringLiteral("0101304") << false;
    QTest::newRow("not read, with 0103804") << false << QStringLiteral("0101304,0103804") << true;
    QTest::newRow("not read, without") << false << QStringLiteral("0101304") << false;
}

void TestPactEdit::archiveBoxNeedsItsRight()
{
    QFETCH(bool, read);
    QFETCH(QString, rights);
    QFETCH(bool, enabled);
    ScopedMessageCapture messages;
    // Replaces the administrator name set by init, so that the outcome depends on the right codes.
    EditSession().OpRightName = QStringLiteral("业务员");
    const QString detail = Session().OpRightDetail;
    // Runs on each way out of the function, including the early return of a failed check. It holds
    // its own copy of the old text.
    const auto restore = qScopeGuard([detail] { EditSession().OpRightDetail = detail; });
    EditSession().OpRightDetail = rights;
    // Matches on the text of the query, so only the request for the contract gets the row or the
    // error. The form's other loads get the plain success set below.
    m_server->replyWhen(QStringLiteral("AA_GetPackData/"), "\"v_aa_pactlist a\"",
                        read ? FakeReply::json({{"msg", ""}, {"datacontent", FakeServer::dataContent(contractRow(5))}})
                             : FakeReply::html500());
    m_server->replyAlways(QStringLiteral("AA_GetPackData/"), FakeReply::json({{"msg", ""}}));
    TFrm_AA_PactEdit1 e;
    e.IsModify = 1;
    e.PactId = 5;
    e.show();
    QVERIFY(waitIdle([&] { return e.busyCount(); }));
    // Confirms that the case was really produced before the box is judged.
    QCOMPARE(e.ContractLoaded, read);
    auto *archived = e.findChild<QCheckBox *>(QStringLiteral("CheckBox1"));
    QVERIFY(archived);
    QCOMPARE(archived->isEnabled(), enabled);
}

// Edit4 is the contract amount, Edit20 a ratio in percent, Edit21 the amount that follows from
// them. The three steps check a zero ratio, a normal ratio and a negative contract amount.
void TestPactEdit::rateAmountsOnForm()
{
    TFrm_AA_PactEdit1 e;
    prepare(e, 0);
    e.Edit4()->setValue(Decimal::fromDouble(1000, 2));
    e.Edit21()->setValue(Decimal::fromDouble(7, 2));
    e.Edit20()->setValue(Decimal::fromDouble(0, 2));
    e.UpdateRateAmounts(0);
    QCOMPARE(e.Edit21()->value()->toDouble(), 7.0); // ratio 0: the typed amount stays
    e.Edit20()->setValue(Decimal::fromDouble(5, 2));
    e.UpdateRateAmounts(0);
    // 1000 × 5 / 100 = 50, which replaces the 7 typed before.
    QCOMPARE(e.Edit21()->value()->toDouble(), 50.0);
    // A negative contract amount is set to 0 in its own box, not merely treated as 0 in the
    // calculation.
    e.Edit4()->setValue(Decimal::fromDouble(-3, 2));
    e.UpdateRateAmounts(0);
    QCOMPARE(e.Edit4()->value()->toDouble(), 0.0);
}

// A contract signed on 2024-03-05; the user types over the date as he
// would write it.
void TestPactEdit::typedDates_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent");      // the update's signdate entry; empty: nothing sent, refused

    // The first three rows spell the same day differently and must all reach the server in one
    // form, with month and day padded to two digits.
    QTest::newRow("short form") << "2024-3-6" << "signdate='2024-03-06'";
    QTest::newRow("slashes") << "2024/03/06" << "signdate='2024-03-06'";
    QTest::newRow("packed") << "20240306" << "signdate='2024-03-06'";
    // An emptied box is a valid input and clears the stored date with null. It must not be
    // mistaken for the unreadable dates in the two rows after it.
    QTest::newRow("cleared") << "" << "signdate=null";
    // 2024 is a leap year, so February has 29 days and the 30th has to be refused, not moved into
    // March.
    QTest::newRow("no such day") << "2024-2-30" << "";
    QTest::newRow("half typed") << "2024-3" << "";
}

void TestPactEdit::typedDates()
{
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    ScopedMessageCapture messages;
    TFrm_AA_PactEdit1 e;
    // The tables are filled by hand because prepare would use a row without a signing date, and
    // this test needs one to type over.
    MemTable row = contractRow(5);
    row.setValue(0, row.findColumn(u"signdate"), QDate(2024, 3, 5));
    e.IsModify = 1;
    e.PactId = 5;
    e.FDM_Edit1 = row;
    e.FDM_Detail1 = goodsLines(5);
    e.FDM_Detail2 = referLines();
    e.ShowContract(1);
    e.BitBtn1()->setVisible(false);
    QCOMPARE(e.D_Sign()->lineEdit()->text(), QStringLiteral("2024-03-05"));
    QLineEdit *box = e.D_Sign()->lineEdit();
    // Select all, delete, then type, all as key events, so the box handles the text as it does for
    // a user. An empty typed string leaves the box cleared.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, typed);
    // Leaving the first tab also gives the refusal check its meaning: index 0 afterwards shows
    // that the editor itself brought the date back into view.
    e.PageControl1()->setCurrentIndex(1); // somewhere else before saving
    m_server->reply(QStringLiteral("AA_EditMulit/"), FakeReply::json({{"msg", ""}, {"tbid", "0"}}));
    m_server->replyAlways(QStringLiteral("AA_GetPackData/"),
                          FakeReply::json({{"msg", ""}, {"datacontent", FakeServer::dataContent(row)}}));
    e.BitBtn2Click();
    QVERIFY(waitIdle([&] { return e.busyCount(); }));
    const QList<FakeRequest> posts = m_server->requests(QStringLiteral("AA_EditMulit/"));
    if (sent.isEmpty()) {
        // A successful answer was waiting on the server, so zero requests means that the editor
        // stopped before sending.
        QCOMPARE(posts.size(), 0);
        QCOMPARE(messages.infoTexts().size(), 1);
        QVERIFY2(messages.infoTexts()[0].startsWith(QStringLiteral("签订日期不是有效的日期")),
                 qPrintable(messages.infoTexts()[0]));
        // the box keeps what was typed, in front of the user
        QCOMPARE(e.PageControl1()->currentIndex(), 0);
        QCOMPARE(e.D_Sign()->lineEdit()->text(), typed);
        return;
    }
    QCOMPARE(posts.size(), 1);
    // Splitting at commas works because no value of this test row contains one. Each entry is
    // compared whole, so a date with a time behind it would not match.
    const QStringList entries = posts[0].text(QStringLiteral("fldcontent")).split(u',');
    QVERIFY2(entries.contains(sent), qPrintable(posts[0].text(QStringLiteral("fldcontent"))));
    QVERIFY2(messages.infoTexts().isEmpty(), qPrintable(messages.infoTexts().join(u'|')));
}

// 600 characters go in and 500 must remain, both in the box and in the record built for saving.
// The character takes one UTF-16 unit, so size counts characters here.
void TestPactEdit::remarkLimit()
{
    TFrm_AA_PactEdit1 e;
    prepare(e, 0);
    e.Memo1()->setPlainText(QString(600, QChar(0x5408)));
    QCOMPARE(e.Memo1()->toPlainText().size(), 500);
    QCOMPARE(e.controlsRecord().remark.size(), 500);
}

void TestPactEdit::mnemonicOnLeave_data()
{
    QTest::addColumn<int>("isModify");
    QTest::addColumn<QString>("typedName"); // empty: the loaded name left as it is
    QTest::addColumn<QString>("typedCode");
    QTest::addColumn<QString>("expected");
    // The expected codes come from PinyinCode itself, so these rows test when the code is filled
    // in, not how it is formed.
    QTest::newRow("loaded name left unchanged") << 1 << QString() << QString() << PinyinCode(QStringLiteral("合同5"));
    QTest::newRow("typed name") << 0 << QStringLiteral("研发合同") << QString() << PinyinCode(QStringLiteral("研发合同"));
    QTest::newRow("typed mnemonic kept") << 0 << QStringLiteral("研发合同") << QStringLiteral("rd1") << QStringLiteral("rd1");
}

// Leaving the name field is what fills the code, so the test moves real focus in an active window:
// into Edit1, then on to Edit3.
void TestPactEdit::mnemonicOnLeave()
{
    QFETCH(int, isModify);
    QFETCH(QString, typedName);
    QFETCH(QString, typedCode);
    QFETCH(QString, expected);
    m_server->replyAlways(QStringLiteral("AA_GetPackData/"), FakeReply::json({{"msg", ""}}));
    TFrm_AA_PactEdit1 e;
    e.show();
    QVERIFY(waitIdle([&] { return e.busyCount(); }));
    prepare(e, isModify);
    auto *code = e.findChild<QLineEdit *>(QStringLiteral("Edit2"));
    QVERIFY(code);
    e.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&e));
    // Set after prepare and before Edit1 gets the focus. In the first two rows this empties the
    // code, and an empty code is the case in which leaving the name fills it.
    code->setText(typedCode);
    e.Edit1()->setFocus();
    QTRY_VERIFY(e.Edit1()->hasFocus());
    if (!typedName.isEmpty())
        e.Edit1()->setText(typedName);
    e.Edit3()->setFocus();
    // Focus changes may need a few turns of the event loop, so the check is repeated until it
    // holds or times out.
    QTRY_VERIFY(!e.Edit1()->hasFocus());
    QCOMPARE(code->text(), expected);
}

// Leaves one changed and one added line unsaved, then applies a second layout. Rebuilding the
// columns may change the grid only; the rows and their states must come through untouched.
void TestPactEdit::columnConfigKeepsPendingLines()
{
    TFrm_AA_PactEdit1 e;
    prepare(e, 1);
    std::vector<GridLayoutRow> rows(2);
    rows[0].s_truecolname = QStringLiteral("by_goodsno");
    rows[0].d_colproperties = 5;
    rows[1].s_truecolname = QStringLiteral("qty");
    e.BuildLineColumns(0, rows);
    // Quantity goes from 1 to 4 on the loaded line; the line appended next has index 1 and goods
    // 9.
    e.FDM_Detail1.setValue(0, 3, 4.0);
    e.FDM_Detail1.append();
    e.FDM_Detail1.setValue(1, 2, 9);
    e.FDM_Detail1.post();
    // another layout: price and amount shown as well
    rows.resize(4);
    rows[2].s_truecolname = QStringLiteral("price");
    rows[3].s_truecolname = QStringLiteral("amt");
    e.BuildLineColumns(0, rows);
    // Four columns instead of two prove that the new layout was applied, without which the checks
    // below would show nothing.
    QCOMPARE(e.cxGrid2()->visibleColumns().size(), size_t(4));
    QCOMPARE(e.FDM_Detail1.recordCount(), 2);
    // The row state carries the pending work: if it were lost, the value 4 would still be on
    // screen but the next save would have no change to send.
    QCOMPARE(e.FDM_Detail1.rowState(0), RowState::Modified);
    QCOMPARE(e.FDM_Detail1.floatValue(0, 3), 4.0);
    QCOMPARE(e.FDM_Detail1.rowState(1), RowState::Inserted);
}

// The codes given here let a product line be added but cover neither adding nor deleting a related
// contract, so the first call works and the other two each end in a message.
void TestPactEdit::addLineRights()
{
    ScopedMessageCapture messages;
    EditSession().OpRightName = QStringLiteral("业务员");
    const QString detail = Session().OpRightDetail;
    EditSession().OpRightDetail = QStringLiteral("0102103,0102105");
    TFrm_AA_PactEdit1 e;
    prepare(e, 1);
    e.AddGoodsLine();
    e.AddReferLine();
    e.DeleteReferLine();
    EditSession().OpRightDetail = detail;
    // One line was loaded and one added. The new one starts with quantity 1 and amount 0.
    QCOMPARE(e.FDM_Detail1.recordCount(), 2);
    QCOMPARE(e.FDM_Detail1.floatValue(1, 3), 1.0);
    QCOMPARE(e.FDM_Detail1.floatValue(1, 5), 0.0);
    QCOMPARE(e.FDM_Detail2.recordCount(), 0);
    // One message for each refused call, in the order of the calls: adding, then deleting.
    QCOMPARE(messages.infoTexts().size(), 2);
    QVERIFY(messages.infoTexts()[0].contains(QStringLiteral("关联子合同中添加【新增】")));
    QVERIFY(messages.infoTexts()[1].contains(QStringLiteral("关联子合同中添加【删除】")));
}

// The column added serves as two expectations: how many lines appear and how many button clicks
// are counted.
void TestPactEdit::enterPressesOnlyTheFocusedButton_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("added");
    QTest::newRow("check box") << QStringLiteral("CheckBox2") << 0;
    QTest::newRow("line grid") << QStringLiteral("cxGrid2") << 0;
    QTest::newRow("focused 添加") << QStringLiteral("add") << 1;
}

void TestPactEdit::enterPressesOnlyTheFocusedButton()
{
    // "添加" was the dialog's default button: Enter in a check box added a line
    QFETCH(QString, from);
    QFETCH(int, added);
    ScopedMessageCapture messages;
    m_server->replyAlways(QStringLiteral("AA_GetPackData/"), FakeReply::json({{"msg", ""}}));
    TFrm_AA_PactEdit1 e;
    e.show();
    QVERIFY(waitIdle([&] { return e.busyCount(); }));
    prepare(e, 1);
    e.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&e));
    const int lines = e.FDM_Detail1.recordCount();
    // The casts give the branches of the conditional one common type; pointers to different widget
    // classes would not compile without them.
    QWidget *target = from == u"add"       ? static_cast<QWidget *>(e.BtAddGoods())
                      : from == u"cxGrid2" ? static_cast<QWidget *>(e.cxGrid2())
                                           : static_cast<QWidget *>(e.CheckBox2());
    // Climbs from a widget to the dialog and selects each tab page on the way. A QTabWidget keeps
    // its pages in an inner stack, so the tab widget is the grandparent of a page, not its parent.
    const auto bringForward = [&e](QWidget *widget) {
        for (QWidget *w = widget; w && w != &e; w = w->parentWidget())
            if (auto *tabs = qobject_cast<QTabWidget *>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr))
                tabs->setCurrentWidget(w);
    };
    int pressed = 0;
    // Listens to each push button of the form, so an Enter that pressed a save button would be
    // noticed as well, not just one that added a line.
    for (QPushButton *b : e.findChildren<QPushButton *>())
        QObject::connect(b, &QPushButton::clicked, &e, [&pressed] { ++pressed; });
    // the button had the focus once (a click), then the user moved on
    bringForward(e.BtAddGoods());
    e.BtAddGoods()->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(e.BtAddGoods()));
    bringForward(target);
    target->setFocus();
    // The grid may pass the focus to a widget inside it, so a focused descendant counts as well.
    QTRY_VERIFY(target->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == target);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Gives anything the key press has queued time to happen; otherwise the counts below could be
    // right only because they were taken too early.
    QTest::qWait(50);
    QCOMPARE(e.FDM_Detail1.recordCount(), lines + added);
    QCOMPARE(pressed, added);
    // Enter must not close the dialog either.
    QVERIFY(e.isVisible());
    QCOMPARE(messages.infoTexts(), QStringList());
    QVERIFY(waitIdle([&] { return e.busyCount(); }));
}

// A null typed text means that the memo is left alone, an empty one that it is cleared. The
// answers are used one per click, so their number also sets how often the test saves.
void TestPactEdit::bigFieldSaves_data()
{
    QTest::addColumn<QString>("typed");         // null: unchanged
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<int>("posts");
    QTest::addColumn<bool>("closed");

    QTest::newRow("unchanged: closes, nothing sent") << QString() << QStringList() << 0 << true;
    QTest::newRow("changed: saved") << QStringLiteral("新内容'") << QStringList{QString()} << 1 << true;
    QTest::newRow("refused, then saved on the second try")
        << QStringLiteral("新内容") << QStringList{QStringLiteral("保存失败！"), QString()} << 2 << true;
    QTest::newRow("cleared") << QStringLiteral("") << QStringList{QString()} << 1 << true;
}

void TestPactEdit::bigFieldSaves()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, answers);
    QFETCH(int, posts);
    QFETCH(bool, closed);
    ScopedMessageCapture messages;
    MemTable text;
    text.setColumns({ColumnDef(QStringLiteral("mostlycontent"), FieldType::WideMemo),
                     ColumnDef(QStringLiteral("pass_state"), FieldType::Int32)});
    const int s = text.appendRawRow();
    text.setTextRaw(s, 0, QStringLiteral("原内容"));
    text.setIntRaw(s, 1, 0);
    m_server->replyAlways(QStringLiteral("AA_GetPackData/"),
                          FakeReply::json({{"msg", ""}, {"datacontent", FakeServer::dataContent(text)}}));
    // Queued in order and used once each: in the refused row the first save gets the failure and
    // the second the empty message that means success.
    for (const QString &a : answers)
        m_server->reply(QStringLiteral("AA_EditBigFld/"), {{"msg", a}});
    TFrm_Clt_EditBigFld1 w;
    // Set before show, which starts the load for this id; the same 42 has to come back in the save
    // request.
    w.TbId = 42;
    QSignalSpy finished(&w, &QDialog::finished);
    w.show();
    QVERIFY(waitIdle([&] { return w.busyCount(); }));
    QVERIFY(w.loaded());
    QCOMPARE(w.Memo1->toPlainText(), QStringLiteral("原内容"));
    QCOMPARE(w.LB_CharCnt->text(), QStringLiteral("字符数：3"));
    QVERIFY(w.BitBtn1->isEnabled());
    if (!typed.isNull())
        w.Memo1->setPlainText(typed);
    // At least one click, since the unchanged row has no answers but must still close the dialog.
    // The refused row clicks twice, which works only if the first failure leaves the dialog
    // usable.
    for (int i = 0; i < qMax(1, answers.size()); ++i) {
        w.BitBtn1Click();
        QVERIFY(waitIdle([&] { return w.busyCount(); }));
    }
    const QList<FakeRequest> sent = m_server->requests(QStringLiteral("AA_EditBigFld/"));
    QCOMPARE(sent.size(), posts);
    if (posts > 0) {
        const QString content = sent.last().text(QStringLiteral("fldcontent"));
        // A quote in the text is doubled inside the quoted value, so 新内容' is sent as 新内容''. The
        // update time varies from run to run, so only the parts before and after it are compared.
        QVERIFY2(content.startsWith(QStringLiteral("mostlycontent='") + QString(typed).replace(u'\'', QStringLiteral("''"))
                                    + QStringLiteral("',updatetime='")),
                 qPrintable(content));
        QVERIFY(content.endsWith(QStringLiteral(",updateopid=7")));
        QCOMPARE(sent.last().text(QStringLiteral("tbid")), QStringLiteral("42"));
    }
    QCOMPARE(finished.size(), closed ? 1 : 0);
    // One message for each refusal, and none for a save that went through or was not needed.
    QCOMPARE(messages.infoTexts().size(), answers.count(QStringLiteral("保存失败！")));
}

// Drops the connection during the load. The editor must then report it once and refuse to save,
// because an update would replace a stored text the user has never seen.
void TestPactEdit::bigFieldFailedLoad()
{
    ScopedMessageCapture messages;
    m_server->replyAlways(QStringLiteral("AA_GetPackData/"), FakeReply::close());
    TFrm_Clt_EditBigFld1 w;
    w.TbId = 42;
    w.EditFldFlag = 1;
    w.show();
    QVERIFY(waitIdle([&] { return w.busyCount(); }));
    QCOMPARE(w.windowTitle(), QStringLiteral("合同异常情况"));
    QVERIFY(!w.loaded());
    QVERIFY(!w.BitBtn1->isEnabled());
    QCOMPARE(messages.infoTexts().size(), 1);
    // Calls the handler directly, past the disabled button, with text that differs from the empty
    // memo. The refusal must therefore sit in BitBtn1Click as well, not just in the state of the
    // button.
    w.Memo1->setPlainText(QStringLiteral("不该保存"));
    w.BitBtn1Click();
    QCOMPARE(m_server->requests(QStringLiteral("AA_EditBigFld/")).size(), 0);
}

void TestPactEdit::closedWhileSaving_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::newRow("closed") << false;
    QTest::newRow("destroyed") << true;
}

void TestPactEdit::closedWhileSaving()
{
    // a 保存新增 whose answer comes after the editor closed: nothing handed
    // back, nothing shown, the form not reset for the next contract
    QFETCH(bool, destroy);
    ScopedMessageCapture messages;
    // Created on the heap because one data row deletes the editor in the middle of the save. The
    // QPointer turns null when that happens.
    auto *e = new TFrm_AA_PactEdit1;
    QPointer<TFrm_AA_PactEdit1> alive(e);
    prepare(*e, 0);
    e->Edit1()->setText(QStringLiteral("新合同"));
    // The answer is held back for 400 ms, which leaves room to close the editor between the
    // request and its reply.
    m_server->reply(QStringLiteral("AA_EditMulit/"), FakeReply::json({{"msg", ""}, {"tbid", "8"}}).delayed(400));
    m_server->replyAlways(QStringLiteral("AA_GetPackData/"),
                          FakeReply::json({{"msg", ""}, {"datacontent", FakeServer::dataContent(contractRow(8))}}));
    int handed = 0;
    // The connection hangs on this local object, so it ends with the function and the lambda
    // cannot outlive the counter it refers to.
    QObject context;
    connect(e, &TFrm_AA_PactEdit1::recordSaved, &context, [&] { ++handed; });
    e->BitBtn1Click();
    QVERIFY(e->busyCount() > 0);
    // The request has to reach the server first; otherwise the editor might close before the save
    // was really under way.
    QVERIFY(m_server->waitForRequests(1));
    // Either the object disappears under the pending reply, or it lives on but is closed. done is
    // virtual, so calling it through QDialog still runs an override in the editor.
    if (destroy)
        delete e;
    else
        static_cast<QDialog *>(e)->done(QDialog::Rejected);
    // 900 ms is well past the 400 ms delay, so the late answer has arrived by the time the checks
    // run.
    QTest::qWait(900);
    QCOMPARE(handed, 0);
    QVERIFY2(messages.infoTexts().isEmpty(), qPrintable(messages.infoTexts().join(u'|')));
    if (!destroy) {
        // Closing alone must not delete the editor; only then can its state be read below.
        QVERIFY(alive);
        QVERIFY(waitIdle([&] { return alive->busyCount(); }));
        QCOMPARE(alive->Saved, 0);
        // A handled answer would have reset the form for the next contract. The name still
        // standing there shows that the reset did not run.
        QCOMPARE(alive->Edit1()->text(), QStringLiteral("新合同"));
        // Needed in the closed row only; in the other one the editor has already been deleted.
        delete alive.data();
    }
}

// Supplies main with a QApplication. The include after it is needed because the Q_OBJECT class is
// declared in a source file, so its generated code has to be compiled in here.
QTEST_MAIN(TestPactEdit)
#include "test_pact_edit.moc"
