// The wait box, the batch result list and the message boxes.
#include "core/bill_info_dialog.h"
#include "core/globals.h"
#include "core/message_capture.h"
#include "core/messages.h"
#include "core/wait_box.h"
#include "platform/concurrency/worker_thread.h"
#include "platform/widgets/wait_spinner.h"

#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QtTest>

// Drives real widgets with synthetic mouse and key events and reads the result back through their
// public members, such as LB_Content and Memo1. Functions that block in their own event loop get
// their input from a timer queued just before the call. Three pieces of global state are shared
// with the code under test: Frm_WaitLoading1, DialogWaitBox and the installed message sink. The
// first two are expected to be null once their box is gone. Message tests swap the sink for one
// that records, while realBoxes lets the actual message boxes open and clicks their buttons.
class TestCoreDialogs : public QObject {
    Q_OBJECT
private slots:
    void waitBoxLooksAsDesigned();
    void waitBoxShowAndHide();
    void waitBoxIgnoresClicks();
    void waitBoxWrapsLongText();
    void waitBoxClosedForgetsGlobals();
    void dialogWaitBox();

    void billInfoLayout();
    void billInfoCloses_data();
    void billInfoCloses();
    void billInfoScrollsLongLists();
    void billInfoTextCanBeCopied();

    void langText_data();
    void langText();
    void messagesThroughTheSink();
    void messageFromAWorkerThread();
    void realBoxes_data();
    void realBoxes();

    void screenshots();
};

// ---------------------------------------------------------------- wait box

void TestCoreDialogs::waitBoxLooksAsDesigned()
{
    TFrm_WaitLoading1 box;
    QCOMPARE(box.size(), QSize(450, 180));
    QVERIFY(box.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(box.windowFlags() & Qt::WindowStaysOnTopHint);
    // Opacity is a fraction from 0 to 1. Scaling it to 255 steps and rounding gives an integer
    // compare, so 234 stands for about 0.918 and floating-point noise cannot fail the test.
    QCOMPARE(qRound(box.windowOpacity() * 255), 234);
    QCOMPARE(box.palette().color(QPalette::Window), QColor(78, 124, 181));
    QCOMPARE(box.LB_Content->text(), QStringLiteral("正在加载数据，请稍候......"));
    QVERIFY(box.LB_Content->wordWrap());
    QVERIFY(box.LB_Content->font().bold());
    QCOMPARE(box.LB_Content->font().pixelSize(), 16);
    QCOMPARE(box.LB_Content->palette().color(QPalette::WindowText), QColor(Qt::white));
    QVERIFY(box.ActivityIndicator1->isAnimating()); // starts on creation
    QVERIFY(!box.Timer_Run->isActive());
    QVERIFY(!box.isVisible());
}

void TestCoreDialogs::waitBoxShowAndHide()
{
    TFrm_WaitLoading1 box;
    // A new box already animates and carries the default text. Stopping it first clears both, so
    // the show below has to bring back the animation and the text by itself.
    StopWaitAnimation(&box);
    QVERIFY(!box.ActivityIndicator1->isAnimating());
    QVERIFY(box.LB_Content->text().isEmpty());

    ShowWaitBox(&box, QStringLiteral("正在保存数据，请稍候......"));
    QVERIFY(box.isVisible());
    QVERIFY(!box.isModal());
    // Asks the application as well as the box: with no active modal widget, the other windows
    // still take input while the box is up.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(box.ActivityIndicator1->isAnimating());
    QCOMPARE(box.LB_Content->text(), QStringLiteral("正在保存数据，请稍候......"));
    // isAnimating() alone would also hold for a spinner that is flagged as running but never
    // advances. The step has to change, and it can do so only while events run, which QTRY_VERIFY
    // takes care of.
    const int step = box.ActivityIndicator1->step();
    QTRY_VERIFY(box.ActivityIndicator1->step() != step);

    HideWaitBox(&box);
    QVERIFY(!box.isVisible());
    QVERIFY(!box.ActivityIndicator1->isAnimating());
    // A later show without a text shows an empty box.
    QVERIFY(box.LB_Content->text().isEmpty());
}

void TestCoreDialogs::waitBoxIgnoresClicks()
{
    TFrm_WaitLoading1 box;
    ShowWaitBox(&box, QStringLiteral("x"));
    // The position is read only after the window is exposed, so that its first placement on screen
    // is not mistaken for a move caused by the mouse.
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QPoint before = box.pos();
    // The label and the spinner are tried too, because a child may handle a mouse event itself or
    // let it pass on to the box. The casts give the braced list one element type, which the range
    // loop needs.
    for (QWidget *w : {static_cast<QWidget *>(&box), static_cast<QWidget *>(box.LB_Content),
                       static_cast<QWidget *>(box.ActivityIndicator1)}) {
        // Press, move and release form a drag of 55 by 35 pixels, which would shift a frameless
        // window that lets itself be dragged by its surface.
        QTest::mousePress(w, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseMove(w, QPoint(60, 40));
        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(60, 40));
        QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(6, 6));
    }
    QCOMPARE(box.pos(), before);
    QVERIFY(box.isVisible());
    QCOMPARE(box.LB_Content->text(), QStringLiteral("x"));
}

