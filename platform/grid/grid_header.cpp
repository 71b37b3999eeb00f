/*
 * Draws the strips above and below the grid's rows and turns mouse input on the upper one into
 * sorting, column sizing and check-all. Both strips keep little state of their own: on each event
 * they read the geometry, styles, model and scroll offset from the DataGrid, so the geometry must
 * be built and placed before they paint or are clicked. Painting goes region by region, each under
 * its own clip, and the indicator comes after the regions. Clicks and drags go back to the model
 * or to setColumnWidth. Hit tests use the same line height and region offsets as painting, so the
 * two must change together.
 */
#include "grid_header.h"

#include "data_grid.h"
#include "grid_geometry.h"
#include "grid_text.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QTimer>

namespace {

// The column's own style wins, then the grid's header style, then the palette. An invalid QColor
// in the grid style means "not set", hence the isValid test before it is used.
QColor headerBackground(const DataGrid *g, const std::optional<CellStyle> &own)
{
    if (own && own->background)
        return *own->background;
    const QColor c = g->styles().header.background;
    return c.isValid() ? c : g->palette().color(QPalette::Button);
}

// Same order of choice as headerBackground, ending at the palette's button text.
QColor headerForeground(const DataGrid *g, const std::optional<CellStyle> &own)
{
    if (own && own->foreground)
        return *own->foreground;
    const QColor c = g->styles().header.foreground;
    return c.isValid() ? c : g->palette().color(QPalette::ButtonText);
}

// Only the right and bottom edges are drawn; the neighbouring cells supply the other two, so
// shared borders stay one line thick. The painter is left with the line colour as its pen, so
// callers set a text pen afterwards.
void drawHeaderCell(QPainter &p, const QRect &r, const QColor &bg, const QColor &line)
{
    p.fillRect(r, bg);
    p.setPen(line);
    p.drawLine(r.topRight(), r.bottomRight());
    p.drawLine(r.bottomLeft(), r.bottomRight());
}

} // namespace

// ------------------------------------------------------------------ header

GridHeaderArea::GridHeaderArea(DataGrid *grid) : QWidget(grid), m_grid(grid)
{
    // Without tracking, Qt sends move events only while a button is down, and the cursor could not
    // change over a column edge.
    setMouseTracking(true);
}

// Height of one header line, shared by painting and the hit tests. A base row height of 20 with a
// 15 pixel font gives max(20, 25) = 25.
int GridHeaderArea::lineHeight() const
{
    return std::max(m_grid->baseRowHeight(), fontMetrics().height() + 10);
}

// A null rectangle means there is no check box; painting and clicking both test for that.
// Otherwise the box is 16 pixels square, centred vertically: in a 50 pixel header its top is at
// 17.
QRect GridHeaderArea::selectAllRect() const
{
    const GridGeometry &geo = *m_grid->m_geo;
    if (!m_grid->options().checkBoxes || geo.checkBoxWidth <= 0)
        return QRect();
    return QRect(2, (height() - 16) / 2, 16, 16);
}

