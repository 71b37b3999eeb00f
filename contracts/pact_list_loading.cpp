// The loads of the contract list: grids from layouts, the master list with
// its paging bar, the detail tabs, the trees, the labels and the refresh of
// one contract. Workers fill tables of their own; the window's tables are
// replaced on the main thread.
#include "contracts/pact_filter_pages.h"
#include "contracts/pact_grids.h"
#include "contracts/pact_list_condition.h"
#include "contracts/pact_list_window.h"
#include "core/account_settings.h"
#include "core/datamodule.h"
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/grid_helpers.h"
#include "core/grid_layout.h"
#include "core/messages.h"
#include "core/rights.h"
#include "core/worker_road.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/wait_spinner.h"

#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

namespace {

// What the builders need of the session, copied on the main thread.
PactGridContext gridContext()
{
    // Runs on the main thread because it reads the session settings and the datamodule. The
    // builders get the result by value, so building columns needs no further look at either of
    // them.
    PactGridContext c;
    c.groupByLink = CfgGroupLinkCode1 == 1;
    c.displayFormat = [](const GridLayoutRow &r) { return GetGridCfgDisplayFormat(r); };
    // Without a datamodule the styles and image lists stay as PactGridContext initialises them,
    // and the columns are built all the same.
    if (Clt_DM1) {
        c.bandStyles[0] = CellStyleOf(Clt_DM1->Style_Background_Band1);
        c.bandStyles[1] = CellStyleOf(Clt_DM1->Style_Background_Band2);
        c.bandStyles[2] = CellStyleOf(Clt_DM1->Style_Background_Band3);
        c.fixedColumnHeaderStyle = CellStyleOf(Clt_DM1->Style_Fixcol_Band);
        c.billSourceImages = Clt_DM1->cxImgs_BillSource;
        c.pactStatusImages = Clt_DM1->cxImgs_PactStatus;
    }
    return c;
}

// The level code of the tree's selected node; empty for none or the root.
QString selectedLevel(QTreeWidget *tree)
{
    const QList<QTreeWidgetItem *> sel = tree->selectedItems();
    // The first top-level item is the root. Choosing it means no restriction, so it gives the same
    // empty code as having nothing selected.
    if (sel.isEmpty() || sel.first() == tree->topLevelItem(0))
        return {};
    return NodeData(sel.first()).levelcode;
}

} // namespace

QString TFrm_AA_PactList::sortText() const
{
    // The default branch also catches values outside 1 to 3, so the query always has an order. The
    // prefix a. is the alias in the table text "v_aa_pactlist a" that StartLoadPactList sends, and
    // the two must stay in step.
    switch (CfgPactSortFlag) {
    case 1: return QStringLiteral("a.pactid desc");
    case 2: return QStringLiteral("a.tablecode asc");
    case 3: return QStringLiteral("a.tablecode desc");
    default: return QStringLiteral("a.pactid asc");
    }
}

void TFrm_AA_PactList::setMasterFieldsWritable(MemTable &t)
{
    // Accepted batch updates and reloads of one contract write straight into the rows of
    // FDM_Master1, so its columns are opened for writing before the table reaches the window.
    for (int c = 0; c < t.columnCount(); ++c)
        t.setColumnReadOnly(c, false);
}

void TFrm_AA_PactList::BuildListCondition()
{
    // SkipFiltersOnce is used up here. The load started by ReloadWithBaseCondition goes out with
    // skip set, and the next one reads the filters again. The amount filter is normalised just on
    // the path that does not skip.
    bool skip = false;
    if (SkipFiltersOnce) {
        SkipFiltersOnce = false;
        skip = true;
    } else {
        Filters->NormalizeAmountFilter();
    }
    PactTreeSelection trees;
    trees.categoryLevel = selectedLevel(TreeView1);
    trees.itemLevel = selectedLevel(TreeView2);
    // The leading :: picks the free function. Without it the name would find this member, which
    // takes no arguments, and the call would not compile.
    ListCondition = ::BuildListCondition(BaseCondition, skip, Filters->State(), trees, PactScopeCondition());
}

