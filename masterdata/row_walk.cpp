/*
 * Carries the ticked rows of a list through a series of server requests. TickedTargets reduces the
 * rows to keys, StartRowWalk runs the walk's requests on a worker and then applies the accepted
 * keys to the list, and DeleteWalk supplies such a walk for deleting. Keys, not row numbers,
 * connect the steps, because the list may change in between. The failure lines live in one shared
 * list that the worker fills and the busy handler shows at the end.
 */
#include "masterdata/row_walk.h"

#include "core/bill_info_dialog.h"
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/sql_text.h"
#include "core/worker_road.h"
#include "platform/data/memtable.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_model.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <memory>

std::vector<DeleteTarget> TickedTargets(DataGrid *grid, const QString &keyField)
{
    std::vector<DeleteTarget> targets;
    MemTable *t = grid->table();
    const int keyCol = t ? t->findColumn(keyField) : -1;
    if (keyCol < 0)
        return targets;
    // The ticks are table rows, while the number is the position in the grid, counted from 1.
    for (int row : grid->checkedRows())
        targets.push_back({grid->gridModel()->rowOfTableRow(row) + 1, t->intValue(row, keyCol)});
    // Ticked numbers 2, 5 and 3 are walked as 5, 3, 2.
    std::sort(targets.begin(), targets.end(), [](const DeleteTarget &a, const DeleteTarget &b) { return a.number > b.number; });
    return targets;
}

void StartRowWalk(QWidget *window, DataGrid *grid, RowWalk walk)
{
    // Held by both the worker and the busy handler, so it lives until the later of the two is
    // done.
    auto lines = std::make_shared<QStringList>();
    QPointer<QWidget> self(window);
    QPointer<DataGrid> view(grid);
    WorkerOptions options;
    options.waitText = walk.waitText;
    auto finished = walk.finished;
    options.onBusy = [self, view, lines, finished](bool busy) {
        if (!self)
            return;
        if (view)
            view->setUpdatesEnabled(!busy);
        if (busy)
            return;
        // The zero timer lets this handler return before the result list opens. With the window as
        // context, the call is dropped if the window is destroyed first.
        QTimer::singleShot(0, self, [self, lines, finished] {
            if (!self)
                return;
            ShowBillInfo(self, *lines);
            if (finished)
                finished(*lines);
        });
    };
    RunWorker(window, std::move(options), [view, walk, lines](WorkerContext &ctx) {
        std::vector<qint64> done;
        walk.run(done, *lines);
        // The step uses locals of the worker by reference, so it must have finished before sync
        // returns.
        ctx.sync([&] {
            if (!view || !view->table())
                return;
            for (qint64 key : done) {
                // Looked up afresh for each key, since every removed row shifts those behind it; a
                // key that has left the list is skipped.
                const int row = view->rowOfKey(key);
                if (row >= 0)
                    walk.apply(*view, *view->table(), row);
            }
        });
    });
}

void RemoveWalkedRow(DataGrid &grid, MemTable &table, int row)
{
    // The tick goes first, while the index still names this row.
    grid.setRowChecked(row, false);
    table.deleteRow(row);
}

RowWalk DeleteWalk(const HttpClient &client, const QString &table, const QString &keyField,
                   const std::vector<DeleteTarget> &targets)
{
    RowWalk w;
    w.waitText = WaitDeletingText;
    w.apply = RemoveWalkedRow;
    // The walk gets its own client, as it runs after this function has returned.
    HttpClient own = client;
    w.run = [own, table, keyField, targets](std::vector<qint64> &done, QStringList &lines) mutable {
        try {
            for (const DeleteTarget &t : targets) {
                const QString msg = SrvDelete1(own, table, keyField + u'=' + SqlNumber(t.key));
                // A refusal only adds its line and the loop goes on with the next target.
                if (msg.isEmpty())
                    done.push_back(t.key);
                else
                    lines.append(LangText(QStringLiteral("序号")) + QString::number(t.number) + QStringLiteral("：")
                                 + LangText(msg));
            }
        } catch (const std::exception &e) {
            // Keys accepted before the error stay in done. If the second of three requests throws,
            // the first row still leaves the list and the third is not sent.
            lines.append(LangText(QStringLiteral("操作失败：")) + QString::fromUtf8(e.what()) + QStringLiteral("！"));
        }
    };
    return w;
}
