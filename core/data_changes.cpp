/*
 * Emits trimmed, lower-case table names, so receivers must compare in lower case.
 */
#include "core/data_changes.h"

DataChanges &DataChanges::instance()
{
    static DataChanges changes;
    return changes;
}

void DataChanges::announce(const QString &table)
{
    Q_EMIT instance().tableWritten(table.trimmed().toLower());
}
