// The request texts the master-data editors and lists compose: golden
// insert and update plans per editor, the tree method's bodies, the list
// conditions and the batch texts.
#include "core/globals.h"
#include "masterdata/batch_walk.h"
#include "masterdata/company_rules.h"
#include "masterdata/department_rules.h"
#include "masterdata/dictionary_rules.h"
#include "masterdata/goods_rules.h"
#include "masterdata/tree_rules.h"

#include <QtTest>

namespace {

// The plan builders take the date and time as arguments and do not read the clock, so the expected
// SQL texts can be fixed literals. Several rows repeat these values as text and must change
// together with them.
const QString kToday = QStringLiteral("2026-12-17");
const QString kNow = QStringLiteral("2026-12-17 08:30:00");

// Takes UTF-16 literals so that the data rows can write Chinese text briefly as u"台". The order is
// name, mnemonic, default flag, use flag.
DictionaryValues dict(const char16_t *name, const char16_t *code, bool def, bool use)
{
    return {QString::fromUtf16(name), QString::fromUtf16(code), def, use};
}

// A stored product as the view gives it; the cases change one field at a time.
GoodsValues storedGoods()
{
    // goodsUpdate() passes a fresh copy as the loaded record, and the data rows alter copies of
    // their own. The difference between the two is what the plan should contain, so a change here
    // affects both sides. Fields left unset keep their defaults.
    GoodsValues g;
    g.name = QStringLiteral("千兆交换机");
    g.namecode = QStringLiteral("QZJHJ");
    g.tablecode = QStringLiteral("CP0001");
    g.goodsmodal = QStringLiteral("S5720");
    g.goodstypeid = 3;
    g.unitid = 2;
    g.maxstock = Decimal(100, 0);
    // Decimal takes the digits and the number of decimals, so this is 1850.00.
    g.inprice = Decimal(185000, 2);
    g.remark = QStringLiteral("24口");
    return g;
}

CompanyValues storedCompany()
{
    // Plays the same part for the company update cases. The party flags are written out because
    // one case switches yflag on and expects that flag alone in the update.
    CompanyValues c;
    c.name = QStringLiteral("南京金陵电子");
    c.namecode = QStringLiteral("NJJLDZ");
    c.tablecode = QStringLiteral("KH0001");
    c.phone = QStringLiteral("025-1");
    c.companytypeid = 2;
    c.jflag = true;
    c.yflag = false;
    return c;
}

} // namespace

// Lets Qt's meta-type system carry these structs in test columns, where addColumn and QFETCH need
// it. The macro has to stand outside any namespace, and after the types are complete.
Q_DECLARE_METATYPE(DictionaryValues)
Q_DECLARE_METATYPE(DepartmentValues)
Q_DECLARE_METATYPE(GoodsValues)
Q_DECLARE_METATYPE(GoodsFilter)
Q_DECLARE_METATYPE(CompanyValues)

class TestMasterdataRules : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this slot once before the others, so the session values it sets are in place
    // for the tests below.
    void initTestCase();

    void dictionaryTree();
    void dictionaryInsert_data();
    void dictionaryInsert();
    void dictionaryUpdate_data();
    void dictionaryUpdate();

    void departmentInsert();
    void departmentUpdate_data();
    void departmentUpdate();

    void treeRights_data();
    void treeRights();
    void newNodeParent_data();
    void newNodeParent();
    void treeInsertBody_data();
    void treeInsertBody();
    void treeUpdateBody_data();
    void treeUpdateBody();
    void treeSaveChecks_data();
    void treeSaveChecks();

    void goodsInsert_data();
    void goodsInsert();
    void goodsUpdate_data();
    void goodsUpdate();
    void goodsSaveChecks_data();
    void goodsSaveChecks();
    void goodsNumbers();
    void goodsCondition_data();
    void goodsCondition();
    void goodsBatchTexts();

    void companyInsert_data();
    void companyInsert();
    void companyUpdate_data();
    void companyUpdate();
    void companySaveChecks_data();
    void companySaveChecks();
    void companySearch_data();
    void companySearch();
    void companyBatch_data();
    void companyBatch();
    void batchWalk();
};

void TestMasterdataRules::initTestCase()
{
    // The tree requests read these ids from the session, which is why their expected bodies
    // contain "accountid":1 and "opid":5. The goods and company plans get the operator as an
    // argument instead.
    EditSession().AccountId = 1;
    EditSession().OpId = 5;
}

void TestMasterdataRules::dictionaryTree()
{
    const auto &tree = DictionaryTree();
    // The count together with the first and last entries notices an entry that was added, dropped
    // or moved to either end.
    QCOMPARE(int(tree.size()), 18);
    QCOMPARE(tree.front().table, QStringLiteral("aa_texture"));
    QCOMPARE(tree.back().keyField, QStringLiteral("printwayid"));
    const DictionaryEntry *unit = FindDictionary(QStringLiteral("aa_unit"));
    QVERIFY(unit);
    QCOMPARE(unit->nodeCaption, QStringLiteral("计量单位"));
    QCOMPARE(unit->caption, QStringLiteral("单位"));
    QCOMPARE(DictionaryNameMessage(unit->caption, QString()), QStringLiteral("单位不能为空，请重新输入！"));
    // Just a truly empty name is refused here. Two blanks pass, unlike in the goods and company
    // checks, which refuse a blank name.
    QVERIFY(DictionaryNameMessage(unit->caption, QStringLiteral("  ")).isEmpty());
}

