// The report runner against a scripted "PR_Print/": which data sets are
// asked for and how, the pictures of a contract list, the title, and that a
// failed step prints nothing and counts nothing.
#include "printing/print_runner.h"
#include "printing/printing_open.h"

#include "core/account_settings.h"
#include "core/globals.h"
#include "core/message_capture.h"
#include "platform/data/memtable.h"
#include "platform/localdb/localdb.h"
#include "platform/net/http_client.h"
#include "platform/report/report_engine.h"
#include "platform/report/report_prepared.h"
#include "tests/support/fake_server.h"
#include "tests/support/temp_app_dir.h"
#include "tests/support/test_paths.h"
#include "tests/printing/printcfg_fixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Builds three contracts with ids 1 to 3 and codes HT1 to HT3. With the picture columns, row 2 has
// an empty file name and the picture field is left unset in each row, so a picture found later
// must have been put there by the runner.
MemTable contracts(bool withPictureColumns)
{
    MemTable t;
    std::vector<ColumnDef> cols{{"pactid", FieldType::Int32}, {"tablecode", FieldType::WideString}};
    if (withPictureColumns) {
        cols.emplace_back(QStringLiteral("文件名称"), FieldType::WideString);
        cols.emplace_back(QStringLiteral("图片"), FieldType::Blob);
    }
    t.setColumns(cols);
    const char *files[] = {"a.png", "", "c.png"};
    for (int i = 0; i < 3; ++i) {
        t.append();
        t.field(u"pactid").setValue(i + 1);
        t.field(u"tablecode").setValue(QStringLiteral("HT%1").arg(i + 1));
        if (withPictureColumns)
            t.field(u"文件名称").setValue(QString::fromLatin1(files[i]));
        t.post();
    }
    return t;
}

// Sets up a signed-in session, a scripted server, a style database and a template for one test.
// The member order matters: signedIn needs the address of a server already built, and members are
// destroyed in reverse, so the session snapshot goes last, after all that depends on the session.
struct Fixture {
    SessionSnapshot session;
    TempAppDir app;
    FakeServer server;
    TestSession signedIn{server.url()};
    ScopedMessageCapture messages;
    bool savedPreview = CfgPrintPreview;
    int savedPic = CfgPrintPicFlag;
    HttpClient print, file;

    Fixture()
    {
        // MakePrintCfgDb creates the database with an empty password, so the session must hold an
        // empty one too for the code under test to open it.
        EditSession().LocalDbPassword.clear();
        QVERIFY(MakePrintCfgDb(app.filePath(QStringLiteral("cltprintcfg.mdb"))));
        // QFile::copy does not create folders, so the target folder has to exist first.
        QDir(app.path()).mkpath(QStringLiteral("Print"));
        QVERIFY(QFile::copy(TestSourceDir() + QStringLiteral("/resources/stage/Print_bak/Sample_pactlist.fr3"),
                            app.filePath(QStringLiteral("Print/aa_pactlist1.fr3"))));
        // The standing answer. Replies that a test queues with reply() are used up first, and
        // later requests fall back to this one with its three rows.
        server.replyAlways(QStringLiteral("PR_Print/"),
                           FakeReply::json({{"msg", ""}, {"datacontent", FakeServer::dataContent(contracts(true))}}));
        // Each file gets the same bytes, so the tests tell pictures apart by the names asked for,
        // not by content.
        server.replyAlways(QStringLiteral("AA_GetFile/"),
                           FakeReply::json({{"msg", ""}, {"filecontent", QString::fromLatin1(QByteArray("PNGDATA").toBase64())}}));
    }
    // The two settings are globals that tests change, so they are put back for the next row or
    // slot.
    ~Fixture()
    {
        CfgPrintPreview = savedPreview;
        CfgPrintPicFlag = savedPic;
    }

    // Inserts a style and returns its RecID, or 0 when the database cannot be opened or read. The
    // id is taken as the highest in the table, which holds as long as new rows get rising ids.
    int addStyle(const QString &file, int flag2, int qty, const QString &title = QStringLiteral("抬头"))
    {
        LocalDb db;
        if (!db.open(app.filePath(QStringLiteral("cltprintcfg.mdb")), QString()))
            return 0;
        // The bound values follow the order of the question marks: title, file, kind, number of
        // data sets. flag1 is fixed at 0, which dataSets() expects to find again in the request.
        db.exec(QStringLiteral("insert into printcfg (stylename, DefaultName, MydefineName, PrintFile, curno, flag1, flag2, qty) "
                               "values ('样式', '合同列表', ?, ?, 1, 0, ?, ?)"),
                {title, file, flag2, qty});
        const auto rows = db.query(QStringLiteral("select max(RecID) from printcfg"));
        return rows ? rows->rows.front().value(0).toInt() : 0;
    }
};

} // namespace

