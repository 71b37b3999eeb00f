/*
 * Draws a ring of sectors and moves the bright one on by one at each timer tick. The timer calls
 * advance(), which changes m_step and asks for a repaint. paintEvent() then works out geometry and
 * fading afresh from the widget size, m_step and whether the timer runs, so nothing drawn is kept
 * between paints.
 */
#include "wait_spinner.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QtMath>

WaitSpinner::WaitSpinner(QWidget *parent) : QWidget(parent), m_timer(new QTimer(this))
{
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, &WaitSpinner::advance);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void WaitSpinner::start()
{
    m_timer->start();
}

void WaitSpinner::stop()
{
    m_timer->stop();
    update();
}

bool WaitSpinner::isAnimating() const
{
    return m_timer->isActive();
}

void WaitSpinner::setColor(const QColor &c)
{
    m_color = c;
    update();
}

void WaitSpinner::setInterval(int ms)
{
    m_timer->setInterval(ms);
}

QSize WaitSpinner::sizeHint() const
{
    return QSize(64, 64);
}

void WaitSpinner::advance()
{
    m_step = (m_step + 1) % m_sectors;
    update();
}

void WaitSpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    const qreal outer = side / 2.0 - 1.0;
    const qreal inner = outer * 0.55;
    const QPointF centre(width() / 2.0, height() / 2.0);
    const qreal span = 360.0 / m_sectors;
    const qreal gap = span * 0.25;
    const QRectF outerRect(centre.x() - outer, centre.y() - outer, 2 * outer, 2 * outer);
    const QRectF innerRect(centre.x() - inner, centre.y() - inner, 2 * inner, 2 * inner);

    for (int i = 0; i < m_sectors; ++i) {
        // Distance behind the bright sector, so that a tail fades out.
        const int behind = (m_step - i + m_sectors) % m_sectors;
        QColor c = m_color;
        // With 12 sectors alpha drops by 0.85 / 11, about 0.077, per sector: 1.0 at the bright
        // one, 0.15 at the one 11 behind. A stopped ring is an even 0.35, which is why stop() has
        // to repaint.
        const qreal alpha = isAnimating() ? qMax(0.15, 1.0 - behind * (0.85 / (m_sectors - 1))) : 0.35;
        c.setAlphaF(float(alpha));

        // Clockwise from twelve o'clock.
        const qreal start = 90.0 - i * span - gap / 2.0;
        // Qt counts angles counter-clockwise, so a clockwise sweep is negative. With 12 sectors
        // span is 30 and gap 7.5: sector 0 runs from 86.25 to 63.75 degrees.
        const qreal sweep = -(span - gap);
        QPainterPath path;
        path.arcMoveTo(outerRect, start);
        path.arcTo(outerRect, start, sweep);
        // The inner arc runs back the other way, so the path outlines a ring segment instead of
        // crossing itself.
        path.arcTo(innerRect, start + sweep, -sweep);
        path.closeSubpath();
        p.fillPath(path, c);
    }
}
