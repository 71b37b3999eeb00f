// "RE_Report/" of the stand-in server for the summary, node, record and
// shipment statistics: the flags answer the columns the windows read,
// computed from the demonstration data, and keep the operator's scope.
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/pact_rates.h"
#include "platform/data/memtable.h"
#include "platform/net/http_client.h"
#include "statistics/tj6_pivot.h"
#include "tests/support/devserver_session.h"
#include "tests/support/devserver_process.h"

#include <QtTest>
#include <sqlite3.h>

namespace {

// Asks a started server process for statistics reports and compares the answers with SQL run
// directly on its database file. The test case signs in two operators once, and report() then
// sends each request as whichever operator was selected last through the sessions object. The
// administrator is the resting state between tests, so a test that switches must switch back.
// Expected figures come from scalar() at run time instead of being written down, and the server
// clock is pinned by its start argument.
constexpr int kAdmin = 1;
constexpr int kZhang = 2;  // sees only his own contracts
const char *const kClock = "2026-06-15 10:30:00";

// A number read straight from the demonstration database.
double scalar(const QString &dbPath, const QString &sql)
{
    sqlite3 *db = nullptr;
    // Stays -1 when the file, the statement or the first row cannot be had; no count(*) can equal
    // that, so a count comparison fails visibly.
    double v = -1;
    if (sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            v = sqlite3_column_double(st, 0);
        // Finalizing comes before closing, because sqlite3_close refuses a connection that still
        // has statements. A null statement is accepted here.
        sqlite3_finalize(st);
    }
    // Runs after a failed open too, since SQLite usually hands out a handle even then.
    sqlite3_close(db);
    return v;
}

} // namespace

class TestStatReportDevserver : public QObject {
    Q_OBJECT

    DevserverProcess server;
    HttpClient client;
    DevserverSessions sessions;

    MemTable report(int flag, const QString &condition, const QString &sort = QString())
    {
        // Each call builds a fresh request, so no condition or sort carries over from an earlier
        // report.
        ReportRequest r;
        r.reportflag = flag;
        r.condition1 = condition;
        r.sort = sort;
        MemTable t;
        // QVERIFY2 leaves its function with a bare return, which would not compile in one that
        // returns a MemTable; the lambda gives it a void function. A failure is therefore
        // recorded, but report() goes on and returns the table as it stands.
        [&] { QVERIFY2(SrvReport(r, t, client), qPrintable(QStringLiteral("flag %1").arg(flag))); }();
        return t;
    }

    double columnSum(MemTable &t, const char *name)
    {
        // The column is looked up once and the rows are read by index, so the table's cursor is
        // not moved by this code.
        const int c = t.findColumn(QString::fromLatin1(name));
        double s = 0;
        for (int r = 0; r < t.recordCount(); ++r)
            s += t.floatValue(r, c);
        return s;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(server.start(QStringLiteral(DEVSERVER_BIN), {QStringLiteral("--now"), QString::fromLatin1(kClock)}, 120000),
                 qPrintable(server.output()));
        // The port is known after the start, and the address has to be set before the sign-ins
        // below use it.
        EditSession().SrvUrl = QStringLiteral("http://127.0.0.1:%1/LXSSrv/7.1/TServerMethods1/").arg(server.port());
        QVERIFY(sessions.signIn(client, server, kAdmin, QStringLiteral("admin")));
        QVERIFY(sessions.signIn(client, server, kZhang, QStringLiteral("张伟")));
        // Tests that do not choose an operator, such as records() and shipments(), rely on this
        // one.
        sessions.as(kAdmin);
    }
    void cleanupTestCase() { server.stop(); }

    void summaries_data()
    {
        QTest::addColumn<int>("flag");
        QTest::addColumn<QString>("keyColumn");
        // Builds 16 flags, 20 to 23 up to 50 to 53. The last digit picks the key column: 42 is
        // base 40 plus 2, hence pacttypeid.
        for (int t = 0; t < 4; ++t) {
            static const char *keys[] = {"salesmanid", "departmentid", "pacttypeid", "itemtypeid"};
            for (int base : {20, 30, 40, 50})
                QTest::addRow("flag %d", base + t) << base + t << QString::fromLatin1(keys[t]);
        }
    }

