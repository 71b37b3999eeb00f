// End to end against the stand-in server: sign in as the demonstration
// administrator, see the start page in the main window with the server's
// counts and notices, open a reminder list from it, see the contract-end
// count follow a new contract, refresh and back up.
// With SCREENSHOT_DIR set, pictures of the start page and the reminder list
// are written there.
#include "start_fixture.h"
#include "start_page_script.h"

#include "core/generic_senders.h"
#include "core/right_codes.h"
#include "core/rights.h"
#include "followups/dated_note_edit.h"
#include "followups/project_edit.h"
#include "forms/record_editor.h"
#include "platform/grid/currency_edit.h"
#include "platform/grid/data_grid.h"
#include "platform/net/http_client.h"
#include "shell/main_tools.h"
#include "shell/main_window.h"
#include "shell/shell_windows.h"
#include "shell/warn_list.h"
#include "shell/welcome_page.h"
#include "tests/support/devserver_process.h"
#include "tests/support/shell/devserver_sign_in.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QDir>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include "platform/webview/web_view.h"

namespace {

// The main window of a signed-in session with its start page, whose first
// load is under way.
TFrm_XT_Welcome *openStartPage(TFrm_Main &main)
{
    InstallShellWindows();
    main.StartSessionOnShow = false;
    main.TerminateApplication = [] {};
    main.resize(1366, 800);
    main.show();
    main.OpenStartPage();
    QMdiSubWindow *sub = main.findDocument(StartPageCaption);
    return sub ? qobject_cast<TFrm_XT_Welcome *>(sub->widget()) : nullptr;
}

} // namespace

class TestStartDevserver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void startPageShowsTheServersCounts();
    void countsFollowSavesAndTheOperator();

private:
    DevserverProcess m_server;
    int m_port = 0;
    QString m_adminPassword;
};

void TestStartDevserver::initTestCase()
{
    QVERIFY2(m_server.start(QStringLiteral(DEVSERVER_BIN)), qPrintable(m_server.output()));
    m_port = m_server.port();
    m_adminPassword = m_server.password(QStringLiteral("admin"));
    QVERIFY2(!m_adminPassword.isEmpty(), qPrintable(m_server.output()));
}

void TestStartDevserver::cleanupTestCase()
{
    m_server.stop();
}

