// The update dialog against a local fake update site: the check and what it
// shows, the download with its signature check, cancel mid-transfer (the
// dialog freed while the transfer still runs), the start-up mode that
// downloads and starts the updater by itself; and the update log viewer.
#include "settings_fixture.h"

#include "core/startup.h"
#include "core/update_check.h"
#include "platform/os/shell_open.h"
#include "forms/link_text_view.h"
#include "shell/main_window.h"
#include "shell/settings_windows.h"
#include "shell/update_dialog.h"
#include "shell/update_download.h"
#include "shell/update_log_viewer.h"
#include "tests/support/fake_server.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <sodium.h>

namespace {

// These paths are relative to the fake site's root. The same constants build the session's URLs in
// prepareSite and register the replies in each case, so the two sides cannot drift apart.
const QString InfoPath = QStringLiteral("c/clt.ini");
const QString ExePath = QStringLiteral("c/cltupdate.exe");
const QString SigPath = QStringLiteral("c/cltupdate.exe.sig");

// The script stands in for the updater. It writes updater-ran.txt into its working directory, so
// finding that file in fx.app shows both that it was started and in which folder.
const QByteArray Program("#!/bin/sh\necho ran > updater-ran.txt\n");

// The doubled backslashes leave a JSON \n escape in the text, which becomes a line break when the
// JSON is parsed. Neither argument is escaped, so they must not contain quotes or backslashes.
QByteArray updateInfo(const QString &version, const QString &title)
{
    return QStringLiteral("{\"version\":\"%1\",\"title\":\"%2\",\"content\":\"增加：\\n1. 合同目录按部门筛选\\n"
                          "修正：\\n1. 打印预览的页边距\\n2024-01-01 正式版发布！\"}")
        .arg(version, title)
        .toUtf8();
}

// Truncates an existing file and reports success only if it opened and took all the bytes. The
// file is closed when f goes out of scope, so the caller can read it straight away.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The position must lie inside the text: setPosition ignores a value past the end and leaves the
// cursor at 0, so the answer would then describe the start of the document.
bool isBold(QTextDocument *doc, int position)
{
    QTextCursor c(doc);
    c.setPosition(position + 1); // the format of the character before the cursor
    return c.charFormat().fontWeight() == QFont::Bold;
}

// Text without a colour of its own yields the default brush's black, so comparing such text with
// green or red reports a difference.
QColor colourAt(QTextDocument *doc, int position)
{
    QTextCursor c(doc);
    c.setPosition(position + 1);
    return c.charFormat().foreground().color();
}

// Sees every window as it is shown.
class ShowWatcher : public QObject {
public:
    // A filter on the application object sees the events of the widgets in the GUI thread,
    // including dialogs created deep inside the code under test. The callback runs synchronously,
    // before the widget handles its own show event.
    explicit ShowWatcher(std::function<void(QWidget *)> seen) : m_seen(std::move(seen)) { qApp->installEventFilter(this); }
    ~ShowWatcher() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // Window objects that are not widgets get Show events too, so the type is checked before
        // the cast.
        if (e->type() == QEvent::Show && o->isWidgetType())
            m_seen(static_cast<QWidget *>(o));
        // The event is passed on, because returning true would keep the widget from handling it.
        return false;
    }

private:
    std::function<void(QWidget *)> m_seen;
};

} // namespace

// Qt Test runs the private slots in the order declared, with initTestCase first and each _data
// slot feeding its namesake. Every case builds its own fixture and fake site where it needs them;
// the key pair is made once and shared, while Session() is global and carries over what a case
// does not put back.
class TestUpdateDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void progressText_data();
    void progressText();
    void releaseNotesMarks_data();
    void releaseNotesMarks();
    void checkResult_data();
    void checkResult();
    void failedCheckChecksAgain();
    void download_data();
    void download();
    void cancelMidTransferFreesTheDialog();
    void startupModeDownloadsAndStartsTheUpdater();
    void ribbonModeHandsOverThroughTheMainWindow();
    void reconnectionToANewerServerUpdatesOnceThroughTheExit();
    void updateLogColours();
    void updateLogMissingOrShort();
    void stagedFolderHoldsTheUpdateLog();

private:
    // The fake site with the information and a signed (or not) program.
    void prepareSite(FakeServer &site, SettingsFixture &fx);
    QByteArray sign(const QByteArray &data, bool otherKey = false) const;

    // Raw key bytes. prepareSite publishes the public half to the session in base64, and sign()
    // uses the secret half.
    QByteArray m_public;
    QByteArray m_secret;
};