void GridHeaderArea::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const GridGeometry &geo = *m_grid->m_geo;
    const GridModel *model = m_grid->gridModel();
    const int lineH = lineHeight();
    // Captions start below the band lines: two band levels of 25 pixels put them at y = 50, and
    // they take the rest of the height.
    const int capTop = geo.bandLevels * lineH;
    const int hs = m_grid->hscroll();
    const QColor line = m_grid->styles().gridLine.darker(125);
    QFont font = m_grid->font();
    if (m_grid->styles().header.hasFont)
        font = m_grid->styles().header.font;
    p.setFont(font);

    const QColor plainBg = headerBackground(m_grid, std::nullopt);
    p.fillRect(rect(), plainBg);

    // bands and captions per region, clipped like the rows
    for (int pass : {1, 0, 2}) {
        // The cast relies on GridRegion counting Left, Middle, Right from 0. The middle region
        // goes first, then the fixed ones.
        const GridRegion region = GridRegion(pass);
        const QRect clip = geo.regionClip(region, 0, height());
        if (clip.width() <= 0)
            continue;
        // The saved state is restored after each region, so one region's clip does not limit the
        // next, nor the separators and indicator drawn at the end.
        p.save();
        p.setClipRect(clip);
        for (const GridGeometry::BandCell &bc : geo.bandCells) {
            if (bc.region != region)
                continue;
            const GridBand &band = m_grid->bands()[size_t(bc.band)];
            const QRect r(geo.toViewport(region, bc.x, hs), bc.level * lineH, bc.width, bc.lines * lineH);
            std::optional<CellStyle> st = band.headerStyle;
            // A band's colour is looked up in its own style, then the bandHeader style, then the
            // plain header colour.
            QColor bg = st && st->background ? *st->background
                : m_grid->styles().bandHeader.background.isValid() ? m_grid->styles().bandHeader.background : plainBg;
            drawHeaderCell(p, r, bg, line);
            p.setPen(st && st->foreground ? *st->foreground
                     : m_grid->styles().bandHeader.foreground.isValid() ? m_grid->styles().bandHeader.foreground
                                                                         : headerForeground(m_grid, std::nullopt));
            QFont f = font;
            if (st && st->bold)
                f.setBold(*st->bold);
            p.setFont(f);
            // centred on the part of a wide band that is in view
            const QRect shown = r.intersected(clip).adjusted(3, 0, -3, 0);
            drawGridTextElided(p, shown, Qt::AlignCenter, band.caption);
            // Back to the shared font, so a bold band does not affect what follows.
            p.setFont(font);
        }
        for (const GridGeometry::Col &c : geo.cols) {
            if (c.region != region)
                continue;
            const QRect r(geo.toViewport(region, c.x, hs), capTop, c.width, height() - capTop);
            // The placeholder of an empty band has no model column, so it gets a bare cell and
            // must be skipped before the model is asked for column -1.
            if (c.column < 0) {
                drawHeaderCell(p, r, plainBg, line);
                continue;
            }
            const GridColumn &col = model->column(c.column);
            drawHeaderCell(p, r, headerBackground(m_grid, col.headerStyle), line);
            p.setPen(headerForeground(m_grid, col.headerStyle));
            QRect textRect = r.adjusted(3, 0, -3, 0);
            const auto order = model->sortOrderOf(c.column);
            // Makes room for the sort mark. With the cell's right edge at 100 the text stops at
            // 87, while the triangle spans 88 to 96.
            if (order)
                textRect.setRight(textRect.right() - 10);
            QFont f = font;
            if (col.headerStyle && col.headerStyle->bold)
                f.setBold(*col.headerStyle->bold);
            p.setFont(f);
            drawGridTextElided(p, textRect, col.headerAlignment, col.caption);
            p.setFont(font);
            if (order) {
                const int cx = r.right() - 8, cy = r.center().y();
                QPolygon tri;
                // Ascending points up, with its tip at cy - 3; descending points down.
                if (*order == Qt::AscendingOrder)
                    tri << QPoint(cx - 4, cy + 2) << QPoint(cx + 4, cy + 2) << QPoint(cx, cy - 3);
                else
                    tri << QPoint(cx - 4, cy - 2) << QPoint(cx + 4, cy - 2) << QPoint(cx, cy + 3);
                // Smoothing is on for the triangle only and switched off again, so the cell lines
                // stay sharp. The brush is reset for the same reason.
                p.setRenderHint(QPainter::Antialiasing, true);
                p.setBrush(headerForeground(m_grid, col.headerStyle));
                p.setPen(Qt::NoPen);
                p.drawPolygon(tri);
                p.setRenderHint(QPainter::Antialiasing, false);
                p.setBrush(Qt::NoBrush);
            }
        }
        p.restore();
    }

    // fixed-band separators run through the header too
    const QColor sep = m_grid->styles().fixedSeparator;
    // The left separator follows the left region's content: a region starting at 40 and 100 wide
    // puts it at x = 140. The right one ends where the right region starts.
    if (geo.separatorLeft)
        p.fillRect(QRect(geo.regionStart[0] + geo.regionWidth[0], 0, geo.separatorWidth, height()), sep);
    if (geo.separatorRight)
        p.fillRect(QRect(geo.regionStart[2] - geo.separatorWidth, 0, geo.separatorWidth, height()), sep);

    // indent and indicator
    if (geo.indentWidth > 0)
        drawHeaderCell(p, QRect(geo.indicatorWidth, 0, geo.indentWidth, height()), plainBg, line);
    if (geo.indicatorWidth > 0) {
        const QRect ind(0, 0, geo.indicatorWidth, height());
        drawHeaderCell(p, ind, plainBg, line);
        GridIndicatorCell cell;
        cell.kind = GridIndicatorCell::Kind::Header;
        // The cell given to the painter hook leaves out the check box part: an indicator of 60
        // with a box part of 20 gives x = 20 and width 40. One pixel less in height keeps the
        // bottom line visible.
        cell.rect = QRect(geo.checkBoxWidth, 0, geo.indicatorWidth - geo.checkBoxWidth, height() - 1);
        cell.hasRecords = model->dataRowCount() > 0;
        cell.palette = m_grid->palette();
        cell.font = font;
        p.setPen(headerForeground(m_grid, std::nullopt));
        // The default caption is drawn when no hook is set or when the hook returns false.
        if (!(m_grid->m_indicatorPainter && m_grid->m_indicatorPainter(&p, cell)))
            drawGridText(p, cell.rect.adjusted(2, 0, -1, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("序号"));
        const QRect box = selectAllRect();
        if (!box.isNull()) {
            QStyleOptionButton opt;
            opt.rect = box;
            opt.state = QStyle::State_Enabled;
            const Qt::CheckState st = model->allCheckedState();
            opt.state |= st == Qt::Checked ? QStyle::State_On : st == Qt::PartiallyChecked ? QStyle::State_NoChange : QStyle::State_Off;
            m_grid->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, &p, m_grid);
        }
    }
}

