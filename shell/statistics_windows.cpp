#include "shell/statistics_windows.h"

#include "shell/ribbon_commands.h"
#include "statistics/statistics_open.h"

void InstallStatisticsWindows()
{
    SetRibbonDocumentWindow(QStringLiteral("B_H_HttjClick"), NewPactTJ1);
    SetRibbonDocumentWindow(QStringLiteral("B_H_SkdtjClick"), NewPactTJ2);
    SetRibbonDocumentWindow(QStringLiteral("B_H_FkdtjClick"), NewPactTJ2);
    SetRibbonDocumentWindow(QStringLiteral("B_H_SkfptjClick"), NewPactTJ3);
    SetRibbonDocumentWindow(QStringLiteral("B_H_fkfptjClick"), NewPactTJ3);
    SetRibbonDocumentWindow(QStringLiteral("B_H_SkjhtjClick"), NewPactTJ4);
    SetRibbonDocumentWindow(QStringLiteral("B_H_FkjhtjClick"), NewPactTJ4);
}
