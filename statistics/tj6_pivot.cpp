/*
 * Resolves the modes of the node summaries and turns the varying pivot fields of an answer into
 * banded grid columns. BuildPivotBands splits each field name with SplitPivotField, finds the
 * layout row for its measure code and hangs the column under a band for its node, beneath one
 * category band. KeepScrollRoom needs the columns and their widths in place, since it adds those
 * widths up to decide whether the left-fixed bands must be released.
 */
#include "statistics/tj6_pivot.h"

#include "core/right_codes.h"

#include <QHash>
#include <array>

namespace {

struct ModeRow {
    const char16_t *caption;
    QLatin1StringView browse;
    QLatin1StringView exportRight;
    int flagBase;
    const char16_t *category;
};

// Indexed by statKind. Even rows are receivable and odd rows payable, and Tj6Mode derives the
// balance side from that parity, so a new row must keep the alternation.
constexpr std::array<ModeRow, 6> kModes = {{
    {u"执行节点应收款汇总统计", Rights::ExecNodeReceivableStatBrowse, Rights::ExecNodeReceivableStatExport, 30, u"执行节点分类"},
    {u"执行节点应付款汇总统计", Rights::ExecNodePayableStatBrowse, Rights::ExecNodePayableStatExport, 30, u"执行节点分类"},
    {u"回款节点应收款汇总统计", Rights::CollectionNodeReceivableStatBrowse, Rights::CollectionNodeReceivableStatExport, 40,
     u"回款节点分类"},
    {u"回款节点应付款汇总统计", Rights::CollectionNodePayableStatBrowse, Rights::CollectionNodePayableStatExport, 40,
     u"回款节点分类"},
    {u"执行异常应收款汇总统计", Rights::ExecAbnormalReceivableStatBrowse, Rights::ExecAbnormalReceivableStatExport, 50,
     u"执行异常分类"},
    {u"执行异常应付款汇总统计", Rights::ExecAbnormalPayableStatBrowse, Rights::ExecAbnormalPayableStatExport, 50,
     u"执行异常分类"},
}};

} // namespace

Tj6ModeInfo Tj6Mode(int statKind)
{
    if (statKind < 0 || statKind >= int(kModes.size()))
        statKind = 0;
    const ModeRow &r = kModes[size_t(statKind)];
    Tj6ModeInfo m;
    m.caption = QString::fromUtf16(r.caption);
    m.layoutName = m.caption + QLatin1Char('1');
    m.browseRight = r.browse;
    m.exportRight = r.exportRight;
    m.flagBase = r.flagBase;
    m.categoryCaption = QString::fromUtf16(r.category);
    const bool payable = statKind % 2 == 1;
    m.balanceIndex = payable ? 2 : 1;
    m.balancePiece = payable ? QStringLiteral(" and a.balancetype=1") : QStringLiteral(" and a.balancetype=0");
    // The drill-down numbers its modes 0 to 5 in the same order, so the value passes straight
    // through.
    m.detailMode = statKind;
    return m;
}

// Kind 2 with type 1 gives 40 + 1 = 41; a kind out of range uses the base of mode 0, which is 30.
int Tj6ReportFlag(int statKind, int statType)
{
    return Tj6Mode(statKind).flagBase + statType;
}

std::optional<PivotFieldName> SplitPivotField(const QString &field)
{
    if (field.contains(QStringLiteral("by_t_"), Qt::CaseInsensitive))
        return std::nullopt;
    const qsizetype n = field.size();
    if (n < 4)
        return std::nullopt;
    // Two characters are dropped, the one before the measure code and the last one. With
    // "ABC(01)", n is 7, left(3) gives "ABC" and mid(4, 2) gives "01".
    return PivotFieldName{field.left(n - 4), field.mid(n - 3, 2)};
}

void BuildPivotBands(GridDefinition &def, const QStringList &fields, const std::vector<GridLayoutRow> &layoutRows,
                     const PivotBuildOptions &options)
{
    GridBand category;
    category.caption = options.categoryCaption;
    category.headerStyle = options.categoryStyle;
    category.emptyWidth = options.emptyCategoryWidth;
    // Taken before the push, so it is the index the new band will get. Later bands are only
    // appended, which keeps it valid as the parent of the node bands.
    const int categoryBand = int(def.bands.size());
    def.bands.push_back(category);

    // Maps a node name to its index in def.bands. The lookup is case-sensitive, unlike the match
    // on the measure code.
    QHash<QString, int> nodeBands;
    for (const QString &field : fields) {
        const auto name = SplitPivotField(field);
        if (!name)
            continue;
        const GridLayoutRow *measure = nullptr;
        for (const GridLayoutRow &row : layoutRows) {
            if (row.s_bycolname.compare(name->measure, Qt::CaseInsensitive) == 0) {
                measure = &row;
                break;
            }
        }
        if (!measure)
            continue;
        // The band is looked up only after a measure was found, so a node whose fields all lack a
        // layout row gets no empty band.
        auto band = nodeBands.constFind(name->node);
        if (band == nodeBands.constEnd()) {
            GridBand node;
            node.caption = name->node;
            node.parent = categoryBand;
            node.headerStyle = options.nodeStyle;
            band = nodeBands.insert(name->node, int(def.bands.size()));
            def.bands.push_back(node);
        }
        GridColumn c;
        c.field = field;
        c.caption = name->measure;
        c.width = measure->m_colwidth;
        c.band = band.value();
        // Column properties that name no known editor fall back to plain text.
        c.editor = gridEditorKindOf(measure->d_colproperties).value_or(GridEditorKind::Text);
        c.readOnly = true;
        c.headerAlignment = Qt::AlignCenter;
        if (c.editor == GridEditorKind::Currency) {
            c.decimals = measure->d_decimalplaces;
            c.displayFormat = options.displayFormat ? options.displayFormat(*measure) : measure->d_coldisplayformat;
        }
        // The footer item refers to its column by index, so the index is read before the column is
        // appended.
        const int column = int(def.columns.size());
        def.columns.push_back(c);
        GridSummaryItem total;
        total.column = column;
        total.kind = gridSummaryKindOf(measure->d_totalfooterkind);
        // The total takes its format whatever the editor is, whereas the column itself gets one
        // only when it is a currency column.
        total.format = options.displayFormat ? options.displayFormat(*measure) : measure->d_coldisplayformat;
        def.footerSummaries.push_back(total);
    }
}

// With 900 of fixed width and a room of 200, a viewport of 1100 keeps the bands fixed, while one
// of 1000 releases every left-fixed band at once.
bool KeepScrollRoom(GridDefinition &def, int viewportWidth, int room)
{
    // Columns may sit in nested bands, but the fixed side is read from the outermost one, so the
    // parents are climbed first. The parent links must not form a loop, or this would not end. A
    // column without a band returns its negative index and is left out of the sum.
    auto topBand = [&def](int band) {
        while (band >= 0 && band < int(def.bands.size()) && def.bands[size_t(band)].parent >= 0)
            band = def.bands[size_t(band)].parent;
        return band;
    };
    int fixedWidth = 0;
    for (const GridColumn &c : def.columns) {
        const int top = topBand(c.band);
        if (c.visible && top >= 0 && top < int(def.bands.size()) && def.bands[size_t(top)].fixed == GridFixedKind::Left)
            fixedWidth += c.width;
    }
    if (fixedWidth == 0 || fixedWidth + room <= viewportWidth)
        return false;
    for (GridBand &b : def.bands)
        if (b.fixed == GridFixedKind::Left)
            b.fixed = GridFixedKind::None;
    return true;
}
