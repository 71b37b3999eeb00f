// The generic senders over the real HTTP path against the scripted server:
// exact request bodies, the failure matrix, the reloads after insert and
// update, and per-call page counts.
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/json_helpers.h"
#include "core/server_request.h"
#include "platform/data/memtable.h"
#include "platform/net/http_client.h"
#include "tests/support/fake_server.h"
#include "tests/support/temp_app_dir.h"

#include <QTest>

#include <atomic>
#include <thread>

namespace {

// A small data set: columns id (Int32) and name (WideString).
MemTable makeTable(const QList<QPair<int, QString>> &rows)
{
    MemTable t;
    t.setColumns({ColumnDef(QStringLiteral("id"), FieldType::Int32),
                  ColumnDef(QStringLiteral("name"), FieldType::WideString, 50)});
    // Each row is opened by append, filled by column name and finished by post before the next
    // begins. An empty list gives a table with columns and no rows.
    for (const auto &r : rows) {
        t.append();
        t.field(u"id").setInteger(r.first);
        t.field(u"name").setString(r.second);
        t.post();
    }
    t.mergeChangeLog();
    return t;
}

// A table already holding something, to see that a sender empties it.
MemTable staleTable()
{
    // No scripted reply uses the ids 99 and 98, so any row left over after a load, or lost without
    // one, is easy to tell.
    return makeTable({{99, QStringLiteral("stale")}, {98, QStringLiteral("stale2")}});
}

// A new sender needs a case in both runSender and methodOf. Without them runSender would send
// nothing and methodOf would return an empty path.
enum Sender { GetPackData, Insert1, Update1, Delete1, Report };

// Runs one sender on a std::thread (senders run on workers) and returns its text.
QString runSender(Sender s, MemTable &table, HttpClient &client, PageInfo *info = nullptr, int reload = 0,
                  int *newId = nullptr)
{
    // The worker writes this variable by reference; the join before the return makes that sound
    // and the value complete. GetPackData and Report set no text, so for them a null string comes
    // back.
    QString text;
    std::thread worker(WithSessionCopy([&] {
        // The arguments are fixed because goldenRequestBodies_data spells out the bodies they
        // produce; change one and its row must change too. Only the table, the client, the page
        // info, the reload flag and the new id vary between tests.
        switch (s) {
        case GetPackData:
            SrvGetPackData(table, client, 1, QStringLiteral("v_aa_goodslist a"), QStringLiteral("*"),
                           QStringLiteral("goodsid asc"), 2, QStringLiteral("a.name like '%螺丝%'"), info);
            break;
        case Insert1:
            text = SrvInsert1(reload, table, client, QStringLiteral("aa_goods"), QStringLiteral("name,tablecode"),
                              QStringLiteral("'螺丝','G001'"), QStringLiteral("tablecode='G001'"),
                              QStringLiteral("商品编号"), QStringLiteral("goodsid"), 1, 1, 0,
                              QStringLiteral("v_aa_goodslist"), newId);
            break;
        case Update1:
            // Two of the three conditions are the same text, goodsid=7. The goodsid<0 between them
            // is the one that must come out as checkfld in the body.
            text = SrvUpdate1(reload, table, client, QStringLiteral("aa_goods"), QStringLiteral("name='螺母'"),
                              QStringLiteral("goodsid=7"), QStringLiteral("goodsid<0"), QStringLiteral("goodsid=7"),
                              QStringLiteral("v_aa_goodslist"), QStringLiteral("goodsid"));
            break;
        case Delete1:
            text = SrvDelete1(client, QStringLiteral("aa_goods"), QStringLiteral("goodsid in (7,8)"));
            break;
        case Report:
            // The numbers 0, 7, 0 go out as modalflag, reportflag and dateflag. The two null
            // strings are the dates and must be sent as empty texts, not left out.
            SrvReport(table, client, 0, 7, 0, QString(), QString(), QStringLiteral("a.billtype=0"),
                      QStringLiteral("c2"), QStringLiteral("c3"), QStringLiteral("a.billdate desc"));
            break;
        }
    }));
    worker.join();
    return text;
}

// Gives the request path under which replies are scripted and requests are compared. The trailing
// slash is part of the name.
QString methodOf(Sender s)
{
    switch (s) {
    case GetPackData: return QStringLiteral("AA_GetPackData/");
    case Insert1: return QStringLiteral("AA_Insert1/");
    case Update1: return QStringLiteral("AA_Update1/");
    case Delete1: return QStringLiteral("AA_Delete1/");
    case Report: return QStringLiteral("RE_Report/");
    }
    return {};
}

} // namespace

