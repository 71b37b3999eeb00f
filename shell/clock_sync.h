#pragma once
// "刷新电脑时间": asks an SNTP server for the time and sets the computer's
// clock. Setting the clock needs the right to do so; a refusal is reported
// with its reason, never passed over. Runs on a worker thread.
#include <QDateTime>
#include <QString>
#include <functional>

inline const QString ClockSyncOkText = QStringLiteral("刷新成功！");
inline const QString ClockSyncFailedText = QStringLiteral("刷新失败！");

struct SntpAnswer {
    bool ok = false;
    QString error;           // why there is no time
    qint64 offsetMs = 0;     // server time minus local time, corrected for the trip
    QDateTime serverTime;    // UTC, at the moment of the answer
};
// One SNTP (version 4, client mode) query on UDP; waits at most timeoutMs.
SntpAnswer QuerySntp(const QString &host, quint16 port = 123, int timeoutMs = 10000);

// Sets the system clock to the given UTC time. Returns an empty text on
// success, else the reason (for example a missing right).
using ClockSetter = std::function<QString(const QDateTime &utc)>;
// Replaces the clock setter (tests); an empty function restores the system's.
// Returns the previous one.
ClockSetter SetClockSetter(ClockSetter setter);

struct ClockSyncResult {
    bool ok = false;
    QString text;  // what the user is shown
};
// Queries TimeServerHost on `port` and sets the clock when it is off by more
// than a quarter second. The text is "刷新成功！", or "刷新失败！" followed by
// the reason on a new line (no time server set, no answer, or the clock may
// not be set by this program and is left to the system's time service).
ClockSyncResult SyncClock(const QString &host, quint16 port = 123, int timeoutMs = 10000);
// The command's result text for the setting TimeServerHost.
QString SyncClockBySntp();
