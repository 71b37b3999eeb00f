// The template expression language: fields, variables, operators, formats,
// the user functions, aggregates and text that must never run as script.
#include "core/number_utils.h"
#include "platform/report/report_expression.h"
#include "platform/report/report_format.h"

#include <QTest>

using namespace report;

namespace {

// Two rows of "ds"; the cursor is row 0; aggregates run over both rows.
class FakeContext : public ExprContext {
public:
    // The numbers are chosen for easy sums: amt gives 1234.5 + 100.25 = 1334.75, and amt times qty
    // gives 3703.5 + 200.5 = 3904. Row 0 holds a null "note", so a field that exists but is empty
    // can be told from one that is unknown.
    std::vector<QHash<QString, QVariant>> rows = {
        {{"pactname", QStringLiteral("供货合同")}, {"amt", 1234.5}, {"qty", 3}, {"signdate", QDate(2023, 5, 6)},
         {"note", QVariant()}, {"code", QStringLiteral("HT-001")}},
        {{"pactname", QStringLiteral("服务合同")}, {"amt", 100.25}, {"qty", 2}, {"signdate", QDate(2023, 6, 1)},
         {"note", QStringLiteral("x")}, {"code", QStringLiteral("HT-002")}},
    };
    // Index of the row that field() reads. aggregate() moves it for a while, so it must be a valid
    // index again whenever an expression is evaluated.
    int cursor = 0;
    // The alias matches in any letter case, but the name is a hash key and must be spelled as in
    // rows. A null value still returns true; false means the field does not exist, which the
    // "unknown" rows of refused_data() rely on.
    bool field(const QString &alias, const QString &name, QVariant &out) override
    {
        if (alias.compare(u"frxDBDataset1", Qt::CaseInsensitive) != 0)
            return false;
        const auto &r = rows[size_t(cursor)];
        if (!r.contains(name))
            return false;
        out = r.value(name);
        return true;
    }
    // Each page variable answers with or without its trailing "#", since templates use both
    // spellings. The numbers 3, 9 and 7 differ so that a mix-up between page, total and line shows
    // in the result.
    bool variable(const QString &name, QVariant &out) override
    {
        const QString n = name.toLower();
        if (n == u"page#" || n == u"page") { out = 3.0; return true; }
        if (n == u"totalpages#" || n == u"totalpages") { out = 9.0; return true; }
        if (n == u"line#" || n == u"line") { out = 7.0; return true; }
        if (n == u"company") { out = QStringLiteral("演示公司"); return true; }
        return false;
    }
    // An empty band name is taken as the only band there is; a name other than MasterData1 makes
    // the aggregate fail instead of summing the wrong rows.
    bool aggregate(AggKind kind, const ExprNode *arg, const QString &band, QVariant &out) override
    {
        if (!band.isEmpty() && band != u"MasterData1")
            return false;
        // Count returns before arg is looked at, because COUNT(MasterData1) has a band but no
        // value to add up.
        if (kind == AggKind::Count) {
            out = double(rows.size());
            return true;
        }
        double sum = 0;
        // Evaluating arg calls back into field(), which reads rows[cursor], so the loop steps the
        // cursor itself. Both ways out must put it back, or the rest of the expression would read
        // a row past the end.
        const int saved = cursor;
        for (cursor = 0; cursor < int(rows.size()); ++cursor) {
            QVariant v;
            // No function table is passed here, so user functions are not available inside an
            // aggregate's argument; they can still wrap the aggregate, as in AmtToCN(SUM(...)).
            if (!evaluateNode(arg, *this, nullptr, v, nullptr)) {
                cursor = saved;
                return false;
            }
            sum += toNumber(v);
        }
        cursor = saved;
        // The average divides by the number of rows: qty gives (3 + 2) / 2 = 2.5. Whatever kind is
        // neither Count nor Avg gets the sum.
        out = kind == AggKind::Avg ? sum / rows.size() : sum;
        return true;
    }
};

// The keys are in lower case although the expressions write AmtToCN and the like, so these tests
// also show that a function name is found in any letter case.
UserFunctions userFunctions()
{
    UserFunctions f;
    // value(0) yields an empty QVariant when the argument is absent, so a call with too few
    // arguments works on zero instead of reading past the list.
    f[QStringLiteral("amttocn")] = [](const QVariantList &a) { return QVariant(AmtToCN(a.value(0).toDouble())); };
    // NumToCN works on text, so a number is first written out by toText(); '7' is passed on as it
    // is.
    f[QStringLiteral("numtocn")] = [](const QVariantList &a) { return QVariant(NumToCN(toText(a.value(0)))); };
    f[QStringLiteral("amttonum")] = [](const QVariantList &a) {
        return QVariant(AmtToNum(int(toNumber(a.value(0))), toNumber(a.value(1))));
    };
    return f;
}

} // namespace

