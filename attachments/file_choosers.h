#pragma once
// The file and folder dialogs of the attachment windows, behind one
// replaceable hook so that tests choose without a modal dialog.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// `selectedFilter`, when given, receives the filter the user chose.
QString ChooseSaveFile(QWidget *parent, const QString &title, const QString &proposed, const QString &filter = {},
                       QString *selectedFilter = nullptr);
QStringList ChooseOpenFiles(QWidget *parent, const QString &title, const QString &filter = {});
QString ChooseFolder(QWidget *parent, const QString &title);

struct FileChooserHooks {
    std::function<QString(const QString &proposed)> save;
    std::function<QStringList()> open;
    std::function<QString()> folder;
};
// Replaces the hooks (empty members use the real dialogs); returns the old ones.
FileChooserHooks SetFileChooserHooks(FileChooserHooks hooks);
