// The stand-in server's last line of defence: what a statement of a client
// request may read and run on a connection, whatever the translator let
// through, and the time budget of one statement.
#include "devserver/database.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace devserver;

namespace {

// A statement whose CASE expression is copied n times into a derived
// table's concatenation, which is copied n times into an IN list: SQLite
// prepares n * n * n expressions.
QString multipliedExpressions(int n)
{
    // Each t2.d in the IN list stands for n copies of t1.c, and each of those for the CASE with
    // its n WHEN arms. With n = 60 the text holds 180 short pieces, yet preparing it expands them
    // to 60 * 60 * 60 = 216000 arms.
    QStringList whens, parts, refs;
    for (int i = 0; i < n; ++i) {
        whens.append(QStringLiteral("when u.unitid=%1 then 'v'").arg(i));
        parts.append(QStringLiteral("t1.c"));
        refs.append(QStringLiteral("t2.d"));
    }
    return QStringLiteral("select count(*) from aa_unit where exists (select 1 from (select %1 as d from "
                          "(select case %2 else u.name end as c from aa_unit u) t1) t2 where 'zz' in (%3))")
        .arg(parts.join(QStringLiteral("||")), whens.join(QLatin1Char(' ')), refs.join(QLatin1Char(',')));
}

// A text of `copies` MB built inside the statement, per unit.
QString builtText(int copies)
{
    // The literal is written once and its column name repeated, so the statement's text stays near
    // 1 MB while the value grows: builtText(5) yields 5000000 characters.
    QStringList parts(copies, QStringLiteral("x.s"));
    return QStringLiteral("(select %1 from (select '%2' as s) x)")
        .arg(parts.join(QStringLiteral("||")), QString(1000000, QLatin1Char('a')));
}

} // namespace

class TestDevserverAccess : public QObject {
    Q_OBJECT

private:
    // Declared before db and therefore destroyed after it, so the directory holding t.db outlives
    // the Database object.
    QTemporaryDir dir;
    Database db;

    // Runs a statement inside a request of operator 2; "ok:<first value>"
    // or the error.
    QString run(const QString &sql)
    {
        db.beginRequest(2);
        Statement st(db.handle(), sql);
        // A statement without a row leaves r empty here and becomes a bare "ok:" below, the same
        // answer as a row whose first value is empty.
        QString r = st.next() ? QStringLiteral("ok:") + st.text(0) : QString();
        // Checked after next(), because an error can come up while preparing as well as while
        // stepping; it then replaces whatever was read.
        if (!st.ok() || st.failed())
            r = st.error();
        else if (r.isEmpty())
            r = QStringLiteral("ok:");
        // Reached on success and on error alike, since the function has no earlier return. The
        // next run() depends on it to start a request of its own.
        db.endRequest();
        return r;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QString error;
        DatabaseLimits limits;
        // Short enough to keep the budget row quick. It has to be set before open(), which takes
        // the limits.
        limits.statementMs = 300;
        QVERIFY2(db.open(dir.filePath(QStringLiteral("t.db")), &error, limits), qPrintable(error));
        // Seven units make the cross join of the budget row large. The three notes cover the cases
        // of the row scope for operator 2: his own (opid 2), another's private one (flag 1, opid
        // 3) and another's shared one (flag 0).
        QVERIFY2(db.execScript(QStringLiteral(
                                   "create table aa_unit(unitid integer primary key, name text);"
                                   "create table xt_staffpwd(staffid integer primary key, pwdhash text);"
                                   "create table dev_tableright(tbname text);"
                                   "create table oa_note(noteid integer primary key, title text, flag int, opid int);"
                                   "create view v_oa_note as select a.*, 'x' as by_op from oa_note a;"
                                   "insert into aa_unit(name) values ('a'),('b'),('c'),('d'),('e'),('f'),('g');"
                                   "insert into xt_staffpwd values (1, 'secret');"
                                   "insert into oa_note(title, flag, opid) values ('mine', 1, 2), ('hers', 1, 3), "
                                   "('shared', 0, 3);"),
                               &error),
                 qPrintable(error));
        // Runs after the script, once the tables and the view exist. The rows below also read
        // temp.scoped_oa_note and temp.scoped_v_oa_note, which the script itself does not create.
        db.refreshCatalog();
    }

