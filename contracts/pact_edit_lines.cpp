// The line grids of the contract editor: loading, columns from the layouts,
// adding and deleting lines, the two pickers and the column configuration.
#include "contracts/pact_edit.h"

#include "contracts/pact_lines.h"
#include "core/change_capture.h"
#include "core/datamodule.h"
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/grid_helpers.h"
#include "core/grid_layout.h"
#include "core/messages.h"
#include "core/rights.h"
#include "core/worker_road.h"
#include "listtools/entity_lookup_frame.h"
#include "listtools/lookup_edit.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/wait_spinner.h"

#include <QPointer>

namespace {

// The image lists are filled in only when the data module exists; otherwise the context goes out
// with the values it was constructed with. The display format goes through a callback, so it is
// worked out for each layout row when the columns are built.
PactLineGridContext lineContext()
{
    PactLineGridContext c;
    c.displayFormat = [](const GridLayoutRow &r) { return GetGridCfgDisplayFormat(r); };
    if (Clt_DM1) {
        c.billSourceImages = Clt_DM1->cxImgs_BillSource;
        c.pactStatusImages = Clt_DM1->cxImgs_PactStatus;
    }
    return c;
}

// Any number but 0 means Refer, in step with the kind == 0 tests that pick the grid, table and
// picker elsewhere in this file.
PactLineKind kindOf(int kind)
{
    return kind == 0 ? PactLineKind::Goods : PactLineKind::Refer;
}

} // namespace

void TFrm_AA_PactEdit1::BuildLineColumns(int kind, const std::vector<GridLayoutRow> &rows)
{
    DataGrid *grid = kind == 0 ? m_cxGrid2 : m_cxGrid3;
    // A cell still being edited is written back before setDefinition() replaces the columns it
    // belongs to.
    grid->commitEdit();
    // The grid keeps the picker with its definition and may call it much later, so the handler
    // holds a QPointer and does nothing once the form is gone.
    QPointer<TFrm_AA_PactEdit1> self(this);
    GridPopupHandler picker;
    if (kind == 0)
        picker = [self](DataGrid *, int, QWidget *editor) {
            if (self)
                self->OpenGoodsPicker(editor);
        };
    else
        picker = [self](DataGrid *, int, QWidget *editor) {
            if (self)
                self->OpenSubContractPicker(editor);
        };
    grid->setDefinition(PactLineGridDefinition(kindOf(kind), rows, lineContext(), picker));
}

void TFrm_AA_PactEdit1::StartLoadContractLines()
{
    // Mode, rebuild flags, condition and clients are copied before the worker starts, so the
    // loading steps outside ctx.sync() do not read form members that may change meanwhile.
    const int mode = DetailLoadMode;
    const bool rebuild[2] = {RebuildGoodsColumns, RebuildReferColumns};
    const QString condition = QStringLiteral("pactid=") + QString::number(PactId);
    HttpClient clients[2] = {NHP_Detail1, NHP_Detail2};
    QPointer<TFrm_AA_PactEdit1> self(this);
    // This callback clears the rebuild flags on the form; the worker goes by the copy in rebuild,
    // which the clearing does not touch.
    WorkerOptions o = sideLoad(AID_Lines, [self] {
        self->RebuildGoodsColumns = false;
        self->RebuildReferColumns = false;
    });
    RunWorker(this, std::move(o), [self, mode, rebuild, condition, clients](WorkerContext &ctx) mutable {
        for (int kind = 0; kind < 2; ++kind) {
            // Mode 0 loads both grids; otherwise the mode is the kind plus one, so mode 1 lets
            // only kind 0 (goods) through and mode 2 only kind 1.
            if (mode != 0 && mode != kind + 1)
                continue;
            const PactLineSpec &spec = PactLineSpecOf(kindOf(kind));
            const GridCfgResult layout = LoadGridCfg(spec.layout, true);
            MemTable lines;
            SrvGetPackData(lines, clients[kind], 0, spec.view, QStringLiteral("*"), spec.sort, 1, condition);
            // A table that did not open is still handed to the form, and appendLine() then refuses
            // to add to it.
            if (lines.isOpen())
                SetFieldsReadOnly(lines, false);
            // The lambda borrows layout and lines by reference, so it must finish before this pass
            // of the loop ends. The columns are rebuilt before the new rows move in.
            ctx.sync([&] {
                if (rebuild[kind])
                    self->BuildLineColumns(kind, layout.rows);
                (kind == 0 ? self->FDM_Detail1 : self->FDM_Detail2) = std::move(lines);
            });
        }
    });
}

void TFrm_AA_PactEdit1::AddGoodsLine()
{
    appendLine(0, false);
}

