#pragma once
// TFrm_Clt_DepartmentEdit1 ("部门资料"): one department. The saved row goes
// back to the opener through rowSaved.
#include "masterdata/department_rules.h"
#include "masterdata/master_editor.h"

class QCheckBox;
class QLineEdit;

class TFrm_Clt_DepartmentEdit1 : public MasterEditor {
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
    void showRecord() override;
    void clearForNew() override;
    QString validate(QWidget **focus) override;
    InsertPlan planInsert() override;
    UpdatePlan planUpdate() override;
    QWidget *nameField() const override;
    QWidget *lastEnterField() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DepartmentValues typed() const;
};
