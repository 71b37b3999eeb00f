#include "shell/followup_editors.h"

#include "contracts/pact_detail_editors.h"
#include "followups/followups_open.h"
#include "shell/reminder_editors.h"

namespace {

// The reminder list's request as an editor request; the saved row goes back
// into the reminder row.
FollowupEditRequest fromReminder(FollowupEditorKind editor, const ReminderEditorRequest &r)
{
    FollowupEditRequest e;
    e.owner = r.owner;
    e.editor = editor;
    e.isModify = r.isModify;
    e.pactId = r.pactId;
    e.billType = r.billType;
    e.openContext = r.openContext;
    e.linkInvoiceId = r.linkInvoiceId;
    e.linkProjectId = r.linkProjectId;
    e.hideSaveNew = r.hideSaveNew;
    if (r.isModify == 1) {
        MemTable focused = r.focusedRecord;
        if (focused.isOpen() && focused.recordCount() > 0) {
            focused.first();
            e.recordId = focused.field(FollowupKeyField(editor)).asInt64();
        }
    }
    if (r.onSaved)
        e.onSaved = [cb = r.onSaved](const forms::SavedRecord &saved, const QString &) { cb(saved.row); };
    return e;
}

void registerReminder(ReminderEditor reminder, FollowupEditorKind editor)
{
    SetReminderEditor(reminder, [editor](const ReminderEditorRequest &r) {
        OpenFollowupEditor(fromReminder(editor, r));
    });
}

// The register's request: a detail tab's 新增, 修改 or 开单; the saved row
// goes back into that tab.
FollowupEditRequest fromRegister(FollowupEditorKind editor, const PactDetailEditorRequest &r)
{
    FollowupEditRequest e;
    e.owner = r.owner;
    e.editor = editor;
    e.isModify = r.isModify;
    e.recordId = r.recordId;
    e.pactId = r.pactId;
    e.billType = r.billType;
    e.openContext = r.openContext;
    e.linkInvoiceId = r.linkInvoiceId;
    e.linkProjectId = r.linkProjectId;
    e.hideSaveNew = r.hideSaveNew;
    if (r.onSaved)
        e.onSaved = [cb = r.onSaved](const forms::SavedRecord &saved, const QString &) { cb(saved.row); };
    return e;
}

void registerDetail(PactDetailEditor kind, FollowupEditorKind editor)
{
    SetPactDetailEditor(kind, [editor](const PactDetailEditorRequest &r) {
        OpenFollowupEditor(fromRegister(editor, r));
    });
}

} // namespace

void InstallFollowupEditors()
{
    registerDetail(PactDetailEditor::Charge, FollowupEditorKind::Charge);
    registerDetail(PactDetailEditor::Invoice, FollowupEditorKind::Invoice);
    registerDetail(PactDetailEditor::Project, FollowupEditorKind::Project);
    registerDetail(PactDetailEditor::Exec, FollowupEditorKind::Exec);
    registerDetail(PactDetailEditor::DefineWarn, FollowupEditorKind::DefineWarn);
    // 批量收款计划 / 批量付款计划: the register reads its plan tab again after a saved batch
    SetPactDetailEditor(PactDetailEditor::ProjectBatch, [](const PactDetailEditorRequest &r) {
        if (OpenBatchPlanGenerator(r.owner, r.pactId, r.billType) == 1 && r.onSaved)
            r.onSaved(MemTable());
    });

    registerReminder(ReminderEditor::Invoice, FollowupEditorKind::Invoice);
    registerReminder(ReminderEditor::DefineWarn, FollowupEditorKind::DefineWarn);
    registerReminder(ReminderEditor::Project, FollowupEditorKind::Project);
    registerReminder(ReminderEditor::Exec, FollowupEditorKind::Exec);
    registerReminder(ReminderEditor::Charge, FollowupEditorKind::Charge);
}
