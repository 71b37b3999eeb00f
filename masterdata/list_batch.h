#pragma once
// The batch updates of the product and customer lists: the value picked
// (a code table through the batch-update picker, or a category through the
// tree picker), one SET text sent for every ticked row on the list's walk,
// and the accepted rows patched in the list.
#include "masterdata/batch_walk.h"

#include <QString>
#include <functional>
#include <optional>

class DataGrid;
class MemTable;
class QMenu;
class QWidget;

namespace forms {
class ListWindow;
}

// The value a batch update writes, as a picker gave it.
struct PatchChoice {
    qint64 value = -1;
    QString text;
    QString displayField;   // the list's column that shows the value
};
// The list's row after a batch update of `field`: the display column takes
// the text (emptied below 1), the column the value (NULL below 1 unless
// keepsNumber), a true/false column whether it is not 0.
void PatchListRow(MemTable &table, int row, const QString &field, const PatchChoice &choice, bool keepsNumber);

// The batch-update picker of a kind, or the category tree when
// categoryTable is given; nullopt when nothing (or the root) was chosen.
std::optional<PatchChoice> PickPatchValue(QWidget *owner, int patchKind, const QString &categoryTable = {});

// The ticked rows of the list, the last first, each with a refusal of the
// client's own (empty: send).
std::vector<BatchTarget> TickedBatchTargets(const forms::ListWindow &list,
                                            const std::function<QString(int row)> &refusal = {});

// One SET text for every target on the list's walk; the accepted rows are
// patched by `patch`.
void StartBatchUpdate(forms::ListWindow &list, const QString &setText, std::vector<BatchTarget> targets,
                      std::function<void(MemTable &table, int row)> patch);

// "批量更新" in the list's context menu, before "导出数据".
QMenu *AddBatchMenu(forms::ListWindow &list);
