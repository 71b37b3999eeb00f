#include "statistics/pact_tj7.h"

#include "core/datamodule.h"
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/grid_helpers.h"
#include "core/grid_layout.h"
#include "core/messages.h"
#include "core/rights.h"
#include "core/worker_road.h"
#include "forms/form_builders.h"
#include "forms/form_style.h"
#include "listtools/grid_column_config.h"
#include "platform/grid/data_grid.h"
#include "statistics/stat_layout.h"
#include "statistics/stat_painter.h"
#include "statistics/tj7_rules.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>


TFrm_AA_PactTJ7::TFrm_AA_PactTJ7(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Frm_AA_PactTJ7"));
    setWindowTitle(QStringLiteral("合同明细"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    forms::styleFlatDialog(this);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    QHBoxLayout *h = forms::addFlatDialogBar(this, v);
    QWidget *bar = h->parentWidget();
    bar->setFixedHeight(50);
    CB_Group = new QCheckBox(QStringLiteral("分组小计"), bar);
    CB_Group->setObjectName(QStringLiteral("CB_Group"));
    CB_Group->setChecked(true);
    h->addWidget(CB_Group);
    h->addStretch(1);
    SpeedButton2 = new QPushButton(forms::icon(QStringLiteral("export")), QStringLiteral("导出"), bar);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    h->addWidget(SpeedButton2);
    SpBtClose = new QPushButton(forms::icon(QStringLiteral("close")), QStringLiteral("退出"), bar);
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
    o.showBandHeaders = false;
    o.autoRowHeight = true;
    o.editable = false;
    cxGrid1->setOptions(o);
    ApplyBandedGridStyles(cxGrid1);
    cxGrid1->setTable(&FDM_Master1);
    cxGrid1->setToolTip(QStringLiteral("单击右键更多操作......"));
    cxGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    v->addWidget(cxGrid1, 1);

    PopupMenu1 = new QMenu(this);
    Refresh1 = PopupMenu1->addAction(forms::icon(QStringLiteral("refresh")), QStringLiteral("刷新"));
    Refresh1->setShortcut(QKeySequence(Qt::Key_F5));
    Refresh1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(Refresh1);
    PopupMenu1->addSeparator();
    N2 = PopupMenu1->addAction(QStringLiteral("收拢"));
    N3 = PopupMenu1->addAction(QStringLiteral("展开"));
    PopupMenu1->addSeparator();
    N5 = PopupMenu1->addAction(QStringLiteral("表格列配置"));

    connect(SpeedButton2, &QPushButton::clicked, this, &TFrm_AA_PactTJ7::SpeedButton2Click);
    connect(SpBtClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(CB_Group, &QCheckBox::clicked, this, [this] {
        if (!isBusy())
            StartLayoutLoad();
    });
    connect(Refresh1, &QAction::triggered, this, [this] {
        if (!isBusy())
            StartQuery();
    });
    connect(N2, &QAction::triggered, cxGrid1, &DataGrid::collapseAll);
    connect(N3, &QAction::triggered, cxGrid1, &DataGrid::expandAll);
    connect(N5, &QAction::triggered, this, [this] {
        if (!isBusy() && OpenGridColumnConfig(LayoutName))
            StartLayoutLoad();
    });
    connect(cxGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(cxGrid1->viewport()->mapToGlobal(pos)); });
    connect(this, &QDialog::finished, this, [this] { FDM_Master1.close(); });
    resize(1000, 640);
}

TFrm_AA_PactTJ7::~TFrm_AA_PactTJ7()
{
    cxGrid1->setTable(nullptr);
}

void TFrm_AA_PactTJ7::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrm_AA_PactTJ7::FormShow()
{
    const auto mode = DetailModeOf(DetailMode);
    setWindowTitle(mode ? mode->caption : QStringLiteral("合同明细"));
    LayoutName = mode ? mode->layoutName : QString();
    if (Session().MainClientWidth > 0 && Session().MainClientHeight > 0) {
        SizeFormToMain(this);
        // placed for its design size on show: centre the new size on the opener
        if (const QWidget *over = parentWidget() ? parentWidget()->window() : nullptr)
            move(over->geometry().center() - QPoint(width() / 2, height() / 2));
    }
    StartLayoutLoad();
}

void TFrm_AA_PactTJ7::StartLayoutLoad()
{
    ++m_busy;
    const QString layout = LayoutName;
    auto client = std::make_shared<HttpClient>(NHP_Master1);
    const QPointer<TFrm_AA_PactTJ7> self(this);
    WorkerOptions o;
    o.waitText = Session().WaitGridCfgText;
    o.onBusy = [self](bool busy) {
        if (!self || busy)
            return;
        // after a failed layout load the query still runs; busy all along
        QTimer::singleShot(0, self, [self] {
            if (!self)
                return;
            self->StartQuery();
            --self->m_busy;
        });
    };
    RunWorker(this, o, [self, layout, client](WorkerContext &ctx) {
        std::vector<GridLayoutRow> rows = LoadGridCfg(layout, true, *client).rows;
        ctx.sync([&] {
            if (self)
                self->ApplyGridLayout(rows);
        });
    });
}

void TFrm_AA_PactTJ7::ApplyGridLayout(const std::vector<GridLayoutRow> &rows)
{
    FDM_Master1.close();
    GridBuildOptions b = LayoutBuildOptions();
    b.bands = GridBuildOptions::Bands::ThreeBands;
    b.grouping = CB_Group->isChecked();
    const QList<QIcon> source = Clt_DM1 ? Clt_DM1->cxImgs_BillSource : QList<QIcon>();
    const QList<QIcon> status = Clt_DM1 ? Clt_DM1->cxImgs_PactStatus : QList<QIcon>();
    b.imageItems = [source, status](const QString &field) {
        // the drill-down shows the contract's own source only
        if (field.compare(u"by_d_billsource", Qt::CaseInsensitive) == 0)
            return std::vector<ImageComboItem>();
        return stats::StatImageItems(field, source, status);
    };
    QStringList fields;
    for (const GridLayoutRow &r : rows)
        fields << r.s_truecolname;
    const QStringList groups = DetailGroupFields(DetailMode, GroupKind, fields);
    b.groupField = groups.value(0);
    GridDefinition def = buildGridDefinition(rows, b);
    def.groupColumns.clear();
    if (b.grouping) {
        for (const QString &g : groups) {
            for (size_t c = 0; c < def.columns.size(); ++c) {
                if (def.columns[c].field.compare(g, Qt::CaseInsensitive) == 0) {
                    def.groupColumns.push_back(int(c));
                    break;
                }
            }
        }
    }
    cxGrid1->setDefinition(def);
    cxGrid1->setCellStyleHook([](int, const QString &field, const QVariant &value) {
        return stats::ContractDetailCellStyle(field, GridModel::valueText(value));
    });
    Q_EMIT layoutBuilt();
}

void TFrm_AA_PactTJ7::StartQuery()
{
    ++m_busy;
    ReportRequest r;
    r.reportflag = 0;
    r.condition1 = DetailCondition;
    r.sort = QStringLiteral("a.tablecode asc");
    auto client = std::make_shared<HttpClient>(NHP_Master1);
    const QPointer<TFrm_AA_PactTJ7> self(this);
    WorkerOptions o;
    o.waitText = Session().WaitLoadingText;
    o.onBusy = [self](bool busy) {
        if (!self)
            return;
        self->cxGrid1->setUpdatesEnabled(!busy);
        if (busy)
            return;
        if (self->FDM_Master1.recordCount() > 0)
            FocusFirstBandedGridRow(self->cxGrid1);
        --self->m_busy;
        Q_EMIT self->queryFinished();
    };
    RunWorker(this, o, [self, r, client](WorkerContext &ctx) {
        MemTable rows;
        SrvReport(r, rows, *client);
        ctx.sync([&] {
            if (!self)
                return;
            self->FDM_Master1 = std::move(rows);
            ClearBandedGridSortOrder(self->cxGrid1);
            self->cxGrid1->expandAll();
        });
    });
}

void TFrm_AA_PactTJ7::SpeedButton2Click()
{
    const auto mode = DetailModeOf(DetailMode);
    if (!mode || !HasRight(mode->exportRight)) {
        ShowMsg(DetailExportDenial(DetailMode));
        return;
    }
    ExportBandedGridToFile(this, cxGrid1);
}

void OpenPactDrillDown(QWidget *owner, const MemTable &result, int row, int detailMode, int statType,
                       const QString &lastWhere)
{
    if (!result.isOpen() || result.isEmpty() || row < 0 || row >= result.recordCount())
        return;
    const int idCol = result.findColumn(u"by_t_id");
    const qint64 id = idCol < 0 ? 0 : result.intValue(row, idCol);
    const auto condition = MakeDetailCondition(lastWhere, statType, id);
    if (!condition)
        return;
    auto *w = new TFrm_AA_PactTJ7(owner);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->DetailMode = detailMode;
    w->DetailCondition = *condition;
    w->GroupKind = statType;
    w->exec();
    delete w;
}
