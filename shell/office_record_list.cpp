/*
 * Shows the records of one kind in a grid with the focused record's text below, and adds,
 * modifies, deletes and exports them as an OfficeListSpec directs. The first showing runs
 * FormShow, which sets ListCondition and then starts LoadData; the rows fetched by the worker
 * replace FDM_Master1, the table the grid reads. Loading and deleting share m_busy: while it is
 * not zero, a request for either is dropped. Add, modify, delete and export test a right first,
 * and modify and delete also compare the record's opid with OpId.
 */
#include "shell/office_record_list.h"

#include "core/bill_info_dialog.h"
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/grid_helpers.h"
#include "core/grid_layout.h"
#include "core/messages.h"
#include "core/rights.h"
#include "core/sql_text.h"
#include "core/worker_road.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_geometry.h"
#include "shell/office_support.h"
#include "shell/office_text_view.h"

#include <QAction>
#include <QFontMetrics>
#include <QHBoxLayout>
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

namespace {

QToolButton *toolButton(QWidget *parent, const QString &text, const QString &icon)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setIcon(QIcon(QStringLiteral(":/office/icons/") + icon + QStringLiteral(".svg")));
    b->setIconSize(QSize(20, 20));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    b->setMinimumWidth(76);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

// What the delete worker needs to know of one row, copied beforehand so that its loop reads
// neither the table nor the grid. The number is the one the user saw before any row went away.
struct DeleteTarget {
    int number = 0;       // position in the view + 1
    qint64 key = 0;
    qint64 opid = 0;
};

} // namespace

GridColumn OfficeListColumn(const char *field, const char *caption, int width)
{
    // The field name is read as Latin-1, but the caption as UTF-8 because it may hold Chinese
    // text.
    GridColumn c;
    c.field = QString::fromLatin1(field);
    c.caption = QString::fromUtf8(caption);
    c.width = width;
    return c;
}

OfficeRecordList::OfficeRecordList(const OfficeListSpec &spec, QWidget *owner) : QDialog(owner), m_spec(spec)
{
    // Has to come before buildUi, which loads its pictures from ":/office/icons/".
    office::initIcons();
    setWindowTitle(m_spec.caption);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    buildUi();
    // ApplyGridStyles at creation
    ApplyGridStyles(cxGDBTV_M);
    resize(office::MinFormWidth + 165, office::MinFormHeight + 100);
    setMinimumSize(office::MinFormWidth, office::MinFormHeight);
}

// FDM_Master1 is a member and is destroyed before the base class deletes the child widgets, so the
// grid would be left pointing at a dead table.
OfficeRecordList::~OfficeRecordList()
{
    // the grid lets go of the table before it goes
    cxGDBTV_M->setTable(nullptr);
}

