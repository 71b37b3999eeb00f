/*
 * Holds the callbacks in two function-local statics, an editor per lookup kind and a single staff
 * selector, so each store exists from its first use, whichever caller comes first. Registering
 * replaces the earlier callback, and the Run functions tell through their result when nothing is
 * registered.
 */
#include "editor_hooks.h"

#include <QHash>

namespace {

// Registered and read on the main thread only.
QHash<int, LookupAddEditor> &addEditors()
{
    static QHash<int, LookupAddEditor> editors;
    return editors;
}

StaffSelector &staffSelector()
{
    static StaffSelector selector;
    return selector;
}

} // namespace

void SetLookupAddEditor(LookupAddKind kind, LookupAddEditor editor)
{
    if (editor)
        addEditors().insert(int(kind), std::move(editor));
    else
        addEditors().remove(int(kind));
}

bool HasLookupAddEditor(LookupAddKind kind)
{
    return addEditors().contains(int(kind));
}

bool RunLookupAddEditor(LookupAddKind kind, const LookupAddRequest &request)
{
    const auto it = addEditors().constFind(int(kind));
    if (it == addEditors().constEnd())
        return false;
    // A copy: the editor may register or unregister while it runs.
    const LookupAddEditor editor = it.value();
    editor(request);
    return true;
}

void SetStaffSelector(StaffSelector selector)
{
    staffSelector() = std::move(selector);
}

bool HasStaffSelector()
{
    return bool(staffSelector());
}

std::optional<StaffSelection> RunStaffSelector(QWidget *owner)
{
    // Copied as the add editor is: a selector that replaced itself while running would otherwise
    // destroy the function being executed.
    const StaffSelector selector = staffSelector();
    if (!selector)
        return std::nullopt;
    return selector(owner);
}
