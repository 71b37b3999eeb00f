/*
 * Hands the contract register a shipment editor by copying its request field by field into the
 * request type that OpenSaleEditor takes.
 */
#include "shell/sale_editor_registration.h"

#include "contracts/pact_detail_editors.h"
#include "followups/sale_open.h"

void InstallSaleEditor()
{
    SetPactDetailEditor(PactDetailEditor::Sale, [](const PactDetailEditorRequest &r) {
        SaleEditRequest e;
        e.owner = r.owner;
        e.isModify = r.isModify;
        e.pactId = r.pactId;
        e.recordId = r.recordId;
        e.onSaved = r.onSaved;
        OpenSaleEditor(e);
    });
}
