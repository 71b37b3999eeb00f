// Pure rules of the summaries, the drill-down, the node pivot and the record
// and shipment statistics.
#include "core/pact_rates.h"
#include "platform/data/memtable.h"
#include "statistics/tj5_rules.h"
#include "statistics/tj6_pivot.h"
#include "statistics/tj7_rules.h"
#include "statistics/pact_tj5.h"
#include "statistics/pact_tj6.h"
#include "statistics/pact_tj8.h"
#include "statistics/pact_tj9.h"
#include "statistics/stat_where.h"

#include "core/grid_helpers.h"
#include "platform/localdb/localdb.h"
#include "tests/support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// by_t_ rows as the summaries receive them; "x" marks a value that is not a number.
MemTable summaryRows(const QList<QStringList> &rows)
{
    // Builds a table shaped like a server answer from plain strings, cells in column order.
    MemTable t;
    std::vector<ColumnDef> cols;
    // Figures are stored as text so that a test can put in a value such as "x", which a numeric
    // column could not hold.
    for (const char *c : {"by_t_id", "by_t_name", "by_t_cnt", "by_t_amt", "by_t_skfpamt", "by_t_yskamt",
                          "by_t_wskamt", "by_t_fkfpamt", "by_t_yfkamt", "by_t_wfkamt"})
        cols.emplace_back(QString::fromLatin1(c), FieldType::WideString, 50);
    // The rate columns stay null here, as the rows carry ten cells; CalcPactRates is what fills
    // them.
    for (const char *c : {"by_h_skfprate", "by_h_yskrate", "by_h_wskrate", "by_h_fkfprate", "by_h_yfkrate",
                          "by_h_wfkrate"})
        cols.emplace_back(QString::fromLatin1(c), FieldType::Double);
    t.setColumns(cols);
    for (const QStringList &r : rows) {
        t.append();
        for (int i = 0; i < r.size(); ++i)
            t.field(i).setString(r[i]);
        t.post();
    }
    // The rows should look like received data instead of pending inserts, with the cursor back at
    // the start.
    t.mergeChangeLog();
    t.first();
    return t;
}

// Makes a layout row for one pivot measure. The defaults lead to a currency editor and, through
// footer kind 5, a sum; pivotBands() passes kind 1 to get a count instead. Hidden is the default
// because pivot columns must appear whatever this flag says.
GridLayoutRow measureRow(const QString &code, bool shown = false, int kind = 5)
{
    GridLayoutRow r;
    r.s_bycolname = code;
    r.m_showflag = shown;
    r.d_colproperties = 4;
    r.d_totalfooterkind = kind;
    r.m_colwidth = 70;
    return r;
}

} // namespace

// Runs the rule functions without a server. Qt Test calls each _data() slot first and then the
// slot of the same name once per row, so the column names in both must agree. Rows go through
// summaryRows() or measureRow() where a rule needs a table or a layout, and just
// rateColumnsShowPercent() touches files.
class TestStatSummaryRules : public QObject {
    Q_OBJECT
private slots:
    void ratesOnCannedRows_data();
    void ratesOnCannedRows();
    void ratesOfEmptyAnswer();
    void rateColumnsShowPercent();
    void chartSeries_data();
    void chartSeries();
    void reportFlags();
    void summaryColours_data();
    void summaryColours();
    void detailCondition_data();
    void detailCondition();
    void detailModes_data();
    void detailModes();
    void detailGrouping_data();
    void detailGrouping();
    void pivotFieldNames_data();
    void pivotFieldNames();
    void pivotBands();
    void pivotUnmatchedFieldKeepsNodes();
    void pivotEmptyAnswer();
    void fixedBandKeepsScrollRoom_data();
    void fixedBandKeepsScrollRoom();
    void whereClauses_data();
    void whereClauses();
    void recordModes();
    void shipmentColours_data();
    void shipmentColours();
};

// The rates are taken over the totals of all rows. In "two groups" the outstanding amounts 150 +
// 50 over the contract amounts 300 + 100 give 200 / 400, or 50 percent.
void TestStatSummaryRules::ratesOnCannedRows_data()
{
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<double>("wskrate");
    QTest::addColumn<double>("yfkrate");
    // id, name, cnt, amt, skfp, ysk, wsk, fkfp, yfk, wfk
    QTest::newRow("two groups") << QList<QStringList>{{"1", "张三", "2", "300", "100", "150", "150", "0", "0", "0"},
                                                      {"2", "李四", "1", "100", "0", "50", "50", "0", "0", "0"}}
                                << 50.0 << 0.0;
    // Paid 50 out of 200 gives 25 percent, while the receivable side stays 0 because its amounts
    // are 0.
    QTest::newRow("payable") << QList<QStringList>{{"0", "", "1", "200", "0", "0", "0", "20", "50", "150"}}
                             << 0.0 << 25.0;
    // The amounts total 0, so the division has to be avoided and the rate must come out as 0.
    QTest::newRow("zero amounts") << QList<QStringList>{{"1", "a", "1", "0", "0", "0", "0", "0", "0", "0"},
                                                        {"2", "b", "1", "0", "0", "0", "0", "0", "0", "0"}}
                                  << 0.0 << 0.0;
}

