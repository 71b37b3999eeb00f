// .xlsx: the zip is read entry by entry and every XML part is parsed as a
// stream, so a sheet never sits in memory as XML.
#include "platform/sheet/sheet_text.h"
#include "platform/sheet/spreadsheet_book.h"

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

// Column letters and row digits of "AB12"; false for anything else.
bool parseCellRef(QStringView ref, quint32 &row, quint32 &column)
{
    qsizetype i = 0;
    quint32 col = 0;
    while (i < ref.size() && ref.at(i).isLetter() && ref.at(i).unicode() < 128) {
        col = col * 26 + quint32(ref.at(i).toUpper().unicode() - 'A' + 1);
        if (col > SheetData::MaxColumns)
            return false;
        ++i;
    }
    if (col == 0 || i == ref.size())
        return false;
    quint64 r = 0;
    for (; i < ref.size(); ++i) {
        const char16_t c = ref.at(i).unicode();
        if (c < '0' || c > '9')
            return false;
        r = r * 10 + (c - '0');
        if (r > SheetData::MaxRows)
            return false;
    }
    if (r == 0)
        return false;
    row = quint32(r - 1);
    column = col - 1;
    return true;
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
            if (parseUInt(a.value(QLatin1String("numFmtId")), id, 100000))
                custom.insert(id, SheetFormatCodeKind(a.value(QLatin1String("formatCode")).toString()));
        } else if (xml.name() == u"cellXfs") {
            inCellXfs = true;
        } else if (inCellXfs && xml.name() == u"xf") {
            quint32 id = 0;
            SheetFormatKind kind = SheetFormatKind::Number;
            if (parseUInt(xml.attributes().value(QLatin1String("numFmtId")), id, 100000))
                kind = custom.contains(id) ? custom.value(id) : SheetBuiltinFormatKind(int(id));
            if (m_xfKinds.size() < 100000)
                m_xfKinds.push_back(kind);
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
    QXmlStreamReader xml(file.get());
    int phonetic = 0;
    bool inItem = false;
    while (!xml.atEnd() && !xml.hasError()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const auto name = xml.name();
            if (name == u"si") {
                if (m_sharedStart.size() >= SheetData::MaxRows * 16)
                    return SheetErrors::TooLarge;
                m_sharedStart.push_back(quint32(m_sharedText.size()));
                inItem = true;
            } else if (name == u"rPh") {
                ++phonetic;
            } else if (name == u"t" && inItem && phonetic == 0) {
                const QString t = decodeEscapes(xml.readElementText());
                if (quint64(m_sharedText.size()) + quint64(t.size()) > SheetData::MaxTextChars)
                    return SheetErrors::TooLarge;
                m_sharedText.insert(m_sharedText.end(), t.utf16(), t.utf16() + t.size());
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == u"rPh")
                --phonetic;
            else if (xml.name() == u"si")
                inItem = false;
        }
    }
    if (xml.hasError())
        return xmlError(xml, m_stringsPart);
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

    QXmlStreamReader xml(file.get());
    quint32 row = 0;
    quint32 nextRow = 0;
    quint32 nextColumn = 0;
    bool inSheetData = false;
    QString value;
    QString inlineText;
    while (!xml.atEnd() && !xml.hasError()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == u"sheetData")
            break;
        if (token != QXmlStreamReader::StartElement)
            continue;
        const auto name = xml.name();
        if (name == u"sheetData") {
            inSheetData = true;
            continue;
        }
        if (!inSheetData)
            continue;
        if (name == u"row") {
            const auto r = xml.attributes().value(QLatin1String("r"));
            quint32 n = 0;
            if (!r.isEmpty() && parseUInt(r, n, SheetData::MaxRows) && n >= 1)
                row = n - 1;
            else
                row = nextRow;
            nextRow = row + 1;
            nextColumn = 0;
            continue;
        }
        if (name != u"c")
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        quint32 cellRow = row;
        quint32 column = nextColumn;
        const auto ref = a.value(QLatin1String("r"));
        if (!ref.isEmpty() && !parseCellRef(ref, cellRow, column))
            return SheetErrors::Damaged + QStringLiteral("（单元格 %1）").arg(ref.toString());
        nextColumn = column + 1;
        const QStringView type = a.value(QLatin1String("t"));
        quint32 style = 0;
        parseUInt(a.value(QLatin1String("s")), style, 100000);
        value.clear();
        inlineText.clear();
        bool hasValue = false;
        int phonetic = 0;
        // the cell's children: <v>, <f>, <is> with <t> runs
        while (!xml.atEnd() && !xml.hasError()) {
            const auto t = xml.readNext();
            if (t == QXmlStreamReader::EndElement) {
                if (xml.name() == u"c")
                    break;
                if (xml.name() == u"rPh")
                    --phonetic;
                continue;
            }
            if (t != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == u"v") {
                value = xml.readElementText();
                hasValue = true;
            } else if (xml.name() == u"rPh") {
                ++phonetic;
            } else if (xml.name() == u"t" && phonetic == 0) {
                inlineText += xml.readElementText();
                hasValue = true;
            } else if (xml.name() == u"f") {
                xml.skipCurrentElement();
            }
        }
        if (!hasValue)
            continue;
        QString text;
        if (type == u"s") {
            quint32 i = 0;
            if (parseUInt(value, i, 0xFFFFFFFE) && size_t(i) < m_sharedStart.size()) {
                const quint32 begin = m_sharedStart[i];
                const quint32 end = size_t(i) + 1 < m_sharedStart.size() ? m_sharedStart[i + 1]
                                                                         : quint32(m_sharedText.size());
                if (!out.addCell(cellRow, column, QStringView(m_sharedText.data() + begin, end - begin)))
                    return SheetErrors::TooLarge;
            }
            continue;
        } else if (type == u"inlineStr") {
            text = decodeEscapes(inlineText);
        } else if (type == u"str" || type == u"e") {
            text = decodeEscapes(value);
        } else if (type == u"b") {
            text = value.trimmed() == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        } else if (type == u"d") {
            // an ISO date written as text
            text = value.trimmed();
            text.replace(QLatin1Char('T'), QLatin1Char(' '));
            if (text.endsWith(QLatin1String(" 00:00:00")))
                text.chop(9);
        } else {
            bool ok = false;
            const double number = value.toDouble(&ok);
            const SheetFormatKind kind = style < m_xfKinds.size() ? m_xfKinds[style] : SheetFormatKind::Number;
            if (!ok)
                text = value;
            else if (kind == SheetFormatKind::Date)
                text = SheetDateText(number, SheetDateKind::Date, m_date1904);
            else if (kind == SheetFormatKind::Time)
                text = SheetDateText(number, SheetDateKind::Time, m_date1904);
            else if (kind == SheetFormatKind::DateTime)
                text = SheetDateText(number, SheetDateKind::DateTime, m_date1904);
            else if (value.contains(QLatin1Char('E')) || value.contains(QLatin1Char('e')))
                text = SheetNumberText(number);
            else
                text = value;
        }
        if (!out.addCell(cellRow, column, text))
            return SheetErrors::TooLarge;
    }
    if (xml.hasError())
        return xmlError(xml, part);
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
