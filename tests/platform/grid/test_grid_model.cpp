// The grid model over a MemTable: model contract in every mode, layouts to
// columns and bands, sorting, grouping with exact summaries, indicator
// numbers, check boxes, editing into the table and the colour hook.
#include "grid_fixture.h"
#include "platform/grid/grid_layout_row.h"
#include "platform/grid/grid_model.h"
#include "platform/grid/grid_sort.h"

#include <QAbstractItemModelTester>
#include <QCollator>
#include <QSignalSpy>
#include <QtTest>

// Drives the grid model, the layout reader and builder, and the column ranking against in-memory
// tables, and compares what a view would see with written-out results. Most tests fill the
// contracts table, set columns and table on a model, then sort, group or edit and read the display
// rows back through small helpers. Three numberings are in play: display rows, table rows and the
// pactid key, which is the table row plus one in a fresh contracts table. Ranking and group sums
// also run on 20000 to 30000 rows to reach the threaded code. The declaration here lets layout
// rows travel as a test data column.
Q_DECLARE_METATYPE(std::vector<GridLayoutRow>)

namespace {

// Contracts: salesman, department, amount (currency), quantity, date, state.
void contracts(MemTable &t)
{
    // The rows hold repeated salesmen, one null each in salesman, qty and signdate, and amounts
    // with four decimals. The amounts add up to exactly 1234618.1402, the base of the footer
    // values expected below. Changing a row here changes the expected orders and sums of many
    // tests.
    fillTable(t,
              {ColumnDef("pactid", FieldType::Int32), ColumnDef("salesman", FieldType::WideString),
               ColumnDef("dept", FieldType::WideString), ColumnDef("amt", FieldType::Currency),
               ColumnDef("qty", FieldType::Int32), ColumnDef("signdate", FieldType::Date),
               ColumnDef("billstate", FieldType::Int32), ColumnDef("useflag", FieldType::Int32)},
              {
                  {1, QStringLiteral("张三"), QStringLiteral("销售部"), dec("0.10"), 3, QDate(2024, 3, 1), 0, 0},
                  {2, QStringLiteral("李四"), QStringLiteral("工程部"), dec("1234567.8901"), 5, QDate(2024, 1, 5), 1, 0},
                  {3, QStringLiteral("张三"), QStringLiteral("工程部"), dec("0.20"), 7, QDate(2023, 12, 30), 2, 1},
                  {4, QStringLiteral("阿明"), QStringLiteral("销售部"), dec("-50.05"), QVariant(), QDate(2024, 3, 1), 3, 0},
                  {5, QStringLiteral("李四"), QStringLiteral("销售部"), dec("0.0001"), 1, QVariant(), 1, 0},
                  {6, QVariant(), QStringLiteral("工程部"), dec("100"), 2, QDate(2022, 6, 6), 0, 0},
              });
}

// The columns stand in the same order as the table's fields, so one index serves both: 3 is amt in
// the model and in the table. Tests rely on this when they mix calls on the two.
std::vector<GridColumn> contractColumns()
{
    auto col = [](const char *field, const char *caption, GridEditorKind k = GridEditorKind::Text) {
        GridColumn c;
        c.field = QString::fromUtf8(field);
        c.caption = QString::fromUtf8(caption);
        c.editor = k;
        return c;
    };
    std::vector<GridColumn> cols = {col("pactid", "编号"), col("salesman", "业务员"), col("dept", "部门"),
                                    col("amt", "金额", GridEditorKind::Currency), col("qty", "数量"),
                                    col("signdate", "签订日期", GridEditorKind::Date), col("billstate", "状态"),
                                    col("useflag", "归档")};
    // Two places are shown while four are stored, so 1234567.8901 appears as 1,234,567.89.
    // Summaries without a format of their own are expected in this picture too.
    cols[3].displayFormat = QStringLiteral("#,##0.00");
    cols[3].decimals = 2;
    return cols;
}

// Data rows of the model as the table's key column, in display order.
QList<int> keysInOrder(const GridModel &m)
{
    // Column 0 has to be the key. A row whose key is still null comes out as 0, which is how
    // freshly inserted rows show up in the expected lists.
    QList<int> out;
    for (int r = 0; r < m.rowCount(); ++r)
        if (m.rowKind(r) == GridModel::RowKind::Data)
            out << m.cellValue(r, 0).toInt();
    return out;
}

// Kinds of the display rows: G group, D data, F group footer.
QString rowShape(const GridModel &m)
{
    // Grouped by salesman, the contracts give GDGDGDDGDD: one row without a salesman, one for 阿明,
    // two for 李四 and two for 张三. A kind that is neither group nor data is written as F.
    QString s;
    for (int r = 0; r < m.rowCount(); ++r)
        s += m.rowKind(r) == GridModel::RowKind::Group ? QLatin1Char('G')
            : m.rowKind(r) == GridModel::RowKind::Data  ? QLatin1Char('D')
                                                        : QLatin1Char('F');
    return s;
}

// Sets just the field name, an upper-case caption and the width. The rest keeps the struct's
// defaults, so a test states only the settings it is about.
GridLayoutRow layoutRow(const char *field, int width = 80)
{
    GridLayoutRow r;
    r.s_truecolname = QString::fromUtf8(field);
    r.m_colcaption = QString::fromUtf8(field).toUpper();
    r.m_colwidth = width;
    return r;
}

// Flattens a definition into one line of text, so a single comparison covers bands, fixing,
// grouping and summaries, and a failure shows both sides in full.
QString describe(const GridDefinition &d)
{
    QStringList bands;
    for (const GridColumn &c : d.columns)
        bands << QString::number(c.band);
    QStringList visible;
    for (const GridBand &b : d.bands)
        visible << (b.visible ? QStringLiteral("1") : QStringLiteral("0"));
    QStringList fixed;
    for (const GridColumn &c : d.columns)
        fixed << QString::number(int(c.fixed));
    QStringList groups;
    for (int g : d.groupColumns)
        groups << QString::number(g);
    // One summary becomes column:kind:position:format, with @field added if a field is set. For
    // example 2:5:1:F(#.####) is a sum on column 2 shown in the group row.
    auto items = [](const std::vector<GridSummaryItem> &list) {
        QStringList out;
        for (const GridSummaryItem &s : list)
            out << QStringLiteral("%1:%2:%3:%4%5")
                       .arg(s.column)
                       .arg(int(s.kind))
                       .arg(int(s.position))
                       .arg(s.format)
                       .arg(s.field.isEmpty() ? QString() : QLatin1Char('@') + s.field);
        return out.join(QLatin1Char(','));
    };
    // The parts go in through one arg call, which replaces all markers in a single pass. Chained
    // calls would read a percent sign with a digit inside an inserted format as another marker.
    return QStringLiteral("bands=%1;visible=%2;fixed=%3;group=%4;footer=%5;gsum=%6")
        .arg(bands.join(QLatin1Char(',')), visible.join(QLatin1Char(',')), fixed.join(QLatin1Char(',')),
             groups.join(QLatin1Char(',')), items(d.footerSummaries), items(d.groupSummaries));
}

} // namespace