void TestStatSummaryRules::ratesOnCannedRows()
{
    QFETCH(QList<QStringList>, rows);
    QFETCH(double, wskrate);
    QFETCH(double, yfkrate);
    MemTable t = summaryRows(rows);
    CalcPactRates(1, t);
    QCOMPARE(t.floatValue(0, t.findColumn(u"by_h_wskrate")), wskrate);
    QCOMPARE(t.floatValue(0, t.findColumn(u"by_h_yfkrate")), yfkrate);
    // only the first row carries the overall rates
    if (t.recordCount() > 1)
        QVERIFY(t.isNull(1, t.findColumn(u"by_h_wskrate")));
}

// There is no first row to carry the rates, and the calculation must not append one to hold them.
void TestStatSummaryRules::ratesOfEmptyAnswer()
{
    MemTable t = summaryRows({});
    CalcPactRates(1, t);
    QCOMPARE(t.recordCount(), 0);
}

void TestStatSummaryRules::chartSeries_data()
{
    QTest::addColumn<int>("statKind");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QString>("series3");
    QTest::addColumn<QList<double>>("series3Values");
    QTest::addColumn<QList<double>>("amountValues");
    // The 7 and 9 in the payable columns are decoys: with kind 0 the third series has to read 120
    // and 100 from by_t_yskamt.
    QTest::newRow("receivable") << 0
                                << QList<QStringList>{{"1", "张三", "2", "300", "0", "120", "180", "0", "7", "9"},
                                                      {"2", "李四", "1", "100", "0", "100", "0", "0", "0", "0"}}
                                << "已收款" << QList<double>{120, 100} << QList<double>{300, 100};
    // The same first row as above, but kind 1 must now pick the 7 from by_t_yfkamt. The contract
    // amount 300 does not depend on the kind.
    QTest::newRow("payable") << 1
                             << QList<QStringList>{{"1", "张三", "2", "300", "0", "120", "180", "0", "7", "9"}}
                             << "已付款" << QList<double>{7} << QList<double>{300};
    // a value that is not a number becomes 0 and the row keeps its points
    QTest::newRow("not a number") << 0
                                  << QList<QStringList>{{"1", "甲", "1", "x", "0", "", "5", "0", "0", "0"},
                                                        {"2", "乙", "2", "40", "0", "10", "30", "0", "0", "0"}}
                                  << "已收款" << QList<double>{0, 10} << QList<double>{0, 40};
    // Titles are still expected for this case, with empty value lists.
    QTest::newRow("empty answer") << 1 << QList<QStringList>{} << "已付款" << QList<double>{} << QList<double>{};
}

void TestStatSummaryRules::chartSeries()
{
    QFETCH(int, statKind);
    QFETCH(QList<QStringList>, rows);
    QFETCH(QString, series3);
    QFETCH(QList<double>, series3Values);
    QFETCH(QList<double>, amountValues);
    const MemTable t = summaryRows(rows);
    const PactChartData d = BuildPactChartData(t, statKind);
    QCOMPARE(d.countPieTitle, QStringLiteral("合同数量统计图"));
    QCOMPARE(d.amountPieTitle, QStringLiteral("合同金额统计图"));
    QCOMPARE(d.barLineTitle, statKind == 0 ? QStringLiteral("合同数量、合同金额、已收款、未收款统计图")
                                           : QStringLiteral("合同数量、合同金额、已付款、未付款统计图"));
    // The series order is fixed: index 1 holds the contract amount and index 2 the received or
    // paid amount, so swapping series breaks these checks.
    QCOMPARE(d.series[2].title, series3);
    QCOMPARE(d.series[2].values, series3Values);
    QCOMPARE(d.series[1].values, amountValues);
    QCOMPARE(d.amountPie.values, amountValues);
    // Values and labels must stay one per row even where a text could not be read as a number, or
    // points would shift to a neighbour's label.
    for (const ChartSeriesData &s : d.series) {
        QCOMPARE(s.values.size(), rows.size());
        QCOMPARE(s.labels.size(), rows.size());
    }
    QCOMPARE(d.countPie.values.size(), rows.size());
    if (!rows.isEmpty())
        QCOMPARE(d.series[3].labels.first(), rows.first().at(1));
}

