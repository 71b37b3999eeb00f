// .xls bytes straight into the BIFF reader: open, then read every sheet.
#include "platform/sheet/xls_workbook.h"

#include <cstddef>
#include <cstdint>

namespace {
class Touch : public XlsCellSink {
public:
    bool cell(quint32, quint32, QStringView text) override
    {
        total += size_t(text.size());
        return total < (size_t(1) << 26);
    }
    size_t total = 0;
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    XlsWorkbook book;
    if (!book.open(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))).isEmpty())
        return 0;
    for (int i = 0; i < book.sheetNames().size() && i < 16; ++i) {
        Touch t;
        (void)book.readSheet(i, t);
    }
    return 0;
}
