// Writes by a client's condition whose truth changes while the request runs
// (a clock, a sub-select on rows that others change). The server's clock
// moves on at the n-th statement of the request, for every n: whatever the
// moment, the rows written are the rows checked, so another operator's
// contracts and the lines of another contract stay as they were. The server
// runs in this process on a fresh demonstration database and answers through
// its own method table, so a test can step in between its statements.
#include "devserver/database.h"
#include "devserver/demo_contracts.h"
#include "devserver/demo_data.h"
#include "devserver/http_routes.h"
#include "devserver/server_context.h"
#include "devserver/sessions.h"
#include "devserver/sql_functions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <sqlite3.h>

using namespace devserver;

namespace {

// These ids serve as operator ids in requests and as staff ids in the fixture SQL: the rights
// inserted in initTestCase for staff 2 are the ones kZhang's requests use.
constexpr int kAdmin = 1;
constexpr int kZhang = 2; // 张伟: sees only his own contracts

// The two moments lie on either side of the limit in kLater: 10:30:00 is one second before
// 10:30:01, so the condition is false, and 10:30:05 is four seconds past it, so it is true. Moving
// the limit or either time outside that order would leave the test with no change of truth to
// catch.
const QDateTime kEarly(QDate(2026, 6, 15), QTime(10, 30, 0));
const QDateTime kLate(QDate(2026, 6, 15), QTime(10, 30, 5));
// False until the clock moves on.
const QString kLater = QStringLiteral("convert(nvarchar,getdate(),120) >= '2026-06-15 10:30:01'");

// The statement of the request at which the clock moves on (0: never), and
// the statements run so far.
int g_moveAt = 0;
// Both counters are globals because the trace callback is registered without a context pointer.
// They have to be set again before each traced request.
int g_statements = 0;

// SQLite calls this as a statement begins to run, so the n-th statement already starts under the
// late clock. The count goes up before the comparison and is therefore at least 1, which is why a
// g_moveAt of 0 never matches.
int countStatement(unsigned, void *, void *, void *)
{
    if (++g_statements == g_moveAt)
        devsql::setFixedNow(kLate);
    return 0;
}

} // namespace

class TestDevserverWriteRace : public QObject {
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so the directory outlives the context whose database
    // file lies in it, and the shared state outlives the context built on it.
    QTemporaryDir dir;
    SharedState shared;
    std::unique_ptr<ServerContext> ctx;
    std::unique_ptr<HttpRoutes> routes;
    // Session token by operator id, filled by the logins in initTestCase. Before that a lookup
    // gives an empty string, which is what the login request itself is sent with.
    QHash<int, QString> tokens;
    // keys of the fixture rows
    qint64 approvedForeign = 0, draftForeign = 0, foreignLine = 0, ownMaster = 0, ownOtherLine = 0;

    // Sends one request as the given operator and returns the first object of the reply's "result"
    // array. The body is taken by value, so adding the account and operator leaves the caller's
    // object as it was and the same body can be sent again for every clock position. A reply
    // without that array gives an empty object, whose "msg" then reads as an empty string.
    QJsonObject call(int op, const QString &method, QJsonObject body)
    {
        body.insert(QStringLiteral("accountid"), 1);
        body.insert(QStringLiteral("opid"), op);
        const QByteArray reply = routes->reply(*ctx, method, QJsonDocument(body).toJson(QJsonDocument::Compact), tokens.value(op),
                                               QStringLiteral("127.0.0.1"));
        return QJsonDocument::fromJson(reply).object().value(QStringLiteral("result")).toArray().at(0).toObject();
    }

    // The server's own statements, outside a request.
    QString value(const QString &sql) { return ctx->db.scalar(sql).toString(); }
    qint64 insert(const QString &sql)
    {
        QString error;
        if (!ctx->db.run(sql, {}, &error))
            qWarning("%s: %s", qPrintable(sql), qPrintable(error));
        return ctx->db.lastInsertRowId();
    }

