/*
 * Runs a searchable pick list: a derived OpenLookup resets the state through beginOpen, names the
 * target and columns, and starts a load. Typing passes from Edit1Change to SpBtSearchClick, which
 * rebuilds SearchCondition and calls StartLoad; the worker fills a table of its own, and applyList
 * moves it into FDM_Pop if no newer load has started. Grid focus and the FDM_Pop record are kept
 * on the same row, since picks depend on it. Derived classes supply the picks and search columns
 * and use the helpers here to close the panel and return the focus.
 */
#include "lookup_frame_base.h"

#include "core/generic_senders.h"
#include "core/grid_helpers.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/sql_text.h"
#include "core/worker_road.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/style_colours.h"
#include "platform/widgets/wait_spinner.h"

#include <QEvent>
#include <algorithm>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *flatButton(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Without focus of its own a clicked button leaves the caret in the search box, so the keys
    // handled in eventFilter keep working.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

// For columns code and name and the text ab this gives " (a.code like '%ab%' or a.name like
// '%ab%')". The brackets keep the ORs together when QueryCondition appends its ANDs, and the
// prefix a. matches the alias StartLoad gives the source. Column names go in unescaped, and at
// least one is needed, as an empty list would leave bare brackets.
QString LookupLikeCondition(const QStringList &columns, const QString &text)
{
    const QString pattern = QStringLiteral("'%") + SqlLike(text) + QStringLiteral("%'");
    QStringList tests;
    tests.reserve(columns.size());
    for (const QString &c : columns)
        tests << QStringLiteral("a.") + c + QStringLiteral(" like ") + pattern;
    return QStringLiteral(" (") + tests.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

LookupRequest EditLookupRequest(QWidget *hostPanel, LookupEdit *targetEdit, const QString &source,
                                const QString &keyField, const QString &fieldList, const QString &extraCondition)
{
    LookupRequest r;
    r.targetKind = 0;
    r.hostPanel = hostPanel;
    r.targetEdit = targetEdit;
    r.source = source;
    r.keyField = keyField;
    r.fieldList = fieldList;
    r.extraCondition = extraCondition;
    return r;
}

LookupRequest GridLookupRequest(QWidget *hostPanel, MemTable *targetDataSet, DataGrid *targetGrid,
                                const QString &targetColumn, const QString &source, const QString &keyField,
                                const QString &fieldList, const QString &extraCondition)
{
    // Built on the edit request with a null edit, so the source fields are filled in one place.
    LookupRequest r = EditLookupRequest(hostPanel, nullptr, source, keyField, fieldList, extraCondition);
    r.targetKind = 1;
    r.targetDataSet = targetDataSet;
    r.targetGrid = targetGrid;
    r.targetView = targetGrid;
    r.targetColumn = targetColumn;
    return r;
}

void LookupFrameBase::OpenGridLookup(QWidget *hostPanel, MemTable *targetDataSet, DataGrid *targetGrid,
                                     const QString &targetColumn, const QString &source, const QString &keyField,
                                     const QString &fieldList, const QString &extraCondition)
{
    OpenLookup(GridLookupRequest(hostPanel, targetDataSet, targetGrid, targetColumn, source, keyField, fieldList,
                                 extraCondition));
}

LookupFrameBase::LookupFrameBase(QWidget *parent) : QFrame(parent)
{
    resize(LookupPanel::kDefaultWidth, LookupPanel::kDefaultHeight);
    NHP_Pop.setConnectionTimeout(HttpClient::DefaultConnectionTimeout);
    NHP_Pop.setResponseTimeout(HttpClient::DefaultResponseTimeout);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setPlaceholderText(QStringLiteral("请输入查询内容"));
    Edit1->setToolTip(QStringLiteral("按回车(Enter)选择数据......"));
    Edit1->setClearButtonEnabled(false);
    // A search text, not a document: every keystroke becomes a query.
    Edit1->setMaxLength(kMaxSearchLength);
    SpBtSearch = flatButton(this, QStringLiteral("SpBtSearch"), QStringLiteral("查询"));
    SpBtSearch->setVisible(false);
    SpBtClear = flatButton(this, QStringLiteral("SpBtClear"), QStringLiteral("清空数据"));
    SpBtClear->setToolTip(QStringLiteral("清空已选数据"));

    cxGrid1 = new DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGDBTV_Q = cxGrid1;
    GridOptions o;
    o.indicator = false;
    o.checkBoxes = false;
    o.multiSelect = false;
    o.footer = false;
    o.groupFooters = GroupFooterMode::Hidden;
    o.editable = false;
    // Row numbers of the grid are used as record numbers of FDM_Pop, for example in
    // currentListRow, so the grid must not reorder the rows itself.
    o.sorting = false;
    o.columnSizing = false;
    o.autoRowHeight = true;
    o.maxAutoLines = 3;
    cxGrid1->setOptions(o);
    ApplyGridStyles(cxGrid1);
    // The grid keeps pointing at this member; applyList replaces its contents and not the object,
    // so the binding lasts across loads.
    cxGrid1->setTable(&FDM_Pop);
    cxGrid1->setToolTip(QStringLiteral("双击选择数据......"));

    SpBtAdd = flatButton(this, QStringLiteral("SpBtAdd"), QStringLiteral("新增"));
    SpBtClose = flatButton(this, QStringLiteral("SpBtClose"), QStringLiteral("退出"));

    // Child of the grid but in no layout; setBusy places it by hand.
    AID_PopData = new WaitSpinner(cxGrid1);
    AID_PopData->setObjectName(QStringLiteral("AID_PopData"));
    AID_PopData->setColor(QColor(style::colour::ListSpinner));
    AID_PopData->hide();

    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(2);
    top->addWidget(Edit1, 1);
    top->addWidget(SpBtSearch);
    top->addWidget(SpBtClear);
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addWidget(SpBtAdd);
    bottom->addStretch(1);
    bottom->addWidget(SpBtClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addLayout(top);
    layout->addWidget(cxGrid1, 1);
    layout->addLayout(bottom);

    // LookupPanel makes this frame its own focus proxy, so focus given to the panel or the frame
    // ends in the search box.
    setFocusProxy(Edit1);
    Edit1->installEventFilter(this);
    cxGrid1->installEventFilter(this);
    cxGrid1->viewport()->installEventFilter(this);

    connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
    connect(SpBtSearch, &QToolButton::clicked, this, [this] { SpBtSearchClick(); });
    connect(SpBtClear, &QToolButton::clicked, this, [this] { SpBtClearClick(); });
    connect(SpBtClose, &QToolButton::clicked, this, [this] { SpBtCloseClick(); });
    connect(SpBtAdd, &QToolButton::clicked, this, [this] { SpBtAddClick(); });
    connect(cxGrid1, &DataGrid::rowDoubleClicked, this, [this](int) { PickCurrent(); });

    // Inside a LookupPanel the frame embeds itself; under another parent the host has to place it.
    if (auto *panel = qobject_cast<LookupPanel *>(parent))
        panel->setFrame(this);
}

// Members such as FDM_Pop are destroyed before the QWidget base deletes its children, so the grid
// would briefly outlive its table.
LookupFrameBase::~LookupFrameBase()
{
    // The grid lets go of the table before the table goes.
    cxGrid1->setTable(nullptr);
}

void LookupFrameBase::beginOpen(QWidget *hostPanel, LookupEdit *targetEdit, const QString &table,
                                const QString &keyField, const QString &fieldList, const QString &extraCondition)
{
    // Must be raised before the clear below, whose textChanged would otherwise start a search with
    // the previous opening's source. This class does not lower it again: the derived OpenLookup
    // has to, or typing stays without effect. StartLoad ignores the flag.
    IsOpening = true;
    Edit1->clear();
    FDM_Pop.close();
    cxGrid1->setToolTip(QStringLiteral("双击选择数据......"));
    HostPanel = hostPanel;
    TargetEdit = targetEdit;
    SourceTable = table.trimmed();
    KeyField = keyField.trimmed();
    FieldList = fieldList.trimmed().isEmpty() ? QStringLiteral("*") : fieldList.trimmed();
    ExtraCondition = extraCondition;
    // A condition that is true for every row, so QueryCondition can append its " and ..." parts
    // without a special case.
    SearchCondition = QStringLiteral(" 1=1");
    // RowKeyField falls back to KeyField from here, so a derived frame has to call setRowKeyField
    // after beginOpen.
    m_rowKey.clear();
}

// Kinds other than 1 count as an edit and drop the grid targets of an earlier opening.
// TargetDataSet is a plain pointer, unlike the guarded grids, so the host must keep the data set
// alive while the frame may use it.
void LookupFrameBase::setGridTarget(int targetKind, MemTable *targetDataSet, DataGrid *targetGrid,
                                    DataGrid *targetView, const QString &targetColumn)
{
    TargetIsGrid = targetKind == 1 ? 1 : 0;
    if (TargetIsGrid) {
        TargetDataSet = targetDataSet;
        TargetGrid = targetGrid;
        TargetView = targetView ? targetView : targetGrid;
        TargetColumn = targetColumn;
    } else {
        TargetDataSet = nullptr;
        TargetGrid = nullptr;
        TargetView = nullptr;
        TargetColumn.clear();
    }
}

void LookupFrameBase::moveGridEditorOn()
{
    DataGrid *grid = TargetGrid;
    if (!grid)
        return;
    grid->setFocus(Qt::OtherFocusReason);
    // The line just written is the table's current row.
    const int row = TargetDataSet && TargetDataSet->recNo() >= 0 ? TargetDataSet->recNo() : grid->focusedRow();
    const int column = grid->columnOfField(TargetColumn);
    // The next column is taken in visible order, not by index: with visible columns 0, 2, 5 and
    // target 2, the editor opens in 5. From 5, or from a column that is not visible, the focus
    // goes to the next row instead, without opening an editor. On the last row nothing moves.
    const std::vector<int> visible = grid->visibleColumns();
    const auto at = std::find(visible.begin(), visible.end(), column);
    if (row >= 0 && at != visible.end() && at + 1 != visible.end()) {
        grid->editCell(row, *(at + 1));
        return;
    }
    if (TargetDataSet && row + 1 < TargetDataSet->recordCount())
        grid->focusRow(row + 1);
}

void LookupFrameBase::clearGridTarget(const QStringList &keyColumns)
{
    MemTable *target = TargetDataSet;
    // Dropped first, so that text pending in the open editor does not return over the cleared
    // field.
    if (TargetGrid)
        TargetGrid->cancelEdit();
    if (!target || !target->isOpen() || target->recordCount() == 0)
        return;
    // Left in edit state: the host posts it with the line.
    target->edit();
    Field column = target->field(TargetColumn);
    if (column.isValid())
        column.setValue(QString());
    // 0 is the key for nothing picked. Names the data set does not have are skipped.
    for (const QString &key : keyColumns) {
        Field f = target->field(key);
        if (f.isValid())
            f.setValue(QVariant::fromValue<qint64>(0));
    }
}

void LookupFrameBase::setListColumns(const std::vector<LookupColumn> &columns)
{
    GridDefinition def;
    m_relWidths.clear();
    for (const LookupColumn &c : columns) {
        GridColumn col;
        col.field = c.field;
        col.caption = c.caption;
        col.width = c.width;
        col.readOnly = true;
        col.headerAlignment = Qt::AlignCenter;
        // A kind of 0 or more selects the number format and decimals; a negative one makes a
        // wrapping text column.
        if (c.numberKind >= 0) {
            col.editor = GridEditorKind::Currency;
            col.displayFormat = GetNumberDisplayFormat(c.numberKind);
            col.decimals = GetDecimalPlaces(c.numberKind);
        } else {
            col.editor = GridEditorKind::Text;
            col.wrap = true;
        }
        def.columns.push_back(col);
        // At least 1, so the total that fitColumns divides by cannot be zero.
        m_relWidths.push_back(std::max(1, c.width));
    }
    cxGrid1->setDefinition(def);
    fitColumns();
}

// Keeps the height the panel has, or the default if it has none. Call it before the panel is
// shown, since popupUnder places the window by its current size.
void LookupFrameBase::setHostPanelWidth(int width)
{
    if (HostPanel)
        HostPanel->resize(width, HostPanel->height() > 0 ? HostPanel->height() : LookupPanel::kDefaultHeight);
}

void LookupFrameBase::takeSavedRow(const MemTable &saved)
{
    MemTable *list = cxGDBTV_Q ? cxGDBTV_Q->table() : nullptr;
    const int col = saved.findColumn(RowKeyField());
    // The column test comes before the cell reads, which need a valid index. No row, two rows, a
    // null key or a key of 0 all lead to a fresh load.
    const bool one = saved.isOpen() && saved.recordCount() == 1 && col >= 0 && !saved.isNull(0, col)
        && saved.intValue(0, col) > 0;
    if (!list || !one) {
        // an empty or odd reload adds no blank line; the list shows the truth
        StartLoad();
        return;
    }
    // A list that has not been loaded yet has no columns, so it takes them from the saved row.
    if (list->columnCount() == 0)
        list->copyStructureFrom(saved);
    if (!list->isOpen())
        list->open();
    // The row goes to the end whatever the search text; the next load puts it in its sorted place
    // or filters it out.
    cxGDBTV_Q->focusRow(list->appendRowFrom(saved, 0));
}

// Shares the viewport width by relative weight. Division rounds down and the last column takes the
// rest: weights 100, 100, 100 in a viewport of 201 give 200 to share, so 66, 66 and 68. Nothing
// happens while the weights and the grid's columns differ in number, as before the first
// setListColumns.
void LookupFrameBase::fitColumns()
{
    const int n = int(m_relWidths.size());
    if (n == 0 || cxGrid1->columnCount() != n)
        return;
    int total = 0;
    for (int w : m_relWidths)
        total += w;
    const int avail = std::max(n * 20, cxGrid1->viewport()->width() - 1);
    int used = 0;
    for (int i = 0; i < n; ++i) {
        const int w = i == n - 1 ? avail - used : avail * m_relWidths[size_t(i)] / total;
        cxGrid1->setColumnWidth(i, std::max(20, w));
        used += w;
    }
}

void LookupFrameBase::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    fitColumns();
}

QString LookupFrameBase::QueryCondition() const
{
    // With no search and the extra condition a.kind=2 the result is " 1=1 and a.useflag=0 and
    // a.kind=2". The extra condition is not bracketed here, so one containing OR must bring its
    // own brackets. scopeCondition has to begin with its own " and ".
    QString condition = SearchCondition + QStringLiteral(" and a.useflag=0");
    if (!ExtraCondition.isEmpty())
        condition += QStringLiteral(" and ") + ExtraCondition;
    condition += scopeCondition();
    return condition;
}

void LookupFrameBase::Edit1Change()
{
    if (IsOpening)
        return;
    SpBtSearchClick();
}

void LookupFrameBase::SpBtSearchClick()
{
    if (IsOpening)
        return;
    const QString text = Edit1->text();
    // Empty text means the whole list, so searchConditionFor is not asked about it. The text is
    // not trimmed; typed spaces are searched for.
    SearchCondition = text.isEmpty() ? QStringLiteral(" 1=1") : searchConditionFor(text);
    StartLoad();
}

void LookupFrameBase::StartLoad()
{
    if (SourceTable.isEmpty())
        return;
    // Numbers this load. If loads 4 and 5 run together and 5 answers first, the late 4 no longer
    // equals m_loadSeq and is dropped. This also covers a load left over from a previous opening.
    const quint64 seq = ++m_loadSeq;
    const QString tableName = SourceTable + QStringLiteral(" a");
    // The query is copied into locals because the fields may change on the next keystroke or
    // opening while the worker still runs.
    const QString fields = FieldList;
    const QString sort = RowKeyField() + QStringLiteral(" asc");
    const QString condition = QueryCondition();
    HttpClient client = NHP_Pop;
    // The frame may be destroyed before the answer arrives; the callbacks test this pointer first.
    QPointer<LookupFrameBase> self(this);

    // Counts overlapping loads so that the ring starts with the first and stops with the last. Two
    // quick keystrokes raise it to 2; it falls to 1, then 0, and loadFinished is emitted once.
    // onBusy therefore ignores its true call, as the start is counted here.
    if (++m_loading == 1)
        setBusy(true);
    WorkerOptions options = QuietWorkerOptions();
    options.onBusy = [self](bool busy) {
        if (!self || busy)
            return;
        if (--self->m_loading == 0) {
            self->setBusy(false);
            emit self->loadFinished();
        }
    };
    RunWorker(this, std::move(options), [self, seq, tableName, fields, sort, condition, client](WorkerContext &ctx) mutable {
        MemTable table;
        SrvGetPackData(table, client, 1, tableName, fields, sort, 1, condition);
        // The lambda takes the local table by reference, so it has to run before the worker
        // function returns.
        ctx.sync([&] {
            // Only the newest load fills the list: older ones were overtaken.
            if (self && seq == self->m_loadSeq)
                self->applyList(std::move(table));
        });
    });
}

void LookupFrameBase::applyList(MemTable &&table)
{
    FDM_Pop = std::move(table);
    // Set on each answer because openings may use different keys; focusKey below searches by it.
    cxGrid1->setKeyField(RowKeyField());
    if (FDM_Pop.isOpen() && FDM_Pop.recordCount() > 0) {
        FDM_Pop.first();
        cxGrid1->focusRow(0);
        // Opened over a chosen value: that row is the current one, so the
        // user sees what is chosen and Enter keeps it.
        const bool unfiltered = Edit1->text().isEmpty();
        // focusKey comes last because it moves the grid's focus; the tests before it keep a
        // filtered list or a grid target on the first row. If the key is not in the list, the
        // record stays on the first row too.
        if (unfiltered && !TargetIsGrid && TargetEdit && TargetEdit->tag() > 0
            && cxGrid1->focusKey(QVariant::fromValue<qint64>(TargetEdit->tag())))
            FDM_Pop.moveTo(cxGrid1->focusedRow());
    }
}

void LookupFrameBase::setBusy(bool busy)
{
    if (busy) {
        // Centred anew for each busy period, since the grid's size may have changed since the last
        // one.
        const QRect r = cxGrid1->rect();
        const QSize s = AID_PopData->sizeHint();
        AID_PopData->setGeometry(QRect(QPoint(r.center().x() - s.width() / 2, r.center().y() - s.height() / 2), s));
        AID_PopData->raise();
    }
    ShowActivityIndicator(AID_PopData, busy);
}

int LookupFrameBase::currentListRow() const
{
    if (!FDM_Pop.isOpen() || FDM_Pop.recordCount() == 0)
        return -1;
    // The grid's focus wins if it lies within the table; otherwise the table's record is used,
    // then row 0. A list with rows thus yields an index.
    const int row = cxGrid1->focusedRow();
    if (row >= 0 && row < FDM_Pop.recordCount())
        return row;
    return FDM_Pop.recNo() >= 0 ? FDM_Pop.recNo() : 0;
}

void LookupFrameBase::moveListRow(int step)
{
    if (!FDM_Pop.isOpen() || FDM_Pop.recordCount() == 0)
        return;
    const int cur = currentListRow();
    // Stops at the ends instead of wrapping: in a list of 5, Down on row 4 stays on 4. The grid
    // and the table move together and the keyboard focus is left alone.
    const int next = std::clamp(cur + step, 0, FDM_Pop.recordCount() - 1);
    cxGrid1->focusRow(next);
    FDM_Pop.moveTo(next);
}

void LookupFrameBase::closeHostPanel()
{
    if (HostPanel && HostPanel->isVisible())
        HostPanel->hide();
}

void LookupFrameBase::closeToTargetEdit()
{
    // The popup goes first, so that the focus lands in the host window.
    closeHostPanel();
    if (TargetEdit) {
        TargetEdit->setFocus(Qt::OtherFocusReason);
        TargetEdit->end(false);
    }
}

void LookupFrameBase::SpBtCloseClick()
{
    if (!TargetIsGrid) {
        closeToTargetEdit();
        return;
    }
    // Leaves the cell as it was: the edit is cancelled before the panel closes, and then the
    // editor moves on to the next column.
    if (TargetGrid)
        TargetGrid->cancelEdit();
    closeHostPanel();
    moveGridEditorOn();
}

bool LookupFrameBase::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport can change width without the frame being resized, for instance when a scroll
    // bar appears, so resizeEvent alone is not enough. Returning false lets the grid handle the
    // event as well.
    if (watched == cxGrid1->viewport()) {
        if (event->type() == QEvent::Resize)
            fitColumns();
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == Edit1) {
            switch (key->key()) {
            case Qt::Key_Down:
                moveListRow(1);
                return true;
            case Qt::Key_Up:
                moveListRow(-1);
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                PickCurrent();
                return true;
            // Consumed here, because a Qt popup that receives Esc closes by itself, without
            // SpBtCloseClick returning the focus to the target.
            case Qt::Key_Escape:
                SpBtCloseClick();
                return true;
            default:
                break;
            }
        } else if (watched == cxGrid1) {
            // Up and Down are left to the grid; currentListRow then follows its focused row.
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                PickCurrent();
                return true;
            case Qt::Key_Escape:
                SpBtCloseClick();
                return true;
            default:
                break;
            }
        }
    } else if (event->type() == QEvent::MouseButtonDblClick && watched == Edit1) {
        // Clearing emits textChanged, which loads the unfiltered list; a box that is already empty
        // starts no load. Returning true suppresses the usual word selection.
        Edit1->clear();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