void TestUpdateDialog::initTestCase()
{
    // sodium_init returns 1 when the library is already initialised, which is no failure, so only
    // a negative value is refused.
    QVERIFY(sodium_init() >= 0);
    // libsodium writes a fixed number of bytes through bare pointers, so both arrays must have
    // their full size before the call.
    m_public.resize(crypto_sign_PUBLICKEYBYTES);
    m_secret.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char *>(m_public.data()),
                        reinterpret_cast<unsigned char *>(m_secret.data()));
}

// Returns the detached signature in base64, the form in which the cases serve it. With otherKey
// the signature is well formed but does not match the public key in the session.
QByteArray TestUpdateDialog::sign(const QByteArray &data, bool otherKey) const
{
    // A copy is overwritten for the other key: data() detaches it, so m_secret keeps the real key
    // for later cases.
    QByteArray secret = m_secret;
    if (otherKey) {
        QByteArray pk(crypto_sign_PUBLICKEYBYTES, '\0');
        crypto_sign_keypair(reinterpret_cast<unsigned char *>(pk.data()),
                            reinterpret_cast<unsigned char *>(secret.data()));
    }
    QByteArray sig(crypto_sign_BYTES, '\0');
    // The length output can be null because a detached signature has the fixed size
    // crypto_sign_BYTES.
    crypto_sign_detached(reinterpret_cast<unsigned char *>(sig.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(data.constData()), quint64(data.size()),
                         reinterpret_cast<const unsigned char *>(secret.constData()));
    return sig.toBase64();
}

// Points the session at the fake site and the fixture's folder. It registers no replies, so each
// case adds its own, and it must run before a dialog is created and shown.
void TestUpdateDialog::prepareSite(FakeServer &site, SettingsFixture &fx)
{
    QVERIFY(site.isListening());
    EditSession().UpdateInfoUrl = site.rootUrl() + u'/' + InfoPath;
    EditSession().UpdateExeUrl = site.rootUrl() + u'/' + ExePath;
    EditSession().UpgraderPath = fx.app.filePath(QStringLiteral("LxsUpgrader.exe"));
    EditSession().UpdatePublicKey = QString::fromLatin1(m_public.toBase64());
    // The baseline for the check: with 42 here, updateInfo("43", ...) counts as a newer build and
    // updateInfo("42", ...) as up to date.
    EditSession().UpdateVersionNo = 42;
    EditSession().OfficialUrl = QStringLiteral("https://www.example.com");
}

void TestUpdateDialog::progressText_data()
{
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<QString>("text");
    // 2621440 bytes are 2560 KiB, and over 2000 ms that makes 1280K/s; 5242880 bytes are the 5120K
    // total.
    QTest::newRow("half after two seconds") << qint64(2621440) << qint64(5242880) << qint64(2000)
                                            << "1280K/s[2560K/5120K]";
    // Zero elapsed time must not lead to a division; the speed is shown as 0.
    QTest::newRow("no time elapsed yet") << qint64(4096) << qint64(8192) << qint64(0) << "0K/s[4K/8K]";
    // A total of -1 means the size is unknown, and the received amount is shown in its place:
    // 10240 bytes give 10K on both sides.
    QTest::newRow("unknown total") << qint64(10240) << qint64(-1) << qint64(1000) << "10K/s[10K/10K]";
    // Amounts are cut down, not rounded: 1023 bytes show as 0K. The speed is 0 as well, although
    // 1000 bytes in 5 ms would come to 195K/s if it were worked out from the bytes.
    QTest::newRow("less than a KiB") << qint64(1000) << qint64(1023) << qint64(5) << "0K/s[0K/0K]";
}

void TestUpdateDialog::progressText()
{
    QFETCH(qint64, received);
    QFETCH(qint64, total);
    QFETCH(qint64, elapsed);
    QFETCH(QString, text);
    QCOMPARE(DownloadProgressText(received, total, elapsed), text);
}

void TestUpdateDialog::releaseNotesMarks_data()
{
    QTest::addColumn<bool>("links");
    QTest::newRow("plain text box") << false;
    QTest::newRow("text box with links") << true;
}

void TestUpdateDialog::releaseNotesMarks()
{
    QFETCH(bool, links);
    // Both kinds of box must give the same marks, so the link handling may not disturb the bold
    // ranges or the text.
    std::unique_ptr<QTextBrowser> box(links ? new LinkTextView : new QTextBrowser);
    QTextBrowser &view = *box;
    // The text mixes lines that get marked with near misses: "1. 增加：" contains a heading word but
    // does not start with it, and the ordinary line and the link line stay plain.
    const QString notes = QStringLiteral("2024-01-01 正式版发布！\n增加：\n1. 增加：导出\n未知\n优化：\n普通一行\n详见 https://www.example.com/notes");
    TFrm_PC_UpdateVer::SetReleaseNotes(&view, notes);
    QTextDocument *doc = view.document();
    // Marking changes formats only. The positions taken from notes below are valid in the document
    // because the texts are equal.
    QCOMPARE(doc->toPlainText(), notes);
    // the date line: its first 6 characters
    for (int i = 0; i < 6; ++i)
        QVERIFY2(isBold(doc, i), qPrintable(QString::number(i)));
    // The bold part of the date line ends inside the date: "2024-0" is bold and the following "1"
    // is not.
    QVERIFY(!isBold(doc, 6));
    const int add = int(notes.indexOf(QStringLiteral("增加：\n")));
    QVERIFY(isBold(doc, add) && isBold(doc, add + 2));
    QVERIFY(!isBold(doc, int(notes.indexOf(QStringLiteral("1. 增加")))));
    QVERIFY(isBold(doc, int(notes.indexOf(QStringLiteral("未知")))));
    QVERIFY(isBold(doc, int(notes.indexOf(QStringLiteral("优化：")))));
    QVERIFY(!isBold(doc, int(notes.indexOf(QStringLiteral("普通")))));
    for (int i = 6; i < notes.indexOf(u'\n'); ++i)
        QVERIFY2(!isBold(doc, i), qPrintable(QString::number(i)));
    // Formatting moves a cursor through the text; the view's own cursor has to end at the start so
    // that the notes open at the top.
    QCOMPARE(view.textCursor().position(), 0);
}

void TestUpdateDialog::checkResult_data()
{
    // The result column holds 0 for a failed check, 1 for up to date and 2 for a newer build. A
    // failed check turns the button into a new check and keeps it enabled, while an up-to-date
    // client gets a disabled upgrade button.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("info");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QString>("newVer");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("enabled");
    const QString found = QStringLiteral("    发现新版本，请您及时升级......");
    const QString latest = QStringLiteral("    当前已经是最新版本！");
    const QString failed = QStringLiteral("    网络错误或更新文件不存在！");
    QTest::newRow("newer build") << 1 << updateInfo("43", "2024010101") << 200 << 2 << found
                                 << "最新版本：V7.1(Build2024010101)" << "立即升级(&U)" << true;
    QTest::newRow("up to date") << 1 << updateInfo("42", "2023111401") << 200 << 1 << latest
                                << "最新版本：V7.1(Build2023111401)" << "立即升级(&U)" << false;
    QTest::newRow("no information") << 1 << QByteArray("not found") << 404 << 0 << failed << "最新版本：未知"
                                    << "立即检测(&U)" << true;
    // A reply with status 200 but broken JSON must end exactly like a missing file, with no
    // half-read version shown.
    QTest::newRow("unreadable information") << 1 << QByteArray("{\"version\": oops") << 200 << 0 << failed
                                            << "最新版本：未知" << "立即检测(&U)" << true;
    QTest::newRow("up to date, start-up mode") << 2 << updateInfo("42", "2023111401") << 200 << 1 << latest
                                               << "最新版本：V7.1(Build2023111401)" << "立即升级(&U)" << false;
}

void TestUpdateDialog::checkResult()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, info);
    QFETCH(int, status);
    QFETCH(int, result);
    QFETCH(QString, msg);
    QFETCH(QString, newVer);
    QFETCH(QString, button);
    QFETCH(bool, enabled);

    SettingsFixture fx;
    FakeServer site(QStringLiteral("/"));
    prepareSite(site, fx);
    site.replyAlways(InfoPath, FakeReply::body(info, status, "text/plain"));

    QWidget owner;
    // The mode has to be set before the dialog is constructed, because the constructor uses it to
    // decide about the parent: in mode 2 the dialog ignores the owner it is given and becomes a
    // top-level window.
    EditSession().UpdateMode = mode;
    TFrm_PC_UpdateVer dlg(&owner);
    QCOMPARE(dlg.parentWidget() == nullptr, mode == 2);
    // The flag starts as 1, cancelled, so a dialog that is merely opened and closed leaves no
    // update pending. Starting a download sets it to 0.
    QCOMPARE(Session().UpgradeCancelled, 1);
    QCOMPARE(dlg.size(), QSize(394, 481));
    // QFAIL leaves only the lambda, but it still records the failure for the running case.
    dlg.HandOver = [](int) { QFAIL("nothing is handed over"); };
    dlg.show();
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isChecking(), 20000);
    QCOMPARE(dlg.CheckResult, result);
    QCOMPARE(dlg.LB_Msg()->text(), msg);
    QCOMPARE(dlg.LB_NewVer()->text(), newVer);
    QCOMPARE(dlg.LB_OldVer()->text(), QStringLiteral("当前版本：V7.1(Build2023111401)"));
    QCOMPARE(dlg.BitBtn1()->text(), button);
    QCOMPARE(dlg.BitBtn1()->isEnabled(), enabled);
    if (result == 0) {
        // Without usable information the dialog falls back to the installed build's title and "未知"
        // as the content.
        QCOMPARE(dlg.LB_Title()->text(), QStringLiteral("2023111401升级内容："));
        QCOMPARE(dlg.LB_Content()->toPlainText(), QStringLiteral("未知"));
    } else {
        QVERIFY(dlg.LB_Content()->toPlainText().startsWith(QStringLiteral("增加：")));
    }
    QVERIFY(dlg.isEnabled());
    QVERIFY(!dlg.isDownloading());
    // The check alone must not fetch the program, whichever mode and result the row has.
    QVERIFY(site.requests(ExePath).isEmpty());
    QCOMPARE(dlg.LB_OfficialURL()->text(), Session().OfficialUrl);
}