// Each slot builds its own table and model, so no test depends on another having run. Where the
// table is declared before the model, the model is destroyed first; tableDestroyedFirst turns that
// order round.
class TestGridModel : public QObject {
    Q_OBJECT
private slots:
    void modelContract_data();
    void modelContract();
    void layoutToDefinition_data();
    void layoutToDefinition();
    void layoutTableRead();
    void sorting_data();
    void sorting();
    void textRanksOnManyRows();
    void codeRanksFollowCollator_data();
    void codeRanksFollowCollator();
    void groupsAndSummaries_data();
    void groupsAndSummaries();
    void nestedGroupsAndFooters();
    void groupSumsOnManyRows();
    void doublesUnderManyPlaces();
    void indicatorNumbers();
    void checksFollowRows();
    void unsortedOrderFollowsRows();
    void editingWritesTable();
    void editingRespectsReadOnly();
    void regroupAfterEdit();
    void colourHook();
    void tableDestroyedFirst();
};

// ------------------------------------------------------------------ model contract

void TestGridModel::modelContract_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("plain") << "plain";
    QTest::newRow("sorted") << "sorted";
    QTest::newRow("grouped") << "grouped";
    QTest::newRow("two levels with footers") << "nested";
    QTest::newRow("collapsed") << "collapsed";
}

void TestGridModel::modelContract()
{
    QFETCH(QString, mode);
    MemTable t;
    contracts(t);
    GridModel m;
    // The tester is attached before columns and table are set, so it also watches the first
    // resets. In this mode a broken rule of the item model contract fails the test.
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m.setColumns(contractColumns());
    m.setTable(&t);
    GridSummaryItem sum;
    sum.column = 3;
    sum.kind = GridSummaryKind::Sum;
    GridSummaryItem count;
    count.column = 0;
    count.kind = GridSummaryKind::Count;
    count.format = QStringLiteral("小计");
    m.setSummaries({sum}, {sum, count});
    if (mode == QLatin1String("sorted"))
        m.sort(1, Qt::DescendingOrder);
    // The nested mode groups by department and then salesman; grouped and collapsed use the
    // salesman alone.
    if (mode != QLatin1String("plain") && mode != QLatin1String("sorted"))
        m.setGroupColumns(mode == QLatin1String("nested") ? std::vector<int>{2, 1} : std::vector<int>{1});
    if (mode == QLatin1String("collapsed"))
        m.collapseAll();

    // every kind of change, watched by the tester
    m.sort(3, Qt::AscendingOrder);
    // Display row 0 is a group heading only when the model is grouped, so folding it makes sense
    // only then.
    if (m.isGrouped()) {
        m.setExpanded(0, false);
        m.setExpanded(0, true);
        m.expandAll();
        // The first group is left folded on purpose: the table changes below then also run with
        // hidden rows.
        m.setExpanded(0, false);
    }
    // The grid is sorted by amount at this point, so the new value can move the row to another
    // place.
    t.setValue(1, 3, dec("9.99"));
    // The salesman is a group column in the grouped modes, and 王五 is a name no other row has, so
    // this edit needs a new group.
    t.setValue(1, 1, QStringLiteral("王五"));
    t.append();
    t.setValue(t.recordCount() - 1, 0, 7);
    t.post();
    // Inserting at the front shifts the table row number of each existing row, which the model's
    // order has to follow.
    t.insert(0);
    t.post();
    t.deleteRow(2);
    m.clearSort();
    t.deleteRow(0);
    // The append happens between beginUpdate and endUpdate, so the model has to be consistent
    // again once the pair is closed.
    t.beginUpdate();
    t.append();
    t.post();
    t.endUpdate();
    // The same table object is closed and filled again without another setTable call, so the model
    // has to stay attached through it.
    t.close();
    contracts(t);
    m.setColumns(contractColumns());
    // Data rows are counted without headings or footers, so 6 holds in each mode, and nothing from
    // the earlier edits is left over.
    QCOMPARE(m.dataRowCount(), 6);
}

// ------------------------------------------------------------------ layouts

void TestGridModel::layoutToDefinition_data()
{
    // The band choice travels as int and is cast back in the test; the expected text is the output
    // of describe.
    QTest::addColumn<std::vector<GridLayoutRow>>("rows");
    QTest::addColumn<int>("bandsKind");
    QTest::addColumn<bool>("grouping");
    QTest::addColumn<QString>("groupField");
    QTest::addColumn<QString>("expected");

    auto fixed = [](const char *f, bool left, bool right) {
        GridLayoutRow r = layoutRow(f);
        r.m_colfixleft = left;
        r.m_colfixright = right;
        return r;
    };
    const int three = int(GridBuildOptions::Bands::ThreeBands);
    const int none = int(GridBuildOptions::Bands::None);

    // Trace: a is fixed left and goes to band 0, b right to band 2, d to the middle band 1. c has
    // both flags and lands in band 0. The columns' own fixed value stays 0, as the band carries
    // the fixing. The first column has no summary of its own and gets a count with the label 合计.
    QTest::newRow("three bands, left wins over right")
        << std::vector<GridLayoutRow>{fixed("a", true, false), fixed("b", false, true), fixed("c", true, true), fixed("d", false, false)}
        << three << false << QString()
        << "bands=0,2,0,1;visible=1,1,1;fixed=0,0,0,0;group=;footer=0:1:0:合计;gsum=";
    // The outer bands stay in the list and are only hidden, so the middle band keeps index 1.
    QTest::newRow("no fixed columns hide both fixed bands")
        << std::vector<GridLayoutRow>{layoutRow("a"), layoutRow("b")} << three << false << QString()
        << "bands=1,1;visible=0,1,0;fixed=0,0;group=;footer=0:1:0:合计;gsum=";
    // Without bands the index is -1, the band list is empty and the left flag on a has no effect.
    QTest::newRow("table mode reads no fixed flags")
        << std::vector<GridLayoutRow>{fixed("a", true, false), layoutRow("b")} << none << false << QString()
        << "bands=-1,-1;visible=;fixed=0,0;group=;footer=0:1:0:合计;gsum=";

    // This row asks for a sum twice, in the total footer and in the group row. Kind 5 is the sum
    // and position 1 the group row.
    GridLayoutRow amt = layoutRow("amt");
    amt.d_footer = true;
    amt.d_totalfooterkind = 5;
    amt.d_groupfooter = true;
    amt.d_groupfooterkind = 5;
    amt.d_groupfooterposition = 1;
    amt.d_coldisplayformat = QStringLiteral("#.####");
    // The group field is found by name and becomes column index 1. Column 0 has no summary, so it
    // carries the label 合计 in the footer and 小计 in the groups, while column 2 has its sum in both.
    QTest::newRow("grouping: labels, group column and summaries")
        << std::vector<GridLayoutRow>{layoutRow("tablecode"), layoutRow("by_salesman"), amt} << three << true
        << "by_salesman"
        << "bands=1,1,1;visible=0,1,0;fixed=0,0,0;group=1;footer=0:1:0:合计,2:5:0:F(#.####);gsum=0:1:0:小计,2:5:1:F(#.####)";
    // The same rows with grouping off: the group field is ignored and the group summaries go, but
    // the total footer stays as it was.
    QTest::newRow("grouping off: no group column, no group summaries")
        << std::vector<GridLayoutRow>{layoutRow("tablecode"), layoutRow("by_salesman"), amt} << three << false
        << "by_salesman"
        << "bands=1,1,1;visible=0,1,0;fixed=0,0,0;group=;footer=0:1:0:合计,2:5:0:F(#.####);gsum=";
    // Column 0 already has a summary, so neither label is added. The group field matches no
    // column, which leaves the group list empty, yet the group summaries are still built.
    QTest::newRow("first row with its own summary gets no label")
        << std::vector<GridLayoutRow>{amt, layoutRow("name")} << three << true << "missing"
        << "bands=1,1;visible=0,1,0;fixed=0,0;group=;footer=0:5:0:F(#.####);gsum=0:5:1:F(#.####)";
    // Kind 4 means no summary. The entry is kept all the same, as 0:4:0:F(), and so suppresses the
    // automatic 合计 label on the first column.
    GridLayoutRow countOnly = layoutRow("tablecode");
    countOnly.d_footer = true;
    countOnly.d_totalfooterkind = 4;
    QTest::newRow("a 'none' summary still counts as the row's own")
        << std::vector<GridLayoutRow>{countOnly} << none << false << QString()
        << "bands=-1;visible=;fixed=0;group=;footer=0:4:0:F();gsum=";
}

