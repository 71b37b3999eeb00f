/*
 * Takes the program from its command line to a ready state, and later compares its build with the
 * server's. The start-up steps run in a fixed order, since each relies on session values set
 * before it, and the first failing check ends them with its own result. They write the live
 * session, so they belong on the GUI thread. The build check needs SrvVersion to be set first; an
 * older client is led to the update dialog through a callback registered from outside.
 */
#include "startup.h"

#include "config_ini.h"
#include "datamodule.h"
#include "error_log.h"
#include "globals.h"
#include "messages.h"
#include "platform/os/shell_open.h"
#include "platform/os/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QUuid>

#include <exception>
#include <memory>
#include <vector>

namespace {

// Guards the runner below, which is copied under the lock and run after it is released, so a
// runner may itself register another one.
QMutex g_updateRunnerMutex;
UpdateDialogRunner g_updateRunner;

// Locks taken by CheckSingleInstance live as long as the process.
std::vector<std::unique_ptr<SingleInstance>> &heldLocks()
{
    static std::vector<std::unique_ptr<SingleInstance>> locks;
    return locks;
}

// Trimmed, so a setting made up of blanks counts as not set.
QString settingText(const QString &key)
{
    return ReadConfigText(QStringLiteral("Other"), key).trimmed();
}

} // namespace

QString AppPathFromArguments(const QStringList &args)
{
    QString dir;
    // Starts at 1 because the first argument is the program itself. Both spellings are accepted
    // and the last one wins: "--app-dir /a --app-dir=/b" gives /b.
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--app-dir") && i + 1 < args.size()) {
            dir = args[i + 1];
            // Steps over the value so that it is not read as an option. A closing "--app-dir" with
            // nothing behind it fails the test above and is ignored.
            ++i;
        } else if (a.startsWith(QLatin1String("--app-dir="))) {
            dir = a.mid(int(qstrlen("--app-dir=")));
        }
    }
    // applicationDirPath() needs an application object; before there is one, the current folder
    // stands in.
    if (dir.isEmpty())
        dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    QString path = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    // The length test keeps a lone "/" from becoming empty.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Puts the connection and sign-in flags and the server address back to their built-in values, so
// it must run before a connection is made. It leaves AppPath alone.
void SetStartupGlobals()
{
    EditSession().SrvActDbVer = 25;
    EditSession().ClientBuild = CLIENT_BUILD;
    EditSession().SoftId = 7;
    EditSession().ClientVersion = 7.1;
    EditSession().SrvFlag = 0;
    EditSession().SrvHost = QStringLiteral("127.0.0.1");
    EditSession().SrvPort = 6071;
    EditSession().SrvCode.clear();
    EditSession().ConnectOk = false;
    EditSession().LoginOk = false;
    EditSession().ConCfgAtStartup = true;
    EditSession().LoginAtStartup = true;
    EditSession().HighlightColor1 = QColor(255, 140, 26);
    EditSession().HighlightColor2 = QColor(255, 53, 154);
}

