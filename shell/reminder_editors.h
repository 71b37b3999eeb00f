#pragma once
// The editors the reminder list opens for the record behind a reminder:
// the contract editor and the follow-up editors (invoice, custom reminder,
// plan entry, execution record, receipt or payment). They belong to the
// contract and follow-up windows, which register them here; until an editor
// is registered its command is not available.
#include <QString>
#include <functional>

class DataGrid;
class MemTable;
class QWidget;

enum class ReminderEditor { Contract, Invoice, DefineWarn, Project, Exec, Charge };

// What the list hands an editor: it is created with `owner`, shown modally
// and freed; after each save it writes the saved row back into the focused
// row of `sourceView` (a new receipt: the reloaded invoice or plan entry).
struct ReminderEditorRequest {
    QWidget *owner = nullptr;
    DataGrid *sourceView = nullptr;
    MemTable *sourceTable = nullptr;
    int isModify = 1;
    bool sourceIsBanded = false;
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