    // The owner is entered both as operator and as salesman, and the department follows from him:
    // 2 for kZhang, 1 otherwise. A contract of kAdmin thus differs from kZhang's in person and in
    // department, so neither can bring it into his scope. State 0 makes a draft and 2 an approved
    // contract.
    qint64 contract(const QString &number, int owner, int state)
    {
        return insert(QStringLiteral("insert into aa_pact (name, tablecode, amt, opid, salesmanid, departmentid, "
                                     "pass_state) values ('竞态测试', '%1', 100, %2, %2, %3, %4)")
                          .arg(number)
                          .arg(owner)
                          .arg(owner == kZhang ? 2 : 1)
                          .arg(state));
    }
    // A line names no owner of its own; whose it is follows from the contract in pactid. Quantity
    // 1 at price 10 gives the amount 10.
    qint64 line(qint64 pact)
    {
        return insert(
            QStringLiteral("insert into aa_pactgoods (pactid, goodsid, qty, price, amt) values (%1, 1, 1, 10, 10)").arg(pact));
    }

private slots:
    // The order matters: the clock is fixed before any data is loaded, the schema comes before the
    // demonstration rows, and the logins come last because they need both the staff rows and the
    // method table.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY(initPasswords());
        devsql::setFixedNow(kEarly);
        shared.options.filesDir = dir.filePath(QStringLiteral("files"));
        ctx = std::make_unique<ServerContext>(shared);
        routes = std::make_unique<HttpRoutes>();
        QString error;
        QStringList logins;
        QVERIFY2(ctx->db.open(dir.filePath(QStringLiteral("race.db")), &error), qPrintable(error));
        QVERIFY2(ctx->db.installSchema(&error), qPrintable(error));
        QVERIFY2(loadDemoData(ctx->db, &logins, &error), qPrintable(error));
        QVERIFY2(loadDemoContracts(ctx->db, kEarly.date(), &error), qPrintable(error));

        // 张伟 may delete contracts and their lines: only the scope stands in the way
        QVERIFY(ctx->db.run(QStringLiteral("insert into xt_authoritydetail (staffid, tablecode) values "
                                           "(2, '0101305'), (2, '0102105')")));
        approvedForeign = contract(QStringLiteral("RACE-1"), kAdmin, 2);
        draftForeign = contract(QStringLiteral("RACE-2"), kAdmin, 0);
        // For RACE-3 and RACE-5 just the key of the line is kept, since the requests aim at the
        // line and not at its contract.
        foreignLine = line(contract(QStringLiteral("RACE-3"), kAdmin, 0));
        ownMaster = contract(QStringLiteral("RACE-4"), kZhang, 0);
        ownOtherLine = line(contract(QStringLiteral("RACE-5"), kZhang, 0));
        QVERIFY(approvedForeign > 0 && draftForeign > 0 && foreignLine > 0 && ownMaster > 0 && ownOtherLine > 0);

