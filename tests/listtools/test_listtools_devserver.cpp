// The list tools against the stand-in server, started as a separate process
// with fresh demonstration data: a column configuration saved, read back,
// copied to another operator and restored to the local defaults; the
// lookups and the batch-update picker reading the server's tables.
// With SCREENSHOT_DIR set, pictures of the windows are written there.
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/grid_layout.h"
#include "core/message_capture.h"
#include "core/server_request.h"
#include "listtools/batch_value_picker.h"
#include "listtools/code_lookup_frame.h"
#include "listtools/editor_hooks.h"
#include "listtools/entity_lookup_frame.h"
#include "listtools/grid_column_config.h"
#include "listtools/lookup_edit.h"
#include "platform/concurrency/worker_thread.h"
#include "platform/grid/data_grid.h"
#include "platform/localdb/localdb.h"
#include "platform/net/http_client.h"
#include "tests/support/devserver_process.h"
#include "tests/support/devserver_session.h"
#include "tests/support/screenshot.h"
#include "tests/support/temp_app_dir.h"
#include "tests/support/test_paths.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

// One server process, one sign-in and one temporary application folder serve the whole class, so
// the tests share the server's data. initTestCase keeps the session fields that it and the sign-in
// change, and cleanupTestCase puts them back once the workers have ended. The column test writes
// to the server and leaves the rows of staff 2 behind, while the lookup and picker tests read from
// it. The expected names and ids come from the demonstration data and have to change along with
// it.
const QString kGrid = QStringLiteral("员工生日提醒1");

// Creates the database without a password, which matches the LocalDbPassword cleared in
// initTestCase. The scripts run in the sequence given, and the first one that cannot be read or
// executed ends it with false.
bool makeLocalDb(const QString &path, const QStringList &seeds)
{
    LocalDb db;
    if (!db.open(path, QString(), LocalDb::OpenMode::Create))
        return false;
    for (const QString &s : seeds) {
        QFile f(SeedFolder() + u'/' + s);
        if (!f.open(QIODevice::ReadOnly) || !db.execScript(QString::fromUtf8(f.readAll())))
            return false;
    }
    return true;
}

// Gives the texts of one field in record order. For an unknown field the index is negative, the
// loop does not start and the list stays empty, so a comparison fails instead of reading a wrong
// column.
QStringList column(const MemTable &t, QStringView field)
{
    QStringList l;
    const int c = t.findColumn(field);
    for (int r = 0; c >= 0 && r < t.recordCount(); ++r)
        l << t.text(r, c);
    return l;
}

// Allows twenty seconds, since a real process has to answer.
bool waitIdle(TFrm_Clt_GridCfg &dlg)
{
    return QTest::qWaitFor([&] { return !dlg.isBusy() && dlg.isEnabled(); }, 20000);
}

// Relies on isLoading() being set by the time a keystroke or OpenLookup returns. Otherwise the
// wait would end at once and the rows of the previous search would be read.
bool waitLoaded(LookupFrameBase *frame)
{
    return QTest::qWaitFor([frame] { return !frame->isLoading(); }, 20000);
}

} // namespace

class TestListToolsDevserver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void columnConfigurationRoundTrip();
    void lookupsReadTheServer();
    void pickerReadsTheServer();

private:
    DevserverProcess m_server;
    HttpClient m_client;
    // Held by pointer so that the folder can be created in initTestCase and removed in
    // cleanupTestCase, after the last worker is done with it.
    std::unique_ptr<TempAppDir> m_app;
    // By index: SrvUrl, OpRightName, OpRightDetail, LocalDbPassword. Saving and restoring must use
    // the same places.
    QString m_saved[4];
    // By index: AccountId, OpId, OpDepartmentId.
    int m_savedIds[3] = {};
};

