/*
 * Turns the operator's layout rows into grid definitions together with the field lists of their
 * queries, and holds the fixed tables that describe the grids and detail tabs. Both builders first
 * filter the rows through safeRows, then feed the same filtered rows to buildGridDefinition and
 * fieldList, so the columns shown and the columns fetched stay in step. The tables are looked up
 * by position, so an entry's place must equal the index written in it. Results are returned by
 * value; the tables are constant once built.
 */
#include "contracts/pact_grids.h"

#include "core/grid_helpers.h"
#include "core/sql_text.h"

namespace {

// Ignores case and strips one leading "by_", so "by_BillState" matches u"billstate" while
// "by_by_billstate" does not.
bool named(const QString &field, QStringView plain)
{
    return field.compare(plain, Qt::CaseInsensitive) == 0
        || (field.startsWith(QLatin1String("by_"), Qt::CaseInsensitive)
            && QStringView(field).mid(3).compare(plain, Qt::CaseInsensitive) == 0);
}

// Rows whose column names could carry more than a name into the query are
// left out; an unsafe "s_bycolname" alone is dropped.
std::vector<GridLayoutRow> safeRows(const std::vector<GridLayoutRow> &rows, QStringList &skipped)
{
    std::vector<GridLayoutRow> out;
    out.reserve(rows.size());
    // Each row is taken by copy because its s_bycolname may be cleared below, while the caller's
    // layout must stay as it was.
    for (GridLayoutRow r : rows) {
        if (!IsSafeColumnName(r.s_truecolname)) {
            skipped << r.s_truecolname;
            continue;
        }
        // The row survives with an empty s_bycolname, which fieldList then leaves out. The skipped
        // list can therefore hold a name whose row is still in the grid.
        if (!r.s_bycolname.isEmpty() && !IsSafeColumnName(r.s_bycolname)) {
            skipped << r.s_bycolname;
            r.s_bycolname.clear();
        }
        out.push_back(std::move(r));
    }
    return out;
}

// Names are joined into the query text without quoting, so the rows must have passed safeRows
// first. Starting with "pactid", a row with goodsno and by_goodsno gives
// "pactid,goodsno,by_goodsno"; a row without a second name adds just the first.
QString fieldList(const QString &first, const std::vector<GridLayoutRow> &rows)
{
    QString s = first;
    for (const GridLayoutRow &r : rows) {
        s += QLatin1Char(',') + r.s_truecolname;
        if (!r.s_bycolname.isEmpty())
            s += QLatin1Char(',') + r.s_bycolname;
    }
    return s;
}

// Carries over just the display format, which master and detail grids share. Bands, header style
// and grouping are set by BuildMasterColumns alone.
GridBuildOptions baseOptions(const PactGridContext &c)
{
    GridBuildOptions o;
    o.displayFormat = c.displayFormat;
    return o;
}

} // namespace

// BuildDetailColumns indexes this table directly, so a new entry has to sit at the position of its
// builderIndex. The detail entries start their fields with both the contract key and their own row
// key, so each row can be identified even when the layout shows neither.
const std::vector<PactGridSpec> &PactGridSpecs()
{
    static const std::vector<PactGridSpec> specs = {
        {0, QStringLiteral("cxGrid1"), QStringLiteral("合同目录主项"), QStringLiteral("pactid"), QStringLiteral("pactid")},
        {1, QStringLiteral("cxGrid_D1"), QStringLiteral("合同目录收款单明细"), QStringLiteral("pactchargeid"),
         QStringLiteral("pactid,pactchargeid")},
        {2, QStringLiteral("cxGrid_D2"), QStringLiteral("合同目录收款发票明细"), QStringLiteral("pactinvoiceid"),
         QStringLiteral("pactid,pactinvoiceid")},
        {3, QStringLiteral("cxGrid_D10"), QStringLiteral("合同目录收款计划明细"), QStringLiteral("pactprojectid"),
         QStringLiteral("pactid,pactprojectid")},
        {4, QStringLiteral("cxGrid_D3"), QStringLiteral("合同目录付款单明细"), QStringLiteral("pactchargeid"),
         QStringLiteral("pactid,pactchargeid")},
        {5, QStringLiteral("cxGrid_D4"), QStringLiteral("合同目录付款发票明细"), QStringLiteral("pactinvoiceid"),
         QStringLiteral("pactid,pactinvoiceid")},
        {6, QStringLiteral("cxGrid_D11"), QStringLiteral("合同目录付款计划明细"), QStringLiteral("pactprojectid"),
         QStringLiteral("pactid,pactprojectid")},
        {7, QStringLiteral("cxGrid_D5"), QStringLiteral("合同目录执行情况明细"), QStringLiteral("pactexecid"),
         QStringLiteral("pactid,pactexecid")},
        {8, QStringLiteral("cxGrid_D6"), QStringLiteral("合同目录自定义提醒明细"), QStringLiteral("pactdefinewarnid"),
         QStringLiteral("pactid,pactdefinewarnid")},
        {9, QStringLiteral("cxGrid_D7"), QStringLiteral("合同目录产品明细"), QStringLiteral("pactgoodsid"),
         QStringLiteral("pactid,pactgoodsid")},
        {10, QStringLiteral("cxGrid_D8"), QStringLiteral("合同目录发货单主项"), QStringLiteral("pactsaleid"),
         QStringLiteral("pactid,pactsaleid")},
        {11, QStringLiteral("cxGrid_D9"), QStringLiteral("合同目录关联子合同"), QStringLiteral("pactreferid"),
         QStringLiteral("pactid,pactreferid")},
    };
    return specs;
}

