#include "statistics/tj5_charts.h"

#include "statistics/tj5_rules.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QImage>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QValueAxis>

namespace {

constexpr QRgb kTitleColour = 0xff0000;

QChartView *newChartView(Qt::Alignment legendAt)
{
    auto *chart = new QChart;
    QFont f = chart->titleFont();
    f.setBold(true);
    chart->setTitleFont(f);
    chart->setTitleBrush(QColor(kTitleColour));
    chart->legend()->setAlignment(legendAt);
    auto *view = new QChartView(chart);
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

void fillPie(QChartView *view, const QString &title, const ChartSeriesData &data)
{
    QChart *chart = view->chart();
    chart->removeAllSeries();
    chart->setTitle(title);
    auto *pie = new QPieSeries;
    pie->setName(data.title);
    // room around the pie, so the slice labels are not cut short
    pie->setPieSize(0.45);
    double total = 0;
    for (double v : data.values)
        total += v;
    for (qsizetype i = 0; i < data.values.size(); ++i) {
        QPieSlice *slice = pie->append(data.labels.value(i), data.values[i]);
        const double share = total == 0 ? 0 : data.values[i] / total * 100;
        slice->setLabel(QStringLiteral("%1 %2%").arg(data.labels.value(i)).arg(share, 0, 'f', 1));
        slice->setLabelVisible(true);
        QFont f = slice->labelFont();
        f.setBold(true);
        slice->setLabelFont(f);
    }
    chart->addSeries(pie);
}

void resetAxes(QChart *chart)
{
    const auto axes = chart->axes();
    for (QAbstractAxis *axis : axes) {
        chart->removeAxis(axis);
        delete axis;
    }
}

QValueAxis *valueAxis(const std::array<ChartSeriesData, 4> &series)
{
    double lo = 0;
    double hi = 0;
    for (const ChartSeriesData &s : series) {
        for (double v : s.values) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    auto *axis = new QValueAxis;
    axis->setRange(lo, hi <= lo ? lo + 1 : hi * 1.05);
    axis->applyNiceNumbers();
    // whole-number labels: a small range gets as few ticks as it has units
    const double span = axis->max() - axis->min();
    if (span < axis->tickCount() - 1)
        axis->setTickCount(std::max(2, int(span) + 1));
    axis->setLabelFormat(QStringLiteral("%.0f"));
    return axis;
}

} // namespace

PactChartPages::PactChartPages(QObject *parent) : QObject(parent)
{
    // the pies keep their width for the slice labels: legend below
    Chart1 = newChartView(Qt::AlignBottom);
    Chart2 = newChartView(Qt::AlignBottom);
    Chart3 = newChartView(Qt::AlignRight);
    Chart4 = newChartView(Qt::AlignRight);
    m_piePage = new QWidget;
    auto *grid = new QGridLayout(m_piePage);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(Chart1, 0, 0);
    grid->addWidget(Chart2, 0, 1);
}

void PactChartPages::FillCharts(const PactChartData &data)
{
    for (QChartView *v : {Chart1, Chart2, Chart3, Chart4})
        v->setUpdatesEnabled(false);
    fillPie(Chart1, data.countPieTitle, data.countPie);
    fillPie(Chart2, data.amountPieTitle, data.amountPie);

    QChart *bars = Chart3->chart();
    bars->removeAllSeries();
    resetAxes(bars);
    bars->setTitle(data.barLineTitle);
    auto *barSeries = new QBarSeries;
    for (const ChartSeriesData &s : data.series) {
        auto *set = new QBarSet(s.title);
        for (double v : s.values)
            set->append(v);
        // only the first series shows its values, dark on the light plot
        // area above the bar (the theme's label colour is white)
        set->setLabelColor(barSeries->barSets().isEmpty() ? QColor(Qt::black) : QColor(Qt::transparent));
        barSeries->append(set);
    }
    barSeries->setLabelsVisible(true);
    barSeries->setLabelsPrecision(15);
    barSeries->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    bars->addSeries(barSeries);
    auto *barLabels = new QBarCategoryAxis;
    barLabels->append(data.series[0].labels);
    bars->addAxis(barLabels, Qt::AlignBottom);
    barSeries->attachAxis(barLabels);
    QValueAxis *barValues = valueAxis(data.series);
    bars->addAxis(barValues, Qt::AlignLeft);
    barSeries->attachAxis(barValues);

    QChart *lines = Chart4->chart();
    lines->removeAllSeries();
    resetAxes(lines);
    lines->setTitle(data.barLineTitle);
    auto *lineLabels = new QBarCategoryAxis;
    lineLabels->append(data.series[0].labels);
    lines->addAxis(lineLabels, Qt::AlignBottom);
    QValueAxis *lineValues = valueAxis(data.series);
    lines->addAxis(lineValues, Qt::AlignLeft);
    bool first = true;
    for (const ChartSeriesData &s : data.series) {
        auto *line = new QLineSeries;
        line->setName(s.title);
        for (qsizetype i = 0; i < s.values.size(); ++i)
            line->append(double(i), s.values[i]);
        line->setPointLabelsVisible(first);
        line->setPointLabelsFormat(QStringLiteral("@yPoint"));
        first = false;
        lines->addSeries(line);
        line->attachAxis(lineLabels);
        line->attachAxis(lineValues);
    }
    // square pointers in each line's own colour (known once the chart has it)
    for (QAbstractSeries *s : lines->series()) {
        auto *line = static_cast<QLineSeries *>(s);
        QImage marker(8, 8, QImage::Format_ARGB32);
        marker.fill(line->color());
        line->setMarkerSize(8);
        line->setLightMarker(marker);
    }
    for (QChartView *v : {Chart1, Chart2, Chart3, Chart4})
        v->setUpdatesEnabled(true);
}

QList<int> PactChartPages::pointCounts() const
{
    QList<int> out;
    for (QChartView *v : {Chart1, Chart2}) {
        const auto series = v->chart()->series();
        out.append(series.isEmpty() ? 0 : int(static_cast<QPieSeries *>(series.first())->count()));
    }
    const auto barSeries = Chart3->chart()->series();
    if (!barSeries.isEmpty()) {
        const auto sets = static_cast<QBarSeries *>(barSeries.first())->barSets();
        for (QBarSet *s : sets)
            out.append(int(s->count()));
    }
    const auto lineSeries = Chart4->chart()->series();
    for (QAbstractSeries *s : lineSeries)
        out.append(int(static_cast<QLineSeries *>(s)->count()));
    return out;
}
