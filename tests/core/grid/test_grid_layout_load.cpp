// Layout loads: the operator's rows from the server, else the local
// defaults; the order of shown and hidden rows; one result per load.
#include "layout_fixture.h"

#include "core/grid_layout.h"
#include "platform/net/http_client.h"
#include "tests/support/fake_server.h"
#include "tests/support/temp_app_dir.h"
#include "tests/support/test_paths.h"

#include <QLabel>
#include <QtConcurrent>
#include <QtTest>

namespace {

// The conditions expected further down spell this name out as a literal, so a change here has to
// be made there too.
const QString Main = QStringLiteral("合同目录主项");

// The lines are not in column order, and two are hidden. For the main layout this gives pactname,
// pactno when only shown rows are asked for, and amount, memo, pactname, pactno for all. The last
// line belongs to another layout and must stay out of both lists.
std::vector<LayoutLine> localLines()
{
    return {
        {Main, "pactno", "合同编号", 2, true},
        {Main, "pactname", "合同名称", 1, true},
        {Main, "memo", "备注", 3, false},
        {Main, "amount", "金额", 0, false},
        {QStringLiteral("产品目录主项"), "goodsname", "产品名称", 0, true},
    };
}

// Keeps the order of the rows, so a comparison with this list checks the sorting as well as the
// content.
QStringList fieldsOf(const std::vector<GridLayoutRow> &rows)
{
    QStringList out;
    for (const GridLayoutRow &r : rows)
        out << r.s_truecolname;
    return out;
}

} // namespace

class TestGridLayoutLoad : public QObject {
    Q_OBJECT
private slots:
    void init();
    void operatorRowsOrDefaults_data();
    void operatorRowsOrDefaults();
    void localOrder_data();
    void localOrder();
    void nameWithQuoteStaysAValue();
    void labelLayoutFallsBackToAllLocalRows();
    void simultaneousLoadsKeepTheirRows();
    void missingLocalDatabaseGivesNoRows();

private:
    // Held by pointer so that init() can end one folder and start another between tests.
    std::unique_ptr<TempAppDir> m_dir;
};

// Qt Test calls this before each test function and each data row, so a test may rewrite or delete
// the local database without affecting the next.
void TestGridLayoutLoad::init()
{
    m_dir.reset();      // the previous folder gives AppPath back first
    // Assigning without the reset above would create the new folder while the old one still
    // existed, and the old one's destructor would run last.
    m_dir = std::make_unique<TempAppDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY2(writeLocalLayouts(localLines()), qPrintable(QStringLiteral("local layout database not written: ") + MissingTestPathsHint()));
}

void TestGridLayoutLoad::operatorRowsOrDefaults_data()
{
    QTest::addColumn<int>("serverRows");        // -1: the server fails
    QTest::addColumn<bool>("shownOnly");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("sort");

    // The 7 is the staff id the test passes to its session; the two have to agree.
    const QString cond = QStringLiteral("staffid=7 and gridname='合同目录主项'");
    QTest::newRow("operator rows, shown only") << 2 << true << "自定义配置" << QStringList{"s1", "s2"}
                                               << cond + " and m_showflag=1" << "m_colno asc";
    QTest::newRow("operator rows, all") << 2 << false << "自定义配置" << QStringList{"s1", "s2"} << cond
                                        << "m_showflag desc,m_colno asc";
    // An empty answer from the server counts as no layout of the operator's own, and the local
    // rows take over.
    QTest::newRow("no operator rows, shown only") << 0 << true << "默认配置" << QStringList{"pactname", "pactno"}
                                                  << cond + " and m_showflag=1" << "m_colno asc";
    // The condition and sort are what was sent to the server. The rows come from the local
    // database, where amount (0) and memo (3) are the hidden ones, followed by pactname (1) and
    // pactno (2).
    QTest::newRow("no operator rows, all: hidden first") << 0 << false << "默认配置"
                                                         << QStringList{"amount", "memo", "pactname", "pactno"} << cond
                                                         << "m_showflag desc,m_colno asc";
    // A failed request ends like an empty answer: the same local rows and the same source text.
    QTest::newRow("server fails") << -1 << true << "默认配置" << QStringList{"pactname", "pactno"}
                                  << cond + " and m_showflag=1" << "m_colno asc";
}

