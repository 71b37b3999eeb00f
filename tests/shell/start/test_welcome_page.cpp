// The start page in its web view against the fake server: what it loads,
// the page it shows, and what its links do. One page serves every case:
// making the view costs about a second, building the page again from the
// server's next answers a few milliseconds.
#include "start_fixture.h"
#include "start_page_script.h"

#include "core/rights.h"
#include "platform/webview/web_view.h"
#include "platform/widgets/wait_spinner.h"
#include "shell/navigator_page.h"
#include "shell/welcome_page.h"
#include "tests/support/fake_server.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QSignalSpy>

#include <algorithm>

namespace {

MemTable noticeRows()
{
    MemTable t;
    t.setColumns({ColumnDef(QStringLiteral("title"), FieldType::WideString, 100),
                  ColumnDef(QStringLiteral("by_op"), FieldType::WideString, 50),
                  ColumnDef(QStringLiteral("opdate"), FieldType::DateTime),
                  ColumnDef(QStringLiteral("callboardid"), FieldType::Int32)});
    const QList<std::tuple<QString, QString, int>> rows = {
        {QStringLiteral("<script>document.title='pwned'</script>年终总结"), QStringLiteral("<img src=x onerror=\"document.title='op'\">"), 12},
        {QStringLiteral("设备检修 \U00020000 通知"), QStringLiteral("李娜"), 7},
    };
    for (const auto &[title, op, id] : rows) {
        t.append();
        t.field(u"title").setString(title);
        t.field(u"by_op").setString(op);
        t.field(u"opdate").setValue(QDateTime(QDate(2024, 3, 5), QTime(8, 30)));
        t.field(u"callboardid").setInteger(id);
        t.post();
    }
    t.mergeChangeLog();
    return t;
}

MemTable warnRow()
{
    return intRow({{"ht_htjz", 3}, {"ht_skfp", 1}, {"ht_fkfp", 2}, {"ht_zdytx", 4}, {"yg_ygsr", 5},
                   {"ht_skjh", 6}, {"ht_fkjh", 7}, {"ht_zxqk", 8}, {"ht_zbdq", 9}});
}

// The server's print templates: one missing locally, one whose local copy
// has no posting time, one whose local copy is newer.
MemTable printRows()
{
    MemTable t;
    t.setColumns({ColumnDef(QStringLiteral("stylename"), FieldType::WideString, 50),
                  ColumnDef(QStringLiteral("PrintFile"), FieldType::WideString, 100),
                  ColumnDef(QStringLiteral("postdatetime"), FieldType::DateTime)});
    const QDateTime posted(QDate(2024, 3, 1), QTime(10, 0));
    for (const char *file : {"contract_a.fr3", "contract_b.fr3", "contract_c.fr3"}) {
        t.append();
        t.field(u"stylename").setString(QString::fromLatin1(file));
        t.field(u"PrintFile").setString(QString::fromLatin1(file));
        t.field(u"postdatetime").setValue(posted);
        t.post();
    }
    t.mergeChangeLog();
    return t;
}

struct WelcomeFixture : StartFixture {
    FakeServer server;
    std::unique_ptr<TFrm_XT_Welcome> page;
    QStringList commands;
    QList<int> lists;

