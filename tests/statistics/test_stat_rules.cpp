// The pure rules of the statistics windows: the where clause of each window
// and mode, the grid built from layout rows, and the cell colours.
#include "core/globals.h"
#include "statistics/pact_tj1.h"
#include "statistics/pact_tj2.h"
#include "statistics/pact_tj3.h"
#include "statistics/pact_tj4.h"
#include "statistics/stat_layout.h"
#include "statistics/stat_painter.h"
#include "statistics/stat_where.h"

#include <QtTest>
#include <functional>

using namespace stats;

namespace {

// The colours the grids must show, written out so that a change of the
// colour table shows here.
namespace colour {
// The two highlight colours are not among these: painter_data reads them from Session(), so only
// the fixed colours are written out here.
const QColor Green{0, 128, 0};
const QColor Red{255, 0, 0};
const QColor Teal{0, 128, 128};
const QColor Fuchsia{255, 0, 255};
const QColor Purple{128, 0, 128};
const QColor Blue{0, 0, 255};
const QColor White{255, 255, 255};
const QColor Grey{128, 128, 128};
} // namespace colour

// A fixed day handed to DefaultFilterValues, so that the preset date ranges, and with them the
// expected texts, do not depend on the clock.
const QDate kToday(2026, 12, 17);
// The preset bill date range of windows 2 to 4 runs from the first of the month to kToday, both
// ends included. Style 23 gives yyyy-mm-dd without the time, so the texts compare in date order
// and a bill from the afternoon of the 17th still counts.
const QString kMonth = QStringLiteral(" and convert(nvarchar,b.billdate,23)>='2026-12-01' and "
                                      "convert(nvarchar,b.billdate,23)<='2026-12-17'");
// By default the first two of the four state ticks are set, which gives the values 0 and 1 joined
// by "or". The brackets keep that "or" from splitting the conditions around it.
const QString kStates = QStringLiteral(" and (a.billstate=0 or a.billstate=1)");
const QString kArchive = QStringLiteral(" and a.useflag=0");

// Any number other than 1 to 3 ends up at window 4, so a wrong number in a test row is not
// reported.
const StatDescriptor &window(int n)
{
    switch (n) {
    case 1: return PactTJ1Descriptor();
    case 2: return PactTJ2Descriptor();
    case 3: return PactTJ3Descriptor();
    default: return PactTJ4Descriptor();
    }
}

// Gives a case short calls for changing the preset filters. It holds references only, so a change
// lands directly in the values and trees that BuildWhereClause is given afterwards, and both must
// outlive it.
struct Filters {
    const StatDescriptor &d;
    std::vector<FilterValue> &v;
    TreeLevels &trees;
    // The values run parallel to the descriptor's filters, so the index found by name in one is
    // used in the other. An unknown name aborts the run, because a misspelt row would otherwise
    // leave a case testing the defaults.
    FilterValue &at(const char *id)
    {
        const int i = filterIndex(d, QString::fromLatin1(id));
        if (i < 0)
            qFatal("no filter %s", id);
        return v[size_t(i)];
    }
    // Ticks the row along with setting its text. Cases that write index through at() tick the row
    // themselves, as for finishstate, unless it is ticked by default, as balancetype is in window
    // 4.
    void text(const char *id, const QString &t)
    {
        at(id).checked = true;
        at(id).text = t;
    }
    // Sets the picked entry of a lookup row. An id of 0 stands for no pick, so the row is ticked
    // and still adds no condition.
    void id(const char *row, int id)
    {
        at(row).checked = true;
        at(row).id = id;
    }
    // Unticks only the rows marked enabled; the others keep their tick. This is why the 全清 cases
    // lose the dates, states and balancetype but still expect the archive condition.
    void clearAll()
    {
        for (size_t i = 0; i < v.size(); ++i)
            if (d.filters[i].enabled)
                v[i].checked = false;
    }
};

// One set of filter changes and the complete clause it must give. A null change leaves the
// defaults, and scope is extra condition text that is expected at the very end. The comparison is
// exact, so the leading space and the order of the conditions count too.
struct WhereCase {
    const char *name;
    int window;
    int mode;
    std::function<void(Filters &)> change;
    QString scope;
    QString expected;
};

// Makes a layout row whose caption is simply its field name. Of the kinds used in these tests, 4
// gives a currency editor and 3 gives image items where the field has some.
GridLayoutRow layoutRow(const char *field, int kind = 0, bool left = false, bool right = false)
{
    GridLayoutRow r;
    r.s_truecolname = QString::fromLatin1(field);
    r.m_colcaption = r.s_truecolname;
    r.d_colproperties = kind;
    r.m_colfixleft = left;
    r.m_colfixright = right;
    return r;
}

// A currency row with a total in the footer and in the group footer. Kind 5 has to come out as
// GridSummaryKind::Sum, which layoutGrouping checks for the footer.
GridLayoutRow sumRow(const char *field)
{
    GridLayoutRow r = layoutRow(field, 4);
    r.d_footer = true;
    r.d_totalfooterkind = 5;
    r.d_groupfooter = true;
    r.d_groupfooterkind = 5;
    r.d_groupfooterposition = 1;
    return r;
}

} // namespace

