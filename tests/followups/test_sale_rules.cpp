// The shipment's pure rules: the save bodies, the checks before a save,
// the prefilled lines, amounts and totals, cell colours and the notice text.
#include "followups/sale_rules.h"
#include "platform/data/memtable.h"
#include "platform/net/json_request.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// The columns of "v_aa_pactsaledetaillist" the rules touch, key first.
MemTable saleLines()
{
    MemTable t;
    // One decimal definition, 18 digits with 4 after the point, serves as the pattern for all
    // three quantity columns.
    ColumnDef qty(QStringLiteral("qty"), FieldType::FmtBCD);
    qty.precision = 18;
    qty.scale = 4;
    // Both copies are taken after precision and scale are set and then differ from qty in name
    // alone, so contract and shipped quantities round like the shipped one.
    ColumnDef pactQty = qty, referQty = qty;
    pactQty.name = QStringLiteral("by_pactqty");
    referQty.name = QStringLiteral("by_referqty");
    // The order of this list is a contract with the Col enum below, because the tests address
    // cells by position. Inserting or moving a column here means making the same move there.
    t.setColumns({ColumnDef(QStringLiteral("pactsaledetailid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("pactsaleid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("pactid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("referbilltype"), FieldType::Int32),
                  ColumnDef(QStringLiteral("referbillid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("goodsid"), FieldType::Int32), qty,
                  ColumnDef(QStringLiteral("price"), FieldType::Double),
                  ColumnDef(QStringLiteral("amt"), FieldType::Currency),
                  ColumnDef(QStringLiteral("gsn"), FieldType::WideString, 200),
                  ColumnDef(QStringLiteral("by_goodsno"), FieldType::WideString, 50),
                  ColumnDef(QStringLiteral("by_goodsname"), FieldType::WideString, 100),
                  ColumnDef(QStringLiteral("by_goodsmodal"), FieldType::WideString, 100),
                  ColumnDef(QStringLiteral("by_goodsunit"), FieldType::WideString, 20), pactQty, referQty});
    return t;
}

// Positions in the saleLines() column list, counted from Key = 0 to ReferQty = 15. ReferId, for
// example, is 4 because "referbillid" is the fifth column.
enum Col { Key, SaleId, Pact, ReferType, ReferId, Goods, Qty, Price, Amt, Gsn, No, Name, Modal, Unit, PactQty, ReferQty };

// A stored line of shipment 9.
void addStoredLine(MemTable &t, int key, int goods, double qty, double price)
{
    // The raw setters take the index returned here, while setValue addresses the same new row as
    // recordCount() - 1.
    const int s = t.appendRawRow();
    t.setIntRaw(s, Key, key);
    t.setIntRaw(s, SaleId, 9);
    t.setIntRaw(s, Pact, 5);
    t.setIntRaw(s, ReferType, 0);
    // A made-up reference that differs per product: product 3 gets 103.
    t.setIntRaw(s, ReferId, 100 + goods);
    t.setIntRaw(s, Goods, goods);
    t.setValue(t.recordCount() - 1, Qty, qty);
    t.setValue(t.recordCount() - 1, Price, price);
    t.setValue(t.recordCount() - 1, Amt, qty * price);
    // Folds the append into the baseline so the row counts as stored. Without it, modifyBodies
    // would see a pending insert, not the one edit it expects after changing the quantity.
    t.mergeChangeLog();
}

// Enters a line the way a user's new row is built: append, preset, fill, post. It stays a pending
// insert. The product is a QVariant so that a caller can pass a null one, and the amount is left
// unset until SaleLineAmounts or SaleLineAmount runs.
void addLine(MemTable &t, QVariant goods, double qty, double price)
{
    t.append();
    const int row = t.recNo();
    // The preset supplies what this helper does not set itself: requestShape later finds pactid 5
    // and referbilltype 0 in the line's data.
    PresetSaleLine(t, row, 5);
    t.setValue(row, Goods, goods);
    t.setValue(row, Qty, qty);
    t.setValue(row, Price, price);
    t.post();
}

// "v_aa_pactgoodslist" rows of contract 5: the lines still open.
MemTable openGoods()
{
    MemTable t;
    // The raw setters below use literal positions 0 to 9 in this order, so a column added in the
    // middle shifts them.
    t.setColumns({ColumnDef(QStringLiteral("pactgoodsid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("pactid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("goodsid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("qty"), FieldType::Double),
                  ColumnDef(QStringLiteral("price"), FieldType::Double),
                  ColumnDef(QStringLiteral("by_referqty"), FieldType::Double),
                  ColumnDef(QStringLiteral("by_goodsno"), FieldType::WideString, 50),
                  ColumnDef(QStringLiteral("by_goodsname"), FieldType::WideString, 100),
                  ColumnDef(QStringLiteral("by_goodsunit"), FieldType::WideString, 20),
                  ColumnDef(QStringLiteral("gsn"), FieldType::WideString, 200)});
    // One open contract line in short form; shipped ends up in "by_referqty", the quantity already
    // sent.
    struct Line {
        int key, goods;
        double qty, price, shipped;
        const char16_t *no, *name, *unit;
    };
    // What is left to ship is qty minus shipped: 10 - 3 = 7 for the first line and 10 - 3.3 = 6.7
    // for the second, a fraction that prefill checks as exact text.
    const Line lines[] = {{201, 3, 10, 2.5, 3, u"P-3", u"钢管", u"根"}, {202, 4, 10, 1.2, 3.3, u"P-4", u"法兰", u"只"}};
    for (const Line &l : lines) {
        const int s = t.appendRawRow();
        t.setIntRaw(s, 0, l.key);
        t.setIntRaw(s, 1, 5);
        t.setIntRaw(s, 2, l.goods);
        t.setFloatRaw(s, 3, l.qty);
        t.setFloatRaw(s, 4, l.price);
        t.setFloatRaw(s, 5, l.shipped);
        t.setTextRaw(s, 6, QString::fromUtf16(l.no));
        t.setTextRaw(s, 7, QString::fromUtf16(l.name));
        t.setTextRaw(s, 8, QString::fromUtf16(l.unit));
        // Both source rows carry a serial number on purpose, so that the null check in prefill
        // proves it is not copied.
        t.setTextRaw(s, 9, QStringLiteral("SN-1"));
    }
    return t;
}

// Input for a shipment not yet saved, where the number is the one thing that varies. Department
// and remark are left unset, which is how newShipmentBodies shows that such columns are omitted.
SaleSaveInput newInput(const QString &number)
{
    SaleSaveInput in;
    in.isModify = 0;
    in.pactId = 5;
    in.form.billdate = QStringLiteral("2026-12-17");
    in.form.tablecode = number;
    in.form.linkman = QStringLiteral("王五");
    in.form.salesmanid = 4;
    // Totals are handed in, not derived from lines here. They match the two lines of requestShape:
    // 3 + 4.5 = 7.5 and 3 * 2 + 4.5 * 10 = 51.
    in.totalQty = 7.5;
    in.totalAmt = 51;
    // A fixed clock keeps the expected updatetime text, '2026-12-17 09:08:07', the same on each
    // run.
    in.now = QDateTime(QDate(2026, 12, 17), QTime(9, 8, 7));
    in.opId = 7;
    return in;
}

// The header as last saved, against which a modify is compared. Its totals equal those in
// modifyInput(), so an untouched save lists no total as changed.
SaleHeader storedHeader()
{
    SaleHeader h;
    h.billdate = QStringLiteral("2026-12-01");
    h.tablecode = QStringLiteral("FH-20261201-0001");
    h.expressno = QStringLiteral("YT1");
    h.departmentid = 2;
    h.salesmanid = 4;
    h.linkman = QStringLiteral("王五");
    h.phone = QStringLiteral("139");
    h.adr = QStringLiteral("上海");
    h.totalqty = 7.5;
    h.totalamt = 51;
    return h;
}

SaleSaveInput modifyInput()
{
    SaleSaveInput in;
    in.isModify = 1;
    in.pactId = 5;
    in.recordId = 9;
    in.stored = storedHeader();
    // The form starts as a copy of the stored header, so whatever a test edits afterwards is the
    // whole difference and the expected SET list holds nothing else from the form.
    in.form = in.stored;
    in.totalQty = 7.5;
    in.totalAmt = 51;
    in.now = QDateTime(QDate(2026, 12, 17), QTime(9, 8, 7));
    in.opId = 7;
    return in;
}

// Builds the full request from a fixed head plus the given input and lines, then parses it back
// for lookup by key. A refused build is logged instead of asserted: QVERIFY by default leaves the
// function with a plain return, which does not compile where a value must be returned.
QJsonObject bodyOf(const SaleSaveInput &in, const MemTable &lines, QByteArray *raw = nullptr)
{
    JsonRequest head;
    head.addString(QStringLiteral("loginflag"), QStringLiteral("0"));
    head.addInt(QStringLiteral("accountid"), 1);
    head.addInt(QStringLiteral("opid"), 7);
    JsonRequest body;
    QString error;
    if (!BuildSaleSaveBody(in, head, lines, body, &error))
        qWarning() << error;
    // The raw bytes are needed for order checks, since QJsonObject keeps its keys sorted and loses
    // the order in which they were written.
    if (raw)
        *raw = body.toJson();
    return QJsonDocument::fromJson(body.toJson()).object();
}

} // namespace

// Qt Test runs the private slots as tests and pairs each one with the slot of the same name plus
// "_data". The paired test runs once per row added there and reads the columns by name with
// QFETCH, so a renamed column must change in both. Slots without such a partner run once.
class TestSaleRules : public QObject {
    Q_OBJECT
private slots:
    void newShipmentBodies_data();
    void newShipmentBodies();
    void requestShape();
    void modifyBodies_data();
    void modifyBodies();
    void totalsAndAmounts();
    void checks_data();
    void checks();
    void prefill();
    void cellStyles_data();
    void cellStyles();
    void numberText_data();
    void numberText();
    void shipmentText();
};

void TestSaleRules::newShipmentBodies_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("fldname");
    QTest::addColumn<QString>("valuesEnd");
    QTest::addColumn<int>("billflag");
    QTest::addColumn<QString>("condition");
    // Thirteen columns, with tablecode last. That position matters: when the server assigns the
    // number, the column is still named but its value is left off the end of the value list.
    const QString cols = QStringLiteral("pactid,billdate,billtype,salesmanid,linkman,totalqty,totalamt,billsource,"
                                        "startdate,updatetime,updateopid,opid,tablecode");
    // With the default number the values stop after the two operator ids, twelve for thirteen
    // columns, and billflag 1 goes with the gap.
    QTest::newRow("server numbers it") << SaleDefaultNumber << cols << QStringLiteral(",7,7")
                                       << 1 << QStringLiteral("tablecode='系统默认单号'");
    // A typed number is sent as the thirteenth value with billflag 0. Its quote is doubled in both
    // places, A'1 becoming 'A''1', or it would end the SQL text early.
    QTest::newRow("own number with a quote") << QStringLiteral("A'1") << cols << QStringLiteral(",7,7,'A''1'") << 0
                                             << QStringLiteral("tablecode='A''1'");
    // an emptied box is numbered by the server, never saved as ''
    QTest::newRow("emptied number") << QString() << cols << QStringLiteral(",7,7") << 1
                                    << QStringLiteral("tablecode='系统默认单号'");
    // Spaces alone count as empty, so three blanks give the same result as the default number.
    QTest::newRow("blank number") << QStringLiteral("   ") << cols << QStringLiteral(",7,7") << 1
                                  << QStringLiteral("tablecode='系统默认单号'");
}

void TestSaleRules::newShipmentBodies()
{
    QFETCH(QString, number);
    QFETCH(QString, fldname);
    QFETCH(QString, valuesEnd);
    QFETCH(int, billflag);
    QFETCH(QString, condition);
    // The master part is built directly, without head or lines, so a failure here points at the
    // header text and not at the request around it.
    const SaleMasterText m = BuildSaleMaster(newInput(number));
    QVERIFY(!m.update);
    // no department and an empty 备注: neither column is written
    QCOMPARE(m.fldname, fldname);
    QCOMPARE(m.fldcontent,
             QStringLiteral("5,'2026-12-17',0,4,'王五',7.5,51,0,'2026-12-17','2026-12-17 09:08:07'") + valuesEnd);
    QCOMPARE(m.billflag, billflag);
    QCOMPARE(m.condition, condition);
    // For a new shipment the check repeats the condition on the number, checkfld stays empty and
    // there is no record id to send; a modify sends its id instead, as modifyBodies shows.
    QCOMPARE(m.checkid, condition);
    QCOMPARE(m.checkfld, QString());
    QCOMPARE(m.mTbid, 0);
}

void TestSaleRules::requestShape()
{
    MemTable lines = saleLines();
    addLine(lines, 3, 3, 2);
    addLine(lines, 4, 4.5, 10);
    // addLine leaves amounts unset, so this must come before the body is built. It gives 3 * 2 = 6
    // and 4.5 * 10 = 45, the last values in the line data below.
    SaleLineAmounts(lines);
    QByteArray raw;
    const QJsonObject b = bodyOf(newInput(SaleDefaultNumber), lines, &raw);
    const char *const order[] = {"loginflag", "accountid", "opid", "updateflag", "tbcnt", "tbname", "fldname",
                                 "fldcontent", "condition", "repeat", "tbid", "checkid", "checkfld", "m_tbid",
                                 "billflag", "billid", "referbillid", "detailtbname0", "insertcnt0"};
    // Starting at -1 lets one comparison catch two failures: a missing key yields -1 from indexOf,
    // and a misplaced one yields a position not beyond the previous key.
    int at = -1;
    for (const char *key : order) {
        // The quotes and colon are part of the search, so "billid" cannot match inside
        // "referbillid", nor "tbname" inside "detailtbname0".
        const int next = raw.indexOf(QByteArray("\"") + key + "\":");
        QVERIFY2(next > at, key);
        at = next;
    }
    QCOMPARE(b.value(u"updateflag").toString(), QStringLiteral("1"));
    QCOMPARE(b.value(u"tbcnt").toInt(), 1);
    QCOMPARE(b.value(u"tbname").toString(), QStringLiteral("aa_pactsale"));
    QCOMPARE(b.value(u"repeat").toString(), QStringLiteral("发货单号"));
    QCOMPARE(b.value(u"tbid").toString(), QStringLiteral("pactsaleid"));
    QCOMPARE(b.value(u"billflag").toInt(), 1);
    QCOMPARE(b.value(u"billid").toString(), QStringLiteral("11"));
    QCOMPARE(b.value(u"referbillid").toString(), QStringLiteral("0"));
    QCOMPARE(b.value(u"detailtbname0").toString(), QStringLiteral("aa_pactsaledetail"));
    // Going through QVariant accepts the count as a JSON number or a string;
    // QJsonValue::toString() alone returns an empty text for a number.
    QCOMPARE(b.value(u"insertcnt0").toVariant().toString(), QStringLiteral("2"));
    // display columns stay home; empty values are not sent
    const QJsonArray first = b.value(u"insertdata0").toArray();
    // Each insertdata entry is a pair: column names first, then values in the same order. The
    // detail key, shipment id and reference id were never filled, so they are absent from both.
    QCOMPARE(first.at(0).toString(), QStringLiteral("pactid,referbilltype,goodsid,qty,price,amt"));
    QCOMPARE(first.at(1).toString(), QStringLiteral("5,0,3,3,2,6"));
    // The number after insertdata counts lines: the second line is insertdata1, while insertcnt0
    // gives the total of 2.
    QCOMPARE(b.value(u"insertdata1").toArray().at(1).toString(), QStringLiteral("5,0,4,4.5,10,45"));
}

void TestSaleRules::modifyBodies_data()
{
    // A keyword that modifyBodies translates into an edit of the form or totals; an empty one
    // leaves the input untouched.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("checkfld");
    // The update stamp ends the SET list in all rows, even when no header field changed, so the
    // list is never empty.
    const QString tail = QStringLiteral("updatetime='2026-12-17 09:08:07',updateopid=7");
    QTest::newRow("nothing changed") << QString() << tail << QStringLiteral("pactsaleid<0");
    // A cleared salesman is held as 0 in the form but written as NULL, not as the number 0.
    QTest::newRow("salesman cleared") << QStringLiteral("salesman") << QStringLiteral("salesmanid=NULL,") + tail
                                      << QStringLiteral("pactsaleid<0");
    QTest::newRow("department changed") << QStringLiteral("department") << QStringLiteral("departmentid=6,") + tail
                                        << QStringLiteral("pactsaleid<0");
    // Changing the number is the one case that replaces the "pactsaleid<0" check with a test on
    // the new number, again with its quote doubled.
    QTest::newRow("number and date") << QStringLiteral("number")
                                     << QStringLiteral("billdate='2026-12-02',tablecode='FH''2',") + tail
                                     << QStringLiteral("tablecode='FH''2'");
    // On a modify an emptied text is written as '' so that the old value is overwritten. Leaving
    // the column out, as a new shipment does for empty fields, would keep the old 'YT1'.
    QTest::newRow("texts emptied and typed") << QStringLiteral("texts")
                                             << QStringLiteral("expressno='',expresscar='沪A1',m_remark='易碎',") + tail
                                             << QStringLiteral("pactsaleid<0");
    // Totals are compared with the stored 7.5 and 51; the new 8 is written without decimals.
    QTest::newRow("totals") << QStringLiteral("totals") << QStringLiteral("totalqty=8,totalamt=51.5,") + tail
                            << QStringLiteral("pactsaleid<0");
}

void TestSaleRules::modifyBodies()
{
    QFETCH(QString, change);
    QFETCH(QString, set);
    QFETCH(QString, checkfld);
    SaleSaveInput in = modifyInput();
    if (change == u"salesman")
        in.form.salesmanid = 0;
    else if (change == u"department")
        in.form.departmentid = 6;
    else if (change == u"number") {
        in.form.billdate = QStringLiteral("2026-12-02");
        in.form.tablecode = QStringLiteral("FH'2");
    } else if (change == u"texts") {
        in.form.expressno.clear();
        in.form.expresscar = QStringLiteral("沪A1");
        in.form.m_remark = QStringLiteral("易碎");
    } else if (change == u"totals") {
        in.totalQty = 8;
        in.totalAmt = 51.5;
    }
    // a pending line change goes with every save
    MemTable lines = saleLines();
    addStoredLine(lines, 61, 3, 3, 2);
    // Moves the stored quantity from 3 to 4, giving one pending edit. The header totals do not
    // follow it, because the body takes them from the input and not from the lines.
    lines.setValue(0, Qty, 4.0);
    const QJsonObject b = bodyOf(in, lines);
    QCOMPARE(b.value(u"updateflag").toString(), QStringLiteral("2"));
    // An update names no separate columns; the column=value pairs are all in fldcontent.
    QCOMPARE(b.value(u"fldname").toString(), QString());
    QCOMPARE(b.value(u"fldcontent").toString(), set);
    QCOMPARE(b.value(u"condition").toString(), QStringLiteral("pactsaleid=9"));
    QCOMPARE(b.value(u"checkid").toString(), QStringLiteral("pactsaleid=9"));
    QCOMPARE(b.value(u"checkfld").toString(), checkfld);
    QCOMPARE(b.value(u"m_tbid").toInt(), 9);
    QCOMPARE(b.value(u"billflag").toInt(), 0);
    QCOMPARE(b.value(u"editcnt0").toVariant().toString(), QStringLiteral("1"));
    // An edit entry carries the row's condition in second place, built from the stored line key
    // 61.
    QCOMPARE(b.value(u"editdata0").toArray().at(1).toString(), QStringLiteral("pactsaledetailid=61"));
}

void TestSaleRules::totalsAndAmounts()
{
    MemTable lines = saleLines();
    addLine(lines, 3, 3, 2);
    addLine(lines, 4, 4.5, 10);
    addLine(lines, 5, 2.5, 4);
    // Fills in 6, 45 and 10, so the sums after the third row is deleted must fall back to 7.5 and
    // 51.
    SaleLineAmounts(lines);
    QCOMPARE(lines.floatValue(2, Amt), 10.0);
    lines.deleteRow(2);
    const SaleTotals t = SumSaleLines(lines);
    QCOMPARE(SaleNumberText(t.qty), QStringLiteral("7.5"));
    QCOMPARE(SaleNumberText(t.amt), QStringLiteral("51"));
    // an empty quantity counts as 0
    lines.setValue(1, Qty, QVariant());
    // The result tells whether the amount changed: clearing the quantity takes 45 to 0 and returns
    // true, while the repeat finds 0 already there and returns false.
    QVERIFY(SaleLineAmount(lines, 1));
    QCOMPARE(lines.floatValue(1, Amt), 0.0);
    QVERIFY(!SaleLineAmount(lines, 1));
}

void TestSaleRules::checks_data()
{
    QTest::addColumn<int>("isModify");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QList<int>>("goods");   // one line per entry; -1 no product
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("line");
    const QList<int> two{3, 4};
    QTest::newRow("fine") << 0 << SaleDefaultNumber << two << QString() << -1;
    QTest::newRow("new, emptied number: numbered") << 0 << QString() << two << QString() << -1;
    // The same empty number that is accepted for a new shipment is refused here, since an existing
    // one is not renumbered by the server.
    QTest::newRow("modify, emptied number") << 1 << QString() << two
                                            << QStringLiteral("发货单号不能为空，请重新输入！") << -1;
    QTest::newRow("modify, blank number") << 1 << QStringLiteral("  ") << two
                                          << QStringLiteral("发货单号不能为空，请重新输入！") << -1;
    QTest::newRow("no lines") << 0 << SaleDefaultNumber << QList<int>() << SaleNoLinesText << -1;
    // Both a null product (-1 here) and product 0 count as missing, but the first bad line alone
    // is reported. The message counts from 1 and the line field from 0, hence 3 and 2.
    QTest::newRow("third line without a product")
        << 0 << SaleDefaultNumber << QList<int>{3, 4, -1, 0}
        << QStringLiteral("请删除第(3)行，产品编号或产品名称为空的发货明细！") << 2;
    QTest::newRow("product 0") << 1 << QStringLiteral("FH-1") << QList<int>{0}
                               << QStringLiteral("请删除第(1)行，产品编号或产品名称为空的发货明细！") << 0;
}

void TestSaleRules::checks()
{
    QFETCH(int, isModify);
    QFETCH(QString, number);
    QFETCH(QList<int>, goods);
    QFETCH(QString, message);
    QFETCH(int, line);
    MemTable lines = saleLines();
    // Entries below 0 become a null product; 0 is passed as a real value so that both forms of
    // "missing" are tried.
    for (int g : goods)
        addLine(lines, g < 0 ? QVariant() : QVariant(g), 1, 1);
    // The caption goes in with its full-width colon, yet the expected message reads "发货单号不能为空", so
    // the check has to drop the colon.
    const SaleInputProblem p = CheckSaleInput(isModify, number, QStringLiteral("发货单号："), lines);
    QCOMPARE(p.message, message);
    QCOMPARE(p.line, line);
    // The field must be None exactly when there is no message, so a caller can test either one.
    QCOMPARE(p.field == SaleInputField::None, message.isEmpty());
}

void TestSaleRules::prefill()
{
    MemTable lines = saleLines();
    AppendSalePrefill(lines, openGoods(), 5);
    QCOMPARE(lines.recordCount(), 2);
    // The cursor ends on the first prefilled line, not on the last one appended.
    QCOMPARE(lines.recNo(), 0);
    // Prefilled lines are pending inserts, so a save sends them as new rows.
    QCOMPARE(lines.rowState(0), RowState::Inserted);
    QCOMPARE(lines.intValue(0, Pact), 5);
    QCOMPARE(lines.intValue(0, ReferType), 0);
    // The reference is the key of the contract line, pactgoodsid 201, not the product id 3.
    QCOMPARE(lines.intValue(0, ReferId), 201);
    QCOMPARE(lines.intValue(0, Goods), 3);
    // The quantity is the open rest, 10 - 3 = 7, while the contract and shipped figures are
    // carried along unchanged for display.
    QCOMPARE(lines.text(0, Qty), QStringLiteral("7"));
    QCOMPARE(lines.floatValue(0, PactQty), 10.0);
    QCOMPARE(lines.floatValue(0, ReferQty), 3.0);
    QCOMPARE(lines.floatValue(0, Price), 2.5);
    // The amount uses the open quantity: 7 * 2.5 = 17.5. The second line gives 6.7 * 1.2 = 8.04.
    QCOMPARE(lines.floatValue(0, Amt), 17.5);
    QCOMPARE(lines.text(0, No), QStringLiteral("P-3"));
    QCOMPARE(lines.text(0, Name), QStringLiteral("钢管"));
    QCOMPARE(lines.text(0, Unit), QStringLiteral("根"));
    // the serial number comes only with a pick in the lookup
    QVERIFY(lines.isNull(0, Gsn));
    // still to ship, exactly
    QCOMPARE(lines.text(1, Qty), QStringLiteral("6.7"));
    QCOMPARE(lines.floatValue(1, Amt), 8.04);
}

void TestSaleRules::cellStyles_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("colour");   // empty: no style
    QTest::addColumn<bool>("bold");
    // A non-zero quantity is red and bold; zeros in qty, amt and by_referqty turn grey and lose
    // the bold.
    QTest::newRow("quantity") << "qty" << "2.5" << "#ff0000" << true;
    QTest::newRow("quantity 0") << "qty" << "0" << "#808080" << false;
    QTest::newRow("amount 0") << "amt" << "0" << "#808080" << false;
    QTest::newRow("shipped 0") << "by_referqty" << "0" << "#808080" << false;
    QTest::newRow("contract quantity") << "by_pactqty" << "10" << "" << false;
    QTest::newRow("price") << "price" << "4" << "" << false;
    // Guards against deciding by text alone: a product name "0" must stay unstyled because its
    // column holds no number.
    QTest::newRow("a name that reads 0") << "by_goodsname" << "0" << "" << false;
}

void TestSaleRules::cellStyles()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, colour);
    QFETCH(bool, bold);
    const std::optional<CellStyle> s = SaleLineCellStyle(field, text);
    QCOMPARE(s.has_value(), !colour.isEmpty());
    // Rows that expect no style end here, since reading through an empty optional is undefined.
    if (!s)
        return;
    QCOMPARE(s->foreground->name(), colour);
    // An unset bold counts as not bold, so a style may leave it out.
    QCOMPARE(s->bold.value_or(false), bold);
}

void TestSaleRules::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("half") << 7.5 << "7.5";
    QTest::newRow("whole") << 51.0 << "51";
    // In doubles 0.1 + 0.2 is 0.30000000000000004, so the text has to be rounded before it is
    // shown or sent.
    QTest::newRow("binary noise") << 0.1 + 0.2 << "0.3";
    QTest::newRow("large, no exponent") << 1e20 << "100000000000000000000";
    QTest::newRow("small") << 0.000125 << "0.000125";
    // Negative zero compares equal to 0 but commonly prints as "-0"; the sign must not reach the
    // text.
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("negative") << -12.25 << "-12.25";
}

void TestSaleRules::numberText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(SaleNumberText(value), text);
}

void TestSaleRules::shipmentText()
{
    ShipmentTextInput in;
    in.senderName = QStringLiteral("某某公司");
    in.senderTel = QStringLiteral("021-1");
    in.senderAddress = QStringLiteral("上海");
    in.expressno = QStringLiteral("YT1");
    in.expresscar = QStringLiteral("沪A1");
    in.linkman = QStringLiteral("王五");
    in.phone = QStringLiteral("139");
    in.adr = QStringLiteral("北京");
    in.remark = QStringLiteral("易碎");
    // The second line has no model, which leaves two spaces before the X in the expected text: the
    // separators stay when the part is empty.
    in.lines = {{QStringLiteral("钢管"), QStringLiteral("DN50"), 7, QStringLiteral("根")},
                {QStringLiteral("法兰"), QString(), 2.5, QStringLiteral("只")}};
    const QString h(50, u'-'), s(50, u'*');
    // The layout is compared character by character: CRLF line ends, an ASCII colon after the
    // sender labels but a full-width one after the others, and no line break after the final
    // dashes.
    const QString expected = h + "\r\n" + s + "\r\n"
        + QStringLiteral("【发件人姓名】:某某公司\r\n【发件人电话】:021-1\r\n【发件人地址】:上海\r\n") + s + "\r\n"
        + QStringLiteral("【物料单号】：YT1\r\n【物料车号】：沪A1\r\n【收件人姓名】：王五\r\n【收件人电话】：139\r\n"
                         "【收件人地址】：北京\r\n")
        + s + "\r\n" + QStringLiteral("【发货明细】：\r\n{\r\n      #1、钢管 DN50 X 7根;\r\n      #2、法兰  X 2.5只;\r\n}\r\n")
        + s + "\r\n\r\n" + QStringLiteral("【备注】：易碎\r\n\r\n") + s + "\r\n" + h;
    QCOMPARE(ShipmentText(in), expected);

    // from the lines table, in table order
    MemTable lines = saleLines();
    // Reuses the prefilled lines, so the second entry must be the flange with its open quantity of
    // 6.7, not the contract's 10.
    AppendSalePrefill(lines, openGoods(), 5);
    const std::vector<ShipmentTextLine> l = ShipmentTextLines(lines);
    QCOMPARE(l.size(), size_t(2));
    QCOMPARE(l[1].name, QStringLiteral("法兰"));
    QCOMPARE(l[1].qty, 6.7);
    QCOMPARE(l[1].unit, QStringLiteral("只"));
}

// Runs on QCoreApplication, so no display is needed. The moc include after it is required because
// the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestSaleRules)
#include "test_sale_rules.moc"
