// The staff editor with its rights matrix, the staff list and the system log
// against the stand-in server (SCREENSHOT_DIR keeps pictures of them).
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/message_capture.h"
#include "core/right_codes.h"
#include "listtools/lookup_edit.h"
#include "platform/data/memtable.h"
#include "platform/grid/data_grid.h"
#include "platform/net/http_client.h"
#include "staff/rights_grid.h"
#include "staff/staff_edit.h"
#include "staff/staff_list.h"
#include "staff/staff_selector.h"
#include "staff/sys_log.h"
#include "tests/support/devserver_process.h"
#include "tests/support/fake_server.h"
#include "tests/support/next_modal.h"
#include "tests/support/screenshot.h"
#include "tests/support/shell/devserver_sign_in.h"
#include "tests/support/temp_app_dir.h"
#include "platform/localdb/localdb.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>
#include <QComboBox>
#include "platform/widgets/date_box.h"
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {
// Staff ids of the demonstration members on the server: the cases find 张伟 under 2 and sign 李娜 in
// under 3.
constexpr int kAdmin = 1;
constexpr int kZhang = 2;
constexpr int kLi = 3;
}

// Qt Test runs the slots in the order they are declared, and the cases share one server, so each
// sees what the earlier ones left there. The list case deletes the member saved by the first case,
// and the log case searches for the entry written when 张伟 was modified. Keep that order when
// adding or moving a case.
class TestStaffAdmin : public QObject {
    Q_OBJECT
private:
    // Declared first so that it is destroyed last, after the client that talks to it.
    DevserverProcess server;
    // Signed in as the administrator. The helpers below read the server through it, so a case can
    // compare what was really stored with what a window shows.
    HttpClient client;
    std::unique_ptr<TempAppDir> app;

    // The grid layouts of the program folder: the schema and the staff list's default.
    bool makeGridDb()
    {
        LocalDb db;
        if (!db.open(app->filePath("cltgridcfg.mdb"), QString(), LocalDb::OpenMode::Create))
            return false;
        for (const char *seed : {"cltgridcfg.sql", "staff_list.sql"}) {
            // TEST_SOURCE_DIR has to be set in the environment. Without it the path starts at
            // /resources, the seed file does not open and initTestCase fails. The schema script
            // comes first because the layout script fills what it creates.
            QFile f(qEnvironmentVariable("TEST_SOURCE_DIR") + QStringLiteral("/resources/localdb/") + QString::fromLatin1(seed));
            if (!f.open(QIODevice::ReadOnly) || !db.execScript(QString::fromUtf8(f.readAll())))
                return false;
        }
        return true;
    }

