#pragma once
// Opens the shipment editor for another folder (the register's shipment
// tab): a new shipment of a contract, or the stored shipment `recordId`.
// After a successful save the reloaded row goes to `onSaved`, empty when the
// reload did not hold exactly that shipment (the caller then reads its rows
// again rather than placing a blank one).
#include "platform/data/memtable.h"

#include <functional>

class QWidget;

struct SaleEditRequest {
    QWidget *owner = nullptr;
    int isModify = 0;       // 0 new, 1 the shipment recordId
    int pactId = 0;         // the contract
    int recordId = 0;       // "pactsaleid"
    std::function<void(const MemTable &savedRow)> onSaved;
};

// Shows the editor modally and frees it; whether a save succeeded.
bool OpenSaleEditor(const SaleEditRequest &request);
