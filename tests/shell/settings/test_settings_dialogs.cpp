// Personal and system settings against the fake server: the minutes and the
// print way sent and taken into the session, the rules of the two settings
// grids, the check of numeric settings before a save, and the save request
// with the changes of both tables.
#include "settings_fixture.h"

#include "platform/grid/data_grid.h"
#include "shell/my_settings_dialog.h"
#include "shell/system_settings_dialog.h"
#include "shell/system_settings_rules.h"
#include "tests/support/fake_server.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

// Two print ways with ids 2 and 3. The dialog puts a blank entry before them, so in its list id 2
// is at index 1 and id 3 at index 2. Id 9, used below as a way out of use, is deliberately absent.
MemTable printWays()
{
    return loadedTable({QStringLiteral("printwayid"), QStringLiteral("name")},
                       {{2, QStringLiteral("财务打印机")}, {3, QStringLiteral("前台打印机")}},
                       {QStringLiteral("printwayid")});
}

// loadedTable() pairs values with columns by position, so the rows written below must keep this
// order.
const QStringList SettingColumns = {QStringLiteral("accountsetid"), QStringLiteral("cfgkey"),
                                    QStringLiteral("cfgvalues"),    QStringLiteral("typeflag"),
                                    QStringLiteral("name"),         QStringLiteral("remark")};

// Tests address these rows by index, so a new row belongs at the end. The accountsetid is the
// index plus one: row 2 is zdytx_day with id 3. The table has no pending changes, so a later save
// carries just what the test edits.
MemTable accountSettings()
{
    // This remark is what marks a row as a yes/no setting; ApplyYesNoRule() leaves rows with
    // another remark alone.
    const QString yesNo = YesNoRemark;
    return loadedTable(SettingColumns,
                       {{1, "printpreview", "1", 0, QStringLiteral("打印前预览"), yesNo},
                        {2, "softname", "", 0, QStringLiteral("软件名称"), QStringLiteral("主窗口标题")},
                        {3, "zdytx_day", "7", 0, QStringLiteral("自定义提醒提前天数"), QStringLiteral("提醒天数")},
                        {4, "point_qty", "2", 0, QStringLiteral("数量小数位数"), QStringLiteral("小数位数")},
                        {5, "comma_qty", "1", 0, QStringLiteral("数量显示千分位"), yesNo}},
                       {QStringLiteral("accountsetid"), QStringLiteral("typeflag")});
}

// The order the rows of numberRules() follow. The number grid counts its columns differently, so
// these positions are not grid column numbers.
const QStringList RuleColumns = {QStringLiteral("billconfigid"), QStringLiteral("billtype"),
                                 QStringLiteral("billmark"),     QStringLiteral("codetype"),
                                 QStringLiteral("separator"),    QStringLiteral("startno"),
                                 QStringLiteral("dateseparator"), QStringLiteral("notype"),
                                 QStringLiteral("departmentlimit"), QStringLiteral("example")};

// Row 0 is billconfigid 1, without a date in its numbers; row 1 is billconfigid 4, with one. The
// example of row 1 carries a date of 2023, so working it out again for the tests' day in 2024
// shows as a change.
MemTable numberRules()
{
    return loadedTable(RuleColumns,
                       {{1, QStringLiteral("产品资料"), "CP", QStringLiteral("自定义"), "", "00001", false, false, false, "CP00001"},
                        {4, QStringLiteral("合同资料"), "HT", QStringLiteral("年月日"), "-", "0001", false, true, false,
                         "HT-20231114-0001"}},
                       {QStringLiteral("billconfigid")},
                       {QStringLiteral("dateseparator"), QStringLiteral("notype"), QStringLiteral("departmentlimit")});
}

// Writes to the table directly, without a grid editor. On a bare table nothing else happens until
// a rule is called; on the dialog's own tables the dialog runs its rules on the written cell.
void setCell(MemTable &t, int row, const QString &column, const QVariant &value)
{
    t.setValue(row, t.findColumn(column), value);
}

QString cell(const MemTable &t, int row, const QString &column)
{
    return t.text(row, t.findColumn(column));
}

// A value that is not an array gives an empty list, and an element that is not a string gives an
// empty text. A malformed request therefore shows up as a failed comparison.
QStringList arrayTexts(const QJsonValue &v)
{
    QStringList out;
    for (const QJsonValue &e : v.toArray())
        out << e.toString();
    return out;
}

} // namespace

// Tests that open a dialog build their own fixture and fake server, so no request, reply or
// session value carries over from one to the next.
class TestSettingsDialogs : public QObject {
    Q_OBJECT
private slots:
    // personal settings
    void idleMinutesText_data();
    void idleMinutesText();
    void personalSave_data();
    void personalSave();
    void personalSaveFails();
    void personalKeys();
    // system settings
    void numberRuleExample_data();
    void numberRuleExample();
    void yesNoRule_data();
    void yesNoRule();
    void numberRuleOnEdit();
    void gridEditsRunTheRules();
    void enterMovesOnAsTheHintSays();
    void numericSettingsChecked_data();
    void numericSettingsChecked();
    void saveSendsTheChangesOfBothTables();
    void saveWithoutChanges();
    void failedSaveKeepsTheEdits();
    void exitAsksAboutEdits_data();
    void exitAsksAboutEdits();
};

// ---------------------------------------------------------------- personal

