/*
 * Turns an open request into the matching modal editor, fills in its public fields, wires the save
 * callback and returns the editor's Saved once the window closes. Everything the editor needs is
 * set between construction and exec, because nothing here can reach it while it is running.
 */
#include "followups/followups_open.h"

#include "followups/charge_edit.h"
#include "followups/dated_note_edit.h"
#include "followups/invoice_edit.h"
#include "followups/project_batch.h"
#include "followups/project_edit.h"

#include <memory>

using namespace followups;

namespace {

std::unique_ptr<FollowupEditor> makeEditor(const FollowupEditRequest &r)
{
    switch (r.editor) {
    case FollowupEditorKind::Charge: {
        auto e = std::make_unique<TFrm_AA_PactCharge1>(r.billType, r.owner);
        e->LinkInvoiceId = r.linkInvoiceId;
        e->LinkProjectId = r.linkProjectId;
        return e;
    }
    case FollowupEditorKind::Invoice: return std::make_unique<TFrm_AA_PactInvoice1>(r.billType, r.owner);
    case FollowupEditorKind::Project: return std::make_unique<TFrm_AA_PactProject1>(r.billType, r.owner);
    case FollowupEditorKind::Exec: return std::make_unique<TFrm_AA_PactExec1>(r.owner);
    case FollowupEditorKind::DefineWarn: return std::make_unique<TFrm_AA_PactDefineWarn1>(r.owner);
    }
    return nullptr;
}

FollowupKind kindOf(FollowupEditorKind editor)
{
    switch (editor) {
    case FollowupEditorKind::Charge: return FollowupKind::Charge;
    case FollowupEditorKind::Invoice: return FollowupKind::Invoice;
    case FollowupEditorKind::Project: return FollowupKind::Project;
    case FollowupEditorKind::Exec: return FollowupKind::Exec;
    case FollowupEditorKind::DefineWarn: return FollowupKind::DefineWarn;
    }
    // Reached only by a value outside the enum; makeEditor answers the same case with null, and
    // OpenFollowupEditor then returns 0.
    return FollowupKind::Charge;
}

} // namespace

QString FollowupKeyField(FollowupEditorKind editor)
{
    return followupKindInfo(kindOf(editor)).keyField;
}

int OpenFollowupEditor(const FollowupEditRequest &r)
{
    std::unique_ptr<FollowupEditor> e = makeEditor(r);
    if (!e)
        return 0;
    e->IsModify = r.isModify == 1 ? 1 : 0;
    // A record id passed along with a new record is dropped, so the editor cannot mistake it for a
    // record to load.
    e->RecordId = e->IsModify ? r.recordId : 0;
    e->PactId = r.pactId;
    e->BillType = r.billType;
    e->OpenContext = r.openContext;
    e->setSaveNewHidden(r.hideSaveNew || r.openContext != 0);
    // Connected before exec, which blocks until the window closes; a later connection would miss
    // the rows saved meanwhile.
    if (r.onSaved)
        QObject::connect(e.get(), &FollowupEditor::handedBack, e.get(),
                         [cb = r.onSaved](const forms::SavedRecord &saved, const QString &keyField) {
                             cb(saved, keyField);
                         });
    e->exec();
    return e->Saved;
}

int OpenBatchPlanGenerator(QWidget *owner, int pactId, int billType, bool *anySaved)
{
    TFrm_AA_PactProject2 f(billType, owner);
    f.PactId = pactId;
    f.exec();
    // Saved stays 0 for a batch that was only partly stored, so the entries are counted too: with
    // 2 of 5 stored the function returns 0 but anySaved is true.
    if (anySaved)
        *anySaved = f.Saved == 1 || f.batchState().savedCount() > 0;
    return f.Saved;
}
