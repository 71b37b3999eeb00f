// The commands that open the QR windows: the contract list's 个人二维码
// (its export right, nothing on an empty list, the window opened on the
// focused contract with the list's whole table) and the ribbon's
// 打印二维码内容配置.
#include "core/right_codes.h"
#include "qrcode/pact_qr_window.h"
#include "shell/qrcode_commands.h"
#include "shell/ribbon_commands.h"
#include "tests/contracts/pact_fixture.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>

namespace {

// Triggers the commands as the program does, through the action N73 in the contract list's menu
// and through the ribbon's command table. The list tests build a PactListFixture before the
// window, so its scripted server and message capture are in place when the window starts. The QR
// window runs modally inside trigger(), so a test can reach it only from a timer that fires in the
// dialog's own event loop.
ReplyMembers counts(int pages, int rows)
{
    return {{QStringLiteral("datapage"), pages}, {QStringLiteral("datacount"), rows}};
}

QAction *qrCommand(TFrm_AA_PactList &w)
{
    return w.masterMenu()->findChild<QAction *>(QStringLiteral("N73"));
}

} // namespace

class TestQrCodeListCommand : public QObject {
    Q_OBJECT
private slots:
    void guardedByTheExportRight();
    void emptyListDoesNothing();
    void opensOnTheFocusedContract();
    void ribbonCommandProvided();
};

void TestQrCodeListCommand::guardedByTheExportRight()
{
    PactListFixture f;
    TFrm_AA_PactList w;
    EditSession().OpRightName = QStringLiteral("业务员");
    EditSession().OpRightDetail = Rights::PactPrint; // printing is not enough
    QAction *qr = qrCommand(w);
    QVERIFY(qr);
    QCOMPARE(qr->text(), QStringLiteral("个人二维码"));
    qr->trigger();
    QCOMPARE(f.messages.infoTexts(),
             QStringList{QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->合同目录中添加【导出】权限！")});
    // Cleared by hand so that the right given here does not reach the next test.
    EditSession().OpRightDetail.clear();
}

void TestQrCodeListCommand::emptyListDoesNothing()
{
    PactListFixture f;
    TFrm_AA_PactList w;
    bool opened = false;
    // Fires once an event loop runs. If the command opened the window, that is the dialog's loop,
    // and reject() lets trigger() return; otherwise it is qWait() below, where no modal widget is
    // found.
    QTimer::singleShot(0, [&] {
        if (auto *d = qobject_cast<TFrm_Clt_PicFile6 *>(QApplication::activeModalWidget())) {
            opened = true;
            d->reject();
        }
    });
    qrCommand(w)->trigger();
    QTest::qWait(20);
    QVERIFY(!opened);
    QVERIFY(f.messages.infoTexts().isEmpty());
}

void TestQrCodeListCommand::opensOnTheFocusedContract()
{
    PactListFixture f;
    f.server.replyAlways(QStringLiteral("AA_GetPackData/"), FakeReply::json({{"msg", ""}}));
    TFrm_AA_PactList w;
    PactListFixture::prepare(w);
    f.server.replyData(QStringLiteral("AA_GetPackData/"), PactListFixture::contracts({31, 32, 33}), counts(1, 3));
    w.SpeedButton28Click();
    QVERIFY(waitIdle(w));
    // 32 is the middle contract, so a window opened on the first or last row would fail.
    QVERIFY(w.masterGrid()->focusKey(32));
    QVERIFY(waitIdle(w));

    int pactId = 0;
    int rows = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *d = qobject_cast<TFrm_Clt_PicFile6 *>(QApplication::activeModalWidget())) {
            pactId = d->PactId;
            rows = d->FDM_Master1().recordCount();
            // The values are noted on each tick, but the window is closed only when its loading
            // has ended.
            if (d->busyCount() == 0 && d->isEnabled())
                d->reject();
        }
    });
    poll.start(20);
    // Returns only after the poll has closed the dialog, so both values are final here.
    qrCommand(w)->trigger();
    poll.stop();
    QCOMPARE(pactId, 32);
    QCOMPARE(rows, 3);
}

void TestQrCodeListCommand::ribbonCommandProvided()
{
    const RibbonCommand *c = FindRibbonCommand(QStringLiteral("B_A_EwmnrszClick"));
    QVERIFY(c);
    // The command is known but has no action until InstallQrCodeCommands() runs, so nothing may
    // install it earlier in this program.
    QVERIFY(!c->run);
    InstallQrCodeCommands();
    c = FindRibbonCommand(QStringLiteral("B_A_EwmnrszClick"));
    QVERIFY(c->run);
    QCOMPARE(c->right, QStringLiteral("0103102"));
}

QTEST_MAIN(TestQrCodeListCommand)
#include "test_qrcode_list_command.moc"
