// The contract tables of the stand-in server, driven over HTTP through the
// client's senders: the totals of the contract view, open amounts, the data
// scope of an operator, the reminder reports, delete rules and the generated
// demonstration set. The server runs with fresh demonstration data and a
// fixed clock, so the demonstration dates (counted from it) are known.
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/server_request.h"
#include "platform/data/dataset_codec.h"
#include "platform/data/memtable.h"
#include "platform/net/http_client.h"
#include "platform/net/json_request.h"
#include "platform/net/server_reply.h"
#include "tests/support/devserver_process.h"
#include "tests/support/devserver_session.h"

#include <QtTest>
#include <sqlite3.h>

namespace {

// The same ids appear as literals in the SQL texts below (opid=2, staffid=3), so both have to
// change together.
constexpr int kAdmin = 1;  // administrator
constexpr int kZhang = 2;  // 张伟: sales, sees only his own contracts
constexpr int kLi = 3;     // 李娜: finance, sees every contract

// Passed to both server processes. Expected dates depend on it: the reminder conditions count from
// 2026-06-15 and a number given by the server starts with HT-20260615-.
const char *const kClock = "2026-06-15 10:30:00";

// 张伟's scope: created by him, his as salesman, in his department (销售部).
const QString kZhangOwn = QStringLiteral("opid=2 and salesmanid=2 and departmentid=2");

// Takes its argument by value because replace() changes it in place. Inner quotes are doubled as
// SQL wants them: O'Neil becomes 'O''Neil'.
QString quoted(QString s) { return QLatin1Char('\'') + s.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }

} // namespace

// The test functions run in their order of declaration against one server and one database, and
// the contracts they add stay there. Assertions therefore select rows by the keys a test has just
// created, or compare one operator's answer with another's, instead of counting on a fixed number
// of rows.
class TestDevserverContracts : public QObject {
    Q_OBJECT

private:
    DevserverProcess server;
    HttpClient client;
    DevserverSessions sessions;
    // Counts up over all prefixes (T-, GD-, QR-, R-), so contract numbers made by different tests
    // do not collide.
    int nextNumber = 1;

    // Takes the server as a parameter because generatedSet signs in to a second one.
    bool signIn(DevserverProcess &srv, int op, const QString &name) { return sessions.signIn(client, srv, op, name); }
    // Switches the operator for the requests that follow, until the next call. The tests use it to
    // prepare rows as the administrator, act as 张伟, and then look at the outcome as the
    // administrator again.
    void as(int op) { sessions.as(op); }

    // Inserts one row as the current operator; its key, 0 when refused.
    int insert(const QString &table, const QString &columns, const QString &values, const QString &key)
    {
        // The insert call wants a table for the row it reloads; the helper has no use for it and
        // hands on only the key.
        MemTable reload;
        int id = 0;
        const QString msg = SrvInsert1(0, reload, client, table, columns, values, QString(), QString(), key, 0, 0, 0,
                                       table, &id);
        // Refusal and success are told apart by the message, which is empty on success. Callers
        // check for a key above 0 where a failed insert would make the rest of the test
        // meaningless.
        return msg.isEmpty() ? id : 0;
    }

    // A running contract of `owner` (creator and salesman, in his department).
    int contract(double amt, int balancetype, int owner = kAdmin)
    {
        // Keeps the three scope columns in step: for 张伟 the row gets opid 2, salesmanid 2 and
        // departmentid 2, which is the condition kZhangOwn; for another owner the department is 1.
        const int department = owner == kZhang ? 2 : 1;
        // The owner is written through the columns, so the administrator can create a contract
        // that belongs to 张伟. %4 stands twice, for creator and salesman. The amount goes through
        // arg() for doubles, which keeps six significant digits: 987654 arrives whole, a longer
        // figure would be rounded.
        return insert(QStringLiteral("aa_pact"),
                      QStringLiteral("name,tablecode,amt,balancetype,billstate,opid,salesmanid,departmentid"),
                      QStringLiteral("'测试合同',%1,%2,%3,1,%4,%4,%5")
                          .arg(quoted(QStringLiteral("T-%1").arg(nextNumber++)))
                          .arg(amt)
                          .arg(balancetype)
                          .arg(owner)
                          .arg(department),
                      QStringLiteral("pactid"));
    }

    // "OP_PactPass/" as the approval commands send it.
    QString pass(int pact, int flag)
    {
        // The flags as approvalSteps uses them: 0 submits, 1 withdraws, 2 approves, 3 rejects. A
        // withdrawal sends no date, and an advice goes out from flag 2 upwards.
        JsonRequest r = ServerRequestHead();
        r.addInt(QStringLiteral("flag"), flag)
            .addInt(QStringLiteral("pactid"), pact)
            .addString(QStringLiteral("opdate"), flag == 1 ? QString() : QStringLiteral("2026-06-15"))
            .addString(QStringLiteral("opadvice"), flag >= 2 ? QStringLiteral("同意") : QString());
        bool found = false;
        const QString msg = PostToServer(client, QStringLiteral("OP_PactPass/"), r).text(u"msg", &found);
        // An empty message means the step was done, so a reply without the member must not look
        // the same: it comes back as a text that fails both an empty comparison and a search for a
        // refusal.
        return found ? msg : QStringLiteral("(no answer)");
    }

    QString textOf(const QString &view, const QString &column, const QString &condition)
    {
        // "(none)" keeps a missing row apart from a row whose column is empty or NULL. Several
        // tests expect an empty remark, which a lost contract would otherwise satisfy.
        MemTable t = row(view, condition);
        return t.isEmpty() ? QStringLiteral("(none)") : t.field(column).asString();
    }

    // An "AA_EditMulit/" request of the contract save: the master members,
    // then the DetailDelta groups of its two tables, counted across tables.
    struct MultiSave {
        JsonRequest r = ServerRequestHead();
        // Row members are numbered through the whole request, not per table: two inserts in table
        // 0 and one in table 1 go out as insertdata0, insertdata1 and insertdata2, with insertcnt0
        // = 2 and insertcnt1 = 1. Calls of table() therefore have to follow the order of the
        // tables.
        int inserts = 0, edits = 0, deletes = 0;

        MultiSave(qint64 key, const QString &fields, const QString &content, const QString &condition,
                  const QString &checkfld)
        {
            // A key of 0 makes the request an insert (updateflag 1, billflag 1); another key makes
            // it an update of that contract (2 and 0). tbcnt is fixed at 2, so the caller adds
            // both table 0 and table 1, with empty lists where nothing changes. The caption under
            // "repeat" is what the message of a duplicate number starts with, as multiTableSave
            // checks.
            r.addString(QStringLiteral("updateflag"), key ? QStringLiteral("2") : QStringLiteral("1"))
                .addInt(QStringLiteral("tbcnt"), 2)
                .addString(QStringLiteral("tbname"), QStringLiteral("aa_pact"))
                .addString(QStringLiteral("fldname"), fields)
                .addString(QStringLiteral("fldcontent"), content)
                .addString(QStringLiteral("condition"), condition)
                .addString(QStringLiteral("repeat"), QStringLiteral("合同编号"))
                .addString(QStringLiteral("tbid"), QStringLiteral("pactid"))
                .addString(QStringLiteral("checkid"), condition)
                .addString(QStringLiteral("checkfld"), checkfld)
                .addInt(QStringLiteral("m_tbid"), key)
                .addInt(QStringLiteral("billflag"), key ? 0 : 1)
                .addString(QStringLiteral("billid"), QStringLiteral("4"))
                .addString(QStringLiteral("referbillid"), QStringLiteral("0"));
        }
        // insert rows: {columns, values}; edits: {SET, key}; deletes: keys.
        MultiSave &table(int n, const QString &name, const QString &key, const QList<QStringList> &ins,
                         const QList<QStringList> &eds = {}, const QList<int> &dels = {})
        {
            // The three counts are sent even when they are 0, as for a table the save leaves
            // alone.
            r.addString(QStringLiteral("detailtbname%1").arg(n), name);
            r.addInt(QStringLiteral("insertcnt%1").arg(n), ins.size());
            // A row gives its columns and values without the contract's key: multiTableSave sends
            // lines naming no pactid and finds them under the new contract. The condition key=0
            // goes along with the new row.
            for (const QStringList &i : ins)
                r.addStringArray(QStringLiteral("insertdata%1").arg(inserts++),
                                 {i[0], i[1], key + QStringLiteral("=0"), QString(), key});
            r.addInt(QStringLiteral("editcnt%1").arg(n), eds.size());
            for (const QStringList &e : eds) {
                // The edited row's own condition, such as pactgoodsid=7, is sent in two places of
                // the array, with pactgoodsid=0 between them. The SET list comes first.
                const QString self = key + QLatin1Char('=') + e[1];
                r.addStringArray(QStringLiteral("editdata%1").arg(edits++), {e[0], self, key + QStringLiteral("=0"), self});
            }
            r.addInt(QStringLiteral("delcnt%1").arg(n), dels.size());
            // A deletion is a bare key condition and names no contract. Whether that row belongs
            // to the saved contract is for the server to check, which the last part of
            // multiTableSave tries with a foreign line.
            for (int d : dels)
                r.addStringArray(QStringLiteral("deldata%1").arg(deletes++), {key + QLatin1Char('=') + QString::number(d)});
            return *this;
        }
    };

    int charge(int pact, int billtype, double amt, int invoice = 0)
    {
        // billtype 0 is a receipt and 1 a payment. Without an invoice the reference is stored as
        // NULL and not as 0, so that the row points to no invoice at all.
        return insert(QStringLiteral("aa_pactcharge"), QStringLiteral("billdate,billtype,amt,pactid,pactinvoiceid"),
                      QStringLiteral("'2026-06-01',%1,%2,%3,%4")
                          .arg(billtype)
                          .arg(amt)
                          .arg(pact)
                          .arg(invoice ? QString::number(invoice) : QStringLiteral("null")),
                      QStringLiteral("pactchargeid"));
    }

    int invoice(int pact, int billtype, double amt)
    {
        // billtype has the same meaning as in charge(): 0 for the receiving side, 1 for the paying
        // side.
        return insert(QStringLiteral("aa_pactinvoice"), QStringLiteral("billdate,billtype,invoiceamt,pactid"),
                      QStringLiteral("'2026-05-01',%1,%2,%3").arg(billtype).arg(amt).arg(pact),
                      QStringLiteral("pactinvoiceid"));
    }

    // One row of a view by its condition.
    MemTable row(const QString &view, const QString &condition)
    {
        MemTable t;
        // The view gets the alias a, so conditions may be written with or without it.
        SrvGetPackData(t, client, 0, view + QStringLiteral(" a"), QStringLiteral("*"), QString(), 1, condition);
        return t;
    }

