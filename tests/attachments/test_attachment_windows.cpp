// The attachment windows against a scripted server: thumbnails for any
// number of rows, closing during a slow answer, mixed delete results, the
// four-part download, upload and import results, export names and the
// camera with an injected frame source.
#include "attachments/batch_export.h"
#include "attachments/batch_import.h"
#include "attachments/camera_capture.h"
#include "attachments/file_choosers.h"
#include "attachments/image_viewer.h"
#include "attachments/pdf_merge.h"
#include "attachments/pdf_pane.h"
#include "attachments/pdf_viewer.h"
#include "attachments/pending_rows.h"
#include "attachments/picfile_browser.h"
#include "attachments/picfile_editor.h"
#include "attachments/picfile_senders.h"
#include "core/globals.h"
#include "core/message_capture.h"
#include "core/rights.h"
#include "core/wait_box.h"
#include "platform/data/memtable.h"
#include "platform/grid/data_grid.h"
#include "platform/lazymod/lazy_module.h"
#include "tests/support/fake_server.h"
#include "tests/support/screenshot.h"
#include "tests/support/temp_app_dir.h"

#include <QBuffer>
#include <QDir>
#include <QScrollArea>
#include <QLineEdit>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QSignalSpy>
#include <QtTest>

#include <optional>

// Qt Test runs every private slot here as a test, except init() and cleanup(), which run around
// each test and each data row, and the _data slots, which fill the table that the slot of the same
// name reads with QFETCH. A test therefore starts with a fresh server, folder, session and message
// capture and can't lean on what an earlier one left behind.
class TestAttachmentWindows : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void thumbnails_data();
    void thumbnails();
    void slowThumbnailThenClose();
    void thumbnailsAfterADelete();
    void tickBoxClick();
    void mixedDeleteResults();
    void deleteRemovesExactlyTheAcceptedTiles_data();
    void deleteRemovesExactlyTheAcceptedTiles();
    void documentDownload();
    void partedDownload_data();
    void partedDownload();
    void bogusFileSize();
    void uploadResults();
    void importMatchFailsLocally();
    void importEnterMovesOn_data();
    void importEnterMovesOn();
    void exportNames();
    void exportFocusedRecord();
    void exportListsSecretFilesOnlyWithTheRight_data();
    void exportListsSecretFilesOnlyWithTheRight();
    void cameraSnapshots();
    void cameraDeviceSettings();
    void cameraVideoInputs();
    void cameraLeastSize();
    void zoomedPart_data();
    void zoomedPart();
    void noCamera();
    void pdfViewerGarbage_data();
    void pdfViewerGarbage();
    void pdfViewerFind();
    void pdfViewerSaysItOpens();
    void mergeWindow();
    void mergeEnterInTheListStartsNothing();
    void mergeSaveAfterClearingTheList();
    void mergeListsOnAWorker();
    void pdfModuleMissing();
    void copyRowAndEditMode();

private:
    // Declared in the order init() creates them. The session is built on the server's address, so
    // the server has to exist first and go last.
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<TempAppDir> m_app;
    std::unique_ptr<TestSession> m_session;
    std::unique_ptr<ScopedMessageCapture> m_messages;
};

namespace {

// The first `pictures` rows are .png with showflag 1, the remaining ones .doc with showflag 0.
// picRows(6, 4) gives 文件0.png to 文件3.png, then 文件4.doc and 文件5.doc, stored as {F0}.png to
// {F5}.doc. Many checks spell these names out, so changing the pattern breaks them.
MemTable picRows(int count, int pictures)
{
    MemTable t;
    std::vector<ColumnDef> cols = PicFileColumns();
    // These two columns are added on top of the shared attachment columns, so the table is wider
    // than what PicFileColumns() alone describes.
    cols.emplace_back(QStringLiteral("by_refercode"), FieldType::WideString, 50);
    cols.emplace_back(QStringLiteral("by_refername"), FieldType::WideString, 100);
    t.setColumns(cols);
    for (int i = 0; i < count; ++i) {
        PicFileRow r;
        r.username = QStringLiteral("文件%1").arg(i) + (i < pictures ? QStringLiteral(".png") : QStringLiteral(".doc"));
        r.filename = QStringLiteral("{F%1}").arg(i) + (i < pictures ? QStringLiteral(".png") : QStringLiteral(".doc"));
        r.filetype = i < pictures ? QStringLiteral(".png") : QStringLiteral(".doc");
        r.showflag = i < pictures ? 1 : 0;
        // Only row 0 is the default attachment; thumbnails() looks for the 【√】 mark on the first
        // tile because of it.
        r.defaultflag = i == 0;
        // The same three numbers that thumbnails() gives its window as bill type, master id and
        // detail id.
        const int row = AppendPicFileRow(t, r, {0, 5, 5});
        // Ids run from 1, one ahead of the row index. Viewer tests that set PicFileId = 1 mean row
        // 0, and the delete test expects tbid 1 for the first tile.
        t.setValue(row, t.findColumn(u"picfileid"), i + 1);
    }
    t.mergeChangeLog();
    return t;
}

// Encodes a plain green picture in memory and returns it as base64 text, the form in which the
// scripted server hands out `filecontent`.
QString pngBase64()
{
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::green);
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return QString::fromLatin1(png.toBase64());
}

// As above with a chosen colour, so that a test can tell from a tile's pixels which attachment its
// picture belongs to.
QString pngBase64(const QColor &colour)
{
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return QString::fromLatin1(png.toBase64());
}

// Returns the path so that a test can create a file and name it in one expression. The QFile
// closes when the function returns, so the content is on disk before a window reads it.
QString writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
    return path;
}

// The writer begins with one page of its own, which is why the loop counts from 1: for pages = 2
// it calls newPage() once. The painter is declared after the writer and so is destroyed first,
// which ends the document before the writer goes.
QString writePdf(const QString &path, int pages)
{
    QPdfWriter writer(path);
    QPainter p(&writer);
    for (int i = 1; i < pages; ++i)
        writer.newPage();
    return path;
}

// Opens the viewer on the first row of `rows`: the download's result, or
// nothing when it did not end in time.
std::optional<bool> openViewer(TFrm_Clt_PicFilePDF &w, MemTable &rows)
{
    // The stored name is set by hand, while PicFileId 1 is the id of row 0 in tables from
    // picRows().
    w.FileUid = QStringLiteral("{F0}.pdf");
    w.PicFileId = 1;
    // The viewer gets the table by address. Callers declare the table before the window, so it is
    // still there when the window is destroyed.
    w.FDM_Master1 = &rows;
    // The spy is connected before show(), because showing the window is what starts the download;
    // a signal sent before the spy existed would be lost.
    QSignalSpy done(&w, &TFrm_Clt_PicFilePDF::downloadDone);
    w.show();
    if (!done.wait(10000))
        return std::nullopt;
    // The signal's argument is the download's success. Returning it as an optional lets a caller
    // tell a failed download (false) from one that never reported (nullopt).
    return done.first().first().toBool();
}

// The register's grid as the export reads it: one "pactid" column, keyed by
// it, over contracts `ids`.
void showContracts(MemTable &source, DataGrid &view, std::initializer_list<int> ids, bool checkBoxes)
{
    // Callers declare the table before the grid, so the grid, which is given the table's address,
    // is destroyed first. Rows keep the order of `ids`: with {7, 8}, row 1 is contract 8.
    source.setColumns({ColumnDef(QStringLiteral("pactid"), FieldType::Int32)});
    for (int id : ids) {
        source.append();
        source.field(u"pactid").setInteger(id);
        source.post();
    }
    GridOptions o;
    // With tick boxes a test can mark several contracts; without them, or with none ticked, the
    // export has to fall back on the focused row.
    o.checkBoxes = checkBoxes;
    view.setOptions(o);
    GridDefinition d;
    GridColumn c;
    c.field = QStringLiteral("pactid");
    d.columns = {c};
    view.setDefinition(d);
    view.setKeyField(QStringLiteral("pactid"));
    view.setTable(&source);
}

} // namespace

// The order matters: the session takes its address from the running server, and the role is
// written into the session that has just been made.
void TestAttachmentWindows::init()
{
    m_server = std::make_unique<FakeServer>();
    m_app = std::make_unique<TempAppDir>();
    m_session = std::make_unique<TestSession>(m_server->url());
    // Tests run as an administrator unless they change the role, so lists are not narrowed by
    // missing rights. exportListsSecretFilesOnlyWithTheRight() replaces the role for its other
    // rows.
    EditSession().OpRightName = AdministratorRoleText;
    // From here on the texts of message boxes are collected, and the tests read them through
    // infoTexts().
    m_messages = std::make_unique<ScopedMessageCapture>(true);
}

// Takes things down in the reverse of the order in init(), so the session goes while the server it
// points to still exists.
void TestAttachmentWindows::cleanup()
{
    m_messages.reset();
    m_session.reset();
    m_app.reset();
    m_server.reset();
    // The chooser hooks are global and outlive the test. Some of them capture the test's local
    // variables by reference, so a hook left in place would refer to variables that are gone.
    SetFileChooserHooks({});
}

void TestAttachmentWindows::thumbnails_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pictures");
    QTest::addColumn<bool>("missing");
    QTest::newRow("none") << 0 << 0 << false;
    // 100 and 101 form a pair: a list that stopped at a hundred rows would pass the first and fail
    // the second.
    QTest::newRow("100 pictures") << 100 << 100 << false;
    QTest::newRow("101 pictures") << 101 << 101 << false;
    // Six tiles but only four downloads, since the two documents have no thumbnail to ask for. The
    // four answers come back without content.
    QTest::newRow("missing thumbnails and documents") << 6 << 4 << true;
}

