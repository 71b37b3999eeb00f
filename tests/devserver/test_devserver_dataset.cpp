// Result sets written straight from the statement into the data-set JSON
// and the reply: the same bytes as the table-and-encoder path, for every
// declared type and the awkward values a column can hold.
#include "devserver/database.h"
#include "devserver/dataset_builder.h"
#include "devserver/http_routes.h"
#include "devserver/server_context.h"
#include "platform/data/dataset_codec.h"
#include "platform/data/memtable.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace devserver;

// Runs each query twice, once through tableFromStatement and the DatasetCodec encoder and once
// through jsonFromStatement, and requires identical bytes, so the table path serves as the
// reference for the streamed one. Qt Test calls initTestCase first, and the rows it stores in db
// are what the later slots read. The reply checks do the same one level up, comparing
// replyWithDataset with asciiReply on an object that already holds the Base64 data set. The last
// slot covers a statement that fails after rows have begun to arrive.
class TestDevserverDataset : public QObject {
    Q_OBJECT

private:
    // Declared before db so that it is destroyed after it: the database object goes before the
    // directory holding its file is removed.
    QTemporaryDir dir;
    Database db;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QString error;
        QVERIFY2(db.open(dir.filePath(QStringLiteral("t.db")), &error), qPrintable(error));
        // SQLite gives no declared type for an expression column, so the view covers both cases:
        // by_hinted has a row in dev_coltype, while by_guessed and by_text have none.
        QVERIFY2(db.execScript(QStringLiteral(
                                   "create table dev_coltype(colname text, coltype text);"
                                   "insert into dev_coltype values ('by_hinted', 'MONEY');"
                                   "create table t(id integer primary key, n int, big bigint, flag bit, m money,"
                                   " d decimal(18,2), dd numeric, r real, day date, moment datetime, tm time,"
                                   " memo ntext, s nvarchar(20), b blob);"
                                   "create view v as select t.*, t.m * 2 as by_hinted, t.n + 1 as by_guessed,"
                                   " 'x' || t.s as by_text from t;"),
                               &error),
                 qPrintable(error));
        // every column null, then values of each awkward kind
        const char *rows[] = {
            "insert into t(id) values (1)",
            "insert into t values (2, 7, 9007199254740993, 1, 12.5, 3.14159, 2, 0.1, '2026-06-15',"
            " '2026-06-15 10:30:05', '08:15:00', '备注' || char(10) || '第二行', '合同\"引号\\斜杠', x'00ff10')",
            "insert into t values (3, '12', -1, 0, '1,200.50', '-0.005', '7', -1e300, '2026/6/1', '2026-06-15T23:59:59.123',"
            " 'noon', char(1, 9, 13) || 'ctl', '😀 beyond the BMP', x'')",
            "insert into t values (4, 'abc', '', 5, 'n/a', 1e20, null, 1.5, 'not a date', '20260615', null,"
            " cast(x'c328' as text), 'plain ascii', null)",
            "insert into t values (5, 2147483648, 0, null, -99999999.9999, 0, 0, 0, '0000-00-00', '', '',"
            " '', 'a \"q\" \\ b', x'616263')",
        };
        // SQLite column types are only affinities, so '12' is stored in n as the integer 12 while
        // 'abc' and '1,200.50' stay text in numeric columns. Other values sit just past a limit:
        // 9007199254740993 is 2^53 + 1, which a double cannot hold, and 2147483648 is one above
        // the 32-bit signed maximum.
        for (const char *sql : rows)
            QVERIFY2(db.run(QString::fromUtf8(sql), {}, &error), qPrintable(error));
        db.refreshCatalog();
    }

    void sameBytesAsTheTable_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("every type") << "select * from t order by id";
        QTest::newRow("a view with computed columns") << "select * from v order by id";
        // Descending order puts id 5 first, giving 3221225472.0; ascending order would start with
        // the null n of id 1.
        QTest::newRow("computed column typed by its first value") << "select id, n * 1.5 as x from t order by id desc";
        QTest::newRow("no rows keeps the columns") << "select * from v where id < 0";
        QTest::newRow("one row") << "select s, memo from t where id = 3";
    }
    void sameBytesAsTheTable()
    {
        QFETCH(QString, sql);
        QString error;
        MemTable table;
        Statement a(db.handle(), sql);
        QVERIFY2(tableFromStatement(db, a, table, &error), qPrintable(error));
        QByteArray streamed;
        // A second statement on the same SQL lets the streamed path start from the first row,
        // since the first statement has already been read.
        Statement b(db.handle(), sql);
        QVERIFY2(jsonFromStatement(db, b, &streamed, &error, table.recordCount()), qPrintable(error));
        QCOMPARE(streamed, DatasetCodec::encodeJson(table));

        // and the reply around it is asciiReply's, member for member
        QJsonObject rest = msgAnswer(QStringLiteral("说明"));
        rest.insert(QStringLiteral("datacount"), 5);
        rest.insert(QStringLiteral("datapage"), 1);
        QJsonObject whole = rest;
        // QJsonObject keeps its keys sorted, so datacontent lands before datacount although it is
        // inserted last; the streamed reply has to put it in the same place.
        whole.insert(QStringLiteral("datacontent"), QString::fromLatin1(datasetBase64(table)));
        QCOMPARE(replyWithDataset(streamed, rest), asciiReply(whole));
    }

    void manyRowsGrowTheBuffer()
    {
        // past the sample after which the buffer is sized from the expected rows
        QString error;
        QVERIFY(db.run(QStringLiteral("create table many(id integer primary key, s nvarchar(10), m money)"), {}, &error));
        QVERIFY(db.run(QStringLiteral("with recursive k(i) as (select 1 union all select i + 1 from k where i < 6000) "
                                      "insert into many select i, '第' || i, i / 7.0 from k"),
                       {}, &error));
        // The estimates are none, exact, 1000 rows too low and far too high; the count may affect
        // buffer sizing but must not change the output.
        for (qint64 expected : {qint64(0), qint64(6000), qint64(5000), qint64(100000)}) {
            MemTable table;
            Statement a(db.handle(), QStringLiteral("select * from many"));
            QVERIFY(tableFromStatement(db, a, table, &error));
            QByteArray streamed;
            Statement b(db.handle(), QStringLiteral("select * from many"));
            QVERIFY(jsonFromStatement(db, b, &streamed, &error, expected));
            QVERIFY2(streamed == DatasetCodec::encodeJson(table), qPrintable(QString::number(expected)));
        }
    }

    void replyWithOnlyTheDataSet()
    {
        QJsonObject whole;
        // e30= is the Base64 form of the two bytes {}, and the empty rest object leaves no
        // neighbouring members to separate with commas.
        whole.insert(QStringLiteral("datacontent"), QStringLiteral("e30="));
        QCOMPARE(replyWithDataset(QByteArrayLiteral("{}"), QJsonObject()), asciiReply(whole));
    }

    void databaseErrorMidway()
    {
        // a failing row ends the data set with the statement's error
        QString error;
        QByteArray json;
        // Row 1 gives abs(-9223372036854775807), which still fits; row 2 reaches
        // -9223372036854775808, whose absolute value overflows 64 bits, so SQLite raises an error
        // after one good row.
        Statement st(db.handle(), QStringLiteral("select id, abs(-9223372036854775806 - id) from t order by id"));
        QVERIFY(!jsonFromStatement(db, st, &json, &error));
        QVERIFY(!error.isEmpty());
        // The row read before the failure must not leak out as a partial data set.
        QVERIFY(json.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDevserverDataset)
#include "test_devserver_dataset.moc"
