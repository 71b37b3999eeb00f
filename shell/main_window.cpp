/*
 * Builds the main window from a ribbon, an MDI area with document tabs below it and a status bar,
 * and keeps them in step. The command table supplies the actions, and each trigger goes through
 * RunCommand, which checks the user's right before running anything. Documents open through
 * OpenDocument, where the caption ties a sub-window to its tab: activating a window selects its
 * tab, choosing a tab brings its window forward, and destroying the window removes the tab. The
 * first show also schedules the session start, which uses WaitCallback to block and release the
 * window.
 */
#include "shell/main_window.h"

#include "core/globals.h"
#include "core/messages.h"
#include "core/wait_box.h"
#include "forms/form_style.h"
#include "platform/widgets/document_tab_bar.h"
#include "platform/widgets/ribbon_bar.h"
#include "shell/idle_monitor.h"
#include "shell/ribbon_commands.h"
#include "shell/window_arrangement.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

// Q_INIT_RESOURCE declares an external function and so cannot be used inside a namespace; that is
// why this small function stands outside the unnamed one.
static void initShellIcons()
{
    Q_INIT_RESOURCE(shell_icons);
}

namespace {

// A status panel that reports clicks (the program folder panel).
class StatusPanel : public QLabel {
public:
    explicit StatusPanel(QWidget *parent) : QLabel(parent) {}
    std::function<void()> onClick;
    std::function<void()> onDoubleClick;

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // The callback may be unset, and calling an empty std::function throws, hence the test
        // before the call.
        if (e->button() == Qt::LeftButton && onClick)
            onClick();
        QLabel::mouseReleaseEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && onDoubleClick)
            onDoubleClick();
        QLabel::mouseDoubleClickEvent(e);
    }
};

// Reports the resizes of the widget it watches.
class ResizeWatch : public QObject {
public:
    ResizeWatch(QObject *parent, std::function<void()> onResize) : QObject(parent), m_onResize(std::move(onResize)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The event is only observed: it is passed on, so the watched widget still handles its own
        // resize.
        if (event->type() == QEvent::Resize)
            m_onResize();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onResize;
};

QString mainStyle()
{
    namespace c = forms::colour;
    using forms::css;
    // All ten colours go in with one arg() call, which replaces the markers in a single pass, so
    // %1 is not mistaken for the start of %10. The order of the arguments must match the numbers;
    // %4 serves both the status bar and its labels.
    return QStringLiteral(R"(
QMainWindow { background: %1; }
QMdiArea { background: %2; }
QStatusBar { background: %3; color: %4; }
QStatusBar::item { border: none; }
QStatusBar QLabel { color: %4; padding: 2px 8px; border-right: 1px solid %5; }
QMenu#ribbonApplicationMenu { background: %6; border: 1px solid %7; padding: 4px; }
QMenu#ribbonApplicationMenu::item { padding: 8px 28px 8px 12px; }
QMenu#ribbonApplicationMenu::item:selected { background: %8; color: %9; }
QMenu#ribbonApplicationMenu::separator { height: 1px; background: %10; margin: 4px 8px; }
)")
        .arg(css(c::MainBack), css(c::MdiBack), css(c::MainBand), css(c::MainBandText), css(c::MainBandLine),
             css(c::PanelBack), css(c::MenuLine), css(c::Highlight), css(c::HighlightText), css(c::MenuSeparator));
}

} // namespace

TFrm_Main::TFrm_Main(QWidget *owner) : QMainWindow(owner)
{
    initShellIcons();
    // Closing the window must not delete it; its lifetime stays with whoever owns it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(Session().ProductTitle);
    setWindowIcon(QIcon(QStringLiteral(":/shell/icons/contract.svg")));
    setMinimumSize(835, 500);
    setStyleSheet(mainStyle());

    // The idle lock timer is only prepared here, with a ten second interval. ShowSessionInfo
    // starts it once the account settings have been loaded, and RunCommand pauses it around
    // certain modal commands.
    LockTM = new QTimer(this);
    LockTM->setInterval(10000);
    connect(LockTM, &QTimer::timeout, this, &TFrm_Main::LockTMTimer);

    buildUi();
    IdleMonitor::instance(); // starts noting the user's input

    // exit(), not quit(): quit() first asks every window to close, and this
    // one refuses outside the exit path.
    TerminateApplication = [] { QCoreApplication::exit(0); };
    installDefaultDialogs();
}

