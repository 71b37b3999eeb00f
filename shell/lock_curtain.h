#pragma once
// While the client is locked nothing of the session may be read: every
// window that is up (the main window with its documents, an editor or a
// reminder list left open) gets an opaque cover over all it shows. The
// windows themselves stay as they are, so a modal window keeps running and
// everything comes back unchanged at the unlock. Main thread only.
#include <QList>
#include <QPointer>

class QWidget;

class LockCurtain {
public:
    // Covers every visible top-level window (not tool windows or pop-ups).
    LockCurtain();
    // Takes the covers away.
    ~LockCurtain();
    LockCurtain(const LockCurtain &) = delete;
    LockCurtain &operator=(const LockCurtain &) = delete;

    static constexpr const char *CoverName = "LockCurtainCover";

private:
    QList<QPointer<QWidget>> m_covers;
};