    QSet<int> keys(const QString &table, const QString &condition, const QString &key = QStringLiteral("pactid"))
    {
        MemTable t;
        // A set, because tables of lines or receipts repeat the contract: three receipts of
        // contract 12 give {12}. Tests which compare scopes ask for contracts, not for row counts.
        QSet<int> out;
        // A refused read answers {-1} and not an empty set. Otherwise a test that expects no rows
        // would also pass when the query was turned down.
        if (!SrvGetPackData(t, client, 0, table, key, QString(), 1, condition))
            return {-1};
        for (t.first(); !t.eof(); t.next())
            out.insert(int(t.field(key).asInteger()));
        return out;
    }

    // A statement on the server's database file, beside the server (fixtures).
    bool exec(const char *sql)
    {
        // Opens a second connection to the file the running server uses, hence the busy timeout of
        // 5000 ms: a lock held by the server for a moment is waited for instead of failing the
        // fixture.
        sqlite3 *db = nullptr;
        const bool ok = sqlite3_open_v2(server.dbPath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
                        && sqlite3_busy_timeout(db, 5000) == SQLITE_OK
                        && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
        // Also reached when opening failed, since SQLite hands out a handle that needs closing in
        // that case too. Closing a null handle does nothing.
        sqlite3_close(db);
        return ok;
    }

    int reportRows(int flag, const QString &where, const QString &sort = QString())
    {
        MemTable t;
        // -1 marks a failed report, so it cannot pass for one that lists nothing.
        if (!SrvReport(t, client, 0, flag, 0, QString(), QString(), where, QString(), QString(), sort))
            return -1;
        return t.recordCount();
    }

private slots:
    void initTestCase()
    {
        // Comes first, because the port used in the address below is known only once the process
        // runs. The server's output is shown when the start fails.
        QVERIFY2(server.start(QStringLiteral(DEVSERVER_BIN), {QStringLiteral("--now"), QString::fromLatin1(kClock)}, 120000),
                 qPrintable(server.output()));
        EditSession().SrvUrl = QStringLiteral("http://127.0.0.1:%1/LXSSrv/7.1/TServerMethods1/").arg(server.port());
        // The three operators sign in once here, and the tests then move between them with as().
        // These sign-ins also leave the log entries that logAndRightsScoped reads.
        QVERIFY(signIn(server, kAdmin, QStringLiteral("admin")));
        QVERIFY(signIn(server, kZhang, QStringLiteral("张伟")));
        QVERIFY(signIn(server, kLi, QStringLiteral("李娜")));
        // 张伟 adds and changes shipments of his contracts
        QVERIFY(exec("insert into xt_authoritydetail (staffid, tablecode) values (2, '0104403'), (2, '0104404')"));
    }

    void cleanupTestCase() { server.stop(); }

    // Totals and rates of the contract view from the receipts, payments and
    // invoices of a contract.
    void contractTotals_data()
    {
        QTest::addColumn<double>("amt");
        QTest::addColumn<int>("side");
        QTest::addColumn<QList<double>>("receipts");
        QTest::addColumn<QList<double>>("payments");
        QTest::addColumn<QList<double>>("invoices");  // receiving side
        QTest::addColumn<QStringList>("expected");    // column=value

        // 100.1 + 200.2 = 300.3 received of 1000 leaves 699.7 open and gives rates of 30.03 and
        // 69.97. The columns of the paying side stay 0 for a receiving contract.
        QTest::newRow("receiving, part received")
            << 1000.0 << 0 << QList<double>{100.1, 200.2} << QList<double>{} << QList<double>{300.3}
            << QStringList{"by_t_yskamt=300.3", "by_t_wskamt=699.7", "by_t_yskrate=30.03", "by_t_wskrate=69.97",
                           "by_t_skfpamt=300.3", "by_t_skfprate=30.03", "by_t_yfkamt=0", "by_t_wfkamt=0"};
        // 600 received of 500: the open amount stops at 0 instead of becoming -100, while the
        // received rate is not capped and shows 600 / 500 = 120.
        QTest::newRow("receiving, overpaid: nothing open")
            << 500.0 << 0 << QList<double>{400, 200} << QList<double>{} << QList<double>{}
            << QStringList{"by_t_yskamt=600", "by_t_wskamt=0", "by_t_wskrate=0", "by_t_yskrate=120"};
        // The mirror case: the full 300 is open on the paying side, and the receiving side's open
        // amount stays 0 instead of repeating it.
        QTest::newRow("paying, nothing paid")
            << 300.0 << 1 << QList<double>{} << QList<double>{} << QList<double>{}
            << QStringList{"by_t_wfkamt=300", "by_t_wfkrate=100", "by_t_yfkamt=0", "by_t_wskamt=0"};
        // 100 / 300 and 200 / 300 pin the rounding of the rates to two decimals, 33.33 and 66.67.
        QTest::newRow("paying, thirds")
            << 300.0 << 1 << QList<double>{} << QList<double>{100} << QList<double>{}
            << QStringList{"by_t_yfkamt=100", "by_t_wfkamt=200", "by_t_yfkrate=33.33", "by_t_wfkrate=66.67"};
        // With an amount of 0 the rates have nothing to divide by; they have to come out as 0 and
        // not as NULL or an error, although 50 was received and 80 invoiced.
        QTest::newRow("zero amount: rates 0")
            << 0.0 << 0 << QList<double>{50} << QList<double>{} << QList<double>{80}
            << QStringList{"by_t_yskamt=50", "by_t_wskamt=0", "by_t_yskrate=0", "by_t_wskrate=0", "by_t_skfprate=0"};
    }
    void contractTotals()
    {
        QFETCH(double, amt);
        QFETCH(int, side);
        QFETCH(QList<double>, receipts);
        QFETCH(QList<double>, payments);
        QFETCH(QList<double>, invoices);
        QFETCH(QStringList, expected);
        as(kAdmin);
        const int pact = contract(amt, side);
        QVERIFY(pact > 0);
        // The row's lists go in through the ordinary insert requests, one per amount, so the
        // totals are built from separate records: receipts with billtype 0, payments with 1.
        for (double v : receipts)
            QVERIFY(charge(pact, 0, v) > 0);
        for (double v : payments)
            QVERIFY(charge(pact, 1, v) > 0);
        for (double v : invoices)
            QVERIFY(invoice(pact, 0, v) > 0);
        MemTable t = row(QStringLiteral("v_aa_pactlist"), QStringLiteral("pactid=%1").arg(pact));
        QCOMPARE(t.recordCount(), 1);
        for (const QString &e : expected) {
            const QString column = e.section(QLatin1Char('='), 0, 0);
            // Checked before the comparison, so that a column missing from the view is reported by
            // its name and not as a wrong value.
            QVERIFY2(t.hasField(column), qPrintable(column));
            // QCOMPARE allows doubles a small relative difference, which absorbs the rounding of
            // sums. Against 0 that tolerance vanishes, so the open amounts and rates expected as 0
            // must be exactly 0.
            QCOMPARE(t.field(column).asFloat(), e.section(QLatin1Char('='), 1).toDouble());
        }
    }

    // The open amount of an invoice and the shipped quantity of a product line.
    void openAmounts()
    {
        as(kAdmin);
        const int pact = contract(1000, 0);
        // An invoice of 400 with no receipt yet is open in full. The receipts of 150 and 300 below
        // come to 450, and the open amount then stops at 0 instead of -50.
        const int inv = invoice(pact, 0, 400);
        QVERIFY(inv > 0);
        QCOMPARE(row(QStringLiteral("v_aa_pactinvoicelist"), QStringLiteral("pactinvoiceid=%1").arg(inv))
                     .field(u"by_wjamt").asFloat(), 400.0);
        QVERIFY(charge(pact, 0, 150, inv) > 0);
        QVERIFY(charge(pact, 0, 300, inv) > 0);  // more than is open: nothing stays open
        QCOMPARE(row(QStringLiteral("v_aa_pactinvoicelist"), QStringLiteral("pactinvoiceid=%1").arg(inv))
                     .field(u"by_wjamt").asFloat(), 0.0);

        // Ten pieces at 2380. The shipment line below takes four of them.
        const int line = insert(QStringLiteral("aa_pactgoods"), QStringLiteral("pactid,goodsid,qty,price,amt"),
                                QStringLiteral("%1,1,10,2380,23800").arg(pact), QStringLiteral("pactgoodsid"));
        QVERIFY(line > 0);
        const int sale = insert(QStringLiteral("aa_pactsale"), QStringLiteral("pactid,billdate"),
                                QStringLiteral("%1,'2026-06-10'").arg(pact), QStringLiteral("pactsaleid"));
        QVERIFY(sale > 0);
        // referbillid holds the key of the contract line being shipped, which ties the 4 pieces to
        // that line. The view then shows 4 shipped beside the 10 ordered.
        QVERIFY(insert(QStringLiteral("aa_pactsaledetail"),
                       QStringLiteral("pactsaleid,pactid,referbilltype,referbillid,goodsid,qty,price,amt"),
                       QStringLiteral("%1,%2,0,%3,1,4,2380,9520").arg(sale).arg(pact).arg(line),
                       QStringLiteral("pactsaledetailid"))
                > 0);
        MemTable goods = row(QStringLiteral("v_aa_pactgoodslist"), QStringLiteral("pactgoodsid=%1").arg(line));
        QCOMPARE(goods.field(u"by_referqty").asFloat(), 4.0);
        QCOMPARE(goods.field(u"by_pactqty").asFloat(), 10.0);
        QCOMPARE(goods.field(u"by_goodsname").asString(), QStringLiteral("千兆交换机"));
        // 19000 for ten pieces is 1900 each, so this total comes from a cost of the product and
        // not from the line's price of 2380, which would give 23800.
        QCOMPARE(row(QStringLiteral("v_aa_pactlist"), QStringLiteral("pactid=%1").arg(pact)).field(u"goodscostamt").asFloat(),
                 19000.0);
        // deleting the shipment takes its lines and the shipped quantity with it
        QCOMPARE(SrvDelete1(client, QStringLiteral("aa_pactsale"), QStringLiteral("pactsaleid=%1").arg(sale)), QString());
        goods = row(QStringLiteral("v_aa_pactgoodslist"), QStringLiteral("pactgoodsid=%1").arg(line));
        // Back to 0 although only the shipment itself was deleted: a line left behind would keep
        // counting its 4 pieces.
        QCOMPARE(goods.field(u"by_referqty").asFloat(), 0.0);
    }

    // 张伟 reads only his contracts and their records, whatever he asks for.
    void dataScope_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("condition");
        // The other tables list records of contracts, and a contract without a receipt or a plan
        // does not show there. For those the test asks only that he sees his part of what there
        // is.
        QTest::addColumn<bool>("contracts");  // rows are contracts: all of his must come
        QTest::newRow("list") << "v_aa_pactlist a" << "1=1" << true;
        // Joined to the scope without parentheses, the "or 1=1" would override it, because AND
        // binds more tightly than OR. The condition has to be closed off as a whole.
        QTest::newRow("list, widened condition") << "v_aa_pactlist a" << "a.opid=1 or 1=1" << true;
        // Neither an alias nor a condition: the scope must be added even when there is nothing to
        // attach it to.
        QTest::newRow("list without alias") << "v_aa_pactlist" << "" << true;
        QTest::newRow("table") << "aa_pact a" << "pactid>0 or pactid<=0" << true;
        QTest::newRow("receipts") << "v_aa_pactchargelist a" << "1=1" << false;
        QTest::newRow("invoices") << "v_aa_pactinvoicelist a" << "billtype=0 or billtype=1" << false;
        QTest::newRow("plans") << "aa_pactproject" << "" << false;
        QTest::newRow("products") << "v_aa_pactgoodslist a" << "" << false;
        QTest::newRow("shipments") << "v_aa_pactsalelist a" << "" << false;
        QTest::newRow("links") << "v_aa_pactreferlist a" << "" << false;
    }
    void dataScope()
    {
        QFETCH(QString, table);
        QFETCH(QString, condition);
        QFETCH(bool, contracts);
        as(kAdmin);
        // His contracts are computed as the administrator from the three owner columns, so the
        // yardstick does not depend on the scope being tested.
        const QSet<int> his = keys(QStringLiteral("v_aa_pactlist a"), kZhangOwn);
        // Guards the comparisons below: with no contracts of his own, an empty answer would
        // satisfy them too.
        QVERIFY(his.size() >= 5);
        // The same query as the administrator. For a record table it gives the contracts having
        // such records, so the intersection with his contracts is what he must see, neither more
        // nor less.
        const QSet<int> everything = keys(table, condition);
        as(kZhang);
        const QSet<int> seen = keys(table, condition);
        // A refusal would be -1 here: the widened conditions are expected to be answered within
        // the scope, not turned down.
        QVERIFY(!seen.contains(-1));
        QVERIFY2(his.contains(seen), "a contract out of his scope");
        QCOMPARE(seen, everything & his);
        if (contracts)
            QCOMPARE(seen, his);
        // 李娜 holds the scope rights: she sees what the administrator sees
        as(kLi);
        QCOMPARE(keys(table, condition), everything);
    }

