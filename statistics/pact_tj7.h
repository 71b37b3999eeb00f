#pragma once
// The contract drill-down list "合同明细": the contracts behind one row of a
// summary window, grouped in two levels, shown modally.
#include "forms/form_window.h"
#include "platform/data/memtable.h"
#include "platform/grid/grid_layout_row.h"
#include "platform/net/http_client.h"

#include <vector>

class DataGrid;
class QAction;
class QCheckBox;
class QMenu;
class QPushButton;

// On the form window rather than StatisticsWindow: a modal drill-down whose
// columns come from a layout, not a statistics query page.
class TFrm_AA_PactTJ7 : public forms::FormWindow {
    Q_OBJECT
public:
    explicit TFrm_AA_PactTJ7(QWidget *owner = nullptr);
    ~TFrm_AA_PactTJ7() override;

    // Set by the opener before showing.
    int DetailMode = 6;
    QString DetailCondition;
    int GroupKind = 0;

    QString LayoutName;
    QCheckBox *CB_Group() const { return m_CB_Group; }
    QPushButton *SpeedButton2() const { return m_SpeedButton2; } // 导出
    DataGrid *cxGrid1() const { return m_cxGrid1; }
    const MemTable &FDM_Master1() const { return m_FDM_Master1; }

    void StartLayoutLoad();
    void StartQuery();
    void ApplyGridLayout(const std::vector<GridLayoutRow> &rows);
    void SpeedButton2Click();

Q_SIGNALS:
    void layoutBuilt();
    void queryFinished();

protected:
    void FormShow() override;
    void FormClose() override;

private:
    QCheckBox *m_CB_Group = nullptr;
    QPushButton *m_SpeedButton2 = nullptr;
    QPushButton *m_SpBtClose = nullptr;
    DataGrid *m_cxGrid1 = nullptr;
    MemTable m_FDM_Master1;
    HttpClient NHP_Master1;
    QMenu *m_PopupMenu1 = nullptr;
    QAction *m_Refresh1 = nullptr;
    QAction *m_N2 = nullptr;
    QAction *m_N3 = nullptr;
    QAction *m_N5 = nullptr;
};

// The opening sequence of the summary windows: nothing on an empty answer;
// else the drill-down of the clicked group under the last where clause,
// shown modally and freed when it closes.
void OpenPactDrillDown(QWidget *owner, const MemTable &result, int row, int detailMode, int statType,
                       const QString &lastWhere);
