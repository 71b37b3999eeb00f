#pragma once
// The two editors of short dated notes against a contract, one design:
// TFrm_AA_PactExec1 (合同执行情况, flag 已完成) and TFrm_AA_PactDefineWarn1
// (合同自定义提醒, flag 已提醒). Opened from the register's tabs
// (OpenContext 0, new or modify) and from an execution or custom reminder
// (1, modify only). Notes have no side.
#include "followups/followup_editor.h"

class LinkTextEdit;
class QCheckBox;

class TFrm_AA_DatedNote : public followups::FollowupEditor {
    Q_OBJECT
public:
    LookupEdit *Box_Agent = nullptr;
    QLineEdit *Edit2 = nullptr;         // title, the main field
    LinkTextEdit *Memo1 = nullptr;      // content
    QLineEdit *Edit3 = nullptr;
    QCheckBox *FlagBox = nullptr;       // CheckBox1 / CB_Useflag

protected:
    TFrm_AA_DatedNote(followups::FollowupKind kind, QWidget *owner);
    void buildOwnRows() override;
    void clearForNew() override;
    void fillFromRecord() override;
    forms::SavePlan planSave(const QString &now) override;
    QWidget *firstField() override;
};

class TFrm_AA_PactExec1 : public TFrm_AA_DatedNote {
    Q_OBJECT
public:
    explicit TFrm_AA_PactExec1(QWidget *owner = nullptr);
    QCheckBox *CheckBox1 = nullptr;
};

class TFrm_AA_PactDefineWarn1 : public TFrm_AA_DatedNote {
    Q_OBJECT
public:
    explicit TFrm_AA_PactDefineWarn1(QWidget *owner = nullptr);
    QCheckBox *CB_Useflag = nullptr;
};
