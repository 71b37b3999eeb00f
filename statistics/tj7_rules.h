#pragma once
// The contract drill-down list: what its mode, its opener's statistic type
// and the clicked summary row decide.
#include <QString>
#include <QStringList>
#include <optional>

struct DetailModeInfo {
    QString caption;        // "执行节点应收款明细"
    QString layoutName;     // "合同明细统计2" (receivable) or "合同明细统计3"
    QString exportRight;    // "0105906"
    QString nodeField;      // second grouping level; empty for modes 6 and 7
    QString moduleName;     // named in the export denial text
};

// DetailMode 0 to 7; nullopt otherwise.
std::optional<DetailModeInfo> DetailModeOf(int detailMode);

// The column grouped first for a GroupKind 0 to 3 ("by_salesman" ...);
// empty otherwise.
QString GroupKindField(int groupKind);

// The contract column behind a summary's statistic type 0 to 3
// ("a.salesmanid" ...); empty otherwise.
QString StatTypeKeyColumn(int statType);

// The opener's last where clause narrowed to one summary row: "is null" for
// the group id 0 (contracts without one), "=id" otherwise. nullopt for an
// unknown statistic type.
std::optional<QString> MakeDetailCondition(const QString &lastWhere, int statType, qint64 groupId);

// The grouping fields while 分组小计 is checked, outermost first, keeping only
// those the layout shows.
QStringList DetailGroupFields(int detailMode, int groupKind, const QStringList &layoutFields);

// The text shown when the export right of the mode is missing.
QString DetailExportDenial(int detailMode);

