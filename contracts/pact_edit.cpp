// Showing and loading the contract editor, the approval lock, the lookups,
// the amounts from rates and the keyboard.
#include "contracts/pact_edit.h"

#include "contracts/pact_edit_rules.h"
#include "contracts/pact_edit_widgets.h"
#include "contracts/pact_lines.h"
#include "contracts/pact_save.h"
#include "core/account_settings.h"
#include "core/default_dict_values.h"
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/grid_helpers.h"
#include "core/grid_layout.h"
#include "core/right_codes.h"
#include "core/rights.h"
#include "core/text_utils.h"
#include "core/worker_road.h"
#include "forms/enter_chain.h"
#include "forms/form_builders.h"
#include "forms/mnemonic_fill.h"
#include "listtools/code_lookup_frame.h"
#include "listtools/entity_lookup_frame.h"
#include "listtools/lookup_edit.h"
#include "platform/grid/currency_edit.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/date_box.h"
#include "platform/widgets/wait_spinner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

namespace {

// An empty box is kept apart from a zero: it gives nullopt, and the rate rules called from
// UpdateRateAmounts get to see the difference.
std::optional<double> boxValue(const CurrencyEdit *e)
{
    const auto v = e->value();
    if (!v)
        return std::nullopt;
    return v->toDouble();
}

// The number is converted with the decimal places of the box it goes to, so amount and rate boxes
// can differ in precision.
void setBoxValue(CurrencyEdit *e, double v)
{
    e->setValue(Decimal::fromDouble(v, e->decimalPlaces()));
}

} // namespace

