/*
 * Runs a modal window over one table: a worker loads the whole table into FDM_Master1, the grid
 * shows it, and the buttons check a right before they open an editor or delete the ticked rows.
 * The first show starts the load; F5 and an editor that could not read its row back start it
 * again. Loads and deletes share the m_busy counter, so one started while another runs is dropped.
 * A subclass supplies the editor and may switch table and key, which are asked for anew at each
 * load and delete.
 */
#include "masterdata/master_list.h"

#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/grid_helpers.h"
#include "core/messages.h"
#include "core/rights.h"
#include "core/sql_text.h"
#include "core/worker_road.h"
#include "masterdata/master_editor.h"
#include "masterdata/masterdata_ui.h"
#include "platform/grid/data_grid.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>


GridColumn ListColumn(const char *field, const char16_t *caption, int width, bool check, bool readOnly)
{
    GridColumn c;
    c.field = QString::fromLatin1(field);
    c.caption = QString::fromUtf16(caption);
    c.width = width;
    c.readOnly = readOnly;
    c.headerAlignment = Qt::AlignCenter;
    if (check)
        c.editor = GridEditorKind::CheckBox;
    return c;
}

MasterList::MasterList(const MasterListSpec &spec, QWidget *owner) : QDialog(owner), m_spec(spec)
{
    setWindowTitle(m_spec.caption);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    QBoxLayout *bar = nullptr;
    root->addWidget(md::toolBar(this, &bar));
    SpBtAdd = md::toolButton(this, QStringLiteral("新增"), QStringLiteral("add"));
    SpBtEdit = md::toolButton(this, QStringLiteral("修改"), QStringLiteral("edit"));
    SpBtDelete = md::toolButton(this, QStringLiteral("删除"), QStringLiteral("delete"));
    SpBtClose = md::toolButton(this, QStringLiteral("退出"), QStringLiteral("close"));
    bar->addWidget(SpBtAdd);
    bar->addWidget(SpBtEdit);
    bar->addWidget(SpBtDelete);
    bar->addStretch(1);
    bar->addWidget(SpBtClose);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setChildrenCollapsible(false);
    cxGDBTV_M = new DataGrid(m_splitter);
    GridOptions o;
    o.indicator = true;
    o.indicatorWidth = 35;
    o.checkBoxes = true;
    o.footer = false;
    o.autoRowHeight = true;
    o.editable = false;
    cxGDBTV_M->setOptions(o);
    cxGDBTV_M->setKeyField(m_spec.keyField);
    GridDefinition def;
    def.columns = m_spec.columns;
    cxGDBTV_M->setDefinition(def);
    cxGDBTV_M->setTable(&FDM_Master1);
    cxGDBTV_M->setToolTip(QStringLiteral("单击右键更多操作......"));
    cxGDBTV_M->setContextMenuPolicy(Qt::CustomContextMenu);
    m_splitter->addWidget(cxGDBTV_M);
    root->addWidget(m_splitter, 1);
    ApplyGridStyles(cxGDBTV_M);

    PopupMenu1 = new QMenu(this);
    N6 = PopupMenu1->addAction(QStringLiteral("刷新"));
    N6->setShortcut(QKeySequence(Qt::Key_F5));
    N6->setShortcutContext(Qt::WindowShortcut);
    // A shortcut works through a widget the action belongs to. Adding the action to the window as
    // well as to the popup menu lets F5 work while the menu is closed.
    addAction(N6);
    PopupMenu1->addSeparator();
    N8 = PopupMenu1->addAction(QStringLiteral("导出数据"));

    connect(SpBtAdd, &QToolButton::clicked, this, &MasterList::SpBtAddClick);
    connect(SpBtEdit, &QToolButton::clicked, this, &MasterList::SpBtEditClick);
    connect(SpBtDelete, &QToolButton::clicked, this, &MasterList::SpBtDeleteClick);
    connect(SpBtClose, &QToolButton::clicked, this, &QDialog::reject);
    connect(N6, &QAction::triggered, this, &MasterList::LoadData);
    connect(N8, &QAction::triggered, this, &MasterList::N8Click);
    connect(cxGDBTV_M, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(cxGDBTV_M->viewport()->mapToGlobal(pos)); });
    connect(cxGDBTV_M, &DataGrid::rowDoubleClicked, this, [this](int) { SpBtEditClick(); });
    // The viewport can change width while the window does not, as when the splitter is dragged;
    // resizeEvent alone would miss that.
    cxGDBTV_M->viewport()->installEventFilter(this);
}

MasterList::~MasterList()
{
    // FDM_Master1 is a member and is destroyed before QDialog deletes its child widgets, so the
    // grid would outlive its table. Detaching it first keeps the grid from pointing at a dead
    // object.
    cxGDBTV_M->setTable(nullptr);
}

void MasterList::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The load waits for the first show because currentTable() and currentKeyField() are virtual:
    // called from the constructor they would give the base versions. Later show events do not load
    // again.
    if (!m_shown) {
        m_shown = true;
        LoadData();
    }
}

void MasterList::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    fitColumns();
}

bool MasterList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cxGDBTV_M->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    return QDialog::eventFilter(watched, event);
}

