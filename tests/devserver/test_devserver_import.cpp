// The import rows of contracts and their records ("AA_InputData/" kinds
// 2-7) on the stand-in server: what each row stores, the reasons a row is
// refused, the import rights and the operator's data scope.
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/server_request.h"
#include "platform/data/memtable.h"
#include "platform/net/http_client.h"
#include "platform/net/json_request.h"
#include "platform/net/server_reply.h"
#include "tests/support/devserver_process.h"
#include "tests/support/devserver_session.h"

#include <QtTest>
#include <sqlite3.h>

namespace {

// Operator keys as the server knows them: kAdmin is also the value contractStored and
// recordsStored expect in the opid column of imported rows.
constexpr int kAdmin = 1;
constexpr int kZhang = 2;  // sees only his own contracts; holds the import rights given below

// Demonstration contracts ("#n" in the cases below): 3 is the
// administrator's, 1 is 张伟's and approved, 4 is his and submitted.
constexpr int kOthersContract = 3;

} // namespace

// One server process and one database serve all the slots, and Qt Test runs the slots in
// declaration order, so later ones build on rows left by earlier ones. contractStored creates
// IMP-HT1, which recordsStored, productLines and refusedRows use; recordsStored adds IMP-FP1 and
// IMP-SK1 for refusedRows; ownContract creates IMP-HT2 for ownContractInScope. Reordering slots,
// or running one of the dependent ones alone, makes it fail for want of that data.
class TestDevserverImport : public QObject {
    Q_OBJECT

private:
    // Declared first, so it is destroyed last, after the client and sessions that talk to it.
    DevserverProcess server;
    HttpClient client;
    DevserverSessions sessions;
    // Filled once in initTestCase with contracts 1, 3 and 4, then used by refusedRows to turn "#n"
    // into a real number. A key that is absent would give an empty string.
    QHash<int, QString> numbers;  // demonstration contract numbers by key

    bool signIn(DevserverProcess &srv, int op, const QString &name) { return sessions.signIn(client, srv, op, name); }
    // The choice of operator stays in force until the next call, across slots too. That is why
    // each test slot picks its operator first instead of relying on what the previous one left.
    void as(int op) { sessions.as(op); }

    // One sheet row: pairs of caption and cell text; the server's "msg".
    QString importRow(int kind, const QList<QPair<QString, QString>> &cells)
    {
        // Captions and values travel as two parallel arrays, so position i in one must belong to
        // position i in the other; fldcnt carries their common length.
        QStringList captions, values;
        for (const auto &[caption, value] : cells) {
            captions << caption;
            values << value;
        }
        JsonRequest r = ServerRequestHead();
        r.addInt(QStringLiteral("inflag"), kind)
            .addInt(QStringLiteral("fldcnt"), captions.size())
            .addInt(QStringLiteral("rowindex"), 2)
            .addStringArray(QStringLiteral("inputfld"), captions)
            .addStringArray(QStringLiteral("inputdata"), values);
        // An empty "msg" means the row was stored, which is what the callers compare with
        // QString(). A reply lacking the field would also read as empty, so it is turned into a
        // text of its own and cannot pass for success.
        bool found = false;
        const QString msg = PostToServer(client, QStringLiteral("AA_InputData/"), r).text(u"msg", &found);
        return found ? msg : QStringLiteral("(no answer)");
    }

    // Reads through the server as the operator last chosen with as(), so the same condition can
    // give fewer rows for kZhang than for kAdmin. The condition is passed on as SQL text, with
    // string literals already quoted by the caller.
    MemTable rows(const QString &view, const QString &condition, const QString &sort = QString())
    {
        MemTable t;
        SrvGetPackData(t, client, 0, view + QStringLiteral(" a"), QStringLiteral("*"), sort, 1, condition);
        return t;
    }