void InitGlobals()
{
    // The widgets speak Chinese whatever the system says (calendar pop-ups,
    // day and month names, Qt's own dialogs). Its numbers keep the "." and
    // drop the group separator; what goes into SQL and requests is written
    // by QString::number and the SQL helpers, in the C form. Dates and times
    // are formatted with ProcessDateFormat / ProcessTimeFormat.
    QLocale zh(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China);
    zh.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(zh);

    // Made anew on each call, so the pool names below differ between running copies of the
    // program. A name looks like "{GUID}_Pool_Clt_ConCfg_7.1", which is why ClientVersion must be
    // set before this function runs.
    const QString guid = NewGuidText();
    const QString version = VersionText(Session().ClientVersion);
    EditSession().WaitLoadingText = QStringLiteral("正在加载数据，请稍候......");
    EditSession().WaitSavingText = QStringLiteral("正在保存数据，请稍候......");
    EditSession().WaitDeletingText = QStringLiteral("正在删除数据，请稍候......");
    EditSession().WaitGridCfgText = QStringLiteral("正在配置表格，请稍候......");
    EditSession().NoDataText = QStringLiteral("提示：当前没有可显示的数据！");
    EditSession().OwnershipCaption = settingText(QStringLiteral("OwnershipCaption"));
    EditSession().OwnershipNotice = settingText(QStringLiteral("OwnershipNotice"));
    EditSession().OfficialUrl = settingText(QStringLiteral("OfficialUrl"));
    // The loop removes several closing slashes; code that appends a path has to bring its own.
    while (Session().OfficialUrl.endsWith(QLatin1Char('/')))
        EditSession().OfficialUrl.chop(1);
    EditSession().PoolConCfgName = guid + QStringLiteral("_Pool_Clt_ConCfg_") + version;
    EditSession().PoolGridCfgName = guid + QStringLiteral("_Pool_Clt_GridCfg_") + version;
    EditSession().PoolPrintCfgName = guid + QStringLiteral("_Pool_Clt_PrintCfg_") + version;
    EditSession().WaitConnectText = QStringLiteral("正在连接服务器，请稍候......");
    EditSession().WaitExitText = QStringLiteral("正在退出系统，请稍候......");

    // The other settings without built-in values.
    EditSession().TimeServerHost = settingText(QStringLiteral("TimeServerHost"));
    // Read without trimming, unlike the other settings, since blanks at either end may belong to a
    // password.
    EditSession().LocalDbPassword = ReadConfigText(QStringLiteral("Other"), QStringLiteral("LocalDbPassword"));
    EditSession().ContactPhone = settingText(QStringLiteral("ContactPhone"));
    EditSession().ContactQQ = settingText(QStringLiteral("ContactQQ"));
    EditSession().UserCompanyName = settingText(QStringLiteral("UserCompanyName"));
    EditSession().UserCompanyTel = settingText(QStringLiteral("UserCompanyTel"));
    EditSession().UserCompanyFax = settingText(QStringLiteral("UserCompanyFax"));
    EditSession().UserCompanyAddress = settingText(QStringLiteral("UserCompanyAddress"));
    EditSession().UserCompanyZip = settingText(QStringLiteral("UserCompanyZip"));
    EditSession().UpdatePublicKey = settingText(QStringLiteral("UpdatePublicKey"));
}

bool CheckSingleInstance()
{
    const QString section = QStringLiteral("Other");
    const QString key = QStringLiteral("MoreSoft");
    // A value other than 0 lets this one start through without a lock. It is set back to 0 at
    // once, so the next start is checked again.
    if (ReadConfigInt(section, key, 0) != 0) {
        WriteConfigText(section, key, QStringLiteral("0"));
        return true;
    }
    auto lock = std::make_unique<SingleInstance>();
    // The lock is named by ApplicationTitle, which must therefore be set before. The title
    // includes the version, so clients of different versions do not block each other.
    if (!lock->tryLock(Session().ApplicationTitle))
        return false;
    // Without this move the lock object would be destroyed on return.
    heldLocks().push_back(std::move(lock));
    return true;
}

bool CheckDataFiles()
{
    const std::pair<QString, QString> files[] = {
        {ConCfgFileName, MissingConCfgText},
        {GridCfgFileName, MissingGridCfgText},
        {PrintCfgFileName, MissingPrintCfgText},
    };
    for (const auto &[name, message] : files) {
        // isFile() also refuses a folder of that name. The first missing file ends the check, so
        // the user sees one message at a time.
        if (!QFileInfo(Session().AppPath + QLatin1Char('/') + name).isFile()) {
            ShowErrorMsg(message);
            return false;
        }
    }
    return true;
}

void CreateDataModule()
{
    delete Clt_DM1;
    // Cleared before the new object is built: if the constructor throws, the pointer is null and
    // does not point at the deleted module.
    Clt_DM1 = nullptr;
    Clt_DM1 = new TClt_DM1(QCoreApplication::instance());
}

