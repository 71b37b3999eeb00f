/*
 * Carries a batch update of ticked rows from the picked value to the patched list. A picker yields
 * a PatchChoice, the ticked rows become targets, and one SET text is sent for each key on the
 * list's walk. PatchListRow then mirrors the accepted value in the grid's table, so the requests
 * ask for no reload.
 */
#include "masterdata/list_batch.h"

#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/sql_text.h"
#include "forms/list_window.h"
#include "listtools/batch_value_picker.h"
#include "masterdata/category_tree_list.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_model.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

void PatchListRow(MemTable &t, int row, const QString &field, const PatchChoice &c, bool keepsNumber)
{
    // A choice without a display field, or a table lacking that column, skips the text; the value
    // column below is still patched.
    const int shown = c.displayField.isEmpty() ? -1 : t.findColumn(c.displayField);
    if (shown >= 0)
        t.setValue(row, shown, c.value >= 1 ? QVariant(c.text) : QVariant());
    const int col = t.findColumn(field);
    if (col < 0)
        return;
    // The column type is tested first, so 0 becomes false in a Boolean column. In a number column
    // 0 becomes NULL, or stays 0 when keepsNumber is set.
    if (t.column(col).type == FieldType::Boolean)
        t.setValue(row, col, c.value != 0);
    else if (c.value >= 1 || keepsNumber)
        t.setValue(row, col, c.value);
    else
        t.setValue(row, col, QVariant());
}

std::optional<PatchChoice> PickPatchValue(QWidget *owner, int patchKind, const QString &categoryTable)
{
    PatchChoice c;
    if (!categoryTable.isEmpty()) {
        const auto pick = PickCategory(owner, categoryTable);
        if (!pick)
            return std::nullopt;
        c.value = pick->id;
        c.text = pick->name;
        // mid(3) drops the three-character table prefix: "aa_goodstype" gives the display column
        // "by_goodstype".
        c.displayField = QStringLiteral("by_") + categoryTable.mid(3);
        return c;
    }
    TFrm_AA_PatchEdit1 picker(owner);
    picker.PatchKind = patchKind;
    picker.exec();
    // An id of -1 means nothing was chosen even if the picker was confirmed. An id of 0 passes.
    if (picker.Confirmed != 1 || picker.ChosenId == -1)
        return std::nullopt;
    c.value = picker.ChosenId;
    c.text = picker.ChosenText;
    c.displayField = picker.DisplayField;
    return c;
}

std::vector<BatchTarget> TickedBatchTargets(const forms::ListWindow &list, const std::function<QString(int row)> &refusal)
{
    std::vector<BatchTarget> targets;
    const MemTable &table = list.FDM_Master1;
    const int keyCol = table.findColumn(list.spec().keyField);
    if (keyCol < 0)
        return targets;
    std::vector<std::pair<int, int>> rows;   // (number, table row)
    // Grid rows count from 0, so 1 is added for the number; the table row is kept beside it
    // because the two can differ.
    for (int row : list.cxGDBTV_M->checkedRows())
        rows.emplace_back(list.cxGDBTV_M->gridModel()->rowOfTableRow(row) + 1, row);
    // Ticked numbers 2, 5 and 9 are walked as 9, 5, 2.
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &[number, row] : rows)
        targets.push_back({number, table.intValue(row, keyCol), refusal ? refusal(row) : QString()});
    return targets;
}

void StartBatchUpdate(forms::ListWindow &list, const QString &setText, std::vector<BatchTarget> targets,
                      std::function<void(MemTable &table, int row)> patch)
{
    // The closure gets copies of the client and texts, so it never reaches into the list while it
    // runs.
    HttpClient client = list.NHP_Edit1;
    const QString table = list.spec().table;
    const QString keyField = list.spec().keyField;
    auto run = [client, table, keyField, setText, targets](std::vector<qint64> &done, QStringList &lines) mutable {
        MemTable unused;
        const BatchOutcome out = RunBatchUpdate(targets, [&](qint64 key) {
            // With key field goodsid and key 42 this is "goodsid=42", used as both checkid and
            // condition, while checkfld is "goodsid=0".
            const QString row = keyField + u'=' + SqlNumber(key);
            UpdateRequest r;
            r.tbname = table;
            r.fldcontent = setText;
            r.checkid = row;
            r.checkfld = keyField + QStringLiteral("=0");
            r.condition = row;
            r.reload = false;
            return SrvUpdate(r, unused, client);
        });
        done = out.done;
        lines = out.lines;
    };
    list.StartWalk(Session().WaitSavingText, std::move(run), [patch](MemTable &t, int row) {
        if (patch)
            patch(t, row);
    });
}

QMenu *AddBatchMenu(forms::ListWindow &list)
{
    auto *menu = new QMenu(QStringLiteral("批量更新"), &list);
    list.AutoResfreshPop1->insertMenu(list.N8, menu);
    return menu;
}
