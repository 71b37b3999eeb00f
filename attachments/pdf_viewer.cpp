/*
 * Shows one stored PDF with page thumbnails, a text search and the particulars of its table row.
 * Opening the window looks up the row and starts a refresh, which closes the old document and
 * downloads the file on a worker. The worker writes its byte counts to a shared Progress that a
 * timer reads for the bar; the data comes back in ctx.sync, where showDocument() loads it or sets
 * m_lastError. Closing or destroying the window raises the shared cancel flag. Without a PDF view
 * the download and the particulars still run, and the reason is reported as the error.
 */
#include "attachments/pdf_viewer.h"

#include "attachments/attachment_widgets.h"
#include "attachments/pdf_pane.h"
#include "attachments/picfile_rules.h"
#include "attachments/picfile_senders.h"
#include "core/data_colours.h"
#include "core/globals.h"
#include "core/grid_layout.h"
#include "core/messages.h"
#include "core/worker_road.h"
#include "platform/data/memtable.h"
#include "platform/lazymod/lazy_module.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QSplitter>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

TFrm_Clt_PicFilePDF::TFrm_Clt_PicFilePDF(QWidget *owner) : forms::FormWindow(owner)
{
    setObjectName(QStringLiteral("Frm_Clt_PicFilePDF"));
    setWindowTitle(QStringLiteral("浏览PDF文件"));
    resize(897, 508);
    auto *root = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    QToolButton *refresh = AddToolButton(this, bar, "ToolButton5", QStringLiteral("刷新"));
    QToolButton *zoomIn = AddToolButton(this, bar, "ZoomIn", QStringLiteral("放大"));
    QToolButton *zoomOut = AddToolButton(this, bar, "ZoomOut", QStringLiteral("缩小"));
    QToolButton *fit = AddToolButton(this, bar, "ZoomFit", QStringLiteral("整页"));
    m_findText = new QLineEdit(this);
    m_findText->setPlaceholderText(QStringLiteral("查找"));
    m_findText->setMaximumWidth(200);
    bar->addWidget(m_findText);
    m_findStatus = new QLabel(this);
    bar->addWidget(m_findStatus);
    bar->addStretch(1);
    QToolButton *close = AddToolButton(this, bar, "ToolButton4", QStringLiteral("    退出    "));
    root->addLayout(bar);

    auto *split = new QSplitter(this);
    RichEdit1 = new QTextEdit(split);
    RichEdit1->setReadOnly(true);
    m_thumbs = new QListWidget(split);
    m_thumbs->setIconSize(QSize(96, 128));
    m_thumbs->setViewMode(QListView::IconMode);
    m_thumbs->setFlow(QListView::TopToBottom);
    m_thumbs->setMovement(QListView::Static);
    PdfPaneSlot pdf = OpenPdfPane(split);
    m_pdf = std::move(pdf.pane);
    // Kept because showDocument() reports it after every download that has no view to go to.
    m_pdfMissing = pdf.reason;
    split->addWidget(RichEdit1);
    split->addWidget(m_thumbs);
    split->addWidget(pdf.widget);
    split->setStretchFactor(2, 1);
    split->setSizes({265, 130, 500});
    root->addWidget(split, 1);

    PL_Progress = AddProgressPanel(this, &PB_Progress, &LB_Progress);
    root->addWidget(PL_Progress);

    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(100);
    connect(m_progressTimer, &QTimer::timeout, this, &TFrm_Clt_PicFilePDF::updateProgress);
    connect(refresh, &QToolButton::clicked, this, &TFrm_Clt_PicFilePDF::ToolButton5Click);
    // 1.25 times 0.8 is 1, so one step in and one step out return to the same scale.
    connect(zoomIn, &QToolButton::clicked, this, [this] { Zoom(1.25); });
    connect(zoomOut, &QToolButton::clicked, this, [this] { Zoom(0.8); });
    connect(fit, &QToolButton::clicked, this, [this] {
        if (m_pdf)
            m_pdf->fitInView();
    });
    connect(close, &QToolButton::clicked, this, &TFrm_Clt_PicFilePDF::closeForm);
    connect(m_findText, &QLineEdit::returnPressed, this, [this] { Find(m_findText->text()); });
    // Thumbnails are added in page order from page 0, so the row number is the page number.
    connect(m_thumbs, &QListWidget::currentRowChanged, this, [this](int page) {
        if (m_pdf)
            m_pdf->jump(page, QPointF());
    });
}

// The worker holds its own reference to the flag, so it can still read it after the window is
// gone.
TFrm_Clt_PicFilePDF::~TFrm_Clt_PicFilePDF()
{
    if (m_cancel)
        *m_cancel = true;
}

