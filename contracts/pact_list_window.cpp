// The window's parts and the handlers that only touch its own controls;
// the loads are in pact_list_loading.cpp.
#include "contracts/pact_list_window.h"

#include "contracts/pact_colors.h"
#include "contracts/pact_filter_pages.h"
#include "contracts/pact_grids.h"
#include "core/account_settings.h"
#include "core/datamodule.h"
#include "core/globals.h"
#include "core/grid_helpers.h"
#include "core/grid_layout.h"
#include "core/messages.h"
#include "core/right_codes.h"
#include "core/rights.h"
#include "forms/document_window.h"
#include "listtools/code_lookup_frame.h"
#include "listtools/entity_lookup_frame.h"
#include "listtools/lookup_edit.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/wait_spinner.h"
#include "printing/printing_open.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kNotProvided = QStringLiteral("尚未提供");

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // A click leaves the keyboard focus where it was, for instance in the scan field.
    b->setFocusPolicy(Qt::NoFocus);
    // a tool button: Enter in a field never presses it
    b->setAutoDefault(false);
    b->setMinimumWidth(0);
    // The Minimum policy makes the size hint the least width, so the layout does not squeeze a
    // button below its caption, while the fixed height keeps the row even.
    b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    return b;
}

const QString kMoreHint = QStringLiteral("单击右键更多操作......");

GridOptions detailOptions(bool footer)
{
    // The detail grids share these options and differ in the footer, which comes from the tab's
    // description. Cells are not edited in place.
    GridOptions o;
    o.indicator = true;
    o.indicatorWidth = 35;
    o.multiSelect = true;
    o.footer = footer;
    o.editable = false;
    return o;
}

} // namespace

TFrm_AA_PactList::TFrm_AA_PactList(QWidget *owner) : forms::DocumentWindow(QStringLiteral("合同目录"), owner)
{
    setObjectName(QStringLiteral("Frm_AA_PactList"));
    // the register fills the main window's client area, not three quarters of it
    sizeToMainOnShow = false;

    // The lookup panels and their frames must exist before buildLeft, which hands them to
    // PactFilterPages.
    PL_OneQuery = new LookupPanel(this);
    Frm_AA_OneQuery1 = new TFrm_AA_OneQuery(PL_OneQuery);
    PL_TwoQuery = new LookupPanel(this);
    Frm_AA_TwoQuery1 = new TFrm_AA_TwoQuery(PL_TwoQuery);

    buildLeft();
    buildRight();

    // A width or height of 0 means the main window's client size is not known; the window then
    // keeps the size it has.
    if (Session().MainClientWidth > 0 && Session().MainClientHeight > 0)
        resize(Session().MainClientWidth, Session().MainClientHeight);
}

TFrm_AA_PactList::~TFrm_AA_PactList()
{
    // The tables are members and are destroyed before the base class deletes the child widgets.
    // The grids let go of them here, or they would hold pointers to dead tables during their own
    // destruction.
    cxGrid1->setTable(nullptr);
    for (DataGrid *g : m_detailGrids)
        g->setTable(nullptr);
}