    // Changes the database file directly, past the server, for setup that needs no request.
    // Returns false if opening, setting the timeout or running the statement fails.
    static bool exec(const QString &path, const char *sql)
    {
        sqlite3 *db = nullptr;
        // Without the CREATE flag a wrong path fails instead of producing a new empty database.
        // The timeout lets the statement wait up to five seconds for a lock held by the running
        // server.
        bool ok = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
            && sqlite3_busy_timeout(db, 5000) == SQLITE_OK && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
        // SQLite usually hands back a handle even when opening fails, so it is closed on every
        // path; closing a null handle does nothing.
        sqlite3_close(db);
        return ok;
    }

private slots:
    // The order matters: the server must be running before its port and database path can be used,
    // and the rights are written before either operator signs in. If a check here fails, Qt Test
    // skips the test slots.
    void initTestCase()
    {
        // The fixed clock makes dates predictable: opdate, the default billdate and the date
        // inside a generated payment number all come out as 2026-06-15.
        QVERIFY2(server.start(QStringLiteral(DEVSERVER_BIN), {QStringLiteral("--now"), QStringLiteral("2026-06-15 10:30:00")}),
                 qPrintable(server.output()));
        // The requests name only a relative path such as "AA_InputData/", so the base address with
        // this run's port has to be set before the first of them.
        EditSession().SrvUrl = QStringLiteral("http://127.0.0.1:%1/LXSSrv/7.1/TServerMethods1/").arg(server.port());
        // 张伟 may import contracts, receipts, receiving invoices and contract products, not payments
        QVERIFY(exec(server.dbPath(), "insert into xt_authoritydetail (staffid, tablecode) values "
                                      "(2, '0102203'), (2, '0105203'), (2, '0105403'), (2, '0107003')"));
        QVERIFY(signIn(server, kAdmin, QStringLiteral("admin")));
        QVERIFY(signIn(server, kZhang, QStringLiteral("张伟")));
        // The administrator reads the numbers, because contract 3 is outside the other operator's
        // view.
        as(kAdmin);
        const MemTable t = rows(QStringLiteral("aa_pact"), QStringLiteral("pactid in (1, 3, 4)"));
        for (int r = 0; r < t.recordCount(); ++r)
            numbers.insert(int(t.intValue(r, t.findColumn(u"pactid"))), t.text(r, t.findColumn(u"tablecode")));
        // Stops the run if a demonstration contract is missing; otherwise "#n" would become an
        // empty number and the scope rows would test something else.
        QCOMPARE(numbers.size(), 3);
    }

    void contractStored()
    {
        as(kAdmin);
        // Cells are sent as sheet text, so this row also covers conversion: "12,000" has a
        // thousands separator, "2026/6/1" uses slashes and single digits, and the salesman and
        // company are given by name and number.
        QCOMPARE(importRow(2, {{"*合同编号", "IMP-HT1"}, {"*合同名称", "导入的合同"}, {"合同类别", "服务合同"},
                               {"合同金额", "12,000"}, {"签订日期", "2026/6/1"}, {"业务员", "张伟"},
                               {"甲方单位", "KH0001"}, {"收付类型", "收款"}, {"合同状态", "执行中"},
                               {"质保比例", "5"}, {"字符型3", "自定义文字"}, {"数字型2", "2.5"},
                               {"日期型1", "2026-07-01"}, {"录入人", "别人"}, {"录入日期", "2000-01-01"}}),
                 QString());
        const MemTable t = rows(QStringLiteral("v_aa_pactlist"), QStringLiteral("tablecode='IMP-HT1'"));
        // Must come before the field checks, which all read row 0.
        QCOMPARE(t.recordCount(), 1);
        auto field = [&](const char16_t *c) { return t.text(0, t.findColumn(c)); };
        QCOMPARE(field(u"name"), QStringLiteral("导入的合同"));
        QCOMPARE(field(u"by_pacttype"), QStringLiteral("服务合同"));
        QCOMPARE(field(u"by_salesman"), QStringLiteral("张伟"));
        // The row gave only the number KH0001; the view shows the name of the company it refers
        // to.
        QCOMPARE(field(u"by_jcompany"), QStringLiteral("南京金陵电子有限公司"));
        QCOMPARE(t.floatValue(0, t.findColumn(u"amt")), 12000.0);
        // Worked out from the percentage, as the row gives no warranty amount: 12000 × 5 / 100 =
        // 600.
        QCOMPARE(t.floatValue(0, t.findColumn(u"warrantyamt")), 600.0);
        // The state word 执行中 is stored as the code 1.
        QCOMPARE(field(u"billstate"), QStringLiteral("1"));
        QCOMPARE(field(u"suserdef3"), QStringLiteral("自定义文字"));
        QCOMPARE(t.floatValue(0, t.findColumn(u"fuserdef2")), 2.5);
        QCOMPARE(t.text(0, t.findColumn(u"signdate")), QStringLiteral("2026-06-01"));
        QCOMPARE(t.text(0, t.findColumn(u"duserdef1")), QStringLiteral("2026-07-01"));
        // audit values are the session's
        QCOMPARE(field(u"opid"), QString::number(kAdmin));
        // The row named another person and 2000-01-01 as entry operator and date; both are ignored
        // in favour of the session's operator and the server's clock.
        QCOMPARE(t.text(0, t.findColumn(u"opdate")), QStringLiteral("2026-06-15"));
    }

