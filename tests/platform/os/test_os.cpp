// Data protection, updater signatures, the single-instance lock, shell open.
#include "platform/os/data_protection.h"
#include "platform/os/shell_open.h"
#include "platform/os/signature_check.h"
#include "platform/os/single_instance.h"
#include "platform/os/video_inputs.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sodium.h>
#include <sys/stat.h>

namespace {

// Both keys are kept as raw bytes. The tests turn the public key into base64 or hex where a row
// needs text, and the secret key goes to sign() as it is.
struct KeyPair {
    QByteArray publicKey;
    QByteArray secretKey;
};

// The buffers are resized first because libsodium writes straight into the memory it is given and
// checks no length. sodium_init() has to come before this, which initTestCase sees to.
KeyPair makeKeyPair()
{
    KeyPair k;
    k.publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    k.secretKey.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char *>(k.publicKey.data()),
                        reinterpret_cast<unsigned char *>(k.secretKey.data()));
    return k;
}

// Makes a detached signature: the bytes stand alone and the data is not copied in front of them.
// The length output is passed as nullptr because the buffer already has the fixed size
// crypto_sign_BYTES. secretKey must be a full key, as libsodium gets a bare pointer without a
// size.
QByteArray sign(const QByteArray &data, const QByteArray &secretKey)
{
    QByteArray sig(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char *>(sig.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(data.constData()), quint64(data.size()),
                         reinterpret_cast<const unsigned char *>(secretKey.constData()));
    return sig;
}

// Opening with WriteOnly empties a file that is already there. The folder must exist, since QFile
// does not create one. The file is closed when f goes out of scope, so callers can read it right
// after the call.
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Gives the permission bits alone: a regular file reported as 0100600 comes back as 0600. A failed
// stat gives -1, which matches no mode, so the comparison in the test fails instead of passing by
// chance.
int modeOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

} // namespace

// QtTest calls initTestCase first and then the other slots in the order they are declared. A slot
// ending in _data runs right before its namesake and supplies its rows. All tests work on one
// object, so they share m_dir and m_keys, and those that need a key file each use a subfolder of
// their own.
class TestOs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void protectRoundTrip_data();
    void protectRoundTrip();
    void keyFileIsPrivate();
    void sealedTextsDifferEachTime();
    void unprotectFailures_data();
    void unprotectFailures();
    void legacyPlainValue();

    void signature_data();
    void signature();
    void signatureOfFile();

    void singleInstance();

    void webAddresses_data();
    void webAddresses();
    void localFiles();

    void videoInputsWithoutInputs_data();
    void videoInputsWithoutInputs();

private:
    // The folder and its contents are deleted together with the test object. Paths made from it
    // are just names until something creates them.
    QTemporaryDir m_dir;
    // Filled once in initTestCase and read by signature_data and signatureOfFile.
    KeyPair m_keys;
};

void TestOs::initTestCase()
{
    // sodium_init() returns 0 on the first call, 1 when it was already done and -1 on failure,
    // hence the comparison with zero. It must precede makeKeyPair() below.
    QVERIFY(sodium_init() >= 0);
    QVERIFY(m_dir.isValid());
    m_keys = makeKeyPair();
}

void TestOs::protectRoundTrip_data()
{
    QTest::addColumn<QString>("plain");
    QTest::newRow("ascii") << "secret-123";
    QTest::newRow("chinese") << "密码：合同管理";
    QTest::newRow("quotes and separators") << "a'b\"c=d;e\r\nf";
    QTest::newRow("long") << QString(5000, QLatin1Char('x'));
    // Plain text that begins like a sealed value must still be sealed and come back whole, not be
    // passed through as if it were sealed already.
    QTest::newRow("looks like the prefix") << "DP1:not sealed";
}

