// The batch-update value picker against the scripted server: every fixed
// list, code table and date kind, the scoped conditions, what "确定" and
// "取消" hand back, and a failed load that must never let a column be
// cleared by accident.
#include "platform/widgets/date_box.h"
#include "listtools_fixture.h"

#include "listtools/batch_value_picker.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

// Code table loads go through this method, so it serves both to script replies and to pick out the
// requests sent.
const QString kPack = QStringLiteral("AA_GetPackData/");

// The keys 3 and 8 differ on purpose from the rows' places in the list, 1 and 2 after the empty
// entry, so a test can tell whether a key or a position was handed back.
MemTable codeRows(const QString &key)
{
    return makeTable({{"name", FieldType::WideString}, {key.toLatin1().constData(), FieldType::Int32}},
                     {{QStringLiteral("人民币"), 3}, {QStringLiteral("美元"), 8}});
}

// Shows the dialog without a modal loop and waits for its load.
bool showAndLoad(TFrm_AA_PatchEdit1 &dlg)
{
    // show() returns at once where exec() would block the test. True means only that loading has
    // ended, whether it succeeded or not, which is why the failed-load test can use this helper as
    // well.
    dlg.show();
    return QTest::qWaitForWindowExposed(&dlg) && QTest::qWaitFor([&] { return !dlg.isLoading(); }, 10000);
}

QStringList entries(const QComboBox *box)
{
    QStringList l;
    for (int i = 0; i < box->count(); ++i)
        l << box->itemText(i);
    return l;
}

} // namespace

class TestBatchValuePicker : public QObject {
    Q_OBJECT
private slots:
    void fixedLists_data();
    void fixedLists();
    void codeTables_data();
    void codeTables();
    void scopedConditions_data();
    void scopedConditions();
    void dates_data();
    void dates();
    void failedLoad_data();
    void failedLoad();
    void cancelAndKeys();
};

void TestBatchValuePicker::fixedLists_data()
{
    // The order inside "items" is part of the contract, since an entry's position becomes the
    // stored value. "selected" is the entry shown at the start: 1 for all kinds but -13, which
    // starts on 0.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("selected");
    const QStringList use = {QStringLiteral("启用"), QStringLiteral("停用")};
    const QStringList party = {QStringLiteral("取消"), QStringLiteral("增加")};
    QTest::newRow("-10 product use") << -10 << "更新产品停用标志为：" << use << 1;
    QTest::newRow("-11 archive") << -11 << "更新合同归档标志为：" << QStringList{"未归档", "已归档"} << 1;
    QTest::newRow("-12 state") << -12 << "更新合同状态为：" << QStringList{"未开始", "执行中", "已中止", "已完成"} << 1;
    QTest::newRow("-13 balance first") << -13 << "更新收付类型为：" << QStringList{"收款", "付款"} << 0;
    QTest::newRow("-14 warranty") << -14 << "更新质保到期提醒为：" << QStringList{"未提醒", "已提醒"} << 1;
    QTest::newRow("-15 customer use") << -15 << "更新客户停用标志为：" << use << 1;
    QTest::newRow("-16 party A") << -16 << "更新客户甲方标志为：" << party << 1;
    QTest::newRow("-17 party B") << -17 << "更新客户乙方标志为：" << party << 1;
}

void TestBatchValuePicker::fixedLists()
{
    QFETCH(int, kind);
    QFETCH(QString, label);
    QFETCH(QStringList, items);
    QFETCH(int, selected);
    // Declared before the dialog, so the dialog is destroyed first, while the server and session
    // it uses still exist.
    ListToolsFixture fx;
    TFrm_AA_PatchEdit1 dlg;
    dlg.PatchKind = kind;
    QVERIFY(showAndLoad(dlg));
    // Negative kinds have their entries built in and must not ask the server for anything.
    QCOMPARE(fx.server.requestCount(), 0);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("批量更新"));
    QCOMPARE(dlg.Label4()->text(), label);
    QCOMPARE(entries(dlg.BoxGoodsFlag()), items);
    QCOMPARE(dlg.BoxGoodsFlag()->currentIndex(), selected);
    QVERIFY(dlg.BoxGoodsFlag()->isVisible());
    QVERIFY(!dlg.DateTimePicker1()->isVisible());
    QVERIFY(dlg.DisplayField.isEmpty());

    // the entry's position is the value
    const int last = items.size() - 1;
    // For kind -12 with four states, last is 3, so confirming must give ChosenId 3 and the text
    // 已完成.
    dlg.BoxGoodsFlag()->setCurrentIndex(last);
    dlg.BitBtn2()->click();
    QCOMPARE(dlg.Confirmed, 1);
    QCOMPARE(dlg.ChosenId, last);
    QCOMPARE(dlg.ChosenText, items.last());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
}