    void recordsStored()
    {
        as(kAdmin);
        // The invoice goes in first because the receipt after it refers to it by its number,
        // IMP-FP1.
        QCOMPARE(importRow(5, {{"*合同编号", "IMP-HT1"}, {"开票单号", "IMP-FP1"}, {"开票金额", "3000"},
                               {"发票类别", "增值税普通发票"}, {"开票人", "李娜"}}),
                 QString());
        QCOMPARE(importRow(3, {{"*合同编号", "IMP-HT1"}, {"收款单号", "IMP-SK1"}, {"收款日期", "2026-06-10"},
                               {"收款金额", "4000"}, {"收款币种", "人民币"}, {"收款方式", "现金"},
                               {"关联开票单号", "IMP-FP1"}, {"凭证号", "PZ-7"}, {"录入时间", "2000-01-01 00:00:00"}}),
                 QString());
        // no number: numbered from the payments' series
        QCOMPARE(importRow(4, {{"*合同编号", "IMP-HT1"}, {"付款金额", "100"}}), QString());

        // The contract's totals follow from the records just imported: 4000 from the receipt and
        // 3000 from the invoice. The payment of 100 does not count towards the received total.
        const MemTable pact = rows(QStringLiteral("v_aa_pactlist"), QStringLiteral("tablecode='IMP-HT1'"));
        QCOMPARE(pact.floatValue(0, pact.findColumn(u"by_t_yskamt")), 4000.0);
        QCOMPARE(pact.floatValue(0, pact.findColumn(u"by_t_skfpamt")), 3000.0);
        const QString pactId = pact.text(0, pact.findColumn(u"pactid"));

        // Receipts and payments share this list. Sorting by billtype puts the receipt in row 0 and
        // the payment in row 1, which the checks below depend on.
        const MemTable charges = rows(QStringLiteral("v_aa_pactchargelist"), QStringLiteral("pactid=") + pactId,
                                      QStringLiteral("billtype asc"));
        QCOMPARE(charges.recordCount(), 2);
        QCOMPARE(charges.text(0, charges.findColumn(u"tablecode")), QStringLiteral("IMP-SK1"));
        QCOMPARE(charges.text(0, charges.findColumn(u"billdate")), QStringLiteral("2026-06-10"));
        QCOMPARE(charges.text(0, charges.findColumn(u"docno")), QStringLiteral("PZ-7"));
        // The link is kept as the invoice's key, not as the number typed in the row, so a positive
        // value shows that IMP-FP1 was found.
        QVERIFY(charges.intValue(0, charges.findColumn(u"pactinvoiceid")) > 0);
        QCOMPARE(charges.text(0, charges.findColumn(u"opid")), QString::number(kAdmin));
        QCOMPARE(charges.text(1, charges.findColumn(u"billtype")), QStringLiteral("1"));
        // Only the prefix and the clock's date are checked, leaving the running part of the number
        // open.
        QVERIFY(charges.text(1, charges.findColumn(u"tablecode")).startsWith(u"FKD-20260615-"));
        // The payment row had no date, so it takes the server's current day.
        QCOMPARE(charges.text(1, charges.findColumn(u"billdate")), QStringLiteral("2026-06-15"));
    }

