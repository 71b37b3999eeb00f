#pragma once
// StatWindow: the statistics window of every descriptor (stat_descriptor.h).
// Left: the trees "类别" and "项目", the filter pages, "全勾" / "全清" /
// "统计" and the statistic types; right: "分组小计", the title line, "导出" and
// "退出" above the grid with its popup menu (刷新 F5, 收拢, 展开, 表格列配置).
//
// Four workers, each with a result of its own (no shared table):
//   layout  LoadGridCfg(LayoutName) → ApplyGridLayout → then the query
//   query   BuildWhereClause (main) → "RE_Report/" → AfterQuery (main)
//   tree    the contract categories and items → the two trees
//   label   LoadLabelCfg(LayoutName) → the filter captions
// Layout and query disable the window behind the wait box; tree and label
// only show their indicators. A window closed while a worker runs is never
// touched again (the worker road skips its steps).
//
// A window of its own kind: a descriptor (filters from stat_filters.h plus
// its own rows, types, modes, report, colours from stat_painter.h), a class
// that passes it with its mode global, and where it needs more:
//   BuildDefinition  the grid of the layout rows (pivot bands, extra columns)
//   AfterQuery       after the rows arrived (rates, charts); call the base
//   BuildWhereClause / Report  read WhereClause and ReportRequest as built
#include "forms/statistics_window.h"
#include "statistics/stat_descriptor.h"
#include "statistics/stat_where.h"
#include "platform/grid/grid_layout_row.h"

#include <vector>

class LookupPanel;
class QAction;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class TFrm_AA_OneQuery;
class TFrm_AA_TwoQuery;
class WaitSpinner;

namespace stats {

class StatFilterPages;

class StatWindow : public forms::StatisticsWindow {
    Q_OBJECT
public:
    StatWindow(StatDescriptor descriptor, int mode, QWidget *owner);
    ~StatWindow() override;

    const StatDescriptor &descriptor() const { return m_d; }
    const StatMode &modeInfo() const;

    int StatKind = 0;
    QString BaseCondition;
    QString WhereClause;
    QString LayoutName;

    QTreeWidget *TreeView1 = nullptr;
    QTreeWidget *TreeView2 = nullptr;
    WaitSpinner *AID_Tree = nullptr;
    WaitSpinner *AID_Label = nullptr;
    StatFilterPages *Filters = nullptr;
    QPushButton *SpeedButton26 = nullptr;   // 全勾
    QPushButton *SpeedButton27 = nullptr;   // 全清
    QPushButton *SpeedButton28 = nullptr;   // 统计
    QGroupBox *RadioGroup1 = nullptr;       // 统计类型
    QCheckBox *CB_Group = nullptr;          // 分组小计
    QLabel *LB_Msg = nullptr;
    QPushButton *SpBtClose = nullptr;       // 退出
    QPushButton *SpeedButton2 = nullptr;    // 导出
    QPushButton *SpeedButton1 = nullptr;    // 打印 (hidden)
    QMenu *AutoResfreshPop1 = nullptr;
    QAction *Refresh1 = nullptr;
    QAction *N2 = nullptr;                  // 收拢
    QAction *N3 = nullptr;                  // 展开
    QAction *N5 = nullptr;                  // 表格列配置
    LookupPanel *PL_OneQuery = nullptr;
    LookupPanel *PL_TwoQuery = nullptr;
    TFrm_AA_OneQuery *Frm_AA_OneQuery1 = nullptr;
    TFrm_AA_TwoQuery *Frm_AA_TwoQuery1 = nullptr;

    // The selected statistic type; setting another one rebuilds the grid.
    int ItemIndex() const;
    void SetItemIndex(int index);

    // Main thread: the where clause and the title from the pages and trees.
    void BuildWhereClause();
    // The request of the clause last built.
    virtual ReportRequest Report() const;
    TreeLevels SelectedLevels() const;

    void StartLayoutLoad();
    void StartTreeLoad();
    void StartLabelLoad();
    // Rebuilds the grid from layout rows (main thread).
    void ApplyGridLayout(const std::vector<GridLayoutRow> &rows);

    void SpeedButton2Click();   // 导出
    void N5Click();             // 表格列配置

    // Workers running or about to start (tests wait for 0).
    int busyCount() const;

Q_SIGNALS:
    void layoutApplied();
    void treesLoaded();
    void labelsApplied();

protected:
    void FormShow() override;
    void FormClose() override;
    std::optional<ReportRequest> planQuery() override;
    void AfterQuery() override;
    // The grid of the layout rows; a pivot window adds its bands here.
    virtual GridDefinition BuildDefinition(const std::vector<GridLayoutRow> &rows);

private:
    void buildLeft();
    void buildRight();
    void fillTypes();
    void typeClicked();

    StatDescriptor m_d;
    QButtonGroup *m_types = nullptr;
    int m_layoutBusy = 0;
    int m_treeBusy = 0;
    int m_labelBusy = 0;
    int m_queryPending = 0;
    bool m_shown = false;
};

} // namespace stats
