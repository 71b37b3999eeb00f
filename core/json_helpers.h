#pragma once
// Small helpers around request bodies and parsed answers.
#include "platform/net/json_request.h"

class ServerReply;

// Adds key with a fixed text as a JSON string (constants such as
// "loginflag" "0" always go out as strings). Returns the object.
JsonRequest &JsonAddText(JsonRequest &object, const QString &key, const QString &text);

// Releases a parsed answer and everything read from it; nothing for a null
// pointer. Never throws.
void FreeJsonValue(ServerReply *value) noexcept;