void OfficeRecordList::buildUi()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("OfficeToolBar"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setStyleSheet(QStringLiteral("#OfficeToolBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                      "stop:0 #fbfcfe, stop:1 #e8edf5); border-bottom: 1px solid #c5cfdd; }"));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 4, 8, 4);
    barRow->setSpacing(4);
    SpBtAdd = toolButton(bar, QStringLiteral("新增"), QStringLiteral("add"));
    SpBtEdit = toolButton(bar, QStringLiteral("修改"), QStringLiteral("edit"));
    SpBtDelete = toolButton(bar, QStringLiteral("删除"), QStringLiteral("delete"));
    SpBtClose = toolButton(bar, QStringLiteral("退出"), QStringLiteral("close"));
    barRow->addWidget(SpBtAdd);
    barRow->addWidget(SpBtEdit);
    barRow->addWidget(SpBtDelete);
    barRow->addStretch(1);
    barRow->addWidget(SpBtClose);
    root->addWidget(bar);

    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(5);

    // Both names stand for the same grid object.
    cxGrid1 = cxGDBTV_M = new DataGrid(m_splitter);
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
    for (GridColumn &c : def.columns) {
        c.readOnly = true;
        c.headerAlignment = Qt::AlignCenter;
    }
    cxGDBTV_M->setDefinition(def);
    cxGDBTV_M->setTable(&FDM_Master1);
    cxGDBTV_M->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter reports size changes of the viewport, which can happen without a resize of the
    // window; see eventFilter.
    cxGDBTV_M->viewport()->installEventFilter(this);

    cxPageControl1 = new QTabWidget(m_splitter);
    cxPageControl1->setDocumentMode(true);
    cxRichEdit1 = new LinkTextView(cxPageControl1);
    cxRichEdit1->setFrameShape(QFrame::NoFrame);
    cxPageControl1->addTab(cxRichEdit1, m_spec.contentPage);
    m_splitter->addWidget(cxGDBTV_M);
    m_splitter->addWidget(cxPageControl1);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 1);
    root->addWidget(m_splitter, 1);

    AutoResfreshPop1 = new QMenu(this);
    N_Refresh = AutoResfreshPop1->addAction(QIcon(QStringLiteral(":/office/icons/refresh.svg")), QStringLiteral("刷新"));
    N_Refresh->setShortcut(QKeySequence(Qt::Key_F5));
    N_Refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    AutoResfreshPop1->addSeparator();
    N8 = AutoResfreshPop1->addAction(QIcon(QStringLiteral(":/office/icons/export.svg")), QStringLiteral("导出数据"));
    addAction(N_Refresh); // F5 anywhere in the window

    connect(SpBtAdd, &QToolButton::clicked, this, &OfficeRecordList::SpBtAddClick);
    connect(SpBtEdit, &QToolButton::clicked, this, &OfficeRecordList::SpBtEditClick);
    connect(SpBtDelete, &QToolButton::clicked, this, &OfficeRecordList::SpBtDeleteClick);
    connect(SpBtClose, &QToolButton::clicked, this, &QDialog::reject);
    connect(N_Refresh, &QAction::triggered, this, &OfficeRecordList::LoadData);
    connect(N8, &QAction::triggered, this, &OfficeRecordList::N8Click);
    connect(cxGDBTV_M, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { AutoResfreshPop1->popup(cxGDBTV_M->viewport()->mapToGlobal(pos)); });
    connect(cxGDBTV_M, &DataGrid::focusedRowChanged, this, [this](int) { cxGDBTV_MSelectionChanged(); });
    // A double click takes the button's path, so the right and the ownership are tested there too.
    connect(cxGDBTV_M, &DataGrid::rowDoubleClicked, this, [this](int) { SpBtEditClick(); });
}

void OfficeRecordList::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Showing the window again, for instance after it was minimized or hidden, neither reloads the
    // list nor resets the splitter.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void OfficeRecordList::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    fitColumns();
}

// Accepting and rejecting both end here, so the table is closed whichever way the dialog finishes.
void OfficeRecordList::done(int r)
{
    // FormClose
    FDM_Master1.close();
    QDialog::done(r);
}