void TestStartDevserver::startPageShowsTheServersCounts()
{
    StartFixture fx(false);
    // sign in as the demonstration administrator
    const QString linkError = LinkToDevserver(m_port);
    QVERIFY2(linkError.isEmpty(), qPrintable(linkError));
    HttpClient client;
    const LoginAnswer login = SignInToDevserver(client, 1, QStringLiteral("admin"), m_adminPassword);
    QVERIFY2(login.signedIn(), qPrintable(login.msg));
    QVERIFY(LoadAccountSettingsFromServer(client).answered);
    QCOMPARE(CfgYgsrDay, 7);

    // the main window opens the start page in its tab
    TFrm_Main main;
    TFrm_XT_Welcome *page = openStartPage(main);
    QVERIFY(page);
    QSignalSpy loaded(page, &TFrm_XT_Welcome::pageLoaded);
    QVERIFY(loaded.wait(60000));
    QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 20000);

    auto js = [page](const QString &script) { return RunPageScript(page, script); };
    // 王芳's birthday is three days away, within the seven days set; nine
    // running demonstration contracts end within the thirty days set or are overdue
    QCOMPARE(js(QStringLiteral("document.querySelector('a[href=\"ShowForm_YGSR\"] .warnCount').textContent")).toString(),
             QStringLiteral(" 1 "));
    QCOMPARE(js(QStringLiteral("document.querySelector('a[href=\"ShowForm_HTJZ\"] .warnCount').textContent")).toString(),
             QStringLiteral(" 9 "));
    // the two current notices, newest first; the expired one is not shown
    const QString notices = js(QStringLiteral("document.querySelector('.noticeList').textContent")).toString();
    QVERIFY2(notices.indexOf(QStringLiteral("1、本月合同回款安排(张伟 发布于 ")) >= 0, qPrintable(notices));
    QVERIFY2(notices.indexOf(QStringLiteral("2、关于启用合同管理系统的通知(admin 发布于 ")) >= 0, qPrintable(notices));
    QVERIFY(!notices.contains(QStringLiteral("消防安全检查")));
    // the server's six demonstration print templates (two plain, one report
    // style of each kind) are not here yet
    QCOMPARE(page->PrintStyleCount, 6);
    QCOMPARE(js(QStringLiteral("document.querySelector('a[href=\"ShowForm_DYYS\"] .warnCount').textContent")).toString(),
             QStringLiteral(" 6 "));
    // a moment for the page to paint before the picture
    QTest::qWait(300);
    SaveScreenshot(&main, QStringLiteral("start_page.png"));
    SaveScreenshot(page->CppWebBrowser1->widget(), QStringLiteral("start_page_view.png"));

    // the birthday link opens its list with the staff member from the server
    std::unique_ptr<TFrm_XT_WarnList1> list;
    page->OpenWarnList = [&list](int kind) {
        list = std::make_unique<TFrm_XT_WarnList1>();
        list->ReminderKind = kind;
        list->show();
    };
    js(QStringLiteral("document.querySelector('a[href=\"ShowForm_YGSR\"]').click(); true"));
    QTRY_VERIFY_WITH_TIMEOUT(list, 10000);
    QSignalSpy rows(list.get(), &TFrm_XT_WarnList1::rowsLoaded);
    QVERIFY(rows.wait(20000));
    QCOMPARE(list->windowTitle(), QStringLiteral("员工生日提醒"));
    QCOMPARE(list->FDM_Master1().recordCount(), 1);
    QCOMPARE(list->FDM_Master1().field(u"name").asString(), QStringLiteral("王芳"));
    list->resize(1100, 560);
    QTest::qWait(100);
    SaveScreenshot(list.get(), QStringLiteral("reminder_birthdays.png"));
    list.reset();

    // a contract list from the server, shown grouped
    auto contracts = std::make_unique<TFrm_XT_WarnList1>();
    contracts->ReminderKind = 0;
    QSignalSpy contractRows(contracts.get(), &TFrm_XT_WarnList1::rowsLoaded);
    contracts->resize(1100, 560);
    contracts->show();
    QVERIFY(contractRows.wait(20000));
    QVERIFY(contracts->FDM_Master1().isOpen());
    QCOMPARE(contracts->FDM_Master1().recordCount(), 9);
    QVERIFY(contracts->cxGrid1()->columnCount() > 5);
    SaveScreenshot(contracts.get(), QStringLiteral("reminder_contracts.png"));
    contracts.reset();

    // a new running contract ending within the thirty days counts once the
    // page is built again
    MemTable added;
    InsertRequest pact;
    pact.tbname = QStringLiteral("aa_pact");
    pact.fldname = QStringLiteral("name,tablecode,amt,balancetype,billstate,opid,salesmanid,departmentid,enddate");
    pact.fldcontent = QStringLiteral("'首页计数测试','SY-0001',1000,0,1,1,1,1,'%1'")
                          .arg(QDate::currentDate().addDays(10).toString(Qt::ISODate));
    pact.condition = QStringLiteral("tablecode='SY-0001'");
    pact.repeat = QStringLiteral("合同编号");
    pact.tbid = QStringLiteral("pactid");
    pact.reloadview = QStringLiteral("aa_pact");
    int pactId = 0;
    QCOMPARE(SrvInsert(pact, added, client, &pactId), QString());
    QVERIFY(pactId > 0);
    QSignalSpy recounted(page, &TFrm_XT_Welcome::pageBuilt);
    page->LoadPage();
    QTRY_VERIFY_WITH_TIMEOUT(recounted.size() > 0 && !page->isLoading(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(
        js(QStringLiteral("document.querySelector('a[href=\"ShowForm_HTJZ\"] .warnCount').textContent")).toString(),
        QStringLiteral(" 10 "), 20000);

    // the print-style link fetches them and the page counts again
    QSignalSpy rebuilt(page, &TFrm_XT_Welcome::pageBuilt);
    fx.messages.answerNext(true);
    js(QStringLiteral("document.querySelector('a[href=\"ShowForm_DYYS\"]').click(); true"));
    QTRY_COMPARE_WITH_TIMEOUT(fx.messages.infoTexts(), QStringList{QStringLiteral("同步成功！")}, 20000);
    QCOMPARE(fx.messages.questionTexts(), QStringList{QStringLiteral("是否确定同步打印样式？")});
    QTRY_VERIFY_WITH_TIMEOUT(rebuilt.size() > 0 && !page->isLoading(), 20000);
    QCOMPARE(page->PrintStyleCount, 0);
    for (const char *name : {"contract_standard.xml", "receipt_standard.xml", "aa_barcode1.fr3", "aa_pactlist1.fr3",
                             "aa_pactdetail1.fr3", "aa_pactgoods1.fr3"}) {
        QFile f(fx.app.filePath(QStringLiteral("Print/") + QLatin1String(name)));
        QVERIFY2(f.open(QIODevice::ReadOnly), name);
        QVERIFY(f.readAll().contains("<TfrxReport"));
    }
    fx.messages.clear();

    // refresh and backup against the stand-in server
    main.RefreshKind = 2;
    StartRefresh(main);
    QTRY_COMPARE_WITH_TIMEOUT(fx.messages.infoTexts(), QStringList{QStringLiteral("刷新成功！")}, 20000);
    fx.messages.clear();
    QTemporaryDir target;
    const QString saved = target.filePath(QStringLiteral("backup.db"));
    SetBackupSaveDialog([saved](QWidget *, const QString &) { return saved; });
    fx.messages.answerNext(true);
    StartBackup(main);
    QTRY_COMPARE_WITH_TIMEOUT(fx.messages.infoTexts().size(), 1, 30000);
    SetBackupSaveDialog(nullptr);
    QCOMPARE(fx.messages.infoTexts().first(), QStringLiteral("下载成功！已下载到本机电脑上：") + saved);
    QFile db(saved);
    QVERIFY(db.open(QIODevice::ReadOnly));
    QVERIFY(db.read(16).startsWith("SQLite format 3"));
    QVERIFY(concurrency::waitForWorkers(20000));
    TFrm_Main::SetStartPageFactory(nullptr);
}

// The start page's counts are what the operator's reminder lists show him,
// follow his saves without a refresh, and follow a change of operator.
void TestStartDevserver::countsFollowSavesAndTheOperator()
{
    StartFixture fx(true);
    QVERIFY(LinkToDevserver(m_port).isEmpty());
    HttpClient client;
    const LoginAnswer admin = SignInToDevserver(client, 1, QStringLiteral("admin"), m_adminPassword);
    QVERIFY2(admin.signedIn(), qPrintable(admin.msg));
    EditSession().OpDepartmentId = admin.departmentId;
    QVERIFY(LoadAccountSettingsFromServer(client).answered);

    TFrm_Main main;
    TFrm_XT_Welcome *page = openStartPage(main);
    QVERIFY(page);
    QVERIFY(WaitInEventLoop([&] { return !page->isLoading() && page->FDM_Warn.isOpen(); }, 60000));

    auto count = [page](const char *field) { return page->FDM_Warn.field(QString::fromLatin1(field)).asInteger(); };
    auto listRows = [](int kind) {
        TFrm_XT_WarnList1 list;
        list.ReminderKind = kind;
        QSignalSpy rows(&list, &TFrm_XT_WarnList1::rowsLoaded);
        list.show();
        return rows.wait(20000) ? list.FDM_Master1().recordCount() : -1;
    };
    struct Reminder {
        int kind;
        const char *field;
        const char *right;
    };
    static const Reminder reminders[] = {
        {0, "ht_htjz", "0103902"}, {1, "ht_skfp", "0104002"}, {2, "ht_fkfp", "0104102"},
        {3, "ht_zdytx", "0104202"}, {4, "yg_ygsr", "0100302"}, {5, "ht_skjh", "0104802"},
        {6, "ht_fkjh", "0104902"}, {7, "ht_zxqk", "0105602"}, {8, "ht_zbdq", "0106502"},
    };
    // a list the operator may not open counts nothing for him
    auto countsMatchTheLists = [&] {
        for (const Reminder &r : reminders) {
            const qint64 expected = HasRight(QLatin1String(r.right)) ? listRows(r.kind) : 0;
            if (count(r.field) != expected)
                return QStringLiteral("%1: %2 counted, %3 listed").arg(QLatin1String(r.field)).arg(count(r.field)).arg(expected);
        }
        return QString();
    };
    QString mismatch = countsMatchTheLists();
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

    // a plan, an execution record and a custom reminder due today on a running contract
    MemTable running;
    QVERIFY(SrvGetPackData(running, client, 0, QStringLiteral("v_aa_pactlist a"), QStringLiteral("pactid"),
                           QStringLiteral("pactid asc"), 1, QStringLiteral("a.billstate=1 and a.balancetype=0")));
    QVERIFY(running.recordCount() > 0);
    const int pactId = int(running.intValue(0, 0));
    auto saveNew = [&](followups::FollowupEditor &editor, const char *field, const std::function<void()> &fill) {
        const qint64 before = count(field);
        editor.PactId = pactId;
        QSignalSpy loaded(&editor, &forms::RecordEditor::loadFinished);
        editor.show();
        QVERIFY(loaded.count() > 0 || loaded.wait(20000));
        fill();
        QSignalSpy saved(&editor, &forms::RecordEditor::saveFinished);
        editor.BitBtn2->click();
        QVERIFY(saved.count() > 0 || saved.wait(20000));
        QVERIFY2(fx.messages.infoTexts().isEmpty(), qPrintable(fx.messages.infoTexts().join(u'|')));
        QVERIFY2(WaitInEventLoop([&] { return !page->isLoading() && count(field) == before + 1; }, 20000), field);
    };
    TFrm_AA_PactProject1 plan(0);
    saveNew(plan, "ht_skjh", [&] { plan.Edit2->setValue(Decimal::fromInt(300)); });
    TFrm_AA_PactExec1 exec;
    saveNew(exec, "ht_zxqk", [&] { exec.Edit2->setText(QStringLiteral("首页计数")); });
    TFrm_AA_PactDefineWarn1 warn;
    saveNew(warn, "ht_zdytx", [&] { warn.Edit2->setText(QStringLiteral("首页计数")); });
    if (QTest::currentTestFailed())
        return;
    mismatch = countsMatchTheLists();
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

    // 更换操作员: 张伟 sees his own counts, and none for lists he may not open
    main.RunLoginDialog = [&](int) {
        const LoginAnswer a = SignInToDevserver(client, 2, QStringLiteral("张伟"), m_server.password(QStringLiteral("张伟")));
        EditSession().OpDepartmentId = a.departmentId;
        TFrm_Main::LoginOutcome o;
        o.signedIn = a.signedIn();
        return o;
    };
    QSignalSpy rebuilt(page, &TFrm_XT_Welcome::pageBuilt);
    main.B_S_ChangeOPClick();
    QVERIFY(WaitInEventLoop([&] { return rebuilt.count() > 0 && !page->isLoading() && !main.isSessionStarting(); }, 30000));
    QCOMPARE(Session().OpName, QStringLiteral("张伟"));
    QVERIFY(!HasRight(Rights::PactExecWarnBrowse));
    QCOMPARE(count("ht_zxqk"), 0);
    mismatch = countsMatchTheLists();
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QVERIFY(concurrency::waitForWorkers(20000));
    TFrm_Main::SetStartPageFactory(nullptr);
}

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestStartDevserver t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_start_devserver.moc"
