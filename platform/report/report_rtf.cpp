/*
 * Turns RTF bytes into a flat list of RichRun pieces and renders such a list as HTML or plain
 * text. parseRtf finds the document and hands it to a Reader, whose run() loop scans it once and
 * passes control words to control(). Literal bytes gather in m_bytes until they can be decoded
 * together, decoded text gathers in m_text, and flush() cuts a run from it with the look of the
 * current State. Braces push and pop that State, so waiting text has to be flushed before the look
 * changes.
 */
#include "report_rtf.h"

#include <QStringDecoder>
#include <cctype>

namespace report {

namespace {

// Formatting that a brace group inherits on opening and gives back on closing, so it is copied
// whole onto the stack. Whatever must outlive a group, such as the colour table, belongs in Reader
// instead.
struct State {
    bool bold = false, italic = false, underline = false, strike = false;
    double pointSize = 0;
    int color = 0;           // index into the colour table, 0 = automatic
    int align = 0;
    int skipUnicode = 1;     // \ucN
    bool skip = false;       // inside a destination that prints nothing
};

// Holds only a reference to its input, which must outlive it, and serves one run() call, because
// that call moves the runs out.
class Reader {
public:
    explicit Reader(const QByteArray &rtf) : m_in(rtf) {}

    std::vector<RichRun> run()
    {
        std::vector<State> stack;
        State st;
        qsizetype i = 0;
        int pendingSkip = 0;   // characters still to drop after \uN
        while (i < m_in.size()) {
            const char c = m_in[i];
            if (c == '{') {
                // Bytes are decoded here because the new group may turn on skipping, and bytes
                // still waiting would then be dropped with it.
                flushBytes(st);
                stack.push_back(st);
                m_depth = int(stack.size());
                ++i;
                continue;
            }
            if (c == '}') {
                flush(st);
                if (stack.empty())
                    break;        // end of the document
                st = stack.back();
                stack.pop_back();
                m_depth = int(stack.size());
                // m_colorDepth counts the colour table's own group: with \colortbl read at depth
                // 1, closing a group nested in it leaves 1 and the table goes on, while closing
                // the table itself leaves 0 and ends it.
                if (m_inColors && int(stack.size()) < m_colorDepth)
                    m_inColors = false;
                ++i;
                continue;
            }
            // Bare line breaks are only layout of the source; breaks in the text come from control
            // words or an escaped newline.
            if (c == '\r' || c == '\n') {
                ++i;
                continue;
            }
            if (c != '\\') {
                if (m_inColors && c == ';') {
                    // a ';' closes a colour table entry
                    m_colors.push_back(m_haveRgb() ? QColor(std::max(0, m_rgb[0]), std::max(0, m_rgb[1]), std::max(0, m_rgb[2]))
                                                   : QColor());
                    // -1 marks a component not given, so an entry without components becomes an
                    // invalid colour, the automatic one. A table of ";\red255;" yields an invalid
                    // colour and then red, which \cf1 picks.
                    m_rgb[0] = m_rgb[1] = m_rgb[2] = -1;
                } else if (pendingSkip > 0) {
                    --pendingSkip;
                } else if (!st.skip) {
                    m_bytes += c;
                }
                ++i;
                continue;
            }
            // a control symbol or word
            ++i;
            if (i >= m_in.size())
                break;
            const char s = m_in[i];
            if (s == '\'') {
                bool hexOk = false;
                const QByteArray hex = m_in.mid(i + 1, 2);
                const int byte = hex.size() == 2 ? hex.toInt(&hexOk, 16) : 0;
                // Steps over the quote and two digits; near the end this may pass the size, which
                // the loop condition catches.
                i += 3;
                if (pendingSkip > 0) {
                    // An escaped byte counts as one fallback character, whether or not its digits
                    // are valid.
                    --pendingSkip;
                } else if (hexOk && !st.skip) {
                    // Kept raw, since one character may need several escapes: under code page 936,
                    // \'d6\'d0 is a single character.
                    m_bytes += char(byte);
                }
                continue;
            }
            if (s == '*') {
                // Lasts until the group closes and the saved State comes back.
                st.skip = true;
                ++i;
                continue;
            }
            if (s == '\\' || s == '{' || s == '}') {
                if (!st.skip)
                    m_bytes += s;
                ++i;
                continue;
            }
            if (s == '~' || s == '_') {   // non-breaking space and hyphen
                if (!st.skip)
                    m_bytes += s == '~' ? ' ' : '-';
                ++i;
                continue;
            }
            if (!std::isalpha(static_cast<unsigned char>(s))) {
                if (s == '\r' || s == '\n') {   // "\<newline>" is a paragraph mark
                    flush(st);
                    endParagraph(st);
                }
                ++i;
                continue;
            }
            qsizetype j = i;
            while (j < m_in.size() && std::isalpha(static_cast<unsigned char>(m_in[j])))
                ++j;
            const QByteArray word = m_in.mid(i, j - i);
            bool hasArg = false;
            int arg = 0;
            qsizetype k = j;
            if (k < m_in.size() && (m_in[k] == '-' || std::isdigit(static_cast<unsigned char>(m_in[k])))) {
                // At most ten characters are taken, sign included. A number beyond int, such as
                // 9999999999, fails to convert, and the word then counts as having no argument.
                qsizetype e = k + 1;
                while (e < m_in.size() && e - k < 10 && std::isdigit(static_cast<unsigned char>(m_in[e])))
                    ++e;
                arg = m_in.mid(k, e - k).toInt(&hasArg);
                k = e;
            }
            // One space ends the word and belongs to it; a second one is text.
            if (k < m_in.size() && m_in[k] == ' ')
                ++k;
            i = k;
            if (word == "bin" && hasArg && arg > 0) {
                // raw bytes (inside a picture): never text, may hold braces
                i = std::min(m_in.size(), i + qsizetype(arg));
                continue;
            }
            control(word, hasArg, arg, st, pendingSkip);
        }
        flush(st);
        return std::move(m_runs);
    }

private:
    void control(const QByteArray &w, bool hasArg, int arg, State &st, int &pendingSkip)
    {
        // \b and \b1 switch on, \b0 switches off.
        const bool on = !hasArg || arg != 0;
        if (w == "fonttbl" || w == "colortbl" || w == "stylesheet" || w == "info" || w == "pict" || w == "object"
            || w == "header" || w == "footer" || w == "listtable" || w == "listoverridetable" || w == "themedata"
            || w == "latentstyles" || w == "datastore" || w == "xmlnstbl" || w == "rsidtbl" || w == "generator") {
            // Must come before st.skip is set: flushBytes discards the bytes of a skipped group,
            // and these were read before the word.
            flush(st);
            if (w == "colortbl") {
                m_inColors = true;
                m_colorDepth = m_depth;
            }
            st.skip = true;
            return;
        }
        if (m_inColors && st.skip) {
            // colour table entries: \redN\greenN\blueN;
            if (w == "red") m_rgb[0] = arg;
            else if (w == "green") m_rgb[1] = arg;
            else if (w == "blue") m_rgb[2] = arg;
            return;
        }
        if (w == "ansicpg" && hasArg) {
            m_codePage = arg;
            return;
        }
        if (w == "u" && hasArg) {
            flushBytes(st);
            // The argument is a signed 16-bit number, so -28589 becomes 36947. A character beyond
            // 16 bits arrives as two such words, one for each surrogate.
            if (!st.skip)
                m_text += QChar(char16_t(arg < 0 ? arg + 65536 : arg));
            pendingSkip = st.skipUnicode;
            return;
        }
        if (w == "uc") {
            st.skipUnicode = std::max(0, arg);
            return;
        }
        // The words handled above this test work inside skipped groups as well; those below affect
        // printed text only.
        if (st.skip)
            return;
        if (w == "par" || w == "sect" || w == "page") {
            flush(st);
            endParagraph(st);
            return;
        }
        if (w == "line") {
            flushBytes(st);
            m_text += u'\n';
            return;
        }
        if (w == "tab") {
            flushBytes(st);
            m_text += u'\t';
            return;
        }
        // formatting: the text so far keeps the old look
        flush(st);
        // Unknown words get this far too and merely split a run. Font sizes come in half points,
        // so \fs21 is 10.5.
        if (w == "b") st.bold = on;
        else if (w == "i") st.italic = on;
        else if (w == "ul") st.underline = on;
        else if (w == "ulnone") st.underline = false;
        else if (w == "strike") st.strike = on;
        else if (w == "fs" && hasArg) st.pointSize = arg / 2.0;
        else if (w == "cf") st.color = arg;
        else if (w == "plain") { st.bold = st.italic = st.underline = st.strike = false; st.pointSize = 0; st.color = 0; }
        else if (w == "ql") st.align = 0;
        else if (w == "qr") st.align = 1;
        else if (w == "qc") st.align = 2;
        else if (w == "qj") st.align = 3;
        else if (w == "pard") st.align = 0;
    }