    WelcomeFixture()
    {
        EditSession().SrvUrl = server.url();
        LocalDb db;
        db.open(app.filePath(QStringLiteral("cltprintcfg.mdb")), QString());
        db.exec(QStringLiteral("insert into printcfg (stylename, PrintFile, postdatetime) values ('b', 'contract_b.fr3', NULL)"));
        db.exec(QStringLiteral("insert into printcfg (stylename, PrintFile, postdatetime) values ('c', 'contract_c.fr3', '2024-03-02 09:00:00')"));
    }
    ~WelcomeFixture()
    {
        concurrency::waitForWorkers(20000);
        page.reset();
    }
    // Creates the page and waits until it is shown.
    void open()
    {
        page = std::make_unique<TFrm_XT_Welcome>();
        QVERIFY(page->CppWebBrowser1);
        page->RunMainCommand = [this](const QString &h) { commands << h; };
        page->OpenWarnList = [this](int kind) { lists << kind; };
        QSignalSpy loaded(page.get(), &TFrm_XT_Welcome::pageLoaded);
        page->resize(1280, 760);
        page->show();
        QVERIFY(loaded.wait(60000));
        QVERIFY(loaded.first().first().toBool());
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 20000);
    }
    // Forgets what the last case did and builds the page again from the
    // answers queued now, as the page does after a print-style sync.
    bool reload()
    {
        server.clearRequests();
        commands.clear();
        lists.clear();
        messages.clear();
        StartFixture::setOperator(QStringLiteral("系统管理员权限"), QString());
        QSignalSpy loaded(page.get(), &TFrm_XT_Welcome::pageLoaded);
        QSignalSpy built(page.get(), &TFrm_XT_Welcome::pageBuilt);
        // The last case's page (or a link it refused) may still report its
        // load: only a load that ends after this build counts. A script run
        // while the new page loads would stop it half parsed.
        qsizetype loadsAtBuild = -1;
        const QMetaObject::Connection atBuild =
            QObject::connect(page.get(), &TFrm_XT_Welcome::pageBuilt, page.get(), [&] { loadsAtBuild = loaded.size(); });
        page->LoadPage();
        const auto pageLoaded = [&] {
            return loadsAtBuild >= 0 && std::any_of(loaded.cbegin() + loadsAtBuild, loaded.cend(), [](const QList<QVariant> &a) {
                       return a.first().toBool();
                   });
        };
        const bool done = WaitInEventLoop([&] { return !page->isLoading() && built.size() == 1 && pageLoaded(); }, 20000);
        QObject::disconnect(atBuild);
        return done && js(QStringLiteral("document.readyState")).toString() == QStringLiteral("complete");
    }
    QVariant js(const QString &script) { return RunPageScript(page.get(), script); }
    // Clicks the page's link of that name as the user would.
    // Returns once the click was answered (a command, a list, a message), or
    // after a short while for a click that must do nothing.
    void click(const QString &link)
    {
        const int before = answered();
        js(QStringLiteral("document.querySelector('a[href=\"%1\"]').click(); true").arg(link));
        // a click that must do nothing times out here; the cases check that
        (void)QTest::qWaitFor([&] { return answered() > before; }, 150);
    }
    int answered() const { return int(commands.size() + lists.size() + messages.messages().size()); }
    QString countShown(const QString &link)
    {
        return js(QStringLiteral("document.querySelector('a[href=\"%1\"] .warnCount').textContent").arg(link)).toString();
    }
};

} // namespace

// Whether a library of that name is mapped into this process.
bool libraryMapped(const QByteArray &name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}

