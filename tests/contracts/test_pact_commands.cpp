// The register's commands against the scripted server: which command runs,
// is denied or stopped by the approval gate; the delete, approval and batch
// update walks with refusals; detail records opened through the registered
// editors and deleted; the scan and batch queries.
#include "core/right_codes.h"
#include "contracts/pact_batch_query.h"
#include "contracts/pact_detail_editors.h"
#include "contracts/pact_pass.h"
#include "core/bill_info_dialog.h"
#include "core/default_dict_values.h"
#include "listtools/batch_value_picker.h"
#include "masterdata/category_tree_list.h"
#include "pact_fixture.h"
#include "platform/widgets/date_box.h"
#include "printing/printing_open.h"
#include "tests/printing/printcfg_fixture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Drives the real register window and its dialogs against a fake server that hands out scripted
// replies. A test builds a CommandFixture, loads contracts, queues the replies in the order the
// command will ask for them, arms hooks for the modal dialogs and message answers, and only then
// starts the command. Afterwards it waits until the window is idle and checks the requests sent,
// the texts shown and the rows left in the grids. Hooks and replies have to be in place first,
// because a modal dialog blocks the calling line until something closes it. The approval switch is
// a global that the fixture saves and puts back.
ReplyMembers counts(int pages, int rows)
{
    return {{QStringLiteral("datapage"), pages}, {QStringLiteral("datacount"), rows}};
}

// Contracts with an approval state each and a sign date.
MemTable contractsIn(const QList<QPair<int, int>> &keyAndState)
{
    QList<int> keys;
    // An empty contract table supplies the column layout, and signdate is appended behind it. The
    // raw setters below address columns by position (0 the key, 1 the name, 6 the approval state,
    // 7 the sign date), so the layout and these numbers belong together.
    MemTable t = PactListFixture::contracts({});
    t.addColumn(ColumnDef(QStringLiteral("signdate"), FieldType::WideString, 20));
    for (const auto &[key, state] : keyAndState) {
        const int r = t.appendRawRow();
        t.setIntRaw(r, 0, key);
        t.setTextRaw(r, 1, QStringLiteral("合同%1").arg(key));
        t.setFloatRaw(r, 2, key * 10.0);
        t.setIntRaw(r, 4, 0);
        t.setIntRaw(r, 5, 0);
        t.setIntRaw(r, 6, state);
        t.setTextRaw(r, 7, QStringLiteral("2026-01-01"));
    }
    t.first();
    return t;
}

// The failure list the next walk shows, closed at once.
struct FailureList {
    QString text;
    // The hook is armed when the object is constructed, so a FailureList has to be declared before
    // the command that may show the list. It captures this, so the object must stay in place until
    // the list was seen. toPlainText() separates lines with \n, which is why the expected lists
    // here have no \r.
    ModalWait seen{onNextModal<TFrm_Clt_ShowBillInfo>([this](TFrm_Clt_ShowBillInfo *d) {
        text = d->Memo1->toPlainText();
        d->close();
    })};
};

// Records what each registered editor was asked to open.
struct EditorSpy {
    QList<PactDetailEditorRequest> opened;
    // Optional; runs after the request was noted. Tests use it to call onSaved at once, as if the
    // user had saved in the editor.
    std::function<void(const PactDetailEditorRequest &)> onOpen;
    EditorSpy()
    {
        // Walks the enumerators by number up to and including ProjectBatch, so an editor numbered
        // after it would not be caught here.
        for (int k = 0; k <= int(PactDetailEditor::ProjectBatch); ++k)
            SetPactDetailEditor(PactDetailEditor(k), [this](const PactDetailEditorRequest &r) {
                opened << r;
                if (onOpen)
                    onOpen(r);
            });
    }
    // The registered functions capture this, so they are replaced by empty ones before the spy
    // goes; otherwise the next opening would call into a destroyed object. Afterwards no editor is
    // registered.
    ~EditorSpy()
    {
        for (int k = 0; k <= int(PactDetailEditor::ProjectBatch); ++k)
            SetPactDetailEditor(PactDetailEditor(k), {});
    }
};

struct CommandFixture : PactListFixture {
    // Copied while the fixture is constructed. Tests must therefore set CfgPactPassFlag after
    // creating the fixture, or their own value would be taken for the one to restore.
    int passFlag = CfgPactPassFlag;
    TFrm_AA_PactList w;
    CommandFixture()
    {
        // The answer for list reads that no queued reply covers: no message and no data. Tests
        // rely on it for the empty first tab and for reloads that bring nothing back.
        server.replyAlways(QStringLiteral("AA_GetPackData/"), FakeReply::json({{"msg", ""}}));
        prepare(w);
        // detail grids with one column, so their rows can be focused
        std::vector<GridLayoutRow> rows(1);
        rows[0].s_truecolname = QStringLiteral("pactid");
        for (const PactDetailTab &tab : PactDetailTabs())
            w.detailGrid(tab.page)->setDefinition(BuildDetailColumns(rows, tab.builderIndex, PactGridContext{}).definition);
    }
    ~CommandFixture() { CfgPactPassFlag = passFlag; }
    // Loads these contracts (and an empty first tab) and ticks them all.
    void load(const MemTable &contracts, bool tick = true)
    {
        // Only the contract list gets data; the read of the detail tab that follows falls back to
        // the empty standing answer.
        server.replyData(QStringLiteral("AA_GetPackData/"), contracts, counts(1, contracts.recordCount()));
        w.SpeedButton28Click();
        QVERIFY(waitIdle(w));
        // Tests of the focused row pass false, since ticked rows take precedence over the focus.
        if (tick)
            w.masterGrid()->setAllChecked(true);
        // Drops the requests of the loading itself, so that a test counts only what its command
        // sends.
        server.clearRequests();
    }
    // Replaces the session's role and right codes, several codes being separated by commas. A test
    // that skips this call runs with the session as the fixture prepared it, which the data rows
    // call admin.
    void asOperator(const QString &rights)
    {
        EditSession().OpRightName = QStringLiteral("业务员");
        EditSession().OpRightDetail = rights;
    }
};

} // namespace

// Each test builds its own CommandFixture, so scripted replies, ticks and messages do not carry
// over from one data row to the next.
class TestPactCommands : public QObject {
    Q_OBJECT
private slots:
    void gates_data();
    void gates();
    void deleteWithRefusal();
    void deleteQuestionNamesThePick_data();
    void deleteQuestionNamesThePick();
    void printRoad_data();
    void printRoad();
    void approval_data();
    void approval();
    void withdrawAsksAndSendsEmpty();
    void passDialog();
    void passDialogKeys_data();
    void passDialogKeys();
    void passDialogListStartsAtTheAdvice_data();
    void passDialogListStartsAtTheAdvice();
    void passDialogDate_data();
    void passDialogDate();
    void batchUpdateWithRefusals();
    void rootCategorySendsNothing();
    void batchCategoryColumns_data();
    void batchCategoryColumns();
    void detailEditorsAndDelete();
    void scanQuery();
    void batchQuery();
};

