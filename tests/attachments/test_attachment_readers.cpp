// The readers of the attachment windows: the layered picture reader, the
// picture decoder's limits, and the PDF merge.
#include "attachments/pdf_merge.h"
#include "attachments/picture_decode.h"
#include "attachments/psd_reader.h"

#include <QBuffer>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>

class TestAttachmentReaders : public QObject {
    Q_OBJECT
private slots:
    void psdImages_data();
    void psdImages();
    void psdDamaged_data();
    void psdDamaged();
    void decodeLimits();
    void mergeOrder();
    void mergeCorruptInput();
    void collectDroppedFolders();
};

namespace {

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

// A PSD file of width x height whose channel c holds planes[c] (row-major,
// bytes as stored); RLE packs each row as one literal run.
QByteArray psd(int mode, int depth, int width, int height, const QList<QByteArray> &planes, bool rle)
{
    QByteArray b("8BPS");
    be16(b, 1);
    b.append(QByteArray(6, '\0'));
    be16(b, quint32(planes.size()));
    be32(b, quint32(height));
    be32(b, quint32(width));
    be16(b, quint32(depth));
    be16(b, quint32(mode));
    be32(b, 0); // colour mode data
    be32(b, 0); // resources
    be32(b, 0); // layers
    be16(b, rle ? 1 : 0);
    const int rowBytes = width * depth / 8;
    if (!rle) {
        for (const QByteArray &p : planes)
            b.append(p);
        return b;
    }
    QByteArray data;
    QList<int> counts;
    for (const QByteArray &p : planes) {
        for (int y = 0; y < height; ++y) {
            QByteArray row = p.mid(y * rowBytes, rowBytes);
            QByteArray packed;
            packed.append(char(row.size() - 1));
            packed.append(row);
            counts.append(int(packed.size()));
            data.append(packed);
        }
    }
    for (int c : counts)
        be16(b, quint32(c));
    b.append(data);
    return b;
}

void writePdf(const QString &path, const QPageSize &size, int pages)
{
    QPdfWriter writer(path);
    writer.setPageSize(size);
    QPainter p(&writer);
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            writer.newPage();
        p.drawRect(100, 100, 500, 500);
    }
}

} // namespace

void TestAttachmentReaders::psdImages_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<QRgb>>("pixels"); // first row, left to right
    const QList<QByteArray> rgb = {QByteArray("\xff\x00", 2), QByteArray("\x00\x80", 2), QByteArray("\x10\x20", 2)};
    QTest::newRow("rgb raw 8") << psd(3, 8, 2, 1, rgb, false) << QList<QRgb> {qRgb(255, 0, 16), qRgb(0, 128, 32)};
    QTest::newRow("rgb rle 8") << psd(3, 8, 2, 1, rgb, true) << QList<QRgb> {qRgb(255, 0, 16), qRgb(0, 128, 32)};
    const QList<QByteArray> gray16 = {QByteArray("\x12\x34\xab\xcd", 4)};
    QTest::newRow("gray rle 16") << psd(1, 16, 2, 1, gray16, true) << QList<QRgb> {qRgb(0x12, 0x12, 0x12), qRgb(0xab, 0xab, 0xab)};
    // stored inverted: 255 is no ink
    const QList<QByteArray> cmyk = {QByteArray("\xff\x00", 2), QByteArray("\xff\xff", 2), QByteArray("\xff\xff", 2),
                                    QByteArray("\xff\xff", 2)};
    QTest::newRow("cmyk raw 8") << psd(4, 8, 2, 1, cmyk, false) << QList<QRgb> {qRgb(255, 255, 255), qRgb(0, 255, 255)};
    const QList<QByteArray> rgba = {QByteArray("\x01", 1), QByteArray("\x02", 1), QByteArray("\x03", 1), QByteArray("\x80", 1)};
    QTest::newRow("rgb with alpha") << psd(3, 8, 1, 1, rgba, false) << QList<QRgb> {qRgba(1, 2, 3, 128)};
}

void TestAttachmentReaders::psdImages()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<QRgb>, pixels);
    QString error;
    const QImage image = DecodePicture(file, &error);
    QVERIFY2(!image.isNull(), qPrintable(error));
    QCOMPARE(image.width(), pixels.size());
    for (int x = 0; x < pixels.size(); ++x)
        QCOMPARE(image.pixel(x, 0), pixels[x]);
}

void TestAttachmentReaders::psdDamaged_data()
{
    QTest::addColumn<QByteArray>("file");
    const QByteArray good = psd(3, 8, 4, 4, {QByteArray(16, 'a'), QByteArray(16, 'b'), QByteArray(16, 'c')}, true);
    QTest::newRow("header only") << good.left(20);
    QTest::newRow("cut in the row table") << good.left(40);
    QTest::newRow("cut in the data") << good.left(good.size() - 3);
    QByteArray badRun = good;
    badRun[good.size() - 20] = char(100); // a literal run longer than the row
    QTest::newRow("run past the row") << badRun;
    QByteArray huge = good;
    huge[14] = huge[15] = huge[16] = huge[17] = char(0x7f); // height
    QTest::newRow("huge size") << huge;
    QTest::newRow("bitmap mode") << psd(0, 8, 1, 1, {QByteArray(1, 'a')}, false);
    QTest::newRow("32 bits") << psd(3, 32, 1, 1, {QByteArray(4, 'a'), QByteArray(4, 'a'), QByteArray(4, 'a')}, false);
    QByteArray v2 = good;
    v2[5] = 2;
    QTest::newRow("version 2") << v2;
}

void TestAttachmentReaders::psdDamaged()
{
    QFETCH(QByteArray, file);
    QString error;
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
    limits.maxPixels = 300 * 200 - 1;
    QVERIFY(DecodePicture(png, &error, limits).isNull());
    QVERIFY(error.contains(QStringLiteral("过大")));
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
    QVERIFY2(MergePdfFiles({a, c, b}, out, &failed, &error), qPrintable(error));
    QPdfDocument doc;
    QCOMPARE(doc.load(out), QPdfDocument::Error::None);
    QCOMPARE(doc.pageCount(), 4);
    auto near = [](QSizeF s, QPageSize::PageSizeId id) {
        const QSizeF want = QPageSize(id).size(QPageSize::Point);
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
    f.close();
    QString failed, error;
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
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QStringList got;
    for (const QString &f : CollectPdfFiles({dir.filePath(QStringLiteral("drop")), dir.filePath(QStringLiteral("drop/c.txt"))}))
        got.append(QDir(dir.path()).relativeFilePath(f));
    QCOMPARE(got, (QStringList {QStringLiteral("drop/a.PDF"), QStringLiteral("drop/b.pdf"), QStringLiteral("drop/sub/d.pdf")}));
}

QTEST_MAIN(TestAttachmentReaders)
#include "test_attachment_readers.moc"
