/*
 * Shows a report template as an editable canvas with a property panel and writes the result back
 * to its file. The node tree in m_template is the one source of truth: an edit takes a snapshot,
 * changes nodes, sets m_modified, and rebuild() draws a fresh scene from the tree. Canvas items
 * are therefore short-lived views holding copies and an object name, never node pointers. The
 * selection is also just a name, m_selected, so it outlives rebuilds and undo. While m_updating is
 * set, signals caused by the dialog's own updates are ignored. Node pointers must be looked up
 * again after the tree is replaced or a child list changes.
 */
#include "report_designer.h"

#include "report_compile.h"
#include "report_preview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleOptionGraphicsItem>
#include <QTabBar>
#include <QFileInfo>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace report {

namespace {
// Canvas units are pixels at 96 per inch, so 96 / 25.4 gives the size of a millimetre.
constexpr double kGrid = 3.7795275591;   // 1 mm
double snap(double v)
{
    return std::round(v / kGrid) * kGrid;
}
QString num(double v)
{
    return QString::number(std::round(v * 100) / 100, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}
} // namespace

QString bandCaption(BandKind kind, const QString &name)
{
    static const std::pair<BandKind, const char16_t *> words[] = {
        {BandKind::ReportTitle, u"报表标题"},   {BandKind::ReportSummary, u"报表汇总"},
        {BandKind::PageHeader, u"页眉"},        {BandKind::PageFooter, u"页脚"},
        {BandKind::ColumnHeader, u"栏头"},      {BandKind::ColumnFooter, u"栏尾"},
        {BandKind::Header, u"数据头"},          {BandKind::Footer, u"数据尾"},
        {BandKind::MasterData, u"主数据"},      {BandKind::DetailData, u"明细数据"},
        {BandKind::SubdetailData, u"子明细数据"}, {BandKind::GroupHeader, u"分组头"},
        {BandKind::GroupFooter, u"分组尾"},     {BandKind::Child, u"子带区"},
        {BandKind::Overlay, u"覆盖层"},
    };
    // Generic word for a kind that is not in the table, so the caption strip is never blank.
    QString word = QStringLiteral("带区");
    for (const auto &w : words)
        if (w.first == kind)
            word = QString::fromUtf16(w.second);
    return name.isEmpty() ? word : word + QStringLiteral("：") + name;
}

// Picks the text to draw in a box. Wrapped text that fits, with half a pixel allowed for rounding,
// is returned unchanged; otherwise the line breaks become spaces and the single line is elided at
// the box width.
QString designLabel(const QString &text, const QFont &font, const QSizeF &box)
{
    const QFontMetricsF fm(font);
    const QRectF inner(QPointF(0, 0), box);
    const QRectF need = fm.boundingRect(inner, int(Qt::AlignLeft | Qt::TextWordWrap), text);
    if (need.height() <= box.height() + 0.5 && need.width() <= box.width() + 0.5)
        return text;
    // too long for the box: one line cut short, never lines spilling over
    // the neighbours
    QString flat = text;
    flat.replace(u'\n', u' ');
    return fm.elidedText(flat, Qt::ElideRight, box.width());
}

// One object on the canvas: drawn from its node, moved and resized by mouse.
class DesignItem : public QGraphicsRectItem {
public:
    // Copies what painting needs out of the node and keeps no reference to it, because undo and
    // edits can replace or move nodes while the item is still on the scene. The item sits at the
    // band's canvas top plus the node's own Top, and mouseReleaseEvent subtracts the same bandTop
    // to get back.
    DesignItem(ReportDesignerDialog *d, const ReportNode &n, double bandTop)
        : m_d(d), m_name(n.name()), m_bandTop(bandTop)
    {
        double w = n.num(u"Width"), h = n.num(u"Height");
        m_table = n.tag == u"TfrxTableObject";
        if (m_table) {
            // a table's size is the sum of its columns and rows; its cells
            // are chosen by a double click
            QSizeF size;
            // The call fills size as well as returning the cells, so size may be read only after
            // it. The cell pointers are used just inside this loop; name, place and text are
            // copied.
            for (const TableCellPlace &c : tableCells(n, &size))
                m_cells.push_back({c.cell->name(), c.rect, c.cell->attr(u"Text")});
            w = size.width();
            h = size.height();
        }
        // A side of zero is widened to 2 px so that a flat line still has an area to paint and
        // click. Only the view is widened; the node keeps its own size.
        setRect(0, 0, std::max(2.0, w), std::max(2.0, h));
        setPos(n.num(u"Left"), bandTop + n.num(u"Top"));
        setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges);
        m_label = n.tag == u"TfrxMemoView" || n.tag == u"TfrxSysMemoView" ? n.attr(u"Text")
                  : n.tag == u"TfrxPictureView"                          ? QStringLiteral("[图片] ") + n.attr(u"DataField")
                  : n.tag == u"TfrxBarCodeView"                          ? QStringLiteral("[条码] ") + n.attr(u"Expression")
                  : n.tag == u"TfrxBarcode2DView"                        ? QStringLiteral("[二维码] ") + n.attr(u"Expression")
                  : n.tag == u"TfrxLineView"                             ? QString()
                  : n.tag == u"TfrxTableObject"                          ? QStringLiteral("[表格] ") + n.name()
                  : n.tag == u"TfrxSubreport"                            ? QStringLiteral("[子报表] ") + n.attr(u"Page")
                  : n.tag == u"TfrxRichView"                             ? QStringLiteral("[RTF] ") + n.name()
                                                                         : n.tag;
        m_font = fontFromNode(n);
        m_align = n.attr(u"HAlign") == u"haRight" ? Qt::AlignRight : n.attr(u"HAlign") == u"haCenter" ? Qt::AlignHCenter : Qt::AlignLeft;
        m_line = n.tag == u"TfrxLineView";
    }
    const QString &name() const { return m_name; }

