/*
 * Builds a tabbed ribbon step by step: addTab makes an empty page, addGroup puts a box in it, and
 * addAction and addMenuButton fill the box. The indexes returned by the first two are the handles
 * for the later calls, so a tab comes before its groups and a group before its buttons. m_tabs,
 * m_pages and m_pageList keep the same order, which lets one index serve all three. Selecting a
 * tab shows its page and then emits currentTabChanged.
 */
#include "platform/widgets/ribbon_bar.h"

#include "platform/widgets/style_colours.h"
#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString ribbonStyle()
{
    namespace c = style::colour;
    using style::css;
    // %1 colours both the chosen tab and the pages, so the tab runs into its page without a seam.
    // The arguments fill %1 to %17 by position, and %10 is read as ten, not as %1 followed by a
    // zero.
    return QStringLiteral(R"(
RibbonBar { background: %1; }
QWidget#ribbonHeader { background: %2; }
QToolButton#ribbonAppButton {
    color: %3; background: %4; border: none; padding: 4px 18px;
    font-weight: bold; min-height: 22px;
}
QToolButton#ribbonAppButton:hover { background: %5; }
QToolButton#ribbonAppButton::menu-indicator { image: none; }
QTabBar#ribbonTabs { background: transparent; }
QTabBar#ribbonTabs::tab {
    color: %6; background: transparent; border: none;
    padding: 5px 16px; margin-top: 3px; margin-right: 2px;
}
QTabBar#ribbonTabs::tab:hover { background: %7; }
QTabBar#ribbonTabs::tab:selected {
    color: %8; background: %1;
    border-top-left-radius: 3px; border-top-right-radius: 3px;
}
QStackedWidget#ribbonPages { background: %1; border-bottom: 1px solid %9; }
QFrame#ribbonSeparator { color: %10; }
QLabel#ribbonGroupTitle { color: %11; font-size: 9pt; }
QToolButton#ribbonButton {
    border: 1px solid transparent; border-radius: 3px; padding: 2px 4px;
    color: %12; background: transparent;
}
QToolButton#ribbonButton:hover { background: %13; border-color: %14; }
QToolButton#ribbonButton:pressed { background: %15; border-color: %16; }
QToolButton#ribbonButton:disabled { color: %17; }
QToolButton#ribbonButton::menu-indicator { subcontrol-position: bottom center; bottom: -2px; }
QToolButton#ribbonButton[dropDown="true"] { padding-bottom: 9px; }
)")
        .arg(css(c::RibbonBack), css(c::MainBand), css(c::RibbonAppButtonText), css(c::RibbonAppButton),
             css(c::RibbonAppButtonHover), css(c::RibbonTabText), css(c::RibbonTabHover), css(c::RibbonTabChosenText),
             css(c::RibbonPagesLine), css(c::RibbonSeparator), css(c::RibbonGroupTitle), css(c::RibbonButtonText),
             css(c::Highlight), css(c::RibbonButtonHoverLine), css(c::RibbonButtonPressed),
             css(c::RibbonButtonPressedLine), css(c::RibbonButtonDisabled));
}

} // namespace

QString RibbonCaption(const QString &caption)
{
    const qsizetype n = caption.size();
    // A caption with a line break of its own is left as it is, so a result passed in again comes
    // back unchanged.
    if (n <= 5 || caption.contains(u'\n'))
        return caption;
    // Half the length, rounded up, then moved to an even place for even lengths: 6 gives 3, then
    // 4, so 4+2; 7 gives 4+3; 8 gives 4+4; 10 gives 5, then 6, so 6+4.
    qsizetype at = (n + 1) / 2;
    if (n % 2 == 0 && at % 2 != 0)
        ++at;
    return caption.left(at) + u'\n' + caption.mid(at);
}

