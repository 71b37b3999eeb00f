// Start-up up to the data module, its routines and config.ini.
#include "startup_fixture.h"

#include "core/config_ini.h"
#include "core/datamodule.h"
#include "core/globals.h"
#include "core/message_capture.h"
#include "core/startup.h"
#include "platform/os/shell_open.h"

#include <QRegularExpression>
#include <QtTest>

// QTest columns carry their values through the meta-type system, so the type is declared before
// compareBuild_data() adds a column of it.
Q_DECLARE_METATYPE(BuildComparison)

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    void secondInstanceIsRefusedSilently();
    void moreSoftLetsOneMoreStart();
    void missingConfigCountsAsNoMoreSoft();
    void missingDataFiles_data();
    void missingDataFiles();
    void dataModuleFailure_data();
    void dataModuleFailure();
    void keyedDatabasesOpenWithTheSetting();
    void dataModulePreparesUpdateAndPool();
    void dataModuleImages();
    void globalsAndSettings();
    void poolNamesDifferBetweenStarts();
    void newGuidText();
    void versionText_data();
    void versionText();
    void compareBuild_data();
    void compareBuild();
    void checkServerBuild_data();
    void checkServerBuild();
    void openHelpFile_data();
    void openHelpFile();
    void appPathFromArguments_data();
    void appPathFromArguments();
    void readIni_data();
    void readIni();
    void configPathBeforeStartup();
    void writeIni_data();
    void writeIni();
};

// Runs after each test function and after each data row, so no case starts with the data module of
// the one before. The pointer is nulled because the failure cases check that start-up left no
// module behind.
void TestStartup::cleanup()
{
    delete Clt_DM1;
    Clt_DM1 = nullptr;
    // The runner set in checkServerBuild() refers to local variables of that function and must not
    // outlive the row.
    SetUpdateDialogRunner({});
}

// Both starts run in this one process. The fixture's default config has MoreSoft=0, so the second
// one is refused, and without any message.
void TestStartup::secondInstanceIsRefusedSilently()
{
    StartupFolder folder;
    ScopedMessageCapture capture;
    QCOMPARE(RunStartupSteps(folder.args()), StartupResult::Ready);
    QVERIFY(Clt_DM1);
    QCOMPARE(Session().AppPath, folder.path());
    // the lock is named after the window title
    QCOMPARE(Session().ApplicationTitle, QStringLiteral("岚序合同管理软件客户端7.1"));

    QCOMPARE(RunStartupSteps(folder.args()), StartupResult::Refused);
    QVERIFY(capture.messages().isEmpty());
}

// A MoreSoft above 0 lets a start pass although the lock is held, and that start puts the setting
// back to 0. Here 3 is written, the second start is Ready and leaves 0, and the third is refused.
void TestStartup::moreSoftLetsOneMoreStart()
{
    // The comment line, the empty value and the second section are there for the byte comparison
    // below: rewriting one key must leave them as they are.
    StartupFolder folder({"con", "grid", "print"}, {},
                         "; kept as written\r\n[Other]\r\nMoreSoft=0\r\nOfficialUrl=\r\n[Else]\r\nx=1\r\n");
    ScopedMessageCapture capture;
    QCOMPARE(RunStartupSteps(folder.args()), StartupResult::Ready);

    // Written only after the first start has taken the lock, so it is the second start that uses
    // the setting up.
    QVERIFY(WriteIniText(folder.file(QStringLiteral("config.ini")), QStringLiteral("Other"),
                         QStringLiteral("MoreSoft"), QStringLiteral("3")));
    QCOMPARE(RunStartupSteps(folder.args()), StartupResult::Ready);
    QCOMPARE(ReadIniInt(folder.file(QStringLiteral("config.ini")), QStringLiteral("Other"),
                        QStringLiteral("MoreSoft"), -1), 0);
    // the rest of the file is untouched
    QCOMPARE(readText(folder.file(QStringLiteral("config.ini"))),
             QByteArray("; kept as written\r\n[Other]\r\nMoreSoft=0\r\nOfficialUrl=\r\n[Else]\r\nx=1\r\n"));

    // the first start still holds the lock
    QCOMPARE(RunStartupSteps(folder.args()), StartupResult::Refused);
    // Neither the extra start nor the refusal may show a message.
    QVERIFY(capture.messages().isEmpty());
}