void TestAttachmentWindows::thumbnails()
{
    QFETCH(int, rows);
    QFETCH(int, pictures);
    QFETCH(bool, missing);
    m_server->replyData(QStringLiteral("AA_GetPackData/"), picRows(rows, pictures));
    // An empty `filecontent` with an empty `msg` stands for an attachment whose thumbnail the
    // server doesn't have. The list must still finish loading and show every tile.
    m_server->replyAlways(QStringLiteral("AA_GetFile/"),
                          FakeReply::json({{"msg", ""}, {"filecontent", missing ? QString() : pngBase64()}}));
    TFrm_Clt_PicFile1 w;
    w.ReferBillType = 0;
    w.ReferMasterId = 5;
    w.ReferDetailId = 5;
    QSignalSpy done(&w, &TFrm_Clt_PicFile1::thumbnailsLoaded);
    w.show();
    // The signal is awaited for the empty list as well, so it has to be sent even when there is
    // not one thumbnail to fetch.
    QVERIFY(done.wait(20000));
    QCOMPARE(w.tileCount(), rows);
    QCOMPARE(w.statusText(0), QStringLiteral("总数：%1").arg(rows));
    // The first tile becomes the current one, so the position is 1 as soon as there are rows, and
    // 0 for an empty list.
    QCOMPARE(w.statusText(1), QStringLiteral("当前：%1").arg(rows ? 1 : 0));
    QCOMPARE(m_server->requests(QStringLiteral("AA_GetFile/")).size(), pictures);
    // Thumbnails are requested under the stored name with "l_" in front, such as "l_{F0}.png", not
    // under the name the user sees.
    for (const FakeRequest &r : m_server->requests(QStringLiteral("AA_GetFile/")))
        QVERIFY(r.text(QStringLiteral("fileuid")).startsWith(QStringLiteral("l_{F")));
    const FakeRequest list = m_server->requests(QStringLiteral("AA_GetPackData/")).value(0);
    // The condition is put together from the three Refer fields set above. The sort puts the
    // default attachment first and the others by id, which is why tile 0 is the one with the mark.
    QCOMPARE(list.text(QStringLiteral("condition")),
             QStringLiteral("referbilltype=0 and refermasterid=5 and referdetailid=5"));
    QCOMPARE(list.text(QStringLiteral("sort")), QStringLiteral("defaultflag desc,picfileid asc"));
    if (rows > 0) {
        // In the data above every non-empty row set has pictures, so this expects the mark in each
        // of them. The icon check below it also covers the run with empty answers, where a tile
        // needs some icon in place of the picture.
        QVERIFY(w.view()->item(0)->text().startsWith(QStringLiteral("【√】")) == (pictures > 0));
        QVERIFY(!w.view()->item(0)->icon().isNull());
    }
}

void TestAttachmentWindows::tickBoxClick()
{
    // a click on the drawn tick box ticks the tile (hit-test and drawing agree)
    m_server->replyData(QStringLiteral("AA_GetPackData/"), picRows(2, 0));
    // Both rows are documents, so no thumbnail requests are scripted and the loaded signal depends
    // on the list alone.
    TFrm_Clt_PicFile1 w;
    QSignalSpy done(&w, &TFrm_Clt_PicFile1::thumbnailsLoaded);
    w.show();
    QVERIFY(done.wait(10000));
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_VERIFY(w.isEnabled()); // the list worker has ended
    QListWidget *view = w.view();
    view->doItemsLayout(); // the icon view lays its tiles out late
    const QModelIndex index = view->model()->index(1, 0);
    // The tile's style option is filled in by hand so that the style can be asked where it puts
    // the check box. Features, icon size, decoration position, alignment and text all influence
    // that answer and have to match how the tile is painted, or the click lands beside the box.
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.rect = view->visualRect(index);
    option.rect.setBottom(option.rect.bottom() - 18); // the tile without its remark line
    option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay
        | QStyleOptionViewItem::HasDecoration;
    option.decorationSize = view->iconSize();
    option.decorationPosition = QStyleOptionViewItem::Top;
    option.displayAlignment = Qt::AlignHCenter | Qt::AlignBottom;
    option.text = index.data().toString();
    option.icon = index.data(Qt::DecorationRole).value<QIcon>();
    option.checkState = Qt::Unchecked;
    option.widget = view;
    option.index = index;
    const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
    // An empty rectangle would mean the style sees no check box in this option, and its centre
    // would be no useful place to click.
    QVERIFY(!box.isEmpty());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
    // Tile 1 is clicked rather than tile 0, so a hit-test that always picked the first tile would
    // be caught by the second check.
    QCOMPARE(view->item(1)->checkState(), Qt::Checked);
    QCOMPARE(view->item(0)->checkState(), Qt::Unchecked);
}

void TestAttachmentWindows::slowThumbnailThenClose()
{
    // Eight pictures whose answers each take 8 seconds. The limit of 3 seconds below can be met
    // only if closing doesn't wait for even one answer.
    m_server->replyData(QStringLiteral("AA_GetPackData/"), picRows(8, 8));
    m_server->replyAlways(QStringLiteral("AA_GetFile/"),
                          FakeReply::json({{"msg", ""}, {"filecontent", pngBase64()}}).delayed(8000));
    auto *w = new TFrm_Clt_PicFile1;
    QSignalSpy listed(w, &TFrm_Clt_PicFile1::listLoaded);
    w->show();
    QVERIFY(listed.wait(10000));
    // The list has already been answered, so a second request means that a thumbnail is on its way
    // when the window is closed.
    QVERIFY(m_server->waitForRequests(2, 5000));
    QVERIFY(w->thumbnailsLoading());
    // The clock covers both close() and the delete, because waiting for a worker could take place
    // in either of them.
    QElapsedTimer t;
    t.start();
    w->close();
    delete w;
    QVERIFY2(t.elapsed() < 3000, qPrintable(QString::number(t.elapsed())));
    QTest::qWait(50); // nothing queued reaches the freed window
}

void TestAttachmentWindows::thumbnailsAfterADelete()
{
    // the first tile goes while the thumbnails are still on their way: each
    // one lands on its own attachment's tile, not on the one after it
    m_server->replyData(QStringLiteral("AA_GetPackData/"), picRows(3, 3));
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    // The answers are matched by the stored name in the request instead of queued, so each
    // attachment gets its own colour in whatever order the thumbnails are asked for. The 1.5
    // seconds leave time to delete a tile before the first picture arrives.
    for (int i = 0; i < 3; ++i)
        m_server->replyWhen(QStringLiteral("AA_GetFile/"), QStringLiteral("l_{F%1}").arg(i).toUtf8(),
                            FakeReply::json({{"msg", ""}, {"filecontent", pngBase64(colours[i])}}).delayed(1500));
    m_server->replyAlways(QStringLiteral("AA_PostFile/"), FakeReply::json({{"msg", ""}, {"tbid", 1}}));
    TFrm_Clt_PicFile1 w;
    QSignalSpy listed(&w, &TFrm_Clt_PicFile1::listLoaded);
    QSignalSpy loaded(&w, &TFrm_Clt_PicFile1::thumbnailsLoaded);
    w.show();
    QVERIFY(listed.wait(10000));
    // The window is enabled again once the list has ended, although the thumbnails are still
    // loading; a delete must be possible in that state.
    QTRY_VERIFY(w.isEnabled());
    QVERIFY(w.thumbnailsLoading());
    QCOMPARE(w.statusText(2), QStringLiteral("正在加载图片，请稍候......"));
    w.view()->item(0)->setCheckState(Qt::Checked);
    QSignalSpy deleted(&w, &TFrm_Clt_PicFile1::deletionDone);
    w.SpBtDeleteClick();
    QVERIFY(deleted.wait(10000));
    QCOMPARE(w.tileCount(), 2);
    // The last thumbnail may have arrived while the test was still waiting for the delete. wait()
    // only sees signals sent after it is called, so the count is checked first.
    QVERIFY(loaded.count() == 1 || loaded.wait(10000));
    // The middle pixel is read because the picture is 40x30 and the icon is asked for at 64x64, so
    // the edges need not belong to the picture.
    auto centre = [&](int tile) {
        const QImage img = w.view()->item(tile)->icon().pixmap(QSize(64, 64)).toImage();
        return img.pixelColor(img.width() / 2, img.height() / 2);
    };
    // Red was deleted, so green moves from tile 1 to tile 0 and blue from 2 to 1. Pictures placed
    // by their old row number would put green on tile 1.
    QCOMPARE(centre(0), QColor(Qt::green));
    QCOMPARE(centre(1), QColor(Qt::blue));
    QCOMPARE(w.statusText(2), QString());
}

void TestAttachmentWindows::documentDownload()
{
    // a document is saved where the user chose; the dialog is offered a plain
    // name in the documents or home folder, never a path from data
    MemTable rows = picRows(1, 0);
    // The stored display name climbs two folders with backslashes. What reaches the dialog must be
    // 合同.doc alone, which is checked below.
    rows.setValue(0, rows.findColumn(u"username"), QStringLiteral("..\\..\\合同.doc"));
    m_server->replyData(QStringLiteral("AA_GetPackData/"), rows);
    // The content is base64 for the three bytes "123", which the saved file is compared with.
    m_server->replyAlways(QStringLiteral("AA_GetFile/"), FakeReply::json({{"msg", ""}, {"filecontent", QStringLiteral("MTIz")}}));
    const QString target = m_app->filePath(QStringLiteral("saved.doc"));
    QString offered;
    FileChooserHooks hooks;
    // Takes the place of the save dialog: it notes the proposed path and answers with the target
    // as if the user had chosen it. Both variables are captured by reference and have to live
    // until the download has ended.
    hooks.save = [&](const QString &proposed) {
        offered = proposed;
        return target;
    };
    SetFileChooserHooks(hooks);
    TFrm_Clt_PicFile1 w;
    QSignalSpy done(&w, &TFrm_Clt_PicFile1::thumbnailsLoaded);
    w.show();
    QVERIFY(done.wait(10000));
    QTRY_VERIFY(w.isEnabled());
    w.OpenItem(0);
    // OpenItem() may return before the file has been fetched, so the test polls for the file
    // instead of looking once.
    QTRY_VERIFY(QFile::exists(target));
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("123"));
    QCOMPARE(QFileInfo(offered).fileName(), QStringLiteral("合同.doc"));
    // The proposal must be a full path, yet not under the program's own folder, which a relative
    // name could easily end up in.
    QVERIFY(QFileInfo(offered).isAbsolute());
    QVERIFY(!QFileInfo(offered).absolutePath().startsWith(QCoreApplication::applicationDirPath()));
}

void TestAttachmentWindows::mixedDeleteResults()
{
    m_server->replyData(QStringLiteral("AA_GetPackData/"), picRows(3, 0));
    TFrm_Clt_PicFile1 w;
    QSignalSpy listed(&w, &TFrm_Clt_PicFile1::thumbnailsLoaded);
    w.show();
    QVERIFY(listed.wait(10000));
    w.SetAllChecked(true);
    // Queued answers are used up in order, one for each ticked row: the first is accepted, the
    // second refused with a reason, and the third connection is dropped without an answer.
    m_server->reply(QStringLiteral("AA_PostFile/"), {{"msg", ""}, {"tbid", 1}});
    m_server->reply(QStringLiteral("AA_PostFile/"), {{"msg", QStringLiteral("该图文已被引用")}, {"tbid", 0}});
    m_server->reply(QStringLiteral("AA_PostFile/"), FakeReply::close());
    QSignalSpy deleted(&w, &TFrm_Clt_PicFile1::deletionDone);
    w.SpBtDeleteClick();
    QVERIFY(deleted.wait(10000));
    QTest::qWait(50);
    const QList<FakeRequest> sent = m_server->requests(QStringLiteral("AA_PostFile/"));
    // Three requests prove that neither the refusal nor any other result ends the run early: the
    // rows after a failure are still tried.
    QCOMPARE(sent.size(), 3);
    QCOMPARE(sent[0].text(QStringLiteral("tbid")), QStringLiteral("1"));
    // `editflag` has to travel as a JSON number here, not as a string holding digits.
    QVERIFY(sent[0].isIntMember(QStringLiteral("editflag")));
    QCOMPARE(sent[2].text(QStringLiteral("filename")), QStringLiteral("{F2}.doc"));
    // only the first went; the other two stay, and both are listed
    QCOMPARE(w.tileCount(), 2);
    // The table behind the tiles is checked along with the tiles, since both must lose exactly the
    // accepted row.
    QCOMPARE(w.rows().recordCount(), 2);
    QCOMPARE(w.statusText(0), QStringLiteral("总数：2"));
    const QString shown = m_messages->infoTexts().join(QStringLiteral("\n"));
    QVERIFY2(shown.contains(QStringLiteral("该图文已被引用")), qPrintable(shown));
    // Failures are listed by a position counted from 1, so the dropped connection on the third row
    // is 序号3. The accepted first row must not be mentioned.
    QVERIFY(shown.contains(QStringLiteral("序号3")));
    QVERIFY(!shown.contains(QStringLiteral("序号1")));
}

