// The sign-in dialog against a scripted server: what each mode shows, the
// sign-in and its answers (a refused, a malformed and a bare answer never
// leave a mixed operator behind), the remembered sign-in, the lists, cancel
// and the change of server.
#include "login_fixture.h"

#include "core/startup.h"
#include "platform/data/memtable.h"
#include "platform/os/data_protection.h"
#include "shell/conn_config_dialog.h"
#include "shell/login_dialog.h"
#include "shell/login_frame.h"
#include "shell/remembered_login.h"
#include "tests/support/fake_server.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QtTest>

namespace {

// Tests alter copies of this by position: 0 is myresult, 1 msg, 4 leavemin and 6 departmentname.
// Reordering the members would silently change what those tests send. The values differ from those
// in previousOperator(), so a leftover of the old operator shows up.
const ReplyMembers kFullAnswer = {{"myresult", "0"},        {"msg", ""},
                                  {"rightname", "业务员权限"}, {"rightdetail", "0101,0102"},
                                  {"leavemin", "15"},        {"departmentid", "4"},
                                  {"departmentname", "销售部"}, {"printwayid", "2"},
                                  {"printwayname", "预览"}};

// Two account sets with ids 3 and 4, in that order. Tests rely on it: the second row must be 分部账套,
// and dropping the last row must leave id 3.
MemTable accounts()
{
    MemTable t;
    t.setColumns({ColumnDef(QStringLiteral("sysinfoid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("accountname"), FieldType::WideString, 50)});
    const QList<QPair<int, QString>> rows = {{3, QStringLiteral("总部账套")}, {4, QStringLiteral("分部账套")}};
    for (const auto &r : rows) {
        t.append();
        t.field(u"sysinfoid").setInteger(r.first);
        t.field(u"accountname").setString(r.second);
        t.post();
    }
    t.mergeChangeLog();
    return t;
}

// One operator with six columns, of which the list shows five: staffid is the id that ends up in
// the picker and is not displayed.
MemTable operators()
{
    MemTable t;
    t.setColumns({ColumnDef(QStringLiteral("staffid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("tablecode"), FieldType::WideString, 20),
                  ColumnDef(QStringLiteral("name"), FieldType::WideString, 20),
                  ColumnDef(QStringLiteral("namecode"), FieldType::WideString, 20),
                  ColumnDef(QStringLiteral("by_department"), FieldType::WideString, 20),
                  ColumnDef(QStringLiteral("gly_flag"), FieldType::Boolean)});
    t.append();
    t.field(u"staffid").setInteger(8);
    t.field(u"tablecode").setString(QStringLiteral("YG001"));
    t.field(u"name").setString(QStringLiteral("张三"));
    t.field(u"namecode").setString(QStringLiteral("ZS"));
    t.field(u"by_department").setString(QStringLiteral("销售部"));
    // Shown as a ticked check box in the list's last column.
    t.field(u"gly_flag").setValue(true);
    t.post();
    t.mergeChangeLog();
    return t;
}

// A signed-in operator who is about to be replaced.
void previousOperator()
{
    // Fills the members that a sign-in replaces, with values unlike those of kFullAnswer: operator
    // 5 against 8, 30 minutes against 15, department 1 against 4. A test can thus tell an
    // untouched operator from a replaced or a mixed one.
    EditSession().AccountId = 3;
    EditSession().AccountName = QStringLiteral("总部账套");
    EditSession().OpId = 5;
    EditSession().OpName = QStringLiteral("管理员");
    EditSession().OpRightName = QStringLiteral("系统管理员权限");
    EditSession().OpRightDetail = QStringLiteral("0101,0201,9901");
    EditSession().IdleLockMinutes = 30;
    EditSession().OpDepartmentId = 1;
    EditSession().OpDepartmentName = QStringLiteral("总经办");
    EditSession().OpPrintWayId = 1;
    EditSession().OpPrintWayName = QStringLiteral("直接打印");
}

// Sets id and text of both pickers directly, without opening a list, so no list request reaches
// the server. Id 0 with an empty text stands for nothing picked.
void pick(TFrm_Clt_LoginUser &dlg, int accountId, const QString &account, int opId, const QString &op)
{
    dlg.Box_LoginAct()->setPick(accountId, account);
    dlg.Box_LoginUser()->setPick(opId, op);
}

} // namespace

// Cases that show the dialog build a LoginFixture first, and those that need answers script a
// FakeServer and point the session's SrvUrl at it before the dialog is shown. Qt Test calls each
// _data function to fill the rows and then runs the case once per row, so nothing may depend on an
// earlier row.
class TestLoginDialog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void shownByMode_data();
    void shownByMode();
    void idleLockShowsSession();
    void emptyPickers_data();
    void emptyPickers();
    void signInByMode_data();
    void signInByMode();
    void refusedOrMalformedKeepsOperator_data();
    void refusedOrMalformedKeepsOperator();
    void bareAnswer_data();
    void bareAnswer();
    void messageOfSuccessShownFirst();
    void cancel_data();
    void cancel();
    void onlyAccountPicked_data();
    void onlyAccountPicked();
    void accountList();
    void operatorList();
    void listFailure_data();
    void listFailure();
    void changeServer_data();
    void changeServer();
    void passwordKeepsItsMouse();
    void screenshot();
    void pictureBackground();
    void pictureDrawnAheadIsTheOneShown();

private:
    // Put into the session by init() and expected back as loginguid in the sign-in request.
    QString m_guid = QStringLiteral("{12345678-1234-1234-1234-123456789ABC}");
};

// Runs before every case and every data row. LoginAtStartup starts as true so that signInByMode
// can see a successful sign-in turn it off.
void TestLoginDialog::init()
{
    EditSession().LoginGuid = m_guid;
    EditSession().LoginAtStartup = true;
}

void TestLoginDialog::shownByMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("ini");
    QTest::addColumn<int>("accountId");
    QTest::addColumn<int>("opId");
    QTest::addColumn<bool>("passwordFilled");
    QTest::addColumn<QString>("focus");
    // The remembered account set is 3, while the session holds 7. The tag expected in each row
    // therefore tells where the dialog took its account set from: 3 from the file at start-up, 7
    // from the session when changing operator, 0 when changing account set.
    const QString full = QStringLiteral("[Other]\ndbid=3\ndbname=总部账套\nmyid=8\nmyname=张三\nmypwd=plainpw\n");
    const QString noOp = QStringLiteral("[Other]\ndbid=3\ndbname=总部账套\nmyid=0\nmyname=\nmypwd=\n");
    QTest::newRow("start-up, all remembered") << 1 << full << 3 << 8 << true << "BitBtn1";
    QTest::newRow("start-up, no operator remembered") << 1 << noOp << 3 << 0 << false << "Box_LoginUser";
    QTest::newRow("start-up, nothing remembered") << 1 << "" << 0 << 0 << false << "Box_LoginAct";
    QTest::newRow("change operator") << 2 << full << 7 << 0 << false << "Box_LoginUser";
    QTest::newRow("change account set") << 4 << full << 0 << 0 << false << "Box_LoginAct";
}

void TestLoginDialog::shownByMode()
{
    QFETCH(int, mode);
    QFETCH(QString, ini);
    QFETCH(int, accountId);
    QFETCH(int, opId);
    QFETCH(bool, passwordFilled);
    QFETCH(QString, focus);
    LoginFixture fx;
    if (!ini.isEmpty())
        fx.writeConfigIni(ini);
    // Must differ from the remembered account set, otherwise the row for changing the operator
    // could not tell the two sources apart.
    EditSession().AccountId = 7;
    EditSession().AccountName = QStringLiteral("当前账套");
    // The two database versions appear in the version label checked below: 26 and 12 become
    // [A26-S12].
    EditSession().SrvActDbVer = 26;
    EditSession().SrvSysDbVer = 12;

    TFrm_Clt_LoginUser dlg;
    dlg.LoginMode = mode;
    dlg.show();
    QCOMPARE(dlg.Box_LoginAct()->tag(), accountId);
    QCOMPARE(dlg.Box_LoginUser()->tag(), opId);
    QCOMPARE(dlg.MaskEdit1()->text(), passwordFilled ? QStringLiteral("plainpw") : QString());
    QCOMPARE(dlg.CheckBox1()->isChecked(), passwordFilled);
    // Focus goes to the first thing still missing: account set, then operator, and the sign-in
    // button when everything is filled in. The dialog's own focusWidget() is asked, which does not
    // need the window to be active.
    QCOMPARE(dlg.focusWidget() ? dlg.focusWidget()->objectName() : QString(), focus);
    QCOMPARE(dlg.SpeedButton1()->isVisibleTo(&dlg), mode == 1);
    QCOMPARE(dlg.LB_Ver()->text(), QStringLiteral("V7.1(Build2023111401)[A26-S12]"));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("系统登陆"));
    if (passwordFilled) // the old plain password is sealed once read
        QVERIFY(!fx.configIni().contains(QStringLiteral("plainpw")));
}

void TestLoginDialog::idleLockShowsSession()
{
    LoginFixture fx;
    // Id 9 appears nowhere in the session, so a dialog that filled itself from the file would be
    // caught by the tags 3 and 5 expected below.
    fx.writeConfigIni(QStringLiteral("[Other]\ndbid=9\ndbname=x\nmyid=9\nmyname=y\nmypwd=plainpw\n"));
    previousOperator();
    TFrm_Clt_LoginUser dlg;
    dlg.LoginMode = 3;
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("离开锁定"));
    QCOMPARE(dlg.Box_LoginAct()->tag(), 3);
    QCOMPARE(dlg.Box_LoginUser()->tag(), 5);
    QCOMPARE(dlg.Box_LoginUser()->text(), QStringLiteral("管理员"));
    QVERIFY(!dlg.Box_LoginAct()->isEnabled());
    QVERIFY(!dlg.Box_LoginUser()->isEnabled());
    QVERIFY(!dlg.CheckBox1()->isEnabled());
    QCOMPARE(dlg.MaskEdit1()->text(), QString());
    // The password is the one thing left to enter, because both pickers and the check box are
    // locked.
    QCOMPARE(dlg.focusWidget(), dlg.MaskEdit1());
    // The remembered sign-in is not even read.
    QVERIFY(fx.configIni().contains(QStringLiteral("plainpw")));
}

// Each row leaves exactly one picker empty and names the message for it.
void TestLoginDialog::emptyPickers_data()
{
    QTest::addColumn<bool>("account");
    QTest::addColumn<bool>("op");
    QTest::addColumn<QString>("message");
    QTest::newRow("no account set") << false << true << QStringLiteral("账套不能为空，请重新选择！");
    QTest::newRow("no operator") << true << false << QStringLiteral("操作员不能为空，请重新选择！");
}

void TestLoginDialog::emptyPickers()
{
    QFETCH(bool, account);
    QFETCH(bool, op);
    QFETCH(QString, message);
    LoginFixture fx;
    FakeServer server;
    EditSession().SrvUrl = server.url();
    TFrm_Clt_LoginUser dlg;
    dlg.LoginMode = 4;
    dlg.show();
    pick(dlg, account ? 3 : 0, account ? QStringLiteral("A") : QString(), op ? 8 : 0, op ? QStringLiteral("B") : QString());
    QTest::mouseClick(dlg.BitBtn1(), Qt::LeftButton);
    // Checked without waiting: the pickers are tested before any request is sent, so the message
    // is there when the click returns.
    QCOMPARE(fx.messages.infoTexts(), QStringList{message});
    // The same text is recorded a second time as a note, so both kinds have to be compared.
    QCOMPARE(fx.messages.noteTexts(), QStringList{message});
    // Enter on 记住密码 signs in the same way
    dlg.CheckBox1()->setFocus();
    QTest::keyClick(dlg.CheckBox1(), Qt::Key_Return);
    // Recorded texts add up, hence the same message twice after the second attempt.
    QCOMPARE(fx.messages.infoTexts(), (QStringList{message, message}));
    QVERIFY(!dlg.isSigningIn());
    QCOMPARE(server.requestCount(), 0);
}

// oldOpId is the operator being replaced. Only a change of operator sends the previous one, 5; the
// other modes send the id of the person signing in, 8, as both old and new.
void TestLoginDialog::signInByMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("remember");
    QTest::addColumn<QString>("oldOpId");
    QTest::newRow("start-up, remembered") << 1 << true << "8";
    QTest::newRow("start-up, not remembered") << 1 << false << "8";
    QTest::newRow("change operator, remembered") << 2 << true << "5";
    QTest::newRow("change operator, not remembered") << 2 << false << "5";
    QTest::newRow("idle lock") << 3 << true << "8";
    QTest::newRow("change account set") << 4 << true << "8";
}

void TestLoginDialog::signInByMode()
{
    QFETCH(int, mode);
    QFETCH(bool, remember);
    QFETCH(QString, oldOpId);
    LoginFixture fx;
    FakeServer server;
    EditSession().SrvUrl = server.url();
    server.reply("XT_LoginUser/", FakeReply::json(kFullAnswer));
    // MoreSoft is a setting the sign-in does not own and must survive the rewrite. The remembered
    // values are old ones, so the test can see whether they are replaced or emptied.
    const QString before = QStringLiteral("[Other]\nMoreSoft=0\ndbid=1\ndbname=旧\nmyid=1\nmyname=旧人\nmypwd=\n");
    fx.writeConfigIni(before);
    previousOperator();
    // The idle lock takes its operator from the session and its pickers are disabled. Making the
    // session's operator 8 lets the expectations below hold for every mode.
    if (mode == 3) {
        EditSession().OpId = 8;
        EditSession().OpName = QStringLiteral("张三");
    }

    TFrm_Clt_LoginUser dlg;
    dlg.LoginMode = mode;
    dlg.show();
    if (mode != 3)
        pick(dlg, 3, QStringLiteral("总部账套"), 8, QStringLiteral("张三"));
    dlg.MaskEdit1()->setText(QStringLiteral("pw-8"));
    // The idle lock disables the check box, so the remember column has no effect in that row.
    if (dlg.CheckBox1()->isEnabled())
        dlg.CheckBox1()->setChecked(remember);
    QTest::keyClick(dlg.MaskEdit1(), Qt::Key_Return); // Enter in the password signs in
    // The answer arrives through the event loop; the dialog hides once the answer has been taken
    // over, and the session is complete from then on.
    QTRY_VERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(Session().LoginOk);
    QVERIFY(!Session().LoginAtStartup);
    QVERIFY(fx.messages.infoTexts().isEmpty());

    const FakeRequest req = server.lastRequest();
    QCOMPARE(req.text("accountid"), QStringLiteral("3"));
    QCOMPARE(req.text("oldopid"), oldOpId);
    QCOMPARE(req.text("newopid"), QStringLiteral("8"));
    QCOMPARE(req.text("pwd"), QStringLiteral("pw-8"));
    QCOMPARE(req.text("loginguid"), m_guid);

    // The server's answer carries neither the account set nor the operator's name; these four
    // values come from what was picked, or from the session for the idle lock. The values after
    // them come from kFullAnswer.
    QCOMPARE(Session().AccountId, 3);
    QCOMPARE(Session().AccountName, QStringLiteral("总部账套"));
    QCOMPARE(Session().OpId, 8);
    QCOMPARE(Session().OpName, QStringLiteral("张三"));
    QCOMPARE(Session().OpRightName, QStringLiteral("业务员权限"));
    QCOMPARE(Session().OpRightDetail, QStringLiteral("0101,0102"));
    QCOMPARE(Session().IdleLockMinutes, 15);
    QCOMPARE(Session().OpDepartmentId, 4);
    QCOMPARE(Session().OpDepartmentName, QStringLiteral("销售部"));
    QCOMPARE(Session().OpPrintWayId, 2);
    QCOMPARE(Session().OpPrintWayName, QStringLiteral("预览"));

    const QString ini = fx.configIni();
    // Unlocking must leave the file exactly as it was, so the rest of the checks do not apply.
    if (mode == 3) {
        QCOMPARE(ini, before);
        return;
    }
    QVERIFY(ini.contains(QStringLiteral("MoreSoft=0")));
    // The password may not appear in readable form, yet ReadRememberedLogin() has to give it back
    // below.
    QVERIFY(!ini.contains(QStringLiteral("pw-8")));
    const RememberedLogin r = ReadRememberedLogin();
    // Without the tick, the earlier remembered sign-in is emptied and not just left alone: dbid
    // goes from 1 to 0 and 旧 becomes an empty text.
    QCOMPARE(r.dbid, remember ? 3 : 0);
    QCOMPARE(r.dbname, remember ? QStringLiteral("总部账套") : QString());
    QCOMPARE(r.myid, remember ? 8 : 0);
    QCOMPARE(r.myname, remember ? QStringLiteral("张三") : QString());
    QCOMPARE(r.mypwd, remember ? QStringLiteral("pw-8") : QString());
}

// Each row is a raw answer body and the one message it must produce. An empty body stands for a
// server that cannot be reached.
void TestLoginDialog::refusedOrMalformedKeepsOperator_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    auto env = [](const ReplyMembers &m) { return FakeReply::envelope(m); };
    // The message of the server is still shown although the answer is incomplete. The missing
    // member comes after the rights and minutes, so a sign-in that stored values as it read them
    // would leave the new rights beside the old department.
    ReplyMembers cut = kFullAnswer;
    cut[1].second = "请注意";
    cut.removeAt(6); // departmentname missing, after rights and minutes
    ReplyMembers badNumber = kFullAnswer;
    // The number is bad while msg is empty, so the general error text is expected in place of a
    // server message.
    badNumber[4].second = "fifteen";
    QTest::newRow("refused") << env({{"myresult", "2"}, {"msg", "密码错误！"}}) << QStringLiteral("密码错误！");
    QTest::newRow("member missing after msg") << env(cut) << QStringLiteral("请注意");
    QTest::newRow("minutes not a number") << env(badNumber) << QStringLiteral("登陆错误！");
    QTest::newRow("no JSON") << QByteArray("<html/>") << QStringLiteral("登陆错误！");
    QTest::newRow("myresult missing") << env({{"msg", "x"}}) << QStringLiteral("登陆错误！");
    QTest::newRow("no answer") << QByteArray() << QStringLiteral("登陆错误！");
}

