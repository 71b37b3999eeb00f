// Amount, date, text and SQL helpers, folder cleaning and paths from data.
#include "core/date_utils.h"
#include "core/file_utils.h"
#include "core/globals.h"
#include "core/number_utils.h"
#include "core/pact_rates.h"
#include "core/path_safety.h"
#include "core/sql_text.h"
#include "core/text_utils.h"
#include "platform/data/memtable.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>
#include <stdexcept>

// Pins the exact output of the conversion helpers with data tables, and checks helpers that change
// something by looking at the state they leave behind. Each _data slot fills a table whose columns
// the slot of the same name fetches by name, one run per row. The rate tests work on in-memory
// tables, and the path and folder tests on temporary directories that go away with their slot.
// Only clearTmpFolder alters program-wide state, the session's AppPath, and it puts the old value
// back at its end. Depending on the helper, refused input shows as an empty string, an empty
// optional or an exception.
class TestCoreUtils : public QObject {
    Q_OBJECT
private slots:
    void roundAmount_data();
    void roundAmount();
    void formatFixed_data();
    void formatFixed();
    void amtToCN_data();
    void amtToCN();
    void amtToCNExact_data();
    void amtToCNExact();
    void amtToNum_data();
    void amtToNum();
    void numToCN_data();
    void numToCN();
    void idCardBirthday_data();
    void idCardBirthday();
    void addMonthsText_data();
    void addMonthsText();
    void sizeLimit();

    void calcPactRates();
    void calcPactRatesZeroBaseAndNulls();
    void calcPactRatesRefusesBadInput_data();
    void calcPactRatesRefusesBadInput();

    void escapeSqlQuote_data();
    void escapeSqlQuote();
    void sqlTextAndLike_data();
    void sqlTextAndLike();
    void sqlNumber_data();
    void sqlNumber();
    void sqlDate_data();
    void sqlDate();
    void sqlOthers();
    void columnNames_data();
    void columnNames();

    void safeBaseName_data();
    void safeBaseName();
    void safeBaseNameRefusesLinks();

    void clearFolderKeepsWhatLinksPointTo();
    void clearFolderOnALinkDoesNothing();
    void clearTmpFolder();
};

// ---------------------------------------------------------------- amounts

void TestCoreUtils::roundAmount_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");
    // The double nearest to 1.005 lies slightly below it, so rounding the binary value would give
    // 1.00. The expected 1.01 requires rounding the number as it reads in decimal.
    QTest::newRow("1.005 to cents") << 2 << 1.005 << 1.01;
    // Halves go away from zero, so the negative amount mirrors the positive one.
    QTest::newRow("-1.005 to cents") << 2 << -1.005 << -1.01;
    QTest::newRow("zero") << 2 << 0.0 << 0.0;
    QTest::newRow("2.675 to cents") << 2 << 2.675 << 2.68;
    QTest::newRow("mode 2 cuts to cents") << 2 << 3.14159 << 3.14;
    QTest::newRow("mode 0 keeps 3.14159") << 0 << 3.14159 << 3.14159;
    // Six decimals is the most that mode 0 is shown to keep: 1.234567 stays, while 1.2345678 in
    // the next row has seven and is rounded to 1.23.
    QTest::newRow("mode 0 keeps six decimals") << 0 << 1.234567 << 1.234567;
    QTest::newRow("seven decimals go to cents") << 0 << 1.2345678 << 1.23;
    // Nine decimals are too many for mode 0, so the value goes to cents and the carry runs through
    // to 100.
    QTest::newRow("99.999999999 gives 100") << 0 << 99.999999999 << 100.0;
    QTest::newRow("whole stays whole") << 1 << 42.0 << 42.0;
    QTest::newRow("negative small to zero") << 2 << -0.001 << 0.0;
    // Far beyond any integer type, so scaling to whole cents in an integer would overflow. The
    // value has to come back untouched.
    QTest::newRow("huge passes unchanged") << 2 << 1e300 << 1e300;
}

void TestCoreUtils::roundAmount()
{
    QFETCH(int, mode);
    QFETCH(double, value);
    QFETCH(double, expected);
    const double got = RoundAmount(mode, value);
    QCOMPARE(got, expected);
    // QCOMPARE treats -0.0 and 0.0 as equal, so the sign bit needs a check of its own. A set sign
    // is accepted only where a negative result is expected.
    QVERIFY(!std::signbit(got) || expected < 0); // never "-0"
}

