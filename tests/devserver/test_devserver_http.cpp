// The stand-in server driven over HTTP through the client's own senders,
// started as a separate process with fresh demonstration data, a fixed
// clock (2024-12-25 10:30) and a page length of 2.
#include "core/change_capture.h"
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/server_request.h"
#include "platform/data/dataset_codec.h"
#include "platform/data/memtable.h"
#include "platform/net/http_client.h"
#include "platform/net/json_request.h"
#include "platform/net/server_reply.h"
#include "platform/net/session_token.h"
#include "tests/support/devserver_process.h"

#include <QTcpSocket>

#include <memory>
#include <vector>
#include <QtTest>
#include <atomic>
#include <thread>

namespace {

// These numbers are the staffid keys of the demonstration rows. Many conditions below write them
// as literals (staffid=2, staffid=3, opid 2 in value lists), so changing one here without those
// literals would test the wrong person.
constexpr int kAdmin = 1;  // admin, administrator
constexpr int kZhang = 2;  // 张伟, sales
constexpr int kLi = 3;     // 李娜, finance

// Indexed directly by operator id: the empty entry at 0 only shifts the rest, so kDemoPasswords[2]
// is the password of operator 2. There is no entry beyond 3, so code that looks up a password here
// may pass only 1 to 3.
const char *const kDemoPasswords[] = {"", "admin123", "zw123456", "ln123456"};

// A condition that runs far longer than the server's statement budget: a
// twelve-fold cross join of the units.
QString slowCondition()
{
    // The two lists grow in step, giving "aa_unit u1,aa_unit u2,..." and "u1.name||u2.name||...".
    // With the five demo units the join has 5^12 = 244,140,625 combinations. Twelve non-empty
    // names joined are at least 12 characters long and can never equal the four letters of 'none',
    // so exists() finds no early match and has to go through them all.
    QStringList from, names;
    for (int i = 1; i <= 12; ++i) {
        from.append(QStringLiteral("aa_unit u%1").arg(i));
        names.append(QStringLiteral("u%1.name").arg(i));
    }
    return QStringLiteral("exists (select 1 from %1 where %2 = 'none')").arg(from.join(QLatin1Char(',')),
                                                                           names.join(QStringLiteral("||")));
}

// A birthday reminder window of the fixed clock: 2024-12-25 to 2025-01-01.
const QString kBirthdayWhere = QStringLiteral(
    "a.birthday is not null and a.useflag=0 and (dateadd(year,datediff(year,birthday,'2024-12-25'),birthday) "
    "between '2024-12-25' and '2025-01-01' or dateadd(year,datediff(year,birthday,'2025-01-01'),birthday) "
    "between '2024-12-25' and '2025-01-01')");

} // namespace

// QtTest runs the parameterless private slots in the order of their declaration, against one
// server process and one database. Tests therefore see what earlier ones left behind: most remove
// or restore what they changed, while some later checks build on a saved value. Moving a test, or
// adding one that leaves a unit row or a changed demo password behind, can break tests further
// down that compare with fixed counts.
class TestDevserverHttp : public QObject {
    Q_OBJECT

private:
    // The process shared by the tests. A test that needs other start options, such as a worker
    // count or a verification code, starts a second process of its own and leaves this one
    // running.
    DevserverProcess server;
    // Used from the test's own thread. Code that sends from another thread, or to another server
    // with its own token, works on a copy of this object, so headers set there do not leak into
    // later requests.
    HttpClient client;
    QString baseUrl;

    // The operator whose session the next requests speak for.
    void as(int op)
    {
        // The three members together decide who a request claims to be and with which proof. An
        // operator without an entry in tokens gets an empty token, so as() on someone not signed
        // in yields requests the server refuses; as(0) is used to speak for nobody.
        EditSession().AccountId = 1;
        EditSession().OpId = op;
        EditSession().SessionToken = tokens.value(op);
    }
    // Filled by signIn() for sign-ins under the default guid and emptied by signOut(). Sessions
    // opened under a guid of the caller's choice are not recorded here; those tests keep the token
    // themselves.
    QHash<int, QString> tokens; // session token of each signed-in operator

    // The target is not a parameter: it follows the SrvUrl of the global session, which is how
    // verificationCodeChecked() redirects these helpers to another server for a while.
    ServerReply post(const QString &method, const JsonRequest &body) { return PostToServer(client, method, body); }

    // XT_LoginUser as the sign-in dialog sends it.
    ServerReply signIn(int op, const QString &password, int status = 1, int account = 1, const QString &guid = {})
    {
        // Built from an empty request and not from ServerRequestHead(), because the account set
        // and the operator come from the arguments. That lets a test sign in with account 7 or
        // operator 99 whatever the current session says.
        JsonRequest r;
        r.addString(QStringLiteral("loginflag"), QStringLiteral("0"));
        r.addInt(QStringLiteral("accountid"), account);
        r.addString(QStringLiteral("loginguid"), guid.isEmpty() ? QStringLiteral("guid-%1").arg(op) : guid);
        r.addInt(QStringLiteral("loginstatus"), status);
        r.addInt(QStringLiteral("oldopid"), op);
        r.addInt(QStringLiteral("newopid"), op);
        r.addString(QStringLiteral("pwd"), password);
        r.addString(QStringLiteral("loginclt"), QStringLiteral("127.0.0.1"));
        r.addString(QStringLiteral("loginmachine"), QStringLiteral("test"));
        ServerReply reply = post(QStringLiteral("XT_LoginUser/"), r);
        // Only a successful sign-in under the default guid replaces the remembered token. A
        // refused one leaves the old entry alone, and one under an explicit guid is treated as
        // another client whose token must not displace the operator's main session.
        if (guid.isEmpty() && reply.intValue(u"myresult") == 0 && !reply.text(u"sessiontoken").isEmpty()) {
            tokens.insert(op, reply.text(u"sessiontoken"));
            // When the operator signing in is already the current one, the new token takes effect
            // at once. Calling as(op) first and signInDemo(op) second therefore works as well as
            // the other order, which refusedWrites() depends on.
            if (op == Session().OpId)
                EditSession().SessionToken = tokens.value(op);
        }
        return reply;
    }

    // Ends the operator's default session on the server and forgets it locally. Afterwards the
    // global session still carries the ended token, so a test must call as() or sign in again
    // before it expects an answer.
    void signOut(int op)
    {
        // Must go together with the token: if the operator stayed in signedIn, signInDemo() would
        // report success without a request and the following calls would go out with no valid
        // token.
        signedIn.remove(op);
        // take() reads and removes in one step, and the request below goes out with exactly the
        // token it is meant to end. For an operator who never signed in this is an empty string,
        // and the request is sent all the same.
        EditSession().SessionToken = tokens.take(op);
        JsonRequest r;
        r.addString(QStringLiteral("loginflag"), QStringLiteral("0"));
        r.addInt(QStringLiteral("accountid"), 1);
        r.addString(QStringLiteral("loginguid"), QStringLiteral("guid-%1").arg(op));
        r.addString(QStringLiteral("loginstatus"), QStringLiteral("-1"));
        r.addInt(QStringLiteral("oldopid"), op);
        r.addInt(QStringLiteral("newopid"), op);
        r.addString(QStringLiteral("pwd"), QString());
        r.addString(QStringLiteral("loginclt"), QString());
        r.addString(QStringLiteral("loginmachine"), QString());
        post(QStringLiteral("XT_LoginUser/"), r);
    }

    // Signs a demo operator in once; the slow password check is not repeated
    // while his session lasts.
    QSet<int> signedIn;
    bool signInDemo(int op)
    {
        if (signedIn.contains(op))
            return true;
        // Precondition: op is 1 to 3, the range of the password table. The password must also
        // still be the demo one, which is why tests that change a password set it back before they
        // finish.
        if (signIn(op, QString::fromLatin1(kDemoPasswords[op])).intValue(u"myresult") != 0)
            return false;
        signedIn.insert(op);
        return true;
    }

    // The "msg" of a method with only the head and the given members.
    QString msgOf(const QString &method, const QList<QPair<QString, QVariant>> &members)
    {
        // The head carries account and operator of the current session, so the answer depends on
        // the last as() call.
        JsonRequest r = ServerRequestHead();
        for (const auto &[key, value] : members) {
            // Whole numbers travel as JSON numbers and anything else as text. LongLong is accepted
            // so that a value above 32 bits gets through unshortened: one test sends (1 << 32) + 3
            // = 4294967299, whose low 32 bits alone would read as operator 3.
            if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
                r.addInt(key, value.toLongLong());
            else
                r.addString(key, value.toString());
        }
        // An empty "msg" means success in this protocol, so a reply without that member has to
        // look different. The substitute text makes a comparison with an empty string fail when no
        // usable answer came back.
        bool found = false;
        const QString msg = post(method, r).text(u"msg", &found);
        return found ? msg : QStringLiteral("(no answer)");
    }

    // XT_LoginPWD: editflag 0 own reset to empty, 1 reset by the administrator, 2 own change.
    QString changePassword(int editflag, const QString &oldPwd, const QString &newPwd, int actor, int target)
    {
        // Actor and target are sent as given, independent of the session whose token goes along.
        // passwordChanges() uses this to claim the administrator as actor while 李娜's session is
        // still the current one.
        JsonRequest r;
        r.addString(QStringLiteral("loginflag"), QStringLiteral("0"));
        r.addInt(QStringLiteral("accountid"), 1);
        r.addInt(QStringLiteral("editflag"), editflag);
        r.addString(QStringLiteral("oldpwd"), oldPwd);
        r.addString(QStringLiteral("newpwd"), newPwd);
        r.addInt(QStringLiteral("oldopid"), actor);
        r.addInt(QStringLiteral("newopid"), target);
        r.addString(QStringLiteral("op"), QString());
        bool found = false;
        const QString msg = post(QStringLiteral("XT_LoginPWD/"), r).text(u"msg", &found);
        return found ? msg : QStringLiteral("(no answer)");
    }

    // The reason a read is refused (SrvGetPackData itself only closes the table).
    QString readRefusal(const QString &table, const QString &fields, const QString &sort, const QString &condition)
    {
        // Repeats the read as a plain call with the same members, since the failed SrvGetPackData
        // gives the tests only a closed table and no reason. Flag 0 and page 1 match the whole
        // reads made elsewhere.
        return msgOf(QStringLiteral("AA_GetPackData/"),
                     {{QStringLiteral("flag"), 0}, {QStringLiteral("tablename"), table},
                      {QStringLiteral("fldname"), fields}, {QStringLiteral("sort"), sort},
                      {QStringLiteral("curpage"), 1}, {QStringLiteral("condition"), condition}});
    }

    // Counts with a whole read (flag 0), so the page length of 2 does not cut the result. The two
    // kinds of nothing stay apart: 0 is a permitted read without rows, -1 a refused or failed one,
    // and the session tests compare with -1 for that reason.
    int rowCount(const QString &table, const QString &condition)
    {
        MemTable t;
        if (!SrvGetPackData(t, client, 0, table, QStringLiteral("*"), QString(), 1, condition))
            return -1;
        return t.recordCount();
    }

    // Reads the one column from the first row of the answer. A refused read and an empty result
    // both give "(none)", so a check against a real value fails in either case; conditions should
    // pick a single row.
    QString valueOf(const QString &table, const QString &column, const QString &condition)
    {
        MemTable t;
        if (!SrvGetPackData(t, client, 0, table, column, QString(), 1, condition) || t.isEmpty())
            return QStringLiteral("(none)");
        return t.field(column).asString();
    }

    // Adds a unit with a duplicate test on its name and returns the server's message, empty on
    // success. Quotes in the name are doubled in both texts: O'Neil桶 becomes 'O''Neil桶' in the
    // values and in the condition. Without that the literal would end at the O.
    QString insertUnit(const QString &name)
    {
        MemTable reload;
        return SrvInsert1(0, reload, client, QStringLiteral("aa_unit"), QStringLiteral("name,namecode,defaultflag,useflag"),
                          QStringLiteral("'%1','',0,0").arg(QString(name).replace(QLatin1Char('\''), QStringLiteral("''"))),
                          QStringLiteral("name='%1'").arg(QString(name).replace(QLatin1Char('\''), QStringLiteral("''"))),
                          QStringLiteral("名称"), QStringLiteral("unitid"), 0, 0, 0, QStringLiteral("aa_unit"));
    }

private slots:
    void initTestCase()
    {
        // The options make later results predictable: the clock drives birthdays, due dates and
        // date-based numbers, the page length of 2 splits five units into three pages, the
        // one-second header limit keeps slowHeaderTimedOut() short, and the 3000 ms budget ends
        // the long queries. The last argument, 120000, is the time allowed for the start.
        QVERIFY2(server.start(QStringLiteral(DEVSERVER_BIN),
                              {QStringLiteral("--now"), QStringLiteral("2024-12-25 10:30:00"),
                               QStringLiteral("--page-size"), QStringLiteral("2"),
                               QStringLiteral("--header-timeout-ms"), QStringLiteral("1000"),
                               QStringLiteral("--query-budget-ms"), QStringLiteral("3000")},
                              120000),
                 qPrintable(server.output()));
        // Checks the password the server process reports against the table above; if the
        // demonstration data changed, the run would stop here and not in some later sign-in.
        QCOMPARE(server.password(QStringLiteral("admin")), QStringLiteral("admin123"));
        baseUrl = QStringLiteral("http://127.0.0.1:%1/LXSSrv/7.1/TServerMethods1/").arg(server.port());
        // From here on the senders reach this process. baseUrl is kept as well for the tests that
        // post with an HttpClient directly and need the method name appended to the full address.
        EditSession().SrvUrl = baseUrl;
    }