// Nothing here creates the folder "rt", so protect() has to make it along with the key. All rows
// use the same path: the first one creates the key and the later ones work with the stored one.
void TestOs::protectRoundTrip()
{
    QFETCH(QString, plain);
    const DataProtection dp(m_dir.filePath(QStringLiteral("rt/data.key")));
    QString sealed, error;
    QVERIFY2(dp.protect(plain, &sealed, &error), qPrintable(error));
    QVERIFY(DataProtection::isProtected(sealed));
    // This needs a plain text that is not empty, since every string contains the empty one. A row
    // with an empty text would fail here.
    QVERIFY(!sealed.contains(plain));
    const auto back = dp.unprotect(sealed);
    QVERIFY2(back.ok, qPrintable(back.error));
    QVERIFY(!back.legacyPlain);
    QCOMPARE(back.text, plain);
}

// The key and its folder come into being with the first protect() call. The modes are read with
// stat, so the test sees what is on disk and not what the class reports.
void TestOs::keyFileIsPrivate()
{
    const QString key = m_dir.filePath(QStringLiteral("private/sub/data.key"));
    const DataProtection dp(key);
    QString sealed;
    QVERIFY(dp.protect(QStringLiteral("x"), &sealed));
    QCOMPARE(modeOf(key), 0600);
    QCOMPARE(modeOf(QFileInfo(key).absolutePath()), 0700);
    // The size equals the bare key length, so the file holds no header, encoding or line break.
    QCOMPARE(QFileInfo(key).size(), qint64(crypto_secretbox_KEYBYTES));
    // the key stays the same for later values
    const QByteArray before = [&] { QFile f(key); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    // A second call must load the stored key. If it wrote a new one, texts sealed earlier could no
    // longer be opened.
    QVERIFY(dp.protect(QStringLiteral("y"), &sealed));
    QFile f(key);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

void TestOs::sealedTextsDifferEachTime()
{
    // a fresh nonce per value: equal secrets must not give equal texts
    const DataProtection dp(m_dir.filePath(QStringLiteral("nonce/data.key")));
    QString a, b;
    // Both calls use the same object, key file and text, so a difference in the results cannot
    // come from any of these.
    QVERIFY(dp.protect(QStringLiteral("same"), &a));
    QVERIFY(dp.protect(QStringLiteral("same"), &b));
    QVERIFY(a != b);
}

// The damage word does two jobs: it selects the branch in unprotectFailures and forms the row's
// folder name, such as fail_flip. A new word without a branch of its own would fall into the last
// else and be tested as garbage.
void TestOs::unprotectFailures_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("other user's key file") << "otherkey";
    QTest::newRow("key file missing") << "nokey";
    QTest::newRow("key file cut short") << "shortkey";
    QTest::newRow("one byte changed") << "flip";
    QTest::newRow("cut short") << "truncate";
    QTest::newRow("not base64") << "garbage";
}

// Each row starts from a value sealed properly, then spoils one thing: the key path or the sealed
// text. The checks at the end are the same for all rows, so a failure has the same form whatever
// its cause.
void TestOs::unprotectFailures()
{
    QFETCH(QString, damage);
    const QString dir = m_dir.filePath(QStringLiteral("fail_") + damage);
    const QString keyFile = dir + QStringLiteral("/data.key");
    const DataProtection dp(keyFile);
    QString sealed;
    QVERIFY(dp.protect(QStringLiteral("remembered password"), &sealed));

    QString keyToUse = keyFile;
    if (damage == QLatin1String("otherkey")) {
        keyToUse = dir + QStringLiteral("/other.key");
        QString unused;
        // The sealed value is thrown away. The call is made for its side effect, a complete key
        // file that differs from the first one.
        QVERIFY(DataProtection(keyToUse).protect(QStringLiteral("z"), &unused));
    } else if (damage == QLatin1String("nokey")) {
        keyToUse = dir + QStringLiteral("/missing.key");
    } else if (damage == QLatin1String("shortkey")) {
        keyToUse = dir + QStringLiteral("/short.key");
        // 16 bytes where a key has crypto_secretbox_KEYBYTES, which is 32. The folder is there
        // already because protect() made it for data.key.
        QVERIFY(writeFile(keyToUse, QByteArray(16, 'k')));
    } else if (damage == QLatin1String("flip")) {
        // mid(4) drops the prefix "DP1:" so that just the base64 part is decoded.
        QByteArray raw = QByteArray::fromBase64(sealed.mid(4).toLatin1());
        // Flips the lowest bit of the last byte, for example 0x41 to 0x40. The result is encoded
        // again as proper base64, so the refusal has to come from checking the content and not
        // from decoding.
        raw[raw.size() - 1] = char(raw[raw.size() - 1] ^ 1);
        sealed = QStringLiteral("DP1:") + QString::fromLatin1(raw.toBase64());
    } else if (damage == QLatin1String("truncate")) {
        // Keeps the prefix and 8 base64 characters, which is 6 bytes of data. With the prefix gone
        // the text would count as an old plain value and be accepted.
        sealed = sealed.left(12);
    } else {
        // The prefix stays for the same reason. By default Qt's base64 decoder skips characters it
        // does not know, so the letters in between could still decode to a few bytes; these must
        // be refused too.
        sealed = QStringLiteral("DP1:@@@@not base64@@@@");
    }

    // Uses a new object instead of dp, so nothing dp may hold from sealing can hide the damaged or
    // missing key.
    const auto r = DataProtection(keyToUse).unprotect(sealed);
    QVERIFY(!r.ok);
    QVERIFY(r.text.isEmpty());
    QVERIFY(!r.error.isEmpty());
    // reading never makes a key
    if (damage == QLatin1String("nokey"))
        QVERIFY(!QFile::exists(keyToUse));
}

void TestOs::legacyPlainValue()
{
    const QString keyFile = m_dir.filePath(QStringLiteral("legacy/data.key"));
    const DataProtection dp(keyFile);
    // an old settings file holds the password as it was typed
    const auto old = dp.unprotect(QStringLiteral("old-plain-pw"));
    // No protect() call has used this path yet, so an old value has to be readable without a key
    // file.
    QVERIFY(old.ok);
    QVERIFY(old.legacyPlain);
    QCOMPARE(old.text, QStringLiteral("old-plain-pw"));
    // the caller writes it back protected, and reads it back the same
    QString sealed;
    // This first protect() on the path creates the key. From here on the value carries the prefix,
    // and legacyPlain turns false.
    QVERIFY(dp.protect(old.text, &sealed));
    const auto migrated = dp.unprotect(sealed);
    QVERIFY(migrated.ok);
    QVERIFY(!migrated.legacyPlain);
    QCOMPARE(migrated.text, QStringLiteral("old-plain-pw"));

    // A value never set is a success with empty text. It is not flagged as legacy, so a caller
    // that rewrites flagged values leaves it alone.
    const auto empty = dp.unprotect(QString());
    QVERIFY(empty.ok);
    QVERIFY(!empty.legacyPlain);
    QVERIFY(empty.text.isEmpty());
}

// The rows depend on m_keys, which initTestCase has filled by the time this runs. The first four
// rows vary the encoding of signature and key, the others each spoil the data, the signature or
// the key.
void TestOs::signature_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("sigFile");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("valid");

    const QByteArray program("#!/bin/sh\necho updater\n");
    const QByteArray sig = sign(program, m_keys.secretKey);
    const QString keyB64 = QString::fromLatin1(m_keys.publicKey.toBase64());
    const QString keyHex = QString::fromLatin1(m_keys.publicKey.toHex());
    const KeyPair other = makeKeyPair();
    QByteArray tampered = program;
    // Changes the b of "/bin" and leaves the length as it was. QByteArray detaches on write, so
    // program itself stays intact for the other rows.
    tampered[3] = 'X';

    QTest::newRow("raw signature, base64 key") << program << sig << keyB64 << true;
    // The line break stands for a signature stored as a text file, where an editor or tool ends
    // the line.
    QTest::newRow("base64 signature, hex key") << program << sig.toBase64() + "\n" << keyHex << true;
    QTest::newRow("upper-case hex key") << program << sig << keyHex.toUpper() << true;
    QTest::newRow("key with blanks around") << program << sig << QStringLiteral("  ") + keyB64 + "\n" << true;
    QTest::newRow("tampered program") << tampered << sig << keyB64 << false;
    QTest::newRow("program with a byte appended") << program + "x" << sig << keyB64 << false;
    // The signature itself is sound, but it belongs to another key pair, so the configured key has
    // to decide.
    QTest::newRow("signed by someone else") << program << sign(program, other.secretKey) << keyB64 << false;
    QTest::newRow("no signature") << program << QByteArray() << keyB64 << false;
    // A raw signature has 64 bytes, so this one is a single byte short.
    QTest::newRow("signature cut short") << program << sig.left(63) << keyB64 << false;
    // A missing key must count as a failure, not as permission to leave out the check.
    QTest::newRow("no key configured") << program << sig << QString() << false;
    // 62 hex digits are well formed but give 31 bytes, one fewer than a public key has.
    QTest::newRow("key of wrong length") << program << sig << keyHex.left(62) << false;
}

