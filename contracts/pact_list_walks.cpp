// The register's commands over the selected contracts: delete, the four
// approval actions and the 24 batch updates. Each walks the selection from
// the last contract in the grid to the first on a worker, changes the list
// row by row on the main thread and lists the refused contracts at the end.
#include "contracts/pact_grids.h"
#include "contracts/pact_list_window.h"
#include "contracts/pact_pass.h"
#include "core/account_settings.h"
#include "core/bill_info_dialog.h"
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/grid_layout.h"
#include "core/messages.h"
#include "core/right_codes.h"
#include "core/rights.h"
#include "core/worker_road.h"
#include "forms/list_window.h"
#include "listtools/batch_value_picker.h"
#include "masterdata/category_pick_open.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_model.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {

const QString kPactModule = QStringLiteral("合同目录");

// The approval state of a row; 0 when the list lacks it. The lock is the
// server's whatever the approval setting, so the rows are tested the same.
int passStateOf(const MemTable &list, int row)
{
    const int col = list.findColumn(u"pass_state");
    // A negative row, such as a failed key lookup gives, is tested first, so the null test and the
    // read below see valid positions.
    if (row < 0 || col < 0 || list.isNull(row, col))
        return 0;
    return int(list.intValue(row, col));
}

} // namespace

std::vector<int> TFrm_AA_PactList::PickedRows() const
{
    if (!FDM_Master1.isOpen())
        return {};
    // Ticked rows win; with none ticked the focused row stands in. The numbers are table rows, put
    // in the order of the grid: table rows 4 and 9 shown at places 6 and 2 come out as 9, 4.
    std::vector<int> rows = cxGrid1->checkedRows();
    if (rows.empty() && cxGrid1->focusedRow() >= 0)
        rows.push_back(cxGrid1->focusedRow());
    std::stable_sort(rows.begin(), rows.end(), [this](int a, int b) {
        return cxGrid1->gridModel()->rowOfTableRow(a) < cxGrid1->gridModel()->rowOfTableRow(b);
    });
    return rows;
}

std::vector<PactWalkTarget> TFrm_AA_PactList::SelectedTargets() const
{
    std::vector<PactWalkTarget> targets;
    // Without the key column no contract can be addressed. The target list then stays empty and
    // startWalk returns without starting a worker.
    const int key = FDM_Master1.findColumn(u"pactid");
    if (!FDM_Master1.isOpen() || key < 0)
        return targets;
    for (int row : PickedRows()) {
        PactWalkTarget t;
        // its place in the grid; a row inside a collapsed group counts by its place in the page
        const int shown = cxGrid1->gridModel()->rowOfTableRow(row);
        // Numbers count from one: place 0 in the grid becomes 1, and table row 4 inside a
        // collapsed group becomes 5.
        t.number = (shown >= 0 ? shown : row) + 1;
        t.key = int(FDM_Master1.intValue(row, key));
        targets.push_back(t);
    }
    // The highest number comes first, so a row removed during the walk does not shift the ones
    // still to come.
    std::stable_sort(targets.begin(), targets.end(),
                     [](const PactWalkTarget &a, const PactWalkTarget &b) { return a.number > b.number; });
    return targets;
}

