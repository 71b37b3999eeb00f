// End to end against the stand-in server: the administrator changes the
// system settings from the main window's command (a typo in a numeric
// setting is caught first), the server stores them and the session starts
// again with the new values; the personal settings are stored in the
// operator's row. With SCREENSHOT_DIR set, pictures of the dialogs are
// written there.
#include "settings_fixture.h"

#include "core/generic_senders.h"
#include "core/startup.h"
#include "platform/grid/data_grid.h"
#include "platform/net/http_client.h"
#include "shell/main_window.h"
#include "shell/my_settings_dialog.h"
#include "shell/ribbon_commands.h"
#include "shell/settings_windows.h"
#include "shell/system_settings_dialog.h"
#include "shell/update_dialog.h"
#include "shell/update_log_viewer.h"
#include "tests/support/devserver_process.h"
#include "tests/support/shell/devserver_sign_in.h"
#include "tests/support/fake_server.h"
#include "tests/support/screenshot.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>

namespace {

// Runs `step` on the first shown modal dialog of type T once `ready` holds;
// the command that opened it is still inside exec().
template <typename T>
void whenModal(std::function<bool(T &)> ready, std::function<void(T &)> step)
{
    // qApp owns the timer, so it outlives this function, which returns before the dialog exists.
    // The polling then happens inside the dialog's own event loop, and both ends of the wait
    // delete the timer.
    auto *timer = new QTimer(qApp);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    timer->setInterval(50);
    // The functions are captured by copy, but a step may itself hold references to the test's
    // locals. That holds up because the command that opens the dialog blocks until it closes,
    // while those locals are still alive.
    QObject::connect(timer, &QTimer::timeout, [timer, ready, step, started] {
        auto *d = qobject_cast<T *>(QApplication::activeModalWidget());
        // A modal window of another type makes the cast null and the wait goes on at the next
        // tick.
        if (d && ready(*d)) {
            // Stopped before the step runs: a step may process events itself (the system settings
            // step waits 100 ms, two timer intervals), and a timer still running would start the
            // step a second time.
            timer->stop();
            timer->deleteLater();
            step(*d);
        } else if (started->elapsed() > 60000) {
            // After 60 seconds the wait gives up and rejects whatever modal dialog is open. exec()
            // can then return, and the test fails on its own `checked` flag instead of hanging.
            timer->stop();
            timer->deleteLater();
            if (auto *any = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                any->reject();
        }
    });
    timer->start();
}

// Returns the table row, not the grid row, of the first match, so the result can go straight into
// setValue(). Callers test for -1 before using it.
int rowOf(const MemTable &t, const QString &column, const QString &value)
{
    const int c = t.findColumn(column);
    for (int r = 0; r < t.recordCount(); ++r)
        if (t.text(r, c) == value)
            return r;
    return -1;
}

} // namespace

// The slots share one server process, so what one test stores is still there for the next. Tests
// therefore set or check their starting values first.
class TestSettingsDevserver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void systemSettingsRestartTheSession();
    void personalSettingsAreStored_data();
    void personalSettingsAreStored();
    void updateDialogShot();

private:
    void signIn(const QString &name = QStringLiteral("admin"), int opId = 1);

    DevserverProcess m_server;
};

void TestSettingsDevserver::initTestCase()
{
    // On failure the process output becomes the failure text. A failed check here makes Qt Test
    // skip the test functions, which could not work without a server.
    QVERIFY2(m_server.start(QStringLiteral(DEVSERVER_BIN)), qPrintable(m_server.output()));
    QVERIFY(!m_server.password(QStringLiteral("admin")).isEmpty());
    InstallSettingsWindows();
}

void TestSettingsDevserver::cleanupTestCase()
{
    SetUpdateDialogRunner(nullptr);
    m_server.stop();
}

void TestSettingsDevserver::signIn(const QString &name, int opId)
{
    // The link has to be made first, with the port the running server reports. The password is
    // looked up by name while the sign-in also sends the id, so both arguments must belong to the
    // same operator.
    const QString linkError = LinkToDevserver(m_server.port());
    QVERIFY2(linkError.isEmpty(), qPrintable(linkError));
    HttpClient client;
    const LoginAnswer login = SignInToDevserver(client, opId, name, m_server.password(name));
    QVERIFY2(login.signedIn(), qPrintable(login.msg));
}

