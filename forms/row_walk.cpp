/*
 * Sends work for picked rows through a worker and applies the outcome on the main thread. Control
 * goes from run on the worker through ctx.sync to apply; the busy callback later leads to
 * finished. The callbacks and the failure lines live in shared pointers held by the lambdas, so
 * they outlast StartRowWalk.
 */
#include "forms/row_walk.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace forms {

std::vector<int> placesLastFirst(const std::vector<qint64> &keys, const std::function<int(qint64)> &placeOf)
{
    std::vector<int> places;
    for (qint64 key : keys) {
        const int place = placeOf ? placeOf(key) : -1;
        if (place >= 0)
            places.push_back(place);
    }
    // unique() only drops neighbours, so the sort has to come first. Places {2, 5, 2} become {5,
    // 2}, and a row named twice is applied once.
    std::sort(places.begin(), places.end(), std::greater<int>());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    return places;
}

void StartRowWalk(QWidget *window, WorkerOptions options, RowWalk walk)
{
    auto lines = std::make_shared<QStringList>();
    QPointer<QWidget> self(window);
    auto shared = std::make_shared<RowWalk>(std::move(walk));
    if (options.waitText.isEmpty())
        options.waitText = shared->waitText;
    // The walk counts as running until the window is usable again; then
    // its end is told and the lines are shown.
    options.onBusy = [self, shared, lines, inner = std::move(options.onBusy)](bool busy) {
        // With the window gone, inner still gets its call at once, while finished is skipped.
        if (busy || !self) {
            if (inner)
                inner(busy);
            return;
        }
        // The window is the timer's context, so its destruction cancels the call. self is tested
        // again below because inner may have ended the window.
        QTimer::singleShot(0, self, [self, shared, lines, inner] {
            if (inner)
                inner(false);
            if (self && shared->finished)
                shared->finished(*lines);
        });
    };
    RunWorker(window, std::move(options), [self, shared, lines](WorkerContext &ctx) {
        std::vector<qint64> done;
        if (shared->run)
            shared->run(done, *lines);
        ctx.sync([&] {
            if (!self || !shared->apply)
                return;
            // Places are looked up only now, since rows may have moved while the worker ran, and
            // all are collected before the first apply changes any.
            for (int place : placesLastFirst(done, shared->placeOf))
                shared->apply(place);
        });
    });
}

} // namespace forms