void TFrm_AA_PactList::startWalk(Walk walk)
{
    if (walk.targets.empty())
        return;
    // Deleting rows can move the focus again and again. With ListReady false those moves load no
    // details; listReadyAgain ends this when the walk is over.
    ListReady = false;
    auto client = std::make_shared<HttpClient>(walk.kind == PactWalkKind::Approval ? NHP_Edit3 : NHP_Edit1);
    // The worker stores the refused contracts here before it ends, and the end of the busy state
    // reads them. The text is shared because both lambdas outlive this method.
    auto lines = std::make_shared<QString>();
    ++m_busy;
    const QPointer<TFrm_AA_PactList> self(this);
    WorkerOptions o;
    o.waitText = walk.waitText;
    o.onBusy = [self, lines](bool busy) {
        if (!self)
            return;
        self->freezeGrids(busy, false);
        if (busy)
            return;
        // The call is not forced: if the same contract still has the focus, its tab stays as it
        // is. If that contract was deleted, the focus now gives another id and its tab is loaded.
        if (!self->listReadyAgain())
            self->masterFocusChanged(false);
        // the failure list once the window is enabled again
        QTimer::singleShot(0, self, [self, lines] {
            if (!self)
                return;
            self->ShowFailureList(*lines);
            --self->m_busy;
        });
    };
    // The walk moves into the worker after its kind and wait text have been read above. Its
    // targets were gathered on the main thread, so the worker does not have to ask the grid for
    // the selection.
    RunWorker(this, o, [walk = std::move(walk), client, lines](WorkerContext &ctx) {
        // RunPactWalk runs on the worker and gets two callbacks: send talks to the server for one
        // contract, accepted brings the list up to date. Since accepted also runs on the worker,
        // it must go through ctx.sync before it touches the table or grid.
        const PactWalkOutcome out = RunPactWalk(
            walk.kind, walk.targets, [&](int key) { return walk.send(*client, key); },
            [&](int key) {
                if (walk.accepted)
                    walk.accepted(ctx, *client, key);
            });
        *lines = out.lines;
    });
}

void TFrm_AA_PactList::ShowFailureList(const QString &lines)
{
    // Empty parts are skipped, so a walk without refusals hands over an empty list and not one
    // blank line.
    ShowBillInfo(this, lines.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));
}

void TFrm_AA_PactList::SpBtDeleteClick()
{
    if (!HasRight(Rights::PactDelete)) {
        ShowMsg(PactDenial(kPactModule, QStringLiteral("删除")));
        return;
    }
    if (!FDM_Master1.isOpen() || FDM_Master1.isEmpty())
        return;
    // the question names the contracts, so a moved focus cannot pass unseen
    QStringList names;
    // SelectedTargets draws on PickedRows as well, so the names in the question belong to the
    // contracts the walk will take.
    for (int row : PickedRows())
        names.append(forms::recordName(FDM_Master1, row, {QStringLiteral("tablecode"), QStringLiteral("name")}, cxGrid1));
    if (!AskYesNo(forms::deleteQuestion(QStringLiteral("是否确定删除？"), names), this))
        return;
    StartDeleteContracts();
}

void TFrm_AA_PactList::StartDeleteContracts()
{
    startWalk(DeleteSelectedContracts());
}

TFrm_AA_PactList::Walk TFrm_AA_PactList::DeleteSelectedContracts()
{
    Walk walk;
    walk.kind = PactWalkKind::Delete;
    walk.waitText = TextOr(Session().WaitDeletingText, "正在删除数据，请稍候......");
    walk.targets = SelectedTargets();
    // Refusals are settled here from the states in the list, while the grid can still be asked. A
    // target carries its refusal into the walk.
    for (PactWalkTarget &t : walk.targets)
        t.refusal = PactDeleteRefusal(passStateOf(FDM_Master1, cxGrid1->rowOfKey(t.key)));
    walk.send = [](HttpClient &client, int key) {
        return SrvDelete1(client, QStringLiteral("aa_pact"), QStringLiteral("pactid=") + QString::number(key));
    };
    const QPointer<TFrm_AA_PactList> self(this);
    walk.accepted = [self](WorkerContext &ctx, HttpClient &, int key) {
        ctx.sync([&] {
            if (!self)
                return;
            // The row is found by key each time, because rows deleted earlier in the walk can have
            // changed the positions.
            const int row = self->cxGrid1->rowOfKey(key);
            if (row < 0)
                return;
            // The tick is cleared while the row still exists. After deleteRow the same index would
            // stand for the following row.
            self->cxGrid1->setRowChecked(row, false);
            self->FDM_Master1.deleteRow(row);
            self->FDM_Master1.mergeChangeLog();
            forms::countRowsChanged(self->Paging, -1);
            // The bar alone is brought up to date. UpdatePageStatus would also clear the grid's
            // sort order and expand the groups in the middle of the walk.
            self->PagingBar1->showState(self->Paging);
        });
    };
    return walk;
}

