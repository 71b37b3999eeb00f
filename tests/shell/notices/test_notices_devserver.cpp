// End to end against the stand-in server: 张伟 publishes a notice through the
// ribbon's notice board, sees it on the start page and opens it in the
// reader (one reading counted); an editor opened for his own notice saves
// two new ones without touching it; another author's notice and note are
// neither changed nor deleted; private notes stay with their author.
// With SCREENSHOT_DIR set, pictures of the list, the editor, the reader and
// the notes are written there.
#include "notices_fixture.h"
#include "tests/shell/start/start_fixture.h"
#include "tests/support/devserver_process.h"
#include "tests/support/shell/devserver_sign_in.h"
#include "tests/support/screenshot.h"

#include "core/bill_info_dialog.h"
#include "core/generic_senders.h"
#include "platform/grid/data_grid.h"
#include "shell/callboard_edit.h"
#include "shell/callboard_list.h"
#include "shell/callboard_reader.h"
#include "shell/main_window.h"
#include "shell/note_edit.h"
#include "shell/note_list.h"
#include "forms/datetime_box.h"
#include "forms/record_text.h"
#include "forms/link_text_view.h"
#include "shell/office_windows.h"
#include "shell/ribbon_commands.h"
#include "shell/shell_windows.h"
#include "shell/update_log_viewer.h"
#include "shell/welcome_page.h"

#include <QCheckBox>
#include <QDate>
#include <QLabel>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <memory>
#include <optional>
#include "platform/webview/web_view.h"

