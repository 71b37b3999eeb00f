/*
 * Builds the texts by which the client identifies itself and looks up addresses on the web site.
 * The lookups share one path: HttpGetText fetches the body and IpFromAnswer cuts out the address.
 * The public address functions replace an empty result by WanIpFailedText, while GetTestIp hands
 * it on as it is. SetClientIdentity joins addresses, port and machine data into the session; with
 * OfficialUrl set it waits for a web request, so it can take seconds.
 */
#include "client_identity.h"

#include "error_log.h"
#include "globals.h"
#include "startup.h"
#include "platform/net/http_client.h"
#include "platform/os/machine_identity.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QUrl>
#include <QUrlQuery>

namespace {

// Text after "ip:" of the answer at `url`.
QString ipLookup(const QString &url)
{
    return IpFromAnswer(HttpGetText(url));
}

QString ownWanIp()
{
    if (RequestSession().OfficialUrl.isEmpty())
        return WanIpFailedText;
    const QString ip = ipLookup(RequestSession().OfficialUrl + QStringLiteral("/api/getmywanip.php"));
    return ip.isEmpty() ? WanIpFailedText : ip;
}

} // namespace

QString HttpGetText(const QString &url)
{
    const QUrl u(url);
    const QString scheme = u.scheme().toLower();
    if (!u.isValid() || u.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    HttpClient client;
    client.setConnectionTimeout(3000);
    client.setResponseTimeout(10000);
    client.setFollowRedirects(true);
    const HttpResult r = client.get(url);
    if (!r.ok) {
        WriteErrorLog(0, -1, -1, QString::fromLatin1(ErrorCodeWebGet),
                      r.errorText.isEmpty() ? QStringLiteral("GET %1 failed").arg(url) : r.errorText);
        return {};
    }
    // An error page is no answer.
    if (r.status < 200 || r.status > 299) {
        WriteErrorLog(0, -1, -1, QString::fromLatin1(ErrorCodeWebGet),
                      QStringLiteral("HTTP %1: %2").arg(r.status).arg(url));
        return {};
    }
    return QString::fromUtf8(r.body);
}

QString IpFromAnswer(const QString &answer)
{
    const int at = int(answer.indexOf(QLatin1String("ip:")));
    if (at < 0)
        return {};
    // Skips the three characters of "ip:" and keeps everything up to the end of the answer, so
    // "ip: abc" followed by a line break gives "abc".
    return answer.mid(at + 3).trimmed();
}

QString GetTestIp(int)
{
    if (RequestSession().OfficialUrl.isEmpty())
        return {};
    return ipLookup(RequestSession().OfficialUrl + QStringLiteral("/testip.html"));
}

QString WanLookupUrl(const QString &account)
{
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("type"), QStringLiteral("2"));
    q.addQueryItem(QStringLiteral("softid"), QString::number(RequestSession().SoftId));
    q.addQueryItem(QStringLiteral("version"), VersionText(RequestSession().ClientVersion));
    q.addQueryItem(QStringLiteral("accountname"), account);
    // QUrlQuery leaves "+" as it is, which form decoders read as a blank.
    QString query = q.query(QUrl::FullyEncoded);
    // Works on the encoded query, where a blank is already "%20", so each "+" still present is a
    // real plus sign: "a+b" is sent as "a%2Bb".
    query.replace(QLatin1Char('+'), QStringLiteral("%2B"));
    return RequestSession().OfficialUrl + QStringLiteral("/api/getwanip.php?") + query;
}

QString GetWanIp(int)
{
    return GetWanIpOf(RequestSession().WanLookupAccount);
}

QString GetWanIpOf(const QString &account)
{
    if (account.isEmpty())
        return ownWanIp();
    if (RequestSession().OfficialUrl.isEmpty())
        return WanIpFailedText;
    const QString ip = ipLookup(WanLookupUrl(account));
    return ip.isEmpty() ? WanIpFailedText : ip;
}

QString AdapterFingerprint(const QByteArray &address)
{
    // A shorter address gives no fingerprint; bytes after the sixth are ignored.
    if (address.size() < 6)
        return {};
    // The cast through quint8 matters where char is signed: the byte A0 would otherwise widen to
    // FFFFFFA0 and spoil the two-digit groups.
    const auto b = [&](int i) { return uint(quint8(address[i])); };
    const QString text = QString::asprintf("%02X-%02X-%02X-%02X-%02X-%02X", b(0), b(1), b(2), b(3), b(4), b(5));
    // The hash covers the formatted text and not the raw bytes, so a change of separator or letter
    // case above would give every machine a new fingerprint.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex()).toUpper();
}

QString GetMacAddress()
{
    return AdapterFingerprint(MachineIdentity::firstAdapterAddress());
}

QString GetHostNameText()
{
    return MachineIdentity::hostName();
}

QString GetLocalIp()
{
    return MachineIdentity::localIpv4();
}

QString GetClientIp()
{
    const QString local = GetLocalIp();
    const QString wan = ownWanIp();
    if (wan.isEmpty())
        return local;
    // After a failed lookup the brackets hold WanIpFailedText, so the shape "local[public]" stays
    // the same.
    return local + QLatin1Char('[') + wan + QLatin1Char(']');
}

QString FileVersionText(const QString &version)
{
    const QString v = version.trimmed();
    if (v.isEmpty())
        return QStringLiteral("()");
    const QStringList parts = v.split(QLatin1Char('.'));
    if (parts.size() > 4)
        return QStringLiteral("1.0.0.0");
    // Parts that are not given stay 0: "7.1" becomes "7.1.0.0000".
    int n[4] = {0, 0, 0, 0};
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        n[i] = parts[i].toInt(&ok);
        // One bad part rejects the whole version. "7..1" fails too, because split keeps the empty
        // part and toInt refuses it.
        if (!ok || n[i] < 0 || n[i] > 65535)
            return QStringLiteral("1.0.0.0");
    }
    // The width of 4 pads but never cuts: build 3 becomes "0003" and build 12345 stays whole.
    return QStringLiteral("%1.%2.%3.%4").arg(n[0]).arg(n[1]).arg(n[2]).arg(n[3], 4, 10, QLatin1Char('0'));
}

QString GetFileVersionText()
{
    return FileVersionText(QCoreApplication::applicationVersion());
}

QString GetMachineInfo()
{
    return QLatin1Char('@') + GetHostNameText() + QLatin1Char('@') + GetMacAddress() + QLatin1Char('@')
           + MachineIdentity::osVersionText() + QLatin1Char('@') + GetFileVersionText() + QStringLiteral("(Build")
           + QString::number(RequestSession().ClientBuild) + QLatin1Char(')');
}

void SetClientIdentity()
{
    // The port follows the closing bracket, as in "local[public]:port". This line carries the web
    // lookup; the machine text below comes from local calls and session values.
    EditSession().ClientIp = GetClientIp() + QLatin1Char(':') + QString::number(RequestSession().SrvPort);
    EditSession().ClientMachine = QStringLiteral("PC") + GetMachineInfo();
}

QString UrlPathEncode(const QString &text)
{
    // Meant for a path and not a whole address, since the ":" after a scheme would be encoded too.
    // "a b/c" becomes "a%20b/c".
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "/"));
}
