/*
 * Sets up the department list on top of forms::ListWindow: a spec gives the base its table,
 * columns, sort order and four rights, and openEditor supplies the dialog for one row. The spec is
 * needed before the base is constructed, which is why listSpec is static and uses no member.
 */
#include "masterdata/department_list.h"

#include "core/right_codes.h"
#include "masterdata/department_edit.h"
#include "masterdata/masterdata_ui.h"

forms::ListSpec TFrm_Clt_DepartmentList::listSpec()
{
    forms::ListSpec s;
    s.caption = QStringLiteral("部门目录");
    s.table = QStringLiteral("aa_department");
    s.view = QStringLiteral("aa_department");
    s.keyField = QStringLiteral("departmentid");
    s.sort = QStringLiteral("name asc");
    s.menuPath = QStringLiteral("基础数据->员工资料->部门目录");
    s.addRight = Rights::DepartmentAdd;
    s.editRight = Rights::DepartmentModify;
    s.deleteRight = Rights::DepartmentDelete;
    s.exportRight = Rights::DepartmentExport;
    s.gridHint = true;
    s.columns = {
        md::listColumn("name", u"名称", 150),           md::listColumn("namecode", u"助记码", 80),
        md::listColumn("controller", u"负责人", 80),    md::listColumn("billmark", u"单据代号", 80),
        md::listColumn("remark", u"备注", 160),         md::listColumn("useflag", u"停用标志", 80, true),
    };
    return s;
}

TFrm_Clt_DepartmentList::TFrm_Clt_DepartmentList(QWidget *owner) : forms::ListWindow(listSpec(), owner)
{
    sizeToMainOnShow = false;
    leastSize = QSize(kClientWidth, kClientHeight);
    resize(kClientWidth, kClientHeight);
}

void TFrm_Clt_DepartmentList::openEditor(int isModify)
{
    // The editor lives on the stack and exec returns only once it is closed, so prepareEditor has
    // to come first.
    TFrm_Clt_DepartmentEdit1 editor(this);
    prepareEditor(editor, isModify);
    editor.exec();
}
