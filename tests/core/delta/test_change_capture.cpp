/*
 * Checks how edits recorded by a MemTable become the insert, edit and delete lists of a save
 * request. Cases start from raw rows, which count as already stored, and then change them through
 * field, setValue or delete calls, which are recorded. CollectDeltaSql turns the changes of one
 * table into DeltaLists, and AddDetailDeltaToJson writes them into a JsonRequest. One DeltaRequest
 * is passed along for all detail tables of a request, because it carries the running numbers of
 * the data members. Most expectations compare whole texts, so column order, quoting and number
 * format are fixed along with the values.
 */
#include "core/change_capture.h"
#include "platform/data/memtable.h"
#include "platform/net/json_request.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// Product lines as the contract editor keeps them: key first, a joined
// display column, a picture column, and the value types of the wire format.
MemTable goodsLines()
{
    MemTable t;
    // Column order matters twice: the raw setters below address columns by index, and the SQL
    // lists follow the same order. goodsby_x has its "by_" in the middle of the name, and
    // picfilename is an ordinary text beside the picture.
    t.setColumns({ColumnDef("pactgoodsid", FieldType::Int32), ColumnDef("goodsid", FieldType::Int32),
                  ColumnDef("by_goodsname", FieldType::WideString), ColumnDef("remark", FieldType::WideString),
                  ColumnDef("price", FieldType::Currency), ColumnDef("qty", FieldType::Double),
                  ColumnDef("billdate", FieldType::Date), ColumnDef("updatetime", FieldType::TimeStamp),
                  ColumnDef("checkflag", FieldType::Boolean), ColumnDef("picfile", FieldType::Blob),
                  ColumnDef("picfilename", FieldType::WideString), ColumnDef("goodsby_x", FieldType::Int32)});
    // Gives three stored rows with keys 101 to 103 and goodsid 1 to 3. Raw writes leave no
    // recorded change, and the columns not set here stay null, which the edit cases rely on.
    for (int i = 1; i <= 3; ++i) {
        const int s = t.appendRawRow();
        t.setIntRaw(s, 0, 100 + i);
        t.setIntRaw(s, 1, i);
        t.setTextRaw(s, 3, QStringLiteral("备注%1").arg(i));
        // Currency is held as an integer scaled by 10000, so the raw 15000 comes out as price=1.5.
        t.setIntRaw(s, 4, 15000); // 1.5
    }
    return t;
}

MemTable referLines()
{
    // The second detail table of a request: one stored line with key 7 that points to 70.
    MemTable t;
    t.setColumns({ColumnDef("pactreferid", FieldType::Int32), ColumnDef("pact2id", FieldType::Int32)});
    const int s = t.appendRawRow();
    t.setIntRaw(s, 0, 7);
    t.setIntRaw(s, 1, 70);
    return t;
}

QJsonObject bodyOf(const JsonRequest &r)
{
    // QJsonObject sorts its members by name, so this form is good for looking up values only;
    // checks of the member order have to use the raw toJson() text.
    return QJsonDocument::fromJson(r.toJson()).object();
}

} // namespace

class TestChangeCapture : public QObject {
    Q_OBJECT
private slots:
    void tableWithoutChangesAddsNameAndZeroCounts()
    {
        MemTable t = goodsLines();
        JsonRequest r;
        DeltaRequest state;
        QVERIFY(AddDetailDeltaToJson(t, r, 0, "aa_pactgoods", "pactgoodsid", state));
        // A table without changes still sends its name and three zero counts, but no data members.
        // The suffix 0 is the table index from the call.
        QCOMPARE(r.toJson(), QByteArray(R"({"detailtbname0":"aa_pactgoods","insertcnt0":0,"editcnt0":0,"delcnt0":0})"));
    }

