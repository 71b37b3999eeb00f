#pragma once
// A lock that keeps a second copy of the program out. The lock file is named
// after a title and lies in the user's runtime folder ($XDG_RUNTIME_DIR, else
// the temporary folder). The lock is an flock on the open file, so it ends
// with the process however the process ends; nothing stale is left behind.
#include <QString>

class SingleInstance {
public:
    SingleInstance() = default;
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // True when this object now holds the lock of `title`; false when another
    // holder has it (or the lock file cannot be made).
    bool tryLock(const QString &title);
    void release();
    bool isLocked() const { return m_fd >= 0; }

    static QString lockFilePath(const QString &title);

private:
    int m_fd = -1;
};
