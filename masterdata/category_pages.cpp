/*
 * Shows the category tree on a tab page and reloads it on a worker. LoadTree counts the load,
 * shows the spinner and fetches the rows; the fill runs in ctx.sync and the busy callback takes
 * the count down again. A click only emits nodeClicked, and the receiver then asks selected() for
 * the category.
 */
#include "masterdata/category_pages.h"

#include "core/generic_senders.h"
#include "core/grid_helpers.h"
#include "core/grid_layout.h"
#include "core/worker_road.h"
#include "platform/data/memtable.h"
#include "platform/widgets/wait_spinner.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

CategoryPages::CategoryPages(const QString &treeTable, const QString &treeKeyField, QWidget *parent)
    : QWidget(parent), m_table(treeTable), m_keyField(treeKeyField)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    LeftPages = new QTabWidget(this);
    auto *treePage = new QWidget(LeftPages);
    auto *treeCol = new QVBoxLayout(treePage);
    treeCol->setContentsMargins(0, 0, 0, 0);
    TreeView1 = new QTreeWidget(treePage);
    TreeView1->setHeaderHidden(true);
    TreeView1->setFrameShape(QFrame::NoFrame);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setToolTip(QStringLiteral("单击右键更多操作......"));
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    AID_Tree = new WaitSpinner(treePage);
    AID_Tree->hide();
    treeCol->addWidget(AID_Tree, 0, Qt::AlignHCenter);
    treeCol->addWidget(TreeView1, 1);
    LeftPages->addTab(treePage, QStringLiteral("类别"));
    m_column->addWidget(LeftPages, 1);

    auto *menu = new QMenu(this);
    QAction *refresh = menu->addAction(QStringLiteral("刷新"));
    QAction *expand = menu->addAction(QStringLiteral("展开"));
    QAction *collapse = menu->addAction(QStringLiteral("收拢"));
    connect(refresh, &QAction::triggered, this, &CategoryPages::LoadTree);
    connect(expand, &QAction::triggered, TreeView1, &QTreeWidget::expandAll);
    connect(collapse, &QAction::triggered, TreeView1, &QTreeWidget::collapseAll);
    // The signal's point is in viewport coordinates, so the viewport and not the tree maps it to
    // the screen.
    connect(TreeView1, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &p) { menu->popup(TreeView1->viewport()->mapToGlobal(p)); });
    connect(TreeView1, &QTreeWidget::itemClicked, this, &CategoryPages::nodeClicked);
}

CategoryPages::Category CategoryPages::selected() const
{
    QTreeWidgetItem *item = TreeView1->currentItem();
    // Qt can keep a current item that is no longer selected; such an item does not count as a
    // category.
    if (!item || !item->isSelected())
        return {};
    const NODEDATA d = NodeData(item);
    // The root has no positive id and yields the empty Category, the same answer as no selection,
    // so callers test for id 0.
    if (d.id <= 0)
        return {};
    return {d.id, d.name, d.levelcode};
}

void CategoryPages::LoadTree()
{
    // A count rather than a flag: with two loads running, isLoading() stays true after the first
    // ends, as the count goes from 2 to 1.
    ++m_loads;
    ShowActivityIndicator(AID_Tree, true);
    // Client and names are copied here so that the worker does not read the widget's members.
    HttpClient client = NHP_Tree;
    const QString table = m_table;
    const QString key = m_keyField;
    QPointer<CategoryPages> self(this);
    WorkerOptions options = QuietWorkerOptions();
    options.onBusy = [self](bool busy) {
        if (!self || busy)
            return;
        --self->m_loads;
        ShowActivityIndicator(self->AID_Tree, false);
    };
    RunWorker(this, std::move(options), [self, client, table, key](WorkerContext &ctx) mutable {
        MemTable rows;
        SrvGetPackData(rows, client, 0, table, QStringLiteral("*"), QStringLiteral("tablecode asc"), 1, QString());
        ctx.sync([&] {
            if (self)
                FillTreeFromDataSet(rows, true, self->TreeView1, key);
        });
    });
}
