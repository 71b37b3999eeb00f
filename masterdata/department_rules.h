#pragma once
// What the department editor sends.
#include "masterdata/save_plans.h"

#include <QString>

struct DepartmentValues {
    QString name;
    QString namecode;
    QString controller;
    QString billmark;
    QString remark;
    bool useFlag = false;
    bool operator==(const DepartmentValues &) const = default;
};

inline const QString DepartmentNameMessage = QStringLiteral("名称不能为空，请重新输入！");

InsertPlan DepartmentInsertPlan(const DepartmentValues &typed);
// Only the changed columns; unchanged when the five texts and the flag are equal.
UpdatePlan DepartmentUpdatePlan(qint64 recordId, const DepartmentValues &loaded, const DepartmentValues &typed);
