/*
 * Loads grid and label layouts, renames labels by them, and holds window, painting and
 * category-tree helpers. A load asks the server for the operator's rows first and turns to the
 * local database when that yields nothing, so a failed request and a missing layout end the same
 * way. Label rows go on to ApplyLabelCfg, which walks the widget tree and looks up each caption.
 * Tree nodes carry a NODEDATA in their item data, written by FillTreeFromDataSet and read back
 * through NodeData.
 */
#include "grid_layout.h"

#include "core/data_colours.h"
#include "datamodule.h"
#include "generic_senders.h"
#include "globals.h"
#include "messages.h"
#include "sql_text.h"
#include "startup.h"

#include "platform/data/memtable.h"
#include "platform/localdb/localdb.h"
#include "platform/net/http_client.h"

#include <QApplication>
#include <QCheckBox>
#include <QHash>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// The operator's rows of a layout; empty when there are none or the request failed.
std::vector<GridLayoutRow> serverRows(const QString &gridName, bool shownOnly, HttpClient &client)
{
    QString condition = QStringLiteral("staffid=") + SqlNumber(qint64(RequestSession().OpId)) + QStringLiteral(" and gridname=")
                        + SqlText(gridName);
    QString sort;
    if (shownOnly) {
        condition += QStringLiteral(" and m_showflag=1");
        sort = QStringLiteral("m_colno asc");
    } else {
        sort = QStringLiteral("m_showflag desc,m_colno asc");
    }
    MemTable table;
    if (!SrvGetPackData(table, client, 0, QStringLiteral("aa_stafflvcfg"), QStringLiteral("*"), sort, 1, condition))
        return {};
    return readGridLayoutRows(table);
}

// The local rows of a layout. The name goes in as a parameter; shown flags
// may be stored as 1 or -1, so "shown" is any value but 0.
std::vector<GridLayoutRow> localRows(const QString &gridName, bool shownOnly)
{
    LocalDb db;
    bool open = false;
    // With the data module present the connection comes from its pool; otherwise the file in
    // AppPath is opened directly.
    if (Clt_DM1)
        open = Clt_DM1->OpenPooled(RequestSession().PoolGridCfgName, db);
    else
        open = db.open(RequestSession().AppPath + QLatin1Char('/') + GridCfgFileName, RequestSession().LocalDbPassword);
    if (!open)
        return {};
    const QString sql = shownOnly
        ? QStringLiteral("select * from s_gridcfg where gridname=? and m_showflag<>0 order by m_colno asc")
        : QStringLiteral("select * from s_gridcfg where gridname=? order by (m_showflag<>0) asc, m_colno asc");
    MemTable table;
    if (!db.queryInto(table, sql, {gridName}))
        return {};
    return readGridLayoutRows(table);
}

HttpClient &layoutClient()
{
    // the data module's client when it exists (same settings); it may be used
    // by several threads at once
    if (Clt_DM1)
        return Clt_DM1->NHP_GridCfg;
    // Built on the first call that finds no data module and kept until the program ends, so the
    // returned reference stays valid.
    static HttpClient client;
    return client;
}

// Label loads have a client apart from the grid layouts. The choice is made on each call, so the
// fallback is left once the data module exists.
HttpClient &labelClient()
{
    if (Clt_DM1)
        return Clt_DM1->NHP_LabelCfg;
    static HttpClient client;
    return client;
}

} // namespace

// Three characters such as "名称：" give 9 points, six give 8.5, seven or more give 8.
double LabelPointSize(qsizetype captionLength)
{
    // a longer caption gets a little smaller so its label column stays
    // narrow, never so small that it cannot be read
    return captionLength <= 5 ? 9.0 : captionLength == 6 ? 8.5 : 8.0;
}

