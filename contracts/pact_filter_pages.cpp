/*
 * Builds the three pages of contract filters and turns what they hold into one PactFilterState.
 * The constructor creates the widgets page by page and then links the fields into a single Enter
 * chain that crosses the pages. A tick beside a field says whether it counts, and State() reports
 * tick and value together without judging them. Ticking, dates and defaults are handled by
 * separate methods that the owner calls, and the query itself is only requested through a signal.
 */
#include "contracts/pact_filter_pages.h"

#include "forms/enter_chain.h"
#include "forms/form_builders.h"
#include "listtools/code_lookup_frame.h"
#include "listtools/entity_lookup_frame.h"
#include "listtools/lookup_edit.h"
#include "platform/widgets/date_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One reference filter as data. The pointers refer to string literals, so a copy of the struct
// stays valid inside the popup handlers for as long as they live.
struct IdRowInfo {
    const char *check;
    const char *box;
    const char *caption;
    const char *table;      // source of the lookup
    const char *key;
    bool entity;            // the two-column lookup (staff, companies)
    const char *fields;
    const char *extra;
};

// The position in this table is the row number used for idChecks, idBoxes and
// PactFilterState::ids, and the code also addresses rows by constants such as PactSalesman. A new
// or moved entry must therefore keep step with those constants.
const IdRowInfo kIdRows[PactIdRowCount] = {
    {"CheckBox6", "Box_Chargecurrency", "结算币种：", "aa_chargecurrency", "chargecurrencyid", false, "*", ""},
    {"CheckBox7", "Box_Chargetype", "结算方式：", "aa_chargetype", "chargetypeid", false, "*", ""},
    {"CheckBox8", "Box_Chargemode", "结算类型：", "aa_chargemode", "chargemodeid", false, "*", ""},
    {"CheckBox9", "Box_Department", "业务部门：", "aa_department", "departmentid", false, "*", ""},
    {"CheckBox10", "Box_Salesman", "业务员：", "v_aa_stafflist", "staffid", true,
     "staffid,tablecode,name,departmentid,by_department", "ywy_flag=1"},
    {"CheckBox11", "Box_Op", "录入人：", "v_aa_stafflist", "staffid", true,
     "staffid,tablecode,name,departmentid,by_department", ""},
    {"CheckBox13", "Box_Jcompany", "甲方单位：", "aa_company", "companyid", true,
     "companyid,tablecode,name,linkman,phone,adr,fax,taxno,bankno,bank", "jflag=1"},
    {"CheckBox1", "Box_Ycompany", "乙方单位：", "aa_company", "companyid", true,
     "companyid,tablecode,name,linkman,phone,adr,fax,taxno,bankno,bank", "yflag=1"},
    {"CheckBox5", "Box_Freight", "运费方式：", "aa_freight", "freightid", false, "*", ""},
    {"CheckBox12", "Box_Deposit", "定金方式：", "aa_deposit", "depositid", false, "*", ""},
    {"CheckBox20", "Box_Payment", "货款方式：", "aa_payment", "paymentid", false, "*", ""},
    {"CheckBox24", "Box_Execnode", "执行节点：", "aa_execnode", "execnodeid", false, "*", ""},
    {"CheckBox25", "Box_Collectionsnode", "回款节点：", "aa_collectionsnode", "collectionsnodeid", false, "*", ""},
    {"CheckBox26", "Box_Execabnormal", "执行异常：", "aa_execabnormal", "execabnormalid", false, "*", ""},
};

// Runs parallel to the captions below: entry i names the tick of date row i, whose two boxes are
// pickers 2i and 2i+1.
const char *kDateChecks[PactDateRowCount] = {"CheckBox18", "CheckBox19", "CheckBox21", "CheckBox23", "CheckBox28"};
const char *kDateCaptions[PactDateRowCount] = {"签订日期：", "开始日期：", "截止日期：", "录入日期：", "质保到期日期："};

QCheckBox *check(QWidget *parent, const char *name)
{
    auto *c = new QCheckBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QLabel *filterCaption(QWidget *parent, const QString &text)
{
    return new QLabel(text, parent);
}

QLineEdit *lineEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(PactFilterTextLimit);
    return e;
}

// The item data are -1, 0 and 1, but State() passes on the position: 0 for 全部, 1 for the first
// choice and 2 for the second. Code reading the state must not mix up the two.
QComboBox *threeItems(QWidget *parent, const char *name, const QString &a, const QString &b)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItem(QStringLiteral("全部"), -1);
    c->addItem(a, 0);
    c->addItem(b, 1);
    return c;
}