TFrm_AA_PactEdit1::TFrm_AA_PactEdit1(QWidget *owner) : forms::LinesEditor(owner)
{
    // its design size, bounded by the screen below; the pages scroll
    sizeToMainOnShow = false;
    leastSize = QSize();
    setObjectName(QStringLiteral("TFrm_AA_PactEdit1"));
    for (HttpClient *c : {&NHP_Edit1, &NHP_Detail1, &NHP_Detail2}) {
        c->setConnectionTimeout(5000);
        c->setResponseTimeout(30000);
    }
    // The form comes first: the lookups, the Enter chain and the connections below all use the
    // widgets it creates.
    buildForm();
    connectLookups();
    // The order of this list is the order in which Enter leads through the fields, across the
    // pages. A new field has to be put in at its place, or Enter passes it by.
    std::vector<QWidget *> chain = {m_Edit1, Edit2, m_Edit3};
    chain.insert(chain.end(), {m_Box_Pacttype,
                               Box_Itemtype,
                               m_Edit4,
                               m_Box_Chargecurrency,
                               Box_Chargetype,
                               Box_Chargemode,
                               m_D_Sign->lineEdit(),
                               D_Start->lineEdit(),
                               D_End->lineEdit(),
                               Box_Department,
                               m_Box_Salesman,
                               D_Op->lineEdit(),
                               m_Box_Jcompany,
                               m_Edit10,
                               m_Edit11,
                               Edit12,
                               Edit5,
                               Edit6,
                               Edit7,
                               Edit8,
                               Box_Ycompany,
                               Edit9,
                               Edit13,
                               Edit14,
                               Edit15,
                               Edit16,
                               Edit17,
                               Edit18,
                               Box_Freight,
                               Box_Deposit,
                               Box_Payment,
                               Box_Execnode,
                               Box_Collectionsnode,
                               Edit24,
                               Box_Execabnormal,
                               m_Edit20,
                               m_Edit21,
                               D_Warranty->lineEdit(),
                               Edit22,
                               Edit23,
                               Edit19,
                               Box_Balancetype,
                               m_Box_PactState,
                               Box_PactFlag});
    // the custom page follows; its fields are reached while it is shown
    chain.insert(chain.end(), Edit_S.begin(), Edit_S.end());
    chain.insert(chain.end(), Edit_F.begin(), Edit_F.end());
    // A date box joins the chain through its inner line edit, as the ones above do, since that is
    // where the typing happens.
    for (DateBox *d : Edit_D)
        chain.push_back(d->lineEdit());
    // The target after the last field is worked out at the moment it is needed, so it follows the
    // rights set in FormShow, the approval lock and setSaveNewHidden. isHidden reports a button
    // that was hidden itself; isVisible would also be false merely because a parent is not shown.
    // With neither save button usable, BitBtn3 is the target.
    chainFields(chain, [this]() -> QWidget * {
        switch (PactLastFieldTarget(m_BitBtn1->isEnabled() && !m_BitBtn1->isHidden(),
                                    m_BitBtn2->isEnabled() && !m_BitBtn2->isHidden())) {
        case PactEnterTarget::SaveNew: return m_BitBtn1;
        case PactEnterTarget::SaveExit: return m_BitBtn2;
        case PactEnterTarget::Cancel: break;
        }
        return BitBtn3;
    });
    enterChain().setOverride([this](QWidget *from) { return enterFrom(from); });

    connect(m_BitBtn1, &QPushButton::clicked, this, &TFrm_AA_PactEdit1::BitBtn1Click);
    connect(m_BitBtn2, &QPushButton::clicked, this, &TFrm_AA_PactEdit1::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFrm_AA_PactEdit1::reject);

    // leaving the name or an empty mnemonic fills it, also when the name was
    // loaded rather than typed
    forms::FillMnemonicOnLeave(m_Edit1, Edit2);

    // The contract amount is the base of both derived amounts, so a change to it updates the two;
    // each rate below updates only its own.
    connect(m_Edit4, &CurrencyEdit::valueChanged, this, [this] {
        UpdateRateAmounts(0);
        UpdateRateAmounts(1);
    });
    connect(m_Edit20, &CurrencyEdit::valueChanged, this, [this] { UpdateRateAmounts(0); });
    connect(Edit22, &CurrencyEdit::valueChanged, this, [this] { UpdateRateAmounts(1); });

    // the remark holds at most 500 characters
    forms::limitTextLength(m_Memo1, 500);

    // the tree searches
    connect(m_PactTypePopup, &PactTreePopup::searchChanged, this, [this](const QString &t) { startTreeSearch(1, t); });
    connect(ItemTypePopup, &PactTreePopup::searchChanged, this, [this](const QString &t) { startTreeSearch(2, t); });

    // line amounts before every post
    connect(m_cxGrid2, &DataGrid::cellEdited, this, [this](int row, const QString &field) {
        // Only these four fields have the line amount worked out again; an edit in another column
        // leaves it as it is.
        if (field.compare(u"qty", Qt::CaseInsensitive) == 0 || field.compare(u"price", Qt::CaseInsensitive) == 0
            || field.compare(u"goodsid", Qt::CaseInsensitive) == 0 || field.compare(u"by_goodsno", Qt::CaseInsensitive) == 0)
            PactLineAmount(FDM_Detail1, row);
    });
    // queued: a pick closes the panel before it writes the line
    connect(
        m_PL_TwoQuery, &LookupPanel::closed, this, [this] { PactLineAmounts(FDM_Detail1); }, Qt::QueuedConnection);

    // its design size; the base fits it to a smaller screen, where the pages scroll
    resize(912, 611);
}

TFrm_AA_PactEdit1::~TFrm_AA_PactEdit1() = default;

// Hiding the button also removes it as the Enter target after the last field, because the chain
// tests isHidden.
void TFrm_AA_PactEdit1::setSaveNewHidden(bool hidden)
{
    m_BitBtn1->setVisible(!hidden);
}