    void paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        const QRectF r = rect();
        if (m_line) {
            p->setPen(QPen(Qt::black, 1));
            // The longer side decides the direction: a node of 100 by 0 is shown as 100 by 2 and
            // drawn horizontally, one of 0 by 50 as 2 by 50 and drawn vertically.
            p->drawLine(r.topLeft(), r.width() < r.height() ? r.bottomLeft() : r.topRight());
        } else {
            p->setPen(QPen(QColor(0x90, 0x90, 0x90), 0, Qt::DotLine));
            p->drawRect(r);
            p->setFont(m_font);
            if (m_table) {
                // The selection may name a cell instead of the table. Cells have no canvas item of
                // their own, so the table tints the chosen one itself.
                const QString chosen = m_d->selectedObject();
                for (const Cell &c : m_cells) {
                    p->setPen(QPen(QColor(0x90, 0x90, 0x90), 0, Qt::DotLine));
                    p->drawRect(c.rect);
                    if (c.name == chosen)
                        p->fillRect(c.rect, QColor(0, 120, 215, 60));
                    p->setPen(Qt::black);
                    p->drawText(c.rect.adjusted(2, 1, -2, -1), int(Qt::AlignLeft | Qt::AlignVCenter), c.text);
                }
            } else {
                p->setPen(Qt::black);
                const QRectF inner = r.adjusted(2, 1, -2, -1);
                // The clip must not leak into the selection frame drawn below, hence the save and
                // restore around it.
                p->save();
                p->setClipRect(r);
                p->drawText(inner, int(m_align | Qt::AlignVCenter | Qt::TextWordWrap),
                            designLabel(m_label, m_font, inner.size()));
                p->restore();
            }
        }
        if (isSelected()) {
            p->setPen(QPen(QColor(0, 120, 215), 0));
            p->drawRect(r);
            p->fillRect(QRectF(r.bottomRight() - QPointF(5, 5), QSizeF(5, 5)), QColor(0, 120, 215));
        }
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *e) override
    {
        // A press in the bottom right corner starts a resize instead of a move; for a 100 by 20
        // item the zone begins at 93, 13. Tables are left out since their size comes from their
        // columns and rows.
        m_resizing = !m_table && QRectF(rect().bottomRight() - QPointF(7, 7), QSizeF(8, 8)).contains(e->pos());
        m_start = pos();
        QGraphicsRectItem::mousePressEvent(e);
        // Comes after the base class has updated the scene's selection, so m_selected and the
        // property panel end up on the pressed object.
        m_d->selectObject(m_name);
    }
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *e) override
    {
        // Only a table has entries here. Selecting a cell deselects the table item, as the names
        // differ, but m_selected keeps the cell's name; update() then repaints the tint.
        for (const Cell &c : m_cells)
            if (c.rect.contains(e->pos())) {
                m_d->selectObject(c.name);
                update();
                return;
            }
        QGraphicsRectItem::mouseDoubleClickEvent(e);
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent *e) override
    {
        if (m_resizing) {
            // The event position is relative to the item's top left corner, so it is directly the
            // new size. Each side snaps to whole millimetres and stays at 2 px or more: a pointer
            // at x = 50 gives a width of 49.13.
            setRect(QRectF(0, 0, std::max(2.0, snap(e->pos().x())), std::max(2.0, snap(e->pos().y()))));
            return;
        }
        QGraphicsRectItem::mouseMoveEvent(e);
    }
    // Turns the finished drag into one edit of the tree. During the drag only the item changes, so
    // a whole drag costs a single undo step.
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *e) override
    {
        QGraphicsRectItem::mouseReleaseEvent(e);
        // Name and dialog are copied to locals because rebuild() destroys this item along with its
        // members.
        const QString name = m_name;
        ReportDesignerDialog *d = m_d;
        if (m_resizing) {
            const QRectF r = rect();
            d->snapshot();
            d->m_updating = true;
            if (ReportNode *n = d->nodeByName(name)) {
                n->setAttr(QStringLiteral("Width"), num(r.width()));
                n->setAttr(QStringLiteral("Height"), num(r.height()));
            }
            d->m_updating = false;
            d->m_modified = true;
            d->rebuild();   // deletes this item: nothing after this line
            return;
        }
        // A plain click leaves the position unchanged and must not create an undo step. The band's
        // canvas top is taken off first, so the snapped y is relative to the band, as Top is
        // stored.
        if (pos() != m_start)
            d->itemMoved(name, QPointF(snap(pos().x()), snap(pos().y() - m_bandTop)));
    }

