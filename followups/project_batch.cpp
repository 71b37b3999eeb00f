/*
 * Splits a contract amount into dated plan entries and inserts them one request at a time. The
 * form loads the contract, corrects the inputs and generates a plan into its members; saving
 * freezes that plan in a BatchRequest, and a worker sends it while recording progress in a copy of
 * the BatchState. The copy is taken back when the save ends. After a partial failure the inputs
 * are locked and the same frozen request is sent again, skipping what is already stored, so plan
 * and state must stay in step by index.
 */
#include "followups/project_batch.h"

#include "core/data_colours.h"
#include "followups/followup_widgets.h"
#include "forms/form_style.h"

#include "core/default_dict_values.h"
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/grid_helpers.h"
#include "core/messages.h"
#include "core/right_codes.h"
#include "core/rights.h"
#include "core/sql_text.h"
#include "core/worker_road.h"
#include "forms/form_builders.h"
#include "forms/record_text.h"
#include "listtools/code_lookup_frame.h"
#include "listtools/entity_lookup_frame.h"
#include "listtools/lookup_edit.h"
#include "platform/grid/currency_edit.h"
#include "platform/widgets/date_box.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace followups {

int BatchState::savedCount() const
{
    int n = 0;
    for (bool s : saved)
        n += s ? 1 : 0;
    return n;
}

// Builds the insert of entry i from the frozen request alone, so it can run in the worker without
// touching a widget. The plan's amounts must reach at least to i, since they are indexed without a
// check. billflag may be null.
InsertLists batchInsertLists(const BatchRequest &r, int i, const QString &batchNumber, int *billflag)
{
    const QString date = r.plan.dates.value(i);
    InsertLists l;
    l.always(QStringLiteral("billsource"), QStringLiteral("0"));
    l.always(QStringLiteral("billdate"), SqlText(date));
    l.always(QStringLiteral("opid"), SqlNumber(qint64(r.opId)));
    l.always(QStringLiteral("billtype"), SqlNumber(qint64(r.billType)));
    l.id(QStringLiteral("agentid"), r.agentId);
    l.always(QStringLiteral("amt"), SqlNumber(r.plan.amounts[size_t(i)]));
    l.id(QStringLiteral("chargecurrencyid"), r.currencyId);
    l.id(QStringLiteral("chargetypeid"), r.chargeTypeId);
    // Year and month are cut from the date text by position, so the dates must be in yyyy-mm-dd
    // form: 2025-03-31 gives 2025 and 03.
    l.textAlways(QStringLiteral("pyear"), date.left(4));
    l.textAlways(QStringLiteral("pmonth"), date.mid(5, 2));
    l.textAlways(QStringLiteral("remark"), periodRemark(r.note, i));
    l.always(QStringLiteral("useflag"), QStringLiteral("0"));
    l.always(QStringLiteral("pactid"), SqlNumber(qint64(r.pactId)));
    l.always(QStringLiteral("opdate"), SqlText(r.now));
    l.always(QStringLiteral("updatetime"), SqlText(r.now));
    l.always(QStringLiteral("updateopid"), SqlNumber(qint64(r.opId)));
    // Added last, because an empty number adds the column without a value and the two lists would
    // no longer line up for anything after it.
    const int flag = l.number(batchNumber);
    if (billflag)
        *billflag = flag;
    return l;
}

