#include "report_template.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

bool ReportNode::has(QStringView n) const
{
    for (const auto &a : attrs)
        if (a.first == n)
            return true;
    return false;
}

QString ReportNode::attr(QStringView n, const QString &def) const
{
    for (const auto &a : attrs)
        if (a.first == n)
            return a.second;
    return def;
}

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

int ReportNode::integer(QStringView n, int def) const
{
    for (const auto &a : attrs)
        if (a.first == n) {
            bool ok = false;
            const qlonglong v = a.second.toLongLong(&ok);
            return ok ? int(v) : def;
        }
    return def;
}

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

void ReportNode::setAttr(const QString &n, const QString &value)
{
    for (auto &a : attrs)
        if (a.first == n) {
            a.second = value;
            return;
        }
    attrs.append({n, value});
}

bool ReportNode::removeAttr(QStringView n)
{
    for (qsizetype i = 0; i < attrs.size(); ++i)
        if (attrs[i].first == n) {
            attrs.removeAt(i);
            return true;
        }
    return false;
}

ReportNode *ReportNode::findByName(QStringView objectName)
{
    if (attr(u"Name") == objectName)
        return this;
    for (auto &c : children)
        if (ReportNode *r = c.findByName(objectName))
            return r;
    return nullptr;
}

const ReportNode *ReportNode::findByName(QStringView objectName) const
{
    return const_cast<ReportNode *>(this)->findByName(objectName);
}

namespace {

bool readTree(const QByteArray &data, ReportNode &root, QString *error)
{
    QXmlStreamReader xr(data);
    std::vector<ReportNode *> stack;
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
            stack.back()->text += xr.text();
        }
    }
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
                entity = j > s && j < in.size() && in[j] == ';';
            } else {
                const qsizetype s = j;
                while (j < in.size() && isalpha(uchar(in[j])) && j - s < 8)
                    ++j;
                if (j < in.size() && in[j] == ';') {
                    const QByteArray name = in.mid(s, j - s);
                    entity = name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos";
                }
            }
            if (!entity) {
                out += "&amp;";
                continue;
            }
        }
        out += char(c);
    }
    return out;
}

void writeNode(QXmlStreamWriter &w, const ReportNode &n)
{
    w.writeStartElement(n.tag);
    for (const auto &a : n.attrs)
        w.writeAttribute(a.first, a.second);
    if (!n.text.isEmpty()) {
        // A reader turns a bare CR into a line feed: write it as a reference.
        const QStringList lines = n.text.split(u'\r');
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

void collectPages(const ReportNode &root, std::vector<const ReportNode *> &out)
{
    for (const auto &c : root.children)
        if (c.tag == u"TfrxReportPage")
            out.push_back(&c);
}

} // namespace

bool ReportTemplate::loadFromData(const QByteArray &data, QString *error)
{
    m_mended = false;
    QString firstError;
    if (readTree(data, m_root, &firstError))
        return true;
    const QByteArray mended = mendText(data);
    if (mended != data && readTree(mended, m_root, nullptr)) {
        m_mended = true;
        return true;
    }
    m_root = ReportNode();
    if (error)
        *error = firstError;
    return false;
}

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

QByteArray ReportTemplate::saveToData() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument(QStringLiteral("1.0"));
    if (!m_root.tag.isEmpty())
        writeNode(w, m_root);
    w.writeEndDocument();
    return out;
}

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

std::vector<const ReportNode *> ReportTemplate::pages() const
{
    std::vector<const ReportNode *> out;
    collectPages(m_root, out);
    return out;
}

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
    s.remove(u' ');
    return !s.isEmpty() && s != u"beginend." && s != u"begin\nend.";
}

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

bool isDataBand(BandKind k)
{
    return k == BandKind::MasterData || k == BandKind::DetailData || k == BandKind::SubdetailData;
}