private:
    ReportDesignerDialog *m_d;
    QString m_name;
    // Canvas y of the band's body, the offset between item positions and the node's Top.
    double m_bandTop;
    QString m_label;
    QFont m_font;
    Qt::Alignment m_align;
    bool m_line = false;
    bool m_table = false;
    struct Cell {
        QString name;
        QRectF rect;
        QString text;
    };
    std::vector<Cell> m_cells;   // a table's printed cells
    bool m_resizing = false;
    // Position at the press, compared on release to tell a drag from a click.
    QPointF m_start;
};

ReportDesignerDialog::ReportDesignerDialog(const QString &path, const QStringList &fields, QWidget *parent)
    : QDialog(parent), m_path(path), m_fields(fields)
{
    setWindowTitle(QStringLiteral("报表设计 - ") + QFileInfo(path).fileName());
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    FitDialogToScreen(this, 1100, 760);
    // A failed load does not stop the constructor: the reason is left in m_error and the window is
    // still built from whatever the template holds.
    m_template.loadFromFile(path, &m_error);

    m_scene = new QGraphicsScene(this);
    m_view = new QGraphicsView(m_scene, this);
    m_view->setBackgroundBrush(QColor(0xA0, 0xA0, 0xA0));
    m_view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    connect(m_scene, &QGraphicsScene::selectionChanged, this, [this] {
        if (m_updating)
            return;
        // An empty selection leaves m_selected alone. That is what keeps a table cell chosen,
        // since picking one deselects every canvas item.
        const auto sel = m_scene->selectedItems();
        if (!sel.isEmpty())
            if (auto *it = dynamic_cast<DesignItem *>(sel.front()))
                m_selected = it->name();
        showProperties();
    });

    auto *tools = new QHBoxLayout;
    auto tool = [&](const QString &text, auto fn) {
        auto *b = new QPushButton(text, this);
        // Buttons in a QDialog are auto-default, so without this Enter in a line edit would press
        // one of them.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, fn);
        tools->addWidget(b);
        return b;
    };
    tool(QStringLiteral("保存"), [this] {
        // Only success is announced here; save() reports its own failure through the same sink.
        if (save() && m_sink)
            m_sink(QStringLiteral("保存成功！"));
    });
    tool(QStringLiteral("撤销"), [this] { undo(); });
    tool(QStringLiteral("重做"), [this] { redo(); });
    tool(QStringLiteral("文本"), [this] { addObject(QStringLiteral("TfrxMemoView")); });
    tool(QStringLiteral("图片"), [this] { addObject(QStringLiteral("TfrxPictureView")); });
    tool(QStringLiteral("线条"), [this] { addObject(QStringLiteral("TfrxLineView")); });
    tool(QStringLiteral("条码"), [this] { addObject(QStringLiteral("TfrxBarCodeView")); });
    tool(QStringLiteral("二维码"), [this] { addObject(QStringLiteral("TfrxBarcode2DView")); });
    tool(QStringLiteral("删除"), [this] { deleteSelected(); });
    tools->addStretch();
    tool(QStringLiteral("关闭"), [this] { reject(); });

    auto *props = new QFormLayout;
    m_name = new QLineEdit(this);
    m_name->setReadOnly(true);
    m_text = new QPlainTextEdit(this);
    m_text->setMaximumHeight(90);
    m_fieldPicker = new QComboBox(this);
    m_fieldPicker->addItem(QStringLiteral("插入字段……"));
    for (const QString &f : m_fields)
        m_fieldPicker->addItem(f);
    // Makes a spin box for a coordinate or size. Two decimals match what num() writes, and the
    // range also limits what applyProperties() can store.
    auto spin = [this](double max) {
        auto *s = new QDoubleSpinBox(this);
        s->setRange(-max, max);
        s->setDecimals(2);
        return s;
    };
    m_left = spin(5000);
    m_top = spin(5000);
    m_width = spin(5000);
    m_height = spin(5000);
    m_fontSize = new QSpinBox(this);
    m_fontSize->setRange(1, 200);
    m_bold = new QCheckBox(QStringLiteral("粗体"), this);
    m_align = new QComboBox(this);
    // The visible word is for the user; the item data is the attribute value that showProperties()
    // looks up and applyProperties() writes.
    m_align->addItem(QStringLiteral("左对齐"), QStringLiteral("haLeft"));
    m_align->addItem(QStringLiteral("居中"), QStringLiteral("haCenter"));
    m_align->addItem(QStringLiteral("右对齐"), QStringLiteral("haRight"));
    m_frame = new QSpinBox(this);
    // Frame.Typ is a set of four bits, so 0 to 15 covers every combination.
    m_frame->setRange(0, 15);
    m_format = new QLineEdit(this);
    m_highlight = new QLineEdit(this);
    m_highlight->setPlaceholderText(QStringLiteral("如 <Value> < 0，成立时红字"));
    m_bandHeight = spin(5000);
    props->addRow(QStringLiteral("名称"), m_name);
    props->addRow(QStringLiteral("文本/表达式"), m_text);
    props->addRow(QString(), m_fieldPicker);
    props->addRow(QStringLiteral("左"), m_left);
    props->addRow(QStringLiteral("上"), m_top);
    props->addRow(QStringLiteral("宽"), m_width);
    props->addRow(QStringLiteral("高"), m_height);
    props->addRow(QStringLiteral("字号(像素)"), m_fontSize);
    props->addRow(QString(), m_bold);
    props->addRow(QStringLiteral("对齐"), m_align);
    props->addRow(QStringLiteral("边框(位)"), m_frame);
    props->addRow(QStringLiteral("格式"), m_format);
    props->addRow(QStringLiteral("突出显示条件"), m_highlight);
    props->addRow(QStringLiteral("所在带区高"), m_bandHeight);
    auto *apply = new QPushButton(QStringLiteral("应用"), this);
    apply->setAutoDefault(false);
    props->addRow(QString(), apply);
    connect(apply, &QPushButton::clicked, this, [this] { applyProperties(); });
    connect(m_fieldPicker, &QComboBox::activated, this, [this](int i) {
        if (i <= 0)
            return;
        // Splits at the first dot: "Orders.Price" is inserted at the cursor as [Orders."Price"],
        // and a second dot would stay inside the quotes.
        const QString f = m_fieldPicker->itemText(i);
        const qsizetype dot = f.indexOf(u'.');
        m_text->insertPlainText(QStringLiteral("[%1.\"%2\"]").arg(f.left(dot), f.mid(dot + 1)));
        // Back to the prompt, so the same field can be picked twice in a row. The activated signal
        // fires only for user choices, so this does not call the handler again.
        m_fieldPicker->setCurrentIndex(0);
    });

    auto *side = new QWidget(this);
    side->setLayout(props);
    side->setFixedWidth(300);
    auto *body = new QHBoxLayout;
    body->addWidget(m_view, 1);
    body->addWidget(side);
    m_pageTabs = new QTabBar(this);
    m_pageTabs->setExpanding(false);
    connect(m_pageTabs, &QTabBar::currentChanged, this, [this](int i) {
        if (!m_updating)
            setCurrentPage(i);
    });
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(tools);
    lay->addWidget(m_pageTabs);
    lay->addLayout(body, 1);
    // Tabs come first because they clamp m_page to the pages present, and rebuild() draws the page
    // that m_page points to.
    rebuildTabs();
    rebuild();
}

