// Re-login commands of the main window (server, operator, lock, account
// set), the idle lock and the small tool commands.
#include "shell/main_window.h"

#include "core/globals.h"
#include "core/messages.h"
#include "core/startup.h"
#include "platform/os/shell_open.h"
#include "shell/change_password_dialog.h"
#include "shell/conn_config_dialog.h"
#include "shell/idle_monitor.h"
#include "shell/lock_curtain.h"
#include "shell/login_dialog.h"
#include "shell/login_senders.h"

#include <QFileInfo>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTimer>
#include <optional>

namespace {

const QString kCloseOthersText = QStringLiteral("请先关闭除【导航窗口】外的所有子窗口！");

// The connection values that a connection dialog may replace.
struct ConnectionValues {
    QString srvUrl;
    int srvFlag, srvPort, srvVersion, srvSysDbVer, srvActDbVer;
    QString srvHost, srvCode;
    bool connectOk;

    static ConnectionValues current()
    {
        return {Session().SrvUrl,      Session().SrvFlag, Session().SrvPort, Session().SrvVersion, Session().SrvSysDbVer,
                Session().SrvActDbVer, Session().SrvHost, Session().SrvCode, Session().ConnectOk};
    }
    void restore() const
    {
        EditSession().SrvUrl = srvUrl;
        EditSession().SrvFlag = srvFlag;
        EditSession().SrvPort = srvPort;
        EditSession().SrvVersion = srvVersion;
        EditSession().SrvSysDbVer = srvSysDbVer;
        EditSession().SrvActDbVer = srvActDbVer;
        EditSession().SrvHost = srvHost;
        EditSession().SrvCode = srvCode;
        EditSession().ConnectOk = connectOk;
    }
};

} // namespace

void TFrm_Main::installDefaultDialogs()
{
    RunLoginDialog = [this](int mode) {
        // Owned by the main window: it stays above it and goes with it.
        TFrm_Clt_LoginUser dlg(this);
        dlg.LoginMode = mode;
        dlg.exec();
        LoginOutcome o;
        o.signedIn = Session().LoginOk;
        o.exitRequested = dlg.ExitRequested;
        return o;
    };
    RunConCfgDialog = [this] {
        TFrm_Clt_ConCfg dlg(this);
        dlg.ConfigMode = 1;
        dlg.exec();
    };
    RunChangePasswordDialog = [this] {
        TFrm_Clt_UserChangePWD dlg(this);
        dlg.exec();
    };
}

void TFrm_Main::runRelogin(int loginMode)
{
    if (m_reloginRunning || m_exiting)
        return;
    m_reloginRunning = true;
    LockTM->stop();
    // Locked: nothing of the session stays readable behind the dialog.
    std::optional<LockCurtain> curtain;
    if (loginMode == 3)
        curtain.emplace();
    LoginOutcome outcome;
    while (true) {
        outcome = RunLoginDialog ? RunLoginDialog(loginMode) : LoginOutcome{};
        if (outcome.signedIn || outcome.exitRequested || !RunLoginDialog)
            break;
        // Locked, or signed out of the account set: there is no way back
        // without a sign-in or the end of the program.
        if (loginMode != 3 && loginMode != 4)
            break;
    }
    m_reloginRunning = false;
    curtain.reset();
    if (outcome.signedIn) {
        ReloginFlag = 1;
        StartSession();
    } else if (outcome.exitRequested) {
        ExitSystem();
    } else if (loginMode == 2) {
        // The previous operator stays signed in, and so does his idle lock.
        LockTM->start();
    }
}

void TFrm_Main::B_S_ConCfgClick()
{
    if (otherDocumentsOpen()) {
        ShowMsg(kCloseOthersText);
        return;
    }
    if (!AskYesNo(QStringLiteral("是否确定更改服务器配置？更换前将自动关闭当前账套！"), this))
        return;
    LockTM->stop();
    SrvSignOut(NHP_User);
    const ConnectionValues before = ConnectionValues::current();
    EditSession().ConnectOk = false;
    if (RunConCfgDialog)
        RunConCfgDialog();
    if (!Session().ConnectOk) {
        before.restore(); // left without connecting: the earlier server stays
    } else if (!CheckServerBuild()) {
        // The new server runs another build: stay with the earlier one.
        before.restore();
    }
    runRelogin(4);
}

void TFrm_Main::B_S_ChangeOPClick()
{
    if (otherDocumentsOpen()) {
        ShowMsg(kCloseOthersText);
        return;
    }
    LockTM->stop();
    runRelogin(2);
}

void TFrm_Main::B_S_LockClick()
{
    if (m_reloginRunning || m_exiting)
        return;
    LockTM->stop();
    runRelogin(3);
}

void TFrm_Main::B_S_ChangeActClick()
{
    if (otherDocumentsOpen()) {
        ShowMsg(kCloseOthersText);
        return;
    }
    if (!AskYesNo(QStringLiteral("是否确定更换账套？更换前将自动关闭当前账套！"), this))
        return;
    LockTM->stop();
    SrvSignOut(NHP_User);
    runRelogin(4);
}

void TFrm_Main::B_S_EditMyPWDClick()
{
    if (RunChangePasswordDialog)
        RunChangePasswordDialog();
}

void TFrm_Main::LockTMTimer()
{
    if (m_reloginRunning || m_exiting || m_sessionRunning)
        return;
    if (IdleLockDue(Session().IdleLockMinutes, IdleMonitor::instance().idleSeconds()))
        B_S_LockClick();
}

void TFrm_Main::B_T_AzmlClick()
{
    if (!OpenLocalFile(Session().AppPath))
        ShowErrorMsg(QStringLiteral("无法打开安装目录：") + Session().AppPath);
}

void TFrm_Main::B_T_JsqClick()
{
    // System tools by full path only.
    static const char *const candidates[] = {"/usr/bin/gnome-calculator", "/usr/bin/kcalc", "/usr/bin/mate-calc",
                                             "/usr/bin/galculator", "/usr/bin/qalculate-gtk", "/usr/bin/xcalc"};
    for (const char *c : candidates) {
        const QString path = QString::fromLatin1(c);
        if (QFileInfo(path).isExecutable()) {
            if (!QProcess::startDetached(path, {}))
                ShowErrorMsg(QStringLiteral("无法启动计算器！"));
            return;
        }
    }
    ShowWarningMsg(QStringLiteral("本机没有安装计算器程序！"));
}

void TFrm_Main::B_M_ZswjClick()
{
    OpenHelpFile();
}

void TFrm_Main::B_M_URLClick()
{
    const QString url = Session().OfficialUrl.trimmed();
    if (url.isEmpty()) {
        ShowWarningMsg(QStringLiteral("没有设置官方网站地址！"));
        return;
    }
    if (!OpenWebAddress(url))
        ShowErrorMsg(QStringLiteral("无法打开官方网站：") + url);
}
