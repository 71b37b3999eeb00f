/*
 * A table view on top of QAbstractItemView that does its own layout, scrolling and painting.
 * Options, definition and styles end in relayout(), which rebuilds m_geo, drops the cached row
 * heights and resizes the header, the footer and the scroll bars; painting, hit tests and
 * cellRect() then read from those. Two row numberings run side by side: display rows, which
 * include group and footer rows, and table rows, with m_model translating between them. A model
 * reset passes through rememberFocus() and restoreFocus(), so the focus is kept by table row or
 * key and not by display row.
 */
#include "data_grid.h"

#include "grid_delegate.h"
#include "grid_geometry.h"
#include "grid_header.h"
#include "grid_text.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QToolTip>
#include <QVarLengthArray>

namespace {

// Width in pixels of one group level. The geometry's indent, the expand buttons and the shaded
// strips are worked out from it, so they stay aligned.
constexpr int kIndentPerLevel = 18;
constexpr int kCheckBoxArea = 20;

// Tells which editors show free text that autoRowHeight may wrap. uniformRowHeights(),
// computeRowHeight() and paintCell() use the same test, so a row is measured the way it is
// painted.
bool isTextEditor(GridEditorKind k)
{
    return k == GridEditorKind::Text || k == GridEditorKind::Memo || k == GridEditorKind::Popup
        || k == GridEditorKind::Combo;
}

// paintEvent() fills the view with this colour and paintCell() skips cells that have it. Both have
// to ask here, or cells would be left in a wrong colour.
QColor viewBackground(const GridStyles &styles, const QPalette &palette)
{
    return styles.background.background.isValid() ? styles.background.background : palette.color(QPalette::Base);
}

// Blends channel by channel: t = 0 gives a and t = 1 gives b. With t = 0.18 a channel at 255 moves
// to about 209 when b has 0 there.
QColor mix(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(float(a.redF() * (1 - t) + b.redF() * t), float(a.greenF() * (1 - t) + b.greenF() * t),
                            float(a.blueF() * (1 - t) + b.blueF() * t));
}

} // namespace

// The header, footer and model are created before the signals and setOptions(), since relayout()
// uses them. setOptions() comes last and does the first layout.
DataGrid::DataGrid(QWidget *parent) : QAbstractItemView(parent), m_geo(std::make_unique<GridGeometry>())
{
    m_header = new GridHeaderArea(this);
    m_footer = new GridFooterArea(this);
    m_model = new GridModel(this);
    QAbstractItemView::setModel(m_model);
    setItemDelegate(new GridDelegate(this));
    setSelectionBehavior(SelectRows);
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Qt no longer clears the viewport before a paint, so paintEvent() has to fill the whole area
    // it is given.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);

    // A reset clears the current index and the selection in the base class; this pair saves them
    // before it and puts them back after.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, &DataGrid::rememberFocus);
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::restoreFocus);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this]() {
        invalidateHeights();
        updateGeometries();
        viewport()->update();
        m_header->update();
    });
    connect(m_model, &GridModel::summariesChanged, this, [this]() {
        m_footer->update();
        viewport()->update();
    });
    connect(m_model, &GridModel::checksChanged, this, [this]() {
        viewport()->update();
        m_header->update();
        emit checkedRowsChanged();
    });
    // The indent depends on the group depth, so a grouping change needs a new geometry and not
    // just a repaint.
    connect(m_model, &GridModel::groupingChanged, this, [this]() { relayout(); });
    connect(m_model, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation o, int, int) {
        if (o == Qt::Vertical)
            viewport()->update(QRect(0, 0, m_geo->indicatorWidth, viewport()->height()));
    });
    setOptions(GridOptions());
}

DataGrid::~DataGrid() = default;

void DataGrid::setModel(QAbstractItemModel *model)
{
    // the grid shows its own model only
    if (model == m_model)
        QAbstractItemView::setModel(model);
}

void DataGrid::setTable(MemTable *table)
{
    // -2 matches neither a table row nor -1 for none, so the next focus report goes out even if
    // the new table's row has the same number as the old one.
    m_lastFocusedRow = -2;
    m_model->setTable(table);
    relayout();
}

// ------------------------------------------------------------------ definition and options

void DataGrid::setDefinition(const GridDefinition &def)
{
    // The open editor belongs to a cell of the old columns, so it is committed first. The bands
    // are stored before the model changes, because a reset in there already leads to relayout() by
    // way of restoreFocus().
    commitEdit();
    m_banded = def.banded;
    m_bands = def.bands;
    m_model->setColumns(def.columns);
    m_model->setSummaries(def.footerSummaries, def.groupSummaries);
    m_model->setGroupColumns(def.groupColumns);
    relayout();
}

void DataGrid::clearDefinition()
{
    setDefinition(GridDefinition());
}

void DataGrid::setBandCaption(int band, const QString &caption)
{
    if (band < 0 || band >= int(m_bands.size()))
        return;
    m_bands[size_t(band)].caption = caption;
    m_header->update();
}

void DataGrid::setColumnWidth(int column, int width)
{
    m_model->setColumnWidth(column, width);
    relayout();
}

void DataGrid::setColumnVisible(int column, bool visible)
{
    if (column < 0 || column >= m_model->columnCount())
        return;
    // Works on a copy and hands the full list back. Column numbers stay the same, as just the
    // visible flag changes, so the saved sort keys, groups and summaries still point at the right
    // columns.
    auto cols = m_model->columns();
    if (cols[size_t(column)].visible == visible)
        return;
    // columns are replaced as a whole; keep sorting and grouping across it
    const auto sort = m_model->sortKeys();
    const auto groups = m_model->groupColumns();
    const auto footer = m_model->footerSummaries();
    const auto group = m_model->groupSummaries();
    cols[size_t(column)].visible = visible;
    m_model->setColumns(std::move(cols));
    m_model->setSummaries(footer, group);
    m_model->setGroupColumns(groups);
    m_model->setSortKeys(sort);
    relayout();
}

// Lists model columns in the order of the geometry. Slots with a negative column stand for empty
// bands and are left out.
std::vector<int> DataGrid::visibleColumns() const
{
    std::vector<int> out;
    for (const GridGeometry::Col &c : m_geo->cols)
        if (c.column >= 0)
            out.push_back(c.column);
    return out;
}

void DataGrid::setOptions(const GridOptions &o)
{
    m_options = o;
    m_model->setEditable(o.editable);
    m_model->setGroupFooterMode(o.groupFooters);
    m_model->setGroupsExpandedByDefault(o.groupsExpandedByDefault);
    // With check boxes the ticks are the selection (see selectedRows()), so the view itself keeps
    // just one row.
    setSelectionMode(o.checkBoxes || !o.multiSelect ? SingleSelection : ExtendedSelection);
    setEditTriggers(o.editable ? (DoubleClicked | EditKeyPressed | AnyKeyPressed | SelectedClicked) : NoEditTriggers);
    setTabKeyNavigation(o.editable || o.enterMovesToNextCell);
    relayout();
}

void DataGrid::setStyles(const GridStyles &styles)
{
    m_styles = styles;
    relayout();
}

void DataGrid::setNoDataText(const QString &text)
{
    m_noDataText = text;
    viewport()->update();
}

void DataGrid::setIndicatorPainter(IndicatorPainter painter)
{
    m_indicatorPainter = std::move(painter);
    viewport()->update();
    m_header->update();
}

// Common last step of the setters that affect the layout. The geometry comes first, since row
// heights depend on column widths and the scroll ranges on both.
void DataGrid::relayout()
{
    const int cbw = m_options.checkBoxes ? kCheckBoxArea : 0;
    // The check box area is counted inside the indicator width: 40 pixels with check boxes give
    // 60, and without an indicator the 20 for the boxes remain.
    const int indW = m_options.indicator ? std::max(0, m_options.indicatorWidth) + cbw : cbw;
    const int indent = m_model->isGrouped() ? m_model->groupDepth() * kIndentPerLevel : 0;
    m_geo->build(m_model->columns(), m_bands, m_banded, m_options.showBandHeaders, indW, cbw, indent,
                 std::max(0, m_styles.fixedSeparatorWidth));
    invalidateHeights();
    updateGeometries();
    viewport()->update();
    m_header->update();
    m_footer->update();
}

// ------------------------------------------------------------------ sorting and grouping

void DataGrid::sortByColumn(int column, Qt::SortOrder order)
{
    commitEdit();
    m_model->sort(column, order);
    m_header->update();
}

void DataGrid::clearSortOrder()
{
    m_model->clearSort();
    m_header->update();
}

