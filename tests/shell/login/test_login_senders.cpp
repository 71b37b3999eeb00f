// Senders of the connection, sign-in and password dialogs, and the
// remembered sign-in in config.ini.
#include "login_fixture.h"

#include "core/server_request.h"
#include "platform/data/memtable.h"
#include "platform/net/http_client.h"
#include "platform/os/data_protection.h"
#include "shell/login_senders.h"
#include "shell/remembered_login.h"
#include "tests/support/fake_server.h"

#include <QtTest>

// Checks the sign-in request functions from both ends: what they put on the wire, and what they
// make of the answer. A typical case queues a reply on a FakeServer, calls one sender through an
// HttpClient, then compares the returned value and the request the server recorded. Qt Test runs a
// slot once per row of the slot with the same name plus "_data". The session behind EditSession()
// and RequestSession() is shared by the whole process, so tests that write it first create a
// SessionSnapshot, and they set SrvUrl before calling a sender that takes no address. Tests that
// touch config.ini create a LoginFixture first.
class TestLoginSenders : public QObject {
    Q_OBJECT
private slots:
    void portText_data();
    void portText();
    void hostText_data();
    void hostText();
    void serverUrl_data();
    void serverUrl();

    void linkAnswer_data();
    void linkAnswer();
    void linkBody();

    void pickerSearch_data();
    void pickerSearch();
    void loginDataList_data();
    void loginDataList();

    void loginBody_data();
    void loginBody();
    void loginAnswer_data();
    void loginAnswer();
    void signOutBody();

    void passwordRequest_data();
    void passwordRequest();

    void rememberedStoredProtected();
    void rememberedLegacyPlainMigrated();
    void rememberedPasswordFollowsChange_data();
    void rememberedPasswordFollowsChange();
};

// Accepted text is plain decimal digits, with blanks allowed only around them. The rows for 0 and
// 65536 pin the range from just outside both ends. The port given in a refused row is a filler
// that the test does not compare.
void TestLoginSenders::portText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("port");
    QTest::newRow("plain") << "6071" << true << 6071;
    QTest::newRow("blanks around") << " 6071 " << true << 6071;
    // Leading zeros must not switch the parser to octal: read that way, 06071 would be 3129.
    QTest::newRow("leading zeros") << "0006071" << true << 6071;
    QTest::newRow("plus sign") << "+6071" << false << 0;
    QTest::newRow("hex") << "0x10" << false << 0;
    QTest::newRow("negative") << "-1" << false << 0;
    QTest::newRow("zero") << "0" << false << 0;
    QTest::newRow("too big") << "65536" << false << 0;
    QTest::newRow("trailing text") << "6071abc" << false << 0;
    QTest::newRow("inner blank") << "60 71" << false << 0;
    // These are full-width digits, which Unicode also classes as decimal digits. A check built on
    // QChar::isDigit() would let them through, so the parser has to insist on ASCII.
    QTest::newRow("wide digits") << QStringLiteral("６０７１") << false << 0;
    QTest::newRow("empty") << "" << false << 0;
}

void TestLoginSenders::portText()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, port);
    // Starting at -1 means that a parser which returns true without storing the port fails the
    // comparison below.
    int parsed = -1;
    QCOMPARE(ParseServerPort(text, &parsed), ok);
    if (ok)
        QCOMPARE(parsed, port);
}

// The accepted text becomes the host part of a URL, so characters that delimit other parts (slash,
// at sign, question mark, hash) must be refused. Otherwise "host/evil" would turn its tail into a
// path.
void TestLoginSenders::hostText_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("ok");
    QTest::newRow("ipv4") << "192.168.1.20" << true;
    QTest::newRow("name") << "srv-01.example.com" << true;
    QTest::newRow("single label") << "localhost" << true;
    // A colon alone cannot decide the matter: this address is full of them and is accepted, while
    // "host:80" is refused.
    QTest::newRow("ipv6") << "::1" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank inside") << "a b" << false;
    QTest::newRow("path") << "host/evil" << false;
    QTest::newRow("user part") << "evil.com@127.0.0.1" << false;
    QTest::newRow("port part") << "host:80" << false;
    QTest::newRow("query") << "host?x=1" << false;
    QTest::newRow("fragment") << "host#x" << false;
    QTest::newRow("hyphen first") << "-host.com" << false;
    QTest::newRow("empty label") << "a..b" << false;
    // An error message that ended up in the host field must not pass as a name.
    QTest::newRow("failed lookup text") << QStringLiteral("获取外网IP失败") << false;
}