namespace {

// One column of a server row, read straight from the view.
QString serverValue(const QString &view, const QString &column, const QString &condition)
{
    HttpClient client;
    MemTable t;
    if (!SrvGetPackData(t, client, 0, view, column, QString(), 1, condition) || t.isEmpty())
        return QStringLiteral("<none>");
    t.first();
    return t.field(column).asString();
}

// Reads the cells in the table's own record order, which the order checks below rely on.
QStringList column(MemTable &t, const char *name)
{
    QStringList out;
    const int c = t.findColumn(QString::fromLatin1(name));
    for (int r = 0; r < t.recordCount(); ++r)
        out << t.text(r, c);
    return out;
}

// Both conditions are needed: a window that is idle but has no open table yet must not pass as
// loaded.
bool waitLoaded(forms::ListWindow *list)
{
    return QTest::qWaitFor([list] { return !list->isBusy() && list->FDM_Master1.isOpen(); }, 20000);
}

// Fills an open notice editor and saves with `button`; the editor is made
// to go away should the save hang.
void fillNotice(TFrm_Clt_CallboardEdit1 *ed, const QString &title, const QString &content)
{
    // Fills the four fields and nothing more; the caller clicks the save button and guards against
    // a hang. The period runs from yesterday 08:00 to a week from today 18:00, so the present
    // moment lies inside it whenever the test runs. On 2024-05-10 that is 2024-05-09 08:00:00 to
    // 2024-05-17 18:00:00.
    ed->Edit1->setText(title);
    ed->StartOrder->setText(QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 08:00:00"));
    ed->EndOrder->setText(QDate::currentDate().addDays(7).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 18:00:00"));
    ed->Memo1->setPlainText(content);
}

} // namespace

// Qt Test runs the slots in the order of declaration, and they share one server whose data carries
// over. The first test expects exactly three notices, the second reads notice 2 and the third
// deletes it, so the slots must keep this order.
class TestNoticesDevserver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void publishSeeOnStartPageAndRead();
    void saveNewInEditorOfOpenedNotice();
    void othersNoticesStayTheirs();
    void duplicateTitleIsRefused();
    void privateNotesStayWithTheirAuthor();

private:
    bool signIn(int opId, const QString &name);

    // One process for the whole class; what a test stores or deletes is there for the next one.
    DevserverProcess m_server;
    // Title of the notice published in the first test, compared later with the list, the server,
    // the start page and the reader.
    QString m_published;
};

// A failed check here makes Qt Test skip the test functions, so none of them runs against a server
// that did not start or cannot be reached.
void TestNoticesDevserver::initTestCase()
{
    QVERIFY2(m_server.start(QStringLiteral(DEVSERVER_BIN)), qPrintable(m_server.output()));
    // signIn takes its passwords from this process, so a missing one is reported here with the
    // server's output instead of as a refused sign-in later.
    QVERIFY2(!m_server.password(QStringLiteral("张伟")).isEmpty() && !m_server.password(QStringLiteral("李娜")).isEmpty(),
             qPrintable(m_server.output()));
    const QString linkError = LinkToDevserver(m_server.port());
    QVERIFY2(linkError.isEmpty(), qPrintable(linkError));
    if (Session().WaitSavingText.isEmpty())
        EditSession().WaitSavingText = QStringLiteral("正在保存数据，请稍候......");
    if (Session().WaitDeletingText.isEmpty())
        EditSession().WaitDeletingText = QStringLiteral("正在删除数据，请稍候......");
    // The windows have to be installed before the ribbon commands are looked up, since the loop
    // below demands that each command exists and has a function to run.
    InstallShellWindows();
    InstallOfficeWindows();
    for (const char *handler : {"B_O_NbggClick", "B_O_JsbClick"}) {
        const RibbonCommand *c = FindRibbonCommand(QString::fromLatin1(handler));
        QVERIFY(c && c->run);
    }
}

void TestNoticesDevserver::cleanupTestCase()
{
    // Both hooks are static and would outlast the tests; they are cleared before the server stops.
    TFrm_XT_Welcome::SetNoticeReader(nullptr);
    TFrm_Main::SetStartPageFactory(nullptr);
    m_server.stop();
}

bool TestNoticesDevserver::signIn(int opId, const QString &name)
{
    // A refused sign-in is logged with the server's reason, and the caller's QVERIFY ends the
    // test. A second call within a test changes the operator for windows that are already open,
    // which othersNoticesStayTheirs makes use of.
    HttpClient client;
    const LoginAnswer a = SignInToDevserver(client, opId, name, m_server.password(name));
    if (!a.signedIn())
        qWarning() << "sign-in of" << name << "refused:" << a.msg;
    return a.signedIn();
}

void TestNoticesDevserver::publishSeeOnStartPageAndRead()
{
    StartFixture fx(false);
    QVERIFY(signIn(2, QStringLiteral("张伟")));
    // The title carries markup, an ampersand and quotes, so it has to survive both the quoting in
    // the request and the escaping on the start page.
    m_published = QStringLiteral("周五下午<b>全员</b>会议 & 'A'");
    const QString content = QStringLiteral("会议地点：三楼会议室。\n议程见 https://example.com/agenda 。");

    TFrm_Main main;
    // Set before show() so that they hold from the start: the test signs in by itself, and an
    // empty TerminateApplication keeps a request to quit from ending the test run.
    main.StartSessionOnShow = false;
    main.TerminateApplication = [] {};
    main.resize(1366, 800);
    main.show();
    EditSession().MainClientWidth = 1300;
    EditSession().MainClientHeight = 700;

    // the update log is a document window of the main window
    QVERIFY(main.RunCommand(QStringLiteral("B_M_UpdatelogClick")));
    QMdiSubWindow *log = main.findDocument(QStringLiteral("升级日志"));
    QVERIFY(log);
    // The caption alone would also match another kind of window, so the type of the document's
    // widget is checked too.
    QVERIFY(qobject_cast<TFrm_Clt_UpdateLog *>(log->widget()));
    log->close();

    // "内部公告" on the ribbon: the list of the server's notices, then "新增"
    QStringList listed;
    QStringList afterSave;
    bool editorSeen = false;
    // The handler has to be armed before the command runs: the command returns only after the
    // modal list is closed, so the whole work on the list happens inside this callback. The outer
    // variables carry the findings out to the checks below.
    auto listSeen = onNextModalInCase<TFrm_Clt_CallboardList>([&](TFrm_Clt_CallboardList *list) {
        // A failing QVERIFY returns from the lambda at once; the guard still closes the list, so
        // the command can return.
        const auto close = qScopeGuard([list] { list->reject(); });
        QVERIFY(waitLoaded(list));
        listed = column(list->FDM_Master1, "title");
        QTest::qWait(100);
        SaveScreenshot(list, QStringLiteral("notice_list.png"));
        auto edited = onNextModalInCase<TFrm_Clt_CallboardEdit1>([&](TFrm_Clt_CallboardEdit1 *ed) {
            // A timer instead of a scope guard: the save goes on after the callback has returned,
            // and a guard would reject the editor before it ends. With ed as context the timer is
            // dropped if the editor is destroyed first.
            QTimer::singleShot(20000, ed, [ed] { ed->reject(); });
            QVERIFY(QTest::qWaitFor([ed] { return !ed->isBusy(); }, 15000));
            editorSeen = true;
            fillNotice(ed, m_published, content);
            QTest::qWait(50);
            SaveScreenshot(ed, QStringLiteral("notice_editor.png"));
            ed->BitBtn2->click();
        });
        // Returns once the editor is closed, so the titles read next already include the saved
        // notice.
        list->SpBtAddClick();
        QVERIFY(*edited);
        afterSave = column(list->FDM_Master1, "title");
    });
    QVERIFY(main.RunCommand(QStringLiteral("B_O_NbggClick")));
    QVERIFY(*listSeen);
    QVERIFY(editorSeen);
    QVERIFY(fx.messages.infoTexts().isEmpty());
    // the demonstration notices, newest first, then the new one appended
    QCOMPARE(listed.size(), 3);
    QCOMPARE(listed.first(), QStringLiteral("办公区消防安全检查（已结束）"));
    QCOMPARE(afterSave, listed + QStringList{m_published});

    // stored in 张伟's name, with the text as typed
    const QString id = serverValue(QStringLiteral("v_oa_callboard"), QStringLiteral("callboardid"),
                                   QStringLiteral("title='") + QString(m_published).replace(u'\'', QStringLiteral("''")) + u'\'');
    QVERIFY2(id.toInt() > 3, qPrintable(id));
    const QString self = QStringLiteral("callboardid=") + id;
    QCOMPARE(serverValue(QStringLiteral("v_oa_callboard"), QStringLiteral("by_op"), self), QStringLiteral("张伟"));
    // The text goes out with \r\n line ends, so the stored content differs from the typed one by a
    // \r before each \n.
    QCOMPARE(serverValue(QStringLiteral("v_oa_callboard"), QStringLiteral("content"), self),
             QString(content).replace(u'\n', QStringLiteral("\r\n")));
    QCOMPARE(serverValue(QStringLiteral("v_oa_callboard"), QStringLiteral("viewcnt"), self), QStringLiteral("0"));

    // the start page lists it among the current notices
    main.OpenStartPage();
    QMdiSubWindow *sub = main.findDocument(StartPageCaption);
    QVERIFY(sub);
    auto *page = qobject_cast<TFrm_XT_Welcome *>(sub->widget());
    QVERIFY(page);
    // The page loads in the background: first a pageLoaded within 60 seconds, then isLoading() has
    // to drop before scripts are run against the page.
    QSignalSpy loaded(page, &TFrm_XT_Welcome::pageLoaded);
    QVERIFY(loaded.wait(60000));
    QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 20000);
    // Turns the asynchronous script call into a blocking one by running the event loop for up to
    // 20 seconds. After a timeout it returns an invalid QVariant, which reads as an empty text, so
    // a polling caller simply asks again.
    auto js = [page](const QString &script) {
        // the answer may come after the wait gave up: it lands in shared state
        auto answer = std::make_shared<std::optional<QVariant>>();
        page->CppWebBrowser1->runJavaScript(script, [answer](const QVariant &v) { *answer = v; });
        return QTest::qWaitFor([answer] { return answer->has_value(); }, 20000) ? **answer : QVariant();
    };
    // The link carries the notice id: for id 4 the selector is a[href="ShowForm_NBGG4"]. It uses
    // double quotes because it is placed inside a single-quoted script string.
    const QString link = QStringLiteral("a[href=\"ShowForm_NBGG%1\"]").arg(id);
    // Polled, since the script returns '' until the link is in the page. textContent leaves out
    // tags, so the title with its "<b>" is found only if the page shows the markup as text.
    QTRY_COMPARE_WITH_TIMEOUT(js(QStringLiteral("(function(){var a=document.querySelector('%1');return a?a.textContent:'';})()")
                                     .arg(link))
                                  .toString()
                                  .contains(m_published),
                              true, 20000);

