#include "masterdata/dictionary_edit.h"

#include "masterdata/masterdata_ui.h"
#include "masterdata/record_values.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace {

MasterEditorSpec dictSpec(const QString &table, const QString &key, const QString &caption)
{
    MasterEditorSpec s;
    s.caption = caption;
    s.table = table;
    s.view = table;
    s.keyField = key;
    s.addRight = QStringLiteral("0100103");
    s.editRight = QStringLiteral("0100104");
    return s;
}

} // namespace

TFrm_AA_BaseEdit1::TFrm_AA_BaseEdit1(const QString &dictTable, const QString &dictKeyField,
                                     const QString &dictCaption, QWidget *owner)
    : MasterEditor(dictSpec(dictTable, dictKeyField, dictCaption), owner), DictTable(dictTable),
      DictKeyField(dictKeyField), DictCaption(dictCaption)
{
    auto *panel = md::sunkenPanel(this);
    auto *g = new QGridLayout(panel);
    Label1 = md::requiredLabel(DictCaption + QStringLiteral("："), panel);
    Edit1 = new QLineEdit(panel);
    Edit1->setMaxLength(50);
    Edit2 = new QLineEdit(panel);
    Edit2->setMaxLength(50);
    CheckBox1 = new QCheckBox(QStringLiteral("默认标志"), panel);
    CheckBox2 = new QCheckBox(QStringLiteral("停用标志"), panel);
    g->addWidget(Label1, 0, 0, Qt::AlignRight);
    g->addWidget(Edit1, 0, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("助记码："), panel), 1, 0, Qt::AlignRight);
    g->addWidget(Edit2, 1, 1, 1, 2);
    g->addWidget(CheckBox1, 2, 1);
    g->addWidget(CheckBox2, 2, 2);
    fieldsArea()->addWidget(panel);
    Edit1->installEventFilter(this);
    Edit2->installEventFilter(this);
    resize(kClientWidth, kClientHeight);
    setFixedSize(sizeHint().expandedTo(QSize(kClientWidth, kClientHeight)));
}

bool TFrm_AA_BaseEdit1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && (watched == Edit1 || watched == Edit2))
        md::FillMnemonic(Edit1, Edit2);
    else if (md::MoveOnEnter(watched, event, {Edit1, Edit2}))
        return true;
    return MasterEditor::eventFilter(watched, event);
}

DictionaryValues TFrm_AA_BaseEdit1::typed() const
{
    return {Edit1->text(), Edit2->text(), CheckBox1->isChecked(), CheckBox2->isChecked()};
}

void TFrm_AA_BaseEdit1::showRecord()
{
    const DictionaryValues v = DictionaryValuesOf(FDM_Edit1);
    Edit1->setText(v.name);
    Edit2->setText(v.namecode);
    CheckBox1->setChecked(v.defaultFlag);
    CheckBox2->setChecked(v.useFlag);
}

void TFrm_AA_BaseEdit1::clearForNew()
{
    Edit1->setText(TypedName);
    Edit2->clear();
    CheckBox1->setChecked(false);
    CheckBox2->setChecked(false);
}

QString TFrm_AA_BaseEdit1::validate(QWidget **focus)
{
    *focus = Edit1;
    return DictionaryNameMessage(DictCaption, Edit1->text());
}

InsertPlan TFrm_AA_BaseEdit1::planInsert()
{
    return DictionaryInsertPlan(DictTable, DictKeyField, DictCaption, typed());
}

UpdatePlan TFrm_AA_BaseEdit1::planUpdate()
{
    return DictionaryUpdatePlan(DictTable, DictKeyField, RecordId, DictionaryValuesOf(FDM_Edit1), typed());
}

QWidget *TFrm_AA_BaseEdit1::nameField() const
{
    return Edit1;
}

QWidget *TFrm_AA_BaseEdit1::lastEnterField() const
{
    return Edit2;
}
