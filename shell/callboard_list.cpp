/*
 * Describes the notice board to the shared list window instead of building a window of its own.
 * listSpec supplies the table, columns, rights and messages to the base's constructor, and
 * openEditor adds the notice editor.
 */
#include "shell/callboard_list.h"

#include "core/right_codes.h"
#include "shell/callboard_edit.h"

forms::ListSpec TFrm_Clt_CallboardList::listSpec()
{
    forms::ListSpec s;
    s.caption = QStringLiteral("内部公告");
    s.table = QStringLiteral("oa_callboard");
    s.view = QStringLiteral("v_oa_callboard");
    s.keyField = QStringLiteral("callboardid");
    s.nameFields = {QStringLiteral("title")};
    s.deleteFocusedWhenNoneTicked = true;
    s.menuPath = QStringLiteral("基础数据->员工资料->内部公告");
    s.addRight = Rights::CallboardAdd;
    s.editRight = Rights::CallboardModify;
    s.deleteRight = Rights::CallboardDelete;
    s.exportRight = Rights::CallboardExport;
    // The column that TFrm_Clt_CallboardEdit1::planSave fills with the operator on insert; the two
    // texts below answer attempts on someone else's notice.
    s.ownerField = QStringLiteral("opid");
    s.notOwnEditText = QStringLiteral("该公告信息不是由您所新增，不能修改！");
    s.notOwnDeleteText = QStringLiteral("该公告信息不是由您所新增，不能删除！");
    s.contentPage = QStringLiteral("公告内容");
    s.gridHint = true;
    s.columns = {
        forms::listColumn("title", "标题", 200),
        forms::listColumn("opdate", "发布时间", 150),
        forms::listColumn("by_op", "发布人", 80),
        forms::listColumn("startdate", "起始时间", 150),
        forms::listColumn("enddate", "截止时间", 150),
        forms::listColumn("viewcnt", "浏览次数", 90),
        forms::listColumn("updatetime", "更新时间", 145),
        forms::listColumn("by_updateop", "更新人", 90),
    };
    return s;
}

TFrm_Clt_CallboardList::TFrm_Clt_CallboardList(QWidget *owner) : forms::ListWindow(listSpec(), owner) {}

void TFrm_Clt_CallboardList::openEditor(int isModify)
{
    // The editor lives for this call only, and prepareEditor must run before exec() so that it
    // opens in the requested mode.
    TFrm_Clt_CallboardEdit1 editor(this);
    prepareEditor(editor, isModify);
    editor.exec();
}
