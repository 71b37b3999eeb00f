// The camera window's zoomed preview: a 1280x720 frame shown at 100 %,
// 1000 % and 3000 %, each as one slider step followed by a paint of the
// view. Prints the median time per step and the peak memory above the
// process's size before the first step.
//   QT_QPA_PLATFORM=offscreen bench_camera_zoom [steps, default 25]
#include "attachments/camera_capture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollArea>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

qint64 statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

class StillCamera : public CameraFrameSource {
public:
    QStringList devices() override { return {QStringLiteral("bench")}; }
    QStringList formats(int) override { return {QStringLiteral("1280x720")}; }
    QString deviceId(int, int) override { return QStringLiteral("bench"); }
    bool open(int, int, int, QString *) override
    {
        m_frame = QImage(1280, 720, QImage::Format_RGB32);
        for (int y = 0; y < m_frame.height(); ++y)
            for (int x = 0; x < m_frame.width(); ++x)
                m_frame.setPixel(x, y, qRgb(x & 255, y & 255, (x ^ y) & 255));
        return true;
    }
    void close() override {}
    bool isOpen() const override { return !m_frame.isNull(); }
    QImage frame() override { return m_frame; }

private:
    QImage m_frame;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int steps = argc > 1 ? std::max(1, atoi(argv[1])) : 25;
    SetCameraSourceFactory([] { return std::make_unique<StillCamera>(); });
    TFrm_Clt_PicFile5 w;
    w.resize(1280, 800);
    w.show();
    w.SpeedButton1Click(true);
    w.SpeedButton3Click();   // the frame on view
    QCoreApplication::processEvents();
    QWidget *viewport = w.findChild<QScrollArea *>()->viewport();
    const qint64 rest = statusKb("VmRSS:");
    std::printf("zoom  median ms/step  (a slider step and a paint of the view)\n");
    for (int zoom : {100, 1000, 3000}) {
        std::vector<double> ms;
        for (int i = 0; i < steps; ++i) {
            QElapsedTimer t;
            t.start();
            w.SetZoom(zoom + (i & 1));   // each step a new zoom, as the slider gives
            viewport->grab();   // paints what the view shows
            ms.push_back(t.nsecsElapsed() / 1e6);
        }
        std::sort(ms.begin(), ms.end());
        std::printf("%5d%%  %10.2f\n", zoom, ms[ms.size() / 2]);
    }
    std::printf("peak memory above rest: %lld KB\n", statusKb("VmHWM:") - rest);
    return 0;
}
