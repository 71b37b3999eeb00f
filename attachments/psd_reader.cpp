#include "attachments/psd_reader.h"

#include <cstring>
#include <vector>

namespace {

class Cursor {
public:
    explicit Cursor(const QByteArray &d) : m_p(reinterpret_cast<const uchar *>(d.constData())), m_size(d.size()) {}
    bool has(qint64 n) const { return n >= 0 && m_pos + n <= m_size; }
    bool skip(qint64 n)
    {
        if (!has(n))
            return false;
        m_pos += n;
        return true;
    }
    bool u16(quint32 *v)
    {
        if (!has(2))
            return false;
        *v = (quint32(m_p[m_pos]) << 8) | m_p[m_pos + 1];
        m_pos += 2;
        return true;
    }
    bool u32(quint32 *v)
    {
        if (!has(4))
            return false;
        *v = (quint32(m_p[m_pos]) << 24) | (quint32(m_p[m_pos + 1]) << 16) | (quint32(m_p[m_pos + 2]) << 8)
            | m_p[m_pos + 3];
        m_pos += 4;
        return true;
    }
    const uchar *here() const { return m_p + m_pos; }
    qint64 pos() const { return m_pos; }

private:
    const uchar *m_p;
    qint64 m_size;
    qint64 m_pos = 0;
};

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// PackBits into `out` (exactly out.size() bytes) from `in` of `inLen` bytes.
bool unpackBits(const uchar *in, qint64 inLen, uchar *out, qint64 outLen)
{
    qint64 i = 0, o = 0;
    while (o < outLen) {
        if (i >= inLen)
            return false;
        const int n = qint8(in[i++]);
        if (n >= 0) {
            const qint64 count = n + 1;
            if (i + count > inLen || o + count > outLen)
                return false;
            std::memcpy(out + o, in + i, size_t(count));
            i += count;
            o += count;
        } else if (n != -128) {
            const qint64 count = 1 - n;
            if (i >= inLen || o + count > outLen)
                return false;
            std::memset(out + o, in[i++], size_t(count));
            o += count;
        }
    }
    return true;
}

} // namespace

bool IsPsdData(const QByteArray &data) { return data.startsWith("8BPS"); }

QImage ReadPsdImage(const QByteArray &data, QString *error, const PsdLimits &limits)
{
    Cursor c(data);
    quint32 version = 0, channels = 0, height = 0, width = 0, depth = 0, mode = 0, len = 0;
    if (!IsPsdData(data) || !c.skip(4) || !c.u16(&version) || !c.skip(6) || !c.u16(&channels) || !c.u32(&height)
        || !c.u32(&width) || !c.u16(&depth) || !c.u16(&mode)) {
        fail(error, QStringLiteral("文件头不完整"));
        return {};
    }
    if (version != 1) {
        fail(error, QStringLiteral("不支持的文件版本：%1").arg(version));
        return {};
    }
    if (depth != 8 && depth != 16) {
        fail(error, QStringLiteral("不支持的颜色位数：%1").arg(depth));
        return {};
    }
    int colorChannels = 0;
    if (mode == 3)
        colorChannels = 3;
    else if (mode == 4)
        colorChannels = 4;
    else if (mode == 1)
        colorChannels = 1;
    else {
        fail(error, QStringLiteral("不支持的颜色模式：%1").arg(mode));
        return {};
    }
    if (channels < quint32(colorChannels) || channels > 56) {
        fail(error, QStringLiteral("通道数无效：%1").arg(channels));
        return {};
    }
    if (width == 0 || height == 0 || width > 300000 || height > 300000
        || qint64(width) * qint64(height) > limits.maxPixels) {
        fail(error, QStringLiteral("图片尺寸无效或过大：%1 x %2").arg(width).arg(height));
        return {};
    }
    // colour mode data, image resources, layers: skipped
    for (int section = 0; section < 3; ++section) {
        if (!c.u32(&len) || !c.skip(len)) {
            fail(error, QStringLiteral("文件不完整"));
            return {};
        }
    }
    quint32 compression = 0;
    if (!c.u16(&compression) || compression > 1) {
        fail(error, QStringLiteral("不支持的压缩方式"));
        return {};
    }
    const bool alpha = channels > quint32(colorChannels);
    const int used = colorChannels + (alpha ? 1 : 0);
    const qint64 bytesPerSample = depth / 8;
    const qint64 rowBytes = qint64(width) * bytesPerSample;
    const qint64 plane = rowBytes * height;
    // RLE needs at least two bytes per 128 bytes of a row
    const qint64 leastData = compression == 0 ? plane * used : (rowBytes + 127) / 128 * 2 * height * used;
    if (!c.has(leastData)) {
        fail(error, QStringLiteral("图像数据不完整"));
        return {};
    }
    std::vector<uchar> planes(size_t(plane * used));

    if (compression == 0) {
        if (!c.has(plane * used)) {
            fail(error, QStringLiteral("图像数据不完整"));
            return {};
        }
        std::memcpy(planes.data(), c.here(), size_t(plane * used));
    } else {
        const qint64 rows = qint64(channels) * height;
        if (!c.has(rows * 2)) {
            fail(error, QStringLiteral("图像数据不完整"));
            return {};
        }
        std::vector<quint32> counts(static_cast<size_t>(rows));
        for (qint64 r = 0; r < rows; ++r) {
            if (!c.u16(&counts[size_t(r)])) {
                fail(error, QStringLiteral("图像数据不完整"));
                return {};
            }
        }
        for (qint64 r = 0; r < qint64(used) * height; ++r) {
            const quint32 n = counts[size_t(r)];
            if (!c.has(n) || !unpackBits(c.here(), n, planes.data() + r * rowBytes, rowBytes)) {
                fail(error, QStringLiteral("压缩数据无效"));
                return {};
            }
            c.skip(n);
        }
    }

    QImage image(int(width), int(height), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) {
        fail(error, QStringLiteral("内存不足"));
        return {};
    }
    auto sample = [&](int ch, qint64 x, qint64 y) -> int {
        return planes[size_t(ch * plane + y * rowBytes + x * bytesPerSample)]; // high byte of 16-bit samples
    };
    for (qint64 y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(int(y)));
        for (qint64 x = 0; x < width; ++x) {
            int r, g, b;
            if (colorChannels == 3) {
                r = sample(0, x, y);
                g = sample(1, x, y);
                b = sample(2, x, y);
            } else if (colorChannels == 4) {
                // stored inverted: 255 is no ink
                const int k = sample(3, x, y);
                r = sample(0, x, y) * k / 255;
                g = sample(1, x, y) * k / 255;
                b = sample(2, x, y) * k / 255;
            } else {
                r = g = b = sample(0, x, y);
            }
            const int a = alpha ? sample(colorChannels, x, y) : 255;
            line[x] = qRgba(r, g, b, a);
        }
    }
    return image;
}
