#pragma once
// 应收款汇总统计 / 应付款汇总统计: the contracts of one side summed by
// salesman, department, contract type or item, as a plain table and four
// charts; a double click opens the contracts of a row.
#include "statistics/stat_descriptor.h"
#include "statistics/stat_window.h"

class PactChartPages;
class QTabWidget;

// The filter rows of the summary windows: the contract rows without the
// record's date, with 收付类型 fixed on the mode's side (sideIndex by mode)
// and 质保到期已提醒 applied from its list alone.
std::vector<stats::FilterRow> SummaryFilterRows(const std::vector<int> &sideIndex);
// The four statistic types of the summaries; 业务部门统计 is selected at show.
std::vector<stats::StatType> SummaryStatTypes2();
// What the summary windows share beyond their descriptor: no grouping
// (分组小计, 收拢 and 展开 gone), no check boxes, and the fixed side: 收付类型
// can be neither unchecked nor changed.
void PrepareSummaryWindow(stats::StatWindow *w);

const stats::StatDescriptor &PactTJ5Descriptor();

class TFrm_AA_PactTJ5 : public stats::StatWindow {
    Q_OBJECT
public:
    explicit TFrm_AA_PactTJ5(QWidget *owner = nullptr);

    QTabWidget *PageControl2 = nullptr;
    PactChartPages *Charts = nullptr;

    void cxGDBTV_MDblClick();
    // The type's report flag, no sort.
    ReportRequest Report() const override;

protected:
    std::function<void(MemTable &rows)> ResultStep() override;
    void AfterQuery() override;
    GridDefinition BuildDefinition(const std::vector<GridLayoutRow> &rows) override;
};
