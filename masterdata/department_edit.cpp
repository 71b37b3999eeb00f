#include "masterdata/department_edit.h"

#include "masterdata/masterdata_ui.h"
#include "masterdata/record_values.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace {

MasterEditorSpec departmentSpec()
{
    MasterEditorSpec s;
    s.caption = QStringLiteral("部门资料");
    s.table = QStringLiteral("aa_department");
    s.view = QStringLiteral("aa_department");
    s.keyField = QStringLiteral("departmentid");
    s.addRight = QStringLiteral("0100203");
    s.editRight = QStringLiteral("0100204");
    return s;
}

} // namespace

TFrm_Clt_DepartmentEdit1::TFrm_Clt_DepartmentEdit1(QWidget *owner) : MasterEditor(departmentSpec(), owner)
{
    auto *panel = new QWidget(this);
    auto *g = new QGridLayout(panel);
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
    fieldsArea()->addWidget(panel);
    for (QLineEdit *e : {Edit1, Edit5, Edit2, Edit4})
        e->installEventFilter(this);
    setTabOrder(Edit1, Edit5);
    setTabOrder(Edit5, Edit2);
    setTabOrder(Edit2, Edit4);
    setTabOrder(Edit4, Edit3);
    setTabOrder(Edit3, CheckBox1);
    resize(kClientWidth, kClientHeight);
    setFixedSize(sizeHint().expandedTo(QSize(kClientWidth, kClientHeight)));
}

bool TFrm_Clt_DepartmentEdit1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && (watched == Edit1 || watched == Edit5))
        md::FillMnemonic(Edit1, Edit5);
    else if (md::MoveOnEnter(watched, event, {Edit1, Edit5, Edit2, Edit4, Edit3}))
        return true;
    return MasterEditor::eventFilter(watched, event);
}

DepartmentValues TFrm_Clt_DepartmentEdit1::typed() const
{
    return {Edit1->text(), Edit5->text(), Edit2->text(), Edit4->text(), Edit3->text(), CheckBox1->isChecked()};
}

void TFrm_Clt_DepartmentEdit1::showRecord()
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
    Edit1->setText(TypedName);
    for (QLineEdit *e : {Edit5, Edit2, Edit4, Edit3})
        e->clear();
    CheckBox1->setChecked(false);
}

QString TFrm_Clt_DepartmentEdit1::validate(QWidget **focus)
{
    *focus = Edit1;
    return Edit1->text().isEmpty() ? DepartmentNameMessage : QString();
}

InsertPlan TFrm_Clt_DepartmentEdit1::planInsert()
{
    return DepartmentInsertPlan(typed());
}

UpdatePlan TFrm_Clt_DepartmentEdit1::planUpdate()
{
    return DepartmentUpdatePlan(RecordId, DepartmentValuesOf(FDM_Edit1), typed());
}

QWidget *TFrm_Clt_DepartmentEdit1::nameField() const
{
    return Edit1;
}

QWidget *TFrm_Clt_DepartmentEdit1::lastEnterField() const
{
    return Edit3;
}
