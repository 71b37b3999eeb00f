// The notice board and the notes against the scripted server: the editors'
// requests and what a save does to the list, the author tests, the delete
// walk and its result list, the rights, the export and the reader.
#include "notices_fixture.h"

#include "core/bill_info_dialog.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_export.h"
#include "shell/callboard_edit.h"
#include "shell/callboard_rules.h"
#include "forms/datetime_box.h"
#include "shell/callboard_list.h"
#include "shell/callboard_reader.h"
#include "shell/note_edit.h"
#include "shell/note_list.h"
#include "forms/datetime_box.h"
#include "platform/widgets/wait_spinner.h"
#include "forms/record_text.h"
#include "forms/link_text_view.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTest>
#include <QToolButton>

namespace {

// The same period as the defaults of NoticeRow. An editor that has loaded such a row shows these
// texts, and maskNow gets them as the times to keep.
const QString kStart = QStringLiteral("2030-01-01 08:00:00");
const QString kEnd = QStringLiteral("2030-02-01 18:00:00");

// Builds the complete refusal text, so a comparison also catches a wrong module or operation name.
QString denial(const QString &module, const QString &op)
{
    return QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->") + module
        + QStringLiteral("中添加【") + op + QStringLiteral("】权限！");
}

// A notice list that was never shown, holding the given rows, its first row focused.
void fillList(forms::ListWindow &list, MemTable rows)
{
    // Puts the rows into the list without a load, so no request is counted and tests can demand a
    // request count of 0. An empty table gets no focused row.
    list.FDM_Master1 = std::move(rows);
    if (!list.FDM_Master1.isEmpty())
        list.cxGDBTV_M->focusRow(0);
}

// Titles in the table's record order, which shows whether a save appended a row or replaced one.
QStringList titles(MemTable &t)
{
    QStringList out;
    const int c = t.findColumn(u"title");
    for (int r = 0; r < t.recordCount(); ++r)
        out << t.text(r, c);
    return out;
}

// Shows the editor and waits for its load.
bool showEditor(OfficeRecordEditor &ed)
{
    // The spy is attached before show(), which starts the load. A signal sent during show() itself
    // would be missed by wait(), so the count is checked as well.
    QSignalSpy loaded(&ed, &OfficeRecordEditor::loadFinished);
    ed.show();
    return loaded.wait(15000) || loaded.count() == 1;
}

// Clicks a save button and waits for the save to end.
bool clickSave(OfficeRecordEditor &ed, QPushButton *button)
{
    // True means that the save has ended, not that it succeeded: a refused save returns true too,
    // and so does one that had nothing to send. It does not suit entries that the editor's own
    // check turns down, as those start no save.
    QSignalSpy saved(&ed, &OfficeRecordEditor::saveFinished);
    button->click();
    return saved.wait(15000) || saved.count() == 1;
}

// Shows the list and waits for its real load, so the caller has to queue the rows on the server
// first.
bool showList(forms::ListWindow &list)
{
    QSignalSpy loaded(&list, &forms::ListWindow::loadFinished);
    list.show();
    return loaded.wait(15000) || loaded.count() == 1;
}

} // namespace

// Each test builds its own fixture and windows, so none depends on another having run. Answers are
// queued per request path before the step that needs them and are used up in that order.
class TestOfficeRecords : public QObject {
    Q_OBJECT
private slots:
    // --- notice editor
    void saveNewThenSaveExitOnOpenedNotice();
    void updateSendsOnlyChangedColumns_data();
    void updateSendsOnlyChangedColumns();
    void editorValidation_data();
    void editorValidation();
    void pickedDayKeepsAWholeTime_data();
    void pickedDayKeepsAWholeTime();
    void insertTextsAreQuotedNotPatterned_data();
    void insertTextsAreQuotedNotPatterned();
    void shortTimesAreTaken_data();
    void shortTimesAreTaken();
    void refusedSaveKeepsEntries();
    void editorButtonsFollowRights_data();
    void editorButtonsFollowRights();
    void enterWalksTheFields();

    // --- notice list
    void listLoadAndContent();
    void listRights_data();
    void listRights();
    void emptyListDoesNothing();
    void otherAuthorsNoticeIsNotOpened();
    void ownNoticeOpensEditor();
    void deleteWalkListsFailures();
    void deleteOfOwnNoticesShowsNoList();
    void exportWritesTheFile();
    void columnsFillTheWidth_data();
    void columnsFillTheWidth();
    void webLinksInTexts_data();
    void webLinksInTexts();

    // --- reader
    void readerLoadsAndCounts();

    // --- notes
    void noteListCondition();
    void noteSaveNewThenSaveExit();
    void noteFlagOnlyChange();
    void noteUnchangedSendsNothing();
    void noteAuthorTexts();
};

// --- notice editor

void TestOfficeRecords::saveNewThenSaveExitOnOpenedNotice()
{
    NoticesFixture f;
    TFrm_Clt_CallboardList list;
    // The same notice is given twice: the list's row supplies the key, and the server's answer
    // supplies what the editor shows.
    fillList(list, noticeTable({{7, QStringLiteral("原公告"), QStringLiteral("原内容"), 1}}));
    f.server.replyData(QStringLiteral("AA_GetPackData/"), noticeTable({{7, QStringLiteral("原公告"), QStringLiteral("原内容"), 1}}));

    TFrm_Clt_CallboardEdit1 ed(&list);
    // IsModify 1 opens the focused notice and 0 starts a new one. It has to be set before
    // prepareEditor, which is given the value together with the editor.
    ed.IsModify = 1;
    list.prepareEditor(ed, ed.IsModify);
    QVERIFY(showEditor(ed));
    QCOMPARE(ed.RecordId, 7);
    // The editor asks the server for the notice by the key of the focused row and does not copy
    // the list's cells.
    QCOMPARE(f.server.requests(QStringLiteral("AA_GetPackData/")).first().text(QStringLiteral("condition")),
             QStringLiteral("callboardid=7"));
    QCOMPARE(ed.Edit1->text(), QStringLiteral("原公告"));
    QCOMPARE(ed.StartOrder->text(), kStart);
    QCOMPARE(ed.EndOrder->text(), kEnd);
    // Put together from by_updateop and updatetime of the loaded row.
    QCOMPARE(ed.LB_UpdateLog->text(), QStringLiteral("管理员最后更新于2023-11-02 10:20:30"));
    QVERIFY(!ed.LB_UpdateLog->isHidden());

    // "保存新增" stores the entries as a new notice.
    ed.Edit1->setText(QStringLiteral("第二条公告"));
    // A save makes two requests: the insert, answered with the new id in mytbid, and then a load
    // of that row for the list. Both answers have to be ready before the click.
    f.server.reply(QStringLiteral("AA_Insert1/"), {{"msg", ""}, {"mytbid", 8}});
    f.server.replyData(QStringLiteral("AA_GetPackData/"), noticeTable({{8, QStringLiteral("第二条公告"), QStringLiteral("原内容"), 1}}));
    QVERIFY(clickSave(ed, ed.BitBtn1));
    auto inserts = f.server.requests(QStringLiteral("AA_Insert1/"));
    QCOMPARE(inserts.size(), 1);
    QCOMPARE(inserts[0].text(QStringLiteral("tbname")), QStringLiteral("oa_callboard"));
    // The values below belong to these columns by position, so the two lists have to change
    // together.
    QCOMPARE(inserts[0].text(QStringLiteral("fldname")),
             QStringLiteral("title,content,opdate,opid,startdate,enddate,updatetime,updateopid"));
    // The two masked stamps are opdate and updatetime, both taken from the clock; the typed period
    // is kept and checked literally. Each 1 is the signed-in operator.
    QCOMPARE(maskNow(inserts[0].text(QStringLiteral("fldcontent")), {kStart, kEnd}),
             QStringLiteral("'第二条公告','原内容','<now>',1,'2030-01-01 08:00:00','2030-02-01 18:00:00','<now>',1"));
    // The condition asks for the new title, which must not be in use yet.
    QCOMPARE(inserts[0].text(QStringLiteral("condition")), QStringLiteral("title='第二条公告'"));
    QCOMPARE(inserts[0].text(QStringLiteral("repeat")), QStringLiteral("标题"));
    QCOMPARE(inserts[0].text(QStringLiteral("tbid")), QStringLiteral("callboardid"));
    QVERIFY(f.server.requests(QStringLiteral("AA_Update1/")).isEmpty());
    QVERIFY(ed.isVisible());
    // From here on the editor stands for a new notice. With both values at 0 a later save cannot
    // reach notice 7 any more.
    QCOMPARE(ed.IsModify, 0);
    QCOMPARE(ed.RecordId, 0);
    QVERIFY(ed.Edit1->text().isEmpty());
    QVERIFY(ed.Memo1->toPlainText().isEmpty());
    // Title and content are cleared for the next notice, but the period stays.
    QCOMPARE(ed.StartOrder->text(), kStart);
    QCOMPARE(ed.EndOrder->text(), kEnd);
    QVERIFY(ed.LB_UpdateLog->isHidden());
    // The new notice is appended and the row of the opened one keeps its old title.
    QCOMPARE(titles(list.FDM_Master1), (QStringList{QStringLiteral("原公告"), QStringLiteral("第二条公告")}));

    // "保存退出" now saves one more new notice; the opened one stays as it was.
    ed.Edit1->setText(QStringLiteral("第三条公告"));
    ed.Memo1->setPlainText(QStringLiteral("第三条内容"));
    f.server.reply(QStringLiteral("AA_Insert1/"), {{"msg", ""}, {"mytbid", 9}});
    f.server.replyData(QStringLiteral("AA_GetPackData/"), noticeTable({{9, QStringLiteral("第三条公告"), QStringLiteral("第三条内容"), 1}}));
    // The same button updates when IsModify is 1, as the next test shows; here it has to insert.
    QVERIFY(clickSave(ed, ed.BitBtn2));
    inserts = f.server.requests(QStringLiteral("AA_Insert1/"));
    QCOMPARE(inserts.size(), 2);
    QCOMPARE(maskNow(inserts[1].text(QStringLiteral("fldcontent")), {kStart, kEnd}),
             QStringLiteral("'第三条公告','第三条内容','<now>',1,'2030-01-01 08:00:00','2030-02-01 18:00:00','<now>',1"));
    QVERIFY(f.server.requests(QStringLiteral("AA_Update1/")).isEmpty());
    QTRY_VERIFY(!ed.isVisible());
    // The editor closes as accepted once the save has gone through.
    QCOMPARE(ed.result(), int(QDialog::Accepted));
    QCOMPARE(titles(list.FDM_Master1),
             (QStringList{QStringLiteral("原公告"), QStringLiteral("第二条公告"), QStringLiteral("第三条公告")}));
    // The focus ends on the notice saved last, not on the one that was opened.
    QCOMPARE(list.cxGDBTV_M->focusedKey().toInt(), 9);
}

