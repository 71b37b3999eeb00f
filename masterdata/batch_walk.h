#pragma once
// The walk of a batch update over the selected rows: one request per row,
// the last selected first, one failure line per refused row, and a stop
// at the first unexpected error. The rows are taken on the main thread;
// the walk runs on the worker; its result is applied on the main thread.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

struct BatchTarget {
    int number = 0;     // the row's number in the grid, from 1
    qint64 key = 0;
    QString refusal;    // the client refuses the row without sending; empty: send
};

struct BatchOutcome {
    std::vector<qint64> done;   // keys the server accepted, in walk order
    QStringList lines;          // "序号：" + n + "：" + text, in walk order
};

// Walks `targets` as given (callers pass them last selected first). `send`
// returns the server's text, empty on success; an exception it throws ends
// the walk with "更新失败：" + its message + "！".
BatchOutcome RunBatchUpdate(const std::vector<BatchTarget> &targets, const std::function<QString(qint64 key)> &send);
