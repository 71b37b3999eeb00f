// The follow-up editors against the scripted server: the insert and update
// bodies of every editor, what each reply does, 保存新增 in an editor opened
// to modify, the receipt's five opening contexts and what reaches the
// caller's row, the plan's year and month, and the batch plan generator's
// partial failure and retry.
#include "followups_fixture.h"
#include "tests/support/screenshot.h"

#include "core/grid_layout.h"
#include "followups/charge_edit.h"
#include "followups/dated_note_edit.h"
#include "followups/invoice_edit.h"
#include "followups/project_batch.h"
#include "followups/project_edit.h"
#include "forms/link_text_view.h"
#include "listtools/lookup_edit.h"
#include "platform/grid/currency_edit.h"
#include "platform/widgets/date_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QTextEdit>
#include <QtTest>

#include <memory>

using namespace followups;

namespace {

// The stored time that the sample rows carry as updatetime. Times in a request vary from run to
// run, so the tests put the request text through withoutNow and expect 'NOW' there instead of
// comparing with this value.
const QString kNowRow = QStringLiteral("2020-03-19 12:36:00");

// Holds every column a receipt or payment is loaded with, so the same row serves as a loaded
// record and, through noRows, as the empty reply for a new one. It links invoice 21 but has a null
// pactprojectid. The update case relies on that link, because clearing it must show up as a change
// to NULL.
MemTable chargeRow(qint64 id = 501)
{
    return viewRow({{"pactchargeid", id}, {"billsource", 0}, {"billdate", "2020-03-19"}, {"opid", 1}, {"billtype", 0},
                    {"chargeopid", 1}, {"pactprojectid", QVariant()}, {"amt", "1500"}, {"chargecurrencyid", 3},
                    {"chargetypeid", 2}, {"pactinvoiceid", 21}, {"docno", ""}, {"remark", ""}, {"pactid", 77},
                    {"updatetime", kNowRow}, {"updateopid", 1}, {"tablecode", "SK-1"}, {"by_chargeop", "管理员"},
                    {"by_pactinvoiceno1", "FP-1"}, {"by_pactinvoiceno2", "No.8"}, {"by_invoiceamt", "2000"},
                    {"by_chargecurrency", "人民币"}, {"by_chargetype", "转账"}, {"by_updateop", "管理员"}});
}

// The open amount is a parameter because a receipt proposes it, while invoiceamt stays at 2000.
// With 300 against 2000 a test can tell which of the two the editor took, and passing 0 gives the
// same invoice once it is settled.
MemTable invoiceRow(qint64 id = 21, const QString &open = QStringLiteral("300"))
{
    return viewRow({{"pactinvoiceid", id}, {"billsource", 0}, {"billdate", "2020-03-19"}, {"opid", 1}, {"billtype", 0},
                    {"invoiceopid", 1}, {"invoiceamt", "2000"}, {"invoiceid", 4}, {"invoiceno", "No.8"},
                    {"remark", ""}, {"pactid", 77}, {"updatetime", kNowRow}, {"updateopid", 1}, {"tablecode", "FP-1"},
                    {"by_invoiceop", "管理员"}, {"by_invoice", "增值税专用发票"}, {"by_updateop", "管理员"},
                    {"by_wjamt", open}});
}

// Currency 6 and payment type 7 differ on purpose from the 3 and 2 a new receipt starts with, so
// receiptContexts can show that linking a plan does not copy them. The open amount 400 differs
// from amt 1000 for the same reason.
MemTable planRow(qint64 id = 31, const QString &open = QStringLiteral("400"))
{
    return viewRow({{"pactprojectid", id}, {"billsource", 0}, {"billdate", "2020-03-19"}, {"opid", 1}, {"billtype", 0},
                    {"agentid", 1}, {"amt", "1000"}, {"collectionsnodeid", 5}, {"chargecurrencyid", 6},
                    {"chargetypeid", 7}, {"pyear", "2020"}, {"pmonth", "03"}, {"remark", ""}, {"useflag", 0},
                    {"pactid", 77}, {"updatetime", kNowRow}, {"updateopid", 1}, {"tablecode", "JH-1"},
                    {"by_agent", "管理员"}, {"by_collectionsnode", "验收"}, {"by_chargecurrency", "美元"},
                    {"by_chargetype", "现金"}, {"by_updateop", "管理员"}, {"by_wjamt", open}});
}

// The execution record and the custom reminder share these columns apart from the key, so the
// key's name comes in as a parameter. useflag is 0, which makes ticking the check box a real
// change in the update case.
MemTable noteRow(const char *key, qint64 id)
{
    return viewRow({{key, id}, {"billsource", 0}, {"billdate", "2020-03-19"}, {"opid", 1}, {"billtype", 0},
                    {"title", "旧主题"}, {"agentid", 1}, {"content", "内容"}, {"remark", ""}, {"useflag", 0},
                    {"pactid", 77}, {"updatetime", kNowRow}, {"updateopid", 1}, {"tablecode", "ZX-1"},
                    {"by_agent", "管理员"}, {"by_updateop", "管理员"}});
}

// A reminder row as "RE_Report/" gives it.
MemTable reminderRow(const char *key, qint64 id, const QString &open)
{
    // The open amount is in by_d_wjamt here, not in by_wjamt as in the invoice and plan rows.
    // Checks on a row read through the report must use this name.
    return viewRow({{"pactid", 77}, {key, id}, {"b_tablecode", "X-1"}, {"by_d_wjamt", open}, {"billdate", "2020-03-19"}});
}

// The trailing digit of a name is the constructor argument: "charge1" gives 1 and "charge0" gives
// 0, which the insert bodies show again as billtype. A name that matches no branch falls through
// to the reminder editor, so a new kind of editor needs its own branch here and in loadedRowOf and
// keyOf.
std::unique_ptr<FollowupEditor> makeEditor(const QString &name)
{
    if (name.startsWith(u"charge"))
        return std::make_unique<TFrm_AA_PactCharge1>(name.endsWith(u'1') ? 1 : 0);
    if (name.startsWith(u"invoice"))
        return std::make_unique<TFrm_AA_PactInvoice1>(name.endsWith(u'1') ? 1 : 0);
    if (name.startsWith(u"project"))
        return std::make_unique<TFrm_AA_PactProject1>(name.endsWith(u'1') ? 1 : 0);
    if (name == u"exec")
        return std::make_unique<TFrm_AA_PactExec1>();
    return std::make_unique<TFrm_AA_PactDefineWarn1>();
}

// Tests the names in the same order as makeEditor, so an editor and its row belong together. The
// digit plays no part: both directions of a charge, invoice or plan load the same row, with
// billtype 0.
MemTable loadedRowOf(const QString &name)
{
    if (name.startsWith(u"charge"))
        return chargeRow();
    if (name.startsWith(u"invoice"))
        return invoiceRow();
    if (name.startsWith(u"project"))
        return planRow();
    if (name == u"exec")
        return noteRow("pactexecid", 41);
    return noteRow("pactdefinewarnid", 51);
}

// These keys repeat the default ids of the row functions and the two ids given in loadedRowOf.
// Change them together: saveBodies opens the record by this key and expects it back in the
// request, for example checkid=pactchargeid=501.
qint64 keyOf(const QString &name)
{
    if (name.startsWith(u"charge"))
        return 501;
    if (name.startsWith(u"invoice"))
        return 21;
    if (name.startsWith(u"project"))
        return 31;
    return name == u"exec" ? 41 : 51;
}

// Gives null for the two note editors, which have no amount. saveBodies uses that null to choose
// between filling the amount and filling the title.
CurrencyEdit *amountOf(FollowupEditor *e)
{
    if (auto *c = qobject_cast<TFrm_AA_PactCharge1 *>(e))
        return c->Edit2;
    if (auto *i = qobject_cast<TFrm_AA_PactInvoice1 *>(e))
        return i->Edit2;
    if (auto *p = qobject_cast<TFrm_AA_PactProject1 *>(e))
        return p->Edit2;
    return nullptr;
}

// What the golden update changes in each editor.
void changeForUpdate(FollowupEditor *e)
{
    if (auto *c = qobject_cast<TFrm_AA_PactCharge1 *>(e)) {
        // A link that was set and is then cleared has to be sent as pactinvoiceid=NULL. Leaving
        // the field out of the update would keep the old link on the server.
        c->Box_LinkInvoice->clearPick();
        c->Edit3->setText(QStringLiteral("x"));
    } else if (auto *i = qobject_cast<TFrm_AA_PactInvoice1 *>(e)) {
        i->Box_Invoice->clearPick();
    } else if (auto *p = qobject_cast<TFrm_AA_PactProject1 *>(e)) {
        // The apostrophe checks the quoting: N'2 must reach the server as 'N''2'. As the number
        // differs from the loaded JH-1, this also brings the new number into checkfld, where the
        // other updates have a test on the key.
        p->Edit1->setText(QStringLiteral("N'2"));
        // One change, three fields: the new date also moves the plan's year and month, so the body
        // carries billdate='2025-11-02', pyear='2025' and pmonth='11'.
        p->DateTimePicker1->setDate(QDate(2025, 11, 2));
    } else if (auto *n = qobject_cast<TFrm_AA_PactExec1 *>(e)) {
        // The custom reminder editor matches none of these branches and stays untouched. Its
        // update case depends on that, as it expects nothing but the update time and operator in
        // the body.
        n->CheckBox1->setChecked(true);
    }
}

// The widget of `e` a row of the Enter table names.
QWidget *enterStop(FollowupEditor *e, const QString &name)
{
    // These three exist in every editor and are reached through the base class. The date box goes
    // by the short name "Date" in the Enter table, not by its member name.
    QHash<QString, QWidget *> stops{{QStringLiteral("BitBtn1"), e->BitBtn1},
                                    {QStringLiteral("BitBtn2"), e->BitBtn2},
                                    {QStringLiteral("Date"), e->DateTimePicker1}};
    if (auto *c = qobject_cast<TFrm_AA_PactCharge1 *>(e))
        stops.insert({{QStringLiteral("Box_LinkProject"), c->Box_LinkProject},
                      {QStringLiteral("Edit2"), c->Edit2},
                      {QStringLiteral("Box_LinkInvoice"), c->Box_LinkInvoice},
                      {QStringLiteral("Edit4"), c->Edit4},
                      {QStringLiteral("Edit3"), c->Edit3}});
    else if (auto *i = qobject_cast<TFrm_AA_PactInvoice1 *>(e))
        stops.insert({{QStringLiteral("Box_Invoiceop"), i->Box_Invoiceop},
                      {QStringLiteral("Box_Invoice"), i->Box_Invoice},
                      {QStringLiteral("Memo1"), i->Memo1},
                      {QStringLiteral("Edit3"), i->Edit3}});
    else if (auto *n = qobject_cast<TFrm_AA_DatedNote *>(e))
        stops.insert({{QStringLiteral("Edit2"), n->Edit2}, {QStringLiteral("Memo1"), n->Memo1}});
    // A name the editor does not have gives null, which enterOrder catches with its check of start
    // and want before it uses either widget.
    return stops.value(name);
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot with the suffix _data first to fill the
// table of its namesake. Each test builds its own fixture and editors, so no scripted reply or
// recorded request carries over and a test can be run alone.
class TestFollowupEditors : public QObject {
    Q_OBJECT
private slots:
    void saveBodies_data();
    void saveBodies();
    void replies_data();
    void replies();
    void saveNewInModifyInsertsTwice();
    void emptiedNumberOnUpdate();
    void receiptContexts_data();
    void receiptContexts();
    void reminderUpdateRereadsTheRow();
    void planDateSetsYearAndMonth();
    void typedAmountAndDate_data();
    void typedAmountAndDate();
    void relabellingKeepsTheUpdateLine();
    void enterOrder_data();
    void enterOrder();
    void pickedLinkShowsAmountsFormatted();
    void batchPartialFailureRetriesOnlyTheRest();
    void batchTotalsAfterAnEdit();
    void batchWithoutContractIsBlocked();
};

// Each expected entry is one member of the request body, and only the members listed are compared.
// The paying variants therefore list little more than the billid that sets them apart from the
// receiving ones, such as 8 against 7 for a payment.
void TestFollowupEditors::saveBodies_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<bool>("update");
    QTest::addColumn<QStringList>("expected");   // key=value of the request body

    // Every insert ends with these five names but with only four values, because tablecode comes
    // last and has no value of its own. With billflag=1 the editor leaves the number to the
    // server; batchPartialFailureRetriesOnlyTheRest shows the other form, billflag=0 with the
    // number as the last value.
    const QString tail = QStringLiteral("pactid,opdate,updatetime,updateopid,tablecode");
    const QString tailValues = QStringLiteral("77,'NOW','NOW',1");
    QTest::newRow("receipt insert") << "charge0" << false
        << QStringList{"tbname=aa_pactcharge", "tbid=pactchargeid", "billflag=1", "billid=7", "repeat=单号",
                       "condition=tablecode=''",
                       "fldname=billsource,billdate,opid,billtype,chargeopid,amt,chargecurrencyid,chargetypeid," + tail,
                       "fldcontent=0,'2020-03-19',1,0,1,1500,3,2," + tailValues};
    QTest::newRow("payment insert") << "charge1" << false
        << QStringList{"billid=8", "fldcontent=0,'2020-03-19',1,1,1,1500,3,2," + tailValues};
    QTest::newRow("receiving invoice insert") << "invoice0" << false
        << QStringList{"tbname=aa_pactinvoice", "tbid=pactinvoiceid", "billid=5",
                       "fldname=billsource,billdate,opid,billtype,invoiceopid,invoiceamt,invoiceid," + tail,
                       "fldcontent=0,'2020-03-19',1,0,1,1500,4," + tailValues};
    QTest::newRow("paying invoice insert") << "invoice1" << false << QStringList{"billid=6"};
    QTest::newRow("receiving plan insert") << "project0" << false
        << QStringList{"tbname=aa_pactproject", "tbid=pactprojectid", "billid=12", "billflag=1",
                       "fldname=billsource,billdate,opid,billtype,agentid,amt,collectionsnodeid,chargecurrencyid,"
                       "chargetypeid,pyear,pmonth,useflag," + tail,
                       "fldcontent=0,'2020-03-19',1,0,1,1500,5,3,2,'2020','03',0," + tailValues};
    QTest::newRow("paying plan insert") << "project1" << false << QStringList{"billid=13"};
    // The title typed in the test is T'1, so the expected value has the apostrophe doubled.
    // content and remark were left empty and do not appear among the field names at all.
    QTest::newRow("execution record insert") << "exec" << false
        << QStringList{"tbname=aa_pactexec", "tbid=pactexecid", "billid=9",
                       "fldname=billsource,billdate,opid,billtype,title,agentid,useflag," + tail,
                       "fldcontent=0,'2020-03-19',1,0,'T''1',1,0," + tailValues};
    QTest::newRow("custom reminder insert") << "warn" << false
        << QStringList{"tbname=aa_pactdefinewarn", "tbid=pactdefinewarnid", "billid=10"};

    // Only changed fields are sent, followed by the update time and operator. The number was not
    // touched, so checkfld asks for a key below zero, which fits none of the keys used here; in
    // the plan update, where the number changes, checkfld asks for that number instead.
    QTest::newRow("receipt update") << "charge0" << true
        << QStringList{"tbname=aa_pactcharge", "fldcontent=pactinvoiceid=NULL,remark='x',updatetime='NOW',updateopid=1",
                       "checkid=pactchargeid=501", "checkfld=pactchargeid<0", "condition=pactchargeid=501"};
    QTest::newRow("invoice update") << "invoice0" << true
        << QStringList{"fldcontent=invoiceid=NULL,updatetime='NOW',updateopid=1", "checkfld=pactinvoiceid<0"};
    QTest::newRow("plan update") << "project0" << true
        << QStringList{"fldcontent=billdate='2025-11-02',tablecode='N''2',pyear='2025',pmonth='11',"
                       "updatetime='NOW',updateopid=1",
                       "checkfld=tablecode='N''2'", "condition=pactprojectid=31"};
    QTest::newRow("execution record update") << "exec" << true
        << QStringList{"fldcontent=useflag=1,updatetime='NOW',updateopid=1", "checkfld=pactexecid<0"};
    // Saving without a change still sends an update, with just the time and the operator in it.
    QTest::newRow("unchanged reminder update") << "warn" << true
        << QStringList{"fldcontent=updatetime='NOW',updateopid=1", "checkfld=pactdefinewarnid<0",
                       "checkid=pactdefinewarnid=51"};
}

void TestFollowupEditors::saveBodies()
{
    QFETCH(QString, editor);
    QFETCH(bool, update);
    QFETCH(QStringList, expected);
    // Declared before the editor, so that it is destroyed after it: the scripted server is still
    // there while the editor goes away.
    FollowupsFixture f;
    std::unique_ptr<FollowupEditor> e = makeEditor(editor);
    e->PactId = 77;
    e->IsModify = update ? 1 : 0;
    e->RecordId = update ? keyOf(editor) : 0;
    const MemTable loaded = loadedRowOf(editor);
    f.noLabels();
    // A new record also asks for its row when the editor opens, so an insert needs a reply as
    // well. It gets the columns of the loaded row with no record in them.
    f.replyRows(update ? loaded : noRows(loaded));
    QVERIFY(showEditor(*e));
    if (update) {
        changeForUpdate(e.get());
        f.server.reply(QStringLiteral("AA_Update1/"), {{"msg", ""}});
    } else {
        // A fixed date keeps the expected body independent of the day the test runs. For a plan it
        // also settles the year and month, '2020' and '03'.
        e->DateTimePicker1->setDate(QDate(2020, 3, 19));
        // The editors without an amount are the two note editors, which is what makes the static
        // cast in the other branch valid. They get a title with an apostrophe in it instead.
        if (CurrencyEdit *amount = amountOf(e.get()))
            amount->setValue(Decimal::fromInt(1500));
        else
            static_cast<TFrm_AA_DatedNote *>(e.get())->Edit2->setText(QStringLiteral("T'1"));
        f.server.reply(QStringLiteral("AA_Insert1/"), {{"msg", ""}, {"mytbid", 900}});
    }
    // Queued after the reply to the save, because the editor reads the saved row back once the
    // server has accepted it.
    f.replyRows(loaded);
    // Taken before the save, as a successful save closes the editor.
    SaveScreenshot(e.get(), QStringLiteral("followups_%1_%2.png").arg(editor, update ? "modify" : "new"));
    QVERIFY(clickSave(*e, e->BitBtn2));
    const QList<FakeRequest> sent = f.server.requests(update ? QStringLiteral("AA_Update1/") : QStringLiteral("AA_Insert1/"));
    QCOMPARE(sent.size(), 1);
    for (const QString &pair : expected) {
        // Split at the first equals sign only, since values may contain more of them. In
        // "condition=tablecode=''" the sign is found at 9, so the key is condition and the value
        // is tablecode=''.
        const qsizetype eq = pair.indexOf(u'=');
        const QString key = pair.left(eq);
        QCOMPARE(key + u'=' + withoutNow(sent[0].text(key)), pair);
    }
    // The loop above compares texts and cannot tell the number 7 from the string "7". This checks
    // that billid travels as an integer.
    if (!update)
        QVERIFY(sent[0].isIntMember(QStringLiteral("billid")));
    QCOMPARE(f.messages.infoTexts(), QStringList());
    QCOMPARE(e->Saved, 1);
}

void TestFollowupEditors::replies_data()
{
    // The columns give the server's msg and whether the row read back after the save is found,
    // then four results: the Saved flag, whether handedBack was emitted, whether the window
    // closed, and the message shown.
    QTest::addColumn<QString>("msg");
    QTest::addColumn<bool>("reloadHolds");
    QTest::addColumn<int>("saved");
    QTest::addColumn<bool>("handedBack");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty: saved and handed back") << "" << true << 1 << true << true << "";
    // A msg of "no" counts as success although it is not empty: the editor closes with Saved at 1
    // and shows no text. The difference from an empty msg is that the caller receives no row.
    QTest::newRow("no: success, nothing handed back") << "no" << true << 1 << false << true << "";
    QTest::newRow("refusal: stays open with the text") << "单号重复！" << true << 0 << false << false << "单号重复！";
    QTest::newRow("saved, reload empty: the caller's row stays") << "" << false << 1 << false << true << "";
}

void TestFollowupEditors::replies()
{
    QFETCH(QString, msg);
    QFETCH(bool, reloadHolds);
    FollowupsFixture f;
    TFrm_AA_PactInvoice1 e(0);
    e.PactId = 77;
    f.noLabels();
    f.replyRows(noRows(invoiceRow()));
    QVERIFY(showEditor(e));
    e.Edit2->setValue(Decimal::fromInt(10));
    QSignalSpy handed(&e, &FollowupEditor::handedBack);
    f.server.reply(QStringLiteral("AA_Insert1/"), {{"msg", msg}, {"mytbid", 900}});
    // The row read back carries 900, the mytbid of the insert reply, since a new record's key is
    // known only from that reply. The alternative is an empty result, where the record is saved
    // but there is nothing to hand over.
    f.replyRows(reloadHolds ? invoiceRow(900) : noRows(invoiceRow()));
    QVERIFY(clickSave(e, e.BitBtn2));
    QTEST(e.Saved, "saved");
    QTEST(handed.count() == 1, "handedBack");
    QTEST(!e.isVisible(), "closed");
    QFETCH(QString, shown);
    QCOMPARE(f.messages.infoTexts(), shown.isEmpty() ? QStringList() : QStringList{shown});
    // Two of the four cases emit nothing, and there the first element must not be touched. When
    // the signal is emitted, its first argument is the saved record and its second the name of the
    // key field.
    if (handed.count() == 1) {
        const auto saved = handed[0][0].value<forms::SavedRecord>();
        QCOMPARE(saved.key, 900);
        QVERIFY(!saved.modified);
        QCOMPARE(handed[0][1].toString(), QStringLiteral("pactinvoiceid"));
    }
}

// In an editor opened on record 21, BitBtn1 inserts a new record and leaves the window open. From
// then on BitBtn2 inserts too instead of updating 21, so two inserts and no update are expected,
// with keys 901 and 902.
void TestFollowupEditors::saveNewInModifyInsertsTwice()
{
    FollowupsFixture f;
    TFrm_AA_PactInvoice1 e(0);
    e.PactId = 77;
    e.IsModify = 1;
    e.RecordId = 21;
    f.noLabels();
    f.replyRows(invoiceRow());
    QVERIFY(showEditor(e));
    QVERIFY(e.BitBtn1->isVisible());
    QSignalSpy handed(&e, &FollowupEditor::handedBack);
    // The number of the opened record is removed so that it is not sent again for the new one.
    // After the save the field must still be empty, ready for the next record.
    e.Edit1->clear();
    f.server.reply(QStringLiteral("AA_Insert1/"), {{"msg", ""}, {"mytbid", 901}});
    f.replyRows(invoiceRow(901));
    QVERIFY(clickSave(e, e.BitBtn1));
    QVERIFY(e.isVisible());
    QCOMPARE(e.Edit1->text(), QString());
    f.server.reply(QStringLiteral("AA_Insert1/"), {{"msg", ""}, {"mytbid", 902}});
    f.replyRows(invoiceRow(902));
    QVERIFY(clickSave(e, e.BitBtn2));
    QCOMPARE(f.server.requests(QStringLiteral("AA_Insert1/")).size(), 2);
    QCOMPARE(f.server.requests(QStringLiteral("AA_Update1/")).size(), 0);
    QCOMPARE(handed.count(), 2);
    for (int i = 0; i < 2; ++i) {
        const auto saved = handed[i][0].value<forms::SavedRecord>();
        QVERIFY2(!saved.modified, "a new record is appended, never written over the opened one");
        QCOMPARE(saved.key, 901 + i);
    }
}

void TestFollowupEditors::emptiedNumberOnUpdate()
{
    FollowupsFixture f;
    TFrm_AA_PactCharge1 e(1);
    e.PactId = 77;
    e.IsModify = 1;
    e.RecordId = 501;
    f.noLabels();
    f.replyRows(chargeRow());
    QVERIFY(showEditor(e));
    // Blanks alone count as an empty number. The message speaks of 付款单号 because the editor was
    // built with 1, the paying direction.
    e.Edit1->setText(QStringLiteral("  "));
    // A plain click is enough here: the check refuses within the click itself, so there is no
    // reply to wait for and the message can be read on the next line.
    e.BitBtn2->click();
    QCOMPARE(f.messages.infoTexts(), QStringList{QStringLiteral("付款单号不能为空，请重新输入！")});
    QCOMPARE(f.server.requests(QStringLiteral("AA_Update1/")).size(), 0);
    // a negative amount is saved as 0 and shown as 0
    f.messages.clear();
    // Back to the loaded number, so it no longer counts as a change. The body expected below then
    // holds amt alone besides the update time and operator.
    e.Edit1->setText(QStringLiteral("SK-1"));
    // The loaded amount is 1500. Entering -50 has to send amt=0, neither the negative value nor an
    // unchanged field.
    e.Edit2->setValue(*Decimal::parse(QStringLiteral("-50")));
    f.server.reply(QStringLiteral("AA_Update1/"), {{"msg", ""}});
    f.replyRows(chargeRow());
    QVERIFY(clickSave(e, e.BitBtn2));
    QCOMPARE(withoutNow(f.server.requests(QStringLiteral("AA_Update1/"))[0].text(QStringLiteral("fldcontent"))),
             QStringLiteral("amt=0,updatetime='NOW',updateopid=1"));
}

void TestFollowupEditors::receiptContexts_data()
{
    QTest::addColumn<int>("context");
    QTest::addColumn<QString>("amount");        // proposed amount
    QTest::addColumn<int>("invoiceLink");
    QTest::addColumn<int>("planLink");
    QTest::addColumn<QString>("rereadMethod");  // how the caller's row is re-read
    QTest::addColumn<QString>("rereadKey");     // the member that names the row
    QTest::addColumn<QString>("rereadText");
    QTest::addColumn<QString>("keyField");
    // qint64 like the key it is compared with. The table values need the explicit cast, because Qt
    // Test matches the type of each value with its column and a bare 900 would be an int.
    QTest::addColumn<qint64>("key");
    QTest::addColumn<bool>("replace");
    // The only context that hands over the receipt itself: key 900 is the new record and replace
    // is false, so the caller appends it. It starts with amount 0 and no link.
    QTest::newRow("0 tab: the receipt appended") << 0 << "0" << 0 << 0 << "AA_GetPackData/" << "tablename"
                                                 << "v_aa_pactchargelist" << "pactchargeid" << qint64(900) << false;
    // From here on the caller's grid does not list receipts. What comes back is the row the
    // receipt was opened from, with that row's own key, here invoice 21 and not receipt 900, and
    // replace is true.
    QTest::newRow("1 invoice row") << 1 << "300" << 21 << 0 << "AA_GetPackData/" << "condition" << "pactinvoiceid=21"
                                   << "pactinvoiceid" << qint64(21) << true;
    QTest::newRow("2 plan row") << 2 << "400" << 0 << 31 << "AA_GetPackData/" << "condition" << "pactprojectid=31"
                                << "pactprojectid" << qint64(31) << true;
    // The reminder grids are filled by a report, so their row is read again through RE_Report/,
    // with the condition in condition1 and the key prefixed by b.
    QTest::newRow("3 invoice reminder") << 3 << "300" << 21 << 0 << "RE_Report/" << "condition1"
                                        << "b.pactinvoiceid=21" << "pactinvoiceid" << qint64(21) << true;
    QTest::newRow("4 plan reminder") << 4 << "400" << 0 << 31 << "RE_Report/" << "condition1"
                                     << "b.pactprojectid=31" << "pactprojectid" << qint64(31) << true;
}

void TestFollowupEditors::receiptContexts()
{
    QFETCH(int, context);
    QFETCH(int, invoiceLink);
    QFETCH(int, planLink);
    QFETCH(QString, rereadMethod);
    FollowupsFixture f;
    TFrm_AA_PactCharge1 e(0);
    e.PactId = 77;
    e.OpenContext = context;
    e.LinkInvoiceId = invoiceLink;
    e.LinkProjectId = planLink;
    // BitBtn1 is kept for the tab. With any other context the editor makes one receipt for one row
    // and closes.
    e.setSaveNewHidden(context != 0);
    f.noLabels();
    // The linked invoice or plan is answered before the editor's own empty row, the order in which
    // the replies are queued here. A new link kind needs its reply in the same place.
    if (invoiceLink)
        f.replyRows(invoiceRow(21, QStringLiteral("300")));
    if (planLink)
        f.replyRows(planRow(31, QStringLiteral("400")));
    f.replyRows(noRows(chargeRow()));
    QVERIFY(showEditor(e));

    // the defaults of the row it was opened from
    QTEST(e.Edit2->value()->toPlainString(), "amount");
    QCOMPARE(e.Box_LinkInvoice->tag(), invoiceLink);
    QCOMPARE(e.Box_LinkProject->tag(), planLink);
    QCOMPARE(e.Box_Chargecurrency->tag(), 3);   // the defaults, not the plan's
    QCOMPARE(e.Box_Chargetype->tag(), 2);
    QCOMPARE(e.BitBtn1->isVisible(), context == 0);
    // Edit6 shows the full invoice amount, 2000, while the proposed amount checked above is the
    // open 300. The plan works the same way, with 1000 against 400.
    if (invoiceLink) {
        QCOMPARE(e.Edit5->text(), QStringLiteral("No.8"));
        QCOMPARE(e.Edit6->value()->toPlainString(), QStringLiteral("2000"));
    }
    if (planLink)
        QCOMPARE(e.Edit7->value()->toPlainString(), QStringLiteral("1000"));

    QSignalSpy handed(&e, &FollowupEditor::handedBack);
    // Opening the editor already sent AA_GetPackData/ requests. Without clearing them, the count
    // of exactly one re-read in contexts 0 to 2 would include the loads.
    f.server.clearRequests();
    f.server.reply(QStringLiteral("AA_Insert1/"), {{"msg", ""}, {"mytbid", 900}});
    // Each reply stands for the state after the save. In contexts 1 to 4 it is the caller's row
    // with its open amount down to 0, which is checked at the end in what is handed back.
    if (context == 0)
        f.replyRows(chargeRow(900));
    else if (context == 1)
        f.replyRows(invoiceRow(21, QStringLiteral("0")));
    else if (context == 2)
        f.replyRows(planRow(31, QStringLiteral("0")));
    else if (context == 3)
        f.server.replyData(QStringLiteral("RE_Report/"), reminderRow("pactinvoiceid", 21, QStringLiteral("0")));
    else
        f.server.replyData(QStringLiteral("RE_Report/"), reminderRow("pactprojectid", 31, QStringLiteral("0")));
    QVERIFY(clickSave(e, e.BitBtn2));
    QVERIFY(!e.isVisible());
    const QList<FakeRequest> inserts = f.server.requests(QStringLiteral("AA_Insert1/"));
    QCOMPARE(inserts.size(), 1);
    const QString fields = inserts[0].text(QStringLiteral("fldname"));
    // A link that is not set is left out of the field list altogether; it is not sent as an empty
    // value or 0.
    QCOMPARE(fields.contains(u"pactinvoiceid"), invoiceLink != 0);
    QCOMPARE(fields.contains(u"pactprojectid"), planLink != 0);
    const QList<FakeRequest> reread = f.requests(rereadMethod);
    QCOMPARE(reread.size(), 1);
    QFETCH(QString, rereadKey);
    QTEST(reread[0].text(rereadKey), "rereadText");
    // The report is told apart by reportflag: 2 for invoices and 7 for plans.
    if (rereadMethod == u"RE_Report/")
        QCOMPARE(reread[0].text(QStringLiteral("reportflag")), context == 3 ? QStringLiteral("2") : QStringLiteral("7"));
    QCOMPARE(handed.count(), 1);
    const auto saved = handed[0][0].value<forms::SavedRecord>();
    QTEST(handed[0][1].toString(), "keyField");
    QTEST(saved.key, "key");
    QTEST(saved.modified, "replace");
    if (context != 0) {
        // the caller's row gets the new open amount
        MemTable row = saved.row;
        const QString open = context >= 3 ? QStringLiteral("by_d_wjamt") : QStringLiteral("by_wjamt");
        QCOMPARE(row.field(open).asDecimal().toPlainString(), QStringLiteral("0"));
    }
}

// In the plan and note editors an OpenContext of 1 means opened from a reminder, unlike the
// receipt, where 1 is an invoice row. After an update the row is then read again through the
// report, so the caller gets a row in the form of its own grid.
void TestFollowupEditors::reminderUpdateRereadsTheRow()
{
    FollowupsFixture f;
    TFrm_AA_PactProject1 e(1);
    e.PactId = 77;
    e.IsModify = 1;
    e.RecordId = 31;
    e.OpenContext = 1;
    e.setSaveNewHidden(true);
    f.noLabels();
    f.replyRows(planRow());
    QVERIFY(showEditor(e));
    QCOMPARE(e.windowTitle(), QStringLiteral("付款计划"));
    QVERIFY(!e.BitBtn1->isVisible());
    QSignalSpy handed(&e, &FollowupEditor::handedBack);
    e.CheckBox1->setChecked(true);
    f.server.reply(QStringLiteral("AA_Update1/"), {{"msg", ""}});
    // Only the report has a reply queued after the update. The editor is not expected to read its
    // own view again, and the count of AA_GetPackData/ requests below confirms it.
    f.server.replyData(QStringLiteral("RE_Report/"), reminderRow("pactprojectid", 31, QStringLiteral("400")));
    QVERIFY(clickSave(e, e.BitBtn2));
    QCOMPARE(f.requests(QStringLiteral("AA_GetPackData/")).size(), 1);   // the load only, no reload of the view
    const QList<FakeRequest> report = f.server.requests(QStringLiteral("RE_Report/"));
    QCOMPARE(report.size(), 1);
    QCOMPARE(report[0].text(QStringLiteral("reportflag")), QStringLiteral("7"));
    QCOMPARE(report[0].text(QStringLiteral("condition1")), QStringLiteral("b.pactprojectid=31"));
    QCOMPARE(report[0].text(QStringLiteral("sort")), QStringLiteral("b.billdate asc"));
    QCOMPARE(handed.count(), 1);
    QVERIFY(handed[0][0].value<forms::SavedRecord>().modified);

    // a refusal re-reads nothing and hands nothing back
    TFrm_AA_PactExec1 x;
    x.IsModify = 1;
    x.RecordId = 41;
    x.OpenContext = 1;
    // The first half has already sent one report request. It has to go before the check that the
    // refused save sends none.
    f.server.clearRequests();
    f.noLabels();
    f.replyRows(noteRow("pactexecid", 41));
    QVERIFY(showEditor(x));
    QSignalSpy none(&x, &FollowupEditor::handedBack);
    f.server.reply(QStringLiteral("AA_Update1/"), {{"msg", "单号重复！"}});
    QVERIFY(clickSave(x, x.BitBtn2));
    QCOMPARE(f.server.requests(QStringLiteral("RE_Report/")).size(), 0);
    QCOMPARE(none.count(), 0);
    QVERIFY(x.isVisible());
}

void TestFollowupEditors::planDateSetsYearAndMonth()
{
    FollowupsFixture f;
    TFrm_AA_PactProject1 e(0);
    e.IsModify = 1;
    e.RecordId = 31;
    f.noLabels();
    // A year that could not have come from the date 2020-03-19 shows that the stored text is
    // displayed as it is and not worked out again while loading.
    MemTable stored = planRow();
    stored.edit();
    stored.field(u"pyear").setString(QStringLiteral("二〇二〇"));
    stored.post();
    f.replyRows(stored);
    QVERIFY(showEditor(e));
    // stored values stand, whatever the date
    QCOMPARE(e.Edit5->text(), QStringLiteral("二〇二〇"));
    QCOMPARE(e.Edit4->text(), QStringLiteral("03"));
    // Typed text holds only until the date changes. Moving the date to 2025-11-02 overwrites both
    // fields with 2025 and 11.
    e.Edit5->setText(QStringLiteral("typed"));
    e.DateTimePicker1->setDate(QDate(2025, 11, 2));
    QCOMPARE(e.Edit5->text(), QStringLiteral("2025"));
    QCOMPARE(e.Edit4->text(), QStringLiteral("11"));
}

// A new record as a user makes it: the editor opens in the amount, the
// first keys typed are the amount; the whole date selected and typed over.
void TestFollowupEditors::typedAmountAndDate_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("dateCaption");
    QTest::newRow("invoice") << "invoice0" << "开票日期";
    QTest::newRow("plan") << "project0" << "计划日期";
    QTest::newRow("receipt") << "charge0" << "收款日期";
    QTest::newRow("payment") << "charge1" << "付款日期";
}