void TestPactCommands::gates_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("rights");     // "admin" or the operator's codes
    QTest::addColumn<bool>("contract");      // a contract in the list
    QTest::addColumn<int>("approval");       // CfgPactPassFlag
    QTest::addColumn<int>("passState");
    QTest::addColumn<QString>("outcome");    // message, "open:<page>", "dialog", "question" or ""
    // The common start of the denial; a row adds the name of the menu entry and of the missing
    // right. The whole message is compared, so a check for the wrong right shows up as a wrong
    // name.
    const QString deny = QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->");
    // The right is checked before the contract: even with an empty list the operator gets the
    // denial, while the row with the right and no contract stays silent.
    QTest::newRow("receipt, no right, empty list")
        << "add0" << "" << false << 0 << 0 << deny + "收款单中添加【新增】权限！";
    QTest::newRow("receipt, approval off") << "add0" << "0101503" << true << 0 << 0 << "open:0";
    // State 1 is submitted, not approved, and stops the receipt while approval is on. The row
    // above passes in state 0 because approval is off.
    QTest::newRow("receipt, not approved") << "add0" << "0101503" << true << 1 << 1 << "请先“审批通过”合同！";
    QTest::newRow("receipt, approved") << "add0" << "0101503" << true << 1 << 2 << "open:0";
    QTest::newRow("receipt, no contract") << "add0" << "0101503" << false << 1 << 0 << "";
    // Page 2 has no approval gate in the tab table, so a plan can be added in state 0 although
    // approval is on.
    QTest::newRow("plan, not approved") << "add2" << "0104603" << true << 1 << 0 << "open:2";
    QTest::newRow("shipment, rejected") << "add9" << "0104403" << true << 1 << 3 << "请先“审批通过”合同！";
    // The operator holds 0101603, the add right of page 1, but page 4 asks for 0101803: the rights
    // of one tab do not open another.
    QTest::newRow("payment invoice, no right")
        << "add4" << "0101603" << true << 0 << 0 << deny + "付款发票中添加【新增】权限！";
    // The fixture's first tab has no rows, so there is nothing to modify and no message either.
    QTest::newRow("modify on an empty tab") << "edit0" << "0101504" << true << 0 << 0 << "";
    // 0101304 allows modifying contracts, not deleting them; the next row holds 0101305 and gets
    // as far as the question.
    QTest::newRow("delete contract, no right")
        << "delete" << "0101304" << true << 0 << 0 << deny + "合同目录中添加【删除】权限！";
    QTest::newRow("delete contract asks") << "delete" << "0101305" << true << 0 << 0 << "question";
    // The switch is looked at first: approval that is off stops even the admin, and the state of
    // the contract plays no part.
    QTest::newRow("approve, approval off") << "approve" << "admin" << true << 0 << 2 << "请先在“系统设置”中启用合同审批功能！";
    QTest::newRow("approve, no right")
        << "approve" << "0101304" << true << 1 << 1 << deny + "合同审批中添加【新增】权限！";
    QTest::newRow("approve, empty list") << "approve" << "admin" << false << 1 << 0 << "";
    // The operator has no right at all here and still gets the dialog; approving in the same
    // position is denied.
    QTest::newRow("submit needs no right") << "submit" << "" << true << 1 << 0 << "dialog";
    // As with the receipts, a missing right is reported before the empty list is noticed; the next
    // row has the right and ends silently.
    QTest::newRow("batch, no right")
        << "batch" << "" << false << 0 << 0 << deny + "合同目录中添加【修改】权限！";
    QTest::newRow("batch, empty list") << "batch" << "0101304" << false << 0 << 0 << "";
    // The right depends on the column: 0101304 is enough for chargecurrencyid in the rows above,
    // but not for useflag.
    QTest::newRow("archive needs the archive right")
        << "archive" << "0101304" << true << 0 << 0 << deny + "合同归档中添加【修改】权限！";
    // The only row run without an EditorSpy, so no editor is registered and the command has to say
    // so.
    QTest::newRow("batch plans, editor missing") << "plans" << "0104603" << true << 0 << 0 << "尚未提供";
}

// Runs one command and boils its visible effect down to a single word or message, which is
// compared with the outcome of the row.
void TestPactCommands::gates()
{
    QFETCH(QString, command);
    QFETCH(QString, rights);
    QFETCH(bool, contract);
    QFETCH(int, approval);
    QFETCH(int, passState);
    QFETCH(QString, outcome);
    CommandFixture f;
    f.load(contract ? contractsIn({{1, passState}}) : PactListFixture::contracts({}));
    if (rights != u"admin")
        f.asOperator(rights);
    // Set after loading, and after the fixture has saved the previous value.
    CfgPactPassFlag = approval;
    std::unique_ptr<EditorSpy> spy;
    // The spy registers itself for every editor, so it is left out for plans, where the missing
    // editor is the case under test.
    if (command != u"plans")
        spy = std::make_unique<EditorSpy>();
    bool dialog = false;
    // Only some rows open a dialog, hence the variant that tolerates none coming. Rejecting it
    // means that a request sent afterwards would break the check at the end.
    auto pass = onNextModalInCase<TFrm_AA_PactPass1>([&](TFrm_AA_PactPass1 *d) {
        dialog = true;
        d->reject();
    }, 1500);
    auto picker = onNextModalInCase<TFrm_AA_PatchEdit1>([&](TFrm_AA_PatchEdit1 *d) {
        dialog = true;
        d->reject();
    }, 1500);

    if (command == u"delete") {
        f.w.SpBtDeleteClick();
    } else if (command == u"approve") {
        f.w.PactPassAction(PassApprove);
    } else if (command == u"submit") {
        f.w.PactPassAction(PassSubmit);
    } else if (command == u"batch") {
        f.w.BatchUpdateColumn(6, QStringLiteral("chargecurrencyid"));
    } else if (command == u"archive") {
        f.w.BatchUpdateColumn(-11, QStringLiteral("useflag"));
    } else if (command == u"plans") {
        f.w.N55Click();
    } else {
        // The page follows the verb, which has three or four letters: add9 gives page 9, edit0
        // gives page 0.
        const int page = command.mid(command.startsWith(u"add") ? 3 : 4).toInt();
        if (command.startsWith(u"add"))
            f.w.DetailAddClick(page);
        else
            f.w.DetailEditClick(page);
    }
    QVERIFY(waitIdle(f.w));
    // The later findings replace the earlier ones: messages first, then a question, a dialog and
    // last an opened editor. Several messages are joined with |, so an unexpected second one makes
    // the comparison fail.
    QString seen = f.messages.infoTexts().join(QLatin1Char('|'));
    if (!f.messages.questionTexts().isEmpty())
        seen = QStringLiteral("question");
    if (dialog)
        seen = QStringLiteral("dialog");
    // mid(3) cuts off add, so add2 gives open:2. An editor opened by edit0 would give open:t0 and
    // match no row.
    if (spy && !spy->opened.isEmpty())
        seen = QStringLiteral("open:%1").arg(command.mid(3));
    *pass = true;      // no dialog is left waiting for the next case
    *picker = true;
    QCOMPARE(seen, outcome);
    // nothing is ever sent by a stopped command or a cancelled dialog
    for (const FakeRequest &r : f.server.requests())
        QVERIFY2(r.method == u"AA_GetPackData/", qPrintable(r.method));
}

