/*
 * Drives a master data window in which a category tree and filters select the page shown in a
 * grid. The first show starts the tree, then the layout, and the end of the layout read starts the
 * page load, which needs the field list built from that layout. Requests run on workers with
 * copied values, and their results reach widgets and tables through ctx.sync. Layout reads, page
 * loads and row walks share the m_busy counter, so one of them started during another is dropped,
 * not queued; tree loads are counted apart.
 */
#include "masterdata/master_doc_list.h"

#include "core/bill_info_dialog.h"
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/grid_helpers.h"
#include "core/grid_layout.h"
#include "core/messages.h"
#include "core/rights.h"
#include "core/sql_text.h"
#include "core/worker_road.h"
#include "listtools/grid_column_config.h"
#include "listtools/batch_value_picker.h"
#include "masterdata/category_tree_list.h"
#include "masterdata/master_editor.h"
#include "masterdata/masterdata_ui.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_model.h"
#include "platform/widgets/wait_spinner.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <memory>

MasterDocList::MasterDocList(const MasterDocSpec &spec, QWidget *owner) : QWidget(owner), m_spec(spec)
{
    setWindowTitle(m_spec.caption);
    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    root->addWidget(split);

    auto *left = new QWidget(split);
    auto *leftCol = new QVBoxLayout(left);
    leftCol->setContentsMargins(0, 0, 0, 0);
    LeftPages = new QTabWidget(left);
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
    leftCol->addWidget(LeftPages, 1);
    left->setMinimumWidth(m_spec.leftWidth);
    split->addWidget(left);

    auto *right = new QWidget(split);
    auto *rightCol = new QVBoxLayout(right);
    rightCol->setContentsMargins(0, 0, 0, 0);
    rightCol->setSpacing(0);
    QBoxLayout *bar = nullptr;
    rightCol->addWidget(md::toolBar(right, &bar));
    TopBar = bar;
    SpBtAdd = md::toolButton(right, QStringLiteral("新增"), QStringLiteral("add"));
    SpBtEdit = md::toolButton(right, QStringLiteral("修改"), QStringLiteral("edit"));
    SpBtDelete = md::toolButton(right, QStringLiteral("删除"), QStringLiteral("delete"));
    SpBtClose = md::toolButton(right, QStringLiteral("退出"), QStringLiteral("close"));
    // The stretch pushes the four buttons to the right end and leaves room before them for a
    // window's own controls.
    bar->addStretch(1);
    for (QToolButton *b : {SpBtAdd, SpBtEdit, SpBtDelete, SpBtClose})
        bar->addWidget(b);

    cxGDBTV_M = new DataGrid(right);
    GridOptions o;
    o.indicator = true;
    o.indicatorWidth = 35;
    o.checkBoxes = true;
    o.footer = false;
    o.autoRowHeight = true;
    o.enterMovesToNextCell = true;
    cxGDBTV_M->setOptions(o);
    cxGDBTV_M->setKeyField(m_spec.keyField);
    // The grid keeps the address of this member. Loads therefore replace the contents of
    // FDM_Master1 and leave the object in place.
    cxGDBTV_M->setTable(&FDM_Master1);
    cxGDBTV_M->setToolTip(QStringLiteral("单击右键更多操作......"));
    cxGDBTV_M->setContextMenuPolicy(Qt::CustomContextMenu);
    ApplyGridStyles(cxGDBTV_M);
    rightCol->addWidget(cxGDBTV_M, 1);

    pagingBar = new forms::PagingBar(right);
    rightCol->addWidget(pagingBar);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setSizes({m_spec.leftWidth, 800});

    PopupMenu1 = new QMenu(this);
    N_Refresh = PopupMenu1->addAction(QStringLiteral("刷新"));
    N_Refresh->setShortcut(QKeySequence(Qt::Key_F5));
    N_Refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A shortcut with this context works only from a widget that holds the action. Adding it to
    // the window makes F5 work while the focus is in the grid or the tree, not just in the popup
    // menu.
    addAction(N_Refresh);
    N_Batch = PopupMenu1->addMenu(QStringLiteral("批量更新"));
    N_Export = PopupMenu1->addAction(QStringLiteral("导出数据"));
    N_GridCfg = PopupMenu1->addAction(QStringLiteral("表格列配置"));
    auto *treeMenu = new QMenu(this);
    QAction *treeRefresh = treeMenu->addAction(QStringLiteral("刷新"));
    QAction *expand = treeMenu->addAction(QStringLiteral("展开"));
    QAction *collapse = treeMenu->addAction(QStringLiteral("收拢"));

    connect(SpBtAdd, &QToolButton::clicked, this, &MasterDocList::SpBtAddClick);
    connect(SpBtEdit, &QToolButton::clicked, this, &MasterDocList::SpBtEditClick);
    connect(SpBtDelete, &QToolButton::clicked, this, &MasterDocList::SpBtDeleteClick);
    connect(SpBtClose, &QToolButton::clicked, this, &MasterDocList::closeDocument);
    connect(N_Refresh, &QAction::triggered, this, &MasterDocList::LoadData);
    connect(N_Export, &QAction::triggered, this, &MasterDocList::ExportClick);
    connect(N_GridCfg, &QAction::triggered, this, &MasterDocList::GridCfgClick);
    connect(treeRefresh, &QAction::triggered, this, &MasterDocList::LoadTree);
    connect(expand, &QAction::triggered, TreeView1, &QTreeWidget::expandAll);
    connect(collapse, &QAction::triggered, TreeView1, &QTreeWidget::collapseAll);
    connect(TreeView1, &QWidget::customContextMenuRequested, this,
            [this, treeMenu](const QPoint &p) { treeMenu->popup(TreeView1->viewport()->mapToGlobal(p)); });
    connect(cxGDBTV_M, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(cxGDBTV_M->viewport()->mapToGlobal(p)); });
    connect(cxGDBTV_M, &DataGrid::rowDoubleClicked, this, [this](int) { SpBtEditClick(); });
    connect(pagingBar, &forms::PagingBar::actionRequested, this, &MasterDocList::pageAction);
    // The window fills the main client area when its size is known, and otherwise takes a fixed
    // size.
    if (MainClientWidth > 0 && MainClientHeight > 0)
        resize(MainClientWidth, MainClientHeight);
    else
        resize(947, 511);
    setMinimumSize(835, 500);
}

