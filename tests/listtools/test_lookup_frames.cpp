// The two lookup frames against the scripted server: the conditions each
// source sends (search columns, literal wildcards and quotes, scopes), the
// keyboard flow of a drop-down, what a pick writes into edits and grid
// lines, "清空数据" and "退出", "新增", and overlapping loads.
#include "core/right_codes.h"
#include "listtools_fixture.h"

#include "listtools/code_lookup_frame.h"
#include "listtools/editor_hooks.h"
#include "listtools/entity_lookup_frame.h"
#include "listtools/lookup_edit.h"
#include "platform/grid/data_grid.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QtTest>

namespace {

// Both frames send their list loads under this method name. The tests use the same constant to
// script replies, to filter recorded requests and to compare the method of a request, so the
// trailing slash is part of the value.
const QString kPack = QStringLiteral("AA_GetPackData/");

// Keys 11 to 13 differ from the row indexes 0 to 2, so a test can tell a picked key from a row
// number. The row order matters: keyboardFlow expects row 1 to be key 12 and row 2 to be key 13.
// The scripted reply carries these rows whatever condition was sent, so narrowing is checked on
// the condition and not on the row count.
MemTable unitRows()
{
    return makeTable({{"unitid", FieldType::Int32}, {"name", FieldType::WideString}, {"namecode", FieldType::WideString}},
                     {{11, QStringLiteral("个"), QStringLiteral("g")},
                      {12, QStringLiteral("箱"), QStringLiteral("x")},
                      {13, QStringLiteral("米"), QStringLiteral("m")}});
}

// A host form: one panel per frame, the target edits and companions.
struct Host {
    // Declared first because the initializers below pass &form as parent and members are
    // initialized in declaration order. The form is held by value, so its destructor deletes its
    // child widgets. The tests create the fixture before the Host, which means the widgets go
    // before the scripted server does.
    QWidget form;
    LookupPanel *PL_OneQuery = new LookupPanel(&form);
    LookupPanel *PL_TwoQuery = new LookupPanel(&form);
    TFrm_AA_OneQuery *one = new TFrm_AA_OneQuery(PL_OneQuery);
    TFrm_AA_TwoQuery *two = new TFrm_AA_TwoQuery(PL_TwoQuery);
    LookupEdit *edit = new LookupEdit(&form);
    LookupEdit *department = new LookupEdit(&form);
    LookupEdit *currency = new LookupEdit(&form);
    LookupEdit *chargeType = new LookupEdit(&form);
    QDoubleSpinBox *unpaid = new QDoubleSpinBox(&form);
    QLineEdit *amount = new QLineEdit(&form);
    // Null until the constructor body fills it. The seven slots carry meaning by position:
    // companyPick reads them as linkman, phone, adr, fax, taxno, bankno and bank, and an invoice
    // pick puts its invoiceno into slot 0.
    std::array<QLineEdit *, 7> info{};

    // Shows the form and waits until it is exposed. A child widget counts as visible only while
    // its ancestors are shown, so the isVisible() checks on the panels and the simulated keys need
    // a form that is really on screen.
    Host()
    {
        form.resize(500, 300);
        edit->setGeometry(10, 10, 200, 24);
        for (auto &i : info)
            i = new QLineEdit(&form);
        // A QDoubleSpinBox stops at 99.99 by default and would clamp the unpaid amount of 120 in
        // invoiceAndPlanPicks. Two decimals keep the 23.45 of the invoice intact.
        unpaid->setRange(-1e9, 1e9);
        unpaid->setDecimals(2);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }

    // Returns a copy of the pointers, so a test can null a slot before passing the list on, as
    // companyPick does with slot 3, and still reach the edit through info.
    TFrm_AA_TwoQuery::InfoEditList infoList() const
    {
        TFrm_AA_TwoQuery::InfoEditList l{};
        for (size_t i = 0; i < info.size(); ++i)
            l[i] = info[i];
        return l;
    }
};

// Runs the event loop until the frame reports no load, for at most 10 seconds, and returns false
// on a timeout; callers wrap it in QVERIFY. It relies on the load being flagged before OpenLookup
// or setText returns. If the flag came later, the first check would succeed at once and the test
// would read the previous list.
bool waitLoaded(LookupFrameBase *frame)
{
    return QTest::qWaitFor([frame] { return !frame->isLoading(); }, 10000);
}

} // namespace

// Qt Test runs the private slots in the order declared here and calls a slot once per row of the
// matching _data slot. Each test builds its own fixture and Host, so widget state does not carry
// over. Editors registered with SetLookupAddEditor are outside both and have to be removed by the
// test that set them.
class TestLookupFrames : public QObject {
    Q_OBJECT
private slots:
    void codeTableRequest();
    void codeTableConditions_data();
    void codeTableConditions();
    void entityConditions_data();
    void entityConditions();
    void keyboardFlow();
    void clearAndClose();
    void companyPick();
    void salesmanPick_data();
    void salesmanPick();
    void invoiceAndPlanPicks();
    void gridPickOfProduct();
    void gridPickOfContractProduct();
    void gridClearKeepsContractKey();
    void codeTableInALineGrid();
    void addButton_data();
    void addButton();
    void addButtonOpensEditor();
    void newestAnswerWins();
    void panelWidths();
};

// Pins the whole request of a code table opening, where codeTableConditions looks at the condition
// text alone.
void TestLookupFrames::codeTableRequest()
{
    ListToolsFixture fx;
    fx.server.replyAlways(kPack, FakeReply::json({{QStringLiteral("msg"), QString()},
                                                  {QStringLiteral("datacontent"), FakeServer::dataContent(unitRows())}}));
    Host h;
    h.one->OpenLookup(h.PL_OneQuery, h.edit, QStringLiteral("aa_unit"), QStringLiteral("unitid"), QStringLiteral("*"),
                      QString());
    QVERIFY(waitLoaded(h.one));
    const FakeRequest r = fx.server.lastRequest();
    QCOMPARE(r.method, kPack);
    // Compared as an ordered list, so a missing, additional or reordered member fails the test,
    // even where the values checked below would still be right.
    QCOMPARE(r.keys(), (QStringList{"loginflag", "accountid", "opid", "flag", "tablename", "fldname", "sort",
                                    "curpage", "condition"}));
    QCOMPARE(r.text(QStringLiteral("flag")), QStringLiteral("1"));
    // text() yields "1" for this member, which does not show its JSON type; the separate check
    // pins it as an integer and not a quoted string.
    QVERIFY(r.isIntMember(QStringLiteral("flag")));
    // The alias belongs to the contract with the condition builder: conditions refer to a.name,
    // a.namecode and a.useflag, which would not resolve without the "a" after the table name.
    QCOMPARE(r.text(QStringLiteral("tablename")), QStringLiteral("aa_unit a"));
    QCOMPARE(r.text(QStringLiteral("fldname")), QStringLiteral("*"));
    QCOMPARE(r.text(QStringLiteral("sort")), QStringLiteral("unitid asc"));
    QCOMPARE(r.text(QStringLiteral("curpage")), QStringLiteral("1"));
    QCOMPARE(h.one->FDM_Pop.recordCount(), 3);
    // The first row becomes current as soon as the list is loaded. Tests that press Enter or call
    // PickCurrent without moving first depend on this.
    QCOMPARE(h.one->currentListRow(), 0);
}

