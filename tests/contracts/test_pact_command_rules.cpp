// Rules of the register's commands without a window: the SET text of a
// batch update, the failure lines and the walk, the approval lock, the scan
// and batch-query conditions, the approval request body and the tab table.
#include "contracts/pact_command_rules.h"
#include "contracts/pact_pass.h"
#include "core/globals.h"
#include "platform/data/memtable.h"

#include <QtTest>
#include <stdexcept>

// Calls the contract rule functions directly and compares whole results with expected ones. Apart
// from the walk, the request body, the tab table and the reload, the cases come from _data slots,
// and QtTest runs the slot of the same name once per row. The walk gets a lambda in place of the
// server, which notes the keys it is handed. SQL, JSON and messages are compared character by
// character, so a change of case, order or line break in a rule needs the same change here.
class TestPactCommandRules : public QObject {
    Q_OBJECT
private slots:
    void setText_data();
    void setText();
    void lock_data();
    void lock();
    void walk();
    void scanCondition_data();
    void scanCondition();
    void batchQuery_data();
    void batchQuery();
    void passBody();
    void tabTable();
    void reloadCopy();
};

void TestPactCommandRules::setText_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("set");
    // The time and the operator id 7 are the last two arguments setText() passes, so this ending
    // and that call have to change together.
    const QString tail = QStringLiteral(",updatetime='2026-12-17 10:00:00',updateopid=7");
    QTest::newRow("id") << "chargecurrencyid" << 3 << "人民币" << "chargecurrencyid=3" + tail;
    // Zero alone does not mean null: with an empty text this id becomes null, while the
    // balancetype, useflag, billstate and warrantyflag rows below pass 0 with a text and keep it.
    QTest::newRow("empty entry clears an id") << "salesmanid" << 0 << "" << "salesmanid=null" + tail;
    // For a date column the text carries the value; the -100 passed beside it does not show up in
    // the result.
    QTest::newRow("date") << "signdate" << -100 << "2026-03-01" << "signdate='2026-03-01'" + tail;
    // Text that does not parse as a date is replaced by an unquoted NULL, so none of what was
    // typed reaches the statement.
    QTest::newRow("date that is no date") << "enddate" << -100 << "1' or '1'='1" << "enddate=NULL" + tail;
    QTest::newRow("side 收款 stays 0") << "balancetype" << 0 << "收款" << "balancetype=0" + tail;
    QTest::newRow("archived") << "useflag" << 1 << "已归档" << "useflag=1" + tail;
    QTest::newRow("not archived") << "useflag" << 0 << "未归档" << "useflag=0" + tail;
    QTest::newRow("state 未开始") << "billstate" << 0 << "未开始" << "billstate=0" + tail;
    QTest::newRow("warranty not reminded") << "warrantyflag" << 0 << "未提醒" << "warrantyflag=0" + tail;
    QTest::newRow("category node") << "pacttypeid" << 12 << "工程" << "pacttypeid=12" + tail;
}

void TestPactCommandRules::setText()
{
    QFETCH(QString, column);
    QFETCH(int, value);
    QFETCH(QString, text);
    QFETCH(QString, set);
    QCOMPARE(PactBatchSetText(column, value, text, QStringLiteral("2026-12-17 10:00:00"), 7), set);
}

void TestPactCommandRules::lock_data()
{
    QTest::addColumn<int>("passState");
    QTest::addColumn<bool>("right0107104");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("deleteRefusal");
    QTest::newRow("not submitted") << 0 << false << "" << "";
    QTest::newRow("submitted") << 1 << true << "合同已提交审批，不能修改！" << "合同已提交审批，不能删除！";
    QTest::newRow("approved, no right") << 2 << false << "合同已审批通过，不能修改！" << "合同已审批通过，不能删除！";
    // The right lifts the refusal to modify in state 2 only; the row for state 1 holds it too and
    // is still refused. PactDeleteRefusal takes no right, so an approved contract cannot be
    // deleted either way.
    QTest::newRow("approved, right") << 2 << true << "" << "合同已审批通过，不能删除！";
    QTest::newRow("rejected") << 3 << false << "" << "";
}

void TestPactCommandRules::lock()
{
    QFETCH(int, passState);
    QFETCH(bool, right0107104);
    QFETCH(QString, refusal);
    QFETCH(QString, deleteRefusal);
    QCOMPARE(PactLockRefusal(passState, right0107104), refusal);
    QCOMPARE(PactDeleteRefusal(passState), deleteRefusal);
    QCOMPARE(ShipmentLockRefusal(0), QString());
    QVERIFY(!ShipmentLockRefusal(1).isEmpty());
}

