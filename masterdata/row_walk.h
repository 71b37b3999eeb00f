#pragma once
// The road of a walk over the ticked rows of a list (delete, batch update):
// the rows are taken on the main thread, the requests run on a worker
// behind the wait box, the accepted rows are changed in the list on the
// main thread, and the failure lines open together in the result list once
// the window is usable again.
#include "platform/net/http_client.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class DataGrid;
class MemTable;
class QWidget;

struct DeleteTarget {
    int number = 0;    // the row's number in the grid, from 1
    qint64 key = 0;
};
// The ticked rows of `grid` as delete targets, the last row first.
std::vector<DeleteTarget> TickedTargets(DataGrid *grid, const QString &keyField);

struct RowWalk {
    QString waitText;
    // On the worker: sends the requests, returns the keys accepted and the lines.
    std::function<void(std::vector<qint64> &done, QStringList &lines)> run;
    // On the main thread, while the window is there: one accepted row of the table.
    std::function<void(DataGrid &grid, MemTable &table, int row)> apply;
    // On the main thread after the wait box: the lines (shown by the road first).
    std::function<void(const QStringList &lines)> finished;
};
void StartRowWalk(QWidget *window, DataGrid *grid, RowWalk walk);

// Removes an accepted row from the list (and its tick).
void RemoveWalkedRow(DataGrid &grid, MemTable &table, int row);

// The delete walk: "AA_Delete1/" per row; refusals give "序号" + n + "：" + text,
// an unexpected error "操作失败：" + its text + "！" and ends the walk.
RowWalk DeleteWalk(const HttpClient &client, const QString &table, const QString &keyField,
                   const std::vector<DeleteTarget> &targets);