// The ten code boxes share one popup panel and one lookup frame, the salesman and the two company
// boxes another pair. Since the frames are shared, popupInit aims the frame at the box being
// opened, with its table, key and filter, each time anew.
void TFrm_AA_PactEdit1::connectLookups()
{
    struct Code {
        LookupEdit *box;
        const char *table;
        const char *key;
    };
    const Code codes[] = {
        {m_Box_Chargecurrency, "aa_chargecurrency", "chargecurrencyid"},
        {Box_Chargetype, "aa_chargetype", "chargetypeid"},
        {Box_Chargemode, "aa_chargemode", "chargemodeid"},
        {Box_Department, "aa_department", "departmentid"},
        {Box_Freight, "aa_freight", "freightid"},
        {Box_Deposit, "aa_deposit", "depositid"},
        {Box_Payment, "aa_payment", "paymentid"},
        {Box_Execnode, "aa_execnode", "execnodeid"},
        {Box_Collectionsnode, "aa_collectionsnode", "collectionsnodeid"},
        {Box_Execabnormal, "aa_execabnormal", "execabnormalid"},
    };
    for (const Code &c : codes) {
        // Box, table and key are taken into locals and captured by value, because the codes array
        // no longer exists when a popup opens later.
        LookupEdit *box = c.box;
        const QString table = QString::fromLatin1(c.table), key = QString::fromLatin1(c.key);
        box->setPopupPanel(PL_OneQuery);
        connect(box, &LookupEdit::popupInit, this, [this, box, table, key] {
            m_Frm_AA_OneQuery1->OpenLookup(PL_OneQuery, box, table, key, QStringLiteral("*"), QString());
        });
    }
    m_Box_Salesman->setPopupPanel(m_PL_TwoQuery);
    // The condition limits the list to staff with ywy_flag=1. The department's key and name are
    // fetched with each person, and the department box is passed along for them.
    connect(m_Box_Salesman, &LookupEdit::popupInit, this, [this] {
        m_Frm_AA_TwoQuery1->OpenLookup(m_PL_TwoQuery, m_Box_Salesman, QStringLiteral("v_aa_stafflist"), QStringLiteral("staffid"),
                                       QStringLiteral("staffid,tablecode,name,departmentid,by_department"),
                                       QStringLiteral("ywy_flag=1"), Box_Department);
    });
    // The seven columns after companyid, tablecode and name stand in the same order as the seven
    // boxes passed for either party: linkman, phone, adr, fax, taxno, bankno, bank. A column that
    // is added or moved here needs its box at the same place in both calls.
    const QString companyFields = QStringLiteral("companyid,tablecode,name,linkman,phone,adr,fax,taxno,bankno,bank");
    m_Box_Jcompany->setPopupPanel(m_PL_TwoQuery);
    connect(m_Box_Jcompany, &LookupEdit::popupInit, this, [this, companyFields] {
        m_Frm_AA_TwoQuery1->OpenLookup(m_PL_TwoQuery, m_Box_Jcompany, QStringLiteral("aa_company"), QStringLiteral("companyid"),
                                       companyFields, QStringLiteral("jflag=1"), nullptr,
                                       {m_Edit10, m_Edit11, Edit12, Edit5, Edit6, Edit7, Edit8});
    });
    Box_Ycompany->setPopupPanel(m_PL_TwoQuery);
    connect(Box_Ycompany, &LookupEdit::popupInit, this, [this, companyFields] {
        m_Frm_AA_TwoQuery1->OpenLookup(m_PL_TwoQuery, Box_Ycompany, QStringLiteral("aa_company"), QStringLiteral("companyid"),
                                       companyFields, QStringLiteral("yflag=1"), nullptr,
                                       {Edit9, Edit13, Edit14, Edit15, Edit16, Edit17, Edit18});
    });
    // a double click empties a box ("下拉选择或双击删除")
    for (LookupEdit *box :
         {m_Box_Pacttype, Box_Itemtype, m_Box_Chargecurrency, Box_Chargetype, Box_Chargemode, m_Box_Jcompany, Box_Ycompany,
          Box_Freight, Box_Deposit, Box_Payment, Box_Execnode, Box_Collectionsnode, Box_Execabnormal})
        box->installEventFilter(this);
}

