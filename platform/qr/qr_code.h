#pragma once
// QR symbols: the module matrix of a text (byte mode, UTF-8, error
// correction level M, the smallest version that holds it), its picture and
// its painting. Shared by the QR code window and the report painter.
#include <QColor>
#include <QSize>
#include <QString>
#include <vector>

class QImage;
class QPainter;
class QRectF;

struct QrMatrix {
    int size = 0;                    // modules per side; 0 when the text could not be encoded
    std::vector<unsigned char> dark; // size * size, row by row, 1 for a dark module

    bool isNull() const { return size <= 0; }
    bool at(int x, int y) const { return dark[size_t(y) * size_t(size) + size_t(x)] != 0; }
};

// Empty text or a text too long for any version gives a null matrix.
QrMatrix EncodeQr(const QString &text);

// The symbol drawn with `moduleWidth` pixels per module, centred in a white
// picture of `box`. When the symbol with its quiet zone of four modules
// does not fit, the module width shrinks until it does (at least 1).
QImage QrImage(const QrMatrix &matrix, int moduleWidth, QSize box);

// Paints the symbol as large as it fits, square and centred in `rect`, with
// a quiet zone of `quietModules` modules and a white background.
void PaintQr(QPainter &painter, const QRectF &rect, const QrMatrix &matrix, int quietModules = 4,
             const QColor &dark = Qt::black);