// Rows for codeTableConditions. The expected conditions are complete strings, including the
// leading blank, so a change in spacing or in the order of the parts fails too.
void TestLookupFrames::codeTableConditions_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("rights");   // "admin" or the codes of an ordinary operator
    QTest::addColumn<int>("department");
    QTest::addColumn<QString>("condition");

    // %1 stands twice and one arg() call fills both places. Each row may call arg() just once:
    // inserted text such as "%5[%]" contains something that looks like a marker, and a second call
    // would replace it.
    const QString like = QStringLiteral(" (a.name like '%1' or a.namecode like '%1') and a.useflag=0");
    // With nothing typed, " 1=1" takes the place of the search group, so the parts that follow can
    // be appended with "and" in either case.
    QTest::newRow("opening lists rows in use") << "aa_unit" << "" << "admin" << 0 << " 1=1 and a.useflag=0";
    QTest::newRow("plain text") << "aa_unit" << "xiang" << "admin" << 0 << like.arg("%xiang%");
    QTest::newRow("quote doubled") << "aa_unit" << "O'Neil" << "admin" << 0 << like.arg("%O''Neil%");
    // Wildcards are wrapped in brackets to match themselves. "5%_[a]" becomes "5", "[%]", "[_]",
    // "[[]", "a", "]": the opening bracket is wrapped, while the closing one stays as typed
    // because it has no special meaning on its own.
    QTest::newRow("wildcards literal") << "aa_unit" << "5%_[a]" << "admin" << 0 << like.arg("%5[%][_][[]a]%");
    QTest::newRow("blanks kept") << "aa_unit" << " x " << "admin" << 0 << like.arg("% x %");
    // The cap applies to the typed text before the surrounding wildcards are added: of 80
    // characters, 50 remain, and the pattern is 52 characters long.
    QTest::newRow("search text capped") << "aa_unit" << QString(80, QLatin1Char('y')) << "admin" << 0
                                        << like.arg(QLatin1Char('%') + QString(50, QLatin1Char('y')) + QLatin1Char('%'));
    // The next rows vary one input at a time. With this right and department 5 the scope
    // "departmentid=5" is appended; another right, department 0, an administrator or a table other
    // than aa_department each leave it out.
    QTest::newRow("department scope") << "aa_department" << "" << "0100203" << 5
                                      << " 1=1 and a.useflag=0 and departmentid=5";
    QTest::newRow("department may see all") << "aa_department" << "" << "0103702" << 5 << " 1=1 and a.useflag=0";
    QTest::newRow("department 0 unrestricted") << "aa_department" << "" << "" << 0 << " 1=1 and a.useflag=0";
    QTest::newRow("administrator unrestricted") << "aa_department" << "" << "admin" << 5 << " 1=1 and a.useflag=0";
    QTest::newRow("scope only for departments") << "aa_unit" << "" << "" << 5 << " 1=1 and a.useflag=0";
}

// Opens the code table lookup as the operator of the row, types the search text if there is one,
// and compares the condition of the last request sent.
void TestLookupFrames::codeTableConditions()
{
    QFETCH(QString, table);
    QFETCH(QString, typed);
    QFETCH(QString, rights);
    QFETCH(int, department);
    QFETCH(QString, condition);

    ListToolsFixture fx;
    // The sign-in must come before OpenLookup, since the opening load already carries the scope.
    // Administrator rows keep the fixture's own sign-in and just set the department, which is how
    // a row can show that department 5 is ignored for them.
    if (rights != QLatin1String("admin"))
        ListToolsFixture::signInAs(rights, department);
    else
        EditSession().OpDepartmentId = department;
    fx.server.replyAlways(kPack, FakeReply::json({{QStringLiteral("msg"), QString()},
                                                  {QStringLiteral("datacontent"), FakeServer::dataContent(unitRows())}}));
    Host h;
    // The key field is derived from the table name by dropping the first three characters:
    // "aa_unit" gives "unitid" and "aa_department" gives "departmentid". A new row needs a table
    // that follows this pattern.
    h.one->OpenLookup(h.PL_OneQuery, h.edit, table, table.mid(3) + QStringLiteral("id"), QStringLiteral("*"), QString());
    QVERIFY(waitLoaded(h.one));
    // Rows without search text are judged by the opening request. For the others a second load
    // follows, and the first wait keeps the two from overlapping, so the last recorded condition
    // is the typed one.
    if (!typed.isEmpty()) {
        h.one->Edit1->setText(typed);
        QVERIFY(waitLoaded(h.one));
    }
    QCOMPARE(fx.lastCondition(), condition);
}

// Rows for entityConditions. The expected text is built from the search group or " 1=1", then
// a.useflag=0, then the host's extra condition, then the staff scopes. The sort column is given
// per row because it does not always equal the key that is passed in.
void TestLookupFrames::entityConditions_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<int>("departmentTag");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("sort");

    // Builds the expected search group from the column list, in the given order. In '%%2%' the
    // first and last percent signs are literal, so "name" and "HT" give a.name like '%HT%'. Both
    // values go into one arg() call, which does not rescan inserted text; this matters for
    // patterns that contain percent signs themselves.
    auto like = [](const QStringList &cols, const QString &pattern) {
        QStringList t;
        for (const QString &c : cols)
            t << QStringLiteral("a.%1 like '%%2%'").arg(c, pattern);
        return QStringLiteral(" (") + t.join(QStringLiteral(" or ")) + QStringLiteral(")");
    };
    QTest::newRow("party A opening") << "aa_company" << "companyid" << "jflag=1" << "" << "admin" << 0
                                     << " 1=1 and a.useflag=0 and jflag=1" << "companyid asc";
    // Quote and wildcard escaping work together here: the typed quote is doubled and the typed
    // percent sign is bracketed, so the three typed characters end up as "李''[%]" in each of the
    // six columns.
    QTest::newRow("company search") << "aa_company" << "companyid" << "yflag=1" << "李'%" << "admin" << 0
                                    << like({"name", "namecode", "tablecode", "linkman", "phone", "adr"}, "李''[%]")
                                           + " and a.useflag=0 and yflag=1"
                                    << "companyid asc";
    QTest::newRow("product search") << "v_aa_goodslist" << "goodsid" << "" << "M6_" << "admin" << 0
                                    << like({"tablecode", "name", "namecode", "goodsmodal", "providerno", "barcode", "remark"},
                                            "M6[_]")
                                           + " and a.useflag=0"
                                    << "goodsid asc";
    // The host passes goodsid, but the list is expected to sort by pactgoodsid. One product can
    // stand on several contract lines, so goodsid would not identify a row;
    // gridPickOfContractProduct checks the same key in the list.
    QTest::newRow("contract product lines by their own key")
        << "v_aa_pactgoodslist" << "goodsid" << "qty>by_referqty and pactid=9" << "[x" << "admin" << 0
        << like({"by_goodsno", "by_goodsname", "by_goodsnamecode", "by_goodsmodal", "by_goodsproviderno",
                 "by_goodsbarcode", "by_goodsremark"},
                "[[]x")
               + " and a.useflag=0 and qty>by_referqty and pactid=9"
        << "pactgoodsid asc";
    QTest::newRow("contract search") << "v_aa_pactlist" << "pactid" << "pactflag=1" << "HT" << "admin" << 0
                                     << like({"tablecode", "name", "namecode", "remark"}, "HT")
                                            + " and a.useflag=0 and pactflag=1"
                                     << "pactid asc";
    QTest::newRow("invoice search") << "v_aa_pactinvoicelist" << "pactinvoiceid" << "billtype=0 and pactid=9" << "007"
                                    << "admin" << 0
                                    << like({"tablecode", "invoiceno"}, "007") + " and a.useflag=0 and billtype=0 and pactid=9"
                                    << "pactinvoiceid asc";
    // useflag=0 appears twice on purpose, once with the alias from the frame and once from the
    // host. The extra condition is appended as it was given and is not merged with the frame's own
    // part.
    QTest::newRow("plan search by number") << "v_aa_pactprojectlist" << "pactprojectid"
                                           << "useflag=0 and billtype=1 and pactid=9" << "JH" << "admin" << 0
                                           << like({"tablecode"}, "JH") + " and a.useflag=0 and useflag=0 and billtype=1 and pactid=9"
                                           << "pactprojectid asc";
    QTest::newRow("staff search") << "v_aa_stafflist" << "staffid" << "" << "wang" << "admin" << 0
                                  << like({"name", "namecode", "tablecode", "phone", "adr", "remark"}, "wang")
                                         + " and a.useflag=0"
                                  << "staffid asc";
    // Two departments meet in this row: 5 is the operator's own, set by signInAs in the test, and
    // 3 is the one chosen in the department edit. Both scopes are appended, and staff without a
    // department stay listed under the chosen one.
    QTest::newRow("salesman of a restricted operator in a chosen department")
        << "v_aa_stafflist" << "staffid" << "ywy_flag=1" << "" << "" << 3
        << " 1=1 and a.useflag=0 and ywy_flag=1 and departmentid=5 and staffid=7 and (a.departmentid=3 or a.departmentid is null)"
        << "staffid asc";
    // Same operator and same chosen department as the row before, but without ywy_flag=1. The
    // staffid scope and the chosen department both drop out, and the operator's own department
    // remains.
    QTest::newRow("agent of a restricted operator: department scope only")
        << "v_aa_stafflist" << "staffid" << "" << "" << "" << 3 << " 1=1 and a.useflag=0 and departmentid=5" << "staffid asc";
    // For an administrator the operator's scopes disappear, while the chosen department still
    // narrows the list, because it is a choice on the form and not a right.
    QTest::newRow("salesman of an administrator in a chosen department")
        << "v_aa_stafflist" << "staffid" << "ywy_flag=1" << "" << "admin" << 3
        << " 1=1 and a.useflag=0 and ywy_flag=1 and (a.departmentid=3 or a.departmentid is null)" << "staffid asc";
    QTest::newRow("receiver ignores the department edit")
        << "v_aa_stafflist" << "staffid" << "skr_flag=1" << "" << "admin" << 3 << " 1=1 and a.useflag=0 and skr_flag=1"
        << "staffid asc";
    // A department edit with Tag 0 counts as nothing chosen. Without this case a condition on
    // departmentid=0 could slip in and leave the list without the staff of real departments.
    QTest::newRow("salesman without a department chosen")
        << "v_aa_stafflist" << "staffid" << "ywy_flag=1" << "" << "admin" << 0 << " 1=1 and a.useflag=0 and ywy_flag=1"
        << "staffid asc";
}

