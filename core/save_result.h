#pragma once
// The server's answer to a save: empty when saved, "no" when there was
// nothing to change; anything else is the reason it failed.
#include <QString>

inline bool IsSaveSuccess(const QString &result)
{
    return result.isEmpty() || result == QLatin1String("no");
}