void TestListToolsDevserver::initTestCase()
{
    QVERIFY2(m_server.start(QStringLiteral(DEVSERVER_BIN)), qPrintable(m_server.output()));
    QVERIFY2(!m_server.password(QStringLiteral("admin")).isEmpty(), qPrintable(m_server.output()));

    // Has to happen before the sign-in, which writes to the same session.
    m_saved[0] = Session().SrvUrl;
    m_saved[1] = Session().OpRightName;
    m_saved[2] = Session().OpRightDetail;
    m_saved[3] = Session().LocalDbPassword;
    m_savedIds[0] = Session().AccountId;
    m_savedIds[1] = Session().OpId;
    m_savedIds[2] = Session().OpDepartmentId;
    EditSession().OpRightDetail.clear();
    EditSession().OpDepartmentId = 1;
    EditSession().LocalDbPassword.clear();

    // An empty text means signed in; otherwise it is the reason and becomes the failure message.
    const QString signInError = DevserverSignIn(m_server);
    QVERIFY2(signInError.isEmpty(), qPrintable(signInError));

    // the local default layouts
    m_app = std::make_unique<TempAppDir>();
    // The second script supplies the nine default columns of kGrid, which the column test expects
    // before the first save and after the restore.
    QVERIFY(makeLocalDb(m_app->filePath(QStringLiteral("cltgridcfg.mdb")),
                        {QStringLiteral("cltgridcfg.sql"), QStringLiteral("reminder_birthday.sql")}));
}

// The sequence matters: workers may still use the session, the local database or the server, so
// they are waited for before any of these is taken away. The token was not saved and is therefore
// cleared.
void TestListToolsDevserver::cleanupTestCase()
{
    concurrency::waitForWorkers(20000);
    SetStaffSelector(nullptr);
    m_app.reset();
    EditSession().SrvUrl = m_saved[0];
    EditSession().SessionToken.clear();
    EditSession().OpRightName = m_saved[1];
    EditSession().OpRightDetail = m_saved[2];
    EditSession().LocalDbPassword = m_saved[3];
    EditSession().AccountId = m_savedIds[0];
    EditSession().OpId = m_savedIds[1];
    EditSession().OpDepartmentId = m_savedIds[2];
    m_server.stop();
}

