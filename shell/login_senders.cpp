/*
 * Turns what the connection, sign-in and password dialogs collect into JSON posts, and the replies
 * into plain answers. For a connection, the host and port checks come first, ComposeServerUrl then
 * builds the base address, and SrvLinkSrv posts to it. The later requests go through PostToServer
 * and take identity values such as the login GUID or the current operator from RequestSession(). A
 * failure during an exchange comes back as a failed answer or a default text, while SrvSignOut
 * drops it. The live session is changed in one place, where SrvSignOut clears the token.
 */
#include "login_senders.h"

#include "platform/concurrency/worker_thread.h"

#include "core/config_ini.h"
#include "core/error_log.h"
#include "core/globals.h"
#include "core/json_helpers.h"
#include "core/messages.h"
#include "core/server_request.h"
#include "core/sql_text.h"
#include "core/startup.h"
#include "platform/data/memtable.h"
#include "platform/net/http_client.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QRegularExpression>

#include <exception>

namespace {

const QString kLoadAccountsFailed = QStringLiteral("加载账套失败！");
const QString kLoadOperatorsFailed = QStringLiteral("登陆账套失败！");
const QString kResetFailed = QStringLiteral("重置密码失败！");
const QString kChangeFailed = QStringLiteral("修改密码失败！");

// The session members of a sign-in answer, all or nothing.
bool readSession(const ServerReply &reply, LoginAnswer &answer)
{
    // Gathered in a local copy first: an answer that lacks only printwayname, the last member
    // read, leaves the caller's fields as they were. The flag ok is reused, so it must be tested
    // after each read, before the next one overwrites it.
    LoginAnswer read;
    bool ok = false;
    read.rightName = LangText(reply.text(u"rightname", &ok));
    if (!ok)
        return false;
    read.rightDetail = reply.text(u"rightdetail", &ok);
    if (!ok)
        return false;
    read.leaveMin = reply.intValue(u"leavemin", &ok);
    if (!ok)
        return false;
    read.departmentId = reply.intValue(u"departmentid", &ok);
    if (!ok)
        return false;
    read.departmentName = reply.text(u"departmentname", &ok);
    if (!ok)
        return false;
    read.printWayId = reply.intValue(u"printwayid", &ok);
    if (!ok)
        return false;
    read.printWayName = reply.text(u"printwayname", &ok);
    if (!ok)
        return false;
    // Copied member by member because answer already holds myresult, msg and the token, which
    // assigning the whole struct would wipe.
    answer.rightName = read.rightName;
    answer.rightDetail = read.rightDetail;
    answer.leaveMin = read.leaveMin;
    answer.departmentId = read.departmentId;
    answer.departmentName = read.departmentName;
    answer.printWayId = read.printWayId;
    answer.printWayName = read.printWayName;
    return true;
}

} // namespace

// Writes *port only on success; port may be null when just the check is wanted. " 06071 " is
// trimmed, loses its leading zero and gives 6071.
bool ParseServerPort(const QString &text, int *port)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // Compared with the ASCII digits because QChar::isDigit would also let digits of other scripts
    // through.
    for (const QChar c : t) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    // Zeros go before the length test, so "0006071" still passes. The last digit is kept: "000"
    // becomes "0" and fails the range test below.
    while (t.size() > 1 && t.startsWith(QLatin1Char('0')))
        t.remove(0, 1);
    // At most five digits means at most 99999, so toInt cannot overflow.
    if (t.size() > 5)
        return false;
    const int value = t.toInt();
    if (value < 1 || value > 65535)
        return false;
    if (port)
        *port = value;
    return true;
}

bool IsValidServerHost(const QString &host)
{
    // 253 characters is the longest a DNS name can be in text form.
    if (host.isEmpty() || host.size() > 253)
        return false;
    // Literals are tried first, since the colons of an IPv6 address would fail the label pattern
    // below.
    QHostAddress address;
    if (address.setAddress(host))
        return true;
    // A DNS name: labels of letters, digits and inner hyphens.
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    // One closing dot, the DNS root, is allowed: "server." is checked as "server". "server.."
    // keeps an empty label and is refused, as is "." alone.
    QString name = host;
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    const QStringList labels = name.split(QLatin1Char('.'));
    for (const QString &l : labels) {
        if (!label.match(l).hasMatch())
            return false;
    }
    return true;
}

