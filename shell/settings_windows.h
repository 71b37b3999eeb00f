#pragma once
// Hands the main window the settings and update windows: "我的设置",
// "系统设置", "在线升级" and the start-up update dialog. Called once at
// start-up, before the main window is shown.
void InstallSettingsWindows();
