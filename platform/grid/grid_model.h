#pragma once
// The model of a DataGrid: a flat list of display rows over a MemTable,
// without a copy of the data. Sorting and grouping happen here (no proxy
// models): data rows are kept as an order of table rows; a grouped grid adds
// group rows (expandable) and group footer rows. Summaries are computed once
// per change and only read by data().
//
// Rows: kind Data (a table row), Group or GroupFooter. Columns: the grid
// columns, hidden ones included (the view skips them).
#include "grid_summary.h"
#include "grid_types.h"
#include "platform/data/memtable.h"

#include <QAbstractTableModel>
#include <functional>
#include <optional>
#include <vector>

struct ColumnRanks;

class GridModel : public QAbstractTableModel, private MemTableObserver {
    Q_OBJECT
public:
    enum Role {
        RowKindRole = Qt::UserRole + 1,  // int(RowKind)
        TableRowRole,                    // table row of a data row, -1 otherwise
        GroupLevelRole,                  // nesting level of a group or footer row
        ExpandedRole,                    // group rows
        FieldRole,                       // the column's field
        RowStateRole,                    // int(RowState) of a data row
    };
    enum class RowKind : quint8 { Data, Group, GroupFooter };

    struct SortKey {
        int column = -1;
        Qt::SortOrder order = Qt::AscendingOrder;
    };
    struct GroupInfo {
        int level = 0;
        int parent = -1;
        int begin = 0;          // positions in orderedTableRows()
        int end = 0;
        int subtreeEnd = 0;     // first group index after this group's subtree
        bool expanded = true;
    };

    using CellStyleHook = std::function<std::optional<CellStyle>(int tableRow, const QString &field, const QVariant &value)>;

    explicit GridModel(QObject *parent = nullptr);
    ~GridModel() override;

    // --- table (not owned; the model follows its changes)
    void setTable(MemTable *table);
    MemTable *table() const { return m_table; }

    // --- columns, summaries, grouping: replaced as a whole
    void setColumns(std::vector<GridColumn> columns);
    const std::vector<GridColumn> &columns() const { return m_cols; }
    const GridColumn &column(int c) const { return m_cols[size_t(c)]; }
    int columnOfField(QStringView field) const;     // first grid column bound to it, -1
    int tableColumnOf(int gridColumn) const;        // -1 when the table lacks the field
    void setColumnWidth(int column, int width);
    void setSummaries(std::vector<GridSummaryItem> footer, std::vector<GridSummaryItem> group);
    const std::vector<GridSummaryItem> &footerSummaries() const { return m_footerItems; }
    const std::vector<GridSummaryItem> &groupSummaries() const { return m_groupItems; }

    // --- sorting (group columns always sort first)
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    void setSortKeys(std::vector<SortKey> keys);
    const std::vector<SortKey> &sortKeys() const { return m_sort; }
    std::optional<Qt::SortOrder> sortOrderOf(int column) const;
    void clearSort();

    // --- grouping
    void setGroupColumns(std::vector<int> columns);
    const std::vector<int> &groupColumns() const { return m_groupCols; }
    bool isGrouped() const { return !m_groupCols.empty(); }
    void setGroupFooterMode(GroupFooterMode mode);
    void setGroupsExpandedByDefault(bool on) { m_expandDefault = on; }
    void setExpanded(int row, bool expanded);       // a group row
    bool isExpanded(int row) const;
    void expandAll();
    void collapseAll();
    // Expands the groups around a table row so that it has a display row.
    void revealTableRow(int tableRow);

    // --- rows
    RowKind rowKind(int row) const { return RowKind(displayAt(row).kind); }
    int tableRow(int row) const;                    // -1 for group and footer rows
    int rowOfTableRow(int tableRow) const;          // -1 when hidden in a collapsed group or absent
    int groupOfRow(int row) const;                  // group index of a group or footer row, else -1
    int groupLevel(int row) const { return displayAt(row).level; }
    int rowNumber(int row) const { return displayAt(row).number; }   // 0 for group and footer rows
    QString groupText(int row) const;
    int dataRowCount() const { return orderCount(); }
    int groupDepth() const { return int(m_groupCols.size()); }

    // Data rows in display order, every group taken as expanded.
    const std::vector<int> &orderedTableRows() const;
    const std::vector<GroupInfo> &groups() const { return m_groups; }
    // The group value shown for a group (its first row's value).
    QString groupValueText(int group) const;
    QString groupCaption(int group) const;

    // --- cells
    QString displayText(int row, int column) const;
    QVariant cellValue(int row, int column) const;      // raw table value of a data cell
    std::optional<CellStyle> cellStyle(int row, int column) const;
    void setCellStyleHook(CellStyleHook hook);
    // Text of a table value as the colour rules compare it ("0" for a zero amount).
    static QString valueText(const QVariant &v);
    // The text a data cell shows for a value of the column.
    QString formatValue(int column, const QVariant &v) const;

    // --- summaries (computed once per change)
    QString footerText(int column) const;               // all footer items under the column, joined
    bool isFooterReady(int column) const;               // footerText would not sum anything
    const SummaryCell &footerCell(int item) const;      // computed when first asked for
    const SummaryCell &groupCell(int group, int item) const;   // its value; the text comes with groupSummaryText
    QString groupSummaryText(int row, int column) const; // group row (group position) or footer row
    const SummaryComputer &footerComputer() const { return m_footerComp; }
    const SummaryComputer &groupComputer() const { return m_groupComp; }

