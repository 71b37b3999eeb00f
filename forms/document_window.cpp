/*
 * Builds the nested splitters of a document window and the pages that go into its left side. The
 * constructor takes its outer frame from makeSidePages and puts a vertical splitter into the right
 * side, which setMainWidget and setDetailWidget fill. The tool bar strip and the strip under the
 * left pages are created on the first request and returned again after that, so a window that
 * never asks for them has no empty strip.
 */
#include "forms/document_window.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace forms {

SidePages makeSidePages(QWidget *parent, int pagesWidth)
{
    SidePages s;
    s.splitter = new QSplitter(Qt::Horizontal, parent);
    s.splitter->setChildrenCollapsible(false);
    s.splitter->setHandleWidth(5);
    s.pages = new QTabWidget(s.splitter);
    s.pages->setMinimumWidth(120);
    s.main = new QWidget(s.splitter);
    s.mainLayout = new QVBoxLayout(s.main);
    s.mainLayout->setContentsMargins(0, 0, 0, 0);
    s.mainLayout->setSpacing(0);
    // The order fixes the places, pages at 0 and main at 1, which the stretch factors and sizes
    // below refer to. With stretch 0 against 1, a wider window gives its extra width to the main
    // side.
    s.splitter->addWidget(s.pages);
    s.splitter->addWidget(s.main);
    s.splitter->setStretchFactor(0, 0);
    s.splitter->setStretchFactor(1, 1);
    s.splitter->setSizes({pagesWidth, 1000});
    return s;
}

QTreeWidget *addTreePage(QTabWidget *pages, const QString &caption)
{
    auto *tree = new QTreeWidget(pages);
    tree->setHeaderHidden(true);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // With this policy a right click only emits customContextMenuRequested; the caller connects it
    // to show a menu.
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    tree->setToolTip(QStringLiteral("单击右键更多操作......"));
    // a selection stays visible when the focus leaves the tree
    QPalette p = tree->palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    tree->setPalette(p);
    pages->addTab(tree, caption);
    return tree;
}

QGridLayout *addFilterPage(QTabWidget *pages, const QString &caption)
{
    auto *page = new QWidget(pages);
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(6, 8, 6, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    // Extra width goes to column 1, where addFieldRows puts the fields; the captions in column 0
    // keep their own width.
    grid->setColumnStretch(1, 1);
    pages->addTab(page, caption);
    return grid;
}

DocumentWindow::DocumentWindow(const QString &caption, QWidget *owner) : FormWindow(owner)
{
    setWindowTitle(caption);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    const SidePages side = makeSidePages(this);
    MainSplitter = side.splitter;
    PageControl1 = side.pages;
    m_right = side.mainLayout;
    DetailSplitter = new QSplitter(Qt::Vertical, side.main);
    DetailSplitter->setChildrenCollapsible(false);
    DetailSplitter->setHandleWidth(5);
    // The stretch of 1 gives the splitter the spare height, so a strip above it stays as low as
    // its content allows.
    m_right->addWidget(DetailSplitter, 1);
    root->addWidget(MainSplitter, 1);
}

QWidget *DocumentWindow::toolBarSlot()
{
    if (!m_toolBarSlot) {
        m_toolBarSlot = new QWidget(this);
        auto *l = new QVBoxLayout(m_toolBarSlot);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        // Inserting at 0 keeps the strip above DetailSplitter however late it is first asked for.
        m_right->insertWidget(0, m_toolBarSlot);
    }
    return m_toolBarSlot;
}

QWidget *DocumentWindow::sidePagesFooter()
{
    if (!m_sideFooter) {
        // the pages and the strip share the splitter's left place (its
        // sizes stay: the place is kept, only its widget changes)
        auto *left = new QWidget;
        // the strip's buttons never widen the left side's least width
        left->setMinimumWidth(PageControl1->minimumWidth());
        auto *l = new QVBoxLayout(left);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(4);
        // The new widget has no parent until here because replaceWidget refuses one that is
        // already a child of the splitter. The call also leaves PageControl1 without a parent and
        // hidden, so it must be added to the new layout and shown again.
        MainSplitter->replaceWidget(MainSplitter->indexOf(PageControl1), left);
        l->addWidget(PageControl1, 1);
        PageControl1->show();
        m_sideFooter = new QWidget(left);
        auto *f = new QVBoxLayout(m_sideFooter);
        f->setContentsMargins(0, 0, 0, 0);
        f->setSpacing(0);
        l->addWidget(m_sideFooter);
    }
    return m_sideFooter;
}

void DocumentWindow::setMainWidget(QWidget *w)
{
    // Index 0 puts the widget on top even when the detail widget was set first. A second call adds
    // another widget above the earlier one; it doesn't replace it.
    DetailSplitter->insertWidget(0, w);
    DetailSplitter->setStretchFactor(0, 3);
}

void DocumentWindow::setDetailWidget(QWidget *w)
{
    DetailSplitter->addWidget(w);
    DetailSplitter->setStretchFactor(DetailSplitter->indexOf(w), 2);
}

} // namespace forms
