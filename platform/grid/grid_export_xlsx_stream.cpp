// The .xlsx writer of the export: the sheet's XML is written as it is made,
// straight into the zip with a fast deflate. The same workbook as the
// reference writer (writeGridXlsxReference) cell by cell: values, number
// formats, looks, merges, column widths and frozen panes.
#include "grid_export_sheet.h"
#include "grid_export_writers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUuid>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Builds an Excel workbook as a zip in a temporary file, then moves it over the target. writeSheet
// turns the sheet into XML through Out, which gathers text into pieces of about 256 KB and pushes
// them to Packer, whose thread compresses them while the next rows are made. Styles fills up along
// the way and hands out the indexes the cells store, so its part is written after the sheet. The
// small remaining parts go through addEntry. Failures travel as bool up to writeGridXlsx, which
// returns a message, or an empty string on success.
constexpr int kDeflated = 8;   // zip method "deflate"
// The reference writer's cell limit; longer texts are cut there.
constexpr int kMaxText = 32767;

// Compresses into the open zip entry on a thread of its own, so that making
// the XML and packing it overlap. Takes whole pieces; a few wait at most.
class Packer {
public:
    // The thread starts here, so m_thread has to stay the last member: the mutex, queue and flags
    // are then built before run() touches them. The file must already be open and must outlive the
    // packer.
    explicit Packer(QuaZipFile &file) : m_file(file), m_thread([this] { run(); }) {}
    // Destroying a std::thread that is still joinable ends the program, so the thread is joined
    // here even if finish() was not called. After an earlier finish() there is nothing left to
    // join.
    ~Packer() { finish(); }
    // Blocks while kMaxWaiting pieces are queued, which bounds the memory when compression is
    // slower than the XML. Not to be called after finish(), as no thread is left to take the
    // piece.
    void push(QByteArray piece)
    {
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [this] { return m_queue.size() < kMaxWaiting; });
        m_queue.push_back(std::move(piece));
        m_ready.notify_one();
    }
    // Waits until every piece is written; false when a write failed.
    bool finish()
    {
        {
            std::lock_guard lock(m_mutex);
            // Set under the lock, so that run() cannot test its condition just before the change
            // and then sleep through the notification.
            m_done = true;
            m_ready.notify_one();
        }
        if (m_thread.joinable())
            m_thread.join();
        // Read after the join, so the result covers the last piece too.
        return !m_failed;
    }

private:
    void run()
    {
        for (;;) {
            QByteArray piece;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [this] { return !m_queue.empty() || m_done; });
                // An empty queue at this point means m_done is set. Testing the queue and not the
                // flag lets the pieces still waiting be written before the thread ends.
                if (m_queue.empty())
                    return;
                piece = std::move(m_queue.front());
                m_queue.pop_front();
                m_room.notify_one();
            }
            // Written outside the lock so that push() can go on meanwhile. After a failed or short
            // write the loop keeps taking pieces and drops them; if it stopped, push() would wait
            // forever for room.
            if (!m_failed && m_file.write(piece) != piece.size())
                m_failed = true;
        }
    }

    static constexpr size_t kMaxWaiting = 4;
    QuaZipFile &m_file;
    std::mutex m_mutex;
    std::condition_variable m_ready, m_room;
    std::deque<QByteArray> m_queue;
    bool m_done = false;
    std::atomic<bool> m_failed{false};
    std::thread m_thread;
};