void TestSettingsDevserver::systemSettingsRestartTheSession()
{
    // Declared before the window so that it is destroyed after it: its destructor waits for
    // running workers, and its members then put the session and account values back.
    SettingsFixture fx;
    signIn();
    TFrm_Main main;
    // With the automatic start off, the spy can be attached before StartSession() is called, so
    // the signal cannot be missed.
    main.StartSessionOnShow = false;
    // An empty function in place of the real ending, so that nothing the window does can end the
    // test process.
    main.TerminateApplication = [] {};
    main.resize(1366, 800);
    main.show();
    QSignalSpy started(&main, &TFrm_Main::sessionStarted);
    main.StartSession();
    QVERIFY(started.wait(30000));
    // The starting value on the server. It has to differ from the 10 saved below, otherwise the
    // later check would prove nothing.
    QCOMPARE(CfgZdytxDay, 7);
    QCOMPARE(main.windowTitle(), TFrm_Main::SessionCaption());
    // the first start opened the start page; it refuses to close
    QMdiSubWindow *startPage = main.findDocument(StartPageCaption);
    QVERIFY(startPage);
    startPage->close();
    QCOMPARE(main.findDocument(StartPageCaption), startPage);

    // an operator without the administrator role never sees the dialog
    const QString role = Session().OpRightName;
    // The role is changed in the local session alone, after the sign-in, and put back before the
    // real run of the command.
    EditSession().OpRightName = QStringLiteral("业务员");
    QVERIFY(!main.RunCommand(QStringLiteral("B_S_SysSetClick")));
    QCOMPARE(fx.messages.infoTexts().size(), 1);
    QVERIFY(fx.messages.infoTexts().first().contains(QStringLiteral("管理员权限")));
    // Emptied so that the later counts of 1 refer to the typo and not to this refusal.
    fx.messages.clear();
    EditSession().OpRightName = role;

    // Set inside the step. Without it a dialog that never became ready, and was rejected by the
    // timeout, could not be told from one that was worked through.
    bool checked = false;
    // Has to be set up before RunCommand(), which does not return until the dialog closes. The
    // condition waits for the load, so the tables are filled when the step starts.
    whenModal<TFrm_Clt_SysCfg>([](TFrm_Clt_SysCfg &d) { return !d.isLoading() && d.isEnabled(); },
                               [&](TFrm_Clt_SysCfg &d) {
                                   checked = true;
                                   QVERIFY(d.FDM_Master1().recordCount() >= 20);
                                   QVERIFY(d.FDM_Master2().recordCount() >= 10);
                                   SaveScreenshot(&d, QStringLiteral("system_settings_functions.png"));
                                   d.PageControl1()->setCurrentIndex(1);
                                   // Lets the newly chosen tab be laid out and painted before the
                                   // picture is taken.
                                   QTest::qWait(100);
                                   SaveScreenshot(&d, QStringLiteral("system_settings_numbers.png"));
                                   d.PageControl1()->setCurrentIndex(0);
                                   MemTable &s = d.FDM_Master1();
                                   // Rows are found by key because their order comes from the
                                   // server's sort and is not fixed here.
                                   const int days = rowOf(s, QStringLiteral("cfgkey"), QStringLiteral("zdytx_day"));
                                   const int title = rowOf(s, QStringLiteral("cfgkey"), QStringLiteral("softname"));
                                   QVERIFY(days >= 0 && title >= 0);
                                   // a typo is caught before anything is sent
                                   s.setValue(days, s.findColumn(u"cfgvalues"), QStringLiteral("十天"));
                                   // The check refuses the text 十天 at once, so the step can count
                                   // the message and correct the same cell while the dialog is
                                   // still open.
                                   d.BitBtn4Click();
                                   QCOMPARE(fx.messages.infoTexts().size(), 1);
                                   QVERIFY(d.isVisible());
                                   s.setValue(days, s.findColumn(u"cfgvalues"), QStringLiteral("10"));
                                   s.setValue(title, s.findColumn(u"cfgvalues"), QStringLiteral("合同测试系统"));
                                   MemTable &r = d.FDM_Master2();
                                   const int pact = rowOf(r, QStringLiteral("billconfigid"), QStringLiteral("4"));
                                   QVERIFY(pact >= 0);
                                   // Just the mark is edited. The example is worked out again by
                                   // the dialog's number rule, which the read from the server
                                   // further down confirms.
                                   r.setValue(pact, r.findColumn(u"billmark"), QStringLiteral("HTX"));
                                   d.BitBtn4Click();
                               });
    // Drops the signal of the first start. The restart may already have signalled by the time the
    // command returns, so the count is looked at before waiting.
    started.clear();
    QVERIFY(main.RunCommand(QStringLiteral("B_S_SysSetClick")));
    QVERIFY(checked);
    QCOMPARE(fx.messages.infoTexts().size(), 1);   // only the typo
    // the session starts again with the stored values
    QVERIFY(started.count() > 0 || started.wait(30000));
    // 7 has become 10 through the round trip: saved by the dialog, stored by the server and loaded
    // again by the restarted session.
    QCOMPARE(CfgZdytxDay, 10);
    QCOMPARE(CfgSoftName, QStringLiteral("合同测试系统"));
    QCOMPARE(main.windowTitle(), QStringLiteral("合同测试系统"));
    // the restart leaves out the first-start steps: the same start page stays, no second one
    QCOMPARE(main.findDocument(StartPageCaption), startPage);

    // the rule and its new example are stored on the server
    HttpClient client;
    // Read with a new client into an empty table, so the values come from the server and not from
    // the dialog's copy.
    MemTable rules;
    QVERIFY(SrvGetPackData(rules, client, 0, QStringLiteral("xt_billconfig"), QStringLiteral("*"),
                           QStringLiteral("billconfigid asc"), 1, QStringLiteral("billconfigid=4")));
    QCOMPARE(rules.recordCount(), 1);
    QCOMPARE(rules.field(u"billmark").asString(), QStringLiteral("HTX"));
    // Built from today's date because this dialog was given no fixed one. On 5 March 2024 the text
    // would be HTX-20240305-0001.
    QCOMPARE(rules.field(u"example").asString(),
             QStringLiteral("HTX-") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("-0001"));
    // Fails if workers are still running after 20 seconds, before the window and the fixture are
    // taken down.
    QVERIFY(concurrency::waitForWorkers(20000));
}

