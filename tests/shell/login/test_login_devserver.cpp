// End to end against the stand-in server: connect at start-up, pick the
// demonstration account set and its administrator from the lists, sign in,
// change the password and sign out.
#include "login_fixture.h"

#include "core/startup.h"
#include "platform/net/http_client.h"
#include "shell/change_password_dialog.h"
#include "shell/conn_config_dialog.h"
#include "shell/login_dialog.h"
#include "shell/login_senders.h"
#include "tests/support/devserver_process.h"
#include "tests/support/screenshot.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QtTest>

// Both cases share one server process, and Qt Test runs them in declaration order. That order
// matters: connectAndSignIn changes the administrator's password to new-Pass-1, and
// resetPasswordMustBeChanged signs in with that password, so it depends on the first case having
// passed.
class TestLoginDevserver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void connectAndSignIn();
    void resetPasswordMustBeChanged();

private:
    DevserverProcess m_server;
    int m_port = 0;
    // Read once from the server before the cases run and not updated after the password change, so
    // it is valid only up to that step of the first case.
    QString m_adminPassword;
};

void TestLoginDevserver::initTestCase()
{
    QVERIFY2(m_server.start(QStringLiteral(DEVSERVER_BIN)), qPrintable(m_server.output()));
    m_port = m_server.port();
    m_adminPassword = m_server.password(QStringLiteral("admin"));
    // An empty password stops the run here, with the server's output as the reason, instead of
    // showing up later as a refused sign-in.
    QVERIFY2(!m_adminPassword.isEmpty(), qPrintable(m_server.output()));
}

void TestLoginDevserver::cleanupTestCase()
{
    m_server.stop();
}