QString ServerScheme()
{
    // Blanks and letter case do not matter, so " HTTPS" counts as https. Any other value falls
    // back to http.
    const QString scheme = ReadConfigText(QStringLiteral("Other"), QStringLiteral("ServerScheme")).trimmed();
    return scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? QStringLiteral("https")
                                                                            : QStringLiteral("http");
}

QString ComposeServerUrl(const QString &host, int port)
{
    // Without brackets the port would run into the address: "::1" with port 8080 would read
    // "::1:8080" instead of "[::1]:8080".
    QString h = host;
    QHostAddress address;
    if (address.setAddress(host) && address.protocol() == QAbstractSocket::IPv6Protocol)
        h = QLatin1Char('[') + host + QLatin1Char(']');
    // The address must end in a slash, because SrvLinkSrv appends "AA_LinkSrv/" to it directly.
    return ServerScheme() + QStringLiteral("://") + h + QLatin1Char(':') + QString::number(port) + QStringLiteral("/LXSSrv/")
           + VersionText(RequestSession().ClientVersion) + QStringLiteral("/TServerMethods1/");
}

LinkAnswer SrvLinkSrv(HttpClient &client, const QString &baseUrl, const QString &code)
{
    // The outcome starts as Failed, so each early return below that sets only errorText already
    // reports a failure.
    LinkAnswer answer;
    try {
        JsonRequest req;
        JsonAddText(req, QStringLiteral("loginflag"), QStringLiteral("0"));
        req.addString(QStringLiteral("cltpwd"), code);
        HttpResult res = client.post(baseUrl + QStringLiteral("AA_LinkSrv/"), req.toJson());
        if (!res.ok) {
            answer.errorText = res.errorText;
            return answer;
        }
        ServerReply reply = ServerReply::parse(res.body);
        if (!reply.isValid()) {
            // No JSON at all, or JSON that is no object: the server said no.
            // An object of another shape is a malformed answer.
            QJsonParseError perr;
            // The body is parsed a second time to tell a refusal from a damaged answer. Plain text
            // or "[]" gives Refused with an empty errorText; an object that ServerReply rejects
            // stays Failed and carries its error.
            const QJsonDocument doc = QJsonDocument::fromJson(res.body, &perr);
            if (perr.error != QJsonParseError::NoError || !doc.isObject()) {
                answer.outcome = LinkAnswer::Outcome::Refused;
                return answer;
            }
            answer.errorText = reply.errorText();
            return answer;
        }
        // Read here but judged only after the three versions, so an answer that says no and also
        // lacks a version counts as Failed, not Refused.
        const QString linkstatus = reply.text(u"linkstatus");
        bool ok = false;
        answer.srvVersion = reply.intValue(u"srv_version", &ok);
        if (!ok) {
            answer.errorText = QStringLiteral("srv_version is missing or not a number");
            return answer;
        }
        // Raised after each good read, so the caller can tell real numbers from unread ones: when
        // only srv_act_dbver is missing, the count stays at 2.
        answer.versionsRead = 1;
        answer.srvSysDbVer = reply.intValue(u"srv_sys_dbver", &ok);
        if (!ok) {
            answer.errorText = QStringLiteral("srv_sys_dbver is missing or not a number");
            return answer;
        }
        answer.versionsRead = 2;
        answer.srvActDbVer = reply.intValue(u"srv_act_dbver", &ok);
        if (!ok) {
            answer.errorText = QStringLiteral("srv_act_dbver is missing or not a number");
            return answer;
        }
        answer.versionsRead = 3;
        // linkstatus must be exactly "ok", whereas the other two refuse only on the text "0". A
        // refusal from here still carries all three version numbers.
        if (linkstatus != QLatin1String("ok") || reply.text(u"srv_status") == QLatin1String("0")
            || reply.text(u"srv_pwd") == QLatin1String("0")) {
            answer.outcome = LinkAnswer::Outcome::Refused;
            return answer;
        }
        answer.outcome = LinkAnswer::Outcome::Accepted;
    } catch (const std::exception &e) {
        answer.outcome = LinkAnswer::Outcome::Failed;
        answer.errorText = QString::fromLocal8Bit(e.what());
    } catch (...) {
        LogCaughtException("SrvLinkSrv");
        answer.outcome = LinkAnswer::Outcome::Failed;
        answer.errorText = QStringLiteral("connection failed");
    }
    return answer;
}