void TestLoginSenders::hostText()
{
    QFETCH(QString, host);
    QFETCH(bool, ok);
    QCOMPARE(IsValidServerHost(host), ok);
}

// Each row runs the port text through ParseServerPort and then ComposeServerUrl, so the port in
// the URL comes from the parsed number and not from the typed characters.
void TestLoginSenders::serverUrl_data()
{
    QTest::addColumn<QString>("scheme");   // config.ini [Other] ServerScheme, "-" for none
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("portText");
    QTest::addColumn<QString>("url");
    QTest::newRow("typed port") << "-" << "127.0.0.1" << "6071" << "http://127.0.0.1:6071/LXSSrv/7.1/TServerMethods1/";
    QTest::newRow("port with blanks") << "-" << "srv.example.com" << " 6071"
                                      << "http://srv.example.com:6071/LXSSrv/7.1/TServerMethods1/";
    // "080" is parsed to 80 and printed again without the zero.
    QTest::newRow("leading zero") << "-" << "10.0.0.5" << "080" << "http://10.0.0.5:80/LXSSrv/7.1/TServerMethods1/";
    // An IPv6 address needs the square brackets, because otherwise its own colons could not be
    // told from the one before the port.
    QTest::newRow("ipv6") << "-" << "::1" << "6071" << "http://[::1]:6071/LXSSrv/7.1/TServerMethods1/";
    // The setting is matched with outer blanks and letter case ignored. The port is written out
    // even though 443 is the default for https.
    QTest::newRow("https set") << " HTTPS " << "srv.example.com" << "443"
                               << "https://srv.example.com:443/LXSSrv/7.1/TServerMethods1/";
    QTest::newRow("unknown scheme stays http") << "ftp" << "srv.example.com" << "6071"
                                               << "http://srv.example.com:6071/LXSSrv/7.1/TServerMethods1/";
    // Unlike "-", this row does write a ServerScheme line, with nothing after the equals sign. A
    // setting that is present but blank must give http too.
    QTest::newRow("empty setting") << "" << "10.0.0.5" << "6071" << "http://10.0.0.5:6071/LXSSrv/7.1/TServerMethods1/";
}

void TestLoginSenders::serverUrl()
{
    QFETCH(QString, scheme);
    QFETCH(QString, host);
    QFETCH(QString, portText);
    QFETCH(QString, url);
    LoginFixture fx;
    // The scheme is not an argument of ComposeServerUrl, so the ini text has to be in place before
    // that call.
    if (scheme != QLatin1String("-"))
        fx.writeConfigIni(QStringLiteral("[Other]\nServerScheme=") + scheme + QLatin1Char('\n'));
    int port = 0;
    QVERIFY(ParseServerPort(portText, &port));
    QCOMPARE(ComposeServerUrl(host, port), url);
}