void TestSettingsDialogs::idleMinutesText_data()
{
    // Text that is not a whole number of zero or more gives 0, and 0 means that the lock is off.
    // No row expects an error.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("minutes");
    QTest::newRow("whole number") << "15" << 15;
    QTest::newRow("zero never locks") << "0" << 0;
    QTest::newRow("blanks around") << " 7 " << 7;
    QTest::newRow("letters") << "abc" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("negative") << "-5" << 0;
    // Above the 32-bit limit of 2147483647. The result is 0, not a value cut to the limit.
    QTest::newRow("beyond 32 bits") << "99999999999" << 0;
    QTest::newRow("fraction") << "1.5" << 0;
}

void TestSettingsDialogs::idleMinutesText()
{
    QFETCH(QString, text);
    QFETCH(int, minutes);
    QCOMPARE(IdleMinutesFromText(text), minutes);
}

void TestSettingsDialogs::personalSave_data()
{
    // The print way part of the save has three forms: an id, null when the blank entry is
    // selected, or no mention at all when nothing is selected.
    QTest::addColumn<int>("storedWay");      // OpPrintWayId before
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("choose");         // -2: leave the list alone, else the id to pick
    // 0 is the blank entry. -1 means nothing is selected, which happens for stored id 9: it is not
    // in the loaded list, so changing the minutes alone must leave it as it is.
    QTest::addColumn<int>("shownIndex");     // the entry selected after the load
    QTest::addColumn<QString>("fldcontent");
    QTest::addColumn<int>("newWay");
    QTest::addColumn<QString>("newWayName");
    QTest::addColumn<int>("newMinutes");
    // The list is not touched, yet printwayid=null is sent, because the blank entry counts as a
    // selection.
    QTest::newRow("no print way, letters typed") << 0 << "abc" << -2 << 0 << "idlemin=0,printwayid=null" << 0 << ""
                                                 << 0;
    QTest::newRow("choose a print way") << 0 << "15" << 3 << 0 << "idlemin=15,printwayid=3" << 3
                                        << "前台打印机" << 15;
    QTest::newRow("stored way kept") << 2 << "10" << -2 << 1 << "idlemin=10,printwayid=2" << 2 << "财务打印机"
                                     << 10;
    // Id 0 belongs to the blank entry, so the list goes from index 1 to index 0 and the stored 2
    // is replaced by null.
    QTest::newRow("stored way cleared") << 2 << "10" << 0 << 1 << "idlemin=10,printwayid=null" << 0 << "" << 10;
    // a print way out of use is not offered; changing only the minutes keeps it
    QTest::newRow("way out of use, minutes only") << 9 << "-5" << -2 << -1 << "idlemin=0" << 9 << "旧打印机" << 0;
    // Differs from the row before by the choice of the blank entry: the selection goes from -1 to
    // 0, and that is enough for the old way to be cleared.
    QTest::newRow("way out of use, cleared") << 9 << "20" << 0 << -1 << "idlemin=20,printwayid=null" << 0 << ""
                                             << 20;
}

void TestSettingsDialogs::personalSave()
{
    QFETCH(int, storedWay);
    QFETCH(QString, typed);
    QFETCH(int, choose);
    QFETCH(int, shownIndex);
    QFETCH(QString, fldcontent);
    QFETCH(int, newWay);
    QFETCH(QString, newWayName);
    QFETCH(int, newMinutes);

    SettingsFixture fx;
    FakeServer server;
    // Has to follow the fixture, whose constructor sets operator 1. The 6 given here is the
    // operator that the save must name in staffid=6.
    TestSession session(server.url(), 1, 6);
    // Both answers are prepared before the dialog is shown, since showing it starts the load.
    server.replyData(QStringLiteral("AA_GetPackData/"), printWays());
    server.reply(QStringLiteral("AA_Update1/"), {{"msg", ""}});
    EditSession().IdleLockMinutes = 30;
    EditSession().OpPrintWayId = storedWay;
    // For id 9 the name exists in the session alone, because the list does not offer it. The test
    // can then tell whether the save kept it.
    EditSession().OpPrintWayName = storedWay == 2   ? QStringLiteral("财务打印机")
                                   : storedWay == 9 ? QStringLiteral("旧打印机")
                                                    : QString();

    TFrm_Clt_MyCfg dlg;
    dlg.show();
    // Checked before the load has finished: the minutes come from the session and not from the
    // server.
    QCOMPARE(dlg.Edit1()->text(), QStringLiteral("30"));
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isBusy(), 20000);
    const FakeRequest load = server.requests(QStringLiteral("AA_GetPackData/")).value(0);
    QCOMPARE(load.text(QStringLiteral("tablename")), QStringLiteral("aa_printway"));
    QCOMPARE(load.text(QStringLiteral("fldname")), QStringLiteral("printwayid,name"));
    QCOMPARE(load.text(QStringLiteral("sort")), QStringLiteral("name asc"));
    // This condition is what keeps ways out of use off the list. The fake server does not filter,
    // so the condition itself has to be compared.
    QCOMPARE(load.text(QStringLiteral("condition")), QStringLiteral("useflag=0"));
    // The blank entry and the two loaded ways.
    QCOMPARE(dlg.ComboBox1()->count(), 3);
    QCOMPARE(dlg.ComboBox1()->itemText(0), QString());
    QCOMPARE(dlg.ComboBox1()->currentIndex(), shownIndex);
    QVERIFY(dlg.isEnabled());

    dlg.Edit1()->setText(typed);
    // -2 stands for no choice because 0 is a real one here, the blank entry.
    if (choose != -2)
        dlg.ComboBox1()->setCurrentIndex(dlg.ComboBox1()->findData(choose));
    QTest::mouseClick(dlg.BitBtn1(), Qt::LeftButton);
    // The dialog closes once the server has answered, so being hidden is the sign that the save is
    // complete.
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isVisible(), 20000);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));

    const auto saves = server.requests(QStringLiteral("AA_Update1/"));
    QCOMPARE(saves.size(), 1);
    QCOMPARE(saves[0].text(QStringLiteral("tbname")), QStringLiteral("aa_staff"));
    // Compared as a whole, so a print way sent by mistake fails too: for id 9 with -5 typed it
    // must be exactly idlemin=0.
    QCOMPARE(saves[0].text(QStringLiteral("fldcontent")), fldcontent);
    QCOMPARE(saves[0].text(QStringLiteral("condition")), QStringLiteral("staffid=6"));
    QCOMPARE(saves[0].text(QStringLiteral("checkid")), QStringLiteral("staffid=6"));
    QCOMPARE(saves[0].text(QStringLiteral("checkfld")), QStringLiteral("staffid=0"));
    // The session is brought in line with what was sent. For 15 minutes and print way 3 it now
    // holds 15, 3 and 前台打印机.
    QCOMPARE(Session().IdleLockMinutes, newMinutes);
    QCOMPARE(Session().OpPrintWayId, newWay);
    QCOMPARE(Session().OpPrintWayName, newWayName);
    QVERIFY(fx.messages.messages().isEmpty());
}

