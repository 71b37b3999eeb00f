// The register's commands end to end against the stand-in server: submit,
// approve and withdraw contracts, a batch update and a delete, with the
// server's refusals and the client's own approval lock in the failure lists.
#include "platform/widgets/date_box.h"
#include "contracts/pact_batch_query.h"
#include "contracts/pact_pass.h"
#include "core/account_settings.h"
#include "core/bill_info_dialog.h"
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/message_capture.h"
#include "core/server_request.h"
#include "listtools/batch_value_picker.h"
#include "pact_fixture.h"
#include "platform/net/http_client.h"
#include "platform/net/json_request.h"
#include "platform/net/server_reply.h"
#include "tests/support/devserver_session.h"
#include "tests/support/devserver_process.h"
#include "tests/support/screenshot.h"
#include "tests/support/session_snapshot.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

bool waitWindow(TFrm_AA_PactList &w, int ms = 30000)
{
    return waitIdle(w, ms);
}

// The failure list the next walk shows: its text, closed at once.
struct FailureList {
    // Filled by the modal hook just before the dialog closes. Read it only after *seen has become
    // true.
    QString text;
    // Shared with the modal hook. Callers poll it with QTRY_VERIFY before they read text.
    std::shared_ptr<bool> seen;
    // Arms the hook at construction, so the object must exist before the action that raises the
    // dialog. The hook captures this, so the object must also stay alive, and not be moved or
    // copied, until the dialog has been handled. That is why each use sits in its own block and
    // waits on *seen before the block ends.
    explicit FailureList(const QString &shot = {})
    {
        seen = onNextModal<TFrm_Clt_ShowBillInfo>([this, shot](TFrm_Clt_ShowBillInfo *d) {
            text = d->Memo1->toPlainText();
            if (!shot.isEmpty())
                SaveScreenshot(d, shot);
            d->close();
        });
    }
};

} // namespace

// One long scenario in a single slot: each step starts from the contract states the previous one
// left on the server, so the steps can't be reordered or run alone. For example, C is submitted
// and withdrawn before it can be deleted, while A and B stay approved and are kept.
class TestPactCommandsDevserver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void approveUpdateDelete();

private:
    int insertContract(const QString &number);
    int passStateOf(TFrm_AA_PactList &w, int key);
    void tick(TFrm_AA_PactList &w, const QList<int> &keys);
    void confirmPass(const QString &shot = {});

    DevserverProcess m_server;
    HttpClient m_client;
    std::unique_ptr<SessionSnapshot> m_saved;
    int m_passFlag = 0;
};

void TestPactCommandsDevserver::initTestCase()
{
    QVERIFY2(m_server.start(QStringLiteral(DEVSERVER_BIN)), qPrintable(m_server.output()));
    // Taken before the session fields below are overwritten, so that cleanup has the earlier
    // values to go back to.
    m_saved = std::make_unique<SessionSnapshot>();
    m_passFlag = CfgPactPassFlag;
    // The port comes from the running process, so the server has to be started first.
    EditSession().SrvUrl = QStringLiteral("http://127.0.0.1:%1/LXSSrv/7.1/TServerMethods1/").arg(m_server.port());
    EditSession().AppPath = QStringLiteral(STAGE_DIR);
    EditSession().OpRightName = QStringLiteral("系统管理员权限");
    DevserverSessions sessions;
    QVERIFY(sessions.signIn(m_client, m_server, 1, QStringLiteral("admin")));
    sessions.as(1);
    CfgPactPassFlag = 1;
}

void TestPactCommandsDevserver::cleanupTestCase()
{
    // This flag is saved and put back by hand, next to the session snapshot.
    CfgPactPassFlag = m_passFlag;
    m_saved.reset();
}

// Returns the new pactid, or 0 when the server answers with an error text. The number goes into
// tablecode, the field the later query for 'E2E-%' matches on.
int TestPactCommandsDevserver::insertContract(const QString &number)
{
    MemTable reload;
    int id = 0;
    const QString msg = SrvInsert1(0, reload, m_client, QStringLiteral("aa_pact"),
                                   QStringLiteral("name,tablecode,amt,balancetype,billstate,opid,salesmanid,departmentid"),
                                   QStringLiteral("'端到端','%1',100,0,1,1,1,1").arg(number), QString(), QString(),
                                   QStringLiteral("pactid"), 0, 0, 0, QStringLiteral("aa_pact"), &id);
    return msg.isEmpty() ? id : 0;
}

// Gives -1 when the contract is not in the grid or the column is missing, which can't be confused
// with the states 0, 1 and 2 checked below. The grid's row index is used directly on the table, so
// both must keep the same row order.
int TestPactCommandsDevserver::passStateOf(TFrm_AA_PactList &w, int key)
{
    const int row = w.masterGrid()->rowOfKey(key);
    const int col = w.masterTable().findColumn(u"pass_state");
    return row < 0 || col < 0 ? -1 : int(w.masterTable().intValue(row, col));
}