void TestAttachmentWindows::deleteRemovesExactlyTheAcceptedTiles_data()
{
    // five tiles, 文件0 … 文件4; the answers go to the ticked tiles in order
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<QStringList>("answers"); // "" accepted, else the refusal
    QTest::addColumn<QStringList>("left");
    QTest::newRow("three accepted") << QList<int>{0, 2, 3} << QStringList{"", "", ""} << QStringList{"文件1.doc", "文件4.doc"};
    // The second answer belongs to tile 2, so 文件2 stays while 文件0 and 文件3 go, leaving 1, 2 and 4.
    // Code that removed tiles by number without allowing for those already gone would take the
    // wrong ones.
    QTest::newRow("middle refused") << QList<int>{0, 2, 3} << QStringList{"", "已被引用", ""}
                                    << QStringList{"文件1.doc", "文件2.doc", "文件4.doc"};
    // Covers both ends of the list, where an index that is off by one would run out of range or
    // hit a neighbour.
    QTest::newRow("first and last") << QList<int>{0, 4} << QStringList{"", ""}
                                    << QStringList{"文件1.doc", "文件2.doc", "文件3.doc"};
}

void TestAttachmentWindows::deleteRemovesExactlyTheAcceptedTiles()
{
    QFETCH(QList<int>, ticked);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, left);
    m_server->replyData(QStringLiteral("AA_GetPackData/"), picRows(5, 0));
    TFrm_Clt_PicFile1 w;
    QSignalSpy listed(&w, &TFrm_Clt_PicFile1::thumbnailsLoaded);
    w.show();
    QVERIFY(listed.wait(10000));
    QTRY_VERIFY(w.isEnabled());
    for (int tile : ticked)
        w.view()->item(tile)->setCheckState(Qt::Checked);
    // Builds the server's two kinds of answer from one text: an empty message goes with tbid 1 for
    // accepted, a refusal with tbid 0.
    for (const QString &msg : answers)
        m_server->reply(QStringLiteral("AA_PostFile/"), {{"msg", msg}, {"tbid", msg.isEmpty() ? 1 : 0}});
    QSignalSpy deleted(&w, &TFrm_Clt_PicFile1::deletionDone);
    w.SpBtDeleteClick();
    QVERIFY(deleted.wait(10000));
    // Names are gathered once from the tiles' tooltips and once from the table. Comparing both
    // with the same list shows that they are still in step after the removal.
    QStringList tiles;
    QStringList rows;
    for (int i = 0; i < w.tileCount(); ++i)
        tiles << w.view()->item(i)->toolTip();
    for (int r = 0; r < w.rows().recordCount(); ++r)
        rows << w.rows().text(r, w.rows().findColumn(u"username"));
    QCOMPARE(tiles, left);
    QCOMPARE(rows, left);
    QCOMPARE(w.statusText(0), QStringLiteral("总数：%1").arg(left.size()));
}

void TestAttachmentWindows::partedDownload_data()
{
    QTest::addColumn<QString>("quarter");  // every slice is the same text
    QTest::addColumn<bool>("oneFails");
    QTest::addColumn<QByteArray>("expected");
    // The slice is 8 characters long and decodes to "abcabc". Four of them make a text of 32
    // characters, and the result is that word four times over.
    QTest::newRow("plain") << "YWJjYWJj" << false << QByteArray("abcabc").repeated(4);
    // The line break counts as two characters of the slice, so it is 10 long and the whole text
    // 40, but it adds nothing to the decoded bytes.
    QTest::newRow("with CRLF") << "YWJj\r\nYWJj" << false << QByteArray("abcabc").repeated(4);
    // The short slice fails twice, and the whole download then yields no data at all, not the
    // three good quarters.
    QTest::newRow("one failing") << "YWJjYWJj" << true << QByteArray();
}

void TestAttachmentWindows::partedDownload()
{
    QFETCH(QString, quarter);
    QFETCH(bool, oneFails);
    QFETCH(QByteArray, expected);
    const QString method = QStringLiteral("AA_GetFile_Thread/");
    // The first answer carries only the size. It counts characters of base64 text, not bytes of
    // the file, and the slice positions are worked out from it.
    m_server->reply(method, {{"msg", ""}, {"filesize", QString::number(quarter.size() * 4)}});
    // Three slices are answered in full; whichever is served after them gets the standing answer
    // scripted below, and so does its retry.
    for (int i = 0; i < 3; ++i)
        m_server->reply(method, {{"msg", ""}, {"filecontent", quarter}});
    // the fourth answer (and its second try) is one character short
    m_server->replyAlways(method, FakeReply::json({{"msg", ""}, {"filecontent", oneFails ? quarter.left(quarter.size() - 1) : quarter}}));
    // Both are handed to the download by address and must outlive the call. The cancel flag stays
    // false throughout, so the outcome depends on the answers alone.
    PartedProgress progress;
    std::atomic<bool> cancel {false};
    const PartedDownload got = DownloadFileInParts(ServerTarget::current(), QStringLiteral("{X}.png"), &progress, &cancel);
    QCOMPARE(got.data, expected);
    QCOMPARE(got.error.isEmpty(), !oneFails);
    // The length is reported for the failing row too, since the size had been learned before any
    // slice went wrong.
    QCOMPARE(got.textLength, qint64(quarter.size() * 4));
    const QList<FakeRequest> sent = m_server->requests(method);
    // One request for the size and four for the slices make 5. The short slice is asked for once
    // more, which makes 6, and there is no third try.
    QCOMPARE(sent.size(), oneFails ? 6 : 5);
    QCOMPARE(sent[0].text(QStringLiteral("getflag")), QStringLiteral("0"));
    // The size request is told apart by getflag "0" and by having no numeric `startpos`; the slice
    // requests must send both positions as numbers.
    QVERIFY(!sent[0].isIntMember(QStringLiteral("startpos")));
    QList<qint64> starts;
    for (int i = 1; i < sent.size(); ++i) {
        QVERIFY(sent[i].isIntMember(QStringLiteral("startpos")) && sent[i].isIntMember(QStringLiteral("endpos")));
        starts.append(sent[i].text(QStringLiteral("startpos")).toLongLong());
    }
    // The slices may be requested in any order, so the starts are sorted before they are compared;
    // std::unique also needs equal values side by side. With a slice of 8 the result is 0, 8, 16
    // and 24.
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end()); // a retried slice asks again
    const qint64 q = quarter.size();
    QCOMPARE(starts, (QList<qint64> {0, q, 2 * q, 3 * q}));
}

void TestAttachmentWindows::bogusFileSize()
{
    // a size no attachment can have is refused before anything is allocated
    MemTable rows = picRows(1, 1);
    // The size comes as text and is far above the limit of 51200K named in the expected message.
    m_server->replyAlways(QStringLiteral("AA_GetFile_Thread/"), FakeReply::json({{"msg", ""}, {"filesize", "900000000000000"}}));
    TFrm_Clt_PicFile2 viewer;
    viewer.FDM_Master1 = &rows;
    viewer.PicFileId = 1;
    QSignalSpy done(&viewer, &TFrm_Clt_PicFile2::downloadDone);
    viewer.show();
    QVERIFY(done.wait(10000));
    QCOMPARE(done.first().first().toBool(), false);
    QVERIFY2(viewer.lastError().contains(QStringLiteral("超过附件上限51200K")), qPrintable(viewer.lastError()));
    // The message may follow the signal, so it is polled for.
    QTRY_VERIFY(!m_messages->infoTexts().isEmpty());
    QVERIFY(m_messages->infoTexts().last().startsWith(QStringLiteral("图片加载失败！详细信息：")));
    // A single request shows that the viewer stopped after the size and never asked for a slice.
    QCOMPARE(m_server->requests(QStringLiteral("AA_GetFile_Thread/")).size(), 1);
}