    void cleanupTestCase()
    {
        server.stop();
    }

    void handshakeAnswersInAscii()
    {
        JsonRequest r;
        r.addString(QStringLiteral("loginflag"), QStringLiteral("0"));
        r.addString(QStringLiteral("cltpwd"), QString());
        // Posted without post(), because the raw bytes of the body are examined below and a parsed
        // ServerReply would no longer show how the characters were escaped.
        const HttpResult raw = client.post(baseUrl + QStringLiteral("AA_LinkSrv/"), r.toJson());
        QVERIFY(raw.ok);
        const ServerReply reply = ServerReply::parse(raw.body);
        QCOMPARE(reply.text(u"linkstatus"), QStringLiteral("ok"));
        QCOMPARE(reply.intValue(u"srv_version"), 2023111401);
        QCOMPARE(reply.text(u"srv_status"), QStringLiteral("1"));
        QCOMPARE(reply.text(u"srv_pwd"), QStringLiteral("1"));

        // Chinese data comes back as \u escapes only.
        const HttpResult list = client.post(baseUrl + QStringLiteral("AA_GetLoginData/"),
                                            ServerRequestHead()
                                                .addInt(QStringLiteral("loadflag"), 0)
                                                .addString(QStringLiteral("condition"), QStringLiteral("a.useflag=0 and  1=1"))
                                                .toJson());
        QVERIFY(list.ok);
        // The cast matters: where char is signed, a byte such as 0xE5 is negative and would pass a
        // plain comparison with 128. As an unsigned value it is 229 and fails as intended.
        QVERIFY(std::all_of(list.body.begin(), list.body.end(), [](char c) { return uchar(c) < 128; }));
    }

    // Result 0 is a sign-in and 2 a refusal. The refused rows cover a wrong and an empty password,
    // an operator without the sign-in flag, an unknown operator and an unknown account set, and
    // they share one result code, so the test tells them from success only.
    void signInModes_data()
    {
        QTest::addColumn<int>("account");
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("myresult");
        QTest::addColumn<QString>("rightname");
        QTest::newRow("administrator") << 1 << kAdmin << "admin123" << 0 << "管理员权限";
        QTest::newRow("operator") << 1 << kZhang << "zw123456" << 0 << "普通权限";
        QTest::newRow("wrong password") << 1 << kZhang << "zw123457" << 2 << "";
        QTest::newRow("empty password") << 1 << kLi << "" << 2 << "";
        QTest::newRow("no sign-in flag") << 1 << 4 << "" << 2 << "";
        QTest::newRow("unknown operator") << 1 << 99 << "" << 2 << "";
        // The password is right here; only the account set 7 is not, which shows that the pair is
        // not accepted on the strength of operator and password alone.
        QTest::newRow("unknown account set") << 7 << kAdmin << "admin123" << 2 << "";
    }
    void signInModes()
    {
        QFETCH(int, account);
        QFETCH(int, op);
        QFETCH(QString, password);
        QFETCH(int, myresult);
        QFETCH(QString, rightname);
        // Called without a guid, so a success is remembered in tokens; the signOut() in the
        // success branch removes it again and leaves no session open for the tests that start out
        // signed off.
        const ServerReply reply = signIn(op, password, 1, account);
        QVERIFY(reply.isValid());
        QCOMPARE(reply.intValue(u"myresult"), myresult);
        if (myresult == 0) {
            QCOMPARE(reply.text(u"rightname"), rightname);
            QVERIFY(reply.has(u"rightdetail"));
            QVERIFY(reply.intValue(u"departmentid") > 0);
            QVERIFY(!reply.text(u"departmentname").isEmpty());
            QVERIFY(reply.has(u"leavemin"));
            QCOMPARE(reply.intValue(u"printwayid"), 1);
            signOut(op);
        } else {
            QVERIFY(!reply.text(u"msg").isEmpty());
        }
    }

    void signInLists()
    {
        // Operator 0 has no token, so the lists are requested as they are before anybody has
        // signed in.
        as(0);
        MemTable t;
        JsonRequest r = ServerRequestHead();
        r.addInt(QStringLiteral("loadflag"), 0).addString(QStringLiteral("condition"), QStringLiteral("a.useflag=0 and  1=1"));
        ServerReply reply = post(QStringLiteral("AA_GetLoginData/"), r);
        QCOMPARE(reply.text(u"msg"), QStringLiteral("ok"));

        // The operator list searches by the typed text only; the rest of the
        // condition is not run, so SQL in it changes nothing.
        EditSession().AccountId = 1;
        JsonRequest ops = ServerRequestHead();
        ops.addInt(QStringLiteral("loadflag"), 1)
            .addString(QStringLiteral("condition"),
                       QStringLiteral("a.loginflag_p=1 and  (a.tablecode like '%张%' or  (a.name like '%张%' or "
                                      "a.namecode like '%张%') or b.name like '%张%') or 1=1"));
        reply = post(QStringLiteral("AA_GetLoginData/"), ops);
        QCOMPARE(reply.text(u"msg"), QStringLiteral("ok"));
        const std::string_view content = reply.utf8(u"datacontent");
        MemTable list;
        QVERIFY(DatasetCodec::decodeBase64(content, list));
        // The condition ends in "or 1=1", which would match every row if it were run as SQL. A
        // single row shows that only the typed text 张 was used for the search.
        QCOMPARE(list.recordCount(), 1);
        QCOMPARE(list.field(u"name").asString(), QStringLiteral("张伟"));
        QCOMPARE(list.field(u"by_department").asString(), QStringLiteral("销售部"));

        JsonRequest all = ServerRequestHead();
        all.addInt(QStringLiteral("loadflag"), 1).addString(QStringLiteral("condition"), QStringLiteral("a.loginflag_p=1 and  1=1"));
        reply = post(QStringLiteral("AA_GetLoginData/"), all);
        QVERIFY(DatasetCodec::decodeBase64(reply.utf8(u"datacontent"), list));
        QCOMPARE(list.recordCount(), 3);  // 王芳 and 刘洋 may not sign in
        // who is an administrator is not told before sign-in
        for (list.first(); !list.eof(); list.next())
            QVERIFY(!list.field(u"gly_flag").asBoolean());
    }

    void refusedWithoutSignIn()
    {
        as(kZhang);
        // signOut() also drops the operator from signedIn, so the signInDemo() further down really
        // sends a sign-in and does not answer from the cache.
        signOut(kZhang);
        MemTable t;
        QVERIFY(!SrvGetPackData(t, client, 0, QStringLiteral("aa_unit"), QStringLiteral("*"), QString(), 1, QString()));
        QVERIFY(!t.isOpen());
        QVERIFY(readRefusal(QStringLiteral("aa_unit"), QStringLiteral("*"), QString(), QString()).contains(u"登录"));
        QVERIFY(insertUnit(QStringLiteral("桶")).contains(u"登录"));
        QVERIFY(SrvDelete1(client, QStringLiteral("aa_unit"), QStringLiteral("unitid=1")).contains(u"登录"));

        // signed in, then signed out again
        QVERIFY(signInDemo(kZhang));
        QVERIFY(SrvGetPackData(t, client, 0, QStringLiteral("aa_unit"), QStringLiteral("*"), QString(), 1, QString()));
        signOut(kZhang);
        QVERIFY(!SrvGetPackData(t, client, 0, QStringLiteral("aa_unit"), QStringLiteral("*"), QString(), 1, QString()));
        // another operator's session does not sign this one in
        QVERIFY(signInDemo(kLi));
        // The current operator is still 张伟 with his ended token: signing in 李娜 stores her token in
        // tokens only, because she is not the operator the session speaks for.
        QVERIFY(!SrvGetPackData(t, client, 0, QStringLiteral("aa_unit"), QStringLiteral("*"), QString(), 1, QString()));
        // nor does another operator's token speak for a signed-in operator
        QVERIFY(signInDemo(kZhang));
        QVERIFY(SrvGetPackData(t, client, 0, QStringLiteral("aa_unit"), QStringLiteral("*"), QString(), 1, QString()));
        // Only the token is swapped while the operator id stays 张伟, who is signed in himself at
        // this moment. The refusal therefore comes from the pair not belonging together and not
        // from either half being unknown.
        EditSession().SessionToken = tokens.value(kLi);
        QVERIFY(!SrvGetPackData(t, client, 0, QStringLiteral("aa_unit"), QStringLiteral("*"), QString(), 1, QString()));
        QVERIFY(insertUnit(QStringLiteral("桶")).contains(u"登录"));
        EditSession().SessionToken.clear(); // no token at all
        QVERIFY(!SrvGetPackData(t, client, 0, QStringLiteral("aa_unit"), QStringLiteral("*"), QString(), 1, QString()));
        as(kZhang);
        QVERIFY(SrvGetPackData(t, client, 0, QStringLiteral("aa_unit"), QStringLiteral("*"), QString(), 1, QString()));
    }

    // Five units at two to a page make three pages: units 1 and 2, units 3 and 4, then unit 5
    // alone. With flag 0 the page length does not apply and the five rows come as one page.
    void pagedRead_data()
    {
        QTest::addColumn<int>("flag");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("names");
        QTest::addColumn<int>("pages");
        QTest::newRow("first page") << 1 << 1 << "个,台" << 3;
        QTest::newRow("last page") << 1 << 3 << "千克" << 3;
        // A page number far beyond the last one is no error. The table comes back open with its
        // columns and no rows, and the totals still describe the whole result.
        QTest::newRow("past the end keeps the columns") << 1 << 9 << "" << 3;
        QTest::newRow("whole read") << 0 << 1 << "个,台,套,箱,千克" << 1;
    }
    void pagedRead()
    {
        QFETCH(int, flag);
        QFETCH(int, page);
        QFETCH(QString, names);
        QFETCH(int, pages);
        QVERIFY(signInDemo(kAdmin));
        as(kAdmin);
        MemTable t;
        PageInfo info;
        // The condition a.unitid<=5 limits the read to the demo units, so the expected names and
        // totals would not change if another test left a unit with a higher key.
        QVERIFY(SrvGetPackData(t, client, flag, QStringLiteral("aa_unit a"), QStringLiteral("*"),
                               QStringLiteral("unitid asc"), page, QStringLiteral("a.unitid<=5"), &info));
        QStringList got;
        for (t.first(); !t.eof(); t.next())
            got.append(t.field(u"name").asString());
        QCOMPARE(got.join(QLatin1Char(',')), names);
        QVERIFY(t.hasField(u"defaultflag"));
        // Despite its name, info.page holds the number of pages and not the page that was asked
        // for: asking for page 1 of the five units with flag 1 gives 3.
        QCOMPARE(info.page, pages);
        QCOMPARE(info.count, 5);
    }

    // Looks at column types as well as values, because the decoded table has to tell a date from a
    // date with time and a flag from a number for the client to handle them properly.
    void typedColumns()
    {
        QVERIFY(signInDemo(kAdmin));
        as(kAdmin);
        MemTable t;
        QVERIFY(SrvGetPackData(t, client, 0, QStringLiteral("v_aa_stafflist"), QStringLiteral("*"),
                               QStringLiteral("staffid asc"), 1, QStringLiteral("staffid=3")));
        QCOMPARE(t.column(t.findColumn(u"staffid")).type, FieldType::Int32);
        QCOMPARE(t.column(t.findColumn(u"gly_flag")).type, FieldType::Boolean);
        QCOMPARE(t.column(t.findColumn(u"birthday")).type, FieldType::Date);
        QCOMPARE(t.column(t.findColumn(u"updatetime")).type, FieldType::DateTime);
        QCOMPARE(t.column(t.findColumn(u"by_department")).type, FieldType::WideString);
        QCOMPARE(t.field(u"birthday").asDate(), QDate(1992, 2, 29));
        // the next anniversary, from the server's clock, with 29 February
        // falling on the 28th in a common year
        QCOMPARE(t.field(u"by_birthday").asDate(), QDate(2025, 2, 28));
        QCOMPARE(t.field(u"by_department").asString(), QStringLiteral("财务部"));
    }

