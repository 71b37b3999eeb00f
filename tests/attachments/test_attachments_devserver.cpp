// Attachments end to end against the stand-in server: attach pictures and a
// PDF file to a contract, browse them, view a picture (four-part download)
// and the PDF file, export them and delete them; confidential attachments
// stay hidden from an operator without the right.
#include "attachments/batch_export.h"
#include "attachments/batch_import.h"
#include "attachments/file_choosers.h"
#include "attachments/image_viewer.h"
#include "attachments/pdf_viewer.h"
#include "attachments/pending_rows.h"
#include "attachments/picfile_browser.h"
#include "attachments/picfile_editor.h"
#include "attachments/picfile_senders.h"
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/message_capture.h"
#include "core/rights.h"
#include "core/server_request.h"
#include "platform/data/memtable.h"
#include "platform/grid/data_grid.h"
#include "platform/net/http_client.h"
#include "tests/support/devserver_process.h"
#include "tests/support/screenshot.h"
#include "tests/support/temp_app_dir.h"
#include "tests/support/test_paths.h"

#include <QDir>
#include <QListWidget>
#include <QPainter>
#include <QPdfWriter>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>

// Drives the attachment windows and the raw request functions against one server process, which
// initTestCase starts and signs in to as operator 1. Qt Test runs the private slots in declaration
// order, and they share the server's data and the global session, so rows left by one slot are
// seen by the next. The window tests follow one pattern: set the contract ids, connect a signal
// spy, show the window, wait, then compare rows and tiles. Two slots switch the session to
// operator 2, collect results in locals, and assert on them after switching back.
class TestAttachmentsDevserver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void attachBrowseViewExportDelete();
    void undrawablePictureShowsTypeIcon();
    void demoAttachmentsAndConfidential();
    void importByNumber();
    void serverRefusals();
    void attachmentsFollowContractScope();

private:
    // Returns an empty string when the login fails and leaves the global session alone, so the
    // caller stores the token and checks it.
    QString signIn(const QString &name, int opId);
    // Attaches local files to a contract through the attachment editor.
    void attachToContract(int pactId, const QStringList &files, const QString &screenshot = QString());
    // Shows a contract's attachments and waits for the thumbnails.
    void openBrowser(TFrm_Clt_PicFile1 &browser, int pactId);
    // One process serves the whole run. Contracts 3, 4 and 5 are used by separate slots so that
    // their file counts do not mix.
    DevserverProcess m_server;
    std::unique_ptr<TempAppDir> m_app;
    std::unique_ptr<SessionSnapshot> m_saved;
};

// Posts a login for the operator with the password the server process reports for that name. An
// unreadable reply or a non-zero myresult gives an empty string. The operator id becomes part of
// the login guid, so operator 2 signs in as attach-test-2 and operator 1 as attach-test-1.
QString TestAttachmentsDevserver::signIn(const QString &name, int opId)
{
    HttpClient client;
    JsonRequest r;
    r.addString(QStringLiteral("loginflag"), QStringLiteral("0"));
    r.addInt(QStringLiteral("accountid"), 1);
    r.addString(QStringLiteral("loginguid"), QStringLiteral("attach-test-%1").arg(opId));
    r.addInt(QStringLiteral("loginstatus"), 1);
    r.addInt(QStringLiteral("oldopid"), opId);
    r.addInt(QStringLiteral("newopid"), opId);
    r.addString(QStringLiteral("pwd"), m_server.password(name));
    r.addString(QStringLiteral("loginclt"), QStringLiteral("127.0.0.1"));
    r.addString(QStringLiteral("loginmachine"), QStringLiteral("test"));
    const ServerReply login = PostToServer(client, QStringLiteral("XT_LoginUser/"), r);
    if (!login.isValid() || login.intValue(u"myresult") != 0)
        return {};
    return login.text(u"sessiontoken");
}

