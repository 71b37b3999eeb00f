// Feeds arbitrary bytes to the data-set reader, as JSON and as Base64.
// Whatever it accepts must survive a write and a second read, and the
// second write must equal the first (the writer's form is a fixed point).
#include <QMetaType> // before decimal.h, which uses Q_DECLARE_METATYPE
#include "platform/data/base64.h"
#include "platform/data/dataset_codec.h"
#include "platform/data/memtable.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void checkRejected(const MemTable &t, const QString &error, bool hadInput)
{
    if (t.isOpen() || t.columnCount() != 0 || t.recordCount() != 0)
        std::abort();
    if (hadInput && error.isEmpty())
        std::abort();
}

void checkAccepted(const MemTable &t)
{
    const QByteArray once = DatasetCodec::encodeJson(t);
    MemTable again;
    QString error;
    if (!DatasetCodec::decodeJson(std::string_view(once.constData(), size_t(once.size())), again, &error))
        std::abort();
    if (again.recordCount() != t.recordCount() || again.columnCount() != t.columnCount())
        std::abort();
    if (DatasetCodec::encodeJson(again) != once)
        std::abort();
    // every cell can be read through the ordinary accessors
    for (int r = 0; r < again.recordCount(); ++r)
        for (int c = 0; c < again.columnCount(); ++c)
            (void)again.text(r, c);
}

bool blank(std::string_view s)
{
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view in(reinterpret_cast<const char *>(data), size);

    MemTable t;
    QString error;
    if (DatasetCodec::decodeJson(in, t, &error))
        checkAccepted(t);
    else
        checkRejected(t, error, !blank(in));

    QByteArray bytes;
    const bool isBase64 = Base64::decode(in, bytes);
    if (isBase64) {
        // what decodes must come back from the encoder as the same bytes
        QByteArray back;
        const QByteArray coded = Base64::encode(bytes);
        if (!Base64::decode(std::string_view(coded.constData(), size_t(coded.size())), back) || back != bytes)
            std::abort();
    } else if (!bytes.isEmpty()) {
        std::abort();
    }

    MemTable t2;
    if (DatasetCodec::decodeBase64(in, t2, &error))
        checkAccepted(t2);
    else
        checkRejected(t2, error, !isBase64 || !blank(std::string_view(bytes.constData(), size_t(bytes.size()))));
    return 0;
}