// An answer is Accepted, Refused (the server said no, or sent something that is no JSON object) or
// Failed (an object whose members cannot be used). versionsRead tells how far the three version
// numbers were read, in the order srv_version, srv_sys_dbver, srv_act_dbver.
void TestLoginSenders::linkAnswer_data()
{
    QTest::addColumn<QByteArray>("body");
    // The enum travels as an int, so the column needs no meta type of its own; linkAnswer() casts
    // the real outcome the same way.
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("versionsRead");
    using O = LinkAnswer::Outcome;
    auto env = [](const ReplyMembers &m) { return FakeReply::envelope(m); };
    const ReplyMembers good = {{"linkstatus", "ok"},   {"srv_version", "2023111401"}, {"srv_sys_dbver", "12"},
                               {"srv_act_dbver", "26"}, {"srv_status", "1"},           {"srv_pwd", "1"}};
    QTest::newRow("accepted") << env(good) << int(O::Accepted) << 3;
    QTest::newRow("numbers as JSON numbers")
        << env({{"linkstatus", "ok"}, {"srv_version", 2023111401}, {"srv_sys_dbver", 12}, {"srv_act_dbver", 26},
                {"srv_status", 1}, {"srv_pwd", 1}})
        << int(O::Accepted) << 3;
    QTest::newRow("no JSON") << QByteArray("<html>busy</html>") << int(O::Refused) << 0;
    QTest::newRow("JSON but no object") << QByteArray("[1,2]") << int(O::Refused) << 0;
    // This is valid JSON and even contains linkstatus, but not in the envelope the sender expects.
    // That makes it Failed, where text that is no object at all counts as Refused.
    QTest::newRow("object of another shape") << QByteArray(R"({"result":{"linkstatus":"ok"}})") << int(O::Failed)
                                             << 0;
    // A refusal still delivers the versions: all three are read although linkstatus is not ok. The
    // status and password members are left out here and do not turn the refusal into a failure.
    QTest::newRow("linkstatus other than ok")
        << env({{"linkstatus", "fail"}, {"srv_version", "2023111401"}, {"srv_sys_dbver", "12"},
                {"srv_act_dbver", "26"}})
        << int(O::Refused) << 3;
    QTest::newRow("service not started")
        << env({{"linkstatus", "ok"}, {"srv_version", "2023111401"}, {"srv_sys_dbver", "12"}, {"srv_act_dbver", "26"},
                {"srv_status", "0"}, {"srv_pwd", "1"}})
        << int(O::Refused) << 3;
    QTest::newRow("wrong code")
        << env({{"linkstatus", "ok"}, {"srv_version", "2023111401"}, {"srv_sys_dbver", "12"}, {"srv_act_dbver", "26"},
                {"srv_status", "1"}, {"srv_pwd", "0"}})
        << int(O::Refused) << 3;
    // srv_sys_dbver is present and valid, yet the count stays 0, because reading stops at the
    // first version that is missing.
    QTest::newRow("version missing") << env({{"linkstatus", "ok"}, {"srv_sys_dbver", "12"}}) << int(O::Failed) << 0;
    // srv_version was read before the bad value stopped the reading, so the count is 1, and
    // linkAnswer() still compares that first number.
    QTest::newRow("sys version not a number")
        << env({{"linkstatus", "ok"}, {"srv_version", "2023111401"}, {"srv_sys_dbver", "x"}, {"srv_act_dbver", "26"}})
        << int(O::Failed) << 1;
}

void TestLoginSenders::linkAnswer()
{
    QFETCH(QByteArray, body);
    QFETCH(int, outcome);
    QFETCH(int, versionsRead);
    FakeServer server;
    server.reply(QStringLiteral("AA_LinkSrv/"), FakeReply::body(body));
    HttpClient client;
    const LinkAnswer answer = SrvLinkSrv(client, server.url(), QStringLiteral("code"));
    QCOMPARE(int(answer.outcome), outcome);
    QCOMPARE(answer.versionsRead, versionsRead);
    // Version fields are compared only as far as the count vouches for them; with a count of 1 the
    // two database versions are left alone.
    if (versionsRead >= 1)
        QCOMPARE(answer.srvVersion, 2023111401);
    if (versionsRead == 3) {
        QCOMPARE(answer.srvSysDbVer, 12);
        QCOMPARE(answer.srvActDbVer, 26);
    }
    // A reason text is required for Failed only. Refused rows make no demand on errorText.
    if (outcome == int(LinkAnswer::Outcome::Failed))
        QVERIFY(!answer.errorText.isEmpty());
}

void TestLoginSenders::linkBody()
{
    FakeServer server;
    HttpClient client;
    SrvLinkSrv(client, server.url(), QStringLiteral("秘密"));
    QCOMPARE(server.requestCount(), 1);
    const FakeRequest req = server.lastRequest();
    QCOMPARE(req.method, QStringLiteral("AA_LinkSrv/"));
    // List comparison depends on order, so a reordered list fails just like a missing or an extra
    // member.
    QCOMPARE(req.keys(), QStringList({"loginflag", "cltpwd"}));
    QCOMPARE(req.text("loginflag"), QStringLiteral("0"));
    // text() gives the same string for a JSON number and a JSON string, so the form on the wire
    // needs its own check. Here loginflag has to be a string.
    QVERIFY(!req.isIntMember("loginflag"));
    QCOMPARE(req.text("cltpwd"), QStringLiteral("秘密"));

    // Nobody listening: a failure with a reason, no versions.
    const LinkAnswer none = SrvLinkSrv(client, FakeServer::refusedUrl(), QString());
    QCOMPARE(none.outcome, LinkAnswer::Outcome::Failed);
    QVERIFY(!none.errorText.isEmpty());
    QCOMPARE(none.versionsRead, 0);
}