// An output buffer handed to the packer in large pieces.
class Out {
public:
    // The extra 4096 bytes let the append that crosses kChunk usually fit without growing the
    // buffer.
    explicit Out(Packer &packer) : m_packer(packer) { m_buf.reserve(kChunk + 4096); }
    Out &operator<<(const char *s) { return put(s, std::strlen(s)); }
    Out &operator<<(const QByteArray &s) { return put(s.constData(), size_t(s.size())); }
    Out &put(const char *s, size_t n)
    {
        m_buf.append(s, qsizetype(n));
        // Tested after the append, so a piece can be longer than kChunk and one append is never
        // split over two pieces.
        if (size_t(m_buf.size()) >= kChunk)
            flush();
        return *this;
    }
    // Single characters skip the size test. The next put() that finds the buffer full sends it,
    // and the closing flush() takes the rest.
    Out &operator<<(char c)
    {
        m_buf.append(c);
        return *this;
    }
    Out &integer(long long v)
    {
        char b[24];
        const auto r = std::to_chars(b, b + sizeof b, v);
        return put(b, size_t(r.ptr - b));
    }
    // Shortest text that reads back as the same double.
    Out &number(double v)
    {
        // Infinity and NaN have no form as a cell's number, so they are stored as 0.
        if (!std::isfinite(v))
            v = 0;
        char b[32];
        const auto r = std::to_chars(b, b + sizeof b, v);
        return put(b, size_t(r.ptr - b));
    }
    // A cell reference ("AB12"), columns and rows counted from 0.
    Out &ref(int row, int col)
    {
        char b[16];
        int n = 0;
        char letters[4];
        int c = col + 1;
        // Column letters are base 26 without a zero digit, hence c - 1. They come out last letter
        // first: ref(11, 27) starts with c = 28 and gives B, then c = 1 gives A, then c = 0 ends
        // it. Reversed and followed by row 12, this is AB12.
        while (c > 0) {
            letters[n++] = char('A' + (c - 1) % 26);
            c = (c - 1) / 26;
        }
        for (int i = 0; i < n; ++i)
            b[i] = letters[n - 1 - i];
        put(b, size_t(n));
        return integer(row + 1);
    }
    // Text as XML character data; control characters the format cannot hold
    // as _xHHHH_, as spreadsheet programs read them back.
    Out &text(const QByteArray &utf8)
    {
        const char *p = utf8.constData();
        const char *end = p + utf8.size();
        // Start of the stretch not copied yet. Plain text goes out in one put(), and only an
        // escaped character breaks it.
        const char *run = p;
        for (; p < end; ++p) {
            // Unsigned, because the bytes of multi-byte UTF-8 characters (0x80 and up) could
            // otherwise compare as negative and be taken for control characters.
            const unsigned char ch = static_cast<unsigned char>(*p);
            const char *esc = nullptr;
            char ctl[8];
            if (ch == '&')
                esc = "&amp;";
            else if (ch == '<')
                esc = "&lt;";
            else if (ch == '>')
                esc = "&gt;";
            else if (ch < 0x20 && ch != '\t' && ch != '\n') {
                // A carriage return becomes _x000D_: seven characters and the closing zero, which
                // fill ctl exactly.
                std::snprintf(ctl, sizeof ctl, "_x%04X_", ch);
                esc = ctl;
            }
            if (!esc)
                continue;
            put(run, size_t(p - run));
            *this << esc;
            run = p + 1;
        }
        return put(run, size_t(end - run));
    }
    void flush()
    {
        if (m_buf.isEmpty())
            return;
        // The packer takes over the bytes, so a new buffer with its own reserve is started for the
        // text that follows.
        m_packer.push(std::move(m_buf));
        m_buf = QByteArray();
        m_buf.reserve(kChunk + 4096);
    }

private:
    // 262144 bytes. With four pieces waiting, one being compressed and one being filled, about 1.5
    // MB of XML is held at a time.
    static constexpr size_t kChunk = 1 << 18;
    Packer &m_packer;
    QByteArray m_buf;
};

// One cell look: the reference writer's formats.
enum class Look { Data, Header, Group, Footer, GroupFooter };

struct Style {
    Look look;
    QString numberFormat;
    bool rightAligned;
};