void TestPactCommandRules::walk()
{
    // five contracts walked last first; the client refuses 4, the server 2,
    // and each kind writes its own line
    const std::vector<PactWalkTarget> targets = {
        {5, 50, {}}, {4, 40, QStringLiteral("合同已提交审批，不能修改！")}, {3, 30, {}}, {2, 20, {}}, {1, 10, {}}};
    QList<int> sent, accepted;
    // Plays the server: an empty answer accepts the contract, a text refuses it. The key is noted
    // before the answer, so sent holds the refused 20 as well, and accepted does not.
    auto send = [&](int key) {
        sent << key;
        return key == 20 ? QStringLiteral("当前状态不允许此操作") : QString();
    };
    PactWalkOutcome out = RunPactWalk(PactWalkKind::Update, targets, send, [&](int key) { accepted << key; });
    QCOMPARE(sent, (QList<int>{50, 30, 20, 10}));
    QCOMPARE(accepted, (QList<int>{50, 30, 10}));
    QCOMPARE(out.done, (std::vector<int>{50, 30, 10}));
    // A line carries the first member of the target, not its key: key 20 is reported as 2.
    // Refusals by client and server share one list, in walking order.
    QCOMPARE(out.lines, QStringLiteral("序号：4：合同已提交审批，不能修改！\r\n序号：2：当前状态不允许此操作\r\n"));

    sent.clear();
    out = RunPactWalk(PactWalkKind::Delete, targets, send);
    QCOMPARE(out.lines, QStringLiteral("序号4：合同已提交审批，不能修改！\r\n序号2：当前状态不允许此操作\r\n"));

    // an exception stops the walk: later contracts are not sent
    sent.clear();
    // The return type is spelled out because return {} gives the compiler nothing to deduce it
    // from.
    auto throwing = [&](int key) -> QString {
        sent << key;
        if (key == 30)
            throw std::runtime_error("连接中断");
        return {};
    };
    out = RunPactWalk(PactWalkKind::Approval, targets, throwing);
    QCOMPARE(sent, (QList<int>{50, 30}));
    // The line collected before the break is kept, and the exception's text follows it without a
    // contract number.
    QCOMPARE(out.lines, QStringLiteral("序号：4：合同已提交审批，不能修改！\r\n操作失败：连接中断！\r\n"));
    out = RunPactWalk(PactWalkKind::Update, targets, throwing);
    QVERIFY(out.lines.endsWith(QStringLiteral("更新失败：连接中断！\r\n")));
}

void TestPactCommandRules::scanCondition_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("condition");
    const QString scope = QStringLiteral(" and a.salesmanid=7");
    // The outer brackets hold the or together, so that the salesman condition appended after them
    // limits both branches. The tablecode must match whole, a gsn only in part.
    QTest::newRow("number") << "HT-2026-001"
                            << "(a.tablecode='HT-2026-001' or exists (select 1 from aa_pactgoods g where "
                               "g.pactid=a.pactid and g.gsn like '%HT-2026-001%')) and a.salesmanid=7";
    QTest::newRow("quote") << "a'b"
                           << "(a.tablecode='a''b' or exists (select 1 from aa_pactgoods g where "
                              "g.pactid=a.pactid and g.gsn like '%a''b%')) and a.salesmanid=7";
    // Only the like pattern is escaped: % becomes [%], _ becomes [_] and [ becomes [[], while the
    // closing ] needs nothing. The equality test has no wildcards and takes the text as typed.
    QTest::newRow("wildcards taken literally")
        << "50%_[x]"
        << "(a.tablecode='50%_[x]' or exists (select 1 from aa_pactgoods g where "
           "g.pactid=a.pactid and g.gsn like '%50[%][_][[]x]%')) and a.salesmanid=7";
}

void TestPactCommandRules::scanCondition()
{
    QFETCH(QString, text);
    QFETCH(QString, condition);
    QCOMPARE(PactScanCondition(text, QStringLiteral(" and a.salesmanid=7")), condition);
}

void TestPactCommandRules::batchQuery_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("condition");
    // The split in batchQuery() yields HT-1, an empty entry and HT-2; the empty one must add no
    // alternative, or contracts without a number would match.
    QTest::newRow("two numbers, an empty line between")
        << 0 << "HT-1\n\nHT-2" << " and (a.tablecode='HT-1' or a.tablecode='HT-2')";
    QTest::newRow("only line breaks") << 0 << "\n\n" << "";
    QTest::newRow("trailing spaces kept, quote doubled")
        << 2 << "张三's 公司  " << " and (a.by_jcompany='张三''s 公司  ')";
    QTest::newRow("party B") << 3 << "乙方" << " and (a.by_ycompany='乙方')";
    QTest::newRow("name, no LIKE") << 1 << "a%b" << " and (a.name='a%b')";
}

void TestPactCommandRules::batchQuery()
{
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QString, condition);
    QCOMPARE(BatchQueryCondition(field, text.split(QLatin1Char('\n'))), condition);
}

