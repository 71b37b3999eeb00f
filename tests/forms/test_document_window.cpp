// The document window's frame: the strip under the left pages sits below
// them in the splitter's left place, and making it keeps the pages, the
// splitter's two places and its sizes.
#include "forms/document_window.h"

#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

class TestDocumentWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sidePagesFooterBelowThePages();
};

void TestDocumentWindow::sidePagesFooterBelowThePages()
{
    // the same window without the strip, for the splitter's sizes
    forms::DocumentWindow plain(QStringLiteral("目录"), nullptr);
    forms::addTreePage(plain.PageControl1, QStringLiteral("类别"));
    plain.setMainWidget(new QWidget(&plain));
    plain.resize(1000, 600);
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plain));
    const QList<int> sizes = plain.MainSplitter->sizes();

    forms::DocumentWindow w(QStringLiteral("目录"), nullptr);
    forms::addTreePage(w.PageControl1, QStringLiteral("类别"));
    w.setMainWidget(new QWidget(&w));
    w.resize(1000, 600);
    QWidget *footer = w.sidePagesFooter();
    QCOMPARE(w.sidePagesFooter(), footer); // one strip, made once
    auto *query = new QPushButton(QStringLiteral("查询"), footer);
    footer->layout()->addWidget(query);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    QCOMPARE(w.MainSplitter->count(), 2);
    QCOMPARE(w.MainSplitter->sizes(), sizes);
    QWidget *left = w.MainSplitter->widget(0);
    QVERIFY(left->isAncestorOf(w.PageControl1));
    QVERIFY(left->isAncestorOf(footer));
    QVERIFY(w.PageControl1->isVisible());
    QCOMPARE(w.PageControl1->count(), 1);
    // the pages take the height, the strip sits under them
    const QRect pages = w.PageControl1->geometry();
    const QRect strip = footer->geometry();
    QVERIFY(strip.top() >= pages.bottom());
    QVERIFY(pages.height() > strip.height());
    QVERIFY(query->isVisible());
}

QTEST_MAIN(TestDocumentWindow)
#include "test_document_window.moc"