void TestMasterdataRules::dictionaryInsert_data()
{
    QTest::addColumn<DictionaryValues>("typed");
    QTest::addColumn<QString>("fldcontent");
    QTest::addColumn<QString>("condition");
    QTest::newRow("new") << dict(u"台", u"T", false, false) << QStringLiteral("'台','T',0,0")
                         << QStringLiteral("name='台'");
    // An empty mnemonic is still written, as '', because the column list is the same for each
    // dictionary record. The goods and company inserts leave empty texts out.
    QTest::newRow("flags") << dict(u"个", u"", true, true) << QStringLiteral("'个','',1,1")
                           << QStringLiteral("name='个'");
    // The quote has to be doubled in the values and in the duplicate condition alike, since both
    // are pasted into SQL text.
    QTest::newRow("quote") << dict(u"O'Neil", u"ON", false, false) << QStringLiteral("'O''Neil','ON',0,0")
                           << QStringLiteral("name='O''Neil'");
}

void TestMasterdataRules::dictionaryInsert()
{
    QFETCH(DictionaryValues, typed);
    const InsertPlan p = DictionaryInsertPlan(QStringLiteral("aa_unit"), QStringLiteral("unitid"), QStringLiteral("单位"), typed);
    QCOMPARE(p.tbname, QStringLiteral("aa_unit"));
    QCOMPARE(p.fldname, QStringLiteral("name,namecode,defaultflag,useflag"));
    QTEST(p.fldcontent, "fldcontent");
    QTEST(p.condition, "condition");
    QCOMPARE(p.repeat, QStringLiteral("单位"));
    QCOMPARE(p.tbid, QStringLiteral("unitid"));
    // A dictionary record has no number for the server to assign, so the flag stays 0. Goods and
    // company plans set it to 1 when the number is left empty.
    QCOMPARE(p.billflag, 0);
    QCOMPARE(p.billid, 0);
    QCOMPARE(p.reloadView, QStringLiteral("aa_unit"));
}

void TestMasterdataRules::dictionaryUpdate_data()
{
    QTest::addColumn<DictionaryValues>("typed");
    QTest::addColumn<bool>("unchanged");
    QTest::addColumn<QString>("fldcontent");
    QTest::addColumn<QString>("checkfld");
    // Must equal the loaded record that dictionaryUpdate() builds, because the expected texts list
    // just the differences from it.
    const DictionaryValues loaded = dict(u"台", u"T", false, false);
    QTest::newRow("unchanged") << loaded << true << QString() << QString();
    // With the name unchanged there is no duplicate to look for, so the check becomes unitid<0,
    // which no record with a positive key can match.
    QTest::newRow("default flag only") << dict(u"台", u"T", true, false) << false << QStringLiteral("defaultflag=1")
                                       << QStringLiteral("unitid<0");
    // Both changed fields are written, but the duplicate check uses the new name alone.
    QTest::newRow("rename") << dict(u"台套", u"TT", false, false) << false
                            << QStringLiteral("name='台套',namecode='TT'") << QStringLiteral("name='台套'");
    QTest::newRow("quote") << dict(u"a'b", u"T", false, true) << false << QStringLiteral("name='a''b',useflag=1")
                           << QStringLiteral("name='a''b'");
}

void TestMasterdataRules::dictionaryUpdate()
{
    QFETCH(DictionaryValues, typed);
    QFETCH(bool, unchanged);
    const UpdatePlan p = DictionaryUpdatePlan(QStringLiteral("aa_unit"), QStringLiteral("unitid"), 7,
                                              dict(u"台", u"T", false, false), typed);
    QCOMPARE(p.unchanged, unchanged);
    QCOMPARE(p.checkid, QStringLiteral("unitid=7"));
    QCOMPARE(p.condition, QStringLiteral("unitid=7"));
    // The key conditions above are filled in even for an unchanged plan. The remaining texts are
    // compared only when there is something to update.
    if (unchanged)
        return;
    QTEST(p.fldcontent, "fldcontent");
    QTEST(p.checkfld, "checkfld");
}

void TestMasterdataRules::departmentInsert()
{
    // The struct is filled by position: name, mnemonic, controller, bill mark, remark, use flag.
    // Reordering its members would silently shift the values, and the expected content below would
    // show it.
    DepartmentValues v{QStringLiteral("销售'二部"), QStringLiteral("XSEB"), QStringLiteral("张三"), QStringLiteral("XS2"),
                       QString(), true};
    const InsertPlan p = DepartmentInsertPlan(v);
    QCOMPARE(p.tbname, QStringLiteral("aa_department"));
    QCOMPARE(p.fldname, QStringLiteral("name,namecode,controller,billmark,remark,useflag"));
    QCOMPARE(p.fldcontent, QStringLiteral("'销售''二部','XSEB','张三','XS2','',1"));
    QCOMPARE(p.condition, QStringLiteral("name='销售''二部'"));
    QCOMPARE(p.repeat, QStringLiteral("名称"));
    QCOMPARE(p.tbid, QStringLiteral("departmentid"));
    QCOMPARE(p.billflag, 0);
}

