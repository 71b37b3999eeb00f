// The three editors on the lines-editor base (contract, shipment, batch
// plans) the way an operator meets them, against the scripted server: where
// the focus is after a load and after a save that stored nothing, a line
// grid walked past its last cell, and a close request while a save is on
// its way.
#include "contracts/pact_edit.h"
#include "core/account_settings.h"
#include "core/globals.h"
#include "core/message_capture.h"
#include "followups/project_batch.h"
#include "followups/sale_edit.h"
#include "platform/grid/currency_edit.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_layout_row.h"
#include "tests/support/fake_server.h"
#include "tests/support/temp_app_dir.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// Test data rows carry this as an int column and each test casts it back with Editor(editorKind),
// so the order of the values has no meaning of its own.
enum class Editor { Contract, Shipment, Plans };

// A shipment editor with a 退出 of its own that closes without the base's
// reject, the way a window may write one.
class OwnExitSale : public TFrm_AA_PactSale1 {
public:
    // Goes straight to FormWindow's version, so whatever the classes in between do in reject() is
    // skipped. The close-while-saving row that uses this class therefore passes only if the
    // refusal to close does not depend on their reject().
    void reject() override { forms::FormWindow::reject(); }
};

// Wraps a table the way the scripted server answers a successful query: an empty msg, with the
// rows packed under datacontent. A reply without datacontent stands for "nothing found".
FakeReply rows(const MemTable &t)
{
    return FakeReply::json({{"msg", ""}, {"datacontent", FakeServer::dataContent(t)}});
}

// Makes one grid column per field, in the given order, with the field name doubling as its
// caption. The order matters: the walk test takes the last field listed as the last cell of the
// line.
std::vector<GridLayoutRow> layoutOf(const QStringList &fields)
{
    std::vector<GridLayoutRow> out(size_t(fields.size()));
    for (int i = 0; i < fields.size(); ++i) {
        out[size_t(i)].s_truecolname = fields[i];
        out[size_t(i)].m_colcaption = fields[i];
    }
    return out;
}