void TestCoreUtils::formatFixed_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");
    QTest::newRow("half up from 15 digits") << 1.005 << 2 << "1.01";
    QTest::newRow("negative half") << -2.345 << 2 << "-2.35";
    QTest::newRow("carry into a new digit") << 9.999 << 2 << "10.00";
    // The sign has to be decided after rounding: -0.001 becomes zero and must not print as -0.00.
    QTest::newRow("below a cent is zero, no sign") << -0.001 << 2 << "0.00";
    QTest::newRow("small fraction") << 0.0625 << 2 << "0.06";
    QTest::newRow("no decimals") << 123.5 << 0 << "124";
    // 1e20 exceeds the 64-bit integer range of about 9.2e18, and the text must still show every
    // digit and no exponent.
    QTest::newRow("large") << 1e20 << 2 << "100000000000000000000.00";
    QTest::newRow("zero") << 0.0 << 2 << "0.00";
}

void TestCoreUtils::formatFixed()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(FormatFixed(value, decimals), expected);
}

void TestCoreUtils::amtToCN_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0") << 0.0 << QStringLiteral("零元整");
    QTest::newRow("10") << 10.0 << QStringLiteral("壹拾元整");
    // The empty thousands, hundreds and tens places together give a single 零, not three.
    QTest::newRow("10001") << 10001.0 << QStringLiteral("壹万零壹元整");
    QTest::newRow("1010000") << 1010000.0 << QStringLiteral("壹佰零壹万元整");
    // 1001000 is 100 ten-thousands and 1000. The lower group starts with its thousands digit, so
    // no 零 goes between the groups.
    QTest::newRow("1001000") << 1001000.0 << QStringLiteral("壹佰万壹仟元整");
    // The pending zero before an empty ten-thousands group ends at the group end.
    QTest::newRow("100001000") << 100001000.0 << QStringLiteral("壹亿壹仟元整");
    QTest::newRow("100000000") << 100000000.0 << QStringLiteral("壹亿元整");
    // The empty tenths place is spoken as 零 because a hundredths digit follows.
    QTest::newRow("12.05") << 12.05 << QStringLiteral("壹拾贰元零伍分");
    // 整 closes only amounts without tenths and hundredths, so it is absent here.
    QTest::newRow("12.3") << 12.3 << QStringLiteral("壹拾贰元叁角");
    QTest::newRow("12.34") << 12.34 << QStringLiteral("壹拾贰元叁角肆分");
    // Below one yuan the whole 元 part is left out, and there is no leading 零元.
    QTest::newRow("0.5") << 0.5 << QStringLiteral("伍角");
    QTest::newRow("0.05") << 0.05 << QStringLiteral("伍分");
    QTest::newRow("-5") << -5.0 << QStringLiteral("负伍元整");
    QTest::newRow("-1234.5") << -1234.5 << QStringLiteral("负壹仟贰佰叁拾肆元伍角");
    QTest::newRow("20000.5") << 20000.5 << QStringLiteral("贰万元伍角");
    QTest::newRow("1.005 rounds up") << 1.005 << QStringLiteral("壹元零壹分");
    QTest::newRow("1.004 rounds down") << 1.004 << QStringLiteral("壹元整");
    // The amount rounds to zero, so the 负 for negative amounts must disappear as well.
    QTest::newRow("below a cent") << -0.001 << QStringLiteral("零元整");
    QTest::newRow("1e13") << 1e13 << QStringLiteral("壹拾万亿元整");
    // 1e17 has 18 digits before the point. That is over the limit, and the result is an empty text
    // instead of a shortened one.
    QTest::newRow("18 integer digits") << 1e17 << QString();
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << QString();
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << QString();
}

void TestCoreUtils::amtToCN()
{
    QFETCH(double, amount);
    QFETCH(QString, expected);
    QCOMPARE(AmtToCN(amount), expected);
}