void TestSettingsDialogs::personalSaveFails()
{
    SettingsFixture fx;
    FakeServer server;
    TestSession session(server.url(), 1, 6);
    server.replyData(QStringLiteral("AA_GetPackData/"), printWays());
    // A text in msg is a refusal and is shown to the user; the empty msg in the other tests means
    // success.
    server.reply(QStringLiteral("AA_Update1/"), {{"msg", QStringLiteral("数据库忙，请稍后再试！")}});
    EditSession().IdleLockMinutes = 30;
    EditSession().OpPrintWayId = 2;
    EditSession().OpPrintWayName = QStringLiteral("财务打印机");

    TFrm_Clt_MyCfg dlg;
    dlg.show();
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isBusy(), 20000);
    // Both entries are changed, to 5 minutes and to id 3 at index 2. The session must still hold
    // 30 and id 2 afterwards, which shows that it is not updated before the server agrees.
    dlg.Edit1()->setText(QStringLiteral("5"));
    dlg.ComboBox1()->setCurrentIndex(2);
    QTest::mouseClick(dlg.BitBtn1(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isBusy(), 20000);
    QTRY_COMPARE(fx.messages.infoTexts(), QStringList{QStringLiteral("数据库忙，请稍后再试！")});
    // The dialog stays open and usable with the entries as typed, so the user can try again.
    QVERIFY(dlg.isVisible());
    QVERIFY(dlg.isEnabled());
    QCOMPARE(dlg.Edit1()->text(), QStringLiteral("5"));
    QCOMPARE(dlg.ComboBox1()->currentIndex(), 2);
    QCOMPARE(Session().IdleLockMinutes, 30);
    QCOMPARE(Session().OpPrintWayId, 2);
    QCOMPARE(Session().OpPrintWayName, QStringLiteral("财务打印机"));

    // a server that cannot be reached: the sender's own text
    server.reply(QStringLiteral("AA_Update1/"), FakeReply::close());
    // Emptied so that the count of 1 below belongs to the second failure.
    fx.messages.clear();
    QTest::mouseClick(dlg.BitBtn1(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isBusy(), 20000);
    QTRY_COMPARE(fx.messages.infoTexts().size(), 1);
    QVERIFY(dlg.isVisible());
    // A broken connection must leave the session as untouched as a refusal does.
    QCOMPARE(Session().IdleLockMinutes, 30);
}

void TestSettingsDialogs::personalKeys()
{
    SettingsFixture fx;
    FakeServer server;
    TestSession session(server.url(), 1, 6);
    server.replyData(QStringLiteral("AA_GetPackData/"), printWays());
    server.reply(QStringLiteral("AA_Update1/"), {{"msg", ""}});
    EditSession().IdleLockMinutes = 30;
    EditSession().OpPrintWayId = 0;

    TFrm_Clt_MyCfg dlg;
    dlg.show();
    // Key events and focus need an active window; without this wait the focus checks could fail at
    // random.
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isBusy(), 20000);
    // Waited for, not compared at once, because the field may get the focus a moment after the
    // load ends.
    QTRY_VERIFY(dlg.Edit1()->hasFocus());
    // Not a number, so by the rule for minutes it has to turn into 0 when the field loses the
    // focus.
    dlg.Edit1()->setText(QStringLiteral("x1"));
    // Enter moves on; leaving the field mends the text
    QTest::keyClick(dlg.Edit1(), Qt::Key_Return);
    QTRY_VERIFY(dlg.ComboBox1()->hasFocus());
    QCOMPARE(dlg.Edit1()->text(), QStringLiteral("0"));
    // Enter in the list saves
    QTest::keyClick(dlg.ComboBox1(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isVisible(), 20000);
    // One Enter in the list gives exactly one request. The count is also the base for the Esc
    // check further down.
    QCOMPARE(server.requests(QStringLiteral("AA_Update1/")).size(), 1);
    // The mended 0 is what was saved, replacing the 30 the session began with.
    QCOMPARE(Session().IdleLockMinutes, 0);

    // Esc closes without saving
    TFrm_Clt_MyCfg other;
    // The first dialog has used up the earlier answer, so the second one needs its own before it
    // is shown.
    server.replyData(QStringLiteral("AA_GetPackData/"), printWays());
    other.show();
    QTRY_VERIFY_WITH_TIMEOUT(!other.isBusy(), 20000);
    // Differs from the 0 in the session, so a save by mistake would be seen below.
    other.Edit1()->setText(QStringLiteral("44"));
    QTest::keyClick(&other, Qt::Key_Escape);
    QVERIFY(!other.isVisible());
    // Still the one request of the first dialog.
    QCOMPARE(server.requests(QStringLiteral("AA_Update1/")).size(), 1);
    QCOMPARE(Session().IdleLockMinutes, 0);
}

// ---------------------------------------------------------------- system

void TestSettingsDialogs::numberRuleExample_data()
{
    // An example is made of the mark, the date parts that the code type names, and the start
    // number, joined by the separator. The same separator goes between the date parts when
    // dateSeparator is set.
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("codeType");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("startNo");
    QTest::addColumn<bool>("dateSeparator");
    QTest::addColumn<QString>("example");
    QTest::newRow("年月日 with date separator") << "HT" << "年月日" << "-" << "0001" << true << "HT-2024-03-05-0001";
    QTest::newRow("年月日 without") << "HT" << "年月日" << "-" << "0001" << false << "HT-20240305-0001";
    // This code type has no date part, so the set dateSeparator has no effect: HT, the separator
    // and 001 give HT.001.
    QTest::newRow("自定义") << "HT" << "自定义" << "." << "001" << true << "HT.001";
    QTest::newRow("年 never separated inside") << "FK" << "年" << "-" << "01" << true << "FK-2024-01";
    QTest::newRow("年月") << "SK" << "年月" << "." << "0001" << true << "SK.2024.03.0001";
    // With an empty separator the parts simply run together: SK, 03, 2024, 0001.
    QTest::newRow("月年") << "SK" << "月年" << "" << "0001" << true << "SK0320240001";
    // The parts follow the order in the name of the code type: month, day, year.
    QTest::newRow("月日年") << "ZX" << "月日年" << "-" << "00001" << true << "ZX-03-05-2024-00001";
}

void TestSettingsDialogs::numberRuleExample()
{
    QFETCH(QString, mark);
    QFETCH(QString, codeType);
    QFETCH(QString, separator);
    QFETCH(QString, startNo);
    QFETCH(bool, dateSeparator);
    QFETCH(QString, example);
    // The day is passed in, so the expected texts do not depend on when the test runs. Its month
    // and day have one digit, which shows the padding to 03 and 05.
    QCOMPARE(NumberRuleExample(mark, codeType, separator, startNo, dateSeparator, QDate(2024, 3, 5)), example);
}

void TestSettingsDialogs::yesNoRule_data()
{
    // On a yes/no row both 2 and an emptied cell end as 1, so clearing the cell does not mean no;
    // that takes a 0.
    QTest::addColumn<QString>("remark");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("2 on a yes/no row") << YesNoRemark << "2" << "1";
    QTest::newRow("0 kept") << YesNoRemark << "0" << "0";
    QTest::newRow("1 kept") << YesNoRemark << "1" << "1";
    QTest::newRow("emptied") << YesNoRemark << "" << "1";
    QTest::newRow("other rows take text") << QStringLiteral("提醒天数") << "abc" << "abc";
}

void TestSettingsDialogs::yesNoRule()
{
    QFETCH(QString, remark);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    // A single row with the remark as the one thing that varies, since the rule goes by the remark
    // and not by the key.
    MemTable t = loadedTable(SettingColumns, {{1, "printpreview", "1", 0, "x", remark}},
                             {QStringLiteral("accountsetid"), QStringLiteral("typeflag")});
    setCell(t, 0, QStringLiteral("cfgvalues"), typed);
    // Called by hand because a bare table has no dialog behind it to run the rule after an edit.
    ApplyYesNoRule(t, 0);
    QCOMPARE(cell(t, 0, QStringLiteral("cfgvalues")), stored);
}

void TestSettingsDialogs::numberRuleOnEdit()
{
    MemTable rules = numberRules();
    const QDate day(2024, 3, 5);
    // a typed code type and start number outside the offered texts
    setCell(rules, 1, QStringLiteral("codetype"), QStringLiteral("季度"));
    // Not one of the offered start numbers, so it has to fall back to 0001.
    setCell(rules, 1, QStringLiteral("startno"), QStringLiteral("5"));
    ApplyNumberRule(rules, 1, day);
    // The unknown code type falls back to 自定义, which has no date. The example is worked out after
    // both repairs, hence HT-0001 and not HT-5.
    QCOMPARE(cell(rules, 1, QStringLiteral("codetype")), QStringLiteral("自定义"));
    QCOMPARE(cell(rules, 1, QStringLiteral("startno")), QStringLiteral("0001"));
    QCOMPARE(cell(rules, 1, QStringLiteral("example")), QStringLiteral("HT-0001"));
    // the row not edited keeps the example stored with it
    QCOMPARE(cell(rules, 0, QStringLiteral("example")), QStringLiteral("CP00001"));
    // Goes on from the repaired row, so the start number in the next example is the 0001 put in
    // above.
    setCell(rules, 1, QStringLiteral("codetype"), QStringLiteral("年月日"));
    setCell(rules, 1, QStringLiteral("dateseparator"), true);
    ApplyNumberRule(rules, 1, day);
    QCOMPARE(cell(rules, 1, QStringLiteral("example")), QStringLiteral("HT-2024-03-05-0001"));
}

void TestSettingsDialogs::gridEditsRunTheRules()
{
    SettingsFixture fx;
    FakeServer server;
    TestSession session(server.url());
    // Both loads get a 404, so the dialog comes up without server data and the test supplies its
    // own tables.
    server.setDefaultReply(FakeReply::body("no", 404, "text/plain"));

    TFrm_Clt_SysCfg dlg;
    // A fixed day in place of today, set before any edit can work out an example.
    dlg.ExampleDate = QDate(2024, 3, 5);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isLoading(), 20000);
    // Done after the loads have ended, so a late answer cannot overwrite it. The content is
    // replaced inside the dialog's own table, and the dialog's rules still run on it, as the edits
    // below show.
    dlg.FDM_Master1() = accountSettings();
    dlg.FDM_Master2() = numberRules();

    // typed into the grid's cell editor, posted with Enter
    auto typeInto = [](DataGrid *grid, int row, int column, const QString &text) {
        QVERIFY(grid->editCell(row, column));
        // The open editor is found through the focus. It is either a line edit or a combo box,
        // whose inner line edit then takes the text; a list that cannot be typed into would fail
        // the check that follows.
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        if (!editor)
            if (auto *combo = qobject_cast<QComboBox *>(QApplication::focusWidget()))
                editor = combo->lineEdit();
        QVERIFY(editor);
        editor->setText(text);
        // The rules run when the value is posted, not while it is typed, so the checks after this
        // call see the repaired texts.
        QVERIFY(grid->commitEdit());
    };
    // Columns are counted as the grid shows them: 0 is the name, 1 the value. The 2 comes out as
    // 1.
    typeInto(dlg.cxGDBTV_M1(), 0, 1, QStringLiteral("2"));
    QCOMPARE(cell(dlg.FDM_Master1(), 0, QStringLiteral("cfgvalues")), QStringLiteral("1"));
    // the read-only columns take no editor
    QVERIFY(!dlg.cxGDBTV_M1()->editCell(0, 0));

    // The second grid must be on the visible page, or its editor could not take the focus that
    // typeInto() looks for.
    dlg.PageControl1()->setCurrentIndex(1);
    // Grid column 2 is codetype, although it stands at position 3 in RuleColumns.
    typeInto(dlg.cxGDBTV_M2(), 1, 2, QStringLiteral("季度"));
    QCOMPARE(cell(dlg.FDM_Master2(), 1, QStringLiteral("codetype")), QStringLiteral("自定义"));
    QCOMPARE(cell(dlg.FDM_Master2(), 1, QStringLiteral("example")), QStringLiteral("HT-0001"));
    // The start number is repaired on its own edit too, after the code type has already been
    // mended.
    typeInto(dlg.cxGDBTV_M2(), 1, 4, QStringLiteral("5"));
    QCOMPARE(cell(dlg.FDM_Master2(), 1, QStringLiteral("startno")), QStringLiteral("0001"));
    QVERIFY(!dlg.cxGDBTV_M2()->editCell(1, 8));
}