// PactDetailQueryFor takes the page as the position in this table. Pages 0 to 2 and 3 to 5 read
// the same three views and differ by billtype 0 or 1, so dropping that part of the condition would
// mix the two sides. Each conditionHead must end in "pactid=" because the number is appended
// straight after it.
const std::vector<PactDetailTab> &PactDetailTabs()
{
    static const std::vector<PactDetailTab> tabs = {
        {0, QStringLiteral("收款单"), 1, QStringLiteral("v_aa_pactchargelist a"), QStringLiteral("billtype=0 and pactid="),
         QStringLiteral("pactchargeid desc"), true, true, true},
        {1, QStringLiteral("收款发票"), 2, QStringLiteral("v_aa_pactinvoicelist a"), QStringLiteral("billtype=0 and pactid="),
         QStringLiteral("pactinvoiceid desc"), true, true, true},
        {2, QStringLiteral("收款计划"), 3, QStringLiteral("v_aa_pactprojectlist a"), QStringLiteral("billtype=0 and pactid="),
         QStringLiteral("useflag,billdate asc"), true, true, true},
        {3, QStringLiteral("付款单"), 4, QStringLiteral("v_aa_pactchargelist a"), QStringLiteral("billtype=1 and pactid="),
         QStringLiteral("pactchargeid desc"), true, true, true},
        {4, QStringLiteral("付款发票"), 5, QStringLiteral("v_aa_pactinvoicelist a"), QStringLiteral("billtype=1 and pactid="),
         QStringLiteral("pactinvoiceid desc"), true, true, true},
        {5, QStringLiteral("付款计划"), 6, QStringLiteral("v_aa_pactprojectlist a"), QStringLiteral("billtype=1 and pactid="),
         QStringLiteral("useflag,billdate asc"), true, true, true},
        {6, QStringLiteral("合同执行情况"), 7, QStringLiteral("v_aa_pactexeclist a"), QStringLiteral("pactid="),
         QStringLiteral("pactexecid desc"), false, true, false},
        {7, QStringLiteral("合同自定义提醒"), 8, QStringLiteral("v_aa_pactdefinewarnlist a"), QStringLiteral("pactid="),
         QStringLiteral("pactdefinewarnid desc"), false, true, false},
        {8, QStringLiteral("合同产品明细"), 9, QStringLiteral("v_aa_pactgoodslist a"), QStringLiteral("pactid="),
         QStringLiteral("by_goodsno asc"), true, false, false},
        {9, QStringLiteral("产品发货单"), 10, QStringLiteral("v_aa_pactsalelist a"), QStringLiteral("pactid="),
         QStringLiteral("pactsaleid asc"), true, true, false},
        {10, QStringLiteral("关联子合同"), 11, QStringLiteral("v_aa_pactreferlist a"), QStringLiteral("pactid="),
         QStringLiteral("pactreferid asc"), true, false, false},
    };
    return tabs;
}

// Searches by the stored builderIndex instead of assuming page + 1. The pointer leads into the
// static table, so it stays valid and the caller must not delete it.
const PactDetailTab *PactDetailTabOfBuilder(int builderIndex)
{
    for (const PactDetailTab &t : PactDetailTabs())
        if (t.builderIndex == builderIndex)
            return &t;
    return nullptr;
}

// Page 3 with contract 42 gives the condition "billtype=1 and pactid=42" sorted by "pactchargeid
// desc". A page outside the table returns three empty strings, which the caller has to recognise
// before running a query.
PactDetailQuery PactDetailQueryFor(int page, int pactId)
{
    const auto &tabs = PactDetailTabs();
    if (page < 0 || page >= int(tabs.size()))
        return {};
    const PactDetailTab &t = tabs[size_t(page)];
    return {t.tablename, t.conditionHead + QString::number(pactId), t.sort};
}