    // a click on it opens the reader, which counts one reading
    const QString savedAt = serverValue(QStringLiteral("v_oa_callboard"), QStringLiteral("updatetime"), self);
    QString title, text, info;
    // This reader is opened by the page, not by a direct call, so the handler is armed before the
    // click and its result is polled afterwards.
    auto readerSeen = onNextModalInCase<TFrm_Clt_CallboardQuery1>([&](TFrm_Clt_CallboardQuery1 *reader) {
        const auto close = qScopeGuard([reader] { reader->reject(); });
        // Waits for the reading to be counted as well as for the text, because the guard closes
        // the reader when the callback ends.
        QVERIFY(QTest::qWaitFor([reader] { return !reader->isLoading() && !reader->isCounting(); }, 20000));
        title = reader->LB_Title()->text();
        text = reader->cxRichEdit1()->toPlainText();
        info = reader->LB_Viewcnt()->text();
        QTest::qWait(50);
        SaveScreenshot(reader, QStringLiteral("notice_reader.png"));
    });
    // The trailing true gives the script a definite result, as click() itself returns none.
    js(QStringLiteral("document.querySelector('%1').click(); true").arg(link));
    QTRY_VERIFY_WITH_TIMEOUT(*readerSeen, 20000);
    // Lets the reader close completely before its captured texts are compared.
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
    QCOMPARE(title, m_published);
    // The viewer gives line breaks back as \n, so the text equals the typed one and not the stored
    // one.
    QCOMPARE(text, content);
    QVERIFY2(info.startsWith(QStringLiteral("发布人：张伟      发布时间：")), qPrintable(info));
    // The count is taken from the stored text: the 44 typed characters become 45 because the one
    // line break is stored as \r\n.
    QVERIFY2(info.endsWith(QStringLiteral("字符数：%1").arg(QString(content).replace(u'\n', QStringLiteral("\r\n")).size())),
             qPrintable(info));
    // The count is read back from the server, where it has to rise from 0 to exactly 1.
    QTRY_COMPARE_WITH_TIMEOUT(serverValue(QStringLiteral("v_oa_callboard"), QStringLiteral("viewcnt"), self),
                              QStringLiteral("1"), 10000);
    // a reading is not an update
    QCOMPARE(serverValue(QStringLiteral("v_oa_callboard"), QStringLiteral("updatetime"), self), savedAt);
    QVERIFY(fx.messages.infoTexts().isEmpty());
    // Background work has to end before the windows and the fixture are destroyed; the other tests
    // close with the same wait.
    QVERIFY(concurrency::waitForWorkers(20000));
}