// Needed before Sender can be a column type in addColumn and QFETCH. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(Sender)

class TestGenericSenders : public QObject {
    Q_OBJECT
private slots:
    void init();
    void requestHeadAndHelpers();
    void goldenRequestBodies_data();
    void goldenRequestBodies();
    void queryLoadsTableAndCounts_data();
    void queryLoadsTableAndCounts();
    void queryFailuresLeaveTableClosed_data();
    void queryFailuresLeaveTableClosed();
    void textSendersFailureMatrix_data();
    void textSendersFailureMatrix();
    void insertReloadsTheNewRow_data();
    void insertReloadsTheNewRow();
    void updateReloadsOnlyOnSuccess_data();
    void updateReloadsOnlyOnSuccess();
    void pagedQueriesKeepTheirOwnCounts();
    void postToServerReportsWhy();
    void sessionTokenGoesOnlyToTheServer();

private:
    // The session holds the address of this server. Members are destroyed in reverse order, so
    // declaring the server first lets it outlive the session.
    std::unique_ptr<FakeServer> server;
    std::unique_ptr<TestSession> session;
};

// Qt Test calls this before every test function and again for every data row, so no scripted reply
// or recorded request carries over from one row to the next.
void TestGenericSenders::init()
{
    // The old session is dropped first, because assigning the new server destroys the one it
    // points to.
    session.reset();
    server = std::make_unique<FakeServer>();
    // The numbers 3 and 12 reappear as accountid and opid at the head of each expected body.
    session = std::make_unique<TestSession>(server->url(), 3, 12);
    // These counts are global and outlive a test, so they are put back to zero here.
    DataPage = 0;
    DataCount = 0;
}

void TestGenericSenders::requestHeadAndHelpers()
{
    // Members keep the order in which they were added, and the text "0" stays quoted while the ids
    // are bare numbers. The byte comparisons in the other tests rely on both.
    JsonRequest head = ServerRequestHead();
    QCOMPARE(head.toJson(), QByteArray(R"({"loginflag":"0","accountid":3,"opid":12})"));
    // JsonAddText hands back the same request, so the chained addInt extends head itself and not a
    // copy.
    JsonAddText(head, QStringLiteral("fileflag"), QStringLiteral("1")).addInt(QStringLiteral("n"), 2);
    QCOMPARE(head.toJson(), QByteArray(R"({"loginflag":"0","accountid":3,"opid":12,"fileflag":"1","n":2})"));

    ServerReply reply = ServerReply::parse(R"({"result":[{"msg":""}]})");
    // Freeing resets the reply in place, so a reply that had a valid body counts as invalid
    // afterwards. A null pointer is accepted and ignored.
    FreeJsonValue(&reply);
    QVERIFY(!reply.isValid());
    FreeJsonValue(nullptr);
}

void TestGenericSenders::goldenRequestBodies_data()
{
    QTest::addColumn<Sender>("sender");
    QTest::addColumn<QByteArray>("body");
    // Ends with a comma on purpose: each row appends its own members and the closing brace.
    const QByteArray head = R"({"loginflag":"0","accountid":3,"opid":12,)";
    QTest::newRow("AA_GetPackData") << GetPackData
        << head + R"("flag":1,"tablename":"v_aa_goodslist a","fldname":"*","sort":"goodsid asc","curpage":2,)"
                  R"("condition":"a.name like '%\u87BA\u4E1D%'"})";
    QTest::newRow("AA_Insert1") << Insert1
        << head + R"("tbname":"aa_goods","fldname":"name,tablecode","fldcontent":"'\u87BA\u4E1D','G001'",)"
                  R"("condition":"tablecode='G001'","repeat":"\u5546\u54C1\u7F16\u53F7","tbid":"goodsid",)"
                  R"("billflag":1,"billid":1,"referbillid":0})";
    QTest::newRow("AA_Update1") << Update1
        << head + R"("tbname":"aa_goods","fldcontent":"name='\u87BA\u6BCD'","checkid":"goodsid=7",)"
                  R"("checkfld":"goodsid<0","condition":"goodsid=7"})";
    // This raw string needs the delimiter j because the condition ends in a bracket followed by a
    // quote, which would close a plain raw string too early.
    QTest::newRow("AA_Delete1") << Delete1 << head + R"j("tbname":"aa_goods","condition":"goodsid in (7,8)"})j";
    QTest::newRow("RE_Report") << Report
        << head + R"("modalflag":0,"reportflag":7,"dateflag":0,"startdate":"","enddate":"",)"
                  R"("condition1":"a.billtype=0","condition2":"c2","condition3":"c3","sort":"a.billdate desc"})";
}