void TestMasterdataRules::departmentUpdate_data()
{
    QTest::addColumn<DepartmentValues>("typed");
    QTest::addColumn<bool>("unchanged");
    QTest::addColumn<QString>("fldcontent");
    QTest::addColumn<QString>("checkfld");
    // departmentUpdate() builds the same record as its loaded side, so the two must be kept in
    // step.
    const DepartmentValues loaded{QStringLiteral("销售部"), QStringLiteral("XSB"), QString(), QString(), QString(), false};
    QTest::newRow("unchanged") << loaded << true << QString() << QString();
    DepartmentValues flag = loaded;
    flag.useFlag = true;
    QTest::newRow("flag only") << flag << false << QStringLiteral("useflag=1") << QStringLiteral("departmentid<0");
    DepartmentValues renamed = loaded;
    renamed.name = QStringLiteral("销售一部");
    renamed.remark = QStringLiteral("it's");
    // The changed fields appear in the plan's own column order. The remark has its quote doubled
    // and plays no part in the duplicate check, which is on the name.
    QTest::newRow("rename and remark") << renamed << false << QStringLiteral("name='销售一部',remark='it''s'")
                                       << QStringLiteral("name='销售一部'");
}

void TestMasterdataRules::departmentUpdate()
{
    QFETCH(DepartmentValues, typed);
    const DepartmentValues loaded{QStringLiteral("销售部"), QStringLiteral("XSB"), QString(), QString(), QString(), false};
    const UpdatePlan p = DepartmentUpdatePlan(3, loaded, typed);
    QTEST(p.unchanged, "unchanged");
    QCOMPARE(p.checkid, QStringLiteral("departmentid=3"));
    if (p.unchanged)
        return;
    QTEST(p.fldcontent, "fldcontent");
    QTEST(p.checkfld, "checkfld");
}

void TestMasterdataRules::treeRights_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("right");
    // In these rows the last two digits follow the operation, 03 for 新增, 04 for 修改 and 05 for 删除,
    // while the digits before them follow the table.
    QTest::newRow("goods add") << "aa_goodstype" << "新增" << "0100803";
    QTest::newRow("company modify") << "aa_companytype" << "修改" << "0100504";
    QTest::newRow("pact delete") << "aa_pacttype" << "删除" << "0101105";
    QTest::newRow("item add") << "aa_itemtype" << "新增" << "0101203";
    QTest::newRow("other table: no right") << "aa_other" << "删除" << "";
}

void TestMasterdataRules::treeRights()
{
    QFETCH(QString, table);
    QFETCH(QString, operation);
    QTEST(CategoryRight(table, operation), "right");
    // The denial text names the operation, here 【新增】. The literal fits because the one goods row
    // is an add; a goods row with another operation would need its own text.
    if (table == u"aa_goodstype")
        QCOMPARE(CategoryDenialText(table, operation),
                 QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->产品分类中添加【新增】权限！"));
}

void TestMasterdataRules::newNodeParent_data()
{
    QTest::addColumn<int>("mode");
    // The marker for no selection is -2 because -1 is already taken: it is the parent of a top
    // node and the result for a new top node.
    QTest::addColumn<int>("selected");   // -2: nothing selected
    QTest::addColumn<int>("parent");
    QTest::addColumn<int>("expected");
    QTest::newRow("sibling, nothing selected") << 0 << -2 << 0 << -1;
    QTest::newRow("sibling of a top node") << 0 << 4 << -1 << -1;
    // Node 5 lies under node 4, so a sibling of it goes under 4. The last row adds a child to the
    // same node and expects 5.
    QTest::newRow("sibling of a child") << 0 << 5 << 4 << 4;
    QTest::newRow("child, nothing selected") << 1 << -2 << 0 << -1;
    QTest::newRow("child of a node") << 1 << 5 << 4 << 5;
}

void TestMasterdataRules::newNodeParent()
{
    QFETCH(int, mode);
    QFETCH(int, selected);
    QFETCH(int, parent);
    // Selection and parent become empty together, so the 0 given as parent in the rows without a
    // selection is never used.
    const auto sel = selected == -2 ? std::nullopt : std::optional<qint64>(selected);
    const auto par = selected == -2 ? std::nullopt : std::optional<qint64>(parent);
    QFETCH(int, expected);
    QCOMPARE(NewNodeParentId(NodeEditMode(mode), sel, par), qint64(expected));
}

void TestMasterdataRules::treeInsertBody_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QByteArray>("body");
    // The complete JSON body is compared byte for byte, so the order of the keys matters as well
    // as their values.
    const QByteArray head = R"({"loginflag":"0","accountid":1,"opid":5,"treeflag":"0","tbname":"aa_goodstype",)";
    // With no number typed, the condition compares tablecode with a fixed text and tbcode is sent
    // empty. With a typed number, both carry that number. The parent id 4 goes out twice, as the
    // last inserted value and as parentid.
    QTest::newRow("automatic number")
        << "Cables" << ""
        << head + R"("fldcontent":"'Cables','CABLES',4","condition":"tablecode='lxs2020'","keyid":"goodstypeid","parentid":4,"tbcode":""})";
    QTest::newRow("typed number")
        << "Cables" << "0203"
        << head + R"("fldcontent":"'Cables','CABLES',4","condition":"tablecode='0203'","keyid":"goodstypeid","parentid":4,"tbcode":"0203"})";
    // Quotes are doubled in the name, in the condition and also in tbcode. The mnemonic stays
    // CABLES because the test passes it in; the request does not derive it from the name.
    QTest::newRow("quotes")
        << "O'Hara" << "02'3"
        << head + R"("fldcontent":"'O''Hara','CABLES',4","condition":"tablecode='02''3'","keyid":"goodstypeid","parentid":4,"tbcode":"02''3"})";
}