void TestCoreDialogs::waitBoxWrapsLongText()
{
    TFrm_WaitLoading1 box;
    const QString longText = QStringLiteral("正在同步打印样式与报表模板，文件较多时需要较长时间，请稍候......");
    ShowWaitBox(&box, longText);
    QCOMPARE(box.LB_Content->text(), longText);
    const QFontMetrics fm(box.LB_Content->font());
    // Proves that the sample text is long enough. If it fitted on one line, the height checks
    // below would say nothing about wrapping.
    QVERIFY(fm.horizontalAdvance(longText) > box.LB_Content->width()); // would not fit one line
    const int needed = box.LB_Content->heightForWidth(box.LB_Content->width());
    // Demands at least two lines of text. With a font height of 21, for example, the needed height
    // must exceed 41, so one line of 21 fails and two lines of 42 pass.
    QVERIFY(needed > fm.height() * 2 - 1);
    // The wrapped text must fit inside the label, as the box keeps its fixed size and would
    // otherwise cut off the last line.
    QVERIFY(needed <= box.LB_Content->height());
    QCOMPARE(box.size(), QSize(450, 180));
}

void TestCoreDialogs::waitBoxClosedForgetsGlobals()
{
    // The box lives on the heap because closing it destroys it; on the stack it would be destroyed
    // a second time at the end of the scope.
    auto *box = new TFrm_WaitLoading1;
    Frm_WaitLoading1 = box;
    QPointer<TFrm_WaitLoading1> guard(box);
    ShowWaitBox(box, QStringLiteral("x"));
    box->close();
    // The deletion may be put off until the event loop runs, so the guard is polled instead of
    // being checked once.
    QTRY_VERIFY(guard.isNull());
    QCOMPARE(Frm_WaitLoading1, nullptr);
}

void TestCoreDialogs::dialogWaitBox()
{
    QDialog dlg;
    dlg.show();
    TFrm_WaitLoading1 *box = ShowDialogWaitBox(&dlg, QStringLiteral("正在连接服务器，请稍候......"));
    QCOMPARE(DialogWaitBox, box);
    QCOMPARE(box->parentWidget(), &dlg);
    QVERIFY(box->isVisible());
    QCOMPARE(box->LB_Content->text(), QStringLiteral("正在连接服务器，请稍候......"));
    QPointer<TFrm_WaitLoading1> guard(box);
    HideDialogWaitBox();
    // No event loop runs between hiding and this check, so HideDialogWaitBox has to delete the box
    // at once, unlike the close() case above, which may take a while.
    QVERIFY(guard.isNull());
    QCOMPARE(DialogWaitBox, nullptr);
    HideDialogWaitBox(); // twice is fine

    // A dialog destroyed with its box still shown leaves no dangling global.
    auto *other = new QDialog;
    ShowDialogWaitBox(other, QStringLiteral("x"));
    // Deleting the dialog deletes the box as its child. HideDialogWaitBox is not called here, so
    // the global has to be cleared by the destruction itself.
    delete other;
    QCOMPARE(DialogWaitBox, nullptr);
}

