/*
 * Opens the standard Qt dialogs for saving, opening and choosing a folder, unless the matching
 * member of the shared g_hooks is set and answers instead.
 */
#include "attachments/file_choosers.h"

#include <QFileDialog>

namespace {
FileChooserHooks g_hooks;
}

FileChooserHooks SetFileChooserHooks(FileChooserHooks hooks) { return std::exchange(g_hooks, std::move(hooks)); }

QString ChooseSaveFile(QWidget *parent, const QString &title, const QString &proposed, const QString &filter,
                       QString *selectedFilter)
{
    // The hook gets the proposed name alone, and `selectedFilter` keeps the value the caller gave
    // it.
    if (g_hooks.save)
        return g_hooks.save(proposed);
    return QFileDialog::getSaveFileName(parent, title, proposed, filter, selectedFilter);
}

QStringList ChooseOpenFiles(QWidget *parent, const QString &title, const QString &filter)
{
    if (g_hooks.open)
        return g_hooks.open();
    return QFileDialog::getOpenFileNames(parent, title, QString(), filter);
}

QString ChooseFolder(QWidget *parent, const QString &title)
{
    if (g_hooks.folder)
        return g_hooks.folder();
    return QFileDialog::getExistingDirectory(parent, title);
}
