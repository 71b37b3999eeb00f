#pragma once
// Registers the statistics windows of the ribbon's "合同统计" tab that the
// contract statistics folder provides (the ribbon tests each browse right
// and sets the mode global first).
void InstallStatisticsWindows();