int ReportDesignerDialog::pageCount() const
{
    return int(m_template.pages().size());
}

// Returns null when the template has no page at m_page. The pointer leads into the tree and goes
// stale when undo or redo replaces the root.
ReportNode *ReportDesignerDialog::shownPage()
{
    const auto pages = m_template.pages();
    return m_page >= 0 && m_page < int(pages.size()) ? pages[size_t(m_page)] : nullptr;
}

void ReportDesignerDialog::setCurrentPage(int index)
{
    if (index < 0 || index >= pageCount())
        return;
    m_page = index;
    // The selection belongs to the page being left, so it is dropped before the new page is drawn.
    m_selected.clear();
    // Moving the tab emits currentChanged, which would call this method again. The old flag value
    // is restored, not cleared, because the caller may already be in an update.
    const bool was = m_updating;
    m_updating = true;
    m_pageTabs->setCurrentIndex(index);
    m_updating = was;
    rebuild();
}

// Refills the tab bar from the template and brings m_page back into range. Removing and adding
// tabs changes the current tab repeatedly, so m_updating covers the whole refill.
void ReportDesignerDialog::rebuildTabs()
{
    // Pages that a subreport object shows are marked so.
    QSet<QString> subPages;
    for (ReportNode *page : m_template.pages())
        for (const ReportNode &band : page->children)
            for (const ReportNode &o : band.children)
                if (o.tag == u"TfrxSubreport")
                    subPages.insert(o.attr(u"Page"));
    const bool was = m_updating;
    m_updating = true;
    while (m_pageTabs->count() > 0)
        m_pageTabs->removeTab(0);
    int i = 0;
    for (ReportNode *page : m_template.pages()) {
        const QString name = page->name().isEmpty() ? QStringLiteral("Page%1").arg(i + 1) : page->name();
        m_pageTabs->addTab(subPages.contains(name) ? name + QStringLiteral("（子报表）") : name);
        ++i;
    }
    // If the last of three pages disappears, m_page goes from 2 to 1; with no pages at all it
    // becomes 0 and shownPage() returns null.
    m_page = std::clamp(m_page, 0, std::max(0, i - 1));
    m_pageTabs->setCurrentIndex(m_page);
    m_pageTabs->setVisible(i > 1);
    m_updating = was;
}

ReportDesignerDialog::~ReportDesignerDialog()
{
    // The scene outlives this object's members (a child of the window): its
    // last selection change must not reach them.
    m_scene->disconnect(this);
}

