/*
 * Encodes text with libqrencode into a matrix of plain 0 and 1 values, which the two drawing
 * functions then turn into squares. QrImage uses whole pixels per module, for a sharp picture,
 * while PaintQr scales by fractions to fill a rectangle of any size. A null matrix draws no
 * modules in either.
 */
#include "qr_code.h"

#include <QImage>
#include <QPainter>
#include <QRectF>

#include <qrencode.h>

#include <algorithm>

QrMatrix EncodeQr(const QString &text)
{
    QrMatrix m;
    if (text.isEmpty())
        return m;
    const QByteArray bytes = text.toUtf8();
    // 8-bit mode keeps every byte as it is; the string API would upper-case
    // or split the text into modes we do not want for links.
    QRcode *code = QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                                     QR_ECLEVEL_M);
    // The library returns null when the text fits no version; the matrix then stays at size 0.
    if (!code)
        return m;
    m.size = code->width;
    m.dark.resize(size_t(m.size) * size_t(m.size));
    // Only the lowest bit of each byte holds the colour; the library uses the others to mark what
    // the module is for.
    for (size_t i = 0; i < m.dark.size(); ++i)
        m.dark[i] = code->data[i] & 1;
    QRcode_free(code);
    return m;
}

QImage QrImage(const QrMatrix &matrix, int moduleWidth, QSize box)
{
    QImage image(box, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (matrix.isNull() || box.isEmpty())
        return image;
    // Four quiet modules on each side make 8. With 25 modules, moduleWidth 4 and a box of 100 by
    // 100, 33 * 4 = 132 is too wide, so w drops to 3 (99). The symbol is then 75 pixels wide and
    // starts at (100 - 75) / 2 = 12.
    const int withQuiet = matrix.size + 8;
    int w = std::max(1, moduleWidth);
    while (w > 1 && withQuiet * w > std::min(box.width(), box.height()))
        --w;
    const int side = matrix.size * w;
    const int left = (box.width() - side) / 2;
    const int top = (box.height() - side) / 2;
    QPainter p(&image);
    for (int y = 0; y < matrix.size; ++y) {
        for (int x = 0; x < matrix.size; ++x) {
            if (matrix.at(x, y))
                p.fillRect(left + x * w, top + y * w, w, w, Qt::black);
        }
    }
    return image;
}

void PaintQr(QPainter &painter, const QRectF &rect, const QrMatrix &matrix, int quietModules, const QColor &dark)
{
    if (matrix.isNull() || rect.isEmpty())
        return;
    // The unit is the side divided by symbol plus margins: 25 modules with 4 quiet ones on each
    // side give 33 units.
    const int total = matrix.size + 2 * std::max(0, quietModules);
    const qreal side = std::min(rect.width(), rect.height());
    const qreal unit = side / total;
    const QRectF square(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter.save();
    // The background covers the quiet zone too, so the symbol keeps its light margin on a coloured
    // page.
    painter.fillRect(square, Qt::white);
    const qreal origin_x = square.left() + quietModules * unit;
    const qreal origin_y = square.top() + quietModules * unit;
    // Slight overlap keeps anti-aliased output free of hairline gaps.
    for (int y = 0; y < matrix.size; ++y) {
        for (int x = 0; x < matrix.size; ++x) {
            if (matrix.at(x, y))
                painter.fillRect(QRectF(origin_x + x * unit, origin_y + y * unit, unit + 0.01, unit + 0.01), dark);
        }
    }
    painter.restore();
}
