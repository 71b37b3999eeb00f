// The pure rules of the contract register: the record's SQL texts, the cell
// colours of each grid kind and the list condition.
#include "contracts/pact_colors.h"
#include "contracts/pact_list_condition.h"
#include "contracts/pact_record.h"
#include "core/globals.h"

#include <QtTest>

// Makes the filter state usable as a test-data column: listCondition_data adds a column of this
// type and listCondition fetches it through QVariant. The macro has to stand at global scope, so
// it cannot move into the unnamed namespace below.
Q_DECLARE_METATYPE(PactFilterState)

namespace {

// "fg/bg/b" with "-" for unset parts, for compact expectations.
QString describe(const std::optional<CellStyle> &s)
{
    // No style at all gives "none", which differs from a style with every part unset; that one
    // would read "-/-/-".
    if (!s)
        return QStringLiteral("none");
    // QColor::name() gives lower-case #rrggbb, so the expected colours must be written in lower
    // case to match.
    auto colour = [](const std::optional<QColor> &c) {
        return c ? c->name() : QStringLiteral("-");
    };
    // Bold has three states: "b" for on, "n" for explicitly off and "-" for left alone. A rule
    // that sets bold to false therefore fails a row that expects "-".
    return colour(s->foreground) + QLatin1Char('/') + colour(s->background) + QLatin1Char('/')
        + (s->bold ? (*s->bold ? QStringLiteral("b") : QStringLiteral("n")) : QStringLiteral("-"));
}

// The background handed in for archived rows. It goes both into the call and into the expected
// text, so it can be changed here alone, as long as it stays in lower-case #rrggbb form.
const QString kFace = QStringLiteral("#f0f0f0");

// A default PactFilterState already restricts the list by contract state and use flag (see the
// "defaults" row). Turning both off leaves "1=1" plus the scope, so a case shows only the clauses
// it sets itself.
PactFilterState noFilters()
{
    PactFilterState s;
    s.pactStateOn = false;
    s.useFlagItem = 0;
    return s;
}

} // namespace

// Qt Test runs a slot ending in _data first and then its partner once for each row it added.
// insertLists has no such partner and runs once.
class TestPactRules : public QObject {
    Q_OBJECT
private slots:
    void numberText_data();
    void numberText();
    void insertLists();
    void updateSet_data();
    void updateSet();

    void masterColours_data();
    void masterColours();
    void detailColours_data();
    void detailColours();

    void listCondition_data();
    void listCondition();
    void amountFilter_data();
    void amountFilter();

};

void TestPactRules::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0";
    // The sign of a negative zero has to go, or the SQL would carry "-0".
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("integer") << 1200.0 << "1200";
    // As a double the sum is 0.30000000000000004; limiting the text to 15 significant digits
    // brings it back to 0.3.
    QTest::newRow("cents") << 0.1 + 0.2 << "0.3";
    QTest::newRow("negative") << -12.5 << "-12.5";
    QTest::newRow("15 digits kept") << 123456789012.345 << "123456789012.345";
    // Thirteen digits stand before the point, so 15 significant digits leave room for two
    // decimals: .4567 becomes .46. The row above has 12 + 3 digits and survives whole.
    QTest::newRow("16th digit rounded") << 1234567890123.4567 << "1234567890123.46";
    // General number formatting with 15 digits would switch to an exponent here; the SQL text has
    // to stay in plain decimals, as for the small value below.
    QTest::newRow("large, no exponent") << 1e15 << "1000000000000000";
    QTest::newRow("small, no exponent") << 0.0000001 << "0.0000001";
    // NaN has no SQL literal, so it is written as 0 instead of "nan".
    QTest::newRow("not a number") << std::nan("") << "0";
}

void TestPactRules::numberText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    // the user's locale writes commas; the SQL never does
    QLocale::setDefault(QLocale(QLocale::German));
    QCOMPARE(PactSqlNumber(value), text);
    QLocale::setDefault(QLocale::c());
}

