// The readers of the attachment windows: the layered picture reader, the
// picture decoder's limits, and the PDF merge.
#include "attachments/pdf_merge.h"
#include "attachments/picture_decode.h"
#include "attachments/psd_reader.h"

#include <QBuffer>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QLinearGradient>
#include <QRadialGradient>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>

// Builds small PSD files byte by byte in memory and checks what the picture decoder makes of them:
// exact pixels, whole pictures within a tolerance, or a refusal with a message. The builders nest:
// layerInfo() and resource() produce sections, psd() wraps them in header and merged image, and
// layeredOnly() adds a flag that sends the reader to the layers. The remaining tests cover the
// pixel limit and thumbnails, and the merging and collecting of PDF files in temporary
// directories. Tests with a _data slot run once per row, and no state passes between them.
class TestAttachmentReaders : public QObject {
    Q_OBJECT
private slots:
    void psdImages_data();
    void psdImages();
    void psdLayersRefused_data();
    void psdLayersRefused();
    void psdPictures_data();
    void psdPictures();
    void psdDamaged_data();
    void psdDamaged();
    void decodeLimits();
    void mergeOrder();
    void mergeCorruptInput();
    void collectDroppedFolders();
};

namespace {

// High byte first, as PSD stores its numbers; bits above the low 16 are dropped. 1057 becomes 04
// 21.
void be16(QByteArray &b, quint32 v)
{
    b.append(char(v >> 8));
    b.append(char(v));
}
void be32(QByteArray &b, quint32 v)
{
    be16(b, v >> 16);
    be16(b, v & 0xffff);
}

// The parts of a PSD file the tests vary; the merged image's channel c holds
// planes[c] (row-major, bytes as stored); RLE packs each row as one literal run.
struct PsdFile {
    // Modes used here: 1 greyscale, 3 RGB, 4 CMYK. Depth is bits per sample, so a plane holds
    // width * height * depth / 8 bytes.
    int mode = 3, depth = 8, width = 1, height = 1;
    QList<QByteArray> planes;
    bool rle = false;
    QByteArray resources; // image resource blocks
    QByteArray layers;    // layer info without its length
};

// PackBits without any compression: a header byte n announces n + 1 literal bytes, so rowBytes
// must lie between 1 and 128. A row of 4 bytes gets header 3 and count 5, the header included.
// Counts are added to the caller's list because the file stores them ahead of the data.
QByteArray rleRows(const QByteArray &plane, int rowBytes, int height, QList<int> &counts)
{
    QByteArray data;
    for (int y = 0; y < height; ++y) {
        const QByteArray row = plane.mid(y * rowBytes, rowBytes);
        data.append(char(row.size() - 1));
        data.append(row);
        counts.append(int(row.size()) + 1);
    }
    return data;
}

// The fixed header takes 26 bytes, with the height at offset 14. With no resources and no layers
// the three section lengths end at 38 and the compression word at 40; psdDamaged_data() cuts and
// patches files by these offsets.
QByteArray psd(const PsdFile &f)
{
    QByteArray b("8BPS");
    be16(b, 1);
    b.append(QByteArray(6, '\0'));
    be16(b, quint32(f.planes.size()));
    be32(b, quint32(f.height));
    be32(b, quint32(f.width));
    be16(b, quint32(f.depth));
    be16(b, quint32(f.mode));
    be32(b, 0); // colour mode data
    be32(b, quint32(f.resources.size()));
    b.append(f.resources);
    if (f.layers.isEmpty()) {
        be32(b, 0);
    } else {
        QByteArray info = f.layers;
        // The layer info is padded to an even length, and here the padding is counted in both
        // lengths below.
        if (info.size() % 2)
            info.append('\0');
        // The outer length also covers the inner length field and the global mask length, 4 bytes
        // each: 48 bytes of layer info give 56 here and 48 in the next field.
        be32(b, quint32(info.size() + 8));
        be32(b, quint32(info.size()));
        b.append(info);
        be32(b, 0); // global mask
    }
    // One compression word serves the whole merged image, unlike layers, where every channel has
    // its own.
    be16(b, f.rle ? 1 : 0);
    const int rowBytes = f.width * f.depth / 8;
    if (!f.rle) {
        for (const QByteArray &p : f.planes)
            b.append(p);
        return b;
    }
    // The row counts of all planes come before the first packed row, so the data is gathered apart
    // while the counts build up.
    QByteArray data;
    QList<int> counts;
    for (const QByteArray &p : f.planes)
        data.append(rleRows(p, rowBytes, f.height, counts));
    for (int c : counts)
        be16(b, quint32(c));
    b.append(data);
    return b;
}

// Shorthand for a file with neither resources nor layers.
QByteArray psd(int mode, int depth, int width, int height, const QList<QByteArray> &planes, bool rle)
{
    return psd(PsdFile {mode, depth, width, height, planes, rle, {}, {}});
}

QByteArray resource(int id, const QByteArray &data)
{
    QByteArray b("8BIM");
    be16(b, quint32(id));
    b.append(QByteArray(2, '\0')); // empty name, padded
    be32(b, quint32(data.size()));
    b.append(data);
    // The padding byte is not part of the stored length: the 17 bytes of versionInfo() are
    // announced as 17 and take 18.
    if (data.size() % 2)
        b.append('\0');
    return b;
}

// Resource 1057: version info with the "has real merged data" flag.
QByteArray versionInfo(bool realMergedData)
{
    QByteArray d;
    be32(d, 1);
    d.append(char(realMergedData ? 1 : 0));
    be32(d, 0); // writer name
    be32(d, 0); // reader name
    be32(d, 1);
    return resource(1057, d);
}

// Resource 1053 lists the identifiers of the extra channels. 0 marks the first extra channel as
// the merged image's transparency; another value, such as the 7 used below, marks a saved
// selection.
QByteArray alphaIds(quint32 first)
{
    QByteArray d;
    be32(d, first);
    return resource(1053, d);
}

struct PsdLayer {
    QRect rect;                               // left, top, width, height
    // Ids from 0 up are the colours, -1 is the layer's transparency and -2 its mask.
    QList<std::pair<int, QByteArray>> channels; // id, samples (mask: of maskRect)
    QByteArray blend = "norm";
    int opacity = 255;
    int clipping = 0;
    int flags = 0;                            // 2: hidden
    // While this is null no mask record is written, so a layer with a -2 channel has to set it.
    QRect maskRect{}; // with a -2 channel
    int maskDefault = 0;
    QByteArray extra{}; // additional layer information
    int compression = 0;                      // 0 raw, 1 RLE, 2 ZIP (data left as it is)
};

// The key must have four characters, as exactly four bytes are read from it. Data is not padded;
// the callers pass even lengths.
QByteArray additional(const char *key, const QByteArray &data)
{
    QByteArray b("8BIM");
    b.append(key, 4);
    be32(b, quint32(data.size()));
    b.append(data);
    return b;
}

// Marks a layer record as a group boundary: 1 for the group's own record on top, 3 for the one
// that ends the group at the bottom.
QByteArray section(int type)
{
    QByteArray d;
    be32(d, quint32(type));
    return additional("lsct", d);
}

// Layer info: the count (negative: the merged image has transparency), the
// records bottom to top, then every layer's channel data.
QByteArray layerInfo(const QList<PsdLayer> &layers, bool mergedTransparency = false)
{
    QByteArray b;
    const int n = int(layers.size());
    // A negative count is stored as two's complement: one layer with merged transparency gives
    // 0xffff. With no layers the sign is lost, so the flag needs at least one layer.
    be16(b, quint32(quint16(mergedTransparency ? -n : n)));
    QByteArray data;
    for (const PsdLayer &l : layers) {
        be32(b, quint32(l.rect.top()));
        be32(b, quint32(l.rect.left()));
        // Bottom and right are exclusive in the file. QRect::bottom() and right() would be one too
        // small, hence the sums. A negative left edge wraps: -1 is written as 0xffffffff.
        be32(b, quint32(l.rect.top() + l.rect.height()));
        be32(b, quint32(l.rect.left() + l.rect.width()));
        be16(b, quint32(l.channels.size()));
        for (const auto &[id, samples] : l.channels) {
            // The mask has bounds of its own, so its rows are cut by maskRect and not by the
            // layer's rectangle.
            const QRect r = id == -2 ? l.maskRect : l.rect;
            QByteArray ch;
            be16(ch, quint32(l.compression));
            if (l.compression == 1 && r.width() > 0) {
                QList<int> counts;
                const QByteArray rows = rleRows(samples, r.width(), r.height(), counts);
                for (int c : counts)
                    be16(ch, quint32(c));
                ch.append(rows);
            } else {
                ch.append(samples);
            }
            be16(b, quint32(quint16(qint16(id))));
            // The length includes the compression word: 3 raw samples give 5, and one RLE sample
            // gives 6 (word 2, row count 2, header and sample 2).
            be32(b, quint32(ch.size()));
            data.append(ch);
        }
        b.append("8BIM");
        b.append(l.blend.left(4));
        b.append(char(l.opacity));
        b.append(char(l.clipping));
        b.append(char(l.flags));
        b.append('\0');
        QByteArray extra;
        if (l.maskRect.isNull()) {
            be32(extra, 0);
        } else {
            // 20 bytes follow: 16 for the bounds, one for the default value, one for the flags and
            // two of padding.
            be32(extra, 20);
            be32(extra, quint32(l.maskRect.top()));
            be32(extra, quint32(l.maskRect.left()));
            be32(extra, quint32(l.maskRect.top() + l.maskRect.height()));
            be32(extra, quint32(l.maskRect.left() + l.maskRect.width()));
            extra.append(char(l.maskDefault));
            extra.append('\0');
            extra.append(QByteArray(2, '\0'));
        }
        be32(extra, 0);           // blending ranges
        // The explicit length keeps the two zero bytes, which would otherwise end the string.
        extra.append("\x01L\0\0", 4); // name "L", padded to four
        extra.append(l.extra);
        be32(b, quint32(extra.size()));
        b.append(extra);
    }
    b.append(data);
    return b;
}

// A layered file whose merged image is a white placeholder.
QByteArray layeredOnly(int mode, int width, int height, const QList<PsdLayer> &layers, int depth = 8)
{
    PsdFile f;
    f.mode = mode;
    f.depth = depth;
    f.width = width;
    f.height = height;
    const int colours = mode == 3 ? 3 : mode == 4 ? 4 : 1;
    // 0xff in every plane is white in all three modes, since CMYK is stored inverted. A reader
    // that took this image for the real one would return white.
    for (int c = 0; c < colours; ++c)
        f.planes.append(QByteArray(width * height * depth / 8, char(0xff)));
    // Says that the merged image is not real, which makes the layers the only source of the
    // picture.
    f.resources = versionInfo(false);
    f.layers = layerInfo(layers);
    return psd(f);
}

// A picture of the kind people attach: colour bands under a soft round
// shadow whose transparency runs from opaque to clear.
QImage samplePicture(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    // The bands fill only the middle half of the height and the ellipse misses the corners, so the
    // picture has opaque, partly transparent and fully clear pixels.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bands(0, 0, w, 0);
    bands.setColorAt(0, QColor(200, 30, 30));
    bands.setColorAt(0.5, QColor(30, 160, 60));
    bands.setColorAt(1, QColor(20, 40, 200));
    p.fillRect(QRect(0, h / 4, w, h / 2), bands);
    QRadialGradient shadow(w / 2.0, h / 2.0, w / 2.0);
    shadow.setColorAt(0, QColor(40, 40, 40, 255));
    shadow.setColorAt(1, QColor(40, 40, 40, 0));
    p.setBrush(shadow);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(0, 0, w, h));
    return img;
}

