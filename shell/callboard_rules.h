#pragma once
// Rules of a notice's period of validity, apart from the editor's widgets.
#include <QString>

inline const QString CallboardEndBeforeStartText = QStringLiteral("截止时间不能早于起始时间，请重新输入！");

// Empty when the period is in order (the end at or after the start), else
// the message. Both texts are moments in the process format.
QString CallboardPeriodProblem(const QString &start, const QString &end);
