/*
 * Collects the facts that tell this computer apart from others, through Qt's host, network and
 * system queries. The functions share no state and ask the system afresh on each call. Both
 * adapter searches sort by interface index first, so their answer depends on the index and not on
 * the order in which the system lists the adapters. QHostInfo::fromName waits for the name lookup,
 * so localIpv4 can block its caller.
 */
#include "machine_identity.h"

#include <QHostInfo>
#include <QNetworkInterface>
#include <QSysInfo>

#include <algorithm>

namespace MachineIdentity {

QString hostName()
{
    return QHostInfo::localHostName();
}

QString localIpv4()
{
    const QHostInfo info = QHostInfo::fromName(hostName());
    QString loopback;
    for (const QHostAddress &a : info.addresses()) {
        if (a.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        if (!a.isLoopback())
            return a.toString();
        // Only the first loopback address is remembered; the loop goes on because a later entry
        // may be a real address.
        if (loopback.isEmpty())
            loopback = a.toString();
    }
    auto ifaces = QNetworkInterface::allInterfaces();
    std::sort(ifaces.begin(), ifaces.end(),
              [](const QNetworkInterface &a, const QNetworkInterface &b) { return a.index() < b.index(); });
    for (const QNetworkInterface &i : ifaces) {
        if (!(i.flags() & QNetworkInterface::IsUp) || (i.flags() & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &e : i.addressEntries()) {
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol && !e.ip().isLoopback())
                return e.ip().toString();
        }
    }
    return loopback;
}

QByteArray firstAdapterAddress()
{
    auto ifaces = QNetworkInterface::allInterfaces();
    std::sort(ifaces.begin(), ifaces.end(),
              [](const QNetworkInterface &a, const QNetworkInterface &b) { return a.index() < b.index(); });
    auto bytesOf = [](const QNetworkInterface &i) -> QByteArray {
        const QString hw = i.hardwareAddress();
        // An Ethernet-style address such as 00:1A:2B:3C:4D:5E splits into six parts. An empty
        // string gives one part and longer address kinds give more, so both are refused.
        const QStringList parts = hw.split(QLatin1Char(':'));
        if (parts.size() != 6)
            return {};
        QByteArray b;
        for (const QString &p : parts) {
            bool ok = false;
            const int v = p.toInt(&ok, 16);
            if (!ok || v < 0 || v > 255)
                return {};
            b.append(char(v));
        }
        // An adapter that reports only zeros counts as having no address, which lets the search
        // move on.
        if (b == QByteArray(6, '\0'))
            return {};
        return b;
    };
    for (const QNetworkInterface &i : ifaces) {
        if (i.type() != QNetworkInterface::Ethernet && i.type() != QNetworkInterface::Wifi)
            continue;
        const QByteArray b = bytesOf(i);
        if (!b.isEmpty())
            return b;
    }
    // Second choice: adapters of other types, such as bridges, are considered only after no
    // Ethernet or wireless one gave a usable address.
    for (const QNetworkInterface &i : ifaces) {
        if (i.flags() & QNetworkInterface::IsLoopBack)
            continue;
        const QByteArray b = bytesOf(i);
        if (!b.isEmpty())
            return b;
    }
    return {};
}

QString osVersionText()
{
    return QSysInfo::prettyProductName() + QStringLiteral(" (") + QSysInfo::kernelType() + QLatin1Char(' ')
        + QSysInfo::kernelVersion() + QLatin1Char(')');
}

} // namespace MachineIdentity
