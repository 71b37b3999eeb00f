// The QR code window and the QR content set-up against a scripted server:
// move buttons and status panels, the staff choice and the link in the
// code, the clipboard, the silent failures; the preview page and the save.
#include "core/config_ini.h"
#include "core/globals.h"
#include "core/message_capture.h"
#include "core/right_codes.h"
#include "platform/concurrency/worker_thread.h"
#include "platform/data/memtable.h"
#include "platform/grid/data_grid.h"
#include "platform/qr/qr_code.h"
#include "qrcode/pact_qr_window.h"
#include "qrcode/qr_content_config.h"
#include "tests/support/fake_server.h"
#include "tests/support/screenshot.h"
#include "tests/support/temp_app_dir.h"

#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include "platform/webview/web_view.h"
#include <QtTest>

namespace {

// Opens both windows on a scripted server and checks what they show, request and copy. A test
// builds a Fixture first, then queues replies in the order the window will ask: for the code
// window the staff list and then the contract, for the set-up window the rows of the style. The
// windows load in the background, so an action that starts a load is followed by a wait before its
// result is read. The site text is what the code carries while no staff member is chosen.
const QString kSite = QStringLiteral("www.example.com");

// The order of the ids is the order of the rows, which the panels count from 1. The first row is
// left current, whatever contract a test opens.
MemTable contracts(std::initializer_list<int> ids)
{
    MemTable t;
    t.setColumns({ColumnDef(QStringLiteral("pactid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("tablecode"), FieldType::WideString, 50)});
    for (int id : ids) {
        const int s = t.appendRawRow();
        t.setIntRaw(s, 0, id);
        t.setTextRaw(s, 1, QStringLiteral("HT-%1").arg(id));
    }
    t.first();
    return t;
}

// The staff id is the second column here, after the name.
MemTable staff(std::initializer_list<std::pair<const char *, int>> rows)
{
    MemTable t;
    t.setColumns({ColumnDef(QStringLiteral("name"), FieldType::WideString, 50),
                  ColumnDef(QStringLiteral("staffid"), FieldType::Int32)});
    for (const auto &[name, id] : rows) {
        const int s = t.appendRawRow();
        t.setTextRaw(s, 0, QString::fromUtf8(name));
        t.setIntRaw(s, 1, id);
    }
    t.first();
    return t;
}

// There is no qrtoken column, so the links built in these tests carry no key and match
// Fixture::link().
MemTable pactView(int id, const QString &name, const QString &remark)
{
    MemTable t;
    t.setColumns({ColumnDef(QStringLiteral("pactid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("tablecode"), FieldType::WideString, 50),
                  ColumnDef(QStringLiteral("name"), FieldType::WideString, 100),
                  ColumnDef(QStringLiteral("remark"), FieldType::WideString, 200)});
    const int s = t.appendRawRow();
    t.setIntRaw(s, 0, id);
    t.setTextRaw(s, 1, QStringLiteral("HT-%1").arg(id));
    t.setTextRaw(s, 2, QString(name));
    t.setTextRaw(s, 3, QString(remark));
    t.first();
    return t;
}

struct Fixture {
    FakeServer server;
    TempAppDir app;
    // Reads server.url(), so server has to stay declared above it. The account is 3 and the
    // operator 7.
    TestSession session{server.url(), 3, 7};
    ScopedMessageCapture messages;
    // Member initialisers run before the constructor's body, so this and rightName hold the values
    // from before the edits there.
    QString host = Session().SrvHost;
    QString rightName = Session().OpRightName;

    Fixture()
    {
        EditSession().SrvHost = QStringLiteral("10.0.0.5");
        // Under this right name the save goes through; saveNeedsItsRight replaces it with one that
        // is refused.
        EditSession().OpRightName = QStringLiteral("管理员权限");
        WriteConfigText(QStringLiteral("Other"), QStringLiteral("OfficialSiteText"), kSite);
    }
    ~Fixture()
    {
        // Workers may still be using the server and the session, and both are destroyed right
        // after this body.
        concurrency::waitForWorkers(20000);
        EditSession().SrvHost = host;
        EditSession().OpRightName = rightName;
    }
    QString link(int staffId, int pactId) const
    {
        // The 3 is the account of the session above, followed by staff and contract.
        return server.url() + QStringLiteral("U_ViewData/10.0.0.5/3/%1/%2?json=false").arg(staffId).arg(pactId);
    }
};

bool waitIdle(TFrm_Clt_PicFile6 &w)
{
    // Can already be true before a load has begun, so tests that expect a load first wait for
    // something it changes.
    return QTest::qWaitFor([&] { return w.busyCount() == 0 && w.isEnabled(); }, 20000);
}

bool waitIdle(TFrm_Clt_PicFile7 &w)
{
    // The open layout table covers the first load only; after a change of style the table may
    // still be open from the one before.
    return QTest::qWaitFor([&] { return !w.isBusy() && w.isEnabled() && w.FDM_Layout().isOpen(); }, 20000);
}

QString buttonStates(const TFrm_Clt_PicFile6 &w)
{
    // One digit each for first, prior, next and last, so "0011" means that only moving forward is
    // possible.
    QString s;
    for (QToolButton *b : {w.BtFirst(), w.BtPrior(), w.BtNext(), w.BtLast()})
        s += b->isEnabled() ? u'1' : u'0';
    return s;
}

} // namespace

class TestQrCodeWindows : public QObject {
    Q_OBJECT
private slots:
    void openedOnTheThirdOfFive();
    void oneContractDisablesMoving();
    void codeWindowKeepsItsDesignSize();
    void operatorNotListedKeepsTheSite();
    void failedStaffLoadIsSilent();
    void clipboard();
    void previewEscapesAndHides();
    void saveSendsTheStyle();
    void saveNeedsItsRight();
    void failedSaveKeepsTheRows();
};

void TestQrCodeWindows::openedOnTheThirdOfFive()
{
    Fixture fx;
    fx.server.replyData(QStringLiteral("AA_GetPackData/"), staff({{"张伟", 2}, {"管理员", 7}}));
    fx.server.replyData(QStringLiteral("AA_GetPackData/"), pactView(13, QStringLiteral("采购合同"), QStringLiteral("备注一")));
    TFrm_Clt_PicFile6 w;
    // Row 1 is the current row of the table, so the panel text for row 3 shows that the window
    // finds its place by PactId.
    w.PactId = 13;
    w.FDM_Master1() = contracts({11, 12, 13, 14, 15});
    w.show();
    // This table is filled by the second load, so waiting for it makes sure that both requests
    // were made.
    QVERIFY(QTest::qWaitFor([&] { return w.FDM_View().isOpen(); }, 20000));
    QVERIFY(waitIdle(w));
    QCOMPARE(buttonStates(w), QStringLiteral("1111"));
    QCOMPARE(w.PanelRow()->text(), QStringLiteral("当前张：3"));
    QCOMPARE(w.PanelCount()->text(), QStringLiteral("总张数：5"));

    // the staff request, then the contract's
    const QList<FakeRequest> asked = fx.server.requests(QStringLiteral("AA_GetPackData/"));
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked[0].text("tablename"), QStringLiteral("aa_staff"));
    QCOMPARE(asked[0].text("condition"), QStringLiteral("loginflag_p=1 and useflag=0"));
    QCOMPARE(asked[1].text("tablename"), QStringLiteral("aa_pact"));
    // with the token the server keeps for the code
    QCOMPARE(asked[1].text("fldname"), QStringLiteral("pactid,tablecode,name,remark,qrtoken"));
    QCOMPARE(asked[1].text("condition"), QStringLiteral("pactid=13"));

    // the signed-in operator preselected, the code shown at once
    QCOMPARE(w.CB_Staff()->count(), 3);
    // Operator 7 is the second staff row. The count of 3 includes the empty entry at index 0.
    QCOMPARE(w.CB_Staff()->currentText(), QStringLiteral("管理员"));
    QVERIFY(w.codeVisible());
    QCOMPARE(w.ViewLink, fx.link(7, 13));
    QCOMPARE(w.codeText(), w.ViewLink);
    // The picture is built again with the same module width and size, so the two must agree pixel
    // by pixel.
    QCOMPARE(w.codeImage(), QrImage(EncodeQr(w.ViewLink), 4, QSize(240, 240)));
    QCOMPARE(w.RichEdit1()->toPlainText(), QStringLiteral("编号：\nHT-13\n\n名称：\n采购合同\n\n备注：\n备注一"));
    SaveScreenshot(&w, QStringLiteral("pact_qr_code.png"));

    // moving keeps the staff choice and rebuilds the link
    fx.server.replyData(QStringLiteral("AA_GetPackData/"), pactView(14, QStringLiteral("销售合同"), QString()));
    QTest::keyClick(&w, Qt::Key_Right);
    // Waits for the link itself, since the window may still look idle right after the key press.
    QVERIFY(QTest::qWaitFor([&] { return w.ViewLink == fx.link(7, 14); }, 20000));
    QVERIFY(waitIdle(w));
    QCOMPARE(w.PanelRow()->text(), QStringLiteral("当前张：4"));
    QCOMPARE(w.CB_Staff()->currentText(), QStringLiteral("管理员"));
    // From here on contract requests bring no data, yet the links still change, because they need
    // only the ids.
    fx.server.replyAlways(QStringLiteral("AA_GetPackData/"), FakeReply::json({{"msg", "no"}}));
    w.BtLast()->click();
    QVERIFY(waitIdle(w));
    QCOMPARE(buttonStates(w), QStringLiteral("1100"));
    // The last of the five rows is contract 15.
    QCOMPARE(w.ViewLink, fx.link(7, 15));
    // an unanswered contract request leaves the box without values
    QCOMPARE(w.RichEdit1()->toPlainText(), QStringLiteral("编号：\n\n\n名称：\n\n\n备注：\n"));
    w.BtFirst()->click();
    QVERIFY(waitIdle(w));
    QCOMPARE(buttonStates(w), QStringLiteral("0011"));
    QCOMPARE(w.PanelRow()->text(), QStringLiteral("当前张：1"));

    // the empty entry hides the code; copying the link then does nothing
    w.CB_Staff()->setCurrentIndex(0);
    // Raised by hand because setCurrentIndex() does not raise activated.
    emit w.CB_Staff()->activated(0);
    QVERIFY(QTest::qWaitFor([&] { return !w.codeVisible(); }, 20000));
    QVERIFY(waitIdle(w));
    QVERIFY(w.ViewLink.isEmpty());
    // Removes earlier messages so that the next check sees only what the copy button causes.
    fx.messages.clear();
    w.BtCopyLink()->click();
    QVERIFY(fx.messages.infoTexts().isEmpty());
    w.BtPrior()->click(); // disabled: nothing
    QCOMPARE(w.PanelRow()->text(), QStringLiteral("当前张：1"));
}

void TestQrCodeWindows::oneContractDisablesMoving()
{
    Fixture fx;
    fx.server.replyAlways(QStringLiteral("AA_GetPackData/"), FakeReply::json({{"msg", "no"}}));
    TFrm_Clt_PicFile6 w;
    w.PactId = 21;
    w.FDM_Master1() = contracts({21});
    w.show();
    // Both requests go out even though the staff request is refused.
    QVERIFY(QTest::qWaitFor([&] { return fx.server.requestCount() >= 2; }, 20000));
    QVERIFY(waitIdle(w));
    QCOMPARE(buttonStates(w), QStringLiteral("0000"));
    QCOMPARE(w.PanelRow()->text(), QStringLiteral("当前张：1"));
    // The arrow keys must respect the same limits as the disabled buttons.
    QTest::keyClick(&w, Qt::Key_Left);
    QTest::keyClick(&w, Qt::Key_Right);
    QCOMPARE(w.PanelRow()->text(), QStringLiteral("当前张：1"));
}

void TestQrCodeWindows::codeWindowKeepsItsDesignSize()
{
    Fixture fx;
    fx.server.replyAlways(QStringLiteral("AA_GetPackData/"), FakeReply::json({{"msg", "no"}}));
    TFrm_Clt_PicFile6 w;
    w.FDM_Master1() = contracts({21});
    w.show();
    QVERIFY(waitIdle(w));
    QCOMPARE(w.size(), QSize(682, 433));
    // The minimum equals the opening size, so the window cannot be made smaller.
    QCOMPARE(w.minimumSize(), QSize(682, 433));
}

void TestQrCodeWindows::operatorNotListedKeepsTheSite()
{
    Fixture fx;
    // Neither row has the session's operator id 7, so no entry is preselected.
    fx.server.replyData(QStringLiteral("AA_GetPackData/"), staff({{"张伟", 2}, {"李娜", 3}}));
    fx.server.replyData(QStringLiteral("AA_GetPackData/"), pactView(11, QStringLiteral("合同"), QString()));
    TFrm_Clt_PicFile6 w;
    w.PactId = 11;
    w.FDM_Master1() = contracts({11, 12});
    w.show();
    QVERIFY(QTest::qWaitFor([&] { return w.FDM_View().isOpen(); }, 20000));
    QVERIFY(waitIdle(w));
    // -1 means that nothing was chosen and the code keeps the site text. Index 0, the empty entry,
    // is a choice and hides the code.
    QCOMPARE(w.CB_Staff()->currentIndex(), -1);
    QVERIFY(w.codeVisible());
    QCOMPARE(w.codeText(), kSite);
    QVERIFY(w.ViewLink.isEmpty());
    QCOMPARE(buttonStates(w), QStringLiteral("0011"));

    // choosing 李娜 shows her link
    fx.server.replyData(QStringLiteral("AA_GetPackData/"), pactView(11, QStringLiteral("合同"), QString()));
    // Index 0 is the empty entry, so 李娜, the second staff row, stands at index 2.
    w.CB_Staff()->setCurrentIndex(2);
    emit w.CB_Staff()->activated(2);
    QVERIFY(QTest::qWaitFor([&] { return w.ViewLink == fx.link(3, 11); }, 20000));
    QCOMPARE(w.codeText(), fx.link(3, 11));
}

void TestQrCodeWindows::failedStaffLoadIsSilent()
{
    Fixture fx;
    // Only the first request, for the staff, fails; the contract queued after it must still load.
    fx.server.reply(QStringLiteral("AA_GetPackData/"), FakeReply::html500());
    fx.server.replyData(QStringLiteral("AA_GetPackData/"), pactView(11, QStringLiteral("合同"), QString()));
    TFrm_Clt_PicFile6 w;
    w.PactId = 11;
    w.FDM_Master1() = contracts({11});
    w.show();
    QVERIFY(QTest::qWaitFor([&] { return w.FDM_View().isOpen(); }, 20000));
    QVERIFY(waitIdle(w));
    // The empty entry is there even without any staff.
    QCOMPARE(w.CB_Staff()->count(), 1);
    QCOMPARE(w.CB_Staff()->currentIndex(), -1);
    QCOMPARE(w.codeText(), kSite);
    // A failed staff load shows no message to the user.
    QVERIFY(fx.messages.infoTexts().isEmpty());
}

void TestQrCodeWindows::clipboard()
{
    Fixture fx;
    fx.server.replyData(QStringLiteral("AA_GetPackData/"), staff({{"管理员", 7}}));
    fx.server.replyData(QStringLiteral("AA_GetPackData/"), pactView(11, QStringLiteral("合同"), QString()));
    TFrm_Clt_PicFile6 w;
    w.PactId = 11;
    w.FDM_Master1() = contracts({11});
    w.show();
    QVERIFY(QTest::qWaitFor([&] { return !w.ViewLink.isEmpty(); }, 20000));
    QVERIFY(waitIdle(w));
    QClipboard *cb = QGuiApplication::clipboard();
    // Text left from elsewhere could otherwise make the check pass.
    cb->clear();
    w.BtCopyLink()->click();
    QCOMPARE(cb->text(), fx.link(7, 11));
    QCOMPARE(fx.messages.infoTexts(), QStringList{QStringLiteral("复制成功！")});
    w.BtCopyImage()->click();
    const QImage copied = cb->image();
    QCOMPARE(copied.size(), QSize(240, 240));
    // The clipboard may hand the picture back in another pixel format, so both sides are converted
    // before the comparison.
    QCOMPARE(copied.convertToFormat(QImage::Format_RGB32), w.codeImage().convertToFormat(QImage::Format_RGB32));
    QCOMPARE(fx.messages.infoTexts().size(), 2);
}

namespace {

// The contract list's default rows are not needed here: the server answers the style's rows.
MemTable styleRows()
{
    MemTable t;
    t.setColumns({ColumnDef(QStringLiteral("stafflvcfgid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("staffid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("gridname"), FieldType::WideString, 50),
                  ColumnDef(QStringLiteral("s_truecolname"), FieldType::WideString, 50),
                  ColumnDef(QStringLiteral("s_bycolname"), FieldType::WideString, 50),
                  ColumnDef(QStringLiteral("d_colcaption"), FieldType::WideString, 50),
                  ColumnDef(QStringLiteral("m_colcaption"), FieldType::WideString, 50),
                  ColumnDef(QStringLiteral("m_colwidth"), FieldType::Int32),
                  ColumnDef(QStringLiteral("m_colno"), FieldType::Int32),
                  ColumnDef(QStringLiteral("m_showflag"), FieldType::Boolean),
                  ColumnDef(QStringLiteral("d_colproperties"), FieldType::Int32)});
    struct R { int id; const char *col; const char *caption; int no; bool shown; };
    // The first caption holds markup to test escaping, and amt is hidden to test filtering.
    const R rows[] = {{1, "tablecode", "<b>编号</b>", 1, true},
                      {2, "name", "名称", 2, true},
                      {3, "amt", "金额", 3, false},
                      {4, "by_totalfilecnt", "附件", 4, true}};
    for (const R &r : rows) {
        // The column numbers below follow the order of setColumns(), from 0 for stafflvcfgid to 10
        // for d_colproperties, so a column added in the middle shifts them.
        const int s = t.appendRawRow();
        t.setIntRaw(s, 0, r.id);
        // A null staffid marks the row as shared, which is also what the window's query asks for.
        t.setNullRaw(s, 1);
        t.setTextRaw(s, 2, QStringLiteral("合同目录主项"));
        t.setTextRaw(s, 3, QString::fromLatin1(r.col));
        t.setTextRaw(s, 4, QStringLiteral("2"));
        t.setTextRaw(s, 5, QString::fromUtf8(r.caption));
        t.setTextRaw(s, 6, QString::fromUtf8(r.caption));
        t.setIntRaw(s, 7, 100);
        t.setIntRaw(s, 8, r.no);
        t.setIntRaw(s, 9, r.shown);
        t.setIntRaw(s, 10, 0);
    }
    t.first();
    return t;
}

} // namespace

void TestQrCodeWindows::previewEscapesAndHides()
{
    Fixture fx;
    // Set before the window opens, because the first preview is built as part of loading.
    EditSession().OwnershipNotice = QStringLiteral("<i>版权</i>");
    fx.server.replyData(QStringLiteral("AA_GetPackData/"), styleRows());
    TFrm_Clt_PicFile7 w;
    w.show();
    QVERIFY(waitIdle(w));
    const FakeRequest asked = fx.server.requests(QStringLiteral("AA_GetPackData/")).first();
    QCOMPARE(asked.text("tablename"), QStringLiteral("aa_stafflvcfg"));
    // A newly opened window asks for style 1.
    QCOMPARE(asked.text("condition"),
             QStringLiteral("staffid is null and gridname='合同目录主项' and s_bycolname='1'"));
    QCOMPARE(asked.text("sort"), QStringLiteral("m_showflag desc,m_colno asc"));
    // The title says 自定义配置 because the server returned rows for the style.
    QCOMPARE(w.windowTitle(), QStringLiteral("打印二维码内容配置(当前：自定义配置)--注：打印二维码后，扫描二维码显示的内容"));
    QCOMPARE(w.FDM_Layout().recordCount(), 4);

    // the page on disk is the one previewed: escaped, hidden row left out
    QFile page(TFrm_Clt_PicFile7::previewFilePath());
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    // The file and the text held by the window must be identical, so the checks on html below hold
    // for both.
    QCOMPARE(html, w.previewHtml());
    QVERIFY(html.contains(QStringLiteral("<th>&lt;b&gt;编号&lt;/b&gt;</th>")));
    QVERIFY(html.contains(QStringLiteral("<p>&lt;i&gt;版权&lt;/i&gt;</p>")));
    QVERIFY(!html.contains(QStringLiteral("金额")));
    QVERIFY(html.indexOf(QStringLiteral("名称")) < html.indexOf(QStringLiteral("附件")));

    // an edit shows after 预览内容>>
    w.FDM_Layout().setValue(2, w.FDM_Layout().findColumn(u"m_showflag"), true);
    w.BtPreview()->click();
    QVERIFY(w.previewHtml().contains(QStringLiteral("<th>金额</th>")));
    QVERIFY(w.WebBrowser1());
    // The browser loads on its own time, so the test waits until it shows a local file.
    QVERIFY(QTest::qWaitFor([&] { return w.WebBrowser1()->url().isLocalFile(); }, 20000));
    // The Fixture does not restore this value, so the test clears it.
    EditSession().OwnershipNotice.clear();
}

void TestQrCodeWindows::saveSendsTheStyle()
{
    Fixture fx;
    // style 2 never saved: the server has no rows, the local defaults are empty here
    fx.server.replyData(QStringLiteral("AA_GetPackData/"), styleRows());
    TFrm_Clt_PicFile7 w;
    w.show();
    QVERIFY(waitIdle(w));
    fx.server.replyData(QStringLiteral("AA_GetPackData/"), styleRows());
    w.CB_Style()->setCurrentIndex(1);
    emit w.CB_Style()->activated(1);
    // The window may look idle from the first load, so the second request is awaited before the
    // idle check.
    QVERIFY(QTest::qWaitFor([&] { return fx.server.requests(QStringLiteral("AA_GetPackData/")).size() == 2; }, 20000));
    QVERIFY(waitIdle(w));
    QCOMPARE(w.QrStyle, 2);
    QVERIFY(fx.server.requests(QStringLiteral("AA_GetPackData/")).last().text("condition").endsWith(
        QStringLiteral("s_bycolname='2'")));

    w.FDM_Layout().setValue(1, w.FDM_Layout().findColumn(u"m_colcaption"), QStringLiteral("客户's 名称"));
    // An empty width has to reach the server as NULL.
    w.FDM_Layout().setValue(1, w.FDM_Layout().findColumn(u"m_colwidth"), QVariant());
    // A reply whose msg is "no" still counts as a completed save here; the failing case further
    // down uses an HTTP error.
    fx.server.reply(QStringLiteral("XT_ColCfg/"), {{"msg", "no"}});
    // Queued for the load that follows a successful save.
    fx.server.replyData(QStringLiteral("AA_GetPackData/"), styleRows());
    w.BitBtn1()->click();
    QTRY_COMPARE_WITH_TIMEOUT(fx.messages.infoTexts(), QStringList{QStringLiteral("保存成功！")}, 20000);
    QVERIFY(waitIdle(w));
    const FakeRequest saved = fx.server.requests(QStringLiteral("XT_ColCfg/")).first();
    QVERIFY(saved.isIntMember("qrcodestyle"));
    QCOMPARE(saved.text("qrcodestyle"), QStringLiteral("2"));
    QCOMPARE(saved.text("qrcodeflag"), QStringLiteral("1"));
    QCOMPARE(saved.text("rowcnt"), QStringLiteral("4"));
    const QString row1 = saved.json().value("insertdata1").toArray().at(0).toString();
    QVERIFY2(row1.startsWith(QStringLiteral("NULL,'合同目录主项','name','2',")), qPrintable(row1));
    // The edited caption has its quote doubled, the cleared width is NULL, and 2 is the row's
    // m_colno. Row index 1 went into insertdata1.
    QVERIFY2(row1.contains(QStringLiteral("'客户''s 名称',NULL,2,")), qPrintable(row1));
    // and the window loaded again
    QCOMPARE(fx.server.requests(QStringLiteral("AA_GetPackData/")).size(), 3);
}

void TestQrCodeWindows::saveNeedsItsRight()
{
    Fixture fx;
    fx.server.replyData(QStringLiteral("AA_GetPackData/"), styleRows());
    TFrm_Clt_PicFile7 w;
    w.show();
    QVERIFY(waitIdle(w));
    // The right is changed after loading, so only the save is put to the test.
    EditSession().OpRightName = QStringLiteral("业务员");
    EditSession().OpRightDetail = Rights::PrintStyleBrowse;
    w.BitBtn1()->click();
    QCOMPARE(fx.messages.infoTexts(),
             QStringList{QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->打印配置中添加【新增】权限！")});
    // The refusal comes before anything is sent.
    QVERIFY(fx.server.requests(QStringLiteral("XT_ColCfg/")).isEmpty());
    // The Fixture puts back only OpRightName and SrvHost.
    EditSession().OpRightDetail.clear();
}

void TestQrCodeWindows::failedSaveKeepsTheRows()
{
    Fixture fx;
    fx.server.replyData(QStringLiteral("AA_GetPackData/"), styleRows());
    TFrm_Clt_PicFile7 w;
    w.show();
    QVERIFY(waitIdle(w));
    w.FDM_Layout().setValue(0, w.FDM_Layout().findColumn(u"m_colcaption"), QStringLiteral("改过"));
    // The save gets an HTTP 500, and no further layout reply is queued because no reload is
    // expected.
    fx.server.reply(QStringLiteral("XT_ColCfg/"), FakeReply::html500());
    w.BitBtn1()->click();
    QTRY_COMPARE_WITH_TIMEOUT(fx.messages.infoTexts(), QStringList{QStringLiteral("保存失败！")}, 20000);
    QVERIFY(waitIdle(w));
    QCOMPARE(w.FDM_Layout().text(0, w.FDM_Layout().findColumn(u"m_colcaption")), QStringLiteral("改过"));
    // Only the opening load was made. Loading again after a failure would replace the user's edit
    // with the stored rows.
    QCOMPARE(fx.server.requests(QStringLiteral("AA_GetPackData/")).size(), 1);
}

QTEST_MAIN(TestQrCodeWindows)
#include "test_qrcode_windows.moc"