void TestLoginDialog::refusedOrMalformedKeepsOperator()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    LoginFixture fx;
    FakeServer server;
    // The row with no body goes to an address that refuses connections, and then no reply is
    // scripted.
    EditSession().SrvUrl = body.isEmpty() ? FakeServer::refusedUrl() : server.url();
    if (!body.isEmpty())
        server.reply("XT_LoginUser/", FakeReply::body(body));
    // The file remembers operator 5 while operator 8 is tried with the check box ticked, so a
    // write on failure would be visible.
    const QString before = QStringLiteral("[Other]\ndbid=3\ndbname=总部账套\nmyid=5\nmyname=管理员\nmypwd=\n");
    fx.writeConfigIni(before);
    previousOperator();

    TFrm_Clt_LoginUser dlg;
    dlg.LoginMode = 2;
    dlg.show();
    pick(dlg, 3, QStringLiteral("总部账套"), 8, QStringLiteral("张三"));
    dlg.CheckBox1()->setChecked(true);
    QTest::mouseClick(dlg.BitBtn1(), Qt::LeftButton);
    QTRY_COMPARE(fx.messages.infoTexts(), QStringList{message});
    // The message can be recorded before the attempt has fully ended. Waiting for isSigningIn() to
    // turn false makes sure the dialog is usable again before its state is checked.
    QTRY_VERIFY(!dlg.isSigningIn());
    QVERIFY(dlg.isVisible());
    QVERIFY(dlg.isEnabled());
    QVERIFY(!Session().LoginOk);
    // The previous operator stays whole.
    QCOMPARE(Session().OpId, 5);
    QCOMPARE(Session().OpName, QStringLiteral("管理员"));
    QCOMPARE(Session().OpRightName, QStringLiteral("系统管理员权限"));
    QCOMPARE(Session().OpRightDetail, QStringLiteral("0101,0201,9901"));
    QCOMPARE(Session().IdleLockMinutes, 30);
    QCOMPARE(Session().OpDepartmentId, 1);
    QCOMPARE(Session().OpPrintWayName, QStringLiteral("直接打印"));
    // Nothing may be remembered from a failed attempt, even with the box ticked.
    QCOMPARE(fx.configIni(), before);
}

