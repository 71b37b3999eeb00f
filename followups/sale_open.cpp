/*
 * Runs the shipment editor modally for one request, passes the saved row to the caller's callback
 * and reports whether a save succeeded.
 */
#include "followups/sale_open.h"

#include "followups/sale_edit.h"

bool OpenSaleEditor(const SaleEditRequest &request)
{
    TFrm_AA_PactSale1 editor(request.owner);
    editor.IsModify = request.isModify == 1 ? 1 : 0;
    editor.PactId = request.pactId;
    editor.RecordId = editor.IsModify == 1 ? request.recordId : 0;
    if (request.onSaved)
        QObject::connect(&editor, &TFrm_AA_PactSale1::recordSaved, &editor,
                         [&request](const forms::SavedRecord &saved) { request.onSaved(saved.row); });
    // Blocks until the dialog closes, so the request captured by reference outlives its use.
    editor.exec();
    return editor.Saved == 1;
}