    void productLines()
    {
        as(kAdmin);
        // an existing product by its number; its other captions are not applied to it
        QCOMPARE(importRow(7, {{"*合同编号", "IMP-HT1"}, {"*产品编号", "CP0001"}, {"*产品名称", "改名无效"},
                               {"合同数量", "2"}, {"含税单价", "150.5"}, {"序列号", "SN-1"}}),
                 QString());
        // a new product is made from the row
        QCOMPARE(importRow(7, {{"*合同编号", "IMP-HT1"}, {"*产品编号", "IMP-CP1"}, {"*产品名称", "导入的产品"},
                               {"单位", "台"}, {"合同数量", "3"}, {"单价", "10"}, {"金额", "29"}}),
                 QString());
        // a line without a quantity is refused, never given one
        QCOMPARE(importRow(7, {{"*合同编号", "IMP-HT1"}, {"*产品编号", "CP0001"}, {"单价", "5"}}),
                 QStringLiteral("合同数量不能为空！"));
        // An empty cell is treated like the missing caption in the row before: both give the same
        // message.
        QCOMPARE(importRow(7, {{"*合同编号", "IMP-HT1"}, {"*产品编号", "CP0001"}, {"合同数量", ""}}),
                 QStringLiteral("合同数量不能为空！"));
        const MemTable pact = rows(QStringLiteral("aa_pact"), QStringLiteral("tablecode='IMP-HT1'"));
        const MemTable lines = rows(QStringLiteral("v_aa_pactgoodslist"),
                                    QStringLiteral("pactid=") + pact.text(0, pact.findColumn(u"pactid")),
                                    QStringLiteral("pactgoodsid asc"));
        // Four rows were sent but only two lines exist, so the two refused ones left nothing
        // behind.
        QCOMPARE(lines.recordCount(), 2);
        // The product keeps its own name; 改名无效 from the row was not applied.
        QCOMPARE(lines.text(0, lines.findColumn(u"by_goodsname")), QStringLiteral("千兆交换机"));
        // The row had no amount, so it is quantity times price with tax: 2 × 150.5 = 301.
        QCOMPARE(lines.floatValue(0, lines.findColumn(u"amt")), 301.0);
        QCOMPARE(lines.text(0, lines.findColumn(u"gsn")), QStringLiteral("SN-1"));
        QCOMPARE(lines.text(1, lines.findColumn(u"by_goodsname")), QStringLiteral("导入的产品"));
        QCOMPARE(lines.text(1, lines.findColumn(u"by_goodsunit")), QStringLiteral("台"));
        // An amount given in the row wins over the product of quantity and price: 29 is kept,
        // although 3 × 10 is 30.
        QCOMPARE(lines.floatValue(1, lines.findColumn(u"amt")), 29.0);
    }

    // 张伟's own contract: created by him, his as salesman, in his department
    void ownContract()
    {
        as(kZhang);
        QCOMPARE(importRow(2, {{"*合同编号", "IMP-HT2"}, {"*合同名称", "张伟导入的"}, {"业务员", "张伟"},
                               {"业务部门", "销售部"}}),
                 QString());
        // Still read as kZhang, so finding the row shows that the new contract is visible to him,
        // not merely stored.
        QCOMPARE(rows(QStringLiteral("v_aa_pactlist"), QStringLiteral("tablecode='IMP-HT2'")).recordCount(), 1);
    }

    // The rows can share the number IMP-X because none of them may be stored. A row wrongly
    // accepted would make the later ones fail with a number already taken.
    void refusedRows_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("cells");  // caption, value, caption, value, ...
        QTest::addColumn<QString>("expected");   // the whole "msg", or "~" + a part of it