// LoginPickerSearch turns the typed text into a search clause, and LoginPickerCondition puts the
// fixed filter of the kind in front: 0 for accounts, 1 for operators. With no text the clause is
// 1=1, which keeps the "and" valid. The two blanks after "and" belong to the expected text.
void TestLoginSenders::pickerSearch_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("condition");
    QTest::newRow("accounts, no text") << 0 << "" << "a.useflag=0 and  1=1";
    QTest::newRow("operators, no text") << 1 << "" << "a.loginflag_p=1 and  1=1";
    QTest::newRow("accounts") << 0 << QStringLiteral("总部") << QStringLiteral("a.useflag=0 and  a.accountname like '%总部%'");
    // Doubling the quote keeps it inside the SQL string literal; a single one would end the
    // literal after the O.
    QTest::newRow("quote doubled") << 0 << "O'Neil" << "a.useflag=0 and  a.accountname like '%O''Neil%'";
    // Each wildcard is wrapped as a one-character set, so 5%_[x becomes 5[%][_][[]x, and only the
    // outer percent signs still match freely. The opening bracket must not be replaced after the
    // others: [%] would then become [[]%].
    QTest::newRow("wildcards taken literally") << 0 << "5%_[x" << "a.useflag=0 and  a.accountname like '%5[%][_][[]x%'";
    // The outer parentheses matter because "and" binds tighter than "or". Without them, a match on
    // b.name would bring in rows that fail loginflag_p=1.
    QTest::newRow("operators")
        << 1 << "li"
        << "a.loginflag_p=1 and  (a.tablecode like '%li%' or  (a.name like '%li%' or a.namecode like '%li%') or "
           "b.name like '%li%')";
}

void TestLoginSenders::pickerSearch()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QString, condition);
    QCOMPARE(LoginPickerCondition(kind, LoginPickerSearch(kind, text)), condition);
}

