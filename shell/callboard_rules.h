#pragma once
// Rules of a notice's period of validity, apart from the editor's widgets.
#include <QString>

class QDate;
class QTime;

inline const QString CallboardEndBeforeStartText = QStringLiteral("截止时间不能早于起始时间，请重新输入！");

// Empty when the period is in order (the end at or after the start), else
// the message. Both texts are moments in the process format.
QString CallboardPeriodProblem(const QString &start, const QString &end);

// The text of a date-and-time box after a day is picked in its calendar: the
// day with the time of day already in the box when it holds a valid moment,
// else with `timeOfDay` (start of day for a start, end of day for an end),
// never the clock's time.
QString PickedDayText(const QDate &day, const QString &boxText, const QTime &timeOfDay);
