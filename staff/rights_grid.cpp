/*
 * Shows a matrix of rights as a table, one row for each module and one column for each operation,
 * with a tick where the right is given. m_matrix holds the truth and the cells only mirror it, so
 * a change goes to the matrix first, then to the cells, and then marksChanged is sent. A left
 * press flips one right, while the context menu sets or clears all, a row or a column. Modules
 * count from 1 and rows from 0, and operations start after the fixed columns.
 */
#include "staff/rights_grid.h"

#include "core/data_colours.h"
#include "core/rights.h"

#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>

namespace {
// The row number and the module name. Cell columns are converted to operations by taking this off
// and adding FirstOperation, so column 2 is the first operation and column 4 the third.
constexpr int kFixedColumns = 2;
const QString kMark = QStringLiteral("√");
}

RightsGrid::RightsGrid(QWidget *parent) : QTableWidget(RightsMatrix::ModuleCount, kFixedColumns + RightsMatrix::OperationCount, parent)
{
    setObjectName(QStringLiteral("StringGrid1"));
    QStringList headers {QStringLiteral("序"), QStringLiteral("模块名称")};
    headers += RightsMatrix::operationNames();
    setHorizontalHeaderLabels(headers);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(20);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setColumnWidth(0, 30);
    setColumnWidth(1, 180);
    // the six operations share the room left of the module names
    for (int c = kFixedColumns; c < columnCount(); ++c)
        horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
    // a selected cell keeps the window colour and its red mark
    QPalette p = palette();
    p.setColor(QPalette::Highlight, p.color(QPalette::Base));
    p.setColor(QPalette::HighlightedText, QColor(DataColour::RightTicked));
    setPalette(p);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setToolTip(QStringLiteral("单击右键批量处理"));

    const QStringList &modules = RightModuleNames();
    QFont bold = font();
    bold.setBold(true);
    for (int r = 0; r < RightsMatrix::ModuleCount; ++r) {
        auto *no = new QTableWidgetItem(QString::number(r + 1));
        no->setTextAlignment(Qt::AlignCenter);
        no->setFlags(Qt::ItemIsEnabled);
        setItem(r, 0, no);
        // A module without a name in the list still gets its row, with a blank name, so the rows
        // stay in step with the matrix.
        auto *name = new QTableWidgetItem(r < modules.size() ? modules.at(r) : QString());
        // Enabled but not selectable: the cell is never highlighted, yet a click on it can still
        // make its row the current one for the row actions of the menu.
        name->setFlags(Qt::ItemIsEnabled);
        name->setBackground(palette().button());
        setItem(r, 1, name);
        for (int c = kFixedColumns; c < columnCount(); ++c) {
            auto *cell = new QTableWidgetItem;
            cell->setTextAlignment(Qt::AlignCenter);
            cell->setForeground(QColor(DataColour::RightTicked));
            cell->setFont(bold);
            cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            setItem(r, c, cell);
        }
    }

    PopupMenu1 = new QMenu(this);
    connect(PopupMenu1->addAction(QStringLiteral("添加所有权限")), &QAction::triggered, this, [this] { setAllRights(true); });
    connect(PopupMenu1->addAction(QStringLiteral("清除所有权限")), &QAction::triggered, this, [this] { setAllRights(false); });
    PopupMenu1->addSeparator();
    connect(PopupMenu1->addAction(QStringLiteral("添加本行所有权限")), &QAction::triggered, this, [this] { setRowRights(true); });
    connect(PopupMenu1->addAction(QStringLiteral("清除本行所有权限")), &QAction::triggered, this, [this] { setRowRights(false); });
    PopupMenu1->addSeparator();
    connect(PopupMenu1->addAction(QStringLiteral("添加本列所有权限")), &QAction::triggered, this, [this] { setColumnRights(true); });
    connect(PopupMenu1->addAction(QStringLiteral("清除本列所有权限")), &QAction::triggered, this, [this] { setColumnRights(false); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(viewport()->mapToGlobal(pos)); });
}

// Redraws one cell from the matrix. Module 1 is row 0, and FirstOperation falls on the first
// column after the fixed ones.
void RightsGrid::showCell(int module, int operation)
{
    if (QTableWidgetItem *cell = item(module - 1, kFixedColumns + operation - RightsMatrix::FirstOperation))
        cell->setText(m_matrix.isMarked(module, operation) ? kMark : QString());
}

// Rewrites the text of all operation cells from the matrix. It is needed after a bulk change, as
// the matrix does not update the cells itself.
void RightsGrid::refresh()
{
    for (int m = 1; m <= RightsMatrix::ModuleCount; ++m)
        for (int op = RightsMatrix::FirstOperation; op <= RightsMatrix::LastOperation; ++op)
            showCell(m, op);
}

// Mouse events of a table arrive at its viewport, so the press is caught here. It is always passed
// on to the base class afterwards, which makes the pressed cell current; the row and column
// actions of the menu depend on that.
bool RightsGrid::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        // Only a left press on an operation cell changes a right; the right
        // button only opens the menu.
        auto *press = static_cast<QMouseEvent *>(event);
        const QModelIndex at = indexAt(press->position().toPoint());
        // The validity test comes first, because a press below or beside the cells gives an
        // invalid index with row and column -1.
        if (at.isValid() && RightPressToggles(press->button(), at.row() + 1, at.column())) {
            const int module = at.row() + 1;
            const int operation = at.column() - kFixedColumns + RightsMatrix::FirstOperation;
            m_matrix.toggle(module, operation);
            showCell(module, operation);
            emit marksChanged();
        }
    }
    return QTableWidget::viewportEvent(event);
}

void RightsGrid::setAllRights(bool marked)
{
    m_matrix.setAll(marked);
    refresh();
    emit marksChanged();
}

void RightsGrid::setRowRights(bool marked)
{
    // Without a current cell the row is -1, which would become module 0, one below the first.
    if (currentRow() < 0)
        return;
    m_matrix.setRow(currentRow() + 1, marked);
    refresh();
    emit marksChanged();
}

void RightsGrid::setColumnRights(bool marked)
{
    // Covers both a missing current cell, where the column is -1, and the number and name columns,
    // which stand for no operation.
    if (currentColumn() < kFixedColumns)
        return;
    m_matrix.setColumn(currentColumn() - kFixedColumns + RightsMatrix::FirstOperation, marked);
    refresh();
    emit marksChanged();
}