// Spot checks of the tables that turn a window's mode and statistic type into a report flag, a
// where piece, captions and a layout name.
void TestStatSummaryRules::reportFlags()
{
    const QStringList types = SummaryStatTypes();
    QCOMPARE(types.size(), 4);
    QCOMPARE(SummaryGroupCaption(types[2]), QStringLiteral("合同类别"));
    // The flag is 20 plus the statistic type, so type 2 gives 22.
    QCOMPARE(Tj5ReportFlag(0), 20);
    QCOMPARE(Tj5ReportFlag(2), 22);
    // The piece begins with " and" because it is appended to a clause that is already started.
    QCOMPARE(Tj5Mode(1).balancePiece, QStringLiteral(" and a.balancetype=1"));
    QCOMPARE(Tj5Mode(0).layoutName, QStringLiteral("应收款汇总统计1"));
    // The first argument is the mode, the second the type. The values checked fit 30 + 10 * (mode
    // / 2) + type in whole numbers: mode 3 and type 3 give 30 + 10 + 3 = 43.
    QCOMPARE(Tj6ReportFlag(0, 1), 31);
    QCOMPARE(Tj6ReportFlag(3, 3), 43);
    QCOMPARE(Tj6ReportFlag(4, 0), 50);
    QCOMPARE(Tj6Mode(5).categoryCaption, QStringLiteral("执行异常分类"));
    // This is a position in the side filter, not the stored value: index 0 means all sides, 1
    // selects balancetype 0 and 2 selects balancetype 1.
    QCOMPARE(Tj6Mode(1).balanceIndex, 2);
    QCOMPARE(Tj6Mode(2).layoutName, QStringLiteral("回款节点应收款汇总统计1"));
}

// An invalid QColor in the data means that no style is expected at all.
void TestStatSummaryRules::summaryColours_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("fg");
    QTest::addColumn<bool>("hasBackground");
    QTest::newRow("count") << "by_t_cnt" << "3" << QColor(0, 0, 255) << false;
    QTest::newRow("amount") << "by_t_amt" << "10.5" << QColor(255, 0, 0) << false;
    QTest::newRow("outstanding") << "by_t_wskamt" << "1" << QColor(Qt::white) << true;
    // Zero wins over the column's own colour: the same field is red with 10.5 and grey with 0.
    QTest::newRow("zero amount grey") << "by_t_amt" << "0" << QColor(0x80, 0x80, 0x80) << false;
    // Pivot columns have names made at run time, so the grey rule has to recognise them without a
    // fixed list.
    QTest::newRow("zero pivot grey") << "设计_数量_" << "0" << QColor(0x80, 0x80, 0x80) << false;
    // The text "0" in a name column is a name and not a figure, so it keeps the default look.
    QTest::newRow("name never grey") << "by_t_name" << "0" << QColor() << false;
    QTest::newRow("other value") << "by_t_yskamt" << "5" << QColor() << false;
}

void TestStatSummaryRules::summaryColours()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QColor, fg);
    QFETCH(bool, hasBackground);
    const auto s = SummaryCellStyle(field, text);
    // Presence is compared first; the optional is dereferenced below only if a style came back.
    QCOMPARE(s.has_value(), fg.isValid());
    if (s) {
        QCOMPARE(*s->foreground, fg);
        QCOMPARE(s->background.has_value(), hasBackground);
    }
}

// Turns the group a user drills into back into a filter. Id 0 is the group of contracts without a
// key, so it has to become "is null"; comparing with 0 would not find those rows.
void TestStatSummaryRules::detailCondition_data()
{
    QTest::addColumn<int>("statType");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("expected");
    const QString w = QStringLiteral(" 1=1 and a.balancetype=0");
    QTest::newRow("no department") << 1 << qint64(0) << w + " and a.departmentid is null";
    QTest::newRow("salesman") << 0 << qint64(12) << w + " and a.salesmanid=12";
    QTest::newRow("pact type") << 2 << qint64(0) << w + " and a.pacttypeid is null";
    QTest::newRow("item") << 3 << qint64(7) << w + " and a.itemtypeid=7";
}