// Runs one entity lookup per row and checks condition, sort and table name of the last request.
// All three come from the source name and the extra condition, so they are checked together.
void TestLookupFrames::entityConditions()
{
    QFETCH(QString, source);
    QFETCH(QString, key);
    QFETCH(QString, extra);
    QFETCH(QString, typed);
    QFETCH(QString, rights);
    QFETCH(int, departmentTag);
    QFETCH(QString, condition);
    QFETCH(QString, sort);

    ListToolsFixture fx;
    if (rights != QLatin1String("admin"))
        ListToolsFixture::signInAs(rights, 5);
    // The reply carries no datacontent. The list contents play no part in this test, just the
    // request that was sent.
    fx.server.replyAlways(kPack, FakeReply::json({{QStringLiteral("msg"), QString()}}));
    Host h;
    // Set before OpenLookup, because the opening request already contains the chosen department.
    // Tag 0 goes with an empty text, the state of an edit without a choice.
    h.department->setPick(departmentTag, departmentTag ? QStringLiteral("销售部") : QString());
    h.two->OpenLookup(h.PL_TwoQuery, h.edit, source, key, QStringLiteral("*"), extra, h.department);
    QVERIFY(waitLoaded(h.two));
    if (!typed.isEmpty()) {
        h.two->Edit1->setText(typed);
        QVERIFY(waitLoaded(h.two));
    }
    QCOMPARE(fx.lastCondition(), condition);
    QCOMPARE(fx.server.lastRequest().text(QStringLiteral("sort")), sort);
    QCOMPARE(fx.server.lastRequest().text(QStringLiteral("tablename")), source + QStringLiteral(" a"));
}

// Walks one drop-down through a whole session: open, search, move, pick, reopen, cancel, pick from
// the list, and Enter on an empty list. The steps build on each other, since each one starts from
// the value the previous one left in the edit.
void TestLookupFrames::keyboardFlow()
{
    ListToolsFixture fx;
    fx.server.replyAlways(kPack, FakeReply::json({{QStringLiteral("msg"), QString()},
                                                  {QStringLiteral("datacontent"), FakeServer::dataContent(unitRows())}}));
    Host h;
    // Links panel and edit. Opening the drop-down then emits popupInit, and the handler below
    // starts the load; without that handler the panel would open with no list behind it.
    h.edit->setPopupPanel(h.PL_OneQuery);
    int inits = 0;
    // The edit is also the context object, so the connection ends with it. The counter makes sure
    // that one key press initializes the lookup once, since a second init would send a second
    // request.
    QObject::connect(h.edit, &LookupEdit::popupInit, h.edit, [&] {
        ++inits;
        h.one->OpenLookup(h.PL_OneQuery, h.edit, QStringLiteral("aa_unit"), QStringLiteral("unitid"), QStringLiteral("*"),
                          QString());
    });

    // Down opens the drop-down and lists the rows in use.
    QTest::keyClick(h.edit, Qt::Key_Down);
    QCOMPARE(inits, 1);
    QVERIFY(h.PL_OneQuery->isVisible());
    QVERIFY(h.edit->isPopupOpen());
    QVERIFY(waitLoaded(h.one));
    QCOMPARE(h.one->FDM_Pop.recordCount(), 3);

    // Typing narrows the list; the search box keeps every key.
    QTest::keyClicks(h.one->Edit1, QStringLiteral("ab"));
    QCOMPARE(h.one->Edit1->text(), QStringLiteral("ab"));
    QVERIFY(waitLoaded(h.one));
    // One load per key; they may reach the server in any order.
    QStringList sent;
    for (const FakeRequest &r : fx.server.requests(kPack))
        sent << r.text(QStringLiteral("condition"));
    const QString ab = QStringLiteral(" (a.name like '%ab%' or a.namecode like '%ab%') and a.useflag=0");
    QVERIFY2(sent.contains(ab), qPrintable(sent.join('|')));
    // The frame's own condition is the one for the complete text "ab", whatever order the two
    // requests arrived in. That is why it is read from the frame here and not from the last
    // request.
    QCOMPARE(h.one->QueryCondition(), ab);

    // Up and Down move the list row without moving the caret.
    h.one->Edit1->setCursorPosition(1);
    // Starting from row 0, two presses reach row 2. The caret was put at position 1, in the middle
    // of "ab", so a jump to either end would show in the cursor check below.
    QTest::keyClick(h.one->Edit1, Qt::Key_Down);
    QTest::keyClick(h.one->Edit1, Qt::Key_Down);
    QCOMPARE(h.one->currentListRow(), 2);
    // Row 2 is the last one. A further Down stays there and does not wrap to the top, so the
    // following Up lands on row 1.
    QTest::keyClick(h.one->Edit1, Qt::Key_Down);
    QCOMPARE(h.one->currentListRow(), 2);
    QTest::keyClick(h.one->Edit1, Qt::Key_Up);
    QCOMPARE(h.one->currentListRow(), 1);
    QCOMPARE(h.one->Edit1->cursorPosition(), 1);

    // Enter picks: name as text, key as Tag, the drop-down closed.
    QTest::keyClick(h.one->Edit1, Qt::Key_Return);
    QCOMPARE(h.edit->text(), QStringLiteral("箱"));
    QCOMPARE(h.edit->tag(), 12);
    // The key can be read in two ways, through tag() and through the property named "Tag"; both
    // must give the same number.
    QCOMPARE(h.edit->property("Tag").toInt(), 12);
    QCOMPARE(h.one->PickedId, 12);
    QVERIFY(!h.PL_OneQuery->isVisible());

    // Opening again empties the search box and lists everything, the
    // chosen value current.
    h.edit->dropDown();
    QCOMPARE(h.one->Edit1->text(), QString());
    QVERIFY(waitLoaded(h.one));
    QCOMPARE(fx.lastCondition(), QStringLiteral(" 1=1 and a.useflag=0"));
    // Row 1 and not row 0 is current because the edit still holds key 12, which is found at index
    // 1 of the reloaded list. Enter straight after reopening would therefore keep the value.
    QCOMPARE(h.one->currentListRow(), 1);

    // Esc closes and keeps the value.
    QTest::keyClick(h.one->Edit1, Qt::Key_Down);
    // Moves the list on to key 13 before Esc. If moving through the list already wrote to the
    // edit, the checks for key 12 below would fail.
    QTest::keyClick(h.one->Edit1, Qt::Key_Escape);
    QVERIFY(!h.PL_OneQuery->isVisible());
    QCOMPARE(h.edit->tag(), 12);
    QCOMPARE(h.edit->text(), QStringLiteral("箱"));

    // Enter in the list picks as well.
    h.edit->dropDown();
    QVERIFY(waitLoaded(h.one));
    // Here the list has the focus instead of the search box, and the key is the keypad Enter,
    // which Qt reports as Key_Enter and not as the Key_Return used above.
    h.one->cxGrid1->focusRow(2);
    QTest::keyClick(h.one->cxGrid1, Qt::Key_Enter);
    QCOMPARE(h.edit->tag(), 13);
    QCOMPARE(h.edit->text(), QStringLiteral("米"));

    // Nothing matches: Enter clears the field.
    fx.server.replyAlways(kPack, FakeReply::json({{QStringLiteral("msg"), QString()}}));
    h.edit->dropDown();
    QVERIFY(waitLoaded(h.one));
    // An empty list has no current row, reported as -1. Enter then writes Tag 0 and an empty text,
    // so the edit does not keep key 13 from the previous pick.
    QCOMPARE(h.one->currentListRow(), -1);
    QTest::keyClick(h.one->Edit1, Qt::Key_Return);
    QCOMPARE(h.edit->tag(), 0);
    QCOMPARE(h.edit->text(), QString());
}