    void insertedRowSkipsKeyDisplayPictureAndNulls()
    {
        MemTable t = goodsLines();
        t.append();
        t.field(u"goodsid").setValue(9);
        // Set on purpose although it must not arrive: by_goodsname and goodsby_x are display
        // columns and stay out of the insert.
        t.field(u"by_goodsname").setValue(QStringLiteral("显示"));
        t.field(u"remark").setValue(QStringLiteral("O'Neil"));
        t.field(u"price").setValue(QStringLiteral("12.5"));
        t.field(u"qty").setValue(0.1);
        t.field(u"billdate").setValue(QDate(2024, 3, 5));
        t.field(u"checkflag").setValue(true);
        t.field(u"picfilename").setValue(QStringLiteral("a.jpg"));
        t.field(u"goodsby_x").setValue(1);
        t.post();
        DeltaLists l;
        QVERIFY(CollectDeltaSql(t, "pactgoodsid", l));
        QCOMPARE(l.DeltaInsertCount, 1);
        // An insert entry has five parts: columns, values, a condition with key 0, an empty text
        // and the key's name. The unset updatetime is still sent, as null, whereas unset columns
        // such as picfilename in goldenTwoTables are left out.
        QCOMPARE(l.DeltaInsertList,
                 QStringList({"goodsid,remark,price,qty,billdate,updatetime,checkflag,picfilename",
                              "9,'O''Neil',12.5,0.1,'2024-03-05',null,1,'a.jpg'",
                              "pactgoodsid=0", "", "pactgoodsid"}));
    }

    void modifiedRowWritesEveryColumnClearedOnesAsNull()
    {
        MemTable t = goodsLines();
        // Rows count from 0, so this is the second line, with key 102.
        t.moveTo(1);
        t.edit();
        t.field(u"remark").clear(); // cleared by the user: must reach the server
        t.field(u"updatetime").setValue(QDateTime(QDate(2024, 3, 5), QTime(14, 30)));
        t.post();
        DeltaLists l;
        QVERIFY(CollectDeltaSql(t, "pactgoodsid", l));
        // goodsid and price were not touched but are written because they hold values. qty,
        // billdate and checkflag were null before and after, so they are missing; remark went from
        // a value to null and has to be named. The key condition appears twice, around the one
        // with key 0.
        QCOMPARE(l.DeltaEditList,
                 QStringList({"goodsid=2,remark=null,price=1.5,updatetime='2024-03-05 14:30:00'",
                              "pactgoodsid=102", "pactgoodsid=0", "pactgoodsid=102"}));
    }

    void modifiedRowLeavesBinaryColumnsAlone()
    {
        MemTable t;
        t.setColumns({ColumnDef("pactfileid", FieldType::Int32), ColumnDef("filedata", FieldType::Blob),
                      ColumnDef("remark", FieldType::WideString)});
        const int s = t.appendRawRow();
        t.setIntRaw(s, 0, 5);
        t.setBytesRaw(s, 1, QByteArray("stored bytes"));
        t.moveTo(0);
        t.edit();
        t.field(u"remark").setValue(QStringLiteral("新"));
        t.post();
        DeltaLists l;
        QVERIFY(CollectDeltaSql(t, "pactfileid", l));
        // filedata must not appear at all. The text of a blob is "null" (see valueTexts), so
        // naming the column would wipe the stored bytes on every change of the remark.
        QCOMPARE(l.DeltaEditList, QStringList({"remark='新'", "pactfileid=5", "pactfileid=0", "pactfileid=5"}));
    }

    void deletedRowUsesItsStoredKey()
    {
        MemTable t = goodsLines();
        t.moveTo(2);
        t.deleteRecord();
        DeltaLists l;
        QVERIFY(CollectDeltaSql(t, "pactgoodsid", l));
        // The row is gone from the table, yet its key 103 still has to be found for the delete
        // condition.
        QCOMPARE(l.DeltaDeleteList, QStringList({"pactgoodsid=103"}));
    }

