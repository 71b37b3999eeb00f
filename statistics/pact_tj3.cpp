/*
 * Describes the invoice statistics for the receipt and payment sides and passes them to
 * StatWindow. One descriptor, built on first use, serves both modes; the session's kind selects
 * the mode for each window as it is created.
 */
#include "statistics/pact_tj3.h"

#include "core/globals.h"
#include "core/right_codes.h"
#include "statistics/stat_filters.h"
#include "statistics/stat_painter.h"

using namespace stats;

const StatDescriptor &PactTJ3Descriptor()
{
    static const StatDescriptor d = [] {
        StatDescriptor d;
        d.className = QStringLiteral("TFrm_AA_PactTJ3");
        // The position in this list is the mode number: 0 for receipt invoices, 1 for payment
        // invoices. Reordering the entries would swap what PactTJ3Kind selects.
        d.modes = {{QStringLiteral("收款发票统计"), QStringLiteral("收款发票统计1"), Rights::ReceiptInvoiceStatExport,
                    QStringLiteral("收款发票统计")},
                   {QStringLiteral("付款发票统计"), QStringLiteral("付款发票统计1"), Rights::PaymentInvoiceStatExport,
                    QStringLiteral("付款发票统计")}};
        // the same list in both modes ("发票类别统计" third)
        d.types = {
            {"开票日期统计", QStringLiteral("by_d_billdate")},
            {"开票人统计", QStringLiteral("by_d_invoiceop")},
            {"发票类别统计", QStringLiteral("by_d_invoice")},
            {"合同编号统计", QStringLiteral("tablecode")},
            {"合同名称统计", QStringLiteral("name")},
            {"甲方单位统计", QStringLiteral("by_jcompany")},
            {"乙方单位统计", QStringLiteral("by_ycompany")},
        };
        ContractFilterOptions o;
        o.billDate = BillDateRow(QStringLiteral("开票日期："), QStringLiteral("Label21"));
        o.pactflagCheck = QStringLiteral("CheckBox16");
        o.balanceBySide = true;
        // Both rows filter on columns of the invoice row (b). The person issuing the invoice is
        // looked up among staff with kpr_flag=1, the invoice type in the aa_invoice table by
        // invoiceid.
        o.afterArchive = {
            StaffLookupRow(QStringLiteral("invoiceop"), QStringLiteral("开票人："), QStringLiteral("CheckBox30"),
                           QStringLiteral("Box_Invoiceop"), QStringLiteral("b.invoiceopid"),
                           QStringLiteral("kpr_flag=1"), QStringLiteral("Label25")),
            CodeLookupRow(QStringLiteral("invoice"), QStringLiteral("发票类别："), QStringLiteral("CheckBox31"),
                          QStringLiteral("Box_Invoice"), QStringLiteral("b.invoiceid"), QStringLiteral("aa_invoice"),
                          QStringLiteral("invoiceid"), QStringLiteral("Label27")),
        };
        d.filters = ContractFilterRows(o);
        d.reportFlag = 2;
        // Invoices of one contract stay together, ordered by their own number within it.
        d.sort = QStringLiteral("a.tablecode asc,b.tablecode asc");
        d.sideColumn = QStringLiteral("b.billtype");
        d.painter = InvoiceCellStyle;
        return d;
    }();
    return d;
}

// PactTJ3Kind must hold 0 or 1 before the window is created.
TFrm_AA_PactTJ3::TFrm_AA_PactTJ3(QWidget *owner) : StatWindow(PactTJ3Descriptor(), Session().PactTJ3Kind, owner) {}
