// Print styles: the editor's save cases, new file names that never replace
// a template, and the list's delete and restore on the files.
#include "printing/print_style_edit.h"
#include "printing/print_style_list.h"
#include "printing/print_style_rules.h"
#include "printing/print_styles.h"

#include "core/globals.h"
#include "core/message_capture.h"
#include "platform/grid/data_grid.h"
#include "platform/localdb/localdb.h"
#include "tests/support/fake_server.h"
#include "tests/support/temp_app_dir.h"
#include "tests/support/test_paths.h"
#include "tests/printing/printcfg_fixture.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

namespace {

// Tests print styles as an operator meets them: saving through the editor, then deleting,
// restoring and uploading from the list. The tests that need a database start with a Fixture,
// which prepares a temporary folder with a printcfg database, the Print and Print_bak folders and
// a sample for each kind. Styles are added through the real editor, so their file names and
// numbers depend on the order of the saves. Results are read back through separate connections,
// the files on disk and the captured messages. Tests of missing rights change the session before
// they build the list.
struct Fixture {
    SessionSnapshot session;
    TempAppDir app;
    ScopedMessageCapture messages{true};

    Fixture()
    {
        EditSession().LocalDbPassword.clear();
        // The full-rights role the tests start from; those about missing rights replace it with an
        // ordinary one.
        EditSession().OpRightName = QStringLiteral("系统管理员权限");
        QVERIFY(MakePrintCfgDb(app.filePath(QStringLiteral("cltprintcfg.mdb"))));
        QDir(app.path()).mkpath(QStringLiteral("Print"));
        QDir(app.path()).mkpath(QStringLiteral("Print_bak"));
        // Kinds 0 to 3. A save without an imported file needs its kind's sample and is refused
        // when that is gone, as editorSaves() checks at its end.
        for (int k = 0; k < 4; ++k)
            QFile::copy(TestSourceDir() + QStringLiteral("/resources/stage/Print_bak/") + PrintKindSample(k),
                        app.filePath(QStringLiteral("Print_bak/") + PrintKindSample(k)));
    }

    // Saves a new style through the editor; returns the message shown, empty on success.
    QString addStyle(int flag2, const QString &name, const QString &source = QString())
    {
        // Drops the messages of earlier saves, so that index 0 below is the first message of this
        // one.
        messages.clear();
        TFrm_PR_PrintCfgEdit1 edit;
        edit.Flag2 = flag2;
        edit.SourceFile = source;
        edit.PresetName = name;
        const bool ok = edit.BtnSaveClick();
        // A failed save that showed no message gives "?", so it cannot pass for a success, which
        // is the empty string.
        return ok ? QString() : messages.infoTexts().value(0, QStringLiteral("?"));
    }

    // Returns the first matching row, with the selected columns at indexes 0 to 5, or an empty
    // list when nothing matches or the query fails. The condition is pasted into the SQL, so
    // values that may hold a quote belong in params. Each call uses its own connection, so it sees
    // what was stored and not what a form holds in memory.
    QVariantList row(const QString &where, const QVariantList &params = {})
    {
        LocalDb db;
        db.open(app.filePath(QStringLiteral("cltprintcfg.mdb")), QString());
        const auto r = db.query(QStringLiteral("select stylename, PrintFile, curno, qty, DefaultName, MydefineName from printcfg where ")
                                    + where,
                                params);
        return r && !r->rows.isEmpty() ? r->rows.front() : QVariantList();
    }
};

} // namespace

class TestPrintStyles : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the one of the same name ending in _data, and runs it once for
    // each row that one adds.
    void newFileNames_data();
    void newFileNames();
    void editorSaves();
    void editorModify();
    void listDeleteAndRestore();
    void listCommandsNeedTheirRight_data();
    void listCommandsNeedTheirRight();
    void uploadStyle_data();
    void uploadStyle();
};

