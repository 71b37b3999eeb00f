// Feeds arbitrary bytes to the layered-picture reader. It must either give
// an image of the size in the header, within the pixel limit, or an error
// text; never read out of bounds.
//
// The bytes are also read as choices for a file made here with no merged
// image, so the layer compositor is reached with well-formed sections:
// several layers with their blend modes, opacities, masks, clipping, group
// markers and raw, RLE or unknown channel compression, now and then cut or
// damaged. A file of one plain opaque layer must come out as its pixels.
#include "attachments/psd_reader.h"

#include <QtEndian>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

class Choices {
public:
    Choices(const uint8_t *data, size_t size) : m_p(data), m_n(size) {}
    quint8 byte() { return m_i < m_n ? m_p[m_i++] : 0; }
    int below(int n) { return byte() % n; }
    bool chance(int inEight) { return (byte() & 7) < inEight; }
    bool atEnd() const { return m_i >= m_n; }

private:
    const uint8_t *m_p;
    size_t m_n;
    size_t m_i = 0;
};

void put16(QByteArray &b, quint32 v)
{
    b.append(char(v >> 8)).append(char(v));
}

void put32(QByteArray &b, quint32 v)
{
    put16(b, v >> 16);
    put16(b, v & 0xFFFF);
}

// PackBits: runs of one byte, literal stretches, each at most 128 long.
QByteArray packRow(const QByteArray &row)
{
    QByteArray out;
    qsizetype i = 0;
    while (i < row.size()) {
        qsizetype run = 1;
        while (i + run < row.size() && run < 128 && row[i + run] == row[i])
            ++run;
        if (run >= 2) {
            out.append(char(1 - run)).append(row[i]);
            i += run;
            continue;
        }
        qsizetype lit = 1;
        while (i + lit < row.size() && lit < 128 && (i + lit + 1 >= row.size() || row[i + lit] != row[i + lit + 1]))
            ++lit;
        out.append(char(lit - 1)).append(row.mid(i, lit));
        i += lit;
    }
    return out;
}

// One channel's data: its compression word, then raw or PackBits rows.
// `intact` says whether it holds exactly `pixels` in a form the reader knows.
QByteArray channelData(Choices &in, qint64 w, qint64 h, const QByteArray &pixels, bool *intact)
{
    QByteArray out;
    const int kind = in.below(16);
    const quint32 compression = kind < 7 ? 0 : kind < 14 ? 1 : kind == 14 ? 2 : 3;
    put16(out, compression);
    *intact = compression <= 1;
    if (w <= 0 || h <= 0)
        return out;
    if (compression == 0) {
        out += pixels;
    } else if (compression == 1) {
        QByteArray rows;
        for (qint64 y = 0; y < h; ++y) {
            const QByteArray packed = packRow(pixels.mid(y * w, w));
            put16(out, quint32(packed.size()));
            rows += packed;
        }
        out += rows;
    } else {
        out += pixels.left(4);
    }
    // now and then damaged: cut short, or a byte changed
    if (in.chance(1) && out.size() > 2) {
        out.chop(1 + in.below(int(out.size() - 1)));
        *intact = false;
    } else if (in.chance(1) && out.size() > 2) {
        out[2 + in.below(int(out.size() - 2))] = char(in.byte());
        *intact = false;
    }
    return out;
}

struct Plain {
    bool yes = false; // one normal opaque layer without mask or alpha
    qint32 top = 0, left = 0, bottom = 0, right = 0;
    std::array<QByteArray, 3> planes;
};

// mostly what the compositor draws, now and then what it refuses
const char *const kBlends[] = {"norm", "norm", "norm", "norm", "norm", "norm", "norm", "norm",
                               "norm", "norm", "pass", "mul ", "scrn", "diss", "over", "lddg"};
const char *const kExtraKeys[] = {"lsct", "lsct", "lsct", "lsct", "iOpa", "iOpa", "iOpa", "luni",
                                  "lyid", "shmd", "levl", "SoCo", "lfx2", "lrFX", "vmsk", "vsms"};