void TestOfficeRecords::updateSendsOnlyChangedColumns_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("setList");   // empty: nothing is sent
    QTest::addColumn<QString>("checkfld");
    QTest::newRow("unchanged") << "原公告" << kStart << kEnd << "原内容" << "" << "";
    // The typed time is completed to 08:00:00 before it is compared with the loaded one, so a
    // shorter spelling is no change.
    QTest::newRow("unchanged, time typed short") << "原公告" << "2030-01-01 08:00" << kEnd << "原内容" << "" << "";
    // The title is unchanged, so the check condition is callboardid<0, which matches no row;
    // otherwise the notice's own title would count as already in use.
    QTest::newRow("content") << "原公告" << kStart << kEnd << "新内容"
                             << "content='新内容',updatetime='<now>',updateopid=1" << "callboardid<0";
    // The quote is doubled inside the literal, and the changed title now appears in the check
    // condition as well.
    QTest::newRow("title with quote") << "新'标题" << kStart << kEnd << "原内容"
                                      << "title='新''标题',updatetime='<now>',updateopid=1" << "title='新''标题'";
    // A day without a time stands for midnight.
    QTest::newRow("start as a day") << "原公告" << "2030-01-05" << kEnd << "原内容"
                                    << "startdate='2030-01-05 00:00:00',updatetime='<now>',updateopid=1" << "callboardid<0";
    // The columns go out in a fixed order with the stamp and the operator last, and the line break
    // is sent as \r\n.
    QTest::newRow("everything") << "另一个" << "2030-01-02 09:00:00" << "2030-03-01 10:00:00" << "两行\n文字"
                                << "title='另一个',startdate='2030-01-02 09:00:00',enddate='2030-03-01 10:00:00',"
                                   "content='两行\r\n文字',updatetime='<now>',updateopid=1"
                                << "title='另一个'";
}

void TestOfficeRecords::updateSendsOnlyChangedColumns()
{
    QFETCH(QString, title);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, content);
    QFETCH(QString, setList);
    QFETCH(QString, checkfld);
    NoticesFixture f;
    TFrm_Clt_CallboardList list;
    fillList(list, noticeTable({{3, QStringLiteral("别的"), QStringLiteral("x"), 1}, {7, QStringLiteral("原公告"), QStringLiteral("原内容"), 1}}));
    // The opened notice is the second row, so a save that wrote to the first row would show in the
    // titles at the end.
    list.cxGDBTV_M->focusRow(1);
    f.server.replyData(QStringLiteral("AA_GetPackData/"), noticeTable({{7, QStringLiteral("原公告"), QStringLiteral("原内容"), 1}}));
    TFrm_Clt_CallboardEdit1 ed(&list);
    ed.IsModify = 1;
    list.prepareEditor(ed, ed.IsModify);
    QVERIFY(showEditor(ed));

    ed.Edit1->setText(title);
    ed.StartOrder->setText(start);
    ed.EndOrder->setText(end);
    ed.Memo1->setPlainText(content);
    // Answers are queued only where requests are expected; the unchanged cases have to get by with
    // the load alone.
    if (!setList.isEmpty()) {
        f.server.reply(QStringLiteral("AA_Update1/"), {{"msg", ""}});
        NoticeRow saved{7, title, content, 1};
        f.server.replyData(QStringLiteral("AA_GetPackData/"), noticeTable({saved}));
    }
    QVERIFY(clickSave(ed, ed.BitBtn2));
    const auto updates = f.server.requests(QStringLiteral("AA_Update1/"));
    QVERIFY(f.server.requests(QStringLiteral("AA_Insert1/")).isEmpty());
    if (setList.isEmpty()) {
        QVERIFY(updates.isEmpty());
        // The one request is the load of the editor: without changes the list's row is not fetched
        // again either.
        QCOMPARE(f.server.requests(QStringLiteral("AA_GetPackData/")).size(), 1);
    } else {
        QCOMPARE(updates.size(), 1);
        QCOMPARE(updates[0].text(QStringLiteral("tbname")), QStringLiteral("oa_callboard"));
        // the typed times as they go out, completed to seconds
        const QStringList typed{forms::canonicalDateTime(start).value_or(start), forms::canonicalDateTime(end).value_or(end)};
        // Typed times are checked literally and the clock's stamp is masked. For "2030-01-05" the
        // text to keep is "2030-01-05 00:00:00", the form in which it is sent.
        QCOMPARE(maskNow(updates[0].text(QStringLiteral("fldcontent")), typed), setList);
        // The notice is addressed by its key in both checkid and condition, while checkfld carries
        // the test for a title in use.
        QCOMPARE(updates[0].text(QStringLiteral("checkid")), QStringLiteral("callboardid=7"));
        QCOMPARE(updates[0].text(QStringLiteral("checkfld")), checkfld);
        QCOMPARE(updates[0].text(QStringLiteral("condition")), QStringLiteral("callboardid=7"));
    }
    // The saved row replaces the list's row, not another one.
    QTRY_VERIFY(!ed.isVisible());
    QCOMPARE(titles(list.FDM_Master1), (QStringList{QStringLiteral("别的"), title}));
}

