// The rules of the contract QR code and its content set-up: the link, the
// move buttons, the symbol and its picture, the preview page and the body
// that saves one style.
#include "core/globals.h"
#include "platform/data/memtable.h"
#include "platform/qr/qr_code.h"
#include "qrcode/qr_rules.h"
#include "tests/support/temp_app_dir.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <qrencode.h>

// Checks the functions beneath the QR windows without opening a window or reaching a server. The
// table-driven slots take their cases from the _data slot of the same name and compare with
// literal results, except for the symbol, which is compared with libqrencode's own output. The
// picture test then measures QrImage against the matrix that EncodeQr gave, so a fault in EncodeQr
// shows in the symbol test first. The preview tests feed hand-made layout rows to the page
// builder, while saveBody fills a MemTable and needs a session for the ids in the request.
class TestQrCodeRules : public QObject {
    Q_OBJECT
private slots:
    void viewLink_data();
    void viewLink();
    void moveButtons_data();
    void moveButtons();
    void matrixIsTheEncodersSymbol_data();
    void matrixIsTheEncodersSymbol();
    void pictureShowsTheMatrix();
    void previewOrderAndSamples();
    void previewEscapes_data();
    void previewEscapes();
    void saveBody();
};

void TestQrCodeRules::viewLink_data()
{
    // QFETCH looks these columns up by name and type, so a change here must be repeated in
    // viewLink().
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("account");
    QTest::addColumn<int>("staff");
    QTest::addColumn<int>("pact");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("link");
    const QString base = QStringLiteral("http://10.0.0.5:6071/LXSSrv/7.1/TServerMethods1/");
    // Staff 0 gives an empty link even though a token is present.
    QTest::newRow("staff 0 hides the code") << "10.0.0.5" << 1 << 0 << 12 << "9f0c" << QString();
    // An empty token leaves the key parameter out altogether instead of ending the link with
    // "&key=".
    QTest::newRow("address") << "10.0.0.5" << 1 << 7 << 12 << "" << base + "U_ViewData/10.0.0.5/1/7/12?json=false";
    QTest::newRow("host name") << "srv.example" << 3 << 2 << 1 << "" << base + "U_ViewData/srv.example/3/2/1?json=false";
    // 2147483647 is the largest 32-bit int; ids must appear in full, without grouping or exponent.
    QTest::newRow("large ids") << "h" << 12 << 123456 << 2147483647 << ""
                               << base + "U_ViewData/h/12/123456/2147483647?json=false";
    QTest::newRow("with the contract's token") << "10.0.0.5" << 1 << 7 << 12 << "0a1b2c3d4e5f60718293a4b5c6d7e8f9"
                                               << base + "U_ViewData/10.0.0.5/1/7/12?json=false&key=0a1b2c3d4e5f60718293a4b5c6d7e8f9";
    // Unescaped, the & would end the key and start another parameter. It becomes %26, and =
    // becomes %3D.
    QTest::newRow("token characters escaped") << "h" << 1 << 2 << 3 << "a&b=c"
                                              << base + "U_ViewData/h/1/2/3?json=false&key=a%26b%3Dc";
}

void TestQrCodeRules::viewLink()
{
    QFETCH(QString, host);
    QFETCH(int, account);
    QFETCH(int, staff);
    QFETCH(int, pact);
    QFETCH(QString, token);
    QFETCH(QString, link);
    QrLinkParts p;
    p.token = token;
    // The address stays the same in each case, so the host segment can only come from p.host: the
    // "host name" case puts srv.example behind 10.0.0.5.
    p.srvUrl = QStringLiteral("http://10.0.0.5:6071/LXSSrv/7.1/TServerMethods1/");
    p.host = host;
    p.accountId = account;
    p.staffId = staff;
    p.pactId = pact;
    QCOMPARE(QrViewLink(p), link);
}

// Rows count from 1, with 0 for an empty list. First and prior are on when the row is above 1,
// next and last when it is below the count: row 1 of 5 gives 0011, row 3 of 5 gives 1111, and row
// 1 of 1 gives 0000.
void TestQrCodeRules::moveButtons_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("enabled"); // first, prior, next, last
    QTest::newRow("empty") << 0 << 0 << "0000";
    QTest::newRow("one contract") << 1 << 1 << "0000";
    QTest::newRow("first of five") << 5 << 1 << "0011";
    QTest::newRow("third of five") << 5 << 3 << "1111";
    QTest::newRow("last of five") << 5 << 5 << "1100";
    QTest::newRow("second of two") << 2 << 2 << "1100";
}