    void runningNumbersContinueAcrossTablesAndRestartPerRequest()
    {
        MemTable goods = goodsLines();
        goods.append();
        goods.field(u"goodsid").setValue(4);
        // Appending again while the first new row is still open must keep that row; insertdata0
        // and insertdata1 below show that both arrive.
        goods.append();
        goods.field(u"goodsid").setValue(5);
        goods.post();
        // Changes row 0, column 1 directly, without edit() and post(); it still counts as an edit
        // of key 101.
        goods.setValue(0, 1, 11);
        MemTable refer = referLines();
        refer.append();
        refer.field(u"pact2id").setValue(71);
        refer.post();
        // Removes the stored line with key 7, not the line just appended, so the table has one
        // insert and one delete.
        refer.deleteRow(0);

        // Both calls must share this object; with one each, the second table would start at
        // insertdata0 again and collide with the first.
        DeltaRequest state;
        JsonRequest r;
        QVERIFY(AddDetailDeltaToJson(goods, r, 0, "aa_pactgoods", "pactgoodsid", state));
        QVERIFY(AddDetailDeltaToJson(refer, r, 1, "aa_pactrefer", "pactreferid", state));
        const QJsonObject o = bodyOf(r);
        QVERIFY(o.contains("insertdata0"));
        QVERIFY(o.contains("insertdata1"));
        // The goods used insertdata0 and insertdata1, so the next table goes on with 2, while its
        // counts carry the table index 1. Inserts, edits and deletes are numbered separately: the
        // first delete is still deldata0.
        QCOMPARE(o.value("insertdata2").toArray().at(1).toString(), QStringLiteral("71"));
        QCOMPARE(o.value("editdata0").toArray().at(1).toString(), QStringLiteral("pactgoodsid=101"));
        QCOMPARE(o.value("deldata0").toArray().at(0).toString(), QStringLiteral("pactreferid=7"));
        QCOMPARE(o.value("insertcnt1").toInt(), 1);
        QCOMPARE(o.value("delcnt1").toInt(), 1);
        // member order: name, insert count, inserts, edit count, edits, delete count, deletes
        const QByteArray json = r.toJson();
        QVERIFY(json.indexOf("\"detailtbname1\"") < json.indexOf("\"insertcnt1\""));
        QVERIFY(json.indexOf("\"insertcnt1\"") < json.indexOf("\"insertdata2\""));
        QVERIFY(json.indexOf("\"insertdata2\"") < json.indexOf("\"editcnt1\""));
        QVERIFY(json.indexOf("\"delcnt1\"") < json.indexOf("\"deldata0\""));

        // Starts the numbers at 0 for a new request. Collecting does not use up the changes, so
        // the same table can be written again and its insert is now insertdata0.
        ResetDeltaCounters(state);
        JsonRequest next;
        QVERIFY(AddDetailDeltaToJson(refer, next, 0, "aa_pactrefer", "pactreferid", state));
        QVERIFY(bodyOf(next).contains("insertdata0"));
    }

