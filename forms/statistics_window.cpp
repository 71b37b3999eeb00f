/*
 * Runs a statistics window's report query and shows the rows in its grid. StartQuery takes the
 * plan on the main thread, the worker fills a table of its own and runs the result step on it, and
 * ctx.sync moves that table into FDM_Master1 before AfterQuery. m_busy lets one query run at a
 * time; it is cleared just before queryFinished, so a slot may start the next one.
 */
#include "forms/statistics_window.h"

#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/grid_helpers.h"
#include "core/worker_road.h"
#include "platform/grid/data_grid.h"

#include <QPointer>

namespace forms {

StatisticsWindow::StatisticsWindow(const QString &caption, QWidget *owner) : DocumentWindow(caption, owner)
{
    cxGrid1 = new DataGrid(this);
    GridOptions o;
    o.indicator = true;
    o.indicatorWidth = 35;
    o.footer = true;
    o.editable = false;
    cxGrid1->setOptions(o);
    ApplyGridStyles(cxGrid1);
    cxGrid1->setTable(&FDM_Master1);
    setMainWidget(cxGrid1);
    // no least height: on a 1024x600 screen the document area is about 440
    // high, and a taller window would hide the grid's footer and scroll bar
    leastSize = QSize(835, 0);
}

StatisticsWindow::~StatisticsWindow()
{
    // FDM_Master1 is a member and is destroyed before the base class deletes the child grid, which
    // must not point to it by then.
    cxGrid1->setTable(nullptr);
}

void StatisticsWindow::StartQuery()
{
    if (m_busy)
        return;
    const std::optional<ReportRequest> q = planQuery();
    if (!q)
        return;
    // Set only once a plan exists, so a failed page check leaves the window ready for another try.
    m_busy = true;
    // The worker gets copies of the client and the request, so later changes to the window's
    // members don't reach a running query.
    HttpClient client = NHP_Master1;
    const ReportRequest query = *q;
    std::function<void(MemTable &)> resultStep = ResultStep();
    auto loaded = std::make_shared<bool>(false);
    QPointer<StatisticsWindow> self(this);
    WorkerOptions options;
    options.waitText = Session().WaitLoadingText;
    options.onBusy = [self, loaded](bool busy) {
        if (!self)
            return;
        self->cxGrid1->setUpdatesEnabled(!busy);
        if (busy)
            return;
        self->m_busy = false;
        emit self->queryFinished(*loaded);
    };
    RunWorker(this, std::move(options), [self, client, query, loaded, resultStep](WorkerContext &ctx) mutable {
        MemTable rows;
        *loaded = SrvReport(query, rows, client);
        // The step runs even when the load failed, so it can't count on finding rows.
        if (resultStep)
            resultStep(rows);
        ctx.sync([&] {
            self->FDM_Master1 = std::move(rows);
            self->AfterQuery();
        });
    });
}

void StatisticsWindow::AfterQuery()
{
    ClearGridSortOrder(cxGrid1);
}

} // namespace forms
