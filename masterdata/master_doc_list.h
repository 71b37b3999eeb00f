#pragma once
// What the product list and the customer list share: a document window with
// the category tree (and the window's filter pages) at the left, a tool bar,
// the grid built from the operator's layout, and the page bar with
// "首页", "上一页", "下一页", "尾页", "全部" and the three status panels.
// Loads, deletes and batch updates run on workers; failure lines of a walk
// open together in the result list. The windows give the view, the layout,
// the condition and the editor.
#include "masterdata/batch_walk.h"
#include "masterdata/master_list.h"
#include "forms/paging.h"
#include "platform/data/memtable.h"
#include "platform/grid/grid_layout_row.h"
#include "platform/net/http_client.h"

#include <QStringList>
#include <QWidget>
#include <optional>
#include <vector>

class DataGrid;
class MasterEditor;
class QAction;
class QBoxLayout;
class QMenu;
class QSplitter;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class WaitSpinner;

// The value a batch update writes, as a picker gave it.
struct PatchChoice {
    qint64 value = -1;
    QString text;
    QString displayField;   // the list's column that shows the value
};
// The list's row after a batch update of `field`: the display column takes
// the text (emptied below 1), the column the value (NULL below 1 unless
// keepsNumber), a true/false column whether it is not 0.
void PatchListRow(MemTable &table, int row, const QString &field, const PatchChoice &choice, bool keepsNumber);

struct MasterDocSpec {
    QString caption;
    QString table;        // written table
    QString view;         // "v_aa_goodslist a"
    QString keyField;
    QString sort;         // "goodsid asc"
    QString gridName;     // "产品目录主项"
    QString treeTable;    // "aa_goodstype"
    QString treeKeyField;
    QString menuPath;
    QString addRight, editRight, deleteRight, exportRight;
    int leftWidth = 220;
};

class MasterDocList : public QWidget {
    Q_OBJECT
public:
    MasterDocList(const MasterDocSpec &spec, QWidget *owner);
    ~MasterDocList() override;

    MemTable FDM_Master1;
    HttpClient NHP_Master1;
    HttpClient NHP_Edit1;
    forms::PagingState Paging;
    QString QueryCondition;   // of the last page load
    QString FieldList = QStringLiteral("*");

    QTabWidget *LeftPages;
    QTreeWidget *TreeView1;
    WaitSpinner *AID_Tree;
    QBoxLayout *TopBar;       // windows add their own controls before the buttons
    QToolButton *SpBtAdd;
    QToolButton *SpBtEdit;
    QToolButton *SpBtDelete;
    QToolButton *SpBtClose;
    DataGrid *cxGDBTV_M;
    QMenu *PopupMenu1;
    QAction *N_Refresh;       // 刷新 (F5)
    QMenu *N_Batch;           // 批量更新
    QAction *N_Export;        // 导出数据
    QAction *N_GridCfg;       // 表格列配置
    forms::PagingBar *pagingBar;

    void LoadTree();
    void LoadLayout();        // then the page
    void LoadData();          // the page of Paging with a new condition
    void pageAction(forms::PageAction action);
    void SpBtAddClick();
    void SpBtEditClick();
    void SpBtDeleteClick();
    void ExportClick();
    void GridCfgClick();
    void StartDelete(const std::vector<DeleteTarget> &targets);
    // One SET text for every ticked row (refused rows given); afterwards the
    // accepted rows are patched locally by `patch`.
    void StartBatchUpdate(const QString &setText, std::vector<BatchTarget> targets,
                          std::function<void(MemTable &table, int row)> patch);
    // The batch-update picker of a kind, or the category tree when
    // categoryTable is given; nullopt when nothing (or the root) was chosen.
    std::optional<PatchChoice> PickPatchValue(int patchKind, const QString &categoryTable = {});
    // The ticked rows, the last first, each with a refusal of the client's own.
    std::vector<BatchTarget> TickedBatchTargets(const std::function<QString(int row)> &refusal = {}) const;

    // The selected category: its id, name and levelcode (the root gives none).
    struct Category {
        qint64 id = 0;
        QString name;
        QString levelcode;
    };
    Category SelectedCategory() const;

    bool isBusy() const { return m_busy > 0; }
    bool isTreeLoading() const { return m_treeLoads > 0; }
    QStringList LastLines;
    const MasterDocSpec &spec() const { return m_spec; }
    const std::vector<GridLayoutRow> &layoutRows() const { return m_layout; }

signals:
    void loadFinished();
    void walkFinished();

protected:
    // The condition of the next page load, built from the filters on the main thread.
    virtual QString buildCondition() = 0;
    virtual void openEditor(int isModify) = 0;
    // The field list of the page request from the layout rows.
    virtual QString fieldListOf(const std::vector<GridLayoutRow> &rows) const;
    virtual void adjustColumn(const GridLayoutRow &row, GridColumn &column) const;
    // Starts with the window (filter labels and the like).
    virtual void startSideLoads() {}
    void takeSavedRows(MasterEditor *editor, const QStringList &skip = {});
    bool passes(const QString &right, const QString &operation);
    // Closes the document (its sub-window when there is one).
    void closeDocument();

    void showEvent(QShowEvent *event) override;

private:
    void buildGrid(const std::vector<GridLayoutRow> &rows);
    void runWalk(RowWalk walk);

    MasterDocSpec m_spec;
    std::vector<GridLayoutRow> m_layout;
    bool m_shown = false;
    int m_busy = 0;
    int m_treeLoads = 0;
};
