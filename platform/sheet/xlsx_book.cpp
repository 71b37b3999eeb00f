// .xlsx: the zip is read entry by entry and every XML part is parsed as a
// stream, so a sheet never sits in memory as XML.
#include "platform/sheet/sheet_text.h"
#include "platform/sheet/spreadsheet_book.h"
#include "platform/sheet/xml_pull.h"

#include <QBuffer>
#include <QHash>
#include <QXmlStreamReader>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace {

// "_x000D_" and friends: the XML escapes of control characters in cell texts.
QString decodeEscapes(const QString &text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('_') && i + 6 < text.size() && text.at(i + 1) == QLatin1Char('x')
            && text.at(i + 6) == QLatin1Char('_')) {
            bool ok = false;
            const uint code = QStringView(text).mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out += QChar(char16_t(code));
                i += 6;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}

// "../a/./b" against a base folder, as zip entry names are written.
QString resolvePart(const QString &baseDir, const QString &target)
{
    QString path = target.startsWith(QLatin1Char('/')) ? target.mid(1) : baseDir + target;
    QStringList out;
    for (const QString &seg : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (seg == QLatin1String("."))
            continue;
        if (seg == QLatin1String("..")) {
            if (!out.isEmpty())
                out.removeLast();
            continue;
        }
        out << seg;
    }
    return out.join(QLatin1Char('/'));
}

bool parseUInt(QStringView text, quint32 &value, quint32 max)
{
    bool ok = false;
    const qulonglong v = text.toULongLong(&ok);
    if (!ok || v > max)
        return false;
    value = quint32(v);
    return true;
}

// Column letters and row digits of "AB12" (0-based); false for anything
// else. Read on the raw bytes: no text is made per cell.
bool parseCellRef(QByteArrayView ref, quint32 &row, quint32 &column)
{
    qsizetype i = 0;
    quint32 col = 0;
    while (i < ref.size() && ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z'))) {
        col = col * 26 + quint32((ref[i] & ~0x20) - 'A' + 1);
        if (col > SheetData::MaxColumns)
            return false;
        ++i;
    }
    if (col == 0 || i == ref.size())
        return false;
    quint64 r = 0;
    for (; i < ref.size(); ++i) {
        if (ref[i] < '0' || ref[i] > '9')
            return false;
        r = r * 10 + quint64(ref[i] - '0');
        if (r > SheetData::MaxRows)
            return false;
    }
    if (r == 0)
        return false;
    row = quint32(r - 1);
    column = col - 1;
    return true;
}

bool parseUInt(QByteArrayView text, quint32 &value, quint32 max)
{
    // blanks around the digits are allowed, as in the text form
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
        text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.chop(1);
    if (text.isEmpty() || text.size() > 10)
        return false;
    quint64 v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + quint64(c - '0');
    }
    if (v > max)
        return false;
    value = quint32(v);
    return true;
}

// UTF-8 into a reused text; plain ASCII (numbers, codes) without allocating.
void utf8Into(QByteArrayView bytes, QString &out)
{
    for (char c : bytes) {
        if (uchar(c) >= 0x80) {
            out = QString::fromUtf8(bytes);
            return;
        }
    }
    out.resize(bytes.size());
    QChar *d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        d[i] = QLatin1Char(bytes[i]);
}

struct SheetEntry {
    QString name;
    QString part;
};

class XlsxBook : public SpreadsheetBook {
public:
    explicit XlsxBook(const QString &path) : m_zip(path) {}
    explicit XlsxBook(const QByteArray &data) : m_data(data), m_buffer(&m_data), m_zip(&m_buffer) {}

    QString open() override;
    QStringList sheetNames() const override
    {
        QStringList names;
        for (const SheetEntry &s : m_sheets)
            names << s.name;
        return names;
    }
    QString readSheet(int index, SheetData &out) override;

private:
    // Opens one entry; null when it is absent.
    std::unique_ptr<QuaZipFile> openEntry(const QString &name, QString *error);
    QString readRels(const QString &relsPath, QHash<QString, QPair<QString, QString>> &rels);
    QString readWorkbook();
    QString readStyles();
    QString readSharedStrings();
    QString xmlError(const QXmlStreamReader &xml, const QString &part) const
    {
        return SheetErrors::Damaged + QStringLiteral("（%1：%2）").arg(part, xml.errorString());
    }

    QByteArray m_data;
    QBuffer m_buffer;
    QuaZip m_zip;
    QString m_workbookPart;
    QString m_stylesPart;
    QString m_stringsPart;
    QList<SheetEntry> m_sheets;
    bool m_date1904 = false;
    bool m_sharedLoaded = false;
    std::vector<char16_t> m_sharedText;
    std::vector<quint32> m_sharedStart; // string i: [start[i], start[i+1])
    std::vector<SheetFormatKind> m_xfKinds;
    QHash<quint32, QString> m_xfElapsed; // format code of each elapsed-time style
};

