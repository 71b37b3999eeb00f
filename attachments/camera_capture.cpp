/*
 * Shows a camera's live picture, collects snapshots in memory and writes them out as JPEG files.
 * FormShow lists the devices, and ReloadCameraDevice fills the format and input lists for the
 * chosen one; switching the preview on opens the source and starts a timer that pulls frames into
 * showFrame. Snapshots and zoom changes go through showFrame too, and m_current keeps the last
 * picture it got. A snapshot exists as an image in m_snapshots and as an item in the strip, and
 * both must keep the same order. Saving fills CapturedFiles and Saved just before the window is
 * accepted.
 */
#include "attachments/camera_capture.h"

#include "core/globals.h"
#include "core/grid_layout.h"
#include "core/messages.h"
#include "core/startup.h"
#include "platform/lazymod/lazy_module.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// The cameras of Qt Multimedia, in a module loaded at the first window: a
// missing module reads as no camera, with the reason in the notice.
class QtCameraSource : public CameraFrameSource {
public:
    QtCameraSource() : m_device(CreateCameraDevice(&m_loadError)) {}
    QStringList devices() override { return m_device ? m_device->devices() : QStringList(); }
    QStringList formats(int device) override { return m_device ? m_device->formats(device) : QStringList(); }
    // m_device needs no check here: without it devices() is empty, so pick gives -1 and the
    // pointer is not touched.
    QString deviceId(int device, int instance) override
    {
        const int picked = pick(device, instance);
        return picked < 0 ? QString() : m_device->deviceId(picked);
    }
    bool open(int device, int instance, int format, QString *error) override
    {
        if (!m_device) {
            *error = m_loadError;
            return false;
        }
        const int picked = pick(device, instance);
        if (picked < 0) {
            *error = QStringLiteral("没有第%1个该名称的摄像头").arg(instance);
            return false;
        }
        return m_device->open(picked, format, error);
    }
    void close() override
    {
        if (m_device)
            m_device->close();
    }
    bool isOpen() const override { return m_device && m_device->isOpen(); }
    QImage frame() override { return m_device ? m_device->frame() : QImage(); }

private:
    // The instance-th device of the chosen one's name; -1 when there is none.
    int pick(int device, int instance)
    {
        const QStringList all = devices();
        // `seen` counts only entries with the chosen name, since the name is compared first. With
        // the names A, B, A, device 0 and instance 1, entry 0 raises `seen` to 1, entry 1 is
        // passed over and entry 2 is returned. Instance 0 gives the first A even when the third
        // entry was chosen.
        for (int i = 0, seen = 0; device >= 0 && device < all.size() && i < all.size(); ++i)
            if (all[i] == all[device] && seen++ == instance)
                return i;
        return -1;
    }

    // Must stay declared before m_device, whose initializer passes this string's address on;
    // members are built in the order of declaration.
    QString m_loadError;
    std::unique_ptr<CameraDevice> m_device;
};

// The zoomed picture: a widget of the zoomed size inside the scroll area that
// paints only the frame pixels under what is exposed.
class ZoomedFrameView : public QWidget {
public:
    using QWidget::QWidget;
    void setFrame(const QImage &frame, int zoomPercent)
    {
        m_frame = frame;
        m_zoom = zoomPercent;
        // Rounded up so that a partly covered last pixel still has room: a width of 641 at 50
        // percent is 320.5 and becomes 321. A null frame shrinks the view to nothing.
        const QSize zoomed = frame.isNull() ? QSize(0, 0)
                                            : QSize(int(qCeil(frame.width() * zoomPercent / 100.0)),
                                                    int(qCeil(frame.height() * zoomPercent / 100.0)));
        // The size changes only with the frame size or the zoom, so ordinary preview frames cost a
        // repaint and no new layout of the scroll area.
        if (size() != zoomed)
            resize(zoomed);
        update();
    }

protected:
    void paintEvent(QPaintEvent *e) override
    {
        if (m_frame.isNull())
            return;
        const ZoomedPart part = ZoomedSourceRect(m_frame.size(), m_zoom, e->rect());
        if (part.source.isEmpty())
            return;
        QPainter p(this);
        p.drawImage(part.target, m_frame, part.source);
    }

private:
    QImage m_frame;
    int m_zoom = 100;
};

