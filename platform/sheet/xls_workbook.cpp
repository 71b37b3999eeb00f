#include "platform/sheet/xls_workbook.h"

#include "platform/sheet/compound_file.h"
#include "platform/sheet/sheet_data.h"
#include "platform/sheet/sheet_text.h"
#include "platform/sheet/spreadsheet_book.h"

#include <QHash>
#include <QStringDecoder>
#include <algorithm>
#include <cstring>

namespace {

enum : quint16 {
    kBof = 0x0809,
    kEof = 0x000A,
    kFilePass = 0x002F,
    kCodePage = 0x0042,
    kDateMode = 0x0022,
    kBoundSheet = 0x0085,
    kFormat = 0x041E,
    kXf = 0x00E0,
    kSst = 0x00FC,
    kContinue = 0x003C,
    kLabelSst = 0x00FD,
    kLabel = 0x0204,
    kRString = 0x00D6,
    kNumber = 0x0203,
    kRk = 0x027E,
    kMulRk = 0x00BD,
    kFormula = 0x0006,
    kString = 0x0207,
    kBoolErr = 0x0205,
};

quint16 u16(const uchar *p)
{
    return quint16(p[0] | p[1] << 8);
}

quint32 u32(const uchar *p)
{
    quint32 v;
    std::memcpy(&v, p, 4);
    return v;
}

double f64(const uchar *p)
{
    double v;
    std::memcpy(&v, p, 8);
    return v;
}

double rkValue(quint32 rk)
{
    double v;
    if (rk & 2) {
        v = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, 8);
    }
    return (rk & 1) ? v / 100 : v;
}

QString errorText(quint8 code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    default: return QStringLiteral("#N/A");
    }
}

struct Record {
    quint16 id = 0;
    quint16 length = 0;
    const uchar *data = nullptr;
};

// Records one after another from a start position; a record that runs past
// the stream's end is damage.
class Records {
public:
    Records(const QByteArray &stream, size_t pos)
        : m_data(reinterpret_cast<const uchar *>(stream.constData())), m_size(size_t(stream.size())), m_pos(pos)
    {
    }
    enum Result { Ok, End, Broken };
    Result next(Record &r)
    {
        if (m_pos >= m_size)
            return End;
        if (m_size - m_pos < 4)
            return Broken;
        const uchar *p = m_data + m_pos;
        r.id = u16(p);
        r.length = u16(p + 2);
        if (m_size - m_pos - 4 < r.length)
            return Broken;
        r.data = p + 4;
        m_pos += 4 + size_t(r.length);
        return Ok;
    }
    quint16 peekId() const { return m_size - m_pos >= 4 ? u16(m_data + m_pos) : 0; }

private:
    const uchar *m_data;
    size_t m_size;
    size_t m_pos;
};

// A record's data and the CONTINUE records after it, read as one. Text
// characters split over a CONTINUE start again with a flag byte that says
// whether they are 8- or 16-bit; other data just runs on.
class Pieces {
public:
    void reset(const uchar *data, size_t size)
    {
        m_segs.clear();
        add(data, size);
        m_seg = 0;
        m_off = 0;
    }
    void add(const uchar *data, size_t size) { m_segs.push_back({data, size}); }

