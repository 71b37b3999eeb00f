/*
 * Forwards text fields to a request and clears replies, logging exceptions because one leaving a
 * noexcept function would end the program.
 */
#include "json_helpers.h"

#include "core/error_log.h"
#include "platform/net/server_reply.h"

JsonRequest &JsonAddText(JsonRequest &object, const QString &key, const QString &text)
{
    return object.addString(key, text);
}

void FreeJsonValue(ServerReply *value) noexcept
{
    if (!value)
        return;
    try {
        value->clear();
    } catch (...) {
        LogCaughtException("FreeJsonValue");
    }
}