// Needs no server and opens no window: each test passes hand-made input straight to the functions
// behind the windows and compares what they return. The descriptor from window() is the common
// source, giving the filters for the where clauses, the captions and types, and the painter.
// Layout tests go through BuildStatGrid with rows from layoutRow and sumRow instead.
// amountNormalised and painter run once for each row of the _data function of the same name, while
// the other tests loop over tables of their own.
class TestStatRules : public QObject {
    Q_OBJECT
private slots:
    void whereClauses();
    void amountNormalised_data();
    void amountNormalised();
    void typesAndModes();
    void layoutBands();
    void layoutGrouping();
    void layoutImageItems();
    void painter_data();
    void painter();
};

void TestStatRules::whereClauses()
{
    // A null string, used as the scope of the cases that expect nothing after the last condition.
    const QString none;
    // Together the expected texts fix one order: date, balancetype, states, archive, tree nodes,
    // the side of the bill, then the scope, each where it is present. " 1=1" comes first so that
    // every condition can begin with " and ", even when it is the only one.
    const QList<WhereCase> cases = {
        {"TJ1 defaults", 1, 0, nullptr, none, QStringLiteral(" 1=1") + kStates + kArchive},
        {"TJ1 defaults, scope last", 1, 0, nullptr, QStringLiteral(" and a.opid=5 and a.salesmanid=5"),
         QStringLiteral(" 1=1") + kStates + kArchive + QStringLiteral(" and a.opid=5 and a.salesmanid=5")},
        {"TJ2 payments defaults", 2, 1, nullptr, none,
         QStringLiteral(" 1=1") + kMonth + QStringLiteral(" and a.balancetype=1") + kStates + kArchive
             + QStringLiteral(" and b.billtype=1")},
        {"TJ3 receipt invoices defaults", 3, 0, nullptr, none,
         QStringLiteral(" 1=1") + kMonth + QStringLiteral(" and a.balancetype=0") + kStates + kArchive
             + QStringLiteral(" and b.billtype=0")},
        {"TJ4 collection plans defaults", 4, 0, nullptr, QStringLiteral(" and a.departmentid=3"),
         QStringLiteral(" 1=1") + kMonth + QStringLiteral(" and a.balancetype=0") + kStates + kArchive
             + QStringLiteral(" and b.billtype=0 and a.departmentid=3")},
        {"a quote in the name is doubled in both patterns", 1, 0,
         [](Filters &f) { f.text("name", QStringLiteral("O'Brien")); }, none,
         QStringLiteral(" 1=1 and (a.name like '%O''Brien%' or a.namecode like '%O''Brien%')") + kStates + kArchive},
        {"LIKE characters are taken literally", 1, 0,
         [](Filters &f) { f.text("tablecode", QStringLiteral("5%_[x")); }, none,
         QStringLiteral(" 1=1 and a.tablecode like '%5[%][_][[]x%'") + kStates + kArchive},
        {"remark", 1, 0, [](Filters &f) { f.text("remark", QStringLiteral("急")); }, none,
         QStringLiteral(" 1=1 and a.remark like '%急%'") + kStates + kArchive},
        {"a negative amount counts as 0", 1, 0, [](Filters &f) { f.text("amount", QStringLiteral("-12.5")); }, none,
         QStringLiteral(" 1=1 and a.amt=0") + kStates + kArchive},
        {"an amount that is no number counts as 0", 1, 0,
         [](Filters &f) { f.text("amount", QStringLiteral("1,5")); }, none,
         QStringLiteral(" 1=1 and a.amt=0") + kStates + kArchive},
        {"an empty amount adds nothing", 1, 0, [](Filters &f) { f.text("amount", QString()); }, none,
         QStringLiteral(" 1=1") + kStates + kArchive},
        {"an amount", 1, 0, [](Filters &f) { f.text("amount", QStringLiteral(" 1200.50 ")); }, none,
         QStringLiteral(" 1=1 and a.amt=1200.50") + kStates + kArchive},
        {"a lookup without a pick (id 0) adds nothing", 1, 0, [](Filters &f) { f.id("salesman", 0); }, none,
         QStringLiteral(" 1=1") + kStates + kArchive},
        {"a picked salesman and department", 1, 0,
         [](Filters &f) {
             // The salesman is set first but the department is expected first: the order of the
             // conditions does not follow the order in which filters are filled in.
             f.id("salesman", 4);
             f.id("department", 2);
         },
         none, QStringLiteral(" 1=1 and a.departmentid=2 and a.salesmanid=4") + kStates + kArchive},
        {"TJ2: currency on the contract or the bill", 2, 0, [](Filters &f) { f.id("chargecurrency", 7); }, none,
         QStringLiteral(" 1=1") + kMonth + QStringLiteral(" and (a.chargecurrencyid=7 or b.chargecurrencyid=7)")
             + QStringLiteral(" and a.balancetype=0") + kStates + kArchive + QStringLiteral(" and b.billtype=0")},
        {"TJ3: currency on the contract only", 3, 1, [](Filters &f) { f.id("chargecurrency", 7); }, none,
         QStringLiteral(" 1=1") + kMonth + QStringLiteral(" and a.chargecurrencyid=7 and a.balancetype=1") + kStates
             + kArchive + QStringLiteral(" and b.billtype=1")},
        {"TJ2: the person after the archive flag", 2, 0, [](Filters &f) { f.id("chargeop", 9); }, none,
         QStringLiteral(" 1=1") + kMonth + QStringLiteral(" and a.balancetype=0") + kStates + kArchive
             + QStringLiteral(" and b.chargeopid=9 and b.billtype=0")},
        {"TJ3: issuer before invoice kind", 3, 0,
         [](Filters &f) {
             f.id("invoice", 4);
             f.id("invoiceop", 3);
         },
         none,
         QStringLiteral(" 1=1") + kMonth + QStringLiteral(" and a.balancetype=0") + kStates + kArchive
             + QStringLiteral(" and b.invoiceopid=3 and b.invoiceid=4 and b.billtype=0")},
        {"TJ4: collection node on contract or plan, agent, finished", 4, 1,
         [](Filters &f) {
             // A node may sit on the contract or on the plan, so one pick gives two comparisons in
             // brackets. Without the brackets, the "or" would let rows past the other conditions.
             f.id("collectionsnode", 2);
             f.id("agent", 6);
             f.at("finishstate").checked = true;
             // Index 0 of such a list is 全部, so the positions run one ahead of the values, and
             // index 2 gives b.useflag=1.
             f.at("finishstate").index = 2;
         },
         none,
         QStringLiteral(" 1=1") + kMonth
             + QStringLiteral(" and (a.collectionsnodeid=2 or b.collectionsnodeid=2) and a.balancetype=1") + kStates
             + kArchive + QStringLiteral(" and b.agentid=6 and b.useflag=1 and b.billtype=1")},
        {"TJ4: 完成状态 全部 adds nothing; 收付类型 全部 keeps the side", 4, 0,
         [](Filters &f) {
             // Being ticked is not enough for a condition, as index 0 still adds nothing. Setting
             // balancetype to 0 likewise drops a.balancetype, but b.billtype=0 stays because it
             // comes from the mode and not from a filter row.
             f.at("finishstate").checked = true;
             f.at("balancetype").index = 0;
         },
         none, QStringLiteral(" 1=1") + kMonth + kStates + kArchive + QStringLiteral(" and b.billtype=0")},
        {"全清 keeps the archive filter", 1, 0, [](Filters &f) { f.clearAll(); }, none,
         QStringLiteral(" 1=1") + kArchive},
        {"全清 in a bill window keeps archive and side", 2, 1, [](Filters &f) { f.clearAll(); }, none,
         QStringLiteral(" 1=1") + kArchive + QStringLiteral(" and b.billtype=1")},
        {"one state ticked", 1, 0,
         [](Filters &f) { f.at("pactstate").ticked = {false, false, true, false}; }, none,
         QStringLiteral(" 1=1 and (a.billstate=2)") + kArchive},
        {"no state ticked adds nothing", 1, 0,
         [](Filters &f) { f.at("pactstate").ticked = {false, false, false, false}; }, none,
         QStringLiteral(" 1=1") + kArchive},
        {"lists: item 2 gives the second value", 1, 0,
         [](Filters &f) {
             // All three lists get index 2 and must give the value 1. Although they are set in one
             // loop, pactflag is expected behind the states and the other two before them.
             for (const char *id : {"warrantyflag", "balancetype", "pactflag"}) {
                 f.at(id).checked = true;
                 f.at(id).index = 2;
             }
         },
         none,
         QStringLiteral(" 1=1 and a.warrantyflag=1 and a.balancetype=1") + kStates
             + QStringLiteral(" and a.pactflag=1") + kArchive},
        {"archive 全部 adds nothing", 1, 0, [](Filters &f) { f.at("useflag").index = 0; }, none,
         QStringLiteral(" 1=1") + kStates},
        {"date rows in their order", 1, 0,
         [](Filters &f) {
             // Only the ticks are set here. The expected range from 2026-12-01 to 2026-12-17 is
             // already in the values, because DefaultFilterValues presets it for unticked date
             // rows as well.
             f.at("warrantydate").checked = true;
             f.at("signdate").checked = true;
         },
         none,
         QStringLiteral(" 1=1 and convert(nvarchar,a.signdate,23)>='2026-12-01' and "
                        "convert(nvarchar,a.signdate,23)<='2026-12-17' and convert(nvarchar,a.warrantydate,23)>="
                        "'2026-12-01' and convert(nvarchar,a.warrantydate,23)<='2026-12-17'")
             + kStates + kArchive},
        {"tree nodes: category and item, level codes escaped", 1, 0,
         [](Filters &f) {
             // Level codes match from the start, with no leading %, so 0102 also takes in longer
             // codes such as 010203. The second code shows both escapes at once: 0_' becomes
             // 0[_]'' before the closing % is added.
             f.trees.category = QStringLiteral("0102");
             f.trees.item = QStringLiteral("0_'");
         },
         QStringLiteral(" and a.opid=1"),
         QStringLiteral(" 1=1") + kStates + kArchive
             + QStringLiteral(" and a.by_pactlevel like '0102%' and a.by_itemlevel like '0[_]''%' and a.opid=1")},
        {"trees before the side", 4, 1, [](Filters &f) { f.trees.category = QStringLiteral("01"); }, none,
         QStringLiteral(" 1=1") + kMonth + QStringLiteral(" and a.balancetype=1") + kStates + kArchive
             + QStringLiteral(" and a.by_pactlevel like '01%' and b.billtype=1")},
    };
    for (const WhereCase &c : cases) {
        const StatDescriptor &d = window(c.window);
        // Each case starts from fresh defaults, so no change carries over to the next. The mode
        // matters here because it presets the balancetype of the bill windows.
        std::vector<FilterValue> values = DefaultFilterValues(d, c.mode, kToday);
        TreeLevels trees;
        Filters f{d, values, trees};
        if (c.change)
            c.change(f);
        // The mode is passed again for the b.billtype condition, which does not depend on the
        // filter values.
        const QString got = BuildWhereClause(d, values, trees, c.mode, c.scope);
        // The first mismatch ends the test, so the message names the case and shows both clauses.
        // All three texts go in with a single arg call, so that a %5 inside a clause, as in the
        // LIKE case, is not taken for a place marker.
        if (got != c.expected)
            QFAIL(qPrintable(QStringLiteral("%1\n   got: %2\nwanted: %3").arg(QString::fromUtf8(c.name), got, c.expected)));
    }
}

