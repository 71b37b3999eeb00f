/*
 * Builds a list window from a ListSpec (tool bar, grid, optional text page and paging bar) and
 * runs its loads, deletes and row walks on workers. Showing the window starts the first load; with
 * a layout name the columns are read first, because they decide which fields are requested. Each
 * job works on copies taken on the main thread, and its results go into FDM_Master1, the table
 * behind the grid, only once the worker hands them back. m_busy is the gate they share: while it
 * is above zero a new load, layout read or walk returns at once. It is lowered before the finished
 * signals, so a listener can start the next job.
 */
#include "forms/list_window.h"

#include "core/bill_info_dialog.h"
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/grid_helpers.h"
#include "core/grid_layout.h"
#include "core/messages.h"
#include "core/rights.h"
#include "core/sql_text.h"
#include "core/worker_road.h"
#include "forms/form_builders.h"
#include "forms/form_style.h"
#include "forms/link_text_view.h"
#include "forms/record_editor.h"
#include "forms/row_walk.h"
#include "forms/source_view.h"
#include "listtools/grid_column_config.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_geometry.h"
#include "platform/grid/grid_layout_row.h"
#include "platform/grid/grid_model.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>
#include <QPointer>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <memory>

namespace forms {

namespace {

// What the delete worker needs to know of one row, copied so that it reads neither the table nor
// the grid.
struct DeleteTarget {
    int number = 0;       // position in the view + 1
    qint64 key = 0;
    bool own = true;
};

} // namespace

QString rowFailureLine(int number, const QString &text, const QString &suffix)
{
    return LangText(QStringLiteral("序号")) + QString::number(number) + QStringLiteral("：") + text + suffix;
}

// FieldList starts with the fields of the spec; a layout read later replaces it through
// layoutFields.
ListWindow::ListWindow(const ListSpec &spec, QWidget *owner) : FormWindow(owner), m_spec(spec)
{
    FieldList = m_spec.fields;
    initIcons();
    setWindowTitle(m_spec.caption);
    buildUi();
    ApplyGridStyles(cxGDBTV_M);
    resize(MinFormWidth + 165, MinFormHeight + 100);
}

ListWindow::~ListWindow()
{
    // the grid lets go of the table before it goes
    cxGDBTV_M->setTable(nullptr);
}

void ListWindow::buildUi()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    forms::ToolBar bar(this);
    ToolBar1 = bar.widget();
    SpBtAdd = bar.add(QStringLiteral("新增"), QStringLiteral("add"));
    SpBtEdit = bar.add(QStringLiteral("修改"), QStringLiteral("edit"));
    SpBtDelete = bar.add(QStringLiteral("删除"), QStringLiteral("delete"));
    bar.addStretch();
    SpBtClose = bar.add(QStringLiteral("退出"), QStringLiteral("close"));
    root->addWidget(ToolBar1);