// A bare answer holds only myresult and msg. Whether the session's values stay then depends on who
// signed in: the same operator keeps them, another one must start from empty values so as not to
// inherit rights.
void TestLoginDialog::bareAnswer_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("newOp");
    QTest::addColumn<bool>("carriesSession");
    QTest::addColumn<QString>("rightName");   // after the sign-in
    QTest::addColumn<int>("idleMinutes");
    QTest::newRow("another operator: nothing of the previous one stays") << 2 << 8 << false << "" << 0;
    QTest::newRow("idle unlock of the same operator keeps his values") << 3 << 5 << false << "系统管理员权限" << 30;
    QTest::newRow("another operator, values in the answer") << 2 << 8 << true << "业务员权限" << 15;
}

void TestLoginDialog::bareAnswer()
{
    QFETCH(int, mode);
    QFETCH(int, newOp);
    QFETCH(bool, carriesSession);
    QFETCH(QString, rightName);
    QFETCH(int, idleMinutes);
    LoginFixture fx;
    FakeServer server;
    EditSession().SrvUrl = server.url();
    ReplyMembers answer = carriesSession ? kFullAnswer : ReplyMembers{{"myresult", "1"}, {"msg", ""}};
    // Position 0 is myresult, so the full answer is sent with 1 here as well. Together with
    // signInByMode, which uses 0, this shows that both values are accepted.
    answer[0].second = "1";
    server.reply("XT_LoginUser/", FakeReply::json(answer));
    previousOperator();

    TFrm_Clt_LoginUser dlg;
    dlg.LoginMode = mode;
    dlg.show();
    // In the idle lock row the operator stays the session's 5, which is also the expected newOp.
    if (mode != 3)
        pick(dlg, 3, QStringLiteral("总部账套"), newOp, QStringLiteral("张三"));
    QTest::mouseClick(dlg.BitBtn1(), Qt::LeftButton);
    QTRY_VERIFY(!dlg.isVisible());
    QVERIFY(Session().LoginOk);
    QCOMPARE(Session().OpId, newOp);
    QCOMPARE(Session().OpRightName, rightName);
    QCOMPARE(Session().IdleLockMinutes, idleMinutes);
    // True only for the row where another operator signs in with a bare answer. There the
    // department and print values must be emptied too, not just the rights.
    if (rightName.isEmpty()) {
        QCOMPARE(Session().OpRightDetail, QString());
        QCOMPARE(Session().OpDepartmentId, 0);
        QCOMPARE(Session().OpDepartmentName, QString());
        QCOMPARE(Session().OpPrintWayId, 0);
        QCOMPARE(Session().OpPrintWayName, QString());
    }
}

