#pragma once
// What the client tells the server about the machine it runs on.
#include <QByteArray>
#include <QString>

namespace MachineIdentity {

// The host name of this machine.
QString hostName();
// The first IPv4 address that the host name resolves to, dotted. Many
// systems map the host name to a loopback address; then the first IPv4
// address of an adapter that is up stands in, and the loopback address only
// when there is none. Empty when nothing is found.
QString localIpv4();
// The six bytes of the hardware address of the first real adapter: the
// first Ethernet or wireless adapter by system index with a non-zero address
// (whether up or not, so the value stays the same when a cable is pulled),
// else the first other non-loopback one; empty when none.
QByteArray firstAdapterAddress();
// Operating system name, version and kernel, as the platform describes itself.
QString osVersionText();

} // namespace MachineIdentity