void TestNoticesDevserver::saveNewInEditorOfOpenedNotice()
{
    StartFixture fx(false);
    QVERIFY(signIn(2, QStringLiteral("张伟")));
    // Title, content and update time are read before the editor opens and compared afterwards, so
    // even a save that writes back the same text would show in the time.
    const QString before = serverValue(QStringLiteral("v_oa_callboard"), QStringLiteral("content"), QStringLiteral("callboardid=2"));
    const QString beforeTitle = serverValue(QStringLiteral("v_oa_callboard"), QStringLiteral("title"), QStringLiteral("callboardid=2"));
    const QString beforeTime = serverValue(QStringLiteral("v_oa_callboard"), QStringLiteral("updatetime"), QStringLiteral("callboardid=2"));
    // Makes sure that notice 2 is the demonstration notice the test means, before anything is
    // changed.
    QCOMPARE(beforeTitle, QStringLiteral("本月合同回款安排"));

    TFrm_Clt_CallboardList list;
    list.show();
    QVERIFY(waitLoaded(&list));
    // Found by key, not by position, because the previous test added a notice.
    list.cxGDBTV_M->focusRow(list.cxGDBTV_M->rowOfKey(2));
    bool seen = false;
    auto edited = onNextModalInCase<TFrm_Clt_CallboardEdit1>([&](TFrm_Clt_CallboardEdit1 *ed) {
        // Longer than in the other tests, as two saves run in this editor.
        QTimer::singleShot(30000, ed, [ed] { ed->reject(); });
        QVERIFY(QTest::qWaitFor([ed] { return !ed->isBusy(); }, 15000));
        QCOMPARE(ed->RecordId, 2);
        QCOMPARE(ed->Edit1->text(), beforeTitle);
        QVERIFY(!ed->LB_UpdateLog->isHidden());
        // the loaded times are shown as the server keeps them and pass the check
        QVERIFY(forms::canonicalDateTime(ed->StartOrder->text()).has_value());
        SaveScreenshot(ed, QStringLiteral("notice_editor_opened.png"));
        ed->Edit1->setText(QStringLiteral("回款安排（补充一）"));
        // The spy is attached before the click, and the count is checked besides wait(), which
        // misses a signal sent before it was called.
        QSignalSpy saved(ed, &OfficeRecordEditor::saveFinished);
        ed->BitBtn1->click();
        QVERIFY(saved.wait(15000) || saved.count() == 1);
        // The signal's first argument is the error text; empty means the notice was stored.
        QCOMPARE(saved.first().first().toString(), QString());
        // After the first save the editor no longer stands for notice 2. With IsModify at 0 the
        // next button, which would otherwise update the opened notice, inserts a new one.
        QCOMPARE(ed->IsModify, 0);
        ed->Edit1->setText(QStringLiteral("回款安排（补充二）"));
        ed->Memo1->setPlainText(QStringLiteral("第二条补充"));
        ed->BitBtn2->click();
        QVERIFY(QTest::qWaitFor([ed] { return !ed->isVisible(); }, 15000));
        // Reached only if no check above has left the lambda early, which `edited` alone would not
        // tell.
        seen = true;
    });
    list.SpBtEditClick();
    QVERIFY(*edited);
    QVERIFY(seen);
    QVERIFY2(fx.messages.infoTexts().isEmpty(), qPrintable(fx.messages.infoTexts().join(u'|')));
    // the opened notice is as it was; the two saves are new notices of 张伟
    QCOMPARE(serverValue(QStringLiteral("v_oa_callboard"), QStringLiteral("title"), QStringLiteral("callboardid=2")), beforeTitle);
    QCOMPARE(serverValue(QStringLiteral("v_oa_callboard"), QStringLiteral("content"), QStringLiteral("callboardid=2")), before);
    QCOMPARE(serverValue(QStringLiteral("v_oa_callboard"), QStringLiteral("updatetime"), QStringLiteral("callboardid=2")), beforeTime);
    QCOMPARE(serverValue(QStringLiteral("v_oa_callboard"), QStringLiteral("by_op"), QStringLiteral("title='回款安排（补充一）'")),
             QStringLiteral("张伟"));
    QCOMPARE(serverValue(QStringLiteral("v_oa_callboard"), QStringLiteral("content"), QStringLiteral("title='回款安排（补充二）'")),
             QStringLiteral("第二条补充"));
    QStringList titles = column(list.FDM_Master1, "title");
    QVERIFY(titles.contains(beforeTitle));
    // New notices are appended in the order they were saved, so they are the last two titles.
    QCOMPARE(titles.mid(titles.size() - 2), (QStringList{QStringLiteral("回款安排（补充一）"), QStringLiteral("回款安排（补充二）")}));
    list.reject();
    QVERIFY(concurrency::waitForWorkers(20000));
}