void OfficeRecordList::fitColumns()
{
    // The columns fill the width in the proportions of their design widths.
    // When the room is short, the time columns keep a whole time and the
    // text columns give way, down to their captions (the grid scrolls then).
    const size_t n = m_spec.columns.size();
    const GridGeometry &geo = cxGDBTV_M->geometry();
    // The indicator and indent strips lie inside the viewport but belong to no column, so they are
    // taken off first.
    const int room = cxGDBTV_M->viewport()->width() - geo.indicatorWidth - geo.indentWidth;
    int design = 0;
    for (const GridColumn &c : m_spec.columns)
        design += c.width;
    // Guards the division by design below and the use of the last column, and skips a viewport
    // that has no room yet.
    if (n == 0 || design <= 0 || room <= 0)
        return;
    const QFontMetrics fm(cxGDBTV_M->font());
    const int timeWidth = fm.horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 14;
    std::vector<int> least(n), width(n);
    int sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const GridColumn &c = m_spec.columns[i];
        // Time columns are known by their field names alone: "opdate" and "updatetime" match. A
        // time field with another ending would get only the 40-pixel minimum or its caption's
        // width.
        const bool time = c.field.endsWith(u"date") || c.field.endsWith(u"time");
        least[i] = std::max(time ? timeWidth : 40, fm.horizontalAdvance(c.caption) + 16);
        // The division rounds down, so the shares can add up to slightly less than room; the last
        // column gets the remainder.
        width[i] = std::max(least[i], c.width * room / design);
        sum += width[i];
    }
    int spare = 0;
    for (size_t i = 0; i < n; ++i)
        spare += width[i] - least[i];
    if (sum > room && spare > 0) {
        // Each column gives way in proportion to what it has above its minimum. Take design widths
        // 200 and 100, room 240 and minimums 60 and 120: the shares 160 and 80 become 160 and 120,
        // together 280. spare is 100 and excess 40, so the first column gives all 40 and both end
        // at 120.
        const int excess = std::min(sum - room, spare);
        for (size_t i = 0; i < n; ++i) {
            // The product is formed in 64 bits to avoid overflow. As excess is at most spare, no
            // column is cut below its minimum.
            const int cut = int(qint64(width[i] - least[i]) * excess / spare);
            width[i] -= cut;
            sum -= cut;
        }
    }
    // rounding: what is still over comes off the first columns that can
    // give, what is short goes to the last column
    for (size_t i = 0; i < n && sum > room; ++i) {
        // A column already at its minimum gives 0. If all of them are there, sum stays above room
        // and the grid scrolls.
        const int take = std::min(sum - room, width[i] - least[i]);
        width[i] -= take;
        sum -= take;
    }
    if (sum < room)
        width[n - 1] += room - sum;
    for (size_t i = 0; i < n; ++i)
        cxGDBTV_M->setColumnWidth(int(i), width[i]);
}

bool OfficeRecordList::eventFilter(QObject *watched, QEvent *event)
{
    // the vertical scroll bar coming and going changes the room too
    if (watched == cxGDBTV_M->viewport() && event->type() == QEvent::Resize && !m_fitting) {
        m_fitting = true;
        fitColumns();
        m_fitting = false;
    }
    return QDialog::eventFilter(watched, event);
}

void OfficeRecordList::FormShow()
{
    if (m_spec.gridHint)
        cxGDBTV_M->setToolTip(QStringLiteral("单击右键更多操作......"));
    SizeFormToMain(this);
    // Must precede LoadData, which copies ListCondition when it starts. It is built once here, so
    // a refresh uses the same condition.
    ListCondition = buildListCondition();
    // Waits for the event loop, so that the splitter has its laid-out height before it is halved.
    QTimer::singleShot(0, this, [this] {
        m_splitter->setSizes({m_splitter->height() / 2, m_splitter->height() / 2});
        fitColumns();
    });
    LoadData();
}

void OfficeRecordList::LoadData()
{
    // A second request during a load or a delete is dropped, not queued.
    if (m_busy)
        return;
    ++m_busy;
    HttpClient client = NHP_Master1;
    const QString view = m_spec.view;
    // The highest key comes first, for example "noteid desc".
    const QString sort = m_spec.keyField + QStringLiteral(" desc");
    const QString condition = ListCondition;
    // Becomes null when the window is deleted, which lets onBusy return without touching it.
    QPointer<OfficeRecordList> self(this);

    WorkerOptions options;
    options.waitText = WaitLoadingText;
    options.onBusy = [self](bool busy) {
        if (!self)
            return;
        // Painting is off while the worker runs and comes back on before the first row is focused.
        self->cxGDBTV_M->setUpdatesEnabled(!busy);
        if (busy)
            return;
        if (!self->FDM_Master1.isEmpty())
            FocusFirstGridRow(self->cxGDBTV_M);
        // Called directly because the focused row may keep its number while the record behind it
        // is new, and because an empty result must clear the text.
        self->cxGDBTV_MSelectionChanged();
        // Lowered before the signal, so a slot connected to loadFinished can start another load at
        // once.
        --self->m_busy;
        emit self->loadFinished();
    };
    RunWorker(this, std::move(options), [self, client, view, sort, condition](WorkerContext &ctx) mutable {
        MemTable rows;
        SrvGetPackData(rows, client, 0, view, QStringLiteral("*"), sort, 1, condition);
        // The table is exchanged inside sync, not in the worker's own course, because the grid
        // reads it. rows is captured by reference and moved from, so it has to live until this
        // call has run.
        ctx.sync([&] {
            self->FDM_Master1 = std::move(rows);
            // the server's order shows, not a header the user clicked before
            ClearGridSortOrder(self->cxGDBTV_M);
        });
    });
}

