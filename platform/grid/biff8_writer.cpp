/*
 * Builds an .xls workbook in memory and writes it out in one go. The cell methods append finished
 * BIFF8 records to the byte buffer of the sheet added last, while formats and texts go into
 * workbook-wide lists and the cells keep just their indexes. workbookStream() then joins the
 * globals, the string table and the sheets, and compoundDocument() wraps the result in sectors
 * before save() writes it. A sheet has to exist before cells are added, and a cell's xf argument
 * is meant to come from xf(), as formats are resolved by position.
 */
#include "biff8_writer.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>
#include <array>
#include <cstring>

namespace {

constexpr int kMaxRecordData = 8224;
constexpr quint32 kFreeSect = 0xFFFFFFFFu;
constexpr quint32 kEndOfChain = 0xFFFFFFFEu;
constexpr quint32 kFatSect = 0xFFFFFFFDu;
constexpr quint32 kDifSect = 0xFFFFFFFCu;
constexpr quint32 kNoStream = 0xFFFFFFFFu;

void u8(QByteArray &b, quint8 v) { b.append(char(v)); }
void u16(QByteArray &b, quint16 v)
{
    char d[2];
    qToLittleEndian(v, d);
    b.append(d, 2);
}
void u32(QByteArray &b, quint32 v)
{
    char d[4];
    qToLittleEndian(v, d);
    b.append(d, 4);
}
void f64(QByteArray &b, double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    char d[8];
    qToLittleEndian(bits, d);
    b.append(d, 8);
}
void utf16(QByteArray &b, const QString &s)
{
    for (QChar c : s)
        u16(b, c.unicode());
}

// The 16-bit length does not split long data, so the caller has to keep data within
// kMaxRecordData; the string table and the merges do their own splitting for that reason.
void record(QByteArray &out, quint16 type, const QByteArray &data)
{
    u16(out, type);
    u16(out, quint16(data.size()));
    out.append(data);
}

QByteArray bof(quint16 kind)
{
    QByteArray d;
    u16(d, 0x0600);
    u16(d, kind);
    u16(d, 0x0DBB);
    u16(d, 0x07CC);
    u32(d, 0);
    u32(d, 0x00000006);
    return d;
}

// XLUnicodeString with a 16-bit length, always stored as UTF-16.
QByteArray longString(const QString &s)
{
    QByteArray d;
    u16(d, quint16(s.size()));
    u8(d, 0x01);
    utf16(d, s);
    return d;
}

QByteArray shortString(const QString &s)
{
    const QString t = s.left(255);
    QByteArray d;
    u8(d, quint8(t.size()));
    u8(d, 0x01);
    utf16(d, t);
    return d;
}

QByteArray xfRecord(quint16 font, quint16 format, quint16 typeProt, quint8 align, quint8 used, bool border, int fill)
{
    QByteArray d;
    u16(d, font);
    u16(d, format);
    u16(d, typeProt);
    u8(d, align);
    u8(d, 0);       // rotation
    u8(d, 0);       // indent, shrink, direction
    u8(d, used);
    const quint32 grey = 22;
    quint32 lines = 0, lines2 = 0;
    if (border) {
        // Four line styles take one hex digit each and the colours sit above them as 7-bit fields:
        // with grey 22, lines becomes 0x0B161111 and lines2 0x0B16.
        lines = 0x1111u | (grey << 16) | (grey << 23);
        lines2 = grey | (grey << 7);
    }
    if (fill >= 0)
        lines2 |= 1u << 26;   // solid pattern
    u32(d, lines);
    u32(d, lines2);
    const quint16 fore = fill >= 0 ? quint16(fill & 0x7F) : quint16(0x40);
    u16(d, quint16(fore | (0x41 << 7)));
    return d;
}

} // namespace

Biff8Writer::Biff8Writer()
{
    // custom formats used for dates
    m_formats.push_back(QStringLiteral("yyyy-mm-dd"));
    m_formats.push_back(QStringLiteral("yyyy-mm-dd hh:mm:ss"));
}

// Looks for an equal spec first and appends only when there is none. The result is 16 plus the
// position, because workbookStream() writes 16 fixed formats ahead of these; the third distinct
// spec gets 18. Entries are not removed or reordered, so an index handed out earlier stays valid.
int Biff8Writer::xf(const XfSpec &spec)
{
    for (size_t i = 0; i < m_xfs.size(); ++i)
        if (m_xfs[i] == spec)
            return 16 + int(i);
    // The format text has to be in m_formats by now: workbookStream() finds its number by
    // position, 164 and 165 being the two date formats, so the first new text becomes 166.
    if (!spec.numberFormat.isEmpty()
        && std::find(m_formats.begin(), m_formats.end(), spec.numberFormat) == m_formats.end())
        m_formats.push_back(spec.numberFormat);
    m_xfs.push_back(spec);
    return 16 + int(m_xfs.size()) - 1;
}

