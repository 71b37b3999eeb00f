/*
 * Tests the main window from the ribbon's rights table through document windows, session start,
 * idle lock and re-login to the exit. MainFixture builds a real window but puts recorders in place
 * of the sign-in dialog, the server dialog and the end of the process, so that a test scripts the
 * answers and then reads what was asked. Server traffic goes to a fake server or to an address
 * that refuses connections, and message boxes are answered by ScopedMessageCapture. The session,
 * the idle clock and the ribbon's command table are shared by the whole process: init() resets the
 * first two in part before each case, and a test that changes the command table has to put it back
 * itself.
 */
#include "core/account_settings.h"
#include "core/globals.h"
#include "core/message_capture.h"
#include "platform/concurrency/worker_thread.h"
#include "platform/data/memtable.h"
#include "platform/os/shell_open.h"
#include "platform/widgets/document_tab_bar.h"
#include "shell/idle_monitor.h"
#include "shell/main_window.h"
#include "shell/lock_curtain.h"
#include "shell/login_dialog.h"
#include "shell/ribbon_commands.h"
#include "shell/window_arrangement.h"
#include "tests/support/fake_server.h"
#include "tests/support/temp_app_dir.h"

#include <QAction>
#include <QApplication>
#include <QToolButton>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// Also serves as a mark: commandRights takes a message that begins with this text for a denial,
// whatever follows it.
const QString kDenialHead = QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：");

// Gives the denial of a right that has a code. The refusal of an administrator's command has no
// module or operation in it and is put together in commandRights.
QString denial(const QString &module, const QString &op)
{
    return kDenialHead + QStringLiteral("请联系管理员在员工目录->员工资料->") + module + QStringLiteral("中添加【") + op +
           QStringLiteral("】权限！");
}

// Builds the table a settings request is answered with, one row for each key and value. The rows
// keep the order of the list, which matters to the test that puts a bad value ahead of good ones.
MemTable settingsRows(const QList<QPair<QString, QString>> &rows)
{
    MemTable t;
    t.setColumns({ColumnDef(QStringLiteral("cfgkey"), FieldType::WideString, 50),
                  ColumnDef(QStringLiteral("cfgvalues"), FieldType::WideString, 200)});
    for (const auto &r : rows) {
        t.append();
        t.field(u"cfgkey").setString(r.first);
        t.field(u"cfgvalues").setString(r.second);
        t.post();
    }
    t.mergeChangeLog();
    return t;
}

// A main window as the tests need it: no session start on showing, the
// sign-in dialogs and the end of the process replaced by recorders.
struct MainFixture {
    TFrm_Main main;
    // The mode of each sign-in dialog asked for, in order: 2 for a change of operator, 3 for the
    // lock, 4 for a change of account set or server.
    QList<int> loginModes;
    // In an answer the first value says that the sign-in succeeded and the second that the user
    // asked to leave the program. Each dialog takes one answer from the front; when none is left,
    // a default-made one is given.
    QList<TFrm_Main::LoginOutcome> outcomes; // answers of the sign-in dialog, in order
    int terminated = 0;
    int conCfgRuns = 0;
    // Plays the user's part in the server dialog, for instance by writing another address into the
    // session. Left empty, the dialog is just counted.
    std::function<void()> onConCfg;

    // Everything is replaced before show() at the end: showing the window would otherwise start a
    // session, and a dialog without its recorder would wait for a user.
    MainFixture()
    {
        main.StartSessionOnShow = false;
        main.RunLoginDialog = [this](int mode) {
            loginModes.append(mode);
            return outcomes.isEmpty() ? TFrm_Main::LoginOutcome{} : outcomes.takeFirst();
        };
        main.RunConCfgDialog = [this] {
            ++conCfgRuns;
            if (onConCfg)
                onConCfg();
        };
        main.RunChangePasswordDialog = [] {};
        // Counts instead of quitting, so that the test process lives on after an exit and a second
        // call would be noticed.
        main.TerminateApplication = [this] { ++terminated; };
        main.resize(1200, 800);
        main.show();
    }
    // The first wait runs the event loop, which lets a session start come to its end; the second
    // waits for the worker threads. Tests with a fake server declare it before the fixture, so the
    // server is destroyed later and can still answer while this runs.
    ~MainFixture()
    {
        // let a running worker finish before the window goes
        QTRY_VERIFY_WITH_TIMEOUT(!main.isSessionStarting(), 15000);
        concurrency::waitForWorkers(20000);
    }

    // The counter goes up inside the factory, so it tells a window that was newly made from one
    // that was merely brought to the front. Without a counter the window is opened all the same.
    QWidget *openDoc(const QString &caption, int *created = nullptr)
    {
        return main.OpenDocument(caption, nullptr, [created](QWidget *owner) {
            if (created)
                ++*created;
            return new QWidget(owner);
        });
    }
    QStringList tabs() const
    {
        QStringList t;
        for (int i = 0; i < main.cxPageControl1->count(); ++i)
            t << main.cxPageControl1->tabText(i);
        return t;
    }
    QString currentTab() const { return main.cxPageControl1->tabText(main.cxPageControl1->currentIndex()); }
};

// Writes to the shared session, so the operator stays as set until the next call; init() puts back
// a plain operator without rights before each case. The rights are codes separated by commas, and
// the role by itself can make an administrator.
void setOperator(const QString &role, const QString &rights)
{
    EditSession().OpRightName = role;
    EditSession().OpRightDetail = rights;
}

} // namespace

