// Right tests, data-scope fragments and the gates of the record windows.
#include "core/globals.h"
#include "core/message_capture.h"
#include "core/rights.h"

#include <QtTest>

namespace {

// The administrator text stands after other words here, which hasRight_data() compares with that
// text on its own.
const QString Admin = QStringLiteral("系统管理员权限");

// Logs an operator in for the lifetime of the object. The destructor puts the session back even
// when a failed check returns early, so no rights leak into the next row. The defaults 7 and 12
// reappear in the expected conditions, as in opid=7 and departmentid=12.
struct Operator {
    Operator(const QString &role, const QString &rights, int op = 7, int department = 12)
    {
        EditSession().OpRightName = role;
        EditSession().OpRightDetail = rights;
        EditSession().OpId = op;
        EditSession().OpDepartmentId = department;
    }
    ~Operator()
    {
        EditSession().OpRightName.clear();
        EditSession().OpRightDetail.clear();
        EditSession().OpId = 0;
        EditSession().OpDepartmentId = 0;
    }
};

// Builds the refusal text the gates are expected to show: path is where the administrator finds
// the right, op the operation that is lacking.
QString denial(const QString &path, const QString &op)
{
    return QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在") + path
        + QStringLiteral("中添加【") + op + QStringLiteral("】权限！");
}

} // namespace

// Most tests log in an Operator, call one function and compare the returned text or the captured
// messages. The record windows are replaced by lambdas set through the SetXxxWindow() hooks, so
// the gates run without real windows.
class TestRights : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void hasRight_data();
    void hasRight();
    void moduleNames_data();
    void moduleNames();
    void pactScope_data();
    void pactScope();
    void staffAndDepartmentScope_data();
    void staffAndDepartmentScope();
    void picFiles_data();
    void picFiles();
    void outputFile_data();
    void outputFile();
    void opLog();
};

// The lambdas hold references to locals of the test that set them. Unsetting them after each row
// keeps a later call from reaching a dead stack frame, and gives the next row a start with no
// window.
void TestRights::cleanup()
{
    SetPicFilesWindow({});
    SetOutputFileWindow({});
    SetOpLogWindow({});
}

// A code has seven digits; in 0101302 the digits 013 are the module and the last two the
// operation. Rights may be strung together without separators, so codes have to be matched at
// multiples of seven and not by a plain text search.
void TestRights::hasRight_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("granted");

    const QString module13 = QStringLiteral("01013020101303");
    QTest::newRow("browse of 013") << "操作员" << module13 << "0101302" << true;
    QTest::newRow("add of 013") << "操作员" << module13 << "0101303" << true;
    QTest::newRow("modify of 013 not held") << "操作员" << module13 << "0101304" << false;
    // "0101302" + "0101303": "3020101" stands across the boundary of the two codes
    QTest::newRow("across two codes") << "操作员" << module13 << "3020101" << false;
    // The string splits into 0101020 and 1010302. A plain search would find 0201010 at offset 4,
    // inside the first code and running into the second.
    QTest::newRow("across two codes, right-looking") << "操作员" << QStringLiteral("01010201010302")
                                                     << "0201010" << false;
    QTest::newRow("comma separated") << "操作员" << "0100102,0101302, 0101303" << "0101303" << true;
    QTest::newRow("line separated") << "操作员" << "0100102\r\n0101302" << "0101302" << true;
    // With the comma dropped, 1020101 would appear at offset 4, so separators must end a code and
    // not just be skipped.
    QTest::newRow("separated, across") << "操作员" << "0100102,0101302" << "1020101" << false;
    QTest::newRow("empty rights") << "操作员" << "" << "0101302" << false;
    QTest::newRow("code too short") << "操作员" << module13 << "010130" << false;
    // Seven characters and literally present in the rights, yet refused because a code must be all
    // digits.
    QTest::newRow("code not digits") << "操作员" << "01013ab" << "01013ab" << false;
    QTest::newRow("empty code") << "操作员" << module13 << "" << false;
    // The rights are empty in these three rows, so the role name alone decides. It must contain
    // the full administrator text; 管理员 by itself is not enough.
    QTest::newRow("administrator after other words") << Admin << "" << "0107202" << true;
    QTest::newRow("administrator role alone") << "管理员权限" << "" << "0100102" << true;
    QTest::newRow("role without the administrator text") << "管理员" << "" << "0100102" << false;
}