// The kind in flag2 picks the stem of the name: 0 barcode, 1 pactlist, 2 pactdetail, 3 pactgoods.
// The number starts one above maxCurNo and moves up while the resulting name is in use.
void TestPrintStyles::newFileNames_data()
{
    QTest::addColumn<int>("flag2");
    QTest::addColumn<int>("maxCurNo");
    QTest::addColumn<QStringList>("inUse");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("number");
    QTest::newRow("first of a kind") << 1 << 0 << QStringList() << "aa_pactlist1.fr3" << 1;
    QTest::newRow("after the highest") << 3 << 4 << QStringList() << "aa_pactgoods5.fr3" << 5;
    // The search starts at 1 + 1 = 2; 2 and 3 are taken, so both the name and the number come out
    // as 4.
    QTest::newRow("a file of that name") << 0 << 1 << QStringList{"aa_barcode2.fr3", "aa_barcode3.fr3"} << "aa_barcode4.fr3" << 4;
    // The highest number is 0, yet the name with 1 is already in use, so the number alone is not
    // enough to find a free name.
    QTest::newRow("synchronised row") << 2 << 0 << QStringList{"aa_pactdetail1.fr3"} << "aa_pactdetail2.fr3" << 2;
}

void TestPrintStyles::newFileNames()
{
    QFETCH(int, flag2);
    QFETCH(int, maxCurNo);
    QFETCH(QStringList, inUse);
    QFETCH(QString, file);
    QFETCH(int, number);
    int n = 0;
    QCOMPARE(NewPrintStyleFile(flag2, maxCurNo, QSet<QString>(inUse.begin(), inUse.end()), &n), file);
    QCOMPARE(n, number);
}

// All saves go into one growing database, so adding or removing one shifts the numbers expected
// after it. For kind 1 the files run 1, 2, 4, 5: refused saves use up no number, and 3 belongs to
// a stray file.
void TestPrintStyles::editorSaves()
{
    Fixture f;
    QCOMPARE(f.addStyle(1, QString()), QStringLiteral("样式名称不能为空！"));
    QCOMPARE(f.addStyle(1, QStringLiteral("标准合同列表")), QString());
    QVariantList r = f.row(QStringLiteral("stylename=?"), {QStringLiteral("标准合同列表")});
    QCOMPARE(r.value(1).toString(), QStringLiteral("aa_pactlist1.fr3"));
    QCOMPARE(r.value(2).toInt(), 1);
    QCOMPARE(r.value(3).toInt(), 1);
    QCOMPARE(r.value(4).toString(), QStringLiteral("合同列表"));
    QCOMPARE(r.value(5).toString(), QStringLiteral("合同列表"));   // default title: the kind
    QVERIFY(QFile::exists(f.app.filePath(QStringLiteral("Print/aa_pactlist1.fr3"))));
    // same name, same kind: refused; same name, another kind: fine
    QCOMPARE(f.addStyle(1, QStringLiteral("标准合同列表")), QStringLiteral("样式名称重复！"));
    QCOMPARE(f.addStyle(3, QStringLiteral("标准合同列表")), QString());
    QCOMPARE(f.row(QStringLiteral("flag2=3")).value(3).toInt(), 2);   // contract products: two data sets
    // a quote is stored as typed
    QCOMPARE(f.addStyle(1, QStringLiteral("O'Neil")), QString());
    // The duplicate refused above took no number and the kind 3 style is counted separately, so
    // kind 1 goes on with 2.
    QCOMPARE(f.row(QStringLiteral("stylename=?"), {QStringLiteral("O'Neil")}).value(1).toString(), QStringLiteral("aa_pactlist2.fr3"));
    // a stray file of the next name is never replaced
    QFile stray(f.app.filePath(QStringLiteral("Print/aa_pactlist3.fr3")));
    QVERIFY(stray.open(QIODevice::WriteOnly));
    stray.write("mine");
    stray.close();
    // The highest number of this kind is 2, so 3 is tried first; that name exists on disk though
    // no row mentions it, and 4 is used.
    QCOMPARE(f.addStyle(1, QStringLiteral("第三个")), QString());
    QCOMPARE(f.row(QStringLiteral("stylename=?"), {QStringLiteral("第三个")}).value(1).toString(), QStringLiteral("aa_pactlist4.fr3"));
    QVERIFY(stray.open(QIODevice::ReadOnly));
    QCOMPARE(stray.readAll(), QByteArray("mine"));
    // an imported file keeps its content under the kind's name
    const QString imported = f.app.filePath(QStringLiteral("mine.fr3"));
    // The name follows the kind passed to addStyle(), not the imported file, so even a barcode
    // sample becomes aa_pactlist5.fr3.
    QVERIFY(QFile::copy(TestSourceDir() + QStringLiteral("/resources/stage/Print_bak/Sample_barcode.fr3"), imported));
    QCOMPARE(f.addStyle(1, QStringLiteral("mine"), imported), QString());
    QCOMPARE(f.row(QStringLiteral("stylename='mine'")).value(1).toString(), QStringLiteral("aa_pactlist5.fr3"));
    // An import copies: the operator's own file has to stay where it was.
    QVERIFY(QFile::exists(imported));
    // no sample: nothing saved
    QFile::remove(f.app.filePath(QStringLiteral("Print_bak/Sample_pactdetail.fr3")));
    QCOMPARE(f.addStyle(2, QStringLiteral("明细")), QStringLiteral("模板报表文件不存在或丢失！"));
    // The refusal must not leave a row behind that points to a file never made.
    QVERIFY(f.row(QStringLiteral("flag2=2")).isEmpty());
}