void TestStatRules::amountNormalised_data()
{
    // The column names must match the names in the QFETCH lines of amountNormalised, or the fetch
    // fails at run time.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("normalised");
    // Empty has to stay distinct from "0": an empty amount adds no condition, while "0" gives
    // a.amt=0 and finds only contracts without an amount.
    QTest::newRow("empty stays") << QString() << QString();
    QTest::newRow("number stays") << QStringLiteral("12.5") << QStringLiteral("12.5");
    QTest::newRow("zero stays") << QStringLiteral("0") << QStringLiteral("0");
    QTest::newRow("negative") << QStringLiteral("-1") << QStringLiteral("0");
    QTest::newRow("letters") << QStringLiteral("abc") << QStringLiteral("0");
    // Only a point counts as the decimal sign. The comma makes the whole text invalid, and it is
    // not cut down to 3.
    QTest::newRow("comma decimal") << QStringLiteral("3,5") << QStringLiteral("0");
    // The amount stands in the clause without quotes, as in a.amt=1200.50, so text that is no
    // number must never get through. Here the leading 1 is not kept either.
    QTest::newRow("sql") << QStringLiteral("1 or 1=1") << QStringLiteral("0");
}

void TestStatRules::amountNormalised()
{
    QFETCH(QString, text);
    QFETCH(QString, normalised);
    QCOMPARE(NormalizeAmountText(text), normalised);
}