void TestGridModel::layoutToDefinition()
{
    QFETCH(std::vector<GridLayoutRow>, rows);
    QFETCH(int, bandsKind);
    QFETCH(bool, grouping);
    QFETCH(QString, groupField);
    QFETCH(QString, expected);
    GridBuildOptions o;
    o.bands = GridBuildOptions::Bands(bandsKind);
    o.grouping = grouping;
    o.groupField = groupField;
    // The callback wraps the format in F(...), so the expected text shows which summaries took
    // their format from it and which carry a fixed label.
    o.displayFormat = [](const GridLayoutRow &r) { return QStringLiteral("F(%1)").arg(r.d_coldisplayformat); };
    QCOMPARE(describe(buildGridDefinition(rows, o)), expected);
}

void TestGridModel::layoutTableRead()
{
    // the loaders hand over tables; flags arrive as booleans, numbers or texts
    MemTable t;
    // The same kind of flag arrives in different field types here: the left flag as a boolean, the
    // right one as text and the footer flag as an integer. The second row leaves several settings
    // null.
    fillTable(t,
              {ColumnDef("gridname", FieldType::WideString), ColumnDef("s_truecolname", FieldType::WideString),
               ColumnDef("s_bycolname", FieldType::WideString), ColumnDef("m_colcaption", FieldType::WideString),
               ColumnDef("m_colwidth", FieldType::Int32), ColumnDef("m_colfixleft", FieldType::Boolean),
               ColumnDef("m_colfixright", FieldType::WideString), ColumnDef("d_colproperties", FieldType::Int32),
               ColumnDef("d_decimalplaces", FieldType::Int32), ColumnDef("d_footer", FieldType::Int32),
               ColumnDef("d_totalfooterkind", FieldType::Int32)},
              {{QStringLiteral("合同目录主项"), QStringLiteral(" amt "), QStringLiteral("by_amt"), QStringLiteral("金额"), 120,
                true, QStringLiteral("0"), 4, 3, 1, 5},
               {QStringLiteral("合同目录主项"), QStringLiteral("name"), QVariant(), QStringLiteral("名称"), QVariant(), false,
                QStringLiteral("true"), 0, QVariant(), 0, QVariant()}});
    const auto rows = readGridLayoutRows(t);
    QCOMPARE(rows.size(), size_t(2));
    // The field name was stored with a blank on each side and has to come back trimmed, or it
    // would not match the table's column.
    QCOMPARE(rows[0].s_truecolname, QStringLiteral("amt"));
    QCOMPARE(rows[0].s_bycolname, QStringLiteral("by_amt"));
    QCOMPARE(rows[0].m_colwidth, 120);
    QVERIFY(rows[0].m_colfixleft);
    // The text 0 counts as false, while the text true in the second row counts as true. Taking any
    // non-empty text as set would fix this column to the right.
    QVERIFY(!rows[0].m_colfixright);
    QCOMPARE(rows[0].d_colproperties, 4);
    QCOMPARE(rows[0].d_decimalplaces, 3);
    QVERIFY(rows[0].d_footer);
    QCOMPARE(rows[0].d_totalfooterkind, 5);
    QVERIFY(rows[1].m_colfixright);
    // A null width falls back to the default of 80.
    QCOMPARE(rows[1].m_colwidth, 80);
    // The table has no such column at all, and the default is true, so an older or smaller layout
    // table does not hide its columns.
    QVERIFY(rows[1].m_showflag);
    // A null kind reads as 4, the code for no summary.
    QCOMPARE(rows[1].d_totalfooterkind, 4);

    // numbers past int's range are no setting: the defaults, never a wrapped value
    MemTable odd;
    fillTable(odd,
              {ColumnDef("s_truecolname", FieldType::WideString), ColumnDef("m_colwidth", FieldType::WideString),
               ColumnDef("d_decimalplaces", FieldType::Double)},
              {{QStringLiteral("amt"), QStringLiteral("1e300"), -3e9}, {QStringLiteral("qty"), QStringLiteral("nan"), 2.0}});
    const auto oddRows = readGridLayoutRows(odd);
    QCOMPARE(oddRows.size(), size_t(2));
    // The comparison is with a fresh GridLayoutRow and not with a number, so the test keeps
    // holding if the defaults change. Both 1e300 and -3e9 lie outside int's range.
    QCOMPARE(oddRows[0].m_colwidth, GridLayoutRow().m_colwidth);
    QCOMPARE(oddRows[0].d_decimalplaces, GridLayoutRow().d_decimalplaces);
    QCOMPARE(oddRows[1].m_colwidth, GridLayoutRow().m_colwidth);
    // The valid 2.0 in the same column is still read, so the fallback works value by value and not
    // for a whole column.
    QCOMPARE(oddRows[1].d_decimalplaces, 2);
}

// ------------------------------------------------------------------ sorting

void TestGridModel::sorting_data()
{
    // The pairs are flattened into one list: 1, 0 is column 1 ascending, and 3, 1 is column 3
    // descending.
    QTest::addColumn<QList<int>>("keys");     // (column, order) pairs
    QTest::addColumn<QList<int>>("expected");
    // pinyin order: 阿 a, 李 li, 张 zhang; null first ascending, last descending
    QTest::newRow("text ascending, nulls first, ties in table order") << QList<int>{1, 0} << QList<int>{6, 4, 2, 5, 1, 3};
    // Ties stay in table order in both directions: 1 before 3 and 2 before 5, just as when
    // ascending. Simply reversing the ascending result would turn them round.
    QTest::newRow("text descending") << QList<int>{1, 1} << QList<int>{1, 3, 2, 5, 4, 6};
    // By value: -50.05, 0.0001, 0.10, 0.20, 100 and 1234567.8901, which are the keys 4, 5, 1, 3,
    // 6, 2.
    QTest::newRow("currency ascending, negative first") << QList<int>{3, 0} << QList<int>{4, 5, 1, 3, 6, 2};
    QTest::newRow("integer with null") << QList<int>{4, 0} << QList<int>{4, 5, 6, 1, 2, 3};
    // Keys 1 and 4 share the date 2024-03-01 and keep their table order; key 5 has no date and
    // goes last.
    QTest::newRow("date descending, null last") << QList<int>{5, 1} << QList<int>{1, 4, 2, 3, 6, 5};
    // The second key decides only within a department: 工程部 gives 2, 6, 3 by falling amount, then
    // 销售部 gives 1, 5, 4.
    QTest::newRow("two keys: department, then amount descending")
        << QList<int>{2, 0, 3, 1} << QList<int>{2, 6, 3, 1, 5, 4};
}