void OfficeRecordList::cxGDBTV_MSelectionChanged()
{
    const int row = cxGDBTV_M->focusedRow();
    const int col = FDM_Master1.findColumn(u"content");
    // With no focused row, no "content" column or a closed table, the pane is emptied, so the text
    // of an earlier record does not remain.
    if (row < 0 || col < 0 || !FDM_Master1.isOpen()) {
        cxRichEdit1->setPlainContent(QString());
        return;
    }
    cxRichEdit1->setPlainContent(FDM_Master1.text(row, col));
}

bool OfficeRecordList::passes(const QString &right, const QString &operation)
{
    // On refusal the message has already been shown when false comes back, so callers simply
    // return.
    if (HasRight(right))
        return true;
    ShowMsg(RightDenialText(m_spec.menuPath, operation));
    return false;
}

void OfficeRecordList::SpBtAddClick()
{
    if (!passes(m_spec.addRight, QStringLiteral("新增")))
        return;
    // 0 asks for a new record, 1 in SpBtEditClick for a change of the current one.
    openEditor(0);
}

void OfficeRecordList::SpBtEditClick()
{
    if (!passes(m_spec.editRight, QStringLiteral("修改")))
        return;
    if (!FDM_Master1.isOpen() || FDM_Master1.isEmpty())
        return;
    const int row = cxGDBTV_M->focusedRow();
    if (row < 0)
        return;
    // field() reads the table's current record, so the table must first move to the focused row;
    // otherwise the ownership test could look at another record.
    FDM_Master1.moveTo(row);
    if (FDM_Master1.field(u"opid").asInt64() != OpId) {
        ShowMsg(LangText(m_spec.notOwnEditText));
        return;
    }
    openEditor(1);
}

std::vector<int> OfficeRecordList::pickedRows() const
{
    std::vector<int> rows = cxGDBTV_M->checkedRows();
    // Ticked rows take precedence over the focus. With rows 2 and 5 ticked and row 7 focused the
    // result is 2 and 5; with none ticked it is 7.
    if (rows.empty() && cxGDBTV_M->focusedRow() >= 0)
        rows.push_back(cxGDBTV_M->focusedRow());
    return rows;
}

void OfficeRecordList::SpBtDeleteClick()
{
    if (!passes(m_spec.deleteRight, QStringLiteral("删除")))
        return;
    if (!FDM_Master1.isOpen() || FDM_Master1.isEmpty())
        return;
    const std::vector<int> rows = pickedRows();
    if (rows.empty())
        return;
    // Asked only once there is something to delete. The ownership of each row is tested later, in
    // the worker, so one foreign record does not block the others.
    if (!AskYesNo(LangText(QStringLiteral("是否确定删除？")), this))
        return;
    StartDelete(rows);
}