    void scopedTablesStayOutOfFragments()
    {
        as(kZhang);
        MemTable t;
        // A subquery over contracts or receipts in the condition would test rows outside his scope
        // through a yes or no. These reads are refused outright, so the call returns false instead
        // of an empty table. The condition doubles as the failure message.
        for (const char *condition : {"pactid in (select pactid from aa_pact)",
                                      "exists (select 1 from v_aa_pactlist p where p.amt > 100000)",
                                      "exists (select 1 from aa_pactcharge c where c.amt > 0)"})
            QVERIFY2(!SrvGetPackData(t, client, 0, QStringLiteral("v_aa_pactlist a"), QStringLiteral("pactid"), QString(),
                                     1, QString::fromLatin1(condition)),
                     condition);
        // the serial-number search of the scan query still works
        QVERIFY(SrvGetPackData(t, client, 0, QStringLiteral("v_aa_pactlist a"), QStringLiteral("pactid"), QString(), 1,
                               QStringLiteral("(a.tablecode='SW2026A0001' or exists (select 1 from aa_pactgoods g where "
                                              "g.pactid=a.pactid and g.gsn like '%SW2026A0001%'))")));
        // The accepted query names contract lines inside its condition, which the test below shows
        // to be read within the scope. It finds the one contract with that number.
        QCOMPARE(t.recordCount(), 1);
    }

    // Contract lines named inside a condition of another table are read
    // within the scope too: neither their products nor a yes/no test on
    // their serial numbers or prices tell anything of another's contract.
    void contractLinesInFragmentsScoped_data()
    {
        // %1 is filled in twice, once with another's contract and once with his own, so both
        // queries differ in nothing but the key.
        QTest::addColumn<QString>("condition");
        QTest::newRow("products of a contract") << "goodsid in (select g.goodsid from aa_pactgoods g where g.pactid=%1)";
        // This condition does not refer to the outer product, so it is true for the whole list or
        // for none of it. The number of products returned would answer the question about the
        // serial number.
        QTest::newRow("serial number test")
            << "exists (select 1 from aa_pactgoods where aa_pactgoods.pactid=%1 and aa_pactgoods.gsn like 'SECRET%')";
        // The lines created below cost 4500, which makes the test true wherever the line can be
        // read.
        QTest::newRow("price test through the view")
            << "exists (select 1 from v_aa_pactgoodslist g where g.pactid=%1 and g.price > 4000)";
    }
    void contractLinesInFragmentsScoped()
    {
        QFETCH(QString, condition);
        as(kAdmin);
        // Both contracts get an identical line, so a difference in 张伟's answers can come only from
        // who owns the contract.
        const int foreign = contract(9000, 0);
        const int own = contract(9000, 0, kZhang);
        for (const int pact : {foreign, own})
            QVERIFY(insert(QStringLiteral("aa_pactgoods"), QStringLiteral("pactid,goodsid,qty,price,amt,gsn"),
                           QStringLiteral("%1,1,1,4500,4500,'SECRET-1'").arg(pact), QStringLiteral("pactgoodsid"))
                    > 0);
        const QString goods = QStringLiteral("v_aa_goodslist a");
        const QString key = QStringLiteral("goodsid");
        const QSet<int> found = keys(goods, condition.arg(foreign), key);
        // The administrator's answer must not be empty, or the empty set expected from 张伟 below
        // would prove nothing.
        QVERIFY(found.contains(1));
        as(kZhang);
        QCOMPARE(keys(goods, condition.arg(foreign), key), QSet<int>{});
        // The same condition on his own contract still works and gives what the administrator got,
        // so the scope narrows the subquery and does not forbid it.
        QCOMPARE(keys(goods, condition.arg(own), key), found);
    }

    // The reminder reports answer contract rows; the start-page counts match
    // what they list, and each operator counts only his own, and nothing of
    // a list he may not open (张伟 has no browse right of three).
    void reminderReports_data()
    {
        // Names the column of the start-page counts which has to match the number of rows in the
        // report. The flag picks the report and the condition picks the rows in it: plans of both
        // sides use flag 7 and differ only by billtype.
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("flag");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("zhangMayOpen");
        const QString t = QStringLiteral("2026-06-15");
        // Builds the test for a date that is at most n days ahead or already past. Counted from
        // 2026-06-15 with n = 30, it takes dates up to 2026-07-15 and overdue ones however old.
        auto ahead = [&](const QString &col, int n) {
            return QStringLiteral("((datediff(d,convert(nvarchar,getdate(),23),%1) between 0 and %2) or "
                                  "(datediff(d,'%3',%1)<0))")
                .arg(col)
                .arg(n)
                .arg(t);
        };
        QTest::newRow("contract end") << "ht_htjz" << 5 << "a.billstate=1 and " + ahead("a.enddate", 30) << "pactid" << true;
        // An invoice is listed once 30 days have gone by since its date and something is still
        // open: one of 2026-05-16 reaches 2026-06-15 and is listed that day, one of 2026-05-17 is
        // not yet.
        QTest::newRow("receipt invoices")
            << "ht_skfp" << 2
            << "b.useflag=0 and a.billstate=1 and (datediff(d,'" + t + "',b.billdate+30)<=0) and b.billtype=0 and b.by_wjamt<>0"
            << "pactinvoiceid" << true;
        QTest::newRow("payment invoices")
            << "ht_fkfp" << 2
            << "b.useflag=0 and a.billstate=1 and (datediff(d,'" + t + "',b.billdate+30)<=0) and b.billtype=1 and b.by_wjamt<>0"
            << "pactinvoiceid" << false;
        QTest::newRow("custom reminders") << "ht_zdytx" << 4 << "b.useflag=0 and a.billstate=1 and " + ahead("b.billdate", 7)
                                          << "pactdefinewarnid" << true;
        QTest::newRow("receipt plans") << "ht_skjh" << 7
                                       << "b.useflag=0 and b.billtype=0 and a.billstate=1 and " + ahead("b.billdate", 7)
                                       << "pactprojectid" << true;
        // One of the three kinds 张伟 may not open, marked false in the last column; the others are
        // payment invoices and execution.
        QTest::newRow("payment plans") << "ht_fkjh" << 7
                                       << "b.useflag=0 and b.billtype=1 and a.billstate=1 and " + ahead("b.billdate", 7)
                                       << "pactprojectid" << false;
        QTest::newRow("execution") << "ht_zxqk" << 8 << "b.useflag=0 and a.billstate=1 and " + ahead("b.billdate", 7)
                                   << "pactexecid" << false;
        QTest::newRow("warranty") << "ht_zbdq" << 5
                                  << "a.billstate=1 and a.warrantyflag=0 and " + ahead("a.warrantydate", 30) << "pactid" << true;
    }
    void reminderReports()
    {
        QFETCH(QString, count);
        QFETCH(int, flag);
        QFETCH(QString, where);
        QFETCH(QString, key);
        QFETCH(bool, zhangMayOpen);
        // Both operators send the same condition, without a limit on the owner. For 张伟 it is the
        // server that has to narrow the rows to his contracts.
        for (int op : {kAdmin, kZhang}) {
            as(op);
            MemTable rows;
            QVERIFY(SrvReport(rows, client, 0, flag, 0, QString(), QString(), where, QString(), QString(),
                              QStringLiteral("a.pactid asc")));
            // Asked of the administrator alone: 张伟 may have no reminder of a kind, and the loop
            // over the rows then checks nothing for him.
            if (op == kAdmin)
                QVERIFY2(rows.recordCount() > 0, "the demonstration data has a reminder of each kind");
            // Holds for an empty report as well, since the columns must be there even without
            // rows.
            QVERIFY(rows.hasField(key) && rows.hasField(u"tablecode") && rows.hasField(u"by_jcompany"));
            for (rows.first(); !rows.eof(); rows.next()) {
                QVERIFY(rows.field(key).asInteger() > 0);
                QCOMPARE(rows.field(u"billstate").asInteger(), 1);
                if (op == kZhang)
                    QCOMPARE(rows.field(u"opid").asInteger(), kZhang);
            }
            // One request brings the counts of all the lists in a single row, packed as a dataset
            // in base64; the test reads the column named for its row.
            const ServerReply warn = PostToServer(client, QStringLiteral("XT_Warn/"), ServerRequestHead());
            MemTable counts;
            QVERIFY(DatasetCodec::decodeBase64(warn.utf8(u"datacontent"), counts));
            // For a kind he may not open, the count must be 0 even when the report itself returned
            // rows of his. In the other cases the count equals the rows just listed for the same
            // operator.
            QCOMPARE(int(counts.field(count).asInteger()), op == kZhang && !zhangMayOpen ? 0 : rows.recordCount());
        }
        // a reminder row is re-read by its key
        as(kAdmin);
        MemTable rows;
        QVERIFY(SrvReport(rows, client, 0, flag, 0, QString(), QString(), where, QString(), QString(), QString()));
        const qint64 id = rows.field(key).asInteger();
        // Reports with flag 5 list contracts, whose key is on alias a. The other flags list a
        // record joined to its contract, with the record's key on alias b.
        const QString alias = flag == 5 ? QStringLiteral("a.") : QStringLiteral("b.");
        // Exactly one row: the key alone must select the reminder again, without the date
        // condition that first found it.
        QCOMPARE(reportRows(flag, alias + key + QStringLiteral("=%1").arg(id)), 1);
    }

