/*
 * Shows a prepared report in a scrolling window, from which it can be searched, printed or
 * exported. The dialog shares ownership of the report while PageView keeps a bare pointer to it,
 * so setReport switches both together. The first pages can be on show while a worker thread lays
 * out the whole report; the worker leaves its result under a mutex and applyRemainder takes it
 * over on the GUI thread. Searching, exporting, printing and jumping to the last page call
 * waitComplete first. Zooming and paging meet in setZoom and goToPage, which keep the scroll
 * position, the current page and the label in step.
 */
#include "report_preview.h"

#include "report_prepared.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace report {

// In screen pixels, not scaled with the zoom. setScale, pageAt, goToPage and setZoom all count on
// the same value.
constexpr int kPageGap = 12;

// Pages stacked vertically; only the pages in view are painted.
class PageView : public QWidget {
public:
    // The report is not owned: it must live until setReport replaces it or the view is gone.
    PageView(const PreparedReport &r, QScrollArea *area) : m_r(&r), m_area(area)
    {
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
        setPalette(pal);
    }

    // Recomputes the top of each page and the widget's size. Two pages 1000 high at scale 0.5 get
    // the tops 12 and 524 and a widget height of 1036.
    void setScale(double s)
    {
        m_scale = s;
        m_tops.clear();
        double y = kPageGap;
        double w = 0;
        for (const auto &p : m_r->pages) {
            m_tops.push_back(y);
            y += p.size.height() * s + kPageGap;
            w = std::max(w, p.size.width() * s);
        }
        resize(int(w) + 2 * kPageGap, int(y));
        update();
    }
    double scale() const { return m_scale; }
    void setReport(const PreparedReport &r)
    {
        m_r = &r;
        // The tops belong to the old pages; paintEvent reads one for each page, so they must be
        // rebuilt with the switch.
        setScale(m_scale);
    }
    int pageTop(int i) const { return i >= 0 && i < int(m_tops.size()) ? int(m_tops[size_t(i)]) : 0; }
    // The last page whose top is at or above y plus one gap. goToPage scrolls to one gap above a
    // page, so with a top at 524 the position 512 already counts as that page.
    int pageAt(int y) const
    {
        int page = 0;
        for (size_t i = 0; i < m_tops.size(); ++i)
            if (m_tops[i] <= y + kPageGap)
                page = int(i);
        return page;
    }
    // Marks one found item; -1 for both clears the mark.
    void setHit(int page, int item)
    {
        m_hitPage = page;
        m_hitItem = item;
        update();
    }
    // Converts from page units to widget pixels, rounding outwards so the item is fully covered.
    // The indexes are not checked, so they must come from a search of the report now shown.
    QRect itemRect(int page, int item) const
    {
        const QRectF r = m_r->pages[size_t(page)].items[size_t(item)].rect;
        return QRectF(pageLeft(page) + r.left() * m_scale, m_tops[size_t(page)] + r.top() * m_scale, r.width() * m_scale,
                      r.height() * m_scale).toAlignedRect();
    }

protected:
    void paintEvent(QPaintEvent *ev) override
    {
        QPainter p(this);
        const QRect clip = ev->rect();
        for (size_t i = 0; i < m_r->pages.size(); ++i) {
            const QSizeF s = m_r->pages[i].size * m_scale;
            const QRectF pageRect(pageLeft(int(i)), m_tops[i], s.width(), s.height());
            if (!pageRect.intersects(clip))
                continue;
            // A shadow, offset by 3 pixels, which the white page then covers except at the right
            // and bottom.
            p.fillRect(pageRect.translated(3, 3), QColor(0x50, 0x50, 0x50));
            p.fillRect(pageRect, Qt::white);
            p.save();
            // Items that reach past the paper must not spill onto the grey surround or the next
            // page.
            p.setClipRect(pageRect);
            p.translate(pageRect.topLeft());
            p.scale(m_scale, m_scale);
            m_r->paintPage(int(i), p);
            p.restore();
            // Drawn after the restore because itemRect is in widget coordinates; the low alpha
            // leaves the text readable underneath.
            if (int(i) == m_hitPage && m_hitItem >= 0)
                p.fillRect(itemRect(m_hitPage, m_hitItem), QColor(255, 200, 0, 90));
        }
    }

private:
    // Centres a page narrower than the widget. The widest one starts at the gap, since setScale
    // adds a gap on either side of it.
    double pageLeft(int i) const
    {
        const double w = m_r->pages[size_t(i)].size.width() * m_scale;
        return std::max<double>(kPageGap, (width() - w) / 2);
    }