    // Asks the server and not the editor's matrix. The rows come sorted by code, so two results
    // can be compared as plain lists; a member without rights gives an empty list.
    QStringList rightsOf(qint64 staffId)
    {
        MemTable t;
        SrvGetPackData(t, client, 0, "xt_authoritydetail", "*", "tablecode asc", 1, QStringLiteral("staffid=%1").arg(staffId));
        QStringList codes;
        for (int r = 0; r < t.recordCount(); ++r)
            codes << t.text(r, t.findColumn(u"tablecode"));
        return codes;
    }
    // Gives a table with no rows when the id is unknown, which is how the delete step proves that
    // a member is gone.
    MemTable staffRow(qint64 id)
    {
        MemTable t;
        SrvGetPackData(t, client, 0, "v_aa_stafflist a", "*", "staffid asc", 1, QStringLiteral("staffid=%1").arg(id));
        return t;
    }
    // Gives an empty string both for an empty column and for a table without rows. A check that a
    // column is empty therefore needs another check showing that the row exists, as the birthday
    // check does for leavedate.
    static QString text(const MemTable &t, const char *column)
    {
        return t.recordCount() > 0 ? t.text(0, t.findColumn(QString::fromLatin1(column))) : QString();
    }
    // A press on an operation cell of the matrix (module 1-72, operation 2-7).
    static void press(RightsGrid *grid, int module, int operation, Qt::MouseButton button = Qt::LeftButton)
    {
        // Modules count from 1 and model rows from 0, while the operation number is already the
        // column: module 3 with operation 2 is the cell at row 2, column 2.
        const QModelIndex at = grid->model()->index(module - 1, operation);
        // The click is sent to a point in the viewport, so a row further down has to be scrolled
        // into view before its rectangle is taken.
        grid->scrollTo(at);
        QTest::mouseClick(grid->viewport(), button, {}, grid->visualRect(at).center());
    }
    static bool loaded(TFrm_Clt_StaffList &list)
    {
        // The spy starts counting here, so call this directly after the step that starts a load,
        // before events are processed. A load that finished earlier is not seen, and the wait
        // would run its full 15 seconds.
        QSignalSpy spy(&list, &forms::ListWindow::loadFinished);
        return spy.wait(15000);
    }
    static QStringList names(const TFrm_Clt_StaffList &list)
    {
        // Reads the list's own dataset, so the names come in the order of the loaded rows and
        // cover only those.
        QStringList n;
        const int col = list.FDM_Master1.findColumn(u"name");
        for (int r = 0; r < list.FDM_Master1.recordCount(); ++r)
            n << list.FDM_Master1.text(r, col);
        return n;
    }

private slots:
    void initTestCase()
    {
        // If a check in this slot fails, Qt Test skips all the cases. The server's own output is
        // attached because a failed start has no other explanation here.
        QVERIFY2(server.start(QStringLiteral(DEVSERVER_BIN)), qPrintable(server.output()));
        // An empty text means that the link succeeded; otherwise the comparison prints the text
        // returned.
        QCOMPARE(LinkToDevserver(server.port()), QString());
        QVERIFY(SignInToDevserver(client, kAdmin, "admin", server.password("admin")).signedIn());
        // Has to exist before makeGridDb, which writes the layout database into this folder.
        app = std::make_unique<TempAppDir>();
        QVERIFY(makeGridDb());
    }

    void cleanupTestCase()
    {
        app.reset();
    }