// A layered file with no merged image, built from the choices.
QByteArray makeFile(Choices &in, Plain *plain)
{
    const int modeChoice = in.below(8);
    const quint32 mode = modeChoice < 5 ? 3 : modeChoice < 7 ? 1 : 4;
    const int colorChannels = mode == 3 ? 3 : mode == 1 ? 1 : 4;
    const quint32 depth = in.chance(7) ? 8 : 16;
    const quint32 width = 1 + in.below(12), height = 1 + in.below(12);
    const bool extraChannel = in.chance(2);

    QByteArray f("8BPS");
    put16(f, 1);
    f.append(QByteArray(6, '\0'));
    put16(f, quint32(colorChannels + (extraChannel ? 1 : 0)));
    put32(f, height);
    put32(f, width);
    put16(f, depth);
    put16(f, mode);
    put32(f, 0); // colour mode data

    QByteArray res;
    bool composed = false;
    if (!in.chance(1)) { // 1057: no real merged image
        res += "8BIM";
        put16(res, 1057);
        put16(res, 0); // empty name, padded
        put32(res, 5);
        put32(res, 1);
        composed = !in.chance(1);
        res.append(char(composed ? 0 : 1));
        res.append('\0');
    }
    put32(f, quint32(res.size()));
    f += res;

    const int count = in.atEnd() ? 1 : 1 + in.below(6);
    QByteArray records, data;
    bool onePlain = count == 1;
    for (int li = 0; li < count; ++li) {
        const qint32 top = in.below(16) - 3, left = in.below(16) - 3;
        const qint32 bottom = top + in.below(14), right = left + in.below(14);
        const qint64 w = qint64(right) - left, h = qint64(bottom) - top;
        put32(records, quint32(top));
        put32(records, quint32(left));
        put32(records, quint32(bottom));
        put32(records, quint32(right));

        std::vector<int> ids;
        for (int c = 0; c < colorChannels; ++c)
            if (in.byte() != 0xFF) // a missing colour channel now and then
                ids.push_back(c);
        if ((int)ids.size() != colorChannels)
            onePlain = false;
        const bool alpha = in.chance(3);
        if (alpha)
            ids.insert(ids.begin(), -1);
        const bool withMask = in.chance(2);
        if (withMask)
            ids.push_back(-2);
        if (in.byte() == 0xFE)
            ids.push_back(-3);
        if (in.byte() == 0xFD)
            ids.push_back(in.below(60)); // an extra or unknown channel

        qint32 mTop = 0, mLeft = 0, mBottom = 0, mRight = 0;
        quint8 mDefault = 0, mFlags = 0;
        if (withMask) {
            mTop = in.below(16) - 3;
            mLeft = in.below(16) - 3;
            mBottom = mTop + in.below(14);
            mRight = mLeft + in.below(14);
            mDefault = in.chance(4) ? 255 : 0;
            const int fl = in.below(8);
            mFlags = fl == 0 ? 2 : fl == 1 ? 16 : fl == 2 ? 1 : 0;
        }

        QByteArray layerData;
        std::vector<quint32> lengths;
        for (int id : ids) {
            const bool isMask = id == -2;
            const qint64 cw = isMask ? qint64(mRight) - mLeft : w;
            const qint64 ch = isMask ? qint64(mBottom) - mTop : h;
            QByteArray pixels;
            const quint8 fill = in.byte();
            for (qint64 k = 0; k < std::max<qint64>(0, cw) * std::max<qint64>(0, ch); ++k)
                pixels.append(char(in.chance(4) ? fill : in.byte()));
            if (id >= 0 && id < 3 && onePlain)
                plain->planes[size_t(id)] = pixels;
            bool intact = true;
            const QByteArray d = channelData(in, cw, ch, pixels, &intact);
            onePlain = onePlain && intact;
            lengths.push_back(quint32(d.size()));
            layerData += d;
        }
        put16(records, quint32(ids.size()));
        for (size_t k = 0; k < ids.size(); ++k) {
            put16(records, quint32(quint16(qint16(ids[k]))));
            put32(records, lengths[k]);
        }
        data += layerData;

        records += "8BIM";
        const char *blend = kBlends[in.below(int(std::size(kBlends)))];
        QByteArray blendKey(blend, 4);
        if (in.byte() == 0xFC)
            blendKey = QByteArray(1, char(in.byte())) + "abc";
        records += blendKey;
        const int opChoice = in.below(8);
        const quint8 opacity = opChoice < 5 ? 255 : opChoice == 5 ? 0 : in.byte();
        const quint8 clipping = in.chance(1) ? 1 : 0;
        const quint8 flags = in.chance(1) ? 2 : 0;
        records.append(char(opacity)).append(char(clipping)).append(char(flags)).append('\0');

        QByteArray extra;
        if (withMask) {
            put32(extra, 20);
            put32(extra, quint32(mTop));
            put32(extra, quint32(mLeft));
            put32(extra, quint32(mBottom));
            put32(extra, quint32(mRight));
            extra.append(char(mDefault)).append(char(mFlags)).append(QByteArray(2, '\0'));
        } else {
            put32(extra, 0);
        }
        if (in.chance(2)) { // blending ranges
            put32(extra, 8);
            extra += QByteArray("\0\0\xff\xff\0\0\xff\xff", 8);
        } else {
            put32(extra, 0);
        }
        // the name, its length byte included, padded to four
        const int nameLen = in.below(6);
        QByteArray name = char(nameLen) + QByteArray(nameLen, 'L');
        name.append(QByteArray((4 - name.size() % 4) % 4, '\0'));
        extra += name;
        int section = 0;
        quint8 fillOpacity = 255;
        bool unsupported = false;
        const int blocks = in.below(4);
        for (int b = 0; b < blocks; ++b) {
            const char *key = kExtraKeys[in.below(int(std::size(kExtraKeys)))];
            extra += in.byte() == 0xFB ? "8B64" : "8BIM";
            extra += QByteArray(key, 4);
            QByteArray body;
            if (qstrncmp(key, "lsct", 4) == 0) {
                section = in.below(4);
                put32(body, quint32(section));
            } else if (qstrncmp(key, "iOpa", 4) == 0) {
                fillOpacity = in.chance(4) ? 255 : in.byte();
                body.append(char(fillOpacity)).append(QByteArray(3, '\0'));
            } else {
                unsupported =
                    unsupported
                    || (qstrncmp(key, "luni", 4) != 0 && qstrncmp(key, "lyid", 4) != 0 && qstrncmp(key, "shmd", 4) != 0);
                body = QByteArray(4 * in.below(3), char(in.byte()));
            }
            put32(extra, quint32(body.size()));
            extra += body;
        }
        put32(records, quint32(extra.size()));
        records += extra;

        if (onePlain) {
            plain->yes = mode == 3 && depth == 8 && !alpha && !withMask && blendKey == "norm" && opacity == 255 && clipping == 0
                         && flags == 0 && section == 0 && fillOpacity == 255 && !unsupported && ids.size() == 3 && w > 0 && h > 0;
            plain->top = top;
            plain->left = left;
            plain->bottom = bottom;
            plain->right = right;
        }
    }

    QByteArray info;
    const bool negative = in.chance(2);
    put16(info, quint32(quint16(qint16(negative ? -count : count))));
    info += records + data;
    if (info.size() & 1)
        info.append('\0');
    QByteArray section;
    put32(section, quint32(info.size()));
    section += info;
    put32(section, 0); // global mask info
    if (in.byte() == 0xFA) {
        section.chop(1 + in.below(int(section.size())));
        composed = false;
    }
    put32(f, quint32(section.size()));
    f += section;

    plain->yes = plain->yes && composed;
    // a merged image of zeros, raw
    put16(f, 0);
    f.append(QByteArray(qsizetype(width) * height * (colorChannels + (extraChannel ? 1 : 0)) * (depth / 8), '\0'));
    return f;
}

