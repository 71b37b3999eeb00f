/*
 * Turns the bytes of a QIODevice into a stream of XML tokens that the caller draws one at a time
 * with next(). fill() reads the device in chunks into m_buf, and m_pos marks the first byte not
 * yet consumed. next() alternates readText() and readTag() until one of them gives something other
 * than Skipped. Element names and raw attribute values are views into m_buf, which fill() may
 * shift or reallocate, so a caller must use or copy them before its next call. The first failure
 * is kept in m_error, and from then on next() returns Invalid.
 */
#include "platform/sheet/xml_pull.h"

#include <QIODevice>

namespace {

constexpr qsizetype kChunk = 256 * 1024;
// Also bounds the search for the end of a comment, processing instruction or CDATA section. The
// size is tested before each refill, so the buffer can pass this limit by the last reads.
constexpr qsizetype kMaxTag = 4 * 1024 * 1024;   // one start tag with its attributes
constexpr size_t kMaxDepth = 256;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Accepts any byte that does not delimit a name, so UTF-8 bytes and the prefix colon pass; it does
// not check names against XML's own rules.
bool isNameChar(char c)
{
    return !isSpace(c) && c != '>' && c != '/' && c != '=' && c != '<' && c != '"' && c != '\'';
}

// Gives "id" for "r:id". The result is a view of the same bytes and lives no longer than they do.
QByteArrayView localPart(QByteArrayView qualified)
{
    const qsizetype colon = qualified.indexOf(':');
    return colon < 0 ? qualified : qualified.sliced(colon + 1);
}

// Expects a code point already checked by decodeInto(): at most 0x10FFFF and no surrogate. For
// example 0x20AC takes the three-byte branch and gives E2 82 AC.
void appendUtf8(QByteArray &out, uint cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Appends text as XML's end-of-line handling gives it: a literal CR LF or a
// lone CR becomes LF. `cr` says the last literal byte was a CR (a pair may
// be cut by a chunk's end).
void appendLines(QByteArray &out, QByteArrayView raw, bool &cr)
{
    qsizetype i = 0;
    // The CR that ended the previous piece has already been written as LF, so its LF is dropped
    // here. Pieces "a\r" and "\nb" thus give "a\nb", the same as if they had arrived together.
    if (cr && !raw.isEmpty() && raw.front() == '\n')
        i = 1;
    cr = false;
    while (i < raw.size()) {
        const qsizetype at = raw.indexOf('\r', i);
        if (at < 0) {
            out.append(raw.sliced(i));
            return;
        }
        out.append(raw.sliced(i, at - i));
        out += '\n';
        i = at + 1;
        if (i == raw.size())
            cr = true;
        else if (raw[i] == '\n')
            ++i;
    }
}

} // namespace

// The device is only borrowed: it must be open for reading and outlive the reader.
XmlPull::XmlPull(QIODevice *device) : m_device(device)
{
    m_attrs.reserve(16);
}

// Makes at least `need` bytes available after m_pos, unless the input ends.
bool XmlPull::fill(qsizetype need)
{
    while (m_buf.size() - m_pos < need && !m_eof) {
        // Dropping the consumed bytes keeps the buffer from growing with the input, but it moves
        // what remains. After a fill() that reads, earlier pointers and absolute offsets into
        // m_buf no longer hold; only distances from m_pos do.
        if (m_pos > 0) {
            m_buf.remove(0, m_pos);
            m_pos = 0;
        }
        const qsizetype old = m_buf.size();
        m_buf.resize(old + kChunk);
        const qint64 got = m_device->read(m_buf.data() + old, kChunk);
        // The end of input is not an error here: fill() still returns true with fewer than `need`
        // bytes, so callers check what they got. Only a negative read fails.
        if (got <= 0) {
            m_buf.resize(old);
            m_eof = true;
            if (got < 0)
                return fail(QStringLiteral("读取失败"));
            break;
        }
        m_buf.resize(old + qsizetype(got));
    }
    return true;
}

bool XmlPull::fail(const QString &why)
{
    // The first reason wins, so a later failure cannot hide the cause. The constant false lets
    // bool callers return the call directly, while those returning a Token add Invalid after a
    // comma.
    if (m_error.isEmpty())
        m_error = why;
    return false;
}

// Text passes `cr` to have its line ends normalised; attribute() passes null and literal bytes are
// copied unchanged. `raw` must not stop inside a reference, since one without its ';' is refused.
// On false, `out` may already hold the part decoded before the bad reference.
bool XmlPull::decodeInto(QByteArrayView raw, QByteArray &out, bool *cr) const
{
    auto literal = [&](QByteArrayView part) {
        if (cr)
            appendLines(out, part, *cr);
        else
            out.append(part);
    };
    qsizetype i = 0;
    while (i < raw.size()) {
        const qsizetype amp = raw.indexOf('&', i);
        if (amp < 0) {
            literal(raw.sliced(i));
            break;
        }
        literal(raw.sliced(i, amp - i));
        // A reference breaks a CR LF pair: in "\r&amp;\n" the final LF is a line end of its own. A
        // character written as a reference also skips normalisation, so "&#13;" stays a CR.
        if (cr)
            *cr = false;
        const qsizetype semi = raw.indexOf(';', amp);
        // Leaves at most 11 characters between '&' and ';', so a stray '&' is not matched with a
        // distant semicolon.
        if (semi < 0 || semi - amp > 12)
            return false;
        const QByteArrayView ent = raw.sliced(amp + 1, semi - amp - 1);
        if (ent == "amp")
            out += '&';
        else if (ent == "lt")
            out += '<';
        else if (ent == "gt")
            out += '>';
        else if (ent == "quot")
            out += '"';
        else if (ent == "apos")
            out += '\'';
        else if (ent.size() > 1 && ent.at(0) == '#') {
            bool ok = false;
            // "&#x41;" and "&#65;" both give 'A'. With no digits, as in "&#x;", the conversion
            // fails and the reference is refused.
            const uint cp = ent.at(1) == 'x' ? QByteArray(ent.sliced(2).data(), ent.size() - 2).toUInt(&ok, 16)
                                             : QByteArray(ent.sliced(1).data(), ent.size() - 1).toUInt(&ok, 10);
            if (!ok || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                return false;
            appendUtf8(out, cp);
        } else {
            return false;
        }
        i = semi + 1;
    }
    return true;
}

// Meant for use while a StartElement is the current token, because m_attrs holds views into m_buf.
// Prefixes are ignored on the stored side, so pass "id" to find "r:id"; the first match in
// document order wins.
bool XmlPull::attribute(QByteArrayView name, QByteArray &value) const
{
    for (const Attr &a : m_attrs) {
        if (localPart(a.name) == name) {
            value.clear();
            if (a.raw.indexOf('&') < 0) {
                value.append(a.raw);
                return true;
            }
            return decodeInto(a.raw, value, nullptr);
        }
    }
    return false;
}

XmlPull::Token XmlPull::next()
{
    if (!m_error.isEmpty())
        return Invalid;
    // A self-closing tag was reported as StartElement by the previous call; its end is produced
    // here without reading input. It was never pushed on m_stack, so an empty stack means that it
    // was the root itself.
    if (m_pendingEnd) {
        m_pendingEnd = false;
        m_name = localPart(m_nameStore);
        m_attrs.clear();
        if (m_stack.empty())
            m_rootDone = true;
        return EndElement;
    }
    // A byte order mark can only stand at the very start, so it is looked for once. The UTF-8 mark
    // is skipped and the UTF-16 ones are refused.
    if (!m_started) {
        m_started = true;
        if (!fill(4))
            return Invalid;
        const QByteArrayView head(m_buf.constData(), std::min<qsizetype>(m_buf.size(), 3));
        if (head.startsWith("\xEF\xBB\xBF"))
            m_pos = 3;
        else if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF"))
            return fail(QStringLiteral("不支持的编码")), Invalid;
    }
    for (;;) {
        // When text is returned, m_pos stays on the '<' after it, so the next call finds no text
        // and goes straight to readTag(). Text around a comment or CDATA section arrives as
        // separate Characters tokens, which the caller must join.
        const Token t = readText();
        if (t != Skipped)
            return t;
        const Token tag = readTag();
        if (tag != Skipped)
            return tag;
    }
}

// Text up to the next tag: a Characters token, or Skipped when there is
// none and a tag follows.
XmlPull::Token XmlPull::readText()
{
    m_text.clear();
    bool cr = false;
    for (;;) {
        if (m_pos >= m_buf.size() && !fill(1))
            return Invalid;
        if (m_pos >= m_buf.size()) {
            // Input may end only after the root element has closed; an empty input fails here too.
            if (!m_stack.empty() || !m_rootDone)
                return fail(QStringLiteral("文档意外结束")), Invalid;
            return EndDocument;
        }
        const char *start = m_buf.constData() + m_pos;
        const char *lt = static_cast<const char *>(memchr(start, '<', size_t(m_buf.size() - m_pos)));
        const qsizetype len = lt ? lt - start : m_buf.size() - m_pos;
        if (len > 0) {
            const QByteArrayView raw(start, len);
            if (raw.indexOf('&') < 0) {
                appendLines(m_text, raw, cr);
            } else {
                // an entity may be cut by the chunk's end: keep its start
                const qsizetype amp = raw.lastIndexOf('&');
                // If the buffer ends in "a &am", "a " is decoded now and m_pos moves to the '&'.
                // The refill then asks for the 3 bytes held plus 16, and the loop sees the
                // reference whole. Once the input has ended there is nothing to wait for, and
                // decodeInto() refuses the fragment.
                if (!lt && raw.indexOf(';', amp) < 0 && !m_eof) {
                    if (!decodeInto(raw.first(amp), m_text, &cr))
                        return fail(QStringLiteral("无效的实体引用")), Invalid;
                    m_pos += amp;
                    if (!fill(m_buf.size() - m_pos + 16))
                        return Invalid;
                    continue;
                }
                if (!decodeInto(raw, m_text, &cr))
                    return fail(QStringLiteral("无效的实体引用")), Invalid;
            }
            m_pos += len;
        }
        if (lt)
            break;
    }
    if (!m_text.isEmpty()) {
        if (m_stack.empty()) {
            for (char c : std::as_const(m_text))
                if (!isSpace(c))
                    return fail(QStringLiteral("根元素外有文本")), Invalid;
        } else {
            return Characters;
        }
    }
    return Skipped;
}

XmlPull::Token XmlPull::readTag()
{
    // m_pos is at '<'; make the whole construct available
    if (!fill(9))
        return Invalid;
    QByteArrayView rest(m_buf.constData() + m_pos, m_buf.size() - m_pos);
    auto skipTo = [&](QByteArrayView terminator) -> bool {
        for (;;) {
            // The search starts again from m_pos after each refill, so a terminator split between
            // two chunks is still found.
            const qsizetype at = QByteArrayView(m_buf.constData() + m_pos, m_buf.size() - m_pos).indexOf(terminator);
            if (at >= 0) {
                m_pos += at + terminator.size();
                return true;
            }
            if (m_eof || m_buf.size() - m_pos > kMaxTag)
                return fail(QStringLiteral("文档意外结束"));
            if (!fill(m_buf.size() - m_pos + kChunk))
                return false;
        }
    };
    if (rest.startsWith("<?")) {
        if (!skipTo("?>"))
            return Invalid;
        return Skipped;
    }
    if (rest.startsWith("<!--")) {
        if (!skipTo("-->"))
            return Invalid;
        return Skipped;
    }
    if (rest.startsWith("<![CDATA[")) {
        if (m_stack.empty())
            return fail(QStringLiteral("根元素外有文本")), Invalid;
        m_pos += 9;
        const qsizetype from = m_pos;
        if (!skipTo("]]>"))
            return Invalid;
        m_text.clear();
        bool cr = false;
        appendLines(m_text, QByteArrayView(m_buf.constData() + from, m_pos - 3 - from), cr);
        return Characters;
    }
    if (rest.startsWith("<!"))
        return fail(QStringLiteral("不支持DTD")), Invalid;

    // find the tag's end, quotes respected
    qsizetype end = -1;
    // A '>' inside a quoted value, as in a="x>y", does not end the tag.
    for (qsizetype i = m_pos + 1;;) {
        char quote = 0;
        const char *p = m_buf.constData();
        for (; i < m_buf.size(); ++i) {
            const char c = p[i];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                end = i;
                break;
            } else if (c == '<') {
                return fail(QStringLiteral("标记不完整")), Invalid;
            }
        }
        if (end >= 0)
            break;
        if (m_eof || m_buf.size() - m_pos > kMaxTag)
            return fail(QStringLiteral("文档意外结束")), Invalid;
        const qsizetype scanned = i - m_pos;
        if (!fill(m_buf.size() - m_pos + kChunk))
            return Invalid;
        // fill() may have moved the tag to the front of the buffer, so the position is restored as
        // a distance from m_pos.
        i = m_pos + scanned;
        if (quote) {
            // rescan from the tag's start: the quote state is not kept across refills
            i = m_pos + 1;
        }
    }
    const char *p = m_buf.constData();
    qsizetype i = m_pos + 1;
    const qsizetype tagEnd = end;
    // The tag is consumed before it is parsed. Its bytes stay in m_buf until the next refill, so
    // the views made below remain valid for the caller.
    m_pos = end + 1;
    m_attrs.clear();
    if (p[i] == '/') {
        ++i;
        const qsizetype n0 = i;
        while (i < tagEnd && isNameChar(p[i]))
            ++i;
        const QByteArrayView qname(p + n0, i - n0);
        while (i < tagEnd && isSpace(p[i]))
            ++i;
        if (i != tagEnd || qname.isEmpty())
            return fail(QStringLiteral("结束标记无效")), Invalid;
        // Qualified names are compared, so the prefix must match as well: "</b:x>" does not close
        // "<a:x>".
        if (m_stack.empty() || m_stack.back() != qname)
            return fail(QStringLiteral("标记未正确嵌套")), Invalid;
        m_stack.pop_back();
        if (m_stack.empty())
            m_rootDone = true;
        m_name = localPart(qname);
        return EndElement;
    }
    if (m_rootDone)
        return fail(QStringLiteral("根元素之后还有元素")), Invalid;
    const qsizetype n0 = i;
    while (i < tagEnd && isNameChar(p[i]))
        ++i;
    const QByteArrayView qname(p + n0, i - n0);
    if (qname.isEmpty())
        return fail(QStringLiteral("元素名无效")), Invalid;
    bool selfClosing = false;
    for (;;) {
        while (i < tagEnd && isSpace(p[i]))
            ++i;
        if (i == tagEnd)
            break;
        // A '/' is accepted only directly before the '>'.
        if (p[i] == '/') {
            if (i + 1 != tagEnd)
                return fail(QStringLiteral("属性无效")), Invalid;
            selfClosing = true;
            break;
        }
        const qsizetype a0 = i;
        while (i < tagEnd && isNameChar(p[i]))
            ++i;
        const QByteArrayView aname(p + a0, i - a0);
        while (i < tagEnd && isSpace(p[i]))
            ++i;
        if (aname.isEmpty() || i >= tagEnd || p[i] != '=')
            return fail(QStringLiteral("属性无效")), Invalid;
        ++i;
        while (i < tagEnd && isSpace(p[i]))
            ++i;
        if (i >= tagEnd || (p[i] != '"' && p[i] != '\''))
            return fail(QStringLiteral("属性无效")), Invalid;
        const char quote = p[i++];
        const qsizetype v0 = i;
        while (i < tagEnd && p[i] != quote)
            ++i;
        if (i >= tagEnd)
            return fail(QStringLiteral("属性无效")), Invalid;
        m_attrs.push_back({aname, QByteArrayView(p + v0, i - v0)});
        ++i;
        // Tested after the insertion: 1024 attributes pass and the next one fails.
        if (m_attrs.size() > 1024)
            return fail(QStringLiteral("属性过多")), Invalid;
    }
    m_name = localPart(qname);
    if (selfClosing) {
        m_nameStore = QByteArray(qname.data(), qname.size());
        m_pendingEnd = true;
    } else {
        // 256 open elements are allowed and the next one fails. Self-closing elements do not
        // count, as they never enter the stack.
        if (m_stack.size() >= kMaxDepth)
            return fail(QStringLiteral("嵌套过深")), Invalid;
        m_stack.emplace_back(qname.data(), qname.size());
    }
    return StartElement;
}