// ---------------------------------------------------------------- batch result list

void TestCoreDialogs::billInfoLayout()
{
    QWidget owner;
    TFrm_Clt_ShowBillInfo dlg(&owner);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("提示"));
    QCOMPARE(dlg.size(), QSize(444, 288));
    QCOMPARE(dlg.minimumSize(), dlg.maximumSize()); // fixed border
    QCOMPARE(dlg.Label3->text(), QStringLiteral("以下为"));
    QCOMPARE(dlg.Label1->text(), QStringLiteral("失败"));
    QCOMPARE(dlg.Label2->text(), QStringLiteral("的记录："));
    QVERIFY(dlg.Label1->font().bold());
    QCOMPARE(dlg.Label1->palette().color(QPalette::WindowText), QColor(Qt::red));
    QCOMPARE(dlg.BitBtn3->text(), QStringLiteral("退出(&C)"));
    QCOMPARE(dlg.Memo1->size(), QSize(425, 201));

    dlg.Memo1->setPlainText(QStringLiteral("序号1：保存失败！"));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // heading left to right above the memo, the button at the lower right below it
    QVERIFY(dlg.Label3->x() < dlg.Label1->x() && dlg.Label1->x() < dlg.Label2->x());
    // bottom() is y + height - 1, so this allows touching but no overlap: a label at y 10 with
    // height 20 has bottom 29, and a memo at y 30 passes.
    QVERIFY(dlg.Label1->geometry().bottom() < dlg.Memo1->y());
    QVERIFY(dlg.BitBtn3->y() > dlg.Memo1->geometry().bottom());
    // With a width of 444 the button's right edge must lie beyond 414, that is within the last 30
    // pixels.
    QVERIFY(dlg.BitBtn3->geometry().right() > dlg.width() - 30);
    QCOMPARE(QApplication::focusWidget(), dlg.BitBtn3);
}

void TestCoreDialogs::billInfoCloses_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Esc on the button") << "esc";
    // The memo has a row of its own because a text editor sees the key before the dialog does and
    // could swallow Escape.
    QTest::newRow("Esc in the memo") << "esc-memo";
    QTest::newRow("button") << "click";
}

void TestCoreDialogs::billInfoCloses()
{
    QFETCH(QString, how);
    TFrm_Clt_ShowBillInfo dlg;
    dlg.Memo1->setPlainText(QStringLiteral("序号3：记录已被引用！"));
    // exec() does not return until the dialog closes, so the input is queued beforehand. The zero
    // timer fires as soon as the loop inside exec() runs.
    QTimer::singleShot(0, &dlg, [&] {
        if (how == QLatin1String("click")) {
            QTest::mouseClick(dlg.BitBtn3, Qt::LeftButton);
        } else {
            QWidget *target = how == QLatin1String("esc-memo") ? static_cast<QWidget *>(dlg.Memo1)
                                                              : static_cast<QWidget *>(dlg.BitBtn3);
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Escape);
        }
    });
    // A dialog that does not close would hang here; the timer ends the wait.
    QTimer failsafe;
    failsafe.setSingleShot(true);
    bool timedOut = false;
    // done(99) makes exec() return, and the flag then turns the hang into a plain test failure.
    // The result code itself is not looked at.
    connect(&failsafe, &QTimer::timeout, &dlg, [&] { timedOut = true; dlg.done(99); });
    failsafe.start(5000);
    dlg.exec();
    QVERIFY(!timedOut);
    QVERIFY(!dlg.isVisible());
    // The text must outlive the closing, so a caller can still read the list after exec() returns.
    QCOMPARE(dlg.Memo1->toPlainText(), QStringLiteral("序号3：记录已被引用！"));
}