void TestBatchValuePicker::codeTables_data()
{
    // The table and key say where the codes come from; "display" is the field that shows the
    // chosen text in the list being updated. Kinds 11 and 12 read the same company table and
    // differ only in display field and label.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("label");
    QTest::newRow("0") << 0 << "aa_texture" << "textureid" << "by_texture" << "更新产品材质为：";
    QTest::newRow("1") << 1 << "aa_parea" << "pareaid" << "by_parea" << "更新产品产地为：";
    QTest::newRow("2") << 2 << "aa_unit" << "unitid" << "by_goodsunit" << "更新产品单位为：";
    QTest::newRow("3") << 3 << "aa_brand" << "brandid" << "by_goodsbrand" << "更新产品品牌为：";
    QTest::newRow("4") << 4 << "aa_color" << "colorid" << "by_goodscolor" << "更新产品颜色为：";
    QTest::newRow("5") << 5 << "aa_store" << "storeid" << "by_store" << "更新产品仓库为：";
    QTest::newRow("6") << 6 << "aa_chargecurrency" << "chargecurrencyid" << "by_chargecurrency" << "更新结算币种为：";
    QTest::newRow("7") << 7 << "aa_chargetype" << "chargetypeid" << "by_chargetype" << "更新结算方式为：";
    QTest::newRow("8") << 8 << "aa_chargemode" << "chargemodeid" << "by_chargemode" << "更新结算类型为：";
    QTest::newRow("9") << 9 << "aa_department" << "departmentid" << "by_department" << "更新业务部门为：";
    QTest::newRow("10") << 10 << "aa_staff" << "staffid" << "by_salesman" << "更新业务员为：";
    QTest::newRow("11") << 11 << "aa_company" << "companyid" << "by_jcompany" << "更新甲方单位为：";
    QTest::newRow("12") << 12 << "aa_company" << "companyid" << "by_ycompany" << "更新乙方单位为：";
    QTest::newRow("13") << 13 << "aa_freight" << "freightid" << "by_freight" << "更新运费方式为：";
    QTest::newRow("14") << 14 << "aa_deposit" << "depositid" << "by_deposit" << "更新定金方式为：";
    QTest::newRow("15") << 15 << "aa_payment" << "paymentid" << "by_payment" << "更新货款方式为：";
    QTest::newRow("16") << 16 << "aa_execnode" << "execnodeid" << "by_execnode" << "更新执行节点为：";
    QTest::newRow("17") << 17 << "aa_collectionsnode" << "collectionsnodeid" << "by_collectionsnode" << "更新回款节点为：";
    QTest::newRow("18") << 18 << "aa_execabnormal" << "execabnormalid" << "by_execabnormal" << "更新执行异常为：";
}

void TestBatchValuePicker::codeTables()
{
    QFETCH(int, kind);
    QFETCH(QString, table);
    QFETCH(QString, key);
    QFETCH(QString, display);
    QFETCH(QString, label);
    ListToolsFixture fx;
    // Answers one request; the second dialog further down needs its own.
    fx.server.replyData(kPack, codeRows(key));
    TFrm_AA_PatchEdit1 dlg;
    dlg.PatchKind = kind;
    QVERIFY(showAndLoad(dlg));

    const auto sent = fx.server.requests(kPack);
    QCOMPARE(sent.size(), 1);
    const FakeRequest &r = sent.first();
    // Compares the whole list, so a missing, additional or reordered request field fails here.
    QCOMPARE(r.keys(), QStringList({"loginflag", "accountid", "opid", "flag", "tablename", "fldname", "sort", "curpage",
                                    "condition"}));
    QCOMPARE(r.text("flag"), QStringLiteral("0"));
    QCOMPARE(r.text("tablename"), table);
    // For kind 2 this is "name,unitid": the text to show first, then the key, the same order
    // codeRows uses.
    QCOMPARE(r.text("fldname"), QStringLiteral("name,") + key);
    QCOMPARE(r.text("sort"), QStringLiteral(" name asc"));
    QCOMPARE(r.text("curpage"), QStringLiteral("1"));
    // Also true for departments and salesmen here, because the fixture signs in an operator
    // without restrictions. scopedConditions covers the narrowed forms.
    QCOMPARE(r.text("condition"), QStringLiteral("useflag=0"));

    QCOMPARE(dlg.Label4()->text(), label);
    QCOMPARE(dlg.LookupTable, table);
    QCOMPARE(dlg.LookupKeyField, key);
    QCOMPARE(dlg.DisplayField, display);
    // The picker puts an empty entry in front of the loaded rows, so row n of the table sits at
    // index n + 1, counting from 0.
    QCOMPARE(entries(dlg.BoxGoodsFlag()), QStringList({"", "人民币", "美元"}));
    QCOMPARE(dlg.BoxGoodsFlag()->currentIndex(), 0);
    QVERIFY(dlg.BitBtn2()->isEnabled());
    QVERIFY(dlg.loadError().isEmpty());
    QVERIFY(fx.messages.infoTexts().isEmpty());

    // a row gives its key, the empty first entry 0 and an empty text
    dlg.BoxGoodsFlag()->setCurrentIndex(2);
    dlg.BitBtn2()->click();
    QCOMPARE(dlg.Confirmed, 1);
    // Index 2 is the second loaded row, and its key 8 is returned, not its position as with the
    // fixed lists.
    QCOMPARE(dlg.ChosenId, 8);
    QCOMPARE(dlg.ChosenText, QStringLiteral("美元"));

    fx.server.replyData(kPack, codeRows(key));
    TFrm_AA_PatchEdit1 empty;
    empty.PatchKind = kind;
    QVERIFY(showAndLoad(empty));
    // Confirmed without touching the list, which still stands on the empty entry. That counts as a
    // real choice, Confirmed 1 with id 0, so an empty list after a failed load must never get this
    // far.
    empty.BitBtn2()->click();
    QCOMPARE(empty.Confirmed, 1);
    QCOMPARE(empty.ChosenId, 0);
    QCOMPARE(empty.ChosenText, QString());
}