void TestUpdateDialog::failedCheckChecksAgain()
{
    SettingsFixture fx;
    FakeServer site(QStringLiteral("/"));
    prepareSite(site, fx);
    // Two single replies, used in order: the first check gets the 404 and the second finds build
    // 43.
    site.reply(InfoPath, FakeReply::body("gone", 404, "text/plain"));
    site.reply(InfoPath, FakeReply::body(updateInfo("43", "2024010101"), 200, "text/plain"));

    EditSession().UpdateMode = 1;
    TFrm_PC_UpdateVer dlg;
    dlg.show();
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isChecking(), 20000);
    QCOMPARE(dlg.CheckResult, 0);
    QCOMPARE(dlg.BitBtn1()->text(), QStringLiteral("立即检测(&U)"));
    QTest::mouseClick(dlg.BitBtn1(), Qt::LeftButton);
    // Waiting for the result as well as for the end of the check keeps the wait from passing on
    // the state left by the first check.
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isChecking() && dlg.CheckResult == 2, 20000);
    QCOMPARE(site.requests(InfoPath).size(), 2);
    QCOMPARE(dlg.BitBtn1()->text(), QStringLiteral("立即升级(&U)"));
    // After a failed check the click repeats the check and nothing more; a download would need a
    // further click.
    QVERIFY(site.requests(ExePath).isEmpty());
}