void TestCoreUtils::amtToCNExact_data()
{
    QTest::addColumn<Decimal>("amount");
    QTest::addColumn<QString>("expected");
    // The value is 12345 shifted by four decimals, 1.2345. Rounded to cents it is 1.23, spoken as
    // one yuan, two jiao and three fen.
    QTest::newRow("1.2345") << Decimal(12345, 4) << QStringLiteral("壹元贰角叁分");
    // A Decimal holds 0.005 exactly, so this is a true half and tests the rounding rule itself,
    // free of binary error.
    QTest::newRow("0.005 rounds away from zero") << Decimal(5, 3) << QStringLiteral("壹分");
    QTest::newRow("-0.005") << Decimal(-5, 3) << QStringLiteral("负壹分");
    QTest::newRow("whole number") << Decimal(10001, 0) << QStringLiteral("壹万零壹元整");
    // The longest accepted length; the row below adds one digit and gets an empty text.
    QTest::newRow("17 digits") << Decimal(10000000000000000LL, 0) << QStringLiteral("壹亿亿元整");
    QTest::newRow("18 digits") << Decimal(100000000000000000LL, 0) << QString();
}

void TestCoreUtils::amtToCNExact()
{
    QFETCH(Decimal, amount);
    QFETCH(QString, expected);
    QCOMPARE(AmtToCN(amount), expected);
}

void TestCoreUtils::amtToNum_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("expected");
    // Positions count from the right with the cents included: 1234.56 is read as 123456, so
    // position 0 is 6 and position 5 is 1.
    QTest::newRow("hundredths") << 0 << 1234.56 << "6";
    QTest::newRow("tenths") << 1 << 1234.56 << "5";
    QTest::newRow("ones") << 2 << 1234.56 << "4";
    QTest::newRow("tens") << 3 << 1234.56 << "3";
    QTest::newRow("hundreds") << 4 << 1234.56 << "2";
    QTest::newRow("thousands") << 5 << 1234.56 << "1";
    QTest::newRow("above the highest digit") << 6 << 1234.56 << "";
    QTest::newRow("no millions digit") << 8 << 1234.56 << "";
    QTest::newRow("nothing above millions") << 9 << 1234.56 << "";
    QTest::newRow("millions") << 8 << 1234567890.12 << "4";
    // Position 9 takes everything left of the millions digit. In 1234567890.12 position 8 is 4,
    // and 123 remains for position 9.
    QTest::newRow("above millions") << 9 << 1234567890.12 << "123";
    // The minus sits one place above the highest digit. 1234.56 fills positions 0 to 5, so the
    // sign is at 6 and position 7 is empty.
    QTest::newRow("minus above a negative amount") << 6 << -1234.56 << "-";
    QTest::newRow("nothing above the minus") << 7 << -1234.56 << "";
    // 0.005 becomes 0.01 before the digits are taken, hence 1 and not 0.
    QTest::newRow("rounded first") << 0 << 0.005 << "1";
    QTest::newRow("unknown position") << 10 << 1234.56 << "";
    QTest::newRow("negative position") << -1 << 1234.56 << "";
}

void TestCoreUtils::amtToNum()
{
    QFETCH(int, position);
    QFETCH(double, amount);
    QFETCH(QString, expected);
    QCOMPARE(AmtToNum(position, amount), expected);
}

void TestCoreUtils::numToCN_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("7") << "7" << QStringLiteral("柒");
    QTest::newRow("0") << "0" << QStringLiteral("零");
    QTest::newRow("9") << "9" << QStringLiteral("玖");
    QTest::newRow("minus") << "-" << QStringLiteral("负");
    QTest::newRow("empty") << "" << QStringLiteral("零");
    QTest::newRow("letter") << "x" << QStringLiteral("零");
    // Longer text is not read digit by digit; like other input that is not a single known
    // character, it gives 零.
    QTest::newRow("two digits") << "12" << QStringLiteral("零");
}

void TestCoreUtils::numToCN()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(NumToCN(text), expected);
}

// ---------------------------------------------------------------- dates

void TestCoreUtils::idCardBirthday_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("expected");
    // The short form has a two-digit year: 850314 is read with 19 in front and gives 1985-03-14.
    QTest::newRow("15 characters") << "110105850314123" << "1985-03-14";
    QTest::newRow("18 characters") << "11010519850314123X" << "1985-03-14";
    QTest::newRow("17 characters") << "11010519850314123" << "";
    QTest::newRow("empty") << "" << "";
    // Eight digits in the right place are not enough, they must also form a date that exists.
    QTest::newRow("30 February") << "110105198502301234" << "";
    QTest::newRow("month 13") << "110105198513011234" << "";
    QTest::newRow("letters in the date") << "1101051985A3141234" << "";
    QTest::newRow("29 February of a leap year") << "110105200002291234" << "2000-02-29";
}

void TestCoreUtils::idCardBirthday()
{
    QFETCH(QString, number);
    QFETCH(QString, expected);
    QCOMPARE(IdCardBirthday(number), expected);
}

