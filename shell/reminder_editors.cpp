/*
 * Keeps at most one opener per reminder editor behind a mutex. Lookups return a copy, so an editor
 * runs outside the lock; an unregistered one gives an empty function.
 */
#include "shell/reminder_editors.h"

#include <QHash>
#include <QMutex>

namespace {

QMutex g_mutex;
QHash<int, ReminderEditorOpener> g_editors;

} // namespace

void SetReminderEditor(ReminderEditor editor, ReminderEditorOpener opener)
{
    QMutexLocker lock(&g_mutex);
    if (opener)
        g_editors.insert(int(editor), std::move(opener));
    else
        g_editors.remove(int(editor));
}

ReminderEditorOpener ReminderEditorOf(ReminderEditor editor)
{
    QMutexLocker lock(&g_mutex);
    return g_editors.value(int(editor));
}
