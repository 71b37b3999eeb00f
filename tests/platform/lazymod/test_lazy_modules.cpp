/*
 * Checks code that is fetched from modules at run time, from the raw lookup up to a PDF pane
 * inside a widget. ResolveLazyModule is called directly for the failing lookups, while the merge,
 * camera, chart and pane tests go through functions that hand back a result plus an error text.
 * The pane test builds its own two-page PDF in memory, so it needs no sample file.
 */
#include "platform/lazymod/lazy_module.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

class TestLazyModules : public QObject {
    Q_OBJECT
private slots:
    void loadFailuresAreReported_data();
    void loadFailuresAreReported();
    void mergeReportsTheFailingInput();
    void modulesLoad();
    void pdfPane();
};

void TestLazyModules::loadFailuresAreReported_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("symbol");
    QTest::addColumn<QString>("named");
    QTest::newRow("missing module") << QByteArray("libcontract-none.so") << QByteArray("/nonexistent/libcontract-none.so")
                                    << QByteArray("entry") << QStringLiteral("libcontract-none.so");
    // Here the message has to name the symbol, not the file, so a module without the entry can be
    // told from one that is not there.
    QTest::newRow("missing entry") << QByteArray("libcontract-pdfmerge.so") << QByteArray(PDFMERGE_MODULE_FILE)
                                   << QByteArray("no_such_entry") << QStringLiteral("no_such_entry");
}

void TestLazyModules::loadFailuresAreReported()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, symbol);
    QFETCH(QString, named);
    QString error;
    QVERIFY(!ResolveLazyModule(file.constData(), path.constData(), symbol.constData(), &error));
    QVERIFY2(error.contains(named), qPrintable(error));
    // asked again: the same answer, without a second load attempt going wrong
    QString again;
    QVERIFY(!ResolveLazyModule(file.constData(), path.constData(), symbol.constData(), &again));
    QCOMPARE(again, error);
}

void TestLazyModules::mergeReportsTheFailingInput()
{
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("bad.pdf"));
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a pdf");
    f.close();
    QString failed;
    QString error;
    QVERIFY(!MergePdfDocuments({bad}, dir.filePath(QStringLiteral("out.pdf")), &failed, &error));
    QCOMPARE(failed, bad);
    QVERIFY(!error.isEmpty());
    // A failed merge must leave no output file behind, not even an empty one.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("out.pdf"))));
}

void TestLazyModules::modulesLoad()
{
    QString error;
    QVERIFY2(CreateCameraDevice(&error) != nullptr, qPrintable(error));
    QVERIFY2(LoadChartEngine(&error) != nullptr, qPrintable(error));
}

void TestLazyModules::pdfPane()
{
    QByteArray bytes;
    {
        // The inner scope matters: the painter is destroyed first, which finishes the PDF, then
        // the writer and the buffer. Only after the brace does bytes hold a complete document.
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        QPdfWriter writer(&out);
        QPainter p(&writer);
        p.drawText(400, 800, QStringLiteral("Alpha one"));
        writer.newPage();
        p.drawText(400, 800, QStringLiteral("Beta"));
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("two.pdf"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();

    QWidget parent;
    QString error;
    std::unique_ptr<PdfPane> pane = CreatePdfPane(&parent, &error);
    QVERIFY2(pane, qPrintable(error));
    // QPointer turns null when the widget dies, so the check after pane.reset() never touches a
    // dead object.
    QPointer<QWidget> view = pane->widget();
    QCOMPARE(view->parentWidget(), &parent);

    QVERIFY(pane->load(bytes));
    QCOMPARE(pane->pageCount(), 2);
    QVERIFY(pane->pageText(0).contains(QStringLiteral("Alpha")));
    QVERIFY(!pane->selectionBox(0, 0, 5).isEmpty());
    // Page indexes start at 0, so 1 is the "Beta" page.
    QCOMPARE(pane->render(1, QSize(60, 80)).size(), QSize(60, 80));
    QVERIFY(pane->pagePointSize(1).width() > 0);
    pane->jump(1, QPointF());
    pane->jump(7, QPointF()); // past the end: ignored
    pane->zoomBy(1000);
    pane->fitInView();

    // a bad load leaves the pane empty, not showing the last document
    QVERIFY(!pane->load(QByteArray("garbage, no PDF")));
    QCOMPARE(pane->pageCount(), 0);
    QVERIFY(!pane->load(dir.filePath(QStringLiteral("none.pdf"))));
    QVERIFY(pane->load(file));
    QCOMPARE(pane->pageCount(), 2);
    pane->close();
    QCOMPARE(pane->pageCount(), 0);

    // the pane takes its view along, and outlives a view its parent took
    pane.reset();
    QVERIFY(view.isNull());
    pane = CreatePdfPane(&parent, &error);
    // Deleting the view by hand does what a dying parent would do. Loading, zooming and the final
    // reset must then cope without it.
    delete pane->widget();
    QVERIFY(pane->load(bytes));
    pane->zoomBy(2);
    pane.reset();
}

// The pane test creates widgets, so it needs an application object with GUI support.
QTEST_MAIN(TestLazyModules)
#include "test_lazy_modules.moc"