void TestOfficeRecords::editorValidation_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("message"); // empty: the insert goes out
    // A title made of spaces counts as empty.
    QTest::newRow("no title") << "  " << kStart << kEnd << "c" << "标题不能为空，请重新输入！";
    QTest::newRow("no start") << "t" << "" << kEnd << "c" << "起始时间不能为空，请重新输入！";
    QTest::newRow("no end") << "t" << kStart << "" << "c" << "截止时间不能为空，请重新输入！";
    QTest::newRow("no content") << "t" << kStart << kEnd << "" << "内容不能为空，请重新输入！";
    // With everything empty only the title is reported: the check stops at the first fault, so the
    // user gets one message at a time.
    QTest::newRow("title first") << "" << "" << "" << "" << "标题不能为空，请重新输入！";
    // The shape is right but the day does not exist, so the entry is refused and not moved to
    // March 2.
    QTest::newRow("no such day") << "t" << "2023-02-30 10:00:00" << kEnd << "c" << "起始时间格式不正确，请重新输入！";
    // Hour 24 is refused; the last hour of a day is 23.
    QTest::newRow("no such hour") << "t" << kStart << "2030-02-01 24:00:00" << "c" << "截止时间格式不正确，请重新输入！";
    // Text behind a valid day makes the whole entry wrong; it is not cut off and the rest taken.
    QTest::newRow("text in a time") << "t" << kStart << "2030-02-01' or '1'='1" << "c" << "截止时间格式不正确，请重新输入！";
    QTest::newRow("end before start") << "t" << "2031-01-01 00:00:00" << kEnd << "c"
                                      << "截止时间不能早于起始时间，请重新输入！";
    // The comparison goes down to the second: 09:59:59 is too early for a start at 10:00:00.
    QTest::newRow("end a second before start") << "t" << "2030-02-01 10:00:00" << "2030-02-01 09:59:59" << "c"
                                               << "截止时间不能早于起始时间，请重新输入！";
    // Equal times pass. The end is typed without seconds, so both have to be completed before they
    // are compared.
    QTest::newRow("end equals start") << "t" << "2030-02-01 10:00:00" << "2030-02-01 10:00" << "c" << "";
}

void TestOfficeRecords::editorValidation()
{
    QFETCH(QString, title);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, content);
    QFETCH(QString, message);
    NoticesFixture f;
    TFrm_Clt_CallboardList list;
    TFrm_Clt_CallboardEdit1 ed(&list);
    // IsModify keeps its default here, so this is an editor for a new notice and no answer for a
    // load is queued.
    list.prepareEditor(ed, ed.IsModify);
    QVERIFY(showEditor(ed));
    ed.Edit1->setText(title);
    ed.StartOrder->setText(start);
    ed.EndOrder->setText(end);
    ed.Memo1->setPlainText(content);
    // Queued in both branches, so an insert that went out by mistake would be answered and show up
    // in the list of requests.
    f.server.reply(QStringLiteral("AA_Insert1/"), {{"msg", ""}, {"mytbid", 4}});
    if (message.isEmpty()) {
        QVERIFY(clickSave(ed, ed.BitBtn1));
        QCOMPARE(f.server.requests(QStringLiteral("AA_Insert1/")).size(), 1);
        QCOMPARE(f.messages.infoTexts(), QStringList());
    } else {
        // Clicked directly and not through clickSave: the message is there as soon as click()
        // returns, and no save starts that could be waited for.
        ed.BitBtn1->click();
        QCOMPARE(f.messages.infoTexts(), QStringList{message});
        QVERIFY(!ed.isBusy());
        QVERIFY(f.server.requests(QStringLiteral("AA_Insert1/")).isEmpty());
    }
}

// A day picked in the calendar never takes the clock's time: the box's own
// time when it has one, else the start or the end of the day.
void TestOfficeRecords::pickedDayKeepsAWholeTime_data()
{
    QTest::addColumn<QString>("box");
    // The time to use when the box holds none: midnight for the start box, the last second of the
    // day for the end box.
    QTest::addColumn<QTime>("timeOfDay");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty start") << "" << QTime(0, 0) << "2030-03-05 00:00:00";
    QTest::newRow("empty end") << "" << QTime(23, 59, 59) << "2030-03-05 23:59:59";
    QTest::newRow("time kept") << "2029-12-31 08:30:15" << QTime(0, 0) << "2030-03-05 08:30:15";
    // The box's time wins over the fallback even without seconds, which are then filled with 00.
    QTest::newRow("minutes only") << "2029-12-31 08:30" << QTime(23, 59, 59) << "2030-03-05 08:30:00";
    // A text that cannot be read as a time is treated like an empty box.
    QTest::newRow("text that is no time") << "bald" << QTime(23, 59, 59) << "2030-03-05 23:59:59";
    // The result has no place for milliseconds, so 07:01:02.345 becomes 07:01:02.
    QTest::newRow("milliseconds dropped") << "" << QTime(7, 1, 2, 345) << "2030-03-05 07:01:02";
}

void TestOfficeRecords::pickedDayKeepsAWholeTime()
{
    QFETCH(QString, box);
    QFETCH(QTime, timeOfDay);
    QFETCH(QString, expected);
    // A plain function of day, box text and fallback time, so it needs neither a server nor a
    // window.
    QCOMPARE(PickedDayText(QDate(2030, 3, 5), box, timeOfDay), expected);
}

void TestOfficeRecords::insertTextsAreQuotedNotPatterned_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("titleLiteral");
    QTest::addColumn<QString>("contentLiteral");
    QTest::newRow("quote") << "O'Neil的公告" << "it's" << "'O''Neil的公告'" << "'it''s'";
    // Each quote is doubled and one is put around each end: two typed quotes become 2 * 2 + 2 = 6,
    // one becomes 4.
    QTest::newRow("only quotes") << "''" << "'" << "''''''" << "''''";
    // Percent sign, underscore and brackets go out as typed, because the values are stored and
    // compared as plain text, not as search patterns.
    QTest::newRow("wildcards stay") << "100%_[a]" << "50% off_[x]" << "'100%_[a]'" << "'50% off_[x]'";
    // The doubled quote keeps the whole title inside its literal. The content shows that a bare \n
    // is sent as \r\n.
    QTest::newRow("statement text") << "x'); delete from oa_callboard; --" << "a\nb"
                                    << "'x''); delete from oa_callboard; --'" << "'a\r\nb'";
}

void TestOfficeRecords::insertTextsAreQuotedNotPatterned()
{
    QFETCH(QString, title);
    QFETCH(QString, content);
    QFETCH(QString, titleLiteral);
    QFETCH(QString, contentLiteral);
    NoticesFixture f;
    TFrm_Clt_CallboardList list;
    TFrm_Clt_CallboardEdit1 ed(&list);
    list.prepareEditor(ed, ed.IsModify);
    QVERIFY(showEditor(ed));
    ed.Edit1->setText(title);
    ed.StartOrder->setText(kStart);
    ed.EndOrder->setText(kEnd);
    ed.Memo1->setPlainText(content);
    f.server.reply(QStringLiteral("AA_Insert1/"), {{"msg", ""}, {"mytbid", 4}});
    QVERIFY(clickSave(ed, ed.BitBtn1));
    const auto inserts = f.server.requests(QStringLiteral("AA_Insert1/"));
    QCOMPARE(inserts.size(), 1);
    // Title and content are the first two values, so the start of the list is compared and the
    // clock's stamps behind it do not matter.
    QVERIFY2(inserts[0].text(QStringLiteral("fldcontent")).startsWith(titleLiteral + u',' + contentLiteral + u','),
             qPrintable(inserts[0].text(QStringLiteral("fldcontent"))));
    // The check for a title in use has to quote the title in the same way as the insert, or it
    // would look for a different text.
    QCOMPARE(inserts[0].text(QStringLiteral("condition")), QStringLiteral("title=") + titleLiteral);
}