void DataGrid::setGroupColumns(std::vector<int> columns)
{
    commitEdit();
    m_model->setGroupColumns(std::move(columns));
}

void DataGrid::expandAll()
{
    m_model->expandAll();
}

void DataGrid::collapseAll()
{
    m_model->collapseAll();
}

// ------------------------------------------------------------------ rows and heights

int DataGrid::baseRowHeight() const
{
    // Height of a row that does not grow, and of group and footer rows: font height plus 8, at
    // least 20. A 15-pixel font gives 23.
    return std::max(20, fontMetrics().height() + 8);
}

void DataGrid::invalidateHeights()
{
    // The swap gives the memory back, which clear() would not do. Otherwise 0 marks a row as not
    // measured yet; rowHeight() fills it in on first use.
    if (uniformRowHeights())
        std::vector<quint16>().swap(m_heights);
    else
        m_heights.assign(size_t(m_model->rowCount()), 0);
}

bool DataGrid::uniformRowHeights() const
{
    // the model's columns, not the geometry's: this runs while the model's
    // columns are replaced and before the geometry follows them
    for (const GridColumn &c : m_model->columns())
        if (c.wrap || (m_options.autoRowHeight && isTextEditor(c.editor)))
            return false;
    return true;
}

// Takes the tallest cell among the columns that may wrap, starting from the base height. Other
// columns do not count, and rows that hold no data keep the base height.
int DataGrid::computeRowHeight(int row) const
{
    const int base = baseRowHeight();
    if (m_model->rowKind(row) != GridModel::RowKind::Data)
        return base;
    int h = base;
    const QFontMetrics fm = fontMetrics();
    for (const GridGeometry::Col &slot : m_geo->cols) {
        if (slot.column < 0)
            continue;
        const GridColumn &c = m_model->column(slot.column);
        if (!(c.wrap || (m_options.autoRowHeight && isTextEditor(c.editor))))
            continue;
        const QString text = m_model->displayText(row, slot.column);
        if (text.isEmpty())
            continue;
        const int avail = std::max(10, slot.width - 8);
        if (!text.contains(QLatin1Char('\n')) && fm.horizontalAdvance(text) <= avail)
            continue;
        const QRect br = fm.boundingRect(QRect(0, 0, avail, 100000), Qt::TextWordWrap, text);
        // The text is limited to maxAutoLines lines, with 8 pixels added for the margins: 5 lines
        // of 16 pixels cap a text 120 high at 80, so the row becomes 88.
        const int cap = std::max(1, m_options.maxAutoLines) * fm.lineSpacing();
        h = std::max(h, std::min(br.height(), cap) + 8);
    }
    // displayRowAt() also uses 4000 as its allowance for a tall row, and the value fits the 16
    // bits of the cache.
    return std::min(h, 4000);
}

// Measures on demand and remembers the result, so long tables cost just the rows that are looked
// at. Rows outside the model have height 0.
int DataGrid::rowHeight(int row) const
{
    if (row < 0 || row >= m_model->rowCount())
        return 0;
    // nothing stored per row when no column grows its rows
    if (uniformRowHeights())
        return baseRowHeight();
    // The cache is out of step after a change in the row count, for instance when
    // rowsAboutToBeRemoved() has emptied it; it starts again unmeasured.
    if (m_heights.size() != size_t(m_model->rowCount()))
        m_heights.assign(size_t(m_model->rowCount()), 0);
    quint16 &h = m_heights[size_t(row)];
    if (h == 0)
        h = quint16(computeRowHeight(row));
    return h;
}

int DataGrid::topRow() const
{
    // The scroll bar counts display rows, not pixels, so its value is the first row shown.
    return verticalScrollBar()->value();
}

// Adds heights from the last row upwards until the viewport is full, which measures about one
// screen of rows. With 100 rows of 23 pixels and a height of 230, row 89 no longer fits and the
// result is 90. A last row taller than the view is its own top row.
int DataGrid::maxTopRow() const
{
    const int n = m_model->rowCount();
    const int vh = viewport()->height();
    int used = 0;
    for (int r = n - 1; r >= 0; --r) {
        used += rowHeight(r);
        if (used > vh)
            return std::min(n - 1, r + 1);
    }
    return 0;
}

// Walks down from the top row, adding heights, since rows can differ. Gives -1 above the viewport
// and below the last row.
int DataGrid::displayRowAt(int y) const
{
    const int n = m_model->rowCount();
    if (y < 0)
        return -1;
    int top = 0;
    for (int r = topRow(); r < n; ++r) {
        const int h = rowHeight(r);
        if (y < top + h)
            return r;
        top += h;
        if (top > viewport()->height() + 4000)
            break;
    }
    return -1;
}

int DataGrid::hscroll() const
{
    return horizontalScrollBar()->value();
}

int DataGrid::headerHeight() const
{
    return (m_geo->bandLevels + 1) * m_header->lineHeight();
}

int DataGrid::footerHeight() const
{
    return m_options.footer ? baseRowHeight() + 4 : 0;
}

// Falls back to column 0 when no column is shown, so that a row can still be made current; -1
// means the model has no columns.
int DataGrid::firstVisibleColumn() const
{
    for (const GridGeometry::Col &c : m_geo->cols)
        if (c.column >= 0)
            return c.column;
    return m_model->columnCount() > 0 ? 0 : -1;
}

// Finds the top by adding heights from the top row, downwards or, with a negative y, upwards.
// Beyond about two screens the rest is estimated with the base height, so a far-off row does not
// cause thousands of measurements.
QRect DataGrid::cellRect(int row, int column) const
{
    const int slot = m_geo->indexOfColumn(column);
    if (row < 0 || row >= m_model->rowCount() || slot < 0)
        return QRect();
    const int top = topRow();
    int y = 0;
    if (row >= top) {
        const int limit = viewport()->height() * 2 + 100;
        for (int r = top; r < row; ++r) {
            y += rowHeight(r);
            if (y > limit) {
                // Rows r + 1 to row - 1 are still to be added: stopping at 50 on the way to 60
                // leaves nine.
                y += (row - r - 1) * baseRowHeight();
                break;
            }
        }
    } else {
        int r = top - 1;
        for (; r >= row && -y < viewport()->height() * 2 + 100; --r)
            y -= rowHeight(r);
        // Here r itself has not been counted yet, so r down to row makes r - row + 1 rows.
        if (r >= row)
            y -= (r - row + 1) * baseRowHeight();
    }
    const GridGeometry::Col &c = m_geo->cols[size_t(slot)];
    return QRect(m_geo->toViewport(c.region, c.x, hscroll()), y, c.width, rowHeight(row));
}

// With check boxes a row looks selected when it is ticked, whatever the selection model holds. A
// row without a table row, such as a group row, does not count as ticked.
bool DataGrid::rowIsSelected(int row) const
{
    if (m_options.checkBoxes) {
        const int tr = m_model->tableRow(row);
        return tr >= 0 && m_model->isChecked(tr);
    }
    return selectionModel() && selectionModel()->isRowSelected(row, QModelIndex());
}

// ------------------------------------------------------------------ scrolling

void DataGrid::updateScrollBars()
{
    const int n = m_model->rowCount();
    const int maxTop = maxTopRow();
    verticalScrollBar()->setRange(0, maxTop);
    verticalScrollBar()->setSingleStep(1);
    const int page = std::max(1, viewport()->height() / std::max(1, baseRowHeight()));
    verticalScrollBar()->setPageStep(std::min(page, std::max(1, n)));
    // place() has to run before maxHScroll() and middleViewWidth are read, because both depend on
    // the viewport width it is given.
    m_geo->place(viewport()->width());
    horizontalScrollBar()->setRange(0, m_geo->maxHScroll());
    horizontalScrollBar()->setPageStep(std::max(1, m_geo->middleViewWidth));
    horizontalScrollBar()->setSingleStep(20);
}

void DataGrid::updateGeometries()
{
    if (!m_header || !m_footer)
        return;
    const int hh = headerHeight();
    const int fh = footerHeight();
    setViewportMargins(0, hh, 0, fh);
    // Read after the margins are set, as they move the viewport. The header goes directly above it
    // and the footer directly below.
    const QRect vg = viewport()->geometry();
    m_header->setGeometry(vg.left(), vg.top() - hh, vg.width(), hh);
    m_footer->setGeometry(vg.left(), vg.bottom() + 1, vg.width(), fh);
    m_footer->setVisible(fh > 0);
    updateScrollBars();
    QAbstractItemView::updateGeometries();
}

