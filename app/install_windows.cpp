/*
 * Runs the install routine of each window group in turn, adds the contract list to the ribbon
 * itself, and points the spreadsheet reader at a helper program when that program is present. It
 * needs an existing QCoreApplication, since the helper is looked up beside the executable.
 */
#include "app/install_windows.h"

#include "contracts/pact_list_window.h"
#include "platform/sheet/spreadsheet_reader.h"
#include "shell/attachment_commands.h"
#include "shell/contract_reminder_editor.h"
#include "shell/followup_editors.h"
#include "shell/masterdata_windows.h"
#include "shell/office_windows.h"
#include "shell/printing_windows.h"
#include "shell/qrcode_commands.h"
#include "shell/ribbon_commands.h"
#include "shell/sale_editor_registration.h"
#include "shell/settings_windows.h"
#include "shell/shell_windows.h"
#include "shell/staff_commands.h"
#include "shell/statistics_windows.h"

#include <QCoreApplication>
#include <QFileInfo>

void InstallClientWindows()
{
    InstallShellWindows();
    InstallOfficeWindows();
    InstallSettingsWindows();
    InstallMasterdataWindows();
    InstallPrintingWindows();
    // The window is created only when this function is called, once per call and with the caller's
    // owner as parent.
    SetRibbonDocumentWindow(QStringLiteral("B_P_PactListClick"),
                            [](QWidget *owner) -> QWidget * { return new TFrm_AA_PactList(owner); });
    InstallSaleEditor();
    InstallStaffCommands();
    InstallStatisticsWindows();
    // Workbooks in the old .xls format are parsed out of process.
    const QString sheetReader = QCoreApplication::applicationDirPath() + QStringLiteral("/contract-sheet-reader");
    // Without the helper no program is set here, and SpreadsheetReader keeps the setting it had.
    if (QFileInfo::exists(sheetReader))
        SpreadsheetReader::setXlsReaderProgram(sheetReader);
    InstallQrCodeCommands();
    InstallFollowupEditors();
    InstallContractReminderEditor();
    InstallAttachmentCommands();
}
