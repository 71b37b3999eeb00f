// Saving the contract editor: the checks, the worker that posts
// "AA_EditMulit/" and reloads the row, and the state afterwards.
#include "contracts/pact_edit.h"

#include "contracts/pact_edit_rules.h"
#include "contracts/pact_lines.h"
#include "contracts/pact_save.h"
#include "core/data_changes.h"
#include "core/error_log.h"
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/server_request.h"
#include "core/worker_road.h"
#include "forms/form_builders.h"
#include "forms/source_view.h"
#include "listtools/lookup_edit.h"
#include "platform/grid/currency_edit.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/date_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

#include <exception>
#include <memory>

namespace {

// A box without a readable value counts as 0 here; it does not stop the save.
double amountOf(const CurrencyEdit *e)
{
    const auto v = e->value();
    return v ? v->toDouble() : 0.0;
}

// ClampAmount: a box below 0 or unreadable gets 0.
void clampBox(CurrencyEdit *e)
{
    const auto v = e->value();
    // A missing value becomes -1, so one test covers missing, negative and NaN. The zero is built
    // with the box's own number of decimals.
    const double d = v ? v->toDouble() : -1;
    if (!(d >= 0))
        e->setValue(Decimal::fromDouble(0, e->decimalPlaces()));
}

} // namespace

// Reads the whole form into one plain record, so that the request can be built without the
// widgets. Lookup boxes give the id kept in their tag rather than the text they show, and dates go
// over as text.
PactRecord TFrm_AA_PactEdit1::controlsRecord() const
{
    PactRecord r;
    r.pactid = PactId;
    r.name = m_Edit1->text();
    r.namecode = Edit2->text();
    r.tablecode = m_Edit3->text();
    r.pacttypeid = m_Box_Pacttype->tag();
    r.itemtypeid = Box_Itemtype->tag();
    r.amt = amountOf(m_Edit4);
    r.chargecurrencyid = m_Box_Chargecurrency->tag();
    r.chargetypeid = Box_Chargetype->tag();
    r.chargemodeid = Box_Chargemode->tag();
    r.signdate = m_D_Sign->dateText();
    r.newdate = D_Start->dateText();
    r.enddate = D_End->dateText();
    r.departmentid = Box_Department->tag();
    r.salesmanid = m_Box_Salesman->tag();
    r.opdate = D_Op->dateText();
    r.jcompanyid = m_Box_Jcompany->tag();
    r.jlinkman = m_Edit10->text();
    r.jphone = m_Edit11->text();
    r.jadr = Edit12->text();
    r.jfax = Edit5->text();
    r.jtaxno = Edit6->text();
    r.jbankno = Edit7->text();
    r.jbank = Edit8->text();
    r.ycompanyid = Box_Ycompany->tag();
    r.ylinkman = Edit9->text();
    r.yphone = Edit13->text();
    r.yadr = Edit14->text();
    r.yfax = Edit15->text();
    r.ytaxno = Edit16->text();
    r.ybankno = Edit17->text();
    r.ybank = Edit18->text();
    r.freightid = Box_Freight->tag();
    r.depositid = Box_Deposit->tag();
    r.paymentid = Box_Payment->tag();
    r.execnodeid = Box_Execnode->tag();
    r.collectionsnodeid = Box_Collectionsnode->tag();
    r.collectionsrate = amountOf(Edit24);
    r.execabnormalid = Box_Execabnormal->tag();
    r.warrantyrate = amountOf(m_Edit20);
    r.warrantyamt = amountOf(m_Edit21);
    r.warrantyflag = m_CheckBox2->isChecked();
    r.warrantydate = D_Warranty->dateText();
    r.stamprate = amountOf(Edit22);
    r.stampamt = amountOf(Edit23);
    r.docpath = Edit19->text();
    // These three boxes send the position of the chosen item, so the order of their items is part
    // of the stored data.
    r.balancetype = Box_Balancetype->currentIndex();
    r.billstate = m_Box_PactState->currentIndex();
    r.pactflag = Box_PactFlag->currentIndex();
    r.remark = m_Memo1->toPlainText();
    for (int i = 0; i < 18; ++i)
        r.suserdef[size_t(i)] = Edit_S[size_t(i)]->text();
    for (int i = 0; i < 6; ++i)
        r.fuserdef[size_t(i)] = amountOf(Edit_F[size_t(i)]);
    for (int i = 0; i < 3; ++i)
        r.duserdef[size_t(i)] = Edit_D[size_t(i)]->dateText();
    r.useflag = CheckBox1->isChecked();
    return r;
}

void TFrm_AA_PactEdit1::BitBtn1Click()
{
    // The button state is tested here as well, so a call that does not come from a mouse click
    // obeys the same limits. The isSaving() test also keeps SaveMode unchanged while a save is
    // running, which afterLinesSave() relies on.
    if (!m_BitBtn1->isEnabled() || m_BitBtn1->isHidden() || isSaving())
        return;
    // Mode 0 inserts a contract and keeps the form open for the next one.
    SaveMode = 0;
    StartSave();
}

void TFrm_AA_PactEdit1::BitBtn2Click()
{
    if (!m_BitBtn2->isEnabled() || isSaving())
        return;
    // IsModify 0 gives mode 1, insert and close; IsModify 1 gives mode 2, update and close.
    SaveMode = IsModify + 1;
    StartSave();
}