QGridLayout *rowsOf(QWidget *page)
{
    auto *g = new QGridLayout(page);
    g->setContentsMargins(6, 6, 6, 6);
    g->setHorizontalSpacing(4);
    g->setVerticalSpacing(6);
    // Column 2 holds the inputs and takes the spare width; ticks and captions keep their natural
    // size.
    g->setColumnStretch(2, 1);
    return g;
}

void addRow(QGridLayout *g, QCheckBox *c, QLabel *l, QWidget *input)
{
    // An empty QGridLayout already counts one row, so the first entry lands in row 1 and later
    // ones follow below it. The unused row 0 takes no space.
    const int r = g->rowCount();
    g->addWidget(c, r, 0);
    g->addWidget(l, r, 1);
    g->addWidget(input, r, 2);
}

} // namespace

PactFilterPages::PactFilterPages(QWidget *host, LookupPanel *onePanel, TFrm_AA_OneQuery *one, LookupPanel *twoPanel,
                                 TFrm_AA_TwoQuery *two)
    : QObject(host)
{
    m_GridPanel3 = new QWidget(host);
    m_GridPanel3->setObjectName(QStringLiteral("GridPanel3"));
    m_GridPanel1 = new QWidget(host);
    m_GridPanel1->setObjectName(QStringLiteral("GridPanel1"));
    m_GridPanel2 = new QWidget(host);
    m_GridPanel2->setObjectName(QStringLiteral("GridPanel2"));
    buildDates(m_GridPanel3);
    // This has to run before buildStates(), which takes over the last reference rows created here.
    buildNumbers(m_GridPanel1, onePanel, one, twoPanel, two);
    buildStates(m_GridPanel2, onePanel, one);

    // The chain copies the widget pointers, so it can be put together only after all three pages
    // are built. Its order is the order in which Enter moves: the date boxes, the number, name and
    // amount, then the reference boxes.
    m_chain = {datePickers[0], datePickers[1], datePickers[2], datePickers[3], datePickers[4], datePickers[5], datePickers[6],
               datePickers[7], datePickers[8], datePickers[9], m_Edit5,        m_Edit2,        Edit3};
    for (int r = PactChargeCurrency; r <= PactPayment; ++r)
        m_chain.push_back(idBoxes[size_t(r)]);
    // These boxes stand at the top of the third group, so they follow the rows up to PactPayment
    // and come before the remark.
    for (int r = PactExecNode; r <= PactExecAbnormal; ++r)
        m_chain.push_back(idBoxes[size_t(r)]);
    m_chain.push_back(Edit8);
    m_chain.push_back(Box_Warrantyflag);
    m_chain.push_back(Box_Balancetype);
    // A check list is represented by its button, the widget that can take the focus.
    m_chain.push_back(Box_PactState.button);
    m_chain.push_back(Box_Pactflag);
    m_chain.push_back(Box_PassStatus.button);
    m_chain.push_back(m_Box_UseFlag);
    m_chain.push_back(Edit9);
    m_enter = new forms::EnterChain(this);
    m_enter->add(m_chain);
    // the first field of 条件2 and of 条件3 brings its page forward
    m_enter->setBeforeTry([this](QWidget *field) {
        // The numbers are the page indexes the owner is asked to show, 3 for the page with the
        // contract number and 4 for the one with the execution node.
        if (field == m_Edit5)
            emit pageWanted(3);
        else if (field == idBoxes[PactExecNode])
            emit pageWanted(4);
    });
    // Enter in 模糊查询, the chain's end, is the query
    Edit9->installEventFilter(this);
}

void PactFilterPages::buildDates(QWidget *page)
{
    QGridLayout *g = rowsOf(page);
    for (int i = 0; i < PactDateRowCount; ++i) {
        dateChecks[size_t(i)] = check(page, kDateChecks[i]);
        // Both boxes of a range share one small container, so the row helper can treat them as a
        // single input.
        auto *pair = new QWidget(page);
        auto *h = new QVBoxLayout(pair);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(2);
        for (int k = 0; k < 2; ++k) {
            auto *d = new DateBox(pair);
            // Slots count from 0 and object names from 1: row 2 with k = 1 fills slot 5 and is
            // named DateTimePicker6.
            d->setObjectName(QStringLiteral("DateTimePicker%1").arg(2 * i + k + 1));
            datePickers[size_t(2 * i + k)] = d;
            h->addWidget(d);
        }
        QLabel *label = filterCaption(page, QString::fromUtf8(kDateCaptions[i]));
        label->setBuddy(pair);
        addRow(g, dateChecks[size_t(i)], label, pair);
    }
    // The row after the last one takes the spare height, which keeps the filter rows together at
    // the top.
    g->setRowStretch(g->rowCount(), 1);
}

