// The refresh commands and the backup with its download, through the main
// window against the fake server.
#include "core/right_codes.h"
#include "start_fixture.h"

#include "shell/main_tools.h"
#include "shell/main_window.h"
#include "tests/support/fake_server.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Puts a main window in front of a fake server for the tests below, which queue replies, start a
// command, call settle and then compare messages and requests. The StartFixture base is built
// first, so the databases and session values exist before the window does. The server is declared
// ahead of main and therefore outlives it.
struct MainToolsFixture : StartFixture {
    FakeServer server;
    TFrm_Main main;
    QStringList proposedNames;
    QString chosenPath;          // what the save dialog answers

    // Passing false answers questions with No unless a test calls answerNext(true) first.
    MainToolsFixture() : StartFixture(false)
    {
        EditSession().SrvUrl = server.url();
        // Must be set before show(), so that showing the window does not begin a session and add
        // requests of its own.
        main.StartSessionOnShow = false;
        // An empty function keeps the window from ending the test process.
        main.TerminateApplication = [] {};
        main.resize(1000, 700);
        main.show();
        // Stands in for the save dialog. chosenPath is read when the dialog is asked for, so a
        // test can set it after construction; an empty path means cancelled.
        SetBackupSaveDialog([this](QWidget *, const QString &proposed) {
            proposedNames << proposed;
            return chosenPath;
        });
    }
    ~MainToolsFixture()
    {
        // The base destructor waits as well, but by then main and server are already destroyed.
        // Waiting here lets workers finish while both still exist.
        concurrency::waitForWorkers(20000);
        SetBackupSaveDialog(nullptr);
    }
    // Waits until the workers are done and the window is usable again.
    void settle()
    {
        // Finished workers are not enough: their results are still handled in the event loop.
        // QTRY_VERIFY runs that loop until the window is enabled, and the last short wait lets
        // remaining events through.
        QVERIFY(concurrency::waitForWorkers(20000));
        QTRY_VERIFY(main.isEnabled());
        QTest::qWait(20);
    }
};

} // namespace

