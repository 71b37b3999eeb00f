// The staff saves, the rights copy, the password reset and the import run
// against the stand-in server.
#include "../platform/sheet/sheet_fixtures.h"
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/server_request.h"
#include "platform/data/memtable.h"
#include "platform/net/http_client.h"
#include "platform/sheet/spreadsheet_reader.h"
#include "staff/import_kinds.h"
#include "staff/import_run.h"
#include "staff/rights_matrix.h"
#include "staff/staff_conditions.h"
#include "staff/staff_save_request.h"
#include "tests/support/devserver_process.h"
#include "tests/support/shell/devserver_sign_in.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
// Ids of accounts that the server must already hold. The sign-ins below pair each of them with its
// account name and the password that server.password returns for that name.
constexpr int kAdmin = 1;
constexpr int kZhang = 2;
constexpr int kLi = 3;
}

// The slots share one server process and one client and run in the order declared, so data written
// by one slot is still there for the next. A slot that signs in as another operator signs the
// admin in again before it ends, because the following slot starts from that session.
class TestStaffDevserver : public QObject {
    Q_OBJECT
private:
    DevserverProcess server;
    HttpClient client;

    bool signIn(int op, const QString &name, const QString &password)
    {
        return SignInToDevserver(client, op, name, password).signedIn();
    }
    // Returns the codes in ascending order, since the query sorts by tablecode; that lets callers
    // compare with literal lists. The optional table receives the full rows, whose ids the matrix
    // needs to revoke a right.
    QStringList rightsOf(qint64 staffId, MemTable *table = nullptr)
    {
        MemTable t;
        SrvGetPackData(t, client, 0, "xt_authoritydetail", "*", "tablecode asc", 1, QStringLiteral("staffid=%1").arg(staffId));
        QStringList codes;
        for (int r = 0; r < t.recordCount(); ++r)
            codes << t.text(r, t.findColumn(u"tablecode"));
        if (table)
            *table = t;
        return codes;
    }
    // Returns an empty string on success, the text "body" if the request could not be built, or
    // else the server's message. The id comes from the tbid of the reply.
    QString save(const StaffSaveInput &in, MemTable &rights, qint64 *id = nullptr)
    {
        JsonRequest body;
        if (!BuildStaffSaveBody(in, ServerRequestHead(), rights, body))
            return QStringLiteral("body");
        const ServerReply reply = PostToServer(client, QStringLiteral("AA_EditMulit/"), body);
        if (id)
            *id = reply.int64Value(u"tbid");
        return ReplyMessage(reply, QStringLiteral("保存失败！"));
    }

private slots:
    void initTestCase()
    {
        // The order is fixed: the port is known only once the process runs, and signing in needs
        // the link to that port.
        QVERIFY2(server.start(QStringLiteral(DEVSERVER_BIN)), qPrintable(server.output()));
        QCOMPARE(LinkToDevserver(server.port()), QString());
        QVERIFY(signIn(kAdmin, "admin", server.password("admin")));
    }

    void staffWithRights()
    {
        StaffSaveInput in;
        in.saveMode = 1;
        in.values.text = {{"name", "测试'员工"}, {"tablecode", ""}};
        in.values.flag = {{"loginflag_p", true}};
        in.values.departmentId = 2;
        in.opId = Session().OpId;
        in.now = QDateTime::currentDateTime();
        MemTable rights;
        RightsMatrix matrix;
        // Nothing is stored for a new member, so every cell starts unset and each toggle below
        // grants. Module 3 with operation 2 becomes code 0100302, and module 13 with operation 2
        // becomes 0101302.
        matrix.load(rights);
        matrix.toggle(3, 2);
        matrix.toggle(13, 2);
        matrix.applyChanges(rights);
        qint64 id = 0;
        QCOMPARE(save(in, rights, &id), QString());
        QVERIFY(id > 0);
        QCOMPARE(rightsOf(id), QStringList({"0100302", "0101302"}));
        MemTable row;
        QVERIFY(SrvGetPackData(row, client, 0, "v_aa_stafflist a", "*", "staffid asc", 1, QStringLiteral("staffid=%1").arg(id)));
        QCOMPARE(row.text(0, row.findColumn(u"name")), QStringLiteral("测试'员工"));
        QVERIFY(!row.text(0, row.findColumn(u"tablecode")).isEmpty());   // numbered by the server

        // modify: revoke one right, keep a code outside the matrix
        QVERIFY(PostToServer(client, "AA_Insert1/", [&] {
                    // The code goes in through the plain insert request because the matrix cannot
                    // produce it: 0101311 reads as module 13, operation 11, and the matrix has no
                    // such operation.
                    JsonRequest r = ServerRequestHead();
                    r.addString("tbname", "xt_authoritydetail");
                    r.addString("fldname", "staffid,tablecode");
                    r.addString("fldcontent", QStringLiteral("%1,'0101311'").arg(id));
                    r.addString("condition", "1=0");
                    r.addString("repeat", "");
                    r.addString("tbid", "authoritydetailid");
                    r.addInt("billflag", 0);
                    r.addInt("billid", 0);
                    r.addInt("referbillid", 0);
                    return r;
                }()).isValid());
        MemTable stored;
        // Read again after the insert, so that the table holds the stored row ids and the extra
        // code. The same toggle(13, 2) now revokes, because load finds that right set.
        rightsOf(id, &stored);
        matrix.load(stored);
        matrix.toggle(13, 2);
        matrix.applyChanges(stored);
        in.saveMode = 2;
        in.recordId = id;
        // The loaded values are what the save compares the new ones with to find the changed
        // columns.
        for (int c = 0; c < row.columnCount(); ++c)
            in.loaded.insert(row.column(c).name, row.text(0, c));
        in.values.text = {{"name", "测试员工"}, {"tablecode", row.text(0, row.findColumn(u"tablecode"))}};
        QCOMPARE(save(in, stored), QString());
        QCOMPARE(rightsOf(id), QStringList({"0100302", "0101311"}));

        // an operator without the rights right cannot change rights
        QVERIFY(signIn(kZhang, "张伟", server.password("张伟")));
        // Starts from the rights as stored and sets every cell, so the save carries many inserts.
        // The server must refuse it with a message about rights.
        MemTable mine;
        rightsOf(id, &mine);
        matrix.load(mine);
        matrix.setAll(true);
        matrix.applyChanges(mine);
        const QString refused = save(in, mine);
        QVERIFY2(refused.contains(QStringLiteral("权限")), qPrintable(refused));
        QVERIFY(signIn(kAdmin, "admin", server.password("admin")));
        // Read back as admin: the list is the same as before the refused save, so no part of it
        // was stored.
        QCOMPARE(rightsOf(id), QStringList({"0100302", "0101311"}));
    }

