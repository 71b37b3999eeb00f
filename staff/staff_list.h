#pragma once
// TFrm_Clt_StaffList "员工目录": the staff members page by page, narrowed by
// department, employment state and a field search; add, modify, delete,
// password reset (a one-time password the member changes at the next
// sign-in) and the copy of one operator's rights to others.
#include "forms/list_window.h"
#include "staff/staff_conditions.h"

#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QToolButton;
class QTreeWidget;
class WaitSpinner;

class TFrm_Clt_StaffList : public forms::ListWindow {
    Q_OBJECT
public:
    explicit TFrm_Clt_StaffList(QWidget *owner = nullptr);
    static forms::ListSpec listSpec();

    // The search part of the condition: "1=1", " 1=1" or a keyword fragment.
    QString SearchCondition = QStringLiteral("1=1");

    QTreeWidget *TreeView1;
    WaitSpinner *AID_Tree;
    QRadioButton *RadioButton1;   // 全部
    QRadioButton *RadioButton2;   // 在职
    QRadioButton *RadioButton3;   // 离职
    QComboBox *ComboBox1;         // the search field
    QLineEdit *Edit1;
    QToolButton *SpeedButton3;    // 查询
    QAction *N3;                  // 复制权限
    QAction *N20;                 // 图文管理
    QAction *N2;                  // 重置密码

    void LoadDepartments();
    void ReloadFromFirstPage();
    void SpeedButton3Click();
    void N2Click();
    void N3Click();
    // The department of the selected node; 0 for the root or none.
    qint64 selectedDepartmentId() const;
    StaffUseFilter useFilter() const;

    // Who receives a rights copy (the staff selector in its mode 3);
    // replaceable for tests.
    std::function<std::optional<QList<qint64>>(QWidget *owner, qint64 source)> chooseCopyTargets;
    // The one-time password of a reset; replaceable for tests.
    std::function<QString()> makePassword;

Q_SIGNALS:
    void departmentsLoaded();
    void commandFinished(const QString &result);

protected:
    void openEditor(int isModify) override;
    QString buildListCondition() override;
    QString layoutFields(const std::vector<GridLayoutRow> &rows) const override;
    void FormShow() override;

private:
    void postOnWorker(const QString &waitText, const QString &method, const JsonRequest &body,
                      const QString &fallback, const QString &successText);
    int m_treeBusy = 0;
};
