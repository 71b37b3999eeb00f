#pragma once
// DataGrid: the grid every list, editor line table, reminder list and
// statistics window shows its rows in. One widget (an item view) over a
// GridModel over a MemTable; the data stays in the table.
//
// How a window uses it:
//
//   auto *grid = new DataGrid(this);
//   GridOptions o;                        // indicator "序号", check boxes, footer, editing ...
//   o.checkBoxes = true;
//   grid->setOptions(o);
//   grid->setKeyField("pactid");          // rows are identified by this column
//   grid->setTable(&FDM_Master1);         // not owned; the grid follows the table's changes
//
//   // after a layout load (rows of the operator's layout):
//   GridBuildOptions b;                   // three bands, grouping, formats (grid_layout_row.h)
//   grid->setDefinition(buildGridDefinition(rows, b));
//
//   grid->setCellStyleHook([](int row, const QString &field, const QVariant &v) -> std::optional<CellStyle> {...});
//   connect(grid, &DataGrid::rowDoubleClicked, this, [...](int tableRow) {...});
//
// Rows handed out and taken by the grid are table rows (MemTable live row
// indices); display rows (with group rows) stay inside. The focused row
// moves the table's cursor, so Field access reads the focused record.
// Editing writes into the table through MemTable::setValue (row states are
// recorded there); appendRow/insertRow/deleteFocusedRow go through the
// table too. Export: grid_export.h.
#include "grid_geometry.h"
#include "grid_model.h"
#include "grid_types.h"

#include <QAbstractItemView>
#include <functional>
#include <memory>

class GridHeaderArea;
class GridFooterArea;

// What the indicator painter gets for one cell of the indicator column.
struct GridIndicatorCell {
    enum class Kind { Header, Row, Footer };
    Kind kind = Kind::Row;
    QRect rect;                 // the number's part (the check box has its own)
    int number = 0;             // 1-based row number; 0 for footer rows
    bool selected = false;
    bool focused = false;
    bool hasRecords = false;    // the grid holds at least one data row
    GridModel::RowKind rowKind = GridModel::RowKind::Data;
    QPalette palette;
    QFont font;
};

// The grid's own painting of an indicator cell, and the painter windows hand
// to setIndicatorPainter: the header reads "序号", a row its 1-based number
// in display order (group rows numbered too), a footer row nothing; a
// selected row is maroon and bold while the grid holds records. The grid has
// filled the cell; returns true (painted).
bool DrawGridIndicatorCell(QPainter *painter, const GridIndicatorCell &cell);

class DataGrid : public QAbstractItemView {
    Q_OBJECT
public:
    // Returns true when it painted the cell (the grid then draws nothing more).
    using IndicatorPainter = std::function<bool(QPainter *painter, const GridIndicatorCell &cell)>;

    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    GridModel *gridModel() const { return m_model; }
    void setTable(MemTable *table);
    MemTable *table() const { return m_model->table(); }

    // --- layout: columns, bands, summaries and grouping, replaced as a whole
    void setDefinition(const GridDefinition &definition);
    void clearDefinition();
    bool isBanded() const { return m_banded; }
    const std::vector<GridBand> &bands() const { return m_bands; }
    void setBandCaption(int band, const QString &caption);
    int columnCount() const { return m_model->columnCount(); }
    const GridColumn &column(int c) const { return m_model->column(c); }
    int columnOfField(QStringView field) const { return m_model->columnOfField(field); }
    void setColumnWidth(int column, int width);
    void setColumnVisible(int column, bool visible);
    // Visible columns in display order (fixed left, middle, fixed right).
    std::vector<int> visibleColumns() const;

    // --- options and look
    void setOptions(const GridOptions &options);
    const GridOptions &options() const { return m_options; }
    void setStyles(const GridStyles &styles);
    const GridStyles &styles() const { return m_styles; }
    void setNoDataText(const QString &text);
    QString noDataText() const { return m_noDataText; }
    void setCellStyleHook(GridModel::CellStyleHook hook) { m_model->setCellStyleHook(std::move(hook)); }
    void setIndicatorPainter(IndicatorPainter painter);

    // --- sorting and grouping
    void sortByColumn(int column, Qt::SortOrder order);
    void clearSortOrder();
    void setGroupColumns(std::vector<int> columns);
    void expandAll();
    void collapseAll();