// The rights are applied before the loads start, because applyLock, which runs when the contract
// arrives, builds on the state remembered here.
void TFrm_AA_PactEdit1::FormShow()
{
    m_BitBtn1->setEnabled(HasRight(Rights::PactAdd));
    m_BitBtn2->setEnabled(HasRight(Rights::PactModify));
    // This keeps what the right alone allows. applyLock may switch the button off, and reading the
    // button again there would turn an earlier lock into the starting point of the next one.
    m_saveExitOnShow = m_BitBtn2->isEnabled();
    // set here too: a contract that cannot be read never reaches the lock
    CheckBox1->setEnabled(HasRight(Rights::PactArchiveModify));
    // A key left over from an earlier contract must not survive into a new one, since both the
    // contract query and the lock read PactId.
    if (IsModify == 0)
        PactId = 0;
    DetailLoadMode = 0;
    // 0 loads both trees; a search sets 1 for the contract types or 2 for the item types.
    TreeLoadMode = 0;
    StartLoadContractTrees();
    StartLoadContract();
    StartLoadContractLines();
    StartLoadEditorLabels();
}

// One worker fills one tree or both, one after the other. The mode and both filters are copied
// first, so typing on in a search box does not change a query that is already under way.
void TFrm_AA_PactEdit1::StartLoadContractTrees()
{
    const int mode = TreeLoadMode;
    const QString filters[2] = {PactTypeFilter, ItemTypeFilter};
    QPointer<TFrm_AA_PactEdit1> self(this);
    RunWorker(this, sideLoad(AID_Tree), [self, mode, filters](WorkerContext &ctx) {
        struct Tree {
            int mode;
            const char *table;
            const char *key;
        };
        // The mode also selects the filter, one place lower: mode 1 uses filters[0] and mode 2
        // uses filters[1].
        const Tree trees[] = {{1, "aa_pacttype a", "pacttypeid"}, {2, "aa_itemtype a", "itemtypeid"}};
        for (const Tree &t : trees) {
            if (mode != 0 && mode != t.mode)
                continue;
            MemTable rows;
            HttpClient client;
            client.setConnectionTimeout(5000);
            client.setResponseTimeout(30000);
            const bool loaded = SrvGetPackData(rows, client, 0, QString::fromLatin1(t.table), QStringLiteral("*"),
                                               QStringLiteral("tablecode asc"), 1, filters[t.mode - 1]);
            const QString key = QString::fromLatin1(t.key);
            const int which = t.mode;
            ctx.sync([&] {
                PactTreePopup *popup = which == 1 ? self->m_PactTypePopup : self->ItemTypePopup;
                popup->fill(rows, key);
                // After a search the first match is selected. The load of both trees when the
                // window is shown selects nothing, so it cannot interfere with the contract's own
                // pick.
                if (mode != 0)
                    popup->selectFirstFound();
            });
            // a failed category load leaves the item tree as it is
            if (!loaded)
                break;
        }
    });
}

// Mode and filter are stored before the load starts because StartLoadContractTrees reads them from
// the members. Only the filter of the searched tree is replaced, and only that tree is loaded
// again.
void TFrm_AA_PactEdit1::startTreeSearch(int mode, const QString &text)
{
    TreeLoadMode = mode;
    (mode == 1 ? PactTypeFilter : ItemTypeFilter) = PactTreeFilter(text);
    StartLoadContractTrees();
}

// A new contract takes this path too, with the condition pactid=0. That way defaults and loaded
// values are both put in by ShowContract inside sync, and the focus and loadFinished follow in the
// same manner.
void TFrm_AA_PactEdit1::StartLoadContract()
{
    HttpClient client = NHP_Edit1;
    const QString condition = QStringLiteral("pactid=") + QString::number(PactId);
    // The flag is copied at the start, so the result is shown in the mode the load was begun with,
    // even if IsModify changes meanwhile.
    const int flag = IsModify;
    QPointer<TFrm_AA_PactEdit1> self(this);
    WorkerOptions o = formLoad(Session().WaitLoadingText, [self] {
        self->focusName();
        emit self->loadFinished();
    });
    RunWorker(this, std::move(o), [self, client, condition, flag](WorkerContext &ctx) mutable {
        MemTable row;
        SrvGetPackData(row, client, 0, QStringLiteral("v_aa_pactlist a"), QStringLiteral("*"),
                       QStringLiteral("pactid asc"), 1, condition);
        ctx.sync([&] {
            self->FDM_Edit1 = std::move(row);
            self->ShowContract(flag);
        });
    });
}

