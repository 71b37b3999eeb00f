/*
 * Loads a report template from XML into a tree of ReportNode, answers lookups on it and writes it
 * back. Loading goes in steps: decodeTemplate settles the encoding, readTree builds the tree, and
 * if that fails mendText repairs the text for one more try. The encoding and byte-order mark found
 * on loading are remembered, and saveToData uses that encoding again if it can hold the text.
 * Attribute values stay strings in the tree and are converted at each lookup, so a value nobody
 * sets is saved as it was read.
 */
#include "report_template.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <climits>

bool ReportNode::has(QStringView n) const
{
    for (const auto &a : attrs)
        if (a.first == n)
            return true;
    return false;
}

// The default stands in only for a missing attribute; one that is present but empty gives the
// empty string.
QString ReportNode::attr(QStringView n, const QString &def) const
{
    for (const auto &a : attrs)
        if (a.first == n)
            return a.second;
    return def;
}

// A value that cannot be read counts as missing. "12,5" fails at first and then reads as 12.5,
// while "1,234.5" becomes "1.234.5", fails again and gives the default.
double ReportNode::num(QStringView n, double def) const
{
    for (const auto &a : attrs)
        if (a.first == n) {
            bool ok = false;
            // Some writers used a decimal comma.
            QString v = a.second;
            double d = v.toDouble(&ok);
            if (!ok) {
                v.replace(u',', u'.');
                d = v.toDouble(&ok);
            }
            return ok ? d : def;
        }
    return def;
}

// "3000000000" gives 2147483647, and "-2147483648" gives -2147483647, whose negation still fits an
// int. Text that is no whole number, such as "12.0", gives the default.
int ReportNode::integer(QStringView n, int def) const
{
    for (const auto &a : attrs)
        if (a.first == n) {
            bool ok = false;
            const qlonglong v = a.second.toLongLong(&ok);
            // Saturated, and never INT_MIN: callers negate heights.
            return ok ? int(std::clamp<qlonglong>(v, -INT_MAX, INT_MAX)) : def;
        }
    return def;
}

// -1 counts as true just as 1 does. Other text, such as "2" or an empty value, gives the default.
bool ReportNode::flag(QStringView n, bool def) const
{
    for (const auto &a : attrs)
        if (a.first == n) {
            const QString v = a.second.trimmed();
            if (v.compare(u"True", Qt::CaseInsensitive) == 0 || v == u"1" || v == u"-1")
                return true;
            if (v.compare(u"False", Qt::CaseInsensitive) == 0 || v == u"0")
                return false;
            return def;
        }
    return def;
}

// A known attribute keeps its place and a new one goes to the end, so editing a template does not
// reorder what is saved.
void ReportNode::setAttr(const QString &n, const QString &value)
{
    for (auto &a : attrs)
        if (a.first == n) {
            a.second = value;
            return;
        }
    attrs.append({n, value});
}

// Returns right after the removal, so the loop never goes on over shifted indexes.
bool ReportNode::removeAttr(QStringView n)
{
    for (qsizetype i = 0; i < attrs.size(); ++i)
        if (attrs[i].first == n) {
            attrs.removeAt(i);
            return true;
        }
    return false;
}

// Looks at the node itself and then at its children, depth first, so of several nodes with one
// name the first in document order wins. The pointer leads into the tree and is good only while
// that node stays where it is.
ReportNode *ReportNode::findByName(QStringView objectName)
{
    if (attr(u"Name") == objectName)
        return this;
    for (auto &c : children)
        if (ReportNode *r = c.findByName(objectName))
            return r;
    return nullptr;
}

// Shares the search above, which changes nothing; the cast is undone by the const result.
const ReportNode *ReportNode::findByName(QStringView objectName) const
{
    return const_cast<ReportNode *>(this)->findByName(objectName);
}