void TestGenericSenders::goldenRequestBodies()
{
    QFETCH(Sender, sender);
    QFETCH(QByteArray, body);
    // One reply suits all five senders, since the request is recorded whatever the answer. It has
    // no data set and no new id, and reload stays 0, so exactly one request is expected.
    server->setDefaultReply(FakeReply::json({{"msg", ""}}));
    MemTable table;
    HttpClient client;
    runSender(sender, table, client);
    const QList<FakeRequest> reqs = server->requests();
    QCOMPARE(reqs.size(), 1);
    QCOMPARE(reqs[0].verb, QByteArray("POST"));
    QCOMPARE(reqs[0].method, methodOf(sender));
    QCOMPARE(reqs[0].body, body);
    // The cast matters: where char is signed, a byte above 127 is negative and would pass the
    // comparison without it.
    for (char c : reqs[0].body)
        QVERIFY(uchar(c) < 128);
    QCOMPARE(reqs[0].header("Content-Type"), QByteArray("application/json;UTF-8;"));
}

void TestGenericSenders::queryLoadsTableAndCounts_data()
{
    QTest::addColumn<QJsonValue>("datapage");
    QTest::addColumn<QJsonValue>("datacount");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("count");
    QTest::newRow("numbers") << QJsonValue(3) << QJsonValue(45) << 3 << 45;
    QTest::newRow("texts") << QJsonValue("3") << QJsonValue("45") << 3 << 45;
    // Undefined stands for a member left out of the reply. The two counts are taken together: if
    // either is missing or not a number, both become 0, even when the other is good.
    QTest::newRow("datapage missing") << QJsonValue(QJsonValue::Undefined) << QJsonValue(45) << 0 << 0;
    QTest::newRow("datacount missing") << QJsonValue(3) << QJsonValue(QJsonValue::Undefined) << 0 << 0;
    QTest::newRow("datacount not a number") << QJsonValue(3) << QJsonValue("viele") << 0 << 0;
}

void TestGenericSenders::queryLoadsTableAndCounts()
{
    QFETCH(QJsonValue, datapage);
    QFETCH(QJsonValue, datacount);
    QFETCH(int, page);
    QFETCH(int, count);
    ReplyMembers extra;
    // Only defined values are added, so the server's answer really lacks the member instead of
    // carrying a null.
    if (!datapage.isUndefined())
        extra.append({QStringLiteral("datapage"), datapage});
    if (!datacount.isUndefined())
        extra.append({QStringLiteral("datacount"), datacount});
    server->replyData("AA_GetPackData/", makeTable({{1, QStringLiteral("甲")}, {2, QStringLiteral("乙")}}), extra);
    MemTable table = staleTable();
    // Moves the cursor off the first row, so that recNo() being 0 afterwards shows that the load
    // put it there.
    table.last();
    HttpClient client;
    // No row expects 7, so an expected 0 has to be written by the sender and can't be a leftover.
    PageInfo info{7, 7};
    runSender(GetPackData, table, client, &info);
    QVERIFY(table.isOpen());
    QCOMPARE(table.recordCount(), 2);
    QCOMPARE(table.recNo(), 0);
    QCOMPARE(table.field(u"name").asString(), QStringLiteral("甲"));
    QCOMPARE(info.page, page);
    QCOMPARE(info.count, count);
    // The same counts must also reach the global pair, besides the caller's own PageInfo.
    QCOMPARE(DataPage.load(), page);
    QCOMPARE(DataCount.load(), count);

    // The report carries no counts but loads the same way.
    server->replyData("RE_Report/", makeTable({{5, QStringLiteral("丙")}}));
    MemTable report = staleTable();
    runSender(Report, report, client);
    QVERIFY(report.isOpen());
    QCOMPARE(report.recordCount(), 1);
    QCOMPARE(report.field(u"id").asInteger(), 5);
}

