/*
 * Lets the user edit two server tables on two tabs, the function settings and the number rules,
 * and saves both together. FormShow starts two workers that fill the tables; after that a changed
 * cell goes through a RowRules observer, which runs that table's rule on the row. BitBtn4Click
 * checks the first table, hands copies of both to a worker and closes the dialog from the worker's
 * busy callback when the result is empty. Leaving through reject asks mayClose first, which
 * commits open cell editors and asks about unsaved edits. m_saving blocks that way out while a
 * save runs.
 */
#include "shell/system_settings_dialog.h"

#include "core/error_log.h"
#include "core/generic_senders.h"
#include "core/grid_helpers.h"
#include "core/grid_layout.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/worker_road.h"
#include "forms/form_style.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/wait_spinner.h"
#include "shell/system_settings_rules.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTabWidget>
#include <QFontMetrics>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <numeric>

namespace {

constexpr int kMinWidth = 835;
constexpr int kMinHeight = 500;

GridColumn column(const QString &field, const QString &caption, int width, bool readOnly,
                  GridEditorKind editor = GridEditorKind::Text, const QStringList &items = {})
{
    GridColumn c;
    c.field = field;
    c.caption = caption;
    c.width = width;
    c.readOnly = readOnly;
    c.editor = editor;
    c.comboItems = items;
    if (editor == GridEditorKind::CheckBox)
        c.alignment = Qt::AlignCenter;
    return c;
}

GridOptions editableGridOptions()
{
    GridOptions o;
    o.indicator = true;
    o.indicatorWidth = 35;
    o.checkBoxes = false;
    o.multiSelect = false;
    o.footer = false;
    o.editable = true;
    o.sorting = true;
    o.columnSizing = true;
    o.enterMovesToNextCell = true;
    return o;
}

// Read-only cells are drawn on a quiet background so that the editable
// ones stand out.
GridModel::CellStyleHook readOnlyTint(QStringList readOnlyFields)
{
    // The field list is captured by value because the hook outlives this call. std::nullopt adds
    // no style of its own to a cell outside the list.
    return [readOnlyFields](int, const QString &field, const QVariant &) -> std::optional<CellStyle> {
        if (!readOnlyFields.contains(field, Qt::CaseInsensitive))
            return std::nullopt;
        CellStyle s;
        s.background = QColor(forms::colour::SettingsFixedBack);
        s.foreground = QColor(forms::colour::SettingsFixedText);
        return s;
    };
}

} // namespace

// Runs a window's check on every posted cell of its table (the grid posts
// each edit at once), also on check-box clicks.
class TFrm_Clt_SysCfg::RowRules final : public MemTableObserver {
public:
    // The table is held by a plain pointer and must be alive here. If it goes first,
    // tableDestroyed clears the pointer, so the destructor does not call into a dead object.
    RowRules(MemTable &table, std::function<void(int row, int col)> rule) : m_table(&table), m_rule(std::move(rule))
    {
        m_table->addObserver(this);
    }
    ~RowRules() override
    {
        if (m_table)
            m_table->removeObserver(this);
    }

    void tableAboutToReset() override {}
    void tableReset() override {}
    void rowsAboutToBeInserted(int, int) override {}
    void rowsInserted(int, int) override {}
    void rowsAboutToBeRemoved(int, int) override {}
    void rowsRemoved(int, int) override {}
    void cellChanged(int row, int col) override
    {
        // A rule that writes to its own table comes back here through cellChanged. The flag drops
        // those nested calls, which could otherwise recurse without end; a rule therefore has to
        // settle the row in one run.
        if (m_busy)
            return;
        m_busy = true;
        try {
            m_rule(row, col);
        } catch (...) {
            // The exception ends here instead of reaching the table that is notifying its
            // observers, and m_busy is still cleared below. Left set, the flag would switch the
            // rule off for the rest of the dialog's life.
            LogCaughtException("system settings rule");
        }
        m_busy = false;
    }
    void tableDestroyed() override { m_table = nullptr; }

private:
    MemTable *m_table;
    std::function<void(int, int)> m_rule;
    bool m_busy = false;
};