QImage read(const QByteArray &bytes, const PsdLimits &limits)
{
    QString error;
    const QImage image = ReadPsdImage(bytes, &error, limits);
    if (image.isNull() == error.isEmpty())
        std::abort();
    if (!image.isNull() && qint64(image.width()) * image.height() > limits.maxPixels)
        std::abort();
    return image;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    PsdLimits limits;
    limits.maxPixels = 4 * 1000 * 1000; // keep the fuzzer's memory small
    read(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)), limits);

    Choices in(data, size);
    Plain plain;
    const QByteArray made = makeFile(in, &plain);
    const QImage image = read(made, limits);
    if (!plain.yes || image.isNull())
        return 0;
    // one opaque normal layer: its own pixels where it lies, nothing elsewhere
    const qint64 w = qint64(plain.right) - plain.left;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const bool inside = x >= plain.left && x < plain.right && y >= plain.top && y < plain.bottom;
            QRgb want = 0;
            if (inside) {
                const qint64 at = (qint64(y) - plain.top) * w + (x - plain.left);
                want = qRgba(quint8(plain.planes[0].at(at)), quint8(plain.planes[1].at(at)), quint8(plain.planes[2].at(at)), 255);
            }
            if (image.pixel(x, y) != want)
                std::abort();
        }
    return 0;
}