void Biff8Writer::addSheet(const QString &name)
{
    Sheet s;
    // sheet names: at most 31 characters, no brackets, colons, stars, question marks or slashes
    QString n = name;
    for (QChar &c : n)
        if (QStringLiteral("[]:*?/\\").contains(c))
            c = QLatin1Char('_');
    s.name = n.left(31);
    if (s.name.isEmpty())
        s.name = QStringLiteral("Sheet%1").arg(m_sheets.size() + 1);
    m_sheets.push_back(std::move(s));
}

void Biff8Writer::touch(int row, int col)
{
    Sheet &s = m_sheets.back();
    s.maxRow = std::max(s.maxRow, row);
    s.maxCol = std::max(s.maxCol, col);
}

void Biff8Writer::setColumnWidth(int col, int pixels)
{
    if (m_sheets.empty() || col < 0 || col >= kMaxColumns)
        return;
    // Seven pixels count as one character and a character as 256 units: 70 pixels give 2560. The
    // clamp holds the result between 1 and 255 characters, so a width of zero still gives a
    // visible column.
    const int units = std::clamp(pixels * 256 / 7, 256, 255 * 256);
    m_sheets.back().widths.emplace_back(col, units);
}

void Biff8Writer::number(int row, int col, double value, int xf)
{
    if (m_sheets.empty() || row < 0 || row >= kMaxRows || col < 0 || col >= kMaxColumns)
        return;
    QByteArray d;
    u16(d, quint16(row));
    u16(d, quint16(col));
    u16(d, quint16(xf));
    f64(d, value);
    record(m_sheets.back().cells, 0x0203, d);
    touch(row, col);
}

// Gives equal texts one id but counts each use, since the table header stores both numbers: A, B,
// A gives ids 0, 1, 0 with 3 references and 2 strings.
quint32 Biff8Writer::sharedString(const QString &s)
{
    ++m_stringRefs;
    auto it = m_stringIndex.constFind(s);
    if (it != m_stringIndex.constEnd())
        return it.value();
    const quint32 id = quint32(m_strings.size());
    m_strings.push_back(s);
    m_stringIndex.insert(s, id);
    return id;
}

void Biff8Writer::text(int row, int col, const QString &value, int xf)
{
    if (m_sheets.empty() || row < 0 || row >= kMaxRows || col < 0 || col >= kMaxColumns)
        return;
    // An empty text needs no table entry; a blank cell still carries the format, such as a fill or
    // border.
    if (value.isEmpty()) {
        blank(row, col, xf);
        return;
    }
    QByteArray d;
    u16(d, quint16(row));
    u16(d, quint16(col));
    u16(d, quint16(xf));
    // a cell holds at most 32767 characters
    u32(d, sharedString(value.left(32767)));
    record(m_sheets.back().cells, 0x00FD, d);
    touch(row, col);
}

void Biff8Writer::boolean(int row, int col, bool value, int xf)
{
    if (m_sheets.empty() || row < 0 || row >= kMaxRows || col < 0 || col >= kMaxColumns)
        return;
    QByteArray d;
    u16(d, quint16(row));
    u16(d, quint16(col));
    u16(d, quint16(xf));
    u8(d, value ? 1 : 0);
    u8(d, 0);
    record(m_sheets.back().cells, 0x0205, d);
    touch(row, col);
}

void Biff8Writer::blank(int row, int col, int xf)
{
    if (m_sheets.empty() || row < 0 || row >= kMaxRows || col < 0 || col >= kMaxColumns)
        return;
    QByteArray d;
    u16(d, quint16(row));
    u16(d, quint16(col));
    u16(d, quint16(xf));
    record(m_sheets.back().cells, 0x0201, d);
    touch(row, col);
}

void Biff8Writer::merge(int firstRow, int lastRow, int firstCol, int lastCol)
{
    if (m_sheets.empty() || firstRow < 0 || lastRow >= kMaxRows || firstCol < 0 || lastCol >= kMaxColumns
        || lastRow < firstRow || lastCol < firstCol || (lastRow == firstRow && lastCol == firstCol))
        return;
    m_sheets.back().merges.push_back({quint16(firstRow), quint16(lastRow), quint16(firstCol), quint16(lastCol)});
}