// Enter goes to the next cell (the next row after the last), opening it when
// it takes a value; typing edits; the hint says so.
void TestSettingsDialogs::enterMovesOnAsTheHintSays()
{
    SettingsFixture fx;
    FakeServer server;
    TestSession session(server.url());
    server.setDefaultReply(FakeReply::body("no", 404, "text/plain"));

    TFrm_Clt_SysCfg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isLoading(), 20000);
    dlg.FDM_Master1() = accountSettings();
    DataGrid *grid = dlg.cxGDBTV_M1();
    // Gives the position as table row and field name, for instance 2:cfgvalues. The grid's row is
    // translated back to the table's, so the check does not depend on the order in which the grid
    // shows the rows.
    auto at = [grid] {
        const QModelIndex i = grid->currentIndex();
        return QStringLiteral("%1:%2").arg(grid->gridModel()->tableRow(i.row())).arg(grid->gridModel()->column(i.column()).field);
    };
    grid->setFocus();
    // Makes the value cell of table row 1 current without opening it; the first Enter therefore
    // starts from a closed cell.
    grid->setCurrentIndex(grid->model()->index(grid->gridModel()->rowOfTableRow(1), 1));
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(at(), QStringLiteral("1:remark"));
    // The remark takes no editor, so the focus stays with the grid and the next Enter goes there
    // as well.
    QCOMPARE(QApplication::focusWidget(), grid);
    QTest::keyClick(grid, Qt::Key_Return);
    // The remark is the last column, so Enter goes on to the first column of the next row.
    QCOMPARE(at(), QStringLiteral("2:name"));
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(at(), QStringLiteral("2:cfgvalues"));
    // No editCell() was called: arriving at the value cell by Enter has opened the editor.
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    // The cell holds 7; without the selection the typed 9 could be added to it instead of
    // replacing it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("9"));
    QTest::keyClick(editor, Qt::Key_Return);
    // the editor posts its text once the key has gone through
    QTRY_COMPARE(cell(dlg.FDM_Master1(), 2, QStringLiteral("cfgvalues")), QStringLiteral("9"));
    // One Enter both posts the value and moves on.
    QCOMPARE(at(), QStringLiteral("2:remark"));

    auto *hint = dlg.findChild<QLabel *>(QStringLiteral("LB_Hint"));
    // The text is checked both ways: it must say that Enter moves to the next cell, and must not
    // say that Enter edits.
    QVERIFY(hint);
    QVERIFY2(hint->text().contains(QStringLiteral("回车移到下一格")) && !hint->text().contains(QStringLiteral("回车键修改")),
             qPrintable(hint->text()));
}

