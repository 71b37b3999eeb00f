// The password dialog: the checks before sending, the three ways a request
// goes out, the answers, and the remembered sign-in kept in step.
#include "login_fixture.h"

#include "shell/change_password_dialog.h"
#include "shell/remembered_login.h"
#include "tests/support/fake_server.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QtTest>

// Drives the password dialog through its own widgets and checks both what reaches a scripted local
// server and what the dialog shows or stores afterwards. Each test builds the fixture, the server
// and the session values before the dialog, so the dialog starts from a filled session and is
// destroyed before them. A click starts a request, and the QTRY checks run the event loop until
// the answer has closed the dialog or raised a message. Qt Test finds the tests as private slots
// and runs a test once per row of the slot with the same name plus "_data".
class TestChangePassword : public QObject {
    Q_OBJECT
private slots:
    void checksBeforeSending();
    void request_data();
    void request();
    void answer_data();
    void answer();
    void keys();
};

void TestChangePassword::checksBeforeSending()
{
    LoginFixture fx;
    FakeServer server;
    // The session points at the fake server even though nothing should be sent; otherwise the zero
    // request count below would prove nothing.
    EditSession().SrvUrl = server.url();
    EditSession().OpName = QStringLiteral("张三");
    TFrm_Clt_UserChangePWD dlg;
    dlg.show();
    QCOMPARE(dlg.ComboBox1()->text(), QStringLiteral("张三"));
    QVERIFY(dlg.ComboBox1()->isReadOnly());
    QCOMPARE(dlg.focusWidget(), dlg.MaskEdit1());
    dlg.MaskEdit2()->setText(QStringLiteral("abc"));
    dlg.MaskEdit3()->setText(QStringLiteral("abd"));
    // "abc" and "abd" have equal length and differ in the last character only, so a comparison of
    // lengths would not catch them. The results are read without waiting, so the check has to run
    // inside the click itself.
    QTest::mouseClick(dlg.BitBtn1(), Qt::LeftButton);
    QCOMPARE(fx.messages.noteTexts(), QStringList{QStringLiteral("两次新密码不一致，请重新输入！")});
    // The list of messages holds one entry, so the note above was the only box shown.
    QCOMPARE(fx.messages.infoTexts().size(), 1);
    QCOMPARE(dlg.focusWidget(), dlg.MaskEdit2());
    QCOMPARE(server.requestCount(), 0);
    QVERIFY(!dlg.isSaving());
    // The fields take no more than 50 characters.
    dlg.MaskEdit2()->clear();
    // Sent as key presses, as a user would type: the 51st is dropped and 50 characters stay.
    QTest::keyClicks(dlg.MaskEdit2(), QString(51, QLatin1Char('x')));
    QCOMPARE(dlg.MaskEdit2()->text().size(), 50);
}

void TestChangePassword::request_data()
{
    QTest::addColumn<QString>("button");      // "save", "reset", "reset-no"
    QTest::addColumn<QString>("newpwd");
    QTest::addColumn<QString>("repeat");
    // The same number is expected in the dialog's PasswordEditFlag and in the request's "editflag"
    // field: 2 for a change, 0 for a reset.
    QTest::addColumn<int>("editflag");        // -1: nothing sent
    QTest::newRow("change") << "save" << "n3w" << "n3w" << 2;
    // Two empty entries are equal, so they pass the comparison and go out with flag 2, not as a
    // reset with flag 0.
    QTest::newRow("two empty entries are a change") << "save" << "" << "" << 2;
    QTest::newRow("fifty characters") << "save" << QString(50, QLatin1Char('p')) << QString(50, QLatin1Char('p')) << 2;
    // "typed" and "other" differ, yet the request goes out: the comparison of the two entries
    // belongs to the save button only.
    QTest::newRow("reset sends the fields as they stand") << "reset" << "typed" << "other" << 0;
    QTest::newRow("reset not confirmed") << "reset-no" << "" << "" << -1;
}

void TestChangePassword::request()
{
    QFETCH(QString, button);
    QFETCH(QString, newpwd);
    QFETCH(QString, repeat);
    QFETCH(int, editflag);
    LoginFixture fx;
    FakeServer server;
    EditSession().SrvUrl = server.url();
    server.replyAlways("XT_LoginPWD/", FakeReply::json({{"msg", ""}}));
    // Account 2 and operator 6 are different numbers, so a mix-up of the two request fields would
    // show.
    EditSession().AccountId = 2;
    EditSession().OpId = 6;
    EditSession().OpName = QStringLiteral("王五");
    TFrm_Clt_UserChangePWD dlg;
    dlg.show();
    // The quote has to arrive at the server exactly as typed, neither doubled nor cut off.
    dlg.MaskEdit1()->setText(QStringLiteral("old'pw"));
    dlg.MaskEdit2()->setText(newpwd);
    dlg.MaskEdit3()->setText(repeat);
    if (button == QLatin1String("save")) {
        QTest::mouseClick(dlg.BitBtn1(), Qt::LeftButton);
    } else {
        // The answer is queued before the click because the question is asked while the click is
        // being handled.
        fx.messages.answerNext(button == QLatin1String("reset"));
        QTest::mouseClick(dlg.SpeedButton1(), Qt::LeftButton);
        QCOMPARE(fx.messages.questionTexts(), QStringList{QStringLiteral("是否确定重置登陆密码为空？")});
    }
    // A declined question ends the test here: there is no request whose fields could be read
    // below.
    if (editflag < 0) {
        QVERIFY(!dlg.isSaving());
        QCOMPARE(server.requestCount(), 0);
        QVERIFY(dlg.isVisible());
        return;
    }
    QTRY_VERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.PasswordEditFlag, editflag);
    QVERIFY(fx.messages.infoTexts().isEmpty());
    const FakeRequest req = server.lastRequest();
    QCOMPARE(req.text("editflag"), QString::number(editflag));
    QCOMPARE(req.text("oldpwd"), QStringLiteral("old'pw"));
    QCOMPARE(req.text("newpwd"), newpwd);
    QCOMPARE(req.text("oldopid"), QStringLiteral("6"));
    QCOMPARE(req.text("newopid"), QStringLiteral("6"));
    QCOMPARE(req.text("accountid"), QStringLiteral("2"));
    QCOMPARE(req.text("op"), QStringLiteral("王五"));
}