// Collects the distinct styles while cells are written. The first new one gets index 1, because 0
// is the default xf that xml() writes ahead of the list. Entries are never removed or reordered,
// so an index already written into a cell stays valid.
class Styles {
public:
    // The cell style index ("s") of a look; 0 is the default look.
    int get(Look look, const QString &numberFormat, bool rightAligned = false)
    {
        if (look == Look::Data && numberFormat.isEmpty() && !rightAligned)
            return 0;
        // The key joins all three fields, so a Data date is "0|yyyy-mm-dd" and a Header without a
        // format is "1|".
        const QString key = QString::number(int(look)) + QLatin1Char('|') + numberFormat + (rightAligned ? QStringLiteral("|r") : QString());
        const auto it = m_index.constFind(key);
        if (it != m_index.constEnd())
            return it.value();
        m_styles.push_back({look, numberFormat, rightAligned});
        const int index = int(m_styles.size());
        m_index.insert(key, index);
        return index;
    }

    // Call it after the last get(). A style registered later would be missing here, and its cells
    // would point past the end of cellXfs.
    QByteArray xml() const
    {
        // number formats of their own from 164 on
        QStringList formats;
        // Looks with the same format share one id: if Data and Group both use yyyy-mm-dd and it is
        // the first format found, both refer to 164.
        for (const Style &s : m_styles)
            if (!s.numberFormat.isEmpty() && !formats.contains(s.numberFormat))
                formats << s.numberFormat;
        QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                       "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
        if (!formats.isEmpty()) {
            x += "<numFmts count=\"" + QByteArray::number(formats.size()) + "\">";
            // The ampersand is replaced first; done later, it would escape the & of the other
            // entities again.
            for (int i = 0; i < formats.size(); ++i)
                x += "<numFmt numFmtId=\"" + QByteArray::number(164 + i) + "\" formatCode=\""
                    + formats[i].toUtf8().replace('&', "&amp;").replace('"', "&quot;").replace('<', "&lt;") + "\"/>";
            x += "</numFmts>";
        }
        x += "<fonts count=\"2\"><font><sz val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/><family val=\"2\"/>"
             "<scheme val=\"minor\"/></font><font><b/><sz val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/>"
             "<family val=\"2\"/><scheme val=\"minor\"/></font></fonts>";
        // fills 0 and 1 are the ones every workbook has; then one per colour
        static const char *const kFill[] = {"FFDDE4F0", "FFE8EEF7", "FFF3F5F9"};
        // The three colours become fills 2, 3 and 4, the numbers the switch below uses. Adding a
        // colour means changing this count as well.
        x += "<fills count=\"5\"><fill><patternFill patternType=\"none\"/></fill>"
             "<fill><patternFill patternType=\"gray125\"/></fill>";
        for (const char *rgb : kFill)
            x += QByteArray("<fill><patternFill patternType=\"solid\"><fgColor rgb=\"") + rgb
                + "\"/><bgColor indexed=\"64\"/></patternFill></fill>";
        x += "</fills>";
        // Border 0 is empty, 1 is a thin box and 2 is a thin line on top only.
        x += "<borders count=\"3\"><border><left/><right/><top/><bottom/><diagonal/></border>"
             "<border><left style=\"thin\"><color auto=\"1\"/></left><right style=\"thin\"><color auto=\"1\"/></right>"
             "<top style=\"thin\"><color auto=\"1\"/></top><bottom style=\"thin\"><color auto=\"1\"/></bottom>"
             "<diagonal/></border>"
             "<border><left/><right/><top style=\"thin\"><color auto=\"1\"/></top><bottom/><diagonal/></border></borders>";
        x += "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>";
        x += "<cellXfs count=\"" + QByteArray::number(qsizetype(m_styles.size()) + 1) + "\">"
             "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>";
        // One xf for each style in the order of registration, which is what makes index n in a
        // cell mean m_styles[n - 1].
        for (const Style &s : m_styles) {
            const int numFmt = s.numberFormat.isEmpty() ? 0 : 164 + int(formats.indexOf(s.numberFormat));
            int font = 0, fill = 0, border = 0;
            QByteArray align;
            switch (s.look) {
            case Look::Header:
                font = 1, fill = 2, border = 1;
                align = "<alignment horizontal=\"center\" vertical=\"center\" wrapText=\"1\"/>";
                break;
            case Look::Group: font = 1, fill = 3; break;
            case Look::GroupFooter: fill = 4; break;
            case Look::Footer: font = 1, fill = 4, border = 2; break;
            case Look::Data: break;
            }
            // A header stays centred even when right alignment is asked for.
            if (s.rightAligned && s.look != Look::Header)
                align = "<alignment horizontal=\"right\"/>";
            x += "<xf numFmtId=\"" + QByteArray::number(numFmt) + "\" fontId=\"" + QByteArray::number(font)
                + "\" fillId=\"" + QByteArray::number(fill) + "\" borderId=\"" + QByteArray::number(border)
                + "\" xfId=\"0\"";
            if (numFmt)
                x += " applyNumberFormat=\"1\"";
            if (font)
                x += " applyFont=\"1\"";
            if (fill)
                x += " applyFill=\"1\"";
            if (border)
                x += " applyBorder=\"1\"";
            if (align.isEmpty())
                x += "/>";
            else
                x += " applyAlignment=\"1\">" + align + "</xf>";
        }
        x += "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
             "<dxfs count=\"0\"/><tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium9\" "
             "defaultPivotStyle=\"PivotStyleLight16\"/></styleSheet>\n";
        return x;
    }

private:
    std::vector<Style> m_styles;
    QHash<QString, int> m_index;
};

