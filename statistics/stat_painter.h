#pragma once
// The cell colours of the statistics grids, one pure function per window
// kind. Cells are chosen by the field of their column, so the rules follow
// the operator's layout; `value` is the cell's value as the grid compares it
// (a zero amount "0"). nullopt keeps the grid's own look; a later rule
// overrides the colour of an earlier one.
#include "platform/grid/grid_types.h"

#include <QColor>
#include <QString>
#include <optional>

namespace stats {

// Rules 1 to 5 of every statistics grid: side, state, sub-contract,
// attachments, amount. Applied onto `style`.
void ContractBaseRules(const QString &field, const QString &value, CellStyle &style);
// The closing rule: zero amounts, rates, totals and user numbers grey.
void ZeroGreyRule(const QString &field, const QString &value, CellStyle &style);

// 合同明细统计: base rules, the open receivable and payable amounts and
// rates highlighted, zeros grey.
std::optional<CellStyle> ContractDetailCellStyle(const QString &field, const QString &value);
// 收款单/付款单统计: base rules, a non-zero "by_d_amt" white bold on the
// side's highlight (mode 0 receiving, 1 paying), zeros grey.
std::optional<CellStyle> ChargeCellStyle(const QString &field, const QString &value, int mode);
// 收款/付款发票统计: base rules, "by_d_invoiceamt" on the side's highlight,
// a non-zero "by_d_wjamt" red bold, zeros grey.
std::optional<CellStyle> InvoiceCellStyle(const QString &field, const QString &value, int mode);
// 收款/付款计划统计: base rules, "by_d_amt" on the side's highlight, a
// non-zero "by_d_wjamt" red bold, zeros grey.
std::optional<CellStyle> PlanCellStyle(const QString &field, const QString &value, int mode);

} // namespace stats
