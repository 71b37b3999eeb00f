/*
 * Shows the picture rows of a table one at a time, with zoom, rotation and export. FormShow
 * collects the rows that count as images in m_rows, and moveTo is the one place that changes
 * m_pos; it updates the buttons and starts the download. A worker fetches and decodes the file,
 * then hands the result back through ctx.sync, where the widgets are filled. Worker and window
 * share a progress object and a cancel flag, which a timer reads and closing sets. m_image holds
 * the decoded picture unturned, and a null m_image means there is nothing to rotate or export.
 */
#include "attachments/image_viewer.h"

#include "attachments/file_choosers.h"
#include "attachments/attachment_widgets.h"
#include "attachments/picfile_rules.h"
#include "attachments/picture_decode.h"
#include "core/globals.h"
#include "core/grid_layout.h"
#include "core/messages.h"
#include "core/right_codes.h"
#include "core/rights.h"
#include "core/worker_road.h"
#include "platform/data/memtable.h"

#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QSplitter>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <exception>

namespace {

// The wheel zooms around the mouse.
class ZoomView : public QGraphicsView {
public:
    using QGraphicsView::QGraphicsView;

protected:
    // The two factors are inverse, so one step up and one step down return to the same scale. The
    // base class is not called, as it would scroll the view as well.
    void wheelEvent(QWheelEvent *e) override
    {
        const double factor = e->angleDelta().y() > 0 ? 1.15 : 1 / 1.15;
        setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
        scale(factor, factor);
        e->accept();
    }
};

} // namespace

// `rowNo` counts from 1. With three rows, row 1 allows only next and last, row 3 only first and
// prior, and row 2 all four. With one row or none the defaults of NavState stand.
NavState NavigationState(int rowNo, int rowCount)
{
    NavState s;
    if (rowCount <= 1)
        return s;
    s.first = s.prior = rowNo > 1;
    s.next = s.last = rowNo < rowCount;
    return s;
}

TFrm_Clt_PicFile2::TFrm_Clt_PicFile2(QWidget *owner) : forms::FormWindow(owner)
{
    setObjectName(QStringLiteral("Frm_Clt_PicFile2"));
    setWindowTitle(QStringLiteral("原始图片"));
    resize(788, 437);
    auto *root = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    SpBtFirst = AddToolButton(this, bar, "SpBtFirst", QStringLiteral("首张(&F)"));
    SpBtPrior = AddToolButton(this, bar, "SpBtPrior", QStringLiteral("上一张(&P)"));
    SpBtNext = AddToolButton(this, bar, "SpBtNext", QStringLiteral("下一张(&N)"));
    SpBtLast = AddToolButton(this, bar, "SpBtLast", QStringLiteral("尾张(&E)"));
    QToolButton *fit = AddToolButton(this, bar, "SpBtFit", QStringLiteral("适应窗口"));
    ToolButton5 = AddToolButton(this, bar, "ToolButton5", QStringLiteral("导出"));
    bar->addStretch(1);
    ToolButton4 = AddToolButton(this, bar, "ToolButton4", QStringLiteral("    退出    "));
    root->addLayout(bar);

    auto *split = new QSplitter(this);
    RichEdit1 = new QTextEdit(split);
    RichEdit1->setReadOnly(true);
    RichEdit1->setMinimumWidth(200);
    m_scene = new QGraphicsScene(this);
    // The scene keeps this one item for the life of the window; later pictures only replace its
    // pixmap.
    m_item = m_scene->addPixmap(QPixmap());
    m_item->setTransformationMode(Qt::SmoothTransformation);
    ImageEnView1 = new ZoomView(m_scene, split);
    ImageEnView1->setDragMode(QGraphicsView::ScrollHandDrag);
    ImageEnView1->setRenderHint(QPainter::SmoothPixmapTransform);
    split->addWidget(RichEdit1);
    split->addWidget(ImageEnView1);
    split->setStretchFactor(1, 1);
    split->setSizes({265, 520});
    root->addWidget(split, 1);

    auto *bottom = new QHBoxLayout;
    PL_Progress = AddProgressPanel(this, &PB_Progress, &LB_Progress);
    StatusTotal = new QLabel(QStringLiteral("总张数：1"), this);
    StatusCurrent = new QLabel(QStringLiteral("当前张：1"), this);
    StatusTotal->setFixedWidth(105);
    StatusCurrent->setFixedWidth(105);
    bottom->addWidget(PL_Progress);
    bottom->addStretch(1);
    bottom->addWidget(StatusTotal);
    bottom->addWidget(StatusCurrent);
    root->addLayout(bottom);

    m_progressTimer = new QTimer(this);
    // The worker does not touch the progress bar; the window reads the shared counters ten times a
    // second instead.
    m_progressTimer->setInterval(100);
    connect(m_progressTimer, &QTimer::timeout, this, &TFrm_Clt_PicFile2::updateProgress);
    connect(SpBtFirst, &QToolButton::clicked, this, &TFrm_Clt_PicFile2::SpBtFirstClick);
    connect(SpBtPrior, &QToolButton::clicked, this, &TFrm_Clt_PicFile2::SpBtPriorClick);
    connect(SpBtNext, &QToolButton::clicked, this, &TFrm_Clt_PicFile2::SpBtNextClick);
    connect(SpBtLast, &QToolButton::clicked, this, &TFrm_Clt_PicFile2::SpBtLastClick);
    connect(fit, &QToolButton::clicked, this, &TFrm_Clt_PicFile2::FitToWindow);
    connect(ToolButton5, &QToolButton::clicked, this, &TFrm_Clt_PicFile2::ToolButton5Click);
    connect(ToolButton4, &QToolButton::clicked, this, &TFrm_Clt_PicFile2::closeForm);
}

