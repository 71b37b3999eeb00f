#pragma once
// Decoding of downloaded pictures, meant for worker threads: the picture
// formats Qt reads (with its plugins) and the layered ".psd" files of our own
// reader, within size and pixel limits.
#include <QByteArray>
#include <QImage>
#include <QString>

struct PictureLimits {
    qint64 maxBytes = qint64(64) << 20;          // encoded size
    qint64 maxPixels = qint64(40) * 1000 * 1000; // width x height
};

// The picture, or a null image with `error` saying why ("无法识别的图片格式").
QImage DecodePicture(const QByteArray &data, QString *error, const PictureLimits &limits = {});
// The same reduced to fit a square of `side` pixels (never enlarged).
QImage DecodeThumbnail(const QByteArray &data, int side, QString *error, const PictureLimits &limits = {});
