#include "shell/followup_editors.h"

#include "contracts/pact_detail_editors.h"
#include "followups/followups_open.h"
#include "shell/reminder_editors.h"

namespace {

// The opener's request as an editor request (the register's and the
// reminder list's requests name these members alike); the saved row goes
// back to the opener, which puts it into its own row.
template <typename Request>
FollowupEditRequest editRequest(FollowupEditorKind editor, const Request &r)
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
    if (r.onSaved)
        e.onSaved = [cb = r.onSaved](const forms::SavedRecord &saved, const QString &) { cb(saved.row); };
    return e;
}

// The reminder list names the record by its focused row.
qint64 focusedKey(FollowupEditorKind editor, const ReminderEditorRequest &r)
{
    MemTable focused = r.focusedRecord;
    if (r.isModify != 1 || !focused.isOpen() || focused.recordCount() == 0)
        return 0;
    focused.first();
    return focused.field(FollowupKeyField(editor)).asInt64();
}

void registerReminder(ReminderEditor reminder, FollowupEditorKind editor)
{
    SetReminderEditor(reminder, [editor](const ReminderEditorRequest &r) {
        FollowupEditRequest e = editRequest(editor, r);
        e.recordId = focusedKey(editor, r);
        OpenFollowupEditor(e);
    });
}

// The register's detail tabs: 新增, 修改 and 开单.
void registerDetail(PactDetailEditor kind, FollowupEditorKind editor)
{
    SetPactDetailEditor(kind, [editor](const PactDetailEditorRequest &r) {
        FollowupEditRequest e = editRequest(editor, r);
        e.recordId = r.recordId;
        OpenFollowupEditor(e);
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
    // 批量收款计划 / 批量付款计划: the register reads its plan tab again when
    // plans were saved, also those of a batch left half done
    SetPactDetailEditor(PactDetailEditor::ProjectBatch, [](const PactDetailEditorRequest &r) {
        bool anySaved = false;
        OpenBatchPlanGenerator(r.owner, r.pactId, r.billType, &anySaved);
        if (anySaved && r.onSaved)
            r.onSaved(MemTable());
    });

    registerReminder(ReminderEditor::Invoice, FollowupEditorKind::Invoice);
    registerReminder(ReminderEditor::DefineWarn, FollowupEditorKind::DefineWarn);
    registerReminder(ReminderEditor::Project, FollowupEditorKind::Project);
    registerReminder(ReminderEditor::Exec, FollowupEditorKind::Exec);
    registerReminder(ReminderEditor::Charge, FollowupEditorKind::Charge);
}
