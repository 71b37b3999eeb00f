// The connection dialog against a scripted server: start-up with the stored
// row, every way an attempt is refused or fails, the checks of the fields,
// the account lookup, the trial server, and what is stored.
#include "login_fixture.h"

#include "platform/os/data_protection.h"
#include "shell/conn_config_dialog.h"
#include "tests/support/fake_server.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QtTest>

#include <functional>

namespace {

// Runs the connection dialog against local fake servers and follows one attempt from the stored
// row or typed fields, through the link request, to the session values and the srvcfg row. With
// ConfigMode 0 the dialog connects by itself once shown; with 1 or 2 the tests start the attempt
// with a click. The session has to be set before the dialog is built and ConfigMode before it is
// shown. The QTRY checks keep the event loop running while an attempt is under way. The members
// below form an accepted answer, and the failing cases are mostly copies of it with one member
// changed.
const ReplyMembers kAccepted = {{"linkstatus", "ok"},   {"srv_version", "2023111401"}, {"srv_sys_dbver", "12"},
                                {"srv_act_dbver", "26"}, {"srv_status", "1"},           {"srv_pwd", "1"}};

// The log line for an answer that was received but refused. Other failures share the bracketed
// prefix and differ in the text after it, which is how refusedOrFailed tells the two kinds apart.
QString refusalLine()
{
    return QStringLiteral("[L_10000] [0_-1_-1] 自定义异常处理");
}

// A port where nobody listens.
int deadPort()
{
    return QUrl(FakeServer::refusedUrl()).port();
}

} // namespace

class TestConnConfigDialog : public QObject {
    Q_OBJECT
private slots:
    void startupWithEmptyTable();
    void startupUnpaintedStillConnects();
    void startupStoredRowWithPlainCode();
    void startupLeavesAnUnchangedRowAlone();
    void refusedOrFailed_data();
    void refusedOrFailed();
    void fieldChecks_data();
    void fieldChecks();
    void laterAttemptKeepsTypedFields();
    void successEditsTheStoredRow();
    void accountLookup();
    void trialServer();
    void cancelKeepsConnectOk_data();
    void cancelKeepsConnectOk();
    void fieldsKeepTheirMouse();
    void screenshot();
};

// The domain-name cases connect to "localhost", which a machine resolves
// only through its hosts file (a bare system root has none).
static bool localhostResolves()
{
    // The lookup blocks until it is finished. An empty address list makes the callers skip their
    // test rather than fail on a machine without that name.
    return !QHostInfo::fromName(QStringLiteral("localhost")).addresses().isEmpty();
}

namespace {

// What `check` says when the watched window is first painted: 1 true, 0 false,
// -1 not painted yet.
struct FirstPaintWatch : QObject {
    // The watch has to be installed before the window is shown, or the first paint could pass
    // unseen. It holds the check as a callable, so whatever that captures by reference must live
    // as long as the watch.
    FirstPaintWatch(QWidget *window, std::function<bool()> check) : m_check(std::move(check))
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *e) override
    {
        // A filter runs before the window handles the event, so the check sees the state in which
        // the first paint begins. Later paints find result at 0 or 1 and leave it as it is.
        if (e->type() == QEvent::Paint && result < 0)
            result = m_check() ? 1 : 0;
        // False passes the event on, so the window still paints as usual.
        return false;
    }
    int result = -1;

private:
    std::function<bool()> m_check;
};

// The session at start-up, before the first connection, with `port` as the
// default server port.
void startupSession(int port)
{
    EditSession().SrvHost = QStringLiteral("127.0.0.1");
    EditSession().SrvPort = port;
    EditSession().SrvFlag = 0;
    EditSession().SrvCode.clear();
    EditSession().ConnectOk = false;
    // A successful start clears this flag, which startupWithEmptyTable checks.
    EditSession().ConCfgAtStartup = true;
}

} // namespace