TFrm_Main::~TFrm_Main()
{
    // The document windows go with the base class; their last signals must
    // not reach this half-destroyed window.
    for (QObject *w : m_documentCaptions.keys())
        disconnect(w, nullptr, this, nullptr);
    m_documentCaptions.clear();
    // The global pointer is cleared only if it names this window, so destroying one instance does
    // not unregister another.
    if (Frm_Main == this)
        Frm_Main = nullptr;
}

void TFrm_Main::buildUi()
{
    dxRibbon1 = new RibbonBar(this);
    dxRibbon1->setApplicationButtonText(QStringLiteral("系统"));
    setMenuWidget(dxRibbon1);

    auto *central = new QWidget(this);
    auto *v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    MdiArea = new QMdiArea(central);
    MdiArea->setObjectName(QStringLiteral("MdiArea"));
    MdiArea->setViewMode(QMdiArea::SubWindowView);
    MdiArea->setActivationOrder(QMdiArea::CreationOrder);
    // Minimising a window must not maximise the next one behind our back.
    MdiArea->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
    MdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    v->addWidget(MdiArea, 1);
    // the documents follow the area: a window, the tab bar or the ribbon
    // changes its height
    MdiArea->installEventFilter(new ResizeWatch(MdiArea, [this] {
        // The filter sees the resize before the area has handled it. Waiting for the event loop
        // lets the area settle first, and the timer's context object drops the call if the window
        // is gone.
        QTimer::singleShot(0, this, [this] {
            for (QMdiSubWindow *w : documentWindows())
                fitToArea(w);
        });
    }));
    cxPageControl1 = new DocumentTabBar(central);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    cxPageControl1->setPinnedText(StartPageCaption);
    v->addWidget(cxPageControl1);
    setCentralWidget(central);

    connect(MdiArea, &QMdiArea::subWindowActivated, this, &TFrm_Main::onSubWindowActivated);
    connect(cxPageControl1, &QTabBar::currentChanged, this, &TFrm_Main::cxPageControl1Change);
    connect(cxPageControl1, &DocumentTabBar::closeRequested, this, &TFrm_Main::cxPageControl1CanClose);

    buildRibbon();
    buildStatusBar();
}

