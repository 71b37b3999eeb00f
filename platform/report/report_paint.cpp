/*
 * Draws prepared pages onto a QPainter and builds the image, PDF and printer outputs on that one
 * routine. paintPage walks a page's items in stored order, looks up each item's shared object by
 * index, fills its box, hands it to a painter for its kind and for most kinds adds the frame last.
 * Items carry what was evaluated (text, image index, highlight), objects carry the look.
 * Everything is measured in 96-dpi units, so renderPage, exportPdf and printReport scale the
 * painter before they call paintPage. reportPageLayout supplies the paper for both the PDF and the
 * printer.
 */
#include "report_prepared.h"

#include "platform/qr/qr_code.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPrinter>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QTextOption>
#include <zint.h>

namespace report {
namespace {

// The sides are bits that add up: 5 draws left and top, 10 draws right and bottom, 15 takes the
// single-rectangle path.
void paintFrame(QPainter &p, const CompiledObject &o, const QRectF &r)
{
    if (!o.frameTyp || o.frameWidth <= 0)
        return;
    QPen pen(o.frameColor, o.frameWidth, o.frameStyle);
    // A square cap runs half the pen width past each end, so two sides drawn as separate lines
    // fill their common corner instead of leaving a notch.
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    if (o.frameTyp == 15) {
        // one path instead of four: PDF output is much smaller and faster
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        return;
    }
    if (o.frameTyp & 1) p.drawLine(r.topLeft(), r.bottomLeft());
    if (o.frameTyp & 2) p.drawLine(r.topRight(), r.bottomRight());
    if (o.frameTyp & 4) p.drawLine(r.topLeft(), r.topRight());
    if (o.frameTyp & 8) p.drawLine(r.bottomLeft(), r.bottomRight());
}

// Draws plain text inside the box less its gaps. Rotations of 90, 180 and 270 are honoured; any
// other angle is drawn upright.
void paintText(QPainter &p, const CompiledObject &o, const QRectF &r, const QString &text, const QFont &font,
               const QColor &color)
{
    if (text.isEmpty())
        return;
    p.setFont(font);
    p.setPen(color);
    QRectF tr = r;
    const bool rotated = o.rotation == 90 || o.rotation == 270 || o.rotation == 180;
    if (rotated) {
        p.save();
        // With the origin at the box's centre, the turn keeps the text inside the same box. The
        // angle is negated because QPainter turns clockwise for positive values, while here 90
        // reads from bottom to top.
        p.translate(r.center());
        p.rotate(-o.rotation);
        // The box as seen in turned coordinates. A quarter turn swaps the sides: a box 20 wide and
        // 100 high becomes (-50, -10, 100, 20), so lines wrap at 100.
        tr = o.rotation == 180 ? QRectF(-r.width() / 2, -r.height() / 2, r.width(), r.height())
                               : QRectF(-r.height() / 2, -r.width() / 2, r.height(), r.width());
    }
    // Applied after the turn, so gapX stays at the start and end of the text lines whatever the
    // rotation.
    tr = tr.adjusted(o.gapX, o.gapY, -o.gapX, -o.gapY);
    // Values outside the known codes fall back to left and top.
    Qt::Alignment a = o.hAlign == 1 ? Qt::AlignRight : o.hAlign == 2 ? Qt::AlignHCenter : o.hAlign == 3 ? Qt::AlignJustify : Qt::AlignLeft;
    a |= o.vAlign == 1 ? Qt::AlignVCenter : o.vAlign == 2 ? Qt::AlignBottom : Qt::AlignTop;
    int flags = int(a);
    if (o.wordWrap)
        flags |= Qt::TextWordWrap;
    // drawText clips by itself when the text overflows its box
    p.drawText(tr, flags, text);
    if (rotated)
        p.restore();
}

// Lays the HTML out afresh at each paint, in a document as wide as the box less its side gaps.
void paintRich(QPainter &p, const CompiledObject &o, const QRectF &r, const QString &html)
{
    if (html.isEmpty())
        return;
    QTextDocument doc;
    doc.setDefaultFont(o.font);
    doc.setDocumentMargin(0);
    doc.setHtml(html);
    // QTextDocument takes a width of -1 as "do not wrap". A box 3 wide with gaps of 2 would give
    // exactly that, so the width is kept at 1 or more.
    doc.setTextWidth(std::max(1.0, r.width() - 2 * o.gapX));
    p.save();
    // The document does not stop at the box's bottom by itself. Intersecting keeps a clip the
    // caller has set, such as the preview's page edge.
    p.setClipRect(r, Qt::IntersectClip);
    p.translate(r.left() + o.gapX, r.top() + o.gapY);
    QAbstractTextDocumentLayout::PaintContext ctx;
    // Used for text that has no colour of its own in the HTML.
    ctx.palette.setColor(QPalette::Text, o.textColor);
    doc.documentLayout()->draw(&p, ctx);
    p.restore();
}

// Places the image in one of three ways: one image pixel per page unit when not stretched, fitted
// inside the box when the aspect is kept, or pulled to the full box. Centring applies to the first
// two.
void paintPicture(QPainter &p, const CompiledObject &o, const QRectF &r, const QImage &img)
{
    if (img.isNull())
        return;
    QRectF target = r;
    if (!o.stretched) {
        target = QRectF(r.topLeft(), QSizeF(img.width(), img.height()));
        if (o.center)
            target.moveCenter(r.center());
    } else if (o.keepAspect) {
        // A 200x100 image in a 100x100 box becomes 100x50; centred, it starts 25 below the box's
        // top.
        QSizeF s = QSizeF(img.size()).scaled(r.size(), Qt::KeepAspectRatio);
        target = QRectF(r.topLeft(), s);
        if (o.center)
            target.moveCenter(r.center());
    }
    p.save();
    // An unstretched image can be larger than its box; the clip cuts off what sticks out.
    p.setClipRect(r, Qt::IntersectClip);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, img);
    p.restore();
}

// Uses the frame's pen for the outline and the object's fill for the inside, which is why
// paintPage skips its own fill and frame for shapes.
void paintShape(QPainter &p, const CompiledObject &o, const QRectF &r)
{
    p.setPen(QPen(o.frameColor, o.frameWidth, o.frameStyle));
    p.setBrush(o.fill.isValid() ? QBrush(o.fill) : Qt::NoBrush);
    switch (o.shape) {
    // The corner radius is an eighth of the shorter side: 5 for a shape of 80x40.
    case 1: p.drawRoundedRect(r, std::min(r.width(), r.height()) / 8, std::min(r.width(), r.height()) / 8); break;
    case 2: p.drawEllipse(r); break;
    case 3: p.drawPolygon(QPolygonF({QPointF(r.center().x(), r.top()), r.bottomRight(), r.bottomLeft()})); break;
    case 4:
        p.drawPolygon(QPolygonF({QPointF(r.center().x(), r.top()), QPointF(r.right(), r.center().y()),
                                 QPointF(r.center().x(), r.bottom()), QPointF(r.left(), r.center().y())}));
        break;
    case 5: p.drawLine(r.topLeft(), r.bottomRight()); break;
    case 6: p.drawLine(r.bottomLeft(), r.topRight()); break;
    default: p.drawRect(r); break;
    }
    // paintCheckBox draws its square with whatever brush is set, so a shape's fill must not stay
    // behind.
    p.setBrush(Qt::NoBrush);
}

// Encodes the data with zint as a list of rectangles and draws them scaled to the box, so the bars
// stay vector shapes in a PDF.
void paintBarCode(QPainter &p, const CompiledObject &o, const QRectF &r, const QString &data)
{
    if (data.isEmpty())
        return;
    zint_symbol *sym = ZBarcode_Create();
    if (!sym)
        return;
    sym->symbology = o.symbology;
    sym->input_mode = UNICODE_MODE;
    // zint's own caption is off because the text is drawn below in the object's font.
    sym->show_hrt = 0;
    const QByteArray utf8 = data.toUtf8();
    const int rc = ZBarcode_Encode(sym, reinterpret_cast<const unsigned char *>(utf8.constData()), int(utf8.size()));
    // The caption strip takes the font's height plus 2, but at most a third of the box. With a
    // height of 60 and a 12-pixel font it is min(20, 14) = 14, which leaves 46 for the bars.
    const double textH = o.showText ? std::min(r.height() / 3, double(o.font.pixelSize()) + 2) : 0;
    // Codes below ZINT_ERROR are success or warnings, and a warning still yields a usable symbol.
    // The width check also guards the division below.
    if (rc < ZINT_ERROR && ZBarcode_Buffer_Vector(sym, 0) < ZINT_ERROR && sym->vector && sym->vector->width > 0) {
        const zint_vector *v = sym->vector;
        // The two directions scale separately, so the bars fill the box's width and all the height
        // above the caption.
        const double sx = r.width() / v->width;
        const double sy = (r.height() - textH) / std::max(1.0f, v->height);
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        for (const zint_vector_rect *b = v->rectangles; b; b = b->next)
            p.drawRect(QRectF(r.left() + b->x * sx, r.top() + b->y * sy, b->width * sx, b->height * sy));
        p.restore();
    } else {
        // Data the symbology cannot hold is named in red in the box, so the failure shows on the
        // page itself.
        p.setPen(Qt::red);
        p.setFont(o.font);
        p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("条码无法生成：%1").arg(data));
    }
    // Reached after success and failure alike; the symbol owns the vector, so this must come after
    // the drawing loop.
    ZBarcode_Delete(sym);
    if (o.showText) {
        p.setPen(Qt::black);
        p.setFont(o.font);
        p.drawText(QRectF(r.left(), r.bottom() - textH, r.width(), textH), Qt::AlignHCenter | Qt::AlignBottom, data);
    }
}

