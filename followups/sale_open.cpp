#include "followups/sale_open.h"

#include "followups/sale_edit.h"
#include "forms/source_view.h"
#include "platform/grid/data_grid.h"

SaleEditorOutcome OpenSaleEditor(QWidget *owner, const SaleEditorRequest &request)
{
    TFrm_AA_PactSale1 editor(owner);
    editor.IsModify = request.isModify == 1 ? 1 : 0;
    editor.SourceView = request.sourceView;
    editor.PactId = request.pactId;
    bool missed = false;
    QObject::connect(&editor, &TFrm_AA_PactSale1::recordSaved, &editor, [&](const forms::SavedRecord &saved) {
        if (!request.sourceView
            || forms::CopyToSourceView(request.sourceView, saved.row, QStringLiteral("pactsaleid"), saved.key,
                                       saved.modified, {QStringLiteral("picfile"), QStringLiteral("by_filename")})
                < 0)
            missed = true;
    });
    editor.exec();
    if (editor.Saved != 1)
        return SaleEditorOutcome::NotSaved;
    return missed ? SaleEditorOutcome::ReloadNeeded : SaleEditorOutcome::RowCopied;
}