void TestPactRules::insertLists()
{
    // A fixed clock makes the stamps predictable: startdate takes only the day, updatetime the
    // full date and time. The operator id 7 ends up in both updateopid and opid.
    const QDateTime now(QDate(2024, 3, 5), QTime(9, 8, 7));
    PactRecord r;
    r.name = QStringLiteral("O'Neil 合同");
    r.amt = 1500.5;
    r.pacttypeid = 3;
    r.signdate = QStringLiteral("2024-03-01");
    r.newdate = PactNoDate;
    r.balancetype = 1;
    // The arrays count from 0 and the columns from 1: index 1 becomes fuserdef2, and index 17 of
    // the texts below becomes suserdef18.
    r.fuserdef[1] = 2.5;
    r.suserdef[17] = QStringLiteral("x");
    r.duserdef[0] = QStringLiteral("2024-02-30");   // no such day: left out
    PactInsertLists l = BuildPactInsert(r, now, 7);
    // Empty texts and dates are left out (newdate and duserdef1 are missing), while the rates and
    // all six user numbers are written even when 0. Order counts too, because names and values are
    // matched by position.
    QCOMPARE(l.fldname,
             QStringLiteral("name,pacttypeid,amt,signdate,collectionsrate,warrantyrate,warrantyamt,warrantyflag,"
                            "stamprate,stampamt,balancetype,suserdef18,"
                            "fuserdef1,fuserdef2,fuserdef3,fuserdef4,fuserdef5,fuserdef6,useflag,"
                            "billsource,startdate,updatetime,updateopid,opid,tablecode"));
    QCOMPARE(l.fldcontent, QStringLiteral("'O''Neil 合同',3,1500.5,'2024-03-01',0,0,0,0,0,0,1,'x',0,2.5,0,0,0,0,0,"
                                          "0,'2024-03-05','2024-03-05 09:08:07',7,7"));
    // Without a contract number billflag is 1 and the condition looks for an empty tablecode; with
    // a number, further down, billflag is 0 and the condition names it.
    QCOMPARE(l.billflag, 1);
    QCOMPARE(l.condition, QStringLiteral("tablecode=''"));
    // one name more than values: the server numbers the contract
    QCOMPARE(l.fldname.count(QLatin1Char(',')), l.fldcontent.count(QLatin1Char(',')) + 1);

    r.tablecode = QStringLiteral("HT'01");
    // Once a number is set it becomes the last value, after the two operator ids, which fills the
    // place that tablecode already has at the end of the names. Its quote is doubled in the value
    // and in the condition alike.
    l = BuildPactInsert(r, now, 7);
    QVERIFY(l.fldcontent.endsWith(QStringLiteral(",7,7,'HT''01'")));
    QCOMPARE(l.billflag, 0);
    QCOMPARE(l.condition, QStringLiteral("tablecode='HT''01'"));
}

// "change" is a key that updateSet turns into an edit of a loaded record; the other two columns
// are the texts expected from that edit.
void TestPactRules::updateSet_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("checkfld");
    // The stamp and the operator are written by every update, even when no field differs, so each
    // expected text ends with this.
    const QString tail = QStringLiteral("updatetime='2024-03-05 09:08:07',updateopid=7");
    // checkfld is "pactid<0" as long as the contract number stays the same. Only a new number, as
    // in the "number changed" row, turns it into a comparison with that number.
    QTest::newRow("nothing") << "" << tail << "pactid<0";
    // Clearing depends on the kind of field: a lookup of 0 becomes NULL, a text becomes '' and a
    // date becomes null. The comparison is case-sensitive, so the two spellings of null matter.
    QTest::newRow("lookup cleared") << "pacttypeid" << "pacttypeid=NULL," + tail << "pactid<0";
    QTest::newRow("text cleared") << "jphone" << "jphone=''," + tail << "pactid<0";
    QTest::newRow("date cleared") << "signdate" << "signdate=null," + tail << "pactid<0";
    // The loaded date is an empty string and the edited one is PactNoDate. Both mean "no date", so
    // no assignment may appear.
    QTest::newRow("empty date either way") << "newdate" << tail << "pactid<0";
    QTest::newRow("number in C locale") << "amt" << "amt=0.75," + tail << "pactid<0";
    QTest::newRow("number changed") << "tablecode" << "tablecode='B''2'," + tail << "tablecode='B''2'";
    QTest::newRow("useflag before user fields") << "useflag+suserdef1"
                                                << "useflag=1,suserdef1='u'," + tail << "pactid<0";
}