void TFrm_Clt_PicFilePDF::FormShow()
{
    if (FDM_Master1 && FDM_Master1->isOpen()) {
        const int id = FDM_Master1->findColumn(u"picfileid");
        // A missing column skips the loop. With several matches the last row counts; with none
        // m_row keeps its value.
        for (int r = 0; id >= 0 && r < FDM_Master1->recordCount(); ++r) {
            if (FDM_Master1->intValue(r, id) == PicFileId)
                m_row = r;
        }
    }
    ToolButton5Click();
}

void TFrm_Clt_PicFilePDF::FormClose()
{
    if (m_cancel)
        *m_cancel = true;
    if (m_pdf)
        m_pdf->close();
}

// The 0 without a view also keeps the loop in Find() from touching a null m_pdf.
int TFrm_Clt_PicFilePDF::pageCount() const { return m_pdf ? m_pdf->pageCount() : 0; }
int TFrm_Clt_PicFilePDF::thumbnailCount() const { return m_thumbs->count(); }
int TFrm_Clt_PicFilePDF::findResults() const { return int(m_hits.size()); }
QString TFrm_Clt_PicFilePDF::findStatus() const { return m_findStatus->text(); }
QString TFrm_Clt_PicFilePDF::particulars() const { return RichEdit1->toPlainText(); }
QString TFrm_Clt_PicFilePDF::speedText() const { return LB_Progress->text(); }

void TFrm_Clt_PicFilePDF::Zoom(double factor)
{
    if (m_pdf)
        m_pdf->zoomBy(factor);
}

void TFrm_Clt_PicFilePDF::Find(const QString &text)
{
    // searched here, page by page, so that Enter jumps at once; Enter again
    // on the same text goes to the next place
    if (text.isEmpty()) {
        m_findStatus->clear();
        return;
    }
    // Matching ignores case but this comparison does not, so going from "Abc" to "abc" starts
    // again at the first hit. A search that found nothing is repeated.
    if (text != m_findFor || m_hits.empty()) {
        m_findFor = text;
        m_hits.clear();
        m_hitNo = -1;
        for (int page = 0; page < pageCount(); ++page) {
            const QString pageText = m_pdf->pageText(page);
            // The next search starts behind the whole match, so hits do not overlap: "aa" in
            // "aaaa" is found at 0 and 2.
            for (qsizetype at = pageText.indexOf(text, 0, Qt::CaseInsensitive); at >= 0;
                 at = pageText.indexOf(text, at + text.size(), Qt::CaseInsensitive)) {
                const QRectF box = m_pdf->selectionBox(page, int(at), int(text.size()));
                m_hits.push_back({page, box.topLeft()});
            }
        }
    }
    if (m_hits.empty()) {
        m_findStatus->setText(LangText(QStringLiteral("未找到：")) + text);
        return;
    }
    // m_hitNo starts at -1, so the first jump goes to hit 0. With 3 hits, 2 is followed by 3 % 3 =
    // 0 and the search wraps.
    m_hitNo = (m_hitNo + 1) % int(m_hits.size());
    const FindHit &hit = m_hits[size_t(m_hitNo)];
    m_pdf->jump(hit.page, hit.at);
    m_findStatus->setText(LangText(QStringLiteral("第%1/%2处（第%3页）"))
                              .arg(m_hitNo + 1)
                              .arg(m_hits.size())
                              .arg(hit.page + 1));
}

// Gives an empty string when there is no table, no valid row or no such column.
QString TFrm_Clt_PicFilePDF::field(const char *column) const
{
    if (!FDM_Master1 || m_row < 0 || m_row >= FDM_Master1->recordCount())
        return {};
    const int c = FDM_Master1->findColumn(QString::fromLatin1(column));
    return c < 0 ? QString() : FDM_Master1->text(m_row, c);
}