void TestSettingsDialogs::numericSettingsChecked_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("accepted");
    // The check goes by the setting's key. Day counts and decimal places must be whole numbers of
    // zero or more, while the title is free text.
    QTest::newRow("days as a number") << "zdytx_day" << "15" << true;
    QTest::newRow("days typed as words") << "zdytx_day" << "十五" << false;
    QTest::newRow("negative days") << "zdytx_day" << "-1" << false;
    // An empty value is refused and not read as 0.
    QTest::newRow("decimals empty") << "point_qty" << "" << false;
    QTest::newRow("decimals as a fraction") << "point_qty" << "2.5" << false;
    QTest::newRow("the title takes any text") << "softname" << "合同管理 2024" << true;
}

void TestSettingsDialogs::numericSettingsChecked()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, accepted);

    SettingsFixture fx;
    FakeServer server;
    TestSession session(server.url());
    server.setDefaultReply(FakeReply::body("no", 404, "text/plain"));
    // An answer is ready in the refused cases too, so a save sent by mistake would go through and
    // be noticed.
    server.replyAlways(QStringLiteral("AA_EditBill/"), FakeReply::json({{"msg", ""}}));

    TFrm_Clt_SysCfg dlg;
    dlg.show();
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isLoading(), 20000);
    dlg.FDM_Master1() = accountSettings();
    dlg.FDM_Master2() = numberRules();
    int row = -1;
    for (int r = 0; r < dlg.FDM_Master1().recordCount(); ++r)
        if (cell(dlg.FDM_Master1(), r, QStringLiteral("cfgkey")) == key)
            row = r;
    // Stops here if the key is missing from the sample table, before -1 is used as a row.
    QVERIFY(row >= 0);
    // Starts from the other page, so that finding page 0 in front afterwards proves that the
    // dialog switched to it.
    dlg.PageControl1()->setCurrentIndex(1);
    setCell(dlg.FDM_Master1(), row, QStringLiteral("cfgvalues"), value);
    QTest::mouseClick(dlg.BitBtn4(), Qt::LeftButton);
    // An accepted value is saved and closes the dialog; the checks below this branch belong to a
    // refusal.
    if (accepted) {
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.isVisible(), 20000);
        QCOMPARE(dlg.SettingsSaved, 1);
        QCOMPARE(server.requests(QStringLiteral("AA_EditBill/")).size(), 1);
        QVERIFY(fx.messages.messages().isEmpty());
        return;
    }
    // Compared without waiting: the check runs inside the click, before anything is sent.
    QCOMPARE(fx.messages.infoTexts().size(), 1);
    // The message uses the name the user sees in the grid, for zdytx_day 自定义提醒提前天数, and not the
    // key.
    QVERIFY(fx.messages.infoTexts().first().contains(cell(dlg.FDM_Master1(), row, QStringLiteral("name"))));
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.SettingsSaved, 0);
    QVERIFY(server.requests(QStringLiteral("AA_EditBill/")).isEmpty());
    // the offending row is shown
    QCOMPARE(dlg.PageControl1()->currentIndex(), 0);
    // The row the user has to correct is also the current one in the grid.
    QCOMPARE(dlg.cxGDBTV_M1()->focusedRow(), row);
}

