#include "masterdata/department_list.h"

#include "masterdata/department_edit.h"
#include "platform/grid/data_grid.h"

MasterListSpec TFrm_Clt_DepartmentList::listSpec()
{
    MasterListSpec s;
    s.caption = QStringLiteral("部门目录");
    s.table = QStringLiteral("aa_department");
    s.keyField = QStringLiteral("departmentid");
    s.sort = QStringLiteral("name asc");
    s.menuPath = QStringLiteral("基础数据->员工资料->部门目录");
    s.addRight = QStringLiteral("0100203");
    s.editRight = QStringLiteral("0100204");
    s.deleteRight = QStringLiteral("0100205");
    s.exportRight = QStringLiteral("0100206");
    s.columns = {
        ListColumn("name", u"名称", 150),           ListColumn("namecode", u"助记码", 80),
        ListColumn("controller", u"负责人", 80),    ListColumn("billmark", u"单据代号", 80),
        ListColumn("remark", u"备注", 160),         ListColumn("useflag", u"停用标志", 80, true),
    };
    return s;
}

TFrm_Clt_DepartmentList::TFrm_Clt_DepartmentList(QWidget *owner) : MasterList(listSpec(), owner)
{
    resize(kClientWidth, kClientHeight);
}

void TFrm_Clt_DepartmentList::openEditor(int isModify)
{
    TFrm_Clt_DepartmentEdit1 editor(this);
    editor.IsModify = isModify;
    editor.SourceView = cxGDBTV_M;
    takeSavedRows(&editor);
    editor.exec();
}
