/*
 * Shows a category table as a tree, either to maintain its nodes or, after ShowPickMode, to pick
 * one. LoadData fetches the rows on a worker and rebuilds the tree; the buttons check the right,
 * then act on selectedItem() through the editor or a direct server call. An edit reloads the tree,
 * whereas a deletion changes it in place. PickCategory wraps the pick mode: it sets the table,
 * runs the dialog and reads the result with Pick() while the form still exists.
 */
#include "masterdata/category_tree_list.h"

#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/grid_layout.h"
#include "core/messages.h"
#include "core/rights.h"
#include "core/sql_text.h"
#include "core/worker_road.h"
#include "masterdata/category_tree_edit.h"
#include "forms/form_builders.h"
#include "masterdata/masterdata_ui.h"
#include "masterdata/tree_sender.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TFrm_Clt_TreeList::TFrm_Clt_TreeList(QWidget *owner) : forms::FormWindow(owner)
{
    forms::initIcons();
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    forms::ToolBar bar(this);
    SpBtAdd1 = bar.add(QStringLiteral("新增同级"), QStringLiteral("add"));
    SpBtAdd2 = bar.add(QStringLiteral("新增下级"), QStringLiteral("add"));
    SpBtEdit = bar.add(QStringLiteral("修改"), QStringLiteral("edit"));
    SpBtDelete = bar.add(QStringLiteral("删除"), QStringLiteral("delete"));
    bar.addStretch();
    SpeedButton1 = bar.add(QStringLiteral("开始更新"), QStringLiteral("edit"));
    SpBtClose = bar.add(QStringLiteral("退出"), QStringLiteral("close"));
    root->addWidget(bar.widget());
    SpeedButton1->hide();

    TreeView1 = new QTreeWidget(this);
    TreeView1->setHeaderHidden(true);
    TreeView1->setFrameShape(QFrame::NoFrame);
    TreeView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setToolTip(QStringLiteral("单击右键操作"));
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    root->addWidget(TreeView1, 1);

    PopupMenu1 = new QMenu(this);
    N_Refresh = PopupMenu1->addAction(QStringLiteral("刷新"));
    N_Refresh->setShortcut(QKeySequence(Qt::Key_F5));
    N_Refresh->setShortcutContext(Qt::WindowShortcut);
    // Added to the window as well, so that F5 works while the popup menu is closed.
    addAction(N_Refresh);
    N4 = PopupMenu1->addAction(QStringLiteral("全部删除"));
    PopupMenu1->addSeparator();
    N_ExpandAll = PopupMenu1->addAction(QStringLiteral("展开全部"));
    N_FirstLevel = PopupMenu1->addAction(QStringLiteral("只显示第一级"));

    connect(SpBtAdd1, &QToolButton::clicked, this, &TFrm_Clt_TreeList::SpBtAdd1Click);
    connect(SpBtAdd2, &QToolButton::clicked, this, &TFrm_Clt_TreeList::SpBtAdd2Click);
    connect(SpBtEdit, &QToolButton::clicked, this, &TFrm_Clt_TreeList::SpBtEditClick);
    connect(SpBtDelete, &QToolButton::clicked, this, &TFrm_Clt_TreeList::SpBtDeleteClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFrm_Clt_TreeList::SpeedButton1Click);
    connect(SpBtClose, &QToolButton::clicked, this, &TFrm_Clt_TreeList::closeForm);
    connect(N_Refresh, &QAction::triggered, this, &TFrm_Clt_TreeList::LoadData);
    connect(N4, &QAction::triggered, this, &TFrm_Clt_TreeList::N4Click);
    connect(N_ExpandAll, &QAction::triggered, TreeView1, &QTreeWidget::expandAll);
    connect(N_FirstLevel, &QAction::triggered, TreeView1, &QTreeWidget::collapseAll);
    connect(TreeView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(TreeView1->viewport()->mapToGlobal(pos)); });
    // In maintenance mode a double click does not open the editor; it only confirms in pick mode.
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (TreeMode == 1)
            SpeedButton1Click();
    });
    sizeToMainOnShow = false;
    leastSize = QSize(470, 500);
    resize(kClientWidth, kClientHeight);
}

