#include "shell/qrcode_commands.h"

#include "qrcode/qrcode_open.h"
#include "shell/main_window.h"
#include "shell/ribbon_commands.h"

void InstallQrCodeCommands()
{
    // The ribbon tests the right (0103102) before it runs the command.
    SetRibbonCommandRunner(QStringLiteral("B_A_EwmnrszClick"), [](TFrm_Main &main) { OpenQrContentConfig(&main); });
}
