/*
 * One editor serves payments (BillType 1) and receipts, and can be opened on its own or from a
 * plan or invoice row. In the linked case FormShow() first reads that row into FDM_ReferData1, and
 * clearForNew() then takes the link and the proposed amount from it. Existing records are shown by
 * fillFromRecord() instead. planSave() turns the fields into an update or an insert; after a
 * linked insert it re-reads the plan or invoice row, and handBackTarget() names where the result
 * goes.
 */
#include "followups/charge_edit.h"

#include "followups/followup_widgets.h"

#include "core/default_dict_values.h"
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/grid_helpers.h"
#include "core/sql_text.h"
#include "core/worker_road.h"
#include "listtools/entity_lookup_frame.h"
#include "listtools/lookup_edit.h"
#include "platform/grid/currency_edit.h"
#include "platform/widgets/date_box.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>

using namespace followups;


TFrm_AA_PactCharge1::TFrm_AA_PactCharge1(int billType, QWidget *owner)
    : FollowupEditor(FollowupKind::Charge, billType, owner)
{
    setObjectName(QStringLiteral("Frm_AA_PactCharge1"));
    resize(560, 520);
}

// Creates the fields before anything refers to them: the rows, the lookup handlers and the enter
// order below all capture or list these pointers. BillType changes the captions and the staff
// filter, but the set of fields stays the same.
void TFrm_AA_PactCharge1::buildOwnRows()
{
    const bool paying = BillType == 1;
    Box_Chargeop = makeLookupEdit(QStringLiteral("下拉选择"));
    Box_LinkProject = makeLookupEdit(QStringLiteral("下拉选择"));
    Edit7 = makeAmountEdit(this, true);
    Edit2 = makeAmountEdit(this, false);
    Box_Chargecurrency = makeLookupEdit(QStringLiteral("下拉选择或双击删除"));
    Box_Chargetype = makeLookupEdit(QStringLiteral("下拉选择或双击删除"));
    Box_LinkInvoice = makeLookupEdit(QStringLiteral("下拉选择"));
    Edit6 = makeAmountEdit(this, true);
    Edit5 = new QLineEdit(this);
    // Display only: the invoice number is filled by the invoice lookup or from a loaded row, and
    // planSave() does not write it.
    Edit5->setReadOnly(true);
    Edit5->setFocusPolicy(Qt::NoFocus);
    Edit5->setEnabled(false);
    Edit4 = new QLineEdit(this);
    Edit4->setMaxLength(100);
    Edit3 = new QLineEdit(this);
    Edit3->setMaxLength(100);

    addRow(paying ? QStringLiteral("付款人：") : QStringLiteral("收款人："), Box_Chargeop);
    addRow(QStringLiteral("关联计划单号："), Box_LinkProject);
    addRow(QStringLiteral("关联计划金额："), Edit7);
    QLabel *amount = addRow(paying ? QStringLiteral("付款金额：") : QStringLiteral("收款金额："), Edit2);
    markMain(amount);
    markMain(Edit2);
    addRow(paying ? QStringLiteral("付款币种：") : QStringLiteral("收款币种："), Box_Chargecurrency);
    addRow(paying ? QStringLiteral("付款方式：") : QStringLiteral("收款方式："), Box_Chargetype);
    addRow(QStringLiteral("关联开票单号："), Box_LinkInvoice);
    addRow(QStringLiteral("关联发票金额："), Edit6);
    addRow(QStringLiteral("关联发票号码："), Edit5);
    addRow(QStringLiteral("凭证号："), Edit4);
    addRow(QStringLiteral("说明："), Edit3);

    // Payers and receivers carry separate flags in the staff data, so the filter has to follow
    // BillType just as the caption does.
    connectStaffLookup(Box_Chargeop, [this] {
        return BillType == 1 ? QStringLiteral("fkr_flag=1") : QStringLiteral("skr_flag=1");
    });
    connectCodeLookup(Box_Chargecurrency, QStringLiteral("aa_chargecurrency"), QStringLiteral("chargecurrencyid"));
    connectCodeLookup(Box_Chargetype, QStringLiteral("aa_chargetype"), QStringLiteral("chargetypeid"));
    Box_LinkProject->setPopupPanel(PL_TwoQuery);
    // Both link lookups share the popup Frm_AA_TwoQuery1, so each one points it at its own target
    // fields just before opening; otherwise a plan pick could fill the invoice amount. The
    // condition is built at that moment from the current PactId: for BillType 1 and contract 12 it
    // reads "useflag=0 and billtype=1 and pactid=12".
    connect(Box_LinkProject, &LookupEdit::popupInit, this, [this] {
        Frm_AA_TwoQuery1->SetChargeEdits(Box_Chargecurrency, Box_Chargetype, Edit2, Edit7);
        Frm_AA_TwoQuery1->OpenLookup(PL_TwoQuery, Box_LinkProject, QStringLiteral("v_aa_pactprojectlist"),
                                     QStringLiteral("pactprojectid"), QStringLiteral("*"),
                                     QStringLiteral("useflag=0 and billtype=") + SqlNumber(qint64(BillType))
                                         + QStringLiteral(" and pactid=") + SqlNumber(qint64(PactId)));
    });
    Box_LinkInvoice->setPopupPanel(PL_TwoQuery);
    // Differs from the plan lookup in three ways: the linked amount goes to Edit6, the invoice
    // number field Edit5 is handed over as well, and there is no useflag test, so invoices are
    // listed whatever their useflag.
    connect(Box_LinkInvoice, &LookupEdit::popupInit, this, [this] {
        Frm_AA_TwoQuery1->SetChargeEdits(Box_Chargecurrency, Box_Chargetype, Edit2, Edit6);
        Frm_AA_TwoQuery1->OpenLookup(PL_TwoQuery, Box_LinkInvoice, QStringLiteral("v_aa_pactinvoicelist"),
                                     QStringLiteral("pactinvoiceid"), QStringLiteral("*"),
                                     QStringLiteral("billtype=") + SqlNumber(qint64(BillType))
                                         + QStringLiteral(" and pactid=") + SqlNumber(qint64(PactId)),
                                     nullptr, {Edit5});
    });
    // The lookups write the linked amounts as plain text; show them in the
    // amount picture again once the pick lands.
    auto reshow = [](CurrencyEdit *e) {
        // Setting the value again reformats the text. A field that has the focus is left alone so
        // that typing in progress is not rewritten.
        if (!e->hasFocus())
            e->setValue(e->value());
    };
    // Edit2 is refreshed along with the linked amount because both lookups are given it as a
    // target too.
    connect(Box_LinkProject, &LookupEdit::tagChanged, this, [this, reshow] {
        reshow(Edit7);
        reshow(Edit2);
    });
    connect(Box_LinkInvoice, &LookupEdit::tagChanged, this, [this, reshow] {
        reshow(Edit6);
        reshow(Edit2);
    });
    setEnterOrder({Edit1, DateTimePicker1, Box_Chargeop, Box_LinkProject, Edit7, Edit2, Box_Chargecurrency,
                   Box_Chargetype, Box_LinkInvoice, Edit6, Edit5, Edit4, Edit3});
}

