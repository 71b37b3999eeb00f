#pragma once
// TFrm_Clt_StaffSelect1 "选择员工": staff members ticked in a check list,
// narrowed by department and keyword. Mode 2 also names the source operator
// (column layout copy), mode 3 leaves out the member whose rights are copied.
#include <QDialog>
#include <QList>
#include <optional>

class LookupEdit;
class LookupPanel;
class MemTable;
class QLabel;
class QLineEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TFrm_AA_TwoQuery;

class TFrm_Clt_StaffSelect1 : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_Clt_StaffSelect1(QWidget *owner = nullptr);

    int SelectMode = 0;
    qint64 ExcludeStaffId = 0;
    QString StaffCondition;
    int Confirmed = 0;
    int SortColumn = 0;
    int SortAscending = 1;

    // The ticked staff ids, top to bottom, and the source operator (mode 2).
    QList<qint64> checkedStaffIds() const;
    qint64 sourceOperatorId() const;
    void setSourceOperatorId(qint64 id);

    void LoadStaff();
    void SpeedButton3Click();               // "查询"
    void SpeedButton2Click();               // "确定"
    void ListView1ColumnClick(int column);

    QTreeWidget *TreeView1 = nullptr;
    QTreeWidget *ListView1 = nullptr;
    QLineEdit *Edit3 = nullptr;
    QLabel *Label1 = nullptr;
    LookupEdit *Box_CZY = nullptr;
    LookupPanel *PL_TwoQuery = nullptr;
    TFrm_AA_TwoQuery *Frm_AA_TwoQuery1 = nullptr;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void loadDepartments();
    // ListView1CustomDrawItem: ticked rows and the focused one in aqua.
    void paintPickedRows();
    bool m_shown = false;
};

// Installs the selector for the column configuration's layout copy.
void InstallStaffSelector();
// The targets of a rights copy (mode 3), nullopt when not confirmed.
std::optional<QList<qint64>> ChooseRightCopyTargets(QWidget *owner, qint64 sourceStaffId);