// One product line of a new contract.
MemTable goodsLines()
{
    MemTable t;
    t.setColumns({ColumnDef(QStringLiteral("pactgoodsid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("pactid"), FieldType::Int32), ColumnDef(QStringLiteral("goodsid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("qty"), FieldType::Double), ColumnDef(QStringLiteral("price"), FieldType::Double),
                  ColumnDef(QStringLiteral("amt"), FieldType::Double),
                  ColumnDef(QStringLiteral("by_goodsno"), FieldType::WideString, 50)});
    // The raw setters address a column by its position in the list above, so inserting a column
    // there shifts the indexes below. Index 1, pactid, stays unset because the contract is still
    // new.
    const int s = t.appendRawRow();
    t.setIntRaw(s, 0, 11);
    t.setIntRaw(s, 2, 3);
    t.setFloatRaw(s, 3, 2);
    t.setFloatRaw(s, 4, 10);
    // Kept consistent with the two values before it: qty 2 times price 10 gives amt 20.
    t.setFloatRaw(s, 5, 20);
    t.setTextRaw(s, 6, QStringLiteral("P-3"));
    t.first();
    return t;
}

// One link to sub-contract 9.
MemTable referLines()
{
    MemTable t;
    t.setColumns({ColumnDef(QStringLiteral("pactreferid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("pactid"), FieldType::Int32), ColumnDef(QStringLiteral("pact2id"), FieldType::Int32),
                  ColumnDef(QStringLiteral("remark"), FieldType::WideString, 100),
                  ColumnDef(QStringLiteral("by_pactno"), FieldType::WideString, 50)});
    const int s = t.appendRawRow();
    t.setIntRaw(s, 0, 21);
    // Column 2 is pact2id, the linked contract; column 1, the contract's own pactid, is again left
    // unset.
    t.setIntRaw(s, 2, 9);
    t.setTextRaw(s, 3, QStringLiteral("附"));
    t.setTextRaw(s, 4, QStringLiteral("HT-9"));
    t.first();
    return t;
}

// One goods line of a shipment of contract 5.
MemTable saleLines()
{
    MemTable t;
    t.setColumns(
        {ColumnDef(QStringLiteral("pactsaledetailid"), FieldType::Int32),
         ColumnDef(QStringLiteral("pactsaleid"), FieldType::Int32), ColumnDef(QStringLiteral("pactid"), FieldType::Int32),
         ColumnDef(QStringLiteral("referbilltype"), FieldType::Int32), ColumnDef(QStringLiteral("referbillid"), FieldType::Int32),
         ColumnDef(QStringLiteral("goodsid"), FieldType::Int32), ColumnDef(QStringLiteral("qty"), FieldType::Double),
         ColumnDef(QStringLiteral("price"), FieldType::Double), ColumnDef(QStringLiteral("amt"), FieldType::Double),
         ColumnDef(QStringLiteral("by_goodsno"), FieldType::WideString, 50)});
    const int s = t.appendRawRow();
    // Columns 0 and 1, the ids of the line and of its shipment, stay unset because neither is
    // stored yet. The 5 agrees with the PactId that openEditor gives the shipment editor.
    t.setIntRaw(s, 2, 5);
    t.setIntRaw(s, 3, 0);
    t.setIntRaw(s, 4, 31);
    t.setIntRaw(s, 5, 3);
    t.setFloatRaw(s, 6, 2);
    t.setFloatRaw(s, 7, 4);
    // qty 2 times price 4 gives amt 8.
    t.setFloatRaw(s, 8, 8);
    t.setTextRaw(s, 9, QStringLiteral("P-3"));
    t.first();
    return t;
}

// The stored shipment 9 in the given state (0 open).
MemTable saleRow(int billstate)
{
    MemTable t;
    t.setColumns({ColumnDef(QStringLiteral("pactsaleid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("tablecode"), FieldType::WideString, 50),
                  ColumnDef(QStringLiteral("billstate"), FieldType::Int32)});
    const int s = t.appendRawRow();
    t.setIntRaw(s, 0, 9);
    t.setTextRaw(s, 1, QStringLiteral("FH-9"));
    // The walk test passes 1 here and then checks that the editor has really become read-only.
    t.setIntRaw(s, 2, billstate);
    t.first();
    return t;
}

// The contract a batch of plans is made for.
MemTable planContract()
{
    MemTable t;
    t.setColumns(
        {ColumnDef(QStringLiteral("pactid"), FieldType::Int32), ColumnDef(QStringLiteral("tablecode"), FieldType::WideString, 50),
         ColumnDef(QStringLiteral("name"), FieldType::WideString, 100),
         ColumnDef(QStringLiteral("by_t_yskamt"), FieldType::Double), ColumnDef(QStringLiteral("by_t_yfkamt"), FieldType::Double),
         ColumnDef(QStringLiteral("amt"), FieldType::Double), ColumnDef(QStringLiteral("by_t_wskamt"), FieldType::Double),
         ColumnDef(QStringLiteral("by_t_wfkamt"), FieldType::Double)});
    const int s = t.appendRawRow();
    // Must equal the PactId that openEditor sets for the plans editor, since this row is the
    // answer to its contract query.
    t.setIntRaw(s, 0, 77);
    t.setTextRaw(s, 1, QStringLiteral("HT-1"));
    t.setTextRaw(s, 2, QStringLiteral("合同"));
    // Only amt and by_t_wskamt get a figure, both 1000; columns 3, 4 and 7 stay unset.
    t.setFloatRaw(s, 5, 1000);
    t.setFloatRaw(s, 6, 1000);
    t.first();
    return t;
}

// Waits until no request of the editor is pending. qWait keeps the event loop turning, without
// which no network answer could arrive. The result comes from a last look at busyCount() and not
// from the clock, so work that ends right at the limit still counts as done.
bool waitIdle(const forms::LinesEditor &e, int ms = 15000)
{
    QElapsedTimer t;
    t.start();
    while (e.busyCount() > 0 && t.elapsed() < ms)
        QTest::qWait(10);
    return e.busyCount() == 0;
}

// A new record of the editor, shown, its loads answered (nothing is found
// but the batch's contract).
std::unique_ptr<forms::LinesEditor> openEditor(Editor which, FakeServer &server, bool ownExit = false)
{
    // The general answer to every data query: successful but without rows. It is scripted before
    // an editor exists, so even the first load finds a reply waiting.
    server.replyAlways(QStringLiteral("AA_GetPackData/"), FakeReply::json({{"msg", ""}}));
    std::unique_ptr<forms::LinesEditor> out;
    switch (which) {
    case Editor::Contract: out = std::make_unique<TFrm_AA_PactEdit1>(); break;
    case Editor::Shipment: {
        // The two pointer types differ, but unique_ptr<OwnExitSale> converts to a pointer to its
        // base class, which gives the conditional expression its type.
        auto e = ownExit ? std::make_unique<OwnExitSale>() : std::make_unique<TFrm_AA_PactSale1>();
        // Set before show(), like the plans editor's PactId below, so that loads started by
        // showing the window already know their contract.
        e->PactId = 5;
        out = std::move(e);
        break;
    }
    case Editor::Plans: {
        auto e = std::make_unique<TFrm_AA_PactProject2>(0);
        e->PactId = 77;
        // Narrower than the general reply: it covers only queries that mention v_aa_pactlist. The
        // editor's other lookups still come back empty.
        server.replyWhen(QStringLiteral("AA_GetPackData/"), "v_aa_pactlist", rows(planContract()));
        out = std::move(e);
        break;
    }
    }
    // Returns while loads may still be running. Callers wait for the window to be exposed and then
    // for waitIdle() before they touch tables or focus.
    out->show();
    return out;
}

// Lines in the grids, so that a save passes its checks.
void giveLines(forms::LinesEditor *e)
{
    if (auto *c = qobject_cast<TFrm_AA_PactEdit1 *>(e)) {
        c->Edit1()->setText(QStringLiteral("新合同"));
        c->FDM_Detail1 = goodsLines();
        c->FDM_Detail2 = referLines();
        // The first argument picks the grid, 0 for products and 1 for links, the same numbering as
        // the walk test's "grid" column. The layouts give three and two columns, which that test
        // checks before it moves to the last one.
        c->BuildLineColumns(0, layoutOf({QStringLiteral("by_goodsno"), QStringLiteral("qty"), QStringLiteral("price")}));
        c->BuildLineColumns(1, layoutOf({QStringLiteral("by_pactno"), QStringLiteral("remark")}));
    } else if (auto *s = qobject_cast<TFrm_AA_PactSale1 *>(e)) {
        s->FDM_Detail1 = saleLines();
        s->BuildLineColumns(layoutOf({QStringLiteral("by_goodsno"), QStringLiteral("qty"), QStringLiteral("price")}));
    }
}

// The field of the editor a test names.
QWidget *field(forms::LinesEditor *e, const QString &name)
{
    // Each editor knows one name and gives its second field for any other, so "number" means Edit3
    // here and "note" means Edit3 of the plans editor. The cast is needed because the two widgets
    // have different types, and a conditional expression needs a common one.
    if (auto *c = qobject_cast<TFrm_AA_PactEdit1 *>(e))
        return name == u"name" ? static_cast<QWidget *>(c->Edit1()) : c->Edit3();
    if (auto *s = qobject_cast<TFrm_AA_PactSale1 *>(e))
        return name == u"expressno" ? s->Edit8() : s->Edit9();
    auto *p = qobject_cast<TFrm_AA_PactProject2 *>(e);
    return name == u"total" ? static_cast<QWidget *>(p->Edit2) : p->Edit3;
}

// Starts the save of the editor's 保存 (the contract's 保存新增).
void save(forms::LinesEditor *e)
{
    // The contract stays open after this button's save, which the focus test relies on; the close
    // test uses BitBtn2 instead. Neither a direct call nor click() moves the focus to the button
    // by itself, so the field focused before is still the focused one when the save starts.
    if (auto *c = qobject_cast<TFrm_AA_PactEdit1 *>(e))
        c->BitBtn1Click();
    else if (auto *s = qobject_cast<TFrm_AA_PactSale1 *>(e))
        s->BitBtn1Click();
    else
        qobject_cast<TFrm_AA_PactProject2 *>(e)->BtSave->click();
}

bool focusInto(QWidget *w)
{
    // The window has to be active first: in an inactive window setFocus() only notes the widget
    // for later, and QApplication::focusWidget() would not report it.
    w->window()->activateWindow();
    if (!QTest::qWaitForWindowActive(w->window()))
        return false;
    w->setFocus();
    return QTest::qWaitFor([w] { return QApplication::focusWidget() == w; });
}

} // namespace

// Each test function is paired with a _data function that supplies its rows. Qt Test runs init()
// and cleanup() around every single row, so no server, session or message survives from one row to
// the next.
class TestLinesEditors : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void focusAfterLoadAndSave_data();
    void focusAfterLoadAndSave();
    void walkPastTheLastCell_data();
    void walkPastTheLastCell();
    void closeRequestWhileSaving_data();
    void closeRequestWhileSaving();

private:
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<TestSession> m_session;
    std::unique_ptr<ScopedMessageCapture> m_messages;
    // Values of program-wide settings as they were before a row, held here so that cleanup() can
    // put them back.
    QString m_right, m_detail;
    int m_passFlag = 0;
};

void TestLinesEditors::init()
{
    // The server comes first because the session needs its address.
    m_server = std::make_unique<FakeServer>();
    m_session = std::make_unique<TestSession>(m_server->url(), 1, 7);
    m_messages = std::make_unique<ScopedMessageCapture>();
    // Read after the session is set up, so these are the values in force under it. OpRightDetail
    // is kept too, although init() leaves it alone, because the "no right" rows of the walk test
    // overwrite it.
    m_right = Session().OpRightName;
    m_detail = Session().OpRightDetail;
    m_passFlag = CfgPactPassFlag;
    EditSession().OpRightName = QStringLiteral("管理员权限");
    CfgPactPassFlag = 0;
}

void TestLinesEditors::cleanup()
{
    // Runs after a failed row as well, so a failure cannot leak changed rights into the next one.
    // The settings go back while the session still exists; then the objects are released in the
    // reverse order of their creation.
    EditSession().OpRightName = m_right;
    EditSession().OpRightDetail = m_detail;
    CfgPactPassFlag = m_passFlag;
    m_messages.reset();
    m_session.reset();
    m_server.reset();
}

void TestLinesEditors::focusAfterLoadAndSave_data()
{
    QTest::addColumn<int>("editorKind");
    QTest::addColumn<QString>("after"); // "load", or the save's answer: "refused", "saved"
    QTest::addColumn<QString>("before"); // the field that has the focus when the save starts
    QTest::addColumn<QString>("expected"); // the field that has it afterwards

    QTest::newRow("contract: the name after the load") << int(Editor::Contract) << "load"
                                                       << ""
                                                       << "name";
    // The focus starts in a field other than the expected one, so the row passes only if the
    // editor really moves it.
    QTest::newRow("contract: the name after a refused save") << int(Editor::Contract) << "refused"
                                                             << "number"
                                                             << "name";
    QTest::newRow("contract: the name after 保存新增") << int(Editor::Contract) << "saved"
                                                       << "number"
                                                       << "name";
    QTest::newRow("shipment: 物流单号 after the lines load") << int(Editor::Shipment) << "load"
                                                             << ""
                                                             << "expressno";
    // Here the focus must return to where the operator was, while the contract and the plans go to
    // a fixed field after a refusal. Starting from expresscar tells the two apart, because a jump
    // to the load's field would end in expressno.
    QTest::newRow("shipment: a refused save gives the focus back") << int(Editor::Shipment) << "refused"
                                                                   << "expresscar"
                                                                   << "expresscar";
    QTest::newRow("plans: 计划总额 after the load") << int(Editor::Plans) << "load"
                                                    << ""
                                                    << "total";
    QTest::newRow("plans: 计划总额 after a failed save") << int(Editor::Plans) << "refused"
                                                         << "note"
                                                         << "total";
}

void TestLinesEditors::focusAfterLoadAndSave()
{
    QFETCH(int, editorKind);
    const Editor editor = Editor(editorKind);
    QFETCH(QString, after);
    QFETCH(QString, before);
    QFETCH(QString, expected);
    const std::unique_ptr<forms::LinesEditor> e = openEditor(editor, *m_server);
    QVERIFY(QTest::qWaitForWindowExposed(e.get()));
    QVERIFY(waitIdle(*e));
    // The load rows skip the save altogether and go straight to the focus check at the end.
    if (after != u"load") {
        giveLines(e.get());
        QVERIFY(focusInto(field(e.get(), before)));
        const bool saved = after == u"saved";
        // Plans are stored through a different server method than the other two editors. A reply
        // scripted for the wrong one would leave the save without its intended answer.
        const QString method = editor == Editor::Plans ? QStringLiteral("AA_Insert1/") : QStringLiteral("AA_EditMulit/");
        // Success is an empty msg with the id of the stored record, here 8. The refusal carries a
        // text for the operator and the id 0.
        m_server->replyAlways(method, saved ? FakeReply::json({{"msg", ""}, {"tbid", "8"}})
                                            : FakeReply::json({{"msg", "单号已存在，请重新输入！"}, {"tbid", "0"}}));
        // Has to be queued before the save, since the question comes up while the save is being
        // started.
        m_messages->answerNext(true); // the batch's question
        // Created before the save, so a signal sent before save() returns is recorded too.
        QSignalSpy finished(e.get(), &forms::LinesEditor::saveFinished);
        save(e.get());
        // wait() reports only a signal that arrives during the wait and returns false if it came
        // earlier. The count covers that case and also demands that it came exactly once.
        QVERIFY(finished.wait(15000) || finished.count() == 1);
        QVERIFY(waitIdle(*e));
        QVERIFY(e->isVisible());
        // Ties the two together: a stored record must bring no message, and a refused one must
        // bring at least one.
        QCOMPARE(m_messages->infoTexts().isEmpty(), saved);
    }
    // Retried, because the focus may settle a few events after the editor has gone idle.
    QTRY_COMPARE(QApplication::focusWidget(), field(e.get(), expected));
    QVERIFY(e->isEnabled());
}

void TestLinesEditors::walkPastTheLastCell_data()
{
    QTest::addColumn<int>("editorKind");
    // Shipment rows give 0 here, as that editor has only one grid in this test.
    QTest::addColumn<int>("grid"); // the contract's: 0 products, 1 sub-contract links
    QTest::addColumn<QString>("key"); // "Enter in the cell" (its editor open), "Enter", "Tab", "Down"
    QTest::addColumn<QString>("state"); // "open", "no right" (to add lines), "read-only"
    QTest::addColumn<bool>("added");

    const int contract = int(Editor::Contract), shipment = int(Editor::Shipment);
    QTest::newRow("products: Enter in the last cell") << contract << 0 << "Enter in the cell"
                                                      << "open" << true;
    QTest::newRow("products: Enter on the last cell") << contract << 0 << "Enter"
                                                      << "open" << true;
    QTest::newRow("products: Tab") << contract << 0 << "Tab"
                                   << "open" << true;
    QTest::newRow("products: Down on the last line") << contract << 0 << "Down"
                                                     << "open" << true;
    QTest::newRow("links: Enter in the last cell") << contract << 1 << "Enter in the cell"
                                                   << "open" << true;
    QTest::newRow("products without the add right: no line") << contract << 0 << "Enter in the cell"
                                                             << "no right" << false;
    QTest::newRow("links without the add right: no line") << contract << 1 << "Tab"
                                                          << "no right" << false;
    QTest::newRow("shipment: Enter in the last cell") << shipment << 0 << "Enter in the cell"
                                                      << "open" << true;
    QTest::newRow("shipment: Tab") << shipment << 0 << "Tab"
                                   << "open" << true;
    QTest::newRow("shipment: Down on the last line") << shipment << 0 << "Down"
                                                     << "open" << true;
    // Uses plain "Enter" because a read-only grid opens no cell editor that could receive the key.
    QTest::newRow("shipment read-only: no line") << shipment << 0 << "Enter"
                                                 << "read-only" << false;
}

void TestLinesEditors::walkPastTheLastCell()
{
    // Enter and Tab walk the cells; past the last cell of the last line
    // (Down: on the last line) a new line starts in its first cell, with
    // what 添加 gives it, where the operator may add lines at all
    QFETCH(int, editorKind);
    QFETCH(int, grid);
    QFETCH(QString, key);
    QFETCH(QString, state);
    QFETCH(bool, added);
    // The rights are changed before the editor is created, so it never sees the unrestricted
    // operator from init(). cleanup() restores both values.
    if (state == u"no right") {
        EditSession().OpRightName = QStringLiteral("业务员");
        EditSession().OpRightDetail = QStringLiteral("0101303,0101304");
    }
    const std::unique_ptr<forms::LinesEditor> e = openEditor(Editor(editorKind), *m_server);
    QVERIFY(QTest::qWaitForWindowExposed(e.get()));
    QVERIFY(waitIdle(*e));
    giveLines(e.get());
    auto *contract = qobject_cast<TFrm_AA_PactEdit1 *>(e.get());
    auto *shipment = qobject_cast<TFrm_AA_PactSale1 *>(e.get());
    // Only shipment rows may use this state, because the pointer is null for a contract. Turning
    // the new record into stored shipment 9 with billstate 1 and showing it again locks the
    // editor, and the check makes sure the row tests what it says.
    if (state == u"read-only") {
        shipment->IsModify = 1;
        shipment->FDM_Master1 = saleRow(1);
        shipment->ShowShipment();
        QVERIFY(!shipment->isEditable());
    }
    DataGrid *g = contract ? (grid == 0 ? contract->cxGrid2() : contract->cxGrid3()) : shipment->cxGDBTV_D1();
    // A reference and not a copy, so the counts and values read after the key press come from the
    // editor's live table.
    MemTable &lines = contract ? (grid == 0 ? contract->FDM_Detail1 : contract->FDM_Detail2) : shipment->FDM_Detail1;
    // The grid must be on the visible page to take the focus: page 2 holds the products, page 3
    // the links.
    if (contract)
        contract->PageControl1()->setCurrentIndex(grid == 0 ? 2 : 3);
    const int before = lines.recordCount();
    // These are column indexes of the model, so front() and back() are the first and last cell of
    // a line even if hidden columns lie between them.
    const std::vector<int> columns = g->visibleColumns();
    QCOMPARE(int(columns.size()), grid == 0 ? 3 : 2);

    // the last cell of the last line
    e->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(e.get()));
    g->setFocus();
    // Rows count from 0: with the single line from giveLines, before is 1 and the last line is row
    // 0.
    QVERIFY(g->focusRow(before - 1));
    g->setCurrentIndex(g->gridModel()->index(g->currentIndex().row(), columns.back()));
    if (key == u"Enter in the cell") {
        if (state != u"read-only")
            QVERIFY(g->editCell(before - 1, columns.back()));
        QTRY_VERIFY(g->isAncestorOf(QApplication::focusWidget()));
        // With a cell open for typing, the key goes to the editor widget inside the grid, as it
        // would from the keyboard. This takes another path than a key sent to the grid itself.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    } else {
        // No cell editor may be open here, so the grid itself handles the key.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(g));
        QTest::keyClick(g, key == u"Tab" ? Qt::Key_Tab : key == u"Down" ? Qt::Key_Down : Qt::Key_Return);
    }
    // Gives work queued by the key press time to run. Without it, the rows that expect no new line
    // could pass just before a late one appears.
    QTest::qWait(50);
    QCOMPARE(lines.recordCount(), before + (added ? 1 : 0));
    // Holds for the refused cases too: without the right, or read-only, the key simply adds
    // nothing and no message interrupts the operator.
    QCOMPARE(m_messages->infoTexts(), QStringList());
    if (!added) {
        // The cursor must not leave the last line either.
        QCOMPARE(g->focusedRow(), before - 1);
        return;
    }
    // the new line, its first cell open for typing
    QCOMPARE(g->focusedRow(), before);
    QCOMPARE(g->currentIndex().column(), columns.front());
    // The widget on the current cell is its open editor. It may appear a little later than the
    // line, so this is retried before the focus is compared with it.
    QTRY_VERIFY(g->indexWidget(g->currentIndex()));
    QCOMPARE(QApplication::focusWidget(), g->indexWidget(g->currentIndex()));
    QCOMPARE(lines.rowState(before), RowState::Inserted);
    // Looks columns up by name, because the contract's and the shipment's tables order theirs
    // differently.
    auto value = [&](const char *column) { return lines.value(before, lines.findColumn(QString::fromLatin1(column))); };
    if (contract && grid == 0) {
        QCOMPARE(value("qty").toDouble(), 1.0);
        QCOMPARE(value("price").toDouble(), 0.0);
    } else if (shipment) {
        // The new line takes the contract from the editor's PactId, 5, and not from anything
        // typed.
        QCOMPARE(value("pactid").toInt(), 5);
        QCOMPARE(value("referbilltype").toInt(), 0);
    }
}

void TestLinesEditors::closeRequestWhileSaving_data()
{
    QTest::addColumn<int>("editorKind");
    QTest::addColumn<bool>("ownExit");
    QTest::newRow("contract") << int(Editor::Contract) << false;
    QTest::newRow("shipment") << int(Editor::Shipment) << false;
    QTest::newRow("a window with a 退出 of its own") << int(Editor::Shipment) << true;
}

void TestLinesEditors::closeRequestWhileSaving()
{
    // the title bar's cross while the save's answer is on its way: the
    // editor stays, takes the answer, hands the row back and closes itself
    QFETCH(int, editorKind);
    QFETCH(bool, ownExit);
    const std::unique_ptr<forms::LinesEditor> e = openEditor(Editor(editorKind), *m_server, ownExit);
    QVERIFY(QTest::qWaitForWindowExposed(e.get()));
    QVERIFY(waitIdle(*e));
    giveLines(e.get());
    if (auto *c = qobject_cast<TFrm_AA_PactEdit1 *>(e.get()))
        c->setSaveNewHidden(true); // 保存退出 of a new contract closes after the save
    // Drops the requests of the load, so that waiting for one request below means the save's own.
    m_server->clearRequests();
    // A single reply held back for 500 ms, which leaves time to deliver the close request while
    // the save is still unanswered.
    m_server->reply(QStringLiteral("AA_EditMulit/"), FakeReply::json({{"msg", ""}, {"tbid", "8"}}).delayed(500));
    int handed = 0;
    connect(e.get(), &forms::LinesEditor::recordSaved, this, [&] { ++handed; });
    if (auto *c = qobject_cast<TFrm_AA_PactEdit1 *>(e.get()))
        c->BitBtn2Click();
    else
        save(e.get());
    // True as soon as the click handler returns, before any answer. The next check makes sure the
    // request has really reached the server, so the close event below falls between request and
    // reply.
    QVERIFY(e->isSaving());
    QVERIFY(m_server->waitForRequests(1));

    // A close event starts out accepted, so finding it unaccepted proves that the editor refused
    // it. sendEvent() delivers at once, which lets the flag be read on the next line.
    QCloseEvent close;
    QApplication::sendEvent(e.get(), &close);
    QVERIFY(!close.isAccepted());
    QVERIFY(e->isVisible());

    QTRY_VERIFY_WITH_TIMEOUT(!e->isSaving(), 15000);
    // The row is handed back exactly once; the refused close request must neither lose it nor
    // cause a second hand-over. Only then is the window expected to disappear by itself.
    QCOMPARE(handed, 1);
    QTRY_VERIFY(!e->isVisible());
    QCOMPARE(m_messages->infoTexts(), QStringList());
}

QTEST_MAIN(TestLinesEditors)
#include "test_lines_editors.moc"
