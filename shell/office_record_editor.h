#pragma once
// What the notice editor and the note editor share on top of the record
// editor base: title and content with the character count and the
// last-update line. The two editors add their own fields, checks and
// change lists.
#include "forms/record_editor.h"

class LinkTextEdit;
class QGridLayout;
class QLabel;
class QLineEdit;

using OfficeEditorSpec = forms::EditorSpec;

class OfficeRecordEditor : public forms::RecordEditor {
    Q_OBJECT
public:
    OfficeRecordEditor(const OfficeEditorSpec &spec, QWidget *owner);

    QLineEdit *Edit1;                 // "标题："
    LinkTextEdit *Memo1;              // "内容："
    QLabel *LB_CharCnt;
    QLabel *LB_UpdateLog;

    void Memo1PropertiesChange();

protected:
    using SavePlan = forms::SavePlan;

    // Fields of the kind between the title and the content; the kind puts
    // them into the Enter chain here (chainOnEnter).
    virtual void addFields(QGridLayout *grid, int &row) { Q_UNUSED(grid); Q_UNUSED(row); }
    // Fields of the kind below the content (the notes' "私有").
    virtual QWidget *fieldsBelow() { return nullptr; }
    // A new record: what is emptied or preset besides title and content.
    virtual void clearKind() {}
    // A loaded record: the kind's own fields from FDM_Edit1.
    virtual void fillKind() {}

    void buildFields(QVBoxLayout *root) override;
    void clearForNew() override;
    void fillFromRecord() override;
    QWidget *firstField() override;
};
