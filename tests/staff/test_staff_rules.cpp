/*
 * Checks without a server how staff edits, rights, search choices and import sheets become request
 * bodies, SQL text and result lines. The rights tests load a table into a RightsMatrix, change
 * cells, apply them back to the table and then read the change lists; the save tests pass such a
 * table on to the body builder. Ids and clock times are fixed, so whole strings can be compared,
 * including the order of keys and columns. Several tests take their cases from the slot of the
 * same name ending in _data, which Qt Test runs first.
 */
#include "core/change_capture.h"
#include "platform/data/memtable.h"
#include "platform/sheet/spreadsheet_reader.h"
#include "staff/import_kinds.h"
#include "staff/rights_matrix.h"
#include "staff/staff_conditions.h"
#include "staff/staff_save_request.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

using StoredRights = QList<QPair<int, QString>>;

namespace {

// The member's stored rights: (authoritydetailid, code) rows, unchanged.
MemTable rightsTable(const QList<QPair<int, QString>> &rows)
{
    // prepareTable must come first, as the raw writers address columns by position: 0 is the row
    // id and 2 the code. Rows written this way count as loaded, so they appear in the change lists
    // only once the matrix touches them.
    MemTable t;
    RightsMatrix::prepareTable(t);
    for (const auto &[id, code] : rows) {
        const int slot = t.appendRawRow();
        t.setIntRaw(slot, 0, id);
        t.setIntRaw(slot, 1, 7);
        t.setTextRaw(slot, 2, QString(code));
    }
    return t;
}

// Gives the full grid as stored rows, with ids counting up from 1. With 72 modules and operations
// 2 to 7 that makes 432 rows.
QList<QPair<int, QString>> allCodes()
{
    QList<QPair<int, QString>> rows;
    int id = 1;
    for (int m = 1; m <= RightsMatrix::ModuleCount; ++m)
        for (int op = RightsMatrix::FirstOperation; op <= RightsMatrix::LastOperation; ++op)
            rows << qMakePair(id++, RightsMatrix::code(m, op));
    return rows;
}

// "t m o" toggles, "all 1", "row m 0", "col o 1"; steps parted by ';'
void play(RightsMatrix &matrix, const QString &script)
{
    // Steps run from left to right on the same matrix: "all 0; all 1" clears every cell and then
    // sets every cell. A step with an unknown first word does nothing.
    for (const QString &step : script.split(u';', Qt::SkipEmptyParts)) {
        const QStringList w = step.simplified().split(u' ');
        if (w[0] == u"t")
            matrix.toggle(w[1].toInt(), w[2].toInt());
        else if (w[0] == u"all")
            matrix.setAll(w[1] == u"1");
        else if (w[0] == u"row")
            matrix.setRow(w[1].toInt(), w[2] == u"1");
        else if (w[0] == u"col")
            matrix.setColumn(w[1].toInt(), w[2] == u"1");
    }
}

// Reads the keys from the raw text because QJsonObject sorts its keys and would lose the order in
// which they were sent. A nested key would be listed too, in its place in the text.
QStringList keysInOrder(const QByteArray &json)
{
    QStringList keys;
    static const QRegularExpression re(QStringLiteral("\"([A-Za-z_0-9]+)\":"));
    auto it = re.globalMatch(QString::fromLatin1(json));
    while (it.hasNext())
        keys << it.next().captured(1);
    return keys;
}

// A fixed request head, so that the expected bodies do not depend on a session. The bodies built
// from it must start with these three keys.
JsonRequest head()
{
    JsonRequest h;
    h.addString(QStringLiteral("loginflag"), QStringLiteral("0"));
    h.addInt(QStringLiteral("accountid"), 1);
    h.addInt(QStringLiteral("opid"), 9);
    return h;
}

} // namespace

class TestStaffRules : public QObject {
    Q_OBJECT
private slots:
    void rightsDelta_data();
    void rightsDelta();
    void pressToggles_data();
    void pressToggles();
    void newMemberBody();
    void modifiedMemberBody();
    void searchConditions_data();
    void searchConditions();
    void pageButtons_data();
    void pageButtons();
    void copyAndResetBodies();
    void pairing_data();
    void pairing();
    void contractProductPairing_data();
    void contractProductPairing();
    void importKinds();
    void importReplies_data();
    void importReplies();
    void templatesMatchCaptions();
};