// A name added here is appended to the master query whenever the layout lacks it, so the master's
// source must have a column of exactly that name.
const QStringList &PactAlwaysFetched()
{
    static const QStringList l = {QStringLiteral("pactid"), QStringLiteral("pactflag"), QStringLiteral("useflag"),
                                  QStringLiteral("pass_state")};
    return l;
}

// Parts that are blank after trimming are dropped: "a, ,b," gives a and b. Order and repeats are
// kept. The split takes no notice of brackets, so an expression with a comma inside would come out
// as two names.
QStringList FieldTokens(const QString &fieldList)
{
    QStringList out;
    for (const QString &t : fieldList.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString s = t.trimmed();
        if (!s.isEmpty())
            out << s;
    }
    return out;
}

std::vector<ImageComboItem> PactImageItems(const QString &field, bool contractStates, const PactGridContext &c)
{
    using C = ContractStateColumn;
    auto items = [&c](C column) { return ContractStateItems(column, c.billSourceImages, c.pactStatusImages); };
    if (named(field, u"billsource"))
        return items(C::BillSource);
    // billsource is answered before this test, so detail grids get its pictures too. The columns
    // below have them only in grids that ask for contract states; elsewhere the empty list means
    // no image items.
    if (!contractStates)
        return {};
    if (named(field, u"billstate"))
        return items(C::BillState);
    if (named(field, u"pactflag"))
        return items(C::PactFlag);
    if (named(field, u"balancetype"))
        return items(C::BalanceType);
    if (named(field, u"pass_state"))
        return items(C::PassState);
    return {};
}

PactGridBuild BuildMasterColumns(const std::vector<GridLayoutRow> &layoutRows, const PactGridContext &c)
{
    PactGridBuild out;
    const std::vector<GridLayoutRow> rows = safeRows(layoutRows, out.skippedColumns);
    GridBuildOptions o = baseOptions(c);
    o.bands = GridBuildOptions::Bands::ThreeBands;
    for (int i = 0; i < 3; ++i)
        o.bandStyles[i] = c.bandStyles[i];
    o.fixedColumnHeaderStyle = c.fixedColumnHeaderStyle;
    o.grouping = c.groupByLink;
    o.groupField = QStringLiteral("by_referbillcode");
    // The context is held by reference here, so this function must not be called after the
    // caller's context is gone.
    o.imageItems = [&c](const QString &field) { return PactImageItems(field, true, c); };
    out.definition = buildGridDefinition(rows, o);
    out.fields = fieldList(QStringLiteral("pactid"), rows);

    // The list's commands read these whatever the layout shows: fetched by
    // exact name ("by_pactflag" is another column) and held in hidden columns.
    const QStringList have = FieldTokens(out.fields);
    for (const QString &f : PactAlwaysFetched()) {
        // pactid always passes this test because fieldList put it first, so the loop adds at most
        // the other three. With a layout of by_pactflag and useflag, it adds pactflag and
        // pass_state. Checking against the list taken before the loop is enough, as the names in
        // PactAlwaysFetched are distinct.
        if (have.contains(f, Qt::CaseInsensitive))
            continue;
        // The query field and the hidden column are added together; a field without a column would
        // be fetched but have no place in the grid definition.
        out.fields += QLatin1Char(',') + f;
        GridColumn hidden;
        hidden.field = f;
        hidden.caption = f;
        hidden.visible = false;
        hidden.band = 1;
        hidden.readOnly = true;
        out.definition.columns.push_back(hidden);
    }
    return out;
}

PactGridBuild BuildDetailColumns(const std::vector<GridLayoutRow> &layoutRows, int builderIndex,
                                 const PactGridContext &c)
{
    PactGridBuild out;
    const auto &specs = PactGridSpecs();
    // Index 0 is the master and is refused here like an index past the end; the caller gets an
    // empty definition and an empty field list.
    if (builderIndex < 1 || builderIndex >= int(specs.size()))
        return out;
    const std::vector<GridLayoutRow> rows = safeRows(layoutRows, out.skippedColumns);
    GridBuildOptions o = baseOptions(c);
    // Builder 11 is the sub-contract tab, whose rows describe contracts, so it needs the same
    // state pictures as the master.
    const bool contractStates = builderIndex == 11;
    o.imageItems = [&c, contractStates](const QString &field) { return PactImageItems(field, contractStates, c); };
    out.definition = buildGridDefinition(rows, o);
    // Builder 1 starts with "pactid,pactchargeid" before the layout's own columns. Unlike the
    // master, a detail grid gets no hidden columns for these keys.
    out.fields = fieldList(specs[size_t(builderIndex)].firstFields, rows);
    return out;
}