// A row kind without a case of its own counts as Data, so a new kind needs a case here to get a
// look.
Look lookOf(GridExportSheet::RowKind k)
{
    switch (k) {
    case GridExportSheet::RowKind::Group: return Look::Group;
    case GridExportSheet::RowKind::GroupFooter: return Look::GroupFooter;
    case GridExportSheet::RowKind::Footer: return Look::Footer;
    default: return Look::Data;
    }
}

// The spreadsheet's serial day number (1900 system, with its 29 February 1900).
double serialOf(const QDate &date, int msecs)
{
    static const QDate epoch(1899, 12, 31);
    // 1 January 1900 gives 1 and 28 February gives 59. 1 March is 60 days after the epoch but has
    // to be 61, since 60 belongs to the 29 February that never was. The time is a fraction of a
    // day: noon is 43200000 ms, or 0.5.
    qint64 days = epoch.daysTo(date);
    if (date >= QDate(1900, 3, 1))
        ++days;
    return double(days) + double(msecs) / 86400000.0;
}

// The width the reference writer stores for a width in characters.
double storedWidth(double width)
{
    const double maxDigit = 7, padding = 5;
    // Characters are taken as 7 pixels wide plus 5 of padding, and the result is cut to 1/256 of a
    // character. A width of 10 gives 75 pixels; 75 / 7 is cut to 2742 / 256 = 10.7109375.
    const int pixels = width < 1 ? int(width * (maxDigit + padding) + 0.5) : int(width * maxDigit + 0.5) + int(padding);
    return std::floor(double(pixels) / maxDigit * 256.0) / 256.0;
}

// For the small parts, which are compressed whole on the calling thread.
bool addEntry(QuaZip &zip, const QString &name, const QByteArray &bytes, int level)
{
    QuaZipFile f(&zip);
    if (!f.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, kDeflated, level))
        return false;
    const bool ok = f.write(bytes) == bytes.size();
    f.close();
    // The error is asked for after close(), because closing is what finishes the entry and can
    // itself fail.
    return ok && f.getZipError() == 0;
}

// Leaves the tag open: the caller adds a type and content, or closes it with "/>".
void writeCell(Out &o, int row, int col, int style)
{
    o << "<c r=\"";
    o.ref(row, col) << '"';
    // The comma keeps both writes under the one if without braces. The same form is used below:
    // integer(), number() and ref() return o, so the text after the value can be chained to them.
    if (style)
        o << " s=\"", o.integer(style) << '"';
}

