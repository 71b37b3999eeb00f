// The reminder list: the request of every kind, the grid it builds from the
// default layouts, the colour rules, the commands and their rights.
#include "start_fixture.h"

#include <QSignalSpy>

#include "core/right_codes.h"
#include "core/rights.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_export.h"
#include "contracts/pact_edit.h"
#include "shell/contract_reminder_editor.h"
#include "shell/reminder_editors.h"
#include "tests/support/next_modal.h"
#include "shell/reminder_kinds.h"
#include "shell/ribbon_commands.h"
#include "shell/warn_list.h"
#include "tests/support/fake_server.h"

#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

// Gives every kind its own number of days. A condition built from the wrong setting then shows a
// wrong number, for example 12 where 11 is expected. The values are globals, so a test that
// changes one has to put it back.
void setReminderDays()
{
    CfgHtjzDay = 30;
    CfgSkfpDay = 11;
    CfgFkfpDay = 12;
    CfgZdytxDay = 13;
    CfgYgsrDay = 14;
    CfgSkjhDay = 15;
    CfgFkjhDay = 16;
    CfgZxqkDay = 17;
    CfgZbdqDay = 18;
}

// Rows as the server answers report flag 5 (contracts).
MemTable contractRows()
{
    MemTable t;
    // The rate is a decimal with four places, which the plain constructor does not set; it is
    // therefore prepared on its own and added last.
    ColumnDef rate(QStringLiteral("by_t_wskrate"), FieldType::BCD);
    rate.precision = 18;
    rate.scale = 4;
    t.setColumns({ColumnDef(QStringLiteral("pactid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("tablecode"), FieldType::WideString, 50),
                  ColumnDef(QStringLiteral("name"), FieldType::WideString, 100),
                  ColumnDef(QStringLiteral("enddate"), FieldType::Date),
                  ColumnDef(QStringLiteral("billstate"), FieldType::Int32),
                  ColumnDef(QStringLiteral("balancetype"), FieldType::Int32),
                  ColumnDef(QStringLiteral("amt"), FieldType::Currency),
                  ColumnDef(QStringLiteral("by_t_wskamt"), FieldType::Currency), rate});
    // The amounts are kept as text and converted by the column, so no rounding of a floating-point
    // number gets into the sums.
    struct R {
        int id;
        const char *code;
        QDate end;
        int state, side;
        const char *amt, *wsk, *wskrate;
    };
    const QDate d(2024, 12, 31);
    // Several tests depend on these figures. Two rows share an end date, which gives two groups
    // for three rows. The amounts 1000, 0 and 12.5 add up to 1,012.50. HT002 holds only zeros, for
    // the grey cells, and stands on the paying side.
    const R rows[] = {{1, "HT001", d, 1, 0, "1000", "400", "40"},
                      {2, "HT002", d, 1, 1, "0", "0", "0"},
                      {3, "HT003", d.addDays(5), 1, 0, "12.5", "12.5", "100"}};
    for (const R &r : rows) {
        t.append();
        t.field(u"pactid").setInteger(r.id);
        t.field(u"tablecode").setString(QString::fromLatin1(r.code));
        t.field(u"name").setString(QStringLiteral("合同") + QString::fromLatin1(r.code));
        t.field(u"enddate").setValue(r.end);
        t.field(u"billstate").setInteger(r.state);
        t.field(u"balancetype").setInteger(r.side);
        t.field(u"amt").setValue(QString::fromLatin1(r.amt));
        t.field(u"by_t_wskamt").setValue(QString::fromLatin1(r.wsk));
        t.field(u"by_t_wskrate").setValue(QString::fromLatin1(r.wskrate));
        t.post();
    }
    t.mergeChangeLog();
    return t;
}

// Joins the session prepared by StartFixture with a fake server and one open list. Members are
// destroyed in reverse order, so the list goes before the server it talks to. A test sets the
// server's answers and the operator first and calls open() afterwards, because opening already
// sends the request.
struct ListFixture : StartFixture {
    FakeServer server;
    std::unique_ptr<TFrm_XT_WarnList1> list;

    ListFixture()
    {
        // The session must point to the fake server before a list exists; the number of days is
        // set here too, since it goes into the request's condition.
        EditSession().SrvUrl = server.url();
        setReminderDays();
    }
    // Opens the list of a kind and waits until its rows are in.
    void open(int kind)
    {
        // The kind is set before show(), so the first load already asks for the right report. A
        // failed QVERIFY returns from this helper only, and the calling test goes on with its next
        // line.
        list = std::make_unique<TFrm_XT_WarnList1>();
        list->ReminderKind = kind;
        QSignalSpy loaded(list.get(), &TFrm_XT_WarnList1::rowsLoaded);
        list->show();
        // wait() counts signals that arrive while it runs, not earlier ones. The rows must
        // therefore come in through the event loop after show() has returned.
        QVERIFY(loaded.wait(20000));
        // Background work that outlasts the signal is also waited for, so it cannot run into the
        // next step of a test.
        QVERIFY(concurrency::waitForWorkers(20000));
    }
    GridModel *model() const { return list->cxGrid1()->gridModel(); }
    // The model's rows mix records with group headings, so rowCount() alone says nothing about the
    // number of records. The comparison adds 1 for each row of the wanted kind.
    int dataRows() const
    {
        int n = 0;
        for (int r = 0; r < model()->rowCount(); ++r)
            n += model()->rowKind(r) == GridModel::RowKind::Data;
        return n;
    }
    int groupRows() const
    {
        int n = 0;
        for (int r = 0; r < model()->rowCount(); ++r)
            n += model()->rowKind(r) == GridModel::RowKind::Group;
        return n;
    }
};

} // namespace

// Drives the real list window against a fake server and reads back what it sent and what it shows.
// Colour rules, the birthday condition and the row copying are plain functions and are tested
// without a window. Editors, the export chooser and the column settings are reached through
// handlers registered for the whole program, so a test that sets one has to take it back.
class TestReminderList : public QObject {
    Q_OBJECT
private slots:
    void requestOfEveryKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("flag");
        // The letters in quotes are filled in by the test, as the date is known only when it runs.
        // Receiving and paying kinds share a report flag and differ in billtype, 0 or 1, so the
        // condition alone separates them.
        QTest::addColumn<QString>("condition");   // T today, E today + 14 days
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QString>("caption");
        // A contract is listed when its end lies 0 to 30 days ahead or has already passed. The
        // double blank before `or` is part of the expected text, since the comparison is exact.
        QTest::newRow("0 contract end") << 0 << 5
            << "a.billstate=1 and ((datediff(d,convert(nvarchar,getdate(),23),a.enddate) between 0 and 30)  or (datediff(d,'T',a.enddate)<0))"
            << "a.enddate asc" << "执行中合同到期提醒";
        // An invoice waits until its date plus 11 days is reached: one of 1 March is listed from
        // 12 March on. The test is for zero or less, so it stays listed after that day. The other
        // dated kinds look ahead instead.
        QTest::newRow("1 receiving invoices") << 1 << 2
            << "b.useflag=0 and a.billstate=1 and (datediff(d,'T',b.billdate+11)<=0) and b.billtype=0 and b.by_wjamt<>0"
            << "b.billdate asc" << "执行中合同收款发票提醒";
        QTest::newRow("2 paying invoices") << 2 << 2
            << "b.useflag=0 and a.billstate=1 and (datediff(d,'T',b.billdate+12)<=0) and b.billtype=1 and b.by_wjamt<>0"
            << "b.billdate asc" << "执行中合同付款发票提醒";
        QTest::newRow("3 custom reminders") << 3 << 4
            << "b.useflag=0 and a.billstate=1 and ((datediff(d,convert(nvarchar,getdate(),23),b.billdate) between 0 and 13) or (datediff(d,'T',b.billdate)<0))"
            << "b.billdate asc" << "执行中合同自定义提醒";
        // The birthday is moved into the year of the first day and into the year of the last day,
        // and either may fall into the window. The second half matters only when the window
        // crosses a new year.
        QTest::newRow("4 birthdays") << 4 << 6
            << "a.birthday is not null and a.useflag=0 and (dateadd(year,datediff(year,birthday,'T'),birthday) between 'T' and 'E' or dateadd(year,datediff(year,birthday,'E'),birthday) between 'T' and 'E')"
            << "a.by_birthday asc" << "员工生日提醒";
        QTest::newRow("5 receiving plans") << 5 << 7
            << "b.useflag=0 and b.billtype=0 and a.billstate=1 and ((datediff(d,convert(nvarchar,getdate(),23),b.billdate) between 0 and 15) or (datediff(d,'T',b.billdate)<0))"
            << "b.billdate asc" << "执行中合同收款计划提醒";
        QTest::newRow("6 paying plans") << 6 << 7
            << "b.useflag=0 and b.billtype=1 and a.billstate=1 and ((datediff(d,convert(nvarchar,getdate(),23),b.billdate) between 0 and 16) or (datediff(d,'T',b.billdate)<0))"
            << "b.billdate asc" << "执行中合同付款计划提醒";
        QTest::newRow("7 execution records") << 7 << 8
            << "b.useflag=0 and a.billstate=1 and ((datediff(d,convert(nvarchar,getdate(),23),b.billdate) between 0 and 17) or (datediff(d,'T',b.billdate)<0))"
            << "b.billdate asc" << "执行中合同执行情况提醒";
        QTest::newRow("8 warranties") << 8 << 5
            << "a.billstate=1 and a.warrantyflag=0 and ((datediff(d,convert(nvarchar,getdate(),23),a.warrantydate) between 0 and 18)  or (datediff(d,'T',a.warrantydate)<0))"
            << "a.warrantydate asc" << "执行中合同质保到期提醒";
    }
    void requestOfEveryKind()
    {
        QFETCH(int, kind);
        QFETCH(int, flag);
        QFETCH(QString, condition);
        QFETCH(QString, sort);
        QFETCH(QString, caption);
        // The fixture comes first because its constructor sets the days that the expected
        // conditions contain.
        ListFixture f;
        const QDate today = QDate::currentDate();
        // The quotes are part of the searched text, so a capital T or E elsewhere in the condition
        // stays untouched. E is 14 days ahead, matching CfgYgsrDay.
        condition.replace(QStringLiteral("'T'"), u'\'' + today.toString(QStringLiteral("yyyy-MM-dd")) + u'\'');
        condition.replace(QStringLiteral("'E'"), u'\'' + today.addDays(14).toString(QStringLiteral("yyyy-MM-dd")) + u'\'');

        // an administrator: no scope
        f.open(kind);
        QCOMPARE(f.list->windowTitle(), caption);
        QList<FakeRequest> sent = f.server.requests(QStringLiteral("RE_Report/"));
        QCOMPARE(sent.size(), 1);
        const FakeRequest &r = sent[0];
        // The order of the members is compared as well as their names, so a new or moved member in
        // the request fails here.
        QCOMPARE(r.keys(), (QStringList{"loginflag", "accountid", "opid", "modalflag", "reportflag", "dateflag",
                                        "startdate", "enddate", "condition1", "condition2", "condition3", "sort"}));
        for (const char *n : {"modalflag", "reportflag", "dateflag"})
            QVERIFY2(r.isIntMember(QLatin1String(n)), n);
        QCOMPARE(r.text(QStringLiteral("modalflag")), QStringLiteral("0"));
        QCOMPARE(r.text(QStringLiteral("reportflag")).toInt(), flag);
        QCOMPARE(r.text(QStringLiteral("dateflag")), QStringLiteral("0"));
        for (const char *n : {"startdate", "enddate", "condition2", "condition3"})
            QCOMPARE(r.text(QLatin1String(n)), QString());
        QCOMPARE(r.text(QStringLiteral("condition1")), condition);
        QCOMPARE(r.text(QStringLiteral("sort")), sort);

        // a restricted operator: the contract scope follows, birthdays have none
        f.list.reset();
        f.server.clearRequests();
        // Rights and department are set before the scope is asked for, because
        // PactScopeCondition() takes no argument and works from the session. The old list is gone
        // and the log cleared by then, so the one request counted below belongs to the new list.
        StartFixture::setOperator(QStringLiteral("业务员"), QStringLiteral("0103902,0104002"));
        EditSession().OpDepartmentId = 3;
        const QString scope = PactScopeCondition();
        // With an empty scope the comparison below would hold even if the list never added one.
        QVERIFY(!scope.isEmpty());
        f.open(kind);
        sent = f.server.requests(QStringLiteral("RE_Report/"));
        QCOMPARE(sent.size(), 1);
        // The scope is appended to the unchanged condition. The birthday kind deals with
        // employees, not contracts, and goes out without it.
        QCOMPARE(sent[0].text(QStringLiteral("condition1")), kind == 4 ? condition : condition + scope);
    }

    void birthdayWindowAcrossTheNewYear()
    {
        // The setting is put back before the comparison, since a failing QCOMPARE leaves the
        // function at once and the following tests would run with 10 days.
        const int days = CfgYgsrDay;
        CfgYgsrDay = 10;
        // Ten days from 25 December 2024 end on 4 January 2025. A birthday on 2 January becomes
        // 2024-01-02 in the first half, outside the window, and 2025-01-02 in the second, inside
        // it. With a single year it would be missed.
        const QString where = ReminderWhere(4, QDate(2024, 12, 25));
        CfgYgsrDay = days;
        QCOMPARE(where, QStringLiteral("a.birthday is not null and a.useflag=0 and (dateadd(year,datediff(year,birthday,'2024-12-25'),"
                                       "birthday) between '2024-12-25' and '2025-01-04' or dateadd(year,datediff(year,birthday,"
                                       "'2025-01-04'),birthday) between '2024-12-25' and '2025-01-04')"));
    }

    void colourRules_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("foreground");  // "" unset
        QTest::addColumn<QString>("background");
        QTest::addColumn<int>("bold");            // -1 unset, 0, 1
        // The two highlight colours are read from the session, so the rows stay right when the
        // defaults change. name() gives the `#rrggbb` form used in the other rows.
        const QString hl1 = Session().HighlightColor1.name(), hl2 = Session().HighlightColor2.name();
        QTest::newRow("receiving side") << 0 << "balancetype" << "0" << "#008000" << "" << 1;
        QTest::newRow("paying side") << 0 << "balancetype" << "1" << "#ff0000" << "" << 1;
        QTest::newRow("not started") << 0 << "billstate" << "0" << "#ff0000" << "" << 1;
        QTest::newRow("running") << 0 << "billstate" << "1" << "#008080" << "" << 1;
        QTest::newRow("stopped") << 0 << "billstate" << "2" << "#ff00ff" << "" << 1;
        // A value without a rule gives no style at all, which is different from a style that sets
        // the normal look: colour and bold both stay unset.
        QTest::newRow("finished keeps its look") << 0 << "billstate" << "3" << "" << "" << -1;
        QTest::newRow("sub-contract") << 0 << "pactflag" << "1" << "#800080" << "" << 1;
        QTest::newRow("main contract") << 0 << "pactflag" << "0" << "" << "" << -1;
        QTest::newRow("attachments") << 0 << "by_totalfilecnt" << "3" << "#0000ff" << "" << 1;
        QTest::newRow("no attachments") << 0 << "by_totalfilecnt" << "0" << "#808080" << "" << -1;
        QTest::newRow("amount") << 1 << "amt" << "12.5" << "#ff0000" << "" << 1;
        QTest::newRow("zero amount") << 1 << "amt" << "0" << "#808080" << "" << -1;
        // The rule depends on the kind as well as on the field. Open receipts are highlighted in
        // the contract kinds, but the same field with the same 400 stays plain in the invoice list
        // further down.
        QTest::newRow("open receipts, contract kind") << 3 << "by_t_wskamt" << "400" << "#ffffff" << hl1 << 1;
        QTest::newRow("open receipt rate") << 8 << "by_t_wskrate" << "40" << hl1 << "" << 1;
        QTest::newRow("open payments") << 7 << "by_t_wfkamt" << "5" << "#ffffff" << hl2 << 1;
        QTest::newRow("open payment rate") << 0 << "by_t_wfkrate" << "5" << hl2 << "" << 1;
        QTest::newRow("open receipts, invoice kind") << 1 << "by_t_wskamt" << "400" << "" << "" << -1;
        QTest::newRow("zero open receipts") << 0 << "by_t_wskamt" << "0" << "#808080" << "" << -1;
        // Receiving kinds use the first highlight colour and paying kinds the second. Invoice
        // amounts are coloured in invoice lists only, plan amounts in plan lists only.
        QTest::newRow("receiving invoice amount") << 1 << "by_d_invoiceamt" << "88" << "#ffffff" << hl1 << 1;
        QTest::newRow("paying invoice amount") << 2 << "by_d_invoiceamt" << "88" << "#ffffff" << hl2 << 1;
        QTest::newRow("invoice amount in a plan list") << 5 << "by_d_invoiceamt" << "88" << "" << "" << -1;
        QTest::newRow("receiving plan amount") << 5 << "by_d_amt" << "7" << "#ffffff" << hl1 << 1;
        QTest::newRow("paying plan amount") << 6 << "by_d_amt" << "7" << "#ffffff" << hl2 << 1;
        QTest::newRow("plan amount in an invoice list") << 1 << "by_d_amt" << "7" << "" << "" << -1;
        QTest::newRow("open amount") << 1 << "by_d_wjamt" << "3.2" << "#ff0000" << "" << 1;
        QTest::newRow("zero open amount") << 5 << "by_d_wjamt" << "0" << "#808080" << "" << -1;
        QTest::newRow("zero user number") << 0 << "fuserdef3" << "0" << "#808080" << "" << -1;
        QTest::newRow("user number") << 0 << "fuserdef3" << "2" << "" << "" << -1;
        QTest::newRow("zero rate") << 0 << "by_h_wskrate" << "0" << "#808080" << "" << -1;
        QTest::newRow("other column") << 0 << "name" << "0" << "" << "" << -1;
        // An empty text means that there is no value and gets no style, whereas `0` is greyed.
        // Reading the empty text as a number would mix the two up.
        QTest::newRow("empty open payments") << 0 << "by_t_wfkamt" << "" << "" << "" << -1;
        QTest::newRow("empty side") << 0 << "balancetype" << "" << "" << "" << -1;
    }
    void colourRules()
    {
        QFETCH(int, kind);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, foreground);
        QFETCH(QString, background);
        QFETCH(int, bold);
        const std::optional<CellStyle> s = ReminderCellStyle(kind, field, text);
        // Both the style and each part of it can be absent. An absent style and an absent part are
        // mapped to the same mark, an empty text here and -1 for bold, so one table row can
        // describe either.
        QCOMPARE(s && s->foreground ? s->foreground->name() : QString(), foreground);
        QCOMPARE(s && s->background ? s->background->name() : QString(), background);
        QCOMPARE(s && s->bold ? int(*s->bold) : -1, bold);
    }

    void gridFromTheDefaultLayout()
    {
        ListFixture f;
        // The answer must be in place before the list opens, as the first request follows at once.
        f.server.replyData(QStringLiteral("RE_Report/"), contractRows());
        f.open(0);
        // the default layout: grouped by the end date, the first column counts
        DataGrid *g = f.list->cxGrid1();
        QVERIFY(g->columnCount() > 5);
        QCOMPARE(g->column(0).field, QStringLiteral("tablecode"));
        QCOMPARE(g->column(0).caption, QStringLiteral("合同编号"));
        QCOMPARE(f.dataRows(), 3);
        // The end dates are 2024-12-31 twice and 2025-01-05 once, hence two headings above three
        // records.
        QCOMPARE(f.groupRows(), 2);
        QCOMPARE(f.model()->groupColumns(), std::vector<int>{g->columnOfField(u"enddate")});
        QCOMPARE(f.model()->footerText(0), QStringLiteral("合计"));
        // The footer adds 1000, 0 and 12.5 and shows the sum with a thousands separator and two
        // places.
        QCOMPARE(f.model()->footerText(g->columnOfField(u"amt")), QStringLiteral("1,012.50"));
        const int billstate = g->columnOfField(u"billstate");
        QCOMPARE(g->column(billstate).editor, GridEditorKind::ImageCombo);
        // the cells are coloured by their values
        const int amt = g->columnOfField(u"amt");
        // Both start at -1, so the check after the loop tells whether a row of either sort was
        // found. Later hits overwrite earlier ones; that does no harm, because the two rows with
        // an amount also have open receipts and fit all the checks on nonZero.
        int zero = -1, nonZero = -1;
        for (int r = 0; r < f.model()->rowCount(); ++r) {
            if (f.model()->rowKind(r) != GridModel::RowKind::Data)
                continue;
            (GridModel::valueText(f.model()->cellValue(r, amt)) == u"0" ? zero : nonZero) = r;
        }
        QVERIFY(zero >= 0 && nonZero >= 0);
        QCOMPARE(f.model()->cellStyle(zero, amt)->foreground, QColor(128, 128, 128));
        QCOMPARE(f.model()->cellStyle(nonZero, amt)->foreground, QColor(255, 0, 0));
        QCOMPARE(f.model()->cellStyle(nonZero, g->columnOfField(u"by_t_wskamt"))->background, Session().HighlightColor1);
        // a rate shows as the other percentages: the number as stored, then "%"
        const int rate = g->columnOfField(u"by_t_wskrate");
        QVERIFY(rate >= 0);
        for (int r = 0; r < f.model()->rowCount(); ++r) {
            if (f.model()->rowKind(r) != GridModel::RowKind::Data)
                continue;
            const QString shown = f.model()->data(f.model()->index(r, rate), Qt::DisplayRole).toString();
            QVERIFY2(shown.endsWith(u'%'), qPrintable(shown));
            // The percent sign is cut off and the rest compared as a decimal number, so 40 and
            // 40.00 count as equal. A rate multiplied by 100 for display would fail.
            QCOMPARE(Decimal::parse(shown.chopped(1)), Decimal::parse(GridModel::valueText(f.model()->cellValue(r, rate))));
        }
        f.list->resize(1100, 520);
        // Gives the window time to lay itself out at the new size before the picture is taken.
        QTest::qWait(50);
        SaveScreenshot(f.list.get(), QStringLiteral("reminder_contracts.png"));

        // without grouping: one list, the first column still counts
        f.server.replyData(QStringLiteral("RE_Report/"), contractRows());
        // The spy is created after the first load, so it reports only the reload started by the
        // click. The server's second answer is set before that click.
        QSignalSpy loaded(f.list.get(), &TFrm_XT_WarnList1::rowsLoaded);
        f.list->CB_Group()->click();
        QVERIFY(loaded.wait(20000));
        QCOMPARE(f.groupRows(), 0);
        QCOMPARE(f.dataRows(), 3);
        QCOMPARE(f.model()->footerText(0), QStringLiteral("合计"));
        // the layout was read again and the rows reloaded
        QCOMPARE(f.server.requests(QStringLiteral("RE_Report/")).size(), 2);
    }

    void birthdaysAreNeitherGroupedNorSummed()
    {
        ListFixture f;
        // Kind 4 has no reply of its own, as only the window's settings are looked at. It is
        // tested apart from the other kinds because here the grouping box and three menu commands
        // are hidden too.
        f.open(4);
        QVERIFY(!f.list->CB_Group()->isVisible());
        QVERIFY(!f.list->N2()->isVisible());
        QVERIFY(!f.list->N3()->isVisible());
        QVERIFY(!f.list->N7()->isVisible());
        QVERIFY(!f.list->cxGrid1()->options().footer);
        QVERIFY(f.model()->groupColumns().empty());
        QVERIFY(f.model()->footerSummaries().empty());
    }

    void kindSettings_data()
    {
        QTest::addColumn<int>("kind");
        // The caption doubles as the expected visibility: an empty text means that the command is
        // not shown. Only the invoice and plan kinds offer it, named after the side they belong
        // to.
        QTest::addColumn<QString>("charge");   // "" hidden
        QTest::addColumn<bool>("footer");
        QTest::newRow("0") << 0 << "" << true;
        QTest::newRow("1") << 1 << "收款开单" << true;
        QTest::newRow("2") << 2 << "付款开单" << true;
        QTest::newRow("3") << 3 << "" << false;
        QTest::newRow("5") << 5 << "收款开单" << true;
        QTest::newRow("6") << 6 << "付款开单" << true;
        QTest::newRow("7") << 7 << "" << false;
        QTest::newRow("8") << 8 << "" << true;
    }
    void kindSettings()
    {
        QFETCH(int, kind);
        QFETCH(QString, charge);
        QFETCH(bool, footer);
        ListFixture f;
        f.open(kind);
        QCOMPARE(f.list->N7()->isVisible(), !charge.isEmpty());
        if (!charge.isEmpty())
            QCOMPARE(f.list->N7()->text(), charge);
        // the follow-up editors are not part of the client yet
        QVERIFY(!f.list->N7()->isEnabled());
        QCOMPARE(f.list->N7()->toolTip(), CommandMissingTip);
        QCOMPARE(f.list->cxGrid1()->options().footer, footer);
        // The footers of the groups follow the footer of the grid, so a kind without sums has
        // neither.
        QCOMPARE(f.list->cxGrid1()->options().groupFooters, footer ? GroupFooterMode::WhenExpanded : GroupFooterMode::Hidden);
    }

    void openingTheRecord_data()
    {
        QTest::addColumn<int>("kind");
        // Kinds 0 and 8 both lead to a contract and so share right, editor and path word.
        // Birthdays are missing here because a double click does nothing in their list.
        QTest::addColumn<QString>("right");
        QTest::addColumn<int>("editor");
        QTest::addColumn<QString>("pathWord");
        QTest::newRow("0 contract") << 0 << "0101304" << int(ReminderEditor::Contract) << "合同目录";
        QTest::newRow("1 invoice") << 1 << "0101604" << int(ReminderEditor::Invoice) << "收款发票";
        QTest::newRow("2 invoice") << 2 << "0101804" << int(ReminderEditor::Invoice) << "付款发票";
        QTest::newRow("3 custom") << 3 << "0102004" << int(ReminderEditor::DefineWarn) << "合同自定义提醒";
        QTest::newRow("5 plan") << 5 << "0104604" << int(ReminderEditor::Project) << "收款计划";
        QTest::newRow("6 plan") << 6 << "0104704" << int(ReminderEditor::Project) << "付款计划";
        QTest::newRow("7 execution") << 7 << "0101904" << int(ReminderEditor::Exec) << "合同执行情况";
        QTest::newRow("8 contract") << 8 << "0101304" << int(ReminderEditor::Contract) << "合同目录";
    }
    void openingTheRecord()
    {
        QFETCH(int, kind);
        QFETCH(QString, right);
        QFETCH(int, editor);
        QFETCH(QString, pathWord);
        ListFixture f;
        f.server.replyData(QStringLiteral("RE_Report/"), contractRows());
        // The operator may look at contracts but lacks the right to change the record, so the
        // first double click has to end in the denial.
        StartFixture::setOperator(QStringLiteral("业务员"), Rights::PactBrowse);
        f.open(kind);
        const int row = f.model()->rowOfTableRow(0);
        // The double click acts on the focused row, so one has to be focused first.
        QVERIFY(f.list->cxGrid1()->focusRow(0));
        QVERIFY(row >= 0);

        // without the right: the denial, nothing opens
        QList<ReminderEditorRequest> opened;
        // The handler replaces the real editor and only records the request. It refers to a local
        // list, so it must be removed again before this function ends.
        SetReminderEditor(ReminderEditor(editor), [&opened](const ReminderEditorRequest &r) { opened << r; });
        f.list->cxGDBTV_MDblClick();
        QCOMPARE(f.messages.infoTexts(),
                 QStringList{RightDenialText(QStringLiteral("基础数据->员工资料->") + pathWord, QStringLiteral("修改"))});
        QVERIFY(opened.isEmpty());

        // with it: the editor gets the focused record
        f.messages.clear();
        // The list stays open while the operator changes. The right is therefore read at the
        // moment of the click and not remembered from opening.
        StartFixture::setOperator(QStringLiteral("业务员"), right);
        f.list->cxGDBTV_MDblClick();
        // Removing the handler here also prepares the last step of this test, where the same
        // double click must report a missing editor.
        SetReminderEditor(ReminderEditor(editor), nullptr);
        QVERIFY(f.messages.infoTexts().isEmpty());
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0].isModify, 1);
        QVERIFY(opened[0].hideSaveNew);
        // the editor gets a copy of the focused row, and hands its save back
        QCOMPARE(opened[0].focusedRecord.recordCount(), 1);
        // The record is compared by its contract id, which shows that it is the focused row and
        // not just some row of the table.
        QCOMPARE(opened[0].focusedRecord.field(u"pactid").asInt64(),
                 f.list->cxGrid1()->focusedValue(QStringLiteral("pactid")).toLongLong());
        QVERIFY(opened[0].onSaved);
        // The contract editor needs only the record. The others edit something that belongs to a
        // contract, so they also get the contract's id, where they were opened from, and the side:
        // 1 for the paying kinds 2 and 6, otherwise 0.
        if (ReminderEditor(editor) != ReminderEditor::Contract) {
            QCOMPARE(opened[0].pactId, 1);
            QCOMPARE(opened[0].openContext, 1);
            QCOMPARE(opened[0].billType, kind == 2 || kind == 6 ? 1 : 0);
        }
        // the editor may write the row back
        for (const ColumnDef &c : f.list->FDM_Master1().columns())
            QVERIFY(!c.readOnly);

        // an editor that is not there yet says so
        f.list->cxGDBTV_MDblClick();
        QCOMPARE(f.messages.infoTexts().size(), 1);
        QVERIFY(f.messages.infoTexts().first().contains(CommandMissingTip));
    }

    // A warranty reminder opens the contract editor itself on the reminder's
    // contract; 质保到期已提醒 ticked there is saved, and the saved contract
    // comes back into the reminder row.
    void contractEditorFromAWarrantyReminder()
    {
        ListFixture f;
        f.server.replyData(QStringLiteral("RE_Report/"), contractRows());
        StartFixture::setOperator(QStringLiteral("业务员"), QStringLiteral("0101302,0101304"));
        InstallContractReminderEditor();
        const auto unregister = qScopeGuard([] { SetReminderEditor(ReminderEditor::Contract, nullptr); });
        f.open(8);
        QVERIFY(f.list->cxGrid1()->focusRow(0));
        const qint64 pactId = f.list->cxGrid1()->focusedValue(QStringLiteral("pactid")).toLongLong();
        // every read of a contract answers this one, its warranty noted after the save
        MemTable contract = contractRows();
        // Rows are deleted from the end until only row 0 is left, so its index holds through the
        // loop. It then gets the focused id, because the editor must be answered with the contract
        // it was opened on.
        while (contract.recordCount() > 1)
            contract.deleteRow(contract.recordCount() - 1);
        contract.addColumn(ColumnDef(QStringLiteral("warrantyflag"), FieldType::Int32));
        contract.setValue(0, contract.findColumn(u"pactid"), pactId);
        contract.setValue(0, contract.findColumn(u"warrantyflag"), 0);
        contract.mergeChangeLog();
        // This answer is given to every read, so the test does not depend on how often the editor
        // loads the contract.
        f.server.replyAlways(QStringLiteral("AA_GetPackData/"),
                             FakeReply::json({{"msg", ""}, {"datacontent", FakeServer::dataContent(contract)}}));
        f.server.reply(QStringLiteral("AA_EditMulit/"), FakeReply::json({{"msg", ""}, {"tbid", "0"}}));

        int seenId = -1;
        bool saveNewShown = true;
        // The double click does not return while the editor is open, so the work inside it has to
        // be registered beforehand. Findings are kept in local variables and compared afterwards,
        // because a failing check in the lambda would leave only the lambda.
        auto seen = onNextModal<TFrm_AA_PactEdit1>([&](TFrm_AA_PactEdit1 *e) {
            QElapsedTimer t;
            t.start();
            // Ticking the box before the contract has loaded would be overwritten by the load. The
            // loop keeps events running and gives up after 15 seconds, so that a stuck load cannot
            // hang the test.
            while (e->busyCount() > 0 && t.elapsed() < 15000)
                QTest::qWait(10);
            seenId = e->PactId;
            saveNewShown = e->BitBtn1()->isVisible();
            e->CheckBox2()->setChecked(true);
            // The server's copy changes before the save is pressed, as the read after the save
            // must already see it. The new name is never typed in the editor, so finding it in the
            // list proves that the row was filled from the server.
            contract.setValue(0, contract.findColumn(u"warrantyflag"), 1);
            contract.setValue(0, contract.findColumn(u"name"), QStringLiteral("质保已提醒的合同"));
            f.server.replyAlways(QStringLiteral("AA_GetPackData/"),
                                 FakeReply::json({{"msg", ""}, {"datacontent", FakeServer::dataContent(contract)}}));
            e->BitBtn2Click();
        });
        f.list->cxGDBTV_MDblClick();
        // The list would look unchanged if no editor had opened; this makes sure that the lambda
        // really ran.
        QVERIFY(*seen);
        QVERIFY2(f.messages.infoTexts().isEmpty(), qPrintable(f.messages.infoTexts().join(u'|')));
        QCOMPARE(seenId, int(pactId));
        QVERIFY(!saveNewShown);
        const QList<FakeRequest> saves = f.server.requests(QStringLiteral("AA_EditMulit/"));
        QCOMPARE(saves.size(), 1);
        // Checks the tick in what was sent, independently of the answer, which the test wrote
        // itself.
        QVERIFY2(saves[0].text(QStringLiteral("fldcontent")).contains(QStringLiteral("warrantyflag=1")),
                 qPrintable(saves[0].text(QStringLiteral("fldcontent"))));
        QCOMPARE(f.list->cxGrid1()->focusedValue(QStringLiteral("name")).toString(), QStringLiteral("质保已提醒的合同"));
    }

    void doubleClickOnNothingDoesNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("rows");
        QTest::newRow("empty list") << 0 << false;
        QTest::newRow("birthdays") << 4 << true;
    }
    void doubleClickOnNothingDoesNothing()
    {
        QFETCH(int, kind);
        QFETCH(bool, rows);
        ListFixture f;
        if (rows)
            f.server.replyData(QStringLiteral("RE_Report/"), contractRows());
        // The operator has no rights at all. The absence of a message below shows that the click
        // ends before any right is checked; otherwise a denial would appear.
        StartFixture::setOperator(QStringLiteral("业务员"), QString());
        int opened = 0;
        for (ReminderEditor e : {ReminderEditor::Contract, ReminderEditor::Invoice})
            SetReminderEditor(e, [&opened](const ReminderEditorRequest &) { ++opened; });
        f.open(kind);
        // In the birthday case a row really is focused, so it is the kind that stops the click and
        // not a missing record.
        if (rows)
            QVERIFY(f.list->cxGrid1()->focusRow(0));
        f.list->cxGDBTV_MDblClick();
        // Both handlers count in a local variable and are removed before the comparisons, which
        // may leave the function early.
        SetReminderEditor(ReminderEditor::Contract, nullptr);
        SetReminderEditor(ReminderEditor::Invoice, nullptr);
        QCOMPARE(opened, 0);
        QVERIFY(f.messages.infoTexts().isEmpty());
    }

    void newReceiptFromAnInvoiceOrPlan_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("right");
        QTest::addColumn<int>("billType");
        // Tells the charge editor what the receipt is made from: 3 for an invoice, 4 for a plan.
        // It decides which of the two link ids is filled.
        QTest::addColumn<int>("context");
        QTest::newRow("receiving invoice") << 1 << "0101503" << 0 << 3;
        QTest::newRow("paying invoice") << 2 << "0101703" << 1 << 3;
        QTest::newRow("receiving plan") << 5 << "0101503" << 0 << 4;
        QTest::newRow("paying plan") << 6 << "0101703" << 1 << 4;
    }
    void newReceiptFromAnInvoiceOrPlan()
    {
        QFETCH(int, kind);
        QFETCH(QString, right);
        QFETCH(int, billType);
        QFETCH(int, context);
        ListFixture f;
        MemTable rows = contractRows();
        rows.addColumn(ColumnDef(QStringLiteral("pactinvoiceid"), FieldType::Int32));
        rows.addColumn(ColumnDef(QStringLiteral("pactprojectid"), FieldType::Int32));
        rows.first();
        rows.edit();
        // The row carries both ids, 71 and 82, whatever the kind. The test can then show that only
        // the fitting one is passed on and the other stays 0.
        rows.field(u"pactinvoiceid").setInteger(71);
        rows.field(u"pactprojectid").setInteger(82);
        rows.post();
        f.server.replyData(QStringLiteral("RE_Report/"), rows);
        StartFixture::setOperator(QStringLiteral("业务员"), QString());
        QList<ReminderEditorRequest> opened;
        // Registered before the list opens, because the command is enabled only when an editor for
        // it exists.
        SetReminderEditor(ReminderEditor::Charge, [&opened](const ReminderEditorRequest &r) { opened << r; });
        f.open(kind);
        QVERIFY(f.list->cxGrid1()->focusRow(0));
        QVERIFY(f.list->N7()->isEnabled());
        // The first call runs without the right and must give the denial, with the side of the
        // receipt named in it. The second, after the operator has changed, must reach the editor
        // exactly once.
        f.list->N7Click();
        const QString side = billType ? QStringLiteral("付款单") : QStringLiteral("收款单");
        QCOMPARE(f.messages.infoTexts(),
                 QStringList{RightDenialText(QStringLiteral("基础数据->员工资料->") + side, QStringLiteral("新增"))});
        StartFixture::setOperator(QStringLiteral("业务员"), right);
        f.list->N7Click();
        SetReminderEditor(ReminderEditor::Charge, nullptr);
        QCOMPARE(opened.size(), 1);
        // Here 0 means a new record; opening an existing one from the list passes 1.
        QCOMPARE(opened[0].isModify, 0);
        QCOMPARE(opened[0].pactId, 1);
        QCOMPARE(opened[0].billType, billType);
        QCOMPARE(opened[0].openContext, context);
        QCOMPARE(opened[0].linkInvoiceId, context == 3 ? 71 : 0);
        QCOMPARE(opened[0].linkProjectId, context == 4 ? 82 : 0);
    }

    void savedRowGoesOnlyIntoItsRow()
    {
        MemTable rows = contractRows();
        // Row 1 is the second contract. The index -1, used when nothing is focused, gives a table
        // without rows and not an error.
        const MemTable one = TFrm_XT_WarnList1::FocusedRowCopy(rows, 1);
        QCOMPARE(one.recordCount(), 1);
        QCOMPARE(one.text(0, one.findColumn(u"tablecode")), QStringLiteral("HT002"));
        QCOMPARE(TFrm_XT_WarnList1::FocusedRowCopy(rows, -1).recordCount(), 0);

        // Works on a copy, so the change reaches the source table only through
        // ApplySavedReminderRow.
        MemTable saved = one;
        saved.setValue(0, saved.findColumn(u"tablecode"), QStringLiteral("HT002-改"));
        QVERIFY(TFrm_XT_WarnList1::ApplySavedReminderRow(rows, 1, saved));
        QCOMPARE(rows.text(1, rows.findColumn(u"tablecode")), QStringLiteral("HT002-改"));
        // an empty or a two-row reload changes nothing
        MemTable empty = TFrm_XT_WarnList1::FocusedRowCopy(rows, -1);
        QVERIFY(!TFrm_XT_WarnList1::ApplySavedReminderRow(rows, 0, empty));
        QVERIFY(!TFrm_XT_WarnList1::ApplySavedReminderRow(rows, 0, contractRows()));
        // A saved row is taken over only if it is exactly one row and the target exists. Index 7
        // lies beyond the three rows and is refused. The last check confirms that none of the
        // refused calls touched row 0.
        QVERIFY(!TFrm_XT_WarnList1::ApplySavedReminderRow(rows, 7, saved));
        QCOMPARE(rows.text(0, rows.findColumn(u"tablecode")), QStringLiteral("HT001"));
    }

    void exportNeedsItsRight()
    {
        ListFixture f;
        f.server.replyData(QStringLiteral("RE_Report/"), contractRows());
        StartFixture::setOperator(QStringLiteral("业务员"), Rights::ReceiptInvoiceWarnBrowse);
        f.open(1);
        int asked = 0;
        // Replaces the file dialog, which would otherwise block the test, and returns the chooser
        // that was set before. The empty name stands for a cancelled dialog.
        const auto previous = setGridExportFileChooser([&asked](const QString &, GridExportFormat *) {
            ++asked;
            return QString();
        });
        f.list->SpeedButton2()->click();
        QCOMPARE(f.messages.infoTexts(),
                 QStringList{QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->"
                                            "查看收款发票提醒中添加【导出】权限！")});
        // The right is checked before the file is asked for, so an operator without it never sees
        // the dialog.
        QCOMPARE(asked, 0);

        // with the right the grid goes out to the chosen file
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("提醒.txt"));
        // The chooser delivers two things: the file name as its result and the format through the
        // pointer. The name is captured by value, the counter by reference.
        setGridExportFileChooser([&asked, file](const QString &, GridExportFormat *format) {
            ++asked;
            *format = GridExportFormat::Text;
            return file;
        });
        f.messages.clear();
        StartFixture::setOperator(QStringLiteral("业务员"), Rights::ReceiptInvoiceWarnExport);
        // the list has check boxes: none ticked means the whole list
        f.list->SpeedButton2()->click();
        QCOMPARE(asked, 1);
        QCOMPARE(f.messages.infoTexts(), QStringList{QStringLiteral("导出成功！已保存到本机电脑上：") + file});
        // Reads the file anew on each call, as it is written twice. If it cannot be opened the
        // text is empty, and the checks for a contract number fail.
        const auto written = [&file] {
            QFile out(file);
            return out.open(QIODevice::ReadOnly) ? QString::fromUtf8(out.readAll()) : QString();
        };
        QVERIFY(written().contains(QStringLiteral("HT001")));
        QVERIFY(written().contains(QStringLiteral("HT003")));
        QVERIFY(f.list->cxGrid1()->checkedRows().empty()); // the ticks are as the user left them
        // some ticked: only those go out
        f.messages.clear();
        // The first file goes away so that the text read below can only come from the second
        // export. Without this, an export that wrote nothing would still find HT003.
        QVERIFY(QFile::remove(file));
        f.list->cxGrid1()->setRowChecked(2, true);
        f.list->SpeedButton2()->click();
        // Put back before the remaining checks, since a failing one would leave the chooser
        // pointing to local variables of this test.
        setGridExportFileChooser(previous);
        QCOMPARE(asked, 2);
        QCOMPARE(f.messages.infoTexts(), QStringList{QStringLiteral("导出成功！已保存到本机电脑上：") + file});
        QVERIFY(written().contains(QStringLiteral("HT003")));
        QVERIFY(!written().contains(QStringLiteral("HT001")));
    }

    void enterPressesOnlyTheFocusedButton_data()
    {
        // The expected number serves twice, for the file chooser and for all button clicks
        // together: Enter presses the focused button once and otherwise none.
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("asked");
        QTest::newRow("check box") << QStringLiteral("group") << 0;
        QTest::newRow("grid") << QStringLiteral("grid") << 0;
        QTest::newRow("focused 导出") << QStringLiteral("export") << 1;
    }

    void enterPressesOnlyTheFocusedButton()
    {
        // Enter in the grid or the check box presses no button of the tool row
        QFETCH(QString, from);
        QFETCH(int, asked);
        ListFixture f;
        f.server.replyData(QStringLiteral("RE_Report/"), contractRows());
        StartFixture::setOperator(QStringLiteral("业务员"), Rights::ReceiptInvoiceWarnExport);
        f.open(1);
        int chooserAsked = 0;
        const auto previous = setGridExportFileChooser([&chooserAsked](const QString &, GridExportFormat *) {
            ++chooserAsked;
            return QString();
        });
        const auto restore = qScopeGuard([previous] { setGridExportFileChooser(previous); });
        f.list->activateWindow();
        // Keyboard focus is given only to widgets of the active window, so the focus steps below
        // would fail without this wait.
        QVERIFY(QTest::qWaitForWindowActive(f.list.get()));
        // The casts give the three branches of the choice a common type. The check box is looked
        // up by class and is the first one found in the window.
        QWidget *target = from == u"export" ? static_cast<QWidget *>(f.list->SpeedButton2())
                          : from == u"grid" ? static_cast<QWidget *>(f.list->cxGrid1())
                                            : static_cast<QWidget *>(f.list->findChild<QCheckBox *>());
        QVERIFY(target);
        int pressed = 0;
        // Every push button of the window is counted, not just the export button, so a default
        // button pressed by Enter would also be noticed.
        for (QPushButton *b : f.list->findChildren<QPushButton *>())
            QObject::connect(b, &QPushButton::clicked, f.list.get(), [&pressed] { ++pressed; });
        // "导出" had the focus once (a click), then the user moved on
        f.list->SpeedButton2()->setFocus(Qt::MouseFocusReason);
        // Waits until the focus has really arrived, because a button that had it once is the case
        // in question: it must not stay the one that Enter presses.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.list->SpeedButton2()));
        target->setFocus();
        // The grid may pass the focus on to a widget inside it, so a child of the target counts as
        // well. The key is then sent to whatever holds the focus.
        QTRY_VERIFY(QApplication::focusWidget() == target || target->isAncestorOf(QApplication::focusWidget()));
        // Taken just before the key press and compared at the end, so the requests made while
        // opening do not matter. An unchanged number shows that Enter did not reload the list.
        const int requests = f.server.requestCount();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::qWait(50);
        QCOMPARE(chooserAsked, asked);
        QCOMPARE(pressed, asked);
        QCOMPARE(f.messages.infoTexts(), QStringList());
        QVERIFY(f.list->isVisible());
        QCOMPARE(f.server.requestCount(), requests);
    }

    void menuReloadsRowsOrLayout()
    {
        ListFixture f;
        f.server.replyData(QStringLiteral("RE_Report/"), contractRows());
        QStringList asked;
        bool changed = false;
        // The handler stands for the column settings window and answers whether something was
        // changed there. It reads a local variable by reference, so the test can switch the answer
        // between two calls without registering again.
        TFrm_XT_WarnList1::SetColumnConfigOpener([&](const QString &name) {
            asked << name;
            return changed;
        });
        f.open(8);
        // Both spies are created after opening, so the first building of the layout and the first
        // load are not counted.
        QSignalSpy built(f.list.get(), &TFrm_XT_WarnList1::layoutBuilt);
        QSignalSpy loaded(f.list.get(), &TFrm_XT_WarnList1::rowsLoaded);

        // "刷新": the rows again, the layout stays
        f.server.replyData(QStringLiteral("RE_Report/"), contractRows());
        f.list->Refresh1()->trigger();
        QVERIFY(loaded.wait(20000));
        // Refreshing sends a second request but must not build the layout again.
        QCOMPARE(built.size(), 0);
        QCOMPARE(f.server.requests(QStringLiteral("RE_Report/")).size(), 2);

        // "表格列配置" left unchanged: nothing reloads; changed: layout, then rows
        QVERIFY(f.list->N5()->isEnabled());
        f.list->N5()->trigger();
        // Nothing is expected to happen, so there is no signal to wait for. The pause gives an
        // unwanted rebuild the chance to show itself.
        QTest::qWait(100);
        QCOMPARE(built.size(), 0);
        changed = true;
        f.server.replyData(QStringLiteral("RE_Report/"), contractRows());
        f.list->N5()->trigger();
        // This waits for the rows, which come after the layout, so the layout signal can be
        // counted safely afterwards.
        QVERIFY(loaded.wait(20000));
        TFrm_XT_WarnList1::SetColumnConfigOpener(nullptr);
        // The opener was called both times with the name of the list's layout, whether or not a
        // change followed.
        QCOMPARE(asked, (QStringList{"合同质保到期提醒1", "合同质保到期提醒1"}));
        QCOMPARE(built.size(), 1);
        // One request each for opening, refreshing and the changed settings. The visit that
        // changed nothing added none.
        QCOMPARE(f.server.requests(QStringLiteral("RE_Report/")).size(), 3);
        // the warranty list groups by its date
        QCOMPARE(f.model()->groupColumns(), std::vector<int>{f.list->cxGrid1()->columnOfField(u"warrantydate")});
    }

    void aFailedAnswerLeavesAnEmptyGrid()
    {
        ListFixture f;
        // The server answers with an error page in place of data. The list must still send
        // rowsLoaded, since open() waits for it, and must end up empty, usable and without a
        // message.
        f.server.reply(QStringLiteral("RE_Report/"), FakeReply::html500());
        f.open(0);
        QCOMPARE(f.dataRows(), 0);
        QVERIFY(f.list->isEnabled());
        QVERIFY(f.messages.infoTexts().isEmpty());
    }
};

// These tests show windows and need keyboard focus, so they run with a full QApplication, unlike
// those of the start page.
QTEST_MAIN(TestReminderList)
#include "test_reminder_list.moc"
