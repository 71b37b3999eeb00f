/*
 * Reads PSD bytes into a QImage by one of two roads. ReadPsdImage checks the header, walks the
 * sections with a Cursor and normally converts the merged image stored behind them. When the
 * resources call that image a placeholder, composeLayers draws the visible layers instead. Both
 * roads unpack their samples through readPlanes. Sections are passed by their stored lengths, and
 * a copied Cursor looks inside one without moving the main one. A failure gives a null image and,
 * if the caller passed `error`, the reason in it.
 */
#include "attachments/psd_reader.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A bounds-checked reader of big-endian numbers. It does not own the bytes, so the array must
// outlive it and its copies. A read that does not fit returns false and leaves the position where
// it was.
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
    // The position just behind the last byte is allowed, so a section may end with the data.
    bool seek(qint64 at)
    {
        if (at < 0 || at > m_size)
            return false;
        m_pos = at;
        return true;
    }
    bool u8(quint32 *v)
    {
        if (!has(1))
            return false;
        *v = m_p[m_pos++];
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
    bool i32(qint32 *v)
    {
        quint32 u = 0;
        if (!u32(&u))
            return false;
        *v = qint32(u);
        return true;
    }
    bool tag(QByteArray *v)
    {
        if (!has(4))
            return false;
        *v = QByteArray(reinterpret_cast<const char *>(m_p + m_pos), 4);
        m_pos += 4;
        return true;
    }
    const uchar *here() const { return m_p + m_pos; }
    qint64 pos() const { return m_pos; }
    qint64 size() const { return m_size; }

private:
    const uchar *m_p;
    qint64 m_size;
    qint64 m_pos = 0;
};