// With no stored row, the session's defaults fill the fields, and the first successful attempt
// writes the row.
void TestConnConfigDialog::startupWithEmptyTable()
{
    LoginFixture fx;
    FakeServer server;
    server.reply("AA_LinkSrv/", FakeReply::json(kAccepted));
    startupSession(server.port());

    TFrm_Clt_ConCfg dlg;
    dlg.ConfigMode = 0;
    // Its first paint already shows it connecting, and the attempt waits for
    // that paint (a worker starting beside it slows the first window down).
    FirstPaintWatch watch(&dlg, [&] { return !dlg.isEnabled() && server.requestCount() == 0; });
    dlg.show();
    // The answer arrives through the event loop, so both results are waited for; what follows can
    // then be read directly.
    QTRY_VERIFY(Session().ConnectOk);
    QTRY_VERIFY(!dlg.isVisible());
    QCOMPARE(watch.result, 1);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(!Session().ConCfgAtStartup);

    QCOMPARE(dlg.ComboBox1()->currentText(), QStringLiteral("IP地址"));
    QCOMPARE(dlg.Edit1()->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(dlg.Edit2()->text(), QString::number(server.port()));
    // The hint names the session's port and not a fixed number, so it follows whatever port the
    // fake server was given.
    QCOMPARE(dlg.Edit2()->placeholderText(), QStringLiteral("*在服务器中设置，默认") + QString::number(server.port()));
    QCOMPARE(server.requestCount(), 1);
    QCOMPARE(server.lastRequest().path, QStringLiteral("/LXSSrv/7.1/TServerMethods1/AA_LinkSrv/"));
    QCOMPARE(Session().SrvUrl, server.url());
    // The answer carries the versions as strings and the session keeps them as numbers. 2023111401
    // still fits a 32-bit signed integer, whose largest value is 2147483647.
    QCOMPARE(Session().SrvVersion, 2023111401);
    QCOMPARE(Session().SrvSysDbVer, 12);
    QCOMPARE(Session().SrvActDbVer, 26);
    const auto rows = fx.srvcfgRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][0].toInt(), 0);
    QCOMPARE(rows[0][1].toString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(rows[0][2].toInt(), int(server.port()));
    // An empty code is stored as empty text, not as a protected value.
    QCOMPARE(rows[0][3].toString(), QString());
    QVERIFY(fx.messages.infoTexts().isEmpty());
}

// A dialog the desktop does not put on screen gets no paint; the attempt that
// waits for its first paint starts anyway.
void TestConnConfigDialog::startupUnpaintedStillConnects()
{
    LoginFixture fx;
    FakeServer server;
    server.reply("AA_LinkSrv/", FakeReply::json(kAccepted));
    startupSession(server.port());

    TFrm_Clt_ConCfg dlg;
    dlg.ConfigMode = 0;
    // as a window that is not on screen: its paint events never arrive
    struct NoPaint : QObject {
        // True swallows the event, so the dialog never sees a paint while everything else still
        // reaches it. The attempt must therefore have another way to start than the paint.
        bool eventFilter(QObject *, QEvent *e) override { return e->type() == QEvent::Paint; }
    } noPaint;
    // Installed before show, so that not even the first paint slips through.
    dlg.installEventFilter(&noPaint);
    dlg.show();
    QTRY_VERIFY(Session().ConnectOk);
    QCOMPARE(server.requestCount(), 1);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
}

// The row's flag, name, port and code must all take effect, and a code stored in the clear must
// still be accepted.
void TestConnConfigDialog::startupStoredRowWithPlainCode()
{
    if (!localhostResolves())
        QSKIP("this machine does not resolve \"localhost\" (no hosts file)");
    LoginFixture fx;
    FakeServer server;
    server.reply("AA_LinkSrv/", FakeReply::json(kAccepted));
    fx.storeRow(1, QStringLiteral("localhost"), server.port(), QStringLiteral("plaincode"));
    // Cleared first, because a value left true would let the wait below pass before any connection
    // was made.
    EditSession().ConnectOk = false;

    TFrm_Clt_ConCfg dlg;
    dlg.ConfigMode = 0;
    dlg.show();
    QTRY_VERIFY(Session().ConnectOk);
    QCOMPARE(server.lastRequest().text("cltpwd"), QStringLiteral("plaincode"));
    // The session keeps the code in readable form; only the stored row is protected.
    QCOMPARE(Session().SrvCode, QStringLiteral("plaincode"));
    QCOMPARE(Session().SrvFlag, 1);
    QCOMPARE(Session().SrvHost, QStringLiteral("localhost"));
    // The address is built with the name as stored, not with the numeric address it resolves to.
    QCOMPARE(Session().SrvUrl, QStringLiteral("http://localhost:%1/LXSSrv/7.1/TServerMethods1/").arg(server.port()));
    // The old plain code is kept protected from now on.
    const auto rows = fx.srvcfgRows();
    QCOMPARE(rows.size(), 1);
    const QString stored = rows[0][3].toString();
    QVERIFY2(DataProtection::isProtected(stored), qPrintable(stored));
    // Looking protected is not enough: the stored text must also open to the same code, or the
    // next start would send a wrong one.
    QCOMPARE(DataProtection().unprotect(stored).text, QStringLiteral("plaincode"));
}

