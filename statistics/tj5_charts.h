#pragma once
// The three chart pages of the receivable and payable summary: two pies,
// a bar chart and a line chart, refilled from one PactChartData.
#include <QObject>

class ChartEngine;
class QChartView;
class QWidget;
struct PactChartData;

class PactChartPages : public QObject {
    Q_OBJECT
public:
    explicit PactChartPages(QObject *parent = nullptr);

    // The pages in tab order: "扇形统计图" (Chart1 | Chart2), "柱形统计图",
    // "曲线统计图". Owned by the caller's tab widget once added.
    QWidget *piePage() const { return m_piePage; }
    QWidget *barPage() const { return m_barPage; }
    QWidget *linePage() const { return m_linePage; }
    // Null when the charts module is missing (the pages then say why).
    QChartView *Chart1 = nullptr;
    QChartView *Chart2 = nullptr;
    QChartView *Chart3 = nullptr;
    QChartView *Chart4 = nullptr;

    // Clears every series and refills it (titles stay when there are no points).
    void FillCharts(const PactChartData &data);

    // Points of each series now shown: pie 1, pie 2, bars 1-4, lines 1-4.
    QList<int> pointCounts() const;

private:
    ChartEngine *m_engine = nullptr;
    QWidget *m_piePage = nullptr;
    QWidget *m_barPage = nullptr;
    QWidget *m_linePage = nullptr;
};
