// Reading and writing report templates: what a load reads, a save writes
// back, unknown content included; broken files give a located message.
#include "platform/report/report_template.h"

#include <QStringEncoder>
#include <QTest>

namespace {

// Holds what the round trip must carry: objects with unfamiliar names, a dotted attribute name, a
// dialog page, and text both in attributes and in elements. Line breaks are written as character
// references because an XML reader turns a literal CR LF or a lone CR into LF, and a literal line
// break inside an attribute into a space. UnknownElement and UnknownLines must stay the last two
// children of the root, since roundTripKeepsEverything finds them by position.
const char *kTemplate = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.0" ScriptLanguage="PascalScript" ScriptText.Text="procedure MasterData1OnBeforePrint(Sender: TfrxComponent);&#13;&#10;begin&#13;&#10;  DeleteFile('x');&#13;&#10;end;&#13;&#10;begin&#13;&#10;end." FutureOption="7">
  <Datasets>
    <item DataSet="frxDBDataset1" DataSetName="frxDBDataset1"/>
  </Datasets>
  <Variables>
    <item Name="Company" Value="'演示'"/>
  </Variables>
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297">
    <TfrxMasterData Name="MasterData1" Top="20" Height="22" DataSet="frxDBDataset1" OnBeforePrint="MasterData1OnBeforePrint">
      <TfrxMemoView Name="Memo1" Left="0" Top="0" Width="100" Height="20" Text="a&#13;&#10;&quot;b&quot; &amp; &lt;c&gt;"/>
      <TfrxGaugeView Name="Gauge1" Mystery.Prop="1,2" Left="3"/>
    </TfrxMasterData>
  </TfrxReportPage>
  <TfrxDialogPage Name="Dialog1">
    <TfrxButtonControl Name="Button1" Caption="确定"/>
  </TfrxDialogPage>
  <UnknownElement Something="x">text inside</UnknownElement>
  <UnknownLines>one&#13;&#10;two&#13;three</UnknownLines>
</TfrxReport>
)";

} // namespace

// Qt Test runs the private slots in declaration order. A slot whose name ends in _data runs first
// and fills a table, then the slot of the same name without the suffix runs once for each row. The
// column names and types given to addColumn must match the QFETCH lines. Each test builds its own
// ReportTemplate, so no tree passes from one slot to the next.
class TestReportTemplate : public QObject {
    Q_OBJECT
private slots:
    void roundTripKeepsEverything();
    void editAndSave();
    void brokenFiles_data();
    void brokenFiles();
    void scriptDetected();
    void encodings_data();
    void encodings();
    void badBytePosition();
    void badBytePositionDeclared_data();
    void badBytePositionDeclared();
    void unreadableSaysWhatWasTried_data();
    void unreadableSaysWhatWasTried();
};

// Loads, saves, loads again and saves again. Comparing the trees shows that nothing was lost on
// the way, and comparing the two byte arrays shows that writing is stable. The separate checks in
// between name the part that broke, which a bare tree comparison would not.
void TestReportTemplate::roundTripKeepsEverything()
{
    ReportTemplate t;
    QString err;
    QVERIFY2(t.loadFromData(kTemplate, &err), qPrintable(err));
    const ReportNode *memo = t.root().findByName(u"Memo1");
    QVERIFY(memo);
    // The references are decoded on load, so the tree holds real CR, LF, quotes and angle
    // brackets. Saving has to escape them again.
    QCOMPARE(memo->attr(u"Text"), QStringLiteral("a\r\n\"b\" & <c>"));

    const QByteArray saved = t.saveToData();
    ReportTemplate again;
    QVERIFY2(again.loadFromData(saved, &err), qPrintable(err));
    QVERIFY(again.root() == t.root());
    // Unknown objects, attributes, pages and elements survive in order.
    const ReportNode *gauge = again.root().findByName(u"Gauge1");
    QVERIFY(gauge);
    // Name comes first in the source, so finding it at the front shows that attributes keep file
    // order and are not sorted: by name, Left would come before it.
    QCOMPARE(gauge->attrs.front().first, QStringLiteral("Name"));
    QCOMPARE(gauge->attr(u"Mystery.Prop"), QStringLiteral("1,2"));
    QCOMPARE(again.root().attr(u"FutureOption"), QStringLiteral("7"));
    QVERIFY(again.root().findByName(u"Button1"));
    QCOMPARE(again.root().children.back().tag, QStringLiteral("UnknownLines"));
    QCOMPARE(again.root().children.back().text, QStringLiteral("one\r\ntwo\rthree"));   // CRs kept (found by fuzzing)
    // The second child from the end, which checks sibling order as well as content.
    const ReportNode &unknown = again.root().children[again.root().children.size() - 2];
    QCOMPARE(unknown.tag, QStringLiteral("UnknownElement"));
    QCOMPARE(unknown.text, QStringLiteral("text inside"));
    // The line break stays a character reference, not a raw newline that a
    // reader would fold into a space.
    QVERIFY(saved.contains("&#13;&#10;"));
    // A second save is byte for byte the first.
    QCOMPARE(again.saveToData(), saved);
}