void TestOs::signature()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, sigFile);
    QFETCH(QString, key);
    QFETCH(bool, valid);
    const auto r = SignatureCheck::verifyData(data, sigFile, key);
    QCOMPARE(r.ok, valid);
    // Ties the message to the result both ways: no error text on success, and some text on each
    // failure.
    QCOMPARE(r.error.isEmpty(), valid);
}

void TestOs::signatureOfFile()
{
    const QString file = m_dir.filePath(QStringLiteral("LxsUpgrader.exe"));
    // The length is given because the text holds a zero byte, at which a plain C string would end.
    // The visible part has 6 + 2 + 7 = 15 bytes, and the literal's closing zero makes 16.
    const QByteArray program("binary\x00\x01payload", 16);
    QVERIFY(writeFile(file, program));
    const QString key = QString::fromLatin1(m_keys.publicKey.toBase64());

    QByteArray verified;
    QVERIFY(!SignatureCheck::verifyFile(file, key, &verified).ok);   // no .sig yet
    QVERIFY(verified.isEmpty());

    // The path comes from signaturePath() so that the test writes to the place it names and does
    // not repeat the naming rule.
    QVERIFY(writeFile(SignatureCheck::signaturePath(file), sign(program, m_keys.secretKey)));
    QVERIFY(SignatureCheck::verifyFile(file, key, &verified).ok);
    // The caller gets the very bytes that were checked, so it need not read the file a second
    // time, when it might have changed.
    QCOMPARE(verified, program);

    QVERIFY(!SignatureCheck::verifyFile(m_dir.filePath(QStringLiteral("absent.exe")), key).ok);
}

