#pragma once
// TFrm_Clt_StaffSelect1 "选择员工": staff members ticked in a check list,
// narrowed by department and keyword. Mode 2 also names the source operator
// (column layout copy), mode 3 leaves out the member whose rights are copied.
#include "forms/form_window.h"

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

class TFrm_Clt_StaffSelect1 : public forms::FormWindow {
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

    QTreeWidget *ListView1() const { return m_ListView1; }
    LookupEdit *Box_CZY() const { return m_Box_CZY; }
    TFrm_AA_TwoQuery *Frm_AA_TwoQuery1() const { return m_Frm_AA_TwoQuery1; }

protected:
    void FormShow() override;

private:
    void loadDepartments();
    // ListView1CustomDrawItem: ticked rows and the focused one in aqua.
    void paintPickedRows();

    QTreeWidget *m_TreeView1 = nullptr;
    QTreeWidget *m_ListView1 = nullptr;
    QLineEdit *m_Edit3 = nullptr;
    QLabel *m_Label1 = nullptr;
    LookupEdit *m_Box_CZY = nullptr;
    LookupPanel *m_PL_TwoQuery = nullptr;
    TFrm_AA_TwoQuery *m_Frm_AA_TwoQuery1 = nullptr;
};

// Installs the selector for the column configuration's layout copy.
void InstallStaffSelector();
// The targets of a rights copy (mode 3), nullopt when not confirmed.
std::optional<QList<qint64>> ChooseRightCopyTargets(QWidget *owner, qint64 sourceStaffId);
