// The follow-up rules without windows: the batch plan generator's periods,
// the plan year and month, the insert and SET lists, and where a receipt's
// save is handed back.
#include "followups/followup_rules.h"
#include "followups/project_batch.h"

#include <QtTest>

using namespace followups;

namespace {

// The parse result is dereferenced without a check, so pass only literals that are known to parse.
Decimal dec(const char *text)
{
    return *Decimal::parse(QString::fromLatin1(text));
}

// Plain text makes a failed comparison print the differing amount, and leaves the expected rows
// writable as string lists.
QStringList amountsOf(const GeneratedPlan &p)
{
    QStringList out;
    for (const Decimal &d : p.amounts)
        out << d.toPlainString();
    return out;
}

} // namespace

// Qt Test pairs each slot ending in _data with the slot of the same name and runs that slot once
// per data row. The slots without such a partner run once. A new row therefore needs no new slot,
// but its columns must match the QFETCH and QTEST names and types exactly.
class TestFollowupRules : public QObject {
    Q_OBJECT
private slots:
    void generatePlan_data();
    void generatePlan();
    void correctInputs_data();
    void correctInputs();
    void planYearMonth_data();
    void planYearMonth();
    void insertLists();
    void setLists();
    void chargeHandBack_data();
    void chargeHandBack();
    void batchInsertLists();
    void previewText();
    void totalsText_data();
    void totalsText();
};

// Every period but the last takes total / count cut down to a whole number, and the last takes
// what remains. For 1000 over 3 the quotient 333.33... becomes 333, and the last is 1000 - 2 * 333
// = 334.
void TestFollowupRules::generatePlan_data()
{
    QTest::addColumn<QString>("total");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("amounts");
    QTest::addColumn<QStringList>("dates");

    QTest::newRow("1000/3 monthly") << "1000" << 3 << int(PeriodMonth) << 1 << "2024-01-10"
                                    << QStringList{"333", "333", "334"}
                                    << QStringList{"2024-01-10", "2024-02-10", "2024-03-10"};
    // 1000.5 / 3 = 333.5 is cut to 333, so the half lands in the last period: 1000.5 - 666 =
    // 334.5.
    QTest::newRow("1000.5/3: the last keeps the decimals")
        << "1000.5" << 3 << int(PeriodMonth) << 1 << "2024-01-10" << QStringList{"333", "333", "334.5"}
        << QStringList{"2024-01-10", "2024-02-10", "2024-03-10"};
    // 2 / 3 is below one, so the early periods are planned with 0 rather than dropped; the number
    // of periods stays as asked.
    QTest::newRow("2/3: floored to 0, the last takes all") << "2" << 3 << int(PeriodMonth) << 1 << "2024-01-10"
                                                           << QStringList{"0", "0", "2"}
                                                           << QStringList{"2024-01-10", "2024-02-10", "2024-03-10"};
    QTest::newRow("one period") << "777.77" << 1 << int(PeriodMonth) << 1 << "2024-05-06" << QStringList{"777.77"}
                                << QStringList{"2024-05-06"};
    // The interval multiplies the period: two quarters are six months, so January 15 leads to July
    // 15 and then into the next year.
    QTest::newRow("quarter x2") << "300" << 3 << int(PeriodQuarter) << 2 << "2024-01-15"
                                << QStringList{"100", "100", "100"}
                                << QStringList{"2024-01-15", "2024-07-15", "2025-01-15"};
    // Days are counted through the leap day: February 25 plus 10 is March 6 in 2024, where it
    // would be March 7 in a common year.
    QTest::newRow("day x10") << "30" << 3 << int(PeriodDay) << 10 << "2024-02-25" << QStringList{"10", "10", "10"}
                             << QStringList{"2024-02-25", "2024-03-06", "2024-03-16"};
    // Each date is reckoned from the start, not from the date before it. Stepping on from the
    // clamped February 29 would give March 29 instead of March 31.
    QTest::newRow("month from the 31st does not drift")
        << "400" << 4 << int(PeriodMonth) << 1 << "2024-01-31" << QStringList{"100", "100", "100", "100"}
        << QStringList{"2024-01-31", "2024-02-29", "2024-03-31", "2024-04-30"};
    // A leap day has no match in 2025, so the second date falls back to the last day of February.
    QTest::newRow("year") << "100" << 2 << int(PeriodYear) << 1 << "2024-02-29" << QStringList{"50", "50"}
                          << QStringList{"2024-02-29", "2025-02-28"};
    // The quotient is 99.99999999666..., which rounding lifts to 100 before the cut. Cutting first
    // would give 99, 99 and 101.99999999. The last period can thus be smaller than the others,
    // here 299.99999999 - 200.
    QTest::newRow("quotient rounded before the floor") << "299.99999999" << 3 << int(PeriodMonth) << 1 << "2024-01-01"
                                                       << QStringList{"100", "100", "99.99999999"}
                                                       << QStringList{"2024-01-01", "2024-02-01", "2024-03-01"};
}