void TFrm_AA_PactList::PactPassAction(int action)
{
    // Withdrawing asks its question here and skips the dialog further down, so it has no date or
    // advice of its own to send.
    if (action == PassWithdraw && !AskYesNo(QStringLiteral("是否确定撤回审批合同？"), this))
        return;
    if (!FDM_Master1.isOpen() || FDM_Master1.isEmpty())
        return;
    if (CfgPactPassFlag == 0) {
        ShowMsg(PactPassOffText);
        return;
    }
    if ((action == PassApprove || action == PassReject) && !HasRight(Rights::PactApprovalAdd)) {
        ShowMsg(PactDenial(QStringLiteral("合同审批"), QStringLiteral("新增")));
        return;
    }
    QString date, advice;
    if (action != PassWithdraw) {
        TFrm_AA_PactPass1 dialog(this);
        dialog.PassAction = action;
        dialog.exec();
        // Closing the dialog without confirming leaves Confirmed at another value than 1, and no
        // contract is touched.
        if (dialog.Confirmed != 1)
            return;
        date = dialog.PassDate;
        advice = dialog.PassAdvice;
    }
    startWalk(PactPassSelected(action, date, advice));
}

TFrm_AA_PactList::Walk TFrm_AA_PactList::PactPassSelected(int action, const QString &date, const QString &advice)
{
    Walk walk;
    walk.kind = PactWalkKind::Approval;
    walk.waitText = TextOr(Session().WaitSavingText, "正在保存数据，请稍候......");
    walk.targets = SelectedTargets();
    // Action, date and advice are captured by value because send runs on the worker after this
    // method has returned.
    walk.send = [action, date, advice](HttpClient &client, int key) {
        return SrvPactPass(client, action, key, date, advice);
    };
    // the row shows what the server stored; a failed reload keeps it
    const QString fields = MasterFields.isEmpty() ? PactAlwaysFetched().join(QLatin1Char(',')) : MasterFields;
    const QPointer<TFrm_AA_PactList> self(this);
    walk.accepted = [self, fields](WorkerContext &ctx, HttpClient &client, int key) {
        MemTable answer;
        // The contract is read again on the worker with the walk's own client, so the main thread
        // does not wait for the network. Just the copying into the row needs ctx.sync.
        if (!SrvGetPackData(answer, client, 0, QStringLiteral("v_aa_pactlist a"), fields, QStringLiteral("pactid asc"), 1,
                            QStringLiteral("pactid=") + QString::number(key)))
            return;
        ctx.sync([&] {
            if (self)
                CopyReloadedContract(self->FDM_Master1, self->cxGrid1->rowOfKey(key), answer, key);
        });
    };
    return walk;
}

void TFrm_AA_PactList::BatchUpdateColumn(int patchKind, const QString &column)
{
    if (!HasRight(Rights::PactModify)) {
        ShowMsg(PactDenial(kPactModule, QStringLiteral("修改")));
        return;
    }
    // archiving takes the right of the editor's archive box as well
    if (column == u"useflag" && !HasRight(Rights::PactArchiveModify)) {
        ShowMsg(PactDenial(RightModuleName(Rights::PactArchiveModify), QStringLiteral("修改")));
        return;
    }
    if (!FDM_Master1.isOpen() || FDM_Master1.isEmpty())
        return;
    // -1 stands for no choice. It survives when the picker is closed without confirming, and the
    // test after the block then ends the command.
    int value = -1;
    QString displayField, displayText;
    {
        // The inner block ends the picker's life before the walk starts; the chosen values are
        // copied out first.
        TFrm_AA_PatchEdit1 picker(this);
        picker.PatchKind = patchKind;
        picker.exec();
        if (picker.Confirmed == 1) {
            value = picker.ChosenId;
            displayField = picker.DisplayField;
            displayText = picker.ChosenText;
        }
    }
    if (value == -1)
        return;
    startWalk(BatchUpdateSelected(column, value, displayField, displayText));
}