void TestQrCodeRules::moveButtons()
{
    QFETCH(int, count);
    QFETCH(int, row);
    QFETCH(QString, enabled);
    const QrMoveButtons b = QrMoveButtonStates(count, row);
    // Each flag becomes 0 or 1, so a failure prints all four buttons at once.
    const QString got = QString::number(b.first) + QString::number(b.prior) + QString::number(b.next)
        + QString::number(b.last);
    QCOMPARE(got, enabled);
}

void TestQrCodeRules::matrixIsTheEncodersSymbol_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("link") << "http://127.0.0.1:6071/LXSSrv/7.1/TServerMethods1/U_ViewData/127.0.0.1/1/7/12?json=false";
    QTest::newRow("site") << "www.example.com";
    // Characters outside ASCII take several UTF-8 bytes, so the symbol must be built from bytes
    // and not from the character count.
    QTest::newRow("chinese") << "合同编号：HT-2023-001";
    // The QR alphanumeric mode has no lower case letters, so this text has to be stored as bytes
    // to survive.
    QTest::newRow("lower case kept") << "abc";
}

void TestQrCodeRules::matrixIsTheEncodersSymbol()
{
    QFETCH(QString, text);
    const QrMatrix m = EncodeQr(text);
    QVERIFY(!m.isNull());
    const QByteArray bytes = text.toUtf8();
    // Version 0 lets the library choose the smallest symbol that fits, and M is the error
    // correction level. EncodeQr must settle on the same version, level and mask, or modules
    // differ.
    QRcode *ref = QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M);
    QVERIFY(ref);
    QCOMPARE(m.size, ref->width);
    int diff = 0;
    // Both arrays run row by row. In libqrencode's data only the lowest bit is the colour of the
    // module; the other bits describe its role and are masked off.
    for (int i = 0; i < ref->width * ref->width; ++i)
        diff += (ref->data[i] & 1) != m.dark[size_t(i)];
    // Freed before the comparison, because a failing QCOMPARE leaves the function.
    QRcode_free(ref);
    QCOMPARE(diff, 0);
    // Empty text gives a null matrix rather than an empty symbol.
    QVERIFY(EncodeQr(QString()).isNull());
}

void TestQrCodeRules::pictureShowsTheMatrix()
{
    const QString link = QStringLiteral("http://127.0.0.1:6071/LXSSrv/7.1/TServerMethods1/U_ViewData/127.0.0.1/1/7/12?json=false");
    const QrMatrix m = EncodeQr(link);
    const QImage img = QrImage(m, 4, QSize(240, 240));
    QCOMPARE(img.size(), QSize(240, 240));
    // The link is 87 bytes, which at level M needs a version 6 symbol of 41 modules. At 4 pixels
    // each that is 164 pixels, leaving a margin of 38 on each side.
    const int side = m.size * 4;
    const int left = (240 - side) / 2;
    const int top = (240 - side) / 2;
    QVERIFY(left >= 16); // a quiet zone of four modules is left
    int wrong = 0;
    for (int y = 0; y < m.size; ++y)
        for (int x = 0; x < m.size; ++x) {
            // The offset of 2 samples the inside of each 4-pixel module, away from its border with
            // the neighbour.
            const bool dark = qGray(img.pixel(left + x * 4 + 2, top + y * 4 + 2)) < 128;
            wrong += dark != m.at(x, y);
        }
    QCOMPARE(wrong, 0);
    // The pixel diagonally outside the first module must be pure white, so the symbol starts
    // exactly where the margin was computed.
    QCOMPARE(qGray(img.pixel(left - 1, top - 1)), 255);

    // A symbol too large for module width 4 shrinks to fit instead of being cut.
    const QrMatrix big = EncodeQr(QString(300, u'x'));
    // 300 bytes need 69 modules, which would take 276 pixels at width 4, more than the 240
    // available.
    const QImage small = QrImage(big, 4, QSize(240, 240));
    int darkAtEdge = 0;
    // The first row and column must be light throughout. A finder pattern is dark along the
    // symbol's outer edge, so a symbol that reached the top or left border would be counted.
    for (int i = 0; i < 240; ++i)
        darkAtEdge += qGray(small.pixel(i, 0)) < 128 || qGray(small.pixel(0, i)) < 128;
    QCOMPARE(darkAtEdge, 0);
}

