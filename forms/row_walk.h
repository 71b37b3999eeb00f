#pragma once
// One walk over picked rows on a worker, shared by the list windows and the
// attachment browser: the worker sends the requests and gives the keys the
// server accepted and the failure lines; back on the main thread each
// accepted row still there is applied (a delete removes it) from the last
// place to the first, so no removal shifts a row still to come; the lines
// go to the window once it is usable again.
#include "core/worker_road.h"

#include <QStringList>
#include <functional>
#include <vector>

class QWidget;

namespace forms {

struct RowWalk {
    QString waitText;
    // On the worker: the accepted keys and the failure lines.
    std::function<void(std::vector<qint64> &done, QStringList &lines)> run;
    // Main thread: the place of a key's row now (-1 when it is gone).
    std::function<int(qint64 key)> placeOf;
    // Main thread: applied to each accepted row's place, the last place first.
    std::function<void(int place)> apply;
    // Main thread, once the window is usable again: the failure lines.
    std::function<void(const QStringList &lines)> finished;
};

// The places of `keys` that are still there, the last place first.
std::vector<int> placesLastFirst(const std::vector<qint64> &keys, const std::function<int(qint64)> &placeOf);

// Starts the walk on a worker of `window` with `options` (wait text and the
// window's own onBusy; a counted busy state stays counted until `finished`
// has run). Nothing of the walk runs on a window closed meanwhile.
void StartRowWalk(QWidget *window, WorkerOptions options, RowWalk walk);

} // namespace forms
