// Loaded into the staged client with LD_PRELOAD by the benches that run the
// real program: it watches the windows as they come up, without any hook in
// the program itself. What it does is told by CLIENT_PROBE:
//   signin-painted  print "first <ms>" once the first window (the connection
//                   dialog) is painted and "painted <ms>" once the sign-in
//                   window has been, then quit (the start-up road to the
//                   window the operator types into)
//   signed-in       sign in with what the sign-in window shows (the remembered
//                   sign-in of config.ini), wait CLIENT_PROBE_SETTLE_MS (default
//                   6000) after the main window's first paint, print "rss <kB>"
//                   of this process and "helpers <kB>" of its child processes
//                   (the web engine's), then quit; CLIENT_PROBE_SMAPS and
//                   CLIENT_PROBE_SHOT name files for /proc/self/smaps and a
//                   picture of the screen at that moment
// With CLIENT_PROBE_TRACE set, every window's first paint is printed as well.
// A window counts as painted once its backing store has been flushed to the
// display: the probe stands in for QBackingStore::flush and stamps its return.
// Milliseconds are CLOCK_MONOTONIC, for the parent to subtract its own stamp.
#include <QAbstractButton>
#include <QApplication>
#include <QBackingStore>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <dlfcn.h>
#include <unistd.h>

namespace {

double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// A /proc/<pid>/status value in kB, or 0.
long statusKb(const QString &pid, const char *key)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray k(key);
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(k))
            return line.mid(k.size()).trimmed().split(' ').value(0).toLong();
    return 0;
}

QString parentOf(const QString &pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray s = f.readAll();
    // "pid (name) state ppid ...": the name may hold spaces
    const qsizetype close = s.lastIndexOf(')');
    return close < 0 ? QString() : QString::fromLatin1(s.mid(close + 2).split(' ').value(1));
}

// VmRSS of every process below this one.
long descendantsRssKb()
{
    const QString self = QString::number(getpid());
    QSet<QString> family{self};
    const QStringList all = QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs);
    long sum = 0;
    for (bool grew = true; grew;) {
        grew = false;
        for (const QString &pid : all)
            if (!family.contains(pid) && family.contains(parentOf(pid))) {
                family.insert(pid);
                sum += statusKb(pid, "VmRSS:");
                grew = true;
            }
    }
    return sum;
}

class Probe : public QObject {
public:
    Probe()
        : m_mode(qEnvironmentVariable("CLIENT_PROBE")),
          m_trace(qEnvironmentVariableIsSet("CLIENT_PROBE_TRACE")),
          m_settleMs(qEnvironmentVariableIntValue("CLIENT_PROBE_SETTLE_MS"))
    {
        if (m_settleMs <= 0)
            m_settleMs = 6000;
    }

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::Paint || !o->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(o);
        if (!w->isWindow())
            return false;
        const QByteArray cls = w->metaObject()->className();
        if (m_painted.contains(cls))
            return false;
        m_painted.insert(cls);
        if (m_trace)
            std::printf("window %s %.3f\n", cls.constData(), nowMs());
        m_pending.insert(w->windowHandle(), cls);
        std::fflush(stdout);
        return false;
    }

    // The first flush of a window whose first paint was seen.
    void flushed(QWindow *window)
    {
        const auto it = m_pending.constFind(window);
        if (it == m_pending.constEnd())
            return;
        const QByteArray cls = *it;
        m_pending.erase(it);
        QWidget *w = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->windowHandle() == window)
                w = top;
        if (m_mode == QLatin1String("signin-painted") && !m_firstDone) {
            m_firstDone = true;
            std::printf("first %.3f\n", nowMs());
        }
        if (m_trace)
            std::printf("flushed %s %.3f\n", cls.constData(), nowMs());
        if (cls == "TFrm_Clt_LoginUser" && w)
            signInPainted(w);
        else if (cls == "TFrm_Main")
            mainPainted();
        std::fflush(stdout);
    }

private:
    void signInPainted(QWidget *w)
    {
        if (m_mode == QLatin1String("signin-painted")) {
            std::printf("painted %.3f\n", nowMs());
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        } else if (m_mode == QLatin1String("signed-in")) {
            QPointer<QAbstractButton> ok = w->findChild<QAbstractButton *>(QStringLiteral("BitBtn1"));
            QTimer::singleShot(0, qApp, [ok] {
                if (ok)
                    ok->click();
                else
                    QCoreApplication::exit(1);
            });
        }
    }

    void mainPainted()
    {
        if (m_mode != QLatin1String("signed-in"))
            return;
        std::printf("main %.3f\n", nowMs());
        QTimer::singleShot(m_settleMs, qApp, [] {
            std::printf("rss %ld\nhelpers %ld\n", statusKb(QString::number(getpid()), "VmRSS:"), descendantsRssKb());
            std::fflush(stdout);
            // what the screen shows then (CLIENT_PROBE_SHOT, a .png path)
            if (qEnvironmentVariableIsSet("CLIENT_PROBE_SHOT"))
                if (QScreen *screen = QGuiApplication::primaryScreen())
                    screen->grabWindow(0).save(qEnvironmentVariable("CLIENT_PROBE_SHOT"));
            if (qEnvironmentVariableIsSet("CLIENT_PROBE_SMAPS")) {
                QFile f(QStringLiteral("/proc/self/smaps"));
                QFile out(qEnvironmentVariable("CLIENT_PROBE_SMAPS"));
                if (f.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly))
                    out.write(f.readAll());
            }
            QCoreApplication::exit(0);
        });
    }

    QString m_mode;
    bool m_trace = false;
    int m_settleMs = 0;
    QSet<QByteArray> m_painted;
    QHash<QWindow *, QByteArray> m_pending;
    bool m_firstDone = false;
};

Probe *theProbe = nullptr;

void installProbe()
{
    theProbe = new Probe;
    qApp->installEventFilter(theProbe);
}

} // namespace

// Stands in for Qt's own (this library is preloaded): the window's pixels
// have been handed to the display when it returns.
void QBackingStore::flush(const QRegion &region, QWindow *window, const QPoint &offset)
{
    using Flush = void (*)(QBackingStore *, const QRegion &, QWindow *, const QPoint &);
    static const auto real = reinterpret_cast<Flush>(dlsym(RTLD_NEXT, "_ZN13QBackingStore5flushERK7QRegionP7QWindowRK6QPoint"));
    real(this, region, window, offset);
    if (theProbe)
        theProbe->flushed(window ? window : this->window());
}

Q_COREAPP_STARTUP_FUNCTION(installProbe)