// The server's fields are named s1, s2, which no local line uses, so the field list alone shows
// where the rows came from.
void TestGridLayoutLoad::operatorRowsOrDefaults()
{
    QFETCH(int, serverRows);
    QFETCH(bool, shownOnly);
    QFETCH(QString, source);
    QFETCH(QStringList, fields);
    QFETCH(QString, condition);
    QFETCH(QString, sort);

    FakeServer server;
    TestSession session(server.url(), 1, 7);
    // An error page in place of data; the load must still return normally.
    if (serverRows < 0) {
        server.reply(QStringLiteral("AA_GetPackData/"), FakeReply::html500());
    } else {
        std::vector<LayoutLine> lines;
        for (int i = 1; i <= serverRows; ++i)
            lines.push_back({Main, QStringLiteral("s%1").arg(i), QStringLiteral("服务%1").arg(i), i, true});
        MemTable t;
        serverLayoutTable(t, lines, 7);
        server.replyData(QStringLiteral("AA_GetPackData/"), t, {{"datapage", 1}, {"datacount", serverRows}});
    }
    HttpClient client;
    const GridCfgResult r = LoadGridCfg(Main, shownOnly, client);
    QCOMPARE(r.source, source);
    QCOMPARE(fieldsOf(r.rows), fields);
    // One request in each case, so neither the failure nor the empty answer causes a second try.
    QCOMPARE(server.requestCount(), 1);
    const FakeRequest req = server.lastRequest();
    QCOMPARE(req.text("tablename"), QStringLiteral("aa_stafflvcfg"));
    QCOMPARE(req.text("fldname"), QStringLiteral("*"));
    QCOMPARE(req.text("condition"), condition);
    QCOMPARE(req.text("sort"), sort);
    QCOMPARE(req.text("flag"), QStringLiteral("0"));
    QCOMPARE(req.text("curpage"), QStringLiteral("1"));
    // front() needs at least one row, and only rows from the server carry the operator's id in
    // this test.
    if (serverRows > 0)
        QCOMPARE(r.rows.front().staffid, 7);
}

void TestGridLayoutLoad::localOrder_data()
{
    // Shown rows are ordered by column number alone. With all rows the hidden group comes first,
    // and the column number orders each group.
    QTest::addColumn<bool>("shownOnly");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("shown only, by column number") << true << QStringList{"pactname", "pactno"};
    QTest::newRow("all, hidden first") << false << QStringList{"amount", "memo", "pactname", "pactno"};
}

void TestGridLayoutLoad::localOrder()
{
    QFETCH(bool, shownOnly);
    QFETCH(QStringList, fields);
    // Reads the local database directly, with no client, server or test session involved.
    const std::vector<GridLayoutRow> rows = LoadLocalGridCfg(Main, shownOnly);
    QCOMPARE(fieldsOf(rows), fields);
    // The database also holds a line of the product layout, which must not get in.
    for (const GridLayoutRow &r : rows)
        QCOMPARE(r.gridname, Main);
}

void TestGridLayoutLoad::nameWithQuoteStaysAValue()
{
    // Replaces the lines written by init() with one layout whose name contains quotes.
    QVERIFY(writeLocalLayouts({{QStringLiteral("a' or '1'='1"), "x", "甲", 0, true}}));
    FakeServer server;
    TestSession session(server.url(), 1, 3);
    MemTable empty;
    serverLayoutTable(empty, {}, 3);
    server.replyData(QStringLiteral("AA_GetPackData/"), empty, {{"datapage", 1}, {"datacount", 0}});
    HttpClient client;
    const GridCfgResult r = LoadGridCfg(QStringLiteral("a' or '1'='1"), true, client);
    // Each quote inside the name is doubled, so the whole name stays one text value: a' becomes
    // a'' and '1' becomes ''1''.
    QCOMPARE(server.lastRequest().text("condition"),
             QStringLiteral("staffid=3 and gridname='a'' or ''1''=''1' and m_showflag=1"));
    // The local lookup finds the layout under its exact name, quotes included.
    QCOMPARE(fieldsOf(r.rows), QStringList{"x"});
    // the injected text matches no other layout locally either
    QVERIFY(LoadLocalGridCfg(QStringLiteral("x' or '1'='1"), false).empty());
}