    // Deletes keep records and links whole.
    void deleteRules_data()
    {
        QTest::addColumn<QString>("setup");
        // The refusals differ by cause, so each row checks that its own rule has stopped the
        // deletion and not another one.
        QTest::addColumn<QString>("refusal");  // part of the message; empty: deleted
        QTest::newRow("bare contract") << "" << "";
        QTest::newRow("with product lines") << "lines" << "";
        QTest::newRow("with a receipt") << "receipt" << "收付款";
        QTest::newRow("submitted for approval") << "submitted" << "已提交审批，不能删除";
        QTest::newRow("approved") << "approved" << "已审批通过，不能删除";
        QTest::newRow("linked as sub-contract") << "linked" << "主合同";
    }
    void deleteRules()
    {
        QFETCH(QString, setup);
        QFETCH(QString, refusal);
        as(kAdmin);
        const int pact = contract(100, 0);
        QVERIFY(pact > 0);
        // An approval is possible only from the submitted state, so the approved case goes through
        // the submission first.
        if (setup == u"submitted" || setup == u"approved")
            QCOMPARE(pass(pact, 0), QString());
        if (setup == u"approved")
            QCOMPARE(pass(pact, 2), QString());
        if (setup == u"lines")
            QVERIFY(insert(QStringLiteral("aa_pactgoods"), QStringLiteral("pactid,goodsid,qty,price,amt"),
                           QStringLiteral("%1,2,1,100,100").arg(pact), QStringLiteral("pactgoodsid")) > 0);
        if (setup == u"receipt")
            QVERIFY(charge(pact, 0, 10) > 0);
        if (setup == u"linked") {
            // The contract under test is the linked sub-contract and not the main one; deleting it
            // would leave the main contract's link pointing to nothing.
            const int main = contract(500, 0);
            QVERIFY(insert(QStringLiteral("aa_pactrefer"), QStringLiteral("pactid,pact2id"),
                           QStringLiteral("%1,%2").arg(main).arg(pact), QStringLiteral("pactreferid")) > 0);
        }
        const QString msg = SrvDelete1(client, QStringLiteral("aa_pact"), QStringLiteral("pactid=%1").arg(pact));
        if (refusal.isEmpty()) {
            QCOMPARE(msg, QString());
            // For the bare contract this holds anyway. For the one with product lines it shows
            // that they went with their contract.
            QCOMPARE(keys(QStringLiteral("aa_pactgoods"), QStringLiteral("pactid=%1").arg(pact)), QSet<int>());
        } else {
            QVERIFY2(msg.contains(refusal), qPrintable(msg));
            // A refusal must leave the contract stored, not just report an error after removing
            // it.
            QCOMPARE(keys(QStringLiteral("aa_pact"), QStringLiteral("pactid=%1").arg(pact)), QSet<int>{pact});
        }
    }

    // Writes, too, stay within 张伟's contracts; the approval state and the
    // approval lock are the server's.
    void writeRules_data()
    {
        // Says who owns the contract written to. The same write is tried on both where it matters,
        // so the refusal is shown to come from the scope and not from the write itself.
        QTest::addColumn<bool>("own");
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("refusal");  // part of the message; empty: done
        QTest::newRow("update another's contract") << false << "update" << "数据范围";
        QTest::newRow("update his own") << true << "update" << "";
        QTest::newRow("receipt on another's contract") << false << "receipt" << "数据范围";
        QTest::newRow("receipt on his own") << true << "receipt" << "";
        // His own contract, so the scope allows it. The message names the missing right 0101703,
        // which belongs to the paying side.
        QTest::newRow("payment without the paying side's right") << true << "payment" << "0101703";
        QTest::newRow("delete another's contract") << false << "delete" << "数据范围";
        // The state can be reached by an ordinary update only if the server lets the column
        // through; it has to change through the approval steps alone.
        QTest::newRow("approve by setting the state") << true << "state" << "审批";
        QTest::newRow("update his submitted contract") << true << "submitted" << "已提交审批";
        QTest::newRow("update his approved contract") << true << "approved" << "已审批通过";
        QTest::newRow("archive without the archive right") << true << "archive" << "没有此项权限";
    }
    void writeRules()
    {
        QFETCH(bool, own);
        QFETCH(QString, write);
        QFETCH(QString, refusal);
        as(kAdmin);
        // Created by the administrator in either case, with the owner set in the columns, so that
        // his own contract and another's differ only in those.
        const int pact = contract(1000, 0, own ? kZhang : kAdmin);
        QVERIFY(pact > 0);
        // Both steps are taken as the administrator, before the switch to 张伟, who has no approval
        // right.
        if (write == u"submitted" || write == u"approved")
            QCOMPARE(pass(pact, 0), QString());
        if (write == u"approved")
            QCOMPARE(pass(pact, 2), QString());
        as(kZhang);
        MemTable reload;
        const QString where = QStringLiteral("pactid=%1").arg(pact);
        QString msg;
        // Receipt and payment share one insert. The comparison inside the values becomes the
        // billtype: 0 for a receipt, 1 for a payment.
        if (write == u"receipt" || write == u"payment")
            msg = SrvInsert1(0, reload, client, QStringLiteral("aa_pactcharge"), QStringLiteral("billdate,billtype,amt,pactid"),
                             QStringLiteral("'2026-06-15',%1,10,%2").arg(write == u"payment").arg(pact), QString(), QString(),
                             QStringLiteral("pactchargeid"), 0, 0, 0, QStringLiteral("aa_pactcharge"));
        else if (write == u"delete")
            msg = SrvDelete1(client, QStringLiteral("aa_pact"), where);
        else
            msg = SrvUpdate1(0, reload, client, QStringLiteral("aa_pact"),
                             write == u"state"     ? QStringLiteral("pass_state=2")
                             : write == u"archive" ? QStringLiteral("useflag=1,updateopid=2")
                                                   : QStringLiteral("remark='改'"),
                             QString(),
                             QString(), where, QStringLiteral("v_aa_pactlist"), QStringLiteral("pactid"));
        if (refusal.isEmpty())
            QCOMPARE(msg, QString());
        else
            QVERIFY2(msg.contains(refusal), qPrintable(msg));
        // The outcome is read as the administrator: as 张伟, a foreign contract would be hidden and
        // a wrongly stored change would go unnoticed.
        as(kAdmin);
        // The remark is set only by the allowed update. The submitted and approved cases send the
        // same SET list and must leave it empty.
        QCOMPARE(textOf(QStringLiteral("aa_pact"), QStringLiteral("remark"), where),
                 refusal.isEmpty() && write == u"update" ? QStringLiteral("改") : QString());
        // One receipt after the allowed insert and none in the other cases. The deletion of
        // another's contract is covered by the remark above, which would read "(none)" without the
        // row.
        QCOMPARE(keys(QStringLiteral("aa_pactcharge"), where).size(), refusal.isEmpty() && write == u"receipt" ? 1 : 0);
        // None of these writes may archive the contract, so this holds for all rows, the archiving
        // one included.
        QCOMPARE(textOf(QStringLiteral("aa_pact"), QStringLiteral("useflag"), where), QStringLiteral("0"));
    }