// The null config makes the fixture skip config.ini. A start without the file still succeeds, the
// next one is refused as with MoreSoft=0, and the texts read from the file stay empty.
void TestStartup::missingConfigCountsAsNoMoreSoft()
{
    StartupFolder folder({"con", "grid", "print"}, {}, QByteArray());
    QVERIFY(!QFile::exists(folder.file(QStringLiteral("config.ini"))));
    ScopedMessageCapture capture;
    QCOMPARE(RunStartupSteps(folder.args()), StartupResult::Ready);
    QCOMPARE(RunStartupSteps(folder.args()), StartupResult::Refused);
    QVERIFY(Session().OwnershipCaption.isEmpty());
    QVERIFY(Session().OfficialUrl.isEmpty());
}

// The files are looked for in the order connection, grid, print, and only the first missing one is
// named. With "con" alone both others are absent, yet the message is the grid one.
void TestStartup::missingDataFiles_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("message");
    QTest::newRow("none") << QStringList{} << MissingConCfgText;
    QTest::newRow("connection only") << QStringList{"con"} << MissingGridCfgText;
    QTest::newRow("print missing") << QStringList{"con", "grid"} << MissingPrintCfgText;
    QTest::newRow("connection missing") << QStringList{"grid", "print"} << MissingConCfgText;
    QTest::newRow("grid missing") << QStringList{"con", "print"} << MissingGridCfgText;
}

void TestStartup::missingDataFiles()
{
    QFETCH(QStringList, present);
    QFETCH(QString, message);
    StartupFolder folder(present);
    ScopedMessageCapture capture;
    QCOMPARE(RunStartupSteps(folder.args()), StartupResult::MissingDataFile);
    QCOMPARE(capture.infoTexts(), QStringList{message});
    // The missing file is found before a data module exists, so there is nothing left to delete.
    QVERIFY(!Clt_DM1);
}

// In each row the connection and grid databases are good and only the print database can't be
// opened: once because it is no database, twice because its key "other" is not the configured
// password.
void TestStartup::dataModuleFailure_data()
{
    QTest::addColumn<QByteArray>("printFile");     // empty: a database keyed with "other"
    QTest::addColumn<QString>("configuredPassword");
    QTest::newRow("damaged print database") << QByteArray("not a database at all, just text") << QString();
    QTest::newRow("password setting does not fit") << QByteArray() << QStringLiteral("mine");
    QTest::newRow("keyed file, no password set") << QByteArray() << QString();
}

// Start-up must end with exactly one message, made of the fixed text followed by a reason that
// names the print file, and must leave no data module.
void TestStartup::dataModuleFailure()
{
    QFETCH(QByteArray, printFile);
    QFETCH(QString, configuredPassword);
    // The fixture makes the two good databases without a password; the print file is put in place
    // by hand below, before start-up runs.
    StartupFolder folder({"con", "grid"}, {},
                         "[Other]\r\nMoreSoft=0\r\nLocalDbPassword=" + configuredPassword.toUtf8() + "\r\n");
    const QString print = folder.file(QStringLiteral("cltprintcfg.mdb"));
    if (printFile.isEmpty())
        QVERIFY(makeLocalDb(print, QStringLiteral("cltprintcfg.sql"), QStringLiteral("other")));
    else
        QVERIFY(writeText(print, printFile));

    ScopedMessageCapture capture;
    QCOMPARE(RunStartupSteps(folder.args()), StartupResult::DataModuleFailed);
    QVERIFY(!Clt_DM1);
    QCOMPARE(capture.infoTexts().size(), 1);
    const QString text = capture.infoTexts().first();
    QVERIFY2(text.startsWith(StartupFailedText), qPrintable(text));
    QVERIFY2(text.size() > StartupFailedText.size(), "the reason follows the fixed text");
    QVERIFY2(text.contains(QStringLiteral("cltprintcfg.mdb")), qPrintable(text));
}