// Every start connects with the stored row: writing it back unchanged would
// only wait for the disk. A rewrite would seal the code anew (a new nonce).
void TestConnConfigDialog::startupLeavesAnUnchangedRowAlone()
{
    LoginFixture fx;
    FakeServer server;
    server.reply("AA_LinkSrv/", FakeReply::json(kAccepted));
    QString sealed;
    // Sealed here rather than by the dialog, so the test knows the exact text the row held before
    // the start.
    QVERIFY(DataProtection().protect(QStringLiteral("码123"), &sealed));
    fx.storeRow(0, QStringLiteral("127.0.0.1"), server.port(), sealed);
    EditSession().ConnectOk = false;

    TFrm_Clt_ConCfg dlg;
    dlg.ConfigMode = 0;
    dlg.show();
    QTRY_VERIFY(Session().ConnectOk);
    // The sealed code is opened before it is sent, and its non-ASCII character survives the way to
    // the server.
    QCOMPARE(server.lastRequest().text("cltpwd"), QStringLiteral("码123"));
    const auto rows = fx.srvcfgRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][3].toString(), sealed);
}

void TestConnConfigDialog::refusedOrFailed_data()
{
    QTest::addColumn<QByteArray>("body");   // empty: nobody listens
    QTest::addColumn<bool>("refusal");      // logged as the refusal text
    // How many version numbers reach the session before the attempt fails, counted in the order
    // srv_version, srv_sys_dbver, srv_act_dbver.
    QTest::addColumn<int>("versionsRead");
    auto env = [](const ReplyMembers &m) { return FakeReply::envelope(m); };
    // Copies the accepted answer and replaces the value of one member, so each case has a single
    // cause of failure. A misspelt key would change nothing and leave the answer acceptable.
    auto with = [](const QString &key, const QJsonValue &v) {
        ReplyMembers m = kAccepted;
        for (auto &p : m)
            if (p.first == key)
                p.second = v;
        return m;
    };
    QTest::newRow("nobody listening") << QByteArray() << false << 0;
    QTest::newRow("answer is no JSON") << QByteArray("Service Unavailable") << true << 0;
    QTest::newRow("JSON that is no object") << QByteArray("\"ok\"") << true << 0;
    // A valid object without the expected members counts as a failure while reading, not as a
    // refusal, so the log text is a different one.
    QTest::newRow("object of another shape") << QByteArray(R"({"result":[1]})") << false << 0;
    // This and the next two cases are refused for a status, yet expect all three versions: the
    // numbers are taken over before the statuses decide.
    QTest::newRow("linkstatus not ok") << env(with("linkstatus", "no")) << true << 3;
    QTest::newRow("service not started") << env(with("srv_status", "0")) << true << 3;
    QTest::newRow("wrong verification code") << env(with("srv_pwd", "0")) << true << 3;
    // The first number cannot be read, so none is taken over, although the other two are valid.
    QTest::newRow("version not a number") << env(with("srv_version", "v7")) << false << 0;
    // Two numbers can be read and the third is missing. The session ends with 2023111401 and 12
    // and keeps its earlier 3.
    QTest::newRow("account version missing")
        << env({{"linkstatus", "ok"}, {"srv_version", "2023111401"}, {"srv_sys_dbver", "12"}}) << false << 2;
}

