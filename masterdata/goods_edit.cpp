/*
 * Edits one product on top of forms::RecordEditor, with the boxes kept in a separate
 * GoodsEditFields widget. This class handles the flow around them: it starts the extra loads on
 * show, passes the loaded record or the defaults to the fields, checks their values and turns them
 * into a save plan. The opener can set DefaultGoodsTypeId and DefaultGoodsTypeName, which are used
 * when the form is cleared for a new product.
 */
#include "masterdata/goods_edit.h"

#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/grid_layout.h"
#include "core/right_codes.h"
#include "core/worker_road.h"
#include "forms/record_text.h"
#include "masterdata/category_drop_down.h"
#include "masterdata/goods_edit_fields.h"
#include "masterdata/record_values.h"
#include "masterdata/save_plans.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

forms::EditorSpec goodsSpec()
{
    forms::EditorSpec s;
    s.caption = QStringLiteral("产品资料");
    s.table = QStringLiteral("aa_goods");
    s.view = QStringLiteral("v_aa_goodslist a");
    s.keyField = QStringLiteral("goodsid");
    s.addRight = Rights::GoodsAdd;
    s.buttonsBeside = true;
    s.editRight = Rights::GoodsModify;
    return s;
}

} // namespace

TFrm_AA_GoodsEdit1::TFrm_AA_GoodsEdit1(QWidget *owner) : forms::RecordEditor(goodsSpec(), owner)
{
    buildUi();
    resize(kClientWidth, kClientHeight);
}

void TFrm_AA_GoodsEdit1::buildFields(QVBoxLayout *root)
{
    Fields = new GoodsEditFields(this);
    root->addWidget(Fields);
}

QWidget *TFrm_AA_GoodsEdit1::firstField()
{
    return Fields->Edit1;
}

void TFrm_AA_GoodsEdit1::FormShow()
{
    EditorSideLoads loads;
    loads.treeTable = QStringLiteral("aa_goodstype");
    loads.treeKeyField = QStringLiteral("goodstypeid");
    loads.labelLayout = QStringLiteral("产品目录主项");
    loads.picker = Fields->CategoryPicker;
    loads.labelPanels = {Fields->GridPanel1, Fields->GridPanel2};
    // Two loads are asked for, the category tree and the label layout, and the callback takes one
    // off each time it runs. The count is raised before the start so that a callback running
    // during the call cannot take it below zero.
    m_sideLoads += 2;
    StartEditorSideLoads(this, NHP_Edit1, loads, [this] { --m_sideLoads; });
    forms::RecordEditor::FormShow();
}

void TFrm_AA_GoodsEdit1::fillFromRecord()
{
    Fields->showRecord(FDM_Edit1);
}

void TFrm_AA_GoodsEdit1::clearForNew()
{
    Fields->clearForNew(TypedName, DefaultGoodsTypeId, DefaultGoodsTypeName);
}

bool TFrm_AA_GoodsEdit1::validate()
{
    bool numberField = false;
    const QString message = GoodsSaveMessage(SaveMode == 2, Fields->values(), Fields->Label1->text(),
                                             Fields->Label3->text(), &numberField);
    // The message is already decided, so require gets an empty text to make it fail whatever the
    // box holds. numberField picks the box it points to: the product number or the name.
    if (!message.isEmpty())
        return require(numberField ? Fields->Edit3 : Fields->Edit1, QString(), message);
    // Done only after the check has passed, so a refused save leaves the numbers as typed.
    Fields->normaliseNumbers();
    return true;
}

forms::SavePlan TFrm_AA_GoodsEdit1::planSave(const QString &now)
{
    // Both plans also get the time passed in and the operator of the session. The update compares
    // with FDM_Edit1, which must still hold the product as loaded; the insert takes today's date
    // as well.
    if (SaveMode == 2)
        return ToSavePlan(GoodsUpdatePlan(RecordId, GoodsValuesOf(FDM_Edit1), Fields->values(), now, Session().OpId));
    return ToSavePlan(GoodsInsertPlan(Fields->values(), forms::todayText(), now, Session().OpId));
}