// Sends the entries not yet stored, in order, and returns the collected error texts, empty when
// none failed. A failed entry does not stop the later ones; its flag stays false, so the next call
// with the same state tries it again.
QString SaveBatchPeriods(const BatchRequest &r, BatchState &state, HttpClient &client)
{
    const int n = int(r.plan.dates.size());
    // The first call starts with all flags false. On a retry the size already matches and the
    // flags are kept, which is what prevents stored entries from being inserted twice.
    if (int(state.saved.size()) != n)
        state.saved.assign(size_t(n), false);
    QString errors;
    for (int i = 0; i < n; ++i) {
        if (state.saved[size_t(i)])
            continue;
        int billflag = 0;
        const InsertLists l = batchInsertLists(r, i, state.batchNumber, &billflag);
        InsertRequest in;
        in.tbname = QStringLiteral("aa_pactproject");
        in.fldname = l.columns();
        in.fldcontent = l.values();
        // The condition is on the key and not on the number, because the entries of a batch are
        // meant to share one number.
        in.condition = QStringLiteral("pactprojectid=0");
        in.repeat = QStringLiteral("单号");
        in.tbid = QStringLiteral("pactprojectid");
        in.billflag = billflag;
        in.billid = followupBillKind(FollowupKind::Project, r.billType);
        in.referbillid = 0;
        in.reloadview = QStringLiteral("v_aa_pactprojectlist");
        // the first entry gives the batch its number
        in.reload = i == 0;
        MemTable reloaded;
        const QString msg = SrvInsert(in, reloaded, client);
        if (!msg.isEmpty()) {
            errors += msg + QStringLiteral("\r\n");
            continue;
        }
        // Set right after each successful insert, so the state stays correct whatever happens to
        // the following entries.
        state.saved[size_t(i)] = true;
        // The number is taken only from a reload of exactly one row. It is kept in the state, so
        // entries sent by a later retry still get the number of the first one.
        if (i == 0 && reloaded.isOpen() && reloaded.recordCount() == 1)
            state.batchNumber = forms::columnText(reloaded, QStringLiteral("tablecode"));
    }
    return errors;
}

} // namespace followups

using namespace followups;

namespace {

const QColor kBlue(forms::colour::Action);
const QColor kRed(DataColour::Emphasis);

// Sets three palette roles because labels draw with WindowText, edits with Text and buttons with
// ButtonText; one helper then serves all of them.
void paint(QWidget *w, const QColor &c, bool bold)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
    if (bold) {
        QFont f = w->font();
        f.setBold(true);
        w->setFont(f);
    }
}

CurrencyEdit *wholeNumberEdit(QWidget *parent)
{
    auto *e = new CurrencyEdit(parent);
    e->setDecimalPlaces(0);
    return e;
}

} // namespace

