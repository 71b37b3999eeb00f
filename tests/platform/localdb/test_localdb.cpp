// Local database files: keys, parameters, typed loading, the seed scripts.
#include "platform/data/memtable.h"
#include "platform/localdb/localdb.h"
#include "tests/support/test_paths.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString seedFile(const QString &name)
{
    return SeedFolder() + u'/' + name;
}

// A file that cannot be opened gives an empty string and no other sign. seedScripts() checks for
// that before it builds anything.
QString readSeed(const QString &name)
{
    QFile f(seedFile(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// The LocalDb lives only for this call, so a test that reads the file afterwards opens it anew and
// sees what was really stored. The script does not run if the open fails.
bool makeDb(const QString &path, const QString &password, const QString &sql)
{
    LocalDb db;
    return db.open(path, password, LocalDb::OpenMode::Create) && db.execScript(sql);
}

} // namespace

class TestLocalDb : public QObject {
    Q_OBJECT
private slots:
    void keys_data();
    void keys();
    void missingFileIsNotCreated();
    void boundValuesRoundTrip();
    void statementErrors_data();
    void statementErrors();
    void queryIntoTypedTable();
    void seedScripts();
    void defaultStyleSortsFirst();

private:
    // One folder serves all tests and data rows of a run, so a file name used twice meets the
    // earlier file. It is removed together with the test object.
    QTemporaryDir m_dir;
};

void TestLocalDb::keys_data()
{
    QTest::addColumn<QString>("madeWith");
    QTest::addColumn<QString>("openedWith");
    QTest::addColumn<bool>("opens");
    QTest::newRow("no key both times") << "" << "" << true;
    // The key has a character outside ASCII, so creating and reopening must turn the text into the
    // same key.
    QTest::newRow("same key") << "s3cret-键" << "s3cret-键" << true;
    QTest::newRow("keyed file without key") << "s3cret" << "" << false;
    // The wrong key is the right one plus a character, which would also expose a key that is cut
    // short.
    QTest::newRow("keyed file with wrong key") << "s3cret" << "s3cret2" << false;
    // A key given for a plain file is refused, not ignored.
    QTest::newRow("plain file with a key") << "" << "s3cret" << false;
}

void TestLocalDb::keys()
{
    QFETCH(QString, madeWith);
    QFETCH(QString, openedWith);
    QFETCH(bool, opens);
    // The row tag gives each data row a file of its own, so CREATE TABLE t never meets a table
    // left by another row.
    const QString path = m_dir.filePath(QStringLiteral("keys_%1.mdb").arg(QTest::currentDataTag()));
    QVERIFY(makeDb(path, madeWith, QStringLiteral("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (7);")));

    LocalDb db;
    QCOMPARE(db.open(path, openedWith), opens);
    if (opens) {
        const auto rows = db.query(QStringLiteral("SELECT a FROM t"));
        QVERIFY(rows);
        QCOMPARE(rows->rows.value(0).value(0).toInt(), 7);
    } else {
        // Returning false is not enough: the object must also stay closed and hold a message.
        QVERIFY(!db.isOpen());
        QVERIFY(!db.lastError().isEmpty());
    }
    if (!madeWith.isEmpty()) {
        // the key really encrypts the file: no plain header, no plain table name
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray raw = f.readAll();
        QVERIFY(!raw.startsWith("SQLite format 3"));
        // SQLite keeps the schema as the text of its CREATE statements, so an unencrypted file
        // would contain these words.
        QVERIFY(!raw.contains("CREATE TABLE"));
    }
}

void TestLocalDb::missingFileIsNotCreated()
{
    const QString path = m_dir.filePath(QStringLiteral("absent.mdb"));
    LocalDb db;
    // No mode is given, so the file has to exist already. SQLite's own default is to create a
    // missing file, which would turn a mistyped path into an empty database.
    QVERIFY(!db.open(path, QString()));
    QVERIFY(!QFile::exists(path));
    QVERIFY(db.lastError().contains(path));
}

void TestLocalDb::boundValuesRoundTrip()
{
    const QString path = m_dir.filePath(QStringLiteral("values.mdb"));
    LocalDb db;
    QVERIFY(db.open(path, QStringLiteral("k"), LocalDb::OpenMode::Create));
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE v (id INTEGER PRIMARY KEY AUTOINCREMENT, t TEXT, n INTEGER, "
                                   "f REAL, b BOOLEAN, d DATETIME, day DATE, raw BLOB)")));
    // Pasted into the SQL, the quote would end the literal and the rest would run as a statement.
    // Bound as a parameter it stays plain data.
    const QString text = QStringLiteral("O'Brien; DROP TABLE v; -- 合同");
    // The length is needed because the first byte is zero: without it the array would end there
    // and be empty.
    const QByteArray blob("\x00\x01\xff", 3);
    // The integer is 1099511627776, which does not fit in 32 bits, so a narrowing anywhere on the
    // way would show.
    QVERIFY(db.exec(QStringLiteral("INSERT INTO v (t, n, f, b, d, day, raw) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    {text, qlonglong(1) << 40, 2.5, true, QDateTime(QDate(2023, 11, 14), QTime(9, 30, 0)),
                     QDate(2023, 1, 2), blob}));
    QCOMPARE(db.lastInsertId(), 1);
    QVERIFY(db.exec(QStringLiteral("INSERT INTO v (t, b) VALUES (?, ?)"), {QVariant(), false}));
    // changes() covers the last statement alone: the table now has two rows, yet the answer is 1.
    QCOMPARE(db.changes(), 1);

    const auto rows = db.query(QStringLiteral("SELECT t, n, f, b, d, day, raw FROM v ORDER BY id"));
    QVERIFY(rows);
    QCOMPARE(rows->rows.size(), 2);
    const QVariantList &r = rows->rows[0];
    QCOMPARE(r[0].toString(), text);
    QCOMPARE(r[1].toLongLong(), qlonglong(1) << 40);
    QCOMPARE(r[2].toDouble(), 2.5);
    QCOMPARE(r[3].toLongLong(), -1);     // a true flag is stored as -1
    // Dates come back as text, with a space before the time instead of the ISO letter T, and a
    // plain date has no time part.
    QCOMPARE(r[4].toString(), QStringLiteral("2023-11-14 09:30:00"));
    QCOMPARE(r[5].toString(), QStringLiteral("2023-01-02"));
    QCOMPARE(r[6].toByteArray(), blob);
    // The empty QVariant bound above must arrive as NULL, not as an empty string.
    QVERIFY(rows->rows[1][0].isNull());
    QCOMPARE(rows->rows[1][3].toLongLong(), 0);
    QCOMPARE(rows->value(0, QStringLiteral("T")).toString(), text);   // names case-insensitive

    // the table survived the text that looked like a statement
    QVERIFY(db.query(QStringLiteral("SELECT count(*) FROM v")));
}