void TestAttachmentWindows::uploadResults()
{
    const QString ok = writeFile(m_app->filePath(QStringLiteral("ok.png")), "PNGDATA");
    const QString refused = writeFile(m_app->filePath(QStringLiteral("refused.pdf")), "PDFDATA");
    const QString dropped = writeFile(m_app->filePath(QStringLiteral("dropped.txt")), "TEXT");
    const QString broken = writeFile(m_app->filePath(QStringLiteral("broken.docx")), "DOCX");
    const QString big = m_app->filePath(QStringLiteral("big.bin"));
    {
        // Resizing gives the file its length without writing content: 51201 * 1024 bytes is one K
        // above the limit of 51200K. The braces close the file before the window looks at it.
        QFile f(big);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(qint64(51201) * 1024));
    }
    m_server->replyData(QStringLiteral("AA_GetPackData/"), picRows(0, 0));
    TFrm_Clt_PicFile3 w;
    w.ReferBillType = 0;
    w.ReferMasterId = 9;
    w.ReferDetailId = 9;
    // No stored attachment has a negative id, so the window opens with an empty list, ready for
    // new files.
    w.PicFileCondition = QStringLiteral("picfileid<0");
    QSignalSpy loaded(&w, &TFrm_Clt_PicFile3::loaded);
    w.show();
    QVERIFY(loaded.wait(10000));
    w.AddFiles({ok, refused, dropped, broken, big});
    // Of the five files the oversized one is turned away when it is added and named in a message,
    // so it never becomes a row.
    QCOMPARE(w.rows().recordCount(), 4);
    QVERIFY(m_messages->infoTexts().join(QString()).contains(QStringLiteral("big.bin")));
    QFile::remove(dropped); // gone before the save
    // Three answers for four rows: the file deleted above fails before anything is sent, so the
    // dropped connection falls to broken.docx and not to dropped.txt.
    m_server->reply(QStringLiteral("AA_PostFile/"), {{"msg", ""}, {"tbid", 11}});
    m_server->reply(QStringLiteral("AA_PostFile/"), {{"msg", QStringLiteral("空间不足")}, {"tbid", 0}});
    m_server->reply(QStringLiteral("AA_PostFile/"), FakeReply::close());
    QSignalSpy saved(&w, &TFrm_Clt_PicFile3::saveDone);
    w.BitBtn4Click();
    QVERIFY(saved.wait(10000));
    QList<int> states;
    for (int r = 0; r < w.rows().recordCount(); ++r)
        states.append(UpStatusOf(w.rows(), r));
    // The order is that of the rows: ok, refused, dropped, broken. One failure doesn't keep the
    // later rows from being tried, and each row keeps its own state.
    QCOMPARE(states, (QList<int> {UpDone, UpFailed, UpFailed, UpFailed}));
    QCOMPARE(w.Saved, 1);
    const QStringList failures = w.lastFailures();
    // The failures come in row order, each with its own cause: the server's refusal, the file that
    // is gone, and the broken transfer.
    QCOMPARE(failures.size(), 3);
    QVERIFY(failures[0].contains(QStringLiteral("空间不足")));
    QVERIFY(failures[1].contains(QStringLiteral("文件不存在")));
    QVERIFY(failures[2].contains(QStringLiteral("传输失败")));
    const QList<FakeRequest> sent = m_server->requests(QStringLiteral("AA_PostFile/"));
    QCOMPARE(sent.size(), 3);
    // The names are compared as an ordered list, so the order of the members in the request is
    // held fixed as well as their presence.
    QCOMPARE(sent[0].keys(), (QStringList {"loginflag", "accountid", "opid", "editflag", "fileflag", "filedata",
                                          "filename", "fldname", "fldcontent", "tbid"}));
    QCOMPARE(QByteArray::fromBase64(sent[0].text(QStringLiteral("filedata")).toLatin1()), QByteArray("PNGDATA"));
    // The row's values carry the bill type and both ids set on the window, followed by the name
    // the user knows. The stored name in `filename` is a different one, but keeps the extension.
    QVERIFY(sent[0].text(QStringLiteral("fldcontent")).contains(QStringLiteral(",0,9,9,-1,0,'ok.png'")));
    QVERIFY(sent[0].text(QStringLiteral("filename")).endsWith(QStringLiteral(".png")));
    // a second save sends the failed rows again, never the transferred one
    m_server->clearRequests();
    m_server->replyAlways(QStringLiteral("AA_PostFile/"), FakeReply::json({{"msg", ""}, {"tbid", 12}}));
    // Emptied so that dropped.txt, found in the messages below, can only come from the second
    // save.
    m_messages->clear();
    w.BitBtn4Click();
    QVERIFY(saved.wait(10000));
    // Two requests, for refused.pdf and broken.docx. ok.png is already stored, and dropped.txt
    // fails on this computer again.
    QCOMPARE(m_server->requests(QStringLiteral("AA_PostFile/")).size(), 2);
    // the row whose file is gone is listed again
    QTRY_VERIFY(m_messages->infoTexts().join(QString()).contains(QStringLiteral("dropped.txt")));
}

void TestAttachmentWindows::importMatchFailsLocally()
{
    const QString good = writeFile(m_app->filePath(QStringLiteral("HT-001_scan.jpg")), "JPG");
    // Nothing stands before the separator in this name, so there is no number to match a contract
    // by. That row has to fail without a request.
    const QString empty = writeFile(m_app->filePath(QStringLiteral("_2.pdf")), "PDF");
    m_server->replyData(QStringLiteral("AA_GetPackData/"), picRows(0, 0));
    m_server->replyAlways(QStringLiteral("AA_InputFile/"), FakeReply::json({{"msg", ""}, {"tbid", 3}}));
    TFrm_Clt_InputFile1 w;
    QSignalSpy loaded(&w, &TFrm_Clt_InputFile1::loaded);
    w.show();
    QVERIFY(loaded.wait(10000));
    w.AddFiles({good, empty});
    // Mode 2 takes the part of the file name before the separator, so "HT-001_scan.jpg" gives
    // HT-001. With an empty separator the start is refused with a message.
    w.SetMatchMode(2, QString());
    w.BitBtn4Click();
    QVERIFY(m_messages->infoTexts().contains(QStringLiteral("分隔符不能为空！")));
    w.SetMatchMode(2, QStringLiteral("_"));
    QSignalSpy done(&w, &TFrm_Clt_InputFile1::importDone);
    w.BitBtn4Click();
    QVERIFY(done.wait(10000));
    const QList<FakeRequest> sent = m_server->requests(QStringLiteral("AA_InputFile/"));
    // Two files but one request: only the name with a usable number reaches the server.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].text(QStringLiteral("checkcontent")), QStringLiteral("tablecode='HT-001'"));
    QCOMPARE(sent[0].text(QStringLiteral("checkuser")), QStringLiteral("HT-001"));
    // Unlike the delete request, this call doesn't send `editflag` as a JSON number, while
    // `addflag` has to be one.
    QVERIFY(!sent[0].isIntMember(QStringLiteral("editflag")));
    QVERIFY(sent[0].isIntMember(QStringLiteral("addflag")));
    QCOMPARE(UpStatusOf(w.rows(), 0), int(UpDone));
    QCOMPARE(UpStatusOf(w.rows(), 1), int(UpFailed));
    QCOMPARE(w.lastFailures().size(), 1);
    QTRY_VERIFY(w.isEnabled());
    SaveScreenshot(&w, QStringLiteral("attachment_import.png"));
}

void TestAttachmentWindows::importEnterMovesOn_data()
{
    // `from` and `to` are object names, looked up with findChild() in the test. Renaming one of
    // these widgets breaks the lookup.
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("to");
    QTest::newRow("match mode to the separator") << "BoxPrintStyle1"
                                                 << "_"
                                                 << "Edit1";
    QTest::newRow("separator to 保存") << "Edit1"
                                       << "_"
                                       << "BitBtn4";
    QTest::newRow("empty separator to 保存") << "Edit1"
                                             << ""
                                             << "BitBtn4";
}

// Presses Enter first in a field, where it may only move the focus, and then on the save button,
// where it has to work like a click.
void TestAttachmentWindows::importEnterMovesOn()
{
    QFETCH(QString, from);
    QFETCH(QString, separator);
    QFETCH(QString, to);
    const QString file = writeFile(m_app->filePath(QStringLiteral("HT-001_scan.jpg")), "JPG");
    m_server->replyData(QStringLiteral("AA_GetPackData/"), picRows(0, 0));
    m_server->replyAlways(QStringLiteral("AA_InputFile/"), FakeReply::json({{"msg", ""}, {"tbid", 3}}));
    TFrm_Clt_InputFile1 w;
    QSignalSpy loaded(&w, &TFrm_Clt_InputFile1::loaded);
    w.show();
    QVERIFY(loaded.wait(10000));
    QTRY_VERIFY(w.isEnabled());
    w.AddFiles({file});
    w.SetMatchMode(2, separator); // by number up to the separator
    // Emptied so that the comparison with an empty list after the key press speaks for that key
    // press alone.
    m_messages->clear();
    // Keyboard focus exists only in an active window; without this the hasFocus() checks below
    // would time out.
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto *start = w.findChild<QWidget *>(from);
    auto *want = w.findChild<QWidget *>(to);
    QVERIFY(start && want);
    start->setFocus();
    QTRY_VERIFY(start->hasFocus());

    // The key goes to whichever widget really holds the focus, which need not be the one
    // setFocus() was called on.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // nothing started: no worker, no message, nothing sent, still open
    QVERIFY(!w.isBusy());
    QCOMPARE(m_messages->infoTexts(), QStringList());
    QVERIFY(w.isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), want);
    QVERIFY(m_server->requests(QStringLiteral("AA_InputFile/")).isEmpty());

    // Enter on the focused 保存 is the user's own press
    auto *save = qobject_cast<QPushButton *>(want);
    if (!save)
        return;
    QSignalSpy done(&w, &TFrm_Clt_InputFile1::importDone);
    QTest::keyClick(save, Qt::Key_Return);
    // With no separator the press is answered at once by the message and no import starts, so
    // waiting for importDone would only run into its time limit.
    if (separator.isEmpty()) {
        QCOMPARE(m_messages->infoTexts(), QStringList{QStringLiteral("分隔符不能为空！")});
        return;
    }
    QVERIFY(done.count() > 0 || done.wait(10000));
    QCOMPARE(m_server->requests(QStringLiteral("AA_InputFile/")).size(), 1);
}

