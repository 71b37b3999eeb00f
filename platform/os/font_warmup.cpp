#include "font_warmup.h"

#include <fontconfig/fontconfig.h>

#include <thread>

// The library keeps one configuration for the process and builds it once,
// safely from any thread; Qt's font database later asks for the same one.
struct FontConfigWarmUp::Thread {
    std::thread thread{[] { FcInit(); }};
};

FontConfigWarmUp::FontConfigWarmUp() : m_thread(std::make_unique<Thread>()) {}

FontConfigWarmUp::~FontConfigWarmUp()
{
    wait();
}

void FontConfigWarmUp::wait()
{
    if (m_thread && m_thread->thread.joinable())
        m_thread->thread.join();
}
