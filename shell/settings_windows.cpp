#include "shell/settings_windows.h"

void InstallSettingsWindows()
{
}