// The password has a space, a sign and a Chinese character, so it must come through the UTF-8
// config file unchanged to open files that were keyed with the same text.
void TestStartup::keyedDatabasesOpenWithTheSetting()
{
    StartupFolder folder({"con", "grid", "print"}, QStringLiteral("p@ss 密"),
                         "[Other]\r\nMoreSoft=0\r\nLocalDbPassword=p@ss 密\r\n");
    ScopedMessageCapture capture;
    QCOMPARE(RunStartupSteps(folder.args()), StartupResult::Ready);
    QCOMPARE(Session().LocalDbPassword, QStringLiteral("p@ss 密"));
    QVERIFY(Clt_DM1->Con_Print.isOpen());
    // Start-up itself opens only the print connection that is checked above; this one is opened
    // here through its pool name, which has to bring the password along.
    LocalDb con;
    QString error;
    QVERIFY2(Clt_DM1->OpenPooled(Session().PoolConCfgName, con, &error), qPrintable(error));
    // Reading the seeded port proves that the database was really unlocked. value(0) gives a
    // default when there is no row, so an empty result compares as 0 against 6071 instead of
    // crashing.
    QCOMPARE(con.query(QStringLiteral("SELECT srvport FROM srvcfg"))->rows.value(0).value(0).toInt(), 6071);
}

void TestStartup::dataModulePreparesUpdateAndPool()
{
    StartupFolder folder({"con", "grid", "print"}, {},
                         "[Other]\r\nMoreSoft=0\r\nOfficialUrl=https://update.example.test/\r\n");
    // Files left by an earlier update. Start-up must delete the upgrader together with its
    // signature file.
    QVERIFY(writeText(folder.file(QStringLiteral("LxsUpgrader.exe")), "left over"));
    QVERIFY(writeText(folder.file(QStringLiteral("LxsUpgrader.exe.sig")), "left over"));
    ScopedMessageCapture capture;
    // Set to values other than the expected ones, so that the 1 and the 42 below can only come
    // from start-up.
    EditSession().UpgradeCancelled = 0;
    EditSession().UpdateVersionNo = 0;
    QCOMPARE(RunStartupSteps(folder.args()), StartupResult::Ready);

    QVERIFY(!QFile::exists(folder.file(QStringLiteral("LxsUpgrader.exe"))));
    QVERIFY(!QFile::exists(folder.file(QStringLiteral("LxsUpgrader.exe.sig"))));
    QCOMPARE(Session().UpgraderPath, folder.file(QStringLiteral("LxsUpgrader.exe")));
    QCOMPARE(Session().UpgradeCancelled, 1);
    QCOMPARE(Session().UpdateVersionNo, 42);
    // OfficialUrl ends in a slash here and the result still has a single one between host and
    // path.
    QCOMPARE(Session().UpdateInfoUrl, QStringLiteral("https://update.example.test/down/upload/soft/x86/7.1/c/clt.ini"));
    QCOMPARE(Session().UpdateExeUrl, QStringLiteral("https://update.example.test/down/upload/soft/x86/7.1/c/cltupdate.exe"));

    // The pool list is checked in the fixed order connection, grid, print: entry i must carry the
    // i-th session name and the full path of the i-th file. The size is compared first because the
    // loop indexes up to 2.
    const QStringList names{Session().PoolConCfgName, Session().PoolGridCfgName, Session().PoolPrintCfgName};
    const QStringList files{"cltconcfg.mdb", "cltgridcfg.mdb", "cltprintcfg.mdb"};
    QCOMPARE(Clt_DM1->FDMG_ConPool().size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(Clt_DM1->FDMG_ConPool()[i].name, names[i]);
        QCOMPARE(Clt_DM1->FDMG_ConPool()[i].database, folder.file(files[i]));
    }
    QVERIFY(Clt_DM1->Con_Print.query(QStringLiteral("SELECT count(*) FROM printcfg")));
    LocalDb grid;
    QVERIFY(Clt_DM1->OpenPooled(Session().PoolGridCfgName, grid));
    QVERIFY(grid.query(QStringLiteral("SELECT count(*) FROM s_gridcfg")));
    QString error;
    // An unknown pool name must give false and a reason, even though the LocalDb passed in was
    // opened successfully just before.
    QVERIFY(!Clt_DM1->OpenPooled(QStringLiteral("no such pool"), grid, &error));
    QVERIFY(!error.isEmpty());

    // Closing is asked for explicitly here, while the module still exists, so the state of its
    // print connection can be looked at afterwards.
    Clt_DM1->CloseLocalConnections();
    QVERIFY(!Clt_DM1->Con_Print.isOpen());
    QVERIFY(capture.messages().isEmpty());
}

