// The window bases on a small item list and editor against the scripted
// server: paging requests and buttons, the delete walk with failures, the
// editor's hand-back after 保存退出 and 保存新增, closing while a worker
// runs, the exit question and the document host.
#include "forms_fixture.h"

#include "core/bill_info_dialog.h"
#include "core/worker_road.h"
#include "forms/enter_chain.h"
#include "forms/lines_editor.h"
#include "listtools/lookup_edit.h"
#include "core/server_request.h"
#include "forms/paging.h"
#include "platform/grid/data_grid.h"
#include "forms/form_style.h"
#include "tests/support/screenshot.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <atomic>
#include <memory>

namespace {

// Shows the list and waits for its first load. The caller must have queued the answer beforehand.
bool showList(ItemList &list)
{
    // The spy is connected before show(), so a load that finishes at once is still counted. wait()
    // only sees signals arriving after it starts, hence the extra look at count().
    QSignalSpy loaded(&list, &forms::ListWindow::loadFinished);
    list.show();
    return loaded.wait(15000) || loaded.count() == 1;
}

// Works for enabled buttons only: click() on a disabled one does nothing, and the wait would run
// its full 15 seconds and return false.
bool press(ItemList &list, QToolButton *button)
{
    QSignalSpy loaded(&list, &forms::ListWindow::loadFinished);
    button->click();
    return loaded.wait(15000) || loaded.count() == 1;
}

// The same wait as showList(), for an editor. A new record goes through a load as well, so an
// answer is queued for it too.
bool showEditor(ItemEditor &ed)
{
    QSignalSpy loaded(&ed, &forms::RecordEditor::loadFinished);
    ed.show();
    return loaded.wait(15000) || loaded.count() == 1;
}

// The list with row 二, and an editor of a new row 新 whose 保存退出 was
// pressed; the insert's answer is held back 400 ms.
bool startHeldSave(FormsFixture &f, ItemList &list, ItemEditor *&ed)
{
    // The answers are queued in the order in which they are used: the list's read, the editor's
    // read, the insert, then the read-back of the saved row.
    f.server.replyData(QStringLiteral("AA_GetPackData/"), itemTable({{2, "二"}}));
    if (!showList(list))
        return false;
    // The list is the editor's parent and would delete it; a test may also delete it earlier,
    // since a QObject leaves its parent on destruction.
    ed = new ItemEditor(&list);
    // 0 opens the editor for a new record; 1, used elsewhere, opens it for the focused row.
    list.prepareEditor(*ed, 0);
    f.server.replyData(QStringLiteral("AA_GetPackData/"), itemTable({}));
    if (!showEditor(*ed))
        return false;
    ed->Name->setText(QStringLiteral("新"));
    f.server.reply(QStringLiteral("AA_Insert1/"), FakeReply::json({{"msg", ""}, {"mytbid", 5}}).delayed(400));
    f.server.replyData(QStringLiteral("AA_GetPackData/"), itemTable({{5, "新"}}));
    ed->BitBtn2->click();
    // The list's read, the editor's read and the insert make three. On return the insert has
    // reached the server and its answer is still held back, so the caller acts in the middle of
    // the save.
    return f.server.waitForRequests(3);
}

// Waits for the end of the whole save, not of the window: the editor may still be visible on
// return, so callers use QTRY_VERIFY for its closing.
bool clickSave(ItemEditor &ed, QPushButton *button)
{
    QSignalSpy saved(&ed, &forms::RecordEditor::saveFinished);
    button->click();
    return saved.wait(15000) || saved.count() == 1;
}

// Closes the result list of a walk as soon as it shows, keeping its text.
std::shared_ptr<QString> closeNextBillInfo()
{
    // Shared between the caller and the timer, because the text is written later, while the walk
    // runs. Until then the caller holds an empty string.
    auto text = std::make_shared<QString>();
    auto *timer = new QTimer;
    timer->setInterval(20);
    // The result list is modal, so the test cannot simply go on and close it. A timer fires from
    // whichever event loop is running and gets its turn while the list is up.
    QObject::connect(timer, &QTimer::timeout, [timer, text] {
        if (auto *d = qobject_cast<TFrm_Clt_ShowBillInfo *>(QApplication::activeModalWidget())) {
            *text = d->Memo1->toPlainText();
            // The text is taken before closing, and the timer then stops, so a later dialog is
            // left alone. The timer has no parent and deletes itself.
            d->close();
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
    return text;
}

// Writes the real buttons in the same five-letter form as the paging rules, so "FP--A" means that
// next and last are disabled.
QString pagingButtons(const forms::PagingBar *bar)
{
    QString out;
    out += bar->SpBtFirst->isEnabled() ? u'F' : u'-';
    out += bar->SpBtPrior->isEnabled() ? u'P' : u'-';
    out += bar->SpBtNext->isEnabled() ? u'N' : u'-';
    out += bar->SpBtLast->isEnabled() ? u'L' : u'-';
    out += bar->SpBtAll->isEnabled() ? u'A' : u'-';
    return out;
}

// A bare form with four fields in Enter order and a save button after them.
class ChainForm : public forms::FormWindow {
public:
    // Without a tail there is nothing after the last field, and the chain's next() answers null
    // there; the tests need both cases.
    explicit ChainForm(bool withTail)
    {
        auto *layout = new QVBoxLayout(this);
        // A reference to the pointer, so that the assignment fills the fields array and not a
        // copy.
        for (auto *&e : fields) {
            e = new QLineEdit(this);
            layout->addWidget(e);
        }
        save = new QPushButton(QStringLiteral("保存"), this);
        layout->addWidget(save);
        chainOnEnter({fields[0], fields[1], fields[2], fields[3]});
        if (withTail)
            enterChain().setTail([this] { return save; });
    }
    forms::EnterChain &chain() { return enterChain(); }
    // Counts a worker that waits for `release` before it ends.
    void startCounted(std::shared_ptr<std::atomic<bool>> release)
    {
        // countBusy() has to come before RunWorker(), which takes the options by move. The form
        // then counts as busy for as long as this worker runs.
        WorkerOptions options = QuietWorkerOptions();
        countBusy(options);
        // The flag is captured by value as a shared pointer and the form is not captured at all,
        // so the loop can go on after the form has been deleted.
        RunWorker(this, std::move(options), [release](WorkerContext &) {
            while (!*release)
                QThread::msleep(5);
        });
    }
    QLineEdit *fields[4]{};
    QPushButton *save = nullptr;
};

// A lines editor over items: a name, a code, a lookup picked only, a note and
// one grid of lines; its save posts the name and reads item `tbid` back.
class LinesForm : public forms::LinesEditor {
public:
    LinesForm()
    {
        auto *root = new QVBoxLayout(this);
        Name = new QLineEdit(this);
        Code = new QLineEdit(this);
        Pick = new LookupEdit(this);
        // Read-only here means "picked, not typed": unlike a read-only line edit, this field is
        // still expected to take its turn in the Enter chain.
        Pick->setReadOnly(true);
        Note = new QLineEdit(this);
        // The grid is given the address of this member, so the rows it shows and the rows a test
        // changes through Lines are the same ones.
        Lines = itemTable({{1, QStringLiteral("一")}, {2, QStringLiteral("二")}});
        Grid = forms::makeLineGrid(this, &Lines, QStringLiteral("itemid"), QStringLiteral("Grid"));
        save = new QPushButton(QStringLiteral("保存"), this);
        for (QWidget *w : std::initializer_list<QWidget *>{Name, Code, Pick, Note, Grid, save})
            root->addWidget(w);
        // The grid is left out of the chain: Enter on the note goes straight to the save button.
        chainFields({Name, Code, Pick, Note}, [this] { return save; });
    }
    forms::EnterChain &chain() { return enterChain(); }
    // Starts the save without waiting for it. The two functions put into the request build the
    // body and read the answer; the outcome then reaches afterLinesSave().
    void startSave()
    {
        forms::LinesSaveRequest r;
        // Copied out first, so that the body builder holds a plain string and does not touch the
        // form or its fields when it runs.
        const QString name = Name->text();
        r.buildBody = [name](JsonRequest &body, QString *) {
            body.addString(QStringLiteral("name"), name);
            return true;
        };
        // An empty message means success. The key comes from the server's tbid, so a reply with
        // tbid 5 leads to a read-back of item 5.
        r.readReply = [](const ServerReply &reply) {
            forms::LinesSaveOutcome out;
            out.message = ReplyMessage(reply, QStringLiteral("保存失败！"));
            out.key = reply.text(u"tbid").toInt();
            return out;
        };
        r.reloadView = QStringLiteral("v_item");
        r.keyField = QStringLiteral("itemid");
        r.failedText = QStringLiteral("保存失败！");
        startLinesSave(std::move(r), QStringLiteral("正在保存数据，请稍候......"));
    }
    void reloadColumns()
    {
        reloadLineColumns(QStringLiteral("物品明细"), [this](const std::vector<GridLayoutRow> &) {
            // An open cell edit is put into the table before the columns it belongs to are
            // replaced; otherwise the typed text could be lost with them.
            Grid->commitEdit();
            GridDefinition d;
            d.columns = {forms::listColumn("itemid", "编号", 60), forms::listColumn("name", "名称", 200)};
            Grid->setDefinition(d);
            // Lets a test wait until the new columns are really in place, as they arrive some time
            // after the call.
            ++rebuilt;
        });
    }
    QLineEdit *Name, *Code, *Note;
    LookupEdit *Pick;
    MemTable Lines;
    DataGrid *Grid;
    QPushButton *save;
    int afterCalls = 0;
    int rebuilt = 0;

protected:
    // Runs when the save has ended with the form still open. A failure shows its message and keeps
    // the form and its input; a success hands the row over first and closes afterwards.
    void afterLinesSave(forms::LinesSaveOutcome &outcome) override
    {
        ++afterCalls;
        if (!outcome.message.isEmpty()) {
            ShowMsg(outcome.message);
            return;
        }
        // The false arrives as SavedRecord::modified, marking the row as a new one for whoever
        // receives it.
        handBack(outcome.key, false, outcome);
        // Also serves as a trace: a closed form whose name is still there shows that this code did
        // not run.
        Name->clear();
        accept();
    }
};

// Goes with a table of a single row, so that the page buttons and status texts can only have taken
// 3 and 25 from these members, not from counting rows.
const ReplyMembers threePages{{QStringLiteral("datapage"), 3}, {QStringLiteral("datacount"), 25}};

} // namespace

class TestFormsWindows : public QObject {
    Q_OBJECT
private slots:
    void pagingRequestsAndButtons();
    void deleteWalkListsFailures();
    void deleteWalkFollowsTheShownOrder();
    void deleteActsOnTickedRowsOnly_data();
    void deleteActsOnTickedRowsOnly();
    void deleteWalkRemovesTheAcceptedRows();
    void handBackAfterSaveExit();
    void handBackAfterSaveNew();
    void recordThatDidNotLoadIsNotSaved();
    void planThatCannotBeComposedSendsNothing();
    void reloadWithoutTheRowReadsTheListAgain();
    void listClosedWhileLoading();
    void editorClosedWhileSaving();
    void closeRequestWhileSaving_data();
    void closeRequestWhileSaving();
    void exitQuestion_data();
    void exitQuestion();
    void requiredFieldAndEnter();
    void documentHostCloses();
    void enterChainSkipsFieldsThatTakeNoInput_data();
    void enterChainSkipsFieldsThatTakeNoInput();
    void enterPressesOnlyTheFocusedButton();
    void buttonReachedByEnterLooksFocused_data();
    void buttonReachedByEnterLooksFocused();
    void modalWindowCentredAtItsShownSize_data();
    void modalWindowCentredAtItsShownSize();
    void fixedSizeEditorFitsASmallerScreen();
    void busyHoldsUntilTheWorkerEnds();
    void linesEditorClosedWhileSaving_data();
    void linesEditorClosedWhileSaving();
    void linesEditorEnterSkipsFieldsThatTakeNoInput_data();
    void linesEditorEnterSkipsFieldsThatTakeNoInput();
    void linesEditorColumnSetUpKeepsPendingLines();
    void linesEditorHandsBackTheSavedRow_data();
    void linesEditorHandsBackTheSavedRow();
};

void TestFormsWindows::pagingRequestsAndButtons()
{
    FormsFixture f;
    ItemList list(true);
    f.server.replyData(QStringLiteral("AA_GetPackData/"), itemTable({{1, "a"}}), threePages);
    QVERIFY(showList(list));
    auto req = f.server.lastRequest();
    // Flag 1 asks for one page and flag 0, sent by the "all" button below, for every row.
    QCOMPARE(req.text(QStringLiteral("flag")), QStringLiteral("1"));
    QCOMPARE(req.text(QStringLiteral("curpage")), QStringLiteral("1"));
    QCOMPARE(req.text(QStringLiteral("tablename")), QStringLiteral("v_item"));
    // No sort was given in the spec; the newest key first is what the list asks for by itself.
    QCOMPARE(req.text(QStringLiteral("sort")), QStringLiteral("itemid desc"));
    QCOMPARE(pagingButtons(list.pagingBar), QStringLiteral("--NLA"));
    QCOMPARE(list.pagingBar->StatusPanels[0]->text(), QStringLiteral("总记录：25"));
    QCOMPARE(list.pagingBar->StatusPanels[1]->text(), QStringLiteral("总页数：3"));
    QCOMPARE(list.pagingBar->StatusPanels[2]->text(), QStringLiteral("当前页：1"));

    // The rows depend on each other: every press starts on the page the one before left, 1 to 2,
    // 3, 2, 1 and then all. Reordering them changes the expected page numbers.
    const struct {
        QToolButton *button;
        const char *flag;
        const char *page;
        const char *buttons;
    } presses[] = {
        {list.pagingBar->SpBtNext, "1", "2", "FPNLA"},
        {list.pagingBar->SpBtLast, "1", "3", "FP--A"},
        {list.pagingBar->SpBtPrior, "1", "2", "FPNLA"},
        {list.pagingBar->SpBtFirst, "1", "1", "--NLA"},
        {list.pagingBar->SpBtAll, "0", "1", "-----"},
    };
    for (const auto &p : presses) {
        // One answer per press. It claims three pages even for "all", and the buttons still have
        // to go off, because flag 0 decides there.
        f.server.replyData(QStringLiteral("AA_GetPackData/"), itemTable({{1, "a"}}), threePages);
        QVERIFY(press(list, p.button));
        req = f.server.lastRequest();
        QCOMPARE(req.text(QStringLiteral("flag")), QString::fromLatin1(p.flag));
        QCOMPARE(req.text(QStringLiteral("curpage")), QString::fromLatin1(p.page));
        QCOMPARE(pagingButtons(list.pagingBar), QString::fromLatin1(p.buttons));
    }
    // a disabled button sends nothing
    const int before = f.server.requestCount();
    // "All" was pressed last, so next is disabled. The short wait gives a request sent by mistake
    // time to arrive before the counts are compared.
    list.pagingBar->SpBtNext->click();
    QTest::qWait(50);
    QCOMPARE(f.server.requestCount(), before);
}

void TestFormsWindows::deleteWalkListsFailures()
{
    FormsFixture f;
    ItemList list;
    // Shown top down as 3, 2, 1, so the row numbers 序号1 to 序号3 run against the keys. Row 2 has
    // author 2 and is not the operator's own.
    f.server.replyData(QStringLiteral("AA_GetPackData/"), itemTable({{3, "三", 1}, {2, "二", 2}, {1, "一", 1}}));
    QVERIFY(showList(list));
    // walked from the last row: 1 is refused, 2 is another's, 3 goes
    f.server.reply(QStringLiteral("AA_Delete1/"), {{"msg", "已被引用"}});
    f.server.reply(QStringLiteral("AA_Delete1/"), {{"msg", ""}});
    // Has to be armed before the walk starts, since the result list comes up while the walk's end
    // is being waited for.
    const auto shown = closeNextBillInfo();
    // Connected before StartDelete(), for the same reason as the spies in the helpers above.
    QSignalSpy done(&list, &forms::ListWindow::deleteFinished);
    list.StartDelete({0, 1, 2});
    QVERIFY(done.wait(15000) || done.count() == 1);
    const auto deletes = f.server.requests(QStringLiteral("AA_Delete1/"));
    // Three rows, two requests: the row of another author is refused by the list itself and never
    // reaches the server.
    QCOMPARE(deletes.size(), 2);
    QCOMPARE(deletes[0].text(QStringLiteral("tbname")), QStringLiteral("t_item"));
    QCOMPARE(deletes[0].text(QStringLiteral("condition")), QStringLiteral("itemid=1"));
    QCOMPARE(deletes[1].text(QStringLiteral("condition")), QStringLiteral("itemid=3"));
    // The lines follow the walk, last row first, and the numbers are the places shown before
    // anything was removed, counted from 1. The row that was deleted has no line.
    QCOMPARE(list.LastDeleteLines, (QStringList{QStringLiteral("序号3：已被引用！"), QStringLiteral("序号2：不是您的，不能删除！")}));
    QCOMPARE(*shown, list.LastDeleteLines.join(QLatin1Char('\n')));
    // Only key 3 was accepted; the refused rows keep their order.
    QCOMPARE(names(list.FDM_Master1), (QStringList{QStringLiteral("二"), QStringLiteral("一")}));
}

void TestFormsWindows::deleteWalkFollowsTheShownOrder()
{
    FormsFixture f;
    ItemList list;
    f.server.replyData(QStringLiteral("AA_GetPackData/"), itemTable({{1, "c"}, {2, "a"}, {3, "b"}}));
    QVERIFY(showList(list));
    // shown by name: a (key 2), b (3), c (1); every delete refused
    list.cxGDBTV_M->sortByColumn(0, Qt::AscendingOrder);
    // One standing answer for all three requests. With nothing removed, the rows keep their places
    // and the order of the requests shows the walk alone.
    f.server.replyAlways(QStringLiteral("AA_Delete1/"), FakeReply::json({{"msg", "已被引用"}}));
    closeNextBillInfo();
    QSignalSpy done(&list, &forms::ListWindow::deleteFinished);
    list.StartDelete({0, 1, 2});
    QVERIFY(done.wait(15000) || done.count() == 1);
    const auto deletes = f.server.requests(QStringLiteral("AA_Delete1/"));
    QCOMPARE(deletes.size(), 3);
    // The last row shown is c with key 1, which is the first row of the table; walking the table's
    // order would have started with key 3.
    QCOMPARE(deletes[0].text(QStringLiteral("condition")), QStringLiteral("itemid=1"));
    QCOMPARE(deletes[2].text(QStringLiteral("condition")), QStringLiteral("itemid=2"));
    QCOMPARE(list.LastDeleteLines, (QStringList{QStringLiteral("序号3：已被引用！"), QStringLiteral("序号2：已被引用！"),
                                                QStringLiteral("序号1：已被引用！")}));
}

void TestFormsWindows::deleteActsOnTickedRowsOnly_data()
{
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("sent");
    // The question is asked and answered with yes, and still nothing is sent: focus alone does not
    // choose a row for deletion.
    QTest::newRow("nothing ticked, a row focused") << QList<int>{} << QStringLiteral("是否确定删除？") << QStringList{};
    // The name of a single ticked row is put under the question, so the user sees what goes.
    QTest::newRow("one ticked") << QList<int>{1} << QStringLiteral("是否确定删除？\n\n二") << QStringList{"itemid=2"};
    // Ticked in mixed order, but named as shown: the first three, then dots. The requests run from
    // the bottom row up: keys 4, 1, 2, 3.
    QTest::newRow("four ticked") << QList<int>{3, 0, 2, 1}
                                 << QStringLiteral("是否确定删除？\n\n共 4 条：三、二、一……")
                                 << QStringList{"itemid=4", "itemid=1", "itemid=2", "itemid=3"};
}

void TestFormsWindows::deleteActsOnTickedRowsOnly()
{
    QFETCH(QList<int>, ticked);
    QFETCH(QString, question);
    QFETCH(QStringList, sent);
    FormsFixture f;
    ItemList list;
    f.server.replyData(QStringLiteral("AA_GetPackData/"), itemTable({{3, "三"}, {2, "二"}, {1, "一"}, {4, "四"}}));
    QVERIFY(showList(list));
    // Gives the list a focused row in every case, so that the case without ticks proves the focus
    // is not taken for a choice.
    list.cxGDBTV_M->focusRow(2);
    for (int row : ticked)
        list.cxGDBTV_M->setRowChecked(row, true);
    f.server.replyAlways(QStringLiteral("AA_Delete1/"), FakeReply::json({{"msg", ""}}));
    // The answer must be waiting before the click, because the question is asked inside
    // SpBtDeleteClick().
    f.messages.answerNext(true);
    QSignalSpy done(&list, &forms::ListWindow::deleteFinished);
    list.SpBtDeleteClick();
    // With no row to delete there is no deleteFinished to wait for; a short wait is enough to
    // catch a request sent by mistake.
    if (!sent.isEmpty())
        QVERIFY(done.wait(15000) || done.count() == 1);
    else
        QTest::qWait(50);
    QCOMPARE(f.messages.questionTexts(), QStringList{question});
    QStringList conditions;
    for (const FakeRequest &r : f.server.requests(QStringLiteral("AA_Delete1/")))
        conditions << r.text(QStringLiteral("condition"));
    QCOMPARE(conditions, sent);
    // Each request was accepted, so the table loses exactly as many rows as were sent: four ticked
    // leave 0.
    QCOMPARE(list.FDM_Master1.recordCount(), 4 - int(sent.size()));
}

void TestFormsWindows::deleteWalkRemovesTheAcceptedRows()
{
    // shown by name (a, b, c, d) in another order than the table's; the
    // accepted rows go, whatever place the earlier removals left them in
    FormsFixture f;
    ItemList list;
    f.server.replyData(QStringLiteral("AA_GetPackData/"), itemTable({{1, "c"}, {2, "a"}, {3, "d"}, {4, "b"}}));
    QVERIFY(showList(list));
    list.cxGDBTV_M->sortByColumn(0, Qt::AscendingOrder);
    f.server.reply(QStringLiteral("AA_Delete1/"), {{"msg", ""}});             // d (3)
    f.server.reply(QStringLiteral("AA_Delete1/"), {{"msg", "已被引用"}});     // c (1)
    f.server.reply(QStringLiteral("AA_Delete1/"), {{"msg", ""}});             // a (2)
    closeNextBillInfo();
    QSignalSpy done(&list, &forms::ListWindow::deleteFinished);
    list.StartDelete({0, 1, 2});
    QVERIFY(done.wait(15000) || done.count() == 1);
    QStringList left = names(list.FDM_Master1);
    // Sorted, so that the check is about which rows are left and not about their order in the
    // table.
    left.sort();
    QCOMPARE(left, (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
}

void TestFormsWindows::handBackAfterSaveExit()
{
    FormsFixture f;
    ItemList list;
    f.server.replyData(QStringLiteral("AA_GetPackData/"), itemTable({{3, "三"}, {2, "二"}, {1, "一"}}));
    QVERIFY(showList(list));
    // prepareEditor() with 1 takes the record from the focused row; row 1 is the middle one, key
    // 2.
    list.cxGDBTV_M->focusRow(1);

    ItemEditor ed(&list);
    list.prepareEditor(ed, 1);
    QCOMPARE(ed.RecordId, 2);
    // The editor reads its record from the server again and does not take over the values shown in
    // the list.
    f.server.replyData(QStringLiteral("AA_GetPackData/"), itemTable({{2, "二"}}));
    QVERIFY(showEditor(ed));
    QCOMPARE(f.server.lastRequest().text(QStringLiteral("condition")), QStringLiteral("itemid=2"));
    QCOMPARE(ed.Name->text(), QStringLiteral("二"));

    ed.Name->setText(QStringLiteral("二改"));
    f.server.reply(QStringLiteral("AA_Update1/"), {{"msg", ""}});
    // The read-back after the update. It is this row, not the text typed in the editor, that goes
    // into the list.
    f.server.replyData(QStringLiteral("AA_GetPackData/"), itemTable({{2, "二改"}}));
    QSignalSpy handed(&ed, &forms::RecordEditor::recordSaved);
    QVERIFY(clickSave(ed, ed.BitBtn2));
    QCOMPARE(handed.count(), 1);
    // saveFinished may come before the window has closed, so the check is repeated for a while.
    QTRY_VERIFY(!ed.isVisible());
    QCOMPARE(ed.result(), int(QDialog::Accepted));
    // The row is replaced where it stands; 二改 stays between its neighbours and is not appended.
    QCOMPARE(names(list.FDM_Master1), (QStringList{QStringLiteral("三"), QStringLiteral("二改"), QStringLiteral("一")}));
    QCOMPARE(list.focusedKey(), 2);
}

void TestFormsWindows::handBackAfterSaveNew()
{
    FormsFixture f;
    ItemList list;
    f.server.replyData(QStringLiteral("AA_GetPackData/"), itemTable({{2, "二"}}));
    QVERIFY(showList(list));

    // opened to modify row 2; 保存新增 stores a new record
    ItemEditor ed(&list);
    list.prepareEditor(ed, 1);
    f.server.replyData(QStringLiteral("AA_GetPackData/"), itemTable({{2, "二"}}));
    QVERIFY(showEditor(ed));
    ed.Name->setText(QStringLiteral("新一"));
    // mytbid is the key the server gave the new record; the read-back for key 9 is queued behind
    // it.
    f.server.reply(QStringLiteral("AA_Insert1/"), {{"msg", ""}, {"mytbid", 9}});
    f.server.replyData(QStringLiteral("AA_GetPackData/"), itemTable({{9, "新一"}}));
    QVERIFY(clickSave(ed, ed.BitBtn1));
    QVERIFY(ed.isVisible());
    // The editor opened to modify row 2 has turned into one for a new record. If RecordId stayed
    // at 2, the next save could write over that row.
    QCOMPARE(ed.IsModify, 0);
    QCOMPARE(ed.RecordId, 0);
    QVERIFY(ed.Name->text().isEmpty());
    // Row 二 keeps its old name although the editor was opened on it, and the new record is added
    // below.
    QCOMPARE(names(list.FDM_Master1), (QStringList{QStringLiteral("二"), QStringLiteral("新一")}));

    // and every later save inserts, 保存退出 included
    ed.Name->setText(QStringLiteral("新二"));
    f.server.reply(QStringLiteral("AA_Insert1/"), {{"msg", ""}, {"mytbid", 10}});
    f.server.replyData(QStringLiteral("AA_GetPackData/"), itemTable({{10, "新二"}}));
    QVERIFY(clickSave(ed, ed.BitBtn2));
    QTRY_VERIFY(!ed.isVisible());
    QCOMPARE(f.server.requests(QStringLiteral("AA_Insert1/")).size(), 2);
    // Neither save may touch the record that the editor was first opened for.
    QVERIFY(f.server.requests(QStringLiteral("AA_Update1/")).isEmpty());
    QCOMPARE(names(list.FDM_Master1), (QStringList{QStringLiteral("二"), QStringLiteral("新一"), QStringLiteral("新二")}));
    // The focus moves to the record saved last, so the user finds it at once.
    QCOMPARE(list.focusedKey(), 10);
}

void TestFormsWindows::recordThatDidNotLoadIsNotSaved()
{
    FormsFixture f;
    ItemEditor ed;
    // Set by hand, as there is no list here to prepare the editor: modify the record with key 2.
    ed.IsModify = 1;
    ed.RecordId = 2;
    // the record is gone (or the read failed): nothing to compare a change with
    f.server.replyData(QStringLiteral("AA_GetPackData/"), itemTable({}));
    QVERIFY(showEditor(ed));
    QVERIFY(ed.loadFailed());
    // Repeated for a while, because the message may come up after loadFinished.
    QTRY_COMPARE(f.messages.infoTexts(), QStringList{forms::RecordLoadFailedText});
    QVERIFY(!ed.BitBtn1->isEnabled() && !ed.BitBtn2->isEnabled());
    ed.Name->setText(QStringLiteral("新"));
    const int before = f.server.requestCount();
    // Called directly, since a click on the disabled button would do nothing. This proves that the
    // save itself refuses, not just the button.
    ed.BitBtn2Click();
    QTest::qWait(50);
    QCOMPARE(f.server.requestCount(), before);
    QVERIFY(ed.isVisible());
}

void TestFormsWindows::planThatCannotBeComposedSendsNothing()
{
    FormsFixture f;
    ItemEditor ed;
    // An empty answer is normal for a new record and does not block saving, unlike in the test for
    // an existing record above.
    f.server.replyData(QStringLiteral("AA_GetPackData/"), itemTable({}));
    QVERIFY(showEditor(ed));
    ed.Name->setText(QStringLiteral("新"));
    // Set after the load, so that composing the save is the one thing that goes wrong.
    ed.failPlan = true;
    QSignalSpy handed(&ed, &forms::RecordEditor::recordSaved);
    const int before = f.server.requestCount();
    ed.BitBtn2Click();
    QTest::qWait(50);
    QCOMPARE(f.server.requestCount(), before);
    QCOMPARE(handed.count(), 0);
    // The exception's text is added behind the fixed prefix. The exception must not leave the
    // slot, as Qt does not support exceptions passing through its event handling.
    QCOMPARE(f.messages.infoTexts().last(), QStringLiteral("保存失败：number out of range"));
    QVERIFY(ed.isVisible());
}

void TestFormsWindows::reloadWithoutTheRowReadsTheListAgain()
{
    FormsFixture f;
    ItemList list;
    f.server.replyData(QStringLiteral("AA_GetPackData/"), itemTable({{2, "二"}}));
    QVERIFY(showList(list));
    {
        // The inner block ends the editor's life before the final checks, so they see the list on
        // its own.
        ItemEditor ed(&list);
        list.prepareEditor(ed, 1);
        f.server.replyData(QStringLiteral("AA_GetPackData/"), itemTable({{2, "二"}}));
        QVERIFY(showEditor(ed));
        ed.Name->setText(QStringLiteral("二改"));
        f.server.reply(QStringLiteral("AA_Update1/"), {{"msg", ""}});
        // the reload comes back empty: nothing is written into the list's row,
        // the list reads itself again instead (both answers queued up front,
        // the second read may start as soon as the editor closes)
        f.server.replyData(QStringLiteral("AA_GetPackData/"), itemTable({}));
        f.server.replyData(QStringLiteral("AA_GetPackData/"), itemTable({{2, "二改"}}));
        // Created after the first load, so a count of 1 means the list has read itself a second
        // time.
        QSignalSpy loaded(&list, &forms::ListWindow::loadFinished);
        QVERIFY(clickSave(ed, ed.BitBtn2));
        QTRY_VERIFY(!ed.isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 15000);
    }
    QCOMPARE(names(list.FDM_Master1), QStringList{QStringLiteral("二改")});
    // The four reads are the list's first, the editor's, the empty read-back after the save and
    // the list's second.
    QCOMPARE(f.server.requests(QStringLiteral("AA_GetPackData/")).size(), 4);
}

void TestFormsWindows::listClosedWhileLoading()
{
    FormsFixture f;
    // On the heap, because the second half of the test deletes a list while its load is running.
    auto *list = new ItemList;
    QPointer<ItemList> alive(list);
    f.server.reply(QStringLiteral("AA_GetPackData/"),
                   FakeReply::json({{"msg", ""}, {"datacontent", FakeServer::dataContent(itemTable({{1, "一"}}))}}).delayed(400));
    list->show();
    // Makes sure that the request is on its way; closing before it was sent would test something
    // else.
    QVERIFY(f.server.waitForRequests(1));
    list->reject();
    // The table is closed together with the window, at once and not when the answer arrives.
    QVERIFY(!list->FDM_Master1.isOpen());
    // the answer comes after the close: nothing is put into the closed window
    QTest::qWait(700);
    // Closing does not delete this list; without that, the check on its table below would read a
    // dead object.
    QVERIFY(alive);
    QVERIFY(!list->FDM_Master1.isOpen());
    delete list;
    // and a window destroyed mid-load is never touched
    list = new ItemList;
    f.server.reply(QStringLiteral("AA_GetPackData/"),
                   FakeReply::json({{"msg", ""}, {"datacontent", FakeServer::dataContent(itemTable({{1, "一"}}))}}).delayed(400));
    list->show();
    // The server counts on from the first list, so this list's request is the second one.
    QVERIFY(f.server.waitForRequests(2));
    delete list;
    // Longer than the 400 ms of the answer. There is nothing to compare here: a late access to the
    // deleted window would show as a crash.
    QTest::qWait(700);
}

void TestFormsWindows::editorClosedWhileSaving()
{
    FormsFixture f;
    ItemList list;
    ItemEditor *ed = nullptr;
    QVERIFY(startHeldSave(f, list, ed));
    // The list is the parent of the editor; deleting the editor here takes it out of the list's
    // children, so it is not deleted twice.
    delete ed;
    // Covers the 400 ms of the insert's answer and leaves time for a read-back behind it.
    QTest::qWait(800);
    // the closed editor hands nothing back
    QCOMPARE(names(list.FDM_Master1), QStringList{QStringLiteral("二")});
}

void TestFormsWindows::closeRequestWhileSaving_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("title bar's cross") << false;
    QTest::newRow("Esc") << true;
}

void TestFormsWindows::closeRequestWhileSaving()
{
    // the editor stays until the answer, hands the row back, then closes
    QFETCH(bool, escape);
    FormsFixture f;
    ItemList list;
    ItemEditor *ed = nullptr;
    QVERIFY(startHeldSave(f, list, ed));
    QPointer<ItemEditor> alive(ed);
    // Connected while the answer is still held back, so the end of the save cannot be missed.
    QSignalSpy saved(ed, &forms::RecordEditor::saveFinished);
    if (escape) {
        ed->reject();
    } else {
        // Sent by hand instead of calling close(), so that the event can be asked afterwards
        // whether the window accepted it.
        QCloseEvent close;
        QApplication::sendEvent(ed, &close);
        QVERIFY(!close.isAccepted());
    }
    QVERIFY(ed->isVisible());
    QVERIFY(saved.wait(15000) || saved.count() == 1);
    // Either outcome is fine: the editor has been deleted on closing, or it is still there but
    // hidden.
    QTRY_VERIFY(!alive || !alive->isVisible());
    // In contrast to the deleted editor in the test before, the one asked to close still delivers
    // its row.
    QCOMPARE(names(list.FDM_Master1), (QStringList{QStringLiteral("二"), QStringLiteral("新")}));
    // Deleting a null pointer does nothing, so this also holds when the editor is already gone.
    delete alive.data();
}

void TestFormsWindows::exitQuestion_data()
{
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("updates");

    QTest::newRow("unchanged: no question") << false << false << 0 << 0;
    // Answering no throws the change away: the window closes and no update is sent.
    QTest::newRow("changed, no: closes unsaved") << true << false << 1 << 0;
    QTest::newRow("changed, yes: saves and closes") << true << true << 1 << 1;
}

void TestFormsWindows::exitQuestion()
{
    QFETCH(bool, changed);
    QFETCH(bool, answer);
    QFETCH(int, questions);
    QFETCH(int, updates);

    FormsFixture f;
    ItemList list;
    f.server.replyData(QStringLiteral("AA_GetPackData/"), itemTable({{2, "二"}}));
    QVERIFY(showList(list));
    ItemEditor ed(&list);
    list.prepareEditor(ed, 1);
    f.server.replyData(QStringLiteral("AA_GetPackData/"), itemTable({{2, "二"}}));
    QVERIFY(showEditor(ed));
    if (changed)
        ed.Name->setText(QStringLiteral("二改"));
    // The answers here and below are queued in every case; where no question is asked or no update
    // sent, they simply stay unused.
    f.messages.answerNext(answer);
    f.server.reply(QStringLiteral("AA_Update1/"), {{"msg", ""}});
    f.server.replyData(QStringLiteral("AA_GetPackData/"), itemTable({{2, "二改"}}));
    ed.BitBtn3->click();
    QTRY_VERIFY(!ed.isVisible());
    QCOMPARE(f.messages.questionTexts().size(), questions);
    // first() needs at least one entry, so the text is compared only in the rows that expect a
    // question.
    if (questions)
        QCOMPARE(f.messages.questionTexts().first(), QStringLiteral("当前数据已更改，是否保存？"));
    QCOMPARE(f.server.requests(QStringLiteral("AA_Update1/")).size(), updates);
    // The list shows the new name only where an update went out; otherwise it keeps the row as
    // read.
    QCOMPARE(names(list.FDM_Master1).first(), updates ? QStringLiteral("二改") : QStringLiteral("二"));
}

void TestFormsWindows::requiredFieldAndEnter()
{
    FormsFixture f;
    ItemEditor ed;
    f.server.replyData(QStringLiteral("AA_GetPackData/"), itemTable({}));
    QVERIFY(showEditor(ed));
    const int before = f.server.requestCount();
    ed.BitBtn2->click();
    // validate() passes 名称： with its colon, and the message comes without it.
    QCOMPARE(f.messages.infoTexts(), QStringList{QStringLiteral("名称不能为空，请重新输入！")});
    // The empty field stops the save before anything is sent, so no answer had to be queued for
    // it.
    QCOMPARE(f.server.requestCount(), before);
    QVERIFY(ed.isVisible());

    // QApplication::focusWidget() answers for the active window, so the editor has to be active
    // for the focus check below.
    ed.activateWindow();
    ed.Name->setFocus();
    QTest::keyClick(ed.Name, Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(ed.Code));
    // Enter never presses a save button
    QCOMPARE(f.server.requestCount(), before);
}

void TestFormsWindows::documentHostCloses()
{
    FormsFixture f;
    QMdiArea area;
    area.resize(1200, 800);
    // On the heap, since the sub window takes ownership of it and deletes it with itself.
    auto *list = new ItemList;
    // The spy lives on the stack and keeps its count after the list is gone, so it can be read at
    // the end.
    QSignalSpy closed(list, &forms::FormWindow::formClosed);
    f.server.replyData(QStringLiteral("AA_GetPackData/"), itemTable({{1, "一"}}));
    QSignalSpy loaded(list, &forms::ListWindow::loadFinished);
    QMdiSubWindow *sub = area.addSubWindow(list);
    // Makes closing the sub window delete it, which the guarded pointer below then shows by
    // becoming null.
    sub->setAttribute(Qt::WA_DeleteOnClose, true);
    QPointer<QMdiSubWindow> host(sub);
    area.show();
    sub->showMaximized();
    QVERIFY(loaded.wait(15000) || loaded.count() == 1);
    // The list recognises by itself that it sits in a document area rather than standing as a
    // dialog.
    QVERIFY(list->isDocument());
    QVERIFY(list->FDM_Master1.isOpen());
    // 退出 closes the document, not just the dialog inside it
    list->SpBtClose->click();
    QTRY_VERIFY(!host);
    // Exactly one signal, although both the list and the window around it are closed.
    QCOMPARE(closed.count(), 1);
}

// The slots defined below still run: moc builds its calls from the class declaration above, and it
// makes no difference where in the file the bodies stand.
QTEST_MAIN(TestFormsWindows)
#include "test_forms_windows.moc"

void TestFormsWindows::enterChainSkipsFieldsThatTakeNoInput_data()
{
    QTest::addColumn<QString>("unusable"); // per field after the first: '-' usable, 'd' disabled, 'h' hidden, 'r' read-only
    QTest::addColumn<bool>("tail");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("expected"); // field index, 4 the save button, -1 Enter goes through

    QTest::newRow("next usable field") << "---" << true << 0 << 1;
    QTest::newRow("over a disabled one") << "d--" << true << 0 << 2;
    QTest::newRow("over a hidden one") << "h--" << true << 0 << 2;
    QTest::newRow("over a read-only one") << "r--" << true << 0 << 2;
    // Three different reasons in a row, so the walk has to test every field again and not just
    // skip a single one.
    QTest::newRow("over all three to the button") << "drh" << true << 0 << 4;
    QTest::newRow("last field to the button") << "---" << true << 3 << 4;
    // From field 1 both later fields are disabled and there is no tail, so next() has nothing to
    // offer.
    QTest::newRow("no button: Enter goes through") << "-dd" << false << 1 << -1;
}

void TestFormsWindows::enterChainSkipsFieldsThatTakeNoInput()
{
    QFETCH(QString, unusable);
    QFETCH(bool, tail);
    QFETCH(int, from);
    QFETCH(int, expected);
    ChainForm form(tail);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    for (int i = 0; i < 3; ++i) {
        // Shifted by one: the first letter describes field 1, and field 0 stays usable in every
        // row.
        QLineEdit *e = form.fields[i + 1];
        switch (unusable.at(i).toLatin1()) {
        case 'd': e->setEnabled(false); break;
        case 'h': e->hide(); break;
        case 'r': e->setReadOnly(true); break;
        default: break;
        }
    }
    // Turns the number of the test row into a widget: -1 is null, 4 the save button, anything else
    // a field.
    QWidget *want = expected < 0 ? nullptr : expected == 4 ? static_cast<QWidget *>(form.save) : form.fields[expected];
    QCOMPARE(form.chain().next(form.fields[from]), want);

    // the key itself moves the focus there and never presses the button;
    // let through, it presses nothing either (no button is a default)
    int clicks = 0;
    QObject::connect(form.save, &QPushButton::clicked, [&] { ++clicks; });
    form.activateWindow();
    form.fields[from]->setFocus();
    // The key must go to a field that really has the focus, so this waits until the window system
    // has made the form active.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(form.fields[from]));
    QTest::keyClick(form.fields[from], Qt::Key_Return);
    // When Enter goes through there is no target to check; only the count of clicks below applies
    // then.
    if (want)
        QTRY_COMPARE(QApplication::focusWidget(), want);
    QCOMPARE(clicks, 0);
}

// A button that is no auto-default: Enter in the last field only moves to
// it, Enter on it presses it.
void TestFormsWindows::enterPressesOnlyTheFocusedButton()
{
    ChainForm form(true);
    // Takes away the dialog's own habit of pressing an auto-default button on Enter, so that a
    // press seen here comes from the form's handling.
    form.save->setAutoDefault(false);
    int clicks = 0;
    QObject::connect(form.save, &QPushButton::clicked, [&] { ++clicks; });
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    form.fields[3]->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(form.fields[3]));
    QTest::keyClick(form.fields[3], Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(form.save));
    QCOMPARE(clicks, 0);
    // Exactly one press: a key handled both by the button and by the form would count as two.
    QTest::keyClick(form.save, Qt::Key_Return);
    QCOMPARE(clicks, 1);
    // The Enter key of the number pad has a key code of its own and is expected to act the same.
    QTest::keyClick(form.save, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(clicks, 2);
}

void TestFormsWindows::buttonReachedByEnterLooksFocused_data()
{
    QTest::addColumn<bool>("flat");
    QTest::newRow("a window of the style's own look") << false;
    QTest::newRow("a flat-styled window") << true;
}

// The Enter walk ends on a button that the next Enter presses: it must not
// look like the others.
void TestFormsWindows::buttonReachedByEnterLooksFocused()
{
    QFETCH(bool, flat);
    ChainForm form(true);
    if (flat)
        forms::styleFlatDialog(&form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    form.fields[3]->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(form.fields[3]));
    // Taken while the last field has the focus, as the picture to compare with.
    const QImage plain = form.save->grab().toImage();
    QTest::keyClick(form.fields[3], Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(form.save));
    SaveScreenshot(&form, flat ? QStringLiteral("forms_enter_on_button_flat.png") : QStringLiteral("forms_enter_on_button.png"));
    const QImage focused = form.save->grab().toImage();
    QVERIFY(focused != plain);
    if (flat) {
        // the flat look draws its own frame in the focus colour all round the
        // button, not the style's mark
        auto framePixels = [](const QImage &image) {
            int n = 0;
            // Counts the pixels in the focus line's colour. The mask leaves the alpha byte out of
            // the comparison.
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    n += (image.pixel(x, y) & RGB_MASK) == style::colour::ButtonFocusLine;
            return n;
        };
        // The colour must not occur in the unfocused button, or the count after it would prove
        // nothing.
        QCOMPARE(framePixels(plain), 0);
        // A frame one pixel wide has 2 * (w + h) - 4 pixels: on a button of 80 by 30 that is 216,
        // below the 220 wanted here, so the frame has to be thicker than that.
        QVERIFY2(framePixels(focused) >= 2 * (focused.width() + focused.height()),
                 qPrintable(QString::number(framePixels(focused))));
    }
}

// A modal window sized on its first show (to the main window, or to its
// least size) opens centred on its owner at that size, just where a dialog
// made at that size opens.
void TestFormsWindows::modalWindowCentredAtItsShownSize_data()
{
    QTest::addColumn<bool>("toMain");
    QTest::addColumn<QSize>("shown");
    // Three quarters of the 600 by 400 set below give 450 by 300.
    QTest::newRow("three quarters of the main window") << true << QSize(450, 300);
    QTest::newRow("its least size") << false << QSize(380, 260);
}

void TestFormsWindows::modalWindowCentredAtItsShownSize()
{
    QFETCH(bool, toMain);
    QFETCH(QSize, shown);
    class SizedOnShow : public forms::FormWindow {
    public:
        SizedOnShow(QWidget *owner, bool toMain) : FormWindow(owner)
        {
            // Set before the first show, which is when the window takes its final size.
            sizeToMainOnShow = toMain;
            // In the first case the least size is below 450 by 300 and must not matter; in the
            // second it alone decides.
            leastSize = toMain ? QSize(300, 200) : QSize(380, 260);
            // Smaller than both expected sizes, so the window has to change size on showing.
            // Centring it by this size would put it in the wrong place.
            resize(200, 120);
        }
    };
    SessionSnapshot session;
    // Differs from the 720 by 540 of the widget below on purpose: a size taken from the widget
    // would come out as 540 by 405 and fail.
    EditSession().MainClientWidth = 600;
    EditSession().MainClientHeight = 400;
    QWidget main;
    main.setGeometry(20, 30, 720, 540);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QRect expected;
    {
        // The reference: an ordinary dialog already at the final size, placed by the toolkit
        // itself. It is gone again before the form is shown.
        QDialog made(&main);
        made.resize(shown);
        made.show();
        QVERIFY(QTest::qWaitForWindowExposed(&made));
        expected = made.frameGeometry();
    }
    SizedOnShow form(&main, toMain);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.size(), shown);
    // Compares the frames, not the contents, so position and border both have to agree.
    QCOMPARE(form.frameGeometry(), expected);
}

// An editor of a fixed design size taller than the screen gives way down to
// what its fields need, so its frame stays on the screen.
void TestFormsWindows::fixedSizeEditorFitsASmallerScreen()
{
    FormsFixture f;
    ItemEditor editor;
    const QRect room = editor.screen()->availableGeometry();
    // Only the height is too large, by 40; the width fits with 100 to spare and has to stay as it
    // is.
    editor.resize(room.width() - 100, room.height() + 40);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QTRY_VERIFY(!editor.isBusy());
    // Read after showing, since the native window and its frame exist only from then on.
    QMargins frame = editor.windowHandle()->frameMargins();
    if (frame.isNull())
        frame = QMargins(8, 32, 8, 8); // no window manager: the frame the fit assumes
    // geometry() leaves the frame out, so it is added before asking whether the window lies within
    // the screen.
    QVERIFY2(
        room.contains(editor.geometry().marginsAdded(frame)),
        qPrintable(QStringLiteral("%1x%2 at %3,%4").arg(editor.width()).arg(editor.height()).arg(editor.x()).arg(editor.y())));
    QCOMPARE(editor.width(), room.width() - 100);
    // Giving way has a limit: the height may not fall below what the layout needs for its fields.
    QVERIFY(editor.height() >= editor.minimumSizeHint().height());
    // still of a fixed size, the one it fits at
    QCOMPARE(editor.minimumSize(), editor.maximumSize());
}

void TestFormsWindows::busyHoldsUntilTheWorkerEnds()
{
    FormsFixture f;
    // Shared with the workers, which may still read it after the form, and in the second half with
    // the form already deleted.
    auto release = std::make_shared<std::atomic<bool>>(false);
    {
        ChainForm form(true);
        form.show();
        QVERIFY(!form.isBusy());
        // Two workers at once: the form has to count them, as a plain flag would be cleared by the
        // first one to end.
        form.startCounted(release);
        form.startCounted(release);
        QVERIFY(form.isBusy());
        // Lets the event loop run, so that an early end of the busy state would have time to show.
        QTest::qWait(50);
        QVERIFY(form.isBusy());
        *release = true;
        // Waits for both workers to end before the flag is set back to false; a worker still in
        // its loop would otherwise go on waiting.
        QTRY_VERIFY(!form.isBusy());
    }
    // a window gone while its worker runs is not touched when the worker ends
    *release = false;
    auto *form = new ChainForm(true);
    form->show();
    form->startCounted(release);
    // Deleted while the worker still waits for the flag, which is set only afterwards, so its end
    // is certain to come after the form's.
    delete form;
    *release = true;
    QTest::qWait(100);
}

void TestFormsWindows::linesEditorClosedWhileSaving_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::newRow("closed") << false;
    QTest::newRow("destroyed") << true;
}

void TestFormsWindows::linesEditorClosedWhileSaving()
{
    QFETCH(bool, destroy);
    FormsFixture f;
    auto *ed = new LinesForm;
    QPointer<LinesForm> alive(ed);
    int handed = 0;
    // The connection ends with this object. It is declared after the counter and so destroyed
    // before it, and the lambda cannot reach a counter that is gone.
    QObject context;
    QObject::connect(ed, &forms::LinesEditor::recordSaved, &context, [&] { ++handed; });
    ed->show();
    QVERIFY(QTest::qWaitForWindowExposed(ed));
    ed->Name->setText(QStringLiteral("新"));
    f.server.reply(QStringLiteral("AA_EditMulit/"), FakeReply::json({{"msg", ""}, {"tbid", 5}}).delayed(400));
    f.server.replyData(QStringLiteral("AA_GetPackData/"), itemTable({{5, QStringLiteral("新")}}));
    ed->startSave();
    // True as soon as startSave() returns, without waiting for the request to go out.
    QVERIFY(ed->isSaving());
    // 退出 and Esc wait for the save
    ed->reject();
    QVERIFY(ed->isVisible());
    // This form reads nothing when shown, so the first request is the save itself.
    QVERIFY(f.server.waitForRequests(1));
    if (destroy) {
        delete ed;
    } else {
        // done() closes the form at once, where reject() above waited for the save. The cast only
        // chooses through which class it is called; being virtual, it still runs an override.
        static_cast<QDialog *>(ed)->done(QDialog::Rejected);
        QVERIFY(!ed->isVisible());
    }
    // Longer than the 400 ms of the answer, with time left for the read-back behind it.
    QTest::qWait(900);
    QCOMPARE(handed, 0);
    QVERIFY(f.messages.infoTexts().isEmpty());
    if (!destroy) {
        QVERIFY(alive);
        // The outcome is dropped for a closed form: no hand-back, no message and no call of
        // afterLinesSave().
        QCOMPARE(alive->afterCalls, 0);
        QCOMPARE(alive->Name->text(), QStringLiteral("新"));
        QTRY_VERIFY(!alive->isSaving());
        // The save's end still has to be booked on a closed form, or it would count as busy for
        // good.
        QCOMPARE(alive->busyCount(), 0);
        delete alive.data();
    }
}

void TestFormsWindows::linesEditorEnterSkipsFieldsThatTakeNoInput_data()
{
    QTest::addColumn<QString>("state"); // code, lookup, note: '-' usable, 'd' disabled, 'h' hidden, 'r' read-only
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("expected"); // 0 name, 1 code, 2 lookup, 3 note, 4 the save button

    QTest::newRow("in order") << "---" << 0 << 1;
    QTest::newRow("over a disabled code") << "d--" << 0 << 2;
    // The lookup is read-only in every row and still comes next after the code.
    QTest::newRow("a picked-only lookup takes Enter") << "---" << 1 << 2;
    QTest::newRow("over a disabled lookup") << "-d-" << 1 << 3;
    QTest::newRow("over a hidden lookup") << "-h-" << 1 << 3;
    // The same read-only state on an ordinary field makes the chain pass over it.
    QTest::newRow("over a read-only note to the button") << "--r" << 2 << 4;
    QTest::newRow("over everything to the button") << "ddd" << 0 << 4;
}

void TestFormsWindows::linesEditorEnterSkipsFieldsThatTakeNoInput()
{
    QFETCH(QString, state);
    QFETCH(int, from);
    QFETCH(int, expected);
    FormsFixture f;
    LinesForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // In the order of the numbers used by the test rows, so that from and expected serve directly
    // as an index.
    QWidget *const fields[] = {form.Name, form.Code, form.Pick, form.Note, form.save};
    for (int i = 0; i < 3; ++i) {
        QWidget *w = fields[i + 1];
        switch (state.at(i).toLatin1()) {
        case 'd': w->setEnabled(false); break;
        case 'h': w->hide(); break;
        // The rows use 'r' for the note alone, which is a line edit, so the cast fits.
        case 'r': static_cast<QLineEdit *>(w)->setReadOnly(true); break;
        default: break;
        }
    }
    // Asks the chain directly first; the key press below then shows that the form really uses this
    // answer.
    QCOMPARE(form.chain().next(fields[from]), fields[expected]);
    int clicks = 0;
    QObject::connect(form.save, &QPushButton::clicked, [&] { ++clicks; });
    form.activateWindow();
    fields[from]->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), fields[from]);
    QTest::keyClick(fields[from], Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), fields[expected]);
    QCOMPARE(clicks, 0);
}

