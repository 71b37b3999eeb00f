// Reading and writing report templates: what a load reads, a save writes
// back, unknown content included; broken files give a located message.
#include "platform/report/report_template.h"

#include <QTest>

namespace {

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

class TestReportTemplate : public QObject {
    Q_OBJECT
private slots:
    void roundTripKeepsEverything();
    void editAndSave();
    void brokenFiles_data();
    void brokenFiles();
    void scriptDetected();
};

void TestReportTemplate::roundTripKeepsEverything()
{
    ReportTemplate t;
    QString err;
    QVERIFY2(t.loadFromData(kTemplate, &err), qPrintable(err));
    const ReportNode *memo = t.root().findByName(u"Memo1");
    QVERIFY(memo);
    QCOMPARE(memo->attr(u"Text"), QStringLiteral("a\r\n\"b\" & <c>"));

    const QByteArray saved = t.saveToData();
    ReportTemplate again;
    QVERIFY2(again.loadFromData(saved, &err), qPrintable(err));
    QVERIFY(again.root() == t.root());
    // Unknown objects, attributes, pages and elements survive in order.
    const ReportNode *gauge = again.root().findByName(u"Gauge1");
    QVERIFY(gauge);
    QCOMPARE(gauge->attrs.front().first, QStringLiteral("Name"));
    QCOMPARE(gauge->attr(u"Mystery.Prop"), QStringLiteral("1,2"));
    QCOMPARE(again.root().attr(u"FutureOption"), QStringLiteral("7"));
    QVERIFY(again.root().findByName(u"Button1"));
    QCOMPARE(again.root().children.back().tag, QStringLiteral("UnknownLines"));
    QCOMPARE(again.root().children.back().text, QStringLiteral("one\r\ntwo\rthree"));   // CRs kept (found by fuzzing)
    const ReportNode &unknown = again.root().children[again.root().children.size() - 2];
    QCOMPARE(unknown.tag, QStringLiteral("UnknownElement"));
    QCOMPARE(unknown.text, QStringLiteral("text inside"));
    // The line break stays a character reference, not a raw newline that a
    // reader would fold into a space.
    QVERIFY(saved.contains("&#13;&#10;"));
    // A second save is byte for byte the first.
    QCOMPARE(again.saveToData(), saved);
}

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
    QCOMPARE(back.root().findByName(u"Memo1")->num(u"Left"), 40.0);
    // Left keeps its place among the attributes; the new one goes last.
    QCOMPARE(back.root().findByName(u"Memo1")->attrs[1].first, QStringLiteral("Left"));
    QCOMPARE(back.root().findByName(u"Memo1")->attrs.back().first, QStringLiteral("HAlign"));
    QFile::remove(path);
}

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
    QVERIFY(t.loadFromData(R"(<TfrxReport ScriptText.Text="begin&#13;&#10;&#13;&#10;end."/>)"));
    QVERIFY(!t.hasScript());
}

QTEST_GUILESS_MAIN(TestReportTemplate)
#include "test_report_template.moc"