    bool raw(uchar *dst, size_t n)
    {
        while (n > 0) {
            if (!ensure())
                return false;
            const size_t take = std::min(n, m_segs[m_seg].size - m_off);
            std::memcpy(dst, m_segs[m_seg].data + m_off, take);
            dst += take;
            m_off += take;
            n -= take;
        }
        return true;
    }
    bool skip(size_t n)
    {
        while (n > 0) {
            if (!ensure())
                return false;
            const size_t take = std::min(n, m_segs[m_seg].size - m_off);
            m_off += take;
            n -= take;
        }
        return true;
    }
    bool u8(quint8 &v) { return raw(&v, 1); }
    bool u16v(quint16 &v)
    {
        uchar b[2];
        if (!raw(b, 2))
            return false;
        v = u16(b);
        return true;
    }
    bool u32v(quint32 &v)
    {
        uchar b[4];
        if (!raw(b, 4))
            return false;
        v = u32(b);
        return true;
    }
    // `count` characters appended to `out`.
    template <typename Out>
    bool chars(quint32 count, bool wide, Out &out)
    {
        while (count > 0) {
            if (m_off == m_segs[m_seg].size) {
                // the rest continues in the next piece, after a new flag byte
                do {
                    if (++m_seg >= m_segs.size())
                        return false;
                    m_off = 0;
                } while (m_segs[m_seg].size == 0);
                wide = m_segs[m_seg].data[m_off++] & 1;
            }
            const Seg &s = m_segs[m_seg];
            const size_t width = wide ? 2 : 1;
            const size_t take = std::min<size_t>(count, (s.size - m_off) / width);
            if (take == 0)
                return false;
            const size_t at = out.size();
            out.resize(at + take);
            const uchar *p = s.data + m_off;
            if (wide) {
                std::memcpy(out.data() + at, p, take * 2);
            } else {
                for (size_t i = 0; i < take; ++i)
                    out[at + i] = p[i];
            }
            m_off += take * width;
            count -= quint32(take);
        }
        return true;
    }
    // A BIFF8 string: character count (16- or 8-bit), flags, optional run
    // and extension sizes, the characters, then the runs and extension.
    template <typename Out>
    bool unicodeString(bool shortCount, Out &out)
    {
        quint16 count = 0;
        quint8 flags = 0;
        if (shortCount) {
            quint8 c = 0;
            if (!u8(c))
                return false;
            count = c;
        } else if (!u16v(count)) {
            return false;
        }
        if (!u8(flags))
            return false;
        quint16 runs = 0;
        quint32 ext = 0;
        if ((flags & 0x08) && !u16v(runs))
            return false;
        if ((flags & 0x04) && !u32v(ext))
            return false;
        if (!chars(count, flags & 1, out))
            return false;
        return skip(size_t(runs) * 4) && skip(ext);
    }
    bool atEnd()
    {
        return !ensure();
    }

private:
    bool ensure()
    {
        while (m_off == m_segs[m_seg].size) {
            if (m_seg + 1 >= m_segs.size())
                return false;
            ++m_seg;
            m_off = 0;
        }
        return true;
    }
    struct Seg {
        const uchar *data;
        size_t size;
    };
    std::vector<Seg> m_segs;
    size_t m_seg = 0;
    size_t m_off = 0;
};

const char *codecFor(quint16 codePage)
{
    switch (codePage) {
    case 936: return "GBK";
    case 950: return "Big5";
    case 932: return "Shift_JIS";
    case 949: return "EUC-KR";
    case 874: return "windows-874";
    case 1250: return "windows-1250";
    case 1251: return "windows-1251";
    case 1253: return "windows-1253";
    case 1254: return "windows-1254";
    case 1255: return "windows-1255";
    case 1256: return "windows-1256";
    case 1257: return "windows-1257";
    case 1258: return "windows-1258";
    case 10000: case 32768: return "macintosh";
    default: return "windows-1252";
    }
}

// BIFF5 texts: bytes in the workbook's code page.
class ByteText {
public:
    explicit ByteText(quint16 codePage) : m_decoder(codecFor(codePage)) {}
    void append(const uchar *p, size_t n, std::vector<char16_t> &out)
    {
        const QByteArrayView bytes(reinterpret_cast<const char *>(p), qsizetype(n));
        QString s;
        if (m_decoder.isValid()) {
            m_decoder.resetState();
            s = m_decoder.decode(bytes);
        } else {
            s = QString::fromLatin1(bytes);
        }
        out.insert(out.end(), s.utf16(), s.utf16() + s.size());
    }

private:
    QStringDecoder m_decoder;
};

} // namespace

struct XlsWorkbook::Globals {
    struct Span {
        quint32 offset;
        quint32 length;
    };
    std::vector<char16_t, SheetMemory::Allocator<char16_t>> sstText;
    std::vector<Span> sst;
    std::vector<quint8> xfKind; // SheetFormatKind per XF
    QHash<quint32, QString> xfElapsed; // format code of each elapsed-time XF
    std::vector<quint32> sheetPos;
    bool date1904 = false;
    quint16 codePage = 1252;
};

XlsWorkbook::XlsWorkbook() = default;
XlsWorkbook::~XlsWorkbook() = default;

QString XlsWorkbook::open(const QByteArray &file)
{
    m_names.clear();
    m_stream.clear();
    m_g = std::make_unique<Globals>();
    m_file = file;
    CompoundFile cf;
    if (!cf.open(m_file.constData(), size_t(m_file.size())))
        return SheetErrors::Damaged;
    if (cf.hasStream(QStringLiteral("EncryptedPackage")))
        return SheetErrors::Password;
    const bool workbook = cf.hasStream(QStringLiteral("Workbook"));
    if (!workbook && !cf.hasStream(QStringLiteral("Book")))
        return SheetErrors::NotWorkbook;
    if (!cf.readStream(workbook ? QStringLiteral("Workbook") : QStringLiteral("Book"), m_stream))
        return SheetErrors::Damaged;
    if (m_stream.size() > qsizetype(0x7FFFFFFF))
        return SheetErrors::TooLarge;
    m_biff8 = workbook;
    return parseGlobals();
}