void TFrm_AA_PactList::buildLeft()
{
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setMinimumWidth(160);

    // Builds one tree page and fills the members passed in by reference. The mode is 1 or 2, the
    // value TreeLoadMode needs for this tree alone, so the menu's refresh does not reload the
    // other one.
    auto treePage = [this](const char *treeName, const QString &caption, QTreeWidget *&tree, WaitSpinner *&indicator,
                           QMenu *&menu, int mode) {
        tree = forms::addTreePage(PageControl1, caption);
        tree->setObjectName(QString::fromLatin1(treeName));
        indicator = new WaitSpinner(tree);
        indicator->hide();
        menu = new QMenu(tree);
        // The connections below outlive this call, so they capture a copy of the pointer and not
        // the reference parameter.
        QTreeWidget *t = tree;
        menu->addAction(QStringLiteral("刷新"), this, [this, mode] {
            TreeLoadMode = mode;
            StartLoadTrees();
        });
        menu->addAction(QStringLiteral("展开"), t, &QTreeView::expandAll);
        menu->addAction(QStringLiteral("收拢"), t, &QTreeView::collapseAll);
        QMenu *m = menu;
        connect(t, &QWidget::customContextMenuRequested, this,
                [t, m](const QPoint &p) { m->popup(t->viewport()->mapToGlobal(p)); });
        connect(t, &QTreeWidget::itemClicked, this, [this] { TreeViewClick(); });
    };
    treePage("TreeView1", QStringLiteral("类别"), TreeView1, AID_Tree1, TreePop1, 1);
    treePage("TreeView2", QStringLiteral("项目"), TreeView2, AID_Tree2, TreePop2, 2);

    Filters = new PactFilterPages(this, PL_OneQuery, Frm_AA_OneQuery1, PL_TwoQuery, Frm_AA_TwoQuery1);
    AID_Label = new WaitSpinner(Filters->GridPanel3());
    AID_Label->hide();
    // The third panel goes in first, then the first and second, so panel numbers do not follow the
    // tab order. pageWanted passes its number straight to setCurrentIndex, and a change of this
    // order has to be matched there.
    PageControl1->addTab(Filters->GridPanel3(), QStringLiteral("条件1"));
    PageControl1->addTab(Filters->GridPanel1(), QStringLiteral("条件2"));
    PageControl1->addTab(Filters->GridPanel2(), QStringLiteral("条件3"));
    // A query asked for inside the filter pages takes the same path as the query button, including
    // the reset of the base condition.
    connect(Filters, &PactFilterPages::queryRequested, this, &TFrm_AA_PactList::SpeedButton28Click);
    connect(Filters, &PactFilterPages::pageWanted, PageControl1, &QTabWidget::setCurrentIndex);

    QWidget *footer = sidePagesFooter();
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    SpeedButton26 = button(footer, "SpeedButton26", QStringLiteral("全勾"));
    SpeedButton27 = button(footer, "SpeedButton27", QStringLiteral("全清"));
    SpeedButton28 = button(footer, "SpeedButton28", QStringLiteral("查询"));
    buttons->addWidget(SpeedButton26);
    buttons->addWidget(SpeedButton27);
    buttons->addWidget(SpeedButton28);
    // The cast relies on the footer having a QVBoxLayout, as the tool bar slot in buildRight must
    // have too; another layout type there would make it invalid.
    static_cast<QVBoxLayout *>(footer->layout())->addLayout(buttons);
    connect(SpeedButton26, &QPushButton::clicked, this, [this] { Filters->CheckAll(true); });
    connect(SpeedButton27, &QPushButton::clicked, this, [this] { Filters->CheckAll(false); });
    connect(SpeedButton28, &QPushButton::clicked, this, &TFrm_AA_PactList::SpeedButton28Click);
}

namespace {

// The full text is kept apart from the label, whose own text may be cut short. eventFilter
// shortens from here again whenever the label's width changes.
const QString kHintText = QStringLiteral("提示：表格中的合同字段可以自定义配置");

} // namespace

