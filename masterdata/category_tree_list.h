#pragma once
// TFrm_Clt_TreeList: one category table as a tree, in two modes.
// TreeMode 0 maintains it (nodes added at the same level or below, renamed,
// renumbered, deleted when they have no sub-nodes, or the whole table);
// TreeMode 1 picks a node for a batch update: the opener calls
// ShowPickMode(), shows the window and reads Pick() when Confirmed is 1.
#include "forms/form_window.h"
#include "masterdata/tree_rules.h"
#include "platform/data/memtable.h"
#include "platform/net/http_client.h"

#include <optional>

class QAction;
class QMenu;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class TFrm_Clt_TreeList : public forms::FormWindow {
    Q_OBJECT
public:
    explicit TFrm_Clt_TreeList(QWidget *owner = nullptr);
    ~TFrm_Clt_TreeList() override;

    static constexpr int kClientWidth = 462;
    static constexpr int kClientHeight = 473;

    int TreeMode = 0;
    QString TreeTable;
    QString TreeKeyField;
    int Confirmed = 0;

    MemTable FDM_Master1;
    HttpClient NHP_Master1;
    QToolButton *SpBtAdd1;      // 新增同级
    QToolButton *SpBtAdd2;      // 新增下级
    QToolButton *SpBtEdit;      // 修改
    QToolButton *SpBtDelete;    // 删除
    QToolButton *SpeedButton1;  // 开始更新
    QToolButton *SpBtClose;     // 退出
    QTreeWidget *TreeView1;
    QMenu *PopupMenu1;
    QAction *N_Refresh;         // 刷新 (F5)
    QAction *N4;                // 全部删除
    QAction *N_ExpandAll;
    QAction *N_FirstLevel;

    // Hides the maintenance commands and shows "开始更新".
    void ShowPickMode();
    // The selected node's id and name once Confirmed is 1 (-1 for "全部").
    std::optional<TreePick> Pick() const;

    void FormShow() override;
    void LoadData();
    void SpBtAdd1Click();
    void SpBtAdd2Click();
    void SpBtEditClick();
    void SpBtDeleteClick();
    void N4Click();
    void SpeedButton1Click();

    bool isLoading() const { return m_loading; }

signals:
    void loadFinished();

private:
    bool passes(const QString &operation);
    void openEditor(NodeEditMode mode);
    QTreeWidgetItem *selectedItem() const;

    bool m_loading = false;
};

// Opens the picker for one category table owned by `owner` and returns the
// picked node; nullopt when cancelled or nothing real was picked.
std::optional<TreePick> PickCategory(QWidget *owner, const QString &table);
