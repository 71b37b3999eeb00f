#include "report_compile.h"

#include <QFontDatabase>
#include <zint.h>

namespace report {

QColor colorFromTemplate(const QString &value, const QColor &fallback)
{
    const QString v = value.trimmed();
    if (v.isEmpty())
        return fallback;
    static const std::pair<const char16_t *, QRgb> names[] = {
        {u"clBlack", 0x000000}, {u"clWhite", 0xFFFFFF}, {u"clRed", 0xFF0000}, {u"clGreen", 0x008000},
        {u"clBlue", 0x0000FF}, {u"clGray", 0x808080}, {u"clSilver", 0xC0C0C0}, {u"clNavy", 0x000080},
        {u"clMaroon", 0x800000}, {u"clYellow", 0xFFFF00}};
    if (v == u"clNone")
        return QColor();
    for (const auto &[n, rgb] : names)
        if (v == QStringView(n))
            return QColor::fromRgb(rgb);
    bool ok = false;
    const qlonglong c = v.startsWith(u'$') ? v.mid(1).toLongLong(&ok, 16) : v.toLongLong(&ok);
    if (!ok)
        return fallback;
    if (c == 536870911 || c == 0x1FFFFFFF)
        return QColor();
    if (c < 0) {
        switch (c) {
        case -16777211: // window
        case -16777202: // highlight text
            return Qt::white;
        case -16777201: // button face
            return QColor(0xF0, 0xF0, 0xF0);
        case -16777200: // button shadow
            return QColor(0xA0, 0xA0, 0xA0);
        default:
            return Qt::black;
        }
    }
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

namespace {

QString installedFamily(const QString &wanted)
{
    static QHash<QString, QString> cache;
    static const QStringList families = QFontDatabase::families();
    const auto it = cache.constFind(wanted);
    if (it != cache.constEnd())
        return *it;
    QString out;
    if (families.contains(wanted, Qt::CaseInsensitive))
        out = wanted;
    else if (wanted.contains(u"Mono", Qt::CaseInsensitive) || wanted.contains(u"Courier", Qt::CaseInsensitive))
        out = QStringLiteral("DejaVu Sans Mono");
    else
        // Windows fonts ("宋体", "Arial", "MS Sans Serif") map to one face that
        // has the Chinese glyphs, so every machine lays out alike.
        out = QStringLiteral("WenQuanYi Micro Hei");
    cache.insert(wanted, out);
    return out;
}

int hAlignOf(QStringView v)
{
    if (v == u"haRight") return 1;
    if (v == u"haCenter") return 2;
    if (v == u"haBlock") return 3;
    return 0;
}

int vAlignOf(QStringView v)
{
    if (v == u"vaCenter") return 1;
    if (v == u"vaBottom") return 2;
    return 0;
}

int frameTypOf(const QString &v)
{
    bool ok = false;
    const int n = v.toInt(&ok);
    if (ok)
        return n & 15;
    int bits = 0;
    if (v.contains(u"ftLeft")) bits |= 1;
    if (v.contains(u"ftRight")) bits |= 2;
    if (v.contains(u"ftTop")) bits |= 4;
    if (v.contains(u"ftBottom")) bits |= 8;
    return bits;
}

Qt::PenStyle penStyleOf(QStringView v)
{
    if (v == u"fsDash") return Qt::DashLine;
    if (v == u"fsDot") return Qt::DotLine;
    if (v == u"fsDashDot") return Qt::DashDotLine;
    if (v == u"fsDashDotDot") return Qt::DashDotDotLine;
    return Qt::SolidLine;
}

int symbologyOf(QStringView v)
{
    static const std::pair<const char16_t *, int> types[] = {
        {u"bcCode128", BARCODE_CODE128}, {u"bcCode128A", BARCODE_CODE128}, {u"bcCode128B", BARCODE_CODE128B},
        {u"bcCode128C", BARCODE_CODE128}, {u"bcCode39", BARCODE_CODE39}, {u"bcCode39Extended", BARCODE_EXCODE39},
        {u"bcCodeEAN13", BARCODE_EANX}, {u"bcCodeEAN8", BARCODE_EANX}, {u"bcCodeUPC_A", BARCODE_UPCA},
        {u"bcCodeUPC_E0", BARCODE_UPCE}, {u"bcCode93", BARCODE_CODE93}, {u"bcCodeCodabar", BARCODE_CODABAR},
        {u"bcCode_2_5_interleaved", BARCODE_C25INTER}, {u"bcCodeEAN128", BARCODE_GS1_128},
        {u"bcCodeMSI", BARCODE_MSI_PLESSEY}, {u"bcCodePostNet", BARCODE_POSTNET}};
    for (const auto &[n, s] : types)
        if (v == QStringView(n))
            return s;
    return BARCODE_CODE128;
}

QString memoText(const ReportNode &n)
{
    if (n.has(u"Text"))
        return n.attr(u"Text");
    if (n.has(u"Memo.UTF8W"))
        return n.attr(u"Memo.UTF8W");
    if (n.has(u"Memo.UTF8"))
        return n.attr(u"Memo.UTF8");
    return n.attr(u"Memo.Text");
}

QString stripRtf(const QString &rtf)
{
    // Enough of RTF to show its words: control words and groups dropped.
    QString out;
    int skipDepth = -1, depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const QChar c = rtf[i];
        if (c == u'{') {
            ++depth;
            if (i + 2 < rtf.size() && rtf[i + 1] == u'\\' && rtf[i + 2] == u'*' && skipDepth < 0)
                skipDepth = depth;
            continue;
        }
        if (c == u'}') {
            if (depth == skipDepth)
                skipDepth = -1;
            --depth;
            continue;
        }
        if (c == u'\\') {
            qsizetype j = i + 1;
            while (j < rtf.size() && rtf[j].isLetter())
                ++j;
            const QString word = rtf.mid(i + 1, j - i - 1);
            while (j < rtf.size() && (rtf[j].isDigit() || rtf[j] == u'-'))
                ++j;
            if (j < rtf.size() && rtf[j] == u' ')
                ++j;
            if ((word == u"par" || word == u"line") && skipDepth < 0)
                out += u'\n';
            if (word == u"fonttbl" || word == u"colortbl" || word == u"stylesheet" || word == u"info")
                skipDepth = depth;
            i = j - 1;
            continue;
        }
        if (skipDepth < 0 && c != u'\r' && c != u'\n')
            out += c;
    }
    return out.trimmed();
}

} // namespace

QFont fontFromNode(const ReportNode &n, const QString &prefix)
{
    QFont f(installedFamily(n.attr(prefix + QStringLiteral("Name"), QStringLiteral("Arial"))));
    const int h = n.integer(prefix + QStringLiteral("Height"), -13);
    // Negative: the character height in pixels; positive: the cell height.
    f.setPixelSize(std::max(1, h < 0 ? -h : int(h * 0.82 + 0.5)));
    const int style = n.integer(prefix + QStringLiteral("Style"), 0);
    f.setBold(style & 1);
    f.setItalic(style & 2);
    f.setUnderline(style & 4);
    f.setStrikeOut(style & 8);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QImage imageFromPropData(const QString &hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    static const QByteArray sigs[] = {QByteArray("\xFF\xD8\xFF", 3), QByteArray("\x89PNG", 4),
                                      QByteArray("GIF8", 4), QByteArray("BM", 2)};
    for (const QByteArray &s : sigs) {
        qsizetype at = bytes.indexOf(s);
        while (at >= 0) {
            QImage img;
            if (img.loadFromData(bytes.mid(at)))
                return img;
            at = bytes.indexOf(s, at + 1);
        }
    }
    return QImage();
}

bool isReportObjectTag(QStringView tag)
{
    return tag.startsWith(u"Tfrx") && tag.endsWith(u"View");
}

CompiledObject compileObject(const ReportNode &n, std::vector<QImage> &images)
{
    CompiledObject o;
    o.tag = n.tag;
    o.name = n.name();
    o.rect = QRectF(n.num(u"Left"), n.num(u"Top"), n.num(u"Width"), n.num(u"Height"));
    o.visible = n.flag(u"Visible", true);
    o.font = fontFromNode(n);
    o.textColor = colorFromTemplate(n.attr(u"Font.Color"), Qt::black);
    if (!o.textColor.isValid())
        o.textColor = Qt::black;
    o.frameTyp = frameTypOf(n.attr(u"Frame.Typ"));
    o.frameWidth = n.num(u"Frame.Width", 1);
    o.frameColor = colorFromTemplate(n.attr(u"Frame.Color"), Qt::black);
    o.frameStyle = penStyleOf(n.attr(u"Frame.Style"));
    o.fill = colorFromTemplate(n.has(u"Fill.BackColor") ? n.attr(u"Fill.BackColor") : n.attr(u"Color"), QColor());
    o.dataSet = n.has(u"DataSetName") ? n.attr(u"DataSetName") : n.attr(u"DataSet");
    o.dataField = n.attr(u"DataField");

    const QString &t = n.tag;
    if (t == u"TfrxMemoView" || t == u"TfrxSysMemoView" || t == u"TfrxDMPMemoView" || t == u"TfrxRichView") {
        o.kind = t == u"TfrxRichView" ? CompiledObject::Rich : CompiledObject::Memo;
        QString text = memoText(n);
        if (o.kind == CompiledObject::Rich) {
            const QString rtf = QString::fromLatin1(QByteArray::fromHex(n.attr(u"RichEdit.PropData").toLatin1()));
            const qsizetype at = rtf.indexOf(u"{\\rtf");
            text = at >= 0 ? stripRtf(rtf.mid(at)) : text;
        }
        o.parts = splitMemoText(text);
        o.displayKind = displayKindOf(n.attr(u"DisplayFormat.Kind"));
        o.displayFormat = n.attr(u"DisplayFormat.FormatStr");
        o.hideZeros = n.flag(u"HideZeros");
        o.hAlign = hAlignOf(n.attr(u"HAlign"));
        o.vAlign = vAlignOf(n.attr(u"VAlign"));
        o.wordWrap = n.flag(u"WordWrap", true);
        o.gapX = n.num(u"GapX", 2);
        o.gapY = n.num(u"GapY", 1);
        const QString sm = n.attr(u"StretchMode");
        o.stretchMode = sm == u"smActualHeight" ? 1 : sm == u"smMaxHeight" ? 2 : 0;
        o.rotation = ((n.integer(u"Rotation") % 360) + 360) % 360;
        for (const auto &p : o.parts)
            if (p.isExpr && (p.expr.usesName(u"totalpages") || p.expr.usesName(u"totalpages#")))
                o.usesTotalPages = true;
    } else if (t == u"TfrxPictureView") {
        o.kind = CompiledObject::Picture;
        o.stretched = n.flag(u"Stretched", true);
        o.center = n.flag(u"Center");
        o.keepAspect = n.flag(u"KeepAspectRatio", true);
        if (n.has(u"Picture.PropData")) {
            QImage img = imageFromPropData(n.attr(u"Picture.PropData"));
            if (!img.isNull()) {
                o.staticImage = int(images.size());
                images.push_back(std::move(img));
            }
        }
    } else if (t == u"TfrxLineView") {
        o.kind = CompiledObject::Line;
        o.diagonal = n.flag(u"Diagonal");
        o.frameColor = colorFromTemplate(n.attr(u"Frame.Color", n.attr(u"Color")), Qt::black);
    } else if (t == u"TfrxShapeView") {
        o.kind = CompiledObject::Shape;
        static const char16_t *shapes[] = {u"skRectangle", u"skRoundRectangle", u"skEllipse", u"skTriangle",
                                           u"skDiamond", u"skDiagonal1", u"skDiagonal2"};
        const QString s = n.attr(u"Shape", QStringLiteral("skRectangle"));
        for (int i = 0; i < 7; ++i)
            if (s == QStringView(shapes[i]))
                o.shape = i;
    } else if (t == u"TfrxBarCodeView" || t == u"TfrxBarcode2DView") {
        const QString type = n.attr(u"BarType");
        o.kind = (t == u"TfrxBarcode2DView" || type.contains(u"QR", Qt::CaseInsensitive)) ? CompiledObject::QrCode
                                                                                          : CompiledObject::BarCode;
        o.symbology = symbologyOf(type);
        o.showText = n.flag(u"ShowText", true);
        const QString expr = n.attr(u"Expression");
        if (!expr.isEmpty()) {
            o.codeExpr = Expression::parse(expr);
        } else {
            o.parts = splitMemoText(n.attr(u"Text"));
        }
    } else if (t == u"TfrxCheckBoxView") {
        o.kind = CompiledObject::CheckBox;
        o.crossStyle = n.attr(u"CheckStyle", QStringLiteral("csCross")) == u"csCross";
        const QString expr = n.attr(u"Expression");
        if (!expr.isEmpty())
            o.checkExpr = Expression::parse(expr);
        o.frameColor = colorFromTemplate(n.attr(u"CheckColor"), Qt::black);
    } else {
        o.kind = CompiledObject::Unsupported;
    }
    return o;
}

} // namespace report
