/*
 * Edits one row of whichever dictionary table the opener names, on top of forms::RecordEditor.
 * Table, key column and caption arrive as constructor arguments and are kept as constants, so one
 * object serves one dictionary for its whole life. The loaded record FDM_Edit1 fills the boxes,
 * typed() reads them back as DictionaryValues, and the functions in dictionary_rules check the
 * name and build the save plan.
 */
#include "masterdata/dictionary_edit.h"

#include "core/messages.h"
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

// The dictionaries share one pair of rights, so table, key and caption are all that differ between
// them. Rows are read from the table itself, with no separate view.
forms::EditorSpec dictSpec(const QString &table, const QString &key, const QString &caption)
{
    forms::EditorSpec s;
    s.caption = caption;
    s.table = table;
    s.view = table;
    s.keyField = key;
    s.addRight = Rights::DictionaryAdd;
    s.editRight = Rights::DictionaryModify;
    s.buttonsBeside = true;
    return s;
}

} // namespace

// The base gets its spec from the parameters because DictTable and the other members are not yet
// initialised when it is constructed. They are ready by the time the body calls buildUi, and the
// name label built there needs DictCaption.
TFrm_AA_BaseEdit1::TFrm_AA_BaseEdit1(const QString &dictTable, const QString &dictKeyField,
                                     const QString &dictCaption, QWidget *owner)
    : forms::RecordEditor(dictSpec(dictTable, dictKeyField, dictCaption), owner), DictTable(dictTable),
      DictKeyField(dictKeyField), DictCaption(dictCaption)
{
    buildUi();
    resize(kClientWidth, kClientHeight);
}

void TFrm_AA_BaseEdit1::buildFields(QVBoxLayout *root)
{
    auto *panel = md::sunkenPanel(this);
    auto *g = new QGridLayout(panel);
    // The label follows the dictionary: with the caption 单位 it reads 单位：.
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
    root->addWidget(panel);
    chainOnEnter({Edit1, Edit2});
    forms::FillMnemonicOnLeave(Edit1, Edit2);
}

QWidget *TFrm_AA_BaseEdit1::nextOnEnter(QWidget *from)
{
    // Enter goes from the name to the mnemonic and then to a save button. The checkboxes are not
    // part of the chain and give nullptr.
    if (from == Edit1)
        return Edit2;
    if (from == Edit2)
        return firstEnabledSaveButton();
    return nullptr;
}

QWidget *TFrm_AA_BaseEdit1::firstField()
{
    return Edit1;
}

DictionaryValues TFrm_AA_BaseEdit1::typed() const
{
    return {Edit1->text(), Edit2->text(), CheckBox1->isChecked(), CheckBox2->isChecked()};
}

void TFrm_AA_BaseEdit1::fillFromRecord()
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

bool TFrm_AA_BaseEdit1::validate()
{
    // An empty message means the name passes. Otherwise the focus goes back to the name box after
    // the message, and false is returned.
    const QString message = DictionaryNameMessage(DictCaption, Edit1->text());
    if (message.isEmpty())
        return true;
    ShowMsg(LangText(message));
    Edit1->setFocus();
    return false;
}

forms::SavePlan TFrm_AA_BaseEdit1::planSave(const QString &)
{
    // Mode 2 compares the record as loaded with the boxes; other modes insert. DictCaption goes
    // only into the insert plan, as the word for the repeated field.
    if (SaveMode == 2)
        return ToSavePlan(DictionaryUpdatePlan(DictTable, DictKeyField, RecordId, DictionaryValuesOf(FDM_Edit1), typed()));
    return ToSavePlan(DictionaryInsertPlan(DictTable, DictKeyField, DictCaption, typed()));
}
