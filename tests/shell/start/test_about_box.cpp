// "关于我们": the version text, the copied contact texts and which addresses
// are ever handed to the browser.
#include "start_fixture.h"

#include "core/config_ini.h"
#include "core/globals.h"
#include "core/message_capture.h"
#include "platform/os/shell_open.h"
#include "shell/about_box.h"
#include "tests/support/temp_app_dir.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>

// Clicks through a TFrm_About filled from session values and checks what comes out: label texts,
// the clipboard, captured message boxes and the addresses passed to the URL opener. initTestCase
// swaps that opener for a recorder writing to m_opened, so no browser starts, and init empties the
// list before each data row. The contact texts are shared session state: they are saved once at
// the start, overwritten freely by the tests and put back in cleanupTestCase, so a test sets the
// ones it depends on itself.
class TestAboutBox : public QObject {
    Q_OBJECT
private:
    QList<QUrl> m_opened;
    QString m_officialUrl, m_qq, m_phone, m_notice;

private slots:
    void initTestCase()
    {
        // The recorder returns true, so the box sees a successful opening. It holds this, which is
        // why cleanupTestCase takes it out again.
        SetUrlOpener([this](const QUrl &u) {
            m_opened << u;
            return true;
        });
        m_officialUrl = Session().OfficialUrl;
        m_qq = Session().ContactQQ;
        m_phone = Session().ContactPhone;
        m_notice = Session().OwnershipNotice;
    }
    void cleanupTestCase()
    {
        SetUrlOpener(nullptr);
        EditSession().OfficialUrl = m_officialUrl;
        EditSession().ContactQQ = m_qq;
        EditSession().ContactPhone = m_phone;
        EditSession().OwnershipNotice = m_notice;
    }
    void init() { m_opened.clear(); }

    void versionTextAndLabels()
    {
        // These four numbers are kept locally because initTestCase saves just the contact texts.
        const double version = Session().ClientVersion;
        const int build = Session().ClientBuild, act = Session().SrvActDbVer, sys = Session().SrvSysDbVer;
        EditSession().ClientVersion = 7.1;
        EditSession().ClientBuild = 2023111401;
        EditSession().SrvActDbVer = 25;
        EditSession().SrvSysDbVer = 3;
        EditSession().OwnershipNotice = QStringLiteral("本软件版权归开发方所有");
        EditSession().ContactPhone = QStringLiteral("025-88886666");
        EditSession().ContactQQ = QStringLiteral("12345678");
        EditSession().OfficialUrl = QStringLiteral("https://www.example.com");
        {
            // The inner scope destroys the box before the version numbers are put back below.
            TFrm_About box;
            box.show();
            QCOMPARE(box.windowTitle(), QStringLiteral("关于我们"));
            QCOMPARE(box.size(), QSize(546, 358));
            // ClientVersion 7.1 gives V7.1, ClientBuild goes in the round brackets, and
            // SrvActDbVer 25 and SrvSysDbVer 3 become A25-S3.
            QCOMPARE(box.LB_Ver()->text(), QStringLiteral("V7.1(Build2023111401)[A25-S3]"));
            QCOMPARE(box.LB_Ownership()->text(), Session().OwnershipNotice);
            QCOMPARE(box.LB_Phone()->text(), Session().ContactPhone);
            QCOMPARE(box.LB_QQ()->text(), Session().ContactQQ);
            QCOMPARE(box.LB_OfficialURL()->text(), Session().OfficialUrl);
            QCOMPARE(box.LB_QQ()->toolTip(), QStringLiteral("点击联系我们"));
            QCOMPARE(box.LB_OfficialURL()->toolTip(), QStringLiteral("访问官方网站"));
            SaveScreenshot(&box, QStringLiteral("about_box.png"));
            // the server connected last decides the database versions
            EditSession().SrvActDbVer = 26;
            EditSession().SrvSysDbVer = 4;
            // Showing the same box again must rebuild the version text; a label filled just once
            // would still read A25-S3 here.
            box.hide();
            box.show();
            QCOMPARE(box.LB_Ver()->text(), QStringLiteral("V7.1(Build2023111401)[A26-S4]"));
            QTest::keyClick(&box, Qt::Key_Escape);
            QVERIFY(!box.isVisible());
        }
        EditSession().ClientVersion = version;
        EditSession().ClientBuild = build;
        EditSession().SrvActDbVer = act;
        EditSession().SrvSysDbVer = sys;
    }