    // --- check boxes (by table row)
    bool isChecked(int tableRow) const;
    void setChecked(int tableRow, bool on);
    void setAllChecked(bool on);
    int checkedCount() const { return m_checkedCount; }
    Qt::CheckState allCheckedState() const;
    std::vector<int> checkedTableRows() const;          // in display order

    // --- editing
    void setEditable(bool on) { m_editable = on; }
    bool isEditable() const { return m_editable; }

    // --- QAbstractItemModel
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void summariesChanged();
    void checksChanged();
    void groupingChanged();

private:
    struct DisplayRow {
        int ref = 0;            // table row (Data) or group index
        int number = 0;
        quint8 kind = 0;
        quint8 level = 0;
    };

    // Without groups the display rows are the order itself: nothing is stored
    // per row (a million-row table shows at once).
    int displayCount() const { return m_groups.empty() ? orderCount() : int(m_display.size()); }
    DisplayRow displayAt(int row) const
    {
        return m_groups.empty() ? DisplayRow{orderAt(row), row + 1, quint8(RowKind::Data), 0} : m_display[size_t(row)];
    }
    // Unsorted and ungrouped, the order is the table's own: nothing is stored
    // for it (a million-row table is set without filling two vectors).
    int orderCount() const { return m_identityOrder ? m_identityRows : int(m_order.size()); }
    int orderAt(int pos) const { return m_identityOrder ? pos : m_order[size_t(pos)]; }
    int positionOf(int tableRow) const { return m_identityOrder ? tableRow : m_posOfRow[size_t(tableRow)]; }
    void makeOrderExplicit();       // the identity order written out, for edits that break it
    void fillIdentityOrder() const; // m_order := 0 .. m_identityRows - 1
    int displayOfTableRow(int tableRow) const;      // -1 when hidden or absent

    // MemTableObserver
    void tableAboutToReset() override;
    void tableReset() override;
    void rowsAboutToBeInserted(int first, int last) override;
    void rowsInserted(int first, int last) override;
    void rowsAboutToBeRemoved(int first, int last) override;
    void rowsRemoved(int first, int last) override;
    void cellChanged(int row, int col) override;
    void tableDestroyed() override;

    void resolveColumns();
    void rebuildComputers();
    void rebuildOrder();            // order, groups, summaries, display
    void rebuildGroups(const std::vector<const ColumnRanks *> &groupRanks);
    void rebuildDisplay();
    void rebuildPositions();        // m_posOfRow from m_order (nothing for the identity)
    void computeSummaries();
    void computeFooter();
    const ColumnRanks &ranksOf(int tableColumn);
    void dropRankCache() { m_rankCache.clear(); }
    void relayout();                // sort/group changed: layoutChanged with persistent indexes kept
    bool hasFooterGroupItems() const;
    bool footerVisibleFor(const GroupInfo &g) const;
    int displayRowOfGroup(int group) const;
    QVariant imageComboDecoration(int column, const QVariant &v) const;
    const ImageComboItem *imageItemFor(int column, const QVariant &v) const;

    MemTable *m_table = nullptr;
    std::vector<GridColumn> m_cols;
    std::vector<int> m_tableCol;
    std::vector<NumberPicture> m_pictures;
    std::vector<GridSummaryItem> m_footerItems;
    std::vector<GridSummaryItem> m_groupItems;
    SummaryComputer m_footerComp;
    SummaryComputer m_groupComp;
    // Footer items are summed when first read (a million rows cost a frame
    // or two per item): loading or sorting a table only marks them stale.
    mutable std::vector<SummaryCell> m_footerValues;
    mutable std::vector<quint8> m_footerReady;
    std::vector<SummaryCell> m_groupValues;     // group * items + item

    std::vector<SortKey> m_sort;
    std::vector<int> m_groupCols;
    GroupFooterMode m_footerMode = GroupFooterMode::WhenExpanded;
    bool m_expandDefault = true;

    bool m_identityOrder = true;        // m_order and m_posOfRow unused: position == table row
    int m_identityRows = 0;
    mutable std::vector<int> m_order;   // table rows in display order (identity: filled when asked for)
    std::vector<int> m_posOfRow;        // table row -> position in m_order
    std::vector<int> m_leafGroupOfPos;  // position -> innermost group, empty when not grouped
    std::vector<GroupInfo> m_groups;
    std::vector<DisplayRow> m_display;  // grouped only
    std::vector<int> m_displayOfRow;    // grouped only: table row -> display row or -1

    // Per table row, allocated at the first check: until then no row is checked.
    std::vector<quint8> m_checked;
    int m_checkRows = 0;                // table rows the checks stand for
    int m_checkedCount = 0;
    void resetChecks(int rows);

    std::vector<std::pair<int, std::shared_ptr<ColumnRanks>>> m_rankCache;
    CellStyleHook m_styleHook;
    bool m_editable = false;
    bool m_pendingReset = false;
    bool m_inReset = false;
};