// Channel planes of a picture; with `matte` the colours blended over white
// as the merged image of a transparent file keeps them.
QList<QByteArray> planesOf(const QImage &img, bool grey, bool withAlpha, bool matte)
{
    QList<QByteArray> planes(grey ? 1 : 3);
    QByteArray alpha;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb px = img.pixel(x, y);
            const int a = qAlpha(px);
            const int rgb[3] = {qRed(px), qGreen(px), qBlue(px)};
            // Only the colour planes exist at this point; alpha is collected apart and added last,
            // where psd() and layerOf() expect it.
            for (int c = 0; c < planes.size(); ++c) {
                const int v = grey ? qGray(px) : rgb[c];
                // Adding 127 rounds to the nearest value: 200 at alpha 128 gives (25600 + 32385 +
                // 127) / 255 = 227. At alpha 0 the result is 255, plain white.
                planes[c].append(char(matte ? (v * a + 255 * (255 - a) + 127) / 255 : v));
            }
            alpha.append(char(a));
        }
    if (withAlpha)
        planes.append(alpha);
    return planes;
}

// The picture in grey, its transparency kept.
QImage greyOf(const QImage &img)
{
    // ARGB32 keeps colours unmultiplied, so the grey value can be written back beside an unchanged
    // alpha. qGray() is also what planesOf() uses, which keeps both sides of the comparison alike.
    QImage out = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const QRgb px = out.pixel(x, y);
            out.setPixel(x, y, qRgba(qGray(px), qGray(px), qGray(px), qAlpha(px)));
        }
    return out;
}

