#include "printing/report_functions.h"

#include "core/number_utils.h"

report::UserFunctions ReportUserFunctions()
{
    report::UserFunctions f;
    f[QStringLiteral("amttocn")] = [](const QVariantList &a) {
        return QVariant(AmtToCN(report::toNumber(a.value(0))));
    };
    f[QStringLiteral("numtocn")] = [](const QVariantList &a) { return QVariant(NumToCN(report::toText(a.value(0)))); };
    f[QStringLiteral("amttonum")] = [](const QVariantList &a) {
        return QVariant(AmtToNum(int(report::toNumber(a.value(0))), report::toNumber(a.value(1))));
    };
    return f;
}
