/*
 * Holds a fixed table of report sources, each found by a number and made of result columns, a
 * select list and a from text, and builds the SQL condition that narrows contracts to an
 * operator's rights. The contract sources read v_aa_pactlist as "a", and those about records join
 * a second view as "b". The `contractScope` flag marks sources whose rows belong to contracts,
 * while the function of that name writes the condition for a given alias. The table is built once,
 * on the first lookup, and is not changed afterwards.
 */
#include "report_sources.h"

#include "pact_scope.h"
#include "server_context.h"

#include <QHash>

namespace devserver {

namespace {

ColumnDef col(const char *name, FieldType type, int size = 0)
{
    ColumnDef c(QString::fromLatin1(name), type, size);
    // BCD columns, here the rates, get 18 digits in all, 4 of them after the decimal point; other
    // types keep what the constructor set.
    if (type == FieldType::BCD) {
        c.precision = 18;
        c.scale = 4;
    }
    return c;
}

// Contract columns the reminder lists colour, group and open records by.
std::vector<ColumnDef> contractColumns()
{
    return {
        col("pactid", FieldType::Int32),
        col("tablecode", FieldType::WideString, 50),
        col("name", FieldType::WideString, 200),
        col("namecode", FieldType::WideString, 100),
        col("signdate", FieldType::Date),
        col("enddate", FieldType::Date),
        col("warrantydate", FieldType::Date),
        col("warrantyflag", FieldType::Int32),
        col("billstate", FieldType::Int32),
        col("pactflag", FieldType::Int32),
        col("balancetype", FieldType::Int32),
        col("billsource", FieldType::Int32),
        col("amt", FieldType::Currency),
        col("by_jcompany", FieldType::WideString, 200),
        col("by_ycompany", FieldType::WideString, 200),
        col("by_salesman", FieldType::WideString, 50),
        col("by_department", FieldType::WideString, 50),
        col("by_totalfilecnt", FieldType::Int32),
        col("by_t_wskamt", FieldType::Currency),
        col("by_t_wskrate", FieldType::BCD),
        col("by_t_wfkamt", FieldType::Currency),
        col("by_t_wfkrate", FieldType::BCD),
        col("opid", FieldType::Int32),
        col("salesmanid", FieldType::Int32),
        col("departmentid", FieldType::Int32),
    };
}

// Puts the contract columns first and the record's own after them, in the order of the select
// lists, where "a.*" precedes the "b" columns. A column added to a record source needs its alias
// in the select text too.
std::vector<ColumnDef> withRecord(std::vector<ColumnDef> extra)
{
    std::vector<ColumnDef> cols = contractColumns();
    cols.insert(cols.end(), extra.begin(), extra.end());
    return cols;
}

// Execution records and custom reminders share their record columns.
QString recordSelect(const QString &key)
{
    // The "by_d_" aliases keep the record's columns apart from contract columns of the same name:
    // "billsource" is the contract's, "by_d_billsource" the record's. `key` is the record's id
    // column and keeps its own name.
    return QStringLiteral("a.*, b.%1, b.billdate as by_d_billdate, b.tablecode as by_d_tablecode, "
                          "b.title as by_d_title, b.content as by_d_content, b.by_agent as by_d_agent, "
                          "b.billsource as by_d_billsource")
        .arg(key);
}

QHash<int, ReportSource> makeSources()
{
    // Indexing creates an entry on first use, so the order of the blocks has no effect; the number
    // in brackets is what reportSource looks up.
    QHash<int, ReportSource> s;

    // 0: the contract detail statistics, one row per contract
    s[0].columns = contractColumns();
    s[0].select = QStringLiteral("a.*");
    s[0].from = QStringLiteral("v_aa_pactlist a");
    s[0].contractScope = true;

    // 1: receipts and payments with their contracts
    s[1].columns = withRecord({
        col("pactchargeid", FieldType::Int32),
        col("by_d_billdate", FieldType::Date),
        col("by_d_tablecode", FieldType::WideString, 50),
        col("by_d_chargeop", FieldType::WideString, 50),
        col("by_d_chargetype", FieldType::WideString, 50),
        col("by_d_chargecurrency", FieldType::WideString, 50),
        col("by_d_billsource", FieldType::Int32),
        col("by_d_amt", FieldType::Currency),
    });
    s[1].select = QStringLiteral("a.*, b.pactchargeid, b.billdate as by_d_billdate, b.tablecode as by_d_tablecode, "
                                 "b.by_chargeop as by_d_chargeop, b.by_chargetype as by_d_chargetype, "
                                 "b.by_chargecurrency as by_d_chargecurrency, b.billsource as by_d_billsource, "
                                 "b.amt as by_d_amt");
    // An inner join: a contract appears once for each of its receipts or payments and not at all
    // without one. Contract amounts such as "amt" therefore repeat on every such row, and adding
    // them up over the rows would count them several times. The other joined sources behave the
    // same way.
    s[1].from = QStringLiteral("v_aa_pactlist a join v_aa_pactchargelist b on b.pactid = a.pactid");
    s[1].contractScope = true;

    // 5: contract end and warranty expiry
    s[5].columns = contractColumns();
    s[5].select = QStringLiteral("a.*");
    s[5].from = QStringLiteral("v_aa_pactlist a");
    s[5].contractScope = true;

    // 2: invoices
    s[2].columns = withRecord({
        col("pactinvoiceid", FieldType::Int32),
        col("by_d_billdate", FieldType::Date),
        col("by_d_tablecode", FieldType::WideString, 50),
        col("by_d_invoiceop", FieldType::WideString, 50),
        col("by_d_invoice", FieldType::WideString, 50),
        col("by_d_invoiceno", FieldType::WideString, 100),
        col("by_d_billsource", FieldType::Int32),
        col("by_d_invoiceamt", FieldType::Currency),
        col("by_d_wjamt", FieldType::Currency),
    });
    s[2].select = QStringLiteral("a.*, b.pactinvoiceid, b.billdate as by_d_billdate, b.tablecode as by_d_tablecode, "
                                 "b.by_invoiceop as by_d_invoiceop, b.by_invoice as by_d_invoice, "
                                 "b.invoiceno as by_d_invoiceno, b.billsource as by_d_billsource, "
                                 "b.invoiceamt as by_d_invoiceamt, b.by_wjamt as by_d_wjamt");
    s[2].from = QStringLiteral("v_aa_pactlist a join v_aa_pactinvoicelist b on b.pactid = a.pactid");
    s[2].contractScope = true;

    // 4: custom reminders
    s[4].columns = withRecord({
        col("pactdefinewarnid", FieldType::Int32),
        col("by_d_billdate", FieldType::Date),
        col("by_d_tablecode", FieldType::WideString, 50),
        col("by_d_title", FieldType::WideString, 100),
        col("by_d_content", FieldType::WideMemo),
        col("by_d_agent", FieldType::WideString, 50),
        col("by_d_billsource", FieldType::Int32),
    });
    s[4].select = recordSelect(QStringLiteral("pactdefinewarnid"));
    s[4].from = QStringLiteral("v_aa_pactlist a join v_aa_pactdefinewarnlist b on b.pactid = a.pactid");
    s[4].contractScope = true;

    // 7: collection and payment plans
    s[7].columns = withRecord({
        col("pactprojectid", FieldType::Int32),
        col("by_d_billdate", FieldType::Date),
        col("by_d_tablecode", FieldType::WideString, 50),
        col("by_d_agent", FieldType::WideString, 50),
        col("by_d_collectionsnode", FieldType::WideString, 50),
        col("by_d_billsource", FieldType::Int32),
        col("by_d_amt", FieldType::Currency),
        col("by_d_wjamt", FieldType::Currency),
        col("by_d_billym1", FieldType::WideString, 20),
        col("by_d_billym2", FieldType::WideString, 20),
    });
    // the plan month twice: from the plan date, and from its year and month fields
    s[7].select = QStringLiteral("a.*, b.pactprojectid, b.billdate as by_d_billdate, b.tablecode as by_d_tablecode, "
                                 "b.by_agent as by_d_agent, b.by_collectionsnode as by_d_collectionsnode, "
                                 "b.billsource as by_d_billsource, b.amt as by_d_amt, b.by_wjamt as by_d_wjamt, "
                                 "substr(b.billdate, 1, 7) as by_d_billym1, "
                                 "(case when ifnull(b.pyear, '') = '' then substr(b.billdate, 1, 4) || '年' || "
                                 "substr(b.billdate, 6, 2) || '月' else b.pyear || '年' || b.pmonth || '月' end) "
                                 "as by_d_billym2");
    s[7].from = QStringLiteral("v_aa_pactlist a join v_aa_pactprojectlist b on b.pactid = a.pactid");
    s[7].contractScope = true;

    // 8: execution records
    s[8].columns = withRecord({
        col("pactexecid", FieldType::Int32),
        col("by_d_billdate", FieldType::Date),
        col("by_d_tablecode", FieldType::WideString, 50),
        col("by_d_title", FieldType::WideString, 100),
        col("by_d_content", FieldType::WideMemo),
        col("by_d_agent", FieldType::WideString, 50),
        col("by_d_billsource", FieldType::Int32),
    });
    s[8].select = recordSelect(QStringLiteral("pactexecid"));
    s[8].from = QStringLiteral("v_aa_pactlist a join v_aa_pactexeclist b on b.pactid = a.pactid");
    s[8].contractScope = true;

    // 6: staff birthdays
    s[6].select = QStringLiteral("a.*");
    s[6].from = QStringLiteral("v_aa_stafflist a");
    // Has to run before the return, because reportSource keeps the finished table const.
    addStatisticsSources(s);
    return s;
}

} // namespace

const ReportSource *reportSource(int flag)
{
    // Built on the first call, which C++ guards against concurrent initialisation. Since the table
    // is const from then on, the returned pointer stays valid until the program ends, and the
    // caller must not delete it. An unknown number gives a null pointer, which the caller has to
    // test.
    static const QHash<int, ReportSource> sources = makeSources();
    const auto it = sources.constFind(flag);
    return it == sources.constEnd() ? nullptr : &it.value();
}

// Every condition begins with " and ", so the text must follow an existing condition; logReadScope
// puts "where 1=1" in front for that reason. For alias "a", staff 7 and department 3, the
// own-contracts and department limits together give " and a.opid = 7 and a.departmentid = 3".
// Empty text means no restriction, either because the rule allows everything or because none of
// its limits is set.
QString contractScope(const OperatorInfo &op, const QString &alias)
{
    const PactScopeRule rule = pactScopeRule(op);
    if (rule.everything)
        return QString();
    QString s;
    if (rule.ownOnly)
        s += QStringLiteral(" and %1.opid = %2").arg(alias).arg(op.staffId);
    if (rule.ownSalesOnly)
        s += QStringLiteral(" and %1.salesmanid = %2").arg(alias).arg(op.staffId);
    if (rule.departmentOnly)
        s += QStringLiteral(" and %1.departmentid = %2").arg(alias).arg(op.departmentId);
    // The limits add up, each narrowing the result further. Should the rule set both this one and
    // the next, no contract would match, since "balancetype" cannot be 1 and 0 at once.
    if (rule.payingOnly)
        s += QStringLiteral(" and %1.balancetype = 1").arg(alias);
    if (rule.receivingOnly)
        s += QStringLiteral(" and %1.balancetype = 0").arg(alias);
    return s;
}

} // namespace devserver
