#pragma once
// Loads the system font configuration on a thread of its own while the
// application object connects to the display. The first text a window
// measures then finds it loaded instead of parsing it on the GUI thread.
#include <memory>

class FontConfigWarmUp {
public:
    FontConfigWarmUp();
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp &) = delete;
    FontConfigWarmUp &operator=(const FontConfigWarmUp &) = delete;

    // Waits for the thread; done before the first window is built.
    void wait();

private:
    struct Thread;
    std::unique_ptr<Thread> m_thread;
};