void TFrm_AA_PactList::StartRebuildGrids()
{
    // Mode 0 builds the master and the detail grids: builder 0 is the master, so the loop runs up
    // to and including kDetailCount. Modes 1 to 12 build one grid with index mode - 1: mode 1
    // gives builder 0, mode 5 gives builder 4. Other values leave the list empty and nothing
    // starts.
    const int mode = GridBuildMode;
    std::vector<int> builders;
    if (mode == 0)
        for (int i = 0; i <= kDetailCount; ++i)
            builders.push_back(i);
    else if (mode >= 1 && mode <= 12)
        builders.push_back(mode - 1);
    if (builders.empty())
        return;
    std::vector<QString> layouts;
    for (int b : builders)
        layouts.push_back(PactGridSpecs()[size_t(b)].layoutName);
    // The worker gets a client of its own, and the shared pointer keeps it alive for as long as
    // the worker's lambda exists, which is longer than this method runs.
    auto client = std::make_shared<HttpClient>(Clt_DM1 ? Clt_DM1->NHP_GridCfg : NHP_Master1);
    // m_busy counts running work. It is raised before the worker starts and lowered in the timer
    // below after the follow-up load has raised it itself, so the count does not fall to zero
    // between building the grids and filling them.
    ++m_busy;
    // A QPointer turns null when the window is destroyed. Callbacks arrive after this method has
    // returned, so they test it before they touch a member.
    const QPointer<TFrm_AA_PactList> self(this);
    WorkerOptions o;
    o.waitText = TextOr(Session().WaitGridCfgText, "正在配置表格，请稍候......");
    o.onBusy = [self, mode](bool busy) {
        if (!self)
            return;
        self->freezeGrids(busy, true);
        if (busy)
            return;
        // after the wait box is gone: the list, or the one detail tab; the
        // window counts as busy until that load has started
        QTimer::singleShot(0, self, [self, mode] {
            if (!self)
                return;
            // Mode 0 and mode 1 closed the master table in applyMasterDefinition, so the list must
            // be read again. After the other modes the load is for the tab now in front, with the
            // field list just stored.
            if (mode <= 1)
                self->StartLoadPactList();
            else
                self->StartLoadDetailTab();
            --self->m_busy;
        });
    };
    RunWorker(this, o, [self, builders, layouts, client](WorkerContext &ctx) {
        // One layout is fetched at a time on the worker and applied on the main thread before the
        // next is asked for. The lambda borrows rows by reference, which relies on sync returning
        // after the lambda has run.
        for (size_t i = 0; i < builders.size(); ++i) {
            std::vector<GridLayoutRow> rows = LoadGridCfg(layouts[i], true, *client).rows;
            const int b = builders[i];
            ctx.sync([&] {
                if (!self)
                    return;
                if (b == 0)
                    self->applyMasterDefinition(rows);
                else
                    self->applyDetailDefinition(b, rows);
            });
        }
    });
}

void TFrm_AA_PactList::applyMasterDefinition(const std::vector<GridLayoutRow> &rows)
{
    // The table is closed before the columns change, so old rows are not shown under a new
    // definition. The load that follows the rebuild brings the rows back.
    FDM_Master1.close();
    const PactGridBuild b = BuildMasterColumns(rows, gridContext());
    // Grouping follows the definition that was really built, not the setting: a layout that yields
    // no group columns leaves m_groupByLink false.
    m_groupByLink = !b.definition.groupColumns.empty();
    cxGrid1->setDefinition(b.definition);
    MasterFields = b.fields;
}

void TFrm_AA_PactList::applyDetailDefinition(int builderIndex, const std::vector<GridLayoutRow> &rows)
{
    // Builders and tab pages are numbered apart. The builder index finds the tab, and from there
    // on the page number p is the index into the tables, grids and field lists. An index without a
    // tab changes nothing.
    const PactDetailTab *tab = PactDetailTabOfBuilder(builderIndex);
    if (!tab)
        return;
    const size_t p = size_t(tab->page);
    FDM_Detail[p].close();
    const PactGridBuild b = BuildDetailColumns(rows, builderIndex, gridContext());
    m_detailGrids[p]->setDefinition(b.definition);
    DetailFields[p] = b.fields;
}