// ContractLoaded is false while the boxes are filled. A valueChanged raised by putting in the
// amount or a rate then ends at once in UpdateRateAmounts; otherwise it could replace the stored
// warranty and stamp amounts, which may have been typed by hand, with calculated ones. After a
// read that brought no single row it stays false, so nothing is calculated either.
void TFrm_AA_PactEdit1::ShowContract(int flag)
{
    ContractLoaded = false;
    if (flag == 0) {
        setDefaults();
    } else {
        // a contract that could not be read changes nothing
        if (!FDM_Edit1.isOpen() || FDM_Edit1.recordCount() != 1)
            return;
        fillFromRow();
    }
    ContractLoaded = true;
    applyLock();
}

// Boxes that get no default are cleared as well, so that a contract shown before in this window
// leaves nothing in them. Runs with ContractLoaded false, so the zeros put into amounts and rates
// start no calculation.
void TFrm_AA_PactEdit1::setDefaults()
{
    for (QLineEdit *e : {m_Edit1, Edit2, m_Edit3, Edit5, Edit6, Edit7, Edit8, Edit9, m_Edit10, m_Edit11, Edit12, Edit13, Edit14,
                         Edit15, Edit16, Edit17, Edit18, Edit19})
        e->clear();
    for (QLineEdit *e : Edit_S)
        e->clear();
    m_Memo1->clear();
    // Key and name are set together: the box shows the name without having to look it up by the
    // key.
    m_Box_Pacttype->setPick(DefaultPactTypeId, DefaultPactTypeName);
    Box_Itemtype->setPick(DefaultItemTypeId, DefaultItemTypeName);
    for (CurrencyEdit *e : {m_Edit4, m_Edit20, m_Edit21, Edit22, Edit23, Edit24})
        setBoxValue(e, 0);
    for (CurrencyEdit *e : Edit_F)
        setBoxValue(e, 0);
    m_Box_Chargecurrency->setPick(DefaultChargeCurrencyId, DefaultChargeCurrencyName);
    Box_Chargetype->setPick(DefaultChargeTypeId, DefaultChargeTypeName);
    Box_Chargemode->setPick(DefaultChargeModeId, DefaultChargeModeName);
    Box_Freight->setPick(DefaultFreightId, DefaultFreightName);
    Box_Deposit->setPick(DefaultDepositId, DefaultDepositName);
    Box_Payment->setPick(DefaultPaymentId, DefaultPaymentName);
    Box_Execnode->setPick(DefaultExecNodeId, DefaultExecNodeName);
    Box_Collectionsnode->setPick(DefaultCollectionsNodeId, DefaultCollectionsNodeName);
    Box_Execabnormal->setPick(DefaultExecAbnormalId, DefaultExecAbnormalName);
    for (LookupEdit *b : {Box_Department, m_Box_Salesman, m_Box_Jcompany, Box_Ycompany})
        b->clearPick();
    for (DateBox *d : {m_D_Sign, D_Start, D_End, D_Op, D_Warranty})
        d->clear();
    for (DateBox *d : Edit_D)
        d->clear();
    CheckBox1->setChecked(false);
    m_CheckBox2->setChecked(false);
    Box_Balancetype->setCurrentIndex(0);
    m_Box_PactState->setCurrentIndex(0);
    Box_PactFlag->setCurrentIndex(0);
    m_LB_UpdateLog->hide();
}