void OfficeRecordList::StartDelete(const std::vector<int> &tableRows)
{
    // Tested before m_busy is raised, so a delete cannot start while a load may still replace the
    // table.
    if (m_busy)
        return;
    const int keyCol = FDM_Master1.findColumn(m_spec.keyField);
    const int opCol = FDM_Master1.findColumn(u"opid");
    if (keyCol < 0)
        return;
    // Last picked first, numbered by the rows' places in the view.
    std::vector<DeleteTarget> targets;
    for (auto it = tableRows.rbegin(); it != tableRows.rend(); ++it) {
        const int row = *it;
        if (row < 0 || row >= FDM_Master1.recordCount())
            continue;
        DeleteTarget t;
        // Result lines count from 1 in the order shown. In an unsorted view, table rows 2 and 5
        // give the targets numbered 6 and then 3.
        t.number = cxGDBTV_M->gridModel()->rowOfTableRow(row) + 1;
        t.key = FDM_Master1.intValue(row, keyCol);
        // A missing column or a null counts as 0, so the row is refused for an operator whose id
        // is not 0.
        t.opid = opCol < 0 || FDM_Master1.isNull(row, opCol) ? 0 : FDM_Master1.intValue(row, opCol);
        targets.push_back(t);
    }
    ++m_busy;
    HttpClient client = NHP_Edit1;
    const QString table = m_spec.table;
    const QString keyField = m_spec.keyField;
    const QString notOwn = LangText(m_spec.notOwnDeleteText);
    const qint64 me = OpId;
    // Shared by the worker, onBusy and the delayed result list, so the lines last until the final
    // one of them is done.
    auto lines = std::make_shared<QStringList>();
    QPointer<OfficeRecordList> self(this);

    WorkerOptions options;
    options.waitText = WaitDeletingText;
    options.onBusy = [self, lines](bool busy) {
        if (!self)
            return;
        self->cxGDBTV_M->setUpdatesEnabled(!busy);
        if (busy)
            return;
        self->cxGDBTV_MSelectionChanged();
        // The lines are stored and m_busy is lowered before the result list opens, so a new load
        // or delete is possible by then. deleteFinished follows after ShowBillInfo returns.
        self->LastDeleteLines = *lines;
        --self->m_busy;
        // The result list opens once the window is usable again.
        QTimer::singleShot(0, self, [self, lines] {
            if (!self)
                return;
            ShowBillInfo(self, *lines);
            emit self->deleteFinished();
        });
    };
    RunWorker(this, std::move(options), [self, client, table, keyField, notOwn, me, targets, lines](WorkerContext &ctx) mutable {
        // Keys are kept instead of row numbers, because the numbers shift as rows are removed.
        std::vector<qint64> deleted;
        const QString number = LangText(QStringLiteral("序号"));
        try {
            for (const DeleteTarget &t : targets) {
                // Another operator's record only yields a result line; the server is not asked,
                // and the loop goes on.
                if (t.opid != me) {
                    lines->append(number + QString::number(t.number) + QStringLiteral("：") + notOwn);
                    continue;
                }
                // The condition names one record, for example "noteid=15". An empty answer means
                // success; other text becomes that row's result line and the row stays in the
                // grid.
                const QString msg = SrvDelete1(client, table, keyField + QLatin1Char('=') + SqlNumber(t.key));
                if (msg.isEmpty())
                    deleted.push_back(t.key);
                else
                    lines->append(number + QString::number(t.number) + QStringLiteral("：") + msg);
            }
        } catch (const std::exception &e) {
            // An exception ends the loop, so later targets are not tried. Keys deleted before it
            // remain in the list and still leave the grid below.
            lines->append(LangText(QStringLiteral("操作失败：")) + QString::fromLocal8Bit(e.what()) + QStringLiteral("！"));
        }
        ctx.sync([&] {
            MemTable &t = self->FDM_Master1;
            for (qint64 key : deleted) {
                // Looked up anew for each key, since the previous deletion may have moved the
                // rows. A key no longer in the grid is skipped.
                const int row = self->cxGDBTV_M->rowOfKey(key);
                if (row < 0)
                    continue;
                // The tick is removed while the row number still belongs to this record; after
                // deleteRow it could mean the next one.
                self->cxGDBTV_M->setRowChecked(row, false);
                t.deleteRow(row);
            }
        });
    });
}

void OfficeRecordList::N8Click()
{
    if (!passes(m_spec.exportRight, QStringLiteral("导出")))
        return;
    ExportGridToFile(this, cxGDBTV_M);
}