void TestCoreUtils::addMonthsText_data()
{
    QTest::addColumn<int>("flag");
    QTest::addColumn<double>("count");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QString>("expected");
    const QDate jan31(2024, 1, 31);
    // Whole months come first and the fraction counts in 30-day months. 31 January plus one month
    // is clamped to 29 February, and half a month adds 15 days, giving 15 March.
    QTest::newRow("1.5 months from 31 Jan") << 1 << 1.5 << jan31 << "2024-03-15";
    QTest::newRow("1.5 days") << 0 << 1.5 << jan31 << "2024-02-01";
    QTest::newRow("day clamped to February") << 1 << 1.0 << jan31 << "2024-02-29";
    QTest::newRow("a year to a non-leap February") << 1 << 12.0 << QDate(2024, 2, 29) << "2025-02-28";
    QTest::newRow("0.1 month is three days") << 1 << 0.1 << QDate(2024, 1, 1) << "2024-01-04";
    // Adds one month and 21 days, 1 February plus 21. In binary 0.7 times 30 can land just below
    // 21, where plain truncation would lose a day.
    QTest::newRow("0.7 month is 21 days") << 1 << 1.7 << QDate(2024, 1, 1) << "2024-02-22";
    QTest::newRow("count taken to two decimals") << 1 << 1.004 << QDate(2024, 1, 10) << "2024-02-10";
    QTest::newRow("back one month") << 1 << -1.0 << QDate(2024, 3, 31) << "2024-02-29";
    // -1.5 goes down to -2, so 1 March 2024 becomes 28 February. Truncating towards zero would
    // give 29 February.
    QTest::newRow("negative days floor") << 0 << -1.5 << QDate(2024, 3, 1) << "2024-02-28";
    QTest::newRow("beyond year 9999") << 1 << 1.0 << QDate(9999, 12, 15) << "";
    QTest::newRow("no start date") << 1 << 1.0 << QDate() << "";
    QTest::newRow("count not a number") << 1 << std::numeric_limits<double>::quiet_NaN() << jan31 << "";
}

void TestCoreUtils::addMonthsText()
{
    QFETCH(int, flag);
    QFETCH(double, count);
    QFETCH(QDate, start);
    QFETCH(QString, expected);
    QCOMPARE(AddMonthsText(flag, count, start), expected);
}

void TestCoreUtils::sizeLimit()
{
    QVERIFY(SizeLimitOk(0));
    QVERIFY(SizeLimitOk(51200));
    QVERIFY(!SizeLimitOk(51201));
    // The low 32 bits of this size are all zero, so a helper that narrowed it to 32 bits would see
    // 0 and accept it.
    QVERIFY(!SizeLimitOk(qint64(1) << 40));
}

// ---------------------------------------------------------------- rates

namespace {

// The first column is the base. The other six line up with kRateCols shifted by one: rate column i
// belongs to amount column i + 1, so both lists have to keep their order.
const char *const kAmountCols[] = {"by_t_amt", "by_t_skfpamt", "by_t_yskamt", "by_t_wskamt",
                                   "by_t_fkfpamt", "by_t_yfkamt", "by_t_wfkamt"};
const char *const kRateCols[] = {"by_h_skfprate", "by_h_yskrate", "by_h_wskrate",
                                 "by_h_fkfprate", "by_h_yfkrate", "by_h_wfkrate"};

// rows: the seven amounts per row; an empty QVariant is a null value.
MemTable rateTable(const QList<QList<QVariant>> &rows, FieldType amountType = FieldType::Currency)
{
    MemTable t;
    std::vector<ColumnDef> cols;
    cols.emplace_back(QStringLiteral("name"), FieldType::WideString, 20);
    for (const char *c : kAmountCols)
        cols.emplace_back(QString::fromLatin1(c), amountType, 40);
    for (const char *c : kRateCols)
        cols.emplace_back(QString::fromLatin1(c), FieldType::Double);
    t.setColumns(cols);
    int n = 0;
    for (const QList<QVariant> &r : rows) {
        t.append();
        t.field(u"name").setValue(QStringLiteral("row%1").arg(n++));
        for (int i = 0; i < 7; ++i)
            if (r.value(i).isValid())
                t.field(QString::fromLatin1(kAmountCols[i])).setValue(r.value(i));
        t.post();
    }
    t.mergeChangeLog();
    // Appending leaves the cursor on the last row. The tests expect the rates in the current row,
    // which has to be the first.
    t.first();
    return t;
}

} // namespace

