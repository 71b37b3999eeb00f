// Master data against the stand-in server, started as a separate process
// with fresh demonstration data: the tree method, the rights the server
// enforces on master-data writes, and the paged product and customer views.
#include "core/bill_info_dialog.h"
#include "core/generic_senders.h"
#include "core/grid_layout.h"
#include "core/message_capture.h"
#include "forms/source_view.h"
#include "listtools/batch_value_picker.h"
#include "listtools/editor_hooks.h"
#include "listtools/lookup_edit.h"
#include "masterdata/category_tree_edit.h"
#include "masterdata/company_edit.h"
#include "masterdata/company_edit_fields.h"
#include "masterdata/company_list.h"
#include "masterdata/department_edit.h"
#include "masterdata/department_list.h"
#include "masterdata/dictionary_edit.h"
#include "masterdata/dictionary_list.h"
#include "masterdata/goods_edit.h"
#include "masterdata/goods_edit_fields.h"
#include "masterdata/goods_list.h"
#include "masterdata/masterdata_hooks.h"
#include "platform/grid/currency_edit.h"
#include "platform/grid/data_grid.h"
#include "platform/localdb/localdb.h"
#include "masterdata/category_tree_list.h"
#include "core/globals.h"
#include "core/server_request.h"
#include "masterdata/tree_rules.h"
#include "masterdata/tree_sender.h"
#include "platform/concurrency/worker_thread.h"
#include "platform/data/memtable.h"
#include "platform/net/http_client.h"
#include "tests/support/devserver_process.h"
#include "tests/support/devserver_session.h"
#include "tests/support/next_modal.h"
#include "tests/support/screenshot.h"
#include "tests/support/temp_app_dir.h"

#include <QApplication>
#include <QScreen>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QTextEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// The rows of a category table, keyed by name.
struct Node {
    // The id stays 0 when a name is not in the hash, because value() then returns a default Node.
    // A check such as id > 0 therefore also proves that the row was found.
    qint64 id = 0;
    // Top-level nodes carry -1 here, the same value the insert requests pass as the parent.
    qint64 parentid = 0;
    // The node's number, two digits for each level in the rows tested here: "03" at the top and
    // "0301" for its first child.
    QString tablecode;
    // The path of ids from the top down to the node itself, each followed by a dot. Node 2 below
    // node 1 has "1.2.".
    QString levelcode;
};
// Reads the table through the server, so the tests see what is stored and not what a window shows.
// A failed request gives an empty hash, just like an empty table, so a check for emptiness needs a
// successful read of the same table before it.
QHash<QString, Node> treeRows(HttpClient &client, const QString &table, const QString &key)
{
    MemTable t;
    QHash<QString, Node> rows;
    if (!SrvGetPackData(t, client, 0, table, QStringLiteral("*"), QStringLiteral("tablecode asc"), 1, QString()))
        return rows;
    for (int r = 0; r < t.recordCount(); ++r) {
        Node n;
        n.id = t.intValue(r, t.findColumn(key));
        n.parentid = t.intValue(r, t.findColumn(u"parentid"));
        n.tablecode = t.text(r, t.findColumn(u"tablecode"));
        n.levelcode = t.text(r, t.findColumn(u"levelcode"));
        // Names act as keys, so of two nodes with the same name the one with the higher tablecode
        // replaces the other. Tests that look up a node by name need that name to be unique in the
        // table.
        rows.insert(t.text(r, t.findColumn(u"name")), n);
    }
    return rows;
}

// Creates the database file and runs the seed scripts in list order. The first script that cannot
// be read or executed ends the work with false, and the scripts before it have run by then.
bool makeLocalDb(const QString &path, const QStringList &seeds)
{
    LocalDb db;
    if (!db.open(path, QString(), LocalDb::OpenMode::Create))
        return false;
    for (const QString &s : seeds) {
        // TEST_SOURCE_DIR must point at the source root when the test runs, since the seed scripts
        // are read from there and are not built into the program.
        QFile f(qEnvironmentVariable("TEST_SOURCE_DIR") + QStringLiteral("/resources/localdb/") + s);
        if (!f.open(QIODevice::ReadOnly) || !db.execScript(QString::fromUtf8(f.readAll())))
            return false;
    }
    return true;
}

// The grid rows' texts of one column.
QStringList columnTexts(const MemTable &t, QStringView field)
{
    QStringList l;
    // A missing column gives -1, which ends the loop at once and returns an empty list. The column
    // test sits in the loop condition so that text() is not reached with a negative column.
    const int c = t.findColumn(field);
    for (int r = 0; c >= 0 && r < t.recordCount(); ++r)
        l << t.text(r, c);
    return l;
}

// Gives the index in the table of the first exact match, or -1 when either the text or the column
// is missing. This is a table row, not the position in the grid: messages that quote the grid's
// number need rowOfTableRow() plus 1.
int rowOf(const MemTable &t, QStringView field, const QString &text)
{
    return int(columnTexts(t, field).indexOf(text));
}

// Closes the next failure list, keeping its text.
std::shared_ptr<QString> closeFailureList()
{
    // The text is shared because the dialog appears after this function has returned. The callback
    // keeps its own reference, so a caller may ignore the result, and one that keeps it reads an
    // empty string until the dialog has been shown.
    auto text = std::make_shared<QString>();
    onNextModal<TFrm_Clt_ShowBillInfo>([text](TFrm_Clt_ShowBillInfo *d) {
        *text = d->Memo1->toPlainText();
        d->close();
    });
    return text;
}

// The opener's side of an editor's hand-back, for a bare grid.
void handBackTo(forms::RecordEditor &editor, DataGrid &grid, const QStringList &kept = {})
{
    // The grid is the context object, so the connection ends when the grid is destroyed. The
    // editor is captured by reference, which holds because it is also the sender. The kept list is
    // copied into the lambda, as the argument may be a temporary.
    QObject::connect(&editor, &forms::RecordEditor::recordSaved, &grid, [&grid, &editor, kept](const forms::SavedRecord &s) {
        forms::CopyToSourceView(&grid, s.row, editor.spec().keyField, s.key, s.modified, kept);
    });
}

// Searches all levels for the exact text and returns the first hit, or nullptr when there is none.
// Tests use nullptr as proof that a node is gone. The pointer belongs to the tree and must not be
// kept across a reload.
QTreeWidgetItem *findNode(QTreeWidget *tree, const QString &name)
{
    const auto items = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return items.isEmpty() ? nullptr : items.first();
}

} // namespace

// One server process serves the whole class, so what a test writes is still there for the next
// ones. Qt Test runs the slots in the order of their declaration, and several tests count
// demonstration rows. For example, departmentListAndLookupEditor expects 4 departments, which
// holds because usedEntriesAreNotDeleted deletes the entries it adds. Moving a test, or leaving
// rows behind, can break a later one.
class TestMasterdataDevserver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test calls this before each test function and before each of its data rows, so a test may
    // sign in as somebody else without affecting the next.
    void init();

    void treeMethodKeepsNumbersAndPaths();
    void treeMethodRefusals_data();
    void treeMethodRefusals();
    void deleteAllClearsTheTable();
    void serverChecksTheRights();
    void demoDataPages_data();
    void demoDataPages();
    void categoryTreeWindow();
    void categoryNodeEditor();
    void categoryPicker();
    void dictionaryListAndEditor();
    void dictionaryEntryInUseStays();
    void usedEntriesAreNotDeleted_data();
    void usedEntriesAreNotDeleted();
    void departmentListAndLookupEditor();
    void goodsListPagesFiltersAndBatch();
    void goodsEditorSaves();
    void companyListSearchAndBatch();
    void companyEditorChecksParties();

private:
    DevserverProcess m_server;
    // The tests' own connection for direct requests, used to prepare rows and to read back what
    // the windows have saved.
    HttpClient m_client;
    // The address found in the session before the tests changed it; cleanupTestCase puts it back.
    QString m_savedUrl;
    // Held by pointer so that the directory can be created after the server has started and
    // removed at a chosen point of the cleanup.
    std::unique_ptr<TempAppDir> m_app;
};

void TestMasterdataDevserver::initTestCase()
{
    // The server's own output is the failure text, since a process that did not start leaves no
    // other trace here.
    QVERIFY2(m_server.start(QStringLiteral(DEVSERVER_BIN), {QStringLiteral("--demo-catalog")}), qPrintable(m_server.output()));
    m_savedUrl = Session().SrvUrl;
    // The port is known once the process runs, so the address can be set only after start(). The
    // previous address is saved in the line before, ahead of being overwritten.
    EditSession().SrvUrl = QStringLiteral("http://127.0.0.1:%1/LXSSrv/7.1/TServerMethods1/").arg(m_server.port());
    m_app = std::make_unique<TempAppDir>();
    QVERIFY(makeLocalDb(m_app->filePath(QStringLiteral("cltgridcfg.mdb")),
                        {QStringLiteral("cltgridcfg.sql"), QStringLiteral("masterdata_goods.sql"),
                         QStringLiteral("masterdata_company.sql")}));
    // Needed before departmentListAndLookupEditor, which asks RunLookupAddEditor for the
    // department editor and expects it to open.
    InstallMasterdataLookupEditors();
}

