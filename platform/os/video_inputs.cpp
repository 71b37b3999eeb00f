/*
 * Lists and switches the inputs of a V4L2 capture device. Each call opens the device node through
 * DeviceFile, issues its ioctls and closes the node again on return, so no descriptor is kept
 * between calls. Failures come back as text for the user.
 */
#include "platform/os/video_inputs.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// More inputs than any capture card has: a driver that never ends the list
// cannot hang the window.
constexpr __u32 kMaxInputs = 64;

// A signal can interrupt an ioctl before it has done its work; EINTR therefore means try again.
// Other errors are left in errno for the caller.
int retryIoctl(int fd, unsigned long request, void *arg)
{
    int r = -1;
    do {
        r = ::ioctl(fd, request, arg);
    } while (r == -1 && errno == EINTR);
    return r;
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Owns the descriptor for one scope. A failed open leaves fd() at -1 and the reason in *error,
// which must not be null; on success *error is not touched. Copying is disabled because two copies
// would close the same descriptor.
class DeviceFile {
public:
    DeviceFile(const QString &deviceId, QString *error)
    {
        const QString node = VideoDeviceNode(deviceId);
        if (node.isEmpty()) {
            *error = QStringLiteral("摄像头没有视频设备节点");
            return;
        }
        // non-blocking: the node may be streaming in this or another program
        m_fd = ::open(QFile::encodeName(node).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0)
            *error = node + QStringLiteral("：") + systemError(errno);
    }
    ~DeviceFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    DeviceFile(const DeviceFile &) = delete;
    DeviceFile &operator=(const DeviceFile &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
};

class V4l2InputControl : public VideoInputControl {
public:
    VideoInputList inputs(const QString &deviceId) override
    {
        VideoInputList out;
        const DeviceFile file(deviceId, &out.error);
        if (file.fd() < 0)
            return out;
        for (__u32 i = 0; i < kMaxInputs; ++i) {
            v4l2_input input{};
            input.index = i;
            if (retryIoctl(file.fd(), VIDIOC_ENUMINPUT, &input) < 0) {
                // EINVAL past the last input; anything else on the first means no list
                if (i == 0)
                    out.error = errno == EINVAL ? QStringLiteral("设备没有视频源") : systemError(errno);
                break;
            }
            // The name is a fixed-size array in the struct, so strnlen stops at its end even when
            // no terminator is found.
            const auto *name = reinterpret_cast<const char *>(input.name);
            out.names.append(QString::fromUtf8(name, qsizetype(strnlen(name, sizeof input.name))));
        }
        // The current input is reported only when it indexes names; a failed query or a number
        // outside the list leaves out.current at -1.
        int current = -1;
        if (!out.names.isEmpty() && retryIoctl(file.fd(), VIDIOC_G_INPUT, &current) == 0 && current >= 0
            && current < out.names.size())
            out.current = current;
        return out;
    }

    bool select(const QString &deviceId, int index, QString *error) override
    {
        const DeviceFile file(deviceId, error);
        if (file.fd() < 0)
            return false;
        // The ioctl takes a pointer to an int that the driver may write to, so it gets a local
        // copy. The index is not checked here; the driver refuses one it does not have.
        int input = index;
        if (retryIoctl(file.fd(), VIDIOC_S_INPUT, &input) < 0) {
            *error = systemError(errno);
            return false;
        }
        return true;
    }
};

} // namespace

QString VideoDeviceNode(const QString &cameraId)
{
    // An id that is not a path under /dev/ gives an empty node, which DeviceFile turns into an
    // error.
    return cameraId.startsWith(QLatin1String("/dev/")) ? cameraId : QString();
}

std::unique_ptr<VideoInputControl> CreateVideoInputControl()
{
    return std::make_unique<V4l2InputControl>();
}