// Qt Test runs each slot once for every row that the slot of the same name ending in _data adds,
// and reports a failure under that row's name.
class TestReportExpression : public QObject {
    Q_OBJECT
private slots:
    void memoText_data();
    void memoText();
    void refused_data();
    void refused();
    void splitKeepsBrackets();
    void formats_data();
    void formats();
    void numbersPastTheIntegerRange_data();
    void numbersPastTheIntegerRange();
};

// Every row but the user function ones can be checked by hand from the two rows of FakeContext;
// each expected text is what toText() gives for the result.
void TestReportExpression::memoText_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QString>("expected");
    // fields, both spellings
    QTest::newRow("field direct") << R"(frxDBDataset1."pactname")" << QStringLiteral("供货合同");
    QTest::newRow("field angle") << R"(<frxDBDataset1."pactname">)" << QStringLiteral("供货合同");
    QTest::newRow("field alias case") << R"(FRXDBDATASET1."code")" << QStringLiteral("HT-001");
    // A null field prints as empty text, not as a zero or an error.
    QTest::newRow("null field") << R"(<frxDBDataset1."note">)" << QString();
    QTest::newRow("date field") << R"(<frxDBDataset1."signdate">)" << QStringLiteral("2023-05-06");
    // arithmetic and text
    QTest::newRow("sum fields") << R"(<frxDBDataset1."amt"> * <frxDBDataset1."qty">)" << QStringLiteral("3703.5");
    // Multiplication and division go first: 1 + 6 - 2 = 5. Working from left to right would give
    // another number.
    QTest::newRow("precedence") << "1 + 2 * 3 - 4 / 2" << QStringLiteral("5");
    // 17 div 5 is 3 and 17 mod 5 is 2, which add up to 5.
    QTest::newRow("div mod") << "17 div 5 + 17 mod 5" << QStringLiteral("5");
    QTest::newRow("unary minus") << "-(2 + 3)" << QStringLiteral("-5");
    QTest::newRow("concat") << R"('编号：' + <frxDBDataset1."code">)" << QStringLiteral("编号：HT-001");
    QTest::newRow("quote in string") << "'it''s'" << QStringLiteral("it's");
    // Character codes written against a string join it without a plus sign.
    QTest::newRow("char codes") << "'a'#13#10'b'" << QStringLiteral("a\r\nb");
    QTest::newRow("comparison") << R"(<frxDBDataset1."amt"> > 1000)" << QStringLiteral("True");
    QTest::newRow("and or not") << "(1 = 1) and not (2 < 1) or False" << QStringLiteral("True");
    // The null "note" compares equal to an empty string, so the first branch is taken.
    QTest::newRow("iif") << R"(IIF(<frxDBDataset1."note"> = '', '无', 'x'))" << QStringLiteral("无");
    // Copy counts from 1: in HT-001 the fourth character is the first 0, and three characters from
    // there are 001.
    QTest::newRow("copy") << R"(Copy(<frxDBDataset1."code">, 4, 3))" << QStringLiteral("001");
    QTest::newRow("length upper trim") << "Length(Trim('  ab ')) + Length(UpperCase('x'))" << QStringLiteral("3");
    // formatting functions
    QTest::newRow("FormatFloat") << R"(FormatFloat('#,##0.00', <frxDBDataset1."amt">))" << QStringLiteral("1,234.50");
    QTest::newRow("FormatDateTime") << R"(FormatDateTime('yyyy年mm月dd日', <frxDBDataset1."signdate">))"
                                    << QStringLiteral("2023年05月06日");
    // The brackets here are Format's argument list, not a memo expression. The width of 2 is less
    // than the eight characters of the result, so nothing is padded.
    QTest::newRow("Format") << R"(Format('%2.2n', [<frxDBDataset1."amt">]))" << QStringLiteral("1,234.50");
    // page variables and template variables
    QTest::newRow("page") << "Page#" << QStringLiteral("3");
    QTest::newRow("pages text") << "'第' + IntToStr(Page) + '页/共' + IntToStr(TotalPages#) + '页'"
                                << QStringLiteral("第3页/共9页");
    QTest::newRow("line") << "Line#" << QStringLiteral("7");
    QTest::newRow("variable") << "<Company>" << QStringLiteral("演示公司");
    // user functions
    QTest::newRow("AmtToCN") << R"(AmtToCN(<frxDBDataset1."amt">))" << QStringLiteral("壹仟贰佰叁拾肆元伍角");
    // The expected text comes from AmtToCN itself: this row checks that a zero reaches the
    // function, not how zero is worded.
    QTest::newRow("AmtToCN zero") << "AmtToCN(0)" << AmtToCN(0.0);
    QTest::newRow("NumToCN") << "NumToCN('7')" << QStringLiteral("柒");
    QTest::newRow("AmtToNum") << R"(AmtToNum(3, <frxDBDataset1."amt">))" << QStringLiteral("3");
    // aggregates
    QTest::newRow("SUM") << R"(SUM(<frxDBDataset1."amt">, MasterData1))" << QStringLiteral("1334.75");
    // The product is taken row by row before summing: 1234.5 * 3 + 100.25 * 2 = 3904. Multiplying
    // the two totals would give 6673.75.
    QTest::newRow("SUM product") << R"(SUM(<frxDBDataset1."amt"> * <frxDBDataset1."qty">, MasterData1))"
                                 << QStringLiteral("3904");
    QTest::newRow("COUNT") << "COUNT(MasterData1)" << QStringLiteral("2");
    QTest::newRow("AVG") << R"(AVG(<frxDBDataset1."qty">, MasterData1))" << QStringLiteral("2.5");
    QTest::newRow("AmtToCN of SUM") << R"(AmtToCN(SUM(<frxDBDataset1."amt">,MasterData1)))"
                                    << QStringLiteral("壹仟叁佰叁拾肆元柒角伍分");
}