void TestStatRules::typesAndModes()
{
    // captions, layouts, report flags and sorts of each window and mode
    struct Row { int window; int mode; const char *caption; const char *layout; int flag; const char *sort;
                 const char *type0; const char *type2; const char *exportRight; };
    // In windows 2 to 4, mode 0 is the receiving side and mode 1 the paying side. The flag and the
    // sort belong to the window and repeat for both modes, while caption, layout and export right
    // differ. Each layout name is the caption with a 1 added.
    const Row rows[] = {
        {1, 0, "合同明细统计", "合同明细统计1", 0, "a.tablecode asc", "合同编号统计", "合同类别统计", "0102406"},
        {2, 0, "收款单统计", "收款单统计1", 1, "a.tablecode asc,b.tablecode asc", "收款日期统计", "收款方式统计", "0102506"},
        {2, 1, "付款单统计", "付款单统计1", 1, "a.tablecode asc,b.tablecode asc", "付款日期统计", "付款方式统计", "0102706"},
        {3, 0, "收款发票统计", "收款发票统计1", 2, "a.tablecode asc,b.tablecode asc", "开票日期统计", "发票类别统计", "0102606"},
        {3, 1, "付款发票统计", "付款发票统计1", 2, "a.tablecode asc,b.tablecode asc", "开票日期统计", "发票类别统计", "0102806"},
        {4, 0, "收款计划统计", "收款计划统计1", 7, "a.tablecode asc,b.tablecode asc", "计划日期统计", "计划年月2统计", "0105006"},
        {4, 1, "付款计划统计", "付款计划统计1", 7, "a.tablecode asc,b.tablecode asc", "计划日期统计", "计划年月2统计", "0105106"},
    };
    for (const Row &r : rows) {
        const StatDescriptor &d = window(r.window);
        const StatMode &m = d.modes.at(size_t(r.mode));
        QCOMPARE(m.caption, QString::fromUtf8(r.caption));
        QCOMPARE(m.layoutName, QString::fromUtf8(r.layout));
        QCOMPARE(m.exportRight, QString::fromLatin1(r.exportRight));
        // The export module has no column of its own in the table, because it must equal the
        // caption.
        QCOMPARE(m.exportModule, QString::fromUtf8(r.caption));
        QCOMPARE(d.reportFlag, r.flag);
        QCOMPARE(d.sort, QString::fromLatin1(r.sort));
        // A type carries one text per mode: type 0 of window 2 is 收款日期统计 in mode 0 and 付款日期统计 in
        // mode 1. Window 3 uses the same text for both.
        QCOMPARE(d.types.at(0).text.at(r.mode), QString::fromUtf8(r.type0));
        QCOMPARE(d.types.at(2).text.at(r.mode), QString::fromUtf8(r.type2));
    }
    // Types are chosen by position, so the counts and the fields at fixed positions guard against
    // one being added, dropped or moved unnoticed.
    QCOMPARE(PactTJ1Descriptor().types.size(), size_t(9));
    QCOMPARE(PactTJ1Descriptor().types.at(8).groupField, QStringLiteral("by_referbillcode"));
    QCOMPARE(PactTJ2Descriptor().types.size(), size_t(7));
    QCOMPARE(PactTJ2Descriptor().types.at(1).groupField, QStringLiteral("by_d_chargeop"));
    QCOMPARE(PactTJ3Descriptor().types.at(2).groupField, QStringLiteral("by_d_invoice"));
    QCOMPARE(PactTJ4Descriptor().types.size(), size_t(8));
    QCOMPARE(PactTJ4Descriptor().types.at(3).groupField, QStringLiteral("by_d_agent"));
    // the person row is renamed with the mode; its lookup picks the mode's staff
    const FilterRow &op = PactTJ2Descriptor().filters.at(size_t(filterIndex(PactTJ2Descriptor(), QStringLiteral("chargeop"))));
    QCOMPARE(op.caption.at(1), QStringLiteral("付款人："));
    QCOMPARE(op.lookup.extra.at(0), QStringLiteral("skr_flag=1"));
    QCOMPARE(op.lookup.extra.at(1), QStringLiteral("fkr_flag=1"));
    const FilterRow &issuer = PactTJ3Descriptor().filters.at(size_t(filterIndex(PactTJ3Descriptor(), QStringLiteral("invoiceop"))));
    QCOMPARE(issuer.lookup.extra.at(1), QStringLiteral("kpr_flag=1"));
    // The title joins the mode's caption and the name of the type with "---按".
    QCOMPARE(StatTitle(QStringLiteral("付款计划统计"), QStringLiteral("经办人统计")), QStringLiteral("付款计划统计---按经办人统计"));
}