std::unique_ptr<QuaZipFile> XlsxBook::openEntry(const QString &name, QString *error)
{
    if (!m_zip.setCurrentFile(name, QuaZip::csInsensitive))
        return nullptr;
    QuaZipFileInfo64 info;
    if (m_zip.getCurrentFileInfo(&info) && (info.flags & 1)) {
        // an entry encrypted with the zip password
        if (error)
            *error = SheetErrors::Password;
        return nullptr;
    }
    auto file = std::make_unique<QuaZipFile>(&m_zip);
    if (!file->open(QIODevice::ReadOnly)) {
        if (error)
            *error = SheetErrors::Damaged + QStringLiteral("（%1）").arg(name);
        return nullptr;
    }
    return file;
}

QString XlsxBook::readRels(const QString &relsPath, QHash<QString, QPair<QString, QString>> &rels)
{
    QString error;
    auto file = openEntry(relsPath, &error);
    if (!file)
        return error;
    const QString baseDir = relsPath.section(QLatin1Char('/'), 0, -3);
    const QString dir = baseDir.isEmpty() ? QString() : baseDir + QLatin1Char('/');
    QXmlStreamReader xml(file.get());
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"Relationship") {
            const QXmlStreamAttributes a = xml.attributes();
            QString target = a.value(QLatin1String("Target")).toString();
            if (a.value(QLatin1String("TargetMode")) == u"External")
                continue;
            rels.insert(a.value(QLatin1String("Id")).toString(),
                        {a.value(QLatin1String("Type")).toString(), resolvePart(dir, target)});
        }
    }
    if (xml.hasError())
        return xmlError(xml, relsPath);
    return {};
}

QString XlsxBook::open()
{
    if (!m_zip.open(QuaZip::mdUnzip))
        return SheetErrors::NotWorkbook;
    QHash<QString, QPair<QString, QString>> rootRels;
    if (readRels(QStringLiteral("_rels/.rels"), rootRels).isEmpty()) {
        for (const auto &r : std::as_const(rootRels))
            if (r.first.endsWith(QLatin1String("/officeDocument")))
                m_workbookPart = r.second;
    }
    if (m_workbookPart.isEmpty())
        m_workbookPart = QStringLiteral("xl/workbook.xml");
    return readWorkbook();
}

QString XlsxBook::readWorkbook()
{
    const QString dir = m_workbookPart.section(QLatin1Char('/'), 0, -2);
    const QString relsPath = (dir.isEmpty() ? QString() : dir + QLatin1Char('/')) + QStringLiteral("_rels/")
                             + m_workbookPart.section(QLatin1Char('/'), -1) + QStringLiteral(".rels");
    QHash<QString, QPair<QString, QString>> rels;
    QString error = readRels(relsPath, rels);
    if (!error.isEmpty())
        return error == SheetErrors::Password ? error : SheetErrors::NotWorkbook;
    for (const auto &r : std::as_const(rels)) {
        if (r.first.endsWith(QLatin1String("/styles")))
            m_stylesPart = r.second;
        else if (r.first.endsWith(QLatin1String("/sharedStrings")))
            m_stringsPart = r.second;
    }
    auto file = openEntry(m_workbookPart, &error);
    if (!file)
        return error.isEmpty() ? SheetErrors::NotWorkbook : error;
    QXmlStreamReader xml(file.get());
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"workbookPr") {
            const auto v = xml.attributes().value(QLatin1String("date1904"));
            m_date1904 = v == u"1" || v == u"true";
        } else if (xml.name() == u"sheet") {
            const QXmlStreamAttributes a = xml.attributes();
            QString id;
            for (const QXmlStreamAttribute &attr : a)
                if (attr.name() == u"id")
                    id = attr.value().toString();
            const auto rel = rels.value(id);
            if (!rel.first.endsWith(QLatin1String("/worksheet")))
                continue;
            m_sheets.append({a.value(QLatin1String("name")).toString(), rel.second});
        }
    }
    if (xml.hasError())
        return xmlError(xml, m_workbookPart);
    return readStyles();
}

