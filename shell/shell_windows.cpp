#include "shell/shell_windows.h"

#include "shell/about_box.h"
#include "shell/main_tools.h"
#include "shell/main_window.h"
#include "shell/ribbon_commands.h"
#include "shell/welcome_page.h"

namespace {

CommandRunner refresh(int kind)
{
    return [kind](TFrm_Main &m) {
        m.RefreshKind = kind;
        StartRefresh(m);
    };
}

} // namespace

void InstallShellWindows()
{
    TFrm_Main::SetStartPageFactory([](QWidget *owner) -> QWidget * { return new TFrm_XT_Welcome(owner); });
    SetRibbonCommandRunner(QStringLiteral("B_T_SxstClick"), refresh(0));
    SetRibbonCommandRunner(QStringLiteral("B_T_SxzjzClick"), refresh(1));
    SetRibbonCommandRunner(QStringLiteral("B_T_SxspmClick"), refresh(2));
    SetRibbonCommandRunner(QStringLiteral("B_T_SxdnsjClick"), refresh(3));
    SetRibbonCommandRunner(QStringLiteral("B_T_BfsjClick"), [](TFrm_Main &m) { StartBackup(m); });
    SetRibbonCommandRunner(QStringLiteral("B_M_AboutClick"), [](TFrm_Main &m) {
        TFrm_About about(&m);
        about.exec();
    });
}
