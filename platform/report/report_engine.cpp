/*
 * Turns a loaded report template and bound tables into a PreparedReport: pages filled with
 * positioned items, held by a local layout class that lives for one run. Bands are first compiled
 * for the whole template and grouped into master blocks, then laid out row by row with page and
 * column breaks, and last the texts that show the total page count are worked out again. The row
 * cursors, the current y and the scope are shared state: expressions read them through the
 * ExprContext overrides while bands are being printed, so a step that moves one for a moment must
 * put it back. A template has to be loaded, and tables and variables bound, before prepare is
 * called.
 */
#include "report_engine.h"

#include "report_compile.h"
#include "report_prepared.h"
#include "report_rtf.h"
#include "platform/data/memtable.h"

#include <QFontMetricsF>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSet>
#include <cmath>

using namespace report;

Q_LOGGING_CATEGORY(lcReport, "report")

ReportEngine::ReportEngine() = default;
ReportEngine::~ReportEngine() = default;

bool ReportEngine::loadFromFile(const QString &path, QString *error)
{
    // The name is stored before the template is read, so it stays set when loading fails.
    m_fileName = path;
    return m_template.loadFromFile(path, error);
}

bool ReportEngine::loadFromData(const QByteArray &data, QString *error)
{
    // Data from memory has no file behind it, so a name kept from an earlier load must go.
    m_fileName.clear();
    return m_template.loadFromData(data, error);
}

void ReportEngine::clear()
{
    // Bound data sets and variables stay; clearDataSets drops the tables.
    m_template = ReportTemplate();
    m_fileName.clear();
}

void ReportEngine::setDataSet(const QString &alias, const MemTable *table)
{
    // Only the pointer is kept, so the table must outlive the binding and any prepare that uses
    // it. Passing null unbinds the alias. Keys are lower case, so "Orders" and "orders" are the
    // same entry and a second call replaces the first.
    if (table)
        m_dataSets.insert(alias.toLower(), table);
    else
        m_dataSets.remove(alias.toLower());
}

void ReportEngine::clearDataSets()
{
    m_dataSets.clear();
}

void ReportEngine::setVariable(const QString &name, const QVariant &value)
{
    // The key is lowered here because Layout::variable looks it up in lower case.
    m_variables.insert(name.toLower(), value);
}

namespace {

// One compiled band. Bands of all template pages share one list, and band numbers elsewhere are
// indexes into it, with -1 for none.
struct Band {
    BandKind kind = BandKind::None;
    QString name;
    double top = 0, height = 0;
    bool visible = true, stretched = false, startNewPage = false;
    bool printOnFirst = true, printOnLast = true, reprint = false;
    bool printIfEmpty = false;
    int source = -1;          // data source index
    int rowCount = 0;         // data band without a source
    QString childName;
    int child = -1;           // band index
    Expression condition;     // group header
    // Indexes into the objects of the PreparedReport, in the order in which they are emitted.
    std::vector<int> objects;
};

// Both are band indexes; a group without a footer keeps -1 and closeGroups then prints nothing for
// it.
struct GroupLevel {
    int header = -1, footer = -1;
};

struct DetailLevel {
    int band = -1, header = -1, footer = -1;
};

// One master data band with what is printed around and under it, as buildBlocks pairs them up from
// the order of the bands.
struct MasterBlock {
    int band = -1, header = -1, footer = -1;
    std::vector<GroupLevel> groups;     // outer to inner
    std::vector<DetailLevel> details;
};

// A report page of the template with its bands (indexes into the band list).
struct PageInfo {
    // Points into the template, which must therefore stay unchanged during the run.
    const ReportNode *node = nullptr;
    QString name;
    std::vector<MasterBlock> blocks;
    int title = -1, summary = -1, pageHeader = -1, pageFooter = -1;
    int colHeader = -1, colFooter = -1, overlay = -1;
    int background = -1;               // the page's background picture in the images
    bool isSubreport = false;          // laid out where a subreport object names it
};

// A subreport waiting for its band to be finished. x is measured from the left margin, because
// emitBand adds the margin itself, while y is a position on the page.
struct PendingSub {
    int page = -1;
    double x = 0, y = 0;
};

// Thrown by startPage and emitBand to leave any depth of nested bands at once; run catches it.
struct LayoutStopped {};

struct Source {
    QString alias;
    const MemTable *table = nullptr;
    QHash<QString, int> columns;        // lower-case name -> column
    // A source that is unbound or whose table is closed counts as empty, so its bands print no
    // rows.
    int rows() const { return table && table->isOpen() ? table->recordCount() : 0; }
};

// An item whose text needs the total page count. The cursors are copied whole, since by the time
// the total is known they have moved on to other rows.
struct Deferred {
    int page = 0, item = 0, object = 0;
    std::vector<int> cursor;
    int line = 0;
};

// Does one run: compiles the bands, lays them out and answers the expressions' questions about
// fields, variables and aggregates from its current position.
class Layout final : public ExprContext {
public:
    // Template, functions, caller variables and result are held by reference and must outlive this
    // object; the options are copied.
    Layout(const ReportTemplate &t, const QHash<QString, const MemTable *> &data,
           const QHash<QString, QVariant> &vars, const UserFunctions &fns, PreparedReport &out,
           const ReportEngine::PrepareOptions &options)
        : m_t(t), m_fns(fns), m_out(out), m_callerVars(vars), m_options(options)
    {
        // Sources: the template's data set list, then whatever else the caller bound.
        for (auto it = data.begin(); it != data.end(); ++it)
            addSource(it.key(), it.value());
        // Template variables are kept as source text and parsed when read, so they can depend on
        // the current row.
        for (const auto &c : t.root().children)
            if (c.tag == u"Variables")
                for (const auto &item : c.children)
                    if (item.has(u"Name"))
                        m_templateVars.insert(item.attr(u"Name").toLower(), item.attr(u"Value"));
    }

    bool tooLarge() const { return m_tooLarge; }

    void run()
    {
        if (!m_t.encodingNote().isEmpty())
            log(m_t.encodingNote());
        if (m_t.hasScript())
            log(QStringLiteral("报表中的脚本代码未执行"));
        // Every page is compiled before the first is laid out, because a later page may hold the
        // subreport object that turns an earlier one into a subreport. Laying out at once would
        // print that page on its own as well.
        for (const ReportNode *page : m_t.pages())
            compilePage(*page);
        // A stop keeps the pages made so far and marks the result as incomplete; prepare decides
        // whether it can still be used.
        try {
            for (size_t i = 0; i < m_pages.size(); ++i)
                if (!m_pages[i].isSubreport)
                    runPage(int(i));
        } catch (const LayoutStopped &) {
            // only the first pages were asked for (or the run was cancelled)
            m_out.complete = false;
        }
        if (m_out.pages.empty()) {
            // A template without a report page still shows one empty page.
            PreparedPage p;
            p.size = QSizeF(210 * kReportPxPerMm, 297 * kReportPxPerMm);
            m_out.pages.push_back(p);
        }
        // Runs after a stop too, so that total page texts on the kept pages show the ellipsis from
        // variable.
        resolveDeferred();
    }

