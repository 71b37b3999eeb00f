// Client identity, the web lookups, the update check and the updater start,
// against a local web site.
#include "core/client_identity.h"
#include "core/error_log.h"
#include "core/globals.h"
#include "core/message_capture.h"
#include "core/update_check.h"
#include "tests/support/fake_server.h"
#include "tests/support/temp_app_dir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QUrlQuery>
#include <QtTest>

#include <sodium.h>

namespace {

// Kept without a leading slash because it doubles as the key under which the fake site files
// replies and requests; init() adds the slash when it builds the full URL.
const QString InfoPath = QStringLiteral("down/upload/soft/x86/7.1/c/clt.ini");

// Decodes today's error log as UTF-16, so the unit count is half the byte count. A log that can't
// be opened reads as an empty string, which lets a test that expects no entry pass when nothing
// has been written.
QString logText()
{
    QFile f(ErrorLogFile(QDate::currentDate()));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray raw = f.readAll();
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(raw.constData()), raw.size() / 2);
}

// Succeeds when the whole of data was accepted, not just a part of it. The local QFile closes on
// return, so the bytes are flushed before the caller lets other code open or run the file.
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

} // namespace

// Qt Test calls init() and cleanup() around each data row, not just around each function, so a row
// starts with a fresh fake site, a fresh application folder and reset session fields. The code
// under test takes its settings from the global session, and the tests steer it by writing through
// EditSession() and reading results back through Session(). The signing key pair is the exception:
// it is made once and shared by the upgrader rows.
class TestIdentity : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void testIp_data();
    void testIp();
    void wanIpOfAccountIsAnEncodedQueryValue();
    void clientIpUsesTheOwnAddress();
    void clientIpWithoutAnswer();
    void unsetSiteAsksNobody();
    void failedGetIsLogged_data();
    void failedGetIsLogged();

    void updateInfo_data();
    void updateInfo();

    void fileVersion_data();
    void fileVersion();
    void adapterFingerprint();
    void machineInfo();

    void upgrader_data();
    void upgrader();

private:
    // Held by pointer so that init() can replace the server; its request list then starts empty
    // and a test can compare absolute counts.
    std::unique_ptr<FakeServer> m_site;
    std::unique_ptr<TempAppDir> m_app;
    // Raw key bytes as libsodium wrote them. upgrader() converts the public one to Base64 for the
    // session.
    QByteArray m_public;
    QByteArray m_secret;
};

void TestIdentity::initTestCase()
{
    // sodium_init() returns 0 the first time, 1 when the library is already set up and -1 on
    // failure, hence the test for >= 0. It has to come before the key generation.
    QVERIFY(sodium_init() >= 0);
    // libsodium writes through bare pointers and can't grow a QByteArray, so both buffers need
    // their full size first.
    m_public.resize(crypto_sign_PUBLICKEYBYTES);
    m_secret.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char *>(m_public.data()),
                        reinterpret_cast<unsigned char *>(m_secret.data()));
}

void TestIdentity::init()
{
    m_site = std::make_unique<FakeServer>(QStringLiteral("/"));
    QVERIFY(m_site->isListening());
    m_app = std::make_unique<TempAppDir>();
    // Set before UpdateInfoUrl, which is put together from it a few lines down.
    EditSession().OfficialUrl = m_site->rootUrl();
    EditSession().WanLookupAccount.clear();
    // Expected texts elsewhere rest on these values: softid=7 and version=7.1 in the account
    // query, the build number in the machine info, and 42 as the version that the update rows are
    // measured against.
    EditSession().SoftId = 7;
    EditSession().ClientVersion = 7.1;
    EditSession().ClientBuild = 2023111401;
    EditSession().UpdateVersionNo = 42;
    EditSession().UpdateInfoUrl = Session().OfficialUrl + QStringLiteral("/") + InfoPath;
    // Rows that expect an empty title would otherwise find the one stored by an earlier row.
    EditSession().UpdateVersion.clear();
    EditSession().UpdateTitle.clear();
    EditSession().UpdateContent.clear();
}