QString LoginPickerSearch(int pickerKind, const QString &searchText)
{
    if (searchText.isEmpty())
        return QStringLiteral(" 1=1");
    // Only the user's text goes through SqlLike; the outer percent signs stay wildcards, so the
    // text matches anywhere in the column.
    const QString k = QStringLiteral("'%") + SqlLike(searchText) + QStringLiteral("%'");
    if (pickerKind == 0)
        return QStringLiteral(" a.accountname like ") + k;
    // The outer brackets hold the or-terms together once LoginPickerCondition puts
    // "a.loginflag_p=1 and" in front. Without them "and" would bind tighter, and a match on b.name
    // alone would list operators whose flag is not 1.
    return QStringLiteral(" (a.tablecode like ") + k + QStringLiteral(" or ") + QStringLiteral(" (a.name like ") + k
        + QStringLiteral(" or a.namecode like ") + k + QStringLiteral(") or") + QStringLiteral(" b.name like ") + k
        + QLatin1Char(')');
}

QString LoginPickerCondition(int pickerKind, const QString &search)
{
    QString condition = pickerKind == 0 ? QStringLiteral("a.useflag=0") : QStringLiteral("a.loginflag_p=1");
    if (!search.isEmpty())
        condition += QStringLiteral(" and ") + search;
    return condition;
}

QString SrvGetLoginDataList(HttpClient &client, MemTable &table, int accountId, int opId, int pickerKind,
                            const QString &condition)
{
    const QString failed = LangText(pickerKind == 0 ? kLoadAccountsFailed : kLoadOperatorsFailed);
    try {
        // Closed before the request, so a failed post cannot leave the previous list on show.
        table.close();
        JsonRequest req;
        JsonAddText(req, QStringLiteral("loginflag"), QStringLiteral("0"));
        req.addInt(QStringLiteral("accountid"), accountId);
        req.addInt(QStringLiteral("opid"), opId);
        req.addInt(QStringLiteral("loadflag"), pickerKind);
        req.addString(QStringLiteral("condition"), condition);
        ServerReply reply = PostToServer(client, QStringLiteral("AA_GetLoginData/"), req);
        if (!reply.isValid() || !reply.has(u"datacontent"))
            return failed;
        // The table stays closed on this path, so the caller must expect "ok" without an open data
        // set.
        if (reply.utf8(u"datacontent").empty())
            return QStringLiteral("ok"); // an empty list is no failure
        if (!DecodeDataContent(reply, table))
            return failed;
        bool found = false;
        // The rows are already decoded here, so a message other than "ok" can come back together
        // with a filled table. An answer without msg counts as failed even though its rows were
        // read.
        const QString msg = reply.text(u"msg", &found);
        if (!found)
            return failed;
        return LangText(msg);
    } catch (...) {
        LogCaughtException("SrvGetLoginDataList");
        // The exception may have come halfway through decoding, so the table is closed again.
        // Closing can throw too, and that must not leave the sender.
        try {
            table.close();
        } catch (...) {
            LogCaughtException("SrvGetLoginDataList, closing the table");
        }
        return failed;
    }
}

