/*
 * Connects the ribbon commands for notices, notes and the update log to their windows. The two
 * lists are stack objects run with exec(), so they are gone when the command returns.
 */
#include "shell/office_windows.h"

#include "shell/callboard_list.h"
#include "shell/callboard_reader.h"
#include "shell/main_window.h"
#include "shell/note_list.h"
#include "shell/ribbon_commands.h"
#include "shell/update_log_viewer.h"
#include "shell/welcome_page.h"

void InstallOfficeWindows()
{
    SetRibbonCommandRunner(QStringLiteral("B_O_NbggClick"), [](TFrm_Main &main) {
        TFrm_Clt_CallboardList list(&main);
        list.exec();
    });
    SetRibbonCommandRunner(QStringLiteral("B_O_JsbClick"), [](TFrm_Main &main) {
        TFrm_Clt_NoteList list(&main);
        list.exec();
    });
    // the start page's notice links
    TFrm_XT_Welcome::SetNoticeReader(&OpenCallboardReader);
    // Accepted because this command's row is CommandOpen::Document; the window is created with new
    // and goes through OpenDocument.
    SetRibbonDocumentWindow(QStringLiteral("B_M_UpdatelogClick"),
                            [](QWidget *owner) -> QWidget * { return new TFrm_Clt_UpdateLog(owner); });
}