    // ExprContext
    bool field(const QString &alias, const QString &name, QVariant &out) override
    {
        // False means that the alias or the column is unknown and the expression cannot be
        // evaluated. A known source without a current row gives true with an empty value instead.
        const int s = sourceIndex(alias);
        if (s < 0)
            return false;
        Source &src = m_sources[size_t(s)];
        if (!src.table || !src.table->isOpen()) {
            out = QVariant();
            return true;
        }
        // The name is tried as written first, and lowered only on a miss, which spares a string
        // copy when it is lower case already.
        auto it = src.columns.constFind(name);
        if (it == src.columns.constEnd())
            it = src.columns.constFind(name.toLower());
        if (it == src.columns.constEnd())
            return false;
        // An empty table leaves the cursor at 0, which is not below rows() and so gives an empty
        // value rather than a read outside the table.
        const int row = m_cursor[size_t(s)];
        if (row < 0 || row >= src.rows()) {
            out = QVariant();
            return true;
        }
        out = src.table->value(row, *it);
        return true;
    }

    bool variable(const QString &name, QVariant &out) override
    {
        // A trailing # is dropped, so page# and page are the same. The names handled here win over
        // caller variables, and those win over variables of the template.
        QStringView n = name;
        if (n.endsWith(u'#'))
            n.chop(1);
        if (n == u"page") {
            out = double(m_pageNo);
            return true;
        }
        if (n == u"totalpages") {
            // only the first pages laid out: the total is not known yet
            out = m_out.complete ? QVariant(double(m_totalPages)) : QVariant(QStringLiteral("…"));
            return true;
        }
        if (n == u"line") {
            out = double(m_line);
            return true;
        }
        // Only set while highlightOf tests its conditions; at other times the name is looked up
        // like an ordinary variable.
        if (n == u"value" && m_haveValue) {
            out = m_value;
            return true;
        }
        const QString key = n.toString().toLower();
        const auto c = m_callerVars.constFind(key);
        if (c != m_callerVars.constEnd()) {
            out = *c;
            return true;
        }
        const auto t = m_templateVars.constFind(key);
        if (t != m_templateVars.constEnd()) {
            // A template variable holds an expression (text in quotes).
            if (m_varDepth > 8)
                return false;
            // Evaluating the text may read further variables through this same method. The depth
            // count ends a variable that names itself, directly or through others, which would
            // otherwise recurse without end.
            ++m_varDepth;
            const Expression e = Expression::parse(*t);
            QString err;
            // Text that does not parse, or whose evaluation fails, is given back as it stands, so
            // a plain word works as a value without quotes.
            const bool ok = e.isValid() ? e.evaluate(*this, &m_fns, out, &err) : (out = *t, true);
            --m_varDepth;
            if (!ok)
                out = *t;
            return true;
        }
        return false;
    }

    // Works out an aggregate by running its argument again for each row in scope: the rows printed
    // on this page, the rows of the group being closed, or the whole source. Without a band name
    // it uses the data band being printed.
    bool aggregate(AggKind kind, const ExprNode *arg, const QString &bandName, QVariant &out) override
    {
        int bandIdx = -1;
        if (bandName.isEmpty())
            bandIdx = m_currentDataBand;
        else
            for (size_t i = 0; i < m_bands.size(); ++i)
                if (m_bands[i].name.compare(bandName, Qt::CaseInsensitive) == 0 && isDataBand(m_bands[i].kind))
                    bandIdx = int(i);
        // No data band is current, or none has that name. If several bands share the name, the
        // last one in the list is used.
        if (bandIdx < 0)
            return false;
        const Band &b = m_bands[size_t(bandIdx)];
        std::vector<int> rows;
        const auto pr = m_pageRows.constFind(bandIdx);
        // In page scope a band without printed rows has no entry, so its count and sum are 0. The
        // group range applies only to the group's own master band; an aggregate over another band
        // falls through to all its rows.
        if (m_scope == Scope::Page) {
            if (pr != m_pageRows.constEnd())
                rows = *pr;
        } else if (m_scope == Scope::Group && m_groupBand == bandIdx) {
            for (int r = m_groupFirst; r <= m_groupLast; ++r)
                rows.push_back(r);
        } else {
            const int n = b.source >= 0 ? m_sources[size_t(b.source)].rows() : b.rowCount;
            rows.reserve(size_t(n));
            for (int r = 0; r < n; ++r)
                rows.push_back(r);
        }
        // Counting takes the rows as they are, without looking at any value.
        if (kind == AggKind::Count || !arg) {
            out = double(rows.size());
            return true;
        }
        // counted holds the rows that gave a number. It seeds Min and Max with the first one, so
        // that the starting 0 cannot win, and it is the divisor of the average: 10, 20 and a value
        // that is no number give 15, not 10.
        double acc = 0;
        int counted = 0;
        // Only this band's source is moved over the rows; other sources stay where they are. The
        // cursor is put back on failure as well, or the band being printed would go on with the
        // wrong row.
        const int saved = b.source >= 0 ? m_cursor[size_t(b.source)] : 0;
        for (int r : rows) {
            if (b.source >= 0)
                m_cursor[size_t(b.source)] = r;
            QVariant v;
            QString err;
            if (!evaluateNode(arg, *this, &m_fns, v, &err)) {
                if (b.source >= 0)
                    m_cursor[size_t(b.source)] = saved;
                return false;
            }
            bool ok = false;
            const double x = toNumber(v, &ok);
            if (!ok)
                continue;
            if (kind == AggKind::Min)
                acc = counted ? std::min(acc, x) : x;
            else if (kind == AggKind::Max)
                acc = counted ? std::max(acc, x) : x;
            else
                acc += x;
            ++counted;
        }
        if (b.source >= 0)
            m_cursor[size_t(b.source)] = saved;
        // With nothing counted the average is 0 instead of a division by zero. The sum below is
        // rounded to six decimals, so 0.1 + 0.2 gives 0.3 and not 0.30000000000000004.
        if (kind == AggKind::Avg)
            acc = counted ? acc / counted : 0;
        // Sums of amounts: keep them at whole cents against float drift.
        if (kind == AggKind::Sum)
            acc = std::round(acc * 1e6) / 1e6;
        out = acc;
        return true;
    }

private:
    enum class Scope { Normal, Group, Page };

