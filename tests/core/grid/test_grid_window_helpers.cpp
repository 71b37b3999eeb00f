// The window functions that go with the layouts: label renaming, form
// sizes, pop-up placement, the rights-matrix cells, select-all of check
// boxes, category trees and the document tabs of the main window.
#include "layout_fixture.h"

#include "core/globals.h"
#include "core/grid_layout.h"
#include "platform/data/memtable.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Adds nothing to QLabel but a class name of its own in the Qt meta-object. labelsLeftAlone uses
// it to show that renaming skips subclasses.
class FancyLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
};

// The same for check boxes: checkAllBoxes expects this subclass to stay unticked.
class FancyCheckBox : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;
};

// system is the caption a label is found by, own the one it receives. Both are written without the
// colon that the labels on the form carry.
GridLayoutRow labelRow(const QString &system, const QString &own)
{
    GridLayoutRow r;
    r.d_colcaption = system;
    r.m_colcaption = own;
    return r;
}

// id, parentid, name
void categories(MemTable &t, const std::vector<std::tuple<int, int, QString>> &rows)
{
    // The column order matters, because the cells below are set by index. The two codes are
    // derived from the id, so id 1 gets L1 and T1 and a test can tell whose data a node holds.
    t.setColumns({{QStringLiteral("typeid"), FieldType::Int32},
                  {QStringLiteral("parentid"), FieldType::Int32},
                  {QStringLiteral("name"), FieldType::WideString, 50},
                  {QStringLiteral("levelcode"), FieldType::WideString, 20},
                  {QStringLiteral("tablecode"), FieldType::WideString, 20}});
    for (const auto &[id, parent, name] : rows) {
        t.append();
        const int r = t.recordCount() - 1;
        t.setValue(r, 0, id);
        t.setValue(r, 1, parent);
        t.setValue(r, 2, name);
        t.setValue(r, 3, QStringLiteral("L%1").arg(id));
        t.setValue(r, 4, QStringLiteral("T%1").arg(id));
        t.post();
    }
}

// "name(child,child)" of a tree, top level joined by ";"
QString shape(const QTreeWidgetItem *item)
{
    // Calls itself for each child, and a node without children gets no brackets: 办公 above 纸张 above
    // 白纸 reads 办公(纸张(白纸)). Siblings keep their order, so the text also checks the sequence.
    QString s = item->text(0);
    if (item->childCount()) {
        QStringList kids;
        for (int i = 0; i < item->childCount(); ++i)
            kids << shape(item->child(i));
        s += QLatin1Char('(') + kids.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    return s;
}

// The tree itself has no single root item, so each top-level item is written out and joined.
QString shape(const QTreeWidget &tree)
{
    QStringList tops;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        tops << shape(tree.topLevelItem(i));
    return tops.join(QLatin1Char(';'));
}

} // namespace

class TestGridWindowHelpers : public QObject {
    Q_OBJECT
private slots:
    void labelsRenamedAndSized_data();
    void labelsRenamedAndSized();
    void labelsLeftAlone();
    void formSizes_data();
    void formSizes();
    void sizeToMainWindow();
    void popupUnderControl();
    void rightsMatrixCells();
    void checkAllBoxes();
    void categoryTree_data();
    void categoryTree();
    void treeRefillReplacesNodes();
    void mainTabPages();
};

void TestGridWindowHelpers::labelsRenamedAndSized_data()
{
    // The length that sets the font size includes the colon: 9 points up to five characters, 8.5
    // for six, 8 for seven and for eight. 合同总名称 has five characters, becomes six with its colon
    // and gets 8.5.
    QTest::addColumn<QString>("own");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<double>("pointSize");
    // longer captions a little smaller, still readable
    QTest::newRow("five characters with the colon") << "合同名称" << "合同名称：" << 9.0;
    QTest::newRow("six characters") << "合同总名称" << "合同总名称：" << 8.5;
    QTest::newRow("seven characters") << "合同的总名称" << "合同的总名称：" << 8.0;
    QTest::newRow("eight characters") << "质保到期已提醒" << "质保到期已提醒：" << 8.0;
    QTest::newRow("short") << "名" << "名：" << 9.0;
}

