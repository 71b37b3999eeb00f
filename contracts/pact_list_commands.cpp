// The register's contract commands that open a window or load the list:
// 新增, 修改, 合同详情 (also a double click on a contract), 主要内容, 异常情况,
// the batch plans, the operation log, the export, the scan and batch query,
// and the master grid's menu.
#include "contracts/big_field_edit.h"
#include "contracts/pact_batch_query.h"
#include "contracts/pact_pass.h"
#include "contracts/pact_detail.h"
#include "contracts/pact_edit.h"
#include "contracts/pact_list_window.h"
#include "core/grid_helpers.h"
#include "core/grid_layout.h"
#include "core/messages.h"
#include "core/right_codes.h"
#include "core/rights.h"
#include "forms/paging.h"
#include "forms/source_view.h"
#include "listtools/grid_column_config.h"
#include "platform/grid/data_grid.h"
#include "qrcode/qrcode_open.h"

#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

namespace {

// The node picked in a category tree; the root "全部" (absolute index 0) or
// no node gives nothing.
NODEDATA pickedNode(QTreeWidget *tree)
{
    // A missing tree and a tree without a current item both end up as nullptr here, so the one
    // test below covers them together with the root.
    QTreeWidgetItem *item = tree ? tree->currentItem() : nullptr;
    // The root is recognised by its position as the first top-level item, not by its caption.
    // Whatever stands first in the tree is therefore treated as no pick.
    if (!item || item == tree->topLevelItem(0))
        return {};
    return NodeData(item);
}

} // namespace

// The commands here use this as their test for a usable contract: 0 means none, and they stop on
// any value not above 0. The table is checked first, so the grid's key is not read while the list
// is closed or empty.
int TFrm_AA_PactList::focusedPactId() const
{
    if (!FDM_Master1.isOpen() || FDM_Master1.isEmpty())
        return 0;
    // toInt gives 0 for a key that is empty or no number, which callers then treat like no focused
    // contract.
    return cxGrid1->focusedKey().toInt();
}

void TFrm_AA_PactList::SpBtAddClick()
{
    // The right is tested before any window is built, so an operator without it sees only the
    // denial text.
    if (!HasRight(Rights::PactAdd)) {
        ShowMsg(RightDenialText(QStringLiteral("基础数据->员工资料->合同目录"), QStringLiteral("新增")));
        return;
    }
    openContractEditor(0);
}

void TFrm_AA_PactList::SpBtEditClick()
{
    // The right comes before the focus test: without it the denial appears even when no contract
    // is focused, while a missing focus ends the command silently.
    if (!HasRight(Rights::PactModify)) {
        ShowMsg(RightDenialText(QStringLiteral("基础数据->员工资料->合同目录"), QStringLiteral("修改")));
        return;
    }
    if (focusedPactId() <= 0)
        return;
    openContractEditor(1);
}