// Empty data or a null matrix draws nothing here; paintPage still adds the frame.
void paintQrCode(QPainter &p, const QRectF &r, const QString &data)
{
    if (data.isEmpty())
        return;
    const QrMatrix qr = EncodeQr(data);
    if (!qr.isNull())
        PaintQr(p, r, qr, 0);
}

void paintCheckBox(QPainter &p, const CompiledObject &o, const QRectF &r, bool checked)
{
    const double s = std::min(r.width(), r.height());
    // The largest square that fits, centred: a 40x20 box gets a square of 20 that starts 10 from
    // the left.
    const QRectF box(r.center().x() - s / 2, r.center().y() - s / 2, s, s);
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(box);
    if (!checked)
        return;
    // The mark keeps a fifth of the side free all round. For a side of 20 it covers 12 units with
    // a pen of 2.
    const QRectF in = box.adjusted(s / 5, s / 5, -s / 5, -s / 5);
    p.setPen(QPen(Qt::black, std::max(1.0, s / 10)));
    if (o.crossStyle) {
        p.drawLine(in.topLeft(), in.bottomRight());
        p.drawLine(in.bottomLeft(), in.topRight());
    } else {
        p.drawPolyline(QPolygonF({QPointF(in.left(), in.center().y()), QPointF(in.center().x(), in.bottom()),
                                  in.topRight()}));
    }
}

} // namespace

