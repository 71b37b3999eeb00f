#pragma once
// The start-up road of the client up to the data module, and the small
// routines of start-up that other windows call as well.
#include <QString>
#include <QStringList>
#include <functional>

// --- texts
inline const QString MissingConCfgText = QStringLiteral("客户端连接配置文件丢失！");
inline const QString MissingGridCfgText = QStringLiteral("客户端表格配置文件丢失！");
inline const QString MissingPrintCfgText = QStringLiteral("客户端打印配置文件丢失！");
inline const QString StartupFailedText = QStringLiteral("系统启动失败！详细信息：");
inline const QString ClientNewerText =
    QStringLiteral("您当前使用的客户端版本高于服务器版本，请使用在线升级或下载安装最新的服务器版本！");
inline const QString HelpFileMissingText = QStringLiteral("使用说明文件不存在！");
inline const QString UpdateDialogMissingText = QStringLiteral("在线升级窗口尚未提供，请从官方网站下载安装最新的客户端！");

// The local database files beside the program, in the order they are checked.
inline const QString ConCfgFileName = QStringLiteral("cltconcfg.mdb");
inline const QString GridCfgFileName = QStringLiteral("cltgridcfg.mdb");
inline const QString PrintCfgFileName = QStringLiteral("cltprintcfg.mdb");

// The program folder: the folder given by "--app-dir DIR" (or "--app-dir=DIR")
// in `args`, else the folder of the program file; absolute, no trailing separator.
QString AppPathFromArguments(const QStringList &args);

// The values start-up gives the connection globals and colours.
void SetStartupGlobals();
// Fixes the process formats (C locale for numbers; dates and times through
// ProcessDateFormat and ProcessTimeFormat), sets the fixed texts and the pool
// names, and reads the settings of config.ini section "Other". Needs AppPath.
void InitGlobals();

// True when this process may go on. "MoreSoft" of config.ini section "Other"
// not 0: it is reset to 0 and this start is let through without a lock.
// Otherwise this process takes the lock named after ApplicationTitle for the
// rest of its life, and is refused while another process holds it.
bool CheckSingleInstance();
// True when the three local databases exist; else shows the message of the
// first missing one.
bool CheckDataFiles();
// Creates Clt_DM1 (owned by the application). Throws std::exception when the
// data module cannot be made; Clt_DM1 then stays null.
void CreateDataModule();

// Opens the update dialog at start-up (UpdateMode 2). The dialog lives in the
// shell, which registers it here; until then a message says it is missing.
void ShowUpdateVer();
using UpdateDialogRunner = std::function<void()>;
void SetUpdateDialogRunner(UpdateDialogRunner runner);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case, 38 characters.
QString NewGuidText();
// The number with one decimal place: 7.1 gives "7.1".
QString VersionText(double value);

// The help file beside the program ("使用说明.CHM", else "使用说明.doc"; the
// case of the file name does not matter), or empty.
QString HelpFilePath();
// Opens the help file, or says that there is none.
void OpenHelpFile();

// How the client's build stands against the server's version.
enum class BuildComparison { Equal, ClientOlder, ClientNewer };
BuildComparison CompareBuild(int srvVersion, int clientBuild);
// After a handshake (at start-up and after every reconnection): true when
// the builds are equal; an older client gets the update dialog, a newer one
// the message ClientNewerText, and both false.
bool CheckServerBuild();

enum class StartupResult {
    Ready,              // the data module stands: go on to the connection dialog
    Refused,            // another instance runs; nothing was shown
    MissingDataFile,    // the message was shown
    DataModuleFailed,   // "系统启动失败！详细信息：" was shown
};
// Start-up from the process values to the data module: program folder,
// globals and formats, application title, single instance, local databases,
// sign-in id, data module.
StartupResult RunStartupSteps(const QStringList &args);