void TFrm_AA_PactList::StartLoadPactList()
{
    // a ticked filter date that is no date is refused before anything loads
    if (!m_conditionSet && !SkipFiltersOnce && !Filters->CheckDates())
        return;
    // While ListReady is false, masterFocusChanged ignores the focus moves that replacing the rows
    // sets off; listReadyAgain turns it back on. Voiding the guard makes detail answers still
    // under way for the old list drop on arrival.
    ListReady = false;
    m_detailGuard.invalidateAll();
    // With m_conditionSet the text in ListCondition is already complete. It is used once as it
    // stands, without the date check above, and the flag falls so that the next load builds the
    // condition from the filters.
    if (m_conditionSet)
        m_conditionSet = false;
    else
        BuildListCondition();
    // Paging, fields, sort and condition are copied here because the main thread may change the
    // members while the worker runs.
    const int flag = Paging.queryFlag;
    const int page = Paging.curPage;
    // MasterFields is empty until a layout has been applied. Until then the fixed fields of
    // PactAlwaysFetched, joined by commas, form the select list.
    const QString fields = MasterFields.isEmpty() ? PactAlwaysFetched().join(QLatin1Char(',')) : MasterFields;
    const QString sort = sortText();
    const QString condition = ListCondition;
    auto client = std::make_shared<HttpClient>(NHP_Master1);
    ++m_busy;
    const QPointer<TFrm_AA_PactList> self(this);
    WorkerOptions o;
    o.waitText = TextOr(Session().WaitLoadingText, "正在加载数据，请稍候......");
    o.onBusy = [self](bool busy) {
        if (!self)
            return;
        self->cxGrid1->setUpdatesEnabled(!busy);
        if (busy)
            return;
        // For an empty list listReadyAgain has already closed the details. Otherwise the first row
        // takes the focus with m_focusing set, so the focus signal is swallowed and one explicit
        // call loads the tab. That call is forced because the first contract may equal CurPactId,
        // whose details were voided when this load began.
        if (!self->listReadyAgain()) {
            self->m_focusing = true;
            FocusFirstBandedGridRow(self->cxGrid1);
            self->m_focusing = false;
            self->masterFocusChanged(true);
        }
        --self->m_busy;
        emit self->listLoaded();
    };
    RunWorker(this, o, [self, flag, page, fields, sort, condition, client](WorkerContext &ctx) {
        MemTable rows;
        PageInfo info;
        SrvGetPackData(rows, *client, flag, QStringLiteral("v_aa_pactlist a"), fields, sort, page, condition, &info);
        ctx.sync([&] {
            if (!self)
                return;
            self->setMasterFieldsWritable(rows);
            // The rows move into the same table object, so the pointer that cxGrid1 received in
            // buildRight stays valid. Paging takes the page and count from info before
            // UpdatePageStatus shows them.
            self->FDM_Master1 = std::move(rows);
            forms::endPageLoad(self->Paging, info.page, info.count);
            self->UpdatePageStatus();
        });
    });
}

bool TFrm_AA_PactList::listReadyAgain()
{
    // Returns true when the list is empty and the rest is done here: no current contract and
    // closed details. On false the caller still has to bring the focused contract and its tab in
    // line, as the list load and startWalk do.
    ListReady = true;
    if (FDM_Master1.recordCount() != 0)
        return false;
    CurPactId = 0;
    closeDetailTables();
    return true;
}

void TFrm_AA_PactList::freezeGrids(bool frozen, bool details)
{
    // Walks freeze the master grid alone, since they change no detail rows; a grid rebuild passes
    // details as true because it can replace the detail definitions too.
    cxGrid1->setUpdatesEnabled(!frozen);
    if (details)
        for (DataGrid *g : m_detailGrids)
            g->setUpdatesEnabled(!frozen);
}

void TFrm_AA_PactList::closeDetailTables()
{
    // Closing the tables would not be enough: an answer still on its way would fill one again. Its
    // ticket is therefore made void as well.
    m_detailGuard.invalidateAll();
    for (MemTable &t : FDM_Detail)
        t.close();
}

void TFrm_AA_PactList::masterFocusChanged(bool force)
{
    if (!ListReady || m_focusing)
        return;
    // A value that is no number becomes 0 here, which counts as no contract and closes the
    // details. With CurPactId at 12, a second focus on 12 returns early unless forced, while a
    // move to 15 stores 15 and loads its tab.
    const int id = cxGrid1->focusedValue(QStringLiteral("pactid")).toInt();
    if (!force && id == CurPactId && id > 0)
        return;     // the same contract: its tab is loaded or loading
    CurPactId = id;
    if (CurPactId <= 0) {
        closeDetailTables();
        return;
    }
    StartLoadDetailTab();
}