// Looks through the whole template, table cells included. An empty name means nothing is selected
// and finds nothing.
ReportNode *ReportDesignerDialog::nodeByName(const QString &name)
{
    return name.isEmpty() ? nullptr : m_template.root().findByName(name);
}

// Finds the band that directly holds the object. Table cells lie deeper and bands are not their
// own children, so both give null; callers rely on this to skip the band height and deletion for a
// cell.
ReportNode *ReportDesignerDialog::bandOf(const QString &objectName)
{
    if (objectName.isEmpty())
        return nullptr;
    for (ReportNode *page : m_template.pages())
        for (ReportNode &band : page->children)
            for (const ReportNode &o : band.children)
                if (o.name() == objectName)
                    return &band;
    return nullptr;
}

// Throws the scene away and draws the shown page again from the tree. All DesignItems are deleted,
// so no pointer to one may be used after this call. Bands are stacked one under another for
// editing, and their stored Top is used only for the order.
void ReportDesignerDialog::rebuild()
{
    m_updating = true;
    m_scene->clear();
    double y = 0;
    // Undo or redo may have changed the number of pages. Checking here, before shownPage(), makes
    // sure m_page is valid.
    if (m_pageTabs && m_pageTabs->count() != pageCount())
        rebuildTabs();
    ReportNode *shown = shownPage();
    for (ReportNode *page : m_template.pages()) {
        if (page != shown)
            continue;
        // Printable width: the defaults give 210 - 10 - 10 = 190 mm, then converted to pixels.
        const double w = (page->num(u"PaperWidth", 210) - page->num(u"LeftMargin", 10) - page->num(u"RightMargin", 10))
                         * kReportPxPerMm;
        // A ColumnWidth above zero wins; otherwise the printable width is shared equally. The max
        // guards against dividing by zero when Columns is 0.
        const int columns = page->integer(u"Columns", 1);
        const double columnWidth = page->num(u"ColumnWidth", 0) > 0 ? page->num(u"ColumnWidth") * kReportPxPerMm
                                                                     : w / std::max(1, columns);
        std::vector<ReportNode *> bands;
        for (ReportNode &b : page->children)
            if (bandKindOf(b.tag) != BandKind::None)
                bands.push_back(&b);
        // Bands may be stored in any order, so they are sorted by Top. The stable sort keeps bands
        // with equal Top in stored order, so the picture does not shuffle between rebuilds.
        std::stable_sort(bands.begin(), bands.end(), [](ReportNode *a, ReportNode *b) { return a->num(u"Top") < b->num(u"Top"); });
        for (ReportNode *b : bands) {
            // A band of zero height is still shown 4 px tall, so it can be seen; the node is not
            // changed.
            const double h = std::max(4.0, b->num(u"Height"));
            auto *caption = m_scene->addRect(QRectF(0, y, w, 16), QPen(Qt::NoPen), QColor(0xD8, 0xE4, 0xF0));
            auto *label = m_scene->addSimpleText(bandCaption(bandKindOf(b->tag), b->name()));
            label->setPos(4, y + 1);
            // Band bodies lie at -2, captions and column lines at -1, and objects at the default
            // 0, so objects are painted above the background and get the mouse first.
            caption->setZValue(-1);
            y += 16;
            m_scene->addRect(QRectF(0, y, w, h), QPen(QColor(0xB0, 0xB0, 0xB0)), Qt::white)->setZValue(-2);
            const BandKind kind = bandKindOf(b->tag);
            if (columns > 1 && kind != BandKind::ReportTitle && kind != BandKind::ReportSummary
                && kind != BandKind::PageHeader && kind != BandKind::PageFooter && kind != BandKind::Overlay)
                // where the next column starts: the band is printed once per column
                m_scene->addLine(QLineF(columnWidth, y, columnWidth, y + h), QPen(QColor(0x40, 0x80, 0xC0), 0, Qt::DashLine))
                    ->setZValue(-1);
            for (const ReportNode &o : b->children)
                if (isReportObjectTag(o.tag) || o.tag == u"TfrxTableObject") {
                    // y is now the top of the band's body, below its caption. The item needs
                    // exactly this value to convert between canvas and band coordinates.
                    auto *it = new DesignItem(this, o, y);
                    m_scene->addItem(it);
                    if (o.name() == m_selected)
                        it->setSelected(true);
                }
            // Each band takes 16 px of caption, its height and a 4 px gap: with a first band 20 px
            // high, the second caption starts at 40.
            y += h + 4;
        }
        y += 24;
    }
    m_scene->setSceneRect(m_scene->itemsBoundingRect().adjusted(-8, -8, 8, 8));
    m_updating = false;
    showProperties();
}