// A static inside the function is built at its first use, so a factory can be set however early
// the setter is called.
CameraSourceFactory &factory()
{
    static CameraSourceFactory f;
    return f;
}

VideoInputsFactory &inputsFactory()
{
    static VideoInputsFactory f;
    return f;
}

} // namespace

// Turns the exposed rectangle back into whole frame pixels, rounding outwards. At 300 percent,
// exposed columns 10 to 19 give left = floor(3.33) = 3 and right = ceil(6.67) = 7, so four source
// columns are drawn at 9 with a width of 12, which covers the exposed strip. Empty input, or a
// rectangle outside the frame, gives an empty part.
ZoomedPart ZoomedSourceRect(const QSize &frame, int zoomPercent, const QRect &exposed)
{
    ZoomedPart part;
    if (frame.isEmpty() || zoomPercent <= 0 || exposed.isEmpty())
        return part;
    const double z = zoomPercent / 100.0;
    const int left = std::max(0, int(std::floor(exposed.left() / z)));
    const int top = std::max(0, int(std::floor(exposed.top() / z)));
    // QRect::right() is the last column inside the rectangle, so 1 is added to get its outer edge.
    const int right = std::min(frame.width(), int(std::ceil((exposed.right() + 1) / z)));
    const int bottom = std::min(frame.height(), int(std::ceil((exposed.bottom() + 1) / z)));
    if (right <= left || bottom <= top)
        return part;
    part.source = QRect(left, top, right - left, bottom - top);
    part.target = QRectF(left * z, top * z, (right - left) * z, (bottom - top) * z);
    return part;
}

// Windows already open keep the source they were built with, because the factory is read in the
// constructor alone.
CameraSourceFactory SetCameraSourceFactory(CameraSourceFactory f) { return std::exchange(factory(), std::move(f)); }

VideoInputsFactory SetVideoInputsFactory(VideoInputsFactory f)
{
    return std::exchange(inputsFactory(), std::move(f));
}