    void editorSavesMemberWithRights()
    {
        ScopedMessageCapture messages;
        TFrm_AA_StaffEdit1 editor;
        editor.TypedName = QStringLiteral("新员工");
        editor.DefaultDepartmentId = 2;
        editor.DefaultDepartmentName = QStringLiteral("销售部");
        // The rights and the record report separately. All spies are set up before show() so that
        // no early signal is lost.
        QSignalSpy rights(&editor, &TFrm_AA_StaffEdit1::rightsLoaded);
        QSignalSpy loaded(&editor, &forms::RecordEditor::loadFinished);
        QSignalSpy saved(&editor, &forms::RecordEditor::recordSaved);
        editor.show();
        QVERIFY(loaded.wait(15000));
        // wait() only notices signals that arrive after it is called. The rights may already have
        // come while the record was awaited, so it is called only if nothing was counted yet.
        if (rights.isEmpty())
            QVERIFY(rights.wait(15000));
        QCOMPARE(editor.Edit_Name->text(), QStringLiteral("新员工"));
        QCOMPARE(editor.Box_Department->text(), QStringLiteral("销售部"));
        QVERIFY(editor.BitBtn1->isVisible());
        // The birthday starts empty, so the date checked below can only come from the identity
        // card.
        QVERIFY(TFrm_AA_StaffEdit1::isEmptyDate(editor.Date_Birthday));
        // a valid 18-character card sets the birthday, a 16-character one does not
        editor.Edit_IdCard->setText("32010219900315123X");
        // Setting the text from code does not move the focus, so the exit handler is called
        // directly. Characters 7 to 14 of the card hold the birth date: 320102 19900315 123X gives
        // 1990-03-15.
        editor.IdCardExit();
        QCOMPARE(editor.Date_Birthday->date(), QDate(1990, 3, 15));
        editor.Edit_IdCard->setText("3201021990031512");
        editor.IdCardExit();
        // The refused card leaves the date of the previous one standing; it does not clear it.
        QCOMPARE(editor.Date_Birthday->date(), QDate(1990, 3, 15));
        editor.NameExit();
        QVERIFY(!editor.Edit_NameCode->text().isEmpty());
        editor.CB_LoginP->setChecked(true);

        // A left press grants, a second one takes it back; the right button
        // only opens the menu.
        editor.cxPageControl1->setCurrentIndex(1);
        RightsGrid *grid = editor.StringGrid1;
        // Module 3 keeps operations 2 and 3. Module 13 is pressed twice and ends unmarked, so its
        // right must be missing from what the server stores below.
        press(grid, 3, 2);
        press(grid, 3, 3);
        press(grid, 13, 2);
        press(grid, 13, 2);
        QVERIFY(!grid->matrix().isMarked(13, 2));
        // Queued before the press, because a menu running its own event loop would otherwise keep
        // the press from returning.
        QTimer::singleShot(0, grid->PopupMenu1, &QMenu::close);
        press(grid, 3, 3, Qt::RightButton);
        QVERIFY(grid->matrix().isMarked(3, 3));
        // The item is addressed by row and column from 0, so (2, 3) is module 3 with operation 3.
        QCOMPARE(grid->item(2, 3)->text(), QStringLiteral("√"));
        SaveScreenshot(&editor, "staff_edit_rights.png");
        editor.cxPageControl1->setCurrentIndex(0);
        SaveScreenshot(&editor, "staff_edit_basic.png");

        editor.BitBtn2Click();   // 保存退出: insert, the server numbers the member
        QVERIFY(saved.wait(15000));
        QVERIFY2(messages.infoTexts().isEmpty(), qPrintable(messages.infoTexts().join('|')));
        // The signal carries the saved record: the key given by the server, whether it was a
        // modification, and the row as stored, which a list can use without asking again.
        const auto s = saved.first().first().value<forms::SavedRecord>();
        QVERIFY(s.key > 0);
        QVERIFY(!s.modified);
        // Operations 2 and 3 of module 3 are stored as 0100302 and 0100303.
        QCOMPARE(rightsOf(s.key), QStringList({"0100302", "0100303"}));
        const MemTable row = staffRow(s.key);
        QCOMPARE(text(row, "name"), QStringLiteral("新员工"));
        QCOMPARE(text(row, "by_department"), QStringLiteral("销售部"));
        // The first ten characters are the date; a time part after them does not matter here.
        QCOMPARE(text(row, "birthday").left(10), QStringLiteral("1990-03-15"));
        QVERIFY(!text(row, "tablecode").isEmpty());
        QCOMPARE(text(s.row, "name"), QStringLiteral("新员工"));
    }