// Each way to fail must leave the dialog open and usable and keep the earlier address and the
// empty table, with one entry in the log. Only the version numbers may have changed.
void TestConnConfigDialog::refusedOrFailed()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, refusal);
    QFETCH(int, versionsRead);
    LoginFixture fx;
    FakeServer server;
    if (!body.isEmpty())
        server.reply("AA_LinkSrv/", FakeReply::body(body));
    EditSession().SrvFlag = 0;
    EditSession().SrvHost = QStringLiteral("127.0.0.1");
    // An empty body marks the case without a listener, so the attempt goes to a dead port and the
    // fake server is not involved.
    EditSession().SrvPort = body.isEmpty() ? deadPort() : server.port();
    EditSession().SrvCode.clear();
    EditSession().SrvUrl = QStringLiteral("http://before/");
    EditSession().ConnectOk = false;
    // Three different starting values show for each number whether it was replaced.
    EditSession().SrvVersion = 1;
    EditSession().SrvSysDbVer = 2;
    EditSession().SrvActDbVer = 3;

    TFrm_Clt_ConCfg dlg;
    dlg.ConfigMode = 2;
    dlg.show();
    QCOMPARE(server.requestCount(), 0); // nothing is sent on show
    QTest::mouseClick(dlg.BitBtn1(), Qt::LeftButton);
    QTRY_COMPARE(fx.messages.infoTexts(), QStringList{TFrm_Clt_ConCfg::ConnectFailedText()});
    QTRY_VERIFY(!dlg.isConnecting());
    QVERIFY(dlg.isVisible());
    QVERIFY(dlg.isEnabled());
    // The focus returns to the address field, ready for a correction.
    QCOMPARE(dlg.focusWidget(), dlg.Edit1());
    QVERIFY(!Session().ConnectOk);
    QCOMPARE(Session().SrvUrl, QStringLiteral("http://before/"));
    QVERIFY(fx.srvcfgRows().isEmpty());

    const QString log = fx.errorLog();
    // One failed attempt writes one entry; a second would mean that the same error was logged
    // twice.
    QCOMPARE(log.count(QStringLiteral("[L_10000] [0_-1_-1] ")), 1);
    QCOMPARE(log.contains(refusalLine()), refusal);
    QVERIFY(log.endsWith(QStringLiteral("\r\n")));

    // With versionsRead at 2, for example, the first two comparisons expect 2023111401 and 12, and
    // the last expects the untouched 3.
    QCOMPARE(Session().SrvVersion, versionsRead >= 1 ? 2023111401 : 1);
    QCOMPARE(Session().SrvSysDbVer, versionsRead >= 2 ? 12 : 2);
    QCOMPARE(Session().SrvActDbVer, versionsRead >= 3 ? 26 : 3);
}

void TestConnConfigDialog::fieldChecks_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");      // "*" stands for the server's port
    QTest::addColumn<QString>("message");   // empty: connects
    QTest::addColumn<bool>("sent");
    QTest::newRow("empty address") << "" << "*" << QStringLiteral("请重新输入服务器IP/域名/帐号！") << false;
    // The sign makes the port invalid even though the digits after it are the right number.
    // Hexadecimal and empty text are turned down with the same message.
    QTest::newRow("port with plus") << "127.0.0.1" << "+*" << QStringLiteral("端口号应为整数！") << false;
    QTest::newRow("port in hex") << "127.0.0.1" << "0x10" << QStringLiteral("端口号应为整数！") << false;
    QTest::newRow("port empty") << "127.0.0.1" << "" << QStringLiteral("端口号应为整数！") << false;
    // A leading blank or leading zeros are accepted, since the remaining digits still give the
    // server's port.
    QTest::newRow("port with blank") << "127.0.0.1" << " *" << "" << true;
    QTest::newRow("port with zeros") << "127.0.0.1" << "00*" << "" << true;
    // This address and the next pass the field checks and fail as a connection. Nothing may be
    // sent, although both contain the server's real address.
    QTest::newRow("address with path") << "127.0.0.1/x?" << "*" << TFrm_Clt_ConCfg::ConnectFailedText() << false;
    QTest::newRow("address with user") << "evil@127.0.0.1" << "*" << TFrm_Clt_ConCfg::ConnectFailedText() << false;
    QTest::newRow("address with blanks around") << " 127.0.0.1 " << "*" << "" << true;
}