void TFrm_Clt_PicFilePDF::ToolButton5Click()
{
    if (m_pdf)
        m_pdf->close();
    m_thumbs->clear();
    m_lastError.clear();
    m_started.start();
    // A new flag for each download, as the old one may have been raised when the window was
    // closed.
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    PB_Progress->setRange(0, 100);
    PB_Progress->setValue(0);
    LB_Progress->clear();
    PL_Progress->setVisible(true);
    if (m_pdf)
        ShowPdfPaneBusy(m_pdf->widget(), true);

    // Target and file id are copied here on the GUI thread, so the worker need not read the
    // window's members.
    const ServerTarget target = ServerTarget::current();
    const QString fileuid = FileUid;
    auto cancel = m_cancel;
    QPointer<TFrm_Clt_PicFilePDF> self(this);
    auto progress = m_progress = std::make_shared<Progress>();
    m_progressTimer->start();
    RunWorker(this, Session().WaitLoadingText, [self, target, fileuid, cancel, progress](WorkerContext &ctx) {
        HttpTransferControl control;
        // A raw pointer; the lambda's own copy of `cancel` keeps the flag alive for the whole
        // transfer.
        control.cancel = cancel.get();
        // Touches only the shared counters and no widget, because it runs with the transfer on the
        // worker.
        control.onProgress = [progress](qint64 received, qint64 total) {
            progress->received = received;
            progress->total = total;
        };
        const HttpClient client;
        const QByteArray data = DownloadPicFile(client, target, fileuid, control);
        QString error;
        ctx.sync([&] {
            // The last tick can lag behind the transfer, so the figures are brought up to date
            // once by hand after the timer stops.
            self->m_progressTimer->stop();
            self->updateProgress();
            self->PL_Progress->setVisible(false);
            self->showDocument(data);
            if (self->m_pdf)
                ShowPdfPaneBusy(self->m_pdf->widget(), false);
            self->fillParticulars();
            // Copied out so that the message below does not read the window from the worker.
            error = self->m_lastError;
            emit self->downloadDone(error.isEmpty());
        });
        // A cancelled download also ends in an error, but someone who closed the window gets no
        // message for it.
        if (!error.isEmpty() && !cancel->load())
            ctx.setMessage(error);
    });
}

void TFrm_Clt_PicFilePDF::updateProgress()
{
    if (!m_progress)
        return;
    const qint64 received = m_progress->received;
    const qint64 total = m_progress->total;
    // With an unknown total the bar stays where it is and only the speed text moves. Otherwise it
    // counts in thousandths, which fit an int at any file size: 512 of 2048 bytes gives 250.
    if (total > 0) {
        PB_Progress->setRange(0, 1000);
        PB_Progress->setValue(int(qMin<qint64>(1000, received * 1000 / total)));
    }
    LB_Progress->setText(SpeedText(received, m_started.elapsed()));
}

// Leaves m_lastError empty on success, as ToolButton5Click() cleared it; the caller takes that as
// the sign that all went well.
void TFrm_Clt_PicFilePDF::showDocument(const QByteArray &data)
{
    if (data.isEmpty()) {
        m_lastError = LangText(QStringLiteral("下载失败：服务器没有返回文件内容！"));
        return;
    }
    // The hits hold positions in the previous document, so the same text must be searched afresh.
    m_hits.clear();
    m_findFor.clear();
    m_findStatus->clear();
    if (!m_pdf) {
        m_lastError = m_pdfMissing;
        return;
    }
    if (!m_pdf->load(data) || m_pdf->pageCount() <= 0) {
        m_pdf->close();
        m_lastError = LangText(QStringLiteral("文件不是有效的PDF文件！"));
        return;
    }
    fillThumbnails();
}

void TFrm_Clt_PicFilePDF::fillThumbnails()
{
    m_thumbs->clear();
    // Every thumbnail is rendered here in one go, so the number is capped; later pages are still
    // in the view.
    const int pages = qMin(pageCount(), 200);
    for (int p = 0; p < pages; ++p) {
        const QSizeF pt = m_pdf->pagePointSize(p);
        // Fits the page into 96 x 128 and keeps its shape: 600 x 800 points gives 96 x 128, 800 x
        // 600 gives 96 x 72. A page without a size gets the full box.
        const QSize size = pt.isEmpty() ? QSize(96, 128) : pt.scaled(QSizeF(96, 128), Qt::KeepAspectRatio).toSize();
        QImage page(size, QImage::Format_ARGB32_Premultiplied);
        page.fill(QColor(DataColour::PaperBack));
        QPainter painter(&page);
        painter.drawImage(0, 0, m_pdf->render(p, size)); // pages come transparent
        painter.setPen(QColor(DataColour::PageFrame));
        // drawRect paints one pixel past the given width and height, so without the -1 the right
        // and bottom edges would fall outside the image.
        painter.drawRect(page.rect().adjusted(0, 0, -1, -1));
        painter.end();
        m_thumbs->addItem(new QListWidgetItem(QIcon(QPixmap::fromImage(page)), QString::number(p + 1)));
    }
}

// Runs after failed downloads too, since the values come from the table and not from the document.
void TFrm_Clt_PicFilePDF::fillParticulars()
{
    FillParticulars(RichEdit1, {{QStringLiteral("编号："), field("by_refercode")}, {QStringLiteral("名称："), field("by_refername")},
        {QStringLiteral("文件名称："), field("username")}, {QStringLiteral("备注："), field("remark")},
        {QStringLiteral("文件大小："), field("filesize")}});
}
