/*
 * Fills the statistics commands of the ribbon table with the factories that make their windows.
 * Several commands share one factory, such as NewPactTJ2 for two of them and NewPactTJ6 for six.
 * The factory receives only the owner, so the commands differ through the mode value that the
 * ribbon sets before it calls the factory; a wrong handler here pairs a window with another
 * command's mode.
 */
#include "shell/statistics_windows.h"

#include "shell/ribbon_commands.h"
#include "statistics/statistics_open.h"
#include "statistics/summary_open.h"

void InstallStatisticsWindows()
{
    SetRibbonDocumentWindow(QStringLiteral("B_H_HttjClick"), NewPactTJ1);
    SetRibbonDocumentWindow(QStringLiteral("B_H_SkdtjClick"), NewPactTJ2);
    SetRibbonDocumentWindow(QStringLiteral("B_H_FkdtjClick"), NewPactTJ2);
    SetRibbonDocumentWindow(QStringLiteral("B_H_SkfptjClick"), NewPactTJ3);
    SetRibbonDocumentWindow(QStringLiteral("B_H_fkfptjClick"), NewPactTJ3);
    SetRibbonDocumentWindow(QStringLiteral("B_H_SkjhtjClick"), NewPactTJ4);
    SetRibbonDocumentWindow(QStringLiteral("B_H_FkjhtjClick"), NewPactTJ4);
    for (const char *h : {"B_H_YskhztjClick", "B_H_YfkhztjClick"})
        SetRibbonDocumentWindow(QString::fromLatin1(h), NewPactTJ5);
    for (const char *h : {"B_H_ZxjdyskhztjClick", "B_H_ZxjdyfkhztjClick", "B_H_HkjdyskhztjClick",
                          "B_H_HkjdyfkhztjClick", "B_H_ZxycyskhztjClick", "B_H_ZxycyfkhztjClick"})
        SetRibbonDocumentWindow(QString::fromLatin1(h), NewPactTJ6);
    for (const char *h : {"B_H_HtzxqktjClick", "B_H_HtzdytxtjClick"})
        SetRibbonDocumentWindow(QString::fromLatin1(h), NewPactTJ8);
    SetRibbonDocumentWindow(QStringLiteral("B_H_HtfhmxtjClick"), NewPactTJ9);
}
