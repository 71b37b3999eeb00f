/*
 * Lists the records behind one kind of reminder in a grid and opens editors on the focused row.
 * ReminderKind, set before the window is shown, steers the captions, columns, query condition,
 * rights and editors. FormShow starts two worker jobs in sequence: StartReminderLayout loads the
 * column layout and builds the grid, then StartReminderLoad fills m_FDM_Master1. The workers hand
 * their results over through ctx.sync and reach the window by a QPointer, as it may be closed
 * meanwhile. An editor gets a copy of the row and returns the saved row through a callback, so one
 * row is updated without a reload.
 */
#include "shell/warn_list.h"

#include "core/account_settings.h"
#include "core/change_capture.h"
#include "core/datamodule.h"
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/right_codes.h"
#include "forms/list_grid_options.h"
#include "forms/form_style.h"
#include "core/grid_layout.h"
#include "core/messages.h"
#include "core/rights.h"
#include "core/worker_road.h"
#include "listtools/grid_column_config.h"
#include "platform/grid/data_grid.h"
#include "core/grid_helpers.h"
#include "platform/grid/grid_export.h"
#include "shell/reminder_editors.h"
#include "shell/reminder_kinds.h"
#include "shell/ribbon_commands.h"

#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMutex>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Guards g_configOpener, which SetColumnConfigOpener writes and columnConfigOpener reads.
QMutex g_configMutex;
TFrm_XT_WarnList1::ColumnConfigOpener g_configOpener;

// The list tools' column configuration unless a test put another in.
TFrm_XT_WarnList1::ColumnConfigOpener columnConfigOpener()
{
    // The function is copied out under the lock and called by N5Click after the lock is released,
    // so the mutex is not held while the configuration is open.
    QMutexLocker lock(&g_configMutex);
    if (g_configOpener)
        return g_configOpener;
    return [](const QString &layoutName) { return OpenGridColumnConfig(layoutName); };
}

// The denial of the editors and of the new receipt.
const QString kEditorMenuPath = QStringLiteral("基础数据->员工资料->");

// Passed to the grid builder, which asks for the picture items of a column by field name. Fields
// not named here get an empty list. Without the data module the items are made from empty icon
// lists.
std::vector<ImageComboItem> imageItemsOf(const QString &field)
{
    const QList<QIcon> none;
    const QList<QIcon> &source = Clt_DM1 ? Clt_DM1->cxImgs_BillSource : none;
    const QList<QIcon> &status = Clt_DM1 ? Clt_DM1->cxImgs_PactStatus : none;
    using C = ContractStateColumn;
    if (field == u"billsource" || field == u"by_d_billsource")
        return ContractStateItems(C::BillSource, source, status);
    if (field == u"billstate")
        return ContractStateItems(C::BillState, source, status);
    if (field == u"pactflag")
        return ContractStateItems(C::PactFlag, source, status);
    if (field == u"balancetype")
        return ContractStateItems(C::BalanceType, source, status);
    return {};
}

// The editor of a kind's record, with the right that opens it.
struct EditorOfKind {
    ReminderEditor editor;
    QString right;
    QString pathWord;
};

// Kinds 0 and 8 share the contract editor, and kinds 5 and 6 share the project editor but need
// different rights. A kind without an entry, such as 4, gives nullopt, and a double click then
// does nothing. pathWord names the place in the denial and missing-editor messages.
std::optional<EditorOfKind> editorOfKind(int kind)
{
    switch (kind) {
    case 0:
    case 8: return EditorOfKind{ReminderEditor::Contract, Rights::PactModify, QStringLiteral("合同目录")};
    case 1: return EditorOfKind{ReminderEditor::Invoice, Rights::ReceiptInvoiceModify, QStringLiteral("收款发票")};
    case 2: return EditorOfKind{ReminderEditor::Invoice, Rights::PaymentInvoiceModify, QStringLiteral("付款发票")};
    case 3: return EditorOfKind{ReminderEditor::DefineWarn, Rights::PactReminderModify, QStringLiteral("合同自定义提醒")};
    case 5: return EditorOfKind{ReminderEditor::Project, Rights::ReceiptPlanModify, QStringLiteral("收款计划")};
    case 6: return EditorOfKind{ReminderEditor::Project, Rights::PaymentPlanModify, QStringLiteral("付款计划")};
    case 7: return EditorOfKind{ReminderEditor::Exec, Rights::PactExecModify, QStringLiteral("合同执行情况")};
    default: return std::nullopt;
    }
}

