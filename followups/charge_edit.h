#pragma once
// TFrm_AA_PactCharge1: one receipt (收款单) or payment (付款单) of a
// contract, optionally tied to an invoice and a plan entry of the same
// contract and side. Opened from the register's receipt or payment tab
// (OpenContext 0, new or modify), from an invoice or plan row there (1, 2)
// and from an invoice or plan reminder (3, 4). In contexts 1 to 4 it always
// inserts a new record linked to the row it was opened from, proposes that
// row's open amount, and hands back that row re-read (with its new open
// amount) in place of its own.
#include "followups/followup_editor.h"

class CurrencyEdit;

class TFrm_AA_PactCharge1 : public followups::FollowupEditor {
    Q_OBJECT
public:
    TFrm_AA_PactCharge1(int billType, QWidget *owner = nullptr);

    int LinkInvoiceId = 0;
    int LinkProjectId = 0;

    MemTable FDM_ReferData1;    // the invoice or plan row it was opened from
    HttpClient NHP_ReferData1;

    LookupEdit *Box_Chargeop = nullptr;
    LookupEdit *Box_LinkProject = nullptr;
    CurrencyEdit *Edit7 = nullptr;      // planned amount of the linked plan entry
    CurrencyEdit *Edit2 = nullptr;      // the amount
    LookupEdit *Box_Chargecurrency = nullptr;
    LookupEdit *Box_Chargetype = nullptr;
    LookupEdit *Box_LinkInvoice = nullptr;
    CurrencyEdit *Edit6 = nullptr;      // amount of the linked invoice
    QLineEdit *Edit5 = nullptr;         // invoice number of the linked invoice
    QLineEdit *Edit4 = nullptr;         // voucher number
    QLineEdit *Edit3 = nullptr;         // note

protected:
    void buildOwnRows() override;
    void clearForNew() override;
    void fillFromRecord() override;
    bool validateOwn() override;
    forms::SavePlan planSave(const QString &now) override;
    QWidget *firstField() override;
    followups::HandBackTarget handBackTarget(const forms::SavedRecord &saved) const override;
    void FormShow() override;

private:
    bool referLoaded() const;
    QString referText(const QString &field) const;
};