// Sheet records hold absolute stream offsets, yet they come before the string table and the
// sheets. So the parts are built separately, their sizes are added up, and only then is the stream
// joined in its final order.
QByteArray Biff8Writer::workbookStream() const
{
    // --- globals, without the sheet offsets (their records have a fixed size)
    QByteArray head;
    record(head, 0x0809, bof(0x0005));
    {
        QByteArray d;
        u16(d, 0x04B0);     // UTF-16 texts
        record(head, 0x0042, d);
    }
    {
        QByteArray d;
        u16(d, 0);
        u16(d, 0);
        u16(d, 0x4000);
        u16(d, 0x2000);
        u16(d, 0x0038);
        u16(d, 0);
        u16(d, 0);
        u16(d, 1);
        u16(d, 0x0258);
        record(head, 0x003D, d);
    }
    // Cell formats refer to these fonts by position: 0 is the regular one and 1 the bold one.
    for (int i = 0; i < 4; ++i) {
        QByteArray d;
        u16(d, 220);
        u16(d, 0);
        u16(d, 0x7FFF);
        u16(d, i == 1 ? 700 : 400);
        u16(d, 0);
        u8(d, 0);
        u8(d, 0);
        u8(d, 0x86);
        u8(d, 0);
        d.append(shortString(QStringLiteral("宋体")));
        record(head, 0x0031, d);
    }
    for (size_t i = 0; i < m_formats.size(); ++i) {
        QByteArray d;
        u16(d, quint16(164 + i));
        d.append(longString(m_formats[i]));
        record(head, 0x041E, d);
    }
    // These 15 formats and the one after them take indexes 0 to 15; xf() counts on exactly 16.
    for (int i = 0; i < 15; ++i)
        record(head, 0x00E0, xfRecord(0, 0, 0xFFF5, 0x20, i == 0 ? 0x00 : 0xF4, false, -1));
    record(head, 0x00E0, xfRecord(0, 0, 0x0001, 0x20, 0x00, false, -1));
    for (const XfSpec &x : m_xfs) {
        quint16 fmt = 0;
        if (!x.numberFormat.isEmpty()) {
            const auto it = std::find(m_formats.begin(), m_formats.end(), x.numberFormat);
            fmt = quint16(164 + (it - m_formats.begin()));
        }
        // Bits 0 to 2 hold the horizontal alignment, bit 3 the wrap and bits 4 up the vertical
        // centring: centred wrapped text gives 2 + 8 + 16 = 26.
        const quint8 align = quint8((int(x.align) & 7) | (x.wrap ? 0x08 : 0) | (1 << 4));
        record(head, 0x00E0, xfRecord(x.bold ? 1 : 0, fmt, 0x0001, align, 0xFC, x.border, x.fill));
    }
    {
        QByteArray d;
        u16(d, 0x8000);
        u8(d, 0);
        u8(d, 0xFF);
        record(head, 0x0293, d);
    }

    // --- shared strings, split over CONTINUE records, with the bucket index
    QByteArray sst;
    std::vector<std::pair<quint32, quint16>> buckets;   // offset in sst bytes, offset inside its record
    // The bucket index is one record: at most 128 buckets keep it under the
    // record size limit (readers refuse a longer one).
    const size_t stringsPerBucket = std::max<size_t>(8, (m_strings.size() + 127) / 128);
    {
        QByteArray cur;
        u32(cur, m_stringRefs);
        u32(cur, quint32(m_strings.size()));
        quint16 curType = 0x00FC;
        auto flush = [&](quint16 nextType) {
            record(sst, curType, cur);
            cur.clear();
            curType = nextType;
        };
        for (size_t i = 0; i < m_strings.size(); ++i) {
            const QString &s = m_strings[i];
            // a string that does not fit the rest of the record starts a new
            // one: readers cope with a string split once, not more often
            const int whole = 3 + 2 * int(s.size());
            const int need = s.isEmpty() ? 3 : 5;
            if (cur.size() + need > kMaxRecordData || cur.size() + whole > kMaxRecordData)
                flush(0x003C);
            // Runs after a possible flush, so the position refers to the record that will really
            // hold the string; the 4 is that record's header. The first short string sits at 4 + 8
            // = 12. With 2000 strings there are 16 per bucket and 125 buckets.
            if (i % stringsPerBucket == 0)
                buckets.emplace_back(quint32(sst.size() + 4 + cur.size()), quint16(4 + cur.size()));
            u16(cur, quint16(s.size()));
            u8(cur, 0x01);
            qsizetype done = 0;
            while (done < s.size()) {
                // Counting in whole characters keeps a character's two bytes in one record. A
                // 5000-character string starting a record puts 4110 characters there and 890 in
                // the next, after the repeated flag byte.
                const qsizetype room = (kMaxRecordData - cur.size()) / 2;
                if (room <= 0) {
                    flush(0x003C);
                    u8(cur, 0x01);   // the rest of the string, still UTF-16
                    continue;
                }
                const qsizetype n = std::min<qsizetype>(room, s.size() - done);
                for (qsizetype k = 0; k < n; ++k)
                    u16(cur, s[done + k].unicode());
                done += n;
            }
        }
        flush(0);
    }

    // Has to match the sheet records written further down byte for byte: header, offset and flags,
    // then name length, name flag and two bytes per character. Sheet1 takes 4 + 6 + 2 + 12 = 24.
    const int boundSheetBytes = [&]() {
        int n = 0;
        for (const Sheet &s : m_sheets)
            n += 4 + 6 + 2 + 2 * int(s.name.size());
        return n;
    }();
    const int extSstBytes = 4 + 2 + 8 * int(buckets.size());
    // The last 4 bytes are the empty closing record of the globals. The first sheet starts at this
    // offset.
    const int globalsSize = int(head.size()) + boundSheetBytes + int(sst.size()) + extSstBytes + 4;

    // --- sheets
    std::vector<QByteArray> sheetStreams;
    for (size_t si = 0; si < m_sheets.size(); ++si) {
        const Sheet &s = m_sheets[si];
        QByteArray out;
        record(out, 0x0809, bof(0x0010));
        {
            QByteArray d;
            u32(d, 0);
            // The upper bounds are exclusive, so an empty sheet with -1 writes 0 and needs no case
            // of its own.
            u32(d, quint32(s.maxRow + 1));
            u16(d, 0);
            u16(d, quint16(s.maxCol + 1));
            u16(d, 0);
            record(out, 0x0200, d);
        }
        for (const auto &w : s.widths) {
            QByteArray d;
            u16(d, quint16(w.first));
            u16(d, quint16(w.first));
            u16(d, quint16(w.second));
            u16(d, 15);
            u16(d, 0);
            u16(d, 0);
            record(out, 0x007D, d);
        }
        {
            QByteArray d;
            u16(d, si == 0 ? 0x06B6 : 0x04B6);
            u16(d, 0);
            u16(d, 0);
            u32(d, 0x40);
            u16(d, 0);
            u16(d, 0);
            u32(d, 0);
            record(out, 0x023E, d);
        }
        out.append(s.cells);
        // 1026 ranges of 8 bytes and the count make 8210 bytes, within the record limit; 3000
        // merges become records of 1026, 1026 and 948.
        for (size_t i = 0; i < s.merges.size(); i += 1026) {
            const size_t n = std::min<size_t>(1026, s.merges.size() - i);
            QByteArray d;
            u16(d, quint16(n));
            for (size_t k = 0; k < n; ++k)
                for (quint16 v : s.merges[i + k])
                    u16(d, v);
            record(out, 0x00E5, d);
        }
        record(out, 0x000A, QByteArray());
        sheetStreams.push_back(std::move(out));
    }

    QByteArray stream = head;
    quint32 offset = quint32(globalsSize);
    for (size_t si = 0; si < m_sheets.size(); ++si) {
        QByteArray d;
        u32(d, offset);
        u8(d, 0);
        u8(d, 0);
        d.append(shortString(m_sheets[si].name));
        record(stream, 0x0085, d);
        offset += quint32(sheetStreams[si].size());
    }
    const quint32 sstStart = quint32(stream.size());
    stream.append(sst);
    {
        QByteArray d;
        u16(d, quint16(std::min<size_t>(stringsPerBucket, 0xFFFF)));
        for (const auto &b : buckets) {
            u32(d, sstStart + b.first);
            u16(d, b.second);
            u16(d, 0);
        }
        record(stream, 0x00FF, d);
    }
    record(stream, 0x000A, QByteArray());
    Q_ASSERT(stream.size() == globalsSize);
    for (const QByteArray &s : sheetStreams)
        stream.append(s);
    return stream;
}

