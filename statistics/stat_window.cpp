/*
 * Builds and runs a statistics window from its descriptor. The constructor only creates widgets;
 * FormShow then sets the defaults and starts the layout, tree and label loads. A changed statistic
 * type, grouping or column configuration goes through StartLayoutLoad, which rebuilds the grid and
 * then queries, while the 统计 button, F5 and a tree click call StartQuery directly. For the query,
 * planQuery checks the dates and builds the request, and AfterQuery arranges the grid. The workers
 * share only the window's counters, which busyCount adds up, and touch widgets solely in steps run
 * through sync or onBusy.
 */
#include "statistics/stat_window.h"

#include "core/datamodule.h"
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/grid_helpers.h"
#include "core/grid_layout.h"
#include "core/messages.h"
#include "core/rights.h"
#include "core/worker_road.h"
#include "forms/form_style.h"
#include "listtools/code_lookup_frame.h"
#include "listtools/entity_lookup_frame.h"
#include "listtools/grid_column_config.h"
#include "listtools/lookup_edit.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/wait_spinner.h"
#include "statistics/stat_filter_pages.h"
#include "statistics/stat_layout.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace stats {

namespace {

// Without a focus policy a click on the button leaves the focus where it was, for instance in a
// filter edit.
QPushButton *flatButton(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFlat(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The page follows the width of the area, so only vertical scrolling is left. setWidget hands the
// page over to the area, which deletes it.
QScrollArea *scrollingPage(QWidget *page)
{
    auto *area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(page);
    return area;
}

// The pointer to member lets one helper choose any of the data module's clients; the fallback
// serves while there is no data module. The result is returned by value, so each worker gets an
// object of its own.
HttpClient dataModuleClient(HttpClient TClt_DM1::*member, const HttpClient &fallback)
{
    return Clt_DM1 ? Clt_DM1->*member : fallback;
}

} // namespace

StatWindow::StatWindow(StatDescriptor descriptor, int mode, QWidget *owner)
    : forms::StatisticsWindow(QString(), owner), m_d(std::move(descriptor))
{
    // At least one mode must exist: the clamp below then has an upper bound of 0 or more, and
    // modeInfo() can index without a check. With two modes, a mode of 5 becomes 1 and -1 becomes
    // 0.
    if (m_d.modes.empty())
        m_d.modes.push_back(StatMode());
    StatKind = qBound(0, mode, int(m_d.modes.size()) - 1);
    // Drops the first letter of the class name, so "TFrm_X" would give "Frm_X".
    setObjectName(m_d.className.mid(1));
    setWindowTitle(modeInfo().caption);
    LayoutName = modeInfo().layoutName;
    BaseCondition = m_d.baseCondition;

    // The panels and their frames have to exist before buildLeft(), which passes the pointers on
    // to the filter pages.
    PL_OneQuery = new LookupPanel(this);
    Frm_AA_OneQuery1 = new TFrm_AA_OneQuery(PL_OneQuery);
    PL_TwoQuery = new LookupPanel(this);
    Frm_AA_TwoQuery1 = new TFrm_AA_TwoQuery(PL_TwoQuery);

    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    // Read first and written back whole, so options not named here keep their values.
    GridOptions o = cxGrid1->options();
    o.indicator = true;
    o.indicatorWidth = 35;
    o.checkBoxes = true;
    o.footer = true;
    o.groupFooters = GroupFooterMode::WhenExpanded;
    o.showBandHeaders = false;
    o.editable = false;
    o.autoRowHeight = true;
    o.enterMovesToNextCell = true;
    cxGrid1->setOptions(o);
    ApplyBandedGridStyles(cxGrid1);
    cxGrid1->setToolTip(QStringLiteral("单击右键更多操作......"));
    // Painter and mode are copied into the hook, so painting a cell does not reach back into the
    // window. The painter gets the value as the grid's text, the form its colour rules compare.
    const CellPainter painter = m_d.painter;
    const int kind = StatKind;
    if (painter)
        cxGrid1->setCellStyleHook([painter, kind](int, const QString &field, const QVariant &value) {
            return painter(field, GridModel::valueText(value), kind);
        });

    buildLeft();
    buildRight();
    if (Session().MainClientWidth > 0 && Session().MainClientHeight > 0)
        resize(Session().MainClientWidth, Session().MainClientHeight);

    // The success flag is ignored; what counts is whether the table holds rows to focus.
    connect(this, &forms::StatisticsWindow::queryFinished, this, [this](bool) {
        if (cxGrid1->table() && cxGrid1->table()->recordCount() > 0)
            FocusFirstBandedGridRow(cxGrid1);
    });
}

StatWindow::~StatWindow() = default;

const StatMode &StatWindow::modeInfo() const
{
    return m_d.modes[size_t(StatKind)];
}

void StatWindow::buildLeft()
{
    // 类别 and 项目 with their indicator
    auto treePage = [this](const char *name, const QString &caption) {
        QTreeWidget *t = forms::addTreePage(PageControl1, caption);
        t->setObjectName(QString::fromLatin1(name));
        // A click can also leave nothing selected, as when a selected node is toggled off; then no
        // query starts.
        connect(t, &QTreeWidget::itemClicked, this, [this, t] {
            if (!t->selectedItems().isEmpty())
                StartQuery();
        });
        return t;
    };
    // Without category trees both tree pointers and AID_Tree stay null, which StartTreeLoad()
    // tests before it uses them.
    if (m_d.categoryTrees) {
        TreeView1 = treePage("TreeView1", QStringLiteral("类别"));
        TreeView2 = treePage("TreeView2", QStringLiteral("项目"));
        AID_Tree = new WaitSpinner(TreeView1);
        AID_Tree->hide();
    }

    LookupHosts hosts{PL_OneQuery, Frm_AA_OneQuery1, PL_TwoQuery, Frm_AA_TwoQuery1};
    Filters = new StatFilterPages(this, m_d.filters, StatKind, hosts);
    // the pages scroll, so a small screen keeps the type choice and the grid in view
    PageControl1->addTab(scrollingPage(Filters->GridPanel3), QStringLiteral("条件1"));
    PageControl1->addTab(scrollingPage(Filters->GridPanel1), QStringLiteral("条件2"));
    PageControl1->addTab(scrollingPage(Filters->GridPanel2), QStringLiteral("条件3"));
    AID_Label = new WaitSpinner(Filters->GridPanel3);
    AID_Label->hide();
    PageControl1->setCurrentIndex(0);

    // below the pages: 全勾 全清 统计, then 统计类型
    QWidget *side = PageControl1->parentWidget();
    auto *holder = new QWidget(side);
    auto *v = new QVBoxLayout(holder);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    // The position must be read before PageControl1 moves into the holder's layout: the move takes
    // it out of the splitter, and indexOf() would then return -1. The holder so takes over the
    // place the pages had.
    if (auto *split = qobject_cast<QSplitter *>(side)) {
        const int at = split->indexOf(PageControl1);
        split->insertWidget(at, holder);
    }
    v->addWidget(PageControl1, 1);
    auto *bar = new QWidget(holder);
    bar->setObjectName(QStringLiteral("Panel20"));
    bar->setFixedHeight(41);
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(4, 2, 4, 2);
    SpeedButton26 = flatButton(bar, "SpeedButton26", QStringLiteral("全勾"));
    SpeedButton27 = flatButton(bar, "SpeedButton27", QStringLiteral("全清"));
    SpeedButton28 = flatButton(bar, "SpeedButton28", QStringLiteral("统计"));
    SpeedButton26->setFixedSize(30, 24);
    SpeedButton27->setFixedSize(30, 24);
    SpeedButton28->setFixedSize(80, 28);
    forms::setButtonRole(SpeedButton26, forms::TextRole::Action);
    forms::setButtonRole(SpeedButton27, forms::TextRole::Action);
    forms::setButtonRole(SpeedButton28, forms::TextRole::Alert);
    h->addWidget(SpeedButton26);
    h->addWidget(SpeedButton27);
    h->addStretch(1);
    h->addWidget(SpeedButton28);
    v->addWidget(bar);
    connect(SpeedButton26, &QPushButton::clicked, this, [this] { Filters->CheckAll(true); });
    connect(SpeedButton27, &QPushButton::clicked, this, [this] { Filters->CheckAll(false); });
    connect(SpeedButton28, &QPushButton::clicked, this, &StatWindow::StartQuery);

    RadioGroup1 = new QGroupBox(QStringLiteral("统计类型"), holder);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setMinimumHeight(120);
    new QGridLayout(RadioGroup1);
    m_types = new QButtonGroup(this);
    m_types->setExclusive(true);
    v->addWidget(RadioGroup1);
    fillTypes();
    // idClicked comes from a click and not from setChecked(), so SetItemIndex() has to call
    // typeClicked() itself.
    connect(m_types, &QButtonGroup::idClicked, this, [this](int) { typeClicked(); });
}

void StatWindow::fillTypes()
{
    auto *g = static_cast<QGridLayout *>(RadioGroup1->layout());
    g->setContentsMargins(4, 2, 4, 2);
    g->setVerticalSpacing(2);
    // The button id is the position in m_d.types, which lets ItemIndex() serve as an index into
    // that list. The buttons fill two columns row by row: type 3 lands in row 1, column 1. Each
    // type needs a text for the current StatKind.
    for (size_t i = 0; i < m_d.types.size(); ++i) {
        auto *r = new QRadioButton(m_d.types[i].text.at(StatKind), RadioGroup1);
        m_types->addButton(r, int(i));
        g->addWidget(r, int(i) / 2, int(i) % 2);
    }
}

void StatWindow::buildRight()
{
    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("Panel3"));
    top->setFixedHeight(50);
    forms::styleToolBar(top);
    auto *h = new QHBoxLayout(top);
    h->setContentsMargins(6, 2, 6, 2);
    CB_Group = new QCheckBox(QStringLiteral("分组小计"), top);
    CB_Group->setObjectName(QStringLiteral("CB_Group"));
    CB_Group->setChecked(true);
    CB_Group->setFixedWidth(80);
    h->addWidget(CB_Group);
    LB_Msg = new QLabel(top);
    LB_Msg->setObjectName(QStringLiteral("LB_Msg"));
    LB_Msg->setAlignment(Qt::AlignCenter);
    LB_Msg->setWordWrap(true);
    forms::setTextRole(LB_Msg, forms::TextRole::Title);
    h->addWidget(LB_Msg, 1);
    SpeedButton1 = flatButton(top, "SpeedButton1", QStringLiteral("打印"));
    SpeedButton1->hide();
    SpeedButton2 = flatButton(top, "SpeedButton2", QStringLiteral("导出"));
    SpBtClose = flatButton(top, "SpBtClose", QStringLiteral("退出"));
    h->addWidget(SpeedButton1);
    h->addWidget(SpeedButton2);
    h->addWidget(SpBtClose);
    toolBarSlot()->layout()->addWidget(top);
    // Grouping is part of the grid definition, so a change reloads the layout instead of
    // regrouping the rows in place. clicked, unlike toggled, stays silent when code sets the box.
    connect(CB_Group, &QCheckBox::clicked, this, [this] { StartLayoutLoad(); });
    connect(SpeedButton2, &QPushButton::clicked, this, &StatWindow::SpeedButton2Click);
    connect(SpBtClose, &QPushButton::clicked, this, [this] { closeForm(); });

    AutoResfreshPop1 = new QMenu(this);
    AutoResfreshPop1->setObjectName(QStringLiteral("AutoResfreshPop1"));
    Refresh1 = AutoResfreshPop1->addAction(QStringLiteral("刷新"));
    Refresh1->setObjectName(QStringLiteral("Refresh1"));
    Refresh1->setShortcut(QKeySequence(Qt::Key_F5));
    // F5 works while the focus is in this window or one of its children. The action must also be
    // added to the window itself, since a shortcut is bound to the widgets that hold its action.
    Refresh1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(Refresh1);
    AutoResfreshPop1->addSeparator();
    N2 = AutoResfreshPop1->addAction(QStringLiteral("收拢"));
    N3 = AutoResfreshPop1->addAction(QStringLiteral("展开"));
    AutoResfreshPop1->addSeparator();
    N5 = AutoResfreshPop1->addAction(QStringLiteral("表格列配置"));
    N2->setObjectName(QStringLiteral("N2"));
    N3->setObjectName(QStringLiteral("N3"));
    N5->setObjectName(QStringLiteral("N5"));
    connect(Refresh1, &QAction::triggered, this, &StatWindow::StartQuery);
    connect(N2, &QAction::triggered, cxGrid1, &DataGrid::collapseAll);
    connect(N3, &QAction::triggered, cxGrid1, &DataGrid::expandAll);
    connect(N5, &QAction::triggered, this, &StatWindow::N5Click);
    cxGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cxGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { AutoResfreshPop1->popup(cxGrid1->viewport()->mapToGlobal(p)); });
}