// Follows one layout through its whole life: defaults, saved rows, a copy for another operator,
// restored defaults. Each step builds on the data the one before left on the server, so they
// cannot be reordered.
void TestListToolsDevserver::columnConfigurationRoundTrip()
{
    ScopedMessageCapture messages;
    TFrm_Clt_GridCfg dlg;
    dlg.GridName = kGrid;
    dlg.show();
    QVERIFY(QTest::qWaitFor([&] { return dlg.FDM_Master1().isOpen(); }, 20000));
    QVERIFY(waitIdle(dlg));
    // no rows of his own yet: the local defaults
    QCOMPARE(dlg.windowTitle(), QStringLiteral("表格列配置(当前：默认配置)"));
    MemTable &rows = dlg.FDM_Master1();
    QCOMPARE(rows.recordCount(), 9);
    QCOMPARE(column(rows, u"m_colcaption").first(), QStringLiteral("工号"));
    SaveScreenshot(&dlg, QStringLiteral("grid_column_config.png"));

    // renamed with a quote, widened, the sex column hidden
    rows.setValue(0, rows.findColumn(u"m_colcaption"), QStringLiteral("员工'号"));
    rows.setValue(0, rows.findColumn(u"m_colwidth"), 150);
    rows.setValue(2, rows.findColumn(u"m_showflag"), false);
    // Order 0 comes before the others, so 备注 moves from the last place to the first and 工号,
    // renamed above, to the second.
    rows.setValue(8, rows.findColumn(u"m_colno"), 0);
    dlg.BitBtn1()->click();
    QTRY_COMPARE_WITH_TIMEOUT(messages.infoTexts(), QStringList{QStringLiteral("保存成功！")}, 20000);
    QVERIFY(waitIdle(dlg));
    QCOMPARE(dlg.GridCfgChanged, 1);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("表格列配置(当前：自定义配置)"));
    // read back from the server: shown rows by their order, the hidden one last
    QCOMPARE(column(rows, u"m_colcaption"),
             QStringList({"备注", "员工'号", "姓名", "部门", "职务", "出生日期", "本期生日", "联系电话", "性别"}));
    // Index 1, because the widened column now stands behind 备注.
    QCOMPARE(column(rows, u"m_colwidth").at(1), QStringLiteral("150"));
    QCOMPARE(column(rows, u"m_showflag").last(), QStringLiteral("False"));

    const GridCfgResult mine = LoadGridCfg(kGrid, true, m_client);
    QCOMPARE(mine.source, GridCfgCustomText);
    // Eight of the nine rows: the hidden 性别 is not among them. That the name in the next line has
    // a single quote shows that the doubling done for the request does not reach the stored text.
    QCOMPARE(int(mine.rows.size()), 8);
    QCOMPARE(mine.rows[1].m_colcaption, QStringLiteral("员工'号"));
    QCOMPARE(mine.rows[1].m_colwidth, 150);
    SaveScreenshot(&dlg, QStringLiteral("grid_column_config_saved.png"));

    // copied to 张伟 (staff 2): his rows are admin's
    SetStaffSelector([](QWidget *) { return std::optional<StaffSelection>(StaffSelection{1, {1, 2}}); });
    // A new dialog is opened now that a selector is set; the first one was opened without it.
    TFrm_Clt_GridCfg copier;
    copier.GridName = kGrid;
    copier.show();
    QVERIFY(QTest::qWaitFor([&] { return copier.FDM_Master1().isOpen(); }, 20000));
    QVERIFY(waitIdle(copier));
    messages.clear();
    messages.answerNext(true);
    copier.SpeedButton6()->click();
    QTRY_COMPARE_WITH_TIMEOUT(messages.infoTexts(), QStringList{QStringLiteral("复制成功！")}, 20000);
    QVERIFY(waitIdle(copier));
    MemTable his;
    // Asks for the shown rows by order, so the renamed column is again at index 1 and the count is
    // 8.
    QVERIFY(SrvGetPackData(his, m_client, 0, QStringLiteral("aa_stafflvcfg"), QStringLiteral("*"),
                           QStringLiteral("m_colno asc"), 1,
                           QStringLiteral("staffid=2 and gridname='员工生日提醒1' and m_showflag=1")));
    QCOMPARE(his.recordCount(), 8);
    QCOMPARE(column(his, u"m_colcaption").at(1), QStringLiteral("员工'号"));
    copier.close();
    SetStaffSelector(nullptr);

    // restored: his own rows are gone, the defaults come back
    messages.clear();
    messages.answerNext(true);
    dlg.SpeedButton7()->click();
    // Waits for the title, as a successful restore shows no message.
    QTRY_COMPARE_WITH_TIMEOUT(dlg.windowTitle(), QStringLiteral("表格列配置(当前：默认配置)"), 20000);
    QVERIFY(waitIdle(dlg));
    QVERIFY(messages.infoTexts().isEmpty());
    QCOMPARE(rows.recordCount(), 9);
    QCOMPARE(column(rows, u"m_colcaption").first(), QStringLiteral("工号"));
    QCOMPARE(LoadGridCfg(kGrid, true, m_client).source, GridCfgDefaultText);
    // 张伟's copy is his own and stays
    MemTable still;
    QVERIFY(SrvGetPackData(still, m_client, 0, QStringLiteral("aa_stafflvcfg"), QStringLiteral("*"), QString(), 1,
                           QStringLiteral("staffid=2 and gridname='员工生日提醒1'")));
    // Nine here against eight above, because this condition does not ask for shown rows: the
    // hidden column was copied as well.
    QCOMPARE(still.recordCount(), 9);
}

