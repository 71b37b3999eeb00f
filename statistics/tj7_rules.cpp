/*
 * Looks up what the contract drill-down needs in small tables indexed by detail mode, group kind
 * and statistic type, and extends the opener's where clause. An index outside a table gives
 * nullopt or an empty string, not a default row. The callers here carry that on: without a key
 * column there is no condition, and without a mode there is no node field to group by.
 */
#include "statistics/tj7_rules.h"

#include "core/right_codes.h"

#include <array>

namespace {

struct Tj7ModeRow {
    const char16_t *caption;
    int layout;         // 2 or 3
    QLatin1StringView right;
    const char *node;
    const char16_t *module;
};

// Rows 0 to 5 follow the order of the node summaries' modes, which use their own number as the
// detail mode, so reordering one table means reordering the other. The empty node in the last two
// rows leaves them with a single grouping level.
constexpr std::array<Tj7ModeRow, 8> kTj7Modes = {{
    {u"执行节点应收款明细", 2, Rights::ExecNodeReceivableStatExport, "by_execnode", u"执行节点应收款汇总统计"},
    {u"执行节点应付款明细", 3, Rights::ExecNodePayableStatExport, "by_execnode", u"执行节点应付款汇总统计"},
    {u"回款节点应收款明细", 2, Rights::CollectionNodeReceivableStatExport, "by_collectionsnode", u"回款节点应收款汇总统计"},
    {u"回款节点应付款明细", 3, Rights::CollectionNodePayableStatExport, "by_collectionsnode", u"回款节点应付款汇总统计"},
    {u"执行异常应收款明细", 2, Rights::ExecAbnormalReceivableStatExport, "by_execabnormal", u"执行异常应收款汇总统计"},
    {u"执行异常应付款明细", 3, Rights::ExecAbnormalPayableStatExport, "by_execabnormal", u"执行异常应付款汇总统计"},
    {u"应收款明细", 2, Rights::ReceivableStatExport, "", u"应收款汇总统计"},
    {u"应付款明细", 3, Rights::PayableStatExport, "", u"应付款汇总统计"},
}};

// Both arrays run in the same order, so index 1 is the department in each: one names the grid
// field, the other the contract column used in the query.
constexpr std::array<const char *, 4> kGroupFields = {"by_salesman", "by_department", "by_pacttype", "by_itemtype"};
constexpr std::array<const char *, 4> kKeyColumns = {"a.salesmanid", "a.departmentid", "a.pacttypeid", "a.itemtypeid"};

} // namespace

std::optional<DetailModeInfo> DetailModeOf(int detailMode)
{
    if (detailMode < 0 || detailMode >= int(kTj7Modes.size()))
        return std::nullopt;
    const Tj7ModeRow &m = kTj7Modes[size_t(detailMode)];
    DetailModeInfo info;
    info.caption = QString::fromUtf16(m.caption);
    info.layoutName = QStringLiteral("合同明细统计%1").arg(m.layout);
    info.exportRight = m.right;
    info.nodeField = QString::fromLatin1(m.node);
    info.moduleName = QString::fromUtf16(m.module);
    return info;
}

QString GroupKindField(int groupKind)
{
    if (groupKind < 0 || groupKind >= int(kGroupFields.size()))
        return QString();
    return QString::fromLatin1(kGroupFields[size_t(groupKind)]);
}

QString StatTypeKeyColumn(int statType)
{
    if (statType < 0 || statType >= int(kKeyColumns.size()))
        return QString();
    return QString::fromLatin1(kKeyColumns[size_t(statType)]);
}

// Type 1 with id 7 appends " and a.departmentid=7", and with id 0 " and a.departmentid is null".
// lastWhere is put in front unchanged, so it must already be a condition that " and " can follow.
std::optional<QString> MakeDetailCondition(const QString &lastWhere, int statType, qint64 groupId)
{
    const QString key = StatTypeKeyColumn(statType);
    // Stopping here prevents a condition with no column name in it.
    if (key.isEmpty())
        return std::nullopt;
    if (groupId == 0)
        return lastWhere + QStringLiteral(" and ") + key + QStringLiteral(" is null");
    return lastWhere + QStringLiteral(" and ") + key + QLatin1Char('=') + QString::number(groupId);
}

QStringList DetailGroupFields(int detailMode, int groupKind, const QStringList &layoutFields)
{
    QStringList wanted{GroupKindField(groupKind)};
    if (const auto mode = DetailModeOf(detailMode))
        wanted.append(mode->nodeField);
    QStringList out;
    for (const QString &f : wanted) {
        // The empty test drops an unknown group kind and the modes without a node field. A field
        // that passes keeps the spelling of the tables above, not that of the layout.
        if (!f.isEmpty() && layoutFields.contains(f, Qt::CaseInsensitive))
            out.append(f);
    }
    return out;
}

QString DetailExportDenial(int detailMode)
{
    const auto mode = DetailModeOf(detailMode);
    // An unknown mode still gives the full message, only with no module name in it.
    return QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->")
        + (mode ? mode->moduleName : QString()) + QStringLiteral("中添加【导出】权限！");
}