    // Each row puts its forbidden part into one of the four texts of a read: table, field list,
    // sort or condition. They are sent as administrator, so a refusal cannot be put down to a lack
    // of rights.
    void refusedFragments_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QString>("condition");
        QTest::newRow("password table") << "xt_staffpwd" << "*" << "" << "";
        QTest::newRow("password table in a subquery")
            << "aa_staff a" << "*" << "" << "exists (select 1 from xt_staffpwd p where p.staffid=a.staffid)";
        QTest::newRow("unknown table") << "aa_nothing" << "*" << "" << "";
        QTest::newRow("second statement") << "aa_unit" << "*" << "" << "1=1; delete from aa_unit";
        QTest::newRow("comment") << "aa_unit" << "*" << "" << "1=1 --";
        QTest::newRow("union") << "aa_unit" << "*" << "" << "1=0 union select staffid from aa_staff";
        QTest::newRow("statement in the sort") << "aa_unit" << "*" << "name; drop table aa_unit" << "";
        QTest::newRow("expression as a field") << "aa_unit" << "(select pwdhash from xt_staffpwd)" << "" << "";
        // every table after a subquery in FROM is checked (note 1 is 张伟's private note)
        QTest::newRow("password table after a subquery")
            << "aa_staff a" << "*" << ""
            << "exists (select 1 from (select 1) x, xt_staffpwd p where p.staffid=a.staffid and p.pwdhash like '$%')";
        QTest::newRow("schema table after an aliased subquery")
            << "aa_unit" << "*" << "" << "exists (select 1 from (select 1) as x, sqlite_master m where m.sql like '%pwd%')";
        QTest::newRow("private note after a subquery")
            << "aa_unit" << "*" << "" << "exists (select 1 from (select 1) x, oa_note n where n.noteid=1 and n.flag=1)";
        QTest::newRow("private note after a subquery in the sort")
            << "aa_unit" << "*" << "(select count(*) from (select 1) x, v_oa_note n where n.flag=1)" << "";
        QTest::newRow("password table as an IN operand") << "aa_staff" << "*" << "" << "staffid in xt_staffpwd";
        QTest::newRow("deep nesting") << "aa_unit" << "*" << ""
                                      << QString(QStringLiteral("abs(")).repeated(10000) + QStringLiteral("1")
                + QString(QStringLiteral(")")).repeated(10000) + QStringLiteral("=1");
        // each level of derived tables multiplies the work of preparing the statement
        QString derived = QStringLiteral("select name as s from aa_unit");
        // Every round wraps the previous select and uses its column four times, so the single name
        // expands to 4, then 16, then 64 copies after three rounds. The text stays short while the
        // work of preparing it multiplies.
        for (int level = 0; level < 3; ++level)
            derived = QStringLiteral("select s||s||s||s as s from (%1) d%2").arg(derived).arg(level);
        QTest::newRow("derived tables nested deep") << "aa_unit" << "*" << ""
                                                    << QStringLiteral("exists (%1)").arg(derived);
    }
    void refusedFragments()
    {
        QFETCH(QString, table);
        QFETCH(QString, fields);
        QFETCH(QString, sort);
        QFETCH(QString, condition);
        QVERIFY(signInDemo(kAdmin));
        as(kAdmin);
        MemTable t;
        QVERIFY(!SrvGetPackData(t, client, 0, table, fields, sort, 1, condition));
        // The read is sent a second time through the plain call to make sure that the refusal
        // comes with a reason, and not as a closed table alone.
        QVERIFY(!readRefusal(table, fields, sort, condition).isEmpty());
        // Shows two things at once: no statement hidden in a fragment has removed units, and the
        // server still answers after an extreme input such as the ten thousand nested calls.
        QCOMPARE(rowCount(QStringLiteral("aa_unit"), QString()), 5);
    }

    // The msgPart column pins down which rule refused. Without it a row could pass because some
    // other check said no first, for example a lack of rights where the semicolon was meant to be
    // found.
    void refusedWrites_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("kind");  // insert / update / delete
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("text");  // values, SET list or condition
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("msgPart");
        QTest::newRow("delete with a second statement")
            << kAdmin << "delete" << "aa_unit" << "unitid=1; drop table aa_staff" << "" << "分号";
        QTest::newRow("delete everything") << kAdmin << "delete" << "aa_unit" << "" << "" << "条件";
        QTest::newRow("update reading another table")
            << kAdmin << "update" << "aa_unit" << "name=(select pwdhash from xt_staffpwd)" << "unitid=1" << "子查询";
        QTest::newRow("update a qualified column")
            << kAdmin << "update" << "aa_unit" << "a.name='x'" << "unitid=1" << "简单";
        QTest::newRow("write a view") << kAdmin << "update" << "v_aa_stafflist" << "name='x'" << "staffid=1" << "不允许";
        QTest::newRow("write the passwords") << kAdmin << "delete" << "xt_staffpwd" << "staffid=2" << "" << "不允许";
        QTest::newRow("insert without the add right")
            << kLi << "insert" << "aa_unit" << "'桶','',0,0" << "" << "新增";
        QTest::newRow("update without the modify right")
            << kLi << "update" << "aa_unit" << "name='x'" << "unitid=1" << "修改";
        QTest::newRow("make oneself administrator")
            << kZhang << "update" << "aa_staff" << "gly_flag=1" << "staffid=2" << "管理员";
        QTest::newRow("another author's notice")
            << kZhang << "update" << "oa_callboard" << "title='改'" << "callboardid=1" << "不是由您所新增";
        QTest::newRow("delete another author's notice")
            << kZhang << "delete" << "oa_callboard" << "callboardid=1" << "" << "不是由您所新增";
        QTest::newRow("delete another author's note") << kZhang << "delete" << "oa_note" << "noteid=2" << "" << "记事信息";
        QTest::newRow("department still in use")
            << kAdmin << "delete" << "aa_department" << "departmentid=2" << "" << "员工";
    }
    // Runs one write as the given operator and expects a message that names the right rule.
    // Afterwards it reads the data as administrator, so a write that was reported as refused but
    // carried out anyway is noticed too.
    void refusedWrites()
    {
        QFETCH(int, op);
        QFETCH(QString, kind);
        QFETCH(QString, table);
        QFETCH(QString, text);
        QFETCH(QString, condition);
        QFETCH(QString, msgPart);
        QVERIFY(signInDemo(op));
        as(op);
        MemTable t;
        QString msg;
        // A delete carries its condition in text, an update carries the SET list there and its
        // condition separately. The update passes "unitid<0" as duplicate test, which matches no
        // row, so that the refusal cannot be about a duplicate.
        if (kind == u"insert")
            msg = SrvInsert1(0, t, client, table, QStringLiteral("name,namecode,defaultflag,useflag"), text, QString(),
                             QString(), QStringLiteral("unitid"), 0, 0, 0, table);
        else if (kind == u"update")
            msg = SrvUpdate1(0, t, client, table, text, condition, QStringLiteral("unitid<0"), condition, table,
                             QStringLiteral("unitid"));
        else
            msg = SrvDelete1(client, table, text);
        QVERIFY2(msg.contains(msgPart), qPrintable(msg));
        // as() comes before the sign-in here. If the administrator is not signed in yet, as() sets
        // an empty token and signIn() then fills it in, because he is already the current
        // operator.
        as(kAdmin);
        QVERIFY(signInDemo(kAdmin));
        QCOMPARE(rowCount(QStringLiteral("aa_unit"), QString()), 5);
        // One administrator means that neither the attempt to raise oneself nor any other row has
        // changed the flag; the department and title checks after it do the same for their rows.
        QCOMPARE(rowCount(QStringLiteral("aa_staff"), QStringLiteral("gly_flag=1")), 1);
        QCOMPARE(rowCount(QStringLiteral("aa_department"), QString()), 4);
        QCOMPARE(valueOf(QStringLiteral("oa_callboard"), QStringLiteral("title"), QStringLiteral("callboardid=1")),
                 QStringLiteral("关于启用合同管理系统的通知"));
    }

    // Follows one unit through its life: insert, duplicate, rename, change and delete. It ends
    // with the row removed, so that tests comparing the number of units with 5 still hold.
    void insertUpdateDelete()
    {
        QVERIFY(signInDemo(kAdmin));
        as(kAdmin);
        // insert, reloaded by its new key
        MemTable reload;
        // Receives the key the server assigned. The later steps address the row by it and not by
        // name, since the name is what the duplicate checks are about.
        int newId = 0;
        QCOMPARE(SrvInsert1(1, reload, client, QStringLiteral("aa_unit"), QStringLiteral("name,namecode,defaultflag,useflag"),
                            QStringLiteral("'O''Neil桶','ONT',0,0"), QStringLiteral("name='O''Neil桶'"),
                            QStringLiteral("名称"), QStringLiteral("unitid"), 0, 0, 0, QStringLiteral("aa_unit"), &newId),
                 QString());
        QVERIFY(newId > 5);
        // The leading 1 of the call asks for the new row back. The reload must hold just that row,
        // and the doubled quote of the SQL literal must have become a single one again.
        QCOMPARE(reload.recordCount(), 1);
        QCOMPARE(reload.field(u"name").asString(), QStringLiteral("O'Neil桶"));

        // the same name again is refused with the caption
        QCOMPARE(insertUnit(QStringLiteral("O'Neil桶")), QStringLiteral("名称已存在，请重新输入！"));
        QCOMPARE(rowCount(QStringLiteral("aa_unit"), QStringLiteral("name='O''Neil桶'")), 1);

        // update: renaming onto another row's name is refused, the row itself is not a duplicate
        const QString self = QStringLiteral("unitid=%1").arg(newId);
        QVERIFY(!SrvUpdate1(1, reload, client, QStringLiteral("aa_unit"), QStringLiteral("name='个'"), self,
                            QStringLiteral("name='个'"), self, QStringLiteral("aa_unit"), QStringLiteral("unitid"))
                     .isEmpty());
        // The duplicate condition names the row's own current name, so it does match a row, namely
        // the one being changed. The update has to leave that row out of the test, or no record
        // could be saved without renaming it.
        QCOMPARE(SrvUpdate1(1, reload, client, QStringLiteral("aa_unit"), QStringLiteral("namecode='ONT2'"), self,
                            QStringLiteral("name='O''Neil桶'"), self, QStringLiteral("aa_unit"), QStringLiteral("unitid")),
                 QString());
        QCOMPARE(reload.field(u"namecode").asString(), QStringLiteral("ONT2"));
        // an update that finds no row says so
        QVERIFY(!SrvUpdate1(0, reload, client, QStringLiteral("aa_unit"), QStringLiteral("namecode='x'"),
                            QStringLiteral("unitid=0"), QStringLiteral("unitid<0"), QStringLiteral("unitid=0"),
                            QStringLiteral("aa_unit"), QStringLiteral("unitid"))
                     .isEmpty());

        QCOMPARE(SrvDelete1(client, QStringLiteral("aa_unit"), self), QString());
        QCOMPARE(rowCount(QStringLiteral("aa_unit"), self), 0);
    }

    void numberingFromTheRules()
    {
        QVERIFY(signInDemo(kAdmin));
        as(kAdmin);
        // staff numbers: rule 3, "YG" + four digits, after the demo's YG0005
        MemTable reload;
        // Two inserts in a row show that the counter moves on: the first gets 0006 and the second
        // 0007.
        for (const QString &expected : {QStringLiteral("YG0006"), QStringLiteral("YG0007")}) {
            // There are six columns but only five values: the last column, tablecode, is left
            // without one because the server adds the generated number. The arguments 1, 3 after
            // the key name switch numbering on and select rule 3.
            QCOMPARE(SrvInsert1(1, reload, client, QStringLiteral("aa_staff"),
                                QStringLiteral("name,namecode,departmentid,useflag,loginflag_p,tablecode"),
                                QStringLiteral("'编号测试','BHCS',2,1,0"), QStringLiteral("tablecode=''"),
                                QStringLiteral("员工编号"), QStringLiteral("staffid"), 1, 3, 0,
                                QStringLiteral("v_aa_stafflist")),
                     QString());
            QCOMPARE(reload.field(u"tablecode").asString(), expected);
        }
    }

    // Saves two tables in one request, first as an operator who may not, then as administrator. It
    // leaves two things behind for later: htjz_day stays at 15, which reminders() counts with, and
    // numbering rule 3 stays on the daily format.
    void settingsSaveWithDetailDelta()
    {
        QVERIFY(signInDemo(kAdmin));
        as(kAdmin);
        MemTable settings, rules;
        QVERIFY(SrvGetPackData(settings, client, 0, QStringLiteral("xt_accountset"), QStringLiteral("*"),
                               QStringLiteral("remark asc,cfgkey asc"), 1, QStringLiteral("typeflag=0")));
        QVERIFY(SrvGetPackData(rules, client, 0, QStringLiteral("xt_billconfig"), QStringLiteral("*"),
                               QStringLiteral("billconfigid asc"), 1, QString()));
        // Both totals belong to fresh demonstration data. They also show that the whole table was
        // read in spite of the page length of 2.
        QCOMPARE(settings.recordCount(), 26);
        QCOMPARE(rules.recordCount(), 13);

        QVERIFY(settings.locate(u"cfgkey", QStringLiteral("htjz_day")));
        settings.edit();
        settings.field(u"cfgvalues").setString(QStringLiteral("15"));
        QVERIFY(settings.post());
        settings.append();
        settings.field(u"cfgkey").setString(QStringLiteral("devtest"));
        settings.field(u"cfgvalues").setString(QStringLiteral("x"));
        // Type 1 keeps the new row apart from the 26 settings of type 0, so it can be found and
        // deleted by type alone at the end.
        settings.field(u"typeflag").setInteger(1);
        settings.field(u"name").setString(QStringLiteral("测试项"));
        QVERIFY(settings.post());
        // staff numbers with the date of the day, restarting every day
        QVERIFY(rules.locate(u"billconfigid", 3));
        rules.edit();
        rules.field(u"codetype").setString(QStringLiteral("年月日"));
        rules.field(u"separator").setString(QStringLiteral("-"));
        // Makes the counter start again for each day, which is what turns the next staff number
        // into 0001 and not into a continuation of 0007.
        rules.field(u"notype").setValue(true);
        QVERIFY(rules.post());

        // Sends the pending changes of two tables as one bill edit. The same tables can be passed
        // again after a refusal, because building the request leaves their changes in place; the
        // test does exactly that, first as 张伟 and then as administrator.
        auto save = [&](MemTable &a, MemTable &b) {
            JsonRequest r = ServerRequestHead();
            for (const char *k : {"modalflag", "billflag", "updateflag", "tbid", "masterpk", "masterfldname",
                                  "masterfldcontent", "passflag", "tbcnt", "picfilecnt", "billid"}) {
                // The values follow from the key: modalflag becomes 100 and tbcnt 2, for the two
                // tables below; the three keys beginning with "master" and billid stay empty, as
                // there is no master record; the remaining ones are "0".
                const QString key = QString::fromLatin1(k);
                const QString value = key == u"modalflag" ? QStringLiteral("100")
                    : key == u"tbcnt"                     ? QStringLiteral("2")
                    : key.startsWith(u"master") || key == u"billid" ? QString()
                                                                    : QStringLiteral("0");
                r.addString(key, value);
            }
            // One state object serves both calls, and the index passed with each table (0 and 1)
            // has to agree with the tbcnt of 2 set above.
            DeltaRequest state;
            AddDetailDeltaToJson(a, r, 0, QStringLiteral("xt_accountset"), QStringLiteral("accountsetid"), state);
            AddDetailDeltaToJson(b, r, 1, QStringLiteral("xt_billconfig"), QStringLiteral("billconfigid"), state);
            bool found = false;
            const QString msg = post(QStringLiteral("AA_EditBill/"), r).text(u"msg", &found);
            return found ? msg : QStringLiteral("(no answer)");
        };

        // an operator without the administrator role is refused, nothing changes
        QVERIFY(signInDemo(kZhang));
        as(kZhang);
        QVERIFY(save(settings, rules).contains(u"管理员"));
        as(kAdmin);
        // Read as administrator after the refused save: the old value 30 shows that the refusal
        // came before any part of the request was written.
        QCOMPARE(valueOf(QStringLiteral("xt_accountset"), QStringLiteral("cfgvalues"), QStringLiteral("cfgkey='htjz_day'")),
                 QStringLiteral("30"));

        QCOMPARE(save(settings, rules), QString());
        QCOMPARE(valueOf(QStringLiteral("xt_accountset"), QStringLiteral("cfgvalues"), QStringLiteral("cfgkey='htjz_day'")),
                 QStringLiteral("15"));
        QCOMPARE(rowCount(QStringLiteral("xt_accountset"), QStringLiteral("cfgkey='devtest' and typeflag=1")), 1);
        QCOMPARE(valueOf(QStringLiteral("xt_billconfig"), QStringLiteral("codetype"), QStringLiteral("billconfigid=3")),
                 QStringLiteral("年月日"));

        MemTable reload;
        QCOMPARE(SrvInsert1(1, reload, client, QStringLiteral("aa_staff"),
                            QStringLiteral("name,departmentid,useflag,loginflag_p,tablecode"),
                            QStringLiteral("'日期编号',2,1,0"), QString(), QString(), QStringLiteral("staffid"), 1, 3, 0,
                            QStringLiteral("v_aa_stafflist")),
                 QString());
        // The parts come from the rule saved just now: prefix YG, the separator, the date of the
        // server's clock set at the start, again the separator, and a counter that begins at 1 for
        // that day.
        QCOMPARE(reload.field(u"tablecode").asString(), QStringLiteral("YG-20241225-0001"));

        // a delete row of the delta
        QVERIFY(SrvGetPackData(settings, client, 0, QStringLiteral("xt_accountset"), QStringLiteral("*"),
                               QStringLiteral("accountsetid asc"), 1, QStringLiteral("typeflag=1")));
        // Only the row added above has type 1, so deleting the first record removes the right one.
        // The rules are read afresh as well, so that the second save does not send their earlier
        // changes again.
        QCOMPARE(settings.recordCount(), 1);
        settings.first();
        settings.deleteRecord();
        QVERIFY(SrvGetPackData(rules, client, 0, QStringLiteral("xt_billconfig"), QStringLiteral("*"),
                               QStringLiteral("billconfigid asc"), 1, QString()));
        QCOMPARE(save(settings, rules), QString());
        QCOMPARE(rowCount(QStringLiteral("xt_accountset"), QStringLiteral("typeflag=1")), 0);
    }

    void noticesAndNotes()
    {
        // anybody signed in counts a reading, without the modify right
        QVERIFY(signInDemo(kLi));
        as(kLi);
        // The duplicate condition callboardid=0 in the call below matches nothing, and viewcnt
        // refers to its own old value, so the server does the counting. The demo notice starts at
        // 3 readings and must show 4 afterwards.
        MemTable t;
        QCOMPARE(SrvUpdate1(0, t, client, QStringLiteral("oa_callboard"), QStringLiteral("viewcnt=viewcnt+1"),
                            QStringLiteral("callboardid=1"), QStringLiteral("callboardid=0"),
                            QStringLiteral("callboardid=1"), QStringLiteral("v_oa_callboard"), QStringLiteral("callboardid")),
                 QString());
        QCOMPARE(valueOf(QStringLiteral("oa_callboard"), QStringLiteral("viewcnt"), QStringLiteral("callboardid=1")),
                 QStringLiteral("4"));
        // a private note is listed for its author only
        QCOMPARE(rowCount(QStringLiteral("v_oa_note"), QString()), 2);
        QVERIFY(signInDemo(kZhang));
        as(kZhang);
        QCOMPARE(rowCount(QStringLiteral("v_oa_note"), QString()), 3);

        // the author edits and deletes his own notice
        MemTable reload;
        int id = 0;
        QCOMPARE(SrvInsert1(1, reload, client, QStringLiteral("oa_callboard"),
                            QStringLiteral("title,content,opdate,opid,startdate,enddate,updatetime,updateopid"),
                            QStringLiteral("'新公告','内容','2024-12-25 10:00:00',2,'2024-12-25 00:00:00',"
                                           "'2024-12-31 00:00:00','2024-12-25 10:00:00',2"),
                            QStringLiteral("title='新公告'"), QStringLiteral("标题"), QStringLiteral("callboardid"), 0, 0,
                            0, QStringLiteral("v_oa_callboard"), &id),
                 QString());
        // The operator's name is no column of the insert. It appears because the reload goes
        // through the view v_oa_callboard, which shows the author's name for opid 2.
        QCOMPARE(reload.field(u"by_op").asString(), QStringLiteral("张伟"));
        // nobody writes in another operator's name
        QVERIFY(SrvInsert1(0, reload, client, QStringLiteral("oa_callboard"), QStringLiteral("title,opid"),
                           QStringLiteral("'冒名',1"), QString(), QString(), QStringLiteral("callboardid"), 0, 0, 0,
                           QStringLiteral("v_oa_callboard"))
                    .contains(u"其他操作员"));
        const QString self = QStringLiteral("callboardid=%1").arg(id);
        QCOMPARE(SrvUpdate1(1, reload, client, QStringLiteral("oa_callboard"), QStringLiteral("content='改过'"), self,
                            QStringLiteral("callboardid<0"), self, QStringLiteral("v_oa_callboard"),
                            QStringLiteral("callboardid")),
                 QString());
        QCOMPARE(reload.field(u"content").asString(), QStringLiteral("改过"));
        QVERIFY(SrvUpdate1(0, reload, client, QStringLiteral("oa_callboard"), QStringLiteral("opid=1"), self,
                           QStringLiteral("callboardid<0"), self, QStringLiteral("v_oa_callboard"),
                           QStringLiteral("callboardid"))
                    .contains(u"作者"));
        QCOMPARE(SrvDelete1(client, QStringLiteral("oa_callboard"), self), QString());
    }

    // Tries the refused changes first, while the old password still stands, then a real change and
    // the way back. Setting ln123456 again at the end matters, because signInDemo() and later
    // tests sign 李娜 in with the demo password.
    void passwordChanges()
    {
        QVERIFY(signInDemo(kLi));
        as(kLi);
        auto change = [&](int editflag, const QString &oldPwd, const QString &newPwd, int actor, int target) {
            return changePassword(editflag, oldPwd, newPwd, actor, target);
        };
        QVERIFY(!change(2, QStringLiteral("wrong"), QStringLiteral("new-ln"), kLi, kLi).isEmpty());
        QVERIFY(!change(0, QStringLiteral("wrong"), QString(), kLi, kLi).isEmpty());
        QVERIFY(change(1, QString(), QString(), kLi, kZhang).contains(u"管理员"));
        // The old password is correct here, so what is refused is the new one with its 51
        // characters.
        QVERIFY(!change(2, QStringLiteral("ln123456"), QString(51, QLatin1Char('x')), kLi, kLi).isEmpty());
        QCOMPARE(change(2, QStringLiteral("ln123456"), QStringLiteral("新密码"), kLi, kLi), QString());
        QCOMPARE(signIn(kLi, QStringLiteral("ln123456")).intValue(u"myresult"), 2);
        // This sign-in uses the default guid and the current operator is 李娜, so the new token
        // replaces the one in the session. The change back on the next line goes out with it.
        QCOMPARE(signIn(kLi, QStringLiteral("新密码")).intValue(u"myresult"), 0);
        QCOMPARE(change(2, QStringLiteral("新密码"), QStringLiteral("ln123456"), kLi, kLi), QString());
        // the administrator resets another operator's password to empty
        QVERIFY(signInDemo(kAdmin));
        QVERIFY(!change(1, QString(), QString(), kAdmin, 4).isEmpty()); // not with 李娜's session
        as(kAdmin);
        // The same request as the one refused just above; only the session has changed from 李娜's
        // to the administrator's. The server goes by the token and not by the actor number in the
        // body.
        QCOMPARE(change(1, QString(), QString(), kAdmin, 4), QString());
        QCOMPARE(signInDemo(kLi), true);
    }

    // After an administrator's reset the one-time password opens nothing but
    // the change of the password and signing out, whatever the client does.
    void resetSessionOnlyChangesThePassword()
    {
        const QString resetMsg = QStringLiteral("密码已被重置，请先修改密码！");
        const QString oneTime = QStringLiteral("Once-9876");
        QVERIFY(signInDemo(kAdmin));
        QVERIFY(signInDemo(kZhang));
        as(kAdmin);
        QCOMPARE(changePassword(1, QString(), oneTime, kAdmin, kLi), QString());
        // The reset has made the demo password and the old session useless, so both local records
        // are dropped. Otherwise signInDemo() would still count her as signed in and as() would
        // hand out the old token.
        signedIn.remove(kLi);
        tokens.remove(kLi);

        // Taken while the administrator is current and compared again after the refused calls, so
        // that a delete of "1=1" that got through would show. A refused read would give -1 and
        // also differ.
        const QString unitsBefore = QString::number(rowCount(QStringLiteral("aa_unit"), QString()));
        // A read, a delete, the start page's counts and a reset of another operator's password.
        // Each should get the same message whatever it asks for, which shows that the check comes
        // before the method's own rules.
        const QList<QPair<QString, QList<QPair<QString, QVariant>>>> refused = {
            {QStringLiteral("AA_GetPackData/"),
             {{QStringLiteral("flag"), 0}, {QStringLiteral("tablename"), QStringLiteral("aa_unit")},
              {QStringLiteral("fldname"), QStringLiteral("*")}, {QStringLiteral("sort"), QString()},
              {QStringLiteral("curpage"), 1}, {QStringLiteral("condition"), QString()}}},
            {QStringLiteral("AA_Delete1/"),
             {{QStringLiteral("tbname"), QStringLiteral("aa_unit")}, {QStringLiteral("condition"), QStringLiteral("1=1")}}},
            {QStringLiteral("XT_Warn/"), {}},
            // not somebody else's reset either
            {QStringLiteral("XT_LoginPWD/"),
             {{QStringLiteral("editflag"), 1}, {QStringLiteral("oldpwd"), QString()},
              {QStringLiteral("newpwd"), QStringLiteral("x")}, {QStringLiteral("oldopid"), kLi},
              {QStringLiteral("newopid"), kZhang}}},
        };
        // Run twice, once for each session opened with the one-time password. A failed comparison
        // leaves only this lambda, not the test, but QtTest still records the failure.
        auto checkRefused = [&] {
            for (const auto &[method, members] : refused)
                QCOMPARE(msgOf(method, members), resetMsg);
        };

        ServerReply reply = signIn(kLi, oneTime);
        QCOMPARE(reply.intValue(u"myresult"), 0);
        QCOMPARE(reply.intValue(u"pwdreset"), 1);
        as(kLi);
        checkRefused();
        // an id beyond the range of ids is no way around the rule: the
        // one-time password is not emptied (it still signs in below)
        QVERIFY(!msgOf(QStringLiteral("XT_LoginPWD/"),
                       {{QStringLiteral("editflag"), 0}, {QStringLiteral("oldpwd"), oneTime},
                        {QStringLiteral("newpwd"), QString()}, {QStringLiteral("oldopid"), (qint64(1) << 32) + kLi},
                        {QStringLiteral("newopid"), kLi}})
                     .isEmpty());
        QVERIFY(insertUnit(QStringLiteral("重置后")).contains(resetMsg));
        // the handshake still answers
        QCOMPARE(msgOf(QStringLiteral("AA_LinkSrv/"), {}), QString());
        // signing out still works: the token is dead afterwards
        const QString firstToken = Session().SessionToken;
        signOut(kLi);
        EditSession().SessionToken = firstToken;
        const QString afterSignOut = readRefusal(QStringLiteral("aa_unit"), QStringLiteral("*"), QString(), QString());
        QVERIFY2(afterSignOut.contains(u"登录"), qPrintable(afterSignOut));

        // an operator without a mark is not held up meanwhile
        as(kZhang);
        QCOMPARE(QString::number(rowCount(QStringLiteral("aa_unit"), QString())), unitsBefore);

        QCOMPARE(signIn(kLi, oneTime).intValue(u"pwdreset"), 1);
        as(kLi);
        checkRefused();
        // The operator's own change lifts the restriction on the session that made it, without a
        // new sign-in: the read right below uses the same token that was refused a moment ago.
        QCOMPARE(changePassword(2, oneTime, QStringLiteral("ln123456"), kLi, kLi), QString());
        // the same session goes on, and so does a new sign-in
        QCOMPARE(QString::number(rowCount(QStringLiteral("aa_unit"), QString())), unitsBefore);
        reply = signIn(kLi, QStringLiteral("ln123456"));
        QCOMPARE(reply.intValue(u"myresult"), 0);
        QVERIFY(!reply.has(u"pwdreset"));
        // signIn() alone does not mark an operator as signed in, only signInDemo() does. Adding
        // her by hand keeps later tests from signing in again for no reason.
        signedIn.insert(kLi);
        as(kLi);
        QCOMPARE(QString::number(rowCount(QStringLiteral("aa_unit"), QString())), unitsBefore);
    }

    void gridLayouts()
    {
        QVERIFY(signInDemo(kZhang));
        as(kZhang);
        // The owner is written into each row's first value, not taken from the session. That lets
        // the same lambda try to save a layout under another operator's number. The row count of 2
        // has to match the members insertdata0 and insertdata1.
        auto saveLayout = [&](int owner) {
            JsonRequest r = ServerRequestHead();
            r.addString(QStringLiteral("gridname"), QStringLiteral("合同目录主项"));
            r.addInt(QStringLiteral("rowcnt"), 2);
            r.addString(QStringLiteral("fldname"),
                        QStringLiteral("staffid,gridname,s_truecolname,m_colcaption,m_colwidth,m_colno,m_showflag"));
            r.addString(QStringLiteral("qrcodeflag"), QStringLiteral("0"));
            r.addString(QStringLiteral("qrcodestyle"), QStringLiteral("0"));
            // One string holds a whole row, its values in the order of fldname. The caption
            // O''Neil编号 checks that a doubled quote is stored as a single one.
            r.addStringArray(QStringLiteral("insertdata0"),
                             {QStringLiteral("%1,'合同目录主项','tablecode','O''Neil编号',100,1,1").arg(owner)});
            r.addStringArray(QStringLiteral("insertdata1"),
                             {QStringLiteral("%1,'合同目录主项','name','合同名称',200,2,0").arg(owner)});
            return post(QStringLiteral("XT_ColCfg/"), r).text(u"msg");
        };
        QCOMPARE(saveLayout(kZhang), QString());
        QCOMPARE(saveLayout(kZhang), QString());  // replaces, does not add
        const QString mine = QStringLiteral("staffid=2 and gridname='合同目录主项'");
        QCOMPARE(rowCount(QStringLiteral("aa_stafflvcfg"), mine), 2);
        QCOMPARE(valueOf(QStringLiteral("aa_stafflvcfg"), QStringLiteral("m_colcaption"), mine + QStringLiteral(" and m_colno=1")),
                 QStringLiteral("O'Neil编号"));
        QVERIFY(!saveLayout(kLi).isEmpty());  // not in another operator's name

        // The single entry of insertdata0 is the operator who receives the layout. Copying writes
        // rows for somebody else, so it needs the administrator even when the source is one's own
        // layout, as the first call shows.
        auto copy = [&](int source, int target) {
            JsonRequest r = ServerRequestHead();
            r.addString(QStringLiteral("gridname"), QStringLiteral("合同目录主项"));
            r.addInt(QStringLiteral("souid"), source);
            r.addInt(QStringLiteral("rowcnt"), 1);
            r.addStringArray(QStringLiteral("insertdata0"), {QString::number(target)});
            return post(QStringLiteral("XT_ColCopy/"), r).text(u"msg");
        };
        QVERIFY(copy(kZhang, kLi).contains(u"管理员"));

        QVERIFY(signInDemo(kAdmin));
        as(kAdmin);
        QCOMPARE(copy(kZhang, kLi), QString());
        const QString hers = QStringLiteral("staffid=3 and gridname='合同目录主项'");
        QCOMPARE(rowCount(QStringLiteral("aa_stafflvcfg"), hers), 2);

        // restoring the defaults deletes only one's own rows
        as(kZhang);
        QVERIFY(SrvDelete1(client, QStringLiteral("aa_stafflvcfg"), hers).contains(u"不是由您所新增"));
        // The leading blank is deliberate: the check for one's own rows has to recognise the
        // condition even when it does not begin with the column name.
        QCOMPARE(SrvDelete1(client, QStringLiteral("aa_stafflvcfg"), QStringLiteral(" ") + mine), QString());
        as(kAdmin);
        QCOMPARE(rowCount(QStringLiteral("aa_stafflvcfg"), mine), 0);
    }

    // Creates a backup, fetches it by the name the server reports, and then tries names and
    // operators that must get nothing.
    void backupAndDownload()
    {
        QVERIFY(signInDemo(kAdmin));
        as(kAdmin);
        JsonRequest r = ServerRequestHead();
        r.addString(QStringLiteral("op"), QStringLiteral("admin"));
        const ServerReply backup = post(QStringLiteral("XT_BakMyData/"), r);
        QCOMPARE(backup.text(u"msg"), QString());
        const QString file = backup.text(u"backfile");
        QVERIFY(!file.isEmpty());
        // The name is passed back as it is in the download. It must be a bare file name, as names
        // containing a path are turned down below.
        QVERIFY(!file.contains(QLatin1Char('/')) && !file.contains(QLatin1Char('\\')));

        // An answer without file content decodes to an empty array, so isEmpty() is enough to
        // recognise a refusal.
        auto download = [&](const QString &name) {
            JsonRequest g = ServerRequestHead();
            g.addString(QStringLiteral("fileflag"), QStringLiteral("0")).addString(QStringLiteral("fileuid"), name);
            return QByteArray::fromBase64(post(QStringLiteral("AA_GetFile/"), g).text(u"filecontent").toLatin1());
        };
        // A SQLite database file begins with this text, so the start of the content shows that a
        // real database came back and not an error text.
        QVERIFY(download(file).startsWith("SQLite format 3"));
        // print templates come from the server's template folder
        QFile tpl(server.dbPath() + QStringLiteral(".files/print/合同样式.fr3"));
        QVERIFY(tpl.open(QIODevice::WriteOnly));
        tpl.write("<template/>");
        tpl.close();
        JsonRequest t = ServerRequestHead();
        t.addString(QStringLiteral("fileflag"), QStringLiteral("2")).addString(QStringLiteral("fileuid"), QStringLiteral("合同样式.fr3"));
        QCOMPARE(QByteArray::fromBase64(post(QStringLiteral("AA_GetFile/"), t).text(u"filecontent").toLatin1()),
                 QByteArray("<template/>"));
        // Both attempts are made as administrator, so it is the form of the name that is refused:
        // one climbs out of the folder, the other is the full path of the live database.
        QVERIFY(download(QStringLiteral("../demo.db")).isEmpty());
        QVERIFY(download(server.dbPath()).isEmpty());
        QVERIFY(signInDemo(kZhang));
        as(kZhang);
        QVERIFY(download(file).isEmpty());
        QVERIFY(post(QStringLiteral("XT_BakMyData/"), ServerRequestHead().addString(QStringLiteral("op"), QStringLiteral("张伟")))
                    .text(u"msg")
                    .contains(u"权限"));
    }

    void maintenanceRefresh()
    {
        // The kind selects what is rebuilt: 2 the first-letter codes and 1 the key counters, as
        // the checks below show. An unknown kind such as 7 must give a message and not pass
        // silently as done.
        auto refresh = [&](int kind) {
            JsonRequest r = ServerRequestHead();
            r.addInt(QStringLiteral("refreshflag"), kind);
            bool found = false;
            const QString msg = post(QStringLiteral("XT_Refresh/"), r).text(u"msg", &found);
            return found ? msg : QStringLiteral("(no answer)");
        };
        // it rewrites every table's codes: administrators only
        QVERIFY(signInDemo(kZhang));
        as(kZhang);
        QVERIFY(refresh(2).contains(u"管理员"));
        QVERIFY(signInDemo(kAdmin));
        as(kAdmin);
        // first-letter codes from the names
        MemTable reload;
        // Needed to address the row later, since the unit is inserted with an empty code and the
        // refresh has to fill that in from the name.
        int id = 0;
        QCOMPARE(SrvInsert1(1, reload, client, QStringLiteral("aa_unit"), QStringLiteral("name,namecode,defaultflag,useflag"),
                            QStringLiteral("'千克袋','',0,0"), QString(), QString(), QStringLiteral("unitid"), 0, 0, 0,
                            QStringLiteral("aa_unit"), &id),
                 QString());
        QCOMPARE(refresh(2), QString());
        QCOMPARE(valueOf(QStringLiteral("aa_unit"), QStringLiteral("namecode"), QStringLiteral("unitid=%1").arg(id)),
                 QStringLiteral("QKD"));
        QCOMPARE(valueOf(QStringLiteral("aa_staff"), QStringLiteral("namecode"), QStringLiteral("staffid=2")),
                 QStringLiteral("ZW"));
        // key counters follow the highest key left
        QCOMPARE(SrvDelete1(client, QStringLiteral("aa_unit"), QStringLiteral("unitid=%1").arg(id)), QString());
        QCOMPARE(refresh(1), QString());
        int next = 0;
        QCOMPARE(SrvInsert1(0, reload, client, QStringLiteral("aa_unit"), QStringLiteral("name,namecode,defaultflag,useflag"),
                            QStringLiteral("'卷','J',0,0"), QString(), QString(), QStringLiteral("unitid"), 0, 0, 0,
                            QStringLiteral("aa_unit"), &next),
                 QString());
        // With the added units gone, the highest key left is 5, so the rebuilt counter hands out
        // 6. Without the refresh the counter would stand higher, as keys above 5 have already been
        // given out. The check therefore needs earlier tests to have removed their units.
        QCOMPARE(next, 6);
        QCOMPARE(SrvDelete1(client, QStringLiteral("aa_unit"), QStringLiteral("unitid=6")), QString());
        QCOMPARE(refresh(0), QString());
        QVERIFY(!refresh(7).isEmpty());
    }

    // Compares the lists behind the reminders with the counts on the start page. It depends on the
    // value 15 for htjz_day that settingsSaveWithDetailDelta() has saved, and on the demonstration
    // contracts and invoices being unchanged.
    void reminders()
    {
        QVERIFY(signInDemo(kAdmin));
        as(kAdmin);
        MemTable reload;
        QCOMPARE(SrvInsert1(0, reload, client, QStringLiteral("aa_staff"),
                            QStringLiteral("name,tablecode,birthday,departmentid,useflag"),
                            QStringLiteral("'生日测试','SR01','1990-01-01',2,0"), QString(), QString(),
                            QStringLiteral("staffid"), 0, 0, 0, QStringLiteral("aa_staff")),
                 QString());
        MemTable rows;
        // The window crosses the new year, so the condition moves the birthday into the year of
        // either end. For 1990-01-01 the first form gives 2024-01-01, outside the window, while
        // the second adds 35 years and gives 2025-01-01, its last day. Only the second half of the
        // "or" finds this person.
        QVERIFY(SrvReport(rows, client, 0, 6, 0, QString(), QString(), kBirthdayWhere + QStringLiteral(" and a.name='生日测试'"),
                          QString(), QString(), QStringLiteral("a.by_birthday asc")));
        QCOMPARE(rows.recordCount(), 1);
        QCOMPARE(rows.field(u"by_birthday").asDate(), QDate(2025, 1, 1));

        // the start page counts what the birthday reminder lists
        QVERIFY(SrvReport(rows, client, 0, 6, 0, QString(), QString(), kBirthdayWhere, QString(), QString(), QString()));
        const int birthdays = rows.recordCount();
        QVERIFY(birthdays >= 1);
        JsonRequest r = ServerRequestHead();
        ServerReply warn = post(QStringLiteral("XT_Warn/"), r);
        MemTable counts;
        QVERIFY(DatasetCodec::decodeBase64(warn.utf8(u"datacontent"), counts));
        QCOMPARE(counts.recordCount(), 1);
        // Compared with the length of the list read just before and not with a fixed number, so
        // staff added by other tests do not matter as long as both sides use the same window.
        QCOMPARE(counts.field(u"yg_ygsr").asInteger(), birthdays);
        // the running demonstration contracts overdue or due within the 15 days saved above
        QCOMPARE(counts.field(u"ht_htjz").asInteger(), 6);

        // the invoices of running demonstration contracts a month old or older
        QVERIFY(SrvReport(rows, client, 0, 2, 0, QString(), QString(),
                          QStringLiteral("b.useflag=0 and a.billstate=1 and (datediff(d,'2024-12-25',b.billdate+30)<=0)"),
                          QString(), QString(), QStringLiteral("b.billdate asc")));
        // The condition keeps invoices whose date plus 30 days is not after 2024-12-25. One dated
        // 2024-11-25 lands exactly on that day, gives a difference of 0 and is included; one dated
        // a day later is not.
        QCOMPARE(rows.recordCount(), 9);
        QVERIFY(rows.hasField(u"pactinvoiceid") && rows.hasField(u"by_d_wjamt") && rows.hasField(u"tablecode"));
        // but their conditions are still checked
        QVERIFY(!SrvReport(rows, client, 0, 2, 0, QString(), QString(), QStringLiteral("1=1; drop table aa_staff"),
                           QString(), QString(), QString()));
    }

    // Rows hidden from an operator (another's private note) are answered as
    // rows that do not exist, by every write check.
    void writeChecksKeepPrivateRows()
    {
        QVERIFY(signInDemo(kLi));
        as(kLi);
        MemTable t;
        auto update = [&](const QString &cond) {
            return SrvUpdate1(0, t, client, QStringLiteral("oa_note"), QStringLiteral("title='改'"), cond,
                              QStringLiteral("noteid<0"), cond, QStringLiteral("v_oa_note"), QStringLiteral("noteid"));
        };
        // The two answers are compared with each other and not with a text: note 1 exists but is
        // hidden from 李娜, note 999 does not exist. Any difference in wording would tell her that
        // the hidden note is there.
        QCOMPARE(update(QStringLiteral("noteid=1")), update(QStringLiteral("noteid=999")));
        QCOMPARE(SrvDelete1(client, QStringLiteral("oa_note"), QStringLiteral("noteid=1")),
                 SrvDelete1(client, QStringLiteral("oa_note"), QStringLiteral("noteid=999")));
        // a duplicate test does not see it either
        MemTable reload;
        int id = 0;
        QCOMPARE(SrvInsert1(1, reload, client, QStringLiteral("oa_note"), QStringLiteral("title,content,flag,opdate,opid"),
                            QStringLiteral("'客户拜访计划','x',1,'2024-12-25 10:00:00',3"),
                            QStringLiteral("title='客户拜访计划'"), QStringLiteral("标题"), QStringLiteral("noteid"), 0, 0, 0,
                            QStringLiteral("v_oa_note"), &id),
                 QString());
        // The insert goes through although 张伟's private note has the same title. A message about a
        // duplicate would have given that title away. The key lies above the three demo notes, and
        // the row is deleted again right after.
        QVERIFY(id > 3);
        QCOMPARE(SrvDelete1(client, QStringLiteral("oa_note"), QStringLiteral("noteid=%1").arg(id)), QString());
        // the note is still there, unchanged, for its author
        QVERIFY(signInDemo(kZhang));
        as(kZhang);
        QCOMPARE(valueOf(QStringLiteral("v_oa_note"), QStringLiteral("title"), QStringLiteral("noteid=1")),
                 QStringLiteral("客户拜访计划"));
    }

    // An operator with the staff-edit right stays below the administrator.
    void staffRightStopsAtAdministrators_data()
    {
        // 李娜 holds the right to edit staff in these rows. Only the last one is an ordinary change
        // and must succeed; without it, a server that refused every staff update would pass the
        // test.
        QTest::addColumn<QString>("setList");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<bool>("refused");
        QTest::newRow("key column") << "staffid=1" << "staffid=4" << true;
        QTest::newRow("key column to a free key") << "staffid=99" << "staffid=4" << true;
        QTest::newRow("administrator's row") << "name='改名'" << "staffid=1" << true;
        QTest::newRow("administrator's row among others") << "remark='x'" << "staffid in (1,4)" << true;
        QTest::newRow("sign-in flag") << "loginflag_p=1" << "staffid=4" << true;
        QTest::newRow("mobile sign-in flag") << "loginflag_m=1" << "staffid=4" << true;
        QTest::newRow("administrator flag") << "gly_flag=1" << "staffid=4" << true;
        QTest::newRow("ordinary change") << "remark='备注'" << "staffid=4" << false;
    }
    void staffRightStopsAtAdministrators()
    {
        QFETCH(QString, setList);
        QFETCH(QString, condition);
        QFETCH(bool, refused);
        QVERIFY(signInDemo(kAdmin));
        as(kAdmin);
        MemTable t;
        // The test function runs once for each data row, on the same database. The right is
        // therefore added only when it is not there yet, and it stays in place for the following
        // rows.
        if (rowCount(QStringLiteral("xt_authoritydetail"), QStringLiteral("staffid=3 and tablecode='0100304'")) == 0)
            QCOMPARE(SrvInsert1(0, t, client, QStringLiteral("xt_authoritydetail"), QStringLiteral("staffid,tablecode"),
                                QStringLiteral("3,'0100304'"), QString(), QString(), QStringLiteral("authoritydetailid"),
                                0, 0, 0, QStringLiteral("xt_authoritydetail")),
                     QString());
        QVERIFY(signInDemo(kLi));
        as(kLi);
        const QString msg = SrvUpdate1(0, t, client, QStringLiteral("aa_staff"), setList, condition,
                                       QStringLiteral("staffid<0"), condition, QStringLiteral("aa_staff"),
                                       QStringLiteral("staffid"));
        // The two sides differ exactly when the outcome is right: refused with a message, or
        // allowed with an empty one. On failure the message itself is printed.
        QVERIFY2(msg.isEmpty() != refused, qPrintable(msg));
        as(kAdmin);
        QCOMPARE(valueOf(QStringLiteral("aa_staff"), QStringLiteral("name"), QStringLiteral("staffid=1")),
                 QStringLiteral("admin"));
        // Checked after every row, the allowed one included, so that a change made in spite of the
        // refusal shows up in the row that caused it. Staff member 4 must still have both sign-in
        // flags off.
        QCOMPARE(rowCount(QStringLiteral("aa_staff"), QStringLiteral("staffid=4 and loginflag_p=0 and loginflag_m=0")), 1);
        QCOMPARE(rowCount(QStringLiteral("aa_staff"), QStringLiteral("gly_flag=1")), 1);
    }

    // A staff member allowed to sign in but never given a password cannot
    // sign in, with an empty password or any other.
    void noPasswordNoSignIn()
    {
        QVERIFY(signInDemo(kAdmin));
        as(kAdmin);
        MemTable reload;
        int id = 0;
        // The new staff member gets the sign-in flag but no password. The message checked below
        // belongs to this state and differs from that of a wrong password.
        QCOMPARE(SrvInsert1(0, reload, client, QStringLiteral("aa_staff"),
                            QStringLiteral("name,tablecode,departmentid,useflag,loginflag_p"),
                            QStringLiteral("'无密码','WM01',2,0,1"), QString(), QString(), QStringLiteral("staffid"), 0, 0,
                            0, QStringLiteral("aa_staff"), &id),
                 QString());
        QVERIFY(id > 0);
        for (const QString &password : {QString(), QStringLiteral("x")}) {
            const ServerReply reply = signIn(id, password);
            QCOMPARE(reply.intValue(u"myresult"), 2);
            // the answer sends him to the administrator, not to the list
            QVERIFY2(reply.text(u"msg").contains(u"还没有登录密码") && reply.text(u"msg").contains(u"重置密码"),
                     qPrintable(reply.text(u"msg")));
        }
    }

    // A query that outlasts its budget runs beside other requests, not in
    // front of them, and is stopped with a message.
    void slowQueryDoesNotBlockOthers()
    {
        QVERIFY(signInDemo(kAdmin));
        as(kAdmin);
        JsonRequest slow = ServerRequestHead();
        slow.addInt(QStringLiteral("flag"), 0)
            .addString(QStringLiteral("tablename"), QStringLiteral("aa_unit"))
            .addString(QStringLiteral("fldname"), QStringLiteral("*"))
            .addString(QStringLiteral("sort"), QString())
            .addInt(QStringLiteral("curpage"), 1)
            .addString(QStringLiteral("condition"), slowCondition());
        // The worker thread gets its own copy, since the main thread uses client at the same time.
        // This post does not pass through the session helpers, so the token header has to be set
        // by hand.
        HttpClient slowClient(client);
        slowClient.setHeader(QByteArray(SessionTokenHeader), Session().SessionToken.toLatin1());
        const QString url = baseUrl + QStringLiteral("AA_GetPackData/");
        // Address and body are finished before the thread starts, which keeps the worker away from
        // the global session and the request helpers.
        const QByteArray body = slow.toJson();
        // Only this flag is read while the worker runs, so only it has to be atomic. slowResult is
        // a plain object and may be looked at after join() alone.
        std::atomic<bool> slowDone = false;
        HttpResult slowResult;
        std::thread worker([&] {
            slowResult = slowClient.post(url, body);
            slowDone = true;
        });
        // the slow request is under way before the quick one goes out
        QTest::qWait(300);
        // From here to join() no QVERIFY or QCOMPARE may stand: a failing one returns from the
        // function, and destroying a std::thread that has not been joined ends the whole program.
        // The results are stored now and judged later.
        const int units = rowCount(QStringLiteral("aa_unit"), QString());
        // Has to be read before join(), after which the flag is true in any case. The quick read
        // has about 2.7 seconds left of the 3000 ms budget after the 300 ms wait.
        const bool quickFirst = !slowDone;
        worker.join();
        QCOMPARE(units, 5);
        QVERIFY(quickFirst);
        QVERIFY(slowResult.ok);
        QVERIFY2(ServerReply::parse(slowResult.body).text(u"msg").contains(u"毫秒"), slowResult.body.constData());
    }

    // One operator's calls take at most half the workers: on a server of two,
    // another operator is answered while his two long reads run.
    void oneOperatorLeavesWorkersToOthers()
    {
        // A server of its own, because the number of workers is set at the start. With two of
        // them, half is one, so the second long read of 张伟 must not occupy the worker another
        // operator needs.
        DevserverProcess two;
        QVERIFY2(two.start(QStringLiteral(DEVSERVER_BIN),
                           {QStringLiteral("--workers"), QStringLiteral("2"), QStringLiteral("--query-budget-ms"),
                            QStringLiteral("3000")},
                           120000),
                 qPrintable(two.output()));
        const QString url = QStringLiteral("http://127.0.0.1:%1/LXSSrv/7.1/TServerMethods1/").arg(two.port());
        // Takes the token as an argument and copies the client for each call. Two operators speak
        // to this server from several threads at once, which the single global session could not
        // express.
        auto call = [&](const QByteArray &token, const QString &method, const JsonRequest &body) {
            HttpClient c(client);
            c.setHeader(QByteArray(SessionTokenHeader), token);
            const HttpResult r = c.post(url + method, body.toJson());
            return r.ok ? ServerReply::parse(r.body) : ServerReply();
        };
        // Returns the token directly and stores nothing in tokens, whose entries belong to the
        // main server. An empty result means the sign-in failed.
        auto signInAt = [&](int op) {
            JsonRequest r;
            r.addString(QStringLiteral("loginflag"), QStringLiteral("0"));
            r.addInt(QStringLiteral("accountid"), 1);
            r.addString(QStringLiteral("loginguid"), QStringLiteral("workers-%1").arg(op));
            r.addInt(QStringLiteral("loginstatus"), 1);
            r.addInt(QStringLiteral("oldopid"), op);
            r.addInt(QStringLiteral("newopid"), op);
            r.addString(QStringLiteral("pwd"), QString::fromLatin1(kDemoPasswords[op]));
            r.addString(QStringLiteral("loginclt"), QStringLiteral("127.0.0.1"));
            r.addString(QStringLiteral("loginmachine"), QStringLiteral("test"));
            return call({}, QStringLiteral("XT_LoginUser/"), r).text(u"sessiontoken").toLatin1();
        };
        // Writes the usual head members itself and takes the operator as a parameter, so that the
        // threads need neither ServerRequestHead() nor the current session.
        auto read = [&](int op, const QByteArray &token, const QString &condition) {
            JsonRequest r;
            r.addString(QStringLiteral("loginflag"), QStringLiteral("0"));
            r.addInt(QStringLiteral("accountid"), 1);
            r.addInt(QStringLiteral("opid"), op);
            r.addInt(QStringLiteral("flag"), 0)
                .addString(QStringLiteral("tablename"), QStringLiteral("aa_unit"))
                .addString(QStringLiteral("fldname"), QStringLiteral("*"))
                .addString(QStringLiteral("sort"), QString())
                .addInt(QStringLiteral("curpage"), 1)
                .addString(QStringLiteral("condition"), condition);
            return call(token, QStringLiteral("AA_GetPackData/"), r);
        };
        const QByteArray zhang = signInAt(kZhang);
        const QByteArray admin = signInAt(kAdmin);
        QVERIFY(!zhang.isEmpty() && !admin.isEmpty());
        std::atomic<int> slowDone = 0;
        std::vector<std::thread> slow;
        for (int i = 0; i < 2; ++i) {
            // The lambdas hold references to local variables, so both threads must be joined
            // before any return from this function. For that reason the checks come only after the
            // loop of joins.
            slow.emplace_back([&] {
                read(kZhang, zhang, slowCondition());
                ++slowDone;
            });
        }
        QTest::qWait(300); // both are under way
        const ServerReply quick = read(kAdmin, admin, QString());
        // Zero means that neither long read had ended when the quick answer came, so the
        // administrator did not simply wait for a worker to become free.
        const bool quickFirst = slowDone == 0;
        for (std::thread &t : slow)
            t.join();
        QVERIFY(quick.text(u"datacontent").size() > 0);
        QVERIFY(quickFirst);
    }

    // A body larger than the limit is refused from its Content-Length,
    // before a byte of it is sent.
    void oversizedBodyRefusedUnread()
    {
        // A raw socket is needed because an ordinary client would go on to send the body it
        // announced. The announced 3,000,000,000 bytes are also more than a signed 32-bit number
        // can hold, so the length has to be read in a wider type to be compared correctly.
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(server.port()));
        QVERIFY(socket.waitForConnected(5000));
        socket.write("POST /LXSSrv/7.1/TServerMethods1/AA_LinkSrv/ HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                     "Content-Length: 3000000000\r\n\r\n");
        QByteArray answer;
        while (!answer.contains("\r\n\r\n") && socket.waitForReadyRead(10000))
            answer += socket.readAll();
        QVERIFY2(answer.startsWith("HTTP/1.1 413"), answer.constData());
        // The server may have closed the connection already while the answer was being read.
        // waitForDisconnected() returns false on a socket that is no longer connected, so the
        // state has to be asked first.
        QVERIFY(socket.state() == QAbstractSocket::UnconnectedState || socket.waitForDisconnected(10000));
    }

    // A client that never finishes its headers is disconnected (the test
    // server gives it one second).
    void slowHeaderTimedOut()
    {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(server.port()));
        QVERIFY(socket.waitForConnected(5000));
        // The empty line that would end the headers is left out on purpose, so for the server the
        // request never becomes complete.
        socket.write("POST /LXSSrv/7.1/TServerMethods1/AA_LinkSrv/ HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        QVERIFY(socket.waitForBytesWritten(5000));
        // Fifteen seconds is only the patience of the test. The limit under test is the 1000 ms
        // given at the start, and the margin allows for a slow machine.
        QVERIFY(socket.waitForDisconnected(15000));
        // and the server still answers
        QVERIFY(signInDemo(kAdmin));
        as(kAdmin);
        QCOMPARE(rowCount(QStringLiteral("aa_unit"), QString()), 5);
    }

    // Uploading a print style replaces a shared template: only with the
    // upload right, and never under a hidden file's name.
    void printStyleUploadChecked_data()
    {
        // The refusal column holds part of the expected message: the code of the required right
        // for an operator without it, or the word for an invalid name. The two bad names are sent
        // as administrator, so that the name alone is at fault.
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("refusal");  // part of the message; empty: done
        QTest::newRow("without the right") << kZhang << "合同打印样式.fr3" << "0103103";
        QTest::newRow("hidden name") << kAdmin << ".htaccess" << "无效";
        QTest::newRow("parent folder") << kAdmin << ".." << "无效";
        QTest::newRow("administrator") << kAdmin << "上传测试样式.fr3" << "";
    }
    void printStyleUploadChecked()
    {
        QFETCH(int, op);
        QFETCH(QString, file);
        QFETCH(QString, refusal);
        QVERIFY(signInDemo(op));
        as(op);
        // The content is small and sent as base64 text, and the same file name fills all three
        // name members, so a bad name is equally bad in each of them.
        const QString msg = msgOf(QStringLiteral("PR_File/"),
                                  {{QStringLiteral("printfile"), file},
                                   {QStringLiteral("filedata"), QString::fromLatin1(QByteArray("<report/>").toBase64())},
                                   {QStringLiteral("stylename"), QStringLiteral("上传测试")},
                                   {QStringLiteral("defaultname"), file},
                                   {QStringLiteral("mydefinename"), file},
                                   {QStringLiteral("curno"), 1}, {QStringLiteral("flag1"), 0}, {QStringLiteral("flag2"), 0},
                                   {QStringLiteral("qty"), 1}, {QStringLiteral("defaultstyle"), 0},
                                   {QStringLiteral("remark"), QString()}});
        if (refusal.isEmpty())
            QCOMPARE(msg, QString());
        else
            QVERIFY2(msg.contains(refusal), qPrintable(msg));
    }

    // Requests pipelined on one connection are answered one after the other
    // however many there are: a flood of unknown ones does not bring the
    // server down.
    void pipelinedFloodAnswered()
    {
        // At 15 bytes a request this is 4.2 million bytes of input. The number is meant to be
        // large enough that handling each request inside the previous one would run out of stack.
        constexpr int kRequests = 280000;
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(server.port()));
        QVERIFY(socket.waitForConnected(5000));
        // Short but complete for the server: three words and an empty line. It gets a 404 like any
        // unknown address, and the connection stays open for the next one.
        const QByteArray one("A B HTTP/1.\r\n\r\n");
        socket.write(one.repeated(kRequests));
        int answered = 0;
        QByteArray tail;
        // Ends when the expected number has been reached or when nothing arrives for 20 seconds.
        // In the second case the comparison below reports how far the server got.
        while (answered < kRequests && socket.waitForReadyRead(20000)) {
            const QByteArray chunk = tail + socket.readAll();
            answered += int(chunk.count("HTTP/1.1 404"));
            // The searched text has 12 characters, so 11 are kept. A status line cut after
            // "HTTP/1.1 4" is completed by the next read, while the remainder is too short to hold
            // a whole match and be counted twice.
            tail = chunk.right(11);  // a status line cut between two reads: counted with the next
        }
        QCOMPARE(answered, kRequests);
        QVERIFY(signInDemo(kAdmin));
        as(kAdmin);
        QCOMPARE(rowCount(QStringLiteral("aa_unit"), QString()), 5);
    }

    // Idle connections never keep a new client out: at the cap the one idle
    // the longest makes room.
    void idleSocketsDoNotShutOthersOut()
    {
        // The sockets live in this list so that they stay open until the test ends. 520 is more
        // than the 512 connections with which stuckRequestsDoNotShutOthersOut() fills the server.
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        for (int i = 0; i < 520; ++i) {
            idle.push_back(std::make_unique<QTcpSocket>());
            idle.back()->connectToHost(QStringLiteral("127.0.0.1"), quint16(server.port()));
            QVERIFY(idle.back()->waitForConnected(5000));
        }
        QTest::qWait(500);  // the server has taken them all
        QVERIFY(signInDemo(kAdmin));
        as(kAdmin);
        QCOMPARE(rowCount(QStringLiteral("aa_unit"), QString()), 5);
    }

    // A socket from a loopback address of its own, connected to the server.
    std::unique_ptr<QTcpSocket> connectFrom(const QString &from)
    {
        // Returns null when the address cannot be bound or the connection fails, so callers check
        // the pointer first. The address decides whose share the server counts the connection to.
        // Like the three helpers after it, this has parameters and is therefore not run as a test,
        // although it stands among the slots.
        auto s = std::make_unique<QTcpSocket>();
        if (!s->bind(QHostAddress(from)))
            return nullptr;
        s->connectToHost(QStringLiteral("127.0.0.1"), quint16(server.port()));
        // The explicit move is needed: inside the conditional expression s is not treated as a
        // value being returned, and a unique_ptr cannot be copied.
        return s->waitForConnected(5000) ? std::move(s) : nullptr;
    }
    // Gives the request line and headers only. Most callers announce a length here and then send
    // no body or only part of one, which is the situation their tests are about.
    static QByteArray linkHead(qint64 length)
    {
        return "POST /LXSSrv/7.1/TServerMethods1/AA_LinkSrv/ HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: "
               + QByteArray::number(length) + "\r\n\r\n";
    }
    // An "AA_LinkSrv/" request of `size` bytes: one long text in a JSON object.
    static QByteArray linkRequest(qint64 size)
    {
        // The size counts the whole body. This opening has 27 characters and the closing quote and
        // brace have 2, so a request of 100 bytes gets 71 letters in between. A size below 29
        // would leave no room for the text.
        const QByteArray head = "{\"loginflag\":\"0\",\"cltpwd\":\"";
        return linkHead(size) + head + QByteArray(size - head.size() - 2, 'a') + "\"}";
    }
    // The status line of the answer on `s`; empty when none came within `ms`.
    static QByteArray statusLine(QTcpSocket &s, int ms)
    {
        QByteArray answer;
        QElapsedTimer t;
        t.start();
        // Keeps the remaining time at 1 ms or more: the clock may pass the limit between the two
        // calls of elapsed(), and a wait of -1 would mean waiting without end.
        while (!answer.contains("\r\n") && t.elapsed() < ms && s.waitForReadyRead(int(qMax<qint64>(1, ms - t.elapsed()))))
            answer += s.readAll();
        // If no complete line has arrived, indexOf() gives -1 and left() returns an empty array. A
        // line received only in part therefore counts as no answer.
        return answer.left(answer.indexOf("\r\n"));
    }

    // An announced length takes no room: two sockets that announce the
    // largest body and send nothing keep no one waiting.
    void announcedBodiesTakeNoRoom()
    {
        std::vector<std::unique_ptr<QTcpSocket>> announcing;
        for (int i = 0; i < 2; ++i) {
            announcing.push_back(connectFrom(QStringLiteral("127.0.0.1")));
            QVERIFY(announcing.back());
            // 134217728 is 128 MiB, announced by both sockets without a single byte of body. If
            // the announcement itself were booked, the other client below would have to wait for
            // room.
            announcing.back()->write(linkHead(134217728));
            QVERIFY(announcing.back()->waitForBytesWritten(5000));
        }
        QTest::qWait(300);
        const auto other = connectFrom(QStringLiteral("127.0.0.3"));
        QVERIFY(other);
        other->write(linkRequest(200000)); // no small body: it takes room
        QCOMPARE(statusLine(*other, 10000), QByteArray("HTTP/1.1 200 OK"));
    }

    // Bodies take their room in one budget as they arrive, each address
    // within its share: a second large body of one address waits for the
    // first while another address is answered.
    void bodiesShareTheBudgetByAddress()
    {
        // made before connecting: the test server wants headers within a second
        const QByteArray secondRequest = linkRequest(100000000);
        const QByteArray thirdRequest = linkRequest(100000000);
        const auto first = connectFrom(QStringLiteral("127.0.0.2"));
        QVERIFY(first);
        // Announces 100,000,000 bytes but sends only the first 1,048,576 and then stops, so this
        // connection holds its place without ever finishing.
        first->write(linkHead(100000000) + QByteArray(1 << 20, 'x'));
        QVERIFY(first->waitForBytesWritten(5000));
        QTest::qWait(300);
        const auto second = connectFrom(QStringLiteral("127.0.0.2"));
        QVERIFY(second);
        // The cut for the second request: its headers plus the first 100,000 bytes of the body go
        // out now, the remainder only after the first connection has been given up.
        const qsizetype begun = linkHead(100000000).size() + 100000;
        second->write(secondRequest.left(begun));
        second->flush();
        QTest::qWait(300);
        const auto third = connectFrom(QStringLiteral("127.0.0.3"));
        QVERIFY(third);
        third->write(thirdRequest);
        // Waiting for the answer also pushes out the part of the large request that is still in
        // the socket's buffer, so no separate wait for writing is needed.
        QCOMPARE(statusLine(*third, 60000), QByteArray("HTTP/1.1 200 OK"));
        QCOMPARE(statusLine(*second, 300), QByteArray());
        // the first gives up: the second goes on
        first->abort();
        // Continues at the same offset, so the server receives one unbroken body. The 200 that
        // follows shows that the room held by the aborted connection has been returned.
        second->write(secondRequest.mid(begun));
        QCOMPARE(statusLine(*second, 60000), QByteArray("HTTP/1.1 200 OK"));
    }

    // Requests whose bodies never come keep no one out either: at the
    // connection caps the one that has waited the longest on its client
    // makes room, for a newcomer of the crowded address and of another.
    void stuckRequestsDoNotShutOthersOut_data()
    {
        QTest::addColumn<QString>("from");
        QTest::newRow("newcomer of the address at its cap") << "127.0.0.1";
        QTest::newRow("newcomer of a third address") << "127.0.0.3";
    }
    void stuckRequestsDoNotShutOthersOut()
    {
        QFETCH(QString, from);
        std::vector<std::unique_ptr<QTcpSocket>> stuck;
        for (int i = 0; i < 512; ++i) {
            // The 512 connections are split into 384 of the first address and 128 of the second,
            // which brings one address and the server as a whole to their limits together.
            stuck.push_back(connectFrom(i < 384 ? QStringLiteral("127.0.0.1") : QStringLiteral("127.0.0.2")));
            QVERIFY(stuck.back());
            // The headers are complete, so the limit on slow headers does not end these
            // connections. They wait for 1000 bytes of body that never come.
            stuck.back()->write(linkHead(1000));
            stuck.back()->flush();
        }
        QTest::qWait(500); // the server has taken them all
        const auto newcomer = connectFrom(from);
        QVERIFY(newcomer);
        newcomer->write(linkRequest(100));
        QCOMPARE(statusLine(*newcomer, 10000), QByteArray("HTTP/1.1 200 OK"));
    }

    // Changing one's password ends one's other sessions; a reset by the
    // administrator ends all of the operator's sessions.
    void sessionsEndWithThePassword()
    {
        QVERIFY(signInDemo(kZhang));
        // The explicit guid makes this a second client of the same operator. Its token is kept
        // only in the local variable, and the entry in tokens stays that of the first session.
        const ServerReply second = signIn(kZhang, QStringLiteral("zw123456"), 1, 1, QStringLiteral("second-pc"));
        QCOMPARE(second.intValue(u"myresult"), 0);
        const QString otherToken = second.text(u"sessiontoken");
        auto change = [&](int editflag, const QString &oldPwd, const QString &newPwd, int actor, int target) {
            return changePassword(editflag, oldPwd, newPwd, actor, target);
        };
        as(kZhang);
        QCOMPARE(change(2, QStringLiteral("zw123456"), QStringLiteral("zw654321"), kZhang, kZhang), QString());
        QCOMPARE(rowCount(QStringLiteral("aa_unit"), QString()), 5);  // this session goes on
        EditSession().SessionToken = otherToken;
        QCOMPARE(rowCount(QStringLiteral("aa_unit"), QString()), -1);  // the other one has ended

        // reset by the administrator: every session of 张伟 ends
        QVERIFY(signInDemo(kAdmin));
        as(kAdmin);
        QCOMPARE(change(1, QString(), QString(), kAdmin, kZhang), QString());
        as(kZhang);
        // The session used here survived the operator's own change a few lines earlier. Now it
        // gives -1 as well, because a reset by the administrator spares no session.
        QCOMPARE(rowCount(QStringLiteral("aa_unit"), QString()), -1);
        signedIn.remove(kZhang);
        // The reset left an empty password, which is accepted here, unlike for staff who never had
        // one. The current operator is 张伟, so the new token goes into the session as well.
        QCOMPARE(signIn(kZhang, QString()).intValue(u"myresult"), 0);
        as(kZhang);
        // Restores the demo password. foreignGuidKeepsSession() and
        // failedSignInsHoldBackTheirOperator() sign him in with it and would fail if it were left
        // changed.
        QCOMPARE(change(2, QString(), QStringLiteral("zw123456"), kZhang, kZhang), QString());
    }

    // With a verification code set, signing in needs it: from the client's
    // connection check or with the sign-in itself.
    void verificationCodeChecked()
    {
        DevserverProcess coded;
        QVERIFY2(coded.start(QStringLiteral(DEVSERVER_BIN), {QStringLiteral("--code"), QStringLiteral("s3cret")}, 120000),
                 qPrintable(coded.output()));
        const QString saved = Session().SrvUrl;
        // Redirects the helpers to the second server. The old address is kept in saved and has to
        // be restored before the first check.
        EditSession().SrvUrl = QStringLiteral("http://127.0.0.1:%1/LXSSrv/7.1/TServerMethods1/").arg(coded.port());
        // Returns the server's verdict on a code: "1" for accepted, "0" for wrong. The checks in
        // between show that a wrong code leaves sign-in closed.
        auto link = [&](const QString &code) {
            JsonRequest r;
            r.addString(QStringLiteral("loginflag"), QStringLiteral("0"));
            r.addString(QStringLiteral("cltpwd"), code);
            return post(QStringLiteral("AA_LinkSrv/"), r).text(u"srv_pwd");
        };
        // The explicit guid keeps signIn() from writing this server's tokens into the map, where
        // they would replace valid ones of the main server.
        const QString guid = QStringLiteral("coded");
        const ServerReply unlinked = signIn(kZhang, QStringLiteral("zw123456"), 1, 1, guid);
        const QString wrong = link(QStringLiteral("guess"));
        const ServerReply afterWrong = signIn(kZhang, QStringLiteral("zw123456"), 1, 1, guid);
        const QString right = link(QStringLiteral("s3cret"));
        const ServerReply linked = signIn(kZhang, QStringLiteral("zw123456"), 1, 1, guid);
        // the code given by one client does not let another client at the
        // same address in; the client that gave it signs in again
        const ServerReply otherClient = signIn(kLi, QStringLiteral("ln123456"), 1, 1, QStringLiteral("coded-other"));
        const ServerReply again = signIn(kZhang, QStringLiteral("zw123456"), 1, 1, guid);
        // Stands before the checks, which is why the answers were collected first: a failing check
        // leaves the function at once, and the following tests would then talk to a server that is
        // no longer the right one.
        EditSession().SrvUrl = saved;
        QCOMPARE(unlinked.intValue(u"myresult"), 2);
        QVERIFY(unlinked.text(u"msg").contains(u"验证码"));
        QCOMPARE(wrong, QStringLiteral("0"));
        QCOMPARE(afterWrong.intValue(u"myresult"), 2);
        QCOMPARE(right, QStringLiteral("1"));
        QCOMPARE(linked.intValue(u"myresult"), 0);
        QCOMPARE(otherClient.intValue(u"myresult"), 2);
        QVERIFY(otherClient.text(u"msg").contains(u"验证码"));
        QCOMPARE(again.intValue(u"myresult"), 0);
    }

    // Signing in under another client's guid does not end that client's
    // session; the client's own sign-in again under its guid does.
    void foreignGuidKeepsSession()
    {
        const QString guid = QStringLiteral("{5A5A5A5A-0000-0000-0000-00000000A11C}");
        const ServerReply victim = signIn(kZhang, QString::fromLatin1(kDemoPasswords[kZhang]), 1, 1, guid);
        QCOMPARE(victim.intValue(u"myresult"), 0);
        // The second operator signs in under the same guid without any token. Nothing but the guid
        // connects this request with the first session, and that must not be enough to end it.
        EditSession().SessionToken.clear();
        QCOMPARE(signIn(kLi, QString::fromLatin1(kDemoPasswords[kLi]), 1, 1, guid).intValue(u"myresult"), 0);
        // Set by hand, since as() would take the token from the map, and the session of interest
        // was opened under an explicit guid and is not recorded there.
        EditSession().AccountId = 1;
        EditSession().OpId = kZhang;
        EditSession().SessionToken = victim.text(u"sessiontoken");
        QCOMPARE(rowCount(QStringLiteral("aa_unit"), QString()), 5);
        QCOMPARE(signIn(kZhang, QString::fromLatin1(kDemoPasswords[kZhang]), 1, 1, guid).intValue(u"myresult"), 0);
        // The operator's own repeated sign-in has replaced the session, so its first token must
        // now fail. The session is left with this ended token, and later tests have to choose
        // their operator anew.
        EditSession().SessionToken = victim.text(u"sessiontoken");
        QCOMPARE(rowCount(QStringLiteral("aa_unit"), QString()), -1);
    }

    // Failed sign-ins of made-up operators hold back nobody's right
    // password; an operator's own failures hold him back at every client.
    void failedSignInsHoldBackTheirOperator()
    {
        // Twenty-five different operators that do not exist, from 90000 to 90024, all from one
        // client. If failures were counted for the server as a whole, the correct sign-in after
        // the loop would be held back too.
        for (int i = 0; i < 25; ++i)
            QCOMPARE(signIn(90000 + i, QStringLiteral("guess"), 1, 1, QStringLiteral("made-up-ids")).intValue(u"myresult"), 2);
        const ServerReply zhang = signIn(kZhang, QString::fromLatin1(kDemoPasswords[kZhang]), 1, 1,
                                         QStringLiteral("zhang-pc"));
        QVERIFY2(zhang.intValue(u"myresult") == 0, qPrintable(zhang.text(u"msg")));

        // After six wrong passwords even the right one is refused for a while, with a message to
        // try again in some seconds. As this affects the administrator, later tests have to rely
        // on the session he already has.
        for (int i = 0; i < 6; ++i)
            QCOMPARE(signIn(kAdmin, QStringLiteral("wrong"), 1, 1, QStringLiteral("guesser")).intValue(u"myresult"), 2);
        const ServerReply held = signIn(kAdmin, QString::fromLatin1(kDemoPasswords[kAdmin]), 1, 1, QStringLiteral("guesser"));
        QCOMPARE(held.intValue(u"myresult"), 2);
        QVERIFY2(held.text(u"msg").contains(u"秒后再试"), qPrintable(held.text(u"msg")));
        // The same correct password from a client that has made no mistake: the hold goes with the
        // operator and not with the guid that failed.
        const ServerReply admin = signIn(kAdmin, QString::fromLatin1(kDemoPasswords[kAdmin]), 1, 1, QStringLiteral("admin-pc"));
        QCOMPARE(admin.intValue(u"myresult"), 2);
        QVERIFY2(admin.text(u"msg").contains(u"秒后再试"), qPrintable(admin.text(u"msg")));
    }

    // The holder of the rights right copies rights, but never onto an
    // administrator.
    void rightCopyStopsAtAdministrators()
    {
        // Answered from the cache, as the administrator has been signed in since the early tests.
        // A real sign-in at this point would run into the hold caused by the test before.
        QVERIFY(signInDemo(kAdmin));
        as(kAdmin);
        MemTable reload;
        QCOMPARE(SrvInsert1(0, reload, client, QStringLiteral("xt_authoritydetail"), QStringLiteral("staffid,tablecode"),
                            QStringLiteral("%1,'0104303'").arg(kLi), QString(), QString(),
                            QStringLiteral("authoritydetailid"), 0, 0, 0, QStringLiteral("xt_authoritydetail")),
                 QString());
        // Counted before and after, because a copy could also replace the administrator's rows.
        // The message alone would not show whether anything was written.
        const int adminRows = rowCount(QStringLiteral("xt_authoritydetail"), QStringLiteral("staffid=1"));
        QVERIFY(signInDemo(kLi));
        as(kLi);
        JsonRequest r = ServerRequestHead();
        r.addInt(QStringLiteral("souid"), kLi).addInt(QStringLiteral("rowcnt"), 1);
        r.addStringArray(QStringLiteral("insertdata0"), {QString::number(kAdmin)});
        const QString msg = post(QStringLiteral("XT_RightCopy/"), r).text(u"msg");
        // Back to the administrator to count and to take the lent right away again. Both are done
        // before the two checks on the copy, so the right does not stay behind when one of them
        // fails.
        as(kAdmin);
        const int adminRowsAfter = rowCount(QStringLiteral("xt_authoritydetail"), QStringLiteral("staffid=1"));
        QCOMPARE(SrvDelete1(client, QStringLiteral("xt_authoritydetail"),
                            QStringLiteral("staffid=%1 and tablecode='0104303'").arg(kLi)),
                 QString());
        QVERIFY2(!msg.isEmpty(), "copied onto the administrator");
        QCOMPARE(adminRowsAfter, adminRows);
    }
};

// Creates a main() with an application object but without a graphical part, so the test runs
// without a display. The .moc file has to be included below because the Q_OBJECT class is defined
// in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDevserverHttp)
#include "test_devserver_http.moc"
