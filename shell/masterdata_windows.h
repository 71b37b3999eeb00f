#pragma once
// Hands the main window the master-data windows: the runners of "系统字典",
// "部门目录", the four category commands, "产品目录" and "客户目录", and the
// editors behind the lookups' "新增". Called once at start-up, before the
// main window is shown.
void InstallMasterdataWindows();