QString XlsWorkbook::parseGlobals()
{
    Globals &g = *m_g;
    Records recs(m_stream, 0);
    Record r;
    if (recs.next(r) != Records::Ok || (r.id & 0xFF) != 0x09)
        return SheetErrors::Damaged;
    if (r.id != kBof)
        return SheetErrors::NotWorkbook + QStringLiteral("（格式版本过旧）");
    if (r.length >= 2) {
        const quint16 version = u16(r.data);
        if (version == 0x0600)
            m_biff8 = true;
        else if (version == 0x0500)
            m_biff8 = false;
    }
    QHash<int, QString> formats;
    std::vector<quint16> xfFormat;
    std::vector<char16_t> text;
    Pieces pieces;
    bool ended = false;
    while (!ended) {
        const Records::Result res = recs.next(r);
        if (res == Records::Broken)
            return SheetErrors::Damaged;
        if (res == Records::End)
            break;
        const uchar *p = r.data;
        switch (r.id) {
        case kEof:
            ended = true;
            break;
        case kFilePass:
            return SheetErrors::Password;
        case kCodePage:
            if (r.length >= 2)
                g.codePage = u16(p);
            break;
        case kDateMode:
            if (r.length >= 2)
                g.date1904 = u16(p) == 1;
            break;
        case kBoundSheet: {
            if (r.length < 7)
                return SheetErrors::Damaged;
            const quint32 pos = u32(p);
            const quint8 type = p[5];
            text.clear();
            if (m_biff8) {
                pieces.reset(p + 6, r.length - 6);
                if (!pieces.unicodeString(true, text))
                    return SheetErrors::Damaged;
            } else {
                const size_t n = std::min<size_t>(p[6], r.length - 7);
                ByteText(g.codePage).append(p + 7, n, text);
            }
            if (type != 0) // charts, macro sheets
                break;
            g.sheetPos.push_back(pos);
            m_names << QString(reinterpret_cast<const QChar *>(text.data()), qsizetype(text.size()));
            break;
        }
        case kFormat: {
            if (r.length < 3)
                return SheetErrors::Damaged;
            text.clear();
            if (m_biff8) {
                pieces.reset(p + 2, r.length - 2);
                if (!pieces.unicodeString(false, text))
                    return SheetErrors::Damaged;
            } else {
                ByteText(g.codePage).append(p + 3, std::min<size_t>(p[2], r.length - 3), text);
            }
            formats.insert(u16(p), QString(reinterpret_cast<const QChar *>(text.data()), qsizetype(text.size())));
            break;
        }
        case kXf:
            if (r.length < 4)
                return SheetErrors::Damaged;
            xfFormat.push_back(u16(p + 2));
            break;
        case kSst: {
            if (r.length < 8)
                return SheetErrors::Damaged;
            const quint32 unique = u32(p + 4);
            pieces.reset(p + 8, r.length - 8);
            size_t bytes = r.length;
            while (recs.peekId() == kContinue) {
                if (recs.next(r) != Records::Ok)
                    return SheetErrors::Damaged;
                pieces.add(r.data, r.length);
                bytes += r.length;
            }
            g.sstText.reserve(bytes); // never more characters than bytes
            // Each string takes three bytes at least: the count cannot be
            // trusted further than the data goes.
            g.sst.reserve(std::min<size_t>(unique, size_t(m_stream.size()) / 3));
            for (quint32 i = 0; i < unique && !pieces.atEnd(); ++i) {
                const size_t at = g.sstText.size();
                if (!pieces.unicodeString(false, g.sstText))
                    return SheetErrors::Damaged;
                g.sst.push_back({quint32(at), quint32(g.sstText.size() - at)});
            }
            break;
        }
        default:
            break;
        }
    }
    if (!ended)
        return SheetErrors::Damaged;
    QHash<int, quint8> kindOf;
    g.xfKind.reserve(xfFormat.size());
    for (quint16 id : xfFormat) {
        auto it = kindOf.find(id);
        const auto f = formats.find(id);
        if (it == kindOf.end()) {
            const SheetFormatKind kind = f != formats.end() ? SheetFormatCodeKind(*f) : SheetBuiltinFormatKind(id);
            it = kindOf.insert(id, quint8(kind));
        }
        if (SheetFormatKind(*it) == SheetFormatKind::Elapsed)
            g.xfElapsed.insert(quint32(g.xfKind.size()), f != formats.end() ? *f : SheetBuiltinElapsedCode(id));
        g.xfKind.push_back(*it);
    }
    return {};
}