// Returns -1 while no type is checked, so callers test the range before they index m_d.types.
int StatWindow::ItemIndex() const
{
    return m_types->checkedId();
}

// An unknown index or the type already checked changes nothing and starts no load; FormShow()
// covers that case with a load of its own.
void StatWindow::SetItemIndex(int index)
{
    QAbstractButton *b = m_types->button(index);
    if (!b || b->isChecked())
        return;
    b->setChecked(true);
    typeClicked();
}

void StatWindow::typeClicked()
{
    StartLayoutLoad();
}

// m_shown comes first because StartLayoutLoad() returns at once while it is false. The defaults
// must be in place before the layout load, whose query reads the filters. Either branch below ends
// in a single layout load: through the type's click when the type changes, directly when it is
// already checked or has no button.
void StatWindow::FormShow()
{
    m_shown = true;
    Filters->SetDefaults(QDate::currentDate());
    BaseCondition = m_d.baseCondition;
    if (m_d.categoryTrees)
        StartTreeLoad();
    // the first type's click builds the grid and runs the first query
    if (m_types->button(m_d.initialType) && ItemIndex() != m_d.initialType)
        SetItemIndex(m_d.initialType);
    else
        StartLayoutLoad();
    StartLabelLoad();
}

void StatWindow::FormClose()
{
    FDM_Master1.close();
}