// The time boxes take the date box's short forms and a one-digit hour, and
// the request carries them in the process's format.
void TestOfficeRecords::shortTimesAreTaken_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent");
    QTest::newRow("short date, one-digit hour") << "2027-1-5 8:30"
                                                << "2027-01-05 08:30:00";
    QTest::newRow("whole") << "2027-01-05 08:30"
                           << "2027-01-05 08:30:00";
    QTest::newRow("slashes, seconds") << "2027/1/5 8:30:05"
                                      << "2027-01-05 08:30:05";
    // A day alone gets midnight as its time.
    QTest::newRow("dots, no time") << "2027.1.5"
                                   << "2027-01-05 00:00:00";
    // Eight digits without separators are read as year, month and day.
    QTest::newRow("packed") << "20270105 23:59"
                            << "2027-01-05 23:59:00";
}

void TestOfficeRecords::shortTimesAreTaken()
{
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    NoticesFixture f;
    TFrm_Clt_CallboardList list;
    TFrm_Clt_CallboardEdit1 ed(&list);
    list.prepareEditor(ed, ed.IsModify);
    QVERIFY(showEditor(ed));
    ed.Edit1->setText(QStringLiteral("t"));
    // Typed key by key into the box's inner line edit, so the entry takes the same path as a
    // user's. The start lies before every end in the table, so the order check lets each case
    // through.
    QTest::keyClicks(ed.StartOrder->lineEdit(), QStringLiteral("2027-01-01 08:00"));
    QTest::keyClicks(ed.EndOrder->lineEdit(), typed);
    ed.Memo1->setPlainText(QStringLiteral("c"));
    f.server.reply(QStringLiteral("AA_Insert1/"), {{"msg", ""}, {"mytbid", 4}});
    QVERIFY(clickSave(ed, ed.BitBtn1));
    QCOMPARE(f.messages.infoTexts(), QStringList());
    const auto inserts = f.server.requests(QStringLiteral("AA_Insert1/"));
    QCOMPARE(inserts.size(), 1);
    // The start and end dates are neighbours in the value list, so one search checks both and
    // their order.
    QVERIFY2(inserts[0].text(QStringLiteral("fldcontent")).contains(QStringLiteral("'2027-01-01 08:00:00','") + sent + u'\''),
             qPrintable(inserts[0].text(QStringLiteral("fldcontent"))));
}

void TestOfficeRecords::refusedSaveKeepsEntries()
{
    NoticesFixture f;
    TFrm_Clt_CallboardList list;
    // The notice belongs to operator 2 while operator 1 is signed in. The list would not open it,
    // so the test builds the editor itself to reach the server's refusal.
    fillList(list, noticeTable({{2, QStringLiteral("别人的"), QStringLiteral("x"), 2}}));
    f.server.replyData(QStringLiteral("AA_GetPackData/"), noticeTable({{2, QStringLiteral("别人的"), QStringLiteral("x"), 2}}));
    TFrm_Clt_CallboardEdit1 ed(&list);
    ed.IsModify = 1;
    list.prepareEditor(ed, ed.IsModify);
    QVERIFY(showEditor(ed));
    ed.Memo1->setPlainText(QStringLiteral("改过的"));
    // The server keeps the author's notices to the author.
    f.server.reply(QStringLiteral("AA_Update1/"), {{"msg", "该公告信息不是由您所新增，不能修改！"}});
    // The save ends normally from the editor's point of view; the refusal arrives as the text in
    // the answer.
    QVERIFY(clickSave(ed, ed.BitBtn2));
    QTRY_COMPARE(f.messages.infoTexts(), QStringList{QStringLiteral("该公告信息不是由您所新增，不能修改！")});
    // The editor stays open with the changed text, so the entries are not lost.
    QVERIFY(ed.isVisible());
    QCOMPARE(ed.Memo1->toPlainText(), QStringLiteral("改过的"));
    // The editor still stands for notice 2, so another try would be an update again and not a new
    // notice.
    QCOMPARE(ed.IsModify, 1);
    QCOMPARE(ed.RecordId, 2);
    // The list's row changes only after a successful save.
    QCOMPARE(list.FDM_Master1.text(0, list.FDM_Master1.findColumn(u"content")), QStringLiteral("x"));
}

void TestOfficeRecords::editorButtonsFollowRights_data()
{
    QTest::addColumn<QString>("rights");
    QTest::addColumn<bool>("saveNew");
    QTest::addColumn<bool>("saveExit");
    // 0103003 enables the button that saves and goes on, 0103004 the one that saves and closes.
    QTest::newRow("both") << "0103003,0103004" << true << true;
    QTest::newRow("add only") << "0103003" << true << false;
    QTest::newRow("modify only") << "0103004" << false << true;
    // The note rights end in the same digits but belong to the other module.
    QTest::newRow("note rights do not count") << "0102903,0102904" << false << false;
}

void TestOfficeRecords::editorButtonsFollowRights()
{
    QFETCH(QString, rights);
    QFETCH(bool, saveNew);
    QFETCH(bool, saveExit);
    NoticesFixture f;
    // Replaces the fixture's full list, and does so before the editor is made, so that its buttons
    // are set from these rights.
    EditSession().OpRightDetail = rights;
    TFrm_Clt_CallboardList list;
    TFrm_Clt_CallboardEdit1 ed(&list);
    list.prepareEditor(ed, ed.IsModify);
    QVERIFY(showEditor(ed));
    // The editor is one for a new notice, so the rights alone decide and not whether a notice was
    // opened.
    QCOMPARE(ed.BitBtn1->isEnabled(), saveNew);
    QCOMPARE(ed.BitBtn2->isEnabled(), saveExit);
}

void TestOfficeRecords::enterWalksTheFields()
{
    NoticesFixture f;
    TFrm_Clt_CallboardList list;
    TFrm_Clt_CallboardEdit1 ed(&list);
    list.prepareEditor(ed, ed.IsModify);
    QVERIFY(showEditor(ed));
    // The focus checks need the editor to be the active window.
    ed.activateWindow();
    QTRY_VERIFY(ed.Edit1->hasFocus());
    // The time boxes pass the focus to an inner line edit, so from here on the keys go there and
    // the focus is checked there.
    QTest::keyClick(ed.Edit1, Qt::Key_Return);
    QTRY_VERIFY(ed.StartOrder->lineEdit()->hasFocus());
    QTest::keyClick(ed.StartOrder->lineEdit(), Qt::Key_Return);
    QTRY_VERIFY(ed.EndOrder->lineEdit()->hasFocus());
    QTest::keyClick(ed.EndOrder->lineEdit(), Qt::Key_Return);
    QTRY_VERIFY(ed.Memo1->hasFocus());
    // the content takes Enter as a line break
    QTest::keyClick(ed.Memo1, Qt::Key_Return);
    QVERIFY(ed.Memo1->hasFocus());
    QCOMPARE(ed.Memo1->toPlainText(), QStringLiteral("\n"));
    // None of the four Return keys may have set off a save button.
    QVERIFY(f.server.requests(QStringLiteral("AA_Insert1/")).isEmpty());
}

// --- notice list