void TestPactCommands::deleteWithRefusal()
{
    CommandFixture f;
    CfgPactPassFlag = 1;
    f.load(contractsIn({{1, 0}, {2, 0}, {3, 0}, {4, 1}}));
    // The replies are used up in the order the requests arrive. Contract 4 is stopped before
    // sending, so they meet 3, 2 and 1, and the refusal in the middle goes to contract 2.
    f.server.reply(QStringLiteral("AA_Delete1/"), {{"msg", ""}});
    f.server.reply(QStringLiteral("AA_Delete1/"), {{"msg", "该合同已有发货单，不能删除！"}});
    f.server.reply(QStringLiteral("AA_Delete1/"), {{"msg", ""}});
    // The question is asked inside SpBtDeleteClick(), so its answer has to be waiting beforehand.
    f.messages.answerNext(true);
    FailureList failures;
    f.w.SpBtDeleteClick();
    // The walk goes on after the click has returned, so the test has to let events run until the
    // list has appeared.
    QTRY_VERIFY(*failures.seen);
    QVERIFY(waitIdle(f.w));
    // the submitted contract 4 is not sent; 3, 2, 1 are, the last first
    QStringList sent;
    for (const FakeRequest &r : f.server.requests(QStringLiteral("AA_Delete1/"))) {
        QCOMPARE(r.text(QStringLiteral("tbname")), QStringLiteral("aa_pact"));
        sent << r.text(QStringLiteral("condition"));
    }
    QCOMPARE(sent, (QStringList{"pactid=3", "pactid=2", "pactid=1"}));
    // One list for both kinds of refusal, in walking order: 4 was refused by the client, 2 by the
    // server, which is the order they were reached in.
    QCOMPARE(failures.text, QStringLiteral("序号4：合同已提交审批，不能删除！\n序号2：该合同已有发货单，不能删除！"));
    // Four contracts less the deleted 3 and 1 leave 2 and 4, and the count in the paging bar has
    // to go down with the rows.
    QCOMPARE(f.w.masterTable().recordCount(), 2);
    QVERIFY(f.w.masterGrid()->rowOfKey(2) >= 0);
    QVERIFY(f.w.masterGrid()->rowOfKey(4) >= 0);
    QCOMPARE(f.w.Paging.dataCount, 2);
    QVERIFY(f.w.ListReady);
}

void TestPactCommands::deleteQuestionNamesThePick_data()
{
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<QString>("question");
    // Rows count from 0 and focusRow(1) is called before, so the focused contract is 2.
    QTest::newRow("nothing ticked: the focused one") << QList<int>{} << QStringLiteral("是否确定删除？\n\n合同2");
    // The rows are ticked from the last to the first, but the names appear in the order of the
    // list. The count covers all four, while only three names are written out before the dots.
    QTest::newRow("four ticked") << QList<int>{3, 2, 1, 0} << QStringLiteral("是否确定删除？\n\n共 4 条：合同1、合同2、合同3……");
}

void TestPactCommands::deleteQuestionNamesThePick()
{
    QFETCH(QList<int>, ticked);
    QFETCH(QString, question);
    CommandFixture f;
    f.load(contractsIn({{1, 0}, {2, 0}, {3, 0}, {4, 0}}), false);
    f.w.masterGrid()->focusRow(1);
    for (int row : ticked)
        f.w.masterGrid()->setRowChecked(row, true);
    // Answering no lets the question be read without deleting anything.
    f.messages.answerNext(false);
    f.w.SpBtDeleteClick();
    QCOMPARE(f.messages.questionTexts(), QStringList{question});
    // A walk started by mistake would send its request later from the event loop; the wait gives
    // it time to arrive before the check that nothing came.
    QTest::qWait(50);
    QCOMPARE(f.server.requests(QStringLiteral("AA_Delete1/")).size(), 0);
}

void TestPactCommands::printRoad_data()
{
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<QString>("condition");
    // The empty condition also marks this row as the one that expects a refusal; printRoad()
    // branches on it.
    QTest::newRow("no print right") << QStringLiteral("0101301,0101302") << QList<int>{} << QString();
    QTest::newRow("nothing ticked: the focused one") << QStringLiteral("admin") << QList<int>{} << QStringLiteral(" a.pactid=2");
    // Rows 0 and 2 hold the contracts 1 and 3. They are joined from the last to the first, so 3
    // stands before 1.
    QTest::newRow("two ticked, the last first")
        << QString(Rights::PactPrint) << QList<int>{0, 2} << QStringLiteral(" a.pactid=3 or a.pactid=1");
}

void TestPactCommands::printRoad()
{
    QFETCH(QString, rights);
    QFETCH(QList<int>, ticked);
    QFETCH(QString, condition);
    const bool preview = CfgPrintPreview;
    const int pictures = CfgPrintPicFlag;
    const QString password = Session().LocalDbPassword;
    // The print settings are globals. The guard puts them back even when a failing check leaves
    // the test early, so the next row starts from the same values.
    const auto restore = qScopeGuard([&] {
        CfgPrintPreview = preview;
        CfgPrintPicFlag = pictures;
        EditSession().LocalDbPassword = password;
    });
    CfgPrintPreview = false;
    CfgPrintPicFlag = 0;
    EditSession().LocalDbPassword.clear();
    TempAppDir app;
    QVERIFY(MakePrintCfgDb(app.filePath(QStringLiteral("cltprintcfg.mdb"))));
    QDir(app.path()).mkpath(QStringLiteral("Print"));
    QVERIFY(QFile::copy(TestSourceDir() + QStringLiteral("/resources/stage/Print_bak/Sample_pactlist.fr3"),
                        app.filePath(QStringLiteral("Print/aa_pactlist1.fr3"))));
    {
        // The inner block ends the database object's life before the window is created and the
        // program reads the same file itself.
        LocalDb db;
        QVERIFY(db.open(app.filePath(QStringLiteral("cltprintcfg.mdb")), QString()));
        // listed by defaultstyle, then curno; a product label never
        db.exec(QStringLiteral("insert into printcfg (stylename, PrintFile, curno, flag1, flag2, defaultstyle) values "
                               "('明细', 'aa_pactdetail1.fr3', 1, 0, 2, 1), ('标签', 'label.fr3', 1, 0, 0, 0), "
                               "('列表', 'aa_pactlist1.fr3', 2, 0, 1, 0), ('产品', 'aa_pactgoods1.fr3', 1, 0, 3, 0)"));
    }
    CommandFixture f;
    f.load(contractsIn({{1, 0}, {2, 0}, {3, 0}}), false);
    if (rights != u"admin")
        f.asOperator(rights);
    f.w.masterGrid()->focusRow(1);
    for (int row : ticked)
        f.w.masterGrid()->setRowChecked(row, true);
    // Answers every print request with one contract row, so the run has data and can finish.
    f.server.replyAlways(QStringLiteral("PR_Print/"),
                         FakeReply::json({{"msg", ""}, {"datacontent", FakeServer::dataContent(contractsIn({{1, 0}}))}}));
    // Printing starts from a menu that hangs below the button. It is looked up afterwards as the
    // button's child, and after a refusal no such child exists.
    f.w.printButton()->click();
    QMenu *menu = f.w.printButton()->findChild<QMenu *>();
    if (condition.isEmpty()) {
        QCOMPARE(f.messages.infoTexts(), QStringList{QStringLiteral(
            "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->合同目录中添加【打印】权限！")});
        QVERIFY(!menu);
    } else {
        QVERIFY(menu);
        QStringList captions;
        for (QAction *a : menu->actions())
            captions << a->text();
        // 产品 and 列表 share defaultstyle 0 and are ordered by curno 1 and 2; 明细 has defaultstyle 1
        // and comes last. 标签 was inserted too, but has flag2 0 and is not offered.
        QCOMPARE(captions, (QStringList{"产品", "列表", "明细"}));
        // Entry 1 is 列表, the only style whose report file was copied into the Print folder above.
        menu->actions().at(1)->trigger();
        QTRY_VERIFY(!f.server.requests(QStringLiteral("PR_Print/")).isEmpty());
        // The run has to be over before the test returns, since the guard then resets the settings
        // and the temporary folder goes away under it.
        QTRY_VERIFY(!PrintRunActive());
        QCOMPARE(f.server.requests(QStringLiteral("PR_Print/")).first().text(QStringLiteral("condition")), condition);
        menu->close();
    }
}