void TestStatSummaryRules::detailCondition()
{
    QFETCH(int, statType);
    QFETCH(qint64, id);
    QFETCH(QString, expected);
    // An absent condition becomes an empty string here, so it shows up as a plain mismatch with
    // the expected text.
    QCOMPARE(MakeDetailCondition(QStringLiteral(" 1=1 and a.balancetype=0"), statType, id).value_or(QString()),
             expected);
    // Types run from 0 to 3; type 4 has no column to filter on and gives no condition.
    QVERIFY(!MakeDetailCondition(QString(), 4, 1));
}

void TestStatSummaryRules::detailModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("right");
    QTest::addColumn<QString>("node");
    QTest::newRow("0") << 0 << "执行节点应收款明细" << "合同明细统计2" << "0105906" << "by_execnode";
    QTest::newRow("3") << 3 << "回款节点应付款明细" << "合同明细统计3" << "0106206" << "by_collectionsnode";
    QTest::newRow("4") << 4 << "执行异常应收款明细" << "合同明细统计2" << "0106306" << "by_execabnormal";
    // Modes 6 and 7 have an empty node field, which is why detailGrouping() expects a single level
    // for them.
    QTest::newRow("6") << 6 << "应收款明细" << "合同明细统计2" << "0105706" << "";
    QTest::newRow("7") << 7 << "应付款明细" << "合同明细统计3" << "0105806" << "";
}

void TestStatSummaryRules::detailModes()
{
    QFETCH(int, mode);
    QFETCH(QString, caption);
    QFETCH(QString, layout);
    QFETCH(QString, right);
    QFETCH(QString, node);
    const auto m = DetailModeOf(mode);
    // Has to pass before the lines below dereference the optional.
    QVERIFY(m);
    QCOMPARE(m->caption, caption);
    QCOMPARE(m->layoutName, layout);
    QCOMPARE(m->exportRight, right);
    QCOMPARE(m->nodeField, node);
    // The message shown when the export right is absent must name the module of the same mode, so
    // both are read from one entry.
    QVERIFY(DetailExportDenial(mode).endsWith(m->moduleName + QStringLiteral("中添加【导出】权限！")));
    // 8 is the first number past the last mode; a value outside the range must give nothing
    // instead of a neighbouring entry.
    QVERIFY(!DetailModeOf(8));
    QVERIFY(!DetailModeOf(-1));
}

// The first level comes from the group kind, 0 for salesman and 1 for department, and the second
// from the node field of the mode. A field that the layout does not list is skipped, as grouping
// needs an existing column.
void TestStatSummaryRules::detailGrouping_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("groupKind");
    QTest::addColumn<QStringList>("layout");
    QTest::addColumn<QStringList>("expected");
    const QStringList all = {"tablecode", "by_salesman", "by_department", "by_execnode", "by_collectionsnode"};
    QTest::newRow("two levels") << 0 << 0 << all << QStringList{"by_salesman", "by_execnode"};
    QTest::newRow("modes 6 and 7 one level") << 7 << 1 << all << QStringList{"by_department"};
    // Mode 4 groups by by_execabnormal, which this layout lacks, so the department level remains
    // alone.
    QTest::newRow("node not in layout") << 4 << 1 << all << QStringList{"by_department"};
    // Here it is the first level that is skipped, and the node field moves up into its place.
    QTest::newRow("group column not in layout") << 2 << 2 << all << QStringList{"by_collectionsnode"};
}

void TestStatSummaryRules::detailGrouping()
{
    QFETCH(int, mode);
    QFETCH(int, groupKind);
    QFETCH(QStringList, layout);
    QFETCH(QStringList, expected);
    QCOMPARE(DetailGroupFields(mode, groupKind, layout), expected);
}

// The split goes by position from the end: the last character is dropped, the two before it are
// the measure, one more is dropped and the rest is the node.
void TestStatSummaryRules::pivotFieldNames_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("pivot");
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("measure");
    QTest::newRow("latin") << "ABC_QT_" << true << "ABC" << "QT";
    QTest::newRow("chinese") << "设计阶段_数量_" << true << "设计阶段" << "数量";
    // The positions alone decide: "by_h_wskrate" loses its "e", yields "at", loses the "r" and
    // leaves "by_h_wsk". Callers must therefore expect rate columns to pass as pivots.
    QTest::newRow("rate read like a pivot") << "by_h_wskrate" << true << "by_h_wsk" << "at";
    // The by_t_ fields are refused although they are long enough to be split.
    QTest::newRow("group field") << "by_t_amt" << false << "" << "";
    QTest::newRow("too short") << "QT_" << false << "" << "";
}