namespace {

Q_LOGGING_CATEGORY(lcTemplate, "report.template")

bool readTree(const QString &data, ReportNode &root, QString *error)
{
    QXmlStreamReader xr(data);
    // The open elements, from the root down. A child is added only to the innermost one, after its
    // earlier children were popped, so growing that list moves no node the stack points to.
    std::vector<ReportNode *> stack;
    // The second try in loadFromData passes the same tree that the first one left partly filled,
    // so it has to start empty.
    root = ReportNode();
    bool haveRoot = false;
    while (!xr.atEnd()) {
        const auto tok = xr.readNext();
        if (tok == QXmlStreamReader::StartElement) {
            // Real templates nest a few levels; the tree is walked recursively.
            if (stack.size() >= 256) {
                if (error)
                    *error = QStringLiteral("第 %1 行第 %2 列：元素嵌套层次过深").arg(xr.lineNumber()).arg(xr.columnNumber());
                return false;
            }
            ReportNode *n = nullptr;
            if (stack.empty()) {
                if (haveRoot)
                    break;
                haveRoot = true;
                n = &root;
            } else {
                stack.back()->children.emplace_back();
                n = &stack.back()->children.back();
            }
            n->tag = xr.name().toString();
            const auto as = xr.attributes();
            n->attrs.reserve(as.size());
            for (const auto &a : as)
                n->attrs.append({a.qualifiedName().toString(), a.value().toString()});
            stack.push_back(n);
        } else if (tok == QXmlStreamReader::EndElement) {
            if (!stack.empty())
                stack.pop_back();
        } else if (tok == QXmlStreamReader::Characters && !xr.isWhitespace() && !stack.empty()) {
            // Text can arrive in several pieces, for instance around child elements, so each is
            // appended. Whitespace between elements is layout and stays out.
            stack.back()->text += xr.text();
        }
    }
    // An error ends the loop as well, because atEnd() then turns true. The root is left partly
    // filled, and the caller clears it.
    if (xr.hasError()) {
        if (error)
            *error = QStringLiteral("第 %1 行第 %2 列：%3")
                         .arg(xr.lineNumber())
                         .arg(xr.columnNumber())
                         .arg(xr.errorString());
        return false;
    }
    if (!haveRoot) {
        if (error)
            *error = QStringLiteral("文件中没有报表内容");
        return false;
    }
    return true;
}

// Drops control characters XML forbids and escapes ampersands that start no
// entity: the two defects old files show.
QByteArray mendText(const QByteArray &in)
{
    // The input must be UTF-8: there each byte of a longer character is 0x80 or above, so tests on
    // single bytes cannot hit the middle of one.
    QByteArray out;
    out.reserve(in.size() + 64);
    for (qsizetype i = 0; i < in.size(); ++i) {
        const uchar c = uchar(in[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            continue;
        if (c == '&') {
            qsizetype j = i + 1;
            bool entity = false;
            if (j < in.size() && in[j] == '#') {
                ++j;
                const bool hex = j < in.size() && (in[j] == 'x' || in[j] == 'X');
                if (hex)
                    ++j;
                const qsizetype s = j;
                while (j < in.size() && (hex ? isxdigit(uchar(in[j])) : isdigit(uchar(in[j]))))
                    ++j;
                // At least one digit and the semicolon are required: "&#13;" passes, while "&#;"
                // gets its ampersand escaped.
                entity = j > s && j < in.size() && in[j] == ';';
            } else {
                const qsizetype s = j;
                // The longest name accepted below has four letters, so the scan can stop early.
                // "&nbsp;" is well formed but not predefined in XML, so it becomes "&amp;nbsp;".
                while (j < in.size() && isalpha(uchar(in[j])) && j - s < 8)
                    ++j;
                if (j < in.size() && in[j] == ';') {
                    const QByteArray name = in.mid(s, j - s);
                    entity = name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos";
                }
            }
            if (!entity) {
                // Only the ampersand is replaced; the characters after it are copied by later
                // rounds of the loop.
                out += "&amp;";
                continue;
            }
        }
        out += char(c);
    }
    return out;
}

// The encoding named in the XML declaration at the start of `data`, or empty.
QByteArray declaredEncoding(QByteArrayView data)
{
    // Only a complete declaration starting at the very first byte counts. A malformed one gives an
    // empty result, which decodeTemplate takes as UTF-8.
    if (!data.startsWith("<?xml"))
        return {};
    const qsizetype end = data.indexOf("?>");
    if (end < 0)
        return {};
    const QByteArrayView decl = data.first(end);
    qsizetype i = decl.indexOf("encoding");
    if (i < 0)
        return {};
    i += 8;
    auto skipSpace = [&] {
        while (i < decl.size() && (decl[i] == ' ' || decl[i] == '\t' || decl[i] == '\r' || decl[i] == '\n'))
            ++i;
    };
    skipSpace();
    if (i >= decl.size() || decl[i] != '=')
        return {};
    ++i;
    skipSpace();
    if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\''))
        return {};
    const char quote = decl[i++];
    const qsizetype close = decl.indexOf(quote, i);
    if (close < 0 || close - i > 64)
        return {};
    return decl.sliced(i, close - i).toByteArray().trimmed();
}

// Offset of the first byte that starts no valid UTF-8 sequence, or -1.
qsizetype firstBadUtf8(QByteArrayView b)
{
    const qsizetype n = b.size();
    for (qsizetype i = 0; i < n;) {
        const uchar c = uchar(b[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The lead byte announces the length, and min is the smallest code point needing that many
        // bytes. Anything smaller is an overlong form: C0 AF would give 0x2F, below 0x80, and is
        // refused.
        int len = 0;
        uint min = 0;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            min = 0x10000;
        } else {
            // Either a continuation byte without a lead, or a byte of 0xF8 and above.
            return i;
        }
        if (i + len > n)
            return i;
        // Keeps the payload bits of the lead byte. For E4 B8 AD the mask is 0x0F, which gives 4,
        // then 0x138, then 0x4E2D.
        uint cp = c & (0x7F >> len);
        for (int k = 1; k < len; ++k) {
            const uchar d = uchar(b[i + k]);
            if ((d & 0xC0) != 0x80)
                return i;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Surrogates and values past U+10FFFF are not allowed in UTF-8, even when the bit patterns
        // fit.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return i;
        i += len;
    }
    return -1;
}

// Stateless makes a character cut off at the end an error instead of a state kept for a next call.
// With a known encoding, out is overwritten even when decoding fails.
bool decodeWith(const QByteArray &name, QByteArrayView bytes, QString *out)
{
    QStringDecoder d(name.constData(), QStringConverter::Flag::Stateless);
    if (!d.isValid())
        return false;
    *out = d.decode(bytes);
    return !d.hasError();
}

// Where the bytes stop being `name`: the first offset whose prefix the
// decoder refuses (an encoding we cannot name a byte of: its last byte).
qsizetype firstBadByte(const QByteArray &name, QByteArrayView bytes)
{
    if (name.compare("UTF-8", Qt::CaseInsensitive) == 0 || name.compare("UTF8", Qt::CaseInsensitive) == 0) {
        const qsizetype at = firstBadUtf8(bytes);
        return at < 0 ? bytes.size() : at;
    }
    // Decodes the prefix afresh each time. Without the Stateless flag, a character cut by the end
    // of the prefix is kept waiting and is no error, so a cut through a good character does not
    // count as a bad byte.
    auto refused = [&](qsizetype k) {
        QStringDecoder d(name.constData());
        // the decoder works only when its result is taken as text
        [[maybe_unused]] const QString text = d.decode(bytes.first(k));
        return d.hasError();
    };
    qsizetype lo = 1, hi = bytes.size();
    if (!QStringDecoder(name.constData()).isValid() || !refused(hi))
        return 0;
    // Once a prefix is refused, the longer ones are too, so halving finds the shortest refused
    // one. If its length is 6, the bad byte is its last, at offset 5.
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (refused(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo - 1;
}

// Line and column (both from 1, the column in characters) of a byte offset.
QString positionText(const QByteArray &name, QByteArrayView bytes, qsizetype at)
{
    const qsizetype lineStart = at == 0 ? 0 : bytes.first(at).lastIndexOf('\n') + 1;
    const qsizetype line = bytes.first(at).count('\n') + 1;
    QStringDecoder d(QStringDecoder(name.constData()).isValid() ? name.constData() : "UTF-8");
    const QString before = d.decode(bytes.sliced(lineStart, at - lineStart));
    qsizetype column = 1;
    // A character outside the basic plane takes two QChars; passing over its low surrogate counts
    // it as one column.
    for (QChar ch : before)
        if (!ch.isLowSurrogate())
            ++column;
    return QStringLiteral("第 %1 行第 %2 列").arg(line).arg(column);
}

// The text of a template: its declared encoding (UTF-8 without one), else
// GB18030, else an error at the first byte the declared encoding cannot read.
// A byte-order mark is taken at its word: nothing else is tried.
bool decodeTemplate(const QByteArray &data, QString *text, QByteArray *used, bool *bom, QString *note, QString *error)
{
    // This view moves past a byte-order mark, so positions in error messages count from the byte
    // after it.
    QByteArrayView bytes(data);
    QByteArray declared;
    *bom = false;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        *bom = true;
        declared = "UTF-8";
        bytes = bytes.sliced(3);
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        *bom = true;
        declared = bytes.startsWith("\xFF\xFE") ? "UTF-16LE" : "UTF-16BE";
        bytes = bytes.sliced(2);
    } else {
        declared = declaredEncoding(bytes);
        // a declaration read as ASCII cannot be true of a wide encoding
        const QByteArray upper = declared.toUpper();
        if (declared.isEmpty() || upper.startsWith("UTF-16") || upper.startsWith("UTF-32") || upper.startsWith("UCS"))
            declared = "UTF-8";
        else if (upper == "UTF8")
            declared = "UTF-8";
    }
    // Spellings such as "utf-8" are stored as "UTF-8", because saveToData compares the name
    // exactly.
    if (decodeWith(declared, bytes, text)) {
        *used = declared.compare("UTF-8", Qt::CaseInsensitive) == 0 ? QByteArray("UTF-8") : declared;
        return true;
    }
    // GB18030 is not tried a second time, nor against a byte-order mark. The error message below
    // uses the same value to tell whether it was tried.
    const bool gbTried = !*bom && declared.compare("GB18030", Qt::CaseInsensitive) != 0;
    if (gbTried && decodeWith("GB18030", bytes, text)) {
        *used = "GB18030";
        *note = QStringLiteral("报表文件不是声明的 %1 编码，已按 GB18030 读取").arg(QString::fromLatin1(declared));
        return true;
    }
    if (error) {
        const QString name = QString::fromLatin1(declared);
        if (!QStringDecoder(declared.constData()).isValid()) {
            *error = QStringLiteral("不支持的文件编码：%1").arg(name);
        } else {
            // say what was tried: the declared encoding, and GB18030 only when it was
            *error = QStringLiteral("%1：文件中有 %2 编码无法识别的字节")
                         .arg(positionText(declared, bytes, firstBadByte(declared, bytes)), name);
            if (*bom)
                *error += QStringLiteral("（文件开头的字节顺序标记标明为 %1 编码）").arg(name);
            else if (gbTried)
                *error += QStringLiteral("，按 GB18030 也无法读取");
        }
    }
    return false;
}

// The text of a node is written as one piece ahead of its children, matching the single string
// readTree gathers it in.
void writeNode(QXmlStreamWriter &w, const ReportNode &n)
{
    w.writeStartElement(n.tag);
    for (const auto &a : n.attrs)
        w.writeAttribute(a.first, a.second);
    if (!n.text.isEmpty()) {
        // A reader turns a bare CR into a line feed: write it as a reference.
        const QStringList lines = n.text.split(u'\r');
        // A CR stood between each two pieces: "a\r\rb" splits into "a", an empty piece and "b",
        // and so writes two references.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                w.writeEntityReference(QStringLiteral("#13"));
            if (!lines[i].isEmpty())
                w.writeCharacters(lines[i]);
        }
    }
    for (const auto &c : n.children)
        writeNode(w, c);
    w.writeEndElement();
}

// Looks only at the direct children of the root; the pointers lead into that tree.
void collectPages(const ReportNode &root, std::vector<const ReportNode *> &out)
{
    for (const auto &c : root.children)
        if (c.tag == u"TfrxReportPage")
            out.push_back(&c);
}

} // namespace

// Every failure leaves an empty tree, never a partly read one, so the previous report is gone as
// well.
bool ReportTemplate::loadFromData(const QByteArray &data, QString *error)
{
    m_mended = false;
    m_encodingNote.clear();
    QString text;
    if (!decodeTemplate(data, &text, &m_encoding, &m_bom, &m_encodingNote, error)) {
        m_root = ReportNode();
        m_encoding = "UTF-8";
        return false;
    }
    if (!m_encodingNote.isEmpty())
        qCInfo(lcTemplate).noquote() << m_encodingNote;
    QString firstError;
    if (readTree(text, m_root, &firstError))
        return true;
    // Mending works on the UTF-8 form whatever the file's encoding was. If it changed nothing, a
    // second parse would fail in the same way and is left out. If the second parse fails too, the
    // first error is reported, as its position fits the text before mending.
    const QByteArray utf8 = text.toUtf8();
    const QByteArray mended = mendText(utf8);
    if (mended != utf8 && readTree(QString::fromUtf8(mended), m_root, nullptr)) {
        m_mended = true;
        return true;
    }
    m_root = ReportNode();
    if (error)
        *error = firstError;
    return false;
}

// A file that cannot be opened also clears the tree, so no earlier report stays behind.
bool ReportTemplate::loadFromFile(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        m_root = ReportNode();
        if (error)
            *error = QStringLiteral("无法打开报表文件：%1").arg(f.errorString());
        return false;
    }
    return loadFromData(f.readAll(), error);
}

// The body is written as a string without an XML declaration, because the encoding is settled only
// afterwards. The declaration is then put in front, naming the encoding really used.
QByteArray ReportTemplate::saveToData() const
{
    QString body;
    QXmlStreamWriter w(&body);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    if (!m_root.tag.isEmpty())
        writeNode(w, m_root);
    w.writeEndDocument();
    auto document = [&body](const QByteArray &name) {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n").arg(QString::fromLatin1(name)) + body;
    };
    const QStringConverter::Flags flags = m_bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default;
    if (m_encoding != "UTF-8") {
        // kept only when the encoding holds every character of the text
        const QString doc = document(m_encoding);
        QStringEncoder encoder(m_encoding.constData(), flags);
        if (encoder.isValid()) {
            const QByteArray out = encoder.encode(doc);
            // Reading the output back catches characters the encoding replaced without reporting
            // an error. back.hasError() has to come last, since the decoder works only once its
            // result becomes a string.
            QStringDecoder back(m_encoding.constData());
            if (!encoder.hasError() && back.isValid() && QString(back.decode(out)) == doc && !back.hasError())
                return out;
        }
    }
    // Reached by UTF-8 templates and by text the remembered encoding cannot hold; a byte-order
    // mark found on loading is written here too.
    QStringEncoder utf8(QStringConverter::Utf8, flags);
    return utf8.encode(document("UTF-8"));
}

// QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed save
// leaves the old file as it was.
bool ReportTemplate::saveToFile(const QString &path, QString *error) const
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(saveToData()) < 0 || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

// The pointers are good until the tree is changed or loaded again.
std::vector<const ReportNode *> ReportTemplate::pages() const
{
    std::vector<const ReportNode *> out;
    collectPages(m_root, out);
    return out;
}

// Picks the same nodes as the const version, for callers that edit them; a change to the choice
// has to be made in both.
std::vector<ReportNode *> ReportTemplate::pages()
{
    std::vector<ReportNode *> out;
    for (auto &c : m_root.children)
        if (c.tag == u"TfrxReportPage")
            out.push_back(&c);
    return out;
}

bool ReportTemplate::hasScript() const
{
    const QString script = m_root.attr(u"ScriptText.Text");
    // An empty script skeleton ("begin end.") is still no code to speak of.
    QString s = script.simplified().toLower();
    // simplified() has already turned line breaks and runs of blanks into single spaces, so with
    // those removed "Begin\r\n\r\nEnd." compares as "beginend.".
    s.remove(u' ');
    return !s.isEmpty() && s != u"beginend." && s != u"begin\nend.";
}

// The tag must match exactly, case included; a tag not in the table gives None.
BandKind bandKindOf(QStringView tag)
{
    static const std::pair<const char16_t *, BandKind> kinds[] = {
        {u"TfrxReportTitle", BandKind::ReportTitle}, {u"TfrxReportSummary", BandKind::ReportSummary},
        {u"TfrxPageHeader", BandKind::PageHeader}, {u"TfrxPageFooter", BandKind::PageFooter},
        {u"TfrxColumnHeader", BandKind::ColumnHeader}, {u"TfrxColumnFooter", BandKind::ColumnFooter},
        {u"TfrxHeader", BandKind::Header}, {u"TfrxFooter", BandKind::Footer},
        {u"TfrxMasterData", BandKind::MasterData}, {u"TfrxDetailData", BandKind::DetailData},
        {u"TfrxSubdetailData", BandKind::SubdetailData}, {u"TfrxGroupHeader", BandKind::GroupHeader},
        {u"TfrxGroupFooter", BandKind::GroupFooter}, {u"TfrxChild", BandKind::Child},
        {u"TfrxOverlay", BandKind::Overlay},
    };
    for (const auto &k : kinds)
        if (tag == QStringView(k.first))
            return k.second;
    return BandKind::None;
}

// Only the three data levels count; header, footer, group, child and overlay bands do not.
bool isDataBand(BandKind k)
{
    return k == BandKind::MasterData || k == BandKind::DetailData || k == BandKind::SubdetailData;
}