// Edits the second of two styles of one kind, so that the first can serve as the name clash. The
// inner block destroys the editor before the stored row is read back.
void TestPrintStyles::editorModify()
{
    Fixture f;
    QCOMPARE(f.addStyle(1, QStringLiteral("甲")), QString());
    QCOMPARE(f.addStyle(1, QStringLiteral("乙")), QString());
    LocalDb db;
    QVERIFY(db.open(f.app.filePath(QStringLiteral("cltprintcfg.mdb")), QString()));
    const int id = db.query(QStringLiteral("select RecID from printcfg where stylename='乙'"))->rows.front().value(0).toInt();
    {
        TFrm_PR_PrintCfgEdit1 edit;
        edit.IsModify = 1;
        // RecID selects the row to edit and is set before show(); right after show() the file box
        // must already hold that row's file name.
        edit.RecID = id;
        edit.show();
        QCOMPARE(edit.Edit_File()->text(), QStringLiteral("aa_pactlist2.fr3"));
        edit.Edit_Name()->setText(QStringLiteral("甲"));
        f.messages.clear();
        QVERIFY(!edit.BtnSaveClick());
        QCOMPARE(f.messages.infoTexts(), QStringList{QStringLiteral("样式名称重复！")});
        // Going back to the row's own name has to pass, so the duplicate check must not count the
        // row being edited.
        edit.Edit_Name()->setText(QStringLiteral("乙"));
        edit.Edit_Title()->setText(QStringLiteral("新抬头"));
        QVERIFY(edit.BtnSaveClick());
    }
    const QVariantList r = f.row(QStringLiteral("RecID=?"), {id});
    QCOMPARE(r.value(5).toString(), QStringLiteral("新抬头"));
    // A modified style keeps its file: only a new one is given a name.
    QCOMPARE(r.value(1).toString(), QStringLiteral("aa_pactlist2.fr3"));
}

void TestPrintStyles::listDeleteAndRestore()
{
    Fixture f;
    QCOMPARE(f.addStyle(1, QStringLiteral("甲")), QString());
    // an old row whose file name leaves the folder
    LocalDb db;
    QVERIFY(db.open(f.app.filePath(QStringLiteral("cltprintcfg.mdb")), QString()));
    QVERIFY(db.exec(QStringLiteral("insert into printcfg (stylename, PrintFile, curno, flag1, flag2, qty) "
                                   "values ('坏', '../cltprintcfg.mdb', 0, 0, 1, 1)")));
    // Built after the insert, since the count of 2 is checked without any refresh in between.
    TFrm_PR_PrintCfgList list;
    QCOMPARE(list.Query_Print().recordCount(), 2);
    // the bad row sorts first (curno 0): delete takes the row, never the database file
    QCOMPARE(list.cxGDBTV_M()->focusedValue(u"stylename").toString(), QStringLiteral("坏"));
    list.BtnDeleteClick();
    QCOMPARE(list.Query_Print().recordCount(), 1);
    QVERIFY(QFile::exists(f.app.filePath(QStringLiteral("cltprintcfg.mdb"))));
    // restore copies the sample over the style's file
    QFile style(f.app.filePath(QStringLiteral("Print/aa_pactlist1.fr3")));
    QVERIFY(style.open(QIODevice::WriteOnly));
    style.write("changed");
    style.close();
    f.messages.clear();
    // Only 甲 is left after the delete, so this acts on aa_pactlist1.fr3.
    list.BtnRestoreClick();
    QCOMPARE(f.messages.infoTexts(), QStringList{QStringLiteral("恢复成功！")});
    QVERIFY(style.open(QIODevice::ReadOnly));
    QVERIFY(style.readAll().startsWith("<?xml"));
}

