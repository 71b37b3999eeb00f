/*
 * Holds the decisions behind the receivable and payable summary, apart from its window. A mode
 * number picks texts, rights and field names, and a result table is turned into chart data, cell
 * colours and a grid definition. Tj5Mode supplies the paid and open field names that
 * BuildPactChartData looks up, so the last two chart series follow the mode. CalcSummaryRates
 * changes the table it is given, while the other functions return new values.
 */
#include "statistics/tj5_rules.h"

#include "core/data_colours.h"
#include "core/globals.h"
#include "core/pact_rates.h"
#include "core/right_codes.h"
#include "platform/data/memtable.h"
#include "platform/grid/grid_layout_row.h"

#include <QtGlobal>
#include <stdexcept>

// balanceIndex and balancePiece state the same choice on two scales, index 2 with balancetype=1
// and index 1 with balancetype=0, so they must be changed together.
Tj5ModeInfo Tj5Mode(int statKind)
{
    Tj5ModeInfo m;
    if (statKind == 1) {
        m.caption = QStringLiteral("应付款汇总统计");
        m.browseRight = Rights::PayableStatBrowse;
        m.exportRight = Rights::PayableStatExport;
        m.balanceIndex = 2;
        m.balancePiece = QStringLiteral(" and a.balancetype=1");
        m.paidTitle = QStringLiteral("已付款");
        m.paidField = QStringLiteral("by_t_yfkamt");
        m.openTitle = QStringLiteral("未付款");
        m.openField = QStringLiteral("by_t_wfkamt");
        m.chartTitle = QStringLiteral("合同数量、合同金额、已付款、未付款统计图");
    } else {
        m.caption = QStringLiteral("应收款汇总统计");
        m.browseRight = Rights::ReceivableStatBrowse;
        m.exportRight = Rights::ReceivableStatExport;
        m.balanceIndex = 1;
        m.balancePiece = QStringLiteral(" and a.balancetype=0");
        m.paidTitle = QStringLiteral("已收款");
        m.paidField = QStringLiteral("by_t_yskamt");
        m.openTitle = QStringLiteral("未收款");
        m.openField = QStringLiteral("by_t_wskamt");
        m.chartTitle = QStringLiteral("合同数量、合同金额、已收款、未收款统计图");
    }
    // The layout name is built from the caption, so rewording a caption also changes which layout
    // name is used.
    m.layoutName = m.caption + QLatin1Char('1');
    return m;
}

QStringList SummaryStatTypes()
{
    return {QStringLiteral("业务员统计"), QStringLiteral("业务部门统计"), QStringLiteral("合同类别统计"),
            QStringLiteral("合同项目统计")};
}

// Works on a copy, since remove edits the string in place: "业务员统计" becomes "业务员".
QString SummaryGroupCaption(const QString &statTypeText)
{
    QString t = statTypeText;
    return t.remove(QStringLiteral("统计"));
}

int Tj5ReportFlag(int statType)
{
    return 20 + statType;
}

namespace {

double chartValue(const MemTable &rows, int row, int col)
{
    if (col < 0 || rows.isNull(row, col))
        return 0;
    bool ok = false;
    const double v = rows.text(row, col).trimmed().toDouble(&ok);
    return ok ? v : 0;
}

} // namespace