void TestCoreDialogs::billInfoScrollsLongLists()
{
    TFrm_Clt_ShowBillInfo dlg;
    QStringList lines;
    for (int i = 1; i <= 500; ++i)
        lines << QStringLiteral("序号%1：删除失败！").arg(i);
    dlg.Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.size(), QSize(444, 288));
    QCOMPARE(dlg.Memo1->size(), QSize(425, 201));
    QVERIFY(dlg.Memo1->verticalScrollBar()->isVisible());
    QVERIFY(dlg.Memo1->verticalScrollBar()->maximum() > 0);
    // Each line is one block: 500 lines joined by 499 breaks, with none at the end, give exactly
    // 500.
    QCOMPARE(dlg.Memo1->document()->blockCount(), 500);
}

void TestCoreDialogs::billInfoTextCanBeCopied()
{
    TFrm_Clt_ShowBillInfo dlg;
    dlg.Memo1->setPlainText(QStringLiteral("序号1：保存失败！"));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    dlg.Memo1->setFocus();
    // A letter and Delete cover both ways of changing the text, inserting and removing. Neither
    // may have an effect, while selecting must still work.
    QTest::keyClick(dlg.Memo1, Qt::Key_X);
    QTest::keyClick(dlg.Memo1, Qt::Key_Delete);
    QCOMPARE(dlg.Memo1->toPlainText(), QStringLiteral("序号1：保存失败！"));
    dlg.Memo1->selectAll();
    QCOMPARE(dlg.Memo1->textCursor().selectedText(), QStringLiteral("序号1：保存失败！"));
    QVERIFY(dlg.Memo1->textInteractionFlags() & Qt::TextSelectableByMouse);
    QVERIFY(dlg.isVisible());
}

// ---------------------------------------------------------------- messages

void TestCoreDialogs::langText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("提示") << QStringLiteral("提示");
    QTest::newRow("line break") << QStringLiteral("a\r\nb");
}

void TestCoreDialogs::langText()
{
    QFETCH(QString, text);
    // LangText has to hand its argument back unchanged, with the empty text and the CR LF pair
    // intact.
    QCOMPARE(LangText(text), text);
}

void TestCoreDialogs::messagesThroughTheSink()
{
    ScopedMessageCapture capture;
    ShowMsg(QStringLiteral("保存成功！\r\n请刷新。"));
    // Answers are queued and used up in order: the first question gets true, the second false, and
    // the third finds the queue empty and gets the default, false.
    capture.answerNext(true);
    capture.answerNext(false);
    QVERIFY(AskYesNo(QStringLiteral("是否确定删除？")));
    QVERIFY(!AskYesNo(QStringLiteral("是否确定退出系统？")));
    QVERIFY(!AskYesNo(QStringLiteral("队列已空")));  // default answer

    // One information message and three questions share one list in call order, so index 0 is the
    // information and index 1 the first question.
    QCOMPARE(capture.messages().size(), 4);
    const auto &info = capture.messages().at(0);
    QCOMPARE(info.kind, MessageSink::Kind::Info);
    QCOMPARE(info.caption, QStringLiteral("提示"));
    QCOMPARE(info.text, QStringLiteral("保存成功！\r\n请刷新。"));
    QCOMPARE(capture.messages().at(1).caption, QStringLiteral("询问"));
    QCOMPARE(capture.questionTexts(),
             QStringList({QStringLiteral("是否确定删除？"), QStringLiteral("是否确定退出系统？"), QStringLiteral("队列已空")}));

    {
        // The inner capture answers true by default and hides the outer one until the block ends.
        // After that the outer capture receives messages again, as the call below the block shows.
        ScopedMessageCapture yes(true);
        QVERIFY(AskYesNo(QStringLiteral("x")));
        QCOMPARE(capture.messages().size(), 4); // the inner capture took it
    }
    ShowMsg(QStringLiteral("again"));
    QCOMPARE(capture.infoTexts().last(), QStringLiteral("again"));
}