TFrm_AA_PactProject2::TFrm_AA_PactProject2(int billType, QWidget *owner) : forms::LinesEditor(owner), BillType(billType)
{
    sizeToMainOnShow = false;
    leastSize = QSize();
    setObjectName(QStringLiteral("Frm_AA_PactProject2"));
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);
    forms::initIcons();

    Edit1 = new QLineEdit(this);
    Edit7 = new QLineEdit(this);
    Edit6 = new QLineEdit(this);
    for (QLineEdit *e : {Edit1, Edit7, Edit6})
        e->setReadOnly(true);
    Edit2 = makeAmountEdit(this, false);
    DateTimePicker1 = new DateBox(this);
    DateTimePicker1->setDate(QDate::currentDate());
    Box_ChargeCycle = new QComboBox(this);
    Edit5 = wholeNumberEdit(this);
    Edit4 = wholeNumberEdit(this);
    Box_Agent = new LookupEdit(this);
    Box_Agent->setPlaceholderText(QStringLiteral("下拉选择"));
    Box_Chargecurrency = new LookupEdit(this);
    Box_Chargecurrency->setPlaceholderText(QStringLiteral("下拉选择或双击删除"));
    Box_Chargetype = new LookupEdit(this);
    Box_Chargetype->setPlaceholderText(QStringLiteral("下拉选择或双击删除"));
    Edit3 = new QLineEdit(this);
    Edit3->setMaxLength(100);

    // Currency and payment method share this one panel and lookup frame. Each popupInit handler
    // therefore points the frame at its own table and box every time the drop-down opens.
    PL_OneQuery = new LookupPanel(this);
    Frm_AA_OneQuery1 = new TFrm_AA_OneQuery(PL_OneQuery);
    PL_TwoQuery = new LookupPanel(this);
    Frm_AA_TwoQuery1 = new TFrm_AA_TwoQuery(PL_TwoQuery);
    Box_Agent->setPopupPanel(PL_TwoQuery);
    connect(Box_Agent, &LookupEdit::popupInit, this, [this] {
        Frm_AA_TwoQuery1->OpenLookup(PL_TwoQuery, Box_Agent, QStringLiteral("v_aa_stafflist"), QStringLiteral("staffid"),
                                     QStringLiteral("staffid,tablecode,name,departmentid,by_department"), QString());
    });
    Box_Chargecurrency->setPopupPanel(PL_OneQuery);
    connect(Box_Chargecurrency, &LookupEdit::popupInit, this, [this] {
        Frm_AA_OneQuery1->OpenLookup(PL_OneQuery, Box_Chargecurrency, QStringLiteral("aa_chargecurrency"),
                                     QStringLiteral("chargecurrencyid"), QStringLiteral("*"), QString());
    });
    Box_Chargetype->setPopupPanel(PL_OneQuery);
    connect(Box_Chargetype, &LookupEdit::popupInit, this, [this] {
        Frm_AA_OneQuery1->OpenLookup(PL_OneQuery, Box_Chargetype, QStringLiteral("aa_chargetype"),
                                     QStringLiteral("chargetypeid"), QStringLiteral("*"), QString());
    });

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    auto *grid = new QGridLayout;
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 7);
    grid->setVerticalSpacing(8);
    int r = 0;
    // Adds one caption and field row and returns the label, which lets the caller colour it or
    // keep it for FormShow. The counter r moves on with each call, so the order of the calls is
    // the order on screen.
    auto add = [&](const QString &caption, QWidget *field) {
        auto *l = new QLabel(caption, this);
        l->setBuddy(field);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(l, r, 0);
        grid->addWidget(field, r, 1);
        field->setMinimumHeight(26);
        ++r;
        return l;
    };
    const bool paying = BillType == 1;
    add(QStringLiteral("合同编号："), Edit1);
    add(QStringLiteral("合同名称："), Edit7);
    add(QStringLiteral("总金额/已/待："), Edit6);
    paint(add(QStringLiteral("计划总额："), Edit2), kRed, true);
    paint(Edit2, kRed, true);
    add(QStringLiteral("开始日期："), DateTimePicker1);
    add(QStringLiteral("计划类型："), Box_ChargeCycle);
    add(QStringLiteral("计划期数："), Edit5);
    add(QStringLiteral("计划间隔："), Edit4);
    add(QStringLiteral("经办人："), Box_Agent);
    LB_Currency = add(paying ? QStringLiteral("付款币种：") : QStringLiteral("收款币种："), Box_Chargecurrency);
    LB_Chargetype = add(paying ? QStringLiteral("付款方式：") : QStringLiteral("收款方式："), Box_Chargetype);
    add(QStringLiteral("说明："), Edit3);
    // After the twelve rows 0 to 11, r is 12; the stretch goes to that empty row and the fields
    // stay together at the top.
    grid->setRowStretch(r, 1);
    row->addLayout(grid, 1);

    BtPreview = new QPushButton(QStringLiteral("预览明细(&O)"), this);
    paint(BtPreview, kBlue, false);
    BtSave = new QPushButton(QStringLiteral("保存(&S)"), this);
    BtExit = new QPushButton(QStringLiteral("退出(&C)"), this);
    auto *buttons = new QVBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {BtPreview, BtSave, BtExit}) {
        // A dialog's auto-default button would be pressed by Enter in a field, while here Enter is
        // to move along the field chain.
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setMinimumWidth(110);
        buttons->addWidget(b);
    }
    row->addLayout(buttons);
    connect(BtPreview, &QPushButton::clicked, this, &TFrm_AA_PactProject2::PreviewClick);
    connect(BtSave, &QPushButton::clicked, this, &TFrm_AA_PactProject2::SaveClick);
    connect(BtExit, &QPushButton::clicked, this, &TFrm_AA_PactProject2::reject);
    // Can fire before the contract has arrived; updateTotals ignores such calls.
    connect(Edit2, &CurrencyEdit::valueChanged, this, &TFrm_AA_PactProject2::updateTotals);

    // The last stop is chosen when it is reached, not now, because rights and the contract load
    // can switch the save button on or off later.
    chainFields({Edit1, Edit7, Edit6, Edit2, DateTimePicker1, Box_ChargeCycle, Edit5, Edit4, Box_Agent, Box_Chargecurrency,
                 Box_Chargetype, Edit3},
                [this]() -> QWidget * { return BtSave->isEnabled() ? BtSave : BtExit; });
    setWindowTitle(paying ? QStringLiteral("批量生成付款计划") : QStringLiteral("批量生成收款计划"));
    resize(600, 470);
}

