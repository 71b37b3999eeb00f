#include "shell/warn_list.h"

#include "core/account_settings.h"
#include "core/change_capture.h"
#include "core/datamodule.h"
#include "core/generic_senders.h"
#include "core/globals.h"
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

QMutex g_configMutex;
TFrm_XT_WarnList1::ColumnConfigOpener g_configOpener;

// The list tools' column configuration unless a test put another in.
TFrm_XT_WarnList1::ColumnConfigOpener columnConfigOpener()
{
    QMutexLocker lock(&g_configMutex);
    if (g_configOpener)
        return g_configOpener;
    return [](const QString &layoutName) { return OpenGridColumnConfig(layoutName); };
}

// The denial of the editors and of the new receipt.
const QString kEditorMenuPath = QStringLiteral("基础数据->员工资料->");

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

std::optional<EditorOfKind> editorOfKind(int kind)
{
    switch (kind) {
    case 0:
    case 8: return EditorOfKind{ReminderEditor::Contract, QStringLiteral("0101304"), QStringLiteral("合同目录")};
    case 1: return EditorOfKind{ReminderEditor::Invoice, QStringLiteral("0101604"), QStringLiteral("收款发票")};
    case 2: return EditorOfKind{ReminderEditor::Invoice, QStringLiteral("0101804"), QStringLiteral("付款发票")};
    case 3: return EditorOfKind{ReminderEditor::DefineWarn, QStringLiteral("0102004"), QStringLiteral("合同自定义提醒")};
    case 5: return EditorOfKind{ReminderEditor::Project, QStringLiteral("0104604"), QStringLiteral("收款计划")};
    case 6: return EditorOfKind{ReminderEditor::Project, QStringLiteral("0104704"), QStringLiteral("付款计划")};
    case 7: return EditorOfKind{ReminderEditor::Exec, QStringLiteral("0101904"), QStringLiteral("合同执行情况")};
    default: return std::nullopt;
    }
}

bool hasChargeCommand(int kind)
{
    return kind == 1 || kind == 2 || kind == 5 || kind == 6;
}

int focusedInt(DataGrid *grid, const char *field)
{
    return grid->focusedValue(QString::fromLatin1(field)).toInt();
}

} // namespace

void TFrm_XT_WarnList1::SetColumnConfigOpener(ColumnConfigOpener opener)
{
    QMutexLocker lock(&g_configMutex);
    g_configOpener = std::move(opener);
}