// Fills the panel from the selected node, or with blanks and defaults when the name finds nothing.
// It only reads the tree; edits go back through applyProperties().
void ReportDesignerDialog::showProperties()
{
    const ReportNode *n = nodeByName(m_selected);
    const ReportNode *band = n ? bandOf(m_selected) : nullptr;
    m_updating = true;
    m_name->setText(n ? m_selected : QString());
    // Objects with an Expression attribute show that in place of Text. applyProperties() makes the
    // same choice, so the text returns to the attribute it came from.
    m_text->setPlainText(n ? (n->has(u"Expression") ? n->attr(u"Expression") : n->attr(u"Text")) : QString());
    m_left->setValue(n ? n->num(u"Left") : 0);
    m_top->setValue(n ? n->num(u"Top") : 0);
    m_width->setValue(n ? n->num(u"Width") : 0);
    m_height->setValue(n ? n->num(u"Height") : 0);
    // The height may be stored as a negative number; the panel shows its size without the sign,
    // and applyProperties() puts the minus back.
    m_fontSize->setValue(n ? std::abs(n->integer(u"Font.Height", -13)) : 13);
    m_bold->setChecked(n && (n->integer(u"Font.Style") & 1));
    // findData gives -1 for an alignment that is not in the list, which max turns into the first
    // entry, left.
    m_align->setCurrentIndex(std::max(0, m_align->findData(n ? n->attr(u"HAlign", QStringLiteral("haLeft")) : QStringLiteral("haLeft"))));
    m_frame->setValue(n ? n->integer(u"Frame.Typ") : 0);
    m_format->setText(n ? n->attr(u"DisplayFormat.FormatStr") : QString());
    m_highlight->setText(n ? n->attr(u"Highlight.Condition") : QString());
    m_bandHeight->setValue(band ? band->num(u"Height") : 0);
    m_updating = false;
}

// Writes the whole panel to the selected node as one undo step. Table and subreport objects take
// only a position, and table cells take everything except position and size.
void ReportDesignerDialog::applyProperties()
{
    ReportNode *n = nodeByName(m_selected);
    if (!n)
        return;
    // The snapshot is a copy, so n still points into the live tree afterwards.
    snapshot();
    if (n->tag == u"TfrxTableObject" || n->tag == u"TfrxSubreport") {
        // a table takes its size from its columns and rows, a subreport its
        // content from its page: only the place applies
        n->setAttr(QStringLiteral("Left"), num(m_left->value()));
        n->setAttr(QStringLiteral("Top"), num(m_top->value()));
        m_modified = true;
        rebuild();
        return;
    }
    // The editor yields bare line feeds, while the template text is stored with CR LF pairs.
    const QString text = m_text->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
    n->setAttr(n->has(u"Expression") ? QStringLiteral("Expression") : QStringLiteral("Text"), text);
    const bool cell = n->tag == u"TfrxTableCell";   // placed by its table
    if (!cell) {
        n->setAttr(QStringLiteral("Left"), num(m_left->value()));
        n->setAttr(QStringLiteral("Top"), num(m_top->value()));
        n->setAttr(QStringLiteral("Width"), num(m_width->value()));
        n->setAttr(QStringLiteral("Height"), num(m_height->value()));
    }
    n->setAttr(QStringLiteral("Font.Height"), QString::number(-m_fontSize->value()));
    const int style = n->integer(u"Font.Style");
    // Only the lowest bit, bold, is changed: a style of 3 with bold unticked becomes 2, keeping
    // the other bit.
    n->setAttr(QStringLiteral("Font.Style"), QString::number(m_bold->isChecked() ? (style | 1) : (style & ~1)));
    n->setAttr(QStringLiteral("HAlign"), m_align->currentData().toString());
    n->setAttr(QStringLiteral("Frame.Typ"), QString::number(m_frame->value()));
    // An empty format is written only over an existing one. The user can thus clear a format, and
    // objects that never had one do not gain an empty attribute.
    if (!m_format->text().isEmpty() || n->has(u"DisplayFormat.FormatStr")) {
        n->setAttr(QStringLiteral("DisplayFormat.FormatStr"), m_format->text());
        if (!n->has(u"DisplayFormat.Kind"))
            n->setAttr(QStringLiteral("DisplayFormat.Kind"), QStringLiteral("fkNumeric"));
    }
    const QString condition = m_highlight->text().trimmed();
    if (!condition.isEmpty() || n->has(u"Highlight.Condition")) {
        n->setAttr(QStringLiteral("Highlight.Condition"), condition);
        // a new condition shows in red unless the template says otherwise
        if (!condition.isEmpty() && !n->has(u"Highlight.Font.Color"))
            n->setAttr(QStringLiteral("Highlight.Font.Color"), QStringLiteral("255"));
    }
    // The height goes to the band, not the object, so it affects everything in that band. For a
    // table cell bandOf() gives null and nothing is written.
    if (ReportNode *band = bandOf(m_selected))
        band->setAttr(QStringLiteral("Height"), num(m_bandHeight->value()));
    m_modified = true;
    rebuild();
}

// Must run before a change, since it stores the state to return to. It copies the entire tree,
// keeps at most the latest 100 states, and clears redo because a new edit starts a different
// branch.
void ReportDesignerDialog::snapshot()
{
    m_undo.push_back(m_template.root());
    if (m_undo.size() > 100)
        m_undo.erase(m_undo.begin());
    m_redo.clear();
}