void TestConnConfigDialog::fieldChecks()
{
    QFETCH(QString, address);
    QFETCH(QString, port);
    QFETCH(QString, message);
    QFETCH(bool, sent);
    LoginFixture fx;
    FakeServer server;
    server.replyAlways("AA_LinkSrv/", FakeReply::json(kAccepted));
    EditSession().ConnectOk = false;
    // Not the port that is typed below, so the later comparison shows that the session took over
    // the typed one.
    EditSession().SrvPort = 6071;

    TFrm_Clt_ConCfg dlg;
    dlg.ConfigMode = 1;
    dlg.show();
    dlg.ComboBox1()->setCurrentIndex(0);
    dlg.Edit1()->setText(address);
    // The server's port is known only at run time. If it were 50123, "00*" would become "0050123"
    // and "+*" would become "+50123".
    dlg.Edit2()->setText(QString(port).replace(QLatin1Char('*'), QString::number(server.port())));
    dlg.Edit3()->clear();
    QTest::mouseClick(dlg.BitBtn1(), Qt::LeftButton);
    if (message.isEmpty()) {
        QTRY_VERIFY(Session().ConnectOk);
        // The address is made of the number, not of the typed text.
        QCOMPARE(Session().SrvUrl, server.url());
        QCOMPARE(Session().SrvPort, int(server.port()));
        // value() gives an empty default when the row or column is absent, so a missing row fails
        // the comparison instead of reading out of range.
        QCOMPARE(fx.srvcfgRows().value(0).value(2).toInt(), int(server.port()));
    } else {
        QTRY_COMPARE(fx.messages.infoTexts(), QStringList{message});
        // the field checks are information boxes (提示); a failed connection is an error
        if (message != TFrm_Clt_ConCfg::ConnectFailedText())
            QCOMPARE(fx.messages.noteTexts(), QStringList{message});
        QTRY_VERIFY(!dlg.isConnecting());
        QVERIFY(!Session().ConnectOk);
    }
    // Checks both directions: accepted fields must lead to a request, and rejected ones must not.
    QCOMPARE(server.requestCount() > 0, sent);
}

// The stored row fills the fields for the automatic attempt only. A second attempt in the same
// dialog must use what was typed and not load the row again.
void TestConnConfigDialog::laterAttemptKeepsTypedFields()
{
    LoginFixture fx;
    FakeServer server;
    server.replyAlways("AA_LinkSrv/", FakeReply::json(kAccepted));
    // Kept in a variable, so the stored row and the later check of the port field use the same
    // number.
    const int dead = deadPort();
    fx.storeRow(0, QStringLiteral("127.0.0.1"), dead, QString());
    EditSession().ConnectOk = false;

    TFrm_Clt_ConCfg dlg;
    dlg.ConfigMode = 0;
    dlg.show();
    // The automatic attempt has to fail and finish first; a click while it is still connecting
    // would not test a second attempt.
    QTRY_COMPARE(fx.messages.infoTexts().size(), 1);
    QTRY_VERIFY(!dlg.isConnecting());
    QVERIFY(dlg.ConnectAttempted);
    QCOMPARE(dlg.Edit2()->text(), QString::number(dead));

    dlg.Edit2()->setText(QString::number(server.port()));
    dlg.Edit3()->setText(QStringLiteral("typed"));
    QTest::mouseClick(dlg.BitBtn1(), Qt::LeftButton);
    QTRY_VERIFY(Session().ConnectOk);
    // The stored code is empty, so "typed" can only come from the field.
    QCOMPARE(server.lastRequest().text("cltpwd"), QStringLiteral("typed"));
    QCOMPARE(Session().SrvPort, int(server.port()));
}