void TFrm_AA_PactProject2::FormShow()
{
    const bool paying = BillType == 1;
    setWindowTitle(paying ? QStringLiteral("批量生成付款计划") : QStringLiteral("批量生成收款计划"));
    LB_Currency->setText(paying ? QStringLiteral("付款币种：") : QStringLiteral("收款币种："));
    LB_Chargetype->setText(paying ? QStringLiteral("付款方式：") : QStringLiteral("收款方式："));
    // Set before the load, which may still switch the button off. During the load SaveClick is
    // held back by m_contractLoaded, not by the button.
    BtSave->setEnabled(HasRight(paying ? Rights::PaymentPlanAdd : Rights::ReceiptPlanAdd));
    LoadPlanContract();
}

// Reads the contract's single row in a worker. The fetch fills a local table, and the form's own
// table and widgets are touched only inside ctx.sync and in the load callback.
void TFrm_AA_PactProject2::LoadPlanContract()
{
    HttpClient client = NHP_Pact;
    const QString condition = QStringLiteral("pactid=") + SqlNumber(qint64(PactId));
    QPointer<TFrm_AA_PactProject2> self(this);
    WorkerOptions options = formLoad(Session().WaitLoadingText, [self] {
        self->Edit2->setFocus(Qt::OtherFocusReason);
        self->Edit2->setCursorPosition(self->Edit2->text().size());
        emit self->loadFinished();
    });
    RunWorker(this, std::move(options), [self, client, condition](WorkerContext &ctx) mutable {
        MemTable pact;
        SrvGetPackData(pact, client, 0, QStringLiteral("v_aa_pactlist a"),
                       QStringLiteral("pactid,tablecode,name,by_t_yskamt,by_t_yfkamt,amt,by_t_wskamt,by_t_wfkamt"),
                       QStringLiteral("pactid asc"), 1, condition);
        ctx.sync([&] {
            self->FDM_Pact = std::move(pact);
            if (self->FDM_Pact.isOpen() && self->FDM_Pact.recordCount() == 1) {
                // Must precede ShowPlanContract, whose final updateTotals returns at once while
                // the flag is false.
                self->m_contractLoaded = true;
                self->ShowPlanContract();
                return;
            }
            // nothing to plan against: preview and save stay off
            self->m_contractLoaded = false;
            self->BtPreview->setEnabled(false);
            self->BtSave->setEnabled(false);
            ctx.setMessage(LangText(QStringLiteral("读取合同数据失败，不能生成计划！请关闭窗口后重试。")));
        });
    });
}

