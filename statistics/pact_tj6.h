#pragma once
// The node summaries (执行节点, 回款节点, 执行异常 × 应收/应付): the summary rows
// in a fixed band "合同汇总" and, beside it, one band per node built from
// the answer's pivot fields; a double click opens the contracts of a row.
#include "statistics/stat_window.h"

#include <memory>

const stats::StatDescriptor &PactTJ6Descriptor();

class TFrm_AA_PactTJ6 : public stats::StatWindow {
    Q_OBJECT
public:
    explicit TFrm_AA_PactTJ6(QWidget *owner = nullptr);

    void cxGDBTV_MDblClick();
    // The type's report flag, no sort.
    ReportRequest Report() const override;
    void BuildPivotBands();

protected:
    std::function<void(MemTable &rows)> ResultStep() override;
    void AfterQuery() override;
    GridDefinition BuildDefinition(const std::vector<GridLayoutRow> &rows) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    GridDefinition m_fixed;     // the "合同汇总" band of the last layout build
    bool m_unfixed = false;     // the band scrolls: the grid was too narrow for it
    // every row of the layout, measure rows included, loaded with the answer
    std::shared_ptr<std::vector<GridLayoutRow>> m_pivotRows;
};
