#pragma once
// A prepared report: pages of placed items in 96-dpi pixels, ready to paint
// onto any QPainter (screen, printer, PDF) at any scale.
#include "report_expression.h"
#include "report_format.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <memory>
#include <vector>

class QPainter;
class QPrinter;

namespace report {

// An object of the template with everything painting and evaluation need,
// copied out of the template so a prepared report outlives edits to it.
// A conditional style of a text object: when the condition holds for the
// printed value, its font and fill replace the object's own.
struct Highlight {
    Expression condition;
    bool applyFont = true, applyFill = true, visible = true;
    QFont font;
    QColor textColor = Qt::black;
    QColor fill;                      // invalid: transparent
};

// One run of rich text with its character and paragraph look.
struct RichRun {
    QString text;                     // may hold [expressions]
    bool bold = false, italic = false, underline = false, strike = false;
    double pointSize = 0;             // 0: the object's font
    QColor color;                     // invalid: the object's colour
    int align = 0;                    // 0 left, 1 right, 2 centre, 3 block
    bool paragraphEnd = false;        // a paragraph ends after this run
    std::vector<TextPart> parts;      // `text` split for evaluation (filled by the compiler)
};

struct CompiledObject {
    enum Kind : quint8 { Memo, Picture, Line, Shape, BarCode, QrCode, CheckBox, Rich, Subreport, Unsupported };
    Kind kind = Memo;
    QString tag;
    QString name;
    QRectF rect;                      // relative to its band
    bool visible = true;

    // text
    std::vector<TextPart> parts;
    QString dataSet, dataField;       // a direct binding instead of text
    DisplayKind displayKind = DisplayKind::Text;
    QString displayFormat;
    bool hideZeros = false;
    QFont font;
    QColor textColor = Qt::black;
    int hAlign = 0;                   // 0 left, 1 right, 2 centre, 3 block
    int vAlign = 0;                   // 0 top, 1 centre, 2 bottom
    bool wordWrap = true;
    double gapX = 2, gapY = 1;
    int stretchMode = 0;              // 0 don't, 1 actual height, 2 max height
    int rotation = 0;
    bool usesTotalPages = false;

    // frame and fill
    int frameTyp = 0;                 // 1 left, 2 right, 4 top, 8 bottom
    double frameWidth = 1;
    QColor frameColor = Qt::black;
    Qt::PenStyle frameStyle = Qt::SolidLine;
    QColor fill;                      // invalid: transparent

    // picture
    int staticImage = -1;             // index into PreparedReport::images
    bool stretched = true, center = false, keepAspect = true;
    // line
    bool diagonal = false;
    // shape: 0 rect, 1 round rect, 2 ellipse, 3 triangle, 4 diamond, 5 diagonal1, 6 diagonal2
    int shape = 0;
    // bar code: zint symbology; QR codes use their own encoder
    int symbology = 0;
    bool showText = true;
    Expression codeExpr;
    // check box
    Expression checkExpr;
    bool crossStyle = false;
    // highlight conditions, the first that holds wins
    std::vector<Highlight> highlights;
    // rich text (runs carry the expressions; `parts` holds their plain text)
    std::vector<RichRun> rich;
    // subreport: the name of the page laid out in its place
    QString subPage;
};

struct PageItem {
    QRectF rect;                      // page position
    int object = -1;                  // index into PreparedReport::objects
    QString text;                     // memo text or bar code data
    int image = -1;                   // picture from data
    bool checked = false;
    qint8 highlight = -1;             // index into the object's highlights
    QString html;                     // rich text, evaluated
};

struct PreparedPage {
    QSizeF size;                      // px at 96 dpi
    bool landscape = false;
    int background = -1;              // image drawn over the whole paper under the items
    std::vector<PageItem> items;
};

struct PreparedReport {
    std::vector<PreparedPage> pages;
    std::vector<CompiledObject> objects;
    std::vector<QImage> images;
    QStringList log;
    // False while only the first pages are laid out (total pages unknown).
    bool complete = true;

    int pageCount() const { return int(pages.size()); }
    // Paints page `index`; the painter's units are 96-dpi pixels (scale it first).
    void paintPage(int index, QPainter &p) const;
    // The page as a picture at the given resolution, on white.
    QImage renderPage(int index, double dpi = 96) const;
    // Items whose text contains `needle` (case-insensitive), as (page, item).
    std::vector<std::pair<int, int>> find(const QString &needle) const;
};

// Writes every page into a PDF (text stays text). False with a reason.
bool exportPdf(const PreparedReport &report, const QString &path, const QString &title, QString *error = nullptr);
// The paper of one prepared page: its size and orientation, no margins.
QPageLayout reportPageLayout(const PreparedPage &page);
// Prints pages [from, to] (1-based, 0 = all) on a set-up printer, on the
// report's own paper or, with reportPaper off, scaled onto the printer's.
bool printReport(const PreparedReport &report, QPrinter &printer, int from = 0, int to = 0, bool reportPaper = true);

} // namespace report
