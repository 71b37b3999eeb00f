// The column configuration dialog against the scripted server: the exact
// bodies of "XT_ColCfg/" and "XT_ColCopy/", the fixed-column check boxes,
// save, restore and copy with their failures, the checks of width and
// order, and the right test of OpenGridColumnConfig.
#include "listtools_fixture.h"

#include "core/grid_layout.h"
#include "core/right_codes.h"
#include "listtools/editor_hooks.h"
#include "listtools/grid_column_config.h"
#include "platform/grid/data_grid.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

// Each dialog test builds its own ListToolsFixture, scripts replies on the fixture's server under
// these request names, acts on the dialog and then reads back the recorded requests, the captured
// messages and the dialog's table. A reply must be scripted before the click that sends its
// request, and the answer to a question before the click that asks it. OpenDialog does the common
// opening, and waitIdle keeps a running request from overlapping with the checks behind it. The
// body tests call the request builders directly and send nothing, and the renumbering test checks
// a plain function.
const QString kPack = QStringLiteral("AA_GetPackData/");
const QString kColCfg = QStringLiteral("XT_ColCfg/");
const QString kColCopy = QStringLiteral("XT_ColCopy/");
const QString kDelete = QStringLiteral("AA_Delete1/");

// The order number also makes the row id unique, so order 3 gives id 43. The four captions start
// out equal, which lets a test change m_colcaption alone and find that change in the body. Fields
// not set here keep the defaults of GridLayoutRow, and saveBody pins those too, such as the 2 of
// d_decimalplaces.
GridLayoutRow layoutRow(const QString &grid, const QString &field, const QString &caption, int width, int no, bool shown)
{
    GridLayoutRow r;
    r.stafflvcfgid = 40 + no;
    r.staffid = 7;
    r.gridname = grid;
    r.s_truecolname = field;
    r.d_colcaption = caption;
    r.m_colcaption = caption;
    r.b_colcaption = caption;
    r.e_colcaption = caption;
    r.m_colwidth = width;
    r.m_colno = no;
    r.m_showflag = shown ? 1 : 0;
    r.d_readonly = 1;
    r.d_totalfooterkind = 4;
    r.d_groupfooterkind = 4;
    return r;
}

// The rows stand in the sequence the dialog asks the server for: shown ones by their order, then
// the hidden one. Tests address them by index, so a change of sequence or count here breaks them;
// index 2 is the hidden 备注, for example.
MemTable operatorRows(const QString &grid)
{
    return GridLayoutTable({layoutRow(grid, QStringLiteral("tablecode"), QStringLiteral("合同编号"), 120, 1, true),
                            layoutRow(grid, QStringLiteral("name"), QStringLiteral("合同名称"), 200, 2, true),
                            layoutRow(grid, QStringLiteral("remark"), QStringLiteral("备注"), 90, 3, false)});
}

// Runs the event loop until the dialog is neither busy nor disabled, which is what lets the reply
// arrive at all. After ten seconds it gives back false instead of failing, so a test has to wrap
// it in QVERIFY.
bool waitIdle(TFrm_Clt_GridCfg &dlg)
{
    return QTest::qWaitFor([&] { return !dlg.isBusy() && dlg.isEnabled(); }, 10000);
}

// A dialog shown for the grid with the operator's rows from the server.
struct OpenDialog {
    TFrm_Clt_GridCfg dlg;
    bool opened = false; // the operator's rows arrived in time
    // Reply and GridName are set before show(), because showing the dialog starts the load. The
    // rows are answered with replyAlways since a successful save or restore asks for them again. A
    // QVERIFY in here would only leave the constructor and let the test go on, so the outcome is
    // kept in opened for the test to check.
    explicit OpenDialog(ListToolsFixture &fx, const QString &grid)
    {
        fx.server.replyAlways(kPack, FakeReply::json({{QStringLiteral("msg"), QString()},
                                                      {QStringLiteral("datacontent"),
                                                       FakeServer::dataContent(operatorRows(grid))}}));
        dlg.GridName = grid;
        dlg.show();
        opened = QTest::qWaitFor([&] { return dlg.FDM_Master1().isOpen(); }, 10000);
        waitIdle(dlg);
    }
};

// The selector outlives the test that installs it, and the one in copy() holds references to local
// variables. Clearing it in a destructor also covers a failed check, which returns from the test
// early.
struct SelectorGuard {
    ~SelectorGuard() { SetStaffSelector(nullptr); }
};

} // namespace

