/*
 * Describes the contract detail statistics as data and hands it to StatWindow, which the window
 * class extends with nothing but its constructor. The descriptor is built by a lambda on the first
 * call and then shared by reference, so it must hold nothing that belongs to a single window.
 */
#include "statistics/pact_tj1.h"

#include "core/right_codes.h"
#include "statistics/stat_filters.h"
#include "statistics/stat_painter.h"

using namespace stats;

const StatDescriptor &PactTJ1Descriptor()
{
    static const StatDescriptor d = [] {
        StatDescriptor d;
        d.className = QStringLiteral("TFrm_AA_PactTJ1");
        d.modes = {{QStringLiteral("合同明细统计"), QStringLiteral("合同明细统计1"), Rights::PactStatExport,
                    QStringLiteral("合同明细统计")}};
        // Each entry pairs the shown text with the field it stands for.
        d.types = {
            {"合同编号统计", QStringLiteral("tablecode")},
            {"合同名称统计", QStringLiteral("name")},
            {"合同类别统计", QStringLiteral("by_pacttype")},
            {"合同项目统计", QStringLiteral("by_itemtype")},
            {"甲方单位统计", QStringLiteral("by_jcompany")},
            {"乙方单位统计", QStringLiteral("by_ycompany")},
            {"业务员统计", QStringLiteral("by_salesman")},
            {"业务部门统计", QStringLiteral("by_department")},
            {"关联编号统计", QStringLiteral("by_referbillcode")},
        };
        d.filters = ContractFilterRows(ContractFilterOptions());
        d.reportFlag = 0;
        d.sort = QStringLiteral("a.tablecode asc");
        // The painter signature has a third int argument, which this style function does not need.
        d.painter = [](const QString &field, const QString &value, int) {
            return ContractDetailCellStyle(field, value);
        };
        return d;
    }();
    return d;
}

// There is one mode, hence the fixed index 0.
TFrm_AA_PactTJ1::TFrm_AA_PactTJ1(QWidget *owner) : StatWindow(PactTJ1Descriptor(), 0, owner) {}