void TestStatRules::layoutBands()
{
    StatLayoutContext c;
    // Grouping stays off for the whole test, as the same context is reused for every grid below
    // and only bands and columns matter here.
    c.grouping = false;
    // no fixed columns: both fixed bands hidden
    GridDefinition d = BuildStatGrid({layoutRow("tablecode"), layoutRow("name")}, BuilderVariant::Banded, c);
    // All three bands are made even when a side has no columns; an empty side is only hidden. The
    // numbers 0 for left, 1 for middle and 2 for right therefore hold for any layout.
    QCOMPARE(d.bands.size(), size_t(3));
    QVERIFY(!d.bands[0].visible && d.bands[1].visible && !d.bands[2].visible);
    // two left keep their order, both flags go left, one right
    d = BuildStatGrid({layoutRow("a", 0, true), layoutRow("b", 0, true, true), layoutRow("c"), layoutRow("d", 0, false, true)},
                      BuilderVariant::Banded, c);
    QVERIFY(d.bands[0].visible && d.bands[2].visible);
    // The columns stay in layout order, a to d at 0 to 3, and only their band says where they are
    // shown. Column b has both flags and must land in band 0.
    QCOMPARE(d.columns[0].band, 0);
    QCOMPARE(d.columns[1].band, 0);
    QCOMPARE(d.columns[2].band, 1);
    QCOMPARE(d.columns[3].band, 2);
    // an empty layout: no columns, only the middle band
    d = BuildStatGrid({}, BuilderVariant::Banded, c);
    QVERIFY(d.columns.empty());
    QVERIFY(!d.bands[0].visible && d.bands[1].visible && !d.bands[2].visible);
    // plain: no bands, fixed columns
    d = BuildStatGrid({layoutRow("a", 0, true), layoutRow("b")}, BuilderVariant::Plain, c);
    QVERIFY(!d.banded);
    // Without bands, the column itself has to say which side it is fixed to.
    QCOMPARE(d.columns[0].fixed, GridFixedKind::Left);
    // currency: decimals and the row's own picture
    GridLayoutRow money = layoutRow("amt", 4);
    // Three decimals are set against a picture with four, so the checks below show that the two
    // values are taken over separately and neither is worked out from the other.
    money.d_decimalplaces = 3;
    money.d_coldisplayformat = QStringLiteral("#.####");
    // The context turns a row's own picture into the one the grid uses. Here "#.####" becomes
    // "#,##0.0000", and any other picture gives an empty string.
    c.displayFormat = [](const GridLayoutRow &r) { return r.d_coldisplayformat == QLatin1String("#.####") ? QStringLiteral("#,##0.0000") : QString(); };
    d = BuildStatGrid({layoutRow("tablecode"), money}, BuilderVariant::Banded, c);
    QCOMPARE(d.columns[1].editor, GridEditorKind::Currency);
    QCOMPARE(d.columns[1].decimals, 3);
    QCOMPARE(d.columns[1].displayFormat, QStringLiteral("#,##0.0000"));
}