RibbonBar::RibbonBar(QWidget *parent) : QWidget(parent)
{
    // A plain QWidget subclass paints its style-sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    // The one sheet also reaches the child widgets, which it finds by object name: a name changed
    // below without its selector loses its look.
    setStyleSheet(ribbonStyle());

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("ribbonHeader"));
    header->setAttribute(Qt::WA_StyledBackground, true);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 6, 0);
    headerLayout->setSpacing(6);

    m_appMenu = new QMenu(this);
    m_appMenu->setObjectName(QStringLiteral("ribbonApplicationMenu"));
    m_appButton = new QToolButton(header);
    m_appButton->setObjectName(QStringLiteral("ribbonAppButton"));
    m_appButton->setPopupMode(QToolButton::InstantPopup);
    m_appButton->setMenu(m_appMenu);
    m_appButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    headerLayout->addWidget(m_appButton, 0, Qt::AlignBottom);

    m_tabs = new QTabBar(header);
    m_tabs->setObjectName(QStringLiteral("ribbonTabs"));
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_tabs->setFocusPolicy(Qt::NoFocus);
    m_tabs->setUsesScrollButtons(false);
    m_tabs->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    headerLayout->addWidget(m_tabs, 1, Qt::AlignBottom);
    outer->addWidget(header);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("ribbonPages"));
    m_pages->setAttribute(Qt::WA_StyledBackground, true);
    outer->addWidget(m_pages);

    connect(m_tabs, &QTabBar::currentChanged, this, [this](int i) {
        // An index without a page, such as -1 for no current tab, switches nothing but is still
        // passed on.
        if (i >= 0 && i < m_pages->count())
            m_pages->setCurrentIndex(i);
        Q_EMIT currentTabChanged(i);
    });
}

void RibbonBar::setApplicationButtonText(const QString &text)
{
    m_appButton->setText(text);
}

int RibbonBar::addTab(const QString &title)
{
    Page page;
    page.widget = new QWidget(m_pages);
    page.layout = new QHBoxLayout(page.widget);
    page.layout->setContentsMargins(6, 4, 6, 4);
    page.layout->setSpacing(4);
    // Takes the spare width so that groups pack to the left. It has to stay the last item:
    // addGroup counts back from it.
    page.layout->addStretch(1);
    m_pages->addWidget(page.widget);
    m_pageList.append(page);
    // The tab goes in last because QTabBar makes its first tab current at once, and the handler of
    // currentChanged then needs the page to be there.
    return m_tabs->addTab(title);
}

int RibbonBar::tabCount() const { return m_tabs->count(); }
QString RibbonBar::tabText(int tab) const { return m_tabs->tabText(tab); }

int RibbonBar::indexOfTab(const QString &title) const
{
    for (int i = 0; i < m_tabs->count(); ++i)
        if (m_tabs->tabText(i) == title)
            return i;
    return -1;
}

int RibbonBar::currentTab() const { return m_tabs->currentIndex(); }
// Only the tab bar is told; the page follows through currentChanged.
void RibbonBar::setCurrentTab(int tab) { m_tabs->setCurrentIndex(tab); }

int RibbonBar::addGroup(int tab, const QString &title)
{
    if (tab < 0 || tab >= m_pageList.size())
        return -1;
    Page &page = m_pageList[tab];
    // insert before the trailing stretch
    const int at = page.layout->count() - 1;
    // The first group gets no line. For the second, the layout holds one group and the stretch, so
    // at is 1: the line goes in at 1 and the box at 2, still before the stretch.
    int inserted = 0;
    if (!page.groups.isEmpty()) {
        auto *line = new QFrame(page.widget);
        line->setObjectName(QStringLiteral("ribbonSeparator"));
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Plain);
        page.layout->insertWidget(at, line);
        ++inserted;
    }
    Group g;
    g.box = new QWidget(page.widget);
    auto *v = new QVBoxLayout(g.box);
    v->setContentsMargins(2, 0, 2, 0);
    v->setSpacing(0);
    // Made without a parent; addLayout below hands it to the box.
    g.buttons = new QHBoxLayout;
    g.buttons->setSpacing(2);
    // The stretch gives the buttons the spare height and leaves the title at the foot.
    v->addLayout(g.buttons, 1);
    if (!title.isEmpty()) {
        auto *caption = new QLabel(title, g.box);
        caption->setObjectName(QStringLiteral("ribbonGroupTitle"));
        caption->setAlignment(Qt::AlignCenter);
        v->addWidget(caption);
    }
    page.layout->insertWidget(at + inserted, g.box);
    page.groups.append(g);
    return int(page.groups.size()) - 1;
}