    void rightCopyAndReset()
    {
        const QStringList source = rightsOf(kZhang);
        const ServerReply copy = PostToServer(client, "XT_RightCopy/", RightCopyBody(ServerRequestHead(), kZhang, {kLi}));
        QCOMPARE(ReplyMessage(copy, "复制失败！"), QString());
        // Whole sorted lists are compared, so a missing right fails the test just as an extra one
        // does.
        QCOMPARE(rightsOf(kLi), source);

        const QString oneTime = MakeOneTimePassword();
        const ServerReply reset = PostToServer(
            client, "XT_LoginPWD/", PasswordResetBody(Session().AccountId, Session().OpId, Session().OpName, kLi, oneTime));
        QCOMPARE(ReplyMessage(reset, "重置密码失败！"), QString());
        // A second client tries the passwords: the old one must fail and the one-time one must
        // work. From here on this account no longer accepts server.password.
        HttpClient other;
        QVERIFY(!SignInToDevserver(other, kLi, "李娜", server.password("李娜")).signedIn());
        QVERIFY(SignInToDevserver(other, kLi, "李娜", oneTime).signedIn());
        QVERIFY(signIn(kAdmin, "admin", server.password("admin")));
    }

    void importWithRefusedRows()
    {
        const QList<QStringList> rows {
            {"编号(产品编号)", "*产品名称", "单位", "进货价", "录入人", "无关列"},
            {"IMP-1", "  导入螺丝 ", "个", "1.5", "别人", "x"},
            {"", "无编号", "个", "1", "", ""},
            {"IMP-2", "单位不对", "桶", "1", "", ""},
            {"IMP-3", "价格不对", "个", "abc", "", ""},
            {"IMP-1", "重复编号", "", "", "", ""},
            {"IMP-4", "好的", "", "", "", ""},
        };
        SpreadsheetReader reader;
        QVERIFY(reader.openData(MakeTableXlsx("产品", rows)));
        SheetData sheet;
        QVERIFY(reader.readSheet(0, sheet));
        ImportRunInput in;
        in.kind = 0;
        in.captions = ImportKindOf(0).fields;
        in.pairing = PairImportColumns(in.captions, sheet.columns());
        // -1 means that no required caption is left without a column.
        QCOMPARE(FirstUnpairedRequired(in.captions, in.pairing), -1);
        in.head = ServerRequestHead();
        // The run gets the address and the token as plain values instead of the shared client.
        in.url = Session().SrvUrl + "AA_InputData/";
        in.tokenHeader = SessionTokenHeader;
        in.token = Session().SessionToken.toLatin1();
        QStringList ok;
        QStringList failed;
        RunImportRows(in, sheet, [&](const ImportRowResult &r) { (r.failed ? failed : ok) << r.line; });
        QCOMPARE(ok, QStringList({"导入成功！行(2)", "导入成功！行(7)"}));
        QCOMPARE(failed, QStringList({"导入失败！行(3)产品编号不能为空！", "导入失败！行(4)单位不存在：桶",
                                      "导入失败！行(5)进货价不是有效的数字：abc", "导入失败！行(6)产品编号已存在：IMP-1"}));
        MemTable goods;
        QVERIFY(SrvGetPackData(goods, client, 0, "v_aa_goodslist a", "*", "goodsid asc", 1, "tablecode='IMP-1'"));
        QCOMPARE(goods.text(0, goods.findColumn(u"name")), QStringLiteral("导入螺丝"));
        QCOMPARE(goods.text(0, goods.findColumn(u"by_goodsunit")), QStringLiteral("个"));
        // the audit values are the session's, not the sheet's
        QCOMPARE(goods.text(0, goods.findColumn(u"updateopid")), QString::number(kAdmin));

        QTemporaryDir dir;
        const QString path = dir.filePath("InErrorInfo.txt");
        QVERIFY(WriteImportResultFile(path, failed));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The file starts with the three bytes of the UTF-8 mark, which mid(3) skips below. Four
        // failures give four CRLF line ends, and a doubled CR would show that line ends were
        // translated twice.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(bytes.count("\r\n"), 4);
        QVERIFY(!bytes.contains("\r\r"));
        QCOMPARE(QString::fromUtf8(bytes.mid(3)).split("\r\n").first(), failed.first());
    }
};

QTEST_MAIN(TestStaffDevserver)
#include "test_staff_devserver.moc"
