#pragma once
// The editors the reminder list opens for the record behind a reminder:
// the contract editor and the follow-up editors (invoice, custom reminder,
// plan entry, execution record, receipt or payment). They belong to the
// contract and follow-up windows, which register them here; until an editor
// is registered its command is not available.
#include "platform/data/memtable.h"

#include <QString>
#include <functional>

class QWidget;

enum class ReminderEditor { Contract, Invoice, DefineWarn, Project, Exec, Charge };

// What the list hands an editor: it is created with `owner`, shown modally
// and freed. It reads what it needs of the record behind the reminder from
// `focusedRecord` (a copy of the list's focused row) and, after each save,
// hands the reloaded row (a new receipt: the reloaded invoice or plan
// entry) to `onSaved`; the list puts it into its own row. The editor never
// writes into the list's table itself.
struct ReminderEditorRequest {
    QWidget *owner = nullptr;
    MemTable focusedRecord;
    std::function<void(const MemTable &savedRow)> onSaved;
    int isModify = 1;
    bool hideSaveNew = true;       // "保存新增(&S)" hidden
    int pactId = 0;
    int billType = 0;
    int openContext = 0;
    int linkInvoiceId = 0;
    int linkProjectId = 0;
};

using ReminderEditorOpener = std::function<void(const ReminderEditorRequest &request)>;

// Registers (or, with an empty function, removes) an editor.
void SetReminderEditor(ReminderEditor editor, ReminderEditorOpener opener);
ReminderEditorOpener ReminderEditorOf(ReminderEditor editor);
