#pragma once
// Hands the main window the shell's own windows: the start page in the tab
// "导航窗口" and the runners of the refresh, backup and about commands.
// Called once at start-up, before the main window is shown.
void InstallShellWindows();