// Relies on ShowContract having checked that the table holds exactly one row. The record gives the
// plain fields; picks, dates and the numeric custom fields are read by column name with the small
// readers below.
void TFrm_AA_PactEdit1::fillFromRow()
{
    MemTable &t = FDM_Edit1;
    // The readers accept a column the view does not have: text gives an empty string, integer and
    // number give 0, as they also do for a null.
    auto text = [&](const char *c) {
        const int col = t.findColumn(QString::fromLatin1(c));
        return col < 0 ? QString() : t.text(0, col);
    };
    auto integer = [&](const char *c) {
        const int col = t.findColumn(QString::fromLatin1(c));
        return col < 0 || t.isNull(0, col) ? 0 : int(t.intValue(0, col));
    };
    auto number = [&](const char *c) {
        const int col = t.findColumn(QString::fromLatin1(c));
        return col < 0 || t.isNull(0, col) ? 0.0 : t.floatValue(0, col);
    };
    // Only the first ten characters are parsed, the length of yyyy-MM-dd, so a time of day behind
    // them is dropped.
    auto date = [&](DateBox *box, const char *c) {
        const QString v = text(c);
        if (!v.isEmpty())
            box->setDate(QDate::fromString(v.trimmed().left(10), QStringLiteral("yyyy-MM-dd")));
    };
    const PactRecord r = PactRecordFromRow(t, 0);
    m_Edit1->setText(r.name);
    Edit2->setText(r.namecode);
    m_Edit3->setText(r.tablecode);
    struct Pick {
        LookupEdit *box;
        const char *id;
        const char *name;
    };
    // Each lookup needs two columns of the row, the key and the by_ column with the name. Having
    // both here, the box can show its name without waiting for the lookup's own table.
    const Pick picks[] = {
        {m_Box_Pacttype, "pacttypeid", "by_pacttype"},
        {Box_Itemtype, "itemtypeid", "by_itemtype"},
        {m_Box_Chargecurrency, "chargecurrencyid", "by_chargecurrency"},
        {Box_Chargetype, "chargetypeid", "by_chargetype"},
        {Box_Chargemode, "chargemodeid", "by_chargemode"},
        {Box_Department, "departmentid", "by_department"},
        {m_Box_Salesman, "salesmanid", "by_salesman"},
        {m_Box_Jcompany, "jcompanyid", "by_jcompany"},
        {Box_Ycompany, "ycompanyid", "by_ycompany"},
        {Box_Freight, "freightid", "by_freight"},
        {Box_Deposit, "depositid", "by_deposit"},
        {Box_Payment, "paymentid", "by_payment"},
        {Box_Execnode, "execnodeid", "by_execnode"},
        {Box_Collectionsnode, "collectionsnodeid", "by_collectionsnode"},
        {Box_Execabnormal, "execabnormalid", "by_execabnormal"},
    };
    for (const Pick &p : picks)
        p.box->setPick(integer(p.id), text(p.name));
    setBoxValue(m_Edit4, r.amt);
    setBoxValue(Edit24, r.collectionsrate);
    setBoxValue(m_Edit20, r.warrantyrate);
    setBoxValue(m_Edit21, r.warrantyamt);
    setBoxValue(Edit22, r.stamprate);
    setBoxValue(Edit23, r.stampamt);
    // The columns count from 1 and the boxes from 0: Edit_F[0] takes fuserdef1 and Edit_F[5] takes
    // fuserdef6. The temporary behind constData lives until the call returns, which is long enough
    // for the column search.
    for (int i = 0; i < 6; ++i)
        setBoxValue(Edit_F[size_t(i)], number(QStringLiteral("fuserdef%1").arg(i + 1).toLatin1().constData()));
    date(m_D_Sign, "signdate");
    date(D_Start, "newdate");
    date(D_End, "enddate");
    date(D_Op, "opdate");
    date(D_Warranty, "warrantydate");
    for (int i = 0; i < 3; ++i)
        date(Edit_D[size_t(i)], QStringLiteral("duserdef%1").arg(i + 1).toLatin1().constData());
    // Box i and text i of a party belong together, so the arrays must be kept in step when a field
    // is added.
    const QLineEdit *const partyA[] = {m_Edit10, m_Edit11, Edit12, Edit5, Edit6, Edit7, Edit8};
    const QString a[] = {r.jlinkman, r.jphone, r.jadr, r.jfax, r.jtaxno, r.jbankno, r.jbank};
    const QLineEdit *const partyB[] = {Edit9, Edit13, Edit14, Edit15, Edit16, Edit17, Edit18};
    const QString b[] = {r.ylinkman, r.yphone, r.yadr, r.yfax, r.ytaxno, r.ybankno, r.ybank};
    for (int i = 0; i < 7; ++i) {
        // The arrays hold pointers to const, but the boxes themselves are not const objects, so
        // casting it away to set the text is allowed.
        const_cast<QLineEdit *>(partyA[i])->setText(a[i]);
        const_cast<QLineEdit *>(partyB[i])->setText(b[i]);
    }
    Edit19->setText(r.docpath);
    m_Memo1->setPlainText(r.remark);
    for (int i = 0; i < 18; ++i)
        Edit_S[size_t(i)]->setText(r.suserdef[size_t(i)]);
    m_CheckBox2->setChecked(r.warrantyflag);
    CheckBox1->setChecked(r.useflag);
    // The stored code is the position in the list. With three entries, 0 to 2 select one, while 3
    // or -1 leaves the box without a selection instead of showing a wrong state.
    auto code = [](QComboBox *box, int v) { box->setCurrentIndex(v >= 0 && v < box->count() ? v : -1); };
    code(Box_Balancetype, r.balancetype);
    code(m_Box_PactState, r.billstate);
    code(Box_PactFlag, r.pactflag);
    m_LB_UpdateLog->setText(PactUpdateLogText(text("by_updateop"), text("updatetime")));
    m_LB_UpdateLog->show();
}