void TestMasterdataRules::treeInsertBody()
{
    QFETCH(QString, name);
    QFETCH(QString, number);
    const JsonRequest r = TreeInsertRequest(QStringLiteral("aa_goodstype"), QStringLiteral("goodstypeid"), 4,
                                            {name, number}, QStringLiteral("CABLES"));
    QTEST(r.toJson(), "body");
}

void TestMasterdataRules::treeUpdateBody_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QByteArray>("body");   // empty: nothing sent
    const QByteArray head = R"({"loginflag":"0","accountid":1,"opid":5,"treeflag":"1","updateflag":"0","tbname":"aa_goodstype",)";
    const QByteArray tail = R"("keyid":"goodstypeid","tbid":9,"parentid":-1})";
    QTest::newRow("unchanged") << "网络设备" << "0102" << QByteArray();
    QTest::newRow("rename")
        << "网络" << "0102"
        << head + R"("fldcontent":"name='\u7F51\u7EDC',namecode='WL',tablecode='0102'","checkfld":"'lxs2020'",)" + tail;
    // A new number is sent without name and mnemonic, and it becomes the value to check, '0109'.
    QTest::newRow("number only")
        << "网络设备" << "0109" << head + R"("fldcontent":"tablecode='0109'","checkfld":"'0109'",)" + tail;
}

void TestMasterdataRules::treeUpdateBody()
{
    QFETCH(QString, name);
    QFETCH(QString, number);
    QFETCH(QByteArray, body);
    const auto r = TreeUpdateRequest(QStringLiteral("aa_goodstype"), QStringLiteral("goodstypeid"), 9, -1,
                                     {QStringLiteral("网络设备"), QStringLiteral("0102")}, {name, number},
                                     QStringLiteral("WL"));
    // A request must exist exactly when the row expects a body, so an unchanged node has to give
    // no request at all and not an empty one.
    QCOMPARE(r.has_value(), !body.isEmpty());
    if (r)
        QCOMPARE(r->toJson(), body);
}

void TestMasterdataRules::treeSaveChecks_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty name") << 0 << "" << "01" << TreeNameMessage;
    // Modes 0 and 1 add a node and may leave the number empty, as the server then assigns it. Mode
    // 2 modifies a node, which must keep a number.
    QTest::newRow("new node, empty number") << 1 << "x" << "" << QString();
    // A single blank counts as an empty number, although the last row accepts a single blank as a
    // name.
    QTest::newRow("modified node, number cleared") << 2 << "x" << " " << TreeNumberMessage;
    QTest::newRow("modified node") << 2 << "x" << "01" << QString();
    QTest::newRow("blank name is a name") << 2 << " " << "01" << QString();
}

void TestMasterdataRules::treeSaveChecks()
{
    QFETCH(int, mode);
    QFETCH(QString, name);
    QFETCH(QString, number);
    QTEST(TreeSaveMessage(NodeEditMode(mode), {name, number}), "message");
}

void TestMasterdataRules::goodsInsert_data()
{
    QTest::addColumn<GoodsValues>("typed");
    QTest::addColumn<QString>("fldname");
    QTest::addColumn<QString>("fldcontent");
    QTest::addColumn<int>("billflag");
    // The start date, update time and operator id that close each insert. A typed number follows
    // after them.
    const QString audit = QStringLiteral("'2026-12-17','2026-12-17 08:30:00',5");
    GoodsValues plain;
    plain.name = QStringLiteral("硒鼓");
    // This is 12.50, which reaches the SQL text as 12.5, without the trailing zero. Empty texts
    // and ids of 0 drop out of the column list, while amounts and the use flag are written even
    // when they are 0.
    plain.inprice = Decimal(1250, 2);
    QTest::newRow("empty number: server numbering")
        << plain
        << QStringLiteral("name,maxstock,minstock,inprice,outprice,costprice,useflag,startdate,updatetime,updateopid,tablecode")
        << QStringLiteral("'硒鼓',0,0,12.5,0,0,0,") + audit << 1;
    // Copies the plain record, so the price of 12.5 carries over. The typed number adds tablecode
    // as the last column and turns billflag from 1 to 0, since the server has nothing to number.
    GoodsValues full = plain;
    full.name = QStringLiteral("O'Neil");
    full.namecode = QStringLiteral("ON");
    full.tablecode = QStringLiteral("CP9'9");
    full.goodstypeid = 3;
    full.unitid = 2;
    full.storeid = 1;
    full.pdays = QStringLiteral("一年");
    full.useFlag = true;
    QTest::newRow("typed number and quotes")
        << full
        << QStringLiteral("name,namecode,goodstypeid,unitid,pdays,storeid,maxstock,minstock,inprice,outprice,costprice,"
                          "useflag,startdate,updatetime,updateopid,tablecode")
        << QStringLiteral("'O''Neil','ON',3,2,'一年',1,0,0,12.5,0,0,1,") + audit + QStringLiteral(",'CP9''9'") << 0;
}