void TestStartup::dataModuleImages()
{
    StartupFolder folder;
    ScopedMessageCapture capture;
    QCOMPARE(RunStartupSteps(folder.args()), StartupResult::Ready);
    // the indices the status columns use must all have a picture, drawn at
    // whatever size a grid asks for
    auto painted = [](const QPixmap &pm) {
        // One fixed format with an alpha channel makes the pixel test work for whatever format the
        // pixmap has. A single pixel that isn't fully transparent is enough.
        const QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(img.pixel(x, y)) > 0)
                    return true;
        return false;
    };
    auto drawn = [&painted](const QList<QIcon> &list, const QList<int> &indices) {
        for (int i : indices) {
            // The range test comes first, so list[i] is never reached with an index past the end.
            if (i >= list.size() || list[i].isNull())
                return false;
            // QIcon may hand out a smaller pixmap than asked for, but doesn't enlarge a stored
            // one. An icon holding just a 16 pixel picture would therefore fail at 24.
            for (int side : {16, 24, 48})
                if (list[i].pixmap(side, side).size() != QSize(side, side) || !painted(list[i].pixmap(side, side)))
                    return false;
        }
        return true;
    };
    QVERIFY(drawn(Clt_DM1->cxImgs_BillSource, {0, 1}));
    // The contract states come in three groups of four that start nine apart, at 0, 9 and 18. The
    // indices between the groups aren't required to have a picture.
    QVERIFY(drawn(Clt_DM1->cxImgs_PactStatus, {0, 1, 2, 3, 9, 10, 11, 12, 18, 19, 20, 21}));
    QVERIFY(drawn(Clt_DM1->cxImgs_PrintStatus, {0, 1, 2}));
    QVERIFY(drawn(Clt_DM1->cxImgs_Tree, {0, 1}));
    QCOMPARE(Clt_DM1->Style_Selection.foreground, QColor(128, 0, 0));
    QVERIFY(Clt_DM1->Style_Selection.font.bold());
    QCOMPARE(Clt_DM1->Style_Background_Band1.background, QColor(138, 197, 255));
}