// The worksheet format fixes the order of these elements: views, column widths, rows, merges,
// margins. Each is streamed out once, so anything needed early, such as a count, has to be known
// beforehand.
void writeSheet(Out &o, const GridExportSheet &sheet, Styles &styles, const std::function<void(int, int)> &progress)
{
    const int cols = sheet.columnCount();
    const int headerRows = sheet.headerRowCount();
    const int fixed = sheet.fixedLeftColumns();
    o << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
    o << "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\">";
    // The split counts are also the 0-based position of the first cell that scrolls: two header
    // rows and one fixed column give xSplit 1, ySplit 2 and topLeftCell B3.
    if (headerRows > 0 || fixed > 0) {
        const char *pane = headerRows > 0 && fixed > 0 ? "bottomRight" : headerRows > 0 ? "bottomLeft" : "topRight";
        o << "<pane";
        if (fixed > 0)
            o << " xSplit=\"", o.integer(fixed) << '"';
        if (headerRows > 0)
            o << " ySplit=\"", o.integer(headerRows) << '"';
        o << " topLeftCell=\"";
        o.ref(headerRows, fixed) << "\" activePane=\"" << pane << "\" state=\"frozen\"/>";
        o << "<selection pane=\"" << pane << "\"/>";
    }
    o << "</sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>";
    // The format does not allow an empty cols element, so it is left out when there are no
    // columns.
    if (cols > 0) {
        o << "<cols>";
        for (int c = 0; c < cols; ++c) {
            o << "<col min=\"", o.integer(c + 1) << "\" max=\"", o.integer(c + 1) << "\" width=\"";
            // The grid's width is in pixels, taken at 7 to a character and at least 4 characters:
            // 70 pixels become 10 characters, stored as 10.7109375.
            o.number(storedWidth(std::max(4.0, sheet.column(c).width / 7.0))) << "\" customWidth=\"1\"/>";
        }
        o << "</cols>";
    }
    o << "<sheetData>";

    // header lines: merged captions written on their first cell, the rest
    // of their area blank in the header look
    const int head = styles.get(Look::Header, QString());
    // Finds the caption that starts at a cell without searching the list each time. The pointers
    // refer into headerCells(), so those cells must stay in place until the header rows are
    // written. Captions starting outside the grid are skipped; of two starting at the same cell,
    // the later one wins.
    std::vector<std::vector<const ExportHeaderCell *>> startAt(size_t(headerRows), std::vector<const ExportHeaderCell *>(size_t(std::max(cols, 1)), nullptr));
    for (const ExportHeaderCell &h : sheet.headerCells())
        if (h.row >= 0 && h.row < headerRows && h.col >= 0 && h.col < cols)
            startAt[size_t(h.row)][size_t(h.col)] = &h;
    for (int r = 0; r < headerRows; ++r) {
        o << "<row r=\"", o.integer(r + 1) << "\">";
        for (int c = 0; c < cols; ++c) {
            // Every header position gets a cell, so fill and border also cover the parts of a
            // merged area that carry no text.
            writeCell(o, r, c, head);
            const ExportHeaderCell *h = startAt[size_t(r)][size_t(c)];
            if (h && !h->text.isEmpty()) {
                o << " t=\"inlineStr\"><is><t>";
                o.text(h->text.left(kMaxText).toUtf8()) << "</t></is></c>";
            } else {
                o << "/>";
            }
        }
        o << "</row>";
    }

    // Looked up once for each column, because get() builds a string key on every call and number
    // cells are many.
    std::vector<int> columnStyle(size_t(cols), 0);
    for (int c = 0; c < cols; ++c)
        columnStyle[size_t(c)] = styles.get(Look::Data, sheet.column(c).numberFormat);
    const int dateStyle = styles.get(Look::Data, QStringLiteral("yyyy-mm-dd"));
    const int dateTimeStyle = styles.get(Look::Data, QStringLiteral("yyyy-mm-dd hh:mm:ss"));
    const int rows = sheet.rowCount();
    for (int r = 0; r < rows; ++r) {
        // Reports at rows 0, 4096, 8192 and so on, on the calling thread, so a slow callback holds
        // up the XML.
        if (progress && (r & 4095) == 0)
            progress(r, rows);
        const int xr = headerRows + r;
        const Look look = lookOf(sheet.rowKind(r));
        const bool data = look == Look::Data;
        // Style for cells without a number format. Data rows use the default 0, which writeCell
        // leaves out of the file.
        const int plain = data ? 0 : styles.get(look, QString());
        o << "<row r=\"", o.integer(xr + 1) << "\">";
        for (int c = 0; c < cols; ++c) {
            const ExportCell e = sheet.cell(r, c);
            switch (e.type) {
            case ExportCell::Type::Empty:
                // Empty cells of data rows are left out altogether. In the other rows they are
                // written blank, so that the row's fill and border have no gaps.
                if (!data)
                    writeCell(o, xr, c, plain), o << "/>";
                break;
            case ExportCell::Type::Text:
                if (e.text.isEmpty()) {
                    if (!data)
                        writeCell(o, xr, c, plain), o << "/>";
                    break;
                }
                writeCell(o, xr, c, plain);
                o << " t=\"inlineStr\"><is><t";
                // Without this attribute a reader may drop the spaces at either end. front() and
                // back() need a non-empty text, which the test above ensures.
                if (e.text.front().isSpace() || e.text.back().isSpace())
                    o << " xml:space=\"preserve\"";
                o << '>';
                // The cut counts QChars before escaping, so an & uses up one place although five
                // characters are written.
                o.text(e.text.left(kMaxText).toUtf8()) << "</t></is></c>";
                break;
            case ExportCell::Type::Number:
                // The cached column style only fits a data row whose cell has no format of its
                // own. All other numbers need a style made from the row's look and the cell's
                // format.
                writeCell(o, xr, c, data && !e.ownFormat ? columnStyle[size_t(c)] : styles.get(look, sheet.numberFormatOf(c, e)));
                o << "><v>", o.number(e.number) << "</v></c>";
                break;
            case ExportCell::Type::Date:
                writeCell(o, xr, c, data ? dateStyle : styles.get(look, QStringLiteral("yyyy-mm-dd")));
                o << "><v>", o.number(serialOf(e.date, 0)) << "</v></c>";
                break;
            case ExportCell::Type::DateTime:
                writeCell(o, xr, c, data ? dateTimeStyle : styles.get(look, QStringLiteral("yyyy-mm-dd hh:mm:ss")));
                o << "><v>", o.number(serialOf(e.date, e.msecs)) << "</v></c>";
                break;
            case ExportCell::Type::Bool:
                writeCell(o, xr, c, plain);
                o << " t=\"b\"><v>" << (e.boolean ? "1" : "0") << "</v></c>";
                break;
            }
        }
        o << "</row>";
    }
    o << "</sheetData>";

    int merges = 0;
    // Counted ahead because the count attribute comes before the entries. This condition and the
    // one in the loop below must stay the same, or the count will not match.
    for (const ExportHeaderCell &h : sheet.headerCells())
        if ((h.rowSpan > 1 || h.colSpan > 1) && h.row + h.rowSpan <= headerRows && h.col + h.colSpan <= cols)
            ++merges;
    if (merges > 0) {
        o << "<mergeCells count=\"", o.integer(merges) << "\">";
        for (const ExportHeaderCell &h : sheet.headerCells()) {
            if (!((h.rowSpan > 1 || h.colSpan > 1) && h.row + h.rowSpan <= headerRows && h.col + h.colSpan <= cols))
                continue;
            o << "<mergeCell ref=\"";
            o.ref(h.row, h.col) << ':';
            // The end is inclusive: row 0, column 2 with a colSpan of 3 gives C1:E1.
            o.ref(h.row + h.rowSpan - 1, h.col + h.colSpan - 1) << "\"/>";
        }
        o << "</mergeCells>";
    }
    o << "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
         "</worksheet>\n";
}

} // namespace

