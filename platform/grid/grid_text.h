#pragma once
// One line of text in a grid cell, header or footer, drawn as
// QPainter::drawText(rect, align | Qt::TextSingleLine, text) draws it but
// shaped once: the width that decides eliding comes from the same layout
// that is drawn. A few hundred cells a frame make shaping the cost of a
// paint, and drawText shapes again what horizontalAdvance or elidedText
// shaped a moment before.
#include <QString>
#include <QTextLayout>

class QPainter;
class QRect;

class GridTextLine {
public:
    // Laid out in the painter's font, unless the text needs drawText's own
    // handling (line breaks, tabs, right-to-left scripts, spaces at the ends).
    GridTextLine(const QPainter &p, const QString &text, Qt::Alignment align);
    bool isLaidOut() const { return m_line.isValid(); }
    qreal advance() const { return m_line.horizontalAdvance(); }
    // As drawText(r, align | Qt::TextSingleLine) with the text laid out.
    void draw(QPainter &p, const QRect &r) const;

private:
    QTextLayout m_layout;
    QTextLine m_line;
    Qt::Alignment m_align;
};

// drawText(r, align | Qt::TextSingleLine, text) as it stands.
void drawGridText(QPainter &p, const QRect &r, Qt::Alignment align, const QString &text);
// drawText(r, align | Qt::TextSingleLine, fontMetrics().elidedText(text, Qt::ElideRight, r.width())).
void drawGridTextElided(QPainter &p, const QRect &r, Qt::Alignment align, const QString &text);