void TestGridWindowHelpers::labelsRenamedAndSized()
{
    QFETCH(QString, own);
    QFETCH(QString, caption);
    QFETCH(double, pointSize);
    QWidget form;
    auto *box = new QGroupBox(&form);
    auto *inner = new QWidget(box);
    auto *label = new QLabel(QStringLiteral("名称："), inner);     // two levels down
    // The first row does not fit the label, so the right one has to be found by its system caption
    // and not by position.
    ApplyLabelCfg(&form, {labelRow(QStringLiteral("编号"), QStringLiteral("号")), labelRow(QStringLiteral("名称"), own)});
    QCOMPARE(label->text(), caption);
    QCOMPARE(label->font().pointSizeF(), pointSize);
}

void TestGridWindowHelpers::labelsLeftAlone()
{
    QWidget form;
    const std::vector<GridLayoutRow> rows{labelRow(QStringLiteral("名称"), QStringLiteral("品名"))};
    // The labels made here share one text and differ only in object name, so the name alone
    // decides which of them is skipped.
    auto named = [&](const QString &name) {
        auto *l = new QLabel(QStringLiteral("名称："), &form);
        l->setObjectName(name);
        return l;
    };
    QLabel *title = named(QStringLiteral("LB_BillTitle"));
    QLabel *fixed = named(QStringLiteral("LB_FixedFlag2"));
    QLabel *hidden = named(QStringLiteral("LB_Hidden"));
    // The form is not shown in this test, so isVisible() is false for each label on it. The plain
    // label is renamed all the same, so only a label hidden explicitly is left out.
    hidden->hide();
    auto *fancy = new FancyLabel(QStringLiteral("名称："), &form);
    QLabel *unknown = new QLabel(QStringLiteral("地址："), &form);
    QLabel *plain = named(QStringLiteral("LB_Name"));
    ApplyLabelCfg(&form, rows);
    QCOMPARE(title->text(), QStringLiteral("名称："));
    QCOMPARE(fixed->text(), QStringLiteral("名称："));
    QCOMPARE(hidden->text(), QStringLiteral("名称："));
    QCOMPARE(fancy->text(), QStringLiteral("名称："));
    // a label the layout does not know keeps its design caption
    QCOMPARE(unknown->text(), QStringLiteral("地址："));
    QCOMPARE(plain->text(), QStringLiteral("品名："));
    // an empty layout on both sides blanks nothing
    ApplyLabelCfg(&form, {});
    QCOMPARE(plain->text(), QStringLiteral("品名："));
}

void TestGridWindowHelpers::formSizes_data()
{
    QTest::addColumn<QSize>("before");
    QTest::addColumn<QSize>("after");
    // The minimum is 835 × 500.
    QTest::newRow("too small both ways") << QSize(800, 480) << QSize(835, 500);
    QTest::newRow("large enough") << QSize(900, 600) << QSize(900, 600);
    // Width and height are raised separately: 300 becomes 835 while the height of 700 stays.
    QTest::newRow("narrow only") << QSize(300, 700) << QSize(835, 700);
}

void TestGridWindowHelpers::formSizes()
{
    QFETCH(QSize, before);
    QFETCH(QSize, after);
    QWidget form;
    form.resize(before);
    EnsureMinFormSize(&form);
    QCOMPARE(form.size(), after);
}

void TestGridWindowHelpers::sizeToMainWindow()
{
    // The session is shared by the tests in this program, so both sizes are put back at the end.
    const int w = Session().MainClientWidth, h = Session().MainClientHeight;
    QWidget form;
    form.resize(400, 300);
    EditSession().MainClientWidth = 0;
    EditSession().MainClientHeight = 0;
    SizeFormToMain(&form);      // no main window size yet: unchanged
    QCOMPARE(form.size(), QSize(400, 300));
    EditSession().MainClientWidth = 1003;
    EditSession().MainClientHeight = 801;
    SizeFormToMain(&form);
    // Three quarters in whole numbers: 1003 / 4 = 250, times 3 is 750, and 801 / 4 = 200 gives
    // 600. Multiplying first would make the width 752.
    QCOMPARE(form.size(), QSize(750, 600));     // divided first, then times three
    EditSession().MainClientWidth = w;
    EditSession().MainClientHeight = h;
}