void TestLocalDb::statementErrors_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("params");
    // SQLite compiles one statement at a time and hands back the rest of the text. The call must
    // fail before the first DELETE runs, not after it.
    QTest::newRow("two statements") << "DELETE FROM e; DELETE FROM f" << QVariantList{};
    // SQLite reads an unbound parameter as NULL, and column b allows NULL, so without a count
    // check this would quietly insert (1, NULL).
    QTest::newRow("too few parameters") << "INSERT INTO e VALUES (?, ?)" << QVariantList{1};
    QTest::newRow("too many parameters") << "INSERT INTO e VALUES (?, ?)" << QVariantList{1, 2, 3};
    QTest::newRow("syntax") << "INSRT INTO e VALUES (1, 2)" << QVariantList{};
    // This one compiles and fails only when it runs, because column a is NOT NULL.
    QTest::newRow("constraint") << "INSERT INTO e VALUES (NULL, 1)" << QVariantList{};
}

void TestLocalDb::statementErrors()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, params);
    const QString path = m_dir.filePath(QStringLiteral("errors.mdb"));
    LocalDb db;
    QVERIFY(db.open(path, QString(), LocalDb::OpenMode::Create));
    // The data rows share errors.mdb, so the script must also work on a file that already has the
    // tables. Emptying and refilling them puts one row in each, whatever the previous data row
    // did.
    QVERIFY(db.execScript(QStringLiteral("CREATE TABLE IF NOT EXISTS e (a INTEGER NOT NULL, b INTEGER);"
                                         "CREATE TABLE IF NOT EXISTS f (a INTEGER);"
                                         "DELETE FROM e; INSERT INTO e VALUES (1, 1);"
                                         "DELETE FROM f; INSERT INTO f VALUES (1);")));
    QVERIFY(!db.exec(sql, params));
    QVERIFY(!db.lastError().isEmpty());
    // nothing of a refused statement ran
    QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM e"))->rows[0][0].toInt(), 1);
    // Only the "two statements" row mentions f; a count of 0 here would mean its second half had
    // run.
    QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM f"))->rows[0][0].toInt(), 1);
}