TFrm_Clt_PicFile5::TFrm_Clt_PicFile5(QWidget *owner) : forms::FormWindow(owner)
{
    setObjectName(QStringLiteral("Frm_Clt_PicFile5"));
    setWindowTitle(QStringLiteral("图像采集"));
    resize(908, 576);
    leastSize = {620, 400};
    setMinimumSize(leastSize);
    // A factory has to return an object: the destructor and the slots use m_source without a
    // check.
    m_source = factory() ? factory()() : std::make_unique<QtCameraSource>();
    m_inputs = inputsFactory() ? inputsFactory()() : CreateVideoInputControl();

    auto *root = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    Label2 = new QLabel(QStringLiteral("Zoom (100%)"), this);
    TrackBar1 = new QSlider(Qt::Horizontal, this);
    TrackBar1->setRange(1, 3000);
    TrackBar1->setValue(100);
    TrackBar1->setTickInterval(100);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    SpeedButton2 = new QToolButton(this);
    SpeedButton2->setText(QStringLiteral("3、保存"));
    auto *close = new QToolButton(this);
    close->setText(QStringLiteral("退出"));
    top->addWidget(Label2);
    top->addWidget(TrackBar1, 1);
    top->addWidget(SpeedButton2);
    top->addWidget(close);
    root->addLayout(top);

    auto *middle = new QHBoxLayout;
    ImageEnMView1 = new QListWidget(this);
    ImageEnMView1->setViewMode(QListView::IconMode);
    ImageEnMView1->setIconSize(QSize(128, 128));
    ImageEnMView1->setFixedWidth(300);
    ImageEnMView1->setToolTip(QStringLiteral("双击删除"));
    m_scroll = new QScrollArea(this);
    m_view = new ZoomedFrameView(m_scroll);
    m_scroll->setWidget(m_view);
    // The view sets its own size from frame and zoom. If the scroll area were allowed to resize
    // it, that size would be overruled and there would be nothing to scroll.
    m_scroll->setWidgetResizable(false);
    auto *side = new QVBoxLayout;
    auto *group = new QGroupBox(QStringLiteral("摄像头设置"), this);
    auto *g = new QVBoxLayout(group);
    ComboBox1 = new QComboBox(group);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    Edit4 = new QLineEdit(QStringLiteral("0"), group);
    Edit4->setObjectName(QStringLiteral("Edit4"));
    Edit4->setFixedWidth(30);
    Edit4->setToolTip(QStringLiteral("同名摄像头的序号"));
    ComboBox3 = new QComboBox(group);
    ComboBox3->setObjectName(QStringLiteral("ComboBox3"));
    ComboBox2 = new QComboBox(group);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    g->addWidget(new QLabel(QStringLiteral("摄像头"), group));
    auto *device = new QHBoxLayout;
    device->addWidget(ComboBox1, 1);
    device->addWidget(Edit4);
    g->addLayout(device);
    g->addWidget(new QLabel(QStringLiteral("格式"), group));
    g->addWidget(ComboBox3);
    g->addWidget(new QLabel(QStringLiteral("视频源"), group));
    g->addWidget(ComboBox2);
    side->addWidget(group);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setText(QStringLiteral("1、开启摄像头"));
    SpeedButton1->setCheckable(true);
    SpeedButton1->setFixedSize(180, 35);
    SpeedButton3 = new QToolButton(this);
    SpeedButton3->setText(QStringLiteral("2、截图"));
    SpeedButton3->setFixedSize(180, 35);
    m_notice = new QLabel(this);
    m_notice->setWordWrap(true);
    side->addWidget(SpeedButton1);
    side->addWidget(SpeedButton3);
    side->addWidget(m_notice);
    side->addStretch(1);
    middle->addWidget(ImageEnMView1);
    middle->addWidget(m_scroll, 1);
    middle->addLayout(side);
    root->addLayout(middle, 1);

    m_previewTimer = new QTimer(this);
    // A tick every 40 ms asks for at most 25 frames a second. A null frame is passed over, so the
    // last picture stays on view.
    m_previewTimer->setInterval(40);
    connect(m_previewTimer, &QTimer::timeout, this, [this] {
        const QImage f = m_source->frame();
        if (!f.isNull())
            showFrame(f);
    });
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this](int) { ReloadCameraDevice(); });
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, &TFrm_Clt_PicFile5::ComboBox2Change);
    // `toggled` also fires when code changes the button's state, which is why SpeedButton1Click
    // blocks signals when it resets the button.
    connect(SpeedButton1, &QToolButton::toggled, this, &TFrm_Clt_PicFile5::SpeedButton1Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TFrm_Clt_PicFile5::SpeedButton3Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TFrm_Clt_PicFile5::SpeedButton2Click);
    connect(close, &QToolButton::clicked, this, &TFrm_Clt_PicFile5::closeForm);
    connect(TrackBar1, &QSlider::valueChanged, this, &TFrm_Clt_PicFile5::SetZoom);
    connect(ImageEnMView1, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { DeleteSnapshot(ImageEnMView1->row(item)); });
}

TFrm_Clt_PicFile5::~TFrm_Clt_PicFile5() { m_source->close(); }

void TFrm_Clt_PicFile5::FormShow()
{
    // Filling the list would change its index and run ReloadCameraDevice through the signal;
    // blocked, the reload runs once, at the end, and also when the list stays empty.
    const QSignalBlocker block(ComboBox1);
    ComboBox1->clear();
    ComboBox1->addItems(m_source->devices());
    if (ComboBox1->count() > 0)
        ComboBox1->setCurrentIndex(0);
    ReloadCameraDevice();
}

QStringList TFrm_Clt_PicFile5::deviceNames() const
{
    QStringList out;
    for (int i = 0; i < ComboBox1->count(); ++i)
        out.append(ComboBox1->itemText(i));
    return out;
}