void SetUpdateDialogRunner(UpdateDialogRunner runner)
{
    QMutexLocker lock(&g_updateRunnerMutex);
    g_updateRunner = std::move(runner);
}

void ShowUpdateVer()
{
    // With a main window running (a reconnection), the update goes through
    // its orderly exit; only at start-up is the updater started at once.
    EditSession().UpdateMode = Frm_Main ? 1 : 2;
    // Stays empty when no runner is registered; the user then gets a message in place of the
    // dialog.
    UpdateDialogRunner runner;
    {
        QMutexLocker lock(&g_updateRunnerMutex);
        runner = g_updateRunner;
    }
    if (runner)
        runner();
    else
        ShowMsg(UpdateDialogMissingText);
}

QString NewGuidText()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

QString VersionText(double value)
{
    // One decimal place, so 7.1 gives "7.1". A small negative value such as -0.04 rounds to
    // "-0.0", and the next step drops its sign.
    QString s = QString::number(value, 'f', 1);
    if (s == QLatin1String("-0.0"))
        s = QStringLiteral("0.0");
    return s;
}

QString HelpFilePath()
{
    const QDir dir(Session().AppPath);
    const QStringList entries = dir.entryList(QDir::Files);
    // The wanted names form the outer loop, so the CHM file is preferred to the doc file whatever
    // order the folder lists them in. Case is ignored and the name found on disk is returned,
    // which matters where file names are case-sensitive.
    for (const QString &wanted : {QStringLiteral("使用说明.CHM"), QStringLiteral("使用说明.doc")}) {
        for (const QString &e : entries) {
            if (e.compare(wanted, Qt::CaseInsensitive) == 0)
                return dir.filePath(e);
        }
    }
    return {};
}

void OpenHelpFile()
{
    const QString path = HelpFilePath();
    if (path.isEmpty()) {
        ShowMsg(HelpFileMissingText);
        return;
    }
    OpenLocalFile(path);
}

BuildComparison CompareBuild(int srvVersion, int clientBuild)
{
    if (srvVersion == clientBuild)
        return BuildComparison::Equal;
    // Server 2023111402 against client 2023111401 gives ClientOlder.
    return clientBuild < srvVersion ? BuildComparison::ClientOlder : BuildComparison::ClientNewer;
}

bool CheckServerBuild()
{
    // Only equal builds pass. Both kinds of mismatch return false, the older client after the
    // update dialog, the newer one after a warning.
    switch (CompareBuild(Session().SrvVersion, Session().ClientBuild)) {
    case BuildComparison::Equal:
        return true;
    case BuildComparison::ClientOlder:
        ShowUpdateVer();
        return false;
    case BuildComparison::ClientNewer:
        ShowWarningMsg(ClientNewerText);
        return false;
    }
    return false;
}

StartupResult RunStartupSteps(const QStringList &args)
{
    // The program folder comes first: the settings that InitGlobals reads
    // live in its config.ini.
    EditSession().AppPath = AppPathFromArguments(args);
    (void)ErrorLogFolder(); // threads with no copy of the session log there
    // Must come before InitGlobals(), which builds the pool names from ClientVersion.
    SetStartupGlobals();
    InitGlobals();
    EditSession().ProductTitle = QStringLiteral("岚序合同管理软件客户端");
    EditSession().ApplicationTitle = Session().ProductTitle + QString::number(Session().ClientVersion, 'g', 15);

    // Needs the title set just above, and config.ini in the program folder. It comes before the
    // file check, so a second copy is turned away without messages about missing files.
    if (!CheckSingleInstance())
        return StartupResult::Refused;
    if (!CheckDataFiles())
        return StartupResult::MissingDataFile;
    EditSession().LoginGuid = NewGuidText();
    // A std::exception from the data module becomes a message and a result; an exception of
    // another type passes on to the caller.
    try {
        CreateDataModule();
    } catch (const std::exception &e) {
        ShowErrorMsg(StartupFailedText + QString::fromUtf8(e.what()));
        return StartupResult::DataModuleFailed;
    }
    return StartupResult::Ready;
}
