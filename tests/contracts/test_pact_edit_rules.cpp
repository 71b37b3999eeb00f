// Rules of the contract editor, the detail view and the long-text editor:
// the save body in member order, the answer, the checks, the approval lock,
// rates, line amounts and colours, navigation and the long-text texts.
#include "contracts/big_field_edit.h"
#include "contracts/pact_detail.h"
#include "contracts/pact_edit_rules.h"
#include "contracts/pact_lines.h"
#include "contracts/pact_save.h"
#include "core/globals.h"
#include "platform/data/memtable.h"
#include "platform/net/json_request.h"
#include "platform/net/server_reply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// "key=value" per member in body order; numbers as "#n", arrays joined by " ; ".
QStringList dump(const JsonRequest &body)
{
    // QJsonObject sorts its keys, so the order in which the body writes its members can only be
    // taken from the raw text.
    const QByteArray bytes = body.toJson();
    QStringList keys;
    {
        // member names in order: every string at depth 1 followed by ':'
        int depth = 0;
        bool inString = false;
        // Index of the opening quote of the current string; it has a meaning only while inString
        // is true.
        qsizetype start = -1;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            // Inside a string, braces, brackets and colons are plain text and must not change the
            // depth.
            if (inString) {
                if (c == '\\') {
                    ++i;
                } else if (c == '"') {
                    inString = false;
                    // A closing quote directly followed by ':' marks a name, not a value. This
                    // relies on compact JSON: with a blank before the colon no name would be
                    // found. The piece is parsed again as a one-element array so that escapes in
                    // the name are decoded.
                    if (depth == 1 && i + 1 < bytes.size() && bytes[i + 1] == ':')
                        keys << QJsonDocument::fromJson("[" + bytes.mid(start, i - start + 1) + "]")
                                    .array()
                                    .at(0)
                                    .toString();
                }
            } else if (c == '"') {
                inString = true;
                start = i;
            } else if (c == '{' || c == '[') {
                // Arrays count as a level as well, so the strings inside a detail array sit at
                // depth 2 and are not taken for member names.
                ++depth;
            } else if (c == '}' || c == ']') {
                --depth;
            }
        }
    }
    const QJsonObject o = QJsonDocument::fromJson(bytes).object();
    QStringList out;
    for (const QString &k : keys) {
        // Values of other kinds, such as null or a boolean, show up as empty text after the '='.
        const QJsonValue v = o.value(k);
        QString t;
        // toInteger gives 0 for a number that is not whole, so this form suits only counts, flags
        // and keys: 5 becomes "#5", but 2.5 would become "#0".
        if (v.isDouble())
            t = QLatin1Char('#') + QString::number(v.toInteger());
        else if (v.isArray()) {
            QStringList parts;
            // An empty element stays visible as two separators with nothing between them, which is
            // why expected detail lines contain " ;  ; ".
            for (const QJsonValue &e : v.toArray())
                parts << e.toString();
            t = parts.join(QStringLiteral(" ; "));
        } else
            t = v.toString();
        out << k + QLatin1Char('=') + t;
    }
    return out;
}

// Stands for the members that precede the save data. The builders must keep them first and
// unchanged, so saveBody and bigFieldTexts both expect these three at the start of the body.
JsonRequest head()
{
    JsonRequest h;
    h.addString(QStringLiteral("loginflag"), QStringLiteral("0"));
    h.addInt(QStringLiteral("accountid"), 1);
    h.addInt(QStringLiteral("opid"), 7);
    return h;
}

