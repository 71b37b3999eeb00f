/*
 * Computes window rectangles for cascading and tiling by plain integer arithmetic; no windows or
 * an empty area gives an empty list.
 */
#include "shell/window_arrangement.h"

#include <QtMath>

QList<QRect> CascadeRects(const QSize &area, int count, int step)
{
    QList<QRect> rects;
    if (count <= 0 || area.isEmpty())
        return rects;
    step = qMax(1, step);
    auto side = [count, step](int total) {
        const int wanted = total - (count - 1) * step;
        return qBound(1, qMax(wanted, total * 3 / 4), total);
    };
    const int w = side(area.width());
    const int h = side(area.height());
    // Area 1000x800, 20 windows, step 30: each is 750x600, and min(250/30, 200/30) + 1 = 7 places,
    // so the eighth window starts at the top left again.
    const int places = qMax(1, qMin((area.width() - w) / step, (area.height() - h) / step) + 1);
    for (int i = 0; i < count; ++i) {
        const int k = i % places;
        rects.append(QRect(k * step, k * step, w, h));
    }
    return rects;
}

QList<QRect> TileRects(const QSize &area, int count)
{
    QList<QRect> rects;
    if (count <= 0 || area.isEmpty())
        return rects;
    const int cols = qCeil(qSqrt(count));
    const int rows = (count + cols - 1) / cols;
    for (int i = 0; i < count; ++i) {
        const int row = i / cols;
        // Five windows give 3 columns and 2 rows; the last row holds 5 - 3 = 2, each half the
        // width.
        const int inRow = row == rows - 1 ? count - row * cols : cols;
        const int col = i % cols;
        // Edges from whole fractions of the area: neighbours meet exactly.
        const int x0 = col * area.width() / inRow, x1 = (col + 1) * area.width() / inRow;
        const int y0 = row * area.height() / rows, y1 = (row + 1) * area.height() / rows;
        rects.append(QRect(x0, y0, x1 - x0, y1 - y0));
    }
    return rects;
}