void TFrm_Main::buildRibbon()
{
    const QStringList &tabs = RibbonTabs();
    for (const QString &t : tabs)
        dxRibbon1->addTab(t);

    QHash<QString, QMenu *> subMenus;
    // The key joins tab and group number, so group 1 of one tab is not confused with group 1 of
    // another. The first command of a group creates it and the following ones find its index; -1
    // stands for not made yet.
    QHash<QString, int> groupsMade; // "tab/group" -> ribbon group index
    QMenu *appMenu = dxRibbon1->applicationMenu();
    int lastAppSection = -1;

    // Keyed by the sub-menu caption as it stands in the command table. A new sub-menu needs an
    // entry here, because its icon path is built from the value.
    static const QHash<QString, QString> subMenuIcons = {
        {QStringLiteral("收款统计"), QStringLiteral("stat_receive")},
        {QStringLiteral("付款统计"), QStringLiteral("stat_pay")},
        {QStringLiteral("应收应付汇总统计"), QStringLiteral("summary")},
        {QStringLiteral("执行节点汇总统计"), QStringLiteral("node")},
        {QStringLiteral("回款节点汇总统计"), QStringLiteral("collection")},
        {QStringLiteral("执行异常汇总统计"), QStringLiteral("abnormal")},
    };

    for (const RibbonCommand &c : RibbonCommands()) {
        auto *action = new QAction(QIcon(c.icon), c.caption, this);
        // The handler doubles as object name, by which commandAction finds the action again, so
        // handlers have to be unique in the table.
        action->setObjectName(c.handler);
        // An action's shortcut works only when the action belongs to a widget, so it is added to
        // the window as well. The application context lets it fire from other windows of the
        // program too.
        if (!c.shortcut.isEmpty()) {
            action->setShortcut(QKeySequence(c.shortcut));
            action->setShortcutContext(Qt::ApplicationShortcut);
            addAction(action);
        }
        const QString handler = c.handler;
        // The handler is captured as a copy and looked up again at each trigger, so a change to
        // the table entry takes effect without rebuilding the ribbon.
        connect(action, &QAction::triggered, this, [this, handler] { RunCommand(handler); });

        if (c.tab == ApplicationMenuTab) {
            // A separator goes in where the group number changes: groups 1, 1, 2 give one, before
            // the third entry. The start value -1 prevents one at the top. Entries of one section
            // must stand together in the table.
            if (lastAppSection >= 0 && c.group != lastAppSection)
                appMenu->addSeparator();
            lastAppSection = c.group;
            if (!c.description.isEmpty())
                action->setStatusTip(c.description);
            appMenu->addAction(action);
            continue;
        }
        // The position in RibbonTabs() is used as the ribbon's tab index, which relies on the tabs
        // having been added in that same order above.
        const int tab = tabs.indexOf(c.tab);
        const QString groupKey = c.tab + u'/' + QString::number(c.group);
        int group = groupsMade.value(groupKey, -1);
        if (group < 0) {
            group = dxRibbon1->addGroup(tab);
            groupsMade.insert(groupKey, group);
        }
        if (c.subMenu.isEmpty()) {
            dxRibbon1->addAction(tab, group, action);
            continue;
        }
        // The first command naming a sub-menu decides the tab and group in which its button
        // appears; later commands with the same sub-menu caption join that menu.
        QMenu *menu = subMenus.value(c.subMenu);
        if (!menu) {
            menu = new QMenu(this);
            menu->setObjectName(c.subMenu);
            subMenus.insert(c.subMenu, menu);
            const QString icon = QStringLiteral(":/shell/icons/") + subMenuIcons.value(c.subMenu) + QStringLiteral(".svg");
            dxRibbon1->addMenuButton(tab, group, c.subMenu, QIcon(icon), menu);
        }
        menu->addAction(action);
    }
    refreshCommandStates();
}

// The actions are direct children of the window, so the search stays at that level and cannot pick
// up an object of the same name deeper down. Null is returned for an unknown handler.
QAction *TFrm_Main::commandAction(const QString &handler) const
{
    return findChild<QAction *>(handler, Qt::FindDirectChildrenOnly);
}

// The state is a snapshot of the table: after a run entry is set or removed this has to be called
// again. An entry without a runner is disabled and shows just the missing tip; otherwise caption
// "A" with shortcut F5 gives "A (F5)", followed by the description if there is one.
void TFrm_Main::refreshCommandStates()
{
    for (const RibbonCommand &c : RibbonCommands()) {
        QAction *a = commandAction(c.handler);
        if (!a)
            continue;
        const bool available = bool(c.run);
        a->setEnabled(available);
        QString tip = c.caption;
        if (!c.shortcut.isEmpty())
            tip += QStringLiteral(" (") + c.shortcut + u')';
        if (!available)
            tip += QStringLiteral("：") + CommandMissingTip;
        else if (!c.description.isEmpty())
            tip += QStringLiteral("：") + c.description;
        a->setToolTip(available ? tip : CommandMissingTip);
    }
}