TreeLevels StatWindow::SelectedLevels() const
{
    TreeLevels t;
    t.category = SelectedLevelCode(TreeView1);
    t.item = SelectedLevelCode(TreeView2);
    return t;
}

void StatWindow::BuildWhereClause()
{
    // Corrects the edit first, so the operator sees the amount that the clause uses.
    Filters->NormalizeAmountText();
    // Works on a copy: BaseCondition is public and may differ from the descriptor's condition, and
    // m_d has to keep the original for the next FormShow().
    StatDescriptor d = m_d;
    d.baseCondition = BaseCondition;
    // The stats:: prefix is needed, as the member of the same name hides the free function.
    WhereClause = stats::BuildWhereClause(d, Filters->Values(), SelectedLevels(), StatKind, PactScopeCondition());
    const int type = ItemIndex();
    const QString typeText = type >= 0 && type < int(m_d.types.size()) ? m_d.types[size_t(type)].text.at(StatKind)
                                                                        : QString();
    LB_Msg->setText(StatTitle(windowTitle(), typeText));
}

ReportRequest StatWindow::Report() const
{
    ReportRequest r;
    r.modalflag = 0;
    r.reportflag = m_d.reportFlag;
    r.dateflag = 0;
    r.condition1 = WhereClause;
    r.sort = m_d.sort;
    return r;
}