// Swaps the current tree with the last saved state and keeps the current one for redo(). Every
// node pointer taken earlier is stale afterwards.
void ReportDesignerDialog::undo()
{
    if (m_undo.empty())
        return;
    m_redo.push_back(m_template.root());
    m_template.root() = std::move(m_undo.back());
    m_undo.pop_back();
    m_modified = true;
    // The restored tree may lack the selected object, for example after undoing an insertion, so
    // the name is checked before the redraw.
    keepSelection();
    rebuild();
}

void ReportDesignerDialog::redo()
{
    if (m_redo.empty())
        return;
    m_undo.push_back(m_template.root());
    m_template.root() = std::move(m_redo.back());
    m_redo.pop_back();
    m_modified = true;
    keepSelection();
    rebuild();
}

void ReportDesignerDialog::selectObject(const QString &name)
{
    // an object on another page brings its page up
    const auto pages = m_template.pages();
    for (size_t i = 0; i < pages.size(); ++i)
        if (!name.isEmpty() && int(i) != m_page && pages[i]->findByName(name)) {
            // Switching pages clears the selection and rebuilds the scene, which is why the new
            // name is stored only after this loop.
            setCurrentPage(int(i));
            break;
        }
    m_selected = name;
    showProperties();
    if (!m_updating)
        for (QGraphicsItem *it : m_scene->items())
            if (auto *d = dynamic_cast<DesignItem *>(it))
                d->setSelected(d->name() == name);
}

void ReportDesignerDialog::keepSelection()
{
    if (!nodeByName(m_selected))
        m_selected.clear();
}

QString ReportDesignerDialog::selectedObject() const
{
    return m_selected;
}