QStringList TFrm_Clt_PicFile5::formatNames() const
{
    QStringList out;
    for (int i = 0; i < ComboBox3->count(); ++i)
        out.append(ComboBox3->itemText(i));
    return out;
}

QStringList TFrm_Clt_PicFile5::inputNames() const
{
    QStringList out;
    for (int i = 0; i < ComboBox2->count(); ++i)
        out.append(ComboBox2->itemText(i));
    return out;
}

QSize TFrm_Clt_PicFile5::zoomedSize() const { return m_view->size(); }

QString TFrm_Clt_PicFile5::noticeText() const { return m_notice->text(); }

// Surrounding blanks are ignored and negative numbers become 0: " 2 " gives 2, "-3" and "abc" give
// 0. The text is read anew at each reload and each opening.
int TFrm_Clt_PicFile5::instanceNumber() const
{
    bool numeric = false;
    const int instance = Edit4->text().trimmed().toInt(&numeric);
    return numeric ? std::max(0, instance) : 0;
}

// Clears everything that belongs to the previous device before it looks for a new one, so the
// early return without a camera leaves no old formats or inputs behind. ComboBox2 is blocked
// throughout, because filling it would otherwise reach ComboBox2Change and set an input on the
// device.
void TFrm_Clt_PicFile5::ReloadCameraDevice()
{
    const QSignalBlocker blockInputs(ComboBox2);
    ComboBox2->clear();
    ComboBox2->setEnabled(false);
    ComboBox2->setToolTip(QString());
    m_inputDevice.clear();
    m_inputShown = -1;
    ComboBox3->clear();
    const bool any = ComboBox1->count() > 0;
    SpeedButton1->setEnabled(any);
    SpeedButton3->setEnabled(any);
    m_notice->setText(any ? QString() : LangText(QStringLiteral("未检测到摄像头，请连接摄像头后重新打开本窗口。")));
    if (!any)
        return;
    ComboBox3->addItems(m_source->formats(ComboBox1->currentIndex()));
    if (ComboBox3->count() > 0)
        ComboBox3->setCurrentIndex(0);
    // the device's inputs with its current one; a device that lists none
    // (or has no node to ask) leaves the list empty and says why
    m_inputDevice = m_source->deviceId(ComboBox1->currentIndex(), instanceNumber());
    const VideoInputList inputs = m_inputs->inputs(m_inputDevice);
    ComboBox2->addItems(inputs.names);
    if (ComboBox2->count() > 0)
        ComboBox2->setCurrentIndex(inputs.current >= 0 ? inputs.current : 0);
    // Remembered as the input to fall back to when a later choice fails; -1 while the list is
    // empty.
    m_inputShown = ComboBox2->currentIndex();
    ComboBox2->setEnabled(ComboBox2->count() > 0);
    ComboBox2->setToolTip(inputs.names.isEmpty() ? inputs.error : QString());
}

// Applies a chosen input to the device, and moves m_inputShown only after the device took it. An
// index of -1 or the input already shown asks nothing of the device.
void TFrm_Clt_PicFile5::ComboBox2Change(int index)
{
    if (index < 0 || index == m_inputShown)
        return;
    QString error;
    if (m_inputs->select(m_inputDevice, index, &error)) {
        m_inputShown = index;
        return;
    }
    // the list keeps showing the input the device still has
    {
        const QSignalBlocker block(ComboBox2);
        ComboBox2->setCurrentIndex(m_inputShown);
    }
    ShowMsg(LangText(QStringLiteral("设置视频源失败！详细信息：")) + error);
}

