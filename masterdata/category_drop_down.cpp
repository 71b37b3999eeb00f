/*
 * Sets up the category popup and loads an editor's tree and captions on two independent workers.
 * Each worker fetches with its own copy of the client and touches widgets only inside ctx.sync, so
 * either may finish first.
 */
#include "masterdata/category_drop_down.h"

#include "core/generic_senders.h"
#include "core/grid_layout.h"
#include "core/worker_road.h"
#include "platform/data/memtable.h"

#include <QPointer>

CategoryDropDown::CategoryDropDown(LookupEdit *edit, QWidget *host)
    : TreePickPopup(edit, host, QStringLiteral("双击或回车选择类别......"))
{
}

void StartEditorSideLoads(QWidget *owner, const HttpClient &client, const EditorSideLoads &loads,
                          std::function<void()> ended)
{
    // The owner or picker may be destroyed while a request is still running; these pointers then
    // turn null and the results are dropped.
    QPointer<QWidget> self(owner);
    QPointer<CategoryDropDown> picker(loads.picker);
    WorkerOptions quiet = QuietWorkerOptions();
    // Both workers share these options, so ended must cope with being called once for each load.
    quiet.onBusy = [self, ended](bool busy) {
        if (self && !busy && ended)
            ended();
    };
    HttpClient treeClient = client;
    const QString table = loads.treeTable;
    const QString key = loads.treeKeyField;
    RunWorker(owner, quiet, [picker, treeClient, table, key](WorkerContext &ctx) mutable {
        MemTable rows;
        SrvGetPackData(rows, treeClient, 0, table, QStringLiteral("*"), QStringLiteral("tablecode asc"), 1, QString());
        ctx.sync([&] {
            if (picker)
                picker->fill(rows, key);
        });
    });
    HttpClient labelClient = client;
    const QString layout = loads.labelLayout;
    QList<QPointer<QWidget>> panels;
    for (QWidget *w : loads.labelPanels)
        panels << QPointer<QWidget>(w);
    RunWorker(owner, quiet, [panels, labelClient, layout](WorkerContext &ctx) mutable {
        const auto rows = LoadLabelCfg(layout, labelClient);
        ctx.sync([&] {
            // Each panel is checked separately, because one may be gone while the others still
            // want their captions.
            for (const QPointer<QWidget> &panel : panels)
                if (panel)
                    ApplyLabelCfg(panel, rows);
        });
    });
}
