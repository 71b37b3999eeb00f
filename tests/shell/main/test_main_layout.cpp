// Every window the ribbon opens, on a small screen (1024 by 600) and a
// common one (1366 by 768), against the stand-in server with its demo data:
// a document window fits the document area (no outer scroll bar) with its
// buttons, paging bar and grids inside it; a modal window fits the screen.
// SCREENSHOT_DIR keeps a picture of each, named by window and size.
#include "app/install_windows.h"
#include "core/globals.h"
#include "core/message_capture.h"
#include "forms/paging.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/ribbon_bar.h"
#include "shell/main_window.h"
#include "shell/ribbon_commands.h"
#include "tests/support/devserver_process.h"
#include "tests/support/shell/devserver_sign_in.h"
#include "tests/support/shell/layout_check.h"
#include "tests/support/temp_app_dir.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

namespace {

QString shotName(const QString &window, const QSize &size)
{
    return window + u'_' + QString::number(size.width()) + u'x' + QString::number(size.height()) + QStringLiteral(".png");
}

// The staged program folder's databases and folders (default layouts,
// start page, templates) into the test's program folder.
bool copyStage(const QString &from, const QString &to)
{
    const QDir src(from);
    if (!src.exists())
        return false;
    for (const QFileInfo &fi : src.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + u'/' + fi.fileName();
        if (fi.isDir()) {
            if (!QDir().mkpath(target) || !copyStage(fi.filePath(), target))
                return false;
        } else if (!fi.suffix().startsWith(u"so") && fi.isExecutable()) {
            continue;
        } else if (!QFile::copy(fi.filePath(), target)) {
            return false;
        }
    }
    return true;
}

void shoot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("SCREENSHOT_DIR");
    if (!dir.isEmpty() && w)
        w->grab().save(dir + u'/' + name);
}

} // namespace

class TestMainLayout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void ribbonWindows_data();
    void ribbonWindows();

private:
    DevserverProcess m_server;
};

void TestMainLayout::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY2(m_server.start(QStringLiteral(DEVSERVER_BIN)), qPrintable(m_server.output()));
    InstallClientWindows();
}

void TestMainLayout::cleanupTestCase()
{
    m_server.stop();
}

void TestMainLayout::ribbonWindows_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::newRow("1024x600") << QSize(1024, 600);
    QTest::newRow("1366x768") << QSize(1366, 768);
}

void TestMainLayout::ribbonWindows()
{
    QFETCH(QSize, screen);
    TempAppDir app;
    QVERIFY(copyStage(QStringLiteral(STAGE_DIR), app.path()));
    ScopedMessageCapture messages(true);
    EditSession().ProductTitle = QStringLiteral("岚序合同管理软件客户端");
    QCOMPARE(LinkToDevserver(m_server.port()), QString());
    HttpClient client;
    QVERIFY(SignInToDevserver(client, 1, QStringLiteral("admin"), m_server.password(QStringLiteral("admin"))).signedIn());
    EditSession().AccountName = QStringLiteral("演示账套");

    TFrm_Main main;
    main.TerminateApplication = [] {};
    main.RunLoginDialog = [](int) { return TFrm_Main::LoginOutcome{true, false}; };
    QSignalSpy started(&main, &TFrm_Main::sessionStarted);
    // a maximised window on that screen: the task bar and frame take the rest
    main.setGeometry(0, 0, screen.width(), screen.height() - 40);
    main.show();
    QVERIFY(started.wait(30000));
    QTest::qWait(1500); // the start page renders in its own process
    shoot(&main, shotName(QStringLiteral("main"), screen));

    // The ribbon: every caption whole on every tab.
    RibbonBar *ribbon = main.dxRibbon1;
    for (int t = 0; t < ribbon->tabCount(); ++t) {
        ribbon->setCurrentTab(t);
        QApplication::processEvents();
        for (QToolButton *b : ribbon->buttons(t)) {
            const QStringList lines = b->text().split(u'\n');
            for (const QString &line : lines)
                QVERIFY2(b->fontMetrics().horizontalAdvance(line) <= b->width() - 4,
                         qPrintable(QStringLiteral("%1: \"%2\" cut in %3 px").arg(ribbon->tabText(t), line).arg(b->width())));
            QVERIFY2(b->geometry().right() < ribbon->width(), qPrintable(b->text()));
        }
        shoot(ribbon, shotName(QStringLiteral("ribbon_") + QString::number(t), screen));
    }
    ribbon->setCurrentTab(0);

    QMdiArea *area = main.MdiArea;
    QStringList problems; // every window is looked at before the case fails
    for (const RibbonCommand &c : RibbonCommands()) {
        if (!c.run || (c.open != CommandOpen::Document && c.open != CommandOpen::Modal
                       && c.open != CommandOpen::ModalIdleLockOff))
            continue;
        if (c.open != CommandOpen::Document) {
            // a modal window: pictured and closed once it shows
            bool seen = false;
            QStringList found;
            QTimer poll;
            poll.setInterval(50);
            int waited = 0;
            connect(&poll, &QTimer::timeout, this, [&] {
                waited += 50;
                QWidget *w = QApplication::activeModalWidget();
                if (w && w->isVisible() && waited >= 1500) {
                    poll.stop();
                    seen = true;
                    const QRect frame = w->frameGeometry();
                    if (frame.width() > screen.width() || frame.height() > screen.height())
                        found << QStringLiteral("%1x%2 window").arg(frame.width()).arg(frame.height());
                    found << WidgetsOutsideOnEveryPage(w, w);
                    shoot(w, shotName(c.caption, screen));
                    w->close();
                    if (auto *d = qobject_cast<QDialog *>(w))
                        d->reject();
                } else if (waited > 20000) {
                    poll.stop();
                }
            });
            poll.start();
            messages.clear();
            main.RunCommand(c.handler);
            poll.stop();
            if (!seen)
                continue; // a message instead of a window (nothing to lay out)
            if (!found.isEmpty())
                problems << c.caption + QStringLiteral(": ") + found.join(u'|');
            continue;
        }
        QVERIFY2(main.RunCommand(c.handler), qPrintable(c.handler));
        QMdiSubWindow *sub = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((sub = main.findDocument(c.document)) != nullptr, 15000);
        QTest::qWait(2500); // its first load
        QApplication::processEvents();
        if (area->verticalScrollBar()->isVisible() || area->horizontalScrollBar()->isVisible())
            problems << QStringLiteral("%1: %2x%3 (least %4x%5) in an area of %6x%7")
                            .arg(c.caption)
                            .arg(sub->width()).arg(sub->height())
                            .arg(sub->minimumSizeHint().width()).arg(sub->minimumSizeHint().height())
                            .arg(area->viewport()->width()).arg(area->viewport()->height());
        shoot(&main, shotName(c.caption, screen));
        const QStringList out = WidgetsOutsideOnEveryPage(sub, area->viewport());
        if (!out.isEmpty())
            problems << c.caption + QStringLiteral(": ") + out.join(u'|');
        sub->close();
        QTRY_VERIFY(!main.findDocument(c.document));
    }
    QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("\n") + problems.join(u'\n')));
}

QTEST_MAIN(TestMainLayout)
#include "test_main_layout.moc"