void TestMasterdataDevserver::cleanupTestCase()
{
    // Background requests may still be running when the last test returns. They are waited for
    // first, because the address, the token, the directory and the server they use are taken away
    // in the lines below.
    concurrency::waitForWorkers(20000);
    EditSession().SrvUrl = m_savedUrl;
    EditSession().SessionToken.clear();
    m_app.reset();
    m_server.stop();
}

void TestMasterdataDevserver::init()
{
    // The sign-in answers with an empty string on success and with the reason otherwise, which
    // becomes the failure text.
    const QString error = DevserverSignIn(m_server, 1, QStringLiteral("admin"));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Set after the sign-in, so the tests run with this right name whatever the sign-in has put
    // into the session.
    EditSession().OpRightName = QStringLiteral("系统管理员权限");
}

// SrvTree1 returns an empty string on success and the error text otherwise, so each QCOMPARE with
// QString() means "accepted". A node is given as a pair of name and number, and an empty number
// asks the server to choose one.
void TestMasterdataDevserver::treeMethodKeepsNumbersAndPaths()
{
    const QString table = QStringLiteral("aa_goodstype");
    const QString key = QStringLiteral("goodstypeid");
    // a top node numbered by the server, then a child of it, then one with its own number
    QCOMPARE(SrvTree1(m_client, TreeInsertRequest(table, key, -1, {QStringLiteral("仪器仪表"), QString()}, QStringLiteral("YQYB")),
                      TreeSaveFailedText),
             QString());
    // SrvTree1 reports no id, so the new node is looked up by name. Its id is needed as the parent
    // of the two nodes that follow.
    auto rows = treeRows(m_client, table, key);
    const Node top = rows.value(QStringLiteral("仪器仪表"));
    QVERIFY(top.id > 0);
    QCOMPARE(top.parentid, -1);
    // "03" is the next top-level number in the fresh data. Another top-level product category
    // added before this test would shift it.
    QCOMPARE(top.tablecode, QStringLiteral("03"));
    // At the top level the path is the node's own id and a dot: id 7 gives "7.".
    QCOMPARE(top.levelcode, QString::number(top.id) + u'.');

    QCOMPARE(SrvTree1(m_client, TreeInsertRequest(table, key, top.id, {QStringLiteral("万用表"), QString()}, QStringLiteral("WYB")),
                      TreeSaveFailedText),
             QString());
    QCOMPARE(SrvTree1(m_client, TreeInsertRequest(table, key, top.id, {QStringLiteral("示波器"), QStringLiteral("0377")},
                                                  QStringLiteral("SBQ")),
                      TreeSaveFailedText),
             QString());
    rows = treeRows(m_client, table, key);
    const Node child = rows.value(QStringLiteral("万用表"));
    QCOMPARE(child.parentid, top.id);
    QCOMPARE(child.tablecode, QStringLiteral("0301"));
    // The child's path is the parent's path with its own id added. With ids 7 and 8 that is "7."
    // and then "7.8.", while the numbers go from "03" to "0301".
    QCOMPARE(child.levelcode, top.levelcode + QString::number(child.id) + u'.');
    // A number given in the request is stored as typed and does not have to be the next free one.
    QCOMPARE(rows.value(QStringLiteral("示波器")).tablecode, QStringLiteral("0377"));

    // rename keeps the number; a number change keeps the path
    const auto rename = TreeUpdateRequest(table, key, child.id, top.id, {QStringLiteral("万用表"), QStringLiteral("0301")},
                                          {QStringLiteral("数字万用表"), QStringLiteral("0302")}, QStringLiteral("SZWYB"));
    // The builder's result can be empty, so it is tested before the dereference in the next line.
    QVERIFY(rename);
    QCOMPARE(SrvTree1(m_client, *rename, TreeSaveFailedText), QString());
    rows = treeRows(m_client, table, key);
    QCOMPARE(rows.value(QStringLiteral("数字万用表")).tablecode, QStringLiteral("0302"));
    // The path is made of ids, so it stays the same although both name and number have changed.
    // Lists that filter by a path prefix keep finding what hangs on this node.
    QCOMPARE(rows.value(QStringLiteral("数字万用表")).levelcode, child.levelcode);

    // a node with sub-nodes is not deleted
    const QString refused = SrvDelete1(m_client, table, key + u'=' + QString::number(top.id));
    QVERIFY2(!refused.isEmpty(), "the server deleted a node that has sub-nodes");
}

void TestMasterdataDevserver::treeMethodRefusals_data()
{
    // A QByteArray compares by content with the literals in treeMethodRefusals. With a plain char
    // pointer the same comparison would compare addresses.
    QTest::addColumn<QByteArray>("what");
    QTest::newRow("duplicate number on insert") << QByteArray("dup-insert");
    QTest::newRow("duplicate number on update") << QByteArray("dup-update");
    QTest::newRow("emptied number") << QByteArray("empty-number");
    QTest::newRow("other table") << QByteArray("other-table");
    // This case is handled by the final else in treeMethodRefusals, so a new case needs its own
    // branch there or it would silently run this one.
    QTest::newRow("column outside the node") << QByteArray("other-column");
}

void TestMasterdataDevserver::treeMethodRefusals()
{
    QFETCH(QByteArray, what);
    const QString table = QStringLiteral("aa_companytype");
    const QString key = QStringLiteral("companytypeid");
    // demonstration rows: 1 客户 "01", 2 重点客户 "0101", 4 供应商 "02"
    JsonRequest r;
    if (what == "dup-insert") {
        // The number "02" already belongs to 供应商, so the insert must fail even though the new name
        // is free.
        r = TreeInsertRequest(table, key, -1, {QStringLiteral("x"), QStringLiteral("02")}, QStringLiteral("X"));
    } else if (what == "dup-update") {
        // Node 2 keeps its name and asks for "02", the number of node 4. Name and number go in
        // twice, first the old pair and then the new one.
        r = *TreeUpdateRequest(table, key, 2, 1, {QStringLiteral("重点客户"), QStringLiteral("0101")},
                               {QStringLiteral("重点客户"), QStringLiteral("02")}, QStringLiteral("ZDKH"));
    } else if (what == "empty-number") {
        // An empty number means "choose one" on insert, but on update it would take the number
        // away from an existing node, so here it has to be refused.
        r = *TreeUpdateRequest(table, key, 2, 1, {QStringLiteral("重点客户"), QStringLiteral("0101")},
                               {QStringLiteral("重点客户"), QString()}, QStringLiteral("ZDKH"));
    } else if (what == "other-table") {
        // aa_goods holds products and not a category tree, so the tree method must not write to it
        // even when the request is well formed.
        r = TreeInsertRequest(QStringLiteral("aa_goods"), QStringLiteral("goodsid"), -1, {QStringLiteral("x"), QString()},
                              QStringLiteral("X"));
    } else {
        // This request is put together by hand because the builder takes a name and a number and
        // offers no way to name another column. It tries to set levelcode directly, which would
        // tear node 2 out of its place "1.2.".
        r = ServerRequestHead();
        r.addString(QStringLiteral("treeflag"), QStringLiteral("1"));
        r.addString(QStringLiteral("updateflag"), QStringLiteral("0"));
        r.addString(QStringLiteral("tbname"), table);
        r.addString(QStringLiteral("fldcontent"), QStringLiteral("levelcode='9.'"));
        r.addString(QStringLiteral("checkfld"), QStringLiteral("'lxs2020'"));
        r.addString(QStringLiteral("keyid"), key);
        r.addInt(QStringLiteral("tbid"), 2);
        r.addInt(QStringLiteral("parentid"), 1);
    }
    // Counted before the request, so the comparison does not depend on how many rows the
    // demonstration data has.
    const QString before = QString::number(treeRows(m_client, table, key).size());
    QVERIFY(!SrvTree1(m_client, r, TreeSaveFailedText).isEmpty());
    const auto rows = treeRows(m_client, table, key);
    // A refusal text alone is not enough: the server could complain and still write. The row count
    // shows that nothing was inserted, and the values of node 2 show that neither number nor path
    // was touched.
    QCOMPARE(QString::number(rows.size()), before);
    QCOMPARE(rows.value(QStringLiteral("重点客户")).tablecode, QStringLiteral("0101"));
    QCOMPARE(rows.value(QStringLiteral("重点客户")).levelcode, QStringLiteral("1.2."));
}