// Most slots write a style through Fixture, run PreparePrintJob or PrintReportByCfg on it, and
// then look at the requests the server received, the job's tables and the messages shown. The last
// two slots need no server, because the calls they make are turned away before any printing
// starts.
class TestPrintRunner : public QObject {
    Q_OBJECT
private slots:
    void dataSets_data();
    void dataSets();
    void pictures_data();
    void pictures();
    void failuresPrintNothing_data();
    void failuresPrintNothing();
    void blankDataIsNoData_data();
    void blankDataIsNoData();
    void titleAndBinding();
    void countAfterOutputOnly();
    void conditionAndSerialising();
    void nothingPickedSaysSo();
};

void TestPrintRunner::dataSets_data()
{
    QTest::addColumn<int>("qty");
    QTest::addColumn<bool>("design");
    QTest::addColumn<int>("sets");
    // The style's qty is held between 1 and 5: 0 still asks for one data set, and 7 asks for five.
    QTest::newRow("qty 0") << 0 << false << 1;
    QTest::newRow("qty 1") << 1 << false << 1;
    QTest::newRow("qty 2") << 2 << false << 2;
    QTest::newRow("qty 5") << 5 << false << 5;
    QTest::newRow("qty 7") << 7 << false << 5;
    // Designing asks for the same number of sets as printing; only the record id sent differs.
    QTest::newRow("design") << 2 << true << 2;
}

void TestPrintRunner::dataSets()
{
    QFETCH(int, qty);
    QFETCH(bool, design);
    QFETCH(int, sets);
    Fixture f;
    PrintRunRequest req;
    req.styleId = f.addStyle(QStringLiteral("aa_pactlist1.fr3"), 3, qty);
    req.design = design;
    // The record id and the condition are both set, so the checks below can show that each travels
    // in its own member.
    req.recordId = 42;
    req.condition = QStringLiteral(" a.pactid=42");
    const auto job = PreparePrintJob(req, f.print, f.file);
    QVERIFY2(job->error.isEmpty(), qPrintable(job->error));
    const QList<FakeRequest> rs = f.server.requests(QStringLiteral("PR_Print/"));
    QCOMPARE(rs.size(), sets);
    // Data sets are asked for in order and numbered from 0, so the request at position n must
    // carry n in flag2 and fill table n.
    for (int n = 0; n < sets; ++n) {
        const FakeRequest &r = rs[n];
        QCOMPARE(r.keys(), (QStringList{"loginflag", "accountid", "opid", "flag", "flag1", "flag2", "tbid", "condition"}));
        // the shift: "flag" carries the style's flag1, "flag1" its flag2
        QCOMPARE(r.text(QStringLiteral("flag")), QStringLiteral("0"));
        QCOMPARE(r.text(QStringLiteral("flag1")), QStringLiteral("3"));
        QCOMPARE(r.text(QStringLiteral("flag2")), QString::number(n));
        // A design run sends 0 in place of record 42, while the condition still goes out
        // unchanged.
        QCOMPARE(r.text(QStringLiteral("tbid")), design ? QStringLiteral("0") : QStringLiteral("42"));
        // The text comparison alone would accept "42" in quotes; these members have to be JSON
        // integers.
        QVERIFY(r.isIntMember(QStringLiteral("flag")) && r.isIntMember(QStringLiteral("tbid")));
        QCOMPARE(r.text(QStringLiteral("condition")), QStringLiteral(" a.pactid=42"));
        QCOMPARE(job->tables[size_t(n)]->recordCount(), 3);
    }
    // A job has five tables whatever the style asks for, and those beyond its sets stay closed.
    for (int n = sets; n < 5; ++n)
        QVERIFY(!job->tables[size_t(n)]->isOpen());
}