void TestStaffRules::rightsDelta_data()
{
    // deleted lists every expected delete in order, while inserted may name only a few of the
    // codes; insertCount gives the full number of inserts.
    QTest::addColumn<StoredRights>("stored");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("inserted");
    QTest::addColumn<QStringList>("deleted");
    QTest::addColumn<int>("insertCount");
    using Rows = StoredRights;
    QTest::newRow("grant one") << Rows {} << "t 3 3" << QStringList {"0100303"} << QStringList {} << 1;
    QTest::newRow("toggle twice") << Rows {{5, "0100303"}} << "t 3 3; t 3 3" << QStringList {} << QStringList {} << 0;
    // Only the net result counts: every cell ends as it was stored, so the 432 rows are neither
    // deleted nor inserted again.
    QTest::newRow("clear all then add all") << allCodes() << "all 0; all 1" << QStringList {} << QStringList {} << 0;
    // 72 modules times 6 operations gives 432 inserts; the two codes named are the first and the
    // last cell of the grid.
    QTest::newRow("new member gets all") << Rows {} << "all 1" << QStringList {"0100102", "0107207"} << QStringList {} << 432;
    QTest::newRow("revoke one") << Rows {{11, "0100303"}, {12, "0100304"}} << "t 3 4" << QStringList {}
                                << QStringList {"authoritydetailid=12"} << 0;
    // Clearing everything touches only codes that have a cell. Operation 11 and the code starting
    // with 02 have none, so their rows stay and only row 21 is deleted.
    QTest::newRow("code outside kept") << Rows {{20, "0101311"}, {21, "0100302"}, {22, "02001 02"}} << "all 0"
                                       << QStringList {} << QStringList {"authoritydetailid=21"} << 0;
    QTest::newRow("row cleared") << Rows {{1, "0100502"}, {2, "0100503"}, {3, "0100602"}} << "row 5 0"
                                 << QStringList {} << QStringList {"authoritydetailid=1", "authoritydetailid=2"} << 0;
    // Row 0 and columns 1 and 8 lie just outside the grid, whose cells are rows 1 to 72 and
    // columns 2 to 7; such calls change nothing.
    QTest::newRow("row and column before selection") << Rows {} << "row 0 1; col 1 1; col 8 1" << QStringList {}
                                                     << QStringList {} << 0;
    // Module 1 already holds operation 6, so only the other 71 of the 72 modules get an insert.
    QTest::newRow("column granted") << Rows {{4, "0100106"}} << "col 6 1" << QStringList {"0100206", "0107206"}
                                    << QStringList {} << 71;
    // One cell stands for both rows. Revoking it must delete both, or the member would keep the
    // right through the row left over.
    QTest::newRow("code stored twice") << Rows {{30, "0100303"}, {31, "0100303"}} << "t 3 3" << QStringList {}
                                       << QStringList {"authoritydetailid=30", "authoritydetailid=31"} << 0;
}

void TestStaffRules::rightsDelta()
{
    QFETCH(StoredRights, stored);
    QFETCH(QString, script);
    QFETCH(QStringList, inserted);
    QFETCH(QStringList, deleted);
    QFETCH(int, insertCount);
    MemTable table = rightsTable(stored);
    RightsMatrix matrix;
    matrix.load(table);
    play(matrix, script);
    int granted = 0;
    int revoked = 0;
    // Counted before applyChanges, because applying brings the table level with the matrix and the
    // count then finds no difference.
    const bool changed = matrix.countChanges(&granted, &revoked);
    QCOMPARE(granted, insertCount);
    QCOMPARE(changed, insertCount + deleted.size() > 0);
    Q_UNUSED(revoked);
    matrix.applyChanges(table);
    QVERIFY(!matrix.countChanges());
    DeltaLists lists;
    // Each inserted row takes five entries in one flat list: column names, values, condition,
    // repeat text and id column. Row i therefore starts at i * 5, and its quoted code is at i * 5
    // + 1.
    QVERIFY(CollectDeltaSql(table, QStringLiteral("authoritydetailid"), lists));
    QCOMPARE(lists.DeltaInsertCount, insertCount);
    QStringList values;
    for (int i = 0; i < lists.DeltaInsertCount; ++i) {
        // an appended row carries the code only: the server sets the owner
        QCOMPARE(lists.DeltaInsertList.at(i * 5), QStringLiteral("tablecode"));
        QCOMPARE(lists.DeltaInsertList.at(i * 5 + 2), QStringLiteral("authoritydetailid=0"));
        values << lists.DeltaInsertList.at(i * 5 + 1);
    }
    for (const QString &code : inserted)
        QVERIFY2(values.contains(u'\'' + code + u'\''), qPrintable(code));
    QCOMPARE(lists.DeltaDeleteList, deleted);
    QCOMPARE(lists.DeltaEditCount, 0);
    // a second apply has nothing left to do
    matrix.applyChanges(table);
    // Collecting does not empty the table of its changes, so the second pass must give the same
    // numbers. More inserts here would mean that applyChanges had appended rows it had already
    // added.
    DeltaLists again;
    QVERIFY(CollectDeltaSql(table, QStringLiteral("authoritydetailid"), again));
    QCOMPARE(again.DeltaInsertCount, insertCount);
    QCOMPARE(again.DeltaDeleteList, deleted);
}