void TestStatRules::layoutGrouping()
{
    // A groupColumn of -1 means that no column is grouped. footers and groups are the expected
    // numbers of summaries, and a null text skips the checks that read the first summary, which is
    // needed where the list is empty.
    struct Case { const char *name; bool grouping; const char *field; BuilderVariant variant; int groupColumn;
                  size_t footers; size_t groups; const char *firstFooter; const char *firstGroup; };
    const Case cases[] = {
        // first column "合计" / "小计", plus the amount's sums
        {"grouped by salesman", true, "by_salesman", BuilderVariant::Banded, 2, 2, 2, "合计", "小计"},
        {"not grouped", false, "by_salesman", BuilderVariant::Banded, -1, 2, 0, "合计", nullptr},
        {"group field not shown", true, "by_department", BuilderVariant::Banded, -1, 2, 2, "合计", "小计"},
        {"without summaries", true, "by_salesman", BuilderVariant::NoSummaries, 2, 0, 0, nullptr, nullptr},
    };
    for (const Case &k : cases) {
        StatLayoutContext c;
        c.grouping = k.grouping;
        c.groupField = QString::fromLatin1(k.field);
        // The columns are tablecode 0, amt 1 and by_salesman 2, hence the expected group column 2.
        // by_department is not among them, so nothing is grouped, yet the two group summaries
        // remain: they depend on the grouping switch and not on finding the field.
        const GridDefinition d = BuildStatGrid({layoutRow("tablecode"), sumRow("amt"), layoutRow("by_salesman")},
                                               k.variant, c);
        const std::vector<int> wantGroups = k.groupColumn < 0 ? std::vector<int>{} : std::vector<int>{k.groupColumn};
        QVERIFY2(d.groupColumns == wantGroups, k.name);
        QVERIFY2(d.footerSummaries.size() == k.footers, k.name);
        QVERIFY2(d.groupSummaries.size() == k.groups, k.name);
        if (k.firstFooter) {
            // The label in the first column is itself a summary: a Count whose format is the bare
            // word 合计, with no place for the number. It comes before the sum of amt, so the order
            // is checked as well.
            QCOMPARE(d.footerSummaries[0].column, 0);
            QCOMPARE(d.footerSummaries[0].kind, GridSummaryKind::Count);
            QCOMPARE(d.footerSummaries[0].format, QString::fromUtf8(k.firstFooter));
            QCOMPARE(d.footerSummaries[1].kind, GridSummaryKind::Sum);
        }
        if (k.firstGroup)
            QCOMPARE(d.groupSummaries[0].format, QString::fromUtf8(k.firstGroup));
    }
    // a first column with a footer of its own shows that, no "合计"
    StatLayoutContext c;
    c.grouping = false;
    const GridDefinition d = BuildStatGrid({sumRow("amt"), layoutRow("name")}, BuilderVariant::Banded, c);
    // Only the sum of amt remains, because it already fills the footer of column 0, where the
    // label would go, and name has no footer.
    QCOMPARE(d.footerSummaries.size(), size_t(1));
    QCOMPARE(d.footerSummaries[0].kind, GridSummaryKind::Sum);
}