void TestNoticesDevserver::othersNoticesStayTheirs()
{
    StartFixture fx(false);
    QVERIFY(signIn(2, QStringLiteral("张伟")));
    TFrm_Clt_CallboardList list;
    list.show();
    QVERIFY(waitLoaded(&list));
    // admin's notice (1) and 张伟's own one (2), both ticked
    const int adminRow = list.cxGDBTV_M->rowOfKey(1);
    const int ownRow = list.cxGDBTV_M->rowOfKey(2);
    // A key without a row gives -1, which would make the row numbers below meaningless.
    QVERIFY(adminRow >= 0 && ownRow >= 0);
    // The list itself refuses the other author's notice, so no handler for an editor is armed
    // here.
    list.cxGDBTV_M->focusRow(adminRow);
    list.SpBtEditClick();
    QCOMPARE(fx.messages.infoTexts(), QStringList{QStringLiteral("该公告信息不是由您所新增，不能修改！")});
    fx.messages.clear();

    list.cxGDBTV_M->setRowChecked(adminRow, true);
    list.cxGDBTV_M->setRowChecked(ownRow, true);
    // The answer to the delete question has to be queued before the click that asks it.
    fx.messages.answerNext(true);
    QString shown;
    // The result window opens because one of the two rows is refused; its text is kept for the
    // check after it has closed.
    auto seen = onNextModalInCase<TFrm_Clt_ShowBillInfo>([&](TFrm_Clt_ShowBillInfo *d) {
        shown = d->Memo1->toPlainText();
        d->close();
    });
    QSignalSpy done(&list, &forms::ListWindow::deleteFinished);
    list.SpBtDeleteClick();
    QVERIFY(done.wait(20000) || done.count() == 1);
    QVERIFY(*seen);
    // Row numbers in the result list count from 1, and adminRow was taken before the own notice
    // disappeared.
    QCOMPARE(shown, QStringLiteral("序号%1：该公告信息不是由您所新增，不能删除！").arg(adminRow + 1));
    QCOMPARE(list.cxGDBTV_M->rowOfKey(2), -1);
    QCOMPARE(serverValue(QStringLiteral("v_oa_callboard"), QStringLiteral("title"), QStringLiteral("callboardid=2")),
             QStringLiteral("<none>"));
    QCOMPARE(serverValue(QStringLiteral("v_oa_callboard"), QStringLiteral("title"), QStringLiteral("callboardid=1")),
             QStringLiteral("关于启用合同管理系统的通知"));

    // the server keeps to the same rule when a client does not
    HttpClient client;
    // Calls the server directly, past the list's own author check; the returned text is the error,
    // so a non-empty one means refused.
    QVERIFY(!SrvDelete1(client, QStringLiteral("oa_callboard"), QStringLiteral("callboardid=1")).isEmpty());
    MemTable unused;
    // The condition callboardid<0 matches no row, so a title in use cannot be the reason for the
    // refusal.
    QVERIFY(!SrvUpdate1(0, unused, client, QStringLiteral("oa_callboard"), QStringLiteral("title='改'"),
                        QStringLiteral("callboardid=1"), QStringLiteral("callboardid<0"), QStringLiteral("callboardid=1"),
                        QStringLiteral("v_oa_callboard"), QStringLiteral("callboardid"))
                 .isEmpty());

    // 李娜 may read the notices but not publish one
    QVERIFY(signIn(3, QStringLiteral("李娜")));
    // The list is still open from the previous operator, yet the refusal follows the rights of the
    // one who has just signed in.
    list.SpBtAddClick();
    QCOMPARE(fx.messages.infoTexts().size(), 1);
    QVERIFY(fx.messages.infoTexts().first().contains(QStringLiteral("内部公告中添加【新增】权限")));
    list.reject();
    QVERIFY(concurrency::waitForWorkers(20000));
}

