#pragma once
// The video inputs of a capture device (tuner, composite, S-Video, or a
// webcam's one camera): the list, the current one, and choosing another.
// The device is named by its camera id as Qt Multimedia gives it; on Linux
// that id is the V4L2 device node ("/dev/video0"). The input stays chosen on
// the device, so a capture opened later takes it.
#include <QString>
#include <QStringList>

#include <memory>

struct VideoInputList {
    QStringList names; // in the device's order; empty when it lists none
    int current = -1; // the device's current input, -1 when it does not say
    QString error; // why the list is empty
};

class VideoInputControl {
public:
    virtual ~VideoInputControl() = default;
    virtual VideoInputList inputs(const QString &deviceId) = 0;
    // Makes input `index` (of inputs()) the device's current one; false with
    // the reason in *error.
    virtual bool select(const QString &deviceId, int index, QString *error) = 0;
};

// The V4L2 device node of a camera id; empty when the id names none.
QString VideoDeviceNode(const QString &cameraId);

// The system's control: V4L2 (VIDIOC_ENUMINPUT, VIDIOC_G_INPUT,
// VIDIOC_S_INPUT) on the device node.
std::unique_ptr<VideoInputControl> CreateVideoInputControl();