// Without a linked row the base form opens at once. With one, the base FormShow() is held back
// until the worker has finished, because clearForNew() takes its defaults from the row being read.
void TFrm_AA_PactCharge1::FormShow()
{
    // An existing record brings its own links and amounts, so the linked row is read only when
    // adding.
    const std::optional<LinkedRowRead> link =
        IsModify == 1 ? std::nullopt : linkedRowAtOpening(OpenContext, LinkInvoiceId, LinkProjectId);
    if (!link) {
        forms::RecordEditor::FormShow();
        return;
    }
    // the row it was opened from gives the defaults: read it first
    HttpClient client = NHP_ReferData1;
    const LinkedRowRead read = *link;
    // The editor can be destroyed while the worker runs, so the busy callback tests this pointer
    // before touching the form.
    QPointer<TFrm_AA_PactCharge1> self(this);
    WorkerOptions options;
    options.waitText = Session().WaitLoadingText;
    options.focusWindowAfter = false;
    options.onBusy = [self](bool busy) {
        // closed meanwhile: nothing more to load
        if (self && !busy && self->isVisible())
            self->forms::RecordEditor::FormShow();
    };
    RunWorker(this, std::move(options), [self, client, read](WorkerContext &ctx) mutable {
        MemTable row;
        SrvGetPackData(row, client, 0, read.view, QStringLiteral("*"), read.keyField + QStringLiteral(" asc"), 1,
                       read.keyField + QLatin1Char('=') + SqlNumber(read.key));
        // The worker fills a local table and moves it into the member in one step inside sync, so
        // the form does not see a half-filled row.
        ctx.sync([&] { self->FDM_ReferData1 = std::move(row); });
    });
}

// The key condition should match one row. If the read failed or the row is gone, this is false and
// the new record simply starts without link defaults.
bool TFrm_AA_PactCharge1::referLoaded() const
{
    return FDM_ReferData1.isOpen() && FDM_ReferData1.recordCount() == 1;
}