// The panels, frames and edits belong to the form through their parents and go away with it at the
// end of the test. Each search is followed by waitLoaded, since the rows come from the server in
// the background.
void TestListToolsDevserver::lookupsReadTheServer()
{
    QWidget form;
    form.resize(640, 420);
    auto *panel = new LookupPanel(&form);
    auto *one = new TFrm_AA_OneQuery(panel);
    auto *twoPanel = new LookupPanel(&form);
    auto *two = new TFrm_AA_TwoQuery(twoPanel);
    auto *edit = new LookupEdit(&form);
    edit->setGeometry(10, 10, 220, 24);
    auto *department = new LookupEdit(&form);
    department->setGeometry(10, 40, 220, 24);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // colours in use only; typed wildcards are taken literally
    edit->setPopupPanel(panel);
    // Loads the colours when the popup is about to open, which the Down key below causes. The
    // connection is cut before the edit is used with the other panel, or opening that one could
    // start the colour lookup again.
    connect(edit, &LookupEdit::popupInit, edit, [&] {
        one->OpenLookup(panel, edit, QStringLiteral("aa_color"), QStringLiteral("colorid"), QStringLiteral("*"), QString());
    });
    QTest::keyClick(edit, Qt::Key_Down);
    QVERIFY(waitLoaded(one));
    QCOMPARE(column(one->FDM_Pop, u"name"), QStringList({"白色", "黑色", "银色"}));
    SaveScreenshot(panel, QStringLiteral("lookup_colours.png"));
    // No colour contains a percent sign, so taken literally it finds nothing. As a wildcard it
    // would have matched every row.
    QTest::keyClicks(one->Edit1, QStringLiteral("%"));
    QVERIFY(waitLoaded(one));
    QCOMPARE(one->FDM_Pop.recordCount(), 0);
    // setText replaces the percent sign, where further keystrokes would have been added behind it.
    one->Edit1->setText(QStringLiteral("Y"));
    QVERIFY(waitLoaded(one));
    QCOMPARE(column(one->FDM_Pop, u"name"), QStringList({"银色"}));
    // Enter takes the one row left. The edit then shows its name and holds its id, 3, as the tag.
    QTest::keyClick(one->Edit1, Qt::Key_Return);
    QCOMPARE(edit->text(), QStringLiteral("银色"));
    QCOMPARE(edit->tag(), 3);
    disconnect(edit, &LookupEdit::popupInit, nullptr, nullptr);

    // party A companies in use
    edit->setPopupPanel(twoPanel);
    // Called directly this time, without opening the popup. It is shown further down for the
    // picture alone.
    two->OpenLookup(twoPanel, edit, QStringLiteral("aa_company"), QStringLiteral("companyid"),
                    QStringLiteral("companyid,tablecode,name,linkman,phone,adr,fax,taxno,bankno,bank"),
                    QStringLiteral("jflag=1"));
    QVERIFY(waitLoaded(two));
    QCOMPARE(column(two->FDM_Pop, u"tablecode"), QStringList({"KH0001", "KH0002"}));
    twoPanel->popupUnder(edit);
    // Gives the popup a moment to be painted before the picture is taken.
    QTest::qWait(50);
    SaveScreenshot(twoPanel, QStringLiteral("lookup_companies.png"));
    twoPanel->closePopup();

    // products in use, searched by model
    two->OpenLookup(twoPanel, edit, QStringLiteral("v_aa_goodslist"), QStringLiteral("goodsid"), QStringLiteral("*"),
                    QString());
    QVERIFY(waitLoaded(two));
    QCOMPARE(column(two->FDM_Pop, u"name"), QStringList({"千兆交换机", "固态硬盘", "A4复印纸"}));
    QCOMPARE(column(two->FDM_Pop, u"by_goodsunit").first(), QStringLiteral("台"));
    two->Edit1->setText(QStringLiteral("nvme"));
    QVERIFY(waitLoaded(two));
    QCOMPARE(column(two->FDM_Pop, u"name"), QStringList({"固态硬盘"}));

    // salesmen of the sales department (and those without one)
    department->setPick(2, QStringLiteral("销售部"));
    two->OpenLookup(twoPanel, edit, QStringLiteral("v_aa_stafflist"), QStringLiteral("staffid"),
                    QStringLiteral("staffid,tablecode,name,departmentid,by_department"), QStringLiteral("ywy_flag=1"),
                    department);
    QVERIFY(waitLoaded(two));
    QCOMPARE(column(two->FDM_Pop, u"name"), QStringList({"张伟", "王芳"}));
    two->PickCurrent();
    QCOMPARE(edit->text(), QStringLiteral("张伟"));
    // This 2 is the id of 张伟, while the 2 checked next is the department's own. Picking a person
    // leaves the department as it was.
    QCOMPARE(edit->tag(), 2);
    QCOMPARE(department->tag(), 2);
}