// The config is written untidily on purpose: the section and one key are in lower case, one value
// has spaces around it, one is in quotes and two contain commas. Start-up must still fill the
// session with the tidy values.
void TestStartup::globalsAndSettings()
{
    StartupFolder folder({"con", "grid", "print"}, {},
                         "[other]\r\nMoreSoft=0\r\nownershipcaption=  自有版权  \r\n"
                         "OwnershipNotice=\"版权所有, 保留一切权利\"\r\nUserCompanyName=甲, 乙 公司\r\n"
                         "UpdatePublicKey=abc\r\nOfficialUrl=http://site.test\r\n");
    ScopedMessageCapture capture;
    // Wrong values left in the session must be replaced by start-up; 6071 is also the port in the
    // seeded srvcfg table.
    EditSession().SrvPort = 1;
    EditSession().SrvHost = QStringLiteral("elsewhere");
    QCOMPARE(RunStartupSteps(folder.args()), StartupResult::Ready);

    QCOMPARE(Session().SrvPort, 6071);
    QCOMPARE(Session().SrvHost, QStringLiteral("127.0.0.1"));
    QCOMPARE(Session().ClientBuild, 2023111401);
    QCOMPARE(Session().WaitLoadingText, QStringLiteral("正在加载数据，请稍候......"));
    QCOMPARE(Session().NoDataText, QStringLiteral("提示：当前没有可显示的数据！"));
    QCOMPARE(Session().OwnershipCaption, QStringLiteral("自有版权"));
    QCOMPARE(Session().OwnershipNotice, QStringLiteral("版权所有, 保留一切权利"));
    QCOMPARE(Session().UserCompanyName, QStringLiteral("甲, 乙 公司"));
    QCOMPARE(Session().UpdatePublicKey, QStringLiteral("abc"));
    QCOMPARE(Session().OfficialUrl, QStringLiteral("http://site.test"));
    // Settings that the config doesn't mention end up empty.
    QVERIFY(Session().ContactPhone.isEmpty());
    QVERIFY(Session().TimeServerHost.isEmpty());

    // Matches names such as "{GUID}_Pool_Clt_ConCfg_7.1". Group 1 is the GUID with its braces and
    // group 3 the database part; group 2 is just the repeated four-digit block inside the GUID.
    const QRegularExpression pool(QStringLiteral("^(\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\})_Pool_Clt_(\\w+)_7\\.1$"));
    const auto con = pool.match(Session().PoolConCfgName);
    QVERIFY2(con.hasMatch(), qPrintable(Session().PoolConCfgName));
    QCOMPARE(con.captured(3), QStringLiteral("ConCfg"));
    // The pools of one start share a GUID, while the login GUID has to be a different one.
    QCOMPARE(pool.match(Session().PoolGridCfgName).captured(1), con.captured(1));
    QCOMPARE(pool.match(Session().PoolPrintCfgName).captured(3), QStringLiteral("PrintCfg"));
    QVERIFY(Session().LoginGuid != con.captured(1));
    // 32 hex digits, 4 hyphens and 2 braces make 38.
    QCOMPARE(Session().LoginGuid.size(), 38);

    // Chinese for the widgets, numbers with "." and no grouping, dates in the process form
    QCOMPARE(QLocale().language(), QLocale::Chinese);
    QCOMPARE(QLocale().territory(), QLocale::China);
    QCOMPARE(QLocale().monthName(11, QLocale::LongFormat), QStringLiteral("十一月"));
    // With grouping left on, this would come out as 1,234,567.5.
    QCOMPARE(QLocale().toString(1234567.5, 'f', 1), QStringLiteral("1234567.5"));
    QCOMPARE(QLocale().toDouble(QStringLiteral("1234567.5")), 1234567.5);
    QCOMPARE(QString::number(0.5), QStringLiteral("0.5"));
    QCOMPARE(QDate(2023, 11, 14).toString(ProcessDateFormat), QStringLiteral("2023-11-14"));
    QCOMPARE(QTime(9, 5, 7).toString(ProcessTimeFormat), QStringLiteral("09:05:07"));
}

// MoreSoft=1 lets the second start through in the same folder. The first names are copied before
// it runs, because it overwrites them in the session.
void TestStartup::poolNamesDifferBetweenStarts()
{
    StartupFolder folder({"con", "grid", "print"}, {}, "[Other]\r\nMoreSoft=1\r\n");
    ScopedMessageCapture capture;
    QCOMPARE(RunStartupSteps(folder.args()), StartupResult::Ready);
    const QStringList first{Session().PoolConCfgName, Session().PoolGridCfgName, Session().PoolPrintCfgName};
    QCOMPARE(RunStartupSteps(folder.args()), StartupResult::Ready);
    const QStringList second{Session().PoolConCfgName, Session().PoolGridCfgName, Session().PoolPrintCfgName};
    for (int i = 0; i < 3; ++i)
        QVERIFY(first[i] != second[i]);
}