void TestStaffRules::pressToggles_data()
{
    // The cases stand on both sides of the grid's edges: row 72 toggles while rows 0 and 73 do
    // not, and column 7 toggles while columns 0 and 1 do not. The button is held as an int and
    // cast back for the call.
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("toggles");
    QTest::newRow("left on a cell") << int(Qt::LeftButton) << 3 << 3 << true;
    QTest::newRow("left on the last cell") << int(Qt::LeftButton) << 72 << 7 << true;
    QTest::newRow("right opens the menu only") << int(Qt::RightButton) << 3 << 3 << false;
    QTest::newRow("middle") << int(Qt::MiddleButton) << 3 << 3 << false;
    QTest::newRow("header row") << int(Qt::LeftButton) << 0 << 3 << false;
    QTest::newRow("module name") << int(Qt::LeftButton) << 3 << 1 << false;
    QTest::newRow("number column") << int(Qt::LeftButton) << 3 << 0 << false;
    QTest::newRow("below the grid") << int(Qt::LeftButton) << 73 << 3 << false;
}

void TestStaffRules::pressToggles()
{
    QFETCH(int, button);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(bool, toggles);
    QCOMPARE(RightPressToggles(Qt::MouseButton(button), row, column), toggles);
}

void TestStaffRules::newMemberBody()
{
    StaffSaveInput in;
    in.saveMode = 1;
    // The quote in the name must come out doubled in the SQL text. An empty tablecode leaves the
    // numbering to the server.
    in.values.text = {{"name", "王'五"}, {"namecode", "WW"}, {"sex", "男"}, {"tablecode", ""}, {"remark", "x"}};
    in.values.date = {{"entrydate", QDate(2024, 3, 1)}};
    in.values.departmentId = 4;
    in.values.flag = {{"loginflag_p", true}, {"ywy_flag", true}};
    in.opId = 9;
    // startdate and updatetime are both taken from this value, the first as a date only, so a
    // fixed time makes them predictable.
    in.now = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9));
    // A new member has no stored rights, so the matrix gets a table without any columns and must
    // still be able to append rows to it.
    MemTable rights;
    RightsMatrix matrix;
    matrix.load(rights);
    matrix.toggle(3, 2);
    matrix.toggle(3, 3);
    matrix.applyChanges(rights);
    JsonRequest body;
    QVERIFY(BuildStaffSaveBody(in, head(), rights, body));
    const QByteArray json = body.toJson();
    // Compares the order as well as the names. Each granted right adds one numbered insertdata key
    // after insertcnt0, and the edit and delete counts are sent even when they are zero.
    QCOMPARE(keysInOrder(json),
             QStringList({"loginflag", "accountid", "opid", "updateflag", "tbcnt", "tbname", "fldname", "fldcontent",
                          "condition", "repeat", "tbid", "checkid", "checkfld", "m_tbid", "billflag", "billid",
                          "referbillid", "detailtbname0", "insertcnt0", "insertdata0", "insertdata1", "editcnt0",
                          "delcnt0"}));
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    QCOMPARE(o["updateflag"].toString(), QStringLiteral("1"));
    QCOMPARE(o["tbcnt"].toInt(), 1);
    // The order of columns is fixed and does not follow the input maps. tablecode must stay last:
    // here there are 18 names but 17 values, and the missing one can only be the last. Flags that
    // were not given still go out as 0, whereas a text such as phone is left out.
    QCOMPARE(o["fldname"].toString(),
             QStringLiteral("name,namecode,sex,departmentid,entrydate,remark,useflag,loginflag_p,loginflag_m,gly_flag,"
                            "ywy_flag,skr_flag,fkr_flag,kpr_flag,startdate,updatetime,updateopid,tablecode"));
    // no number: one value fewer, billflag 1
    QCOMPARE(o["fldcontent"].toString(),
             QStringLiteral("'王''五','WW','男',4,'2024-03-01','x',0,1,0,0,1,0,0,0,'2024-05-06','2024-05-06 07:08:09',9"));
    QCOMPARE(o["condition"].toString(), QStringLiteral("tablecode=''"));
    QCOMPARE(o["checkid"].toString(), QStringLiteral("tablecode=''"));
    QCOMPARE(o["checkfld"].toString(), QString());
    QCOMPARE(o["repeat"].toString(), QStringLiteral("员工编号"));
    QCOMPARE(o["m_tbid"].toInt(), 0);
    QCOMPARE(o["billflag"].toInt(), 1);
    QCOMPARE(o["billid"].toString(), QStringLiteral("3"));
    QCOMPARE(o["detailtbname0"].toString(), QStringLiteral("xt_authoritydetail"));
    // The five entries of one inserted right, as in the change list. The row names no owner, since
    // the member has no id yet when the body is built.
    QCOMPARE(o["insertdata0"].toArray().toVariantList(),
             QVariantList({"tablecode", "'0100302'", "authoritydetailid=0", "", "authoritydetailid"}));
    QCOMPARE(o["insertdata1"].toArray().at(1).toString(), QStringLiteral("'0100303'"));

    // with a number: billflag 0 and the number is the last value
    in.values.text["tablecode"] = QStringLiteral("YG-1");
    QVERIFY(BuildStaffSaveBody(in, head(), rights, body));
    const QJsonObject n = QJsonDocument::fromJson(body.toJson()).object();
    QVERIFY(n["fldcontent"].toString().endsWith(QStringLiteral(",9,'YG-1'")));
    QCOMPARE(n["billflag"].toInt(), 0);
    QCOMPARE(n["condition"].toString(), QStringLiteral("tablecode='YG-1'"));
}