// Asks a download still under way to stop. The worker holds its own reference to the flag, so the
// flag outlives the window.
TFrm_Clt_PicFile2::~TFrm_Clt_PicFile2()
{
    if (m_cancel)
        *m_cancel = true;
}

// m_rows holds table row numbers, while `start` is a position within m_rows. If rows 0 and 2 are
// images, row 1 is not and PicFileId is in row 2, m_rows is {0, 2} and `start` is 1. An id that is
// not among the images leaves the start at the first one. A missing column is read as show flag 0
// or as an empty type.
void TFrm_Clt_PicFile2::FormShow()
{
    m_rows.clear();
    int start = 0;
    if (FDM_Master1 && FDM_Master1->isOpen()) {
        const int show = FDM_Master1->findColumn(u"showflag");
        const int type = FDM_Master1->findColumn(u"filetype");
        const int id = FDM_Master1->findColumn(u"picfileid");
        for (int r = 0; r < FDM_Master1->recordCount(); ++r) {
            const int showflag = show < 0 ? 0 : int(FDM_Master1->intValue(r, show));
            if (PicFileOpenKind(showflag, type < 0 ? QString() : FDM_Master1->text(r, type)) != PicFileOpen::Image)
                continue;
            // Taken before the push, the size is the position this row is about to get.
            if (id >= 0 && FDM_Master1->intValue(r, id) == PicFileId)
                start = int(m_rows.size());
            m_rows.push_back(r);
        }
    }
    moveTo(m_rows.empty() ? -1 : start);
}

void TFrm_Clt_PicFile2::FormClose()
{
    if (m_cancel)
        *m_cancel = true;
    m_progressTimer->stop();
}

// Left and right follow the buttons' enabled state, so the keys stop at both ends as the buttons
// do. The four arrow keys are used up here even when nothing moves.
void TFrm_Clt_PicFile2::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Left:
        if (SpBtPrior->isEnabled())
            SpBtPriorClick();
        return;
    case Qt::Key_Right:
        if (SpBtNext->isEnabled())
            SpBtNextClick();
        return;
    case Qt::Key_Up:
        Rotate(-90);
        return;
    case Qt::Key_Down:
        Rotate(90);
        return;
    default: FormWindow::keyPressEvent(e);
    }
}

NavState TFrm_Clt_PicFile2::navState() const
{
    // isEnabledTo(this) leaves the window's own state out, so the answer stays right while the
    // whole window is disabled.
    return {SpBtFirst->isEnabledTo(this), SpBtPrior->isEnabledTo(this), SpBtNext->isEnabledTo(this),
            SpBtLast->isEnabledTo(this)};
}

QString TFrm_Clt_PicFile2::statusText(int panel) const
{
    return panel == 0 ? StatusTotal->text() : StatusCurrent->text();
}

// These four pass positions without checking them; moveTo brings them into range.
void TFrm_Clt_PicFile2::SpBtFirstClick() { moveTo(0); }
void TFrm_Clt_PicFile2::SpBtPriorClick() { moveTo(m_pos - 1); }
void TFrm_Clt_PicFile2::SpBtNextClick() { moveTo(m_pos + 1); }
void TFrm_Clt_PicFile2::SpBtLastClick() { moveTo(rowCount() - 1); }