// Combines the approval setting, the state of the loaded row and the operator's rights into one
// lock state and applies it. A new contract, or a row without the pass_state column, counts as
// state 0.
void TFrm_AA_PactEdit1::applyLock()
{
    int passState = 0;
    if (IsModify != 0 && FDM_Edit1.isOpen() && FDM_Edit1.recordCount() == 1) {
        const int c = FDM_Edit1.findColumn(u"pass_state");
        passState = c < 0 ? 0 : int(FDM_Edit1.intValue(0, c));
    }
    // Either sign of a new contract is enough here, the mode or a key of 0.
    const PactLockState s = PactApprovalLock(CfgPactPassFlag != 0, IsModify == 0 || PactId == 0, passState, m_saveExitOnShow,
                                             HasRight(Rights::PactApprovalModify));
    // setFormReadOnly touches neither the state box nor m_BitBtn2. They have flags of their own in
    // the lock state and are set here, apart from the read-only state of the other fields.
    m_Box_PactState->setEnabled(s.stateEditable);
    m_BitBtn2->setEnabled(s.saveExitEnabled);
    setFormReadOnly(s.readOnly);
    m_LB_Lock->setText(s.reason);
    m_LB_Lock->setVisible(s.readOnly);
}

// Works in both directions, so a lock can be lifted again. Text, amount and date boxes become
// read-only, which still lets their content be selected and copied; lookups, combo boxes, check
// boxes and line buttons are disabled. A field added to the form has to be added to one of these
// lists too, or the lock passes it by.
void TFrm_AA_PactEdit1::setFormReadOnly(bool on)
{
    std::vector<QLineEdit *> texts = {m_Edit1,  Edit2,    m_Edit3, Edit5,    Edit6,    Edit7,  Edit8,  Edit9,
                                      m_Edit10, m_Edit11, Edit12,  Edit13,   Edit14,   Edit15, Edit16, Edit17,
                                      Edit18,   Edit19,   m_Edit4, m_Edit20, m_Edit21, Edit22, Edit23, Edit24};
    texts.insert(texts.end(), Edit_S.begin(), Edit_S.end());
    texts.insert(texts.end(), Edit_F.begin(), Edit_F.end());
    for (QLineEdit *e : texts)
        e->setReadOnly(on);
    for (DateBox *d : {m_D_Sign, D_Start, D_End, D_Op, D_Warranty, Edit_D[0], Edit_D[1], Edit_D[2]})
        d->setReadOnly(on);
    m_Memo1->setReadOnly(on);
    for (LookupEdit *b : {m_Box_Pacttype, Box_Itemtype, m_Box_Chargecurrency, Box_Chargetype, Box_Chargemode, Box_Department,
                          m_Box_Salesman, m_Box_Jcompany, Box_Ycompany, Box_Freight, Box_Deposit, Box_Payment, Box_Execnode,
                          Box_Collectionsnode, Box_Execabnormal})
        b->setEnabled(!on);
    for (QWidget *w : std::initializer_list<QWidget *>{Box_Balancetype, Box_PactFlag, m_CheckBox2, m_BtAddGoods, BtDeleteGoods,
                                                       BtAddRefer, BtDeleteRefer})
        w->setEnabled(!on);
    // Lifting the lock must not give more than the rights do, so this box also asks for its own
    // right.
    CheckBox1->setEnabled(!on && HasRight(Rights::PactArchiveModify));
    for (DataGrid *g : {m_cxGrid2, m_cxGrid3}) {
        // A cell edit begun before the switch is cancelled first, so that no open editor remains
        // in a grid that has become read-only.
        g->cancelEdit();
        // The options are read, changed in one flag and written back, which keeps the grid's other
        // settings.
        GridOptions o = g->options();
        o.editable = !on;
        g->setOptions(o);
    }
}