    auto *body = m_bodyWidget = new QWidget(this);
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);

    m_splitter = new QSplitter(Qt::Vertical, body);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(5);

    // Both names point to the same grid.
    cxGrid1 = cxGDBTV_M = new DataGrid(m_splitter);
    GridOptions o;
    o.indicator = true;
    o.indicatorWidth = 35;
    o.checkBoxes = true;
    o.footer = !m_spec.layoutName.isEmpty();
    o.autoRowHeight = true;
    o.editable = false;
    cxGDBTV_M->setOptions(o);
    cxGDBTV_M->setKeyField(m_spec.keyField);
    // Columns fixed by the spec are made read-only here. A window with a layout name gets its
    // definition again from startLayoutThenLoad, which replaces this one.
    if (!m_spec.columns.empty()) {
        GridDefinition def;
        def.columns = m_spec.columns;
        for (GridColumn &c : def.columns) {
            c.readOnly = true;
            c.headerAlignment = Qt::AlignCenter;
        }
        cxGDBTV_M->setDefinition(def);
    }
    cxGDBTV_M->setTable(&FDM_Master1);
    cxGDBTV_M->setContextMenuPolicy(Qt::CustomContextMenu);
    // The viewport can change its width while the window keeps its size, so resizeEvent alone
    // would miss some changes; eventFilter catches them.
    cxGDBTV_M->viewport()->installEventFilter(this);
    m_splitter->addWidget(cxGDBTV_M);
    m_splitter->setStretchFactor(0, 1);

    if (!m_spec.contentPage.isEmpty()) {
        cxPageControl1 = new QTabWidget(m_splitter);
        cxPageControl1->setDocumentMode(true);
        cxRichEdit1 = new LinkTextView(cxPageControl1);
        cxRichEdit1->setFrameShape(QFrame::NoFrame);
        cxPageControl1->addTab(cxRichEdit1, m_spec.contentPage);
        m_splitter->addWidget(cxPageControl1);
        m_splitter->setStretchFactor(1, 1);
    }
    m_body->addWidget(m_splitter, 1);
    if (m_spec.paged) {
        pagingBar = new PagingBar(body);
        m_body->addWidget(pagingBar);
        connect(pagingBar, &PagingBar::actionRequested, this, &ListWindow::pageAction);
    } else {
        Paging.queryFlag = 0;
    }
    root->addWidget(body, 1);

    AutoResfreshPop1 = new QMenu(this);
    N_Refresh = AutoResfreshPop1->addAction(icon(QStringLiteral("refresh")), QStringLiteral("刷新"));
    N_Refresh->setShortcut(QKeySequence(Qt::Key_F5));
    // F5 answers only while the focus is in this window or one of its children.
    N_Refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    AutoResfreshPop1->addSeparator();
    N8 = AutoResfreshPop1->addAction(icon(QStringLiteral("export")), QStringLiteral("导出数据"));
    if (!m_spec.layoutName.isEmpty()) {
        N_ColumnConfig = AutoResfreshPop1->addAction(QStringLiteral("表格列配置"));
        connect(N_ColumnConfig, &QAction::triggered, this, &ListWindow::ColumnConfigClick);
    }
    addAction(N_Refresh); // F5 anywhere in the window

    connect(SpBtAdd, &QToolButton::clicked, this, &ListWindow::SpBtAddClick);
    connect(SpBtEdit, &QToolButton::clicked, this, &ListWindow::SpBtEditClick);
    connect(SpBtDelete, &QToolButton::clicked, this, &ListWindow::SpBtDeleteClick);
    connect(SpBtClose, &QToolButton::clicked, this, &ListWindow::closeForm);
    connect(N_Refresh, &QAction::triggered, this, [this] { pageAction(PageAction::Refresh); });
    connect(N8, &QAction::triggered, this, &ListWindow::N8Click);
    connect(cxGDBTV_M, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { AutoResfreshPop1->popup(cxGDBTV_M->viewport()->mapToGlobal(pos)); });
    connect(cxGDBTV_M, &DataGrid::focusedRowChanged, this, [this](int) { cxGDBTV_MSelectionChanged(); });
    // A double click takes the same path as the edit button, so the right and the ownership of the
    // row are checked here too.
    connect(cxGDBTV_M, &DataGrid::rowDoubleClicked, this, [this](int) { SpBtEditClick(); });
}

// Puts `panel` to the left of the list body, with a movable handle between them. The body leaves
// the root layout and the splitter takes its old place, so the tool bar stays above both. Call it
// once: afterwards the body belongs to the splitter and the root layout no longer finds it.
void ListWindow::setSidePanel(QWidget *panel, int width)
{
    auto *root = qobject_cast<QVBoxLayout *>(layout());
    if (!root || !panel)
        return;
    const int at = root->indexOf(m_bodyWidget);
    root->removeWidget(m_bodyWidget);
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    split->setHandleWidth(5);
    split->addWidget(panel);
    split->addWidget(m_bodyWidget);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    // The body gets the rest of the width, but never less than the panel: a panel of 200 in a
    // window of 900 gives 200 and 700, in a window of 300 it gives 200 and 200, which the splitter
    // then scales to fit.
    split->setSizes({width, std::max(width, this->width() - width)});
    root->insertWidget(at, split, 1);
}

void ListWindow::resizeEvent(QResizeEvent *event)
{
    FormWindow::resizeEvent(event);
    fitColumns();
}

void ListWindow::FormClose()
{
    FDM_Master1.close();
}

