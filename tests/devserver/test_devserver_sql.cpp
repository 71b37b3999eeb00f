// The stand-in server's translation of the client's SQL Server fragments:
// the rewritten text of the fragments the client builds, their refusals, and
// what the translated SQL computes in SQLite.
#include "devserver/sql_dialect.h"
#include "devserver/sql_functions.h"

#include <QtTest>
#include <sqlite3.h>

using namespace devsql;

namespace {

// Builds the fixed catalogue handed to the translator by the tests whose parser takes one. A table
// name listed here may be read in a subquery. xt_staffpwd is left out on purpose, so the refusal
// rows can use it as a table that must not be reached; adding it here would make those rows fail.
Catalog testCatalog()
{
    Catalog c;
    for (const char *t : {"aa_staff", "v_aa_stafflist", "aa_pactgoods", "v_oa_callboard", "t"})
        c.tables.insert(QString::fromLatin1(t));
    // These names decide whether adding a number means date arithmetic. Since billdate is listed,
    // b.billdate+30 must become tsql_dateadd('day', 30, b.billdate), while viewcnt+1 in the set
    // lists stays a plain sum.
    for (const char *col : {"billdate", "enddate", "startdate", "opdate", "birthday", "warrantydate"})
        c.dateColumns.insert(QString::fromLatin1(col));
    // The view goes into both sets. If it were missing from the tables it would be refused as an
    // unknown name, and the rows about row-scoped views would no longer test the row-scoped rule.
    c.tables.insert(QStringLiteral("v_oa_note"));
    c.rowScoped.insert(QStringLiteral("v_oa_note"));
    return c;
}

} // namespace

// Most tests come in pairs: Qt Test calls the _data function first, then runs the slot of the same
// name once for each row. The translation tests compare text only; evaluation alone runs the
// translated SQL, through evaluate() on the shared in-memory database, to show that the expected
// texts also compute the right values.
class TestDevserverSql : public QObject {
    Q_OBJECT

private:
    // Opened in initTestCase and closed in cleanupTestCase, so one connection serves the whole
    // run. Its table is only read after the set-up, which keeps the evaluation rows independent of
    // their order.
    sqlite3 *db = nullptr;