// Runs the modal editor for both commands. With isModify 1 it opens the focused contract; with 0
// it starts a new one, preset from the nodes picked in the two trees. Saved rows arrive through
// the signal while the editor is still open, and what remains to be reloaded is decided after it
// closes.
void TFrm_AA_PactList::openContractEditor(int isModify)
{
    TFrm_AA_PactEdit1 editor(this);
    editor.IsModify = isModify;
    if (isModify == 1) {
        editor.PactId = focusedPactId();
        editor.setSaveNewHidden(true);
    } else {
        // With the root or nothing picked, the defaults are the fields of an empty NODEDATA, so a
        // new contract then starts without a preset category or item.
        const NODEDATA type = pickedNode(TreeView1), item = pickedNode(TreeView2);
        editor.DefaultPactTypeId = type.id;
        editor.DefaultPactTypeName = type.name;
        editor.DefaultItemTypeId = item.id;
        editor.DefaultItemTypeName = item.name;
    }
    // each saved contract goes into the page; a reload that did not hold it
    // makes the list read the page again afterwards
    bool missed = false;
    // The lambda holds a reference to the local flag. That works because the editor is a local
    // object too: the signal cannot fire once this method has returned. It may fire several times
    // in one session, and one missed row is enough to set the flag.
    connect(&editor, &TFrm_AA_PactEdit1::recordSaved, this, [this, &missed](const forms::SavedRecord &saved) {
        // The count has to be taken before the copy, since the copy may append a row. Only the
        // difference tells a new contract from one written over its old row.
        const int rowsBefore = FDM_Master1.recordCount();
        if (forms::CopyToSourceView(cxGrid1, saved.row, QStringLiteral("pactid"), saved.key, saved.modified) < 0) {
            missed = true;
            return;
        }
        // a new contract joins the result the total counts
        if (FDM_Master1.recordCount() > rowsBefore) {
            // With 20 rows before and 21 after, the paging total grows by 1 and the bar is
            // redrawn. A modified contract leaves the count at 20 and skips this.
            forms::countRowsChanged(Paging, FDM_Master1.recordCount() - rowsBefore);
            PagingBar1->showState(Paging);
        }
    });
    editor.exec();
    // Closing the editor without a save leaves the list and the detail tab as they were.
    if (editor.Saved != 1)
        return;
    // The whole list is read again here, so the detail load below is left to the other path, where
    // the rows were placed directly.
    if (missed) {
        N6Click();
        return;
    }
    // The id is read from the grid again instead of reusing an earlier one, because the copied
    // rows may have changed what is focused. It is set before the detail tab is loaded.
    CurPactId = focusedPactId();
    StartLoadDetailTab();
}

void TFrm_AA_PactList::N90Click()
{
    const int pactId = focusedPactId();
    if (pactId <= 0)
        return;
    // The window lives only for this call; the contract's id and the list's table must be set
    // before exec, which returns when it is closed.
    TFrm_AA_PactDetail1 detail(this);
    detail.PactId = pactId;
    detail.FDM_Refer = FDM_Master1;
    detail.exec();
}

void TFrm_AA_PactList::N52Click()
{
    openBigField(0);
}

void TFrm_AA_PactList::N54Click()
{
    openBigField(1);
}

// Both text commands share this editor: fieldFlag 0 opens the main content and 1 the abnormal
// situation of the same contract. The flags and the id are set before exec starts the dialog.
void TFrm_AA_PactList::openBigField(int fieldFlag)
{
    const int pactId = focusedPactId();
    if (pactId <= 0)
        return;
    TFrm_Clt_EditBigFld1 editor(this);
    editor.EditTbFlag = 0;
    editor.EditFldFlag = fieldFlag;
    editor.TbId = pactId;
    editor.exec();
}

// Here billType 0 means receipts and any other value payments. It picks the module name in the
// denial, the right that is tested and the tab that is read again at the end.
void TFrm_AA_PactList::openBatchPlans(int billType)
{
    const QString module = billType == 0 ? QStringLiteral("收款计划") : QStringLiteral("付款计划");
    if (!HasRight(billType == 0 ? Rights::ReceiptPlanAdd : Rights::PaymentPlanAdd)) {
        ShowMsg(PactDenial(module, QStringLiteral("新增")));
        return;
    }
    const int pactId = focusedPactId();
    if (pactId <= 0)
        return;
    const PactDetailEditorOpener opener = PactDetailEditorOf(PactDetailEditor::ProjectBatch);
    // Openers are looked up at run time, so an empty one is possible; calling it without this test
    // would fail instead of showing the message.
    if (!opener) {
        ShowMsg(PactEditorMissingText);
        return;
    }
    PactDetailEditorRequest r;
    r.owner = this;
    // The editor gets a copy of the focused contract's row, so it does not depend on the focus
    // staying there.
    r.contractRow = CopyOfRow(FDM_Master1, cxGrid1->focusedRow());
    r.billType = billType;
    r.pactId = pactId;
    bool saved = false;
    // The callback writes to a local variable, so it must not be called after this method returns.
    // The flag is read directly after the opener call, which relies on the opener coming back only
    // when the editor is done.
    r.onSaved = [&saved](const MemTable &) { saved = true; };
    // The window may be destroyed while the editor is open. The guarded pointer then turns null,
    // and the test after the call keeps the members from being touched.
    const QPointer<TFrm_AA_PactList> self(this);
    opener(r);
    // the plans show on their own tab, read again when it is the active one
    if (self && saved && PageControl2->currentIndex() == (billType == 0 ? 2 : 5))
        StartLoadDetailTab();
}