void TestFollowupRules::generatePlan()
{
    QFETCH(QString, total);
    QFETCH(int, count);
    QFETCH(int, kind);
    QFETCH(int, interval);
    QFETCH(QString, start);
    QFETCH(QStringList, amounts);
    QFETCH(QStringList, dates);
    CorrectedInputs in;
    // Dereferenced unchecked, so each row's total must be a readable number.
    in.total = *Decimal::parse(total);
    in.count = count;
    in.interval = interval;
    const GeneratedPlan p = GeneratePlan(in, QDate::fromString(start, Qt::ISODate), kind);
    QCOMPARE(amountsOf(p), amounts);
    QCOMPARE(p.dates, dates);
    // Whatever the split, the amounts must add up to the total exactly, with no unit lost to the
    // rounding. This holds for every row, apart from the expected lists.
    Decimal sum = Decimal::fromInt(0);
    for (const Decimal &d : p.amounts)
        sum += d;
    QCOMPARE(sum.toPlainString(), in.total.toPlainString());
}

// A data column cannot be left empty, so two marker values stand for inputs that could not be
// read. The test turns them back into unset members.
void TestFollowupRules::correctInputs_data()
{
    QTest::addColumn<QString>("total");   // "" unreadable
    QTest::addColumn<double>("count");    // -999: unreadable
    QTest::addColumn<double>("interval");
    QTest::addColumn<QString>("expTotal");
    QTest::addColumn<int>("expCount");
    QTest::addColumn<int>("expInterval");
    QTest::newRow("in range") << "1000" << 5.0 << 2.0 << "1000" << 5 << 2;
    // A negative total becomes 0 while the valid count and interval beside it are kept: each input
    // is corrected by itself.
    QTest::newRow("negative total") << "-5" << 5.0 << 2.0 << "0" << 5 << 2;
    // Zero is no usable count or interval. The count falls back to 3 and the interval to 1, the
    // same values as for negative and unreadable input.
    QTest::newRow("zero count and interval") << "10" << 0.0 << 0.0 << "10" << 3 << 1;
    QTest::newRow("negative count") << "10" << -2.0 << -1.0 << "10" << 3 << 1;
    // The fraction is dropped, not rounded: 4.7 gives 4 and 1.9 gives 1, where rounding would give
    // 5 and 2.
    QTest::newRow("fraction truncated") << "10" << 4.7 << 1.9 << "10" << 4 << 1;
    QTest::newRow("unreadable") << "" << -999.0 << -999.0 << "0" << 3 << 1;
}

void TestFollowupRules::correctInputs()
{
    QFETCH(QString, total);
    QFETCH(double, count);
    QFETCH(double, interval);
    PlanInputs in;
    // For a marker value the member is not assigned at all, so CorrectInputs sees it as PlanInputs
    // leaves it. The exact comparison with -999.0 is sound because a double holds that whole
    // number exactly.
    if (!total.isEmpty())
        in.total = Decimal::parse(total);
    if (count != -999.0)
        in.count = count;
    if (interval != -999.0)
        in.interval = interval;
    const CorrectedInputs c = CorrectInputs(in);
    QTEST(c.total.toPlainString(), "expTotal");
    QTEST(c.count, "expCount");
    QTEST(c.interval, "expInterval");
}