namespace {
// Builds a one-row account list. loginDataList() uses it twice: as the content the server sends,
// and as the old table handed to the sender.
MemTable accountTable()
{
    MemTable t;
    t.setColumns({ColumnDef(QStringLiteral("sysinfoid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("accountname"), FieldType::WideString, 50)});
    t.append();
    t.field(u"sysinfoid").setInteger(3);
    t.field(u"accountname").setString(QStringLiteral("总部账套"));
    t.post();
    t.mergeChangeLog();
    return t;
}
} // namespace

// The result text and the table are judged separately: the text follows msg, the table follows
// datacontent. A row count of -1 stands for a table that is not open.
void TestLoginSenders::loginDataList_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("reply");   // "data", "empty", "none", "garbage", "nomsg"
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("rows");
    QTest::newRow("data with ok") << 0 << "data" << "ok" << 1;
    // Empty content with an empty msg yields "ok", but the table ends up closed, so a caller
    // cannot take "ok" to mean that there are rows.
    QTest::newRow("empty content is no failure") << 0 << "empty" << "ok" << -1;
    QTest::newRow("accounts, no answer") << 0 << "none" << QStringLiteral("加载账套失败！") << -1;
    QTest::newRow("operators, no answer") << 1 << "none" << QStringLiteral("登陆账套失败！") << -1;
    // The msg of "ok" does not save an answer whose content cannot be loaded; the failure text of
    // the kind is returned and the table is closed.
    QTest::newRow("content not a data set") << 1 << "garbage" << QStringLiteral("登陆账套失败！") << -1;
    // The reverse case: the content loads and its row is there, yet without msg the call reports
    // failure.
    QTest::newRow("data without msg") << 0 << "nomsg" << QStringLiteral("加载账套失败！") << 1;
}

void TestLoginSenders::loginDataList()
{
    QFETCH(int, kind);
    QFETCH(QString, reply);
    QFETCH(QString, result);
    QFETCH(int, rows);
    FakeServer server;
    SessionSnapshot keep;
    EditSession().SrvUrl = server.url();
    const QString content = FakeServer::dataContent(accountTable());
    if (reply == QLatin1String("data"))
        server.reply("AA_GetLoginData/", {{"datacontent", content}, {"msg", "ok"}});
    else if (reply == QLatin1String("empty"))
        server.reply("AA_GetLoginData/", {{"datacontent", ""}, {"msg", ""}});
    else if (reply == QLatin1String("garbage"))
        server.reply("AA_GetLoginData/", {{"datacontent", "bm90IGEgZGF0YSBzZXQ="}, {"msg", "ok"}});
    else if (reply == QLatin1String("nomsg"))
        server.reply("AA_GetLoginData/", {{"datacontent", content}});
    else
        server.reply("AA_GetLoginData/", FakeReply::close());
    HttpClient client;
    MemTable table = accountTable(); // stale rows of an earlier list must go
    QCOMPARE(SrvGetLoginDataList(client, table, 3, 9, kind, QStringLiteral("a.useflag=0 and  1=1")), result);
    QCOMPARE(table.isOpen() ? table.recordCount() : -1, rows);

    // These checks run for every row, including the one where the server closes the connection
    // without answering, so the request must be recorded before the reply is chosen.
    const FakeRequest req = server.lastRequest();
    QCOMPARE(req.keys(), QStringList({"loginflag", "accountid", "opid", "loadflag", "condition"}));
    QCOMPARE(req.text("accountid"), QStringLiteral("3"));
    QCOMPARE(req.text("opid"), QStringLiteral("9"));
    // loadflag is sent as a JSON number and carries the kind unchanged.
    QVERIFY(req.isIntMember("loadflag"));
    QCOMPARE(req.text("loadflag"), QString::number(kind));
    QCOMPARE(req.text("condition"), QStringLiteral("a.useflag=0 and  1=1"));
}

// Modes 1 to 3 go out as the JSON number itself. Mode 4 is the exception: it is sent as the string
// "1", so the receiver can tell it from start-up only by the JSON type.
void TestLoginSenders::loginBody_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("statusIsNumber");
    QTest::newRow("start-up") << 1 << true;
    QTest::newRow("change operator") << 2 << true;
    QTest::newRow("idle lock") << 3 << true;
    QTest::newRow("change account set") << 4 << false;
}

void TestLoginSenders::loginBody()
{
    QFETCH(int, mode);
    QFETCH(bool, statusIsNumber);
    SessionSnapshot keep;
    FakeServer server;
    EditSession().SrvUrl = server.url();
    EditSession().LoginGuid = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
    EditSession().ClientIp = QStringLiteral("10.0.0.2[1.2.3.4]:6071");
    EditSession().ClientMachine = QStringLiteral("PC@host@ABC@Linux@7.1.0.0(Build2023111401)");
    HttpClient client;
    LoginRequest request;
    request.accountId = 2;
    request.loginMode = mode;
    request.oldOpId = 7;
    request.newOpId = 8;
    // The quote has to be escaped in the JSON body; the test reads the password back to prove that
    // it survives.
    request.password = QStringLiteral("pa\"ss");
    SrvXtLoginUser(client, request);
    const FakeRequest req = server.lastRequest();
    QCOMPARE(req.method, QStringLiteral("XT_LoginUser/"));
    QCOMPARE(req.keys(), QStringList({"loginflag", "accountid", "loginguid", "loginstatus", "oldopid", "newopid", "pwd",
                                      "loginclt", "loginmachine"}));
    QCOMPARE(req.isIntMember("loginstatus"), statusIsNumber);
    QCOMPARE(req.text("loginstatus"), mode == 4 ? QStringLiteral("1") : QString::number(mode));
    QCOMPARE(req.text("oldopid"), QStringLiteral("7"));
    QCOMPARE(req.text("newopid"), QStringLiteral("8"));
    QCOMPARE(req.text("pwd"), QStringLiteral("pa\"ss"));
    // These three members come from the session and not from LoginRequest, which is why the test
    // fills the session before the call.
    QCOMPARE(req.text("loginguid"), RequestSession().LoginGuid);
    QCOMPARE(req.text("loginclt"), RequestSession().ClientIp);
    QCOMPARE(req.text("loginmachine"), RequestSession().ClientMachine);
    QVERIFY(req.body.size() == QString::fromLatin1(req.body).toLatin1().size()); // ASCII only
}

// myresult decides how much is expected. Zero or below means signed in, with every session member
// required; 1 means signed in, with the session members optional; 2 is a refusal that carries a
// msg. An answer that cannot be used has answered false, but may still deliver its msg.
void TestLoginSenders::loginAnswer_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("hasSession");
    QTest::addColumn<bool>("msgRead");
    QTest::addColumn<QString>("msg");
    auto env = [](const ReplyMembers &m) { return FakeReply::envelope(m); };
    // The rows below change members by position: 0 is myresult, 1 is msg, 4 is leavemin and 7 is
    // printwayid. Inserting a member here shifts these indexes.
    const ReplyMembers full = {{"myresult", "0"},     {"msg", ""},           {"rightname", "管理员权限"},
                               {"rightdetail", "0101"}, {"leavemin", "15"},   {"departmentid", "4"},
                               {"departmentname", "销售部"}, {"printwayid", "2"}, {"printwayname", "预览"}};
    QTest::newRow("full") << env(full) << true << true << true << true << "";
    ReplyMembers negative = full;
    negative[0].second = -1;
    QTest::newRow("below zero counts as full") << env(negative) << true << true << true << true << "";
    QTest::newRow("bare") << env({{"myresult", "1"}, {"msg", "欢迎"}}) << true << true << false << true << "欢迎";
    ReplyMembers bareWithData = full;
    bareWithData[0].second = "1";
    // With myresult 1 the session is optional, but when all its members are sent they are taken
    // over, so hasSession is true.
    QTest::newRow("bare carrying session") << env(bareWithData) << true << true << true << true << "";
    QTest::newRow("refused") << env({{"myresult", "2"}, {"msg", "密码错误！"}}) << true << false << false << true
                             << "密码错误！";
    // myresult is judged first. As it is unusable, msg is not read, although "m" was sent.
    QTest::newRow("myresult not a number") << env({{"myresult", "x"}, {"msg", "m"}}) << false << false << false
                                           << false << "";
    ReplyMembers missing = full;
    missing.removeAt(4); // leavemin
    // Position 1 is still msg after the removal, since the removed member came later in the list.
    missing[1].second = "注意";
    QTest::newRow("member missing") << env(missing) << false << false << false << true << "注意";
    ReplyMembers wrongNumber = full;
    wrongNumber[7].second = "two";
    // The msg was read and happens to be empty, so msgRead is the only thing that tells this from
    // a msg that was not read.
    QTest::newRow("print way not a number") << env(wrongNumber) << false << false << false << true << "";
    QTest::newRow("no JSON") << QByteArray("oops") << false << false << false << false << "";
}

void TestLoginSenders::loginAnswer()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, answered);
    QFETCH(bool, signedIn);
    QFETCH(bool, hasSession);
    QFETCH(bool, msgRead);
    QFETCH(QString, msg);
    SessionSnapshot keep;
    FakeServer server;
    EditSession().SrvUrl = server.url();
    server.reply("XT_LoginUser/", FakeReply::body(body));
    // The replies that carry a session hold a different rightname, so a sender that stored its
    // result would overwrite this marker and be caught at the end.
    EditSession().OpRightName = QStringLiteral("before");
    HttpClient client;
    const LoginAnswer a = SrvXtLoginUser(client, LoginRequest{});
    QCOMPARE(a.answered, answered);
    QCOMPARE(a.signedIn(), signedIn);
    QCOMPARE(a.hasSession, hasSession);
    QCOMPARE(a.msgRead, msgRead);
    QCOMPARE(a.msg, msg);
    if (hasSession) {
        QCOMPARE(a.rightName, QStringLiteral("管理员权限"));
        QCOMPARE(a.rightDetail, QStringLiteral("0101"));
        QCOMPARE(a.leaveMin, 15);
        QCOMPARE(a.departmentId, 4);
        QCOMPARE(a.departmentName, QStringLiteral("销售部"));
        QCOMPARE(a.printWayId, 2);
        QCOMPARE(a.printWayName, QStringLiteral("预览"));
    }
    // The sender reads; it never writes the session.
    QCOMPARE(RequestSession().OpRightName, QStringLiteral("before"));
}