// Once the query is being planned it no longer counts as pending. A failed date check leaves
// before the clause and the title are touched, so both still describe the previous query.
// BuildWhereClause() must run ahead of Report(), which only copies the finished WhereClause.
std::optional<ReportRequest> StatWindow::planQuery()
{
    m_queryPending = 0;
    if (!Filters->CheckDates())
        return std::nullopt;
    BuildWhereClause();
    return Report();
}

// Opens all groups after each query, including those the operator had collapsed before it.
void StatWindow::AfterQuery()
{
    ClearBandedGridSortOrder(cxGrid1);
    cxGrid1->expandAll();
}

// m_queryPending fills the gap between the end of a layout load and the start of its query, when
// none of the other terms need be above 0.
int StatWindow::busyCount() const
{
    return m_layoutBusy + m_treeBusy + m_labelBusy + m_queryPending + (isBusy() ? 1 : 0);
}

GridDefinition StatWindow::BuildDefinition(const std::vector<GridLayoutRow> &rows)
{
    StatLayoutContext c;
    c.grouping = CB_Group->isChecked();
    // With no type checked the group field keeps its initial value.
    const int type = ItemIndex();
    if (type >= 0 && type < int(m_d.types.size()))
        c.groupField = m_d.types[size_t(type)].groupField;
    c.displayFormat = [](const GridLayoutRow &r) { return GetGridCfgDisplayFormat(r); };
    // Styles and images belong to the data module; without one the context keeps its defaults and
    // the grid is still built.
    if (Clt_DM1) {
        c.bandStyles[0] = CellStyleOf(Clt_DM1->Style_Background_Band1);
        c.bandStyles[1] = CellStyleOf(Clt_DM1->Style_Background_Band2);
        c.bandStyles[2] = CellStyleOf(Clt_DM1->Style_Background_Band3);
        c.fixedColumnHeaderStyle = CellStyleOf(Clt_DM1->Style_Fixcol_Band);
        c.billSourceImages = Clt_DM1->cxImgs_BillSource;
        c.pactStatusImages = Clt_DM1->cxImgs_PactStatus;
    }
    return BuildStatGrid(rows, m_d.builder, c);
}