void TestOs::singleInstance()
{
    // each run gets its own runtime folder, so parallel tests do not meet
    QTemporaryDir runtime;
    // Owner access alone, mode 0700, is what the XDG rules ask of a runtime folder.
    QVERIFY(QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                      | QFileDevice::ExeOwner));
    // Must be set before the first lockFilePath() or tryLock() call, as the checks below expect
    // the lock files in this folder.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));

    const QString title = QStringLiteral("岚序合同管理软件客户端7.1");
    QVERIFY(SingleInstance::lockFilePath(title).startsWith(runtime.path() + QLatin1Char('/')));
    // a title with a separator still names a file inside the folder
    QCOMPARE(QFileInfo(SingleInstance::lockFilePath(QStringLiteral("../a/b"))).absolutePath(), runtime.path());

    SingleInstance first;
    QVERIFY(first.tryLock(title));
    {
        SingleInstance second;
        // The rival lives in the same process, so the lock must belong to the object. POSIX record
        // locks belong to the process and would let this second attempt through.
        QVERIFY(!second.tryLock(title));
        QVERIFY(!second.isLocked());
        SingleInstance otherTitle;
        // Another title has its own lock and does not wait for the first one.
        QVERIFY(otherTitle.tryLock(title + QStringLiteral("x")));
    }
    // Gives up the lock while the object still exists, so the next attempt shows the effect of
    // release() and not of the destructor.
    first.release();
    SingleInstance third;
    QVERIFY(third.tryLock(title));
    {
        // the lock ends with its holder
        SingleInstance fourth;
        QVERIFY(!fourth.tryLock(title));
    }
}

