// The charts module: the only code that links Qt Charts, loaded when the
// first chart is made.
#include "platform/lazymod/lazy_module.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarLegendMarker>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QImage>
#include <QLegend>
#include <QLineSeries>
#include <QLocale>
#include <QPieSeries>
#include <QPieSlice>
#include <QValueAxis>

#include <algorithm>

namespace {

constexpr QRgb kTitleColour = 0xff0000;

void resetAxes(QChart *chart)
{
    const auto axes = chart->axes();
    for (QAbstractAxis *axis : axes) {
        chart->removeAxis(axis);
        delete axis;
    }
}

// The value axis of the series on one side; null when no series is there.
QValueAxis *valueAxis(const QList<ChartSeriesSpec> &series, bool right)
{
    double lo = 0;
    double hi = 0;
    bool any = false;
    for (const ChartSeriesSpec &s : series) {
        if (s.rightAxis != right)
            continue;
        any = true;
        for (double v : s.values) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    if (!any)
        return nullptr;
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

// Both value axes of a chart, the left one always there.
struct ValueAxes {
    QValueAxis *left = nullptr;
    QValueAxis *right = nullptr;
    QValueAxis *of(const ChartSeriesSpec &s) const { return s.rightAxis && right ? right : left; }
};

ValueAxes addValueAxes(QChart *chart, const QList<ChartSeriesSpec> &series)
{
    ValueAxes axes;
    axes.right = valueAxis(series, true);
    axes.left = valueAxis(series, false);
    if (!axes.left) { // everything counts: one axis at the left
        axes.left = axes.right;
        axes.right = nullptr;
    }
    if (!axes.left)
        axes.left = valueAxis({ChartSeriesSpec{}}, false);
    chart->addAxis(axes.left, Qt::AlignLeft);
    if (axes.right)
        chart->addAxis(axes.right, Qt::AlignRight);
    return axes;
}

constexpr const char *kPlaceholder = "placeholder";

QStringList firstLabels(const QList<ChartSeriesSpec> &series)
{
    return series.isEmpty() ? QStringList() : series.first().labels;
}

class QtChartEngine : public ChartEngine {
public:
    QWidget *newView() override
    {
        auto *chart = new QChart;
        QFont f = chart->titleFont();
        f.setBold(true);
        chart->setTitleFont(f);
        chart->setTitleBrush(QColor(kTitleColour));
        chart->legend()->setAlignment(Qt::AlignRight);
        // axis and value labels with thousands separators
        chart->setLocalizeNumbers(true);
        chart->setLocale(QLocale(QLocale::Chinese, QLocale::China));
        auto *view = new QChartView(chart);
        view->setRenderHint(QPainter::Antialiasing);
        return view;
    }

    void fillPie(QWidget *w, const QString &title, const ChartSeriesSpec &data) override
    {
        QChart *chart = static_cast<QChartView *>(w)->chart();
        chart->removeAllSeries();
        chart->setTitle(title);
        // the pie keeps its width for the slice labels: legend below
        chart->legend()->setAlignment(Qt::AlignBottom);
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

    void fillBars(QWidget *w, const QString &title, const QList<ChartSeriesSpec> &series) override
    {
        QChart *bars = static_cast<QChartView *>(w)->chart();
        bars->removeAllSeries();
        resetAxes(bars);
        bars->setTitle(title);
        auto *barLabels = new QBarCategoryAxis;
        barLabels->append(firstLabels(series));
        bars->addAxis(barLabels, Qt::AlignBottom);
        const ValueAxes axes = addValueAxes(bars, series);
        // One bar series per value axis. Each holds a set per series, the
        // other axis's as an empty placeholder, so the bars of a label stand
        // side by side instead of on top of each other.
        QList<QBarSeries *> sides;
        for (QValueAxis *axis : {axes.left, axes.right}) {
            if (!axis)
                continue;
            auto *side = new QBarSeries;
            for (qsizetype i = 0; i < series.size(); ++i) {
                const ChartSeriesSpec &s = series[i];
                auto *set = new QBarSet(s.title);
                const bool own = axes.of(s) == axis;
                for (double v : s.values)
                    set->append(own ? v : 0.0);
                set->setProperty(kPlaceholder, !own);
                // only the first series shows its values, dark on the light
                // plot area above the bar (the theme's label colour is white)
                set->setLabelColor(own && i == 0 ? QColor(Qt::black) : QColor(Qt::transparent));
                side->append(set);
            }
            side->setLabelsVisible(true);
            side->setLabelsPrecision(15);
            side->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
            bars->addSeries(side);
            side->attachAxis(barLabels);
            side->attachAxis(axis);
            sides.append(side);
        }
        // a series keeps the theme's colour of its place on either side;
        // placeholders draw nothing and have no legend entry
        const QList<QBarSet *> colours = sides.first()->barSets();
        for (QBarSeries *side : sides) {
            const QList<QBarSet *> sets = side->barSets();
            for (qsizetype i = 0; i < sets.size(); ++i) {
                if (sets[i]->property(kPlaceholder).toBool()) {
                    sets[i]->setBrush(Qt::NoBrush);
                    sets[i]->setPen(Qt::NoPen);
                } else if (side != sides.first()) {
                    sets[i]->setColor(colours[i]->color());
                }
            }
            for (QLegendMarker *m : bars->legend()->markers(side))
                if (auto *bm = qobject_cast<QBarLegendMarker *>(m))
                    m->setVisible(!bm->barset()->property(kPlaceholder).toBool());
        }
    }

    void fillLines(QWidget *w, const QString &title, const QList<ChartSeriesSpec> &series) override
    {
        QChart *lines = static_cast<QChartView *>(w)->chart();
        lines->removeAllSeries();
        resetAxes(lines);
        lines->setTitle(title);
        auto *lineLabels = new QBarCategoryAxis;
        lineLabels->append(firstLabels(series));
        lines->addAxis(lineLabels, Qt::AlignBottom);
        const ValueAxes axes = addValueAxes(lines, series);
        bool first = true;
        for (const ChartSeriesSpec &s : series) {
            auto *line = new QLineSeries;
            line->setName(s.title);
            for (qsizetype i = 0; i < s.values.size(); ++i)
                line->append(double(i), s.values[i]);
            line->setPointLabelsVisible(first);
            line->setPointLabelsFormat(QStringLiteral("@yPoint"));
            first = false;
            lines->addSeries(line);
            line->attachAxis(lineLabels);
            line->attachAxis(axes.of(s));
        }
        // square pointers in each line's own colour (known once the chart has it)
        for (QAbstractSeries *s : lines->series()) {
            auto *line = static_cast<QLineSeries *>(s);
            QImage marker(8, 8, QImage::Format_ARGB32);
            marker.fill(line->color());
            line->setMarkerSize(8);
            line->setLightMarker(marker);
        }
    }

    QList<int> pointCounts(QWidget *w) override
    {
        QList<int> out;
        const auto series = static_cast<QChartView *>(w)->chart()->series();
        for (QAbstractSeries *s : series) {
            if (auto *pie = qobject_cast<QPieSeries *>(s)) {
                out.append(int(pie->count()));
            } else if (auto *bar = qobject_cast<QBarSeries *>(s)) {
                for (QBarSet *set : bar->barSets())
                    if (!set->property(kPlaceholder).toBool())
                        out.append(int(set->count()));
            } else if (auto *line = qobject_cast<QLineSeries *>(s)) {
                out.append(int(line->count()));
            }
        }
        return out;
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) ChartEngine *contract_charts_engine()
{
    return new QtChartEngine;
}