void TFrm_AA_PactList::N55Click()
{
    openBatchPlans(0);
}

void TFrm_AA_PactList::N56Click()
{
    openBatchPlans(1);
}

void TFrm_AA_PactList::N5Click()
{
    const int pactId = focusedPactId();
    if (pactId > 0)
        ShowOpLog(pactId, 1);
}

void TFrm_AA_PactList::N8Click()
{
    if (!HasRight(Rights::PactExport)) {
        ShowMsg(PactDenial(QStringLiteral("合同目录"), QStringLiteral("导出")));
        return;
    }
    ExportBandedGridToFile(this, cxGrid1);
}

// A scan replaces the whole list condition: the filter pages and trees take no part, while the
// operator's scope is still passed in. BaseCondition stays unchanged, unlike in the batch query.
void TFrm_AA_PactList::RunScanQuery()
{
    const QString text = Edit1->text();
    if (text.isEmpty()) {
        ShowMsg(QStringLiteral("请扫描或输入合同编号(产品序列号)！"));
        return;
    }
    forms::beginPageAction(Paging, forms::PageAction::All);
    ListCondition = PactScanCondition(text, PactScopeCondition());
    m_conditionSet = true;
    // after the load: an empty result keeps the text to correct it, a found
    // one clears the field for the next scan
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(this, &TFrm_AA_PactList::listLoaded, this, [this, once] {
        // Disconnecting first makes this a one-time reaction; otherwise each later refresh would
        // also clear the field or take the focus. The connection sits in a shared pointer because
        // it gets its value only after the lambda has been created.
        disconnect(*once);
        if (FDM_Master1.recordCount() == 0) {
            Edit1->setFocus();
            // The cursor goes to the end without selecting the text, so the operator can correct
            // the last characters at once.
            Edit1->end(false);
        } else {
            Edit1->clear();
            Edit1->setFocus();
        }
    });
    // The load starts only after the handler is connected, so its listLoaded signal cannot be
    // missed.
    StartLoadPactList();
}

void TFrm_AA_PactList::N72Click()
{
    {
        // The inner block destroys the dialog before the list starts to load.
        TFrm_Clt_BatchQuery1 dialog(this);
        dialog.exec();
        if (dialog.Confirmed != 1)
            return;
        // The leading 1=1 is a complete condition in itself, so further terms can simply be
        // appended, and an empty query from the dialog still gives valid SQL. The scope is not
        // stored here but added when the list condition is put together.
        BaseCondition = QStringLiteral("1=1") + dialog.QueryCondition;
    }
    forms::beginPageAction(Paging, forms::PageAction::All);
    ListCondition = BaseCondition + PactScopeCondition();
    m_conditionSet = true;
    StartLoadPactList();
}

