#pragma once
// The colours that carry meaning in the contract grids: side and state of a
// contract, approval state, outstanding amounts, attachments and zero
// values. One pure function per grid kind; the rules select cells by the
// field the column is bound to, so they follow the user's layout.
//
// `value` is the cell's value as text the way the grid compares it
// (GridModel::valueText: a zero amount "0", an empty value ""). The result
// holds what a cell changes (font colour, bold, background); nullopt keeps
// the grid's own look.
#include "platform/grid/grid_types.h"

#include <QColor>
#include <QString>
#include <optional>

// Master grid of the contract list. `archived` is whether the row's
// "useflag" differs from 0 (false when the layout has no such column);
// `buttonFace` is the background of archived rows.
std::optional<CellStyle> PactMasterCellStyle(const QString &field, const QString &value, bool archived,
                                             const QColor &buttonFace);

// The linked sub-contract tab: the master's rules on the "by_" copies,
// without approval state and archived background.
std::optional<CellStyle> PactSubContractCellStyle(const QString &field, const QString &value);

// Receipts, payments, invoices and plans. `paying` picks the paying-side
// highlight; `hasOpenAmount` is true for invoices and plans ("by_wjamt").
std::optional<CellStyle> PactMoneyCellStyle(const QString &field, const QString &value, bool paying,
                                            bool invoice, bool hasOpenAmount);

// Execution records and custom reminders.
std::optional<CellStyle> PactDatedRecordCellStyle(const QString &field, const QString &value);
// Product lines of the contract.
std::optional<CellStyle> PactGoodsCellStyle(const QString &field, const QString &value);
// Shipments of the contract.
std::optional<CellStyle> PactSaleCellStyle(const QString &field, const QString &value);

// The rules of a detail tab by its page (0 to 10 as in the tab table).
std::optional<CellStyle> PactDetailCellStyle(int page, const QString &field, const QString &value);