void TestLoginDialog::messageOfSuccessShownFirst()
{
    LoginFixture fx;
    FakeServer server;
    EditSession().SrvUrl = server.url();
    ReplyMembers answer = kFullAnswer;
    // Position 1 is msg. With a successful myresult the text is information only: it is shown once
    // and the sign-in still completes.
    answer[1].second = "您的密码即将过期";
    server.reply("XT_LoginUser/", FakeReply::json(answer));
    TFrm_Clt_LoginUser dlg;
    dlg.LoginMode = 4;
    dlg.show();
    pick(dlg, 3, QStringLiteral("总部账套"), 8, QStringLiteral("张三"));
    QTest::mouseClick(dlg.BitBtn1(), Qt::LeftButton);
    QTRY_VERIFY(!dlg.isVisible());
    QCOMPARE(fx.messages.infoTexts(), QStringList{QStringLiteral("您的密码即将过期")});
    QVERIFY(Session().LoginOk);
    QCOMPARE(server.lastRequest().text("loginstatus"), QStringLiteral("1"));
    // The value has to travel as JSON text, "1" and not 1, so the type is checked besides the
    // value.
    QVERIFY(!server.lastRequest().isIntMember("loginstatus"));
}

// The exit column is the expected ExitRequested. It turns true only after a yes in the idle lock
// or the change of account set; at start-up a yes closes the dialog but leaves the flag false.
void TestLoginDialog::cancel_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("exit");
    const QString quit = QStringLiteral("是否确定退出系统？");
    QTest::newRow("start-up, yes") << 1 << true << quit << false;
    QTest::newRow("start-up, no") << 1 << false << quit << false;
    QTest::newRow("change operator, yes") << 2 << true << QStringLiteral("是否确定取消更换操作员？") << false;
    QTest::newRow("idle lock, yes") << 3 << true << quit << true;
    QTest::newRow("idle lock, no") << 3 << false << quit << false;
    QTest::newRow("change account set, yes") << 4 << true << quit << true;
}