namespace {

// Four names must match whole, while LB_FixedFlag may stand anywhere in the name, so LB_FixedFlag2
// is kept too.
bool isPlainLabelKept(const QLabel *label)
{
    static const QStringList kept = {QStringLiteral("LB_UpdateLog"), QStringLiteral("LB_GoodsItem"),
                                     QStringLiteral("LB_BillTitle"), QStringLiteral("LB_RightMsg")};
    const QString name = label->objectName();
    return kept.contains(name) || name.contains(QLatin1String("LB_FixedFlag"));
}

void applyLabels(QWidget *container, const std::vector<GridLayoutRow> &rows)
{
    // children() lists direct children only; the recursion below reaches the deeper ones, also
    // inside hidden widgets.
    for (QObject *child : container->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (!w)
            continue;
        auto *label = qobject_cast<QLabel *>(w);
        // plain labels only: a class derived from the label keeps its caption
        if (label && label->metaObject() == &QLabel::staticMetaObject && !label->isHidden() && !isPlainLabelKept(label)) {
            // The lookup goes by the text shown now, so a label already renamed is found again
            // only if its new caption is itself a system caption.
            QString caption = LabelCaption(rows, label->text());
            if (caption.isEmpty())
                caption = label->text();   // no row for it: the design caption stays
            label->setText(caption);
            QFont f = label->font();
            f.setPointSizeF(LabelPointSize(caption.size()));
            label->setFont(f);
        }
        applyLabels(w, rows);
    }
}

// Climbs from item to its top node. FillTreeFromDataSet asks this before each move, since a node
// hung below its own descendant would form a loop.
bool isAncestorOrSelf(const QTreeWidgetItem *maybeAncestor, const QTreeWidgetItem *item)
{
    for (const QTreeWidgetItem *p = item; p; p = p->parent())
        if (p == maybeAncestor)
            return true;
    return false;
}

} // namespace

// The source depends only on whether the server gave rows. The default text is set even when the
// local rows are empty too, so callers must check rows itself.
GridCfgResult LoadGridCfg(const QString &gridName, bool shownOnly, HttpClient &client)
{
    GridCfgResult r;
    r.rows = serverRows(gridName, shownOnly, client);
    if (!r.rows.empty()) {
        r.source = GridCfgCustomText;
        return r;
    }
    r.rows = LoadLocalGridCfg(gridName, shownOnly);
    r.source = GridCfgDefaultText;
    return r;
}

GridCfgResult LoadGridCfg(const QString &gridName, bool shownOnly)
{
    return LoadGridCfg(gridName, shownOnly, layoutClient());
}

std::vector<GridLayoutRow> LoadLocalGridCfg(const QString &gridName, bool shownOnly)
{
    return localRows(gridName, shownOnly);
}

// The server part takes shown rows only, while the local fallback also takes hidden ones, so there
// a caption matches whatever its flag.
std::vector<GridLayoutRow> LoadLabelCfg(const QString &gridName, HttpClient &client)
{
    std::vector<GridLayoutRow> rows = serverRows(gridName, true, client);
    if (rows.empty())
        rows = LoadLocalLabelCfg(gridName);
    return rows;
}

std::vector<GridLayoutRow> LoadLabelCfg(const QString &gridName)
{
    return LoadLabelCfg(gridName, labelClient());
}

std::vector<GridLayoutRow> LoadLocalLabelCfg(const QString &gridName)
{
    return localRows(gridName, false);
}

// Rows hold captions without the colon, so the full-width one is added both for the comparison and
// to the result. The first matching row wins; a caption that does not end in that colon matches
// nothing.
QString LabelCaption(const std::vector<GridLayoutRow> &rows, const QString &caption)
{
    const QString colon = QStringLiteral("：");
    for (const GridLayoutRow &r : rows)
        if (r.d_colcaption + colon == caption)
            return r.m_colcaption + colon;
    return QString();
}

void ApplyLabelCfg(QWidget *container, const std::vector<GridLayoutRow> &rows)
{
    if (container)
        applyLabels(container, rows);
}

QString GridCfgCaption(const GridLayoutRow &row)
{
    return row.m_colcaption;
}