QString XlsWorkbook::sheetError(quint32 row, quint32 column) const
{
    return SheetErrors::Damaged + QStringLiteral("（单元格 %1,%2）").arg(row + 1).arg(column + 1);
}

namespace {

// Cells kept until the sheet is read, then handed on row by row.
class SortingSink : public XlsCellSink {
public:
    bool cell(quint32 row, quint32 column, QStringView text) override
    {
        if (m_text.size() + size_t(text.size()) > SheetData::MaxTextChars)
            return false;
        m_cells.push_back({row, column, m_text.size(), quint32(text.size())});
        m_text.insert(m_text.end(), text.utf16(), text.utf16() + text.size());
        return true;
    }
    bool replay(XlsCellSink &sink)
    {
        std::stable_sort(m_cells.begin(), m_cells.end(), [](const Cell &a, const Cell &b) { return a.row < b.row; });
        for (const Cell &c : m_cells)
            if (!sink.cell(c.row, c.column, QStringView(m_text.data() + c.offset, qsizetype(c.length))))
                return false;
        return true;
    }

private:
    struct Cell {
        quint32 row;
        quint32 column;
        size_t offset;
        quint32 length;
    };
    std::vector<Cell> m_cells;
    std::vector<char16_t> m_text;
};

bool isCellRecord(quint16 id)
{
    switch (id) {
    case kNumber: case kRk: case kMulRk: case kLabelSst: case kLabel: case kRString: case kBoolErr: case kFormula:
        return true;
    default:
        return false;
    }
}

} // namespace

QString XlsWorkbook::readSheet(int index, XlsCellSink &sink) const
{
    if (!m_g || index < 0 || index >= m_names.size())
        return SheetErrors::NoSheet;
    if (rowsInOrder(index))
        return readCells(index, sink);
    // Some writers store cells in the order they were written, not row by
    // row: the sheet is gathered and handed on sorted by row.
    SortingSink sorted;
    const QString error = readCells(index, sorted);
    if (!error.isEmpty())
        return error;
    return sorted.replay(sink) ? QString() : SheetErrors::TooLarge;
}

// A quick walk over the record heads; damage is left for the real read.
bool XlsWorkbook::rowsInOrder(int index) const
{
    const quint32 start = m_g->sheetPos[size_t(index)];
    if (start >= quint32(m_stream.size()))
        return true;
    Records recs(m_stream, start);
    Record r;
    int depth = 0;
    quint32 last = 0;
    while (recs.next(r) == Records::Ok) {
        if (r.id == kBof) {
            ++depth;
        } else if (r.id == kEof) {
            if (--depth <= 0)
                break;
        } else if (depth == 1 && r.length >= 2 && isCellRecord(r.id)) {
            const quint32 row = u16(r.data);
            if (row < last)
                return false;
            last = row;
        }
    }
    return true;
}

