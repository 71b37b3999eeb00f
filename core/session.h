#pragma once
// The session: connection, sign-in and start-up values of this client, one
// value owned by the GUI thread.
//
//   read:   Session().OpId                 GUI thread only
//   write:  EditSession().OpId = id       GUI thread only (start-up, the
//                                          connection and sign-in dialogs,
//                                          settings dialogs)
//   worker: a copy taken on the GUI thread before the worker starts; RunWorker
//           takes one for its job (WorkerContext::session()), and the
//           senders read it through RequestSession().
//
// A read or write of the live session off the GUI thread is a fault (the
// values are rewritten at sign-in while the worker runs): it is counted,
// logged, and ends the process when the check is set to fatal (the tests run
// so: CLIENT_SESSION_CHECK=fatal).
#include "platform/concurrency/worker_thread.h"

#include <QColor>
#include <QString>

#include <atomic>
#include <functional>

struct SessionValues {
    // --- set at start-up
    int SrvActDbVer = 25;
    int ClientBuild = 2023111401;
    int SoftId = 7;
    double ClientVersion = 7.1;
    int SrvFlag = 0;
    QString SrvHost = QStringLiteral("127.0.0.1");
    int SrvPort = 6071;
    QString SrvCode;
    bool ConnectOk = false;
    bool LoginOk = false;
    bool ConCfgAtStartup = true;
    bool LoginAtStartup = true;
    QColor HighlightColor1 = QColor(255, 140, 26);
    QColor HighlightColor2 = QColor(255, 53, 154);
    QString ProductTitle;
    QString AppPath;
    QString LoginGuid;
    // Issued by the server at sign-in and sent with every request to it, so the
    // server knows the operator from the session rather than from "opid". Never
    // logged or stored.
    QString SessionToken;
    QString ClientIp;
    QString ClientMachine;

    // --- set by InitGlobals
    QString WaitLoadingText;
    QString WaitSavingText;
    QString WaitDeletingText;
    QString WaitGridCfgText;
    QString NoDataText;
    QString OwnershipCaption;
    QString OwnershipNotice;
    QString OfficialUrl;
    QString PoolConCfgName;
    QString PoolGridCfgName;
    QString PoolPrintCfgName;
    QString WaitConnectText;
    QString WaitExitText;

    // --- connection (handshake)
    QString SrvUrl;
    int SrvVersion = 0;
    int SrvSysDbVer = 0;
    QString WanLookupAccount;

    // --- signed-in account set and operator
    int AccountId = 0;
    QString AccountName;
    int OpId = 0;
    QString OpName;
    QString OpRightName;
    QString OpRightDetail;
    int OpDepartmentId = 0;
    QString OpDepartmentName;
    int OpPrintWayId = 0;
    QString OpPrintWayName;
    int IdleLockMinutes = 0;

    // --- online update
    int UpgradeCancelled = 1;
    int UpdateVersionNo = 42;
    QString UpgraderPath;
    QString UpdateInfoUrl;
    QString UpdateExeUrl;
    QString UpdateVersion;
    QString UpdateTitle;
    QString UpdateContent;
    int UpdateMode = 0;

    // --- main window and statistics kinds
    int MainClientWidth = 0;
    int MainClientHeight = 0;
    int PactTJ2Kind = 0;
    int PactTJ3Kind = 0;
    int PactTJ4Kind = 0;
    int PactTJ5Kind = 0;
    int PactTJ6Kind = 0;
    int PactTJ8Kind = 0;

    // --- user's company (settings, for reports and shipment texts)
    QString UserCompanyName;
    QString UserCompanyTel;
    QString UserCompanyFax;
    QString UserCompanyAddress;
    QString UserCompanyZip;

    // --- printing
    int PrintTbId = 0;

    // --- settings of config.ini section "Other" with no built-in value
    // (InitGlobals reads them with OfficialUrl, OwnershipCaption,
    // OwnershipNotice and the user's company details); empty when not set
    QString TimeServerHost;
    QString LocalDbPassword;
    QString ContactPhone;
    QString ContactQQ;
    QString UpdatePublicKey; // Ed25519 key of the updater's publisher, Base64 or hex

    // --- title of the application: ProductTitle + version; names the single-instance lock
    QString ApplicationTitle;
};

enum class SessionCheck {
    Count, // count and log (the program's default)
    Fatal, // count, log and end the process (CLIENT_SESSION_CHECK=fatal)
};

namespace session_detail {

inline SessionValues g_session;
inline std::atomic<int> g_offThreadAccesses{0};
inline std::atomic<int> g_check{-1}; // SessionCheck; -1 until read from the environment
inline thread_local const SessionValues *t_copy = nullptr;

inline SessionCheck check()
{
    int c = g_check.load(std::memory_order_relaxed);
    if (c < 0) {
        c = int(qEnvironmentVariable("CLIENT_SESSION_CHECK") == QLatin1String("fatal") ? SessionCheck::Fatal
                                                                                       : SessionCheck::Count);
        g_check.store(c, std::memory_order_relaxed);
    }
    return SessionCheck(c);
}

// Counts and reports an access of the live session off the GUI thread.
inline void checkThread(const char *what)
{
    if (concurrency::isMainThread())
        return;
    g_offThreadAccesses.fetch_add(1, std::memory_order_relaxed);
    if (check() == SessionCheck::Fatal)
        qFatal("session %s off the GUI thread: copy the session before the worker starts", what);
    qWarning("session %s off the GUI thread: copy the session before the worker starts", what);
}

} // namespace session_detail

// The session, for reading on the GUI thread.
inline const SessionValues &Session()
{
    session_detail::checkThread("read");
    return session_detail::g_session;
}

// The session, for changing on the GUI thread.
inline SessionValues &EditSession()
{
    session_detail::checkThread("write");
    return session_detail::g_session;
}

// What the senders read: the live session on the GUI thread, the worker's own
// copy on a worker that has one (SessionCopyScope), else the live session,
// counted as an access off the GUI thread.
inline const SessionValues &RequestSession()
{
    if (session_detail::t_copy && !concurrency::isMainThread())
        return *session_detail::t_copy;
    return Session();
}

// Accesses of the live session off the GUI thread since the process began.
inline int SessionOffThreadAccesses()
{
    return session_detail::g_offThreadAccesses.load(std::memory_order_relaxed);
}

inline void SetSessionCheck(SessionCheck check)
{
    session_detail::g_check.store(int(check), std::memory_order_relaxed);
}

inline SessionCheck CurrentSessionCheck()
{
    return session_detail::check();
}

// Makes `copy` the session that RequestSession() gives on this thread while
// the scope lasts. The copy must outlive the scope.
class SessionCopyScope {
public:
    explicit SessionCopyScope(const SessionValues &copy) : m_previous(session_detail::t_copy) { session_detail::t_copy = &copy; }
    ~SessionCopyScope() { session_detail::t_copy = m_previous; }
    SessionCopyScope(const SessionCopyScope &) = delete;
    SessionCopyScope &operator=(const SessionCopyScope &) = delete;

private:
    const SessionValues *m_previous;
};

// fn with a copy of the session taken now (on the GUI thread; on a worker, of
// the worker's own copy), installed for the senders while fn runs on whatever
// thread runs it.
inline std::function<void()> WithSessionCopy(std::function<void()> fn)
{
    return [copy = RequestSession(), fn = std::move(fn)] {
        SessionCopyScope scope(copy);
        if (fn)
            fn();
    };
}