void TestPactCommands::approval_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("withTime");
    // The flag decides the form of opdate: with it the time is appended to the date, without it
    // the date is sent alone.
    QTest::newRow("approve, date and time") << int(PassApprove) << true;
    QTest::newRow("reject, date only") << int(PassReject) << false;
    QTest::newRow("submit, date only") << int(PassSubmit) << false;
}

// Sends three ticked contracts through the dialog with three different results and checks that one
// failure does not stop the others.
void TestPactCommands::approval()
{
    QFETCH(int, action);
    QFETCH(bool, withTime);
    CommandFixture f;
    CfgPactPassFlag = 1;
    f.load(contractsIn({{1, 1}, {2, 1}, {3, 1}}));
    // 3 done and reloaded, 2 lost on the way, 1 refused
    f.server.reply(QStringLiteral("OP_PactPass/"), {{"msg", ""}});
    // The replies meet the contracts 3, 2 and 1 in that order. This one is a server error, so it
    // brings no message of its own and must still end up in the failure list.
    f.server.reply(QStringLiteral("OP_PactPass/"), FakeReply::html500());
    f.server.reply(QStringLiteral("OP_PactPass/"), {{"msg", "当前状态不允许此操作"}});
    // Submitting hides the advice box and reads no advice list. Queuing this reply for it as well
    // would hand the empty answer to the reload of contract 3.
    if (action != PassSubmit)       // the advice list
        f.server.reply(QStringLiteral("AA_GetPackData/"), {{"msg", ""}});
    // Answers the reload that follows the accepted contract. It comes after the advice list in the
    // queue because the dialog reads first.
    f.server.replyData(QStringLiteral("AA_GetPackData/"), contractsIn({{3, 2}}));
    auto dialog = onNextModalInCase<TFrm_AA_PactPass1>([&](TFrm_AA_PactPass1 *d) {
        QCOMPARE(d->windowTitle(), PactPassCaption(action));
        QCOMPARE(d->Box_Advice()->isVisible(), action != PassSubmit);
        // The dialog loads its advice list on opening; waiting here keeps that load from
        // interfering with the advice entered below and uses up its reply in time.
        QTRY_VERIFY(!d->isLoading());
        d->CheckBox1()->setChecked(withTime);
        d->DateTimePicker1()->setDate(QDate(2026, 12, 17));
        d->TimePicker1()->setTime(QTime(9, 30, 5));
        if (d->Box_Advice()->isVisible())
            d->Box_Advice()->setEditText(QStringLiteral("同意"));
        d->BitBtn2()->click();
    });
    FailureList failures;
    f.w.PactPassAction(action);
    QVERIFY(*dialog);
    QTRY_VERIFY(*failures.seen);
    QVERIFY(waitIdle(f.w));
    const QList<FakeRequest> sent = f.server.requests(QStringLiteral("OP_PactPass/"));
    QCOMPARE(sent.size(), 3);
    // The names are compared in order, so this also fixes the sequence of the members in the
    // request.
    QCOMPARE(sent[0].keys(), (QStringList{"loginflag", "accountid", "opid", "flag", "pactid", "opdate", "opadvice"}));
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(sent[i].text(QStringLiteral("flag")), QString::number(action));
        QVERIFY(sent[i].isIntMember(QStringLiteral("pactid")));
        // Index 0, 1 and 2 carry the contracts 3, 2 and 1.
        QCOMPARE(sent[i].text(QStringLiteral("pactid")), QString::number(3 - i));
        QCOMPARE(sent[i].text(QStringLiteral("opdate")),
                 withTime ? QStringLiteral("2026-12-17 09:30:05") : QStringLiteral("2026-12-17"));
        QCOMPARE(sent[i].text(QStringLiteral("opadvice")), action == PassSubmit ? QString() : QStringLiteral("同意"));
    }
    // a request that failed is listed, never taken as done
    QCOMPARE(failures.text, QStringLiteral("序号：2：操作失败！\n序号：1：当前状态不允许此操作"));
    const int col = f.w.masterTable().findColumn(u"pass_state");
    // Contract 3 shows state 2 because its reload brought it. Contract 2 failed, was not reloaded
    // and keeps state 1.
    QCOMPARE(f.w.masterTable().intValue(f.w.masterGrid()->rowOfKey(3), col), 2);
    QCOMPARE(f.w.masterTable().intValue(f.w.masterGrid()->rowOfKey(2), col), 1);
}

void TestPactCommands::withdrawAsksAndSendsEmpty()
{
    CommandFixture f;
    CfgPactPassFlag = 1;
    f.load(contractsIn({{5, 1}}));
    // Withdrawing opens no dialog, it only asks; a no must leave the server untouched.
    f.messages.answerNext(false);
    f.w.PactPassAction(PassWithdraw);
    QCOMPARE(f.messages.questionTexts(), QStringList{QStringLiteral("是否确定撤回审批合同？")});
    QVERIFY(f.server.requests(QStringLiteral("OP_PactPass/")).isEmpty());

    // Only the withdrawal gets a reply of its own. The reload after it meets the standing empty
    // answer, which must not empty the row.
    f.server.reply(QStringLiteral("OP_PactPass/"), {{"msg", ""}});
    f.messages.answerNext(true);
    f.w.PactPassAction(PassWithdraw);
    QVERIFY(waitIdle(f.w));
    const QList<FakeRequest> sent = f.server.requests(QStringLiteral("OP_PactPass/"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].text(QStringLiteral("flag")), QStringLiteral("1"));
    QCOMPARE(sent[0].text(QStringLiteral("opdate")), QString());
    QCOMPARE(sent[0].text(QStringLiteral("opadvice")), QString());
    // the reload answered nothing: the row stays as it was
    QCOMPARE(f.w.masterTable().recordCount(), 1);
    QCOMPARE(f.w.masterTable().text(0, 1), QStringLiteral("合同5"));

    // an empty list still asks first, then does nothing
    f.load(PactListFixture::contracts({}));
    // The two earlier questions are dropped so that the count below belongs to the empty list
    // alone; load() has already cleared the earlier requests.
    f.messages.clear();
    f.messages.answerNext(true);
    f.w.PactPassAction(PassWithdraw);
    QCOMPARE(f.messages.questionTexts().size(), 1);
    QVERIFY(f.server.requests(QStringLiteral("OP_PactPass/")).isEmpty());
}

void TestPactCommands::passDialog()
{
    CommandFixture f;
    // The two actions differ in their layout: submitting has no advice box, so Enter in the date
    // has to skip straight to the confirm button.
    for (int action : {int(PassSubmit), int(PassApprove)}) {
        TFrm_AA_PactPass1 d;
        d.PassAction = action;
        d.show();
        d.activateWindow();
        // Keyboard focus exists only in an active window, so the focus checks have to wait for it.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QTRY_VERIFY(!d.isLoading());
        QTRY_VERIFY(d.DateTimePicker1()->hasFocus());
        QTest::keyClick(d.DateTimePicker1()->lineEdit(), Qt::Key_Return);
        QWidget *after = action == PassSubmit ? static_cast<QWidget *>(d.BitBtn2()) : d.Box_Advice();
        // The focus may sit in a child, such as the edit line inside the combo box, so an ancestor
        // counts as well.
        QTRY_VERIFY(after == QApplication::focusWidget() || after->isAncestorOf(QApplication::focusWidget()));
        if (action == PassApprove) {
            // The box limits its edit line: of 300 characters 255 are kept.
            d.Box_Advice()->lineEdit()->setText(QString(300, QLatin1Char('x')));
            QCOMPARE(d.Box_Advice()->currentText().size(), 255);
        }
        // Leaving by this button must look like no decision: Confirmed stays 0 and no date is
        // handed out.
        d.BitBtn3()->click();
        QCOMPARE(d.Confirmed, 0);
        QVERIFY(d.PassDate.isEmpty());
    }
}