// Returns true when the command was found, permitted and run; the outcome of the command itself is
// not reported. The right is tested before the runner, so a user without the right sees the denial
// even for a command that has no runner.
bool TFrm_Main::RunCommand(const QString &handler)
{
    const RibbonCommand *c = FindRibbonCommand(handler);
    if (!c)
        return false;
    const QString denial = RibbonRightDenial(c->right);
    if (!denial.isEmpty()) {
        ShowMsg(denial);
        return false;
    }
    if (!c->run) {
        ShowMsg(CommandMissingText(c->caption));
        return false;
    }
    const CommandRunner run = c->run; // the table may change while it runs
    // The idle lock must not fire while such a dialog is open. Afterwards the timer begins a full
    // new interval, unless the command has started the exit of the program.
    if (c->open == CommandOpen::ModalIdleLockOff) {
        LockTM->stop();
        run(*this);
        if (!m_exiting)
            LockTM->start();
    } else {
        run(*this);
    }
    return true;
}

void TFrm_Main::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setSizeGripEnabled(false);
    for (int i = 0; i < 5; ++i) {
        auto *p = new StatusPanel(bar);
        p->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        // Folder paths and account names are shown literally, even if they contain something that
        // looks like markup.
        p->setTextFormat(Qt::PlainText);
        StatusPanels[i] = p;
        bar->addWidget(p, i == 4 ? 1 : 0);
    }
    StatusPanels[0]->setText(QStringLiteral("就绪"));
    // The cast holds because the loop above created every panel as a StatusPanel; a panel of
    // another type here would break it.
    auto *folder = static_cast<StatusPanel *>(StatusPanels[1]);
    folder->setCursor(Qt::PointingHandCursor);
    folder->setToolTip(QStringLiteral("单击打开安装目录"));
    folder->onClick = [this] { B_T_AzmlClick(); };
    folder->onDoubleClick = [this] { B_T_AzmlClick(); };
    layoutStatusPanels();
}

void TFrm_Main::layoutStatusPanels()
{
    // The shares add up to 1. At a width of 1000 the first four panels are fixed at 100, 300, 300
    // and 150, while the last gets a minimum of 40 and fills the rest through its stretch factor.
    static const double shares[5] = {0.1, 0.3, 0.3, 0.15, 0.15};
    const int w = frameGeometry().width();
    for (int i = 0; i < 5; ++i) {
        // A resize can arrive before the status bar has been built, so missing panels are skipped.
        if (!StatusPanels[i])
            continue;
        const int pw = int(w * shares[i]);
        if (i < 4)
            StatusPanels[i]->setFixedWidth(pw);
        else
            StatusPanels[i]->setMinimumWidth(qMin(pw, 40));
    }
}

void TFrm_Main::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The flag is set only when a start is really scheduled: a show while StartSessionOnShow is
    // off does not use up the one chance.
    if (!m_shownOnce && StartSessionOnShow) {
        m_shownOnce = true;
        // FormShow: the first session start of the process, once the window
        // has painted itself (never a black frame behind the wait box); a
        // window that is never painted starts after a second all the same.
        m_sessionStartPending = true;
        QTimer::singleShot(1000, this, [this] { startPendingSession(); });
    }
}

void TFrm_Main::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    // The start is queued so that this paint event can finish first. Several paints may queue it
    // before it runs; startPendingSession lets only the first one through.
    if (m_sessionStartPending)
        QTimer::singleShot(0, this, [this] { startPendingSession(); });
}

void TFrm_Main::startPendingSession()
{
    // The paint and the one second timer both lead here. Whichever comes first clears the flag,
    // and the later calls end at this test.
    if (!m_sessionStartPending)
        return;
    m_sessionStartPending = false;
    StartSession();
}

void TFrm_Main::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    layoutStatusPanels();
    EditSession().MainClientWidth = width();
    EditSession().MainClientHeight = height();
}

// --- document windows and tabs

QList<QMdiSubWindow *> TFrm_Main::documentWindows() const
{
    return MdiArea->subWindowList(QMdiArea::CreationOrder);
}

// The caption must match exactly. If several windows share it, the one created first is returned.
QMdiSubWindow *TFrm_Main::findDocument(const QString &caption) const
{
    for (QMdiSubWindow *w : documentWindows())
        if (w->windowTitle() == caption)
            return w;
    return nullptr;
}