// Returns the first slot whose right edge lies within 3 pixels of pos, or -1. Band lines and blank
// slots give no match, so callers may use the slot's model column directly.
int GridHeaderArea::resizeSlotAt(const QPoint &pos) const
{
    if (!m_grid->options().columnSizing)
        return -1;
    const GridGeometry &geo = *m_grid->m_geo;
    const int capTop = geo.bandLevels * lineHeight();
    if (pos.y() < capTop)
        return -1;
    const int hs = m_grid->hscroll();
    for (int i = 0; i < int(geo.cols.size()); ++i) {
        const GridGeometry::Col &c = geo.cols[size_t(i)];
        if (c.column < 0)
            continue;
        const int right = geo.toViewport(c.region, c.x + c.width, hs);
        const QRect clip = geo.regionClip(c.region, 0, height());
        // Skips edges scrolled out of their region, which would otherwise be caught under a fixed
        // region. The 3 extra pixels matter because QRect::right() is the last pixel inside, so
        // the edge of a column that ends its region lies one pixel beyond it.
        if (right < clip.left() || right > clip.right() + 3)
            continue;
        if (std::abs(pos.x() - right) <= 3)
            return i;
    }
    return -1;
}

// Tries the column edge first, then the check box, then sorting, and returns at the first match,
// so grabbing an edge does not also sort the column.
void GridHeaderArea::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() != Qt::LeftButton)
        return;
    const int rs = resizeSlotAt(pos);
    if (rs >= 0) {
        m_resizing = rs;
        m_resizeStartX = pos.x();
        m_resizeStartWidth = m_grid->m_geo->cols[size_t(rs)].width;
        return;
    }
    const QRect box = selectAllRect();
    // The clickable area is 3 pixels larger on each side than the drawn box, 22 by 22 in all.
    if (!box.isNull() && box.adjusted(-3, -3, 3, 3).contains(pos)) {
        GridModel *model = m_grid->gridModel();
        // A partly checked table becomes fully checked; only a fully checked one is cleared.
        model->setAllChecked(model->allCheckedState() != Qt::Checked);
        update();
        return;
    }
    const GridGeometry &geo = *m_grid->m_geo;
    if (!m_grid->options().sorting || pos.y() < geo.bandLevels * lineHeight())
        return;
    const int slot = geo.slotAt(pos.x(), m_grid->hscroll());
    if (slot < 0 || geo.cols[size_t(slot)].column < 0)
        return;
    const int column = geo.cols[size_t(slot)].column;
    GridModel *model = m_grid->gridModel();
    // Finishes a running edit before the sort keys are read and the order changes.
    m_grid->commitEdit();
    auto keys = model->sortKeys();
    const auto current = model->sortOrderOf(column);
    // An unsorted or descending column becomes ascending, an ascending one descending. Ctrl
    // ignores this and drops the column from the keys.
    const Qt::SortOrder next = current && *current == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    if (event->modifiers() & Qt::ControlModifier) {
        keys.erase(std::remove_if(keys.begin(), keys.end(), [&](const GridModel::SortKey &k) { return k.column == column; }),
                   keys.end());
        model->setSortKeys(keys);
    } else if (event->modifiers() & Qt::ShiftModifier) {
        // Shift keeps the other keys. A column already among them is flipped in place and keeps
        // its priority; a new one is added as the last key.
        bool found = false;
        for (auto &k : keys)
            if (k.column == column) {
                k.order = next;
                found = true;
            }
        if (!found)
            keys.push_back({column, next});
        model->setSortKeys(keys);
    } else {
        // A plain click sorts by this column through sort(), without passing on the present key
        // list.
        model->sort(column, next);
    }
    update();
}