// Limits the position to the list, so 5 among three rows becomes 2 and is shown as number 3.
// Without rows m_pos is -1, the status shows 0 and the particulars are filled with empty values
// instead of starting a download.
void TFrm_Clt_PicFile2::moveTo(int pos)
{
    if (!m_rows.empty())
        m_pos = qBound(0, pos, rowCount() - 1);
    else
        m_pos = -1;
    StatusTotal->setText(LangText(QStringLiteral("总张数：")) + QString::number(rowCount()));
    StatusCurrent->setText(LangText(QStringLiteral("当前张：")) + QString::number(m_pos + 1));
    const NavState s = NavigationState(m_pos + 1, rowCount());
    SpBtFirst->setEnabled(s.first);
    SpBtPrior->setEnabled(s.prior);
    SpBtNext->setEnabled(s.next);
    SpBtLast->setEnabled(s.last);
    if (m_pos >= 0)
        startDownload();
    else
        fillParticulars();
}

// Goes from m_pos through m_rows to the table row. Without a table, a current row or the column,
// the text is empty, so callers need no checks.
QString TFrm_Clt_PicFile2::field(const char *column) const
{
    if (!FDM_Master1 || m_pos < 0)
        return {};
    const int c = FDM_Master1->findColumn(QString::fromLatin1(column));
    return c < 0 ? QString() : FDM_Master1->text(m_rows[size_t(m_pos)], c);
}

// Resets what belongs to the previous picture, then loads the current row's file in a worker. Each
// download gets its own progress object and cancel flag, so its counters start from zero.
void TFrm_Clt_PicFile2::startDownload()
{
    ReferBillType = field("referbilltype").toInt();
    FileUid = field("filename");
    m_rotation = 0;
    m_lastError.clear();
    m_progress = std::make_shared<PartedProgress>();
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    m_started.start();
    PB_Progress->setRange(0, 100);
    PB_Progress->setValue(0);
    LB_Progress->clear();
    PL_Progress->setVisible(true);
    m_progressTimer->start();
    RichEdit1->clear();

    // Server, file id and the shared pointers are copied before the worker starts, because the
    // window's own members change with the next move.
    const ServerTarget target = ServerTarget::current();
    const QString fileuid = FileUid;
    auto progress = m_progress;
    auto cancel = m_cancel;
    QPointer<TFrm_Clt_PicFile2> self(this);
    WorkerOptions options;
    options.waitText = Session().WaitLoadingText;
    countBusy(options);
    RunWorker(this, options, [self, target, fileuid, progress, cancel](WorkerContext &ctx) {
        PartedDownload got;
        try {
            got = DownloadFileInParts(target, fileuid, progress.get(), cancel.get());
        } catch (const std::exception &e) {
            // the panel still goes and the reason is shown
            got.data.clear();
            got.error = QString::fromLocal8Bit(e.what());
        }
        QImage image;
        QString error = got.error;
        // Kept apart from `error`, because the type icon is meant only for a file that arrived but
        // could not be decoded, not for a failed download.
        bool undecodable = false;
        if (error.isEmpty()) {
            image = DecodePicture(got.data, &error);
            undecodable = image.isNull();
            // The raw bytes are no longer needed once decoded, so they are released before the
            // picture is put on screen.
            got.data.clear();
        }
        // a closed viewer is left alone
        ctx.sync([&] {
            self->m_progressTimer->stop();
            self->PL_Progress->setVisible(false);
            self->m_lastError = error;
            // a failed download never leaves the previous picture beside new particulars
            self->showPicture(error.isEmpty() ? image : QImage());
            // a file that came but cannot be drawn shows what kind of file it is
            if (undecodable)
                self->showTypeIcon();
            self->fillParticulars();
            emit self->downloadDone(error.isEmpty());
        });
        // A download stopped by closing the window is no failure to report, so the flag suppresses
        // the message.
        if (!error.isEmpty() && !(cancel && cancel->load()))
            ctx.setMessage(LangText(QStringLiteral("图片加载失败！详细信息：")) + error);
    });
}

void TFrm_Clt_PicFile2::updateProgress()
{
    if (!m_progress)
        return;
    const qint64 received = m_progress->total();
    const qint64 length = m_progress->length;
    // the answers carry a little more than their slices
    PB_Progress->setRange(0, 1000);
    // Scaled to thousandths: 300000 of 1200000 bytes gives 250. While the length is still 0 the
    // bar stays at 0, which also avoids dividing by zero.
    PB_Progress->setValue(length > 0 ? int(qMin<qint64>(1000, received * 1000 / length)) : 0);
    LB_Progress->setText(SpeedText(received, m_started.elapsed()));
}

