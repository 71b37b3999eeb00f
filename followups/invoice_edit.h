#pragma once
// TFrm_AA_PactInvoice1: one invoice of a contract, issued (收款发票) or
// received (付款发票). Opened from the register's invoice tabs (OpenContext
// 0, new or modify) and from an invoice reminder (1, modify only).
#include "followups/followup_editor.h"

class CurrencyEdit;
class LinkTextEdit;

class TFrm_AA_PactInvoice1 : public followups::FollowupEditor {
    Q_OBJECT
public:
    TFrm_AA_PactInvoice1(int billType, QWidget *owner = nullptr);

    LookupEdit *Box_Invoiceop = nullptr;
    CurrencyEdit *Edit2 = nullptr;      // the amount
    LookupEdit *Box_Invoice = nullptr;
    LinkTextEdit *Memo1 = nullptr;      // invoice number(s)
    QLineEdit *Edit3 = nullptr;

protected:
    void buildOwnRows() override;
    void clearForNew() override;
    void fillFromRecord() override;
    bool validateOwn() override;
    forms::SavePlan planSave(const QString &now) override;
    QWidget *firstField() override;
};