void TestLoginDialog::cancel()
{
    QFETCH(int, mode);
    QFETCH(bool, yes);
    QFETCH(QString, question);
    QFETCH(bool, exit);
    LoginFixture fx;
    previousOperator();
    TFrm_Clt_LoginUser dlg;
    dlg.LoginMode = mode;
    dlg.show();
    // A QDialog normally closes on Escape. Here the key must do nothing, so that leaving always
    // goes through the question.
    QTest::keyClick(dlg.MaskEdit1(), Qt::Key_Escape); // no shortcut of its own
    QVERIFY(dlg.isVisible());
    // The answer has to be prepared before the click, because the question is asked while the
    // click is handled.
    fx.messages.answerNext(yes);
    QTest::mouseClick(dlg.BitBtn2(), Qt::LeftButton);
    QCOMPARE(fx.messages.questionTexts(), QStringList{question});
    QCOMPARE(dlg.isVisible(), !yes);
    QCOMPARE(dlg.ExitRequested, exit);
    QVERIFY(!Session().LoginOk);
    // Cancelling leaves the operator in the session unchanged, whichever mode was open.
    QCOMPARE(Session().OpId, 5);
}

// rows is how many account sets the server offers and picked the id expected afterwards, 0 for
// none. The dialog picks by itself only at start-up, only when there is a single account set, and
// only when none was remembered.
void TestLoginDialog::onlyAccountPicked_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("ini");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("picked");
    QTest::addColumn<QString>("focus");
    // Id 4 is not in the one-row list, which holds just id 3. Finding 4 afterwards proves that a
    // remembered account set is not overwritten.
    const QString remembered = QStringLiteral("[Other]\ndbid=4\ndbname=分部账套\nmyid=0\nmyname=\nmypwd=\n");
    QTest::newRow("start-up, one account set") << 1 << "" << 1 << 3 << "Box_LoginUser";
    QTest::newRow("start-up, two account sets") << 1 << "" << 2 << 0 << "Box_LoginAct";
    QTest::newRow("start-up, one remembered") << 1 << remembered << 1 << 4 << "Box_LoginUser";
    QTest::newRow("change account set") << 4 << "" << 1 << 0 << "Box_LoginAct";
}

void TestLoginDialog::onlyAccountPicked()
{
    QFETCH(int, mode);
    QFETCH(QString, ini);
    QFETCH(int, rows);
    QFETCH(int, picked);
    QFETCH(QString, focus);
    LoginFixture fx;
    if (!ini.isEmpty())
        fx.writeConfigIni(ini);
    FakeServer server;
    EditSession().SrvUrl = server.url();
    MemTable list = accounts();
    // Rows are dropped from the end: with rows at 1, the record with id 4 goes and id 3 stays.
    while (list.recordCount() > rows)
        list.deleteRow(list.recordCount() - 1);
    list.mergeChangeLog();
    server.replyAlways("AA_GetLoginData/",
                       FakeReply::json({{"datacontent", FakeServer::dataContent(list)}, {"msg", "ok"}}));
    TFrm_Clt_LoginUser dlg;
    dlg.LoginMode = mode;
    dlg.show();
    dlg.activateWindow();
    // A fixed wait is needed for the rows that expect no pick. There the comparison below would
    // succeed at once, before a wrong automatic pick had time to happen.
    QTest::qWait(300);
    QTRY_COMPARE(dlg.Box_LoginAct()->tag(), picked);
    QCOMPARE(dlg.focusWidget() ? dlg.focusWidget()->objectName() : QString(), focus);
    QVERIFY(fx.messages.infoTexts().isEmpty());
    // The automatic pick works in the background and must not open the list in front of the user.
    QVERIFY(!dlg.isPickerOpen());
}

