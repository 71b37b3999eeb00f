#pragma once
// The follow-up editors that the contract register opens from its detail
// tabs (receipts and payments, invoices, plans, execution records, custom
// reminders, shipments) and the batch plan generator. They live in another
// folder, which registers an opener for each here; a command whose editor
// is not registered says so instead of opening anything.
#include "platform/data/memtable.h"

#include <QString>
#include <functional>

class QWidget;

enum class PactDetailEditor { Charge, Invoice, Project, Exec, DefineWarn, Sale, ProjectBatch };

// What the register hands an editor: it is created with `owner`, shown
// modally and freed before the opener returns. `contractRow` is a copy of
// the focused contract row; `detailRow` a copy of the focused row of the
// tab (empty for a new record and for the batch plan generator). After each
// successful save the editor hands the reloaded row to `onSaved` (a receipt
// opened from an invoice or plan row: the reloaded invoice or plan row); the
// register puts it into its own tab. The editor never writes into the
// register's tables itself.
struct PactDetailEditorRequest {
    QWidget *owner = nullptr;
    MemTable contractRow;
    MemTable detailRow;
    int isModify = 0;              // 0 new, 1 modify the detail row
    bool hideSaveNew = false;      // "保存新增(&S)" hidden
    int billType = 0;              // 0 receiving side, 1 paying side
    int openContext = 0;           // 0 from the register, 1 from an invoice row, 2 from a plan row
    int pactId = 0;
    int recordId = 0;              // key of the detail row; 0 for new
    int linkInvoiceId = 0;         // 开单 from an invoice row
    int linkProjectId = 0;         // 开单 from a plan row
    std::function<void(const MemTable &savedRow)> onSaved;
};

using PactDetailEditorOpener = std::function<void(const PactDetailEditorRequest &request)>;

// Registers (or, with an empty function, removes) an editor's opener.
void SetPactDetailEditor(PactDetailEditor kind, PactDetailEditorOpener opener);
PactDetailEditorOpener PactDetailEditorOf(PactDetailEditor kind);