// The month is text of two digits, so March must come out as 03 and not 3.
void TestFollowupRules::planYearMonth_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("month");
    QTest::newRow("march") << QDate(2024, 3, 15) << "2024" << "03";
    QTest::newRow("november") << QDate(2025, 11, 2) << "2025" << "11";
}

void TestFollowupRules::planYearMonth()
{
    QFETCH(QDate, date);
    QTEST(planYear(date), "year");
    QTEST(planMonth(date), "month");
}

void TestFollowupRules::insertLists()
{
    // An id of 0 and an empty text drop out together with their column, whereas textAlways() keeps
    // the column and writes ''. Quotes inside a text are doubled, so A'1 becomes 'A''1'.
    InsertLists l;
    l.always(QStringLiteral("billsource"), QStringLiteral("0"));
    l.id(QStringLiteral("chargeopid"), 0);
    l.id(QStringLiteral("agentid"), 12);
    l.text(QStringLiteral("remark"), QString());
    l.text(QStringLiteral("docno"), QStringLiteral("A'1"));
    l.textAlways(QStringLiteral("title"), QString());
    // Without a number, tablecode enters the columns but gets no value, and the 1 reports that.
    // There are then five columns to four values. As tablecode comes last, the four values still
    // line up with their own columns.
    QCOMPARE(l.number(QString()), 1);
    QCOMPARE(l.columns(), QStringLiteral("billsource,agentid,docno,title,tablecode"));
    QCOMPARE(l.values(), QStringLiteral("0,12,'A''1',''"));

    InsertLists blanks;
    QCOMPARE(blanks.number(QStringLiteral("  ")), 0);   // blanks are a number as typed
    QCOMPARE(blanks.values(), QStringLiteral("'  '"));
    QCOMPARE(insertCondition(QStringLiteral("A'1")), QStringLiteral("tablecode='A''1'"));
}

void TestFollowupRules::setLists()
{
    // Each pair is equal in meaning though not always in form: the date carries a time, and the
    // amount has more decimals. None of them may count as a change, so only the update stamp and
    // the operator remain.
    SetList unchanged;
    unchanged.date(QStringLiteral("billdate"), QStringLiteral("2024-03-15 00:00:00"), QDate(2024, 3, 15));
    unchanged.text(QStringLiteral("tablecode"), QStringLiteral("N1"), QStringLiteral("N1"));
    unchanged.id(QStringLiteral("agentid"), 5, 5);
    unchanged.amount(QStringLiteral("amt"), dec("100.0000"), dec("100.00"));
    unchanged.flag(QStringLiteral("useflag"), true, true);
    QCOMPARE(unchanged.finish(QStringLiteral("2024-03-15 10:00:00"), 7),
             QStringLiteral("updatetime='2024-03-15 10:00:00',updateopid=7"));
    // With the number unchanged the condition asks for a negative key, which no row with a
    // positive key can meet. Once the number has changed, the condition looks for rows that hold
    // the new number.
    QCOMPARE(updateCheckField(QStringLiteral("pactprojectid"), unchanged.has(QStringLiteral("tablecode")), "N1"),
             QStringLiteral("pactprojectid<0"));

    // Clearing differs by kind: an id going to 0 is written as NULL, a text going empty as ''. An
    // amount that was absent before counts as changed. The parts follow the order of the calls,
    // with the stamp at the end.
    SetList changed;
    changed.date(QStringLiteral("billdate"), QStringLiteral("2024-03-15"), QDate(2024, 3, 16));
    changed.text(QStringLiteral("tablecode"), QStringLiteral("N1"), QStringLiteral("N'2"));
    changed.id(QStringLiteral("agentid"), 5, 0);
    changed.id(QStringLiteral("chargetypeid"), 0, 3);
    changed.amount(QStringLiteral("amt"), std::nullopt, dec("12.50"));
    changed.text(QStringLiteral("remark"), QStringLiteral("x"), QString());
    changed.flag(QStringLiteral("useflag"), false, true);
    QCOMPARE(changed.finish(QStringLiteral("NOW"), 1),
             QStringLiteral("billdate='2024-03-16',tablecode='N''2',agentid=NULL,chargetypeid=3,amt=12.5,remark='',"
                            "useflag=1,updatetime='NOW',updateopid=1"));
    QCOMPARE(updateCheckField(QStringLiteral("pactprojectid"), changed.has(QStringLiteral("tablecode")), "N'2"),
             QStringLiteral("tablecode='N''2'"));
}