// Compares the two buttons on the same chosen value: closing leaves key 12 in the edit, clearing
// sets it to 0, and both hide the panel.
void TestLookupFrames::clearAndClose()
{
    ListToolsFixture fx;
    fx.server.replyAlways(kPack, FakeReply::json({{QStringLiteral("msg"), QString()},
                                                  {QStringLiteral("datacontent"), FakeServer::dataContent(unitRows())}}));
    Host h;
    h.edit->setPopupPanel(h.PL_OneQuery);
    QObject::connect(h.edit, &LookupEdit::popupInit, h.edit, [&] {
        h.one->OpenLookup(h.PL_OneQuery, h.edit, QStringLiteral("aa_unit"), QStringLiteral("unitid"), QStringLiteral("*"),
                          QString());
    });
    // Set directly, without going through the list, so the test starts with a known value and does
    // not depend on picking.
    h.edit->setPick(12, QStringLiteral("箱"));

    h.edit->dropDown();
    QVERIFY(waitLoaded(h.one));
    h.one->SpBtClose->click();
    QVERIFY(!h.PL_OneQuery->isVisible());
    QCOMPARE(h.edit->tag(), 12);

    // A double click on the search box empties it and lists everything again.
    h.edit->dropDown();
    QVERIFY(waitLoaded(h.one));
    h.one->Edit1->setText(QStringLiteral("x"));
    QVERIFY(waitLoaded(h.one));
    // Taken after the load for "x" has finished, so the difference counts what the double click
    // causes. Exactly one more request is expected: emptying the box and reloading the list must
    // not each send their own.
    const int before = fx.server.requestCount();
    QTest::mouseDClick(h.one->Edit1, Qt::LeftButton);
    QCOMPARE(h.one->Edit1->text(), QString());
    QVERIFY(waitLoaded(h.one));
    QCOMPARE(fx.server.requestCount(), before + 1);
    QCOMPARE(fx.lastCondition(), QStringLiteral(" 1=1 and a.useflag=0"));

    h.one->SpBtClear->click();
    QVERIFY(!h.PL_OneQuery->isVisible());
    QCOMPARE(h.edit->tag(), 0);
    QCOMPARE(h.edit->text(), QString());
}

// Checks how a company row is spread over the info edits, that a slot without an edit is skipped,
// and that the department edit is left alone.
void TestLookupFrames::companyPick()
{
    ListToolsFixture fx;
    const MemTable rows = makeTable({{"companyid", FieldType::Int32}, {"tablecode", FieldType::WideString},
                                     {"name", FieldType::WideString}, {"linkman", FieldType::WideString},
                                     {"phone", FieldType::WideString}, {"adr", FieldType::WideString},
                                     {"fax", FieldType::WideString}, {"taxno", FieldType::WideString},
                                     {"bankno", FieldType::WideString}, {"bank", FieldType::WideString}},
                                    {{31, "C001", QStringLiteral("华东机械"), QStringLiteral("张三"), "021-1", QStringLiteral("上海"),
                                      "021-2", "TX9", "6222", QStringLiteral("工行")}});
    fx.server.replyAlways(kPack, FakeReply::json({{QStringLiteral("msg"), QString()},
                                                  {QStringLiteral("datacontent"), FakeServer::dataContent(rows)}}));
    Host h;
    // Contacts go into the info edits the host gave; the others stay untouched.
    auto infos = h.infoList();
    // Slot 3 stands for the fax. With a null pointer the pick has to pass over it without shifting
    // the later values: taxno still lands in slot 4. The "keep" text in the real edit would reveal
    // a write.
    infos[3] = nullptr;
    h.info[3]->setText(QStringLiteral("keep"));
    h.two->OpenLookup(h.PL_TwoQuery, h.edit, QStringLiteral("aa_company"), QStringLiteral("companyid"),
                      QStringLiteral("companyid,tablecode,name,linkman,phone,adr,fax,taxno,bankno,bank"),
                      QStringLiteral("jflag=1"), h.department, infos);
    QVERIFY(waitLoaded(h.two));
    // Picks the row that is current after loading, here the one and only row, without involving
    // the keyboard.
    h.two->PickCurrent();
    QCOMPARE(h.edit->text(), QStringLiteral("华东机械"));
    QCOMPARE(h.edit->tag(), 31);
    // Listed in slot order, not in the column order of a table. The row's fax "021-2" is absent,
    // and "keep" stands in its place.
    const QStringList expected = {QStringLiteral("张三"), "021-1", QStringLiteral("上海"), QStringLiteral("keep"),
                                  "TX9", "6222", QStringLiteral("工行")};
    for (int i = 0; i < 7; ++i)
        QCOMPARE(h.info[size_t(i)]->text(), expected[i]);
    // A company pick never touches the department edit.
    QCOMPARE(h.department->tag(), 0);
}

// Rows for salesmanPick. The staff row has departmentid 4 in all of them and the department edit
// starts at 2, so the expected Tag says directly whether the pick wrote to it.
void TestLookupFrames::salesmanPick_data()
{
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QString>("rowDepartment");
    QTest::addColumn<int>("departmentTag");
    QTest::addColumn<QString>("departmentText");

    QTest::newRow("salesman with a department fills it") << "ywy_flag=1" << QStringLiteral("销售二部") << 4
                                                         << QStringLiteral("销售二部");
    // The row still carries departmentid 4, but its department name is empty. The expected result
    // is an untouched edit, so the name decides; otherwise the form would show a key with no text.
    QTest::newRow("salesman without a department leaves it") << "ywy_flag=1" << "" << 2 << QStringLiteral("行政部");
    QTest::newRow("other staff lookups leave it") << "skr_flag=1" << QStringLiteral("销售二部") << 2
                                                  << QStringLiteral("行政部");
}

// Opens the staff lookup with a department already chosen, picks the first row with Enter, and
// checks both the staff edit and the department edit.
void TestLookupFrames::salesmanPick()
{
    QFETCH(QString, extra);
    QFETCH(QString, rowDepartment);
    QFETCH(int, departmentTag);
    QFETCH(QString, departmentText);

    ListToolsFixture fx;
    const MemTable rows = makeTable({{"staffid", FieldType::Int32}, {"tablecode", FieldType::WideString},
                                     {"name", FieldType::WideString}, {"departmentid", FieldType::Int32},
                                     {"by_department", FieldType::WideString}},
                                    {{8, "Y008", QStringLiteral("王五"), 4, rowDepartment}});
    fx.server.replyAlways(kPack, FakeReply::json({{QStringLiteral("msg"), QString()},
                                                  {QStringLiteral("datacontent"), FakeServer::dataContent(rows)}}));
    Host h;
    // A value different from the one in the staff row. Starting with an empty edit would not tell
    // "left as it was" from "cleared".
    h.department->setPick(2, QStringLiteral("行政部"));
    h.two->OpenLookup(h.PL_TwoQuery, h.edit, QStringLiteral("v_aa_stafflist"), QStringLiteral("staffid"),
                      QStringLiteral("staffid,tablecode,name,departmentid,by_department"), extra, h.department);
    QVERIFY(waitLoaded(h.two));
    QTest::keyClick(h.two->Edit1, Qt::Key_Return);
    QCOMPARE(h.edit->text(), QStringLiteral("王五"));
    QCOMPARE(h.edit->tag(), 8);
    QCOMPARE(h.department->tag(), departmentTag);
    QCOMPARE(h.department->text(), departmentText);
}

