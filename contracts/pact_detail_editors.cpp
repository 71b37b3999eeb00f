/*
 * Keeps at most one opener per editor kind under a mutex; registering again replaces it, and a
 * lookup returns a copy, empty when the kind has none.
 */
#include "contracts/pact_detail_editors.h"

#include <QHash>
#include <QMutex>

namespace {

QMutex g_mutex;
QHash<int, PactDetailEditorOpener> g_openers;

} // namespace

void SetPactDetailEditor(PactDetailEditor kind, PactDetailEditorOpener opener)
{
    QMutexLocker lock(&g_mutex);
    if (opener)
        g_openers.insert(int(kind), std::move(opener));
    else
        g_openers.remove(int(kind));
}

PactDetailEditorOpener PactDetailEditorOf(PactDetailEditor kind)
{
    QMutexLocker lock(&g_mutex);
    return g_openers.value(int(kind));
}