void TestPrintStyles::listCommandsNeedTheirRight_data()
{
    QTest::addColumn<QString>("command"); // "delete" or "restore"
    QTest::addColumn<QString>("rights"); // the operator's codes
    QTest::addColumn<QString>("denied"); // the operation named in the denial; empty: it runs
    // every print style right but the one tested
    QTest::newRow("删除 without its right") << "delete"
                                            << "0103102,0103103,0103104,0103106"
                                            << "删除";
    QTest::newRow("删除 with it") << "delete"
                                  << "0103102,0103105"
                                  << "";
    // Restore goes by the 修改 right, and a denial names that right instead of the command. In these
    // rows 0103104 is the code that lets it through, as 0103105 does for delete.
    QTest::newRow("恢复 without 修改") << "restore"
                                       << "0103102,0103103,0103105,0103106"
                                       << "修改";
    QTest::newRow("恢复 with it") << "restore"
                                  << "0103102,0103104"
                                  << "";
}

// Runs one list command under the given rights and checks the message, the row and the file. The
// file is first overwritten with "changed", so that a restore can be told from a command that did
// nothing.
void TestPrintStyles::listCommandsNeedTheirRight()
{
    QFETCH(QString, command);
    QFETCH(QString, rights);
    QFETCH(QString, denied);
    Fixture f;
    QCOMPARE(f.addStyle(1, QStringLiteral("甲")), QString());
    QFile style(f.app.filePath(QStringLiteral("Print/aa_pactlist1.fr3")));
    QVERIFY(style.open(QIODevice::WriteOnly));
    style.write("changed");
    style.close();
    // The role changes only after the style was added with full rights, and before the list is
    // built.
    EditSession().OpRightName = QStringLiteral("业务员");
    EditSession().OpRightDetail = rights;
    TFrm_PR_PrintCfgList list;
    QCOMPARE(list.Query_Print().recordCount(), 1);
    f.messages.clear();
    f.messages.answerNext(true); // the question before a delete, answered Yes
    if (command == u"delete")
        list.BtnDeleteClick();
    else
        list.BtnRestoreClick();
    if (!denied.isEmpty()) {
        QCOMPARE(f.messages.infoTexts(),
                 QStringList{QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->"
                                            "打印配置中添加【")
                             + denied + QStringLiteral("】权限！")});
        // The right is checked before the question is put, so a denied operator is not asked to
        // confirm.
        QVERIFY(f.messages.questionTexts().isEmpty());
    }
    // denied: the row and the style's own file as they were
    const bool ran = denied.isEmpty();
    // Only a delete that ran removes the row and its file. A restore that ran keeps both but
    // replaces the content; a denied command leaves "changed" in place.
    const bool gone = command == u"delete" && ran;
    QCOMPARE(f.row(QStringLiteral("stylename=?"), {QStringLiteral("甲")}).isEmpty(), gone);
    QCOMPARE(style.exists(), !gone);
    if (!gone) {
        QVERIFY(style.open(QIODevice::ReadOnly));
        QCOMPARE(style.readAll() == "changed", !ran);
    }
}

void TestPrintStyles::uploadStyle_data()
{
    QTest::addColumn<QString>("rights");     // "admin" or the operator's rights
    QTest::addColumn<FakeReply>("answer");
    QTest::addColumn<QString>("shown");      // "*": any failure text
    QTest::addColumn<bool>("stamped");       // the local row took the operator and time
    const FakeReply stored = FakeReply::json({{"msg", ""}, {"postdatetime", "2026-03-04 05:06:07"}});
    QTest::newRow("stored") << "admin" << stored << QStringLiteral("上传成功！") << true;
    QTest::newRow("refused") << "admin" << FakeReply::json({{"msg", "样式名称重复！"}}) << QStringLiteral("样式名称重复！")
                             << false;
    QTest::newRow("no answer") << "admin" << FakeReply::close() << QStringLiteral("*") << false;
    // A good reply is prepared here too, but it must stay unused: uploadStyle() expects no request
    // without the right.
    QTest::newRow("no add right") << "0103102" << stored
                                  << QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->打印配置中添加【新增】权限！")
                                  << false;
}