// An empty product line table. The tests address its columns by position (2 goodsid, 3 qty, 4
// price, 5 amt), so a new column belongs at the end or the indexes in the tests must follow.
MemTable goodsTable()
{
    MemTable t;
    t.setColumns({ColumnDef(QStringLiteral("pactgoodsid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("pactid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("goodsid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("qty"), FieldType::Double),
                  ColumnDef(QStringLiteral("price"), FieldType::Double),
                  ColumnDef(QStringLiteral("amt"), FieldType::Double),
                  ColumnDef(QStringLiteral("d_remark"), FieldType::WideString, 100),
                  ColumnDef(QStringLiteral("by_goodsno"), FieldType::WideString, 50),
                  // the product's own flag in the view: never sent with a line
                  ColumnDef(QStringLiteral("useflag"), FieldType::Int32)});
    return t;
}

// An empty table of linked contracts, filled by position like goodsTable. Column 2, pact2id, is
// the one that decides whether a link line counts as empty.
MemTable referTable()
{
    MemTable t;
    t.setColumns({ColumnDef(QStringLiteral("pactreferid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("pactid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("pact2id"), FieldType::Int32),
                  ColumnDef(QStringLiteral("remark"), FieldType::WideString, 100),
                  ColumnDef(QStringLiteral("by_pactno"), FieldType::WideString, 50)});
    return t;
}

// A loaded line (unchanged), values by column.
void loadedRow(MemTable &t, const QVariantList &values)
{
    // The raw setters write straight into the slot and bypass editing, so the row carries no
    // pending change. Rows that should be sent as inserts go through appendRow instead.
    const int slot = t.appendRawRow();
    for (int c = 0; c < values.size(); ++c) {
        // The type of the literal picks the setter: 1.0 is stored as a floating value, 1 as an
        // integer, and an invalid QVariant as null. An empty QString is still valid and is stored
        // as text.
        const QVariant &v = values[c];
        if (!v.isValid())
            t.setNullRaw(slot, c);
        else if (v.typeId() == QMetaType::QString)
            t.setTextRaw(slot, c, v.toString());
        else if (v.typeId() == QMetaType::Double)
            t.setFloatRaw(slot, c, v.toDouble());
        else
            t.setIntRaw(slot, c, v.toLongLong());
    }
}

// Adds a line the way an edit does, so it ends up in the state Inserted. Invalid values are
// skipped and leave the column as append() made it; post() completes the row.
void appendRow(MemTable &t, const QVariantList &values)
{
    t.append();
    for (int c = 0; c < values.size(); ++c)
        if (values[c].isValid())
            t.setValue(t.recNo(), c, values[c]);
    t.post();
}

// The save tests use this for both the edited and the loaded record, so an update contains only
// the differences a scenario adds by itself.
PactRecord baseRecord()
{
    PactRecord r;
    r.name = QStringLiteral("合同A");
    r.tablecode = QStringLiteral("HT-001");
    r.amt = 1000;
    r.balancetype = 0;
    r.billstate = 0;
    r.pactflag = 0;
    return r;
}

// A fixed clock makes the time stamps in the bodies predictable. The seconds are not zero, so a
// format that dropped them would fail.
const QDateTime kNow(QDate(2024, 5, 6), QTime(14, 3, 59));

} // namespace

// Qt Test runs each private slot as a test. A slot with a matching _data() function runs once per
// row of that table, and QFETCH reads the columns by name, so names and types must agree in both.
class TestPactEditRules : public QObject {
    Q_OBJECT
private slots:
    void saveBody_data();
    void saveBody();
    void reply_data();
    void reply();
    void inputChecks_data();
    void inputChecks();
    void recordFromRow();
    void approvalLock_data();
    void approvalLock();
    void rateAmounts_data();
    void rateAmounts();
    void treeFilter_data();
    void treeFilter();
    void lastFieldTarget();
    void lineAmounts_data();
    void lineAmounts();
    void lineDenials();
    void referColours_data();
    void referColours();
    void lineColumns();
    void detailNav_data();
    void detailNav();
    void detailRowsAndValues();
    void bigFieldTexts_data();
    void bigFieldTexts();
    void bigFieldLock_data();
    void bigFieldLock();
};

void TestPactEditRules::saveBody_data()
{
    QTest::addColumn<int>("scenario");
    QTest::addColumn<QStringList>("expected");

    const QString head3 = QStringLiteral("loginflag=0|accountid=#1|opid=#7");
    // Expected bodies are written as one text with '|' between the members and split here, so no
    // expected value may contain that character.
    auto lines = [&](const QString &middle, const QString &details) {
        return (head3 + QLatin1Char('|') + middle + QLatin1Char('|') + details).split(QLatin1Char('|'));
    };
    // Both detail tables are announced even when they have no lines, each with its three counts at
    // zero. The digit at the end of the names is the index of the table.
    const QString noDetails = QStringLiteral(
        "detailtbname0=aa_pactgoods|insertcnt0=#0|editcnt0=#0|delcnt0=#0|"
        "detailtbname1=aa_pactrefer|insertcnt1=#0|editcnt1=#0|delcnt1=#0");
    // Columns and values are matched by position. Zero rates and flags are sent as 0, while the
    // empty signdate is left out of the list. startdate comes from the day in kNow, as the base
    // record sets none.
    const QString insertCols = QStringLiteral(
        "name,amt,collectionsrate,warrantyrate,warrantyamt,warrantyflag,stamprate,stampamt,balancetype,billstate,"
        "pactflag,fuserdef1,fuserdef2,fuserdef3,fuserdef4,fuserdef5,fuserdef6,useflag,"
        "billsource,startdate,updatetime,updateopid,opid,tablecode");
    const QString insertValues = QStringLiteral(
        "'合同A',1000,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,'2024-05-06','2024-05-06 14:03:59',7,7");

    // There is no key yet, so m_tbid is 0 and both condition and checkid identify the record by
    // its number. The number is the last value, matching tablecode at the end of the column list.
    QTest::newRow("insert with a number")
        << 0
        << lines(QStringLiteral("updateflag=1|tbcnt=#2|tbname=aa_pact|fldname=") + insertCols
                     + QStringLiteral("|fldcontent=") + insertValues
                     + QStringLiteral(",'HT-001'|condition=tablecode='HT-001'|repeat=合同编号|tbid=pactid|"
                                      "checkid=tablecode='HT-001'|checkfld=|m_tbid=#0|billflag=#0|billid=4|"
                                      "referbillid=0"),
                 noDetails);
    // tablecode stays in the column list but the value list stops before it, and billflag changes
    // from 0 to 1. The conditions then compare with an empty number.
    QTest::newRow("insert without a number: the server numbers it")
        << 1
        << lines(QStringLiteral("updateflag=1|tbcnt=#2|tbname=aa_pact|fldname=") + insertCols
                     + QStringLiteral("|fldcontent=") + insertValues
                     + QStringLiteral("|condition=tablecode=''|repeat=合同编号|tbid=pactid|checkid=tablecode=''|"
                                      "checkfld=|m_tbid=#0|billflag=#1|billid=4|referbillid=0"),
                 noDetails);
    // The time stamp and operator are sent even when nothing else changed, so the assignment list
    // is never empty. With the number unchanged, checkfld is pactid<0, a condition no positive key
    // can meet.
    QTest::newRow("unchanged update")
        << 2
        << lines(QStringLiteral("updateflag=2|tbcnt=#2|tbname=aa_pact|fldname=|"
                                "fldcontent=updatetime='2024-05-06 14:03:59',updateopid=7|condition=pactid=5|"
                                "repeat=合同编号|tbid=pactid|checkid=pactid=5|checkfld=pactid<0|m_tbid=#5|"
                                "billflag=#0|billid=4|referbillid=0"),
                 noDetails);
    // HT-001 became HT-002, so the number appears twice: as an assignment and in checkfld, which
    // now names the new number. The record itself is still addressed by its key, pactid=5.
    QTest::newRow("number changed")
        << 3
        << lines(QStringLiteral("updateflag=2|tbcnt=#2|tbname=aa_pact|fldname=|"
                                "fldcontent=tablecode='HT-002',updatetime='2024-05-06 14:03:59',updateopid=7|"
                                "condition=pactid=5|repeat=合同编号|tbid=pactid|checkid=pactid=5|"
                                "checkfld=tablecode='HT-002'|m_tbid=#5|billflag=#0|billid=4|referbillid=0"),
                 noDetails);
    // The apostrophe is doubled so that it does not end the SQL text early: O'Neil is sent as
    // 'O''Neil合同'. Only the changed name joins the two stamp fields.
    QTest::newRow("apostrophe in the name")
        << 4
        << lines(QStringLiteral("updateflag=2|tbcnt=#2|tbname=aa_pact|fldname=|"
                                "fldcontent=name='O''Neil合同',updatetime='2024-05-06 14:03:59',updateopid=7|"
                                "condition=pactid=5|repeat=合同编号|tbid=pactid|checkid=pactid=5|checkfld=pactid<0|"
                                "m_tbid=#5|billflag=#0|billid=4|referbillid=0"),
                 noDetails);
    // The date was 2024-01-02 when loaded and is empty now. It must be sent as null without
    // quotes, and not be skipped like an empty date in an insert.
    QTest::newRow("emptied date")
        << 5
        << lines(QStringLiteral("updateflag=2|tbcnt=#2|tbname=aa_pact|fldname=|"
                                "fldcontent=signdate=null,updatetime='2024-05-06 14:03:59',updateopid=7|"
                                "condition=pactid=5|repeat=合同编号|tbid=pactid|checkid=pactid=5|checkfld=pactid<0|"
                                "m_tbid=#5|billflag=#0|billid=4|referbillid=0"),
                 noDetails);
    // The counts belong to one table, but the numbers in insertdata, editdata and deldata run on.
    // Two product inserts take 0 and 1, so the first link insert is insertdata2; the product
    // delete is deldata0 and the link delete deldata1.
    QTest::newRow("two detail tables: running numbers across them")
        << 6
        << lines(QStringLiteral("updateflag=2|tbcnt=#2|tbname=aa_pact|fldname=|"
                                "fldcontent=updatetime='2024-05-06 14:03:59',updateopid=7|condition=pactid=5|"
                                "repeat=合同编号|tbid=pactid|checkid=pactid=5|checkfld=pactid<0|m_tbid=#5|"
                                "billflag=#0|billid=4|referbillid=0"),
                 QStringLiteral(
                     "detailtbname0=aa_pactgoods|insertcnt0=#2|"
                     "insertdata0=goodsid,qty,price,amt ; 3,1,12.5,12.5 ; pactgoodsid=0 ;  ; pactgoodsid|"
                     "insertdata1=goodsid,qty,price,amt,d_remark ; 4,2,3,6,'a''b' ; pactgoodsid=0 ;  ; pactgoodsid|"
                     "editcnt0=#1|editdata0=pactid=5,goodsid=3,qty=3,price=10,amt=30 ; pactgoodsid=11 ; pactgoodsid=0 ; pactgoodsid=11|"
                     "delcnt0=#1|deldata0=pactgoodsid=12|"
                     "detailtbname1=aa_pactrefer|insertcnt1=#1|"
                     "insertdata2=pact2id,remark ; 9,'子' ; pactreferid=0 ;  ; pactreferid|"
                     "editcnt1=#0|delcnt1=#1|deldata1=pactreferid=21"));
}

// Each scenario starts from the same input and changes only what its row in saveBody_data is
// about; the whole body is then compared, so an extra or moved member fails too.
void TestPactEditRules::saveBody()
{
    QFETCH(int, scenario);
    QFETCH(QStringList, expected);

    PactSaveInput in;
    in.now = kNow;
    in.opId = 7;
    in.record = baseRecord();
    in.loaded = baseRecord();
    // The loaded record has a key in the insert scenarios as well, and their expected bodies must
    // show no trace of it. The key used for updates is in.pactId.
    in.loaded.pactid = 5;
    MemTable goods = goodsTable(), refer = referTable();
    switch (scenario) {
    // Modes 0 and 1 both produce an insert (updateflag=1); mode 2 produces an update.
    case 0: in.saveMode = 0; break;
    case 1:
        in.saveMode = 1;
        in.record.tablecode.clear();
        break;
    case 2: in.saveMode = 2; in.pactId = 5; break;
    case 3:
        in.saveMode = 2;
        in.pactId = 5;
        in.record.tablecode = QStringLiteral("HT-002");
        break;
    case 4:
        in.saveMode = 2;
        in.pactId = 5;
        in.record.name = QStringLiteral("O'Neil合同");
        break;
    case 5:
        in.saveMode = 2;
        in.pactId = 5;
        in.loaded.signdate = QStringLiteral("2024-01-02");
        in.record.signdate.clear();
        break;
    case 6: {
        // The scenario holds one line of each kind for the products, and an insert and a delete
        // for the links, so the running numbers have to cross from one table to the other.
        in.saveMode = 2;
        in.pactId = 5;
        // The product number and useflag are filled in on purpose: they are columns of the view
        // only and must not turn up in the data that is sent.
        loadedRow(goods, {11, 5, 3, 1.0, 10.0, 10.0, QVariant(), QStringLiteral("P-3"), 0});
        loadedRow(goods, {12, 5, 4, 1.0, 1.0, 1.0, QVariant(), QStringLiteral("P-4"), 0});
        goods.first();
        // Quantity 1 becomes 3 and the amount 10 becomes 30. The expected edit still repeats
        // goodsid=3 and price=10: a changed line is sent with its unchanged values too, while the
        // null remark is left out.
        goods.setValue(0, 3, 3.0);
        goods.setValue(0, 5, 30.0);
        // Row 1 is the loaded line with key 12. A deleted line is sent by its key alone, as
        // pactgoodsid=12.
        goods.deleteRow(1);
        // The null remark leaves d_remark out of this line's columns, while the next line has one
        // and lists five columns. Each insert therefore carries its own column list.
        appendRow(goods, {QVariant(), QVariant(), 3, 1.0, 12.5, 12.5, QVariant(), QStringLiteral("P-3"), 0});
        appendRow(goods, {QVariant(), QVariant(), 4, 2.0, 3.0, 6.0, QStringLiteral("a'b")});
        loadedRow(refer, {21, 5, 8, QString(), QStringLiteral("HT-8")});
        refer.first();
        // Deletes the only loaded link, key 21, so what remains in this table is the new line
        // added next.
        refer.deleteRow(0);
        appendRow(refer, {QVariant(), QVariant(), 9, QStringLiteral("子"), QStringLiteral("HT-9")});
        break;
    }
    }
    JsonRequest body;
    QString error;
    QVERIFY2(BuildPactSaveBody(in, head(), goods, refer, body, &error), qPrintable(error));
    const QStringList got = dump(body);
    // QCOMPARE reports just the first difference between two lists; printing the body in full
    // makes it possible to see a shifted member at once.
    if (got != expected)
        qWarning().noquote() << got.join(QStringLiteral("\n"));
    QCOMPARE(got, expected);
}

void TestPactEditRules::reply_data()
{
    QTest::addColumn<QByteArray>("answer");     // empty: transport failure
    QTest::addColumn<int>("saveMode");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<int>("pactId");

    // The key arrives as text, "57", and has to be turned into a number.
    QTest::newRow("empty msg, insert takes tbid")
        << QByteArray(R"({"result":[{"msg":"","tbid":"57"}]})") << 0 << QString() << true << 57;
    QTest::newRow("no counts as saved")
        << QByteArray(R"({"result":[{"msg":"no","tbid":"58"}]})") << 1 << QStringLiteral("no") << true << 58;
    // For an update the tbid in the answer is ignored: it is 0 here, yet the result keeps key 5
    // that was passed in.
    QTest::newRow("update keeps its key")
        << QByteArray(R"({"result":[{"msg":"","tbid":"0"}]})") << 2 << QString() << true << 5;
    QTest::newRow("refusal is shown")
        << QByteArray(R"({"result":[{"msg":"合同编号已存在，请重新输入！","tbid":0}]})") << 0
        << QStringLiteral("合同编号已存在，请重新输入！") << false << 0;
    // A missing msg is not the same as an empty one. Empty means saved; missing gives the general
    // failure text, and the tbid of 3 is not taken over.
    QTest::newRow("no msg member")
        << QByteArray(R"({"result":[{"tbid":"3"}]})") << 0 << PactSaveFailedText << false << 0;
    // The save still counts as done although no key could be read, so a result can be a success
    // and have pactId 0.
    QTest::newRow("unreadable tbid gives no key")
        << QByteArray(R"({"result":[{"msg":"","tbid":"x"}]})") << 0 << QString() << true << 0;
    // The message column is empty for this row and the next because reply() does not compare it
    // for an invalid answer, only the start of the text.
    QTest::newRow("not JSON")
        << QByteArray("<html>500</html>") << 0 << QString() << false << 0;
    QTest::newRow("transport failure") << QByteArray() << 2 << QString() << false << 5;
}

void TestPactEditRules::reply()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, saveMode);
    QFETCH(QString, message);
    QFETCH(bool, saved);
    QFETCH(int, pactId);
    // An empty answer in the table selects a failure made by hand; everything else goes through
    // the real parser.
    const ServerReply r = answer.isEmpty() ? ServerReply::failure(QStringLiteral("连接被拒绝")) : ServerReply::parse(answer);
    // The key passed in mirrors the caller's state: 5 for an update, 0 for a contract that does
    // not exist yet.
    const PactSaveResult got = ReadPactSaveReply(r, saveMode, saveMode == 2 ? 5 : 0);
    if (!r.isValid())
        QVERIFY2(got.message.startsWith(PactSaveFailedText), qPrintable(got.message));
    else
        QCOMPARE(got.message, message);
    // Success is judged from the message text alone: empty or "no" means saved, any other text is
    // an error to show.
    QCOMPARE(PactSaveSucceeded(got.message), saved);
    QCOMPARE(got.pactId, pactId);
    // an exception is never success
    QVERIFY(!PactSaveSucceeded(PactSaveExceptionText(QString())));
    QCOMPARE(PactSaveExceptionText(QStringLiteral("bad_alloc")), PactSaveFailedText + QStringLiteral("bad_alloc"));
}

void TestPactEditRules::inputChecks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("saveMode");
    QTest::addColumn<int>("emptyGoodsRow");     // 0 none
    QTest::addColumn<bool>("emptyRefer");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("message");

    // Blanks alone count as empty. The text of the message is built from the caption without its
    // closing colon.
    QTest::newRow("blank name") << QStringLiteral("  ") << QStringLiteral("H") << 0 << 0 << false
                                << int(PactInputField::Name) << QStringLiteral("合同名称不能为空，请重新输入！");
    // A missing number is accepted for an insert, since that case is saved with billflag 1 and
    // numbered by the server. The next row shows that an update has to have one.
    QTest::newRow("new contract without a number") << QStringLiteral("A") << QString() << 0 << 0 << false
                                                   << int(PactInputField::None) << QString();
    QTest::newRow("update without a number") << QStringLiteral("A") << QStringLiteral(" ") << 2 << 0 << false
                                             << int(PactInputField::Number)
                                             << QStringLiteral("合同编号不能为空，请重新输入！");
    // Line numbers in the message start at 1, so the row with index 2 is reported as (3).
    QTest::newRow("third product line empty") << QStringLiteral("A") << QStringLiteral("H") << 1 << 3 << false
                                              << int(PactInputField::Goods)
                                              << QStringLiteral("产品明细：第(3)行为空，请删除！");
    QTest::newRow("empty link") << QStringLiteral("A") << QStringLiteral("H") << 2 << 0 << true
                                << int(PactInputField::Refer) << QStringLiteral("关联子合同：第(1)行为空，请删除！");
}

