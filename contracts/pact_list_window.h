#pragma once
// TFrm_AA_PactList "合同目录": the contract register. A document window of
// the main window: category and item trees, three filter pages, the paged
// banded master grid with check boxes and its paging bar, and eleven detail
// tabs for the focused contract. Every server call runs on a worker; the
// tables behind the grids are filled on the main thread.
#include "contracts/detail_load_guard.h"
#include "contracts/pact_command_rules.h"
#include "forms/document_window.h"
#include "forms/paging.h"
#include "platform/data/memtable.h"
#include "platform/grid/grid_layout_row.h"
#include "platform/net/http_client.h"

#include <QString>
#include <array>
#include <memory>
#include <vector>

class DataGrid;
class LookupPanel;
class PactFilterPages;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class TFrm_AA_OneQuery;
class TFrm_AA_TwoQuery;
class WaitSpinner;
class WorkerContext;

class TFrm_AA_PactList : public forms::DocumentWindow {
    Q_OBJECT
public:
    static constexpr int kDetailCount = 11;

    explicit TFrm_AA_PactList(QWidget *owner = nullptr);
    ~TFrm_AA_PactList() override;

    // --- members of the list (all start at zero or empty)
    forms::PagingState Paging;          // queryFlag, curPage, pageCount, pageCommand, buttons
    int CurPactId = 0;
    int TreeLoadMode = 0;
    int GridBuildMode = 0;
    QString BaseCondition;
    QString ListCondition;
    QString MasterFields;
    std::array<QString, kDetailCount> DetailFields;   // by page index
    bool ListReady = false;
    bool SkipFiltersOnce = false;

    // --- loading (main thread; each starts a worker)
    void StartLoadPactList();
    void BuildListCondition();
    void StartRebuildGrids();
    void StartLoadDetailTab();
    void StartLoadTrees();
    void StartRelabel();
    // Re-reads the focused contract into its row. A contract the server no
    // longer has leaves the list with a message; a failed read keeps the row.
    void RefreshFocusedContract();
    void ReloadWithBaseCondition(const QString &base);

    // --- paging bar and query buttons
    void pageAction(forms::PageAction action);
    void SpBtFirstClick();
    void SpBtPriorClick();
    void SpBtNextClick();
    void SpBtLastClick();
    void SpBtAllClick();
    void SpeedButton28Click();      // 查询
    void N6Click();                 // 刷新 (F5)
    void TreeViewClick();

    // --- contract commands (pact_list_commands.cpp)
    void SpBtAddClick();            // 新增
    void SpBtEditClick();           // 修改
    void N90Click();                // 合同详情; a double click on a contract row
    void N52Click();                // 主要内容
    void N54Click();                // 异常情况
    void SpBtDeleteClick();         // 删除: the selected contracts
    void N55Click();                // 批量收款计划
    void N56Click();                // 批量付款计划
    void N5Click();                 // 操作日志
    void N8Click();                 // 导出数据
    void RunScanQuery();            // Enter in the scan field
    void N72Click();                // 批量查询

    // --- detail tabs (pact_list_details.cpp), by page index
    void DetailAddClick(int page);
    void DetailEditClick(int page);
    void DetailChargeClick(int page);   // 收款开单 / 付款开单 from an invoice or plan row
    void DeleteDetailRecord();          // 删除 on the active tab
    void DetailExportClick(int page);
    void DetailConfigClick(int page);
    // With approval on, only an approved contract takes new receipts,
    // invoices and shipments; says so otherwise.
    bool CheckPactPassed();

    // --- over the selected contracts (pact_list_walks.cpp)
    void StartDeleteContracts();
    void PactPassAction(int action);    // N84 to N87: 0 submit … 3 reject
    void BatchUpdateColumn(int patchKind, const QString &column);
    void BatchUpdateCategory(bool itemTree);    // N20 (category), N4 (item)
    // The contracts a command acts on, the last in the grid first: the
    // ticked rows, or the focused one when none is ticked.
    std::vector<PactWalkTarget> SelectedTargets() const;
    // Their table rows, the first in the grid first.
    std::vector<int> PickedRows() const;
    // The failure lines ("\r\n" after each) in TFrm_Clt_ShowBillInfo; nothing
    // when there are none.
    void ShowFailureList(const QString &lines);

    // How many loads of this window are running (tests wait for 0).
    int busyCount() const { return m_busy; }
    // The page index of a detail grid's table (0 to 10).
    MemTable &detailTable(int page) { return FDM_Detail[size_t(page)]; }
    DataGrid *detailGrid(int page) const { return m_detailGrids[size_t(page)]; }

    // --- the parts tests and the openers reach (PageControl1 is the base's)
    DataGrid *masterGrid() const { return cxGrid1; }
    MemTable &masterTable() { return FDM_Master1; }
    const MemTable &masterTable() const { return FDM_Master1; }
    PactFilterPages *filters() const { return Filters; }
    forms::PagingBar *pagingBar() const { return PagingBar1; }
    QTabWidget *detailPages() const { return PageControl2; }
    QTreeWidget *categoryTree() const { return TreeView1; }
    QTreeWidget *itemTree() const { return TreeView2; }
    QLineEdit *scanField() const { return Edit1; }
    QLabel *hintLabel() const { return LB_Hint; }
    QPushButton *checkAllButton() const { return SpeedButton26; }
    QPushButton *clearAllButton() const { return SpeedButton27; }
    QPushButton *printButton() const { return SpeedButton19; }
    QPushButton *attachmentsButton() const { return SpdOperator; }
    QMenu *masterMenu() const { return AutoResfreshPop1; }
    QMenu *passMenu() const { return N83; }
    QMenu *batchUpdateMenu() const { return N2; }
    QMenu *detailMenu(int page) const { return Pop_Detail[size_t(page)]; }

signals:
    // A list load has ended (rows in the grid, bar updated).
    void listLoaded();
    // A detail tab load has ended (page index), shown or dropped as stale.
    void detailLoaded(int page);

protected:
    void FormShow() override;
    void FormClose() override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // --- the window's parts (PageControl1, the left pages, is the base's)
    QTreeWidget *TreeView1 = nullptr;
    QTreeWidget *TreeView2 = nullptr;
    WaitSpinner *AID_Tree1 = nullptr;
    WaitSpinner *AID_Tree2 = nullptr;
    WaitSpinner *AID_Label = nullptr;
    QMenu *TreePop1 = nullptr;
    QMenu *TreePop2 = nullptr;
    PactFilterPages *Filters = nullptr;
    QPushButton *SpeedButton26 = nullptr;   // 全勾
    QPushButton *SpeedButton27 = nullptr;   // 全清
    QPushButton *SpeedButton28 = nullptr;   // 查询

