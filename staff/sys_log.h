#pragma once
// TFrm_Clt_SysLog "系统日志": the log rows of every operator page by page,
// narrowed by a period of the date tree (opens on "今日") or a keyword;
// selected rows can be deleted and the grid exported. The ribbon lets only
// administrators open it.
#include "forms/list_window.h"

class QLineEdit;
class QToolButton;
class QTreeWidget;

class TFrm_Clt_SysLog : public forms::ListWindow {
    Q_OBJECT
public:
    explicit TFrm_Clt_SysLog(QWidget *owner = nullptr);
    static forms::ListSpec listSpec();

    // The period or keyword condition in force.
    QString QueryCondition;

    QTreeWidget *TreeView1;
    QLineEdit *Edit1;
    QToolButton *SpeedButton3;   // 查询

    void TreeView1Click();
    void SpeedButton3Click();

protected:
    QString buildListCondition() override;
    void FormShow() override;
};
