#pragma once
// The contract drill-down list "合同明细": the contracts behind one row of a
// summary window, grouped in two levels, shown modally.
#include "platform/data/memtable.h"
#include "platform/grid/grid_layout_row.h"
#include "platform/net/http_client.h"

#include <QDialog>
#include <vector>

class DataGrid;
class QAction;
class QCheckBox;
class QMenu;
class QPushButton;

class TFrm_AA_PactTJ7 : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_AA_PactTJ7(QWidget *owner = nullptr);
    ~TFrm_AA_PactTJ7() override;

    // Set by the opener before showing.
    int DetailMode = 6;
    QString DetailCondition;
    int GroupKind = 0;

    QString LayoutName;
    QCheckBox *CB_Group = nullptr;
    QPushButton *SpeedButton2 = nullptr;   // 导出
    QPushButton *SpBtClose = nullptr;      // 退出
    DataGrid *cxGrid1 = nullptr;
    MemTable FDM_Master1;
    HttpClient NHP_Master1;
    QMenu *PopupMenu1 = nullptr;
    QAction *Refresh1 = nullptr;
    QAction *N2 = nullptr;
    QAction *N3 = nullptr;
    QAction *N5 = nullptr;

    void FormShow();
    void StartLayoutLoad();
    void StartQuery();
    void ApplyGridLayout(const std::vector<GridLayoutRow> &rows);
    void SpeedButton2Click();
    bool isBusy() const { return m_busy > 0; }

Q_SIGNALS:
    void layoutBuilt();
    void queryFinished();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_shown = false;
    int m_busy = 0;
};

// The opening sequence of the summary windows: nothing on an empty answer;
// else the drill-down of the clicked group under the last where clause,
// shown modally and freed when it closes.
void OpenPactDrillDown(QWidget *owner, const MemTable &result, int row, int detailMode, int statType,
                       const QString &lastWhere);