// The digits must be upper case and the braces present; the pool names checked in
// globalsAndSettings() have the same form.
void TestStartup::newGuidText()
{
    const QRegularExpression form(QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    const QString a = NewGuidText();
    const QString b = NewGuidText();
    QVERIFY2(form.match(a).hasMatch(), qPrintable(a));
    QCOMPARE(a.size(), 38);
    QVERIFY(a != b);
}

void TestStartup::versionText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("7.1") << 7.1 << "7.1";
    QTest::newRow("whole") << 7.0 << "7.0";
    QTest::newRow("two places") << 12.34 << "12.3";
    QTest::newRow("rounds up") << 7.96 << "8.0";
}

void TestStartup::versionText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QLocale::setDefault(QLocale(QLocale::German));   // a decimal comma must not leak in
    const QString got = VersionText(value);
    // The locale is put back before the comparison, because a failing QCOMPARE returns at once and
    // would leave the German locale to the tests that follow.
    QLocale::setDefault(QLocale::c());
    QCOMPARE(got, text);
}

// The result is told from the client's side: server 2023111402 against client 2023111401 means the
// client is older. Numbers compare as signed, so -1 counts as an older server.
void TestStartup::compareBuild_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<int>("client");
    QTest::addColumn<BuildComparison>("result");
    QTest::newRow("equal") << 2023111401 << 2023111401 << BuildComparison::Equal;
    QTest::newRow("server newer") << 2023111402 << 2023111401 << BuildComparison::ClientOlder;
    QTest::newRow("server older") << 2023111400 << 2023111401 << BuildComparison::ClientNewer;
    QTest::newRow("negative server number") << -1 << 2023111401 << BuildComparison::ClientNewer;
}

void TestStartup::compareBuild()
{
    QFETCH(int, server);
    QFETCH(int, client);
    QFETCH(BuildComparison, result);
    QCOMPARE(CompareBuild(server, client), result);
}

// Only equal builds let the program go on. A newer server runs the update dialog, or shows a
// message if no dialog is set, and an older server shows its own message without the dialog. Even
// after the dialog has run, the result is false.
void TestStartup::checkServerBuild_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<bool>("withDialog");
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("dialogRuns");
    QTest::newRow("equal") << 2023111401 << true << true << QStringList{} << 0;
    QTest::newRow("newer server, dialog") << 2023111500 << true << false << QStringList{} << 1;
    QTest::newRow("newer server, no dialog yet") << 2023111500 << false << false
                                                 << QStringList{UpdateDialogMissingText} << 0;
    QTest::newRow("older server") << 2023010101 << true << false << QStringList{ClientNewerText} << 0;
}

void TestStartup::checkServerBuild()
{
    QFETCH(int, server);
    QFETCH(bool, withDialog);
    QFETCH(bool, goesOn);
    QFETCH(QStringList, messages);
    QFETCH(int, dialogRuns);
    // The runner counts its calls and notes UpdateMode at the moment it is called, so the 2
    // expected below must be set before the dialog starts, not after.
    int runs = 0;
    int modeSeen = -1;
    // Rows without a dialog rely on cleanup() having cleared the runner of the row before.
    if (withDialog)
        SetUpdateDialogRunner([&] {
            ++runs;
            modeSeen = Session().UpdateMode;
        });
    // Starting from 0 shows that CheckServerBuild() itself sets the mode.
    EditSession().UpdateMode = 0;
    EditSession().SrvVersion = server;
    EditSession().ClientBuild = 2023111401;
    ScopedMessageCapture capture;
    QCOMPARE(CheckServerBuild(), goesOn);
    QCOMPARE(capture.infoTexts(), messages);
    QCOMPARE(runs, dialogRuns);
    if (dialogRuns)
        QCOMPARE(modeSeen, 2);
}