void TFrm_AA_PactList::StartLoadDetailTab()
{
    // currentIndex is -1 while the tab widget has no page, hence the lower bound. Without a
    // contract there is nothing to ask for either.
    const int page = PageControl2->currentIndex();
    if (page < 0 || page >= kDetailCount || CurPactId <= 0)
        return;
    // The ticket ties this load to its page and contract. When the focus goes from contract 7 to 8
    // before the first answer is in, the answer for 7 fails the isCurrent test below and its rows
    // are dropped.
    const DetailLoadGuard::Ticket ticket = m_detailGuard.start(page, CurPactId);
    const PactDetailQuery q = PactDetailQueryFor(page, CurPactId);
    const size_t p = size_t(page);
    const QString fields = DetailFields[p].isEmpty()
        ? PactGridSpecs()[size_t(PactDetailTabs()[p].builderIndex)].firstFields
        : DetailFields[p];
    const bool writable = PactDetailTabs()[p].writable;
    auto client = std::make_shared<HttpClient>(NHP_Detail[p]);
    ++m_busy;
    // Loads of one tab can overlap, so they are counted per page. With two running, the first
    // answer takes the count from 2 to 1 and the spinner stays; the second takes it to 0 and hides
    // it.
    ++m_detailRunning[p];
    ShowActivityIndicator(AID_Detail[p], true);
    const QPointer<TFrm_AA_PactList> self(this);
    RunWorker(this, QuietWorkerOptions(), [self, ticket, q, fields, writable, client, page](WorkerContext &ctx) {
        MemTable rows;
        SrvGetPackData(rows, *client, 0, q.tablename, fields, q.sort, 1, q.condition);
        if (writable)
            for (int c = 0; c < rows.columnCount(); ++c)
                rows.setColumnReadOnly(c, false);
        ctx.syncAlways([&] {
            if (!self)
                return;
            const size_t p = size_t(page);
            // only the latest load of the tab, for the contract still focused
            if (self->m_detailGuard.isCurrent(ticket, self->CurPactId)) {
                // Painting is held back from the exchange of the table until its first row has the
                // focus, so the state between the two is not drawn.
                self->m_detailGrids[p]->setUpdatesEnabled(false);
                self->FDM_Detail[p] = std::move(rows);
                // the tab's commands act on its focused row: the first one
                // until the user picks another
                if (self->FDM_Detail[p].isOpen() && !self->FDM_Detail[p].isEmpty())
                    self->m_detailGrids[p]->focusRow(0);
                self->m_detailGrids[p]->setUpdatesEnabled(true);
            }
            // This stands outside the ticket test on purpose: a dropped answer must lower the
            // counters too, or the spinner and the busy state would stay on. No onBusy handler
            // does it for this worker.
            if (--self->m_detailRunning[p] == 0)
                ShowActivityIndicator(self->AID_Detail[p], false);
            --self->m_busy;
            emit self->detailLoaded(page);
        });
    });
}

void TFrm_AA_PactList::StartLoadTrees()
{
    // Mode 0 loads both trees, 1 the category tree and 2 the item tree. The two flags are copied
    // into the callbacks, so a later change of TreeLoadMode cannot make the end hide other
    // spinners than the start showed.
    const int mode = TreeLoadMode;
    const bool category = mode == 0 || mode == 1;
    const bool item = mode == 0 || mode == 2;
    auto client = std::make_shared<HttpClient>(Clt_DM1 ? Clt_DM1->NHP_Treeview : NHP_Master1);
    ++m_busy;
    if (category)
        ShowActivityIndicator(AID_Tree1, true);
    if (item)
        ShowActivityIndicator(AID_Tree2, true);
    const QPointer<TFrm_AA_PactList> self(this);
    WorkerOptions o = QuietWorkerOptions();
    o.onBusy = [self, category, item](bool busy) {
        if (!self || busy)
            return;
        if (category)
            ShowActivityIndicator(self->AID_Tree1, false);
        if (item)
            ShowActivityIndicator(self->AID_Tree2, false);
        --self->m_busy;
    };
    RunWorker(this, o, [self, category, item, client](WorkerContext &ctx) {
        struct Tree { bool on; const char *table; const char *key; int which; };
        const Tree trees[] = {{category, "aa_pacttype", "pacttypeid", 1}, {item, "aa_itemtype", "itemtypeid", 2}};
        for (const Tree &t : trees) {
            if (!t.on)
                continue;
            MemTable rows;
            SrvGetPackData(rows, *client, 0, QString::fromLatin1(t.table), QStringLiteral("*"),
                           QStringLiteral("tablecode asc"), 1, QString());
            ctx.sync([&] {
                if (!self)
                    return;
                QTreeWidget *tree = t.which == 1 ? self->TreeView1 : self->TreeView2;
                FillTreeFromDataSet(rows, true, tree, QString::fromLatin1(t.key));
                // This item is the root that selectedLevel treats as no choice. It is opened so
                // that the nodes below it show without a click.
                if (tree->topLevelItemCount() > 0)
                    tree->topLevelItem(0)->setExpanded(true);
            });
        }
    });
}