// A slot ending in _data feeds the rows for the test of the same name, which reads them with
// QFETCH. Both names must be changed together, or the test runs without its rows.
class TestGridColumnConfig : public QObject {
    Q_OBJECT
private slots:
    void saveBody();
    void qrContentBody();
    void copyBody();
    void loadShowsKindAndFixedColumns_data();
    void loadShowsKindAndFixedColumns();
    void save();
    void orderRenumbered_data();
    void orderRenumbered();
    void saveFailures_data();
    void saveFailures();
    void widthAndOrderChecked_data();
    void widthAndOrderChecked();
    void editingInTheGrid();
    void restore();
    void copy();
    void openerTestsTheRight();
};

// Checks the save request as it goes out. The sequence of the keys is tested on the raw bytes,
// because a parsed QJsonObject keeps its keys sorted and would hide a wrong sequence.
void TestGridColumnConfig::saveBody()
{
    ListToolsFixture fx;
    MemTable rows = operatorRows(QStringLiteral("合同目录主项"));
    // One special case per row: a quote in the first, a set flag in the second, a missing value in
    // the third. Each can then be checked in its own insertdata entry.
    rows.setValue(0, rows.findColumn(u"m_colcaption"), QStringLiteral("O'Neil"));
    rows.setValue(1, rows.findColumn(u"m_colfixleft"), true);
    rows.setValue(2, rows.findColumn(u"d_coldisplayformat"), QVariant());
    const JsonRequest r = ColCfgRequest(QStringLiteral("合同目录主项"), rows);
    const QJsonObject o = QJsonDocument::fromJson(r.toJson()).object();
    const QByteArray json = r.toJson();
    const QStringList order = {"loginflag", "accountid", "opid", "gridname", "rowcnt", "fldname", "qrcodeflag",
                               "qrcodestyle", "insertdata0", "insertdata1", "insertdata2"};
    int last = -1;
    for (const QString &k : order) {
        // A key that is absent gives -1, which is not above last either, so the same check catches
        // both a missing and a misplaced key.
        const int at = json.indexOf('"' + k.toLatin1() + '"');
        QVERIFY2(at > last, qPrintable(k));
        last = at;
    }
    QCOMPARE(o.value("rowcnt").toInt(), 3);
    QCOMPARE(o.value("qrcodeflag").toString(), QStringLiteral("0"));
    QCOMPARE(o.value("qrcodestyle").toString(), QStringLiteral("0"));
    // These 24 names fix the position of each value in the insertdata strings. A field added or
    // moved here needs the same change in the expected row below.
    QCOMPARE(o.value("fldname").toString(),
             QStringLiteral("staffid,gridname,s_truecolname,s_bycolname,d_colcaption,m_colcaption,m_colwidth,m_colno,"
                            "m_showflag,m_colfixleft,m_colfixright,d_colproperties,d_readonly,d_decimalplaces,"
                            "d_coldisplayformat,d_popupcontrolflag,d_footer,d_totalfooterkind,d_totalfooterposition,"
                            "d_groupfooter,d_groupfooterkind,d_groupfooterposition,b_colcaption,e_colcaption"));
    // quotes doubled, flags 1/0, numbers plain, a missing value NULL (never an empty slot)
    QCOMPARE(o.value("insertdata0").toArray(),
             QJsonArray({"7,'合同目录主项','tablecode','','合同编号','O''Neil',120,1,1,0,0,0,1,2,'',0,0,4,0,0,4,0,'合同编号','合同编号'"}));
    // section() counts from 0, so 8 to 10 are m_showflag, m_colfixleft and m_colfixright: shown,
    // fixed left, not fixed right. This works because no value of the row contains a comma.
    QCOMPARE(o.value("insertdata1").toArray().at(0).toString().section(',', 8, 10), QStringLiteral("1,1,0"));
    // The run is d_readonly 1, d_decimalplaces 2, the removed d_coldisplayformat and
    // d_popupcontrolflag 0. An empty text would be written as '' instead, as the first row shows.
    QVERIFY(o.value("insertdata2").toArray().at(0).toString().contains(",1,2,NULL,0,"));
    QVERIFY(!o.value("insertdata2").toArray().at(0).toString().contains(",,"));
}