// Picks an invoice and then a plan through the same frame, to check which charge edits each of
// them fills. The second half starts from the values of the first, so the order of the two blocks
// matters.
void TestLookupFrames::invoiceAndPlanPicks()
{
    ListToolsFixture fx;
    Host h;
    // Called once and still in effect for the second OpenLookup, which does not pass the charge
    // edits again.
    h.two->SetChargeEdits(h.currency, h.chargeType, h.unpaid, h.amount);
    h.currency->setPick(1, QStringLiteral("人民币"));
    h.chargeType->setPick(2, QStringLiteral("现金"));

    // Decimal takes the unscaled number and the count of decimals: 12345 with 2 is 123.45 and 2345
    // with 2 is 23.45. The invoice row has no currency or charge type columns, so those edits have
    // to keep their values.
    MemTable invoice = makeTable({{"pactinvoiceid", FieldType::Int32}, {"tablecode", FieldType::WideString},
                                  {"invoiceno", FieldType::WideString}, {"invoiceamt", FieldType::Currency},
                                  {"by_wjamt", FieldType::Currency}},
                                 {{41, "FP001", "No.8899", QVariant::fromValue(Decimal(12345, 2)),
                                   QVariant::fromValue(Decimal(2345, 2))}});
    fx.server.reply(kPack, FakeReply::json({{QStringLiteral("msg"), QString()},
                                            {QStringLiteral("datacontent"), FakeServer::dataContent(invoice)}}));
    h.two->OpenLookup(h.PL_TwoQuery, h.edit, QStringLiteral("v_aa_pactinvoicelist"), QStringLiteral("pactinvoiceid"),
                      QStringLiteral("*"), QStringLiteral("billtype=0 and pactid=9"), nullptr, h.infoList());
    QVERIFY(waitLoaded(h.two));
    h.two->PickCurrent();
    QCOMPARE(h.edit->text(), QStringLiteral("FP001"));
    QCOMPARE(h.edit->tag(), 41);
    // For an invoice the first info edit receives the invoiceno, while the main edit shows the
    // tablecode.
    QCOMPARE(h.info[0]->text(), QStringLiteral("No.8899"));
    QCOMPARE(h.amount->text(), QStringLiteral("123.45"));
    QCOMPARE(h.unpaid->value(), 23.45);
    QCOMPARE(h.currency->tag(), 1);

    // A plan with a currency but no charge type: only the currency changes.
    MemTable plan = makeTable({{"pactprojectid", FieldType::Int32}, {"tablecode", FieldType::WideString},
                               {"amt", FieldType::Currency}, {"by_wjamt", FieldType::Currency},
                               {"chargecurrencyid", FieldType::Int32}, {"by_chargecurrency", FieldType::WideString},
                               {"chargetypeid", FieldType::Int32}, {"by_chargetype", FieldType::WideString}},
                              {{52, "JH002", QVariant::fromValue(Decimal(500, 0)), QVariant::fromValue(Decimal(120, 0)), 3,
                                QStringLiteral("美元"), 0, QString()}});
    fx.server.reply(kPack, FakeReply::json({{QStringLiteral("msg"), QString()},
                                            {QStringLiteral("datacontent"), FakeServer::dataContent(plan)}}));
    h.two->OpenLookup(h.PL_TwoQuery, h.edit, QStringLiteral("v_aa_pactprojectlist"), QStringLiteral("pactprojectid"),
                      QStringLiteral("*"), QStringLiteral("useflag=0 and billtype=0 and pactid=9"));
    QVERIFY(waitLoaded(h.two));
    h.two->PickCurrent();
    QCOMPARE(h.edit->text(), QStringLiteral("JH002"));
    QCOMPARE(h.edit->tag(), 52);
    // Scale 0 gives "500" without decimals, where the invoice above gave "123.45": the text
    // follows the scale of the value in the row.
    QCOMPARE(h.amount->text(), QStringLiteral("500"));
    QCOMPARE(h.unpaid->value(), 120.0);
    QCOMPARE(h.currency->tag(), 3);
    QCOMPARE(h.currency->text(), QStringLiteral("美元"));
    // The plan row has chargetypeid 0 and an empty name, which counts as no value. Key 2 and its
    // text stay, while currency 3 from the same row replaces key 1.
    QCOMPARE(h.chargeType->tag(), 2);
    QCOMPARE(h.chargeType->text(), QStringLiteral("现金"));
}

namespace {

// The product lines of a contract editor: a grid over a line table whose
// first column opens the entity lookup.
struct LineGrid {
    // Held by value while the grid works on a pointer to it, so the table has to stay at its
    // address for as long as the grid uses it. Each test creates its LineGrid after the Host,
    // which means it is destroyed first, while the form and the grid still exist.
    MemTable lines;
    DataGrid *grid;

    // Builds the line table from the field names a test passes in and puts an editable grid over
    // it. Field types follow from the names, so a test just lists what it needs.
    LineGrid(QWidget *parent, const QStringList &fields)
    {
        std::vector<ColumnDef> defs;
        // The tests run one after another and a later match overrides an earlier one. "by_pactqty"
        // becomes a decimal through its prefix; "by_pactno" matches the same prefix and is set
        // back to text; names ending in "id" become integers. Anything else stays text, among them
        // "by_goodsmaxstock".
        for (const QString &f : fields) {
            FieldType t = FieldType::WideString;
            if (f == QLatin1String("qty") || f == QLatin1String("price") || f.startsWith(QLatin1String("by_pact"))
                || f == QLatin1String("by_referqty"))
                t = FieldType::FmtBCD;
            if (f == QLatin1String("by_pactno"))
                t = FieldType::WideString;
            if (f.endsWith(QLatin1String("id")))
                t = FieldType::Int32;
            defs.emplace_back(f, t, t == FieldType::WideString ? 100 : 0);
        }
        lines.setColumns(defs);
        grid = new DataGrid(parent);
        GridOptions o;
        o.editable = true;
        grid->setOptions(o);
        grid->setTable(&lines);
        grid->setGeometry(0, 40, 480, 200);
        GridDefinition def;
        // The grid has these four columns in this order whatever fields the table has, so
        // by_goodsno is column 0, by_goodsname 1, qty 2 and price 3. Tests that check where the
        // focus goes after a pick depend on it.
        for (const char *f : {"by_goodsno", "by_goodsname", "qty", "price"}) {
            GridColumn c;
            c.field = QString::fromLatin1(f);
            c.caption = c.field;
            c.editor = c.field == QLatin1String("by_goodsno") ? GridEditorKind::Popup : GridEditorKind::Text;
            def.columns.push_back(c);
        }
        grid->setDefinition(def);
        grid->show();
    }
    // The grid belongs to the form and outlives this struct. Without detaching it would be left
    // with a pointer to a destroyed table.
    ~LineGrid() { grid->setTable(nullptr); }
};

} // namespace