PactChartData BuildPactChartData(const MemTable &rows, int statKind)
{
    const Tj5ModeInfo mode = Tj5Mode(statKind);
    PactChartData d;
    d.countPieTitle = QStringLiteral("合同数量统计图");
    d.amountPieTitle = QStringLiteral("合同金额统计图");
    d.barLineTitle = mode.chartTitle;
    d.countPie.title = QStringLiteral("分布");
    d.amountPie.title = QStringLiteral("分布");
    d.series[0].title = QStringLiteral("合同数量");
    d.series[0].rightAxis = true;
    d.series[1].title = QStringLiteral("合同金额");
    d.series[2].title = mode.paidTitle;
    d.series[3].title = mode.openTitle;
    // The titles are set before this test, so a table that is not open still yields named charts
    // without points.
    if (!rows.isOpen())
        return d;
    const int name = rows.findColumn(u"by_t_name");
    const int cnt = rows.findColumn(u"by_t_cnt");
    const int amt = rows.findColumn(u"by_t_amt");
    const int paid = rows.findColumn(mode.paidField);
    const int open = rows.findColumn(mode.openField);
    // This order has to match the titles given to series[0] to series[3] above, because the inner
    // loop pairs column and series by index.
    const std::array<int, 4> cols = {cnt, amt, paid, open};
    for (int r = 0; r < rows.recordCount(); ++r) {
        // Without a name column the row still gets an empty label, so labels and values stay equal
        // in number.
        const QString label = name < 0 ? QString() : rows.text(r, name);
        d.countPie.labels.append(label);
        d.countPie.values.append(chartValue(rows, r, cnt));
        d.amountPie.labels.append(label);
        d.amountPie.values.append(chartValue(rows, r, amt));
        for (size_t s = 0; s < cols.size(); ++s) {
            d.series[s].labels.append(label);
            d.series[s].values.append(chartValue(rows, r, cols[s]));
        }
    }
    return d;
}

// Zero means exactly the text "0"; "0.00" would be coloured as a non-zero figure. The branches run
// in order, so a zero in by_t_cnt fails the first four tests and ends up in the zero colour, while
// by_t_name falls through to nullopt whatever it holds.
std::optional<CellStyle> SummaryCellStyle(const QString &field, const QString &text)
{
    CellStyle s;
    const bool zero = text == u"0";
    if (!zero && field == u"by_t_cnt") {
        s.foreground = QColor(DataColour::NonZeroCount);
        s.bold = true;
    } else if (!zero && field == u"by_t_amt") {
        s.foreground = QColor(DataColour::Amount);
        s.bold = true;
    } else if (!zero && (field == u"by_t_wskamt" || field == u"by_t_wfkamt")) {
        s.foreground = QColor(DataColour::OnHighlight);
        s.background = field == u"by_t_wskamt" ? Session().HighlightColor1 : Session().HighlightColor2;
        s.bold = true;
    } else if (!zero && (field == u"by_t_wskrate" || field == u"by_t_wfkrate")) {
        s.foreground = field == u"by_t_wskrate" ? Session().HighlightColor1 : Session().HighlightColor2;
        s.bold = true;
    } else if (zero && field != u"by_t_name") {
        s.foreground = QColor(DataColour::Zero);
    } else {
        return std::nullopt;
    }
    return s;
}

void CalcSummaryRates(MemTable &rows)
{
    try {
        // Anything derived from std::exception ends here as a log line, so the caller can go on to
        // show the table.
        CalcPactRates(1, rows);
    } catch (const std::exception &e) {
        qWarning("summary rates not computed: %s", e.what());
    }
}

GridDefinition SummaryGridDefinition(const std::vector<GridLayoutRow> &rows, const SummaryGridOptions &options)
{
    GridBuildOptions o;
    o.bands = options.fixedBand ? GridBuildOptions::Bands::OneFixedBand : GridBuildOptions::Bands::None;
    o.fixedBandCaption = options.bandCaption;
    o.bandStyles[0] = options.bandStyle;
    o.grouping = false;
    o.skipEmptyFields = true;
    o.summaryOfByColumn = true;
    o.firstColumnLabels = true;
    o.displayFormat = options.displayFormat;
    const QString caption = options.groupCaption;
    // The heading of the group column depends on the statistic type, so it replaces the layout's
    // own caption while the columns are built. The lambda holds its own copy of the text and
    // matches the field name without regard to case.
    o.adjustColumn = [caption](const GridLayoutRow &row, GridColumn &c) {
        if (row.s_truecolname.compare(u"by_t_name", Qt::CaseInsensitive) == 0)
            c.caption = caption;
    };
    return buildGridDefinition(rows, o);
}