// The columns fill the grid's width in the proportions of their design widths.
void MasterList::fitColumns()
{
    int design = 0;
    for (const GridColumn &c : m_spec.columns)
        design += c.width;
    const int room = cxGDBTV_M->viewport()->width() - 40;
    // No columns, or a viewport not yet wide enough, leaves the widths alone; this also keeps the
    // division below from dividing by zero.
    if (design <= 0 || room <= 0)
        return;
    int used = 0;
    for (size_t i = 0; i < m_spec.columns.size(); ++i) {
        const bool last = i + 1 == m_spec.columns.size();
        // Design widths 100, 200 and 100 in a viewport of 840 give a room of 800: the first two
        // columns get 200 and 400, the last the remaining 200. Taking the rest there also absorbs
        // the pixels lost to integer division.
        const int w = last ? room - used : qMax(40, m_spec.columns[i].width * room / design);
        cxGDBTV_M->setColumnWidth(int(i), qMax(40, w));
        used += w;
    }
}

void MasterList::done(int r)
{
    // accept() and reject() both end in done(), so the rows are dropped whichever way the window
    // is closed.
    FDM_Master1.close();
    QDialog::done(r);
}

bool MasterList::passes(const QString &right, const QString &operation)
{
    if (HasRight(right))
        return true;
    ShowMsg(LangText(RightDenialText(m_spec.menuPath, operation)));
    return false;
}

void MasterList::LoadData()
{
    if (m_busy)
        return;
    ++m_busy;
    HttpClient client = NHP_Master1;
    // Table and sort are read here and captured by value, so a subclass that switches its table
    // during the load does not alter the running request.
    const QString table = currentTable();
    const QString sort = m_spec.sort;
    // The key is set again at each load because it may have changed along with the table.
    cxGDBTV_M->setKeyField(currentKeyField());
    QPointer<MasterList> self(this);
    WorkerOptions options;
    options.waitText = WaitLoadingText;
    options.onBusy = [self](bool busy) {
        if (!self)
            return;
        self->cxGDBTV_M->setUpdatesEnabled(!busy);
        if (busy)
            return;
        if (!self->FDM_Master1.isEmpty())
            FocusFirstGridRow(self->cxGDBTV_M);
        // The counter goes down before the signal, so a slot on loadFinished sees isBusy() false
        // and can start the next load or a delete.
        --self->m_busy;
        emit self->loadFinished();
    };
    RunWorker(this, std::move(options), [self, client, table, sort](WorkerContext &ctx) mutable {
        MemTable rows;
        SrvGetPackData(rows, client, 0, table, QStringLiteral("*"), sort, 1, QString());
        ctx.sync([&] {
            self->FDM_Master1 = std::move(rows);
            // the server's order, not a header clicked before
            ClearGridSortOrder(self->cxGDBTV_M);
        });
    });
}

void MasterList::SpBtAddClick()
{
    if (passes(m_spec.addRight, QStringLiteral("新增")))
        openEditor(0);
}

void MasterList::SpBtEditClick()
{
    // Double-clicking a row comes through here too, so it needs the same right as the button. The
    // right is checked before the rows, so the denial shows even on an empty list.
    if (!passes(m_spec.editRight, QStringLiteral("修改")))
        return;
    if (!FDM_Master1.isOpen() || FDM_Master1.isEmpty() || cxGDBTV_M->focusedRow() < 0)
        return;
    openEditor(1);
}

void MasterList::SpBtDeleteClick()
{
    if (!passes(m_spec.deleteRight, QStringLiteral("删除")))
        return;
    if (!FDM_Master1.isOpen() || FDM_Master1.isEmpty())
        return;
    if (!AskYesNo(LangText(QStringLiteral("是否确定删除？")), this))
        return;
    // The targets are the ticked rows, not the focused one, and are collected after the question
    // has been answered.
    StartDelete(TickedTargets(cxGDBTV_M, currentKeyField()));
}

void MasterList::N8Click()
{
    if (passes(m_spec.exportRight, QStringLiteral("导出")))
        ExportGridToFile(this, cxGDBTV_M);
}

void MasterList::takeSavedRows(MasterEditor *editor)
{
    QPointer<MasterList> self(this);
    ConnectWriteBack(editor, cxGDBTV_M, {}, [self] {
        // The reload is posted to the event loop, so it starts after the editor's signal has
        // returned. With the list as the timer's context, it is cancelled if the list is destroyed
        // first.
        if (self)
            QTimer::singleShot(0, self, [self] { self->LoadData(); });
    });
}

void MasterList::StartDelete(const std::vector<DeleteTarget> &targets)
{
    if (m_busy)
        return;
    ++m_busy;
    RowWalk walk = DeleteWalk(NHP_Edit1, currentTable(), currentKeyField(), targets);
    QPointer<MasterList> self(this);
    walk.finished = [self](const QStringList &lines) {
        if (!self)
            return;
        --self->m_busy;
        // The lines are stored before the signal so that its slots can read the result of this
        // walk.
        self->LastDeleteLines = lines;
        emit self->deleteFinished();
    };
    StartRowWalk(this, cxGDBTV_M, std::move(walk));
}