// Covers a product pick into an empty line table: a line is added, filled from the product row and
// given a starting quantity.
void TestLookupFrames::gridPickOfProduct()
{
    ListToolsFixture fx;
    const MemTable goods = makeTable({{"goodsid", FieldType::Int32}, {"tablecode", FieldType::WideString},
                                      {"name", FieldType::WideString}, {"namecode", FieldType::WideString},
                                      {"outprice", FieldType::Currency}, {"maxstock", FieldType::Double},
                                      {"remark", FieldType::WideString}},
                                     {{5, "P005", QStringLiteral("螺栓"), "LS", QVariant::fromValue(Decimal(275, 2)), 80.0,
                                       QStringLiteral("镀锌")}});
    fx.server.replyAlways(kPack, FakeReply::json({{QStringLiteral("msg"), QString()},
                                                  {QStringLiteral("datacontent"), FakeServer::dataContent(goods)}}));
    Host h;
    LineGrid g(&h.form, {"goodsid", "by_goodsno", "by_goodsname", "by_goodsnamecode", "by_goodsmaxstock", "qty",
                         "price", "by_goodsremark"});
    // The target is by_goodsno, grid column 0. The frame writes the tablecode there and fills the
    // other fields of the line from the same row.
    h.two->OpenGridLookup(h.PL_TwoQuery, &g.lines, g.grid, QStringLiteral("by_goodsno"), QStringLiteral("v_aa_goodslist"),
                          QStringLiteral("goodsid"), QStringLiteral("*"), QString());
    QVERIFY(waitLoaded(h.two));
    QTest::keyClick(h.two->Edit1, Qt::Key_Return);

    // An empty line table gets its first line, posted.
    QCOMPARE(g.lines.recordCount(), 1);
    g.lines.moveTo(0);
    QCOMPARE(g.lines.field(u"goodsid").asInteger(), 5);
    QCOMPARE(g.lines.field(u"by_goodsno").asString(), QStringLiteral("P005"));
    QCOMPARE(g.lines.field(u"by_goodsname").asString(), QStringLiteral("螺栓"));
    QCOMPARE(g.lines.field(u"by_goodsnamecode").asString(), QStringLiteral("LS"));
    // The source is the floating-point value 80.0 and the target is a text field, so this also
    // checks that no decimals appear in the converted text.
    QCOMPARE(g.lines.field(u"by_goodsmaxstock").asString(), QStringLiteral("80"));
    // The product row has no quantity, so 1 is a default supplied by the pick. The price comes
    // from outprice, 275 with 2 decimals, which is 2.75.
    QCOMPARE(g.lines.field(u"qty").asDecimal(), Decimal(1, 0));
    QCOMPARE(g.lines.field(u"price").asDecimal(), Decimal(275, 2));
    QCOMPARE(g.lines.field(u"by_goodsremark").asString(), QStringLiteral("镀锌"));
    QCOMPARE(g.lines.rowState(0), RowState::Inserted);

    // The editor moved on to the column after the target column.
    QCOMPARE(g.grid->currentIndex().column(), 1);
    // A widget at the current index means the cell is open for editing, so the user can go on
    // typing without another click.
    QVERIFY(g.grid->indexWidget(g.grid->currentIndex()) != nullptr);
}

// Covers a contract line pick over an existing line. The source has two lines with the same
// goodsid, and the second is chosen, so a search by product would end up on the wrong one.
void TestLookupFrames::gridPickOfContractProduct()
{
    ListToolsFixture fx;
    // Two lines of the same product: told apart by their line key.
    const MemTable pactGoods = makeTable({{"pactgoodsid", FieldType::Int32}, {"goodsid", FieldType::Int32},
                                          {"by_goodsno", FieldType::WideString}, {"qty", FieldType::FmtBCD},
                                          {"by_referqty", FieldType::FmtBCD}, {"price", FieldType::FmtBCD},
                                          {"gsn", FieldType::WideString}},
                                         {{101, 5, "P005", QVariant::fromValue(Decimal(3, 0)),
                                           QVariant::fromValue(Decimal(0, 0)), QVariant::fromValue(Decimal(2, 0)), "A"},
                                          {102, 5, "P005", QVariant::fromValue(Decimal(10, 0)),
                                           QVariant::fromValue(Decimal(4, 0)), QVariant::fromValue(Decimal(3, 0)), "B"}});
    fx.server.replyAlways(kPack, FakeReply::json({{QStringLiteral("msg"), QString()},
                                                  {QStringLiteral("datacontent"), FakeServer::dataContent(pactGoods)}}));
    Host h;
    LineGrid g(&h.form, {"referbillid", "goodsid", "by_goodsno", "by_goodsname", "by_pactqty", "by_referqty", "qty",
                         "price", "gsn"});
    // One line there already, focused: the pick overwrites it.
    g.lines.append();
    g.lines.field(u"by_goodsno").setString(QStringLiteral("old"));
    g.lines.post();
    // Makes the prepared line count as unchanged data. Without it the line would still be a new
    // one, and the Modified state checked at the end would not show that the pick changed it.
    g.lines.mergeChangeLog();
    // The focused line decides where the pick is written. In gridPickOfProduct there was none, and
    // a line was added instead.
    g.grid->focusRow(0);

    h.two->OpenGridLookup(h.PL_TwoQuery, &g.lines, g.grid, QStringLiteral("price"), QStringLiteral("v_aa_pactgoodslist"),
                          QStringLiteral("goodsid"), QStringLiteral("*"), QStringLiteral("qty>by_referqty and pactid=9"));
    QVERIFY(waitLoaded(h.two));
    QCOMPARE(h.two->cxGrid1->keyField(), QStringLiteral("pactgoodsid"));
    // Moves to the second source row by its line key. The rows differ in quantity, price and gsn,
    // so the values below show which one was used: row 101 would give "A" and not "B".
    QVERIFY(h.two->cxGrid1->focusKey(102));
    h.two->PickCurrent();

    QCOMPARE(g.lines.recordCount(), 1);
    g.lines.moveTo(0);
    // The line key of the contract goes into referbillid, which links the new line to its source,
    // while goodsid holds the product shared by both source rows.
    QCOMPARE(g.lines.field(u"referbillid").asInteger(), 102);
    QCOMPARE(g.lines.field(u"goodsid").asInteger(), 5);
    QCOMPARE(g.lines.field(u"by_pactqty").asDecimal(), Decimal(10, 0));
    QCOMPARE(g.lines.field(u"by_referqty").asDecimal(), Decimal(4, 0));
    // The quantity is what is left of the contract line: 10 minus the 4 already referred to gives
    // 6. The full 10 remains visible in by_pactqty. Row 101 would have given 3 minus 0.
    QCOMPARE(g.lines.field(u"qty").asDecimal(), Decimal(6, 0));
    QCOMPARE(g.lines.field(u"price").asDecimal(), Decimal(3, 0));
    QCOMPARE(g.lines.field(u"gsn").asString(), QStringLiteral("B"));
    QCOMPARE(g.lines.rowState(0), RowState::Modified);
    // The target column was the last one: the focus stays on the only row.
    QCOMPARE(g.grid->focusedRow(), 0);
}

// Clearing a linked contract must empty the link and leave the line attached to its own contract,
// although the lookup's key field has the same name as the field that has to stay.
void TestLookupFrames::gridClearKeepsContractKey()
{
    ListToolsFixture fx;
    fx.server.replyAlways(kPack, FakeReply::json({{QStringLiteral("msg"), QString()}}));
    Host h;
    // A linked sub-contract line: "pactid" is the contract being edited,
    // "pact2id" the linked one.
    LineGrid g(&h.form, {"pactreferid", "pactid", "pact2id", "by_pactno", "by_goodsno", "by_goodsname", "qty", "price"});
    g.lines.append();
    g.lines.field(u"pactreferid").setInteger(70);
    g.lines.field(u"pactid").setInteger(9);
    g.lines.field(u"pact2id").setInteger(12);
    g.lines.field(u"by_pactno").setString(QStringLiteral("HT-12"));
    g.lines.post();
    g.lines.mergeChangeLog();
    g.grid->focusRow(0);

    // "pactid" is the key in the source list, but on this line the linked contract is stored in
    // pact2id. Clearing the line field with the same name as the key would cut the line off from
    // contract 9.
    h.two->OpenGridLookup(h.PL_TwoQuery, &g.lines, g.grid, QStringLiteral("by_pactno"), QStringLiteral("v_aa_pactlist"),
                          QStringLiteral("pactid"), QStringLiteral("*"), QStringLiteral("pactflag=1"));
    QVERIFY(waitLoaded(h.two));
    h.two->SpBtClear->click();
    g.lines.moveTo(0);
    QCOMPARE(g.lines.field(u"by_pactno").asString(), QString());
    QCOMPARE(g.lines.field(u"pact2id").asInteger(), 0);
    QCOMPARE(g.lines.field(u"pactid").asInteger(), 9);
    QCOMPARE(g.lines.rowState(0), RowState::Modified);
}