void DataGrid::scrollContentsBy(int dx, int dy)
{
    Q_UNUSED(dx);
    Q_UNUSED(dy);
    // Repaints everything instead of shifting pixels: the fixed columns stay in place while the
    // middle ones move, and one vertical step is a row of varying height. Open editors are moved
    // along at the end.
    viewport()->update();
    m_header->update();
    m_footer->update();
    updateEditorGeometries();
}

void DataGrid::resizeEvent(QResizeEvent *event)
{
    QAbstractItemView::resizeEvent(event);
    updateGeometries();
}

QSize DataGrid::viewportSizeHint() const
{
    int w = m_geo->dataStart() + m_geo->regionWidth[0] + m_geo->regionWidth[1] + m_geo->regionWidth[2] + 8;
    return QSize(w, baseRowHeight() * std::min(20, std::max(3, m_model->rowCount())));
}

void DataGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    const int row = index.row();
    const int top = topRow();
    const int vh = viewport()->height();
    // Gives the top row that puts the target at the bottom edge, fully visible. A target taller
    // than the view becomes the top row itself.
    auto topForBottom = [&]() {
        int used = 0, r = row;
        for (; r >= 0; --r) {
            used += rowHeight(r);
            if (used > vh)
                return std::min(row, r + 1);
        }
        return 0;
    };
    int newTop = top;
    switch (hint) {
    case PositionAtTop:
        newTop = row;
        break;
    case PositionAtBottom:
        newTop = topForBottom();
        break;
    case PositionAtCenter: {
        // Starts with half of the target row and adds rows above while they fit in the upper half
        // of the view.
        int used = rowHeight(row) / 2, r = row;
        while (r > 0 && used + rowHeight(r - 1) <= vh / 2)
            used += rowHeight(--r);
        newTop = r;
        break;
    }
    case EnsureVisible:
        if (row < top) {
            newTop = row;
        } else {
            // A row that is only partly visible counts as hidden; one that fits already leaves the
            // scroll position alone.
            int used = 0;
            bool visible = false;
            for (int r = top; r <= row; ++r) {
                used += rowHeight(r);
                if (used > vh)
                    break;
                if (r == row)
                    visible = true;
            }
            if (!visible)
                newTop = topForBottom();
        }
        break;
    }
    verticalScrollBar()->setValue(newTop);

    const int slot = m_geo->indexOfColumn(index.column());
    if (slot >= 0 && m_model->rowKind(row) == GridModel::RowKind::Data) {
        const GridGeometry::Col &c = m_geo->cols[size_t(slot)];
        // Just the middle region scrolls. A column at 300 with width 100 in a view of 250 scrolls
        // to 150; one wider than the view is aligned by its left edge.
        if (c.region == GridRegion::Middle) {
            int hs = hscroll();
            if (c.x < hs)
                hs = c.x;
            else if (c.x + c.width > hs + m_geo->middleViewWidth)
                hs = std::min(c.x, c.x + c.width - m_geo->middleViewWidth);
            horizontalScrollBar()->setValue(hs);
        }
    }
    viewport()->update();
}

// ------------------------------------------------------------------ item view interface

QRect DataGrid::visualRect(const QModelIndex &index) const
{
    if (!index.isValid())
        return QRect();
    return cellRect(index.row(), index.column());
}

QModelIndex DataGrid::indexAt(const QPoint &point) const
{
    const int row = displayRowAt(point.y());
    if (row < 0)
        return QModelIndex();
    const int slot = m_geo->slotAt(point.x(), hscroll());
    int column = slot >= 0 ? m_geo->cols[size_t(slot)].column : -1;
    if (column < 0) {
        // the indicator, the indent and empty bands stand for the row itself
        const QModelIndex cur = currentIndex();
        column = cur.isValid() && cur.row() == row ? cur.column() : firstVisibleColumn();
    }
    return column >= 0 ? m_model->index(row, column) : QModelIndex();
}

int DataGrid::horizontalOffset() const
{
    return hscroll();
}

int DataGrid::verticalOffset() const
{
    return topRow() * baseRowHeight();
}

bool DataGrid::isIndexHidden(const QModelIndex &index) const
{
    return !index.isValid() || m_geo->indexOfColumn(index.column()) < 0;
}

void DataGrid::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    const int n = m_model->rowCount();
    if (n == 0 || m_model->columnCount() == 0)
        return;
    const QRect r = rect.normalized();
    int r0 = displayRowAt(std::max(0, r.top()));
    int r1 = displayRowAt(std::max(0, r.bottom()));
    if (r0 < 0)
        r0 = r.top() < 0 ? topRow() : n - 1;
    if (r1 < 0)
        r1 = n - 1;
    if (r0 > r1)
        std::swap(r0, r1);
    // Rows are selected whole, from the first to the last model column, hidden ones included. A
    // rectangle that ends below the last row takes the rows down to it.
    const QItemSelection sel(m_model->index(r0, 0), m_model->index(r1, m_model->columnCount() - 1));
    selectionModel()->select(sel, command);
}

QRegion DataGrid::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    const int top = topRow();
    const int vh = viewport()->height();
    for (const QItemSelectionRange &range : selection) {
        int y = 0;
        for (int r = top; r < m_model->rowCount() && y < vh; ++r) {
            const int h = rowHeight(r);
            if (r >= range.top() && r <= range.bottom())
                region += QRect(0, y, viewport()->width(), h);
            y += h;
        }
    }
    return region;
}

// Moves along the visible columns in screen order, not by model number. Returning the current
// index from MoveNext or MovePrevious means there is no further cell; closeEditor() and
// appendedByWalk() rely on that for MoveNext.
QModelIndex DataGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const int n = m_model->rowCount();
    if (n == 0 || m_geo->cols.empty())
        return QModelIndex();
    std::vector<int> order;
    for (int i = 0; i < int(m_geo->cols.size()); ++i)
        if (m_geo->cols[size_t(i)].column >= 0)
            order.push_back(m_geo->cols[size_t(i)].column);
    if (order.empty())
        return QModelIndex();
    const QModelIndex cur = currentIndex();
    if (!cur.isValid())
        return m_model->index(0, order.front());
    int row = cur.row();
    int si = int(std::find(order.begin(), order.end(), cur.column()) - order.begin());
    // The current column may have been hidden; the walk then starts from the first one.
    if (si >= int(order.size()))
        si = 0;
    // One row less than fits, so a row of the old page stays visible: 230 pixels with rows of 23
    // give 9.
    const int page = std::max(1, viewport()->height() / std::max(1, baseRowHeight()) - 1);
    switch (action) {
    case MoveUp:
        row = std::max(0, row - 1);
        break;
    case MoveDown:
        row = std::min(n - 1, row + 1);
        break;
    case MovePageUp:
        row = std::max(0, row - page);
        break;
    case MovePageDown:
        row = std::min(n - 1, row + page);
        break;
    case MoveHome:
        if (modifiers & Qt::ControlModifier)
            row = 0;
        else
            si = 0;
        break;
    case MoveEnd:
        if (modifiers & Qt::ControlModifier)
            row = n - 1;
        else
            si = int(order.size()) - 1;
        break;
    case MoveLeft:
        si = std::max(0, si - 1);
        break;
    case MoveRight:
        si = std::min(int(order.size()) - 1, si + 1);
        break;
    case MoveNext:
        if (++si >= int(order.size())) {
            si = 0;
            // Past the last column the walk goes on in the next data row; group and footer rows
            // have no cells to edit and are passed over.
            int r = row + 1;
            while (r < n && m_model->rowKind(r) != GridModel::RowKind::Data)
                ++r;
            if (r >= n)
                return cur;
            row = r;
        }
        break;
    case MovePrevious:
        if (--si < 0) {
            si = int(order.size()) - 1;
            int r = row - 1;
            while (r >= 0 && m_model->rowKind(r) != GridModel::RowKind::Data)
                --r;
            if (r < 0)
                return cur;
            row = r;
        }
        break;
    }
    return m_model->index(row, order[size_t(si)]);
}

void DataGrid::keyboardSearch(const QString &search)
{
    const int n = m_model->rowCount();
    const QModelIndex cur = currentIndex();
    const int column = cur.isValid() ? cur.column() : firstVisibleColumn();
    if (n == 0 || column < 0 || search.isEmpty())
        return;
    // Starts after the current row and wraps round, so typing the same letter again finds the next
    // match. From row 3 of 5 the order is 4, 0, 1, 2, 3.
    const int start = cur.isValid() ? cur.row() + 1 : 0;
    for (int k = 0; k < n; ++k) {
        const int r = (start + k) % n;
        if (m_model->rowKind(r) != GridModel::RowKind::Data)
            continue;
        if (m_model->displayText(r, column).startsWith(search, Qt::CaseInsensitive)) {
            setCurrentIndex(m_model->index(r, column));
            return;
        }
    }
}

