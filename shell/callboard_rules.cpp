#include "shell/callboard_rules.h"

#include "core/globals.h"
#include "shell/office_support.h"

#include <QDateTime>

QString CallboardPeriodProblem(const QString &start, const QString &end)
{
    const auto s = office::canonicalDateTime(start);
    const auto e = office::canonicalDateTime(end);
    // The canonical form sorts as text in time order.
    if (s && e && *e < *s)
        return CallboardEndBeforeStartText;
    return {};
}

QString PickedDayText(const QDate &day, const QString &boxText, const QTime &timeOfDay)
{
    QTime time = timeOfDay;
    if (const auto current = office::canonicalDateTime(boxText))
        time = QDateTime::fromString(*current, ProcessDateTimeFormat).time();
    return QDateTime(day, QTime(time.hour(), time.minute(), time.second())).toString(ProcessDateTimeFormat);
}