void TestGridModel::sorting()
{
    QFETCH(QList<int>, keys);
    QFETCH(QList<int>, expected);
    MemTable t;
    contracts(t);
    GridModel m;
    m.setColumns(contractColumns());
    m.setTable(&t);
    std::vector<GridModel::SortKey> sk;
    // Takes two numbers per step; the bound i + 1 keeps a half pair from being read.
    for (int i = 0; i + 1 < keys.size(); i += 2)
        sk.push_back({keys[i], keys[i + 1] ? Qt::DescendingOrder : Qt::AscendingOrder});
    m.setSortKeys(sk);
    QCOMPARE(keysInOrder(m), expected);
    m.clearSort();
    // Clearing the sort returns to the table's own order, not to the last sorted one.
    QCOMPARE(keysInOrder(m), (QList<int>{1, 2, 3, 4, 5, 6}));
}

// Long columns take the threaded path (texts split by hash over threads,
// keys sorted in chunks): equal texts share a rank, nulls rank 0, and the
// ranks follow the collator wherever it tells two texts apart.
void TestGridModel::textRanksOnManyRows()
{
    // The pool holds pairs that are easy to mix up: texts differing only in case, and texts that
    // begin with another one.
    const QStringList pool = {QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("阿强"), QStringLiteral("王五"),
                              QStringLiteral("HT-000123"), QStringLiteral("ht-000123"), QStringLiteral("HT-000124"),
                              QStringLiteral("合同"), QStringLiteral("合同甲"), QStringLiteral("b"), QStringLiteral("B")};
    MemTable t;
    t.setColumns({ColumnDef(QStringLiteral("name"), FieldType::WideString, 40)});
    // Up to this count r * 7919 stays within int, at about 237 million. As 100003 is prime and
    // larger than the row count, the remainders do not repeat, so each fifth row that is not null
    // gets a text no other row has.
    const int rows = 30000;
    std::vector<QString> textOf(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        const int slot = t.appendRawRow();
        // These rows never get a value and so stay null. Their entry in textOf is not used again.
        if (r % 13 == 5)
            continue;   // null
        // every fifth row a text of its own, the rest from the pool
        textOf[size_t(r)] = r % 5 == 0 ? QStringLiteral("项目%1").arg(r * 7919 % 100003) : pool[r % pool.size()];
        t.setTextRaw(slot, 0, QString(textOf[size_t(r)]));
    }
    t.first();
    // The result holds one rank per row and the number of ranks, with rank 0 counted in.
    const ColumnRanks ranks = rankColumn(t, 0);
    QCOMPARE(int(ranks.rank.size()), rows);
    // The expected order comes from a collator for the Chinese locale, built here apart from the
    // code under test.
    QCollator coll(QLocale(QLocale::Chinese, QLocale::China));
    std::map<QString, quint32> rankOfText;
    for (int r = 0; r < rows; ++r) {
        const quint32 k = ranks.rank[size_t(r)];
        if (r % 13 == 5) {
            QCOMPARE(k, 0u);
            continue;
        }
        QVERIFY(k > 0 && k < ranks.count);
        // emplace leaves an existing entry alone, so the iterator gives the rank first seen for
        // this text. The comparison that follows then proves that equal texts share it.
        const auto [it, added] = rankOfText.emplace(textOf[size_t(r)], k);
        QCOMPARE(it->second, k);
    }
    // One rank is set aside for null; the rest must match the number of different texts, so there
    // are no gaps and no merged texts.
    QCOMPARE(int(ranks.count) - 1, int(rankOfText.size()));
    std::vector<std::pair<quint32, QString>> byRank;
    for (const auto &[text, k] : rankOfText)
        byRank.emplace_back(k, text);
    // Sorting by rank puts the texts in the order the ranking claims, so checking neighbours is
    // enough.
    std::sort(byRank.begin(), byRank.end());
    for (size_t i = 1; i < byRank.size(); ++i) {
        // Two different texts have to keep different ranks even where the collator calls them
        // equal.
        QVERIFY(byRank[i - 1].first != byRank[i].first);
        // The test is for at most 0, as the collator may return 0 for different texts. Only a
        // clear reversal is an error.
        QVERIFY2(coll.compare(byRank[i - 1].second, byRank[i].second) <= 0,
                 qPrintable(byRank[i - 1].second + QStringLiteral(" after ") + byRank[i].second));
    }
}

// ------------------------------------------------------------------ grouping and summaries

// Columns of codes (digits, '-', letters of one case) skip the collation keys;
// their order must still be the collator's, pair by pair.
void TestGridModel::codeRanksFollowCollator_data()
{
    QTest::addColumn<QStringList>("texts");
    // The texts vary the place and number of hyphens, and include prefixes and codes of eight
    // characters next to ones with a ninth.
    QTest::newRow("upper") << QStringList{QStringLiteral("HT-000123"), QStringLiteral("HT-000124"), QStringLiteral("HT-00012"),
                                          QStringLiteral("HT000123"), QStringLiteral("HT--1"), QStringLiteral("HT-"),
                                          QStringLiteral("-"), QStringLiteral("0"), QStringLiteral("9"), QStringLiteral("A"),
                                          QStringLiteral("Z"), QStringLiteral("A0"), QStringLiteral("A-"), QStringLiteral("AA"),
                                          QStringLiteral("ZZZZZZZZ"), QStringLiteral("ZZZZZZZZ1"), QStringLiteral("ZZZZZZZZ-"),
                                          QStringLiteral("ZZZZZZZY9"), QStringLiteral("2024-01-31"), QStringLiteral("2024-1-31")};
    QTest::newRow("lower") << QStringList{QStringLiteral("ht-000123"), QStringLiteral("ht000123"), QStringLiteral("ht-1"),
                                          QStringLiteral("a"), QStringLiteral("z"), QStringLiteral("a9"), QStringLiteral("a-"),
                                          QStringLiteral("aa"), QStringLiteral("0"), QStringLiteral("-0"), QStringLiteral("00")};
    // The collator does not compare digits as numbers unless told to, so 10 sorts before 9 and 010
    // differs from 10.
    QTest::newRow("digits") << QStringList{QStringLiteral("10"), QStringLiteral("9"), QStringLiteral("010"), QStringLiteral("1-0"),
                                           QStringLiteral("100000000"), QStringLiteral("10000000"), QStringLiteral("-")};
}

void TestGridModel::codeRanksFollowCollator()
{
    QFETCH(QStringList, texts);
    MemTable t;
    t.setColumns({ColumnDef(QStringLiteral("code"), FieldType::WideString, 40)});
    const int rows = 20000;   // long enough for the threaded path
    for (int r = 0; r < rows; ++r)
        t.setTextRaw(t.appendRawRow(), 0, QString(texts[r % texts.size()]));
    t.first();
    const ColumnRanks ranks = rankColumn(t, 0);
    // The column has no nulls, yet rank 0 remains reserved for them, so the count is one above the
    // number of texts.
    QCOMPARE(int(ranks.count) - 1, int(texts.size()));
    QCollator coll(QLocale(QLocale::Chinese, QLocale::China));
    // The texts repeat in a cycle, so the first rows hold each text once and the index in the list
    // is also the row number for its rank.
    for (int a = 0; a < texts.size(); ++a)
        for (int b = 0; b < texts.size(); ++b) {
            const int c = coll.compare(texts[a], texts[b]);
            // Widened to a signed type first: the ranks are unsigned, and 1 minus 2 would wrap to
            // a huge positive number.
            const qint64 d = qint64(ranks.rank[size_t(a)]) - qint64(ranks.rank[size_t(b)]);
            // Both signs have to agree. With a equal to b both differences are 0, which passes as
            // well.
            QVERIFY2((c < 0) == (d < 0) && (c > 0) == (d > 0), qPrintable(texts[a] + QStringLiteral(" / ") + texts[b]));
        }
}

