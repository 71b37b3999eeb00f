/*
 * Measures buttons, paging bars and grids against the room a window has and describes the ones
 * that stick out or are cut. WidgetsOutside checks the window as it stands, and
 * WidgetsOutsideOnEveryPage repeats that with each tab page brought to the front, since controls
 * on a hidden page are skipped.
 */
#include "tests/support/shell/layout_check.h"

#include "forms/paging.h"
#include "platform/grid/data_grid.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QTabWidget>

namespace {

bool insideScrollArea(const QWidget *w, const QWidget *top)
{
    // The walk stops at `top`, so a scroll area around the window itself does not excuse anything.
    for (const QWidget *p = w->parentWidget(); p && p != top; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea *>(p) && !qobject_cast<const DataGrid *>(w))
            return true;
    return false;
}

} // namespace

QStringList WidgetsOutside(QWidget *top, QWidget *roomWidget)
{
    QStringList out;
    const QRect room = roomWidget->rect();
    QList<QWidget *> shown;
    for (QAbstractButton *b : top->findChildren<QAbstractButton *>())
        shown << b;
    for (forms::PagingBar *p : top->findChildren<forms::PagingBar *>())
        shown << p;
    for (DataGrid *g : top->findChildren<DataGrid *>())
        shown << g;
    for (QWidget *w : std::as_const(shown)) {
        if (!w->isVisibleTo(top) || w->width() <= 0 || w->height() <= 0 || insideScrollArea(w, top))
            continue;
        const QRect r(w->mapTo(roomWidget, QPoint(0, 0)), w->size());
        // cut by no widget it sits in (a tab page too short for its rows)
        bool cut = false;
        // One pixel of overlap is tolerated on each side: in a parent 100 wide, a child at x 0
        // passes with width 101 and counts as cut with 102.
        for (QWidget *p = w->parentWidget(); p && p != top && !cut; p = p->parentWidget())
            cut = !p->rect().adjusted(-1, -1, 1, 1).contains(QRect(w->mapTo(p, QPoint(0, 0)), w->size()));
        if (cut || !room.adjusted(-1, -1, 1, 1).contains(r)) {
            QString name = w->objectName();
            if (auto *b = qobject_cast<QAbstractButton *>(w))
                name += u'"' + b->text() + u'"';
            out << QStringLiteral("%1 %2 at %3,%4 %5x%6")
                       .arg(QString::fromLatin1(w->metaObject()->className()), name)
                       .arg(r.x())
                       .arg(r.y())
                       .arg(r.width())
                       .arg(r.height());
        }
    }
    return out;
}

QStringList WidgetsOutsideOnEveryPage(QWidget *top, QWidget *roomWidget)
{
    QStringList out = WidgetsOutside(top, roomWidget);
    for (QTabWidget *tabs : top->findChildren<QTabWidget *>()) {
        if (!tabs->isVisibleTo(top))
            continue;
        const int was = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            // Lets pending layout and resize events run, so that the new page is measured at its
            // real geometry.
            QApplication::processEvents();
            // Lines from the first pass carry no page prefix, so a widget already listed there is
            // not reported again for each page.
            for (const QString &o : WidgetsOutside(top, roomWidget))
                if (!out.contains(o))
                    out << tabs->tabText(i) + QStringLiteral(" page: ") + o;
        }
        tabs->setCurrentIndex(was);
    }
    return out;
}