void TFrm_AA_PactList::StartRelabel()
{
    auto client = std::make_shared<HttpClient>(Clt_DM1 ? Clt_DM1->NHP_LabelCfg : NHP_Master1);
    ++m_busy;
    ShowActivityIndicator(AID_Label, true);
    const QPointer<TFrm_AA_PactList> self(this);
    WorkerOptions o = QuietWorkerOptions();
    o.onBusy = [self](bool busy) {
        if (!self || busy)
            return;
        ShowActivityIndicator(self->AID_Label, false);
        --self->m_busy;
    };
    RunWorker(this, o, [self, client](WorkerContext &ctx) {
        std::vector<GridLayoutRow> rows = LoadLabelCfg(QStringLiteral("合同目录主项"), *client);
        ctx.sync([&] {
            if (!self)
                return;
            // One answer serves the three filter panels: each gets the full set of label rows.
            for (QWidget *page : {self->Filters->GridPanel1(), self->Filters->GridPanel2(), self->Filters->GridPanel3()})
                ApplyLabelCfg(page, rows);
        });
    });
}

void TFrm_AA_PactList::RefreshFocusedContract()
{
    // The id is fixed at the start. The answer belongs to this contract, whatever has the focus
    // when it arrives.
    const int pactId = CurPactId;
    if (pactId <= 0)
        return;
    const QString fields = MasterFields.isEmpty() ? PactAlwaysFetched().join(QLatin1Char(',')) : MasterFields;
    auto client = std::make_shared<HttpClient>(NHP_Edit1);
    // The worker's lambda sets this and onBusy reads it when the work is over. It is shared
    // because both outlive this method.
    auto removed = std::make_shared<bool>(false);
    ++m_busy;
    const QPointer<TFrm_AA_PactList> self(this);
    WorkerOptions o;
    o.waitText = TextOr(Session().WaitLoadingText, "正在加载数据，请稍候......");
    o.onBusy = [self, removed](bool busy) {
        if (!self)
            return;
        self->cxGrid1->setUpdatesEnabled(!busy);
        if (busy)
            return;
        // the wait box is gone by now
        if (*removed)
            ShowMsg(QStringLiteral("该合同已被删除，已从列表中移除！"));
        --self->m_busy;
    };
    RunWorker(this, o, [self, pactId, fields, client, removed](WorkerContext &ctx) {
        MemTable answer;
        const bool read = SrvGetPackData(answer, *client, 0, QStringLiteral("v_aa_pactlist a"), fields,
                                         QStringLiteral("pactid asc"), 1,
                                         QStringLiteral("pactid=") + QString::number(pactId));
        ctx.sync([&] {
            if (!self)
                return;
            MemTable &list = self->FDM_Master1;
            // The row is looked up by key once the answer is here, since its position may have
            // changed since the request.
            const int row = self->cxGrid1->rowOfKey(pactId);
            if (row < 0 || !read)
                return;     // not in the list any more, or the server did not answer: keep the row
            if (answer.recordCount() == 0) {
                // the server answered without the contract: it is gone
                list.deleteRow(row);
                // The server has already lost the contract, so the deletion is folded into the
                // table's data and not kept as a pending change. The count on the paging bar then
                // drops by one without a new query.
                list.mergeChangeLog();
                forms::countRowsChanged(self->Paging, -1);
                self->UpdatePageStatus();
                *removed = true;
                return;
            }
            CopyReloadedContract(list, row, answer, pactId);
        });
    });
}
