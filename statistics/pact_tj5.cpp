/*
 * Builds the contract summary window on top of StatWindow: grouped totals in a grid, with pie, bar
 * and line charts on further tabs. The selected type (ItemIndex) determines the report flag and
 * the group caption, and StatKind the side. ResultStep adds the calculated rates to the rows,
 * AfterQuery feeds FDM_Master1 to the charts, and a double click opens the contracts behind a row.
 * SummaryFilterRows, SummaryStatTypes2 and PrepareSummaryWindow are free functions that take no
 * part of this class.
 */
#include "statistics/pact_tj5.h"

#include "core/globals.h"
#include "core/messages.h"
#include "core/rights.h"
#include "core/grid_helpers.h"
#include "core/pact_rates.h"
#include "platform/grid/data_grid.h"
#include "statistics/pact_tj7.h"
#include "statistics/stat_filter_pages.h"
#include "statistics/stat_filters.h"
#include "statistics/tj5_charts.h"
#include "statistics/tj5_rules.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <stdexcept>

using namespace stats;

// Takes the common contract filters and adjusts three of them by id. sideIndex gives the preset
// balance type per mode: with {1, 2}, mode 0 starts on entry 1 and mode 1 on entry 2. That row is
// disabled, so the side stays tied to the mode.
std::vector<FilterRow> SummaryFilterRows(const std::vector<int> &sideIndex)
{
    ContractFilterOptions o;
    o.balanceBySide = true;
    std::vector<FilterRow> rows = ContractFilterRows(o);
    for (FilterRow &r : rows) {
        if (r.id == u"signdate")
            r.checked = true;
        if (r.id == u"balancetype") {
            r.defaultIndex = sideIndex;
            r.enabled = false;
        }
        // applied from its list alone: "全部" adds nothing
        if (r.id == u"warrantyflag") {
            r.checked = true;
            r.enabled = false;
        }
    }
    return rows;
}

std::vector<StatType> SummaryStatTypes2()
{
    const QStringList texts = SummaryStatTypes();
    const QStringList fields = {QStringLiteral("by_salesman"), QStringLiteral("by_department"),
                                QStringLiteral("by_pacttype"), QStringLiteral("by_itemtype")};
    std::vector<StatType> out;
    // Texts and fields are matched by position, so SummaryStatTypes() must keep this order and
    // return no more than four texts.
    for (int i = 0; i < texts.size(); ++i)
        out.push_back({texts[i], fields[i]});
    return out;
}

// Call it after the StatWindow constructor, since it works on the finished grid and filter
// widgets.
void PrepareSummaryWindow(StatWindow *w)
{
    w->CB_Group->hide();
    w->N2->setVisible(false);
    w->N3->setVisible(false);
    // Changes a copy of the options and writes it back, so the other grid options keep their
    // values.
    GridOptions o = w->cxGrid1->options();
    o.checkBoxes = false;
    w->cxGrid1->setOptions(o);
    if (const FilterWidgets *side = w->Filters->widgets(QStringLiteral("balancetype"))) {
        if (side->combo)
            side->combo->setEnabled(false);
    }
}

const StatDescriptor &PactTJ5Descriptor()
{
    static const StatDescriptor d = [] {
        StatDescriptor d;
        d.className = QStringLiteral("TFrm_AA_PactTJ5");
        // Modes are added in the order 0, 1, so the index in d.modes equals the mode number given
        // to Tj5Mode.
        for (int m = 0; m < 2; ++m) {
            const Tj5ModeInfo i = Tj5Mode(m);
            d.modes.push_back({i.caption, i.layoutName, i.exportRight, i.caption});
        }
        d.types = SummaryStatTypes2();
        d.initialType = 1;
        d.filters = SummaryFilterRows({1, 2});
        d.reportFlag = 20;
        d.builder = BuilderVariant::Plain;
        d.labelLayout = QStringLiteral("合同目录主项");
        d.painter = [](const QString &field, const QString &value, int) { return SummaryCellStyle(field, value); };
        return d;
    }();
    return d;
}

