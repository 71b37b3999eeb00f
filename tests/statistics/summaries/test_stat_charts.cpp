// The chart pages of the receivable and payable summary: every series gets
// one point per row, the count stands on its own axis beside the amounts,
// and an empty answer clears them all.
#include "platform/data/memtable.h"
#include "statistics/tj5_charts.h"
#include "statistics/tj5_rules.h"

#include <QAbstractBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QValueAxis>
#include <QTest>

// Feeds a small in-memory summary through BuildPactChartData into PactChartPages and inspects the
// resulting Qt charts. A single slot runs in order on the same pages object: fill with three rows,
// look at titles and axes, fill again, then fill from an empty table. The order matters, because
// the second and third fills show that earlier points are dropped. Kind 1 is passed throughout, so
// the captions are the payable ones.
class TestStatCharts : public QObject {
    Q_OBJECT
private slots:
    void fillAndClear();
};

void TestStatCharts::fillAndClear()
{
    MemTable t;
    t.setColumns({ColumnDef(QStringLiteral("by_t_name"), FieldType::WideString, 50),
                  ColumnDef(QStringLiteral("by_t_cnt"), FieldType::Int32),
                  ColumnDef(QStringLiteral("by_t_amt"), FieldType::Double),
                  ColumnDef(QStringLiteral("by_t_yfkamt"), FieldType::Double),
                  ColumnDef(QStringLiteral("by_t_wfkamt"), FieldType::Double)});
    const QList<QVariantList> rows = {{"销售部", 3, 3000.0, 1000.0, 2000.0}, {"工程部", 1, 500.0, 0.0, 500.0},
                                      {"采购部", 2, 800.0, 800.0, 0.0}};
    for (const QVariantList &r : rows) {
        t.append();
        for (int i = 0; i < r.size(); ++i)
            t.field(i).setValue(r[i]);
        t.post();
    }
    PactChartPages pages;
    pages.FillCharts(BuildPactChartData(t, 1));
    // The paid amount 0.0 of the second row and the outstanding 0.0 of the third still count as
    // points.
    QCOMPARE(pages.pointCounts(), (QList<int>{3, 3, 3, 3, 3, 3, 3, 3, 3, 3}));
    QCOMPARE(pages.Chart3->chart()->title(), QStringLiteral("合同数量、合同金额、已付款、未付款统计图"));
    QCOMPARE(pages.Chart4->chart()->series().at(2)->name(), QStringLiteral("已付款"));

    // 合同数量 (at most 3) on a right axis; the amounts (up to 3000) on the left
    for (QChartView *view : {pages.Chart3, pages.Chart4}) {
        QChart *chart = view->chart();
        const auto left = chart->axes(Qt::Vertical);
        QCOMPARE(left.size(), 2);
        for (QAbstractSeries *s : chart->series()) {
            QStringList names;
            if (auto *bars = qobject_cast<QAbstractBarSeries *>(s)) {
                // A set that sums to zero is left out, so a bar series made up of such sets yields
                // no names and skips both axis checks below.
                for (QBarSet *set : bars->barSets())
                    if (set->sum() != 0)
                        names << set->label();
            } else {
                names << s->name();
            }
            const auto axes = s->attachedAxes();
            QValueAxis *values = nullptr;
            for (QAbstractAxis *a : axes)
                if (a->orientation() == Qt::Vertical)
                    values = qobject_cast<QValueAxis *>(a);
            QVERIFY(values);
            if (names.contains(QStringLiteral("合同数量"))) {
                QCOMPARE(names, QStringList{QStringLiteral("合同数量")});
                QCOMPARE(values->alignment(), Qt::AlignRight);
                // The largest count is 3; an amount such as 3000 attached to this axis would push
                // its maximum far above 10.
                QVERIFY2(values->max() < 10, qPrintable(QString::number(values->max())));
            } else if (!names.isEmpty()) {
                QCOMPARE(values->alignment(), Qt::AlignLeft);
                QVERIFY(values->max() >= 3000);
            }
        }
    }

    // a second answer replaces the points instead of adding to them
    pages.FillCharts(BuildPactChartData(t, 1));
    QCOMPARE(pages.pointCounts().first(), 3);

    MemTable empty;
    // The columns are kept and just the rows are absent, as in a server answer that matched
    // nothing.
    empty.setColumns(t.columns());
    pages.FillCharts(BuildPactChartData(empty, 1));
    QCOMPARE(pages.pointCounts(), (QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Titles must survive the clearing, since they come from the kind and not from the rows.
    QCOMPARE(pages.Chart1->chart()->title(), QStringLiteral("合同数量统计图"));
    QCOMPARE(pages.Chart4->chart()->title(), QStringLiteral("合同数量、合同金额、已付款、未付款统计图"));
}

QTEST_MAIN(TestStatCharts)
#include "test_stat_charts.moc"