class TestWelcomePage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // the client links no web engine: it is loaded with the first page
        QVERIFY(!WebEngineModuleLoaded());
        QVERIFY(!libraryMapped("libQt6WebEngineCore"));
        m_f = std::make_unique<WelcomeFixture>();
        m_f->open();
        QVERIFY(WebEngineModuleLoaded());
        QVERIFY(libraryMapped("libQt6WebEngineCore"));
    }
    void cleanupTestCase() { m_f.reset(); }

    void pageShowsWhatTheServerSent()
    {
        WelcomeFixture &f = *m_f;
        f.server.replyData(QStringLiteral("AA_GetPackData/"), noticeRows(), {{"datapage", "1"}, {"datacount", "2"}});
        f.server.replyData(QStringLiteral("PR_Warn/"), printRows());
        f.server.replyData(QStringLiteral("XT_Warn/"), warnRow());
        QVERIFY(f.reload());

        // the requests
        const QList<FakeRequest> notices = f.server.requests(QStringLiteral("AA_GetPackData/"));
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0].text(QStringLiteral("tablename")), QStringLiteral("v_oa_callboard"));
        QCOMPARE(notices[0].text(QStringLiteral("fldname")), QStringLiteral("title,by_op,opdate,callboardid"));
        QCOMPARE(notices[0].text(QStringLiteral("sort")), QStringLiteral("callboardid desc"));
        QCOMPARE(notices[0].text(QStringLiteral("condition")),
                 QStringLiteral("convert(nvarchar(20),startdate,23)<=convert(nvarchar(20),getdate(),23) and "
                                "convert(nvarchar(20),enddate,23)>=convert(nvarchar(20),getdate(),23)"));
        for (const char *m : {"PR_Warn/", "XT_Warn/"}) {
            const QList<FakeRequest> r = f.server.requests(QLatin1String(m));
            QCOMPARE(r.size(), 1);
            QCOMPARE(r[0].keys(), (QStringList{"loginflag", "accountid", "opid"}));
        }

        // the counts, the print styles to update, the notices
        QCOMPARE(f.page->PrintStyleCount, 2);
        QCOMPARE(f.countShown(QStringLiteral("ShowForm_HTJZ")), QStringLiteral(" 3 "));
        QCOMPARE(f.countShown(QStringLiteral("ShowForm_ZBDQ")), QStringLiteral(" 9 "));
        QCOMPARE(f.countShown(QStringLiteral("ShowForm_YGSR")), QStringLiteral(" 5 "));
        QCOMPARE(f.countShown(QStringLiteral("ShowForm_DYYS")), QStringLiteral(" 2 "));
        QCOMPARE(f.js(QStringLiteral("document.querySelectorAll('.noticeList li').length")).toInt(), 2);
        QCOMPARE(f.js(QStringLiteral("document.querySelector('a[href=\"ShowForm_NBGG12\"]').textContent")).toString(),
                 QStringLiteral("1、<script>document.title='pwned'</script>年终总结(<img src=x onerror=\"document.title='op'\"> 发布于 2024-03-05 08:30)"));
        QVERIFY(f.js(QStringLiteral("document.querySelector('.noticeList a[href=\"ShowForm_NBGG7\"]').textContent"))
                    .toString()
                    .contains(QStringLiteral("设备检修 \U00020000 通知")));
        // nothing of the notices ran as script or markup
        QCOMPARE(f.js(QStringLiteral("document.title")).toString(), QStringLiteral("无标题文档"));
        QCOMPARE(f.js(QStringLiteral("document.querySelectorAll('.noticeList script, .noticeList img').length")).toInt(), 0);
        // the file is the page shown, in UTF-8
        QFile file(f.page->pageFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), f.page->Memo_index);
        QVERIFY(!f.page->AID_Tree->isVisible());
        if (qEnvironmentVariableIsSet("SCREENSHOT_DIR")) {
            // the smallest size the page keeps, once the notices have scrolled in
            f.page->resize(835, 500);
            QTest::qWait(6000);
            SaveScreenshot(f.page.get(), QStringLiteral("start_page_smallest.png"));
        }
    }

    void failedCountsStillGiveThePage_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::newRow("error page") << FakeReply::html500();
        QTest::newRow("refused") << FakeReply::json({{"msg", "未登录或登录已失效，请重新登录！"}, {"datacontent", ""}});
        QTest::newRow("dropped") << FakeReply::close();
    }
    void failedCountsStillGiveThePage()
    {
        QFETCH(FakeReply, reply);
        WelcomeFixture &f = *m_f;
        f.server.reply(QStringLiteral("XT_Warn/"), reply);
        QVERIFY(f.reload());
        for (const NavigatorWarnLink &l : NavigatorWarnLinks())
            QCOMPARE(f.countShown(l.linkName), QStringLiteral(" 0 "));
        QCOMPARE(f.countShown(QStringLiteral("ShowForm_DYYS")), QStringLiteral(" 0 "));
        QCOMPARE(f.js(QStringLiteral("document.querySelector('.noticeList a').getAttribute('href')")).toString(),
                 QStringLiteral("ShowForm_NBGG0"));
        QVERIFY(f.messages.infoTexts().isEmpty());
    }

    void tilesRunTheirCommands()
    {
        WelcomeFixture &f = *m_f;
        QVERIFY(f.reload());
        const QUrl shown = f.page->CppWebBrowser1->url();
        QStringList expected;
        for (const NavigatorIconLink &l : NavigatorIconLinks()) {
            f.click(l.linkName);
            expected << l.handler;
        }
        QTRY_COMPARE(f.commands, expected);
        // every click stayed on the page
        QCOMPARE(f.page->CppWebBrowser1->url(), shown);
        QCOMPARE(f.js(QStringLiteral("document.querySelectorAll('.menuImage').length")).toInt(), 12);
        // the page's own script runs under its content policy: the table fills the
        // window and a tile lights up under the pointer
        QVERIFY(f.js(QStringLiteral("document.getElementById('mainTable').style.height")).toString().endsWith(u"px"));
        QVERIFY(f.js(QStringLiteral("var i=document.querySelector('.menuImage');"
                                    "i.dispatchEvent(new MouseEvent('mouseover'));"
                                    "i.classList.contains('menuImageActive')"))
                    .toBool());
        QVERIFY(!f.js(QStringLiteral("var i=document.querySelector('.menuImage');"
                                     "i.dispatchEvent(new MouseEvent('mouseout'));"
                                     "i.classList.contains('menuImageActive')"))
                     .toBool());
    }

    void reminderLinksTestTheirRights()
    {
        WelcomeFixture &f = *m_f;
        QVERIFY(f.reload());
        // an operator with only some browse rights
        StartFixture::setOperator(QStringLiteral("业务员"), QStringLiteral("0103902,0100302"));
        f.click(QStringLiteral("ShowForm_HTJZ"));
        f.click(QStringLiteral("ShowForm_FKFP"));
        f.click(QStringLiteral("ShowForm_YGSR"));
        QTRY_COMPARE(f.lists, (QList<int>{0, 4}));
        QCOMPARE(f.messages.noteTexts(),
                 QStringList{QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->"
                                            "查看付款发票提醒中添加【浏览】权限！")});
        QCOMPARE(f.messages.infoTexts().size(), 1);
        // an administrator opens every one, each with its kind
        f.lists.clear();
        f.messages.clear();
        StartFixture::setOperator(QStringLiteral("系统管理员权限"), QString());
        QList<int> kinds;
        for (const NavigatorWarnLink &l : NavigatorWarnLinks()) {
            f.click(l.linkName);
            kinds << l.kind;
        }
        QTRY_COMPARE(f.lists, kinds);
        QCOMPARE(kinds, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
        QVERIFY(f.messages.infoTexts().isEmpty());
    }

    void noticeLinksOpenTheNotice()
    {
        WelcomeFixture &f = *m_f;
        f.server.replyData(QStringLiteral("AA_GetPackData/"), noticeRows());
        QList<int> read;
        TFrm_XT_Welcome::SetNoticeReader([&read](QWidget *, int id) { read << id; });
        QVERIFY(f.reload());
        f.click(QStringLiteral("ShowForm_NBGG7"));
        f.click(QStringLiteral("ShowForm_NBGG12"));
        QTRY_COMPARE(read, (QList<int>{7, 12}));
        TFrm_XT_Welcome::SetNoticeReader(nullptr);
    }

    void printStyleLinkAsksOnlyWithSomethingToUpdate()
    {
        WelcomeFixture &f = *m_f;
        f.server.replyData(QStringLiteral("PR_Warn/"), printRows());
        QVERIFY(f.reload());
        QCOMPARE(f.page->PrintStyleCount, 2);
        f.click(QStringLiteral("ShowForm_DYYS"));
        QTRY_COMPARE(f.messages.questionTexts(), QStringList{QStringLiteral("是否确定同步打印样式？")});
        QVERIFY(f.messages.infoTexts().isEmpty());   // answered No

        f.messages.clear();
        f.page->PrintStyleCount = 0;
        f.click(QStringLiteral("ShowForm_DYYS"));
        QTest::qWait(200);
        QVERIFY(f.messages.messages().isEmpty());
    }

    void printStyleSyncFetchesWhatIsOutdated()
    {
        WelcomeFixture &f = *m_f;
        f.server.replyData(QStringLiteral("PR_Warn/"), printRows());
        QVERIFY(f.reload());
        f.server.clearRequests();
        for (const char *name : {"contract_a.fr3", "contract_b.fr3"})
            f.server.reply(QStringLiteral("AA_GetFile/"),
                           {{"msg", ""}, {"filecontent", QString::fromLatin1(QByteArray("template ").append(name).toBase64())}});
        // after the sync the page is built again: the server now counts nothing new
        MemTable later = printRows();
        f.server.replyData(QStringLiteral("PR_Warn/"), later);
        QSignalSpy built(f.page.get(), &TFrm_XT_Welcome::pageBuilt);
        f.messages.answerNext(true);
        f.click(QStringLiteral("ShowForm_DYYS"));
        QTRY_COMPARE_WITH_TIMEOUT(f.messages.infoTexts(), QStringList{QStringLiteral("同步成功！")}, 20000);
        // the page may be built again before the message is seen: wait for the
        // signal only while it has not come
        QTRY_VERIFY_WITH_TIMEOUT(built.size() > 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!f.page->isLoading(), 20000);
        const QList<FakeRequest> files = f.server.requests(QStringLiteral("AA_GetFile/"));
        QCOMPARE(files.size(), 2);
        QCOMPARE(files[0].text(QStringLiteral("fileflag")), QStringLiteral("2"));
        QCOMPARE(files[0].text(QStringLiteral("fileuid")), QStringLiteral("contract_a.fr3"));
        QCOMPARE(files[1].text(QStringLiteral("fileuid")), QStringLiteral("contract_b.fr3"));
        QFile a(f.app.filePath(QStringLiteral("Print/contract_a.fr3")));
        QVERIFY(a.open(QIODevice::ReadOnly));
        QCOMPARE(a.readAll(), QByteArray("template contract_a.fr3"));
        QCOMPARE(f.page->PrintStyleCount, 0);
        QTRY_COMPARE(f.countShown(QStringLiteral("ShowForm_DYYS")), QStringLiteral(" 0 "));
    }

    void foreignNavigationIsRefused_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("remote page") << "location.href='http://127.0.0.1:9/ShowForm_KHML'";
        QTest::newRow("remote link clicked")
            << "var a=document.createElement('a');a.href='https://example.com/ShowForm_HTML';document.body.appendChild(a);a.click()";
        QTest::newRow("other local file") << "location.href='file:///etc/hostname'";
        QTest::newRow("unknown link name") << "location.href='ShowForm_Unknown'";
        QTest::newRow("script address") << "location.href='javascript:document.title=\"x\"'";
        QTest::newRow("new window") << "window.open('ShowForm_KHML')";
        QTest::newRow("form post") << "var f=document.createElement('form');f.method='post';f.action='http://127.0.0.1:9/x';document.body.appendChild(f);f.submit()";
    }
    void foreignNavigationIsRefused()
    {
        QFETCH(QString, script);
        // Each row checks the page is still the one shown, so a row that got
        // away would fail the rows after it too.
        WelcomeFixture &f = *m_f;
        if (QTest::currentDataTag() == QByteArray("remote page"))
            QVERIFY(f.reload());
        const QUrl shown = f.page->CppWebBrowser1->url();
        f.js(script + QStringLiteral(";true"));
        WaitInEventLoop([] { return false; }, 400);
        QCOMPARE(f.page->CppWebBrowser1->url(), shown);
        QCOMPARE(f.js(QStringLiteral("document.querySelectorAll('.menuImage').length")).toInt(), 12);
        QVERIFY(f.commands.isEmpty());
        QVERIFY(f.lists.isEmpty());
    }

private:
    std::unique_ptr<WelcomeFixture> m_f;
};

int main(int argc, char **argv)
{
    // As in the client: nothing of the web engine is set up before the page.
    QApplication app(argc, argv);
    TestWelcomePage t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_welcome_page.moc"
