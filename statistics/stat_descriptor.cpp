/*
 * Resolves a text by mode, falling back to the first entry, and finds a filter row's position by
 * its id.
 */
#include "statistics/stat_descriptor.h"

namespace stats {

QString ByMode::at(int mode) const
{
    if (texts.isEmpty())
        return QString();
    if (mode >= 0 && mode < texts.size())
        return texts.at(mode);
    return texts.first();
}

int filterIndex(const StatDescriptor &d, const QString &id)
{
    for (size_t i = 0; i < d.filters.size(); ++i)
        if (d.filters[i].id == id)
            return int(i);
    return -1;
}

} // namespace stats