void TestLocalDb::queryIntoTypedTable()
{
    const QString path = m_dir.filePath(QStringLiteral("typed.mdb"));
    LocalDb db;
    QVERIFY(db.open(path, QString(), LocalDb::OpenMode::Create));
    QVERIFY(db.execScript(QStringLiteral(
        "CREATE TABLE p (RecID INTEGER PRIMARY KEY, stylename TEXT(50), defaultstyle BOOLEAN, "
        "postdatetime DATETIME, remark TEXT);"
        "INSERT INTO p VALUES (1, '合同列表', -1, '2023-11-14 09:30:00', NULL);"
        "INSERT INTO p VALUES (2, '产品标签', 0, NULL, 'x');")));
    MemTable t;
    QVERIFY(db.queryInto(t, QStringLiteral("SELECT RecID, stylename, defaultstyle, postdatetime, remark, "
                                           "RecID * 2 AS n FROM p ORDER BY RecID")));
    QCOMPARE(t.recordCount(), 2);
    // Loading leaves the cursor on the first record, number 0, so the field() checks below read
    // that one until next() is called.
    QCOMPARE(t.recNo(), 0);
    // SQLite does not tie a column to one value type, so the expected types follow the
    // declarations: TEXT(50) gives a WideString of size 50, and DATETIME gives a DateTime although
    // the stored value is text.
    QCOMPARE(t.column(0).type, FieldType::Int32);
    QCOMPARE(t.column(1).type, FieldType::WideString);
    QCOMPARE(t.column(1).size, 50);
    QCOMPARE(t.column(2).type, FieldType::Boolean);
    QCOMPARE(t.column(3).type, FieldType::DateTime);
    QCOMPARE(t.column(5).type, FieldType::Int64);   // an expression: typed by its value
    // Loaded rows must not count as edits, or a freshly read table would seem to have changes to
    // save.
    QCOMPARE(t.rowState(0), RowState::Unchanged);
    QVERIFY(!t.hasChanges());

    QCOMPARE(t.field(u"stylename").asString(), QStringLiteral("合同列表"));
    QVERIFY(t.field(u"defaultstyle").asBoolean());
    QCOMPARE(t.field(u"postdatetime").asDateTime(), QDateTime(QDate(2023, 11, 14), QTime(9, 30, 0)));
    QVERIFY(t.field(u"remark").isNull());
    t.next();
    QVERIFY(!t.field(u"defaultstyle").asBoolean());
    QVERIFY(t.field(u"postdatetime").isNull());

    // The table still holds two records here. A failed query has to close it, so that old rows
    // cannot pass for the new result.
    QVERIFY(!db.queryInto(t, QStringLiteral("SELECT nothing FROM nowhere")));
    QVERIFY(!t.isOpen());
}