// Builds nine failures for each of the two query senders, 18 rows in all. In the refused rows the
// reply is only a filler, because the request never reaches the scripted server.
void TestGenericSenders::queryFailuresLeaveTableClosed_data()
{
    QTest::addColumn<Sender>("sender");
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<bool>("refused");
    const QString noRows = FakeServer::dataContent(MemTable());
    for (Sender s : {GetPackData, Report}) {
        const char *n = s == GetPackData ? "query" : "report";
        QTest::addRow("%s: refused", n) << s << FakeReply() << true;
        QTest::addRow("%s: HTML 500 page", n) << s << FakeReply::html500() << false;
        QTest::addRow("%s: closed without answer", n) << s << FakeReply::close() << false;
        QTest::addRow("%s: not JSON", n) << s << FakeReply::body("datacontent=abc") << false;
        QTest::addRow("%s: first member an object", n)
            << s << FakeReply::body(R"({"result":{"msg":"","datacontent":"QQ=="}})") << false;
        // This answer does carry datapage 1, yet the test expects page 0: counts are not kept from
        // a reply whose data can't be loaded.
        QTest::addRow("%s: empty datacontent", n)
            << s << FakeReply::json({{"msg", ""}, {"datacontent", ""}, {"datapage", 1}, {"datacount", 0}}) << false;
        QTest::addRow("%s: no datacontent", n) << s << FakeReply::json({{"msg", ""}, {"datapage", 1}}) << false;
        QTest::addRow("%s: datacontent not base64 of a data set", n)
            << s << FakeReply::json({{"msg", ""}, {"datacontent", "bm90IGEgZGF0YSBzZXQ="}, {"datapage", 1}})
            << false;
        QTest::addRow("%s: datacontent a number", n) << s << FakeReply::json({{"datacontent", 5}}) << false;
    }
}

void TestGenericSenders::queryFailuresLeaveTableClosed()
{
    QFETCH(Sender, sender);
    QFETCH(FakeReply, reply);
    QFETCH(bool, refused);
    // Declared out here so that the second session, with its refusing address, lasts until the
    // sender has run. Inside the if it would be gone before the call.
    std::unique_ptr<TestSession> elsewhere;
    if (refused)
        elsewhere = std::make_unique<TestSession>(FakeServer::refusedUrl(), 3, 12);
    else
        server->reply(methodOf(sender), reply);
    // Starts from values other than zero, so the zeros checked below must come from the failing
    // query itself.
    DataPage = 4;
    DataCount = 40;
    MemTable table = staleTable();
    HttpClient client;
    PageInfo info{4, 40};
    runSender(sender, table, client, &info);
    // The table came in open with two rows. After a failure it must be closed and empty, so old
    // rows can't be taken for the answer.
    QVERIFY(!table.isOpen());
    QCOMPARE(table.recordCount(), 0);
    // Only GetPackData is held to the counts, as a report is run without a PageInfo to fill.
    if (sender == GetPackData) {
        QCOMPARE(DataPage.load(), 0);
        QCOMPARE(DataCount.load(), 0);
        QCOMPARE(info.page, 0);
        QCOMPARE(info.count, 0);
    }
}

void TestGenericSenders::textSendersFailureMatrix_data()
{
    QTest::addColumn<Sender>("sender");
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("expected");
    // A null msg and an empty one mean different things here: null asks for the sender's own
    // failure text, empty means the server reported success.
    struct Case {
        const char *name;
        FakeReply reply;
        bool refused;
        QString msg; // null: the sender's own failure text
    };
    // The last case pairs status 500 with a valid body whose first member is called "r": neither
    // the status nor that name matters as long as msg can be read. An empty array or a missing msg
    // counts as a failure.
    const QList<Case> cases = {
        {"refused", FakeReply(), true, QString()},
        {"HTML 500 page", FakeReply::html500(), false, QString()},
        {"closed without answer", FakeReply::close(), false, QString()},
        {"not JSON", FakeReply::body("OK"), false, QString()},
        {"first member an object", FakeReply::body(R"({"result":{"msg":""}})"), false, QString()},
        {"empty array", FakeReply::body(R"({"result":[]})"), false, QString()},
        {"msg missing", FakeReply::json({{"mytbid", "0"}}), false, QString()},
        {"msg empty", FakeReply::json({{"msg", ""}}), false, QStringLiteral("")},
        {"server's reason", FakeReply::json({{"msg", "商品编号重复！"}}), false, QStringLiteral("商品编号重复！")},
        {"msg as number", FakeReply::json({{"msg", 0}}), false, QStringLiteral("0")},
        {"JSON 500 with msg", FakeReply::body(R"({"r":[{"msg":""}]})", 500), false, QStringLiteral("")},
    };
    // Crosses three senders with eleven cases, 33 rows. Delete1 has a failure text of its own; the
    // other two share one.
    for (Sender s : {Insert1, Update1, Delete1}) {
        const QString fallback = s == Delete1 ? QStringLiteral("删除失败！") : QStringLiteral("保存失败！");
        for (const Case &c : cases)
            QTest::addRow("%s: %s", qPrintable(methodOf(s)), c.name)
                << s << c.reply << c.refused << (c.msg.isNull() ? fallback : c.msg);
    }
}