// Kind 0 works out the warranty amount in m_Edit21 from the rate in m_Edit20, kind 1 the stamp
// amount in Edit23 from the rate in Edit22. Both take the contract amount in m_Edit4 as their
// base.
void TFrm_AA_PactEdit1::UpdateRateAmounts(int kind)
{
    if (!ContractLoaded)
        return;
    const std::optional<double> amount = boxValue(m_Edit4);
    // The box is reset to 0 only when the clamp returns something other than the value it holds;
    // an empty box is compared as -1. Leaving an accepted value alone also matters because setting
    // a box can lead back into this method through valueChanged.
    if (PactClampAmount(amount) != amount.value_or(-1))
        setBoxValue(m_Edit4, 0);
    CurrencyEdit *rateBox = kind == 0 ? m_Edit20 : Edit22;
    const std::optional<double> rate = boxValue(rateBox);
    if (PactClampAmount(rate) != rate.value_or(-1))
        setBoxValue(rateBox, 0);
    // The calculation gets the values read above, not the zeros that may have been written since.
    // When it returns nothing, the derived box keeps what it shows.
    if (const auto v = PactRateAmount(amount, rate))
        setBoxValue(kind == 0 ? m_Edit21 : Edit23, *v);
}

// This is the same layout name from which the detail window builds its captions.
void TFrm_AA_PactEdit1::StartLoadEditorLabels()
{
    loadLabels(QStringLiteral("合同目录主项"), AID_Label, {GridPanel1, GridPanel2, GridPanel3});
}

// Runs at the end of the contract load, when the window may already be hidden again; it must not
// be activated then.
void TFrm_AA_PactEdit1::focusName()
{
    if (!isVisible())
        return;
    activateWindow();
    m_Edit1->setFocus(Qt::OtherFocusReason);
    // The cursor goes behind the loaded name without selecting it, so that typing adds to the name
    // and does not replace it.
    m_Edit1->end(false);
}

QWidget *TFrm_AA_PactEdit1::enterFrom(QWidget *from)
{
    // the number leads to the first page's first field, whichever page is up
    if (from == m_Edit3) {
        // The page has to be turned before the field is returned, since a widget on a hidden page
        // cannot take the keyboard focus.
        m_PageControl1->setCurrentIndex(0);
        return m_Box_Pacttype;
    }
    return nextField(from);
}

bool TFrm_AA_PactEdit1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (auto *box = qobject_cast<LookupEdit *>(watched)) {
            box->clearPick();
            // Returning true ends the event here, so the box does not handle the same double click
            // a second time.
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == LB_GoodsConfig) {
            ConfigureLineColumns(0);
            return true;
        }
        if (watched == LB_ReferConfig) {
            ConfigureLineColumns(1);
            return true;
        }
    }
    // What was not used above goes on to the base editor, whose own filter would otherwise no
    // longer see it.
    return forms::LinesEditor::eventFilter(watched, event);
}
