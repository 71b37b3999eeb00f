// Shipments on the stand-in server, saved with the bodies the shipment
// editor builds: numbering from series 11, lines tied to their shipment,
// the shipped quantities of the contract lines moving with every insert,
// edit and delete, duplicate numbers, lines of another shipment, and the
// lock of a shipment whose contract is archived.
#include "followups/sale_rules.h"
#include "core/change_capture.h"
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

namespace {

constexpr int kAdmin = 1;
// Given to the server at its start, so the date inside the shipment numbers does not depend on the
// day the test runs.
const char *const kClock = "2026-06-15 10:30:00";

} // namespace

// One server and one contract serve the whole run. The steps of the single test build on each
// other: the shipped quantity of lineA goes from 3 to 4 to 5, so a step moved or left out changes
// the numbers expected after it.
class TestSaleServer : public QObject {
    Q_OBJECT

private:
    DevserverProcess server;
    HttpClient client;
    DevserverSessions sessions;
    int pact = 0;
    int lineA = 0, lineB = 0;   // contract lines of 10 at 2 and 5 at 10

    // Adds a row through the server's generic insert and returns its key, or 0 when the server
    // answers with a message. Callers test for a key above 0.
    int insert(const QString &table, const QString &columns, const QString &values, const QString &key)
    {
        MemTable reload;
        int id = 0;
        const QString msg = SrvInsert1(0, reload, client, table, columns, values, QString(), QString(), key, 0, 0, 0,
                                       table, &id);
        return msg.isEmpty() ? id : 0;
    }

    MemTable read(const QString &view, const QString &condition, const QString &sort)
    {
        MemTable t;
        SrvGetPackData(t, client, 0, view, QStringLiteral("*"), sort, 1, condition);
        return t;
    }

    // Sorted by key, so row 0 is the line saved first. With sale 0 no row matches and the result
    // is an empty table that still has the view's columns, which is how a new shipment gets its
    // line table.
    MemTable lines(int sale)
    {
        return read(QStringLiteral("v_aa_pactsaledetaillist a"), QStringLiteral("pactsaleid=%1").arg(sale),
                    QStringLiteral("pactsaledetailid asc"));
    }

    MemTable shipment(int sale)
    {
        return read(QStringLiteral("v_aa_pactsalelist a"), QStringLiteral("pactsaleid=%1").arg(sale),
                    QStringLiteral("pactsaleid asc"));
    }

    // Reads the quantity back from the contract line's view, so it shows what the server stored
    // and not what the client worked out. A missing line gives -1, which cannot be mistaken for a
    // line with nothing shipped.
    double shipped(int line)
    {
        const MemTable t = read(QStringLiteral("v_aa_pactgoodslist a"), QStringLiteral("pactgoodsid=%1").arg(line),
                                QStringLiteral("pactgoodsid asc"));
        return t.isEmpty() ? -1 : t.floatValue(0, t.findColumn(u"by_referqty"));
    }

    // The presets come first so that the values set here replace them, and the amount comes after
    // quantity and price because it is worked out from both: 3 at 2 gives 6. The contract line in
    // referbillid is the one whose shipped quantity moves.
    static void addLine(MemTable &t, int pactId, int line, int goods, double qty, double price)
    {
        t.append();
        const int row = t.recNo();
        PresetSaleLine(t, row, pactId);
        t.setValue(row, t.findColumn(u"referbillid"), line);
        t.setValue(row, t.findColumn(u"goodsid"), goods);
        t.setValue(row, t.findColumn(u"qty"), qty);
        t.setValue(row, t.findColumn(u"price"), price);
        SaleLineAmount(t, row);
        t.post();
    }

    // Saves like the editor: the header against the stored row, the totals
    // of the lines, the lines' pending changes. Returns the reply's msg and
    // sets `id` for a new shipment.
    QString save(int sale, const SaleHeader &form, const MemTable &lineTable, int *id = nullptr)
    {
        SaleSaveInput in;
        in.isModify = sale > 0 ? 1 : 0;
        in.pactId = pact;
        in.recordId = sale;
        in.form = form;
        // The stored header is read from the server again at each save, so the form is compared
        // with the current row. A new shipment is compared with an empty header.
        in.stored = sale > 0 ? SaleHeaderFromRow(shipment(sale), 0) : SaleHeader();
        const SaleTotals totals = SumSaleLines(lineTable);
        in.totalQty = totals.qty;
        in.totalAmt = totals.amt;
        in.now = QDateTime::currentDateTime();
        in.opId = kAdmin;
        JsonRequest body;
        // The text is not empty, so a body that could not be built fails the callers that expect
        // an empty message for success.
        if (!BuildSaleSaveBody(in, ServerRequestHead(), lineTable, body))
            return QStringLiteral("(not built)");
        const ServerReply reply = PostToServer(client, QStringLiteral("AA_EditMulit/"), body);
        const SaleSaveResult r = ReadSaleSaveReply(reply, in.isModify, sale);
        if (id)
            *id = r.recordId;
        return r.message;
    }

