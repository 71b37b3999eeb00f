#pragma once
// TFrm_AA_PactProject1: one entry of a contract's collection plan (收款计划)
// or payment plan (付款计划). Opened from the register's plan tabs
// (OpenContext 0, new or modify) and from a plan reminder (1, modify only).
// The plan year and month follow the date whenever it changes; typed
// values are kept until then.
#include "followups/followup_editor.h"

class CurrencyEdit;
class QCheckBox;

class TFrm_AA_PactProject1 : public followups::FollowupEditor {
    Q_OBJECT
public:
    TFrm_AA_PactProject1(int billType, QWidget *owner = nullptr);

    LookupEdit *Box_Agent = nullptr;
    CurrencyEdit *Edit2 = nullptr;      // the amount
    LookupEdit *Box_Collectionsnode = nullptr;
    LookupEdit *Box_Chargecurrency = nullptr;
    LookupEdit *Box_Chargetype = nullptr;
    QLineEdit *Edit5 = nullptr;         // plan year
    QLineEdit *Edit4 = nullptr;         // plan month
    QLineEdit *Edit3 = nullptr;
    QCheckBox *CheckBox1 = nullptr;     // 已完成

    void DateTimePicker1Change();

protected:
    void buildOwnRows() override;
    void clearForNew() override;
    void fillFromRecord() override;
    bool validateOwn() override;
    forms::SavePlan planSave(const QString &now) override;
    QWidget *firstField() override;
};