void ListWindow::fitColumns()
{
    // The columns fill the width in the proportions of their design widths.
    // When the room is short, the time columns keep a whole time and the
    // text columns give way, down to their captions (the grid scrolls then).
    if (!m_spec.fitColumns || m_spec.columns.empty())
        return;
    const GridGeometry &geo = cxGDBTV_M->geometry();
    // The indicator and the group indent take their space before the columns do.
    const int room = cxGDBTV_M->viewport()->width() - geo.indicatorWidth - geo.indentWidth;
    const QFontMetrics fm(cxGDBTV_M->font());
    const int timeWidth = fm.horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 14;
    std::vector<int> design, least;
    for (const GridColumn &c : m_spec.columns) {
        // A time column is known only by its field name ending in "date" or "time", in lower case.
        // Its minimum is a full timestamp plus 14 pixels, that of other columns 40, and in both
        // cases at least the caption plus 16: a text column with a caption of 60 pixels keeps 76.
        const bool time = c.field.endsWith(u"date") || c.field.endsWith(u"time");
        design.push_back(c.width);
        least.push_back(std::max(time ? timeWidth : 40, fm.horizontalAdvance(c.caption) + 16));
    }
    const std::vector<int> width = fitColumnWidths(design, least, room);
    // Widths go by index, so the grid's columns must stand in the order of m_spec.columns.
    for (size_t i = 0; i < width.size(); ++i)
        cxGDBTV_M->setColumnWidth(int(i), width[i]);
}

bool ListWindow::eventFilter(QObject *watched, QEvent *event)
{
    // the vertical scroll bar coming and going changes the room too
    if (watched == cxGDBTV_M->viewport() && event->type() == QEvent::Resize && !m_fitting) {
        // Setting widths can show or hide a scroll bar and so resize the viewport again from
        // inside fitColumns; the flag stops that second round.
        m_fitting = true;
        fitColumns();
        m_fitting = false;
    }
    return FormWindow::eventFilter(watched, event);
}

void ListWindow::FormShow()
{
    if (m_spec.gridHint)
        cxGDBTV_M->setToolTip(QStringLiteral("单击右键更多操作......"));
    if (cxPageControl1) {
        // The splitter has its real height only after the window is laid out, so the halves are
        // set on the next turn of the event loop. The columns are fitted again at that point.
        QTimer::singleShot(0, this, [this] {
            m_splitter->setSizes({m_splitter->height() / 2, m_splitter->height() / 2});
            fitColumns();
        });
    }
    if (m_spec.layoutName.isEmpty()) {
        pageAction(PageAction::First);
    } else {
        startLayoutThenLoad();
    }
}

GridBuildOptions ListWindow::layoutBuildOptions() const
{
    return LayoutBuildOptions();
}

// The layout does not change the requested fields here; keyWithLayoutFields builds a list that
// follows it.
QString ListWindow::layoutFields(const std::vector<GridLayoutRow> &) const
{
    return m_spec.fields;
}

// The key comes first, since edits, deletes and row lookups need it even when the layout does not
// show it. With key "id" and rows (name, empty) and (a, b) the result is "id,name,a,b". The two
// names of a row are checked separately, so one can be dropped and the other kept.
QString ListWindow::keyWithLayoutFields(const std::vector<GridLayoutRow> &rows) const
{
    QString list = m_spec.keyField;
    for (const GridLayoutRow &r : rows) {
        // names from a stored layout join the request only as plain identifiers
        if (IsSafeColumnName(r.s_truecolname))
            list += u',' + r.s_truecolname;
        if (!r.s_bycolname.isEmpty() && IsSafeColumnName(r.s_bycolname))
            list += u',' + r.s_bycolname;
    }
    return list;
}

// Points the window at another table and view. Rows already shown stay until the next load, so
// call LoadData or pageAction afterwards. The grid must learn the new key field too, because rows
// are looked up by key through it.
void ListWindow::setSource(const QString &table, const QString &view, const QString &keyField)
{
    m_spec.table = table;
    m_spec.view = view;
    m_spec.keyField = keyField;
    cxGDBTV_M->setKeyField(keyField);
}