// Parsing and evaluation are checked apart, each with its own message, so a failure tells which
// stage refused the text.
void TestReportExpression::memoText()
{
    QFETCH(QString, expr);
    QFETCH(QString, expected);
    const Expression e = Expression::parse(expr);
    QVERIFY2(e.isValid(), qPrintable(e.error()));
    FakeContext ctx;
    const UserFunctions fns = userFunctions();
    QVariant v;
    QString err;
    QVERIFY2(e.evaluate(ctx, &fns, v, &err), qPrintable(err));
    QCOMPARE(toText(v), expected);
}

// Script, unknown names and broken text fail to evaluate: the renderer then
// shows the text as written.
void TestReportExpression::refused_data()
{
    QTest::addColumn<QString>("expr");
    QTest::newRow("script call") << "ShowMessage('x')";
    QTest::newRow("file deletion") << R"(DeleteFile('C:\boot.ini'))";
    QTest::newRow("assignment") << "Memo1.Text := 'x'";
    // A dotted name without quotes is an object's property, not a field, and has no value here.
    QTest::newRow("object property") << "Memo1.Visible";
    QTest::newRow("unknown variable") << "SecretVar";
    // The alias is known and only the field is not; the next row turns this round, so each check
    // is tested alone.
    QTest::newRow("unknown field") << R"(<frxDBDataset1."nosuch">)";
    QTest::newRow("unknown alias") << R"(<frxDBDataset9."amt">)";
    QTest::newRow("unterminated") << "'abc";
    QTest::newRow("unbalanced") << "(1 + 2";
    QTest::newRow("division by zero") << "1 / 0";
    QTest::newRow("text times number") << "'a' * 2";
    QTest::newRow("empty") << "";
    // 5000 nested parentheses must be refused by a limit on depth. A parser that recursed freely
    // could run out of stack and end the whole test program.
    QTest::newRow("nested too deeply") << QString(5000, u'(') + u'1' + QString(5000, u')');
}

void TestReportExpression::refused()
{
    QFETCH(QString, expr);
    FakeContext ctx;
    const UserFunctions fns = userFunctions();
    const Expression e = Expression::parse(expr);
    QVariant v;
    QString err;
    // Either stage may refuse. The || also keeps evaluate() from being called on an expression
    // that did not parse.
    QVERIFY(!e.isValid() || !e.evaluate(ctx, &fns, v, &err));
}