void TestGridModel::groupsAndSummaries_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("groups");    // per group, in order: (空), 阿明, 李四, 张三
    QTest::addColumn<QString>("footer");
    // Four places show that nothing is lost: 李四 has 1234567.8901 + 0.0001 = 1234567.8902 and 张三
    // 0.10 + 0.20 = 0.3000.
    QTest::newRow("exact sums") << int(GridSummaryKind::Sum) << 3 << "#,##0.0000"
                                << QStringList{"100.0000", "-50.0500", "1,234,567.8902", "0.3000"} << "1,234,618.1402";
    // A format without digit places is shown as a label in place of the count.
    QTest::newRow("count with label") << int(GridSummaryKind::Count) << 0 << "小计"
                                      << QStringList{"小计", "小计", "小计", "小计"} << "小计";
    QTest::newRow("plain count") << int(GridSummaryKind::Count) << 0 << ""
                                 << QStringList{"1", "1", "2", "2"} << "6";
    // A null adds neither to the sum nor to the divisor. The footer is (3 + 5 + 7 + 1 + 2) / 5 =
    // 3.60, and the group of 阿明, which holds nothing but a null, stays empty instead of showing 0.
    QTest::newRow("average skips nulls") << int(GridSummaryKind::Average) << 4 << "0.00"
                                         << QStringList{"2.00", "", "3.00", "5.00"} << "3.60";
    // With no format in the summary, the column's own picture applies, hence two places and
    // separators.
    QTest::newRow("max amount") << int(GridSummaryKind::Max) << 3 << "" << QStringList{"100.00", "-50.05", "1,234,567.89", "0.20"}
                                << "1,234,567.89";
    // 李四 has one date and one null, and the null does not become the minimum.
    QTest::newRow("min date") << int(GridSummaryKind::Min) << 5 << ""
                              << QStringList{"2022-06-06", "2024-03-01", "2024-01-05", "2023-12-30"} << "2022-06-06";
    // The kind wins over the format: no text appears although a picture is given.
    QTest::newRow("none shows nothing") << int(GridSummaryKind::None) << 3 << "#,##0.00" << QStringList{"", "", "", ""} << "";
}

void TestGridModel::groupsAndSummaries()
{
    QFETCH(int, kind);
    QFETCH(int, column);
    QFETCH(QString, format);
    QFETCH(QStringList, groups);
    QFETCH(QString, footer);
    MemTable t;
    contracts(t);
    GridModel m;
    m.setColumns(contractColumns());
    m.setTable(&t);
    GridSummaryItem it;
    it.column = column;
    it.kind = GridSummaryKind(kind);
    it.format = format;
    it.position = GridSummaryPosition::Group;
    // The same item serves as total footer and as group summary, so one data row of the test
    // checks both calculations.
    m.setSummaries({it}, {it});
    m.setGroupColumns({1});
    // The check comes before the texts are read, as the display rows used below depend on this
    // shape.
    QCOMPARE(rowShape(m), QStringLiteral("GDGDGDDGDD"));
    QStringList got;
    for (int r = 0; r < m.rowCount(); ++r)
        if (m.rowKind(r) == GridModel::RowKind::Group)
            got << m.groupSummaryText(r, column);
    QCOMPARE(got, groups);
    QCOMPARE(m.footerText(column), footer);
    // the group caption row names the group and its size
    QCOMPARE(m.groupText(4), QStringLiteral("业务员：李四  (2)"));
    // Rows without a salesman form a group of their own, which comes first and is captioned with a
    // placeholder.
    QCOMPARE(m.groupText(0), QStringLiteral("业务员：（空）  (1)"));
}

// A Double column under a picture of 20 places: the cells and the footer sum
// keep the point where it belongs.
void TestGridModel::doublesUnderManyPlaces()
{
    MemTable t;
    // Both values and their sum are exact in binary, so the 20 places end in zeros and any other
    // digit points to the formatting.
    fillTable(t, {ColumnDef("rate", FieldType::Double)}, {{5.0}, {0.25}});
    GridColumn c;
    c.field = QStringLiteral("rate");
    c.editor = GridEditorKind::Calc;
    c.displayFormat = QStringLiteral("#,##0.") + QString(20, u'0');
    GridModel m;
    m.setColumns({c});
    m.setTable(&t);
    GridSummaryItem sum;
    sum.column = 0;
    sum.kind = GridSummaryKind::Sum;
    sum.format = c.displayFormat;
    m.setSummaries({sum}, {});
    QCOMPARE(m.displayText(0, 0), QStringLiteral("5.00000000000000000000"));
    QCOMPARE(m.displayText(1, 0), QStringLiteral("0.25000000000000000000"));
    QCOMPARE(m.footerText(0), QStringLiteral("5.25000000000000000000"));
}