    const PreparedReport *m_r;
    QScrollArea *m_area;
    double m_scale = 1;
    std::vector<double> m_tops;
    int m_hitPage = -1, m_hitItem = -1;
};

namespace {
QToolButton *toolButton(const QString &text, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    return b;
}
} // namespace

void FitDialogToScreen(QWidget *dialog, int width, int height)
{
    // The owner's screen comes first, so on a desktop with several screens the size suits the one
    // the dialog will open on.
    QScreen *screen = dialog->parentWidget() ? dialog->parentWidget()->screen() : dialog->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        dialog->resize(width, height);
        return;
    }
    // room for the window frame the system adds around the dialog
    const QRect free = screen->availableGeometry().adjusted(0, 0, -16, -40);
    // With 1280x700 available, a request for 1000x720 becomes 1000x660.
    dialog->resize(std::min(width, free.width()), std::min(height, free.height()));
    // not moved: a dialog that has not been moved is centred on its owner's
    // window (the screen without one) when it shows, at the size it has then
}

ReportPreviewDialog::ReportPreviewDialog(std::shared_ptr<const PreparedReport> report, const QString &title, QWidget *parent)
    : QDialog(parent), m_report(std::move(report)), m_title(title)
{
    setWindowTitle(title.isEmpty() ? QStringLiteral("打印预览") : QStringLiteral("打印预览 - ") + title);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setModal(true);
    FitDialogToScreen(this, 1000, 720);

    auto *bar = new QHBoxLayout;
    auto *print = toolButton(QStringLiteral("打印"), this);
    auto *pdf = toolButton(QStringLiteral("导出PDF"), this);
    auto *setup = toolButton(QStringLiteral("页面设置"), this);
    m_zoom = new QComboBox(this);
    // The entry's data is what setZoom takes: 0 fits the whole page, -1 fits the width, a positive
    // number is a percentage.
    m_zoom->addItem(QStringLiteral("整页"), 0);
    m_zoom->addItem(QStringLiteral("页宽"), -1);
    for (int z : {50, 75, 100, 150, 200})
        m_zoom->addItem(QStringLiteral("%1%").arg(z), z);
    auto *first = toolButton(QStringLiteral("首页"), this);
    auto *prev = toolButton(QStringLiteral("上一页"), this);
    m_page = new QSpinBox(this);
    // An empty report still gets the range 1 to 1, as a spin box needs a valid one.
    m_page->setRange(1, std::max(1, m_report->pageCount()));
    m_pages = new QLabel(this);
    auto *next = toolButton(QStringLiteral("下一页"), this);
    auto *last = toolButton(QStringLiteral("末页"), this);
    m_find = new QLineEdit(this);
    m_find->setPlaceholderText(QStringLiteral("查找"));
    m_find->setMaximumWidth(160);
    auto *findBtn = toolButton(QStringLiteral("查找下一个"), this);
    auto *close = toolButton(QStringLiteral("关闭"), this);
    for (QWidget *w : std::initializer_list<QWidget *>{print, pdf, setup, m_zoom, first, prev, m_page, m_pages, next, last,
                                                       m_find, findBtn})
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(close);

    auto *area = new QScrollArea(this);
    area->setAlignment(Qt::AlignHCenter);
    area->setWidgetResizable(false);
    m_view = new PageView(*m_report, area);
    area->setWidget(m_view);
    // "fit page" and "fit width" follow the window's size
    area->viewport()->installEventFilter(this);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->addLayout(bar);
    lay->addWidget(area, 1);

    connect(print, &QToolButton::clicked, this, &ReportPreviewDialog::print);
    connect(pdf, &QToolButton::clicked, this, &ReportPreviewDialog::exportPdf);
    connect(setup, &QToolButton::clicked, this, &ReportPreviewDialog::pageSetup);
    connect(close, &QToolButton::clicked, this, &QDialog::accept);
    connect(m_zoom, &QComboBox::currentIndexChanged, this, [this] { setZoom(m_zoom->currentData().toInt()); });
    connect(first, &QToolButton::clicked, this, [this] { goToPage(0); });
    connect(prev, &QToolButton::clicked, this, [this] { goToPage(currentPage() - 1); });
    connect(next, &QToolButton::clicked, this, [this] { goToPage(currentPage() + 1); });
    connect(last, &QToolButton::clicked, this, [this] {
        // While just the first pages are laid out, the count is not final and the real last page
        // is unknown.
        waitComplete();
        goToPage(m_report->pageCount() - 1);
    });
    // Waits for the entry to be finished, so typing 12 does not visit page 1 on the way.
    connect(m_page, &QSpinBox::editingFinished, this, [this] { goToPage(m_page->value() - 1); });
    auto find = [this] {
        // Searching for nothing fails too, but without a message.
        if (!findNext(m_find->text()) && !m_find->text().isEmpty())
            message(QStringLiteral("未找到“%1”。").arg(m_find->text()));
    };
    connect(m_find, &QLineEdit::returnPressed, this, find);
    connect(findBtn, &QToolButton::clicked, this, find);
    // Scrolling by hand moves the page number along.
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updatePageLabel(); });

    // The viewport does not have its final size yet; the resize event that follows makes
    // eventFilter fit the page again.
    m_zoom->setCurrentIndex(1);
    setZoom(-1);
}