void TestPactRules::updateSet()
{
    QFETCH(QString, change);
    QFETCH(QString, set);
    QFETCH(QString, checkfld);
    PactRecord loaded;
    loaded.pactid = 42;
    loaded.name = QStringLiteral("A");
    loaded.pacttypeid = 5;
    loaded.jphone = QStringLiteral("123");
    loaded.signdate = QStringLiteral("2024-01-02");
    loaded.newdate = QString();        // empty column
    loaded.amt = 1;
    loaded.tablecode = QStringLiteral("B1");
    loaded.balancetype = 0;
    // Starting from a copy means that only the field touched below can differ. The key "nothing"
    // matches no branch and leaves both records equal.
    PactRecord now = loaded;
    if (change == u"pacttypeid")
        now.pacttypeid = 0;
    else if (change == u"jphone")
        now.jphone.clear();
    else if (change == u"signdate")
        now.signdate = PactNoDate;
    else if (change == u"newdate")
        now.newdate = PactNoDate;
    else if (change == u"amt")
        now.amt = 0.75;
    else if (change == u"tablecode")
        now.tablecode = QStringLiteral("B'2");
    else if (change == u"useflag+suserdef1") {
        now.useflag = true;
        now.suserdef[0] = QStringLiteral("u");
    }
    // French writes a decimal comma: 0.75 would turn into "0,75" and split the assignment in the
    // SET list.
    QLocale::setDefault(QLocale(QLocale::French));
    const PactUpdateText u = BuildPactUpdate(now, loaded, QDateTime(QDate(2024, 3, 5), QTime(9, 8, 7)), 7);
    // The default locale belongs to the whole process, and a failing QCOMPARE leaves the function
    // at once, so it is put back before the comparisons.
    QLocale::setDefault(QLocale::c());
    QCOMPARE(u.set, set);
    QCOMPARE(u.checkfld, checkfld);
    // The row is addressed by pactid in every case, also when the contract number itself changes.
    QCOMPARE(u.condition, QStringLiteral("pactid=42"));
}

// Values arrive as the cell's text, and styles are in the form of describe():
// foreground/background/bold.
void TestPactRules::masterColours_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("archived");
    QTest::addColumn<QString>("style");
    QTest::newRow("receiving side") << "balancetype" << "0" << false << "#008000/-/b";
    QTest::newRow("paying side") << "balancetype" << "1" << false << "#ff0000/-/b";
    QTest::newRow("not started") << "billstate" << "0" << false << "#ff0000/-/b";
    QTest::newRow("running") << "billstate" << "1" << false << "#008080/-/b";
    QTest::newRow("stopped") << "billstate" << "2" << false << "#ff00ff/-/b";
    // A value without a rule gives no style object at all, hence "none" and not "-/-/-".
    QTest::newRow("finished keeps normal") << "billstate" << "3" << false << "none";
    QTest::newRow("submitted") << "pass_state" << "1" << false << "#3198ff/-/b";
    QTest::newRow("rejected") << "pass_state" << "3" << false << "#ff00ff/-/b";
    QTest::newRow("sub-contract") << "pactflag" << "1" << false << "#800080/-/b";
    QTest::newRow("main contract normal") << "pactflag" << "0" << false << "none";
    QTest::newRow("attachments") << "by_totalfilecnt" << "2" << false << "#0000ff/-/b";
    // Zero only greys the text and leaves bold unset, while a count above zero is blue and bold.
    QTest::newRow("no attachments grey") << "by_totalfilecnt" << "0" << false << "#808080/-/-";
    QTest::newRow("amount 0 grey") << "amt" << "0" << false << "#808080/-/-";
    QTest::newRow("amount 0.01 red") << "amt" << "0.01" << false << "#ff0000/-/b";
    // An empty text is not taken as zero, so the cell gets the red of an amount and not the grey.
    QTest::newRow("empty amount counts as not 0") << "amt" << "" << false << "#ff0000/-/b";
    // An open receivable colours the background and turns the text white; the payable rate two
    // rows down colours only the text.
    QTest::newRow("open receivable") << "by_t_wskamt" << "5" << false << "#ffffff/#ff8c1a/b";
    QTest::newRow("open receivable 0") << "by_t_wskamt" << "0" << false << "#808080/-/-";
    QTest::newRow("open payable rate") << "by_t_wfkrate" << "12" << false << "#ff359a/-/b";
    QTest::newRow("user number 0 grey") << "fuserdef3" << "0" << false << "#808080/-/-";
    // Archiving sets the background alone; foreground and bold stay unset.
    QTest::newRow("archived row") << "name" << "x" << true << "-/" + kFace + "/-";
    // The archive background is laid over the field's own style: it replaces the orange #ff8c1a,
    // while the white text and bold remain.
    QTest::newRow("archived over open amount") << "by_t_wskamt" << "5" << true << "#ffffff/" + kFace + "/b";
}