void TestStatRules::layoutImageItems()
{
    // texts and images run in parallel, one entry per item. Items need both kind 3 and a field
    // that has a list: billstate with kind 0 and remark with kind 3 must each give none.
    struct Case { const char *field; int kind; QStringList texts; QList<int> images; };
    const Case cases[] = {
        {"billstate", 3, {QStringLiteral("未开始"), QStringLiteral("执行中"), QStringLiteral("已中止"), QStringLiteral("已完成")}, {0, 1, 2, 3}},
        {"billstate", 0, {}, {}},
        {"by_d_billsource", 3, {QStringLiteral("电脑端"), QStringLiteral("手机端")}, {0, 1}},
        {"pactflag", 3, {QStringLiteral("主合同"), QStringLiteral("子合同")}, {9, 10}},
        {"balancetype", 3, {QStringLiteral("收款"), QStringLiteral("付款")}, {11, 12}},
        {"remark", 3, {}, {}},
    };
    for (const Case &k : cases) {
        const GridDefinition d = BuildStatGrid({layoutRow(k.field, k.kind)}, BuilderVariant::Banded, StatLayoutContext());
        const std::vector<ImageComboItem> &items = d.columns[0].imageItems;
        // The sizes are compared first because the loop walks the built items and reads the
        // expected lists at the same index.
        QCOMPARE(int(items.size()), int(k.texts.size()));
        for (size_t i = 0; i < items.size(); ++i) {
            QCOMPARE(items[i].text, k.texts.at(int(i)));
            QCOMPARE(items[i].imageIndex, k.images.at(int(i)));
            // The value of an item is its position, while the image number may start elsewhere:
            // value 1 of pactflag is 子合同 with image 10.
            QCOMPARE(items[i].value.toInt(), int(i));
        }
    }
}

