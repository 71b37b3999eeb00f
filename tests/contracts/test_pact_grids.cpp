// The twelve grids from their layouts: bands, columns, summaries, grouping
// and the column lists the queries fetch; the query of each detail tab.
#include "contracts/pact_grids.h"

#include <QtTest>

using Layout = std::vector<GridLayoutRow>;
// Makes the vector storable in a QVariant, which is how QTest hands a whole layout from a data row
// to QFETCH(Layout, rows).
Q_DECLARE_METATYPE(Layout)

namespace {

// One layout row in short form, filled by position: {"amt", ' ', 4, true} is an unfixed column
// with editor 4 and a sum. A new member belongs at the end, or the values in the tables below
// shift to the wrong member.
struct RowSpec {
    const char *field;
    char fixed = ' ';         // 'L', 'R' or ' '
    int editor = 0;
    bool footer = false;      // a sum in the footer
    // Second column name beside the shown one. It reaches the field list but not the columns:
    // by_jcompany with "jcompanyid" fetches both names and shows one column.
    const char *by = "";
    bool readOnly = false;
};

// Turns the short rows into layout rows in the given order. The expected strings depend on that
// order, since a summary names its column by position.
Layout layout(std::initializer_list<RowSpec> specs)
{
    Layout rows;
    for (const RowSpec &s : specs) {
        GridLayoutRow r;
        r.s_truecolname = QString::fromLatin1(s.field);
        r.s_bycolname = QString::fromLatin1(s.by);
        r.m_colcaption = r.s_truecolname.toUpper();
        // Any character other than 'L' and 'R' leaves both flags off, which puts the column in the
        // middle band, 1, of the master grid.
        r.m_colfixleft = s.fixed == 'L';
        r.m_colfixright = s.fixed == 'R';
        r.d_colproperties = s.editor;
        r.d_footer = s.footer;
        // The kind moves together with the footer flag; the rows given 5 are the ones expected as
        // "sum" in the summary strings.
        r.d_totalfooterkind = s.footer ? 5 : 4;
        r.d_coldisplayformat = QStringLiteral("#,##0.00");
        r.d_readonly = s.readOnly;
        // The group footer copies the footer, so a grouped grid is expected to show the same sum
        // in both places. Without grouping these flags must have no effect, and the group string
        // stays empty.
        r.d_groupfooter = s.footer;
        r.d_groupfooterkind = s.footer ? 5 : 4;
        r.d_groupfooterposition = 0;
        rows.push_back(r);
    }
    return rows;
}

// "field@band" per column, "-" after hidden ones, "!" after read-only ones.
QString columnsOf(const GridDefinition &d)
{
    QStringList out;
    // A column both hidden and read-only prints "-" alone, so "!" marks visible columns:
    // billstate@2! against pactflag@1-.
    for (const GridColumn &c : d.columns)
        out << c.field + QLatin1Char('@') + QString::number(c.band) + (c.visible ? QString() : QStringLiteral("-"))
                + (c.readOnly && c.visible ? QStringLiteral("!") : QString());
    return out.join(QLatin1Char(' '));
}

QString kindName(GridSummaryKind k)
{
    // Kinds that the tests do not expect become "other", so a wrong kind shows up as a readable
    // difference between the compared strings.
    switch (k) {
    case GridSummaryKind::Count: return QStringLiteral("count");
    case GridSummaryKind::Sum: return QStringLiteral("sum");
    default: return QStringLiteral("other");
    }
}

// "column:kind:format" per summary item.
QString summariesOf(const std::vector<GridSummaryItem> &items)
{
    QStringList out;
    // The number is the position among the definition's columns: with tablecode and name in front,
    // "2:sum:#,##0.00" is the sum of amt.
    for (const GridSummaryItem &s : items)
        out << QString::number(s.column) + QLatin1Char(':') + kindName(s.kind) + QLatin1Char(':') + s.format;
    return out.join(QLatin1Char(' '));
}

// One digit per band in the order left, middle, right, with 1 for visible: "110" has left-fixed
// columns and none fixed on the right.
QString bandsOf(const GridDefinition &d)
{
    QString s;
    for (const GridBand &b : d.bands)
        s += b.visible ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

} // namespace

// QtTest pairs the slots by name: the slot ending in _data fills a table, and its partner runs
// once per row. imageCombos has no table and runs once.
class TestPactGrids : public QObject {
    Q_OBJECT
private slots:
    void master_data();
    void master();
    void detail_data();
    void detail();
    void imageCombos();
    void tabQueries_data();
    void tabQueries();
};

// The column names and types must agree with the QFETCH calls in master(); a mismatch compiles and
// shows only when the test runs.
void TestPactGrids::master_data()
{
    QTest::addColumn<Layout>("rows");
    QTest::addColumn<bool>("grouped");
    QTest::addColumn<QString>("bands");
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("footer");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("fields");

    // Even without a layout, pactid leads the field list and the three state columns are added
    // hidden. With no layout column, no count item is expected either.
    QTest::newRow("empty layout") << Layout{} << false << "010"
                                  << "pactflag@1- useflag@1- pass_state@1-" << "" << ""
                                  << "pactid,pactflag,useflag,pass_state";
    // One 'L' and one 'R' column open all three bands. The count sits on column 0 and the sum on
    // amt, column 2, and jcompanyid follows by_jcompany in the field list without a column of its
    // own.
    QTest::newRow("fixed bands, currency footer, read-only")
        << layout({{"tablecode", 'L'}, {"name"}, {"amt", ' ', 4, true}, {"billstate", 'R', 3, false, "", true},
                   {"by_jcompany", ' ', 0, false, "jcompanyid"}})
        << false << "111"
        << "tablecode@0 name@1 amt@1 billstate@2! by_jcompany@1 pactflag@1- useflag@1- pass_state@1-"
        << "0:count:合计 2:sum:#,##0.00" << ""
        << "pactid,tablecode,name,amt,billstate,by_jcompany,jcompanyid,pactflag,useflag,pass_state";
    // pass_state is in the layout and is not added again, while by_pactflag and by_useflag do not
    // count as pactflag and useflag, so those two still come in hidden.
    QTest::newRow("by_ copies do not stand for the columns")
        << layout({{"by_pactflag"}, {"by_useflag"}, {"pass_state", ' ', 3}}) << false << "010"
        << "by_pactflag@1 by_useflag@1 pass_state@1 pactflag@1- useflag@1-" << "0:count:合计" << ""
        << "pactid,by_pactflag,by_useflag,pass_state,pactflag,useflag";
    // A sum on column 0 takes the place of the count. The state columns keep their layout order,
    // useflag before pactflag, and just the absent pass_state is added.
    QTest::newRow("first column with its own footer")
        << layout({{"amt", 'L', 4, true}, {"useflag"}, {"pactflag"}}) << false << "110"
        << "amt@0 useflag@1 pactflag@1 pass_state@1-" << "0:sum:#,##0.00" << ""
        << "pactid,amt,useflag,pactflag,pass_state";
    // The group footer repeats the footer items, but its count is worded 小计 where the footer has
    // 合计.
    QTest::newRow("grouped by the linked main contract")
        << layout({{"tablecode"}, {"by_referbillcode"}, {"amt", ' ', 4, true}}) << true << "010"
        << "tablecode@1 by_referbillcode@1 amt@1 pactflag@1- useflag@1- pass_state@1-"
        << "0:count:合计 2:sum:#,##0.00" << "0:count:小计 2:sum:#,##0.00"
        << "pactid,tablecode,by_referbillcode,amt,pactflag,useflag,pass_state";
    // Names go into the field list of a query, so one that is not a plain column name must not get
    // there. A bad field name drops the whole column; a bad second name such as "x,y" drops itself
    // and leaves remark in place.
    QTest::newRow("unsafe names left out")
        << layout({{"name"}, {"amt) from aa_staff --"}, {"remark", ' ', 0, false, "x,y"}}) << false << "010"
        << "name@1 remark@1 pactflag@1- useflag@1- pass_state@1-" << "0:count:合计" << ""
        << "pactid,name,remark,pactflag,useflag,pass_state";
}

void TestPactGrids::master()
{
    QFETCH(Layout, rows);
    QFETCH(bool, grouped);
    QFETCH(QString, bands);
    QFETCH(QString, columns);
    QFETCH(QString, footer);
    QFETCH(QString, group);
    QFETCH(QString, fields);
    PactGridContext c;
    c.groupByLink = grouped;
    const PactGridBuild b = BuildMasterColumns(rows, c);
    QVERIFY(b.definition.banded);
    QCOMPARE(bandsOf(b.definition), bands);
    QCOMPARE(columnsOf(b.definition), columns);
    QCOMPARE(summariesOf(b.definition.footerSummaries), footer);
    QCOMPARE(summariesOf(b.definition.groupSummaries), group);
    QCOMPARE(b.fields, fields);
    // Grouping needs both the context flag and by_referbillcode in the layout; with either one
    // absent the group list must be empty. The stored group value is an index into the columns,
    // which the next check turns back into a field name.
    const bool hasGroupColumn = !b.definition.groupColumns.empty();
    QCOMPARE(hasGroupColumn, grouped && fields.contains(QStringLiteral("by_referbillcode")));
    if (hasGroupColumn)
        QCOMPARE(b.definition.columns[size_t(b.definition.groupColumns[0])].field, QStringLiteral("by_referbillcode"));
}

void TestPactGrids::detail_data()
{
    QTest::addColumn<int>("builder");
    QTest::addColumn<Layout>("rows");
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("footer");
    QTest::addColumn<QString>("fields");
    // 'L' has no effect in a detail grid: without bands the band number is -1. The contract id and
    // the row's own id lead the field list though neither has a column.
    QTest::newRow("receipts") << 1 << layout({{"tablecode", 'L'}, {"amt", ' ', 4, true}})
                              << "tablecode@-1 amt@-1" << "0:count:合计 1:sum:#,##0.00"
                              << "pactid,pactchargeid,tablecode,amt";
    // Without a layout the two id fields remain, so the tab's query still has something to fetch.
    QTest::newRow("products, no layout") << 9 << Layout{} << "" << "" << "pactid,pactgoodsid";
    QTest::newRow("sub-contracts") << 11 << layout({{"by_pactno"}, {"by_billstate", ' ', 3}})
                                   << "by_pactno@-1 by_billstate@-1" << "0:count:合计"
                                   << "pactid,pactreferid,by_pactno,by_billstate";
    QTest::newRow("shipments without pactflag columns added") << 10 << layout({{"billdate"}})
                                                             << "billdate@-1" << "0:count:合计"
                                                             << "pactid,pactsaleid,billdate";
}

void TestPactGrids::detail()
{
    QFETCH(int, builder);
    QFETCH(Layout, rows);
    QFETCH(QString, columns);
    QFETCH(QString, footer);
    QFETCH(QString, fields);
    PactGridContext c;
    c.groupByLink = true;   // never groups a detail grid
    const PactGridBuild b = BuildDetailColumns(rows, builder, c);
    QVERIFY(!b.definition.banded);
    QVERIFY(b.definition.groupColumns.empty());
    QVERIFY(b.definition.groupSummaries.empty());
    QCOMPARE(columnsOf(b.definition), columns);
    QCOMPARE(summariesOf(b.definition.footerSummaries), footer);
    QCOMPARE(b.fields, fields);
}

void TestPactGrids::imageCombos()
{
    PactGridContext c;
    // the source image everywhere; the contract lists only in the master and
    // the sub-contract grid
    const PactGridBuild receipts = BuildDetailColumns(layout({{"billsource", ' ', 3}, {"billstate", ' ', 3}}), 1, c);
    // Layout order is kept, so columns[0] is billsource and columns[1] is billstate. Both have
    // editor 3, yet just the first has an image list in this grid.
    QCOMPARE(receipts.definition.columns[0].imageItems.size(), size_t(2));
    QVERIFY(receipts.definition.columns[1].imageItems.empty());
    const PactGridBuild subs = BuildDetailColumns(layout({{"by_pass_state", ' ', 3}}), 11, c);
    // The size is compared first because a failed QCOMPARE leaves the function, so the index 2
    // below is within the list.
    QCOMPARE(subs.definition.columns[0].imageItems.size(), size_t(4));
    QCOMPARE(subs.definition.columns[0].imageItems[2].imageIndex, 20);
    QCOMPARE(subs.definition.columns[0].imageItems[2].text, QStringLiteral("已通过"));
    const PactGridBuild master = BuildMasterColumns(layout({{"balancetype", ' ', 3}, {"pactflag", ' ', 3}}), c);
    QCOMPARE(master.definition.columns[0].imageItems[1].text, QStringLiteral("付款"));
    QCOMPARE(master.definition.columns[0].imageItems[1].imageIndex, 12);
    QCOMPARE(master.definition.columns[1].imageItems[1].imageIndex, 10);
}

// Pages 0 to 2 and 3 to 5 read the same three views and differ in billtype, 0 for the first group
// and 1 for the second. From page 6 on the contract id is the whole condition.
void TestPactGrids::tabQueries_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("tablename");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QString>("layout");
    QTest::newRow("0") << 0 << "收款单" << "v_aa_pactchargelist a" << "billtype=0 and pactid=17" << "pactchargeid desc"
                       << "合同目录收款单明细";
    QTest::newRow("1") << 1 << "收款发票" << "v_aa_pactinvoicelist a" << "billtype=0 and pactid=17"
                       << "pactinvoiceid desc" << "合同目录收款发票明细";
    QTest::newRow("2") << 2 << "收款计划" << "v_aa_pactprojectlist a" << "billtype=0 and pactid=17"
                       << "useflag,billdate asc" << "合同目录收款计划明细";
    QTest::newRow("3") << 3 << "付款单" << "v_aa_pactchargelist a" << "billtype=1 and pactid=17" << "pactchargeid desc"
                       << "合同目录付款单明细";
    QTest::newRow("4") << 4 << "付款发票" << "v_aa_pactinvoicelist a" << "billtype=1 and pactid=17"
                       << "pactinvoiceid desc" << "合同目录付款发票明细";
    QTest::newRow("5") << 5 << "付款计划" << "v_aa_pactprojectlist a" << "billtype=1 and pactid=17"
                       << "useflag,billdate asc" << "合同目录付款计划明细";
    QTest::newRow("6") << 6 << "合同执行情况" << "v_aa_pactexeclist a" << "pactid=17" << "pactexecid desc"
                       << "合同目录执行情况明细";
    QTest::newRow("7") << 7 << "合同自定义提醒" << "v_aa_pactdefinewarnlist a" << "pactid=17"
                       << "pactdefinewarnid desc" << "合同目录自定义提醒明细";
    QTest::newRow("8") << 8 << "合同产品明细" << "v_aa_pactgoodslist a" << "pactid=17" << "by_goodsno asc"
                       << "合同目录产品明细";
    QTest::newRow("9") << 9 << "产品发货单" << "v_aa_pactsalelist a" << "pactid=17" << "pactsaleid asc"
                       << "合同目录发货单主项";
    QTest::newRow("10") << 10 << "关联子合同" << "v_aa_pactreferlist a" << "pactid=17" << "pactreferid asc"
                        << "合同目录关联子合同";
}

void TestPactGrids::tabQueries()
{
    QFETCH(int, page);
    QFETCH(QString, caption);
    QFETCH(QString, tablename);
    QFETCH(QString, condition);
    QFETCH(QString, sort);
    // Inside this function the fetched string hides the layout() helper of the same name.
    QFETCH(QString, layout);
    // The page number picks the tab, and the tab's builderIndex picks the grid spec. The two
    // numbers differ: products are page 8 here but builder 9 in detail_data().
    const PactDetailTab &tab = PactDetailTabs()[size_t(page)];
    QCOMPARE(tab.caption, caption);
    QCOMPARE(PactGridSpecs()[size_t(tab.builderIndex)].layoutName, layout);
    const PactDetailQuery q = PactDetailQueryFor(page, 17);
    QCOMPARE(q.tablename, tablename);
    QCOMPARE(q.condition, condition);
    QCOMPARE(q.sort, sort);
}

// The moc include that follows is needed because the Q_OBJECT class is defined in a .cpp and not
// in a header.
QTEST_MAIN(TestPactGrids)
#include "test_pact_grids.moc"