// Gives an empty text for an unknown column as well as for a row that is not loaded, so callers
// need no test of their own; toInt() on it yields 0.
QString TFrm_AA_PactCharge1::referText(const QString &field) const
{
    const int c = FDM_ReferData1.findColumn(field);
    return c >= 0 && referLoaded() ? FDM_ReferData1.text(0, c) : QString();
}

// Order matters for Edit2: the plan branch sets it to the plan's amount or to zero, and the
// invoice branch further down may then overwrite that zero. OpenContext holds one value, so at
// most one of the two links is prefilled.
void TFrm_AA_PactCharge1::clearForNew()
{
    showCommonNew();
    Box_Chargeop->setPick(Session().OpId, Session().OpName);
    // the link defaults only for the record the editor was opened for
    const bool fromPlan = (OpenContext == 2 || OpenContext == 4) && referLoaded() && RecordId == 0 && !Saved;
    // Contexts 1 and 3 come from an invoice, 2 and 4 from a plan. Once a record has been saved, or
    // one with a key is loaded, the next new record starts with empty links, so the same open
    // amount is not proposed twice.
    const bool fromInvoice = (OpenContext == 1 || OpenContext == 3) && referLoaded() && RecordId == 0 && !Saved;
    auto amount = [](const QString &text) { return Decimal::parse(text); };
    if (fromPlan) {
        Box_LinkProject->setPick(referText(QStringLiteral("pactprojectid")).toInt(),
                                 referText(QStringLiteral("tablecode")));
        Edit7->setValue(amount(referText(QStringLiteral("amt"))));
        // The proposal is what is still open, not the full plan amount: a plan of 1000 with
        // by_wjamt 400 shows 1000 in Edit7 and 400 in Edit2.
        Edit2->setValue(amount(referText(QStringLiteral("by_wjamt"))));
    } else {
        Box_LinkProject->clearPick();
        Edit7->setValue(Decimal::fromInt(0));
        Edit2->setValue(Decimal::fromInt(0));
    }
    Box_Chargecurrency->setPick(DefaultChargeCurrencyId, DefaultChargeCurrencyName);
    Box_Chargetype->setPick(DefaultChargeTypeId, DefaultChargeTypeName);
    if (fromInvoice) {
        Box_LinkInvoice->setPick(referText(QStringLiteral("pactinvoiceid")).toInt(),
                                 referText(QStringLiteral("tablecode")));
        Edit5->setText(referText(QStringLiteral("invoiceno")));
        Edit6->setValue(amount(referText(QStringLiteral("invoiceamt"))));
        // Replaces the zero set by the plan branch above, so this block has to stay after it.
        Edit2->setValue(amount(referText(QStringLiteral("by_wjamt"))));
    } else {
        Box_LinkInvoice->clearPick();
        Edit5->clear();
        Edit6->setValue(Decimal::fromInt(0));
    }
    Edit4->clear();
    Edit3->clear();
}

// The linked amounts and numbers come from by_ columns of the loaded record, so no extra read of
// the plan or invoice is needed. An amount without a value is shown as 0.
void TFrm_AA_PactCharge1::fillFromRecord()
{
    showCommonRecord();
    pickFromLoaded(Box_Chargeop, QStringLiteral("chargeopid"), QStringLiteral("by_chargeop"));
    pickFromLoaded(Box_LinkProject, QStringLiteral("pactprojectid"), QStringLiteral("by_pactprojectno"));
    Edit7->setValue(loadedAmount(QStringLiteral("by_pactprojectamt")).value_or(Decimal::fromInt(0)));
    Edit2->setValue(loadedAmount(QStringLiteral("amt")).value_or(Decimal::fromInt(0)));
    pickFromLoaded(Box_Chargecurrency, QStringLiteral("chargecurrencyid"), QStringLiteral("by_chargecurrency"));
    pickFromLoaded(Box_Chargetype, QStringLiteral("chargetypeid"), QStringLiteral("by_chargetype"));
    pickFromLoaded(Box_LinkInvoice, QStringLiteral("pactinvoiceid"), QStringLiteral("by_pactinvoiceno1"));
    Edit6->setValue(loadedAmount(QStringLiteral("by_invoiceamt")).value_or(Decimal::fromInt(0)));
    Edit5->setText(loadedText(QStringLiteral("by_pactinvoiceno2")));
    Edit4->setText(loadedText(QStringLiteral("docno")));
    Edit3->setText(loadedText(QStringLiteral("remark")));
}

// Does not refuse: an amount outside the range is brought into it and written back to the field,
// so the operator sees the figure that will be stored.
bool TFrm_AA_PactCharge1::validateOwn()
{
    // ClampAmount
    Edit2->setValue(clampAmount(Edit2->value()));
    return true;
}