    // The whole wire text of one request with two detail tables: member
    // order, running numbers across the tables, value types, NULLs.
    void goldenTwoTables()
    {
        MemTable goods = goodsLines();
        goods.append();
        goods.field(u"goodsid").setValue(9);
        goods.field(u"by_goodsname").setValue(QStringLiteral("螺栓"));
        goods.field(u"remark").setValue(QStringLiteral("O'Neil"));
        goods.field(u"price").setValue(QStringLiteral("-1234.5"));
        goods.field(u"qty").setValue(0.1);
        goods.field(u"billdate").setValue(QDate(2024, 3, 5));
        goods.field(u"updatetime").setValue(QDateTime(QDate(2024, 3, 5), QTime(14, 30, 5)));
        goods.field(u"checkflag").setValue(false);
        // The picture has bytes, yet the expected insert names no picfile: binary content does not
        // travel in these lists.
        goods.field(u"picfile").setValue(QByteArray("\x89PNG"));
        goods.post();
        goods.moveTo(1);
        goods.edit();
        goods.field(u"remark").clear();
        goods.field(u"qty").setValue(2.5);
        goods.post();
        goods.moveTo(2);
        goods.deleteRecord();

        MemTable refer = referLines();
        // A raw row counts as stored, so the table now holds keys 7 and 8 before the real insert.
        // Later row 0 (key 7) is edited and row 1 (key 8) deleted, giving one change of each kind.
        const int s = refer.appendRawRow();
        refer.setIntRaw(s, 0, 8);
        refer.setIntRaw(s, 1, 80);
        refer.append();
        refer.field(u"pact2id").setValue(71);
        refer.post();
        refer.setValue(0, 1, 72);
        refer.deleteRow(1);

        JsonRequest r;
        // Members keep the order in which they are added, so this has to come before the detail
        // tables to stand first in the text.
        r.addString("pactid", "5");
        DeltaRequest state;
        QVERIFY(AddDetailDeltaToJson(goods, r, 0, "aa_pactgoods", "pactgoodsid", state));
        QVERIFY(AddDetailDeltaToJson(refer, r, 1, "aa_pactrefer", "pactreferid", state));
        // updatetime=null shows up in editdata0 although nobody touched the column, while the
        // other columns that stayed null are left out. The second table's data members end in 1
        // because the first table used 0 of each kind.
        const QByteArray expected =
            R"({"pactid":"5","detailtbname0":"aa_pactgoods","insertcnt0":1,)"
            R"("insertdata0":["goodsid,remark,price,qty,billdate,updatetime,checkflag","9,'O''Neil',-1234.5,0.1,'2024-03-05','2024-03-05 14:30:05',0","pactgoodsid=0","","pactgoodsid"],)"
            R"("editcnt0":1,"editdata0":["goodsid=2,remark=null,price=1.5,qty=2.5,updatetime=null","pactgoodsid=102","pactgoodsid=0","pactgoodsid=102"],)"
            R"("delcnt0":1,"deldata0":["pactgoodsid=103"],)"
            R"("detailtbname1":"aa_pactrefer","insertcnt1":1,"insertdata1":["pact2id","71","pactreferid=0","","pactreferid"],)"
            R"("editcnt1":1,"editdata1":["pact2id=72","pactreferid=7","pactreferid=0","pactreferid=7"],)"
            R"("delcnt1":1,"deldata1":["pactreferid=8"]})";
        QCOMPARE(r.toJson(), expected);

        // Numbers never take the user's locale.
        QLocale::setDefault(QLocale(QLocale::German));
        // A new request and new counters let the same recorded changes be written again, now under
        // German settings. A decimal comma would make -1234.5 look like two values in the list.
        JsonRequest again;
        DeltaRequest fresh;
        QVERIFY(AddDetailDeltaToJson(goods, again, 0, "aa_pactgoods", "pactgoodsid", fresh));
        QLocale::setDefault(QLocale::c());
        QVERIFY(again.toJson().contains("-1234.5,0.1,"));
    }

