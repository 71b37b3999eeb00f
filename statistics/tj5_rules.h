#pragma once
// The receivable and payable summary: its two modes, its statistic types and
// the data of its four charts.
#include "platform/grid/grid_types.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

class MemTable;
struct GridLayoutRow;

struct Tj5ModeInfo {
    QString caption;        // "应收款汇总统计"
    QString layoutName;     // "应收款汇总统计1"
    QString browseRight;
    QString exportRight;
    int balanceIndex = 1;   // 收付类型: 1 收款, 2 付款
    QString balancePiece;   // " and a.balancetype=0"
    QString paidTitle;      // series 3: "已收款"
    QString paidField;      // by_t_yskamt
    QString openTitle;      // series 4: "未收款"
    QString openField;      // by_t_wskamt
    QString chartTitle;     // title of the bar and line charts
};

// Mode 0 receivable, 1 payable (anything else counts as 0).
Tj5ModeInfo Tj5Mode(int statKind);

// The four statistic types of the summaries (业务员统计 ...); the caption of
// the by_t_name column is the text without "统计".
QStringList SummaryStatTypes();
QString SummaryGroupCaption(const QString &statTypeText);
// "reportflag" of the receivable/payable summary: 20 + type.
int Tj5ReportFlag(int statType);

struct ChartSeriesData {
    QString title;
    QStringList labels;
    QList<double> values;
    bool rightAxis = false;     // a count, on its own axis beside the amounts
};

struct PactChartData {
    QString countPieTitle;      // "合同数量统计图"
    QString amountPieTitle;     // "合同金额统计图"
    QString barLineTitle;
    ChartSeriesData countPie;   // by_t_cnt
    ChartSeriesData amountPie;  // by_t_amt
    std::array<ChartSeriesData, 4> series;  // bar and line charts alike
};

// One point per row in the table's stored order, labelled by_t_name, on every
// series. A value that is empty, missing or not a number counts as 0 so that
// every series keeps step with the labels. An empty table gives the titles
// and no points.
PactChartData BuildPactChartData(const MemTable &rows, int statKind);

// Cell colours of the summary grids (receivable/payable and node
// summaries): counts blue, amounts red, outstanding figures on the highlight
// colours, every other zero grey except the group name.
std::optional<CellStyle> SummaryCellStyle(const QString &field, const QString &text);

// The overall rates of the first row (CalcPactRates with flag 1) on the
// worker's own answer; an answer the rates cannot be read from keeps its
// rows without them (the reason goes to the log).
void CalcSummaryRates(MemTable &rows);

struct SummaryGridOptions {
    QString groupCaption;           // caption of the by_t_name column
    bool fixedBand = false;         // every column in one fixed band (node summaries)
    QString bandCaption;            // "合同汇总"
    std::optional<CellStyle> bandStyle;
    std::function<QString(const GridLayoutRow &)> displayFormat;
};
// The grid of a summary window from its shown layout rows: one column per
// row with a field, footer summaries of the layout (of the field named in
// "s_bycolname" when set, under the row's own column), "合计" under the first
// column when it has no summary of its own; no grouping.
GridDefinition SummaryGridDefinition(const std::vector<GridLayoutRow> &rows, const SummaryGridOptions &options);
