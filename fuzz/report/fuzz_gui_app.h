#pragma once
// What every report harness needs once per process: an offscreen GUI
// application (fonts, painting) and the leak report's one known exception.
// Include it from exactly one file of a harness.
#include <QGuiApplication>

// The font configuration's process-wide cache lives until exit.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

inline void EnsureFuzzGuiApp()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}
