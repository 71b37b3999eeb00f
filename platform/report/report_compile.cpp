/*
 * Turns the nodes of a report template into CompiledObject values whose attributes are already
 * converted to numbers, colours, fonts and parsed expressions. compileObject reads the attributes
 * common to all objects, then branches on the tag for the rest. compileTable works out where the
 * cells lie and sends each through compileObject as if it stood alone on the page. Decoded
 * pictures go into a vector owned by the caller, and objects refer to them by index. The state
 * kept between calls is the font family cache, which a mutex guards.
 */
#include "report_compile.h"

#include "report_rtf.h"

#include <QFontDatabase>
#include <QMutex>
#include <zint.h>

namespace report {

// Accepts a colour name, a decimal number or hex after '$'. An invalid QColor means "no colour"
// and differs from the fallback, which stands in for empty or unreadable text. Callers that need a
// real colour must test isValid().
QColor colorFromTemplate(const QString &value, const QColor &fallback)
{
    const QString v = value.trimmed();
    if (v.isEmpty())
        return fallback;
    // These values are in RGB order, unlike the numbers parsed below. Names match only in this
    // exact case.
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
    // Negative numbers name system colours, which have no RGB value of their own; those not listed
    // become black.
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
    // Red is in the lowest byte: 255 gives pure red, and $FF0000 gives pure blue.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

namespace {

// Maps a requested family to one that can be used and remembers the answer for each name. The list
// of installed families is read once, so fonts added while the program runs are not noticed.
QString installedFamily(const QString &wanted)
{
    // Layout may run on a worker while the preview paints: guard the cache.
    static QMutex mutex;
    const QMutexLocker lock(&mutex);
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

// haLeft, an empty value and an unknown one all give 0.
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

// The sides come either as a number or as a set of names, and both end as the bits 1 left, 2
// right, 4 top, 8 bottom. "[ftLeft, ftTop]" gives 1 + 4 = 5, and "15" gives all four sides. Empty
// text fails the number test and contains no name, so it gives 0.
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

// EAN-13 and EAN-8 share one Zint symbology, which picks the form from the number of digits. A
// type that is missing from the table becomes Code 128.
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

// The first attribute present wins, even when it is empty, because the test is has() and not the
// length of the text.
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

} // namespace

QFont fontFromNode(const ReportNode &n, const QString &prefix)
{
    QFont f(installedFamily(n.attr(prefix + QStringLiteral("Name"), QStringLiteral("Arial"))));
    // A height of -13 gives 13 pixels; a height of 20 gives int(16.4 + 0.5) = 16. The lower bound
    // of 1 matters for a height of 0, since Qt refuses a pixel size that is not positive.
    const int h = n.integer(prefix + QStringLiteral("Height"), -13);
    // Negative: the character height in pixels; positive: the cell height.
    f.setPixelSize(std::max(1, h < 0 ? -h : int(h * 0.82 + 0.5)));
    // Style is a sum of bits: 1 bold, 2 italic, 4 underline, 8 strike-out; 5 is bold and
    // underlined.
    const int style = n.integer(prefix + QStringLiteral("Style"), 0);
    f.setBold(style & 1);
    f.setItalic(style & 2);
    f.setUnderline(style & 4);
    f.setStrikeOut(style & 8);
    // Hinting fits glyphs to the pixel grid of one resolution; without it, text widths scale more
    // evenly between screen and printer.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// The data may carry other bytes in front of the picture, so the start is found by searching for
// known file signatures. A match can be chance, above all for the two bytes "BM", so each one is
// tried as a picture and the search goes on from the next byte when loading fails. A null image
// means that nothing loaded.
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

namespace {

// The attributes of a highlight's font that are present replace the base's.
QFont fontOverride(const ReportNode &n, const QString &prefix, QFont f)
{
    if (n.has(prefix + QStringLiteral("Name")))
        f.setFamily(installedFamily(n.attr(prefix + QStringLiteral("Name"))));
    if (n.has(prefix + QStringLiteral("Height"))) {
        const int h = n.integer(prefix + QStringLiteral("Height"), -13);
        f.setPixelSize(std::max(1, h < 0 ? -h : int(h * 0.82 + 0.5)));
    }
    // Style replaces all four flags together: a highlight with Style 1 over an italic base is bold
    // and no longer italic.
    if (n.has(prefix + QStringLiteral("Style"))) {
        const int style = n.integer(prefix + QStringLiteral("Style"), 0);
        f.setBold(style & 1);
        f.setItalic(style & 2);
        f.setUnderline(style & 4);
        f.setStrikeOut(style & 8);
    }
    return f;
}

// Whatever the highlight does not set is taken from o, so the object's font, text colour and fill
// must be filled in before this runs.
Highlight highlightFrom(const ReportNode &n, const QString &prefix, const CompiledObject &o)
{
    Highlight h;
    h.condition = Expression::parse(n.attr(prefix + QStringLiteral("Condition")));
    h.applyFont = n.flag(prefix + QStringLiteral("ApplyFont"), true);
    h.applyFill = n.flag(prefix + QStringLiteral("ApplyFill"), true);
    h.visible = n.flag(prefix + QStringLiteral("Visible"), true);
    h.font = fontOverride(n, prefix + QStringLiteral("Font."), o.font);
    h.textColor = colorFromTemplate(n.attr(prefix + QStringLiteral("Font.Color")), o.textColor);
    // Text needs a real colour, so "no colour" falls back to the object's own.
    if (!h.textColor.isValid())
        h.textColor = o.textColor;
    const QString fill = n.has(prefix + QStringLiteral("Fill.BackColor")) ? n.attr(prefix + QStringLiteral("Fill.BackColor"))
                                                                        : n.attr(prefix + QStringLiteral("Color"));
    // Empty text inherits the object's fill, while clNone gives an invalid colour, which means no
    // fill.
    h.fill = fill.isEmpty() ? o.fill : colorFromTemplate(fill, QColor());
    return h;
}

// One condition in attributes ("Highlight.Condition"), or several in a
// "Highlights" list or as highlight children.
void compileHighlights(const ReportNode &n, CompiledObject &o)
{
    // The attribute form is added first, then the children in file order. Entries with a blank
    // condition are dropped.
    if (!n.attr(u"Highlight.Condition").trimmed().isEmpty())
        o.highlights.push_back(highlightFrom(n, QStringLiteral("Highlight."), o));
    auto take = [&o](const ReportNode &c) {
        if (!c.attr(u"Condition").trimmed().isEmpty())
            o.highlights.push_back(highlightFrom(c, QString(), o));
    };
    for (const ReportNode &c : n.children) {
        if (c.tag == u"Highlights")
            for (const ReportNode &item : c.children)
                take(item);
        else if (c.tag == u"TfrxHighlight")
            take(c);
    }
    // The list is capped at 16; the entries that come first are kept.
    if (o.highlights.size() > 16)
        o.highlights.resize(16);
}

} // namespace

// Table cells do not match, as their tag does not end in "View"; they are compiled through
// compileTable. An unknown tag of the form Tfrx...View does match and compiles to Unsupported.
bool isReportObjectTag(QStringView tag)
{
    return (tag.startsWith(u"Tfrx") && tag.endsWith(u"View")) || tag == u"TfrxSubreport";
}

// Builds one object from its node. The common attributes are read before the branches because some
// branches replace them (frameColor) or build on them (the highlights). A picture found in the
// node is appended to images, so the result is only meaningful together with that vector.
CompiledObject compileObject(const ReportNode &n, std::vector<QImage> &images)
{
    CompiledObject o;
    o.tag = n.tag;
    o.name = n.name();
    o.rect = QRectF(n.num(u"Left"), n.num(u"Top"), n.num(u"Width"), n.num(u"Height"));
    o.visible = n.flag(u"Visible", true);
    o.font = fontFromNode(n);
    o.textColor = colorFromTemplate(n.attr(u"Font.Color"), Qt::black);
    // clNone parses to an invalid colour, which would leave the text without one, so black stands
    // in.
    if (!o.textColor.isValid())
        o.textColor = Qt::black;
    o.frameTyp = frameTypOf(n.attr(u"Frame.Typ"));
    o.frameWidth = n.num(u"Frame.Width", 1);
    o.frameColor = colorFromTemplate(n.attr(u"Frame.Color"), Qt::black);
    o.frameStyle = penStyleOf(n.attr(u"Frame.Style"));
    // Fill.BackColor takes precedence over Color; with neither, the colour is invalid and the
    // object has no fill.
    o.fill = colorFromTemplate(n.has(u"Fill.BackColor") ? n.attr(u"Fill.BackColor") : n.attr(u"Color"), QColor());
    o.dataSet = n.has(u"DataSetName") ? n.attr(u"DataSetName") : n.attr(u"DataSet");
    o.dataField = n.attr(u"DataField");

    const QString &t = n.tag;
    if (t == u"TfrxMemoView" || t == u"TfrxSysMemoView" || t == u"TfrxDMPMemoView" || t == u"TfrxRichView"
        || t == u"TfrxTableCell") {
        o.kind = t == u"TfrxRichView" ? CompiledObject::Rich : CompiledObject::Memo;
        QString text = memoText(n);
        if (o.kind == CompiledObject::Rich) {
            QByteArray rtf = QByteArray::fromHex(n.attr(u"RichEdit.PropData").toLatin1());
            // Without an RTF header in the hex data, the memo text is parsed in its place; it may
            // itself hold RTF.
            if (!rtf.contains("{\\rtf"))
                rtf = text.toUtf8();
            o.rich = parseRtf(rtf);
            // When the parser finds no runs but there is text, that text becomes a single run with
            // default formatting.
            if (o.rich.empty() && !text.isEmpty()) {
                RichRun plain;
                plain.text = text;
                o.rich.push_back(plain);
            }
            // Each run is split by itself, so the value of an expression can take the formatting
            // of its run. The joined plain text is split as well, further down, so that o.parts
            // exists for rich objects too.
            for (RichRun &r : o.rich)
                r.parts = splitMemoText(r.text);
            text = richPlainText(o.rich);
        }
        o.parts = splitMemoText(text);
        compileHighlights(n, o);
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
        // In C++ the remainder keeps the sign of the left side, so 360 is added before the second
        // one: -90 gives 270 and 450 gives 90.
        o.rotation = ((n.integer(u"Rotation") % 360) + 360) % 360;
        // The total is known only once all pages are laid out, so objects that print it are marked
        // here.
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
                // The index is taken before the push, so it is the slot that the image is about to
                // fill. Data that does not load adds nothing and leaves staticImage at its
                // default.
                o.staticImage = int(images.size());
                images.push_back(std::move(img));
            }
        }
    } else if (t == u"TfrxLineView") {
        o.kind = CompiledObject::Line;
        o.diagonal = n.flag(u"Diagonal");
        // Replaces the colour read above, because a line may carry its colour in Color when
        // Frame.Color is absent.
        o.frameColor = colorFromTemplate(n.attr(u"Frame.Color", n.attr(u"Color")), Qt::black);
    } else if (t == u"TfrxShapeView") {
        o.kind = CompiledObject::Shape;
        // The position in this array is the number stored in o.shape, so the order must not
        // change, and the loop bound must follow the array's length. An unknown name leaves the
        // default shape.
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
        // An expression takes precedence; Text is read only when there is none.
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
        // For a check box, frameColor takes CheckColor in place of the Frame.Color read above.
        o.frameColor = colorFromTemplate(n.attr(u"CheckColor"), Qt::black);
    } else if (t == u"TfrxSubreport") {
        o.kind = CompiledObject::Subreport;
        o.subPage = n.attr(u"Page");
    } else {
        o.kind = CompiledObject::Unsupported;
    }
    return o;
}

// Computes the rectangle of each printed cell relative to the table's corner. colX and rowY hold
// running sums, one entry more than there are columns or rows: widths 50 and 30 give 0, 50, 80, so
// the second cell starts at 50 and is 80 - 50 = 30 wide. The result points into n's children, so n
// must outlive it and stay unchanged.
std::vector<TableCellPlace> tableCells(const ReportNode &n, QSizeF *size)
{
    std::vector<double> colX{0};
    std::vector<const ReportNode *> rows;
    for (const ReportNode &c : n.children) {
        if (c.tag == u"TfrxTableColumn")
            colX.push_back(colX.back() + std::max(0.0, c.num(u"Width", 64)));
        else if (c.tag == u"TfrxTableRow")
            rows.push_back(&c);
    }
    std::vector<double> rowY{0};
    for (const ReportNode *r : rows)
        rowY.push_back(rowY.back() + std::max(0.0, r->num(u"Height", 18.9)));
    if (size)
        *size = QSizeF(colX.back(), rowY.back());
    const int cols = int(colX.size()) - 1;
    std::vector<TableCellPlace> out;
    // Cells under another cell's span are in the file but not printed.
    std::vector<std::vector<bool>> covered(rows.size(), std::vector<bool>(size_t(std::max(cols, 0)), false));
    for (size_t r = 0; r < rows.size(); ++r) {
        int c = 0;
        for (const ReportNode &cell : rows[r]->children) {
            if (cell.tag != u"TfrxTableCell")
                continue;
            if (c >= cols)
                break;
            // The column advances for covered cells as well, because the file keeps a cell for
            // each place under a span; skipping them uncounted would shift the rest of the row to
            // the left.
            const int col = c++;
            if (covered[r][size_t(col)])
                continue;
            // Spans are cut at the table's edge, which keeps the indexes into covered, colX and
            // rowY in range: ColSpan 5 in column 2 of 4 becomes 2. As col is less than cols, the
            // upper limit is at least 1, as std::clamp requires.
            const int colSpan = std::clamp(cell.integer(u"ColSpan", 1), 1, cols - col);
            const int rowSpan = std::clamp(cell.integer(u"RowSpan", 1), 1, int(rows.size() - r));
            for (int dr = 0; dr < rowSpan; ++dr)
                for (int dc = 0; dc < colSpan; ++dc)
                    covered[r + size_t(dr)][size_t(col + dc)] = true;
            out.push_back({&cell, QRectF(colX[size_t(col)], rowY[r], colX[size_t(col + colSpan)] - colX[size_t(col)],
                                         rowY[r + size_t(rowSpan)] - rowY[r])});
        }
    }
    return out;
}

// Appends the table's cells to out as separate objects, row by row.
void compileTable(const ReportNode &n, std::vector<CompiledObject> &out, std::vector<QImage> &images)
{
    const double left = n.num(u"Left"), top = n.num(u"Top");
    const bool visible = n.flag(u"Visible", true);
    for (const TableCellPlace &place : tableCells(n)) {
        // Works on a copy of the cell, since the template is const; the position written into it
        // is the table's own offset plus the cell's place.
        ReportNode placed = *place.cell;
        placed.setAttr(QStringLiteral("Left"), QString::number(left + place.rect.left()));
        placed.setAttr(QStringLiteral("Top"), QString::number(top + place.rect.top()));
        placed.setAttr(QStringLiteral("Width"), QString::number(place.rect.width()));
        placed.setAttr(QStringLiteral("Height"), QString::number(place.rect.height()));
        CompiledObject o = compileObject(placed, images);
        // A hidden table hides its cells, and a cell can also be hidden by itself.
        o.visible = o.visible && visible;
        out.push_back(std::move(o));
    }
}

} // namespace report