void TestFollowupEditors::typedAmountAndDate()
{
    QFETCH(QString, editor);
    QFETCH(QString, dateCaption);
    FollowupsFixture f;
    std::unique_ptr<FollowupEditor> e = makeEditor(editor);
    e->PactId = 77;
    f.noLabels();
    f.replyRows(noRows(loadedRowOf(editor)));
    QVERIFY(showEditor(*e));
    // Keyboard focus exists only in an active window. The test has to wait for that before it can
    // check where the caret starts and send keys to the widget in focus.
    QApplication::setActiveWindow(e.get());
    QVERIFY(QTest::qWaitForWindowActive(e.get()));
    CurrencyEdit *amount = amountOf(e.get());
    QTRY_VERIFY(amount->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("250"));
    QVERIFY(amount->value().has_value());
    QCOMPARE(amount->value()->toDouble(), 250.0);

    // Ctrl+A first, so that the typed text replaces the whole date and is not put in at the caret.
    // The keys go to whatever widget holds the focus after setFocus, not to the date box directly.
    auto typeDate = [&](const QString &text) {
        e->DateTimePicker1->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), text);
    };
    // a date that is none is refused by name, nothing is sent
    typeDate(QStringLiteral("2027-13-01"));
    // The thirteenth month is refused before anything is sent, so a plain click will do and no
    // reply is queued for it.
    e->BitBtn2->click();
    QCOMPARE(f.server.requests(QStringLiteral("AA_Insert1/")).size(), 0);
    QCOMPARE(f.messages.infoTexts().size(), 1);
    QVERIFY2(f.messages.infoTexts()[0].startsWith(dateCaption + QStringLiteral("不是有效的日期")),
             qPrintable(f.messages.infoTexts()[0]));

    typeDate(QStringLiteral("2027-01-15"));
    f.server.reply(QStringLiteral("AA_Insert1/"), {{"msg", ""}, {"mytbid", 900}});
    f.replyRows(loadedRowOf(editor));
    QVERIFY(clickSave(*e, e->BitBtn2));
    const QList<FakeRequest> sent = f.server.requests(QStringLiteral("AA_Insert1/"));
    QCOMPARE(sent.size(), 1);
    // The values follow the order of fldname, where billsource is at 0 and billdate at 1. Cutting
    // at commas works because none of the values entered here contains one.
    const QStringList values = sent[0].text(QStringLiteral("fldcontent")).split(u',');
    QCOMPARE(values.value(1), QStringLiteral("'2027-01-15'"));
    QVERIFY2(values.contains(QStringLiteral("250")), qPrintable(values.join(u',')));
}