QString XlsxBook::readStyles()
{
    if (m_stylesPart.isEmpty())
        return {};
    QString error;
    auto file = openEntry(m_stylesPart, &error);
    if (!file)
        return error;
    QHash<quint32, SheetFormatKind> custom;
    QHash<quint32, QString> customCode;
    QXmlStreamReader xml(file.get());
    bool inCellXfs = false;
    while (!xml.atEnd() && !xml.hasError()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs")
            inCellXfs = false;
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"numFmt") {
            const QXmlStreamAttributes a = xml.attributes();
            quint32 id = 0;
            if (parseUInt(a.value(QLatin1String("numFmtId")), id, 100000)) {
                const QString code = a.value(QLatin1String("formatCode")).toString();
                custom.insert(id, SheetFormatCodeKind(code));
                customCode.insert(id, code);
            }
        } else if (xml.name() == u"cellXfs") {
            inCellXfs = true;
        } else if (inCellXfs && xml.name() == u"xf") {
            quint32 id = 0;
            SheetFormatKind kind = SheetFormatKind::Number;
            if (parseUInt(xml.attributes().value(QLatin1String("numFmtId")), id, 100000))
                kind = custom.contains(id) ? custom.value(id) : SheetBuiltinFormatKind(int(id));
            if (m_xfKinds.size() < 100000) {
                if (kind == SheetFormatKind::Elapsed)
                    m_xfElapsed.insert(quint32(m_xfKinds.size()),
                                       custom.contains(id) ? customCode.value(id) : SheetBuiltinElapsedCode(int(id)));
                m_xfKinds.push_back(kind);
            }
            xml.skipCurrentElement();
        }
    }
    if (xml.hasError())
        return xmlError(xml, m_stylesPart);
    return {};
}

QString XlsxBook::readSharedStrings()
{
    m_sharedLoaded = true;
    if (m_stringsPart.isEmpty())
        return {};
    QString error;
    auto file = openEntry(m_stringsPart, &error);
    if (!file)
        return error;
    XmlPull xml(file.get());
    int phonetic = 0;
    bool inItem = false;
    bool inText = false;
    QString item;
    for (;;) {
        const XmlPull::Token token = xml.next();
        if (token == XmlPull::EndDocument)
            break;
        if (token == XmlPull::Invalid)
            return SheetErrors::Damaged + QStringLiteral("（%1：%2）").arg(m_stringsPart, xml.errorString());
        if (token == XmlPull::Characters) {
            if (inText && phonetic == 0)
                item += QString::fromUtf8(xml.text());
        } else if (token == XmlPull::StartElement) {
            const QByteArrayView name = xml.name();
            if (name == "si") {
                inItem = true;
                item.clear();
            } else if (name == "rPh") {
                ++phonetic;
            } else if (name == "t" && inItem) {
                inText = true;
            }
        } else if (token == XmlPull::EndElement) {
            const QByteArrayView name = xml.name();
            if (name == "rPh") {
                --phonetic;
            } else if (name == "t") {
                inText = false;
            } else if (name == "si" && inItem) {
                inItem = false;
                if (m_sharedStart.size() >= size_t(SheetData::MaxRows) * 16)
                    return SheetErrors::TooLarge;
                const QString t = decodeEscapes(item);
                if (quint64(m_sharedText.size()) + quint64(t.size()) > SheetData::MaxTextChars)
                    return SheetErrors::TooLarge;
                m_sharedStart.push_back(quint32(m_sharedText.size()));
                m_sharedText.insert(m_sharedText.end(), t.utf16(), t.utf16() + t.size());
            }
        }
    }
    return {};
}