void TestCoreUtils::calcPactRates()
{
    MemTable t = rateTable({
        {QString("100"), QString("50"), QString("25"), QString("75"), QString("10"), QString("5"), QString("95")},
        {QString("300"), QString("150"), QString("75"), QString("225"), QString("30"), QString("15"), QString("285")},
    });
    CalcPactRates(1, t);
    // CalcPactRates must leave the cursor where it was. recNo counts from 0.
    QCOMPARE(t.recNo(), 0);
    // Each rate is a column total over all rows as a percentage of the base total. The base adds
    // up to 100 + 300 = 400 and the first amount to 50 + 150 = 200, which gives 50.
    const double expected[] = {50, 25, 75, 10, 5, 95};
    for (int i = 0; i < 6; ++i)
        QCOMPARE(t.field(QString::fromLatin1(kRateCols[i])).asFloat(), expected[i]);
    // only the current row gets the rates
    t.next();
    // The second row would have the same percentages, so only a null shows that it was not
    // written.
    QVERIFY(t.field(u"by_h_skfprate").isNull());

    MemTable untouched = rateTable({{QString("100"), QString("50")}});
    CalcPactRates(0, untouched);
    QVERIFY(untouched.field(u"by_h_skfprate").isNull());

    MemTable empty = rateTable({});
    CalcPactRates(1, empty); // nothing to do, no throw
    QVERIFY(empty.isEmpty());
}

void TestCoreUtils::calcPactRatesZeroBaseAndNulls()
{
    // A null amount counts as 0 instead of spoiling every rate.
    MemTable withNull = rateTable({
        {QString("200"), QString("50"), QVariant(), QString("100"), QString("0"), QVariant(), QString("20")},
        {QVariant(), QString("50"), QString("10"), QVariant(), QVariant(), QVariant(), QVariant()},
    });
    CalcPactRates(1, withNull);
    // Both rows count: 50 + 50 = 100 against a base of 200 plus a null gives 50. The first row
    // alone would give 25.
    QCOMPARE(withNull.field(u"by_h_skfprate").asFloat(), 50.0);
    // The first row is null here, so the total is the 10 of the second row, and 10 of 200 is 5.
    QCOMPARE(withNull.field(u"by_h_yskrate").asFloat(), 5.0);
    QCOMPARE(withNull.field(u"by_h_yfkrate").asFloat(), 0.0);
    QCOMPARE(withNull.field(u"by_h_wfkrate").asFloat(), 10.0);

    // No contract amount at all: every rate is 0, not a division by zero.
    MemTable zeroBase = rateTable({{QString("0"), QString("50"), QString("10"), QString("5"), QString("1"), QString("2"), QString("3")}});
    CalcPactRates(1, zeroBase);
    for (const char *c : kRateCols) {
        // A rate that was never written must not pass as 0, so the null check comes before the
        // value.
        QVERIFY2(!zeroBase.field(QString::fromLatin1(c)).isNull(), c);
        QCOMPARE(zeroBase.field(QString::fromLatin1(c)).asFloat(), 0.0);
    }
}

void TestCoreUtils::calcPactRatesRefusesBadInput_data()
{
    QTest::addColumn<QString>("dropColumn");
    QTest::addColumn<QString>("badValue");
    QTest::newRow("missing amount column") << "by_t_yskamt" << "";
    // This is the last rate column in the list. Code that wrote the rates one by one before
    // noticing the gap would already have changed by_h_skfprate, which the test looks at
    // afterwards.
    QTest::newRow("missing rate column") << "by_h_wfkrate" << "";
    QTest::newRow("amount that is no number") << "" << "12abc";
}

void TestCoreUtils::calcPactRatesRefusesBadInput()
{
    QFETCH(QString, dropColumn);
    QFETCH(QString, badValue);
    MemTable t;
    std::vector<ColumnDef> cols;
    // The amounts are text columns here, so that a value such as 12abc can be stored at all.
    for (const char *c : kAmountCols)
        if (dropColumn != QLatin1String(c))
            cols.emplace_back(QString::fromLatin1(c), FieldType::WideString, 40);
    for (const char *c : kRateCols)
        if (dropColumn != QLatin1String(c))
            cols.emplace_back(QString::fromLatin1(c), FieldType::Double);
    t.setColumns(cols);
    t.append();
    for (const char *c : kAmountCols)
        t.field(QString::fromLatin1(c)).setValue(QStringLiteral("10"));
    if (!badValue.isEmpty())
        t.field(u"by_t_wskamt").setValue(badValue);
    // A marker value that is not a result of the data, so a partial write before the exception
    // would be visible.
    t.field(u"by_h_skfprate").setValue(7.0);
    t.post();
    // Makes the prepared row the baseline. After this, hasChanges() reports only what
    // CalcPactRates itself did.
    t.mergeChangeLog();
    t.first();
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, CalcPactRates(1, t));
    QCOMPARE(t.field(u"by_h_skfprate").asFloat(), 7.0);
    QVERIFY(!t.hasChanges());
}