void TestStatSummaryRules::pivotFieldNames()
{
    QFETCH(QString, field);
    QFETCH(bool, pivot);
    QFETCH(QString, node);
    QFETCH(QString, measure);
    const auto n = SplitPivotField(field);
    QCOMPARE(n.has_value(), pivot);
    // Node and measure are compared just when a split exists; for refused names the check above is
    // the whole test.
    if (n) {
        QCOMPARE(n->node, node);
        QCOMPARE(n->measure, measure);
    }
}

void TestStatSummaryRules::pivotBands()
{
    GridDefinition def;
    def.banded = true;
    def.bands.emplace_back().caption = QStringLiteral("合同汇总");
    // measure rows hidden, one shown fixed row, codes in another letter case
    std::vector<GridLayoutRow> rows{measureRow("qt"), measureRow("AM", false, 1)};
    // This row has a column name but no measure code, so it must not produce a pivot column.
    GridLayoutRow fixed;
    fixed.s_truecolname = QStringLiteral("by_t_name");
    rows.insert(rows.begin(), fixed);
    // Only the four fields in the middle become columns. The by_t_ fields are not pivots, and
    // by_h_wskrate splits into a measure "at" that no layout row defines, so it must not open a
    // band either.
    const QStringList fields = {"by_t_id", "by_t_name", "ABC_QT_", "ABC_AM_", "XY_QT_", "XY_AM_", "by_h_wskrate"};
    PivotBuildOptions o;
    o.categoryCaption = QStringLiteral("执行节点分类");
    BuildPivotBands(def, fields, rows, o);
    // One existing band, one category band and one band for each of the nodes ABC and XY. Parents
    // are band indexes, with -1 for the top level, so the nodes point at band 1.
    QCOMPARE(int(def.bands.size()), 4);
    QCOMPARE(def.bands[1].caption, QStringLiteral("执行节点分类"));
    QCOMPARE(def.bands[1].parent, -1);
    QCOMPARE(def.bands[2].caption, QStringLiteral("ABC"));
    QCOMPARE(def.bands[2].parent, 1);
    QCOMPARE(def.bands[3].caption, QStringLiteral("XY"));
    QCOMPARE(int(def.columns.size()), 4);
    // The caption is QT although the layout row says "qt": letter case must not stop a field from
    // finding its measure.
    QCOMPARE(def.columns[0].caption, QStringLiteral("QT"));
    QCOMPARE(def.columns[0].band, 2);
    QCOMPARE(def.columns[1].band, 2);
    QCOMPARE(def.columns[2].band, 3);
    QCOMPARE(def.columns[3].field, QStringLiteral("XY_AM_"));
    QVERIFY(def.columns[3].readOnly);
    QCOMPARE(def.columns[0].editor, GridEditorKind::Currency);
    QCOMPARE(int(def.footerSummaries.size()), 4);
    // Footer kind 5 of the first measure becomes a sum and kind 1 of the second a count; the same
    // pair repeats for XY.
    QCOMPARE(def.footerSummaries[0].kind, GridSummaryKind::Sum);
    QCOMPARE(def.footerSummaries[1].kind, GridSummaryKind::Count);
    // The footer refers to its column by index, so it has to be added in step with def.columns.
    QCOMPARE(def.footerSummaries[3].column, 3);
}

void TestStatSummaryRules::pivotUnmatchedFieldKeepsNodes()
{
    // ABC_ZZ_ has no measure row and XY lacks its first figure: every
    // column still stands under its own node.
    GridDefinition def;
    // Five fields give four columns. Taking the fields two at a time would pair XY_AM_ with LM_QT_
    // and put the latter under XY.
    const QStringList fields = {"ABC_ZZ_", "ABC_AM_", "XY_AM_", "LM_QT_", "LM_AM_"};
    BuildPivotBands(def, fields, {measureRow("QT"), measureRow("AM")}, PivotBuildOptions{});
    QCOMPARE(int(def.columns.size()), 4);
    QStringList captions;
    // Caption and band are joined into one text so that a right column under a wrong node is
    // caught.
    for (const GridColumn &c : def.columns)
        captions << def.bands[size_t(c.band)].caption + QLatin1Char('/') + c.caption;
    QCOMPARE(captions, (QStringList{"ABC/AM", "XY/AM", "LM/QT", "LM/AM"}));
}

void TestStatSummaryRules::pivotEmptyAnswer()
{
    GridDefinition def;
    PivotBuildOptions o;
    o.categoryCaption = QStringLiteral("回款节点分类");
    BuildPivotBands(def, {}, {measureRow("QT")}, o);
    // The category band is created even without any node, and its fixed width keeps the caption
    // readable while no column gives it one.
    QCOMPARE(int(def.bands.size()), 1);
    QCOMPARE(def.bands[0].emptyWidth, 150);
    QVERIFY(def.columns.empty());
}