void TestUpdateDialog::download_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");   // empty: saved and handed over
    QTest::newRow("signed updater") << "signed" << "";
    // Altered content and a foreign key end in the same rejection text, whereas a file that cannot
    // be fetched, program or signature, counts as a network error.
    QTest::newRow("tampered updater") << "tampered" << UpgraderRejectedText;
    QTest::newRow("signed by another key") << "otherkey" << UpgraderRejectedText;
    QTest::newRow("no signature on the site") << "nosig" << UpdateNetworkErrorText;
    QTest::newRow("no updater on the site") << "noexe" << UpdateNetworkErrorText;
    QTest::newRow("empty updater") << "empty" << NoUpdateFileText;
}

void TestUpdateDialog::download()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);

    SettingsFixture fx;
    FakeServer site(QStringLiteral("/"));
    prepareSite(site, fx);
    site.replyAlways(InfoPath, FakeReply::body(updateInfo("43", "2024010101"), 200, "text/plain"));
    QByteArray served = Program;
    // Both strings are eight characters long, so the served file has the same size as the signed
    // one and only the signature can tell them apart.
    if (kind == u"tampered")
        served.replace("echo ran", "rm -rf ~");
    if (kind == u"empty")
        served.clear();
    if (kind == u"noexe")
        site.replyAlways(ExePath, FakeReply::body("missing", 404, "text/plain"));
    else
        site.replyAlways(ExePath, FakeReply::body(served, 200, "application/octet-stream").inPieces(4, 20));
    if (kind == u"nosig")
        site.replyAlways(SigPath, FakeReply::body("missing", 404, "text/plain"));
    else
        site.replyAlways(SigPath, FakeReply::body(sign(Program, kind == u"otherkey"), 200, "text/plain"));
    // an updater left from an earlier attempt never survives a download
    QVERIFY(writeFile(Session().UpgraderPath, "old updater"));

    EditSession().UpdateMode = 1;
    TFrm_PC_UpdateVer dlg;
    QList<int> handedOver;
    // Recording the mode instead of handing over keeps the downloaded file in place, so its bytes
    // can be compared below.
    dlg.HandOver = [&handedOver](int mode) { handedOver << mode; };
    dlg.show();
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isChecking() && dlg.CheckResult == 2, 20000);
    // The spy must exist before the click, or an early end of the download could go unnoticed.
    QSignalSpy ended(&dlg, &TFrm_PC_UpdateVer::downloadEnded);
    QTest::mouseClick(dlg.BitBtn1(), Qt::LeftButton);
    // These states are checked without returning to the event loop, so the click handler itself
    // has to set them. That leaves no moment in which a second click could start another download.
    QVERIFY(dlg.isDownloading());
    QCOMPARE(Session().UpgradeCancelled, 0);
    QCOMPARE(dlg.BitBtn1()->text(), QStringLiteral("正在下载(&U)"));
    QVERIFY(!dlg.BitBtn1()->isEnabled());
    QVERIFY(!dlg.PB_Progress()->isHidden());
    QVERIFY(ended.wait(20000));
    QVERIFY(!dlg.isDownloading());

    if (kind != u"noexe") {
        const FakeRequest get = site.requests(ExePath).value(0);
        QCOMPARE(get.verb, QByteArray("GET"));
        QCOMPARE(get.header("Accept"), QByteArray("text/javascript, text/html, application/xml, text/xml"));
    }
    if (message.isEmpty()) {
        // On success the current mode, 1, is handed over exactly once, and both the program and
        // its signature stay on disk.
        QCOMPARE(handedOver, QList<int>{1});
        QVERIFY(!dlg.isVisible());
        QVERIFY(fx.messages.messages().isEmpty());
        QFile f(Session().UpgraderPath);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), Program);
        QVERIFY(QFile::exists(UpgraderSignaturePath()));
        return;
    }
    QVERIFY(handedOver.isEmpty());
    QVERIFY(dlg.isVisible());
    QCOMPARE(fx.messages.infoTexts().size(), 1);
    // Only the beginning is compared, because the message may carry further details after the
    // fixed text.
    QVERIFY2(fx.messages.infoTexts().first().startsWith(message), qPrintable(fx.messages.infoTexts().first()));
    // Both the old updater and anything newly received are gone, so a later exit finds no
    // unverified program to start.
    QVERIFY(!QFile::exists(Session().UpgraderPath));
    QVERIFY(!QFile::exists(UpgraderSignaturePath()));
    QCOMPARE(dlg.BitBtn1()->text(), QStringLiteral("开始升级(&U)"));
    // Unlike a failed check, a failed download leaves the button disabled, so this dialog offers
    // no second attempt.
    QVERIFY(!dlg.BitBtn1()->isEnabled());
    QVERIFY(dlg.PB_Progress()->isHidden());
    QVERIFY(dlg.LB_Progress()->isHidden());
    // nothing runs any more: Esc closes, and nothing is started later
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(Session().UpgradeCancelled, 1);
}