void TestOfficeRecords::listLoadAndContent()
{
    NoticesFixture f;
    f.server.replyData(QStringLiteral("AA_GetPackData/"),
                       noticeTable({{9, QStringLiteral("新"), QStringLiteral("见 https://example.com/a 。"), 1},
                                    {5, QStringLiteral("旧"), QStringLiteral("旧的内容"), 2}}));
    TFrm_Clt_CallboardList list;
    // Sorted before the load on purpose, so that the check below can show the load dropping the
    // sort.
    list.cxGDBTV_M->sortByColumn(0, Qt::AscendingOrder);
    QVERIFY(showList(list));
    // The first load asks for page 1 of the view with the highest id first and no condition:
    // notices are shown to every operator.
    const FakeRequest r = f.server.requests(QStringLiteral("AA_GetPackData/")).first();
    QCOMPARE(r.text(QStringLiteral("flag")), QStringLiteral("0"));
    QCOMPARE(r.text(QStringLiteral("tablename")), QStringLiteral("v_oa_callboard"));
    QCOMPARE(r.text(QStringLiteral("fldname")), QStringLiteral("*"));
    QCOMPARE(r.text(QStringLiteral("sort")), QStringLiteral("callboardid desc"));
    QCOMPARE(r.text(QStringLiteral("curpage")), QStringLiteral("1"));
    QCOMPARE(r.text(QStringLiteral("condition")), QString());
    // The server's order shows: a sort the user clicked before is gone.
    QVERIFY(list.cxGDBTV_M->gridModel()->sortKeys().empty());
    // The load focuses the first row, which is the newest notice.
    QCOMPARE(list.cxGDBTV_M->focusedKey().toInt(), 9);
    QCOMPARE(list.cxRichEdit1->toPlainText(), QStringLiteral("见 https://example.com/a 。"));
    QCOMPARE(list.cxGDBTV_M->toolTip(), QStringLiteral("单击右键更多操作......"));
    // The content pane follows the focused row without a further load.
    list.cxGDBTV_M->focusRow(1);
    QCOMPARE(list.cxRichEdit1->toPlainText(), QStringLiteral("旧的内容"));

    QStringList captions;
    for (int c = 0; c < list.cxGDBTV_M->columnCount(); ++c)
        captions << list.cxGDBTV_M->column(c).caption;
    // The order counts elsewhere too: columnsFillTheWidth picks the time columns by their position
    // in this list.
    QCOMPARE(captions, (QStringList{"标题", "发布时间", "发布人", "起始时间", "截止时间", "浏览次数", "更新时间", "更新人"}));
}

void TestOfficeRecords::listRights_data()
{
    QTest::addColumn<QString>("kind");    // "notice" or "note"
    QTest::addColumn<QString>("action");  // add, edit, delete, export
    // Each case takes away one right and leaves the others, so an action that asked for a
    // neighbouring right would not be refused.
    QTest::addColumn<QString>("missing"); // the right taken away
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("operation");
    QTest::newRow("notice add") << "notice" << "add" << "0103003" << "内部公告" << "新增";
    QTest::newRow("notice edit") << "notice" << "edit" << "0103004" << "内部公告" << "修改";
    QTest::newRow("notice delete") << "notice" << "delete" << "0103005" << "内部公告" << "删除";
    QTest::newRow("notice export") << "notice" << "export" << "0103006" << "内部公告" << "导出";
    QTest::newRow("note add") << "note" << "add" << "0102903" << "记事本" << "新增";
    QTest::newRow("note edit") << "note" << "edit" << "0102904" << "记事本" << "修改";
    QTest::newRow("note delete") << "note" << "delete" << "0102905" << "记事本" << "删除";
    QTest::newRow("note export") << "note" << "export" << "0102906" << "记事本" << "导出";
}