// The expected texts fix the order of the pieces as well as their content. The default date range
// runs from the first of the month to the given day, here 1 to 15 June, and the operator's scope
// is appended last.
void TestStatSummaryRules::whereClauses_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("expected");
    const QString sign = " and convert(nvarchar,a.signdate,23)>='2026-06-01' and convert(nvarchar,a.signdate,23)<='2026-06-15'";
    const QString bill = " and convert(nvarchar,b.billdate,23)>='2026-06-01' and convert(nvarchar,b.billdate,23)<='2026-06-15'";
    const QString state = " and (a.billstate=0 or a.billstate=1)";
    const QString archive = " and a.useflag=0";
    QTest::newRow("receivable summary") << 5 << 0 << QStringList{} << " and a.opid=9"
                                        << " 1=1" + sign + " and a.balancetype=0" + state + archive + " and a.opid=9";
    // No filter is changed; the payable side comes from mode 1 alone.
    QTest::newRow("payable node summary") << 6 << 1 << QStringList{} << ""
                                          << " 1=1" + sign + " and a.balancetype=1" + state + archive;
    // The filter index is one above the stored value, as index 0 stands for no restriction:
    // warrantyflag index 1 gives a.warrantyflag=0.
    QTest::newRow("warranty list alone") << 6 << 4 << QStringList{"warrantyflag=1"} << ""
                                         << " 1=1" + sign + " and a.warrantyflag=0 and a.balancetype=0" + state + archive;
    QTest::newRow("execution defaults") << 8 << 0 << QStringList{} << "" << " 1=1" + bill + state + archive;
    // Side index 1 becomes balancetype 0 and done index 2 becomes useflag 1. The currency is an id
    // and goes in unchanged, matched on the contract or on the record.
    QTest::newRow("reminders: side, done, currency")
        << 8 << 1 << QStringList{"balancetype=1", "doneflag=2", "chargecurrency=3"} << ""
        << " 1=1" + bill + " and (a.chargecurrencyid=3 or b.chargecurrencyid=3) and a.balancetype=0" + state + archive
               + " and b.useflag=1";
    // An agent is looked up by id, so the 7 is written as it is. Its piece follows the state and
    // archive pieces because the pieces keep the order of the filters.
    QTest::newRow("reminders: agent") << 8 << 1 << QStringList{"agent=7"} << ""
                                      << " 1=1" + bill + state + archive + " and b.agentid=7";
    // The side piece appears without any change in the row, so it comes from the window's
    // defaults.
    QTest::newRow("shipments preset to receiving") << 9 << 0 << QStringList{} << ""
                                                   << " 1=1" + bill + " and a.balancetype=0" + state + archive;
    // an operator barred from receiving contracts gets both sides: no rows
    QTest::newRow("shipments, scope conflict") << 9 << 0 << QStringList{} << " and a.balancetype=1"
                                               << " 1=1" + bill + " and a.balancetype=0" + state + archive
                                                      + " and a.balancetype=1";
    // Index 0 lifts the preset side, and what remains of the side condition is the operator's own
    // scope.
    QTest::newRow("shipments, all sides") << 9 << 0 << QStringList{"balancetype=0"} << " and a.balancetype=1"
                                          << " 1=1" + bill + state + archive + " and a.balancetype=1";
    // One text searches both the name and its code, so the doubled quote has to appear in both
    // patterns; a single one would end the SQL string early.
    QTest::newRow("product name, quote doubled") << 9 << 0 << QStringList{"goodsname:O'K", "shipper=5"} << ""
        << " 1=1" + bill + " and a.balancetype=0" + state + archive
               + " and b.opid=5 and (c.by_goodsname like '%O''K%' or c.by_goodsnamecode like '%O''K%')";
    // A checked filter with empty text adds nothing, whereas two blanks are a real search text and
    // must not be trimmed.
    QTest::newRow("product filter empty, blanks as typed") << 9 << 0 << QStringList{"goodsno:", "goodsmodal:  "} << ""
        << " 1=1" + bill + " and a.balancetype=0" + state + archive + " and c.by_goodsmodal like '%  %'";
    // The typed % and _ are put in brackets so that they match themselves; unescaped, "5%_" would
    // match many other serial numbers.
    QTest::newRow("serial wildcards literal") << 9 << 0 << QStringList{"gsn:5%_"} << ""
        << " 1=1" + bill + " and a.balancetype=0" + state + archive + " and c.gsn like '%5[%][_]%'";
}

