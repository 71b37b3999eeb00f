#pragma once
// 合同发货明细统计: the product lines of shipments with their shipment ("b")
// and contract ("a"), filtered on the line ("c") as well.
#include "statistics/stat_window.h"

const stats::StatDescriptor &PactTJ9Descriptor();

// Rules 1 to 5 of the statistics grids, then the shipment's own: a non-zero
// by_d_qty blue and bold, a non-zero by_d_amt white and bold on
// HighlightColor1, zero quantities, amounts, rates and totals grey.
std::optional<CellStyle> ShipmentCellStyle(const QString &field, const QString &value);

class TFrm_AA_PactTJ9 : public stats::StatWindow {
    Q_OBJECT
public:
    explicit TFrm_AA_PactTJ9(QWidget *owner = nullptr);

protected:
    GridDefinition BuildDefinition(const std::vector<GridLayoutRow> &rows) override;
};