void TestOfficeRecords::listRights()
{
    QFETCH(QString, kind);
    QFETCH(QString, action);
    QFETCH(QString, missing);
    QFETCH(QString, module);
    QFETCH(QString, operation);
    NoticesFixture f;
    // Removes the code and leaves its comma, so the list then reads like "0103002,,0103004"; the
    // empty entry must not count as a right.
    EditSession().OpRightDetail.remove(missing);
    // Held by the base class, because both windows offer these actions through it. The row belongs
    // to the signed-in operator, so the author rule cannot be the reason for a refusal.
    std::unique_ptr<forms::ListWindow> list;
    if (kind == u"notice") {
        list.reset(new TFrm_Clt_CallboardList);
        fillList(*list, noticeTable({{1, QStringLiteral("a"), QStringLiteral("b"), 1}}));
    } else {
        list.reset(new TFrm_Clt_NoteList);
        fillList(*list, noteTable({{1, QStringLiteral("a"), QStringLiteral("b"), 1}}));
    }
    if (action == u"add")
        list->SpBtAddClick();
    else if (action == u"edit")
        list->SpBtEditClick();
    else if (action == u"delete")
        list->SpBtDeleteClick();
    else
        list->N8Click();
    // The right is checked first: there is one message, and no question, dialog or request follows
    // it.
    QCOMPARE(f.messages.infoTexts(), QStringList{denial(module, operation)});
    QVERIFY(f.messages.questionTexts().isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(f.server.requestCount(), 0);
}

void TestOfficeRecords::emptyListDoesNothing()
{
    NoticesFixture f;
    // The answer has the columns but no rows, so the list is loaded and still has no focused row.
    f.server.replyData(QStringLiteral("AA_GetPackData/"), noticeTable({}));
    TFrm_Clt_CallboardList list;
    QVERIFY(showList(list));
    list.SpBtEditClick();
    list.SpBtDeleteClick();
    QVERIFY(f.messages.messages().isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
    // The one request is the load; editing and deleting without a row end silently.
    QCOMPARE(f.server.requestCount(), 1);
}

void TestOfficeRecords::otherAuthorsNoticeIsNotOpened()
{
    NoticesFixture f;
    TFrm_Clt_CallboardList list;
    // The author's id 2 in the list's own row is enough for the refusal, so the server is not
    // asked.
    fillList(list, noticeTable({{4, QStringLiteral("张伟的"), QStringLiteral("x"), 2}}));
    list.SpBtEditClick();
    QCOMPARE(f.messages.infoTexts(), QStringList{QStringLiteral("该公告信息不是由您所新增，不能修改！")});
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(f.server.requestCount(), 0);
}

void TestOfficeRecords::ownNoticeOpensEditor()
{
    NoticesFixture f;
    TFrm_Clt_CallboardList list;
    fillList(list, noticeTable({{4, QStringLiteral("我的"), QStringLiteral("x"), 1}}));
    f.server.replyData(QStringLiteral("AA_GetPackData/"), noticeTable({{4, QStringLiteral("我的"), QStringLiteral("x"), 1}}));
    // Starts at -1, a value the editor does not give, so a callback that stopped early would show
    // in the comparisons.
    int isModify = -1;
    qint64 recordId = -1;
    // Armed before the click, which returns only when the editor has been closed again.
    auto seen = onNextModalInCase<TFrm_Clt_CallboardEdit1>([&](TFrm_Clt_CallboardEdit1 *ed) {
        QTRY_VERIFY(!ed->isBusy());
        isModify = ed->IsModify;
        recordId = ed->RecordId;
        // Leaves without saving; as nothing was changed, no question may come up.
        ed->BitBtn3->click();
    });
    list.SpBtEditClick();
    QVERIFY(*seen);
    QCOMPARE(isModify, 1);
    QCOMPARE(recordId, 4);
    QVERIFY(f.messages.messages().isEmpty());
}

void TestOfficeRecords::deleteWalkListsFailures()
{
    NoticesFixture f;
    // The rows stand in the order 3, 2, 1, with the other author's notice in the middle, so the
    // walk has to get past it.
    f.server.replyData(QStringLiteral("AA_GetPackData/"),
                       noticeTable({{3, QStringLiteral("我的一"), QString(), 1},
                                    {2, QStringLiteral("张伟的"), QString(), 2},
                                    {1, QStringLiteral("我的二"), QString(), 1}}));
    TFrm_Clt_CallboardList list;
    QVERIFY(showList(list));
    list.cxGDBTV_M->setAllChecked(true);
    // Walked from the last picked row: id 1 is refused, id 2 is not ours, id 3 goes.
    f.server.reply(QStringLiteral("AA_Delete1/"), {{"msg", "删除失败：该公告已被引用"}});
    f.server.reply(QStringLiteral("AA_Delete1/"), {{"msg", ""}});
    // Queued before the click, for the one question that covers all ticked rows.
    f.messages.answerNext(true);
    QString shown;
    auto seen = onNextModalInCase<TFrm_Clt_ShowBillInfo>([&](TFrm_Clt_ShowBillInfo *d) {
        shown = d->Memo1->toPlainText();
        d->close();
    });
    // The delete goes on after SpBtDeleteClick has asked its question, so the end is taken from
    // the signal.
    QSignalSpy done(&list, &forms::ListWindow::deleteFinished);
    list.SpBtDeleteClick();
    QVERIFY(done.wait(15000) || done.count() == 1);
    // The question gives the count and the titles in list order, including the notice that will
    // not be deleted.
    QCOMPARE(f.messages.questionTexts(),
             QStringList{QStringLiteral("是否确定删除？\n\n共 3 条：我的一、张伟的、我的二")});
    QCOMPARE(f.messages.messages().first().caption, QStringLiteral("询问"));
    const auto deletes = f.server.requests(QStringLiteral("AA_Delete1/"));
    // Two requests for three rows: the other author's notice is sorted out before the server is
    // asked.
    QCOMPARE(deletes.size(), 2);
    QCOMPARE(deletes[0].text(QStringLiteral("tbname")), QStringLiteral("oa_callboard"));
    // The last row comes first. Walking upwards, a removed row does not shift the rows that are
    // still to come.
    QCOMPARE(deletes[0].text(QStringLiteral("condition")), QStringLiteral("callboardid=1"));
    QCOMPARE(deletes[1].text(QStringLiteral("condition")), QStringLiteral("callboardid=3"));
    QVERIFY(*seen);
    // The lines follow the walk and carry the row number, not the id: id 1 stands in row 3, id 2
    // in row 2.
    QCOMPARE(shown, QStringLiteral("序号3：删除失败：该公告已被引用\n序号2：该公告信息不是由您所新增，不能删除！"));
    // Only the row the server accepted has left the list.
    QCOMPARE(titles(list.FDM_Master1), (QStringList{QStringLiteral("张伟的"), QStringLiteral("我的二")}));
    // The refused and the foreign rows stay picked, the deleted one is gone.
    QCOMPARE(list.cxGDBTV_M->checkedRows().size(), size_t(2));
}

void TestOfficeRecords::deleteOfOwnNoticesShowsNoList()
{
    NoticesFixture f;
    f.server.replyData(QStringLiteral("AA_GetPackData/"),
                       noticeTable({{6, QStringLiteral("一"), QString(), 1}, {5, QStringLiteral("二"), QString(), 1}}));
    TFrm_Clt_CallboardList list;
    QVERIFY(showList(list));
    // Nothing ticked: the focused row is the one meant.
    list.cxGDBTV_M->focusRow(1);
    // Answers any number of deletes, so a surplus one would not fail by itself but show in the
    // count below.
    f.server.replyAlways(QStringLiteral("AA_Delete1/"), FakeReply::json({{"msg", ""}}));
    f.messages.answerNext(true);
    QSignalSpy done(&list, &forms::ListWindow::deleteFinished);
    list.SpBtDeleteClick();
    QVERIFY(done.wait(15000) || done.count() == 1);
    QCOMPARE(f.server.requests(QStringLiteral("AA_Delete1/")).size(), 1);
    // Row 1 holds id 5, so the focused row was taken and not the first one.
    QCOMPARE(f.server.requests(QStringLiteral("AA_Delete1/")).first().text(QStringLiteral("condition")), QStringLiteral("callboardid=5"));
    // Without a refusal there are no lines to show; no handler is armed for a result window in
    // this test.
    QVERIFY(list.LastDeleteLines.isEmpty());
    QCOMPARE(titles(list.FDM_Master1), QStringList{QStringLiteral("一")});

    // A "No" deletes nothing.
    f.messages.answerNext(false);
    // The count stays at the 1 of the first round, so the refused question sent no request.
    list.SpBtDeleteClick();
    QCOMPARE(f.server.requests(QStringLiteral("AA_Delete1/")).size(), 1);
}

void TestOfficeRecords::exportWritesTheFile()
{
    NoticesFixture f;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("公告.xlsx"));
    // Replaces the file dialog with a fixed answer. The hook is shared by the whole process, so
    // the earlier one is kept and put back after the export.
    const GridExportFileChooser before = setGridExportFileChooser([file](const QString &, GridExportFormat *format) {
        *format = GridExportFormat::Xlsx;
        return file;
    });
    TFrm_Clt_CallboardList list;
    // An empty list ends with a message before any file is written.
    list.N8Click();
    QCOMPARE(f.messages.infoTexts(), QStringList{QStringLiteral("当前无数据！")});
    f.messages.clear();
    // Gives the same list rows to write, so the second click goes through to the file.
    fillList(list, noticeTable({{1, QStringLiteral("a"), QStringLiteral("b"), 1}, {2, QStringLiteral("c"), QStringLiteral("d"), 2}}));
    list.N8Click();
    setGridExportFileChooser(before);
    QCOMPARE(f.messages.infoTexts(), QStringList{QStringLiteral("导出成功！已保存到本机电脑上：") + file});
    // Shows that something was written, not what is in the file.
    QVERIFY(QFileInfo(file).size() > 0);
    // Nothing was ticked before, and nothing is afterwards.
    QVERIFY(list.cxGDBTV_M->checkedRows().empty());
}

void TestOfficeRecords::columnsFillTheWidth_data()
{
    QTest::addColumn<int>("width");
    // One width with room to spare and one where the columns have to be squeezed.
    QTest::newRow("wide") << 1600;
    QTest::newRow("narrow") << 835;
}

void TestOfficeRecords::columnsFillTheWidth()
{
    QFETCH(int, width);
    NoticesFixture f;
    TFrm_Clt_CallboardList list;
    fillList(list, noticeTable({{1, QStringLiteral("a"), QStringLiteral("b"), 1}}));
    list.resize(width, 600);
    list.show();
    QTRY_VERIFY(list.isVisible());
    // Gives the layout time to settle, since the widths are set from the visible area.
    QTest::qWait(50);
    DataGrid *grid = list.cxGDBTV_M;
    // The columns may use the visible width less the row indicator and the indent.
    const int room = grid->viewport()->width() - grid->geometry().indicatorWidth - grid->geometry().indentWidth;
    int sum = 0;
    for (int c = 0; c < grid->columnCount(); ++c)
        sum += grid->column(c).width;
    // An exact match: a gap or an overhang of a single pixel from rounding would fail.
    QCOMPARE(sum, room);
    // a whole time fits its column
    const int timeText = grid->fontMetrics().horizontalAdvance(QStringLiteral("2030-01-01 08:00:00"));
    // Columns 1, 3, 4 and 6 are the publishing, start, end and update times. Their width has to
    // exceed the measured text, because a cell needs some margin too.
    for (int c : {1, 3, 4, 6})
        QVERIFY2(grid->column(c).width > timeText, qPrintable(grid->column(c).caption));
}

void TestOfficeRecords::webLinksInTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("hrefs");
    // The query part belongs to the link; the blank and the Chinese full stop after it do not.
    QTest::newRow("https with Chinese full stop") << "见 https://example.com/a?x=1 。" << QStringList{"https://example.com/a?x=1"};
    QTest::newRow("bare www, trailing comma") << "请访问www.example.cn，谢谢" << QStringList{"http://www.example.cn"};
    // A full stop or closing bracket at the end belongs to the sentence and is left out of the
    // link.
    QTest::newRow("two links") << "http://a.cn/x. https://b.cn/y)" << QStringList{"http://a.cn/x", "https://b.cn/y"};
    // Only http and https addresses and a bare www become links; this case and the next two name
    // other schemes.
    QTest::newRow("file scheme") << "file:///etc/passwd" << QStringList{};
    QTest::newRow("script") << "javascript:alert(1)" << QStringList{};
    QTest::newRow("other scheme") << "ftp://example.com/x" << QStringList{};
    QTest::newRow("scheme alone") << "http:// 与 www." << QStringList{};
}