int RibbonBar::groupCount(int tab) const
{
    // An unknown tab counts 0, the same as a tab without groups.
    return tab >= 0 && tab < m_pageList.size() ? int(m_pageList[tab].groups.size()) : 0;
}

// Looks up a group for the methods that add buttons, null for a bad index. The pointer leads into
// the lists themselves, so a later addTab or addGroup may move what it points at: use it at once
// and do not keep it.
RibbonBar::Group *RibbonBar::group(int tab, int group)
{
    if (tab < 0 || tab >= m_pageList.size())
        return nullptr;
    Page &page = m_pageList[tab];
    if (group < 0 || group >= page.groups.size())
        return nullptr;
    return &page.groups[group];
}

QToolButton *RibbonBar::makeButton(QWidget *parent) const
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QStringLiteral("ribbonButton"));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setIconSize(QSize(32, 32));
    b->setAutoRaise(true);
    // A click on a command leaves the keyboard focus where the user was working.
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumWidth(64);
    // Growing in height keeps buttons with one-line and two-line captions equally tall.
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    return b;
}

QToolButton *RibbonBar::addAction(int tab, int groupIndex, QAction *action)
{
    Group *g = group(tab, groupIndex);
    if (!g || !action)
        return nullptr;
    QToolButton *b = makeButton(g->box);
    // the menus and tips keep the one-line text
    action->setIconText(RibbonCaption(action->text()));
    // From here the button follows the action's icon, tip and enabled state. A later change of the
    // action's text does not reach the caption, because the icon text has been set explicitly.
    b->setDefaultAction(action);
    g->buttons->addWidget(b);
    return b;
}

QToolButton *RibbonBar::addMenuButton(int tab, int groupIndex, const QString &text, const QIcon &icon, QMenu *menu)
{
    Group *g = group(tab, groupIndex);
    if (!g || !menu)
        return nullptr;
    QToolButton *b = makeButton(g->box);
    b->setText(RibbonCaption(text));
    // The tip shows the caption without the line break.
    b->setToolTip(text);
    b->setIcon(icon);
    // The button does not take ownership, so the caller has to keep the menu alive.
    b->setMenu(menu);
    b->setPopupMode(QToolButton::InstantPopup);
    // Matches the dropDown selector in ribbonStyle. It is set before the button is first shown,
    // since a style sheet does not notice a property that changes later.
    b->setProperty("dropDown", true); // room for the arrow under the caption
    // The open menu takes the mouse, so the button never hears it leave:
    // once the menu is gone, a button the pointer is not over lets go of
    // its hover look.
    connect(menu, &QMenu::aboutToHide, b, [b] {
        // aboutToHide comes while the menu is still up, so the check waits for the next turn of
        // the event loop. With b as the context, the call is dropped if the button is deleted
        // first.
        QTimer::singleShot(0, b, [b] {
            if (b->rect().contains(b->mapFromGlobal(QCursor::pos())))
                return;
            // Styles read the hover state from this attribute, so it is cleared before the Leave
            // event and the repaint.
            b->setAttribute(Qt::WA_UnderMouse, false);
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(b, &leave);
            b->update();
        });
    });
    g->buttons->addWidget(b);
    return b;
}

QList<QToolButton *> RibbonBar::buttons(int tab) const
{
    QList<QToolButton *> out;
    if (tab < 0 || tab >= m_pageList.size())
        return out;
    for (const Group &g : m_pageList[tab].groups)
        for (int i = 0; i < g.buttons->count(); ++i)
            if (auto *b = qobject_cast<QToolButton *>(g.buttons->itemAt(i)->widget()))
                out.append(b);
    return out;
}

QSize RibbonBar::sizeHint() const
{
    QSize s = QWidget::sizeHint();
    // 110 is a floor, not a fixed height: a layout asking for 96 gets 110, one asking for 128
    // keeps 128.
    return {s.width(), qMax(s.height(), 110)};
}