LoginAnswer SrvXtLoginUser(HttpClient &client, const LoginRequest &request)
{
    LoginAnswer answer;
    try {
        JsonRequest req;
        JsonAddText(req, QStringLiteral("loginflag"), QStringLiteral("0"));
        req.addInt(QStringLiteral("accountid"), request.accountId);
        req.addString(QStringLiteral("loginguid"), RequestSession().LoginGuid);
        // Changing the account set goes out with the same value as a start-up sign-in, 1, but as a
        // string; the other modes are sent as numbers.
        if (request.loginMode == 4)
            req.addString(QStringLiteral("loginstatus"), QStringLiteral("1"));
        else
            req.addInt(QStringLiteral("loginstatus"), request.loginMode);
        req.addInt(QStringLiteral("oldopid"), request.oldOpId);
        req.addInt(QStringLiteral("newopid"), request.newOpId);
        req.addString(QStringLiteral("pwd"), request.password);
        req.addString(QStringLiteral("loginclt"), RequestSession().ClientIp);
        req.addString(QStringLiteral("loginmachine"), RequestSession().ClientMachine);
        ServerReply reply = PostToServer(client, QStringLiteral("XT_LoginUser/"), req);
        if (!reply.isValid())
            return answer;
        bool ok = false;
        // Each early return from here on leaves answered false. myresult keeps what was read, so
        // it means nothing until answered is checked.
        answer.myresult = reply.intValue(u"myresult", &ok);
        if (!ok)
            return answer;
        answer.msg = LangText(reply.text(u"msg", &ok));
        if (!ok)
            return answer;
        answer.msgRead = true;
        // The token and pwdreset are read without a found flag: a server that sends neither can
        // still sign the operator in.
        answer.sessionToken = reply.text(u"sessiontoken").trimmed();
        answer.passwordReset = reply.intValue(u"pwdreset") == 1;
        // With myresult 1 missing session members are tolerated and only hasSession turns false.
        // From 2 upwards they are not read at all; the answer counts as answered, but signedIn()
        // is false.
        if (answer.myresult >= 1) {
            // "1" signs in without session data; the members may still come.
            if (answer.myresult == 1)
                answer.hasSession = readSession(reply, answer);
            answer.answered = true;
            return answer;
        }
        // At 0 or below the session members are required. If one is missing, answered stays false
        // while msg and msgRead keep what was read.
        answer.hasSession = readSession(reply, answer);
        answer.answered = answer.hasSession;
    } catch (...) {
        LogCaughtException("SrvXtLoginUser");
        // The throw may come after some members were filled, so both flags are put back and
        // signedIn() cannot be true on half an answer.
        answer.answered = false;
        answer.hasSession = false;
    }
    return answer;
}

void SrvSignOut(HttpClient &client)
{
    // The reply is ignored and an exception only logged, so on the GUI thread the token below is
    // cleared even when the server could not be reached.
    try {
        JsonRequest req;
        JsonAddText(req, QStringLiteral("loginflag"), QStringLiteral("0"));
        req.addInt(QStringLiteral("accountid"), RequestSession().AccountId);
        req.addString(QStringLiteral("loginguid"), RequestSession().LoginGuid);
        req.addString(QStringLiteral("loginstatus"), QStringLiteral("-1"));
        req.addInt(QStringLiteral("oldopid"), RequestSession().OpId);
        req.addInt(QStringLiteral("newopid"), RequestSession().OpId);
        req.addString(QStringLiteral("pwd"), QString());
        req.addString(QStringLiteral("loginclt"), RequestSession().ClientIp);
        req.addString(QStringLiteral("loginmachine"), RequestSession().ClientMachine);
        (void)PostToServer(client, QStringLiteral("XT_LoginUser/"), req);
    } catch (...) {
        LogCaughtException("SrvSignOut");
    }
    // Signing out at exit runs on a worker; the live session belongs to the GUI thread.
    if (concurrency::isMainThread())
        EditSession().SessionToken.clear();
}

QString SrvLoginPwd(HttpClient &client, int editflag, const QString &oldpwd, const QString &newpwd,
                    int targetOpId)
{
    // The failure text is the starting value and only a msg from the server replaces it, so an
    // invalid reply or an exception needs no handling of its own. Flags 0 and 1 share the reset
    // text; any other flag gets the change text.
    QString result = LangText(editflag == 0 || editflag == 1 ? kResetFailed : kChangeFailed);
    try {
        JsonRequest req;
        JsonAddText(req, QStringLiteral("loginflag"), QStringLiteral("0"));
        req.addInt(QStringLiteral("accountid"), RequestSession().AccountId);
        req.addInt(QStringLiteral("editflag"), editflag);
        req.addString(QStringLiteral("oldpwd"), oldpwd);
        req.addString(QStringLiteral("newpwd"), newpwd);
        // oldopid is the operator who asks, newopid the one whose password is set; they differ
        // when an administrator resets another operator's password.
        req.addInt(QStringLiteral("oldopid"), RequestSession().OpId);
        req.addInt(QStringLiteral("newopid"), targetOpId);
        req.addString(QStringLiteral("op"), RequestSession().OpName);
        ServerReply reply = PostToServer(client, QStringLiteral("XT_LoginPWD/"), req);
        bool found = false;
        // The test is on found, not on the text, because an empty msg means done and must replace
        // the failure text.
        const QString msg = reply.isValid() ? reply.text(u"msg", &found) : QString();
        if (found)
            result = LangText(msg);
    } catch (...) {
        LogCaughtException("SrvLoginPwd");
    }
    return result;
}