// Searches all top-level windows and treats any mode but 1 as closing. Each break ends the search
// in one area or tab widget only, so the same caption in another one is handled as well.
void MainTabPage(int mode, const QString &caption)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        for (QMdiArea *area : top->findChildren<QMdiArea *>()) {
            for (QMdiSubWindow *sub : area->subWindowList()) {
                if (sub->windowTitle() != caption)
                    continue;
                if (mode == 1)
                    area->setActiveSubWindow(sub);
                else
                    sub->close();
                break;
            }
        }
        for (QTabWidget *tabs : top->findChildren<QTabWidget *>()) {
            for (int i = 0; i < tabs->count(); ++i) {
                if (tabs->tabText(i) != caption)
                    continue;
                if (mode == 1) {
                    tabs->setCurrentIndex(i);
                } else {
                    // The pointer is fetched first because removeTab shifts the indexes and does
                    // not delete the page. deleteLater waits for the event loop, so tab widgets
                    // nested in the page stay valid for the rest of this loop.
                    QWidget *page = tabs->widget(i);
                    tabs->removeTab(i);
                    page->deleteLater();
                }
                break;
            }
        }
    }
}

void EnsureMinFormSize(QWidget *form)
{
    if (!form)
        return;
    // Each side grows on its own and neither shrinks: 700 by 600 becomes 835 by 600. No lasting
    // minimum is set.
    form->resize(std::max(form->width(), 835), std::max(form->height(), 500));
}

void SizeFormToMain(QWidget *form)
{
    // before the main window has recorded its size there is nothing to follow
    if (!form || RequestSession().MainClientWidth <= 0 || RequestSession().MainClientHeight <= 0)
        return;
    // The integer division comes first and drops the remainder: 1366 gives 341 * 3 = 1023.
    form->resize(RequestSession().MainClientWidth / 4 * 3, RequestSession().MainClientHeight / 4 * 3);
}

void PopupUnder(QWidget *control, QMenu *menu)
{
    if (!control || !menu)
        return;
    // popup returns while the menu is still open, so the menu must outlive this call.
    menu->popup(control->mapToGlobal(QPoint(0, control->height())));
}

// Row 0 and column 0 are tested first and so look like headers even when selected. Every path
// restores the painter, so pens and fonts set here do not reach the next cell.
bool StringGridDrawCell(QPainter *p, const QStyleOptionViewItem &option, int column, int row, const QString &text)
{
    const QRect r = option.rect;
    const QPalette &pal = option.palette;
    QFont plain = option.font;
    plain.setBold(false);
    QFont bold = option.font;
    bold.setBold(true);
    p->save();
    const bool selected = option.state & QStyle::State_Selected;
    if (row == 0 || column == 0) {
        p->fillRect(r, pal.button());
        p->setPen(pal.color(QPalette::ButtonText));
        p->setFont(plain);
        p->drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text);
    } else if (selected) {
        // Column 0 was handled above, so this means column 1. The restore balances the save before
        // the default painting takes over.
        if (column < 2) {
            p->restore();
            return false;
        }
        // Filled with the base colour instead of the highlight, so the bold text keeps its usual
        // background when selected.
        p->fillRect(r, pal.base());
        p->setPen(QColor(DataColour::LayoutCaption));
        p->setFont(bold);
        p->drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text);
    } else if (column == 1) {
        p->fillRect(r, pal.button());
        p->setPen(QColor(DataColour::LayoutText));
        p->setFont(plain);
        p->drawText(r.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    } else {
        // A background brush carried by the option wins over the palette's base colour.
        p->fillRect(r, option.backgroundBrush.style() != Qt::NoBrush ? option.backgroundBrush : pal.base());
        p->setPen(QColor(DataColour::LayoutCaption));
        p->setFont(bold);
        p->drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text);
    }
    p->restore();
    return true;
}

// Reaches boxes at any depth. The exact class test leaves out types derived from QCheckBox, and
// disabled boxes keep their state. A box that really changes emits its signals, so connected slots
// run during the loop.
void CheckAllBoxes(QWidget *panel, bool state)
{
    if (!panel)
        return;
    for (QCheckBox *box : panel->findChildren<QCheckBox *>())
        if (box->metaObject() == &QCheckBox::staticMetaObject && box->isEnabled())
            box->setChecked(state);
}

