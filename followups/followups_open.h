#pragma once
// How other windows open the follow-up editors and the batch plan
// generator: the register's detail tabs and commands, and the reminder list
// (through the shell). The editor is created with the owner, shown modally
// and freed; every saved row goes to onSaved, only when the server's
// reload holds exactly that row.
#include "forms/record_editor.h"

#include <functional>

class QWidget;

enum class FollowupEditorKind { Charge, Invoice, Project, Exec, DefineWarn };

struct FollowupEditRequest {
    QWidget *owner = nullptr;
    FollowupEditorKind editor = FollowupEditorKind::Charge;
    int isModify = 0;
    qint64 recordId = 0;        // the record to modify (isModify 1)
    int pactId = 0;
    int billType = 0;           // 0 receiving, 1 paying (receipts, invoices, plans)
    int openContext = 0;        // 0 the register's tab; see the editors
    int linkInvoiceId = 0;      // receipts opened from an invoice (contexts 1, 3)
    int linkProjectId = 0;      // receipts opened from a plan entry (contexts 2, 4)
    bool hideSaveNew = false;   // "保存新增(&S)" hidden (every context but 0)
    // The saved row, the caller's row it replaces (saved.modified: the row
    // whose `keyField` is saved.key) or a new row to append.
    std::function<void(const forms::SavedRecord &saved, const QString &keyField)> onSaved;
};

// Shows the editor; returns its Saved (1 after a successful save).
int OpenFollowupEditor(const FollowupEditRequest &request);

// The key column of an editor's records ("pactchargeid", ...).
QString FollowupKeyField(FollowupEditorKind editor);

// The batch plan generator of a contract and side; returns Saved (1 when
// every entry of a batch was saved). anySaved (optional) tells whether any
// entry was saved, also of a batch left half done.
int OpenBatchPlanGenerator(QWidget *owner, int pactId, int billType, bool *anySaved = nullptr);