// PackBits into `out` (exactly outLen bytes) from `in` of `inLen` bytes.
bool unpackBits(const uchar *in, qint64 inLen, uchar *out, qint64 outLen)
{
    qint64 i = 0, o = 0;
    while (o < outLen) {
        if (i >= inLen)
            return false;
        // The control byte is signed: n >= 0 copies the next n + 1 bytes, a negative n repeats the
        // next byte 1 - n times, and -128 does nothing. The input 02 0A 0B 0C FE 07 gives 0A 0B 0C
        // 07 07 07. Both ends are checked before each copy, and a run that would pass the end of
        // the output is an error.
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

// Reads `planes` planes of `height` rows of `rowBytes` each, raw (0) or
// PackBits (1, a table of row lengths for all of them first), from the
// cursor into `out`. `tableRows` rows are counted in the table (a file may
// store more planes than are wanted).
bool readPlanes(Cursor &c, quint32 compression, qint64 rowBytes, qint64 height, qint64 planes, qint64 tableRows,
                uchar *out)
{
    const qint64 plane = rowBytes * height;
    // Planes lie one after another, so reading the first `planes` of them leaves any further ones
    // untouched behind the cursor.
    if (compression == 0) {
        if (!c.has(plane * planes))
            return false;
        std::memcpy(out, c.here(), size_t(plane * planes));
        return c.skip(plane * planes);
    }
    // The table has to be passed in full even if fewer planes are wanted. With 5 stored channels
    // of 10 rows, 3 of them used, it holds 50 lengths in 100 bytes; the rows start behind it and
    // only the first 30 lengths are used. tableRows must be at least planes * height, or the loop
    // below would index past the table.
    if (compression != 1 || !c.has(tableRows * 2))
        return false;
    std::vector<quint32> counts(static_cast<size_t>(tableRows));
    for (quint32 &n : counts)
        c.u16(&n);
    for (qint64 r = 0; r < planes * height; ++r) {
        const quint32 n = counts[size_t(r)];
        if (!c.has(n) || !unpackBits(c.here(), n, out + r * rowBytes, rowBytes))
            return false;
        c.skip(n);
    }
    return true;
}

struct Header {
    quint32 channels = 0, height = 0, width = 0, depth = 0, mode = 0;
    int colorChannels = 0;
};

// What the image resources say about the merged image.
struct Resources {
    bool haveMergedFlag = false;
    bool realMergedData = true;        // 1057: false when the merged image is only a placeholder
    bool firstAlphaIsTransparency = false; // 1053: the first extra channel has identifier 0
};

// Takes the cursor by value, so the caller's position stays put. On damage it returns false, but
// what was already stored in `out` remains. `end` must lie within the data.
bool readResources(Cursor c, qint64 end, Resources *out)
{
    // Twelve bytes is the smallest block: signature 4, identifier 2, empty padded name 2, size 4.
    while (c.pos() + 12 <= end) {
        QByteArray sig;
        quint32 id = 0, nameLen = 0, size = 0;
        if (!c.tag(&sig) || !c.u16(&id) || !c.u8(&nameLen))
            return false;
        // the name is a Pascal string padded to an even length, its length byte included
        if (!c.skip(nameLen + ((nameLen + 1) & 1)) || !c.u32(&size) || c.pos() + size > end)
            return false;
        const qint64 data = c.pos();
        // These reads go unchecked because the block is known to fit and its size was compared
        // with what they need.
        Cursor r = c;
        if (id == 1057 && size >= 5) {
            quint32 version = 0, merged = 0;
            r.u32(&version);
            r.u8(&merged);
            out->haveMergedFlag = true;
            out->realMergedData = merged != 0;
        } else if (id == 1053 && size >= 4) {
            quint32 first = 0;
            r.u32(&first);
            out->firstAlphaIsTransparency = first == 0;
        }
        // Data is padded to an even length that the size does not include: a block of 5 bytes
        // moves the cursor by 6.
        if (!c.seek(data + size + (size & 1)))
            return false;
    }
    return true;
}

// The id is a colour plane from 0 up, -1 for transparency, -2 for the user mask and -3 for the
// vector mask. The length includes the two-byte compression code in front of the samples.
struct Channel {
    int id = 0;
    quint32 length = 0;
};

// One layer record without its pixels, which are stored separately behind the records. Right and
// bottom are exclusive. The rectangle may reach outside the canvas, and its width or height can be
// zero or negative in a file, so both are tested before use.
struct Layer {
    qint32 top = 0, left = 0, bottom = 0, right = 0;
    std::vector<Channel> channels;
    QByteArray blend;
    int opacity = 255;
    int fillOpacity = 255;
    int clipping = 0;
    bool hidden = false;
    // user mask (channel -2)
    qint32 maskTop = 0, maskLeft = 0, maskBottom = 0, maskRight = 0;
    int maskDefault = 0;
    bool maskDisabled = false;
    int section = 0;                   // 1, 2 group start; 3 group end (from the bottom)
    QString unsupported;               // why the composer cannot draw it
    qint64 width() const { return qint64(right) - left; }
    qint64 height() const { return qint64(bottom) - top; }
};

// Keys are compared as four whole bytes, hence the trailing space in "hue ". Finding one of them
// in a record is enough to mark the layer; what its block holds is not looked at.
const char *const kAdjustmentKeys[] = {"SoCo", "GdFl", "PtFl", "brit", "levl", "curv", "expA", "vibA", "hue ",
                                       "hue2", "blnc", "blwh", "phfl", "mixr", "clrL", "nvrt", "post", "thrs",
                                       "grdm", "selc"};
const char *const kEffectKeys[] = {"lrFX", "lfx2", "lfxs", "lmfx"};
const char *const kVectorMaskKeys[] = {"vmsk", "vsms"};

// Reads one record and leaves `c` at the next. On false the layer may be partly filled and must
// not be used.
bool readLayerRecord(Cursor &c, Layer *l)
{
    quint32 count = 0, u = 0;
    if (!c.i32(&l->top) || !c.i32(&l->left) || !c.i32(&l->bottom) || !c.i32(&l->right) || !c.u16(&count)
        || count > 56)
        return false;
    l->channels.resize(count);
    for (Channel &ch : l->channels) {
        if (!c.u16(&u) || !c.u32(&ch.length))
            return false;
        // The id is stored unsigned: 65535 becomes -1 and 65534 becomes -2.
        ch.id = qint16(u);
    }
    QByteArray sig;
    quint32 opacity = 0, clipping = 0, flags = 0, extra = 0;
    if (!c.tag(&sig) || !c.tag(&l->blend) || !c.u8(&opacity) || !c.u8(&clipping) || !c.u8(&flags) || !c.skip(1)
        || !c.u32(&extra) || !c.has(extra))
        return false;
    l->opacity = int(opacity);
    l->clipping = int(clipping);
    l->hidden = flags & 2;
    const qint64 extraEnd = c.pos() + extra;
    // `e` explores the extra data while `c` jumps over it at once, so the next record is found
    // from the stored length, whatever is parsed inside.
    Cursor e = c;
    c.skip(extra);
    quint32 maskLen = 0, rangesLen = 0, nameLen = 0;
    if (!e.u32(&maskLen) || e.pos() + maskLen > extraEnd)
        return false;
    // Eighteen bytes hold the four edges, the default value and the flags. With less, the mask
    // rectangle stays empty.
    if (maskLen >= 18) {
        Cursor m = e;
        quint32 def = 0, mflags = 0;
        m.i32(&l->maskTop);
        m.i32(&l->maskLeft);
        m.i32(&l->maskBottom);
        m.i32(&l->maskRight);
        m.u8(&def);
        m.u8(&mflags);
        l->maskDefault = def ? 255 : 0;
        l->maskDisabled = mflags & 2;
        if (mflags & 16)
            l->unsupported = QStringLiteral("图层蒙版带有密度或羽化参数");
    }
    e.skip(maskLen);
    // The blending ranges are passed over unread; they only stand between the mask and the name.
    if (!e.u32(&rangesLen) || !e.skip(rangesLen) || !e.u8(&nameLen))
        return false;
    // the name is padded to a multiple of four bytes, its length byte included
    const qint64 padded = ((qint64(nameLen) + 1 + 3) & ~qint64(3)) - 1;
    // For a name of 5 bytes `padded` is 7, which makes 8 with the length byte already read.
    if (!e.skip(padded))
        return false;
    // Signature, key and length take 12 bytes; a shorter rest cannot hold a block.
    while (e.pos() + 12 <= extraEnd) {
        QByteArray s, key;
        quint32 len = 0;
        e.tag(&s);
        e.tag(&key);
        e.u32(&len);
        // Stops without failing: what was learned so far is kept, and `c` already stands behind
        // the record.
        if ((s != "8BIM" && s != "8B64") || e.pos() + len > extraEnd)
            break;
        Cursor d = e;
        if (key == "iOpa" && len >= 1) {
            quint32 v = 0;
            d.u8(&v);
            l->fillOpacity = int(v);
        } else if (key == "lsct" && len >= 4) {
            quint32 type = 0;
            d.u32(&type);
            l->section = int(type);
        } else if (l->unsupported.isEmpty()) {
            for (const char *k : kAdjustmentKeys)
                if (key == k)
                    l->unsupported = QStringLiteral("调整图层或填充图层");
            for (const char *k : kEffectKeys)
                if (key == k)
                    l->unsupported = QStringLiteral("图层样式");
            for (const char *k : kVectorMaskKeys)
                if (key == k)
                    l->unsupported = QStringLiteral("矢量蒙版");
        }
        e.skip(len);
    }
    return true;
}

// One channel of a layer, `w` x `h` 8-bit samples, from `length` bytes.
bool readLayerChannel(Cursor &c, quint32 length, qint64 w, qint64 h, std::vector<uchar> &out, bool *compressedOk)
{
    *compressedOk = true;
    // The length must at least cover the compression code, as length - 2 is used below. `c` then
    // passes the whole channel, however the decoding ends.
    if (!c.has(length) || length < 2)
        return false;
    Cursor ch = c;
    c.skip(length);
    quint32 compression = 0;
    ch.u16(&compression);
    // An empty rectangle succeeds with no samples, and the caller has to expect an empty vector.
    if (w <= 0 || h <= 0) {
        out.clear();
        return true;
    }
    // Returning true here lets the caller tell an unsupported compression from damaged data, which
    // returns false.
    if (compression > 1) {
        *compressedOk = false;
        return true;
    }
    out.assign(size_t(w * h), 0);
    // The inner cursor sees this channel only, so a wrong row length cannot run on into the next
    // one. fromRawData does not copy; the slice is valid as long as the file data.
    const QByteArray slice = QByteArray::fromRawData(reinterpret_cast<const char *>(ch.here()), length - 2);
    Cursor in(slice);
    return readPlanes(in, compression, w, h, 1, h, out.data());
}

QString layerText(int index) { return QStringLiteral("第 %1 个图层").arg(index + 1); }

// The visible layers drawn over a transparent canvas with the normal blend
// mode. A layer that needs more than that gives an error that says why.
QImage composeLayers(const Header &hd, Cursor &c, qint64 sectionEnd, const PsdLimits &limits, QString *error)
{
    auto failed = [error](const QString &text) {
        if (error)
            *error = text;
        return QImage();
    };
    const QString cannotShow = QStringLiteral("图片无法显示：文件中没有合成图像，");
    quint32 infoLen = 0, rawCount = 0;
    if (!c.u32(&infoLen) || c.pos() + infoLen > sectionEnd || infoLen < 2 || !c.u16(&rawCount))
        return failed(cannotShow + QStringLiteral("也没有图层"));
    // The sign is only a flag, so the number of layers is the absolute value: 0xFFFD is -3 and
    // means three layers. Widening to int first keeps -32768 representable.
    const int count = std::abs(int(qint16(rawCount)));
    if (count == 0)
        return failed(cannotShow + QStringLiteral("也没有图层"));
    // The layer road reads 8-bit samples only, although ReadPsdImage accepts 16 bits for the
    // merged image.
    if (hd.depth != 8)
        return failed(cannotShow + QStringLiteral("%1 位图层不能合成").arg(hd.depth));
    if (hd.mode != 1 && hd.mode != 3)
        return failed(cannotShow + QStringLiteral("此颜色模式的图层不能合成"));
    // The records of all layers come first and the pixels follow in the same order, so every
    // record has to be read before the first channel.
    std::vector<Layer> layers(static_cast<size_t>(count));
    for (Layer &l : layers)
        if (!readLayerRecord(c, &l))
            return failed(QStringLiteral("图层信息不完整"));

    // groups: a hidden group hides what it holds (records run bottom to top,
    // a group's own record comes after its contents)
    std::vector<bool> shown(layers.size(), false);
    {
        // One entry for each open group, true if it or a group around it is hidden. The walk goes
        // from the top down, so a group's record is met before its contents and the end marker (3)
        // closes it. For the records end marker, layer, hidden group, the group pushes true, the
        // layer is not shown, and the marker pops the entry.
        std::vector<bool> groupHidden;
        for (size_t i = layers.size(); i-- > 0;) {
            const Layer &l = layers[i];
            const bool parentHidden = !groupHidden.empty() && groupHidden.back();
            if (l.section == 1 || l.section == 2) {
                // Layers are drawn straight onto the canvas, so a visible group with its own
                // opacity or another blend mode cannot be honoured. Hidden groups are not tested,
                // as nothing of them is drawn.
                if (!l.hidden && !parentHidden
                    && (l.opacity != 255 || (l.blend != "pass" && l.blend != "norm")))
                    return failed(cannotShow + layerText(int(i)) + QStringLiteral("（图层组）的混合方式不能合成"));
                groupHidden.push_back(parentHidden || l.hidden);
            } else if (l.section == 3) {
                if (!groupHidden.empty())
                    groupHidden.pop_back();
            } else {
                shown[i] = !l.hidden && !parentHidden;
            }
        }
    }

    // Premultiplied pixels let one layer be laid over another with a sum per channel and no
    // division by alpha.
    QImage image(int(hd.width), int(hd.height), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return failed(QStringLiteral("内存不足"));
    image.fill(0);
    std::vector<uchar> planes[4];
    std::vector<uchar> alpha, mask;
    // The channel data carries no offsets, so the channels of an undrawn layer must still be
    // skipped one by one to reach the next layer.
    for (size_t li = 0; li < layers.size(); ++li) {
        const Layer &l = layers[li];
        const qint64 w = l.width(), h = l.height();
        // adjustment layers often hold no pixels and still change what lies below
        if (shown[li] && !l.unsupported.isEmpty())
            return failed(cannotShow + layerText(int(li)) + QStringLiteral("使用了") + l.unsupported);
        // The refusals below apply only to a layer that would leave pixels; a hidden or empty one
        // is passed over whatever its blend mode.
        const bool draw = shown[li] && w > 0 && h > 0 && l.opacity > 0;
        if (draw) {
            if (l.blend != "norm")
                return failed(cannotShow + layerText(int(li)) + QStringLiteral("的混合模式“%1”不能合成")
                                               .arg(QString::fromLatin1(l.blend)));
            if (l.clipping != 0)
                return failed(cannotShow + layerText(int(li)) + QStringLiteral("是剪贴蒙版"));
            // Each side is limited before the product is formed: the difference of two 32-bit
            // edges can be near 2^32, and the product of two such sides would overflow 64 bits.
            if (w > 300000 || h > 300000 || w * h > limits.maxPixels)
                return failed(QStringLiteral("图层尺寸无效或过大"));
        }
        for (auto &p : planes)
            p.clear();
        alpha.clear();
        mask.clear();
        bool haveMask = false;
        for (const Channel &ch : l.channels) {
            const bool isMask = ch.id == -2;
            // The user mask has a rectangle of its own, so its samples are sized by that and not
            // by the layer.
            const qint64 cw = isMask ? qint64(l.maskRight) - l.maskLeft : w;
            const qint64 chh = isMask ? qint64(l.maskBottom) - l.maskTop : h;
            std::vector<uchar> *target = nullptr;
            if (draw) {
                if (ch.id >= 0 && ch.id < hd.colorChannels)
                    target = &planes[ch.id];
                else if (ch.id == -1)
                    target = &alpha;
                else if (isMask && !l.maskDisabled) {
                    if (cw > 300000 || chh > 300000 || (cw > 0 && chh > 0 && cw * chh > limits.maxPixels))
                        return failed(QStringLiteral("图层蒙版尺寸无效或过大"));
                    target = &mask;
                    haveMask = true;
                } else if (ch.id == -3 && !l.maskDisabled)
                    return failed(cannotShow + layerText(int(li)) + QStringLiteral("使用了矢量蒙版"));
            }
            // No target means the channel is not needed: the layer is not drawn, its mask is
            // disabled or the id is of no use here.
            if (!target) {
                if (!c.skip(ch.length))
                    return failed(QStringLiteral("图层数据不完整"));
                continue;
            }
            bool known = true;
            if (!readLayerChannel(c, ch.length, cw, chh, *target, &known))
                return failed(QStringLiteral("图层数据无效"));
            if (!known)
                return failed(cannotShow + layerText(int(li)) + QStringLiteral("的数据压缩方式不能解压"));
        }
        if (!draw)
            continue;
        // The loops below index these planes unchecked, so a colour the record did not list must
        // be caught here.
        for (int k = 0; k < hd.colorChannels; ++k)
            if (planes[k].empty())
                return failed(QStringLiteral("图层缺少颜色通道"));
        // Both opacities are 0 to 255 and combine as fractions: 128 and 128 give 64.
        const int opacity = l.opacity * l.fillOpacity / 255;
        const qint64 mw = qint64(l.maskRight) - l.maskLeft;
        const qint64 mh = qint64(l.maskBottom) - l.maskTop;
        // Clips the layer to the canvas. A layer from -10 to 50 on a canvas 40 wide is drawn at x
        // 0 to 39, starting with its own column 10.
        const qint64 x0 = std::max<qint64>(0, l.left), x1 = std::min<qint64>(hd.width, l.right);
        const qint64 y0 = std::max<qint64>(0, l.top), y1 = std::min<qint64>(hd.height, l.bottom);
        for (qint64 y = y0; y < y1; ++y) {
            for (qint64 x = x0; x < x1; ++x) {
                const qint64 at = (y - l.top) * w + (x - l.left);
                int a = alpha.empty() ? 255 : alpha[size_t(at)];
                if (haveMask) {
                    const qint64 mx = x - l.maskLeft, my = y - l.maskTop;
                    // Outside the mask's rectangle, or with an empty mask, the default value
                    // decides whether the layer shows.
                    const int m = mx >= 0 && my >= 0 && mx < mw && my < mh && !mask.empty()
                                      ? mask[size_t(my * mw + mx)]
                                      : l.maskDefault;
                    a = a * m / 255;
                }
                a = a * opacity / 255;
                if (a == 0)
                    continue;
                int r, g, b;
                if (hd.colorChannels == 3) {
                    r = planes[0][size_t(at)];
                    g = planes[1][size_t(at)];
                    b = planes[2][size_t(at)];
                } else {
                    r = g = b = planes[0][size_t(at)];
                }
                QRgb &d = reinterpret_cast<QRgb *>(image.scanLine(int(y)))[x];
                const int keep = 255 - a;
                // Source over destination: the new colour is multiplied by its alpha, the old one
                // by what that leaves, each rounded to nearest. White with a = 128 over opaque
                // black gives 128 + 0 for each colour and 128 + 127 = 255 for alpha.
                const int oa = a + (qAlpha(d) * keep + 127) / 255;
                const int orr = (r * a + 127) / 255 + (qRed(d) * keep + 127) / 255;
                const int og = (g * a + 127) / 255 + (qGreen(d) * keep + 127) / 255;
                const int ob = (b * a + 127) / 255 + (qBlue(d) * keep + 127) / 255;
                // The two terms are rounded separately and may sum to one above the alpha, while a
                // premultiplied colour must not exceed it.
                d = qRgba(std::min(orr, oa), std::min(og, oa), std::min(ob, oa), std::min(oa, 255));
            }
        }
    }
    // Goes back to plain ARGB32, the format the merged road uses for a picture with transparency.
    image.convertTo(QImage::Format_ARGB32);
    return image;
}

} // namespace

// Compares the four signature bytes only, so true does not mean that the file can be read.
bool IsPsdData(const QByteArray &data) { return data.startsWith("8BPS"); }

QImage ReadPsdImage(const QByteArray &data, QString *error, const PsdLimits &limits)
{
    auto failed = [error](const QString &text) {
        if (error)
            *error = text;
        return QImage();
    };
    Cursor c(data);
    Header hd;
    quint32 version = 0, len = 0;
    // The fields are read in file order through the short-circuiting chain, so the calls must not
    // be rearranged. The six skipped bytes stand between the version and the channel count.
    if (!IsPsdData(data) || !c.skip(4) || !c.u16(&version) || !c.skip(6) || !c.u16(&hd.channels) || !c.u32(&hd.height)
        || !c.u32(&hd.width) || !c.u16(&hd.depth) || !c.u16(&hd.mode))
        return failed(QStringLiteral("文件头不完整"));
    if (version != 1)
        return failed(QStringLiteral("不支持的文件版本：%1").arg(version));
    if (hd.depth != 8 && hd.depth != 16)
        return failed(QStringLiteral("不支持的颜色位数：%1").arg(hd.depth));
    // colorChannels is the number of leading planes that hold colour; a plane behind them can only
    // be transparency or something not drawn.
    if (hd.mode == 3)
        hd.colorChannels = 3;
    else if (hd.mode == 4)
        hd.colorChannels = 4;
    else if (hd.mode == 1)
        hd.colorChannels = 1;
    else
        return failed(QStringLiteral("不支持的颜色模式：%1").arg(hd.mode));
    if (hd.channels < quint32(hd.colorChannels) || hd.channels > 56)
        return failed(QStringLiteral("通道数无效：%1").arg(hd.channels));
    // The sides are limited first, so the product of two 32-bit values cannot overflow the 64-bit
    // comparison.
    if (hd.width == 0 || hd.height == 0 || hd.width > 300000 || hd.height > 300000
        || qint64(hd.width) * qint64(hd.height) > limits.maxPixels)
        return failed(QStringLiteral("图片尺寸无效或过大：%1 x %2").arg(hd.width).arg(hd.height));

    // colour mode data: not needed for the modes read here
    if (!c.u32(&len) || !c.skip(len))
        return failed(QStringLiteral("文件不完整"));
    Resources res;
    if (!c.u32(&len) || !c.has(len))
        return failed(QStringLiteral("文件不完整"));
    // damaged resources only cost what they would have told
    readResources(c, c.pos() + len, &res);
    // readResources worked on a copy, so the section still has to be passed here.
    c.skip(len);
    if (!c.u32(&len) || !c.has(len))
        return failed(QStringLiteral("文件不完整"));
    // Remembered because `c` moves on to the merged image, while the layer road has to start again
    // at this point.
    const qint64 layersAt = c.pos();
    const qint64 layersEnd = c.pos() + len;
    // A negative layer count says the first extra channel is the merged
    // image's transparency; other extra channels (saved selections, spot
    // colours) are no part of the picture.
    bool layerAlpha = false;
    {
        Cursor l = c;
        quint32 infoLen = 0, count = 0;
        if (len >= 6 && l.u32(&infoLen) && infoLen >= 2 && l.u16(&count))
            layerAlpha = qint16(count) < 0;
    }
    c.skip(len);

    // Only an explicit flag sends the file to the layers; without resource 1057 the merged image
    // is used.
    if (res.haveMergedFlag && !res.realMergedData) {
        // the merged image is only a placeholder: draw the layers
        Cursor l(data);
        l.seek(layersAt);
        return composeLayers(hd, l, layersEnd, limits, error);
    }

    quint32 compression = 0;
    if (!c.u16(&compression) || compression > 1)
        return failed(QStringLiteral("不支持的压缩方式"));
    // Needs both a stored extra channel and a sign that the first one is transparency. It is then
    // the plane with index colorChannels.
    const bool alpha = hd.channels > quint32(hd.colorChannels) && (layerAlpha || res.firstAlphaIsTransparency);
    const int used = hd.colorChannels + (alpha ? 1 : 0);
    const qint64 bytesPerSample = hd.depth / 8;
    const qint64 rowBytes = qint64(hd.width) * bytesPerSample;
    const qint64 plane = rowBytes * hd.height;
    // RLE needs at least two bytes per 128 bytes of a row
    const qint64 leastData = compression == 0 ? plane * used : (rowBytes + 127) / 128 * 2 * hd.height * used;
    // Tested before the planes are allocated, so a short file with large dimensions is refused
    // early. A packed 8-bit row of 1000 pixels counts as at least 16 bytes.
    if (!c.has(leastData))
        return failed(QStringLiteral("图像数据不完整"));
    std::vector<uchar> planes(size_t(plane * used));
    if (!readPlanes(c, compression, rowBytes, hd.height, used, qint64(hd.channels) * hd.height, planes.data()))
        return failed(compression == 0 ? QStringLiteral("图像数据不完整") : QStringLiteral("压缩数据无效"));

    QImage image(int(hd.width), int(hd.height), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return failed(QStringLiteral("内存不足"));
    // Planes follow each other without gaps. In a 16-bit picture of 10 x 5, rowBytes is 20 and
    // plane 100, so channel 1 at x = 2, y = 3 is byte 100 + 60 + 4 = 164.
    auto sample = [&](int ch, qint64 x, qint64 y) -> int {
        return planes[size_t(ch * plane + y * rowBytes + x * bytesPerSample)]; // high byte of 16-bit samples
    };
    // The merged colours of a transparent picture are stored blended over
    // white: take the white back out.
    auto unmatte = [](int c, int a) { return std::clamp((c - (255 - a)) * 255 + a / 2, 0, 255 * a) / a; };
    for (qint64 y = 0; y < hd.height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(int(y)));
        for (qint64 x = 0; x < hd.width; ++x) {
            int r, g, b;
            if (hd.colorChannels == 3) {
                r = sample(0, x, y);
                g = sample(1, x, y);
                b = sample(2, x, y);
            } else if (hd.colorChannels == 4) {
                // stored inverted: 255 is no ink
                const int k = sample(3, x, y);
                // With inverted inks, colour and black simply multiply: 255 and 255 give white, k
                // = 0 gives black, and 200 with k = 128 gives 100. No colour profile is applied.
                r = sample(0, x, y) * k / 255;
                g = sample(1, x, y) * k / 255;
                b = sample(2, x, y) * k / 255;
            } else {
                r = g = b = sample(0, x, y);
            }
            if (!alpha) {
                line[x] = qRgb(r, g, b);
                continue;
            }
            const int a = sample(hd.colorChannels, x, y);
            // Zero alpha must be handled first because unmatte divides by it. For a = 128 a stored
            // 191 becomes ((191 - 127) * 255 + 64) / 128 = 128; the clamp keeps colours that do
            // not fit the white backing within 0 to 255.
            if (a == 0)
                line[x] = qRgba(0, 0, 0, 0);
            else if (a == 255)
                line[x] = qRgb(r, g, b);
            else
                line[x] = qRgba(unmatte(r, a), unmatte(g, a), unmatte(b, a), a);
        }
    }
    return image;
}