void TestAttachmentWindows::exportNames()
{
    const QString folder = m_app->filePath(QStringLiteral("out"));
    QDir().mkpath(folder);
    // A file of this name is already in the folder. Its three bytes "OLD" are checked after the
    // export.
    writeFile(folder + QStringLiteral("/a.jpg"), "OLD");
    MemTable source;
    source.setColumns({ColumnDef(QStringLiteral("pactid"), FieldType::Int32)});
    for (int id : {7, 8}) {
        source.append();
        source.field(u"pactid").setInteger(id);
        source.post();
    }
    DataGrid view;
    GridOptions o;
    o.checkBoxes = true;
    view.setOptions(o);
    GridDefinition d;
    GridColumn c;
    c.field = QStringLiteral("pactid");
    d.columns = {c};
    view.setDefinition(d);
    view.setKeyField(QStringLiteral("pactid"));
    view.setTable(&source);
    view.setRowChecked(0, true);
    view.setRowChecked(1, true);

    MemTable first = picRows(2, 2), second = picRows(1, 1);
    // All three attachments end up wanting the name a.jpg: two carry it directly, and the third
    // has it behind a path that must be dropped.
    first.setValue(0, first.findColumn(u"username"), QStringLiteral("a.jpg"));
    first.setValue(1, first.findColumn(u"username"), QStringLiteral("..\\..\\a.jpg"));
    second.setValue(0, second.findColumn(u"username"), QStringLiteral("a.jpg"));
    // Answers are used up in order. The first, empty one serves the query made on opening; after
    // that contract 8 is asked before contract 7, so the single row of `second` becomes row 0.
    m_server->replyData(QStringLiteral("AA_GetPackData/"), picRows(0, 0));
    m_server->replyData(QStringLiteral("AA_GetPackData/"), second); // the last selected comes first
    m_server->replyData(QStringLiteral("AA_GetPackData/"), first);
    TFrm_Clt_OutputFile1 w;
    w.SourceBandedView = &view;
    w.SourceTable = &source;
    QSignalSpy listed(&w, &TFrm_Clt_OutputFile1::listLoaded);
    w.show();
    QVERIFY(listed.wait(10000));
    QCOMPARE(w.rows().recordCount(), 3);
    const QList<FakeRequest> queries = m_server->requests(QStringLiteral("AA_GetPackData/"));
    QCOMPARE(queries[1].text(QStringLiteral("condition")),
             QStringLiteral("referbilltype=0 and refermasterid=8 and referdetailid=8"));

    w.SetExportFolder(folder);
    // The answers go to rows 0, 1 and 2. The middle one has no content, so that row fails and
    // writes no file.
    m_server->reply(QStringLiteral("AA_GetFile/"), {{"msg", ""}, {"filecontent", QStringLiteral("MQ==")}});
    m_server->reply(QStringLiteral("AA_GetFile/"), {{"msg", ""}, {"filecontent", QString()}});
    m_server->reply(QStringLiteral("AA_GetFile/"), {{"msg", ""}, {"filecontent", QStringLiteral("Mw==")}});
    QSignalSpy done(&w, &TFrm_Clt_OutputFile1::exportDone);
    w.BitBtn1Click();
    QVERIFY(done.wait(10000));
    // a.jpg is taken, so row 0 becomes a(2).jpg. The failed row uses up no number, and row 2
    // becomes a(3).jpg.
    QCOMPARE(w.lastWritten(), (QStringList {QStringLiteral("a(2).jpg"), QStringLiteral("a(3).jpg")}));
    QCOMPARE(QFile(folder + QStringLiteral("/a.jpg")).size(), 3); // never overwritten
    QCOMPARE(UpStatusOf(w.rows(), 1), int(UpFailed));
    // the next run asks for the failed row only
    m_server->clearRequests();
    m_server->reply(QStringLiteral("AA_GetFile/"), {{"msg", ""}, {"filecontent", QStringLiteral("Mg==")}});
    w.BitBtn1Click();
    QVERIFY(done.wait(10000));
    QCOMPARE(m_server->requests(QStringLiteral("AA_GetFile/")).size(), 1);
    // The name is chosen afresh against the folder, which now holds a.jpg, a(2).jpg and a(3).jpg,
    // so the retried row gets the number 4.
    QCOMPARE(w.lastWritten(), QStringList {QStringLiteral("a(4).jpg")});
}

void TestAttachmentWindows::exportFocusedRecord()
{
    // nothing ticked in the register: the focused contract's attachments are listed
    MemTable source;
    DataGrid view;
    showContracts(source, view, {7, 8}, true);
    // Row 1 is contract 8. Focusing the second row tells a real use of the focus from a fallback
    // to the first row.
    QVERIFY(view.focusRow(1));
    m_server->replyData(QStringLiteral("AA_GetPackData/"), picRows(0, 0));
    m_server->replyData(QStringLiteral("AA_GetPackData/"), picRows(2, 2));
    TFrm_Clt_OutputFile1 w;
    w.SourceBandedView = &view;
    w.SourceTable = &source;
    QSignalSpy listed(&w, &TFrm_Clt_OutputFile1::listLoaded);
    w.show();
    QVERIFY(listed.wait(10000));
    QCOMPARE(w.rows().recordCount(), 2);
    const QList<FakeRequest> queries = m_server->requests(QStringLiteral("AA_GetPackData/"));
    // One query on opening and one for the focused contract; contract 7 is not asked for.
    QCOMPARE(queries.size(), 2);
    QCOMPARE(queries[1].text(QStringLiteral("condition")),
             QStringLiteral("referbilltype=0 and refermasterid=8 and referdetailid=8"));
}

void TestAttachmentWindows::exportListsSecretFilesOnlyWithTheRight_data()
{
    QTest::addColumn<QString>("rights"); // the operator's codes; "admin": an administrator
    QTest::addColumn<bool>("secret"); // the list asks for secret files too
    // The administrator gets the full list without any codes, since the test leaves the detail
    // rights alone for this row.
    QTest::newRow("administrator") << "admin" << true;
    QTest::newRow("export and secret browse") << "0101406,0103402" << true;
    // Without the second code the condition gains " and bm=0", so the narrowing is done in the
    // query and not by hiding rows afterwards.
    QTest::newRow("export only") << "0101406" << false;
}

void TestAttachmentWindows::exportListsSecretFilesOnlyWithTheRight()
{
    QFETCH(QString, rights);
    QFETCH(bool, secret);
    // init() has already set the administrator role, so only the other rows replace it. Role and
    // codes are changed before the window is made, so that it finds the finished rights.
    if (rights != u"admin") {
        EditSession().OpRightName = QStringLiteral("业务员");
        EditSession().OpRightDetail = rights;
    }
    MemTable source;
    DataGrid view;
    showContracts(source, view, {8}, false);
    QVERIFY(view.focusRow(0));
    m_server->replyData(QStringLiteral("AA_GetPackData/"), picRows(0, 0));
    m_server->replyData(QStringLiteral("AA_GetPackData/"), picRows(1, 1));
    TFrm_Clt_OutputFile1 w;
    w.SourceBandedView = &view;
    w.SourceTable = &source;
    QSignalSpy listed(&w, &TFrm_Clt_OutputFile1::listLoaded);
    w.show();
    QVERIFY(listed.wait(10000));
    const QList<FakeRequest> queries = m_server->requests(QStringLiteral("AA_GetPackData/"));
    QCOMPARE(queries.size(), 2);
    QCOMPARE(queries[1].text(QStringLiteral("condition")),
             QStringLiteral("referbilltype=0 and refermasterid=8 and referdetailid=8")
                 + (secret ? QString() : QStringLiteral(" and bm=0")));
}

namespace {

// A camera without hardware: device 0 offers two formats and device 1 a single one, open() always
// succeeds, and every frame is plain yellow so that a drawn picture can be recognised by its
// colour.
class FakeCamera : public CameraFrameSource {
public:
    QStringList devices() override { return {QStringLiteral("cam A"), QStringLiteral("cam B")}; }
    QStringList formats(int device) override
    {
        return device == 0 ? QStringList {QStringLiteral("640x480"), QStringLiteral("320x240")}
                           : QStringList {QStringLiteral("1280x720")};
    }
    // Device 0 with instance 2 becomes /dev/video2, device 1 with instance 0 becomes /dev/video10.
    // FakeInputs answers by these names, so the two classes have to agree on them.
    QString deviceId(int device, int instance) override { return QStringLiteral("/dev/video%1").arg(device * 10 + instance); }
    bool open(int device, int instance, int format, QString *) override
    {
        opened = {device, instance, format};
        m_open = true;
        // The size follows the format index alone: index 1 gives 320x240, any other 640x480,
        // whichever device is opened.
        m_frame = QImage(format == 1 ? QSize(320, 240) : QSize(640, 480), QImage::Format_RGB32);
        m_frame.fill(Qt::yellow);
        return true;
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    // A closed camera returns a null image, so code that takes a snapshot without a running
    // preview gets nothing to store.
    QImage frame() override { return m_open ? m_frame : QImage(); }
    QList<int> opened; // device, instance, format of the last open

private:
    bool m_open = false;
    QImage m_frame;
};

// Overrides the device list alone; everything else is inherited, so what a window does differently
// with it comes from the empty list.
class NoCamera : public FakeCamera {
public:
    QStringList devices() override { return {}; }
};

// Video inputs by device node, as a capture card lists them; a select can
// be made to fail the way a streaming device refuses it.
class FakeInputs : public VideoInputControl {
public:
    // Node video0 has three inputs, video2 has one, and any other node reports an error with an
    // empty list.
    VideoInputList inputs(const QString &deviceId) override
    {
        VideoInputList out;
        if (deviceId == QStringLiteral("/dev/video0")) {
            out.names = {QStringLiteral("复合"), QStringLiteral("S端子"), QStringLiteral("调谐器")};
            out.current = current;
        } else if (deviceId == QStringLiteral("/dev/video2")) {
            out.names = {QStringLiteral("复合")};
        } else {
            out.error = QStringLiteral("设备没有视频源");
        }
        return out;
    }
    bool select(const QString &deviceId, int index, QString *error) override
    {
        // A refusal is checked first, so a failed select is neither noted in `selected` nor
        // changes `current`, just as the device would keep its old input.
        if (!refusal.isEmpty()) {
            *error = refusal;
            return false;
        }
        selected.append(deviceId + QLatin1Char('#') + QString::number(index));
        current = index;
        return true;
    }
    // Starts at 1 so that the window has to show the device's own choice; a list that merely began
    // at its first entry would be noticed.
    int current = 1;
    QString refusal;
    QStringList selected; // "node#input" of each select
};

} // namespace

void TestAttachmentWindows::cameraSnapshots()
{
    // The factory is global, so the old one is kept and put back at the end. It is replaced before
    // the window is made, so that the window gets the fake.
    const CameraSourceFactory old = SetCameraSourceFactory([] { return std::make_unique<FakeCamera>(); });
    TFrm_Clt_PicFile5 w;
    w.show();
    QCOMPARE(w.deviceNames(), (QStringList {QStringLiteral("cam A"), QStringLiteral("cam B")}));
    QCOMPARE(w.formatNames(), (QStringList {QStringLiteral("640x480"), QStringLiteral("320x240")}));
    // Saving without a snapshot only gives a message and keeps the window open for the calls that
    // follow.
    w.SpeedButton2Click();
    QCOMPARE(m_messages->infoTexts().value(0), QStringLiteral("当前无图像！"));
    w.SpeedButton1Click(true);
    // One try more than allowed: 101 presses leave 100 pictures, and the last one brings the
    // message about the limit.
    for (int i = 0; i < TFrm_Clt_PicFile5::MaxSnapshots + 1; ++i)
        w.SpeedButton3Click();
    QCOMPARE(w.snapshotCount(), 100);
    QVERIFY(m_messages->infoTexts().contains(QStringLiteral("不能超过100张图像！")));
    // Index 0 is deleted each time, so the remaining pictures move up; 97 rounds leave 3, the
    // number of files expected from the save.
    for (int i = 0; i < 97; ++i)
        w.DeleteSnapshot(0);
    QCOMPARE(w.snapshotCount(), 3);
    SaveScreenshot(&w, QStringLiteral("attachment_camera.png"));
    w.SetZoom(3000);
    QCOMPARE(w.zoomText(), QStringLiteral("Zoom (3000%)"));
    w.SpeedButton2Click();
    QCOMPARE(w.Saved, 1);
    QCOMPARE(w.CapturedFiles.size(), 3);
    for (const QString &f : w.CapturedFiles) {
        QCOMPARE(QFileInfo(f).dir().dirName(), QStringLiteral("MyCamera"));
        QVERIFY(f.endsWith(QStringLiteral("}.jpg")));
        // The files have the size of the camera frame. The zoom of 3000% set before the save
        // affects the view and not the stored picture.
        QCOMPARE(QImage(f).size(), QSize(640, 480));
    }
    SetCameraSourceFactory(old);
}

void TestAttachmentWindows::cameraDeviceSettings()
{
    // each device lists its formats and video inputs; the preview opens the
    // chosen instance, format and input
    FakeCamera *camera = nullptr;
    // The factory hands the camera to the window and keeps a plain pointer for the test. The
    // window owns the object, so the pointer may be used only while the window lives.
    const CameraSourceFactory old = SetCameraSourceFactory([&camera] {
        auto c = std::make_unique<FakeCamera>();
        camera = c.get();
        return c;
    });
    // QVERIFY and QCOMPARE return from the test when they fail, so the factory is restored by a
    // guard. The window is declared later and is therefore destroyed before the guard runs.
    const auto restore = qScopeGuard([&] { SetCameraSourceFactory(old); });
    TFrm_Clt_PicFile5 w;
    w.show();
    auto *devices = w.findChild<QComboBox *>(QStringLiteral("ComboBox1"));
    auto *formats = w.findChild<QComboBox *>(QStringLiteral("ComboBox3"));
    auto *instance = w.findChild<QLineEdit *>(QStringLiteral("Edit4"));
    QVERIFY(devices && formats && instance);
    QCOMPARE(instance->text(), QStringLiteral("0"));
    formats->setCurrentIndex(1);
    instance->setText(QStringLiteral("2"));
    w.SpeedButton1Click(true);
    // Device 0, instance 2 from Edit4, and the format at index 1.
    QCOMPARE(camera->opened, (QList<int>{0, 2, 1}));
    w.SpeedButton1Click(false);
    devices->setCurrentIndex(1);
    QCOMPARE(w.formatNames(), QStringList{QStringLiteral("1280x720")});
    instance->setText(QStringLiteral("x"));
    w.SpeedButton1Click(true);
    // Text that is no number counts as instance 0, and after the change of device the format is
    // back at the first entry, giving {1, 0, 0}.
    QCOMPARE(camera->opened, (QList<int>{1, 0, 0}));
    // zoomed far in, the view is as large as the zoomed picture and shows it
    w.SetZoom(3000);
    QTRY_COMPARE(w.zoomedSize(), QSize(640 * 30, 480 * 30));
    // The middle of the visible part is grabbed from the screen widget, so this tests the painting
    // at thirty times the size and not only the computed size.
    const QImage seen = w.findChild<QScrollArea *>()->viewport()->grab().toImage();
    QCOMPARE(seen.pixelColor(seen.width() / 2, seen.height() / 2), QColor(Qt::yellow));
}

void TestAttachmentWindows::cameraVideoInputs()
{
    // 视频源 lists the device's inputs with its current one chosen; choosing
    // another sets it on the device, a refusal is said and not shown as done
    const CameraSourceFactory oldSource = SetCameraSourceFactory([] { return std::make_unique<FakeCamera>(); });
    FakeInputs *inputs = nullptr;
    // Kept by plain pointer like the camera above, so the test can script a refusal and read the
    // selects the window made.
    const VideoInputsFactory oldInputs = SetVideoInputsFactory([&inputs] {
        auto c = std::make_unique<FakeInputs>();
        inputs = c.get();
        return c;
    });
    const auto restore = qScopeGuard([&] {
        SetCameraSourceFactory(oldSource);
        SetVideoInputsFactory(oldInputs);
    });
    TFrm_Clt_PicFile5 w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *devices = w.findChild<QComboBox *>(QStringLiteral("ComboBox1"));
    auto *box = w.findChild<QComboBox *>(QStringLiteral("ComboBox2"));
    auto *instance = w.findChild<QLineEdit *>(QStringLiteral("Edit4"));
    QVERIFY(devices && box && instance);
    QCOMPARE(w.inputNames(), (QStringList{QStringLiteral("复合"), QStringLiteral("S端子"), QStringLiteral("调谐器")}));
    QCOMPARE(box->currentText(), QStringLiteral("S端子"));
    QVERIFY(box->isEnabled());
    // Showing the device's present input must not set it again; a select is due only when the user
    // picks another.
    QVERIFY(inputs->selected.isEmpty());

    box->setFocus();
    // Down moves from index 1 to 2, and the select is noted with the node and the new index.
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->currentText(), QStringLiteral("调谐器"));
    QCOMPARE(inputs->selected, QStringList{QStringLiteral("/dev/video0#2")});