void TestGridWindowHelpers::popupUnderControl()
{
    QWidget form;
    form.setGeometry(100, 100, 400, 300);
    auto *button = new QWidget(&form);
    button->setGeometry(40, 30, 80, 24);
    form.show();
    // The form needs its real place on the screen before mapToGlobal() can be compared with the
    // menu's position.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QMenu menu;
    menu.addAction(QStringLiteral("新增"));
    // Returns while the menu is still open; a blocking call would keep the checks below from
    // running.
    PopupUnder(button, &menu);
    QTRY_VERIFY(menu.isVisible());
    // The button is 24 high, so (0, 24) is the point directly below its left edge.
    QCOMPARE(menu.pos(), button->mapToGlobal(QPoint(0, 24)));
    menu.close();
}

void TestGridWindowHelpers::rightsMatrixCells()
{
    QImage img(60, 20, QImage::Format_RGB32);
    QStyleOptionViewItem opt;
    opt.rect = img.rect();
    opt.palette.setColor(QPalette::Button, QColor(200, 200, 200));
    opt.palette.setColor(QPalette::Base, QColor(255, 255, 255));
    opt.font.setPixelSize(14);
    // Fills the image with black first, so pixels the function leaves alone are not mistaken for
    // button face or base. The result tells whether it painted the cell itself.
    auto paint = [&](int column, int row, QStyle::State state) {
        img.fill(Qt::black);
        opt.state = state;
        QPainter p(&img);
        return StringGridDrawCell(&p, opt, column, row, QStringLiteral("√"));
    };
    const QColor red(255, 0, 0), face(200, 200, 200), window(255, 255, 255);

    QVERIFY(paint(0, 3, QStyle::State_Enabled));          // first column: button face
    // The image has 60 × 20 = 1200 pixels. Asking for more than 500 proves a filled background and
    // leaves room for the text.
    QVERIFY(countColour(img, face) > 500);
    QVERIFY(paint(3, 2, QStyle::State_Enabled));          // a right: red on the base
    QVERIFY(countColour(img, red) > 0);
    QVERIFY(countColour(img, window) > 500);
    QVERIFY(paint(1, 2, QStyle::State_Enabled));          // the right's name: black on button face
    // The same mark as in the rights columns, so here the column decides the colour, not the text.
    QCOMPARE(countColour(img, red), 0);
    QVERIFY(countColour(img, face) > 500);
    QVERIFY(paint(2, 2, QStyle::State_Selected));         // selected right: red bold on the window colour
    QVERIFY(countColour(img, red) > 0);
    QVERIFY(!paint(1, 2, QStyle::State_Selected));        // a selected name cell keeps the default painting
}

void TestGridWindowHelpers::checkAllBoxes()
{
    QWidget panel;
    auto *a = new QCheckBox(&panel);
    auto *inner = new QWidget(&panel);
    // Sits one level deeper, so the function has to search below the direct children.
    auto *b = new QCheckBox(inner);
    auto *off = new QCheckBox(&panel);
    // A disabled box keeps its state when everything is ticked.
    off->setEnabled(false);
    auto *fancy = new FancyCheckBox(&panel);
    CheckAllBoxes(&panel, true);
    QVERIFY(a->isChecked());
    QVERIFY(b->isChecked());
    QVERIFY(!off->isChecked());
    QVERIFY(!fancy->isChecked());
    CheckAllBoxes(&panel, false);
    QVERIFY(!a->isChecked());
    QVERIFY(!b->isChecked());
}

void TestGridWindowHelpers::categoryTree_data()
{
    QTest::addColumn<bool>("withRoot");
    QTest::addColumn<QString>("shape");
    // The only difference is the extra node 全部 on top; below it the tree is the same.
    QTest::newRow("with root") << true << "全部(办公(纸张(白纸)),电器)";
    QTest::newRow("without root") << false << "办公(纸张(白纸));电器";
}

