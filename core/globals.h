#pragma once
// Process globals: connection, sign-in and session values read everywhere.
// Written at start-up, by the connection and sign-in dialogs and by session
// start; read from any thread.
#include <QColor>
#include <QString>
#include <QStringList>
#include <atomic>

class TClt_DM1;
class TFrm_Main;
class TFrm_WaitLoading1;

// --- set at start-up
inline int SrvActDbVer = 25;
inline int ClientBuild = 2023111401;
inline int SoftId = 7;
inline double ClientVersion = 7.1;
inline int SrvFlag = 0;
inline QString SrvHost = QStringLiteral("127.0.0.1");
inline int SrvPort = 6071;
inline QString SrvCode;
inline bool ConnectOk = false;
inline bool LoginOk = false;
inline bool ConCfgAtStartup = true;
inline bool LoginAtStartup = true;
inline QColor HighlightColor1 = QColor(255, 140, 26);
inline QColor HighlightColor2 = QColor(255, 53, 154);
inline QString ProductTitle;
inline QString AppPath;
inline QString LoginGuid;
// Issued by the server at sign-in and sent with every request to it, so the
// server knows the operator from the session rather than from "opid". Never
// logged or stored.
inline QString SessionToken;
inline TClt_DM1 *Clt_DM1 = nullptr;
inline QString ClientIp;
inline QString ClientMachine;
inline TFrm_Main *Frm_Main = nullptr;
inline TFrm_WaitLoading1 *Frm_WaitLoading1 = nullptr;
// private wait box of the dialogs that run before the shared one exists
inline TFrm_WaitLoading1 *DialogWaitBox = nullptr;

// --- set by InitGlobals
inline QString WaitLoadingText;
inline QString WaitSavingText;
inline QString WaitDeletingText;
inline QString WaitGridCfgText;
inline QString NoDataText;
inline QString OwnershipCaption;
inline QString OwnershipNotice;
inline QString OfficialUrl;
inline QString PoolConCfgName;
inline QString PoolGridCfgName;
inline QString PoolPrintCfgName;
inline QString WaitConnectText;
inline QString WaitExitText;
// One of the texts above, or `fallback` while InitGlobals has not run.
inline QString TextOr(const QString &text, const char *fallback)
{
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

// --- connection (handshake)
inline QString SrvUrl;
inline int SrvVersion = 0;
inline int SrvSysDbVer = 0;
inline QString WanLookupAccount;

// --- signed-in account set and operator
inline int AccountId = 0;
inline QString AccountName;
inline int OpId = 0;
inline QString OpName;
inline QString OpRightName;
inline QString OpRightDetail;
inline int OpDepartmentId = 0;
inline QString OpDepartmentName;
inline int OpPrintWayId = 0;
inline QString OpPrintWayName;
inline int IdleLockMinutes = 0;

// --- last paged query (each sender also hands its caller its own counts)
inline std::atomic<int> DataPage{0};
inline std::atomic<int> DataCount{0};

// --- online update
inline int UpgradeCancelled = 1;
inline int UpdateVersionNo = 42;
inline QString UpgraderPath;
inline QString UpdateInfoUrl;
inline QString UpdateExeUrl;
inline QString UpdateVersion;
inline QString UpdateTitle;
inline QString UpdateContent;
inline int UpdateMode = 0;

// --- main window and statistics kinds
inline int MainClientWidth = 0;
inline int MainClientHeight = 0;
inline int PactTJ2Kind = 0;
inline int PactTJ3Kind = 0;
inline int PactTJ4Kind = 0;
inline int PactTJ5Kind = 0;
inline int PactTJ6Kind = 0;
inline int PactTJ8Kind = 0;

// --- user's company (settings, for reports and shipment texts)
inline QString UserCompanyName;
inline QString UserCompanyTel;
inline QString UserCompanyFax;
inline QString UserCompanyAddress;
inline QString UserCompanyZip;

// --- printing
inline int PrintTbId = 0;

// --- settings of config.ini section "Other" with no built-in value (InitGlobals
// reads them with OfficialUrl, OwnershipCaption, OwnershipNotice and the
// user's company details); empty when not set
inline QString TimeServerHost;
inline QString LocalDbPassword;
inline QString ContactPhone;
inline QString ContactQQ;
inline QString UpdatePublicKey;     // Ed25519 key of the updater's publisher, Base64 or hex

// --- title of the application: ProductTitle + version; names the single-instance lock
inline QString ApplicationTitle;

// --- date and time formats of the whole process
inline const QString ProcessDateFormat = QStringLiteral("yyyy-MM-dd");
inline const QString ProcessTimeFormat = QStringLiteral("hh:mm:ss");
inline const QString ProcessDateTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