TFrm_Clt_SysCfg::TFrm_Clt_SysCfg(QWidget *owner) : forms::FormWindow(owner)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMaximizeButtonHint);
    setObjectName(QStringLiteral("Frm_Clt_SysCfg"));
    setWindowTitle(QStringLiteral("系统设置"));
    resize(1032, 545);
    leastSize = {kMinWidth, kMinHeight};
    setMinimumSize(leastSize);
    ExampleDate = QDate::currentDate();
    for (HttpClient *c : {&NHP_Master1, &NHP_Master2, &NHP_Edit1}) {
        c->setConnectionTimeout(5000);
        c->setResponseTimeout(30000);
    }

    m_PageControl1 = new QTabWidget(this);
    m_PageControl1->setObjectName(QStringLiteral("PageControl1"));
    m_PageControl1->setDocumentMode(false);
    buildGrids();

    m_AID_Tree = new WaitSpinner(this);
    m_AID_Tree->setObjectName(QStringLiteral("AID_Tree"));
    m_AID_Tree->setColor(QColor(forms::colour::ListSpinner));
    m_AID_Tree->setFixedSize(22, 22);
    m_AID_Tree->hide();

    auto *hint = new QLabel(QStringLiteral("双击单元格或直接输入即可修改，回车移到下一格，修改后点击“保存”生效。"), this);
    hint->setObjectName(QStringLiteral("LB_Hint"));
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(forms::css(forms::colour::SettingsHint)));

    m_BitBtn4 = new QPushButton(QStringLiteral("保存(&S)"), this);
    m_BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    m_BitBtn1 = new QPushButton(QStringLiteral("退出(&C)"), this);
    m_BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    for (QPushButton *b : {m_BitBtn4, m_BitBtn1}) {
        // Enter presses an auto-default button in a Qt dialog, but the grids use that key for
        // moving to the next cell.
        b->setAutoDefault(false);
        b->setMinimumSize(96, 30);
    }

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(8);
    bottom->addWidget(m_AID_Tree);
    bottom->addWidget(hint);
    bottom->addStretch(1);
    bottom->addWidget(m_BitBtn4);
    bottom->addWidget(m_BitBtn1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    layout->addWidget(m_PageControl1, 1);
    layout->addLayout(bottom);

    connect(m_BitBtn4, &QPushButton::clicked, this, &TFrm_Clt_SysCfg::BitBtn4Click);
    connect(m_BitBtn1, &QPushButton::clicked, this, &TFrm_Clt_SysCfg::reject);

    m_rules1 = std::make_unique<RowRules>(m_FDM_Master1, [this](int row, int) { ApplyYesNoRule(m_FDM_Master1, row); });
    m_rules2 = std::make_unique<RowRules>(m_FDM_Master2, [this](int row, int col) {
        // The column is looked up on each call because a load replaces the table's contents. A
        // change of the example cell does not start the rule; a change in any other column does.
        if (col != m_FDM_Master2.findColumn(u"example"))
            ApplyNumberRule(m_FDM_Master2, row, ExampleDate);
    });
}

TFrm_Clt_SysCfg::~TFrm_Clt_SysCfg()
{
    // The grids outlive the tables (children go with the base class).
    m_cxGDBTV_M1->setTable(nullptr);
    m_cxGDBTV_M2->setTable(nullptr);
}