void TestStaffRules::modifiedMemberBody()
{
    // A modification compares values with loaded and sends only what differs, apart from empty
    // dates and the update stamp.
    StaffSaveInput in;
    in.saveMode = 2;
    in.recordId = 7;
    // The old values are all text, so a flag is compared as "0" or "1" and a date as yyyy-MM-dd.
    // birthday and gly_flag match their new values here and must not be sent.
    in.loaded = {{"name", "张伟"}, {"tablecode", "YG001"}, {"phone", "123"}, {"birthday", "1990-01-02"},
                 {"entrydate", ""}, {"departmentid", "2"}, {"useflag", "0"}, {"gly_flag", "1"}, {"loginflag_p", "1"}};
    in.values.text = {{"name", "张伟"}, {"tablecode", "YG001"}, {"phone", "456"}};
    in.values.date = {{"birthday", QDate(1990, 1, 2)}};
    // Department 0 stands for none: it differs from the loaded "2" and is sent as NULL, not as the
    // number 0.
    in.values.departmentId = 0;
    in.values.flag = {{"gly_flag", true}, {"loginflag_p", false}, {"useflag", true}};
    in.opId = 9;
    in.now = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9));
    // Row 41 has a cell and is revoked by the toggle; row 42 has none and must not show up among
    // the deletes.
    MemTable rights = rightsTable({{41, "0100302"}, {42, "0101311"}});
    RightsMatrix matrix;
    matrix.load(rights);
    matrix.toggle(3, 2);
    matrix.applyChanges(rights);
    JsonRequest body;
    QVERIFY(BuildStaffSaveBody(in, head(), rights, body));
    const QJsonObject o = QJsonDocument::fromJson(body.toJson()).object();
    QCOMPARE(o["updateflag"].toString(), QStringLiteral("2"));
    // The column names stay empty for a modification, because fldcontent then carries name=value
    // pairs. leavedate appears in them although it is in neither loaded nor values.
    QCOMPARE(o["fldname"].toString(), QString());
    // changed columns only; empty dates go as null even when nothing changed
    QCOMPARE(o["fldcontent"].toString(),
             QStringLiteral("phone='456',departmentid=NULL,entrydate=null,leavedate=null,useflag=1,loginflag_p=0,"
                            "updatetime='2024-05-06 07:08:09',updateopid=9"));
    QCOMPARE(o["condition"].toString(), QStringLiteral("staffid=7"));
    QCOMPARE(o["checkid"].toString(), QStringLiteral("staffid=7"));
    // The number is unchanged, so there is no duplicate to look for and the check asks for ids
    // below zero. Once the number changes, the check becomes a search for the new number.
    QCOMPARE(o["checkfld"].toString(), QStringLiteral("staffid<0"));
    QCOMPARE(o["m_tbid"].toInt(), 7);
    QCOMPARE(o["billflag"].toInt(), 0);
    QCOMPARE(o["delcnt0"].toInt(), 1);
    QCOMPARE(o["deldata0"].toArray().toVariantList(), QVariantList({"authoritydetailid=41"}));
    QCOMPARE(o["insertcnt0"].toInt(), 0);

    // a new number is checked against the other members
    in.values.text["tablecode"] = QStringLiteral("YG'9");
    QVERIFY(BuildStaffSaveBody(in, head(), rights, body));
    const QJsonObject n = QJsonDocument::fromJson(body.toJson()).object();
    QCOMPARE(n["checkfld"].toString(), QStringLiteral("tablecode='YG''9'"));
    QVERIFY(n["fldcontent"].toString().contains(QStringLiteral("tablecode='YG''9',")));
}

