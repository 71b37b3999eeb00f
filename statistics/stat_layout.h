#pragma once
// The statistics grid from the operator's layout rows: a fixed left, a
// scrolling and a fixed right band (empty fixed bands hidden), image-combo
// items for the code columns, currency columns with their decimals and
// pictures, grouping on the statistic type's field with the group and
// footer summaries of the layout, "小计" and "合计" under the first column.
// Pure: the window hands in what it read of the session.
#include "statistics/stat_descriptor.h"
#include "platform/grid/grid_layout_row.h"

#include <QIcon>
#include <QList>
#include <functional>

namespace stats {

struct StatLayoutContext {
    bool grouping = true;          // "分组小计"
    QString groupField;            // the selected statistic type's field
    std::optional<CellStyle> bandStyles[3];
    std::optional<CellStyle> fixedColumnHeaderStyle;
    std::function<QString(const GridLayoutRow &)> displayFormat;
    QList<QIcon> billSourceImages;
    QList<QIcon> pactStatusImages;
};

// Items of an image-combo column by its field: "billsource" and
// "by_d_billsource", "billstate", "pactflag", "balancetype"; none otherwise.
std::vector<ImageComboItem> StatImageItems(const QString &field, const QList<QIcon> &billSource,
                                           const QList<QIcon> &pactStatus);

GridDefinition BuildStatGrid(const std::vector<GridLayoutRow> &rows, BuilderVariant variant,
                             const StatLayoutContext &context);

} // namespace stats