// The third argument turns the request into a QR one: the flag becomes 1 and the style carries the
// 3. The staffid 7 of the rows gives way to NULL, so the saved text names no operator.
void TestGridColumnConfig::qrContentBody()
{
    ListToolsFixture fx;
    const JsonRequest r = ColCfgRequest(QStringLiteral("合同目录主项"), operatorRows(QStringLiteral("合同目录主项")), 3);
    const QJsonObject o = QJsonDocument::fromJson(r.toJson()).object();
    QCOMPARE(o.value("qrcodeflag").toString(), QStringLiteral("1"));
    QCOMPARE(o.value("qrcodestyle").toString(), QStringLiteral("3"));
    QVERIFY(o.value("insertdata0").toArray().at(0).toString().startsWith("NULL,'合同目录主项','tablecode',"));
}

// Comparing all bytes pins the key sequence, the escaped grid name and the types: souid is a
// number, while the target ids are strings in arrays of their own. rowcnt counts the targets, here
// 2. The fixture is needed although nothing is sent, as accountid and opid come from the session
// and not from the arguments.
void TestGridColumnConfig::copyBody()
{
    ListToolsFixture fx;
    const JsonRequest r = ColCopyRequest(QStringLiteral("产品目录主项"), 2, {QStringLiteral("3"), QStringLiteral("5")});
    QCOMPARE(r.toJson(), QByteArray(R"({"loginflag":"0","accountid":1,"opid":7,"gridname":"\u4EA7\u54C1\u76EE\u5F55\u4E3B\u9879",)"
                                    R"("souid":2,"rowcnt":2,"insertdata0":["3"],"insertdata1":["5"]})"));
}

// The rows differ between the cases in nothing but their gridname, so it is the name of the grid
// that decides whether the fixed-column check boxes are offered.
void TestGridColumnConfig::loadShowsKindAndFixedColumns_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<bool>("fixed");
    QTest::newRow("contract list") << "合同目录主项" << true;
    QTest::newRow("receipt statistics") << "收款单统计1" << true;
    QTest::newRow("product list") << "产品目录主项" << false;
}

void TestGridColumnConfig::loadShowsKindAndFixedColumns()
{
    QFETCH(QString, grid);
    QFETCH(bool, fixed);
    ListToolsFixture fx;
    OpenDialog o(fx, grid);
    QVERIFY(o.opened);
    QCOMPARE(o.dlg.windowTitle(), QStringLiteral("表格列配置(当前：自定义配置)"));
    QCOMPARE(o.dlg.ConfigKind, GridCfgCustomText);
    QCOMPARE(o.dlg.FDM_Master1().recordCount(), 3);
    // all rows, shown first, for this operator and grid
    const FakeRequest r = fx.server.requests(kPack).first();
    QCOMPARE(r.text("tablename"), QStringLiteral("aa_stafflvcfg"));
    QCOMPARE(r.text("condition"), QStringLiteral("staffid=7 and gridname='%1'").arg(grid));
    QCOMPARE(r.text("sort"), QStringLiteral("m_showflag desc,m_colno asc"));
    DataGrid *g = o.dlg.cxGDBTV_M();
    QCOMPARE(g->column(g->columnOfField(u"m_colfixleft")).visible, fixed);
    QCOMPARE(g->column(g->columnOfField(u"m_colfixright")).visible, fixed);
    QVERIFY(g->column(g->columnOfField(u"d_colcaption")).readOnly);
    QCOMPARE(g->column(g->columnOfField(u"m_colcaption")).caption, QStringLiteral("自定义列名"));

    // hidden or not, the fixed flags go out with every save
    fx.server.reply(kColCfg, {{QStringLiteral("msg"), QString()}});
    o.dlg.BitBtn1()->click();
    // Three requests: the first load, the save, and the load that follows a successful save.
    QTRY_COMPARE(fx.server.requestCount(), 3);
    QVERIFY(waitIdle(o.dlg));
    QVERIFY(fx.server.requests(kColCfg).first().text("fldname").contains("m_colfixleft,m_colfixright"));
}