void TestBatchValuePicker::scopedConditions_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("codes");
    QTest::addColumn<int>("department");
    QTest::addColumn<QString>("condition");
    // Without a code that lets them see all, operators are narrowed to their own department, and
    // salesmen to themselves.
    QTest::newRow("departments of a restricted operator") << 9 << "0101302" << 5 << "departmentid=5 and useflag=0";
    QTest::newRow("departments, may see all") << 9 << "0103702" << 5 << "useflag=0";
    // Department 0 would match nothing useful as a filter, so it adds no condition.
    QTest::newRow("department 0 unrestricted") << 9 << "0101302" << 0 << "useflag=0";
    // The 7 is the operator the fixture signs in with; the department 5 plays no part for this
    // kind.
    QTest::newRow("salesmen of a restricted operator") << 10 << "0101302" << 5
                                                       << "staffid=7 and ywy_flag=1 and useflag=0";
    QTest::newRow("salesmen, may see all") << 10 << "0103602" << 5 << "useflag=0";
    QTest::newRow("companies never restricted") << 11 << "0101302" << 5 << "useflag=0";
}

void TestBatchValuePicker::scopedConditions()
{
    QFETCH(int, kind);
    QFETCH(QString, codes);
    QFETCH(int, department);
    QFETCH(QString, condition);
    ListToolsFixture fx;
    // Must follow the fixture, whose constructor has just set the unrestricted operator.
    ListToolsFixture::signInAs(codes, department);
    // The same condition is checked in three places: as the function builds it, as the server
    // receives it and as the dialog keeps it.
    QCOMPARE(PatchLookupCondition(kind), condition);
    // The rows only let the load finish; what counts here is the condition sent, so the key column
    // need not be the kind's own.
    fx.server.replyData(kPack, codeRows(QStringLiteral("id")));
    TFrm_AA_PatchEdit1 dlg;
    dlg.PatchKind = kind;
    QVERIFY(showAndLoad(dlg));
    QCOMPARE(fx.lastCondition(), condition);
    QCOMPARE(dlg.LookupCondition, condition);
}

void TestBatchValuePicker::dates_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("label");
    QTest::newRow("100") << 100 << "更新签订日期为：";
    QTest::newRow("101") << 101 << "更新开始日期为：";
    QTest::newRow("102") << 102 << "更新截止日期为：";
    QTest::newRow("103") << 103 << "更新录入日期为：";
    QTest::newRow("104") << 104 << "更新质保到期日期为：";
}

void TestBatchValuePicker::dates()
{
    QFETCH(int, kind);
    QFETCH(QString, label);
    ListToolsFixture fx;
    TFrm_AA_PatchEdit1 dlg;
    dlg.PatchKind = kind;
    QVERIFY(showAndLoad(dlg));
    // Dates need no code table, so nothing is requested.
    QCOMPARE(fx.server.requestCount(), 0);
    QCOMPARE(dlg.Label4()->text(), label);
    QVERIFY(dlg.DateTimePicker1()->isVisible());
    QVERIFY(!dlg.BoxGoodsFlag()->isVisible());
    QCOMPARE(dlg.DateTimePicker1()->date(), QDate::currentDate());
    dlg.DateTimePicker1()->setDate(QDate(2025, 2, 28));
    dlg.BitBtn2()->click();
    QCOMPARE(dlg.Confirmed, 1);
    // Date kinds return the fixed id -100 and carry the value in ChosenText, in year-month-day
    // form. A caller has to read the text, not the id.
    QCOMPARE(dlg.ChosenId, -100);
    QCOMPARE(dlg.ChosenText, QStringLiteral("2025-02-28"));
    QVERIFY(dlg.DisplayField.isEmpty());
}

