// The in-place Base64 road the client takes for every data set: the text is
// decoded where it lies and the JSON parsed in the same buffer. Each input is
// tried as it stands and, Base64-encoded, plain and wrapped in lines as
// servers send it (so that the JSON reader is reached). The buffer is exactly
// the text, so a read or write past it is caught; the result must equal the
// copying decode's.
#include <QMetaType> // before decimal.h, which uses Q_DECLARE_METATYPE
#include "platform/data/base64.h"
#include "platform/data/dataset_codec.h"
#include "platform/data/memtable.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>

namespace {

void checkSame(const QByteArray &text)
{
    const std::string_view view(text.constData(), size_t(text.size()));

    // Base64 alone, in place: the same bytes as the copying decode
    {
        const size_t n = size_t(text.size());
        std::unique_ptr<char[]> buf(new char[n ? n : 1]);
        std::memcpy(buf.get(), text.constData(), n);
        const std::ptrdiff_t len = Base64::decodeTo(std::string_view(buf.get(), n), buf.get());
        QByteArray copied;
        const bool ok = Base64::decode(view, copied);
        if (ok != (len >= 0))
            std::abort();
        if (ok && (len != copied.size() || std::memcmp(buf.get(), copied.constData(), size_t(len)) != 0))
            std::abort();
    }

    MemTable copied;
    QString copiedError;
    const bool copiedOk = DatasetCodec::decodeBase64(view, copied, &copiedError);

    const size_t n = size_t(text.size());
    std::unique_ptr<char[]> buf(new char[n ? n : 1]);
    std::memcpy(buf.get(), text.constData(), n);
    MemTable inPlace;
    QString inPlaceError;
    const bool inPlaceOk = DatasetCodec::decodeBase64InPlace(std::span<char>(buf.get(), n), inPlace, &inPlaceError);

    if (inPlaceOk != copiedOk || inPlaceError != copiedError)
        std::abort();
    if (!inPlaceOk) {
        if (inPlace.isOpen() || inPlace.columnCount() != 0 || inPlace.recordCount() != 0)
            std::abort();
        return;
    }
    if (DatasetCodec::encodeJson(inPlace) != DatasetCodec::encodeJson(copied))
        std::abort();
    for (int r = 0; r < inPlace.recordCount(); ++r)
        for (int c = 0; c < inPlace.columnCount(); ++c)
            (void)inPlace.text(r, c);
}

QByteArray wrapped(const QByteArray &coded, qsizetype width)
{
    QByteArray out;
    for (qsizetype i = 0; i < coded.size(); i += width)
        out += coded.mid(i, width) + "\r\n";
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray in(reinterpret_cast<const char *>(data), qsizetype(size));
    checkSame(in);
    const QByteArray coded = Base64::encode(in);
    checkSame(coded);
    checkSame(wrapped(coded, 76));
    return 0;
}
