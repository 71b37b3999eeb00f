/*
 * Describes the receipt and payment statistics in one descriptor with two modes and passes it to
 * StatWindow. The descriptor is built once and shared, so the chosen mode is not part of it; the
 * constructor passes that separately from the session.
 */
#include "statistics/pact_tj2.h"

#include "core/globals.h"
#include "core/right_codes.h"
#include "statistics/stat_filters.h"
#include "statistics/stat_painter.h"

using namespace stats;

const StatDescriptor &PactTJ2Descriptor()
{
    static const StatDescriptor d = [] {
        StatDescriptor d;
        d.className = QStringLiteral("TFrm_AA_PactTJ2");
        d.modes = {{QStringLiteral("收款单统计"), QStringLiteral("收款单统计1"), Rights::ReceiptStatExport,
                    QStringLiteral("收款单统计")},
                   {QStringLiteral("付款单统计"), QStringLiteral("付款单统计1"), Rights::PaymentStatExport,
                    QStringLiteral("付款单统计")}};
        // Paired texts follow the order of the modes: the first is for receipts (0), the second
        // for payments (1). An entry with a single text reads the same in both.
        d.types = {
            {{QStringLiteral("收款日期统计"), QStringLiteral("付款日期统计")}, QStringLiteral("by_d_billdate")},
            {{QStringLiteral("收款人统计"), QStringLiteral("付款人统计")}, QStringLiteral("by_d_chargeop")},
            {{QStringLiteral("收款方式统计"), QStringLiteral("付款方式统计")}, QStringLiteral("by_d_chargetype")},
            {"合同编号统计", QStringLiteral("tablecode")},
            {"合同名称统计", QStringLiteral("name")},
            {"甲方单位统计", QStringLiteral("by_jcompany")},
            {"乙方单位统计", QStringLiteral("by_ycompany")},
        };
        // The options must be complete before ContractFilterRows(o) turns them into rows.
        ContractFilterOptions o;
        o.billDate = BillDateRow({QStringLiteral("收款日期："), QStringLiteral("付款日期：")}, QStringLiteral("Label21"));
        o.billChargeColumns = true;
        o.pactflagCheck = QStringLiteral("CheckBox16");
        o.balanceBySide = true;
        // The staff lookup changes with the mode: skr_flag=1 restricts it for receipts, fkr_flag=1
        // for payments, while both filter on b.chargeopid.
        o.afterArchive = {StaffLookupRow(QStringLiteral("chargeop"), {QStringLiteral("收款人："), QStringLiteral("付款人：")},
                                         QStringLiteral("CheckBox30"), QStringLiteral("Box_Chargeop"),
                                         QStringLiteral("b.chargeopid"),
                                         {QStringLiteral("skr_flag=1"), QStringLiteral("fkr_flag=1")},
                                         QStringLiteral("Label26"))};
        d.filters = ContractFilterRows(o);
        d.reportFlag = 1;
        d.sort = QStringLiteral("a.tablecode asc,b.tablecode asc");
        d.sideColumn = QStringLiteral("b.billtype");
        d.painter = ChargeCellStyle;
        return d;
    }();
    return d;
}

// PactTJ2Kind is read while the window is constructed, so it has to be set before that.
TFrm_AA_PactTJ2::TFrm_AA_PactTJ2(QWidget *owner) : StatWindow(PactTJ2Descriptor(), Session().PactTJ2Kind, owner) {}