    // --- focus and selection (table rows)
    int focusedRow() const;                     // -1 on a group row or an empty grid
    bool focusRow(int tableRow);                // opens its groups, scrolls to it
    void focusFirstRow();                       // grid focus, first row on top, current and selected
    QVariant focusedValue(QStringView field) const;
    void setKeyField(const QString &field) { m_keyField = field; }
    QString keyField() const { return m_keyField; }
    QVariant focusedKey() const { return focusedValue(m_keyField); }
    int rowOfKey(const QVariant &key) const;    // table row, -1
    bool focusKey(const QVariant &key);
    // Rows the user picked: the checked rows when the grid has check boxes,
    // else the selected data rows, else the focused row; in display order.
    std::vector<int> selectedRows() const;
    std::vector<int> checkedRows() const { return m_model->checkedTableRows(); }
    void setRowChecked(int tableRow, bool on) { m_model->setChecked(tableRow, on); }
    void setAllChecked(bool on) { m_model->setAllChecked(on); }

    // --- editing
    bool commitEdit();                          // writes and closes an open cell editor
    void cancelEdit();
    bool editCell(int tableRow, int column);
    bool editFirstColumn();                     // focused row, first editable column
    int appendRow();                            // new table row at the end, focused; -1 without a table
    int insertRow();                            // before the focused row
    bool deleteFocusedRow();
    // Rows added by the keyboard (line grids): in an editable grid, Enter
    // or Tab past the last cell of the last row, and Down on the last row,
    // ask `append` for a new row. It is the window's own road (its rights,
    // the row's presets) and starts the row itself (first cell, editor
    // open); false: no row may be added, the walk stays where it is.
    // Without a handler rows are never added this way.
    using AppendHandler = std::function<bool()>;
    void setAppendHandler(AppendHandler append) { m_appendHandler = std::move(append); }

    // --- geometry (screenshots, tests, popups)
    QRect cellRect(int displayRow, int column) const;   // viewport coordinates
    int displayRowAt(int y) const;
    int headerHeight() const;
    int footerHeight() const;
    int rowHeight(int displayRow) const;
    int topRow() const;
    const GridGeometry &geometry() const { return *m_geo; }

    // --- QAbstractItemView
    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;
    void setModel(QAbstractItemModel *model) override;
    void keyboardSearch(const QString &search) override;

signals:
    void focusedRowChanged(int tableRow);
    void rowDoubleClicked(int tableRow);
    void checkedRowsChanged();
    void cellEdited(int tableRow, const QString &field);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &index) const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles = QList<int>()) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void commitData(QWidget *editor) override;
    bool viewportEvent(QEvent *event) override;
    QSize viewportSizeHint() const override;
    void changeEvent(QEvent *event) override;

private:
    friend class GridHeaderArea;
    friend class GridFooterArea;

    void relayout();                    // columns or options changed
    void invalidateHeights();
    int baseRowHeight() const;
    int computeRowHeight(int displayRow) const;
    bool uniformRowHeights() const;     // no column grows its rows: every row the base height
    int maxTopRow() const;
    void updateScrollBars();
    int hscroll() const;
    int firstVisibleColumn() const;
    bool rowIsSelected(int displayRow) const;
    void toggleCheck(int displayRow, Qt::KeyboardModifiers modifiers);
    void paintRow(QPainter &p, int row, int y, int h, const QRect &clip);
    void paintDataCells(QPainter &p, int row, int y, int h, bool selected, bool focusedRow);
    void paintGroupRow(QPainter &p, int row, int y, int h);
    void paintFooterRow(QPainter &p, int row, int y, int h);
    void paintIndicator(QPainter &p, int row, int y, int h, bool selected, bool focused);
    void paintCell(QPainter &p, const QRect &cell, int row, int column, bool selected, bool focusedRow, bool alternate);
    void paintExpandButton(QPainter &p, const QRect &r, bool expanded) const;
    QRect checkBoxRect(const QRect &cell) const;
    QRect expandButtonRect(int displayRow, int y, int h) const;
    void rememberFocus();
    void restoreFocus();
    // The keyboard walk ended at the last cell (`down`: on the last row)
    // and the window added a row for it.
    bool appendedByWalk(bool down);

    GridModel *m_model = nullptr;
    std::unique_ptr<GridGeometry> m_geo;
    GridHeaderArea *m_header = nullptr;
    GridFooterArea *m_footer = nullptr;
    std::vector<GridBand> m_bands;
    bool m_banded = false;
    GridOptions m_options;
    GridStyles m_styles;
    QString m_noDataText;
    QString m_keyField;
    IndicatorPainter m_indicatorPainter;
    AppendHandler m_appendHandler;
    mutable std::vector<quint16> m_heights;
    int m_lastFocusedRow = -2;
    int m_checkAnchor = -1;             // table row of the last check toggle (shift ranges)
    // focus kept over a model reset
    int m_savedTableRow = -1;
    int m_savedColumn = -1;
    QVariant m_savedKey;
    std::vector<int> m_savedSelection;
    bool m_restoring = false;
};