void TestBatchValuePicker::failedLoad_data()
{
    // Four ways to end up without codes: an HTTP error, a lost connection, a refusal with a
    // message, and a reply that reports no error but has no data.
    QTest::addColumn<FakeReply>("reply");
    QTest::newRow("server error page") << FakeReply::html500();
    QTest::newRow("connection dropped") << FakeReply::close();
    QTest::newRow("refused by the server")
        << FakeReply::json({{QStringLiteral("msg"), QStringLiteral("您还没有登录或登录已过期！")}});
    // An empty msg alone is not success: without a data set the picker must treat the load as
    // failed.
    QTest::newRow("no data set") << FakeReply::json({{QStringLiteral("msg"), QString()}});
}

void TestBatchValuePicker::failedLoad()
{
    QFETCH(FakeReply, reply);
    ListToolsFixture fx;
    fx.server.reply(kPack, reply);
    TFrm_AA_PatchEdit1 dlg;
    dlg.PatchKind = 2;
    QVERIFY(showAndLoad(dlg));
    // reported, and nothing to confirm: a failed load never clears a column
    QTRY_COMPARE(fx.messages.infoTexts(), QStringList{PatchLoadFailedText});
    // The operator sees the same general text for all four causes, including the one where the
    // server sent its own.
    QCOMPARE(dlg.loadError(), PatchLoadFailedText);
    QVERIFY(!dlg.BitBtn2()->isEnabled());
    // Not even the empty entry is offered, since confirming it would mean id 0.
    QCOMPARE(dlg.BoxGoodsFlag()->count(), 0);
    // Calls the handler directly, because click() does nothing on a disabled button. The handler
    // has to refuse by itself.
    dlg.BitBtn2Click();
    QCOMPARE(dlg.Confirmed, 0);
    QVERIFY(dlg.isVisible());
    // Enter is the other way towards confirming, and it must not get round the disabled button.
    QTest::keyClick(dlg.BoxGoodsFlag(), Qt::Key_Return);
    QCOMPARE(dlg.Confirmed, 0);
    // Cancelling has to keep working, or the operator would be stuck in the dialog.
    dlg.BitBtn3()->click();
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.Confirmed, 0);
}

void TestBatchValuePicker::cancelAndKeys()
{
    ListToolsFixture fx;
    {
        TFrm_AA_PatchEdit1 dlg;
        dlg.PatchKind = -12;
        QVERIFY(showAndLoad(dlg));
        // Enter in the list only moves to "确定"
        dlg.BoxGoodsFlag()->setFocus();
        QTest::keyClick(dlg.BoxGoodsFlag(), Qt::Key_Return);
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.Confirmed, 0);
        QCOMPARE(QApplication::focusWidget(), dlg.BitBtn2());
        // A second Enter, now on the button, confirms. Two presses in a row therefore take the
        // entry preselected for kind -12, position 1, without touching the list.
        QTest::keyClick(dlg.BitBtn2(), Qt::Key_Return);
        QCOMPARE(dlg.Confirmed, 1);
        QCOMPARE(dlg.ChosenId, 1);
        QCOMPARE(dlg.ChosenText, QStringLiteral("执行中"));
    }
    {
        TFrm_AA_PatchEdit1 dlg;
        dlg.PatchKind = 101;
        QVERIFY(showAndLoad(dlg));
        // Key_Enter is the keypad's key, Key_Return the main one; the picker has to treat both
        // alike, here in the date field.
        QTest::keyClick(dlg.DateTimePicker1(), Qt::Key_Enter);
        QCOMPARE(QApplication::focusWidget(), dlg.BitBtn2());
        // Escape closes the dialog even with the focus on the confirming button, and nothing
        // counts as chosen.
        QTest::keyClick(dlg.BitBtn2(), Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.Confirmed, 0);
    }
    {
        TFrm_AA_PatchEdit1 dlg;
        dlg.PatchKind = -10;
        QVERIFY(showAndLoad(dlg));
        dlg.BitBtn3()->click();
        QCOMPARE(dlg.Confirmed, 0);
        // Callers may look at Confirmed or at the dialog's result, so both have to say that
        // nothing was chosen.
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }
}

QTEST_MAIN(TestBatchValuePicker)
#include "test_batch_value_picker.moc"
