// The form of the contract editor: header, the five tabs, the right panel
// with the archive box and the buttons, and the hidden lookup popups.
#include "contracts/pact_edit.h"
#include "core/data_colours.h"

#include "contracts/pact_edit_widgets.h"
#include "contracts/pact_lines.h"
#include "core/grid_helpers.h"
#include "forms/form_builders.h"
#include "forms/form_style.h"
#include "forms/lines_editor.h"
#include "listtools/code_lookup_frame.h"
#include "listtools/entity_lookup_frame.h"
#include "listtools/lookup_edit.h"
#include "platform/grid/currency_edit.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/date_box.h"
#include "platform/widgets/wait_spinner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Caption colours of the field groups (red, green, blue components).
const QColor kRed(DataColour::GroupMain);
const QColor kPartyA(DataColour::GroupPartyA);
const QColor kPartyB(DataColour::GroupPartyB);
const QColor kBlue(DataColour::GroupAmounts);
const QColor kTeal(DataColour::GroupStates);
const QColor kPurple(DataColour::GroupLink);
const QColor kOlive(DataColour::GroupUser);

// Sets both palette roles because labels and check boxes draw their text with WindowText, while
// line edits draw theirs with Text; one helper then serves captions and fields alike. Passing
// false for bold leaves the font as it was, it does not take bold away.
void paint(QWidget *w, const QColor &c, bool bold)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    w->setPalette(p);
    if (bold) {
        QFont f = w->font();
        f.setBold(true);
        w->setFont(f);
    }
}

QLabel *caption(QWidget *parent, const QString &text)
{
    return forms::makeCaption(parent, text);
}

QLineEdit *textBox(QWidget *parent, const char *name, int length)
{
    return forms::makeTextBox(parent, name, length);
}

LookupEdit *lookupBox(QWidget *parent, const char *name, const QString &hint = QStringLiteral("下拉选择或双击删除"))
{
    return forms::makeLookupBox(parent, name, hint);
}

// The kind goes straight to SetCurrencyEditFormat, so it must suit the field: this form passes 2
// for money amounts and the custom numbers, 3 for 回款比例 and 质保比例, and 5 for 印花税率.
CurrencyEdit *calcBox(QWidget *parent, const char *name, int kind)
{
    auto *e = new CurrencyEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    SetCurrencyEditFormat(kind, e);
    return e;
}

// Empty is allowed so that a date the contract does not have can stay blank instead of showing
// some day the user never chose.
DateBox *dateBox(QWidget *parent, const char *name)
{
    auto *d = new DateBox(parent);
    d->setAllowEmpty(true);
    d->setObjectName(QString::fromLatin1(name));
    return d;
}

// The box is not editable, so the user can only pick one of the given items. Qt selects the first
// item when an empty box is filled, so each list starts on its first entry, such as 收款 or 未开始,
// until something else is set.
QComboBox *listBox(QWidget *parent, const char *name, const QStringList &items)
{
    auto *b = new QComboBox(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->addItems(items);
    return b;
}

} // namespace

