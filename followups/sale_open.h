#pragma once
// Opens the shipment editor for the register's shipment tab: a new
// shipment of a contract, or the focused one of the tab's grid. The saved
// row goes into that grid only when the editor's reload holds exactly that
// shipment; otherwise the caller reloads its tab.
class DataGrid;
class QWidget;

struct SaleEditorRequest {
    int isModify = 0;               // 0 new, 1 the focused row of sourceView
    int pactId = 0;                 // the contract
    DataGrid *sourceView = nullptr; // the shipment grid ("pactsaleid" rows)
};

enum class SaleEditorOutcome {
    NotSaved,
    RowCopied,      // the grid holds the saved row
    ReloadNeeded,   // saved, but the grid could not take the row: reload it
};

SaleEditorOutcome OpenSaleEditor(QWidget *owner, const SaleEditorRequest &request);