void TestFormsWindows::linesEditorColumnSetUpKeepsPendingLines()
{
    FormsFixture f;
    LinesForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // a line changed and one added, neither saved
    form.Lines.setValue(0, 1, QStringLiteral("一改"));
    // The new line gets place 2, behind the two the form was made with.
    form.Lines.append();
    form.Lines.setValue(2, 0, 3);
    form.Lines.setValue(2, 1, QStringLiteral("三"));
    form.Lines.post();
    // Removes 二, so the added line moves up from place 2 to 1, where the checks below look for it.
    form.Lines.deleteRow(1);
    form.reloadColumns();
    QTRY_COMPARE(form.rebuilt, 1);
    // The counter must come back to 0 after the columns are set, or the form would stay busy.
    QTRY_COMPARE(form.busyCount(), 0);
    QCOMPARE(form.Grid->visibleColumns().size(), size_t(2));
    QCOMPARE(names(form.Lines), (QStringList{QStringLiteral("一改"), QStringLiteral("三")}));
    // The state matters as much as the text: a table loaded anew or merged would show unchanged
    // rows, and the next save would have nothing to send.
    QCOMPARE(form.Lines.rowState(0), RowState::Modified);
    QCOMPARE(form.Lines.rowState(1), RowState::Inserted);
    // The grid still finds the lines by key after its definition was replaced: key 1 at place 0,
    // key 3 at place 1.
    QCOMPARE(form.Grid->rowOfKey(1), 0);
    QCOMPARE(form.Grid->rowOfKey(3), 1);
}