// Runs after a failed test as well. The site address is cleared because the server behind it is
// gone by then.
void TestIdentity::cleanup()
{
    m_site.reset();
    m_app.reset();
    EditSession().OfficialUrl.clear();
    EditSession().WanLookupAccount.clear();
}

void TestIdentity::testIp_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("testIp");
    QTest::addColumn<QString>("wanIp");
    QTest::newRow("address") << QByteArray("ip:10.1.2.3") << "10.1.2.3" << "10.1.2.3";
    QTest::newRow("text before, line end after") << QByteArray("hello ip:203.0.113.9\r\n") << "203.0.113.9"
                                                 << "203.0.113.9";
    QTest::newRow("no ip:") << QByteArray("10.1.2.3") << "" << "获取外网IP失败";
    QTest::newRow("nothing after ip:") << QByteArray("ip:") << "" << "获取外网IP失败";
}

void TestIdentity::testIp()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, testIp);
    QFETCH(QString, wanIp);
    m_site->replyAlways(QStringLiteral("testip.html"), FakeReply::body(answer, 200, "text/html"));
    // GetWanIp() asks this page because init() left WanLookupAccount empty; with an account set it
    // goes to getwanip.php instead.
    m_site->replyAlways(QStringLiteral("api/getmywanip.php"), FakeReply::body(answer, 200, "text/html"));
    QCOMPARE(GetTestIp(0), testIp);
    QCOMPARE(GetWanIp(0), wanIp);
    // value(0) yields a default entry when no request arrived, so the comparison fails cleanly
    // instead of indexing past the end.
    QCOMPARE(m_site->requests().value(0).verb, QByteArray("GET"));
}

void TestIdentity::wanIpOfAccountIsAnEncodedQueryValue()
{
    // Mixes non-ASCII text with characters that mean something in a query. Sent raw, the & would
    // cut the value after the name and "co" would become a parameter of its own.
    EditSession().WanLookupAccount = QStringLiteral("张三 & co=1+2%");
    m_site->replyAlways(QStringLiteral("api/getwanip.php"), FakeReply::body("ip:198.51.100.4", 200, "text/plain"));
    QCOMPARE(GetWanIp(0), QStringLiteral("198.51.100.4"));
    QCOMPARE(m_site->requestCount(), 1);
    const QString path = m_site->lastRequest().path;
    // Pins the order of the parameters too. accountname comes last, so whatever follows its equals
    // sign is the value.
    QVERIFY2(path.startsWith(QStringLiteral("/api/getwanip.php?type=2&softid=7&version=7.1&accountname=")),
             qPrintable(path));
    // 12 is the length of "accountname=".
    const QString value = path.mid(path.indexOf(QStringLiteral("accountname=")) + 12);
    // nothing in the value can end it or change its meaning
    QVERIFY2(!value.contains(QLatin1Char('&')) && !value.contains(QLatin1Char('='))
                 && !value.contains(QLatin1Char('+')) && !value.contains(QLatin1Char(' ')),
             qPrintable(value));
    // fromPercentEncoding() leaves a plus sign as it is, so the round trip holds only if the space
    // was sent as a percent code.
    QCOMPARE(QUrl::fromPercentEncoding(value.toLatin1()), Session().WanLookupAccount);
}

void TestIdentity::clientIpUsesTheOwnAddress()
{
    // the connection dialog's account lookup must not become this machine's address
    EditSession().WanLookupAccount = QStringLiteral("someaccount");
    // The two pages give different addresses, so asking the wrong one would show in the result as
    // well as in the request count.
    m_site->replyAlways(QStringLiteral("api/getwanip.php"), FakeReply::body("ip:198.51.100.4", 200, "text/plain"));
    m_site->replyAlways(QStringLiteral("api/getmywanip.php"), FakeReply::body("ip:203.0.113.77", 200, "text/plain"));
    const QString ip = GetClientIp();
    QCOMPARE(ip, GetLocalIp() + QStringLiteral("[203.0.113.77]"));
    QCOMPARE(m_site->requests(QStringLiteral("api/getwanip.php")).size(), 0);

    EditSession().SrvPort = 6071;
    SetClientIdentity();
    QCOMPARE(Session().ClientIp, ip + QStringLiteral(":6071"));
    QVERIFY(Session().ClientMachine.startsWith(QStringLiteral("PC@")));
}