    // Moves waiting bytes into m_text, or drops them in a skipped group. It has to run before
    // anything is added to m_text directly, or the text would change order.
    void flushBytes(const State &st)
    {
        if (m_bytes.isEmpty())
            return;
        if (!st.skip)
            m_text += decode(m_bytes);
        m_bytes.clear();
    }

    bool m_haveRgb() const { return m_rgb[0] >= 0 || m_rgb[1] >= 0 || m_rgb[2] >= 0; }

    // Code pages not listed here are read as Windows-1252. Some Qt builds have no decoder for
    // names such as GBK; Latin-1 then keeps one character for each byte.
    QString decode(const QByteArray &b) const
    {
        const char *name = m_codePage == 936 ? "GBK" : m_codePage == 950 ? "Big5" : m_codePage == 65001 ? "UTF-8" : "Windows-1252";
        QStringDecoder dec(name);
        if (!dec.isValid())
            return QString::fromLatin1(b);
        return dec.decode(b);
    }

    // Several formatting words in a row find m_text empty and so create no empty runs.
    void flush(const State &st)
    {
        flushBytes(st);
        if (m_text.isEmpty())
            return;
        RichRun r;
        r.text = std::move(m_text);
        m_text.clear();
        r.bold = st.bold;
        r.italic = st.italic;
        r.underline = st.underline;
        r.strike = st.strike;
        r.pointSize = st.pointSize;
        // An index of 0 or past the table leaves the run's colour invalid, and richHtml then
        // writes no colour at all.
        if (st.color > 0 && st.color < int(m_colors.size()))
            r.color = m_colors[size_t(st.color)];
        r.align = st.align;
        m_runs.push_back(std::move(r));
    }