// Builds the popup from one table whose row order is the menu order. The two submenus are filled
// at the point where their row comes up.
void TFrm_AA_PactList::buildMasterMenu()
{
    using Self = TFrm_AA_PactList;
    enum Kind { Command, Separator, PassMenu, UpdateMenu };
    struct Item {
        Kind kind;
        const char *name; // the action's object name, or none
        const char16_t *caption;
        // Only Command rows carry a method to run; separators and submenu rows hold null here, and
        // the switch does not read it for them.
        void (Self::*run)();
    };
    static const Item items[] = {
        {Command, "N6", u"刷新", &Self::N6Click},
        {Separator, nullptr, nullptr, nullptr},
        {Command, "N80", u"收拢", &Self::N80Click},
        {Command, "N81", u"展开", &Self::N81Click},
        {Separator, nullptr, nullptr, nullptr},
        {Command, nullptr, u"表格列配置", &Self::ColumnConfigClick},
        {Separator, nullptr, nullptr, nullptr},
        {Command, nullptr, u"新增合同", &Self::SpBtAddClick},
        {Command, nullptr, u"修改合同", &Self::SpBtEditClick},
        {Command, "N90", u"合同详情", &Self::N90Click},
        {Command, "N52", u"主要内容", &Self::N52Click},
        {Command, "N54", u"异常情况", &Self::N54Click},
        {Command, "N73", u"个人二维码", &Self::N73Click},
        {Separator, nullptr, nullptr, nullptr},
        {Command, "N10", u"删除合同", &Self::SpBtDeleteClick},
        {Separator, nullptr, nullptr, nullptr},
        {PassMenu, "N83", u"审批操作", nullptr},
        {UpdateMenu, "N2", u"批量更新", nullptr},
        {Command, "N72", u"批量查询", &Self::N72Click},
        {Separator, nullptr, nullptr, nullptr},
        {Command, "N55", u"批量收款计划", &Self::N55Click},
        {Command, "N56", u"批量付款计划", &Self::N56Click},
        {Separator, nullptr, nullptr, nullptr},
        {Command, "N5", u"操作日志", &Self::N5Click},
        {Command, "N8", u"导出数据", &Self::N8Click},
        {Command, "N89", u"导出图文", &Self::N89Click},
        {Command, nullptr, u"打印", &Self::SpeedButton19Click},
    };
    AutoResfreshPop1 = new QMenu(this);
    for (const Item &i : items) {
        switch (i.kind) {
        case Separator: AutoResfreshPop1->addSeparator(); break;
        case Command: addMenuCommand(AutoResfreshPop1, i.name, QString::fromUtf16(i.caption), i.run); break;
        case PassMenu:
            N83 = AutoResfreshPop1->addMenu(QString::fromUtf16(i.caption));
            N83->setObjectName(QString::fromLatin1(i.name));
            // N83 has to be assigned first, because this call adds its entries to that member. The
            // same order holds for N2 below.
            buildPassMenu();
            break;
        case UpdateMenu:
            N2 = AutoResfreshPop1->addMenu(QString::fromUtf16(i.caption));
            N2->setObjectName(QString::fromLatin1(i.name));
            buildUpdateMenu();
            break;
        }
    }
    // F5 refreshes wherever the focus is in the window
    N6 = AutoResfreshPop1->findChild<QAction *>(QStringLiteral("N6"));
    // The action was found by the object name given in the table. If that row were renamed, the
    // lookup would return null and this line would crash.
    N6->setShortcut(QKeySequence(Qt::Key_F5));
    N6->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A shortcut with this context works for the widgets its action has been added to. Adding it
    // to the window itself makes F5 work there and in its child widgets, not just in the popup.
    addAction(N6);
}

// The slot type is a template parameter so that the same helper takes the member functions of the
// master table and the lambdas of both submenus.
template <typename Slot>
QAction *TFrm_AA_PactList::addMenuCommand(QMenu *menu, const char *name, const QString &caption, Slot slot)
{
    QAction *a = menu->addAction(caption);
    // Entries without a name keep an empty object name and cannot be found by findChild later.
    if (name)
        a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, slot);
    return a;
}

void TFrm_AA_PactList::buildPassMenu()
{
    // The position in this array is the action number handed to PactPassAction: N84 runs action 0
    // and N87 action 3. The caption comes from the same number, so the order must not change on
    // its own.
    const char *passNames[] = {"N84", "N85", "N86", "N87"};
    for (int action = 0; action < 4; ++action)
        addMenuCommand(N83, passNames[action], PactPassCaption(action), [this, action] { PactPassAction(action); });
}

