/*
 * Shows a summary grid whose node columns depend on the fields the answer brings. BuildDefinition
 * makes the fixed band from the layout and keeps it in m_fixed. The function from ResultStep then
 * computes the rates on the worker and fills m_pivotRows, and AfterQuery calls BuildPivotBands to
 * join the two with the answer's field names. A resize repeats that last step when the fixed band
 * has to start or stop scrolling.
 */
#include "statistics/pact_tj6.h"

#include "core/datamodule.h"
#include "core/globals.h"
#include "core/grid_helpers.h"
#include "core/grid_layout.h"
#include "platform/grid/data_grid.h"
#include "statistics/pact_tj5.h"
#include "statistics/pact_tj7.h"
#include "statistics/tj5_rules.h"
#include "statistics/tj6_pivot.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QTreeWidget>

using namespace stats;


const StatDescriptor &PactTJ6Descriptor()
{
    static const StatDescriptor d = [] {
        StatDescriptor d;
        d.className = QStringLiteral("TFrm_AA_PactTJ6");
        std::vector<int> sides;
        for (int m = 0; m < 6; ++m) {
            const Tj6ModeInfo i = Tj6Mode(m);
            d.modes.push_back({i.caption, i.layoutName, i.exportRight, i.caption});
            // Pushed in step with d.modes, because SummaryFilterRows reads the side by mode: entry
            // 3 here belongs to mode 3.
            sides.push_back(i.balanceIndex);
        }
        d.types = SummaryStatTypes2();
        // An index into d.types counted from 0, so the second type is selected at show.
        d.initialType = 1;
        d.filters = SummaryFilterRows(sides);
        d.reportFlag = 30;
        d.builder = BuilderVariant::Pivot;
        d.labelLayout = QStringLiteral("合同目录主项");
        d.painter = [](const QString &field, const QString &value, int) { return SummaryCellStyle(field, value); };
        return d;
    }();
    return d;
}

TFrm_AA_PactTJ6::TFrm_AA_PactTJ6(QWidget *owner)
    : StatWindow(PactTJ6Descriptor(), Session().PactTJ6Kind, owner), m_pivotRows(std::make_shared<std::vector<GridLayoutRow>>())
{
    setObjectName(QStringLiteral("Frm_AA_PactTJ6"));
    PrepareSummaryWindow(this);
    GridOptions o = cxGrid1->options();
    o.showBandHeaders = true;
    cxGrid1->setOptions(o);

    // every way to query rebuilds the layout first, so the node bands always
    // belong to the answer on screen
    disconnect(SpeedButton28, &QPushButton::clicked, this, nullptr);
    connect(SpeedButton28, &QPushButton::clicked, this, &StatWindow::StartLayoutLoad);
    // Drops the connections from this signal to the window before adding the new one; otherwise
    // one refresh would start both the old handler and the layout load.
    disconnect(Refresh1, &QAction::triggered, this, nullptr);
    connect(Refresh1, &QAction::triggered, this, &StatWindow::StartLayoutLoad);
    for (QTreeWidget *t : {TreeView1, TreeView2}) {
        // A tree pointer may be null, and connecting to it would fail.
        if (!t)
            continue;
        disconnect(t, &QTreeWidget::itemClicked, this, nullptr);
        connect(t, &QTreeWidget::itemClicked, this, [this, t] {
            if (!t->selectedItems().isEmpty())
                StartLayoutLoad();
        });
    }
    connect(cxGrid1, &DataGrid::rowDoubleClicked, this, [this](int) { cxGDBTV_MDblClick(); });
}

ReportRequest TFrm_AA_PactTJ6::Report() const
{
    ReportRequest r = StatWindow::Report();
    // ItemIndex can be negative when no type is selected; it is raised to 0 so that the flag is
    // taken from the first type.
    r.reportflag = Tj6ReportFlag(StatKind, qMax(0, ItemIndex()));
    r.sort.clear();
    return r;
}

