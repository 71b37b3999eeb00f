// The QR code windows against the stand-in server, started as a separate
// process with fresh demonstration data: a style saved in the content set-up
// and read back, a contract's code shown for the signed-in operator, and the
// page at the code's link listing the style's columns. With SCREENSHOT_DIR
// set, pictures of both windows are written there.
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/message_capture.h"
#include "core/server_request.h"
#include "platform/concurrency/worker_thread.h"
#include "platform/localdb/localdb.h"
#include "platform/net/http_client.h"
#include "qrcode/pact_qr_window.h"
#include "qrcode/qr_content_config.h"
#include "tests/support/devserver_process.h"
#include "tests/support/devserver_session.h"
#include "tests/support/screenshot.h"
#include "tests/support/temp_app_dir.h"
#include "tests/support/test_paths.h"

#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

namespace {

// Runs the QR windows and the linked page against one live server process that serves the whole
// test class. initTestCase starts it, signs in and builds the local database, and both test slots
// then share that server, the session and m_client. The first slot saves style 2 through the
// set-up window, then checks the result through a query and through the page at the code's link.
// The second slot only reads, and changes one part of a working link at a time. cleanupTestCase
// must let background work end before it takes away the folder, the session values and the server.
bool makeLocalDb(const QString &path, const QStringList &seeds)
{
    LocalDb db;
    if (!db.open(path, QString(), LocalDb::OpenMode::Create))
        return false;
    // Seeds run in the order given, each as one script. The first that cannot be read or run ends
    // the build with false, and what earlier seeds wrote stays in the file.
    for (const QString &s : seeds) {
        QFile f(SeedFolder() + u'/' + s);
        if (!f.open(QIODevice::ReadOnly) || !db.execScript(QString::fromUtf8(f.readAll())))
            return false;
    }
    return true;
}

// GET of a page: status and body.
QPair<int, QString> fetch(const QString &url)
{
    QNetworkAccessManager nam;
    QNetworkReply *reply = nam.get(QNetworkRequest(QUrl(url)));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The timer quits the same loop as the reply, so a silent server costs 20 seconds instead of a
    // hang. The status attribute is then unset and toInt() gives 0, which matches neither 200 nor
    // 404.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString body = QString::fromUtf8(reply->readAll());
    reply->deleteLater();
    return {status, body};
}

} // namespace

class TestQrCodeDevserver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void styleSavedAndShownAtTheLink();
    void pageRefusesUnknownIds();

private:
    DevserverProcess m_server;
    HttpClient m_client;
    std::unique_ptr<TempAppDir> m_app;
    // Holds SrvUrl, OpRightName, SrvHost and LocalDbPassword in that order. initTestCase and
    // cleanupTestCase must use the same indexes.
    QString m_saved[4];
    // AccountId first, then OpId.
    int m_savedIds[2] = {};
};

void TestQrCodeDevserver::initTestCase()
{
    QVERIFY2(m_server.start(QStringLiteral(DEVSERVER_BIN)), qPrintable(m_server.output()));
    // The copies come before the edits and the sign-in below; taken later, they would make cleanup
    // restore the test's own values.
    m_saved[0] = Session().SrvUrl;
    m_saved[1] = Session().OpRightName;
    m_saved[2] = Session().SrvHost;
    m_saved[3] = Session().LocalDbPassword;
    m_savedIds[0] = Session().AccountId;
    m_savedIds[1] = Session().OpId;
    // This host becomes the first path segment after U_ViewData, so the links expected below spell
    // out 127.0.0.1.
    EditSession().SrvHost = QStringLiteral("127.0.0.1");
    EditSession().LocalDbPassword.clear();

    // An empty string means the sign-in worked; otherwise the text explains the failure and is
    // printed with it.
    const QString signInError = DevserverSignIn(m_server);
    QVERIFY2(signInError.isEmpty(), qPrintable(signInError));

    m_app = std::make_unique<TempAppDir>();
    QVERIFY(makeLocalDb(m_app->filePath(QStringLiteral("cltgridcfg.mdb")),
                        {QStringLiteral("cltgridcfg.sql"), QStringLiteral("contract_list_master.sql")}));
}

void TestQrCodeDevserver::cleanupTestCase()
{
    // Workers may still be using the server or the folder, so they are waited for before either
    // goes.
    concurrency::waitForWorkers(20000);
    m_app.reset();
    EditSession().SrvUrl = m_saved[0];
    EditSession().OpRightName = m_saved[1];
    EditSession().SrvHost = m_saved[2];
    EditSession().LocalDbPassword = m_saved[3];
    EditSession().AccountId = m_savedIds[0];
    EditSession().OpId = m_savedIds[1];
    // The token was never saved, so it is cleared rather than restored.
    EditSession().SessionToken.clear();
    m_server.stop();
}

