// The designer on a copy of a sample: move a field, change a caption, add
// and delete objects, undo and redo, save; the preview then shows the change.
#include "report_fixtures.h"

#include "platform/report/report_designer.h"
#include "platform/report/report_engine.h"
#include "platform/report/report_prepared.h"
#include "platform/report/report_preview.h"
#include "tests/support/screenshot.h"
#include "tests/support/test_paths.h"

#include <QFile>
#include <QFontMetricsF>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

using namespace report;

namespace {

// A copy of a template of the source tree that the designer may save over.
QString writableCopy(const QTemporaryDir &dir, const QString &sourcePath)
{
    // Keeps the bare file name, so the copy lands directly in the temporary folder. sourcePath
    // must begin with a slash because it is appended to the source folder as it is.
    const QString path = dir.filePath(QFileInfo(sourcePath).fileName());
    // An empty result reports the failure, and callers check for it before they open the designer.
    // QFile::copy() also refuses when the target exists.
    if (!QFile::copy(TestSourceDir() + sourcePath, path))
        return QString();
    // The copy takes over the permissions of its source, which may be read-only, and then save()
    // could not write to it.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

} // namespace

// The tests that edit or show a sample template work on a copy in a temporary folder of their own,
// so they neither touch the source tree nor depend on each other.
class TestReportDesigner : public QObject {
    Q_OBJECT
private slots:
    void editSaveAndPreview();
    void unreadableFile();
    void everyPage();
    void bandCaptions_data();
    void bandCaptions();
    void canvasShowsBandCaptions();
    void longTextStaysInItsBox();
};

// Follows one template all the way: edit it in the designer, save it, load the file with a fresh
// engine, print it with sample data and show the pages in the preview. The designer sits in its
// own block, so it is gone before the file is read and the later checks rest on the file alone.
void TestReportDesigner::editSaveAndPreview()
{
    QTemporaryDir dir;
    const QString path = writableCopy(dir, QStringLiteral("/resources/stage/Print_bak/Sample_pactgoods.fr3"));
    QVERIFY(!path.isEmpty());
    QStringList messages;
    {
        ReportDesignerDialog d(path, {QStringLiteral("frxDBDataset1.tablecode")});
        // Collects what the dialog has to say. The list must still be empty after saving, so any
        // message fails the test.
        d.setMessageSink([&](const QString &m) { messages << m; });
        QVERIFY(d.isLoaded());
        d.show();
        // move the contract number 10 px right and 2 mm down by keys
        d.selectObject(QStringLiteral("HVal0"));
        d.moveSelected(10, 0);
        // Each press moves the object by 1 mm, about 3.78 px, whereas moveSelected() counts in
        // pixels.
        QTest::keyClick(&d, Qt::Key_Down);
        QTest::keyClick(&d, Qt::Key_Down);
        // change a caption
        d.selectObject(QStringLiteral("HCap0"));
        d.setSelectedAttr(QStringLiteral("Text"), QStringLiteral("编号："));
        // add and delete
        const QString added = d.addObject(QStringLiteral("TfrxMemoView"));
        QVERIFY(!added.isEmpty());
        QVERIFY(d.reportTemplate().root().findByName(added));
        d.deleteSelected();
        QVERIFY(!d.reportTemplate().root().findByName(added));
        // Undo must bring the object back under its old name, as the lookup goes by name.
        d.undo();
        QVERIFY(d.reportTemplate().root().findByName(added));
        d.redo();
        QVERIFY(!d.reportTemplate().root().findByName(added));
        // This one is kept, so the saved file also holds an added object and not just changed
        // ones.
        const QString qr = d.addObject(QStringLiteral("TfrxBarcode2DView"));
        d.resize(1100, 700);
        SaveScreenshot(&d, QStringLiteral("report_designer.png"));
        QVERIFY(d.isModified());
        QVERIFY(d.save());
        // Saving resets the mark that the edits above had set.
        QVERIFY(!d.isModified());
        QVERIFY(messages.isEmpty());
        QVERIFY(d.reportTemplate().root().findByName(qr));
    }
    ReportEngine e;
    QVERIFY(e.loadFromFile(path));
    const ReportNode *val = e.reportTemplate().root().findByName(u"HVal0");
    // Left was 86 in the sample and the move was a whole number of pixels, so an exact comparison
    // works.
    QCOMPARE(val->num(u"Left"), 86.0 + 10);
    // Two steps of 1 mm give 44 + 7.56 = 51.56. The small tolerance allows for rounding of the
    // millimetres.
    QVERIFY(std::abs(val->num(u"Top") - (44 + 2 * 3.78)) < 0.02);
    // the rest of the file is as it was
    QCOMPARE(e.reportTemplate().root().attr(u"ScriptLanguage"), QStringLiteral("PascalScript"));
    MemTable head = reportfixtures::pactHead();
    MemTable lines = reportfixtures::pactLines();
    // The engine is given pointers, so both tables are kept as locals that outlive prepare(). The
    // names must be the ones the template's expressions use, such as frxDBDataset1.tablecode.
    e.setDataSet(QStringLiteral("frxDBDataset1"), &head);
    e.setDataSet(QStringLiteral("frxDBDataset2"), &lines);
    const auto r = e.prepare();
    QVERIFY(r);
    bool caption = false, moved = false;
    // A page item refers to its template object by an index into r->objects, so the name has to be
    // looked up there. The flags are joined with |=, so a later item that does not match cannot
    // clear a hit.
    for (const PageItem &i : r->pages[0].items) {
        const QString &name = r->objects[size_t(i.object)].name;
        caption |= name == u"HCap0" && i.text == u"编号：";
        // Positions on the prepared page include the 10 mm offset at the left, to which the new
        // Left of 86 + 10 = 96 is added.
        moved |= name == u"HVal0" && std::abs(i.rect.left() - (10 * kReportPxPerMm + 96)) < 0.5;
    }
    QVERIFY(caption);
    QVERIFY(moved);

    // The preview: find moves to the hit, zoom and page setup stay usable.
    ReportPreviewDialog preview(r, QStringLiteral("合同产品"));
    QStringList shown;
    preview.setMessageSink([&](const QString &m) { shown << m; });
    preview.resize(1000, 700);
    preview.show();
    QVERIFY(preview.findNext(QStringLiteral("办公用品3")));
    // A search without a hit returns false. It must not raise a message either, since shown is
    // checked to be empty at the end.
    QVERIFY(!preview.findNext(QStringLiteral("没有这段文字")));
    preview.setZoom(100);
    // Zoom is given in percent and scale() as a factor, so 100 becomes 1.0.
    QCOMPARE(preview.scale(), 1.0);
    preview.setZoom(0);
    QVERIFY(preview.scale() < 1.0);
    preview.setZoom(-1);
    SaveScreenshot(&preview, QStringLiteral("report_preview.png"));
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    QVERIFY(preview.exportPdfTo(pdf));
    // Exporting counts as output, just as a caller would want to know after the dialog closes.
    QVERIFY(preview.wasOutput());
    // The size check tells a file with real content from an empty or broken-off one.
    QVERIFY(QFileInfo(pdf).size() > 1000);
    QVERIFY(shown.isEmpty());
}

void TestReportDesigner::bandCaptions_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::newRow("page header") << "TfrxPageHeader" << "PageHeader1" << "页眉：PageHeader1";
    QTest::newRow("master data") << "TfrxMasterData" << "MasterData1" << "主数据：MasterData1";
    QTest::newRow("footer") << "TfrxFooter" << "Footer1" << "数据尾：Footer1";
    QTest::newRow("page footer") << "TfrxPageFooter" << "PageFooter1" << "页脚：PageFooter1";
    QTest::newRow("group header") << "TfrxGroupHeader" << "GroupHeader1" << "分组头：GroupHeader1";
    // Without a name the caption is the kind alone, with no colon left hanging.
    QTest::newRow("no name") << "TfrxReportTitle" << "" << "报表标题";
    // A tag that is not known still gets a caption, with a general word in place of the kind.
    QTest::newRow("unknown kind") << "TfrxSomething" << "X1" << "带区：X1";
}