// A flag of -1 marks the contexts in which no linked row is read after the save; their view column
// is not compared then.
void TestFollowupRules::chargeHandBack_data()
{
    QTest::addColumn<int>("context");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<QString>("keyField");
    QTest::addColumn<qint64>("key");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<bool>("report");
    QTest::addColumn<int>("flag");
    QTest::addColumn<QString>("view");
    // saved receipt 501, invoice 21, plan 31
    QTest::newRow("0 new: appended") << 0 << false << "pactchargeid" << qint64(501) << false << false << -1 << "";
    QTest::newRow("0 modify: replaced") << 0 << true << "pactchargeid" << qint64(501) << true << false << -1 << "";
    QTest::newRow("1 invoice row") << 1 << false << "pactinvoiceid" << qint64(21) << true << false << 0
                                   << "v_aa_pactinvoicelist a";
    QTest::newRow("2 plan row") << 2 << false << "pactprojectid" << qint64(31) << true << false << 0
                                << "v_aa_pactprojectlist a";
    QTest::newRow("3 invoice reminder") << 3 << false << "pactinvoiceid" << qint64(21) << true << true << 2
                                        << "v_aa_pactinvoicelist a";
    QTest::newRow("4 plan reminder") << 4 << false << "pactprojectid" << qint64(31) << true << true << 7
                                     << "v_aa_pactprojectlist a";
}

void TestFollowupRules::chargeHandBack()
{
    QFETCH(int, context);
    QFETCH(bool, modified);
    QFETCH(int, flag);
    // Only the link that belongs to the context is filled and the other stays 0, so a rule that
    // picked the wrong link would hand back key 0 and fail.
    const int invoice = context == 1 || context == 3 ? 21 : 0;
    const int plan = context == 2 || context == 4 ? 31 : 0;
    // The namespace is needed here: inside the class the plain name finds the test slot, which
    // hides the free function.
    const HandBackTarget t = followups::chargeHandBack(context, modified, 501, invoice, plan);
    QTEST(t.keyField, "keyField");
    QTEST(t.key, "key");
    QTEST(t.replace, "replace");
    const std::optional<LinkedRowRead> r = linkedRowAfterSave(context, invoice, plan);
    QCOMPARE(r.has_value(), flag >= 0);
    if (r) {
        QTEST(r->report, "report");
        QCOMPARE(r->reportFlag, flag);
        QTEST(r->view, "view");
        // The row that is read must be the one the caller replaces, so both rules have to agree on
        // the key.
        QCOMPARE(r->key, t.key);
    }
    // a link id of 0 reads nothing
    QVERIFY(!linkedRowAfterSave(context, 0, 0));
}