TFrm_XT_WarnList1::TFrm_XT_WarnList1(QWidget *owner) : QDialog(owner)
{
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
    LB_Caption = new QLabel(bar);
    LB_Caption->setObjectName(QStringLiteral("LB_Caption"));
    forms::setTextRole(LB_Caption, forms::TextRole::Caption);
    h->addWidget(LB_Caption);
    h->addStretch(1);
    CB_Group = new QCheckBox(QStringLiteral("分组小计"), bar);
    CB_Group->setObjectName(QStringLiteral("CB_Group"));
    CB_Group->setChecked(true);
    h->addWidget(CB_Group);
    SpeedButton4 = new QPushButton(QStringLiteral("明细"), bar);
    SpeedButton4->setObjectName(QStringLiteral("SpeedButton4"));
    SpeedButton4->hide();
    h->addWidget(SpeedButton4);
    SpeedButton2 = new QPushButton(QIcon(QStringLiteral(":/shell/icons/import.svg")), QStringLiteral("导出"), bar);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    h->addWidget(SpeedButton2);
    SpBtClose = new QPushButton(QIcon(QStringLiteral(":/shell/icons/exit.svg")), QStringLiteral("退出"), bar);
    SpBtClose->setObjectName(QStringLiteral("SpBtClose"));
    h->addWidget(SpBtClose);

    cxGrid1 = new DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    GridOptions o;
    o.indicator = true;
    o.indicatorWidth = 35;
    o.checkBoxes = true;
    o.footer = true;
    o.groupFooters = GroupFooterMode::WhenExpanded;
    o.autoRowHeight = true;
    o.editable = false;
    cxGrid1->setOptions(o);
    if (Clt_DM1)
        cxGrid1->setStyles(Clt_DM1->SharedGridStyles());
    cxGrid1->setNoDataText(LangText(Session().NoDataText.isEmpty() ? QStringLiteral("提示：当前没有可显示的数据！") : Session().NoDataText));
    cxGrid1->setTable(&FDM_Master1);
    cxGrid1->setToolTip(QStringLiteral("单击右键更多操作......"));
    cxGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    v->addWidget(cxGrid1, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setToolTipsVisible(true);
    Refresh1 = PopupMenu1->addAction(QIcon(QStringLiteral(":/shell/icons/refresh.svg")), QStringLiteral("刷新"));
    Refresh1->setShortcut(QKeySequence(Qt::Key_F5));
    Refresh1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(Refresh1);
    N2 = PopupMenu1->addAction(QStringLiteral("收拢"));
    N3 = PopupMenu1->addAction(QStringLiteral("展开"));
    N7 = PopupMenu1->addAction(QStringLiteral("收款开单"));
    N7->setVisible(false);
    PopupMenu1->addSeparator();
    N5 = PopupMenu1->addAction(QStringLiteral("表格列配置"));

    connect(SpeedButton2, &QPushButton::clicked, this, &TFrm_XT_WarnList1::SpeedButton2Click);
    connect(SpBtClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(CB_Group, &QCheckBox::clicked, this, &TFrm_XT_WarnList1::CB_GroupClick);
    connect(Refresh1, &QAction::triggered, this, &TFrm_XT_WarnList1::Refresh1Click);
    connect(N2, &QAction::triggered, this, &TFrm_XT_WarnList1::N2Click);
    connect(N3, &QAction::triggered, this, &TFrm_XT_WarnList1::N3Click);
    connect(N7, &QAction::triggered, this, &TFrm_XT_WarnList1::N7Click);
    connect(N5, &QAction::triggered, this, &TFrm_XT_WarnList1::N5Click);
    connect(cxGrid1, &DataGrid::rowDoubleClicked, this, [this](int) { cxGDBTV_MDblClick(); });
    connect(cxGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        updateCommandStates();
        PopupMenu1->popup(cxGrid1->viewport()->mapToGlobal(pos));
    });
    resize(1000, 640);
}

TFrm_XT_WarnList1::~TFrm_XT_WarnList1()
{
    cxGrid1->setTable(nullptr);
}

void TFrm_XT_WarnList1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrm_XT_WarnList1::applyKindSettings()
{
    const ReminderKindInfo &k = ReminderKindOf(ReminderKind);
    setWindowTitle(k.caption);
    LB_Caption->setText(k.caption);
    const QDate today = QDate::currentDate();
    DateT = today.toString(ProcessDateFormat);
    DateE = today.addDays(CfgYgsrDay).toString(ProcessDateFormat);

    N7->setVisible(hasChargeCommand(ReminderKind));
    N7->setText(ReminderKind == 2 || ReminderKind == 6 ? QStringLiteral("付款开单") : QStringLiteral("收款开单"));
    GridOptions o = cxGrid1->options();
    if (ReminderKind == 3 || ReminderKind == 7) {
        o.footer = false;
        o.groupFooters = GroupFooterMode::Hidden;
    } else if (ReminderKind == 4) {
        o.footer = false;
        N2->setVisible(false);
        N3->setVisible(false);
        CB_Group->setVisible(false);
    }
    cxGrid1->setOptions(o);
    updateCommandStates();
}

void TFrm_XT_WarnList1::updateCommandStates()
{
    const bool chargeReady = bool(ReminderEditorOf(ReminderEditor::Charge));
    N7->setEnabled(chargeReady);
    N7->setToolTip(chargeReady ? QString() : CommandMissingTip);
}

void TFrm_XT_WarnList1::FormShow()
{
    applyKindSettings();
    if (Session().MainClientWidth > 0 && Session().MainClientHeight > 0)
        SizeFormToMain(this);
    StartReminderLayout();
}

void TFrm_XT_WarnList1::StartReminderLayout()
{
    ++m_busy;
    const QString layout = ReminderKindOf(ReminderKind).layoutName;
    auto client = std::make_shared<HttpClient>(NHP_Master1);
    const QPointer<TFrm_XT_WarnList1> self(this);
    WorkerOptions o;
    o.waitText = Session().WaitGridCfgText;
    o.onBusy = [self](bool busy) {
        if (!self)
            return;
        self->cxGrid1->setUpdatesEnabled(!busy);
        if (busy)
            return;
        if (self->FDM_Master1.recordCount() > 0)
            self->cxGrid1->focusFirstRow();
        --self->m_busy;
        QTimer::singleShot(0, self, [self] {
            if (self)
                self->StartReminderLoad();
        });
    };
    RunWorker(this, o, [self, layout, client](WorkerContext &ctx) {
        std::vector<GridLayoutRow> rows = LoadGridCfg(layout, true, *client).rows;
        ctx.sync([&] {
            if (self)
                self->BuildReminderGrid(rows);
        });
    });
}

bool TFrm_XT_WarnList1::LoadReminderRows(MemTable &table, HttpClient &client, int kind, const QString &condition)
{
    const ReminderKindInfo &k = ReminderKindOf(kind);
    return SrvReport(table, client, 0, k.reportFlag, 0, QString(), QString(), condition, QString(), QString(), k.sort);
}

void TFrm_XT_WarnList1::StartReminderLoad()
{
    ++m_busy;
    const int kind = ReminderKind;
    const QString condition = ReminderCondition(kind, QDate::fromString(DateT, ProcessDateFormat));
    auto client = std::make_shared<HttpClient>(NHP_Master1);
    const QPointer<TFrm_XT_WarnList1> self(this);
    WorkerOptions o;
    o.waitText = Session().WaitLoadingText;
    o.onBusy = [self](bool busy) {
        if (!self || busy)
            return;
        if (self->FDM_Master1.recordCount() > 0)
            self->cxGrid1->focusFirstRow();
        --self->m_busy;
        Q_EMIT self->rowsLoaded();
    };
    RunWorker(this, o, [self, kind, condition, client](WorkerContext &ctx) {
        MemTable rows;
        LoadReminderRows(rows, *client, kind, condition);
        ctx.sync([&] {
            if (!self)
                return;
            self->FDM_Master1 = std::move(rows);
            self->cxGrid1->clearSortOrder();
            self->cxGrid1->expandAll();
        });
    });
}

void TFrm_XT_WarnList1::BuildReminderGrid(const std::vector<GridLayoutRow> &rows)
{
    FDM_Master1.close();
    GridBuildOptions b = LayoutBuildOptions();
    b.grouping = ReminderKind != 4 && CB_Group->isChecked();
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
    cxGrid1->setDefinition(def);
    const int kind = ReminderKind;
    cxGrid1->setCellStyleHook([kind](int, const QString &field, const QVariant &value) {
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
    ExportGridToFile(this, cxGrid1);
}

void TFrm_XT_WarnList1::cxGDBTV_MDblClick()
{
    if (FDM_Master1.recordCount() == 0 || cxGrid1->focusedRow() < 0)
        return;
    const std::optional<EditorOfKind> e = editorOfKind(ReminderKind);
    if (!e)
        return;
    SetFieldsReadOnly(FDM_Master1, false);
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
    if (e->editor != ReminderEditor::Contract) {
        r.pactId = focusedInt(cxGrid1, "pactid");
        r.openContext = 1;
        r.billType = ReminderKind == 2 || ReminderKind == 6 ? 1 : 0;
    }
    open(r);
}

void TFrm_XT_WarnList1::handBackTo(ReminderEditorRequest &r)
{
    const int row = cxGrid1->focusedRow();
    r.focusedRecord = FocusedRowCopy(FDM_Master1, row);
    r.onSaved = [self = QPointer<TFrm_XT_WarnList1>(this), row](const MemTable &saved) {
        if (self)
            ApplySavedReminderRow(self->FDM_Master1, row, saved);
    };
}

MemTable TFrm_XT_WarnList1::FocusedRowCopy(const MemTable &rows, int row)
{
    MemTable one;
    one.copyStructureFrom(rows);
    one.open();
    if (row >= 0 && row < rows.recordCount()) {
        one.appendRowFrom(rows, row);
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
    rows.copyRowFrom(row, saved, 0);
    return true;
}

void TFrm_XT_WarnList1::N7Click()
{
    if (!hasChargeCommand(ReminderKind) || FDM_Master1.recordCount() == 0 || cxGrid1->focusedRow() < 0)
        return;
    SetFieldsReadOnly(FDM_Master1, false);
    const bool paying = ReminderKind == 2 || ReminderKind == 6;
    if (!HasRight(paying ? QStringLiteral("0101703") : QStringLiteral("0101503"))) {
        ShowMsg(RightDenialText(kEditorMenuPath + (paying ? QStringLiteral("付款单") : QStringLiteral("收款单")),
                                QStringLiteral("新增")));
        return;
    }
    const ReminderEditorOpener open = ReminderEditorOf(ReminderEditor::Charge);
    if (!open) {
        ShowMsg(QStringLiteral("【") + N7->text() + u'】' + CommandMissingTip + u'！');
        return;
    }
    ReminderEditorRequest r;
    r.owner = this;
    handBackTo(r);
    r.isModify = 0;
    r.hideSaveNew = true;
    r.pactId = focusedInt(cxGrid1, "pactid");
    r.billType = paying ? 1 : 0;
    if (ReminderKind == 1 || ReminderKind == 2) {
        r.linkInvoiceId = focusedInt(cxGrid1, "pactinvoiceid");
        r.linkProjectId = 0;
        r.openContext = 3;
    } else {
        r.linkInvoiceId = 0;
        r.linkProjectId = focusedInt(cxGrid1, "pactprojectid");
        r.openContext = 4;
    }
    open(r);
}

void TFrm_XT_WarnList1::Refresh1Click()
{
    if (!isBusy())
        StartReminderLoad();
}

void TFrm_XT_WarnList1::N2Click()
{
    cxGrid1->collapseAll();
}

void TFrm_XT_WarnList1::N3Click()
{
    cxGrid1->expandAll();
}

void TFrm_XT_WarnList1::N5Click()
{
    if (isBusy())
        return;
    if (columnConfigOpener()(ReminderKindOf(ReminderKind).layoutName))
        StartReminderLayout();
}

void TFrm_XT_WarnList1::CB_GroupClick()
{
    if (!isBusy())
        StartReminderLayout();
}
