/*
 * Edits one note on top of OfficeRecordEditor, which supplies title, content and the update line,
 * while this class adds the "私有" box. clearKind and fillKind set the box for a new or a loaded
 * record. validate refuses an empty title or content, and planSave turns the fields into either an
 * insert or a list of the changed columns. planSave compares against FDM_Edit1, so that table must
 * still hold the record as it was loaded.
 */
#include "shell/note_edit.h"

#include "core/globals.h"
#include "core/right_codes.h"
#include "core/sql_text.h"
#include "forms/record_text.h"
#include "forms/link_text_view.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

OfficeEditorSpec noteEditorSpec()
{
    OfficeEditorSpec s;
    s.caption = QStringLiteral("记事本资料");
    s.table = QStringLiteral("oa_note");
    s.view = QStringLiteral("v_oa_note");
    s.keyField = QStringLiteral("noteid");
    s.addRight = Rights::NoteAdd;
    s.editRight = Rights::NoteModify;
    return s;
}


} // namespace

TFrm_Clt_NoteEdit1::TFrm_Clt_NoteEdit1(QWidget *owner) : OfficeRecordEditor(noteEditorSpec(), owner)
{
    CheckBox1 = new QCheckBox(QStringLiteral("私有"), this);
    CheckBox1->setToolTip(QStringLiteral("私有的记事只有您自己能看到"));
    CheckBox1->setChecked(true);
    resize(600, 460);
}

// buildFields puts this widget in the row under the content, so the constructor must have created
// it before the layout is built.
QWidget *TFrm_Clt_NoteEdit1::fieldsBelow()
{
    return CheckBox1;
}

void TFrm_Clt_NoteEdit1::clearKind()
{
    CheckBox1->setChecked(true);
}

void TFrm_Clt_NoteEdit1::fillKind()
{
    // Without a loaded row the box keeps its present state.
    if (FDM_Edit1.isOpen() && FDM_Edit1.recNo() >= 0)
        CheckBox1->setChecked(FDM_Edit1.field(u"flag").asBoolean());
}

bool TFrm_Clt_NoteEdit1::validate()
{
    if (!require(Edit1, Edit1->text().trimmed(), QStringLiteral("标题不能为空，请重新输入！")))
        return false;
    return require(Memo1, Memo1->toPlainText().trimmed(), QStringLiteral("内容不能为空，请重新输入！"));
}

OfficeRecordEditor::SavePlan TFrm_Clt_NoteEdit1::planSave(const QString &now)
{
    const QString title = Edit1->text();
    const QString content = forms::storedText(Memo1->toPlainText());
    const bool priv = CheckBox1->isChecked();
    const QString flag = priv ? QStringLiteral("1") : QStringLiteral("0");
    const QString op = SqlNumber(qint64(Session().OpId));
    const QString key = QStringLiteral("noteid=") + SqlNumber(RecordId);

    SavePlan p;
    // Only mode 2 updates. In the insert the seven names and seven values match by position, so a
    // new column has to go into both lists at the same place.
    if (SaveMode != 2) {
        p.fldname = QStringLiteral("title,content,opdate,opid,flag,updatetime,updateopid");
        p.fldcontent = QStringList{SqlText(title), SqlText(content), SqlText(now), op, flag, SqlText(now), op}
                           .join(QLatin1Char(','));
        p.condition = QStringLiteral("title=") + SqlText(title);
        p.repeat = QStringLiteral("标题");
        return p;
    }
    p.update = true;
    const bool loaded = FDM_Edit1.isOpen() && FDM_Edit1.recNo() >= 0;
    const bool titleChanged = title != forms::columnText(FDM_Edit1, QStringLiteral("title"));
    const bool contentChanged = forms::comparableText(content) != forms::comparableText(forms::columnText(FDM_Edit1, QStringLiteral("content")));
    // Without a loaded row there is no old flag to compare, so it counts as changed and the plan
    // is not reported as unchanged.
    const bool flagChanged = !loaded || priv != FDM_Edit1.field(u"flag").asBoolean();
    if (!titleChanged && !contentChanged && !flagChanged) {
        p.unchanged = true;
        return p;
    }
    QString set;
    // Each changed column ends with a comma because updatetime and updateopid follow in every
    // case. If operator 7 only ticks the box, the list is flag=1, then updatetime, then
    // updateopid=7.
    if (titleChanged)
        set += QStringLiteral("title=") + SqlText(title) + QLatin1Char(',');
    if (contentChanged)
        set += QStringLiteral("content=") + SqlText(content) + QLatin1Char(',');
    if (flagChanged)
        set += QStringLiteral("flag=") + flag + QLatin1Char(',');
    set += QStringLiteral("updatetime=") + SqlText(now) + QLatin1Char(',');
    set += QStringLiteral("updateopid=") + op;
    p.setList = set;
    p.checkid = key;
    // An unchanged title needs no duplicate check, so the condition becomes one that no row with a
    // non-negative noteid meets.
    p.checkfld = titleChanged ? QStringLiteral("title=") + SqlText(title) : QStringLiteral("noteid<0");
    p.rowCondition = key;
    return p;
}