void TFrm_AA_PactList::buildRight()
{
    QWidget *right = toolBarSlot();
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(4, 4, 4, 2);
    bar->setSpacing(2);
    SpBtClose = button(right, "SpBtClose", QStringLiteral("退出"));
    SpBtAdd = button(right, "SpBtAdd", QStringLiteral("新增"));
    SpBtEdit = button(right, "SpBtEdit", QStringLiteral("修改"));
    SpBtDelete = button(right, "SpBtDelete", QStringLiteral("删除"));
    SpeedButton19 = button(right, "SpeedButton19", QStringLiteral("打印"));
    SpdOperator = button(right, "SpdOperator", QStringLiteral("图文管理"));
    SpeedButton1 = button(right, "SpeedButton1", QStringLiteral("属性查询"));
    for (QPushButton *b : {SpBtClose, SpBtAdd, SpBtEdit, SpBtDelete, SpeedButton19, SpdOperator, SpeedButton1})
        bar->addWidget(b);
    connect(SpBtDelete, &QPushButton::clicked, this, &TFrm_AA_PactList::SpBtDeleteClick);
    connect(SpBtAdd, &QPushButton::clicked, this, &TFrm_AA_PactList::SpBtAddClick);
    connect(SpBtEdit, &QPushButton::clicked, this, &TFrm_AA_PactList::SpBtEditClick);
    connect(SpeedButton19, &QPushButton::clicked, this, &TFrm_AA_PactList::SpeedButton19Click);
    connect(SpdOperator, &QPushButton::clicked, this, &TFrm_AA_PactList::SpdOperatorClick);
    LB_Hint = new QLabel(kHintText, right);
    LB_Hint->setObjectName(QStringLiteral("LB_Hint"));
    LB_Hint->setToolTip(QStringLiteral("点我进行配置"));
    LB_Hint->setCursor(Qt::PointingHandCursor);
    // on a small screen the hint gives way before the buttons
    LB_Hint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    LB_Hint->setMinimumWidth(0);
    // QLabel has no clicked signal, so clicks on the hint arrive through eventFilter, and so do
    // the resizes after which its text must be cut anew.
    LB_Hint->installEventFilter(this);
    bar->addSpacing(12);
    // the hint takes the room between the buttons and the scan field, cut
    // short with an ellipsis where the whole text does not fit
    bar->addWidget(LB_Hint, 1);
    // the scan field reads from across the desk
    auto *label25 = new QLabel(QStringLiteral("扫描查询："), right);
    label25->setObjectName(QStringLiteral("Label25"));
    QFont labelFont = label25->font();
    labelFont.setBold(true);
    labelFont.setPixelSize(24);
    label25->setFont(labelFont);
    bar->addWidget(label25);
    Edit1 = new QLineEdit(right);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    QFont scanFont = Edit1->font();
    scanFont.setBold(true);
    scanFont.setPixelSize(20);
    Edit1->setFont(scanFont);
    Edit1->setMaxLength(50);
    Edit1->setPlaceholderText(QStringLiteral("请扫描或输入合同编号"));
    Edit1->setToolTip(QStringLiteral("请扫描或输入合同编号"));
    Edit1->setMinimumWidth(90);
    Edit1->setMaximumWidth(260);
    bar->addWidget(Edit1);
    static_cast<QVBoxLayout *>(right->layout())->addLayout(bar);

    connect(SpBtClose, &QPushButton::clicked, this, &TFrm_AA_PactList::closeForm);
    // Enter starts the scan query, so a scanner that ends its input with Enter needs no click.
    connect(Edit1, &QLineEdit::returnPressed, this, &TFrm_AA_PactList::RunScanQuery);

    PM_Pactflag = new QMenu(this);
    // An entry without a name becomes a separator. The base text of the others is copied into the
    // lambda and replaces the base condition when the menu item is picked.
    struct Kind { const char *name; const char *caption; const char *base; };
    const Kind kinds[] = {{"N74", "主合同", "pactflag=0"}, {"N77", "主合同归档", "pactflag=0 and useflag=1"},
                          {nullptr, nullptr, nullptr},
                          {"N75", "子合同", "pactflag=1"}, {"N78", "子合同归档", "pactflag=1 and useflag=1"}};
    for (const Kind &k : kinds) {
        if (!k.name) {
            PM_Pactflag->addSeparator();
            continue;
        }
        QAction *a = PM_Pactflag->addAction(QString::fromUtf8(k.caption));
        a->setObjectName(QString::fromLatin1(k.name));
        const QString base = QString::fromLatin1(k.base);
        connect(a, &QAction::triggered, this, [this, base] { ReloadWithBaseCondition(base); });
    }
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { PopupUnder(SpeedButton1, PM_Pactflag); });

    auto *top = new QWidget(this);
    auto *tv = new QVBoxLayout(top);
    tv->setContentsMargins(0, 0, 0, 0);
    tv->setSpacing(0);
    cxGrid1 = new DataGrid(top);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    GridOptions o;
    o.indicator = true;
    o.indicatorWidth = 35;
    o.checkBoxes = true;
    o.footer = true;
    o.groupFooters = GroupFooterMode::WhenExpanded;
    o.showBandHeaders = false;
    o.editable = false;
    cxGrid1->setOptions(o);
    // The loads and walks find their rows with rowOfKey and the contract's id, which depends on
    // this key field.
    cxGrid1->setKeyField(QStringLiteral("pactid"));
    // The grid keeps the address of the member table. Loads therefore move new rows into
    // FDM_Master1 and do not exchange the object itself.
    cxGrid1->setTable(&FDM_Master1);
    ApplyBandedGridStyles(cxGrid1);
    cxGrid1->setToolTip(kMoreHint);
    cxGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    // the archived background reads the row's "useflag", found by name
    cxGrid1->setCellStyleHook([this](int row, const QString &field, const QVariant &value) {
        // A new layout can move or drop the column, so its position is looked up at each call. A
        // missing column, a null value or a row outside the table counts as not archived.
        const int useflag = FDM_Master1.findColumn(u"useflag");
        const bool archived = useflag >= 0 && row >= 0 && row < FDM_Master1.recordCount()
            && !FDM_Master1.isNull(row, useflag) && FDM_Master1.intValue(row, useflag) != 0;
        return PactMasterCellStyle(field, GridModel::valueText(value), archived,
                                   QApplication::palette().color(QPalette::Button));
    });
    tv->addWidget(cxGrid1, 1);

    PagingBar1 = new forms::PagingBar(top);
    PagingBar1->setObjectName(QStringLiteral("PagingBar1"));
    tv->addWidget(PagingBar1);
    connect(PagingBar1, &forms::PagingBar::actionRequested, this, &TFrm_AA_PactList::pageAction);
    setMainWidget(top);

    buildMasterMenu();
    connect(cxGrid1, &DataGrid::rowDoubleClicked, this, [this](int) { N90Click(); });
    connect(cxGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { AutoResfreshPop1->popup(cxGrid1->viewport()->mapToGlobal(p)); });
    // The call is not forced, so a focus signal for the contract already shown does not load its
    // tab again.
    connect(cxGrid1, &DataGrid::focusedRowChanged, this, [this](int) { masterFocusChanged(false); });

    PageControl2 = new QTabWidget(this);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    setDetailWidget(PageControl2);
    buildDetailTabs();
    // Connected after the tabs are built: adding the pages and choosing the first one would
    // otherwise already call StartLoadDetailTab.
    connect(PageControl2, &QTabWidget::currentChanged, this, [this](int) { StartLoadDetailTab(); });
}