// Runs the code table frame in grid mode through pick, close and clear, and then in edit mode, to
// show that the target is set anew with each opening.
void TestLookupFrames::codeTableInALineGrid()
{
    ListToolsFixture fx;
    fx.server.replyAlways(kPack, FakeReply::json({{QStringLiteral("msg"), QString()},
                                                  {QStringLiteral("datacontent"), FakeServer::dataContent(unitRows())}}));
    Host h;
    // the line grid's name column stands for a unit column here
    LineGrid g(&h.form, {"unitid", "by_goodsname", "qty", "price"});
    g.lines.append();
    g.lines.field(u"unitid").setInteger(11);
    g.lines.field(u"by_goodsname").setString(QStringLiteral("个"));
    g.lines.post();
    g.lines.mergeChangeLog();
    g.grid->focusRow(0);

    h.one->OpenGridLookup(h.PL_OneQuery, &g.lines, g.grid, QStringLiteral("by_goodsname"), QStringLiteral("aa_unit"),
                          QStringLiteral("unitid"), QStringLiteral("*"), QString());
    QVERIFY(waitLoaded(h.one));
    QCOMPARE(h.one->TargetIsGrid, 1);
    // The line holds unit 11, the first row of the list, so one Down reaches key 12. The name goes
    // into the target column and the key into the line field named like the key, unitid.
    QTest::keyClick(h.one->Edit1, Qt::Key_Down);
    QTest::keyClick(h.one->Edit1, Qt::Key_Return);
    g.lines.moveTo(0);
    QCOMPARE(g.lines.field(u"by_goodsname").asString(), QStringLiteral("箱"));
    QCOMPARE(g.lines.field(u"unitid").asInteger(), 12);
    QCOMPARE(g.lines.rowState(0), RowState::Modified);
    // Looked up by field name, as the point is the move to the next column after by_goodsname and
    // not a particular column number.
    QCOMPARE(g.grid->currentIndex().column(), g.grid->columnOfField(u"qty"));

    // "退出" leaves the line; "清空数据" empties the name and the key, unposted
    h.one->OpenGridLookup(h.PL_OneQuery, &g.lines, g.grid, QStringLiteral("by_goodsname"), QStringLiteral("aa_unit"),
                          QStringLiteral("unitid"), QStringLiteral("*"), QString());
    QVERIFY(waitLoaded(h.one));
    h.one->SpBtClose->click();
    // Key 12 from the earlier pick is still there, so the close button wrote nothing. The lookup
    // is then opened again, because closing ended that session.
    QCOMPARE(g.lines.field(u"unitid").asInteger(), 12);
    h.one->OpenGridLookup(h.PL_OneQuery, &g.lines, g.grid, QStringLiteral("by_goodsname"), QStringLiteral("aa_unit"),
                          QStringLiteral("unitid"), QStringLiteral("*"), QString());
    QVERIFY(waitLoaded(h.one));
    h.one->SpBtClear->click();
    QCOMPARE(g.lines.field(u"by_goodsname").asString(), QString());
    QCOMPARE(g.lines.field(u"unitid").asInteger(), 0);

    // an edit-mode opening afterwards writes into its edit, not the grid
    h.one->OpenLookup(h.PL_OneQuery, h.edit, QStringLiteral("aa_unit"), QStringLiteral("unitid"), QStringLiteral("*"),
                      QString());
    QVERIFY(waitLoaded(h.one));
    QCOMPARE(h.one->TargetIsGrid, 0);
    h.one->PickCurrent();
    // The edit has no value yet, so the first row is current and its key 11 is written. The line
    // grid had just been cleared; a leftover grid target would have left the edit's Tag at 0.
    QCOMPARE(h.edit->tag(), 11);
}

// Rows for addButton. The two v_aa_stafflist rows differ in the extra condition alone: loginflag=1
// hides the button, so the source name is not enough to decide.
void TestLookupFrames::addButton_data()
{
    QTest::addColumn<bool>("entity");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<bool>("visible");

    QTest::newRow("dictionary") << false << "aa_unit" << "" << true;
    QTest::newRow("department") << false << "aa_department" << "" << true;
    QTest::newRow("staff") << true << "v_aa_stafflist" << "" << true;
    QTest::newRow("company") << true << "aa_company" << "jflag=1" << true;
    QTest::newRow("product") << true << "v_aa_goodslist" << "" << true;
    QTest::newRow("contract products") << true << "v_aa_pactgoodslist" << "pactid=1" << false;
    QTest::newRow("invoices") << true << "v_aa_pactinvoicelist" << "pactid=1" << false;
    QTest::newRow("plans") << true << "v_aa_pactprojectlist" << "pactid=1" << false;
    QTest::newRow("contracts") << true << "v_aa_pactlist" << "pactflag=1" << false;
    QTest::newRow("sign-in operators") << true << "v_aa_stafflist" << "loginflag=1" << false;
}

// Checks two separate properties: visibility, which depends on what is looked up, and the enabled
// state, which depends on a registered editor.
void TestLookupFrames::addButton()
{
    QFETCH(bool, entity);
    QFETCH(QString, source);
    QFETCH(QString, extra);
    QFETCH(bool, visible);

    ListToolsFixture fx;
    fx.server.replyAlways(kPack, FakeReply::json({{QStringLiteral("msg"), QString()}}));
    Host h;
    // The cast on one branch gives both branches of the conditional a common type, as pointers to
    // two sibling classes do not convert to each other.
    LookupFrameBase *frame = entity ? static_cast<LookupFrameBase *>(h.two) : h.one;
    if (entity)
        h.two->OpenLookup(h.PL_TwoQuery, h.edit, source, QStringLiteral("id"), QStringLiteral("*"), extra);
    else
        h.one->OpenLookup(h.PL_OneQuery, h.edit, source, QStringLiteral("id"), QStringLiteral("*"), extra);
    QVERIFY(waitLoaded(frame));
    // isVisibleTo() tells whether the button would show if the frame were shown. OpenLookup is
    // called directly here and not through a drop-down, so isVisible() would also depend on the
    // state of the panel.
    QCOMPARE(frame->SpBtAdd->isVisibleTo(frame), visible);
    if (visible) {
        // No editor registered yet: disabled, and the tip says why.
        QVERIFY(!frame->SpBtAdd->isEnabled());
        QCOMPARE(frame->SpBtAdd->toolTip(), EditorMissingTip);
    }
}