void TestStaffRules::searchConditions_data()
{
    // The conditions are built while the table of cases is filled, so the test itself only
    // compares two strings. The leading spaces in some expected texts are part of the result.
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("expected");
    QTest::newRow("list: empty keyword") << StaffSearchCondition(3, QString()) << " 1=1";
    // Two escapes work together: a quote is doubled for the SQL literal, and the LIKE wildcards %
    // and _ go into square brackets to match as plain characters. o'k% thus becomes o''k[%]
    // between the outer % signs.
    QTest::newRow("list: fuzzy, quote and wildcard")
        << StaffSearchCondition(0, "o'k%")
        << " ((a.name like '%o''k[%]%' or a.namecode like '%o''k[%]%') or a.tablecode like '%o''k[%]%' or a.phone like "
           "'%o''k[%]%' or a.adr like '%o''k[%]%' or a.remark like '%o''k[%]%')";
    QTest::newRow("list: number") << StaffSearchCondition(1, "A_1") << " a.tablecode like '%A[_]1%'";
    QTest::newRow("list: show all") << StaffSearchCondition(6, "x") << "";
    QTest::newRow("list: active in a department")
        << StaffListCondition("1=1", StaffUseFilter::Active, 4) << "1=1 and a.useflag=0 and a.departmentid=4";
    // Department 0 adds no term. Members in use have useflag 0 and those who left have 1, so the
    // filter for all adds no useflag term either.
    QTest::newRow("list: left") << StaffListCondition("1=1", StaffUseFilter::Left, 0) << "1=1 and a.useflag=1";
    QTest::newRow("list: all") << StaffListCondition("1=1", StaffUseFilter::All, 0) << "1=1";
    QTest::newRow("select: mode 0") << StaffSelectCondition(0, "1=1", 0, 0) << "1=1 and useflag=0";
    // The third argument is a staff id to leave out and the fourth a department; mode 2 adds the
    // login term before them. Mode 3 also demands gly_flag=0. With department 0 the department
    // term drops out.
    QTest::newRow("select: mode 2") << StaffSelectCondition(2, "1=1", 5, 3)
                                    << "1=1 and (loginflag_p=1 or loginflag_m=1) and staffid<>5 and departmentid=3 and useflag=0";
    QTest::newRow("select: mode 3") << StaffSelectCondition(3, "1=1", 7, 0)
                                    << "1=1 and (loginflag_p=1 or loginflag_m=1) and gly_flag=0 and staffid<>7 and useflag=0";
    // Unlike the list search, which turns an empty keyword into 1=1, this one keeps its LIKE
    // terms; '%%' matches any text that is not null.
    QTest::newRow("select: empty keyword keeps the terms")
        << StaffSelectKeywordCondition("")
        << " (tablecode like '%%' or name like '%%' or namecode like '%%' or by_department like '%%' or by_departmentcode like '%%')";
    // datediff counts the unit borders between two dates, so 0 means the same day and 1 means the
    // previous year or week, however few days lie between.
    QTest::newRow("log: today") << SysLogPeriodCondition("今日") << "datediff(day,opdate,getdate())=0";
    QTest::newRow("log: last year") << SysLogPeriodCondition("去年") << "datediff(year,opdate,getdate())=1";
    QTest::newRow("log: last week") << SysLogPeriodCondition("上周") << "datediff(week,opdate,getdate())=1";
    QTest::newRow("log: root") << SysLogPeriodCondition("全部") << "1=1";
    QTest::newRow("log: empty keyword") << SysLogKeywordCondition("") << "1=1";
    QTest::newRow("log: keyword")
        << SysLogKeywordCondition("a'b")
        << "(billcode like '%a''b%' or opdate like '%a''b%' or opcontent like '%a''b%' or by_op like '%a''b%' or by_opcode like '%a''b%')";
}

