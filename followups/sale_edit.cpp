// The shipment editor's form, its loads, the read-only state and the keyboard.
#include "followups/sale_edit.h"

#include "followups/sale_rules.h"
#include "core/change_capture.h"
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/grid_helpers.h"
#include "core/grid_layout.h"
#include "core/worker_road.h"
#include "forms/form_builders.h"
#include "forms/form_style.h"
#include "listtools/code_lookup_frame.h"
#include "listtools/entity_lookup_frame.h"
#include "listtools/lookup_edit.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/date_box.h"
#include "platform/widgets/wait_spinner.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *caption(QWidget *parent, const QString &text)
{
    return forms::makeCaption(parent, text);
}

QLineEdit *textBox(QWidget *parent, const char *name, int length)
{
    return forms::makeTextBox(parent, name, length);
}

LookupEdit *lookupBox(QWidget *parent, const char *name)
{
    return forms::makeLookupBox(parent, name, QStringLiteral("下拉选择"), true);
}

const QString kView = QStringLiteral("v_aa_pactsalelist a");

} // namespace

// buildForm has to come first, because the lookups, the field chain, the button connections and
// the label load all use widgets it creates. No shipment data is requested here; that waits for
// FormShow.
TFrm_AA_PactSale1::TFrm_AA_PactSale1(QWidget *owner) : forms::LinesEditor(owner)
{
    setObjectName(QStringLiteral("TFrm_AA_PactSale1"));
    // All four clients get the common limits first. The longer response limit for the lines must
    // stay behind this loop, which would otherwise set it back to 30000.
    for (HttpClient *c : {&NHP_Master1, &NHP_Detail1, &NHP_Edit1, &NHP_Default}) {
        c->setConnectionTimeout(5000);
        c->setResponseTimeout(30000);
    }
    // a contract's lines may be many
    NHP_Detail1.setResponseTimeout(180000);
    buildForm();
    connectLookups();
    // The end of the chain is worked out when it is needed, not now: applyLock disables 保存 for a
    // locked shipment, and a disabled button cannot take the focus, so the chain then ends at 退出.
    chainFields({m_DateTimePicker1, m_Edit1, m_EditOP, m_Edit8, m_Edit9, m_Edit5, m_Edit3, m_Edit4, m_Box_Department,
                 m_Box_Salesman, m_Edit2},
                [this]() -> QWidget * { return m_BitBtn1->isEnabled() ? m_BitBtn1 : m_BitBtn2; });
    connect(m_BitBtn1, &QPushButton::clicked, this, &TFrm_AA_PactSale1::BitBtn1Click);
    connect(m_BitBtn2, &QPushButton::clicked, this, &TFrm_AA_PactSale1::reject);
    leastSize = QSize(forms::MinFormWidth, forms::MinFormHeight);
    setMinimumSize(leastSize);
    resize(960, 600);
    loadLabels(SaleLabelLayout, AID_Label, {GridPanel1});
}

TFrm_AA_PactSale1::~TFrm_AA_PactSale1() = default;