void TestGridLayoutLoad::labelLayoutFallsBackToAllLocalRows()
{
    FakeServer server;
    TestSession session(server.url(), 1, 7);
    server.reply(QStringLiteral("AA_GetPackData/"), FakeReply::html500());
    HttpClient client;
    const std::vector<GridLayoutRow> rows = LoadLabelCfg(Main, client);
    // The request asked for shown rows only, yet the fallback also brings the hidden amount and
    // memo.
    QCOMPARE(fieldsOf(rows), (QStringList{"amount", "memo", "pactname", "pactno"}));
    QCOMPARE(server.lastRequest().text("condition"), QStringLiteral("staffid=7 and gridname='合同目录主项' and m_showflag=1"));
    QCOMPARE(server.lastRequest().text("sort"), QStringLiteral("m_colno asc"));

    // with operator rows only those (shown) rows count
    MemTable t;
    serverLayoutTable(t, {{Main, "pactno", "编号", 0, true}}, 7);
    server.replyData(QStringLiteral("AA_GetPackData/"), t, {{"datapage", 1}, {"datacount", 1}});
    const std::vector<GridLayoutRow> own = LoadLabelCfg(Main, client);
    QCOMPARE(fieldsOf(own), QStringList{"pactno"});
    // The search text carries the full-width colon of the label on the form, and the caption comes
    // back with one as well. The same text without the colon finds nothing.
    QCOMPARE(LabelCaption(own, QStringLiteral("系统编号：")), QStringLiteral("编号："));
    QCOMPARE(LabelCaption(own, QStringLiteral("系统编号")), QString());
    // As a column caption the name has no colon.
    QCOMPARE(GridCfgCaption(own.front()), QStringLiteral("编号"));
}

void TestGridLayoutLoad::simultaneousLoadsKeepTheirRows()
{
    // every load falls back to the local rows; two windows loading at once
    // must each get their own layout
    FakeServer server;
    TestSession session(server.url(), 1, 7);
    MemTable empty;
    serverLayoutTable(empty, {}, 7);
    // The same answer serves all sixteen requests, whatever order the threads send them in.
    server.replyAlways(QStringLiteral("AA_GetPackData/"),
                       FakeReply::body(FakeReply::envelope({{"msg", ""}, {"datacontent", FakeServer::dataContent(empty)},
                                                            {"datapage", 1}, {"datacount", 0}})));
    // The two names alternate and have different expected fields, so rows that slip from one load
    // into another are noticed.
    const QString names[2] = {Main, QStringLiteral("产品目录主项")};
    const QStringList expected[2] = {{"pactname", "pactno"}, {"goodsname"}};
    QList<QFuture<QStringList>> runs;
    for (int i = 0; i < 16; ++i) {
        const QString name = names[i % 2];
        // The session is copied while the lambda is built, on the test's own thread, and
        // SessionCopyScope puts that copy in force inside the worker.
        runs << QtConcurrent::run([name, copy = Session()] {
            SessionCopyScope session(copy);
            // Each task makes its own client, so no connection object is shared between threads.
            HttpClient client;
            return fieldsOf(LoadGridCfg(name, true, client).rows);
        });
    }
    // result() waits for its task, so this loop also keeps the server and session alive until the
    // loads are done.
    for (int i = 0; i < runs.size(); ++i)
        QCOMPARE(runs[i].result(), expected[i % 2]);
}

void TestGridLayoutLoad::missingLocalDatabaseGivesNoRows()
{
    // init() has just written this file. Checking the result makes sure the test really removes it
    // instead of missing it under a wrong path.
    QVERIFY(QFile::remove(Session().AppPath + QLatin1Char('/') + GridCfgFileName));
    FakeServer server;
    TestSession session(server.url(), 1, 7);
    // The connection is closed without an answer, so neither source can deliver rows.
    server.reply(QStringLiteral("AA_GetPackData/"), FakeReply::close());
    HttpClient client;
    const GridCfgResult r = LoadGridCfg(Main, true, client);
    // The source names the defaults even when there are none, so a caller has to look at the rows
    // to know whether a layout was found.
    QCOMPARE(r.source, QStringLiteral("默认配置"));
    QVERIFY(r.rows.empty());
    QVERIFY(LoadLocalLabelCfg(Main).empty());
}

QTEST_MAIN(TestGridLayoutLoad)
#include "test_grid_layout_load.moc"
#include "tests/support/test_paths.h"