void TestMasterdataDevserver::deleteAllClearsTheTable()
{
    const QString table = QStringLiteral("aa_itemtype");
    // treeRows() returns an empty hash for a failed request too. Finding rows here first shows
    // that the table can be read, so the empty result at the end means that it was cleared. No
    // other test in this class uses aa_itemtype, so it can stay empty.
    QVERIFY(!treeRows(m_client, table, QStringLiteral("itemtypeid")).isEmpty());
    QCOMPARE(SrvTree1(m_client, TreeDeleteAllRequest(table), TreeDeleteFailedText), QString());
    QVERIFY(treeRows(m_client, table, QStringLiteral("itemtypeid")).isEmpty());
}

void TestMasterdataDevserver::serverChecksTheRights()
{
    // 李娜 may browse products but add, modify and delete nothing of master data
    const QString error = DevserverSignIn(m_server, 3, QStringLiteral("李娜"));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(!SrvTree1(m_client,
                      TreeInsertRequest(QStringLiteral("aa_goodstype"), QStringLiteral("goodstypeid"), -1,
                                        {QStringLiteral("x"), QString()}, QStringLiteral("X")),
                      TreeSaveFailedText)
                 .isEmpty());
    // Each refusal here also protects later tests. categoryNodeEditor works in aa_pacttype, and
    // dictionaryListAndEditor expects all 5 units, so neither this table nor unit 5 may be lost.
    QVERIFY(!SrvTree1(m_client, TreeDeleteAllRequest(QStringLiteral("aa_pacttype")), TreeDeleteFailedText).isEmpty());
    MemTable t;
    QVERIFY(!SrvUpdate1(0, t, m_client, QStringLiteral("aa_goods"), QStringLiteral("remark='x'"),
                        QStringLiteral("goodsid=1"), QStringLiteral("goodsid<0"), QStringLiteral("goodsid=1"), QString(),
                        QString())
                 .isEmpty());
    QVERIFY(!SrvDelete1(m_client, QStringLiteral("aa_company"), QStringLiteral("companyid=4")).isEmpty());
    QVERIFY(!SrvDelete1(m_client, QStringLiteral("aa_unit"), QStringLiteral("unitid=5")).isEmpty());
}

void TestMasterdataDevserver::demoDataPages_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<int>("atLeast");
    // The view name carries the alias a, which the conditions in demoDataPages rely on when they
    // write a.useflag and a.levelcode. The count is a lower bound, so a few products or customers
    // more do no harm.
    QTest::newRow("products") << "v_aa_goodslist a" << "goodsid asc" << 3000;
    QTest::newRow("customers") << "v_aa_companylist a" << "companyid asc" << 2400;
}

void TestMasterdataDevserver::demoDataPages()
{
    QFETCH(QString, view);
    QFETCH(QString, sort);
    QFETCH(int, atLeast);
    MemTable t;
    PageInfo page;
    // Asks for page 2 of the rows below category 1. A second page that has rows shows that the
    // server applies the filter and the paging together.
    QVERIFY(SrvGetPackData(t, m_client, 1, view, QStringLiteral("*"), sort, 2,
                           QStringLiteral("1=1 and a.useflag=0 and a.levelcode like '1.%'"), &page));
    QVERIFY(t.recordCount() > 0);
    QVERIFY(page.page > 1);
    MemTable all;
    // The same PageInfo is filled again, now without a narrowing condition. Its count is the total
    // over all pages, not the number of rows in this answer.
    QVERIFY(SrvGetPackData(all, m_client, 1, view, QStringLiteral("*"), sort, 1, QStringLiteral("1=1"), &page));
    QVERIFY2(page.count >= atLeast, qPrintable(QString::number(page.count)));
    // For products 3000 / 100 asks for at least 30 pages, and for customers 2400 / 100 asks for at
    // least 24.
    QVERIFY(page.page >= atLeast / 100);
    // the views carry the category path and the "by_" names
    QVERIFY(all.findColumn(u"levelcode") >= 0);
    QVERIFY(all.findColumn(u"by_updateop") >= 0);
}

void TestMasterdataDevserver::categoryTreeWindow()
{
    // Messages are captured and not shown, so nothing waits for a click. With true, the delete
    // question is answered with yes: the refusal checked further down appears only after the
    // question has been passed.
    ScopedMessageCapture messages(true);
    TFrm_Clt_TreeList list;
    list.TreeMode = 0;
    // Table and key are set before show(), so the first load already knows which tree to fetch.
    list.TreeTable = QStringLiteral("aa_companytype");
    list.TreeKeyField = QStringLiteral("companytypeid");
    list.setWindowTitle(QStringLiteral("客户分类"));
    list.show();
    // The load runs in the background. The second condition is needed because "not loading" alone
    // could also be true before the load has begun.
    QVERIFY(QTest::qWaitFor([&] { return !list.isLoading() && list.TreeView1->topLevelItemCount() > 0; }, 20000));
    // no root in maintenance mode; sub-nodes under their parents
    QVERIFY(!findNode(list.TreeView1, QStringLiteral("全部")));
    QTreeWidgetItem *customers = findNode(list.TreeView1, QStringLiteral("客户"));
    QVERIFY(customers && customers->childCount() == 2);
    SaveScreenshot(&list, QStringLiteral("category_tree_list.png"));

    // a node with sub-nodes: the question first, then the refusal, nothing sent
    list.TreeView1->setCurrentItem(customers);
    list.SpBtDeleteClick();
    QCOMPARE(messages.questionTexts(), QStringList{QStringLiteral("是否确定删除数据？")});
    QCOMPARE(messages.infoTexts(), QStringList{TreeHasChildrenMessage});
    QVERIFY(findNode(list.TreeView1, QStringLiteral("客户")));

    // a new node below 客户, numbered by the server; the tree reloads
    onNextModal<TFrm_Clt_TreeEdit1>([](TFrm_Clt_TreeEdit1 *ed) {
        // This callback runs while SpBtAdd2Click() is still inside the modal editor, so it has to
        // be registered before the click. The number field is left empty, which makes the server
        // choose the number.
        QVERIFY(QTest::qWaitFor([ed] { return !ed->isBusy(); }, 20000));
        ed->Edit1->setText(QStringLiteral("潜在客户"));
        SaveScreenshot(ed, QStringLiteral("category_tree_edit.png"));
        ed->BitBtn2->click();
    });
    // 客户 is still the current node because its deletion was refused, so the new node goes below
    // it. The call returns once the editor is closed, but the tree reloads after that, hence the
    // wait.
    list.SpBtAdd2Click();
    QVERIFY(QTest::qWaitFor([&] { return !list.isLoading() && findNode(list.TreeView1, QStringLiteral("潜在客户")); }, 20000));
    // The node is searched again after the reload, since items from the earlier tree, such as the
    // customers pointer, may no longer exist.
    const NODEDATA added = NodeData(findNode(list.TreeView1, QStringLiteral("潜在客户")));
    QCOMPARE(added.parentid, 1);
    // "01" of the parent plus the next number after its two children gives "0103".
    QCOMPARE(added.tablecode, QStringLiteral("0103"));

    // renumbering it keeps it under its parent; clearing the number is refused
    list.TreeView1->setCurrentItem(findNode(list.TreeView1, QStringLiteral("潜在客户")));
    messages.clear();
    onNextModal<TFrm_Clt_TreeEdit1>([](TFrm_Clt_TreeEdit1 *ed) {
        QVERIFY(QTest::qWaitFor([ed] { return !ed->isBusy(); }, 20000));
        QCOMPARE(ed->Edit1->text(), QStringLiteral("潜在客户"));
        SaveScreenshot(ed, QStringLiteral("category_tree_edit_modify.png"));
        // The first save is refused because the number is empty, and the editor stays open. The
        // second one, with "0199", goes through and closes it. The single message checked below
        // therefore belongs to the first click.
        ed->Edit2->clear();
        ed->BitBtn2->click();
        ed->Edit2->setText(QStringLiteral("0199"));
        ed->BitBtn2->click();
    });
    list.SpBtEditClick();
    QCOMPARE(messages.infoTexts(), QStringList{TreeNumberMessage});
    // The name does not change in this step, so finding it would already succeed in the old tree.
    // Waiting for the new number makes sure that the reloaded tree is tested.
    QVERIFY(QTest::qWaitFor([&] {
        QTreeWidgetItem *n = findNode(list.TreeView1, QStringLiteral("潜在客户"));
        return !list.isLoading() && n && NodeData(n).tablecode == u"0199";
    }, 20000));

    // a leaf goes without a reload, its siblings stay
    list.TreeView1->setCurrentItem(findNode(list.TreeView1, QStringLiteral("潜在客户")));
    messages.clear();
    list.SpBtDeleteClick();
    QVERIFY(messages.infoTexts().isEmpty());
    // Tested without waiting, because the item is taken out of the tree directly and no reload
    // follows. The table again has the two children of 客户 that it started with.
    QVERIFY(!findNode(list.TreeView1, QStringLiteral("潜在客户")));
    QCOMPARE(findNode(list.TreeView1, QStringLiteral("客户"))->childCount(), 2);
}

