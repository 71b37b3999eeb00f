// The commands of the eleven detail tabs: 新增, 修改, 删除, 收款开单 /
// 付款开单, 导出数据 and 表格列配置, and the approval gate of new receipts,
// invoices and shipments. The follow-up editors are opened through their
// registered openers and hand their saved rows back here.
#include "contracts/pact_list_window.h"
#include "core/account_settings.h"
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/grid_helpers.h"
#include "core/messages.h"
#include "core/rights.h"
#include "core/worker_road.h"
#include "forms/source_view.h"
#include "listtools/grid_column_config.h"
#include "platform/grid/data_grid.h"

#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>

namespace {

// "操作失败：" + text + "！", without doubling a closing mark of the text.
QString detailFailure(QString text)
{
    if (text.endsWith(QStringLiteral("！")))
        text.chop(1);
    return QStringLiteral("操作失败：") + text + QStringLiteral("！\r\n");
}

} // namespace

// Appends the tab's commands to the menu already held for this page, according to what its
// PactTabCommands entry offers. Calling it twice for one page would double the entries and the
// double-click connection.
void TFrm_AA_PactList::buildDetailMenu(int page, DataGrid *grid)
{
    const PactTabCommands *tab = PactTabCommandsOf(page);
    QMenu *menu = Pop_Detail[size_t(page)];
    if (!tab || !menu)
        return;
    menu->setObjectName(tab->menuName);
    auto add = [&](const QString &caption, auto slot) {
        QAction *a = menu->addAction(caption);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // The editor is optional: a tab without one gets no commands to add, change or delete, and a
    // double click on its rows does nothing here.
    if (tab->editor) {
        menu->addSeparator();
        add(QStringLiteral("新增"), [this, page] { DetailAddClick(page); });
        add(QStringLiteral("修改"), [this, page] { DetailEditClick(page); });
        // Deleting takes no page but reads the current tab when clicked, while the other entries
        // keep the page they were built for.
        add(QStringLiteral("删除"), [this] { DeleteDetailRecord(); });
        connect(grid, &DataGrid::rowDoubleClicked, this, [this, page](int) { DetailEditClick(page); });
    }
    if (tab->chargeContext != 0) {
        menu->addSeparator();
        add(tab->billType == 0 ? QStringLiteral("收款开单") : QStringLiteral("付款开单"),
            [this, page] { DetailChargeClick(page); });
    }
    menu->addSeparator();
    add(QStringLiteral("导出数据"), [this, page] { DetailExportClick(page); });
    add(QStringLiteral("表格列配置"), [this, page] { DetailConfigClick(page); });
}

// Tells whether receipts, invoices and the like may be created for the focused contract, and shows
// the refusal itself, so callers just return on false.
bool TFrm_AA_PactList::CheckPactPassed()
{
    // With the setting at 0 approval is not required, and the contract's state is not even read.
    if (CfgPactPassFlag == 0)
        return true;
    const int col = FDM_Master1.findColumn(u"pass_state");
    const int row = cxGrid1->focusedRow();
    // A missing state column or no focused row counts as not approved, so an unknown state refuses
    // rather than lets through.
    if (col >= 0 && row >= 0 && PactPassGate(true, int(FDM_Master1.intValue(row, col))))
        return true;
    ShowMsg(PactNotApprovedText);
    return false;
}

void TFrm_AA_PactList::DetailAddClick(int page)
{
    const PactTabCommands *tab = PactTabCommandsOf(page);
    if (!tab || !tab->editor)
        return;
    if (!HasRight(tab->addRight)) {
        ShowMsg(PactDenial(tab->module, QStringLiteral("新增")));
        return;
    }
    if (focusedPactId() <= 0)
        return;
    // Only tabs marked for it are gated. The test comes after the contract test because it reads
    // the focused contract's row.
    if (tab->approvalGate && !CheckPactPassed())
        return;
    openDetailEditor(page, 0, 0);
}

// Needs a focused row in the tab as well as a focused contract. The approval gate is not asked,
// since it concerns new records.
void TFrm_AA_PactList::DetailEditClick(int page)
{
    const PactTabCommands *tab = PactTabCommandsOf(page);
    if (!tab || !tab->editor)
        return;
    if (!HasRight(tab->editRight)) {
        ShowMsg(PactDenial(tab->module, QStringLiteral("修改")));
        return;
    }
    if (focusedPactId() <= 0 || m_detailGrids[size_t(page)]->focusedRow() < 0)
        return;
    openDetailEditor(page, 1, 0);
}

void TFrm_AA_PactList::DetailChargeClick(int page)
{
    const PactTabCommands *tab = PactTabCommandsOf(page);
    if (!tab || tab->chargeContext == 0)
        return;
    if (!HasRight(tab->chargeRight)) {
        ShowMsg(PactDenial(tab->billType == 0 ? QStringLiteral("收款单") : QStringLiteral("付款单"),
                           QStringLiteral("新增")));
        return;
    }
    if (focusedPactId() <= 0 || m_detailGrids[size_t(page)]->focusedRow() < 0)
        return;
    // Here the gate applies whatever the tab's approvalGate says, because this command always
    // creates a new receipt or payment.
    if (!CheckPactPassed())
        return;
    openDetailEditor(page, 0, tab->chargeContext);
}

// Shared by adding, changing and charging. Callers have already checked the tab and its rights;
// this part fills the request, runs the editor and puts the saved row back into the tab.
void TFrm_AA_PactList::openDetailEditor(int page, int isModify, int chargeContext)
{
    const PactTabCommands *tab = PactTabCommandsOf(page);
    // The tab's own editor is dereferenced only without a charge context, and the add and edit
    // commands have made sure that it exists.
    const PactDetailEditor kind = chargeContext != 0 ? PactDetailEditor::Charge : *tab->editor;
    const PactDetailEditorOpener opener = PactDetailEditorOf(kind);
    if (!opener) {
        ShowMsg(PactEditorMissingText);
        return;
    }
    DataGrid *grid = m_detailGrids[size_t(page)];
    const MemTable &details = FDM_Detail[size_t(page)];
    const int detailRow = grid->focusedRow();
    // The key is read before the editor opens, because the callback needs it to find the row
    // again. Without a focused row or key column it is 0.
    const int detailKey = detailRow >= 0 && details.findColumn(tab->keyField) >= 0
        ? int(details.intValue(detailRow, details.findColumn(tab->keyField)))
        : 0;

    PactDetailEditorRequest r;
    r.owner = this;
    r.contractRow = CopyOfRow(FDM_Master1, cxGrid1->focusedRow());
    // A plain new record gets no detail row, so the request's row stays empty then.
    if (isModify == 1 || chargeContext != 0)
        r.detailRow = CopyOfRow(details, detailRow);
    r.isModify = isModify;
    // a modified record is never saved again as a new one; 开单 saves one receipt
    r.hideSaveNew = isModify == 1 || chargeContext != 0;
    r.billType = tab->billType;
    r.openContext = chargeContext;
    r.pactId = focusedPactId();
    // The focused key goes into the field that fits the case. With key 57, a change sets recordId
    // to 57; charge context 1 leaves recordId at 0 and sets linkInvoiceId to 57, and context 2
    // sets linkProjectId instead.
    r.recordId = isModify == 1 ? detailKey : 0;
    r.linkInvoiceId = chargeContext == 1 ? detailKey : 0;
    r.linkProjectId = chargeContext == 2 ? detailKey : 0;

    // the saved row goes into the tab; a reload that cannot be placed makes
    // the tab read its rows again afterwards
    bool saved = false;
    bool missed = false;
    // A charge counts as replacing too: the row that comes back is written over the invoice or
    // project row it was opened from, not added as a new one.
    const bool replaces = isModify == 1 || chargeContext != 0;
    const QString keyField = tab->keyField;
    const QPointer<TFrm_AA_PactList> self(this);
    // The flags are captured by reference, so the callback must only run while the opener is still
    // active. The window is checked on each call because it may have gone by then.
    r.onSaved = [self, page, replaces, detailKey, keyField, &saved, &missed](const MemTable &row) {
        saved = true;
        if (!self)
            return;
        qint64 key = detailKey;
        if (!replaces) {
            const int col = row.findColumn(keyField);
            // A new record's key is known only from the saved row. It is used only if exactly one
            // row came back with the key column; otherwise 0 is passed on.
            key = row.recordCount() == 1 && col >= 0 ? row.intValue(0, col) : 0;
        }
        if (forms::CopyToSourceView(self->m_detailGrids[size_t(page)], row, keyField, key, replaces) < 0)
            missed = true;
    };
    opener(r);
    // No member may be touched once the window is gone, so this test has to stand directly after
    // the opener.
    if (!self)
        return;
    if (missed)
        StartLoadDetailTab();
    // The contract's own row is read again only for tabs whose records affect it, and not after a
    // charge.
    if (saved && tab->refreshAfterSave && chargeContext == 0)
        RefreshFocusedContract();
}

// Works on the tab in front. It checks the right, the focused row, the operator's answer and the
// shipment lock before anything is sent to the server.
void TFrm_AA_PactList::DeleteDetailRecord()
{
    const int page = PageControl2->currentIndex();
    const PactTabCommands *tab = PactTabCommandsOf(page);
    if (!tab || tab->deleteRight.isEmpty())
        return;
    if (!HasRight(tab->deleteRight)) {
        ShowMsg(PactDenial(tab->module, QStringLiteral("删除")));
        return;
    }
    MemTable &details = FDM_Detail[size_t(page)];
    DataGrid *grid = m_detailGrids[size_t(page)];
    const int row = grid->focusedRow();
    const int keyCol = details.findColumn(tab->keyField);
    if (!details.isOpen() || details.isEmpty() || row < 0 || keyCol < 0)
        return;
    if (!AskYesNo(QStringLiteral("是否确定删除数据？"), this))
        return;
    const int id = int(details.intValue(row, keyCol));
    // a locked shipment is not sent; the server refuses it as well
    QString refusal;
    // The lock is tested on page 9 only, and only if the state column is present; elsewhere the
    // refusal stays empty and the delete goes on.
    if (const int state = details.findColumn(u"billstate"); page == 9 && state >= 0)
        refusal = ShipmentLockRefusal(int(details.intValue(row, state)));
    if (!refusal.isEmpty()) {
        ShowFailureList(detailFailure(refusal));
        return;
    }
    DeleteFocusedDetailRecord(page, id);
}

void TFrm_AA_PactList::DeleteFocusedDetailRecord(int page, int id)
{
    const PactTabCommands *tab = PactTabCommandsOf(page);
    const QString table = tab->table;
    const QString condition = tab->keyField + QLatin1Char('=') + QString::number(id);
    const bool refresh = tab->refreshAfterDelete;
    // The worker owns its own client through the shared pointer, so it stays alive even if the
    // window is destroyed during the request.
    auto client = std::make_shared<HttpClient>(NHP_Edit2);
    // The worker writes this text and the end handler reads it; empty means that the delete
    // succeeded.
    auto failure = std::make_shared<QString>();
    // Raised before the worker starts and lowered as the last step of the deferred handler, so the
    // window stays marked busy while a failure list is shown or the contract is refreshed.
    ++m_busy;
    const QPointer<TFrm_AA_PactList> self(this);
    WorkerOptions o;
    o.waitText = TextOr(Session().WaitDeletingText, "正在删除数据，请稍候......");
    o.onBusy = [self, failure, refresh](bool busy) {
        if (!self)
            return;
        self->freezeGrids(busy, true);
        if (busy)
            return;
        // The follow-up waits for the next pass of the event loop, so a dialog or a new load does
        // not start inside the worker's end notification.
        QTimer::singleShot(0, self, [self, failure, refresh] {
            if (!self)
                return;
            if (!failure->isEmpty())
                self->ShowFailureList(*failure);
            else if (refresh)
                self->RefreshFocusedContract();
            --self->m_busy;
        });
    };
    RunWorker(this, o, [self, client, table, condition, page, id, failure](WorkerContext &ctx) {
        // An empty answer means success. Any other text is the reason for the failure, and the row
        // then stays in the tab.
        const QString answer = SrvDelete1(*client, table, condition);
        if (!answer.isEmpty()) {
            *failure = detailFailure(answer);
            return;
        }
        ctx.sync([&] {
            if (!self)
                return;
            // The row is looked up again by its key, because its position may have changed since
            // the click. If it is no longer there, nothing needs to be removed.
            const int at = self->m_detailGrids[size_t(page)]->rowOfKey(id);
            if (at < 0)
                return;
            MemTable &t = self->FDM_Detail[size_t(page)];
            t.deleteRow(at);
            // The server has already deleted the record, so the local deletion is merged at once
            // and does not remain as a pending change.
            t.mergeChangeLog();
        });
    });
}

void TFrm_AA_PactList::DetailExportClick(int page)
{
    const PactTabCommands *tab = PactTabCommandsOf(page);
    if (!tab)
        return;
    if (!HasRight(tab->exportRight)) {
        ShowMsg(PactDenial(tab->module, QStringLiteral("导出")));
        return;
    }
    ExportGridToFile(this, m_detailGrids[size_t(page)]);
}

void TFrm_AA_PactList::DetailConfigClick(int page)
{
    const PactTabCommands *tab = PactTabCommandsOf(page);
    // A tab without commands or a configuration that reports false leaves the grids alone.
    // Otherwise the tab's own build mode is set before the rebuild starts.
    if (!tab || !OpenGridColumnConfig(tab->layoutName))
        return;
    GridBuildMode = tab->gridBuildMode;
    StartRebuildGrids();
}