void TestStatSummaryRules::whereClauses()
{
    QFETCH(int, window);
    QFETCH(int, mode);
    QFETCH(QStringList, changes);
    QFETCH(QString, scope);
    QFETCH(QString, expected);
    // Any window number other than 5, 6 or 8 ends up at window 9, which is the only other one used
    // in the data.
    const stats::StatDescriptor d = window == 5   ? PactTJ5Descriptor()
                                    : window == 6 ? PactTJ6Descriptor()
                                    : window == 8 ? PactTJ8Descriptor(mode)
                                                  : PactTJ9Descriptor();
    // The values run parallel to d.filters, so one row index serves both. The fixed date keeps the
    // expected texts independent of today.
    std::vector<stats::FilterValue> v = stats::DefaultFilterValues(d, mode, QDate(2026, 6, 15));
    // "id=n" sets an index or an id and checks the row; "id:text" a text
    for (const QString &c : changes) {
        // The separator selects the kind of value. For "goodsno:" the split still yields a second,
        // empty part, so kv[1] exists.
        const bool text = c.contains(QLatin1Char(':'));
        const QStringList kv = c.split(text ? QLatin1Char(':') : QLatin1Char('='));
        const int row = stats::filterIndex(d, kv[0]);
        // An unknown filter id gives a negative row; stopping here keeps it from being used as a
        // huge index into the vector.
        QVERIFY2(row >= 0, qPrintable(kv[0]));
        stats::FilterValue &f = v[size_t(row)];
        f.checked = true;
        if (text)
            f.text = kv[1];
        else if (d.filters[size_t(row)].kind == stats::FilterKind::Lookup)
            f.id = kv[1].toInt();
        else
            f.index = kv[1].toInt();
    }
    QCOMPARE(stats::BuildWhereClause(d, v, {}, mode, scope), expected);
}

// Execution and reminder records share one window with two modes. The descriptor is built per
// mode, since the report flag, 8 or 4, differs.
void TestStatSummaryRules::recordModes()
{
    const stats::StatDescriptor exec = PactTJ8Descriptor(0);
    const stats::StatDescriptor warn = PactTJ8Descriptor(1);
    QCOMPARE(exec.reportFlag, 8);
    QCOMPARE(warn.reportFlag, 4);
    // Captions are held as a list with one text per mode, so index 1 belongs to the reminders and
    // index 0 to the executions.
    QCOMPARE(warn.types.front().text.at(1), QStringLiteral("提醒日期统计"));
    QCOMPARE(exec.types.front().text.at(0), QStringLiteral("执行日期统计"));
    QCOMPARE(warn.modes[1].layoutName, QStringLiteral("合同自定义提醒统计1"));
    QCOMPARE(warn.filters[size_t(stats::filterIndex(warn, QStringLiteral("doneflag")))].items.last(),
             QStringLiteral("已提醒"));
    QCOMPARE(exec.builder, stats::BuilderVariant::NoSummaries);
    QCOMPARE(PactTJ9Descriptor().types.size(), size_t(9));
    // The second statistic type groups by the month field that the server supplies with the
    // shipment lines.
    QCOMPARE(PactTJ9Descriptor().types[1].groupField, QStringLiteral("by_m_billym1"));
    QCOMPARE(PactTJ5Descriptor().initialType, 1);
    QCOMPARE(PactTJ6Descriptor().modes[3].layoutName, QStringLiteral("回款节点应付款汇总统计1"));
}

void TestStatSummaryRules::shipmentColours_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("fg");
    QTest::newRow("qty") << "by_d_qty" << "2" << QColor(0, 0, 255);
    QTest::newRow("amt") << "by_d_amt" << "2" << QColor(Qt::white);
    // Quantity and amount have different colours of their own, yet both must turn grey at zero.
    QTest::newRow("qty zero") << "by_d_qty" << "0" << QColor(0x80, 0x80, 0x80);
    QTest::newRow("amt zero") << "by_d_amt" << "0" << QColor(0x80, 0x80, 0x80);
    QTest::newRow("rate zero") << "by_t_wskrate" << "0" << QColor(0x80, 0x80, 0x80);
    // Here 0 is a code for the side of the contract and not an empty figure, so it must get its
    // own green instead of the grey.
    QTest::newRow("side") << "balancetype" << "0" << QColor(0, 128, 0);
    QTest::newRow("name zero") << "name" << "0" << QColor();
    // A non-zero value in a column without a colour rule must return no style at all.
    QTest::newRow("wjamt no rule") << "by_d_wjamt" << "3" << QColor();
}

