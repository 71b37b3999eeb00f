// The ribbon commands of the statistics windows: each opens its window in
// its mode as a document of the main window, an open one comes forward,
// and the browse right is tested first.
#include "core/globals.h"
#include "core/message_capture.h"
#include "core/right_codes.h"
#include "platform/concurrency/worker_thread.h"
#include "shell/main_window.h"
#include "shell/ribbon_commands.h"
#include "shell/statistics_windows.h"
#include "statistics/stat_window.h"
#include "tests/statistics/stat_fixture.h"
#include "tests/support/fake_server.h"
#include "tests/support/screenshot.h"
#include "tests/support/temp_app_dir.h"

#include <QTabWidget>
#include <QtTest>

// A single test runs through the commands in one main window, because the later checks count the
// documents that have piled up in it.
class TestStatCommands : public QObject {
    Q_OBJECT
private slots:
    void commandsOpenTheirWindows();
};

void TestStatCommands::commandsOpenTheirWindows()
{
    FakeServer server;
    // Each request without a reply of its own gets this empty answer, so the windows can finish
    // loading without data. The test is about which window opens, not what it lists.
    server.setDefaultReply(FakeReply::json({{QStringLiteral("msg"), QString()}, {QStringLiteral("datacontent"), QString()}}));
    TestSession session(server.url(), 1, 1);
    ScopedMessageCapture messages;
    {
        // The inner block destroys the main window and its documents while the server, session and
        // message capture still exist.
        TFrm_Main main;
        main.StartSessionOnShow = false;
        main.resize(1200, 800);
        main.show();
        InstallStatisticsWindows();
        main.refreshCommandStates();

        // mode is compared with StatKind. Several commands share a class, such as the six of
        // TFrm_AA_PactTJ6, and differ by caption and mode, so both are checked.
        struct Case { const char *handler; const char *caption; const char *className; int mode; };
        const Case cases[] = {
            {"B_H_HttjClick", "合同明细统计", "TFrm_AA_PactTJ1", 0},
            {"B_H_FkdtjClick", "付款单统计", "TFrm_AA_PactTJ2", 1},
            {"B_H_SkdtjClick", "收款单统计", "TFrm_AA_PactTJ2", 0},
            {"B_H_fkfptjClick", "付款发票统计", "TFrm_AA_PactTJ3", 1},
            {"B_H_SkfptjClick", "收款发票统计", "TFrm_AA_PactTJ3", 0},
            {"B_H_FkjhtjClick", "付款计划统计", "TFrm_AA_PactTJ4", 1},
            {"B_H_SkjhtjClick", "收款计划统计", "TFrm_AA_PactTJ4", 0},
            {"B_H_YskhztjClick", "应收款汇总统计", "TFrm_AA_PactTJ5", 0},
            {"B_H_YfkhztjClick", "应付款汇总统计", "TFrm_AA_PactTJ5", 1},
            {"B_H_ZxjdyskhztjClick", "执行节点应收款汇总统计", "TFrm_AA_PactTJ6", 0},
            {"B_H_ZxjdyfkhztjClick", "执行节点应付款汇总统计", "TFrm_AA_PactTJ6", 1},
            {"B_H_HkjdyskhztjClick", "回款节点应收款汇总统计", "TFrm_AA_PactTJ6", 2},
            {"B_H_HkjdyfkhztjClick", "回款节点应付款汇总统计", "TFrm_AA_PactTJ6", 3},
            {"B_H_ZxycyskhztjClick", "执行异常应收款汇总统计", "TFrm_AA_PactTJ6", 4},
            {"B_H_ZxycyfkhztjClick", "执行异常应付款汇总统计", "TFrm_AA_PactTJ6", 5},
            {"B_H_HtzxqktjClick", "合同执行情况统计", "TFrm_AA_PactTJ8", 0},
            {"B_H_HtzdytxtjClick", "合同自定义提醒统计", "TFrm_AA_PactTJ8", 1},
            {"B_H_HtfhmxtjClick", "合同发货明细统计", "TFrm_AA_PactTJ9", 0},
        };
        // without the browse right: the denial, no window
        EditSession().OpRightName = QStringLiteral("业务员");
        // The operator holds a browse right, but for receipts and not for the contract details the
        // command asks for. This shows that the specific right is tested.
        EditSession().OpRightDetail = Rights::ReceiptStatBrowse;
        main.RunCommand(QStringLiteral("B_H_HttjClick"));
        QCOMPARE(messages.infoTexts().size(), 1);
        QVERIFY(messages.infoTexts().first().contains(QStringLiteral("合同明细统计")));
        QVERIFY(main.findChildren<stats::StatWindow *>().isEmpty());

        // With this right name the detail list can stay empty and the commands still run.
        EditSession().OpRightName = QStringLiteral("系统管理员权限");
        EditSession().OpRightDetail.clear();
        for (const Case &c : cases) {
            // Checks first that a window is bound to the command, so a missing binding is reported
            // under its handler name and not as a failed run.
            QVERIFY2(FindRibbonCommand(QString::fromLatin1(c.handler))->run, c.handler);
            QVERIFY(main.RunCommand(QString::fromLatin1(c.handler)));
            stats::StatWindow *found = nullptr;
            // The windows opened in earlier rounds are still there, so the right one is picked out
            // by its title.
            for (stats::StatWindow *w : main.findChildren<stats::StatWindow *>())
                if (w->windowTitle() == QString::fromUtf8(c.caption))
                    found = w;
            QVERIFY2(found, c.caption);
            QCOMPARE(found->descriptor().className, QString::fromLatin1(c.className));
            QCOMPARE(found->StatKind, c.mode);
            QVERIFY(waitIdle(*found));
        }
        const int open = int(main.findChildren<stats::StatWindow *>().size());
        // The 18 cases must give 18 windows. A command that reuses another one's window, such as
        // payable taking over receivable, would leave fewer.
        QCOMPARE(open, int(std::size(cases)));
        // a second command brings the open window forward
        QVERIFY(main.RunCommand(QStringLiteral("B_H_FkdtjClick")));
        QCOMPARE(int(main.findChildren<stats::StatWindow *>().size()), open);
        SaveScreenshot(&main, QStringLiteral("stat_in_main_window.png"));
        // Still the one denial from the start: none of the commands run since then added a
        // message.
        QCOMPARE(messages.infoTexts().size(), 1);
    }
    // Workers may outlast their windows, so they are given up to 20 seconds to end before the
    // server and session go away.
    concurrency::waitForWorkers(20000);
    // The command table is not tied to the main window, so the bindings of this tab are cleared by
    // hand.
    for (const RibbonCommand &c : RibbonCommands()) {
        if (c.tab == u"合同统计")
            SetRibbonDocumentWindow(c.handler, nullptr);
    }
}

QTEST_MAIN(TestStatCommands)
#include "test_stat_commands.moc"