void TFrm_AA_PactList::buildDetailTabs()
{
    // The names are indexed by the tab's page number, not by the order of the loop, so an entry
    // has to stay at the place of its page.
    static const char *sheets[kDetailCount] = {"TabSheet5",  "TabSheet8",  "TabSheet15", "TabSheet6",
                                               "TabSheet9",  "TabSheet16", "TabSheet10", "TabSheet11",
                                               "TabSheet2",  "TabSheet13", "TabSheet14"};
    for (const PactDetailTab &tab : PactDetailTabs()) {
        const size_t p = size_t(tab.page);
        auto *sheet = new QWidget(PageControl2);
        sheet->setObjectName(QString::fromLatin1(sheets[p]));
        auto *l = new QVBoxLayout(sheet);
        l->setContentsMargins(0, 0, 0, 0);
        auto *grid = new DataGrid(sheet);
        grid->setObjectName(PactGridSpecs()[size_t(tab.builderIndex)].gridName);
        grid->setOptions(detailOptions(tab.footer));
        grid->setKeyField(PactGridSpecs()[size_t(tab.builderIndex)].keyField);
        // As with the master grid, the address stays the same for the window's life, and a
        // finished load moves its rows into this table.
        grid->setTable(&FDM_Detail[p]);
        ApplyGridStyles(grid);
        grid->setToolTip(kMoreHint);
        // The page number is copied for the style hook, which is called long after the loop has
        // ended.
        const int page = tab.page;
        grid->setCellStyleHook([page](int, const QString &field, const QVariant &value) {
            return PactDetailCellStyle(page, field, GridModel::valueText(value));
        });
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        auto *menu = new QMenu(grid);
        QAction *refresh = menu->addAction(QStringLiteral("刷新"));
        // StartLoadDetailTab loads the tab in front, which is the one whose grid the menu was
        // opened on.
        connect(refresh, &QAction::triggered, this, &TFrm_AA_PactList::StartLoadDetailTab);
        Pop_Detail[p] = menu;
        buildDetailMenu(tab.page, grid);
        connect(grid, &QWidget::customContextMenuRequested, this,
                [grid, menu](const QPoint &pt) { menu->popup(grid->viewport()->mapToGlobal(pt)); });
        l->addWidget(grid);
        // The spinner belongs to the grid and starts hidden. StartLoadDetailTab shows it and hides
        // it again when the tab's last running load has ended.
        AID_Detail[p] = new WaitSpinner(grid);
        AID_Detail[p]->hide();
        m_detailGrids[p] = grid;
        PageControl2->addTab(sheet, tab.caption);
    }
    PageControl2->setCurrentIndex(0);
}

