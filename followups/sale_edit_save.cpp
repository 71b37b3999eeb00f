// Saving the shipment editor: the checks, the worker that posts
// "AA_EditMulit/" and reloads the row, and the hand-back.
#include "followups/sale_edit.h"

#include "core/right_codes.h"
#include "followups/sale_rules.h"
#include "core/error_log.h"
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/rights.h"
#include "core/server_request.h"
#include "core/worker_road.h"
#include "forms/form_builders.h"
#include "forms/source_view.h"
#include "listtools/lookup_edit.h"
#include "platform/grid/data_grid.h"
#include "platform/net/json_request.h"
#include "platform/net/server_reply.h"
#include "platform/widgets/date_box.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <memory>

// Reads the header as the user sees it. The totals are left out here: StartSave passes them to the
// save separately, computed from the lines.
SaleHeader TFrm_AA_PactSale1::controlsHeader() const
{
    SaleHeader h;
    // Same shape as the date SaleHeaderFromRow keeps from the stored row; with another format an
    // untouched date would count as changed.
    h.billdate = m_DateTimePicker1->date().toString(QStringLiteral("yyyy-MM-dd"));
    h.tablecode = m_Edit1->text();
    h.expressno = m_Edit8->text();
    h.expresscar = m_Edit9->text();
    // The id of the chosen entry, not its text. BuildSaleMaster takes 0 as no department, and
    // likewise for the salesman below.
    h.departmentid = m_Box_Department->tag();
    h.salesmanid = m_Box_Salesman->tag();
    h.linkman = m_Edit5->text();
    h.phone = m_Edit3->text();
    h.adr = m_Edit4->text();
    h.m_remark = m_Edit2->text();
    return h;
}

// Decides whether the operator may save at all: adding and modifying are separate rights. The
// input itself is checked in StartSave.
void TFrm_AA_PactSale1::BitBtn1Click()
{
    // While a save is running a second request is not started; for a new shipment it could store
    // the goods twice.
    if (!m_BitBtn1->isEnabled() || isSaving())
        return;
    const bool modify = IsModify == 1;
    if (!HasRight(modify ? Rights::SaleModify : Rights::SaleAdd)) {
        ShowMsg(RightDenialText(QStringLiteral("基础数据->员工资料->发货单"),
                                modify ? QStringLiteral("修改") : QStringLiteral("新增")));
        return;
    }
    StartSave();
}

// Checks the input, takes a snapshot of everything the request needs and starts the save. Each
// failed check ends it with the form still open and nothing sent. The result arrives later in
// afterLinesSave.
void TFrm_AA_PactSale1::StartSave()
{
    // The order matters: the open cell is posted, then the amounts follow it, and only then are
    // the lines checked and summed. Otherwise the last typed qty would be missing from the totals.
    m_cxGDBTV_D1->commitEdit();
    SaleLineAmounts(FDM_Detail1);
    const SaleInputProblem problem = CheckSaleInput(IsModify, m_Edit1->text(), LB_Number->text(), FDM_Detail1);
    if (problem.field != SaleInputField::None) {
        ShowMsg(problem.message);
        if (problem.field == SaleInputField::Number)
            m_Edit1->setFocus();
        else if (problem.line >= 0)
            m_cxGDBTV_D1->focusRow(problem.line);
        return;
    }
    // An update compares with the loaded row; without it every field would
    // be written over what the user never saw.
    if (IsModify == 1 && !forms::holdsExactly(FDM_Master1, QStringLiteral("pactsaleid"), RecordId)) {
        ShowMsg(SaleSaveFailedText + QStringLiteral("发货单未能读取，请关闭后重新打开！"));
        return;
    }
    if (forms::refuseBadDate({m_DateTimePicker1}))
        return;
    const SaleTotals totals = SumSaleLines(FDM_Detail1);
    TotalQty = totals.qty;
    TotalAmt = totals.amt;

    SaleSaveInput in;
    in.isModify = IsModify == 1 ? 1 : 0;
    in.pactId = PactId;
    in.recordId = in.isModify ? RecordId : 0;
    in.form = controlsHeader();
    in.stored = SaleHeaderFromRow(FDM_Master1, 0);
    in.totalQty = TotalQty;
    in.totalAmt = TotalAmt;
    // Time and operator are read once here, so the request is built from fixed values.
    in.now = QDateTime::currentDateTime();
    in.opId = Session().OpId;
    const JsonRequest head = ServerRequestHead();
    // A copy of the lines, captured by value below: building the body does not reach into the
    // form's own table.
    const MemTable lines = FDM_Detail1;

    forms::LinesSaveRequest r;
    r.buildBody = [in, head, lines](JsonRequest &body, QString *error) {
        return BuildSaleSaveBody(in, head, lines, body, error);
    };
    // Turns the reply into a message and a key. A modified shipment keeps its own id, a new one
    // takes the id from the reply.
    r.readReply = [in](const ServerReply &reply) {
        const SaleSaveResult saved = ReadSaleSaveReply(reply, in.isModify, in.recordId);
        forms::LinesSaveOutcome out;
        out.message = saved.message;
        out.key = saved.recordId;
        return out;
    };
    r.succeeded = SaleSaveSucceeded;
    r.failureText = SaleSaveExceptionText;
    r.key = in.recordId;
    r.reloadView = QStringLiteral("v_aa_pactsalelist a");
    r.keyField = QStringLiteral("pactsaleid");
    r.failedText = SaleSaveFailedText;
    r.logWhere = "shipment save";
    r.client = NHP_Edit1;
    r.reloadClient = NHP_Master1;
    startLinesSave(std::move(r), Session().WaitSavingText);
}

// Runs when the save has ended, with the reloaded row in the outcome. After a failure the form
// stays open for another try; after a success the row is handed to the opener and the dialog
// closes.
void TFrm_AA_PactSale1::afterLinesSave(forms::LinesSaveOutcome &outcome)
{
    if (!SaleSaveSucceeded(outcome.message)) {
        // the server's current row becomes the base of the next update
        if (IsModify == 1 && outcome.exact)
            FDM_Master1 = std::move(outcome.reloaded);
        ShowMsg(outcome.message);
        return;
    }
    Saved = 1;
    RecordId = int(outcome.key);
    // Copied before the next step moves the reloaded row out of the outcome; handBack would
    // otherwise get an emptied table.
    const forms::LinesSaveOutcome handed = outcome;
    if (outcome.exact)
        FDM_Master1 = std::move(outcome.reloaded);
    // Comes before accept, so the opener has the row by the time exec returns.
    handBack(outcome.key, IsModify == 1, handed);
    accept();
}
