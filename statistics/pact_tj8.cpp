/*
 * Sets up one window class for two statistics, chosen by the session's mode when the window is
 * created. PactTJ8Descriptor supplies captions, types, filters, report flag and colours, and the
 * constructor passes the result to StatWindow, adjusting only the footer itself.
 */
#include "statistics/pact_tj8.h"

#include "core/globals.h"
#include "core/right_codes.h"
#include "platform/grid/data_grid.h"
#include "statistics/stat_filters.h"
#include "statistics/stat_painter.h"

using namespace stats;

// Returned by value and built anew for each call, because the report flag and the status items are
// fixed for the given mode. A result for mode 0 cannot serve a window in mode 1.
StatDescriptor PactTJ8Descriptor(int mode)
{
    const bool reminders = mode == 1;
    StatDescriptor d;
    d.className = QStringLiteral("TFrm_AA_PactTJ8");
    d.modes = {{QStringLiteral("合同执行情况统计"), QStringLiteral("合同执行情况统计1"), Rights::PactExecStatExport,
                QStringLiteral("合同执行情况统计")},
               {QStringLiteral("合同自定义提醒统计"), QStringLiteral("合同自定义提醒统计1"), Rights::PactReminderStatExport,
                QStringLiteral("合同自定义提醒统计")}};
    d.types = {
        {ByMode{QStringLiteral("执行日期统计"), QStringLiteral("提醒日期统计")}, QStringLiteral("by_d_billdate")},
        {"经办人统计", QStringLiteral("by_d_agent")},
        {"合同编号统计", QStringLiteral("tablecode")},
        {"合同名称统计", QStringLiteral("name")},
        {"甲方单位统计", QStringLiteral("by_jcompany")},
        {"乙方单位统计", QStringLiteral("by_ycompany")},
    };
    ContractFilterOptions o;
    o.billDate = BillDateRow(ByMode{QStringLiteral("执行日期："), QStringLiteral("提醒日期：")},
                             QStringLiteral("Label21"));
    o.billChargeColumns = true;     // the contract's or the record's currency and method
    o.pactflagCheck = QStringLiteral("CheckBox16");
    // The captions carry both texts and are resolved by mode later, while the two item texts are
    // plain strings and have to be chosen here.
    FilterRow done = TwoStateRow(QStringLiteral("doneflag"), ByMode{QStringLiteral("完成状态："), QStringLiteral("提醒状态：")},
                                 QStringLiteral("CheckBox31"), QStringLiteral("Box_Execflag"), QStringLiteral("b.useflag"),
                                 reminders ? QStringLiteral("未提醒") : QStringLiteral("未完成"),
                                 reminders ? QStringLiteral("已提醒") : QStringLiteral("已完成"));
    done.labelName = QStringLiteral("Label27");
    o.afterArchive = {
        StaffLookupRow(QStringLiteral("agent"), QStringLiteral("经办人："), QStringLiteral("CheckBox30"),
                       QStringLiteral("Box_Agent"), QStringLiteral("b.agentid"), QString(), QStringLiteral("Label26")),
        done,
    };
    d.filters = ContractFilterRows(o);
    // 收付类型 checked at design on "全部": no side until the user picks one
    for (FilterRow &r : d.filters) {
        // Index 0 is "全部", so the box is ticked but sets no side. The single entry in defaultIndex
        // replaces whatever presets the row came with.
        if (r.id == u"balancetype") {
            r.checked = true;
            r.defaultIndex = {0};
        }
    }
    // Any mode other than 1 takes flag 8, the one for execution records.
    d.reportFlag = reminders ? 4 : 8;
    d.sort = QStringLiteral("a.tablecode asc,b.tablecode asc");
    d.builder = BuilderVariant::NoSummaries;
    d.painter = [](const QString &field, const QString &value, int) { return ContractDetailCellStyle(field, value); };
    return d;
}

// The descriptor and the base get the same PactTJ8Kind; if they differed, captions resolved by
// mode would not match the report flag.
TFrm_AA_PactTJ8::TFrm_AA_PactTJ8(QWidget *owner)
    : StatWindow(PactTJ8Descriptor(Session().PactTJ8Kind), Session().PactTJ8Kind, owner)
{
    setObjectName(QStringLiteral("Frm_AA_PactTJ8"));
    GridOptions o = cxGrid1->options();
    // The builder makes no summaries, so a footer would have nothing to show.
    o.footer = false;
    cxGrid1->setOptions(o);
}