void TestPactRules::masterColours()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(bool, archived);
    QFETCH(QString, style);
    QCOMPARE(describe(PactMasterCellStyle(field, value, archived, QColor(kFace))), style);
}

// The page number selects the rules, so one field can look different on each page: amt has an
// orange background on page 0, a pink one on page 3 and red text on page 8.
void TestPactRules::detailColours_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("style");
    QTest::newRow("receipt amount") << 0 << "amt" << "10" << "#ffffff/#ff8c1a/b";
    QTest::newRow("payment amount") << 3 << "amt" << "10" << "#ffffff/#ff359a/b";
    QTest::newRow("receipt has no open amount") << 0 << "by_wjamt" << "10" << "none";
    QTest::newRow("invoice open amount") << 1 << "by_wjamt" << "10" << "#ff0000/-/b";
    QTest::newRow("invoice amount") << 4 << "invoiceamt" << "3" << "#ffffff/#ff359a/b";
    QTest::newRow("plan zero grey") << 5 << "amt" << "0" << "#808080/-/-";
    // The date columns on pages 6 and 7 are coloured whatever they hold; this row proves it with
    // an empty value.
    QTest::newRow("execution date") << 6 << "billdate" << "" << "#ff0000/-/b";
    QTest::newRow("reminder date") << 7 << "billdate" << "2024-01-01" << "#ff0000/-/b";
    QTest::newRow("goods quantity 0") << 8 << "by_referqty" << "0" << "#808080/-/-";
    QTest::newRow("goods amount") << 8 << "amt" << "4" << "#ff0000/-/b";
    QTest::newRow("shipment total") << 9 << "totalamt" << "4" << "#ff0000/-/b";
    QTest::newRow("shipment quantity 0") << 9 << "totalqty" << "0" << "#808080/-/-";
    QTest::newRow("sub-contract side") << 10 << "by_balancetype" << "0" << "#008000/-/b";
    QTest::newRow("sub-contract amount") << 10 << "by_amt" << "2" << "#ff0000/-/b";
    QTest::newRow("sub-contract no approval rule") << 10 << "pass_state" << "0" << "none";
    // The master grid greys a user number of 0 (see fuserdef3 there); on this page the same value
    // gets no style.
    QTest::newRow("sub-contract user number not grey") << 10 << "fuserdef1" << "0" << "none";
}

void TestPactRules::detailColours()
{
    QFETCH(int, page);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, style);
    QCOMPARE(describe(PactDetailCellStyle(page, field, value)), style);
}