void TestGenericSenders::textSendersFailureMatrix()
{
    QFETCH(Sender, sender);
    QFETCH(FakeReply, reply);
    QFETCH(bool, refused);
    QFETCH(QString, expected);
    std::unique_ptr<TestSession> elsewhere;
    if (refused)
        elsewhere = std::make_unique<TestSession>(FakeServer::refusedUrl(), 3, 12);
    else
        server->reply(methodOf(sender), reply);
    MemTable table;
    HttpClient client;
    const QString text = runSender(sender, table, client);
    QCOMPARE(text, expected);
    // A null and an empty QString compare equal, so the check above can't tell them apart. Success
    // must be an empty text that is not null.
    QCOMPARE(text.isNull(), false);
}

void TestGenericSenders::insertReloadsTheNewRow_data()
{
    QTest::addColumn<int>("reload");
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("newId");
    QTest::addColumn<bool>("reloads");
    QTest::newRow("id as text") << 1 << FakeReply::json({{"msg", ""}, {"mytbid", "57"}}) << "" << 57 << true;
    QTest::newRow("id as number") << 1 << FakeReply::json({{"msg", ""}, {"mytbid", 57}}) << "" << 57 << true;
    // For an insert the id decides about the reload, not the message: a text together with a
    // positive id still fetches the row. An update behaves differently and reloads only when msg
    // is empty.
    QTest::newRow("reason and id: reload all the same")
        << 1 << FakeReply::json({{"msg", "已保存，编号已调整"}, {"mytbid", "57"}}) << "已保存，编号已调整" << 57 << true;
    QTest::newRow("no reload asked") << 0 << FakeReply::json({{"msg", ""}, {"mytbid", "57"}}) << "" << 57 << false;
    // Zero and negative ids are handed to the caller as they came but start no reload; only a
    // positive id does.
    QTest::newRow("id 0") << 1 << FakeReply::json({{"msg", ""}, {"mytbid", "0"}}) << "" << 0 << false;
    QTest::newRow("id negative") << 1 << FakeReply::json({{"msg", ""}, {"mytbid", -4}}) << "" << -4 << false;
    // An id that can't be read becomes 0, and the server's message is still returned instead of
    // the failure text.
    QTest::newRow("id not a number keeps msg")
        << 1 << FakeReply::json({{"msg", "编号重复"}, {"mytbid", "abc"}}) << "编号重复" << 0 << false;
    QTest::newRow("id missing") << 1 << FakeReply::json({{"msg", ""}}) << "" << 0 << false;
    // Without msg the whole answer counts as failed, so the id 57 in it is ignored and the caller
    // gets 0.
    QTest::newRow("msg missing") << 1 << FakeReply::json({{"mytbid", "57"}}) << "保存失败！" << 0 << false;
    QTest::newRow("HTML page") << 1 << FakeReply::html500() << "保存失败！" << 0 << false;
}

