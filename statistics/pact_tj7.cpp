/*
 * Lists the contracts behind one summary row in a modal window. OpenPactDrillDown turns the
 * clicked row into a condition, sets the public fields and runs the dialog. FormShow derives the
 * layout name from DetailMode and starts the layout load; its worker hands the rows to
 * ApplyGridLayout, and StartQuery follows to fill m_FDM_Master1, the table the grid reads.
 * Changing the grouping or the column setup goes through the whole chain again, while a refresh
 * repeats only the query.
 */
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
#include "forms/list_grid_options.h"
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

TFrm_AA_PactTJ7::TFrm_AA_PactTJ7(QWidget *owner) : forms::FormWindow(owner)
{
    // sized to the main window on the first show, with no least size of its own
    leastSize = {};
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
    m_CB_Group = new QCheckBox(QStringLiteral("分组小计"), bar);
    m_CB_Group->setObjectName(QStringLiteral("CB_Group"));
    m_CB_Group->setChecked(true);
    h->addWidget(m_CB_Group);
    h->addStretch(1);
    m_SpeedButton2 = new QPushButton(forms::icon(QStringLiteral("export")), QStringLiteral("导出"), bar);
    m_SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    h->addWidget(m_SpeedButton2);
    m_SpBtClose = new QPushButton(forms::icon(QStringLiteral("close")), QStringLiteral("退出"), bar);
    m_SpBtClose->setObjectName(QStringLiteral("SpBtClose"));
    h->addWidget(m_SpBtClose);

    m_cxGrid1 = new DataGrid(this);
    m_cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    GridOptions o = forms::listGridOptions();
    o.showBandHeaders = false;
    m_cxGrid1->setOptions(o);
    ApplyBandedGridStyles(m_cxGrid1);
    // The grid keeps a pointer to this member, so new answers are moved into the same object and
    // the destructor has to detach it.
    m_cxGrid1->setTable(&m_FDM_Master1);
    m_cxGrid1->setToolTip(QStringLiteral("单击右键更多操作......"));
    m_cxGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    v->addWidget(m_cxGrid1, 1);

    m_PopupMenu1 = new QMenu(this);
    m_Refresh1 = m_PopupMenu1->addAction(forms::icon(QStringLiteral("refresh")), QStringLiteral("刷新"));
    m_Refresh1->setShortcut(QKeySequence(Qt::Key_F5));
    // This context works through the widgets an action belongs to. Adding the action to the window
    // as well lets F5 work while the popup menu is closed.
    m_Refresh1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(m_Refresh1);
    m_PopupMenu1->addSeparator();
    m_N2 = m_PopupMenu1->addAction(QStringLiteral("收拢"));
    m_N3 = m_PopupMenu1->addAction(QStringLiteral("展开"));
    m_PopupMenu1->addSeparator();
    m_N5 = m_PopupMenu1->addAction(QStringLiteral("表格列配置"));

    connect(m_SpeedButton2, &QPushButton::clicked, this, &TFrm_AA_PactTJ7::SpeedButton2Click);
    connect(m_SpBtClose, &QPushButton::clicked, this, &QDialog::reject);
    // Grouping is part of the grid definition, so a change needs a new layout build. The clicked
    // signal comes from the user's click and not from setChecked, so the preset in this
    // constructor starts nothing.
    connect(m_CB_Group, &QCheckBox::clicked, this, [this] {
        if (!isBusy())
            StartLayoutLoad();
    });
    connect(m_Refresh1, &QAction::triggered, this, [this] {
        if (!isBusy())
            StartQuery();
    });
    connect(m_N2, &QAction::triggered, m_cxGrid1, &DataGrid::collapseAll);
    connect(m_N3, &QAction::triggered, m_cxGrid1, &DataGrid::expandAll);
    connect(m_N5, &QAction::triggered, this, [this] {
        // The busy test comes first, so the configuration dialog does not open during a load; the
        // layout is read again only if that dialog reports true.
        if (!isBusy() && OpenGridColumnConfig(LayoutName))
            StartLayoutLoad();
    });
    connect(m_cxGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_PopupMenu1->popup(m_cxGrid1->viewport()->mapToGlobal(pos)); });
    resize(1000, 640);
}

TFrm_AA_PactTJ7::~TFrm_AA_PactTJ7()
{
    // Members are destroyed before the QWidget base deletes its child widgets, so without this the
    // grid would outlive the table it points to.
    m_cxGrid1->setTable(nullptr);
}

void TFrm_AA_PactTJ7::FormClose()
{
    m_FDM_Master1.close();
}

void TFrm_AA_PactTJ7::FormShow()
{
    // An unknown DetailMode yields no entry; the window then keeps the general caption and an
    // empty layout name.
    const auto mode = DetailModeOf(DetailMode);
    setWindowTitle(mode ? mode->caption : QStringLiteral("合同明细"));
    LayoutName = mode ? mode->layoutName : QString();
    // sized to the main window by the base
    if (Session().MainClientWidth > 0 && Session().MainClientHeight > 0) {
        // placed for its design size on show: centre the new size on the opener
        if (const QWidget *over = parentWidget() ? parentWidget()->window() : nullptr)
            move(over->geometry().center() - QPoint(width() / 2, height() / 2));
    }
    StartLayoutLoad();
}