// Kinds 1 and 2 are charged by invoice, 5 and 6 by plan; N7Click relies on this split when it
// picks the id to link.
bool hasChargeCommand(int kind)
{
    return kind == 1 || kind == 2 || kind == 5 || kind == 6;
}

int focusedInt(DataGrid *grid, const char *field)
{
    // An empty or non-numeric value converts to 0.
    return grid->focusedValue(QString::fromLatin1(field)).toInt();
}

} // namespace

void TFrm_XT_WarnList1::SetColumnConfigOpener(ColumnConfigOpener opener)
{
    QMutexLocker lock(&g_configMutex);
    g_configOpener = std::move(opener);
}

// Builds only what is the same for every kind. ReminderKind still has its default here, so
// captions, footers and data wait for FormShow.
TFrm_XT_WarnList1::TFrm_XT_WarnList1(QWidget *owner) : forms::FormWindow(owner)
{
    // sized to the main window on the first show, with no least size of its own
    leastSize = {};
    setObjectName(QStringLiteral("Frm_XT_WarnList1"));
    setWindowTitle(QStringLiteral("提醒列表"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    forms::styleFlatDialog(this);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    QHBoxLayout *h = forms::addFlatDialogBar(this, v);
    QWidget *bar = h->parentWidget();
    m_LB_Caption = new QLabel(bar);
    m_LB_Caption->setObjectName(QStringLiteral("LB_Caption"));
    forms::setTextRole(m_LB_Caption, forms::TextRole::Caption);
    h->addWidget(m_LB_Caption);
    h->addStretch(1);
    m_CB_Group = new QCheckBox(QStringLiteral("分组小计"), bar);
    m_CB_Group->setObjectName(QStringLiteral("CB_Group"));
    m_CB_Group->setChecked(true);
    h->addWidget(m_CB_Group);
    m_SpeedButton4 = new QPushButton(QStringLiteral("明细"), bar);
    m_SpeedButton4->setObjectName(QStringLiteral("SpeedButton4"));
    m_SpeedButton4->hide();
    h->addWidget(m_SpeedButton4);
    m_SpeedButton2 = new QPushButton(QIcon(QStringLiteral(":/shell/icons/import.svg")), QStringLiteral("导出"), bar);
    m_SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    h->addWidget(m_SpeedButton2);
    m_SpBtClose = new QPushButton(QIcon(QStringLiteral(":/shell/icons/exit.svg")), QStringLiteral("退出"), bar);
    m_SpBtClose->setObjectName(QStringLiteral("SpBtClose"));
    h->addWidget(m_SpBtClose);

    m_cxGrid1 = new DataGrid(this);
    m_cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    m_cxGrid1->setOptions(forms::listGridOptions());
    if (Clt_DM1)
        m_cxGrid1->setStyles(Clt_DM1->SharedGridStyles());
    m_cxGrid1->setNoDataText(
        LangText(Session().NoDataText.isEmpty() ? QStringLiteral("提示：当前没有可显示的数据！") : Session().NoDataText));
    // The grid works on the member table itself, so replacing or closing m_FDM_Master1 later
    // changes what it shows.
    m_cxGrid1->setTable(&m_FDM_Master1);
    m_cxGrid1->setToolTip(QStringLiteral("单击右键更多操作......"));
    m_cxGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    v->addWidget(m_cxGrid1, 1);

    m_PopupMenu1 = new QMenu(this);
    m_PopupMenu1->setToolTipsVisible(true);
    m_Refresh1 = m_PopupMenu1->addAction(QIcon(QStringLiteral(":/shell/icons/refresh.svg")), QStringLiteral("刷新"));
    m_Refresh1->setShortcut(QKeySequence(Qt::Key_F5));
    m_Refresh1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The action must also belong to the window: F5 would not fire from an action that sits only
    // in a closed popup menu.
    addAction(m_Refresh1);
    m_N2 = m_PopupMenu1->addAction(QStringLiteral("收拢"));
    m_N3 = m_PopupMenu1->addAction(QStringLiteral("展开"));
    m_N7 = m_PopupMenu1->addAction(QStringLiteral("收款开单"));
    m_N7->setVisible(false);
    m_PopupMenu1->addSeparator();
    m_N5 = m_PopupMenu1->addAction(QStringLiteral("表格列配置"));

    connect(m_SpeedButton2, &QPushButton::clicked, this, &TFrm_XT_WarnList1::SpeedButton2Click);
    connect(m_SpBtClose, &QPushButton::clicked, this, &QDialog::reject);
    // clicked is emitted for the operator's clicks but not for setChecked, so code that sets the
    // box does not start a reload.
    connect(m_CB_Group, &QCheckBox::clicked, this, &TFrm_XT_WarnList1::CB_GroupClick);
    connect(m_Refresh1, &QAction::triggered, this, &TFrm_XT_WarnList1::Refresh1Click);
    connect(m_N2, &QAction::triggered, this, &TFrm_XT_WarnList1::N2Click);
    connect(m_N3, &QAction::triggered, this, &TFrm_XT_WarnList1::N3Click);
    connect(m_N7, &QAction::triggered, this, &TFrm_XT_WarnList1::N7Click);
    connect(m_N5, &QAction::triggered, this, &TFrm_XT_WarnList1::N5Click);
    connect(m_cxGrid1, &DataGrid::rowDoubleClicked, this, [this](int) { cxGDBTV_MDblClick(); });
    connect(m_cxGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // Worked out again at each opening of the menu, so a charge editor registered after the
        // window was shown is noticed.
        updateCommandStates();
        m_PopupMenu1->popup(m_cxGrid1->viewport()->mapToGlobal(pos));
    });
    resize(1000, 640);
}

TFrm_XT_WarnList1::~TFrm_XT_WarnList1()
{
    // Members are destroyed before the QWidget base deletes its children, so the grid outlives
    // m_FDM_Master1 and must let go of it first.
    m_cxGrid1->setTable(nullptr);
}

// Runs before any loading, because StartReminderLoad parses the DateT set here to build its
// condition.
void TFrm_XT_WarnList1::applyKindSettings()
{
    const ReminderKindInfo &k = ReminderKindOf(ReminderKind);
    setWindowTitle(k.caption);
    m_LB_Caption->setText(k.caption);
    const QDate today = QDate::currentDate();
    DateT = today.toString(ProcessDateFormat);
    DateE = today.addDays(CfgYgsrDay).toString(ProcessDateFormat);

    m_N7->setVisible(hasChargeCommand(ReminderKind));
    m_N7->setText(ReminderKind == 2 || ReminderKind == 6 ? QStringLiteral("付款开单") : QStringLiteral("收款开单"));
    GridOptions o = m_cxGrid1->options();
    // These branches only switch things off and nothing turns them on again, so a window is meant
    // for one kind. Kinds 3 and 7 lose all footers. Kind 4 loses the footer and, having no groups,
    // the collapse, expand and grouping controls.
    if (ReminderKind == 3 || ReminderKind == 7) {
        o.footer = false;
        o.groupFooters = GroupFooterMode::Hidden;
    } else if (ReminderKind == 4) {
        o.footer = false;
        m_N2->setVisible(false);
        m_N3->setVisible(false);
        m_CB_Group->setVisible(false);
    }
    m_cxGrid1->setOptions(o);
    updateCommandStates();
}

void TFrm_XT_WarnList1::updateCommandStates()
{
    // The charge command can be chosen only when an opener is registered; otherwise it is greyed
    // and its tooltip gives the reason.
    const bool chargeReady = bool(ReminderEditorOf(ReminderEditor::Charge));
    m_N7->setEnabled(chargeReady);
    m_N7->setToolTip(chargeReady ? QString() : CommandMissingTip);
}

void TFrm_XT_WarnList1::FormShow()
{
    applyKindSettings();
    StartReminderLayout();
}

// First half of the loading chain. It is also the way to apply a changed layout or grouping, since
// the rows are loaded again after the grid is rebuilt.
void TFrm_XT_WarnList1::StartReminderLayout()
{
    const QString layout = ReminderKindOf(ReminderKind).layoutName;
    // The worker gets its own copy of the client, kept alive by the lambda, and so does not use
    // the member of a window that may be gone.
    auto client = std::make_shared<HttpClient>(NHP_Master1);
    const QPointer<TFrm_XT_WarnList1> self(this);
    WorkerOptions o;
    o.waitText = Session().WaitGridCfgText;
    o.onBusy = [self](bool busy) {
        if (!self)
            return;
        // Painting is off while the columns are exchanged and comes back when the job ends.
        self->m_cxGrid1->setUpdatesEnabled(!busy);
        if (busy)
            return;
        if (self->m_FDM_Master1.recordCount() > 0)
            self->m_cxGrid1->focusFirstRow();
        // The zero timer starts the second job from the event loop, after this busy handler has
        // returned. With self as its context, the timer is dropped if the window is destroyed
        // first.
        QTimer::singleShot(0, self, [self] {
            if (self)
                self->StartReminderLoad();
        });
    };
    countBusy(o);
    RunWorker(this, o, [self, layout, client](WorkerContext &ctx) {
        std::vector<GridLayoutRow> rows = LoadGridCfg(layout, true, *client).rows;
        // The window is tested inside the synced call, not before it, since it can be closed while
        // the layout is being fetched.
        ctx.sync([&] {
            if (self)
                self->BuildReminderGrid(rows);
        });
    });
}

// Static and given all it needs as arguments, so it can run on the worker without touching the
// window.
bool TFrm_XT_WarnList1::LoadReminderRows(MemTable &table, HttpClient &client, int kind, const QString &condition)
{
    const ReminderKindInfo &k = ReminderKindOf(kind);
    return SrvReport(table, client, 0, k.reportFlag, 0, QString(), QString(), condition, QString(), QString(), k.sort);
}

void TFrm_XT_WarnList1::StartReminderLoad()
{
    // Kind and condition are taken before the worker starts, so the job keeps to one kind and
    // reads no window fields.
    const int kind = ReminderKind;
    const QString condition = ReminderCondition(kind, QDate::fromString(DateT, ProcessDateFormat));
    auto client = std::make_shared<HttpClient>(NHP_Master1);
    const QPointer<TFrm_XT_WarnList1> self(this);
    WorkerOptions o;
    o.waitText = Session().WaitLoadingText;
    o.onBusy = [self](bool busy) {
        // Acts only at the end of the job. rowsLoaded is emitted even when the table is empty,
        // while the focus moves only if there is a row to take it.
        if (!self || busy)
            return;
        if (self->m_FDM_Master1.recordCount() > 0)
            self->m_cxGrid1->focusFirstRow();
        Q_EMIT self->rowsLoaded();
    };
    countBusy(o);
    RunWorker(this, o, [self, kind, condition, client](WorkerContext &ctx) {
        // The rows are collected in a local table and moved into the member in one step, so the
        // grid does not show a half-filled list.
        MemTable rows;
        LoadReminderRows(rows, *client, kind, condition);
        ctx.sync([&] {
            if (!self)
                return;
            self->m_FDM_Master1 = std::move(rows);
            // A sort chosen in the grid is dropped, so fresh rows stand in the order they arrived,
            // with their groups open.
            self->m_cxGrid1->clearSortOrder();
            self->m_cxGrid1->expandAll();
        });
    });
}

void TFrm_XT_WarnList1::BuildReminderGrid(const std::vector<GridLayoutRow> &rows)
{
    // The old rows go before the columns change. The list then stays empty until StartReminderLoad
    // brings new ones.
    m_FDM_Master1.close();
    GridBuildOptions b = LayoutBuildOptions();
    // Grouping needs both a kind other than 4 and the ticked box. The box is read at each build,
    // which is why a click on it has to rebuild the grid.
    b.grouping = ReminderKind != 4 && m_CB_Group->isChecked();
    b.groupField = ReminderKindOf(ReminderKind).groupField;
    b.firstColumnLabels = ReminderKind != 4;
    b.imageItems = imageItemsOf;
    GridDefinition def = buildGridDefinition(rows, b);
    if (ReminderKind == 4) {
        // Birthdays are neither grouped nor summed.
        def.footerSummaries.clear();
        def.groupSummaries.clear();
        def.groupColumns.clear();
    }
    m_cxGrid1->setDefinition(def);
    const int kind = ReminderKind;
    // The hook takes the kind by value, so its colour rules stay those of the kind the grid was
    // built for.
    m_cxGrid1->setCellStyleHook([kind](int, const QString &field, const QVariant &value) {
        return ReminderCellStyle(kind, field, GridModel::valueText(value));
    });
    Q_EMIT layoutBuilt();
}

void TFrm_XT_WarnList1::SpeedButton2Click()
{
    const ReminderKindInfo &k = ReminderKindOf(ReminderKind);
    if (!HasRight(k.exportRight)) {
        ShowMsg(RightDenialText(QStringLiteral("员工目录->员工资料->") + k.pathWord, QStringLiteral("导出")));
        return;
    }
    ExportGridToFile(this, m_cxGrid1);
}

// The checks run from the quiet to the spoken: no row or no editor for the kind returns silently,
// while a missing right or an unregistered editor shows a message.
void TFrm_XT_WarnList1::cxGDBTV_MDblClick()
{
    if (m_FDM_Master1.recordCount() == 0 || m_cxGrid1->focusedRow() < 0)
        return;
    const std::optional<EditorOfKind> e = editorOfKind(ReminderKind);
    if (!e)
        return;
    SetFieldsReadOnly(m_FDM_Master1, false);
    if (!HasRight(e->right)) {
        ShowMsg(RightDenialText(kEditorMenuPath + e->pathWord, QStringLiteral("修改")));
        return;
    }
    const ReminderEditorOpener open = ReminderEditorOf(e->editor);
    if (!open) {
        ShowMsg(QStringLiteral("【") + e->pathWord + QStringLiteral("】编辑窗口") + CommandMissingTip + u'！');
        return;
    }
    ReminderEditorRequest r;
    r.owner = this;
    handBackTo(r);
    r.isModify = 1;
    r.hideSaveNew = true;
    // The contract editor gets only the record; the others also need the contract's id. Example:
    // kinds 5 and 6 both open the project editor, with billType 0 for 5 and 1 for 6.
    if (e->editor != ReminderEditor::Contract) {
        r.pactId = focusedInt(m_cxGrid1, "pactid");
        r.openContext = 1;
        r.billType = ReminderKind == 2 || ReminderKind == 6 ? 1 : 0;
    }
    open(r);
}

// Fills the part of a request that both editor commands share. The row is remembered by its number
// at this moment, and the QPointer turns the callback into nothing once the list is closed.
void TFrm_XT_WarnList1::handBackTo(ReminderEditorRequest &r)
{
    const int row = m_cxGrid1->focusedRow();
    r.focusedRecord = FocusedRowCopy(m_FDM_Master1, row);
    r.onSaved = [self = QPointer<TFrm_XT_WarnList1>(this), row](const MemTable &saved) {
        if (self)
            ApplySavedReminderRow(self->m_FDM_Master1, row, saved);
    };
}

// A row out of range gives an open table with the columns but no record.
MemTable TFrm_XT_WarnList1::FocusedRowCopy(const MemTable &rows, int row)
{
    MemTable one;
    one.copyStructureFrom(rows);
    one.open();
    if (row >= 0 && row < rows.recordCount()) {
        one.appendRowFrom(rows, row);
        // Folds the append into the base data, so the copy begins without a pending change of its
        // own.
        one.mergeChangeLog();
        one.first();
    }
    return one;
}

bool TFrm_XT_WarnList1::ApplySavedReminderRow(MemTable &rows, int row, const MemTable &saved)
{
    // an empty or failed reload leaves the reminder row as it was
    if (row < 0 || row >= rows.recordCount() || !saved.isOpen() || saved.recordCount() != 1)
        return false;
    // The single saved record is row 0 of its own table, whatever row it came from.
    rows.copyRowFrom(row, saved, 0);
    return true;
}

// Opens a new receipt or payment for the focused row. Kinds 2 and 6 pay, 1 and 5 receive, and this
// choice sets the right, the wording and billType together.
void TFrm_XT_WarnList1::N7Click()
{
    if (!hasChargeCommand(ReminderKind) || m_FDM_Master1.recordCount() == 0 || m_cxGrid1->focusedRow() < 0)
        return;
    SetFieldsReadOnly(m_FDM_Master1, false);
    const bool paying = ReminderKind == 2 || ReminderKind == 6;
    if (!HasRight(paying ? Rights::PaymentAdd : Rights::ReceiptAdd)) {
        ShowMsg(RightDenialText(kEditorMenuPath + (paying ? QStringLiteral("付款单") : QStringLiteral("收款单")),
                                QStringLiteral("新增")));
        return;
    }
    const ReminderEditorOpener open = ReminderEditorOf(ReminderEditor::Charge);
    if (!open) {
        ShowMsg(QStringLiteral("【") + m_N7->text() + u'】' + CommandMissingTip + u'！');
        return;
    }
    ReminderEditorRequest r;
    r.owner = this;
    handBackTo(r);
    r.isModify = 0;
    r.hideSaveNew = true;
    r.pactId = focusedInt(m_cxGrid1, "pactid");
    r.billType = paying ? 1 : 0;
    // Just one of the two links is filled and the other is 0. Example: kind 2 on a row with
    // pactinvoiceid 40 gives billType 1, linkInvoiceId 40, linkProjectId 0 and openContext 3.
    if (ReminderKind == 1 || ReminderKind == 2) {
        r.linkInvoiceId = focusedInt(m_cxGrid1, "pactinvoiceid");
        r.linkProjectId = 0;
        r.openContext = 3;
    } else {
        r.linkInvoiceId = 0;
        r.linkProjectId = focusedInt(m_cxGrid1, "pactprojectid");
        r.openContext = 4;
    }
    open(r);
}

void TFrm_XT_WarnList1::Refresh1Click()
{
    // A refresh during a running job is ignored, so two loads do not compete for the table. It
    // reloads rows only and keeps the columns.
    if (!isBusy())
        StartReminderLoad();
}

void TFrm_XT_WarnList1::N2Click()
{
    m_cxGrid1->collapseAll();
}

void TFrm_XT_WarnList1::N3Click()
{
    m_cxGrid1->expandAll();
}

void TFrm_XT_WarnList1::N5Click()
{
    if (isBusy())
        return;
    // The opener returns true when the layout was changed; only then are the grid and its rows
    // built again.
    if (columnConfigOpener()(ReminderKindOf(ReminderKind).layoutName))
        StartReminderLayout();
}

void TFrm_XT_WarnList1::CB_GroupClick()
{
    // Grouping is part of the grid definition, so the whole chain runs again. A click during a job
    // starts nothing.
    if (!isBusy())
        StartReminderLayout();
}