TFrm_Clt_TreeList::~TFrm_Clt_TreeList() = default;

// Call it before showing the form: FormShow loads the tree, and LoadData reads TreeMode to decide
// on the root node.
void TFrm_Clt_TreeList::ShowPickMode()
{
    TreeMode = 1;
    for (QToolButton *b : {SpBtAdd1, SpBtAdd2, SpBtEdit, SpBtDelete})
        b->hide();
    N4->setVisible(false);
    SpeedButton1->show();
}

void TFrm_Clt_TreeList::FormShow()
{
    LoadData();
}

void TFrm_Clt_TreeList::LoadData()
{
    // One load at a time: F5 pressed during a load is ignored, and the flag falls only when the
    // worker reports that it is no longer busy.
    if (m_loading)
        return;
    m_loading = true;
    HttpClient client = NHP_Master1;
    const QString table = TreeTable;
    const QString key = TreeKeyField;
    // Only the picker shows the root; in maintenance mode the top nodes have no parent item, which
    // openEditor relies on for the parent id -1.
    const bool withRoot = TreeMode == 1;
    QPointer<TFrm_Clt_TreeList> self(this);
    WorkerOptions options;
    options.waitText = Session().WaitLoadingText;
    options.onBusy = [self](bool busy) {
        if (!self || busy)
            return;
        self->m_loading = false;
        emit self->loadFinished();
    };
    RunWorker(this, std::move(options), [self, client, table, key, withRoot](WorkerContext &ctx) mutable {
        MemTable rows;
        SrvGetPackData(rows, client, 0, table, QStringLiteral("*"), QStringLiteral("tablecode asc"), 1, QString());
        ctx.sync([&] {
            // The form takes over the rows first and the tree is filled from them, so FDM_Master1
            // and the tree come from the same load.
            self->FDM_Master1 = std::move(rows);
            FillTreeFromDataSet(self->FDM_Master1, withRoot, self->TreeView1, key);
        });
    });
}

// The selection can hold several nodes, so one is chosen: the current item if it is selected, else
// the first selected. Ctrl+click can deselect the current item, which is why being current is not
// enough.
QTreeWidgetItem *TFrm_Clt_TreeList::selectedItem() const
{
    const QList<QTreeWidgetItem *> items = TreeView1->selectedItems();
    if (!items.isEmpty())
        return TreeView1->currentItem() && TreeView1->currentItem()->isSelected() ? TreeView1->currentItem()
                                                                                  : items.first();
    return nullptr;
}

bool TFrm_Clt_TreeList::passes(const QString &operation)
{
    const QString right = CategoryRight(TreeTable, operation);
    // An empty right name means the table has no right for this operation, and it is allowed.
    if (right.isEmpty() || HasRight(right))
        return true;
    ShowMsg(CategoryDenialText(TreeTable, operation));
    return false;
}

// Modify needs a selected node, which SpBtEditClick checks beforehand; the two insert modes also
// run without a selection.
void TFrm_Clt_TreeList::openEditor(NodeEditMode mode)
{
    QTreeWidgetItem *item = selectedItem();
    std::optional<qint64> selId, selParent;
    if (item) {
        selId = NodeData(item).id;
        // Node 12 under node 5 gives 12 and 5; a top node 8 gives 8 and -1. Without a selection
        // both stay empty and NewNodeParentId decides.
        selParent = item->parent() ? std::optional<qint64>(NodeData(item->parent()).id) : std::optional<qint64>(-1);
    }
    TFrm_Clt_TreeEdit1 editor(TreeTable, TreeKeyField, this);
    editor.NodeEditMode = int(mode);
    if (mode == NodeEditMode::Modify) {
        const NODEDATA d = NodeData(item);
        editor.ParentNodeId = item->parent() ? NodeData(item->parent()).id : -1;
        editor.NodeId = d.id;
        // The texts must be set before exec(), because the editor's FormShow takes them as its
        // baseline.
        editor.Edit1->setText(d.name);
        editor.Edit2->setText(d.tablecode);
    } else {
        editor.ParentNodeId = NewNodeParentId(mode, selId, selParent);
    }
    editor.exec();
    // Saved is tested and not the result of exec(), since nodes may have been saved before the
    // dialog was cancelled.
    if (editor.Saved == 1)
        LoadData();
}

