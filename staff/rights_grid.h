#pragma once
// StringGrid1 of the staff editor's tab "权限设置": the 72 modules by the six
// operations of a RightsMatrix, "√" in red bold where a right is held. Only
// a left press on an operation cell toggles it; the context menu sets or
// clears all rights, the current row or the current column.
#include "staff/rights_matrix.h"

#include <QTableWidget>

class QMenu;

class RightsGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit RightsGrid(QWidget *parent = nullptr);

    RightsMatrix &matrix() { return m_matrix; }
    const RightsMatrix &matrix() const { return m_matrix; }
    // Shows the matrix's marks again (after a load or a batch command).
    void refresh();

    // The batch commands of the menu, on the current cell.
    void setAllRights(bool marked);
    void setRowRights(bool marked);
    void setColumnRights(bool marked);

    QMenu *PopupMenu1;

Q_SIGNALS:
    void marksChanged();

protected:
    bool viewportEvent(QEvent *event) override;

private:
    void showCell(int module, int operation);
    RightsMatrix m_matrix;
};
