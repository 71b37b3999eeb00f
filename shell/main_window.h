#pragma once
// The main window: a multiple-document frame with the ribbon on top, the
// document tabs along the bottom of the document area and a five-panel
// status bar. It runs the session start after every sign-in, opens the
// windows of the ribbon commands, locks itself when the operator is idle
// and ends the program in order.
#include "platform/net/http_client.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <functional>

class DocumentTabBar;
class QDate;
class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QTimer;
class RibbonBar;
struct RibbonCommand;

// The caption of the start page: the tab that never closes.
inline const QString StartPageCaption = QStringLiteral("导航窗口");

// Not on a forms/ base: the main window that hosts the forms (menus, ribbon, document area)
class TFrm_Main : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrm_Main(QWidget *owner = nullptr);
    ~TFrm_Main() override;

    QString BackupFileName;
    QString BackupSavePath;
    int RefreshKind = 0;
    int ReloginFlag = 0;

    RibbonBar *dxRibbon1 = nullptr;
    QMdiArea *MdiArea = nullptr;
    DocumentTabBar *cxPageControl1 = nullptr;
    QLabel *StatusPanels[5] = {};
    QTimer *LockTM = nullptr;

    HttpClient NHP_User;
    HttpClient NHP_Refresh;
    HttpClient NHP_BackFile;
    HttpClient NHP_SysSet;
    HttpClient NHP_DefaultData;

    // --- document windows and tabs
    // Brings the open document window with this caption and its tab forward.
    bool ActivateChild(const QString &caption);
    // Adds the tab of the active document window.
    void AddChildTab();
    // The document-window rule: an open window with the caption comes
    // forward; otherwise setMode runs, create() makes the window, which is
    // shown maximised inside the main window and gets its tab.
    // Returns the window (new or found), or null.
    QWidget *OpenDocument(const QString &caption, const std::function<void()> &setMode,
                          const std::function<QWidget *(QWidget *owner)> &create);
    // The document window with this caption, or null.
    QMdiSubWindow *findDocument(const QString &caption) const;
    QList<QMdiSubWindow *> documentWindows() const;
    // Tab bar events.
    void cxPageControl1Change(int index);
    void cxPageControl1CanClose(int index);
    void OpenStartPage();

    // --- window commands
    void B_C_CdClick();
    void B_C_PpClick();
    void B_C_PltbClick();
    void B_C_QbgbClick();
    void B_C_QbzxhClick();
    void B_T_AzmlClick();
    void B_T_JsqClick();
    void B_M_ZswjClick();
    void B_M_URLClick();
    void B_S_EditMyPWDClick();

    // --- ribbon commands
    // Runs a command of the table by its handler name ("B_B_BaseListClick"):
    // the right test, then the command. False when it was refused or unknown.
    bool RunCommand(const QString &handler);
    // The action of a command in the ribbon or the application menu.
    QAction *commandAction(const QString &handler) const;
    // Enables the commands whose windows are available, disables the others.
    void refreshCommandStates();

    // --- session start
    void StartSession();
    // The session start again after the settings changed: the settings,
    // caption, status and idle lock, without the first-start steps.
    void RestartSession();
    void LoadAccountSettings();
    void ShowSessionInfo();
    void LoadDefaultDictValues();
    bool isSessionStarting() const { return m_sessionRunning; }
    // The caption after a session start: CfgSoftName as stored, or the
    // product title and version when it is blank.
    static QString SessionCaption();
    // "今天是：2023-11-14 星期二 癸卯年(兔) 十月初二".
    static QString TodayPanelText(const QDate &today);
    // The window of the start page (a later part of the client sets it);
    // until then the tab "导航窗口" holds an empty document window.
    static void SetStartPageFactory(std::function<QWidget *(QWidget *owner)> create);

    // --- re-login
    void B_S_ConCfgClick();
    void B_S_ChangeOPClick();
    void B_S_LockClick();
    void B_S_ChangeActClick();

    // --- idle lock
    void LockTMTimer();

    // --- exit
    void ExitSystem();
    bool isExiting() const { return m_exiting; }

    // The wait callback of the main window's workers (main thread).
    void WaitCallback(bool show, const QString &text);

    // What the sign-in dialog of a re-login came to.
    struct LoginOutcome {
        bool signedIn = false;
        bool exitRequested = false; // cancel confirmed in modes 3 and 4
    };
    // Seams for the dialogs and the end of the process; the defaults open
    // the real dialogs and end the application.
    std::function<LoginOutcome(int loginMode)> RunLoginDialog;
    std::function<void()> RunConCfgDialog;
    std::function<void()> RunChangePasswordDialog;
    std::function<void()> TerminateApplication;
    // The first showing runs the session start (tests switch it off).
    bool StartSessionOnShow = true;

Q_SIGNALS:
    // After a session start has ended, successful or not.
    void sessionStarted();
    // Another sign-in (operator, account set, server, unlock) has read its
    // settings: what the start page shows belongs to the earlier session.
    void sessionRestarted();
    // When the exit has done its work and told the application to end.
    void exited();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void installDefaultDialogs();
    void buildUi();
    void buildRibbon();
    void buildStatusBar();
    void layoutStatusPanels();
    void onSubWindowActivated(QMdiSubWindow *window);
    void removeTabOf(const QString &caption);
    bool otherDocumentsOpen() const;
    // Cascade (false) or tile (true) every document window inside the area.
    void arrangeDocuments(bool tile);
    // The start page: no close box, and a close by any other way is refused.
    void keepOpen(QMdiSubWindow *sub);
    // A document's least size never exceeds the document area: on a small
    // screen the window fits, instead of scrolling its tool bar away.
    void fitToArea(QMdiSubWindow *sub);
    void runRelogin(int loginMode);
    bool repeatBuildCheck();
    void finishExit();
    void runSessionStart(bool first);
    void startPendingSession();

    bool m_shownOnce = false;
    bool m_sessionStartPending = false;
    bool m_sessionRunning = false;
    bool m_exiting = false;
    bool m_exitDone = false; // the application has been told to end
    bool m_reloginRunning = false;
    bool m_followingActivation = false;
    QHash<QObject *, QString> m_documentCaptions; // open document windows
};
