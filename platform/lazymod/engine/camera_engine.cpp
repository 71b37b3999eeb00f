// The camera module: Qt Multimedia's side of CameraDevice, loaded when the
// camera window first opens.
#include "platform/lazymod/lazy_module.h"

#include <QCamera>
#include <QCameraDevice>
#include <QImage>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QStringList>
#include <QVideoFrame>
#include <QVideoSink>

namespace {

// The cameras of Qt Multimedia. Its capture reports success even without a
// camera, so the device list is asked first.
class QtCameraDevice : public CameraDevice {
public:
    // The position in this list is the device number the other methods take. Each call reads the
    // list anew, so a number can mean another camera after one is plugged in or removed.
    QStringList devices() override
    {
        QStringList out;
        for (const QCameraDevice &d : QMediaDevices::videoInputs())
            out.append(d.description());
        return out;
    }
    QString deviceId(int device) override
    {
        const QList<QCameraDevice> all = QMediaDevices::videoInputs();
        return device >= 0 && device < all.size() ? QString::fromUtf8(all[device].id()) : QString();
    }
    QStringList formats(int device) override
    {
        QStringList out;
        const QList<QCameraDevice> all = QMediaDevices::videoInputs();
        if (device < 0 || device >= all.size())
            return out;
        // Two formats may share a size and give the same text twice. They must stay, because the
        // position here is the format number that open() takes.
        for (const QCameraFormat &f : all[device].videoFormats())
            out.append(QStringLiteral("%1x%2").arg(f.resolution().width()).arg(f.resolution().height()));
        return out;
    }
    // Starts the camera and lets the sink deliver its frames. error must not be null. A device
    // number out of range returns before close(), so a camera already open keeps running.
    bool open(int device, int format, QString *error) override
    {
        const QList<QCameraDevice> all = QMediaDevices::videoInputs();
        if (device < 0 || device >= all.size()) {
            *error = QStringLiteral("未检测到摄像头");
            return false;
        }
        close();
        m_camera = std::make_unique<QCamera>(all[device]);
        const QList<QCameraFormat> fmts = all[device].videoFormats();
        // Any format number out of range, such as -1, leaves the choice to the camera.
        if (format >= 0 && format < fmts.size())
            m_camera->setCameraFormat(fmts[format]);
        m_session = std::make_unique<QMediaCaptureSession>();
        m_sink = std::make_unique<QVideoSink>();
        m_session->setCamera(m_camera.get());
        m_session->setVideoSink(m_sink.get());
        // Each new frame replaces m_frame, so frame() returns the latest one without waiting. The
        // sink is the context object, which ends the connection with it.
        QObject::connect(m_sink.get(), &QVideoSink::videoFrameChanged, m_sink.get(),
                         [this](const QVideoFrame &f) { m_frame = f.toImage(); });
        m_camera->start();
        // Sees only errors known right after start(). The text is read before close(), which
        // destroys the camera.
        if (m_camera->error() != QCamera::NoError) {
            *error = m_camera->errorString();
            close();
            return false;
        }
        return true;
    }
    // The session goes first because it refers to the sink and the camera. Does no harm when
    // nothing is open.
    void close() override
    {
        if (m_camera)
            m_camera->stop();
        m_session.reset();
        m_sink.reset();
        m_camera.reset();
    }
    bool isOpen() const override { return m_camera != nullptr; }
    QImage frame() override { return m_frame; }

private:
    std::unique_ptr<QCamera> m_camera;
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QVideoSink> m_sink;
    QImage m_frame;
};

} // namespace

extern "C" __attribute__((visibility("default"))) CameraDevice *contract_camera_create()
{
    // The caller owns the device; CreateCameraDevice() puts it into a unique_ptr.
    return new QtCameraDevice;
}