void ListWindow::startLayoutThenLoad()
{
    if (m_busy)
        return;
    ++m_busy;
    const QString layout = m_spec.layoutName;
    QPointer<ListWindow> self(this);
    WorkerOptions options;
    options.waitText = Session().WaitLoadingText;
    options.onBusy = [self](bool busy) {
        if (!self || busy)
            return;
        // Lowered before pageAction, which would otherwise see the window as busy and skip the
        // first page.
        --self->m_busy;
        emit self->layoutFinished();
        self->pageAction(PageAction::First);
    };
    RunWorker(this, std::move(options), [self, layout](WorkerContext &ctx) {
        const GridCfgResult cfg = LoadGridCfg(layout, true);
        ctx.sync([&] {
            // the old rows do not fit the new columns
            self->FDM_Master1.close();
            self->m_layout = cfg.rows;
            self->cxGDBTV_M->setDefinition(buildGridDefinition(cfg.rows, self->layoutBuildOptions()));
            // The load that follows asks for the fields the new columns need.
            self->FieldList = self->layoutFields(cfg.rows);
        });
    });
}

void ListWindow::pageAction(PageAction action)
{
    // Tested before the paging state is touched, so an action dropped during a load does not move
    // the page number.
    if (m_busy)
        return;
    if (m_spec.paged)
        beginPageAction(Paging, action);
    LoadData();
}

void ListWindow::LoadData()
{
    if (m_busy)
        return;
    ++m_busy;
    // The condition is built afresh for each load, so a refresh also takes up changed search
    // input.
    ListCondition = buildListCondition();
    // The worker gets copies of the client and of all request values, so changes to the members
    // during the load do not reach it.
    HttpClient client = NHP_Master1;
    const QString view = m_spec.view;
    const QString fields = FieldList;
    // Without a sort of its own the list goes by key downwards, for example "id desc".
    const QString sort = m_spec.sort.isEmpty() ? m_spec.keyField + QStringLiteral(" desc") : m_spec.sort;
    const QString condition = ListCondition;
    const int flag = m_spec.paged ? Paging.queryFlag : 0;
    const int page = m_spec.paged ? Paging.curPage : 1;
    // Shared by the worker, which has it filled, and the busy callback, which reads it at the end;
    // it must outlive this function.
    auto info = std::make_shared<PageInfo>();
    QPointer<ListWindow> self(this);

    WorkerOptions options;
    options.waitText = Session().WaitLoadingText;
    options.onBusy = [self, info](bool busy) {
        if (!self)
            return;
        // Painting stops while the load runs, so the grid does not show the table half changed.
        self->cxGDBTV_M->setUpdatesEnabled(!busy);
        if (busy)
            return;
        // The paging state takes the answered page and count first, then the bar shows it.
        if (self->m_spec.paged) {
            endPageLoad(self->Paging, info->page, info->count);
            self->pagingBar->showState(self->Paging);
        }
        if (!self->FDM_Master1.isEmpty())
            FocusFirstGridRow(self->cxGDBTV_M);
        // Called directly because an empty result, or a focus that stays on the same row number,
        // may raise no focus change, and the text page would keep the old record's content.
        self->cxGDBTV_MSelectionChanged();
        --self->m_busy;
        emit self->loadFinished();
    };
    RunWorker(this, std::move(options), [self, client, view, fields, sort, condition, flag, page, info](WorkerContext &ctx) mutable {
        // The rows are gathered in a table of the worker's own and moved over in one step. If the
        // request throws, that step is not reached and the rows shown before stay.
        MemTable rows;
        SrvGetPackData(rows, client, flag, view, fields, sort, page, condition, info.get());
        ctx.sync([&] {
            self->FDM_Master1 = std::move(rows);
            // the server's order shows, not a header the user clicked before
            ClearGridSortOrder(self->cxGDBTV_M);
        });
    });
}

void ListWindow::cxGDBTV_MSelectionChanged()
{
    if (!cxRichEdit1)
        return;
    const int row = cxGDBTV_M->focusedRow();
    const int col = FDM_Master1.findColumn(m_spec.contentField);
    // With no row, no content column or a closed table the page is emptied, so it does not show
    // text of a record that is gone.
    if (row < 0 || col < 0 || !FDM_Master1.isOpen()) {
        cxRichEdit1->setPlainContent(QString());
        return;
    }
    cxRichEdit1->setPlainContent(FDM_Master1.text(row, col));
}