void StatWindow::ApplyGridLayout(const std::vector<GridLayoutRow> &rows)
{
    // Closed first, so the new columns never meet rows fetched for the old ones. The grid then has
    // no data until the next query.
    FDM_Master1.close();
    cxGrid1->setDefinition(BuildDefinition(rows));
    emit layoutApplied();
}

void StatWindow::StartLayoutLoad()
{
    // Type or grouping changes made before the window is shown start nothing; FormShow() does the
    // first load.
    if (!m_shown)
        return;
    ++m_layoutBusy;
    // Name and client are taken here on the main thread, so the worker need not read members that
    // may change meanwhile. The shared pointer lets every copy of the step use the same client.
    const QString name = LayoutName;
    auto client = std::make_shared<HttpClient>(dataModuleClient(&TClt_DM1::NHP_GridCfg, NHP_Master1));
    // Becomes null when the window is destroyed; every step that comes back later checks it before
    // touching a member.
    const QPointer<StatWindow> self(this);
    WorkerOptions o;
    o.waitText = TextOr(Session().WaitGridCfgText, "正在配置表格，请稍候......");
    o.onBusy = [self](bool busy) {
        if (!self)
            return;
        // Painting is off while the definition is replaced and comes back on when the worker ends.
        self->cxGrid1->setUpdatesEnabled(!busy);
        if (busy)
            return;
        // the query follows once the wait box is gone, also after a failure
        ++self->m_queryPending;
        // Lowered only after m_queryPending was raised, so the sum in busyCount() never passes
        // through 0 between layout and query: 1+0, then 1+1, then 0+1.
        --self->m_layoutBusy;
        QTimer::singleShot(0, self, [self] {
            if (!self)
                return;
            self->m_queryPending = 0;
            self->StartQuery();
        });
    };
    // The sync step borrows rows by reference, so it relies on sync() returning only after the
    // step has run.
    RunWorker(this, o, [self, name, client](WorkerContext &ctx) {
        std::vector<GridLayoutRow> rows = LoadGridCfg(name, true, *client).rows;
        ctx.sync([&] {
            if (self)
                self->ApplyGridLayout(rows);
        });
    });
}

