/*
 * Builds, fills and saves the form of a short note with a title, content, remark and flag; the two
 * concrete classes differ in captions, in the look of the flag and in the kind they hand to the
 * base. The flag box is created during construction and placed in the grid later by buildOwnRows.
 * A new note gets its values from clearForNew and a stored one from fillFromRecord. planSave then
 * either compares the fields with the loaded record or lists them for an insert, and leaves the
 * common columns to the base's head and finish calls.
 */
#include "followups/dated_note_edit.h"

#include "followups/followup_widgets.h"

#include "core/globals.h"
#include "forms/link_text_view.h"
#include "forms/record_text.h"
#include "listtools/lookup_edit.h"
#include "platform/widgets/date_box.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

using namespace followups;

TFrm_AA_DatedNote::TFrm_AA_DatedNote(FollowupKind kind, QWidget *owner) : FollowupEditor(kind, 0, owner)
{
    // Created here and not in buildOwnRows, because the derived constructors copy this pointer as
    // soon as this constructor returns.
    FlagBox = new QCheckBox(this);
    QFont bold = FlagBox->font();
    bold.setBold(kind == FollowupKind::Exec);
    FlagBox->setFont(bold);
    if (kind == FollowupKind::Exec) {
        FlagBox->setText(QStringLiteral("已完成"));
    } else {
        FlagBox->setText(QStringLiteral("已提醒标志"));
        // Puts the box to the right of its text.
        FlagBox->setLayoutDirection(Qt::RightToLeft);
    }
    resize(620, 460);
}

TFrm_AA_PactExec1::TFrm_AA_PactExec1(QWidget *owner) : TFrm_AA_DatedNote(FollowupKind::Exec, owner)
{
    setObjectName(QStringLiteral("Frm_AA_PactExec1"));
    // A second name for the same widget: a state set through either pointer is what planSave reads
    // through FlagBox.
    CheckBox1 = FlagBox;
}

TFrm_AA_PactDefineWarn1::TFrm_AA_PactDefineWarn1(QWidget *owner) : TFrm_AA_DatedNote(FollowupKind::DefineWarn, owner)
{
    setObjectName(QStringLiteral("Frm_AA_PactDefineWarn1"));
    CB_Useflag = FlagBox;
}

void TFrm_AA_DatedNote::buildOwnRows()
{
    const bool exec = kind() == FollowupKind::Exec;
    Box_Agent = makeLookupEdit(QStringLiteral("下拉选择"));
    Edit2 = new QLineEdit(this);
    Edit2->setMaxLength(200);
    Memo1 = makeLimitedMemo(this, 500, 5);
    Edit3 = new QLineEdit(this);
    Edit3->setMaxLength(100);

    addRow(QStringLiteral("经办人："), Box_Agent);
    QLabel *title = addRow(exec ? QStringLiteral("执行主题：") : QStringLiteral("提醒主题："), Edit2);
    markMain(title);
    markMain(Edit2);
    addRow(exec ? QStringLiteral("执行内容：") : QStringLiteral("提醒内容："), Memo1);
    addRow(QStringLiteral("说明："), Edit3);
    // The caption stays blank because the check box carries its own text.
    addRow(QString(), FlagBox);

    // Without a condition the staff list is opened with no filter from this editor.
    connectStaffLookup(Box_Agent, nullptr);
    // Enter inside the content is a line break
    setEnterOrder({Edit1, DateTimePicker1, Box_Agent, Edit2, Memo1, Edit3});
}

void TFrm_AA_DatedNote::clearForNew()
{
    showCommonNew();
    // Proposes the logged-in operator; the pick can be changed before saving.
    Box_Agent->setPick(Session().OpId, Session().OpName);
    Edit2->clear();
    Memo1->clear();
    Edit3->clear();
    FlagBox->setChecked(false);
}

void TFrm_AA_DatedNote::fillFromRecord()
{
    showCommonRecord();
    pickFromLoaded(Box_Agent, QStringLiteral("agentid"), QStringLiteral("by_agent"));
    Edit2->setText(loadedText(QStringLiteral("title")));
    Memo1->setPlainText(loadedText(QStringLiteral("content")));
    Edit3->setText(loadedText(QStringLiteral("remark")));
    // A null or missing column reads as unchecked, so such a note is not seen as changed until the
    // box is ticked.
    FlagBox->setChecked(loadedFlag(QStringLiteral("useflag")));
}

QWidget *TFrm_AA_DatedNote::firstField()
{
    return Edit2;
}

forms::SavePlan TFrm_AA_DatedNote::planSave(const QString &now)
{
    const QString content = memoText(Memo1);
    // Mode 2 updates the loaded record: each call gets the stored and the current value and adds
    // the column only if they differ.
    if (SaveMode == 2) {
        SetList s = setHead();
        s.text(QStringLiteral("title"), loadedText(QStringLiteral("title")), Edit2->text());
        s.id(QStringLiteral("agentid"), loadedId(QStringLiteral("agentid")), Box_Agent->tag());
        s.text(QStringLiteral("content"), forms::storedText(loadedText(QStringLiteral("content"))), content);
        s.text(QStringLiteral("remark"), loadedText(QStringLiteral("remark")), Edit3->text());
        s.flag(QStringLiteral("useflag"), loadedFlag(QStringLiteral("useflag")), FlagBox->isChecked());
        return finishUpdate(s, now);
    }
    InsertLists l = insertHead();
    // The title and the flag are written even when empty or unticked, while an agent of 0 and an
    // empty content or remark leave their columns out of the insert.
    l.textAlways(QStringLiteral("title"), Edit2->text());
    l.id(QStringLiteral("agentid"), Box_Agent->tag());
    l.text(QStringLiteral("content"), content);
    l.text(QStringLiteral("remark"), Edit3->text());
    l.always(QStringLiteral("useflag"), FlagBox->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    return finishInsert(l, now);
}