void TestStaffRules::searchConditions()
{
    QFETCH(QString, condition);
    QFETCH(QString, expected);
    QCOMPARE(condition, expected);
}

void TestStaffRules::pageButtons_data()
{
    QTest::addColumn<int>("curPage");
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("buttons");   // first prior next last all, 1 = enabled
    QTest::addColumn<int>("pageAfter");
    // With one page or none there is nowhere to go, so every button is off, and the page number
    // stays 1 rather than falling to 0.
    QTest::newRow("one page") << 1 << 1 << 0 << "00000" << 1;
    QTest::newRow("no rows") << 1 << 0 << 0 << "00000" << 1;
    QTest::newRow("first of three") << 1 << 3 << 0 << "00111" << 1;
    QTest::newRow("prior to page 1") << 1 << 3 << 1 << "00111" << 1;
    QTest::newRow("next to the last") << 3 << 3 << 2 << "11001" << 3;
    // A page beyond the end is pulled back: page 5 of 3 becomes 3, and the buttons are those of
    // the last page.
    QTest::newRow("next past the end") << 5 << 3 << 2 << "11001" << 3;
    QTest::newRow("last") << 3 << 3 << 3 << "11001" << 3;
    QTest::newRow("all") << 1 << 3 << 4 << "00000" << 1;
}

void TestStaffRules::pageButtons()
{
    QFETCH(int, curPage);
    QFETCH(int, pageCount);
    QFETCH(int, action);
    QFETCH(QString, buttons);
    QFETCH(int, pageAfter);
    // the buttons as they stood: all on, except "全部" which a load keeps
    const PageButtons b = NextPageButtons(PageButtons {true, true, true, true, true}, curPage, pageCount, action);
    const QString got = QString::number(b.first) + QString::number(b.prior) + QString::number(b.next)
                        + QString::number(b.last) + QString::number(b.all);
    QCOMPARE(got, buttons);
    QCOMPARE(curPage, pageAfter);
}

void TestStaffRules::copyAndResetBodies()
{
    // Compared as bytes, which fixes the key order and the types: the source id and the row count
    // are numbers, while each target id is a string in an array of its own.
    const QByteArray copy = RightCopyBody(head(), 5, {7, 12}).toJson();
    QCOMPARE(copy, QByteArray("{\"loginflag\":\"0\",\"accountid\":1,\"opid\":9,\"souid\":5,\"rowcnt\":2,"
                              "\"insertdata0\":[\"7\"],\"insertdata1\":[\"12\"]}"));
    // No head is passed in, so the builder writes the leading keys itself. The old password goes
    // out empty, and the acting operator and the member being reset travel as oldopid and newopid.
    const QByteArray reset = PasswordResetBody(1, 9, "admin", 7, "Abc234xyz9").toJson();
    QCOMPARE(reset, QByteArray("{\"loginflag\":\"0\",\"accountid\":1,\"editflag\":1,\"oldpwd\":\"\",\"newpwd\":"
                               "\"Abc234xyz9\",\"oldopid\":9,\"newopid\":7,\"op\":\"admin\"}"));
    const QString a = MakeOneTimePassword();
    QCOMPARE(a.size(), 10);
    QVERIFY(a != MakeOneTimePassword());
    for (QChar c : a)
        QVERIFY(c.isLetterOrNumber() && c != u'0' && c != u'O' && c != u'1' && c != u'l' && c != u'I');
}