// Changes one attribute that exists and adds one that does not, then goes through a file on disk,
// where the other tests stay in memory. Both edits are made on the node inside the template's own
// tree, so saveToFile sees them without a further step.
void TestReportTemplate::editAndSave()
{
    ReportTemplate t;
    QVERIFY(t.loadFromData(kTemplate));
    ReportNode *memo = t.root().findByName(u"Memo1");
    memo->setAttr(QStringLiteral("Left"), QStringLiteral("40"));
    memo->setAttr(QStringLiteral("HAlign"), QStringLiteral("haCenter"));
    const QString path = QDir::temp().filePath(QStringLiteral("report_template_edit.fr3"));
    QString err;
    QVERIFY2(t.saveToFile(path, &err), qPrintable(err));
    ReportTemplate back;
    QVERIFY(back.loadFromFile(path, &err));
    // num reads the attribute text "40" as a number. In Memo1 the order is Name, Left, Top and so
    // on, which makes Left index 1 in the check that follows.
    QCOMPARE(back.root().findByName(u"Memo1")->num(u"Left"), 40.0);
    // Left keeps its place among the attributes; the new one goes last.
    QCOMPARE(back.root().findByName(u"Memo1")->attrs[1].first, QStringLiteral("Left"));
    QCOMPARE(back.root().findByName(u"Memo1")->attrs.back().first, QStringLiteral("HAlign"));
    QFile::remove(path);
}

// Rows with readable set to true are malformed XML that must still load, with the repair reported
// by wasMended. The others must fail, and errorPart is the piece of the message to look for; a row
// that leaves it empty asks only for some message.
void TestReportTemplate::brokenFiles_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("errorPart");
    QTest::newRow("control character") << QByteArray("<TfrxReport>\n<TfrxReportPage Name=\"P\x01\"/>\n</TfrxReport>") << true << QString();
    QTest::newRow("bare ampersand") << QByteArray("<TfrxReport Name=\"A & B\"><x/></TfrxReport>") << true << QString();
    QTest::newRow("unclosed element") << QByteArray("<TfrxReport>\n  <TfrxReportPage>\n</TfrxReport>") << false << QStringLiteral("第 3 行");
    QTest::newRow("not xml") << QByteArray("PK\x03\x04 binary") << false << QStringLiteral("第 1 行");
    QTest::newRow("empty") << QByteArray() << false << QString();
    // None of the 5000 elements is closed, so the data is broken at its end too. Expecting the
    // nesting message means the depth limit has to stop the load before the end of the data is
    // reached.
    QTest::newRow("nested too deeply") << QByteArray("<TfrxReport>").append(QByteArray("<a>").repeated(5000)) << false
                                       << QStringLiteral("嵌套层次过深");
}

void TestReportTemplate::brokenFiles()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, readable);
    QFETCH(QString, errorPart);
    ReportTemplate t;
    QString err;
    // A failed load must return false, leave the template empty and fill the message; a mended one
    // returns true and leaves its mark in wasMended.
    QCOMPARE(t.loadFromData(data, &err), readable);
    if (readable) {
        QVERIFY(t.wasMended());
    } else {
        QVERIFY(t.isEmpty());
        QVERIFY(!err.isEmpty());
        QVERIFY2(err.contains(errorPart), qPrintable(err));
    }
}

void TestReportTemplate::scriptDetected()
{
    ReportTemplate t;
    QVERIFY(t.loadFromData(kTemplate));
    QVERIFY(t.hasScript());
    // A begin and end with only line breaks between them does not count as a script. Loading into
    // the same object also shows that the result of the first load, which had a script, does not
    // linger.
    QVERIFY(t.loadFromData(R"(<TfrxReport ScriptText.Text="begin&#13;&#10;&#13;&#10;end."/>)"));
    QVERIFY(!t.hasScript());
}

namespace {

// Turns text into the bytes a file in that encoding would hold. The name is independent of what
// the text declares, which lets a row pair a false declaration with its content. GB18030 is not
// among the encodings built into Qt's converters, so it needs a Qt with ICU support.
QByteArray inEncoding(const char *encoding, const QString &text)
{
    QStringEncoder e(encoding);
    return e.encode(text);
}

// A one-page template whose page is named `name`, declared as `declared`.
QString namedPage(const QString &declared, const QString &name)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n<TfrxReport>\n<TfrxReportPage Name=\"%2\"/>\n</TfrxReport>\n")
        .arg(declared, name);
}

} // namespace

