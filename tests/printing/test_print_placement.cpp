// Where the printing windows open: centred on the window that opens them
// (the main window), not on the screen, and inside the screen's work area, at
// the size they show at.
// The main window stands off the screen's centre so the two differ.
//
// The offscreen platform's one screen is a work area of 1366 by 728 with
// window frames, set up before the application starts.
#include "printing/print_style_list.h"

#include "core/globals.h"
#include "core/message_capture.h"
#include "platform/report/report_designer.h"
#include "platform/report/report_prepared.h"
#include "platform/report/report_preview.h"
#include "tests/printing/printcfg_fixture.h"
#include "tests/support/temp_app_dir.h"

#include <QScreen>
#include <QTemporaryFile>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using Factory = std::function<QDialog *(QWidget *owner)>;

} // namespace

// Qt Test stores column values as QVariant, so the function type has to be known to the meta-type
// system before addColumn() and QFETCH can use it.
Q_DECLARE_METATYPE(Factory)

class TestPrintPlacement : public QObject {
    Q_OBJECT
public:
    // QTEST_MAIN calls this before it constructs the application, the last moment at which the
    // choice of platform plugin can still be changed.
    static void initMain();

private slots:
    void centredOnTheMainWindow_data();
    void centredOnTheMainWindow();
};

void TestPrintPlacement::initMain()
{
    // Static, because the temporary file is deleted with its object and the platform plugin reads
    // it only after this function has returned.
    static QTemporaryFile config(QDir::tempPath() + QStringLiteral("/print_placement_XXXXXX.json"));
    if (!config.open())
        return;
    config.write(R"({"windowFrameMargins": true, "screens": [{"name": "work area", "x": 0, "y": 0,
        "width": 1366, "height": 728, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    // The plugin opens the file by name, so buffered text has to be on disk by then.
    config.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
}

void TestPrintPlacement::centredOnTheMainWindow_data()
{
    QTest::addColumn<Factory>("open");
    QTest::newRow("打印配置") << Factory([](QWidget *owner) -> QDialog * { return new TFrm_PR_PrintCfgList(owner); });
    QTest::newRow("打印预览") << Factory([](QWidget *owner) -> QDialog * {
        auto report = std::make_shared<report::PreparedReport>();
        report->pages.push_back({QSizeF(794, 1123), false, -1, {}});
        return new report::ReportPreviewDialog(report, QStringLiteral("合同列表"), owner);
    });
    QTest::newRow("报表设计") << Factory(
        [](QWidget *owner) -> QDialog * { return new report::ReportDesignerDialog(QString(), QStringList(), owner); });
}

void TestPrintPlacement::centredOnTheMainWindow()
{
    QFETCH(Factory, open);
    SessionSnapshot session;
    TempAppDir app;
    ScopedMessageCapture messages;
    EditSession().LocalDbPassword.clear();
    QVERIFY(MakePrintCfgDb(app.filePath(QStringLiteral("cltprintcfg.mdb"))));
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget main;
    // On the 1366 by 728 work area the window covers x 155 to 1354, so its centre is near 754
    // while the screen's is near 682. That gap is far beyond the tolerance of 3 below, so a dialog
    // centred on the screen fails.
    main.setGeometry(room.right() - 1210, room.top() + 40, 1200, 640);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    EditSession().MainClientWidth = main.width();
    EditSession().MainClientHeight = main.height() - 120;

    // Declared after main and so destroyed before it; the other way round main would delete its
    // child and the pointer would delete it again.
    std::unique_ptr<QDialog> dialog(open(&main));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // Read only once the window is exposed, so that the frame and the final size are included.
    const QRect frame = dialog->frameGeometry();
    const QPoint off = frame.center() - main.frameGeometry().center();
    // A few pixels are allowed for, since halving odd sizes rounds.
    QVERIFY2(std::abs(off.x()) <= 3 && std::abs(off.y()) <= 3,
             qPrintable(QStringLiteral("%1x%2 at %3,%4, %5,%6 off the main window's centre")
                            .arg(frame.width())
                            .arg(frame.height())
                            .arg(frame.x())
                            .arg(frame.y())
                            .arg(off.x())
                            .arg(off.y())));
    // The whole frame must fit, title bar included, not just the client area.
    QVERIFY(room.contains(frame));
}

QTEST_MAIN(TestPrintPlacement)
#include "test_print_placement.moc"