// Saves twice in one dialog. The first save checks the edited values and the reload, the second
// the renumbering of the orders.
void TestGridColumnConfig::save()
{
    ListToolsFixture fx;
    OpenDialog o(fx, QStringLiteral("合同目录主项"));
    QVERIFY(o.opened);
    MemTable &rows = o.dlg.FDM_Master1();
    rows.setValue(0, rows.findColumn(u"m_colcaption"), QStringLiteral("编号"));
    rows.setValue(0, rows.findColumn(u"m_colwidth"), 150);
    fx.server.reply(kColCfg, {{QStringLiteral("msg"), QString()}});
    o.dlg.BitBtn1()->click();
    QTRY_COMPARE(fx.messages.infoTexts(), QStringList{QStringLiteral("保存成功！")});
    QVERIFY(waitIdle(o.dlg));
    // The opener goes by this value to decide whether its grid must be rebuilt, so it may turn 1
    // only after something could have changed on the server.
    QCOMPARE(o.dlg.GridCfgChanged, 1);
    const QString line = fx.server.requests(kColCfg).first().json().value("insertdata0").toArray().at(0).toString();
    QVERIFY2(line.startsWith("7,'合同目录主项','tablecode','','合同编号','编号',150,1,1,"), qPrintable(line));

    // loaded again: what the server holds is shown
    QCOMPARE(fx.server.requests(kPack).size(), 2);
    QCOMPARE(o.dlg.windowTitle(), QStringLiteral("表格列配置(当前：自定义配置)"));

    // The first column moved behind the others: the save sends 3, 1, 2.
    fx.server.clearRequests();
    QVERIFY(waitIdle(o.dlg));
    // The reload brought back the scripted rows with the orders 1, 2, 3. With 9 in the first row
    // they are 9, 2, 3, which renumbers to 3, 1, 2. The reference taken above still names the
    // dialog's table after the reload.
    rows.setValue(0, rows.findColumn(u"m_colno"), 9);
    fx.server.reply(kColCfg, {{QStringLiteral("msg"), QString()}});
    o.dlg.BitBtn1()->click();
    QTRY_COMPARE(fx.server.requests(kColCfg).size(), 1);
    // the second save's message too, or the next case would catch it
    QTRY_COMPARE(fx.messages.infoTexts(), (QStringList{QStringLiteral("保存成功！"), QStringLiteral("保存成功！")}));
    QVERIFY(waitIdle(o.dlg));
    const QJsonObject body = fx.server.requests(kColCfg).first().json();
    QStringList sent;
    for (int r = 0; r < 3; ++r) {
        const QString sentRow = body.value(QStringLiteral("insertdata%1").arg(r)).toArray().at(0).toString();
        // Counted from 0, value 2 is s_truecolname and value 7 is m_colno. The name keeps its SQL
        // quotes, which is why the expected texts have them too.
        sent << sentRow.section(u',', 2, 2) + u'=' + sentRow.section(u',', 7, 7); // field name = 自定义顺序
    }
    QCOMPARE(sent, (QStringList{"'tablecode'=3", "'name'=1", "'remark'=2"}));
}

void TestGridColumnConfig::orderRenumbered_data()
{
    QTest::addColumn<QList<qint64>>("orders");
    QTest::addColumn<QList<int>>("numbers");
    QTest::newRow("already 1..n") << QList<qint64>{1, 2, 3} << QList<int>{1, 2, 3};
    // 99 is the largest and becomes 5, and the old 4 and 5 close the gap as 3 and 4.
    QTest::newRow("third moved to the end") << QList<qint64>{1, 2, 99, 4, 5} << QList<int>{1, 2, 5, 3, 4};
    // Sorted, the orders are -3, 10, 20, 40. So 10 becomes 2, -3 becomes 1, 40 becomes 4 and 20
    // becomes 3.
    QTest::newRow("gaps and negatives") << QList<qint64>{10, -3, 40, 20} << QList<int>{2, 1, 4, 3};
    // The two ones, at index 1 and 3, take 1 and 2 in that sequence; the two twos, at index 0 and
    // 2, take 3 and 4.
    QTest::newRow("ties keep their row order") << QList<qint64>{2, 1, 2, 1} << QList<int>{3, 1, 4, 2};
    QTest::newRow("all zero") << QList<qint64>{0, 0, 0} << QList<int>{1, 2, 3};
    QTest::newRow("empty") << QList<qint64>{} << QList<int>{};
}

// The result is in the sequence of the input, not sorted: entry i is the new number of row i. The
// numbers run from 1 without gaps, and an empty input gives an empty result.
void TestGridColumnConfig::orderRenumbered()
{
    QFETCH(QList<qint64>, orders);
    QFETCH(QList<int>, numbers);
    QCOMPARE(RenumberedColumnOrder(orders), numbers);
}