// Goes through both steps, from tag to band kind and from kind and name to caption, so a wrong
// entry in either one shows up here.
void TestReportDesigner::bandCaptions()
{
    QFETCH(QString, tag);
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QCOMPARE(bandCaption(bandKindOf(tag), name), caption);
}

void TestReportDesigner::canvasShowsBandCaptions()
{
    QTemporaryDir dir;
    const QString path = writableCopy(dir, QStringLiteral("/resources/stage/Print_bak/Sample_pactlist.fr3"));
    QVERIFY(!path.isEmpty());
    ReportDesignerDialog d(path, {});
    QVERIFY(d.isLoaded());
    d.resize(1100, 700);
    d.show();
    auto *view = d.findChild<QGraphicsView *>();
    QVERIFY(view && view->scene());
    QStringList captions;
    // Takes every simple text item in the scene as a caption. Another item of that class on the
    // canvas would make this test fail, even if the captions were right.
    for (QGraphicsItem *i : view->scene()->items())
        if (auto *t = dynamic_cast<QGraphicsSimpleTextItem *>(i))
            captions << t->text();
    // The scene returns its items in stacking order, so they are sorted first. The expected list
    // is written in that sorted order and not in the order of the bands on the page.
    captions.sort();
    QCOMPARE(captions, (QStringList{QStringLiteral("主数据：MasterData1"), QStringLiteral("数据尾：Footer1"),
                                    QStringLiteral("页眉：PageHeader1"), QStringLiteral("页脚：PageFooter1")}));
    SaveScreenshot(&d, QStringLiteral("report_designer_list.png"));
}