// A minimised window comes back maximised, whatever size it had before. Any other window keeps its
// size, so a cascaded or tiled layout survives a click on a tab.
static void bringForward(QMdiArea *area, QMdiSubWindow *w)
{
    if (w->isMinimized()) {
        w->showMaximized();
    } else {
        area->setUpdatesEnabled(false);
        w->show();
        area->setUpdatesEnabled(true);
    }
    area->setActiveSubWindow(w);
}

bool TFrm_Main::ActivateChild(const QString &caption)
{
    bool found = false;
    const int tab = cxPageControl1->indexOfText(caption);
    if (tab >= 0) {
        cxPageControl1->setCurrentIndex(tab);
        found = true;
    }
    // Selecting the tab normally brings the window forward through cxPageControl1Change. If the
    // tab was already current no signal comes, so the window is looked up here as well, for
    // example to restore a minimised one.
    if (QMdiSubWindow *w = findDocument(caption)) {
        bringForward(MdiArea, w);
        found = true;
    }
    return found;
}

void TFrm_Main::AddChildTab()
{
    QMdiSubWindow *w = MdiArea->activeSubWindow();
    if (!w) {
        const QList<QMdiSubWindow *> all = documentWindows();
        if (all.isEmpty())
            return;
        // With no active window the most recently created one is used, since the list is in
        // creation order.
        w = all.last();
    }
    cxPageControl1->addDocumentTab(w->windowTitle());
}

QWidget *TFrm_Main::OpenDocument(const QString &caption, const std::function<void()> &setMode,
                                 const std::function<QWidget *(QWidget *)> &create)
{
    // An open document is reused and setMode is not called for it. ActivateChild also succeeds for
    // a tab alone; without a window the result is then null.
    if (ActivateChild(caption)) {
        QMdiSubWindow *w = findDocument(caption);
        return w ? w->widget() : nullptr;
    }
    // The mode is set before the content is created, so that create can already depend on it.
    if (setMode)
        setMode();
    if (!create)
        return nullptr;
    QWidget *content = create(this);
    if (!content)
        return nullptr;
    content->setWindowTitle(caption);
    QMdiSubWindow *sub = MdiArea->addSubWindow(content);
    // Closing has to destroy the sub-window, not just hide it, because the removal of the tab
    // hangs on the destroyed signal.
    sub->setAttribute(Qt::WA_DeleteOnClose, true);
    sub->setWindowTitle(caption);
    sub->setWindowIcon(QIcon(QStringLiteral(":/shell/icons/contract.svg")));
    // The tab goes with the window, however it is closed.
    m_documentCaptions.insert(sub, caption);
    connect(sub, &QObject::destroyed, this, [this](QObject *gone) {
        // By now the object is no longer a usable sub-window, so its caption comes from the map.
        // The entry is taken out first, or removeTabOf would find it, believe another window has
        // this caption and keep the tab.
        const QString c = m_documentCaptions.take(gone);
        removeTabOf(c);
    });
    connect(content, &QWidget::windowTitleChanged, sub, &QWidget::setWindowTitle);
    // A maximised document needs no title bar of its own: the bottom tabs
    // name it and close it. Cascaded or tiled, it gets its frame back.
    connect(sub, &QMdiSubWindow::windowStateChanged, sub,
            [sub](Qt::WindowStates, Qt::WindowStates now) {
                const bool frameless = now.testFlag(Qt::WindowMaximized);
                // Flags are changed only when the frame really has to come or go, since setting
                // them hides the window each time.
                if (sub->windowFlags().testFlag(Qt::FramelessWindowHint) != frameless) {
                    // New flags hide a widget: show it again as it was.
                    const bool wasVisible = sub->isVisible();
                    Qt::WindowFlags flags = sub->windowFlags();
                    flags.setFlag(Qt::FramelessWindowHint, frameless);
                    if (sub->property("keptOpen").toBool()) // the start page: still no close box
                        flags = (flags | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint)
                                & ~(Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint);
                    sub->setWindowFlags(flags);
                    if (wasVisible)
                        sub->show();
                }
            });
    // The order matters: the content may set its minimum size during the first show, so it is
    // fitted after that, and the window must be active before AddChildTab, which reads the caption
    // from the active window.
    sub->showMaximized();
    fitToArea(sub);
    MdiArea->setActiveSubWindow(sub);
    AddChildTab();
    return content;
}