// A successful attempt with other fields must change the existing row and not add a second one.
void TestConnConfigDialog::successEditsTheStoredRow()
{
    if (!localhostResolves())
        QSKIP("this machine does not resolve \"localhost\" (no hosts file)");
    LoginFixture fx;
    FakeServer server;
    server.reply("AA_LinkSrv/", FakeReply::json(kAccepted));
    fx.storeRow(2, QStringLiteral("old-account"), 7000, QString());
    EditSession().SrvFlag = 2;
    EditSession().SrvHost = QStringLiteral("old-account");
    EditSession().SrvPort = 7000;
    // The session counts as connected from the outset, so ConnectOk cannot signal success here;
    // the test waits for the dialog to close.
    EditSession().ConnectOk = true;

    TFrm_Clt_ConCfg dlg;
    dlg.ConfigMode = 1;
    dlg.show();
    // The list index equals the stored flag: 2 is the account entry, and index 1, chosen below, is
    // stored as flag 1.
    QCOMPARE(dlg.ComboBox1()->currentIndex(), 2);
    QCOMPARE(dlg.Edit1()->text(), QStringLiteral("old-account"));
    dlg.ComboBox1()->setCurrentIndex(1);
    dlg.Edit1()->setText(QStringLiteral("localhost"));
    dlg.Edit2()->setText(QString::number(server.port()));
    dlg.Edit3()->setText(QStringLiteral("码123"));
    QTest::mouseClick(dlg.BitBtn1(), Qt::LeftButton);
    QTRY_VERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    const auto rows = fx.srvcfgRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][0].toInt(), 1);
    QCOMPARE(rows[0][1].toString(), QStringLiteral("localhost"));
    // The code must not be readable anywhere in the stored text; the next check opens it to show
    // that it is still the right one.
    QVERIFY(!rows[0][3].toString().contains(QStringLiteral("码123")));
    QCOMPARE(DataProtection().unprotect(rows[0][3].toString()).text, QStringLiteral("码123"));
    QCOMPARE(Session().SrvCode, QStringLiteral("码123"));
    QCOMPARE(Session().SrvFlag, 1);
}

// An account name is turned into an address by asking a web site. The test goes through no site,
// unusable answers and a good answer, and the link server may be contacted only in the last case.
void TestConnConfigDialog::accountLookup()
{
    LoginFixture fx;
    FakeServer server;
    server.replyAlways("AA_LinkSrv/", FakeReply::json(kAccepted));
    FakeServer web(QStringLiteral("/"));
    EditSession().ConnectOk = false;

    // No lookup site: the account cannot be resolved.
    EditSession().OfficialUrl.clear();
    {
        TFrm_Clt_ConCfg dlg;
        dlg.ConfigMode = 1;
        dlg.show();
        dlg.ComboBox1()->setCurrentIndex(2);
        dlg.Edit1()->setText(QStringLiteral("acme"));
        dlg.Edit2()->setText(QString::number(server.port()));
        QTest::mouseClick(dlg.BitBtn1(), Qt::LeftButton);
        QTRY_COMPARE(fx.messages.infoTexts(), QStringList{TFrm_Clt_ConCfg::ConnectFailedText()});
        QTRY_VERIFY(!dlg.isConnecting());
        // The account name is noted in the session even though no lookup was possible.
        QCOMPARE(Session().WanLookupAccount, QStringLiteral("acme"));
        QCOMPARE(server.requestCount(), 0);
        QVERIFY(!Session().ConnectOk);
    }

    EditSession().OfficialUrl = web.rootUrl();
    // Answers that would carry a user part, a path or a port of their own
    // into the server's address are no address at all.
    const QByteArray forged[] = {"ip:evil.example@127.0.0.1", "ip:127.0.0.1/x?", "ip:127.0.0.1:1"};
    for (const QByteArray &answer : forged) {
        // The comparison below is with the whole list, so the messages of the previous round have
        // to go first.
        fx.messages.clear();
        web.reply("api/getwanip.php", FakeReply::body(answer, 200, "text/html"));
        TFrm_Clt_ConCfg dlg;
        dlg.ConfigMode = 1;
        dlg.show();
        dlg.ComboBox1()->setCurrentIndex(2);
        dlg.Edit1()->setText(QStringLiteral("acme"));
        dlg.Edit2()->setText(QString::number(server.port()));
        QTest::mouseClick(dlg.BitBtn1(), Qt::LeftButton);
        QTRY_COMPARE(fx.messages.infoTexts(), QStringList{TFrm_Clt_ConCfg::ConnectFailedText()});
        QTRY_VERIFY(!dlg.isConnecting());
        // An address that cannot be used must end the attempt before the link request, not merely
        // make that request fail.
        QCOMPARE(server.requestCount(), 0);
        QVERIFY(!Session().ConnectOk);
    }

    // The site answers the account's address.
    web.replyAlways("api/getwanip.php", FakeReply::body("ip:127.0.0.1", 200, "text/html"));
    TFrm_Clt_ConCfg dlg;
    dlg.ConfigMode = 1;
    dlg.show();
    dlg.ComboBox1()->setCurrentIndex(2);
    dlg.Edit1()->setText(QStringLiteral("acme"));
    dlg.Edit2()->setText(QString::number(server.port()));
    QTest::mouseClick(dlg.BitBtn1(), Qt::LeftButton);
    QTRY_VERIFY(Session().ConnectOk);
    QCOMPARE(Session().SrvUrl, server.url());
    // The looked-up address goes into SrvUrl only. The session and the stored row keep the account
    // name, so they still hold what the user entered.
    QCOMPARE(Session().SrvHost, QStringLiteral("acme"));
    QCOMPARE(Session().SrvFlag, 2);
    QCOMPARE(fx.srvcfgRows().value(0).value(1).toString(), QStringLiteral("acme"));
}