namespace {

// Sets the default caption and the edited one to the same text; a test that needs them to differ
// changes m_colcaption afterwards.
GridLayoutRow layoutRow(const char *col, const char *caption, int no, bool shown, int props = 0)
{
    GridLayoutRow r;
    r.s_truecolname = QString::fromUtf8(col);
    r.d_colcaption = QString::fromUtf8(caption);
    r.m_colcaption = QString::fromUtf8(caption);
    r.m_colno = no;
    r.m_showflag = shown;
    r.d_colproperties = props;
    return r;
}

} // namespace

void TestQrCodeRules::previewOrderAndSamples()
{
    const std::vector<GridLayoutRow> rows = {
        layoutRow("name", "合同名称", 3, true),
        layoutRow("tablecode", "合同编号", 1, true),
        layoutRow("amt", "合同金额", 2, false),
        layoutRow("by_totalfilecnt", "附件数", 4, true),
        layoutRow("signdate", "签订日期", 3, true, 2),
    };
    const QString html = QrPreviewRows(rows);
    // hidden rows left out, the others by 自定义顺序, equal numbers in their order
    QCOMPARE(html.count(QStringLiteral("<tr>")), 4);
    // Without the hidden amt the numbers are 1, 3, 3 and 4. name and signdate share 3 and stay in
    // the order of the vector, so the sort has to be stable.
    const int code = html.indexOf(QStringLiteral("合同编号"));
    const int name = html.indexOf(QStringLiteral("合同名称"));
    const int date = html.indexOf(QStringLiteral("签订日期"));
    const int files = html.indexOf(QStringLiteral("附件数"));
    QVERIFY(code >= 0 && code < name && name < date && date < files);
    QVERIFY(!html.contains(QStringLiteral("合同金额")));
    // by_totalfilecnt is drawn as a prompt for viewing pictures, unlike the grey sample of the
    // other columns.
    QVERIFY(html.contains(QStringLiteral("<th>附件数</th><td><strong style=\"color:blue;text-decoration:underline\"; "
                                         "title=\"点击查看图片\";>Empty</strong><br></td>")));
    // With d_colproperties at 2 the cell has no trailing <br>; the name row checked next has 0 and
    // keeps it.
    QVERIFY(html.contains(QStringLiteral("<th>签订日期</th><td><a style=\"color:#808080\";>Empty</a></td>")));
    QVERIFY(html.contains(QStringLiteral("<th>合同名称</th><td><a style=\"color:#808080\";>Empty</a><br></td>")));

    const QString page = QrPreviewPage(QrPageTemplate(), rows, QStringLiteral("版权所有"));
    // A placeholder left in the page would mean that one of the template's four slots was not
    // filled.
    for (const char *p : {"$u_m_title$", "$u_d_title$", "$u_d_content$", "$u_m_footer$"})
        QVERIFY2(!page.contains(QLatin1String(p)), p);
    QVERIFY(page.contains(QStringLiteral("<title>岚序合同查询系统</title>")));
    QVERIFY(page.contains(QStringLiteral("<p>版权所有</p>")));
    QVERIFY(page.contains(QStringLiteral("<th>标题</th><th>内容</th>")));
    QVERIFY(!page.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
    // Under this content policy a browser loads nothing that the page does not explicitly allow.
    QVERIFY(page.contains(QStringLiteral("default-src 'none'")));
}

void TestQrCodeRules::previewEscapes_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("captionHtml");
    QTest::addColumn<QString>("noticeHtml");
    QTest::newRow("script in a caption") << "<script>alert(1)</script>" << "x"
                                         << "&lt;script&gt;alert(1)&lt;/script&gt;" << "x";
    QTest::newRow("attribute break") << "a\" onmouseover=\"x" << "b'c"
                                     << "a&quot; onmouseover=&quot;x" << "b&#39;c";
    // An entity typed by the user is escaped again, &amp; to &amp;amp;, so the page displays the
    // text exactly as typed.
    QTest::newRow("entities and ampersand") << "R&D &amp;" << "<img src=x onerror=y>"
                                            << "R&amp;D &amp;amp;" << "&lt;img src=x onerror=y&gt;";
    // If the footer were replaced in a page that already held this caption, the caption would turn
    // into N. Inserted text must not be searched for placeholders.
    QTest::newRow("placeholder spelled in a caption") << "$u_m_footer$" << "N"
                                                      << "$u_m_footer$" << "N";
    // CRLF and a lone LF each become one <br>. The tag has to be added after escaping, or it would
    // be shown as text.
    QTest::newRow("line break") << "第一行\r\n第二行" << "甲\n乙" << "第一行<br>第二行" << "甲<br>乙";
}