std::function<void(MemTable &)> TFrm_AA_PactTJ6::ResultStep()
{
    // the measure rows are read with the answer, on the same worker
    auto store = m_pivotRows;
    // Layout name and client are copied on the calling thread, and the rows are reached through
    // the shared pointer, so the returned function does not touch the window while it runs on the
    // worker.
    const QString layout = LayoutName;
    HttpClient client = Clt_DM1 ? Clt_DM1->NHP_GridCfg : NHP_Master1;
    return [store, layout, client](MemTable &rows) mutable {
        CalcSummaryRates(rows);
        *store = LoadGridCfg(layout, false, client).rows;
    };
}

GridDefinition TFrm_AA_PactTJ6::BuildDefinition(const std::vector<GridLayoutRow> &rows)
{
    const int type = ItemIndex();
    SummaryGridOptions o;
    // A negative type has no entry in the types list, so it gives an empty caption instead of an
    // index out of range.
    o.groupCaption = SummaryGroupCaption(type >= 0 ? descriptor().types[size_t(type)].text.at(StatKind) : QString());
    o.fixedBand = true;
    o.bandCaption = QStringLiteral("合同汇总");
    if (Clt_DM1)
        o.bandStyle = CellStyleOf(Clt_DM1->Style_Background_Band1);
    o.displayFormat = [](const GridLayoutRow &r) { return GetGridCfgDisplayFormat(r); };
    m_fixed = SummaryGridDefinition(rows, o);
    return m_fixed;
}

void TFrm_AA_PactTJ6::BuildPivotBands()
{
    // Starts from a copy of the fixed band each time, so a second call replaces the node bands of
    // the first instead of adding to them.
    GridDefinition def = m_fixed;
    def.banded = true;
    QStringList fields;
    if (FDM_Master1.isOpen()) {
        for (const ColumnDef &c : FDM_Master1.columns())
            fields << c.name;
    }
    PivotBuildOptions o;
    o.categoryCaption = Tj6Mode(StatKind).categoryCaption;
    if (Clt_DM1) {
        o.categoryStyle = CellStyleOf(Clt_DM1->Style_Background_Band2);
        o.nodeStyle = CellStyleOf(Clt_DM1->Style_Background_Band3);
    }
    o.displayFormat = [](const GridLayoutRow &r) { return GetGridCfgDisplayFormat(r); };
    ::BuildPivotBands(def, fields, *m_pivotRows, o);
    const int indicator = cxGrid1->options().indicator ? cxGrid1->options().indicatorWidth : 0;
    // The indicator takes part of the viewport: 800 wide with an indicator of 20 leaves 780 for
    // the columns. The result is kept for resizeEvent to compare with.
    m_unfixed = KeepScrollRoom(def, cxGrid1->viewport()->width() - indicator);
    cxGrid1->setDefinition(def);
}

void TFrm_AA_PactTJ6::resizeEvent(QResizeEvent *event)
{
    StatWindow::resizeEvent(event);
    // While work is running the bands are left to AfterQuery; without an open answer or a built
    // layout there is nothing to lay out.
    if (busyCount() > 0 || !FDM_Master1.isOpen() || m_fixed.columns.empty())
        return;
    // The trial runs on a copy, so m_fixed stays as built. The full rebuild follows only if the
    // outcome differs from m_unfixed, which spares the grid a new definition on each step of a
    // drag.
    GridDefinition probe = m_fixed;
    const int indicator = cxGrid1->options().indicator ? cxGrid1->options().indicatorWidth : 0;
    if (KeepScrollRoom(probe, cxGrid1->viewport()->width() - indicator) != m_unfixed)
        BuildPivotBands();
}

void TFrm_AA_PactTJ6::AfterQuery()
{
    // Runs before the base's step, so that step finds the grid with its final columns.
    BuildPivotBands();
    StatWindow::AfterQuery();
}

void TFrm_AA_PactTJ6::cxGDBTV_MDblClick()
{
    OpenPactDrillDown(this, FDM_Master1, cxGrid1->focusedRow(), Tj6Mode(StatKind).detailMode, ItemIndex(),
                      WhereClause);
}
