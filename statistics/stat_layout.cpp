/*
 * Translates a builder variant and the window's context into GridBuildOptions, lets
 * buildGridDefinition do the work and then adjusts the result. StatImageItems supplies the icon
 * items for the code columns through a callback in those options.
 */
#include "statistics/stat_layout.h"

#include "core/grid_helpers.h"

namespace stats {

namespace {

bool named(const QString &field, QStringView name)
{
    return field.compare(name, Qt::CaseInsensitive) == 0;
}

} // namespace

// Field names match regardless of case, and an empty result means the column has no image items.
std::vector<ImageComboItem> StatImageItems(const QString &field, const QList<QIcon> &b, const QList<QIcon> &s)
{
    using C = ContractStateColumn;
    if (named(field, u"billsource") || named(field, u"by_d_billsource"))
        return ContractStateItems(C::BillSource, b, s);
    if (named(field, u"billstate"))
        return ContractStateItems(C::BillState, b, s);
    if (named(field, u"pactflag"))
        return ContractStateItems(C::PactFlag, b, s);
    if (named(field, u"balancetype"))
        return ContractStateItems(C::BalanceType, b, s);
    return {};
}

GridDefinition BuildStatGrid(const std::vector<GridLayoutRow> &rows, BuilderVariant variant,
                             const StatLayoutContext &c)
{
    GridBuildOptions o;
    if (variant == BuilderVariant::Plain) {
        o.bands = GridBuildOptions::Bands::None;
        o.tableFixedColumns = true;
    } else {
        // NoSummaries takes this branch too: it has the same three bands and differs only in the
        // steps further down.
        o.bands = GridBuildOptions::Bands::ThreeBands;
        for (int i = 0; i < 3; ++i)
            o.bandStyles[i] = c.bandStyles[i];
        o.fixedColumnHeaderStyle = c.fixedColumnHeaderStyle;
    }
    o.grouping = c.grouping;
    o.groupField = c.groupField;
    o.displayFormat = c.displayFormat;
    // The callback captures these copies, so it does not depend on the context outliving the
    // options.
    const QList<QIcon> billSource = c.billSourceImages;
    const QList<QIcon> pactStatus = c.pactStatusImages;
    o.imageItems = [billSource, pactStatus](const QString &field) {
        return StatImageItems(field, billSource, pactStatus);
    };
    if (variant == BuilderVariant::NoSummaries)
        o.firstColumnLabels = false;
    GridDefinition def = buildGridDefinition(rows, o);
    // The labels are switched off before the build, while the summaries that came from the layout
    // rows are removed after it.
    if (variant == BuilderVariant::NoSummaries) {
        def.footerSummaries.clear();
        def.groupSummaries.clear();
    }
    return def;
}

} // namespace stats