void TestFormsWindows::linesEditorHandsBackTheSavedRow_data()
{
    QTest::addColumn<int>("readBack"); // the item the read-back holds, 0 none
    QTest::addColumn<bool>("withRow");
    QTest::newRow("the saved row") << 5 << true;
    // Key 5 was saved but row 6 came back; handing that over would put a wrong row under key 5.
    QTest::newRow("another row: none handed") << 6 << false;
    QTest::newRow("nothing read back") << 0 << false;
}

void TestFormsWindows::linesEditorHandsBackTheSavedRow()
{
    QFETCH(int, readBack);
    QFETCH(bool, withRow);
    FormsFixture f;
    LinesForm form;
    QSignalSpy saved(&form, &forms::LinesEditor::recordSaved);
    QSignalSpy finished(&form, &forms::LinesEditor::saveFinished);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.Name->setText(QStringLiteral("新"));
    f.server.reply(QStringLiteral("AA_EditMulit/"), {{"msg", ""}, {"tbid", 5}});
    f.server.replyData(QStringLiteral("AA_GetPackData/"),
                       readBack ? itemTable({{readBack, QStringLiteral("新")}}) : itemTable({}));
    form.startSave();
    QVERIFY(finished.wait(15000) || finished.count() == 1);
    // An empty text in saveFinished stands for a save without error, and that holds even if the
    // read-back brought no usable row.
    QCOMPARE(finished.first().first().toString(), QString());
    QCOMPARE(f.server.requests(QStringLiteral("AA_EditMulit/")).size(), 1);
    // The hand-back happens once in every case, with or without a row, so the receiver learns of
    // the save either way.
    QCOMPARE(saved.count(), 1);
    const auto record = saved.first().first().value<forms::SavedRecord>();
    // Taken from the save's own answer and not from the row read back; it is 5 even where row 6
    // came.
    QCOMPARE(record.key, qint64(5));
    QVERIFY(!record.modified);
    // isOpen() is asked first, so the rows are counted only in a table that is open.
    QCOMPARE(record.row.isOpen() && record.row.recordCount() == 1, withRow);
    if (withRow)
        QCOMPARE(names(record.row), QStringList{QStringLiteral("新")});
    // Closed by accept() in afterLinesSave(), after the record was handed over.
    QVERIFY(!form.isVisible());
}
