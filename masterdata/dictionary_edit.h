#pragma once
// TFrm_AA_BaseEdit1: one row of a system dictionary (name, mnemonic, default
// and disabled flags). The opener gives the table, its key column and the
// caption word; the saved row goes back through recordSaved.
#include "forms/record_editor.h"
#include "masterdata/dictionary_rules.h"

class QCheckBox;
class QLabel;
class QLineEdit;

class TFrm_AA_BaseEdit1 : public forms::RecordEditor {
    Q_OBJECT
public:
    TFrm_AA_BaseEdit1(const QString &dictTable, const QString &dictKeyField, const QString &dictCaption,
                      QWidget *owner = nullptr);

    static constexpr int kClientWidth = 347;
    static constexpr int kClientHeight = 163;

    const QString DictTable;
    const QString DictKeyField;
    const QString DictCaption;

    QLabel *Label1;
    QLineEdit *Edit1;       // name
    QLineEdit *Edit2;       // namecode
    QCheckBox *CheckBox1;   // 默认标志
    QCheckBox *CheckBox2;   // 停用标志

protected:
    void buildFields(QVBoxLayout *root) override;
    void clearForNew() override;
    void fillFromRecord() override;
    bool validate() override;
    forms::SavePlan planSave(const QString &now) override;
    QWidget *firstField() override;
    QWidget *nextOnEnter(QWidget *from) override;

private:
    DictionaryValues typed() const;
};