void TestOfficeRecords::webLinksInTexts()
{
    QFETCH(QString, text);
    QFETCH(QStringList, hrefs);
    QStringList found;
    // The finder is checked alone first, so a later failure points to the viewer.
    for (const forms::TextLink &l : forms::findWebLinks(text))
        found << l.href;
    QCOMPARE(found, hrefs);
    // the viewer marks exactly those as links
    LinkTextView view;
    view.setPlainContent(text);
    QStringList anchors;
    // Goes through every text fragment of each paragraph and collects the anchors in reading
    // order, to compare them with the same list.
    for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                anchors << it.fragment().charFormat().anchorHref();
    QCOMPARE(anchors, hrefs);
}

// --- reader

void TestOfficeRecords::readerLoadsAndCounts()
{
    NoticesFixture f;
    // Written by operator 2 and read by operator 1, with 41 readings so far.
    f.server.replyData(QStringLiteral("AA_GetPackData/"),
                       noticeTable({{12, QStringLiteral("放假通知"), QStringLiteral("五一放假五天。"), 2, 41}}));
    f.server.reply(QStringLiteral("AA_Update1/"), {{"msg", ""}});
    TFrm_Clt_CallboardQuery1 reader;
    // Set before show(), which starts the load with this id.
    reader.CallboardId = 12;
    QSignalSpy loaded(&reader, &TFrm_Clt_CallboardQuery1::loadFinished);
    QSignalSpy counted(&reader, &TFrm_Clt_CallboardQuery1::countFinished);
    reader.show();
    // Loading and counting end with separate signals; both are awaited, and neither is expected to
    // come first.
    QTRY_VERIFY_WITH_TIMEOUT(loaded.count() == 1 && counted.count() == 1, 15000);

    const FakeRequest load = f.server.requests(QStringLiteral("AA_GetPackData/")).first();
    QCOMPARE(load.text(QStringLiteral("tablename")), QStringLiteral("v_oa_callboard"));
    QCOMPARE(load.text(QStringLiteral("sort")), QStringLiteral("callboardid desc"));
    QCOMPARE(load.text(QStringLiteral("condition")), QStringLiteral("callboardid=12"));
    // The new count is worked out by the server from its own value, so readings at the same time
    // add up instead of overwriting each other.
    const auto counts = f.server.requests(QStringLiteral("AA_Update1/"));
    QCOMPARE(counts.size(), 1);
    QCOMPARE(counts[0].text(QStringLiteral("tbname")), QStringLiteral("oa_callboard"));
    // A reading changes the count only, not the last saver.
    QCOMPARE(counts[0].text(QStringLiteral("fldcontent")), QStringLiteral("viewcnt=viewcnt+1"));
    QCOMPARE(counts[0].text(QStringLiteral("checkid")), QStringLiteral("callboardid=12"));
    QCOMPARE(counts[0].text(QStringLiteral("checkfld")), QStringLiteral("callboardid=0"));
    QCOMPARE(counts[0].text(QStringLiteral("condition")), QStringLiteral("callboardid=12"));

    QCOMPARE(reader.LB_Title()->text(), QStringLiteral("放假通知"));
    QCOMPARE(reader.cxRichEdit1()->toPlainText(), QStringLiteral("五一放假五天。"));
    // The count is the 41 that was loaded, without the present reading. The time is shown without
    // seconds, and the text has 7 characters including the full stop.
    QCOMPARE(reader.LB_Viewcnt()->text(),
             QStringLiteral("发布人：张伟      发布时间：2023-11-01 09:15      阅读：41      字符数：7"));
    QVERIFY(reader.AID_Tree()->isHidden());

    // A notice that is not there leaves the reader empty.
    NoticesFixture g;
    TFrm_Clt_CallboardQuery1 none;
    none.CallboardId = 99;
    g.server.replyData(QStringLiteral("AA_GetPackData/"), noticeTable({}));
    g.server.reply(QStringLiteral("AA_Update1/"), {{"msg", "要修改的记录不存在，可能已被删除！"}});
    QSignalSpy noneLoaded(&none, &TFrm_Clt_CallboardQuery1::loadFinished);
    QSignalSpy noneCounted(&none, &TFrm_Clt_CallboardQuery1::countFinished);
    none.show();
    // The counting request goes out and ends even though no notice was found.
    QTRY_VERIFY_WITH_TIMEOUT(noneLoaded.count() == 1 && noneCounted.count() == 1, 15000);
    QVERIFY(none.LB_Title()->text().isEmpty());
    QVERIFY(none.LB_Viewcnt()->text().isEmpty());
    QVERIFY(none.cxRichEdit1()->toPlainText().isEmpty());
    // The failed count is not reported: the reader stays empty without a message.
    QVERIFY(g.messages.messages().isEmpty());
}

// --- notes

void TestOfficeRecords::noteListCondition()
{
    // Signed in as operator 5, so the id in the condition cannot be a fixed 1.
    NoticesFixture f(5);
    f.server.replyData(QStringLiteral("AA_GetPackData/"), noteTable({{3, QStringLiteral("n"), QStringLiteral("c"), 5, 1}}));
    TFrm_Clt_NoteList list;
    QVERIFY(showList(list));
    const FakeRequest r = f.server.requests(QStringLiteral("AA_GetPackData/")).first();
    QCOMPARE(r.text(QStringLiteral("tablename")), QStringLiteral("v_oa_note"));
    QCOMPARE(r.text(QStringLiteral("sort")), QStringLiteral("noteid desc"));
    // An operator sees the notes he wrote and those with flag 0, and the filter is part of the
    // request itself.
    QCOMPARE(r.text(QStringLiteral("condition")), QStringLiteral("(opid=5 or flag=0)"));
    QVERIFY(list.cxGDBTV_M->toolTip().isEmpty());
    QCOMPARE(list.cxPageControl1->tabText(0), QStringLiteral("记事内容"));
    // The refresh keeps the condition.
    f.server.replyData(QStringLiteral("AA_GetPackData/"), noteTable({}));
    // A new spy, as the first load has already been counted by the one in showList.
    QSignalSpy again(&list, &forms::ListWindow::loadFinished);
    list.N_Refresh->trigger();
    QVERIFY(again.wait(15000) || again.count() == 1);
    QCOMPARE(f.server.requests(QStringLiteral("AA_GetPackData/")).last().text(QStringLiteral("condition")),
             QStringLiteral("(opid=5 or flag=0)"));
}