void TestRights::hasRight()
{
    QFETCH(QString, role);
    QFETCH(QString, rights);
    QFETCH(QString, code);
    QFETCH(bool, granted);
    // The object needs a name: an unnamed temporary would be destroyed at the end of the
    // statement, before HasRight() looks at the session.
    Operator op(role, rights);
    QCOMPARE(HasRight(code), granted);
}

// The three module digits pick the name: 001 is the first and 072 the last. Modules 000 and 073
// lie outside the table and give an empty string, as does text that is no code.
void TestRights::moduleNames_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("first") << "0100102" << "系统字典";
    QTest::newRow("contracts") << "0101303" << "合同目录";
    QTest::newRow("limit receiving") << "0106802" << "限制查看收款合同";
    QTest::newRow("last") << "0107202" << "合同发货明细统计";
    QTest::newRow("beyond the table") << "0107302" << "";
    QTest::newRow("module 000") << "0100002" << "";
    QTest::newRow("not a code") << "abc" << "";
}

void TestRights::moduleNames()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QCOMPARE(RightModuleNames().size(), 72);
    QCOMPARE(RightModuleName(code), name);
}

// The fragment starts with " and ", ready to follow an existing condition on alias a. Holding
// 0103502 and 0103602 lifts the opid and salesmanid terms and 0103702 the department term, while
// 0106802 and 0106902 work the other way and each add a balancetype term.
void TestRights::pactScope_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<int>("department");
    QTest::addColumn<QString>("condition");
    QTest::newRow("plain operator, no scope rights") << "操作员" << "0101302" << 12
        << " and a.opid=7 and a.salesmanid=7 and a.departmentid=12";
    QTest::newRow("sees all but the paying side") << "操作员" << "0103502010360201037020106902" << 12
        << " and a.balancetype=0";
    QTest::newRow("limited to both sides") << "操作员" << "0103502,0103602,0103702,0106802,0106902" << 12
        << " and a.balancetype=1 and a.balancetype=0";
    QTest::newRow("department 0 still restricts") << "操作员" << "01035020103602" << 0
        << " and a.departmentid=0";
    // The administrator gets no condition, even while holding a code that limits others.
    QTest::newRow("administrator") << Admin << "0106802" << 12 << "";
}

void TestRights::pactScope()
{
    QFETCH(QString, role);
    QFETCH(QString, rights);
    QFETCH(int, department);
    QFETCH(QString, condition);
    Operator op(role, rights, 7, department);
    QCOMPARE(PactScopeCondition(), condition);
}

// Unlike the contract scope, an id of 0 adds no restriction here. The prefix goes in front of the
// department condition; the staff condition comes without one.
void TestRights::staffAndDepartmentScope_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<int>("opId");
    QTest::addColumn<int>("department");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("staff");
    QTest::addColumn<QString>("departmentCondition");
    QTest::newRow("restricted") << "操作员" << "" << 7 << 12 << "" << "staffid=7" << "departmentid=12";
    QTest::newRow("restricted, with prefix") << "操作员" << "" << 7 << 12 << " and a." << "staffid=7"
                                             << " and a.departmentid=12";
    QTest::newRow("restricted, ids 0") << "操作员" << "" << 0 << 0 << "" << "" << "";
    QTest::newRow("may see others") << "操作员" << "01036020103702" << 7 << 12 << "" << "" << "";
    QTest::newRow("administrator") << Admin << "" << 7 << 12 << "" << "" << "";
}

void TestRights::staffAndDepartmentScope()
{
    QFETCH(QString, role);
    QFETCH(QString, rights);
    QFETCH(int, opId);
    QFETCH(int, department);
    QFETCH(QString, prefix);
    QFETCH(QString, staff);
    QFETCH(QString, departmentCondition);
    Operator op(role, rights, opId, department);
    QCOMPARE(StaffScopeCondition(), staff);
    QCOMPARE(DepartmentScopeCondition(prefix), departmentCondition);
}