void TestQrCodeRules::previewEscapes()
{
    QFETCH(QString, caption);
    QFETCH(QString, notice);
    QFETCH(QString, captionHtml);
    QFETCH(QString, noticeHtml);
    GridLayoutRow r = layoutRow("name", "名称", 1, true);
    // The default caption stays 名称, so the check below also proves that the page takes
    // m_colcaption.
    r.m_colcaption = caption;
    const QString page = QrPreviewPage(QrPageTemplate(), {r}, notice);
    QVERIFY2(page.contains(QStringLiteral("<tr><th>") + captionHtml + QStringLiteral("</th>")), qPrintable(page));
    QVERIFY2(page.contains(QStringLiteral("<p>") + noticeHtml + QStringLiteral("</p>")), qPrintable(page));
    QVERIFY(!page.contains(QStringLiteral("<script>")));
}

void TestQrCodeRules::saveBody()
{
    const QString grid = QStringLiteral("合同目录主项");
    MemTable rows;
    rows.setColumns({ColumnDef(QStringLiteral("stafflvcfgid"), FieldType::Int32),
                     ColumnDef(QStringLiteral("staffid"), FieldType::Int32),
                     ColumnDef(QStringLiteral("gridname"), FieldType::WideString, 100),
                     ColumnDef(QStringLiteral("s_truecolname"), FieldType::WideString, 100),
                     ColumnDef(QStringLiteral("s_bycolname"), FieldType::WideString, 100),
                     ColumnDef(QStringLiteral("m_colcaption"), FieldType::WideString, 100),
                     ColumnDef(QStringLiteral("m_colwidth"), FieldType::Int32),
                     ColumnDef(QStringLiteral("m_showflag"), FieldType::Boolean),
                     ColumnDef(QStringLiteral("d_coldisplayformat"), FieldType::WideString, 50)});
    auto add = [&rows](const QVariantList &values) {
        // append() makes the new record the current one, so recNo() addresses it until post().
        rows.append();
        for (int c = 0; c < values.size(); ++c)
            rows.setValue(rows.recNo(), c, values[c]);
        rows.post();
    };
    // For style 2 this row becomes NULL for the missing staffid, '2' in place of the stored "1",
    // O''Neil with its quote doubled, and 1 for true.
    add({5, QVariant(), grid, "tablecode", "1", "O'Neil 编号", 120, true, "0.00"});
    add({6, QVariant(), grid, "amt", QVariant(), "金额", QVariant(), false, QVariant()});
    TempAppDir app;
    // Supplies the account and operator ids of the request; the address is never contacted, as
    // only the body is built.
    TestSession session(QStringLiteral("http://127.0.0.1:1/"), 1, 7);
    const JsonRequest r = QrConfigRequest(grid, rows, 2);
    const QByteArray json = r.toJson();
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    const QStringList order = {"loginflag", "accountid", "opid", "gridname", "rowcnt", "fldname", "qrcodeflag",
                               "qrcodestyle", "insertdata0", "insertdata1"};
    int last = -1;
    for (const QString &k : order) {
        // The order is checked in the raw bytes, because a parsed QJsonObject no longer keeps it.
        // The quotes around the key stop it from matching inside a longer name.
        const int at = json.indexOf('"' + k.toLatin1() + '"');
        QVERIFY2(at > last, qPrintable(k));
        last = at;
    }
    // rowcnt and qrcodestyle must be JSON numbers, while qrcodeflag is the string "1".
    QVERIFY(o.value("rowcnt").isDouble());
    QCOMPARE(o.value("rowcnt").toInt(), 2);
    QCOMPARE(o.value("qrcodeflag").toString(), QStringLiteral("1"));
    QVERIFY(o.value("qrcodestyle").isDouble());
    QCOMPARE(o.value("qrcodestyle").toInt(), 2);
    // The list follows the table's columns but leaves out stafflvcfgid, so the values of each
    // insertdata row must skip it too.
    QCOMPARE(o.value("fldname").toString(),
             QStringLiteral("staffid,gridname,s_truecolname,s_bycolname,m_colcaption,m_colwidth,m_showflag,"
                            "d_coldisplayformat"));
    // no owner, the style in s_bycolname whatever the row held, quotes doubled
    QCOMPARE(o.value("insertdata0").toArray(),
             QJsonArray({"NULL,'合同目录主项','tablecode','2','O''Neil 编号',120,1,'0.00'"}));
    // a missing number is NULL, never an empty slot; a missing text is ''
    QCOMPARE(o.value("insertdata1").toArray(), QJsonArray({"NULL,'合同目录主项','amt','2','金额',NULL,0,''"}));
}

QTEST_MAIN(TestQrCodeRules)
#include "test_qrcode_rules.moc"