void TestSettingsDialogs::saveSendsTheChangesOfBothTables()
{
    SettingsFixture fx;
    FakeServer server;
    // Account 3 and operator 7 differ from the fixture's 1 and 1, so the request below shows which
    // values it was built from.
    TestSession session(server.url(), 3, 7);
    server.setDefaultReply(FakeReply::body("no", 404, "text/plain"));
    server.reply(QStringLiteral("AA_EditBill/"), {{"msg", ""}});

    TFrm_Clt_SysCfg dlg;
    // Set before the edits, because the example sent to the server contains this day.
    dlg.ExampleDate = QDate(2024, 3, 5);
    dlg.show();
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isLoading(), 20000);
    // both loads asked, each for its table; the failed loads said nothing
    const auto loads = server.requests(QStringLiteral("AA_GetPackData/"));
    QCOMPARE(loads.size(), 2);
    QStringList asked;
    for (const FakeRequest &r : loads)
        asked << r.text(QStringLiteral("tablename")) + u'|' + r.text(QStringLiteral("fldname")) + u'|'
                     + r.text(QStringLiteral("sort")) + u'|' + r.text(QStringLiteral("condition"));
    // The two loads may arrive in either order, so the list is sorted before it is compared.
    asked.sort();
    QCOMPARE(asked, (QStringList{QStringLiteral("xt_accountset|*|remark asc,cfgkey asc|typeflag=0"),
                                 QStringLiteral("xt_billconfig|*|billconfigid asc|")}));
    QVERIFY(fx.messages.messages().isEmpty());

    dlg.FDM_Master1() = accountSettings();
    dlg.FDM_Master2() = numberRules();
    // edits as the grids post them: the rules run on the posted cell
    setCell(dlg.FDM_Master1(), 0, QStringLiteral("cfgvalues"), QStringLiteral("2"));
    // The edit of row 0 above leaves 1, the value it had before, and still counts as a change;
    // together with this one the first table has two edits to send.
    setCell(dlg.FDM_Master1(), 2, QStringLiteral("cfgvalues"), QStringLiteral("15"));
    setCell(dlg.FDM_Master2(), 1, QStringLiteral("dateseparator"), true);
    QCOMPARE(cell(dlg.FDM_Master1(), 0, QStringLiteral("cfgvalues")), QStringLiteral("1"));
    // Nothing but dateseparator was written; the example followed through the rule, with the fixed
    // day.
    QCOMPARE(cell(dlg.FDM_Master2(), 1, QStringLiteral("example")), QStringLiteral("HT-2024-03-05-0001"));
    // The rule works on the edited row alone, so row 0 keeps its example and is not sent.
    QCOMPARE(cell(dlg.FDM_Master2(), 0, QStringLiteral("example")), QStringLiteral("CP00001"));

    QTest::mouseClick(dlg.BitBtn4(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isVisible(), 20000);
    QCOMPARE(dlg.SettingsSaved, 1);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));

    const auto saves = server.requests(QStringLiteral("AA_EditBill/"));
    QCOMPARE(saves.size(), 1);
    const FakeRequest &save = saves[0];
    const QStringList keys = save.keys();
    // The order of the members is compared as well as their names, so adding or moving one in the
    // request needs a change here.
    const QStringList fixed = {QStringLiteral("loginflag"), QStringLiteral("accountid"), QStringLiteral("opid"),
                               QStringLiteral("modalflag"), QStringLiteral("billflag"), QStringLiteral("updateflag"),
                               QStringLiteral("tbid"), QStringLiteral("masterpk"), QStringLiteral("masterfldname"),
                               QStringLiteral("masterfldcontent"), QStringLiteral("passflag"), QStringLiteral("tbcnt"),
                               QStringLiteral("picfilecnt"), QStringLiteral("billid")};
    QCOMPARE(keys.mid(0, fixed.size()), fixed);
    // Two ways of counting are mixed. Table names and counts are numbered by table, 0 and 1, while
    // editdata runs on across both: 0 and 1 for the two edits of the first table, 2 for the one of
    // the second.
    QCOMPARE(keys.mid(fixed.size()),
             (QStringList{QStringLiteral("detailtbname0"), QStringLiteral("insertcnt0"), QStringLiteral("editcnt0"),
                          QStringLiteral("editdata0"), QStringLiteral("editdata1"), QStringLiteral("delcnt0"),
                          QStringLiteral("detailtbname1"), QStringLiteral("insertcnt1"), QStringLiteral("editcnt1"),
                          QStringLiteral("editdata2"), QStringLiteral("delcnt1")}));
    // Has to go out as a JSON integer; the text comparison on the next line would not notice a
    // quoted 3.
    QVERIFY(save.isIntMember(QStringLiteral("accountid")));
    QCOMPARE(save.text(QStringLiteral("accountid")), QStringLiteral("3"));
    QCOMPARE(save.text(QStringLiteral("opid")), QStringLiteral("7"));
    QCOMPARE(save.text(QStringLiteral("modalflag")), QStringLiteral("100"));
    QCOMPARE(save.text(QStringLiteral("tbcnt")), QStringLiteral("2"));
    QCOMPARE(save.text(QStringLiteral("detailtbname0")), QStringLiteral("xt_accountset"));
    QCOMPARE(save.text(QStringLiteral("detailtbname1")), QStringLiteral("xt_billconfig"));
    // Row 0 and row 2 of the settings; the single edit of the number rules is counted apart.
    QCOMPARE(save.text(QStringLiteral("editcnt0")), QStringLiteral("2"));
    QCOMPARE(save.text(QStringLiteral("editcnt1")), QStringLiteral("1"));
    // An editdata array holds four texts. The first has the new column values and the second the
    // condition that finds the row.
    const QJsonObject body = save.json();
    const QStringList e0 = arrayTexts(body.value(QStringLiteral("editdata0")));
    const QStringList e1 = arrayTexts(body.value(QStringLiteral("editdata1")));
    const QStringList e2 = arrayTexts(body.value(QStringLiteral("editdata2")));
    QCOMPARE(e0.size(), 4);
    // Looks for the edited column inside the text, so it does not matter what else stands there.
    // The 1 is the repaired value, not the 2 that was written.
    QVERIFY2(e0[0].contains(QStringLiteral("cfgvalues='1'")), qPrintable(e0[0]));
    QCOMPARE(e0[1], QStringLiteral("accountsetid=1"));
    QVERIFY2(e1[0].contains(QStringLiteral("cfgvalues='15'")), qPrintable(e1[0]));
    // Table row 2 has accountsetid 3: the condition uses the key and not the row index.
    QCOMPARE(e1[1], QStringLiteral("accountsetid=3"));
    // The recalculated example travels with the edit, so the server stores what the user saw.
    QVERIFY2(e2[0].contains(QStringLiteral("example='HT-2024-03-05-0001'")), qPrintable(e2[0]));
    QCOMPARE(e2[1], QStringLiteral("billconfigid=4"));
}

