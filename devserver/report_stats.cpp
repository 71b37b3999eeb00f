// The result sets of the summary, node and record statistics behind
// "RE_Report/": flags 4 and 8 (records with their contract), 9 (shipment
// lines), 20-23 (one row per salesman, department, contract type or item),
// 30-33, 40-43 and 50-53 (the same rows spread over the execution nodes,
// collection nodes or execution anomalies as pivot fields "<node>_数量_"
// and "<node>_金额_").
#include "database.h"
#include "report_sources.h"

#include <QHash>
#include <QMap>
#include <array>

namespace devserver {

namespace {

// A BCD column holds 18 digits with 2 decimals, the same two decimals that rate() rounds to.
ColumnDef statCol(const char *name, FieldType type, int size = 0)
{
    ColumnDef c(QString::fromLatin1(name), type, size);
    if (type == FieldType::BCD) {
        c.precision = 18;
        c.scale = 2;
    }
    return c;
}

struct Grouping {
    const char *key;    // contract column of the group id
    const char *name;   // display column of the group name
};
// The position in this array is the last digit of the report flag: addStatisticsSources registers
// index 2 as flag 22 and as flags 32, 42 and 52. Reordering the entries would change which
// grouping a flag answers.
constexpr std::array<Grouping, 4> kGroups = {{
    {"salesmanid", "by_salesman"},
    {"departmentid", "by_department"},
    {"pacttypeid", "by_pacttype"},
    {"itemtypeid", "by_itemtype"},
}};
constexpr std::array<Grouping, 3> kNodes = {{
    {"execnodeid", "by_execnode"},
    {"collectionsnodeid", "by_collectionsnode"},
    {"execabnormalid", "by_execabnormal"},
}};

const QString kNoGroup = QStringLiteral("未指定");
const QString kCountCode = QStringLiteral("数量");
const QString kAmountCode = QStringLiteral("金额");

// The sums of one group, in the order of the by_t_ columns after by_t_cnt.
constexpr std::array<const char *, 7> kSums = {"amt", "by_t_skfpamt", "by_t_yskamt", "by_t_wskamt",
                                               "by_t_fkfpamt", "by_t_yfkamt", "by_t_wfkamt"};

// buildPivot takes the length of this list, 14 columns plus the six appended below, as the index
// of its first node column, so anything added here moves the pivot columns along.
std::vector<ColumnDef> summaryColumns()
{
    std::vector<ColumnDef> c = {
        statCol("by_t_id", FieldType::Int32),         statCol("by_t_name", FieldType::WideString, 100),
        statCol("by_t_cnt", FieldType::Int32),        statCol("by_t_amt", FieldType::Currency),
        statCol("by_t_skfpamt", FieldType::Currency), statCol("by_t_yskamt", FieldType::Currency),
        statCol("by_t_wskamt", FieldType::Currency),  statCol("by_t_fkfpamt", FieldType::Currency),
        statCol("by_t_yfkamt", FieldType::Currency),  statCol("by_t_wfkamt", FieldType::Currency),
        statCol("by_t_yskrate", FieldType::BCD),      statCol("by_t_wskrate", FieldType::BCD),
        statCol("by_t_yfkrate", FieldType::BCD),      statCol("by_t_wfkrate", FieldType::BCD),
    };
    for (const char *h : {"by_h_skfprate", "by_h_yskrate", "by_h_wskrate", "by_h_fkfprate", "by_h_yfkrate",
                          "by_h_wfkrate"})
        c.push_back(statCol(h, FieldType::Double));
    return c;
}

// Percentage with two decimals: 1 of 3 gives 3333.33, rounded to 3333, then 33.33. A whole of 0
// answers 0 instead of dividing.
double rate(double part, double whole)
{
    return whole == 0 ? 0 : qRound64(part * 10000.0 / whole) / 100.0;
}

struct GroupRow {
    qint64 id = 0;
    QString name;
    qint64 count = 0;
    std::array<double, kSums.size()> sums{};
};

// One row per group over the filtered contracts, by group id (0: none).
bool loadGroups(Database &db, const Grouping &g, const QString &where, std::vector<GroupRow> *rows, QString *error)
{
    // Contracts with a null group id fall into the same group as id 0. max() skips nulls, so the
    // name comes out null only when no contract of the group has one.
    QString sql = QStringLiteral("select ifnull(a.%1,0) as gid, max(a.%2), count(*)").arg(QLatin1String(g.key),
                                                                                     QLatin1String(g.name));
    for (const char *s : kSums)
        sql += QStringLiteral(", ifnull(sum(a.%1),0)").arg(QLatin1String(s));
    // The where text is a bare condition and must not be empty, or the statement would read "where
    // group by" and fail to parse. Both arguments go in with one arg() call, so a "%1" inside the
    // condition is not taken for a placeholder.
    sql += QStringLiteral(" from v_aa_pactlist a where %1 group by ifnull(a.%2,0) order by gid").arg(where,
                                                                                                 QLatin1String(g.key));
    Statement st(db.handle(), sql);
    while (st.next()) {
        GroupRow r;
        r.id = st.int64(0);
        r.name = st.isNull(1) ? kNoGroup : st.text(1);
        r.count = st.int64(2);
        for (size_t i = 0; i < kSums.size(); ++i)
            r.sums[i] = st.value(int(3 + i)).toDouble();
        rows->push_back(r);
    }
    // The loop can end on an error as well as after the last row, so the statement is checked
    // before the groups count as complete. error is written without a test and must not be null.
    if (st.failed() || !st.ok()) {
        *error = st.error();
        return false;
    }
    return true;
}

void appendSummaryRow(MemTable &out, const GroupRow &g)
{
    out.append();
    out.field(u"by_t_id").setInteger(g.id);
    out.field(u"by_t_name").setString(g.name);
    out.field(u"by_t_cnt").setInteger(g.count);
    // Runs parallel to kSums; the first name alone differs, as amt becomes by_t_amt. A change in
    // one list has to be made in the other.
    static const char *const names[] = {"by_t_amt", "by_t_skfpamt", "by_t_yskamt", "by_t_wskamt",
                                        "by_t_fkfpamt", "by_t_yfkamt", "by_t_wfkamt"};
    for (size_t i = 0; i < kSums.size(); ++i)
        out.field(QString::fromLatin1(names[i])).setFloat(g.sums[i]);
    // The four rates are shares of this amount: with 200 here and a by_t_yskamt of 50,
    // by_t_yskrate is 25. A group whose amounts add up to 0 gets rates of 0.
    const double amt = g.sums[0];
    out.field(u"by_t_yskrate").setFloat(rate(g.sums[2], amt));
    out.field(u"by_t_wskrate").setFloat(rate(g.sums[3], amt));
    out.field(u"by_t_yfkrate").setFloat(rate(g.sums[5], amt));
    out.field(u"by_t_wfkrate").setFloat(rate(g.sums[6], amt));
    out.post();
}

bool buildSummary(Database &db, int type, const QString &where, MemTable &out, QString *error)
{
    std::vector<GroupRow> groups;
    if (!loadGroups(db, kGroups[size_t(type)], where, &groups, error))
        return false;
    out.setColumns(summaryColumns());
    for (const GroupRow &g : groups)
        appendSummaryRow(out, g);
    out.mergeChangeLog();
    out.first();
    return true;
}

// Runs two queries over the same condition: loadGroups gives the rows with their totals, the
// second one the cells per group and node. The columns depend on which nodes occur, so the table
// can be laid out only after both have been read.
bool buildPivot(Database &db, int nodeKind, int type, const QString &where, MemTable &out, QString *error)
{
    std::vector<GroupRow> groups;
    const Grouping &g = kGroups[size_t(type)];
    const Grouping &n = kNodes[size_t(nodeKind)];
    if (!loadGroups(db, g, where, &groups, error))
        return false;
    // count and amount per (group, node); nodes by id, the contracts without one last
    const QString sql = QStringLiteral("select ifnull(a.%1,0), ifnull(a.%2,0), max(a.%3), count(*), "
                                       "ifnull(sum(a.amt),0) from v_aa_pactlist a where %4 "
                                       "group by ifnull(a.%1,0), ifnull(a.%2,0) order by 2")
                            .arg(QLatin1String(g.key), QLatin1String(n.key), QLatin1String(n.name), where);
    Statement st(db.handle(), sql);
    // QMap iterates by key, which fixes the column order. Node 0 is stored under the largest
    // qint64 so that it sorts behind the real ids: nodes 0, 3 and 7 come out as 3, 7, 0.
    QMap<qint64, QString> nodeNames;
    QHash<QPair<qint64, qint64>, QPair<qint64, double>> cells;
    while (st.next()) {
        const qint64 node = st.int64(1);
        nodeNames.insert(node == 0 ? std::numeric_limits<qint64>::max() : node,
                         st.isNull(2) ? kNoGroup : st.text(2));
        cells.insert({st.int64(0), node}, {st.int64(3), st.value(4).toDouble()});
    }
    if (st.failed() || !st.ok()) {
        *error = st.error();
        return false;
    }
    std::vector<ColumnDef> cols = summaryColumns();
    for (const QString &name : nodeNames) {
        cols.emplace_back(name + QLatin1Char('_') + kCountCode + QLatin1Char('_'), FieldType::Int32);
        cols.emplace_back(name + QLatin1Char('_') + kAmountCode + QLatin1Char('_'), FieldType::Currency);
    }
    out.setColumns(cols);
    const int firstPivot = int(summaryColumns().size());
    for (const GroupRow &row : groups) {
        appendSummaryRow(out, row);
        out.edit();
        // Cells are written by position: with 20 summary columns the first node fills columns 20
        // and 21, the second 22 and 23.
        int c = firstPivot;
        for (auto it = nodeNames.constBegin(); it != nodeNames.constEnd(); ++it, c += 2) {
            // Turns the sorting key back into the node id. A group without contracts at this node
            // has no cell, and value() then gives a count of 0 and an amount of 0.
            const qint64 node = it.key() == std::numeric_limits<qint64>::max() ? 0 : it.key();
            const auto cell = cells.value({row.id, node});
            out.field(c).setInteger(cell.first);
            out.field(c + 1).setFloat(cell.second);
        }
        out.post();
    }
    out.mergeChangeLog();
    out.first();
    return true;
}

// from stays empty because build computes the rows. The lambda copies type, since it is called
// after the registering loop is over.
ReportSource summarySource(int type)
{
    ReportSource s;
    s.contractScope = true;
    s.columns = summaryColumns();
    s.build = [type](Database &db, const QString &where, MemTable &out, QString *error) {
        return buildSummary(db, type, where, out, error);
    };
    return s;
}

ReportSource pivotSource(int nodeKind, int type)
{
    ReportSource s;
    s.contractScope = true;
    // An empty answer can name the summary columns alone, as the node columns are known only once
    // buildPivot has read the data.
    s.columns = summaryColumns();
    s.build = [nodeKind, type](Database &db, const QString &where, MemTable &out, QString *error) {
        return buildPivot(db, nodeKind, type, where, out, error);
    };
    return s;
}

// Execution records and custom reminders keep no currency or settlement
// method of their own; the record filters on them then test the contract's.
QString recordFrom(const char *view)
{
    // An inner join: a contract without records gives no row, one with three records gives three.
    return QStringLiteral("v_aa_pactlist a join (select e.*, null as chargecurrencyid, null as chargetypeid "
                          "from %1 e) b on b.pactid = a.pactid")
        .arg(QLatin1String(view));
}

QString recordSelect(const char *key)
{
    return QStringLiteral("a.*, b.%1, b.billdate as by_d_billdate, b.tablecode as by_d_tablecode, "
                          "b.title as by_d_title, b.content as by_d_content, b.by_agent as by_d_agent, "
                          "b.billsource as by_d_billsource, b.useflag as by_d_useflag, b.remark as by_d_remark")
        .arg(QLatin1String(key));
}

} // namespace

void addStatisticsSources(QHash<int, ReportSource> &s)
{
    s[4].select = recordSelect("pactdefinewarnid");
    s[4].from = recordFrom("v_aa_pactdefinewarnlist");
    s[8].select = recordSelect("pactexecid");
    s[8].from = recordFrom("v_aa_pactexeclist");

    // One row per shipment line, so a contract amount added up over a shipment of three lines
    // would count three times. by_m_billym1 is the first seven characters of the date, the yyyy-mm
    // part of a yyyy-mm-dd text.
    s[9].select = QStringLiteral(
        "a.*, b.pactsaleid, b.tablecode as by_m_tablecode, b.billdate as by_m_billdate, "
        "substr(b.billdate,1,7) as by_m_billym1, b.by_op as by_m_op, b.billsource as by_m_billsource, "
        "b.expressno as by_m_expressno, b.linkman as by_m_linkman, b.phone as by_m_phone, b.adr as by_m_adr, "
        "b.m_remark as by_m_remark, c.pactsaledetailid, c.by_goodsno as by_d_goodsno, "
        "c.by_goodsname as by_d_goodsname, c.by_goodsmodal as by_d_goodsmodal, c.by_goodsunit as by_d_goodsunit, "
        "c.qty as by_d_qty, c.price as by_d_price, c.amt as by_d_amt, c.gsn as by_d_gsn");
    s[9].from = QStringLiteral("v_aa_pactlist a join v_aa_pactsalelist b on b.pactid = a.pactid "
                               "join v_aa_pactsaledetaillist c on c.pactsaleid = b.pactsaleid");
    s[9].contractScope = true;

    // Type 3 gives flag 23, and together with node 2 it gives 30 + 20 + 3 = 53.
    for (int type = 0; type < int(kGroups.size()); ++type) {
        s[20 + type] = summarySource(type);
        for (int node = 0; node < int(kNodes.size()); ++node)
            s[30 + 10 * node + type] = pivotSource(node, type);
    }
}

} // namespace devserver