void TestListToolsDevserver::pickerReadsTheServer()
{
    ScopedMessageCapture messages;
    auto entries = [](const QComboBox *box) {
        QStringList l;
        for (int i = 0; i < box->count(); ++i)
            l << box->itemText(i);
        return l;
    };
    // One kind of picker with the entries it should offer, starting with the empty one.
    struct Case {
        int kind;
        QStringList items;
    };
    // colours in use; every company in use, whatever its party flags;
    // every staff member in use for an operator without restriction
    const Case cases[] = {
        {4, {"", "白色", "银色", "黑色"}},
        {11, {"", "上海华工材料有限公司", "南京金陵电子有限公司", "苏州恒达科技股份有限公司"}},
        {10, {"", "admin", "刘洋", "张伟", "李娜", "王芳"}},
    };
    for (const Case &c : cases) {
        TFrm_AA_PatchEdit1 dlg;
        dlg.PatchKind = c.kind;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(QTest::qWaitFor([&] { return !dlg.isLoading() && dlg.isEnabled(); }, 20000));
        QStringList got = entries(dlg.BoxGoodsFlag());
        QStringList want = c.items;
        // the server sorts by name in its own collation: compare as sets after the empty entry
        QCOMPARE(got.value(0), QString());
        got.sort();
        want.sort();
        QCOMPARE(got, want);
        QVERIFY(dlg.BitBtn2()->isEnabled());
        if (c.kind == 4)
            SaveScreenshot(&dlg, QStringLiteral("batch_picker_colour.png"));
        // Index 1 is the first real entry behind the empty one. Which one that is depends on the
        // server's sorting, so the id is checked for being positive and not for a fixed value.
        dlg.BoxGoodsFlag()->setCurrentIndex(1);
        dlg.BitBtn2()->click();
        QCOMPARE(dlg.Confirmed, 1);
        QVERIFY(dlg.ChosenId > 0);
    }
    QVERIFY(messages.infoTexts().isEmpty());
    {
        TFrm_AA_PatchEdit1 dlg;
        // This kind and the next are opened for their pictures, with no check of their entries.
        // The blocks end each dialog before the next one opens.
        dlg.PatchKind = -12;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        SaveScreenshot(&dlg, QStringLiteral("batch_picker_state.png"));
    }
    {
        TFrm_AA_PatchEdit1 dlg;
        dlg.PatchKind = 104;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        SaveScreenshot(&dlg, QStringLiteral("batch_picker_date.png"));
    }
    // the server gone: reported, nothing to confirm
    const QString url = Session().SrvUrl;
    // Changes the shared session, so the address is put back at the end. Should a check below
    // return early, cleanupTestCase still restores the address from before the tests, and no test
    // of this class follows.
    EditSession().SrvUrl = QStringLiteral("http://127.0.0.1:1/LXSSrv/7.1/TServerMethods1/");
    TFrm_AA_PatchEdit1 dlg;
    dlg.PatchKind = 6;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // The list was found empty after the successful cases, so this also shows that the failure is
    // reported exactly once.
    QTRY_COMPARE_WITH_TIMEOUT(messages.infoTexts(), QStringList{PatchLoadFailedText}, 20000);
    QVERIFY(QTest::qWaitFor([&] { return dlg.isEnabled(); }, 20000));
    // The dialog can be used again, yet its confirm button stays disabled because there is no
    // entry to choose.
    QVERIFY(!dlg.BitBtn2()->isEnabled());
    SaveScreenshot(&dlg, QStringLiteral("batch_picker_failed.png"));
    EditSession().SrvUrl = url;
}

QTEST_MAIN(TestListToolsDevserver)
#include "test_listtools_devserver.moc"
#include "tests/support/test_paths.h"