void TestPactCommandRules::passBody()
{
    JsonRequest head;
    head.addString(QStringLiteral("loginflag"), QStringLiteral("0"));
    head.addInt(QStringLiteral("accountid"), 1);
    head.addInt(QStringLiteral("opid"), 7);
    // The bytes are compared, so the order of the members counts: those of the head first, then
    // flag to opadvice. Without a date and advice both members are still sent, as empty strings.
    QCOMPARE(PactPassBody(head, PassWithdraw, 31, {}, {}).toJson(),
             QByteArray(R"({"loginflag":"0","accountid":1,"opid":7,"flag":1,"pactid":31,"opdate":"","opadvice":""})"));
    QCOMPARE(PactPassBody(head, PassApprove, 32, QStringLiteral("2026-12-17 09:30:00"), QStringLiteral("ok")).toJson(),
             QByteArray(R"({"loginflag":"0","accountid":1,"opid":7,"flag":2,"pactid":32,)"
                        R"("opdate":"2026-12-17 09:30:00","opadvice":"ok"})"));
}

void TestPactCommandRules::tabTable()
{
    // page, menu, add right, gate, delete right, export right
    struct Row {
        int page;
        const char *menu;
        const char *add;
        bool gate;
        const char *del;
        const char *exp;
    };
    // The menu numbers do not follow the pages (page 2 has Pop_Detail10), so each pairing is
    // spelled out. Pages 8 and 10 have no add or delete right, only an export right.
    const Row rows[] = {
        {0, "Pop_Detail1", "0101503", true, "0101505", "0101506"},
        {1, "Pop_Detail2", "0101603", true, "0101605", "0101606"},
        {2, "Pop_Detail10", "0104603", false, "0104605", "0104606"},
        {3, "Pop_Detail3", "0101703", true, "0101705", "0101706"},
        {4, "Pop_Detail4", "0101803", true, "0101805", "0101806"},
        {5, "Pop_Detail11", "0104703", false, "0104705", "0104706"},
        {6, "Pop_Detail5", "0101903", false, "0101905", "0101906"},
        {7, "Pop_Detail6", "0102003", false, "0102005", "0102006"},
        {8, "Pop_Detail7", "", false, "", "0102106"},
        {9, "Pop_Detail8", "0104403", true, "0104405", "0104406"},
        {10, "Pop_Detail9", "", false, "", "0104506"},
    };
    for (const Row &r : rows) {
        const PactTabCommands *t = PactTabCommandsOf(r.page);
        QVERIFY(t);
        QCOMPARE(t->menuName, QString::fromLatin1(r.menu));
        QCOMPARE(t->addRight, QString::fromLatin1(r.add));
        QCOMPARE(t->approvalGate, r.gate);
        QCOMPARE(t->deleteRight, QString::fromLatin1(r.del));
        QCOMPARE(t->exportRight, QString::fromLatin1(r.exp));
        // deletes re-read the contract only on receipts, payments and invoices
        QCOMPARE(t->refreshAfterDelete, r.page == 0 || r.page == 1 || r.page == 3 || r.page == 4);
    }
    // Page 10 is the last one; a page beyond it gives a null pointer, which callers have to check.
    QVERIFY(!PactTabCommandsOf(11));
    QVERIFY(PactPassGate(false, 0));
    QVERIFY(PactPassGate(true, 2));
    for (int s : {0, 1, 3})
        QVERIFY(!PactPassGate(true, s));
}

void TestPactCommandRules::reloadCopy()
{
    auto table = [](int key, const QString &name) {
        MemTable t;
        t.setColumns({ColumnDef(QStringLiteral("pactid"), FieldType::Int32),
                      ColumnDef(QStringLiteral("name"), FieldType::WideString, 50),
                      ColumnDef(QStringLiteral("picfile"), FieldType::WideString, 50)});
        const int r = t.appendRawRow();
        t.setIntRaw(r, 0, key);
        t.setTextRaw(r, 1, QString(name));
        t.setTextRaw(r, 2, QString(name + QStringLiteral(".jpg")));
        return t;
    };
    MemTable list = table(5, QStringLiteral("旧"));
    MemTable empty = table(5, QStringLiteral("x"));
    empty.clearRows();
    // A reload without rows, or with another contract's key, is turned down, and the row in the
    // list keeps its old name.
    QVERIFY(!CopyReloadedContract(list, 0, empty, 5));
    QVERIFY(!CopyReloadedContract(list, 0, table(6, QStringLiteral("别的")), 5));
    QCOMPARE(list.text(0, 1), QStringLiteral("旧"));
    QVERIFY(CopyReloadedContract(list, 0, table(5, QStringLiteral("新")), 5));
    QCOMPARE(list.text(0, 1), QStringLiteral("新"));
    // The reloaded row brought 新.jpg, but picfile is left out of the copy and keeps the value the
    // list had.
    QCOMPARE(list.text(0, 2), QStringLiteral("旧.jpg"));
}

QTEST_MAIN(TestPactCommandRules)
#include "test_pact_command_rules.moc"