        // Splits a login text into name and password. The password ends at a blank or at a
        // full-width bracket, so "admin / pw（note）" gives "admin" and "pw"; it may also be empty.
        static const QRegularExpression login(QStringLiteral("^(\\S+) / ([^\\s（]*)"));
        for (const QString &l : logins) {
            const auto m = login.match(l);
            // Demonstration logins other than these two get 0 and are skipped, so no session is
            // opened for them.
            const int op = m.captured(1) == u"admin" ? kAdmin : (m.captured(1) == u"张伟" ? kZhang : 0);
            if (!m.hasMatch() || op == 0)
                continue;
            QJsonObject r{{QStringLiteral("loginflag"), QStringLiteral("0")},
                          {QStringLiteral("loginguid"), QStringLiteral("guid-%1").arg(op)},
                          {QStringLiteral("loginstatus"), 1},
                          {QStringLiteral("oldopid"), op},
                          {QStringLiteral("newopid"), op},
                          {QStringLiteral("pwd"), m.captured(2)},
                          {QStringLiteral("loginclt"), QStringLiteral("127.0.0.1")},
                          {QStringLiteral("loginmachine"), QStringLiteral("test")}};
            const QJsonObject a = call(op, QStringLiteral("XT_LoginUser"), r);
            tokens.insert(op, a.value(QStringLiteral("sessiontoken")).toString());
        }
        QVERIFY2(!tokens.value(kAdmin).isEmpty() && !tokens.value(kZhang).isEmpty(), qPrintable(logins.join(u'\n')));
    }

    void cleanupTestCase()
    {
        // The fixed clock belongs to the whole process and not to this object, so it is reset
        // here. The context goes before the temporary directory is removed, because it holds the
        // database file open.
        devsql::setFixedNow(QDateTime());
        routes.reset();
        ctx.reset();
    }

    void writeReachesOnlyCheckedRows_data()
    {
        // The text in "write" picks the branch that builds the request. In the first three rows
        // the contract belongs to kAdmin and the data scope must refuse. In the last one both
        // contracts are kZhang's own, so the scope lets him through and the check that a line
        // belongs to the saved contract has to stop it.
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("refusal"); // the answer once the condition holds from the start
        QTest::newRow("remark of another's approved contract") << "update"
                                                               << "数据范围";
        QTest::newRow("line of another's draft") << "delete line"
                                                 << "数据范围";
        QTest::newRow("another's draft") << "delete contract"
                                         << "数据范围";
        QTest::newRow("line of his other contract in a contract save") << "save"
                                                                       << "明细行不属于当前单据";
    }
    void writeReachesOnlyCheckedRows()
    {
        QFETCH(QString, write);
        QFETCH(QString, refusal);
        QString method;
        QJsonObject body;
        QString state; // what must stay as it is
        if (write == u"update") {
            method = QStringLiteral("AA_Update1");
            body = {{QStringLiteral("tbname"), QStringLiteral("aa_pact")},
                    {QStringLiteral("fldcontent"), QStringLiteral("remark='改'")},
                    {QStringLiteral("condition"), QStringLiteral("pactid=%1 and %2").arg(approvedForeign).arg(kLater)}};
            // Without ifnull a null remark and an empty one would both read as an empty string,
            // and a write that turned one into the other would go unnoticed.
            state = QStringLiteral("select ifnull(remark, '-') from aa_pact where pactid = %1").arg(approvedForeign);
        } else if (write == u"delete line") {
            method = QStringLiteral("AA_Delete1");
            body = {{QStringLiteral("tbname"), QStringLiteral("aa_pactgoods")},
                    {QStringLiteral("condition"), QStringLiteral("pactgoodsid=%1 and %2").arg(foreignLine).arg(kLater)}};
            // The count is 1 while the line exists and 0 once it is deleted, so comparing it with
            // the value from before the request shows a deletion.
            state = QStringLiteral("select count(*) from aa_pactgoods where pactgoodsid = %1").arg(foreignLine);
        } else if (write == u"delete contract") {
            method = QStringLiteral("AA_Delete1");
            body = {{QStringLiteral("tbname"), QStringLiteral("aa_pact")},
                    {QStringLiteral("condition"), QStringLiteral("pactid=%1 and %2").arg(draftForeign).arg(kLater)}};
            state = QStringLiteral("select count(*) from aa_pact where pactid = %1").arg(draftForeign);
        } else {
            // his contract saved with a line of his other contract among its deleted lines
            const QString master = QStringLiteral("pactid=%1").arg(ownMaster);
            // The conditions on the contract itself are fixed; just the deleted line's condition
            // depends on the clock. The new remark on his own contract is a permitted change, so
            // it may be stored and is not compared: the watched state is the line of the other
            // contract.
            method = QStringLiteral("AA_EditMulit");
            body = {
                {QStringLiteral("updateflag"), QStringLiteral("2")},
                {QStringLiteral("tbcnt"), 1},
                {QStringLiteral("tbname"), QStringLiteral("aa_pact")},
                {QStringLiteral("tbid"), QStringLiteral("pactid")},
                {QStringLiteral("fldcontent"), QStringLiteral("remark='改'")},
                {QStringLiteral("condition"), master},
                {QStringLiteral("checkid"), master},
                {QStringLiteral("checkfld"), QString()},
                {QStringLiteral("m_tbid"), ownMaster},
                {QStringLiteral("detailtbname0"), QStringLiteral("aa_pactgoods")},
                {QStringLiteral("insertcnt0"), 0},
                {QStringLiteral("editcnt0"), 0},
                {QStringLiteral("delcnt0"), 1},
                {QStringLiteral("deldata0"), QJsonArray{QStringLiteral("pactgoodsid=%1 and %2").arg(ownOtherLine).arg(kLater)}}};
            state = QStringLiteral("select count(*) from aa_pactgoods where pactgoodsid = %1").arg(ownOtherLine);
        }
        const QString before = value(state);
        int statements = 0;
        // The pass with 0 leaves the clock alone and counts the statements; the following passes
        // move it at statement 1, 2 and so on up to that count. With 12 statements the request
        // runs 13 times.
        for (int at = 0; at == 0 || at <= statements; ++at) {
            devsql::setFixedNow(kEarly);
            g_moveAt = at;
            g_statements = 0;
            // Tracing covers just the request. The reads through value() would otherwise be
            // counted too and shift the positions.
            sqlite3_trace_v2(ctx->db.handle(), SQLITE_TRACE_STMT, countStatement, nullptr);
            const QString msg = call(kZhang, method, body).value(QStringLiteral("msg")).toString();
            sqlite3_trace_v2(ctx->db.handle(), 0, nullptr, nullptr);
            devsql::setFixedNow(kEarly);
            if (at == 0)
                statements = g_statements;
            // Compared after every pass, not once at the end, so the message can name the
            // statement at which a row was changed.
            QVERIFY2(value(state) == before,
                     qPrintable(QStringLiteral("the clock moved on at statement %1 of %2: %3").arg(at).arg(statements).arg(msg)));
        }
        // A request turned away at the door would run few statements and pass the loop without
        // testing anything; this makes sure there were moments to step into.
        QVERIFY(statements > 5);
        // the condition names that row: once it holds, the request is refused
        devsql::setFixedNow(kLate);
        const QString msg = call(kZhang, method, body).value(QStringLiteral("msg")).toString();
        devsql::setFixedNow(kEarly);
        // This also proves the loop meaningful: under the late clock the condition does find the
        // forbidden row, so the unchanged rows above were not due to a condition that matches
        // nothing.
        QVERIFY2(msg.contains(refusal), qPrintable(msg));
        QCOMPARE(value(state), before);
    }

    // No client chooses a contract's QR key, on any road into the table; a
    // cleared key is replaced by a new random one.
    void qrKeyMadeByTheServer()
    {
        // An insert that brings its own key fails as a whole, while the update further down
        // succeeds and leaves the stored key in place. The two roads are tested separately because
        // they answer differently.
        QVERIFY(!ctx->db.run(QStringLiteral("insert into aa_pact (name, tablecode, qrtoken) values ('键', 'QR-1', 'bbbb')")));
        const qint64 pact = insert(QStringLiteral("insert into aa_pact (name, tablecode) values ('键', 'QR-2')"));
        const QString where = QStringLiteral(" where pactid = %1").arg(pact);
        const QString read = QStringLiteral("select qrtoken from aa_pact") + where;
        const QString key = value(read);
        static const QRegularExpression random(QStringLiteral("^[0-9a-f]{32}$"));
        QVERIFY2(random.match(key).hasMatch(), qPrintable(key));
        QVERIFY(ctx->db.run(QStringLiteral("update aa_pact set qrtoken = 'cccc'") + where));
        QCOMPARE(value(read), key);
        // Null is the one value that has an effect: it does not stay in the column but leads to a
        // new key of the same form, 32 lower-case hexadecimal digits.
        QVERIFY(ctx->db.run(QStringLiteral("update aa_pact set qrtoken = null") + where));
        const QString renewed = value(read);
        QVERIFY2(random.match(renewed).hasMatch(), qPrintable(renewed));
        QVERIFY(renewed != key);
    }
};

QTEST_GUILESS_MAIN(TestDevserverWriteRace)
#include "test_devserver_write_race.moc"