void TestStatSummaryRules::shipmentColours()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QColor, fg);
    const auto s = ShipmentCellStyle(field, text);
    QCOMPARE(s.has_value(), fg.isValid());
    if (s)
        QCOMPARE(*s->foreground, fg);
}

void TestStatSummaryRules::rateColumnsShowPercent()
{
    // the default layouts of the statistics windows: every rate column is
    // shown as a percentage
    QTemporaryDir dir;
    // Declared after the temporary folder and so destroyed before it, which lets the database file
    // close before the folder is removed.
    LocalDb db;
    QVERIFY(db.open(dir.filePath(QStringLiteral("layouts.mdb")), QString(), LocalDb::OpenMode::Create));
    // Gives an empty text when the file cannot be opened.
    const auto script = [](const QString &name) {
        QFile f(SeedFolder() + u'/' + name);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    // This script has to run first, because the seed scripts fill the table that it creates.
    QVERIFY2(db.execScript(script(QStringLiteral("cltgridcfg.sql"))), qPrintable(MissingTestPathsHint()));
    const QStringList seeds =
        QDir(SeedFolder()).entryList({QStringLiteral("stat_*.sql"), QStringLiteral("statistics_*.sql")}, QDir::Files);
    // A lower bound, so that a wrong folder or pattern cannot let the test pass with nothing
    // loaded.
    QVERIFY(seeds.size() >= 3);
    for (const QString &name : seeds)
        QVERIFY2(db.execScript(script(name)), qPrintable(name));
    const auto rows = db.query(QStringLiteral("select gridname, s_truecolname, d_coldisplayformat from s_gridcfg "
                                              "where s_truecolname like 'by_t_%rate'"));
    // Guards the loop below in the same way: with no rate rows it would check nothing and succeed.
    QVERIFY(rows && rows->rows.size() >= 10);
    // The stored format goes through the function that makes the display format, so the percent
    // sign is checked on its result and not on the raw cell.
    for (const QVariantList &r : rows->rows)
        QVERIFY2(GetGridCfgDisplayFormat(r.value(2).toString()).endsWith(u'%'),
                 qPrintable(r.value(0).toString() + u' ' + r.value(1).toString() + u' ' + r.value(2).toString()));
}

// The generated main() needs just the class declaration, so methods may still be defined after it.
QTEST_MAIN(TestStatSummaryRules)
void TestStatSummaryRules::fixedBandKeepsScrollRoom_data()
{
    QTest::addColumn<int>("viewport");
    QTest::addColumn<bool>("unfixed");
    // the fixed band holds 3 x 250 = 750 pixels; 200 must stay for the nodes
    QTest::newRow("wide screen") << 1100 << false;
    // 950 - 750 leaves exactly 200 pixels, so the limit itself still counts as enough.
    QTest::newRow("just enough") << 950 << false;
    // 735 is already less than the 750 of the band, so no node column could be scrolled into view
    // while it stays fixed.
    QTest::newRow("1024x600 screen") << 735 << true;
    QTest::newRow("narrower than the band") << 500 << true;
}

void TestStatSummaryRules::fixedBandKeepsScrollRoom()
{
    QFETCH(int, viewport);
    QFETCH(bool, unfixed);
    GridDefinition def;
    def.banded = true;
    GridBand fixedBand;
    fixedBand.fixed = GridFixedKind::Left;
    // Band 0 is the fixed one, band 1 stands for the category and band 2, added below, is a node
    // inside band 1.
    def.bands = {fixedBand, GridBand()};
    GridBand node;
    node.parent = 1;
    def.bands.push_back(node);
    for (int i = 0; i < 3; ++i) {
        GridColumn c;
        c.width = 250;
        c.band = 0;
        def.columns.push_back(c);
    }
    // A hidden column takes no room. If its 400 pixels were counted, the band would need 1150 and
    // the 1100 case would wrongly be unfixed.
    GridColumn hidden;
    hidden.width = 400;
    hidden.band = 0;
    hidden.visible = false;
    def.columns.push_back(hidden);
    // This wide column lies outside the fixed band, so its 900 pixels must not influence the
    // decision.
    GridColumn nodeColumn;
    nodeColumn.width = 900;
    nodeColumn.band = 2;
    def.columns.push_back(nodeColumn);
    // The function reports whether it released the band, and the check below makes sure that the
    // definition was changed to match.
    QCOMPARE(KeepScrollRoom(def, viewport), unfixed);
    QCOMPARE(def.bands[0].fixed, unfixed ? GridFixedKind::None : GridFixedKind::Left);
    QCOMPARE(def.bands[1].fixed, GridFixedKind::None);
}

#include "test_stat_summary_rules.moc"