void StatWindow::StartTreeLoad()
{
    if (!TreeView1 || !TreeView2)
        return;
    ++m_treeBusy;
    ShowActivityIndicator(AID_Tree, true);
    auto client = std::make_shared<HttpClient>(dataModuleClient(&TClt_DM1::NHP_Treeview, NHP_Master1));
    const QPointer<StatWindow> self(this);
    WorkerOptions o = QuietWorkerOptions();
    // The start call is skipped because the counter and the indicator were already set before
    // RunWorker(). The end call lowers the counter before the signal, so a receiver already sees
    // the load as finished.
    o.onBusy = [self](bool busy) {
        if (!self || busy)
            return;
        ShowActivityIndicator(self->AID_Tree, false);
        --self->m_treeBusy;
        emit self->treesLoaded();
    };
    RunWorker(this, o, [self, client](WorkerContext &ctx) {
        struct Tree { const char *table; const char *key; bool first; };
        // Loaded one after the other with the same client: contract types fill TreeView1, item
        // types TreeView2. Each tree appears as soon as its own rows are in, without waiting for
        // the other.
        const Tree trees[] = {{"aa_pacttype", "pacttypeid", true}, {"aa_itemtype", "itemtypeid", false}};
        for (const Tree &t : trees) {
            MemTable rows;
            SrvGetPackData(rows, *client, 0, QString::fromLatin1(t.table), QStringLiteral("*"),
                           QStringLiteral("tablecode asc"), 1, QString());
            ctx.sync([&] {
                if (!self)
                    return;
                QTreeWidget *tree = t.first ? self->TreeView1 : self->TreeView2;
                FillTreeFromDataSet(rows, true, tree, QString::fromLatin1(t.key));
                // Opens the first top node so that the level below it shows at once; an empty tree
                // has no such node.
                if (tree->topLevelItemCount() > 0)
                    tree->topLevelItem(0)->setExpanded(true);
            });
        }
    });
}

void StatWindow::StartLabelLoad()
{
    ++m_labelBusy;
    ShowActivityIndicator(AID_Label, true);
    // A label layout named in the descriptor wins; otherwise the captions come from the
    // configuration under the grid's layout name.
    const QString name = m_d.labelLayout.isEmpty() ? LayoutName : m_d.labelLayout;
    auto client = std::make_shared<HttpClient>(dataModuleClient(&TClt_DM1::NHP_LabelCfg, NHP_Master1));
    const QPointer<StatWindow> self(this);
    WorkerOptions o = QuietWorkerOptions();
    o.onBusy = [self](bool busy) {
        if (!self || busy)
            return;
        ShowActivityIndicator(self->AID_Label, false);
        --self->m_labelBusy;
        emit self->labelsApplied();
    };
    RunWorker(this, o, [self, name, client](WorkerContext &ctx) {
        std::vector<GridLayoutRow> rows = LoadLabelCfg(name, *client);
        ctx.sync([&] {
            if (!self)
                return;
            // The same rows go to every page, as the filter captions are spread over several of
            // them.
            for (QWidget *page : self->Filters->pages())
                ApplyLabelCfg(page, rows);
        });
    });
}

void StatWindow::SpeedButton2Click()
{
    const StatMode &m = modeInfo();
    // A mode that names no export right exports without this test. Otherwise a missing right ends
    // in a message that names the module and the action, and no file is written.
    if (!m.exportRight.isEmpty() && !HasRight(m.exportRight)) {
        ShowMsg(RightDenialText(QStringLiteral("基础数据->员工资料->") + m.exportModule, QStringLiteral("导出")));
        return;
    }
    ExportBandedGridToFile(this, cxGrid1);
}

// Reloads only when the dialog reports true. The load also ends in a new query, so the grid is
// filled again under its new columns.
void StatWindow::N5Click()
{
    if (OpenGridColumnConfig(LayoutName))
        StartLayoutLoad();
}

} // namespace stats
