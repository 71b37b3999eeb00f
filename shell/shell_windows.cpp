/*
 * Plugs the shell's own windows and commands into the forms layer, the main window and the ribbon
 * table. It only stores callbacks: nothing opens until a command, a document request or the start
 * page needs one. The four refresh commands share one runner builder and differ only in the number
 * it captures, which reaches StartRefresh through RefreshKind.
 */
#include "shell/shell_windows.h"

#include "core/globals.h"
#include "forms/form_window.h"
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
    // subsystem windows open documents through the forms layer
    forms::SetDocumentOpener([](const QString &caption, const forms::DocumentFactory &create) -> QWidget * {
        // Frm_Main is read at call time; without a main window the caller gets null.
        return Frm_Main ? Frm_Main->OpenDocument(caption, nullptr, create) : nullptr;
    });
    TFrm_Main::SetStartPageFactory([](QWidget *owner) -> QWidget * {
        auto *page = new TFrm_XT_Welcome(owner);
        if (auto *main = qobject_cast<TFrm_Main *>(owner))
            QObject::connect(main, &TFrm_Main::sessionRestarted, page, &TFrm_XT_Welcome::ReloadPage);
        // The page is the connection's receiver, so Qt drops the connection when the page is
        // destroyed.
        return page;
    });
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