void GridHeaderArea::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (m_resizing >= 0) {
        const GridGeometry::Col &c = m_grid->m_geo->cols[size_t(m_resizing)];
        // Measured from the values stored at the press, so rounding or the limit adds no drift. A
        // width of 80 pressed at x = 200 becomes 110 at x = 230, and 12, the lower limit, at x =
        // 100.
        m_grid->setColumnWidth(c.column, std::max(12, m_resizeStartWidth + pos.x() - m_resizeStartX));
        return;
    }
    setCursor(resizeSlotAt(pos) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void GridHeaderArea::mouseReleaseEvent(QMouseEvent *)
{
    // -1 means no drag is running; moves then only set the cursor.
    m_resizing = -1;
}

void GridHeaderArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    // a double click on a column edge fits the column to its widest visible text
    const int rs = resizeSlotAt(event->position().toPoint());
    if (rs < 0)
        return;
    const int column = m_grid->m_geo->cols[size_t(rs)].column;
    const GridModel *model = m_grid->gridModel();
    const QFontMetrics fm = m_grid->fontMetrics();
    // The caption is measured with this widget's font and the cells below with the grid's, each
    // with its own padding.
    int w = fontMetrics().horizontalAdvance(model->column(column).caption) + 16;
    const int top = m_grid->topRow();
    // Looks at no more than 200 rows from the top visible one, so the cost does not grow with the
    // table. Rows of other kinds than Data are passed over.
    for (int r = top; r < model->rowCount() && r < top + 200; ++r)
        if (model->rowKind(r) == GridModel::RowKind::Data)
            w = std::max(w, fm.horizontalAdvance(model->displayText(r, column)) + 12);
    // One very long text cannot widen the column beyond 600 pixels.
    m_grid->setColumnWidth(column, std::min(w, 600));
}

void GridHeaderArea::leaveEvent(QEvent *)
{
    // During a drag the pointer may leave the header, and the sizing cursor has to stay until the
    // drag is over.
    if (m_resizing < 0)
        unsetCursor();
}

// ------------------------------------------------------------------ footer

GridFooterArea::GridFooterArea(DataGrid *grid) : QWidget(grid), m_grid(grid)
{
}