void TestPactCommandsDevserver::tick(TFrm_AA_PactList &w, const QList<int> &keys)
{
    // Clears ticks left from the step before; otherwise C, ticked for the submit, would also go
    // into the approve of A and B.
    w.masterGrid()->setAllChecked(false);
    for (int key : keys)
        w.masterGrid()->setRowChecked(w.masterGrid()->rowOfKey(key), true);
}

// Only arms a handler and returns, so call it before PactPassAction opens the dialog.
void TestPactCommandsDevserver::confirmPass(const QString &shot)
{
    onNextModal<TFrm_AA_PactPass1>([shot](TFrm_AA_PactPass1 *d) {
        // The confirm button is clicked only once the dialog has finished loading.
        QTRY_VERIFY(!d->isLoading());
        if (!shot.isEmpty())
            SaveScreenshot(d, shot);
        d->BitBtn2()->click();
    });
}

void TestPactCommandsDevserver::approveUpdateDelete()
{
    ScopedMessageCapture messages(true);
    QList<int> keys;
    for (const char *n : {"E2E-A", "E2E-B", "E2E-C", "E2E-D", "E2E-E"}) {
        keys << insertContract(QString::fromLatin1(n));
        QVERIFY(keys.last() > 0);
    }
    const int a = keys[0], b = keys[1], c = keys[2], d = keys[3], e = keys[4];
    MemTable reload;
    // Gives D a charge row of 10. This is what makes the server refuse to delete D in the last
    // step.
    QCOMPARE(SrvInsert1(0, reload, m_client, QStringLiteral("aa_pactcharge"), QStringLiteral("billdate,billtype,amt,pactid"),
                        QStringLiteral("'2026-06-15',0,10,%1").arg(d), QString(), QString(), QStringLiteral("pactchargeid"),
                        0, 0, 0, QStringLiteral("aa_pactcharge")),
             QString());

    TFrm_AA_PactList w;
    w.resize(1366, 768);
    w.show();
    QVERIFY(waitWindow(w));
    // a scan finds one number exactly; a wildcard is only a character
    w.scanField()->setText(QStringLiteral("E2E-C"));
    w.RunScanQuery();
    QVERIFY(waitWindow(w));
    QCOMPARE(w.masterTable().recordCount(), 1);
    QVERIFY(w.masterGrid()->rowOfKey(c) >= 0);
    // A scan that finds something empties the field for the next one; the failed scan below leaves
    // its text standing.
    QCOMPARE(w.scanField()->text(), QString());
    w.scanField()->setText(QStringLiteral("SW2026A0001")); // a product serial number
    w.RunScanQuery();
    QVERIFY(waitWindow(w));
    QCOMPARE(w.masterTable().recordCount(), 1);
    w.scanField()->setText(QStringLiteral("E2E-%"));
    w.RunScanQuery();
    QVERIFY(waitWindow(w));
    // Five numbers begin with E2E-, so a pattern match would have returned 5 rows here.
    QCOMPARE(w.masterTable().recordCount(), 0);
    QCOMPARE(w.scanField()->text(), QStringLiteral("E2E-%"));

    // the five contracts by their numbers
    onNextModal<TFrm_Clt_BatchQuery1>([](TFrm_Clt_BatchQuery1 *q) {
        q->Memo1()->setPlainText(QStringLiteral("E2E-A\nE2E-B\nE2E-C\nE2E-D\nE2E-E"));
        SaveScreenshot(q, QStringLiteral("pact_batch_query.png"));
        q->BitBtn4()->click();
    });
    w.N72Click();
    QVERIFY(waitWindow(w));
    // The later steps tick rows by key, so all five contracts must be in the list from here on.
    QCOMPARE(w.masterTable().recordCount(), 5);

    // submit three, approve two: each row shows the state the server stored
    tick(w, {a, b, c});
    confirmPass(QStringLiteral("pact_pass_submit.png"));
    w.PactPassAction(PassSubmit);
    QVERIFY(waitWindow(w));
    // Submitting moves a contract from 0 to 1, approving moves it on to 2, and D, never ticked,
    // stays at 0.
    for (int k : {a, b, c})
        QCOMPARE(passStateOf(w, k), 1);
    QCOMPARE(passStateOf(w, d), 0);
    tick(w, {a, b});
    confirmPass(QStringLiteral("pact_pass_approve.png"));
    w.PactPassAction(PassApprove);
    QVERIFY(waitWindow(w));
    QCOMPARE(passStateOf(w, a), 2);
    QCOMPARE(passStateOf(w, b), 2);

    // withdraw three: the approved two are refused by the server
    tick(w, {a, b, c});
    {
        FailureList failures;
        w.PactPassAction(PassWithdraw);
        QTRY_VERIFY(*failures.seen);
        QVERIFY(waitWindow(w));
        // Failures are listed from the highest number down, and the comparison is exact. C, number
        // 3, is absent because its withdrawal succeeded.
        QCOMPARE(failures.text, QStringLiteral("序号：2：当前状态不允许此操作\n序号：1：当前状态不允许此操作"));
    }
    // C goes from 1 back to 0, which leaves it free to be deleted at the end.
    QCOMPARE(passStateOf(w, c), 0);
    QCOMPARE(passStateOf(w, a), 2);

    // a batch update while another session deleted E: E is refused
    QCOMPARE(SrvDelete1(m_client, QStringLiteral("aa_pact"), QStringLiteral("pactid=%1").arg(e)), QString());
    // E was deleted directly on the server, so the window still holds its row and can tick it.
    tick(w, keys);
    {
        onNextModal<TFrm_AA_PatchEdit1>([](TFrm_AA_PatchEdit1 *p) {
            p->DateTimePicker1()->setDate(QDate(2026, 5, 20));
            p->BitBtn2()->click();
        });
        // Two dialogs appear in turn, the date entry and then the failure list, so both hooks are
        // armed before the update starts.
        FailureList failures(QStringLiteral("pact_batch_update_failures.png"));
        w.BatchUpdateColumn(100, QStringLiteral("signdate"));
        QTRY_VERIFY(*failures.seen);
        QVERIFY(waitWindow(w));
        QCOMPARE(failures.text, QStringLiteral("序号：5：要修改的记录不存在，可能已被删除！"));
    }
    MemTable check;
    // Reads the dates from the server instead of the window. Four rows remain of five, and the
    // approved A and B are among those changed, so approval does not block this update.
    QVERIFY(SrvGetPackData(check, m_client, 0, QStringLiteral("aa_pact a"), QStringLiteral("pactid,signdate"),
                           QStringLiteral("pactid asc"), 1, QStringLiteral("a.tablecode like 'E2E-%'")));
    QCOMPARE(check.recordCount(), 4);
    for (int r = 0; r < check.recordCount(); ++r)
        QVERIFY2(check.text(r, 1).startsWith(QStringLiteral("2026-05-20")), qPrintable(check.text(r, 1)));

    // delete A to D: the approved ones are kept by the client, D by the server
    tick(w, {a, b, c, d});
    {
        FailureList failures(QStringLiteral("pact_delete_failures.png"));
        w.SpBtDeleteClick();
        QTRY_VERIFY(*failures.seen);
        QVERIFY(waitWindow(w));
        // Numbers 4, 2 and 1 are D, B and A; C is missing because it was deleted.
        QCOMPARE(failures.text, QStringLiteral("序号4：该合同已有收付款记录，不能删除！\n"
                                               "序号2：合同已审批通过，不能删除！\n序号1：合同已审批通过，不能删除！"));
    }
    // the question names the four contracts
    const QStringList asked = messages.questionTexts();
    // Searches all captured questions, since the delete question need not be the only one.
    QVERIFY2(std::any_of(asked.begin(), asked.end(),
                         [](const QString &q) { return q.startsWith(QStringLiteral("是否确定删除？\n\n共 4 条：")); }),
             qPrintable(asked.join(u'|')));
    QCOMPARE(w.masterGrid()->rowOfKey(c), -1);
    QVERIFY(w.masterGrid()->rowOfKey(d) >= 0);
    // Either a failed read or an empty result counts as proof that C is gone.
    QVERIFY(SrvGetPackData(check, m_client, 0, QStringLiteral("aa_pact a"), QStringLiteral("pactid"),
                           QStringLiteral("pactid asc"), 1, QStringLiteral("a.pactid=%1").arg(c)) == false
            || check.recordCount() == 0);
    SaveScreenshot(&w, QStringLiteral("pact_commands_after.png"));
    if (!qEnvironmentVariable("SCREENSHOT_DIR").isEmpty()) {
        for (QMenu *m : {w.masterMenu(), w.batchUpdateMenu(), w.passMenu(), w.detailMenu(1)}) {
            // popup() returns at once, unlike exec(), so the short wait gives the menu time to be
            // drawn before the picture is taken.
            m->popup(w.mapToGlobal(QPoint(300, 100)));
            QTest::qWait(50);
            SaveScreenshot(m, QStringLiteral("pact_menu_%1.png").arg(m->objectName().isEmpty() ? QStringLiteral("master")
                                                                                                 : m->objectName()));
            m->hide();
        }
    }
}

QTEST_MAIN(TestPactCommandsDevserver)
#include "test_pact_commands_devserver.moc"