void TestPactRules::listCondition_data()
{
    QTest::addColumn<PactFilterState>("filters");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("skip");
    QTest::addColumn<QString>("condition");
    // Has to equal the scope that listCondition passes in. It closes every expected condition,
    // after the filters and the tree clauses.
    const QString scope = QStringLiteral(" and a.opid=7");

    QTest::newRow("defaults") << PactFilterState{} << "" << "" << false
                              << "1=1 and (a.billstate=0 or a.billstate=1) and a.useflag=0" + scope;
    {
        PactFilterState f = noFilters();
        // One typed name searches two columns. The parentheses keep the "or" inside: "and" binds
        // tighter, so without them the scope would restrict only the second alternative.
        f.name = {true, QStringLiteral("O'Neil")};
        QTest::newRow("quote in a name")
            << f << "" << "" << false
            << "1=1 and (a.name like '%O''Neil%' or a.namecode like '%O''Neil%')" + scope;
    }
    {
        PactFilterState f = noFilters();
        // In a LIKE pattern %, _ and [ are special, so each is wrapped in brackets: "50%_[a]"
        // becomes "50[%][_][[]a]". A lone ] needs no wrapping.
        f.tablecode = {true, QStringLiteral("50%_[a]")};
        QTest::newRow("wildcards taken literally")
            << f << "" << "" << false << "1=1 and a.tablecode like '%50[%][_][[]a]%'" + scope;
    }
    {
        PactFilterState f = noFilters();
        // Sixty characters go in and 50 come out, between the two wildcards.
        f.remark = {true, QString(60, QLatin1Char('x'))};
        QTest::newRow("typed text capped")
            << f << "" << "" << false << "1=1 and a.remark like '%" + QString(50, QLatin1Char('x')) + "%'" + scope;
    }
    // Both inputs are normalized to "0" first, so the list is filtered for amount 0; the filter is
    // not dropped.
    for (const char *amount : {"-5", "abc"}) {
        PactFilterState f = noFilters();
        f.amount = {true, NormalizeAmountFilter(QString::fromLatin1(amount))};
        QTest::newRow(qPrintable(QStringLiteral("amount %1").arg(QLatin1String(amount))))
            << f << "" << "" << false << "1=1 and a.amt=0" + scope;
    }
    {
        PactFilterState f = noFilters();
        // This text skips NormalizeAmountFilter, so BuildListCondition itself has to trim it and
        // write the number anew: " 0012.50 " becomes 12.5.
        f.amount = {true, QStringLiteral(" 0012.50 ")};
        QTest::newRow("amount canonical") << f << "" << "" << false << "1=1 and a.amt=12.5" + scope;
        f.amount = {true, QStringLiteral("1;delete from aa_pact")};
        f.amount.text = NormalizeAmountFilter(f.amount.text);
        QTest::newRow("amount with SQL") << f << "" << "" << false << "1=1 and a.amt=0" + scope;
        // A ticked amount without text adds no clause at all, unlike unreadable text, which ends
        // up as 0.
        f.amount = {true, QString()};
        QTest::newRow("amount empty") << f << "" << "" << false << "1=1" + scope;
    }
    {
        PactFilterState f = noFilters();
        f.pactStateOn = true;
        // A state list that is switched on with nothing chosen adds no clause. For the approval
        // states the index is the stored value: entries 1 and 3 give pass_state=1 or pass_state=3.
        f.pactStates = {false, false, false, false};
        f.passStateOn = true;
        f.passStates = {false, true, false, true};
        QTest::newRow("empty state list, two approval states")
            << f << "" << "" << false << "1=1 and (a.pass_state=1 or a.pass_state=3)" + scope;
    }
    {
        PactFilterState f = noFilters();
        // Set out of order on purpose: the builder fixes the order of the clauses, here
        // department, salesman, remark, node. A ticked id of 0 and an unticked id of 9 both leave
        // no trace.
        f.ids[PactSalesman] = {true, 12};
        f.ids[PactDepartment] = {true, 4};
        f.ids[PactFreight] = {true, 0};     // ticked without a pick
        f.ids[PactExecAbnormal] = {false, 9};
        f.ids[PactExecNode] = {true, 3};
        f.remark = {true, QStringLiteral("r")};
        QTest::newRow("references in order")
            << f << "" << "" << false
            << "1=1 and a.departmentid=4 and a.salesmanid=12 and a.remark like '%r%' and a.execnodeid=3" + scope;
    }
    {
        PactFilterState f = noFilters();
        // Both ends are included. Style 23 gives yyyy-mm-dd without the time, so comparing as text
        // follows the calendar and a time of day on the last day still counts.
        f.dates[PactSignDate] = {true, QDate(2024, 1, 1), QDate(2024, 1, 31)};
        f.dates[PactWarrantyDate] = {true, QDate(2024, 2, 1), QDate(2024, 2, 29)};
        QTest::newRow("dates")
            << f << "" << "" << false
            << "1=1 and convert(nvarchar,a.signdate,23)>='2024-01-01' and convert(nvarchar,a.signdate,23)<='2024-01-31'"
               " and convert(nvarchar,a.warrantydate,23)>='2024-02-01' and convert(nvarchar,a.warrantydate,23)<='2024-02-29'"
                   + scope;
    }
    {
        PactFilterState f = noFilters();
        f.fuzzy = {true, QStringLiteral("abc")};
        f.pactFlagOn = true;
        // List items are one ahead of the stored value: item 2 gives pactflag=1 and item 1 gives
        // warrantyflag=0. Item 0 means no restriction, so the balance type adds nothing although
        // it is switched on.
        f.pactFlagItem = 2;
        f.warrantyFlagOn = true;
        f.warrantyFlagItem = 1;
        f.balanceTypeOn = true;
        f.balanceTypeItem = 0;
        QTest::newRow("fuzzy, then kind")
            << f << "" << "" << false
            << "1=1 and a.warrantyflag=0 and (a.tablecode like '%abc%' or (a.name like '%abc%' or a.namecode like '%abc%') or"
               " a.by_chargecurrency like '%abc%' or a.by_chargecurrencycode like '%abc%' or a.by_chargetype like '%abc%' or"
               " a.by_chargetypecode like '%abc%' or a.by_chargemode like '%abc%' or a.by_chargemodecode like '%abc%' or"
               " a.by_jcompany like '%abc%' or a.by_jcompanycode like '%abc%' or a.by_ycompany like '%abc%' or"
               " a.by_ycompanycode like '%abc%' or a.by_department like '%abc%' or a.by_departmentcode like '%abc%' or"
               " a.remark like '%abc%') and a.pactflag=1"
                   + scope;
    }
    // Tree codes match as prefixes, with a wildcard only at the end, so a node brings its subnodes
    // along. They are escaped like typed text.
    QTest::newRow("both trees") << noFilters() << "0001" << "02_'x" << false
                                << "1=1 and a.by_pactlevel like '0001%' and a.by_itemlevel like '02[_]''x%'" + scope;
    // With skip set, the default filters and the chosen category are both ignored; only the base
    // condition and the scope remain.
    QTest::newRow("after a kind query") << PactFilterState{} << "0001" << "" << true << "1=1" + scope;
}

void TestPactRules::listCondition()
{
    QFETCH(PactFilterState, filters);
    QFETCH(QString, category);
    QFETCH(QString, item);
    QFETCH(bool, skip);
    QFETCH(QString, condition);
    QCOMPARE(BuildListCondition(QStringLiteral("1=1"), skip, filters, {category, item}, QStringLiteral(" and a.opid=7")),
             condition);
}

void TestPactRules::amountFilter_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("number kept") << "12.5" << "12.5";
    QTest::newRow("negative") << "-5" << "0";
    QTest::newRow("text") << "abc" << "0";
    // Group separators are not understood: the text becomes 0, neither 1 nor 1000.
    QTest::newRow("grouped") << "1,000" << "0";
    // Empty must stay empty and not become 0, because BuildListCondition leaves out an empty
    // amount but searches for a 0.
    QTest::newRow("empty stays") << "" << "";
}

void TestPactRules::amountFilter()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QCOMPARE(NormalizeAmountFilter(typed), shown);
}

// The class with Q_OBJECT is declared in this .cpp, so the generated moc code has to be included
// after it.
QTEST_MAIN(TestPactRules)
#include "test_pact_rules.moc"