// The operator's captions arrive while the record is shown: the update
// line keeps its text and size, as the other editors' update lines do.
void TestFollowupEditors::relabellingKeepsTheUpdateLine()
{
    FollowupsFixture f;
    TFrm_AA_PactExec1 e;
    e.IsModify = 1;
    e.RecordId = 41;
    f.noLabels();
    f.replyRows(noteRow("pactexecid", 41));
    QVERIFY(showEditor(e));
    QVERIFY(e.LB_UpdateLog->isVisible());
    // Text and font are noted before the captions are applied again, so the comparison does not
    // depend on what the update line says.
    const QString text = e.LB_UpdateLog->text();
    const QFont font = e.LB_UpdateLog->font();
    ApplyLabelCfg(&e, {});
    QCOMPARE(e.LB_UpdateLog->text(), text);
    QCOMPARE(e.LB_UpdateLog->font(), font);
}

void TestFollowupEditors::enterOrder_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<bool>("saveNewHidden");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to"); // `from` itself: Enter stays there as a line break

    QTest::newRow("date box to the lookup after it") << "invoice0" << false << "Date"
                                                     << "Box_Invoiceop";
    QTest::newRow("over the read-only plan amount") << "charge0" << false << "Box_LinkProject"
                                                    << "Edit2";
    QTest::newRow("over the read-only amount and disabled number") << "charge0" << false << "Box_LinkInvoice"
                                                                   << "Edit4";
    // Which button follows the last field depends on saveNewHidden: BitBtn1 while it is shown,
    // otherwise BitBtn2. The next row covers the second case.
    QTest::newRow("last field to 保存新增") << "charge0" << false << "Edit3"
                                            << "BitBtn1";
    QTest::newRow("保存新增 hidden: to 保存退出") << "charge0" << true << "Edit3"
                                                  << "BitBtn2";
    QTest::newRow("into the invoice numbers") << "invoice0" << false << "Box_Invoice"
                                              << "Memo1";
    QTest::newRow("invoice numbers: a line break") << "invoice0" << false << "Memo1"
                                                   << "Memo1";
    QTest::newRow("title to the content") << "exec" << false << "Edit2"
                                          << "Memo1";
    QTest::newRow("content: a line break") << "exec" << false << "Memo1"
                                           << "Memo1";
}