class TestMainTools : public QObject {
    Q_OBJECT
private slots:
    // An empty msg means success and a filled one is shown as it stands. A missing msg, a dropped
    // connection and an error page all end in the same general failure text.
    void refreshes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("views, done") << 0 << FakeReply::json({{"msg", ""}}) << "刷新成功！";
        QTest::newRow("keys, refused") << 1 << FakeReply::json({{"msg", "刷新失败：表被锁定"}}) << "刷新失败：表被锁定";
        QTest::newRow("first letters, no msg") << 2 << FakeReply::json({{"other", "1"}}) << "刷新失败！";
        QTest::newRow("no answer") << 0 << FakeReply::close() << "刷新失败！";
        QTest::newRow("error page") << 1 << FakeReply::html500() << "刷新失败！";
    }
    void refreshes()
    {
        QFETCH(int, kind);
        QFETCH(FakeReply, reply);
        QFETCH(QString, message);
        MainToolsFixture f;
        // The reply has to be in place before StartRefresh sends its request.
        f.server.reply(QStringLiteral("XT_Refresh/"), reply);
        f.main.RefreshKind = kind;
        StartRefresh(f.main);
        f.settle();
        QCOMPARE(f.messages.infoTexts(), QStringList{message});
        const QList<FakeRequest> sent = f.server.requests(QStringLiteral("XT_Refresh/"));
        QCOMPARE(sent.size(), 1);
        // Comparing the whole list makes an extra, missing or reordered member fail.
        QCOMPARE(sent[0].keys(), (QStringList{"loginflag", "accountid", "opid", "refreshflag"}));
        // The flag travels as a JSON number, unlike fileflag in the download request, which is
        // text.
        QVERIFY(sent[0].isIntMember(QStringLiteral("refreshflag")));
        QCOMPARE(sent[0].text(QStringLiteral("refreshflag")).toInt(), kind);
    }

    // Kind 3 does not go through the server. With no time server host set it fails locally, giving
    // one message and no request.
    void clockRefreshSendsNothing()
    {
        MainToolsFixture f;
        const QString host = Session().TimeServerHost;
        EditSession().TimeServerHost.clear();
        f.main.RefreshKind = 3;
        StartRefresh(f.main);
        f.settle();
        // Put back before the checks, because a failing QCOMPARE leaves the method at once.
        EditSession().TimeServerHost = host;
        QCOMPARE(f.server.requestCount(), 0);
        QCOMPARE(f.messages.infoTexts().size(), 1);
        // Just the beginning is compared, which leaves room for a reason after it.
        QVERIFY(f.messages.infoTexts().first().startsWith(QStringLiteral("刷新失败！")));
    }

    void backupAnswers_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("message");   // information box; empty: a question instead
        QTest::newRow("refused by the server") << FakeReply::json({{"msg", "没有备份权限"}}) << "系统管理员权限"
                                               << "没有备份权限";
        QTest::newRow("no answer") << FakeReply::close() << "系统管理员权限" << "备份失败！";
        // A file name alone does not count as success; msg must be present and empty.
        QTest::newRow("no msg") << FakeReply::json({{"backfile", "a.db"}}) << "系统管理员权限" << "备份失败！";
        // This row and the next get the same answer from the server. The role alone decides
        // between being told the server path and being asked about a download.
        QTest::newRow("operator without the administrator role")
            << FakeReply::json({{"msg", ""}, {"backfile", "D:\\Backup\\lx_20240305.bak"}}) << "业务员"
            << "备份成功！已备份到服务器电脑上：D:\\Backup\\lx_20240305.bak";
        QTest::newRow("administrator") << FakeReply::json({{"msg", ""}, {"backfile", "D:\\Backup\\lx_20240305.bak"}})
                                       << "系统管理员权限" << "";
    }
    void backupAnswers()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, role);
        QFETCH(QString, message);
        MainToolsFixture f;
        // Comes after the fixture, whose constructor sets the administrator role itself. The
        // rights stay the same in all rows, so a difference comes from the role.
        StartFixture::setOperator(role, Rights::BackupAdd);
        EditSession().OpName = QStringLiteral("张伟");
        f.server.reply(QStringLiteral("XT_BakMyData/"), reply);
        StartBackup(f.main);
        f.settle();
        const QList<FakeRequest> sent = f.server.requests(QStringLiteral("XT_BakMyData/"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].keys(), (QStringList{"loginflag", "accountid", "opid", "op"}));
        // The operator name must arrive intact with its non-ASCII characters.
        QCOMPARE(sent[0].text(QStringLiteral("op")), QStringLiteral("张伟"));
        if (message.isEmpty()) {
            // The box may appear after settle returns, so the comparison is retried.
            QTRY_COMPARE(f.messages.questionTexts(),
                         QStringList{QStringLiteral("备份成功！已备份到服务器电脑上：D:\\Backup\\lx_20240305.bak\r\n\r\n\r\n"
                                                    "是否将该备份文件下载到本机电脑上？")});
            QVERIFY(f.messages.infoTexts().isEmpty());
            // answered No: nothing more happens
            QVERIFY(f.proposedNames.isEmpty());
            QCOMPARE(f.server.requests(QStringLiteral("AA_GetFile/")).size(), 0);
        } else {
            QTRY_COMPARE(f.messages.infoTexts(), QStringList{message});
            QVERIFY(f.messages.questionTexts().isEmpty());
        }
    }

    // The name starts after the last separator of either kind: D:/data\x/acc.bak gives acc.bak. A
    // name without separators stays unchanged.
    void proposedFileName_data()
    {
        QTest::addColumn<QString>("backfile");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("windows path") << "D:\\Backup\\lx_20240305.bak" << "lx_20240305.bak";
        QTest::newRow("slash path") << "/srv/backup/acc1.db" << "acc1.db";
        QTest::newRow("mixed") << "D:/data\\x/acc.bak" << "acc.bak";
        QTest::newRow("plain name") << "backup_1_20240305.db" << "backup_1_20240305.db";
    }
    void proposedFileName()
    {
        QFETCH(QString, backfile);
        QFETCH(QString, proposed);
        QCOMPARE(BackupProposedFileName(backfile), proposed);
    }

    void cancelledSaveDialogSendsNothing()
    {
        MainToolsFixture f;
        // Says Yes to the download question, so the empty path is what stops the download.
        f.messages.answerNext(true);
        f.chosenPath.clear();
        f.server.reply(QStringLiteral("XT_BakMyData/"), {{"msg", ""}, {"backfile", "D:\\Backup\\lx.bak"}});
        StartBackup(f.main);
        f.settle();
        // Proves that the dialog was reached; otherwise the zero requests below would show
        // nothing.
        QTRY_COMPARE(f.proposedNames, QStringList{QStringLiteral("lx.bak")});
        // Settling again gives a wrongly started download time to reach the server before requests
        // are counted.
        f.settle();
        QCOMPARE(f.server.requests(QStringLiteral("AA_GetFile/")).size(), 0);
        QVERIFY(f.messages.infoTexts().isEmpty());
    }

    // The whole road: backup, question, file chosen, download written.
    void downloads_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("written");
        // The length is given because the text contains a zero byte, which would otherwise end it:
        // 15 characters, the zero and 12 more make 28, repeated to 1400 bytes. This also shows
        // that binary content survives the trip.
        const QByteArray content = QByteArray("SQLite format 3\0backup bytes", 28).repeated(50);
        QTest::newRow("file arrives") << FakeReply::json({{"msg", ""}, {"filecontent", QString::fromLatin1(content.toBase64())}})
                                      << true;
        // Empty content is a failure even though msg reports no error.
        QTest::newRow("empty content") << FakeReply::json({{"msg", ""}, {"filecontent", ""}}) << false;
        QTest::newRow("no content member") << FakeReply::json({{"msg", "文件不存在！"}}) << false;
        QTest::newRow("not base64") << FakeReply::json({{"msg", ""}, {"filecontent", "@@@@"}}) << false;
        QTest::newRow("connection dropped") << FakeReply::close() << false;
        // The header promises 9000 bytes but the body stops inside the base64 text, so a partial
        // answer must not be saved as a backup.
        QTest::newRow("cut off mid-answer")
            << FakeReply::raw(QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 9000\r\n\r\n"
                                         "{\"result\":[{\"msg\":\"\",\"filecontent\":\"U1FMaXRl"))
            << false;
    }
    void downloads()
    {
        QFETCH(FakeReply, reply);
        QFETCH(bool, written);
        MainToolsFixture f;
        QTemporaryDir target;
        const QString path = target.filePath(QStringLiteral("local.bak"));
        // an earlier download of the same name stays whole when this one fails
        {
            // The scope closes the file, so its content is on disk before the download starts.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("earlier backup");
        }
        f.chosenPath = path;
        f.messages.answerNext(true);
        f.server.reply(QStringLiteral("XT_BakMyData/"), {{"msg", ""}, {"backfile", "backup_1_20240305.db"}});
        f.server.reply(QStringLiteral("AA_GetFile/"), reply);
        StartBackup(f.main);
        // Backup and download run one after the other, and settle alone could return between them.
        // Success and failure both end in one information box, which marks the end in either case.
        QTRY_COMPARE_WITH_TIMEOUT(f.messages.infoTexts().size(), 1, 20000);
        f.settle();
        QCOMPARE(f.main.BackupFileName, QStringLiteral("backup_1_20240305.db"));
        QCOMPARE(f.main.BackupSavePath, path);
        const QList<FakeRequest> sent = f.server.requests(QStringLiteral("AA_GetFile/"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].keys(), (QStringList{"loginflag", "accountid", "opid", "fileflag", "fileuid"}));
        QCOMPARE(sent[0].text(QStringLiteral("fileflag")), QStringLiteral("0"));
        QVERIFY(!sent[0].isIntMember(QStringLiteral("fileflag")));
        // The server gets back the name it reported in backfile, not the local path chosen for
        // saving.
        QCOMPARE(sent[0].text(QStringLiteral("fileuid")), QStringLiteral("backup_1_20240305.db"));

        QFile f2(path);
        QVERIFY(f2.open(QIODevice::ReadOnly));
        if (written) {
            QCOMPARE(f.messages.infoTexts(), QStringList{QStringLiteral("下载成功！已下载到本机电脑上：") + path});
            QCOMPARE(f2.readAll(), QByteArray("SQLite format 3\0backup bytes", 28).repeated(50));
        } else {
            QCOMPARE(f.messages.infoTexts(), QStringList{QStringLiteral("下载文件失败！")});
            // A failed download must leave the earlier file byte for byte as it was.
            QCOMPARE(f2.readAll(), QByteArray("earlier backup"));
        }
        // no temporary file is left beside the target
        QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("local.bak")});
    }

    // Calls SrvGetBackupFile directly, without window or dialog. The returned text is the message
    // for the user.
    void downloadIntoAFolderThatCannotBeWritten()
    {
        // Declared before the fixture, so the server still runs while the fixture's destructor
        // waits for workers.
        FakeServer server;
        StartFixture fx;
        EditSession().SrvUrl = server.url();
        // The content is valid base64, which leaves the missing target folder as the cause of the
        // failure.
        server.reply(QStringLiteral("AA_GetFile/"), {{"msg", ""}, {"filecontent", QString::fromLatin1(QByteArray("x").toBase64())}});
        HttpClient client;
        QCOMPARE(SrvGetBackupFile(client, QStringLiteral("a.db"), QStringLiteral("/nonexistent-folder/sub/a.db")),
                 QStringLiteral("下载文件失败！"));
    }
};

QTEST_MAIN(TestMainTools)
#include "test_main_tools.moc"