    QPushButton *SpBtClose = nullptr;
    QPushButton *SpBtAdd = nullptr;
    QPushButton *SpBtEdit = nullptr;
    QPushButton *SpBtDelete = nullptr;
    QPushButton *SpeedButton19 = nullptr;   // 打印
    QPushButton *SpdOperator = nullptr;     // 图文管理
    QPushButton *SpeedButton1 = nullptr;    // 属性查询
    QLabel *LB_Hint = nullptr;
    QLineEdit *Edit1 = nullptr;             // 扫描查询
    LookupPanel *PL_OneQuery = nullptr;
    LookupPanel *PL_TwoQuery = nullptr;
    TFrm_AA_OneQuery *Frm_AA_OneQuery1 = nullptr;
    TFrm_AA_TwoQuery *Frm_AA_TwoQuery1 = nullptr;

    DataGrid *cxGrid1 = nullptr;
    MemTable FDM_Master1;
    MemTable FDM_Edit1;
    HttpClient NHP_Master1;
    HttpClient NHP_Edit1;
    forms::PagingBar *PagingBar1 = nullptr; // the status panels and 首页 … 全部
    QTabWidget *PageControl2 = nullptr;
    std::array<WaitSpinner *, kDetailCount> AID_Detail{};
    QMenu *AutoResfreshPop1 = nullptr;
    QAction *N6 = nullptr; // 刷新 (F5)
    QMenu *N83 = nullptr;                   // 审批操作
    QMenu *N2 = nullptr;                    // 批量更新
    std::array<QMenu *, kDetailCount> Pop_Detail{};
    HttpClient NHP_Edit2;                   // detail deletes
    HttpClient NHP_Edit3;                   // approval
    QMenu *PM_Pactflag = nullptr;

    void buildLeft();
    void buildRight();
    void buildDetailTabs();
    void UpdatePageStatus();
    void applyMasterDefinition(const std::vector<GridLayoutRow> &rows);
    void applyDetailDefinition(int builderIndex, const std::vector<GridLayoutRow> &rows);
    void masterFocusChanged(bool force);
    void closeDetailTables();
    // After a load or walk over the list: ListReady again; an emptied list
    // closes the detail tables (true).
    bool listReadyAgain();
    // Stops painting the master grid (and the detail grids) while busy.
    void freezeGrids(bool frozen, bool details);
    void setMasterFieldsWritable(MemTable &t);
    QString sortText() const;
    void notProvided();
    void openContractEditor(int isModify);
    void openBigField(int fieldFlag);
    int focusedPactId() const;
    // The master grid's menu (AutoResfreshPop1) as one table, with its two submenus.
    void buildMasterMenu();
    void buildPassMenu();
    void buildUpdateMenu();
    template <typename Slot> QAction *addMenuCommand(QMenu *menu, const char *name, const QString &caption, Slot slot);
    void N80Click(); // 收拢
    void N81Click(); // 展开
    void ColumnConfigClick(); // 表格列配置; a click on the hint
    void N73Click(); // 个人二维码
    void N89Click(); // 导出图文
    void SpdOperatorClick(); // 图文管理
    void openBatchPlans(int billType);
    void buildDetailMenu(int page, DataGrid *grid);
    void openDetailEditor(int page, int isModify, int chargeContext);
    struct Walk {
        PactWalkKind kind = PactWalkKind::Delete;
        QString waitText;
        std::vector<PactWalkTarget> targets;
        // on the worker: the request for one contract; the server's text
        std::function<QString(HttpClient &client, int key)> send;
        // on the worker after a done contract; may sync into the window
        std::function<void(WorkerContext &ctx, HttpClient &client, int key)> accepted;
    };
    void startWalk(Walk walk);
    // The walks: the delete, an approval action, one batch update.
    Walk DeleteSelectedContracts();
    Walk PactPassSelected(int action, const QString &date, const QString &advice);
    Walk BatchUpdateSelected(const QString &column, int value, const QString &displayField, const QString &displayText);
    // Starts the delete of one detail row on a worker.
    void DeleteFocusedDetailRecord(int page, int id);
    void SpeedButton19Click();

    std::array<MemTable, kDetailCount> FDM_Detail;
    std::array<DataGrid *, kDetailCount> m_detailGrids{};
    std::array<HttpClient, kDetailCount> NHP_Detail;
    DetailLoadGuard m_detailGuard;
    std::array<int, kDetailCount> m_detailRunning{};
    int m_busy = 0;
    bool m_groupByLink = false;
    bool m_focusing = false;      // the list load focuses its first row itself
    bool m_conditionSet = false;  // the next load takes ListCondition as it stands (scan, batch query)
};
