#pragma once
// Reader of layered picture files (".psd", version 1): the merged image, raw
// or RLE (PackBits); RGB, CMYK and grayscale, 8 and 16 bits per sample; its
// transparency only where the file says so. A file saved without a merged
// image is drawn from its visible 8-bit RGB or grey layers (normal blend);
// anything else there gives an error saying the picture cannot be shown.
// Everything is bounds checked: a short or damaged file gives an error,
// never a read past the end.
#include <QByteArray>
#include <QImage>
#include <QString>

struct PsdLimits {
    qint64 maxPixels = qint64(40) * 1000 * 1000;
};

bool IsPsdData(const QByteArray &data);
// The composite image, or a null image with `error` set.
QImage ReadPsdImage(const QByteArray &data, QString *error, const PsdLimits &limits = {});