void TestReportDesigner::longTextStaysInItsBox()
{
    // the footer's expression of the contract list sample: 540 by 24
    QFont f;
    // A size in pixels keeps the text width apart from the screen's resolution, so it suits the
    // fixed box below.
    f.setPixelSize(13);
    f.setBold(true);
    const QFontMetricsF fm(f);
    // The sample's 540 by 24 less a small margin, 4 in width and 2 in height.
    const QSizeF box(536, 22);
    const QString total = QStringLiteral("合计：[COUNT(MasterData1)] 份　大写：[AmtToCN(SUM(<frxDBDataset1.\"amt\">,MasterData1))]");
    const QString shown = designLabel(total, f, box);
    QVERIFY(shown.endsWith(QStringLiteral("…")));
    // The cut must come after the first expression, so a reader can still tell what the field
    // shows.
    QVERIFY(shown.startsWith(QStringLiteral("合计：[COUNT(MasterData1)]")));
    // The width is measured with the ellipsis included, so adding it must not push the text out of
    // the box.
    QVERIFY(fm.horizontalAdvance(shown) <= box.width());
    // one word wider than its box
    const QString field = QStringLiteral("[frxDBDataset1.\"signdate\"]");
    // There is no blank at which to break, so the word itself has to be cut, with its beginning
    // kept.
    const QString cut = designLabel(field, f, QSizeF(72, 22));
    QVERIFY2(cut.startsWith(QStringLiteral("[frx")) && cut.endsWith(QStringLiteral("…")), qPrintable(cut));
    // a short text, or one whose lines fit, as it stands
    QCOMPARE(designLabel(QStringLiteral("[Page#]"), f, box), QStringLiteral("[Page#]"));
    const QString twoLines = QStringLiteral("第一行\n第二行");
    // Three line heights leave room for both lines, so the line break is kept.
    QCOMPARE(designLabel(twoLines, f, QSizeF(200, 3 * fm.height())), twoLines);
    // With room for one line the break turns into a blank. The joined text fits the width, so no
    // ellipsis is added.
    QCOMPARE(designLabel(twoLines, f, QSizeF(200, fm.height())), QStringLiteral("第一行 第二行"));
}

// Opening a bad path must not stop the constructor. The dialog exists all the same, and the caller
// has to ask isLoaded() before using it.
void TestReportDesigner::unreadableFile()
{
    ReportDesignerDialog d(QStringLiteral("/nonexistent/x.fr3"), {});
    QVERIFY(!d.isLoaded());
    QVERIFY(!d.loadError().isEmpty());
}

