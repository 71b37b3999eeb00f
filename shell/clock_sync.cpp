/*
 * Measures how far the local clock is from an SNTP server's and moves the system clock by that
 * amount when it matters. SyncClockBySntp passes the session's host to SyncClock, which gets the
 * offset from QuerySntp and hands the corrected time to the current setter, by default
 * clock_settime. Each step reports failure as a text that ends up in the result shown to the user.
 * The replaceable setter is the only shared state, guarded by a mutex.
 */
#include "shell/clock_sync.h"

#include "core/error_log.h"
#include "core/globals.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QMutex>
#include <QUdpSocket>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

// Seconds from 1900-01-01 (NTP era 0) to 1970-01-01.
constexpr quint64 kNtpToUnix = 2208988800ULL;

// NTP keeps whole seconds in the upper 32 bits and the fraction of a second, in units of 1/2^32,
// in the lower. For 1500 ms that gives 2208988801 seconds and a fraction of 2147483648, one half.
// Expects a time from 1970 on.
quint64 toNtp(qint64 unixMs)
{
    const quint64 secs = quint64(unixMs / 1000) + kNtpToUnix;
    const quint64 frac = (quint64(unixMs % 1000) << 32) / 1000;
    return (secs << 32) | frac;
}

// Rounds down, so a round trip through toNtp can lose a millisecond: 1 ms becomes the fraction
// 4294967, which reads back as 0.
qint64 fromNtp(quint64 ntp)
{
    const qint64 secs = qint64(ntp >> 32) - qint64(kNtpToUnix);
    const qint64 ms = qint64(((ntp & 0xFFFFFFFFULL) * 1000) >> 32);
    return secs * 1000 + ms;
}

// Reads eight bytes, highest first as NTP sends them, whatever the machine's own byte order.
quint64 readU64(const unsigned char *p)
{
    quint64 v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

QString systemSetClock(const QDateTime &utc)
{
    const qint64 ms = utc.toMSecsSinceEpoch();
    timespec ts{};
    ts.tv_sec = time_t(ms / 1000);
    ts.tv_nsec = long((ms % 1000) * 1000000);
    if (clock_settime(CLOCK_REALTIME, &ts) == 0)
        return QString();
    // Saved at once, before another call can overwrite errno.
    const int err = errno;
    if (err == EPERM)
        return QStringLiteral("本程序没有修改电脑时间的权限，电脑时间由系统的时间服务校准。");
    return QStringLiteral("无法修改电脑时间：") + QString::fromLocal8Bit(std::strerror(err));
}

QMutex g_setterLock;
ClockSetter g_setter;

// Returns a copy, so the setter runs without the lock held.
ClockSetter currentSetter()
{
    QMutexLocker lock(&g_setterLock);
    return g_setter ? g_setter : ClockSetter(systemSetClock);
}

QString failed(const QString &reason)
{
    return reason.isEmpty() ? ClockSyncFailedText : ClockSyncFailedText + QStringLiteral("\r\n") + reason;
}

} // namespace