void TFrm_AA_PactEdit1::StartSave()
{
    // Both grids are committed and the goods amounts recalculated before anything is checked, so
    // the checks and the request see what the user last typed.
    m_cxGrid2->commitEdit();
    m_cxGrid3->commitEdit();
    PactLineAmounts(FDM_Detail1);

    PactInputCheck check;
    check.name = m_Edit1->text();
    check.number = m_Edit3->text();
    check.saveMode = SaveMode;
    check.nameCaption = LB_Name->text();
    check.numberCaption = LB_Number->text();
    check.goods = &FDM_Detail1;
    check.refer = &FDM_Detail2;
    const PactInputProblem problem = CheckPactInput(check);
    if (problem.field != PactInputField::None) {
        ShowMsg(problem.message);
        if (problem.field == PactInputField::Name) {
            m_Edit1->setFocus();
        } else if (problem.field == PactInputField::Number) {
            m_Edit3->setFocus();
        } else {
            // Pages 2 and 3 hold the goods lines and the referenced lines; the page with the
            // problem is brought forward.
            m_PageControl1->setCurrentIndex(problem.field == PactInputField::Goods ? 2 : 3);
        }
        return;
    }
    // An update compares with the loaded row; without it every column would
    // be written over what the user never saw.
    if (SaveMode == 2 && (PactId <= 0 || !FDM_Edit1.isOpen() || FDM_Edit1.recordCount() != 1)) {
        ShowMsg(PactSaveFailedText + QStringLiteral("合同资料未能读取，请关闭后重新打开！"));
        return;
    }
    // a date that cannot be read is refused, never sent as no date
    if (forms::refuseBadDate({m_D_Sign, D_Start, D_End, D_Op, D_Warranty, Edit_D[0], Edit_D[1], Edit_D[2]}))
        return;
    // Clamping waits until the checks have passed, so a refused save leaves these boxes as typed.
    // It comes before controlsRecord(), so the form shows the same amounts that are sent.
    for (CurrencyEdit *e : {m_Edit4, m_Edit20, m_Edit21, Edit22, Edit23, Edit24})
        clampBox(e);

    PactSaveInput in;
    in.saveMode = SaveMode;
    // Only an update carries a key; both insert modes send 0, even if the form still holds the id
    // of a contract.
    in.pactId = SaveMode == 2 ? PactId : 0;
    in.record = controlsRecord();
    // The loaded row travels beside the typed record, so an update can be compared with what the
    // user was shown.
    in.loaded = PactRecordFromRow(FDM_Edit1, 0);
    in.now = QDateTime::currentDateTime();
    in.opId = Session().OpId;
    const JsonRequest head = ServerRequestHead();
    // The request head and both line tables are taken here and captured by value, so building the
    // body does not reach back into the form.
    const MemTable goods = FDM_Detail1, refer = FDM_Detail2;

    forms::LinesSaveRequest r;
    r.buildBody = [in, head, goods, refer](JsonRequest &body, QString *error) {
        return BuildPactSaveBody(in, head, goods, refer, body, error);
    };
    // Turns the contract reply into the general outcome of a lines save. The mode and key sent are
    // passed along, since the reply is read in their light.
    r.readReply = [in](const ServerReply &reply) {
        const PactSaveResult saved = ReadPactSaveReply(reply, in.saveMode, in.pactId);
        forms::LinesSaveOutcome out;
        out.message = saved.message;
        out.key = saved.pactId;
        return out;
    };
    r.succeeded = PactSaveSucceeded;
    r.failureText = PactSaveExceptionText;
    // This is 0 for an insert; the id of the new contract arrives through out.key.
    r.key = in.pactId;
    r.reloadView = QStringLiteral("v_aa_pactlist a");
    r.keyField = QStringLiteral("pactid");
    r.announceTable = QStringLiteral("aa_pact");
    r.failedText = PactSaveFailedText;
    r.logWhere = "contract save";
    r.client = NHP_Edit1;
    r.reloadClient = NHP_Edit1;
    startLinesSave(std::move(r), Session().WaitSavingText);
}

// Runs after the save, with SaveMode still telling which kind it was. A failure leaves the typed
// values in place for another try; a success hands the row back and then closes the form or
// empties it.
void TFrm_AA_PactEdit1::afterLinesSave(forms::LinesSaveOutcome &outcome)
{
    if (!PactSaveSucceeded(outcome.message)) {
        // the server's current row becomes the base of the next update
        if (SaveMode == 2 && outcome.exact)
            FDM_Edit1 = std::move(outcome.reloaded);
        ShowMsg(outcome.message);
        focusName();
        return;
    }
    Saved = 1;
    // handBack() must come before the move below, which takes the reloaded row out of the outcome.
    handBack(outcome.key, SaveMode == 2, outcome);
    if (outcome.exact)
        FDM_Edit1 = std::move(outcome.reloaded);
    // Modes 1 and 2 end the dialog here; only mode 0 goes on to prepare an empty contract.
    if (SaveMode != 0) {
        accept();
        return;
    }
    // ready for the next contract
    PactId = 0;
    // With IsModify at 0, the next 保存退出 becomes mode 1, an insert, and not an update of the
    // contract just saved.
    IsModify = 0;
    // Only the rows go; the tables are not replaced, so lines can be added to the next contract
    // without loading again.
    for (MemTable *t : {&FDM_Detail1, &FDM_Detail2}) {
        if (t->isOpen())
            t->clearRows();
    }
    // FDM_Edit1 still holds the saved row while ShowContract(0) runs; it is emptied right after,
    // so no old row stays behind the new contract.
    ShowContract(0);
    if (FDM_Edit1.isOpen())
        FDM_Edit1.clearRows();
    m_PageControl1->setCurrentIndex(0);
    focusName();
}
