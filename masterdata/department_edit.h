#pragma once
// TFrm_Clt_DepartmentEdit1 ("部门资料"): one department. The saved row goes
// back to the opener through recordSaved.
#include "forms/record_editor.h"
#include "masterdata/department_rules.h"

class QCheckBox;
class QLineEdit;

class TFrm_Clt_DepartmentEdit1 : public forms::RecordEditor {
    Q_OBJECT
public:
    explicit TFrm_Clt_DepartmentEdit1(QWidget *owner = nullptr);

    static constexpr int kClientWidth = 347;
    static constexpr int kClientHeight = 336;

    QLineEdit *Edit1;       // 名称
    QLineEdit *Edit5;       // 助记码
    QLineEdit *Edit2;       // 负责人
    QLineEdit *Edit4;       // 单据代号
    QLineEdit *Edit3;       // 备注
    QCheckBox *CheckBox1;   // 停用标志

protected:
    void buildFields(QVBoxLayout *root) override;
    void clearForNew() override;
    void fillFromRecord() override;
    bool validate() override;
    forms::SavePlan planSave(const QString &now) override;
    QWidget *firstField() override;
    QWidget *nextOnEnter(QWidget *from) override;

private:
    DepartmentValues typed() const;
};
