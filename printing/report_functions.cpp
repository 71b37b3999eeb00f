/*
 * Lets report templates call the capital-amount writers by lower-case names, each wrapper turning
 * loose template arguments into the types its writer takes.
 */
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
        // The place 0..9; any other number (1e300, nan) is no place and gives "".
        const double place = report::toNumber(a.value(0));
        // The cast drops the fraction: 3.7 is place 3, and -0.5 is place 0.
        return QVariant(AmtToNum(place > -1 && place < 10 ? int(place) : -1, report::toNumber(a.value(1))));
    };
    return f;
}