    inputs->refusal = QStringLiteral("Device or resource busy");
    QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(m_messages->infoTexts().value(0), QStringLiteral("设置视频源失败！详细信息：Device or resource busy"));
    // The key had moved the box to S端子. After the refusal it must go back to 调谐器, the input the
    // device still uses, and the number of selects stays at one.
    QCOMPARE(box->currentText(), QStringLiteral("调谐器"));
    QCOMPARE(inputs->selected.size(), 1);
    inputs->refusal.clear();

    // a device without inputs: the list is empty, says why, and the camera opens
    devices->setCurrentIndex(1);
    // Device 1 with instance 0 is /dev/video10, which the fake answers with an error.
    QVERIFY(w.inputNames().isEmpty());
    QVERIFY(!box->isEnabled());
    QCOMPARE(box->toolTip(), QStringLiteral("设备没有视频源"));
    w.SpeedButton1Click(true);
    // The one message is still that of the refusal above: opening the preview on a device without
    // inputs adds none.
    QCOMPARE(m_messages->infoTexts().size(), 1);
    w.SpeedButton1Click(false);

    // the inputs are those of the instance Edit4 names
    instance->setText(QStringLiteral("2"));
    // The instance is typed while device 1 is chosen, and the change back to device 0 reads the
    // inputs anew. Together they name /dev/video2, which has a single input.
    devices->setCurrentIndex(0);
    QCOMPARE(w.inputNames(), QStringList{QStringLiteral("复合")});
    // There is no second entry to move to, so the key must not cause a select on the device.
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(inputs->selected.size(), 1);
}

void TestAttachmentWindows::cameraLeastSize()
{
    const CameraSourceFactory old = SetCameraSourceFactory([] { return std::make_unique<NoCamera>(); });
    const auto restore = qScopeGuard([&] { SetCameraSourceFactory(old); });
    TFrm_Clt_PicFile5 w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Asks for less than the window allows; the size that comes out is the minimum of 620x400 in
    // both directions. No camera is needed for this.
    w.resize(300, 200);
    QCOMPARE(w.size(), QSize(620, 400));
    SaveScreenshot(&w, QStringLiteral("attachment_camera_least.png"));
}

void TestAttachmentWindows::zoomedPart_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QRect>("exposed");
    QTest::addColumn<QRect>("source");
    QTest::addColumn<QRectF>("target");
    // a 1280x720 frame
    QTest::newRow("100%") << 100 << QRect(0, 0, 640, 480) << QRect(0, 0, 640, 480) << QRectF(0, 0, 640, 480);
    // Ten screen pixels show one frame pixel, so an exposed area of 800x600 needs only 80x60
    // pixels of the frame.
    QTest::newRow("1000%, the corner in view") << 1000 << QRect(0, 0, 800, 600) << QRect(0, 0, 80, 60)
                                               << QRectF(0, 0, 800, 600);
    // Screen pixels 5 to 14 touch frame pixels 0 and 1. The source is widened to whole pixels, and
    // the target grows with it to 20x20, or the picture would shift against its neighbours.
    QTest::newRow("1000%, inside two pixels") << 1000 << QRect(5, 5, 10, 10) << QRect(0, 0, 2, 2)
                                              << QRectF(0, 0, 20, 20);
    QTest::newRow("1000%, scrolled") << 1000 << QRect(6400, 3600, 800, 600) << QRect(640, 360, 80, 60)
                                     << QRectF(6400, 3600, 800, 600);
    QTest::newRow("50%") << 50 << QRect(0, 0, 640, 360) << QRect(0, 0, 1280, 720) << QRectF(0, 0, 640, 360);
    // At thirty times the size the picture is 38400x21600. The exposed area starts in the last
    // pixel and reaches beyond the edge, so the source is cut to pixel (1279, 719) and the target
    // starts at 1279 * 30 = 38370 and 719 * 30 = 21570.
    QTest::newRow("3000%, the last pixel") << 3000 << QRect(38390, 21590, 100, 100) << QRect(1279, 719, 1, 1)
                                           << QRectF(38370, 21570, 30, 30);
    // The target keeps its fractions: 1280 and 720 at one percent are 12.8 and 7.2, though the
    // exposed area is given in whole pixels.
    QTest::newRow("1%") << 1 << QRect(0, 0, 13, 8) << QRect(0, 0, 1280, 720) << QRectF(0, 0, 12.8, 7.2);
    // The frame is 1280 wide, so an area starting at 2000 has nothing to draw and both rectangles
    // are empty.
    QTest::newRow("past the picture") << 100 << QRect(2000, 0, 100, 100) << QRect() << QRectF();
}

void TestAttachmentWindows::zoomedPart()
{
    QFETCH(int, zoom);
    QFETCH(QRect, exposed);
    QFETCH(QRect, source);
    QFETCH(QRectF, target);
    // The calculation is a free function, so it is tested without a window or a camera.
    const ZoomedPart part = ZoomedSourceRect(QSize(1280, 720), zoom, exposed);
    QCOMPARE(part.source, source);
    QCOMPARE(part.target, target);
}

void TestAttachmentWindows::noCamera()
{
    const CameraSourceFactory old = SetCameraSourceFactory([] { return std::make_unique<NoCamera>(); });
    TFrm_Clt_PicFile5 w;
    w.show();
    QVERIFY(w.deviceNames().isEmpty());
    QVERIFY(w.noticeText().contains(QStringLiteral("未检测到摄像头")));
    // Snapshot and save are both pressed without a device: nothing may be counted as saved, and
    // the window has to stay open.
    w.SpeedButton3Click();
    w.SpeedButton2Click();
    QCOMPARE(w.Saved, 0);
    QVERIFY(w.isVisible());
    SetCameraSourceFactory(old);
}

void TestAttachmentWindows::pdfViewerGarbage_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty answer") << QString() << QStringLiteral("没有返回文件内容");
    // The text is valid base64, so decoding succeeds and the failure has to come from reading the
    // bytes as a PDF.
    QTest::newRow("not a PDF") << QString::fromLatin1(QByteArray("garbage, no PDF").toBase64()) << QStringLiteral("不是有效的PDF");
}

