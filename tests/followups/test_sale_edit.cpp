// The shipment editor against a scripted server: canned contract goods
// prefill a new shipment, the read-only state of a locked one, the checks
// and rights of 保存, what each answer of a save leaves behind, column
// configuration over pending lines, and the notice on the clipboard.
#include "followups/sale_edit.h"
#include "tests/followups/sale_tab.h"
#include "followups/sale_rules.h"
#include "core/globals.h"
#include "core/message_capture.h"
#include "listtools/lookup_edit.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_layout_row.h"
#include "tests/support/fake_server.h"
#include "tests/support/screenshot.h"
#include "tests/support/temp_app_dir.h"

#include <QAction>
#include <QClipboard>
#include "platform/widgets/date_box.h"
#include <QDateEdit>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

namespace {

// The columns of the editor's line table. storedLines() fills them by position, so a column added
// or moved here changes what its numbers mean.
MemTable emptyLines()
{
    MemTable t;
    t.setColumns({ColumnDef(QStringLiteral("pactsaledetailid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("pactsaleid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("pactid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("referbilltype"), FieldType::Int32),
                  ColumnDef(QStringLiteral("referbillid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("goodsid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("qty"), FieldType::Double),
                  ColumnDef(QStringLiteral("price"), FieldType::Double),
                  ColumnDef(QStringLiteral("amt"), FieldType::Double),
                  ColumnDef(QStringLiteral("by_goodsno"), FieldType::WideString, 50),
                  ColumnDef(QStringLiteral("by_goodsname"), FieldType::WideString, 50),
                  ColumnDef(QStringLiteral("by_goodsmodal"), FieldType::WideString, 50),
                  ColumnDef(QStringLiteral("by_goodsunit"), FieldType::WideString, 10),
                  ColumnDef(QStringLiteral("by_pactqty"), FieldType::Double),
                  ColumnDef(QStringLiteral("by_referqty"), FieldType::Double)});
    return t;
}

// Two stored lines of shipment 9.
MemTable storedLines()
{
    // The raw setters leave the rows counted as unchanged, so a later setValue() marks just the
    // row it touches. The amounts are 3 x 2 = 6 and 4.5 x 10 = 45, which gives the 7.5 and 51 that
    // saleRow() holds as totals.
    MemTable t = emptyLines();
    for (int i = 0; i < 2; ++i) {
        const int s = t.appendRawRow();
        t.setIntRaw(s, 0, 61 + i);
        t.setIntRaw(s, 1, 9);
        t.setIntRaw(s, 2, 5);
        t.setIntRaw(s, 3, 0);
        t.setIntRaw(s, 4, 201 + i);
        t.setIntRaw(s, 5, 3 + i);
        t.setFloatRaw(s, 6, i == 0 ? 3 : 4.5);
        t.setFloatRaw(s, 7, i == 0 ? 2 : 10);
        t.setFloatRaw(s, 8, i == 0 ? 6 : 45);
        t.setTextRaw(s, 10, i == 0 ? QStringLiteral("钢管") : QStringLiteral("法兰"));
    }
    t.first();
    return t;
}

// The header row of a shipment of contract 5, used both as what the editor loads and as what the
// reload after a save returns. A billstate of 0 leaves the shipment open, 1 locks it.
MemTable saleRow(int id, int billstate, const QString &number = QStringLiteral("FH-1"))
{
    MemTable t;
    t.setColumns({ColumnDef(QStringLiteral("pactsaleid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("pactid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("billdate"), FieldType::Date),
                  ColumnDef(QStringLiteral("tablecode"), FieldType::WideString, 50),
                  ColumnDef(QStringLiteral("salesmanid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("by_salesman"), FieldType::WideString, 50),
                  ColumnDef(QStringLiteral("linkman"), FieldType::WideString, 50),
                  ColumnDef(QStringLiteral("totalqty"), FieldType::Double),
                  ColumnDef(QStringLiteral("totalamt"), FieldType::Double),
                  ColumnDef(QStringLiteral("by_op"), FieldType::WideString, 50),
                  ColumnDef(QStringLiteral("billstate"), FieldType::Int32),
                  ColumnDef(QStringLiteral("picfile"), FieldType::WideString, 50)});
    const int s = t.appendRawRow();
    t.setIntRaw(s, 0, id);
    t.setIntRaw(s, 1, 5);
    // Date columns hold the day as a Julian day number, so a QDate has to be converted for the raw
    // setter.
    t.setIntRaw(s, 2, QDate(2026, 12, 1).toJulianDay());
    t.setTextRaw(s, 3, QString(number));
    t.setIntRaw(s, 4, 4);
    t.setTextRaw(s, 5, QStringLiteral("李四"));
    t.setTextRaw(s, 6, QStringLiteral("王五"));
    t.setFloatRaw(s, 7, 7.5);
    t.setFloatRaw(s, 8, 51);
    t.setTextRaw(s, 9, QStringLiteral("张伟"));
    t.setIntRaw(s, 10, billstate);
    t.setTextRaw(s, 11, QStringLiteral("p.png"));
    t.first();
    return t;
}

MemTable contractDefaults()
{
    MemTable t;
    t.setColumns({ColumnDef(QStringLiteral("jlinkman"), FieldType::WideString, 50),
                  ColumnDef(QStringLiteral("jphone"), FieldType::WideString, 50),
                  ColumnDef(QStringLiteral("jadr"), FieldType::WideString, 50),
                  ColumnDef(QStringLiteral("departmentid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("by_department"), FieldType::WideString, 50),
                  ColumnDef(QStringLiteral("salesmanid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("by_salesman"), FieldType::WideString, 50)});
    const int s = t.appendRawRow();
    t.setTextRaw(s, 0, QStringLiteral("赵六"));
    t.setTextRaw(s, 1, QStringLiteral("138"));
    t.setTextRaw(s, 2, QStringLiteral("杭州"));
    t.setIntRaw(s, 3, 2);
    t.setTextRaw(s, 4, QStringLiteral("销售部"));
    // The salesman is left null on purpose, to show that the editor then has 0 as the salesman's
    // id and does not fail.
    t.setNullRaw(s, 5);
    t.setNullRaw(s, 6);
    return t;
}

// The open line of a contract of 10 with 3 shipped.
MemTable openGoods()
{
    // The numbers the new shipment is worked out from: 10 - 3 leaves 7 to ship, and 7 x 2.5 makes
    // an amount of 17.5.
    MemTable t;
    t.setColumns({ColumnDef(QStringLiteral("pactgoodsid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("goodsid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("qty"), FieldType::Double),
                  ColumnDef(QStringLiteral("price"), FieldType::Double),
                  ColumnDef(QStringLiteral("by_referqty"), FieldType::Double),
                  ColumnDef(QStringLiteral("by_goodsname"), FieldType::WideString, 50)});
    const int s = t.appendRawRow();
    t.setIntRaw(s, 0, 201);
    t.setIntRaw(s, 1, 3);
    t.setFloatRaw(s, 2, 10);
    t.setFloatRaw(s, 3, 2.5);
    t.setFloatRaw(s, 4, 3);
    t.setTextRaw(s, 5, QStringLiteral("钢管"));
    return t;
}

std::vector<GridLayoutRow> layout(const QStringList &fields)
{
    std::vector<GridLayoutRow> rows(size_t(fields.size()));
    for (int i = 0; i < fields.size(); ++i) {
        rows[size_t(i)].s_truecolname = fields[i];
        rows[size_t(i)].d_colproperties = fields[i] == u"by_goodsno" ? 5 : 0;
    }
    return rows;
}

// A new shipment of contract 5 prefilled from canned answers.
void prepareNew(TFrm_AA_PactSale1 &e)
{
    // Does by hand what the opener and the loads would do, without a request to the server. Mode
    // and contract come first, and the line table needs its columns before ShowNewShipment() adds
    // the open goods to it. RecordId stays 0, as there is no stored shipment yet.
    e.IsModify = 0;
    e.PactId = 5;
    e.SetNewDefaults();
    e.BuildLineColumns(layout({QStringLiteral("by_goodsno"), QStringLiteral("qty"), QStringLiteral("price")}));
    e.FDM_Detail1 = emptyLines();
    e.ShowNewShipment(contractDefaults(), openGoods());
}

// Shipment 9 as if its loads had run.
void prepareModify(TFrm_AA_PactSale1 &e, int billstate)
{
    // RecordId, the lines and the header all belong to shipment 9. The tables are put in before
    // ShowShipment(), which fills the fields and sets the editable state from them.
    e.IsModify = 1;
    e.PactId = 5;
    e.RecordId = 9;
    e.BuildLineColumns(layout({QStringLiteral("by_goodsno"), QStringLiteral("qty")}));
    e.FDM_Detail1 = storedLines();
    e.FDM_Master1 = saleRow(9, billstate);
    e.ShowShipment();
}

// Lets the event loop run until the editor has no request under way. The result is false on a
// timeout, so callers wrap it in QVERIFY.
bool waitIdle(const TFrm_AA_PactSale1 &e, int ms = 15000)
{
    QElapsedTimer t;
    t.start();
    while (e.busyCount() > 0 && t.elapsed() < ms)
        QTest::qWait(10);
    return e.busyCount() == 0;
}

} // namespace

// Each test function, and each data row of one, gets its own scripted server and session from
// init(), and cleanup() removes them. Most checks work on tables put straight into the editor; the
// server comes in when a save or a shown window sends requests.
class TestSaleEdit : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void cannedGoodsPrefill();
    void readOnlyByBillstate_data();
    void readOnlyByBillstate();
    void saveChecks_data();
    void saveChecks();
    void saveAnswers_data();
    void saveAnswers();
    void failedLoadRefusesUpdate();
    void columnConfigKeepsPendingLines();
    void lineCommands();
    void noticeOnClipboard();
    void openerCopiesOnlyTheSavedRow();
    void closedWhileSaving_data();
    void closedWhileSaving();
    void enterSkipsFieldsThatTakeNoInput_data();
    void enterSkipsFieldsThatTakeNoInput();

private:
    // The session is built with the server's address, so it is made after the server and released
    // before it.
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<TestSession> m_session;
    // Session texts as they stood before a test, for cleanup() to put back.
    QString m_right, m_detail, m_company;
};

void TestSaleEdit::init()
{
    m_server = std::make_unique<FakeServer>();
    m_session = std::make_unique<TestSession>(m_server->url(), 1, 7);
    // Read after TestSession has been set up, so these are the values that hold while it lives.
    m_right = Session().OpRightName;
    m_detail = Session().OpRightDetail;
    m_company = Session().UserCompanyName;
    // Tests run with an administrator's rights name unless they set another, so rights do not stop
    // their saves.
    EditSession().OpRightName = QStringLiteral("管理员权限");
}

void TestSaleEdit::cleanup()
{
    // The texts go back while the test session is still in place; the session is released after
    // that, and the server last.
    EditSession().OpRightName = m_right;
    EditSession().OpRightDetail = m_detail;
    EditSession().UserCompanyName = m_company;
    m_session.reset();
    m_server.reset();
}

// Checks where each prefilled value comes from: the session, today's date, the contract, or its
// open goods line.
void TestSaleEdit::cannedGoodsPrefill()
{
    TFrm_AA_PactSale1 e;
    // Set before prepareNew(), since the new shipment's defaults take the operator's name from the
    // session.
    EditSession().OpName = QStringLiteral("张伟");
    prepareNew(e);
    QCOMPARE(e.Edit1()->text(), SaleDefaultNumber);
    QCOMPARE(e.EditOP()->text(), QStringLiteral("张伟"));
    QCOMPARE(e.DateTimePicker1()->date(), QDate::currentDate());
    QCOMPARE(e.Edit5()->text(), QStringLiteral("赵六"));
    QCOMPARE(e.Edit3()->text(), QStringLiteral("138"));
    QCOMPARE(e.Edit4()->text(), QStringLiteral("杭州"));
    // A lookup box keeps the id in its tag and the name in its text, so both have to be right.
    QCOMPARE(e.Box_Department()->tag(), 2);
    QCOMPARE(e.Box_Department()->text(), QStringLiteral("销售部"));
    QCOMPARE(e.Box_Salesman()->tag(), 0);
    const MemTable &l = e.FDM_Detail1;
    QCOMPARE(l.recordCount(), 1);
    QCOMPARE(l.floatValue(0, l.findColumn(u"qty")), 7.0);
    QCOMPARE(l.floatValue(0, l.findColumn(u"by_pactqty")), 10.0);
    QCOMPARE(l.floatValue(0, l.findColumn(u"by_referqty")), 3.0);
    QCOMPARE(l.floatValue(0, l.findColumn(u"amt")), 17.5);
    QCOMPARE(l.intValue(0, l.findColumn(u"referbillid")), 201);
    // The line must count as inserted although the user typed nothing; a save would otherwise have
    // no line to send.
    QCOMPARE(l.rowState(0), RowState::Inserted);
    QCOMPARE(e.cxGDBTV_D1()->focusedRow(), 0);
    QVERIFY(e.isEditable());
}

void TestSaleEdit::readOnlyByBillstate_data()
{
    QTest::addColumn<int>("billstate");
    QTest::addColumn<bool>("editable");
    QTest::newRow("open") << 0 << true;
    QTest::newRow("locked") << 1 << false;
}

void TestSaleEdit::readOnlyByBillstate()
{
    QFETCH(int, billstate);
    QFETCH(bool, editable);
    TFrm_AA_PactSale1 e;
    // No window is needed for the first part: ShowShipment() alone sets the buttons, menu actions
    // and grid by billstate.
    prepareModify(e, billstate);
    // the fields show the shipment either way
    QCOMPARE(e.Edit1()->text(), QStringLiteral("FH-1"));
    QCOMPARE(e.EditOP()->text(), QStringLiteral("张伟"));
    QCOMPARE(e.DateTimePicker1()->date(), QDate(2026, 12, 1));
    QCOMPARE(e.Box_Salesman()->tag(), 4);
    QCOMPARE(e.Box_Salesman()->text(), QStringLiteral("李四"));
    QCOMPARE(e.BitBtn1()->isEnabled(), editable);
    for (QPushButton *b : {e.BtAdd(), e.BtDelete()})
        QCOMPARE(b->isEnabled(), editable);
    for (QAction *a : {e.N_ColumnConfig(), e.N_AddLine(), e.N_InsertLine(), e.N_DeleteLine(), e.N_DeleteAll()})
        QCOMPARE(a->isEnabled(), editable);
    QVERIFY(e.N_Export()->isEnabled());
    QVERIFY(e.N_CopyText()->isEnabled());
    QCOMPARE(e.cxGDBTV_D1()->options().editable, editable);
    // the lines cannot be changed by any road
    e.AddLine();
    e.InsertLine();
    // Two stored lines plus one added and one inserted make 4. On a locked shipment both calls
    // must do nothing, even when called directly and not through the disabled buttons.
    QCOMPARE(e.FDM_Detail1.recordCount(), editable ? 4 : 2);

    // Enter in 备注 goes to 保存, or to 退出 when the shipment is locked
    e.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e));
    // Once shown, the editor may run loads that nothing was scripted for. The header is put in and
    // shown again after they end, so that the key test starts from the intended state.
    QVERIFY(waitIdle(e));
    e.FDM_Master1 = saleRow(9, billstate);
    e.ShowShipment();
    SaveScreenshot(&e, QStringLiteral("sale_edit_billstate%1.png").arg(billstate));
    e.Edit2()->setFocus();
    QTest::keyClick(e.Edit2(), Qt::Key_Return);
    // The disabled save button cannot take the focus, so a locked shipment has to pass it on to
    // the next one.
    QCOMPARE(QApplication::focusWidget(), editable ? e.BitBtn1() : e.BitBtn2());
    e.reject();
}

// An empty kind leaves a shipment that could be saved as it is, so in those rows the rights alone
// decide. The two rights rows use different right numbers, each refused for its own mode with its
// own message.
void TestSaleEdit::saveChecks_data()
{
    QTest::addColumn<QString>("rights");     // OpRightDetail of a non-administrator; "admin" for one
    QTest::addColumn<int>("isModify");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("no lines") << "admin" << 0 << "no lines" << SaleNoLinesText;
    QTest::newRow("third line without a product") << "admin" << 0 << "blank third"
                                                  << QStringLiteral("请删除第(3)行，产品编号或产品名称为空的发货明细！");
    QTest::newRow("modify, number emptied") << "admin" << 1 << "no number"
                                            << QStringLiteral("发货单号不能为空，请重新输入！");
    QTest::newRow("no add right") << "0104404" << 0 << "" 
                                  << QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->发货单中添加【新增】权限！");
    QTest::newRow("no modify right") << "0104403" << 1 << "" 
                                     << QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->发货单中添加【修改】权限！");
}

// Each refusal must come before anything is sent: one message, no post, the lines still there and
// Saved at 0.
void TestSaleEdit::saveChecks()
{
    QFETCH(QString, rights);
    QFETCH(int, isModify);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    // Replaces the administrator's name set by init(); cleanup() puts both texts back.
    if (rights != u"admin") {
        EditSession().OpRightName = QStringLiteral("业务员");
        EditSession().OpRightDetail = rights;
    }
    ScopedMessageCapture messages;
    TFrm_AA_PactSale1 e;
    if (isModify)
        prepareModify(e, 0);
    else
        prepareNew(e);
    if (kind == u"no lines") {
        e.FDM_Detail1.clearRows();
    } else if (kind == u"blank third") {
        e.AddLine();
        e.AddLine();
        e.cxGDBTV_D1()->cancelEdit();
        MemTable &l = e.FDM_Detail1;
        // Gives the second line a goodsid but no product name. The message must still name the
        // third line, which shows that the check goes by the id and not by the texts.
        l.setValue(1, l.findColumn(u"goodsid"), 4);
    } else if (kind == u"no number") {
        // A single space, so that a number of nothing but blanks is seen to count as empty.
        e.Edit1()->setText(QStringLiteral(" "));
    }
    const int linesBefore = e.FDM_Detail1.recordCount();
    e.BitBtn1Click();
    QVERIFY(waitIdle(e));
    QCOMPARE(messages.infoTexts(), QStringList{message});
    QCOMPARE(m_server->requests(QStringLiteral("AA_EditMulit/")).size(), 0);
    QCOMPARE(e.FDM_Detail1.recordCount(), linesBefore);
    QCOMPARE(e.Saved, 0);
}

// Covers two answers in a row: that of the save, and that of the reload of the saved row. A failed
// reload does not undo the save; it just means that the key is handed back without a row.
void TestSaleEdit::saveAnswers_data()
{
    QTest::addColumn<int>("isModify");
    QTest::addColumn<FakeReply>("answer");
    QTest::addColumn<bool>("reloads");      // the reload finds the row
    QTest::addColumn<QString>("shown");     // "*": a text beginning with 保存失败！
    QTest::addColumn<int>("key");           // handed back; -1 nothing handed back
    QTest::addColumn<bool>("withRow");

    QTest::newRow("new, saved") << 0 << FakeReply::json({{"msg", ""}, {"tbid", "31"}}) << true << QString() << 31
                                << true;
    // The message "no" is not an error text but counts as success, and here the tbid comes as a
    // number instead of a string.
    QTest::newRow("new, no counts as saved") << 0 << FakeReply::json({{"msg", "no"}, {"tbid", 31}}) << true
                                             << QString() << 31 << true;
    // An id that cannot be read becomes key 0. The shipment still counts as saved, but no row may
    // be handed back, even though the scripted reload would deliver one.
    QTest::newRow("new, unreadable tbid: no blank row") << 0 << FakeReply::json({{"msg", ""}, {"tbid", "x"}}) << true
                                                        << QString() << 0 << false;
    QTest::newRow("new, reload empty: no blank row") << 0 << FakeReply::json({{"msg", ""}, {"tbid", "31"}}) << false
                                                     << QString() << 31 << false;
    // A text from the server is shown to the user word for word, without the general failure text
    // in front.
    QTest::newRow("new, duplicate number") << 0
                                           << FakeReply::json({{"msg", "发货单号已存在，请重新输入！"}, {"tbid", 0}})
                                           << true << QStringLiteral("发货单号已存在，请重新输入！") << -1 << false;
    QTest::newRow("modify, saved") << 1 << FakeReply::json({{"msg", ""}, {"tbid", "9"}}) << true << QString() << 9
                                   << true;
    QTest::newRow("modify, refused") << 1 << FakeReply::json({{"msg", "明细行不属于当前单据，不能保存！"}}) << true
                                     << QStringLiteral("明细行不属于当前单据，不能保存！") << -1 << false;
    // An error page and a dropped connection carry no message of the server's own, so the general
    // failure text has to start the notice.
    QTest::newRow("malformed") << 1 << FakeReply::html500() << true << QStringLiteral("*") << -1 << false;
    QTest::newRow("connection dropped") << 0 << FakeReply::close() << true << QStringLiteral("*") << -1 << false;
}

void TestSaleEdit::saveAnswers()
{
    QFETCH(int, isModify);
    QFETCH(FakeReply, answer);
    QFETCH(bool, reloads);
    QFETCH(QString, shown);
    QFETCH(int, key);
    QFETCH(bool, withRow);
    ScopedMessageCapture messages;
    TFrm_AA_PactSale1 e;
    if (isModify) {
        prepareModify(e, 0);
        // Changes one of the two lines from 3 to 2. The totals become 2 + 4.5 = 6.5 and 2 x 2 + 45
        // = 49, which the posted text must show in place of the stored 7.5 and 51.
        e.FDM_Detail1.setValue(0, e.FDM_Detail1.findColumn(u"qty"), 2.0);
    } else {
        prepareNew(e);
    }
    e.Edit8()->setText(QStringLiteral("YT'9"));
    m_server->reply(QStringLiteral("AA_EditMulit/"), answer);
    MemTable reload = saleRow(isModify ? 9 : 31, 0, QStringLiteral("FH-20261217-0001"));
    // Clearing keeps the columns, so the reload is a valid answer with no row in it and not a
    // failed request.
    if (!reloads)
        reload.clearRows();
    m_server->replyAlways(QStringLiteral("AA_GetPackData/"),
                          FakeReply::json({{"msg", ""}, {"datacontent", FakeServer::dataContent(reload)}}));
    QList<forms::SavedRecord> handed;
    connect(&e, &TFrm_AA_PactSale1::recordSaved, this, [&](const forms::SavedRecord &s) { handed.append(s); });
    // The dialog may close on success alone; after a refusal it has to stay open with the input.
    QSignalSpy finished(&e, &QDialog::finished);

    e.BitBtn1Click();
    QVERIFY(waitIdle(e));

    const QList<FakeRequest> posts = m_server->requests(QStringLiteral("AA_EditMulit/"));
    QCOMPARE(posts.size(), 1);
    // The server tells the two modes apart by updateflag, 1 for a new shipment and 2 for a change.
    QCOMPARE(posts[0].text(QStringLiteral("updateflag")), isModify ? QStringLiteral("2") : QStringLiteral("1"));
    if (isModify) {
        // The apostrophe is doubled inside the quoted value, as SQL text needs it. The changed
        // field comes first and the totals worked out from the lines follow it.
        QVERIFY(posts[0].text(QStringLiteral("fldcontent")).startsWith(QStringLiteral("expressno='YT''9',totalqty=6.5,totalamt=49,")));
        // One of the two stored lines was changed, so one is sent; the untouched one is not
        // counted.
        QCOMPARE(posts[0].text(QStringLiteral("editcnt0")), QStringLiteral("1"));
    } else {
        QCOMPARE(posts[0].text(QStringLiteral("billflag")), QStringLiteral("1"));
        QCOMPARE(posts[0].text(QStringLiteral("insertcnt0")), QStringLiteral("1"));
        // The totals of the single prefilled line: 7 pieces and 7 x 2.5 = 17.5.
        QVERIFY(posts[0].text(QStringLiteral("fldcontent")).contains(QStringLiteral(",7,17.5,")));
    }
    // An empty expected text stands for a successful save throughout these rows.
    const bool saved = shown.isEmpty();
    QCOMPARE(finished.size(), saved ? 1 : 0);
    QCOMPARE(e.Saved, saved ? 1 : 0);
    if (saved) {
        QVERIFY2(messages.infoTexts().isEmpty(), qPrintable(messages.infoTexts().join(u'|')));
    } else {
        QCOMPARE(messages.infoTexts().size(), 1);
        if (shown == u"*")
            QVERIFY2(messages.infoTexts()[0].startsWith(SaleSaveFailedText), qPrintable(messages.infoTexts()[0]));
        else
            QCOMPARE(messages.infoTexts()[0], shown);
        // the input and the pending lines stay for the next save
        QCOMPARE(e.Edit8()->text(), QStringLiteral("YT'9"));
        // The row states decide what the next save sends, so they must not be reset by a failed
        // one. RecordId must stay as well: a new shipment keeps 0 and is inserted on the next try,
        // not updated.
        QCOMPARE(e.FDM_Detail1.rowState(0), isModify ? RowState::Modified : RowState::Inserted);
        QCOMPARE(e.RecordId, isModify ? 9 : 0);
    }
    QCOMPARE(handed.size(), key < 0 ? 0 : 1);
    if (key >= 0) {
        QCOMPARE(handed[0].key, qint64(key));
        QCOMPARE(handed[0].modified, isModify == 1);
        // A receiver has to tell a key with its row from a key alone, so the row counts as present
        // when its table is open and holds exactly one record.
        QCOMPARE(handed[0].row.isOpen() && handed[0].row.recordCount() == 1, withRow);
    }
}

// With no header row loaded the editor has nothing to compare the fields with, so an update must
// be refused before it is sent.
void TestSaleEdit::failedLoadRefusesUpdate()
{
    ScopedMessageCapture messages;
    TFrm_AA_PactSale1 e;
    e.IsModify = 1;
    e.PactId = 5;
    e.RecordId = 9;
    e.FDM_Detail1 = storedLines();
    e.ShowShipment();   // the shipment could not be read
    // Filled in so that the check for an empty number passes and the missing header is what stops
    // the save.
    e.Edit1()->setText(QStringLiteral("FH-1"));
    e.BitBtn1Click();
    QCOMPARE(m_server->requests(QStringLiteral("AA_EditMulit/")).size(), 0);
    QCOMPARE(messages.infoTexts().size(), 1);
    QVERIFY(messages.infoTexts()[0].startsWith(SaleSaveFailedText));
}

// Rebuilding the grid's columns must leave the line table, the typed fields and RecordId alone.
// One stored line is changed and one is added, so that both kinds of pending work are at stake.
void TestSaleEdit::columnConfigKeepsPendingLines()
{
    ScopedMessageCapture messages;
    TFrm_AA_PactSale1 e;
    prepareModify(e, 0);
    MemTable &l = e.FDM_Detail1;
    l.setValue(0, l.findColumn(u"qty"), 4.0);
    e.AddLine();
    e.cxGDBTV_D1()->cancelEdit();
    // The added line follows the two stored ones and so has index 2. It gets a goodsid because a
    // line without a product would stop the save.
    l.setValue(2, l.findColumn(u"goodsid"), 8);
    l.setValue(2, l.findColumn(u"qty"), 1.0);
    e.Edit5()->setText(QStringLiteral("新联系人"));
    // another layout: price and amount shown as well
    e.BuildLineColumns(layout({QStringLiteral("by_goodsno"), QStringLiteral("qty"), QStringLiteral("price"),
                               QStringLiteral("amt")}));
    QCOMPARE(e.cxGDBTV_D1()->visibleColumns().size(), size_t(4));
    QCOMPARE(l.recordCount(), 3);
    QCOMPARE(l.rowState(0), RowState::Modified);
    QCOMPARE(l.rowState(2), RowState::Inserted);
    QCOMPARE(e.Edit5()->text(), QStringLiteral("新联系人"));
    QCOMPARE(e.RecordId, 9);
    // and the save still updates that shipment with those lines
    m_server->reply(QStringLiteral("AA_EditMulit/"), FakeReply::json({{"msg", ""}, {"tbid", "9"}}));
    m_server->replyAlways(QStringLiteral("AA_GetPackData/"),
                          FakeReply::json({{"msg", ""}, {"datacontent", FakeServer::dataContent(saleRow(9, 0))}}));
    e.BitBtn1Click();
    QVERIFY(waitIdle(e));
    // value(0) gives an empty request when nothing was posted, so the comparisons below fail
    // cleanly instead of reading past the end.
    const FakeRequest post = m_server->requests(QStringLiteral("AA_EditMulit/")).value(0);
    QCOMPARE(post.text(QStringLiteral("m_tbid")), QStringLiteral("9"));
    QCOMPARE(post.text(QStringLiteral("condition")), QStringLiteral("pactsaleid=9"));
    QVERIFY(post.text(QStringLiteral("fldcontent")).contains(QStringLiteral("linkman='新联系人'")));
    // One changed and one added line, sent under separate counts; the second stored line was not
    // touched and appears in neither.
    QCOMPARE(post.text(QStringLiteral("editcnt0")), QStringLiteral("1"));
    QCOMPARE(post.text(QStringLiteral("insertcnt0")), QStringLiteral("1"));
    QCOMPARE(e.Saved, 1);
}

// Goes from two stored lines to three with the inserted one, and then to none, with a question
// before each deletion.
void TestSaleEdit::lineCommands()
{
    ScopedMessageCapture messages;
    TFrm_AA_PactSale1 e;
    prepareModify(e, 0);
    MemTable &l = e.FDM_Detail1;
    // 插入一行 goes before the focused line and belongs to the contract
    e.cxGDBTV_D1()->focusRow(1);
    e.InsertLine();
    e.cxGDBTV_D1()->cancelEdit();
    QCOMPARE(l.recordCount(), 3);
    // Index 1 is the new line, which has pushed the second stored line down to index 2.
    QCOMPARE(l.rowState(1), RowState::Inserted);
    QCOMPARE(l.intValue(1, l.findColumn(u"pactid")), 5);
    QCOMPARE(l.intValue(1, l.findColumn(u"referbilltype")), 0);
    // a No keeps the line
    messages.answerNext(false);
    e.DeleteLine();
    QCOMPARE(l.recordCount(), 3);
    messages.answerNext(true);
    e.DeleteAllLines();
    // One question for each command: DeleteAllLines() asks once for the whole list and not once a
    // line.
    QCOMPARE(messages.questionTexts(), (QStringList{QStringLiteral("是否确定删除数据？"), QStringLiteral("是否确定删除数据？")}));
    QCOMPARE(l.recordCount(), 0);
    // the stored lines go as deletes, the new one is gone
    int deleted = 0;
    // A deleted line no longer counts as a record but keeps its slot, so that the save can tell
    // the server. Of the three lines, the two stored ones stay as deleted slots; the server does
    // not know the inserted one, so it needs none.
    for (int slot = 0; slot < l.slotCount(); ++slot)
        deleted += l.slotState(slot) == RowState::Deleted ? 1 : 0;
    QCOMPARE(deleted, 2);
}

void TestSaleEdit::noticeOnClipboard()
{
    ScopedMessageCapture messages;
    EditSession().UserCompanyName = QStringLiteral("某某公司");
    TFrm_AA_PactSale1 e;
    prepareModify(e, 1);    // a locked shipment can still be sent out
    e.Edit8()->setText(QStringLiteral("YT1"));
    e.CopyShipmentText();
    QCOMPARE(messages.infoTexts(), QStringList{QStringLiteral("导出成功！")});
    const QString text = QGuiApplication::clipboard()->text();
    QCOMPARE(text, e.shipmentText());
    // Cuts out the goods list between the braces, so that the lines can be compared as a whole,
    // with their indent and line ends.
    const QString between = text.section(QStringLiteral("{\r\n"), 1).section(QStringLiteral("}\r\n"), 0, 0);
    // Lines are numbered from 1, and quantities are written without trailing zeros: 3 and 4.5.
    QCOMPARE(between, QStringLiteral("      #1、钢管  X 3;\r\n      #2、法兰  X 4.5;\r\n"));
    QVERIFY(text.contains(QStringLiteral("【发件人姓名】:某某公司\r\n")));
    // The number comes from the edit field, which was changed after the shipment was shown;
    // saleRow() has no such column.
    QVERIFY(text.contains(QStringLiteral("【物料单号】：YT1\r\n")));
    QVERIFY(text.endsWith(QStringLiteral("\r\n") + QString(50, u'-')));
}

void TestSaleEdit::openerCopiesOnlyTheSavedRow()
{
    // the register's grid of shipments: row 9 focused
    MemTable tab = saleRow(9, 0);
    DataGrid grid;
    grid.setKeyField(QStringLiteral("pactsaleid"));
    grid.setTable(&tab);
    grid.setDefinition(buildGridDefinition(layout({QStringLiteral("tablecode"), QStringLiteral("picfile")}), {}));
    QVERIFY(grid.focusRow(0));
    QCOMPARE(grid.focusedKey().toInt(), 9);
    // One round of the opener: the answer to the save, what the reload then finds, the outcome
    // reported to the register, and the number its grid shows afterwards.
    struct Case {
        FakeReply answer;
        MemTable reload;
        SaleTabOutcome outcome;
        QString number;
    };
    MemTable none = saleRow(9, 0);
    none.clearRows();
    MemTable renumbered = saleRow(9, 0, QStringLiteral("FH-9"));
    // The reload brings another picture name as well, to show that the copy takes the new number
    // but leaves picfile.
    renumbered.setValue(0, renumbered.findColumn(u"picfile"), QStringLiteral("other.png"));
    // The cases build on each other, as all of them use the same grid. The first changes FH-1 to
    // FH-9; the next two must leave FH-9 standing, the last although its reload would offer FH-1
    // again.
    const Case cases[] = {
        {FakeReply::json({{"msg", ""}, {"tbid", "9"}}), renumbered, SaleTabOutcome::RowCopied,
         QStringLiteral("FH-9")},
        {FakeReply::json({{"msg", ""}, {"tbid", "9"}}), none, SaleTabOutcome::ReloadNeeded, QStringLiteral("FH-9")},
        {FakeReply::json({{"msg", "refused"}}), saleRow(9, 0), SaleTabOutcome::NotSaved, QStringLiteral("FH-9")},
    };
    for (const Case &c : cases) {
        ScopedMessageCapture messages;
        m_server->clearRequests();
        // the editor's own loads, then the save and its reload
        m_server->replyAlways(QStringLiteral("AA_GetPackData/"),
                              FakeReply::json({{"msg", ""}, {"datacontent", FakeServer::dataContent(saleRow(9, 0))}}));
        // Queued before OpenSaleFromTab() blocks, and run inside its modal loop, so the references
        // to c and the server stay valid.
        QTimer::singleShot(0, [&] {
            auto *e = qobject_cast<TFrm_AA_PactSale1 *>(QApplication::activeModalWidget());
            QVERIFY(e);
            // whatever fails below, the modal loop must end
            auto close = qScopeGuard([e] {
                if (e->isVisible())
                    e->reject();
            });
            QVERIFY(waitIdle(*e));
            QCOMPARE(e->RecordId, 9);
            // The scripted answer to the editor's loads is a header row, whichever data is asked
            // for. The line table is therefore replaced by real lines before the save.
            e->FDM_Detail1 = storedLines();
            m_server->reply(QStringLiteral("AA_EditMulit/"), c.answer);
            // Takes over from the answer used for the loads, so the reload after the save gets the
            // table of this case.
            m_server->replyAlways(QStringLiteral("AA_GetPackData/"),
                                  FakeReply::json({{"msg", ""}, {"datacontent", FakeServer::dataContent(c.reload)}}));
            e->BitBtn1Click();
            QVERIFY(waitIdle(*e));
        });
        const SaleTabOutcome outcome = OpenSaleFromTab(&grid, 1, 5);
        // Compared as numbers, so that a failure prints both values.
        QCOMPARE(int(outcome), int(c.outcome));
        QCOMPARE(tab.recordCount(), 1);
        QCOMPARE(tab.text(0, tab.findColumn(u"tablecode")), c.number);
        // the grid's own picture column is never taken from the reload
        QCOMPARE(tab.text(0, tab.findColumn(u"picfile")), QStringLiteral("p.png"));
    }
}

void TestSaleEdit::closedWhileSaving_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::newRow("closed") << false;
    QTest::newRow("destroyed") << true;
}

// Both ways of losing the editor during a save are tried: closed but still in memory, and deleted
// outright. The late answer must neither emit recordSaved nor show a message, and it must not
// touch a deleted object.
void TestSaleEdit::closedWhileSaving()
{
    // the answer comes after the editor closed: nothing handed back or shown
    QFETCH(bool, destroy);
    ScopedMessageCapture messages;
    // On the heap, because one of the two rows deletes it in the middle of the test.
    auto *e = new TFrm_AA_PactSale1;
    QPointer<TFrm_AA_PactSale1> alive(e);
    prepareModify(*e, 0);
    // The delay keeps the answer back until the editor has gone; the wait of 900 ms below is long
    // enough for it to arrive.
    m_server->reply(QStringLiteral("AA_EditMulit/"), FakeReply::json({{"msg", ""}, {"tbid", "0"}}).delayed(400));
    m_server->replyAlways(QStringLiteral("AA_GetPackData/"),
                          FakeReply::json({{"msg", ""}, {"datacontent", FakeServer::dataContent(saleRow(9, 0))}}));
    int handed = 0;
    // Declared after the counter and so destroyed before it, which cuts the connection before the
    // counter it refers to is gone.
    QObject context;
    connect(e, &TFrm_AA_PactSale1::recordSaved, &context, [&] { ++handed; });
    e->BitBtn1Click();
    QVERIFY(e->busyCount() > 0);
    // Makes sure that the save has reached the server, so the editor closes between request and
    // answer and not before the request was sent.
    QVERIFY(m_server->waitForRequests(1));
    if (destroy)
        delete e;
    else
        static_cast<QDialog *>(e)->done(QDialog::Rejected);
    QTest::qWait(900);
    QCOMPARE(handed, 0);
    QVERIFY2(messages.infoTexts().isEmpty(), qPrintable(messages.infoTexts().join(u'|')));
    if (!destroy) {
        // Closing hides the dialog but does not delete it, so the test can still look at it and
        // has to delete it itself.
        QVERIFY(alive);
        // The request under way has to be counted off even though its result is dropped; otherwise
        // the closed editor would stay busy.
        QVERIFY(waitIdle(*alive));
        QCOMPARE(alive->Saved, 0);
        delete alive.data();
    }
}

// The from and expected columns are object names, looked up with findChild() and compared with the
// name of the focused widget.
void TestSaleEdit::enterSkipsFieldsThatTakeNoInput_data()
{
    QTest::addColumn<int>("billstate");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("expected");

    QTest::newRow("open: the address leads to the department") << 0 << "Edit4"
                                                               << "Box_Department";
    QTest::newRow("open: the department to the salesman") << 0 << "Box_Department"
                                                          << "Box_Salesman";
    QTest::newRow("locked: over the disabled lookups to 退出") << 1 << "Edit4"
                                                               << "BitBtn2";
    // Starts on a field that comes before the read-only address, so Enter has to pass over a field
    // that could take the focus but no input, and then over the disabled lookups.
    QTest::newRow("locked: the phone over the read-only address to 退出") << 1 << "Edit3"
                                                                          << "BitBtn2";
}

void TestSaleEdit::enterSkipsFieldsThatTakeNoInput()
{
    QFETCH(int, billstate);
    QFETCH(QString, from);
    QFETCH(QString, expected);
    // Lets whatever the shown editor requests end at once with an empty answer; the shipment is
    // put in again after that.
    m_server->replyAlways(QStringLiteral("AA_GetPackData/"), FakeReply::json({{"msg", ""}}));
    TFrm_AA_PactSale1 e;
    prepareModify(e, billstate);
    e.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e));
    QVERIFY(waitIdle(e));
    e.FDM_Master1 = saleRow(9, billstate);
    e.ShowShipment();
    // Focus is given to widgets of the active window, so the window is activated before a field is
    // chosen.
    e.activateWindow();
    QWidget *start = e.findChild<QWidget *>(from);
    QVERIFY(start);
    start->setFocus();
    // Activation and focus can arrive late from the window system, so the check retries until the
    // starting field really has the focus. A key sent earlier could start from the wrong place.
    QTRY_COMPARE(QApplication::focusWidget(), start);
    QTest::keyClick(start, Qt::Key_Return);
    // No widget at all may have the focus for a moment, so a null pointer is read as an empty name
    // and the check goes on trying.
    QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), expected);
    e.reject();
}

// Supplies main() with an application object, which the widgets need, and runs the private slots.
// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(TestSaleEdit)
#include "test_sale_edit.moc"
