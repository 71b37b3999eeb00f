/*
 * Draws tabs for the lower edge of a window and moves a single close button to whichever tab is
 * current. Selecting, adding or removing a tab and changing the pinned caption all lead to
 * updateCloseButtons, which compares the tab holding m_close with the current one and swaps the
 * button if they differ. A click only reports the index of the button's tab through
 * closeRequested.
 */
#include "platform/widgets/document_tab_bar.h"

#include "platform/widgets/style_colours.h"
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace {

QString tabStyle()
{
    namespace c = style::colour;
    using style::css;
    // The colours fill %1 to %8 by position, so the order of the arguments has to follow the
    // numbers in the sheet.
    return QStringLiteral(R"(
DocumentTabBar { background: %1; }
DocumentTabBar::tab {
    background: %2; color: %3; border: 1px solid %4; border-top: none;
    padding: 4px 14px; margin-right: 2px; min-width: 72px;
    border-bottom-left-radius: 3px; border-bottom-right-radius: 3px;
}
DocumentTabBar::tab:hover { background: %5; }
DocumentTabBar::tab:selected { background: %6; color: %7; font-weight: bold; }
QToolButton#documentTabClose { border: none; border-radius: 2px; padding: 0; background: transparent; }
QToolButton#documentTabClose:hover { background: %8; }
)")
        .arg(css(c::DocumentTabsBack), css(c::DocumentTab), css(c::DocumentTabText), css(c::DocumentTabLine),
             css(c::DocumentTabHover), css(c::PanelBack), css(c::DocumentTabChosenText),
             css(c::DocumentTabCloseHover));
}

QIcon closeIcon()
{
    // Drawn at twice the 12 pixels it is shown at, which leaves detail for scaled screens; at
    // normal scale the 2.2 pen comes out about 1.1 wide.
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x5a, 0x6b, 0x7d), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7, 7), QPointF(17, 17));
    p.drawLine(QPointF(17, 7), QPointF(7, 17));
    return QIcon(pm);
}

} // namespace

DocumentTabBar::DocumentTabBar(QWidget *parent) : QTabBar(parent)
{
    setShape(QTabBar::RoundedSouth);
    setDrawBase(false);
    setExpanding(false);
    setElideMode(Qt::ElideRight);
    setUsesScrollButtons(true);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(tabStyle());

    connect(this, &QTabBar::currentChanged, this, [this](int) { updateCloseButtons(); });
}

void DocumentTabBar::setPinnedText(const QString &text)
{
    m_pinned = text;
    updateCloseButtons();
}

int DocumentTabBar::indexOfText(const QString &text) const
{
    for (int i = 0; i < count(); ++i)
        if (tabText(i) == text)
            return i;
    return -1;
}

int DocumentTabBar::addDocumentTab(const QString &text)
{
    const int i = addTab(text);
    setCurrentIndex(i);
    updateCloseButtons();
    return i;
}

QToolButton *DocumentTabBar::closeButton(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return qobject_cast<QToolButton *>(tabButton(index, QTabBar::RightSide));
}

void DocumentTabBar::tabInserted(int index)
{
    QTabBar::tabInserted(index);
    updateCloseButtons();
}

void DocumentTabBar::tabRemoved(int index)
{
    QTabBar::tabRemoved(index);
    updateCloseButtons();
}

QToolButton *DocumentTabBar::makeCloseButton()
{
    auto *b = new QToolButton(this);
    b->setObjectName(QStringLiteral("documentTabClose"));
    b->setIcon(closeIcon());
    b->setIconSize(QSize(12, 12));
    b->setFixedSize(16, 16);
    b->setToolTip(tr("关闭"));
    b->setCursor(Qt::ArrowCursor);
    // The index is looked up at the click because it shifts: a button made for tab 3 sits on tab 2
    // once tab 1 is removed.
    connect(b, &QToolButton::clicked, this, [this, b] {
        for (int i = 0; i < count(); ++i)
            if (tabButton(i, QTabBar::RightSide) == b)
                Q_EMIT closeRequested(i);
    });
    return b;
}

void DocumentTabBar::updateCloseButtons()
{
    const int cur = currentIndex();
    // Pinning goes by caption, so any tab with that text goes without a button.
    const bool wanted = cur >= 0 && tabText(cur) != m_pinned;
    int holder = -1;
    // Asks the bar where the button is now rather than trusting a remembered index, which
    // insertions and removals would make stale.
    for (int i = 0; i < count() && m_close; ++i)
        if (tabButton(i, QTabBar::RightSide) == m_close)
            holder = i;
    if (holder < 0)
        m_close = nullptr; // its tab was removed: the bar deletes its buttons
    // One change of tabs can bring several calls here; a button already in place is kept, not
    // rebuilt.
    if (holder >= 0 && holder == cur && wanted)
        return;
    if (holder >= 0) {
        QToolButton *old = m_close;
        setTabButton(holder, QTabBar::RightSide, nullptr);
        // The bar only hides a button it is told to give up, so deleting it falls to this code. It
        // is deferred because the owner may switch tabs from inside closeRequested, while this
        // button's click is still being delivered.
        old->deleteLater();
        m_close = nullptr;
    }
    if (wanted) {
        m_close = makeCloseButton();
        setTabButton(cur, QTabBar::RightSide, m_close);
    }
}
