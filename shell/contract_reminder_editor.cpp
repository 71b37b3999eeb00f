/*
 * Registers, with the reminder list, a handler that opens the contract editor in modify mode on
 * the contract named by the request's focused row.
 */
#include "shell/contract_reminder_editor.h"

#include "contracts/pact_edit.h"
#include "forms/record_editor.h"
#include "shell/reminder_editors.h"

#include <QPushButton>

void InstallContractReminderEditor()
{
    SetReminderEditor(ReminderEditor::Contract, [](const ReminderEditorRequest &r) {
        MemTable focused = r.focusedRecord;
        // Without a focused record there is no pactid to edit, so the request ends here and
        // onSaved is not called.
        if (!focused.isOpen() || focused.recordCount() == 0)
            return;
        focused.first();
        TFrm_AA_PactEdit1 editor(r.owner);
        editor.IsModify = 1;
        editor.PactId = int(focused.field(u"pactid").asInt64());
        editor.setSaveNewHidden(r.hideSaveNew);
        // the reloaded contract goes back to the reminder row; the list puts it there
        if (r.onSaved)
            QObject::connect(&editor, &TFrm_AA_PactEdit1::recordSaved, &editor,
                             [cb = r.onSaved](const forms::SavedRecord &saved) { cb(saved.row); });
        editor.exec();
    });
}