void TestMasterdataRules::goodsInsert()
{
    QFETCH(GoodsValues, typed);
    const InsertPlan p = GoodsInsertPlan(typed, kToday, kNow, 5);
    QCOMPARE(p.tbname, QStringLiteral("aa_goods"));
    QTEST(p.fldname, "fldname");
    QTEST(p.fldcontent, "fldcontent");
    QTEST(p.billflag, "billflag");
    QCOMPARE(p.billid, 1);
    // Builds the expected condition from the row's own number, doubling its quotes: CP9'9 becomes
    // tablecode='CP9''9'. With no number typed it compares with an empty text.
    QCOMPARE(p.condition, QStringLiteral("tablecode=") + u'\'' + QString(typed.tablecode).replace(QStringLiteral("'"), QStringLiteral("''")) + u'\'');
    QCOMPARE(p.repeat, QStringLiteral("产品编号"));
    QCOMPARE(p.tbid, QStringLiteral("goodsid"));
    QCOMPARE(p.reloadView, QStringLiteral("v_aa_goodslist"));
}

void TestMasterdataRules::goodsUpdate_data()
{
    QTest::addColumn<GoodsValues>("typed");
    QTest::addColumn<QString>("fldcontent");
    QTest::addColumn<QString>("checkfld");
    // The update time and operator are part of the expected text in each row, even where nothing
    // else differs.
    const QString audit = QStringLiteral("updatetime='2026-12-17 08:30:00',updateopid=5");
    GoodsValues g = storedGoods();
    // Unlike dictionaries and departments, a product without changes still gives a plan to send,
    // which goodsUpdate() confirms by requiring unchanged to be false.
    QTest::newRow("nothing changed: audit only") << g << audit << QStringLiteral("goodsid<0");
    g.remark = QStringLiteral("48口");
    QTest::newRow("remark only") << g << QStringLiteral("remark='48口',") + audit << QStringLiteral("goodsid<0");
    g = storedGoods();
    // An id of 0 stands for no category and must be written as NULL without quotes, not as 0.
    g.goodstypeid = 0;
    g.unitid = 5;
    QTest::newRow("category cleared") << g << QStringLiteral("goodstypeid=NULL,unitid=5,") + audit
                                      << QStringLiteral("goodsid<0");
    g = storedGoods();
    g.tablecode = QStringLiteral("CP0002");
    g.inprice = Decimal(18500, 1);  // the same number at another scale
    g.outprice = Decimal(2380, 0);
    // The price is missing from the update because values are compared and not their scales: 18500
    // with one decimal and 185000 with two are both 1850. The changed number brings in the
    // duplicate check on tablecode, which the earlier rows replace with goodsid<0.
    QTest::newRow("number and price") << g << QStringLiteral("tablecode='CP0002',outprice=2380,") + audit
                                      << QStringLiteral("tablecode='CP0002'");
}

void TestMasterdataRules::goodsUpdate()
{
    QFETCH(GoodsValues, typed);
    // The loaded side is built anew here, so edits made to the row's copy cannot reach it.
    const UpdatePlan p = GoodsUpdatePlan(12, storedGoods(), typed, kNow, 5);
    QVERIFY(!p.unchanged);
    QCOMPARE(p.tbname, QStringLiteral("aa_goods"));
    QTEST(p.fldcontent, "fldcontent");
    QTEST(p.checkfld, "checkfld");
    QCOMPARE(p.checkid, QStringLiteral("goodsid=12"));
    QCOMPARE(p.condition, QStringLiteral("goodsid=12"));
}

void TestMasterdataRules::goodsSaveChecks_data()
{
    QTest::addColumn<bool>("modify");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("message");
    // Blanks alone do not make a product name. The message is composed from the label's text
    // without its colon, so 产品名称： gives 产品名称不能为空.
    QTest::newRow("blank name") << false << "  " << "" << QStringLiteral("产品名称不能为空，请重新输入！");
    QTest::newRow("new with empty number") << false << "x" << "" << QString();
    // A blank number is refused only when modifying; a new product may leave it out and gets one
    // from the server. The message starts with 编号, the label passed in, and not with a fixed field
    // name.
    QTest::newRow("modified with empty number") << true << "x" << " " << QStringLiteral("编号不能为空，请重新输入！");
}

void TestMasterdataRules::goodsSaveChecks()
{
    QFETCH(bool, modify);
    GoodsValues v;
    QFETCH(QString, name);
    QFETCH(QString, number);
    v.name = name;
    v.tablecode = number;
    // the number label renamed by the operator's layout
    QTEST(GoodsSaveMessage(modify, v, QStringLiteral("产品名称："), QStringLiteral("编号："), nullptr), "message");
}

void TestMasterdataRules::goodsNumbers()
{
    // A missing number and a negative one both turn into the default Decimal, while 12.34 passes
    // through unchanged.
    QCOMPARE(GoodsNumber(std::nullopt), Decimal());
    QCOMPARE(GoodsNumber(Decimal(-5, 0)), Decimal());
    QCOMPARE(GoodsNumber(Decimal(1234, 2)), Decimal(1234, 2));
}

