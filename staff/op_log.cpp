/*
 * Shows the log rows stored for one record in a read-only grid that can be exported. Showing the
 * window starts LoadData, which fetches on a worker into a separate table and moves the result
 * into FDM_Master1 on the window's thread. BillId and LogFlag select the rows and so must be set
 * before the window is shown.
 */
#include "staff/op_log.h"

#include "core/generic_senders.h"
#include "core/grid_helpers.h"
#include "core/grid_layout.h"
#include "core/rights.h"
#include "core/worker_road.h"
#include "platform/grid/data_grid.h"
#include "platform/net/http_client.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

// Builds the columns through one helper that makes each of them read-only. A loginflag of 0
// appears as "电脑端" and 1 as "手机端", and the event text wraps.
GridDefinition LogGridDefinition()
{
    GridDefinition d;
    auto col = [](const char *field, const QString &caption, int width) {
        GridColumn c;
        c.field = QString::fromLatin1(field);
        c.caption = caption;
        c.width = width;
        c.readOnly = true;
        return c;
    };
    GridColumn kind = col("loginflag", QStringLiteral("类型"), 90);
    kind.editor = GridEditorKind::ImageCombo;
    kind.imageItems = {ImageComboItem {0, 0, QStringLiteral("电脑端"), {}}, ImageComboItem {1, 1, QStringLiteral("手机端"), {}}};
    GridColumn content = col("opcontent", QStringLiteral("事件"), 400);
    content.wrap = true;
    d.columns = {kind, col("by_op", QStringLiteral("操作员"), 90), col("opdate", QStringLiteral("操作时间"), 150),
                 col("billcode", QStringLiteral("单据编号"), 150), content};
    return d;
}

TFrm_Clt_OpLog::TFrm_Clt_OpLog(QWidget *owner) : forms::FormWindow(owner)
{
    setObjectName(QStringLiteral("Frm_Clt_OpLog"));
    setWindowTitle(QStringLiteral("操作日志"));
    resize(505, 537);
    auto *root = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    auto *exportButton = new QToolButton(this);
    exportButton->setText(QStringLiteral("导出"));
    exportButton->setAutoRaise(true);
    auto *close = new QToolButton(this);
    close->setText(QStringLiteral("退出"));
    close->setAutoRaise(true);
    bar->addWidget(exportButton);
    bar->addStretch(1);
    bar->addWidget(close);
    root->addLayout(bar);
    cxGDBTV_M = new DataGrid(this);
    GridOptions o;
    o.footer = false;
    // Lets a row grow with the wrapped event text, which would otherwise be cut to one line.
    o.autoRowHeight = true;
    cxGDBTV_M->setOptions(o);
    cxGDBTV_M->setKeyField(QStringLiteral("logid"));
    cxGDBTV_M->setDefinition(LogGridDefinition());
    // The grid is given the address of the member. LoadData therefore replaces the contents of
    // FDM_Master1 and not the object, and the address stays valid as long as the window.
    cxGDBTV_M->setTable(&FDM_Master1);
    ApplyGridStyles(cxGDBTV_M);
    root->addWidget(cxGDBTV_M, 1);
    connect(exportButton, &QToolButton::clicked, this, [this] { ExportGridToFile(this, cxGDBTV_M); });
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
}

void TFrm_Clt_OpLog::FormShow()
{
    // sized to the main window, never below the least size, by the base
    LoadData();
}

void TFrm_Clt_OpLog::LoadData()
{
    // For BillId 12 and LogFlag 3 this gives "billid=12 and logflag=3". Both are ints, so no
    // quoting is needed.
    const QString condition = QStringLiteral("billid=%1 and logflag=%2").arg(BillId).arg(LogFlag);
    QPointer<TFrm_Clt_OpLog> self(this);
    WorkerOptions options;
    options.waitText = QStringLiteral("正在加载数据，请稍候......");
    options.onBusy = [self](bool busy) {
        // The callback is not told how the load went, so loaded means that the work has ended and
        // does not promise rows.
        if (self && !busy) {
            FocusFirstGridRow(self->cxGDBTV_M);
            emit self->loaded();
        }
    };
    countBusy(options);
    RunWorker(this, options, [self, condition](WorkerContext &ctx) {
        HttpClient client;
        auto table = std::make_shared<MemTable>();
        SrvGetPackData(*table, client, 0, QStringLiteral("v_xt_log"), QStringLiteral("*"), QStringLiteral("logid asc"), 1,
                       condition);
        ctx.sync([&] {
            // The swap happens on the window's thread, so the grid does not paint a half-filled
            // table. The sort order is cleared afterwards, because the new rows arrive in logid
            // order.
            self->FDM_Master1 = std::move(*table);
            ClearGridSortOrder(self->cxGDBTV_M);
        });
    });
}

void InstallOpLogWindow()
{
    // The window lives on the stack and exec blocks until it is closed. Both ids are set before
    // exec, since showing the window already starts the query.
    SetOpLogWindow([](int billId, int logFlag) {
        TFrm_Clt_OpLog window;
        window.BillId = billId;
        window.LogFlag = logFlag;
        window.exec();
    });
}
