// Every record editor and lines editor on a small screen's work area (1024
// by 600 less a 30 pixel panel) and on a common one (1366 by 768 less the
// panel), against the stand-in server with its demo data: the window's
// frame lies inside the work area and every button, grid and paging bar is
// inside the window, on every tab page. SCREENSHOT_DIR keeps a picture of
// each, named by editor and screen.
//
// The offscreen platform's one screen is the work area itself, of the size
// EDITOR_FIT_SCREEN names ("1366x728"; 1024x570 without it), set up before
// the application starts.
#include "contracts/pact_edit.h"
#include "core/globals.h"
#include "core/message_capture.h"
#include "followups/charge_edit.h"
#include "followups/dated_note_edit.h"
#include "followups/invoice_edit.h"
#include "followups/project_batch.h"
#include "followups/project_edit.h"
#include "followups/sale_edit.h"
#include "masterdata/category_tree_edit.h"
#include "masterdata/company_edit.h"
#include "masterdata/department_edit.h"
#include "masterdata/dictionary_edit.h"
#include "masterdata/goods_edit.h"
#include "shell/callboard_edit.h"
#include "shell/note_edit.h"
#include "staff/staff_edit.h"
#include "tests/support/devserver_process.h"
#include "tests/support/screenshot.h"
#include "tests/support/shell/devserver_sign_in.h"
#include "tests/support/shell/layout_check.h"

#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QtTest>

#include <functional>

namespace {

using Factory = std::function<QDialog *()>;

template <typename W> Factory editor(std::function<W *()> make)
{
    return [make]() -> QDialog * {
        W *w = make();
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        // its first loads (labels, lookups, layouts) end before it is measured
        // (one still busy is measured all the same: its size is set by then)
        (void)QTest::qWaitFor([w] { return !w->isBusy(); }, 15000);
        QTest::qWait(300);
        return w;
    };
}

} // namespace

Q_DECLARE_METATYPE(Factory)

class TestEditorFit : public QObject {
    Q_OBJECT
public:
    static void initMain();

private slots:
    void initTestCase();
    void cleanupTestCase();
    void editorFits_data();
    void editorFits();

private:
    DevserverProcess m_server;
};

void TestEditorFit::initMain()
{
    QSize screen(1024, 570);
    const QList<QByteArray> wh = qgetenv("EDITOR_FIT_SCREEN").split('x');
    if (wh.size() == 2)
        screen = QSize(wh[0].toInt(), wh[1].toInt());
    static QTemporaryFile config(QDir::tempPath() + QStringLiteral("/editor_fit_XXXXXX.json"));
    if (!config.open())
        return;
    config.write(QStringLiteral(R"({"windowFrameMargins": true, "screens": [{"name": "work area", "x": 0, "y": 0,
        "width": %1, "height": %2, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                     .arg(screen.width())
                     .arg(screen.height())
                     .toUtf8());
    config.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
}

void TestEditorFit::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY2(m_server.start(QStringLiteral(DEVSERVER_BIN)), qPrintable(m_server.output()));
    EditSession().AppPath = QStringLiteral(STAGE_DIR);
    QCOMPARE(LinkToDevserver(m_server.port()), QString());
    HttpClient client;
    QVERIFY(SignInToDevserver(client, 1, QStringLiteral("admin"), m_server.password(QStringLiteral("admin"))).signedIn());
}

void TestEditorFit::cleanupTestCase()
{
    m_server.stop();
}

void TestEditorFit::editorFits_data()
{
    QTest::addColumn<Factory>("open");
    QTest::newRow("pact_edit") << editor<TFrm_AA_PactEdit1>([] { return new TFrm_AA_PactEdit1; });
    QTest::newRow("sale_edit") << editor<TFrm_AA_PactSale1>([] { return new TFrm_AA_PactSale1; });
    QTest::newRow("project_batch") << editor<TFrm_AA_PactProject2>([] { return new TFrm_AA_PactProject2(0); });
    QTest::newRow("charge_edit") << editor<TFrm_AA_PactCharge1>([] { return new TFrm_AA_PactCharge1(0); });
    QTest::newRow("invoice_edit") << editor<TFrm_AA_PactInvoice1>([] { return new TFrm_AA_PactInvoice1(1); });
    QTest::newRow("project_edit") << editor<TFrm_AA_PactProject1>([] { return new TFrm_AA_PactProject1(0); });
    QTest::newRow("exec_edit") << editor<TFrm_AA_PactExec1>([] { return new TFrm_AA_PactExec1; });
    QTest::newRow("define_warn_edit") << editor<TFrm_AA_PactDefineWarn1>([] { return new TFrm_AA_PactDefineWarn1; });
    QTest::newRow("staff_edit") << editor<TFrm_AA_StaffEdit1>([] { return new TFrm_AA_StaffEdit1; });
    QTest::newRow("goods_edit") << editor<TFrm_AA_GoodsEdit1>([] { return new TFrm_AA_GoodsEdit1; });
    QTest::newRow("company_edit") << editor<TFrm_Clt_CompanyEdit1>([] { return new TFrm_Clt_CompanyEdit1; });
    QTest::newRow("department_edit") << editor<TFrm_Clt_DepartmentEdit1>([] { return new TFrm_Clt_DepartmentEdit1; });
    QTest::newRow("dictionary_edit") << editor<TFrm_AA_BaseEdit1>([] {
        return new TFrm_AA_BaseEdit1(QStringLiteral("aa_chargetype"), QStringLiteral("chargetypeid"),
                                     QStringLiteral("收付款类型"));
    });
    QTest::newRow("tree_edit") << editor<TFrm_Clt_TreeEdit1>(
        [] { return new TFrm_Clt_TreeEdit1(QStringLiteral("aa_pacttype"), QStringLiteral("pacttypeid")); });
    QTest::newRow("note_edit") << editor<TFrm_Clt_NoteEdit1>([] { return new TFrm_Clt_NoteEdit1; });
    QTest::newRow("callboard_edit") << editor<TFrm_Clt_CallboardEdit1>([] { return new TFrm_Clt_CallboardEdit1; });
}

void TestEditorFit::editorFits()
{
    QFETCH(Factory, open);
    ScopedMessageCapture messages(true);
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    QPointer<QDialog> w = open();
    QVERIFY(w);
    const QRect frame = w->frameGeometry();
    SaveScreenshot(
        w, QStringLiteral("%1_%2x%3.png").arg(QString::fromLatin1(QTest::currentDataTag())).arg(room.width()).arg(room.height()));
    QVERIFY2(room.contains(frame), qPrintable(QStringLiteral("frame %1,%2 %3x%4 on a work area of %5x%6")
                                                  .arg(frame.x())
                                                  .arg(frame.y())
                                                  .arg(frame.width())
                                                  .arg(frame.height())
                                                  .arg(room.width())
                                                  .arg(room.height())));
    const QStringList out = WidgetsOutsideOnEveryPage(w, w);
    QVERIFY2(out.isEmpty(), qPrintable(out.join(u'\n')));
    w->close();
    QTRY_VERIFY(!w);
}

QTEST_MAIN(TestEditorFit)
#include "test_editor_fit.moc"
