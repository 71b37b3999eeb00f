#pragma once
// Where "层叠" and "平铺" put the document windows inside the document area.
// Every window stays wholly inside the area and large enough to use, however
// many there are (the area's own cascade and tile left windows as strips or
// pushed them past the edge).
#include <QList>
#include <QRect>
#include <QSize>

// Cascade: windows of one size, each `step` lower and further right than the
// one before, starting again at the top left when the next would leave the
// area. A window takes at least three quarters of the area each way.
QList<QRect> CascadeRects(const QSize &area, int count, int step);

// Tile: a grid of about as many columns as rows that fills the area without
// gaps or overlaps; a last row with fewer windows shares the whole width.
QList<QRect> TileRects(const QSize &area, int count);
