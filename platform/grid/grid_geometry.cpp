/*
 * Lays out a grid's columns in three regions, Left, Middle and Right, and maps a position back to
 * a column. build() turns visible columns, and bands if used, into slots whose x counts from the
 * start of their region. place() then fixes where the regions start for a viewport width, so it
 * has to run after build() and before regionClip() or slotAt().
 */
#include "grid_geometry.h"

#include <algorithm>
#include <functional>

namespace {

GridRegion regionOf(GridFixedKind k)
{
    return k == GridFixedKind::Left ? GridRegion::Left : k == GridFixedKind::Right ? GridRegion::Right : GridRegion::Middle;
}

} // namespace

void GridGeometry::build(const std::vector<GridColumn> &columns, const std::vector<GridBand> &bands, bool banded,
                         bool showBandHeaders, int indicatorW, int checkBoxW, int indentW, int separatorW)
{
    cols.clear();
    bandCells.clear();
    bandLevels = 0;
    indicatorWidth = indicatorW;
    checkBoxWidth = checkBoxW;
    indentWidth = indentW;
    separatorWidth = separatorW;
    std::fill(std::begin(regionWidth), std::end(regionWidth), 0);

    if (!banded || bands.empty()) {
        // Three passes group the slots by region, each in model order. The region's number is also
        // its index into regionWidth. Left columns of width 100 and 5 get x 0 and 100; the second
        // is widened to 8, making the region 108.
        for (int pass = 0; pass < 3; ++pass) {
            const GridRegion want = GridRegion(pass);
            for (int c = 0; c < int(columns.size()); ++c) {
                const GridColumn &col = columns[size_t(c)];
                if (!col.visible || regionOf(col.fixed) != want)
                    continue;
                Col slot;
                slot.column = c;
                slot.region = want;
                slot.x = regionWidth[pass];
                slot.width = std::max(8, col.width);
                regionWidth[pass] += slot.width;
                cols.push_back(slot);
            }
        }
        return;
    }

    const int nb = int(bands.size());
    std::vector<std::vector<int>> childBands(static_cast<size_t>(nb));
    std::vector<std::vector<int>> bandCols(static_cast<size_t>(nb));
    std::vector<int> topLevel;
    for (int b = 0; b < nb; ++b) {
        const int p = bands[size_t(b)].parent;
        // A parent that is out of range or the band itself makes it a top-level band. Bands whose
        // parents form a loop are reached from no top-level band and get no slots.
        if (p >= 0 && p < nb && p != b)
            childBands[size_t(p)].push_back(b);
        else
            topLevel.push_back(b);
    }
    for (int c = 0; c < int(columns.size()); ++c) {
        const int b = columns[size_t(c)].band;
        // In banded mode a column without a valid band gets no slot.
        if (columns[size_t(c)].visible && b >= 0 && b < nb)
            bandCols[size_t(b)].push_back(c);
    }
    // A band shows when it is visible and holds something (or keeps a width).
    std::vector<int> shows(static_cast<size_t>(nb), -1);
    std::function<bool(int, int)> bandShows = [&](int b, int depth) -> bool {
        if (shows[size_t(b)] >= 0)
            return shows[size_t(b)] == 1;
        shows[size_t(b)] = 0;   // guards against cycles
        bool any = !bandCols[size_t(b)].empty() || bands[size_t(b)].emptyWidth > 0;
        // The call stands before "|| any" so that every child is evaluated. Skipped children would
        // keep -1 and be left out of the layout, which takes only bands marked 1.
        if (depth < 32)
            for (int ch : childBands[size_t(b)])
                any = bandShows(ch, depth + 1) || any;
        shows[size_t(b)] = (bands[size_t(b)].visible && any) ? 1 : 0;
        return shows[size_t(b)] == 1;
    };
    int depthMax = 0;
    std::function<void(int, int)> measureDepth = [&](int b, int level) {
        depthMax = std::max(depthMax, level + 1);
        if (level < 32)
            for (int ch : childBands[size_t(b)])
                if (shows[size_t(ch)] == 1)
                    measureDepth(ch, level + 1);
    };
    for (int b : topLevel)
        if (bandShows(b, 0))
            measureDepth(b, 0);
    // Without headers the columns keep their band order, but no band cells are made.
    bandLevels = showBandHeaders ? depthMax : 0;

    // Places the band's own columns, then its child bands, and returns the x after them. Columns
    // of 100 and 60 from x 0 put a child at 160.
    std::function<int(int, GridRegion, int, int)> place = [&](int b, GridRegion region, int x, int level) -> int {
        const int start = x;
        const bool hasChildren = std::any_of(childBands[size_t(b)].begin(), childBands[size_t(b)].end(),
                                             [&](int ch) { return shows[size_t(ch)] == 1; });
        for (int c : bandCols[size_t(b)]) {
            Col slot;
            slot.column = c;
            slot.band = b;
            slot.region = region;
            slot.x = x;
            slot.width = std::max(8, columns[size_t(c)].width);
            x += slot.width;
            cols.push_back(slot);
        }
        if (level < 32)
            for (int ch : childBands[size_t(b)])
                if (shows[size_t(ch)] == 1)
                    x = place(ch, region, x, level + 1);
        // Nothing was placed, so a slot with column -1 holds the band's width open.
        if (x == start && bands[size_t(b)].emptyWidth > 0) {
            Col slot;
            slot.column = -1;
            slot.band = b;
            slot.region = region;
            slot.x = x;
            slot.width = bands[size_t(b)].emptyWidth;
            x += slot.width;
            cols.push_back(slot);
        }
        if (bandLevels > 0) {
            BandCell cell;
            cell.band = b;
            cell.region = region;
            cell.x = start;
            cell.width = x - start;
            cell.level = level;
            // A band without shown children reaches down to the columns: at level 1 of 3 it takes
            // 2 lines.
            cell.lines = hasChildren ? 1 : std::max(1, bandLevels - level);
            bandCells.push_back(cell);
        }
        return x;
    };
    for (int pass = 0; pass < 3; ++pass) {
        const GridRegion want = GridRegion(pass);
        for (int b : topLevel) {
            // Only the top-level band's fixed setting counts; its children follow it into the
            // region.
            if (shows[size_t(b)] != 1 || regionOf(bands[size_t(b)].fixed) != want)
                continue;
            regionWidth[pass] = place(b, want, regionWidth[pass], 0);
        }
    }
}