    // Callers flush first, so the last run holds the end of the paragraph's text. If that run
    // already closed a paragraph, an empty run stands for a blank line: "a\par\par" gives "a" and
    // an empty run, both marked as ends.
    void endParagraph(const State &st)
    {
        if (m_runs.empty() || m_runs.back().paragraphEnd) {
            RichRun r;
            r.align = st.align;
            m_runs.push_back(r);
        }
        m_runs.back().paragraphEnd = true;
    }

    const QByteArray &m_in;
    QByteArray m_bytes;
    QString m_text;
    std::vector<RichRun> m_runs;
    std::vector<QColor> m_colors;
    int m_rgb[3] = {-1, -1, -1};
    bool m_inColors = false;
    int m_colorDepth = 0;
    int m_depth = 0;           // open groups, kept by run()
    int m_codePage = 1252;
};

} // namespace

// Anything before the header is passed over, and input without one gives no runs. Blank paragraphs
// at the end are trimmed, but one run stays even when it is empty.
std::vector<RichRun> parseRtf(const QByteArray &rtf)
{
    const qsizetype at = rtf.indexOf("{\\rtf");
    if (at < 0)
        return {};
    const QByteArray body = rtf.mid(at + 1);   // the outer group's brace is the reader's stack bottom
    Reader r(body);
    auto runs = r.run();
    while (!runs.empty() && runs.back().text.isEmpty() && runs.size() > 1)
        runs.pop_back();
    // The end of the text closes the last paragraph, so richPlainText adds no newline after it.
    if (!runs.empty())
        runs.back().paragraphEnd = false;
    return runs;
}

// A paragraph opens with its first run and takes that run's alignment; later runs in it have no
// say. A last paragraph without an end mark is closed after the loop.
QString richHtml(const std::vector<RichRun> &runs, const std::function<QString(const RichRun &)> &text)
{
    QString html;
    bool open = false;
    for (const RichRun &r : runs) {
        if (!open) {
            static const char *aligns[] = {"left", "right", "center", "justify"};
            html += QStringLiteral("<p style=\"margin:0\" align=\"%1\">").arg(QLatin1String(aligns[std::clamp(r.align, 0, 3)]));
            open = true;
        }
        if (!r.text.isEmpty()) {
            QString style;
            if (r.bold) style += QStringLiteral("font-weight:bold;");
            if (r.italic) style += QStringLiteral("font-style:italic;");
            // Both decorations go into one property, because a second text-decoration would
            // replace the first.
            if (r.underline || r.strike)
                style += QStringLiteral("text-decoration:%1%2;")
                             .arg(r.underline ? QStringLiteral("underline ") : QString(),
                                  r.strike ? QStringLiteral("line-through") : QString());
            if (r.pointSize > 0) style += QStringLiteral("font-size:%1pt;").arg(r.pointSize);
            if (r.color.isValid()) style += QStringLiteral("color:%1;").arg(r.color.name());
            // The callback's result is escaped, so it must be plain text. Line breaks become tags
            // only afterwards, or those tags would be escaped too.
            QString t = text(r).toHtmlEscaped();
            t.replace(u'\n', QStringLiteral("<br/>"));
            html += style.isEmpty() ? t : QStringLiteral("<span style=\"%1\">%2</span>").arg(style, t);
        }
        if (r.paragraphEnd) {
            html += QStringLiteral("</p>");
            open = false;
        }
    }
    if (open)
        html += QStringLiteral("</p>");
    return html;
}

// Paragraph ends and forced line breaks both come out as a newline, so the result no longer tells
// them apart.
QString richPlainText(const std::vector<RichRun> &runs)
{
    QString out;
    for (const RichRun &r : runs) {
        out += r.text;
        if (r.paragraphEnd)
            out += u'\n';
    }
    return out;
}

} // namespace report