// A text in msg is shown as the server sent it. An error page and an answer lacking msg both lead
// to the dialog's own text, so a missing msg must not be taken for the empty one that means
// success.
void TestGridColumnConfig::saveFailures_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("message");
    QTest::newRow("server message") << FakeReply::json({{QStringLiteral("msg"), QStringLiteral("列配置中没有列 x")}})
                                    << "列配置中没有列 x";
    QTest::newRow("no answer") << FakeReply::html500() << "保存失败！";
    QTest::newRow("answer without msg") << FakeReply::json({{QStringLiteral("datacount"), 1}}) << "保存失败！";
}

void TestGridColumnConfig::saveFailures()
{
    QFETCH(FakeReply, reply);
    QFETCH(QString, message);
    ListToolsFixture fx;
    OpenDialog o(fx, QStringLiteral("产品目录主项"));
    QVERIFY(o.opened);
    // Edited before the failing save, so that the end of the test can tell whether the edit
    // survived.
    o.dlg.FDM_Master1().setValue(1, o.dlg.FDM_Master1().findColumn(u"m_colcaption"), QStringLiteral("改过"));
    fx.server.reply(kColCfg, reply);
    o.dlg.BitBtn1()->click();
    // Waits for whatever message comes first instead of the expected one. A wrong text then fails
    // at once and is printed, without running into the timeout.
    QTRY_VERIFY(!fx.messages.infoTexts().isEmpty());
    QVERIFY(waitIdle(o.dlg));
    QVERIFY2(fx.messages.infoTexts() == QStringList{message}, qPrintable(fx.messages.infoTexts().join(u'|')));
    // the edits stay, nothing is reloaded, the opener rebuilds nothing
    QCOMPARE(o.dlg.GridCfgChanged, 0);
    QCOMPARE(fx.server.requests(kPack).size(), 1);
    QCOMPARE(o.dlg.FDM_Master1().text(1, o.dlg.FDM_Master1().findColumn(u"m_colcaption")), QStringLiteral("改过"));
}

// Width 0 is valid, while a negative, huge or empty one is not. An order may exceed the number of
// rows, as 12 does here, since saving renumbers it, but 1000000 is refused. The exact upper limits
// are not pinned by these cases.
void TestGridColumnConfig::widthAndOrderChecked_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("good");
    QTest::newRow("width 0 hides") << "m_colwidth" << QVariant(0) << true;
    QTest::newRow("negative width") << "m_colwidth" << QVariant(-5) << false;
    QTest::newRow("huge width") << "m_colwidth" << QVariant(100000) << false;
    QTest::newRow("empty width") << "m_colwidth" << QVariant() << false;
    QTest::newRow("order") << "m_colno" << QVariant(12) << true;
    QTest::newRow("empty order") << "m_colno" << QVariant() << false;
    QTest::newRow("order out of range") << "m_colno" << QVariant(1000000) << false;
}

void TestGridColumnConfig::widthAndOrderChecked()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(bool, good);
    ListToolsFixture fx;
    OpenDialog o(fx, QStringLiteral("产品目录主项"));
    QVERIFY(o.opened);
    // Index 2 is the hidden row, so this also shows that rows which are not displayed in the
    // opener's grid are checked.
    o.dlg.FDM_Master1().setValue(2, o.dlg.FDM_Master1().findColumn(field), value);
    QString why;
    // invalidRow gives the index of the offending row, or -1 when every row can be saved.
    QCOMPARE(o.dlg.invalidRow(&why), good ? -1 : 2);
    if (good)
        return;
    o.dlg.BitBtn1()->click();
    QCOMPARE(fx.messages.infoTexts().size(), 1);
    // The message counts rows from 1, so index 2 reads 第3行, and it names the column by its
    // caption. It is there right after the click, without waiting, because the check comes before
    // any request.
    QVERIFY2(fx.messages.infoTexts().first().startsWith(QStringLiteral("第3行【备注】")), qPrintable(why));
    QCOMPARE(fx.server.requests(kColCfg).size(), 0);
    QCOMPARE(o.dlg.cxGDBTV_M()->focusedRow(), 2);
}

