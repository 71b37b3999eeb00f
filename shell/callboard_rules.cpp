#include "shell/callboard_rules.h"

#include "core/globals.h"
#include "forms/record_text.h"

#include <QDateTime>

QString CallboardPeriodProblem(const QString &start, const QString &end)
{
    const auto s = forms::canonicalDateTime(start);
    const auto e = forms::canonicalDateTime(end);
    // The canonical form sorts as text in time order.
    if (s && e && *e < *s)
        return CallboardEndBeforeStartText;
    return {};
}
