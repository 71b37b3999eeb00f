#pragma once
// The header (band captions over column captions, the indicator's "select
// all" box, sort marks, column sizing) and the footer (summaries) of a
// DataGrid. Both paint from the grid's geometry so they stay aligned with the
// fixed and scrolling regions.
#include <QWidget>

class DataGrid;

class GridHeaderArea : public QWidget {
public:
    explicit GridHeaderArea(DataGrid *grid);
    int lineHeight() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int resizeSlotAt(const QPoint &pos) const;   // geometry slot whose right edge is under pos
    QRect selectAllRect() const;

    DataGrid *m_grid;
    int m_resizing = -1;        // geometry slot being sized
    int m_resizeStartX = 0;
    int m_resizeStartWidth = 0;
};

class GridFooterArea : public QWidget {
public:
    explicit GridFooterArea(DataGrid *grid);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DataGrid *m_grid;
    bool m_sumsQueued = false;
};