        QTest::newRow("contract without a number") << kAdmin << 2 << QStringList{"*合同编号", "", "*合同名称", "x"}
                                                   << "合同编号不能为空！";
        QTest::newRow("contract number taken") << kAdmin << 2 << QStringList{"*合同编号", "IMP-HT1", "*合同名称", "x"}
                                               << "合同编号已存在：IMP-HT1";
        QTest::newRow("contract date") << kAdmin << 2
                                       << QStringList{"*合同编号", "IMP-X", "*合同名称", "x", "签订日期", "2026-13-01"}
                                       << "签订日期不是有效的日期：2026-13-01";
        QTest::newRow("contract state word") << kAdmin << 2
                                             << QStringList{"*合同编号", "IMP-X", "*合同名称", "x", "合同状态", "进行中"}
                                             << "合同状态不正确：进行中";
        QTest::newRow("negative amount") << kAdmin << 2
                                         << QStringList{"*合同编号", "IMP-X", "*合同名称", "x", "合同金额", "-5"}
                                         << "合同金额不能为负数：-5";
        // beyond the digits the client shows an amount would read as 0
        QTest::newRow("amount beyond the digits shown")
            << kAdmin << 2 << QStringList{"*合同编号", "IMP-X", "*合同名称", "x", "合同金额", "1e20"}
            << "合同金额超出允许的范围：1e20";
        // A receipt below zero is refused here for its size, with the range message and not the
        // negative-amount one used for contracts.
        QTest::newRow("receipt beyond the digits shown") << kAdmin << 3
                                                         << QStringList{"*合同编号", "IMP-HT1", "收款金额", "-1e308"}
                                                         << "收款金额超出允许的范围：-1e308";
        QTest::newRow("unknown salesman") << kAdmin << 2
                                          << QStringList{"*合同编号", "IMP-X", "*合同名称", "x", "业务员", "无此人"}
                                          << "业务员不存在：无此人";
        // The same wording as for a contract outside the operator's scope, so the answer does not
        // reveal that such a contract exists.
        QTest::newRow("receipt of an unknown contract") << kAdmin << 3 << QStringList{"*合同编号", "NOPE", "收款金额", "1"}
                                                        << "合同编号不存在：NOPE";
        QTest::newRow("receipt amount") << kAdmin << 3 << QStringList{"*合同编号", "IMP-HT1", "收款金额", "abc"}
                                        << "收款金额不是有效的数字：abc";
        QTest::newRow("receipt number taken") << kAdmin << 3 << QStringList{"*合同编号", "IMP-HT1", "收款单号", "IMP-SK1"}
                                              << "收款单号已存在：IMP-SK1";
        // IMP-FP1 was imported as kind 5, on the receipt side, so a payment (kind 4) does not find
        // it even though it belongs to the same contract.
        QTest::newRow("linked invoice of the other side")
            << kAdmin << 4 << QStringList{"*合同编号", "IMP-HT1", "关联开票单号", "IMP-FP1"} << "关联开票单号不存在：IMP-FP1";
        QTest::newRow("invoice type") << kAdmin << 6 << QStringList{"*合同编号", "IMP-HT1", "发票类别", "收据"}
                                      << "发票类别不存在：收据";
        QTest::newRow("line without a product number") << kAdmin << 7 << QStringList{"*合同编号", "IMP-HT1", "合同数量", "1"}
                                                       << "产品编号不能为空！";
        // The name is required only because IMP-CP9 is not yet a product; ownContractInScope
        // imports a line for the existing CP0001 without one.
        QTest::newRow("new product without a name")
            << kAdmin << 7 << QStringList{"*合同编号", "IMP-HT1", "*产品编号", "IMP-CP9", "合同数量", "1"}
            << "产品名称不能为空！";
        // scope: another's contract reads as missing, whatever the kind
        QTest::newRow("receipt on another's contract")
            << kZhang << 3 << QStringList{"*合同编号", "#3", "收款金额", "1"} << "合同编号不存在：#3";
        QTest::newRow("invoice on another's contract")
            << kZhang << 5 << QStringList{"*合同编号", "#3", "开票金额", "1"} << "合同编号不存在：#3";
        // These cells also lack a quantity, yet the expected message is about the contract: the
        // contract is checked before the line's own values. The approved and submitted cases below
        // rely on the same order.
        QTest::newRow("line on another's contract")
            << kZhang << 7 << QStringList{"*合同编号", "#3", "*产品编号", "CP0001"} << "合同编号不存在：#3";
        // Contract 1 is his own, so scope cannot be the reason here; the message has to contain
        // the code of the right he was not given.
        QTest::newRow("without the import right")
            << kZhang << 4 << QStringList{"*合同编号", "#1", "付款金额", "1"} << "~0105303";
        QTest::newRow("line on an approved contract")
            << kZhang << 7 << QStringList{"*合同编号", "#1", "*产品编号", "CP0001"} << "合同已审批通过，不能修改！";
        QTest::newRow("line on a submitted contract")
            << kZhang << 7 << QStringList{"*合同编号", "#4", "*产品编号", "CP0001"} << "合同已提交审批，不能修改！";
        // archived only with the right of the editor's archive box
        QTest::newRow("archived contract without the archive right")
            << kZhang << 2 << QStringList{"*合同编号", "IMP-GD1", "*合同名称", "x", "业务员", "张伟", "合同归档", "已归档"}
            << "~0103804";
    }
    void refusedRows()
    {
        QFETCH(int, op);
        QFETCH(int, kind);
        QFETCH(QStringList, cells);
        QFETCH(QString, expected);
        // "#n" stands for the number of demonstration contract n
        for (QString &c : cells) {
            // For example "#3" becomes "3", then 3, then the number stored under that key. QFETCH
            // made a local copy, so the test table itself is unchanged.
            if (c.startsWith(u'#'))
                c = numbers.value(c.mid(1).toInt());
        }
        // Only "#3" needs replacing, as it is the only placeholder used in the expected texts.
        expected.replace(QStringLiteral("#3"), numbers.value(kOthersContract));
        QList<QPair<QString, QString>> pairs;
        // Cells 0 and 1 form the first pair, 2 and 3 the second; the bound keeps a caption without
        // a value from reading past the end.
        for (qsizetype i = 0; i + 1 < cells.size(); i += 2)
            pairs.append({cells[i], cells[i + 1]});
        // Counts are taken as the administrator before and after, so that a row stored outside
        // kZhang's view would still show up.
        as(kAdmin);
        const int charges = rows(QStringLiteral("aa_pactcharge"), QStringLiteral("1=1")).recordCount();
        const int lines = rows(QStringLiteral("aa_pactgoods"), QStringLiteral("1=1")).recordCount();
        const int contracts = rows(QStringLiteral("aa_pact"), QStringLiteral("1=1")).recordCount();
        as(op);
        // The expected text must match in full unless it starts with "~": "~0105303" passes for
        // any message containing 0105303.
        const QString msg = importRow(kind, pairs);
        if (expected.startsWith(u'~'))
            QVERIFY2(msg.contains(expected.mid(1)), qPrintable(msg));
        else
            QCOMPARE(msg, expected);
        as(kAdmin);
        // The message alone does not prove that nothing was written, so the counts of records,
        // lines and contracts must all be unchanged.
        QCOMPARE(rows(QStringLiteral("aa_pactcharge"), QStringLiteral("1=1")).recordCount(), charges);
        QCOMPARE(rows(QStringLiteral("aa_pactgoods"), QStringLiteral("1=1")).recordCount(), lines);
        QCOMPARE(rows(QStringLiteral("aa_pact"), QStringLiteral("1=1")).recordCount(), contracts);
    }

    // with the right, a row marked 已归档 is stored archived
    void archivedContract()
    {
        as(kAdmin);
        QCOMPARE(importRow(2, {{"*合同编号", "IMP-GD2"}, {"*合同名称", "归档的"}, {"合同归档", "已归档"}}), QString());
        const MemTable t = rows(QStringLiteral("aa_pact"), QStringLiteral("tablecode='IMP-GD2'"));
        // The word 已归档 is stored as useflag 1.
        QCOMPARE(t.text(0, t.findColumn(u"useflag")), QStringLiteral("1"));
    }

    // The accepted counterpart of the scope rows in refusedRows: the same operator and kinds 3 and
    // 7, but on IMP-HT2, which ownContract created for him. It shows that those refusals come from
    // the contract and not from a missing right.
    void ownContractInScope()
    {
        as(kZhang);
        QCOMPARE(importRow(3, {{"*合同编号", "IMP-HT2"}, {"收款金额", "50"}}), QString());
        QCOMPARE(importRow(7, {{"*合同编号", "IMP-HT2"}, {"*产品编号", "CP0001"}, {"合同数量", "1"}}), QString());
    }
};

// Runs the slots with a QCoreApplication, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDevserverImport)
#include "test_devserver_import.moc"