    // Lines, links and records of a contract: the scope and the approval lock
    // hold for every write that reaches them, before and after it, and no
    // row moves to another contract.
    void contractOwnedRows_data()
    {
        // Names the write; its beginning also decides the state the contract is brought to, so a
        // new row called "submitted ..." or "approved ..." gets that state without further code.
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("refusal");  // part of the message; empty: done
        QTest::newRow("link to another's contract") << "link" << "数据范围";
        QTest::newRow("link to another's contract in a save") << "link in save" << "数据范围";
        QTest::newRow("link moved to another's contract") << "relink" << "数据范围";
        QTest::newRow("link to his own") << "own link" << "";
        QTest::newRow("line of a submitted contract changed") << "submitted line" << "已提交审批";
        QTest::newRow("line added to an approved contract") << "approved line" << "已审批通过";
        QTest::newRow("line deleted from an approved contract") << "approved delete" << "已审批通过";
        // Both contracts are his, so the scope would allow it. The refusal comes from the rule
        // that a line keeps its contract, which is why the message is the one about other
        // documents.
        QTest::newRow("line moved to his other contract") << "move line" << "其他单据";
        QTest::newRow("line moved in a save") << "move in save" << "其他单据";
        QTest::newRow("line moved to another's contract") << "move foreign" << "其他单据";
        QTest::newRow("line of his own changed") << "own line" << "";
        // The approval lock covers the content of the contract, not its money: receipts come in
        // after approval. While the approval is pending they are refused, as the next row shows.
        QTest::newRow("receipt on an approved contract") << "approved receipt" << "";
        QTest::newRow("receipt on a submitted contract") << "submitted receipt" << "已提交审批";
    }
    void contractOwnedRows()
    {
        QFETCH(QString, write);
        QFETCH(QString, refusal);
        const QString goods = QStringLiteral("aa_pactgoods");
        const QString links = QStringLiteral("aa_pactrefer");
        as(kAdmin);
        // own is the contract written to, second another of his, foreign one of the administrator.
        // One line and one link, from own to second, are there to be changed.
        const int own = contract(1000, 0, kZhang);
        const int second = contract(1000, 0, kZhang);
        const int foreign = contract(1000, 0);
        const int line = insert(goods, QStringLiteral("pactid,goodsid,qty,price,amt"),
                                QStringLiteral("%1,1,1,10,10").arg(own), QStringLiteral("pactgoodsid"));
        const int link = insert(links, QStringLiteral("pactid,pact2id"), QStringLiteral("%1,%2").arg(own).arg(second),
                                QStringLiteral("pactreferid"));
        QVERIFY(own > 0 && second > 0 && foreign > 0 && line > 0 && link > 0);
        // Done after the line and the link were inserted, since the lock would refuse them
        // afterwards.
        if (write.startsWith(u"submitted") || write.startsWith(u"approved"))
            QCOMPARE(pass(own, 0), QString());
        if (write.startsWith(u"approved"))
            QCOMPARE(pass(own, 2), QString());
        const QString lineRows = QStringLiteral("pactgoodsid=%1").arg(line);
        as(kZhang);
        MemTable reload;
        QString msg;
        // The same insert with a different target: the contract holding the link is his in both
        // cases, so the refusal depends on the contract at the other end.
        if (write == u"link" || write == u"own link") {
            msg = SrvInsert1(0, reload, client, links, QStringLiteral("pactid,pact2id"),
                             QStringLiteral("%1,%2").arg(own).arg(write == u"link" ? foreign : second), QString(),
                             QString(), QStringLiteral("pactreferid"), 0, 0, 0, links);
        } else if (write == u"relink") {
            // Here the link is within his scope before the update and would point out of it
            // afterwards, so a check of the old row alone would miss it.
            msg = SrvUpdate1(0, reload, client, links, QStringLiteral("pact2id=%1").arg(foreign), QString(), QString(),
                             QStringLiteral("pactreferid=%1").arg(link), links, QStringLiteral("pactreferid"));
        } else if (write == u"link in save" || write == u"move in save") {
            const QString where = QStringLiteral("pactid=%1").arg(own);
            // The save also sets a remark. Since both saves must be refused, the empty remark
            // checked at the end shows that the master's part was taken back with the rest.
            MultiSave save(own, QString(), QStringLiteral("remark='改'"), where, QString());
            if (write == u"link in save")
                save.table(0, goods, QStringLiteral("pactgoodsid"), {})
                    .table(1, links, QStringLiteral("pactreferid"),
                           {{QStringLiteral("pact2id"), QString::number(foreign)}});
            else
                save.table(0, goods, QStringLiteral("pactgoodsid"), {},
                           {{QStringLiteral("pactid=%1").arg(second), QString::number(line)}})
                    .table(1, links, QStringLiteral("pactreferid"), {});
            msg = PostToServer(client, QStringLiteral("AA_EditMulit/"), save.r).text(u"msg");
        } else if (write == u"approved line") {
            msg = SrvInsert1(0, reload, client, goods, QStringLiteral("pactid,goodsid,qty,price,amt"),
                             QStringLiteral("%1,2,1,5,5").arg(own), QString(), QString(), QStringLiteral("pactgoodsid"), 0,
                             0, 0, goods);
        } else if (write == u"approved delete") {
            // Deletes by the key of the line, which names no contract; the approval has to be
            // found through the contract the line belongs to.
            msg = SrvDelete1(client, goods, lineRows);
        } else if (write.endsWith(u"receipt")) {
            msg = SrvInsert1(0, reload, client, QStringLiteral("aa_pactcharge"),
                             QStringLiteral("billdate,billtype,amt,pactid"), QStringLiteral("'2026-06-15',0,10,%1").arg(own),
                             QString(), QString(), QStringLiteral("pactchargeid"), 0, 0, 0,
                             QStringLiteral("aa_pactcharge"));
        } else {
            // "submitted line" and "own line" send the same harmless quantity, so between them the
            // contract's state decides the outcome.
            const QString set = write == u"move line"      ? QStringLiteral("pactid=%1").arg(second)
                                : write == u"move foreign" ? QStringLiteral("pactid=%1").arg(foreign)
                                                           : QStringLiteral("qty=7");
            // The submitted case addresses the lines by their contract instead of by the line's
            // key, so the lock is also tried on a condition that may reach several rows.
            const QString rows = write == u"submitted line" ? QStringLiteral("pactid=%1").arg(own) : lineRows;
            msg = SrvUpdate1(0, reload, client, goods, set, QString(), QString(), rows, goods,
                             QStringLiteral("pactgoodsid"));
        }
        if (refusal.isEmpty())
            QCOMPARE(msg, QString());
        else
            QVERIFY2(msg.contains(refusal), qPrintable(msg));
        as(kAdmin);
        // nothing of a refused write is kept
        const bool done = refusal.isEmpty();
        // Holds for each row of the table: the line was neither deleted nor moved away, and none
        // was added to the contract.
        QCOMPARE(keys(goods, QStringLiteral("pactid=%1").arg(own), QStringLiteral("pactgoodsid")), QSet<int>{line});
        // 7 after the one allowed change and the original 1 in the other cases.
        QCOMPARE(textOf(goods, QStringLiteral("qty"), lineRows), done && write == u"own line" ? QStringLiteral("7")
                                                                                            : QStringLiteral("1"));
        // No link to the foreign contract may exist, whether inserted, moved or sent in a save.
        QCOMPARE(keys(links, QStringLiteral("pact2id=%1").arg(foreign), QStringLiteral("pactreferid")), QSet<int>{});
        QCOMPARE(textOf(QStringLiteral("aa_pact"), QStringLiteral("remark"), QStringLiteral("pactid=%1").arg(own)),
                 QString());
    }

    // A shipment line ships a line of its shipment's own contract: a line of
    // another contract would change the shipped quantity its owner sees and
    // show its quantities and prices to the shipper.
    void shipmentLinesOfOwnContract_data()
    {
        QTest::addColumn<QString>("write");
        // Chooses among three equal lines by name, so the rows of one kind of write differ only in
        // the contract the line belongs to.
        QTest::addColumn<QString>("refers"); // the contract of the line shipped: "own", "other" of his, "foreign"
        QTest::addColumn<bool>("saved");
        QTest::newRow("line of another's approved contract") << "insert"
                                                             << "foreign" << false;
        QTest::newRow("line of his other contract") << "insert"
                                                    << "other" << false;
        QTest::newRow("line of the shipment's contract") << "insert"
                                                         << "own" << true;
        QTest::newRow("moved to another's line") << "update"
                                                 << "foreign" << false;
        QTest::newRow("moved to another line of its contract") << "update"
                                                               << "own" << true;
        QTest::newRow("another's line in a shipment save") << "save"
                                                           << "foreign" << false;
        QTest::newRow("line of its contract in a shipment save") << "save"
                                                                 << "own" << true;
    }
    void shipmentLinesOfOwnContract()
    {
        QFETCH(QString, write);
        QFETCH(QString, refers);
        QFETCH(bool, saved);
        const QString goods = QStringLiteral("aa_pactgoods");
        const QString details = QStringLiteral("aa_pactsaledetail");
        as(kAdmin);
        const int own = contract(1000, 0, kZhang);
        const int other = contract(1000, 0, kZhang);
        const int foreign = contract(1000, 0);
        // Contract name to the key of its line. A failed insert would leave a 0 in here, which is
        // checked once the fixtures are complete.
        QHash<QString, int> lines;
        for (const auto &[name, pact] : {std::pair{"own", own}, std::pair{"other", other}, std::pair{"foreign", foreign}})
            lines.insert(QString::fromLatin1(name),
                         insert(goods, QStringLiteral("pactid,goodsid,qty,price,amt"),
                                QStringLiteral("%1,1,10,2380,23800").arg(pact), QStringLiteral("pactgoodsid")));
        // A second line of the same contract, shipped by the existing shipment line. It is kept
        // apart from the "own" line so that the update has another line of this contract to move
        // to.
        const int shipped = insert(goods, QStringLiteral("pactid,goodsid,qty,price,amt"),
                                   QStringLiteral("%1,2,5,620,3100").arg(own), QStringLiteral("pactgoodsid"));
        // The foreign contract is approved, so its lines cannot be changed directly. Shipping one
        // would still alter the shipped quantity its owner sees.
        QCOMPARE(pass(foreign, 0), QString());
        QCOMPARE(pass(foreign, 2), QString());
        const int sale = insert(QStringLiteral("aa_pactsale"), QStringLiteral("pactid,billdate"),
                                QStringLiteral("%1,'2026-06-10'").arg(own), QStringLiteral("pactsaleid"));
        const QString columns = QStringLiteral("pactid,referbilltype,referbillid,goodsid,qty,price,amt");
        // The row states his own contract as pactid whichever line it refers to. Checking that
        // column is therefore not enough; the contract of the referenced line has to be looked up.
        auto values = [&](int line) { return QStringLiteral("%1,0,%2,1,4,2380,9520").arg(own).arg(line); };
        const int detail = insert(details, QStringLiteral("pactsaleid,") + columns,
                                  QStringLiteral("%1,").arg(sale) + values(shipped), QStringLiteral("pactsaledetailid"));
        QVERIFY(own > 0 && other > 0 && foreign > 0 && sale > 0 && detail > 0 && !lines.values().contains(0));
        const int line = lines.value(refers);

        as(kZhang);
        MemTable reload;
        QString msg;
        if (write == u"insert") {
            msg = SrvInsert1(0, reload, client, details, QStringLiteral("pactsaleid,") + columns,
                             QStringLiteral("%1,").arg(sale) + values(line), QString(), QString(),
                             QStringLiteral("pactsaledetailid"), 0, 0, 0, details);
        } else if (write == u"update") {
            // Only the reference changes; the row's own contract, its quantity of 4 and its
            // shipment stay as they were.
            msg = SrvUpdate1(0, reload, client, details, QStringLiteral("referbillid=%1").arg(line), QString(), QString(),
                             QStringLiteral("pactsaledetailid=%1").arg(detail), details, QStringLiteral("pactsaledetailid"));
        } else {
            const QString self = QStringLiteral("pactsaleid=%1").arg(sale);
            // Written out because MultiSave is bound to the contract with its two tables, while
            // this request saves a shipment with one. The duplicate check asks for pactsaleid<0,
            // which no row meets, and the inserted line leaves out pactsaleid, which the server
            // fills in from the saved shipment.
            JsonRequest r = ServerRequestHead();
            r.addString(QStringLiteral("updateflag"), QStringLiteral("2"))
                .addInt(QStringLiteral("tbcnt"), 1)
                .addString(QStringLiteral("tbname"), QStringLiteral("aa_pactsale"))
                .addString(QStringLiteral("fldname"), QString())
                .addString(QStringLiteral("fldcontent"), QStringLiteral("m_remark='发货'"))
                .addString(QStringLiteral("condition"), self)
                .addString(QStringLiteral("repeat"), QStringLiteral("发货单号"))
                .addString(QStringLiteral("tbid"), QStringLiteral("pactsaleid"))
                .addString(QStringLiteral("checkid"), self)
                .addString(QStringLiteral("checkfld"), QStringLiteral("pactsaleid<0"))
                .addInt(QStringLiteral("m_tbid"), sale)
                .addInt(QStringLiteral("billflag"), 0)
                .addString(QStringLiteral("billid"), QStringLiteral("11"))
                .addString(QStringLiteral("referbillid"), QStringLiteral("0"))
                .addString(QStringLiteral("detailtbname0"), details)
                .addInt(QStringLiteral("insertcnt0"), 1)
                .addStringArray(QStringLiteral("insertdata0"), {columns, values(line), QStringLiteral("pactsaledetailid=0"),
                                                                QString(), QStringLiteral("pactsaledetailid")})
                .addInt(QStringLiteral("editcnt0"), 0)
                .addInt(QStringLiteral("delcnt0"), 0);
            msg = PostToServer(client, QStringLiteral("AA_EditMulit/"), r).text(u"msg");
        }
        if (saved)
            QCOMPARE(msg, QString());
        else
            QVERIFY2(msg.contains(u"本合同"), qPrintable(msg));

        // the other contracts' lines ship nothing; the shipment keeps what it had
        as(kAdmin);
        // Reads the shipped quantity from the view, as the administrator, so that lines of the
        // foreign contract are visible too.
        auto shippedOf = [&](int l) {
            return row(QStringLiteral("v_aa_pactgoodslist"), QStringLiteral("pactgoodsid=%1").arg(l))
                .field(u"by_referqty")
                .asFloat();
        };
        QCOMPARE(shippedOf(lines.value(QStringLiteral("foreign"))), 0.0);
        QCOMPARE(shippedOf(lines.value(QStringLiteral("other"))), 0.0);
        // The 4 pieces count on this line once a write was accepted; the accepted rows are those
        // that refer to "own".
        QCOMPARE(shippedOf(lines.value(QStringLiteral("own"))), saved ? 4.0 : 0.0);
        // The line shipped from the start keeps its 4 pieces unless the update moved the reference
        // away: then this one drops to 0 and the "own" line shows the 4.
        QCOMPARE(shippedOf(shipped), saved && write == u"update" ? 0.0 : 4.0);
        // An accepted insert or save adds a second row to the shipment. An update changes the
        // existing one, and a refusal leaves it, so both end with 1.
        QCOMPARE(keys(details, QStringLiteral("pactsaleid=%1").arg(sale), QStringLiteral("pactsaledetailid")).size(),
                 saved && write != u"update" ? 2 : 1);
    }

