#pragma once
// How long the user has left the client alone: an application-wide event
// filter notes the time of every keyboard, mouse, wheel and touch input.
// The clock can be replaced, so tests decide how much time has passed.
#include <QObject>
#include <functional>

class IdleMonitor : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<qint64()>; // milliseconds, never going back

    // The one monitor of the process, installed on the application at first use.
    static IdleMonitor &instance();

    // Replaces the clock (an empty function restores the steady clock) and
    // counts the idle time from now on.
    void setClock(Clock clock);
    // Counts an input now.
    void noteInput();
    // Whole seconds since the last input.
    qint64 idleSeconds() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    IdleMonitor();
    qint64 now() const;

    Clock m_clock;
    qint64 m_lastInput = 0;
};

// Whether an operator with these lock minutes is to be locked after this
// many idle seconds (0 or fewer minutes never lock).
bool IdleLockDue(int lockMinutes, qint64 idleSeconds);