void TestPactEditRules::inputChecks()
{
    QFETCH(QString, name);
    QFETCH(QString, number);
    QFETCH(int, saveMode);
    QFETCH(int, emptyGoodsRow);
    QFETCH(bool, emptyRefer);
    QFETCH(int, field);
    QFETCH(QString, message);
    MemTable goods = goodsTable(), refer = referTable();
    // Three lines with a quantity of 1.0 each; only the chosen one lacks its goodsid. A line
    // therefore counts as empty when it has no product, even if other columns are filled. 0
    // matches no line.
    for (int i = 1; i <= 3; ++i)
        appendRow(goods, {QVariant(), QVariant(), i == emptyGoodsRow ? QVariant() : QVariant(i), 1.0});
    // The link line has neither pact2id nor a remark; the check must name the link table and not
    // the products.
    if (emptyRefer)
        appendRow(refer, {QVariant(), QVariant(), QVariant(), QString()});
    PactInputCheck c;
    c.name = name;
    c.number = number;
    c.saveMode = saveMode;
    // The captions are passed as they stand on the form, with the full-width colon at the end that
    // the messages must not contain.
    c.nameCaption = QStringLiteral("合同名称：");
    c.numberCaption = QStringLiteral("合同编号：");
    c.goods = &goods;
    c.refer = &refer;
    const PactInputProblem p = CheckPactInput(c);
    QCOMPARE(int(p.field), field);
    QCOMPARE(p.message, message);
}