void TestNoticesDevserver::duplicateTitleIsRefused()
{
    StartFixture fx(false);
    QVERIFY(signIn(2, QStringLiteral("张伟")));
    TFrm_Clt_CallboardList list;
    list.show();
    QVERIFY(waitLoaded(&list));
    // Compared at the end to show that the refused notice did not get into the list.
    const int rows = list.FDM_Master1.recordCount();
    bool kept = false;
    auto edited = onNextModalInCase<TFrm_Clt_CallboardEdit1>([&](TFrm_Clt_CallboardEdit1 *ed) {
        // A refused save leaves the editor open, so here the guard has to close it.
        const auto close = qScopeGuard([ed] { ed->reject(); });
        QVERIFY(QTest::qWaitFor([ed] { return !ed->isBusy(); }, 15000));
        // The title already belongs to demonstration notice 1; the other fields are valid, so
        // nothing but the title can be refused.
        fillNotice(ed, QStringLiteral("关于启用合同管理系统的通知"), QStringLiteral("重复"));
        QSignalSpy saved(ed, &OfficeRecordEditor::saveFinished);
        ed->BitBtn2->click();
        QVERIFY(saved.wait(15000) || saved.count() == 1);
        // The message may be shown after saveFinished, so it is awaited separately.
        QVERIFY(QTest::qWaitFor([&] { return !fx.messages.infoTexts().isEmpty(); }, 5000));
        // Recorded while the editor is open, since the guard closes it right after the callback.
        kept = ed->isVisible() && ed->Memo1->toPlainText() == QStringLiteral("重复");
    });
    list.SpBtAddClick();
    QVERIFY(*edited);
    QCOMPARE(fx.messages.infoTexts(), QStringList{QStringLiteral("标题已存在，请重新输入！")});
    QVERIFY(kept);
    QCOMPARE(list.FDM_Master1.recordCount(), rows);
    list.reject();
    QVERIFY(concurrency::waitForWorkers(20000));
}