void TFrm_Main::fitToArea(QMdiSubWindow *sub)
{
    QWidget *content = sub ? sub->widget() : nullptr;
    if (!content)
        return;
    // the least size a window sets for itself on its first show, against the
    // area as it is without scroll bars (they come and go with the windows)
    const QSize room = MdiArea->maximumViewportSize();
    // With a room of 1000 x 800, a minimum of 1200 x 700 is cut to 1000 x 700, while 800 x 600
    // already fits and is left alone. The minimum is only ever lowered; it does not grow back when
    // the area does.
    const QSize least = content->minimumSize();
    if (least.boundedTo(room) == least)
        return;
    content->setMinimumSize(least.boundedTo(room));
    if (sub->isMaximized())
        sub->setGeometry(QRect(QPoint(0, 0), room));
}

namespace {

// Refuses every close of the window it watches (Ctrl+F4, its menu, close()).
class CloseRefusal : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Both steps are needed: ignore() tells the caller of close() that the window stays, and
        // returning true keeps the event from reaching the window itself.
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void TFrm_Main::keepOpen(QMdiSubWindow *sub)
{
    // The property guards against a second filter, and the window state handler in OpenDocument
    // reads it to leave out the close box whenever it sets new flags.
    if (sub->property("keptOpen").toBool())
        return;
    sub->setProperty("keptOpen", true);
    sub->installEventFilter(new CloseRefusal(sub));
    const bool wasVisible = sub->isVisible();
    // A sub-window draws its close box with the system menu: both go.
    Qt::WindowFlags flags = sub->windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                            | Qt::WindowMinMaxButtonsHint;
    flags.setFlag(Qt::WindowCloseButtonHint, false);
    flags.setFlag(Qt::WindowSystemMenuHint, false);
    sub->setWindowFlags(flags);
    // Setting the flags has hidden the window, so it is shown again if it was visible before.
    if (wasVisible)
        sub->show();
}

void TFrm_Main::removeTabOf(const QString &caption)
{
    // Another window of the same caption may still be open: keep its tab.
    for (const QString &c : std::as_const(m_documentCaptions))
        if (c == caption)
            return;
    const int i = cxPageControl1->indexOfText(caption);
    if (i >= 0)
        cxPageControl1->removeTab(i);
}

void TFrm_Main::onSubWindowActivated(QMdiSubWindow *window)
{
    // Qt reports null when no sub-window is active any more; the current tab then stays selected.
    if (!window)
        return;
    const int i = cxPageControl1->indexOfText(window->windowTitle());
    if (i >= 0 && i != cxPageControl1->currentIndex()) {
        // Only follow the activation: the window stays as it is.
        const bool was = m_followingActivation;
        // setCurrentIndex signals at once, and this flag makes cxPageControl1Change ignore that
        // signal. Without it a minimised window would be restored merely by becoming active. The
        // former value is put back instead of false, so a nested call does not end the outer one's
        // protection.
        m_followingActivation = true;
        cxPageControl1->setCurrentIndex(i);
        m_followingActivation = was;
    }
}

void TFrm_Main::cxPageControl1Change(int index)
{
    // The index is -1 when the last tab has gone.
    if (index < 0 || m_followingActivation)
        return;
    if (QMdiSubWindow *w = findDocument(cxPageControl1->tabText(index)))
        if (MdiArea->activeSubWindow() != w || w->isMinimized())
            bringForward(MdiArea, w);
}

void TFrm_Main::cxPageControl1CanClose(int index)
{
    // The tab itself is never removed here: closing the window removes it.
    if (index < 0 || index >= cxPageControl1->count())
        return;
    const QString caption = cxPageControl1->tabText(index);
    if (caption == StartPageCaption)
        return;
    // The document may refuse to close, and its tab then stays with it.
    if (QMdiSubWindow *w = findDocument(caption))
        w->close();
    else
        cxPageControl1->removeTab(index); // a tab whose window is gone
}

// The start page counts as well: with it open, a single further document already makes two.
bool TFrm_Main::otherDocumentsOpen() const
{
    return documentWindows().size() >= 2;
}

// --- window commands

void TFrm_Main::arrangeDocuments(bool tile)
{
    const QList<QMdiSubWindow *> all = documentWindows();
    if (all.isEmpty())
        return;
    // Restoring and raising the windows changes which one is active, so it is remembered here and
    // activated again at the end.
    QMdiSubWindow *active = MdiArea->activeSubWindow();
    // Every window gets its frame back first, so the title bar height is known.
    for (QMdiSubWindow *w : all)
        if (w->isMinimized() || w->isMaximized())
            w->showNormal();
    const QSize area = MdiArea->viewport()->size();
    // The step lets each title bar show above the next window: a title bar of 24 pixels gives 30.
    // Tiling does not use it.
    const int step = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, all.first()) + 6;
    const QList<QRect> rects = tile ? TileRects(area, int(all.size())) : CascadeRects(area, int(all.size()), step);
    for (int i = 0; i < all.size(); ++i) {
        all[i]->setGeometry(rects[i]);
        all[i]->show();
        all[i]->raise();
    }
    if (active)
        MdiArea->setActiveSubWindow(active);
}