void TestStatRules::painter_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QColor>("fore");
    QTest::addColumn<QColor>("back");
    QTest::addColumn<bool>("bold");
    // An invalid colour stands for "not set by the painter", so the cell keeps the grid's own
    // colour.
    const QColor none;
    QTest::newRow("receiving side green") << 1 << 0 << "balancetype" << "0" << colour::Green << none << true;
    QTest::newRow("paying side red") << 1 << 0 << "balancetype" << "1" << colour::Red << none << true;
    QTest::newRow("state 0 red") << 1 << 0 << "billstate" << "0" << colour::Red << none << true;
    QTest::newRow("state 1 teal") << 2 << 0 << "billstate" << "1" << colour::Teal << none << true;
    QTest::newRow("state 2 fuchsia") << 3 << 0 << "billstate" << "2" << colour::Fuchsia << none << true;
    // State 3 is the one state without a style, so neither a colour nor bold is expected.
    QTest::newRow("state 3 default") << 1 << 0 << "billstate" << "3" << none << none << false;
    QTest::newRow("sub-contract purple") << 4 << 0 << "pactflag" << "1" << colour::Purple << none << true;
    QTest::newRow("attachments blue") << 1 << 0 << "by_totalfilecnt" << "2" << colour::Blue << none << true;
    QTest::newRow("no attachments grey") << 1 << 0 << "by_totalfilecnt" << "0" << colour::Grey << none << false;
    QTest::newRow("amount red") << 1 << 0 << "amt" << "12.5" << colour::Red << none << true;
    // The zero rows of these number fields are grey and lose the bold, where any other value in
    // the same field would be highlighted.
    QTest::newRow("zero amount grey") << 1 << 0 << "amt" << "0" << colour::Grey << none << false;
    QTest::newRow("zero user number grey") << 1 << 0 << "fuserdef1" << "0" << colour::Grey << none << false;
    // Open amounts are white on the highlight colour, while the matching rates use that colour for
    // the text and leave the background alone. In window 1 the field decides between the two
    // highlight colours, as all its rows run in mode 0.
    QTest::newRow("open receivable") << 1 << 0 << "by_t_wskamt"
                                     << "5" << colour::White << Session().HighlightColor1 << true;
    QTest::newRow("open receivable rate") << 1 << 0 << "by_t_wskrate"
                                          << "5" << Session().HighlightColor1 << none << true;
    QTest::newRow("open payable") << 1 << 0 << "by_t_wfkamt"
                                  << "5" << colour::White << Session().HighlightColor2 << true;
    QTest::newRow("open payable rate") << 1 << 0 << "by_t_wfkrate"
                                       << "5" << Session().HighlightColor2 << none << true;
    QTest::newRow("zero open rate grey") << 1 << 0 << "by_t_wfkrate" << "0" << colour::Grey << none << false;
    // In the bill windows the same field changes colour with the mode: by_d_amt of window 2 uses
    // HighlightColor1 for receipts and HighlightColor2 for payments.
    QTest::newRow("receipt amount") << 2 << 0 << "by_d_amt"
                                    << "9" << colour::White << Session().HighlightColor1 << true;
    QTest::newRow("payment amount") << 2 << 1 << "by_d_amt"
                                    << "9" << colour::White << Session().HighlightColor2 << true;
    // The same field and value are highlighted in window 1, so this row shows that each window has
    // its own painter rules.
    QTest::newRow("receipts skip open totals") << 2 << 0 << "by_t_wskamt" << "5" << none << none << false;
    QTest::newRow("invoice amount paying") << 3 << 1 << "by_d_invoiceamt"
                                           << "9" << colour::White << Session().HighlightColor2 << true;
    QTest::newRow("invoice open red") << 3 << 0 << "by_d_wjamt" << "9" << colour::Red << none << true;
    QTest::newRow("invoice open zero grey") << 3 << 0 << "by_d_wjamt" << "0" << colour::Grey << none << false;
    QTest::newRow("plan amount receiving") << 4 << 0 << "by_d_amt"
                                           << "9" << colour::White << Session().HighlightColor1 << true;
    QTest::newRow("plan open red") << 4 << 1 << "by_d_wjamt" << "3" << colour::Red << none << true;
    // Grey for zero is tied to the field and not to the value: a name that reads "0" keeps the
    // default look.
    QTest::newRow("plain text") << 4 << 1 << "name" << "0" << none << none << false;
}

void TestStatRules::painter()
{
    QFETCH(int, window);
    QFETCH(int, mode);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QColor, fore);
    QFETCH(QColor, back);
    QFETCH(bool, bold);
    // The leading :: is needed because QFETCH has just declared a local int called window, which
    // hides the function.
    const std::optional<CellStyle> s = ::window(window).painter(field, value, mode);
    // The painter may return no style at all, or a style without this colour. Both are turned into
    // an invalid QColor, so they match the unset colour in the table and the empty optional is not
    // read.
    QCOMPARE(s && s->foreground ? *s->foreground : QColor(), fore);
    QCOMPARE(s && s->background ? *s->background : QColor(), back);
    // No style and a style that leaves bold open both count as not bold.
    QCOMPARE(s && s->bold.value_or(false), bold);
}

QTEST_MAIN(TestStatRules)
#include "test_stat_rules.moc"