void TFrm_AA_PactSale1::buildForm()
{
    setWindowTitle(QStringLiteral("发货单"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(8, 6, 8, 8);
    root->setSpacing(6);

    auto *top = new QHBoxLayout;
    LB_Title = new QLabel(QStringLiteral("发货单"), this);
    LB_Title->setObjectName(QStringLiteral("LB_Title"));
    QFont title = forms::headingFont(font());
    title.setPointSizeF(title.pointSizeF() * 1.3);
    title.setUnderline(true);
    LB_Title->setFont(title);
    LB_Title->setAlignment(Qt::AlignCenter);
    // Two spinners, because the label load started by the constructor and the header load started
    // by startLoadWorker can overlap and each shows its own progress.
    AID_Label = new WaitSpinner(this);
    AID_Cmmon = new WaitSpinner(this);
    top->addStretch(1);
    top->addWidget(LB_Title);
    top->addStretch(1);
    for (WaitSpinner *s : {AID_Label, AID_Cmmon}) {
        s->hide();
        top->addWidget(s);
    }
    root->addLayout(top);

    GridPanel1 = new QWidget(this);
    GridPanel1->setObjectName(QStringLiteral("GridPanel1"));
    auto *g = new QGridLayout(GridPanel1);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(4);
    g->setVerticalSpacing(4);
    QWidget *p = GridPanel1;
    m_DateTimePicker1 = new DateBox(p);
    m_DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    m_Edit1 = textBox(p, "Edit1", 50);
    m_EditOP = textBox(p, "EditOP", 50);
    // Stays read-only for good: applyLock leaves this box out of its list, so unlocking the form
    // does not open it.
    m_EditOP->setReadOnly(true);
    m_Edit8 = textBox(p, "Edit8", 50);
    m_Edit9 = textBox(p, "Edit9", 50);
    m_Edit5 = textBox(p, "Edit5", 50);
    m_Edit3 = textBox(p, "Edit3", 100);
    m_Edit4 = textBox(p, "Edit4", 100);
    m_Box_Department = lookupBox(p, "Box_Department");
    m_Box_Salesman = lookupBox(p, "Box_Salesman");
    m_Edit2 = textBox(p, "Edit2", 100);
    LB_Number = caption(p, QStringLiteral("发货单号："));
    // Positions count pairs of caption and field, so pair n uses grid columns 2n and 2n+1. A span
    // also counts pairs and loses one column to the caption: the address at pair 1 with span 2
    // starts in column 3 and covers 3 columns (3 to 5), and the remark at pair 0 with span 3
    // covers columns 1 to 5.
    auto put = [&](int row, int col, QLabel *label, QWidget *field, int span = 1) {
        label->setBuddy(field);
        g->addWidget(label, row, col * 2);
        g->addWidget(field, row, col * 2 + 1, 1, span * 2 - 1);
    };
    put(0, 0, caption(p, QStringLiteral("发货日期：")), m_DateTimePicker1);
    put(0, 1, LB_Number, m_Edit1);
    put(0, 2, caption(p, QStringLiteral("发货人：")), m_EditOP);
    put(1, 0, caption(p, QStringLiteral("物流单号：")), m_Edit8);
    put(1, 1, caption(p, QStringLiteral("物流车号：")), m_Edit9);
    put(1, 2, caption(p, QStringLiteral("联系人：")), m_Edit5);
    put(2, 0, caption(p, QStringLiteral("联系电话：")), m_Edit3);
    put(2, 1, caption(p, QStringLiteral("地址：")), m_Edit4, 2);
    put(3, 0, caption(p, QStringLiteral("业务部门：")), m_Box_Department);
    put(3, 1, caption(p, QStringLiteral("业务员：")), m_Box_Salesman);
    put(4, 0, caption(p, QStringLiteral("备注：")), m_Edit2, 3);
    // The odd columns hold the fields, so these share the spare width while the captions keep
    // their natural size.
    for (int c : {1, 3, 5})
        g->setColumnStretch(c, 1);
    root->addWidget(GridPanel1);

    PL_OneQuery = new LookupPanel(this);
    Frm_AA_OneQuery1 = new TFrm_AA_OneQuery(PL_OneQuery);
    PL_TwoQuery = new LookupPanel(this);
    m_Frm_AA_TwoQuery1 = new TFrm_AA_TwoQuery(PL_TwoQuery);
    // The only part of the root layout with a stretch factor, so extra height goes to the lines.
    root->addWidget(buildLinePanel(), 1);

    auto *buttons = new QHBoxLayout;
    m_BitBtn1 = new QPushButton(QStringLiteral("保存(&S)"), this);
    m_BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    m_BitBtn2 = new QPushButton(QStringLiteral("退出(&C)"), this);
    m_BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    buttons->addStretch(1);
    for (QPushButton *b : {m_BitBtn1, m_BitBtn2}) {
        b->setMinimumWidth(100);
        // In a dialog, Enter presses an auto-default button. Switching that off keeps Enter in a
        // field from saving or closing the form.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    root->addLayout(buttons);
}

// Both lists are opened on popupInit, when the user asks for them, so building the form sends no
// lookup query. Departments come unfiltered; salesmen are limited to ywy_flag=1, and the
// department box is handed over along with the two department columns.
void TFrm_AA_PactSale1::connectLookups()
{
    m_Box_Department->setPopupPanel(PL_OneQuery);
    connect(m_Box_Department, &LookupEdit::popupInit, this, [this] {
        Frm_AA_OneQuery1->OpenLookup(PL_OneQuery, m_Box_Department, QStringLiteral("aa_department"),
                                     QStringLiteral("departmentid"), QStringLiteral("*"), QString());
    });
    m_Box_Salesman->setPopupPanel(PL_TwoQuery);
    connect(m_Box_Salesman, &LookupEdit::popupInit, this, [this] {
        m_Frm_AA_TwoQuery1->OpenLookup(PL_TwoQuery, m_Box_Salesman, QStringLiteral("v_aa_stafflist"), QStringLiteral("staffid"),
                                       QStringLiteral("staffid,tablecode,name,departmentid,by_department"),
                                       QStringLiteral("ywy_flag=1"), m_Box_Department);
    });
    // queued: a pick closes the panel before it writes the line
    connect(PL_TwoQuery, &LookupPanel::closed, this, [this] { SaleLineAmounts(FDM_Detail1); }, Qt::QueuedConnection);
}

// Loading starts here and not in the constructor, so the mode, contract, record and source view
// set after construction are taken into account.
void TFrm_AA_PactSale1::FormShow()
{
    StartLoad();
}

// RecordId must be settled before either worker starts, since both build their condition from it.
// For a new shipment it is 0, and the lines query then serves to open a table with the right
// columns for the prefill.
void TFrm_AA_PactSale1::StartLoad()
{
    if (IsModify == 1) {
        // With a source view the focused row decides, and a value that is not a number gives 0.
        // Without one the caller's RecordId stands.
        RecordId = SourceView ? SourceView->focusedValue(u"pactsaleid").toInt() : RecordId;
        startLoadWorker();
    } else {
        RecordId = 0;
        SetNewDefaults();
    }
    startLinesWorker();
}

// Runs before the lines worker starts. Contact, phone, address, department and salesman are
// emptied here and filled later by ShowNewShipment; they stay empty if the contract cannot be
// read.
void TFrm_AA_PactSale1::SetNewDefaults()
{
    m_DateTimePicker1->setDate(QDate::currentDate());
    m_EditOP->setText(Session().OpName);
    for (QLineEdit *e : {m_Edit8, m_Edit9, m_Edit5, m_Edit3, m_Edit4, m_Edit2})
        e->clear();
    m_Box_Department->clearPick();
    m_Box_Salesman->clearPick();
    m_Edit1->setText(SaleDefaultNumber);
    applyLock(true);
}

void TFrm_AA_PactSale1::startLoadWorker()
{
    QPointer<TFrm_AA_PactSale1> self(this);
    // Client and condition are copied before the worker starts, so the worker body reads no form
    // member. The form is touched only inside ctx.sync.
    HttpClient client = NHP_Master1;
    const QString condition = QStringLiteral("pactsaleid=") + QString::number(RecordId);
    RunWorker(this, sideLoad(AID_Cmmon), [self, client, condition](WorkerContext &ctx) mutable {
        MemTable row;
        SrvGetPackData(row, client, 0, kView, QStringLiteral("*"), QStringLiteral("pactsaleid asc"), 1, condition);
        ctx.sync([&] {
            self->FDM_Master1 = std::move(row);
            self->ShowShipment();
        });
    });
}

// Loads the grid layout, then the lines and, for a new shipment, the contract and its open goods.
// It serves both modes; the header of an existing shipment is fetched separately by
// startLoadWorker.
void TFrm_AA_PactSale1::startLinesWorker()
{
    QPointer<TFrm_AA_PactSale1> self(this);
    HttpClient lineClient = NHP_Detail1, defaultClient = NHP_Default;
    const QString condition = QStringLiteral("pactsaleid=") + QString::number(RecordId);
    const QString pact = QString::number(PactId);
    const bool isNew = IsModify != 1;
    WorkerOptions o = formLoad(Session().WaitGridCfgText, [self] { self->focusFirstField(); });
    // Wraps the handler made by formLoad instead of replacing it: the grid stops repainting while
    // the load is busy, and the earlier handler still gets each change. The form pointer is
    // checked because the handler may be called after the form is gone.
    o.onBusy = [self, ended = std::move(o.onBusy)](bool busy) {
        if (self)
            self->m_cxGDBTV_D1->setUpdatesEnabled(!busy);
        ended(busy);
    };
    RunWorker(this, std::move(o), [self, lineClient, defaultClient, condition, pact, isNew](WorkerContext &ctx) mutable {
        const GridCfgResult layout = LoadGridCfg(SaleLinesLayout, true);
        // The columns are built before the lines are requested, so the layout does not have to
        // wait for a long query.
        ctx.sync([&] { self->BuildLineColumns(layout.rows); });
        MemTable lines;
        SrvGetPackData(lines, lineClient, 0, QStringLiteral("v_aa_pactsaledetaillist a"), QStringLiteral("*"),
                       QStringLiteral("pactsaledetailid asc"), 1, condition);
        if (lines.isOpen())
            SetFieldsReadOnly(lines, false);
        MemTable contract, goods;
        // If the lines table did not open there is nothing to append to, so the contract and goods
        // are not requested either.
        if (isNew && lines.isOpen()) {
            SrvGetPackData(contract, defaultClient, 0, QStringLiteral("v_aa_pactlist a"),
                           QStringLiteral("jlinkman,jphone,jadr,departmentid,by_department,salesmanid,by_salesman"),
                           QStringLiteral("pactid asc"), 1, QStringLiteral("pactid=") + pact);
            // Only goods with a quantity left are fetched: qty 10 with by_referqty 4 qualifies, 10
            // with 10 does not.
            SrvGetPackData(goods, defaultClient, 0, QStringLiteral("v_aa_pactgoodslist a"), QStringLiteral("*"),
                           QStringLiteral("by_goodsno asc"), 1, QStringLiteral("qty>by_referqty and pactid=") + pact);
        }
        // The lines must be moved in first. ShowNewShipment appends to FDM_Detail1, and a later
        // move would replace the appended rows.
        ctx.sync([&] {
            self->FDM_Detail1 = std::move(lines);
            if (isNew)
                self->ShowNewShipment(contract, goods);
        });
    });
}

void TFrm_AA_PactSale1::ShowShipment()
{
    // a shipment that could not be read stays unfilled; 保存 refuses it
    if (!FDM_Master1.isOpen() || FDM_Master1.recordCount() != 1)
        return;
    const SaleHeader h = SaleHeaderFromRow(FDM_Master1, 0);
    auto text = [&](const char *c) {
        const int col = FDM_Master1.findColumn(QString::fromLatin1(c));
        return col < 0 ? QString() : FDM_Master1.text(0, col);
    };
    // Only the exact form yyyy-MM-dd parses, such as 2024-03-05. An empty text or one with a time
    // behind it gives an invalid date, and the picker keeps the value it had.
    const QDate date = QDate::fromString(h.billdate, QStringLiteral("yyyy-MM-dd"));
    if (date.isValid())
        m_DateTimePicker1->setDate(date);
    m_Edit1->setText(h.tablecode);
    m_EditOP->setText(text("by_op"));
    m_Edit8->setText(h.expressno);
    m_Edit9->setText(h.expresscar);
    m_Edit5->setText(h.linkman);
    m_Edit3->setText(h.phone);
    m_Edit4->setText(h.adr);
    m_Box_Department->setPick(h.departmentid, text("by_department"));
    m_Box_Salesman->setPick(h.salesmanid, text("by_salesman"));
    m_Edit2->setText(h.m_remark);
    // A missing column, a null and 0 all leave the shipment editable; any other state, such as 1,
    // locks it.
    const int state = FDM_Master1.findColumn(u"billstate");
    applyLock(state < 0 || FDM_Master1.isNull(0, state) || FDM_Master1.intValue(0, state) == 0);
}

void TFrm_AA_PactSale1::ShowNewShipment(const MemTable &contract, const MemTable &openGoods)
{
    // The header is prefilled only from exactly one contract row. A missing column gives an empty
    // text or the id 0 instead of failing.
    if (contract.isOpen() && contract.recordCount() == 1) {
        auto text = [&](const char *c) {
            const int col = contract.findColumn(QString::fromLatin1(c));
            return col < 0 ? QString() : contract.text(0, col);
        };
        auto id = [&](const char *c) {
            const int col = contract.findColumn(QString::fromLatin1(c));
            return col < 0 || contract.isNull(0, col) ? 0 : int(contract.intValue(0, col));
        };
        m_Edit5->setText(text("jlinkman"));
        m_Edit3->setText(text("jphone"));
        m_Edit4->setText(text("jadr"));
        m_Box_Department->setPick(id("departmentid"), text("by_department"));
        m_Box_Salesman->setPick(id("salesmanid"), text("by_salesman"));
    }
    // Done whether or not the contract header could be read, because the goods come from a query
    // of their own.
    AppendSalePrefill(FDM_Detail1, openGoods, PactId);
    if (!FDM_Detail1.isEmpty())
        m_cxGDBTV_D1->focusRow(0);
}

// Switches the whole form between editing and viewing. Text boxes become read-only, so their
// content can still be selected and copied, while the lookups are disabled outright. 退出 is left
// alone, so a locked shipment can still be closed.
void TFrm_AA_PactSale1::applyLock(bool editable)
{
    m_editable = editable;
    m_BitBtn1->setEnabled(editable);
    for (QAction *a : {m_N_ColumnConfig, m_N_AddLine, m_N_InsertLine, m_N_DeleteLine, m_N_DeleteAll})
        a->setEnabled(editable);
    m_BtAdd->setEnabled(editable);
    m_BtDelete->setEnabled(editable);
    // The options are read, changed and written back, so the grid's other settings survive the
    // switch.
    GridOptions o = m_cxGDBTV_D1->options();
    o.editable = editable;
    m_cxGDBTV_D1->setOptions(o);
    for (QLineEdit *e : {m_Edit1, m_Edit8, m_Edit9, m_Edit5, m_Edit3, m_Edit4, m_Edit2})
        e->setReadOnly(!editable);
    m_DateTimePicker1->setReadOnly(!editable);
    m_Box_Department->setEnabled(editable);
    m_Box_Salesman->setEnabled(editable);
}

void TFrm_AA_PactSale1::focusFirstField()
{
    // A load may finish after the form was hidden; it must not then pull the window to the front.
    if (!isVisible())
        return;
    activateWindow();
    m_Edit8->setFocus(Qt::OtherFocusReason);
    // Puts the cursor behind the existing text without selecting it, so typing adds to a stored
    // number and does not replace it.
    m_Edit8->end(false);
}