SntpAnswer QuerySntp(const QString &host, quint16 port, int timeoutMs)
{
    SntpAnswer out;
    QHostAddress address;
    if (!address.setAddress(host)) {
        const QHostInfo info = QHostInfo::fromName(host);
        for (const QHostAddress &a : info.addresses()) {
            // Takes the first IPv4 address; without one, the first address listed stays.
            if (a.protocol() == QAbstractSocket::IPv4Protocol || address.isNull())
                address = a;
            if (a.protocol() == QAbstractSocket::IPv4Protocol)
                break;
        }
        if (address.isNull()) {
            out.error = QStringLiteral("找不到时间服务器：") + host;
            return out;
        }
    }

    QUdpSocket socket;
    if (!socket.bind(address.protocol() == QAbstractSocket::IPv6Protocol ? QHostAddress(QHostAddress::AnyIPv6)
                                                                          : QHostAddress(QHostAddress::AnyIPv4),
                     0)) {
        out.error = socket.errorString();
        return out;
    }
    unsigned char packet[48] = {};
    packet[0] = 0x23; // LI 0, version 4, mode 3 (client)
    const qint64 t1 = QDateTime::currentMSecsSinceEpoch();
    const quint64 t1ntp = toNtp(t1);
    // Byte 40 is the transmit time; a server returns it as the origin time at byte 24, which the
    // check below compares.
    for (int i = 0; i < 8; ++i)
        packet[40 + i] = (unsigned char)(t1ntp >> (56 - 8 * i));
    if (socket.writeDatagram(reinterpret_cast<const char *>(packet), 48, address, port) != 48) {
        out.error = socket.errorString();
        return out;
    }

    QElapsedTimer waited;
    waited.start();
    while (true) {
        // Counts down over the whole wait, so stray datagrams do not extend it.
        const qint64 left = timeoutMs - waited.elapsed();
        if (left <= 0 || !socket.waitForReadyRead(int(left))) {
            if (waited.elapsed() >= timeoutMs) {
                out.error = QStringLiteral("时间服务器没有应答。");
                return out;
            }
            continue;
        }
        while (socket.hasPendingDatagrams()) {
            unsigned char reply[512];
            QHostAddress from;
            quint16 fromPort = 0;
            const qint64 n = socket.readDatagram(reinterpret_cast<char *>(reply), sizeof reply, &from, &fromPort);
            const qint64 t4 = QDateTime::currentMSecsSinceEpoch();
            // The length check also covers a failed read, which returns -1.
            if (n < 48 || fromPort != port)
                continue;
            const int mode = reply[0] & 0x7;
            const int stratum = reply[1];
            // Our own request echoed back must not count: the origin time has
            // to be ours, and the answer must come from a server.
            if (mode != 4 || stratum == 0 || readU64(reply + 24) != t1ntp)
                continue;
            const qint64 t2 = fromNtp(readU64(reply + 32));
            const qint64 t3 = fromNtp(readU64(reply + 40));
            out.ok = true;
            // Averaging cancels the trip if both ways take equally long. With t1=1000, t2=1600,
            // t3=1610 and t4=1110 it is (600 + 500) / 2 = 550 ms.
            out.offsetMs = ((t2 - t1) + (t3 - t4)) / 2;
            out.serverTime = QDateTime::fromMSecsSinceEpoch(t4 + out.offsetMs, Qt::UTC);
            return out;
        }
    }
}

ClockSetter SetClockSetter(ClockSetter setter)
{
    QMutexLocker lock(&g_setterLock);
    ClockSetter previous = g_setter;
    g_setter = std::move(setter);
    return previous;
}

ClockSyncResult SyncClock(const QString &host, quint16 port, int timeoutMs)
{
    ClockSyncResult r;
    const QString h = host.trimmed();
    if (h.isEmpty()) {
        r.text = failed(QStringLiteral("没有设置时间服务器（TimeServerHost），电脑时间由系统的时间服务校准。"));
        return r;
    }
    try {
        const SntpAnswer a = QuerySntp(h, port, timeoutMs);
        if (!a.ok) {
            r.text = failed(a.error);
            return r;
        }
        // An offset of exactly 250 ms either way leaves the clock alone and still counts as
        // success.
        if (qAbs(a.offsetMs) > 250) {
            // Adds the offset to the time now, not to a.serverTime, which has aged since the
            // answer.
            const QString err = currentSetter()(QDateTime::currentDateTimeUtc().addMSecs(a.offsetMs));
            if (!err.isEmpty()) {
                r.text = failed(err);
                return r;
            }
        }
        r.ok = true;
        r.text = ClockSyncOkText;
    } catch (...) {
        LogCaughtException("clock synchronisation");
        r.text = ClockSyncFailedText;
    }
    return r;
}

// Passes on the text alone, so a failure shows only in its wording.
QString SyncClockBySntp()
{
    return SyncClock(RequestSession().TimeServerHost).text;
}