// What a template declares and what it holds may differ; whatever was read,
// a save writes it so that the next load reads the same tree.
void TestReportTemplate::encodings_data()
{
    // The encoding column is the name as a save declares it: "gb2312" and "utf-7" keep the
    // spelling of the file, while a declared "utf-8" comes back as "UTF-8". The noted column is
    // true where the content turned out to be GB18030 although the file declared UTF-8 or nothing.
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("pageName");
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<bool>("noted");
    QTest::newRow("utf-8") << namedPage("utf-8", "合同").toUtf8() << QStringLiteral("合同") << QByteArray("UTF-8") << false;
    QTest::newRow("utf-8 with a mark, no declaration")
        << QByteArray("\xEF\xBB\xBF<TfrxReport><TfrxReportPage Name=\"") + QStringLiteral("合同").toUtf8() + "\"/></TfrxReport>"
        << QStringLiteral("合同") << QByteArray("UTF-8") << false;
    QTest::newRow("gb18030 saved as utf-8") << inEncoding("GB18030", namedPage("utf-8", "合同付款单"))
                                            << QStringLiteral("合同付款单") << QByteArray("GB18030") << true;
    QTest::newRow("gb18030 without declaration")
        << inEncoding("GB18030", QStringLiteral("<TfrxReport><TfrxReportPage Name=\"收款\"/></TfrxReport>"))
        << QStringLiteral("收款") << QByteArray("GB18030") << true;
    // The bytes come from the GB18030 encoder, which gives these two characters the same bytes as
    // GB2312, so the declaration is true and no note is expected.
    QTest::newRow("declared gb2312") << inEncoding("GB18030", namedPage("gb2312", "合同")) << QStringLiteral("合同")
                                     << QByteArray("gb2312") << false;
    // "+ADw-" is "<" in UTF-7: the markup itself may be encoded
    QTest::newRow("utf-7") << QByteArray("<?xml version=\"1.0\" encoding=\"utf-7\"?>\n<TfrxReport><TfrxReportPage Name=\"+VAhUDA-\"/>"
                                         "+ADw-UnknownElement+AD4-a+ACY-amp;b+ADw-/UnknownElement+AD4-</TfrxReport>")
                           << QStringLiteral("合同") << QByteArray("utf-7") << false;
    QTest::newRow("latin-1") << inEncoding("ISO-8859-1", namedPage("ISO-8859-1", "Caf\u00e9")) << QStringLiteral("Caf\u00e9")
                             << QByteArray("ISO-8859-1") << false;
}

void TestReportTemplate::encodings()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, pageName);
    QFETCH(QByteArray, encoding);
    QFETCH(bool, noted);
    ReportTemplate t;
    QString err;
    QVERIFY2(t.loadFromData(data, &err), qPrintable(err));
    QCOMPARE(t.pages().size(), size_t(1));
    QCOMPARE(t.pages().front()->name(), pageName);
    QCOMPARE(t.encoding(), encoding);
    QCOMPARE(!t.encodingNote().isEmpty(), noted);

    // The save must declare the encoding really used. That is why the second load has no note even
    // for rows whose first load had one: the declaration and the content now agree.
    const QByteArray saved = t.saveToData();
    QVERIFY2(saved.contains(QByteArray("encoding=\"") + encoding + '"'), saved.left(60).constData());
    ReportTemplate again;
    QVERIFY2(again.loadFromData(saved, &err), qPrintable(err));
    QVERIFY(again.root() == t.root());
    QCOMPARE(again.encoding(), encoding);
    QVERIFY(again.encodingNote().isEmpty());
    QCOMPARE(again.saveToData(), saved);

    // text the encoding cannot hold is saved as UTF-8, declared so
    t.pages().front()->setAttr(QStringLiteral("Name"), QStringLiteral("合同\U0001F600"));
    const QByteArray wide = t.saveToData();
    QVERIFY2(again.loadFromData(wide, &err), qPrintable(err));
    QVERIFY(again.root() == t.root());
}

