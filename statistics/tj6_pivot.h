#pragma once
// The node summaries: their six modes and the pivot bands built from the
// field names of each answer.
#include "platform/grid/grid_layout_row.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

struct Tj6ModeInfo {
    QString caption;            // "执行节点应收款汇总统计"
    QString layoutName;         // caption + "1"
    QString browseRight;
    QString exportRight;
    int flagBase = 30;          // 30, 40 or 50; plus the statistic type
    QString categoryCaption;    // "执行节点分类"
    int balanceIndex = 1;       // 收付类型: 1 收款, 2 付款
    QString balancePiece;
    int detailMode = 0;         // DetailMode of the drill-down
};

// Modes 0 to 5 (anything else counts as 0).
Tj6ModeInfo Tj6Mode(int statKind);
int Tj6ReportFlag(int statKind, int statType);

// A pivot field name of n characters: the node name is characters 1 to n-4,
// the measure code characters n-2 and n-1. nullopt for a group field
// (containing "by_t_") or a name too short to hold both.
struct PivotFieldName {
    QString node;
    QString measure;
};
std::optional<PivotFieldName> SplitPivotField(const QString &field);

struct PivotBuildOptions {
    QString categoryCaption;
    std::optional<CellStyle> categoryStyle;
    std::optional<CellStyle> nodeStyle;
    int emptyCategoryWidth = 150;
    // Display format of a measure row (the account's number settings).
    std::function<QString(const GridLayoutRow &)> displayFormat;
};

// Appends the category band after the existing bands of `def` and under it
// one node band per node name, in the order the fields come; each pivot
// field whose measure code has a layout row (s_bycolname, case ignored,
// first match among all rows, shown or hidden) becomes a read-only column of
// its node's band with a footer total. A field goes to the band of its own
// node name, so a missing or unmatched field never shifts the others.
void BuildPivotBands(GridDefinition &def, const QStringList &fields, const std::vector<GridLayoutRow> &layoutRows,
                     const PivotBuildOptions &options);

// A fixed left band wider than the grid leaves the node bands no room to
// scroll into view (a small screen): such bands scroll with the rest. True
// when a band was unfixed. `viewportWidth` is the grid's data width.
bool KeepScrollRoom(GridDefinition &def, int viewportWidth, int room = 200);