void TFrm_AA_PactProject2::ShowPlanContract()
{
    const bool paying = BillType == 1;
    FDM_Pact.first();
    Box_ChargeCycle->clear();
    Box_ChargeCycle->addItems({QStringLiteral("天"), QStringLiteral("月"), QStringLiteral("季"), QStringLiteral("年")});
    // The items stand in the order of the PeriodKind values, 0 day to 3 year, and the index is
    // later used directly as the kind; reordering them would change the generated dates.
    Box_ChargeCycle->setCurrentIndex(PeriodMonth);
    Edit1->setText(forms::columnText(FDM_Pact, QStringLiteral("tablecode")));
    Edit7->setText(forms::columnText(FDM_Pact, QStringLiteral("name")));
    // The proposed plan total is the contract's open amount for this side, and an empty column
    // counts as 0. The user may overwrite it.
    const QString open = forms::columnText(FDM_Pact, paying ? QStringLiteral("by_t_wfkamt") : QStringLiteral("by_t_wskamt"));
    Edit2->setValue(Decimal::parse(open.isEmpty() ? QStringLiteral("0") : open));
    DateTimePicker1->setDate(QDate::currentDate());
    Edit5->setValue(Decimal::fromInt(3));
    Edit4->setValue(Decimal::fromInt(1));
    Box_Agent->setPick(Session().OpId, Session().OpName);
    Box_Chargecurrency->setPick(DefaultChargeCurrencyId, DefaultChargeCurrencyName);
    Box_Chargetype->setPick(DefaultChargeTypeId, DefaultChargeTypeName);
    Edit3->clear();
    updateTotals();
}

void TFrm_AA_PactProject2::updateTotals()
{
    if (!m_contractLoaded)
        return;
    const bool paying = BillType == 1;
    // the amounts as the form shows them, also while 计划总额 is typed in
    Edit6->setText(planTotalsText(
        forms::columnText(FDM_Pact, QStringLiteral("amt")),
        forms::columnText(FDM_Pact, paying ? QStringLiteral("by_t_yfkamt") : QStringLiteral("by_t_yskamt")),
        Edit2->value(), Edit2->displayFormat()));
}

// A field without a readable value leaves its optional empty, which the correction treats like an
// out-of-range input.
followups::PlanInputs TFrm_AA_PactProject2::fieldInputs() const
{
    PlanInputs in;
    in.total = Edit2->value();
    if (const std::optional<Decimal> c = Edit5->value())
        in.count = c->toDouble();
    if (const std::optional<Decimal> i = Edit4->value())
        in.interval = i->toDouble();
    return in;
}

// Writes back only the fields whose value was replaced, so valid input is not rewritten. A count
// of 0, for example, becomes a visible 3, while a count of 12 is left alone.
void TFrm_AA_PactProject2::CorrectInputs()
{
    const PlanInputs in = fieldInputs();
    const CorrectedInputs c = followups::CorrectInputs(in);
    if (!in.total || in.total->units < 0)
        Edit2->setValue(c.total);
    if (!in.count || *in.count <= 0)
        Edit5->setValue(Decimal::fromInt(c.count));
    if (!in.interval || *in.interval <= 0)
        Edit4->setValue(Decimal::fromInt(c.interval));
}

// Fills the plan members that both preview and save read, so the two cannot differ for the same
// inputs. The last entry absorbs the remainder: 100 over 3 periods with a regular amount of 33
// gives 33, 33 and 34.
void TFrm_AA_PactProject2::GeneratePlan()
{
    const PlanInputs in = fieldInputs();
    const CorrectedInputs c = followups::CorrectInputs(in);
    PlanTotal = c.total;
    PeriodCount = c.count;
    PeriodInterval = c.interval;
    PeriodKind = Box_ChargeCycle->currentIndex();
    const GeneratedPlan plan = followups::GeneratePlan(c, DateTimePicker1->date(), PeriodKind);
    PeriodAmount = plan.periodAmount;
    PlanDates = plan.dates;
    PlanAmounts = plan.amounts;
}

void TFrm_AA_PactProject2::PreviewClick()
{
    if (!m_contractLoaded || isBusy())
        return;
    if (!m_batch.started() && forms::refuseBadDate({DateTimePicker1}))
        return;
    // Once a batch has started, the preview shows the plan being saved instead of generating a new
    // one, which might not match the entries already stored.
    if (!m_batch.started()) {
        CorrectInputs();
        GeneratePlan();
    }
    GeneratedPlan plan;
    plan.periodAmount = PeriodAmount;
    plan.dates = PlanDates;
    plan.amounts = PlanAmounts;
    ShowMsg(planPreviewText(plan));
}