void TFrm_AA_PactList::FormShow()
{
    // A value above 3 is set back in the setting itself, while a negative one is replaced just for
    // this call: 4 becomes 0 for good, -1 opens page 0 and stays -1.
    if (CfgQueryTab > 3)
        CfgQueryTab = 0;
    PageControl1->setCurrentIndex(CfgQueryTab < 0 ? 0 : CfgQueryTab);
    // The filter defaults, the paging state and the base condition are set before any worker
    // starts, because the first list load reads all three.
    Filters->SetDefaults(QDate::currentDate());
    Paging = forms::PagingState{};
    BaseCondition = QStringLiteral("1=1");
    TreeLoadMode = 0;
    StartLoadTrees();
    GridBuildMode = 0;
    // The list itself is not loaded here. Mode 0 makes StartRebuildGrids start that load when the
    // layouts are applied, so the query already asks for the fields the columns need.
    StartRebuildGrids();
    StartRelabel();
}

void TFrm_AA_PactList::FormClose()
{
    // Detail answers that arrive after closing no longer match a valid ticket and leave the tables
    // alone.
    m_detailGuard.invalidateAll();
    FDM_Master1.close();
}

void TFrm_AA_PactList::resizeEvent(QResizeEvent *event)
{
    forms::DocumentWindow::resizeEvent(event);
    // A resize can arrive before buildLeft has made the spinners, hence the null test. They are
    // centred by hand because no layout holds them: in a tree 300 wide, a spinner of 40 goes to x
    // = 150 - 20 = 130.
    for (WaitSpinner *s : {AID_Tree1, AID_Tree2})
        if (s)
            s->move(s->parentWidget()->width() / 2 - s->width() / 2, 20);
}

bool TFrm_AA_PactList::eventFilter(QObject *watched, QEvent *event)
{
    // LB_HintClick: the master grid's column configuration
    if (watched == LB_Hint && event->type() == QEvent::MouseButtonRelease) {
        ColumnConfigClick();
        // True ends the handling of the release here; other events of the label go on to the base
        // class.
        return true;
    }
    if (watched == LB_Hint && event->type() == QEvent::Resize)
        LB_Hint->setText(LB_Hint->fontMetrics().elidedText(kHintText, Qt::ElideRight, LB_Hint->width()));
    return forms::DocumentWindow::eventFilter(watched, event);
}

