#pragma once
// Horizontal layout of a DataGrid: the indicator, the group indent, the
// fixed-left region, the scrolling middle and the fixed-right region, the
// visible columns in display order and the band header cells above them.
#include "grid_types.h"

#include <QRect>
#include <vector>

enum class GridRegion : quint8 { Left, Middle, Right };

struct GridGeometry {
    struct Col {
        int column = -1;        // model column; -1 = the blank area of an empty band
        int band = -1;
        GridRegion region = GridRegion::Middle;
        int x = 0;              // inside its region
        int width = 0;
    };
    struct BandCell {
        int band = -1;
        GridRegion region = GridRegion::Middle;
        int x = 0;              // inside its region
        int width = 0;
        int level = 0;          // header line
        int lines = 1;          // header lines it covers
    };

    std::vector<Col> cols;
    std::vector<BandCell> bandCells;
    int bandLevels = 0;         // header lines above the column captions
    int indicatorWidth = 0;
    int checkBoxWidth = 0;      // part of the indicator holding the check box
    int indentWidth = 0;
    int regionWidth[3] = {0, 0, 0};   // content widths
    int separatorWidth = 0;

    // Viewport placement, set by place().
    int regionStart[3] = {0, 0, 0};
    int middleViewWidth = 0;
    bool separatorLeft = false;
    bool separatorRight = false;

    // Builds the column order and band cells.
    void build(const std::vector<GridColumn> &columns, const std::vector<GridBand> &bands, bool banded,
               bool showBandHeaders, int indicatorWidth, int checkBoxWidth, int indentWidth, int separatorWidth);
    // Places the regions in a viewport of the given width.
    void place(int viewportWidth);

    int dataStart() const { return indicatorWidth + indentWidth; }
    // Viewport x of a region-relative x (middle shifted by the scroll offset).
    int toViewport(GridRegion r, int x, int hscroll) const
    {
        return regionStart[int(r)] + x - (r == GridRegion::Middle ? hscroll : 0);
    }
    // The viewport rectangle a region may paint in (height given).
    QRect regionClip(GridRegion r, int top, int height) const;
    int indexOfColumn(int modelColumn) const;  // in cols, -1 when hidden
    // Column slot under a viewport x, -1 when none.
    int slotAt(int x, int hscroll) const;
    int maxHScroll() const { return std::max(0, regionWidth[1] - middleViewWidth); }
};