// The target is not touched until the whole workbook has been written and closed, so a failure
// while writing leaves an existing file as it was.
QString writeGridXlsx(const GridExportSheet &sheet, const QString &fileName, const std::function<void(int, int)> &progress,
                      int deflateLevel)
{
    const QString temp = temporaryPathBeside(fileName);
    Styles styles;
    bool ok = true;
    {
        QuaZip zip(temp);
        if (!zip.open(QuaZip::mdCreate))
            return QStringLiteral("无法创建文件");
        {
            // The block ends this entry before addEntry opens the next, as a zip being written has
            // one open entry at a time.
            QuaZipFile f(&zip);
            ok = f.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("xl/worksheets/sheet1.xml")), nullptr, 0,
                        kDeflated, deflateLevel);
            if (ok) {
                Packer packer(f);
                Out o(packer);
                writeSheet(o, sheet, styles, progress);
                // The order matters: flush() hands over the last partial piece, finish() waits
                // until the thread has stopped using f, and only then may f be closed and asked
                // for its error.
                o.flush();
                ok = packer.finish();
                f.close();
                ok = ok && f.getZipError() == 0;
            }
        }
        const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
        const QByteArray rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
        const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
        // The chain stops at the first part that fails. styles.xml() can be built here because
        // writeSheet has registered every style by now.
        ok = ok
            && addEntry(zip, QStringLiteral("[Content_Types].xml"),
                        head + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                               "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                               "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                               "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                               "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                               "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
                               "</Types>\n", deflateLevel)
            && addEntry(zip, QStringLiteral("_rels/.rels"),
                        head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                               "<Relationship Id=\"rId1\" Type=\"" + rels + "/officeDocument\" Target=\"xl/workbook.xml\"/>"
                               "</Relationships>\n", deflateLevel)
            && addEntry(zip, QStringLiteral("xl/workbook.xml"),
                        head + "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rels + "\">"
                               "<bookViews><workbookView/></bookViews>"
                               "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>\n", deflateLevel)
            && addEntry(zip, QStringLiteral("xl/_rels/workbook.xml.rels"),
                        head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                               "<Relationship Id=\"rId1\" Type=\"" + rels + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                               "<Relationship Id=\"rId2\" Type=\"" + rels + "/styles\" Target=\"styles.xml\"/>"
                               "</Relationships>\n", deflateLevel)
            && addEntry(zip, QStringLiteral("xl/styles.xml"), styles.xml(), deflateLevel);
        // Closing writes the zip's directory, without which the file cannot be read, so its error
        // counts too. It also has to come before the file is moved.
        zip.close();
        ok = ok && zip.getZipError() == 0;
    }
    if (!ok) {
        QFile::remove(temp);
        return QStringLiteral("无法写入文件");
    }
    const QString moved = moveOverTarget(temp, fileName);
    // The final report, rows of rows, is made only once the file is in place.
    if (progress && moved.isEmpty())
        progress(sheet.rowCount(), sheet.rowCount());
    return moved;
}

// Stays in the target's directory so that the move is a rename within one file system. The random
// part keeps exports to the same target apart: report.xlsx gives something like
// .report.xlsx.1a2b3c4d.part.
QString temporaryPathBeside(const QString &fileName)
{
    const QFileInfo target(fileName);
    return target.absolutePath() + QStringLiteral("/.") + target.fileName() + QLatin1Char('.')
        + QUuid::createUuid().toString(QUuid::Id128).left(8) + QStringLiteral(".part");
}

QString moveOverTarget(const QString &temp, const QString &fileName)
{
    // QFile::rename does not replace an existing file, so the old one has to go first. If it
    // cannot be removed, the temporary file is deleted and the old one stays.
    if (QFile::exists(fileName) && !QFile::remove(fileName)) {
        QFile::remove(temp);
        return QStringLiteral("无法覆盖已有文件");
    }
    if (!QFile::rename(temp, fileName)) {
        QFile::remove(temp);
        return QStringLiteral("无法保存文件");
    }
    return QString();
}