// Sets the focus on one field, presses Enter once and waits for the focus to reach the expected
// one. Both names are looked up through enterStop, so each new name in the table has to be added
// there for its editor.
void TestFollowupEditors::enterOrder()
{
    QFETCH(QString, editor);
    QFETCH(bool, saveNewHidden);
    QFETCH(QString, from);
    QFETCH(QString, to);
    FollowupsFixture f;
    std::unique_ptr<FollowupEditor> e = makeEditor(editor);
    e->PactId = 77;
    e->setSaveNewHidden(saveNewHidden);
    f.noLabels();
    f.replyRows(noRows(loadedRowOf(editor)));
    QVERIFY(showEditor(*e));
    QApplication::setActiveWindow(e.get());
    QVERIFY(QTest::qWaitForWindowActive(e.get()));
    QWidget *start = enterStop(e.get(), from);
    QWidget *want = enterStop(e.get(), to);
    QVERIFY(start && want);
    start->setFocus();
    QTRY_VERIFY(start->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY2(want->hasFocus(), qPrintable(QApplication::focusWidget()->metaObject()->className()));
    // Where Enter should stay in the field, the focus alone proves little, as a swallowed key
    // would leave it there too. The field starts empty, so its text must be exactly one line
    // break.
    if (auto *memo = qobject_cast<QTextEdit *>(want); memo && want == start)
        QCOMPARE(memo->toPlainText(), QStringLiteral("\n"));
    // moving on never saves
    QVERIFY(f.server.requests(QStringLiteral("AA_Insert1/")).isEmpty());
    QVERIFY(e->isVisible());
}

// The plan and invoice lookups write the amounts as plain text before they
// set the pick; the read-only linked amounts never get the focus to be
// shown in the amount picture otherwise.
void TestFollowupEditors::pickedLinkShowsAmountsFormatted()
{
    FollowupsFixture f;
    TFrm_AA_PactCharge1 e(0);
    e.PactId = 77;
    f.noLabels();
    f.replyRows(MemTable());
    QVERIFY(showEditor(e));
    // The display of 0 serves as a measure: a formatted 100000 has to be longer than this and
    // different from the plain digits. That way the test does not fix the exact format.
    const QString formatted = e.Edit7->text();   // 0 in the picture
    // Does what the lookup does before it sets the pick: the numbers are written as plain text,
    // and setPick afterwards has to bring them into the display format.
    SetControlNumber(e.Edit7, QVariant::fromValue(Decimal::parse(QStringLiteral("100000")).value()));
    SetControlNumber(e.Edit2, QVariant::fromValue(Decimal::parse(QStringLiteral("50000")).value()));
    e.Box_LinkProject->setPick(31, QStringLiteral("JH-1"));
    QCOMPARE(e.Edit7->value()->toPlainString(), QStringLiteral("100000"));
    QVERIFY2(e.Edit7->text() != QStringLiteral("100000") && e.Edit7->text().size() > formatted.size(),
             qPrintable(e.Edit7->text()));
    // Setting the pick formats the amounts but must not change them: the 50000 written beforehand
    // is still the value of the receipt amount.
    QCOMPARE(e.Edit2->value()->toPlainString(), QStringLiteral("50000"));
    SetControlNumber(e.Edit6, QVariant::fromValue(Decimal::parse(QStringLiteral("2000")).value()));
    e.Box_LinkInvoice->setPick(21, QStringLiteral("FP-1"));
    QVERIFY2(e.Edit6->text() != QStringLiteral("2000"), qPrintable(e.Edit6->text()));
}

// The batch sends one insert per period, three here. The second is refused, the third is still
// sent, and the window stays open with Saved at 0. Saving again sends the second period only,
// after which the window closes.
void TestFollowupEditors::batchPartialFailureRetriesOnlyTheRest()
{
    FollowupsFixture f;
    TFrm_AA_PactProject2 w(0);
    w.PactId = 77;
    MemTable pact = viewRow({{"pactid", 77}, {"tablecode", "HT-1"}, {"name", "合同"}, {"by_t_yskamt", "0"},
                             {"by_t_yfkamt", "0"}, {"amt", "1000"}, {"by_t_wskamt", "1000"}, {"by_t_wfkamt", "0"}});
    f.replyRows(pact);
    QSignalSpy loaded(&w, &TFrm_AA_PactProject2::loadFinished);
    w.show();
    QVERIFY(loaded.wait(15000));
    QVERIFY(w.contractLoaded());
    QCOMPARE(w.Edit2->value()->toPlainString(), QStringLiteral("1000"));
    QCOMPARE(w.Box_ChargeCycle->currentText(), QStringLiteral("月"));
    // The last day of January in a leap year: one month on there is no 31st, so the second period
    // must fall on 2024-02-29. The retry below checks this date.
    w.DateTimePicker1->setDate(QDate(2024, 1, 31));
    w.Edit3->setText(QStringLiteral("款"));
    SaveScreenshot(&w, QStringLiteral("followups_batch_plan.png"));

    // The order matters: the first insert, the reading back of its row for the number it was
    // given, then the second and third inserts. No row is read back for the third, since the
    // number is known by then.
    f.server.reply(QStringLiteral("AA_Insert1/"), {{"msg", ""}, {"mytbid", 900}});
    f.replyRows(planRow(900));   // the first entry's number: JH-1
    f.server.reply(QStringLiteral("AA_Insert1/"), {{"msg", "网络中断"}});
    f.server.reply(QStringLiteral("AA_Insert1/"), {{"msg", ""}, {"mytbid", 902}});
    // Answers the question that the save asks before it starts. It covers one question, so the
    // retry needs an answer of its own.
    f.messages.answerNext(true);
    QSignalSpy saved(&w, &TFrm_AA_PactProject2::saveFinished);
    w.BtSave->click();
    QVERIFY(saved.wait(15000));
    QCOMPARE(w.Saved, 0);
    QVERIFY(w.isVisible());
    QVERIFY(f.messages.infoTexts().value(0).startsWith(QStringLiteral("网络中断\r\n")));
    QList<FakeRequest> sent = f.server.requests(QStringLiteral("AA_Insert1/"));
    QCOMPARE(sent.size(), 3);
    QCOMPARE(sent[0].text(QStringLiteral("billflag")), QStringLiteral("1"));
    // The first entry goes out without a number and gets JH-1 from the server. The later entries
    // of the batch send that number themselves, with billflag 0 and the condition pactprojectid=0.
    QVERIFY(!sent[0].text(QStringLiteral("fldcontent")).contains(u"JH-1"));
    QVERIFY(sent[2].text(QStringLiteral("fldcontent")).endsWith(u"'JH-1'"));
    QCOMPARE(sent[2].text(QStringLiteral("billflag")), QStringLiteral("0"));
    QCOMPARE(sent[2].text(QStringLiteral("condition")), QStringLiteral("pactprojectid=0"));
    QVERIFY(w.Edit2->isReadOnly()); // the retry belongs to the same batch

    // the retry sends only the failed second period
    f.server.clearRequests();
    f.server.reply(QStringLiteral("AA_Insert1/"), {{"msg", ""}, {"mytbid", 903}});
    f.messages.answerNext(true);
    w.BtSave->click();
    QVERIFY(saved.wait(15000));
    sent = f.server.requests(QStringLiteral("AA_Insert1/"));
    QCOMPARE(sent.size(), 1);
    const QString content = sent[0].text(QStringLiteral("fldcontent"));
    // The retried entry keeps its place in the batch: the date and the suffix (第2期) of the second
    // period and the number JH-1 from the first run, although it is now the only one sent.
    QVERIFY2(content.contains(u"'2024-02-29'") && content.contains(u"'款(第2期)'") && content.endsWith(u"'JH-1'"),
             qPrintable(content));
    QCOMPARE(w.Saved, 1);
    QVERIFY(!w.isVisible());
}

void TestFollowupEditors::batchTotalsAfterAnEdit()
{
    FollowupsFixture f;
    TFrm_AA_PactProject2 w(0);
    w.PactId = 77;
    f.replyRows(viewRow({{"pactid", 77}, {"tablecode", "HT-1"}, {"name", "合同"}, {"by_t_yskamt", "250000"},
                         {"by_t_yfkamt", "0"}, {"amt", "1000000"}, {"by_t_wskamt", "750000"}, {"by_t_wfkamt", "0"}}));
    QSignalSpy loaded(&w, &TFrm_AA_PactProject2::loadFinished);
    w.show();
    QVERIFY(loaded.wait(15000));
    QVERIFY(w.contractLoaded());
    // the load leaves the caret in 计划总额 (the plain number); left, the
    // field shows its display format
    w.activateWindow();
    w.Edit3->setFocus();
    QTRY_VERIFY(w.Edit3->hasFocus());
    // Edit6 is one line of amounts separated by slashes, with the plan total after the last slash.
    // It is kept here to be compared with the line after the edit.
    const QString before = w.Edit6->text();
    QVERIFY2(before.endsWith(w.Edit2->text()) && w.Edit2->text().contains(u','), qPrintable(before));
    // typed in and left: the line shows the plan total as the field does
    w.Edit2->setFocus();
    QTRY_VERIFY(w.Edit2->hasFocus());
    // The field shows the plain number once it has the focus. Selecting it all makes 600000
    // replace the old total and not extend it.
    w.Edit2->selectAll();
    QTest::keyClicks(w.Edit2, QStringLiteral("600000"));
    w.Edit3->setFocus();
    QTRY_VERIFY(!w.Edit2->hasFocus());
    QCOMPARE(w.Edit2->value()->toPlainString(), QStringLiteral("600000"));
    QVERIFY2(w.Edit2->text().contains(u','), qPrintable(w.Edit2->text()));
    // Everything up to and including the last slash must be unchanged, followed by the new total
    // written just as Edit2 shows it. Only the last part of the line follows the edit.
    QCOMPARE(w.Edit6->text(), before.left(before.lastIndexOf(u'/') + 1) + w.Edit2->text());
    QVERIFY2(w.Edit6->text().startsWith(QStringLiteral("1,000,000")), qPrintable(w.Edit6->text()));
}

// When the contract cannot be loaded, loadFinished is still emitted, one message is shown, and
// both the preview and the save button are disabled.
void TestFollowupEditors::batchWithoutContractIsBlocked()
{
    FollowupsFixture f;
    TFrm_AA_PactProject2 w(1);
    w.PactId = 77;
    f.server.reply(QStringLiteral("AA_GetPackData/"), FakeReply::html500());
    QSignalSpy loaded(&w, &TFrm_AA_PactProject2::loadFinished);
    w.show();
    QVERIFY(loaded.wait(15000));
    QVERIFY(!w.contractLoaded());
    QVERIFY(!w.BtPreview->isEnabled());
    QVERIFY(!w.BtSave->isEnabled());
    QCOMPARE(w.windowTitle(), QStringLiteral("批量生成付款计划"));
    QCOMPARE(f.messages.infoTexts().size(), 1);
    // Called directly, because a disabled button would not pass a click on. The message count
    // stays at 1, so the handler adds no second message when there is no contract.
    w.PreviewClick();
    QCOMPARE(f.messages.infoTexts().size(), 1);
}

// Supplies main with a QApplication for the widgets. The .moc include after it is needed because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestFollowupEditors)
#include "test_followup_editors.moc"
