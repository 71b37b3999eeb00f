#pragma once
// Pictures of windows for a person to look at: written only when the
// SCREENSHOT_DIR environment variable names a folder.
#include <QString>

class QWidget;

// Saves a picture of `w` as SCREENSHOT_DIR/`name`; nothing without the
// variable or the widget.
void SaveScreenshot(QWidget *w, const QString &name);