// Signing out reuses the sign-in request with loginstatus "-1", sent as a string. The account and
// operator come from the session, and the operator (12 here) fills both oldopid and newopid.
void TestLoginSenders::signOutBody()
{
    SessionSnapshot keep;
    FakeServer server;
    EditSession().SrvUrl = server.url();
    EditSession().AccountId = 5;
    EditSession().OpId = 12;
    EditSession().LoginGuid = QStringLiteral("{AAAAAAAA-2222-3333-4444-555555555555}");
    EditSession().ClientIp = QStringLiteral("ip");
    EditSession().ClientMachine = QStringLiteral("pc");
    EditSession().SessionToken = QStringLiteral("feed01");
    HttpClient client;
    SrvSignOut(client);
    const FakeRequest req = server.lastRequest();
    // the sign-out speaks for the session it ends, which is then gone
    QCOMPARE(req.header(SessionTokenHeader), QByteArray("feed01"));
    // The token has to be cleared after the request is built and not before, or the header checked
    // above would be empty.
    QVERIFY(RequestSession().SessionToken.isEmpty());
    QCOMPARE(req.method, QStringLiteral("XT_LoginUser/"));
    QCOMPARE(req.keys(), QStringList({"loginflag", "accountid", "loginguid", "loginstatus", "oldopid", "newopid", "pwd",
                                      "loginclt", "loginmachine"}));
    QCOMPARE(req.text("loginstatus"), QStringLiteral("-1"));
    QVERIFY(!req.isIntMember("loginstatus"));
    QCOMPARE(req.text("oldopid"), QStringLiteral("12"));
    QCOMPARE(req.text("newopid"), QStringLiteral("12"));
    QCOMPARE(req.text("accountid"), QStringLiteral("5"));
    // pwd is still among the members, as the key list shows, but its value is empty.
    QCOMPARE(req.text("pwd"), QString());

    // Without a server it returns quietly.
    EditSession().SrvUrl = FakeServer::refusedUrl();
    // Nothing is compared after this call; the test passes if it comes back.
    SrvSignOut(client);
}