bool ReportPreviewDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The two fit modes are 0 and below; a fixed percentage does not depend on the window.
    if (event->type() == QEvent::Resize && m_zoomMode <= 0 && m_view && watched == m_view->parentWidget()) {
        const QSize now = static_cast<QResizeEvent *>(event)->size();
        // against the size the zoom was made for: a scroll bar coming or
        // going must not start a loop
        const bool wider = std::abs(now.width() - m_fitViewport.width()) > 24;
        // Height matters just for the whole-page fit. For a fit made at 980 wide, a scroll bar of
        // 17 pixels is ignored, while a change to 950 fits again.
        const bool taller = m_zoomMode == 0 && std::abs(now.height() - m_fitViewport.height()) > 24;
        if (wider || taller)
            QMetaObject::invokeMethod(this, [this] { setZoom(m_zoomMode); }, Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

ReportPreviewDialog::~ReportPreviewDialog()
{
    // The flag was handed to the layout function so it can stop early. The join is needed because
    // the worker uses this object, and destroying a thread that is still joinable ends the
    // program.
    m_cancel = true;
    if (m_worker.joinable())
        m_worker.join();
}

// Starts laying out the rest in the background. `layoutAll` runs on the worker thread, so it must
// not touch widgets. The call does nothing without a function, for a complete report or when a
// worker already exists.
void ReportPreviewDialog::setRemainder(LayoutAll layoutAll)
{
    if (!layoutAll || isComplete() || m_worker.joinable())
        return;
    updatePageLabel();
    m_worker = std::thread([this, layoutAll = std::move(layoutAll)] {
        QString error;
        std::shared_ptr<const PreparedReport> all;
        // An exception that leaves a thread function ends the program, so it is kept as text for
        // applyRemainder to show.
        try {
            all = layoutAll(m_cancel);
        } catch (const std::exception &e) {
            error = QString::fromLocal8Bit(e.what());
        }
        {
            const std::lock_guard lock(m_resultMutex);
            m_result = std::move(all);
            m_resultError = error;
        }
        // Posted after the result is stored, and run by the dialog's own thread, where widgets may
        // be touched.
        QMetaObject::invokeMethod(this, [this] { applyRemainder(); }, Qt::QueuedConnection);
    });
}

bool ReportPreviewDialog::isComplete() const
{
    return m_report->complete;
}

// Can run twice for one worker: from waitComplete and again from the queued call. The second run
// finds the result already taken and the report complete or m_failed set, so it changes nothing.
void ReportPreviewDialog::applyRemainder()
{
    // When called from waitComplete the worker may still be busy; the result is there once it has
    // been joined.
    if (m_worker.joinable())
        m_worker.join();
    std::shared_ptr<const PreparedReport> all;
    QString error;
    {
        const std::lock_guard lock(m_resultMutex);
        all = std::move(m_result);
        error = m_resultError;
    }
    if (all) {
        setReport(std::move(all));
    } else if (!m_failed && !m_report->complete) {
        // Set before the message so the failure is told once. The pages already shown stay in use.
        m_failed = true;
        message(QStringLiteral("报表排版失败：%1").arg(error.isEmpty() ? QStringLiteral("未知原因") : error));
    }
}

// Blocks the window until the worker is done. False means that the full layout is not to be had
// and the report holds its first pages only.
bool ReportPreviewDialog::waitComplete()
{
    if (m_worker.joinable()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        applyRemainder();
        QApplication::restoreOverrideCursor();
    }
    return m_report->complete;
}

void ReportPreviewDialog::setReport(std::shared_ptr<const PreparedReport> report)
{
    // Read before the switch, since the scroll position is about to change.
    const int keep = currentPage();
    m_report = std::move(report);
    // Must follow at once: the line above may have freed the report the view still points to.
    m_view->setReport(*m_report);
    m_page->setRange(1, std::max(1, m_report->pageCount()));
    // The old hit's indexes refer to the old item lists and could be out of range in the new ones.
    m_hitPage = m_hitItem = -1;
    m_view->setHit(-1, -1);
    setZoom(m_zoomMode);
    goToPage(keep);
}

// A sink, when set, receives the text in place of a box that waits for the user.
void ReportPreviewDialog::message(const QString &m)
{
    if (m_sink)
        m_sink(m);
    else
        QMessageBox::information(this, QStringLiteral("提示"), m);
}

double ReportPreviewDialog::scale() const
{
    return m_view->scale();
}

// Sets the scale for a zoom choice and returns to the page that was showing, as every page top
// moves with the scale.
void ReportPreviewDialog::setZoom(int zoom)
{
    auto *area = qobject_cast<QScrollArea *>(m_view->parentWidget()->parentWidget());
    const int keep = currentPage();
    m_zoomMode = zoom;
    double s = 1;
    // Without pages an assumed size keeps the divisions below away from zero.
    const QSizeF page = m_report->pages.empty() ? QSizeF(794, 1123) : m_report->pages.front().size;
    const QSize vp = area ? area->viewport()->size() : QSize(900, 600);
    // eventFilter compares later sizes with this one to decide whether to fit again.
    m_fitViewport = vp;
    // For a 980x660 viewport and a 794x1123 page, the whole-page fit is min(956 / 794, 636 / 1123)
    // = 0.57 and the width fit is 952 / 794 = 1.20.
    if (zoom == 0)
        s = std::min((vp.width() - 2 * kPageGap) / page.width(), (vp.height() - 2 * kPageGap) / page.height());
    else if (zoom < 0)
        s = (vp.width() - 2 * kPageGap - 4) / page.width();
    else
        s = zoom / 100.0;
    // A viewport smaller than its gaps would give a negative scale; the lower limit turns that
    // into 0.1.
    m_view->setScale(std::clamp(s, 0.1, 8.0));
    goToPage(keep);
}

int ReportPreviewDialog::currentPage() const
{
    auto *area = qobject_cast<QScrollArea *>(m_view->parentWidget()->parentWidget());
    if (!area)
        return 0;
    const int at = area->verticalScrollBar()->value();
    // The page last asked for wins while the bar is where goToPage left it. Near the end the bar
    // stops at its maximum, and pageAt could name an earlier page, so "next" would never get past
    // it.
    if (m_askedPage >= 0 && at == m_askedScroll)
        return m_askedPage;
    return m_view->pageAt(at);
}

// Any index will do: below zero goes to the first page, past the end to the last.
void ReportPreviewDialog::goToPage(int index)
{
    index = std::clamp(index, 0, std::max(0, m_report->pageCount() - 1));
    // Moving the bar updates the label through currentPage, which must not answer with the
    // previous request meanwhile.
    m_askedPage = -1;
    if (auto *area = qobject_cast<QScrollArea *>(m_view->parentWidget()->parentWidget())) {
        area->verticalScrollBar()->setValue(m_view->pageTop(index) - kPageGap);
        m_askedPage = index;
        // Read back rather than computed, because the bar limits the value to its range.
        m_askedScroll = area->verticalScrollBar()->value();
    }
    updatePageLabel();
}

void ReportPreviewDialog::updatePageLabel()
{
    const QSignalBlocker block(m_page);
    m_page->setValue(currentPage() + 1);
    // Until the layout is complete this is the number of pages so far, and the text says that
    // layout is still going on.
    m_pages->setText(m_report->complete ? QStringLiteral("/ %1").arg(m_report->pageCount())
                                        : QStringLiteral("/ %1（排版中……）").arg(m_report->pageCount()));
}

// Moves to the next hit after the current one and starts over at the end. With hits (0,1), (2,5),
// (3,0) and the mark on (2,5) it takes (3,0), and the time after that (0,1).
bool ReportPreviewDialog::findNext(const QString &text)
{
    waitComplete();
    const auto hits = m_report->find(text);
    if (hits.empty()) {
        m_view->setHit(-1, -1);
        return false;
    }
    // Stays 0 when no hit lies further on, which gives the wrap to the first one.
    size_t at = 0;
    for (size_t i = 0; i < hits.size(); ++i)
        if (hits[i].first > m_hitPage || (hits[i].first == m_hitPage && hits[i].second > m_hitItem)) {
            at = i;
            break;
        }
    m_hitPage = hits[at].first;
    m_hitItem = hits[at].second;
    m_view->setHit(m_hitPage, m_hitItem);
    if (auto *area = qobject_cast<QScrollArea *>(m_view->parentWidget()->parentWidget())) {
        const QRect r = m_view->itemRect(m_hitPage, m_hitItem);
        // Keeps the hit's centre a third of the viewport's height from the top and bottom edges
        // where the scroll range allows, so its surroundings can be read too.
        area->ensureVisible(r.center().x(), r.center().y(), 50, area->viewport()->height() / 3);
    }
    updatePageLabel();
    return true;
}

bool ReportPreviewDialog::exportPdfTo(const QString &path)
{
    if (!waitComplete()) {
        message(QStringLiteral("导出失败：报表未能排版完成。"));
        return false;
    }
    QString err;
    // The qualified name is needed: inside the class, exportPdf means the member that opens the
    // file dialog.
    if (!report::exportPdf(*m_report, path, m_title, &err)) {
        message(QStringLiteral("导出失败：%1").arg(err));
        return false;
    }
    // Set on success alone, here and in printTo.
    m_output = true;
    return true;
}

bool ReportPreviewDialog::printTo(QPrinter &printer, int from, int to)
{
    if (!waitComplete()) {
        message(QStringLiteral("打印失败：报表未能排版完成。"));
        return false;
    }
    // Paper chosen in the page setup switches off the report's own, and each page is then scaled
    // onto the chosen sheet.
    if (!printReport(*m_report, printer, from, to, !m_userPaper)) {
        message(QStringLiteral("打印失败：无法使用打印机“%1”。").arg(printer.printerName()));
        return false;
    }
    m_output = true;
    return true;
}

void ReportPreviewDialog::exportPdf()
{
    QString name = m_title.isEmpty() ? QStringLiteral("报表") : m_title;
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("导出PDF"), name + QStringLiteral(".pdf"),
                                                      QStringLiteral("PDF 文件 (*.pdf)"));
    if (path.isEmpty())
        return;
    // exportPdfTo reports its failures itself, so just success is announced here.
    if (exportPdfTo(path))
        message(QStringLiteral("导出成功！"));
}

void ReportPreviewDialog::pageSetup()
{
    // The printer is made on first need and kept, so what is set here still holds when print()
    // uses it.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // start from the report's own paper: OK without a change must print
    // as before, not on the printer's default sheet
    if (!m_userPaper && !m_report->pages.empty()) {
        m_printer->setFullPage(true);
        m_printer->setPageLayout(reportPageLayout(m_report->pages.front()));
    }
    QPageSetupDialog dlg(m_printer.get(), this);
    // A cancelled dialog leaves the report's own paper in force.
    if (dlg.exec() == QDialog::Accepted)
        m_userPaper = true;
}

void ReportPreviewDialog::print()
{
    if (!waitComplete())
        return;
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_printer->setDocName(m_title);
    QPrintDialog dlg(m_printer.get(), this);
    dlg.setMinMax(1, std::max(1, m_report->pageCount()));
    dlg.setOption(QAbstractPrintDialog::PrintPageRange);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // Zeros stand for all pages in printReport; numbers are passed on just when the user picked a
    // page range.
    int from = 0, to = 0;
    if (m_printer->printRange() == QPrinter::PageRange) {
        from = m_printer->fromPage();
        to = m_printer->toPage();
    }
    printTo(*m_printer, from, to);
}

// Prints all pages on the report's own paper, the defaults of printReport. False when the system
// has no printer or printing fails; no message is shown.
bool printWithoutDialog(const PreparedReport &report, const QString &title)
{
    if (QPrinterInfo::defaultPrinter().isNull() && QPrinterInfo::availablePrinters().isEmpty())
        return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    return printReport(report, printer);
}

} // namespace report