    // Runs "select <expr> from t" over the fixture's one row, returns the text.
    QString evaluate(const QString &expr)
    {
        sqlite3_stmt *st = nullptr;
        const QByteArray sql = QStringLiteral("select %1 from t").arg(expr).toUtf8();
        // A statement that SQLite cannot compile comes back as a text with its message, so the
        // comparison in evaluation() fails and shows the reason. There is nothing to finalize on
        // this path, because SQLite leaves st null when preparing fails.
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
            return QStringLiteral("ERROR: ") + QString::fromUtf8(sqlite3_errmsg(db));
        // Three outcomes stay distinct: "(none)" for no row, "NULL" for an SQL null, and otherwise
        // the value as text. Rows that expect NULL therefore cannot pass because the query
        // returned nothing.
        QString r = QStringLiteral("(none)");
        if (sqlite3_step(st) == SQLITE_ROW) {
            // SQLite returns a null pointer for an SQL null. The text belongs to the statement, so
            // it has to be copied into the QString before the statement is finalized.
            const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
            r = p ? QString::fromUtf8(p) : QStringLiteral("NULL");
        }
        // A statement left open would make sqlite3_close in cleanupTestCase fail with SQLITE_BUSY.
        sqlite3_finalize(st);
        return r;
    }

private slots:
    // Qt Test runs this once before the first test. The functions must be registered on this
    // connection before evaluate() prepares anything, because SQLite looks up function names while
    // preparing.
    void initTestCase()
    {
        QCOMPARE(sqlite3_open(":memory:", &db), SQLITE_OK);
        QVERIFY(registerFunctions(db));
        // Exactly one row, so that "select expr from t" gives one answer. Each value serves some
        // evaluation row: billdate for adding and subtracting days, birthday for the reminder
        // across the new year, a name holding a real percent sign for the escaped LIKE, and a null
        // amt for isnull.
        QCOMPARE(sqlite3_exec(db,
                              "create table t(billdate DATE, birthday DATE, name TEXT, amt MONEY);"
                              "insert into t values('2024-12-20','1990-01-02','x50%y',null);",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        // Rows that use getdate() have fixed expected values, so the time must not move. The hour
        // matters too: 10:30 is less than eleven hours after the "yesterday late" row's time, yet
        // that row expects one day.
        setFixedNow(QDateTime(QDate(2024, 12, 25), QTime(10, 30, 0)));
    }
    void cleanupTestCase()
    {
        setFixedNow(QDateTime());
        sqlite3_close(db);
    }

    // The expected text is compared character by character, so these rows also fix the layout of
    // the output: one space around operators and after commas, none at the start. A change to the
    // spacing of the translator breaks many rows at once without changing what the SQL means.
    void conditionText_data()
    {
        QTest::addColumn<QString>("fragment");
        QTest::addColumn<QString>("expected");
        // The literal contains %1, %2 and %3, which chained QString::arg calls would replace if
        // the output were put together that way. The row also shows the argument order: the type's
        // length moves to the end, so nvarchar(20) with style 23 gives the value, 23, 20.
        QTest::newRow("place markers inside a converted text")
            << "convert(nvarchar(20),'%2 %3 %1',23)='x'" << "tsql_convert('%2 %3 %1', 23, 20) = 'x'";
        QTest::newRow("current notices")
            << "convert(nvarchar(20),startdate,23)<=convert(nvarchar(20),getdate(),23) and "
               "convert(nvarchar(20),enddate,23)>=convert(nvarchar(20),getdate(),23)"
            << "tsql_convert(startdate, 23, 20) <= tsql_convert(tsql_getdate(), 23, 20) and "
               "tsql_convert(enddate, 23, 20) >= tsql_convert(tsql_getdate(), 23, 20)";
        // nvarchar without a length becomes 30, the default that SQL Server's convert uses. The
        // short date part d is written out as 'day'.
        QTest::newRow("contract end reminder")
            << "a.billstate=1 and ((datediff(d,convert(nvarchar,getdate(),23),a.enddate) between 0 and 30)  or "
               "(datediff(d,'2024-12-25',a.enddate)<0))"
            << "a.billstate = 1 and ((tsql_datediff('day', tsql_convert(tsql_getdate(), 23, 30), a.enddate) "
               "between 0 and 30) or (tsql_datediff('day', '2024-12-25', a.enddate) < 0))";
        QTest::newRow("invoice reminder: date plus days")
            << "b.useflag=0 and a.billstate=1 and (datediff(d,'2024-12-25',b.billdate+30)<=0) and b.billtype=0 "
               "and b.by_wjamt<>0"
            << "b.useflag = 0 and a.billstate = 1 and (tsql_datediff('day', '2024-12-25', "
               "tsql_dateadd('day', 30, b.billdate)) <= 0) and b.billtype = 0 and b.by_wjamt <> 0";
        // The client pastes a signed setting after the plus, which gives "+-5". It has to end up
        // as the single number -5 inside the date function. Outside date arithmetic a minus stays
        // a separate operator, as "- 1" in the sentinels row shows.
        QTest::newRow("negative day setting")
            << "datediff(d,'2024-12-25',b.billdate+-5)<=0"
            << "tsql_datediff('day', '2024-12-25', tsql_dateadd('day', -5, b.billdate)) <= 0";
        QTest::newRow("birthday reminder")
            << "a.birthday is not null and a.useflag=0 and (dateadd(year,datediff(year,birthday,'2024-12-25'),"
               "birthday) between '2024-12-25' and '2025-01-04')"
            << "a.birthday is not null and a.useflag = 0 and (tsql_dateadd('year', tsql_datediff('year', "
               "birthday, '2024-12-25'), birthday) between '2024-12-25' and '2025-01-04')";
        QTest::newRow("log periods")
            << "datediff(week,opdate,getdate())=1"
            << "tsql_datediff('week', opdate, tsql_getdate()) = 1";
        // Each LIKE gets an escape clause, even when its pattern has nothing to escape, because
        // SQLite has no default escape character.
        QTest::newRow("operator search")
            << "a.loginflag_p=1 and  (a.tablecode like '%Zh%' or  (a.name like '%Zh%' or a.namecode like '%Zh%') "
               "or b.name like '%Zh%')"
            << "a.loginflag_p = 1 and (a.tablecode like '%Zh%' escape '\\' or (a.name like '%Zh%' escape '\\' or "
               "a.namecode like '%Zh%' escape '\\') or b.name like '%Zh%' escape '\\')";
        // SQL Server quotes a wildcard in brackets, SQLite needs an escape character. So [%]
        // becomes \% and [_] becomes \_, while [[] becomes a bare [, which is no wildcard in
        // SQLite. The backslash before d is doubled, since it would otherwise be read as the
        // escape character.
        QTest::newRow("escaped wildcards")
            << "a.name like '%50[%]a[_]b[[]c\\d%'"
            << "a.name like '%50\\%a\\_b[c\\\\d%' escape '\\'";
        // The fragment's own escape character is replaced by the backslash: !% turns into \%, and
        // the last % stays a wildcard.
        QTest::newRow("like with escape clause")
            << "name like '%a!%%' escape '!'"
            << "name like '%a\\%%' escape '\\'";
        QTest::newRow("unicode literals") << "a.name=N'张三' or a.name='李''四'"
                                           << "a.name = '张三' or a.name = '李''四'";
        QTest::newRow("isnull") << "isnull(a.amt,0)>0" << "ifnull(a.amt, 0) > 0";
        QTest::newRow("layout rows") << " staffid=3 and gridname='合同目录主项' and m_showflag=1"
                                     << "staffid = 3 and gridname = '合同目录主项' and m_showflag = 1";
        QTest::newRow("subquery in FROM with an alias")
            << "exists (select 1 from (select staffid from aa_staff) as s, v_aa_stafflist v where v.staffid=s.staffid)"
            << "exists (select 1 from (select staffid from aa_staff) s, v_aa_stafflist v where v.staffid = s.staffid)";
        QTest::newRow("IN list") << "staffid in (1,2)" << "staffid in (1, 2)";
        QTest::newRow("subquery on a known table")
            << "exists (select 1 from aa_pactgoods c where c.pactid=a.pactid and c.gsn like '%7%')"
            << "exists (select 1 from aa_pactgoods c where c.pactid = a.pactid and c.gsn like '%7%' escape '\\')";
        QTest::newRow("sentinels") << "key<0 or key=0 or a.useflag=-1" << "key < 0 or key = 0 or a.useflag = - 1";
        // An empty fragment gives a condition that is true for every row, so the result can still
        // stand after WHERE.
        QTest::newRow("empty") << "" << "1=1";
    }
    void conditionText()
    {
        QFETCH(QString, fragment);
        QFETCH(QString, expected);
        // The success flag is checked before the text, so a refused fragment reports the
        // translator's message instead of a bare text difference.
        const Translation t = translateCondition(fragment, testCatalog());
        QVERIFY2(t.ok, qPrintable(t.error));
        QCOMPARE(t.sql, expected);
    }

    // Each row names a piece of the message it expects, so a fragment has to be refused for the
    // right reason. The union row, for example, reads only the known table aa_staff, which leaves
    // the union itself as the thing to refuse.
    void refusals_data()
    {
        QTest::addColumn<QString>("fragment");
        QTest::addColumn<QString>("errorPart");
        QTest::newRow("second statement") << "1=1; drop table aa_staff" << "分号";
        QTest::newRow("line comment") << "1=1 -- and opid=3" << "注释";
        QTest::newRow("block comment") << "1=1 /* x */" << "注释";
        QTest::newRow("union outside parentheses") << "1=0 union select name from aa_staff" << "union";
        QTest::newRow("statement word") << "1=1 or exists (delete from aa_staff)" << "delete";
        QTest::newRow("pragma") << "pragma table_info(aa_staff)" << "pragma";
        QTest::newRow("attach") << "attach database 'x' as y" << "attach";
        QTest::newRow("hidden table") << "exists (select 1 from xt_staffpwd)" << "xt_staffpwd";
        QTest::newRow("sqlite catalogue") << "exists (select 1 from sqlite_master)" << "sqlite_master";
        QTest::newRow("row-scoped view in a subquery")
            << "exists (select 1 from v_oa_note n where n.flag=1 and n.content like 'a%')" << "v_oa_note";
        QTest::newRow("schema-qualified table") << "exists (select 1 from aa_staff, main.xt_staffpwd)" << "main";
        QTest::newRow("unknown function") << "load_extension('x')=1" << "load_extension";
        QTest::newRow("unknown function 2") << "length(randomblob(100000000))>0" << "length";
        QTest::newRow("order by in a condition") << "1=1 order by name" << "order";
        // The parentheses balance by count, one of each, but the first one closes something that
        // was never opened. Counting totals is not enough; the depth must not fall below zero, or
        // the fragment could end a parenthesis put around it by its caller.
        QTest::newRow("escape from the where") << "1=1) or (1=1" << "括号";
        QTest::newRow("open parenthesis") << "(1=1" << "括号";
        QTest::newRow("double quotes") << "name=\"x\"" << "\"";
        QTest::newRow("variables") << "@@version=1" << "@";
        QTest::newRow("bracket identifier") << "[name]='x'" << "[";
        QTest::newRow("unterminated text") << "name='abc" << "引号";
        QTest::newRow("hex number") << "x=0x10" << "0x";
        // Only brackets around a single character can be turned into an escape. A range such as
        // [a-z] has no counterpart in SQLite's LIKE and is refused rather than matched literally.
        QTest::newRow("like class") << "name like '[a-z]%'" << "[a-z]";
        // The wildcards are rewritten during translation, so the pattern must be a literal; a
        // column's value is not known until the query runs.
        QTest::newRow("like column") << "name like tablecode" << "LIKE";
        QTest::newRow("with") << "exists (with x as (select 1) select * from x)" << "with";
        QTest::newRow("unknown date part") << "datediff(fortnight,opdate,getdate())=0" << "fortnight";
        // every item of a FROM list is checked, also after a subquery
        QTest::newRow("hidden table after a subquery")
            << "exists (select 1 from (select 1) x, xt_staffpwd p where p.staffid=1)" << "xt_staffpwd";
        QTest::newRow("hidden table after an aliased subquery")
            << "exists (select 1 from (select 1) as x, sqlite_master m)" << "sqlite_master";
        QTest::newRow("row-scoped view after a subquery")
            << "exists (select 1 from (select 1) x, v_oa_note n where n.flag=1)" << "v_oa_note";
        QTest::newRow("hidden table inside a FROM subquery")
            << "exists (select 1 from (select pwdhash from xt_staffpwd) x)" << "xt_staffpwd";
        QTest::newRow("hidden table after a second subquery")
            << "exists (select 1 from (select 1) x, (select 2) y, xt_staffpwd)" << "xt_staffpwd";
        // SQLite accepts a bare table name after IN. Such a name appears in no FROM list, so the
        // checks made there would not see it.
        QTest::newRow("table as an IN operand") << "staffid in xt_staffpwd" << "IN";
        QTest::newRow("row-scoped view as an IN operand") << "1 in v_oa_note" << "IN";
        QTest::newRow("table function in FROM") << "exists (select 1 from pragma_table_info('aa_staff'))"
                                                << "pragma_table_info";
        // This row and the next must end with the message about nesting, at 10000 function calls
        // and 100000 plain parentheses. A recursive parser without a depth limit could run out of
        // stack on them and take the whole test program down.
        QTest::newRow("deep nesting") << QString(QStringLiteral("abs(")).repeated(10000) + QStringLiteral("1")
                + QString(QStringLiteral(")")).repeated(10000) + QStringLiteral("=1")
                                      << "嵌套";
        QTest::newRow("deep parentheses") << QString(QStringLiteral("(")).repeated(100000) + QStringLiteral("1=1")
                + QString(QStringLiteral(")")).repeated(100000)
                                          << "嵌套";
        // The literal alone has kMaxFragmentLength characters; name= and the two quotes add seven
        // more. The fragment is well formed otherwise, so its length is the one reason to refuse
        // it.
        QTest::newRow("overlong fragment")
            << QStringLiteral("name='%1'").arg(QString(kMaxFragmentLength, QLatin1Char('x'))) << "太长";
    }
    void refusals()
    {
        QFETCH(QString, fragment);
        QFETCH(QString, errorPart);
        const Translation t = translateCondition(fragment, testCatalog());
        // On failure this prints the SQL that was let through, which shows how the fragment was
        // understood.
        QVERIFY2(!t.ok, qPrintable(t.sql));
        QVERIFY2(t.error.contains(errorPart, Qt::CaseInsensitive), qPrintable(t.error));
    }

    // An empty sort is valid and stays empty, unlike an empty condition, which becomes 1=1.
    // Subqueries on tables outside the catalogue are refused here as well.
    void sorts_data()
    {
        QTest::addColumn<QString>("fragment");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("expected");
        QTest::newRow("reminder") << "a.enddate asc" << true << "a.enddate asc";
        QTest::newRow("dictionary") << "defaultflag desc,name asc" << true << "defaultflag desc, name asc";
        QTest::newRow("empty") << "" << true << "";
        QTest::newRow("limit") << "name limit 1" << false << "";
        QTest::newRow("second statement") << "name; delete from aa_staff" << false << "";
        QTest::newRow("subquery on a hidden table")
            << "(select pwdhash from xt_staffpwd where staffid=a.staffid)" << false << "";
    }
    void sorts()
    {
        QFETCH(QString, fragment);
        QFETCH(bool, ok);
        QFETCH(QString, expected);
        const Translation t = translateSort(fragment, testCatalog());
        QCOMPARE(t.ok, ok);
        if (ok)
            QCOMPARE(t.sql, expected);
        else
            QVERIFY(!t.error.isEmpty());
    }

    // A field list is a star or plain column names, with an optional leading top. Without top the
    // parser reports -1. Expressions, subqueries and qualified names such as a.name are refused,
    // so the columns are bare names.
    void fieldLists_data()
    {
        QTest::addColumn<QString>("fragment");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("top");
        QTest::addColumn<QString>("columns");  // joined by "," ("*" for star)
        QTest::newRow("star") << "*" << true << -1 << "*";
        QTest::newRow("default value") << "top 1 name,chargecurrencyid" << true << 1 << "name,chargecurrencyid";
        QTest::newRow("list") << "title,by_op,opdate,callboardid" << true << -1 << "title,by_op,opdate,callboardid";
        QTest::newRow("expression") << "count(*)" << false << -1 << "";
        QTest::newRow("subquery")
            << "name,(select pwdhash from xt_staffpwd)" << false << -1 << "";
        QTest::newRow("qualified") << "a.name" << false << -1 << "";
        QTest::newRow("trailing comma") << "name," << false << -1 << "";
        QTest::newRow("statement word") << "name,delete" << false << -1 << "";
    }
    void fieldLists()
    {
        QFETCH(QString, fragment);
        QFETCH(bool, ok);
        QFETCH(int, top);
        QFETCH(QString, columns);
        const FieldList f = parseFieldList(fragment);
        QCOMPARE(f.ok, ok);
        // After a refusal only the flag is compared; the top and columns given in the refused rows
        // are placeholders.
        if (!ok)
            return;
        QCOMPARE(f.top, top);
        QCOMPARE(f.star ? QStringLiteral("*") : f.columns.join(QLatin1Char(',')), columns);
    }

    // Values are limited to literals, signed numbers, null and getdate(). Even 1+1 is refused.
    void valueLists_data()
    {
        QTest::addColumn<QString>("fragment");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("expected");  // joined by "|"
        // The results are pieces of SQL, not decoded values: 'O''Neil' keeps its quotes and its
        // doubled apostrophe, null is written as NULL, and -2.5 stays one number.
        QTest::newRow("notice insert")
            << "'通知','O''Neil','2024-03-05 14:30:00',3,'2024-03-05','2024-03-31',null,-2.5,getdate()" << true
            << "'通知'|'O''Neil'|'2024-03-05 14:30:00'|3|'2024-03-05'|'2024-03-31'|NULL|-2.5|tsql_getdate()";
        QTest::newRow("empty slot") << "1,,2" << false << "";
        QTest::newRow("column reference") << "1,name" << false << "";
        QTest::newRow("subquery") << "1,(select 2)" << false << "";
        QTest::newRow("expression") << "1+1" << false << "";
    }
    void valueLists()
    {
        QFETCH(QString, fragment);
        QFETCH(bool, ok);
        QFETCH(QString, expected);
        QStringList values;
        QString error;
        QCOMPARE(parseValueList(fragment, &values, &error), ok);
        if (ok)
            QCOMPARE(values.join(QLatin1Char('|')), expected);
        else
            QVERIFY(!error.isEmpty());
    }

    // The right-hand side may be an expression, unlike in a value list, but no subquery: the row
    // with one reads aa_staff, a known table, and is still refused. A comma inside quotes does not
    // split the list, so title='a,b' stays one assignment.
    void setLists_data()
    {
        QTest::addColumn<QString>("fragment");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("expected");  // column=expr joined by "|"
        QTest::newRow("reading count") << "viewcnt=viewcnt+1" << true << "viewcnt=viewcnt + 1";
        QTest::newRow("personal settings") << "idlemin=15,printwayid=null" << true << "idlemin=15|printwayid=null";
        QTest::newRow("text with comma") << "title='a,b',updateopid=3" << true << "title='a,b'|updateopid=3";
        QTest::newRow("qualified column") << "a.title='x'" << false << "";
        QTest::newRow("subquery") << "title=(select name from aa_staff)" << false << "";
        QTest::newRow("second statement") << "title='x'; drop table t" << false << "";
        QTest::newRow("missing value") << "title=" << false << "";
    }
    void setLists()
    {
        QFETCH(QString, fragment);
        QFETCH(bool, ok);
        QFETCH(QString, expected);
        QList<Assignment> items;
        QString error;
        QCOMPARE(parseSetList(fragment, testCatalog(), &items, &error), ok);
        if (!ok) {
            QVERIFY(!error.isEmpty());
            return;
        }
        QStringList parts;
        for (const Assignment &a : items)
            parts.append(a.column + QLatin1Char('=') + a.expr);
        QCOMPARE(parts.join(QLatin1Char('|')), expected);
    }

    // A reference is one name from the catalogue with an optional alias. The join row uses only
    // known tables, so it is the join that gets refused.
    void tableRefs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("alias");
        QTest::newRow("view with alias") << "v_aa_stafflist a" << true << "a";
        QTest::newRow("table") << "aa_staff" << true << "";
        QTest::newRow("unknown") << "xt_staffpwd" << false << "";
        QTest::newRow("join") << "aa_staff a join aa_staff b" << false << "";
        QTest::newRow("subquery") << "(select 1) a" << false << "";
    }
    void tableRefs()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, alias);
        const TableRef r = parseTableRef(text, testCatalog());
        QCOMPARE(r.ok, ok);
        if (ok)
            QCOMPARE(r.alias, alias);
    }

    // What the translated text computes, with the clock at 2024-12-25 10:30.
    void evaluation_data()
    {
        // Most rows are single values rather than conditions; translateCondition takes these too,
        // and evaluate() puts the result into a select.
        QTest::addColumn<QString>("fragment");
        QTest::addColumn<QString>("expected");
        QTest::newRow("today") << "convert(nvarchar,getdate(),23)" << "2024-12-25";
        QTest::newRow("style 120") << "convert(nvarchar(20),'2024-03-05 14:30:00',120)" << "2024-03-05 14:30:00";
        QTest::newRow("cut to length") << "convert(nvarchar(7),'2024-03-05',23)" << "2024-03";
        QTest::newRow("no date stays") << "convert(nvarchar,'abc',23)" << "abc";
        QTest::newRow("null stays") << "convert(nvarchar,null,23)" << "NULL";
        // datediff counts the boundaries crossed, not the time that passed. From 23:59:59 to 10:30
        // the next day is about ten and a half hours, but one midnight lies between them, so the
        // answer is 1.
        QTest::newRow("yesterday late") << "datediff(day,'2024-12-24 23:59:59',getdate())" << "1";
        // Weeks begin on Sunday. 2024-12-21 is a Saturday, so the next day already counts as
        // another week, while the following row runs from a Sunday to a Saturday and gives 0.
        QTest::newRow("saturday to sunday") << "datediff(week,'2024-12-21','2024-12-22')" << "1";
        QTest::newRow("same week") << "datediff(week,'2024-12-22','2024-12-28')" << "0";
        QTest::newRow("month boundary") << "datediff(month,'2024-01-31','2024-02-01')" << "1";
        QTest::newRow("years") << "datediff(year,'1990-01-02','2024-12-25')" << "34";
        QTest::newRow("unparsable date") << "datediff(d,'x','2024-12-25')" << "NULL";
        QTest::newRow("add years") << "dateadd(year,34,'1990-01-02')" << "2024-01-02";
        // 2025 has no 29 February, so the day is cut back to the last one of the month instead of
        // running over into March.
        QTest::newRow("leap day") << "dateadd(year,1,'2024-02-29')" << "2025-02-28";
        // Adding hours to a bare date starts from midnight and gives a date with a time. Taking
        // whole days from billdate, as in the "date minus days" row, keeps a bare date: 2024-12-20
        // less 20 days is 2024-11-30.
        QTest::newRow("add hours keeps time") << "dateadd(hh,2,'2024-03-05')" << "2024-03-05 02:00:00";
        QTest::newRow("date plus days") << "datediff(d,'2024-12-25',billdate+5)" << "0";
        QTest::newRow("date minus days") << "billdate-20" << "2024-11-30";
        // The first half moves the birthday by 34 years to 2024-01-02, which lies before the
        // range. The second half measures to 2025, moves it by 35 years to 2025-01-02, and that
        // falls between 2024-12-25 and 2025-01-04. Without the second half, birthdays early in
        // January would be missed in late December.
        QTest::newRow("birthday in next year")
            << "(dateadd(year,datediff(year,birthday,'2024-12-25'),birthday) between '2024-12-25' and '2025-01-04'"
               " or dateadd(year,datediff(year,birthday,'2025-01-04'),birthday) between '2024-12-25' and "
               "'2025-01-04')"
            << "1";
        // The fixture's name is x50%y, so the escaped percent finds a real one. The next row has
        // the same pattern and a text without a percent sign; it would match if the escape were
        // lost.
        QTest::newRow("escaped percent") << "name like '%50[%]%'" << "1";
        QTest::newRow("escaped percent no match") << "'x50y' like '%50[%]%'" << "0";
        QTest::newRow("escaped underscore") << "'axb' like 'a[_]b'" << "0";
        QTest::newRow("bracket") << "'a[b' like 'a[[]b'" << "1";
        QTest::newRow("backslash") << "'a\\b' like 'a\\b'" << "1";
        QTest::newRow("case-insensitive like") << "'ABC' like '%b%'" << "1";
        QTest::newRow("isnull") << "isnull(amt,3)" << "3";
        QTest::newRow("datepart") << "month(billdate)" << "12";
    }
    void evaluation()
    {
        QFETCH(QString, fragment);
        QFETCH(QString, expected);
        const Translation t = translateCondition(fragment, testCatalog());
        QVERIFY2(t.ok, qPrintable(t.error));
        QCOMPARE(evaluate(t.sql), expected);
    }

    // Accepted spellings are all printed in one form, with missing times filled in as zeros.
    void dateTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("normalised");
        QTest::newRow("date") << "2024-03-05" << true << "2024-03-05 00:00:00";
        QTest::newRow("date-time") << "2024-03-05 14:30:00" << true << "2024-03-05 14:30:00";
        // The fraction is dropped, not rounded: 01.5 seconds gives 01.
        QTest::newRow("iso with fraction") << "2024-03-05T14:30:01.5" << true << "2024-03-05 14:30:01";
        QTest::newRow("compact") << "20240305" << true << "2024-03-05 00:00:00";
        QTest::newRow("short parts") << "2024-3-5" << true << "2024-03-05 00:00:00";
        QTest::newRow("slashes") << "2024/03/05 08:05" << true << "2024-03-05 08:05:00";
        // A day that does not exist is refused rather than moved on to 1 March.
        QTest::newRow("invalid day") << "2024-02-30" << false << "";
        QTest::newRow("trailing text") << "2024-03-05x" << false << "";
        QTest::newRow("mixed separators") << "2024-03/05" << false << "";
    }
    void dateTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, normalised);
        QDateTime dt;
        QCOMPARE(parseDateTime(text, &dt), ok);
        if (ok)
            QCOMPARE(dateTimeText(dt), normalised);
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The .moc include below it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDevserverSql)
#include "test_devserver_sql.moc"