// ---------------------------------------------------------------- SQL text

void TestCoreUtils::escapeSqlQuote_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two quotes") << "a'b'c" << "a''b''c";
    // Each quote is doubled on its own, so two become four.
    QTest::newRow("adjacent quotes") << "''" << "''''";
    QTest::newRow("none") << "合同" << "合同";
    QTest::newRow("empty") << "" << "";
}

void TestCoreUtils::escapeSqlQuote()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(EscapeSqlQuote(text), expected);
}

void TestCoreUtils::sqlTextAndLike_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QString>("likeBody");
    QTest::newRow("plain") << "合同A" << "'合同A'" << "合同A";
    QTest::newRow("quote") << "O'Neil" << "'O''Neil'" << "O''Neil";
    // The quote in the text is doubled and so cannot end the literal; the rest of the text stays
    // inside it.
    QTest::newRow("breaking out") << "x' or 1=1 --" << "'x'' or 1=1 --'" << "x'' or 1=1 --";
    // SqlLike puts %, _ and [ in brackets, so LIKE matches them literally. A closing bracket needs
    // nothing, which is why the last one is bare. SqlText leaves wildcards alone, as they mean
    // nothing in a plain literal.
    QTest::newRow("wildcards") << "50%_[a]" << "'50%_[a]'" << "50[%][_][[]a]";
    QTest::newRow("empty") << "" << "''" << "";
}

void TestCoreUtils::sqlTextAndLike()
{
    QFETCH(QString, text);
    QFETCH(QString, literal);
    QFETCH(QString, likeBody);
    QCOMPARE(SqlText(text), literal);
    // The LIKE body has no quotes around it, unlike SqlText, so the caller can add its own
    // wildcards before quoting.
    QCOMPARE(SqlLike(text), likeBody);
}

void TestCoreUtils::sqlNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // "<refused>" when refused
    const QString refused = QStringLiteral("<refused>");
    QTest::newRow("integer") << "12" << "12";
    // Blanks around the number go, but the digits are kept as typed, including the trailing zero.
    QTest::newRow("blanks and sign") << " -3.50 " << "-3.50";
    QTest::newRow("plus sign") << "+7" << "7";
    // The missing zero is filled in, and the negative row below gets it after the sign.
    QTest::newRow("leading point") << ".5" << "0.5";
    QTest::newRow("negative leading point") << "-.5" << "-0.5";
    QTest::newRow("trailing point") << "12." << "12";
    QTest::newRow("exponent") << "1e5" << refused;
    QTest::newRow("decimal comma") << "1,5" << refused;
    QTest::newRow("empty") << "" << refused;
    QTest::newRow("sign only") << "-" << refused;
    QTest::newRow("point only") << "." << refused;
    QTest::newRow("injection") << "1;drop table x" << refused;
    QTest::newRow("two points") << "1.2.3" << refused;
    // Unicode counts full-width digits as digits too, so a general digit test would let them
    // through. Only ASCII digits are accepted.
    QTest::newRow("full-width digits") << "１２" << refused;
    QTest::newRow("hex") << "0x10" << refused;
}

void TestCoreUtils::sqlNumber()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const std::optional<QString> got = SqlNumber(text);
    // An empty optional becomes the marker text, so accepted and refused rows can share one string
    // column.
    QCOMPARE(got.value_or(QStringLiteral("<refused>")), expected);
}

void TestCoreUtils::sqlDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QString refused = QStringLiteral("<refused>");
    QTest::newRow("leap day") << "2024-02-29" << "'2024-02-29'";
    QTest::newRow("blanks around") << " 2024-01-05 " << "'2024-01-05'";
    QTest::newRow("no leap day") << "2023-02-29" << refused;
    // Month and day need two digits each; a lenient parser would take this as 9 February.
    QTest::newRow("short parts") << "2024-2-9" << refused;
    QTest::newRow("other separator") << "2024/02/09" << refused;
    QTest::newRow("injection") << "2024-02-29' or '1'='1" << refused;
    QTest::newRow("empty") << "" << refused;
}

