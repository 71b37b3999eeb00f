/*
 * Shows one PactChartData as two pies, a bar chart and a line chart, drawn by an engine that is
 * loaded at run time. The constructor either gets the engine and makes four views, or fills all
 * three pages with a label giving the reason. Refilling and counting both test the engine pointer
 * first, because the views stay null without it.
 */
#include "statistics/tj5_charts.h"

#include "platform/lazymod/lazy_module.h"
#include "statistics/tj5_rules.h"

// Only the type: the views are made and filled by the charts module.
#include <QChartView>
#include <QGridLayout>
#include <QLabel>

namespace {

// The initialisers are positional, so their order has to match what ChartSeriesSpec expects.
ChartSeriesSpec spec(const ChartSeriesData &d)
{
    return ChartSeriesSpec{d.title, d.labels, d.values, d.rightAxis};
}

// Stands where a chart would when the charts module is missing.
QWidget *missingChartsPage(const QString &reason)
{
    auto *label = new QLabel(QStringLiteral("无法显示统计图：%1").arg(reason));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

PactChartPages::PactChartPages(QObject *parent) : QObject(parent)
{
    QString reason;
    m_engine = LoadChartEngine(&reason);
    if (!m_engine) {
        m_piePage = missingChartsPage(reason);
        m_barPage = missingChartsPage(reason);
        m_linePage = missingChartsPage(reason);
        return;
    }
    // The cast is unchecked, so newView has to hand back real QChartView objects.
    Chart1 = static_cast<QChartView *>(m_engine->newView());
    Chart2 = static_cast<QChartView *>(m_engine->newView());
    Chart3 = static_cast<QChartView *>(m_engine->newView());
    Chart4 = static_cast<QChartView *>(m_engine->newView());
    m_barPage = Chart3;
    m_linePage = Chart4;
    // Adding the two pies to the grid makes this page their parent, while the bar and line views
    // are pages in their own right.
    m_piePage = new QWidget;
    auto *grid = new QGridLayout(m_piePage);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(Chart1, 0, 0);
    grid->addWidget(Chart2, 0, 1);
}

void PactChartPages::FillCharts(const PactChartData &data)
{
    if (!m_engine)
        return;
    // Painting is held back on all four views until the last one is refilled, so no half-filled
    // chart is drawn.
    const QList<QWidget *> views{Chart1, Chart2, Chart3, Chart4};
    for (QWidget *v : views)
        v->setUpdatesEnabled(false);
    m_engine->fillPie(Chart1, data.countPieTitle, spec(data.countPie));
    m_engine->fillPie(Chart2, data.amountPieTitle, spec(data.amountPie));
    QList<ChartSeriesSpec> series;
    for (const ChartSeriesData &s : data.series)
        series.append(spec(s));
    m_engine->fillBars(Chart3, data.barLineTitle, series);
    m_engine->fillLines(Chart4, data.barLineTitle, series);
    for (QWidget *v : views)
        v->setUpdatesEnabled(true);
}

QList<int> PactChartPages::pointCounts() const
{
    QList<int> out;
    if (!m_engine)
        return out;
    // a pie not yet filled counts as no points
    out.append(m_engine->pointCounts(Chart1).value(0, 0));
    out.append(m_engine->pointCounts(Chart2).value(0, 0));
    out.append(m_engine->pointCounts(Chart3));
    out.append(m_engine->pointCounts(Chart4));
    return out;
}