void GridGeometry::place(int viewportWidth)
{
    separatorLeft = regionWidth[0] > 0;
    separatorRight = regionWidth[2] > 0;
    regionStart[0] = dataStart();
    regionStart[1] = regionStart[0] + regionWidth[0] + (separatorLeft ? separatorWidth : 0);
    // With start 242, viewport 1000 and a right width of 150, this is 850, and a separator of 2
    // leaves the middle 606. In a narrow viewport the right region stops at the middle's start and
    // the middle shrinks to 0.
    regionStart[2] = std::max(regionStart[1], viewportWidth - regionWidth[2]);
    middleViewWidth = std::max(0, regionStart[2] - (separatorRight ? separatorWidth : 0) - regionStart[1]);
}

QRect GridGeometry::regionClip(GridRegion r, int top, int height) const
{
    switch (r) {
    case GridRegion::Left:
        return QRect(regionStart[0], top, regionWidth[0], height);
    case GridRegion::Middle:
        // The visible width, not regionWidth[1], because the middle scrolls.
        return QRect(regionStart[1], top, middleViewWidth, height);
    case GridRegion::Right:
        return QRect(regionStart[2], top, regionWidth[2], height);
    }
    return QRect();
}

int GridGeometry::indexOfColumn(int modelColumn) const
{
    for (int i = 0; i < int(cols.size()); ++i)
        if (cols[size_t(i)].column == modelColumn)
            return i;
    return -1;
}

// Returns an index into cols, possibly of an empty band's slot, or -1 on a separator or beyond the
// columns.
int GridGeometry::slotAt(int x, int hscroll) const
{
    for (int pass : {0, 2, 1}) {
        const GridRegion r = GridRegion(pass);
        const QRect clip = regionClip(r, 0, 1);
        // QRect's right() is inclusive, so a region of width 0 matches no x.
        if (x < clip.left() || x > clip.right())
            continue;
        for (int i = 0; i < int(cols.size()); ++i) {
            const Col &c = cols[size_t(i)];
            if (c.region != r)
                continue;
            const int vx = toViewport(r, c.x, hscroll);
            if (x >= vx && x < vx + c.width)
                return i;
        }
    }
    return -1;
}