    void log(const QString &m)
    {
        // The same message can come up for each row, so it is kept and written once per run.
        if (!m_out.log.contains(m)) {
            m_out.log << m;
            qCInfo(lcReport).noquote() << m;
        }
    }

    int addSource(const QString &alias, const MemTable *t)
    {
        Source s;
        s.alias = alias.toLower();
        s.table = t;
        if (t)
            for (int c = 0; c < t->columnCount(); ++c)
                s.columns.insert(t->column(c).name.toLower(), c);
        // Sources and cursors grow together: the index of a source is also the index of its
        // current row.
        m_sources.push_back(std::move(s));
        m_cursor.push_back(0);
        return int(m_sources.size()) - 1;
    }

    int sourceIndex(const QString &alias)
    {
        for (size_t i = 0; i < m_sources.size(); ++i)
            if (m_sources[i].alias.compare(alias, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }

    int sourceOf(const ReportNode &n)
    {
        // DataSetName wins when it is present. -1 means a band bound to nothing, which is
        // different from a band whose data set was never bound.
        const QString alias = n.has(u"DataSetName") ? n.attr(u"DataSetName") : n.attr(u"DataSet");
        if (alias.isEmpty())
            return -1;
        int s = sourceIndex(alias);
        if (s < 0)
            s = addSource(alias, nullptr);    // a source nobody bound: no rows
        return s;
    }

    // ---- compile the page
    void compilePage(const ReportNode &page)
    {
        // Bands from here on belong to this page; the list already holds those of the pages before
        // it.
        const size_t firstBand = m_bands.size();
        std::vector<const ReportNode *> nodes;
        for (const auto &c : page.children)
            if (bandKindOf(c.tag) != BandKind::None)
                nodes.push_back(&c);
        // buildBlocks reads the structure from the order of the bands, so they must run from top
        // to bottom. The stable sort keeps file order for bands with the same Top.
        std::stable_sort(nodes.begin(), nodes.end(),
                         [](const ReportNode *a, const ReportNode *b) { return a->num(u"Top") < b->num(u"Top"); });
        for (const ReportNode *n : nodes) {
            Band b;
            b.kind = bandKindOf(n->tag);
            b.name = n->name();
            b.top = n->num(u"Top");
            b.height = n->num(u"Height");
            b.visible = n->flag(u"Visible", true);
            b.stretched = n->flag(u"Stretched");
            b.startNewPage = n->flag(u"StartNewPage");
            b.printOnFirst = n->flag(u"PrintOnFirstPage", true);
            b.printOnLast = n->flag(u"PrintOnLastPage", true);
            b.reprint = n->flag(u"ReprintOnNewPage");
            b.printIfEmpty = n->flag(u"PrintIfDetailEmpty");
            b.childName = n->attr(u"Child");
            if (isDataBand(b.kind)) {
                b.source = sourceOf(*n);
                // A band without a source prints once unless RowCount says otherwise. With a
                // source, the table's row count is used instead.
                b.rowCount = n->integer(u"RowCount", b.source < 0 ? 1 : 0);
            }
            if (b.kind == BandKind::GroupHeader) {
                b.condition = Expression::parse(n->attr(u"Condition"));
                if (!b.condition.isValid())
                    log(QStringLiteral("分组条件无法计算：%1").arg(n->attr(u"Condition")));
            }
            // Objects become compiled entries in the result, and the band keeps their indexes. A
            // table is expanded into its cells, which then behave like ordinary objects of the
            // band.
            for (const auto &o : n->children) {
                if (o.tag == u"TfrxTableObject") {
                    std::vector<CompiledObject> cells;
                    compileTable(o, cells, m_out.images);
                    for (CompiledObject &c : cells) {
                        // The index is taken before the push, so it is the place the new entry
                        // gets.
                        b.objects.push_back(int(m_out.objects.size()));
                        m_out.objects.push_back(std::move(c));
                    }
                    continue;
                }
                if (!isReportObjectTag(o.tag)) {
                    if (o.tag.startsWith(u"Tfrx"))
                        log(QStringLiteral("不支持的报表对象未打印：%1").arg(o.tag));
                    continue;
                }
                CompiledObject co = compileObject(o, m_out.images);
                if (co.kind == CompiledObject::Unsupported) {
                    log(QStringLiteral("不支持的报表对象未打印：%1").arg(o.tag));
                    continue;
                }
                for (const auto &p : co.parts)
                    if (p.isExpr && !p.expr.isValid())
                        log(QStringLiteral("表达式无法计算，按原文显示：%1").arg(p.literal));
                b.objects.push_back(int(m_out.objects.size()));
                m_out.objects.push_back(std::move(co));
            }
            m_bands.push_back(std::move(b));
        }
        // Child links are resolved after the page's bands have all been added, because a child may
        // lie above or below the band that names it. Only bands of the same page are searched, and
        // a band is never its own child.
        for (size_t bi = firstBand; bi < m_bands.size(); ++bi) {
            Band &b = m_bands[bi];
            if (!b.childName.isEmpty())
                for (size_t i = firstBand; i < m_bands.size(); ++i)
                    if (m_bands[i].kind == BandKind::Child && m_bands[i].name == b.childName && i != bi)
                        b.child = int(i);
        }
        PageInfo info;
        info.node = &page;
        info.name = page.name();
        if (page.has(u"BackPicture.PropData")) {
            QImage back = imageFromPropData(page.attr(u"BackPicture.PropData"));
            if (back.isNull()) {
                // The page still prints without its picture, as background stays -1.
                log(QStringLiteral("页面背景图片无法读取，未打印"));
            } else {
                info.background = int(m_out.images.size());
                m_out.images.push_back(std::move(back));
            }
        }
        buildBlocks(info, int(firstBand), int(m_bands.size()));
        m_pages.push_back(std::move(info));
        // A page that a subreport object names prints only in its place.
        for (size_t i = firstBand; i < m_bands.size(); ++i)
            for (int oi : m_bands[i].objects)
                if (m_out.objects[size_t(oi)].kind == CompiledObject::Subreport)
                    m_subPageNames.insert(m_out.objects[size_t(oi)].subPage.toLower());
        // All pages are checked again each time, since the page just compiled may name one that
        // was compiled earlier.
        for (PageInfo &p : m_pages)
            p.isSubreport = !p.name.isEmpty() && m_subPageNames.contains(p.name.toLower());
    }

    // Pairs the bands of one page by their order from top to bottom. Group headers and a header
    // wait for the data band that follows; footers go to the innermost level that still lacks one.
    void buildBlocks(PageInfo &pg, int from, int to)
    {
        std::vector<int> pendingGroups;
        int pendingHeader = -1;
        MasterBlock *cur = nullptr;
        auto &m_blocks = pg.blocks;
        for (int bi = from; bi < to; ++bi) {
            const size_t i = size_t(bi);
            switch (m_bands[i].kind) {
            case BandKind::ReportTitle: pg.title = bi; break;
            case BandKind::ReportSummary: pg.summary = bi; break;
            case BandKind::PageHeader: pg.pageHeader = bi; break;
            case BandKind::PageFooter: pg.pageFooter = bi; break;
            case BandKind::ColumnHeader: pg.colHeader = bi; break;
            case BandKind::ColumnFooter: pg.colFooter = bi; break;
            case BandKind::Overlay: pg.overlay = bi; break;
            case BandKind::GroupHeader:
                pendingGroups.push_back(bi);
                break;
            case BandKind::Header:
                pendingHeader = bi;
                break;
            case BandKind::MasterData: {
                MasterBlock m;
                m.band = bi;
                m.header = pendingHeader;
                // Group headers were collected from the top down, which gives the order outer to
                // inner that printMaster relies on.
                for (int g : pendingGroups)
                    m.groups.push_back({g, -1});
                pendingGroups.clear();
                pendingHeader = -1;
                m_blocks.push_back(std::move(m));
                // Has to be taken again after each push, because a growing vector may move its
                // blocks.
                cur = &m_blocks.back();
                break;
            }
            case BandKind::DetailData:
            case BandKind::SubdetailData:
                if (cur) {
                    // A detail above the first master band has no block to join and is left out,
                    // as are footers there.
                    cur->details.push_back({bi, pendingHeader, -1});
                    pendingHeader = -1;
                }
                break;
            case BandKind::Footer:
                if (cur) {
                    bool placed = false;
                    // Searches from the last detail back. With details A and B, the first footer
                    // goes to B, the second to A and the third to the master band.
                    for (auto it = cur->details.rbegin(); it != cur->details.rend() && !placed; ++it)
                        if (it->footer < 0 && cur->footer < 0) {
                            it->footer = bi;
                            placed = true;
                        }
                    if (!placed && cur->footer < 0)
                        cur->footer = bi;
                }
                break;
            case BandKind::GroupFooter:
                // Footers close from the inside out: with two groups, the first group footer
                // belongs to the inner one and the next to the outer one.
                if (cur)
                    for (auto it = cur->groups.rbegin(); it != cur->groups.rend(); ++it)
                        if (it->footer < 0) {
                            it->footer = bi;
                            break;
                        }
                break;
            default:
                break;
            }
        }
    }

    // ---- pages
    void runPage(int pageIndex)
    {
        // The page's band indexes are copied into members, because startPage and finishPage need
        // them and also run while the bands of a subreport page are being printed.
        const PageInfo &pg = m_pages[size_t(pageIndex)];
        const ReportNode &page = *pg.node;
        m_title = pg.title;
        m_summary = pg.summary;
        m_pageHeader = pg.pageHeader;
        m_pageFooter = pg.pageFooter;
        m_colHeader = pg.colHeader;
        m_colFooter = pg.colFooter;
        m_overlay = pg.overlay;
        m_background = pg.background;
        double w = page.num(u"PaperWidth", 210), h = page.num(u"PaperHeight", 297);
        m_landscape = page.attr(u"Orientation") == u"poLandscape";
        // Turned only when the sizes are still upright: 210 x 297 becomes 297 x 210, while a
        // template that already stores 297 x 210 is left alone.
        if (m_landscape && w < h)
            std::swap(w, h);
        m_pageSize = QSizeF(w * kReportPxPerMm, h * kReportPxPerMm);
        m_left = page.num(u"LeftMargin", 10) * kReportPxPerMm;
        m_topY = page.num(u"TopMargin", 10) * kReportPxPerMm;
        m_bottomY = m_pageSize.height() - page.num(u"BottomMargin", 10) * kReportPxPerMm;
        // Height kept free above the bottom margin for the footers that finishPage prints, taken
        // from their design heights. printBand breaks the page before a band would run into it.
        m_footerReserve = 0;
        if (m_pageFooter >= 0 && m_bands[size_t(m_pageFooter)].visible)
            m_footerReserve += m_bands[size_t(m_pageFooter)].height;
        if (m_colFooter >= 0 && m_bands[size_t(m_colFooter)].visible)
            m_footerReserve += m_bands[size_t(m_colFooter)].height;
        // The index the next page will get; startPage and finishPage compare with it to recognise
        // the first page of this template page.
        m_firstPageOfSection = int(m_out.pages.size());
        // Columns: data bands and their headers and footers flow down one
        // column after the other.
        m_columns = std::clamp(page.integer(u"Columns", 1), 1, 32);
        m_colPos.assign(1, 0);
        if (m_columns > 1) {
            const double printable = m_pageSize.width() - m_left - page.num(u"RightMargin", 10) * kReportPxPerMm;
            const double colW = page.num(u"ColumnWidth", 0) * kReportPxPerMm;
            // Without a fixed width the printable width is shared out evenly: paper 210 mm wide
            // with margins of 10 mm leaves 190 mm, so two columns start at 0 and 95 mm from the
            // left margin.
            const double step = colW > 0 ? colW : printable / m_columns;
            const QStringList given = page.attr(u"ColumnPositions.Text").split(QRegularExpression(QStringLiteral("[\\r\\n]+")),
                                                                               Qt::SkipEmptyParts);
            m_colPos.clear();
            for (int c = 0; c < m_columns; ++c) {
                bool ok = false;
                // A position given in the template wins; a missing or unreadable one falls back to
                // the even step.
                const double mm = c < given.size() ? given[c].trimmed().toDouble(&ok) : 0;
                m_colPos.push_back(ok ? mm * kReportPxPerMm : c * step);
            }
        }

        // The title comes before the first column header.
        m_holdColumnHeader = m_title >= 0 && m_bands[size_t(m_title)].visible;
        // While the hold is set, startPage leaves the column header out. It follows after the
        // title below, and later pages print it from startPage.
        startPage();
        if (m_title >= 0)
            printBand(m_title);
        if (m_holdColumnHeader) {
            m_holdColumnHeader = false;
            if (m_colHeader >= 0) {
                emitBand(m_colHeader, m_y);
                m_colMaxY = std::max(m_colMaxY, m_y);
            }
        }
        for (const MasterBlock &m : pg.blocks)
            printMaster(m);
        if (m_summary >= 0)
            printBand(m_summary);
        finishPage(true);
    }

    // Title, summary, page header, page footer and overlay span the whole page; other kinds stay
    // within their column.
    static bool isColumnBand(BandKind k)
    {
        return k != BandKind::ReportTitle && k != BandKind::ReportSummary && k != BandKind::PageHeader
               && k != BandKind::PageFooter && k != BandKind::Overlay;
    }

    double columnX(int bi) const
    {
        return m_columns > 1 && isColumnBand(m_bands[size_t(bi)].kind) ? m_colPos[size_t(m_column)] : 0;
    }

    void startPage()
    {
        // Checked before a page is added, so with maxPages 3 the fourth start stops the run.
        // newPage has finished the third page by then, so it has its footers.
        if ((m_options.maxPages > 0 && int(m_out.pages.size()) >= m_options.maxPages)
            || (m_options.cancel && m_options.cancel->load(std::memory_order_relaxed)))
            throw LayoutStopped();
        PreparedPage p;
        p.size = m_pageSize;
        p.landscape = m_landscape;
        p.background = m_background;
        m_out.pages.push_back(std::move(p));
        m_pageNo = int(m_out.pages.size());
        m_y = m_topY;
        // Page aggregates count from here, so the rows of the page before must go.
        m_pageRows.clear();
        m_pageFresh = true;
        const bool first = int(m_out.pages.size()) - 1 == m_firstPageOfSection;
        m_column = 0;
        if (m_pageHeader >= 0 && (!first || m_bands[size_t(m_pageHeader)].printOnFirst))
            emitBand(m_pageHeader, m_y);
        // Later columns of the page start at this height, below the page header.
        m_colTop = m_y;
        if (m_colHeader >= 0 && !m_holdColumnHeader)
            emitBand(m_colHeader, m_y);
        // Headers marked for reprinting whose data is still being printed come again at the top of
        // the page.
        for (int r : m_reprint)
            emitBand(r, m_y);
        m_colMaxY = m_y;
        // Subreport objects in the headers just emitted are not laid out: only printBand works
        // through the queue.
        m_pendingSubs.clear();
        // Headers do not count as content. Until printBand has placed a band, a page break would
        // only leave an empty page behind.
        m_pageFresh = true;
    }

    // The next column of the page, with its column header and reprinted
    // headers; false on the last column.
    bool nextColumn()
    {
        if (m_column + 1 >= m_columns)
            return false;
        // The depth of the finished column is noted first, since a later page-wide band must go
        // below the longest one.
        m_colMaxY = std::max(m_colMaxY, m_y);
        ++m_column;
        m_y = m_colTop;
        if (m_colHeader >= 0)
            emitBand(m_colHeader, m_y);
        for (int r : m_reprint)
            emitBand(r, m_y);
        m_pendingSubs.clear();
        m_pageFresh = true;
        return true;
    }

    // Prints the footers and the overlay of the current page at their fixed places, with
    // aggregates limited to the rows printed on this page.
    void finishPage(bool last)
    {
        const Scope saved = m_scope;
        m_scope = Scope::Page;
        double y = m_bottomY - m_footerReserve;
        if (m_colFooter >= 0) {
            const int last = m_column;
            // The column footer is printed under each column up to the current one. columnX reads
            // m_column, hence the loop over the member, and cy is a fresh copy so that each footer
            // starts at the same height.
            for (m_column = 0; m_column <= last; ++m_column) {
                double cy = y;
                emitBand(m_colFooter, cy);
            }
            m_column = last;
            y += m_bands[size_t(m_colFooter)].height;
        }
        const bool first = int(m_out.pages.size()) - 1 == m_firstPageOfSection;
        if (m_pageFooter >= 0) {
            const Band &f = m_bands[size_t(m_pageFooter)];
            if ((!first || f.printOnFirst) && (!last || f.printOnLast))
                emitBand(m_pageFooter, y);
        }
        if (m_overlay >= 0) {
            // The overlay goes to its design position below the top margin, whatever the flow has
            // reached.
            double oy = m_topY + m_bands[size_t(m_overlay)].top;
            emitBand(m_overlay, oy);
        }
        m_pendingSubs.clear();
        // A page can end in the middle of a group footer, which must carry on in its group scope.
        m_scope = saved;
    }

    void newPage()
    {
        finishPage(false);
        startPage();
    }

    double bandHeight(const Band &b)
    {
        // A stretched band grows to its lowest text: with a height of 30 and a memo at top 5 whose
        // text needs 48, it becomes 53. It never gets smaller than designed.
        double h = b.height;
        if (!b.stretched)
            return h;
        for (int oi : b.objects) {
            const CompiledObject &o = m_out.objects[size_t(oi)];
            if ((o.kind != CompiledObject::Memo && o.kind != CompiledObject::Rich) || o.stretchMode == 0 || !o.visible)
                continue;
            const double th = textHeight(o, memoValue(oi));
            h = std::max(h, o.rect.top() + std::max(o.rect.height(), th));
        }
        return h;
    }

    double textHeight(const CompiledObject &o, const QString &text)
    {
        if (text.isEmpty())
            return 0;
        QFontMetricsF fm(o.font);
        // The text has the box less the gap on both sides. The lower limit of 1 keeps the width
        // positive when the gaps are wider than the box.
        const double w = std::max(1.0, o.rect.width() - 2 * o.gapX);
        const QRectF r = fm.boundingRect(QRectF(0, 0, w, 1e6), (o.wordWrap ? Qt::TextWordWrap : 0) | Qt::AlignLeft, text);
        return r.height() + 2 * o.gapY + 1;
    }

    // Prints a band in the flow, breaking the page first when it does not fit.
    void printBand(int bi)
    {
        Band &b = m_bands[size_t(bi)];
        if (!b.visible)
            return;
        if (m_columns > 1 && !isColumnBand(b.kind)) {
            // a page-wide band goes below the longest column
            m_y = std::max(m_y, m_colMaxY);
            // Such a band starts over at the first column, and the columns after it begin below
            // it.
            m_column = 0;
        }
        // On a fresh page the break has already happened; another would leave an empty page.
        if (b.startNewPage && !m_pageFresh)
            newPage();
        const double h = bandHeight(b);
        // A band too tall for any page is still printed on a fresh one and runs over the end.
        // Without the check for a fresh page, it would leave an empty page first.
        if (m_y + h > m_bottomY - m_footerReserve && !m_pageFresh) {
            // Bands that flow in columns try the next column before a new page is started.
            if (!(m_columns > 1 && isColumnBand(b.kind) && nextColumn()))
                newPage();
        }
        // Whatever is queued from here on belongs to this band alone.
        m_pendingSubs.clear();
        const double bandTop = m_y;
        emitBand(bi, m_y, h);
        m_pageFresh = false;
        if (!m_pendingSubs.empty())
            printSubreports(bandTop);
        if (m_columns > 1 && !isColumnBand(b.kind))
            m_colTop = m_y;
        m_colMaxY = std::max(m_colMaxY, m_y);
        if (b.child >= 0 && b.child != bi)
            printBand(b.child);
    }

    // The pages that subreport objects of the band just printed name, laid
    // out in the flow from the objects' places.
    void printSubreports(double bandTop)
    {
        // Taken out of the member first, because the bands printed below fill and clear the same
        // queue.
        const std::vector<PendingSub> subs = std::move(m_pendingSubs);
        m_pendingSubs.clear();
        // Limits the nesting, as a subreport page may name itself or one that leads back to it.
        if (m_subDepth >= 4) {
            log(QStringLiteral("子报表嵌套过深，未打印"));
            return;
        }
        const double bandEnd = m_y;
        const int startPage = int(m_out.pages.size());
        // Subreports of one band stand side by side, so the flow goes on below the longest. If the
        // band ends at 300 and two subreports end at 520 and 410, the next band starts at 520.
        double lowest = bandEnd;
        for (const PendingSub &sub : subs) {
            const PageInfo &pg = m_pages[size_t(sub.page)];
            const double savedX = m_xOff;
            ++m_subDepth;
            m_xOff = sub.x;
            // a subreport starts at its object; a later page break takes the rest
            m_y = int(m_out.pages.size()) == startPage ? sub.y : m_topY;
            // The band above is already on this page, so bands of the subreport that do not fit
            // must be able to break it.
            m_pageFresh = false;
            if (pg.title >= 0)
                printBand(pg.title);
            for (const MasterBlock &m : pg.blocks)
                printMaster(m);
            if (pg.summary >= 0)
                printBand(pg.summary);
            --m_subDepth;
            m_xOff = savedX;
            // After a page break, heights from the old page mean nothing on the new one, so the
            // last position replaces the maximum.
            lowest = int(m_out.pages.size()) == startPage ? std::max(lowest, m_y) : m_y;
        }
        m_y = std::max(int(m_out.pages.size()) == startPage ? bandEnd : m_topY, lowest);
        (void)bandTop;
    }

    // Places a band's objects at y and moves y below it.
    void emitBand(int bi, double &y, double height = -1)
    {
        const Band &b = m_bands[size_t(bi)];
        if (!b.visible)
            return;
        const double h = height >= 0 ? height : bandHeight(b);
        PreparedPage &page = m_out.pages.back();
        const double x = m_left + m_xOff + columnX(bi);
        for (int oi : b.objects) {
            const CompiledObject &o = m_out.objects[size_t(oi)];
            if (!o.visible)
                continue;
            if (o.kind == CompiledObject::Subreport) {
                // Only queued here: the band must be complete before its subreports can move the
                // flow or break the page.
                const int target = pageNamed(o.subPage);
                if (target < 0)
                    log(QStringLiteral("子报表的页面不存在：%1").arg(o.subPage));
                else
                    m_pendingSubs.push_back({target, m_xOff + columnX(bi) + o.rect.left(), y + o.rect.top()});
                continue;
            }
            PageItem item;
            item.object = oi;
            // Object positions are relative to the band, so they are shifted by margin, subreport
            // offset, column and the band's y.
            item.rect = o.rect.translated(x, y);
            switch (o.kind) {
            case CompiledObject::Memo:
            case CompiledObject::Rich:
                item.text = memoValue(oi);
                if (o.kind == CompiledObject::Rich)
                    item.html = richHtml(o.rich, [this, &o](const RichRun &r) { return partsText(o, r.parts); });
                if (!o.highlights.empty()) {
                    // Chosen from the text just worked out. A highlight that is not visible drops
                    // the item, though the band keeps its height.
                    item.highlight = qint8(highlightOf(o, item.text));
                    if (item.highlight >= 0 && !o.highlights[size_t(item.highlight)].visible)
                        continue;
                }
                // Mode 1 grows the box to its own text, mode 2 down to the bottom of the band.
                // Neither makes it smaller than designed.
                if (b.stretched && o.stretchMode == 1)
                    item.rect.setHeight(std::max(o.rect.height(), textHeight(o, item.text)));
                else if (b.stretched && o.stretchMode == 2)
                    item.rect.setHeight(std::max(o.rect.height(), h - o.rect.top()));
                if (o.usesTotalPages) {
                    Deferred d;
                    d.page = int(m_out.pages.size()) - 1;
                    d.item = int(page.items.size());
                    d.object = oi;
                    d.cursor = m_cursor;
                    d.line = m_line;
                    m_deferred.push_back(std::move(d));
                }
                break;
            case CompiledObject::Picture:
                // The picture of the template is the default. A field that can be read replaces
                // it, and an empty or undecodable value gives no picture instead of the default;
                // only an unknown field keeps it.
                item.image = o.staticImage;
                if (!o.dataField.isEmpty()) {
                    QVariant v;
                    if (field(o.dataSet, o.dataField, v)) {
                        const QByteArray bytes = v.toByteArray();
                        QImage img;
                        if (!bytes.isEmpty() && img.loadFromData(bytes)) {
                            item.image = int(m_out.images.size());
                            m_out.images.push_back(std::move(img));
                        } else {
                            item.image = -1;
                        }
                    }
                }
                break;
            case CompiledObject::BarCode:
            case CompiledObject::QrCode:
                item.text = codeValue(o, oi);
                break;
            case CompiledObject::CheckBox: {
                QVariant v;
                QString err;
                if (o.checkExpr.isValid())
                    o.checkExpr.evaluate(*this, &m_fns, v, &err);
                else if (!o.dataField.isEmpty())
                    field(o.dataSet, o.dataField, v);
                // A truth value counts as it is; anything else is checked when its number is not
                // 0.
                item.checked = v.typeId() == QMetaType::Bool ? v.toBool() : toNumber(v) != 0;
                break;
            }
            default:
                break;
            }
            // nested subreports and zero-height bands can multiply without end
            if (++m_itemCount > m_options.maxItems) {
                // Tells this stop apart from the page limit: prepare gives up on the result here,
                // but keeps the first pages there.
                m_tooLarge = true;
                throw LayoutStopped();
            }
            page.items.push_back(std::move(item));
        }
        // Moves the caller's y, which is the flow position m_y for bands in the flow and a local
        // copy for fixed places.
        y += h;
    }

    int pageNamed(const QString &name) const
    {
        // Only pages marked as subreports can be found, compared without regard to case.
        for (size_t i = 0; i < m_pages.size(); ++i)
            if (m_pages[i].isSubreport && m_pages[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }

    // The first highlight whose condition holds for the printed value.
    int highlightOf(const CompiledObject &o, const QString &text)
    {
        // Conditions should see the raw value where there is one: a field or a single expression
        // gives the number itself, not its formatted text. Mixed text is tested as printed.
        QVariant value = text;
        if (!o.dataField.isEmpty() && o.parts.empty())
            field(o.dataSet, o.dataField, value);
        else if (o.parts.size() == 1 && o.parts.front().isExpr && o.parts.front().expr.isValid()) {
            QString err;
            o.parts.front().expr.evaluate(*this, &m_fns, value, &err);
        }
        m_value = value;
        m_haveValue = true;
        int found = -1;
        for (size_t i = 0; i < o.highlights.size() && found < 0; ++i) {
            const Highlight &h = o.highlights[i];
            QVariant v;
            QString err;
            if (!h.condition.isValid()) {
                log(QStringLiteral("突出显示条件无法计算：%1").arg(h.condition.source()));
                // A condition that cannot be evaluated is logged and skipped, so a later highlight
                // may still apply.
                continue;
            }
            if (!h.condition.evaluate(*this, &m_fns, v, &err)) {
                log(QStringLiteral("突出显示条件无法计算：%1（%2）").arg(h.condition.source(), err));
                continue;
            }
            if (v.typeId() == QMetaType::Bool ? v.toBool() : toNumber(v) != 0)
                found = int(i);
        }
        // Switched off again, so that value is not answered from this object anywhere else.
        m_haveValue = false;
        return found;
    }

    QString codeValue(const CompiledObject &o, int oi)
    {
        if (o.codeExpr.isValid()) {
            QVariant v;
            QString err;
            if (o.codeExpr.evaluate(*this, &m_fns, v, &err))
                return toText(v);
            log(QStringLiteral("条码表达式无法计算：%1（%2）").arg(o.codeExpr.source(), err));
            // A failed expression gives no text for the code, unlike a memo, which shows its
            // expression as written.
            return QString();
        }
        return partsText(o, o.parts);
    }

    QString memoValue(int oi)
    {
        const CompiledObject &o = m_out.objects[size_t(oi)];
        // The data field counts only when the object has no text of its own.
        if (!o.dataField.isEmpty() && o.parts.empty()) {
            QVariant v;
            if (!field(o.dataSet, o.dataField, v))
                return QString();
            return formatted(o, v);
        }
        return partsText(o, o.parts);
    }

    QString formatted(const CompiledObject &o, const QVariant &v)
    {
        // Applies to numbers only: a text "0" is still shown.
        if (o.hideZeros && isNumber(v) && toNumber(v) == 0)
            return QString();
        return applyDisplayFormat(o.displayKind, o.displayFormat, v);
    }

    // Literal runs as they stand, expressions by the object's display format.
    QString partsText(const CompiledObject &o, const std::vector<TextPart> &parts)
    {
        QString out;
        for (const TextPart &p : parts) {
            if (!p.isExpr) {
                out += p.literal;
                continue;
            }
            QVariant v;
            QString err;
            if (p.expr.isValid() && p.expr.evaluate(*this, &m_fns, v, &err)) {
                out += formatted(o, v);
            } else {
                // Shown as written, never run.
                out += p.literal;
                if (p.expr.isValid())
                    log(QStringLiteral("表达式无法计算，按原文显示：%1（%2）").arg(p.literal, err));
            }
        }
        return out;
    }

    // ---- data bands
    void printMaster(const MasterBlock &m)
    {
        const Band &mb = m_bands[size_t(m.band)];
        // A source decides the row count; RowCount counts only for a band without one. With no
        // rows the header and footer are left out too.
        const int rows = mb.source >= 0 ? m_sources[size_t(mb.source)].rows() : mb.rowCount;
        if (rows <= 0 || !mb.visible)
            return;
        std::vector<QVariant> lastKeys(m.groups.size());
        // The first row of the open group on each level, from which closeGroups forms the range
        // for aggregates.
        std::vector<int> groupStart(m.groups.size(), 0);
        if (m.header >= 0) {
            // Printed before it joins the reprint list; a page break caused by the header itself
            // would otherwise print it twice.
            printBand(m.header);
            if (m_bands[size_t(m.header)].reprint)
                m_reprint.push_back(m.header);
        }
        for (int r = 0; r < rows; ++r) {
            // Must come before the group conditions, which read their fields from the current row.
            if (mb.source >= 0)
                m_cursor[size_t(mb.source)] = r;
            // Find the outermost group whose key changed.
            size_t changed = m.groups.size();
            std::vector<QVariant> keys(m.groups.size());
            for (size_t g = 0; g < m.groups.size(); ++g) {
                QString err;
                m_bands[size_t(m.groups[g].header)].condition.evaluate(*this, &m_fns, keys[g], &err);
                // Keys are compared as text. The first row opens each level, and a change on an
                // outer level also closes and reopens the inner ones, even if their own keys stay
                // the same.
                if (changed == m.groups.size() && (r == 0 || toText(keys[g]) != toText(lastKeys[g])))
                    changed = g;
            }
            if (changed < m.groups.size()) {
                // With the keys A, A, B, the change at row 2 closes the group over rows 0 to 1 and
                // starts the next at 2; the closing call after the loop then covers row 2.
                if (r > 0)
                    closeGroups(m, changed, groupStart, r - 1);
                for (size_t g = changed; g < m.groups.size(); ++g) {
                    groupStart[g] = r;
                    const int gh = m.groups[g].header;
                    m_currentDataBand = m.band;
                    printBand(gh);
                    if (m_bands[size_t(gh)].reprint)
                        m_reprint.push_back(gh);
                }
            }
            lastKeys = keys;
            m_currentDataBand = m.band;
            m_line = r + 1;
            printBand(m.band);
            // Noted after printing, because the band may have started a new page, which clears the
            // list. The row then counts on the page where it was printed.
            m_pageRows[m.band].push_back(r);
            for (const DetailLevel &d : m.details)
                printDetail(d);
        }
        if (!m.groups.empty())
            closeGroups(m, 0, groupStart, rows - 1);
        // Taken off the list before the footer, so a page break there does not repeat the header.
        // Without a header this is -1, which is never on the list.
        std::erase(m_reprint, m.header);
        if (m.footer >= 0) {
            m_currentDataBand = m.band;
            printBand(m.footer);
        }
    }

    // Prints the footers from the innermost level out to the given one, with aggregates limited to
    // the rows from the start of each group to lastRow.
    void closeGroups(const MasterBlock &m, size_t outermost, const std::vector<int> &groupStart, int lastRow)
    {
        const Band &mb = m_bands[size_t(m.band)];
        const int now = mb.source >= 0 ? m_cursor[size_t(mb.source)] : 0;
        // The caller has already moved to the first row of the next group. Fields in the footer
        // must show the closing group, so the cursor steps back and is restored at the end.
        if (mb.source >= 0)
            m_cursor[size_t(mb.source)] = lastRow;
        for (size_t g = m.groups.size(); g-- > outermost;) {
            // The group is over, so its header must not come again if the footer starts a new
            // page.
            std::erase(m_reprint, m.groups[g].header);
            if (m.groups[g].footer < 0)
                continue;
            const Scope saved = m_scope;
            m_scope = Scope::Group;
            m_groupBand = m.band;
            m_groupFirst = groupStart[g];
            m_groupLast = lastRow;
            m_currentDataBand = m.band;
            printBand(m.groups[g].footer);
            m_scope = saved;
        }
        if (mb.source >= 0)
            m_cursor[size_t(mb.source)] = now;
    }

    void printDetail(const DetailLevel &d)
    {
        const Band &db = m_bands[size_t(d.band)];
        const int rows = db.source >= 0 ? m_sources[size_t(db.source)].rows() : db.rowCount;
        if (rows <= 0 || !db.visible)
            return;
        // The master row goes on after the details, so its line number and current band are put
        // back at the end.
        const int savedLine = m_line;
        const int savedBand = m_currentDataBand;
        if (d.header >= 0)
            printBand(d.header);
        // Starts again at the first row of its source for each master row.
        for (int r = 0; r < rows; ++r) {
            if (db.source >= 0)
                m_cursor[size_t(db.source)] = r;
            m_currentDataBand = d.band;
            m_line = r + 1;
            printBand(d.band);
            m_pageRows[d.band].push_back(r);
        }
        if (d.footer >= 0) {
            m_currentDataBand = d.band;
            printBand(d.footer);
        }
        m_line = savedLine;
        m_currentDataBand = savedBand;
    }

    void resolveDeferred()
    {
        // The page count is final now. Each waiting text is worked out again with the row, line
        // and page number put back; its box keeps the size from the first pass.
        m_totalPages = int(m_out.pages.size());
        for (const Deferred &d : m_deferred) {
            m_cursor = d.cursor;
            m_line = d.line;
            m_pageNo = d.page + 1;
            PageItem &item = m_out.pages[size_t(d.page)].items[size_t(d.item)];
            item.text = memoValue(d.object);
            const CompiledObject &o = m_out.objects[size_t(d.object)];
            if (o.kind == CompiledObject::Rich)
                item.html = richHtml(o.rich, [this, &o](const RichRun &r) { return partsText(o, r.parts); });
            if (!o.highlights.empty())
                item.highlight = qint8(highlightOf(o, item.text));
        }
    }

    const ReportTemplate &m_t;
    const UserFunctions &m_fns;
    PreparedReport &m_out;
    const QHash<QString, QVariant> &m_callerVars;
    const ReportEngine::PrepareOptions m_options;
    QHash<QString, QString> m_templateVars;
    int m_varDepth = 0;

    std::vector<Source> m_sources;
    // Current row of each source, under the same index as m_sources.
    std::vector<int> m_cursor;
    std::vector<Band> m_bands;
    std::vector<PageInfo> m_pages;
    QSet<QString> m_subPageNames;
    std::vector<PendingSub> m_pendingSubs;
    int m_subDepth = 0;
    qint64 m_itemCount = 0;
    bool m_tooLarge = false;
    // Shift of the subreport being printed, measured from the left margin; 0 outside subreports.
    double m_xOff = 0;
    int m_columns = 1, m_column = 0;
    std::vector<double> m_colPos;
    // Where the columns of this page begin, and the lowest point reached in any of them.
    double m_colTop = 0, m_colMaxY = 0;
    QVariant m_value;
    bool m_haveValue = false;
    bool m_holdColumnHeader = false;
    int m_title = -1, m_summary = -1, m_pageHeader = -1, m_pageFooter = -1;
    int m_colHeader = -1, m_colFooter = -1, m_overlay = -1;
    int m_background = -1;
    // Headers to repeat on each new page or column, in the order they were opened: the block's
    // header, then outer to inner groups.
    std::vector<int> m_reprint;

    QSizeF m_pageSize;
    bool m_landscape = false;
    // Page positions in pixels. m_y is where the next band goes.
    double m_left = 0, m_topY = 0, m_bottomY = 0, m_footerReserve = 0, m_y = 0;
    bool m_pageFresh = true;
    int m_firstPageOfSection = 0;
    int m_pageNo = 1, m_totalPages = 0, m_line = 0;
    // The band that an aggregate without a band name refers to.
    int m_currentDataBand = -1;

    Scope m_scope = Scope::Normal;
    int m_groupBand = -1, m_groupFirst = 0, m_groupLast = -1;
    // Rows printed on the current page for each data band, the basis of aggregates in page scope.
    QHash<int, std::vector<int>> m_pageRows;
    std::vector<Deferred> m_deferred;
};

} // namespace

// Each call lays out from scratch and leaves the engine unchanged. Returns null with a message
// when there is no template, too many items or a cancelled run. Reaching the page limit is no
// error and returns the pages so far, marked as incomplete.
std::shared_ptr<const PreparedReport> ReportEngine::prepare(QString *error, const PrepareOptions &options) const
{
    if (m_template.isEmpty()) {
        if (error)
            *error = QStringLiteral("没有载入报表模板");
        return nullptr;
    }
    auto out = std::make_shared<PreparedReport>();
    Layout layout(m_template, m_dataSets, m_variables, m_functions, *out, options);
    layout.run();
    if (layout.tooLarge()) {
        if (error)
            *error = QStringLiteral("报表内容过多（超过 %1 个对象），已停止排版").arg(options.maxItems);
        return nullptr;
    }
    // Layout stops quietly when cancelled, so the flag is asked again here to keep a partial
    // result from being taken for a finished one.
    if (options.cancel && options.cancel->load()) {
        if (error)
            *error = QStringLiteral("排版已取消");
        return nullptr;
    }
    return out;
}
