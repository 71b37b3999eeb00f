#pragma once
// TFrm_AA_PactDetail1 "合同详情": one contract as a list of caption and
// value, one row per shown column of the operator's master layout, with
// 首条/上一条/下一条/尾条 over the rows of the list page it was opened from.
// Each step reads the contract again; a read that fails shows empty values,
// never the previous contract's.
#include "forms/form_window.h"
#include "platform/data/memtable.h"
#include "platform/grid/grid_layout_row.h"
#include "platform/net/http_client.h"

#include <vector>

class DataGrid;
class QAction;
class QLabel;
class QMenu;
class QPushButton;

// Which navigation buttons are enabled.
struct PactDetailNav {
    bool firstPrior = false;    // 首条, 上一条
    bool nextLast = false;      // 下一条, 尾条
};
PactDetailNav PactDetailNavState(int rowTotal, int rowCurrent);

// The shown rows of the layout: "pactid" then each column (not "picfile",
// not an unsafe name) as the query's field list, and the captions in order.
struct PactDetailRows {
    QString fieldList;
    QStringList fields;
    QStringList captions;
};
PactDetailRows PactDetailRowsOf(const std::vector<GridLayoutRow> &rows);

// The value texts for `fields` from the loaded contract: empty texts when
// the table holds no row of `pactId`.
QStringList PactDetailValues(const MemTable &contract, int pactId, const QStringList &fields);

class TFrm_AA_PactDetail1 : public forms::FormWindow {
    Q_OBJECT
public:
    explicit TFrm_AA_PactDetail1(QWidget *owner = nullptr);

    int PactId = 0;
    MemTable FDM_Refer;         // copy of the list page: "pactid", its rows and its current row
    int RowTotal = 0;
    int RowCurrent = 0;
    QString DetailFieldList;
    QString DetailCondition;

    void BuildDetailRows();
    void LoadDetailValues();
    void SpBtFirstClick();
    void SpBtPriorClick();
    void SpBtNextClick();
    void SpBtLastClick();

    // The shown rows: "pactid" (row number), "name", "remark".
    const MemTable &shownRows() const { return FDM_Detail1; }
    QPushButton *firstButton() const { return SpBtFirst; }
    QPushButton *priorButton() const { return SpBtPrior; }
    QPushButton *nextButton() const { return SpBtNext; }
    QPushButton *lastButton() const { return SpBtLast; }
    QLabel *currentLabel() const { return StatusCurrent; }

signals:
    void valuesShown();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void FormShow() override;

private:
    MemTable FDM_Detail1; // the shown rows
    MemTable FDM_Detail2; // the contract
    HttpClient NHP_Detail1;
    HttpClient NHP_Detail2;

    DataGrid *cxGrid2;
    QPushButton *SpBtFirst, *SpBtPrior, *SpBtNext, *SpBtLast, *ToolButton4;
    QLabel *StatusTotal, *StatusCurrent;
    QMenu *AutoResfreshPop1;
    QAction *N6;

    void step(int how);
    void setButtons();

    QStringList m_fields;
};