// Paints the summaries under their columns, with the same region order and clipping as the header.
// For long tables, sums that are not ready are left blank here and queued for a later pass.
void GridFooterArea::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const GridGeometry &geo = *m_grid->m_geo;
    const GridModel *model = m_grid->gridModel();
    const GridStyles &st = m_grid->styles();
    const QColor bg = st.footer.background.isValid() ? st.footer.background : m_grid->palette().color(QPalette::Button);
    const QColor fg = st.footer.foreground.isValid() ? st.footer.foreground : m_grid->palette().color(QPalette::ButtonText);
    const QColor line = st.gridLine.darker(125);
    p.fillRect(rect(), bg);
    p.setPen(line);
    p.drawLine(0, 0, width(), 0);
    QFont font = m_grid->font();
    if (st.footer.hasFont)
        font = st.footer.font;
    p.setFont(font);
    const int hs = m_grid->hscroll();
    // Sums over a long table are made right after this paint, not in it: the
    // rows show at once and the footer follows a moment later.
    constexpr int kSumLaterRows = 100000;
    // 99,999 data rows are still summed during the paint; from 100,000 on, only sums that are
    // already available are shown.
    const bool sumLater = model->dataRowCount() >= kSumLaterRows;
    bool sumsPending = false;
    for (int pass : {1, 0, 2}) {
        const GridRegion region = GridRegion(pass);
        const QRect clip = geo.regionClip(region, 0, height());
        if (clip.width() <= 0)
            continue;
        p.save();
        p.setClipRect(clip);
        for (const GridGeometry::Col &c : geo.cols) {
            if (c.region != region || c.column < 0)
                continue;
            const QRect r(geo.toViewport(region, c.x, hs), 1, c.width, height() - 1);
            p.setPen(line);
            p.drawLine(r.topRight(), r.bottomRight());
            // The cell's line is already drawn, so only the text is missing until the next paint.
            if (sumLater && !model->isFooterReady(c.column)) {
                sumsPending = true;
                continue;
            }
            const QString text = model->footerText(c.column);
            if (text.isEmpty())
                continue;
            const int tc = model->tableColumnOf(c.column);
            // Numbers go to the right, except in image combo columns, which stay left even over a
            // numeric field. A negative table column means there is no field type to look at, so
            // the text goes left too.
            const bool numeric = tc >= 0 && isNumericType(model->table()->column(tc).type)
                && model->column(c.column).editor != GridEditorKind::ImageCombo;
            p.setPen(fg);
            drawGridTextElided(p, r.adjusted(4, 0, -4, 0), (numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, text);
        }
        p.restore();
    }
    if (geo.separatorLeft)
        p.fillRect(QRect(geo.regionStart[0] + geo.regionWidth[0], 0, geo.separatorWidth, height()), st.fixedSeparator);
    if (geo.separatorRight)
        p.fillRect(QRect(geo.regionStart[2] - geo.separatorWidth, 0, geo.separatorWidth, height()), st.fixedSeparator);
    if (geo.indicatorWidth > 0) {
        GridIndicatorCell cell;
        cell.kind = GridIndicatorCell::Kind::Footer;
        cell.rect = QRect(geo.checkBoxWidth, 0, geo.indicatorWidth - geo.checkBoxWidth, height());
        cell.palette = m_grid->palette();
        cell.font = font;
        // Unlike in the header, the hook's result is not used, as there is no default text to fall
        // back to.
        if (m_grid->m_indicatorPainter)
            m_grid->m_indicatorPainter(&p, cell);
    }
    // The flag keeps repeated paints from queuing more than one pass. A zero timer runs once
    // control is back in the event loop, and passing this as its context drops the call if the
    // footer is destroyed first.
    if (sumsPending && !m_sumsQueued) {
        m_sumsQueued = true;
        QTimer::singleShot(0, this, [this]() {
            m_sumsQueued = false;
            const GridModel *m = m_grid->gridModel();
            // Reads the columns afresh, since they may have changed since the paint. footerText is
            // called for its computation and the text is dropped; the update then paints the
            // results.
            for (const GridGeometry::Col &c : m_grid->m_geo->cols)
                if (c.column >= 0)
                    m->footerText(c.column);
            update();
        });
    }
}
