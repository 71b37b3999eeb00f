#pragma once
// The editor of one note ("记事本资料"): title, text and "私有". Opened
// modally by the note list only.
#include "shell/office_record_editor.h"

class QCheckBox;

class TFrm_Clt_NoteEdit1 : public OfficeRecordEditor {
    Q_OBJECT
public:
    explicit TFrm_Clt_NoteEdit1(QWidget *owner = nullptr);

    QCheckBox *CheckBox1;   // "私有", checked at creation

protected:
    QWidget *fieldsBelow() override;
    void clearKind() override;
    void fillKind() override;
    bool validate() override;
    SavePlan planSave(const QString &now) override;
};
