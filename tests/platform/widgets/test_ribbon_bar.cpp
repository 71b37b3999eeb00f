// The ribbon's buttons: long captions on two lines without cutting a word,
// and a drop-down button that loses its hover look once its menu closes.
#include "platform/widgets/ribbon_bar.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QTest>
#include <QToolButton>

class TestRibbonBar : public QObject {
    Q_OBJECT
private slots:
    void caption_data();
    void caption();
    void buttonsShowTwoLineCaptions();
    void menuButtonLetsGoOfHover();
};

void TestRibbonBar::caption_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("short") << "层叠" << "层叠";
    QTest::newRow("five stays") << "导入收款单" << "导入收款单";
    QTest::newRow("six") << "合同明细统计" << "合同明细\n统计";
    QTest::newRow("eight") << "执行节点汇总统计" << "执行节点\n汇总统计";
    QTest::newRow("nine") << "合同自定义提醒统计" << "合同自定义\n提醒统计";
    QTest::newRow("nine too") << "打印二维码内容配置" << "打印二维码\n内容配置";
    QTest::newRow("ten") << "一二三四五六七八九十" << "一二三四五六\n七八九十";
    QTest::newRow("already broken") << "合同明\n细统计" << "合同明\n细统计";
    QTest::newRow("empty") << "" << "";
}

void TestRibbonBar::caption()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(RibbonCaption(text), shown);
}

void TestRibbonBar::buttonsShowTwoLineCaptions()
{
    RibbonBar ribbon;
    const int tab = ribbon.addTab(QStringLiteral("合同统计"));
    const int group = ribbon.addGroup(tab);
    QAction action(QStringLiteral("合同明细统计"));
    QMenu menu;
    QToolButton *plain = ribbon.addAction(tab, group, &action);
    QToolButton *drop = ribbon.addMenuButton(tab, group, QStringLiteral("应收应付汇总统计"), QIcon(), &menu);
    QCOMPARE(plain->text(), QStringLiteral("合同明细\n统计"));
    QCOMPARE(action.text(), QStringLiteral("合同明细统计"));   // menus and tips keep one line
    QCOMPARE(drop->text(), QStringLiteral("应收应付\n汇总统计"));
    QCOMPARE(drop->toolTip(), QStringLiteral("应收应付汇总统计"));
    // the whole caption fits the button: no eliding
    ribbon.resize(ribbon.sizeHint());
    ribbon.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ribbon));
    const QFontMetrics fm(plain->font());
    QVERIFY(plain->width() >= fm.horizontalAdvance(QStringLiteral("合同明细")));
    QVERIFY(plain->height() >= 2 * fm.height() + plain->iconSize().height());
}

void TestRibbonBar::menuButtonLetsGoOfHover()
{
    RibbonBar ribbon;
    const int tab = ribbon.addTab(QStringLiteral("合同统计"));
    const int group = ribbon.addGroup(tab);
    QMenu menu;
    menu.addAction(QStringLiteral("收款单统计"));
    QToolButton *drop = ribbon.addMenuButton(tab, group, QStringLiteral("收款统计"), QIcon(), &menu);
    ribbon.move(100, 100);
    ribbon.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ribbon));
    // the pointer was on the button when it opened the menu, then the menu
    // closed with the pointer elsewhere
    drop->setAttribute(Qt::WA_UnderMouse, true);
    QCursor::setPos(ribbon.mapToGlobal(QPoint(ribbon.width() - 2, ribbon.height() - 2)));
    menu.popup(drop->mapToGlobal(QPoint(0, drop->height())));
    QTRY_VERIFY(menu.isVisible());
    menu.hide();
    QTRY_VERIFY(!drop->testAttribute(Qt::WA_UnderMouse));
}

QTEST_MAIN(TestRibbonBar)
#include "test_ribbon_bar.moc"