// Long tables sum their groups on several threads: every group and item gets
// its own value, nested levels included.
void TestGridModel::groupSumsOnManyRows()
{
    MemTable t;
    t.setColumns({ColumnDef("outer", FieldType::Int32), ColumnDef("inner", FieldType::Int32), ColumnDef("amt", FieldType::Currency),
                  ColumnDef("name", FieldType::WideString, 20)});
    const int rows = 20000;
    // The expected figures are gathered in plain integers while the table is filled, independent
    // of the model's own arithmetic.
    std::map<std::pair<int, int>, std::array<qint64, 4>> expected;   // sum, count, min, max (units)
    for (int r = 0; r < rows; ++r) {
        const int slot = t.appendRawRow();
        // As 3 and 11 share no factor, the two remainders run through all 33 pairs, so each outer
        // group has 11 inner ones.
        const int outer = r % 3, inner = (r * 7) % 11;
        // Raw currency values count ten-thousandths. They run from -30000 to 69999, or -3.0000 to
        // 6.9999, so the sums and minimums meet both signs.
        const qint64 units = qint64((r * 7919) % 100000) - 30000;
        t.setIntRaw(slot, 0, outer);
        t.setIntRaw(slot, 1, inner);
        t.setIntRaw(slot, 2, units);
        t.setTextRaw(slot, 3, QStringLiteral("名%1").arg(r % 50));
        // Minimum and maximum start from the first row's own value. Starting from 0 would give a
        // wrong minimum for a group with only positive amounts.
        auto [it, added] = expected.try_emplace({outer, inner}, std::array<qint64, 4>{0, 0, units, units});
        auto &e = it->second;
        e[0] += units;
        ++e[1];
        e[2] = std::min(e[2], units);
        e[3] = std::max(e[3], units);
    }
    t.first();
    std::vector<GridColumn> cols(4);
    const char *fields[] = {"outer", "inner", "amt", "name"};
    for (int c = 0; c < 4; ++c)
        cols[size_t(c)].field = QString::fromLatin1(fields[c]);
    auto item = [](int column, GridSummaryKind kind) {
        GridSummaryItem s;
        s.column = column;
        s.kind = kind;
        return s;
    };
    GridModel m;
    m.setColumns(cols);
    // The order of this list matters: groupCell takes the position in it, so 0 is the sum, 1 the
    // count, 2 the minimum and 3 the maximum.
    m.setSummaries({}, {item(2, GridSummaryKind::Sum), item(2, GridSummaryKind::Count), item(2, GridSummaryKind::Min),
                        item(2, GridSummaryKind::Max)});
    m.setTable(&t);
    m.setGroupColumns({0, 1});
    int leaves = 0;
    for (int g = 0; g < int(m.groups().size()); ++g) {
        const GridModel::GroupInfo &gi = m.groups()[size_t(g)];
        // A group's begin is a position in the ordered rows, not a table row, so it is mapped
        // before the group's key values are read.
        const int row = m.orderedTableRows()[size_t(gi.begin)];
        if (gi.level == 0) {
            // An outer group has no entry of its own in the map; its sum is added up over the
            // inner groups with the same outer key.
            qint64 sum = 0;
            for (const auto &[key, e] : expected)
                if (key.first == t.intValue(row, 0))
                    sum += e[0];
            // The second argument is the number of decimals, which turns the raw units back into
            // an amount.
            QCOMPARE(m.groupCell(g, 0).value.value<Decimal>(), Decimal(sum, 4));
            continue;
        }
        ++leaves;
        const auto &e = expected.at({int(t.intValue(row, 0)), int(t.intValue(row, 1))});
        QCOMPARE(m.groupCell(g, 0).value.value<Decimal>(), Decimal(e[0], 4));
        QCOMPARE(m.groupCell(g, 1).value.toLongLong(), e[1]);
        QCOMPARE(m.groupCell(g, 2).value.value<Decimal>(), Decimal(e[2], 4));
        QCOMPARE(m.groupCell(g, 3).value.value<Decimal>(), Decimal(e[3], 4));
    }
    // Without this count, a missing or doubled inner group would go unnoticed by the loop.
    QCOMPARE(leaves, int(expected.size()));
}

void TestGridModel::nestedGroupsAndFooters()
{
    MemTable t;
    contracts(t);
    GridModel m;
    m.setColumns(contractColumns());
    m.setTable(&t);
    GridSummaryItem sub;
    sub.column = 0;
    sub.kind = GridSummaryKind::Count;
    sub.format = QStringLiteral("小计");
    sub.position = GridSummaryPosition::Footer;
    GridSummaryItem sum;
    sum.column = 3;
    sum.kind = GridSummaryKind::Sum;
    sum.format = QStringLiteral("0.00");
    sum.position = GridSummaryPosition::Footer;
    m.setSummaries({}, {sub, sum});
    // Department is the outer level and salesman the inner one. Both summaries sit in footers, so
    // each group of either level closes with a footer row.
    m.setGroupColumns({2, 1});
    // 工程部: (空) 6, 李四 2, 张三 3;  销售部: 阿明 4, 李四 5, 张三 1
    QCOMPARE(rowShape(m), QStringLiteral("GGDFGDFGDFFGGDFGDFGDFF"));
    QCOMPARE(keysInOrder(m), (QList<int>{6, 2, 3, 4, 5, 1}));
    // Display row 3 is the footer of the first inner group: rows 0 and 1 are the two headings and
    // row 2 is its only data row.
    QCOMPARE(m.groupSummaryText(3, 0), QStringLiteral("小计"));
    QCOMPARE(m.groupSummaryText(10, 3), QStringLiteral("1234668.09"));   // 工程部 footer
    QCOMPARE(m.groupSummaryText(21, 3), QStringLiteral("-49.95"));       // 销售部 footer
    // Hiding the footers takes away the F rows and leaves headings and data in place.
    m.setGroupFooterMode(GroupFooterMode::Hidden);
    QCOMPARE(rowShape(m), QStringLiteral("GGDGDGDGGDGDGD"));
    m.setGroupFooterMode(GroupFooterMode::WhenExpanded);
    // Folding 工程部 leaves just its heading: in this mode a closed group has no footer.
    m.setExpanded(0, false);
    QCOMPARE(rowShape(m), QStringLiteral("GGGDFGDFGDFF"));
    // Now the closed group keeps its footer as well, directly below the heading, so its totals
    // remain in view.
    m.setGroupFooterMode(GroupFooterMode::Always);
    QCOMPARE(rowShape(m), QStringLiteral("GFGGDFGDFGDFF"));
    // a hidden row is revealed with its groups
    m.revealTableRow(2);   // pactid 3 in 工程部/张三
    // For a row that is shown, the two mappings undo each other. This passes only once both groups
    // around the row are open.
    QCOMPARE(m.tableRow(m.rowOfTableRow(2)), 2);
}

void TestGridModel::indicatorNumbers()
{
    MemTable t;
    contracts(t);
    GridModel m;
    m.setColumns(contractColumns());
    m.setTable(&t);
    // Headings and footers have no number, and their empty value converts to 0, so 0 in these
    // lists means no number.
    auto numbers = [&]() {
        QList<int> out;
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.headerData(r, Qt::Vertical).toInt();
        return out;
    };
    QCOMPARE(numbers(), (QList<int>{1, 2, 3, 4, 5, 6}));
    m.sort(3, Qt::DescendingOrder);
    QCOMPARE(numbers(), (QList<int>{1, 2, 3, 4, 5, 6}));   // numbers follow the rows as shown
    GridSummaryItem sub;
    sub.column = 0;
    sub.kind = GridSummaryKind::Count;
    sub.position = GridSummaryPosition::Footer;
    m.setSummaries({}, {sub});
    m.setGroupColumns({2});
    // only data rows take numbers: group headings and footers do not
    QCOMPARE(rowShape(m), QStringLiteral("GDDDFGDDDF"));
    QCOMPARE(numbers(), (QList<int>{0, 1, 2, 3, 0, 0, 4, 5, 6, 0}));
    // Numbers are given to the rows on show only, so the first row of the second department
    // becomes 1 once the first is folded.
    m.setExpanded(0, false);
    QCOMPARE(rowShape(m), QStringLiteral("GGDDDF"));
    QCOMPARE(numbers(), (QList<int>{0, 0, 1, 2, 3, 0}));
    // Setting new group columns leaves the groups open: all six rows are numbered again although
    // one group was folded before.
    m.setGroupColumns({2, 1}); // two levels
    QList<int> dataNumbers;
    for (int n : numbers())
        if (n > 0)
            dataNumbers << n;
    QCOMPARE(dataNumbers, (QList<int>{1, 2, 3, 4, 5, 6}));
}

