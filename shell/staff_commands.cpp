/*
 * Connects the staff subsystem to the ribbon table. The eight import commands share one wizard and
 * differ only in the number stored in ImportKind before exec; the staff list and the system log
 * are registered as document factories. The last three calls let the subsystem install its own
 * lookup editor, operation log window and selector.
 */
#include "shell/staff_commands.h"

#include "shell/main_window.h"
#include "shell/ribbon_commands.h"
#include "staff/import_kinds.h"
#include "staff/import_wizard.h"
#include "staff/op_log.h"
#include "staff/staff_edit.h"
#include "staff/staff_list.h"
#include "staff/staff_selector.h"
#include "staff/sys_log.h"

void InstallStaffCommands()
{
    const QList<QPair<QString, int>> imports {
        {QStringLiteral("B_B_Input_GoodsClick"), 0}, {QStringLiteral("B_B_CustomerInputClick"), 1},
        {QStringLiteral("B_P_InputInfoClick"), 2},   {QStringLiteral("B_P_InputSKDClick"), 3},
        {QStringLiteral("B_P_InputFKDClick"), 4},    {QStringLiteral("B_P_InputSKFPClick"), 5},
        {QStringLiteral("B_P_InputFKFPClick"), 6},   {QStringLiteral("B_P_InputHTCPClick"), 7}};
    for (const auto &[handler, kind] : imports) {
        // The init-capture copies the number into the runner, since C++17 does not let a lambda
        // capture a structured binding by its plain name.
        SetRibbonCommandRunner(handler, [kind = kind](TFrm_Main &main) {
            TFrm_Clt_InputData1 wizard(&main);
            wizard.ImportKind = kind;
            wizard.exec();
        });
    }
    SetRibbonDocumentWindow(QStringLiteral("B_B_StaffListClick"),
                            [](QWidget *owner) -> QWidget * { return new TFrm_Clt_StaffList(owner); });
    SetRibbonDocumentWindow(QStringLiteral("B_S_SysLogClick"),
                            [](QWidget *owner) -> QWidget * { return new TFrm_Clt_SysLog(owner); });
    InstallStaffLookupEditor();
    InstallOpLogWindow();
    InstallStaffSelector();
}
