#pragma once
// How the client describes itself to the server ("loginclt", "loginmachine")
// and what it learns from the web site OfficialUrl: its public address and
// the address of a demonstration server or of an account's server.
//
// With OfficialUrl empty nothing is asked on the network: the lookups answer
// at once as a failed lookup would.
#include <QString>

// Body of a GET (3000 ms to connect, 10000 ms between pieces of the answer,
// redirects followed), decoded as UTF-8; empty on failure, which is written
// to the error log ("W_10001"). An address without an http or https host
// (an unset OfficialUrl) answers empty at once and logs nothing.
QString HttpGetText(const QString &url);

// The text after the first "ip:" of a lookup answer, trimmed; empty when the
// answer holds no "ip:".
QString IpFromAnswer(const QString &answer);

// The demonstration server's address from OfficialUrl + "/testip.html", or empty.
QString GetTestIp(int mode = 0);
// With WanLookupAccount empty, the caller's own public address
// (OfficialUrl + "/api/getmywanip.php"); else the address registered under
// that account (OfficialUrl + "/api/getwanip.php" with the account name as an
// encoded query value). "获取外网IP失败" when there is none.
QString GetWanIp(int mode = 0);
// Same for the given account (empty: the caller's own address).
QString GetWanIpOf(const QString &account);
inline const QString WanIpFailedText = QStringLiteral("获取外网IP失败");
// The address of the account lookup (for the connection dialog and tests).
QString WanLookupUrl(const QString &account);

// The machine's adapter fingerprint: MD5 of the first real adapter's address
// written "%02X-%02X-%02X-%02X-%02X-%02X", 32 upper-case hexadecimal digits;
// empty when the machine has no such adapter.
QString GetMacAddress();
QString AdapterFingerprint(const QByteArray &address);
QString GetHostNameText();
QString GetLocalIp();
// Local address + "[" + own public address + "]". Always the caller's own
// public address, never the account lookup: it describes this machine.
QString GetClientIp();
// The program's version "major.minor.release.build", the build at least four
// digits ("7.1.0.0003"); "()" when the program carries no version.
QString GetFileVersionText();
// The same of a version text ("7.1.0.3"); "()" when empty, "1.0.0.0" when
// not made of up to four numbers.
QString FileVersionText(const QString &version);
// "@" + host + "@" + adapter fingerprint + "@" + operating system + "@" +
// file version + "(Build" + ClientBuild + ")".
QString GetMachineInfo();
// Sets ClientIp (GetClientIp + ":" + SrvPort) and ClientMachine ("PC" +
// GetMachineInfo), after the build numbers matched.
void SetClientIdentity();

// Percent-encodes the UTF-8 bytes of a text for a URL path ("/" kept).
QString UrlPathEncode(const QString &text);
