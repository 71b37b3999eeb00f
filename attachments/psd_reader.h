#pragma once
// Reader of the merged composite image of a layered picture file (".psd",
// version 1): raw or RLE (PackBits) data; RGB, CMYK and grayscale with an
// optional alpha channel; 8 and 16 bits per sample. Everything is bounds
// checked: a short or damaged file gives an error, never a read past the end.
#include <QByteArray>
#include <QImage>
#include <QString>

struct PsdLimits {
    qint64 maxPixels = qint64(40) * 1000 * 1000;
};

bool IsPsdData(const QByteArray &data);
// The composite image, or a null image with `error` set.
QImage ReadPsdImage(const QByteArray &data, QString *error, const PsdLimits &limits = {});