    void webAddressOpensOnlyAsHttpOrHttps_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://www.example.com" << true;
        QTest::newRow("http with path") << "http://www.example.com/soft/index.html" << true;
        QTest::newRow("upper-case scheme") << "HTTPS://www.example.com" << true;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("ftp") << "ftp://www.example.com" << false;
        QTest::newRow("program") << "C:\\Windows\\system32\\calc.exe" << false;
        QTest::newRow("no scheme") << "www.example.com" << false;
        QTest::newRow("empty") << "" << false;
    }
    void webAddressOpensOnlyAsHttpOrHttps()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        EditSession().OfficialUrl = address;
        // Set up before the click, so that the refusal message is counted.
        ScopedMessageCapture msgs;
        TFrm_About box;
        box.show();
        QTest::mouseClick(box.LB_OfficialURL(), Qt::LeftButton);
        // The address is copied whether or not it is opened. For the empty row this means the
        // clipboard must lose the text left by the row before.
        QCOMPARE(QGuiApplication::clipboard()->text(), address);
        QCOMPARE(m_opened.size(), opened ? 1 : 0);
        if (opened)
            QCOMPARE(m_opened.first(), QUrl(address));
        // a refused address says so, an empty one says nothing
        QCOMPARE(msgs.infoTexts().size(), !opened && !address.isEmpty() ? 1 : 0);
    }

    // The first two rows give the site with and without a trailing slash; both must lead to
    // exactly one slash before msgrd. The number is escaped as a query value: 1&menu=no becomes
    // 1%26menu%3Dno and so cannot add a menu parameter of its own.
    void qqNumberOpensTheConfiguredContactPage_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("expected");  // empty: nothing opened
        QTest::newRow("configured") << "https://contact.example.com/" << "12345678"
                                    << "https://contact.example.com/msgrd?v=3&uin=12345678&site=qq&menu=yes";
        QTest::newRow("number with query characters") << "https://contact.example.com" << "1&menu=no"
                                                      << "https://contact.example.com/msgrd?v=3&uin=1%26menu%3Dno&site=qq&menu=yes";
        QTest::newRow("no site") << "" << "12345678" << "";
        QTest::newRow("no number") << "https://contact.example.com" << "" << "";
        QTest::newRow("site of another scheme") << "file:///tmp" << "12345678" << "";
    }
    void qqNumberOpensTheConfiguredContactPage()
    {
        QFETCH(QString, site);
        QFETCH(QString, number);
        QFETCH(QString, expected);
        // A new program folder for each row, made before the setting is written, keeps one row's
        // site from reaching the next.
        TempAppDir app;
        QVERIFY(WriteConfigText(QStringLiteral("Other"), QStringLiteral("ContactQQSite"), site));
        EditSession().ContactQQ = number;
        TFrm_About box;
        box.show();
        QTest::mouseClick(box.LB_QQ(), Qt::LeftButton);
        // Copying the number does not depend on a usable site, so this holds for the rows that
        // open nothing too.
        QCOMPARE(QGuiApplication::clipboard()->text(), number);
        if (expected.isEmpty()) {
            QVERIFY(m_opened.isEmpty());
        } else {
            QCOMPARE(m_opened.size(), 1);
            // The fully encoded form keeps the percent escapes visible, which the row with query
            // characters relies on.
            QCOMPARE(m_opened.first().toString(QUrl::FullyEncoded), expected);
        }
    }
};

QTEST_MAIN(TestAboutBox)
#include "test_about_box.moc"