// Gives 0 when the key is not a number, the same value prepareEditor uses for a new record.
qint64 ListWindow::focusedKey() const
{
    return cxGDBTV_M->focusedKey().toLongLong();
}

bool ListWindow::passes(const QString &right, const QString &operation)
{
    // An empty right name means the operation is open to everyone. A refusal is shown to the user
    // here, so callers just return on false.
    if (right.isEmpty() || HasRight(right))
        return true;
    ShowMsg(RightDenialText(m_spec.menuPath, operation));
    return false;
}

// A spec without an owner field counts every row as the operator's own. With one, a missing column
// or an empty owner counts as not own, so doubt leads to refusal.
bool ListWindow::ownRow(int row) const
{
    if (m_spec.ownerField.isEmpty())
        return true;
    const int col = FDM_Master1.findColumn(m_spec.ownerField);
    return col >= 0 && !FDM_Master1.isNull(row, col) && FDM_Master1.intValue(row, col) == Session().OpId;
}

void ListWindow::SpBtAddClick()
{
    if (!passes(m_spec.addRight, QStringLiteral("新增")))
        return;
    openEditor(0);
}

void ListWindow::SpBtEditClick()
{
    if (!passes(m_spec.editRight, QStringLiteral("修改")))
        return;
    if (!FDM_Master1.isOpen() || FDM_Master1.isEmpty())
        return;
    const int row = cxGDBTV_M->focusedRow();
    if (row < 0)
        return;
    // The table's current record follows the grid's focus before the editor opens, so code reading
    // the current record gets the row the user chose.
    FDM_Master1.moveTo(row);
    if (!ownRow(row)) {
        ShowMsg(LangText(m_spec.notOwnEditText));
        return;
    }
    openEditor(1);
}

// Joins the trimmed values of `fields` with blanks and skips missing, null and empty ones: "A1"
// and " Bolt " give "A1 Bolt". If nothing is left, the first visible column of `grid` stands in;
// `grid` may be null. The result can still be empty, as it is for a row outside the table.
QString recordName(const MemTable &table, int row, const QStringList &fields, const DataGrid *grid)
{
    if (row < 0 || row >= table.recordCount())
        return QString();
    auto textOf = [&](const QString &field) {
        const int col = table.findColumn(field);
        return col < 0 || table.isNull(row, col) ? QString() : table.value(row, col).toString().trimmed();
    };
    QStringList parts;
    for (const QString &f : fields) {
        const QString t = textOf(f);
        if (!t.isEmpty())
            parts.append(t);
    }
    if (parts.isEmpty() && grid) {
        const std::vector<int> shown = grid->visibleColumns();
        if (!shown.empty())
            parts.append(textOf(grid->column(shown.front()).field));
    }
    return parts.join(QLatin1Char(' '));
}

// One name is shown under the question, several with their count and the first three: five names
// read "共 5 条：a、b、c……". A name above 40 characters is cut to 39 plus the ellipsis. Without names
// the question stands alone.
QString deleteQuestion(const QString &question, const QStringList &names)
{
    constexpr int kShownNames = 3;
    constexpr int kNameLength = 40;
    auto shortened = [](const QString &name) {
        return name.size() > kNameLength ? name.left(kNameLength - 1) + QStringLiteral("…") : name;
    };
    if (names.isEmpty())
        return question;
    if (names.size() == 1)
        return question + QStringLiteral("\n\n") + shortened(names.front());
    QStringList firstFew;
    for (int i = 0; i < names.size() && i < kShownNames; ++i)
        firstFew.append(shortened(names[i]));
    QString text = question + QStringLiteral("\n\n共 ") + QString::number(names.size()) + QStringLiteral(" 条：")
        + firstFew.join(QStringLiteral("、"));
    if (names.size() > kShownNames)
        text += QStringLiteral("……");
    return text;
}

