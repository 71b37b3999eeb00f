/*
 * Configures the shared list window for notes and supplies its two varying parts: the row
 * condition and the editor. The specification goes to the base constructor, and later calls from
 * the base reach buildListCondition and openEditor.
 */
#include "shell/note_list.h"

#include "core/globals.h"
#include "core/right_codes.h"
#include "core/sql_text.h"
#include "shell/note_edit.h"

forms::ListSpec TFrm_Clt_NoteList::listSpec()
{
    forms::ListSpec s;
    s.caption = QStringLiteral("记事本");
    s.table = QStringLiteral("oa_note");
    s.view = QStringLiteral("v_oa_note");
    s.keyField = QStringLiteral("noteid");
    s.nameFields = {QStringLiteral("title")};
    s.deleteFocusedWhenNoneTicked = true;
    s.menuPath = QStringLiteral("基础数据->员工资料->记事本");
    s.addRight = Rights::NoteAdd;
    s.editRight = Rights::NoteModify;
    s.deleteRight = Rights::NoteDelete;
    s.exportRight = Rights::NoteExport;
    s.ownerField = QStringLiteral("opid");
    s.notOwnEditText = QStringLiteral("该记事信息不是由您所新增，不能修改！");
    s.notOwnDeleteText = QStringLiteral("该记事信息不是由您所新增，不能删除！");
    s.contentPage = QStringLiteral("记事内容");
    s.gridHint = false;
    s.columns = {
        forms::listColumn("title", "标题", 200),
        forms::listColumn("opdate", "记事时间", 150),
        forms::listColumn("by_op", "记事人", 80),
        forms::listColumn("updatetime", "更新时间", 145),
        forms::listColumn("by_updateop", "更新人", 90),
    };
    return s;
}

QString TFrm_Clt_NoteList::NoteListCondition(qint64 opId)
{
    // Operator 7 gets "(opid=7 or flag=0)"; the note editor writes flag 0 when "私有" is unticked.
    // The parentheses keep the "or" together when another condition is joined with "and".
    return QStringLiteral("(opid=") + SqlNumber(opId) + QStringLiteral(" or flag=0)");
}

TFrm_Clt_NoteList::TFrm_Clt_NoteList(QWidget *owner) : forms::ListWindow(listSpec(), owner) {}

QString TFrm_Clt_NoteList::buildListCondition()
{
    return NoteListCondition(Session().OpId);
}

void TFrm_Clt_NoteList::openEditor(int isModify)
{
    // The editor lives on the stack, so it must stay modal; prepareEditor has to run before exec
    // blocks.
    TFrm_Clt_NoteEdit1 editor(this);
    prepareEditor(editor, isModify);
    editor.exec();
}