// Kind 0 needs 0101402 and kind 1 needs 0100402. Each refused row holds the other kind's code, so
// swapping the two in the gate would fail here.
void TestRights::picFiles_data()
{
    QTest::addColumn<QString>("rights");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("withWindow");
    QTest::addColumn<QString>("message");   // empty: the window opened
    QTest::newRow("contract, no right") << "0100402" << 0 << true
                                        << denial("基础数据->员工资料->合同图文", "浏览");
    QTest::newRow("staff, no right") << "0101402" << 1 << true << denial("基础数据->员工资料->员工图文", "浏览");
    QTest::newRow("contract, right") << "0101402" << 0 << true << "";
    QTest::newRow("staff, right") << "0100402" << 1 << true << "";
    QTest::newRow("other kind needs nothing") << "" << 2 << true << "";
    // The right is held, so the text must be the one about the missing window and not a refusal.
    QTest::newRow("right, window not there yet") << "0101402" << 0 << false << PicFilesMissingText;
}

void TestRights::picFiles()
{
    QFETCH(QString, rights);
    QFETCH(int, kind);
    QFETCH(bool, withWindow);
    QFETCH(QString, message);
    Operator op(QStringLiteral("操作员"), rights);
    QList<QList<int>> opened;
    if (withWindow)
        SetPicFilesWindow([&](int k, int master, int detail) { opened << QList<int>{k, master, detail}; });
    ScopedMessageCapture capture;
    OpenPicFiles(kind, 55, 3);
    if (message.isEmpty()) {
        QVERIFY(capture.messages().isEmpty());
        // The extra parentheses keep the commas of the braced list from splitting the macro's
        // arguments.
        QCOMPARE(opened, (QList<QList<int>>{{kind, 55, 3}}));
    } else {
        // information boxes (提示), not warnings
        QCOMPARE(capture.noteTexts(), QStringList{message});
        QVERIFY(opened.isEmpty());
    }
}

void TestRights::outputFile_data()
{
    QTest::addColumn<QString>("rights");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    // Exporting is a right of its own: 0101402 lets the operator browse, but the export gate asks
    // for 0101406.
    QTest::newRow("contract, browse only") << "0101402" << 0 << denial("基础数据->员工资料->合同图文", "导出");
    QTest::newRow("staff, no right") << "0101406" << 1 << denial("基础数据->员工资料->员工图文", "导出");
    QTest::newRow("contract, right") << "0101406" << 0 << "";
    QTest::newRow("staff, right") << "0100406" << 1 << "";
}

void TestRights::outputFile()
{
    QFETCH(QString, rights);
    QFETCH(int, kind);
    QFETCH(QString, message);
    Operator op(QStringLiteral("操作员"), rights);
    int opened = 0;
    MemTable *tableSeen = nullptr;
    // Adds 1 only when the kind arrives unchanged, so a wrong kind leaves the count at 0 and fails
    // like a window that never opened.
    SetOutputFileWindow([&](int k, MemTable *t, DataGrid *) { opened += k == kind; tableSeen = t; });
    ScopedMessageCapture capture;
    auto *table = reinterpret_cast<MemTable *>(0x1000);   // passed through, never used here
    OpenOutputFile(kind, table, nullptr);
    if (message.isEmpty()) {
        QCOMPARE(opened, 1);
        QCOMPARE(tableSeen, table);
        QVERIFY(capture.messages().isEmpty());
    } else {
        QCOMPARE(opened, 0);
        QCOMPARE(capture.noteTexts(), QStringList{message});
    }
}

// The operator holds no rights and the window still opens, so the operation log has no gate. Until
// a window is set, the call answers with a message.
void TestRights::opLog()
{
    Operator op(QStringLiteral("操作员"), QString());
    ScopedMessageCapture capture;
    ShowOpLog(42, 1);
    QCOMPARE(capture.infoTexts(), QStringList{OpLogMissingText});

    QList<int> seen;
    SetOpLogWindow([&](int bill, int flag) { seen << bill << flag; });
    // Drops the message of the first call, which would otherwise fail the final check that nothing
    // was shown.
    capture.clear();
    ShowOpLog(42, 1);
    QCOMPARE(seen, (QList<int>{42, 1}));
    QVERIFY(capture.messages().isEmpty());
}

QTEST_MAIN(TestRights)
#include "test_rights.moc"