// The second column tells whether the address may reach the opener. Just http and https with a
// host are expected to pass.
void TestOs::webAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opened");
    QTest::newRow("http") << "http://example.com/down" << true;
    QTest::newRow("https") << "https://example.com/a?b=c" << true;
    QTest::newRow("upper-case scheme") << "HTTPS://example.com/" << true;
    QTest::newRow("local file") << "file:///etc/passwd" << false;
    QTest::newRow("bare program name") << "calc.exe" << false;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    QTest::newRow("ftp") << "ftp://example.com/x" << false;
    // The scheme is allowed, but there is nothing to connect to, so testing the scheme alone would
    // not be enough.
    QTest::newRow("no host") << "http://" << false;
    QTest::newRow("empty") << "" << false;
}

void TestOs::webAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, opened);
    QList<QUrl> seen;
    // Puts a recorder in place of the real opener, so no browser starts. It answers true as if the
    // address had been opened, and it refers to the local list seen, so it must be taken out again
    // before this function ends.
    const UrlOpener previous = SetUrlOpener([&](const QUrl &u) { seen << u; return true; });
    QCOMPARE(OpenWebAddress(address), opened);
    SetUrlOpener(previous);
    // Counts the calls as well as the result: a refused address must not get as far as the opener.
    QCOMPARE(seen.size(), opened ? 1 : 0);
    if (opened)
        QCOMPARE(seen[0].host(), QStringLiteral("example.com"));
}

void TestOs::localFiles()
{
    const QString file = m_dir.filePath(QStringLiteral("使用说明.doc"));
    QVERIFY(writeFile(file, "doc"));
    QList<QUrl> seen;
    const UrlOpener previous = SetUrlOpener([&](const QUrl &u) { seen << u; return true; });
    QVERIFY(OpenLocalFile(file));
    // The missing file must be refused before the opener is asked, which is why a single entry is
    // expected below.
    QVERIFY(!OpenLocalFile(m_dir.filePath(QStringLiteral("absent.doc"))));
    SetUrlOpener(previous);
    QCOMPARE(seen.size(), 1);
    QVERIFY(seen[0].isLocalFile());
    // Comparing the path after its way through a URL shows that the Chinese file name survives the
    // encoding.
    QCOMPARE(seen[0].toLocalFile(), QFileInfo(file).absoluteFilePath());
}

// A camera id that names no V4L2 node, a node that is gone and a node that
// is no capture device: no inputs, a reason, and no input can be set.
void TestOs::videoInputsWithoutInputs_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no id") << QString() << QStringLiteral("摄像头没有视频设备节点");
    QTest::newRow("not a node") << QStringLiteral("usb-0000:00:14.0-1") << QStringLiteral("摄像头没有视频设备节点");
    // Just the start of the message is compared, the path and a colon. The rest is left open.
    QTest::newRow("node gone") << QStringLiteral("/dev/video-gone-7") << QStringLiteral("/dev/video-gone-7：");
    QTest::newRow("no capture device") << QStringLiteral("/dev/null") << QString();
}

void TestOs::videoInputsWithoutInputs()
{
    QFETCH(QString, id);
    QFETCH(QString, reason);
    const std::unique_ptr<VideoInputControl> control = CreateVideoInputControl();
    const VideoInputList list = control->inputs(id);
    QVERIFY(list.names.isEmpty());
    // Index 0 would be a real input, so -1 stands for none.
    QCOMPARE(list.current, -1);
    QVERIFY(!list.error.isEmpty());
    QVERIFY2(list.error.startsWith(reason), qPrintable(list.error));
    QString error;
    QVERIFY(!control->select(id, 0, &error));
    QVERIFY(!error.isEmpty());
}

// These tests need no windows, so they run under a QCoreApplication and without a display.
QTEST_GUILESS_MAIN(TestOs)
#include "test_os.moc"