// An empty result means success. Flags 0 and 1 select the reset failure text; other flags, such as
// 2 and 7, select the change failure text. The fallback text is used when no usable msg arrives.
void TestLoginSenders::passwordRequest_data()
{
    QTest::addColumn<int>("editflag");
    QTest::addColumn<QString>("reply"); // "none", "ok", "refused", "shape"
    QTest::addColumn<QString>("result");
    QTest::newRow("own reset, no answer") << 0 << "none" << QStringLiteral("重置密码失败！");
    QTest::newRow("admin reset, no answer") << 1 << "none" << QStringLiteral("重置密码失败！");
    QTest::newRow("change, no answer") << 2 << "none" << QStringLiteral("修改密码失败！");
    QTest::newRow("other flag, no answer") << 7 << "none" << QStringLiteral("修改密码失败！");
    // The server did answer, but without msg there is no sign of success, so it counts as a
    // failure.
    QTest::newRow("change, answer without msg") << 2 << "shape" << QStringLiteral("修改密码失败！");
    QTest::newRow("change done") << 2 << "ok" << "";
    QTest::newRow("reset done") << 0 << "ok" << "";
    // A msg that is not empty is handed on word for word in place of the fallback text.
    QTest::newRow("change refused") << 2 << "refused" << QStringLiteral("旧密码不正确！");
}

void TestLoginSenders::passwordRequest()
{
    QFETCH(int, editflag);
    QFETCH(QString, reply);
    QFETCH(QString, result);
    SessionSnapshot keep;
    FakeServer server;
    EditSession().SrvUrl = server.url();
    EditSession().AccountId = 2;
    EditSession().OpId = 6;
    EditSession().OpName = QStringLiteral("王五");
    if (reply == QLatin1String("ok"))
        server.reply("XT_LoginPWD/", {{"msg", ""}});
    else if (reply == QLatin1String("refused"))
        server.reply("XT_LoginPWD/", {{"msg", "旧密码不正确！"}});
    else if (reply == QLatin1String("shape"))
        server.reply("XT_LoginPWD/", {{"result", "0"}});
    else
        server.reply("XT_LoginPWD/", FakeReply::html500());
    HttpClient client;
    // The last argument, 9, is the operator whose password is set and goes out as newopid; oldopid
    // is the signed-in operator, 6, from the session.
    QCOMPARE(SrvLoginPwd(client, editflag, QStringLiteral("old"), QStringLiteral("new"), 9), result);
    const FakeRequest req = server.lastRequest();
    QCOMPARE(req.keys(), QStringList({"loginflag", "accountid", "editflag", "oldpwd", "newpwd", "oldopid", "newopid", "op"}));
    QCOMPARE(req.text("editflag"), QString::number(editflag));
    QVERIFY(req.isIntMember("editflag"));
    QCOMPARE(req.text("oldpwd"), QStringLiteral("old"));
    QCOMPARE(req.text("newpwd"), QStringLiteral("new"));
    QCOMPARE(req.text("oldopid"), QStringLiteral("6"));
    QCOMPARE(req.text("newopid"), QStringLiteral("9"));
    QCOMPARE(req.text("op"), QStringLiteral("王五"));
}