void TestLoginDevserver::connectAndSignIn()
{
    LoginFixture fx;
    EditSession().LoginGuid = QStringLiteral("{0F0E0D0C-0B0A-0908-0706-050403020100}");
    EditSession().ClientIp = QStringLiteral("127.0.0.1[]:%1").arg(m_port);
    EditSession().ClientMachine = QStringLiteral("PC@test");
    // The stored row names the stand-in server.
    fx.storeRow(0, QStringLiteral("127.0.0.1"), m_port, QString());
    // Cleared first, so that the wait below can only end through the dialog's own connection.
    EditSession().ConnectOk = false;
    {
        // Nothing is clicked: in mode 0, showing the dialog is enough to connect with the stored
        // row. The inner block destroys the dialog before the sign-in starts.
        TFrm_Clt_ConCfg con;
        con.ConfigMode = 0;
        con.show();
        QTRY_VERIFY_WITH_TIMEOUT(Session().ConnectOk, 15000);
    }
    QCOMPARE(Session().SrvUrl, QStringLiteral("http://127.0.0.1:%1/LXSSrv/7.1/TServerMethods1/").arg(m_port));
    QVERIFY(CheckServerBuild());

    TFrm_Clt_LoginUser login;
    login.LoginMode = 1;
    login.show();
    // Picker 0 lists the account sets and picker 1 the operators. Lists load asynchronously, so
    // the grid is read only after isPickerLoading() turns false.
    login.OpenPicker(0);
    QTRY_VERIFY_WITH_TIMEOUT(!login.isPickerLoading(), 15000);
    QVERIFY2(login.cxGrid1()->rowCount() >= 1, qPrintable(fx.messages.infoTexts().join('|')));
    QCOMPARE(login.cxGrid1()->item(0, 0)->text(), QStringLiteral("演示账套"));
    QTest::keyClick(login.Edit1(), Qt::Key_Return);
    QCOMPARE(login.Box_LoginAct()->text(), QStringLiteral("演示账套"));

    login.OpenPicker(1);
    QTRY_VERIFY_WITH_TIMEOUT(!login.isPickerLoading(), 15000);
    // Typing searches on the server. The list must settle on a single row before Enter, because
    // Enter takes the current row.
    QTest::keyClicks(login.Edit1(), QStringLiteral("admin"));
    QTRY_VERIFY_WITH_TIMEOUT(!login.isPickerLoading(), 15000);
    QCOMPARE(login.cxGrid1()->rowCount(), 1);
    QTest::keyClick(login.Edit1(), Qt::Key_Return);
    QCOMPARE(login.Box_LoginUser()->text(), QStringLiteral("admin"));

    // A wrong password is refused by the server.
    login.MaskEdit1()->setText(m_adminPassword + QStringLiteral("x"));
    QTest::mouseClick(login.BitBtn1(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!login.isSigningIn(), 15000);
    // The count is of the whole case so far, so it also shows that connecting and both lists
    // raised no message.
    QCOMPARE(fx.messages.infoTexts().size(), 1);
    QVERIFY(!Session().LoginOk);

    login.MaskEdit1()->setText(m_adminPassword);
    QTest::mouseClick(login.BitBtn1(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(Session().LoginOk, 15000);
    QCOMPARE(Session().OpName, QStringLiteral("admin"));
    QCOMPARE(Session().AccountName, QStringLiteral("演示账套"));
    QVERIFY(Session().OpId > 0);
    QCOMPARE(Session().OpRightName, QStringLiteral("管理员权限"));
    QVERIFY(!Session().SessionToken.isEmpty()); // later requests speak for this session

    // Change the password, then sign in with the new one.
    TFrm_Clt_UserChangePWD pwd;
    pwd.show();
    pwd.MaskEdit1()->setText(m_adminPassword);
    pwd.MaskEdit2()->setText(QStringLiteral("new-Pass-1"));
    pwd.MaskEdit3()->setText(QStringLiteral("new-Pass-1"));
    QTest::mouseClick(pwd.BitBtn1(), Qt::LeftButton);
    // The click only starts the request; the dialog hides once the change went through, and its
    // result is meaningful from then on.
    QTRY_VERIFY_WITH_TIMEOUT(!pwd.isVisible(), 15000);
    QCOMPARE(pwd.result(), int(QDialog::Accepted));

    // Asks the server directly, without a dialog, so the new password is proved to be stored there
    // and not merely accepted by the form. Old and new operator are the same person.
    HttpClient client;
    LoginRequest again;
    again.accountId = Session().AccountId;
    again.loginMode = 3;
    again.oldOpId = Session().OpId;
    again.newOpId = Session().OpId;
    again.password = QStringLiteral("new-Pass-1");
    QVERIFY(SrvXtLoginUser(client, again).signedIn());
    SrvSignOut(client);
}

void TestLoginDevserver::resetPasswordMustBeChanged()
{
    // An administrator resets 李娜's password to a one-time one; signing in
    // with it opens the change of password, and only a change lets her in.
    LoginFixture fx;
    // This case skips the connection dialog, so the address is put into the session by hand.
    EditSession().SrvUrl = QStringLiteral("http://127.0.0.1:%1/LXSSrv/7.1/TServerMethods1/").arg(m_port);
    HttpClient admin;
    LoginRequest asAdmin;
    asAdmin.accountId = 1;
    asAdmin.newOpId = asAdmin.oldOpId = 1;
    asAdmin.password = QStringLiteral("new-Pass-1");   // changed by the case before
    const LoginAnswer signedIn = SrvXtLoginUser(admin, asAdmin);
    QVERIFY(signedIn.signedIn());
    // SrvXtLoginUser was called without the dialog, so the test itself enters the administrator's
    // token and identity into the session before the reset is requested.
    EditSession().SessionToken = signedIn.sessionToken;
    EditSession().AccountId = 1;
    EditSession().OpId = 1;
    EditSession().OpName = QStringLiteral("admin");
    // The 3 is the operator whose password is reset, the same id picked for 李娜 below. An empty
    // returned text means success.
    QCOMPARE(SrvLoginPwd(admin, 1, QString(), QStringLiteral("Once-4kW9"), 3), QString());
    QVERIFY(!signedIn.passwordReset);

    // Signs in with the one-time password and handles the forced change. That dialog is modal, so
    // a timer looks for it every 50 ms and runs the given step inside it.
    auto signInAsLi = [&](TFrm_Clt_LoginUser &login, const std::function<void(TFrm_Clt_UserChangePWD *)> &change) {
        bool seen = false;
        QTimer poll;
        poll.setInterval(50);
        connect(&poll, &QTimer::timeout, [&] {
            if (auto *dlg = qobject_cast<TFrm_Clt_UserChangePWD *>(QApplication::activeModalWidget())) {
                if (!dlg->isForcedChange() || seen)
                    return;
                // Set before the step runs, so a timer tick during the step cannot start it a
                // second time.
                seen = true;
                change(dlg);
            }
        });
        poll.start();
        login.MaskEdit1()->setText(QStringLiteral("Once-4kW9"));
        QTest::mouseClick(login.BitBtn1(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(seen && !login.isSigningIn() && !QApplication::activeModalWidget(), 15000);
    };

    TFrm_Clt_LoginUser login;
    login.LoginMode = 1;
    login.show();
    login.Box_LoginAct()->setPick(1, QStringLiteral("演示账套"));
    login.Box_LoginUser()->setPick(3, QStringLiteral("李娜"));
    EditSession().LoginOk = false;
    // leaving the change keeps her out and ends the new session
    signInAsLi(login, [](TFrm_Clt_UserChangePWD *dlg) {
        QVERIFY(!dlg->SpeedButton1()->isVisible()); // no reset to empty
        SaveScreenshot(dlg, QStringLiteral("forced_password_change.png"));
        dlg->reject();
    });
    QVERIFY(!Session().LoginOk);
    QVERIFY(fx.messages.infoTexts().contains(QStringLiteral("必须修改登陆密码后才能进入系统！")));
    // Either the token is gone or the session belongs to someone other than operator 3; the
    // administrator entered above may therefore still be there.
    QVERIFY(Session().SessionToken.isEmpty() || Session().OpId != 3);

    // an empty new password is refused in the dialog, a real one lets her in
    fx.messages.clear();
    // The one-time password still works here because the first attempt left without changing it.
    // The refusal of the empty password is checked right after the call, with no wait, so it has
    // to come from the dialog at once.
    signInAsLi(login, [&](TFrm_Clt_UserChangePWD *dlg) {
        dlg->MaskEdit2()->clear();
        dlg->MaskEdit3()->clear();
        dlg->BitBtn1Click();
        QCOMPARE(fx.messages.infoTexts().size(), 1);
        dlg->MaskEdit2()->setText(QStringLiteral("li-own-2"));
        dlg->MaskEdit3()->setText(QStringLiteral("li-own-2"));
        dlg->BitBtn1Click();
    });
    QVERIFY(Session().LoginOk);
    QCOMPARE(Session().OpId, 3);

    // the mark is gone: the own password signs in plainly, the one-time one no more
    HttpClient client;
    LoginRequest li;
    li.accountId = 1;
    li.newOpId = li.oldOpId = 3;
    li.password = QStringLiteral("li-own-2");
    const LoginAnswer own = SrvXtLoginUser(client, li);
    QVERIFY(own.signedIn());
    QVERIFY(!own.passwordReset);
    li.password = QStringLiteral("Once-4kW9");
    QVERIFY(!SrvXtLoginUser(client, li).signedIn());
}

QTEST_MAIN(TestLoginDevserver)
#include "test_login_devserver.moc"