    void editorModifiesThroughList()
    {
        ScopedMessageCapture messages(true);
        TFrm_Clt_StaffList list;
        QSignalSpy layout(&list, &forms::ListWindow::layoutFinished);
        list.show();
        QVERIFY(loaded(list));
        QVERIFY(names(list).contains(QStringLiteral("张伟")));
        const int row = list.cxGDBTV_M->rowOfKey(kZhang);
        QVERIFY(row >= 0);
        // The editor prepared below opens the focused row, so the focus has to be on 张伟 first.
        QVERIFY(list.cxGDBTV_M->focusRow(row));

        TFrm_AA_StaffEdit1 editor(&list);
        // 1 opens the focused member for modifying; listTotalFollowsAddsAndDeletes passes 0 to add
        // one.
        list.prepareEditor(editor, 1);
        QSignalSpy loadedEditor(&editor, &forms::RecordEditor::loadFinished);
        QSignalSpy rights(&editor, &TFrm_AA_StaffEdit1::rightsLoaded);
        QSignalSpy saved(&editor, &forms::RecordEditor::recordSaved);
        editor.show();
        QVERIFY(loadedEditor.wait(15000));
        if (rights.isEmpty())
            QVERIFY(rights.wait(15000));
        QVERIFY(!editor.BitBtn1->isVisible());   // no "保存新增" while modifying
        QCOMPARE(editor.Edit_Name->text(), QStringLiteral("张伟"));
        QCOMPARE(editor.Date_Birthday->date(), QDate(1988, 9, 12));
        // who changed the record last and when, with no blank in between
        const QString updated = editor.LB_UpdateLog->text();
        QVERIFY2(updated.contains(QStringLiteral("最后更新于")) && !updated.contains(QStringLiteral(" 最后更新于"))
                     && !updated.contains(QStringLiteral("最后更新于 ")),
                 qPrintable(updated));
        QVERIFY(editor.StringGrid1->matrix().isMarked(3, 2));   // 0100302
        // Kept so that the expected rights can be worked out as this list without the revoked
        // code, whatever other rights the member has.
        const QStringList before = rightsOf(kZhang);
        // the number is required when modifying
        editor.Edit_Code->clear();
        editor.BitBtn2Click();
        QCOMPARE(messages.infoTexts(), QStringList({"员工编号不能为空，请重新输入！"}));
        QCOMPARE(saved.size(), 0);
        editor.Edit_Code->setText("YG0002");
        editor.Edit_Job->setText(QStringLiteral("销售总监"));
        // dates typed as people write them; a day that does not exist is
        // refused by the field's name and nothing is saved
        auto typeInto = [](DateBox *box, const QString &typed) {
            // Real key presses go through the box's own reading of typed text, which setting a
            // date from code would bypass. With an empty text only the Delete remains, which
            // clears the field.
            box->setFocus();
            box->lineEdit()->selectAll();
            QTest::keyClick(box->lineEdit(), Qt::Key_Delete);
            QTest::keyClicks(box->lineEdit(), typed);
        };
        typeInto(editor.Date_Entry, "2019/7/1");
        // February 2024 has 29 days, so the 30th does not exist even in this leap year.
        typeInto(editor.Date_Leave, "2024-02-30");
        // Moves to the rights tab on purpose: the refused save must bring back the first tab,
        // where the faulty date is.
        editor.cxPageControl1->setCurrentIndex(1);
        messages.clear();
        editor.BitBtn2Click();
        QCOMPARE(messages.infoTexts().size(), 1);
        QVERIFY2(messages.infoTexts()[0].startsWith(QStringLiteral("离职日期不是有效的日期")),
                 qPrintable(messages.infoTexts()[0]));
        QCOMPARE(saved.size(), 0);
        QCOMPARE(editor.cxPageControl1->currentIndex(), 0);
        typeInto(editor.Date_Leave, "");
        editor.cxPageControl1->setCurrentIndex(1);
        press(editor.StringGrid1, 3, 2);   // revoke 0100302
        QVERIFY(!editor.StringGrid1->matrix().isMarked(3, 2));
        // The captured messages add up, so they are cleared before a save that must show none.
        messages.clear();
        editor.BitBtn2Click();
        QVERIFY(saved.wait(15000));
        QVERIFY2(messages.infoTexts().isEmpty(), qPrintable(messages.infoTexts().join('|')));
        QStringList expected = before;
        expected.removeAll("0100302");
        QCOMPARE(rightsOf(kZhang), expected);
        // the list's row shows the change in place
        const int after = list.cxGDBTV_M->rowOfKey(kZhang);
        QCOMPARE(list.FDM_Master1.text(after, list.FDM_Master1.findColumn(u"job")), QStringLiteral("销售总监"));
        // The birthday was not touched in this case and must survive the save of the other fields.
        QCOMPARE(text(staffRow(kZhang), "birthday").left(10), QStringLiteral("1988-09-12"));
        QCOMPARE(text(staffRow(kZhang), "entrydate").left(10), QStringLiteral("2019-07-01"));
        QCOMPARE(text(staffRow(kZhang), "leavedate"), QString());
    }

    void editorRefusesToSaveAfterFailedLoad()
    {
        ScopedMessageCapture messages;
        TFrm_AA_StaffEdit1 editor;
        editor.IsModify = 1;
        // An id no member has. The load still reports that it finished, with one message, and
        // saving is disabled so that a form never filled from a record cannot be stored over one.
        editor.RecordId = 987654;
        QSignalSpy loaded(&editor, &forms::RecordEditor::loadFinished);
        editor.show();
        QVERIFY(loaded.wait(15000));
        QVERIFY(!editor.BitBtn2->isEnabled());
        QCOMPARE(messages.infoTexts().size(), 1);
    }