TFrm_AA_PactTJ5::TFrm_AA_PactTJ5(QWidget *owner) : StatWindow(PactTJ5Descriptor(), Session().PactTJ5Kind, owner)
{
    setObjectName(QStringLiteral("Frm_AA_PactTJ5"));
    PrepareSummaryWindow(this);
    ApplyGridStyles(cxGrid1);

    // the grid moves onto the first of four pages
    auto *splitter = qobject_cast<QSplitter *>(cxGrid1->parentWidget());
    // The position must be read before addTab, which moves the grid out of the splitter;
    // afterwards indexOf would return -1.
    const int at = splitter ? splitter->indexOf(cxGrid1) : -1;
    PageControl2 = new QTabWidget(this);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    PageControl2->addTab(cxGrid1, QStringLiteral("数据统计表"));
    Charts = new PactChartPages(this);
    PageControl2->addTab(Charts->piePage(), QStringLiteral("扇形统计图"));
    PageControl2->addTab(Charts->barPage(), QStringLiteral("柱形统计图"));
    PageControl2->addTab(Charts->linePage(), QStringLiteral("曲线统计图"));
    if (splitter)
        splitter->insertWidget(at, PageControl2);

    // first-row focus only while the table page is in front
    disconnect(this, &forms::StatisticsWindow::queryFinished, this, nullptr);
    connect(this, &forms::StatisticsWindow::queryFinished, this, [this](bool) {
        // An empty result has no first row to focus.
        if (PageControl2->currentIndex() == 0 && FDM_Master1.recordCount() > 0)
            FocusFirstGridRow(cxGrid1);
    });
    connect(cxGrid1, &DataGrid::rowDoubleClicked, this, [this](int) { cxGDBTV_MDblClick(); });
    // a plain table: exported as one, named after its page "数据统计表"
    disconnect(SpeedButton2, &QPushButton::clicked, this, nullptr);
    connect(SpeedButton2, &QPushButton::clicked, this, [this] {
        const stats::StatMode &m = modeInfo();
        if (!HasRight(m.exportRight)) {
            ShowMsg(RightDenialText(QStringLiteral("基础数据->员工资料->") + m.exportModule, QStringLiteral("导出")));
            return;
        }
        // the grid is the page itself, so its caption is handed over
        ExportGridToFile(this, cxGrid1, PageControl2->tabText(PageControl2->indexOf(cxGrid1)));
    });
}

ReportRequest TFrm_AA_PactTJ5::Report() const
{
    ReportRequest r = StatWindow::Report();
    // Replaces the descriptor's fixed flag with one for the selected type. Without a selection
    // ItemIndex() can be negative, and qMax then falls back to type 0.
    r.reportflag = Tj5ReportFlag(qMax(0, ItemIndex()));
    r.sort.clear();
    return r;
}

std::function<void(MemTable &)> TFrm_AA_PactTJ5::ResultStep()
{
    // Captures nothing, so the step works on the rows it is given and does not depend on the
    // window.
    return [](MemTable &rows) { CalcSummaryRates(rows); };
}

void TFrm_AA_PactTJ5::AfterQuery()
{
    ClearGridSortOrder(cxGrid1);
    Charts->FillCharts(BuildPactChartData(FDM_Master1, StatKind));
}

GridDefinition TFrm_AA_PactTJ5::BuildDefinition(const std::vector<GridLayoutRow> &rows)
{
    const int type = ItemIndex();
    // Takes the type's text for the current side; with no type selected the caption is made from a
    // null string instead of indexing types with a negative number.
    const QString caption = SummaryGroupCaption(type >= 0 ? descriptor().types[size_t(type)].text.at(StatKind)
                                                          : QString());
    SummaryGridOptions o;
    o.groupCaption = caption;
    o.displayFormat = [](const GridLayoutRow &r) { return GetGridCfgDisplayFormat(r); };
    return SummaryGridDefinition(rows, o);
}

void TFrm_AA_PactTJ5::cxGDBTV_MDblClick()
{
    // The drill-down kinds follow the side: StatKind 0 becomes 6 and 1 becomes 7. Type and
    // WhereClause go along, so the detail window can apply the same grouping and filters.
    OpenPactDrillDown(this, FDM_Master1, cxGrid1->focusedRow(), StatKind + 6, ItemIndex(), WhereClause);
}