void TestGenericSenders::insertReloadsTheNewRow()
{
    QFETCH(int, reload);
    QFETCH(FakeReply, reply);
    QFETCH(QString, result);
    QFETCH(int, newId);
    QFETCH(bool, reloads);
    server->reply("AA_Insert1/", reply);
    // The reload answer is scripted for every row, even those that expect no reload. An unwanted
    // reload would then succeed and show up as a second request and a changed table.
    server->replyData("AA_GetPackData/", makeTable({{57, QStringLiteral("新行")}}),
                      {{QStringLiteral("datapage"), 1}, {QStringLiteral("datacount"), 1}});
    MemTable table = staleTable();
    const int cursor = table.recNo();
    HttpClient client;
    // No row expects -99, so the sender has to write the id on every path, failures included.
    int id = -99;
    QCOMPARE(runSender(Insert1, table, client, nullptr, reload, &id), result);
    QCOMPARE(id, newId);
    const QList<FakeRequest> reqs = server->requests();
    if (!reloads) {
        QCOMPARE(reqs.size(), 1);
        // The caller's table is not touched.
        QVERIFY(table.isOpen());
        QCOMPARE(table.recordCount(), 2);
        QCOMPARE(table.recNo(), cursor);
        // Reads row 0 directly, without moving the cursor that was just compared.
        QCOMPARE(table.intValue(0, table.findColumn(u"id")), 99);
        return;
    }
    QCOMPARE(reqs.size(), 2);
    QCOMPARE(reqs[1].method, QStringLiteral("AA_GetPackData/"));
    // The reload builds its condition from the id column and the new id, goodsid and 57. It asks
    // for page 1 with flag 0, where the plain query above sends flag 1.
    QCOMPARE(reqs[1].body, QByteArray(R"({"loginflag":"0","accountid":3,"opid":12,"flag":0,)"
                                      R"("tablename":"v_aa_goodslist","fldname":"*","sort":"goodsid asc",)"
                                      R"("curpage":1,"condition":"goodsid=57"})"));
    QCOMPARE(table.recordCount(), 1);
    QCOMPARE(table.field(u"id").asInteger(), 57);
    QCOMPARE(table.field(u"name").asString(), QStringLiteral("新行"));
}

void TestGenericSenders::updateReloadsOnlyOnSuccess_data()
{
    QTest::addColumn<int>("reload");
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("reloads");
    QTest::newRow("saved") << 1 << FakeReply::json({{"msg", ""}}) << "" << true;
    QTest::newRow("saved, no reload asked") << 0 << FakeReply::json({{"msg", ""}}) << "" << false;
    // Any text in msg counts as a refusal here: it goes back to the caller unchanged and the row
    // is not fetched again.
    QTest::newRow("refused by the server") << 1 << FakeReply::json({{"msg", "名称重复！"}}) << "名称重复！" << false;
    QTest::newRow("msg missing") << 1 << FakeReply::json({{"tbid", 7}}) << "保存失败！" << false;
    QTest::newRow("connection dropped") << 1 << FakeReply::close() << "保存失败！" << false;
}

void TestGenericSenders::updateReloadsOnlyOnSuccess()
{
    QFETCH(int, reload);
    QFETCH(FakeReply, reply);
    QFETCH(QString, result);
    QFETCH(bool, reloads);
    server->reply("AA_Update1/", reply);
    server->replyData("AA_GetPackData/", makeTable({{7, QStringLiteral("螺母")}}));
    MemTable table = staleTable();
    HttpClient client;
    QCOMPARE(runSender(Update1, table, client, nullptr, reload), result);
    const QList<FakeRequest> reqs = server->requests();
    // The second request is the reload. If none is due, the caller's two stale rows must still be
    // there.
    QCOMPARE(reqs.size(), reloads ? 2 : 1);
    if (!reloads) {
        QCOMPARE(table.recordCount(), 2);
        return;
    }
    // An update gets no id from the server, so the reload finds the row by the goodsid=7 the
    // caller passed in.
    QCOMPARE(reqs[1].body, QByteArray(R"({"loginflag":"0","accountid":3,"opid":12,"flag":0,)"
                                      R"("tablename":"v_aa_goodslist","fldname":"*","sort":"goodsid asc",)"
                                      R"("curpage":1,"condition":"goodsid=7"})"));
    QCOMPARE(table.recordCount(), 1);
    QCOMPARE(table.field(u"name").asString(), QStringLiteral("螺母"));
}