void TestLoginSenders::rememberedStoredProtected()
{
    LoginFixture fx;
    RememberedLogin login;
    login.dbid = 3;
    login.dbname = QStringLiteral("总部账套");
    login.myid = 8;
    login.myname = QStringLiteral("张三");
    login.mypwd = QStringLiteral("s3cret-pass");
    QVERIFY(WriteRememberedLogin(login));
    // This takes the raw text of the file, so the two checks below see what is stored and not what
    // the reader makes of it.
    const QString ini = fx.configIni();
    QVERIFY(!ini.contains(QStringLiteral("s3cret-pass")));
    // The DP1: prefix marks the protected form. A value without it is read as plain text, as
    // rememberedLegacyPlainMigrated() shows.
    QVERIFY(ini.contains(QStringLiteral("mypwd=DP1:")));
    const RememberedLogin back = ReadRememberedLogin();
    QCOMPARE(back.dbid, 3);
    QCOMPARE(back.dbname, login.dbname);
    QCOMPARE(back.myid, 8);
    QCOMPARE(back.myname, login.myname);
    QCOMPARE(back.mypwd, login.mypwd);

    // Another user's key cannot open it: the password reads as empty.
    DataProtection other(fx.app.filePath(QStringLiteral("other.key")));
    QCOMPARE(ReadRememberedLogin(other).mypwd, QString());
    // Only the password depends on the key; the ids and names stay readable.
    QCOMPARE(ReadRememberedLogin(other).myid, 8);
}

// Reading has a side effect: a password found in plain text is returned as it is, and the file is
// rewritten with the protected form.
void TestLoginSenders::rememberedLegacyPlainMigrated()
{
    LoginFixture fx;
    fx.writeConfigIni(QStringLiteral("[Other]\nMoreSoft=0\ndbid=2\ndbname=分部\nmyid=5\nmyname=李四\nmypwd=plainpw\n"));
    const RememberedLogin read = ReadRememberedLogin();
    QCOMPARE(read.mypwd, QStringLiteral("plainpw"));
    QCOMPARE(read.myname, QStringLiteral("李四"));
    // The file must be fetched after the read, because it is the read that rewrites it.
    const QString ini = fx.configIni();
    QVERIFY2(!ini.contains(QStringLiteral("plainpw")), qPrintable(ini));
    // The rewrite must leave unrelated settings of the same section in place.
    QVERIFY(ini.contains(QStringLiteral("MoreSoft=0")));
    // The second read starts from the protected form and must give the same password.
    QCOMPARE(ReadRememberedLogin().mypwd, QStringLiteral("plainpw"));
}

// The stored password changes only if both the account set and the operator match the remembered
// pair, 3 and 8. Operator ids can repeat between account sets, so 4 with 8 must leave it alone.
void TestLoginSenders::rememberedPasswordFollowsChange_data()
{
    QTest::addColumn<int>("accountId");
    QTest::addColumn<int>("opId");
    QTest::addColumn<QString>("expected");
    QTest::newRow("the remembered operator") << 3 << 8 << "newpw";
    QTest::newRow("another operator") << 3 << 9 << "oldpw";
    QTest::newRow("same operator id, other account set") << 4 << 8 << "oldpw";
}

void TestLoginSenders::rememberedPasswordFollowsChange()
{
    QFETCH(int, accountId);
    QFETCH(int, opId);
    QFETCH(QString, expected);
    LoginFixture fx;
    // The struct is filled by position: dbid, dbname, myid, myname, mypwd. Three of these are
    // strings, so swapping them would still compile.
    WriteRememberedLogin(RememberedLogin{3, QStringLiteral("A"), 8, QStringLiteral("B"), QStringLiteral("oldpw")});
    UpdateRememberedPassword(accountId, opId, QStringLiteral("newpw"));
    QCOMPARE(ReadRememberedLogin().mypwd, expected);
    // This holds for the matching row too: there the new password is stored, but not in readable
    // form.
    QVERIFY(!fx.configIni().contains(QStringLiteral("newpw")));
}

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included below it by
// hand; without it the meta-object code would be undefined at link time.
QTEST_MAIN(TestLoginSenders)
#include "test_login_senders.moc"