void PactFilterPages::buildNumbers(QWidget *page, LookupPanel *onePanel, TFrm_AA_OneQuery *one,
                                   LookupPanel *twoPanel, TFrm_AA_TwoQuery *two)
{
    QGridLayout *g = rowsOf(page);
    m_CheckBox2 = check(page, "CheckBox2");
    m_Edit5 = lineEdit(page, "Edit5");
    addRow(g, m_CheckBox2, filterCaption(page, QStringLiteral("合同编号：")), m_Edit5);
    m_CheckBox3 = check(page, "CheckBox3");
    m_Edit2 = lineEdit(page, "Edit2");
    addRow(g, m_CheckBox3, filterCaption(page, QStringLiteral("合同名称：")), m_Edit2);
    CheckBox4 = check(page, "CheckBox4");
    Edit3 = lineEdit(page, "Edit3");
    // The amount starts as 0, so the field is not empty when its tick is set.
    Edit3->setText(QStringLiteral("0"));
    addRow(g, CheckBox4, filterCaption(page, QStringLiteral("合同金额：")), Edit3);

    // the reference rows; 执行节点 … 执行异常 stand on 条件3 (built with it)
    for (int r = 0; r < PactIdRowCount; ++r) {
        const IdRowInfo &info = kIdRows[r];
        // Rows from PactExecNode on belong to another page, so they are created without a parent
        // and stay unowned until buildStates() adopts them.
        QWidget *parent = r >= PactExecNode ? nullptr : page;
        auto *c = new QCheckBox(parent);
        c->setObjectName(QString::fromLatin1(info.check));
        auto *box = new LookupEdit(parent);
        box->setObjectName(QString::fromLatin1(info.box));
        idChecks[size_t(r)] = c;
        idBoxes[size_t(r)] = box;
        if (info.entity) {
            // All staff and company boxes share this panel, and the simple lists share the other
            // one. That is why the lookup is set up again at each popupInit and not once here.
            box->setPopupPanel(twoPanel);
            const bool salesman = r == PactSalesman;
            // info is captured by copy. The department box is looked up when the popup opens, and
            // only the 业务员 row passes it along; the other rows pass a null pointer.
            connect(box, &LookupEdit::popupInit, this, [this, box, info, twoPanel, two, salesman] {
                two->OpenLookup(twoPanel, box, QString::fromLatin1(info.table), QString::fromLatin1(info.key),
                                QString::fromLatin1(info.fields), QString::fromLatin1(info.extra),
                                salesman ? idBoxes[PactDepartment] : nullptr);
            });
        } else {
            box->setPopupPanel(onePanel);
            connect(box, &LookupEdit::popupInit, this, [box, info, onePanel, one] {
                one->OpenLookup(onePanel, box, QString::fromLatin1(info.table), QString::fromLatin1(info.key),
                                QString::fromLatin1(info.fields), QString::fromLatin1(info.extra));
            });
        }
        // A row without a parent gets no place in this layout, and its caption is created later
        // together with its place.
        if (parent)
            addRow(g, c, filterCaption(page, QString::fromUtf8(info.caption)), box);
    }
    g->setRowStretch(g->rowCount(), 1);
}