// Puts pictures on a common opaque ground: the colour kept under a fully clear pixel is never seen
// and must not count as a difference.
QImage overWhite(const QImage &img)
{
    QImage out(img.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, img);
    return out;
}

// Mean difference per colour channel on the 0 to 255 scale. The loops take their range from the
// first picture, so both must have the same size.
double meanDifference(const QImage &a, const QImage &b)
{
    const QImage x = overWhite(a), y = overWhite(b);
    double sum = 0;
    for (int py = 0; py < x.height(); ++py)
        for (int px = 0; px < x.width(); ++px) {
            const QRgb p = x.pixel(px, py), q = y.pixel(px, py);
            sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * x.width() * x.height());
}

void writePdf(const QString &path, const QPageSize &size, int pages)
{
    QPdfWriter writer(path);
    // Set before the painter starts, so that the first page already has this size.
    writer.setPageSize(size);
    QPainter p(&writer);
    for (int i = 0; i < pages; ++i) {
        // The writer starts with a page of its own; a new one is needed only from the second on.
        // The painter is destroyed before the writer, so the file is finished on return.
        if (i > 0)
            writer.newPage();
        p.drawRect(100, 100, 500, 500);
    }
}

} // namespace

// Declared ahead because psdImages_data() adds these rows to its own table.
static void addComposedRows();

