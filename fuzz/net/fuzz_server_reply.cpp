// Feeds arbitrary bytes to the answer reader. An accepted answer must give
// every member through every accessor without fault; a rejected one must say
// why and give nothing.
#include "platform/net/server_reply.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ServerReply reply = ServerReply::parse(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!reply.isValid()) {
        if (reply.errorText().isEmpty() || !reply.keys().isEmpty())
            std::abort();
        return 0;
    }
    (void)reply.rootKey();
    for (const QString &key : reply.keys()) {
        bool found = false;
        (void)reply.text(key, &found);
        if (!found || !reply.has(key))
            std::abort();
        bool ok = false;
        (void)reply.intValue(key, &ok);
        (void)reply.int64Value(key, &ok);
        (void)reply.utf8(key);
        (void)reply.stringList(key, &ok);
    }
    reply.clear();
    if (reply.isValid())
        std::abort();
    return 0;
}
