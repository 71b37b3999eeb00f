/*
 * Supplies the invoice-specific part of the follow-up editor: its rows, their starting values, the
 * amount check and the column lists of the save. The base class contributes the common fields and
 * the head and tail of each statement. Values go from the loaded record into the widgets in
 * fillFromRecord and are compared with that same record in planSave, so an update carries only
 * what changed.
 */
#include "followups/invoice_edit.h"

#include "followups/followup_widgets.h"

#include "core/default_dict_values.h"
#include "core/globals.h"
#include "core/sql_text.h"
#include "forms/link_text_view.h"
#include "forms/record_text.h"
#include "listtools/lookup_edit.h"
#include "platform/grid/currency_edit.h"
#include "platform/widgets/date_box.h"

#include <QLabel>
#include <QLineEdit>

using namespace followups;

TFrm_AA_PactInvoice1::TFrm_AA_PactInvoice1(int billType, QWidget *owner)
    : FollowupEditor(FollowupKind::Invoice, billType, owner)
{
    setObjectName(QStringLiteral("Frm_AA_PactInvoice1"));
    resize(560, 460);
}

void TFrm_AA_PactInvoice1::buildOwnRows()
{
    Box_Invoiceop = makeLookupEdit(QStringLiteral("下拉选择"));
    Edit2 = makeAmountEdit(this, false);
    Box_Invoice = makeLookupEdit(QStringLiteral("下拉选择"));
    Memo1 = makeLimitedMemo(this, 500, 5);
    Edit3 = new QLineEdit(this);
    Edit3->setMaxLength(100);

    addRow(QStringLiteral("开票人："), Box_Invoiceop);
    QLabel *amount = addRow(QStringLiteral("开票金额："), Edit2);
    markMain(amount);
    markMain(Edit2);
    addRow(QStringLiteral("发票类别："), Box_Invoice);
    addRow(QStringLiteral("发票号码："), Memo1, 1);
    addRow(QStringLiteral("说明："), Edit3);

    // Only staff rows meeting this condition are offered as the issuer.
    connectStaffLookup(Box_Invoiceop, [] { return QStringLiteral("kpr_flag=1"); });
    connectCodeLookup(Box_Invoice, QStringLiteral("aa_invoice"), QStringLiteral("invoiceid"));
    // Enter inside the invoice numbers is a line break; Tab leaves it
    setEnterOrder({Edit1, DateTimePicker1, Box_Invoiceop, Edit2, Box_Invoice, Memo1, Edit3});
}

void TFrm_AA_PactInvoice1::clearForNew()
{
    showCommonNew();
    Box_Invoiceop->setPick(Session().OpId, Session().OpName);
    Edit2->setValue(Decimal::fromInt(0));
    // With no default configured the id is 0, and the name is blanked with it so that the box
    // shows no text without an id behind it.
    Box_Invoice->setPick(DefaultInvoiceId, DefaultInvoiceId ? DefaultInvoiceName : QString());
    Memo1->clear();
    Edit3->clear();
}

void TFrm_AA_PactInvoice1::fillFromRecord()
{
    showCommonRecord();
    pickFromLoaded(Box_Invoiceop, QStringLiteral("invoiceopid"), QStringLiteral("by_invoiceop"));
    Edit2->setValue(loadedAmount(QStringLiteral("invoiceamt")).value_or(Decimal::fromInt(0)));
    pickFromLoaded(Box_Invoice, QStringLiteral("invoiceid"), QStringLiteral("by_invoice"));
    Memo1->setPlainText(loadedText(QStringLiteral("invoiceno")));
    Edit3->setText(loadedText(QStringLiteral("remark")));
}

bool TFrm_AA_PactInvoice1::validateOwn()
{
    // Writes the clamped amount back so that the field shows what will be stored, for example 0
    // after -50 was typed. Nothing is refused here.
    Edit2->setValue(clampAmount(Edit2->value()));
    return true;
}

QWidget *TFrm_AA_PactInvoice1::firstField()
{
    return Edit2;
}

forms::SavePlan TFrm_AA_PactInvoice1::planSave(const QString &now)
{
    const Decimal amount = clampAmount(Edit2->value());
    const QString numbers = memoText(Memo1);
    if (SaveMode == 2) {
        SetList s = setHead();
        s.id(QStringLiteral("invoiceopid"), loadedId(QStringLiteral("invoiceopid")), Box_Invoiceop->tag());
        s.amount(QStringLiteral("invoiceamt"), loadedAmount(QStringLiteral("invoiceamt")), amount);
        // An emptied box has tag 0 and is written as NULL, while the insert below leaves the
        // column out instead.
        s.id(QStringLiteral("invoiceid"), loadedId(QStringLiteral("invoiceid")), Box_Invoice->tag());
        // The memo text comes through storedText, so the loaded side is put through it as well.
        // Otherwise a mere difference in line breaks would count as a change and be sent.
        s.text(QStringLiteral("invoiceno"), forms::storedText(loadedText(QStringLiteral("invoiceno"))), numbers);
        s.text(QStringLiteral("remark"), loadedText(QStringLiteral("remark")), Edit3->text());
        return finishUpdate(s, now);
    }
    InsertLists l = insertHead();
    l.id(QStringLiteral("invoiceopid"), Box_Invoiceop->tag());
    // The amount is sent even when it is 0, unlike the ids and texts around it, which are left out
    // when empty.
    l.always(QStringLiteral("invoiceamt"), SqlNumber(amount));
    l.id(QStringLiteral("invoiceid"), Box_Invoice->tag());
    l.text(QStringLiteral("invoiceno"), numbers);
    l.text(QStringLiteral("remark"), Edit3->text());
    return finishInsert(l, now);
}