void TestPrintRunner::pictures_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("picFlag");
    QTest::addColumn<bool>("withPictures");
    QTest::addColumn<QStringList>("asked");
    QTest::newRow("mode 0") << 1 << 0 << true << QStringList();
    // Three rows give two requests, because the row without a file name is skipped.
    QTest::newRow("mode 1: the files") << 1 << 1 << true << QStringList{"a.png", "c.png"};
    // Reduced copies are asked for under the same name with s_ in front, so a.png becomes s_a.png.
    QTest::newRow("mode 2: reduced copies") << 1 << 2 << true << QStringList{"s_a.png", "s_c.png"};
    // Uses the same picture mode as the row above, so only the kind can account for the missing
    // requests.
    QTest::newRow("kind 3 never") << 3 << 2 << true << QStringList();
    QTest::newRow("without the picture run") << 1 << 2 << false << QStringList();
}

void TestPrintRunner::pictures()
{
    QFETCH(int, kind);
    QFETCH(int, picFlag);
    QFETCH(bool, withPictures);
    QFETCH(QStringList, asked);
    Fixture f;
    PrintRunRequest req;
    req.styleId = f.addStyle(QStringLiteral("aa_pactlist1.fr3"), kind, 1);
    req.withPictures = withPictures;
    // The mode comes from the request here, so the global CfgPrintPicFlag need not be touched.
    req.picFlag = picFlag;
    const auto job = PreparePrintJob(req, f.print, f.file);
    QVERIFY2(job->error.isEmpty(), qPrintable(job->error));
    QStringList got;
    for (const FakeRequest &r : f.server.requests(QStringLiteral("AA_GetFile/"))) {
        got << r.text(QStringLiteral("fileuid"));
        QCOMPARE(r.text(QStringLiteral("fileflag")), QStringLiteral("1"));
    }
    QCOMPARE(got, asked);
    const MemTable &t = *job->tables[0];
    const int pic = t.findColumn(u"图片");
    // The first row holds a picture exactly when files were asked for.
    QCOMPARE(t.value(0, pic).toByteArray().isEmpty(), asked.isEmpty());
    QVERIFY(t.isNull(1, pic));    // no file name: no picture
}

// The requests column shows how far a run gets before it stops. Template faults are found before
// the server is contacted and cost 0 requests; a failing data set ends the run at once, so the
// first costs 1 and the second 2.
void TestPrintRunner::failuresPrintNothing_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("failingSet");   // -1 none
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("requests");
    QTest::newRow("missing template") << "aa_pactlist9.fr3" << -1 << "报表文件不存在或丢失！" << 0;
    // This file does exist, as Fixture creates it beside the Print folder, so the row passes only
    // if the name itself is refused.
    QTest::newRow("name leaving the folder") << "../cltprintcfg.mdb" << -1 << "报表文件不存在或丢失！" << 0;
    QTest::newRow("unreadable template") << "broken.fr3" << -1 << "报表文件无法读取" << 0;
    QTest::newRow("first data set fails") << "aa_pactlist1.fr3" << 0 << "第 1 个打印数据获取失败" << 1;
    QTest::newRow("second data set fails") << "aa_pactlist1.fr3" << 1 << "第 2 个打印数据获取失败（数据出错）" << 2;
}