    // The archive flag changes only with the right of the editor's archive
    // box (0103804), on every road; the editor's save sends the flag as it
    // is and goes through.
    void archiveFlag_data()
    {
        QTest::addColumn<QString>("write");
        // The flag is sent in each row, also when it is 0: the column being named is no reason to
        // refuse, a change of the flag is.
        QTest::addColumn<int>("useflag");
        QTest::addColumn<bool>("saved");
        QTest::newRow("new contract, archived") << "insert" << 1 << false;
        QTest::newRow("new contract") << "insert" << 0 << true;
        QTest::newRow("new contract in a save, archived") << "save new" << 1 << false;
        QTest::newRow("new contract in a save") << "save new" << 0 << true;
        QTest::newRow("save archiving his contract") << "save" << 1 << false;
        QTest::newRow("save keeping the flag") << "save" << 0 << true;
    }
    void archiveFlag()
    {
        QFETCH(QString, write);
        QFETCH(int, useflag);
        QFETCH(bool, saved);
        const QString number = QStringLiteral("GD-%1").arg(nextNumber++);
        // tablecode stands last so that the values can end before it. The plain insert adds the
        // number, while the save sends one value fewer and leaves the numbering to the server.
        const QString columns = QStringLiteral("name,amt,balancetype,billstate,opid,salesmanid,departmentid,useflag,tablecode");
        // Built from the counter after the line above has raised it, so the name is unique among
        // the rows and finds the contract even when the server chose its number.
        const QString name = QStringLiteral("归档测试-%1").arg(nextNumber);
        const QString values = QStringLiteral("%1,100,0,1,2,2,2,%2").arg(quoted(name)).arg(useflag);
        as(kAdmin);
        // Only the row saving an existing contract needs one beforehand; the other writes create
        // theirs.
        const int pact = write == u"save" ? contract(100, 0, kZhang) : 0;
        as(kZhang);
        MemTable reload;
        QString msg;
        if (write == u"insert") {
            // Appends the quoted number as the value for the last column, tablecode.
            msg = SrvInsert1(0, reload, client, QStringLiteral("aa_pact"), columns, values + u',' + quoted(number), QString(),
                             QString(), QStringLiteral("pactid"), 0, 0, 0, QStringLiteral("aa_pact"));
        } else if (write == u"save new") {
            // Key 0 makes it an insert; the condition 1=0 names no existing contract. Both detail
            // tables are empty.
            MultiSave save(0, columns, values, QStringLiteral("1=0"), QString());
            save.table(0, QStringLiteral("aa_pactgoods"), QStringLiteral("pactgoodsid"), {})
                .table(1, QStringLiteral("aa_pactrefer"), QStringLiteral("pactreferid"), {});
            msg = PostToServer(client, QStringLiteral("AA_EditMulit/"), save.r).text(u"msg");
        } else {
            const QString where = QStringLiteral("pactid=%1").arg(pact);
            // The remark goes with the flag, so a refusal must be seen to drop the harmless change
            // as well.
            MultiSave save(pact, QString(), QStringLiteral("remark='改',useflag=%1").arg(useflag), where, QString());
            save.table(0, QStringLiteral("aa_pactgoods"), QStringLiteral("pactgoodsid"), {})
                .table(1, QStringLiteral("aa_pactrefer"), QStringLiteral("pactreferid"), {});
            msg = PostToServer(client, QStringLiteral("AA_EditMulit/"), save.r).text(u"msg");
        }
        if (saved)
            QCOMPARE(msg, QString());
        else
            QVERIFY2(msg.contains(u"0103804"), qPrintable(msg));
        as(kAdmin);
        if (write == u"save") {
            const QString where = QStringLiteral("pactid=%1").arg(pact);
            // Expected 0 in both rows: one keeps the flag as it was, the other is refused when it
            // tries to set it to 1.
            QCOMPARE(textOf(QStringLiteral("aa_pact"), QStringLiteral("useflag"), where), QStringLiteral("0"));
            QCOMPARE(textOf(QStringLiteral("aa_pact"), QStringLiteral("remark"), where),
                     saved ? QStringLiteral("改") : QString());
        } else {
            const QSet<int> stored = keys(QStringLiteral("aa_pact"), QStringLiteral("name=") + quoted(name));
            QCOMPARE(stored.size(), saved ? 1 : 0);
            // The same contracts again with the flag asked for: the stored one must not be
            // archived. After a refusal both sets are empty.
            QCOMPARE(keys(QStringLiteral("aa_pact"), QStringLiteral("name=%1 and useflag=0").arg(quoted(name))), stored);
        }
    }

    // A contract's QR key is the server's: a new contract gets a random one
    // whatever the request names, nobody picks one, and only an
    // administrator has a leaked one replaced, by clearing it.
    void qrKeyNotChosen_data()
    {
        QTest::addColumn<int>("op");
        // Words stand for the inserts and saves. Anything else is itself the SET list of an
        // update, so a further case needs only a row here.
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("refusal"); // part of the message; empty: done
        QTest::newRow("new contract naming its key") << kZhang << "insert"
                                                     << "二维码密钥";
        QTest::newRow("new contract in a save naming its key") << kZhang << "save new"
                                                               << "二维码密钥";
        QTest::newRow("his key set") << kZhang << "qrtoken='bbbb'"
                                     << "没有此项权限";
        QTest::newRow("his key set in a save") << kZhang << "save"
                                               << "没有此项权限";
        QTest::newRow("his key cleared") << kZhang << "qrtoken=null"
                                         << "没有此项权限";
        // His right to change the key is not in question, so this refusal differs from 张伟's: the
        // message is about the key and not about a missing right.
        QTest::newRow("administrator picking a key") << kAdmin << "qrtoken='bbbb'"
                                                     << "二维码密钥";
        QTest::newRow("administrator replacing a key") << kAdmin << "qrtoken=null"
                                                       << "";
    }
    void qrKeyNotChosen()
    {
        QFETCH(int, op);
        QFETCH(QString, write);
        QFETCH(QString, refusal);
        as(kAdmin);
        const int pact = contract(100, 0, kZhang);
        const QString where = QStringLiteral("pactid=%1").arg(pact);
        const QString key = textOf(QStringLiteral("aa_pact"), QStringLiteral("qrtoken"), where);
        // The contract was inserted without naming a key and already has one of 32 characters.
        QCOMPARE(key.size(), 32);
        as(op);
        MemTable reload;
        QString msg;
        if (write == u"insert") {
            msg = SrvInsert1(0, reload, client, QStringLiteral("aa_pact"), QStringLiteral("name,tablecode,qrtoken"),
                             QStringLiteral("'密钥测试',%1,'bbbb'").arg(quoted(QStringLiteral("QR-%1").arg(nextNumber++))),
                             QString(), QString(), QStringLiteral("pactid"), 0, 0, 0, QStringLiteral("aa_pact"));
        } else if (write.startsWith(u"save")) {
            // Tells the update of his contract from the insert of a new one. The insert names
            // tablecode last without a value for it, as in the other saves that leave the number
            // to the server.
            const bool update = write == u"save";
            MultiSave save(update ? pact : 0, update ? QString() : QStringLiteral("name,qrtoken,tablecode"),
                           update ? QStringLiteral("qrtoken='bbbb'") : QStringLiteral("'密钥测试','bbbb'"),
                           update ? where : QStringLiteral("1=0"), QString());
            save.table(0, QStringLiteral("aa_pactgoods"), QStringLiteral("pactgoodsid"), {})
                .table(1, QStringLiteral("aa_pactrefer"), QStringLiteral("pactreferid"), {});
            msg = PostToServer(client, QStringLiteral("AA_EditMulit/"), save.r).text(u"msg");
        } else {
            msg = SrvUpdate1(0, reload, client, QStringLiteral("aa_pact"), write, QString(), QString(), where,
                             QStringLiteral("aa_pact"), QStringLiteral("pactid"));
        }
        if (refusal.isEmpty())
            QCOMPARE(msg, QString());
        else
            QVERIFY2(msg.contains(refusal), qPrintable(msg));
        as(kAdmin);
        // Covers both ways to fail: no contract carries the chosen key, and no new contract was
        // stored with a different one after the refusal.
        QCOMPARE(keys(QStringLiteral("aa_pact"), QStringLiteral("qrtoken='bbbb' or name='密钥测试'")), QSet<int>{});
        const QString now = textOf(QStringLiteral("aa_pact"), QStringLiteral("qrtoken"), where);
        QCOMPARE(now.size(), 32);
        // The key changes exactly when the write was accepted. Clearing it does not leave the
        // contract without one: it still has 32 characters, but different ones.
        QCOMPARE(now == key, !refusal.isEmpty());
    }