void TFrm_AA_PactList::SpeedButton19Click()
{
    if (!HasRight(Rights::PactPrint)) {
        ShowMsg(RightDenialText(QStringLiteral("基础数据->员工资料->合同目录"), QStringLiteral("打印")));
        return;
    }
    // One print run at a time: a second request is turned away before the style menu opens.
    if (PrintRunActive()) {
        ShowMsg(PrintBusyMessage);
        return;
    }
    PopupPrintStyleMenu(SpeedButton19, false, [this](const PrintStyleMenuItem &style) {
        // the contracts of the other commands (ticked, else the focused
        // one), from the last in the grid to the first
        const int key = FDM_Master1.findColumn(u"pactid");
        // The contracts are collected when a style is picked, not when the menu opens, so the
        // selection at that moment counts.
        QList<qint64> ids;
        const std::vector<int> rows = PickedRows();
        // PickedRows gives the order of the grid, and the reverse iterators turn it round. The
        // test of key sits in the loop condition, so a list without the key column yields no ids.
        for (auto it = rows.rbegin(); key >= 0 && it != rows.rend(); ++it)
            ids.append(FDM_Master1.intValue(*it, key));
        PrintSelectedContracts(this, style, FDM_Master1, ids);
    });
}

void TFrm_AA_PactList::notProvided()
{
    ShowMsg(kNotProvided);
}

void TFrm_AA_PactList::pageAction(forms::PageAction action)
{
    // Paging must change first, since StartLoadPactList copies the query flag and page number from
    // it. The answer then settles page and count through endPageLoad.
    forms::beginPageAction(Paging, action);
    StartLoadPactList();
}

void TFrm_AA_PactList::SpBtFirstClick()
{
    pageAction(forms::PageAction::First);
}

void TFrm_AA_PactList::SpBtPriorClick()
{
    pageAction(forms::PageAction::Prior);
}

void TFrm_AA_PactList::SpBtNextClick()
{
    pageAction(forms::PageAction::Next);
}

void TFrm_AA_PactList::SpBtLastClick()
{
    pageAction(forms::PageAction::Last);
}

void TFrm_AA_PactList::SpBtAllClick()
{
    pageAction(forms::PageAction::All);
}

void TFrm_AA_PactList::SpeedButton28Click()
{
    // A query started here drops a base condition left by the contract kind menu. 1=1 is true for
    // all rows, so the filters alone decide the result.
    BaseCondition = QStringLiteral("1=1");
    pageAction(forms::PageAction::Query);
}

void TFrm_AA_PactList::TreeViewClick()
{
    // The clicked node needs no passing on: BuildListCondition reads the selected nodes of both
    // trees, so the other tree's choice and the filters apply as well.
    SpeedButton28Click();
}

void TFrm_AA_PactList::N6Click()
{
    // No page action comes first, so the query flag and page number go out as they stand.
    StartLoadPactList();
}

void TFrm_AA_PactList::ReloadWithBaseCondition(const QString &base)
{
    // The base text and the skip flag must be set before pageAction, which builds the condition
    // within the same call. The flag lasts for that one build, while the base text stays until
    // another query replaces it.
    BaseCondition = base;
    SkipFiltersOnce = true;
    pageAction(forms::PageAction::Query);
}

void TFrm_AA_PactList::UpdatePageStatus()
{
    // A sort chosen in the grid is cleared so that the rows show in the order the server sent, the
    // one from sortText. Groups are opened again because their rows may have changed.
    ClearBandedGridSortOrder(cxGrid1);
    cxGrid1->expandAll();
    PagingBar1->showState(Paging);
}