void TestOfficeRecords::noteSaveNewThenSaveExit()
{
    NoticesFixture f;
    TFrm_Clt_NoteList list;
    // Flag 0, the opposite of the default for new notes, so the test can tell a loaded flag from a
    // default one.
    fillList(list, noteTable({{21, QStringLiteral("公开的"), QStringLiteral("内容"), 1, 0}}));
    f.server.replyData(QStringLiteral("AA_GetPackData/"), noteTable({{21, QStringLiteral("公开的"), QStringLiteral("内容"), 1, 0}}));
    TFrm_Clt_NoteEdit1 ed(&list);
    ed.IsModify = 1;
    list.prepareEditor(ed, ed.IsModify);
    QVERIFY(showEditor(ed));
    // A ticked box means private, so a note with flag 0 shows it cleared.
    QVERIFY(!ed.CheckBox1->isChecked());

    ed.Edit1->setText(QStringLiteral("另存的"));
    f.server.reply(QStringLiteral("AA_Insert1/"), {{"msg", ""}, {"mytbid", 22}});
    f.server.replyData(QStringLiteral("AA_GetPackData/"), noteTable({{22, QStringLiteral("另存的"), QStringLiteral("内容"), 1, 0}}));
    QVERIFY(clickSave(ed, ed.BitBtn1));
    auto inserts = f.server.requests(QStringLiteral("AA_Insert1/"));
    QCOMPARE(inserts.size(), 1);
    QCOMPARE(inserts[0].text(QStringLiteral("tbname")), QStringLiteral("oa_note"));
    QCOMPARE(inserts[0].text(QStringLiteral("fldname")), QStringLiteral("title,content,opdate,opid,flag,updatetime,updateopid"));
    // The flag is the fifth value and still 0: the new note takes over the setting of the opened
    // one.
    QCOMPARE(maskNow(inserts[0].text(QStringLiteral("fldcontent"))), QStringLiteral("'另存的','内容','<now>',1,0,'<now>',1"));
    QCOMPARE(inserts[0].text(QStringLiteral("tbid")), QStringLiteral("noteid"));
    // After the save the box goes back to private, the default of a new note, while the opened
    // note was public.
    QVERIFY(ed.CheckBox1->isChecked());
    QVERIFY(ed.Edit1->text().isEmpty());
    QCOMPARE(ed.RecordId, 0);

    ed.Edit1->setText(QStringLiteral("私下的"));
    ed.Memo1->setPlainText(QStringLiteral("只给自己"));
    f.server.reply(QStringLiteral("AA_Insert1/"), {{"msg", ""}, {"mytbid", 23}});
    f.server.replyData(QStringLiteral("AA_GetPackData/"), noteTable({{23, QStringLiteral("私下的"), QStringLiteral("只给自己"), 1, 1}}));
    QVERIFY(clickSave(ed, ed.BitBtn2));
    inserts = f.server.requests(QStringLiteral("AA_Insert1/"));
    QCOMPARE(inserts.size(), 2);
    // The box was not touched after the reset, so this note goes out with flag 1.
    QCOMPARE(maskNow(inserts[1].text(QStringLiteral("fldcontent"))), QStringLiteral("'私下的','只给自己','<now>',1,1,'<now>',1"));
    // Neither save touched note 21, although the editor was opened for it.
    QVERIFY(f.server.requests(QStringLiteral("AA_Update1/")).isEmpty());
    QTRY_VERIFY(!ed.isVisible());
    QCOMPARE(titles(list.FDM_Master1), (QStringList{"公开的", "另存的", "私下的"}));
}

void TestOfficeRecords::noteFlagOnlyChange()
{
    NoticesFixture f;
    TFrm_Clt_NoteList list;
    fillList(list, noteTable({{30, QStringLiteral("t"), QStringLiteral("c"), 1, 1}}));
    f.server.replyData(QStringLiteral("AA_GetPackData/"), noteTable({{30, QStringLiteral("t"), QStringLiteral("c"), 1, 1}}));
    TFrm_Clt_NoteEdit1 ed(&list);
    ed.IsModify = 1;
    list.prepareEditor(ed, ed.IsModify);
    QVERIFY(showEditor(ed));
    QVERIFY(ed.CheckBox1->isChecked());
    ed.CheckBox1->setChecked(false);
    f.server.reply(QStringLiteral("AA_Update1/"), {{"msg", ""}});
    // The row as the server has it after the update; the list takes its new flag from this answer.
    f.server.replyData(QStringLiteral("AA_GetPackData/"), noteTable({{30, QStringLiteral("t"), QStringLiteral("c"), 1, 0}}));
    QVERIFY(clickSave(ed, ed.BitBtn2));
    const auto updates = f.server.requests(QStringLiteral("AA_Update1/"));
    QCOMPARE(updates.size(), 1);
    QCOMPARE(updates[0].text(QStringLiteral("tbname")), QStringLiteral("oa_note"));
    // Title and content are unchanged and stay out; the stamp and the operator go along with any
    // change.
    QCOMPARE(maskNow(updates[0].text(QStringLiteral("fldcontent"))), QStringLiteral("flag=0,updatetime='<now>',updateopid=1"));
    QCOMPARE(updates[0].text(QStringLiteral("checkid")), QStringLiteral("noteid=30"));
    // noteid<0 matches no row, so the check for a value in use is switched off.
    QCOMPARE(updates[0].text(QStringLiteral("checkfld")), QStringLiteral("noteid<0"));
    QCOMPARE(updates[0].text(QStringLiteral("condition")), QStringLiteral("noteid=30"));
    QTRY_VERIFY(!ed.isVisible());
    QCOMPARE(list.FDM_Master1.text(0, list.FDM_Master1.findColumn(u"flag")), QStringLiteral("0"));
}

void TestOfficeRecords::noteUnchangedSendsNothing()
{
    NoticesFixture f;
    TFrm_Clt_NoteList list;
    // Stored with \r\n while the editor holds \n. The comparison has to level the two, or each
    // note of several lines would count as changed.
    fillList(list, noteTable({{30, QStringLiteral("t"), QStringLiteral("两行\r\n文字"), 1, 0}}));
    f.server.replyData(QStringLiteral("AA_GetPackData/"), noteTable({{30, QStringLiteral("t"), QStringLiteral("两行\r\n文字"), 1, 0}}));
    TFrm_Clt_NoteEdit1 ed(&list);
    ed.IsModify = 1;
    list.prepareEditor(ed, ed.IsModify);
    QVERIFY(showEditor(ed));
    QVERIFY(!ed.CheckBox1->isChecked());
    // a box ticked and cleared again is no change
    ed.CheckBox1->setChecked(true);
    ed.CheckBox1->setChecked(false);
    // The save reports its end even when nothing is sent, so clickSave works here as well.
    QVERIFY(clickSave(ed, ed.BitBtn2));
    QTRY_VERIFY(!ed.isVisible());
    // Saving without a change closes the editor like a real save.
    QCOMPARE(ed.result(), int(QDialog::Accepted));
    // The one request is the editor's load; neither an update nor a reload of the row follows.
    QCOMPARE(f.server.requestCount(), 1);
    QCOMPARE(titles(list.FDM_Master1), QStringList{QStringLiteral("t")});
}

void TestOfficeRecords::noteAuthorTexts()
{
    NoticesFixture f;
    // The other author's note comes first, so it has the focus after the load and the edit below
    // applies to it.
    f.server.replyData(QStringLiteral("AA_GetPackData/"),
                       noteTable({{8, QStringLiteral("别人的公开记事"), QString(), 2, 0}, {7, QStringLiteral("我的"), QString(), 1, 1}}));
    TFrm_Clt_NoteList list;
    QVERIFY(showList(list));
    list.SpBtEditClick();
    QCOMPARE(f.messages.infoTexts(), QStringList{QStringLiteral("该记事信息不是由您所新增，不能修改！")});
    // Cleared so that the messages of the delete are not mixed with the refusal above.
    f.messages.clear();
    // Ticks that row alone; the own note in row 1 must not be touched by the delete.
    list.cxGDBTV_M->setRowChecked(0, true);
    f.messages.answerNext(true);
    QString shown;
    auto seen = onNextModalInCase<TFrm_Clt_ShowBillInfo>([&](TFrm_Clt_ShowBillInfo *d) {
        shown = d->Memo1->toPlainText();
        d->close();
    });
    QSignalSpy done(&list, &forms::ListWindow::deleteFinished);
    list.SpBtDeleteClick();
    // The end is reported although there was nothing to send to the server.
    QVERIFY(done.wait(15000) || done.count() == 1);
    QVERIFY(*seen);
    // The wording is the notes' own, and the row number counts from 1.
    QCOMPARE(shown, QStringLiteral("序号1：该记事信息不是由您所新增，不能删除！"));
    QCOMPARE(f.server.requests(QStringLiteral("AA_Delete1/")).size(), 0);
}

QTEST_MAIN(TestOfficeRecords)
#include "test_office_records.moc"