// Windows querying at the same time each get the counts of their own answer.
void TestGenericSenders::pagedQueriesKeepTheirOwnCounts()
{
    // Four threads with six queries each use up exactly these 24 answers, so the number must stay
    // divisible by four.
    const int answers = 24;
    for (int i = 1; i <= answers; ++i) {
        ReplyMembers m{{QStringLiteral("msg"), QString()},
                       {QStringLiteral("datacontent"), FakeServer::dataContent(makeTable({{i, QString::number(i)}}))},
                       {QStringLiteral("datapage"), i},
                       {QStringLiteral("datacount"), i * 10}};
        // The delays are uneven, 37 then 14 then 51 for the first three, so a later answer can
        // overtake an earlier one. Answer i carries id i, page i and count 10 * i, which lets a
        // thread recognise its own.
        server->reply("AA_GetPackData/", FakeReply::json(m).delayed((i * 37) % 60));
    }
    std::atomic<int> mismatches{0};
    std::atomic<int> loaded{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Session() is evaluated here, on the thread that starts the workers; each worker then
        // installs its copy. The counters are captured by reference and outlive the threads
        // because of the joins below.
        threads.emplace_back([&, copy = Session()] {
            SessionCopyScope session(copy);
            HttpClient client;
            for (int k = 0; k < answers / 4; ++k) {
                MemTable table;
                PageInfo info;
                // A failed query is skipped and not counted, so it shows up as a shortfall in
                // loaded.
                if (!SrvGetPackData(table, client, 1, QStringLiteral("v_aa_goodslist a"), QStringLiteral("*"),
                                    QStringLiteral("goodsid asc"), 1, QStringLiteral("1=1"), &info))
                    continue;
                ++loaded;
                const int n = int(table.field(u"id").asInteger());
                // Compares with the PageInfo of this call, not with DataPage and DataCount, which
                // the other threads overwrite meanwhile. Differences are counted because a
                // QCOMPARE in here would only leave the lambda, not the test.
                if (info.page != n || info.count != n * 10)
                    ++mismatches;
            }
        });
    }
    for (auto &th : threads)
        th.join();
    // Checked first, since zero mismatches would mean nothing if no query had loaded.
    QCOMPARE(loaded.load(), answers);
    QCOMPARE(mismatches.load(), 0);
}

void TestGenericSenders::postToServerReportsWhy()
{
    HttpClient client;
    server->reply("XT_Warn/", FakeReply::html500());
    ServerReply bad = PostToServer(client, QStringLiteral("XT_Warn/"), ServerRequestHead());
    QVERIFY(!bad.isValid());
    QVERIFY(!bad.errorText().isEmpty());

    // Created only now, so the first post still reaches the scripted server and just the second
    // one is refused.
    TestSession elsewhere(FakeServer::refusedUrl(), 3, 12);
    ServerReply refused = PostToServer(client, QStringLiteral("XT_Warn/"), ServerRequestHead());
    QVERIFY(!refused.isValid());
    QCOMPARE(refused.errorText(), QStringLiteral("Connection refused"));
}

void TestGenericSenders::sessionTokenGoesOnlyToTheServer()
{
    HttpClient client;
    server->replyAlways("XT_Warn/", FakeReply::json({{"msg", ""}}));
    server->replyAlways("elsewhere/", FakeReply::json({{"msg", ""}}));
    // No check stands between setting the token and restoring it, so a failing one can't return
    // early and leave the test token in the session.
    const QString saved = RequestSession().SessionToken;
    EditSession().SessionToken = QStringLiteral("0123abcd");
    PostToServer(client, QStringLiteral("XT_Warn/"), ServerRequestHead());
    // This address lies on the same server. It is the call used, PostToUrl instead of
    // PostToServer, that keeps the token out of the request, not the host.
    PostToUrl(client, RequestSession().SrvUrl + QStringLiteral("elsewhere/"), ServerRequestHead());
    // With an empty token the next post must carry no token value in its header, which also shows
    // that nothing stuck to the client from the first one.
    EditSession().SessionToken.clear();
    PostToServer(client, QStringLiteral("XT_Warn/"), ServerRequestHead());
    EditSession().SessionToken = saved;

    const QList<FakeRequest> warn = server->requests("XT_Warn/");
    QCOMPARE(warn.size(), 2);
    QCOMPARE(warn[0].header(SessionTokenHeader), QByteArray("0123abcd"));
    QVERIFY(warn[1].header(SessionTokenHeader).isEmpty());
    // the body stays as it was: the token is never a member of it
    QCOMPARE(warn[0].body, warn[1].body);
    // another address and the caller's own client never get it
    QVERIFY(server->requests("elsewhere/").value(0).header(SessionTokenHeader).isEmpty());
    // The token may go into the single request only: if it were set on the shared client, later
    // calls to other addresses would send it along.
    QVERIFY(client.header(SessionTokenHeader).isEmpty());
}

QTEST_GUILESS_MAIN(TestGenericSenders)
#include "test_generic_senders.moc"