void TestMasterdataDevserver::categoryNodeEditor()
{
    // No default answer is given here: each question gets the choice queued for it with
    // chooseNext().
    ScopedMessageCapture messages;
    const QString table = QStringLiteral("aa_pacttype");
    const QString key = QStringLiteral("pacttypeid");
    // The result is returned and not tested inside, because a failing QVERIFY in a lambda would
    // leave the lambda and let the test function go on.
    const auto idle = [](TFrm_Clt_TreeEdit1 &ed) { return QTest::qWaitFor([&] { return !ed.isBusy(); }, 20000); };
    // shows the editor in `mode` on node `id` (mode 2) or below it, once loaded
    const auto open = [&idle](TFrm_Clt_TreeEdit1 &ed, int mode, qint64 id) {
        ed.NodeEditMode = mode;
        (mode == 2 ? ed.NodeId : ed.ParentNodeId) = id;
        ed.show();
        return idle(ed);
    };

    // two top-level nodes in a row: the name empties, the typed number stays
    // for the next one, which the server refuses as a repeat
    qint64 nodeId = 0;
    {
        TFrm_Clt_TreeEdit1 ed(table, key);
        QVERIFY(open(ed, 0, -1));
        ed.Edit1->setText(QStringLiteral("框架协议"));
        ed.Edit2->setText(QStringLiteral("77"));
        // BitBtn1 saves and keeps the window open for the next node, while BitBtn2 saves and
        // closes it.
        ed.BitBtn1->click();
        QVERIFY(idle(ed));
        QCOMPARE(ed.Saved, 1);
        QVERIFY(ed.isVisible());
        QVERIFY(ed.Edit1->text().isEmpty());
        QCOMPARE(ed.Edit2->text(), QStringLiteral("77"));
        const auto rows = treeRows(m_client, table, key);
        QCOMPARE(rows.value(QStringLiteral("框架协议")).tablecode, QStringLiteral("77"));
        QCOMPARE(rows.value(QStringLiteral("框架协议")).parentid, -1);
        nodeId = rows.value(QStringLiteral("框架协议")).id;

        ed.Edit1->setText(QStringLiteral("战略协议"));
        ed.BitBtn1->click();
        QVERIFY(idle(ed));
        QTRY_COMPARE_WITH_TIMEOUT(messages.infoTexts(), QStringList{QStringLiteral("编号已存在，请重新输入！")}, 20000);
        // After a refusal the typed name stays, so the user can correct the number and save again.
        QCOMPARE(ed.Edit1->text(), QStringLiteral("战略协议"));

        // leaving with a change asks; Cancel stays, No leaves without saving
        messages.chooseNext(SaveChoice::Cancel);
        ed.reject();
        QVERIFY(ed.isVisible());
        messages.chooseNext(SaveChoice::Discard);
        ed.reject();
        QVERIFY(!ed.isVisible());
        // Both questions have been asked since the capture began, one for each reject().
        QCOMPARE(messages.questionTexts(), QStringList(2, SaveChangesQuestion));
        QVERIFY(!treeRows(m_client, table, key).contains(QStringLiteral("战略协议")));
    }
    QVERIFY(nodeId > 0);

    // a modified node is read back at show (the preset may be stale); saving
    // it unchanged sends nothing and closes, and the list need not reload
    {
        TFrm_Clt_TreeEdit1 ed(table, key);
        // The preset name differs from the stored one on purpose, so the comparison after loading
        // shows which of the two the editor displays.
        ed.Edit1->setText(QStringLiteral("旧名称"));
        ed.Edit2->setText(QStringLiteral("77"));
        QVERIFY(open(ed, 2, nodeId));
        QCOMPARE(ed.Edit1->text(), QStringLiteral("框架协议"));
        ed.BitBtn2->click();
        QTRY_VERIFY_WITH_TIMEOUT(!ed.isVisible(), 20000);
        // The unchanged node counts as not saved, which tells the opener that its tree is still up
        // to date.
        QCOMPARE(ed.Saved, 0);
    }

    // Yes to the question saves the rename, then closes
    {
        TFrm_Clt_TreeEdit1 ed(table, key);
        QVERIFY(open(ed, 2, nodeId));
        ed.Edit1->setText(QStringLiteral("框架合同"));
        messages.clear();
        messages.chooseNext(SaveChoice::Save);
        ed.reject();
        // The save runs in the background and the window closes when it has succeeded, so reject()
        // returns while it is still visible.
        QTRY_VERIFY_WITH_TIMEOUT(!ed.isVisible(), 20000);
        QCOMPARE(ed.Saved, 1);
        // The same id under the new name shows that the node was renamed and not inserted a second
        // time.
        QCOMPARE(treeRows(m_client, table, key).value(QStringLiteral("框架合同")).id, nodeId);
    }

    // 取消退出 leaves at once, whatever was typed
    {
        TFrm_Clt_TreeEdit1 ed(table, key);
        QVERIFY(open(ed, 1, nodeId));
        ed.Edit1->setText(QStringLiteral("不保存"));
        messages.clear();
        // BitBtn3 differs from reject(), which asks about unsaved changes: here the typed name is
        // dropped without a question.
        ed.BitBtn3->click();
        QVERIFY(!ed.isVisible());
        QCOMPARE(ed.Cancelled, 1);
        QVERIFY(messages.questionTexts().isEmpty());
    }

    // a node deleted meanwhile cannot be saved
    {
        TFrm_Clt_TreeEdit1 ed(table, key);
        ed.Edit1->setText(QStringLiteral("已删除"));
        ed.Edit2->setText(QStringLiteral("99"));
        messages.clear();
        // No node has this id, so the load ends without a record. The preset texts must not become
        // saveable, otherwise the editor would write to a row that does not exist.
        QVERIFY(open(ed, 2, 999999));
        QVERIFY(ed.loadFailed());
        QVERIFY(!ed.BitBtn1->isEnabled() && !ed.BitBtn2->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(messages.infoTexts(), QStringList{forms::RecordLoadFailedText}, 20000);
        // A failed load leaves nothing to save, so the window closes even though no answer has
        // been queued for a question.
        ed.reject();
        QVERIFY(!ed.isVisible());
    }
}

void TestMasterdataDevserver::categoryPicker()
{
    ScopedMessageCapture messages;
    TFrm_Clt_TreeList picker;
    picker.TreeTable = QStringLiteral("aa_goodstype");
    picker.TreeKeyField = QStringLiteral("goodstypeid");
    picker.ShowPickMode();
    // isHidden() is used for the buttons because isVisible() is false for every child of a window
    // that has not been shown yet, and would prove nothing at this point.
    QVERIFY(picker.SpBtAdd1->isHidden() && picker.SpBtDelete->isHidden() && !picker.N4->isVisible());
    picker.show();
    // Pick mode places all categories below one root, so the load is complete when there is
    // exactly one top-level item. In maintenance mode the categories stand at the top themselves.
    QVERIFY(QTest::qWaitFor([&] { return !picker.isLoading() && picker.TreeView1->topLevelItemCount() == 1; }, 20000));
    QTreeWidgetItem *root = picker.TreeView1->topLevelItem(0);
    QCOMPARE(root->text(0), QStringLiteral("全部"));
    QVERIFY(root->isExpanded());

    // nothing selected: the message, the window stays
    picker.TreeView1->clearSelection();
    // A tree widget keeps its current item apart from the selection, so clearing one does not
    // clear the other.
    picker.TreeView1->setCurrentItem(nullptr);
    picker.SpeedButton1Click();
    QCOMPARE(messages.infoTexts(), QStringList{TreePickMessage});
    QCOMPARE(picker.Confirmed, 0);

    // the root confirms with -1, which updates nothing
    picker.TreeView1->setCurrentItem(root);
    picker.SpeedButton1Click();
    QCOMPARE(picker.Confirmed, 1);
    QCOMPARE(picker.Pick()->id, -1);
    // The root stands for no particular category. Code that takes over a pick has to ask
    // IsCategoryPicked() first, or it would use -1 as a category id.
    QVERIFY(!IsCategoryPicked(picker.Pick()));
    SaveScreenshot(&picker, QStringLiteral("category_picker.png"));
}

void TestMasterdataDevserver::dictionaryListAndEditor()
{
    ScopedMessageCapture messages(true);
    TFrm_AA_BaseList list;
    list.show();
    QVERIFY(QTest::qWaitFor([&] { return !list.isBusy() && list.FDM_Master1.isOpen(); }, 20000));
    // the first dictionary on show, default rows first
    QCOMPARE(list.DictTable, QStringLiteral("aa_texture"));
    QCOMPARE(columnTexts(list.FDM_Master1, u"name").first(), QStringLiteral("不锈钢"));
    QVERIFY(list.cxGDBTV_M->focusedRow() >= 0);

    list.selectDictionary(2);
    // Waiting for the table name as well makes sure that the answer for the units has arrived, and
    // not just that the list is idle on the previous dictionary.
    QVERIFY(QTest::qWaitFor([&] { return !list.isBusy() && list.DictTable == u"aa_unit"; }, 20000));
    QCOMPARE(list.FDM_Master1.recordCount(), 5);

    // a new unit: the reloaded row is appended, with the quote stored as typed
    onNextModal<TFrm_AA_BaseEdit1>([](TFrm_AA_BaseEdit1 *ed) {
        QVERIFY(QTest::qWaitFor([ed] { return !ed->isBusy(); }, 20000));
        QCOMPARE(ed->windowTitle(), QStringLiteral("单位"));
        // The quote would end a text literal in a SQL statement if it were passed on unescaped.
        // Finding the name again with one quote shows that it was neither cut off nor stored
        // twice.
        ed->Edit1->setText(QStringLiteral("卷'筒"));
        ed->BitBtn2->click();
    });
    list.SpBtAddClick();
    QVERIFY(QTest::qWaitFor([&] { return rowOf(list.FDM_Master1, u"name", QStringLiteral("卷'筒")) >= 0; }, 20000));
    QCOMPARE(list.FDM_Master1.recordCount(), 6);
    SaveScreenshot(&list, QStringLiteral("dictionary_list.png"));

    // modifying the default flag only; the editor closes and the row changes in place
    const int row = rowOf(list.FDM_Master1, u"name", QStringLiteral("卷'筒"));
    list.cxGDBTV_M->focusRow(row);
    onNextModal<TFrm_AA_BaseEdit1>([](TFrm_AA_BaseEdit1 *ed) {
        QVERIFY(QTest::qWaitFor([ed] { return !ed->isBusy(); }, 20000));
        QCOMPARE(ed->Edit1->text(), QStringLiteral("卷'筒"));
        SaveScreenshot(ed, QStringLiteral("dictionary_edit.png"));
        ed->CheckBox2->setChecked(true);
        ed->BitBtn2->click();
    });
    list.SpBtEditClick();
    // The row was already there under this name, so the wait has to look at the flag. The
    // unchanged count of 6 afterwards shows that the row was replaced and not appended.
    QVERIFY(QTest::qWaitFor([&] {
        const int r = rowOf(list.FDM_Master1, u"name", QStringLiteral("卷'筒"));
        return r >= 0 && list.FDM_Master1.intValue(r, list.FDM_Master1.findColumn(u"useflag")) == 1;
    }, 20000));
    QCOMPARE(list.FDM_Master1.recordCount(), 6);

    // three ticked rows, the middle one still used by products
    for (const QString &name : {QStringLiteral("卷'筒"), QStringLiteral("台"), QStringLiteral("千克")})
        list.cxGDBTV_M->setRowChecked(rowOf(list.FDM_Master1, u"name", name), true);
    // Messages quote the row's position in the grid, starting at 1, which can differ from the
    // table row. It is worked out before the deletion, because removed rows would shift the
    // positions.
    const int usedNumber = list.cxGDBTV_M->gridModel()->rowOfTableRow(rowOf(list.FDM_Master1, u"name", QStringLiteral("台"))) + 1;
    messages.clear();
    // Registered before the click, because the failure list is modal and would otherwise wait for
    // somebody to close it.
    const auto shown = closeFailureList();
    QSignalSpy deleted(&list, &forms::ListWindow::deleteFinished);
    list.SpBtDeleteClick();
    // wait() notices only signals that arrive while it is waiting. If the deletion finished during
    // the click, wait() runs into its limit and the count of 1 still lets the test pass.
    QVERIFY(deleted.wait(20000) || deleted.count() == 1);
    QCOMPARE(list.LastDeleteLines, QStringList{QStringLiteral("序号%1：该单位已被产品使用，不能删除！").arg(usedNumber)});
    QCOMPARE(*shown, list.LastDeleteLines.join(u'\n'));
    // 6 rows less the 2 unused ones leaves 4. The refused row does not keep the other ticked rows
    // from being deleted.
    QCOMPARE(columnTexts(list.FDM_Master1, u"name").size(), 4);
    QVERIFY(rowOf(list.FDM_Master1, u"name", QStringLiteral("台")) >= 0);
    QVERIFY(rowOf(list.FDM_Master1, u"name", QStringLiteral("千克")) < 0);
}

void TestMasterdataDevserver::dictionaryEntryInUseStays()
{
    ScopedMessageCapture messages(true);
    TFrm_AA_BaseList list;
    list.show();
    QVERIFY(QTest::qWaitFor([&] { return !list.isBusy() && list.FDM_Master1.isOpen(); }, 20000));
    list.selectDictionary(7);
    QVERIFY(QTest::qWaitFor([&] { return !list.isBusy() && list.DictTable == u"aa_chargetype"; }, 20000));
    QCOMPARE(list.FDM_Master1.recordCount(), 3);

    // 承兑汇票 is the settlement method of demonstration contracts and of a receipt
    const int row = rowOf(list.FDM_Master1, u"name", QStringLiteral("承兑汇票"));
    QVERIFY(row >= 0);
    list.cxGDBTV_M->setRowChecked(row, true);
    const int number = list.cxGDBTV_M->gridModel()->rowOfTableRow(row) + 1;
    const auto shown = closeFailureList();
    QSignalSpy deleted(&list, &forms::ListWindow::deleteFinished);
    list.SpBtDeleteClick();
    QVERIFY(deleted.wait(20000) || deleted.count() == 1);
    QCOMPARE(list.LastDeleteLines, QStringList{QStringLiteral("序号%1：该结算方式已被合同使用，不能删除！").arg(number)});
    QCOMPARE(*shown, list.LastDeleteLines.join(u'\n'));
    QCOMPARE(list.FDM_Master1.recordCount(), 3);
    QVERIFY(rowOf(list.FDM_Master1, u"name", QStringLiteral("承兑汇票")) >= 0);
    // The list keeping its row says nothing about the server, so the entry is read back from the
    // table itself.
    MemTable stored;
    QVERIFY(SrvGetPackData(stored, m_client, 0, QStringLiteral("aa_chargetype"), QStringLiteral("name"), QString(), 1,
                           QStringLiteral("name='承兑汇票'")));
    QCOMPARE(stored.recordCount(), 1);
}

// Every column of a contract, record or shipment that names a dictionary
// entry (or a department) keeps that entry: a fresh entry is put into one
// row, refused while it is used there, and deleted once it is not.
void TestMasterdataDevserver::usedEntriesAreNotDeleted_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("user");      // the table whose row names it
    QTest::addColumn<QString>("userKey");
    QTest::addColumn<QString>("rowFilter"); // a row the administrator may change
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("refusal");
    const QString pact = QStringLiteral("pass_state=0 and useflag=0");
    const QString any = QStringLiteral("1=1");
    // The table and column names are plain Latin-1, while the refusals hold Chinese text and come
    // as UTF-16. The row name must be unique, as the test also uses it to name its fresh entry.
    auto row = [](const char *name, const char *table, const char *key, const char *user, const char *userKey,
                  const QString &filter, const char *column, const char16_t *refusal) {
        QTest::newRow(name) << QString::fromLatin1(table) << QString::fromLatin1(key) << QString::fromLatin1(user)
                            << QString::fromLatin1(userKey) << filter << QString::fromLatin1(column)
                            << QString::fromUtf16(refusal);
    };
    // Dictionaries that are used by several tables have one row for each of them, since the
    // refusal names the table that still holds the entry. The referring column has the same name
    // as the dictionary's key in each of these rows.
    row("currency/contract", "aa_chargecurrency", "chargecurrencyid", "aa_pact", "pactid", pact, "chargecurrencyid", u"该结算币种已被合同使用，不能删除！");
    row("currency/receipt", "aa_chargecurrency", "chargecurrencyid", "aa_pactcharge", "pactchargeid", any, "chargecurrencyid", u"该结算币种已被收付款记录使用，不能删除！");
    row("currency/plan", "aa_chargecurrency", "chargecurrencyid", "aa_pactproject", "pactprojectid", any, "chargecurrencyid", u"该结算币种已被收付款计划使用，不能删除！");
    row("method/contract", "aa_chargetype", "chargetypeid", "aa_pact", "pactid", pact, "chargetypeid", u"该结算方式已被合同使用，不能删除！");
    row("method/receipt", "aa_chargetype", "chargetypeid", "aa_pactcharge", "pactchargeid", any, "chargetypeid", u"该结算方式已被收付款记录使用，不能删除！");
    row("method/plan", "aa_chargetype", "chargetypeid", "aa_pactproject", "pactprojectid", any, "chargetypeid", u"该结算方式已被收付款计划使用，不能删除！");
    row("type/contract", "aa_chargemode", "chargemodeid", "aa_pact", "pactid", pact, "chargemodeid", u"该结算类型已被合同使用，不能删除！");
    row("freight", "aa_freight", "freightid", "aa_pact", "pactid", pact, "freightid", u"该运费方式已被合同使用，不能删除！");
    row("deposit", "aa_deposit", "depositid", "aa_pact", "pactid", pact, "depositid", u"该定金方式已被合同使用，不能删除！");
    row("payment", "aa_payment", "paymentid", "aa_pact", "pactid", pact, "paymentid", u"该货款方式已被合同使用，不能删除！");
    row("execution node", "aa_execnode", "execnodeid", "aa_pact", "pactid", pact, "execnodeid", u"该执行节点已被合同使用，不能删除！");
    row("collection node/contract", "aa_collectionsnode", "collectionsnodeid", "aa_pact", "pactid", pact, "collectionsnodeid", u"该回款节点已被合同使用，不能删除！");
    row("collection node/plan", "aa_collectionsnode", "collectionsnodeid", "aa_pactproject", "pactprojectid", any, "collectionsnodeid", u"该回款节点已被收付款计划使用，不能删除！");
    row("execution anomaly", "aa_execabnormal", "execabnormalid", "aa_pact", "pactid", pact, "execabnormalid", u"该执行异常已被合同使用，不能删除！");
    row("invoice kind", "aa_invoice", "invoiceid", "aa_pactinvoice", "pactinvoiceid", any, "invoiceid", u"该发票类别已被发票记录使用，不能删除！");
    row("department/contract", "aa_department", "departmentid", "aa_pact", "pactid", pact, "departmentid", u"该部门已被合同使用，不能删除！");
    row("department/shipment", "aa_department", "departmentid", "aa_pactsale", "pactsaleid", any, "departmentid", u"该部门已被发货单使用，不能删除！");
}

