/*
 * Draws single-line cell text from one shaped layout, falling back to the painter's own drawText
 * for text that needs its handling. The constructor decides which path applies; callers must check
 * isLaidOut() before draw(), because the line is invalid otherwise. The eliding variant measures
 * with that layout first and asks for a shortened string only when the text is too wide or was not
 * laid out.
 */
#include "grid_text.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

bool ownLayoutDraws(const QPainter &p, QStringView text, Qt::Alignment align)
{
    if (text.isEmpty() || text.front() == QLatin1Char(' ') || text.back() == QLatin1Char(' '))
        return false;
    // A right-to-left painter would swap left and right alignment, which draw() does not do.
    if ((align & (Qt::AlignJustify | Qt::AlignAbsolute)) || p.layoutDirection() == Qt::RightToLeft)
        return false;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        // controls (breaks, tabs, length variants), right-to-left scripts and marks
        if (u < 0x20 || (u >= 0x7f && u < 0xa0) || (u >= 0x0590 && u < 0x0900) || (u >= 0x200e && u <= 0x200f)
            || (u >= 0x2028 && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069) || (u >= 0xfb1d && u < 0xfe00)
            || (u >= 0xfe70 && u < 0xff00) || ch.isSurrogate())
            return false;
    }
    return true;
}

} // namespace

GridTextLine::GridTextLine(const QPainter &p, const QString &text, Qt::Alignment align) : m_align(align)
{
    if (!ownLayoutDraws(p, text, align))
        return;
    m_layout.setText(text);
    m_layout.setFont(p.font());
    m_layout.setCacheEnabled(true);     // kept for draw(): else shaped again there
    m_layout.beginLayout();
    m_line = m_layout.createLine();
    // Far wider than a cell, so the line is not wrapped and holds the whole text.
    m_line.setLineWidth(0x01000000);
    m_layout.endLayout();
}

void GridTextLine::draw(QPainter &p, const QRect &r) const
{
    const qreal height = m_line.ascent() + m_line.descent();
    const qreal width = m_line.horizontalAdvance();
    qreal yoff = 0;
    if (m_align & Qt::AlignBottom)
        yoff = r.height() - height;
    else if (m_align & Qt::AlignVCenter)
        yoff = (r.height() - height) / 2;
    // Offsets go negative for oversized text: 80 wide, right-aligned in 50, it starts at -30, so
    // its end stays visible.
    qreal xoff = 0;
    if (m_align & Qt::AlignRight)
        xoff = r.width() - width;
    else if (m_align & Qt::AlignHCenter)
        xoff = (r.width() - width) / 2;
    const QPointF at(r.x() + xoff, r.y() + yoff);
    // clipped to the rectangle only when it does not hold the text
    const bool clip = !QRectF(r).contains(QRectF(at, QSizeF(m_line.naturalTextWidth(), height)));
    if (clip) {
        p.save();
        p.setClipRect(r, Qt::IntersectClip);
    }
    m_line.draw(&p, at);
    if (clip)
        p.restore();
}

void drawGridText(QPainter &p, const QRect &r, Qt::Alignment align, const QString &text)
{
    const GridTextLine line(p, text, align);
    if (line.isLaidOut())
        line.draw(p, r);
    else if (!text.isEmpty())
        p.drawText(r, int(align) | Qt::TextSingleLine, text);
}

void drawGridTextElided(QPainter &p, const QRect &r, Qt::Alignment align, const QString &text)
{
    // When the text has to be shortened, the result is a new string, which drawGridText shapes
    // again.
    const GridTextLine line(p, text, align);
    // elidedText keeps a text whose width is within the rectangle
    if (line.isLaidOut() && line.advance() <= qreal(r.width()))
        line.draw(p, r);
    else if (!text.isEmpty())
        drawGridText(p, r, align, p.fontMetrics().elidedText(text, Qt::ElideRight, r.width()));
}