// A byte neither the declared encoding nor GB18030 reads is reported where it is.
void TestReportTemplate::badBytePosition()
{
    QByteArray data = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport>\n";
    for (int line = 3; line <= 11; ++line)
        data += "<x/>\n";
    const QByteArray start = "<TfrxReportPage Name=\"" + QStringLiteral("合").toUtf8();
    // The start is 23 characters, 22 of ASCII and one Chinese, so 208 letters fill the line up to
    // column 231 and the bad byte is at 232. Counted in bytes it would be 234, as the Chinese
    // character takes three.
    data += start + QByteArray(231 - 23, 'a') + "\xFF\"/>\n</TfrxReport>\n";
    ReportTemplate t;
    QString err;
    QVERIFY(!t.loadFromData(data, &err));
    QVERIFY2(err.startsWith(QStringLiteral("第 12 行第 232 列")), qPrintable(err));
    QVERIFY(t.isEmpty());
}

// The same for an encoding other than UTF-8: the first byte it refuses, its
// column counted in characters of that encoding.
void TestReportTemplate::badBytePositionDeclared_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("position");
    // The declaration is 38 characters long, so a bad byte right after it is at column 39. In the
    // next row, 18 characters of markup and 200 letters put it at 219.
    const QByteArray utf7 = "<?xml version=\"1.0\" encoding=\"utf-7\"?>";
    QTest::newRow("line 1") << utf7 + "\xFF\n<TfrxReport/>\n" << QStringLiteral("第 1 行第 39 列");
    QTest::newRow("line 2, column 219") << utf7 + "\n<TfrxReport Name=\"" + QByteArray(200, 'a') + "\xFF\"/>\n"
                                        << QStringLiteral("第 2 行第 219 列");
    // "+VAhUDA-" is two characters (合同), "+ADw-" one ("<")
    QTest::newRow("after multi-byte characters") << utf7 + "\n+ADw-TfrxReport Name=\"+VAhUDA-x\xFF\"/>\n"
                                                 << QStringLiteral("第 2 行第 22 列");
    QTest::newRow("ascii, line 3") << QByteArray("<?xml version=\"1.0\" encoding=\"us-ascii\"?>\n<TfrxReport>\n  ab\xFF\n")
                                   << QStringLiteral("第 3 行第 5 列");
}

void TestReportTemplate::badBytePositionDeclared()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, position);
    ReportTemplate t;
    QString err;
    QVERIFY(!t.loadFromData(data, &err));
    // The colon belongs to the comparison: without it, an expected column 21 would also match a
    // reported 219.
    QVERIFY2(err.startsWith(position + QStringLiteral("：")), qPrintable(err));
    QVERIFY(t.isEmpty());
}

// The message of a template that cannot be read names the encodings tried:
// a byte-order mark is taken at its word (of the marks only UTF-8's can meet a
// byte it cannot read), GB18030 is tried only without one and only when it was
// not the declared encoding.
void TestReportTemplate::unreadableSaysWhatWasTried_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("error");
    // This ending is added only where GB18030 was tried as a second choice. The position in front
    // of it still comes from the first encoding.
    const QString gbToo = QStringLiteral("，按 GB18030 也无法读取");
    auto marked = [](const char *name) {
        return QStringLiteral("（文件开头的字节顺序标记标明为 %1 编码）").arg(QLatin1String(name));
    };
    // The opening tag has 12 characters, so the bad byte is at column 13. The mark itself is not
    // counted as a column.
    QTest::newRow("utf-8 mark") << QByteArray("\xEF\xBB\xBF<TfrxReport>\xFF</TfrxReport>")
                                << QStringLiteral("第 1 行第 13 列：文件中有 UTF-8 编码无法识别的字节") + marked("UTF-8");
    QTest::newRow("declared utf-8, no mark")
        << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport>\xFF</TfrxReport>")
        << QStringLiteral("第 2 行第 13 列：文件中有 utf-8 编码无法识别的字节") + gbToo;
    QTest::newRow("no declaration, no mark") << QByteArray("<TfrxReport>\xFF</TfrxReport>")
                                             << QStringLiteral("第 1 行第 13 列：文件中有 UTF-8 编码无法识别的字节") + gbToo;
    QTest::newRow("declared gb18030") << QByteArray("<?xml version=\"1.0\" encoding=\"GB18030\"?>\n<TfrxReport>\xFF</TfrxReport>")
                                      << QStringLiteral("第 2 行第 13 列：文件中有 GB18030 编码无法识别的字节");
}

void TestReportTemplate::unreadableSaysWhatWasTried()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, error);
    ReportTemplate t;
    QString err;
    QVERIFY(!t.loadFromData(data, &err));
    // Compares the whole message, not a part, so an ending that should be absent fails the test as
    // well. The encoding is named as the file spells it, "utf-8" in one row and "UTF-8" where
    // nothing was declared.
    QCOMPARE(err, error);
    QVERIFY(t.isEmpty());
}

// Supplies main with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestReportTemplate)
#include "test_report_template.moc"