// A failed lookup doesn't empty the result: the local address stays and the failure text takes the
// place of the outside address in the brackets.
void TestIdentity::clientIpWithoutAnswer()
{
    EditSession().OfficialUrl = FakeServer::refusedUrl(QString());
    QCOMPARE(GetClientIp(), GetLocalIp() + QStringLiteral("[获取外网IP失败]"));
}

void TestIdentity::unsetSiteAsksNobody()
{
    EditSession().OfficialUrl.clear();
    EditSession().UpdateInfoUrl = QStringLiteral("/down/upload/soft/x86/7.1/c/clt.ini"); // as made from an empty site
    QElapsedTimer t;
    t.start();
    QCOMPARE(GetTestIp(0), QString());
    QCOMPARE(GetWanIp(0), QStringLiteral("获取外网IP失败"));
    // With an account set, GetWanIp() takes its other branch, which must stay silent as well.
    EditSession().WanLookupAccount = QStringLiteral("acc");
    QCOMPARE(GetWanIp(0), QStringLiteral("获取外网IP失败"));
    QCOMPARE(CheckClientUpdate(), 0);
    QVERIFY(GetClientIp().endsWith(QStringLiteral("[获取外网IP失败]")));
    // The fake site is still running here, so a request that reached it would be counted.
    QCOMPARE(m_site->requestCount(), 0);
    QVERIFY(!QFile::exists(ErrorLogFile(QDate::currentDate())));   // not configured is no error
}

void TestIdentity::failedGetIsLogged_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("connection refused") << "refused";
    QTest::newRow("not found") << "404";
    QTest::newRow("server error page") << "500";
}

void TestIdentity::failedGetIsLogged()
{
    QFETCH(QString, kind);
    QString url = m_site->rootUrl() + QStringLiteral("/testip.html");
    if (kind == QLatin1String("refused"))
        url = FakeServer::refusedUrl(QStringLiteral("/testip.html"));
    else if (kind == QLatin1String("404"))
        m_site->reply(QStringLiteral("testip.html"), FakeReply::body("ip:1.2.3.4 not here", 404, "text/html"));
    else
        m_site->reply(QStringLiteral("testip.html"), FakeReply::html500());
    QCOMPARE(HttpGetText(url), QString());
    const QString log = logText();
    QVERIFY2(log.contains(QStringLiteral("] [W_10001] [0_-1_-1] ")), qPrintable(log));
}

// Result 2 means newer than the 42 set in init(), 1 means not newer, and 0 means no usable answer.
// So 43 gives 2, while 42 and 41 give 1. A reply without a version is quietly ignored, but a
// malformed one, or a version 43 without a title, is logged.
void TestIdentity::updateInfo_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("logged");
    QTest::addColumn<QString>("title");
    QTest::newRow("same build") << QByteArray(R"({"version":"42","title":"2023111401","content":"无"})") << 1
                                << false << "2023111401";
    // In a raw string the \n stays as two characters, which the JSON parser then turns into a line
    // break.
    QTest::newRow("newer build") << QByteArray(R"({"version":"43","title":"2023120101","content":"增加：\n优化："})")
                                 << 2 << false << "2023120101";
    QTest::newRow("older build") << QByteArray(R"({"version":"41","title":"t","content":"c"})") << 1 << false << "t";
    QTest::newRow("version as a number") << QByteArray(R"({"version":43,"title":"t","content":"c"})") << 2 << false
                                         << "t";
    // Not a raw string, because the three mark bytes need their escapes processed.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{\"version\":\"43\",\"title\":\"t\",\"content\":\"c\"}")
                                     << 2 << false << "t";
    QTest::newRow("no version text") << QByteArray(R"({"title":"t"})") << 0 << false << "";
    QTest::newRow("version abc") << QByteArray(R"({"version":"abc","title":"t","content":"c"})") << 0 << true << "";
    QTest::newRow("not JSON") << QByteArray("version = 43") << 0 << true << "";
    QTest::newRow("title missing") << QByteArray(R"({"version":"43","content":"c"})") << 0 << true << "";
}