MasterDocList::~MasterDocList()
{
    // Members die before the QWidget destructor deletes the child widgets. Without this the grid
    // would outlive FDM_Master1 and still point at it.
    cxGDBTV_M->setTable(nullptr);
}

void MasterDocList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Loading waits for the first show because startSideLoads is virtual: called from the
    // constructor it would reach only the base version. The flag keeps later shows from loading
    // again.
    if (!m_shown) {
        m_shown = true;
        LoadTree();
        startSideLoads();
        LoadLayout();
    }
}

void MasterDocList::closeDocument()
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

bool MasterDocList::passes(const QString &right, const QString &operation)
{
    // The denial message is shown here, so callers simply stop on false.
    if (HasRight(right))
        return true;
    ShowMsg(LangText(RightDenialText(m_spec.menuPath, operation)));
    return false;
}

MasterDocList::Category MasterDocList::SelectedCategory() const
{
    QTreeWidgetItem *item = TreeView1->currentItem();
    // A tree can have a current item that is not selected, so both are tested. Without a selection
    // the category is empty, with id 0 and no levelcode.
    if (!item || !item->isSelected())
        return {};
    const NODEDATA d = NodeData(item);
    if (d.id <= 0)
        return {};
    return {d.id, d.name, d.levelcode};
}

void MasterDocList::LoadTree()
{
    // A counter and not a flag, since a refresh from the tree menu can start while an earlier load
    // still runs; isTreeLoading stays true until the last one ends.
    ++m_treeLoads;
    ShowActivityIndicator(AID_Tree, true);
    HttpClient client = NHP_Master1;
    const QString table = m_spec.treeTable;
    const QString key = m_spec.treeKeyField;
    QPointer<MasterDocList> self(this);
    WorkerOptions options;
    // No wait box, and the window stays usable: the spinner above the tree is the sign of this
    // load.
    options.box = WaitBoxKind::None;
    options.disableWindow = false;
    options.focusWindowAfter = false;
    options.onBusy = [self](bool busy) {
        // The window may be closed before the worker ends, so the callback goes through the
        // QPointer and leaves when it is null.
        if (!self || busy)
            return;
        --self->m_treeLoads;
        ShowActivityIndicator(self->AID_Tree, false);
    };
    RunWorker(this, std::move(options), [self, client, table, key](WorkerContext &ctx) mutable {
        MemTable rows;
        SrvGetPackData(rows, client, 0, table, QStringLiteral("*"), QStringLiteral("tablecode asc"), 1, QString());
        // The rows are fetched on the worker, but tree items may be touched only on the main
        // thread, hence the sync.
        ctx.sync([&] { FillTreeFromDataSet(rows, true, self->TreeView1, key); });
    });
}