void TestSettingsDevserver::personalSettingsAreStored_data()
{
    // Name and id must name the same account on the server: the id also picks the aa_staff row
    // read back at the end.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("opId");
    QTest::newRow("administrator") << "admin" << 1;
    // an operator without staff rights keeps his own settings
    QTest::newRow("sales manager") << "张伟" << 2;
}

void TestSettingsDevserver::personalSettingsAreStored()
{
    QFETCH(QString, name);
    QFETCH(int, opId);
    SettingsFixture fx;
    signIn(name, opId);
    // Set after the sign-in and before the command, because the dialog shows what the session
    // holds when it opens.
    EditSession().IdleLockMinutes = 30;
    EditSession().OpPrintWayId = 1;
    EditSession().OpPrintWayName = QStringLiteral("默认打印机");
    TFrm_Main main;
    main.StartSessionOnShow = false;
    main.TerminateApplication = [] {};
    main.show();

    bool checked = false;
    // Waits until the dialog is no longer busy, since the list of print ways has to be loaded
    // before one can be chosen.
    whenModal<TFrm_Clt_MyCfg>([](TFrm_Clt_MyCfg &d) { return !d.isBusy(); },
                              [&](TFrm_Clt_MyCfg &d) {
                                  checked = true;
                                  QCOMPARE(d.Edit1()->text(), QStringLiteral("30"));
                                  QCOMPARE(d.ComboBox1()->currentText(), QStringLiteral("默认打印机"));
                                  SaveScreenshot(&d, QStringLiteral("my_settings.png"));
                                  d.Edit1()->setText(QStringLiteral("12"));
                                  // Chosen by the id kept with the entry, not by its position, so
                                  // the order of the list does not matter.
                                  d.ComboBox1()->setCurrentIndex(d.ComboBox1()->findData(2));
                                  d.BitBtn1Click();
                              });
    // Returns once the dialog has closed, so the session checks below see the finished save.
    QVERIFY(main.RunCommand(QStringLiteral("B_T_WdszClick")));
    QVERIFY(checked);
    QVERIFY(fx.messages.messages().isEmpty());
    // The running session takes the new values at once, without a new sign-in.
    QCOMPARE(Session().IdleLockMinutes, 12);
    QCOMPARE(Session().OpPrintWayId, 2);
    QCOMPARE(Session().OpPrintWayName, QStringLiteral("针式打印机"));

    HttpClient client;
    MemTable staff;
    // For the sales manager the condition reads staffid=2, which shows that the save reached his
    // own row.
    QVERIFY(SrvGetPackData(staff, client, 0, QStringLiteral("aa_staff"), QStringLiteral("idlemin,printwayid"),
                           QStringLiteral("staffid asc"), 1, QStringLiteral("staffid=%1").arg(opId)));
    QCOMPARE(staff.recordCount(), 1);
    QCOMPARE(staff.field(u"idlemin").asInteger(), 12);
    QCOMPARE(staff.field(u"printwayid").asInteger(), 2);
    QVERIFY(concurrency::waitForWorkers(20000));
}