void TestAttachmentReaders::psdImages_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<QRgb>>("pixels"); // first row, left to right
    // The lengths are given because the samples contain zero bytes. Pixel 0 takes the first byte
    // of each plane: ff, 00, 10 is (255, 0, 16).
    const QList<QByteArray> rgb = {QByteArray("\xff\x00", 2), QByteArray("\x00\x80", 2), QByteArray("\x10\x20", 2)};
    QTest::newRow("rgb raw 8") << psd(3, 8, 2, 1, rgb, false) << QList<QRgb> {qRgb(255, 0, 16), qRgb(0, 128, 32)};
    QTest::newRow("rgb rle 8") << psd(3, 8, 2, 1, rgb, true) << QList<QRgb> {qRgb(255, 0, 16), qRgb(0, 128, 32)};
    const QList<QByteArray> gray16 = {QByteArray("\x12\x34\xab\xcd", 4)};
    // A 16-bit sample comes out as its high byte: 0x1234 as 0x12.
    QTest::newRow("gray rle 16") << psd(1, 16, 2, 1, gray16, true) << QList<QRgb> {qRgb(0x12, 0x12, 0x12), qRgb(0xab, 0xab, 0xab)};
    // stored inverted: 255 is no ink
    const QList<QByteArray> cmyk = {QByteArray("\xff\x00", 2), QByteArray("\xff\xff", 2), QByteArray("\xff\xff", 2),
                                    QByteArray("\xff\xff", 2)};
    // The second pixel has cyan stored as 0, full ink, and no other ink: (0, 255, 255).
    QTest::newRow("cmyk raw 8") << psd(4, 8, 2, 1, cmyk, false) << QList<QRgb> {qRgb(255, 255, 255), qRgb(0, 255, 255)};
    // Channels beyond the colours are saved selections or spot colours unless
    // the file says the first of them is the merged image's transparency.
    const QList<QByteArray> rgbx = {QByteArray("\x01", 1), QByteArray("\x02", 1), QByteArray("\x03", 1), QByteArray("\x80", 1)};
    QTest::newRow("rgb with a saved selection") << psd(3, 8, 1, 1, rgbx, false) << QList<QRgb> {qRgb(1, 2, 3)};
    QTest::newRow("cmyk with a spot channel")
        << psd(4, 8, 2, 1, cmyk + QList<QByteArray> {QByteArray("\x00\x00", 2)}, true)
        << QList<QRgb> {qRgb(255, 255, 255), qRgb(0, 255, 255)};
    // Transparent pixels are stored blended over white: (200, 100, 0) at
    // alpha 128 is kept as (227, 177, 127) and read back as near the original.
    const QList<QByteArray> matted = {QByteArray("\xe3\xff\x00", 3), QByteArray("\xb1\xff\x00", 3),
                                      QByteArray("\x7f\xff\x00", 3), QByteArray("\x80\x00\xff", 3),
                                      QByteArray("\x00\x00\x00", 3)};
    // Undoing the blend for the first pixel: (227 - 127) * 255 / 128 = 199.2 and (177 - 127) * 255
    // / 128 = 99.6, so 199 and 100. The fifth plane, all zero, must leave the result alone.
    const QList<QRgb> unmatted = {qRgba(199, 100, 0, 128), qRgba(0, 0, 0, 0), qRgb(0, 0, 0)};
    // The empty layer is there only to carry the negative count. No version info is given, and the
    // merged image is still the one expected.
    PsdFile byCount {3, 8, 3, 1, matted, false, {}, layerInfo({PsdLayer {QRect(0, 0, 0, 0), {}}}, true)};
    QTest::newRow("transparency by negative layer count") << psd(byCount) << unmatted;
    byCount.rle = true;
    QTest::newRow("transparency by negative layer count, rle") << psd(byCount) << unmatted;
    QTest::newRow("transparency by alpha identifier 0")
        << psd(PsdFile {3, 8, 3, 1, matted, false, alphaIds(0), {}}) << unmatted;
    // The fourth channel is a selection here, so the stored colours come back unchanged and
    // opaque.
    QTest::newRow("alpha identifier of a selection")
        << psd(PsdFile {3, 8, 3, 1, matted, false, alphaIds(7), {}})
        << QList<QRgb> {qRgb(0xe3, 0xb1, 0x7f), qRgb(255, 255, 255), qRgb(0, 0, 0)};
    QTest::newRow("positive layer count has no transparency")
        << psd(PsdFile {3, 8, 3, 1, matted, false, {}, layerInfo({PsdLayer {QRect(0, 0, 0, 0), {}}}, false)})
        << QList<QRgb> {qRgb(0xe3, 0xb1, 0x7f), qRgb(255, 255, 255), qRgb(0, 0, 0)};
    // a merged image that is real is read even when layers are there
    QTest::newRow("real merged data beside layers")
        << psd(PsdFile {1, 8, 1, 1, {QByteArray("\x40", 1)}, false, versionInfo(true),
                        layerInfo({PsdLayer {QRect(0, 0, 1, 1), {{0, QByteArray("\x10", 1)}}}})})
        << QList<QRgb> {qRgb(0x40, 0x40, 0x40)};
    addComposedRows();
}

