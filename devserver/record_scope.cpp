#include "record_scope.h"

#include "core/right_codes.h"
#include "pact_scope.h"
#include "report_sources.h"
#include "server_context.h"

namespace devserver {

namespace {
// Log kinds whose "billid" is a contract: 1 the contract's own log, 4 its approval steps.
const char *const kContractLogKinds = "1, 4";
} // namespace

QString logReadScope(const QString &table, const QString &qualifier, const OperatorInfo &op)
{
    const QString t = table.toLower();
    if ((t != u"xt_log" && t != u"v_xt_log") || op.admin)
        return QString();
    const QString scope = contractScope(op, QStringLiteral("dev_scope"));
    return QStringLiteral("((%1.logflag = 0 and %1.opid = %2) or (%1.logflag in (%3) and %1.billid in "
                          "(select dev_scope.pactid from aa_pact dev_scope where 1=1%4)))")
        .arg(qualifier)
        .arg(op.staffId)
        .arg(QLatin1String(kContractLogKinds), scope);
}

QString rightsReadScope(const QString &table, const QString &qualifier, const OperatorInfo &op)
{
    if (table.toLower() != u"xt_authoritydetail" || op.admin)
        return QString();
    // the holder of the rights right edits the rights of members who are no administrators
    if (hasRight(op, Rights::RightsSettingAdd))
        return QStringLiteral("(%1.staffid = %2 or %1.staffid in (select s.staffid from aa_staff s where s.gly_flag = 0))")
            .arg(qualifier)
            .arg(op.staffId);
    return QStringLiteral("%1.staffid = %2").arg(qualifier).arg(op.staffId);
}

QStringList recordScopedInFragments()
{
    return {QStringLiteral("xt_log"), QStringLiteral("v_xt_log"), QStringLiteral("xt_authoritydetail")};
}

} // namespace devserver
