#pragma once
// The statistics window base: a document window with trees and filter
// pages on the left and one result grid, whose query ("RE_Report/") the
// window plans on the main thread and the base runs on a worker. The
// statistics windows fill in their pages, their plan and their grid layout.
#include "forms/document_window.h"

#include <functional>
#include <optional>
#include "core/generic_senders.h"
#include "platform/data/memtable.h"
#include "platform/net/http_client.h"

class DataGrid;

namespace forms {

class StatisticsWindow : public DocumentWindow {
    Q_OBJECT
public:
    StatisticsWindow(const QString &caption, QWidget *owner);
    ~StatisticsWindow() override;

    MemTable FDM_Master1;
    HttpClient NHP_Master1;
    DataGrid *cxGrid1;

    // Plans the query from the pages and runs it; the grid shows the result.
    void StartQuery();
    bool isBusy() const { return m_busy; }

Q_SIGNALS:
    void queryFinished(bool loaded);

protected:
    // The query of the pages as they stand; nullopt: a page's check failed
    // (it has shown its message).
    virtual std::optional<ReportRequest> planQuery() = 0;
    // On the main thread once the rows are in the table: the sort orders
    // cleared; windows add their own steps (groups expanded ...).
    virtual void AfterQuery();
    // Made on the main thread before each query: work on the answer while it
    // is still the worker's own table (rates, rows the main step needs).
    // Empty: none.
    virtual std::function<void(MemTable &rows)> ResultStep() { return {}; }

private:
    bool m_busy = false;
};

} // namespace forms