std::vector<int> ListWindow::pickedRows() const
{
    // the ticked rows: a delete with nothing ticked deletes nothing, unless
    // the list counts its focused row as picked
    std::vector<int> rows = cxGDBTV_M->checkedRows();
    if (rows.empty() && m_spec.deleteFocusedWhenNoneTicked && cxGDBTV_M->focusedRow() >= 0)
        rows.push_back(cxGDBTV_M->focusedRow());
    // The grid gives table rows, whose order can differ from the screen once it is sorted.
    // Ordering by place in the view makes the names in the question follow what the user sees.
    std::sort(rows.begin(), rows.end(), [this](int a, int b) {
        return cxGDBTV_M->gridModel()->rowOfTableRow(a) < cxGDBTV_M->gridModel()->rowOfTableRow(b);
    });
    return rows;
}

void ListWindow::SpBtDeleteClick()
{
    if (!passes(m_spec.deleteRight, QStringLiteral("删除")))
        return;
    if (!FDM_Master1.isOpen() || FDM_Master1.isEmpty())
        return;
    const std::vector<int> rows = pickedRows();
    QStringList names;
    for (int row : rows)
        names.append(recordName(FDM_Master1, row, m_spec.nameFields, cxGDBTV_M));
    // The question comes up even with nothing picked; answering yes then ends here, because the
    // empty list is tested after it.
    if (!AskYesNo(deleteQuestion(LangText(QStringLiteral("是否确定删除？")), names), this) || rows.empty())
        return;
    StartDelete(rows);
}

void ListWindow::StartDelete(const std::vector<int> &tableRows)
{
    if (m_busy)
        return;
    const int keyCol = FDM_Master1.findColumn(m_spec.keyField);
    if (keyCol < 0)
        return;
    // Snapshot on the main thread, numbered by the rows' places in the view,
    // the last first.
    std::vector<DeleteTarget> targets;
    for (int row : tableRows) {
        // Row numbers outside the table are skipped, not reported.
        if (row < 0 || row >= FDM_Master1.recordCount())
            continue;
        DeleteTarget t;
        t.number = cxGDBTV_M->gridModel()->rowOfTableRow(row) + 1;
        t.key = FDM_Master1.intValue(row, keyCol);
        // Ownership is settled here because ownRow reads the table, which the worker must not
        // touch.
        t.own = ownRow(row);
        targets.push_back(t);
    }
    std::stable_sort(targets.begin(), targets.end(),
                     [](const DeleteTarget &a, const DeleteTarget &b) { return a.number > b.number; });
    HttpClient client = NHP_Edit1;
    const QString table = m_spec.table;
    const QString keyField = m_spec.keyField;
    const QString notOwn = LangText(m_spec.notOwnDeleteText);
    const QString suffix = m_spec.failureSuffix;
    const QString failed = LangText(QStringLiteral("操作失败："));
    WalkRun run = [client, table, keyField, notOwn, suffix, failed, targets](std::vector<qint64> &deleted,
                                                                            QStringList &lines) mutable {
        try {
            for (const DeleteTarget &t : targets) {
                // A row of someone else is reported and not sent to the server; the walk goes on
                // with the next one.
                if (!t.own) {
                    lines.append(rowFailureLine(t.number, notOwn));
                    continue;
                }
                const QString msg = SrvDelete1(client, table, keyField + QLatin1Char('=') + SqlNumber(t.key));
                // An empty answer means deleted. Only those keys are handed back, so refused rows
                // stay in the list and get a line with their number.
                if (msg.isEmpty())
                    deleted.push_back(t.key);
                else
                    lines.append(rowFailureLine(t.number, LangText(msg), suffix));
            }
        } catch (const std::exception &e) {
            lines.append(failed + QString::fromLocal8Bit(e.what()) + QStringLiteral("！"));
        }
    };
    QPointer<ListWindow> self(this);
    WalkApply remove = [self](MemTable &t, int row) {
        // The tick is removed first, while `row` still means this record; after deleteRow the same
        // number may belong to the next one.
        self->cxGDBTV_M->setRowChecked(row, false);
        t.deleteRow(row);
        self->countShownRows(-1);
    };
    walk(Session().WaitDeletingText, std::move(run), std::move(remove), true);
}

void ListWindow::StartWalk(const QString &waitText, WalkRun run, WalkApply apply)
{
    walk(waitText, std::move(run), std::move(apply), false);
}