// Locks the inputs after a failed save, because a retry sends the stored request and edits made
// here would have no effect.
void TFrm_AA_PactProject2::lockInputs(bool locked)
{
    // 计划总额 only read-only: it takes the focus after a failed save
    Edit2->setReadOnly(locked);
    for (QWidget *w : std::initializer_list<QWidget *>{DateTimePicker1, Box_ChargeCycle, Edit5, Edit4, Box_Agent,
                                                       Box_Chargecurrency, Box_Chargetype, Edit3})
        w->setEnabled(!locked);
}

// Starts a save or resumes an unfinished one. Until a batch has started, every click rebuilds the
// request from the fields, so answering no to the question leaves the form free to be changed;
// afterwards the stored request is reused as it is.
void TFrm_AA_PactProject2::SaveClick()
{
    if (!m_contractLoaded || isBusy() || !BtSave->isEnabled())
        return;
    if (!m_batch.started() && forms::refuseBadDate({DateTimePicker1}))
        return;
    if (!m_batch.started()) {
        CorrectInputs();
        GeneratePlan();
        BatchRequest r;
        r.pactId = PactId;
        r.billType = BillType;
        r.opId = Session().OpId;
        r.agentId = Box_Agent->tag();
        r.currencyId = Box_Chargecurrency->tag();
        r.chargeTypeId = Box_Chargetype->tag();
        r.note = Edit3->text();
        r.plan.periodAmount = PeriodAmount;
        r.plan.dates = PlanDates;
        r.plan.amounts = PlanAmounts;
        m_batchRequest = r;
    }
    if (!AskYesNo(LangText(QStringLiteral("是否确定批量生成计划明细？")), this))
        return;
    // The only part of the request renewed on a retry, so entries stored later carry the time of
    // their own attempt.
    m_batchRequest.now = forms::nowText();
    const BatchRequest request = m_batchRequest;
    // The worker writes to this copy and leaves m_batch alone while it runs. The lambda and the
    // form share ownership, so the flags outlive whichever lets go first.
    auto state = std::make_shared<BatchState>(m_batch);
    m_saving = state;
    forms::LinesSaveRequest r;
    r.send = [request, state](HttpClient &client) {
        forms::LinesSaveOutcome out;
        out.message = SaveBatchPeriods(request, *state, client);
        return out;
    };
    r.logWhere = "batch plan save";
    r.client = NHP_Save;
    startLinesSave(std::move(r), Session().WaitSavingText);
}

void TFrm_AA_PactProject2::afterLinesSave(forms::LinesSaveOutcome &outcome)
{
    // Taken back before the message is looked at, so that both the partial and the complete case
    // leave the right count for savedCount, which is also read after the window has closed.
    if (m_saving)
        m_batch = *m_saving;
    m_saving.reset();
    // Each failed entry adds at least a line break to the message, so an empty one means that
    // nothing is left to send.
    if (outcome.message.isEmpty()) {
        Saved = 1;
        accept();
        return;
    }
    // what was saved stays saved; the next 保存 sends only the rest
    lockInputs(true);
    QString text = outcome.message;
    const int saved = m_batch.savedCount();
    // With 2 of 5 entries stored the text reports 2 saved and 3 not saved. When none was stored,
    // the error texts stand alone.
    if (saved > 0)
        text += LangText(QStringLiteral("已保存%1期，未保存%2期；再次“保存”只保存未保存的各期。"))
                    .arg(saved)
                    .arg(int(m_batch.saved.size()) - saved);
    ShowMsg(text);
    Edit2->setFocus(Qt::OtherFocusReason);
    Edit2->setCursorPosition(Edit2->text().size());
}