void TestMasterdataRules::goodsCondition_data()
{
    QTest::addColumn<GoodsFilter>("filter");
    QTest::addColumn<QString>("condition");
    // An untouched filter already limits the list to useflag=0. State 0 drops that limit and state
    // 2 asks for useflag=1. The leading 1=1 lets each further part be joined with "and".
    GoodsFilter f;
    QTest::newRow("nothing checked, 正常") << f << QStringLiteral("1=1 and a.useflag=0");
    f.useState = 0;
    QTest::newRow("全部") << f << QStringLiteral("1=1");
    // The keyword is escaped twice over: the quote is doubled for the SQL string, and % and _ are
    // bracketed so that LIKE takes them literally. O'5%_ thus becomes O''5[%][_]. A name filter
    // also searches the mnemonic.
    f.name = QStringLiteral("O'5%_");
    QTest::newRow("name with quote and wildcards")
        << f << QStringLiteral("1=1 and (a.name like '%O''5[%][_]%' or a.namecode like '%O''5[%][_]%')");
    f = GoodsFilter();
    // The model comes before the provider number in the expected text although it is set after it
    // here, so the order belongs to the builder and not to the caller.
    f.providerno = QStringLiteral("HG");
    f.goodsmodal = QStringLiteral("S57");
    f.unitid = 2;
    f.useState = 2;
    // The category is matched by prefix, which takes in its subcategories. The closing dot
    // matters: '1.3.%' finds 1.3.2. but not 1.30.
    f.levelcode = QStringLiteral("1.3.");
    QTest::newRow("model, provider no, unit, category")
        << f << QStringLiteral("1=1 and a.goodsmodal like '%S57%' and a.providerno like '%HG%' and a.unitid=2"
                               " and a.useflag=1 and a.levelcode like '1.3.%'");
    f = GoodsFilter();
    // Both days are included. Style 23 turns the stored time into yyyy-mm-dd text, so a record
    // changed at 18:00 on 2026-12-17 compares equal to the upper bound and stays in. Text in that
    // form also sorts in date order.
    f.updateTime = std::make_pair(QDate(2026, 12, 1), QDate(2026, 12, 17));
    QTest::newRow("update time")
        << f << QStringLiteral("1=1 and convert(nvarchar,a.updatetime,23)>='2026-12-01' and "
                               "convert(nvarchar,a.updatetime,23)<='2026-12-17' and a.useflag=0");
    f = GoodsFilter();
    f.useState = 0;
    // The outer brackets keep the chain of "or" parts together, so that a further "and" part would
    // apply to the whole chain. The comparison is exact, so the two blanks before "or
    // a.providerno" are part of the expected text.
    f.fuzzy = QStringLiteral("k");
    QTest::newRow("fuzzy")
        << f << QStringLiteral("1=1 and (a.tablecode like '%k%' or (a.name like '%k%' or a.namecode like '%k%') or"
                               " a.goodsmodal like '%k%'  or a.providerno like '%k%' or a.by_texture like '%k%' or"
                               " a.by_texturecode like '%k%' or a.by_parea like '%k%' or a.by_pareacode like '%k%' or"
                               " a.by_goodsunit like '%k%' or a.by_unitcode like '%k%' or a.by_goodsbrand like '%k%' or"
                               " a.by_brandcode like '%k%' or a.by_goodscolor like '%k%' or a.by_colorcode like '%k%' or"
                               " a.barcode like '%k%' or a.remark like '%k%')");
}

void TestMasterdataRules::goodsCondition()
{
    QFETCH(GoodsFilter, filter);
    QTEST(GoodsListCondition(filter), "condition");
}

void TestMasterdataRules::goodsBatchTexts()
{
    const QString audit = QStringLiteral(",updatetime='2026-12-17 08:30:00',updateopid=5");
    // A flag of 0 is a real value and stays 0, but an id of 0, as in the next line, means none and
    // becomes null.
    QCOMPARE(GoodsPatchSetText(QStringLiteral("useflag"), 0, kNow, 5), QStringLiteral("useflag=0") + audit);
    QCOMPARE(GoodsPatchSetText(QStringLiteral("textureid"), 0, kNow, 5), QStringLiteral("textureid=null") + audit);
    QCOMPARE(GoodsPatchSetText(QStringLiteral("goodstypeid"), 3, kNow, 5), QStringLiteral("goodstypeid=3") + audit);
    QCOMPARE(GoodsPrintCondition({}), QString());
    // The keys keep the order in which they were given, and the text starts with a blank. An empty
    // list gives an empty text and not a condition that matches everything.
    QCOMPARE(GoodsPrintCondition({7, 3}), QStringLiteral(" a.goodsid=7 or a.goodsid=3"));
}

void TestMasterdataRules::companyInsert_data()
{
    QTest::addColumn<CompanyValues>("typed");
    QTest::addColumn<QString>("fldname");
    QTest::addColumn<QString>("fldcontent");
    QTest::addColumn<int>("billflag");
    // The row never sets jflag, yet 1 is expected for it, so a fresh CompanyValues starts out as
    // party A. Switching yflag off leaves that as the sole party.
    CompanyValues c;
    c.name = QStringLiteral("甲");
    c.namecode = QStringLiteral("J");
    c.companytypeid = 2;
    c.yflag = false;
    QTest::newRow("party A, server numbering")
        << c
        << QStringLiteral("name,namecode,companytypeid,jflag,yflag,useflag,startdate,updatetime,updateopid,tablecode")
        << QStringLiteral("'甲','J',2,1,0,0,'2026-12-17','2026-12-17 08:30:00',5") << 1;
    // Continues with the same record, so name, mnemonic and category carry over. The phone and
    // remark take their fixed places among the columns, and the typed number moves to the end with
    // its quote doubled.
    c.tablecode = QStringLiteral("K'1");
    c.phone = QStringLiteral("025");
    c.remark = QStringLiteral("r");
    QTest::newRow("typed number with quote")
        << c
        << QStringLiteral("name,namecode,phone,companytypeid,remark,jflag,yflag,useflag,startdate,updatetime,updateopid,"
                          "tablecode")
        << QStringLiteral("'甲','J','025',2,'r',1,0,0,'2026-12-17','2026-12-17 08:30:00',5,'K''1'") << 0;
}