    // Amounts beyond the 14 integer digits the client shows are refused,
    // whether written as a number or computed by a SET list.
    void amountsWithinShownDigits_data()
    {
        QTest::addColumn<QString>("write");   // "insert" values, else a SET list
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("saved");
        QTest::newRow("insert 1e20") << "insert" << "1e20" << false;
        // Fourteen nines before the point, the largest integer part allowed; the half shows that
        // the limit is on integer digits and not on the length of the number.
        QTest::newRow("insert below the limit") << "insert" << "99999999999999.5" << true;
        QTest::newRow("update 1e308") << "update" << "amt=1e308" << false;
        QTest::newRow("update negative") << "update" << "amt=-1e15" << false;
        // The factor 1e13 is itself within the limit. Only the result, 1000 * 1e13 = 1e16, is
        // beyond it, so the check has to look at the computed value and not at the text.
        QTest::newRow("update computed") << "update" << "amt=amt*1e13" << false;
        QTest::newRow("update in range") << "update" << "amt=amt*2" << true;
    }
    void amountsWithinShownDigits()
    {
        QFETCH(QString, write);
        QFETCH(QString, text);
        QFETCH(bool, saved);
        as(kAdmin);
        MemTable reload;
        QString msg;
        if (write == u"insert") {
            // The text goes in unquoted, so 1e20 reaches the server as a number literal. Both
            // markers are filled in one pass.
            msg = SrvInsert1(0, reload, client, QStringLiteral("aa_pact"), QStringLiteral("name,tablecode,amt"),
                             QStringLiteral("'范围',%1,%2").arg(quoted(QStringLiteral("R-%1").arg(nextNumber++)), text),
                             QString(), QString(), QStringLiteral("pactid"), 0, 0, 0, QStringLiteral("aa_pact"));
        } else {
            const int pact = contract(1000, 0);
            msg = SrvUpdate1(0, reload, client, QStringLiteral("aa_pact"), text, QString(), QString(),
                             QStringLiteral("pactid=%1").arg(pact), QStringLiteral("aa_pact"), QStringLiteral("pactid"));
            // Read in the refused cases too: the amount is 1000 * 2 = 2000 after the accepted
            // update and still 1000 after a refusal.
            QCOMPARE(textOf(QStringLiteral("aa_pact"), QStringLiteral("amt"), QStringLiteral("pactid=%1").arg(pact)),
                     saved ? QStringLiteral("2000") : QStringLiteral("1000"));
        }
        if (saved)
            QCOMPARE(msg, QString());
        else
            QVERIFY2(msg.contains(u"超出"), qPrintable(msg));
    }

    // A link shows the columns of its sub-contract: only one within the
    // reader's scope.
    void linkViewScope()
    {
        as(kAdmin);
        const int own = contract(1000, 0, kZhang);
        // An amount not used elsewhere in the tests, so that finding it in the view proves it came
        // through the link.
        const int foreign = contract(987654, 0);
        QVERIFY(insert(QStringLiteral("aa_pactrefer"), QStringLiteral("pactid,pact2id"),
                       QStringLiteral("%1,%2").arg(own).arg(foreign), QStringLiteral("pactreferid"))
                > 0);
        // First the administrator's view, which shows that the link exists and carries the
        // sub-contract's amount. Without that, the empty answer below could have another cause.
        QCOMPARE(textOf(QStringLiteral("v_aa_pactreferlist"), QStringLiteral("by_amt"),
                        QStringLiteral("pactid=%1").arg(own)),
                 QStringLiteral("987654"));
        as(kZhang);
        // The main contract is his own, yet the whole link is left out, not just its amount: the
        // sub-contract lies outside his scope.
        QCOMPARE(keys(QStringLiteral("v_aa_pactreferlist a"), QStringLiteral("pactid=%1").arg(own),
                      QStringLiteral("pact2id")),
                 QSet<int>{});
    }

    // The log tells of contracts and sign-ins, the rights table of everyone's
    // rights: 张伟 reads the entries of his own contracts and himself only.
    void logAndRightsScoped_data()
    {
        QTest::addColumn<QString>("table");
        // The conditions say outright whose entries are wanted, so the rows marked false would
        // return data if the scope were not applied.
        QTest::addColumn<QString>("condition");  // %1 another's contract, %2 his own
        QTest::addColumn<bool>("his");           // rows he reads; otherwise none
        QTest::newRow("approval of another's contract") << "v_xt_log" << "billid=%1 and logflag=1" << false;
        QTest::newRow("approval of another's, raw log") << "xt_log a" << "billid=%1" << false;
        QTest::newRow("approval of his own") << "v_xt_log" << "billid=%2 and logflag=1" << true;
        QTest::newRow("others' sign-ins") << "xt_log a" << "logflag=0 and opid<>2" << false;
        QTest::newRow("his sign-ins") << "v_xt_log" << "logflag=0 and opid=2" << true;
        QTest::newRow("others' rights") << "xt_authoritydetail" << "staffid=3" << false;
        QTest::newRow("his rights") << "xt_authoritydetail" << "staffid=2" << true;
    }
    void logAndRightsScoped()
    {
        QFETCH(QString, table);
        QFETCH(QString, condition);
        QFETCH(bool, his);
        as(kAdmin);
        const int foreign = contract(700, 0);
        const int own = contract(700, 0, kZhang);
        for (const int pact : {foreign, own}) {
            // Submitting and approving write the log entries the approval rows look for, for both
            // contracts alike.
            QCOMPARE(pass(pact, 0), QString());
            QCOMPARE(pass(pact, 2), QString());
        }
        // Replaced by name instead of with arg(), which fills the lowest marker it finds: a
        // condition holding only %2 would get the foreign contract's key from the first call.
        // Conditions without a marker pass through unchanged.
        const QString where = QString(condition)
                                  .replace(QStringLiteral("%1"), QString::number(foreign))
                                  .replace(QStringLiteral("%2"), QString::number(own));
        MemTable all;
        QVERIFY(SrvGetPackData(all, client, 0, table, QStringLiteral("*"), QString(), 1, where));
        // The administrator must find something in each case, so that a count of 0 for 张伟 means
        // hidden and not absent.
        QVERIFY(all.recordCount() > 0);
        as(kZhang);
        MemTable seen;
        QVERIFY(SrvGetPackData(seen, client, 0, table, QStringLiteral("*"), QString(), 1, where));
        // His own entries come in full, as many as the administrator sees. The others give an
        // empty table and not an error, since the read itself succeeded.
        QCOMPARE(seen.recordCount(), his ? all.recordCount() : 0);
    }

    // The approval steps from each state, with the approval right for the last two.
    void approvalSteps()
    {
        as(kAdmin);
        const int pact = contract(500, 0, kZhang);
        // The state is the value of pass_state: 0 not submitted, 1 submitted, 2 approved, 3
        // rejected. For a refused step it repeats the state before it.
        struct Step {
            int op, flag;
            const char16_t *refusal;  // part of the message; empty: done
            int state;                // pass_state afterwards
        };
        // The rows build on each other: each starts from the state the previous one left, so a
        // step cannot be moved or removed alone. For example, the approval is refused in state 3
        // and accepted once the rejected contract has been submitted again.
        const Step steps[] = {
            {kZhang, 1, u"当前状态", 0},     // nothing submitted to withdraw
            {kZhang, 2, u"没有此项权限", 0}, // no approval right
            {kZhang, 0, u"", 1},             // submit
            {kZhang, 0, u"当前状态", 1},     // twice
            {kZhang, 1, u"", 0},             // withdraw
            {kZhang, 0, u"", 1},
            {kAdmin, 3, u"", 3},             // reject
            {kAdmin, 2, u"当前状态", 3},     // not submitted again
            {kZhang, 0, u"", 1},             // resubmit
            {kAdmin, 2, u"", 2},             // approve
            {kZhang, 1, u"当前状态", 2},     // an approval is not withdrawn
            {kZhang, 7, u"不支持", 2},
        };
        int n = 0;
        for (const Step &st : steps) {
            as(st.op);
            const QString msg = pass(pact, st.flag);
            const QString refusal = QString::fromUtf16(st.refusal);
            // An empty refusal has to be treated apart, because contains() is true for an empty
            // text and would accept every message.
            QVERIFY2(refusal.isEmpty() ? msg.isEmpty() : msg.contains(refusal),
                     qPrintable(QStringLiteral("step %1: %2").arg(n).arg(msg)));
            // The state is read as the administrator whoever took the step. This also leaves him
            // current after the loop, where a contract of his own is created.
            as(kAdmin);
            QCOMPARE(textOf(QStringLiteral("aa_pact"), QStringLiteral("pass_state"), QStringLiteral("pactid=%1").arg(pact)),
                     QString::number(st.state));
            ++n;
        }
        // another operator's contract is out of 张伟's reach
        const int other = contract(500, 0);
        // Flag 0 is allowed to him on his own contract, as the steps above show, so this refusal
        // comes from the scope.
        as(kZhang);
        QVERIFY(pass(other, 0).contains(u"数据范围"));
    }

    // "AA_EditBigFld/" writes one long text, the save time and the saver only.
    void longTexts()
    {
        as(kAdmin);
        const int pact = contract(800, 0);
        // The field number decides which column may be written: 0 takes mostlycontent and 1
        // abnormalcontent. The SET list has to agree with it.
        auto save = [&](int field, const QString &set) {
            JsonRequest r = ServerRequestHead();
            r.addInt(QStringLiteral("edittbflag"), 0)
                .addInt(QStringLiteral("editfldflag"), field)
                .addString(QStringLiteral("fldcontent"), set)
                .addInt(QStringLiteral("tbid"), pact);
            return PostToServer(client, QStringLiteral("AA_EditBigFld/"), r).text(u"msg");
        };
        const QString where = QStringLiteral("pactid=%1").arg(pact);
        // Inside the SQL text the quotes are doubled; the stored value has to hold them once,
        // which shows that the list is read as SQL and not cut at the first quote.
        QCOMPARE(save(0, QStringLiteral("mostlycontent='供货''三批''',updatetime='2026-06-15 10:00:00',updateopid=1")),
                 QString());
        QCOMPARE(textOf(QStringLiteral("aa_pact"), QStringLiteral("mostlycontent"), where), QStringLiteral("供货'三批'"));
        // another column in the list is not written, nor another saver
        QCOMPARE(save(1, QStringLiteral("abnormalcontent='延期',amt=0,updateopid=3")), QString());
        QCOMPARE(textOf(QStringLiteral("aa_pact"), QStringLiteral("abnormalcontent"), where), QStringLiteral("延期"));
        // The request asked for amt=0 and was accepted, so the extra column was dropped silently
        // instead of refusing the save.
        QCOMPARE(textOf(QStringLiteral("aa_pact"), QStringLiteral("amt"), where), QStringLiteral("800"));
        // 1 is the administrator who sent the request, not the 3 named in it.
        QCOMPARE(textOf(QStringLiteral("aa_pact"), QStringLiteral("updateopid"), where), QStringLiteral("1"));
        QVERIFY(!save(0, QStringLiteral("abnormalcontent='x'")).isEmpty());  // not the column of the flag
        // Field 4 is refused although the contract has a remark column.
        QVERIFY(!save(4, QStringLiteral("remark='x'")).isEmpty());
        // The approval lock must reach this request as well, although it does not go through the
        // ordinary update.
        QCOMPARE(pass(pact, 0), QString());
        QVERIFY(save(0, QStringLiteral("mostlycontent='改'")).contains(u"已提交审批"));
    }