    void valueTexts_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        auto row = [](const char *name, FieldType t, const QVariant &v, const char *text) {
            // The type travels as a plain int and is cast back in valueTexts. The expected text is
            // decoded as UTF-8 because some rows hold Chinese characters.
            QTest::newRow(name) << int(t) << v << QString::fromUtf8(text);
        };
        row("memo", FieldType::WideMemo, QStringLiteral("多行'文本"), "'多行''文本'");
        row("date and time", FieldType::DateTime, QDateTime(QDate(2024, 3, 5), QTime(14, 30)), "'2024-03-05 14:30:00'");
        row("time stamp keeps its time", FieldType::TimeStamp, QDateTime(QDate(2024, 3, 5), QTime(23, 59, 58)),
            "'2024-03-05 23:59:58'");
        row("time", FieldType::Time, QTime(8, 5, 0), "'08:05:00'");
        row("true", FieldType::Boolean, true, "1");
        // Binary content has no text form here, so even a filled blob gives null.
        row("blob", FieldType::Blob, QByteArray("abc"), "null");
        // This is 2^53 + 1, which a double cannot hold; a detour through floating point would give
        // ...992.
        row("large integer", FieldType::Int64, qint64(9007199254740993), "9007199254740993");
        row("negative float", FieldType::Double, -0.25, "-0.25");
        // Trailing zeros are dropped: 12345.6700 becomes 12345.67.
        row("bcd", FieldType::BCD, QStringLiteral("12345.6700"), "12345.67");
        row("null number", FieldType::Int32, QVariant(), "null");
    }
    void valueTexts()
    {
        QFETCH(int, type);
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        MemTable t;
        t.setColumns({ColumnDef("id", FieldType::Int32), ColumnDef("v", FieldType(type), 100)});
        const int slot = t.appendRawRow();
        t.setIntRaw(slot, 0, 1);
        // French is active both while the value is stored and while it is written, so neither step
        // may pick up a decimal comma. It is reset before the comparison, which leaves the
        // function when it fails.
        QLocale::setDefault(QLocale(QLocale::French));
        t.setValue(0, 1, value);
        // Takes the slot returned by appendRawRow, whereas setValue above counts rows.
        const QString text = DeltaValueText(t, slot, 1);
        QLocale::setDefault(QLocale::c());
        QCOMPARE(text, expected);
    }

    void insertedRowWithEverythingSkipped()
    {
        MemTable t;
        t.setColumns({ColumnDef("lineid", FieldType::Int32), ColumnDef("by_name", FieldType::WideString, 20),
                      ColumnDef("qty", FieldType::Double)});
        t.append();
        t.field(u"by_name").setValue(QStringLiteral("x"));
        t.post();
        DeltaLists l;
        QVERIFY(CollectDeltaSql(t, "lineid", l));
        // The key and the display column are skipped and qty is null, so no columns are left. The
        // row still yields a full five-part entry with empty column and value texts.
        QCOMPARE(l.DeltaInsertList, QStringList({"", "", "lineid=0", "", "lineid"}));
    }

    void missingKeyColumnFailsTheSave()
    {
        MemTable t = goodsLines();
        // Creates a change to collect, so the unknown key column really matters in the call below.
        t.setValue(0, 1, 5);
        DeltaLists l;
        QString err;
        QVERIFY(!CollectDeltaSql(t, "nosuchid", l, &err));
        QVERIFY(!err.isEmpty());
        // A failed collection reports through its result and the error text, and the edit count
        // stays 0 even though the table has an edit.
        QCOMPARE(l.DeltaEditCount, 0);
    }

    void emptyDetailRows()
    {
        MemTable t = goodsLines();
        t.setValue(2, 1, QVariant());
        QCOMPARE(CheckEmptyDetailRows(t, "产品明细", "goodsid"), QStringLiteral("产品明细：第(3)行为空，请删除！"));
        // goodsLines has no pact2id column; then nothing is reported, although a goods line is
        // still empty.
        QCOMPARE(CheckEmptyDetailRows(t, "关联子合同", "pact2id"), QString());
    }

    void textCutters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        // Positions count from 1 and the count is cut at the end of the text: from 5, ten
        // characters of "abcdef" leave "ef".
        QTest::newRow("tail") << "abcdef" << 5 << 10 << "ef";
        // A start below 1 is moved to 1 without shortening the count, so 0 and 2 give "ab" and not
        // "a".
        QTest::newRow("start below 1") << "abcdef" << 0 << 2 << "ab";
        QTest::newRow("start past end") << "abc" << 4 << 1 << "";
        QTest::newRow("zero count") << "abc" << 1 << 0 << "";
    }
    void textCutters()
    {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, count);
        QFETCH(QString, expected);
        QCOMPARE(SubStr(text, start, count), expected);
        // Neither a single character nor an empty text may go wrong: both end up empty.
        QCOMPARE(DropLastChar(QStringLiteral("a")), QString());
        QCOMPARE(DropLastChar(QString()), QString());
    }
};

// Runs with a core application only, without a GUI, since tables and JSON need no window system.
QTEST_GUILESS_MAIN(TestChangeCapture)
#include "test_change_capture.moc"