void TestUpdateDialog::cancelMidTransferFreesTheDialog()
{
    SettingsFixture fx;
    FakeServer site(QStringLiteral("/"));
    prepareSite(site, fx);
    site.replyAlways(InfoPath, FakeReply::body(updateInfo("43", "2024010101"), 200, "text/plain"));
    // The padding makes the file large enough to be caught in the middle. With the 37 bytes of
    // Program it is 524325 bytes, which the progress line cuts down to 512K.
    QByteArray big = Program + QByteArray(512 * 1024, '#');
    site.replyAlways(ExePath, FakeReply::body(big, 200, "application/octet-stream").inPieces(60, 100));
    // The signature is valid for the padded file, so a missing hand-over at the end can only come
    // from the cancellation and not from a rejection.
    site.replyAlways(SigPath, FakeReply::body(sign(big), 200, "text/plain"));

    EditSession().UpdateMode = 1;
    // The dialog lives on the heap because the case must delete it at a chosen moment. The flag is
    // shared with the lambda, so it can still be read after the dialog is gone.
    auto *dlg = new TFrm_PC_UpdateVer;
    auto handedOver = std::make_shared<bool>(false);
    dlg->HandOver = [handedOver](int) { *handedOver = true; };
    dlg->show();
    QTRY_VERIFY_WITH_TIMEOUT(!dlg->isChecking() && dlg->CheckResult == 2, 20000);
    QTest::mouseClick(dlg->BitBtn1(), Qt::LeftButton);
    // the progress line shows speed and amounts once data arrives
    QTRY_VERIFY_WITH_TIMEOUT(dlg->LB_Progress()->text().contains(QStringLiteral("K/s[")), 20000);
    QVERIFY2(dlg->LB_Progress()->text().endsWith(QStringLiteral("K/512K]")), qPrintable(dlg->LB_Progress()->text()));
    QVERIFY(dlg->PB_Progress()->value() > 0);
    // The bar counts in bytes, while the text line counts in KiB.
    QCOMPARE(dlg->PB_Progress()->maximum(), int(big.size()));

    // Alt+F4 (a close request) is swallowed while the download runs
    dlg->close();
    QVERIFY(dlg->isVisible());
    // Esc is ignored during the transfer, though the same key closes the dialog once a download
    // has ended.
    QTest::keyClick(dlg, Qt::Key_Escape);
    QVERIFY(dlg->isVisible());

    // The cancel button is the way out during a transfer: it hides the dialog and sets the flag at
    // once, without waiting for the worker.
    QTest::mouseClick(dlg->BitBtn2(), Qt::LeftButton);
    QVERIFY(!dlg->isVisible());
    QCOMPARE(Session().UpgradeCancelled, 1);
    // the opener frees the dialog while the transfer may still be running
    delete dlg;
    // The worker must finish first, and processEvents then delivers whatever it posted to the GUI
    // thread. Without both steps the checks below could pass simply because nothing had arrived
    // yet.
    QVERIFY(concurrency::waitForWorkers(20000));
    QCoreApplication::processEvents();
    QVERIFY(!*handedOver);
    QVERIFY(!QFile::exists(Session().UpgraderPath));
    QVERIFY(!QFile::exists(UpgraderSignaturePath()));
    // The signature is requested after the program, so a download cancelled during the program
    // never gets that far.
    QVERIFY(site.requests(SigPath).isEmpty());
    QVERIFY(fx.messages.messages().isEmpty());
    QCOMPARE(int(RunUpgrader()), int(UpgraderStart::NotPending));
}