void TestLocalDb::seedScripts()
{
    // Tested first so that a missing seed folder is reported with a hint about the paths, not as a
    // database that could not be made.
    QVERIFY2(!readSeed(QStringLiteral("cltconcfg.sql")).isEmpty(), qPrintable(QStringLiteral("seed scripts not found: ") + MissingTestPathsHint()));
    const QString con = m_dir.filePath(QStringLiteral("cltconcfg.mdb"));
    const QString grid = m_dir.filePath(QStringLiteral("cltgridcfg.mdb"));
    const QString print = m_dir.filePath(QStringLiteral("cltprintcfg.mdb"));
    QVERIFY(makeDb(con, QStringLiteral("pw"), readSeed(QStringLiteral("cltconcfg.sql"))));
    QVERIFY(makeDb(grid, QStringLiteral("pw"), readSeed(QStringLiteral("cltgridcfg.sql"))));
    QVERIFY(makeDb(print, QStringLiteral("pw"), readSeed(QStringLiteral("cltprintcfg.sql"))));

    LocalDb db;
    QVERIFY(db.open(con, QStringLiteral("pw")));
    const auto srv = db.query(QStringLiteral("SELECT srvflag, srvname, srvport, srvpwd FROM srvcfg"));
    QVERIFY(srv);
    QCOMPARE(srv->rows.size(), 1);
    QCOMPARE(srv->rows[0], (QVariantList{0, QStringLiteral("127.0.0.1"), 6071, QString()}));

    // The same object moves on to the next file without an explicit close, so open() must replace
    // the current database.
    QVERIFY(db.open(grid, QStringLiteral("pw")));
    const QStringList gridColumns = {
        "recid", "gridname", "s_truecolname", "s_bycolname", "d_colcaption", "m_colcaption", "m_colwidth",
        "m_colno", "m_showflag", "m_colfixleft", "m_colfixright", "d_colproperties", "d_readonly",
        "d_decimalplaces", "d_coldisplayformat", "d_popupcontrolflag", "d_footer", "d_totalfooterkind",
        "d_totalfooterposition", "d_groupfooter", "d_groupfooterkind", "d_groupfooterposition",
        "b_colcaption", "e_colcaption"};
    // SELECT * follows the table's own column order, and the list comparison is case-sensitive, so
    // adding, moving or respelling a column in the seed script fails here.
    QCOMPARE(db.query(QStringLiteral("SELECT * FROM s_gridcfg"))->columns, gridColumns);

    QVERIFY(db.open(print, QStringLiteral("pw")));
    const QStringList printColumns = {"RecID", "stylename", "DefaultName", "MydefineName", "PrintFile", "curno",
                                      "flag1", "flag2", "qty", "defaultstyle", "remark", "postdatetime",
                                      "postop", "postaccountid"};
    QCOMPARE(db.query(QStringLiteral("SELECT * FROM printcfg"))->columns, printColumns);
}

void TestLocalDb::defaultStyleSortsFirst()
{
    // The print menus read "order by defaultstyle,curno asc" and expect the
    // default style on top, as the stored files have always had it.
    const QString path = m_dir.filePath(QStringLiteral("order.mdb"));
    QVERIFY(makeDb(path, QString(), readSeed(QStringLiteral("cltprintcfg.sql"))));
    LocalDb db;
    QVERIFY(db.open(path, QString()));
    const QString ins = QStringLiteral("INSERT INTO printcfg (stylename, curno, flag1, flag2, defaultstyle) "
                                       "VALUES (?, ?, 0, 1, ?)");
    // The default style goes in second and has the middle curno, so neither insertion order nor
    // curno could bring it to the top by chance.
    QVERIFY(db.exec(ins, {QStringLiteral("一"), 1, false}));
    QVERIFY(db.exec(ins, {QStringLiteral("二"), 2, true}));
    QVERIFY(db.exec(ins, {QStringLiteral("三"), 3, false}));
    const auto rows = db.query(QStringLiteral("select RecID,stylename,flag2 from printcfg where flag1=0 and "
                                              "(flag2=1 or flag2=2 or flag2=3) order by defaultstyle,curno asc"));
    QVERIFY(rows);
    // Three rows also means that the seed script adds none that match this filter.
    QCOMPARE(rows->rows.size(), 3);
    // True is stored as -1 and false as 0, so ascending order gives (-1, 2), (0, 1), (0, 3). If
    // true were stored as 1, the default style would come last.
    QCOMPARE(rows->rows[0][1].toString(), QStringLiteral("二"));
    QCOMPARE(rows->rows[1][1].toString(), QStringLiteral("一"));
}

QTEST_GUILESS_MAIN(TestLocalDb)
#include "test_localdb.moc"
#include "tests/support/test_paths.h"
