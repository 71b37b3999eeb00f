#pragma once
// TFrm_Clt_GridCfg ("表格列配置"): the signed-in operator's own layout of one
// configurable grid: caption, width, order and visibility of each column
// and, for the grids of FixedColumnGrids, the columns fixed at the left or
// right edge. It saves the layout ("XT_ColCfg/"), puts the grid back to its
// default layout (deletes the operator's rows) and copies the layout of one
// operator to others ("XT_ColCopy/", with the staff selector of
// editor_hooks.h; disabled with the tip "尚未提供" until one is registered).
//
// Windows open it through OpenGridColumnConfig and rebuild their grid when
// it returns true:
//
//   if (OpenGridColumnConfig(QStringLiteral("产品目录主项")))
//       StartLayoutLoad();
#include "platform/data/memtable.h"
#include "platform/grid/grid_layout_row.h"
#include "platform/net/http_client.h"
#include "platform/net/json_request.h"

#include <QDialog>
#include <QStringList>
#include <vector>

class DataGrid;
class QPushButton;
class QToolButton;

// The layouts whose fixed-column settings can be edited.
const QStringList &FixedColumnGrids();

// Right "0103303" tested, the dialog shown for the layout; true when the
// operator saved a layout or confirmed a restore (the grid is rebuilt).
bool OpenGridColumnConfig(const QString &gridName);

// The body of "XT_ColCfg/" for the rows of `rows` (columns in table order).
// Texts and dates are quoted with their quotes doubled, booleans are 1 or 0,
// numbers are written in the C locale, empty values as NULL. With a QR
// content style (0 and up) the rows are that style's shared set-up:
// "qrcodeflag" "1", the style in "qrcodestyle" and no owner (NULL).
// The 自定义顺序 numbers a save writes: 1, 2, 3, ... in the order the given
// numbers put the rows, rows with equal numbers in their present order. A
// column moved to the end no longer leaves a gap where it was.
QList<int> RenumberedColumnOrder(const QList<qint64> &orders);

JsonRequest ColCfgRequest(const QString &gridName, const MemTable &rows, int qrCodeStyle = -1);
// One value of an "insertdata" row as SQL: flags 1/0, numbers plain, a null NULL.
QString ColCfgValueText(const MemTable &rows, int row, int col);
// The "fldname" of that body.
QString ColCfgFieldList(const MemTable &rows);
// The body of "XT_ColCopy/".
JsonRequest ColCopyRequest(const QString &gridName, int sourceOperatorId, const QStringList &targets);

// The editing grid of a layout dialog (this one and the QR content's) over
// `rows`: caption, width, order, shown and the fixed-column flags (hidden),
// the captions of `markedFields` in red on the button colour.
DataGrid *NewLayoutConfigGrid(QWidget *owner, MemTable *rows, const QStringList &markedFields);
// The design widths of its columns, for FitGridColumns.
std::vector<int> LayoutConfigWidths();
// The first show of a layout dialog: sized to the main window, at least the
// least form size, centred on its screen.
void PlaceLayoutConfigDialog(QWidget *dialog);

// Not on a forms/ base: listtools/ sits below forms/, whose list window opens it
class TFrm_Clt_GridCfg : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_Clt_GridCfg(QWidget *owner = nullptr);
    ~TFrm_Clt_GridCfg() override;

    static constexpr int kClientWidth = 946;
    static constexpr int kClientHeight = 434;
    static constexpr int kMaxColumnWidth = 5000;

    QString GridName;
    QString ConfigKind;
    int GridCfgChanged = 0;
    int SourceOperatorId = 0;
    QStringList CopyTargets;

    MemTable &FDM_Master1() { return m_FDM_Master1; }
    DataGrid *cxGDBTV_M() const { return m_cxGDBTV_M; }
    QToolButton *SpeedButton7() const { return m_SpeedButton7; } // "恢复默认列配置"
    QToolButton *SpeedButton6() const { return m_SpeedButton6; } // "复制操作员列配置"
    QPushButton *BitBtn1() const { return m_BitBtn1; } // "保存(&S)"

    void FormShow();
    void BitBtn1Click();
    void SpeedButton7Click();
    void SpeedButton6Click();
    // "XT_ColCfg/" of the rows being edited (on the calling thread).
    QString SaveConfig(HttpClient &client) const;
    QString CopyConfig(HttpClient &client) const;

    // The first row whose width or order is not a whole number in range,
    // with the message to show; -1 when all are good.
    int invalidRow(QString *message) const;
    bool isBusy() const { return m_busy; }

signals:
    // A load, save, restore or copy has ended.
    void workFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void startLoad();
    void applyRows(MemTable &&rows, const QString &kind);
    void fitColumns();
    void setBusy(bool busy);

    MemTable m_FDM_Master1;
    HttpClient NHP_Edit1;
    DataGrid *m_cxGrid1 = nullptr;
    DataGrid *m_cxGDBTV_M = nullptr; // the same grid
    QToolButton *m_SpeedButton7 = nullptr;
    QToolButton *m_SpeedButton6 = nullptr;
    QPushButton *m_BitBtn1 = nullptr;
    QPushButton *m_BitBtn3 = nullptr;

    bool m_shown = false;
    bool m_busy = false;
};

// Puts layout rows into a table with the columns of "aa_stafflvcfg" in its
// order (the key column first).
MemTable GridLayoutTable(const std::vector<GridLayoutRow> &rows);