// The base version ignores the layout and asks for every column; an override can narrow the
// request.
QString MasterDocList::fieldListOf(const std::vector<GridLayoutRow> &) const
{
    return QStringLiteral("*");
}

void MasterDocList::adjustColumn(const GridLayoutRow &, GridColumn &) const {}

void MasterDocList::buildGrid(const std::vector<GridLayoutRow> &rows)
{
    // The old rows go before the columns change, so the new definition is never shown over rows
    // fetched for the old one. LoadData brings the rows back.
    FDM_Master1.close();
    m_layout = rows;
    GridBuildOptions options = LayoutBuildOptions();
    options.adjustColumn = [this](const GridLayoutRow &row, GridColumn &column) {
        column.headerAlignment = Qt::AlignCenter;
        // Either source can make a column read-only. adjustColumn runs after this and so has the
        // last word on alignment and editing.
        column.readOnly = column.readOnly || row.d_readonly;
        adjustColumn(row, column);
    };
    cxGDBTV_M->setDefinition(buildGridDefinition(rows, options));
    // Set before the next LoadData, which copies FieldList into its request.
    FieldList = fieldListOf(rows);
}

void MasterDocList::LoadLayout()
{
    // The request is dropped while a page load or a walk runs, because buildGrid would close the
    // table under it.
    if (m_busy)
        return;
    ++m_busy;
    HttpClient client = NHP_Master1;
    const QString gridName = m_spec.gridName;
    QPointer<MasterDocList> self(this);
    WorkerOptions options;
    options.waitText = WaitGridCfgText;
    options.focusWindowAfter = false;
    options.onBusy = [self](bool busy) {
        if (!self || busy)
            return;
        // The counter must fall before LoadData is called, since LoadData returns at once while it
        // is above 0. The timer lets this callback finish first.
        --self->m_busy;
        // whatever the layout read gave, the rows come next
        QTimer::singleShot(0, self, [self] {
            if (self)
                self->LoadData();
        });
    };
    RunWorker(this, std::move(options), [self, client, gridName](WorkerContext &ctx) mutable {
        const GridCfgResult layout = LoadGridCfg(gridName, true, client);
        ctx.sync([&] { self->buildGrid(layout.rows); });
    });
}

void MasterDocList::pageAction(forms::PageAction action)
{
    // Tested before Paging is touched: otherwise the page state would move on while LoadData
    // refused to load, and the bar would no longer match the rows.
    if (m_busy)
        return;
    forms::beginPageAction(Paging, action);
    LoadData();
}