void TestAttachmentReaders::psdImages()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<QRgb>, pixels);
    QString error;
    const QImage image = DecodePicture(file, &error);
    QVERIFY2(!image.isNull(), qPrintable(error));
    // The rows describe the first line of the image only, one value per column.
    QCOMPARE(image.width(), pixels.size());
    for (int x = 0; x < pixels.size(); ++x)
        QCOMPARE(QString::number(image.pixel(x, 0), 16), QString::number(pixels[x], 16));
}

// Files saved without a merged image: their layers composed.
static void addComposedRows()
{
    const auto rgb = [](const QByteArray &r, const QByteArray &g, const QByteArray &b) {
        return QList<std::pair<int, QByteArray>> {{0, r}, {1, g}, {2, b}};
    };
    const PsdLayer red {QRect(0, 0, 3, 1), rgb("\xff\xff\xff", QByteArray(3, '\0'), QByteArray(3, '\0'))};
    PsdLayer green {QRect(1, 0, 1, 1), rgb(QByteArray(1, '\0'), "\xff", QByteArray(1, '\0'))};
    green.opacity = 128;
    green.compression = 1;
    // Opacity 128 lets 127 of 255 of the red through: (127, 128, 0) in the middle column. Green is
    // also the RLE case.
    QTest::newRow("offset layer at half opacity over another")
        << layeredOnly(3, 3, 1, {red, green}) << QList<QRgb> {qRgb(255, 0, 0), qRgb(127, 128, 0), qRgb(255, 0, 0)};

    PsdLayer hidden = green;
    hidden.flags = 2;
    QTest::newRow("hidden layer") << layeredOnly(3, 3, 1, {red, hidden})
                                  << QList<QRgb> {qRgb(255, 0, 0), qRgb(255, 0, 0), qRgb(255, 0, 0)};

    // partly outside the canvas, with its own transparency; nothing below it
    PsdLayer blue {QRect(-1, 0, 3, 1), rgb(QByteArray(3, '\0'), QByteArray(3, '\0'), "\xff\xff\xff")};
    // The three samples belong to columns -1, 0 and 1. The first falls off the canvas, column 0 is
    // opaque blue, column 1 is clear, and column 2 lies outside the layer and stays empty.
    blue.channels.append({-1, QByteArray("\xff\xff\x00", 3)});
    QTest::newRow("transparency channel, bounds past the edge")
        << layeredOnly(3, 3, 1, {blue}) << QList<QRgb> {qRgb(0, 0, 255), qRgba(0, 0, 0, 0), qRgba(0, 0, 0, 0)};

    PsdLayer masked = red;
    masked.channels.append({-2, QByteArray("\x00", 1)});
    masked.maskRect = QRect(1, 0, 1, 1);
    // Outside its one-pixel rectangle the mask takes this default, so columns 0 and 2 stay visible
    // while the stored 0 hides column 1.
    masked.maskDefault = 255;
    QTest::newRow("layer mask") << layeredOnly(3, 3, 1, {masked})
                                << QList<QRgb> {qRgb(255, 0, 0), qRgba(0, 0, 0, 0), qRgb(255, 0, 0)};

    const PsdLayer grey {QRect(0, 0, 2, 1), {{0, QByteArray("\x20\xe0", 2)}}};
    PsdLayer greyTop {QRect(0, 0, 1, 1), {{0, QByteArray("\x80", 1)}, {-1, QByteArray("\xff", 1)}}};
    greyTop.compression = 1;
    // The upper layer covers column 0 only, so column 1 keeps 0xe0 from below.
    QTest::newRow("greyscale") << layeredOnly(1, 2, 1, {grey, greyTop})
                               << QList<QRgb> {qRgb(0x80, 0x80, 0x80), qRgb(0xe0, 0xe0, 0xe0)};

    // a hidden group hides what it holds; the group's own records carry no pixels
    PsdLayer end {QRect(), {}};
    end.extra = section(3);
    PsdLayer group {QRect(), {}};
    group.blend = "pass";
    group.flags = 2;
    group.extra = section(1);
    // Records run bottom to top: the end marker, the group's content, then the group itself. Green
    // is not hidden by its own flags, so only the group can remove it.
    QTest::newRow("hidden group") << layeredOnly(3, 3, 1, {red, end, green, group})
                                  << QList<QRgb> {qRgb(255, 0, 0), qRgb(255, 0, 0), qRgb(255, 0, 0)};
    // Shown again, the group passes its content through, with the same result as the ungrouped
    // layers above.
    group.flags = 0;
    QTest::newRow("shown group") << layeredOnly(3, 3, 1, {red, end, green, group})
                                 << QList<QRgb> {qRgb(255, 0, 0), qRgb(127, 128, 0), qRgb(255, 0, 0)};
}

