// The synchronisation of print styles from the server's list: which rows
// are fetched, what a refresh keeps, and that local work is kept aside.
#include "printing/print_style_sync.h"

#include "core/globals.h"
#include "platform/data/memtable.h"
#include "platform/localdb/localdb.h"
#include "platform/net/http_client.h"
#include "tests/support/fake_server.h"
#include "tests/support/temp_app_dir.h"
#include "tests/support/test_paths.h"
#include "tests/printing/printcfg_fixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

// Runs a print style synchronisation against a temporary application folder, a local database and
// a fake HTTP server. Each data row describes the local state and the server's answer, and names
// the expected outcome: whether the file is fetched, whether it replaces the local one, and
// whether the old file is kept as a .bak. The test builds that state, hands a one-row server list
// to SyncPrintCfg, then reads back the requests, the Print folder and the printcfg table. The
// server row always carries 2024-05-01 10:00:00, so localPosted decides which side is newer.
class TestPrintStyleSync : public QObject {
    Q_OBJECT
private slots:
    void sync_data();
    void sync();
};

void TestPrintStyleSync::sync_data()
{
    QTest::addColumn<QString>("printFile");
    QTest::addColumn<bool>("localRow");
    QTest::addColumn<QString>("localPosted");   // empty: null
    QTest::addColumn<bool>("serverHasFile");
    QTest::addColumn<bool>("fetched");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<bool>("keptAside");
    QTest::addColumn<bool>("editedSince");     // the local file is newer than its style's time
    QTest::newRow("new style") << "aa_pactlist1.fr3" << false << "" << true << true << true << false << false;
    // 2024-04-01 is before the server's 2024-05-01, so the file is fetched; the local file is
    // given that same April time, counts as unedited and is overwritten without a .bak.
    QTest::newRow("local older") << "aa_pactlist1.fr3" << true << "2024-04-01 08:00:00" << true << true << true << false << false;
    QTest::newRow("local older, edited since") << "aa_pactlist1.fr3" << true << "2024-04-01 08:00:00" << true << true << true << true << true;
    // Equal times count as up to date: a fetch needs a strictly newer server row.
    QTest::newRow("local equal") << "aa_pactlist1.fr3" << true << "2024-05-01 10:00:00" << true << false << false << false << false;
    QTest::newRow("local newer") << "aa_pactlist1.fr3" << true << "2024-06-01 08:00:00" << true << false << false << false << false;
    // A null local time cannot show that the file is untouched, so it is refreshed and the old
    // file kept aside, although editedSince is false.
    QTest::newRow("never synchronised") << "aa_pactlist1.fr3" << true << "" << true << true << true << true << false;
    // The server is asked but returns no content: the local file and its row must stay as they
    // are, and no .bak appears.
    QTest::newRow("empty answer") << "aa_pactlist1.fr3" << true << "2024-04-01 08:00:00" << false << true << false << false << false;
    // the name is reduced to its last part: the file lands inside "Print"
    QTest::newRow("name leaving the folder") << "../aa_pactlist1.fr3" << false << "" << true << true << true << false << false;
}

