#pragma once
// Hands the main window the notice board, the notes and the update log:
// the runners of "内部公告", "记事本" and "升级日志", and the notice reader
// of the start page. Called once at start-up, before the main window is
// shown.
void InstallOfficeWindows();