// Layers the composer cannot draw: no picture, and a message that says so
// rather than the placeholder the file stores.
void TestAttachmentReaders::psdLayersRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    // A plain one-pixel layer that could be drawn; nearly every row changes one thing about it, so
    // the refusal can be put down to that change.
    const PsdLayer base {QRect(0, 0, 1, 1), {{0, QByteArray(1, '\x10')}, {1, QByteArray(1, '\x20')}, {2, QByteArray(1, '\x30')}}};
    PsdLayer multiply = base;
    // The trailing space is part of the four-character key.
    multiply.blend = "mul ";
    QTest::newRow("multiply") << layeredOnly(3, 1, 1, {base, multiply});
    PsdLayer clipped = base;
    clipped.clipping = 1;
    QTest::newRow("clipping") << layeredOnly(3, 1, 1, {base, clipped});
    PsdLayer zip = base;
    zip.compression = 2;
    QTest::newRow("zip data") << layeredOnly(3, 1, 1, {zip});
    PsdLayer levels = base;
    levels.extra = additional("levl", QByteArray(2, '\0'));
    QTest::newRow("adjustment layer") << layeredOnly(3, 1, 1, {base, levels});
    PsdLayer emptyLevels {QRect(), {}};
    emptyLevels.extra = levels.extra;
    // An empty rectangle is no reason to skip the layer: an adjustment would still alter what lies
    // below, so the file is refused.
    QTest::newRow("adjustment layer without pixels") << layeredOnly(3, 1, 1, {base, emptyLevels});
    PsdLayer vector = base;
    vector.extra = additional("vmsk", QByteArray(8, '\0'));
    QTest::newRow("vector mask") << layeredOnly(3, 1, 1, {vector});
    PsdLayer wide = base;
    // Repeats each sample byte to make one 16-bit sample per channel.
    for (auto &ch : wide.channels)
        ch.second = QByteArray(2, ch.second.at(0));
    QTest::newRow("16 bits") << layeredOnly(3, 1, 1, {wide}, 16);
    PsdLayer cmyk = base;
    cmyk.channels.append({3, QByteArray(1, '\x40')});
    QTest::newRow("cmyk") << layeredOnly(4, 1, 1, {cmyk});
    // The section is still written, holding just a count of 0, and the merged image is marked as
    // not real, so there is nothing to show.
    QTest::newRow("no layers") << layeredOnly(3, 1, 1, {});
}

void TestAttachmentReaders::psdLayersRefused()
{
    QFETCH(QByteArray, file);
    QString error;
    QVERIFY(DecodePicture(file, &error).isNull());
    // The wording tells this refusal apart from other failures, such as an unrecognised file.
    QVERIFY2(error.contains(QStringLiteral("无法显示")), qPrintable(error));
}