    void listFiltersAndCommands()
    {
        ScopedMessageCapture messages(true);
        TFrm_Clt_StaffList list;
        QSignalSpy departments(&list, &TFrm_Clt_StaffList::departmentsLoaded);
        list.show();
        QVERIFY(loaded(list));
        if (departments.isEmpty())
            QVERIFY(departments.wait(15000));
        QCOMPARE(list.TreeView1->topLevelItemCount(), 1);
        QCOMPARE(list.TreeView1->topLevelItem(0)->childCount(), 4);
        // the key and the layout's columns are asked for, not the whole view
        const QStringList fields = list.FieldList.split(u',');
        QCOMPARE(fields.first(), QStringLiteral("staffid"));
        QVERIFY(fields.size() > 1 && !fields.contains(QStringLiteral("*")));
        // The answer holds exactly the fields asked for, no more and no fewer.
        QCOMPARE(list.FDM_Master1.columnCount(), int(fields.size()));
        // 在职 at start: 王芳 and 刘洋 may not sign in but are employed
        QVERIFY(names(list).contains(QStringLiteral("王芳")));
        SaveScreenshot(&list, "staff_list.png");

        // a department
        QTreeWidgetItem *finance = list.TreeView1->topLevelItem(0)->child(0);
        // The department is found by its text and not by its position. The pointer starts at the
        // first child, so it is never null.
        for (int i = 0; i < list.TreeView1->topLevelItem(0)->childCount(); ++i)
            if (list.TreeView1->topLevelItem(0)->child(i)->text(0) == QStringLiteral("财务部"))
                finance = list.TreeView1->topLevelItem(0)->child(i);
        list.TreeView1->setCurrentItem(finance);
        // Choosing the tree node only sets the filter; the reload applies it. The radio buttons
        // below work the same way.
        list.ReloadFromFirstPage();
        QVERIFY(loaded(list));
        QCOMPARE(names(list), QStringList({"李娜"}));
        // back to all, a search by name with a quote finds nothing, by phone finds one
        list.TreeView1->setCurrentItem(list.TreeView1->topLevelItem(0));
        list.ComboBox1->setCurrentIndex(2);
        // The quote must reach the server as part of the searched text. If it ended the string in
        // the condition, the search would not come back as a normal empty list.
        list.Edit1->setText("张'");
        list.SpeedButton3Click();
        QVERIFY(loaded(list));
        QCOMPARE(names(list), QStringList());
        list.ComboBox1->setCurrentIndex(3);
        list.Edit1->setText("1391");
        list.SpeedButton3Click();
        QVERIFY(loaded(list));
        QCOMPARE(names(list), QStringList({"张伟"}));
        // 离职 shows nobody of the demonstration
        list.RadioButton3->setChecked(true);
        list.ReloadFromFirstPage();
        QVERIFY(loaded(list));
        QCOMPARE(names(list), QStringList());
        // Leaves the empty 离职 list, because the steps below need the rows of 张伟 and 李娜.
        list.RadioButton1->setChecked(true);
        list.ReloadFromFirstPage();
        QVERIFY(loaded(list));

        // rights copy: 张伟's rights to 李娜 through the chosen targets
        list.cxGDBTV_M->focusRow(list.cxGDBTV_M->rowOfKey(kZhang));
        QList<qint64> asked;
        // Takes the place of the selector dialog and records the source it is given. A returned
        // list means the choice was confirmed, even when the list is empty, as used further down.
        list.chooseCopyTargets = [&](QWidget *, qint64 source) -> std::optional<QList<qint64>> {
            asked << source;
            return QList<qint64> {kLi};
        };
        // One spy serves the copy and the password reset, so the cases read its last signal and
        // not its first.
        QSignalSpy done(&list, &TFrm_Clt_StaffList::commandFinished);
        messages.clear();
        list.N3Click();
        QVERIFY(done.wait(15000));
        QCOMPARE(asked, QList<qint64>({kZhang}));
        QCOMPARE(done.last().first().toString(), QStringLiteral("复制成功！"));
        QCOMPARE(rightsOf(kLi), rightsOf(kZhang));
        // confirming the selector with nobody sends nothing
        list.chooseCopyTargets = [](QWidget *, qint64) -> std::optional<QList<qint64>> { return QList<qint64>(); };
        list.N3Click();
        // Nothing may arrive within half a second. This also keeps a stray answer from being taken
        // for that of the password reset.
        QVERIFY(!done.wait(500));

        // password reset: a one-time password, shown once, that signs in
        list.cxGDBTV_M->focusRow(list.cxGDBTV_M->rowOfKey(kLi));
        // A fixed password instead of a generated one, so that the sign-in below can use it.
        list.makePassword = [] { return QStringLiteral("Once-7xQp"); };
        messages.clear();
        list.N2Click();
        QVERIFY(done.wait(15000));
        QVERIFY(done.last().first().toString().contains("Once-7xQp"));
        QTRY_COMPARE(messages.infoTexts().size(), 1);
        QVERIFY(messages.infoTexts().first().startsWith(QStringLiteral("重置密码成功！")));
        // A client of its own, so that 李娜's sign-in does not go through the administrator's
        // client.
        HttpClient other;
        const LoginAnswer answer = SignInToDevserver(other, kLi, "李娜", "Once-7xQp");
        QVERIFY(answer.signedIn());
        QVERIFY(answer.passwordReset);
        // Puts the administrator back after 李娜's sign-in, for the commands and queries that
        // follow.
        QVERIFY(SignInToDevserver(client, kAdmin, "admin", server.password("admin")).signedIn());

        // an ordinary operator may neither reset nor copy
        EditSession().OpRightName = QStringLiteral("普通权限");
        // Only the detailed rights are kept aside; the name of the right is written back as a
        // literal afterwards.
        const QString detail = Session().OpRightDetail;
        EditSession().OpRightDetail = Rights::StaffBrowse;
        messages.clear();
        list.N2Click();
        list.N3Click();
        // One refusal for each command, shown at once and without waiting for the server.
        QCOMPARE(messages.infoTexts().size(), 2);
        QCOMPARE(messages.infoTexts().first(), QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：增加管理员权限！"));
        EditSession().OpRightName = QStringLiteral("管理员权限");
        EditSession().OpRightDetail = detail;

        // delete: the member saved by the editor above goes
        const int row = list.cxGDBTV_M->rowOfKey(list.FDM_Master1.intValue(list.FDM_Master1.recordCount() - 1,
                                                                       list.FDM_Master1.findColumn(u"staffid")));
        const qint64 key = list.FDM_Master1.intValue(row, list.FDM_Master1.findColumn(u"staffid"));
        // Stops before the delete if the last row is one of the low-numbered members, such as 2 or
        // 3, that other cases rely on.
        QVERIFY(key > 5);
        list.cxGDBTV_M->setRowChecked(row, true);
        QSignalSpy deleted(&list, &forms::ListWindow::deleteFinished);
        list.SpBtDeleteClick();
        QVERIFY(deleted.wait(15000));
        // Holds the lines reported for rows that could not be deleted; empty means that all the
        // ticked ones went.
        QVERIFY2(list.LastDeleteLines.isEmpty(), qPrintable(list.LastDeleteLines.join('|')));
        QCOMPARE(list.cxGDBTV_M->rowOfKey(key), -1);
        QCOMPARE(staffRow(key).recordCount(), 0);
    }

    // The rights copy sends the staff ids of the members ticked in the
    // selector; the selector and the copy talk to a scripted server whose
    // staff ids differ from every other column.
    void rightsCopyGoesToTheTickedMembers()
    {
        ScopedMessageCapture messages(true);
        TFrm_Clt_StaffList list;
        list.show();
        QVERIFY(loaded(list));
        // The list is loaded and focused while the real server still answers; only the selector
        // and the copy go to the scripted one.
        QVERIFY(list.cxGDBTV_M->focusRow(list.cxGDBTV_M->rowOfKey(kZhang)));
        FakeServer fake;
        const QString realUrl = Session().SrvUrl;
        EditSession().SrvUrl = fake.url();
        // Runs also when a failed check returns early, so later cases reach the real server again.
        // Being declared after the scripted server, it restores the address before that server
        // goes away.
        const auto restoreUrl = qScopeGuard([realUrl] { EditSession().SrvUrl = realUrl; });
        MemTable staff;
        // The columns stand in the order of the field list matched below, with staffid last.
        staff.setColumns({ColumnDef("tablecode", FieldType::WideString, 20), ColumnDef("name", FieldType::WideString, 20),
                          ColumnDef("by_department", FieldType::WideString, 20), ColumnDef("namecode", FieldType::WideString, 20),
                          ColumnDef("staffid", FieldType::Int32)});
        // The ids 14, 25 and 36 match neither the codes nor the row positions, so sending the
        // wrong column or an index shows up in the request.
        const QList<std::tuple<QString, QString, int>> members{{"0031", "王芳", 14}, {"0032", "赵强", 25}, {"0033", "孙丽", 36}};
        for (const auto &[code, name, id] : members) {
            const int r = staff.appendRawRow();
            staff.setTextRaw(r, 0, QString(code));
            staff.setTextRaw(r, 1, QString(name));
            staff.setTextRaw(r, 2, QStringLiteral("财务部"));
            staff.setTextRaw(r, 3, QStringLiteral("7"));
            staff.setIntRaw(r, 4, id);
        }
        staff.first();
        fake.replyWhen("AA_GetPackData/", "tablecode,name,by_department,namecode,staffid",
                       FakeReply::json({{"msg", ""}, {"datacontent", FakeServer::dataContent(staff)}}));
        // Answers whatever else is asked, the copy included, with an empty message, which counts
        // as success.
        fake.setDefaultReply(FakeReply::json({{"msg", ""}}));
        // Set up before N3Click, because the dialog is modal and the call does not return until it
        // closes. The result tells whether the dialog appeared at all.
        auto picked = onNextModal<TFrm_Clt_StaffSelect1>([](TFrm_Clt_StaffSelect1 *d) {
            // Closes the dialog if the confirmation left it open; otherwise the test would hang in
            // its event loop.
            const auto leave = qScopeGuard([d] {
                if (d->isVisible())
                    d->reject();
            });
            for (int i = 0; i < d->ListView1()->topLevelItemCount(); ++i) {
                QTreeWidgetItem *item = d->ListView1()->topLevelItem(i);
                // Ticks 赵强 and 孙丽 but not the first row, so a copy that took the first two rows
                // would send 14 and 25 instead of 25 and 36.
                if (item->text(1) != QStringLiteral("王芳"))
                    item->setCheckState(0, Qt::Checked);
            }
            d->SpeedButton2Click();
        });
        messages.answerNext(true);
        QSignalSpy done(&list, &TFrm_Clt_StaffList::commandFinished);
        list.N3Click();
        QVERIFY(*picked);
        QVERIFY(done.wait(15000));
        const QList<FakeRequest> copies = fake.requests("XT_RightCopy/");
        QCOMPARE(copies.size(), 1);
        QCOMPARE(copies[0].text("souid"), QString::number(kZhang));
        QCOMPARE(copies[0].text("rowcnt"), QStringLiteral("2"));
        const QJsonObject body = copies[0].json();
        // Each target has its own numbered array, and its id is sent as text.
        QCOMPARE(body.value("insertdata0").toArray(), QJsonArray{"25"});
        QCOMPARE(body.value("insertdata1").toArray(), QJsonArray{"36"});
    }

    // 总记录 follows a member added through the list's editor and one deleted
    void listTotalFollowsAddsAndDeletes()
    {
        ScopedMessageCapture messages(true);
        TFrm_Clt_StaffList list;
        list.show();
        QVERIFY(loaded(list));
        const int total = list.Paging.dataCount;
        QVERIFY(total > 0);
        // Reads the text on the paging bar each time, so the checks cover what the user sees and
        // not just the counter behind it.
        auto shown = [&list] { return list.pagingBar->StatusPanels[0]->text(); };
        QCOMPARE(shown(), QStringLiteral("总记录：%1").arg(total));

        TFrm_AA_StaffEdit1 editor(&list);
        list.prepareEditor(editor, 0);
        QSignalSpy loadedEditor(&editor, &forms::RecordEditor::loadFinished);
        QSignalSpy saved(&editor, &forms::RecordEditor::recordSaved);
        editor.show();
        QVERIFY(loadedEditor.wait(15000));
        editor.Edit_Name->setText(QStringLiteral("计数员工"));
        editor.BitBtn2Click();
        QVERIFY(saved.wait(15000));
        QVERIFY2(messages.infoTexts().isEmpty(), qPrintable(messages.infoTexts().join('|')));
        const qint64 key = saved.first().first().value<forms::SavedRecord>().key;
        // The case asks for no reload: the save alone raises the count, for example from 5 to 6,
        // and the delete below brings it back to 5.
        QCOMPARE(shown(), QStringLiteral("总记录：%1").arg(total + 1));

        const int row = list.cxGDBTV_M->rowOfKey(key);
        QVERIFY(row >= 0);
        list.cxGDBTV_M->setRowChecked(row, true);
        QSignalSpy deleted(&list, &forms::ListWindow::deleteFinished);
        list.SpBtDeleteClick();
        QVERIFY(deleted.wait(15000));
        QVERIFY2(list.LastDeleteLines.isEmpty(), qPrintable(list.LastDeleteLines.join('|')));
        QCOMPARE(shown(), QStringLiteral("总记录：%1").arg(total));
    }

    void systemLog()
    {
        ScopedMessageCapture messages(true);
        TFrm_Clt_SysLog log;
        QSignalSpy loaded(&log, &forms::ListWindow::loadFinished);
        log.show();
        QVERIFY(loaded.wait(15000));
        QCOMPARE(log.TreeView1->currentItem()->text(0), QStringLiteral("今日"));
        QCOMPARE(log.ListCondition, QStringLiteral("datediff(day,opdate,getdate())=0"));
        // today's rows: the sign-ins and saves above, newest first
        const MemTable &t = log.FDM_Master1;
        // The reference stays on the log's own dataset, so after each later load it shows the new
        // rows.
        QVERIFY(t.recordCount() > 0);
        const int id = t.findColumn(u"logid");
        for (int r = 1; r < t.recordCount(); ++r)
            QVERIFY(t.intValue(r - 1, id) > t.intValue(r, id));
        SaveScreenshot(&log, "sys_log.png");

        log.Edit1->setText(QStringLiteral("修改员工"));
        // Relies on the entry written when editorModifiesThroughList saved 张伟.
        log.SpeedButton3Click();
        QVERIFY(loaded.wait(15000));
        QVERIFY(t.recordCount() >= 1);
        for (int r = 0; r < t.recordCount(); ++r)
            QVERIFY(t.text(r, t.findColumn(u"opcontent")).contains(QStringLiteral("修改员工")));

        // 全部 of the tree, then every row in one answer
        log.TreeView1->setCurrentItem(log.TreeView1->topLevelItem(0));
        // Selecting a node from code is not a click, so the click handler is called to apply it.
        log.TreeView1Click();
        QVERIFY(loaded.wait(15000));
        QCOMPARE(log.ListCondition, QStringLiteral("1=1"));
        log.pageAction(forms::PageAction::All);
        QVERIFY(loaded.wait(15000));
        // With all rows in one answer the total equals the rows held, and the button for all of
        // them has nothing left to do.
        QCOMPARE(log.Paging.dataCount, t.recordCount());
        QVERIFY(!log.pagingBar->SpBtAll->isEnabled());

        // delete the newest row
        const qint64 newest = t.intValue(0, id);
        // Row 0 is the newest entry because the log is sorted by falling logid. Its key is taken
        // beforehand, since the row is gone after the delete.
        log.cxGDBTV_M->setRowChecked(0, true);
        QSignalSpy deleted(&log, &forms::ListWindow::deleteFinished);
        log.SpBtDeleteClick();
        QVERIFY(deleted.wait(15000));
        QCOMPARE(log.cxGDBTV_M->rowOfKey(newest), -1);
        MemTable check;
        // Asks the server again, so the entry must be gone there and not just from the grid.
        SrvGetPackData(check, client, 0, "v_xt_log a", "*", "logid desc", 1, QStringLiteral("logid=%1").arg(newest));
        QCOMPARE(check.recordCount(), 0);
    }
};

// Creates the QApplication the windows need and runs the slots. The moc include has to follow
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestStaffAdmin)
#include "test_staff_admin.moc"