void TestUpdateDialog::startupModeDownloadsAndStartsTheUpdater()
{
    SettingsFixture fx;
    FakeServer site(QStringLiteral("/"));
    prepareSite(site, fx);
    site.replyAlways(InfoPath, FakeReply::body(updateInfo("43", "2024010101"), 200, "text/plain"));
    site.replyAlways(ExePath, FakeReply::body(Program, 200, "application/octet-stream"));
    site.replyAlways(SigPath, FakeReply::body(sign(Program), 200, "text/plain"));

    // What start-up runs when the server is newer than the client.
    InstallSettingsWindows();
    // QPointer turns null when the dialog is destroyed, which is how the case later proves that it
    // was freed.
    QPointer<QWidget> seen;
    // Parent and modality are noted at show time, because the dialog no longer exists when
    // ShowUpdateVer returns.
    bool topLevel = false;
    ShowWatcher watcher([&](QWidget *w) {
        if (auto *d = qobject_cast<TFrm_PC_UpdateVer *>(w); d && !seen) {
            seen = d;
            topLevel = d->parentWidget() == nullptr && d->isModal();
        }
    });
    // a dialog that does not finish by itself is closed, so the test ends
    QTimer::singleShot(60000, this, [] {
        if (auto *d = qobject_cast<TFrm_PC_UpdateVer *>(QApplication::activeModalWidget()))
            d->BitBtn2Click();
    });
    // This call does not return until the dialog has closed, so the watcher and the timer have to
    // be in place before it.
    ShowUpdateVer();

    QVERIFY2(topLevel, seen ? "seen" : "never seen");
    QVERIFY(seen.isNull()); // freed after use
    // The case never sets the mode itself; ShowUpdateVer has to do it before the dialog is built.
    QCOMPARE(Session().UpdateMode, 2);
    QCOMPARE(Session().UpgradeCancelled, 0);
    QCOMPARE(site.requests(ExePath).size(), 1);
    QVERIFY(fx.messages.messages().isEmpty());
    // the verified updater was started in the program folder
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fx.app.filePath(QStringLiteral("updater-ran.txt"))), 30000);
    SetUpdateDialogRunner(nullptr);
}

void TestUpdateDialog::ribbonModeHandsOverThroughTheMainWindow()
{
    SettingsFixture fx;
    FakeServer site(QStringLiteral("/"));
    prepareSite(site, fx);
    // Nothing answers at this address, so whatever the main window sends on its way out is refused
    // instead of reaching a server.
    EditSession().SrvUrl = FakeServer::refusedUrl();
    site.replyAlways(InfoPath, FakeReply::body(updateInfo("43", "2024010101"), 200, "text/plain"));
    site.replyAlways(ExePath, FakeReply::body(Program, 200, "application/octet-stream"));
    site.replyAlways(SigPath, FakeReply::body(sign(Program), 200, "text/plain"));

    TFrm_Main main;
    main.StartSessionOnShow = false;
    int terminated = 0;
    // The real termination would end the test process, so the calls are counted instead.
    main.TerminateApplication = [&terminated] { ++terminated; };
    main.show();
    // The hand-over is left at its default here and finds the main window through this global. It
    // must be cleared before main goes out of scope.
    Frm_Main = &main;
    QSignalSpy exited(&main, &TFrm_Main::exited);
    {
        // The block destroys the dialog before its parent. Both are stack objects, and a parent
        // destroyed first would delete a child it does not own on the heap.
        EditSession().UpdateMode = 1;
        TFrm_PC_UpdateVer dlg(&main);
        QCOMPARE(dlg.parentWidget(), &main);
        dlg.show();
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.isChecking() && dlg.CheckResult == 2, 20000);
        QTest::mouseClick(dlg.BitBtn1(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.isVisible(), 20000);
    }
    // the main window's exit asks nothing, signs out and starts the updater
    QVERIFY(exited.count() == 1 || exited.wait(20000));
    Frm_Main = nullptr;
    QCOMPARE(terminated, 1);
    QVERIFY(fx.messages.questionTexts().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fx.app.filePath(QStringLiteral("updater-ran.txt"))), 30000);
}