void TestSettingsDialogs::saveWithoutChanges()
{
    SettingsFixture fx;
    FakeServer server;
    TestSession session(server.url());
    server.setDefaultReply(FakeReply::body("no", 404, "text/plain"));
    server.reply(QStringLiteral("AA_EditBill/"), {{"msg", ""}});

    TFrm_Clt_SysCfg dlg;
    dlg.show();
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isLoading(), 20000);
    // Both tables come without pending changes; were their rows still marked as new, insertcnt0
    // would be 5 and not 0.
    dlg.FDM_Master1() = accountSettings();
    dlg.FDM_Master2() = numberRules();
    QTest::mouseClick(dlg.BitBtn4(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isVisible(), 20000);
    // Saving without edits still sends a request and counts as a save.
    QCOMPARE(dlg.SettingsSaved, 1);
    const FakeRequest save = server.requests(QStringLiteral("AA_EditBill/")).value(0);
    // The counts are present as 0 and not left out, for both tables.
    for (const char *k : {"insertcnt0", "editcnt0", "delcnt0", "insertcnt1", "editcnt1", "delcnt1"})
        QCOMPARE(save.text(QLatin1String(k)), QStringLiteral("0"));
}

void TestSettingsDialogs::failedSaveKeepsTheEdits()
{
    SettingsFixture fx;
    FakeServer server;
    TestSession session(server.url());
    server.setDefaultReply(FakeReply::body("no", 404, "text/plain"));
    // The answers are used in the order given: a refusal with a text, an HTTP 500 page, then
    // success.
    server.reply(QStringLiteral("AA_EditBill/"), {{"msg", QStringLiteral("操作被阻止！")}});
    server.reply(QStringLiteral("AA_EditBill/"), FakeReply::html500());
    server.reply(QStringLiteral("AA_EditBill/"), {{"msg", ""}});

    TFrm_Clt_SysCfg dlg;
    dlg.show();
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isLoading(), 20000);
    dlg.FDM_Master1() = accountSettings();
    dlg.FDM_Master2() = numberRules();
    setCell(dlg.FDM_Master1(), 2, QStringLiteral("cfgvalues"), QStringLiteral("15"));

    // Same order as the answers. The refusal shows the server's own words; the error page has no
    // msg, so the dialog uses its fixed text.
    const QStringList expected = {QStringLiteral("操作被阻止！"), SysCfgSaveFailedText};
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(dlg.BitBtn4(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.isSaving(), 20000);
        // Messages are not cleared between the rounds, so the count grows by one with each.
        QTRY_COMPARE(fx.messages.infoTexts().size(), i + 1);
        QCOMPARE(fx.messages.infoTexts().at(i), expected.at(i));
        QVERIFY(dlg.isVisible());
        QVERIFY(dlg.isEnabled());
        QCOMPARE(dlg.SettingsSaved, 0);
        // The repaired or typed values must survive a failure, or the user would have to enter
        // them again.
        QCOMPARE(cell(dlg.FDM_Master1(), 2, QStringLiteral("cfgvalues")), QStringLiteral("15"));
    }
    // the edit is still pending and goes out with the next save
    QTest::mouseClick(dlg.BitBtn4(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isVisible(), 20000);
    const auto saves = server.requests(QStringLiteral("AA_EditBill/"));
    // One request for each click; a failed save is not repeated by itself.
    QCOMPARE(saves.size(), 3);
    // Still one edit: the failed tries neither dropped it nor added it again.
    QCOMPARE(saves[2].text(QStringLiteral("editcnt0")), QStringLiteral("1"));
}

