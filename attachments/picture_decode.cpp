/*
 * Decodes picture bytes by content: PSD data goes to ReadPsdImage, the rest to QImageReader, and
 * DecodeThumbnail scales what DecodePicture returns.
 */
#include "attachments/picture_decode.h"

#include "attachments/psd_reader.h"

#include <QBuffer>
#include <QImageReader>

QImage DecodePicture(const QByteArray &data, QString *error, const PictureLimits &limits)
{
    auto failed = [error](const QString &text) {
        if (error)
            *error = text;
        return QImage();
    };
    if (data.isEmpty())
        return failed(QStringLiteral("图片内容为空"));
    if (data.size() > limits.maxBytes)
        return failed(QStringLiteral("图片文件过大"));
    if (IsPsdData(data)) {
        PsdLimits psd;
        psd.maxPixels = limits.maxPixels;
        return ReadPsdImage(data, error, psd);
    }
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the picture's metadata, so width and height may come out
    // swapped.
    reader.setAutoTransform(true);
    // The size is asked for before decoding, so an oversized picture is refused before its pixels
    // are read.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > limits.maxPixels)
        return failed(QStringLiteral("图片尺寸过大：%1 x %2").arg(size.width()).arg(size.height()));
    QImage image = reader.read();
    if (image.isNull())
        return failed(QStringLiteral("无法识别的图片格式：%1").arg(reader.errorString()));
    // Repeated because size() is invalid for formats that cannot tell their size beforehand.
    if (qint64(image.width()) * image.height() > limits.maxPixels)
        return failed(QStringLiteral("图片尺寸过大"));
    return image;
}

QImage DecodeThumbnail(const QByteArray &data, int side, QString *error, const PictureLimits &limits)
{
    const QImage image = DecodePicture(data, error, limits);
    // A null image passes through with its error. With side 100, 80 x 60 stays as it is and 400 x
    // 200 becomes 100 x 50.
    if (image.isNull() || (image.width() <= side && image.height() <= side))
        return image;
    return image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