// "服务器配置" from the running main window to a server of a newer build:
// the dialog belongs to the main window, nothing starts before the main
// window's exit, nobody signs in to the old server again, and the updater
// starts exactly once.
void TestUpdateDialog::reconnectionToANewerServerUpdatesOnceThroughTheExit()
{
    SettingsFixture fx;
    FakeServer site(QStringLiteral("/"));
    prepareSite(site, fx);
    EditSession().SrvUrl = FakeServer::refusedUrl();
    // This script appends instead of overwriting, so the file counts the starts: two of them would
    // leave "ran\nran\n".
    const QByteArray counting("#!/bin/sh\necho ran >> updater-ran.txt\n");
    site.replyAlways(InfoPath, FakeReply::body(updateInfo("43", "2024010101"), 200, "text/plain"));
    site.replyAlways(ExePath, FakeReply::body(counting, 200, "application/octet-stream"));
    site.replyAlways(SigPath, FakeReply::body(sign(counting), 200, "text/plain"));
    InstallSettingsWindows();
    const int savedVersion = Session().SrvVersion;

    TFrm_Main main;
    main.StartSessionOnShow = false;
    int terminated = 0;
    int logins = 0;
    main.TerminateApplication = [&terminated] { ++terminated; };
    // Counts attempts to sign in and returns an empty outcome. The expected count is 0, since the
    // old server must not be contacted again once the update is under way.
    main.RunLoginDialog = [&logins](int) {
        ++logins;
        return TFrm_Main::LoginOutcome{};
    };
    // Stands in for the user's choice in the configuration dialog: the connection works and the
    // server is one build ahead of the client, which is what calls for the update.
    main.RunConCfgDialog = [] {
        EditSession().ConnectOk = true;
        EditSession().SrvVersion = Session().ClientBuild + 1;
    };
    main.show();
    Frm_Main = &main;
    QSignalSpy exited(&main, &TFrm_Main::exited);

    QPointer<TFrm_PC_UpdateVer> seen;
    QWidget *owner = nullptr;
    int modeSeen = 0;
    ShowWatcher watcher([&](QWidget *w) {
        if (auto *d = qobject_cast<TFrm_PC_UpdateVer *>(w); d && !seen) {
            seen = d;
            // Owner and mode are copied while the dialog is alive, because they are compared after
            // it may have been freed.
            owner = d->parentWidget();
            modeSeen = Session().UpdateMode;
        }
    });
    // The user asks for the update once the check has found it.
    QTimer clicker;
    // B_S_ConCfgClick blocks while the dialog is open, so the click has to come from a timer that
    // fires inside the dialog's own event loop.
    connect(&clicker, &QTimer::timeout, this, [&] {
        if (seen && !seen->isChecking() && seen->CheckResult == 2 && seen->BitBtn1()->isEnabled()
            && seen->BitBtn1()->isVisible()) {
            // The timer stops before the click, because a further tick during the event processing
            // that follows could click a second time.
            clicker.stop();
            QTest::mouseClick(seen->BitBtn1(), Qt::LeftButton);
        }
    });
    clicker.start(50);
    // tied to the case's own timer: it never fires after the case has ended
    QTimer::singleShot(60000, &clicker, [&seen] {
        if (seen)
            seen->BitBtn2Click();
    });
    fx.messages.answerNext(true); // "是否确定更改服务器配置？"
    main.B_S_ConCfgClick();

    QCOMPARE(modeSeen, 1);
    QCOMPARE(owner, static_cast<QWidget *>(&main));
    QVERIFY(exited.count() == 1 || exited.wait(20000));
    Frm_Main = nullptr;
    // The server version belongs to the global session, so it is put back for the cases that
    // follow.
    EditSession().SrvVersion = savedVersion;
    QCOMPARE(terminated, 1);
    QCOMPARE(logins, 0);
    const QString ran = fx.app.filePath(QStringLiteral("updater-ran.txt"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ran), 30000);
    QTest::qWait(300); // a second start would have written by now
    QFile f(ran);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("ran\n"));
    QVERIFY(!QFile::exists(Session().UpgraderPath)); // nothing left pending for a later exit
    SetUpdateDialogRunner(nullptr);
}