void TestAttachmentWindows::pdfViewerGarbage()
{
    QFETCH(QString, content);
    QFETCH(QString, message);
    m_server->replyAlways(QStringLiteral("AA_GetFile/"), FakeReply::json({{"msg", ""}, {"filecontent", content}}));
    MemTable rows = picRows(1, 0);
    TFrm_Clt_PicFilePDF w;
    // Expects a reported failure: nullopt would mean that the viewer never said the download had
    // ended.
    QCOMPARE(openViewer(w, rows), std::optional<bool>(false));
    QCOMPARE(w.pageCount(), 0);
    // The particulars come from the table row and not from the file, so they are shown although
    // the download was of no use.
    QVERIFY(w.particulars().contains(QStringLiteral("文件0.doc")));
    QTRY_VERIFY(m_messages->infoTexts().join(QString()).contains(message));
}

void TestAttachmentWindows::pdfViewerSaysItOpens()
{
    // while the file comes the view says so, and stops saying it after
    m_server->replyAlways(QStringLiteral("AA_GetFile/"),
                          FakeReply::json({{"msg", ""}, {"filecontent", QString()}}).delayed(1500));
    MemTable rows = picRows(1, 0);
    TFrm_Clt_PicFilePDF w;
    w.FileUid = QStringLiteral("{F0}.pdf");
    w.PicFileId = 1;
    w.FDM_Master1 = &rows;
    QSignalSpy done(&w, &TFrm_Clt_PicFilePDF::downloadDone);
    w.show();
    // Returns the label's text only while it is shown, and an empty string when it is hidden or
    // doesn't exist, so one comparison covers both ways of taking the notice away.
    auto busyText = [&] {
        auto *l = w.findChild<QLabel *>(QStringLiteral("PdfPaneBusy"));
        return l && l->isVisibleTo(&w) ? l->text() : QString();
    };
    QTRY_COMPARE(busyText(), QStringLiteral("正在打开文件，请稍候......."));
    QVERIFY(done.wait(10000));
    QCOMPARE(busyText(), QString());
}

void TestAttachmentWindows::pdfViewerFind()
{
    // Enter finds at once, Enter again goes on to the next place, and a miss says so
    QByteArray bytes;
    {
        // The inner braces end the painter and then the writer, which completes the PDF. Without
        // them `bytes` would be encoded below while the document was still unfinished.
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        QPdfWriter writer(&out);
        QPainter p(&writer);
        QFont f = p.font();
        f.setPointSize(24);
        p.setFont(f);
        // The word stands once on each page and in different case, so two hits also show that the
        // search ignores case.
        p.drawText(400, 800, QStringLiteral("Alpha one"));
        writer.newPage();
        p.drawText(400, 800, QStringLiteral("Beta then alpha"));
    }
    m_server->replyAlways(QStringLiteral("AA_GetFile/"),
                          FakeReply::json({{"msg", ""}, {"filecontent", QString::fromLatin1(bytes.toBase64())}}));
    MemTable rows = picRows(1, 0);
    TFrm_Clt_PicFilePDF w;
    // Only the end of the download is asked for here; that the document is usable follows from the
    // page count and the search results below.
    QVERIFY(openViewer(w, rows).has_value());
    QCOMPARE(w.pageCount(), 2);
    w.Find(QStringLiteral("alpha"));
    QCOMPARE(w.findResults(), 2);
    QCOMPARE(w.findStatus(), QStringLiteral("第1/2处（第1页）"));
    // Repeating the same word steps on: 1, 2, and then round to 1 again. A different word starts a
    // new search instead.
    w.Find(QStringLiteral("alpha"));
    QCOMPARE(w.findStatus(), QStringLiteral("第2/2处（第2页）"));
    w.Find(QStringLiteral("alpha"));
    QCOMPARE(w.findStatus(), QStringLiteral("第1/2处（第1页）"));
    w.Find(QStringLiteral("gamma"));
    QCOMPARE(w.findResults(), 0);
    QCOMPARE(w.findStatus(), QStringLiteral("未找到：gamma"));
}

void TestAttachmentWindows::mergeWindow()
{
    const QString a = writePdf(m_app->filePath(QStringLiteral("a.pdf")), 1);
    const QString b = writePdf(m_app->filePath(QStringLiteral("b.pdf")), 2);
    const QString bad = writeFile(m_app->filePath(QStringLiteral("bad.pdf")), "not a PDF");
    TFrm_Clt_PicFile8 w;
    w.show();
    QSignalSpy added(&w, &TFrm_Clt_PicFile8::filesAdded);
    w.AddFiles({a});
    QVERIFY(added.wait(10000));
    QTRY_VERIFY(w.isEnabled());
    // With a single file in the list the merge is refused by a message.
    w.BitBtn1Click();
    QVERIFY(m_messages->infoTexts().contains(QStringLiteral("请选择两个或两个以上的PDF文件！")));
    w.AddFiles({bad, b, m_app->filePath(QStringLiteral("c.txt"))});
    QVERIFY(added.wait(10000));
    QTRY_VERIFY(w.isEnabled());
    // a, bad and b are listed and the .txt name is left out. bad.pdf gets in because its content
    // isn't checked until the merge.
    QCOMPARE(w.listedFiles().size(), 3);
    QSignalSpy merged(&w, &TFrm_Clt_PicFile8::mergeDone);
    w.BitBtn1Click();
    QVERIFY(merged.wait(10000));
    // takeFirst() removes the signal from the spy, so the next look at its first entry sees the
    // following merge and not this one.
    QCOMPARE(merged.takeFirst().first().toBool(), false);
    QTRY_VERIFY(m_messages->infoTexts().join(QString()).contains(QStringLiteral("bad.pdf")));
    w.BitBtn4Click(); // nothing merged: nothing to save
    QVERIFY(m_messages->infoTexts().contains(QStringLiteral("请先合并PDF！")));
    // drop the bad file, move b above a, merge and save twice
    w.selectRow(1);
    // The list is a, bad, b, and row 1 is removed. Then b is row 1, and moving it up gives b, a.
    w.SpeedButton2Click();
    w.selectRow(1);
    w.SpeedButton3Click();
    QCOMPARE(w.listedFiles(), (QStringList {b, a}));
    QTRY_VERIFY(w.isEnabled());
    w.BitBtn1Click();
    QVERIFY(merged.wait(10000));
    QCOMPARE(merged.takeFirst().first().toBool(), true);
    // Two pages from b.pdf and one from a.pdf.
    QTRY_COMPARE(w.mergedPages(), 3);
    SaveScreenshot(&w, QStringLiteral("attachment_merge.png"));
    int n = 0;
    // Answers the save dialog by count: the first time with "1_" before the proposed name, the
    // second with "second" and no extension. `n` is captured by reference, and cleanup() removes
    // the hook.
    SetFileChooserHooks({[this, &n](const QString &proposed) {
                             // the second time the user types a name without an extension
                             return ++n == 2 ? m_app->filePath(QStringLiteral("second"))
                                             : m_app->filePath(QStringLiteral("%1_").arg(n) + proposed);
                         },
                         {}, {}});
    w.BitBtn4Click();
    QCOMPARE(w.Saved, 1);
    QCOMPARE(w.SavedFiles.size(), 1);
    QVERIFY(QFileInfo(w.SavedFiles[0]).fileName().startsWith(QStringLiteral("1_LXS_")));
    // A save empties the list, which is why the files are added again for the second round.
    QVERIFY(w.listedFiles().isEmpty());
    w.AddFiles({a, b});
    QVERIFY(added.wait(10000));
    QTRY_VERIFY(w.isEnabled());
    w.BitBtn1Click();
    QVERIFY(merged.wait(10000));
    w.BitBtn4Click();
    QCOMPARE(w.SavedFiles.size(), 2);
    // The missing extension has been added to the typed name, while SavedFiles goes on collecting
    // over both saves.
    QCOMPARE(QFileInfo(w.SavedFiles[1]).fileName(), QStringLiteral("second.pdf"));
    QPdfDocument saved;
    // The first saved file is read back with Qt's own PDF reader, so it must be a complete
    // document and not just exist.
    QCOMPARE(saved.load(w.SavedFiles[0]), QPdfDocument::Error::None);
    QCOMPARE(saved.pageCount(), 3);
}

void TestAttachmentWindows::mergeEnterInTheListStartsNothing()
{
    const QString a = writePdf(m_app->filePath(QStringLiteral("a.pdf")), 1);
    const QString b = writePdf(m_app->filePath(QStringLiteral("b.pdf")), 1);
    TFrm_Clt_PicFile8 w;
    w.show();
    QSignalSpy added(&w, &TFrm_Clt_PicFile8::filesAdded);
    w.AddFiles({a, b});
    QVERIFY(added.wait(10000));
    QTRY_VERIFY(w.isEnabled());
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto *list = w.findChild<QTreeWidget *>();
    QVERIFY(list);
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());
    QSignalSpy merged(&w, &TFrm_Clt_PicFile8::mergeDone);
    // Enter in a window can set off its default button. Here two files are ready to be merged, so
    // a merge set off this way would show in the three checks below.
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(!w.merging());
    QCOMPARE(merged.count(), 0);
    QCOMPARE(m_messages->infoTexts(), QStringList());
}

void TestAttachmentWindows::mergeSaveAfterClearingTheList()
{
    // 清空文件 leaves the merged pages in sight; 保存 asks for files first
    const QString a = writePdf(m_app->filePath(QStringLiteral("a.pdf")), 1);
    const QString b = writePdf(m_app->filePath(QStringLiteral("b.pdf")), 1);
    TFrm_Clt_PicFile8 w;
    w.show();
    QSignalSpy added(&w, &TFrm_Clt_PicFile8::filesAdded);
    w.AddFiles({a, b});
    QVERIFY(added.wait(10000));
    QTRY_VERIFY(w.isEnabled());
    QSignalSpy merged(&w, &TFrm_Clt_PicFile8::mergeDone);
    w.BitBtn1Click();
    QVERIFY(merged.wait(10000));
    QTRY_COMPARE(w.mergedPages(), 2);
    QAction *clear = nullptr;
    // The action is found by its caption among the window's children, so a changed caption makes
    // the check below fail.
    for (QAction *action : w.findChildren<QAction *>())
        if (action->text() == QStringLiteral("清空文件"))
            clear = action;
    QVERIFY(clear);
    // Clearing the list asks for confirmation. The answer has to be prepared before the action
    // runs.
    m_messages->answerNext(true);
    clear->trigger();
    QVERIFY(w.listedFiles().isEmpty());
    int asked = 0;
    SetFileChooserHooks({[this, &asked](const QString &proposed) {
                             ++asked;
                             return m_app->filePath(proposed);
                         },
                         {},
                         {}});
    QPushButton *save = nullptr;
    for (QPushButton *button : w.findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("保存(&S)"))
            save = button;
    QVERIFY(save);
    QTest::mouseClick(save, Qt::LeftButton);
    // The whole list of messages is compared, so neither the merge nor the clearing may have left
    // one of its own.
    QCOMPARE(m_messages->infoTexts(), QStringList{QStringLiteral("请选择PDF文件！")});
    // The save dialog must not even have opened: the check for files comes before the question for
    // a name.
    QCOMPARE(asked, 0);
    QCOMPARE(w.Saved, 0);
}

