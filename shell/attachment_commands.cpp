/*
 * Runs the installer of the attachment windows and ties two ribbon command names to openers that
 * receive the main window.
 */
#include "shell/attachment_commands.h"

#include "attachments/attachments_open.h"
#include "shell/main_window.h"
#include "shell/ribbon_commands.h"

void InstallAttachmentCommands()
{
    InstallAttachmentWindows();
    SetRibbonCommandRunner(QStringLiteral("B_O_HbpdfClick"), [](TFrm_Main &main) { OpenPdfMerge(&main); });
    SetRibbonCommandRunner(QStringLiteral("B_P_InputFileClick"), [](TFrm_Main &main) { OpenBatchImport(&main); });
}