void TestIdentity::updateInfo()
{
    QFETCH(QByteArray, body);
    QFETCH(int, result);
    QFETCH(bool, logged);
    QFETCH(QString, title);
    m_site->reply(InfoPath, FakeReply::body(body, 200, "text/plain"));
    QCOMPARE(CheckClientUpdate(), result);
    QCOMPARE(m_site->requests(InfoPath).size(), 1);
    // The title is stored for an older or equal version too; with result 0 it keeps the empty
    // value from init().
    QCOMPARE(Session().UpdateTitle, title);
    if (result == 2)
        QCOMPARE(Session().UpdateVersion, QStringLiteral("43"));
    const QString log = logText();
    QCOMPARE(log.contains(QStringLiteral("[U_10000] [0_-1_0] ")), logged);
    // W_10001 marks a failed fetch. Here the fetch worked, so bad content has to appear under
    // U_10000 alone.
    QVERIFY(!log.contains(QStringLiteral("W_10001")));
}

// The fourth part is padded to four digits, so 3 becomes 0003 while 12345 stays whole; a missing
// fourth part counts as 0000. An empty version gives "()", and text that doesn't fit the pattern
// falls back to 1.0.0.0.
void TestIdentity::fileVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("text");
    QTest::newRow("build 3") << "7.1.0.3" << "7.1.0.0003";
    QTest::newRow("long build") << "7.1.2.12345" << "7.1.2.12345";
    QTest::newRow("three parts") << "7.1.2" << "7.1.2.0000";
    QTest::newRow("no version") << "" << "()";
    QTest::newRow("not numbers") << "seven" << "1.0.0.0";
    QTest::newRow("five parts") << "1.2.3.4.5" << "1.0.0.0";
}

void TestIdentity::fileVersion()
{
    QFETCH(QString, version);
    QFETCH(QString, text);
    QCOMPARE(FileVersionText(version), text);
}

void TestIdentity::adapterFingerprint()
{
    // MD5 of "00-1A-2B-3C-4D-5E", upper case; the address itself never leaves
    const QByteArray mac("\x00\x1a\x2b\x3c\x4d\x5e", 6);
    QCOMPARE(AdapterFingerprint(mac), QStringLiteral("3542869C3B6EC293A0013A9484664E4D"));
    QCOMPARE(AdapterFingerprint(QByteArray()), QString());
    const QString own = GetMacAddress();
    // An empty result is accepted, so the test doesn't depend on the network adapters of the
    // machine; otherwise it must be the 32 hex digits of an MD5.
    QVERIFY(own.isEmpty() || QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(own).hasMatch());
}

void TestIdentity::machineInfo()
{
    QCoreApplication::setApplicationVersion(QStringLiteral("7.1.0.3"));
    const QString info = GetMachineInfo();
    const QStringList parts = info.split(QLatin1Char('@'));
    // Must stay ahead of the indexing below, as a failed QCOMPARE leaves the function. The text
    // starts with '@', which makes the first of the five parts empty.
    QCOMPARE(parts.size(), 5);
    QVERIFY(parts[0].isEmpty());
    QCOMPARE(parts[1], GetHostNameText());
    QCOMPARE(parts[2], GetMacAddress());
    QVERIFY(!parts[3].isEmpty());
    QCOMPARE(parts[4], QStringLiteral("7.1.0.0003(Build2023111401)"));
}

