/*
 * Describes the collection and payment plan statistics and passes them to StatWindow. Both modes
 * share one descriptor that is built on the first call, and the session's kind decides which mode
 * a new window shows.
 */
#include "statistics/pact_tj4.h"

#include "core/globals.h"
#include "core/right_codes.h"
#include "statistics/stat_filters.h"
#include "statistics/stat_painter.h"

using namespace stats;

const StatDescriptor &PactTJ4Descriptor()
{
    static const StatDescriptor d = [] {
        StatDescriptor d;
        d.className = QStringLiteral("TFrm_AA_PactTJ4");
        d.modes = {{QStringLiteral("收款计划统计"), QStringLiteral("收款计划统计1"), Rights::ReceiptPlanStatExport,
                    QStringLiteral("收款计划统计")},
                   {QStringLiteral("付款计划统计"), QStringLiteral("付款计划统计1"), Rights::PaymentPlanStatExport,
                    QStringLiteral("付款计划统计")}};
        // The plan date can be grouped in three ways, through the date itself and two year-month
        // fields. The texts are the same for both modes.
        d.types = {
            {"计划日期统计", QStringLiteral("by_d_billdate")},
            {"计划年月1统计", QStringLiteral("by_d_billym1")},
            {"计划年月2统计", QStringLiteral("by_d_billym2")},
            {"经办人统计", QStringLiteral("by_d_agent")},
            {"合同编号统计", QStringLiteral("tablecode")},
            {"合同名称统计", QStringLiteral("name")},
            {"甲方单位统计", QStringLiteral("by_jcompany")},
            {"乙方单位统计", QStringLiteral("by_ycompany")},
        };
        // Filled in completely before ContractFilterRows(o) reads it; a later change to o would
        // not reach d.filters.
        ContractFilterOptions o;
        o.billDate = BillDateRow(QStringLiteral("计划日期："));
        o.billCollectionsNode = true;
        o.pactflagCheck = QStringLiteral("CheckBox16");
        o.balanceBySide = true;
        // The extra rows test the plan row (b), not the contract: its agent, and its useflag shown
        // as the two states unfinished and finished.
        o.afterArchive = {
            StaffLookupRow(QStringLiteral("agent"), QStringLiteral("经办人："), QStringLiteral("CheckBox30"),
                           QStringLiteral("Box_Agent"), QStringLiteral("b.agentid"), QString()),
            TwoStateRow(QStringLiteral("finishstate"), QStringLiteral("完成状态："), QStringLiteral("CheckBox31"),
                        QStringLiteral("Box_ProjectUseflag"), QStringLiteral("b.useflag"), QStringLiteral("未完成"),
                        QStringLiteral("已完成")),
        };
        d.filters = ContractFilterRows(o);
        d.reportFlag = 7;
        d.sort = QStringLiteral("a.tablecode asc,b.tablecode asc");
        d.sideColumn = QStringLiteral("b.billtype");
        d.painter = PlanCellStyle;
        return d;
    }();
    return d;
}

// PactTJ4Kind must hold 0 or 1 before the window is created.
TFrm_AA_PactTJ4::TFrm_AA_PactTJ4(QWidget *owner) : StatWindow(PactTJ4Descriptor(), Session().PactTJ4Kind, owner) {}
