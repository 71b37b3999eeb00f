// Feeds arbitrary bytes to the layered-picture reader. It must either give
// an image of the size in the header, within the pixel limit, or an error
// text; never read out of bounds.
#include "attachments/psd_reader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    PsdLimits limits;
    limits.maxPixels = 4 * 1000 * 1000; // keep the fuzzer's memory small
    QString error;
    const QImage image = ReadPsdImage(bytes, &error, limits);
    if (image.isNull() == error.isEmpty())
        std::abort();
    if (!image.isNull() && qint64(image.width()) * image.height() > limits.maxPixels)
        std::abort();
    return 0;
}
