// End to end against the stand-in server: the demonstration administrator
// signs in and sees the main window with its caption and status bar; the
// operator changes, the window is locked and unlocked, and the program ends
// with its sign-out.
#include "core/account_settings.h"
#include "core/default_dict_values.h"
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/message_capture.h"
#include "platform/concurrency/worker_thread.h"
#include "platform/data/memtable.h"
#include "platform/net/http_client.h"
#include "shell/login_dialog.h"
#include "shell/login_senders.h"
#include "shell/main_window.h"
#include "shell/staff_commands.h"
#include "tests/support/devserver_process.h"
#include "tests/support/shell/devserver_sign_in.h"
#include "tests/support/temp_app_dir.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableWidget>
#include <QtTest>

class TestMainDevserver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void signInWorkLockAndExit();

private:
    DevserverProcess m_server;
    int m_port = 0;
};

void TestMainDevserver::initTestCase()
{
    QVERIFY2(m_server.start(QStringLiteral(DEVSERVER_BIN)), qPrintable(m_server.output()));
    m_port = m_server.port();
    QVERIFY2(!m_server.password(QStringLiteral("admin")).isEmpty() && !m_server.password(QStringLiteral("张伟")).isEmpty(),
             qPrintable(m_server.output()));
}

void TestMainDevserver::cleanupTestCase()
{
    m_server.stop();
}

namespace {

// Drives the real sign-in dialog without its modal loop: in mode 2 it picks
// `op` from the operator list, then signs in with the password.
TFrm_Main::LoginOutcome signIn(int mode, const QString &op, const QString &password, QString *failure)
{
    TFrm_Clt_LoginUser dlg;
    dlg.LoginMode = mode;
    dlg.show();
    if (mode == 2) {
        dlg.OpenPicker(1);
        if (!QTest::qWaitFor([&] { return !dlg.isPickerLoading(); }, 15000))
            *failure = QStringLiteral("the operator list did not load");
        dlg.Edit1()->setText(op); // the search follows every change of the text
        if (!QTest::qWaitFor([&] { return !dlg.isPickerLoading() && dlg.cxGrid1()->rowCount() == 1; }, 15000))
            *failure = QStringLiteral("the search did not narrow the list to one operator");
        QTest::keyClick(dlg.Edit1(), Qt::Key_Return);
        if (dlg.Box_LoginUser()->text() != op)
            *failure = QStringLiteral("operator not picked: ") + dlg.Box_LoginUser()->text();
    }
    dlg.MaskEdit1()->setText(password);
    QTest::mouseClick(dlg.BitBtn1(), Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return !dlg.isSigningIn() && (Session().LoginOk || !dlg.isVisible()); }, 15000)
        || !QTest::qWaitFor([&] { return !dlg.isSigningIn(); }, 15000))
        *failure = QStringLiteral("the sign-in did not finish");
    return {bool(Session().LoginOk), dlg.ExitRequested};
}

} // namespace