void MasterDocList::LoadData()
{
    if (m_busy)
        return;
    ++m_busy;
    // Built here because it reads the filter widgets, which belong to the main thread. The worker
    // gets a copy of the text.
    QueryCondition = buildCondition();
    HttpClient client = NHP_Master1;
    const QString view = m_spec.view;
    const QString sort = m_spec.sort;
    const QString fields = FieldList;
    const QString condition = QueryCondition;
    // The flag and page are copied at the start, so the request keeps its own values whatever
    // happens to Paging later.
    const int flag = Paging.queryFlag;
    const int page = Paging.curPage;
    QPointer<MasterDocList> self(this);
    // The worker fills the page info and onBusy reads it after the work is done. The shared
    // pointer keeps it alive for both closures.
    auto info = std::make_shared<PageInfo>();
    WorkerOptions options;
    options.waitText = WaitLoadingText;
    options.onBusy = [self, info](bool busy) {
        if (!self)
            return;
        // The grid does not repaint between the start of the load and its end, so the change of
        // rows and sort mark appears in one step.
        self->cxGDBTV_M->setUpdatesEnabled(!busy);
        if (busy)
            return;
        // The counter and the page state are settled before loadFinished is emitted, so a handler
        // sees an idle window and can start the next load.
        --self->m_busy;
        forms::endPageLoad(self->Paging, info->page, info->count);
        self->pagingBar->showState(self->Paging);
        if (!self->FDM_Master1.isEmpty())
            FocusFirstGridRow(self->cxGDBTV_M);
        emit self->loadFinished();
    };
    RunWorker(this, std::move(options), [self, client, view, sort, fields, condition, flag, page, info](WorkerContext &ctx) mutable {
        MemTable rows;
        SrvGetPackData(rows, client, flag, view, fields, sort, page, condition, info.get());
        ctx.sync([&] {
            // The rows were fetched into a local table, so the one the grid shows is replaced only
            // here, on the main thread.
            self->FDM_Master1 = std::move(rows);
            // the server's order, not a header clicked before
            ClearGridSortOrder(self->cxGDBTV_M);
        });
    });
}

void MasterDocList::SpBtAddClick()
{
    if (passes(m_spec.addRight, QStringLiteral("新增")))
        openEditor(0);
}

void MasterDocList::SpBtEditClick()
{
    if (!passes(m_spec.editRight, QStringLiteral("修改")))
        return;
    // Also reached by a double click on a row. Without an open table, rows or a focused row it
    // ends silently, after the right was tested.
    if (!FDM_Master1.isOpen() || FDM_Master1.isEmpty() || cxGDBTV_M->focusedRow() < 0)
        return;
    openEditor(1);
}

void MasterDocList::SpBtDeleteClick()
{
    if (!passes(m_spec.deleteRight, QStringLiteral("删除")))
        return;
    if (!FDM_Master1.isOpen() || FDM_Master1.isEmpty())
        return;
    if (!AskYesNo(LangText(QStringLiteral("是否确定删除？")), this))
        return;
    // The ticks are read after the question is answered, and the key field tells which value
    // identifies each row.
    StartDelete(TickedTargets(cxGDBTV_M, m_spec.keyField));
}

void MasterDocList::ExportClick()
{
    if (passes(m_spec.exportRight, QStringLiteral("导出")))
        ExportGridToFile(this, cxGDBTV_M);
}

void MasterDocList::GridCfgClick()
{
    // the dialog tests its own right
    if (OpenGridColumnConfig(m_spec.gridName))
        LoadLayout();
}

void MasterDocList::takeSavedRows(MasterEditor *editor, const QStringList &skip)
{
    QPointer<MasterDocList> self(this);
    ConnectWriteBack(editor, cxGDBTV_M, skip, [self] {
        // The callback comes from inside the editor's afterSave. The timer lets that method finish
        // before the page load begins.
        if (self)
            QTimer::singleShot(0, self, [self] { self->LoadData(); });
    });
}

std::vector<BatchTarget> MasterDocList::TickedBatchTargets(const std::function<QString(int row)> &refusal) const
{
    std::vector<BatchTarget> targets;
    const int keyCol = FDM_Master1.findColumn(m_spec.keyField);
    // Without the key column, as in a table that has no columns yet, no row can be addressed and
    // the result is empty.
    if (keyCol < 0)
        return targets;
    std::vector<std::pair<int, int>> rows;   // (number, table row)
    // The first number is the row's place in the grid, counted from 1, and the second its place in
    // the table. Sorting uses the first, reading values the second.
    for (int row : cxGDBTV_M->checkedRows())
        rows.emplace_back(cxGDBTV_M->gridModel()->rowOfTableRow(row) + 1, row);
    // Ticks on rows 1, 4 and 7 give targets 7, 4, 1. The refusal is asked in that order too, with
    // the table row.
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &[number, row] : rows)
        targets.push_back({number, FDM_Master1.intValue(row, keyCol), refusal ? refusal(row) : QString()});
    return targets;
}

