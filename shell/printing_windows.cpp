/*
 * Sets the ribbon runner that builds the print style list on the stack and runs it modally.
 */
#include "shell/printing_windows.h"

#include "printing/print_style_list.h"
#include "shell/main_window.h"
#include "shell/ribbon_commands.h"

void InstallPrintingWindows()
{
    SetRibbonCommandRunner(QStringLiteral("B_O_DypzClick"), [](TFrm_Main &main) {
        TFrm_PR_PrintCfgList list(&main);
        list.exec();
    });
}