// The grids are bound to tables that StartLoad fills later. The column widths given below are
// repeated in fitColumns in the same order, so adding, removing or moving a column means changing
// both places.
void TFrm_Clt_SysCfg::buildGrids()
{

    m_cxGDBTV_M1 = new DataGrid(m_PageControl1);
    m_cxGDBTV_M1->setObjectName(QStringLiteral("cxGDBTV_M1"));
    GridDefinition d1;
    d1.columns = {column(QStringLiteral("name"), QStringLiteral("功能名称"), 300, true),
                  column(QStringLiteral("cfgvalues"), QStringLiteral("值"), 200, false),
                  column(QStringLiteral("remark"), QStringLiteral("说明"), 400, true)};
    m_cxGDBTV_M1->setOptions(editableGridOptions());
    ApplyGridStyles(m_cxGDBTV_M1);
    m_cxGDBTV_M1->setKeyField(QStringLiteral("accountsetid"));
    m_cxGDBTV_M1->setTable(&m_FDM_Master1);
    m_cxGDBTV_M1->setDefinition(d1);
    m_cxGDBTV_M1->setCellStyleHook(readOnlyTint({QStringLiteral("name"), QStringLiteral("remark")}));

    m_cxGDBTV_M2 = new DataGrid(m_PageControl1);
    m_cxGDBTV_M2->setObjectName(QStringLiteral("cxGDBTV_M2"));
    GridDefinition d2;
    d2.columns = {
        column(QStringLiteral("billtype"), QStringLiteral("单据类型"), 100, true),
        column(QStringLiteral("billmark"), QStringLiteral("单据单号"), 100, false),
        column(QStringLiteral("codetype"), QStringLiteral("编号方式"), 120, false, GridEditorKind::Combo, CodeTypeChoices()),
        column(QStringLiteral("separator"), QStringLiteral("分隔符"), 90, false, GridEditorKind::Combo, SeparatorChoices()),
        column(QStringLiteral("startno"), QStringLiteral("起始编号"), 140, false, GridEditorKind::Combo, StartNoChoices()),
        column(QStringLiteral("dateseparator"), QStringLiteral("日期包含分隔符"), 100, false, GridEditorKind::CheckBox),
        column(QStringLiteral("notype"), QStringLiteral("当日日期连续流水"), 120, false, GridEditorKind::CheckBox),
        column(QStringLiteral("departmentlimit"), QStringLiteral("按部门生成编号"), 100, false, GridEditorKind::CheckBox),
        column(QStringLiteral("example"), QStringLiteral("示例"), 200, true),
    };
    m_cxGDBTV_M2->setOptions(editableGridOptions());
    ApplyGridStyles(m_cxGDBTV_M2);
    m_cxGDBTV_M2->setKeyField(QStringLiteral("billconfigid"));
    m_cxGDBTV_M2->setTable(&m_FDM_Master2);
    m_cxGDBTV_M2->setDefinition(d2);
    m_cxGDBTV_M2->setCellStyleHook(readOnlyTint({QStringLiteral("billtype"), QStringLiteral("example")}));

    m_PageControl1->addTab(m_cxGDBTV_M1, QStringLiteral("功能设置"));
    m_PageControl1->addTab(m_cxGDBTV_M2, QStringLiteral("编号设置"));
    // A hidden page gets its size before its scroll bars settle: fit again when shown.
    connect(m_PageControl1, &QTabWidget::currentChanged, this, [this](int) {
        QTimer::singleShot(0, this, [this] {
            fitColumns(m_cxGDBTV_M1);
            fitColumns(m_cxGDBTV_M2);
        });
    });
    for (DataGrid *g : {m_cxGDBTV_M1, m_cxGDBTV_M2}) {
        // The viewport is watched rather than the grid because fitColumns measures the viewport,
        // whose width also changes when a scroll bar comes or goes.
        g->viewport()->installEventFilter(this);
        g->setMinimumHeight(120);
    }
}