    // "AA_EditMulit/": the contract with its lines and links in one request.
    void multiTableSave()
    {
        as(kAdmin);
        const QString goods = QStringLiteral("aa_pactgoods");
        const QString links = QStringLiteral("aa_pactrefer");
        const QString lineKey = QStringLiteral("pactgoodsid");
        const QString linkKey = QStringLiteral("pactreferid");
        // insert: numbered by the server, the lines tied to the new row
        MultiSave created(0, QStringLiteral("name,amt,balancetype,billstate,opid,tablecode"),
                          QStringLiteral("'整单保存测试',3000,0,1,1"), QStringLiteral("1=0"), QString());
        // Neither line names a contract, since the key does not exist yet when the request is
        // built.
        created.table(0, goods, lineKey,
                     {{QStringLiteral("goodsid,qty,price,amt"), QStringLiteral("1,1,2380,2380")},
                      {QStringLiteral("goodsid,qty,price,amt"), QStringLiteral("2,1,620,620")}})
            .table(1, links, linkKey, {});
        ServerReply reply = PostToServer(client, QStringLiteral("AA_EditMulit/"), created.r);
        QCOMPARE(reply.text(u"msg"), QString());
        // The reply carries the new contract's key, which the rest of the test works with.
        const int pact = reply.intValue(u"tbid");
        QVERIFY(pact > 0);
        const QString where = QStringLiteral("pactid=%1").arg(pact);
        // The number was left out of the values, so it is the server's own, with the date taken
        // from the fixed clock.
        QVERIFY(textOf(QStringLiteral("aa_pact"), QStringLiteral("tablecode"), where).startsWith(u"HT-20260615-"));
        const QSet<int> lines = keys(goods, where, lineKey);
        QCOMPARE(lines.size(), 2);
        // A QSet has no order, so the lines are told apart by their keys: the smaller one is the
        // line sent first, with product 1, and the larger one that with product 2.
        const int first = *std::min_element(lines.begin(), lines.end());
        const int second = *std::max_element(lines.begin(), lines.end());

        // update: a line edited, one deleted, one added, a sub-contract linked
        const int sub = contract(100, 1);
        // The last argument is the duplicate check; no contract has that number, so it finds
        // nothing and the save goes on.
        MultiSave update(pact, QString(), QStringLiteral("remark='已修改'"), where, QStringLiteral("tablecode='无此编号'"));
        update.table(0, goods, lineKey, {{QStringLiteral("goodsid,qty,price,amt"), QStringLiteral("3,10,135,1350")}},
                     {{QStringLiteral("qty=2,amt=4760"), QString::number(first)}}, {second})
            .table(1, links, linkKey, {{QStringLiteral("pact2id,remark"), QStringLiteral("%1,'分包'").arg(sub)}});
        reply = PostToServer(client, QStringLiteral("AA_EditMulit/"), update.r);
        QCOMPARE(reply.text(u"msg"), QString());
        QCOMPARE(textOf(QStringLiteral("aa_pact"), QStringLiteral("remark"), where), QStringLiteral("已修改"));
        // Product 1 is the edited line and product 3 the added one; product 2 was on the deleted
        // line.
        QCOMPARE(keys(goods, where, QStringLiteral("goodsid")), (QSet<int>{1, 3}));
        QCOMPARE(textOf(goods, QStringLiteral("qty"), QStringLiteral("pactgoodsid=%1").arg(first)), QStringLiteral("2"));
        // Seen from the sub-contract, the link shows the number of its main contract.
        QCOMPARE(textOf(QStringLiteral("v_aa_pactlist"), QStringLiteral("by_referbillcode"), QStringLiteral("pactid=%1").arg(sub)),
                 textOf(QStringLiteral("aa_pact"), QStringLiteral("tablecode"), where));
        // openAmounts finds a cost of 19000 for ten of product 1, so the two pieces here cost
        // 3800; the ten of product 3 make up the other 1120. The deleted line no longer counts.
        QCOMPARE(textOf(QStringLiteral("v_aa_pactlist"), QStringLiteral("goodscostamt"), where), QStringLiteral("4920"));

        // a duplicate number names its caption
        const QString taken = quoted(textOf(QStringLiteral("aa_pact"), QStringLiteral("tablecode"),
                                            QStringLiteral("pactid=%1").arg(sub)));
        // The number already belongs to the sub-contract. It is sent both as the new value and as
        // the duplicate check, which finds that other row.
        MultiSave duplicate(pact, QString(), QStringLiteral("tablecode=") + taken, where,
                            QStringLiteral("tablecode=") + taken);
        duplicate.table(0, goods, lineKey, {}).table(1, links, linkKey, {});
        QVERIFY(PostToServer(client, QStringLiteral("AA_EditMulit/"), duplicate.r).text(u"msg").startsWith(u"合同编号"));

        // a line of another contract is not reached, and nothing of the request is kept
        const int other = contract(50, 0);
        // A line of a different contract, whose key is then put on the deletion list of this one.
        const int foreign = insert(goods, QStringLiteral("pactid,goodsid,qty,price,amt"),
                                   QStringLiteral("%1,1,1,50,50").arg(other), lineKey);
        MultiSave reach(pact, QString(), QStringLiteral("remark='不应保存'"), where, QString());
        reach.table(0, goods, lineKey, {}, {}, {foreign}).table(1, links, linkKey, {});
        QVERIFY(!PostToServer(client, QStringLiteral("AA_EditMulit/"), reach.r).text(u"msg").isEmpty());
        // The remark of the earlier save is still there, so the master's update was taken back
        // when the deletion failed.
        QCOMPARE(textOf(QStringLiteral("aa_pact"), QStringLiteral("remark"), where), QStringLiteral("已修改"));
        // The foreign line survived, and it is still the only one of its contract.
        QCOMPARE(keys(goods, QStringLiteral("pactid=%1").arg(other), lineKey), QSet<int>{foreign});
    }

    // --demo-size: N contracts whose records never exceed what they cover.
    void generatedSet()
    {
        DevserverProcess big;
        QVERIFY2(big.start(QStringLiteral(DEVSERVER_BIN),
                           {QStringLiteral("--demo-size"), QStringLiteral("400"), QStringLiteral("--now"),
                            QString::fromLatin1(kClock)},
                           120000),
                 qPrintable(big.output()));
        // Keeps the address of the shared server, because the requests go to the second one for a
        // while.
        const QString saved = Session().SrvUrl;
        EditSession().SrvUrl = QStringLiteral("http://127.0.0.1:%1/LXSSrv/7.1/TServerMethods1/").arg(big.port());
        QVERIFY(signIn(big, kAdmin, QStringLiteral("admin")));
        as(kAdmin);
        MemTable page;
        PageInfo info;
        // Asks for the second page of the list: the count covers all 400 contracts, while the page
        // itself holds 100.
        QVERIFY(SrvGetPackData(page, client, 1, QStringLiteral("v_aa_pactlist a"), QStringLiteral("*"),
                               QStringLiteral("pactid asc"), 2, QString(), &info));
        QCOMPARE(info.count, 400);
        QCOMPARE(page.recordCount(), 100);
        // Points the requests back to the shared server, so that what runs afterwards does not
        // reach the large one, which ends with this function.
        EditSession().SrvUrl = saved;
        as(kAdmin);

        sqlite3 *db = nullptr;
        // Read-only, as the checks below just count. They go straight to the file, so no
        // operator's scope applies to them.
        QCOMPARE(sqlite3_open_v2(big.dbPath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        auto count = [db](const char *sql) {
            sqlite3_stmt *st = nullptr;
            // -1 stays when the statement cannot be prepared or gives no row, and it fails both
            // tests below: it is neither above 0 nor equal to 0. A misspelt column is thus not
            // taken for a clean result.
            qint64 n = -1;
            if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                n = sqlite3_column_int64(st, 0);
            // Needed on both ways out; on a statement that was not prepared it has no effect.
            sqlite3_finalize(st);
            return n;
        };
        // every kind of record is there
        for (const char *table : {"aa_pactgoods", "aa_pactrefer", "aa_pactcharge", "aa_pactinvoice", "aa_pactproject",
                                  "aa_pactexec", "aa_pactdefinewarn", "aa_pactsale", "aa_pactsaledetail"})
            QVERIFY2(count(qPrintable(QStringLiteral("select count(*) from %1").arg(QLatin1String(table)))) > 0, table);
        // Each statement counts the rows that break a rule, so the expected answer is 0
        // throughout. The 0.005 is half of the last of two decimals: it lets the rounding of
        // summed doubles pass and still catches a difference of 0.01. These checks mean something
        // only because the loop above found rows in every record table.
        const char *const broken[] = {
            // records on the contract's own side, charges within their invoice and contract
            "select count(*) from aa_pactcharge c join aa_pact p on p.pactid = c.pactid where c.billtype <> p.balancetype",
            "select count(*) from aa_pactinvoice i join aa_pact p on p.pactid = i.pactid where i.billtype <> p.balancetype",
            "select count(*) from aa_pactcharge c join aa_pactinvoice i on i.pactinvoiceid = c.pactinvoiceid "
            "where i.pactid <> c.pactid or c.amt > i.invoiceamt + 0.005",
            "select count(*) from v_aa_pactlist where by_t_yskamt > amt + 0.005 or by_t_yfkamt > amt + 0.005 "
            "or by_t_skfpamt > amt + 0.005 or by_t_fkfpamt > amt + 0.005",
            // plans add up to the amount; lines to the amount of a goods contract
            "select count(*) from aa_pact p where billstate <> 0 and abs(p.amt - (select sum(amt) from aa_pactproject "
            "j where j.pactid = p.pactid)) > 0.005",
            "select count(*) from aa_pact p where exists (select 1 from aa_pactgoods g where g.pactid = p.pactid) and "
            "abs(p.amt - (select sum(amt) from aa_pactgoods g where g.pactid = p.pactid)) > 0.005",
            // shipments within their contract lines; links from main to sub-contracts
            "select count(*) from v_aa_pactgoodslist where by_referqty > qty",
            "select count(*) from aa_pactrefer r join aa_pact s on s.pactid = r.pact2id where s.pactflag <> 1",
            "select count(*) from (select tablecode from aa_pact group by tablecode having count(*) > 1)",
        };
        // The statement is its own failure message, so a broken rule shows up as the query that
        // found it.
        for (const char *sql : broken)
            QVERIFY2(count(sql) == 0, sql);
        sqlite3_close(db);
    }
};

QTEST_GUILESS_MAIN(TestDevserverContracts)
#include "test_devserver_contracts.moc"