// Returns true only when a row was really appended. quiet suppresses just the message about the
// missing right; a closed table or a refused append gives false without a message either way.
bool TFrm_AA_PactEdit1::appendLine(int kind, bool quiet)
{
    const PactLineKind k = kindOf(kind);
    if (!HasRight(PactLineSpecOf(k).addRight)) {
        if (!quiet)
            ShowMsg(PactLineDenialText(k, true));
        return false;
    }
    MemTable &lines = kind == 0 ? FDM_Detail1 : FDM_Detail2;
    DataGrid *grid = kind == 0 ? m_cxGrid2 : m_cxGrid3;
    if (!lines.isOpen())
        return false; // the lines could not be read: nothing to add to
    // The open cell is committed first, so a quantity or price just typed is already in the table
    // when the goods amounts are recalculated.
    grid->commitEdit();
    if (kind == 0)
        PactLineAmounts(FDM_Detail1);
    const int row = grid->appendRow();
    if (row < 0)
        return false;
    if (kind == 0) {
        // A goods line starts with quantity 1 and price 0, each set only if the view delivered
        // that column. The amount is worked out last, after both values are in the row.
        const int q = lines.findColumn(u"qty"), p = lines.findColumn(u"price");
        if (q >= 0)
            lines.setValue(row, q, 1);
        if (p >= 0)
            lines.setValue(row, p, 0);
        PactLineAmount(lines, row);
    } else {
        const int r = lines.findColumn(u"remark");
        if (r >= 0)
            lines.setValue(row, r, QString());
    }
    // Without a visible column there is no cell to edit; the row stays appended and the method
    // still reports success.
    if (!grid->visibleColumns().empty()) {
        grid->setFocus();
        grid->editFirstColumn();
    }
    return true;
}

void TFrm_AA_PactEdit1::DeleteGoodsLine()
{
    if (!HasRight(PactLineSpecOf(PactLineKind::Goods).deleteRight)) {
        ShowMsg(PactLineDenialText(PactLineKind::Goods, false));
        return;
    }
    // The question is asked only when there is a focused row to delete, so a yes is followed by a
    // deletion attempt.
    if (!FDM_Detail1.isOpen() || FDM_Detail1.isEmpty() || m_cxGrid2->focusedRow() < 0)
        return;
    if (AskYesNo(QStringLiteral("是否确定删除数据？"), this)) {
        // The open editor is dropped, not committed, since its text belongs to the row about to be
        // deleted.
        m_cxGrid2->cancelEdit();
        m_cxGrid2->deleteFocusedRow();
    }
}

void TFrm_AA_PactEdit1::AddReferLine()
{
    appendLine(1, false);
}

// Same order as for the goods: right, focused row, question, then cancel and delete, here on
// FDM_Detail2 and its grid.
void TFrm_AA_PactEdit1::DeleteReferLine()
{
    if (!HasRight(PactLineSpecOf(PactLineKind::Refer).deleteRight)) {
        ShowMsg(PactLineDenialText(PactLineKind::Refer, false));
        return;
    }
    if (!FDM_Detail2.isOpen() || FDM_Detail2.isEmpty() || m_cxGrid3->focusedRow() < 0)
        return;
    if (AskYesNo(QStringLiteral("是否确定删除数据？"), this)) {
        m_cxGrid3->cancelEdit();
        m_cxGrid3->deleteFocusedRow();
    }
}

void TFrm_AA_PactEdit1::OpenGoodsPicker(QWidget *editor)
{
    m_Frm_AA_TwoQuery1->OpenGridLookup(m_PL_TwoQuery, &FDM_Detail1, m_cxGrid2, QStringLiteral("by_goodsno"),
                                       QStringLiteral("v_aa_goodslist"), QStringLiteral("goodsid"), QStringLiteral("*"),
                                       QString());
    // With no cell editor at hand the popup is placed under the grid itself.
    m_PL_TwoQuery->popupUnder(editor ? editor : m_cxGrid2);
}

void TFrm_AA_PactEdit1::OpenSubContractPicker(QWidget *editor)
{
    // Both pickers share one panel and one lookup frame, so the table, grid and source are passed
    // anew at each opening. pactflag=1 narrows the list to the value the filter pages store for
    // 子合同.
    m_Frm_AA_TwoQuery1->OpenGridLookup(m_PL_TwoQuery, &FDM_Detail2, m_cxGrid3, QStringLiteral("by_pactno"),
                                       QStringLiteral("v_aa_pactlist"), QStringLiteral("pactid"), QStringLiteral("*"),
                                       QStringLiteral("pactflag=1"));
    m_PL_TwoQuery->popupUnder(editor ? editor : m_cxGrid3);
}

void TFrm_AA_PactEdit1::ConfigureLineColumns(int kind)
{
    const PactLineSpec &spec = PactLineSpecOf(kindOf(kind));
    QPointer<TFrm_AA_PactEdit1> self(this);
    // The configured rows go straight to BuildLineColumns(), so the grid gets its new columns
    // without reading the lines again.
    configureLineColumns(spec.layout,
                         [self, kind](const std::vector<GridLayoutRow> &rows) { self->BuildLineColumns(kind, rows); });
}