// ------------------------------------------------------------------ focus and selection

int DataGrid::focusedRow() const
{
    const QModelIndex cur = currentIndex();
    return cur.isValid() ? m_model->tableRow(cur.row()) : -1;
}

// Takes a table row, whose display row is looked up only after revealTableRow(), since it may lie
// in a collapsed group. The current column is kept while it is visible. A row without a display
// row gives false.
bool DataGrid::focusRow(int tableRow)
{
    if (!m_model->table() || tableRow < 0 || tableRow >= m_model->table()->recordCount())
        return false;
    m_model->revealTableRow(tableRow);
    const int row = m_model->rowOfTableRow(tableRow);
    if (row < 0)
        return false;
    const QModelIndex cur = currentIndex();
    int column = cur.isValid() && !isIndexHidden(cur) ? cur.column() : firstVisibleColumn();
    if (column < 0)
        column = 0;
    if (m_model->columnCount() == 0)
        return false;
    const QModelIndex idx = m_model->index(row, column);
    selectionModel()->setCurrentIndex(idx, m_options.checkBoxes ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                                                                 : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(idx);
    return true;
}

void DataGrid::focusFirstRow()
{
    setFocus(Qt::OtherFocusReason);
    if (m_model->rowCount() == 0 || m_model->columnCount() == 0)
        return;
    verticalScrollBar()->setValue(0);
    const int column = std::max(0, firstVisibleColumn());
    selectionModel()->setCurrentIndex(m_model->index(0, column), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Reads from the table by field name, so the field does not need a column in the grid. An invalid
// value stands for no focused record, no table or an unknown field.
QVariant DataGrid::focusedValue(QStringView field) const
{
    const int tr = focusedRow();
    MemTable *t = m_model->table();
    if (tr < 0 || !t)
        return QVariant();
    const int col = t->findColumn(field);
    return col >= 0 ? t->value(tr, col) : QVariant();
}

// Without a key field or with a null key the result is -1, which focusKey() can pass on because
// focusRow() rejects it.
int DataGrid::rowOfKey(const QVariant &key) const
{
    MemTable *t = m_model->table();
    if (!t || m_keyField.isEmpty() || !key.isValid() || key.isNull())
        return -1;
    const int col = t->findColumn(m_keyField);
    return col >= 0 ? t->find(col, key) : -1;
}

bool DataGrid::focusKey(const QVariant &key)
{
    return focusRow(rowOfKey(key));
}

// Gives table rows: the ticked ones with check boxes, otherwise the selected ones in display
// order. With nothing selected the focused row stands in, so commands on the selection still have
// a target.
std::vector<int> DataGrid::selectedRows() const
{
    if (m_options.checkBoxes)
        return m_model->checkedTableRows();
    std::vector<int> out;
    if (selectionModel()) {
        std::vector<int> rows;
        for (const QItemSelectionRange &range : selectionModel()->selection())
            for (int r = range.top(); r <= range.bottom(); ++r)
                rows.push_back(r);
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        for (int r : rows) {
            const int tr = m_model->tableRow(r);
            if (tr >= 0)
                out.push_back(tr);
        }
    }
    if (out.empty() && focusedRow() >= 0)
        out.push_back(focusedRow());
    return out;
}

void DataGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QAbstractItemView::currentChanged(current, previous);
    viewport()->update();
    const int tr = current.isValid() ? m_model->tableRow(current.row()) : -1;
    // The table's cursor moves before the signal, so listeners to focusedRowChanged find it on the
    // new record.
    if (tr >= 0 && m_options.syncTableCursor && m_model->table())
        m_model->table()->moveTo(tr);
    // Nothing is sent for a group row, and m_lastFocusedRow keeps its value. Going from table row
    // 5 to a group row and back to 5 is therefore silent.
    if (tr != m_lastFocusedRow && !(tr < 0 && current.isValid())) {
        m_lastFocusedRow = tr;
        emit focusedRowChanged(tr);
    }
}

void DataGrid::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QAbstractItemView::selectionChanged(selected, deselected);
    viewport()->update();
}

void DataGrid::rememberFocus()
{
    // Runs while the old rows still exist. The edit is stored first; then focus and selection are
    // noted as table rows, because display rows lose their meaning with a reset.
    commitEdit();
    m_savedTableRow = focusedRow();
    const QModelIndex cur = currentIndex();
    m_savedColumn = cur.isValid() ? cur.column() : -1;
    m_savedKey = m_keyField.isEmpty() ? QVariant() : focusedKey();
    m_savedSelection.clear();
    if (!m_options.checkBoxes && selectionModel())
        for (const QModelIndex &i : selectionModel()->selectedRows()) {
            const int tr = m_model->tableRow(i.row());
            if (tr >= 0)
                m_savedSelection.push_back(tr);
        }
}

void DataGrid::restoreFocus()
{
    invalidateHeights();
    relayout();
    MemTable *t = m_model->table();
    int tr = -1;
    // The key wins over the row number, as records may have moved. If the key is gone, the old
    // number is not used, since another record may now be there.
    if (m_savedKey.isValid() && !m_savedKey.isNull())
        tr = rowOfKey(m_savedKey);
    else if (t && m_savedTableRow >= 0 && m_savedTableRow < t->recordCount())
        tr = m_savedTableRow;
    const int row = tr >= 0 ? m_model->rowOfTableRow(tr) : -1;
    if (row >= 0 && m_model->columnCount() > 0) {
        int column = m_savedColumn >= 0 && m_savedColumn < m_model->columnCount() ? m_savedColumn : std::max(0, firstVisibleColumn());
        const QModelIndex idx = m_model->index(row, column);
        // NoUpdate moves the focus alone; the selection is rebuilt below, so several selected rows
        // are not reduced to one.
        selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
        if (!m_options.checkBoxes) {
            QItemSelection sel;
            for (int s : m_savedSelection) {
                if (!m_savedKey.isValid() && t && s >= t->recordCount())
                    continue;
                const int r = m_model->rowOfTableRow(s);
                if (r >= 0)
                    sel.select(m_model->index(r, 0), m_model->index(r, m_model->columnCount() - 1));
            }
            // None of the saved rows came back, so at least the focused one is selected.
            if (sel.isEmpty())
                sel.select(m_model->index(row, 0), m_model->index(row, m_model->columnCount() - 1));
            selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
        } else {
            selectionModel()->select(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        scrollTo(idx);
    } else if (m_lastFocusedRow != -1) {
        m_lastFocusedRow = -1;
        emit focusedRowChanged(-1);
    }
    m_savedSelection.clear();
}

// ------------------------------------------------------------------ editing

bool DataGrid::commitEdit()
{
    // True also means there was nothing to commit. False means the view is editing but the current
    // cell has no editor widget, so callers such as appendedByWalk() stop.
    if (state() != EditingState)
        return true;
    const QModelIndex cur = currentIndex();
    QWidget *editor = cur.isValid() ? indexWidget(cur) : nullptr;
    if (!editor)
        return false;
    // Data first, then closing: once closed, the editor's text is lost. NoHint keeps the view from
    // opening an editor in a neighbouring cell.
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

void DataGrid::cancelEdit()
{
    if (state() != EditingState)
        return;
    const QModelIndex cur = currentIndex();
    if (QWidget *editor = cur.isValid() ? indexWidget(cur) : nullptr)
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

bool DataGrid::editCell(int tableRow, int column)
{
    if (!focusRow(tableRow))
        return false;
    // focusRow() may have changed the display rows, so the display row is read from currentIndex()
    // afterwards.
    const QModelIndex idx = m_model->index(currentIndex().row(), column);
    if (!(m_model->flags(idx) & Qt::ItemIsEditable))
        return false;
    setCurrentIndex(idx);
    scrollTo(idx);
    setFocus(Qt::OtherFocusReason);
    return edit(idx, AllEditTriggers, nullptr);
}

bool DataGrid::editFirstColumn()
{
    const int tr = focusedRow();
    if (tr < 0)
        return false;
    for (int c : visibleColumns())
        if (m_model->flags(m_model->index(currentIndex().row(), c)) & Qt::ItemIsEditable)
            return editCell(tr, c);
    return false;
}

int DataGrid::appendRow()
{
    MemTable *t = m_model->table();
    if (!t)
        return -1;
    commitEdit();
    t->append();
    t->post();
    const int tr = t->recordCount() - 1;
    // Makes sure focusRow() reports the new row even if its number equals the last one reported.
    m_lastFocusedRow = -2;
    focusRow(tr);
    return tr;
}

int DataGrid::insertRow()
{
    MemTable *t = m_model->table();
    if (!t)
        return -1;
    commitEdit();
    const int at = focusedRow();
    if (at < 0)
        return appendRow();
    // The new record takes the focused number and pushes the old one down. The focus number is
    // thus the same as before, and without the -2 no focusedRowChanged would be sent.
    t->insert(at);
    t->post();
    m_lastFocusedRow = -2;
    focusRow(at);
    return at;
}

bool DataGrid::deleteFocusedRow()
{
    MemTable *t = m_model->table();
    const int tr = focusedRow();
    if (!t || tr < 0)
        return false;
    // The edit is dropped, not committed, since its record goes away. The display row is noted
    // before the delete so the focus can stay at that place: deleting the last of 10 rows moves it
    // to index 8.
    cancelEdit();
    const int displayRow = currentIndex().row();
    t->deleteRow(tr);
    const int n = m_model->rowCount();
    if (n > 0) {
        const int r = std::min(displayRow, n - 1);
        const int column = std::max(0, firstVisibleColumn());
        selectionModel()->setCurrentIndex(m_model->index(r, column), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    return true;
}

void DataGrid::commitData(QWidget *editor)
{
    // The base class hands the value to the model first, so cellEdited goes out after the write
    // and not before it.
    QAbstractItemView::commitData(editor);
    const QModelIndex cur = currentIndex();
    if (cur.isValid()) {
        const int tr = m_model->tableRow(cur.row());
        if (tr >= 0)
            emit cellEdited(tr, m_model->column(cur.column()).field);
    }
}

void DataGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (m_options.enterMovesToNextCell && hint == QAbstractItemDelegate::SubmitModelCache)
        hint = QAbstractItemDelegate::EditNextItem;
    if (hint == QAbstractItemDelegate::EditNextItem && m_appendHandler && m_options.editable) {
        // At the last cell MoveNext gives the current index back. The editor is closed before the
        // append handler runs, as that may change the rows or columns under it.
        const QModelIndex cur = currentIndex();
        if (cur.isValid() && moveCursor(MoveNext, Qt::NoModifier) == cur) {
            // past the last cell: the editor closes, a new row may follow
            QAbstractItemView::closeEditor(editor, QAbstractItemDelegate::NoHint);
            appendedByWalk(false);
            return;
        }
    }
    QAbstractItemView::closeEditor(editor, hint);
}

// Called when a key or a closing editor would go past the end: downwards this is the last display
// row, otherwise the last cell. False lets the key take its usual course.
bool DataGrid::appendedByWalk(bool down)
{
    if (!m_appendHandler || !m_options.editable || !m_model->table())
        return false;
    const QModelIndex cur = currentIndex();
    if (!cur.isValid() || m_model->rowKind(cur.row()) != GridModel::RowKind::Data)
        return false;
    if (down ? cur.row() != m_model->rowCount() - 1 : moveCursor(MoveNext, Qt::NoModifier) != cur)
        return false;
    if (!commitEdit())
        return false;
    // the handler may replace it (a layout rebuilt from its road)
    const AppendHandler append = m_appendHandler;
    return append();
}

// ------------------------------------------------------------------ model notifications

void DataGrid::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    if (topLeft.isValid() && bottomRight.isValid()) {
        // With uniform heights the cache is empty, so this branch is taken at almost no cost.
        // Otherwise just the changed rows are marked for measuring again.
        if (m_heights.size() != size_t(m_model->rowCount()))
            invalidateHeights();
        else
            for (int r = topLeft.row(); r <= bottomRight.row() && r < int(m_heights.size()); ++r)
                m_heights[size_t(r)] = 0;
    }
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    viewport()->update();
}

void DataGrid::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    invalidateHeights();
    updateGeometries();
    viewport()->update();
}

void DataGrid::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    // At this point the model still counts the rows, so the scroll range can only be worked out
    // once the removal is done; the queued call does that. The cache is emptied at once, and
    // rowHeight() refills it if needed meanwhile.
    QMetaObject::invokeMethod(this, [this]() {
        invalidateHeights();
        updateGeometries();
        viewport()->update();
    }, Qt::QueuedConnection);
    m_heights.clear();
}

// ------------------------------------------------------------------ input

void DataGrid::toggleCheck(int row, Qt::KeyboardModifiers modifiers)
{
    const int tr = m_model->tableRow(row);
    if (tr < 0)
        return;
    // Shift gives the rows from the anchor to this one the anchor's own state, in display order.
    // The anchor stays: after ticking the row shown at 2, Shift on 6 ticks 2 to 6. It is kept as a
    // table row and so survives sorting.
    if ((modifiers & Qt::ShiftModifier) && m_checkAnchor >= 0) {
        const int a = m_model->rowOfTableRow(m_checkAnchor);
        if (a >= 0) {
            const bool on = m_model->isChecked(m_checkAnchor);
            for (int r = std::min(a, row); r <= std::max(a, row); ++r) {
                const int t = m_model->tableRow(r);
                if (t >= 0)
                    m_model->setChecked(t, on);
            }
            return;
        }
    }
    m_model->setChecked(tr, !m_model->isChecked(tr));
    m_checkAnchor = tr;
}

// A 16-pixel square in the middle of the cell. paintCell() and mousePressEvent() both use it, so
// the clickable area is the box that is drawn.
QRect DataGrid::checkBoxRect(const QRect &cell) const
{
    return QRect(cell.left() + (cell.width() - 16) / 2, cell.top() + (cell.height() - 16) / 2, 16, 16);
}

QRect DataGrid::expandButtonRect(int row, int y, int h) const
{
    const int level = m_model->groupLevel(row);
    // Centres the 11-pixel button in the strip of its level: with an indicator of 40, level 1
    // starts at 58 and the button at 61.
    const int x = m_geo->indicatorWidth + level * kIndentPerLevel + (kIndentPerLevel - 11) / 2;
    return QRect(x, y + (h - 11) / 2, 11, 11);
}

// Tries the special areas one after another and returns when one applies: expand button, row tick,
// check box cell. The rest goes to the base class, which does the normal selecting and editing.
void DataGrid::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const int row = displayRowAt(pos.y());
    if (row >= 0 && event->button() == Qt::LeftButton) {
        const QRect cell0 = cellRect(row, firstVisibleColumn());
        const int y = cell0.isValid() ? cell0.top() : 0;
        const int h = rowHeight(row);
        const GridModel::RowKind kind = m_model->rowKind(row);
        if (kind == GridModel::RowKind::Group && expandButtonRect(row, y, h).adjusted(-3, -3, 3, 3).contains(pos)) {
            commitEdit();
            m_model->setExpanded(row, !m_model->isExpanded(row));
            return;
        }
        if (m_options.checkBoxes && kind == GridModel::RowKind::Data) {
            if (pos.x() < m_geo->checkBoxWidth) {
                toggleCheck(row, event->modifiers());
                return;
            }
            // Ctrl or Shift on a data cell ticks rows, as the view's selection is limited to one
            // row in this mode. The clicked row still gets the focus.
            if (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) {
                toggleCheck(row, event->modifiers());
                const QModelIndex idx = indexAt(pos);
                if (idx.isValid())
                    selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                return;
            }
        }
        if (kind == GridModel::RowKind::Data) {
            const int slot = m_geo->slotAt(pos.x(), hscroll());
            const int column = slot >= 0 ? m_geo->cols[size_t(slot)].column : -1;
            if (column >= 0 && m_model->column(column).editor == GridEditorKind::CheckBox) {
                const QModelIndex idx = m_model->index(row, column);
                if ((m_model->flags(idx) & Qt::ItemIsUserCheckable) && checkBoxRect(cellRect(row, column)).contains(pos)) {
                    // commitEdit() finds the editor through the current index, so it has to come
                    // before setCurrentIndex().
                    commitEdit();
                    setCurrentIndex(idx);
                    const bool on = idx.data(Qt::CheckStateRole).toInt() == Qt::Checked;
                    m_model->setData(idx, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
                    return;
                }
            }
        }
    }
    QAbstractItemView::mousePressEvent(event);
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const int row = displayRowAt(pos.y());
    if (row >= 0 && event->button() == Qt::LeftButton) {
        if (m_model->rowKind(row) == GridModel::RowKind::Group) {
            m_model->setExpanded(row, !m_model->isExpanded(row));
            return;
        }
        // The second press of a fast pair arrives here and not in mousePressEvent(), so ticks are
        // toggled here as well; otherwise quick clicks on a box would be lost.
        if (m_options.checkBoxes && pos.x() < m_geo->checkBoxWidth) {
            toggleCheck(row, event->modifiers());
            return;
        }
        // Noted before the base class runs, since that may open an editor. The signal goes out
        // only when it did not, so a double click either edits or reports the row.
        const int tr = m_model->tableRow(row);
        QAbstractItemView::mouseDoubleClickEvent(event);
        if (tr >= 0 && state() != EditingState)
            emit rowDoubleClicked(tr);
        return;
    }
    QAbstractItemView::mouseDoubleClickEvent(event);
}

void DataGrid::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex cur = currentIndex();
    // The append handler is tried before other key handling. The keypad flag is masked out because
    // Enter on the number block carries it.
    if (m_appendHandler && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        const int key = event->key();
        const bool next =
            (key == Qt::Key_Tab && tabKeyNavigation())
            || ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_options.enterMovesToNextCell && state() != EditingState);
        if ((next || key == Qt::Key_Down) && appendedByWalk(key == Qt::Key_Down)) {
            event->accept();
            return;
        }
    }
    if (cur.isValid() && state() != EditingState) {
        const GridModel::RowKind kind = m_model->rowKind(cur.row());
        if (kind == GridModel::RowKind::Group) {
            switch (event->key()) {
            case Qt::Key_Left:
            case Qt::Key_Minus:
                m_model->setExpanded(cur.row(), false);
                return;
            case Qt::Key_Right:
            case Qt::Key_Plus:
                m_model->setExpanded(cur.row(), true);
                return;
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Space:
                m_model->setExpanded(cur.row(), !m_model->isExpanded(cur.row()));
                return;
            default:
                break;
            }
        } else if (kind == GridModel::RowKind::Data && event->key() == Qt::Key_Space) {
            // A check box cell takes Space first; in other cells it ticks the row.
            if (m_model->flags(cur) & Qt::ItemIsUserCheckable) {
                const bool on = cur.data(Qt::CheckStateRole).toInt() == Qt::Checked;
                m_model->setData(cur, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
                return;
            }
            if (m_options.checkBoxes) {
                toggleCheck(cur.row(), event->modifiers());
                return;
            }
        }
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_options.enterMovesToNextCell) {
            // At the last cell this is the current index again, so the focus stays where it is.
            const QModelIndex next = moveCursor(MoveNext, event->modifiers());
            if (next.isValid()) {
                setCurrentIndex(next);
                if (m_model->flags(next) & Qt::ItemIsEditable)
                    edit(next, EditKeyPressed, event);
            }
            return;
        }
        // In a grid that cannot be edited, Enter does what a double click does. The branch above
        // comes first, so enterMovesToNextCell wins over this.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !m_options.editable) {
            const int tr = m_model->tableRow(cur.row());
            if (tr >= 0)
                emit rowDoubleClicked(tr);
            return;
        }
    }
    QAbstractItemView::keyPressEvent(event);
}