void TestReportDesigner::everyPage()
{
    // A template of two pages, the second shown by a subreport: each page
    // has its own canvas, objects go to the page shown, tables move whole.
    QTemporaryDir dir;
    const QString path = writableCopy(dir, QStringLiteral("/devserver/demo/print/contract_standard.xml"));
    QVERIFY(!path.isEmpty());
    QString added;
    {
        ReportDesignerDialog d(path, {QStringLiteral("frxDBDataset2.goodsname")});
        QVERIFY(d.isLoaded());
        d.show();
        QCOMPARE(d.pageCount(), 2);
        QCOMPARE(d.currentPage(), 0);
        auto *tabs = d.findChild<QTabBar *>();
        QVERIFY(tabs && tabs->isVisible());
        QCOMPARE(tabs->tabText(1), QStringLiteral("Page2（子报表）"));
        // the table moves as one object
        d.selectObject(QStringLiteral("HeadTable"));
        // Moves by 10 px, so Top goes from 44 to the 54 that is checked after loading the saved
        // file.
        d.moveSelected(0, 10);
        // the property panel applies only its place, no memo attributes
        for (QPushButton *b : d.findChildren<QPushButton *>())
            if (b->text() == u"应用")
                b->click();
        // The click on the apply button must not write attributes that belong to memos. A table
        // that gained them would carry them into the saved file.
        QVERIFY(!d.reportTemplate().root().findByName(u"HeadTable")->has(u"Text"));
        QVERIFY(!d.reportTemplate().root().findByName(u"HeadTable")->has(u"Font.Height"));
        // a double click on a table chooses the cell under the mouse
        auto *view = d.findChild<QGraphicsView *>();
        QGraphicsItem *table = nullptr;
        // The scene has no lookup by name here, so the table is found as the item that is still
        // selected.
        for (QGraphicsItem *it : view->scene()->items())
            if (it->isSelected())
                table = it;
        QVERIFY(table);
        // Goes from the item to the scene and then to the viewport, because the viewport is the
        // widget that receives the mouse event below.
        const QPoint at = view->mapFromScene(table->mapToScene(QPointF(5 + 90, 5 + 24)));   // row 2, column 2
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(d.selectedObject(), QStringLiteral("HC22"));
        d.selectObject(QStringLiteral("HC11"));
        d.moveSelected(20, 20);   // cells stay where the table puts them
        QVERIFY(!d.reportTemplate().root().findByName(u"HC11")->has(u"Left"));
        d.setSelectedAttr(QStringLiteral("Text"), QStringLiteral("编号"));
        // choosing an object of the other page brings that page up
        d.selectObject(QStringLiteral("LV2"));
        QCOMPARE(d.currentPage(), 1);
        QCOMPARE(tabs->currentIndex(), 1);
        d.setSelectedAttr(QStringLiteral("Width"), QStringLiteral("150"));
        // The page is already the current one, yet the call clears the selection. The object added
        // next therefore does not depend on LV2 being chosen.
        d.setCurrentPage(1);
        QVERIFY(d.selectedObject().isEmpty());
        added = d.addObject(QStringLiteral("TfrxMemoView"));
        // The star is plain text behind the expression. It makes the printed texts differ from
        // those of the template's own field for the goods name.
        d.setSelectedAttr(QStringLiteral("Text"), QStringLiteral("[frxDBDataset2.\"goodsname\"]*"));
        // a highlight condition from the property panel
        for (QLineEdit *edit : d.findChildren<QLineEdit *>())
            if (edit->placeholderText().contains(u"<Value>"))
                edit->setText(QStringLiteral("<frxDBDataset2.\"qty\"> > 3"));
        // Typing into the field changes nothing in the template yet; the apply button takes the
        // condition over.
        for (QPushButton *b : d.findChildren<QPushButton *>())
            if (b->text() == u"应用")
                b->click();
        // it sits in the data band of the page shown
        const auto pages = d.reportTemplate().pages();
        QVERIFY(pages[1]->findByName(added));
        QVERIFY(!pages[0]->findByName(added));
        // Switches by the tab bar this time, so the link is tested in both directions: the page
        // sets the tab, and the tab sets the page.
        tabs->setCurrentIndex(0);
        QCOMPARE(d.currentPage(), 0);
        d.resize(1100, 700);
        SaveScreenshot(&d, QStringLiteral("report_designer_pages.png"));
        QVERIFY(d.save());
    }
    ReportEngine e;
    QVERIFY(e.loadFromFile(path));
    QCOMPARE(e.reportTemplate().root().findByName(u"HeadTable")->num(u"Top"), 54.0);
    QCOMPARE(e.reportTemplate().root().findByName(u"LV2")->num(u"Width"), 150.0);
    MemTable head = reportfixtures::pactHead();
    // Three lines are enough to have quantities on both sides of the condition "> 3".
    MemTable lines = reportfixtures::pactLines(3);
    e.setDataSet(QStringLiteral("frxDBDataset1"), &head);
    e.setDataSet(QStringLiteral("frxDBDataset2"), &lines);
    const auto r = e.prepare();
    QStringList texts;
    QList<int> highlighted;
    // The object was added to the template's second page, but its items are looked for on the
    // first printed page, because the subreport prints its content there.
    for (const PageItem &i : r->pages[0].items)
        if (r->objects[size_t(i.object)].name == added) {
            texts << i.text;
            highlighted << i.highlight;
        }
    // The number is the index of the condition that applied, with -1 for none. Just the quantity 4
    // is above 3, so the third row alone has 0.
    QCOMPARE(highlighted, (QList<int>{-1, -1, 0}));   // quantities 2, 3, 4
    QCOMPARE(texts, (QStringList{QStringLiteral("办公用品1*"), QStringLiteral("办公用品2*"), QStringLiteral("办公用品3*")}));
    // The cell that refused to move must still have taken its new text.
    bool caption = false;
    for (const PageItem &i : r->pages[0].items)
        caption |= r->objects[size_t(i.object)].name == u"HC11" && i.text == u"编号";
    QVERIFY(caption);
}

// The dialogs are widgets, so this needs a full QApplication, unlike tests that do without a
// display.
QTEST_MAIN(TestReportDesigner)
#include "test_report_designer.moc"