// 退出 (or Esc, or the close box) with edits asks "当前数据已更改，是否保存？":
// Yes saves and closes, No closes without saving, Cancel stays; without
// edits it closes at once.
void TestSettingsDialogs::exitAsksAboutEdits_data()
{
    // choice is -1 when no question is expected. closes tells whether the dialog goes away, and
    // saves how many requests the server gets.
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("choice");
    QTest::addColumn<int>("how"); // 0 退出, 1 Esc, 2 close box
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("saves");
    QTest::newRow("no edits") << false << -1 << 0 << true << 0;
    QTest::newRow("edits, yes") << true << int(SaveChoice::Save) << 0 << true << 1;
    QTest::newRow("edits, no") << true << int(SaveChoice::Discard) << 0 << true << 0;
    // Staying open is the expected result here, with the edit still in the table.
    QTest::newRow("edits, cancel") << true << int(SaveChoice::Cancel) << 0 << false << 0;
    QTest::newRow("edits, Esc, cancel") << true << int(SaveChoice::Cancel) << 1 << false << 0;
    QTest::newRow("edits, close box, no") << true << int(SaveChoice::Discard) << 2 << true << 0;
}

void TestSettingsDialogs::exitAsksAboutEdits()
{
    QFETCH(bool, edited);
    QFETCH(int, choice);
    QFETCH(int, how);
    QFETCH(bool, closes);
    QFETCH(int, saves);
    SettingsFixture fx;
    FakeServer server;
    TestSession session(server.url());
    server.setDefaultReply(FakeReply::body("no", 404, "text/plain"));
    server.replyAlways(QStringLiteral("AA_EditBill/"), FakeReply::json({{"msg", ""}}));

    TFrm_Clt_SysCfg dlg;
    dlg.show();
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isLoading(), 20000);
    dlg.FDM_Master1() = accountSettings();
    dlg.FDM_Master2() = numberRules();
    // Filling the tables does not count as an edit; otherwise the row without edits would be asked
    // too.
    QVERIFY(!dlg.hasUnsavedEdits());
    if (edited)
        setCell(dlg.FDM_Master1(), 2, QStringLiteral("cfgvalues"), QStringLiteral("15"));
    // The answer has to be waiting before the dialog is asked to close, because the question comes
    // up during that very call.
    if (choice >= 0)
        fx.messages.chooseNext(SaveChoice(choice));
    // The button, the key and the close box reach the dialog by different routes, and each has to
    // lead to the same question.
    if (how == 0)
        QTest::mouseClick(dlg.BitBtn1(), Qt::LeftButton);
    else if (how == 1)
        QTest::keyClick(&dlg, Qt::Key_Escape);
    else
        dlg.close();
    // After Yes the save is still under way when the click returns, so the counts below have to
    // wait for it.
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isSaving(), 20000);
    // Exactly one question: closing after a successful save must not ask again.
    QCOMPARE(fx.messages.questionTexts(), edited ? QStringList{SaveChangesQuestion} : QStringList());
    // Waits for the state to arrive, since a dialog that saves closes only after the answer.
    QTRY_COMPARE_WITH_TIMEOUT(dlg.isVisible(), !closes, 20000);
    QCOMPARE(server.requests(QStringLiteral("AA_EditBill/")).size(), saves);
    // Leaving without saving must not be reported as a save, so the flag is 0 for No and Cancel.
    QCOMPARE(dlg.SettingsSaved, saves);
    if (!closes)
        QCOMPARE(cell(dlg.FDM_Master1(), 2, QStringLiteral("cfgvalues")), QStringLiteral("15"));
}

// Creates the QApplication the dialogs need and runs the slots. The moc file is included below
// because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(TestSettingsDialogs)
#include "test_settings_dialogs.moc"