void TFrm_AA_PactList::BatchUpdateCategory(bool itemTree)
{
    if (!HasRight(Rights::PactModify)) {
        ShowMsg(PactDenial(kPactModule, QStringLiteral("修改")));
        return;
    }
    if (!FDM_Master1.isOpen() || FDM_Master1.isEmpty())
        return;
    // itemTree decides three names that must match: the tree's table, the id column and the column
    // that shows the name. True gives aa_itemtype, itemtypeid and by_itemtype; false gives
    // aa_pacttype, pacttypeid and by_pacttype.
    const std::optional<CategoryNodePick> pick =
        PickCategoryNode(this, itemTree ? QStringLiteral("aa_itemtype") : QStringLiteral("aa_pacttype"));
    if (!pick || pick->id == -1)
        return;
    startWalk(BatchUpdateSelected(itemTree ? QStringLiteral("itemtypeid") : QStringLiteral("pacttypeid"), int(pick->id),
                                  itemTree ? QStringLiteral("by_itemtype") : QStringLiteral("by_pacttype"), pick->name));
}

TFrm_AA_PactList::Walk TFrm_AA_PactList::BatchUpdateSelected(const QString &column, int value,
                                                             const QString &displayField, const QString &displayText)
{
    // every row of one batch carries the same time
    const QString time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The text of the change is the same for the whole batch, so it is built once. The worker adds
    // just the condition with the key.
    const QString set = PactBatchSetText(column, value, displayText, time, Session().OpId);
    Walk walk;
    walk.kind = PactWalkKind::Update;
    walk.waitText = TextOr(Session().WaitSavingText, "正在保存数据，请稍候......");
    walk.targets = SelectedTargets();
    // The right is read once, so one batch judges its contracts by the same rule. The refusal then
    // depends on this right and on the approval state of the row.
    const bool approvedChange = HasRight(Rights::PactApprovalModify);
    for (PactWalkTarget &t : walk.targets)
        t.refusal = PactLockRefusal(passStateOf(FDM_Master1, cxGrid1->rowOfKey(t.key)), approvedChange);
    walk.send = [set](HttpClient &client, int key) {
        // The call needs a table to work with, but nothing reads it afterwards: the list is
        // changed in accepted, from the values already at hand.
        MemTable scratch;
        const QString id = QStringLiteral("pactid=") + QString::number(key);
        return SrvUpdate1(0, scratch, client, QStringLiteral("aa_pact"), set, id, QStringLiteral("pactid=0"), id,
                          QStringLiteral("v_aa_pactlist"), QStringLiteral("pactid"));
    };
    const QPointer<TFrm_AA_PactList> self(this);
    walk.accepted = [self, column, value, displayField, displayText](WorkerContext &ctx, HttpClient &, int key) {
        ctx.sync([&] {
            if (!self)
                return;
            MemTable &list = self->FDM_Master1;
            const int row = self->cxGrid1->rowOfKey(key);
            if (row < 0)
                return;
            // The layout decides which columns were loaded, so both the changed column and its
            // display column may be absent. An absent one is skipped, and the other is still
            // written.
            const int col = list.findColumn(column);
            // With kDateChosenId the value is a marker, not an id, and the chosen text itself goes
            // into the column. Otherwise the text goes to the display column and the value to the
            // column: id 5 for pacttypeid writes 5 there and the name into by_pacttype.
            if (value == TFrm_AA_PatchEdit1::kDateChosenId) {
                if (col >= 0)
                    list.setValue(row, col, displayText);
            } else {
                const int shown = displayField.isEmpty() ? -1 : list.findColumn(displayField);
                if (shown >= 0)
                    list.setValue(row, shown, displayText);
                // A Boolean column gets true or false, so 1 for such a column is stored as true
                // and 0 as false; another type keeps the number.
                if (col >= 0)
                    list.setValue(row, col, list.column(col).type == FieldType::Boolean ? QVariant(value != 0)
                                                                                       : QVariant(value));
            }
            // The server has already stored the change, so it becomes part of the table's data and
            // does not stay behind as a pending edit.
            list.mergeChangeLog();
        });
    };
    return walk;
}