// Builds the whole form once, and the order matters: the member pointers have no initial value,
// the page builders use m_PageControl1 as parent, and the tree popups at the end are tied to boxes
// that buildBasicPage creates. Moving a step ahead of the one that assigns its pointer would read
// an indeterminate value.
void TFrm_AA_PactEdit1::buildForm()
{
    setWindowTitle(QStringLiteral("合同资料"));
    // Keeps the flags the base class has set and changes just two of them: the frame becomes that
    // of a fixed-size dialog and the title bar loses its "?" button. Qt hides a visible window
    // when its flags change, so this belongs before the form is shown.
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->setSpacing(6);
    auto *left = new QVBoxLayout;
    // Stretch 1 gives spare width to the header and the tabs; the right panel is added without
    // stretch and keeps the width its buttons need.
    outer->addLayout(left, 1);

    // header
    GridPanel1 = new QWidget(this);
    GridPanel1->setObjectName(QStringLiteral("GridPanel1"));
    auto *head = new QGridLayout(GridPanel1);
    head->setContentsMargins(0, 0, 0, 0);
    head->setHorizontalSpacing(4);
    head->setVerticalSpacing(3);
    LB_Name = caption(GridPanel1, QStringLiteral("合同名称："));
    m_Edit1 = textBox(GridPanel1, "Edit1", 200);
    paint(m_Edit1, kRed, true);
    head->addWidget(LB_Name, 0, 0);
    // The name spans columns 1 to 3, so its right edge lines up with the number box in the row
    // below, which holds two caption and field pairs.
    head->addWidget(m_Edit1, 0, 1, 1, 3);
    Edit2 = textBox(GridPanel1, "Edit2", 200);
    LB_Number = caption(GridPanel1, QStringLiteral("合同编号："));
    m_Edit3 = textBox(GridPanel1, "Edit3", 50);
    // Qt shows this hint only while the box is empty, so it disappears by itself once a number is
    // typed or loaded.
    m_Edit3->setPlaceholderText(QStringLiteral("编号为空，保存新增时系统自动编号"));
    paint(m_Edit3, kRed, true);
    head->addWidget(caption(GridPanel1, QStringLiteral("助记码：")), 1, 0);
    head->addWidget(Edit2, 1, 1);
    head->addWidget(LB_Number, 1, 2);
    head->addWidget(m_Edit3, 1, 3);
    head->setColumnStretch(1, 1);
    head->setColumnStretch(3, 1);
    left->addWidget(GridPanel1);

    // The tab widget has to exist before the page builders run, since each page takes it as
    // parent. The order of the addTab calls fixes the tab indexes: the line page of kind 0 is tab
    // 2 and that of kind 1 is tab 3, with the remark last at 4.
    m_PageControl1 = new QTabWidget(this);
    m_PageControl1->setObjectName(QStringLiteral("PageControl1"));
    m_PageControl1->addTab(buildBasicPage(), QStringLiteral("基本信息"));
    m_PageControl1->addTab(buildCustomPage(), QStringLiteral("自定义信息"));
    m_PageControl1->addTab(buildLinePage(0), QStringLiteral("合同产品明细"));
    m_PageControl1->addTab(buildLinePage(1), QStringLiteral("关联子合同"));
    auto *remarkPage = new QWidget(m_PageControl1);
    auto *rl = new QVBoxLayout(remarkPage);
    m_Memo1 = new QPlainTextEdit(remarkPage);
    m_Memo1->setObjectName(QStringLiteral("Memo1"));
    // With the bar always there, the text does not wrap anew when a remark grows past the visible
    // height.
    m_Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    rl->addWidget(m_Memo1);
    m_PageControl1->addTab(remarkPage, QStringLiteral("备注"));
    left->addWidget(m_PageControl1, 1);

    // right panel
    auto *right = new QVBoxLayout;
    outer->addLayout(right);
    CheckBox1 = new QCheckBox(QStringLiteral("归档标志"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    paint(CheckBox1, kRed, true);
    right->addSpacing(8);
    right->addWidget(CheckBox1);
    right->addSpacing(12);
    const forms::SaveButtons b = forms::makeSaveButtons(this);
    m_BitBtn1 = b.saveNew;
    m_BitBtn2 = b.saveExit;
    BitBtn3 = b.cancel;
    for (QPushButton *p : {m_BitBtn1, m_BitBtn2, BitBtn3}) {
        p->setMinimumWidth(110);
        right->addWidget(p);
    }
    m_LB_Lock = new QLabel(this);
    m_LB_Lock->setObjectName(QStringLiteral("LB_Lock"));
    m_LB_Lock->setWordWrap(true);
    // Wrapping together with a width limit makes a long lock reason grow downwards instead of
    // widening the right panel at the cost of the tabs.
    m_LB_Lock->setMaximumWidth(140);
    forms::setTextRole(m_LB_Lock, forms::TextRole::Alert);
    // An explicit hide is needed: a child that was hidden this way stays hidden when the form is
    // shown, until code shows it.
    m_LB_Lock->hide();
    right->addSpacing(8);
    right->addWidget(m_LB_Lock);
    // The stretch comes before the spinners, so they sit at the bottom of the panel. Hidden
    // widgets take no room in a layout, so the buttons do not move when a spinner appears.
    right->addStretch(1);
    AID_Tree = new WaitSpinner(this);
    AID_Lines = new WaitSpinner(this);
    AID_Label = new WaitSpinner(this);
    for (WaitSpinner *s : {AID_Tree, AID_Lines, AID_Label}) {
        s->hide();
        right->addWidget(s, 0, Qt::AlignHCenter);
    }

    // the popups
    PL_OneQuery = new LookupPanel(this);
    m_Frm_AA_OneQuery1 = new TFrm_AA_OneQuery(PL_OneQuery);
    m_PL_TwoQuery = new LookupPanel(this);
    m_Frm_AA_TwoQuery1 = new TFrm_AA_TwoQuery(m_PL_TwoQuery);
    m_PactTypePopup = new PactTreePopup(m_Box_Pacttype, this, QStringLiteral("双击或回车选择类别......"));
    m_PactTypePopup->SearchEdit->setObjectName(QStringLiteral("Edit25"));
    m_PactTypePopup->Tree->setObjectName(QStringLiteral("TreeView1"));
    // Together the two next-focus settings follow the first row of the basic page: from the
    // category to the project, and from the project to the contract amount.
    m_PactTypePopup->setNextFocus(Box_Itemtype);
    ItemTypePopup = new PactTreePopup(Box_Itemtype, this, QStringLiteral("双击或回车选择项目......"));
    ItemTypePopup->SearchEdit->setObjectName(QStringLiteral("Edit26"));
    ItemTypePopup->Tree->setObjectName(QStringLiteral("TreeView2"));
    ItemTypePopup->setNextFocus(m_Edit4);
}

// Works in two passes: first every field is created and stored in its member, then put() places
// them in a grid of three caption and field pairs per row. A new field needs both steps; one that
// is created but never placed would lie unmanaged in the panel's top left corner.
QWidget *TFrm_AA_PactEdit1::buildBasicPage()
{
    auto *scroll = new QScrollArea(m_PageControl1);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    GridPanel2 = new QWidget(scroll);
    GridPanel2->setObjectName(QStringLiteral("GridPanel2"));
    auto *g = new QGridLayout(GridPanel2);
    g->setContentsMargins(4, 4, 4, 4);
    g->setHorizontalSpacing(4);
    g->setVerticalSpacing(3);
    QWidget *p = GridPanel2;

    // Qt's default tab order is the order of creation, so the fields are created in the order in
    // which they are read on the page, row by row. That is why Edit10 to Edit12 come before Edit5;
    // a field added out of place here would make Tab jump.
    m_Box_Pacttype = lookupBox(p, "Box_Pacttype");
    Box_Itemtype = lookupBox(p, "Box_Itemtype");
    m_Edit4 = calcBox(p, "Edit4", 2);
    m_Box_Chargecurrency = lookupBox(p, "Box_Chargecurrency");
    Box_Chargetype = lookupBox(p, "Box_Chargetype");
    Box_Chargemode = lookupBox(p, "Box_Chargemode");
    m_D_Sign = dateBox(p, "D_Sign");
    D_Start = dateBox(p, "D_Start");
    D_End = dateBox(p, "D_End");
    // Department and salesman get a shorter hint than the other lookups: it does not offer
    // clearing the box by a double click.
    Box_Department = lookupBox(p, "Box_Department", QStringLiteral("下拉选择"));
    m_Box_Salesman = lookupBox(p, "Box_Salesman", QStringLiteral("下拉选择"));
    D_Op = dateBox(p, "D_Op");
    m_Box_Jcompany = lookupBox(p, "Box_Jcompany");
    m_Edit10 = textBox(p, "Edit10", 200);
    m_Edit11 = textBox(p, "Edit11", 200);
    Edit12 = textBox(p, "Edit12", 200);
    Edit5 = textBox(p, "Edit5", 200);
    Edit6 = textBox(p, "Edit6", 200);
    Edit7 = textBox(p, "Edit7", 200);
    Edit8 = textBox(p, "Edit8", 200);
    Box_Ycompany = lookupBox(p, "Box_Ycompany");
    Edit9 = textBox(p, "Edit9", 200);
    Edit13 = textBox(p, "Edit13", 200);
    Edit14 = textBox(p, "Edit14", 200);
    Edit15 = textBox(p, "Edit15", 200);
    Edit16 = textBox(p, "Edit16", 200);
    Edit17 = textBox(p, "Edit17", 200);
    Edit18 = textBox(p, "Edit18", 200);
    Box_Freight = lookupBox(p, "Box_Freight");
    Box_Deposit = lookupBox(p, "Box_Deposit");
    Box_Payment = lookupBox(p, "Box_Payment");
    Box_Execnode = lookupBox(p, "Box_Execnode");
    Box_Collectionsnode = lookupBox(p, "Box_Collectionsnode");
    Edit24 = calcBox(p, "Edit24", 3);
    Box_Execabnormal = lookupBox(p, "Box_Execabnormal");
    m_Edit20 = calcBox(p, "Edit20", 3);
    m_Edit21 = calcBox(p, "Edit21", 2);
    // The check box has no text of its own; the caption placed in front of it further down serves
    // as its label.
    m_CheckBox2 = new QCheckBox(p);
    m_CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    D_Warranty = dateBox(p, "D_Warranty");
    Edit22 = calcBox(p, "Edit22", 5);
    Edit23 = calcBox(p, "Edit23", 2);
    Edit19 = textBox(p, "Edit19", 200);
    Box_Balancetype = listBox(p, "Box_Balancetype", {QStringLiteral("收款"), QStringLiteral("付款")});
    m_Box_PactState =
        listBox(p, "Box_PactState",
                {QStringLiteral("未开始"), QStringLiteral("执行中"), QStringLiteral("已中止"), QStringLiteral("已完成")});
    Box_PactFlag = listBox(p, "Box_PactFlag", {QStringLiteral("主合同"), QStringLiteral("子合同")});
    m_LB_UpdateLog = new QLabel(p);
    m_LB_UpdateLog->setObjectName(QStringLiteral("LB_UpdateLog"));
    m_LB_UpdateLog->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    forms::setTextRole(m_LB_UpdateLog, forms::TextRole::UpdateLog);

    // One cell of the page. A default QColor is invalid, which marks a caption that keeps its
    // normal look. The span counts caption and field pairs, not grid columns.
    struct Pair {
        const char *caption;
        QWidget *field;
        QColor colour = QColor();
        bool bold = false;
        int span = 1;
    };
    // Places a pair in grid columns pair * 2 and pair * 2 + 1. With a span of 2, the field covers
    // 2 * 2 - 1 = 3 columns: the party A company in pair 0 has its caption in column 0 and its
    // field in columns 1 to 3, so the next free pair in that row is 2, not 1.
    auto put = [&](int row, int pair, const Pair &x) {
        if (!x.field)
            return;
        QLabel *l = caption(p, QString::fromUtf8(x.caption));
        l->setBuddy(x.field);
        // Bold takes effect only together with a colour, because both are applied inside this
        // branch.
        if (x.colour.isValid()) {
            paint(l, x.colour, x.bold);
            // Only the two party groups carry their colour into the field text as well; for the
            // other groups used here just the caption is coloured. The test compares colour
            // values, so giving a party group the same colour as one of these four would leave its
            // fields unpainted.
            if (x.colour != kRed && x.colour != kBlue && x.colour != kTeal && x.colour != kPurple)
                paint(x.field, x.colour, false);
        }
        g->addWidget(l, row, pair * 2);
        g->addWidget(x.field, row, pair * 2 + 1, 1, x.span * 2 - 1);
    };
    put(0, 0, {"合同类别：", m_Box_Pacttype});
    put(0, 1, {"合同项目：", Box_Itemtype});
    put(0, 2, {"合同金额：", m_Edit4, kRed, true});
    put(1, 0, {"结算币种：", m_Box_Chargecurrency});
    put(1, 1, {"结算方式：", Box_Chargetype});
    put(1, 2, {"结算类型：", Box_Chargemode});
    put(2, 0, {"签订日期：", m_D_Sign});
    put(2, 1, {"开始日期：", D_Start});
    put(2, 2, {"截止日期：", D_End});
    put(3, 0, {"业务部门：", Box_Department});
    put(3, 1, {"业务员：", m_Box_Salesman});
    put(3, 2, {"录入日期：", D_Op});
    put(4, 0, {"甲方单位：", m_Box_Jcompany, kPartyA, true, 2});
    put(4, 2, {"甲方负责人：", m_Edit10, kPartyA});
    put(5, 0, {"甲方电话：", m_Edit11, kPartyA});
    put(5, 1, {"甲方地址：", Edit12, kPartyA});
    put(5, 2, {"甲方传真：", Edit5, kPartyA});
    put(6, 0, {"甲方税号：", Edit6, kPartyA});
    put(6, 1, {"甲方帐号：", Edit7, kPartyA});
    put(6, 2, {"甲方开户行：", Edit8, kPartyA});
    put(7, 0, {"乙方单位：", Box_Ycompany, kPartyB, true, 2});
    put(7, 2, {"乙方负责人：", Edit9, kPartyB});
    put(8, 0, {"乙方电话：", Edit13, kPartyB});
    put(8, 1, {"乙方地址：", Edit14, kPartyB});
    put(8, 2, {"乙方传真：", Edit15, kPartyB});
    put(9, 0, {"乙方税号：", Edit16, kPartyB});
    put(9, 1, {"乙方帐号：", Edit17, kPartyB});
    put(9, 2, {"乙方开户行：", Edit18, kPartyB});
    put(10, 0, {"运费方式：", Box_Freight});
    put(10, 1, {"定金方式：", Box_Deposit});
    put(10, 2, {"货款方式：", Box_Payment});
    put(11, 0, {"执行节点：", Box_Execnode});
    put(11, 1, {"回款节点：", Box_Collectionsnode});
    put(11, 2, {"回款比例：", Edit24});
    put(12, 0, {"执行异常：", Box_Execabnormal});
    put(12, 1, {"质保比例：", m_Edit20});
    put(12, 2, {"质保金额：", m_Edit21});
    {
        // A grid cell of put() takes one widget, so the reminder check box and the expiry date
        // share a container. Adding them to its layout moves both from the panel into the
        // container.
        auto *w = new QWidget(p);
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(m_CheckBox2);
        h->addWidget(D_Warranty, 1);
        // The caption's buddy is the container, not the date box, so the date box needs a name of
        // its own for screen readers.
        D_Warranty->setAccessibleName(QStringLiteral("质保到期日期"));
        put(13, 0, {"质保到期已提醒：", w});
    }
    put(13, 1, {"印花税率：", Edit22});
    put(13, 2, {"印花税额：", Edit23});
    put(14, 0, {"实物存放：", Edit19});
    put(14, 1, {"收付类型：", Box_Balancetype, kPurple, true});
    put(14, 2, {"合同状态：", m_Box_PactState, kBlue, true});
    put(15, 0, {"合同属性：", Box_PactFlag, kTeal, true});
    // Uses columns 3 to 5 of the last row, the space that the single pair 合同属性 leaves free;
    // anything added to pair 1 or 2 of that row would overlap it.
    g->addWidget(m_LB_UpdateLog, 15, 3, 1, 3);
    for (int c : {1, 3, 5})
        g->setColumnStretch(c, 1);
    // Row 16 is the first unused one and absorbs spare height, which keeps the fields together at
    // the top. When rows are added, this index must move down with them.
    g->setRowStretch(16, 1);
    scroll->setWidget(GridPanel2);
    return scroll;
}

// Fills the page by a running index instead of fixed positions: 18 texts, 6 numbers and 3 dates
// give 27 fields in 9 rows of three. The order of the three loops is therefore the order on the
// page.
QWidget *TFrm_AA_PactEdit1::buildCustomPage()
{
    auto *scroll = new QScrollArea(m_PageControl1);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    GridPanel3 = new QWidget(scroll);
    GridPanel3->setObjectName(QStringLiteral("GridPanel3"));
    auto *g = new QGridLayout(GridPanel3);
    g->setContentsMargins(4, 4, 4, 4);
    g->setHorizontalSpacing(4);
    g->setVerticalSpacing(3);
    int at = 0;
    // Turns the running index into a cell and then advances it. For example, the first number
    // field has index 18, which gives row 18 / 3 = 6 and columns 0 and 1.
    auto put = [&](QLabel *l, QWidget *f) {
        l->setBuddy(f);
        g->addWidget(l, at / 3, (at % 3) * 2);
        g->addWidget(f, at / 3, (at % 3) * 2 + 1);
        ++at;
    };
    for (int i = 0; i < 18; ++i) {
        // Array index and name differ by one: Edit_S[0] is named Edit_S1. The Latin-1 bytes are a
        // temporary that dies at the end of this statement, so the helper must not keep the
        // pointer.
        Edit_S[size_t(i)] = textBox(GridPanel3, QStringLiteral("Edit_S%1").arg(i + 1).toLatin1().constData(), 50);
        put(caption(GridPanel3, QStringLiteral("字符型%1：").arg(i + 1)), Edit_S[size_t(i)]);
    }
    for (int i = 0; i < 6; ++i) {
        Edit_F[size_t(i)] = calcBox(GridPanel3, QStringLiteral("Edit_F%1").arg(i + 1).toLatin1().constData(), 2);
        QLabel *l = caption(GridPanel3, QStringLiteral("数字型%1：").arg(i + 1));
        paint(l, kTeal, false);
        put(l, Edit_F[size_t(i)]);
    }
    for (int i = 0; i < 3; ++i) {
        Edit_D[size_t(i)] = dateBox(GridPanel3, QStringLiteral("Edit_D%1").arg(i + 1).toLatin1().constData());
        QLabel *l = caption(GridPanel3, QStringLiteral("日期型%1：").arg(i + 1));
        paint(l, kOlive, false);
        put(l, Edit_D[size_t(i)]);
    }
    for (int c : {1, 3, 5})
        g->setColumnStretch(c, 1);
    // After the loops the index is 27, so row 27 / 3 + 1 = 10 takes the spare height; the last
    // filled row is 8.
    g->setRowStretch(at / 3 + 1, 1);
    scroll->setWidget(GridPanel3);
    return scroll;
}

// Builds the page for product lines (kind 0) or sub-contract links (kind 1) and stores its widgets
// in the members of that kind. The grid works on FDM_Detail1 or FDM_Detail2 by pointer, so those
// tables must stay alive as long as the grid uses them.
QWidget *TFrm_AA_PactEdit1::buildLinePage(int kind)
{
    auto *page = new QWidget(m_PageControl1);
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(2, 2, 2, 2);
    auto *bar = new QHBoxLayout;
    auto *add = new QPushButton(QStringLiteral("添加(&A)"), page);
    auto *del = new QPushButton(QStringLiteral("删除(&D)"), page);
    auto *config = new QLabel(QStringLiteral("*点击表格列配置"), page);
    config->setToolTip(QStringLiteral("点击表格列配置"));
    config->setCursor(Qt::PointingHandCursor);
    forms::setTextRole(config, forms::TextRole::Link);
    // A QLabel has no clicked signal, so the form watches the label's mouse events through its own
    // eventFilter.
    config->installEventFilter(this);
    bar->addWidget(add);
    bar->addWidget(del);
    bar->addStretch(1);
    bar->addWidget(config);
    v->addLayout(bar);
    DataGrid *grid =
        kind == 0 ? forms::makeLineGrid(page, &FDM_Detail1, QStringLiteral("pactgoodsid"), QStringLiteral("cxGrid2"), true)
                  : forms::makeLineGrid(page, &FDM_Detail2, QStringLiteral("pactreferid"), QStringLiteral("cxGrid3"), true);
    v->addWidget(grid, 1);
    // Enter past the last cell starts a new line, as 添加 does
    grid->setAppendHandler([this, kind] { return appendLine(kind, true); });
    if (kind == 0) {
        m_cxGrid2 = grid;
        m_BtAddGoods = add;
        BtDeleteGoods = del;
        LB_GoodsConfig = config;
        connect(add, &QPushButton::clicked, this, &TFrm_AA_PactEdit1::AddGoodsLine);
        connect(del, &QPushButton::clicked, this, &TFrm_AA_PactEdit1::DeleteGoodsLine);
    } else {
        // Only the sub-contract grid styles its cells. The style depends on the field and on the
        // value's text form; the first hook argument is ignored.
        grid->setCellStyleHook([](int, const QString &field, const QVariant &value) {
            return PactReferLineCellStyle(field, GridModel::valueText(value));
        });
        m_cxGrid3 = grid;
        BtAddRefer = add;
        BtDeleteRefer = del;
        LB_ReferConfig = config;
        connect(add, &QPushButton::clicked, this, &TFrm_AA_PactEdit1::AddReferLine);
        connect(del, &QPushButton::clicked, this, &TFrm_AA_PactEdit1::DeleteReferLine);
    }
    return page;
}
