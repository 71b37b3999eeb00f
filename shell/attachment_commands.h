#pragma once
// The attachment windows: the browser and export gates, and the ribbon's
// "合并PDF" and "导入合同图文".
void InstallAttachmentCommands();