void TestUpdateDialog::updateLogColours()
{
    SettingsFixture fx;
    // a header of 300 characters, then versions; the same heading twice
    QString header;
    // Each line has 4 + 44 characters plus the line end: 50 in the file and 49 in the document,
    // where \r\n becomes one break. The first heading thus starts at 294 in the document, clear of
    // the green range.
    for (int i = 0; i < 6; ++i)
        header += QStringLiteral("说明%1：").arg(i) + QString(44, QChar(u'－')) + QStringLiteral("\r\n");
    const QString heading = QStringLiteral("7.1.0.0003(Build2023111401)升级内容：");
    const QString release = QStringLiteral("2023-11-14 7.1 正式版发布！");
    const QString text = header + heading + QStringLiteral("\r\n1. 增加 http://www.example.com/help\r\n") + release
                         + QStringLiteral("\r\n") + heading + QStringLiteral("\r\n2. 修正\r\n");
    QVERIFY(writeFile(fx.app.filePath(QStringLiteral("KQ_updatelog7.1.txt")), text.toUtf8()));
    QCOMPARE(TFrm_Clt_UpdateLog::LogFilePath(), fx.app.filePath(QStringLiteral("KQ_updatelog7.1.txt")));

    TFrm_Clt_UpdateLog log;
    log.show();
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    QTextDocument *doc = log.RichEdit1()->document();
    const QString shown = doc->toPlainText();
    QCOMPARE(shown, QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QVERIFY(log.RichEdit1()->isReadOnly());

    const QColor green(0, 128, 0), red(255, 0, 0), maroon(128, 0, 0);
    // The green range is fixed by position, 171 to 253 inclusive, and the characters on either
    // side of it are checked as well.
    QCOMPARE(colourAt(doc, 171), green);
    QCOMPARE(colourAt(doc, 253), green);
    QVERIFY(colourAt(doc, 170) != green);
    QVERIFY(colourAt(doc, 254) != green);

    const int first = int(shown.indexOf(heading));
    const int second = int(shown.lastIndexOf(heading));
    QVERIFY(second > first);
    QCOMPARE(colourAt(doc, first), red);
    // Thirteen characters are bold, from "7.1.0.0003(Bu" up to but not including the "i".
    QVERIFY(isBold(doc, first + 12));
    QVERIFY(!isBold(doc, first + 13));
    QVERIFY(!isBold(doc, second));   // only the first of two identical headings
    const int rel = int(shown.indexOf(release));
    QCOMPARE(colourAt(doc, rel), maroon);
    // Here fourteen characters are bold, exactly "2023-11-14 7.1".
    QVERIFY(isBold(doc, rel + 13));
    QVERIFY(!isBold(doc, rel + 14));
    QCOMPARE(log.RichEdit1()->textCursor().position(), 0);
}

void TestUpdateDialog::updateLogMissingOrShort()
{
    SettingsFixture fx;
    {
        TFrm_Clt_UpdateLog missing;
        missing.show();
        // A missing file gives an empty view; the check at the end of the case makes sure that no
        // message was shown for it either.
        QVERIFY(missing.RichEdit1()->toPlainText().isEmpty());
    }
    // This text is only 20 characters long and ends well before position 171. The green mark must
    // be left out, not moved to the end of the text, while the heading at position 0 still turns
    // red.
    const QString text = QStringLiteral("7.1(Build1)升级内容：\n短日志");
    QVERIFY(writeFile(fx.app.filePath(QStringLiteral("KQ_updatelog7.1.txt")), text.toUtf8()));
    TFrm_Clt_UpdateLog shortLog;
    shortLog.show();
    QTextDocument *doc = shortLog.RichEdit1()->document();
    QCOMPARE(doc->toPlainText(), text);
    QCOMPARE(colourAt(doc, 0), QColor(255, 0, 0));
    QVERIFY(colourAt(doc, int(text.size()) - 1) != QColor(0, 128, 0));
    QVERIFY(fx.messages.messages().isEmpty());
}

void TestUpdateDialog::stagedFolderHoldsTheUpdateLog()
{
    const QString saved = Session().AppPath;
    EditSession().AppPath = QStringLiteral(STAGE_DIR);
    const QString path = TFrm_Clt_UpdateLog::LogFilePath();
    // The path is restored before the checks, because a failing QVERIFY returns at once and would
    // leave the global session pointing at the staged folder.
    EditSession().AppPath = saved;
    QVERIFY2(QFile::exists(path), qPrintable(path));
    // Finding this phrase shows that the file was decoded properly and not merely that it exists.
    QVERIFY(TFrm_Clt_UpdateLog::ReadLogText(path).contains(QStringLiteral("版本历史")));
}

// Creates the QApplication the widgets need and runs the slots. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestUpdateDialog)
#include "test_update_dialog.moc"