// The CHM file wins over the doc when both exist. Its extension may be in either case, and the
// opened path keeps the spelling found on disk. Another extension or another base name doesn't
// count as help.
void TestStartup::openHelpFile_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("opened");   // empty: the message
    QTest::newRow("only doc") << QStringList{"使用说明.doc"} << "使用说明.doc";
    QTest::newRow("both") << QStringList{"使用说明.doc", "使用说明.CHM"} << "使用说明.CHM";
    QTest::newRow("lower-case extension") << QStringList{"使用说明.chm"} << "使用说明.chm";
    QTest::newRow("neither") << QStringList{"使用说明.pdf", "readme.doc"} << "";
}

void TestStartup::openHelpFile()
{
    QFETCH(QStringList, files);
    QFETCH(QString, opened);
    QTemporaryDir dir;
    for (const QString &f : files)
        QVERIFY(writeText(dir.filePath(f), "help"));
    // No start-up runs in this test, so the folder to search is set directly.
    EditSession().AppPath = dir.path();
    QList<QUrl> seen;
    // Stands in for the system's opener: it records the address and reports success, so no outside
    // program is started.
    const UrlOpener previous = SetUrlOpener([&](const QUrl &u) { seen << u; return true; });
    ScopedMessageCapture capture;
    OpenHelpFile();
    // Restored before any check, since a failing check leaves the function at once and the opener
    // would then refer to a list that is gone.
    SetUrlOpener(previous);
    if (opened.isEmpty()) {
        QVERIFY(seen.isEmpty());
        QCOMPARE(capture.infoTexts(), QStringList{HelpFileMissingText});
    } else {
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].toLocalFile(), dir.filePath(opened));
        QVERIFY(capture.messages().isEmpty());
    }
}

// The first argument is the program name. The value may follow as its own argument or after "=",
// and the path is cleaned: "/tmp/a/b/" loses its last slash and "/tmp/x/./y" becomes "/tmp/x/y".
// An option without a value falls back to the program's own folder, and a relative path is taken
// from the current one.
void TestStartup::appPathFromArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("path");
    QTest::newRow("separate value") << QStringList{"p", "--app-dir", "/tmp/a/b/"} << "/tmp/a/b";
    QTest::newRow("joined value") << QStringList{"p", "--app-dir=/tmp/x/./y"} << "/tmp/x/y";
    QTest::newRow("none") << QStringList{"p"} << QCoreApplication::applicationDirPath();
    QTest::newRow("option without value") << QStringList{"p", "--app-dir"} << QCoreApplication::applicationDirPath();
    QTest::newRow("relative") << QStringList{"p", "--app-dir", "rel"} << QDir::current().absoluteFilePath("rel");
}

void TestStartup::appPathFromArguments()
{
    QFETCH(QStringList, args);
    QFETCH(QString, path);
    QCOMPARE(AppPathFromArguments(args), QDir::cleanPath(path));
}

void TestStartup::readIni_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // The shared sample starts with a UTF-8 byte order mark and ends in a bare "\n", so both must
    // be accepted along with the usual "\r\n".
    const QByteArray file = "\xEF\xBB\xBF; comment=1\r\n[Other]\r\nMoreSoft = 3 \r\nnote=a, b; c\r\n"
                            "quoted=\" x \"\r\nempty=\r\neq=a=b\r\n\r\n[Second]\r\nMoreSoft=9\n";
    QTest::newRow("spaces around") << file << "Other" << "MoreSoft" << "3";
    QTest::newRow("case of names") << file << "other" << "moresoft" << "3";
    QTest::newRow("comma kept") << file << "Other" << "note" << "a, b; c";
    // Only the quotes go; the spaces inside them belong to the value.
    QTest::newRow("quotes removed") << file << "Other" << "quoted" << " x ";
    // A key that is there but empty gives "", not the default. The default "<def>" occurs in no
    // sample, which keeps the two cases apart.
    QTest::newRow("empty value") << file << "Other" << "empty" << "";
    QTest::newRow("equals in value") << file << "Other" << "eq" << "a=b";
    QTest::newRow("other section") << file << "Second" << "MoreSoft" << "9";
    QTest::newRow("missing key") << file << "Other" << "none" << "<def>";
    // A line above the first section header belongs to no section, so it isn't found under
    // "Other".
    QTest::newRow("key before any section") << QByteArray("MoreSoft=4\r\n[Other]\r\n") << "Other" << "MoreSoft" << "<def>";
    // The section appears twice and the key differs in case, yet the two count as the same name
    // and the earlier value wins.
    QTest::newRow("first of a repeated key") << QByteArray("[Other]\r\nk=1\r\n[Other]\r\nK=2\r\n") << "Other" << "k"
                                             << "1";
}