void TestSettingsDevserver::updateDialogShot()
{
    // Makes pictures and compares next to nothing, so without a target folder there is no point in
    // running it.
    if (qEnvironmentVariable("SCREENSHOT_DIR").isEmpty())
        QSKIP("pictures only");
    SettingsFixture fx;
    FakeServer site(QStringLiteral("/"));
    // Held back for 3 seconds, so the download is still under way when the progress picture is
    // taken about 100 ms after it starts.
    site.replyAlways(QStringLiteral("c/cltupdate.exe"), FakeReply::body("x", 200, "text/plain").delayed(3000));
    // An address that refuses the connection, so the check for a new version ends in failure for
    // the first picture.
    EditSession().UpdateInfoUrl = FakeServer::refusedUrl(QStringLiteral("/c/clt.ini"));
    EditSession().UpdateExeUrl = site.rootUrl() + QStringLiteral("/c/cltupdate.exe");
    EditSession().UpgraderPath = fx.app.filePath(QStringLiteral("LxsUpgrader.exe"));
    EditSession().OwnershipCaption = QStringLiteral("版权所有");
    EditSession().OfficialUrl = QStringLiteral("https://www.example.com");
    EditSession().UpdateMode = 1;
    TFrm_PC_UpdateVer dlg;
    dlg.show();
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isChecking(), 20000);
    SaveScreenshot(&dlg, QStringLiteral("update_failed.png"));
    // The failed check brought no result, so the title, the text and CheckResult are filled in by
    // hand before the dialog is told to show them.
    EditSession().UpdateTitle = QStringLiteral("2024010101");
    EditSession().UpdateContent =
        QStringLiteral("2024-01-01 正式版发布！\n增加：\n1. 合同目录按部门筛选\n修正：\n1. 打印预览的页边距\n"
                       "详见 https://www.example.com/notes");
    dlg.CheckResult = 2;
    dlg.ShowCheckResult();
    dlg.StartDownload();
    // Half of the total: 2621440 of 5242880 bytes, or 2.5 of 5 MB.
    dlg.ShowProgress(2621440, 5242880);
    QTest::qWait(100);
    SaveScreenshot(&dlg, QStringLiteral("update_downloading.png"));
    dlg.BitBtn2Click();
    QVERIFY(concurrency::waitForWorkers(20000));

    QFile file(fx.app.filePath(QStringLiteral("KQ_updatelog7.1.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QString header;
    for (int i = 0; i < 4; ++i)
        header += QStringLiteral("本文件记录客户端各版本的升级内容，请在升级前仔细阅读，如有疑问请访问 https://www.example.com 。\r\n");
    file.write((header + QStringLiteral("7.1.0.0003(Build2023111401)升级内容：\r\n1. 增加系统设置的数值检查\r\n"
                                        "2023-11-14 7.1 正式版发布！\r\n7.1.0.0002(Build2023100801)升级内容：\r\n1. 修正打印预览\r\n"))
                   .toUtf8());
    // Closed before the viewer is created, so that the whole text is on disk by then.
    file.close();
    TFrm_Clt_UpdateLog log;
    log.resize(835, 500);
    log.show();
    QTest::qWait(100);
    SaveScreenshot(&log, QStringLiteral("update_log.png"));
}

int main(int argc, char **argv)
{
    // Has to exist before any widget is made, and the tests create windows.
    QApplication app(argc, argv);
    TestSettingsDevserver t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_settings_devserver.moc"