// Whole pictures, compared over white with what they should show (the
// pictures go to SCREENSHOT_DIR when it is set).
void TestAttachmentReaders::psdPictures_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QImage>("expected");
    const int w = 96, h = 64;
    const QImage pic = samplePicture(w, h);
    // The planes are matted and end with alpha; the negative count of the empty layer announces
    // that alpha.
    PsdFile merged {3, 8, w, h, planesOf(pic, false, true, true), true, {}, layerInfo({PsdLayer {QRect(0, 0, 0, 0), {}}}, true)};
    QTest::newRow("psd_rgb_transparent") << psd(merged) << pic;
    merged.rle = false;
    merged.layers.clear();
    // The same picture again, uncompressed, with the transparency announced by the identifier
    // instead of the layer count.
    merged.resources = alphaIds(0);
    QTest::newRow("psd_rgb_transparent_raw") << psd(merged) << pic;

    // two layers: the picture, and over it a half-opaque frame shifted right and down
    QImage frame(w / 2, h / 2, QImage::Format_ARGB32);
    frame.fill(Qt::transparent);
    {
        QPainter p(&frame);
        p.setPen(QPen(QColor(250, 200, 0), 6));
        // The 6 wide pen is centred on the outline, so the 41 wide rectangle from 3 covers 0 to 47
        // and just fits the 48 pixels of the frame.
        p.drawRect(QRect(3, 3, w / 2 - 7, h / 2 - 7));
    }
    // Turns a picture into an RLE layer. The colours go in without matte, since layers keep them
    // unblended, and the last plane becomes channel -1.
    auto layerOf = [](const QImage &img, QPoint at, bool grey) {
        PsdLayer l {QRect(at, img.size()), {}};
        const QList<QByteArray> planes = planesOf(img, grey, true, false);
        for (int c = 0; c + 1 < planes.size(); ++c)
            l.channels.append({c, planes[c]});
        l.channels.append({-1, planes.back()});
        l.compression = 1;
        return l;
    };
    PsdLayer top = layerOf(frame, QPoint(w / 2, h / 2), false);
    top.opacity = 128;
    QImage composed(w, h, QImage::Format_ARGB32_Premultiplied);
    composed.fill(Qt::transparent);
    {
        QPainter p(&composed);
        p.drawImage(0, 0, pic);
        // The same fraction as the layer's opacity byte of 128.
        p.setOpacity(128 / 255.0);
        p.drawImage(w / 2, h / 2, frame);
    }
    QTest::newRow("psd_rgb_layers") << layeredOnly(3, w, h, {layerOf(pic, QPoint(), false), top}) << composed;
    PsdLayer greyTop = layerOf(frame, QPoint(w / 2, h / 2), true);
    greyTop.opacity = 128;
    // Grey layers composed should match the colour composition turned grey, apart from rounding,
    // because qGray() is a weighted sum.
    QTest::newRow("psd_grey_layers") << layeredOnly(1, w, h, {layerOf(pic, QPoint(), true), greyTop})
                                     << greyOf(composed);
}

void TestAttachmentReaders::psdPictures()
{
    QFETCH(QByteArray, file);
    QFETCH(QImage, expected);
    QString error;
    const QImage image = DecodePicture(file, &error);
    QVERIFY2(!image.isNull(), qPrintable(error));
    const QString dir = qEnvironmentVariable("SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        const QString stem = QStringLiteral("%1/%2").arg(dir, QString::fromLatin1(QTest::currentDataTag()));
        overWhite(image).save(stem + QStringLiteral(".png"));
        QFile f(stem + QStringLiteral(".psd"));
        if (f.open(QIODevice::WriteOnly))
            f.write(file);
    }
    const double diff = meanDifference(image, expected);
    // An average of 1.5 out of 255 leaves room for rounding in blending and unblending, but not
    // for a misplaced or missing layer.
    QVERIFY2(diff < 1.5, qPrintable(QString::number(diff)));
}

void TestAttachmentReaders::psdDamaged_data()
{
    QTest::addColumn<QByteArray>("file");
    const QByteArray good = psd(3, 8, 4, 4, {QByteArray(16, 'a'), QByteArray(16, 'b'), QByteArray(16, 'c')}, true);
    QTest::newRow("header only") << good.left(20);
    // 40 bytes end right after the compression word, before the first row count.
    QTest::newRow("cut in the row table") << good.left(40);
    QTest::newRow("cut in the data") << good.left(good.size() - 3);
    QByteArray badRun = good;
    // The data is 12 rows of 5 bytes, so 20 from the end is the header byte of the third plane's
    // first row. 100 announces 101 bytes where the row has 4.
    badRun[good.size() - 20] = char(100); // a literal run longer than the row
    QTest::newRow("run past the row") << badRun;
    QByteArray huge = good;
    huge[14] = huge[15] = huge[16] = huge[17] = char(0x7f); // height
    QTest::newRow("huge size") << huge;
    QTest::newRow("bitmap mode") << psd(0, 8, 1, 1, {QByteArray(1, 'a')}, false);
    QTest::newRow("32 bits") << psd(3, 32, 1, 1, {QByteArray(4, 'a'), QByteArray(4, 'a'), QByteArray(4, 'a')}, false);
    QByteArray v2 = good;
    // The low byte of the version number, which follows the four signature bytes.
    v2[5] = 2;
    QTest::newRow("version 2") << v2;
}