void TestPactCommands::passDialogKeys_data()
{
    QTest::addColumn<QStringList>("advices"); // the advice list as the server reads it
    QTest::addColumn<QString>("typed"); // typed over the preset; empty: the preset stays
    QTest::addColumn<QString>("sent");
    // The preset 同意 is deliberately not the first entry, so a box that jumps to its first entry
    // after loading would send 不同意 and be noticed.
    const QStringList noFirst{QStringLiteral("不同意"), QStringLiteral("同意")};
    QTest::newRow("preset, another entry first") << noFirst << QString() << QStringLiteral("同意");
    QTest::newRow("preset, the first entry")
        << QStringList{QStringLiteral("同意"), QStringLiteral("不同意")} << QString() << QStringLiteral("同意");
    QTest::newRow("typed, in no entry") << noFirst << QStringLiteral("请补充附件") << QStringLiteral("请补充附件");
}

void TestPactCommands::passDialogKeys()
{
    // 审批操作 -> 审批通过 from the list's menu, the dialog walked by Enter alone
    QFETCH(QStringList, advices);
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    CommandFixture f;
    CfgPactPassFlag = 1;
    // The preset is a global read by the dialog, so it is saved here and set before the dialog
    // opens.
    const QString preset = DefaultAdviceName;
    const auto restore = qScopeGuard([preset] { DefaultAdviceName = preset; });
    DefaultAdviceName = QStringLiteral("同意");
    f.load(contractsIn({{4, 1}}));
    MemTable list;
    list.setColumns({ColumnDef(QStringLiteral("name"), FieldType::WideString, 50)});
    for (const QString &a : advices)
        list.setTextRaw(list.appendRawRow(), 0, QString(a));
    // The queue follows the dialog's course: first the advice list, then the approval, then the
    // reload of contract 4.
    f.server.replyData(QStringLiteral("AA_GetPackData/"), list);
    f.server.reply(QStringLiteral("OP_PactPass/"), {{"msg", ""}});
    f.server.replyData(QStringLiteral("AA_GetPackData/"), contractsIn({{4, 2}}));
    QStringList walked;
    auto dialog = onNextModalInCase<TFrm_AA_PactPass1>([&](TFrm_AA_PactPass1 *d) {
        // A failing check returns from this lambda only. Without the guard the modal dialog would
        // stay open and the test would hang in trigger().
        const auto leave = qScopeGuard([d] {
            if (d->isVisible())
                d->reject();
        });
        QVERIFY(QTest::qWaitForWindowActive(d));
        QTRY_VERIFY(!d->isLoading());
        QCOMPARE(d->Box_Advice()->count(), advices.size());
        QTRY_VERIFY(d->DateTimePicker1()->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(d->Box_Advice()->currentText(), QStringLiteral("同意"));
        // Names the stop the focus has reached. The focused widget may be an inner edit line, so
        // the search climbs the parents until it meets one of the three stops; a question mark
        // means none did.
        auto focusName = [d] {
            for (QWidget *w = QApplication::focusWidget(); w && w != d; w = w->parentWidget())
                if (w == d->Box_Advice() || w == d->BitBtn2() || w == d->DateTimePicker1())
                    return w->objectName();
            return QStringLiteral("?");
        };
        // The first Enter moves from the date to the advice, the second from there to the confirm
        // button, and the third presses it. No other key is used to move on.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        walked << focusName();
        if (!typed.isEmpty()) {
            d->Box_Advice()->lineEdit()->selectAll();
            // Chinese comes in through the input method
            QInputMethodEvent typing;
            typing.setCommitString(typed);
            QApplication::sendEvent(QApplication::focusWidget(), &typing);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The text is noted after the focus has left the box, since completing or resetting the
        // entry on leaving would change it just then.
        walked << focusName() + u':' + d->Box_Advice()->currentText();
        // Enter on 确定 presses it
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    f.w.passMenu()->findChild<QAction *>(QStringLiteral("N86"))->trigger();
    QVERIFY(*dialog);
    QVERIFY(waitIdle(f.w));
    // Both halves count: where Enter led, and which advice was in the box when the button was
    // reached.
    QCOMPARE(walked, (QStringList{QStringLiteral("Box_Advice"), QStringLiteral("BitBtn2:") + sent}));
    const QList<FakeRequest> posted = f.server.requests(QStringLiteral("OP_PactPass/"));
    QCOMPARE(posted.size(), 1);
    QCOMPARE(posted[0].text(QStringLiteral("opadvice")), sent);
}

// The loaded list's current entry is the advice in the box (the preset, not
// the list's first entry): the list opened by the keyboard starts there, so
// Enter in it keeps the advice, and the arrows step from it.
void TestPactCommands::passDialogListStartsAtTheAdvice_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("openList");
    QTest::addColumn<QString>("sent");
    QTest::newRow("list by Alt+Down, Enter") << int(Qt::Key_Down) << true << QStringLiteral("同意");
    QTest::newRow("list by F4, Enter") << int(Qt::Key_F4) << true << QStringLiteral("同意");
    // The entries are 不同意, 同意, 再议 and the preset is the middle one, so one step down gives 再议 and
    // one step up 不同意. Starting from the first entry, Down would end on 同意.
    QTest::newRow("Down") << int(Qt::Key_Down) << false << QStringLiteral("再议");
    QTest::newRow("Up") << int(Qt::Key_Up) << false << QStringLiteral("不同意");
}

void TestPactCommands::passDialogListStartsAtTheAdvice()
{
    QFETCH(int, key);
    QFETCH(bool, openList);
    QFETCH(QString, sent);
    CommandFixture f;
    const QString preset = DefaultAdviceName;
    const auto restore = qScopeGuard([preset] { DefaultAdviceName = preset; });
    DefaultAdviceName = QStringLiteral("同意");
    MemTable list;
    list.setColumns({ColumnDef(QStringLiteral("name"), FieldType::WideString, 50)});
    for (const QString &a : {QStringLiteral("不同意"), QStringLiteral("同意"), QStringLiteral("再议")})
        list.setTextRaw(list.appendRawRow(), 0, QString(a));
    f.server.replyData(QStringLiteral("AA_GetPackData/"), list);
    // Shown without a modal loop, so the test can send its keys one after the other. It is
    // declared after the fixture and thus destroyed before the server it reads from.
    TFrm_AA_PactPass1 d;
    d.PassAction = PassApprove;
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QTRY_VERIFY(!d.isLoading());
    QComboBox *box = d.Box_Advice();
    QCOMPARE(box->count(), 3);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // date -> advice
    QTRY_VERIFY(box->hasFocus());
    if (openList) {
        // Down opens the list only together with Alt; alone it would change the entry. F4 needs no
        // modifier.
        QTest::keyClick(box, Qt::Key(key), key == Qt::Key_Down ? Qt::AltModifier : Qt::NoModifier);
        QTRY_VERIFY(box->view()->isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // This Enter belongs to the open list and may only close it. The dialog must still be
        // there for the two that follow.
        QTRY_VERIFY(!box->view()->isVisible());
    } else {
        QTest::keyClick(box, Qt::Key(key));
    }
    QCOMPARE(box->currentText(), sent);
    // Enter on to 确定, Enter presses it
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(d.BitBtn2()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(d.Confirmed, 1);
    // The dialog hands over the text in PassAdvice, not only in the box, and only this value
    // reaches the caller.
    QCOMPARE(d.PassAdvice, sent);
}

void TestPactCommands::passDialogDate_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("withTime");
    QTest::addColumn<QString>("passDate"); // empty: refused, the dialog stays
    // Single digits and slashes are accepted and brought into the padded form: 2026/3/6 becomes
    // 2026-03-06.
    QTest::newRow("typed with slashes") << "2026/3/6" << false << "2026-03-06";
    QTest::newRow("packed, with the time") << "20260306" << true << "2026-03-06 08:05:09";
    QTest::newRow("emptied") << "" << false << "";
    // February has no 30th, so this is refused although the form is right; the time does not
    // matter then.
    QTest::newRow("no such day") << "2026-02-30" << true << "";
}

void TestPactCommands::passDialogDate()
{
    QFETCH(QString, typed);
    QFETCH(bool, withTime);
    QFETCH(QString, passDate);
    CommandFixture f;
    TFrm_AA_PactPass1 d;
    d.PassAction = PassSubmit;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // the client's one date box, today's date to start with
    QCOMPARE(d.DateTimePicker1()->date(), QDate::currentDate());
    QVERIFY(!d.DateTimePicker1()->allowEmpty());
    // The time box appears only with the tick. isVisibleTo() asks about the box itself within the
    // dialog, whatever the state of the window.
    QVERIFY(!d.TimePicker1()->isVisibleTo(&d));
    d.CheckBox1()->setChecked(withTime);
    QCOMPARE(d.TimePicker1()->isVisibleTo(&d), withTime);
    // Set in both cases: without the tick the time must not appear in PassDate although the hidden
    // box holds one.
    d.TimePicker1()->setTime(QTime(8, 5, 9));
    // The date of today is cleared first, then the text is typed key by key, so it passes through
    // the box's own input handling.
    d.DateTimePicker1()->lineEdit()->clear();
    QTest::keyClicks(d.DateTimePicker1()->lineEdit(), typed);
    d.BitBtn2()->click();
    if (passDate.isEmpty()) {
        QCOMPARE(f.messages.infoTexts(), QStringList{DateEntryMessage(QStringLiteral("日期"))});
        QCOMPARE(d.Confirmed, 0);
        QVERIFY(d.isVisible());
        // After a refusal the typed text is still there to be corrected, not replaced by the last
        // good date.
        QCOMPARE(d.DateTimePicker1()->lineEdit()->text(), typed);
    } else {
        QVERIFY(f.messages.infoTexts().isEmpty());
        QCOMPARE(d.Confirmed, 1);
        QCOMPARE(d.PassDate, passDate);
    }
}

void TestPactCommands::batchUpdateWithRefusals()
{
    CommandFixture f;
    CfgPactPassFlag = 1;
    // This right covers modifying in general. Contract 7 would need the separate right for
    // approved contracts, so it is refused before sending.
    f.asOperator(Rights::PactModify);
    // 7 is approved and the operator may not change approved contracts
    f.load(contractsIn({{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 2}}));
    // Queued in sending order, 6 down to 1. The odd keys get a refusal and the even ones an empty
    // message, so 5, 3 and 1 fail at the server.
    for (int key = 6; key >= 1; --key)
        f.server.reply(QStringLiteral("AA_Update1/"),
                       {{"msg", key % 2 ? QStringLiteral("拒绝%1").arg(key) : QString()}});
    auto picker = onNextModal<TFrm_AA_PatchEdit1>([](TFrm_AA_PatchEdit1 *d) {
        d->DateTimePicker1()->setDate(QDate(2026, 3, 1));
        d->BitBtn2()->click();
    });
    FailureList failures;
    f.w.BatchUpdateColumn(100, QStringLiteral("signdate"));
    QVERIFY(*picker);
    QTRY_VERIFY(*failures.seen);
    QVERIFY(waitIdle(f.w));
    const QList<FakeRequest> sent = f.server.requests(QStringLiteral("AA_Update1/"));
    QCOMPARE(sent.size(), 6);
    // The time inside is the moment of the run and cannot be foreseen, so only the start and the
    // end are compared with fixed text.
    const QString set = sent[0].text(QStringLiteral("fldcontent"));
    QVERIFY2(set.startsWith(QStringLiteral("signdate='2026-03-01',updatetime='")), qPrintable(set));
    QVERIFY(set.endsWith(QStringLiteral("',updateopid=7")));
    for (int i = 0; i < 6; ++i) {
        const QString id = QStringLiteral("pactid=%1").arg(6 - i);
        QCOMPARE(sent[i].text(QStringLiteral("tbname")), QStringLiteral("aa_pact"));
        QCOMPARE(sent[i].text(QStringLiteral("fldcontent")), set);     // one time for the batch
        QCOMPARE(sent[i].text(QStringLiteral("condition")), id);
        QCOMPARE(sent[i].text(QStringLiteral("checkfld")), QStringLiteral("pactid=0"));
    }
    QCOMPARE(failures.text, QStringLiteral("序号：7：合同已审批通过，不能修改！\n序号：5：拒绝5\n序号：3：拒绝3\n"
                                           "序号：1：拒绝1"));
    const int date = f.w.masterTable().findColumn(u"signdate");
    // The even contracts were accepted and show the new date. The odd ones keep the old one, 7
    // included, although it was turned down by the client and not by the server.
    for (int key = 1; key <= 7; ++key)
        QCOMPARE(f.w.masterTable().text(f.w.masterGrid()->rowOfKey(key), date),
                 key % 2 == 0 ? QStringLiteral("2026-03-01") : QStringLiteral("2026-01-01"));
}

void TestPactCommands::rootCategorySendsNothing()
{
    CommandFixture f;
    f.load(contractsIn({{1, 0}}));
    auto tree = onNextModal<TFrm_Clt_TreeList>([](TFrm_Clt_TreeList *d) {
        QTRY_VERIFY(!d->isLoading());
        // The tree has a top node even though the server sent no categories; that node stands for
        // no category and has no id to set.
        QVERIFY(d->TreeView1->topLevelItemCount() > 0);
        d->TreeView1->setCurrentItem(d->TreeView1->topLevelItem(0));
        d->TreeView1->topLevelItem(0)->setSelected(true);
        d->SpeedButton1->click();
    });
    f.w.BatchUpdateCategory(false);
    QVERIFY(*tree);
    QVERIFY(waitIdle(f.w));
    QVERIFY(f.server.requests(QStringLiteral("AA_Update1/")).isEmpty());
    // Picking the root is no error: the command ends without a request and without a message.
    QVERIFY(f.messages.infoTexts().isEmpty());
}

void TestPactCommands::batchCategoryColumns_data()
{
    QTest::addColumn<QString>("command"); // the item of 批量更新
    QTest::addColumn<QString>("table"); // the tree picked from
    QTest::addColumn<QString>("column"); // the contract column set
    QTest::newRow("更新合同类别") << "N20"
                                  << "aa_pacttype"
                                  << "pacttypeid";
    QTest::newRow("更新合同项目") << "N4"
                                  << "aa_itemtype"
                                  << "itemtypeid";
}

void TestPactCommands::batchCategoryColumns()
{
    QFETCH(QString, command);
    QFETCH(QString, table);
    QFETCH(QString, column);
    CommandFixture f;
    f.load(contractsIn({{1, 0}, {2, 0}}));
    MemTable nodes;
    // The id column is named after the contract column to be set, pacttypeid or itemtypeid, as the
    // two trees differ in it.
    nodes.setColumns({ColumnDef(column, FieldType::Int32), ColumnDef(QStringLiteral("parentid"), FieldType::Int32),
                      ColumnDef(QStringLiteral("name"), FieldType::WideString, 50),
                      ColumnDef(QStringLiteral("tablecode"), FieldType::WideString, 20),
                      ColumnDef(QStringLiteral("levelcode"), FieldType::WideString, 20)});
    const int r = nodes.appendRawRow();
    nodes.setIntRaw(r, 0, 12);
    nodes.setIntRaw(r, 1, -1);
    nodes.setTextRaw(r, 2, QStringLiteral("工程类"));
    nodes.setTextRaw(r, 3, QStringLiteral("01"));
    nodes.setTextRaw(r, 4, QStringLiteral("01"));
    nodes.first();
    // Chosen by the quoted table name in the request, not by order. A command that asked for the
    // other tree would get no nodes, and the search for 工程类 would fail.
    f.server.replyWhen(QStringLiteral("AA_GetPackData/"), "\"" + table.toLatin1() + "\"",
                       FakeReply::json({{"msg", ""}, {"datacontent", FakeServer::dataContent(nodes)}}));
    // One reply for each of the two ticked contracts.
    f.server.reply(QStringLiteral("AA_Update1/"), {{"msg", ""}});
    f.server.reply(QStringLiteral("AA_Update1/"), {{"msg", ""}});
    auto tree = onNextModalInCase<TFrm_Clt_TreeList>([](TFrm_Clt_TreeList *d) {
        // Closes the dialog when a check in here fails, as otherwise the modal loop would not end.
        const auto leave = qScopeGuard([d] {
            if (d->isVisible())
                d->reject();
        });
        QTRY_VERIFY(!d->isLoading());
        const QList<QTreeWidgetItem *> found =
            d->TreeView1->findItems(QStringLiteral("工程类"), Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(found.size(), 1);
        d->TreeView1->setCurrentItem(found[0]);
        found[0]->setSelected(true);
        d->SpeedButton1->click();
    });
    f.w.batchUpdateMenu()->findChild<QAction *>(command)->trigger();
    QVERIFY(*tree);
    QVERIFY(waitIdle(f.w));
    const QList<FakeRequest> sent = f.server.requests(QStringLiteral("AA_Update1/"));
    QCOMPARE(sent.size(), 2);
    for (const FakeRequest &s : sent) {
        const QString set = s.text(QStringLiteral("fldcontent"));
        // The node's id 12 has to arrive in the column of the row, for example pacttypeid=12. The
        // time after it varies, so only the start is compared.
        QVERIFY2(set.startsWith(column + QStringLiteral("=12,updatetime='")), qPrintable(set));
    }
}

void TestPactCommands::detailEditorsAndDelete()
{
    CommandFixture f;
    // load() would leave the first tab empty, so the two replies are queued by hand: the contract
    // list, then the receipts of the focused contract.
    f.server.replyData(QStringLiteral("AA_GetPackData/"), contractsIn({{1, 2}}), counts(1, 1));
    f.server.replyData(QStringLiteral("AA_GetPackData/"), PactListFixture::receipts(1, 2));
    f.w.SpeedButton28Click();
    QVERIFY(waitIdle(f.w));
    QCOMPARE(f.w.detailTable(0).recordCount(), 2);
    f.server.clearRequests();

    // a new receipt comes back through the opener and lands in the tab; the
    // contract row is read again for its totals
    EditorSpy spy;
    MemTable saved = PactListFixture::receipts(1, 1);
    // A key the tab does not hold yet, so the saved row has to be added as a third one and not
    // replace another.
    saved.setValue(0, 1, 555);
    spy.onOpen = [saved](const PactDetailEditorRequest &r) { r.onSaved(saved); };
    f.w.DetailAddClick(0);
    QVERIFY(waitIdle(f.w));
    QCOMPARE(spy.opened.size(), 1);
    QCOMPARE(spy.opened[0].pactId, 1);
    QCOMPARE(spy.opened[0].billType, 0);
    QCOMPARE(spy.opened[0].isModify, 0);
    QCOMPARE(spy.opened[0].contractRow.recordCount(), 1);
    QCOMPARE(f.w.detailTable(0).recordCount(), 3);
    QVERIFY(f.w.detailGrid(0)->rowOfKey(555) >= 0);
    // A single read, the one for the contract row: the tab takes the receipt from the editor and
    // is not loaded again.
    QCOMPARE(f.server.requests(QStringLiteral("AA_GetPackData/")).size(), 1);
    QCOMPARE(f.server.requests(QStringLiteral("AA_GetPackData/"))[0].text(QStringLiteral("condition")),
             QStringLiteral("pactid=1"));

    // 收款开单 from a plan row: the editor hands back the plan row with its
    // new open amount, which replaces the row; the contract is not re-read
    MemTable plans;
    plans.setColumns({ColumnDef(QStringLiteral("pactid"), FieldType::Int32),
                      ColumnDef(QStringLiteral("pactprojectid"), FieldType::Int32),
                      ColumnDef(QStringLiteral("by_wjamt"), FieldType::Double)});
    for (int k : {31, 32}) {
        const int row = plans.appendRawRow();
        plans.setIntRaw(row, 0, 1);
        plans.setIntRaw(row, 1, k);
        plans.setFloatRaw(row, 2, 100.0);
    }
    f.server.replyData(QStringLiteral("AA_GetPackData/"), plans);
    f.w.detailPages()->setCurrentIndex(2);
    QVERIFY(waitIdle(f.w));
    QCOMPARE(f.w.detailTable(2).recordCount(), 2);
    QVERIFY(f.w.detailGrid(2)->focusKey(32));
    MemTable plan = plans;
    // Takes out the row of 31 and settles the change log, so that the table handed back consists
    // of the row of 32 alone, with 40 in place of 100.
    plan.deleteRow(0);
    plan.mergeChangeLog();
    plan.setValue(0, 2, 40.0);
    spy.onOpen = [plan](const PactDetailEditorRequest &r) { r.onSaved(plan); };
    f.server.clearRequests();
    f.w.DetailChargeClick(2);
    QVERIFY(waitIdle(f.w));
    QCOMPARE(spy.opened.size(), 2);
    // The editor learns where it was opened from: page 2, with the plan's key 32 as the link and
    // no invoice.
    QCOMPARE(spy.opened[1].openContext, 2);
    QCOMPARE(spy.opened[1].linkProjectId, 32);
    QCOMPARE(spy.opened[1].linkInvoiceId, 0);
    QVERIFY(spy.opened[1].hideSaveNew);
    QCOMPARE(spy.opened[1].detailRow.recordCount(), 1);
    QCOMPARE(f.w.detailTable(2).recordCount(), 2);
    // The row was matched by its key: 32 shows the new amount and the number of rows is still two.
    QCOMPARE(f.w.detailTable(2).floatValue(f.w.detailGrid(2)->rowOfKey(32), 2), 40.0);
    QCOMPARE(f.server.requestCount(), 0);

    // delete the focused receipt: sent by key, removed, contract re-read
    f.server.replyData(QStringLiteral("AA_GetPackData/"), PactListFixture::receipts(1, 2));
    f.w.detailPages()->setCurrentIndex(0);
    QVERIFY(waitIdle(f.w));
    QVERIFY(f.w.detailGrid(0)->focusKey(101));
    f.server.clearRequests();
    f.server.reply(QStringLiteral("AA_Delete1/"), {{"msg", ""}});
    f.messages.answerNext(true);
    f.w.DeleteDetailRecord();
    QVERIFY(waitIdle(f.w));
    QCOMPARE(f.messages.questionTexts().last(), QStringLiteral("是否确定删除数据？"));
    const QList<FakeRequest> del = f.server.requests(QStringLiteral("AA_Delete1/"));
    QCOMPARE(del.size(), 1);
    QCOMPARE(del[0].text(QStringLiteral("tbname")), QStringLiteral("aa_pactcharge"));
    QCOMPARE(del[0].text(QStringLiteral("condition")), QStringLiteral("pactchargeid=101"));
    // One of the two receipts is gone; the other one is used for the refusal below.
    QCOMPARE(f.w.detailTable(0).recordCount(), 1);
    // Page 0 is among the tabs that read the contract again after a delete. That read follows on
    // its own, hence the waiting comparison.
    QTRY_COMPARE(f.server.requests(QStringLiteral("AA_GetPackData/")).size(), 1);

    // a refused delete is listed and keeps the row
    f.server.reply(QStringLiteral("AA_Delete1/"), {{"msg", "该收款单已被引用！"}});
    f.messages.answerNext(true);
    FailureList failures;
    f.w.DeleteDetailRecord();
    QTRY_VERIFY(*failures.seen);
    // A single detail record is reported with 操作失败, without the number that the contract walk puts
    // in front.
    QCOMPARE(failures.text, QStringLiteral("操作失败：该收款单已被引用！"));
    QCOMPARE(f.w.detailTable(0).recordCount(), 1);

    // a locked shipment is not sent
    MemTable ships;
    ships.setColumns({ColumnDef(QStringLiteral("pactid"), FieldType::Int32),
                      ColumnDef(QStringLiteral("pactsaleid"), FieldType::Int32),
                      ColumnDef(QStringLiteral("billstate"), FieldType::Int32)});
    const int r = ships.appendRawRow();
    ships.setIntRaw(r, 0, 1);
    ships.setIntRaw(r, 1, 77);
    // A billstate of 1 is what locks the shipment; with 0 ShipmentLockRefusal() would let it pass.
    ships.setIntRaw(r, 2, 1);
    f.server.replyData(QStringLiteral("AA_GetPackData/"), ships);
    f.w.detailPages()->setCurrentIndex(9);
    QVERIFY(waitIdle(f.w));
    QCOMPARE(f.w.detailTable(9).recordCount(), 1);
    QVERIFY(f.w.detailGrid(9)->focusKey(77));
    f.server.clearRequests();
    // The lock is looked at after the question, so a yes is needed to get to the refusal.
    f.messages.answerNext(true);
    FailureList locked;
    f.w.DeleteDetailRecord();
    QTRY_VERIFY(*locked.seen);
    QCOMPARE(locked.text, QStringLiteral("操作失败：该发货单已锁定，不能删除！"));
    QVERIFY(f.server.requests(QStringLiteral("AA_Delete1/")).isEmpty());
}

void TestPactCommands::scanQuery()
{
    CommandFixture f;
    f.w.scanField()->clear();
    f.w.RunScanQuery();
    // An empty field must not turn into a query, as its like pattern would match every serial
    // number.
    QCOMPARE(f.messages.infoTexts(), QStringList{QStringLiteral("请扫描或输入合同编号(产品序列号)！")});
    QCOMPARE(f.server.requestCount(), 0);

    // nothing found: the text stays to be corrected
    f.w.scanField()->setText(QStringLiteral("SN'01"));
    f.w.RunScanQuery();
    QVERIFY(waitIdle(f.w));
    FakeRequest r = f.server.requests(QStringLiteral("AA_GetPackData/")).first();
    // The quote is doubled in both places. Nothing follows the closing bracket here, as this
    // session adds no salesman condition.
    QCOMPARE(r.text(QStringLiteral("condition")),
             QStringLiteral("(a.tablecode='SN''01' or exists (select 1 from aa_pactgoods g where g.pactid=a.pactid and "
                            "g.gsn like '%SN''01%'))"));
    QCOMPARE(r.text(QStringLiteral("flag")), QStringLiteral("0"));
    QCOMPARE(f.w.scanField()->text(), QStringLiteral("SN'01"));

    // found: the field is emptied for the next scan; the filters played no part
    f.server.replyData(QStringLiteral("AA_GetPackData/"), contractsIn({{8, 0}}), counts(1, 1));
    // The field still holds the text of the failed attempt, so the same query runs again and this
    // time finds a contract.
    f.w.RunScanQuery();
    QVERIFY(waitIdle(f.w));
    QCOMPARE(f.w.masterTable().recordCount(), 1);
    QCOMPARE(f.w.scanField()->text(), QString());
    QVERIFY(!f.w.pagingBar()->SpBtAll->isEnabled());
}

void TestPactCommands::batchQuery()
{
    CommandFixture f;
    auto empty = onNextModalInCase<TFrm_Clt_BatchQuery1>([&](TFrm_Clt_BatchQuery1 *d) {
        // The four entries correspond to the fields 0 to 3 that BatchQueryCondition() knows.
        QCOMPARE(d->ComboBox1()->count(), 4);
        // The box is still empty, so this press only brings the message; the second press further
        // down closes the dialog.
        d->BitBtn4()->click();
        QVERIFY(d->isVisible());    // stays open
        QCOMPARE(f.messages.infoTexts().last(), QStringLiteral("请输入查询内容！"));
        // The blank line is dropped, but the space after HT-2 has to survive into the condition.
        d->Memo1()->setPlainText(QStringLiteral("HT-1\n\nHT-2 "));
        d->BitBtn4()->click();
    });
    f.w.N72Click();
    QVERIFY(*empty);
    QVERIFY(waitIdle(f.w));
    const FakeRequest r = f.server.requests(QStringLiteral("AA_GetPackData/")).last();
    // The list of numbers is appended to 1=1, since the text from BatchQueryCondition() starts
    // with an and.
    QCOMPARE(r.text(QStringLiteral("condition")), QStringLiteral("1=1 and (a.tablecode='HT-1' or a.tablecode='HT-2 ')"));
    QCOMPARE(r.text(QStringLiteral("flag")), QStringLiteral("0"));
    // The window keeps the same condition it sent, so later steps that start from BaseCondition
    // stay within this result.
    QCOMPARE(f.w.BaseCondition, QStringLiteral("1=1 and (a.tablecode='HT-1' or a.tablecode='HT-2 ')"));

    // cancelled: nothing changes, nothing is sent
    const int before = f.server.requestCount();
    auto cancel = onNextModal<TFrm_Clt_BatchQuery1>([](TFrm_Clt_BatchQuery1 *d) { d->BitBtn1()->click(); });
    f.w.N72Click();
    QVERIFY(*cancel);
    QCOMPARE(f.server.requestCount(), before);
}

// Supplies main() with an application object, which widgets need. The moc output is included after
// it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestPactCommands)
#include "test_pact_commands.moc"