void TestMasterdataRules::companyInsert()
{
    QFETCH(CompanyValues, typed);
    const InsertPlan p = CompanyInsertPlan(typed, kToday, kNow, 5);
    QCOMPARE(p.tbname, QStringLiteral("aa_company"));
    QTEST(p.fldname, "fldname");
    QTEST(p.fldcontent, "fldcontent");
    QTEST(p.billflag, "billflag");
    // Company plans carry bill id 2, where goods plans carry 1.
    QCOMPARE(p.billid, 2);
    QCOMPARE(p.repeat, QStringLiteral("客户编号"));
    QCOMPARE(p.tbid, QStringLiteral("companyid"));
    // The literal fits the one row with a typed number, so another such row would need its own
    // expected condition.
    if (!typed.tablecode.isEmpty())
        QCOMPARE(p.condition, QStringLiteral("tablecode='K''1'"));
}

void TestMasterdataRules::companyUpdate_data()
{
    QTest::addColumn<CompanyValues>("typed");
    QTest::addColumn<QString>("fldcontent");
    QTest::addColumn<QString>("checkfld");
    const QString audit = QStringLiteral("updatetime='2026-12-17 08:30:00',updateopid=5");
    CompanyValues c = storedCompany();
    c.phone = QStringLiteral("025-2");
    QTest::newRow("phone only") << c << QStringLiteral("phone='025-2',") + audit << QStringLiteral("companyid<0");
    c = storedCompany();
    // The three changes appear in column order, with the cleared category as NULL. jflag was on
    // already and stays out of the text. The duplicate check looks at the number, as for goods,
    // and not at the name.
    c.tablecode = QStringLiteral("KH9");
    c.companytypeid = 0;
    c.yflag = true;
    QTest::newRow("number, category cleared, flag")
        << c << QStringLiteral("tablecode='KH9',companytypeid=NULL,yflag=1,") + audit << QStringLiteral("tablecode='KH9'");
}

void TestMasterdataRules::companyUpdate()
{
    QFETCH(CompanyValues, typed);
    const UpdatePlan p = CompanyUpdatePlan(4, storedCompany(), typed, kNow, 5);
    QTEST(p.fldcontent, "fldcontent");
    QTEST(p.checkfld, "checkfld");
    QCOMPARE(p.checkid, QStringLiteral("companyid=4"));
    QCOMPARE(p.reloadView, QStringLiteral("v_aa_companylist"));
}

void TestMasterdataRules::companySaveChecks_data()
{
    QTest::addColumn<bool>("modify");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("jflag");
    QTest::addColumn<bool>("yflag");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("message");
    // The field column tells which input is at fault: 0 the name, 1 the number, 2 the party flags,
    // and -1 none.
    QTest::newRow("blank name") << false << " " << "" << true << true << 0 << QStringLiteral("客户名称不能为空，请重新输入！");
    QTest::newRow("modified, empty number") << true << "a" << "" << true << true << 1
                                            << QStringLiteral("客户编号不能为空，请重新输入！");
    QTest::newRow("new, empty number") << false << "a" << "" << true << false << -1 << QString();
    // Name and number are both valid here, so the missing party is the one thing left to refuse.
    QTest::newRow("neither party flag") << true << "a" << "K1" << false << false << 2 << PartyFlagsMessage;
}

void TestMasterdataRules::companySaveChecks()
{
    QFETCH(bool, modify);
    QFETCH(QString, name);
    QFETCH(QString, number);
    QFETCH(bool, jflag);
    QFETCH(bool, yflag);
    CompanyValues v;
    v.name = name;
    v.tablecode = number;
    v.jflag = jflag;
    v.yflag = yflag;
    // Starts at the value the faultless row expects, so that row passes whether the check leaves
    // the variable alone or writes -1 itself.
    int field = -1;
    QTEST(CompanySaveMessage(modify, v, QStringLiteral("客户名称："), QStringLiteral("客户编号："), &field), "message");
    QTEST(field, "field");
}

void TestMasterdataRules::companySearch_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("condition");
    // Without a keyword the condition restricts nothing. The expected texts in this table begin
    // with a blank, which the exact comparison insists on.
    QTest::newRow("empty keyword") << 0 << "" << " 1=1";
    QTest::newRow("fuzzy") << 0 << "k"
                           << " ((a.name like '%k%' or a.namecode like '%k%') or a.tablecode like '%k%' or"
                              " a.linkman like '%k%' or a.phone like '%k%' or a.adr like '%k%')";
    QTest::newRow("number") << 1 << "K'1" << " a.tablecode like '%K''1%'";
    // Searching by name covers the mnemonic too, whereas the number search above looks at one
    // column. The percent sign is bracketed, so 100% finds that very text.
    QTest::newRow("name") << 2 << "100%" << " (a.name like '%100[%]%' or a.namecode like '%100[%]%')";
    QTest::newRow("contact") << 3 << "王" << " (a.linkman like '%王%')";
    QTest::newRow("phone") << 4 << "025" << " (a.phone like '%025%')";
    QTest::newRow("address") << 5 << "路" << " a.adr like '%路%'";
    // Only the opening bracket needs escaping, since a closing one without a partner is an
    // ordinary character in LIKE. [x] therefore becomes [[]x].
    QTest::newRow("remark") << 6 << "[x]" << " a.remark like '%[[]x]%'";
}