void TestCoreUtils::sqlDate()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(SqlDate(text).value_or(QStringLiteral("<refused>")), expected);
}

void TestCoreUtils::sqlOthers()
{
    QCOMPARE(SqlNull(), QStringLiteral("NULL"));
    // An id of 0 means no reference and becomes NULL, without quotes.
    QCOMPARE(SqlId(0), QStringLiteral("NULL"));
    QCOMPARE(SqlId(42), QStringLiteral("42"));
    QCOMPARE(SqlNumber(qint64(-7)), QStringLiteral("-7"));
    // 12340 with four decimals is 1.2340, and the trailing zero is dropped.
    QCOMPARE(SqlNumber(Decimal(12340, 4)), QStringLiteral("1.234"));
    QCOMPARE(SqlNumber(1.5).value_or(QString()), QStringLiteral("1.5"));
    // All 17 significant digits are needed to get the same double back; a shorter 0.3 would be a
    // different value.
    QCOMPARE(SqlNumber(0.1 + 0.2).value_or(QString()), QStringLiteral("0.30000000000000004"));
    // NaN and infinity have no SQL number form, which is why the overload for double returns an
    // optional and those for integers and Decimal return plain text.
    QVERIFY(!SqlNumber(std::numeric_limits<double>::quiet_NaN()));
    QVERIFY(!SqlNumber(std::numeric_limits<double>::infinity()));
    QCOMPARE(SqlDate(QDate(2024, 3, 5)), QStringLiteral("'2024-03-05'"));
    // A null date becomes NULL here, whereas the overload for text refuses an empty string.
    QCOMPARE(SqlDate(QDate()), QStringLiteral("NULL"));
}

void TestCoreUtils::columnNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::newRow("plain") << "tablecode" << true;
    QTest::newRow("underscore first") << "_x1" << true;
    QTest::newRow("by_ column") << "by_t_amt" << true;
    QTest::newRow("digit first") << "1abc" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("qualified") << "a.name" << false;
    QTest::newRow("blank") << "a name" << false;
    QTest::newRow("expression") << "name);drop" << false;
    QTest::newRow("non-ASCII letter") << "名称" << false;
}

void TestCoreUtils::columnNames()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(IsSafeColumnName(name), safe);
}

// ---------------------------------------------------------------- paths

void TestCoreUtils::safeBaseName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    const QString refused = QStringLiteral("<refused>");
    QTest::newRow("plain") << "合同.fr3" << "合同.fr3";
    QTest::newRow("parent path") << "../../etc/passwd" << "passwd";
    // Backslashes have to count as separators on every platform. On Linux they are ordinary file
    // name characters, and the whole text would otherwise pass as one name.
    QTest::newRow("Windows path") << "..\\..\\x.fr3" << "x.fr3";
    QTest::newRow("absolute") << "/etc/passwd" << "passwd";
    // After the last separator nothing is left, and an empty name is refused; the folder part b is
    // not used instead.
    QTest::newRow("trailing separator") << "a/b/" << refused;
    QTest::newRow("dot dot") << ".." << refused;
    QTest::newRow("dot") << "." << refused;
    QTest::newRow("empty") << "" << refused;
    QTest::newRow("control character") << QStringLiteral("a\nb.txt") << refused;
}

void TestCoreUtils::safeBaseName()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QCOMPARE(SafeBaseName(dir.path(), name).value_or(QStringLiteral("<refused>")), expected);
    const std::optional<QString> full = SafeFilePath(dir.path(), name);
    // Both helpers must agree: there is a full path exactly when the base name is accepted.
    QCOMPARE(full.has_value(), expected != QLatin1String("<refused>"));
    // The result has to lie directly in the given folder, whatever path the name carried.
    if (full)
        QCOMPARE(QFileInfo(*full).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
}

void TestCoreUtils::safeBaseNameRefusesLinks()
{
    QTemporaryDir dir, outside;
    QVERIFY(dir.isValid() && outside.isValid());
    // The target is never created, so the link dangles. QFile::exists follows links and reports
    // false for it, so an existence check alone would miss the link.
    QVERIFY(QFile::link(outside.filePath("target.txt"), dir.filePath("report.fr3")));
    QVERIFY(!SafeBaseName(dir.path(), QStringLiteral("report.fr3")));
    QVERIFY(!SafeBaseName(QString(), QStringLiteral("report.fr3")));
}