void TestReportExpression::splitKeepsBrackets()
{
    const auto parts = splitMemoText(QStringLiteral("合计：[SUM(<ds.\"amt\">,MasterData1)] 元 [Page#]/[TotalPages#] ['a]b'] [x"));
    // Literals and expressions alternate: the even parts are text, such as the "/" between the
    // page numbers, and parts 1, 3, 5 and 7 are expressions.
    QCOMPARE(int(parts.size()), 9);
    QCOMPARE(parts[0].literal, QStringLiteral("合计："));
    QVERIFY(parts[1].isExpr);
    QCOMPARE(parts[1].expr.source(), QStringLiteral("SUM(<ds.\"amt\">,MasterData1)"));
    QVERIFY(parts[1].expr.hasAggregate());
    // The name is asked for in lower case while the text has TotalPages#, so the search must
    // ignore letter case.
    QVERIFY(parts[5].expr.usesName(u"totalpages#"));
    // The ] inside the quoted string does not end the expression.
    QCOMPARE(parts[7].expr.source(), QStringLiteral("'a]b'"));
    QCOMPARE(parts[8].literal, QStringLiteral(" [x"));   // no closing bracket: literal
}

void TestReportExpression::formats_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("#,##0.00") << "fkNumeric" << "#,##0.00" << QVariant(1234567.891) << "1,234,567.89";
    // As a double, 2.675 is slightly less than 2.675, so rounding the stored value would give
    // 2.67. The decimal text is what must be rounded.
    QTest::newRow("round half up") << "fkNumeric" << "0.00" << QVariant(2.675) << "2.68";
    QTest::newRow("negative") << "fkNumeric" << "#,##0.00" << QVariant(-1234.5) << "-1,234.50";
    // The second section has its own way to mark a negative number, so the minus sign is left out.
    QTest::newRow("negative section") << "fkNumeric" << "0.00;(0.00)" << QVariant(-3.5) << "(3.50)";
    QTest::newRow("zero section") << "fkNumeric" << "0.00;-0.00;'-'" << QVariant(0.0) << "-";
    // A # prints no digit where there is none, so the zero before the point is dropped.
    QTest::newRow("optional decimals") << "fkNumeric" << "#.##" << QVariant(0.5) << ".5";
    QTest::newRow("literal suffix") << "fkNumeric" << "0.0'%'" << QVariant(12.34) << "12.3%";
    QTest::newRow("%2.2n") << "fkNumeric" << "%2.2n" << QVariant(1234.5) << "1,234.50";
    QTest::newRow("%2.2f") << "fkNumeric" << "%2.2f" << QVariant(1234.5) << "1234.50";
    QTest::newRow("%g") << "fkNumeric" << "%g" << QVariant(3.0) << "3";
    // %d cuts the fraction off instead of rounding: 42.9 gives 42.
    QTest::newRow("%d") << "fkNumeric" << "%d" << QVariant(42.9) << "42";
    // The width is capped at 256: 251 spaces and the five characters of 1.500.
    QTest::newRow("huge width kept small") << "fkNumeric" << "%444444444.3f" << QVariant(1.5) << QString(251, u' ') + "1.500";
    QTest::newRow("numeric text") << "fkNumeric" << "#,##0.00" << QVariant(QStringLiteral("1500")) << "1,500.00";
    // Text that is no number passes through unchanged.
    QTest::newRow("not a number") << "fkNumeric" << "#,##0.00" << QVariant(QStringLiteral("abc")) << "abc";
    QTest::newRow("date") << "fkDateTime" << "yyyy-mm-dd" << QVariant(QDate(2024, 2, 9)) << "2024-02-09";
    QTest::newRow("date text") << "fkDateTime" << "yyyy年m月d日" << QVariant(QStringLiteral("2024-02-09")) << "2024年2月9日";
    // mm is the month after yyyy but the minutes after hh, so one pattern uses it in both senses.
    QTest::newRow("minutes after hours") << "fkDateTime" << "yyyy-mm-dd hh:mm"
                                         << QVariant(QDateTime(QDate(2024, 2, 9), QTime(8, 5))) << "2024-02-09 08:05";
    QTest::newRow("nn minutes") << "fkDateTime" << "hh:nn:ss" << QVariant(QDateTime(QDate(2024, 2, 9), QTime(13, 7, 9))) << "13:07:09";
    // The pattern lists the text for false first and for true second; 1 counts as true.
    QTest::newRow("boolean") << "fkBoolean" << "否,是" << QVariant(1) << "是";
    QTest::newRow("text") << "fkText" << "" << QVariant(2.50) << "2.5";
}

