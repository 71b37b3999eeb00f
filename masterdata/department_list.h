#pragma once
// TFrm_Clt_DepartmentList ("部门目录"): every department in name order;
// add and modify through the department editor, delete the ticked rows,
// refresh and export.
#include "forms/list_window.h"

class TFrm_Clt_DepartmentList : public forms::ListWindow {
    Q_OBJECT
public:
    explicit TFrm_Clt_DepartmentList(QWidget *owner = nullptr);
    static forms::ListSpec listSpec();

    static constexpr int kClientWidth = 734;
    static constexpr int kClientHeight = 551;

protected:
    void openEditor(int isModify) override;
};