// Stores the place where a drag ended, relative to the object's band. Negative values become 0,
// and the node stays in its band even when dropped over another one.
void ReportDesignerDialog::itemMoved(const QString &name, const QPointF &bandPos)
{
    ReportNode *n = nodeByName(name);
    if (!n)
        return;
    snapshot();
    n->setAttr(QStringLiteral("Left"), num(std::max(0.0, bandPos.x())));
    n->setAttr(QStringLiteral("Top"), num(std::max(0.0, bandPos.y())));
    m_selected = name;
    m_modified = true;
    // The call comes from the item's own release handler and rebuild() deletes that item, so the
    // redraw waits until control is back in the event loop.
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

// Shifts the object by exactly the given amount without snapping to the grid, stopping at the
// band's left and top edges. Each call is an undo step of its own.
void ReportDesignerDialog::moveSelected(double dx, double dy)
{
    ReportNode *n = nodeByName(m_selected);
    if (!n || n->tag == u"TfrxTableCell")   // a cell sits where its table puts it
        return;
    snapshot();
    n->setAttr(QStringLiteral("Left"), num(std::max(0.0, n->num(u"Left") + dx)));
    n->setAttr(QStringLiteral("Top"), num(std::max(0.0, n->num(u"Top") + dy)));
    m_modified = true;
    rebuild();
}

void ReportDesignerDialog::resizeSelected(double dw, double dh)
{
    ReportNode *n = nodeByName(m_selected);
    if (!n || n->tag == u"TfrxTableCell")   // a cell sits where its table puts it
        return;
    snapshot();
    // At least 1 px remains, so repeated shrinking cannot reach zero or a negative size.
    n->setAttr(QStringLiteral("Width"), num(std::max(1.0, n->num(u"Width") + dw)));
    n->setAttr(QStringLiteral("Height"), num(std::max(1.0, n->num(u"Height") + dh)));
    m_modified = true;
    rebuild();
}

// Sets one attribute as a single undo step. The value is stored as given, without a check.
void ReportDesignerDialog::setSelectedAttr(const QString &attr, const QString &value)
{
    ReportNode *n = nodeByName(m_selected);
    if (!n)
        return;
    snapshot();
    n->setAttr(attr, value);
    m_modified = true;
    rebuild();
}

// Tries 1, 2, 3 and so on, and returns the first name unused in the whole template, so numbers of
// deleted objects come back into use. Names must be unique because selection and lookup work by
// name alone.
QString ReportDesignerDialog::uniqueName(const QString &prefix) const
{
    for (int i = 1;; ++i) {
        const QString name = prefix + QString::number(i);
        if (!m_template.root().findByName(name))
            return name;
    }
}

// Adds an object to the band of the current selection, or to a band chosen from the shown page,
// selects it and returns its name. Without any band it reports through the sink, leaves the tree
// and undo list alone and returns an empty string.
QString ReportDesignerDialog::addObject(const QString &tag)
{
    ReportNode *band = bandOf(m_selected);
    if (!band)
        if (ReportNode *page = shownPage()) {
            // Takes the first data band, or the first band of any kind if there is none. With a
            // page header, master data and detail data, the header is taken first, master data
            // replaces it, and detail data no longer can.
            for (ReportNode &b : page->children)
                if ((isDataBand(bandKindOf(b.tag)) && !(band && isDataBand(bandKindOf(band->tag))))
                    || (!band && bandKindOf(b.tag) != BandKind::None))
                    band = &b;
        }
    if (!band) {
        if (m_sink)
            m_sink(QStringLiteral("模板中没有带区，无法添加对象。"));
        return QString();
    }
    snapshot();
    ReportNode o;
    o.tag = tag;
    const QString prefix = tag == u"TfrxMemoView" ? QStringLiteral("Memo") : tag == u"TfrxPictureView" ? QStringLiteral("Picture")
                           : tag == u"TfrxLineView"  ? QStringLiteral("Line")
                           : tag == u"TfrxBarCodeView" ? QStringLiteral("BarCode")
                                                       : QStringLiteral("QRCode");
    // The default box of 94.49 by 18.9 px is 25 by 5 mm. A line gets a height of 0, which makes it
    // horizontal.
    o.attrs = {{QStringLiteral("Name"), uniqueName(prefix)}, {QStringLiteral("Left"), QStringLiteral("0")},
               {QStringLiteral("Top"), QStringLiteral("0")},
               {QStringLiteral("Width"), tag == u"TfrxLineView" ? QStringLiteral("100") : QStringLiteral("94.49")},
               {QStringLiteral("Height"), tag == u"TfrxLineView" ? QStringLiteral("0") : QStringLiteral("18.9")}};
    if (tag == u"TfrxMemoView")
        o.setAttr(QStringLiteral("Text"), QStringLiteral("文本"));
    else if (tag == u"TfrxBarCodeView")
        o.setAttr(QStringLiteral("BarType"), QStringLiteral("bcCode128")), o.setAttr(QStringLiteral("Expression"), QStringLiteral("'123456'"));
    else if (tag == u"TfrxBarcode2DView")
        o.setAttr(QStringLiteral("BarType"), QStringLiteral("bcCodeQR")), o.setAttr(QStringLiteral("Expression"), QStringLiteral("'123456'")),
            o.setAttr(QStringLiteral("Height"), QStringLiteral("56")), o.setAttr(QStringLiteral("Width"), QStringLiteral("56"));
    // The name is copied out now because the node is moved from on the next line. That push may
    // also reallocate the list, so pointers to other objects in the band go stale.
    const QString name = o.name();
    band->children.push_back(std::move(o));
    m_selected = name;
    m_modified = true;
    rebuild();
    return name;
}

void ReportDesignerDialog::deleteSelected()
{
    // Null for an empty selection and for a table cell, so a single cell cannot be deleted from
    // its table.
    ReportNode *band = bandOf(m_selected);
    if (!band)
        return;
    snapshot();
    // The test compares with m_selected, so the selection can be cleared only after the erase.
    std::erase_if(band->children, [this](const ReportNode &o) { return o.name() == m_selected; });
    m_selected.clear();
    m_modified = true;
    rebuild();
}

// Returns false and leaves m_modified set when writing fails, so closing will ask again.
bool ReportDesignerDialog::save()
{
    QString err;
    if (!m_template.saveToFile(m_path, &err)) {
        if (m_sink)
            m_sink(QStringLiteral("保存失败：%1").arg(err));
        return false;
    }
    m_modified = false;
    return true;
}

void ReportDesignerDialog::keyPressEvent(QKeyEvent *e)
{
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    // Arrow keys move by one millimetre, or by one pixel with Ctrl. Shift turns the same step into
    // a change of size.
    const double step = (e->modifiers() & Qt::ControlModifier) ? 1 : kGrid;
    auto act = [&](double dx, double dy) { shift ? resizeSelected(dx, dy) : moveSelected(dx, dy); };
    // While the text box has the focus, arrows and Delete belong to its text and must not move or
    // remove the object.
    if (!m_selected.isEmpty() && !m_text->hasFocus()) {
        switch (e->key()) {
        case Qt::Key_Left: act(-step, 0); return;
        case Qt::Key_Right: act(step, 0); return;
        case Qt::Key_Up: act(0, -step); return;
        case Qt::Key_Down: act(0, step); return;
        case Qt::Key_Delete: deleteSelected(); return;
        default: break;
        }
    }
    if (e->matches(QKeySequence::Undo)) {
        undo();
        return;
    }
    if (e->matches(QKeySequence::Redo)) {
        redo();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Escape and the window's close button also come through here, so unsaved changes are asked about
// on those ways out too.
void ReportDesignerDialog::reject()
{
    if (m_modified) {
        int answer = 0;
        if (m_ask) {
            // The answer is 0 to save, 1 to discard and 2 to stay; the message box result is
            // mapped to the same numbers.
            answer = m_ask();
        } else {
            const auto b = QMessageBox::question(this, QStringLiteral("询问"), QStringLiteral("报表已修改，是否保存？"),
                                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            answer = b == QMessageBox::Yes ? 0 : b == QMessageBox::No ? 1 : 2;
        }
        // A failed save counts as staying, so the edits are not lost with the window.
        if (answer == 2 || (answer == 0 && !save()))
            return;
    }
    QDialog::reject();
}

} // namespace report