void TestLoginDialog::accountList()
{
    LoginFixture fx;
    FakeServer server;
    EditSession().SrvUrl = server.url();
    server.replyAlways("AA_GetLoginData/",
                       FakeReply::json({{"datacontent", FakeServer::dataContent(accounts())}, {"msg", "ok"}}));
    TFrm_Clt_LoginUser dlg;
    dlg.LoginMode = 4;
    dlg.show();
    // Filled in beforehand, so that its emptying after a new account set is picked can be seen.
    dlg.Box_LoginUser()->setPick(8, QStringLiteral("张三"));

    QTest::keyClick(dlg.Box_LoginAct(), Qt::Key_Down);
    QVERIFY(dlg.isPickerOpen());
    QTRY_VERIFY(!dlg.isPickerLoading());
    // Opening sends exactly one request. The count is the starting point for the five expected
    // after the search.
    QCOMPARE(server.requestCount(), 1);
    FakeRequest req = server.lastRequest();
    QCOMPARE(req.text("loadflag"), QStringLiteral("0"));
    QCOMPARE(req.text("condition"), QStringLiteral("a.useflag=0 and  1=1"));
    QCOMPARE(dlg.cxGrid1()->rowCount(), 2);
    QCOMPARE(dlg.cxGrid1()->columnCount(), 1);
    QCOMPARE(dlg.cxGrid1()->item(1, 0)->text(), QStringLiteral("分部账套"));
    QCOMPARE(dlg.cxGrid1()->currentRow(), 0);

    // Typing searches; the quote goes out doubled, wildcards literal.
    QTest::keyClicks(dlg.Edit1(), QStringLiteral("O'5%"));
    QTRY_VERIFY(!dlg.isPickerLoading());
    // How the typed text is turned into the condition: the quote in O'5% is doubled and the
    // percent sign is put in brackets, giving O''5[%] between the two search wildcards. Without
    // this a quote would end the SQL text early and % would match anything.
    const QString searched = QStringLiteral("a.useflag=0 and  a.accountname like '%O''5[%]%'");
    QCOMPARE(dlg.PickerCondition, searched);
    // One request for opening plus one for each of the four typed characters makes five. The wait
    // is for the count, since loading may be over before the server has recorded them all.
    QTRY_COMPARE(server.requestCount(), 5);
    bool sent = false;
    // All requests are searched, so the test does not rely on the order in which the server
    // received them.
    for (const FakeRequest &r : server.requests())
        sent = sent || r.text("condition") == searched;
    QVERIFY(sent);
    QVERIFY(fx.messages.infoTexts().isEmpty());

    // Down then Enter picks the second row; the operator is emptied.
    QTest::keyClick(dlg.Edit1(), Qt::Key_Down);
    // The server answers each search with the same two rows, so Down moves from the first to the
    // second, which is id 4.
    QTest::keyClick(dlg.Edit1(), Qt::Key_Return);
    QVERIFY(!dlg.isPickerOpen());
    QCOMPARE(dlg.Box_LoginAct()->tag(), 4);
    QCOMPARE(dlg.Box_LoginAct()->text(), QStringLiteral("分部账套"));
    QCOMPARE(dlg.Box_LoginUser()->tag(), 0);
    QCOMPARE(dlg.Box_LoginUser()->text(), QString());

    // "清空数据" empties both pickers.
    dlg.Box_LoginUser()->setPick(8, QStringLiteral("张三"));
    dlg.OpenPicker(0);
    QTRY_VERIFY(!dlg.isPickerLoading());
    // The operator belongs to an account set, so clearing the account set has to clear the
    // operator as well.
    QTest::mouseClick(dlg.SpBtClear(), Qt::LeftButton);
    QVERIFY(!dlg.isPickerOpen());
    QCOMPARE(dlg.Box_LoginAct()->tag(), 0);
    QCOMPARE(dlg.Box_LoginUser()->tag(), 0);
}

void TestLoginDialog::operatorList()
{
    LoginFixture fx;
    FakeServer server;
    EditSession().SrvUrl = server.url();
    server.replyAlways("AA_GetLoginData/",
                       FakeReply::json({{"datacontent", FakeServer::dataContent(operators())}, {"msg", "ok"}}));
    TFrm_Clt_LoginUser dlg;
    dlg.LoginMode = 4;
    dlg.show();

    // No account set yet: no list.
    QTest::keyClick(dlg.Box_LoginUser(), Qt::Key_Down);
    // An operator list needs an account set. Without one, the dialog shows a note, moves the focus
    // to the picker that must be filled first and sends nothing.
    QCOMPARE(fx.messages.noteTexts(), QStringList{QStringLiteral("请先选择账套！")});
    QVERIFY(!dlg.isPickerOpen());
    QCOMPARE(dlg.focusWidget(), dlg.Box_LoginAct());
    QCOMPARE(server.requestCount(), 0);

    dlg.Box_LoginAct()->setPick(3, QStringLiteral("总部账套"));
    dlg.OpenPicker(1);
    QTRY_VERIFY(!dlg.isPickerLoading());
    FakeRequest req = server.lastRequest();
    // Flag 1 asks for operators where 0 asked for account sets, and accountid limits the list to
    // the picked set.
    QCOMPARE(req.text("loadflag"), QStringLiteral("1"));
    QCOMPARE(req.text("accountid"), QStringLiteral("3"));
    QCOMPARE(req.text("condition"), QStringLiteral("a.loginflag_p=1 and  1=1"));
    QCOMPARE(dlg.cxGrid1()->columnCount(), 5);
    QCOMPARE(dlg.cxGrid1()->item(0, 1)->text(), QStringLiteral("张三"));
    QCOMPARE(dlg.cxGrid1()->item(0, 4)->checkState(), Qt::Checked);

    QTest::keyClicks(dlg.Edit1(), QStringLiteral("z"));
    QTRY_VERIFY(!dlg.isPickerLoading());
    // One typed text is looked for in four columns at once, joined with or, so a match in any of
    // them lists the operator.
    QCOMPARE(server.lastRequest().text("condition"),
             QStringLiteral("a.loginflag_p=1 and  (a.tablecode like '%z%' or  (a.name like '%z%' or "
                            "a.namecode like '%z%') or b.name like '%z%')"));
    // A double click empties the search, which searches again.
    QTest::mouseDClick(dlg.Edit1(), Qt::LeftButton);
    QTRY_VERIFY(!dlg.isPickerLoading());
    QCOMPARE(dlg.Edit1()->text(), QString());
    QCOMPARE(server.lastRequest().text("condition"), QStringLiteral("a.loginflag_p=1 and  1=1"));

    // The item's rectangle is in viewport coordinates, so the mouse events go to the viewport and
    // not to the table itself.
    const QRect cell = dlg.cxGrid1()->visualItemRect(dlg.cxGrid1()->item(0, 1));
    QTest::mouseClick(dlg.cxGrid1()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(dlg.cxGrid1()->viewport(), Qt::LeftButton, {}, cell.center());
    QVERIFY(!dlg.isPickerOpen());
    QCOMPARE(dlg.Box_LoginUser()->tag(), 8);
    QCOMPARE(dlg.Box_LoginUser()->text(), QStringLiteral("张三"));
    // Picking an operator leaves the account set alone, unlike the other way round, where the
    // operator is emptied.
    QCOMPARE(dlg.Box_LoginAct()->tag(), 3);
}

// kind is the number handed to OpenPicker() for the list that fails.
void TestLoginDialog::listFailure_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("account sets") << 0 << QStringLiteral("加载账套失败！");
    QTest::newRow("operators") << 1 << QStringLiteral("登陆账套失败！");
}