// Each test makes its own window, and none needs a running server program. What a test leaves in
// the process-wide state is seen by the next one unless init() or the test itself resets it.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        EditSession().ProductTitle = QStringLiteral("岚序合同管理软件客户端");
        // Nothing is really opened during the tests: each address is reported as opened and
        // dropped.
        SetUrlOpener([](const QUrl &) { return true; });
    }
    // Runs before each test function and each data row. Dropping the clock matters most after a
    // failed case: the clocks installed here read a local variable of their test, which is gone
    // once a failed check has returned early. The updater values make sure that closing the window
    // asks its question unless a test arranges otherwise.
    void init()
    {
        IdleMonitor::instance().setClock(nullptr);
        EditSession().IdleLockMinutes = 0;
        EditSession().UpgraderPath.clear();
        EditSession().UpgradeCancelled = 1;
        setOperator(QStringLiteral("业务员"), QString());
    }

    // --- the command table: right, way of opening and denial of each command

    void commandRights_data()
    {
        // One row for each command that needs a right. The module is a column of its own because
        // the denial may name something other than the caption: the command 导入客户 is refused in the
        // name of 导入客户资料.
        QTest::addColumn<QString>("handler");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("module");  // module named by the denial
        QTest::addColumn<QString>("document"); // document caption, or empty
        // The handler is also the name of the row. A row without the last argument has an empty
        // document caption, which commandRights reads as a command that does not open a document
        // window.
        auto row = [](const char *h, const char *c, const char *r, const char *m, const char *d = "") {
            QTest::newRow(h) << QString::fromUtf8(h) << QString::fromUtf8(c) << QString::fromUtf8(r)
                             << QString::fromUtf8(m) << QString::fromUtf8(d);
        };
        row("B_B_BaseListClick", "系统字典", "0100102", "系统字典");
        row("B_B_DepartmentListClick", "部门目录", "0100202", "部门目录");
        row("B_B_StaffListClick", "员工目录", "0100302", "员工目录", "员工目录");
        row("B_B_CustomerTypeClick", "客户分类", "0100502", "客户分类");
        row("B_B_CustomerListClick", "客户目录", "0100602", "客户目录", "客户目录");
        row("B_B_CustomerInputClick", "导入客户", "0100703", "导入客户资料");
        row("B_B_GoodsTypeClick", "产品分类", "0100802", "产品分类");
        row("B_B_GoodsListClick", "产品目录", "0100902", "产品目录", "产品目录");
        row("B_B_Input_GoodsClick", "导入产品", "0101003", "导入产品资料");
        row("B_P_PactTypeClick", "合同分类", "0101102", "合同分类");
        row("B_P_ItemTypeClick", "合同项目", "0101202", "合同项目");
        row("B_P_PactListClick", "合同目录", "0101302", "合同目录", "合同目录");
        row("B_P_InputInfoClick", "导入合同资料", "0102203", "导入合同资料");
        row("B_P_InputFileClick", "导入合同图文", "0102303", "导入合同图文");
        row("B_P_InputSKDClick", "导入收款单", "0105203", "导入收款单");
        row("B_P_InputFKDClick", "导入付款单", "0105303", "导入付款单");
        row("B_P_InputSKFPClick", "导入收款发票", "0105403", "导入收款发票");
        row("B_P_InputFKFPClick", "导入付款发票", "0105503", "导入付款发票");
        row("B_P_InputHTCPClick", "导入合同产品", "0107003", "导入合同产品");
        row("B_H_HttjClick", "合同明细统计", "0102402", "合同明细统计", "合同明细统计");
        row("B_H_SkdtjClick", "收款单统计", "0102502", "收款单统计", "收款单统计");
        row("B_H_SkfptjClick", "收款发票统计", "0102602", "收款发票统计", "收款发票统计");
        row("B_H_SkjhtjClick", "收款计划统计", "0105002", "收款计划统计", "收款计划统计");
        row("B_H_FkdtjClick", "付款单统计", "0102702", "付款单统计", "付款单统计");
        row("B_H_fkfptjClick", "付款发票统计", "0102802", "付款发票统计", "付款发票统计");
        row("B_H_FkjhtjClick", "付款计划统计", "0105102", "付款计划统计", "付款计划统计");
        row("B_H_YskhztjClick", "应收款汇总统计", "0105702", "应收款汇总统计", "应收款汇总统计");
        row("B_H_YfkhztjClick", "应付款汇总统计", "0105802", "应付款汇总统计", "应付款汇总统计");
        row("B_H_ZxjdyskhztjClick", "执行节点应收款汇总统计", "0105902", "执行节点应收款汇总统计", "执行节点应收款汇总统计");
        row("B_H_ZxjdyfkhztjClick", "执行节点应付款汇总统计", "0106002", "执行节点应付款汇总统计", "执行节点应付款汇总统计");
        row("B_H_HkjdyskhztjClick", "回款节点应收款汇总统计", "0106102", "回款节点应收款汇总统计", "回款节点应收款汇总统计");
        row("B_H_HkjdyfkhztjClick", "回款节点应付款汇总统计", "0106202", "回款节点应付款汇总统计", "回款节点应付款汇总统计");
        row("B_H_ZxycyskhztjClick", "执行异常应收款汇总统计", "0106302", "执行异常应收款汇总统计", "执行异常应收款汇总统计");
        row("B_H_ZxycyfkhztjClick", "执行异常应付款汇总统计", "0106402", "执行异常应付款汇总统计", "执行异常应付款汇总统计");
        row("B_H_HtzxqktjClick", "合同执行情况统计", "0106602", "合同执行情况统计", "合同执行情况统计");
        row("B_H_HtzdytxtjClick", "合同自定义提醒统计", "0106702", "合同自定义提醒统计", "合同自定义提醒统计");
        row("B_H_HtfhmxtjClick", "合同发货明细统计", "0107202", "合同发货明细统计", "合同发货明细统计");
        row("B_O_JsbClick", "记事本", "0102902", "记事本");
        row("B_O_NbggClick", "内部公告", "0103002", "内部公告");
        row("B_O_DypzClick", "打印配置", "0103102", "打印配置");
        row("B_A_EwmnrszClick", "打印二维码内容配置", "0103102", "打印配置");
        row("B_T_BfsjClick", "备份数据", "0103203", "备份数据");
        // These two ask for the administrator's role instead of a code. Their denial names no
        // module, so that column is empty.
        row("B_S_SysSetClick", "系统设置", "administrator", "");
        row("B_S_SysLogClick", "系统日志", "administrator", "", "系统日志");
    }
    // Compares the table entry with the row, then runs the command twice: first as an operator
    // holding two unrelated rights, then with exactly the right it needs.
    void commandRights()
    {
        QFETCH(QString, handler);
        QFETCH(QString, caption);
        QFETCH(QString, right);
        QFETCH(QString, module);
        QFETCH(QString, document);
        const RibbonCommand *c = FindRibbonCommand(handler);
        QVERIFY(c);
        QCOMPARE(c->caption, caption);
        QCOMPARE(c->right, right);
        QCOMPARE(c->open == CommandOpen::Document, !document.isEmpty());
        QCOMPARE(c->document, document);

        MainFixture f;
        ScopedMessageCapture msgs;
        // Without the right: the denial and nothing else.
        setOperator(QStringLiteral("业务员"), QStringLiteral("0100101,0199902"));
        // Counted before the refused call, so that a window opened in spite of the denial would
        // show up in the comparison below.
        const int windows = int(f.main.documentWindows().size());
        QVERIFY(!f.main.RunCommand(handler));
        // The end of the code picks the operation named in the denial: 0100703 ends in 03 and asks
        // for 新增, while 0100102 does not and asks for 浏览.
        const QString expected = right == AdministratorRight
            ? kDenialHead + QStringLiteral("增加管理员权限！")
            : denial(module, right.endsWith(QLatin1String("03")) ? QStringLiteral("新增") : QStringLiteral("浏览"));
        // an information box, as every denial of the ribbon
        QCOMPARE(msgs.noteTexts(), QStringList{expected});
        // The count covers the information boxes as a whole, so a second message next to the
        // denial fails the test even if it is not a note.
        QCOMPARE(msgs.infoTexts().size(), 1);
        QCOMPARE(f.main.documentWindows().size(), windows);

        // With it (or as an administrator): no denial; a window that is not
        // there yet says so, and its button is disabled.
        msgs.clear();
        // The code is put behind another one, so it has to be found inside the list and not just
        // at its start. For an administrator's command the role is enough and the list stays
        // empty.
        if (right == AdministratorRight)
            setOperator(QStringLiteral("系统管理员权限"), QString());
        else
            setOperator(QStringLiteral("业务员"), QStringLiteral("0100101,") + right);
        // The result is not checked, because a command that is allowed may still have no window
        // behind it. What counts here is that no denial appears.
        f.main.RunCommand(handler);
        for (const QString &t : msgs.infoTexts())
            QVERIFY2(!t.startsWith(kDenialHead), qPrintable(t));
        QAction *a = f.main.commandAction(handler);
        QVERIFY(a);
        // An entry without a runner has nothing to open. The user is told so when the command is
        // run, and the button is greyed with a tip that explains it.
        if (!c->run) {
            QCOMPARE(msgs.infoTexts(), QStringList{CommandMissingText(caption)});
            QVERIFY(!a->isEnabled());
            QCOMPARE(a->toolTip(), CommandMissingTip);
        } else {
            QVERIFY(a->isEnabled());
        }
    }

    // An administrator by role passes every test of the table.
    void administratorPassesEveryRight()
    {
        // The list of rights is empty, so the role has to carry the whole test. Its text differs
        // from the 系统管理员权限 used in commandRights, and both must count as an administrator.
        setOperator(QStringLiteral("超级管理员权限组"), QString());
        for (const RibbonCommand &c : RibbonCommands())
            QVERIFY2(RibbonRightDenial(c.right).isEmpty(), qPrintable(c.handler));
    }

    // Handlers must be unique because commands are looked up and run by that name; with two alike,
    // one could not be reached. A command sits on one of the seven tabs or in the application
    // menu, and it may go without an icon.
    void ribbonLayout()
    {
        QCOMPARE(RibbonTabs(), (QStringList{"基础数据", "合同管理", "合同统计", "办公", "工具", "窗口", "帮助"}));
        QStringList handlers;
        for (const RibbonCommand &c : RibbonCommands()) {
            QVERIFY2(!handlers.contains(c.handler), qPrintable(c.handler));
            handlers << c.handler;
            QVERIFY2(c.tab == ApplicationMenuTab || RibbonTabs().contains(c.tab), qPrintable(c.handler));
            QVERIFY2(!QIcon(c.icon).isNull() || c.icon.isEmpty(), qPrintable(c.icon));
        }
        MainFixture f;
        QAction *lock = f.main.commandAction(QStringLiteral("B_S_LockClick"));
        QVERIFY(lock);
        QCOMPARE(lock->shortcut(), QKeySequence(Qt::Key_F12));
    }

    // --- document windows and tabs

    void oneWindowPerCaption()
    {
        // Both openings of 产品目录 share one counter, so a count of 1 together with the same pointer
        // proves that the second call reused the window. The tab keeps its place when its window
        // comes forward again.
        MainFixture f;
        f.main.OpenStartPage();
        int created = 0;
        QWidget *first = f.openDoc(QStringLiteral("产品目录"), &created);
        f.openDoc(QStringLiteral("客户目录"));
        QCOMPARE(f.currentTab(), QStringLiteral("客户目录"));
        QWidget *again = f.openDoc(QStringLiteral("产品目录"), &created);
        QCOMPARE(created, 1);
        QCOMPARE(again, first);
        QCOMPARE(f.tabs(), (QStringList{"导航窗口", "产品目录", "客户目录"}));
        QCOMPARE(f.currentTab(), QStringLiteral("产品目录"));
        QCOMPARE(f.main.MdiArea->activeSubWindow()->windowTitle(), QStringLiteral("产品目录"));
        // opening the start page again makes no second one
        f.main.OpenStartPage();
        QCOMPARE(f.tabs().count(StartPageCaption), 1);
    }

    // Two commands open the same kind of window and tell it which one is meant through PactTJ2Kind
    // in the session. The value 7 is a marker: opening a new window must overwrite it with 0 or 1,
    // while bringing an open one forward must leave it alone, since that window has already read
    // its value.
    void modeValueSetOnlyForANewWindow()
    {
        MainFixture f;
        setOperator(QStringLiteral("系统管理员权限"), QString());
        QList<int> kinds;
        for (const char *h : {"B_H_SkdtjClick", "B_H_FkdtjClick"})
            QVERIFY(SetRibbonDocumentWindow(QString::fromLatin1(h), [&kinds](QWidget *owner) {
                // Noted while the window is being made, which proves that the value is set before
                // the factory runs and not after it.
                kinds << Session().PactTJ2Kind;
                return new QWidget(owner);
            }));
        // The main window was built before the two factories were registered, so its buttons have
        // to be brought up to date before they are looked at.
        f.main.refreshCommandStates();
        QVERIFY(f.main.commandAction(QStringLiteral("B_H_SkdtjClick"))->isEnabled());
        EditSession().PactTJ2Kind = 7;
        QVERIFY(f.main.RunCommand(QStringLiteral("B_H_SkdtjClick")));
        QCOMPARE(kinds, QList<int>{0});
        EditSession().PactTJ2Kind = 7;
        QVERIFY(f.main.RunCommand(QStringLiteral("B_H_SkdtjClick")));
        QCOMPARE(Session().PactTJ2Kind, 7); // the open window came forward
        QVERIFY(f.main.RunCommand(QStringLiteral("B_H_FkdtjClick")));
        QCOMPARE(kinds, (QList<int>{0, 1}));
        QCOMPARE(f.tabs(), (QStringList{"收款单统计", "付款单统计"}));
        // The command table outlives this test and the factories write to its local list, so they
        // are taken out again.
        SetRibbonDocumentWindow(QStringLiteral("B_H_SkdtjClick"), nullptr);
        SetRibbonDocumentWindow(QStringLiteral("B_H_FkdtjClick"), nullptr);
    }

    void selectingATabShowsItsWindowMaximised()
    {
        MainFixture f;
        f.main.OpenStartPage();
        f.openDoc(QStringLiteral("产品目录"));
        QMdiSubWindow *w = f.main.findDocument(QStringLiteral("产品目录"));
        w->showMinimized();
        // The other tab is selected first so that the next call is a real change of tab; selecting
        // a tab that is already current might do nothing.
        f.main.cxPageControl1->setCurrentIndex(0);
        f.main.cxPageControl1->setCurrentIndex(1);
        QVERIFY(w->isMaximized());
        QCOMPARE(f.main.MdiArea->activeSubWindow(), w);
    }

    // Tries three ways to close the start page: its tab button, which must not exist, the tab
    // bar's close handler, and the command that closes all windows. The last one must still close
    // the other document.
    void startPageNeverCloses()
    {
        MainFixture f;
        ScopedMessageCapture msgs(true);
        f.main.OpenStartPage();
        f.openDoc(QStringLiteral("产品目录"));
        QVERIFY(f.main.cxPageControl1->closeButton(1));
        f.main.cxPageControl1->setCurrentIndex(0);
        QVERIFY(!f.main.cxPageControl1->closeButton(0)); // no close button on it
        // Called directly because there is no button to click. It must not ask anything either:
        // the one question found below belongs to the command that closes all.
        f.main.cxPageControl1CanClose(0);
        f.main.B_C_QbgbClick();
        QCOMPARE(msgs.questionTexts(), QStringList{QStringLiteral("是否确定全部关闭当前子窗口？")});
        // A closed window may go only when the event loop runs, so the tabs are checked repeatedly
        // until they match.
        QTRY_COMPARE(f.tabs(), QStringList{StartPageCaption});
        QVERIFY(f.main.findDocument(StartPageCaption));
        QCOMPARE(f.main.documentWindows().size(), 1);
    }

    // After "层叠" or "平铺" the start page has no close box, refuses every
    // close and keeps its tab; every document lies inside the area, usable.
    void startPageSurvivesArranging_data()
    {
        QTest::addColumn<bool>("tile");
        QTest::newRow("层叠") << false;
        QTest::newRow("平铺") << true;
    }
    // The windows are arranged twice. The first time the start page has to withstand each way of
    // closing it; the second time starts from what that left behind, and the layout itself is
    // measured.
    void startPageSurvivesArranging()
    {
        QFETCH(bool, tile);
        MainFixture f;
        auto openAndArrange = [&] {
            f.main.OpenStartPage();
            f.openDoc(QStringLiteral("产品目录"));
            f.openDoc(QStringLiteral("客户目录"));
            if (tile)
                f.main.B_C_PpClick();
            else
                f.main.B_C_CdClick();
        };
        openAndArrange();
        QMdiSubWindow *start = f.main.findDocument(StartPageCaption);
        QVERIFY(start);
        QVERIFY(!start->isMaximized());
        QVERIFY(!start->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!start->windowFlags().testFlag(Qt::WindowSystemMenuHint)); // draws the close box
        // close() returns false when a window refuses, which shows that the refusal comes from the
        // window and not merely from a hidden button.
        QVERIFY(!start->close());
        // closeActiveSubWindow() acts on whichever window is active, so the start page is made
        // active first.
        f.main.MdiArea->setActiveSubWindow(start);
        f.main.MdiArea->closeActiveSubWindow();
        f.main.B_C_QbzxhClick();
        f.main.MdiArea->closeAllSubWindows();
        // Deferred deletions wait for the event loop. Carrying them out here means that a start
        // page marked for deletion would really be gone before it is looked for.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(f.main.findDocument(StartPageCaption), start);
        QVERIFY(f.tabs().contains(StartPageCaption));

        openAndArrange();
        // A document's geometry is relative to the viewport of the area, so it can be compared
        // with this rectangle directly. At least a third of the area each way is asked for, which
        // rules out a window left as a mere title bar.
        const QRect area = f.main.MdiArea->viewport()->rect();
        QCOMPARE(f.main.documentWindows().size(), 3);
        for (QMdiSubWindow *w : f.main.documentWindows()) {
            QVERIFY2(w->isVisible(), qPrintable(w->windowTitle()));
            QVERIFY2(area.contains(w->geometry()), qPrintable(w->windowTitle()));
            QVERIFY2(w->width() >= area.width() / 3 && w->height() >= area.height() / 3, qPrintable(w->windowTitle()));
        }
    }

    void arrangementRects_data()
    {
        QTest::addColumn<QSize>("area");
        QTest::addColumn<int>("count");
        QTest::newRow("one") << QSize(1000, 600) << 1;
        QTest::newRow("two") << QSize(1000, 600) << 2;
        QTest::newRow("three") << QSize(1366, 560) << 3;
        QTest::newRow("five") << QSize(1024, 420) << 5;
        QTest::newRow("twelve, small area") << QSize(800, 300) << 12;
        // Neither 1001 nor 599 divides evenly by two or three, so pixels are left over that the
        // tiles still have to cover.
        QTest::newRow("odd pixels") << QSize(1001, 599) << 7;
    }
    // Checks the pure geometry without a window: a cascade may overlap but must keep its steps,
    // while tiles must fill the area exactly.
    void arrangementRects()
    {
        QFETCH(QSize, area);
        QFETCH(int, count);
        const QRect whole(QPoint(0, 0), area);
        const QList<QRect> cascade = CascadeRects(area, count, 30);
        QCOMPARE(cascade.size(), count);
        for (const QRect &r : cascade) {
            QVERIFY(whole.contains(r));
            QVERIFY(r.width() >= area.width() * 3 / 4 && r.height() >= area.height() * 3 / 4);
        }
        // On 800 by 300 a window is at least 225 high, which leaves 75 pixels to move in: the tops
        // can be 0, 30 and 60, and then the cascade has to go back to the corner.
        for (int i = 1; i < count; ++i) // each title bar shows below the one before, until the column starts again
            QVERIFY(cascade[i].top() == cascade[i - 1].top() + 30 || cascade[i].topLeft() == QPoint(0, 0));

        const QList<QRect> tiles = TileRects(area, count);
        QCOMPARE(tiles.size(), count);
        qint64 covered = 0;
        // Three facts together prove an exact tiling: each tile lies inside the area, no two
        // overlap, and their sizes add up to the whole. With twelve tiles on 800 by 300 each one
        // must still be at least 200 by 75.
        for (int i = 0; i < count; ++i) {
            QVERIFY(whole.contains(tiles[i]));
            QVERIFY(tiles[i].width() >= area.width() / 4 && tiles[i].height() >= area.height() / 4);
            covered += qint64(tiles[i].width()) * tiles[i].height();
            for (int j = 0; j < i; ++j)
                QVERIFY(!tiles[i].intersects(tiles[j]));
        }
        QCOMPARE(covered, qint64(area.width()) * area.height());
    }

    void closingRemovesTheTab_data()
    {
        QTest::addColumn<bool>("byTab");
        QTest::newRow("tab close button") << true;
        QTest::newRow("window's own close") << false;
    }
    // Closing from the tab and closing from the window must end the same way: tab and window both
    // gone, and the caption free for use.
    void closingRemovesTheTab()
    {
        QFETCH(bool, byTab);
        MainFixture f;
        f.main.OpenStartPage();
        f.openDoc(QStringLiteral("产品目录"));
        f.openDoc(QStringLiteral("客户目录"));
        if (byTab) {
            f.main.cxPageControl1->setCurrentIndex(1);
            f.main.cxPageControl1->closeButton(1)->click();
        } else {
            f.main.findDocument(QStringLiteral("产品目录"))->close();
        }
        QTRY_COMPARE(f.tabs(), (QStringList{"导航窗口", "客户目录"}));
        QVERIFY(!f.main.findDocument(QStringLiteral("产品目录")));
        // and it can be opened anew
        int created = 0;
        // A count of 1 means that a new window was made and the closed one was not found again
        // under its caption.
        f.openDoc(QStringLiteral("产品目录"), &created);
        QCOMPARE(created, 1);
    }

    void closeAllAskedNoKeepsWindows()
    {
        MainFixture f;
        // Answers No to the question about closing all windows.
        ScopedMessageCapture msgs(false);
        f.main.OpenStartPage();
        f.openDoc(QStringLiteral("产品目录"));
        f.main.B_C_QbgbClick();
        // Closing could be put off to the event loop, so it gets a moment to happen; counting at
        // once could pass too early.
        QTest::qWait(50);
        QCOMPARE(f.main.documentWindows().size(), 2);
    }

    // The start page is left out of the minimising and becomes the current tab, so that the area
    // is not left with nothing but minimised windows.
    void minimiseAllSelectsTheStartPage()
    {
        MainFixture f;
        f.main.OpenStartPage();
        f.openDoc(QStringLiteral("产品目录"));
        f.openDoc(QStringLiteral("客户目录"));
        f.main.B_C_QbzxhClick();
        QVERIFY(f.main.findDocument(QStringLiteral("产品目录"))->isMinimized());
        QVERIFY(f.main.findDocument(QStringLiteral("客户目录"))->isMinimized());
        QVERIFY(!f.main.findDocument(StartPageCaption)->isMinimized());
        QCOMPARE(f.currentTab(), StartPageCaption);
    }

    // --- session start

    // One bad value (F12) no longer stops the session start: caption, status
    // bar, idle lock and start page all come.
    void sessionStartGoesOnPastABadValue()
    {
        FakeServer server;
        TestSession session(server.url(), 2, 8);
        TempAppDir app;
        EditSession().AccountName = QStringLiteral("演示账套");
        EditSession().OpName = QStringLiteral("管理员");
        EditSession().OpRightName = QStringLiteral("系统管理员权限");
        // The first request gets these rows, and the standing answer below serves the later ones.
        // The unreadable number comes first on purpose of order: softname and point_amt behind it
        // must still take effect, and htjz_day ends up as 0.
        server.replyData("AA_GetPackData/", settingsRows({{"htjz_day", "x"}, {"softname", "合同台账"}, {"point_amt", "3"}}));
        server.replyAlways("AA_GetPackData/", FakeReply::json({{"msg", ""}}));
        MainFixture f;
        QSignalSpy started(&f.main, &TFrm_Main::sessionStarted);
        f.main.StartSession();
        QVERIFY(started.wait(15000));
        QCOMPARE(f.main.windowTitle(), QStringLiteral("合同台账"));
        QCOMPARE(CfgPointAmt, 3);
        QCOMPARE(CfgHtjzDay, 0);
        QCOMPARE(f.main.StatusPanels[0]->text(), QStringLiteral("就绪"));
        QCOMPARE(f.main.StatusPanels[1]->text(), QStringLiteral("安装目录：") + Session().AppPath);
        QCOMPARE(f.main.StatusPanels[2]->text(), TFrm_Main::TodayPanelText(QDate::currentDate()));
        QCOMPARE(f.main.StatusPanels[3]->text(), QStringLiteral("演示账套"));
        QCOMPARE(f.main.StatusPanels[4]->text(), QStringLiteral("管理员(系统管理员权限)"));
        QVERIFY(f.main.LockTM->isActive());
        QCOMPARE(f.tabs(), QStringList{StartPageCaption});
        QVERIFY(f.main.isEnabled());
        // One of the requests read the settings; the others read the dictionaries.
        const int dictRequests = int(server.requests("AA_GetPackData/").size()) - 1;
        QVERIFY(dictRequests >= 1);

        // A later start (after a re-login) reads the settings only.
        server.replyData("AA_GetPackData/", settingsRows({{"softname", "   "}}));
        // Marks the next start as one after a re-login, which leaves out the dictionaries and does
        // not open a second start page.
        f.main.ReloginFlag = 1;
        f.main.StartSession();
        QVERIFY(started.wait(15000));
        // With n dictionary requests the first start sent n + 1. The second adds just its settings
        // request, which makes n + 2.
        QCOMPARE(server.requests("AA_GetPackData/").size(), dictRequests + 2);
        // A program name made of blanks counts as none, so the caption falls back to the product
        // title with the version.
        QCOMPARE(f.main.windowTitle(), QStringLiteral("岚序合同管理软件客户端7.1"));
        QCOMPARE(f.main.documentWindows().size(), 1);
    }

    void todayPanel()
    {
        // The date is passed in, so the whole text can be compared with a fixed one; the session
        // start test uses the same function with the current day.
        QCOMPARE(TFrm_Main::TodayPanelText(QDate(2023, 11, 14)),
                 QStringLiteral("今天是：2023-11-14 星期二 癸卯年(兔) 十月初二"));
    }

    // --- idle lock

    // Every import keeps the lock away while its window is open: an upload
    // may run far longer than the lock's minutes.
    void importsTurnTheIdleLockOff_data()
    {
        QTest::addColumn<QString>("handler");
        for (const char *h : {"B_B_CustomerInputClick", "B_B_Input_GoodsClick", "B_P_InputInfoClick", "B_P_InputFileClick",
                              "B_P_InputSKDClick", "B_P_InputFKDClick", "B_P_InputSKFPClick", "B_P_InputFKFPClick",
                              "B_P_InputHTCPClick"})
            QTest::newRow(h) << QString::fromLatin1(h);
    }
    void importsTurnTheIdleLockOff()
    {
        QFETCH(QString, handler);
        const RibbonCommand *c = FindRibbonCommand(handler);
        QVERIFY(c);
        // Kept so that the real runner can be put back: the table belongs to the process, not to
        // this test.
        const CommandRunner saved = c->run;
        setOperator(QStringLiteral("业务员"), c->right);
        MainFixture f;
        // Starts as true, so the test also fails if the command never reaches the runner.
        bool lockWhileOpen = true;
        // Stands in for the import window: while it runs, the window counts as open, and it notes
        // whether the lock's timer is still going.
        QVERIFY(SetRibbonCommandRunner(handler, [&](TFrm_Main &m) { lockWhileOpen = m.LockTM->isActive(); }));
        f.main.LockTM->start();
        const bool ran = f.main.RunCommand(handler);
        // Put back before the checks, because a failed check returns at once and would leave a
        // runner in the table that points to local variables.
        SetRibbonCommandRunner(handler, saved);
        QVERIFY(ran);
        QVERIFY(!lockWhileOpen);
        QVERIFY(f.main.LockTM->isActive());
    }

    // The limit itself already locks: with one minute, 59 seconds do not and 60 do. Zero and
    // negative minutes turn the lock off however long the idle time.
    void idleLock_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("idleSeconds");
        QTest::addColumn<bool>("locks");
        QTest::newRow("never lock: 0 minutes") << 0 << 100000 << false;
        QTest::newRow("never lock: negative") << -5 << 100000 << false;
        QTest::newRow("one minute, 59 s idle") << 1 << 59 << false;
        QTest::newRow("one minute, 60 s idle") << 1 << 60 << true;
        QTest::newRow("one minute, 70 s idle") << 1 << 70 << true;
        QTest::newRow("ten minutes, 599 s idle") << 10 << 599 << false;
    }
    // Time is a local number in milliseconds that the clock reads by reference, so moving it
    // replaces waiting: 60 idle seconds take it from 1000000 to 1060000. The timer's handler is
    // then called directly.
    void idleLock()
    {
        QFETCH(int, minutes);
        QFETCH(int, idleSeconds);
        QFETCH(bool, locks);
        qint64 now = 1000000;
        IdleMonitor::instance().setClock([&now] { return now; });
        EditSession().IdleLockMinutes = minutes;
        MainFixture f;
        f.outcomes << TFrm_Main::LoginOutcome{false, true}; // not used unless it locks
        f.main.LockTM->start();
        now += qint64(idleSeconds) * 1000;
        f.main.LockTMTimer();
        // Mode 3 is the unlock dialog. It is asked for once if the lock came, and not at all
        // otherwise.
        QCOMPARE(f.loginModes, locks ? QList<int>{3} : QList<int>{});
        IdleMonitor::instance().setClock(nullptr);
    }

    // Input resets the idle time; after a lock and an unlock the session
    // starts again and the lock is armed anew.
    void unlockRestartsTheSession()
    {
        FakeServer server;
        TestSession session(server.url(), 1, 1);
        server.replyAlways("AA_GetPackData/", FakeReply::json({{"msg", ""}}));
        qint64 now = 5000000;
        IdleMonitor::instance().setClock([&now] { return now; });
        // Two minutes are 120 seconds. The key comes after 119, and 60 seconds later only those 60
        // count, so nothing locks. Another 61 make 121, and the lock comes.
        EditSession().IdleLockMinutes = 2;
        MainFixture f;
        f.main.LockTM->start();
        now += 119 * 1000;
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        // The key goes to the document area and not to the main window itself; it must count as
        // input all the same.
        QCoreApplication::sendEvent(f.main.MdiArea, &key);
        now += 60 * 1000;
        f.main.LockTMTimer();
        QVERIFY(f.loginModes.isEmpty());

        now += 61 * 1000;
        // a dialog that closes without a sign-in does not unlock: it comes again
        f.outcomes << TFrm_Main::LoginOutcome{false, false} << TFrm_Main::LoginOutcome{true, false};
        // The spy is set up before the lock, because the unlock starts the session from within
        // that call.
        QSignalSpy started(&f.main, &TFrm_Main::sessionStarted);
        f.main.LockTMTimer();
        QCOMPARE(f.loginModes, (QList<int>{3, 3}));
        QCOMPARE(f.main.ReloginFlag, 1);
        QVERIFY(started.wait(15000));
        QVERIFY(f.main.LockTM->isActive());
        QVERIFY(f.main.documentWindows().isEmpty()); // the start page is not opened by a re-login
        IdleMonitor::instance().setClock(nullptr);
    }

    // Behind the unlock dialog nothing of the session can be seen: the main
    // window with its documents and a window left open over it are covered
    // whole, and everything is back as it was after the unlock.
    void lockCoversEveryWindow()
    {
        FakeServer server;
        TestSession session(server.url(), 1, 1);
        server.replyAlways("AA_GetPackData/", FakeReply::json({{"msg", ""}}));
        MainFixture f;
        QWidget *doc = f.openDoc(QStringLiteral("产品目录"));
        auto *secret = new QLabel(QStringLiteral("合同金额 1,200,000.00"), doc);
        secret->show();
        // A separate window over the main one, which needs a cover of its own. It is declared
        // after the fixture and so destroyed before its parent, which would otherwise try to
        // delete it.
        QDialog editor(&f.main);
        editor.resize(360, 240);
        auto *editorText = new QLabel(QStringLiteral("备注：客户要求保密"), &editor);
        editorText->resize(editor.size());
        editor.show();

        QStringList uncovered;
        int covers = 0;
        // Asks the window which child lies on top at the middle of the content. It must be the
        // cover or something on it, and the cover must be visible and fill the whole window.
        // Failures are collected in a list, since this runs inside the dialog's callback.
        auto check = [&](QWidget *window, QWidget *content) {
            const auto list = window->findChildren<QWidget *>(QString::fromLatin1(LockCurtain::CoverName),
                                                               Qt::FindDirectChildrenOnly);
            covers += int(list.size());
            QWidget *cover = list.value(0);
            const QPoint probe = content->mapTo(window, content->rect().center());
            QWidget *seen = window->childAt(probe);
            if (!cover || !cover->isVisible() || cover->geometry() != window->rect()
                || !(seen == cover || cover->isAncestorOf(seen)))
                uncovered << window->objectName() + u'/' + content->metaObject()->className();
        };
        f.outcomes << TFrm_Main::LoginOutcome{true, false};
        // Replaces the fixture's recorder, because the covers have to be looked at while the
        // unlock dialog is up. The mode is still noted, and the answer still comes from the list.
        f.main.RunLoginDialog = [&](int mode) {
            f.loginModes << mode;
            check(&f.main, secret);
            check(&f.main, f.main.cxPageControl1);
            check(&editor, editorText);
            return f.outcomes.takeFirst();
        };
        QSignalSpy started(&f.main, &TFrm_Main::sessionStarted);
        f.main.B_S_LockClick();
        QCOMPARE(f.loginModes, QList<int>{3});
        // The main window is checked twice and the dialog once, so one cover on each gives 3. A
        // second cover on either would raise the number.
        QCOMPARE(covers, 3);
        QCOMPARE(uncovered, QStringList());
        QVERIFY(f.main.findChildren<QWidget *>(QString::fromLatin1(LockCurtain::CoverName)).isEmpty());
        QVERIFY(editor.findChildren<QWidget *>(QString::fromLatin1(LockCurtain::CoverName)).isEmpty());
        // The label itself is the topmost child at its place again, so the document can be seen
        // and used as before.
        QCOMPARE(f.main.childAt(secret->mapTo(&f.main, secret->rect().center())), static_cast<QWidget *>(secret));
        QVERIFY(editor.isVisible());
        QVERIFY(started.wait(15000));
    }

    // The sign-in dialogs of a re-login belong to the main window.
    void reloginDialogsBelongToTheMainWindow_data()
    {
        QTest::addColumn<bool>("lock");
        QTest::newRow("更换操作员") << false;
        QTest::newRow("锁定") << true;
    }
    void reloginDialogsBelongToTheMainWindow()
    {
        QFETCH(bool, lock);
        TempAppDir app;
        TestSession session(FakeServer::refusedUrl(), 1, 1);
        ScopedMessageCapture msgs(true); // yes to the cancel question
        const bool atStartup = Session().LoginAtStartup;
        EditSession().LoginAtStartup = false; // a re-login, after the first sign-in
        // A bare window instead of MainFixture, whose recorder would replace the very dialog that
        // is looked for here.
        TFrm_Main main;
        main.StartSessionOnShow = false;
        main.TerminateApplication = [] {};
        main.show();
        QWidget *owner = nullptr;
        bool seen = false;
        QTimer poll;
        // The sign-in dialog blocks the command in its own modal loop, where timers still run. The
        // timer finds the dialog, notes its parent and presses cancel, which lets the command
        // return.
        connect(&poll, &QTimer::timeout, this, [&] {
            if (auto *dlg = qobject_cast<TFrm_Clt_LoginUser *>(QApplication::activeModalWidget())) {
                owner = dlg->parentWidget();
                seen = true;
                dlg->BitBtn2Click();
            }
        });
        poll.start(20);
        QSignalSpy exited(&main, &TFrm_Main::exited);
        if (lock)
            main.B_S_LockClick();
        else
            main.B_S_ChangeOPClick();
        poll.stop();
        // Put back before the checks, so that a failed one does not leave the changed value in the
        // shared session.
        EditSession().LoginAtStartup = atStartup;
        QVERIFY(seen);
        QCOMPARE(owner, static_cast<QWidget *>(&main));
        // Cancelling the lock ends the program; cancelling a change of operator does not. The
        // count is asked first because wait() only notices a signal that comes after it is called.
        if (lock)
            QVERIFY(exited.count() == 1 || exited.wait(15000));
    }

    // No server can be reached here, so the exit must come to its end even though the sign-out
    // gets no answer.
    void lockCancelEndsTheProgram()
    {
        TempAppDir app;
        TestSession session(FakeServer::refusedUrl(), 1, 1);
        MainFixture f;
        f.outcomes << TFrm_Main::LoginOutcome{false, true};
        QSignalSpy exited(&f.main, &TFrm_Main::exited);
        f.main.B_S_LockClick();
        QVERIFY(exited.wait(15000));
        QCOMPARE(f.terminated, 1);
    }

    // --- re-login commands

    void reloginNeedsOtherWindowsClosed_data()
    {
        // The modes expected of the sign-in dialog. A change of server leads to the same dialog as
        // a change of account set.
        QTest::addColumn<QString>("handler");
        QTest::addColumn<int>("mode");
        QTest::newRow("change operator") << "B_S_ChangeOPClick" << 2;
        QTest::newRow("change account set") << "B_S_ChangeActClick" << 4;
        QTest::newRow("server") << "B_S_ConCfgClick" << 4;
        QTest::newRow("lock") << "B_S_LockClick" << 3;
    }
    // Runs the command with a document open, then again with just the start page left. The lock is
    // the exception: it goes ahead at once, since it must not depend on which windows are open.
    void reloginNeedsOtherWindowsClosed()
    {
        QFETCH(QString, handler);
        QFETCH(int, mode);
        FakeServer server;
        TestSession session(server.url(), 1, 1);
        server.replyAlways("XT_LoginUser/", FakeReply::json({{"msg", ""}}));
        ScopedMessageCapture msgs(true);
        MainFixture f;
        f.main.OpenStartPage();
        f.openDoc(QStringLiteral("产品目录"));
        f.outcomes << TFrm_Main::LoginOutcome{false, true};
        f.main.RunCommand(handler);
        if (mode == 3) {
            QCOMPARE(f.loginModes, QList<int>{3}); // the lock never waits
        } else {
            QCOMPARE(msgs.noteTexts(), QStringList{QStringLiteral("请先关闭除【导航窗口】外的所有子窗口！")});
            QCOMPARE(msgs.infoTexts().size(), 1);
            QVERIFY(f.loginModes.isEmpty());
            // The refusal comes before anything is sent, so the running session has not been
            // signed out.
            QCOMPARE(server.requestCount(), 0);
            // with only the start page it proceeds
            f.main.findDocument(QStringLiteral("产品目录"))->close();
            // The command looks at the windows that are open, so the closed one has to be gone
            // before the second try.
            QTRY_COMPARE(f.main.documentWindows().size(), 1);
            // The answer prepared above was not used, as no dialog came, and would be taken first.
            // In the new one only mode 4 asks to leave the program; a cancelled change of operator
            // goes back to work.
            f.outcomes.clear();
            f.outcomes << TFrm_Main::LoginOutcome{false, mode == 4};
            f.main.RunCommand(handler);
            QCOMPARE(f.loginModes, QList<int>{mode});
        }
        QTRY_VERIFY_WITH_TIMEOUT(!f.main.isSessionStarting(), 10000);
    }

    void changeAccountSetSignsOutOnlyOnYes()
    {
        FakeServer server;
        TestSession session(server.url(), 1, 1);
        server.replyAlways("XT_LoginUser/", FakeReply::json({{"msg", ""}}));
        ScopedMessageCapture msgs;
        MainFixture f;
        msgs.answerNext(false);
        f.main.B_S_ChangeActClick();
        QCOMPARE(msgs.questionTexts(), QStringList{QStringLiteral("是否确定更换账套？更换前将自动关闭当前账套！")});
        // The sign-out belongs to the Yes: after a No the server has heard nothing and no dialog
        // was shown.
        QCOMPARE(server.requestCount(), 0);
        QVERIFY(f.loginModes.isEmpty());

        msgs.answerNext(true);
        f.outcomes << TFrm_Main::LoginOutcome{false, true};
        QSignalSpy exited(&f.main, &TFrm_Main::exited);
        f.main.B_S_ChangeActClick();
        QCOMPARE(f.loginModes, QList<int>{4});
        const QList<FakeRequest> outs = server.requests("XT_LoginUser/");
        QVERIFY(!outs.isEmpty());
        // A sign-out goes through the same server method as a sign-in and is told apart by the
        // status -1. Just the first request is looked at, as the exit that follows may send its
        // own.
        QCOMPARE(outs.first().text("loginstatus"), QStringLiteral("-1"));
        QVERIFY(exited.wait(15000)); // cancel in mode 4 ends the program
    }

    // Cancelling without asking to leave puts things back: the idle lock runs on, and the relogin
    // flag stays 0 because no new session is to begin.
    void cancelledOperatorChangeKeepsTheLock()
    {
        MainFixture f;
        f.main.LockTM->start();
        f.outcomes << TFrm_Main::LoginOutcome{false, false};
        f.main.B_S_ChangeOPClick();
        QCOMPARE(f.loginModes, QList<int>{2});
        QVERIFY(f.main.LockTM->isActive());
        QCOMPARE(f.main.ReloginFlag, 0);
    }

    // After a connection to a server of another build the client stays with
    // the server it had.
    void serverChangeRepeatsTheBuildCheck()
    {
        FakeServer server;
        TestSession session(server.url(), 1, 1);
        server.replyAlways("XT_LoginUser/", FakeReply::json({{"msg", ""}}));
        ScopedMessageCapture msgs(true);
        EditSession().ConnectOk = true;
        MainFixture f;
        const QString before = Session().SrvUrl;
        const int versionBefore = Session().SrvVersion;
        // Acts as a user who connects to another server whose build is one below the client's. The
        // connection itself succeeds, so only the build check can turn it down.
        f.onConCfg = [] {
            EditSession().SrvUrl = QStringLiteral("http://127.0.0.2:1/LXSSrv/7.1/TServerMethods1/");
            EditSession().SrvVersion = Session().ClientBuild - 1;
            EditSession().ConnectOk = true;
        };
        f.outcomes << TFrm_Main::LoginOutcome{false, true};
        f.main.B_S_ConCfgClick();
        QCOMPARE(f.conCfgRuns, 1);
        QCOMPARE(Session().SrvUrl, before);
        QCOMPARE(Session().SrvVersion, versionBefore);
        QVERIFY(Session().ConnectOk);
        QVERIFY(msgs.infoTexts().contains(
            QStringLiteral("您当前使用的客户端版本高于服务器版本，请使用在线升级或下载安装最新的服务器版本！")));
        // The sign-in dialog comes even though the new server was refused, now for the old one.
        // Its scripted answer asks to leave, which is why the exit follows.
        QCOMPARE(f.loginModes, QList<int>{4});
        QTRY_VERIFY_WITH_TIMEOUT(f.main.isExiting(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(f.terminated, 1, 15000);
    }

    // --- exit

    void exitQuestionNoKeepsRunning()
    {
        ScopedMessageCapture msgs(false);
        MainFixture f;
        // Stopped beforehand, so that finding it active afterwards shows that the No started it
        // again.
        f.main.LockTM->stop();
        f.main.close();
        QCOMPARE(msgs.questionTexts(), QStringList{QStringLiteral("是否确定退出系统？")});
        QVERIFY(!f.main.isExiting());
        QVERIFY(f.main.LockTM->isActive());
        QVERIFY(f.main.isVisible());
    }

    // The sign-out may fail (server down) or succeed; the program ends in
    // both cases and the temporary folder is emptied.
    void exitEndsWhateverTheServer_data()
    {
        QTest::addColumn<bool>("serverUp");
        QTest::newRow("server down") << false;
        QTest::newRow("server up") << true;
    }
    void exitEndsWhateverTheServer()
    {
        QFETCH(bool, serverUp);
        FakeServer server;
        server.replyAlways("XT_LoginUser/", FakeReply::json({{"msg", ""}}));
        // The fake server is there in both cases; for the case without one the session is pointed
        // at an address that refuses connections.
        TestSession session(serverUp ? server.url() : FakeServer::refusedUrl(), 3, 4);
        TempAppDir app;
        // A file in a folder below Tmp, so that a clean-up of the top level alone would not be
        // enough.
        QVERIFY(QDir(app.path()).mkpath(QStringLiteral("Tmp/sub")));
        QFile tmp(app.filePath(QStringLiteral("Tmp/sub/a.txt")));
        QVERIFY(tmp.open(QIODevice::WriteOnly));
        tmp.write("x");
        tmp.close();
        ScopedMessageCapture msgs(true);
        MainFixture f;
        QSignalSpy exited(&f.main, &TFrm_Main::exited);
        f.main.close();
        QVERIFY(exited.wait(20000));
        QCOMPARE(f.terminated, 1);
        // The folder itself must be gone, not just its contents.
        QVERIFY(!QDir(app.filePath(QStringLiteral("Tmp"))).exists());
        QVERIFY(!f.main.LockTM->isActive());
        if (serverUp) {
            const QList<FakeRequest> r = server.requests("XT_LoginUser/");
            QCOMPARE(r.size(), 1);
            QCOMPARE(r[0].text("loginstatus"), QStringLiteral("-1"));
            // 4 is the operator number given to TestSession above; the sign-out has to name the
            // operator who leaves.
            QCOMPARE(r[0].text("oldopid"), QStringLiteral("4"));
        }
        // once the exit is done the window agrees to close, so that nothing
        // keeps the application from ending; the exit does not run twice
        QVERIFY(f.main.close());
        // Leaves time for a second exit to show itself before the count is compared again.
        QTest::qWait(100);
        QCOMPARE(f.terminated, 1);
    }

    void waitingUpdaterExitsWithoutQuestion()
    {
        TempAppDir app;
        TestSession session(FakeServer::refusedUrl(), 1, 1);
        QFile up(app.filePath(QStringLiteral("updater.bin")));
        QVERIFY(up.open(QIODevice::WriteOnly));
        // The content is no program at all. The exit must reach its end whatever becomes of the
        // waiting file.
        up.write("not signed");
        up.close();
        EditSession().UpgraderPath = up.fileName();
        EditSession().UpgradeCancelled = 0;
        // A question would be answered with No and keep the window open. Reaching the exit
        // therefore proves that none was asked.
        ScopedMessageCapture msgs(false);
        MainFixture f;
        QSignalSpy exited(&f.main, &TFrm_Main::exited);
        f.main.close();
        QVERIFY(msgs.questionTexts().isEmpty());
        QVERIFY(exited.wait(20000));
        QCOMPARE(f.terminated, 1);
        EditSession().UpgraderPath.clear();
        EditSession().UpgradeCancelled = 1;
    }

    // --- status bar

    void statusPanelsKeepTheirShares()
    {
        // The panels take fixed shares of the frame's width, cut to whole pixels: a frame of 1000
        // gives 100, 300 and 150 for the three checked here. The events are processed first so
        // that the resize has arrived.
        MainFixture f;
        f.main.resize(1000, 700);
        QCoreApplication::processEvents();
        const int w = f.main.frameGeometry().width();
        QCOMPARE(f.main.StatusPanels[0]->width(), int(w * 0.1));
        QCOMPARE(f.main.StatusPanels[1]->width(), int(w * 0.3));
        QCOMPARE(f.main.StatusPanels[3]->width(), int(w * 0.15));
        // Asks for less than the window allows; it must stop at its least size of 835 by 500. The
        // width kept in the session has to follow the size really reached, not the one asked for.
        f.main.resize(400, 300);
        QCoreApplication::processEvents();
        QVERIFY(f.main.width() >= 835);
        QVERIFY(f.main.height() >= 500);
        QCOMPARE(Session().MainClientWidth, f.main.width());
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
