#pragma once
// What other folders use of printing: the print commands of the contract and
// goods lists (the style menu, the condition over the picked rows, the runs
// per report kind) and whether a print run is going on.
#include "printing/print_styles.h"

#include <QList>
#include <functional>

class MemTable;
class QWidget;

// A print run is going on (runs are serialised; print commands wait).
bool PrintRunActive();
extern const QString PrintBusyMessage;

// The menu of the list's styles under `anchor` (goods list: kind 0; contract
// list: kinds 1 to 3). A list without styles gets one disabled line.
void PopupPrintStyleMenu(QWidget *anchor, bool goodsList, const std::function<void(const PrintStyleMenuItem &)> &chosen);

// " a.<key>=" + first id, then " or a.<key>=" + id for each further one.
QString PrintCondition(const QString &key, const QList<qint64> &ids);

// Shown when a print style is chosen with no row ticked.
extern const QString NothingPickedToPrintMessage;

// The contract list's print with one style over the picked contracts (ids
// from the last picked to the first): kind 1 all at once on a worker, with
// pictures; kind 2 one report per contract by condition; kind 3 one report
// per contract by record id. Counts go into `table` ("printqty").
void PrintSelectedContracts(QWidget *owner, const PrintStyleMenuItem &style, MemTable &table, const QList<qint64> &ids);

// The goods list's labels: one report over all picked products.
void PrintSelectedGoods(QWidget *owner, int styleId, MemTable &table, const QList<qint64> &ids);