void PreparedReport::paintPage(int index, QPainter &p) const
{
    if (index < 0 || index >= pageCount())
        return;
    const PreparedPage &page = pages[size_t(index)];
    // Paired with the restore at the end, so the caller gets its painter back with its own pen,
    // brush and hints.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    if (page.background >= 0 && page.background < int(images.size())) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(QRectF(QPointF(0, 0), page.size), images[size_t(page.background)]);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    }
    for (const PageItem &item : page.items) {
        // Each item must name an existing object. Its image and highlight may be -1 or out of
        // range, which counts as having none.
        const CompiledObject &o = objects[size_t(item.object)];
        const QRectF &r = item.rect;
        const Highlight *h = item.highlight >= 0 && item.highlight < int(o.highlights.size())
                                 ? &o.highlights[size_t(item.highlight)]
                                 : nullptr;
        // An applied highlight fill replaces the object's even when it is invalid, so a highlight
        // can also turn a filled box transparent.
        const QColor fill = h && h->applyFill ? h->fill : o.fill;
        if (fill.isValid() && o.kind != CompiledObject::Shape)
            p.fillRect(r, fill);
        switch (o.kind) {
        case CompiledObject::Memo:
            paintText(p, o, r, item.text, h && h->applyFont ? h->font : o.font,
                      h && h->applyFont ? h->textColor : o.textColor);
            break;
        case CompiledObject::Rich:
            paintRich(p, o, r, item.html);
            break;
        case CompiledObject::Picture:
            if (item.image >= 0 && item.image < int(images.size()))
                paintPicture(p, o, r, images[size_t(item.image)]);
            break;
        case CompiledObject::Line: {
            // A line that is not diagonal follows the longer side of its box: 200x5 runs along the
            // top edge, 5x200 down the left edge.
            p.setPen(QPen(o.frameColor, o.frameWidth, o.frameStyle));
            if (o.diagonal)
                p.drawLine(r.topLeft(), r.bottomRight());
            else if (r.width() == 0 || r.height() > r.width())
                p.drawLine(r.topLeft(), QPointF(r.left(), r.bottom()));
            else
                p.drawLine(r.topLeft(), QPointF(r.right(), r.top()));
            // The frame settings have already served as the line's pen, so the frame step is
            // skipped.
            continue;
        }
        case CompiledObject::Shape:
            paintShape(p, o, r);
            continue;
        case CompiledObject::BarCode:
            paintBarCode(p, o, r, item.text);
            break;
        case CompiledObject::QrCode:
            paintQrCode(p, r, item.text);
            break;
        case CompiledObject::CheckBox:
            paintCheckBox(p, o, r, item.checked);
            break;
        // These draw no content of their own, just the fill and the frame.
        case CompiledObject::Subreport:
        case CompiledObject::Unsupported:
            break;
        }
        // Comes after the content, so a picture or bar code cannot cover the border.
        paintFrame(p, o, r);
    }
    p.restore();
}