void TestPrintRunner::failuresPrintNothing()
{
    QFETCH(QString, file);
    QFETCH(int, failingSet);
    QFETCH(QString, message);
    QFETCH(int, requests);
    Fixture f;
    QFile broken(f.app.filePath(QStringLiteral("Print/broken.fr3")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // The inner page element is never closed, so the file exists but is not well-formed XML.
    broken.write("<TfrxReport><TfrxReportPage></TfrxReport>");
    broken.close();
    // Two data sets, so that the second can fail after the first has arrived.
    const int style = f.addStyle(file, 1, 2);
    if (failingSet == 0) {
        f.server.reply(QStringLiteral("PR_Print/"), FakeReply::html500());
    } else if (failingSet == 1) {
        // Replies are used in the order queued: a good first set, then an answer whose non-empty
        // msg marks the failure and is quoted in the message to the user.
        f.server.reply(QStringLiteral("PR_Print/"),
                       FakeReply::json({{"msg", ""}, {"datacontent", FakeServer::dataContent(contracts(false))}}));
        f.server.reply(QStringLiteral("PR_Print/"), FakeReply::json({{"msg", "数据出错"}}));
    }
    MemTable list = contracts(false);
    list.addColumn({QStringLiteral("printqty"), FieldType::Int32});
    // Starting from 4 and not 0 makes both a stray count and a reset visible.
    list.setValue(0, list.findColumn(u"printqty"), 4);
    CfgPrintPreview = true;     // a preview would block the test: none may open
    bool failed = false;
    QVERIFY(!PrintReportByCfg(false, 1, QString(), QStringLiteral("pactid"), &list, true, style, nullptr, &failed));
    QVERIFY(failed);
    QCOMPARE(f.server.requests(QStringLiteral("PR_Print/")).size(), requests);
    // Exactly one message: the failure is reported once, not again by each step on the way out.
    QCOMPARE(f.messages.infoTexts().size(), 1);
    QVERIFY2(f.messages.infoTexts().front().startsWith(QStringLiteral("打印失败：")), qPrintable(f.messages.infoTexts().front()));
    QVERIFY2(f.messages.infoTexts().front().contains(message), qPrintable(f.messages.infoTexts().front()));
    QCOMPARE(list.intValue(0, list.findColumn(u"printqty")), 4);
    // The run must be released on the failing path too, or each later print would be refused as
    // busy.
    QVERIFY(!PrintRunActive());
}

// An answer without a data set leaves its table closed, whatever blanks stand
// in "datacontent"; only text that is no data set is a failure.
void TestPrintRunner::blankDataIsNoData_data()
{
    // Tells an answer without the datacontent member from one where it is present but blank; both
    // must be taken as no data.
    QTest::addColumn<bool>("member");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("error"); // empty: no data, no failure
    QTest::newRow("no member") << false << QString() << QString();
    QTest::newRow("empty") << true << QString() << QString();
    QTest::newRow("blanks") << true << QStringLiteral("    ") << QString();
    QTest::newRow("line ends and tabs") << true << QStringLiteral(" \r\n\t \r\n") << QString();
    QTest::newRow("blanks in Base64") << true << QStringLiteral("ICAgIA==") << QString();
    // The one row that fails: the text is neither blank nor Base64.
    QTest::newRow("not Base64") << true << QStringLiteral("!!!!") << QStringLiteral("打印数据无法读取（");
}

void TestPrintRunner::blankDataIsNoData()
{
    QFETCH(bool, member);
    QFETCH(QString, content);
    QFETCH(QString, error);
    Fixture f;
    // Queued once, so it answers only the first data set; the second gets the standing answer and
    // its three rows.
    f.server.reply(QStringLiteral("PR_Print/"),
                   member ? FakeReply::json({{"msg", ""}, {"datacontent", content}}) : FakeReply::json({{"msg", ""}}));
    PrintRunRequest req;
    req.styleId = f.addStyle(QStringLiteral("aa_pactlist1.fr3"), 3, 2);
    const auto job = PreparePrintJob(req, f.print, f.file);
    // For the unreadable content the error is all there is to check, as the job has no complete
    // data.
    if (!error.isEmpty()) {
        QVERIFY2(job->error.contains(error), qPrintable(job->error));
        return;
    }
    QVERIFY2(job->error.isEmpty(), qPrintable(job->error));
    QCOMPARE(f.server.requests(QStringLiteral("PR_Print/")).size(), 2);
    QVERIFY(!job->tables[0]->isOpen());
    // A set without data must not end the loop or shift the sets after it: the second still lands
    // in its own table.
    QCOMPARE(job->tables[1]->recordCount(), 3);
    // the report runs on without the set
    const auto prepared = job->engine->prepare();
    QVERIFY(prepared);
}

void TestPrintRunner::titleAndBinding()
{
    Fixture f;
    PrintRunRequest req;
    // The title given here is the style's own heading, and it differs from the template's so the
    // two can be told apart below.
    req.styleId = f.addStyle(QStringLiteral("aa_pactlist1.fr3"), 1, 1, QStringLiteral("合同清单"));
    req.titlePrefix = QStringLiteral("演示公司");
    const auto job = PreparePrintJob(req, f.print, f.file);
    QVERIFY(job->error.isEmpty());
    const ReportNode *title = job->engine->reportTemplate().root().findByName(u"Title");
    QVERIFY(title);
    // The printed heading is the prefix followed directly by the style's title, with no blank
    // between.
    QCOMPARE(title->attr(u"Text"), QStringLiteral("演示公司合同清单"));
    QCOMPARE(title->attr(u"Visible"), QStringLiteral("True"));
    const auto prepared = job->engine->prepare();
    QVERIFY(prepared && prepared->pageCount() == 1);
    // the data arrived in frxDBDataset1
    QVERIFY(!prepared->find(QStringLiteral("HT3")).empty());
    // designing keeps the template's own title
    req.design = true;
    // The same request and style with only design switched on: neither prefix nor style title may
    // be written into the template, or saving the design would make them permanent.
    const auto design = PreparePrintJob(req, f.print, f.file);
    QCOMPARE(design->engine->reportTemplate().root().findByName(u"Title")->attr(u"Text"), QStringLiteral("合同列表"));
}

void TestPrintRunner::countAfterOutputOnly()
{
    MemTable list = contracts(false);
    list.addColumn({QStringLiteral("printqty"), FieldType::Int32});
    const int q = list.findColumn(u"printqty");
    list.setValue(1, q, 2);
    // Ids 2 and 3 each find a row and 99 finds none, so the result is 2. Row 2 goes from 2 to 3
    // and row 3 from empty to 1, while row 1 is left alone.
    QCOMPARE(CountPrinted(list, QStringLiteral("pactid"), {2, 3, 99}), 2);
    QCOMPARE(list.intValue(0, q), 0);
    QCOMPARE(list.intValue(1, q), 3);
    QCOMPARE(list.intValue(2, q), 1);
    // record id 0 (goods labels, contract details) finds no row
    QCOMPARE(CountPrinted(list, QStringLiteral("pactid"), {0}), 0);
    // A list without a printqty column is accepted, and simply nothing is counted.
    MemTable noQty = contracts(false);
    QCOMPARE(CountPrinted(noQty, QStringLiteral("pactid"), {1}), 0);

    // Printing without a dialog that fails counts nothing.
    Fixture f;
    const int style = f.addStyle(QStringLiteral("aa_pactlist1.fr3"), 3, 1);
    // Without the preview no window waits for the user, and the run goes straight to output.
    CfgPrintPreview = false;
    qputenv("QT_PRINTER_DEFAULT", "");
    // Taken just before the run, because the result depends on the machine: the count must stay
    // when printing fails and rise by exactly one when it succeeds.
    const int before = list.intValue(0, q);
    const bool printed = PrintReportByCfg(false, 1, QString(), QStringLiteral("pactid"), &list, true, style);
    if (!printed) {
        QCOMPARE(list.intValue(0, q), before);
        QVERIFY(!f.messages.infoTexts().isEmpty());
    } else {
        QCOMPARE(list.intValue(0, q), before + 1);   // a machine with a printer
    }
}

void TestPrintRunner::conditionAndSerialising()
{
    // Each id becomes its own comparison, joined by "or" in the order given, with a leading blank;
    // 5 stays ahead of 3. No ids give an empty text.
    QCOMPARE(PrintCondition(QStringLiteral("pactid"), {5, 3}), QStringLiteral(" a.pactid=5 or a.pactid=3"));
    QCOMPARE(PrintCondition(QStringLiteral("goodsid"), {}), QString());
    ScopedMessageCapture messages;
    // The first guard takes the run and holds it to the end of this test.
    PrintRunGuard first;
    QVERIFY(first.isActive());
    QVERIFY(PrintRunActive());
    {
        // A guard made while another is active does not get the run, and its destruction at the
        // end of this block must not release the first one's hold.
        PrintRunGuard second;
        QVERIFY(!second.isActive());
    }
    QVERIFY(PrintRunActive());
    MemTable list = contracts(false);
    // Refused because of the guard above, before any style or server is needed, which is why this
    // test has no Fixture.
    QVERIFY(!PrintReportByCfg(false, 1, QString(), QStringLiteral("pactid"), &list, true, 1));
    // The whole list is compared, so a further message besides the busy one would also fail.
    QCOMPARE(messages.infoTexts(), QStringList{PrintBusyMessage});
}

void TestPrintRunner::nothingPickedSaysSo()
{
    // a style chosen with no row ticked prints nothing, and says why
    ScopedMessageCapture messages;
    MemTable list = contracts(false);
    PrintStyleMenuItem style;
    style.recId = 1;
    // The three contract kinds are tried in turn with an empty selection; together with the goods
    // call below that makes the four equal messages expected.
    for (int kind : {KindPactList, KindPactDetail, KindPactGoods}) {
        style.flag2 = kind;
        PrintSelectedContracts(nullptr, style, list, {});
    }
    PrintSelectedGoods(nullptr, 1, list, {});
    QCOMPARE(messages.infoTexts(), QStringList(4, NothingPickedToPrintMessage));
    // Turning the user away must not leave a run marked as active.
    QVERIFY(!PrintRunActive());
}

QTEST_MAIN(TestPrintRunner)
#include "test_print_runner.moc"