void MasterDocList::StartDelete(const std::vector<DeleteTarget> &targets)
{
    runWalk(DeleteWalk(NHP_Edit1, m_spec.table, m_spec.keyField, targets));
}

void MasterDocList::runWalk(RowWalk walk)
{
    // A walk started during a load or another walk is dropped before its finished callback is set,
    // so walkFinished is not emitted for it.
    if (m_busy)
        return;
    ++m_busy;
    QPointer<MasterDocList> self(this);
    // This replaces any finished callback the caller had put into the walk; use the walkFinished
    // signal instead.
    walk.finished = [self](const QStringList &lines) {
        if (!self)
            return;
        --self->m_busy;
        // Stored before the signal, so handlers can read the lines of this walk from LastLines.
        self->LastLines = lines;
        emit self->walkFinished();
    };
    StartRowWalk(this, cxGDBTV_M, std::move(walk));
}

void MasterDocList::StartBatchUpdate(const QString &setText, std::vector<BatchTarget> targets,
                                     std::function<void(MemTable &table, int row)> patch)
{
    RowWalk walk;
    walk.waitText = WaitSavingText;
    HttpClient client = NHP_Edit1;
    const QString table = m_spec.table;
    const QString keyField = m_spec.keyField;
    // The closure owns copies of the client, texts and targets, since it runs while the window
    // stays live. Only done and lines carry its outcome back.
    walk.run = [client, table, keyField, setText, targets](std::vector<qint64> &done, QStringList &lines) mutable {
        MemTable unused;
        const BatchOutcome out = RunBatchUpdate(targets, [&](qint64 key) {
            // Key 7 of goodsid gives "goodsid=7" as both check and condition, paired with the
            // check text "goodsid=0".
            const QString row = keyField + u'=' + SqlNumber(key);
            return SrvUpdate1(0, unused, client, table, setText, row, keyField + QStringLiteral("=0"), row, QString(),
                              QString());
        });
        done = out.done;
        lines = out.lines;
    };
    walk.apply = [patch](DataGrid &, MemTable &t, int row) {
        // An empty patch is allowed: the rows are then updated on the server and left as they are
        // in the list.
        if (patch)
            patch(t, row);
    };
    runWalk(std::move(walk));
}

std::optional<PatchChoice> MasterDocList::PickPatchValue(int patchKind, const QString &categoryTable)
{
    PatchChoice c;
    if (!categoryTable.isEmpty()) {
        const auto pick = PickCategory(this, categoryTable);
        // A cancelled tree gives nullopt, so the caller can tell it from a chosen value.
        if (!pick)
            return std::nullopt;
        c.value = pick->id;
        c.text = pick->name;
        // The display column is named after the table without its first three characters, so
        // "aa_goodstype" leads to "by_goodstype".
        c.displayField = QStringLiteral("by_") + categoryTable.mid(3);
        return c;
    }
    TFrm_AA_PatchEdit1 picker(this);
    picker.PatchKind = patchKind;
    picker.exec();
    // Both tests are needed: the picker may be left unconfirmed, or confirmed without a choice,
    // which leaves -1. An id of 0 counts as a choice.
    if (picker.Confirmed != 1 || picker.ChosenId == -1)
        return std::nullopt;
    c.value = picker.ChosenId;
    c.text = picker.ChosenText;
    c.displayField = picker.DisplayField;
    return c;
}

void PatchListRow(MemTable &t, int row, const QString &field, const PatchChoice &c, bool keepsNumber)
{
    // Looking up an empty name is avoided; -1 then means there is no text to show, and the value
    // is still written.
    const int shown = c.displayField.isEmpty() ? -1 : t.findColumn(c.displayField);
    if (shown >= 0)
        t.setValue(row, shown, c.value >= 1 ? QVariant(c.text) : QVariant());
    const int col = t.findColumn(field);
    if (col < 0)
        return;
    // For value 0 a Boolean column takes false and a number column NULL; keepsNumber makes the
    // latter 0. For value 5 they take true and 5.
    if (t.column(col).type == FieldType::Boolean)
        t.setValue(row, col, c.value != 0);
    else if (c.value >= 1 || keepsNumber)
        t.setValue(row, col, c.value);
    else
        t.setValue(row, col, QVariant());
}