// Uploads one style from the list and checks three things: the message shown, the request the
// server received, and the local row, which takes the operator and the server's time only after a
// successful answer.
void TestPrintStyles::uploadStyle()
{
    QFETCH(QString, rights);
    QFETCH(FakeReply, answer);
    QFETCH(QString, shown);
    QFETCH(bool, stamped);
    Fixture f;
    FakeServer server;
    TestSession signedIn(server.url());
    EditSession().OpName = QStringLiteral("张伟");
    if (rights != u"admin") {
        EditSession().OpRightName = QStringLiteral("业务员");
        EditSession().OpRightDetail = rights;
    }
    // This save succeeds even in the row with reduced rights; there it is the upload that gets
    // refused.
    QCOMPARE(f.addStyle(1, QStringLiteral("甲")), QString());
    server.reply(QStringLiteral("PR_File/"), answer);
    TFrm_PR_PrintCfgList list;
    QCOMPARE(list.Query_Print().recordCount(), 1);
    f.messages.clear();
    f.messages.answerNext(true);
    list.BtnUploadClick();
    // The answer may arrive after the click has returned, so this keeps the event loop running
    // until a message appears or the wait times out.
    QTRY_VERIFY(!f.messages.infoTexts().isEmpty());
    const QString said = f.messages.infoTexts().last();
    if (shown == u"*")
        QVERIFY2(said.startsWith(QStringLiteral("上传失败")), qPrintable(said));
    else
        QCOMPARE(said, shown);
    const QList<FakeRequest> sent = server.requests(QStringLiteral("PR_File/"));
    // A refused or broken upload still counts as one request: it is sent once and not repeated.
    QCOMPARE(sent.size(), rights == u"admin" ? 1 : 0);
    if (!sent.isEmpty()) {
        const FakeRequest &r = sent.first();
        // The lists are compared in order, so moving a field in the request fails here as well as
        // adding or dropping one.
        QCOMPARE(r.keys(), (QStringList{"loginflag", "accountid", "opid", "stylename", "defaultname", "mydefinename",
                                        "printfile", "flag1", "flag2", "qty", "curno", "defaultstyle", "remark",
                                        "filedata", "postop"}));
        QCOMPARE(r.text(QStringLiteral("stylename")), QStringLiteral("甲"));
        QCOMPARE(r.text(QStringLiteral("flag2")), QStringLiteral("1"));
        QCOMPARE(r.text(QStringLiteral("postop")), QStringLiteral("张伟"));
        // the whole template, in lines of 76 characters
        const QString data = r.text(QStringLiteral("filedata"));
        const QStringList lines = data.split(QStringLiteral("\r\n"));
        // A line of 76 base64 characters carries 57 bytes, so a longer template must give more
        // than one line. The last line may be shorter, which is why the loop stops before it.
        QVERIFY(lines.size() > 1);
        for (int i = 0; i + 1 < lines.size(); ++i)
            QCOMPARE(lines[i].size(), 76);
        QFile file(f.app.filePath(QStringLiteral("Print/") + list.cxGDBTV_M()->focusedValue(u"PrintFile").toString()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QByteArray::fromBase64(lines.join(QString()).toLatin1()), file.readAll());
    }
    LocalDb db;
    QVERIFY(db.open(f.app.filePath(QStringLiteral("cltprintcfg.mdb")), QString()));
    const auto row = db.query(QStringLiteral("select postop, postdatetime from printcfg"));
    QVERIFY(row && row->rows.size() == 1);
    QCOMPARE(row->rows.front().value(0).toString(), stamped ? QStringLiteral("张伟") : QString());
    // A date and time turned into text may have a T in the middle and milliseconds at the end; the
    // first 19 characters with T made a space give the server's form. A null time gives an empty
    // string, as expected for a row not stamped.
    QCOMPARE(row->rows.front().value(1).toString().left(19).replace(u'T', u' '),
             stamped ? QStringLiteral("2026-03-04 05:06:07") : QString());
}

// The class with Q_OBJECT is declared in this .cpp, so its generated .moc has to be included here,
// after the class.
QTEST_MAIN(TestPrintStyles)
#include "test_print_styles.moc"