// Scales with integer division and gives the last column whatever is left, so rounding leaves no
// gap. Example for the first grid when no caption needs more than its design width: a viewport of
// 980 leaves 980 - 35 - 2 = 943 for a total of 900, so the widths become 300 * 943 / 900 = 314,
// 200 * 943 / 900 = 209 and 943 - 523 = 420.
void TFrm_Clt_SysCfg::fitColumns(DataGrid *grid)
{
    // The columns share the grid's width in the proportions of their widths.
    const int count = grid->columnCount();
    // The flag is shared by both grids and stops one fit from starting inside another, for
    // instance if a new column width resizes the viewport and eventFilter calls back.
    if (count == 0 || m_fitting)
        return;
    m_fitting = true;
    std::vector<int> design(static_cast<size_t>(count));
    static const int widths1[] = {300, 200, 400};
    static const int widths2[] = {100, 100, 120, 90, 140, 100, 120, 100, 200};
    const int *src = grid == m_cxGDBTV_M1 ? widths1 : widths2;
    const int n = grid == m_cxGDBTV_M1 ? 3 : 9;
    // src has exactly n entries, so a grid with another column count is left as it is; going on
    // with more columns would read past the array.
    if (count != n) {
        m_fitting = false;
        return;
    }
    // A caption never gets cut: its column is at least as wide as its text.
    const QFontMetrics fm(grid->font());
    for (int i = 0; i < count; ++i)
        design[size_t(i)] = std::max(src[i], fm.horizontalAdvance(grid->column(i).caption) + 24);
    const int total = std::accumulate(design.begin(), design.end(), 0);
    int available = grid->viewport()->width() - grid->options().indicatorWidth - 2;
    // In a narrow grid the columns stop shrinking at half their total: with a total of 900, a
    // viewport of 400 leaves 363, which is raised to 450, and the columns then reach past the
    // viewport.
    if (available < total / 2)
        available = total / 2;
    int used = 0;
    for (int i = 0; i < count; ++i) {
        const int w = i == count - 1 ? available - used : design[size_t(i)] * available / total;
        used += w;
        if (grid->column(i).width != w)
            grid->setColumnWidth(i, w);
    }
    m_fitting = false;
}

bool TFrm_Clt_SysCfg::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == m_cxGDBTV_M1->viewport())
            fitColumns(m_cxGDBTV_M1);
        else if (watched == m_cxGDBTV_M2->viewport())
            fitColumns(m_cxGDBTV_M2);
    }
    return forms::FormWindow::eventFilter(watched, event);
}

bool TFrm_Clt_SysCfg::hasUnsavedEdits() const
{
    return (m_FDM_Master1.isOpen() && m_FDM_Master1.hasChanges()) || (m_FDM_Master2.isOpen() && m_FDM_Master2.hasChanges());
}

// Answers whether the dialog may close right now. Open cell editors are committed first, so a
// value still being typed counts as an edit. The Save choice also answers false: the save runs in
// a worker, whose callback closes the dialog later through accept, and that does not come back
// here.
bool TFrm_Clt_SysCfg::mayClose()
{
    if (m_saving)
        return false;
    m_cxGDBTV_M1->commitEdit();
    m_cxGDBTV_M2->commitEdit();
    if (SettingsSaved == 1 || !hasUnsavedEdits())
        return true;
    switch (AskSaveChanges(this)) {
    case SaveChoice::Save:
        BitBtn4Click(); // closes the dialog when the save succeeds
        return false;
    case SaveChoice::Discard:
        return true;
    case SaveChoice::Cancel:
        return false;
    }
    return false;
}

void TFrm_Clt_SysCfg::reject()
{
    if (mayClose())
        forms::FormWindow::reject();
}

void TFrm_Clt_SysCfg::FormShow()
{
    // sized to the main window by the base
    if (QWidget *host = parentWidget() ? parentWidget()->window() : nullptr)
        move(host->geometry().center() - rect().center());
    StartLoad();
}