void TestStaffRules::pairing_data()
{
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("column");
    const QString product = QStringLiteral("*产品编号");
    QTest::newRow("same") << QStringList {"x", "*产品编号"} << product << 1;
    // The star marks a required caption and is not part of the name, so a header without it still
    // pairs. The reverse fails: a star in the header does not pair with an optional caption.
    QTest::newRow("without star") << QStringList {"产品编号"} << product << 0;
    QTest::newRow("in brackets") << QStringList {"编号(产品编号)"} << product << 0;
    QTest::newRow("in full-width brackets with star") << QStringList {"编号（*产品编号）"} << product << 0;
    QTest::newRow("in lenticular brackets") << QStringList {"A【产品编号】"} << product << 0;
    QTest::newRow("in square brackets") << QStringList {"[产品编号]"} << product << 0;
    // A name in brackets ranks as high as the plain name, so position decides: column 1 wins
    // although column 2 is the exact word.
    QTest::newRow("leftmost wins") << QStringList {"a", "(产品编号)", "产品编号"} << product << 1;
    QTest::newRow("optional in brackets") << QStringList {"(规格型号)"} << "规格型号" << 0;
    // The name must fill the whole header or the whole bracket; text before or after it outside
    // brackets prevents the match.
    QTest::newRow("a part is not enough") << QStringList {"产品编号2", "新产品编号"} << product << -1;
    QTest::newRow("star on the column only") << QStringList {"*规格型号"} << "规格型号" << -1;
    QTest::newRow("no columns") << QStringList {} << product << -1;
}

void TestStaffRules::pairing()
{
    QFETCH(QStringList, columns);
    QFETCH(QString, caption);
    QFETCH(int, column);
    // The result has one entry per caption, giving its column or -1 if none was found.
    QCOMPARE(PairImportColumns({caption}, columns), QList<int>({column}));
}

// Contract products: the quantity column as people head it, and the
// quantity needed for a run although its caption carries no "*".
void TestStaffRules::contractProductPairing_data()
{
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<int>("quantity");      // the column of "合同数量"
    QTest::addColumn<bool>("runs");         // every needed caption paired
    QTest::newRow("caption") << QStringList {"合同编号", "产品编号", "产品名称", "合同数量"} << 3 << true;
    QTest::newRow("short form") << QStringList {"合同编号", "产品编号", "产品名称", "数量"} << 3 << true;
    QTest::newRow("short form in brackets") << QStringList {"合同编号", "产品编号", "产品名称", "订购(数量)"} << 3 << true;
    // The full caption beats the short form even when the short form stands further left: column 4
    // is taken and not column 0.
    QTest::newRow("the caption before its short form") << QStringList {"数量", "合同编号", "产品编号", "产品名称", "合同数量"} << 4 << true;
    QTest::newRow("no quantity") << QStringList {"合同编号", "产品编号", "产品名称", "单价"} << -1 << false;
    QTest::newRow("a longer word is not the short form") << QStringList {"合同编号", "产品编号", "产品名称", "已发数量"} << -1 << false;
}

void TestStaffRules::contractProductPairing()
{
    QFETCH(QStringList, columns);
    QFETCH(int, quantity);
    QFETCH(bool, runs);
    const ImportKindInfo &kind = ImportKindOf(7);
    // The pairing runs parallel to kind.fields, so the index of a caption there also finds its
    // column.
    const QList<int> pairing = PairImportColumns(kind.fields, columns, kind.shortForms);
    QCOMPARE(pairing.at(kind.fields.indexOf(QStringLiteral("合同数量"))), quantity);
    // Without kind.needed this caption would pass as optional, since it carries no star; a
    // negative result means nothing needed is missing.
    QCOMPARE(FirstUnpairedRequired(kind.fields, pairing, kind.needed) < 0, runs);
    // sent as the caption it is, shown as required
    QVERIFY(kind.fields.contains(QStringLiteral("合同数量")));
    QCOMPARE(ImportCaptionShown(kind, QStringLiteral("合同数量")), QStringLiteral("*合同数量"));
    QCOMPARE(ImportCaptionShown(kind, QStringLiteral("单价")), QStringLiteral("单价"));
}