// Goes through the editor window as a user would: load, add files, save, wait for the result. A
// failed QVERIFY or QCOMPARE returns from this helper only, so callers must test
// QTest::currentTestFailed() before going on.
void TestAttachmentsDevserver::attachToContract(int pactId, const QStringList &files, const QString &screenshot)
{
    TFrm_Clt_PicFile3 editor;
    editor.ReferBillType = 0;
    editor.ReferMasterId = pactId;
    editor.ReferDetailId = pactId;
    // Stored records do not match a negative id, so the editor starts empty and the row count
    // checked below equals the number of files added.
    editor.PicFileCondition = QStringLiteral("picfileid<0");
    // The spy is connected before show() so that it cannot miss the signal. QSignalSpy::wait()
    // needs an emission while it is waiting, which works here because loading finishes later from
    // the event loop.
    QSignalSpy loaded(&editor, &TFrm_Clt_PicFile3::loaded);
    editor.show();
    QVERIFY(loaded.wait(10000));
    editor.AddFiles(files);
    QCOMPARE(editor.rows().recordCount(), int(files.size()));
    if (!screenshot.isEmpty())
        SaveScreenshot(&editor, screenshot);
    QSignalSpy saved(&editor, &TFrm_Clt_PicFile3::saveDone);
    editor.BitBtn4Click();
    QVERIFY(saved.wait(20000));
    // saveDone also has to be told apart from success: the collected failures must be empty, and
    // they are printed if they are not.
    QVERIFY2(editor.lastFailures().isEmpty(), qPrintable(editor.lastFailures().join(QStringLiteral("\n"))));
    QCOMPARE(editor.Saved, 1);
}

// Takes the browser by reference because callers go on using its rows after the thumbnails arrive.
// As in attachToContract, a failure here ends only the helper, so the caller has to check for it.
void TestAttachmentsDevserver::openBrowser(TFrm_Clt_PicFile1 &browser, int pactId)
{
    browser.ReferBillType = 0;
    browser.ReferMasterId = pactId;
    browser.ReferDetailId = pactId;
    QSignalSpy thumbs(&browser, &TFrm_Clt_PicFile1::thumbnailsLoaded);
    browser.show();
    QVERIFY(thumbs.wait(20000));
}

// The order matters. The server must run before its port can go into SrvUrl, the snapshot must be
// taken before the first EditSession() change, and the address must be set before signIn can post
// to it.
void TestAttachmentsDevserver::initTestCase()
{
    QVERIFY2(m_server.start(QStringLiteral(DEVSERVER_BIN)), qPrintable(m_server.output()));
    m_saved = std::make_unique<SessionSnapshot>();
    m_app = std::make_unique<TempAppDir>();
    EditSession().SrvUrl = QStringLiteral("http://127.0.0.1:%1/LXSSrv/7.1/TServerMethods1/").arg(m_server.port());
    EditSession().AccountId = 1;
    EditSession().OpId = 1;
    EditSession().OpRightName = AdministratorRoleText;
    EditSession().SessionToken = signIn(QStringLiteral("admin"), 1);
    QVERIFY(!Session().SessionToken.isEmpty());
}

// Qt Test calls this even when initTestCase fails. The two pointers may then still be null, which
// reset() accepts.
void TestAttachmentsDevserver::cleanupTestCase()
{
    SetFileChooserHooks({});
    m_app.reset();
    m_saved.reset();
    m_server.stop();
}