bool DataGrid::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *he = static_cast<QHelpEvent *>(event);
        const QModelIndex idx = indexAt(he->pos());
        if (idx.isValid() && m_model->rowKind(idx.row()) == GridModel::RowKind::Data) {
            const QString text = m_model->displayText(idx.row(), idx.column());
            const QRect r = visualRect(idx);
            if (!text.isEmpty() && fontMetrics().horizontalAdvance(text) > r.width() - 8) {
                QToolTip::showText(he->globalPos(), text, viewport(), r);
                return true;
            }
        }
    }
    return QAbstractItemView::viewportEvent(event);
}

void DataGrid::changeEvent(QEvent *event)
{
    QAbstractItemView::changeEvent(event);
    // Row heights and the header depend on font metrics, so a repaint is not enough.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        relayout();
}

// ------------------------------------------------------------------ painting

void DataGrid::paintEvent(QPaintEvent *event)
{
    QPainter p(viewport());
    const QRect clip = event->rect();
    // cells of this colour are not filled again (paintCell)
    const QColor bg = viewBackground(m_styles, palette());
    // Covers the area below the last row too, which no row paints.
    p.fillRect(clip, bg);
    const int n = m_model->rowCount();
    const int vh = viewport()->height();
    if (n == 0) {
        if (!m_noDataText.isEmpty()) {
            p.setPen(palette().color(QPalette::PlaceholderText));
            p.drawText(viewport()->rect().adjusted(8, 8, -8, -8), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                       m_noDataText);
        }
        return;
    }
    int y = 0;
    // the fixed bands' dividers run down the rows but not across a group
    // row, whose caption spans the width
    std::vector<std::pair<int, int>> dividerRuns{{0, 0}};
    // y advances for rows outside the clip as well, or the rows below would land in the wrong
    // place.
    for (int r = topRow(); r < n && y < vh; ++r) {
        const int h = rowHeight(r);
        if (y + h > clip.top() && y <= clip.bottom())
            paintRow(p, r, y, h, clip);
        y += h;
        // A group row ends the current run and starts an empty one below it. A group row and two
        // data rows of 23 pixels give 0 to 0 and 23 to 69; the empty run is skipped later.
        if (m_model->rowKind(r) == GridModel::RowKind::Group)
            dividerRuns.push_back({y, y});
        else
            dividerRuns.back().second = y;
    }
    for (const auto &[top, bottom] : dividerRuns) {
        const int b = std::min(bottom, vh);
        if (b <= top)
            continue;
        if (m_geo->separatorLeft)
            p.fillRect(QRect(m_geo->regionStart[0] + m_geo->regionWidth[0], top, m_geo->separatorWidth, b - top),
                       m_styles.fixedSeparator);
        if (m_geo->separatorRight)
            p.fillRect(QRect(m_geo->regionStart[2] - m_geo->separatorWidth, top, m_geo->separatorWidth, b - top),
                       m_styles.fixedSeparator);
    }
}