// Writes through QSaveFile, so a failed write or commit leaves an existing file of that name as it
// was. error may be null.
bool Biff8Writer::save(const QString &fileName, QString *error) const
{
    if (m_sheets.empty()) {
        if (error)
            *error = QStringLiteral("工作簿没有工作表");
        return false;
    }
    const QByteArray doc = compoundDocument(QStringLiteral("Workbook"), workbookStream());
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(doc) != doc.size() || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

// Lays out the sectors after the header as data (W), one directory sector, the allocation table
// (F) and, for large files, the sectors listing further table locations (D). Sector numbers leave
// out the header, so the data starts at sector 0.
QByteArray compoundDocument(const QString &streamName, const QByteArray &data)
{
    constexpr int kSector = 512;
    QByteArray stream = data;
    // streams under 4096 bytes would belong in the mini stream: pad instead
    if (stream.size() < 4096)
        stream.append(QByteArray(4096 - stream.size(), '\0'));
    // Taken after the padding to 4096 but before the padding to a full sector: 1000 bytes are
    // recorded as 4096, 5000 bytes as 5000 in 10 sectors.
    const quint32 streamSize = quint32(stream.size());
    if (stream.size() % kSector)
        stream.append(QByteArray(kSector - stream.size() % kSector, '\0'));
    const quint32 W = quint32(stream.size() / kSector);
    const quint32 dirSectors = 1;
    quint32 F = 1, D = 0;
    // The table also has to describe its own sectors, so F grows until it covers the total. W =
    // 127 needs 129 entries with F = 1, so F becomes 2. The header has room for 109 table
    // locations and each extra sector for 127, hence D.
    for (;;) {
        D = F > 109 ? (F - 109 + 126) / 127 : 0;
        if (W + dirSectors + F + D <= F * 128)
            break;
        ++F;
    }
    const quint32 dirStart = W;
    const quint32 fatStart = W + dirSectors;
    const quint32 difStart = fatStart + F;

    std::vector<quint32> fat(size_t(F) * 128, kFreeSect);
    for (quint32 i = 0; i + 1 < W; ++i)
        fat[i] = i + 1;
    fat[W - 1] = kEndOfChain;
    fat[dirStart] = kEndOfChain;
    for (quint32 i = 0; i < F; ++i)
        fat[fatStart + i] = kFatSect;
    for (quint32 i = 0; i < D; ++i)
        fat[difStart + i] = kDifSect;

    QByteArray out;
    out.reserve(int(kSector * (1 + W + dirSectors + F + D)));
    // header
    out.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    out.append(QByteArray(16, '\0'));
    u16(out, 0x003E);
    u16(out, 0x0003);
    u16(out, 0xFFFE);
    u16(out, 9);
    u16(out, 6);
    out.append(QByteArray(6, '\0'));
    u32(out, 0);
    u32(out, F);
    u32(out, dirStart);
    u32(out, 0);
    u32(out, 4096);
    u32(out, kEndOfChain);
    u32(out, 0);
    u32(out, D > 0 ? difStart : kEndOfChain);
    u32(out, D);
    for (quint32 i = 0; i < 109; ++i)
        u32(out, i < F ? fatStart + i : kFreeSect);
    Q_ASSERT(out.size() == kSector);

    out.append(stream);

    // directory: root, the stream, two empty entries
    auto entry = [&](const QString &name, quint8 type, quint32 child, quint32 start, quint32 size) {
        // An entry is 128 bytes, so four fill the directory sector. The stored name length is in
        // bytes and includes the terminator: Workbook gives 18.
        QByteArray e;
        QByteArray n;
        utf16(n, name.left(31));
        e.append(n);
        e.append(QByteArray(64 - n.size(), '\0'));
        u16(e, name.isEmpty() ? 0 : quint16(n.size() + 2));
        u8(e, type);
        u8(e, type == 0 ? 0 : 1);
        u32(e, kNoStream);
        u32(e, kNoStream);
        u32(e, child);
        e.append(QByteArray(16, '\0'));
        u32(e, 0);
        e.append(QByteArray(16, '\0'));
        u32(e, start);
        u32(e, size);
        u32(e, 0);
        out.append(e);
    };
    entry(QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
    entry(streamName, 2, kNoStream, 0, streamSize);
    entry(QString(), 0, kNoStream, 0, 0);
    entry(QString(), 0, kNoStream, 0, 0);

    for (quint32 v : fat)
        u32(out, v);
    // further FAT sector locations
    quint32 next = 109;
    // Each of these sectors lists 127 locations and then the next such sector. With F = 110 there
    // is one, holding a single location and 126 free marks.
    for (quint32 i = 0; i < D; ++i) {
        for (int k = 0; k < 127; ++k, ++next)
            u32(out, next < F ? fatStart + next : kFreeSect);
        u32(out, i + 1 < D ? difStart + i + 1 : kEndOfChain);
    }
    return out;
}