// Takes three files through their whole life on contract 3. The deletion at the end matters to
// demoAttachmentsAndConfidential, which searches each listed PDF for a word that the PDF drawn
// here does not contain.
void TestAttachmentsDevserver::attachBrowseViewExportDelete()
{
    ScopedMessageCapture messages(true);
    const int pactId = 3;
    // local files: two pictures and a PDF file
    QImage picture(900, 600, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    // The names are awkward on purpose of coverage: non-Latin characters, a space and an
    // upper-case extension here, and an apostrophe in the next one, which would end a quoted SQL
    // string if it were not escaped.
    const QString jpg = m_app->filePath(QStringLiteral("现场 照片.JPG"));
    const QString png = m_app->filePath(QStringLiteral("o'clock.png"));
    const QString pdf = m_app->filePath(QStringLiteral("合同.pdf"));
    QVERIFY(picture.save(jpg, "JPG"));
    QVERIFY(picture.scaled(300, 200).save(png, "PNG"));
    {
        // The block ends before the upload. The painter is destroyed first and the writer after
        // it, which completes the PDF on disk; attaching earlier could read an unfinished file.
        QPdfWriter writer(pdf);
        QPainter p(&writer);
        p.drawRect(200, 200, 2000, 2000);
    }

    attachToContract(pactId, {jpg, png, pdf}, QStringLiteral("attachment_editor.png"));
    if (QTest::currentTestFailed())
        return;

    TFrm_Clt_PicFile1 browser;
    openBrowser(browser, pactId);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(browser.tileCount(), 3);
    SaveScreenshot(&browser, QStringLiteral("attachment_browser.png"));
    QCOMPARE(browser.rows().recordCount(), 3);
    // the pictures are default and come first
    QVERIFY(browser.view()->item(0)->text().startsWith(QStringLiteral("【√】")));
    // The exact comparison also proves that the PDF has no default mark in front of its name,
    // unlike the first picture.
    QCOMPARE(browser.view()->item(2)->text(), QStringLiteral("合同.pdf"));

    {
        TFrm_Clt_PicFile2 viewer;
        // The viewer works on the browser's own rows through this pointer, so the browser has to
        // outlive it; the inner block sees to that.
        viewer.FDM_Master1 = const_cast<MemTable *>(&browser.rows());
        viewer.PicFileId = browser.rows().intValue(0, browser.rows().findColumn(u"picfileid"));
        QSignalSpy done(&viewer, &TFrm_Clt_PicFile2::downloadDone);
        viewer.show();
        QVERIFY(done.wait(20000));
        // The first argument of downloadDone is the success flag. The signal arrives for failures
        // too, so waiting for it is not enough.
        QVERIFY2(done.first().first().toBool(), qPrintable(viewer.lastError()));
        // Three files are attached but the picture viewer counts two, because the PDF is left out.
        QCOMPARE(viewer.rowCount(), 2);
        QCOMPARE(viewer.shownImage().size(), QSize(900, 600));
        QTest::qWait(100);
        SaveScreenshot(&viewer, QStringLiteral("attachment_image_viewer.png"));
        QVERIFY(viewer.particulars().contains(QStringLiteral("现场 照片.JPG")));
        // On the first of two pictures the first two navigation flags are off and the last two are
        // on.
        QCOMPARE(viewer.navState(), (NavState {false, false, true, true}));
        viewer.SpBtNextClick();
        // The same spy waits for a new emission, the one caused by moving on. The size then
        // changes from 900 x 600 to 300 x 200, which shows that the second picture was loaded.
        QVERIFY(done.wait(20000));
        QCOMPARE(viewer.shownImage().size(), QSize(300, 200));
        QCOMPARE(viewer.statusText(1), QStringLiteral("当前张：2"));
    }
    {
        TFrm_Clt_PicFilePDF viewer;
        viewer.FDM_Master1 = const_cast<MemTable *>(&browser.rows());
        viewer.PicFileId = browser.rows().intValue(2, browser.rows().findColumn(u"picfileid"));
        viewer.FileUid = browser.rows().text(2, browser.rows().findColumn(u"filename"));
        QSignalSpy done(&viewer, &TFrm_Clt_PicFilePDF::downloadDone);
        viewer.show();
        QVERIFY(done.wait(20000));
        QVERIFY2(done.first().first().toBool(), qPrintable(viewer.lastError()));
        QCOMPARE(viewer.pageCount(), 1);
        QCOMPARE(viewer.thumbnailCount(), 1);
        QTest::qWait(100);
        SaveScreenshot(&viewer, QStringLiteral("attachment_pdf_viewer.png"));
        QVERIFY(viewer.speedText().endsWith(QStringLiteral("K/s")));
    }
    {
        // Stands in for the contract list: a one-row table with contract 3, whose row is checked.
        // The exporter reads its contracts from this grid, so the table and the grid must live as
        // long as it does.
        MemTable source;
        source.setColumns({ColumnDef(QStringLiteral("pactid"), FieldType::Int32)});
        source.append();
        source.field(u"pactid").setInteger(pactId);
        source.post();
        DataGrid view;
        GridOptions o;
        o.checkBoxes = true;
        view.setOptions(o);
        view.setKeyField(QStringLiteral("pactid"));
        view.setTable(&source);
        view.setRowChecked(0, true);
        TFrm_Clt_OutputFile1 exporter;
        exporter.SourceBandedView = &view;
        QSignalSpy listed(&exporter, &TFrm_Clt_OutputFile1::listLoaded);
        exporter.show();
        QVERIFY(listed.wait(10000));
        QCOMPARE(exporter.rows().recordCount(), 3);
        // The test does not create this folder itself before the export.
        const QString folder = m_app->filePath(QStringLiteral("export/new"));
        exporter.SetExportFolder(folder);
        QSignalSpy done(&exporter, &TFrm_Clt_OutputFile1::exportDone);
        exporter.BitBtn1Click();
        QVERIFY(done.wait(20000));
        QCOMPARE(exporter.lastWritten().size(), 3);
        SaveScreenshot(&exporter, QStringLiteral("attachment_export.png"));
        // The picture is checked by decoding it, the PDF by its size in bytes against the local
        // original.
        QCOMPARE(QImage(QDir(folder).filePath(QStringLiteral("现场 照片.JPG"))).size(), QSize(900, 600));
        QCOMPARE(QFileInfo(QDir(folder).filePath(QStringLiteral("合同.pdf"))).size(), QFileInfo(pdf).size());
    }

    QSignalSpy deleted(&browser, &TFrm_Clt_PicFile1::deletionDone);
    browser.SetAllChecked(true);
    browser.SpBtDeleteClick();
    QVERIFY(deleted.wait(20000));
    QCOMPARE(browser.tileCount(), 0);
    QVERIFY2(messages.infoTexts().isEmpty(), qPrintable(messages.infoTexts().join(QStringLiteral("\n"))));
    // An empty browser shows only that the tiles are gone, so the server is asked directly whether
    // records for the contract remain.
    HttpClient client;
    MemTable left;
    SrvGetPackData(left, client, 0, QStringLiteral("v_aa_picfilelist a"), QStringLiteral("*"), QString(), 1,
                   QStringLiteral("refermasterid=%1").arg(pactId));
    QCOMPARE(left.recordCount(), 0);
}

// A layered picture saved without a merged image and without layers: the
// viewer says it cannot be shown and shows the file type's icon instead.
void TestAttachmentsDevserver::undrawablePictureShowsTypeIcon()
{
    ScopedMessageCapture messages(true);
    const int pactId = 5;
    // QFile::copy does not create directories, so the folder must exist before the icon is copied
    // into it.
    QDir(m_app->filePath(QString())).mkpath(QStringLiteral("Filetype"));
    QFile::copy(TestSourceDir() + QStringLiteral("/resources/stage/Filetype/.psd.png"),
                m_app->filePath(QStringLiteral("Filetype/.psd.png")));
    // header (RGB, 8 bits, 2 x 1), no colour data, resource 1057 "no real
    // merged data", an empty layer section, a raw white placeholder
    const QByteArray psd = QByteArray::fromHex("38425053" "0001" "000000000000" "0003" "00000001" "00000002" "0008" "0003"
                                               "00000000"
                                               "0000001E" "3842494D" "0421" "0000" "00000011" "00000001" "00" "00000000"
                                               "00000000" "00000001" "00"
                                               "00000000"
                                               "0000" "FFFFFFFFFFFF");
    const QString path = m_app->filePath(QStringLiteral("版式.psd"));
    {
        // The inner block closes the file, which flushes the bytes to disk before attachToContract
        // reads it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(psd);
    }
    attachToContract(pactId, {path});
    if (QTest::currentTestFailed())
        return;
    TFrm_Clt_PicFile1 browser;
    openBrowser(browser, pactId);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(browser.rows().recordCount(), 1);
    TFrm_Clt_PicFile2 viewer;
    viewer.FDM_Master1 = const_cast<MemTable *>(&browser.rows());
    viewer.PicFileId = browser.rows().intValue(0, browser.rows().findColumn(u"picfileid"));
    QSignalSpy done(&viewer, &TFrm_Clt_PicFile2::downloadDone);
    viewer.show();
    QVERIFY(done.wait(20000));
    // The download signal still comes, with a false flag. The null image and the non-null pixmap
    // below then separate a decoded picture from the icon shown in its place.
    QVERIFY(!done.first().first().toBool());
    QVERIFY2(viewer.lastError().contains(QStringLiteral("无法显示")), qPrintable(viewer.lastError()));
    QVERIFY(viewer.shownImage().isNull());
    QVERIFY(!viewer.shownPixmap().isNull());
    QTest::qWait(100);
    SaveScreenshot(&viewer, QStringLiteral("attachment_image_viewer_undrawable.png"));
}

// Reads the server's supplied attachments as operator 1, then repeats the listing and one download
// as operator 2. It must run before serverRefusals, which sets bm to -1 on another file: exactly
// one row with a non-zero bm is expected here.
void TestAttachmentsDevserver::demoAttachmentsAndConfidential()
{
    HttpClient client;
    MemTable all;
    QVERIFY(SrvGetPackData(all, client, 0, QStringLiteral("v_aa_picfilelist a"), QStringLiteral("*"),
                           QStringLiteral("picfileid asc"), 1, QStringLiteral("referbilltype=0")));
    QVERIFY(all.recordCount() >= 4);
    const int bm = all.findColumn(u"bm");
    int secret = 0;
    for (int r = 0; r < all.recordCount(); ++r)
        secret += all.intValue(r, bm) != 0 ? 1 : 0;
    QCOMPARE(secret, 1);
    QVERIFY(!all.text(0, all.findColumn(u"by_refercode")).isEmpty());
    const QString uid = all.text(0, all.findColumn(u"filename"));
    // The stored name is fetched with the l_ prefix, while the same name behind a parent-folder
    // step must yield nothing. An empty byte array is how DownloadPicFile reports that it got no
    // file.
    QVERIFY(!DownloadPicFile(client, ServerTarget::current(), QStringLiteral("l_") + uid).isEmpty());
    QVERIFY(DownloadPicFile(client, ServerTarget::current(), QStringLiteral("../") + uid).isEmpty());

    // the demonstration PDF file: its text can be found
    const int type = all.findColumn(u"filetype");
    for (int r = 0; r < all.recordCount(); ++r) {
        if (all.text(r, type) != u".pdf")
            continue;
        TFrm_Clt_PicFilePDF viewer;
        viewer.FDM_Master1 = &all;
        viewer.PicFileId = all.intValue(r, all.findColumn(u"picfileid"));
        viewer.FileUid = all.text(r, all.findColumn(u"filename"));
        QSignalSpy done(&viewer, &TFrm_Clt_PicFilePDF::downloadDone);
        viewer.show();
        QVERIFY(done.wait(20000));
        viewer.Find(QStringLiteral("Demo"));
        // Search results arrive after Find() returns, so the check is repeated while events are
        // processed instead of being made once.
        QTRY_VERIFY(viewer.findResults() >= 1);
        viewer.Zoom(2.0);
    }

    // the contract list counts them
    MemTable pacts;
    QVERIFY(SrvGetPackData(pacts, client, 0, QStringLiteral("v_aa_pactlist a"), QStringLiteral("pactid,by_totalfilecnt"),
                           QStringLiteral("pactid asc"), 1, QString()));
    // Index 1 is by_totalfilecnt, the second column requested. The cast is needed because QCOMPARE
    // wants both sides to have the same type.
    QCOMPARE(pacts.intValue(0, 1), qint64(4));

    // an operator without 查看保密图文 neither lists nor fetches the confidential one
    QString secretUid;
    for (int r = 0; r < all.recordCount(); ++r) {
        if (all.intValue(r, bm) != 0)
            secretUid = all.text(r, all.findColumn(u"filename"));
    }
    // The administrator's token is kept so that the session can be switched back without another
    // login. Token and OpId are changed as a pair, since requests are built from the session.
    const QString adminToken = Session().SessionToken;
    EditSession().SessionToken = signIn(QStringLiteral("张伟"), 2);
    EditSession().OpId = 2;
    QVERIFY(!Session().SessionToken.isEmpty());
    MemTable seen;
    SrvGetPackData(seen, client, 0, QStringLiteral("v_aa_picfilelist a"), QStringLiteral("*"),
                   QStringLiteral("picfileid asc"), 1, QStringLiteral("referbilltype=0"));
    const int others = seen.recordCount();
    // he sees the files of the contracts in his scope, but for the confidential one
    MemTable hisPacts;
    QVERIFY(SrvGetPackData(hisPacts, client, 0, QStringLiteral("v_aa_pactlist a"), QStringLiteral("pactid"),
                           QStringLiteral("pactid asc"), 1, QString()));
    QSet<qint64> inScope;
    for (int r = 0; r < hisPacts.recordCount(); ++r)
        inScope.insert(hisPacts.intValue(r, 0));
    // The expected count is worked out from the administrator's full list: a row adds 1 only if
    // its contract is in the operator's scope and its bm is 0. A confidential file inside the
    // scope adds 0, as does an ordinary file outside it.
    int expected = 0;
    for (int r = 0; r < all.recordCount(); ++r)
        expected += inScope.contains(all.intValue(r, all.findColumn(u"refermasterid"))) && all.intValue(r, bm) == 0 ? 1 : 0;
    const QByteArray secretFile = DownloadPicFile(client, ServerTarget::current(), secretUid);
    // The session goes back to operator 1 before the results are compared, because a failing check
    // returns at once and would leave the following slots running as operator 2.
    EditSession().OpId = 1;
    EditSession().SessionToken = adminToken;
    // Without this, two empty lists would compare equal and prove nothing.
    QVERIFY(expected > 0);
    QCOMPARE(others, expected);
    QVERIFY(secretFile.isEmpty());
    // The administrator can fetch the same file, so the empty result above came from the missing
    // right and not from a missing file.
    QVERIFY(!DownloadPicFile(client, ServerTarget::current(), secretUid).isEmpty());
}

// Imports two files, one named after contract 4's number and one after a number that does not
// exist. The import must attach the first and report the second without stopping. Contract 4 must
// have no attachments beforehand, since exactly one is expected at the end.
void TestAttachmentsDevserver::importByNumber()
{
    ScopedMessageCapture messages(true);
    HttpClient client;
    MemTable pact;
    QVERIFY(SrvGetPackData(pact, client, 0, QStringLiteral("aa_pact a"), QStringLiteral("pactid,tablecode"),
                           QStringLiteral("pactid asc"), 1, QStringLiteral("pactid=4")));
    const QString number = pact.text(0, 1);
    QVERIFY(!number.isEmpty());
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString matched = m_app->filePath(number + QStringLiteral("_扫描.png"));
    const QString unknown = m_app->filePath(QStringLiteral("NO-SUCH-1_x.png"));
    QVERIFY(picture.save(matched) && picture.save(unknown));
    TFrm_Clt_InputFile1 w;
    QSignalSpy loaded(&w, &TFrm_Clt_InputFile1::loaded);
    w.show();
    QVERIFY(loaded.wait(10000));
    // The window can still be disabled when loaded arrives, so the test polls until it accepts
    // input.
    QTRY_VERIFY(w.isEnabled());
    w.AddFiles({matched, unknown});
    // The contract number is the part of the file name before the separator: NO-SUCH-1_x.png gives
    // NO-SUCH-1, which then appears in the failure text.
    w.SetMatchMode(2, QStringLiteral("_"));
    QSignalSpy done(&w, &TFrm_Clt_InputFile1::importDone);
    w.BitBtn4Click();
    QVERIFY(done.wait(20000));
    QCOMPARE(UpStatusOf(w.rows(), 0), int(UpDone));
    QCOMPARE(UpStatusOf(w.rows(), 1), int(UpFailed));
    QCOMPARE(w.lastFailures().size(), 1);
    QVERIFY2(w.lastFailures()[0].contains(QStringLiteral("NO-SUCH-1")), qPrintable(w.lastFailures()[0]));
    MemTable attached;
    QVERIFY(SrvGetPackData(attached, client, 0, QStringLiteral("v_aa_picfilelist a"), QStringLiteral("*"), QString(), 1,
                           QStringLiteral("refermasterid=4 and referdetailid=4 and referbilltype=0")));
    QCOMPARE(attached.recordCount(), 1);
    QCOMPARE(attached.text(0, attached.findColumn(u"username")), QFileInfo(matched).fileName());
    QCOMPARE(attached.text(0, attached.findColumn(u"filepath")), QFileInfo(matched).fileName());
}

// Sends requests without the windows, so the refusals checked are the server's own answers and not
// checks made by a form.
void TestAttachmentsDevserver::serverRefusals()
{
    const ServerTarget t = ServerTarget::current();
    HttpClient client;
    // With editflag 0 it sends a new file with its record; otherwise it changes the record named
    // by tbid and sends no file data. The caller passes the changes as assignment text, such as
    // remark='ok'.
    auto post = [&](const PicFileRow &row, int editflag, const QString &fldcontent = {}) {
        JsonRequest body = t.head;
        if (editflag == 0) {
            AddPostFileAdd(body, row, {0, 2, 2}, 1, QDateTime::currentDateTime(), EncodeFileBase64("DATA"));
        } else {
            body.addInt(QStringLiteral("editflag"), 1)
                .addInt(QStringLiteral("fileflag"), 0)
                .addString(QStringLiteral("filedata"), QString())
                .addString(QStringLiteral("filename"), row.filename)
                .addString(QStringLiteral("fldname"), PicFileColumnList)
                .addString(QStringLiteral("fldcontent"), fldcontent)
                .addInt(QStringLiteral("tbid"), row.picfileid);
        }
        return SendPicFileRequest(client, t, QStringLiteral("AA_PostFile/"), body);
    };
    // The size of 4 matches the four bytes of DATA. The same row is posted twice below, so the
    // second request carries a file name already in use.
    PicFileRow row = NewPicFileRow(QStringLiteral("/x/a.txt"), 4, QStringLiteral("{0000AAAA-0000-0000-0000-000000000001}"));
    QVERIFY(post(row, 0).ok());
    QCOMPARE(post(row, 0).msg, QStringLiteral("文件已存在！")); // never over another record's file
    // Only the file name differs from the accepted row, so the refusal can be put down to the
    // name.
    PicFileRow evil = row;
    evil.filename = QStringLiteral("../../evil.txt");
    QCOMPARE(post(evil, 0).msg, QStringLiteral("文件名称无效！"));
    MemTable saved;
    QVERIFY(SrvGetPackData(saved, client, 0, QStringLiteral("aa_picfile a"), QStringLiteral("picfileid"), QString(), 1,
                           QStringLiteral("filename='%1'").arg(row.filename)));
    // The local row does not know the id the server gave it, so it is looked up by file name; the
    // updates need it as tbid.
    row.picfileid = saved.intValue(0, 0);
    // Changing the stored file name is refused and the reply names the column, while the next
    // request changes remark and bm on the same record and succeeds.
    QVERIFY(post(row, 1, QStringLiteral("filename='{other}.txt'")).msg.contains(QStringLiteral("filename")));
    QVERIFY(post(row, 1, QStringLiteral("remark='ok',bm=-1")).ok());
}

// Contract attachments are listed, fetched and added only within the
// operator's contract scope; a new file never takes a copy's name.
void TestAttachmentsDevserver::attachmentsFollowContractScope()
{
    HttpClient client;
    // Returns the lowest matching contract id, or 0 when there is none, which the check after the
    // two calls treats as a failure.
    auto firstPact = [&](const QString &condition) {
        MemTable t;
        SrvGetPackData(t, client, 0, QStringLiteral("aa_pact a"), QStringLiteral("pactid"), QStringLiteral("pactid asc"), 1,
                       condition);
        return t.isEmpty() ? 0 : int(t.intValue(0, 0));
    };
    // One contract is tied to operator 2 through three columns and the other belongs to a
    // different operator. Both are looked up while operator 1 is signed in.
    const int own = firstPact(QStringLiteral("opid=2 and salesmanid=2 and departmentid=2"));
    const int foreign = firstPact(QStringLiteral("opid<>2"));
    QVERIFY(own > 0 && foreign > 0);
    // Counts up so that each post gets its own name. The number is written in decimal and padded
    // to 12 digits, so 0x100 first gives 000000000256. A repeated name could be refused as a
    // duplicate and hide the answer being tested.
    int guid = 0x100;
    // Returns the server's message, empty on success, together with the file name used, so that a
    // later call can fetch that file. A given name replaces the generated one.
    auto post = [&](const ServerTarget &t, int pact, const QString &name = QString()) {
        PicFileRow row = NewPicFileRow(QStringLiteral("/x/a.txt"), 4,
                                       QStringLiteral("{0000BBBB-0000-0000-0000-%1}").arg(guid++, 12, 10, QLatin1Char('0')));
        if (!name.isEmpty())
            row.filename = name;
        JsonRequest body = t.head;
        AddPostFileAdd(body, row, {0, pact, pact}, t.opId, QDateTime::currentDateTime(), EncodeFileBase64("DATA"));
        return std::make_pair(SendPicFileRequest(client, t, QStringLiteral("AA_PostFile/"), body).msg, row.filename);
    };
    const auto [adminMsg, foreignFile] = post(ServerTarget::current(), foreign);
    QCOMPARE(adminMsg, QString());

    const QString adminToken = Session().SessionToken;
    EditSession().SessionToken = signIn(QStringLiteral("张伟"), 2);
    EditSession().OpId = 2;
    QVERIFY(!Session().SessionToken.isEmpty());
    // Taken after the switch, because the target carries the operator id and request head that the
    // posts below use.
    const ServerTarget zhang = ServerTarget::current();
    QStringList seen;
    // Both the plain table and the view are queried, since a limit on only one of them would still
    // reveal the rows through the other.
    for (const char *table : {"aa_picfile a", "v_aa_picfilelist a"}) {
        MemTable t;
        SrvGetPackData(t, client, 0, QString::fromLatin1(table), QStringLiteral("*"), QString(), 1,
                       QStringLiteral("refermasterid=%1 and referbilltype=0").arg(foreign));
        seen.append(QString::number(t.recordCount()));
    }
    const QByteArray fetched = DownloadPicFile(client, zhang, foreignFile);
    const QString toForeign = post(zhang, foreign).first;
    const QString toOwn = post(zhang, own).first;
    // The contract is one the operator may add to, as the post before it shows, so a refusal here
    // can only concern the l_ name.
    const QString copyName = post(zhang, own, QStringLiteral("l_") + foreignFile).first;
    // Switched back before the comparisons for the same reason as in
    // demoAttachmentsAndConfidential.
    EditSession().OpId = 1;
    EditSession().SessionToken = adminToken;
    QCOMPARE(seen, (QStringList{QStringLiteral("0"), QStringLiteral("0")}));
    QVERIFY(fetched.isEmpty());
    QVERIFY2(toForeign.contains(QStringLiteral("数据范围")), qPrintable(toForeign));
    QCOMPARE(toOwn, QString());
    QCOMPARE(copyName, QStringLiteral("文件名称无效！"));
    // Shows that the file exists and can be fetched by the administrator, so the empty download
    // above was a refusal.
    QVERIFY(!DownloadPicFile(client, ServerTarget::current(), foreignFile).isEmpty());
}

QTEST_MAIN(TestAttachmentsDevserver)
#include "test_attachments_devserver.moc"