void TestAttachmentReaders::psdDamaged()
{
    QFETCH(QByteArray, file);
    QString error;
    // Calls the PSD reader directly, so the message checked is its own and not the general
    // decoder's.
    QVERIFY(ReadPsdImage(file, &error).isNull());
    QVERIFY(!error.isEmpty());
}

void TestAttachmentReaders::decodeLimits()
{
    QImage big(300, 200, QImage::Format_RGB32);
    big.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(big.save(&buffer, "PNG"));
    QString error;
    PictureLimits limits;
    // One pixel less than the picture has: 59999 against 60000.
    limits.maxPixels = 300 * 200 - 1;
    QVERIFY(DecodePicture(png, &error, limits).isNull());
    QVERIFY(error.contains(QStringLiteral("过大")));
    // The longer side becomes 256 and the other follows: 200 * 256 / 300 = 170.67, cut to 170.
    QCOMPARE(DecodeThumbnail(png, 256, &error).size(), QSize(256, 170));
    QVERIFY(DecodePicture(QByteArray("not a picture"), &error).isNull());
    QVERIFY(error.contains(QStringLiteral("无法识别")));
    QVERIFY(DecodePicture(QByteArray(), &error).isNull());
}

void TestAttachmentReaders::mergeOrder()
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.pdf"));
    const QString b = dir.filePath(QStringLiteral("b.PDF"));
    const QString c = dir.filePath(QStringLiteral("c.pdf"));
    writePdf(a, QPageSize(QPageSize::A4), 1);
    writePdf(b, QPageSize(QPageSize::A5), 2);
    writePdf(c, QPageSize(QPageSize::Letter), 1);
    const QString out = dir.filePath(QStringLiteral("out.pdf"));
    QString failed, error;
    // The order given differs from the order of the names, so a merge that sorted its input would
    // fail the size checks below.
    QVERIFY2(MergePdfFiles({a, c, b}, out, &failed, &error), qPrintable(error));
    QPdfDocument doc;
    QCOMPARE(doc.load(out), QPdfDocument::Error::None);
    QCOMPARE(doc.pageCount(), 4);
    auto near = [](QSizeF s, QPageSize::PageSizeId id) {
        const QSizeF want = QPageSize(id).size(QPageSize::Point);
        // Two points allow for rounding in the file and still separate the sizes; A4 and Letter
        // differ by about 17 in width.
        return qAbs(s.width() - want.width()) < 2 && qAbs(s.height() - want.height()) < 2;
    };
    QVERIFY(near(doc.pagePointSize(0), QPageSize::A4));
    QVERIFY(near(doc.pagePointSize(1), QPageSize::Letter));
    QVERIFY(near(doc.pagePointSize(2), QPageSize::A5));
    QVERIFY(near(doc.pagePointSize(3), QPageSize::A5));
    QVERIFY(ProposedMergeName(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))).endsWith(QStringLiteral("_2026-01-02_030405.pdf")));
}

void TestAttachmentReaders::mergeCorruptInput()
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.pdf"));
    const QString bad = dir.filePath(QStringLiteral("bad.pdf"));
    writePdf(a, QPageSize(QPageSize::A4), 1);
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("this is no PDF file at all");
    // Closed before the merge so that the text is on disk when the file is read.
    f.close();
    QString failed, error;
    // The bad file stands between two good ones, so the path reported must be its own and not
    // simply the first or last.
    QVERIFY(!MergePdfFiles({a, bad, a}, dir.filePath(QStringLiteral("out.pdf")), &failed, &error));
    QCOMPARE(failed, bad);
    QVERIFY(!error.isEmpty());
}

void TestAttachmentReaders::collectDroppedFolders()
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("drop/sub"));
    for (const char *name : {"drop/a.PDF", "drop/b.pdf", "drop/c.txt", "drop/sub/d.pdf"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        // Opening for writing creates an empty file. The files expected below have no content, so
        // they can only be chosen by name.
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QStringList got;
    // c.txt is passed directly as well as through its folder and must be left out both times.
    for (const QString &f : CollectPdfFiles({dir.filePath(QStringLiteral("drop")), dir.filePath(QStringLiteral("drop/c.txt"))}))
        got.append(QDir(dir.path()).relativeFilePath(f));
    // The suffix matches in either case, subfolders are searched, and the order of the list is
    // part of the check.
    QCOMPARE(got, (QStringList {QStringLiteral("drop/a.PDF"), QStringLiteral("drop/b.pdf"), QStringLiteral("drop/sub/d.pdf")}));
}

QTEST_MAIN(TestAttachmentReaders)
#include "test_attachment_readers.moc"
