#pragma once
// Requests of the connection, sign-in and password dialogs. Like every
// sender they never show anything, never write the error log and never
// throw; the dialogs decide what the user sees.
#include <QString>

class HttpClient;
class MemTable;

// --- connection ("AA_LinkSrv/")

// The port field: blanks around it allowed, decimal digits only, 1..65535.
// "+6071", "0x10", "6071abc" and "" are refused (false).
bool ParseServerPort(const QString &text, int *port);
// A host that may stand in an address: an IPv4/IPv6 literal or a DNS name
// (letters, digits, '-', '.'; labels of 1..63). Anything that could change
// the address's path, user or port (blanks, '/', '@', ':', '?', '#') is refused.
bool IsValidServerHost(const QString &host);
// ServerScheme() + "://" + host + ":" + port + "/LXSSrv/" + VersionText(ClientVersion) + "/TServerMethods1/".
// An IPv6 literal is put in brackets.
QString ComposeServerUrl(const QString &host, int port);
// "https" when config.ini [Other] ServerScheme says so (the certificate is
// then checked by the transport), else "http".
QString ServerScheme();

struct LinkAnswer {
    enum class Outcome {
        Accepted,
        Refused,    // a JSON answer that says no (linkstatus, srv_status "0", srv_pwd "0", no object)
        Failed,     // no answer, malformed answer, missing or non-numeric version
    };
    Outcome outcome = Outcome::Failed;
    QString errorText;          // why it failed (transport or reading), empty on refusal
    int versionsRead = 0;       // how many of the three numbers below were read, in order
    int srvVersion = 0;
    int srvSysDbVer = 0;
    int srvActDbVer = 0;
};
// Posts {"loginflag":"0","cltpwd":code} to baseUrl + "AA_LinkSrv/".
LinkAnswer SrvLinkSrv(HttpClient &client, const QString &baseUrl, const QString &code);

// --- sign-in lists ("AA_GetLoginData/")

// The search part of a list condition: " 1=1" for an empty text, else the
// LIKE clause of the list (0 account sets, 1 operators) with the text escaped.
QString LoginPickerSearch(int pickerKind, const QString &searchText);
// "a.useflag=0" / "a.loginflag_p=1" + " and " + search.
QString LoginPickerCondition(int pickerKind, const QString &search);
// Loads the list into `table` (closed first). Returns "ok" when a data set
// came, else the answer's "msg" or the default text of the list.
QString SrvGetLoginDataList(HttpClient &client, MemTable &table, int accountId, int opId, int pickerKind,
                            const QString &condition);

// --- sign-in and sign-out ("XT_LoginUser/")

struct LoginRequest {
    int accountId = 0;
    int loginMode = 1;    // 1 start-up, 2 change operator, 3 idle lock, 4 change account set
    int oldOpId = 0;
    int newOpId = 0;
    QString password;
};
struct LoginAnswer {
    bool answered = false;    // a usable answer arrived and was read whole
    int myresult = 0;
    bool msgRead = false;     // "msg" was read (the failure came after it)
    QString msg;
    bool hasSession = false;  // the session members were read (always for myresult <= 0)
    QString rightName;
    QString rightDetail;
    int leaveMin = 0;
    int departmentId = 0;
    QString departmentName;
    int printWayId = 0;
    QString printWayName;
    QString sessionToken;     // empty when the server issues none
    // An administrator reset the password to a one-time one: the operator
    // must choose a new one before going on ("pwdreset" 1).
    bool passwordReset = false;
    bool signedIn() const { return answered && myresult <= 1; }
};
// One sign-in. Reads nothing into the session: the caller commits the
// answer when signedIn(). A malformed answer gives answered false with the
// "msg" read so far (or empty).
LoginAnswer SrvXtLoginUser(HttpClient &client, const LoginRequest &request);

// Tells the server the session ends ("loginstatus" "-1"). Runs on the
// caller's thread; reports nothing.
void SrvSignOut(HttpClient &client);

// --- password ("XT_LoginPWD/")

// editflag 0: own password reset to empty, 1: an administrator resets
// targetOpId's password, 2: own password change. Returns the server's "msg"
// ("" = done) or the default failure text of the flag.
QString SrvLoginPwd(HttpClient &client, int editflag, const QString &oldpwd, const QString &newpwd,
                    int targetOpId);