void TestMainDevserver::signInWorkLockAndExit()
{
    QStandardPaths::setTestModeEnabled(true);
    TempAppDir app;
    ScopedMessageCapture messages(true); // "是否确定退出系统？" answered Yes
    EditSession().ProductTitle = QStringLiteral("岚序合同管理软件客户端");
    EditSession().LoginGuid = QStringLiteral("{00112233-4455-6677-8899-AABBCCDDEEFF}");
    EditSession().ClientIp = QStringLiteral("127.0.0.1[]:%1").arg(m_port);
    EditSession().ClientMachine = QStringLiteral("PC@test");
    EditSession().SrvUrl = QStringLiteral("http://127.0.0.1:%1/LXSSrv/7.1/TServerMethods1/").arg(m_port);
    EditSession().ConnectOk = true;

    // The administrator signs in: the account set and operator of the
    // demonstration data, found through the sign-in lists.
    HttpClient client;
    MemTable list;
    QCOMPARE(SrvGetLoginDataList(client, list, 0, 0, 0, LoginPickerCondition(0, LoginPickerSearch(0, QString()))),
             QStringLiteral("ok"));
    QVERIFY(list.recordCount() >= 1);
    const int accountId = int(list.value(0, list.findColumn(u"sysinfoid")).toInt());
    QCOMPARE(list.text(0, list.findColumn(u"accountname")), QStringLiteral("演示账套"));
    QCOMPARE(SrvGetLoginDataList(client, list, accountId, 0, 1,
                                 LoginPickerCondition(1, LoginPickerSearch(1, QStringLiteral("admin")))),
             QStringLiteral("ok"));
    QCOMPARE(list.recordCount(), 1);
    const int adminId = int(list.value(0, list.findColumn(u"staffid")).toInt());
    const LoginAnswer answer =
        SignInToDevserver(client, adminId, QStringLiteral("admin"), m_server.password(QStringLiteral("admin")), accountId);
    QVERIFY2(answer.signedIn(), qPrintable(answer.msg));
    EditSession().AccountName = QStringLiteral("演示账套");
    EditSession().IdleLockMinutes = answer.leaveMin;
    DefaultChargeCurrencyName.clear();

    TFrm_Main main;
    int terminated = 0;
    main.TerminateApplication = [&terminated] { ++terminated; };
    QString failure;
    QList<int> modes;
    main.RunLoginDialog = [&](int mode) {
        modes << mode;
        const QString op = mode == 2 ? QStringLiteral("张伟") : Session().OpName;
        return signIn(mode, op, m_server.password(op), &failure);
    };
    QSignalSpy started(&main, &TFrm_Main::sessionStarted);
    main.resize(1280, 800);
    main.show(); // the first showing runs the session start
    QVERIFY(started.wait(30000));
    QVERIFY(main.windowTitle().size() > 0);
    QCOMPARE(main.windowTitle(), TFrm_Main::SessionCaption());
    QCOMPARE(main.StatusPanels[3]->text(), QStringLiteral("演示账套"));
    QCOMPARE(main.StatusPanels[4]->text(), QStringLiteral("admin(") + Session().OpRightName + u')');
    QVERIFY(main.StatusPanels[2]->text().startsWith(QStringLiteral("今天是：")));
    QVERIFY(main.LockTM->isActive());
    QVERIFY(main.findDocument(StartPageCaption));
    QVERIFY2(!DefaultChargeCurrencyName.isEmpty(), "the demonstration dictionaries have default rows");
    QVERIFY(DefaultChargeCurrencyId > 0);
    // A picture for a person to look at.
    if (const QString dir = qEnvironmentVariable("SCREENSHOT_DIR"); !dir.isEmpty()) {
        QTest::qWait(1500); // the start page renders in its own process
        QVERIFY(main.grab().save(dir + QStringLiteral("/main_window.png")));
    }

    // Change of operator.
    main.B_S_ChangeOPClick();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(modes, QList<int>{2});
    QVERIFY2(Session().LoginOk, qPrintable(messages.infoTexts().join(u'|')));
    QVERIFY(started.wait(30000));
    QCOMPARE(Session().OpName, QStringLiteral("张伟"));
    QVERIFY(main.StatusPanels[4]->text().startsWith(QStringLiteral("张伟(")));
    QVERIFY(main.LockTM->isActive());
    QCOMPARE(main.documentWindows().size(), 1);

    // Lock (F12) and unlock with the password of the operator now signed in.
    main.B_S_LockClick();
    QCOMPARE(modes, (QList<int>{2, 3}));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(Session().LoginOk);
    QVERIFY(started.wait(30000));
    QCOMPARE(Session().OpName, QStringLiteral("张伟"));
    QVERIFY(main.LockTM->isActive());

    // The staff list and the system log open from the ribbon as documents
    // (the system log for an administrator only).
    InstallStaffCommands();
    QVERIFY(main.RunCommand(QStringLiteral("B_B_StaffListClick")));
    QTRY_VERIFY_WITH_TIMEOUT(main.findDocument(QStringLiteral("员工目录")), 10000);
    messages.clear();
    main.RunCommand(QStringLiteral("B_S_SysLogClick"));
    QVERIFY(!main.findDocument(QStringLiteral("系统日志")));   // 张伟 is no administrator
    QVERIFY(!messages.infoTexts().isEmpty());
    if (const QString dir = qEnvironmentVariable("SCREENSHOT_DIR"); !dir.isEmpty()) {
        QTest::qWait(1000);
        QVERIFY(main.grab().save(dir + QStringLiteral("/main_staff_list.png")));
    }

    // Exit: the question, the sign-out, the end.
    QSignalSpy exited(&main, &TFrm_Main::exited);
    main.close();
    QVERIFY(exited.wait(30000));
    QCOMPARE(terminated, 1);
    QVERIFY(messages.questionTexts().contains(QStringLiteral("是否确定退出系统？")));
    // The session has ended on the server: data methods are refused now.
    MemTable after;
    QVERIFY(!SrvGetPackData(after, client, 0, QStringLiteral("aa_department a"), QStringLiteral("name"),
                            QStringLiteral("name asc"), 1, QStringLiteral("1=1")));
    concurrency::waitForWorkers(10000);
}

QTEST_MAIN(TestMainDevserver)
#include "test_main_devserver.moc"