    // Every flag groups the filtered contracts: the counts and amounts add up
    // to those of the contracts, and group 0 holds those without a key.
    void summaries()
    {
        QFETCH(int, flag);
        QFETCH(QString, keyColumn);
        sessions.as(kAdmin);
        MemTable t = report(flag, QStringLiteral(" 1=1 and a.balancetype=0"));
        QVERIFY(t.recordCount() > 0);
        for (const char *c : {"by_t_id", "by_t_name", "by_t_cnt", "by_t_amt", "by_t_skfpamt", "by_t_yskamt",
                              "by_t_wskamt", "by_t_fkfpamt", "by_t_yfkamt", "by_t_wfkamt", "by_t_wskrate",
                              "by_t_wfkrate", "by_h_wskrate"})
            QVERIFY2(t.hasField(QString::fromLatin1(c)), c);
        const QString db = server.dbPath();
        // Summing the groups catches a contract that is dropped or counted in two groups.
        QCOMPARE(columnSum(t, "by_t_cnt"), scalar(db, QStringLiteral("select count(*) from aa_pact where balancetype=0")));
        // Rounded to whole units, because adding the same doubles in another order can differ in
        // the last digits.
        QCOMPARE(qRound64(columnSum(t, "by_t_amt")),
                 qRound64(scalar(db, QStringLiteral("select sum(amt) from aa_pact where balancetype=0"))));
        const int none = t.find(t.findColumn(u"by_t_id"), 0);
        const double without = scalar(db, QStringLiteral("select count(*) from aa_pact where balancetype=0 and %1 is null")
                                              .arg(keyColumn));
        // A group 0 is expected just when some contract has a null key; otherwise there is no such
        // row to read.
        if (without > 0)
            QCOMPARE(t.floatValue(none, t.findColumn(u"by_t_cnt")), without);
        // the rates are computed on the answer without an error
        CalcPactRates(1, t);
        if (flag >= 30) {
            // the pivot fields: two per node, their counts add up per row
            QStringList fields;
            for (const ColumnDef &c : t.columns())
                fields << c.name;
            int pivots = 0;
            // The by_h_ rate columns have to be excluded by name, since SplitPivotField also
            // accepts by_h_wskrate as a node with a measure.
            for (const QString &f : fields)
                pivots += SplitPivotField(f) && !f.startsWith(u"by_h_") ? 1 : 0;
            QVERIFY(pivots >= 2);
            // An odd number would mean that a node came with one of its two figures.
            QCOMPARE(pivots % 2, 0);
            for (int r = 0; r < t.recordCount(); ++r) {
                qint64 n = 0;
                for (const QString &f : fields)
                    if (f.endsWith(QStringLiteral("_数量_")))
                        n += t.intValue(r, t.findColumn(f));
                // Each contract must fall under exactly one node: a row with by_t_cnt 5 needs node
                // counts that add up to 5.
                QCOMPARE(n, t.intValue(r, t.findColumn(u"by_t_cnt")));
            }
        }
    }

    // An answer without rows keeps its columns.
    void emptySummary()
    {
        // The condition is chosen to match no contract, while flag 31 is one of the flags with
        // pivot fields.
        MemTable t = report(31, QStringLiteral(" 1=1 and a.pactid<0"));
        QCOMPARE(t.recordCount(), 0);
        QVERIFY(t.hasField(u"by_h_wfkrate"));
    }

    // An operator who sees only his own contracts gets only their sums.
    void summariesKeepScope()
    {
        sessions.as(kZhang);
        MemTable t = report(21, QStringLiteral(" 1=1"));
        // Switched back before the comparison, because a failing QCOMPARE returns at once and
        // would leave the later tests running as the restricted operator.
        sessions.as(kAdmin);
        QCOMPARE(columnSum(t, "by_t_cnt"),
                 scalar(server.dbPath(), QStringLiteral("select count(*) from aa_pact where opid=2 and salesmanid=2 and "
                                                        "departmentid=2")));
    }

    void records_data()
    {
        // The table is the one whose rows the flag lists, one answer row per record.
        QTest::addColumn<int>("flag");
        QTest::addColumn<QString>("table");
        QTest::newRow("execution") << 8 << "aa_pactexec";
        QTest::newRow("reminders") << 4 << "aa_pactdefinewarn";
    }

    // Record statistics accept the currency and done-flag pieces of their
    // where clause and group fields for every statistic type.
    void records()
    {
        QFETCH(int, flag);
        QFETCH(QString, table);
        MemTable t = report(flag, QStringLiteral(" 1=1 and (a.chargecurrencyid=1 or b.chargecurrencyid=1) and b.useflag=0"),
                            QStringLiteral("a.tablecode asc,b.tablecode asc"));
        for (const char *c : {"by_d_billdate", "by_d_agent", "tablecode", "name", "by_jcompany", "by_ycompany"})
            QVERIFY2(t.hasField(QString::fromLatin1(c)), c);
        MemTable all = report(flag, QStringLiteral(" 1=1"));
        // Without a filter the administrator must get every record, so joining the contract may
        // neither lose nor repeat one.
        QCOMPARE(double(all.recordCount()), scalar(server.dbPath(), QStringLiteral("select count(*) from %1").arg(table)));
        QVERIFY(t.recordCount() <= all.recordCount());
    }

    // Shipment lines with their shipment and contract; the product pieces
    // filter the line.
    void shipments()
    {
        MemTable all = report(9, QStringLiteral(" 1=1"), QStringLiteral("a.tablecode asc,b.tablecode asc"));
        QCOMPARE(double(all.recordCount()), scalar(server.dbPath(), QStringLiteral("select count(*) from aa_pactsaledetail")));
        QVERIFY(all.recordCount() > 0);
        for (const char *c : {"by_m_billdate", "by_m_billym1", "by_m_op", "by_d_goodsno", "by_d_goodsname",
                              "by_d_qty", "by_d_amt", "by_m_billsource", "tablecode", "by_jcompany"})
            QVERIFY2(all.hasField(QString::fromLatin1(c)), c);
        // Taking the number from the first line makes sure that the filter below has at least one
        // line to find.
        const QString no = all.text(0, all.findColumn(u"by_d_goodsno"));
        MemTable one = report(9, QStringLiteral(" 1=1 and c.by_goodsno like '%") + no
                                     + QStringLiteral("%' and (c.by_goodsname like '%%' or c.by_goodsnamecode like '%%')"));
        QVERIFY(one.recordCount() > 0);
        QVERIFY(one.recordCount() <= all.recordCount());
        // The brackets turn the first inner percent sign into a literal character, and the
        // operator id -1 narrows the filter further; the columns must still arrive.
        MemTable none = report(9, QStringLiteral(" 1=1 and c.gsn like '%[%]nothing%' and b.opid=-1"));
        QCOMPARE(none.recordCount(), 0);
        QVERIFY(none.hasField(u"by_d_qty"));
    }
};

QTEST_MAIN(TestStatReportDevserver)
#include "test_stat_report_devserver.moc"