void TestStartup::readIni()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    QVERIFY(writeText(path, content));
    QCOMPARE(ReadIniText(path, section, key, QStringLiteral("<def>")), value);
    // the one-pass read of the section agrees
    QCOMPARE(ReadIniSection(path, section).text(key, QStringLiteral("<def>")), value);
}

// With no AppPath in the session the config path falls back to the folder of the executable. The
// saved path is put back before the comparison, so a failure can't leave it cleared for later
// tests.
void TestStartup::configPathBeforeStartup()
{
    const QString saved = Session().AppPath;
    EditSession().AppPath.clear();
    const QString path = ConfigIniPath();
    EditSession().AppPath = saved;
    QCOMPARE(path, QCoreApplication::applicationDirPath() + QStringLiteral("/config.ini"));
}

// Each row gives the whole file before and after, because line ends, blank lines and the place of
// the new line matter as much as the value.
void TestStartup::writeIni_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");
    // The old line is found whatever its case, but the new one takes the caller's spelling:
    // "MoreSoft=3" becomes "moresoft=0" in the same place.
    QTest::newRow("replace in place")
        << QByteArray("; c\r\n[Other]\r\nMoreSoft=3\r\nx=1\r\n") << "Other" << "moresoft" << "0"
        << QByteArray("; c\r\n[Other]\r\nmoresoft=0\r\nx=1\r\n");
    // The new key goes after the last entry of its section, ahead of the blank line that separates
    // it from the next one.
    QTest::newRow("add to its section")
        << QByteArray("[Other]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n") << "Other" << "mypwd" << "DP1:abc"
        << QByteArray("[Other]\r\nx=1\r\nmypwd=DP1:abc\r\n\r\n[B]\r\ny=2\r\n");
    // Bare "\n" line ends are written back as "\r\n", and a blank line is put before the added
    // section.
    QTest::newRow("new section") << QByteArray("[B]\ny=2\n") << "Other" << "MoreSoft" << "0"
                                 << QByteArray("[B]\r\ny=2\r\n\r\n[Other]\r\nMoreSoft=0\r\n");
    QTest::newRow("no file") << QByteArray() << "Other" << "MoreSoft" << "0"
                             << QByteArray("[Other]\r\nMoreSoft=0\r\n");
    // Both the "\r" and the "\n" turn into a space, hence the two spaces in "a  b=c". Otherwise
    // "b=c" would become a key of its own.
    QTest::newRow("line breaks in a value") << QByteArray("[Other]\r\n") << "Other" << "k" << "a\r\nb=c"
                                            << QByteArray("[Other]\r\nk=a  b=c\r\n");
}

void TestStartup::writeIni()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    // An empty starting text means that no file is made, so WriteIniText() has to create it.
    if (!before.isEmpty())
        QVERIFY(writeText(path, before));
    QVERIFY(WriteIniText(path, section, key, value));
    QCOMPARE(readText(path), after);
}

// The application object made here exists before the tests run; the pixmaps and
// applicationDirPath() depend on it.
QTEST_MAIN(TestStartup)
#include "test_startup.moc"
