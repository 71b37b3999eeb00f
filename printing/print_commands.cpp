/*
 * Turns a choice in a list's print menu into print runs for the picked rows. The menu hands the
 * chosen style to a callback; the style's kind then decides between one combined run for all ids
 * and one run per contract. The combined contract run with pictures prepares its job on a worker
 * thread and comes back to the main thread for output, while the other runs go through
 * PrintReportByCfg and block the caller. Row ids reach the server as a condition text or as a
 * record id.
 */
#include "printing/printing_open.h"

#include "printing/print_runner.h"

#include "core/datamodule.h"
#include "core/messages.h"
#include "core/wait_box.h"
#include "core/globals.h"
#include "platform/concurrency/worker_thread.h"
#include "platform/localdb/localdb.h"
#include "platform/net/http_client.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>

void PopupPrintStyleMenu(QWidget *anchor, bool goodsList, const std::function<void(const PrintStyleMenuItem &)> &chosen)
{
    QList<PrintStyleMenuItem> items;
    LocalDb db;
    QString err;
    if (OpenPrintCfgDb(db, &err))
        items = ReadPrintStyleMenu(db, goodsList);
    else
        ShowMsg(QStringLiteral("打印样式无法读取：%1").arg(err));
    // popup() returns at once and the choice arrives later, so the menu is on the heap and deletes
    // itself on closing. Each action keeps its own copy of the item and the callback, since the
    // local list is gone by then. With anchor as context, the callback is dropped if that widget
    // is destroyed first.
    auto *menu = new QMenu(anchor);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const PrintStyleMenuItem &it : items) {
        QAction *a = menu->addAction(it.styleName);
        a->setObjectName(QStringLiteral("DefaultName_%1").arg(it.recId));
        QObject::connect(a, &QAction::triggered, anchor, [chosen, it] { chosen(it); });
    }
    if (items.isEmpty())
        menu->addAction(QStringLiteral("（没有打印样式：请先在首页同步打印样式，或在打印配置中新增）"))->setEnabled(false);
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

const QString NothingPickedToPrintMessage = QStringLiteral("请先勾选要打印的记录！");

// For key "pactid" and ids 3 and 7 the result is " a.pactid=3 or a.pactid=7". No ids give an empty
// text, which PrintSelectedGoods takes as nothing picked.
QString PrintCondition(const QString &key, const QList<qint64> &ids)
{
    QString out;
    for (qint64 id : ids)
        out += (out.isEmpty() ? QStringLiteral(" a.") : QStringLiteral(" or a.")) + key + u'=' + QString::number(id);
    return out;
}

namespace {

void printContractsWithPictures(QWidget *owner, int styleId, MemTable &table, const QList<qint64> &ids)
{
    // Shared with the worker's closure, so the run stays marked as active after this function
    // returns and until the last copy of the closure is gone.
    auto guard = std::make_shared<PrintRunGuard>();
    if (!guard->isActive()) {
        ShowMsg(PrintBusyMessage);
        return;
    }
    PrintRunRequest req = MakePrintRunRequest();
    req.condition = PrintCondition(QStringLiteral("pactid"), ids);
    req.keyColumn = QStringLiteral("pactid");
    req.styleId = styleId;
    req.withPictures = true;
    auto print = std::make_shared<HttpClient>(Clt_DM1 ? Clt_DM1->NHP_Print : HttpClient());
    auto file = std::make_shared<HttpClient>(Clt_DM1 ? Clt_DM1->NHP_File1 : HttpClient());
    // The widget may be closed while the worker runs. The QPointer turns null then, whereas target
    // is a bare pointer that may be used only after self has been checked.
    QPointer<QWidget> self(owner);
    MemTable *target = &table;
    TFrm_WaitLoading1 *box = Frm_WaitLoading1;
    if (box)
        ShowWaitBox(box, QStringLiteral("正在加载打印报表，请稍候......"));
    if (owner)
        owner->setEnabled(false);
    concurrency::startWorker(
        WithSessionCopy([guard, req, print, file, self, target, ids, box] {
            std::shared_ptr<PrintJob> job = PreparePrintJob(req, *print, *file);
            // The closure refers to the worker's locals, job among them, so it depends on the
            // worker waiting here until it has run.
            concurrency::runOnMainThread([&] {
                // The wait box does not belong to the list, so it is hidden before the check that
                // may return early.
                if (box)
                    HideWaitBox(box);
                if (!self)
                    return;     // the list closed meanwhile: its table is gone
                self->setEnabled(true);
                if (OutputPrintJob(*job, req, self))
                    CountPrinted(*target, req.keyColumn, ids);
            });
        }),
        QStringLiteral("PrintReport"));
}

} // namespace

void PrintSelectedContracts(QWidget *owner, const PrintStyleMenuItem &style, MemTable &table, const QList<qint64> &ids)
{
    if (ids.isEmpty()) {
        // nothing picked (the goods list picks by its check boxes alone)
        ShowMsg(NothingPickedToPrintMessage);
        return;
    }
    switch (style.flag2) {
    case KindPactList:
        printContractsWithPictures(owner, style.recId, table, ids);
        break;
    case KindPactDetail:
    case KindPactGoods:
        // One report per contract; a failure (missing template, no data)
        // would only repeat for the next ones.
        for (qint64 id : ids) {
            // Set when the runner is busy or the preparation fails. Closing a preview without
            // output leaves it false, so the loop goes on to the next contract.
            bool failed = false;
            if (style.flag2 == KindPactDetail)
                PrintReportByCfg(false, 0, QStringLiteral(" a.pactid=") + QString::number(id), QStringLiteral("pactid"),
                                 &table, true, style.recId, owner, &failed);
            else
                PrintReportByCfg(false, int(id), QString(), QStringLiteral("pactid"), &table, true, style.recId, owner,
                                 &failed);
            if (failed)
                break;
        }
        break;
    default:
        break;
    }
}

void PrintSelectedGoods(QWidget *owner, int styleId, MemTable &table, const QList<qint64> &ids)
{
    const QString condition = PrintCondition(QStringLiteral("goodsid"), ids);
    if (condition.isEmpty()) {
        ShowMsg(NothingPickedToPrintMessage);
        return;
    }
    PrintReportByCfg(false, 0, condition, QStringLiteral("goodsid"), &table, true, styleId, owner);
}