    SaleHeader header(const QString &number)
    {
        SaleHeader h;
        h.billdate = QStringLiteral("2026-06-15");
        h.tablecode = number;
        h.linkman = QStringLiteral("王五");
        return h;
    }

private slots:
    void initTestCase()
    {
        // The server picks its port at the start, so the address can be set only afterwards, and
        // the inserts need the session that the sign-in opens.
        QVERIFY2(server.start(QStringLiteral(DEVSERVER_BIN), {QStringLiteral("--now"), QString::fromLatin1(kClock)}, 120000),
                 qPrintable(server.output()));
        EditSession().SrvUrl = QStringLiteral("http://127.0.0.1:%1/LXSSrv/7.1/TServerMethods1/").arg(server.port());
        QVERIFY(sessions.signIn(client, server, kAdmin, QStringLiteral("admin")));
        sessions.as(kAdmin);
        // The amount of 70 is the sum of the two lines added next: 10 at 2 is 20, and 5 at 10 is
        // 50.
        pact = insert(QStringLiteral("aa_pact"), QStringLiteral("name,tablecode,amt,balancetype,billstate,opid"),
                      QStringLiteral("'发货测试合同','T-SALE-1',70,0,1,1"), QStringLiteral("pactid"));
        QVERIFY(pact > 0);
        lineA = insert(QStringLiteral("aa_pactgoods"), QStringLiteral("pactid,goodsid,qty,price,amt"),
                       QStringLiteral("%1,1,10,2,20").arg(pact), QStringLiteral("pactgoodsid"));
        lineB = insert(QStringLiteral("aa_pactgoods"), QStringLiteral("pactid,goodsid,qty,price,amt"),
                       QStringLiteral("%1,2,5,10,50").arg(pact), QStringLiteral("pactgoodsid"));
        QVERIFY(lineA > 0 && lineB > 0);
    }

    void cleanupTestCase() { server.stop(); }

