/*
 * Shows and edits one department as five texts and a flag on top of forms::RecordEditor. The
 * constructor hands the base a spec with the table, key and rights, then has the boxes built. Data
 * moves both ways through DepartmentValues: the loaded record FDM_Edit1 fills the boxes, and
 * typed() reads them back. The functions in department_rules turn that value into an insert or
 * update plan, so no SQL is put together here.
 */
#include "masterdata/department_edit.h"

#include "core/right_codes.h"
#include "forms/mnemonic_fill.h"
#include "masterdata/masterdata_ui.h"
#include "masterdata/record_values.h"
#include "masterdata/save_plans.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

forms::EditorSpec departmentSpec()
{
    forms::EditorSpec s;
    s.caption = QStringLiteral("部门资料");
    s.table = QStringLiteral("aa_department");
    s.view = QStringLiteral("aa_department");
    s.keyField = QStringLiteral("departmentid");
    s.addRight = Rights::DepartmentAdd;
    s.editRight = Rights::DepartmentModify;
    s.buttonsBeside = true;
    return s;
}

} // namespace

// buildUi is called from this constructor's body because a virtual call made in the base
// constructor would not reach the overrides of this class.
TFrm_Clt_DepartmentEdit1::TFrm_Clt_DepartmentEdit1(QWidget *owner) : forms::RecordEditor(departmentSpec(), owner)
{
    buildUi();
    resize(kClientWidth, kClientHeight);
}

void TFrm_Clt_DepartmentEdit1::buildFields(QVBoxLayout *root)
{
    auto *panel = new QWidget(this);
    auto *g = new QGridLayout(panel);
    g->setContentsMargins(0, 0, 0, 0);
    const auto edit = [panel](int max) {
        auto *e = new QLineEdit(panel);
        e->setMaxLength(max);
        return e;
    };
    Edit1 = edit(50);
    Edit5 = edit(50);
    Edit2 = edit(50);
    Edit4 = edit(10);
    Edit3 = edit(100);
    CheckBox1 = new QCheckBox(QStringLiteral("停用标志"), panel);
    g->addWidget(md::requiredLabel(QStringLiteral("名称："), panel), 0, 0, Qt::AlignRight);
    g->addWidget(Edit1, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("助记码："), panel), 1, 0, Qt::AlignRight);
    g->addWidget(Edit5, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("负责人："), panel), 2, 0, Qt::AlignRight);
    g->addWidget(Edit2, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("单据代号："), panel), 3, 0, Qt::AlignRight);
    g->addWidget(Edit4, 3, 1);
    g->addWidget(new QLabel(QStringLiteral("备注："), panel), 4, 0, Qt::AlignRight);
    g->addWidget(Edit3, 4, 1);
    g->addWidget(CheckBox1, 5, 1);
    g->setRowStretch(6, 1);
    root->addWidget(panel);
    chainOnEnter({Edit1, Edit5, Edit2, Edit4, Edit3});
    forms::FillMnemonicOnLeave(Edit1, Edit5);
    // Tab takes the boxes in the same order as Enter but also stops at the checkbox, which the
    // Enter chain leaves out.
    setTabOrder(Edit1, Edit5);
    setTabOrder(Edit5, Edit2);
    setTabOrder(Edit2, Edit4);
    setTabOrder(Edit4, Edit3);
    setTabOrder(Edit3, CheckBox1);
}

QWidget *TFrm_Clt_DepartmentEdit1::nextOnEnter(QWidget *from)
{
    // Keep this list equal to the one given to chainOnEnter in buildFields. From Edit4 the index
    // is 3 and Edit3 follows; from Edit3, at + 1 is 5, the size of the chain, so a save button is
    // next. A widget outside the list, such as the checkbox, gives nullptr.
    const QList<QWidget *> chain = {Edit1, Edit5, Edit2, Edit4, Edit3};
    const int at = int(chain.indexOf(from));
    if (at < 0)
        return nullptr;
    return at + 1 < chain.size() ? chain[at + 1] : firstEnabledSaveButton();
}

QWidget *TFrm_Clt_DepartmentEdit1::firstField()
{
    return Edit1;
}

DepartmentValues TFrm_Clt_DepartmentEdit1::typed() const
{
    return {Edit1->text(), Edit5->text(), Edit2->text(), Edit4->text(), Edit3->text(), CheckBox1->isChecked()};
}

void TFrm_Clt_DepartmentEdit1::fillFromRecord()
{
    const DepartmentValues v = DepartmentValuesOf(FDM_Edit1);
    Edit1->setText(v.name);
    Edit5->setText(v.namecode);
    Edit2->setText(v.controller);
    Edit4->setText(v.billmark);
    Edit3->setText(v.remark);
    CheckBox1->setChecked(v.useFlag);
}

void TFrm_Clt_DepartmentEdit1::clearForNew()
{
    // A new record starts with the name held in TypedName; the rest is emptied so that nothing of
    // a record shown before is carried over.
    Edit1->setText(TypedName);
    for (QLineEdit *e : {Edit5, Edit2, Edit4, Edit3})
        e->clear();
    CheckBox1->setChecked(false);
}

bool TFrm_Clt_DepartmentEdit1::validate()
{
    return require(Edit1, Edit1->text(), DepartmentNameMessage);
}

forms::SavePlan TFrm_Clt_DepartmentEdit1::planSave(const QString &)
{
    // Mode 2 changes an existing row, and FDM_Edit1 must still hold the values as loaded, because
    // the update plan is the difference between them and the boxes. Other modes insert.
    if (SaveMode == 2)
        return ToSavePlan(DepartmentUpdatePlan(RecordId, DepartmentValuesOf(FDM_Edit1), typed()));
    return ToSavePlan(DepartmentInsertPlan(typed()));
}