// The shared path of deletes and other walks: `run` works on the worker and collects keys and
// failure lines, then `apply` treats the rows of those keys in the table. `deleting` only adds the
// delete's own result lines and signal.
void ListWindow::walk(const QString &waitText, WalkRun run, WalkApply apply, bool deleting)
{
    if (m_busy)
        return;
    ++m_busy;
    QPointer<ListWindow> self(this);

    WorkerOptions options;
    options.waitText = waitText;
    // Unlike a load, this callback does not lower m_busy; `finished` does, so the window still
    // counts as busy until the failure lines are handed over.
    options.onBusy = [self](bool busy) {
        self->cxGDBTV_M->setUpdatesEnabled(!busy);
        if (!busy)
            self->cxGDBTV_MSelectionChanged();
    };
    RowWalk w;
    w.run = std::move(run);
    // The row is looked up by key when it is asked for, because each removal shifts the rows
    // behind it.
    w.placeOf = [self](qint64 key) { return self->cxGDBTV_M->rowOfKey(key); };
    w.apply = [self, apply](int row) {
        // `apply` may be empty; the rows then stay as they are.
        if (apply)
            apply(self->FDM_Master1, row);
    };
    w.finished = [self, deleting](const QStringList &lines) {
        if (deleting)
            self->LastDeleteLines = lines;
        self->LastWalkLines = lines;
        // Lowered before the failure lines are shown and the signals go out, so a listener can
        // reload the list at once.
        --self->m_busy;
        ShowBillInfo(self, lines);
        if (deleting)
            emit self->deleteFinished();
        emit self->walkFinished();
    };
    StartRowWalk(this, std::move(options), std::move(w));
}

void ListWindow::N8Click()
{
    if (!passes(m_spec.exportRight, QStringLiteral("导出")))
        return;
    ExportGridToFile(this, cxGDBTV_M);
}

void ListWindow::ColumnConfigClick()
{
    if (m_spec.layoutName.isEmpty() || m_busy)
        return;
    // Only a changed set-up reads the layout again, and that also loads the list from its first
    // page.
    if (OpenGridColumnConfig(m_spec.layoutName))
        startLayoutThenLoad();
}

// Call it before the editor is shown: it sets mode and record, and connects the hand-back of saved
// rows. `isModify` is 1 for the focused record; otherwise the key is 0, meaning a new one.
void ListWindow::prepareEditor(RecordEditor &editor, int isModify)
{
    editor.IsModify = isModify;
    editor.RecordId = isModify == 1 ? focusedKey() : 0;
    // One flag per editor, shared by the two handlers below. It gathers misses over several saves,
    // so closing the editor reloads the list once at most.
    auto missed = std::make_shared<bool>(false);
    connect(&editor, &RecordEditor::recordSaved, this, [this, missed](const SavedRecord &saved) {
        if (applySavedRecord(saved) < 0)
            *missed = true;
    });
    // A reload that did not hold the saved row: the list is read again once
    // the editor has closed.
    connect(&editor, &QDialog::finished, this, [this, missed](int) {
        // The refresh waits for the next turn of the event loop, so the other handlers of the
        // editor's closing run first. It is dropped if this window is gone by then.
        if (*missed)
            QTimer::singleShot(0, this, [this] { pageAction(PageAction::Refresh); });
    });
}

// Returns the row the record landed in, or a negative number when it could not be placed.
int ListWindow::applySavedRecord(const SavedRecord &saved)
{
    const int before = FDM_Master1.recordCount();
    const int row = CopyToSourceView(cxGDBTV_M, saved.row, m_spec.keyField, saved.key, saved.modified, keptOnHandBack());
    // The table's growth tells whether a row was added: 20 before and 21 after count as one more,
    // while a changed record gives 0 and leaves the total alone.
    countShownRows(FDM_Master1.recordCount() - before);
    return row;
}

void ListWindow::countShownRows(int delta)
{
    // 总记录 follows a record added or deleted here, without a reload
    if (!m_spec.paged || delta == 0)
        return;
    countRowsChanged(Paging, delta);
    pagingBar->showState(Paging);
}

} // namespace forms