    void shipmentsAndShippedQuantities()
    {
        sessions.as(kAdmin);
        // new: numbered by the server, the lines tied to it
        MemTable l = lines(0);
        // The table has no rows but must be open with its columns, or addLine could not look them
        // up.
        QVERIFY(l.isOpen());
        addLine(l, pact, lineA, 1, 3, 2);
        addLine(l, pact, lineB, 2, 5, 10);
        int sale = 0;
        QCOMPARE(save(0, header(SaleDefaultNumber), l, &sale), QString());
        QVERIFY(sale > 0);
        MemTable stored = shipment(sale);
        QCOMPARE(stored.recordCount(), 1);
        const QString number = stored.field(u"tablecode").asString();
        // 15 June 2026 is both the server's fixed date and the bill date from header(). The rest
        // of the number is left open, as it depends on the series.
        QVERIFY2(number.startsWith(u"FH-20260615-"), qPrintable(number));
        // 3 and 5 pieces make 8; 3 at 2 plus 5 at 10 make 56.
        QCOMPARE(stored.field(u"totalqty").asFloat(), 8.0);
        QCOMPARE(stored.field(u"totalamt").asFloat(), 56.0);
        QCOMPARE(stored.field(u"billstate").asInteger(), 0);
        QCOMPARE(stored.field(u"by_op").asString().isEmpty(), false);
        QCOMPARE(lines(sale).recordCount(), 2);
        QCOMPARE(shipped(lineA), 3.0);
        QCOMPARE(shipped(lineB), 5.0);

        // modify: one line edited, the other deleted, the header changed
        l = lines(sale);
        // The fields of a loaded table have to be unlocked before setValue. The step below that
        // just deletes a row does without this.
        SetFieldsReadOnly(l, false);
        l.setValue(0, l.findColumn(u"qty"), 4.0);
        SaleLineAmount(l, 0);
        // Row 1 is the line of lineB. Its deletion takes it out of the totals, which leaves 4, and
        // gives its 5 pieces back, so lineB falls to 0 while lineA rises by the difference from 3
        // to 4.
        l.deleteRow(1);
        SaleHeader form = SaleHeaderFromRow(stored, 0);
        // The apostrophe would end a text literal in SQL if it were not escaped on the way, so it
        // has to come back unchanged.
        form.expressno = QStringLiteral("YT'2");
        QCOMPARE(save(sale, form, l), QString());
        stored = shipment(sale);
        QCOMPARE(stored.field(u"expressno").asString(), QStringLiteral("YT'2"));
        QCOMPARE(stored.field(u"tablecode").asString(), number);
        QCOMPARE(stored.field(u"totalqty").asFloat(), 4.0);
        QCOMPARE(shipped(lineA), 4.0);
        QCOMPARE(shipped(lineB), 0.0);

        // an unchanged modify still goes through (its duplicate test matches nothing)
        QCOMPARE(save(sale, SaleHeaderFromRow(stored, 0), lines(sale)), QString());

        // a number already taken names its caption; nothing of the request stays
        MemTable again = lines(0);
        addLine(again, pact, lineA, 1, 1, 2);
        QVERIFY(save(0, header(number), again).startsWith(u"发货单号"));
        // The refused request also held a line of 1 piece. Had that line been kept without its
        // header, this would read 5.
        QCOMPARE(shipped(lineA), 4.0);

        // a line of another shipment is out of reach
        int other = 0;
        // The same line table is sent again: the refused save left its new line pending, so it is
        // now stored under a fresh number and lineA rises from 4 to 5.
        QCOMPARE(save(0, header(SaleDefaultNumber), again, &other), QString());
        QVERIFY(other > 0 && other != sale);
        QVERIFY(shipment(other).field(u"tablecode").asString() != number);
        QCOMPARE(shipped(lineA), 5.0);
        MemTable foreign = lines(other);
        foreign.deleteRow(0);
        SaleHeader touched = SaleHeaderFromRow(shipment(sale), 0);
        touched.m_remark = QStringLiteral("不应保存");
        // The request edits one shipment's header but deletes a line of the other. It has to fail
        // as a whole: the remark stays empty and lineA stays at 5, where a deleted line would give
        // 4.
        QVERIFY(!save(sale, touched, foreign).isEmpty());
        QCOMPARE(shipment(sale).field(u"m_remark").asString(), QString());
        QCOMPARE(shipped(lineA), 5.0);

        // an archived contract locks its shipments
        MemTable none;
        QCOMPARE(SrvUpdate1(0, none, client, QStringLiteral("aa_pact"), QStringLiteral("useflag=1"),
                            QStringLiteral("pactid=%1").arg(pact), QStringLiteral("pactid<0"),
                            QStringLiteral("pactid=%1").arg(pact), QString(), QStringLiteral("pactid")),
                 QString());
        // The update touched the contract alone, so the shipment's state of 1 shows that it
        // follows the contract's archive flag.
        QCOMPARE(shipment(sale).field(u"billstate").asInteger(), 1);
        MemTable locked = lines(sale);
        SetFieldsReadOnly(locked, false);
        // Had this edit been taken, lineA would stand at 10: 9 here and 1 in the other shipment.
        locked.setValue(0, locked.findColumn(u"qty"), 9.0);
        QVERIFY(save(sale, touched, locked).contains(u"已归档"));
        QCOMPARE(shipped(lineA), 5.0);

        // nor can a new shipment be added to it: no row, no shipped quantity
        const int before = read(QStringLiteral("v_aa_pactsalelist a"), QStringLiteral("pactid=%1").arg(pact),
                                QStringLiteral("pactsaleid asc"))
                               .recordCount();
        MemTable added = lines(0);
        addLine(added, pact, lineA, 1, 1, 2);
        int refused = 0;
        QVERIFY(save(0, header(SaleDefaultNumber), added, &refused).contains(u"已归档"));
        // A refused new shipment yields no key. The row count after it is compared too, since a
        // header could be stored without its key reaching the client.
        QCOMPARE(refused, 0);
        QCOMPARE(read(QStringLiteral("v_aa_pactsalelist a"), QStringLiteral("pactid=%1").arg(pact),
                      QStringLiteral("pactsaleid asc"))
                     .recordCount(),
                 before);
        QCOMPARE(shipped(lineA), 5.0);
    }
};

QTEST_GUILESS_MAIN(TestSaleServer)
#include "test_sale_server.moc"