void TestLoginDialog::listFailure()
{
    QFETCH(int, kind);
    QFETCH(QString, message);
    LoginFixture fx;
    FakeServer server;
    EditSession().SrvUrl = server.url();
    // Replies are used in the order queued: the first list loads two rows, and the second request
    // has its connection closed.
    server.reply("AA_GetLoginData/", FakeReply::json({{"datacontent", FakeServer::dataContent(accounts())}, {"msg", "ok"}}));
    server.reply("AA_GetLoginData/", FakeReply::close());
    TFrm_Clt_LoginUser dlg;
    dlg.LoginMode = 4;
    dlg.show();
    dlg.Box_LoginAct()->setPick(3, QStringLiteral("总部账套"));
    dlg.OpenPicker(0);
    QTRY_VERIFY(!dlg.isPickerLoading());
    QCOMPARE(dlg.cxGrid1()->rowCount(), 2);
    dlg.ClosePicker();
    // The next list fails: no stale rows of the earlier one.
    dlg.OpenPicker(kind);
    QTRY_VERIFY(!dlg.isPickerLoading());
    QCOMPARE(fx.messages.infoTexts(), QStringList{message});
    // The grid still held two rows of the earlier list, so an empty grid shows that they were
    // removed when the new list failed.
    QCOMPARE(dlg.cxGrid1()->rowCount(), 0);
    QTest::keyClick(dlg.Edit1(), Qt::Key_Return);
    QCOMPARE(dlg.Box_LoginUser()->tag(), 0);
    // After Enter on the empty list, the picker it was opened for ends up empty: account set 3
    // becomes 0 for kind 0. For kind 1 the account set stays 3, since only the operator's list was
    // open.
    QCOMPARE(dlg.Box_LoginAct()->tag(), kind == 0 ? 0 : 3);
}

// 2023111401 is the client's own build. The same build keeps the sign-in open, while an older or
// newer server closes it with the message given in the row.
void TestLoginDialog::changeServer_data()
{
    QTest::addColumn<QString>("srvVersion");  // empty: the connection dialog is cancelled
    QTest::addColumn<bool>("stillOpen");
    QTest::addColumn<QString>("message");
    QTest::newRow("same build") << "2023111401" << true << "";
    QTest::newRow("cancelled") << "" << true << "";
    QTest::newRow("server older than the client") << "2023010101" << false << ClientNewerText;
    QTest::newRow("server newer than the client") << "2024010101" << false << UpdateDialogMissingText;
}

void TestLoginDialog::changeServer()
{
    QFETCH(QString, srvVersion);
    QFETCH(bool, stillOpen);
    QFETCH(QString, message);
    LoginFixture fx;
    FakeServer server;
    server.reply("AA_LinkSrv/", {{"linkstatus", "ok"}, {"srv_version", srvVersion}, {"srv_sys_dbver", "1"},
                                 {"srv_act_dbver", "2"}, {"srv_status", "1"}, {"srv_pwd", "1"}});
    // An address unlike the fake server's, so that the cancelled row can show the earlier
    // connection being kept.
    EditSession().SrvUrl = QStringLiteral("http://earlier/");
    EditSession().SrvVersion = Session().ClientBuild;
    EditSession().ConnectOk = true;
    TFrm_Clt_LoginUser dlg;
    dlg.LoginMode = 1;
    dlg.show();
    QVERIFY(dlg.SpeedButton1()->isVisible());

    bool sawDialog = false;
    // The click on the server button does not return until the connection dialog closes. This step
    // is therefore queued before the click and runs inside that dialog's event loop.
    QTimer::singleShot(0, this, [&] {
        auto *con = qobject_cast<TFrm_Clt_ConCfg *>(QApplication::activeModalWidget());
        if (!con)
            return;
        sawDialog = true;
        QVERIFY(Session().ConCfgAtStartup);
        // The connection counts as lost while the dialog is open. Cancelling has to bring it back,
        // which is checked after the click.
        QVERIFY(!Session().ConnectOk);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(con->ConfigMode, 2);
        if (srvVersion.isEmpty()) {
            QTest::mouseClick(con->BitBtn2(), Qt::LeftButton);
            return;
        }
        con->ComboBox1()->setCurrentIndex(0);
        con->Edit1()->setText(QStringLiteral("127.0.0.1"));
        con->Edit2()->setText(QString::number(server.port()));
        QTest::mouseClick(con->BitBtn1(), Qt::LeftButton);
    });
    QTest::mouseClick(dlg.SpeedButton1(), Qt::LeftButton);
    // The checks inside the queued step are skipped when no connection dialog is found, so this
    // makes sure they really ran.
    QVERIFY(sawDialog);
    QVERIFY(Session().ConnectOk);
    // Cancelling restores the earlier address; connecting replaces it with that of the fake
    // server.
    QCOMPARE(Session().SrvUrl, srvVersion.isEmpty() ? QStringLiteral("http://earlier/") : server.url());
    QCOMPARE(dlg.isVisible(), stillOpen);
    QCOMPARE(fx.messages.infoTexts(), message.isEmpty() ? QStringList{} : QStringList{message});
    QVERIFY(!Session().LoginOk);
}

// The password takes its own presses: the caret goes where it is clicked
// and a drag selects instead of moving the window; the picture drags it.
void TestLoginDialog::passwordKeepsItsMouse()
{
    LoginFixture fx;
    TFrm_Clt_LoginUser dlg;
    dlg.LoginMode = 1;
    dlg.show();
    // Positions and sizes are read next, and they are reliable only once the window is really on
    // screen.
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    const QPoint at = dlg.pos();
    dlg.MaskEdit1()->setText(QStringLiteral("secret"));
    // Three pixels from the left edge lies before the first letter, so a click there must put the
    // caret at 0.
    const QPoint left(3, dlg.MaskEdit1()->height() / 2);
    QTest::mouseClick(dlg.MaskEdit1(), Qt::LeftButton, {}, left);
    QCOMPARE(dlg.MaskEdit1()->cursorPosition(), 0);
    DragOn(dlg.MaskEdit1(), left, QPoint(dlg.MaskEdit1()->width() - 3, left.y()));
    // The drag runs almost the full width of the field, so all six letters of the word are
    // selected, and the window may not have moved.
    QCOMPARE(dlg.MaskEdit1()->selectionLength(), 6);
    QCOMPARE(dlg.pos(), at);
    DragOn(dlg.Image1(), QPoint(50, 50), QPoint(60, 90));
    // The same gesture on the picture moves the window by the distance dragged: from 50,50 to
    // 60,90 is 10 across and 40 down.
    QCOMPARE(dlg.pos(), at + QPoint(10, 40));
    // a click on a picker asks for its list
    QSignalSpy opened(dlg.Box_LoginUser(), &LoginPickerEdit::dropDownRequested);
    QTest::mouseClick(dlg.Box_LoginUser(), Qt::LeftButton, {}, QPoint(10, dlg.Box_LoginUser()->height() / 2));
    QCOMPARE(opened.count(), 1);
}