void TestStaffRules::importKinds()
{
    // The number of captions for kinds 0 to 7, in that order. Adding or removing a caption means
    // changing the number here as well.
    const QList<int> sizes {19, 16, 77, 13, 13, 10, 10, 27};
    for (int k = 0; k < ImportKindCount; ++k) {
        const ImportKindInfo &info = ImportKindOf(k);
        QCOMPARE(info.kind, k);
        QCOMPARE(info.fields.size(), sizes.at(k));
        QStringList unique = info.fields;
        // removeDuplicates returns how many entries it dropped, so 0 proves that the captions are
        // distinct. Looking up a caption by name depends on that.
        QCOMPARE(unique.removeDuplicates(), 0);
        QVERIFY(info.right.startsWith("01") && info.right.endsWith("03"));
    }
    QCOMPARE(ImportKindOf(2).fields.at(15), QStringLiteral("甲方单位"));
    QCOMPARE(ImportKindOf(2).fields.last(), QStringLiteral("日期型3"));
    QCOMPARE(ImportKindOf(4).fields.at(3), QStringLiteral("付款人"));
    QCOMPARE(ImportKindOf(5).fields, ImportKindOf(6).fields);
    // Kind 7 holds all 19 captions of kind 0 in the same order, shifted by one because a caption
    // of its own comes first.
    QCOMPARE(ImportKindOf(7).fields.mid(1, 19), ImportKindOf(0).fields);
    // two captions on one column, one required caption left unpaired
    const QStringList captions = ImportKindOf(3).fields;
    const QList<int> pairing = PairImportColumns(captions, {"说明", "收款金额", "合同编号"});
    // Optional captions without a column do not count, so three columns are enough here. With the
    // amount alone, the result is 0, the index of the first required caption that is missing.
    QCOMPARE(FirstUnpairedRequired(captions, pairing), -1);
    QCOMPARE(FirstUnpairedRequired(captions, PairImportColumns(captions, {"收款金额"})), 0);
    // Blanks, line ends and control characters go from both ends, while the two spaces inside the
    // text stay.
    QCOMPARE(ImportCellText(QStringLiteral(" \t a  b\r\n\x01")), QStringLiteral("a  b"));
    // fldcnt counts the captions sent, and an empty cell counts too: two captions give 2 although
    // the second value is empty.
    const QByteArray body = ImportRowBody(head(), 3, 2, {"*合同编号", "说明"}, {"HT1", ""}).toJson();
    QCOMPARE(keysInOrder(body), QStringList({"loginflag", "accountid", "opid", "inflag", "fldcnt", "rowindex", "inputfld", "inputdata"}));
    QVERIFY(body.contains("\"fldcnt\":2,\"rowindex\":2,"));
}

void TestStaffRules::importReplies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("line");
    QTest::newRow("stored") << QByteArray(R"({"result":[{"msg":""}]})") << "导入成功！行(7)";
    QTest::newRow("refused") << QByteArray(R"({"result":[{"msg":"产品编号不能为空！"}]})") << "导入失败！行(7)产品编号不能为空！";
    // The general refusal text gives no reason, so it is not repeated after the line number. A
    // reply without a msg, or one that is not JSON, ends in the same line.
    QTest::newRow("generic refusal") << QByteArray(R"({"r":[{"msg":"导入失败！"}]})") << "导入失败！行(7)";
    QTest::newRow("no msg") << QByteArray(R"({"r":[{"x":1}]})") << "导入失败！行(7)";
    QTest::newRow("not json") << QByteArray("<html>") << "导入失败！行(7)";
    // Only the first member of the reply is looked at. The later array would read as success, but
    // the row must still count as failed.
    QTest::newRow("first member not an array") << QByteArray(R"({"a":1,"r":[{"msg":""}]})") << "导入失败！行(7)";
}

void TestStaffRules::importReplies()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, line);
    // An empty text is the sole sign of success, so unreadable replies have to yield some text, or
    // the row would be reported as stored.
    const QString text = ImportReplyText(reply);
    QCOMPARE(ImportResultLine(!text.isEmpty(), 7, text), line);
}

// The templates come from scripts/make-import-templates; their header rows
// must pair one to one with the captions of each kind.
void TestStaffRules::templatesMatchCaptions()
{
    // TEST_SOURCE_DIR must be set to the source folder; if it is missing, the path starts at the
    // root and opening the first template fails.
    const QString folder = qEnvironmentVariable("TEST_SOURCE_DIR") + QStringLiteral("/resources/stage/Template/");
    for (int k = 0; k < ImportKindCount; ++k) {
        const ImportKindInfo &info = ImportKindOf(k);
        SpreadsheetReader reader;
        QVERIFY2(reader.open(folder + info.templateFile), qPrintable(info.templateFile + reader.errorText()));
        SheetData sheet;
        QVERIFY(reader.readSheet(0, sheet));
        // The headers must equal the captions exactly, stars and order included, which is stricter
        // than the pairing used for a user's sheet. The row count includes the header row, so 1
        // means there are no data rows.
        QCOMPARE(sheet.columns(), info.fields);
        QCOMPARE(sheet.rowCount(), 1);
    }
}

QTEST_MAIN(TestStaffRules)
#include "test_staff_rules.moc"