void TestMasterdataDevserver::usedEntriesAreNotDeleted()
{
    QFETCH(QString, table);
    QFETCH(QString, key);
    QFETCH(QString, user);
    QFETCH(QString, userKey);
    QFETCH(QString, rowFilter);
    QFETCH(QString, column);
    QFETCH(QString, refusal);

    MemTable scratch;
    int entry = 0;
    // The data tag makes the name different for each row, so an entry left over from a failed row
    // does not collide with the next one.
    const QString name = QStringLiteral("引用测试") + QString::fromLatin1(QTest::currentDataTag());
    QCOMPARE(SrvInsert1(0, scratch, m_client, table, QStringLiteral("name"), u'\'' + name + u'\'', QStringLiteral("1=0"),
                        QStringLiteral("名称"), key, 0, 0, 0, QString(), &entry),
             QString());
    QVERIFY(entry > 0);
    MemTable target;
    // Takes the matching row with the lowest key and reads two columns: the key at position 0 and
    // the referring column at position 1. The filter has to match at least one row, which the next
    // check confirms.
    QVERIFY(SrvGetPackData(target, m_client, 0, user, QStringLiteral("top 1 ") + userKey + u',' + column,
                           userKey + QStringLiteral(" asc"), 1, rowFilter));
    QCOMPARE(target.recordCount(), 1);
    const QString rowId = userKey + u'=' + target.text(0, 0);
    // The value goes unquoted into an assignment later, so an empty column has to be written as
    // the word null. That gives, for example, chargetypeid=null.
    const QString before = target.isNull(0, 1) ? QStringLiteral("null") : target.text(0, 1);
    // Writes a value into the referring column of the chosen row and returns the error text. With
    // entry 12 and contract 3 it sets departmentid=12 where pactid=3.
    auto point = [&](const QString &value) {
        return SrvUpdate1(0, scratch, m_client, user, column + u'=' + value, rowId, userKey + QStringLiteral("=0"), rowId,
                          QString(), userKey);
    };
    QCOMPARE(point(QString::number(entry)), QString());

    const QString entryRow = key + u'=' + QString::number(entry);
    QCOMPARE(SrvDelete1(m_client, table, entryRow), refusal);
    // Puts the old value back, which restores the demonstration row and releases the entry. That
    // the same deletion then succeeds shows that this one reference was the reason for the
    // refusal.
    QCOMPARE(point(before), QString());
    QCOMPARE(SrvDelete1(m_client, table, entryRow), QString());
}