void TFrm_Clt_TreeList::SpBtAdd1Click()
{
    if (passes(QStringLiteral("新增")))
        openEditor(NodeEditMode::Sibling);
}

void TFrm_Clt_TreeList::SpBtAdd2Click()
{
    if (passes(QStringLiteral("新增")))
        openEditor(NodeEditMode::Child);
}

void TFrm_Clt_TreeList::SpBtEditClick()
{
    // The right is checked first, so a user without it sees the denial even when nothing is
    // selected.
    if (!passes(QStringLiteral("修改")) || !selectedItem())
        return;
    openEditor(NodeEditMode::Modify);
}

void TFrm_Clt_TreeList::SpBtDeleteClick()
{
    if (!passes(QStringLiteral("删除")))
        return;
    QTreeWidgetItem *item = selectedItem();
    if (!item)
        return;
    if (!AskYesNo(LangText(QStringLiteral("是否确定删除数据？")), this))
        return;
    // A node with children in the loaded tree is refused here, without a request to the server.
    if (item->childCount() > 0) {
        ShowMsg(LangText(TreeHasChildrenMessage));
        return;
    }
    QString msg;
    {
        // The inner block ends the busy cursor before a message box can appear.
        md::BusyCursor busy;
        msg = SrvDelete1(NHP_Master1, TreeTable, TreeKeyField + u'=' + SqlNumber(qint64(NodeData(item).id)));
    }
    if (!msg.isEmpty()) {
        ShowMsg(msg);
        return;
    }
    // Deleting the item takes it out of its tree, so no reload is needed and the other branches
    // keep their expanded state.
    delete item;
}

// Works on the whole table whatever is selected; the tree is cleared only once the server has
// answered without an error text.
void TFrm_Clt_TreeList::N4Click()
{
    if (!passes(QStringLiteral("删除")))
        return;
    if (!AskYesNo(LangText(QStringLiteral("是否确定删除所有数据？")), this))
        return;
    QString msg;
    {
        md::BusyCursor busy;
        msg = SrvTree1(NHP_Master1, TreeDeleteAllRequest(TreeTable), TreeDeleteFailedText);
    }
    if (!msg.isEmpty()) {
        ShowMsg(msg);
        return;
    }
    TreeView1->clear();
}

void TFrm_Clt_TreeList::SpeedButton1Click()
{
    if (TreeMode != 1)
        return;
    if (!selectedItem()) {
        ShowMsg(LangText(TreePickMessage));
        return;
    }
    // Set before accept(), because Pick() returns nothing unless the choice was confirmed; closing
    // the window leaves it unset.
    Confirmed = 1;
    accept();
}

std::optional<TreePick> TFrm_Clt_TreeList::Pick() const
{
    if (Confirmed != 1)
        return std::nullopt;
    // Reads the selection of the closed but still living form, so call it before the form is
    // destroyed.
    QTreeWidgetItem *item = selectedItem();
    if (!item)
        return std::nullopt;
    const NODEDATA d = NodeData(item);
    return TreePick{d.id, d.name};
}

std::optional<TreePick> PickCategory(QWidget *owner, const QString &table)
{
    const CategoryTable *t = FindCategoryTable(table);
    // An unknown table ends here without showing a dialog.
    if (!t)
        return std::nullopt;
    TFrm_Clt_TreeList picker(owner);
    picker.TreeTable = t->table;
    picker.TreeKeyField = t->keyField;
    picker.setWindowTitle(LangText(t->title));
    // Table, key field and mode must be in place before exec(), which shows the form and starts
    // the load.
    picker.ShowPickMode();
    picker.exec();
    const auto pick = picker.Pick();
    // Pick() returns the root like any other node; this test turns a confirmed root into nullopt,
    // so callers see no difference from a cancelled picker.
    if (!IsCategoryPicked(pick))
        return std::nullopt;
    return pick;
}