// A page of 794x1123 at 192 dpi gives an image of 1588x2246. An index out of range gives a null
// image.
QImage PreparedReport::renderPage(int index, double dpi) const
{
    if (index < 0 || index >= pageCount())
        return QImage();
    const QSizeF s = pages[size_t(index)].size * (dpi / 96.0);
    QImage img(s.toSize(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and paintPage does not paint the paper itself.
    img.fill(Qt::white);
    QPainter p(&img);
    p.scale(dpi / 96.0, dpi / 96.0);
    paintPage(index, p);
    return img;
}

// Hits come out ordered by page and then by item, which the preview's findNext relies on to step
// forward. Rich text held in `html` is not searched.
std::vector<std::pair<int, int>> PreparedReport::find(const QString &needle) const
{
    std::vector<std::pair<int, int>> out;
    // Each string contains the empty one, so without this check every item would be a hit.
    if (needle.isEmpty())
        return out;
    for (size_t pg = 0; pg < pages.size(); ++pg)
        for (size_t i = 0; i < pages[pg].items.size(); ++i)
            if (pages[pg].items[i].text.contains(needle, Qt::CaseInsensitive))
                out.emplace_back(int(pg), int(i));
    return out;
}

QPageLayout reportPageLayout(const PreparedPage &page)
{
    // There are 96 / 25.4 = 3.7795 pixels to a millimetre, so 794 pixels make about 210 mm.
    QSizeF mm = page.size / 3.7795275591;
    // QPageLayout expects the sheet upright and turns it by the orientation. A landscape page of
    // 297x210 mm is therefore passed as 210x297.
    if (page.landscape)
        mm.transpose();
    return QPageLayout(QPageSize(mm, QPageSize::Millimeter), page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
}

bool exportPdf(const PreparedReport &report, const QString &path, const QString &title, QString *error)
{
    QPdfWriter pdf(path);
    pdf.setResolution(600);
    pdf.setTitle(title);
    pdf.setCreator(QStringLiteral("合同管理"));
    if (report.pages.empty()) {
        if (error)
            *error = QStringLiteral("报表没有页面");
        return false;
    }
    // Must precede begin(), which opens the first page with the layout set by then.
    pdf.setPageLayout(reportPageLayout(report.pages.front()));
    QPainter p;
    if (!p.begin(&pdf)) {
        if (error)
            *error = QStringLiteral("无法写入文件：%1").arg(path);
        return false;
    }
    // 6.25 PDF dots per page unit, matching the resolution of 600 set above; change both together.
    const double k = 600.0 / 96.0;
    for (int i = 0; i < report.pageCount(); ++i) {
        if (i > 0) {
            // Set before newPage() so that it applies to the page being opened; pages may differ
            // in size and orientation.
            pdf.setPageLayout(reportPageLayout(report.pages[size_t(i)]));
            pdf.newPage();
        }
        // Saved for each page, or the scale would multiply from one page to the next.
        p.save();
        p.scale(k, k);
        report.paintPage(i, p);
        p.restore();
    }
    if (!p.end()) {
        if (error)
            *error = QStringLiteral("无法写入文件：%1").arg(path);
        return false;
    }
    return true;
}

bool printReport(const PreparedReport &report, QPrinter &printer, int from, int to, bool reportPaper)
{
    if (report.pages.empty())
        return false;
    // Turns the 1-based range into indexes: 3 to 5 becomes 2 to 4. A `to` past the end stops at
    // the last page.
    const int first = from > 0 ? from - 1 : 0;
    const int last = to > 0 ? std::min(to, report.pageCount()) - 1 : report.pageCount() - 1;
    // Puts the origin at the paper's corner rather than at the printable area, to match the full
    // paper rectangle used for scaling.
    printer.setFullPage(true);
    if (reportPaper)
        printer.setPageLayout(reportPageLayout(report.pages[size_t(first)]));
    QPainter p;
    if (!p.begin(&printer))
        return false;
    for (int i = first; i <= last; ++i) {
        if (i > first) {
            if (reportPaper)
                printer.setPageLayout(reportPageLayout(report.pages[size_t(i)]));
            if (!printer.newPage())
                return false;
        }
        // Read again for each page, since the layout may just have changed.
        const QRectF paper = printer.pageLayout().fullRectPixels(printer.resolution());
        p.save();
        const QSizeF s = report.pages[size_t(i)].size;
        // The smaller ratio keeps the proportions and fits the whole page on the sheet, placed
        // from the top left corner. On the report's own paper it comes to about the printer's
        // resolution / 96.
        const double k = std::min(paper.width() / s.width(), paper.height() / s.height());
        p.scale(k, k);
        report.paintPage(i, p);
        p.restore();
    }
    return p.end();
}

} // namespace report