QWidget *TFrm_AA_PactCharge1::firstField()
{
    return Edit2;
}

forms::SavePlan TFrm_AA_PactCharge1::planSave(const QString &now)
{
    // Clamped here as well, so the statement does not depend on validateOwn() having run before.
    const Decimal amount = clampAmount(Edit2->value());
    // An update passes each loaded value next to the current one, whereas an insert has only the
    // current ones. A new stored field must therefore be added to both branches, and to
    // clearForNew() and fillFromRecord().
    if (SaveMode == 2) {
        SetList s = setHead();
        s.id(QStringLiteral("chargeopid"), loadedId(QStringLiteral("chargeopid")), Box_Chargeop->tag());
        s.id(QStringLiteral("pactprojectid"), loadedId(QStringLiteral("pactprojectid")), Box_LinkProject->tag());
        s.amount(QStringLiteral("amt"), loadedAmount(QStringLiteral("amt")), amount);
        s.id(QStringLiteral("chargecurrencyid"), loadedId(QStringLiteral("chargecurrencyid")),
             Box_Chargecurrency->tag());
        s.id(QStringLiteral("chargetypeid"), loadedId(QStringLiteral("chargetypeid")), Box_Chargetype->tag());
        s.id(QStringLiteral("pactinvoiceid"), loadedId(QStringLiteral("pactinvoiceid")), Box_LinkInvoice->tag());
        s.text(QStringLiteral("docno"), loadedText(QStringLiteral("docno")), Edit4->text());
        s.text(QStringLiteral("remark"), loadedText(QStringLiteral("remark")), Edit3->text());
        return finishUpdate(s, now);
    }
    InsertLists l = insertHead();
    l.id(QStringLiteral("chargeopid"), Box_Chargeop->tag());
    l.id(QStringLiteral("pactprojectid"), Box_LinkProject->tag());
    l.always(QStringLiteral("amt"), SqlNumber(amount));
    l.id(QStringLiteral("chargecurrencyid"), Box_Chargecurrency->tag());
    l.id(QStringLiteral("chargetypeid"), Box_Chargetype->tag());
    l.id(QStringLiteral("pactinvoiceid"), Box_LinkInvoice->tag());
    l.text(QStringLiteral("docno"), Edit4->text());
    l.text(QStringLiteral("remark"), Edit3->text());
    forms::SavePlan p = finishInsert(l, now);
    // No linked row means the plain insert plan is complete; otherwise the sending step is
    // replaced below.
    const std::optional<LinkedRowRead> link = linkedRowAfterSave(OpenContext, LinkInvoiceId, LinkProjectId);
    if (!link)
        return p;
    // Opened from an invoice or plan row: that row, re-read with its new open
    // amount, goes back to the caller instead of the new receipt.
    InsertRequest in;
    // The request repeats the plan's own columns, values, condition and duplicate test, so the
    // linked route inserts the same record as the plain one would.
    in.tbname = info().table;
    in.fldname = p.fldname;
    in.fldcontent = p.fldcontent;
    in.condition = p.condition;
    in.repeat = p.repeat;
    in.tbid = info().keyField;
    in.billflag = p.billflag;
    in.billid = p.billid;
    in.referbillid = p.referbillid;
    in.reloadview = info().view;
    // The new receipt is not wanted back: the reloaded table is filled by the linked row's read
    // below.
    in.reload = false;
    const LinkedRowRead read = *link;
    // Captured by value, because the function is run after planSave() has returned and its locals
    // are gone.
    p.send = [in, read](HttpClient &client, MemTable &reloaded, int *newId) {
        // The insert must come first, since the linked row's open amount changes only once the
        // receipt is stored. On a refusal its text is returned and nothing is re-read.
        const QString r = SrvInsert(in, reloaded, client, newId);
        if (!r.isEmpty())
            return r;
        // A caller that shows reminder rows needs the row in that shape; other callers get it from
        // the linked view by its key.
        if (read.report)
            ReadReminderRow(reloaded, client, read.reportFlag, read.keyField, read.key);
        else
            SrvGetPackData(reloaded, client, 0, read.view, QStringLiteral("*"), read.keyField + QStringLiteral(" asc"),
                           1, read.keyField + QLatin1Char('=') + SqlNumber(read.key));
        return r;
    };
    return p;
}

// Works from the same context and link keys as linkedRowAfterSave() in planSave(). The two must
// agree, or the caller would place the re-read row under the wrong key.
HandBackTarget TFrm_AA_PactCharge1::handBackTarget(const forms::SavedRecord &saved) const
{
    return chargeHandBack(OpenContext, saved.modified, saved.key, LinkInvoiceId, LinkProjectId);
}