void TestReportExpression::formats()
{
    QFETCH(QString, kind);
    QFETCH(QString, pattern);
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    QCOMPARE(applyDisplayFormat(displayKindOf(kind), pattern, value), expected);
}

// Numbers from the data past what a 64-bit integer holds, and nan or inf,
// under the integer formats: shown as they are, never wrapped, through a
// memo's display format and through Format() alike.
void TestReportExpression::numbersPastTheIntegerRange_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");
    // 2^63 is a power of two and so exact as a double. It is one more than the largest signed
    // 64-bit integer.
    const double two63 = 9223372036854775808.0;
    QTest::newRow("%d 1e20") << "%d" << QVariant(1e20) << "100000000000000000000";
    QTest::newRow("%d -1e20") << "%d" << QVariant(-1e20) << "-100000000000000000000";
    QTest::newRow("%d 2^63") << "%d" << QVariant(two63) << "9223372036854775808";
    QTest::newRow("%d -2^63") << "%d" << QVariant(-two63) << "-9223372036854775808";
    // This is 2^63 - 1024, the largest double below 2^63, and so the last one that still fits.
    QTest::newRow("%d below 2^63") << "%d" << QVariant(9223372036854774784.0) << "9223372036854774784";
    QTest::newRow("%u 1e20") << "%u" << QVariant(1e20) << "100000000000000000000";
    QTest::newRow("%d text 1e20") << "%d" << QVariant(QStringLiteral("1e20")) << "100000000000000000000";
    // A precision on an integer format is a least number of digits: 1e20 has 21, so four zeros go
    // in front.
    QTest::newRow("%.25d 1e20") << "%.25d" << QVariant(1e20) << "0000100000000000000000000";
    QTest::newRow("%x 1e20") << "%x" << QVariant(1e20) << "56BC75E2D63100000";
    // Negative values print as a sign and a magnitude, not in two's complement, which would need a
    // fixed width.
    QTest::newRow("%x -1e20") << "%x" << QVariant(-1e20) << "-56BC75E2D63100000";
    QTest::newRow("%x 2^64") << "%x" << QVariant(2 * two63) << "10000000000000000";
    QTest::newRow("%x -2^63") << "%x" << QVariant(-two63) << "-8000000000000000";
    QTest::newRow("%d nan") << "%d" << QVariant(QStringLiteral("nan")) << "nan";
    QTest::newRow("%d inf") << "%d" << QVariant(QStringLiteral("inf")) << "inf";
    // The width still applies to inf: two spaces bring it to five characters.
    QTest::newRow("%5u inf") << "%5u" << QVariant(QStringLiteral("inf")) << "  inf";
    QTest::newRow("%x -inf") << "%x" << QVariant(-qInf()) << "-inf";
    QTest::newRow("%m -inf") << "%m" << QVariant(-qInf()) << "-inf";
}

void TestReportExpression::numbersPastTheIntegerRange()
{
    QFETCH(QString, pattern);
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    QCOMPARE(applyDisplayFormat(DisplayKind::Numeric, pattern, value), expected);

    FakeContext ctx;
    // FakeContext has no field "big"; it is added to row 0, where the cursor stands, so the value
    // reaches Format() as data and not as a literal.
    ctx.rows[0][QStringLiteral("big")] = value;
    const Expression e = Expression::parse(QStringLiteral("Format('%1', [<frxDBDataset1.\"big\">])").arg(pattern));
    QVERIFY2(e.isValid(), qPrintable(e.error()));
    const UserFunctions fns = userFunctions();
    QVariant v;
    QString err;
    QVERIFY2(e.evaluate(ctx, &fns, v, &err), qPrintable(err));
    QCOMPARE(toText(v), expected);
}

// Nothing here paints or opens a window, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TestReportExpression)
#include "test_report_expression.moc"