void DataGrid::paintRow(QPainter &p, int row, int y, int h, const QRect &clip)
{
    Q_UNUSED(clip);
    const GridModel::RowKind kind = m_model->rowKind(row);
    const bool selected = rowIsSelected(row);
    const bool focused = currentIndex().isValid() && currentIndex().row() == row;
    switch (kind) {
    case GridModel::RowKind::Data:
        paintDataCells(p, row, y, h, selected, focused);
        break;
    case GridModel::RowKind::Group:
        paintGroupRow(p, row, y, h);
        break;
    case GridModel::RowKind::GroupFooter:
        paintFooterRow(p, row, y, h);
        break;
    }
    // the indent: a shade per enclosing group level
    if (m_geo->indentWidth > 0 && kind != GridModel::RowKind::Group) {
        const QColor groupBg = m_styles.group.background.isValid() ? m_styles.group.background : QColor(0xe8, 0xee, 0xf7);
        // For a data row the level is already the number of groups around it; for a footer it is
        // its own group's level, so one is added.
        const int levels = kind == GridModel::RowKind::Data ? m_model->groupLevel(row) : m_model->groupLevel(row) + 1;
        const QRect indent(m_geo->indicatorWidth, y, m_geo->indentWidth, h);
        p.fillRect(indent, palette().color(QPalette::Base));
        p.fillRect(QRect(indent.left(), y, std::min(indent.width(), levels * kIndentPerLevel), h), groupBg);
    }
    paintIndicator(p, row, y, h, selected, focused);
}