void TestGridWindowHelpers::categoryTree()
{
    QFETCH(bool, withRoot);
    QFETCH(QString, shape);
    MemTable t;
    // a child listed before its parent still ends under it
    categories(t, {{5, 3, QStringLiteral("白纸")}, {1, -1, QStringLiteral("办公")}, {2, -1, QStringLiteral("电器")},
                   {3, 1, QStringLiteral("纸张")}});
    // The local variable shape hides the functions of that name in this test, hence the ::shape
    // call further down.
    QTreeWidget tree;
    FillTreeFromDataSet(t, withRoot, &tree, QStringLiteral("typeid"));
    QCOMPARE(::shape(tree), shape);
    const QTreeWidgetItem *top = tree.topLevelItem(0);
    if (withRoot) {
        const NODEDATA root = NodeData(top);
        // The added root stands for no record, so its ids and codes are all -1.
        QCOMPARE(root.id, -1);
        QCOMPARE(root.parentid, -1);
        QCOMPARE(root.levelcode, QStringLiteral("-1"));
        QCOMPARE(root.tablecode, QStringLiteral("-1"));
        QVERIFY(top->isExpanded());
        // Only the added root is opened; the categories below stay closed, as they do without a
        // root.
        QVERIFY(!top->child(0)->isExpanded());
        // Steps down to 办公, so the checks at the end look at the same category in both cases.
        top = top->child(0);
    } else {
        QVERIFY(!top->isExpanded());
    }
    const NODEDATA office = NodeData(top);
    QCOMPARE(office.id, 1);
    // In the data -1 as parent marks a category at the top level, and the node keeps that value.
    QCOMPARE(office.parentid, -1);
    QCOMPARE(office.name, QStringLiteral("办公"));
    QCOMPARE(office.levelcode, QStringLiteral("L1"));
    QCOMPARE(office.tablecode, QStringLiteral("T1"));
}

void TestGridWindowHelpers::treeRefillReplacesNodes()
{
    MemTable t;
    // a loop in the data (each the other's parent) and a node naming itself
    categories(t, {{1, 2, QStringLiteral("甲")}, {2, 1, QStringLiteral("乙")}, {3, 3, QStringLiteral("丙")}});
    QTreeWidget tree;
    FillTreeFromDataSet(t, false, &tree, QStringLiteral("typeid"));
    // The loop is broken so that both nodes appear once, 甲 under 乙, and the node that names itself
    // goes to the top level. No record is lost and the fill comes to an end.
    QCOMPARE(shape(tree), QStringLiteral("乙(甲);丙"));
    MemTable other;
    categories(other, {{9, -1, QStringLiteral("丁")}});
    // The second fill must clear the tree first, otherwise the nodes of the loop would still stand
    // beside the new root.
    FillTreeFromDataSet(other, true, &tree, QStringLiteral("typeid"));
    QCOMPARE(shape(tree), QStringLiteral("全部(丁)"));
}

void TestGridWindowHelpers::mainTabPages()
{
    QWidget main;
    auto *area = new QMdiArea(&main);
    area->resize(600, 400);
    QMdiSubWindow *list = area->addSubWindow(new QWidget);
    list->setWindowTitle(QStringLiteral("合同目录"));
    QMdiSubWindow *other = area->addSubWindow(new QWidget);
    other->setWindowTitle(QStringLiteral("产品目录"));
    main.show();
    list->show();
    other->show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // Makes the other window active, so that the switch to the list below is a real change.
    area->setActiveSubWindow(other);
    // 1 brings the window with this caption to the front and 0, further down, closes it. The area
    // is not passed in, so the function has to find the window itself.
    MainTabPage(1, QStringLiteral("合同目录"));
    QCOMPARE(area->activeSubWindow(), list);
    // A QPointer turns null when its object is deleted, so the end of the window can be checked
    // without touching freed memory.
    QPointer<QMdiSubWindow> gone = other;
    // Without this attribute closing would only hide the window, and the pointer would not become
    // null.
    other->setAttribute(Qt::WA_DeleteOnClose);
    MainTabPage(0, QStringLiteral("产品目录"));
    // Qt deletes a closed window through the event loop, so the check waits for it instead of
    // testing once.
    QTRY_VERIFY(gone.isNull());
    QCOMPARE(area->subWindowList().size(), 1);
    MainTabPage(0, QStringLiteral("没有这个窗口"));  // nothing of that caption: nothing happens
    QCOMPARE(area->subWindowList().size(), 1);
}

// The moc include below also covers the two small widget classes at the top, which have Q_OBJECT
// as well.
QTEST_MAIN(TestGridWindowHelpers)
#include "test_grid_window_helpers.moc"