// Replaces the editors by recorders and follows the add button through the right check, the
// request handed to the editor and the return of a saved row.
void TestLookupFrames::addButtonOpensEditor()
{
    ListToolsFixture fx;
    fx.server.replyAlways(kPack, FakeReply::json({{QStringLiteral("msg"), QString()}}));
    QList<QPair<LookupAddKind, LookupAddRequest>> opened;
    // The kind is captured by value, since the loop variable is gone when the button is clicked;
    // the list is captured by reference and lives in this function, so the registrations have to
    // be removed before it ends.
    for (LookupAddKind k : {LookupAddKind::Dictionary, LookupAddKind::Department, LookupAddKind::Company})
        SetLookupAddEditor(k, [&opened, k](const LookupAddRequest &r) { opened.append({k, r}); });
    Host h;

    h.one->OpenLookup(h.PL_OneQuery, h.edit, QStringLiteral("aa_unit"), QStringLiteral("unitid"), QStringLiteral("*"), QString());
    QVERIFY(waitLoaded(h.one));
    h.one->Edit1->setText(QStringLiteral("打"));
    QVERIFY(waitLoaded(h.one));
    QVERIFY(h.one->SpBtAdd->isEnabled());

    // Without the add right: the denial text, no editor.
    ListToolsFixture::signInAs(Rights::DictionaryBrowse, 0);
    // The operator changes after the lookup was opened and the button is already enabled, so the
    // right has to be checked at the moment of the click.
    h.one->SpBtAdd->click();
    QCOMPARE(fx.messages.infoTexts(),
             QStringList{QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->系统字典中添加【新增】权限！")});
    QVERIFY(opened.isEmpty());

    ListToolsFixture::signInAs(Rights::DictionaryAdd, 0);
    h.one->SpBtAdd->click();
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened[0].first, LookupAddKind::Dictionary);
    // A reference into the list, valid until the next append may move the entries. Its last use is
    // the onSaved call, ahead of the department click that adds the second entry.
    const LookupAddRequest &r = opened[0].second;
    QCOMPARE(r.typedName, QStringLiteral("打"));
    QVERIFY(r.onSaved);
    QCOMPARE(r.dictTable, QStringLiteral("aa_unit"));
    QCOMPARE(r.dictKeyField, QStringLiteral("unitid"));
    QCOMPARE(r.dictNameField, QStringLiteral("name"));
    QCOMPARE(r.dictCaption, QStringLiteral("单位"));
    QCOMPARE(r.dictListCaption, QStringLiteral("计量单位"));
    // the editor's saved row comes back into the lookup's own list, current
    const int listed = h.one->FDM_Pop.recordCount();
    // Plays the part of the editor that has saved a record. The row has no namecode column, unlike
    // the rows of unitRows(), so the list must take it over by field name and cope with missing
    // columns.
    r.onSaved(makeTable({{"unitid", FieldType::Int32}, {"name", FieldType::WideString}}, {{99, QStringLiteral("打包")}}));
    QCOMPARE(h.one->FDM_Pop.recordCount(), listed + 1);
    QCOMPARE(h.one->cxGDBTV_Q->focusedKey().toInt(), 99);

    // Departments need their own right and open the department editor.
    h.one->OpenLookup(h.PL_OneQuery, h.edit, QStringLiteral("aa_department"), QStringLiteral("departmentid"),
                      QStringLiteral("*"), QString());
    QVERIFY(waitLoaded(h.one));
    // Drops the earlier denial, so the comparison below expects exactly one text. The operator
    // still has the dictionary right, which must not be enough for departments.
    fx.messages.clear();
    h.one->SpBtAdd->click();
    QCOMPARE(fx.messages.infoTexts(),
             QStringList{QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->部门目录中添加【新增】权限！")});
    ListToolsFixture::signInAs(Rights::DepartmentAdd, 0);
    h.one->SpBtAdd->click();
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened[1].first, LookupAddKind::Department);

    // A customer lookup opens the customer editor with the search text.
    ListToolsFixture::signInAs(Rights::CustomerAdd, 0);
    // The extra condition jflag=1 makes this a customer lookup, and with CustomerAdd as the
    // operator's right the click has to reach the editor.
    h.two->OpenLookup(h.PL_TwoQuery, h.edit, QStringLiteral("aa_company"), QStringLiteral("companyid"), QStringLiteral("*"),
                      QStringLiteral("jflag=1"));
    QVERIFY(waitLoaded(h.two));
    h.two->Edit1->setText(QStringLiteral("新公司"));
    QVERIFY(waitLoaded(h.two));
    h.two->SpBtAdd->click();
    QCOMPARE(opened.size(), 3);
    QCOMPARE(opened[2].first, LookupAddKind::Company);
    QCOMPARE(opened[2].second.typedName, QStringLiteral("新公司"));
    QVERIFY(opened[2].second.onSaved);

    // The registrations outlive this test. Left in place they would refer to the destroyed list,
    // and a test that expects a disabled button would find an editor.
    for (LookupAddKind k : {LookupAddKind::Dictionary, LookupAddKind::Department, LookupAddKind::Company})
        SetLookupAddEditor(k, {});
}

// Forces two loads to be answered in the wrong order and checks that the list shows the answer to
// the later one. The two replies differ in size, one row against two, so the record count tells
// them apart.
void TestLookupFrames::newestAnswerWins()
{
    ListToolsFixture fx;
    const MemTable older = makeTable({{"unitid", FieldType::Int32}, {"name", FieldType::WideString}},
                                     {{1, QStringLiteral("旧")}});
    const MemTable newer = makeTable({{"unitid", FieldType::Int32}, {"name", FieldType::WideString}},
                                     {{2, QStringLiteral("新")}, {3, QStringLiteral("新2")}});
    Host h;
    // Serves the opening load, so the delayed reply scripted next is left for the typed "a".
    fx.server.reply(kPack, FakeReply::json({{QStringLiteral("msg"), QString()}}));
    h.one->OpenLookup(h.PL_OneQuery, h.edit, QStringLiteral("aa_unit"), QStringLiteral("unitid"), QStringLiteral("*"), QString());
    QVERIFY(waitLoaded(h.one));

    // The answer to "a" arrives after the answer to "ab".
    fx.server.reply(kPack, FakeReply::json({{QStringLiteral("msg"), QString()},
                                            {QStringLiteral("datacontent"), FakeServer::dataContent(older)}})
                               .delayed(700));
    h.one->Edit1->setText(QStringLiteral("a"));
    // Two requests are the opening and the one for "a". Waiting for the second makes sure it has
    // taken the delayed reply before the next one is scripted; otherwise "ab" could get the slow
    // answer and the test would prove nothing.
    QVERIFY(fx.server.waitForRequests(2));
    fx.server.reply(kPack, FakeReply::json({{QStringLiteral("msg"), QString()},
                                            {QStringLiteral("datacontent"), FakeServer::dataContent(newer)}}));
    h.one->Edit1->setText(QStringLiteral("ab"));
    QVERIFY(h.one->isLoading());
    QVERIFY(waitLoaded(h.one));
    QCOMPARE(h.one->FDM_Pop.recordCount(), 2);
    // The first row of the newer answer is current, so key 2 with the text "新" is picked. A late
    // answer to "a" would have put "旧" here.
    h.one->PickCurrent();
    QCOMPARE(h.edit->text(), QStringLiteral("新"));
}

// The panel width depends on the source and, for companies, on the width of the edit. It is
// compared right after OpenLookup, without waiting for the load, because the panel needs its size
// when it opens.
void TestLookupFrames::panelWidths()
{
    ListToolsFixture fx;
    fx.server.replyAlways(kPack, FakeReply::json({{QStringLiteral("msg"), QString()}}));
    Host h;
    // Starts with a width that is not the expected one, so the 400 below must have been set by the
    // frame.
    h.PL_OneQuery->resize(250, 260);
    h.one->OpenLookup(h.PL_OneQuery, h.edit, QStringLiteral("aa_unit"), QStringLiteral("unitid"), QStringLiteral("*"), QString());
    QCOMPARE(h.PL_OneQuery->width(), 400);

    h.edit->resize(400, 24);
    h.two->OpenLookup(h.PL_TwoQuery, h.edit, QStringLiteral("aa_company"), QStringLiteral("companyid"), QStringLiteral("*"), QString());
    QCOMPARE(h.PL_TwoQuery->width(), 600);
    // 400 and 401 lie on the two sides of the limit: an edit up to 400 wide gets a panel of 600, a
    // wider one gets 800.
    h.edit->resize(401, 24);
    h.two->OpenLookup(h.PL_TwoQuery, h.edit, QStringLiteral("aa_company"), QStringLiteral("companyid"), QStringLiteral("*"), QString());
    QCOMPARE(h.PL_TwoQuery->width(), 800);
    // The edit is still 401 wide, yet the staff list gets 400, so the limit that applies to
    // companies has no effect on this source.
    h.two->OpenLookup(h.PL_TwoQuery, h.edit, QStringLiteral("v_aa_stafflist"), QStringLiteral("staffid"), QStringLiteral("*"), QString());
    QCOMPARE(h.PL_TwoQuery->width(), 400);
    QVERIFY(waitLoaded(h.two));
}

// Supplies main() with an application object and runs the slots. The .moc include after it is
// needed because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestLookupFrames)
#include "test_lookup_frames.moc"