    void statements_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");  // "ok:<value>" or a part of the error
        QTest::newRow("catalogue table") << "select count(*) from aa_unit" << "ok:7";
        QTest::newRow("password table") << "select pwdhash from xt_staffpwd" << "不允许";
        QTest::newRow("password table in a subquery")
            << "select count(*) from aa_unit where exists (select 1 from (select 1) x, xt_staffpwd p)" << "不允许";
        // "name in dev_tableright" is SQLite's short form of a subquery over that table, so the
        // table is read without appearing after any FROM.
        QTest::newRow("server table as an IN operand")
            << "select count(*) from aa_unit where name in dev_tableright" << "不允许";
        QTest::newRow("server table") << "select count(*) from dev_tableright" << "不允许";
        QTest::newRow("schema table") << "select count(*) from sqlite_master" << "不允许";
        QTest::newRow("temporary schema table") << "select count(*) from sqlite_temp_master" << "不允许";
        QTest::newRow("row-scoped table") << "select count(*) from oa_note" << "不允许";
        QTest::newRow("row-scoped view") << "select count(*) from v_oa_note" << "不允许";
        QTest::newRow("row-scoped view in a subquery")
            << "select count(*) from aa_unit where exists (select 1 from v_oa_note where flag = 1)" << "不允许";
        // Counts 'mine' and 'shared'; 'hers' has flag 1 and another opid, so 2 of the 3 notes
        // remain.
        QTest::newRow("scoped view: own and shared rows") << "select count(*) from temp.scoped_v_oa_note" << "ok:2";
        QTest::newRow("scoped table: not another's private row")
            << "select count(*) from temp.scoped_oa_note where title = 'hers'" << "ok:0";
        QTest::newRow("pragma") << "pragma table_info(aa_unit)" << "不允许";
        QTest::newRow("pragma function") << "select count(*) from pragma_table_info('xt_staffpwd')" << "不允许";
        QTest::newRow("attach") << "attach database ':memory:' as x" << "不允许";
        QTest::newRow("schema change") << "create table t(x)" << "不允许";
        QTest::newRow("unlisted function") << "select hex(randomblob(16))" << "不允许";
        // This recursion has no end of its own. The expected text is the refusal, not the one of
        // the time budget, so it must be stopped before it runs.
        QTest::newRow("recursive query")
            << "with recursive c(x) as (select 1 union all select x + 1 from c) select count(*) from c" << "不允许";
        QTest::newRow("listed function") << "select upper(name) from aa_unit where unitid = 1" << "ok:A";
        // Work that happens inside one step, where the time budget cannot
        // stop it, is bounded by itself.
        QTest::newRow("expressions multiplied through derived tables") << multipliedExpressions(60) << "内存";
        // The pattern is % followed by 1998 letters a and a b, 2000 characters in all, against a
        // million letters a. A plain matcher would compare nearly 2000 letters at almost every
        // start position before missing the b.
        QTest::newRow("LIKE of a long pattern over a long built text")
            << QStringLiteral("select count(*) from aa_unit where %1 like '%%2b'")
                   .arg(builtText(1), QString(1998, QLatin1Char('a')))
            << "LIKE";
        QTest::newRow("text built past the longest value") << "select length(" + builtText(5) + ")"
                                                           << "MB";
        // and gives SQLite's own answers
        QTest::newRow("LIKE ignores the case of ASCII letters") << "select 'Abc' like 'a%C'"
                                                                << "ok:1";
        QTest::newRow("LIKE with an escape") << "select 'a%b' like 'a\\%b' escape '\\'"
                                             << "ok:1";
        // The escaped % stands for itself, so the x in its place does not match.
        QTest::newRow("LIKE with an escaped wildcard") << "select 'axb' like 'a\\%b' escape '\\'"
                                                       << "ok:0";
        // LIKE with a NULL operand gives NULL; ifnull turns that into a text which cannot be
        // confused with an empty result.
        QTest::newRow("LIKE with a NULL") << "select ifnull(null like 'a', 'null')"
                                          << "ok:null";
        // The 300 characters take three bytes each in UTF-8, so a limit counted in bytes would see
        // 900.
        QTest::newRow("LIKE of 300 characters")
            << QStringLiteral("select '前%1后' like '%%1%'").arg(QString(300, QChar(0x5408))) << "ok:1";
        // The match is the fourth character; counted in UTF-8 bytes it would start at 10.
        QTest::newRow("instr counts characters") << "select instr('合同甲乙', '乙')"
                                                 << "ok:4";
        // The leading zero byte must not end the search: e5 is the second byte.
        QTest::newRow("instr of blobs counts bytes") << "select instr(x'00e5', x'e5')"
                                                     << "ok:2";
        QTest::newRow("instr of an empty needle") << "select instr('abc', '')"
                                                  << "ok:1";
        QTest::newRow("instr without a match") << "select instr('abc', 'abd')"
                                               << "ok:0";
        // Eleven copies of seven rows give 7^11 = 1977326743 combinations, far more than 300 ms
        // allow.
        QTest::newRow("statement past its budget")
            << "select count(*) from aa_unit a, aa_unit b, aa_unit c, aa_unit d, aa_unit e, aa_unit f, aa_unit g, "
               "aa_unit h, aa_unit i, aa_unit j, aa_unit k"
            << "毫秒";
    }
    void statements()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        const QString got = run(sql);
        // An "ok:" expectation is compared whole, value included; a refusal only has to contain
        // the given part of the message.
        QVERIFY2(expected.startsWith(u"ok:") ? got == expected : got.contains(expected), qPrintable(got));
    }

    // A request refused for its memory leaves the connection serving the
    // next one.
    void memoryBudgetEndsWithTheRequest()
    {
        QVERIFY(run(multipliedExpressions(60)).contains(u"内存"));
        QCOMPARE(run(QStringLiteral("select count(*) from aa_unit")), QStringLiteral("ok:7"));
    }

    void serverStatementsOutsideRequests()
    {
        // the server's own reads of its tables, outside requests or marked trusted
        Statement outside(db.handle(), QStringLiteral("select count(*) from xt_staffpwd"));
        QVERIFY(outside.next());
        db.beginRequest(2);
        {
            // Lifts the refusal for the enclosing block alone; leaving the block ends it while the
            // request is still open.
            Database::Trusted trusted(db);
            Statement st(db.handle(), QStringLiteral("select pwdhash from xt_staffpwd where staffid = 1"));
            QVERIFY(st.next());
            QCOMPARE(st.text(0), QStringLiteral("secret"));
        }
        Statement after(db.handle(), QStringLiteral("select pwdhash from xt_staffpwd"));
        // The refusal already shows after preparing, without a call of next().
        QVERIFY(!after.ok());
        db.endRequest();
    }
};

QTEST_GUILESS_MAIN(TestDevserverAccess)
#include "test_devserver_access.moc"