// The standard look of an indicator cell, used when no painter is set or the painter returns
// false. True also covers a footer cell, which stays empty; false means there was no QPainter.
bool DrawGridIndicatorCell(QPainter *p, const GridIndicatorCell &cell)
{
    if (!p)
        return false;
    QString text;
    QFont f = cell.font;
    f.setBold(false);
    QColor pen = cell.palette.color(QPalette::WindowText);
    switch (cell.kind) {
    case GridIndicatorCell::Kind::Header:
        text = QStringLiteral("序号");
        break;
    case GridIndicatorCell::Kind::Row:
        if (cell.number > 0)
            text = QString::number(cell.number);
        if (cell.selected && cell.hasRecords) {
            f.setBold(true);
            pen = QColor(128, 0, 0);
        }
        break;
    case GridIndicatorCell::Kind::Footer:
        return true;
    }
    p->setFont(f);
    p->setPen(pen);
    drawGridText(*p, cell.rect.adjusted(2, 0, -1, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    return true;
}

void DataGrid::paintIndicator(QPainter &p, int row, int y, int h, bool selected, bool focused)
{
    if (m_geo->indicatorWidth <= 0)
        return;
    const QRect r(0, y, m_geo->indicatorWidth, h);
    const QColor bg = m_styles.header.background.isValid() ? m_styles.header.background : palette().color(QPalette::Button);
    p.fillRect(r, bg);
    p.setPen(m_styles.gridLine.darker(125));
    p.drawLine(r.topRight(), r.bottomRight());
    p.drawLine(r.bottomLeft(), r.bottomRight());
    const GridModel::RowKind kind = m_model->rowKind(row);
    if (m_geo->checkBoxWidth > 0 && kind == GridModel::RowKind::Data) {
        QStyleOptionButton opt;
        opt.rect = QRect(2, y + (h - 16) / 2, 16, 16);
        opt.state = QStyle::State_Enabled | (m_model->isChecked(m_model->tableRow(row)) ? QStyle::State_On : QStyle::State_Off);
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, &p, this);
    }
    GridIndicatorCell cell;
    cell.kind = kind == GridModel::RowKind::GroupFooter ? GridIndicatorCell::Kind::Footer : GridIndicatorCell::Kind::Row;
    cell.rowKind = kind;
    cell.rect = QRect(m_geo->checkBoxWidth, y, m_geo->indicatorWidth - m_geo->checkBoxWidth, h - 1);
    cell.number = m_model->rowNumber(row);
    cell.selected = selected;
    cell.focused = focused;
    cell.hasRecords = m_model->dataRowCount() > 0;
    cell.palette = palette();
    cell.font = font();
    // A custom painter may change pen, font or clip; the saved state keeps that from reaching the
    // rest of the row.
    p.save();
    if (!(m_indicatorPainter && m_indicatorPainter(&p, cell)))
        DrawGridIndicatorCell(&p, cell);
    p.restore();
    // Drawn after the painter, so a custom look does not cover the mark.
    if (focused) {
        // a small mark for the focused row
        p.setPen(Qt::NoPen);
        p.setBrush(palette().color(QPalette::Highlight));
        const int cy = y + h / 2;
        p.drawPolygon(QPolygon({QPoint(r.right() - 6, cy - 4), QPoint(r.right() - 2, cy), QPoint(r.right() - 6, cy + 4)}));
        p.setBrush(Qt::NoBrush);
    }
}

void DataGrid::paintDataCells(QPainter &p, int row, int y, int h, bool selected, bool focusedRow)
{
    // Follows the record's number and not the display row, so group rows do not disturb the
    // stripes.
    const bool alternate = (m_model->rowNumber(row) % 2) == 0;
    const int hs = hscroll();
    // Middle region first, then the two fixed ones beside it. Each is clipped to its own strip, so
    // scrolled cells do not show through the fixed columns.
    for (int pass : {1, 0, 2}) {
        const GridRegion region = GridRegion(pass);
        const QRect regionClip = m_geo->regionClip(region, y, h);
        if (regionClip.width() <= 0)
            continue;
        p.save();
        p.setClipRect(regionClip);
        // grid lines in one call after the cells (no cell paints over its
        // neighbour), the focused cell's frame over them; one-pixel rectangles
        // fill the same pixels as the lines at a fraction of the cost
        QVarLengthArray<QRect, 64> lines;
        QRect focusFrame;
        for (const GridGeometry::Col &c : m_geo->cols) {
            if (c.region != region)
                continue;
            const QRect cell(m_geo->toViewport(region, c.x, hs), y, c.width, h);
            if (cell.right() < regionClip.left() || cell.left() > regionClip.right())
                continue;
            if (c.column < 0) {
                p.fillRect(cell, palette().color(QPalette::Base));
                continue;
            }
            paintCell(p, cell, row, c.column, selected, focusedRow, alternate);
            lines.append(QRect(cell.right(), cell.top(), 1, cell.height()));
            lines.append(QRect(cell.left(), cell.bottom(), cell.width(), 1));
            // The frame marks the cell that typing would go to, so it shows just in an editable
            // grid that has the keyboard focus.
            if (focusedRow && m_options.editable && currentIndex().column() == c.column && hasFocus())
                focusFrame = cell;
        }
        p.setPen(Qt::NoPen);
        p.setBrush(m_styles.gridLine);
        p.drawRects(lines.constData(), int(lines.size()));
        p.setBrush(Qt::NoBrush);
        if (!focusFrame.isNull()) {
            p.setPen(palette().color(QPalette::Highlight).darker(120));
            p.drawRect(focusFrame.adjusted(0, 0, -1, -1));
        }
        p.restore();
    }
}

// Colours are settled from weak to strong: palette, content style, even or odd row, selection or
// focus tint, and last the model's own cell style, which therefore stays visible in selected rows.
void DataGrid::paintCell(QPainter &p, const QRect &cell, int row, int column, bool selected, bool focusedRow, bool alternate)
{
    const GridColumn &col = m_model->column(column);
    const std::optional<CellStyle> hook = m_model->cellStyle(row, column);
    const QPalette &pal = palette();

    QColor bg = pal.color(QPalette::Base);
    QColor fg = pal.color(QPalette::Text);
    if (m_styles.content.background.isValid())
        bg = m_styles.content.background;
    if (m_styles.content.foreground.isValid())
        fg = m_styles.content.foreground;
    const GridTextStyle &alt = alternate ? m_styles.contentEven : m_styles.contentOdd;
    if (alt.background.isValid())
        bg = alt.background;
    if (alt.foreground.isValid())
        fg = alt.foreground;
    if (selected) {
        bg = m_styles.selection.background.isValid() ? m_styles.selection.background : pal.color(QPalette::Highlight);
        fg = m_styles.selection.foreground.isValid() ? m_styles.selection.foreground : pal.color(QPalette::HighlightedText);
    } else if (focusedRow) {
        bg = mix(bg, pal.color(QPalette::Highlight), 0.18);
    }
    bool bold = false;
    if (hook) {
        if (hook->background)
            bg = *hook->background;
        if (hook->foreground)
            fg = *hook->foreground;
        if (hook->bold)
            bold = *hook->bold;
    }
    // the view was filled with its background before the rows
    if (bg.alpha() != 255 || bg != viewBackground(m_styles, pal))
        p.fillRect(cell, bg);

    const QRect inner = cell.adjusted(4, 1, -4, -1);
    // Negative when the column has no counterpart in the table; such a column shows no check box
    // and counts as not numeric.
    const int tc = m_model->tableColumnOf(column);
    switch (col.editor) {
    case GridEditorKind::CheckBox: {
        if (tc >= 0) {
            const QModelIndex idx = m_model->index(row, column);
            QStyleOptionButton opt;
            opt.rect = checkBoxRect(cell);
            opt.state = (m_model->flags(idx) & Qt::ItemIsUserCheckable) ? QStyle::State_Enabled : QStyle::State_None;
            opt.state |= idx.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
            style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, &p, this);
        }
        break;
    }
    case GridEditorKind::Progress: {
        const QVariant v = m_model->cellValue(row, column);
        if (v.isValid() && !v.isNull()) {
            // "nan" would pass std::clamp and then the int conversion below
            const double raw = GridModel::valueText(v).toDouble();
            // Limits the value to 0 to 100; the comparison is false for a NaN, which gives 0. A
            // bar 102 wide has 100 pixels inside, so 45 fills 45 of them.
            const double pct = raw > 0 ? std::min(raw, 100.0) : 0.0;
            const QRect bar = inner.adjusted(0, 3, 0, -3);
            p.setPen(m_styles.gridLine.darker(140));
            p.drawRect(bar.adjusted(0, 0, -1, -1));
            p.fillRect(QRect(bar.left() + 1, bar.top() + 1, int((bar.width() - 2) * pct / 100.0), bar.height() - 2),
                       pal.color(QPalette::Highlight));
            p.setPen(fg);
            p.drawText(bar, Qt::AlignCenter, m_model->displayText(row, column));
        }
        break;
    }
    case GridEditorKind::Image: {
        const QVariant v = m_model->cellValue(row, column);
        if (v.metaType().id() == QMetaType::QByteArray) {
            const QByteArray bytes = v.toByteArray();
            const QString key = QStringLiteral("grid:%1:%2").arg(quintptr(bytes.constData())).arg(bytes.size());
            QPixmap pm;
            if (!QPixmapCache::find(key, &pm)) {
                pm.loadFromData(bytes);
                QPixmapCache::insert(key, pm);
            }
            if (!pm.isNull()) {
                const QPixmap scaled = pm.scaled(inner.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
                p.drawPixmap(inner.left() + (inner.width() - scaled.width()) / 2, inner.top() + (inner.height() - scaled.height()) / 2, scaled);
            }
        }
        break;
    }
    default: {
        const QString text = m_model->displayText(row, column);
        QRect textRect = inner;
        if (col.editor == GridEditorKind::ImageCombo) {
            const QVariant deco = m_model->data(m_model->index(row, column), Qt::DecorationRole);
            if (deco.canConvert<QIcon>()) {
                const QIcon icon = deco.value<QIcon>();
                const QRect ir(textRect.left(), textRect.top() + (textRect.height() - 16) / 2, 16, 16);
                icon.paint(&p, ir);
                // The text starts 4 pixels after the icon and has less width, which the checks
                // below take into account.
                textRect.setLeft(ir.right() + 4);
            }
        }
        if (text.isEmpty())
            break;
        if (bold) {
            QFont f = font();
            f.setBold(true);
            p.setFont(f);
        }
        p.setPen(fg);
        Qt::Alignment align;
        if (col.alignment) {
            align = *col.alignment;
        } else {
            const bool numeric = tc >= 0 && isNumericType(m_model->table()->column(tc).type) && col.editor != GridEditorKind::ImageCombo;
            align = (numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        }
        const bool wraps = col.wrap || (m_options.autoRowHeight && isTextEditor(col.editor));
        const GridTextLine line(p, text, align);
        // a laid-out line's width rounded as fontMetrics().horizontalAdvance
        // rounds it; a line is never laid out across a line break
        const bool laidOut = line.isLaidOut();
        const bool tooWide = (laidOut ? qRound(line.advance()) : p.fontMetrics().horizontalAdvance(text)) > textRect.width();
        // Four ways, in this order: word wrap where the column allows it and the text needs it,
        // cut with an ellipsis if too wide, the line already laid out, or plain drawing for text
        // that was not laid out.
        if (wraps && (tooWide || (!laidOut && text.contains(QLatin1Char('\n')))))
            p.drawText(textRect, int(align & ~Qt::AlignVCenter) | Qt::AlignTop | Qt::TextWordWrap, text);
        else if (tooWide)
            drawGridText(p, textRect, align, p.fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
        else if (laidOut)
            line.draw(p, textRect);
        else
            p.drawText(textRect, int(align) | Qt::TextSingleLine, text);
        // The painter is shared with the cells that follow, so the bold font must not stay set.
        if (bold)
            p.setFont(font());
        break;
    }
    }
}

void DataGrid::paintExpandButton(QPainter &p, const QRect &r, bool expanded) const
{
    p.save();
    p.setPen(palette().color(QPalette::Mid));
    p.setBrush(palette().color(QPalette::Base));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(palette().color(QPalette::Text));
    const QPoint c = r.center();
    p.drawLine(c.x() - 2, c.y(), c.x() + 2, c.y());
    // The upright stroke turns the minus into a plus.
    if (!expanded)
        p.drawLine(c.x(), c.y() - 2, c.x(), c.y() + 2);
    p.restore();
}

void DataGrid::paintGroupRow(QPainter &p, int row, int y, int h)
{
    const QColor bg = m_styles.group.background.isValid() ? m_styles.group.background : QColor(0xe8, 0xee, 0xf7);
    const QColor fg = m_styles.group.foreground.isValid() ? m_styles.group.foreground : palette().color(QPalette::Text);
    const int level = m_model->groupLevel(row);
    const int left = m_geo->indicatorWidth + level * kIndentPerLevel;
    const QRect full(m_geo->indicatorWidth, y, viewport()->width() - m_geo->indicatorWidth, h);
    p.fillRect(full, palette().color(QPalette::Base));
    p.fillRect(QRect(left, y, full.right() - left + 1, h), bg);
    if (level > 0) {
        const QColor outer = mix(bg, palette().color(QPalette::Base), 0.3);
        p.fillRect(QRect(m_geo->indicatorWidth, y, level * kIndentPerLevel, h), outer);
    }
    paintExpandButton(p, expandButtonRect(row, y, h), m_model->isExpanded(row));

    // summaries aligned with their columns, the group's text up to the first of them
    const int hs = hscroll();
    int textRight = viewport()->width() - 4;
    struct Cell {
        QRect rect;
        GridRegion region;
        QString text;
    };
    // The summaries are collected first and drawn later, because the caption's width depends on
    // them.
    std::vector<Cell> cells;
    for (const GridGeometry::Col &c : m_geo->cols) {
        if (c.column < 0)
            continue;
        QString t = m_model->groupSummaryText(row, c.column);
        if (t.isEmpty())
            continue;
        const QRect r(m_geo->toViewport(c.region, c.x, hs), y, c.width, h);
        const QRect clip = m_geo->regionClip(c.region, y, h);
        if (r.right() < clip.left() || r.left() > clip.right())
            continue;
        // The caption ends 4 pixels before the leftmost visible summary. A column partly hidden
        // under a fixed one counts from the visible edge.
        textRight = std::min(textRight, std::max(clip.left(), r.left()) - 4);
        cells.push_back({r, c.region, std::move(t)});
    }
    QFont f = m_styles.group.hasFont ? m_styles.group.font : font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(fg);
    const int textLeft = left + kIndentPerLevel + 2;
    const QRect textRect(textLeft, y, std::max(0, textRight - textLeft), h);
    drawGridTextElided(p, textRect, Qt::AlignLeft | Qt::AlignVCenter, m_model->groupText(row));
    QFont sf = m_styles.groupSummary.hasFont ? m_styles.groupSummary.font : font();
    p.setFont(sf);
    p.setPen(m_styles.groupSummary.foreground.isValid() ? m_styles.groupSummary.foreground : fg);
    for (const Cell &c : cells) {
        p.save();
        // Keeps a summary of a scrolled column out of the fixed regions.
        p.setClipRect(m_geo->regionClip(c.region, y, h));
        drawGridText(p, c.rect.adjusted(4, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, c.text);
        p.restore();
    }
    p.setFont(font());
    p.setPen(m_styles.gridLine);
    p.drawLine(full.left(), y + h - 1, full.right(), y + h - 1);
}

void DataGrid::paintFooterRow(QPainter &p, int row, int y, int h)
{
    const QColor bg = m_styles.groupSummary.background.isValid() ? m_styles.groupSummary.background : QColor(0xf3, 0xf5, 0xf9);
    const QColor fg = m_styles.groupSummary.foreground.isValid() ? m_styles.groupSummary.foreground : palette().color(QPalette::Text);
    const int level = m_model->groupLevel(row);
    // Starts to the right of the group's own strip, matching the indent paintRow() shades: level 0
    // with an indicator of 40 starts at 58.
    const int left = m_geo->indicatorWidth + (level + 1) * kIndentPerLevel;
    p.fillRect(QRect(left, y, viewport()->width() - left, h), bg);
    const int hs = hscroll();
    QFont f = m_styles.groupSummary.hasFont ? m_styles.groupSummary.font : font();
    p.setFont(f);
    // Same order and clipping as in paintDataCells(), so the totals scroll with their columns.
    for (int pass : {1, 0, 2}) {
        const GridRegion region = GridRegion(pass);
        const QRect clip = m_geo->regionClip(region, y, h);
        if (clip.width() <= 0)
            continue;
        p.save();
        p.setClipRect(clip);
        for (const GridGeometry::Col &c : m_geo->cols) {
            if (c.region != region || c.column < 0)
                continue;
            const QRect r(m_geo->toViewport(region, c.x, hs), y, c.width, h);
            const QString text = m_model->groupSummaryText(row, c.column);
            if (!text.isEmpty()) {
                const int tc = m_model->tableColumnOf(c.column);
                const bool numeric = tc >= 0 && isNumericType(m_model->table()->column(tc).type)
                    && m_model->column(c.column).editor != GridEditorKind::ImageCombo;
                p.setPen(fg);
                drawGridTextElided(p, r.adjusted(4, 0, -4, 0), (numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, text);
            }
            // Drawn for columns without a summary too, so the column lines run on through the
            // footer row.
            p.setPen(m_styles.gridLine);
            p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        }
        p.restore();
    }
    p.setFont(font());
    p.setPen(m_styles.gridLine.darker(115));
    p.drawLine(left, y + h - 1, viewport()->width(), y + h - 1);
}