void TFrm_AA_PactList::buildUpdateMenu()
{
    // The flag selects which of the two tree classifications is updated: false the category, true
    // the item.
    addMenuCommand(N2, "N20", QStringLiteral("更新合同类别"), [this] { BatchUpdateCategory(false); });
    addMenuCommand(N2, "N4", QStringLiteral("更新合同项目"), [this] { BatchUpdateCategory(true); });
    struct Update {
        const char *name;
        const char16_t *caption;
        const char *column;
        int kind;
        bool separatorAfter;
    };
    // Each row becomes one command that passes its number and column on together. N3, for example,
    // calls BatchUpdateColumn with 6 and chargecurrencyid, so both values of a row must be changed
    // as a pair.
    static const Update updates[] = {
        {"N3", u"更新结算币种", "chargecurrencyid", 6, false},
        {"N9", u"更新结算方式", "chargetypeid", 7, false},
        {"N23", u"更新结算类型", "chargemodeid", 8, true},
        {"N14", u"更新签订日期", "signdate", 100, false},
        {"N18", u"更新开始日期", "newdate", 101, false},
        {"N15", u"更新截止日期", "enddate", 102, false},
        {"N21", u"更新录入日期", "opdate", 103, false},
        {"N71", u"更新质保到期日期", "warrantydate", 104, true},
        {"N22", u"更新业务员", "salesmanid", 10, false},
        {"N19", u"更新业务部门", "departmentid", 9, true},
        {"N24", u"更新甲方单位", "jcompanyid", 11, false},
        {"N25", u"更新乙方单位", "ycompanyid", 12, true},
        {"N35", u"更新运费方式", "freightid", 13, false},
        {"N36", u"更新定金方式", "depositid", 14, false},
        {"N37", u"更新货款方式", "paymentid", 15, true},
        {"N67", u"更新执行节点", "execnodeid", 16, false},
        {"N68", u"更新回款节点", "collectionsnodeid", 17, false},
        {"N69", u"更新执行异常", "execabnormalid", 18, true},
        {"N65", u"更新收付类型", "balancetype", -13, false},
        {"N26", u"更新合同状态", "billstate", -12, false},
        {"N27", u"更新归档标志", "useflag", -11, false},
        {"N70", u"更新质保到期提醒", "warrantyflag", -14, false},
    };
    N2->addSeparator();
    for (const Update &u : updates) {
        const QString column = QString::fromLatin1(u.column);
        const int kind = u.kind;
        // The number and column are captured by value, so each entry keeps its own pair after the
        // loop has moved on.
        addMenuCommand(N2, u.name, QString::fromUtf16(u.caption), [this, kind, column] { BatchUpdateColumn(kind, column); });
        if (u.separatorAfter)
            N2->addSeparator();
    }
}

void TFrm_AA_PactList::N80Click()
{
    cxGrid1->collapseAll();
}

void TFrm_AA_PactList::N81Click()
{
    cxGrid1->expandAll();
}

void TFrm_AA_PactList::ColumnConfigClick()
{
    if (OpenGridColumnConfig(QStringLiteral("合同目录主项"))) {
        // The mode is set only once the configuration reports a change to apply, and before the
        // rebuild starts. The detail tabs set their own mode in the same way.
        GridBuildMode = 1;
        StartRebuildGrids();
    }
}

// 个人二维码: guarded by the list's export right, on the whole table the list holds.
void TFrm_AA_PactList::N73Click()
{
    if (!HasRight(Rights::PactExport)) {
        ShowMsg(RightDenialText(QStringLiteral("基础数据->员工资料->合同目录"), QStringLiteral("导出")));
        return;
    }
    if (!FDM_Master1.isOpen() || FDM_Master1.isEmpty())
        return;
    OpenPactQrCode(this, cxGrid1->focusedValue(QStringLiteral("pactid")).toInt(), FDM_Master1);
}

void TFrm_AA_PactList::N89Click()
{
    if (FDM_Master1.isOpen() && !FDM_Master1.isEmpty())
        OpenOutputFile(0, &FDM_Master1, cxGrid1);
}

void TFrm_AA_PactList::SpdOperatorClick()
{
    if (!FDM_Master1.isOpen() || FDM_Master1.isEmpty())
        return;
    // The id is kept so that it can be compared after the file window closes. The row is refreshed
    // only if the same contract is still focused.
    const int pactId = cxGrid1->focusedValue(QStringLiteral("pactid")).toInt();
    if (pactId <= 0)
        return;
    OpenPicFiles(0, pactId, pactId);
    // the row's attachment count changes with what was added or deleted
    if (cxGrid1->focusedValue(QStringLiteral("pactid")).toInt() == pactId)
        RefreshFocusedContract();
}
