#pragma once
// The reminder list: the records behind one of the nine reminders of the
// start page, in a grid built from the operator's layout (grouped with
// subtotals by default), with colour rules, export, and the editors of the
// record behind a row.
#include "forms/form_window.h"
#include "platform/data/memtable.h"
#include "platform/grid/grid_layout_row.h"
#include "platform/net/http_client.h"

#include <vector>

class DataGrid;
struct ReminderEditorRequest;
class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;

class TFrm_XT_WarnList1 : public forms::FormWindow {
    Q_OBJECT
public:
    explicit TFrm_XT_WarnList1(QWidget *owner = nullptr);
    ~TFrm_XT_WarnList1() override;

    int ReminderKind = 0;     // set by the opener before showing
    QString DateT;            // today, "yyyy-mm-dd"
    QString DateE;            // today + CfgYgsrDay days

    QCheckBox *CB_Group() const { return m_CB_Group; }
    QPushButton *SpeedButton2() const { return m_SpeedButton2; } // 导出
    DataGrid *cxGrid1() const { return m_cxGrid1; }
    MemTable &FDM_Master1() { return m_FDM_Master1; }
    QAction *Refresh1() const { return m_Refresh1; } // 刷新
    QAction *N2() const { return m_N2; } // 收拢
    QAction *N3() const { return m_N3; } // 展开
    QAction *N7() const { return m_N7; } // 收款开单 / 付款开单
    QAction *N5() const { return m_N5; } // 表格列配置

    void StartReminderLayout();
    void StartReminderLoad();
    // The request, on the worker: "RE_Report/" with the kind's flag, condition and sort.
    static bool LoadReminderRows(MemTable &table, HttpClient &client, int kind, const QString &condition);
    void BuildReminderGrid(const std::vector<GridLayoutRow> &rows);

    void SpeedButton2Click();
    void cxGDBTV_MDblClick();
    void N7Click();
    void Refresh1Click();
    void N2Click();
    void N3Click();
    void N5Click();
    void CB_GroupClick();

    // The focused row alone, for an editor to read.
    static MemTable FocusedRowCopy(const MemTable &rows, int row);
    // An editor's saved row over the reminder row it was opened from,
    // column by name; false (nothing changed) unless it is exactly one row.
    static bool ApplySavedReminderRow(MemTable &rows, int row, const MemTable &saved);

    // Opens the column configuration of a layout; true when it changed. By
    // default the list tools' "表格列配置"; an empty function restores it.
    using ColumnConfigOpener = std::function<bool(const QString &layoutName)>;
    static void SetColumnConfigOpener(ColumnConfigOpener opener);

Q_SIGNALS:
    void layoutBuilt();
    void rowsLoaded();

protected:
    void FormShow() override;

private:
    void applyKindSettings();
    void handBackTo(ReminderEditorRequest &r);
    void updateCommandStates();

    QCheckBox *m_CB_Group = nullptr;
    QPushButton *m_SpeedButton2 = nullptr; // 导出
    QPushButton *m_SpBtClose = nullptr; // 退出
    QPushButton *m_SpeedButton4 = nullptr; // 明细 (hidden)
    QLabel *m_LB_Caption = nullptr;
    DataGrid *m_cxGrid1 = nullptr;
    MemTable m_FDM_Master1;
    HttpClient NHP_Master1;
    QMenu *m_PopupMenu1 = nullptr;
    QAction *m_Refresh1 = nullptr;
    QAction *m_N2 = nullptr;
    QAction *m_N3 = nullptr;
    QAction *m_N7 = nullptr;
    QAction *m_N5 = nullptr;
};
