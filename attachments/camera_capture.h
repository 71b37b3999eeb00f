#pragma once
// TFrm_Clt_PicFile5 "图像采集": a camera's live preview, up to 100 snapshots in
// a strip, zoom, and saving them as JPEG files into "MyCamera". The frames
// come from a CameraFrameSource: Qt Multimedia in the client, an injected
// source in tests; the device's video inputs (视频源) from a
// VideoInputControl. Without a camera the window says so and stays usable.
#include "forms/form_window.h"
#include "platform/os/video_inputs.h"

#include <QImage>
#include <QRect>
#include <QStringList>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QScrollArea;
class QSlider;
class QTimer;
class QToolButton;

class CameraFrameSource {
public:
    virtual ~CameraFrameSource() = default;
    virtual QStringList devices() = 0;
    // "640x480" texts of the device's formats
    virtual QStringList formats(int device) = 0;
    // The id of the `instance`-th device of `device`'s name (0 the first), as
    // Qt Multimedia gives it; empty when there is none.
    virtual QString deviceId(int device, int instance) = 0;
    // Opens that device; it captures from the video input chosen on it.
    virtual bool open(int device, int instance, int format, QString *error) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // The latest frame; null before the first one.
    virtual QImage frame() = 0;
};
using CameraSourceFactory = std::function<std::unique_ptr<CameraFrameSource>()>;
// Replaces the source of new windows (empty: Qt Multimedia); returns the old one.
CameraSourceFactory SetCameraSourceFactory(CameraSourceFactory factory);
using VideoInputsFactory = std::function<std::unique_ptr<VideoInputControl>()>;
// Replaces the video-input control of new windows (empty: the system's);
// returns the old one.
VideoInputsFactory SetVideoInputsFactory(VideoInputsFactory factory);

// The part of a frame that a zoomed view paints: the whole frame pixels under
// `exposed` (a rectangle of the picture zoomed to `zoomPercent`, in its
// pixels), kept inside the frame, and where they land in the zoomed picture.
// Only that part is ever scaled, however far the view is zoomed.
struct ZoomedPart {
    QRect source;
    QRectF target;
};
ZoomedPart ZoomedSourceRect(const QSize &frame, int zoomPercent, const QRect &exposed);

class TFrm_Clt_PicFile5 : public forms::FormWindow {
    Q_OBJECT
public:
    static constexpr int MaxSnapshots = 100;

    explicit TFrm_Clt_PicFile5(QWidget *owner = nullptr);
    ~TFrm_Clt_PicFile5() override;

    int Saved = 0;
    QStringList CapturedFiles;

    void ReloadCameraDevice();
    void ComboBox2Change(int index); // 视频源
    void SpeedButton1Click(bool on); // 1、开启摄像头
    void SpeedButton3Click();        // 2、截图
    void SpeedButton2Click();        // 3、保存
    void DeleteSnapshot(int index);
    void SetZoom(int percent);

    // for tests
    int snapshotCount() const { return int(m_snapshots.size()); }
    QString zoomText() const;
    QStringList deviceNames() const;
    QStringList formatNames() const;
    QStringList inputNames() const;
    // The zoomed picture's size (the view scrolls over it).
    QSize zoomedSize() const;
    QString noticeText() const;

protected:
    void FormShow() override;

private:
    void showFrame(const QImage &image);
    // Edit4's instance number (0 when it is not one).
    int instanceNumber() const;

    std::unique_ptr<CameraFrameSource> m_source;
    std::unique_ptr<VideoInputControl> m_inputs;
    QString m_inputDevice; // the device whose inputs ComboBox2 lists
    int m_inputShown = -1; // the input last set or read on it
    QList<QImage> m_snapshots;
    QImage m_current;
    int m_zoom = 100;
    QTimer *m_previewTimer = nullptr;
    QComboBox *ComboBox1 = nullptr;  // devices
    QComboBox *ComboBox3 = nullptr;  // formats
    QComboBox *ComboBox2 = nullptr;  // 视频源: the device's video inputs
    QLineEdit *Edit4 = nullptr;      // the device's instance index
    QToolButton *SpeedButton1 = nullptr;
    QToolButton *SpeedButton3 = nullptr;
    QToolButton *SpeedButton2 = nullptr;
    QSlider *TrackBar1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *m_notice = nullptr;
    QWidget *m_view = nullptr;       // paints the visible part of m_current
    QScrollArea *m_scroll = nullptr;
    QListWidget *ImageEnMView1 = nullptr;
};
