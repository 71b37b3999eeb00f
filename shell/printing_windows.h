#pragma once
// Hands the main window the printing windows: "打印配置" (the print style
// list). Called once at start-up, before the main window is shown.
void InstallPrintingWindows();