QString XlsWorkbook::readCells(int index, XlsCellSink &sink) const
{
    const Globals &g = *m_g;
    const quint32 start = g.sheetPos[size_t(index)];
    if (start >= quint32(m_stream.size()))
        return SheetErrors::Damaged;
    Records recs(m_stream, start);
    Record r;
    if (recs.next(r) != Records::Ok || r.id != kBof)
        return SheetErrors::Damaged;

    std::vector<char16_t> text;
    QString number;
    Pieces pieces;
    ByteText bytes(g.codePage);
    // A formula with a text result: the text follows in a STRING record.
    bool pending = false;
    quint32 pendingRow = 0, pendingCol = 0;
    int depth = 1;

    auto view = [](const std::vector<char16_t> &t) {
        return QStringView(t.data(), qsizetype(t.size()));
    };
    auto numberCell = [&](quint32 row, quint32 col, quint16 xf, double value) {
        const auto kind = SheetFormatKind(xf < g.xfKind.size() ? g.xfKind[xf] : quint8(SheetFormatKind::Number));
        number = SheetValueText(value, kind, kind == SheetFormatKind::Elapsed ? g.xfElapsed.value(xf) : QString(), g.date1904);
        return sink.cell(row, col, number);
    };
    for (;;) {
        const Records::Result res = recs.next(r);
        if (res != Records::Ok)
            return SheetErrors::Damaged;
        const uchar *p = r.data;
        const quint16 len = r.length;
        if (r.id == kBof) {
            ++depth; // a chart inside the sheet: skipped to its end
            continue;
        }
        if (r.id == kEof) {
            if (--depth == 0)
                break;
            continue;
        }
        if (depth > 1)
            continue;
        bool ok = true;
        switch (r.id) {
        case kNumber:
            if (len < 14)
                return SheetErrors::Damaged;
            pending = false;
            ok = numberCell(u16(p), u16(p + 2), u16(p + 4), f64(p + 6));
            break;
        case kRk:
            if (len < 10)
                return SheetErrors::Damaged;
            pending = false;
            ok = numberCell(u16(p), u16(p + 2), u16(p + 4), rkValue(u32(p + 6)));
            break;
        case kMulRk: {
            if (len < 6)
                return SheetErrors::Damaged;
            pending = false;
            const quint32 row = u16(p);
            const quint32 first = u16(p + 2);
            const int n = (len - 6) / 6;
            for (int i = 0; i < n && ok; ++i) {
                const uchar *q = p + 4 + 6 * i;
                ok = numberCell(row, first + quint32(i), u16(q), rkValue(u32(q + 2)));
            }
            break;
        }
        case kLabelSst: {
            if (len < 10)
                return SheetErrors::Damaged;
            pending = false;
            const quint32 i = u32(p + 6);
            if (i >= g.sst.size())
                return sheetError(u16(p), u16(p + 2));
            const Globals::Span s = g.sst[i];
            ok = sink.cell(u16(p), u16(p + 2), QStringView(g.sstText.data() + s.offset, qsizetype(s.length)));
            break;
        }
        case kLabel:
        case kRString: {
            if (len < 8)
                return SheetErrors::Damaged;
            pending = false;
            text.clear();
            if (m_biff8) {
                pieces.reset(p + 6, len - 6);
                if (!pieces.unicodeString(false, text))
                    return sheetError(u16(p), u16(p + 2));
            } else {
                const size_t n = u16(p + 6);
                if (n > size_t(len - 8))
                    return sheetError(u16(p), u16(p + 2));
                bytes.append(p + 8, n, text);
            }
            ok = sink.cell(u16(p), u16(p + 2), view(text));
            break;
        }
        case kBoolErr: {
            if (len < 8)
                return SheetErrors::Damaged;
            pending = false;
            number = p[7] ? errorText(p[6]) : (p[6] ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
            ok = sink.cell(u16(p), u16(p + 2), number);
            break;
        }
        case kFormula: {
            if (len < 20)
                return SheetErrors::Damaged;
            pending = false;
            const quint32 row = u16(p), col = u16(p + 2);
            const uchar *v = p + 6;
            if (v[6] != 0xFF || v[7] != 0xFF) {
                ok = numberCell(row, col, u16(p + 4), f64(v));
                break;
            }
            switch (v[0]) {
            case 0: // text, in the STRING record that follows
                pending = true;
                pendingRow = row;
                pendingCol = col;
                break;
            case 1:
                number = v[2] ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                ok = sink.cell(row, col, number);
                break;
            case 2:
                number = errorText(v[2]);
                ok = sink.cell(row, col, number);
                break;
            default: // 3: empty text
                break;
            }
            break;
        }
        case kString: {
            if (!pending)
                break;
            pending = false;
            text.clear();
            if (m_biff8) {
                pieces.reset(p, len);
                while (recs.peekId() == kContinue) {
                    Record c;
                    if (recs.next(c) != Records::Ok)
                        return SheetErrors::Damaged;
                    pieces.add(c.data, c.length);
                }
                if (!pieces.unicodeString(false, text))
                    return sheetError(pendingRow, pendingCol);
            } else {
                if (len < 2 || u16(p) > len - 2)
                    return sheetError(pendingRow, pendingCol);
                bytes.append(p + 2, u16(p), text);
            }
            ok = sink.cell(pendingRow, pendingCol, view(text));
            break;
        }
        default:
            // shared and array formulas, tables: their cells' results are in
            // the FORMULA records already; a STRING may still follow
            break;
        }
        if (!ok)
            return SheetErrors::TooLarge;
    }
    return {};
}
