// The register's contract commands that open a window: 新增, 修改, 合同详情
// (also a double click on a contract), 主要内容 and 异常情况.
#include "contracts/big_field_edit.h"
#include "contracts/pact_detail.h"
#include "contracts/pact_edit.h"
#include "contracts/pact_list_window.h"
#include "core/grid_layout.h"
#include "core/messages.h"
#include "core/rights.h"
#include "forms/source_view.h"
#include "platform/grid/data_grid.h"

#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

namespace {

// The node picked in a category tree; the root "全部" (absolute index 0) or
// no node gives nothing.
NODEDATA pickedNode(QTreeWidget *tree)
{
    QTreeWidgetItem *item = tree ? tree->currentItem() : nullptr;
    if (!item || item == tree->topLevelItem(0))
        return {};
    return NodeData(item);
}

} // namespace

int TFrm_AA_PactList::focusedPactId() const
{
    if (!FDM_Master1.isOpen() || FDM_Master1.isEmpty())
        return 0;
    return cxGrid1->focusedKey().toInt();
}

void TFrm_AA_PactList::SpBtAddClick()
{
    if (!HasRight(QStringLiteral("0101303"))) {
        ShowMsg(RightDenialText(QStringLiteral("基础数据->员工资料->合同目录"), QStringLiteral("新增")));
        return;
    }
    openContractEditor(0);
}

void TFrm_AA_PactList::SpBtEditClick()
{
    if (!HasRight(QStringLiteral("0101304"))) {
        ShowMsg(RightDenialText(QStringLiteral("基础数据->员工资料->合同目录"), QStringLiteral("修改")));
        return;
    }
    if (focusedPactId() <= 0)
        return;
    openContractEditor(1);
}

void TFrm_AA_PactList::openContractEditor(int isModify)
{
    TFrm_AA_PactEdit1 editor(this);
    editor.IsModify = isModify;
    if (isModify == 1) {
        editor.PactId = focusedPactId();
        editor.BitBtn1->setVisible(false);
    } else {
        const NODEDATA type = pickedNode(TreeView1), item = pickedNode(TreeView2);
        editor.DefaultPactTypeId = type.id;
        editor.DefaultPactTypeName = type.name;
        editor.DefaultItemTypeId = item.id;
        editor.DefaultItemTypeName = item.name;
    }
    // each saved contract goes into the page; a reload that did not hold it
    // makes the list read the page again afterwards
    bool missed = false;
    connect(&editor, &TFrm_AA_PactEdit1::recordSaved, this, [this, &missed](const forms::SavedRecord &saved) {
        if (forms::CopyToSourceView(cxGrid1, saved.row, QStringLiteral("pactid"), saved.key, saved.modified) < 0)
            missed = true;
    });
    editor.exec();
    if (editor.Saved != 1)
        return;
    if (missed) {
        N6Click();
        return;
    }
    CurPactId = focusedPactId();
    StartLoadDetailTab();
}

void TFrm_AA_PactList::N90Click()
{
    const int pactId = focusedPactId();
    if (pactId <= 0)
        return;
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