// Replaces the picture and puts the view back to an unturned, fitted state. The origin is moved to
// the new centre so that Rotate turns the picture about its middle, and the scene rectangle is set
// to the new bounds so that a smaller picture does not keep the scroll range of a larger one.
void TFrm_Clt_PicFile2::showPicture(const QImage &image)
{
    m_image = image;
    m_item->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
    m_item->setTransformOriginPoint(m_item->boundingRect().center());
    m_item->setRotation(0);
    m_scene->setSceneRect(m_item->sceneBoundingRect());
    FitToWindow();
}

QPixmap TFrm_Clt_PicFile2::shownPixmap() const { return m_item->pixmap(); }

// Has to run after showPicture, which would clear the icon again. m_image stays null, so the icon
// can be neither rotated nor exported, and it is shown at its own size. Without an icon for the
// type the view stays empty.
void TFrm_Clt_PicFile2::showTypeIcon()
{
    const QString icon = TypeIconPath(Session().AppPath + QStringLiteral("/Filetype"), field("filetype"));
    if (icon.isEmpty())
        return;
    m_item->setPixmap(QPixmap(icon));
    m_item->setTransformOriginPoint(m_item->boundingRect().center());
    m_scene->setSceneRect(m_item->sceneBoundingRect());
    ImageEnView1->resetTransform();
    ImageEnView1->centerOn(m_item);
}

// Drops any wheel zoom first; without a picture that reset is all that happens. The bounds in the
// scene include the rotation, so a 400 by 200 picture turned by 90 degrees is fitted as 200 by
// 400.
void TFrm_Clt_PicFile2::FitToWindow()
{
    ImageEnView1->resetTransform();
    if (!m_image.isNull())
        ImageEnView1->fitInView(m_item->sceneBoundingRect(), Qt::KeepAspectRatio);
}

void TFrm_Clt_PicFile2::Rotate(int degrees)
{
    if (m_image.isNull())
        return;
    // The remainder in C++ keeps the sign, so 360 is added before the second one: from 0, a turn
    // of -90 gives -90, then 270. The result stays within 0 to 359.
    m_rotation = ((m_rotation + degrees) % 360 + 360) % 360;
    m_item->setRotation(m_rotation);
    m_scene->setSceneRect(m_item->sceneBoundingRect());
    FitToWindow();
}

void TFrm_Clt_PicFile2::fillParticulars()
{
    FillParticulars(RichEdit1, {{QStringLiteral("编号："), field("by_refercode")}, {QStringLiteral("名称："), field("by_refername")},
        {QStringLiteral("图片名称："), field("username")}, {QStringLiteral("备注："), field("remark")},
        {QStringLiteral("文件大小："), field("filesize")}});
}

QString TFrm_Clt_PicFile2::particulars() const { return RichEdit1->toPlainText(); }

// Exports the picture as turned on screen, but at full size and without the view's zoom. The right
// that is checked depends on ReferBillType, which startDownload read from the current row.
void TFrm_Clt_PicFile2::ToolButton5Click()
{
    if (ReferBillType == ReferPact && !HasRight(Rights::PactFileExport)) {
        ShowMsg(RightDenialText(QStringLiteral("基础数据->员工资料->合同图文"), QStringLiteral("导出")));
        return;
    }
    if (ReferBillType == ReferStaff && !HasRight(Rights::StaffFileExport)) {
        ShowMsg(RightDenialText(QStringLiteral("基础数据->员工资料->员工图文"), QStringLiteral("导出")));
        return;
    }
    if (m_image.isNull()) {
        ShowMsg(LangText(QStringLiteral("当前无图像！")));
        return;
    }
    QString filter;
    const QString path = PictureExportPath(
        ChooseSaveFile(this, LangText(QStringLiteral("导出")), QString(),
                       QStringLiteral("JPEG (*.jpg *.jpeg);;PNG (*.png);;BMP (*.bmp);;TIFF (*.tif *.tiff)"), &filter),
        filter);
    if (path.isEmpty())
        return;
    // Lower case lets "A.JPG" match the writer's "jpg". The list comes from the image formats Qt
    // has available at run time, so a type offered in the dialog can still be refused here.
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    if (suffix.isEmpty() || !QImageWriter::supportedImageFormats().contains(suffix)) {
        ShowMsg(LangText(QStringLiteral("不支持的图片格式：")) + QString::fromLatin1(suffix));
        return;
    }
    // Works on a copy, so m_image stays unturned and a second export does not add the rotation
    // twice.
    const QImage turned = m_image.transformed(QTransform().rotate(m_rotation));
    QImageWriter writer(path, suffix);
    if (!writer.write(turned))
        ShowMsg(LangText(QStringLiteral("导出失败！详细信息：")) + writer.errorString());
}