void TestPactEditRules::recordFromRow()
{
    MemTable t;
    t.setColumns({ColumnDef(QStringLiteral("pactid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("name"), FieldType::WideString, 50),
                  ColumnDef(QStringLiteral("signdate"), FieldType::Date),
                  ColumnDef(QStringLiteral("salesmanid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("amt"), FieldType::Double),
                  ColumnDef(QStringLiteral("warrantyflag"), FieldType::Int32),
                  ColumnDef(QStringLiteral("suserdef3"), FieldType::WideString, 50)});
    // The table has columns but no rows yet: an index past the end gives a default record instead
    // of reading a row.
    QCOMPARE(PactRecordFromRow(t, 0).pactid, 0);   // no row
    const int s = t.appendRawRow();
    t.setIntRaw(s, 0, 5);
    t.setTextRaw(s, 1, QStringLiteral("甲"));
    // A null date must come back as empty text and a null key as 0, because the record has no
    // separate null state for them.
    t.setNullRaw(s, 2);
    t.setNullRaw(s, 3);
    t.setFloatRaw(s, 4, 12.5);
    t.setIntRaw(s, 5, 1);
    t.setTextRaw(s, 6, QStringLiteral("x"));
    const PactRecord r = PactRecordFromRow(t, 0);
    QCOMPARE(r.pactid, 5);
    QCOMPARE(r.name, QStringLiteral("甲"));
    QVERIFY(r.signdate.isEmpty());
    QCOMPARE(r.salesmanid, 0);
    QCOMPARE(r.amt, 12.5);
    QVERIFY(r.warrantyflag);
    // The user fields are numbered from 1 in the column names and from 0 in the record, so
    // suserdef3 lands at index 2.
    QCOMPARE(r.suserdef[2], QStringLiteral("x"));
    // an update with nothing changed against the same row sends no column
    const PactUpdateText u = BuildPactUpdate(r, r, kNow, 7);
    QCOMPARE(u.set, QStringLiteral("updatetime='2024-05-06 14:03:59',updateopid=7"));
}

void TestPactEditRules::approvalLock_data()
{
    QTest::addColumn<bool>("approvalOn");
    QTest::addColumn<bool>("isNew");
    QTest::addColumn<int>("passState");
    QTest::addColumn<bool>("saveExitOnShow");
    QTest::addColumn<bool>("approvedRight");
    QTest::addColumn<bool>("stateEditable");
    QTest::addColumn<bool>("saveExit");
    QTest::addColumn<bool>("readOnly");     // shown only, with the reason on the form

    // With approval switched off the state of the contract does not matter: even a submitted one
    // (1) stays open.
    QTest::newRow("off, submitted") << false << false << 1 << true << false << true << true << false;
    // Save and exit starts from what the form allowed when it was shown; the lock can take that
    // away but never grants it.
    QTest::newRow("off, no modify right") << false << false << 0 << false << true << true << false << false;
    QTest::newRow("on, new") << true << true << 0 << true << false << false << true << false;
    QTest::newRow("on, approved, no 0107104") << true << false << 2 << true << false << false << false << true;
    // The right 0107104 opens an approved contract (2), and it is also what makes the state
    // editable while approval is on.
    QTest::newRow("on, approved, 0107104") << true << false << 2 << true << true << true << true << false;
    QTest::newRow("on, approved, 0107104 without modify right")
        << true << false << 2 << false << true << true << false << false;
    // A submitted contract is locked even for someone who holds the right; the right counts only
    // once it is approved.
    QTest::newRow("on, submitted") << true << false << 1 << true << true << false << false << true;
    QTest::newRow("on, not submitted") << true << false << 0 << true << false << false << true << false;
    // A rejected contract (3) can be edited again, exactly like one that was not submitted.
    QTest::newRow("on, rejected") << true << false << 3 << true << false << false << true << false;
}

void TestPactEditRules::approvalLock()
{
    QFETCH(bool, approvalOn);
    QFETCH(bool, isNew);
    QFETCH(int, passState);
    QFETCH(bool, saveExitOnShow);
    QFETCH(bool, approvedRight);
    QFETCH(bool, stateEditable);
    QFETCH(bool, saveExit);
    QFETCH(bool, readOnly);
    const PactLockState s = PactApprovalLock(approvalOn, isNew, passState, saveExitOnShow, approvedRight);
    QCOMPARE(s.stateEditable, stateEditable);
    QCOMPARE(s.saveExitEnabled, saveExit);
    QCOMPARE(s.readOnly, readOnly);
    // The reason is the text shown on the form, so it must be there whenever the form is read-only
    // and absent otherwise.
    QCOMPARE(s.reason.isEmpty(), !readOnly);
}

void TestPactEditRules::rateAmounts_data()
{
    QTest::addColumn<QVariant>("amount");
    QTest::addColumn<QVariant>("rate");
    QTest::addColumn<QVariant>("result");   // invalid: the amount box keeps its value

    // The rate is a percentage: 1000 * 5 / 100 = 50.
    QTest::newRow("1000 at 5%") << QVariant(1000.0) << QVariant(5.0) << QVariant(50.0);
    QTest::newRow("rate 0 keeps the typed amount") << QVariant(1000.0) << QVariant(0.0) << QVariant();
    // The amount is raised to 0 first, so the result is a real 0 that overwrites the box. A rate
    // of 0 or below, by contrast, gives no result at all.
    QTest::newRow("negative amount counts as 0") << QVariant(-3.0) << QVariant(5.0) << QVariant(0.0);
    QTest::newRow("unreadable rate") << QVariant(1000.0) << QVariant() << QVariant();
    QTest::newRow("negative rate") << QVariant(1000.0) << QVariant(-2.0) << QVariant();
    // The product is about 0.99999. Rounding to two decimals would make it 1.00 and fail here.
    QTest::newRow("unrounded") << QVariant(333.33) << QVariant(0.3) << QVariant(333.33 * 0.3 / 100);
}

void TestPactEditRules::rateAmounts()
{
    QFETCH(QVariant, amount);
    QFETCH(QVariant, rate);
    QFETCH(QVariant, result);
    // Turns the table's invalid QVariant into an empty optional, the form in which an unreadable
    // input reaches PactRateAmount.
    auto opt = [](const QVariant &v) { return v.isValid() ? std::optional<double>(v.toDouble()) : std::nullopt; };
    const auto got = PactRateAmount(opt(amount), opt(rate));
    QCOMPARE(got.has_value(), result.isValid());
    if (got)
        QCOMPARE(*got, result.toDouble());
    // The clamp treats a negative amount and a missing one alike: both become 0.
    QCOMPARE(PactClampAmount(-3.0), 0.0);
    QCOMPARE(PactClampAmount(std::nullopt), 0.0);
}

void TestPactEditRules::treeFilter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("filter");
    // An empty search gives a condition that is always true rather than empty text, so it can
    // stand wherever a condition is required.
    QTest::newRow("empty") << QString() << QStringLiteral(" 1=1");
    QTest::newRow("quote doubled") << QStringLiteral("a'b")
                                   << QStringLiteral(" (a.tablecode like '%a''b%' or a.name like '%a''b%' or "
                                                     "a.namecode like '%a''b%')");
    // In a LIKE pattern of SQL Server, % and _ are wildcards; putting each in brackets makes it
    // match itself, so 5%_ becomes 5[%][_].
    QTest::newRow("wildcards literal") << QStringLiteral("5%_")
                                       << QStringLiteral(" (a.tablecode like '%5[%][_]%' or a.name like "
                                                         "'%5[%][_]%' or a.namecode like '%5[%][_]%')");
}

void TestPactEditRules::treeFilter()
{
    QFETCH(QString, text);
    QFETCH(QString, filter);
    QCOMPARE(PactTreeFilter(text), filter);
    // The search text occurs three times in the filter, so 300 characters would give over 900.
    // Staying below 250 means the input is cut to about 60 characters before it is used.
    QVERIFY(PactTreeFilter(QString(300, QLatin1Char('x'))).size() < 250);
}

void TestPactEditRules::lastFieldTarget()
{
    // The first flag takes precedence: with both set, Enter in the last field goes to save and
    // new. Cancel is the fallback when neither button can be used.
    QCOMPARE(PactLastFieldTarget(true, true), PactEnterTarget::SaveNew);
    QCOMPARE(PactLastFieldTarget(false, true), PactEnterTarget::SaveExit);
    QCOMPARE(PactLastFieldTarget(false, false), PactEnterTarget::Cancel);
    // The server's time comes with a 'T' between date and time, which is replaced by a blank for
    // display.
    QCOMPARE(PactUpdateLogText(QStringLiteral("张伟"), QStringLiteral("2024-05-06T14:03:59")),
             QStringLiteral("张伟最后更新于2024-05-06 14:03:59"));
}

void TestPactEditRules::lineAmounts_data()
{
    QTest::addColumn<double>("qty");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("amt");
    QTest::newRow("picked at 12.5") << 1.0 << 12.5 << 12.5;
    QTest::newRow("quantity 2.5") << 2.5 << 12.5 << 31.25;
    QTest::newRow("zero price") << 3.0 << 0.0 << 0.0;
}

void TestPactEditRules::lineAmounts()
{
    QFETCH(double, qty);
    QFETCH(double, price);
    QFETCH(double, amt);
    MemTable goods = goodsTable();
    // The stored amount of 999 is deliberately wrong, so the test notices if the line is not
    // recalculated. The appended line below has no amount at all.
    loadedRow(goods, {1, 5, 3, qty, price, 999.0});
    appendRow(goods, {QVariant(), QVariant(), 3, qty, price});
    PactLineAmounts(goods);
    for (int row = 0; row < 2; ++row)
        QCOMPARE(goods.floatValue(row, 5), amt);
    // the loaded line is a pending change, the appended one an insert
    QCOMPARE(goods.rowState(0), RowState::Modified);
    QCOMPARE(goods.rowState(1), RowState::Inserted);
    // Returning false for an amount that already fits matters: writing the same value again would
    // mark loaded lines as changed and send them with the next save.
    QVERIFY(!PactLineAmount(goods, 0));     // unchanged: no new change
}

void TestPactEditRules::lineDenials()
{
    // The flag selects the right that is missing: true for adding a line, false for deleting one.
    // The kind supplies the name of the detail table in the text.
    QCOMPARE(PactLineDenialText(PactLineKind::Goods, true),
             QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->合同产品明细中添加【新增】权限！"));
    QCOMPARE(PactLineDenialText(PactLineKind::Refer, false),
             QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->关联子合同中添加【删除】权限！"));
    QCOMPARE(PactLineSpecOf(PactLineKind::Goods).addRight, QStringLiteral("0102103"));
    QCOMPARE(PactLineSpecOf(PactLineKind::Refer).deleteRight, QStringLiteral("0104505"));
}

void TestPactEditRules::referColours_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QColor>("foreground");   // invalid: none
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QColor>("background");

    // Values come in as the raw codes and not as display text, so "0" and "1" decide between green
    // and red.
    QTest::newRow("receiving side") << "by_balancetype" << "0" << QColor(0, 128, 0) << true << QColor();
    QTest::newRow("paying side") << "by_balancetype" << "1" << QColor(255, 0, 0) << true << QColor();
    QTest::newRow("state 1") << "by_billstate" << "1" << QColor(0, 128, 128) << true << QColor();
    QTest::newRow("state 2") << "by_billstate" << "2" << QColor(255, 0, 255) << true << QColor();
    QTest::newRow("sub-contract") << "by_pactflag" << "1" << QColor(128, 0, 128) << true << QColor();
    // A count of zero is toned down in grey without bold; any files at all switch the cell to bold
    // blue.
    QTest::newRow("no files grey") << "by_totalfilecnt" << "0" << QColor(128, 128, 128) << false << QColor();
    QTest::newRow("files blue") << "by_totalfilecnt" << "2" << QColor(0, 0, 255) << true << QColor();
    QTest::newRow("amount red") << "by_amt" << "10" << QColor(255, 0, 0) << true << QColor();
    // The background is read from the session and not written as a fixed colour, so the
    // expectation follows the configured highlight.
    QTest::newRow("open receipt") << "by_t_wskamt"
                                  << "5" << QColor(255, 255, 255) << true << Session().HighlightColor1;
    QTest::newRow("zero rate grey") << "by_t_wfkrate" << "0" << QColor(128, 128, 128) << false << QColor();
    // The value is "0" as in the grey rows, but an unlisted column gets no style: the field name
    // decides first.
    QTest::newRow("plain text") << "remark" << "0" << QColor() << false << QColor();
}

void TestPactEditRules::referColours()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QColor, foreground);
    QFETCH(bool, bold);
    QFETCH(QColor, background);
    const auto s = PactReferLineCellStyle(field, value);
    // An invalid foreground in the table stands for "no style at all", so it also tells whether
    // the optional may hold a value.
    QCOMPARE(s.has_value(), foreground.isValid());
    if (!s)
        return;
    // Parts a style leaves unset are read as an invalid colour or not bold, which matches how the
    // table writes "none".
    QCOMPARE(s->foreground.value_or(QColor()), foreground);
    QCOMPARE(s->bold.value_or(false), bold);
    QCOMPARE(s->background.value_or(QColor()), background);
}

void TestPactEditRules::lineColumns()
{
    std::vector<GridLayoutRow> rows(4);
    rows[0].s_truecolname = QStringLiteral("by_goodsno");
    rows[0].d_colproperties = 5;
    rows[1].s_truecolname = QStringLiteral("by_unit");
    // Same property value as by_goodsno, yet only that column gets a picker below. The property
    // alone is not enough; the column name matters too.
    rows[1].d_colproperties = 5;
    rows[2].s_truecolname = QStringLiteral("amt");
    rows[2].d_colproperties = 4;
    rows[2].d_footer = true;
    rows[2].d_totalfooterkind = 5;
    // The name is not a plain identifier, so the row is dropped: four layout rows give three
    // columns.
    rows[3].s_truecolname = QStringLiteral("qty;drop table");   // never a column
    int picked = 0;
    const GridDefinition d = PactLineGridDefinition(PactLineKind::Goods, rows, {},
                                                    [&picked](DataGrid *, int, QWidget *) { ++picked; });
    QCOMPARE(int(d.columns.size()), 3);
    QVERIFY(d.columns[0].popupHandler);
    QVERIFY(!d.columns[1].popupHandler);
    // The handler is called with null arguments, which works because the callback only counts. It
    // proves that the column forwards to the function passed in.
    d.columns[0].popupHandler(nullptr, 0, nullptr);
    QCOMPARE(picked, 1);
    // "合计" under the first column, the sum under the amount
    QCOMPARE(int(d.footerSummaries.size()), 2);
}

void TestPactEditRules::detailNav_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("firstPrior");
    QTest::addColumn<bool>("nextLast");
    QTest::newRow("only contract") << 1 << 1 << false << false;
    // An empty page has no current contract, and 0 of 0 must not enable either pair of buttons.
    QTest::newRow("empty page") << 0 << 0 << false << false;
    QTest::newRow("first of several") << 5 << 1 << false << true;
    QTest::newRow("last") << 5 << 5 << true << false;
    QTest::newRow("middle") << 5 << 3 << true << true;
}

void TestPactEditRules::detailNav()
{
    QFETCH(int, total);
    QFETCH(int, current);
    QFETCH(bool, firstPrior);
    QFETCH(bool, nextLast);
    const PactDetailNav n = PactDetailNavState(total, current);
    QCOMPARE(n.firstPrior, firstPrior);
    QCOMPARE(n.nextLast, nextLast);
}

void TestPactEditRules::detailRowsAndValues()
{
    std::vector<GridLayoutRow> rows(3);
    rows[0].s_truecolname = QStringLiteral("name");
    rows[0].m_colcaption = QStringLiteral("名称");
    // The picture column is left out of both the field list and the captions, so captions and
    // values stay in step.
    rows[1].s_truecolname = QStringLiteral("picfile");
    rows[2].s_truecolname = QStringLiteral("amt");
    rows[2].m_colcaption = QStringLiteral("金额");
    const PactDetailRows r = PactDetailRowsOf(rows);
    // pactid is put in front although the layout does not have it: PactDetailValues needs the key
    // to check that the row belongs to the contract asked for. It has no caption and yields no
    // value of its own.
    QCOMPARE(r.fieldList, QStringLiteral("pactid,name,amt"));
    QCOMPARE(r.captions, (QStringList{QStringLiteral("名称"), QStringLiteral("金额")}));

    MemTable c;
    c.setColumns({ColumnDef(QStringLiteral("pactid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("name"), FieldType::WideString, 50),
                  ColumnDef(QStringLiteral("amt"), FieldType::Double)});
    const int s = c.appendRawRow();
    c.setIntRaw(s, 0, 7);
    c.setTextRaw(s, 1, QStringLiteral("甲"));
    c.setFloatRaw(s, 2, 12.5);
    QCOMPARE(PactDetailValues(c, 7, r.fields), (QStringList{QStringLiteral("甲"), QStringLiteral("12.5")}));
    // another contract's row, an empty answer or a failed one: empty values
    QCOMPARE(PactDetailValues(c, 8, r.fields), (QStringList{QString(), QString()}));
    // clearRows leaves the columns in place, whereas the default table below has none. Both must
    // still give one empty text per field, so the detail view keeps its rows.
    c.clearRows();
    QCOMPARE(PactDetailValues(c, 7, r.fields), (QStringList{QString(), QString()}));
    QCOMPARE(PactDetailValues(MemTable(), 7, r.fields), (QStringList{QString(), QString()}));
}

void TestPactEditRules::bigFieldTexts_data()
{
    QTest::addColumn<int>("fldFlag");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("content");
    QTest::newRow("main content, quote doubled")
        << 0 << QStringLiteral("甲方's") << QStringLiteral("mostlycontent='甲方''s',updatetime='2024-05-06 14:03:59',updateopid=7");
    // A cleared text is stored as '' and not as null, unlike an emptied date in the contract
    // record.
    QTest::newRow("cleared abnormal text")
        << 1 << QString() << QStringLiteral("abnormalcontent='',updatetime='2024-05-06 14:03:59',updateopid=7");
}

void TestPactEditRules::bigFieldTexts()
{
    QFETCH(int, fldFlag);
    QFETCH(QString, text);
    QFETCH(QString, content);
    // The flag selects the column: 0 writes mostlycontent, 1 writes abnormalcontent. The stamp and
    // operator always follow, as in a contract update.
    QCOMPARE(BigFldContent(fldFlag, text, kNow, 7), content);
    // The content text is passed on as it is, so any quoting has to be done by BigFldContent
    // before the body is built.
    const QStringList body = dump(BigFldBody(head(), 0, fldFlag, content, 42));
    QCOMPARE(body, (QStringList{QStringLiteral("loginflag=0"), QStringLiteral("accountid=#1"),
                                QStringLiteral("opid=#7"), QStringLiteral("edittbflag=#0"),
                                QStringLiteral("editfldflag=#%1").arg(fldFlag),
                                QStringLiteral("fldcontent=") + content, QStringLiteral("tbid=#42")}));
    QCOMPARE(BigFldCaption(0, fldFlag), fldFlag == 0 ? QStringLiteral("合同主要内容") : QStringLiteral("合同异常情况"));
    QCOMPARE(BigFldCountText(QString(1000, QChar(0x5408))), QStringLiteral("字符数：1000"));
    // A flag without a column gives an empty name, which a caller can test for before it builds an
    // assignment.
    QVERIFY(BigFldColumn(2).isEmpty());
}

void TestPactEditRules::bigFieldLock_data()
{
    QTest::addColumn<bool>("approvalOn");
    QTest::addColumn<int>("passState");
    QTest::addColumn<bool>("right");
    QTest::addColumn<bool>("refused");
    // The state is submitted and the right is missing, yet nothing is refused, because approval is
    // switched off.
    QTest::newRow("off") << false << 1 << false << false;
    // The same rules as in approvalLock: the right does not open a submitted contract, only an
    // approved one.
    QTest::newRow("submitted") << true << 1 << true << true;
    QTest::newRow("approved without 0107104") << true << 2 << false << true;
    QTest::newRow("approved with 0107104") << true << 2 << true << false;
    QTest::newRow("rejected") << true << 3 << false << false;
}

void TestPactEditRules::bigFieldLock()
{
    QFETCH(bool, approvalOn);
    QFETCH(int, passState);
    QFETCH(bool, right);
    QFETCH(bool, refused);
    // The lock has no separate flag: any text means refused and is the reason to show; empty text
    // means the edit may go on.
    QCOMPARE(!BigFldLockText(approvalOn, passState, right).isEmpty(), refused);
}

// Supplies main(). The test class is declared in this source file and has Q_OBJECT, so the
// generated .moc has to be included after it or the link fails.
QTEST_MAIN(TestPactEditRules)
#include "test_pact_edit_rules.moc"