void TestNoticesDevserver::privateNotesStayWithTheirAuthor()
{
    StartFixture fx(false);
    QVERIFY(signIn(2, QStringLiteral("张伟")));
    TFrm_Clt_NoteList list;
    list.show();
    QVERIFY(waitLoaded(&list));
    // his private note and the two public ones of the others
    QCOMPARE(column(list.FDM_Master1, "title"),
             (QStringList{QStringLiteral("系统维护提醒"), QStringLiteral("发票领用登记"), QStringLiteral("客户拜访计划")}));
    auto edited = onNextModalInCase<TFrm_Clt_NoteEdit1>([&](TFrm_Clt_NoteEdit1 *ed) {
        QTimer::singleShot(20000, ed, [ed] { ed->reject(); });
        QVERIFY(QTest::qWaitFor([ed] { return !ed->isBusy(); }, 15000));
        // A new note starts out private; the box has to be cleared to share it.
        QVERIFY(ed->CheckBox1->isChecked());
        ed->Edit1->setText(QStringLiteral("私人备忘"));
        ed->Memo1->setPlainText(QStringLiteral("只有我能看到。"));
        QSignalSpy saved(ed, &OfficeRecordEditor::saveFinished);
        // This button stores the private note and leaves the editor open, so the public one below
        // is entered in the same window.
        ed->BitBtn1->click();
        QVERIFY(saved.wait(15000) || saved.count() == 1);
        ed->Edit1->setText(QStringLiteral("公开备忘"));
        ed->Memo1->setPlainText(QStringLiteral("大家都能看到。"));
        ed->CheckBox1->setChecked(false);
        QTest::qWait(50);
        SaveScreenshot(ed, QStringLiteral("note_editor.png"));
        ed->BitBtn2->click();
        QVERIFY(QTest::qWaitFor([ed] { return !ed->isVisible(); }, 15000));
    });
    list.SpBtAddClick();
    QVERIFY(*edited);
    QVERIFY2(fx.messages.infoTexts().isEmpty(), qPrintable(fx.messages.infoTexts().join(u'|')));
    QTest::qWait(50);
    SaveScreenshot(&list, QStringLiteral("note_list.png"));
    list.reject();

    // 李娜 sees her own and the public notes only, and changes none of 张伟's
    QVERIFY(signIn(3, QStringLiteral("李娜")));
    TFrm_Clt_NoteList other;
    other.show();
    QVERIFY(waitLoaded(&other));
    // The newest comes first. Both private notes of operator 2 are missing, the demonstration one
    // and the one just saved, while his new public note is there.
    const QStringList seen = column(other.FDM_Master1, "title");
    QCOMPARE(seen, (QStringList{QStringLiteral("公开备忘"), QStringLiteral("系统维护提醒"), QStringLiteral("发票领用登记")}));
    // Row 0 is the new public note: operator 3 may read it but not change it.
    other.cxGDBTV_M->focusRow(0);
    other.SpBtEditClick();
    QCOMPARE(fx.messages.infoTexts(), QStringList{QStringLiteral("该记事信息不是由您所新增，不能修改！")});
    // even a condition that names the private note finds nothing
    HttpClient client;
    MemTable rows;
    // The request succeeds and gives no rows; the private note is left out, not reported as an
    // error.
    QVERIFY(SrvGetPackData(rows, client, 0, QStringLiteral("v_oa_note"), QStringLiteral("*"), QString(), 1,
                           QStringLiteral("title='私人备忘'")));
    QCOMPARE(rows.recordCount(), 0);
    // The note is visible to this operator, so the refusal comes from the author rule and not from
    // a row that was not found.
    QVERIFY(!SrvDelete1(client, QStringLiteral("oa_note"), QStringLiteral("title='公开备忘'")).isEmpty());
    other.reject();
    QVERIFY(concurrency::waitForWorkers(20000));
}

// Written out instead of QTEST_MAIN, because the attribute has to be set before the application
// object is created.
int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestNoticesDevserver t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_notices_devserver.moc"