void TestChangePassword::answer_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("reply");        // "ok", "refused", "none"
    // The session's operator is 6. With 7 remembered, a successful change must leave the stored
    // password alone.
    QTest::addColumn<int>("rememberedOp");     // operator of the remembered sign-in
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("remembered");   // password remembered afterwards
    QTest::newRow("change updates the remembered password") << "save" << "ok" << 6 << "" << "n3w";
    QTest::newRow("reset empties the remembered password") << "reset" << "ok" << 6 << "" << "";
    QTest::newRow("another operator remembered") << "save" << "ok" << 7 << "" << "old";
    QTest::newRow("refused") << "save" << "refused" << 6 << QStringLiteral("旧密码不正确！") << "old";
    // Without an answer the text comes from the dialog and depends on the button; in the refused
    // row it is the server's own text.
    QTest::newRow("change, no answer") << "save" << "none" << 6 << QStringLiteral("修改密码失败！") << "old";
    QTest::newRow("reset, no answer") << "reset" << "none" << 6 << QStringLiteral("重置密码失败！") << "old";
}

void TestChangePassword::answer()
{
    QFETCH(QString, button);
    QFETCH(QString, reply);
    QFETCH(int, rememberedOp);
    QFETCH(QString, message);
    QFETCH(QString, remembered);
    LoginFixture fx;
    FakeServer server;
    EditSession().SrvUrl = server.url();
    if (reply == QLatin1String("ok"))
        server.reply("XT_LoginPWD/", FakeReply::json({{"msg", ""}}));
    else if (reply == QLatin1String("refused"))
        server.reply("XT_LoginPWD/", FakeReply::json({{"msg", "旧密码不正确！"}}));
    else
        server.reply("XT_LoginPWD/", FakeReply::close());
    EditSession().AccountId = 2;
    EditSession().OpId = 6;
    // The remembered account is 2, as in the session, so only the operator decides whether the
    // stored password follows the change.
    WriteRememberedLogin(RememberedLogin{2, QStringLiteral("账套"), rememberedOp, QStringLiteral("某人"), QStringLiteral("old")});

    TFrm_Clt_UserChangePWD dlg;
    dlg.show();
    dlg.MaskEdit1()->setText(QStringLiteral("old"));
    // The new password is filled in for a reset too, so an empty remembered password there cannot
    // come from the fields.
    dlg.MaskEdit2()->setText(QStringLiteral("n3w"));
    dlg.MaskEdit3()->setText(QStringLiteral("n3w"));
    if (button == QLatin1String("save")) {
        QTest::mouseClick(dlg.BitBtn1(), Qt::LeftButton);
    } else {
        fx.messages.answerNext(true);
        QTest::mouseClick(dlg.SpeedButton1(), Qt::LeftButton);
    }
    if (message.isEmpty()) {
        QTRY_VERIFY(!dlg.isVisible());
        QVERIFY(fx.messages.infoTexts().isEmpty());
    } else {
        // After a failure the dialog must stay open and become usable again, so that the user can
        // correct the entry and retry.
        QTRY_COMPARE(fx.messages.infoTexts(), QStringList{message});
        QTRY_VERIFY(!dlg.isSaving());
        QVERIFY(dlg.isVisible());
        QVERIFY(dlg.isEnabled());
    }
    QCOMPARE(ReadRememberedLogin().mypwd, remembered);
    // Even in the row that remembers "n3w", the settings file must not hold it as readable text.
    QVERIFY(!fx.configIni().contains(QStringLiteral("n3w")));
}

void TestChangePassword::keys()
{
    LoginFixture fx;
    FakeServer server;
    EditSession().SrvUrl = server.url();
    TFrm_Clt_UserChangePWD dlg;
    dlg.show();
    QTest::keyClick(dlg.ComboBox1(), Qt::Key_Return);
    QCOMPARE(dlg.focusWidget(), dlg.MaskEdit1());
    QTest::keyClick(dlg.MaskEdit1(), Qt::Key_Return);
    QCOMPARE(dlg.focusWidget(), dlg.MaskEdit2());
    QTest::keyClick(dlg.MaskEdit2(), Qt::Key_Return);
    QCOMPARE(dlg.focusWidget(), dlg.MaskEdit3());
    QTest::keyClick(dlg.MaskEdit3(), Qt::Key_Return);
    // Enter in the last field only moves the focus to the save button; the zero count below shows
    // that it does not press it.
    QCOMPARE(dlg.focusWidget(), dlg.BitBtn1());
    QCOMPARE(server.requestCount(), 0);
    // The key goes straight to the field, although the focus is on the button by now. Escape
    // closes the dialog without a request.
    QTest::keyClick(dlg.MaskEdit3(), Qt::Key_Escape);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(server.requestCount(), 0);
}

// The generated moc file has to be included below, because a class with Q_OBJECT is declared in
// this source file.
QTEST_MAIN(TestChangePassword)
#include "test_change_password.moc"