void TestQrCodeDevserver::styleSavedAndShownAtTheLink()
{
    ScopedMessageCapture messages;
    // style 2, never saved: the contract list's default rows
    {
        TFrm_Clt_PicFile7 cfg;
        cfg.show();
        // A window can look idle before its first load begins, so the layout table must also be
        // open.
        QVERIFY(QTest::qWaitFor([&] { return !cfg.isBusy() && cfg.isEnabled() && cfg.FDM_Layout().isOpen(); }, 20000));
        cfg.CB_Style()->setCurrentIndex(1);
        // setCurrentIndex() does not raise activated, which Qt keeps for a choice by the user, so
        // the test raises it. Index 1 stands for style 2.
        emit cfg.CB_Style()->activated(1);
        QVERIFY(QTest::qWaitFor([&] { return !cfg.isBusy() && cfg.isEnabled() && cfg.QrStyle == 2; }, 20000));
        QVERIFY(cfg.windowTitle().contains(QStringLiteral("默认配置")));
        MemTable &rows = cfg.FDM_Layout();
        QVERIFY(rows.recordCount() > 3);
        const int caption = rows.findColumn(u"m_colcaption");
        const int shown = rows.findColumn(u"m_showflag");
        const int col = rows.findColumn(u"s_truecolname");
        // only the number (renamed, with a quote and a tag) and the name are shown
        for (int r = 0; r < rows.recordCount(); ++r) {
            const QString name = rows.text(r, col);
            // The flag is written on each row, true or false, so what the defaults showed does not
            // matter.
            rows.setValue(r, shown, name == u"tablecode" || name == u"name");
            if (name == u"tablecode")
                rows.setValue(r, caption, QStringLiteral("<编号'>"));
        }
        SaveScreenshot(&cfg, QStringLiteral("qr_content_config.png"));
        cfg.BitBtn1()->click();
        QTRY_COMPARE_WITH_TIMEOUT(messages.infoTexts(), QStringList{QStringLiteral("保存成功！")}, 20000);
        // The success message does not end the work: the window loads its rows again, and the
        // title and preview checked next belong to that reload.
        QVERIFY(QTest::qWaitFor([&] { return !cfg.isBusy() && cfg.isEnabled(); }, 20000));
        QVERIFY(cfg.windowTitle().contains(QStringLiteral("自定义配置")));
        QVERIFY(cfg.previewHtml().contains(QStringLiteral("<th>&lt;编号&#39;&gt;</th>")));
        if (qEnvironmentVariableIsSet("SCREENSHOT_DIR"))
            QTest::qWait(1500);   // the preview paints on its own
        SaveScreenshot(&cfg, QStringLiteral("qr_content_config_saved.png"));
    }
    // the shared rows of style 2 carry no owner and the style
    MemTable stored;
    QVERIFY(SrvGetPackData(stored, m_client, 0, QStringLiteral("aa_stafflvcfg"), QStringLiteral("*"),
                           QStringLiteral("m_colno asc"), 1,
                           QStringLiteral("staffid is null and gridname='合同目录主项' and s_bycolname='2' and m_showflag=1")));
    // More than three rows were saved and two were left shown, so a save that lost the flag would
    // give another count.
    QCOMPARE(stored.recordCount(), 2);

    // the code of the second contract, for the signed-in operator
    MemTable pacts;
    QVERIFY(SrvGetPackData(pacts, m_client, 0, QStringLiteral("v_aa_pactlist"), QStringLiteral("pactid,tablecode,name,qrtoken"),
                           QStringLiteral("pactid asc"), 1, QStringLiteral("1=1")));
    QVERIFY(pacts.recordCount() >= 2);
    // Row indexes start at 0, so row 1 is the second contract in order of pactid.
    const int pactId = int(pacts.intValue(1, pacts.findColumn(u"pactid")));
    const QString code = pacts.text(1, pacts.findColumn(u"tablecode"));
    const QString name = pacts.text(1, pacts.findColumn(u"name"));
    const QString token = pacts.text(1, pacts.findColumn(u"qrtoken"));
    QCOMPARE(token.size(), 32);
    TFrm_Clt_PicFile6 w;
    // The contract and the list's table are handed over before show(), because opening the window
    // starts the loading that needs them.
    w.PactId = pactId;
    w.FDM_Master1() = pacts;
    w.show();
    QVERIFY(QTest::qWaitFor([&] { return !w.ViewLink.isEmpty() && w.busyCount() == 0; }, 20000));
    QCOMPARE(w.CB_Staff()->currentText(), QStringLiteral("admin"));
    QStringList names;
    for (int i = 0; i < w.CB_Staff()->count(); ++i)
        names << w.CB_Staff()->itemText(i);
    QVERIFY(!names.contains(QStringLiteral("王芳")));   // may not sign in
    // The path reads host, account set 1, staff 1, contract. The key is the token of that same
    // contract.
    QCOMPARE(w.ViewLink,
             Session().SrvUrl + QStringLiteral("U_ViewData/127.0.0.1/1/1/%1?json=false&key=%2").arg(pactId).arg(token));
    QVERIFY(w.RichEdit1()->toPlainText().contains(code));
    QVERIFY(w.RichEdit1()->toPlainText().contains(name));
    QVERIFY(w.codeVisible());
    SaveScreenshot(&w, QStringLiteral("pact_qr_code_devserver.png"));

    // the page at the link, with the configured columns of style 2
    const auto [status, page] = fetch(w.ViewLink + QStringLiteral("&style=2"));
    QCOMPARE(status, 200);
    // Caption and value are matched as one piece of markup, which proves that they stand in the
    // same row.
    QVERIFY2(page.contains(QStringLiteral("<th>&lt;编号&#39;&gt;</th><td>") + code.toHtmlEscaped() + QStringLiteral("</td>")),
             qPrintable(page));
    QVERIFY(page.contains(QStringLiteral("<th>合同名称</th>")));
    QVERIFY(!page.contains(QStringLiteral("合同金额")));
    QVERIFY(!page.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
    // style 1 was never set up: number, name and remark
    const auto [status1, page1] = fetch(w.ViewLink);
    QCOMPARE(status1, 200);
    // The link without a style still shows the caption 合同编号, so the renaming saved for style 2 has
    // not reached style 1.
    QVERIFY(page1.contains(QStringLiteral("<th>合同编号</th>")));
}

void TestQrCodeDevserver::pageRefusesUnknownIds()
{
    // Gives the token of the first matching contract, or an empty string when none matches. Column
    // 1 is qrtoken because the field list asks for it second.
    auto tokenOf = [&](const QString &condition) {
        MemTable t;
        SrvGetPackData(t, m_client, 0, QStringLiteral("aa_pact"), QStringLiteral("pactid,qrtoken"),
                       QStringLiteral("pactid asc"), 1, condition);
        return t.isEmpty() ? QString() : t.text(0, 1);
    };
    const QString base = Session().SrvUrl + QStringLiteral("U_ViewData/127.0.0.1/");
    const QString key = QStringLiteral("?json=false&key=") + tokenOf(QStringLiteral("pactid=1"));
    // The working link comes first: the 404s that follow reuse its key and change one path
    // segment, so the refusal is due to that segment.
    QCOMPARE(fetch(base + QStringLiteral("1/1/1") + key).first, 200);
    QCOMPARE(fetch(base + QStringLiteral("1/1/999999") + key).first, 404);   // no such contract
    QCOMPARE(fetch(base + QStringLiteral("1/4/1") + key).first, 404);        // may not sign in
    QCOMPARE(fetch(base + QStringLiteral("1/999/1") + key).first, 404);      // no such staff
    QCOMPARE(fetch(base + QStringLiteral("7/1/1") + key).first, 404);        // no such account set
    // the ids alone, or with another contract's token, open nothing
    QCOMPARE(fetch(base + QStringLiteral("1/1/1?json=false")).first, 404);
    QCOMPARE(fetch(base + QStringLiteral("1/1/2?json=false&key=") + tokenOf(QStringLiteral("pactid=1"))).first, 404);
    QCOMPARE(fetch(base + QStringLiteral("1/1/1?json=false&key=")).first, 404);

    // 张伟 sees only his own contracts, and so does the page shown for him
    MemTable other;
    QVERIFY(SrvGetPackData(other, m_client, 0, QStringLiteral("v_aa_pactlist"), QStringLiteral("pactid"),
                           QStringLiteral("pactid asc"), 1, QStringLiteral("salesmanid<>2")));
    // Without a contract of another salesman the last two checks would prove nothing.
    QVERIFY(other.recordCount() > 0);
    const QString foreign = QString::number(other.intValue(0, 0));
    const QString foreignKey = QStringLiteral("?json=false&key=") + tokenOf(QStringLiteral("pactid=") + foreign);
    // The same contract and key open for staff 1, so the 404 for staff 2 comes from the staff
    // segment and not from the key.
    QCOMPARE(fetch(base + QStringLiteral("1/1/") + foreign + foreignKey).first, 200);
    QCOMPARE(fetch(base + QStringLiteral("1/2/") + foreign + foreignKey).first, 404);
}

QTEST_MAIN(TestQrCodeDevserver)
#include "test_qrcode_devserver.moc"
