/*
 * Hosts the editing of one aa_company row by filling in the hooks of forms::RecordEditor, while
 * the widgets themselves live in CompanyEditFields. FormShow starts the category tree and label
 * layout loads and then lets the base class continue. The remaining hooks move the record into the
 * fields, check what was typed and turn it into a save plan. SaveMode 2 means an existing record
 * in both validate and planSave, and the checks and SQL pieces come from the company rules.
 */
#include "masterdata/company_edit.h"

#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/grid_layout.h"
#include "core/right_codes.h"
#include "core/worker_road.h"
#include "forms/record_text.h"
#include "masterdata/category_drop_down.h"
#include "masterdata/company_edit_fields.h"
#include "masterdata/record_values.h"
#include "masterdata/save_plans.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

forms::EditorSpec companySpec()
{
    forms::EditorSpec s;
    s.caption = QStringLiteral("客户资料");
    s.table = QStringLiteral("aa_company");
    s.view = QStringLiteral("v_aa_companylist a");
    s.keyField = QStringLiteral("companyid");
    s.addRight = Rights::CustomerAdd;
    s.buttonsBeside = true;
    s.editRight = Rights::CustomerModify;
    return s;
}

} // namespace

TFrm_Clt_CompanyEdit1::TFrm_Clt_CompanyEdit1(QWidget *owner) : forms::RecordEditor(companySpec(), owner)
{
    buildUi();
    resize(kClientWidth, kClientHeight);
}

void TFrm_Clt_CompanyEdit1::buildFields(QVBoxLayout *root)
{
    Fields = new CompanyEditFields(this);
    root->addWidget(Fields);
}

QWidget *TFrm_Clt_CompanyEdit1::firstField()
{
    return Fields->Edit1;
}

void TFrm_Clt_CompanyEdit1::FormShow()
{
    EditorSideLoads loads;
    loads.treeTable = QStringLiteral("aa_companytype");
    loads.treeKeyField = QStringLiteral("companytypeid");
    loads.labelLayout = QStringLiteral("客户目录主项");
    loads.picker = Fields->CategoryPicker;
    loads.labelPanels = {Fields->GridPanel1, Fields->GridPanel2};
    // Counted up before the start, so a callback that runs at once cannot push the counter below
    // zero; sideLoadsRunning() turns false after the second callback.
    m_sideLoads += 2;
    StartEditorSideLoads(this, NHP_Edit1, loads, [this] { --m_sideLoads; });
    forms::RecordEditor::FormShow();
}

void TFrm_Clt_CompanyEdit1::fillFromRecord()
{
    Fields->showRecord(FDM_Edit1);
}

void TFrm_Clt_CompanyEdit1::clearForNew()
{
    Fields->clearForNew(TypedName, DefaultCompanyTypeId, DefaultCompanyTypeName);
}

bool TFrm_Clt_CompanyEdit1::validate()
{
    int field = -1;
    const QString message = CompanySaveMessage(SaveMode == 2, Fields->values(), Fields->Label1->text(),
                                               Fields->Label3->text(), &field);
    if (message.isEmpty())
        return true;
    // Code 2 stands for a missing party flag and focuses the first of the two boxes; code 0, the
    // name, takes the last branch.
    QWidget *focus = field == 1 ? static_cast<QWidget *>(Fields->Edit3)
        : field == 2            ? static_cast<QWidget *>(Fields->CB_JF)
                                : static_cast<QWidget *>(Fields->Edit1);
    return require(focus, QString(), message);
}

forms::SavePlan TFrm_Clt_CompanyEdit1::planSave(const QString &now)
{
    // FDM_Edit1 must still hold the row as loaded, because the update plan writes the columns
    // where it differs from the fields.
    if (SaveMode == 2)
        return ToSavePlan(CompanyUpdatePlan(RecordId, CompanyValuesOf(FDM_Edit1), Fields->values(), now, Session().OpId));
    return ToSavePlan(CompanyInsertPlan(Fields->values(), forms::todayText(), now, Session().OpId));
}
