#include "pact_scope.h"

#include "report_sources.h"
#include "server_context.h"

namespace devserver {

namespace {

bool isContractTable(const QString &t) { return t == u"aa_pact" || t == u"v_aa_pactlist"; }

// Tables and views whose rows belong to a contract by "pactid".
const QStringList &contractRecordTables()
{
    static const QStringList tables = {
        QStringLiteral("aa_pactgoods"),      QStringLiteral("v_aa_pactgoodslist"),
        QStringLiteral("aa_pactrefer"),      QStringLiteral("v_aa_pactreferlist"),
        QStringLiteral("aa_pactcharge"),     QStringLiteral("v_aa_pactchargelist"),
        QStringLiteral("aa_pactinvoice"),    QStringLiteral("v_aa_pactinvoicelist"),
        QStringLiteral("aa_pactproject"),    QStringLiteral("v_aa_pactprojectlist"),
        QStringLiteral("aa_pactexec"),       QStringLiteral("v_aa_pactexeclist"),
        QStringLiteral("aa_pactdefinewarn"), QStringLiteral("v_aa_pactdefinewarnlist"),
        QStringLiteral("aa_pactsale"),       QStringLiteral("v_aa_pactsalelist"),
        QStringLiteral("aa_pactsaledetail"), QStringLiteral("v_aa_pactsaledetaillist"),
    };
    return tables;
}

} // namespace

QString pactReadScope(const QString &table, const QString &qualifier, const OperatorInfo &op)
{
    const QString t = table.toLower();
    if (isContractTable(t)) {
        const QString scope = contractScope(op, qualifier);
        return scope.isEmpty() ? QString() : QStringLiteral("1=1") + scope;
    }
    if (contractRecordTables().contains(t)) {
        const QString scope = contractScope(op, QStringLiteral("dev_scope"));
        if (scope.isEmpty())
            return QString();
        return QStringLiteral("%1.pactid in (select dev_scope.pactid from aa_pact dev_scope where 1=1%2)")
            .arg(qualifier, scope);
    }
    return QString();
}

QStringList pactScopedInFragments()
{
    QStringList tables = {QStringLiteral("aa_pact"), QStringLiteral("v_aa_pactlist")};
    tables += contractRecordTables();
    // The product lines stay usable: the serial-number search looks into them.
    tables.removeAll(QStringLiteral("aa_pactgoods"));
    tables.removeAll(QStringLiteral("v_aa_pactgoodslist"));
    return tables;
}

} // namespace devserver