// A null item, or one without stored NODEDATA, gives the defaults: ids 0 and empty texts.
NODEDATA NodeData(const QTreeWidgetItem *item)
{
    return item ? item->data(0, Qt::UserRole).value<NODEDATA>() : NODEDATA();
}

QString SelectedLevelCode(const QTreeWidget *tree)
{
    if (!tree)
        return {};
    // When several nodes are selected, only the first in this list counts.
    const QList<QTreeWidgetItem *> sel = tree->selectedItems();
    if (sel.isEmpty() || sel.first() == tree->topLevelItem(0))
        return {};
    return NodeData(sel.first()).levelcode;
}

// Works in two passes: every row first becomes a top-level node recorded by id, then nodes move
// under their parents, so a child may precede its parent in the data. Clearing deletes the old
// items, so pointers to them must not be kept.
void FillTreeFromDataSet(MemTable &data, bool withRoot, QTreeWidget *tree, const QString &keyColumn)
{
    if (!tree)
        return;
    tree->setUpdatesEnabled(false);
    tree->clear();
    QIcon icon;
    if (Clt_DM1 && Clt_DM1->cxImgs_Tree.size() >= 2) {
        icon.addPixmap(Clt_DM1->cxImgs_Tree[0].pixmap(24), QIcon::Normal);
        icon.addPixmap(Clt_DM1->cxImgs_Tree[1].pixmap(24), QIcon::Selected);
    }
    QHash<QString, QTreeWidgetItem *> byId;
    auto addTop = [&](const NODEDATA &d) {
        auto *item = new QTreeWidgetItem(QStringList{d.name});
        item->setData(0, Qt::UserRole, QVariant::fromValue(d));
        if (!icon.isNull())
            item->setIcon(0, icon);
        tree->addTopLevelItem(item);
        return item;
    };
    QTreeWidgetItem *root = nullptr;
    if (withRoot) {
        root = addTop(NODEDATA{-1, -1, LangText(QStringLiteral("全部")), QStringLiteral("-1"), QStringLiteral("-1")});
        // Recorded under "-1" so that rows with parentid -1 find the root in the second pass.
        byId.insert(QStringLiteral("-1"), root);
    }
    const int cId = data.findColumn(keyColumn), cParent = data.findColumn(u"parentid"), cName = data.findColumn(u"name"),
              cLevel = data.findColumn(u"levelcode"), cCode = data.findColumn(u"tablecode");
    for (int r = 0; r < data.recordCount(); ++r) {
        NODEDATA d;
        // A column missing from the data gives 0 or an empty text.
        d.id = cId >= 0 ? qint32(data.intValue(r, cId)) : 0;
        d.parentid = cParent >= 0 ? qint32(data.intValue(r, cParent)) : 0;
        d.name = cName >= 0 ? data.text(r, cName) : QString();
        d.levelcode = cLevel >= 0 ? data.text(r, cLevel) : QString();
        d.tablecode = cCode >= 0 ? data.text(r, cCode) : QString();
        // With a repeated id the later row replaces the earlier one here and receives the
        // children.
        byId.insert(QString::number(d.id), addTop(d));
    }
    // move each top node under its parent, in data order; never under itself
    // or one of its own children (a loop in the data stays at the top)
    std::vector<QTreeWidgetItem *> tops;
    // The nodes are listed before any move, because taking one out shifts the indexes of the rest.
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        tops.push_back(tree->topLevelItem(i));
    for (QTreeWidgetItem *item : tops) {
        if (item == root)
            continue;
        QTreeWidgetItem *parent = byId.value(QString::number(NodeData(item).parentid), nullptr);
        // Suppose ids 1 and 2 name each other as parent. Node 1 moves under 2; then 2 should go
        // under 1, whose chain already contains 2, so 2 stays on top. A node whose parentid is not
        // recorded stays there too.
        if (!parent || isAncestorOrSelf(item, parent))
            continue;
        // The node must leave the top level first, since addChild ignores an item that still
        // belongs to a tree.
        tree->takeTopLevelItem(tree->indexOfTopLevelItem(item));
        parent->addChild(item);
    }
    tree->setUpdatesEnabled(true);
    tree->collapseAll();
    if (root)
        root->setExpanded(true);
}