void TestMasterdataDevserver::departmentListAndLookupEditor()
{
    ScopedMessageCapture messages(true);
    TFrm_Clt_DepartmentList list;
    list.show();
    QVERIFY(QTest::qWaitFor([&] { return !list.isBusy() && list.FDM_Master1.isOpen(); }, 20000));
    // Four are the departments of the demonstration data. The entries that
    // usedEntriesAreNotDeleted added to the same table were deleted there.
    QCOMPARE(list.FDM_Master1.recordCount(), 4);

    // "保存新增" in an editor opened to modify: from then on every save inserts
    list.cxGDBTV_M->focusRow(rowOf(list.FDM_Master1, u"name", QStringLiteral("财务部")));
    onNextModal<TFrm_Clt_DepartmentEdit1>([](TFrm_Clt_DepartmentEdit1 *ed) {
        QVERIFY(QTest::qWaitFor([ed] { return !ed->isBusy(); }, 20000));
        QCOMPARE(ed->Edit1->text(), QStringLiteral("财务部"));
        SaveScreenshot(ed, QStringLiteral("department_edit.png"));
        ed->Edit1->setText(QStringLiteral("审计部"));
        ed->BitBtn1->click();
        // The wait also covers the emptied name. The editor clears it after the save, so a name
        // typed too early could be wiped out again.
        QVERIFY(QTest::qWaitFor([ed] { return !ed->isBusy() && ed->Edit1->text().isEmpty(); }, 20000));
        ed->Edit1->setText(QStringLiteral("法务部"));
        ed->BitBtn2->click();
    });
    list.SpBtEditClick();
    QVERIFY(QTest::qWaitFor([&] { return rowOf(list.FDM_Master1, u"name", QStringLiteral("法务部")) >= 0; }, 20000));
    QVERIFY(rowOf(list.FDM_Master1, u"name", QStringLiteral("财务部")) >= 0);
    QVERIFY(rowOf(list.FDM_Master1, u"name", QStringLiteral("审计部")) >= 0);
    // The 4 departments plus the two inserted ones. 财务部 is still among them, so the editor that
    // was opened to modify it did not overwrite it.
    QCOMPARE(list.FDM_Master1.recordCount(), 6);
    SaveScreenshot(&list, QStringLiteral("department_list.png"));

    // a department with staff stays; an empty one goes
    list.cxGDBTV_M->setRowChecked(rowOf(list.FDM_Master1, u"name", QStringLiteral("销售部")), true);
    list.cxGDBTV_M->setRowChecked(rowOf(list.FDM_Master1, u"name", QStringLiteral("审计部")), true);
    // The text is not needed, but the call is: without it the modal failure list would stay open
    // and the deletion would not finish.
    closeFailureList();
    QSignalSpy deleted(&list, &forms::ListWindow::deleteFinished);
    list.SpBtDeleteClick();
    QVERIFY(deleted.wait(20000) || deleted.count() == 1);
    QCOMPARE(list.LastDeleteLines.size(), 1);
    // The line begins with the row's number in the grid, so only its ending is compared.
    QVERIFY(list.LastDeleteLines.first().endsWith(QStringLiteral("该部门已有员工，不能删除！")));
    QVERIFY(rowOf(list.FDM_Master1, u"name", QStringLiteral("审计部")) < 0);

    // the lookup's "新增": the typed name offered once, the saved row in the lookup's grid
    MemTable lookupRows;
    DataGrid lookupGrid;
    lookupGrid.setKeyField(QStringLiteral("departmentid"));
    lookupGrid.setTable(&lookupRows);
    onNextModal<TFrm_Clt_DepartmentEdit1>([](TFrm_Clt_DepartmentEdit1 *ed) {
        QVERIFY(QTest::qWaitFor([ed] { return !ed->isBusy(); }, 20000));
        QCOMPARE(ed->Edit1->text(), QStringLiteral("质检部"));
        ed->BitBtn2->click();
    });
    LookupAddRequest request;
    // The saved row is handed over through this callback, which replaces the content of the table
    // shown by the lookup's grid. It has to be set before the editor is run.
    request.onSaved = [&lookupRows](const MemTable &row) { lookupRows = row; };
    request.typedName = QStringLiteral("质检部");
    // Returns after the modal editor has been closed, so the callback registered above must
    // already be in place to press its button.
    QVERIFY(RunLookupAddEditor(LookupAddKind::Department, request));
    QCOMPARE(columnTexts(lookupRows, u"name"), QStringList{QStringLiteral("质检部")});
    lookupGrid.setTable(nullptr);
}