void TFrm_Clt_PicFile5::SpeedButton1Click(bool on)
{
    if (!on) {
        // m_current is kept, so the last picture stays on view and can still be zoomed after the
        // camera is off.
        m_previewTimer->stop();
        m_source->close();
        return;
    }
    QString error;
    if (!m_source->open(ComboBox1->currentIndex(), instanceNumber(), ComboBox3->currentIndex(), &error)) {
        // Unblocked, setChecked(false) would call this slot again to switch off a preview that
        // never started.
        const QSignalBlocker block(SpeedButton1);
        SpeedButton1->setChecked(false);
        ShowMsg(LangText(QStringLiteral("开启摄像头失败！详细信息：")) + error);
        return;
    }
    m_previewTimer->start();
}

// Takes a fresh frame from the source, not the one last shown. The limit is tested first, so with
// 100 snapshots the next one is refused before the camera is asked.
void TFrm_Clt_PicFile5::SpeedButton3Click()
{
    if (m_snapshots.size() >= MaxSnapshots) {
        ShowMsg(LangText(QStringLiteral("不能超过100张图像！")));
        return;
    }
    const QImage f = m_source->isOpen() ? m_source->frame() : QImage();
    // Covers a closed camera as well as an open one that has not delivered its first frame.
    if (f.isNull()) {
        ShowMsg(LangText(QStringLiteral("请先开启摄像头！")));
        return;
    }
    showFrame(f);
    // The full-size frame is what gets saved later; only the strip's icon is reduced to fit 128 by
    // 128. Image and item are appended together so that a row in the strip is also the index in
    // m_snapshots.
    m_snapshots.append(f);
    auto *item = new QListWidgetItem(QIcon(QPixmap::fromImage(f.scaled(128, 128, Qt::KeepAspectRatio))),
                                     QStringLiteral("%1 x %2 x %3").arg(f.width()).arg(f.height()).arg(f.depth()));
    ImageEnMView1->addItem(item);
}

void TFrm_Clt_PicFile5::DeleteSnapshot(int index)
{
    if (index < 0 || index >= m_snapshots.size())
        return;
    m_snapshots.removeAt(index);
    // takeItem hands the item over to the caller, so it has to be deleted here. Removing both
    // entries at one index keeps the strip and m_snapshots in step.
    delete ImageEnMView1->takeItem(index);
}

// Limits the value to the slider's range, so 0 becomes 1 and 5000 becomes 3000, then redraws the
// last picture; this makes the zoom work with the preview off. The slider itself is not moved when
// this is called directly.
void TFrm_Clt_PicFile5::SetZoom(int percent)
{
    m_zoom = qBound(1, percent, 3000);
    Label2->setText(QStringLiteral("Zoom (%1%)").arg(m_zoom));
    if (!m_current.isNull())
        showFrame(m_current);
}

QString TFrm_Clt_PicFile5::zoomText() const { return Label2->text(); }

// The cast relies on the constructor having created m_view as a ZoomedFrameView.
void TFrm_Clt_PicFile5::showFrame(const QImage &image)
{
    m_current = image;
    // only the part in sight is scaled, at paint time
    static_cast<ZoomedFrameView *>(m_view)->setFrame(image, m_zoom);
}

void TFrm_Clt_PicFile5::SpeedButton2Click()
{
    if (m_snapshots.isEmpty()) {
        ShowMsg(LangText(QStringLiteral("当前无图像！")));
        return;
    }
    const QString folder = QDir(Session().AppPath).filePath(QStringLiteral("MyCamera"));
    if (!QDir().mkpath(folder)) {
        ShowMsg(LangText(QStringLiteral("无法创建文件夹：")) + folder);
        return;
    }
    QStringList written;
    for (const QImage &shot : std::as_const(m_snapshots)) {
        // A new GUID for each picture keeps names from colliding with files of earlier sessions in
        // the same folder.
        const QString name = QDir(folder).filePath(NewGuidText() + QStringLiteral(".jpg"));
        if (!shot.save(name, "JPG")) {
            ShowMsg(LangText(QStringLiteral("保存图像失败：")) + name);
            return;
        }
        written.append(name);
    }
    // Set only after the last picture is on disk: an early return leaves the window open, with
    // CapturedFiles and Saved unchanged.
    CapturedFiles = written;
    Saved = 1;
    m_source->close();
    accept();
}
