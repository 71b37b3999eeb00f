#include "shell/settings_windows.h"

#include "core/globals.h"
#include "core/startup.h"
#include "shell/main_window.h"
#include "shell/my_settings_dialog.h"
#include "shell/ribbon_commands.h"
#include "shell/system_settings_dialog.h"
#include "shell/update_dialog.h"

void InstallSettingsWindows()
{
    SetRibbonCommandRunner(QStringLiteral("B_T_WdszClick"), [](TFrm_Main &main) {
        TFrm_Clt_MyCfg dlg(&main);
        dlg.exec();
    });
    SetRibbonCommandRunner(QStringLiteral("B_S_SysSetClick"), [](TFrm_Main &main) {
        int saved = 0;
        {
            TFrm_Clt_SysCfg dlg(&main);
            dlg.exec();
            saved = dlg.SettingsSaved;
        }
        // The new settings take effect at once.
        if (saved == 1)
            main.RestartSession();
    });
    SetRibbonCommandRunner(QStringLiteral("B_M_UpdateClick"), [](TFrm_Main &main) {
        EditSession().UpdateMode = 1;
        TFrm_PC_UpdateVer dlg(&main);
        dlg.exec();
    });
    // ShowUpdateVer: mode 2 at start-up (no main window yet), mode 1 after a
    // reconnection from the running main window, which owns the dialog then.
    SetUpdateDialogRunner([] {
        TFrm_PC_UpdateVer dlg(Session().UpdateMode == 1 ? static_cast<QWidget *>(Frm_Main) : nullptr);
        dlg.exec();
    });
}