void TestMasterdataDevserver::goodsListPagesFiltersAndBatch()
{
    ScopedMessageCapture messages(true);
    TFrm_AA_GoodsList list;
    // Limited to the free area of the screen, so the window still fits on a small test display.
    list.resize(QGuiApplication::primaryScreen()->availableSize().boundedTo(QSize(1366, 740)));
    list.show();
    // The rows and the category tree load separately. Both are waited for, because a category is
    // picked from the tree further down.
    QVERIFY(QTest::qWaitFor([&] { return !list.isBusy() && list.FDM_Master1.isOpen() && !list.isTreeLoading(); }, 30000));
    // the layout's columns, and paging over the demonstration products
    QVERIFY(list.FieldList.startsWith(QStringLiteral("goodsid,picfile,tablecode,name")));
    QVERIFY(list.Paging.pageCount > 1);
    QVERIFY(!list.pagingBar->SpBtFirst->isEnabled() && !list.pagingBar->SpBtPrior->isEnabled());
    QVERIFY(list.pagingBar->SpBtNext->isEnabled() && list.pagingBar->SpBtLast->isEnabled() && list.pagingBar->SpBtAll->isEnabled());
    QVERIFY(list.pagingBar->StatusPanels[1]->text().startsWith(QStringLiteral("总页数：")));
    QCOMPARE(list.ListCondition, QStringLiteral("1=1 and a.useflag=0"));
    SaveScreenshot(&list, QStringLiteral("goods_list.png"));
    // Enter in a filter presses none of 全勾, 全清 and 查询
    auto ticked = [&] {
        int n = 0;
        // Counts the ticked boxes of the whole window, so a press of 全勾 or 全清 would show as a
        // changed number.
        for (QCheckBox *c : list.findChildren<QCheckBox *>())
            n += c->isChecked();
        return n;
    };
    const int tickedBefore = ticked();
    list.activateWindow();
    list.F_Tablecode.edit->setFocus();
    QTest::keyClick(list.F_Tablecode.edit, Qt::Key_Return);
    QCOMPARE(ticked(), tickedBefore);
    // A press of 查询 would have started a query, and the list would be busy now.
    QVERIFY(!list.isBusy());

    list.pagingBar->SpBtNext->click();
    QVERIFY(QTest::qWaitFor([&] { return !list.isBusy(); }, 20000));
    QCOMPARE(list.Paging.curPage, 2);
    QVERIFY(list.pagingBar->SpBtFirst->isEnabled());

    // a name filter and a category from the tree, quotes and wildcards literal
    list.F_Name.box->setChecked(true);
    list.F_Name.edit->setText(QStringLiteral("交换机"));
    QTreeWidgetItem *network = findNode(list.TreeView1, QStringLiteral("网络设备"));
    QVERIFY(network);
    list.TreeView1->setCurrentItem(network);
    list.Query();
    QVERIFY(QTest::qWaitFor([&] { return !list.isBusy(); }, 20000));
    // The new filter starts at page 1 again, since page 2 of the previous result has no meaning
    // for it.
    QCOMPARE(list.Paging.curPage, 1);
    QVERIFY(list.ListCondition.contains(QStringLiteral("(a.name like '%交换机%' or a.namecode like '%交换机%')")));
    // The dot before the wildcard closes the id. '1.3.%' finds category 3 and all below it, but
    // not a category 30 with the path "1.30.".
    QVERIFY(list.ListCondition.endsWith(QStringLiteral(" and a.levelcode like '1.3.%'")));
    QVERIFY(list.FDM_Master1.recordCount() > 0);
    for (const QString &n : columnTexts(list.FDM_Master1, u"name"))
        QVERIFY2(n.contains(QStringLiteral("交换机")), qPrintable(n));

    // all rows in one answer: every page button off
    list.pagingBar->SpBtAll->click();
    QVERIFY(QTest::qWaitFor([&] { return !list.isBusy(); }, 20000));
    QCOMPARE(list.Paging.queryFlag, 0);
    QVERIFY(!list.pagingBar->SpBtFirst->isEnabled() && !list.pagingBar->SpBtNext->isEnabled() && !list.pagingBar->SpBtAll->isEnabled());

    // batch: the unit of three ticked products, then the disabled flag
    for (int r = 0; r < 3; ++r)
        list.cxGDBTV_M->setRowChecked(r, true);
    // The ids are noted before the batch runs, because the rows may be loaded anew afterwards.
    // They are then used to read the three products straight from the table.
    const QList<qint64> keys = {list.FDM_Master1.intValue(0, list.FDM_Master1.findColumn(u"goodsid")),
                                list.FDM_Master1.intValue(1, list.FDM_Master1.findColumn(u"goodsid")),
                                list.FDM_Master1.intValue(2, list.FDM_Master1.findColumn(u"goodsid"))};
    onNextModal<TFrm_AA_PatchEdit1>([](TFrm_AA_PatchEdit1 *picker) {
        QVERIFY(QTest::qWaitFor([picker] { return !picker->isLoading(); }, 20000));
        // 启用 is stored as 0, so the products still satisfy the list's condition a.useflag=0 and
        // remain in the list for the deletion test.
        picker->BoxGoodsFlag()->setCurrentIndex(0); // 启用
        picker->BitBtn2()->click();
    });
    list.BatchUpdate(QStringLiteral("useflag"), -10);
    QVERIFY(QTest::qWaitFor([&] { return !list.isBusy(); }, 20000));
    QVERIFY(list.LastWalkLines.isEmpty());
    MemTable check;
    QVERIFY(SrvGetPackData(check, m_client, 0, QStringLiteral("aa_goods"), QStringLiteral("goodsid,useflag"),
                           QStringLiteral("goodsid asc"), 1,
                           QStringLiteral("goodsid=%1 or goodsid=%2 or goodsid=%3").arg(keys[0]).arg(keys[1]).arg(keys[2])));
    QCOMPARE(columnTexts(check, u"useflag"), (QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")}));

    // delete: the first product is on contracts and stays, the last one goes without a reload
    list.cxGDBTV_M->setAllChecked(false);
    const int before = list.FDM_Master1.recordCount();
    QCOMPARE(list.FDM_Master1.text(0, list.FDM_Master1.findColumn(u"name")), QStringLiteral("千兆交换机"));
    list.cxGDBTV_M->setRowChecked(0, true);
    list.cxGDBTV_M->setRowChecked(before - 1, true);
    const auto shown = closeFailureList();
    // This list reports the end of a deletion with walkFinished, and its failures are in
    // LastWalkLines, not in LastDeleteLines as in the dictionary list.
    QSignalSpy walked(&list, &forms::ListWindow::walkFinished);
    list.SpBtDeleteClick();
    QVERIFY(walked.wait(20000) || walked.count() == 1);
    QCOMPARE(list.LastWalkLines, QStringList{QStringLiteral("序号1：该产品已被合同使用，不能删除！")});
    QCOMPARE(*shown, list.LastWalkLines.first());
    QCOMPARE(list.FDM_Master1.recordCount(), before - 1);
    // The refused product keeps its tick, so the user can see which row the message is about.
    QVERIFY(list.cxGDBTV_M->checkedRows() == std::vector<int>{0});
}

void TestMasterdataDevserver::goodsEditorSaves()
{
    ScopedMessageCapture messages(true);
    // a grid standing for the opener, with a picture column the editor never writes
    MemTable rows;
    DataGrid grid;
    grid.setKeyField(QStringLiteral("goodsid"));
    QVERIFY(SrvGetPackData(rows, m_client, 0, QStringLiteral("v_aa_goodslist a"), QStringLiteral("*"),
                           QStringLiteral("goodsid asc"), 1, QStringLiteral("goodsid=2")));
    GridDefinition columns;
    // The grid shows three columns, but the table behind it holds the whole row of the view. The
    // checks below read columns from it that the grid does not display.
    for (const char *f : {"goodsid", "name", "remark"}) {
        GridColumn c;
        c.field = QString::fromLatin1(f);
        columns.columns.push_back(c);
    }
    grid.setDefinition(columns);
    grid.setTable(&rows);
    // The focused row supplies the key for RecordId, so without a focused row the editor would not
    // know which product to load.
    QVERIFY(grid.focusRow(0));

    TFrm_AA_GoodsEdit1 editor;
    editor.IsModify = 1;
    editor.RecordId = grid.focusedKey().toLongLong();
    handBackTo(editor, grid, GoodsWriteBackSkip);
    editor.show();
    // The texts of boxes such as the unit come from separate side loads, so an idle editor alone
    // does not mean that they are filled in.
    QVERIFY(QTest::qWaitFor([&] { return !editor.isBusy() && !editor.sideLoadsRunning(); }, 20000));
    QCOMPARE(editor.Fields->Edit1->text(), QStringLiteral("固态硬盘"));
    QCOMPARE(editor.Fields->Box_Unit->text(), QStringLiteral("个"));
    SaveScreenshot(&editor, QStringLiteral("goods_edit.png"));

    // the number is required when modifying
    editor.Fields->Edit3->clear();
    editor.BitBtn2Click();
    QCOMPARE(messages.infoTexts().last(), QStringLiteral("产品编号不能为空，请重新输入！"));
    editor.Fields->Edit3->setText(QStringLiteral("CP0002"));
    editor.Fields->Memo1->setPlainText(QStringLiteral("NVMe 固态"));
    // Clearing the pick must store null and not 0, as the check after the save shows.
    editor.Fields->Box_Goodstype->clearPick();
    editor.BitBtn2Click();
    QVERIFY(QTest::qWaitFor([&] { return !editor.isVisible(); }, 20000));
    // The changed remark arrives in the opener's table through handBackTo(), without a reload of
    // the row by the test.
    QCOMPARE(rows.text(0, rows.findColumn(u"remark")), QStringLiteral("NVMe 固态"));
    QVERIFY(rows.isNull(0, rows.findColumn(u"goodstypeid")));

    // a new product without a number is numbered by the server and appended
    TFrm_AA_GoodsEdit1 add;
    add.IsModify = 0;
    add.TypedName = QStringLiteral("光模块");
    handBackTo(add, grid, GoodsWriteBackSkip);
    add.show();
    QVERIFY(QTest::qWaitFor([&] { return !add.isBusy(); }, 20000));
    QCOMPARE(add.Fields->Edit1->text(), QStringLiteral("光模块"));
    // The price is minus five. The saved row is expected to show 0, so a negative price does not
    // reach the product.
    add.Fields->Num_InPrice->setValue(Decimal(-5, 0));
    add.BitBtn1Click();
    // BitBtn1 keeps the window open, so the end of the save shows in the appended row and not in a
    // closed window.
    QVERIFY(QTest::qWaitFor([&] { return !add.isBusy() && rows.recordCount() == 2; }, 20000));
    QVERIFY(add.Fields->Edit1->text().isEmpty());
    QVERIFY(rows.text(1, rows.findColumn(u"tablecode")).startsWith(QStringLiteral("CP")));
    QCOMPARE(rows.text(1, rows.findColumn(u"inprice")).toDouble(), 0.0);
    add.close();
    // The grid lets go of the table while both still exist.
    grid.setTable(nullptr);
}

void TestMasterdataDevserver::companyListSearchAndBatch()
{
    ScopedMessageCapture messages(true);
    TFrm_Clt_CompanyList list;
    list.show();
    QVERIFY(QTest::qWaitFor([&] { return !list.isBusy() && list.FDM_Master1.isOpen(); }, 30000));
    QVERIFY(list.Paging.pageCount > 1);
    SaveScreenshot(&list, QStringLiteral("company_list.png"));

    // the name mode with a quote: no match, and no error
    list.ComboBox1->setCurrentIndex(2);
    list.Edit1->setText(QStringLiteral("金陵'"));
    list.SpeedButton3Click();
    QVERIFY(QTest::qWaitFor([&] { return !list.isBusy(); }, 20000));
    // The quote is doubled inside the literal: 金陵' becomes '%金陵''%'. It stays part of the search
    // text, so the search finds nothing and does not break the statement.
    QCOMPARE(list.SearchCondition, QStringLiteral(" (a.name like '%金陵''%' or a.namecode like '%金陵''%')"));
    QCOMPARE(list.FDM_Master1.recordCount(), 0);

    list.Edit1->setText(QStringLiteral("金陵"));
    list.SpeedButton3Click();
    // One match is required, since the next steps tick row 0 and take it to be this company.
    QVERIFY(QTest::qWaitFor([&] { return !list.isBusy() && list.FDM_Master1.recordCount() == 1; }, 20000));

    // party A only (金陵): clearing party A is refused, the category batch goes through
    const int row = 0;
    list.cxGDBTV_M->setRowChecked(row, true);
    onNextModal<TFrm_AA_PatchEdit1>([](TFrm_AA_PatchEdit1 *picker) {
        QVERIFY(QTest::qWaitFor([picker] { return !picker->isLoading(); }, 20000));
        picker->BoxGoodsFlag()->setCurrentIndex(0); // 取消
        picker->BitBtn2()->click();
    });
    closeFailureList();
    QSignalSpy walked(&list, &forms::ListWindow::walkFinished);
    // Taking away party A would leave the company with neither flag, so the row is refused and
    // keeps its value. The batch ends normally and reports the reason as a line of the failure
    // list.
    list.BatchUpdate(QStringLiteral("jflag"), -16);
    QVERIFY(walked.wait(20000) || walked.count() == 1);
    QCOMPARE(list.LastWalkLines, QStringList{QStringLiteral("序号：1：甲方标志和乙方标志必选其一！")});
    QVERIFY(list.FDM_Master1.intValue(row, list.FDM_Master1.findColumn(u"jflag")) != 0);

    onNextModal<TFrm_AA_PatchEdit1>([](TFrm_AA_PatchEdit1 *picker) {
        QVERIFY(QTest::qWaitFor([picker] { return !picker->isLoading(); }, 20000));
        picker->BoxGoodsFlag()->setCurrentIndex(1); // 增加
        picker->BitBtn2()->click();
    });
    // Adding party B cannot break the rule that one of the two flags is set. The empty
    // LastWalkLines afterwards shows that the line of the previous batch does not linger.
    list.BatchUpdate(QStringLiteral("yflag"), -17);
    QVERIFY(QTest::qWaitFor([&] { return !list.isBusy(); }, 20000));
    QVERIFY(list.LastWalkLines.isEmpty());
    QVERIFY(list.FDM_Master1.intValue(row, list.FDM_Master1.findColumn(u"yflag")) != 0);

    // "显示全部" reloads from the first page with every company
    list.ComboBox1->setCurrentIndex(CompanyShowAllMode);
    list.ReloadFromFirstPage();
    QVERIFY(QTest::qWaitFor([&] { return !list.isBusy() && list.FDM_Master1.recordCount() > 1; }, 20000));
    QCOMPARE(list.SearchCondition, QStringLiteral("1=1"));
}

void TestMasterdataDevserver::companyEditorChecksParties()
{
    ScopedMessageCapture messages(true);
    // The table starts without rows and without columns. Everything checked in it at the end comes
    // from the record that the editor hands back.
    MemTable rows;
    DataGrid grid;
    grid.setKeyField(QStringLiteral("companyid"));
    grid.setTable(&rows);
    TFrm_Clt_CompanyEdit1 editor;
    editor.IsModify = 0;
    // The category is passed as id and name together. 4 is the id of 供应商 in the demonstration
    // rows, and the saved row is later expected to show that name.
    editor.DefaultCompanyTypeId = 4;
    editor.DefaultCompanyTypeName = QStringLiteral("供应商");
    handBackTo(editor, grid);
    editor.show();
    QVERIFY(QTest::qWaitFor([&] { return !editor.isBusy(); }, 20000));
    QCOMPARE(editor.Fields->Box_Goodstype->text(), QStringLiteral("供应商"));
    QVERIFY(editor.Fields->CB_JF->isChecked() && editor.Fields->CB_YF->isChecked());
    SaveScreenshot(&editor, QStringLiteral("company_edit.png"));
    editor.Fields->Edit1->setText(QStringLiteral("合肥新材料有限公司"));
    // Both flags are ticked in a new company, so both have to be cleared to reach the refusal.
    editor.Fields->CB_JF->setChecked(false);
    editor.Fields->CB_YF->setChecked(false);
    editor.BitBtn2Click();
    QCOMPARE(messages.infoTexts().last(), PartyFlagsMessage);
    // One of the two flags is enough. The window closes after this save, while the refused one
    // before it left the window open with its texts.
    editor.Fields->CB_YF->setChecked(true);
    editor.BitBtn2Click();
    QVERIFY(QTest::qWaitFor([&] { return !editor.isVisible(); }, 20000));
    // Two clicks on save but one row: the refused attempt handed nothing back.
    QCOMPARE(rows.recordCount(), 1);
    QVERIFY(rows.text(0, rows.findColumn(u"tablecode")).startsWith(QStringLiteral("KH")));
    QCOMPARE(rows.text(0, rows.findColumn(u"by_companytype")), QStringLiteral("供应商"));
    grid.setTable(nullptr);
}

// Creates the QApplication that the windows need and runs the slots. The moc file is included
// after it because a class with Q_OBJECT is declared in this .cpp and not in a header.
QTEST_MAIN(TestMasterdataDevserver)
#include "test_masterdata_devserver.moc"