void TestMasterdataRules::companySearch()
{
    QFETCH(int, mode);
    QFETCH(QString, keyword);
    QTEST(CompanySearchCondition(mode, keyword), "condition");
    // These last checks do not depend on the row and simply repeat with each one. The show-all
    // constant has to be a valid index into the list of search modes, and the entry there must be
    // 显示全部.
    QCOMPARE(CompanySearchModes().at(CompanyShowAllMode), QStringLiteral("显示全部"));
    // State 1 adds useflag=0. The underscore in the category code is bracketed before the closing
    // % is appended, so that % alone acts as a wildcard. State 0 with no category returns the base
    // condition unchanged.
    QCOMPARE(CompanyListCondition(QStringLiteral("1=1"), 1, QStringLiteral("1.2_.")),
             QStringLiteral("1=1 and a.useflag=0 and a.levelcode like '1.2[_].%'"));
    QCOMPARE(CompanyListCondition(QStringLiteral("1=1"), 0, QString()), QStringLiteral("1=1"));
}

void TestMasterdataRules::companyBatch_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("rowJ");
    QTest::addColumn<bool>("rowY");
    QTest::addColumn<QString>("set");
    QTest::addColumn<bool>("refused");
    QTest::newRow("clear party A of a company that is both") << "jflag" << 0 << true << true << "jflag=0" << false;
    // Clearing party A would leave this company with no party at all, so it is refused; the row
    // above keeps party B and may go ahead. The set text is still expected here because composing
    // it does not depend on the refusal.
    QTest::newRow("clear party A of a party-A-only company") << "jflag" << 0 << true << false << "jflag=0" << true;
    QTest::newRow("clear party B of a party-B-only company") << "yflag" << 0 << false << true << "yflag=0" << true;
    QTest::newRow("add party B") << "yflag" << 1 << true << false << "yflag=1" << false;
    QTest::newRow("enable") << "useflag" << 0 << false << true << "useflag=0" << false;
    QTest::newRow("category") << "companytypeid" << 3 << true << true << "companytypeid=3" << false;
    // A category of 0 becomes null, while the flags cleared in the rows above are written as 0.
    QTest::newRow("no category") << "companytypeid" << 0 << true << true << "companytypeid=null" << false;
}

void TestMasterdataRules::companyBatch()
{
    QFETCH(QString, field);
    QFETCH(int, value);
    QFETCH(bool, rowJ);
    QFETCH(bool, rowY);
    QFETCH(QString, set);
    QFETCH(bool, refused);
    QCOMPARE(CompanyBatchSetText(field, value, kNow, 5),
             set + QStringLiteral(",updatetime='2026-12-17 08:30:00',updateopid=5"));
    // The refusal is a message, with an empty one meaning that the change may be sent. Just its
    // presence is compared, not its wording.
    QCOMPARE(CompanyBatchRefusal(field, value, rowJ, rowY).isEmpty(), !refused);
}

void TestMasterdataRules::batchWalk()
{
    // rows 1 to 4 selected, walked last first: row 3 refused by the server,
    // row 2 refused by the client, row 1 throws and ends the walk
    const std::vector<BatchTarget> targets = {
        {4, 40, QString()}, {3, 30, QString()}, {2, 20, PartyFlagsMessage}, {1, 10, QString()}, {9, 90, QString()}};
    // Collects the keys that reach the callback, which separates rows that were sent from rows the
    // client held back.
    QList<qint64> sent;
    // An empty return counts the row as done, and a text is the server's reason for refusing it.
    // After a refusal the walk goes on to the next row.
    const BatchOutcome out = RunBatchUpdate(targets, [&sent](qint64 key) -> QString {
        sent.append(key);
        if (key == 30)
            return QStringLiteral("要修改的记录不存在，可能已被删除！");
        // Key 90 comes after this one in the targets, so its absence from the sent keys shows that
        // the exception ended the walk.
        if (key == 10)
            throw std::runtime_error("connection lost");
        return QString();
    });
    // Key 20 is missing because its target already carries a refusal text, which is reported
    // without calling the callback.
    QCOMPARE(sent, (QList<qint64>{40, 30, 10}));
    QCOMPARE(out.done, (std::vector<qint64>{40}));
    // The report uses the row number and not the key, so key 30 appears as row 3. The lines keep
    // the order of the walk, and the line for the exception has no row number.
    QCOMPARE(out.lines, (QStringList{QStringLiteral("序号：3：要修改的记录不存在，可能已被删除！"),
                                     QStringLiteral("序号：2：") + PartyFlagsMessage,
                                     QStringLiteral("更新失败：connection lost！")}));
}

QTEST_MAIN(TestMasterdataRules)
#include "test_masterdata_rules.moc"