// Places the execution rows that buildNumbers() has already created and connected, then adds the
// state filters. The lookup arguments are unused because those popups are wired by then.
void PactFilterPages::buildStates(QWidget *page, LookupPanel *, TFrm_AA_OneQuery *)
{
    QGridLayout *g = rowsOf(page);
    for (int r = PactExecNode; r <= PactExecAbnormal; ++r) {
        // The page becomes the owner first; from here on it deletes these widgets, and CheckAll()
        // finds the tick among its children.
        idChecks[size_t(r)]->setParent(page);
        idBoxes[size_t(r)]->setParent(page);
        addRow(g, idChecks[size_t(r)], filterCaption(page, QString::fromUtf8(kIdRows[r].caption)), idBoxes[size_t(r)]);
    }
    CheckBox14 = check(page, "CheckBox14");
    Edit8 = lineEdit(page, "Edit8");
    addRow(g, CheckBox14, filterCaption(page, QStringLiteral("备注：")), Edit8);
    CheckBox29 = check(page, "CheckBox29");
    Box_Warrantyflag = threeItems(page, "Box_Warrantyflag", QStringLiteral("未提醒"), QStringLiteral("已提醒"));
    addRow(g, CheckBox29, filterCaption(page, QStringLiteral("质保到期已提醒：")), Box_Warrantyflag);
    CheckBox27 = check(page, "CheckBox27");
    Box_Balancetype = threeItems(page, "Box_Balancetype", QStringLiteral("收款"), QStringLiteral("付款"));
    addRow(g, CheckBox27, filterCaption(page, QStringLiteral("收付类型：")), Box_Balancetype);
    m_CheckBox15 = check(page, "CheckBox15");
    // The state filter is on from the start. SetDefaults() sets the ticked states but leaves this
    // box as it is.
    m_CheckBox15->setChecked(true);
    buildCheckList(Box_PactState, page,
                   {QStringLiteral("未开始"), QStringLiteral("执行中"), QStringLiteral("已中止"), QStringLiteral("已完成")});
    Box_PactState.button->setObjectName(QStringLiteral("Box_PactState"));
    addRow(g, m_CheckBox15, filterCaption(page, QStringLiteral("合同状态：")), Box_PactState.button);
    CheckBox22 = check(page, "CheckBox22");
    Box_Pactflag = threeItems(page, "Box_Pactflag", QStringLiteral("主合同"), QStringLiteral("子合同"));
    addRow(g, CheckBox22, filterCaption(page, QStringLiteral("合同属性：")), Box_Pactflag);
    CheckBox30 = check(page, "CheckBox30");
    buildCheckList(Box_PassStatus, page,
                   {QStringLiteral("未提交"), QStringLiteral("已提交"), QStringLiteral("已通过"), QStringLiteral("未通过")});
    Box_PassStatus.button->setObjectName(QStringLiteral("Box_PassStatus"));
    addRow(g, CheckBox30, filterCaption(page, QStringLiteral("审批状态：")), Box_PassStatus.button);
    m_CheckBox17 = check(page, "CheckBox17");
    m_CheckBox17->setChecked(true);
    // Ticked and disabled, so the user cannot switch the archive filter off, only choose 全部.
    // CheckAll() skips it for the same reason, and State() carries no on flag for it.
    m_CheckBox17->setEnabled(false);
    m_Box_UseFlag = threeItems(page, "Box_UseFlag", QStringLiteral("未归档"), QStringLiteral("已归档"));
    addRow(g, m_CheckBox17, filterCaption(page, QStringLiteral("归档标志：")), m_Box_UseFlag);
    CheckBox16 = check(page, "CheckBox16");
    Edit9 = lineEdit(page, "Edit9");
    m_LB_FixedFlag_Like = new QLabel(QStringLiteral("模糊查询："), page);
    m_LB_FixedFlag_Like->setObjectName(QStringLiteral("LB_FixedFlag_Like"));
    addRow(g, CheckBox16, m_LB_FixedFlag_Like, Edit9);
    g->setRowStretch(g->rowCount(), 1);
}

// Fills a button with a menu of checkable entries. The entries keep a reference to list, so it
// must live as long as the menu; the callers pass members of this object.
void PactFilterPages::buildCheckList(CheckList &list, QWidget *parent, const QStringList &items)
{
    list.items = items;
    list.button = new QToolButton(parent);
    list.button->setPopupMode(QToolButton::InstantPopup);
    list.button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    list.button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto *menu = new QMenu(list.button);
    for (int i = 0; i < items.size(); ++i) {
        QAction *a = menu->addAction(items[i]);
        a->setCheckable(true);
        // The toggled signal keeps ticked and the button text in step with the menu, whether the
        // change comes from the user or from SetChecked().
        connect(a, &QAction::toggled, this, [this, &list, i](bool on) {
            list.ticked[size_t(i)] = on;
            updateCheckListText(list);
        });
    }
    list.button->setMenu(menu);
    updateCheckListText(list);
}

// Shows the ticked items in list order, such as 未开始,执行中; with nothing ticked the button is blank.
void PactFilterPages::updateCheckListText(CheckList &list)
{
    QStringList on;
    for (int i = 0; i < list.items.size(); ++i)
        if (list.ticked[size_t(i)])
            on << list.items[i];
    list.button->setText(on.join(QLatin1Char(',')));
}

void PactFilterPages::SetChecked(CheckList &list, int item, bool on)
{
    const QList<QAction *> actions = list.button->menu()->actions();
    // setChecked() emits toggled only when the value changes. The direct write below makes the
    // stored tick right even when the menu entry already had that value.
    if (item >= 0 && item < actions.size())
        actions[item]->setChecked(on);
    list.ticked[size_t(item)] = on;
    updateCheckListText(list);
}