// The trial button asks first. No must leave the fields as they are; Yes fetches the address from
// the web site, fills it in and connects.
void TestConnConfigDialog::trialServer()
{
    LoginFixture fx;
    FakeServer server;
    server.replyAlways("AA_LinkSrv/", FakeReply::json(kAccepted));
    FakeServer web(QStringLiteral("/"));
    web.replyAlways("testip.html", FakeReply::body("ip:127.0.0.1", 200, "text/html"));
    EditSession().OfficialUrl = web.rootUrl();
    // The site's answer holds an address without a port and no port is typed here, so the port has
    // to come from the session.
    EditSession().SrvPort = server.port();
    EditSession().ConnectOk = false;

    TFrm_Clt_ConCfg dlg;
    dlg.ConfigMode = 1;
    dlg.show();
    // Both typed values are markers: they must survive a No and be replaced after a Yes.
    dlg.Edit1()->setText(QStringLiteral("somewhere"));
    dlg.Edit3()->setText(QStringLiteral("code"));
    fx.messages.answerNext(false);
    QTest::mouseClick(dlg.SpeedButton1(), Qt::LeftButton);
    QCOMPARE(fx.messages.questionTexts(), QStringList{QStringLiteral("是否确定连接到官方试用服务器？")});
    QCOMPARE(dlg.Edit1()->text(), QStringLiteral("somewhere"));
    QCOMPARE(server.requestCount(), 0);

    fx.messages.answerNext(true);
    QTest::mouseClick(dlg.SpeedButton1(), Qt::LeftButton);
    QTRY_VERIFY(Session().ConnectOk);
    QCOMPARE(dlg.Edit1()->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(dlg.Edit3()->text(), QString());
    QCOMPARE(Session().SrvFlag, 0);
    // The typed code must not go to the trial server; the emptied field is what is sent.
    QCOMPARE(server.lastRequest().text("cltpwd"), QString());
}

void TestConnConfigDialog::cancelKeepsConnectOk_data()
{
    QTest::addColumn<int>("mode");
    // The starting value and also the expected one: cancelling must turn neither true into false
    // nor false into true.
    QTest::addColumn<bool>("connectOk");
    QTest::newRow("from the main window") << 1 << true;
    QTest::newRow("from the sign-in dialog") << 2 << false;
}

void TestConnConfigDialog::cancelKeepsConnectOk()
{
    QFETCH(int, mode);
    QFETCH(bool, connectOk);
    LoginFixture fx;
    EditSession().ConnectOk = connectOk;
    EditSession().SrvUrl = QStringLiteral("http://kept/");
    TFrm_Clt_ConCfg dlg;
    dlg.ConfigMode = mode;
    dlg.show();
    // Escape leaves this dialog open, unlike the usual behaviour of a QDialog.
    QTest::keyClick(dlg.Edit1(), Qt::Key_Escape);
    QVERIFY(dlg.isVisible());
    // Enter moves on and never connects.
    QTest::keyClick(dlg.Edit1(), Qt::Key_Return);
    QCOMPARE(dlg.focusWidget(), dlg.Edit2());
    // Enter in the code field must not start an attempt either; after this, only the cancel button
    // ends the dialog.
    QTest::keyClick(dlg.Edit3(), Qt::Key_Return);
    QVERIFY(!dlg.isConnecting());
    QTest::mouseClick(dlg.BitBtn2(), Qt::LeftButton);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(Session().ConnectOk, connectOk);
    QCOMPARE(Session().SrvUrl, QStringLiteral("http://kept/"));
    QVERIFY(fx.messages.infoTexts().isEmpty());
}

// Presses on the fields reach the fields (caret, selection, the list opens);
// only the pictures, the panel and the labels move the window.
void TestConnConfigDialog::fieldsKeepTheirMouse()
{
    LoginFixture fx;
    EditSession().SrvHost = QStringLiteral("192.168.10.20");
    EditSession().SrvPort = 6071;
    TFrm_Clt_ConCfg dlg;
    dlg.ConfigMode = 1;
    dlg.show();
    // The position is compared below, so the window has to be on screen before it is read.
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    const QPoint at = dlg.pos();

    dlg.Edit1()->setText(QStringLiteral("192.168.10.20"));
    QCOMPARE(dlg.Edit1()->cursorPosition(), 13);
    QTest::mouseClick(dlg.Edit1(), Qt::LeftButton, {}, QPoint(4, dlg.Edit1()->height() / 2));
    QCOMPARE(dlg.Edit1()->cursorPosition(), 0);
    QCOMPARE(dlg.focusWidget(), dlg.Edit1());
    // The drag runs from near the left edge to near the right edge and therefore covers the whole
    // text. A field that passed it on would move the window instead.
    DragOn(dlg.Edit1(), QPoint(4, dlg.Edit1()->height() / 2), QPoint(dlg.Edit1()->width() - 4, dlg.Edit1()->height() / 2));
    QCOMPARE(dlg.Edit1()->selectedText(), QStringLiteral("192.168.10.20"));
    QCOMPARE(dlg.pos(), at);

    QTest::mouseClick(dlg.ComboBox1(), Qt::LeftButton);
    QTRY_VERIFY(dlg.ComboBox1()->view()->isVisible());
    // The list is a popup and would catch the mouse, so it is closed before the next drag.
    dlg.ComboBox1()->hidePopup();
    QCOMPARE(dlg.pos(), at);

    QLabel *label = nullptr;
    // The label is found by its caption, so changing that text in the dialog makes the check below
    // fail.
    for (QLabel *l : dlg.findChildren<QLabel *>())
        if (l->text() == QStringLiteral("连接地址："))
            label = l;
    QVERIFY(label);
    DragOn(label, QPoint(5, 5), QPoint(35, 25));
    // The drag goes from (5, 5) to (35, 25), and the window must move by exactly that difference,
    // 30 across and 20 down.
    QCOMPARE(dlg.pos(), at + QPoint(30, 20));
}

// Writes a picture for inspection and compares nothing, so it is skipped unless an output folder
// is named.
void TestConnConfigDialog::screenshot()
{
    const QString out = qEnvironmentVariable("SCREENSHOT_DIR");
    if (out.isEmpty())
        QSKIP("set SCREENSHOT_DIR to write the picture");
    LoginFixture fx;
    EditSession().ProductTitle = QStringLiteral("岚序合同管理软件客户端");
    EditSession().OwnershipCaption = QStringLiteral("版权所有");
    EditSession().OfficialUrl = QStringLiteral("https://example.com");
    EditSession().SrvHost = QStringLiteral("127.0.0.1");
    EditSession().SrvPort = 6071;
    TFrm_Clt_ConCfg dlg;
    dlg.ConfigMode = 1;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Saving does not create the folder. If it is missing or not writable, save returns false and
    // the test fails.
    QVERIFY(dlg.grab().save(out + QStringLiteral("/conn_config.png")));
}

// The macro creates the QApplication that the widgets need and passes the command line to Qt Test,
// so a single test can be run by its slot name.
QTEST_MAIN(TestConnConfigDialog)
#include "test_conn_config_dialog.moc"