// Starts two separate loads that may finish in either order. Each worker fills a local table
// through its own copy of the client and hands it over inside ctx.sync. The busy callbacks test
// self because the dialog may be gone by the time they run.
void TFrm_Clt_SysCfg::StartLoad()
{
    const QPointer<TFrm_Clt_SysCfg> self(this);

    // Function settings: behind the shared wait box, the dialog disabled.
    {
        HttpClient client = NHP_Master1;
        WorkerOptions o;
        o.waitText = Session().WaitLoadingText;
        o.box = WaitBoxKind::Shared;
        o.onBusy = [self](bool busy) {
            if (!self)
                return;
            self->m_cxGDBTV_M1->setUpdatesEnabled(!busy);
            self->m_cxGDBTV_M2->setUpdatesEnabled(!busy);
        };
        countBusy(o);
        RunWorker(this, std::move(o), [self, client](WorkerContext &ctx) mutable {
            MemTable table;
            SrvGetPackData(table, client, 0, QStringLiteral("xt_accountset"), QStringLiteral("*"),
                           QStringLiteral("remark asc,cfgkey asc"), 1, QStringLiteral("typeflag=0"));
            ctx.sync([&] {
                self->m_FDM_Master1 = std::move(table);
                ClearGridSortOrder(self->m_cxGDBTV_M1);
                self->fitColumns(self->m_cxGDBTV_M1);
            });
        });
    }

    // Number rules: beside it, with the small indicator only.
    {
        HttpClient client = NHP_Master2;
        WorkerOptions o;
        o.box = WaitBoxKind::None;
        o.disableWindow = false;
        o.focusWindowAfter = false;
        o.onBusy = [self](bool busy) {
            if (!self)
                return;
            ShowActivityIndicator(self->m_AID_Tree, busy);
            self->m_cxGDBTV_M2->setUpdatesEnabled(!busy);
        };
        countBusy(o);
        RunWorker(this, std::move(o), [self, client](WorkerContext &ctx) mutable {
            MemTable table;
            SrvGetPackData(table, client, 0, QStringLiteral("xt_billconfig"), QStringLiteral("*"),
                           QStringLiteral("billconfigid asc"), 1, QString());
            ctx.sync([&] {
                self->m_FDM_Master2 = std::move(table);
                ClearGridSortOrder(self->m_cxGDBTV_M2);
                self->fitColumns(self->m_cxGDBTV_M2);
            });
        });
    }
}

void TFrm_Clt_SysCfg::BitBtn4Click()
{
    if (isBusy())
        return;
    m_cxGDBTV_M1->commitEdit();
    m_cxGDBTV_M2->commitEdit();

    // A value the session start cannot read never reaches the server.
    const SettingProblem problem = CheckSettingValues(m_FDM_Master1);
    // A negative row means that no problem was found. The tab is changed before the focus moves,
    // since a grid on a hidden page cannot take the keyboard focus.
    if (problem.row >= 0) {
        ShowWarningMsg(problem.message);
        m_PageControl1->setCurrentWidget(m_cxGDBTV_M1);
        m_cxGDBTV_M1->focusRow(problem.row);
        m_cxGDBTV_M1->setFocus();
        return;
    }

    // From here until the callback below clears it, mayClose refuses to close the dialog.
    m_saving = true;
    auto settings = std::make_shared<const MemTable>(m_FDM_Master1);
    auto rules = std::make_shared<const MemTable>(m_FDM_Master2);
    HttpClient client = NHP_Edit1;
    // Written by the worker and read by the busy callback; shared ownership keeps it alive for
    // whichever of the two is released last.
    auto result = std::make_shared<QString>();
    const QPointer<TFrm_Clt_SysCfg> self(this);
    WorkerOptions o;
    o.waitText = Session().WaitSavingText;
    o.box = WaitBoxKind::Shared;
    o.onBusy = [self, result](bool busy) {
        if (!self)
            return;
        self->m_cxGDBTV_M1->setUpdatesEnabled(!busy);
        self->m_cxGDBTV_M2->setUpdatesEnabled(!busy);
        if (busy)
            return;
        self->m_saving = false;
        // SettingsSaved has to be set before accept, because the ribbon command that opened the
        // dialog reads it after exec returns and restarts the session when it is 1. With a message
        // in result the dialog stays open and keeps the edits for another try.
        if (result->isEmpty()) {
            self->SettingsSaved = 1;
            self->accept();
        }
    };
    countBusy(o);
    RunWorker(this, std::move(o), [settings, rules, client, result](WorkerContext &ctx) mutable {
        *result = SrvSaveSysCfg(client, *settings, *rules);
        if (!result->isEmpty())
            ctx.setMessage(*result);
    });
}