void TestAttachmentWindows::mergeListsOnAWorker()
{
    // a dropped folder is scanned behind the wait box; a file chosen in the
    // dialog that cannot be read is named, and those before it stay listed
    QVERIFY(QDir(m_app->path()).mkpath(QStringLiteral("drop/sub")));
    // The extension in capitals, the .txt file and the subfolder are there to be told apart: a.PDF
    // and sub/d.pdf belong in the list, c.txt doesn't.
    const QString a = writePdf(m_app->filePath(QStringLiteral("drop/a.PDF")), 1);
    const QString b = writePdf(m_app->filePath(QStringLiteral("drop/b.pdf")), 1);
    writeFile(m_app->filePath(QStringLiteral("drop/c.txt")), "text");
    const QString d = writePdf(m_app->filePath(QStringLiteral("drop/sub/d.pdf")), 1);
    TFrm_WaitLoading1 *const before = Frm_WaitLoading1;
    // The wait box is a global pointer that the windows share. The test puts in its own box to
    // read the text from it, and the guard below deletes that box and puts the former pointer
    // back.
    auto *box = Frm_WaitLoading1 = new TFrm_WaitLoading1;
    const auto restore = qScopeGuard([&] {
        delete Frm_WaitLoading1;
        Frm_WaitLoading1 = before;
    });
    const QString loading = Session().WaitLoadingText;
    EditSession().WaitLoadingText = QStringLiteral("正在加载数据，请稍候......");
    const auto restoreText = qScopeGuard([&] { EditSession().WaitLoadingText = loading; });
    TFrm_Clt_PicFile8 w;
    w.show();
    QSignalSpy added(&w, &TFrm_Clt_PicFile8::filesAdded);
    w.AddFiles({m_app->filePath(QStringLiteral("drop"))});
    // AddFiles() returns while the scan is still running: the window is locked and the box shows
    // its text before the signal is awaited.
    QVERIFY(!w.isEnabled());
    QCOMPARE(box->LB_Content->text(), QStringLiteral("正在加载识别，请稍候......"));
    QVERIFY(added.wait(10000));
    QTRY_VERIFY(w.isEnabled());
    QCOMPARE(w.listedFiles(), (QStringList{a, b, d}));
    QVERIFY(m_messages->infoTexts().isEmpty());

    const QString missing = m_app->filePath(QStringLiteral("gone.pdf"));
    // The second argument marks files chosen in the dialog, and the box then shows the session's
    // own loading text instead of the one for scanning.
    w.AddFiles({b, missing, a}, true);
    QCOMPARE(box->LB_Content->text(), QStringLiteral("正在加载数据，请稍候......"));
    QVERIFY(added.wait(10000));
    QTRY_VERIFY(w.isEnabled());
    // Reading stops at the missing file: b before it is added, a after it is not. b was already
    // listed and appears twice, so the list doesn't drop duplicates.
    QCOMPARE(w.listedFiles(), (QStringList{a, b, d, b}));
    QTRY_COMPARE(m_messages->infoTexts(),
                 QStringList{QStringLiteral("选择文件失败！详细信息：文件不存在或无法读取：") + missing});
}

void TestAttachmentWindows::pdfModuleMissing()
{
    // without the PDF view module both windows say why where the view would
    // be and stay usable; the merged file can still be saved
    const PdfPaneFactory old = SetPdfPaneFactory([](QWidget *, QString *error) {
        // The path doesn't exist, so resolving fails and writes the reason into `error`; the null
        // pane then tells the window that it has no view.
        ResolveLazyModule("libcontract-nopdf.so", "/nonexistent/libcontract-nopdf.so", "entry", error);
        return std::unique_ptr<PdfPane>();
    });
    const auto restore = qScopeGuard([&old] { SetPdfPaneFactory(old); });
    const QString a = writePdf(m_app->filePath(QStringLiteral("a.pdf")), 1);
    const QString b = writePdf(m_app->filePath(QStringLiteral("b.pdf")), 2);
    // A real PDF is served, so the failure below can come only from the missing view and not from
    // the content.
    QFile file(a);
    QVERIFY(file.open(QIODevice::ReadOnly));
    m_server->replyAlways(QStringLiteral("AA_GetFile/"),
                          FakeReply::json({{"msg", ""}, {"filecontent", QString::fromLatin1(file.readAll().toBase64())}}));
    {
        // The block destroys the viewer before the merge window is made, so the two are tested one
        // after the other.
        MemTable rows = picRows(1, 0);
        TFrm_Clt_PicFilePDF w;
        QCOMPARE(openViewer(w, rows), std::optional<bool>(false));
        auto *reason = w.findChild<QLabel *>(QStringLiteral("PdfPaneMissing"));
        QVERIFY(reason && reason->isVisible());
        QVERIFY2(reason->text().contains(QStringLiteral("libcontract-nopdf.so")), qPrintable(reason->text()));
        QVERIFY(w.particulars().contains(QStringLiteral("文件0.doc")));
        QTRY_VERIFY(m_messages->infoTexts().join(QString()).contains(QStringLiteral("无法显示PDF文件")));
        QTRY_VERIFY(w.isEnabled());
        SaveScreenshot(&w, QStringLiteral("attachment_pdf_module_missing.png"));
        QCOMPARE(w.pageCount(), 0);
        QCOMPARE(w.thumbnailCount(), 0);
        // Zooming and searching have to put up with there being no view behind them; the search
        // reports a miss.
        w.Zoom(1.25);
        w.Find(QStringLiteral("x"));
        QCOMPARE(w.findStatus(), QStringLiteral("未找到：x"));
    }
    TFrm_Clt_PicFile8 w;
    w.show();
    QVERIFY(w.findChild<QLabel *>(QStringLiteral("PdfPaneMissing")));
    QSignalSpy added(&w, &TFrm_Clt_PicFile8::filesAdded);
    w.AddFiles({a, b});
    QVERIFY(added.wait(10000));
    QTRY_VERIFY(w.isEnabled());
    QSignalSpy merged(&w, &TFrm_Clt_PicFile8::mergeDone);
    w.BitBtn1Click();
    QVERIFY(merged.wait(10000));
    // Merging succeeds without a view, so the two must stay independent of each other.
    QCOMPARE(merged.takeFirst().first().toBool(), true);
    SetFileChooserHooks({[this](const QString &proposed) { return m_app->filePath(proposed); }, {}, {}});
    w.BitBtn4Click();
    QCOMPARE(w.Saved, 1);
    QPdfDocument saved;
    QCOMPARE(saved.load(w.SavedFiles.value(0)), QPdfDocument::Error::None);
    // One page from a.pdf and two from b.pdf, although the result could never be shown.
    QCOMPARE(saved.pageCount(), 3);
}

void TestAttachmentWindows::copyRowAndEditMode()
{
    const QString ok = writeFile(m_app->filePath(QStringLiteral("ok.png")), "PNGDATA");
    m_server->replyData(QStringLiteral("AA_GetPackData/"), picRows(0, 0));
    {
        // The braces end this window before the one for edit mode is made, which gets a list
        // answer of its own.
        TFrm_Clt_PicFile3 w;
        QSignalSpy loaded(&w, &TFrm_Clt_PicFile3::loaded);
        w.show();
        QVERIFY(loaded.wait(10000));
        w.AddFiles({ok});
        // The copy is made from the focused row, so a row has to be focused first.
        w.grid()->focusRow(0);
        w.SpeedButton3Click();
        QCOMPARE(w.rows().recordCount(), 2);
        const PicFileRow first = ReadPicFileRow(w.rows(), 0), copy = ReadPicFileRow(w.rows(), 1);
        // Both rows read the same file on disk but have different stored names, so saving one
        // can't replace the other on the server. The default mark isn't copied, as there would
        // otherwise be two defaults.
        QCOMPARE(copy.filepath, first.filepath);
        QVERIFY(copy.filename != first.filename); // a stored file of its own
        QVERIFY(copy.filename.endsWith(QStringLiteral(".png")));
        QVERIFY(!copy.defaultflag);
        // the file is gone: no row, and the user is told why
        QVERIFY(QFile::remove(ok));
        w.SpeedButton3Click();
        QCOMPARE(w.rows().recordCount(), 2);
        QVERIFY(m_messages->infoTexts().join(QString()).contains(QStringLiteral("文件不存在")));
    }
    // edit mode: a row changed after its save goes with the next save
    MemTable existing = picRows(1, 1);
    // This answer is for the second window; the empty one scripted above was used by the first.
    m_server->replyData(QStringLiteral("AA_GetPackData/"), existing);
    m_server->replyAlways(QStringLiteral("AA_PostFile/"), FakeReply::json({{"msg", ""}, {"tbid", 1}}));
    TFrm_Clt_PicFile3 w;
    w.IsModify = 1;
    w.PicFileCondition = QStringLiteral(" picfileid=1");
    QSignalSpy loaded(&w, &TFrm_Clt_PicFile3::loaded);
    w.show();
    QVERIFY(loaded.wait(10000));
    QTRY_VERIFY(w.isEnabled());
    QSignalSpy saved(&w, &TFrm_Clt_PicFile3::saveDone);
    w.BitBtn4Click();
    QVERIFY(saved.wait(10000));
    QCOMPARE(UpStatusOf(w.rows(), 0), int(UpDone));
    // An edit goes out with editflag 1 and the id of the stored row, and without file data, since
    // only the row's particulars are sent.
    const FakeRequest edit = m_server->lastRequest();
    QCOMPARE(edit.text(QStringLiteral("editflag")), QStringLiteral("1"));
    QCOMPARE(edit.text(QStringLiteral("filedata")), QString());
    QCOMPARE(edit.text(QStringLiteral("tbid")), QStringLiteral("1"));
    QTRY_VERIFY(w.isEnabled());
    w.rows().setValue(0, w.rows().findColumn(u"remark"), QStringLiteral("改过"));
    // Writing to the table directly bypasses the grid, so the signal of a finished cell edit is
    // sent by hand. It is what turns the row from done back to waiting; without it the next save
    // would have nothing to send.
    emit w.grid()->cellEdited(0, QStringLiteral("remark"));
    QCOMPARE(UpStatusOf(w.rows(), 0), int(UpWaiting));
    w.BitBtn4Click();
    QVERIFY(saved.wait(10000));
    QVERIFY(m_server->lastRequest().text(QStringLiteral("fldcontent")).endsWith(QStringLiteral("remark='改过'")));
}

// Supplies main() with an application object that can show widgets. The include after it is needed
// because the class with Q_OBJECT is defined in a .cpp file, so its generated code has to be
// compiled in here.
QTEST_MAIN(TestAttachmentWindows)
#include "test_attachment_windows.moc"