// Writes pictures for a person to look at and compares nothing. It is skipped unless
// SCREENSHOT_DIR names a folder.
void TestLoginDialog::screenshot()
{
    const QString out = qEnvironmentVariable("SCREENSHOT_DIR");
    if (out.isEmpty())
        QSKIP("set SCREENSHOT_DIR to write the pictures");
    LoginFixture fx;
    FakeServer server;
    EditSession().SrvUrl = server.url();
    server.replyAlways("AA_GetLoginData/",
                       FakeReply::json({{"datacontent", FakeServer::dataContent(operators())}, {"msg", "ok"}}));
    EditSession().ProductTitle = QStringLiteral("岚序合同管理软件客户端");
    EditSession().OwnershipCaption = QStringLiteral("版权所有");
    EditSession().OfficialUrl = QStringLiteral("https://example.com");
    // An account set must be remembered here, because the operator list opened below is refused
    // without one.
    fx.writeConfigIni(QStringLiteral("[Other]\ndbid=3\ndbname=总部账套\nmyid=0\n"));
    TFrm_Clt_LoginUser dlg;
    dlg.LoginMode = 1;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QVERIFY(dlg.grab().save(out + QStringLiteral("/login.png")));
    dlg.OpenPicker(1);
    QTRY_VERIFY(!dlg.isPickerLoading());
    QVERIFY(dlg.PL_Login()->grab().save(out + QStringLiteral("/login_list.png")));
}

// The side picture's background is drawn by hand: the gradient runs from the
// top-left colour to the bottom-right one, and the rings lighten each pixel
// once (where the ring's two halves meet at its top a pixel done twice
// stood out as a dot).
void TestLoginDialog::pictureBackground()
{
    // The size is given directly, so this case needs neither a dialog nor a window.
    const QSize size(LoginFrameDialog::kPictureWidth - 1, LoginFrameDialog::kClientHeight);
    const QImage img = LoginPictureBackground(size);
    QCOMPARE(img.size(), size);
    // Allows each colour channel to be off by 2, which leaves room for rounding in the gradient.
    auto near = [](QRgb a, QColor b) {
        return qAbs(qRed(a) - b.red()) <= 2 && qAbs(qGreen(a) - b.green()) <= 2 && qAbs(qBlue(a) - b.blue()) <= 2;
    };
    QVERIFY(near(img.pixel(0, 0), QColor(78, 124, 181)));
    QVERIFY(near(img.pixel(size.width() - 1, size.height() - 1), QColor(33, 72, 132)));
    // Darker along the diagonal, away from the rings.
    QVERIFY(qBlue(img.pixel(40, 40)) > qBlue(img.pixel(200, 300)));

    // The bottom-left ring: centre (w*0.1, h*0.95), radius 180.
    const double cx = size.width() * 0.1;
    const double cy = size.height() * 0.95;
    // Rounded down to a pixel row, since the centre and radius do not fall on whole pixels.
    const int top = int(cy - 180);                 // the ring's top row
    const int x = int(cx);
    const QRgb onRing = img.pixel(x, top);
    // Eight rows further down is past the ring's line, so the pixel there shows the plain gradient
    // to compare with.
    const QRgb inside = img.pixel(x, top + 8);
    QVERIFY2(qBlue(onRing) > qBlue(inside) + 5, qPrintable(QStringLiteral("ring %1, inside %2").arg(qBlue(onRing)).arg(qBlue(inside))));
    // Its neighbours along the ring's top row are lightened about as much.
    for (int dx : {-2, 2}) {
        // With a radius of 180 the circle drops by only about 0.01 pixel two columns away from its
        // top, so these pixels lie on the same row of the ring and should be about equally light.
        const int step = qBlue(onRing) - qBlue(img.pixel(x + dx, top));
        QVERIFY2(qAbs(step) <= 4, qPrintable(QStringLiteral("pixel at the ring's top differs by %1").arg(step)));
    }

    // An empty size gives a null image and must not fail.
    QVERIFY(LoginPictureBackground(QSize()).isNull());
}

// The frame has its side picture drawn on a worker while it is built, for
// the size the picture will have once laid out: a wrong guess would draw it
// for nothing and again on the GUI thread.
void TestLoginDialog::pictureDrawnAheadIsTheOneShown()
{
    LoginFixture fx;
    TFrm_Clt_LoginUser dlg;
    dlg.LoginMode = 1;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto *side = dlg.findChild<QWidget *>(QStringLiteral("Image1"));
    QVERIFY(side);
    // This is the size the frame has to foresee when it starts drawing. If the layout or the
    // constants change, the prediction must change with them.
    QCOMPARE(side->size(), QSize(LoginFrameDialog::kPictureWidth - 1, LoginFrameDialog::kClientHeight - 2));
    const QImage shown = side->grab().toImage();
    // Drawn afresh for the size actually laid out, as the reference for what the dialog shows.
    const QImage drawn = LoginPictureBackground(side->size());
    // corners and the ring's side: no text there
    for (const QPoint at : {QPoint(2, 2), QPoint(side->width() - 3, 3), QPoint(int(side->width() * 0.85) - 150, 90)})
        QCOMPARE(shown.pixel(at) & 0xffffff, drawn.pixel(at) & 0xffffff);
}

QTEST_MAIN(TestLoginDialog)
#include "test_login_dialog.moc"