// Rejected stands for a program that is there but can't be verified, NotPending for no update to
// start. The results are stored as int so the enum needs no meta-type registration.
void TestIdentity::upgrader_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("result");
    QTest::newRow("signed") << "signed" << int(UpgraderStart::Started);
    QTest::newRow("tampered after signing") << "tampered" << int(UpgraderStart::Rejected);
    QTest::newRow("no signature file") << "nosig" << int(UpgraderStart::Rejected);
    QTest::newRow("signed by another key") << "otherkey" << int(UpgraderStart::Rejected);
    QTest::newRow("no key configured") << "nokey" << int(UpgraderStart::Rejected);
    QTest::newRow("update cancelled") << "cancelled" << int(UpgraderStart::NotPending);
    QTest::newRow("nothing downloaded") << "none" << int(UpgraderStart::NotPending);
}

void TestIdentity::upgrader()
{
    QFETCH(QString, kind);
    QFETCH(int, result);
    // The updater leaves a mark in its working folder when it runs.
    const QByteArray program("#!/bin/sh\necho ran > updater-ran.txt\n");
    EditSession().UpgraderPath = m_app->filePath(QStringLiteral("LxsUpgrader.exe"));
    EditSession().UpgradeCancelled = kind == QLatin1String("cancelled") ? 1 : 0;
    EditSession().UpdatePublicKey = kind == QLatin1String("nokey") ? QString() : QString::fromLatin1(m_public.toBase64());

    // Works on a copy, so the "otherkey" row can overwrite it while m_secret stays paired with
    // m_public for the other rows.
    QByteArray secret = m_secret;
    if (kind == QLatin1String("otherkey")) {
        QByteArray pk(crypto_sign_PUBLICKEYBYTES, '\0');
        crypto_sign_keypair(reinterpret_cast<unsigned char *>(pk.data()),
                            reinterpret_cast<unsigned char *>(secret.data()));
    }
    QByteArray sig(crypto_sign_BYTES, '\0');
    // Signs the untouched program; the "tampered" row changes the file afterwards. The length
    // pointer may be null because a detached signature has the fixed size crypto_sign_BYTES.
    crypto_sign_detached(reinterpret_cast<unsigned char *>(sig.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(program.constData()), quint64(program.size()),
                         reinterpret_cast<const unsigned char *>(secret.constData()));
    if (kind != QLatin1String("none")) {
        QByteArray file = program;
        // Changes the echoed word but not the name of the mark file, so a tampered updater that
        // ran would still be noticed.
        if (kind == QLatin1String("tampered"))
            file.replace("echo ran", "echo bad");
        QVERIFY(writeFile(Session().UpgraderPath, file));
        if (kind != QLatin1String("nosig"))
            QVERIFY(writeFile(UpgraderSignaturePath(), sig.toBase64()));
    }

    // Has to exist before RunUpgrader() for its messages to be caught.
    ScopedMessageCapture capture;
    QCOMPARE(int(RunUpgrader()), result);
    const QString mark = m_app->filePath(QStringLiteral("updater-ran.txt"));
    switch (UpgraderStart(result)) {
    case UpgraderStart::Started:
        // Started tells that the process was launched, not that it has finished, so the mark is
        // polled for up to 30 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(mark), 30000);
        QVERIFY(capture.messages().isEmpty());
        break;
    // A rejected updater is deleted with its signature, reported to the user once and logged, and
    // it must not have run.
    case UpgraderStart::Rejected:
        QVERIFY(!QFile::exists(Session().UpgraderPath));
        QVERIFY(!QFile::exists(UpgraderSignaturePath()));
        QCOMPARE(capture.infoTexts().size(), 1);
        QVERIFY(capture.infoTexts().first().startsWith(UpgraderRejectedText));
        QVERIFY(logText().contains(QStringLiteral("[U_10000]")));
        QVERIFY(!QFile::exists(mark));
        break;
    default:
        // Without a pending update the files are left alone: the cancelled download is still on
        // disk.
        QCOMPARE(QFile::exists(Session().UpgraderPath), kind != QLatin1String("none"));
        QVERIFY(capture.messages().isEmpty());
        QVERIFY(!QFile::exists(mark));
        break;
    }
}

QTEST_MAIN(TestIdentity)
#include "test_identity.moc"