void TestCoreDialogs::messageFromAWorkerThread()
{
    ScopedMessageCapture capture;
    QThread *seenOn = nullptr;
    MessageSink spy;
    spy.handler = [&](MessageSink::Kind, const QString &, const QString &) {
        seenOn = QThread::currentThread();
        return false;
    };
    const MessageSink previous = SetMessageSink(spy);
    concurrency::startWorker([] { ShowMsg(QStringLiteral("来自后台")); });
    // The handler must run on the main thread while that thread is inside this wait, so the wait
    // has to let calls from workers through. A plain blocking join would leave ShowMsg
    // undelivered.
    QVERIFY(concurrency::waitForWorkers(5000));
    // The spy refers to locals of this function, so the earlier sink goes back before the compare,
    // which returns from the function when it fails.
    SetMessageSink(previous);
    QCOMPARE(seenOn, QCoreApplication::instance()->thread());
}

void TestCoreDialogs::realBoxes_data()
{
    QTest::addColumn<bool>("question");
    QTest::addColumn<int>("press");
    QTest::addColumn<bool>("expected");
    // An information box returns nothing, so its expected value is just the initial false of
    // `answer`.
    QTest::newRow("information") << false << int(QMessageBox::Ok) << false;
    QTest::newRow("question, yes") << true << int(QMessageBox::Yes) << true;
    QTest::newRow("question, no") << true << int(QMessageBox::No) << false;
}

void TestCoreDialogs::realBoxes()
{
    QFETCH(bool, question);
    QFETCH(int, press);
    QFETCH(bool, expected);
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::WindowModality modality = Qt::NonModal;
    QMessageBox::StandardButtons buttons;
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        // The properties are copied out here and compared after the box has closed. A failing
        // QCOMPARE in the lambda would return before the click and leave the box open.
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        modality = box->windowModality();
        buttons = box->standardButtons();
        box->button(QMessageBox::StandardButton(press))->click();
    });
    const QString msg = QStringLiteral("第一行\r\n第二行<b>");
    bool answer = false;
    if (question)
        answer = AskYesNo(msg);
    else
        ShowMsg(msg);
    QCOMPARE(answer, expected);
    QCOMPARE(title, question ? QStringLiteral("询问") : QStringLiteral("提示"));
    QCOMPARE(text, QStringLiteral("第一行\n第二行<b>")); // two lines, markup shown as text
    QCOMPARE(icon, question ? QMessageBox::Question : QMessageBox::Information);
    QCOMPARE(modality, Qt::ApplicationModal);
    QCOMPARE(buttons, question ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::StandardButtons(QMessageBox::Ok));
}

// Pictures for a person to look at: set SCREENSHOT_DIR to get them.
void TestCoreDialogs::screenshots()
{
    const QString dir = qEnvironmentVariable("SCREENSHOT_DIR");
    if (dir.isEmpty())
        QSKIP("SCREENSHOT_DIR not set");
    TFrm_WaitLoading1 box;
    ShowWaitBox(&box, QStringLiteral("正在加载数据，请稍候......"));
    // Lets the event loop run for a moment, so the spinner is painted in mid-animation when the
    // picture is taken.
    QTest::qWait(200);
    QVERIFY(box.grab().save(dir + QStringLiteral("/wait_box.png")));
    ShowWaitBox(&box, QStringLiteral("正在同步打印样式与报表模板，文件较多时需要较长时间，请稍候......"));
    QVERIFY(box.grab().save(dir + QStringLiteral("/wait_box_long.png")));

    TFrm_Clt_ShowBillInfo dlg;
    QStringList lines;
    for (int i = 1; i <= 30; ++i)
        lines << QStringLiteral("序号%1：该记录已被其他单据引用，不能删除！").arg(i);
    dlg.Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QVERIFY(dlg.grab().save(dir + QStringLiteral("/bill_info.png")));
}

QTEST_MAIN(TestCoreDialogs)
#include "test_core_dialogs.moc"