void TestPrintStyleSync::sync()
{
    QFETCH(QString, printFile);
    QFETCH(bool, localRow);
    QFETCH(QString, localPosted);
    QFETCH(bool, serverHasFile);
    QFETCH(bool, fetched);
    QFETCH(bool, replaced);
    QFETCH(bool, keptAside);
    QFETCH(bool, editedSince);

    SessionSnapshot session;
    TempAppDir app;
    FakeServer server;
    TestSession signedIn(server.url());
    EditSession().LocalDbPassword.clear();
    QVERIFY(MakePrintCfgDb(app.filePath(QStringLiteral("cltprintcfg.mdb"))));
    LocalDb db;
    QVERIFY(db.open(app.filePath(QStringLiteral("cltprintcfg.mdb")), QString()));
    QDir(app.path()).mkpath(QStringLiteral("Print"));
    const QString localFile = app.filePath(QStringLiteral("Print/aa_pactlist1.fr3"));
    if (localRow) {
        QVERIFY(db.exec(QStringLiteral("insert into printcfg (stylename, DefaultName, PrintFile, curno, flag1, flag2, qty, postdatetime) "
                                       "values ('本地', '合同列表', ?, 7, 0, 1, 3, ?)"),
                        {printFile, localPosted.isEmpty() ? QVariant() : QVariant(localPosted)}));
        QFile f(localFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("local work");
        f.close();
        // Without this step the file keeps the time of the write just done, which is later than
        // the localPosted values used here; that is how the "edited since" row gets its newer
        // file.
        if (!editedSince && !localPosted.isEmpty()) {
            // ReadWrite keeps the content, where WriteOnly would truncate it, and setFileTime()
            // needs an open file. The close() above has flushed the write, so it cannot move the
            // time again.
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime::fromString(localPosted, QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                  QFileDevice::FileModificationTime));
        }
    }
    server.replyAlways(QStringLiteral("AA_GetFile/"),
                       FakeReply::json({{"msg", ""}, {"filecontent", serverHasFile ? QString::fromLatin1(QByteArray("server copy").toBase64()) : QString()}}));

    MemTable list;
    list.setColumns({{"PrintFile", FieldType::WideString}, {"stylename", FieldType::WideString},
                     {"DefaultName", FieldType::WideString}, {"MydefineName", FieldType::WideString},
                     {"curno", FieldType::Int32}, {"flag1", FieldType::Int32}, {"flag2", FieldType::Int32},
                     {"qty", FieldType::Int32}, {"defaultstyle", FieldType::Int32}, {"remark", FieldType::WideString},
                     {"postop", FieldType::WideString}, {"postaccountid", FieldType::Int32},
                     {"postdatetime", FieldType::DateTime}});
    list.append();
    list.field(u"PrintFile").setValue(printFile);
    list.field(u"stylename").setValue(QStringLiteral("服务器样式"));
    list.field(u"DefaultName").setValue(QStringLiteral("合同列表"));
    list.field(u"curno").setValue(1);
    list.field(u"flag2").setValue(1);
    list.field(u"qty").setValue(1);
    list.field(u"postdatetime").setValue(QDateTime(QDate(2024, 5, 1), QTime(10, 0)));
    list.post();

    HttpClient client;
    // An empty string means success, expected in every row, even when the server sends no content.
    QCOMPARE(SyncPrintCfg(false, list, client), QString());
    QCOMPARE(server.requests(QStringLiteral("AA_GetFile/")).size(), fetched ? 1 : 0);
    QFile f(localFile);
    const QByteArray now = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    QCOMPARE(now == "server copy", replaced);
    const QStringList aside = QDir(app.filePath(QStringLiteral("Print"))).entryList({QStringLiteral("*.bak")});
    QCOMPARE(aside.size(), keptAside ? 1 : 0);
    if (keptAside) {
        QFile b(app.filePath(QStringLiteral("Print/") + aside.front()));
        QVERIFY(b.open(QIODevice::ReadOnly));
        QCOMPARE(b.readAll(), QByteArray("local work"));
    }
    // This is where "../aa_pactlist1.fr3" would land if it were joined to Print unreduced.
    QVERIFY(!QFile::exists(app.filePath(QStringLiteral("aa_pactlist1.fr3"))));
    const auto rows = db.query(QStringLiteral("select stylename, curno, qty from printcfg"));
    QVERIFY(rows);
    if (!localRow) {
        QCOMPARE(rows->rows.size(), replaced ? 1 : 0);
    } else {
        QCOMPARE(rows->rows.size(), 1);
        // a refresh takes the name, keeps the local number and data set count
        QCOMPARE(rows->rows.front().value(0).toString(), replaced ? QStringLiteral("服务器样式") : QStringLiteral("本地"));
        // The local row was made with curno 7 and qty 3 while the server sends 1 for both, so a
        // value taken from the server would show.
        QCOMPARE(rows->rows.front().value(1).toInt(), 7);
        QCOMPARE(rows->rows.front().value(2).toInt(), 3);
    }
}

QTEST_MAIN(TestPrintStyleSync)
#include "test_print_style_sync.moc"