QString XlsxBook::readSheet(int index, SheetData &out)
{
    out.clear();
    if (index < 0 || index >= m_sheets.size())
        return SheetErrors::NoSheet;
    if (!m_sharedLoaded) {
        const QString error = readSharedStrings();
        if (!error.isEmpty())
            return error;
    }
    const QString part = m_sheets.at(index).part;
    QString error;
    auto file = openEntry(part, &error);
    if (!file)
        return error.isEmpty() ? SheetErrors::Damaged + QStringLiteral("（%1）").arg(part) : error;

    // One flat pass over the tokens of the part.
    XmlPull xml(file.get());
    quint32 row = 0;
    quint32 nextRow = 0;
    quint32 nextColumn = 0;
    bool inSheetData = false;
    bool inCell = false;
    enum class Text { None, Value, Inline } textTarget = Text::None;
    int phonetic = 0;
    int skipDepth = 0;           // inside <f>
    bool hasValue = false;
    quint32 cellRow = 0;
    quint32 column = 0;
    quint32 style = 0;
    enum class Type { Number, Shared, Inline, Str, Bool, IsoDate } type = Type::Number;
    QByteArray value;
    QByteArray inlineText;
    QByteArray attr;
    QString text;
    for (;;) {
        const XmlPull::Token token = xml.next();
        if (token == XmlPull::EndDocument)
            break;
        if (token == XmlPull::Invalid)
            return SheetErrors::Damaged + QStringLiteral("（%1：%2）").arg(part, xml.errorString());
        if (token == XmlPull::Characters) {
            if (skipDepth > 0)
                continue;
            if (textTarget == Text::Value)
                value.append(xml.text());
            else if (textTarget == Text::Inline && phonetic == 0)
                inlineText.append(xml.text());
            continue;
        }
        const QByteArrayView name = xml.name();
        if (token == XmlPull::StartElement) {
            if (skipDepth > 0) {
                ++skipDepth;
                continue;
            }
            if (inCell) {
                if (name == "v") {
                    textTarget = Text::Value;
                    hasValue = true;
                } else if (name == "t") {
                    textTarget = Text::Inline;
                    hasValue = true;
                } else if (name == "rPh") {
                    ++phonetic;
                } else if (name == "f") {
                    skipDepth = 1;
                }
                continue;
            }
            if (name == "c" && inSheetData) {
                inCell = true;
                hasValue = false;
                phonetic = 0;
                value.clear();
                inlineText.clear();
                cellRow = row;
                column = nextColumn;
                style = 0;
                type = Type::Number;
                if (xml.attribute("r", attr) && !parseCellRef(QByteArrayView(attr), cellRow, column))
                    return SheetErrors::Damaged + QStringLiteral("（单元格 %1）").arg(QString::fromUtf8(attr));
                if (xml.attribute("s", attr))
                    parseUInt(QByteArrayView(attr), style, 100000);
                if (xml.attribute("t", attr)) {
                    type = attr == "s" ? Type::Shared
                         : attr == "inlineStr" ? Type::Inline
                         : (attr == "str" || attr == "e") ? Type::Str
                         : attr == "b" ? Type::Bool
                         : attr == "d" ? Type::IsoDate : Type::Number;
                }
                nextColumn = column + 1;
            } else if (name == "row" && inSheetData) {
                quint32 n = 0;
                if (xml.attribute("r", attr) && parseUInt(QByteArrayView(attr), n, SheetData::MaxRows) && n >= 1)
                    row = n - 1;
                else
                    row = nextRow;
                nextRow = row + 1;
                nextColumn = 0;
            } else if (name == "sheetData") {
                inSheetData = true;
            }
            continue;
        }
        // EndElement
        if (skipDepth > 0) {
            --skipDepth;
            continue;
        }
        if (!inCell) {
            if (name == "sheetData")
                inSheetData = false;
            continue;
        }
        if (name == "v" || name == "t") {
            textTarget = Text::None;
            continue;
        }
        if (name == "rPh") {
            --phonetic;
            continue;
        }
        if (name != "c")
            continue;
        inCell = false;
        textTarget = Text::None;
        if (!hasValue)
            continue;
        bool ok = true;
        switch (type) {
        case Type::Shared: {
            quint32 i = 0;
            if (parseUInt(QByteArrayView(value), i, 0xFFFFFFFE) && size_t(i) < m_sharedStart.size()) {
                const quint32 begin = m_sharedStart[i];
                const quint32 end = size_t(i) + 1 < m_sharedStart.size() ? m_sharedStart[i + 1]
                                                                         : quint32(m_sharedText.size());
                ok = out.addCell(cellRow, column, QStringView(m_sharedText.data() + begin, end - begin));
            }
            break;
        }
        case Type::Inline:
            ok = out.addCell(cellRow, column, decodeEscapes(QString::fromUtf8(inlineText)));
            break;
        case Type::Str:
            ok = out.addCell(cellRow, column, decodeEscapes(QString::fromUtf8(value)));
            break;
        case Type::Bool:
            ok = out.addCell(cellRow, column,
                             value.trimmed() == "1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
            break;
        case Type::IsoDate:
            // an ISO date written as text
            text = QString::fromUtf8(value.trimmed());
            text.replace(QLatin1Char('T'), QLatin1Char(' '));
            if (text.endsWith(QLatin1String(" 00:00:00")))
                text.chop(9);
            ok = out.addCell(cellRow, column, text);
            break;
        case Type::Number: {
            const SheetFormatKind kind = style < m_xfKinds.size() ? m_xfKinds[style] : SheetFormatKind::Number;
            utf8Into(value, text);
            if (kind == SheetFormatKind::Number && !value.contains('E') && !value.contains('e')) {
                ok = out.addCell(cellRow, column, text);
                break;
            }
            bool isNumber = false;
            const double number = text.toDouble(&isNumber);
            if (!isNumber)
                ;
            else
                text = SheetValueText(number, kind, kind == SheetFormatKind::Elapsed ? m_xfElapsed.value(style) : QString(),
                                      m_date1904);
            ok = out.addCell(cellRow, column, text);
            break;
        }
        }
        if (!ok)
            return SheetErrors::TooLarge;
    }
    out.finish();
    return {};
}

} // namespace

std::unique_ptr<SpreadsheetBook> MakeXlsxBook(const QString &path)
{
    return std::make_unique<XlsxBook>(path);
}

std::unique_ptr<SpreadsheetBook> MakeXlsxBookFromData(const QByteArray &data)
{
    return std::make_unique<XlsxBook>(data);
}