void TFrm_AA_PactTJ7::StartLayoutLoad()
{
    // busy from the layout through the query it starts
    auto hold = std::make_shared<WorkerOptions>();
    // Sets hold->onBusy, which is called below to end the busy state. No worker is started with
    // these options; they only span the gap between the layout load and the query.
    countBusy(*hold);
    const QString layout = LayoutName;
    auto client = std::make_shared<HttpClient>(NHP_Master1);
    // Turns null when the window is destroyed, so each callback that may run later tests it before
    // using the window.
    const QPointer<TFrm_AA_PactTJ7> self(this);
    WorkerOptions o;
    o.waitText = Session().WaitGridCfgText;
    o.onBusy = [self, hold](bool busy) {
        if (!self || busy)
            return;
        // after a failed layout load the query still runs; busy all along
        QTimer::singleShot(0, self, [self, hold] {
            if (!self)
                return;
            // The query is started before the hold is released. In the reverse order the window
            // could count as idle for a moment and accept a click that starts a second load.
            self->StartQuery();
            hold->onBusy(false);
        });
    };
    RunWorker(this, o, [self, layout, client](WorkerContext &ctx) {
        // Runs on the worker with a copy of the client; the grid is touched only inside sync,
        // after self has been tested.
        std::vector<GridLayoutRow> rows = LoadGridCfg(layout, true, *client).rows;
        ctx.sync([&] {
            if (self)
                self->ApplyGridLayout(rows);
        });
    });
}

void TFrm_AA_PactTJ7::ApplyGridLayout(const std::vector<GridLayoutRow> &rows)
{
    // Closed first, so rows of the previous answer are not shown under the new columns.
    m_FDM_Master1.close();
    GridBuildOptions b = LayoutBuildOptions();
    b.bands = GridBuildOptions::Bands::ThreeBands;
    b.grouping = m_CB_Group->isChecked();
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
    // value(0) gives an empty string when there is no group field, where at(0) would be out of
    // range.
    b.groupField = groups.value(0);
    GridDefinition def = buildGridDefinition(rows, b);
    // Replaces the builder's grouping with the levels in the order of groups, not of the columns.
    // If the first group field is column 5 and the second is column 2, the result is {5, 2}. A
    // field without a column is skipped, and the first match wins.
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
    m_cxGrid1->setDefinition(def);
    m_cxGrid1->setCellStyleHook([](int, const QString &field, const QVariant &value) {
        return stats::ContractDetailCellStyle(field, GridModel::valueText(value));
    });
    Q_EMIT layoutBuilt();
}

void TFrm_AA_PactTJ7::StartQuery()
{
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
        // Painting stops for the length of the query and resumes when busy turns false, so the
        // exchange of rows and the expanding appear in one step.
        self->m_cxGrid1->setUpdatesEnabled(!busy);
        if (busy)
            return;
        if (self->m_FDM_Master1.recordCount() > 0)
            FocusFirstBandedGridRow(self->m_cxGrid1);
        Q_EMIT self->queryFinished();
    };
    countBusy(o);
    RunWorker(this, o, [self, r, client](WorkerContext &ctx) {
        // The answer is collected in a local table and moved over inside sync, so the grid does
        // not read a half-filled table.
        MemTable rows;
        SrvReport(r, rows, *client);
        ctx.sync([&] {
            if (!self)
                return;
            self->m_FDM_Master1 = std::move(rows);
            // Removes a sort order left on the columns, so that the rows appear in the order the
            // request asked for.
            ClearBandedGridSortOrder(self->m_cxGrid1);
            self->m_cxGrid1->expandAll();
        });
    });
}

void TFrm_AA_PactTJ7::SpeedButton2Click()
{
    const auto mode = DetailModeOf(DetailMode);
    // An unknown mode is refused like a missing right, and the test before || keeps the null entry
    // from being read.
    if (!mode || !HasRight(mode->exportRight)) {
        ShowMsg(DetailExportDenial(DetailMode));
        return;
    }
    ExportBandedGridToFile(this, m_cxGrid1);
}

void OpenPactDrillDown(QWidget *owner, const MemTable &result, int row, int detailMode, int statType,
                       const QString &lastWhere)
{
    // With 5 records, rows 0 to 4 pass; -1 (no focused row) and 5 end here.
    if (!result.isOpen() || result.isEmpty() || row < 0 || row >= result.recordCount())
        return;
    const int idCol = result.findColumn(u"by_t_id");
    // An answer without by_t_id gives id 0; MakeDetailCondition decides whether that still makes a
    // condition, and without one no window opens.
    const qint64 id = idCol < 0 ? 0 : result.intValue(row, idCol);
    const auto condition = MakeDetailCondition(lastWhere, statType, id);
    if (!condition)
        return;
    auto *w = new TFrm_AA_PactTJ7(owner);
    // The window is deleted below once exec returns; deleting itself on close as well would free
    // it twice.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    // These fields must be set before exec, because FormShow and the load it starts read them.
    w->DetailMode = detailMode;
    w->DetailCondition = *condition;
    w->GroupKind = statType;
    w->exec();
    delete w;
}