// The two calls play the two steps of a batch: the first plan is inserted without a number, and a
// later one is given a number that is already known. Values that belong to the batch, such as the
// contract and the time stamp, stay the same in both.
void TestFollowupRules::batchInsertLists()
{
    BatchRequest r;
    r.pactId = 77;
    r.billType = 1;
    r.opId = 12;
    r.note = QStringLiteral("首付'款");
    r.now = QStringLiteral("2024-03-15 10:00:00");
    r.plan.dates = QStringList{"2024-03-15", "2024-04-15"};
    r.plan.amounts = {dec("500"), dec("500.5")};
    // Starts at a value neither call yields, so a flag left unwritten would show.
    int billflag = -1;
    InsertLists first = followups::batchInsertLists(r, 0, QString(), &billflag);
    QCOMPARE(billflag, 1);
    QCOMPARE(first.columns(), QStringLiteral("billsource,billdate,opid,billtype,amt,pyear,pmonth,remark,useflag,pactid,"
                                             "opdate,updatetime,updateopid,tablecode"));
    // Thirteen values stand against fourteen columns, since tablecode has none yet. The year and
    // month come from the plan's own date, and the period number is appended to the note after its
    // quote is doubled.
    QCOMPARE(first.values(), QStringLiteral("0,'2024-03-15',12,1,500,'2024','03','首付''款(第1期)',0,77,"
                                            "'2024-03-15 10:00:00','2024-03-15 10:00:00',12"));
    // These ids were left out of the first lists while unset; now their columns appear, each at
    // its fixed place and not at the end.
    r.agentId = 4;
    r.currencyId = 2;
    r.chargeTypeId = 3;
    r.note.clear();
    // Index 1 is the second period, so date, amount and month move on with it. With the note empty
    // the remark is the period suffix alone, and the given number turns the flag to 0.
    InsertLists second = followups::batchInsertLists(r, 1, QStringLiteral("JH-001"), &billflag);
    QCOMPARE(billflag, 0);
    QCOMPARE(second.columns(), QStringLiteral("billsource,billdate,opid,billtype,agentid,amt,chargecurrencyid,"
                                              "chargetypeid,pyear,pmonth,remark,useflag,pactid,opdate,updatetime,"
                                              "updateopid,tablecode"));
    QCOMPARE(second.values(), QStringLiteral("0,'2024-04-15',12,1,4,500.5,2,3,'2024','04','(第2期)',0,77,"
                                             "'2024-03-15 10:00:00','2024-03-15 10:00:00',12,'JH-001'"));
}

void TestFollowupRules::previewText()
{
    // The interval is left at its default; the monthly dates below rely on that being 1.
    CorrectedInputs in;
    in.total = dec("1000");
    in.count = 3;
    const GeneratedPlan p = GeneratePlan(in, QDate(2024, 1, 10), PeriodMonth);
    // Every line ends in a carriage return and a line feed, the last one included.
    QCOMPARE(planPreviewText(p), QStringLiteral("计划明细：\r\n第1期，计划日期：2024-01-10，金额：333\r\n"
                                                "第2期，计划日期：2024-02-10，金额：333\r\n"
                                                "第3期，计划日期：2024-03-10，金额：334\r\n"));
}

// The three parts are joined by slashes, and both slashes stay even where a part is empty, so a
// reader can tell which figure is absent.
void TestFollowupRules::totalsText_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("done");
    QTest::addColumn<QString>("planned");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("shown");
    QTest::newRow("grouped") << "2000000" << "1500.5" << "1998499.5" << "#,##0.00"
                             << "2,000,000.00/1,500.50/1,998,499.50";
    // A done amount of 0 is shown as 0.00, but an absent plan total leaves its part blank: zero
    // and unknown stay apart.
    QTest::newRow("no plan total") << "100" << "0" << "" << "#,##0.00" << "100.00/0.00/";
    QTest::newRow("amount absent") << "" << "" << "12" << "#,##0.00" << "//12.00";
    // Text that is no number passes through unformatted, while the numbers beside it still follow
    // the picture.
    QTest::newRow("text kept") << "n/a" << "0" << "1" << "#,##0" << "n/a/0/1";
    QTest::newRow("no picture") << "2000000" << "0" << "1234.5" << "" << "2000000/0/1234.5";
}

void TestFollowupRules::totalsText()
{
    QFETCH(QString, amount);
    QFETCH(QString, done);
    QFETCH(QString, planned);
    QFETCH(QString, picture);
    QFETCH(QString, shown);
    // An empty column means that there is no plan total, which is passed as an unset optional and
    // not as zero.
    const std::optional<Decimal> p = planned.isEmpty() ? std::nullopt : Decimal::parse(planned);
    QCOMPARE(planTotalsText(amount, done, p, picture), shown);
}

QTEST_MAIN(TestFollowupRules)
#include "test_followup_rules.moc"