void TFrm_Main::B_C_CdClick()
{
    arrangeDocuments(false);
}

void TFrm_Main::B_C_PpClick()
{
    arrangeDocuments(true);
}

void TFrm_Main::B_C_PltbClick()
{
    // Minimised windows in a row along the bottom of the area.
    const QRect area = MdiArea->viewport()->rect();
    int x = 0;
    for (QMdiSubWindow *w : documentWindows()) {
        if (!w->isMinimized())
            continue;
        const QSize s = w->size();
        // A window that would pass the right edge starts again at the left on the same bottom
        // line: in an area 500 wide, windows of 200 go to 0, 200 and 0. The test x > 0 only spares
        // a window wider than the area a pointless reset.
        if (x + s.width() > area.width() && x > 0)
            x = 0;
        w->move(x, area.height() - s.height());
        x += s.width();
    }
}

void TFrm_Main::B_C_QbgbClick()
{
    if (!AskYesNo(QStringLiteral("是否确定全部关闭当前子窗口？"), this))
        return;
    // The loop works on a copy of the list, because closing windows changes the area's own list.
    // The start page is left out.
    const QList<QMdiSubWindow *> all = documentWindows();
    for (int i = int(all.size()) - 1; i >= 0; --i)
        if (all[i]->windowTitle() != StartPageCaption)
            all[i]->close();
}

void TFrm_Main::B_C_QbzxhClick()
{
    const QList<QMdiSubWindow *> all = documentWindows();
    for (int i = int(all.size()) - 1; i >= 0; --i)
        if (!all[i]->isMinimized() && all[i]->windowTitle() != StartPageCaption)
            all[i]->showMinimized();
    // Choosing the start tab brings its window forward through cxPageControl1Change, so the user
    // is not left with an empty area.
    const int start = cxPageControl1->indexOfText(StartPageCaption);
    if (start >= 0)
        cxPageControl1->setCurrentIndex(start);
}

// --- the wait callback

void TFrm_Main::WaitCallback(bool show, const QString &text)
{
    // Calls are not counted: a single false enables the window again, however many true calls came
    // before. The enabling does not depend on the wait box, so the window is released even if
    // there is none.
    if (show) {
        if (Frm_WaitLoading1)
            ShowWaitBox(Frm_WaitLoading1, text);
        setEnabled(false);
    } else {
        if (Frm_WaitLoading1) {
            StopWaitAnimation(Frm_WaitLoading1);
            Frm_WaitLoading1->hide();
        }
        setEnabled(true);
        // A hidden window is not activated; a visible one takes the focus back after the wait box
        // has gone.
        if (isVisible())
            activateWindow();
    }
}