// Goes through the real cell editors, while the other tests write to the table. The editor is
// found as the widget with the focus, so each step depends on the grid having moved the focus
// there.
void TestGridColumnConfig::editingInTheGrid()
{
    ListToolsFixture fx;
    OpenDialog o(fx, QStringLiteral("产品目录主项"));
    QVERIFY(o.opened);
    DataGrid *g = o.dlg.cxGDBTV_M();
    MemTable &rows = o.dlg.FDM_Master1();
    const int width = g->columnOfField(u"m_colwidth");
    QVERIFY(g->editCell(1, width));
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    // The cell starts with 200. Without the selection the typed digits would be added to it
    // instead of replacing it.
    editor->selectAll();
    // letters never get into a width
    QTest::keyClicks(editor, QStringLiteral("x2y5z0"));
    QCOMPARE(editor->text(), QStringLiteral("250"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(rows.text(1, rows.findColumn(u"m_colwidth")), QStringLiteral("250"));
    // Enter walks on to the order of the same row
    QTRY_VERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    QCOMPARE(g->currentIndex().column(), g->columnOfField(u"m_colno"));
    // Closes the editor that Enter opened on the order, leaving that value as it was, before
    // another cell is edited.
    g->cancelEdit();

    // an emptied width is refused before anything is sent
    QVERIFY(g->editCell(0, width));
    editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->clear();
    // The commit itself accepts the empty width. It is the check on saving that refuses it.
    QVERIFY(g->commitEdit());
    o.dlg.BitBtn1()->click();
    QCOMPARE(fx.messages.infoTexts().size(), 1);
    QVERIFY(fx.messages.infoTexts().first().startsWith(QStringLiteral("第1行【合同编号】的自定义列宽")));
    QCOMPARE(fx.server.requests(kColCfg).size(), 0);
}

// One dialog goes through three answers in turn: the question declined, the deletion failed, the
// deletion done. Messages are cleared in between so that each step sees its own.
void TestGridColumnConfig::restore()
{
    ListToolsFixture fx;
    OpenDialog o(fx, QStringLiteral("产品目录主项"));
    QVERIFY(o.opened);
    // No: nothing happens
    fx.messages.answerNext(false);
    o.dlg.SpeedButton7()->click();
    QCOMPARE(fx.messages.questionTexts(), QStringList{QStringLiteral("是否确定恢复默认列配置？")});
    QCOMPARE(o.dlg.GridCfgChanged, 0);
    QCOMPARE(fx.server.requests(kDelete).size(), 0);

    // a failed deletion is shown, yet the opener rebuilds its grid
    fx.messages.clear();
    fx.messages.answerNext(true);
    fx.server.reply(kDelete, FakeReply::close());
    o.dlg.SpeedButton7()->click();
    QTRY_COMPARE(fx.messages.infoTexts(), QStringList{QStringLiteral("删除失败！")});
    QVERIFY(waitIdle(o.dlg));
    QCOMPARE(o.dlg.GridCfgChanged, 1);
    const FakeRequest del = fx.server.requests(kDelete).first();
    QCOMPARE(del.text("tbname"), QStringLiteral("aa_stafflvcfg"));
    // The blank at the start belongs to the condition text and is compared with it.
    QCOMPARE(del.text("condition"), QStringLiteral(" staffid=7 and gridname='产品目录主项'"));

    // deleted: loaded again, now without the operator's rows
    fx.messages.clear();
    fx.messages.answerNext(true);
    fx.server.reply(kDelete, {{QStringLiteral("msg"), QString()}});
    // Replaces the rows scripted by OpenDialog with an answer that holds none, so the load after
    // the deletion falls back to the defaults. It must be in place before the click, because that
    // load follows on its own.
    fx.server.replyAlways(kPack, FakeReply::json({{QStringLiteral("msg"), QString()}}));
    o.dlg.SpeedButton7()->click();
    // A successful restore shows no message, so the change of ConfigKind is what can be waited
    // for.
    QTRY_COMPARE(o.dlg.ConfigKind, GridCfgDefaultText);
    QVERIFY(waitIdle(o.dlg));
    QCOMPARE(o.dlg.windowTitle(), QStringLiteral("表格列配置(当前：默认配置)"));
    QVERIFY(fx.messages.infoTexts().isEmpty());
}

void TestGridColumnConfig::copy()
{
    ListToolsFixture fx;
    SelectorGuard guard;
    // Makes sure no selector is installed when the first dialog opens. Its block ends before one
    // is set, and a second dialog is opened for the rest of the test.
    SetStaffSelector(nullptr);
    {
        // without the staff selector the copy is not offered
        OpenDialog o(fx, QStringLiteral("产品目录主项"));
        QVERIFY(o.opened);
        QVERIFY(!o.dlg.SpeedButton6()->isEnabled());
        QCOMPARE(o.dlg.SpeedButton6()->toolTip(), EditorMissingTip);
    }
    // The selector reads this variable through a reference, so each step below changes the choice
    // without installing another selector. shown counts how often it was asked.
    std::optional<StaffSelection> answer;
    int shown = 0;
    SetStaffSelector([&](QWidget *) {
        ++shown;
        return answer;
    });
    OpenDialog o(fx, QStringLiteral("产品目录主项"));
    QVERIFY(o.opened);
    QVERIFY(o.dlg.SpeedButton6()->isEnabled());
    QVERIFY(o.dlg.SpeedButton6()->toolTip().isEmpty());
    // Drops the load made on opening, so that the count of 0 at the end of the successful copy
    // really means no reload.
    fx.server.clearRequests();

    // No to the question: the selector is not shown
    fx.messages.answerNext(false);
    o.dlg.SpeedButton6()->click();
    QCOMPARE(shown, 0);
    QCOMPARE(fx.messages.questionTexts(),
             QStringList{QStringLiteral("复制操作员列配置将删除原有操作员的列配置，是否继续？")});

    // only the source ticked: no request, no message
    fx.messages.clear();
    fx.messages.answerNext(true);
    // Source 2 with 2 as its sole target. The source is taken out of the targets, which leaves
    // nobody to copy to.
    answer = StaffSelection{2, {2}};
    o.dlg.SpeedButton6()->click();
    QCOMPARE(shown, 1);
    QCOMPARE(fx.server.requests(kColCopy).size(), 0);
    QVERIFY(fx.messages.infoTexts().isEmpty());

    fx.messages.clear();
    fx.messages.answerNext(true);
    // Without the source 2 the targets are 3 and 5, hence a rowcnt of 2 and two insertdata arrays.
    answer = StaffSelection{2, {3, 2, 5}};
    fx.server.reply(kColCopy, {{QStringLiteral("msg"), QString()}});
    o.dlg.SpeedButton6()->click();
    QTRY_COMPARE(fx.messages.infoTexts(), QStringList{QStringLiteral("复制成功！")});
    QVERIFY(waitIdle(o.dlg));
    const FakeRequest r = fx.server.requests(kColCopy).first();
    QCOMPARE(r.text("souid"), QStringLiteral("2"));
    QCOMPARE(r.text("rowcnt"), QStringLiteral("2"));
    QCOMPARE(r.json().value("insertdata0").toArray(), QJsonArray({"3"}));
    QCOMPARE(r.json().value("insertdata1").toArray(), QJsonArray({"5"}));
    QVERIFY(o.dlg.CopyTargets.isEmpty());
    // the copy neither reloads nor marks the layout changed
    QCOMPARE(o.dlg.GridCfgChanged, 0);
    QCOMPARE(fx.server.requests(kPack).size(), 0);

    fx.messages.clear();
    fx.messages.answerNext(true);
    // The selector still returns the last choice, so the request goes out again and this time
    // meets an error page.
    fx.server.reply(kColCopy, FakeReply::html500());
    o.dlg.SpeedButton6()->click();
    QTRY_COMPARE(fx.messages.infoTexts(), QStringList{QStringLiteral("复制失败！")});
    QVERIFY(waitIdle(o.dlg));
}

// The refusal is a false result and one message. The request count of 0 shows that nothing was
// loaded before the right was tested.
void TestGridColumnConfig::openerTestsTheRight()
{
    ListToolsFixture fx;
    ListToolsFixture::signInAs(Rights::DictionaryBrowse, 0);
    QVERIFY(!OpenGridColumnConfig(QStringLiteral("产品目录主项")));
    QCOMPARE(fx.messages.infoTexts(),
             QStringList{QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->"
                                        "表格列配置中添加【新增】权限！")});
    QCOMPARE(fx.server.requestCount(), 0);
}

// The dialogs are widgets and need the QApplication this macro creates. The moc file is included
// below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestGridColumnConfig)
#include "test_grid_column_config.moc"
