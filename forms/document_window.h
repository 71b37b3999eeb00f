#pragma once
// Document windows: a FormWindow laid out as the register windows are —
// on the left a page control of trees and filter pages (250 pixels, with a
// splitter), on the right the tool bar, the main grid and, below a second
// splitter, the detail pages. The main window hosts it (a tab in its tab
// bar, sized to its client area); a subsystem opens one through
// forms::OpenDocumentWindow (form_window.h).
#include "forms/form_window.h"

class QGridLayout;
class QSplitter;
class QTabWidget;
class QTreeWidget;
class QVBoxLayout;

namespace forms {

// The left pages beside a main area, in one horizontal splitter.
struct SidePages {
    QSplitter *splitter = nullptr;
    QTabWidget *pages = nullptr;   // trees and filter pages
    QWidget *main = nullptr;       // the rest, with a QVBoxLayout
    QVBoxLayout *mainLayout = nullptr;
};
SidePages makeSidePages(QWidget *parent, int pagesWidth = 250);
// A read-only category tree page: selection kept visible, the hint
// "单击右键更多操作......", its own context menu policy.
QTreeWidget *addTreePage(QTabWidget *pages, const QString &caption);
// A filter page: a grid layout of captions and fields (addFieldRows).
QGridLayout *addFilterPage(QTabWidget *pages, const QString &caption);

class DocumentWindow : public FormWindow {
    Q_OBJECT
public:
    DocumentWindow(const QString &caption, QWidget *owner);

    QTabWidget *PageControl1;      // left pages
    QSplitter *MainSplitter;       // left pages | right side
    QSplitter *DetailSplitter;     // main grid above, details below
    QVBoxLayout *rightLayout() const { return m_right; }

    // The tool bar strip on top of the right side (made on first use).
    QWidget *toolBarSlot();
    // A strip under the left pages for their own buttons (全勾, 查询 …),
    // made on first use; empty, the pages fill the left side. The left side
    // keeps the pages' least width (set it before).
    QWidget *sidePagesFooter();
    // The main grid (or any widget) above, the detail pages below.
    void setMainWidget(QWidget *w);
    void setDetailWidget(QWidget *w);

private:
    QVBoxLayout *m_right;
    QWidget *m_toolBarSlot = nullptr;
    QWidget *m_sideFooter = nullptr;
};

} // namespace forms