void TestGridModel::checksFollowRows()
{
    MemTable t;
    contracts(t);
    GridModel m;
    m.setColumns(contractColumns());
    m.setTable(&t);
    QSignalSpy spy(&m, &GridModel::checksChanged);
    m.setChecked(1, true);   // pactid 2
    m.setChecked(3, true);   // pactid 4
    // One signal for each changed check.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(m.allCheckedState(), Qt::PartiallyChecked);
    m.sort(3, Qt::AscendingOrder);   // 4 comes first now
    // Checked rows are listed in display order: table row 3 holds the negative amount and comes
    // before row 1.
    QCOMPARE(m.checkedTableRows(), (std::vector<int>{3, 1}));
    const int shown = m.rowOfTableRow(3);
    QCOMPARE(m.headerData(shown, Qt::Vertical, Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // checks stay with their rows when others go
    t.deleteRow(0);
    // Deleting table row 0 lowers both numbers by one, while the checks stay on the same records.
    QCOMPARE(m.checkedTableRows(), (std::vector<int>{2, 0}));
    QCOMPARE(m.checkedCount(), 2);
    t.deleteRow(0);
    // This time the deleted row is itself checked, and its check disappears with it.
    QCOMPARE(m.checkedCount(), 1);
    m.setAllChecked(true);
    QCOMPARE(m.allCheckedState(), Qt::Checked);
    // The check boxes sit in the vertical header, so a click reaches the model as header data.
    QVERIFY(m.setHeaderData(0, Qt::Vertical, Qt::Unchecked, Qt::CheckStateRole));
    QCOMPARE(m.allCheckedState(), Qt::PartiallyChecked);
    // a reload clears the checks
    t.close();
    contracts(t);
    QCOMPARE(m.checkedCount(), 0);
}

// Unsorted and ungrouped, the model keeps no order of its own: rows inserted
// or removed in the table, checks, sums and a sort by a field the table lacks
// must still agree with a written-out order.
void TestGridModel::unsortedOrderFollowsRows()
{
    MemTable t;
    contracts(t);
    GridModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    auto cols = contractColumns();
    // The added column gets index 8 and has no field in the table. The last part of the test sorts
    // by it.
    GridColumn missing;
    missing.field = QStringLiteral("nosuchfield");
    cols.push_back(missing);
    m.setColumns(cols);
    GridSummaryItem count;
    count.column = 0;
    count.kind = GridSummaryKind::Count;
    GridSummaryItem sum;
    sum.column = 3;
    sum.kind = GridSummaryKind::Sum;
    m.setSummaries({count, sum}, {});
    m.setTable(&t);

    // Joins the row count and the amount sum, so both can be checked in one comparison.
    auto footer = [&]() { return m.footerText(0) + QLatin1Char('|') + m.footerText(3); };
    // every display row and table row found both ways; the order as the view sees it
    auto orderSeen = [&]() {
        // Besides the order this returns marks that no real order can equal: -2 with the display
        // row where the mappings disagree, -3 if a row outside the table is found, and -4 if the
        // listed order or the row count differs.
        std::vector<int> out;
        for (int r = 0; r < m.rowCount(); ++r) {
            const int tr = m.tableRow(r);
            out.push_back(tr);
            if (m.rowOfTableRow(tr) != r)
                return std::vector<int>{-2, r};
        }
        if (m.rowOfTableRow(t.recordCount()) != -1 || m.rowOfTableRow(-1) != -1)
            return std::vector<int>{-3};
        if (m.orderedTableRows() != out || m.dataRowCount() != int(out.size()))
            return std::vector<int>{-4};
        return out;
    };
    QCOMPARE(orderSeen(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    QCOMPARE(footer(), QStringLiteral("6|1,234,618.14"));
    m.sort(3, Qt::DescendingOrder);     // sums do not depend on the order
    QCOMPARE(footer(), QStringLiteral("6|1,234,618.14"));
    m.clearSort();
    QCOMPARE(orderSeen(), (std::vector<int>{0, 1, 2, 3, 4, 5}));

    // Unsorted, a row inserted at 2 shows at 2, and the rows after it move down.
    t.insert(2);
    t.post();
    QCOMPARE(orderSeen(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    QCOMPARE(keysInOrder(m), (QList<int>{1, 2, 0, 3, 4, 5, 6}));
    // The count rises to 7 although the new row has no key, so it counts rows and not filled
    // cells. The null amount leaves the sum alone.
    QCOMPARE(footer(), QStringLiteral("7|1,234,618.14"));
    t.deleteRow(0);
    QCOMPARE(orderSeen(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    QCOMPARE(keysInOrder(m), (QList<int>{2, 0, 3, 4, 5, 6}));
    // The deleted row held 0.10, so 1234618.1402 drops to 1234618.0402.
    QCOMPARE(footer(), QStringLiteral("6|1,234,618.04"));

    // checks are kept only once there is one; they move with their rows
    QCOMPARE(m.allCheckedState(), Qt::Unchecked);
    QVERIFY(m.checkedTableRows().empty());
    // Clearing a check where none exists must not make any row count as checked.
    m.setChecked(2, false);
    QCOMPARE(m.checkedCount(), 0);
    m.setChecked(2, true);   // pactid 3
    t.insert(0);
    t.post();
    // A row was inserted above, so the check on table row 2 is now found on row 3.
    QCOMPARE(m.checkedTableRows(), (std::vector<int>{3}));
    QVERIFY(m.isChecked(3));
    // The table has seven rows here: 6 is the last valid one, while 7 and -1 lie outside and read
    // as unchecked.
    QVERIFY(!m.isChecked(6) && !m.isChecked(7) && !m.isChecked(-1));
    QCOMPARE(m.allCheckedState(), Qt::PartiallyChecked);
    t.deleteRow(3);
    QCOMPARE(m.checkedCount(), 0);
    // With the only checked row gone the state is plainly unchecked again, not partial.
    QCOMPARE(m.allCheckedState(), Qt::Unchecked);
    m.setAllChecked(true);
    QCOMPARE(m.allCheckedState(), Qt::Checked);
    QCOMPARE(m.checkedCount(), t.recordCount());
    t.insert(1);
    t.post();
    // A row added after checking everything starts unchecked, which makes the overall state
    // partial.
    QCOMPARE(m.allCheckedState(), Qt::PartiallyChecked);
    QVERIFY(!m.isChecked(1));

    // a sort key the table cannot sort by leaves the rows as they are, but
    // new rows then go to the end as under any sort
    t.close();
    contracts(t);
    m.sort(8, Qt::AscendingOrder);
    // The sort is set but has nothing to compare, so the table order stays.
    QCOMPARE(orderSeen(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    t.insert(1);
    t.post();
    // Compare the unsorted case above: table row 1 now shows at the end, and the older rows from 1
    // on have their numbers raised by one.
    QCOMPARE(orderSeen(), (std::vector<int>{0, 2, 3, 4, 5, 6, 1}));
    t.deleteRow(3);
    // Removing table row 3 takes it out of the order and lowers the larger numbers, while the late
    // row 1 stays last.
    QCOMPARE(orderSeen(), (std::vector<int>{0, 2, 3, 4, 5, 1}));
    // The removed record is pactid 3 with 0.20, leaving 1234617.9402.
    QCOMPARE(footer(), QStringLiteral("6|1,234,617.94"));
    m.clearSort();
    QCOMPARE(orderSeen(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

void TestGridModel::editingWritesTable()
{
    MemTable t;
    contracts(t);
    GridModel m;
    auto cols = contractColumns();
    // The column is given a check box editor for this test only; contractColumns leaves it as
    // text.
    cols[7].editor = GridEditorKind::CheckBox;
    m.setColumns(cols);
    m.setTable(&t);
    m.setEditable(true);
    GridSummaryItem sum;
    sum.column = 3;
    sum.kind = GridSummaryKind::Sum;
    sum.format = QStringLiteral("0.0000");
    m.setSummaries({sum}, {});
    QCOMPARE(m.footerText(3), QStringLiteral("1234618.1402"));
    // The spies are created after the setup, so they record the signals of the edits alone.
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    QSignalSpy summaries(&m, &GridModel::summariesChanged);

    QVERIFY(m.setData(m.index(0, 3), QStringLiteral("12.5")));
    // The typed text is stored as an exact decimal, 125 with one decimal place.
    QCOMPARE(t.decimalValue(0, 3), Decimal(125, 1));
    QCOMPARE(t.rowState(0), RowState::Modified);
    // The footer follows the edit: 1234618.1402 - 0.10 + 12.5 = 1234630.5402.
    QCOMPARE(m.footerText(3), QStringLiteral("1234630.5402"));
    QVERIFY(changed.count() >= 1);
    QVERIFY(summaries.count() >= 1);

    // a check box column writes 1 and 0
    QVERIFY(m.flags(m.index(1, 7)) & Qt::ItemIsUserCheckable);
    QVERIFY(m.setData(m.index(1, 7), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(t.intValue(1, 7), 1);
    QVERIFY(m.setData(m.index(1, 7), Qt::Unchecked, Qt::CheckStateRole));
    // The value is back where it began, but the row still counts as modified in the tally below.
    QCOMPARE(t.intValue(1, 7), 0);

    // an emptied number becomes null, not zero
    QVERIFY(m.setData(m.index(2, 4), QString()));
    QVERIFY(t.isNull(2, 4));

    // appended and deleted rows reach the change log
    t.append();
    t.setValue(t.recordCount() - 1, 0, 9);
    t.post();
    QCOMPARE(m.rowCount(), 7);
    t.deleteRow(4);
    QCOMPARE(m.rowCount(), 6);
    int inserted = 0, modified = 0, deleted = 0;
    // The loop goes over slots and not row numbers, since a deleted row has no row number left but
    // still has to be reported.
    for (int slot : t.changedSlots()) {
        inserted += t.slotState(slot) == RowState::Inserted;
        modified += t.slotState(slot) == RowState::Modified;
        deleted += t.slotState(slot) == RowState::Deleted;
    }
    QCOMPARE(inserted, 1);
    // These are row 0 with its new amount, row 1 with its box set and cleared, and row 2 with its
    // number emptied.
    QCOMPARE(modified, 3);
    QCOMPARE(deleted, 1);
}

void TestGridModel::editingRespectsReadOnly()
{
    MemTable t;
    contracts(t);
    GridModel m;
    auto cols = contractColumns();
    cols[1].readOnly = true;
    m.setColumns(cols);
    m.setTable(&t);
    QVERIFY(!(m.flags(m.index(0, 2)) & Qt::ItemIsEditable));   // the grid is not editable yet
    m.setEditable(true);
    QVERIFY(!(m.flags(m.index(0, 1)) & Qt::ItemIsEditable));
    // The write is refused in setData itself and not just announced in the flags, so a caller that
    // skips the flags cannot change the value either.
    QVERIFY(!m.setData(m.index(0, 1), QStringLiteral("x")));
    QVERIFY(m.flags(m.index(0, 2)) & Qt::ItemIsEditable);
    t.setColumnReadOnly(2, true);   // a read-only table column stays read-only in the grid
    QVERIFY(!(m.flags(m.index(0, 2)) & Qt::ItemIsEditable));
    // Grouping turns display row 0 into a heading, so the same index now stands for a different
    // kind of row.
    m.setGroupColumns({2});
    QVERIFY(!(m.flags(m.index(0, 3)) & Qt::ItemIsEditable));   // group rows are not edited
    // The refused write left no trace in the table's change state.
    QCOMPARE(t.hasChanges(), false);
}

void TestGridModel::regroupAfterEdit()
{
    MemTable t;
    contracts(t);
    GridModel m;
    m.setColumns(contractColumns());
    m.setTable(&t);
    m.setGroupColumns({1});
    QCOMPARE(rowShape(m), QStringLiteral("GDGDGDDGDD"));
    // The edit changes the value the rows are grouped by. The group of 阿明 had this one row and
    // vanishes, and 李四 grows from two rows to three.
    t.setValue(3, 1, QStringLiteral("李四"));   // 阿明's row moves to 李四
    QCOMPARE(rowShape(m), QStringLiteral("GDGDDDGDD"));
    // The heading's caption is updated as well, with the new size.
    QCOMPARE(m.groupText(2), QStringLiteral("业务员：李四  (3)"));
}

void TestGridModel::colourHook()
{
    MemTable t;
    contracts(t);
    GridModel m;
    m.setColumns(contractColumns());
    m.setTable(&t);
    // The position is looked up once, outside the hook, which runs for each cell asked for.
    const int useflag = t.findColumn(u"useflag");
    // The hook captures the table and the column position by reference, so both have to live as
    // long as the model may call it. Its row argument is a table row and can be used on the table
    // directly.
    m.setCellStyleHook([&](int row, const QString &field, const QVariant &v) -> std::optional<CellStyle> {
        CellStyle s;
        const QString text = GridModel::valueText(v);
        if (field == QLatin1String("amt"))
            s.foreground = text != QLatin1String("0") ? QColor(255, 0, 0) : QColor(128, 128, 128);
        if (field == QLatin1String("amt") && text != QLatin1String("0"))
            s.bold = true;
        if (t.intValue(row, useflag) != 0)   // a row rule reading another column
            s.background = QColor(240, 240, 240);
        // A style with nothing set is returned as no style, so the cell keeps its normal look.
        return s.isEmpty() ? std::nullopt : std::optional<CellStyle>(s);
    });
    QCOMPARE(m.data(m.index(0, 3), Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    QVERIFY(m.data(m.index(0, 3), Qt::FontRole).value<QFont>().bold());
    // The colour rule names only amt, so the salesman cell in the same row reports no foreground.
    QVERIFY(!m.data(m.index(0, 1), Qt::ForegroundRole).isValid());
    // Table row 2 is the one with useflag 1, and the row rule reaches its other cells too.
    QCOMPARE(m.data(m.index(2, 1), Qt::BackgroundRole).value<QColor>(), QColor(240, 240, 240));
    t.setValue(0, 3, dec("0"));
    // The style follows the new value: zero turns the amount from red to grey.
    QCOMPARE(m.data(m.index(0, 3), Qt::ForegroundRole).value<QColor>(), QColor(128, 128, 128));
    // the hook gets table rows, also when the grid is sorted
    m.sort(3, Qt::AscendingOrder);
    const int shown = m.rowOfTableRow(2);
    QCOMPARE(m.data(m.index(shown, 0), Qt::BackgroundRole).value<QColor>(), QColor(240, 240, 240));
}

void TestGridModel::tableDestroyedFirst()
{
    GridModel m;
    m.setColumns(contractColumns());
    {
        // The table lives in an inner scope and is destroyed while the model still points to it.
        MemTable t;
        contracts(t);
        m.setTable(&t);
        QCOMPARE(m.rowCount(), 6);
    }
    QCOMPARE(m.rowCount(), 0);
    // The model has to let go of its pointer when the table goes, or later calls would read freed
    // memory.
    QVERIFY(m.table() == nullptr);
    // Sorting without a table has nothing to order, and the model simply stays empty.
    m.sort(1, Qt::AscendingOrder);
    QCOMPARE(m.rowCount(), 0);
}

// Unlike the guiless variant, this main starts a GUI application, which the QFont values in the
// style test need.
QTEST_MAIN(TestGridModel)
#include "test_grid_model.moc"