// ---------------------------------------------------------------- folders

namespace {

void writeFile(const QString &path, const QByteArray &data = "x")
{
    QFile f(path);
    // QVERIFY returns only from this helper. The failure is recorded, but the calling test goes
    // on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QStringList entriesOf(const QString &path)
{
    // Hidden and System are needed for .hidden and for dangling links, which QDir lists only with
    // System. Without them leftovers would go unnoticed and the folder would look empty.
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

void TestCoreUtils::clearFolderKeepsWhatLinksPointTo()
{
    QTemporaryDir root, outside;
    QVERIFY(root.isValid() && outside.isValid());
    const QString folder = root.filePath("Tmp");
    QVERIFY(QDir().mkpath(folder + "/sub/deeper"));
    writeFile(folder + "/a.txt");
    writeFile(folder + "/.hidden");
    writeFile(folder + "/sub/b.txt");
    writeFile(folder + "/sub/deeper/c.txt");
    QFile readOnly(folder + "/sub/ro.txt");
    writeFile(readOnly.fileName());
    // A file without write permission must be removed like the others.
    readOnly.setPermissions(QFileDevice::ReadOwner);

    writeFile(outside.filePath("keep.txt"));
    QVERIFY(QDir().mkpath(outside.filePath("keepdir")));
    writeFile(outside.filePath("keepdir/inner.txt"));
    // Three kinds of link are planted: to a folder, to a file one level down, and to nothing. Each
    // must go as a link, without its target being entered or emptied.
    QVERIFY(QFile::link(outside.filePath("keepdir"), folder + "/dirlink"));
    QVERIFY(QFile::link(outside.filePath("keep.txt"), folder + "/sub/filelink"));
    QVERIFY(QFile::link(outside.filePath("gone"), folder + "/dangling"));

    ClearFolder(folder + "/");

    // ClearFolder empties the folder but keeps the folder itself.
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(entriesOf(folder), QStringList());
    QVERIFY(QFile::exists(outside.filePath("keep.txt")));
    QVERIFY(QFile::exists(outside.filePath("keepdir/inner.txt")));

    // An empty path matters because QDir takes it for the current directory, whose contents must
    // not be touched. A missing folder has to be accepted quietly too.
    ClearFolder(QString());
    ClearFolder(root.filePath("does-not-exist"));
}

void TestCoreUtils::clearFolderOnALinkDoesNothing()
{
    QTemporaryDir root, outside;
    writeFile(outside.filePath("keep.txt"));
    QVERIFY(QFile::link(outside.path(), root.filePath("link")));
    // When the given folder is itself a link, nothing behind it may be deleted.
    ClearFolder(root.filePath("link"));
    QVERIFY(QFile::exists(outside.filePath("keep.txt")));
}

void TestCoreUtils::clearTmpFolder()
{
    QTemporaryDir app, outside;
    // AppPath belongs to the whole process, so it is saved here and put back before the temporary
    // folder goes away.
    const QString savedAppPath = Session().AppPath;
    EditSession().AppPath = app.path();

    QVERIFY(QDir().mkpath(app.filePath("Tmp/sub")));
    writeFile(app.filePath("Tmp/sub/x.pdf"));
    writeFile(app.filePath("config.ini"));
    ClearTmpFolder();
    // Unlike ClearFolder, this removes the Tmp folder itself as well, while config.ini next to it
    // stays.
    QVERIFY(!QFileInfo::exists(app.filePath("Tmp")));
    QVERIFY(QFile::exists(app.filePath("config.ini")));

    // A Tmp that is a link goes as a link; its target keeps its files.
    writeFile(outside.filePath("keep.txt"));
    QVERIFY(QFile::link(outside.path(), app.filePath("Tmp")));
    ClearTmpFolder();
    // exists() would follow the link to its target, so the link itself is asked for with
    // isSymLink().
    QVERIFY(!QFileInfo(app.filePath("Tmp")).isSymLink());
    QVERIFY(QFile::exists(outside.filePath("keep.txt")));

    ClearTmpFolder(); // no Tmp at all
    EditSession().AppPath = savedAppPath;
}

QTEST_GUILESS_MAIN(TestCoreUtils)
#include "test_core_utils.moc"