// Resets the choices but not the typed texts, the reference boxes or the ticks outside the date
// rows.
void PactFilterPages::SetDefaults(const QDate &today)
{
    // Each range runs from the first of the month to today: called on the 17th, it covers the 1st
    // to the 17th. On the first day of a month both ends are the same.
    const QDate first(today.year(), today.month(), 1);
    for (int i = 0; i < PactDateRowCount; ++i) {
        datePickers[size_t(2 * i)]->setDate(first);
        datePickers[size_t(2 * i + 1)]->setDate(today);
        dateChecks[size_t(i)]->setChecked(false);
    }
    Box_Warrantyflag->setCurrentIndex(0);
    Box_Balancetype->setCurrentIndex(0);
    for (int i = 0; i < 4; ++i) {
        // Contract states 0 and 1, 未开始 and 执行中, are ticked and the other two cleared. No approval
        // state is ticked.
        SetChecked(Box_PactState, i, i < 2);
        SetChecked(Box_PassStatus, i, false);
    }
    Box_Pactflag->setCurrentIndex(0);
    // Position 1 is 未归档, since position 0 is 全部, so archived contracts are left out by default.
    m_Box_UseFlag->setCurrentIndex(1);
}

// The search goes through all levels below each page, so it needs no list of the ticks. The
// entries of the two check lists are menu actions, not check boxes, and stay as they are.
void PactFilterPages::CheckAll(bool on)
{
    for (QWidget *page : {m_GridPanel1, m_GridPanel2, m_GridPanel3})
        for (QCheckBox *c : page->findChildren<QCheckBox *>())
            if (c->isEnabled())
                c->setChecked(on);
}

void PactFilterPages::NormalizeAmountFilter()
{
    // The leading :: picks the free function; without it the name would mean this method, which
    // takes no argument.
    const QString now = ::NormalizeAmountFilter(Edit3->text());
    // The text is written only when it differs, which avoids a needless change signal and a jump
    // of the cursor.
    if (now != Edit3->text())
        Edit3->setText(now);
}

// Looks only at ticked rows, so an unreadable date in an unused range does not block the query. It
// stops at the first refused row and returns false.
bool PactFilterPages::CheckDates()
{
    for (int i = 0; i < PactDateRowCount; ++i)
        if (dateChecks[size_t(i)]->isChecked()
            && forms::refuseBadDate({datePickers[size_t(2 * i)], datePickers[size_t(2 * i + 1)]}))
            return false;
    return true;
}

// Copies the current entries without changing a widget. Values of unticked rows are included too,
// so whoever uses the state must look at the on flag first.
PactFilterState PactFilterPages::State() const
{
    PactFilterState s;
    for (int i = 0; i < PactDateRowCount; ++i)
        s.dates[size_t(i)] = {dateChecks[size_t(i)]->isChecked(), datePickers[size_t(2 * i)]->date(),
                              datePickers[size_t(2 * i + 1)]->date()};
    s.tablecode = {m_CheckBox2->isChecked(), m_Edit5->text()};
    s.name = {m_CheckBox3->isChecked(), m_Edit2->text()};
    s.amount = {CheckBox4->isChecked(), Edit3->text()};
    // The id comes from the box's tag, not its text, and stands at the same index as the row in
    // kIdRows.
    for (int r = 0; r < PactIdRowCount; ++r)
        s.ids[size_t(r)] = {idChecks[size_t(r)]->isChecked(), idBoxes[size_t(r)]->tag()};
    s.remark = {CheckBox14->isChecked(), Edit8->text()};
    s.warrantyFlagOn = CheckBox29->isChecked();
    s.warrantyFlagItem = Box_Warrantyflag->currentIndex();
    s.balanceTypeOn = CheckBox27->isChecked();
    s.balanceTypeItem = Box_Balancetype->currentIndex();
    s.pactStateOn = m_CheckBox15->isChecked();
    // The four ticks are copied as they stand; the separate on flag says whether they apply, even
    // if none is set.
    s.pactStates = Box_PactState.ticked;
    s.passStateOn = CheckBox30->isChecked();
    s.passStates = Box_PassStatus.ticked;
    s.pactFlagOn = CheckBox22->isChecked();
    s.pactFlagItem = Box_Pactflag->currentIndex();
    // Only the position is passed on, because the tick of this row is fixed.
    s.useFlagItem = m_Box_UseFlag->currentIndex();
    s.fuzzy = {CheckBox16->isChecked(), Edit9->text()};
    return s;
}

bool PactFilterPages::eventFilter(QObject *watched, QEvent *event)
{
    // Only a plain Enter in the last field asks for the query. Returning true ends the key there,
    // so nothing else reacts to it; other events go to the base class.
    if (watched == Edit9 && forms::isPlainEnter(event)) {
        emit queryRequested();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
