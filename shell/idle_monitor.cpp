/*
 * Measures idle time as the distance between a clock and the last noted input. An application-wide
 * event filter moves that moment forward, idleSeconds turns the distance into whole seconds, and
 * IdleLockDue compares these with an operator's minutes.
 */
#include "shell/idle_monitor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

namespace {

qint64 steadyMs()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

bool isUserInput(QEvent::Type t)
{
    switch (t) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
        return true;
    default:
        return false;
    }
}

} // namespace

IdleMonitor::IdleMonitor()
{
    m_lastInput = now();
    // The first use has to come after the application object exists, or the filter is not
    // installed.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        setParent(app);
        app->installEventFilter(this);
    }
}

IdleMonitor &IdleMonitor::instance()
{
    static IdleMonitor *monitor = new IdleMonitor;
    return *monitor;
}

qint64 IdleMonitor::now() const
{
    return m_clock ? m_clock() : steadyMs();
}

void IdleMonitor::setClock(Clock clock)
{
    m_clock = std::move(clock);
    m_lastInput = now();
}

void IdleMonitor::noteInput()
{
    m_lastInput = now();
}

qint64 IdleMonitor::idleSeconds() const
{
    const qint64 d = now() - m_lastInput;
    // 1999 ms give 1 second; a clock that went back gives 0, not a negative time.
    return d > 0 ? d / 1000 : 0;
}

bool IdleMonitor::eventFilter(QObject *watched, QEvent *event)
{
    if (event && isUserInput(event->type()))
        m_lastInput = now();
    return QObject::eventFilter(watched, event);
}

bool IdleLockDue(int lockMinutes, qint64 idleSeconds)
{
    // 5 minutes are due from 300 seconds on; widening first keeps the product from overflowing
    // int.
    return lockMinutes > 0 && idleSeconds >= qint64(lockMinutes) * 60;
}
