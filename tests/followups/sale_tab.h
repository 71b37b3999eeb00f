#pragma once
// The register's side of the shipment editor in tests: opens it for the
// focused row of a shipment grid (or a new one) and places each saved row
// into that grid as the register does.
#include "followups/sale_open.h"
#include "forms/source_view.h"
#include "platform/grid/data_grid.h"

enum class SaleTabOutcome { NotSaved, RowCopied, ReloadNeeded };

inline SaleTabOutcome OpenSaleFromTab(DataGrid *grid, int isModify, int pactId)
{
    bool missed = false;
    SaleEditRequest r;
    r.isModify = isModify;
    r.pactId = pactId;
    r.recordId = isModify == 1 ? grid->focusedKey().toInt() : 0;
    const int recordId = r.recordId;
    r.onSaved = [&missed, grid, isModify, recordId](const MemTable &row) {
        qint64 key = recordId;
        if (isModify != 1) {
            const int col = row.findColumn(u"pactsaleid");
            key = row.recordCount() == 1 && col >= 0 ? row.intValue(0, col) : 0;
        }
        if (forms::CopyToSourceView(grid, row, QStringLiteral("pactsaleid"), key, isModify == 1,
                                    {QStringLiteral("picfile"), QStringLiteral("by_filename")})
            < 0)
            missed = true;
    };
    if (!OpenSaleEditor(r))
        return SaleTabOutcome::NotSaved;
    return missed ? SaleTabOutcome::ReloadNeeded : SaleTabOutcome::RowCopied;
}
